/*
 * Runs the app's services against a TestWorld: opening links, starting programs, network
 * reachability, the busy spinner, the whole platform layer and quitting. The fixture replaces the
 * launcher with one that stores each argument list, so links are checked without starting an
 * opener. Launcher, reachability override and spinner are static, which is why TearDown puts them
 * back after each test. Spinner tests add a ServicesSystem to the engine and step the world inside
 * an ImGuiFrame, whose foreground vertex count tells whether anything was drawn.
 */
#include "platform/app/services.h"
#include "platform/audio/audio.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"
#include "platform/core/scene_manager.h"
#include "platform/core/screen.h"
#include "platform/core/time.h"
#include "platform/ui/imgui_test_frame.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda captures the fixture, so TearDown has to remove it before the fixture is
        // destroyed. Returning true makes a launch count as successful.
        AppServices::setLauncher([this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return true;
        });
    }
    void TearDown() override {
        AppServices::setLauncher(nullptr);
        AppServices::setReachabilityOverride("auto");
        BusyIndicator::stop();
    }
    TestWorld world;
    std::vector<std::vector<std::string>> launched;
};

TEST_F(ServicesTest, OpenUrlStartsTheOpenerWithTheLinkAsOneArgument) {
    const char* good[] = {
        "https://play.google.com/store/apps/details?id=com.kestrel.game",
        "http://example.com",
        "HTTPS://EXAMPLE.COM/a?b=c#d",
        "https://example.com/$(reboot);`id`|&",  // passed verbatim: there is no shell to read it
    };
    for (const char* url : good) {
        ASSERT_TRUE(AppServices::OpenURL(url)) << url;
        ASSERT_EQ(launched.back(), (std::vector<std::string>{"xdg-open", url}));
    }
}

TEST_F(ServicesTest, OpenUrlRefusesAnythingButWebLinks) {
    // Apart from other schemes, this covers web links with no host, a host starting with a dash, a
    // user name before an @, and a space or line break inside.
    const char* bad[] = {
        "",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.com/x",
        "market://details?id=x",
        "http://",
        "https:///path",
        "https://exa mple.com",
        "https://example.com/\nrm -rf ~",
        "https://-oProxyCommand=x",
        "https://user@evil.example",
        "/usr/bin/xterm",
        "--help",
    };
    for (const char* url : bad) {
        EXPECT_FALSE(AppServices::OpenURL(url)) << url;
        EXPECT_TRUE(AppServices::openUrlCommand(url).empty()) << url;
    }
    EXPECT_TRUE(launched.empty());
    EXPECT_TRUE(TestWorld::loggedError("OpenURL refused \"file:///etc/passwd\""));
    // Well formed but 3014 characters long, so length alone is a ground for refusal.
    EXPECT_FALSE(AppServices::OpenURL(std::string("https://e.com/") + std::string(3000, 'a')));
}

TEST_F(ServicesTest, SpawnStartsAProgramWithoutAShell) {
    EXPECT_TRUE(AppServices::spawnDetached({"true", "a b; false"}));
    // The fixture's launcher would have answered true, so this also shows that spawnDetached does
    // not go through it. A program that cannot be found must be reported to the caller, not lost
    // in the detached process.
    EXPECT_FALSE(AppServices::spawnDetached({"kestrel-no-such-program-here"}));
    EXPECT_FALSE(AppServices::spawnDetached({}));
}

TEST_F(ServicesTest, ReachabilityOverridesAndTheRouteTable) {
    EXPECT_TRUE(AppServices::setReachabilityOverride("unreachable"));
    EXPECT_EQ(AppServices::internetReachability(), NetworkReachability::NotReachable);
    EXPECT_TRUE(AppServices::setReachabilityOverride("reachable"));
    EXPECT_NE(AppServices::internetReachability(), NetworkReachability::NotReachable);
    EXPECT_FALSE(AppServices::setReachabilityOverride("maybe"));
    // A refused word leaves the previous override in force.
    EXPECT_EQ(AppServices::reachabilityOverride(), "reachable");

    std::string path = ::testing::TempDir() + "kestrel_route_test";
    // Opening the stream replaces the previous table, and its destructor at the end of the lambda
    // flushes the text before the file is read.
    auto write = [&](const char* body) {
        std::ofstream f(path);
        f << "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n" << body;
    };
    // The flags are hexadecimal bits, 1 for up and 2 for gateway, as in Linux's route table. 0003
    // is a gateway route that is up; 0002 further down has the same zero destination and mask but
    // lacks the up bit.
    write("eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
    EXPECT_TRUE(AppServices::osHasDefaultRoute(path));
    write("eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n");  // a local net only
    EXPECT_FALSE(AppServices::osHasDefaultRoute(path));
    write("eth0\t00000000\t0100A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n");  // default route, down
    EXPECT_FALSE(AppServices::osHasDefaultRoute(path));
    std::remove(path.c_str());
    EXPECT_FALSE(AppServices::osHasDefaultRoute(path));  // unreadable: not reachable

    // The IPv6 table has no header line. Its destination is 32 hex digits followed by a prefix
    // length, so all zeros with 00 is the default route. Both calls write one, and just the flags
    // and the interface tell them apart.
    auto write6 = [&](const char* flags, const char* iface) {
        std::ofstream f(path);
        f << std::string(32, '0') << " 00 " << std::string(32, '0') << " 00 fe800000000000000000000000000001 "
          << "00000400 00000001 00000000 " << flags << " " << iface << "\n";
    };
    write6("00000003", "eth0");
    EXPECT_TRUE(AppServices::osHasDefaultRoute6(path));
    write6("00200200", "lo");  // the kernel's unreachable default on loopback
    EXPECT_FALSE(AppServices::osHasDefaultRoute6(path));
    std::remove(path.c_str());
}

TEST_F(ServicesTest, BusyIndicatorSpinsUntilTheNextSceneLoads) {
    ServicesSystem services;
    world.engine().addSubsystem(&services);
    BusyIndicator::setStyle(BusyIndicatorStyle::Large);
    BusyIndicator::start();
    {
        kestrel::test::ImGuiFrame frame;
        world.step();
        EXPECT_GT(frame.foregroundVertices(), 0);
    }
    EXPECT_TRUE(BusyIndicator::running());
    // Never over a full-screen advertisement (it holds game time), nor over the titles
    // about the middle of the screen.
    Time::hold();
    {
        kestrel::test::ImGuiFrame frame;
        world.step();
        EXPECT_FALSE(BusyIndicator::visible());
        EXPECT_EQ(frame.foregroundVertices(), 0);
    }
    Time::release();
    EXPECT_TRUE(BusyIndicator::visible());
    Screen::setSize(1280, 720);
    // y runs down from the top here. The bound is 360 + 55 + 43.2 = 458.2, and the default spot,
    // 158 px above the bottom edge, lies at 562.
    EXPECT_GT(BusyIndicator::centre().y, 720 * 0.5f + 55 + 0.06f * 720);  // below the splash subtitle
    services.sceneLoaded();
    EXPECT_FALSE(BusyIndicator::running());
    world.engine().removeSubsystem(&services);
}

// The spinner never covers a control. Widgets are placed by their centres, in pixels
// from the bottom-left of a 1280x720 screen; the spinner's default spot is the lower
// middle (640, 158), and it is 43 px in radius.
TEST_F(ServicesTest, BusyIndicatorTurnsWhereNoControlIs) {
    registerUiComponents();
    Screen::setSize(1280, 720);
    struct Widget {
        Vec2 centre, size;
        bool button;
    };
    auto place = [&](const char* name, SceneObject& parent, Vec2 centre, Vec2 size) -> SceneObject& {
        SceneObject& o = world.object(name, &parent);
        auto& r = o.addComponent<RectTransform>();
        // With both anchors on the parent's lower left corner nothing stretches: sizeDelta is the
        // whole size and anchoredPosition counts from that corner.
        r.anchorMin = r.anchorMax = {0, 0};
        r.sizeDelta = size;
        r.anchoredPosition = centre;
        return o;
    };
    // Together the cases give the order in which places are tried: the given spot, the lower
    // middle, the middle, the lower right corner at (1221, 59), then none. A button centred at
    // (640, 150) and 70 high covers y 115 to 185, which meets the spinner's 115 to 201 and sends
    // it on to (640, 360).
    const struct {
        const char* what;
        std::vector<Widget> widgets;  // in drawing order
        bool spot;                    // a spot given at (400, 500), 60 px square
        std::optional<Vec2> expected; // the centre it turns at (origin bottom-left); none: not drawn
    } cases[] = {
        {"nothing on the screen", {}, false, Vec2{640, 158}},
        {"a panel that only stops the pointer", {{{640, 158}, {400, 200}, false}}, false, Vec2{640, 158}},
        {"a button on the lower middle", {{{640, 150}, {200, 70}, true}}, false, Vec2{640, 360}},
        {"buttons on the lower middle and the middle",
         {{{640, 150}, {200, 70}, true}, {{640, 360}, {200, 70}, true}}, false, Vec2{1280 - 59, 59}},
        {"a button wholly under a panel drawn after it",
         {{{640, 158}, {200, 70}, true}, {{640, 158}, {600, 300}, false}}, false, Vec2{640, 158}},
        {"a spot given", {}, true, Vec2{400, 500}},
        {"a button on the given spot", {{{400, 500}, {200, 70}, true}}, true, Vec2{640, 158}},
        {"controls everywhere", {{{640, 360}, {1280, 720}, true}}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServicesSystem services;
        world.engine().addSubsystem(&services);
        SceneObject& canvas = world.object("Canvas");
        canvas.addComponent<Canvas>();
        // Children are made in list order and later ones are drawn on top; the case of the button
        // under a panel depends on it.
        for (const Widget& w : c.widgets) {
            SceneObject& o = place("Widget", canvas, w.centre, w.size);
            o.addComponent<Image>();
            if (w.button) o.addComponent<Button>();
        }
        if (c.spot) BusyIndicator::placeOver(Ref<SceneObject>(&place("Spot", canvas, {400, 500}, {60, 60})));
        BusyIndicator::setStyle(BusyIndicatorStyle::Large);
        BusyIndicator::start();
        Ui::layoutAll();
        {
            kestrel::test::ImGuiFrame frame;
            world.step();
            EXPECT_EQ(frame.foregroundVertices() > 0, c.expected.has_value());
        }
        EXPECT_EQ(BusyIndicator::visible(), c.expected.has_value());
        // An expected x of 400 marks the cases that end on the 60 px spot. There 1.2 times the
        // radius must stay within 30.5, half the spot and half a pixel; elsewhere the limit is
        // 43.2 * 1.2 = 51.84.
        if (c.expected) {
            const Vec2 at = BusyIndicator::centre();
            EXPECT_NEAR(at.x, c.expected->x, 1);
            // The table counts y up from the bottom and centre() counts down, so the spot at 500
            // is reported as 220.
            EXPECT_NEAR(720 - at.y, c.expected->y, 1);
            // Over a spot, no larger than it.
            EXPECT_LE(BusyIndicator::radius() * 1.2f, c.spot && c.expected->x == 400 ? 30.5f : 43.2f * 1.2f);
        }
        services.sceneLoaded();  // stops it and forgets the spot
        world.engine().removeSubsystem(&services);
        // Buttons left over from one case would still push the spinner away in the next.
        world.scene().clear();
    }
}

// The whole layer in one frame: a key, a click on a button, a GUI call and a sound.
class Clicker : public Component {
public:
    int clicks = 0;
    bool fired = false;
    void Hit() { ++clicks; }
    // Keeps its value once set, because getButtonDown is true just for the frame of the press and
    // the test looks after the step.
    void update() override { fired = fired || Input::getButtonDown("Fire1"); }
    void onGui() override { GUI::Label({0, 0, 100, 20}, "hud"); }
};

TEST_F(ServicesTest, PlatformLayerRunsInputUiGuiInOneFrame) {
    registerUiComponents();
    ComponentRegistry::add<Clicker>("Clicker").op("Hit", &Clicker::Hit);
    PlatformLayer layer(world.engine(), true, true);
    auto& canvas = world.object("Canvas");
    canvas.addComponent<Canvas>();
    auto& b = world.object("Go", &canvas);
    b.addComponent<RectTransform>();
    b.addComponent<Image>();
    // The target is given by names, and the Logic object is not made until the next line, so it
    // must be looked up when the click happens. "Hit" has to match the name registered with op
    // above.
    b.addComponent<Button>().onClick.push_back({"Logic", "Clicker", "Hit", {}, false});
    auto& logic = world.object("Logic").addComponent<Clicker>();
    world.step();
    Input::setMousePosition({640, 360});
    Input::setMouseButton(0, true);   // on the button: a click, not a shot
    Input::setMouseButton(0, false);
    Input::pressKey(KeyCode::Space);  // a shot
    // Press and release both arrive before this step, so a single frame has to make one whole
    // click of them.
    world.step();
    EXPECT_EQ(logic.clicks, 1);
    EXPECT_TRUE(logic.fired);
    // Two frames have run by now, so a single command means the list starts afresh with each
    // frame.
    ASSERT_EQ(GUI::commands().size(), 1u);
    EXPECT_EQ(GUI::commands()[0].text, "hud");
    EXPECT_FALSE(Audio::deviceOpen());  // headless
    Input::reset();
}

TEST_F(ServicesTest, QuitAsksTheEngineToStop) {
    EXPECT_FALSE(world.engine().quitRequested());
    // Quit is given no engine, yet the request must show up on this world's.
    AppServices::Quit();
    EXPECT_TRUE(world.engine().quitRequested());
}

}  // namespace
