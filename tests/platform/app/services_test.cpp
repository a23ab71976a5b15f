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

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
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
    EXPECT_FALSE(AppServices::OpenURL(std::string("https://e.com/") + std::string(3000, 'a')));
}

TEST_F(ServicesTest, SpawnStartsAProgramWithoutAShell) {
    EXPECT_TRUE(AppServices::spawnDetached({"true", "a b; false"}));
    EXPECT_FALSE(AppServices::spawnDetached({"kestrel-no-such-program-here"}));
    EXPECT_FALSE(AppServices::spawnDetached({}));
}

TEST_F(ServicesTest, ReachabilityOverridesAndTheRouteTable) {
    EXPECT_TRUE(AppServices::setReachabilityOverride("unreachable"));
    EXPECT_EQ(AppServices::internetReachability(), NetworkReachability::NotReachable);
    EXPECT_TRUE(AppServices::setReachabilityOverride("reachable"));
    EXPECT_NE(AppServices::internetReachability(), NetworkReachability::NotReachable);
    EXPECT_FALSE(AppServices::setReachabilityOverride("maybe"));
    EXPECT_EQ(AppServices::reachabilityOverride(), "reachable");

    std::string path = ::testing::TempDir() + "kestrel_route_test";
    auto write = [&](const char* body) {
        std::ofstream f(path);
        f << "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n" << body;
    };
    write("eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
    EXPECT_TRUE(AppServices::osHasDefaultRoute(path));
    write("eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n");  // a local net only
    EXPECT_FALSE(AppServices::osHasDefaultRoute(path));
    write("eth0\t00000000\t0100A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n");  // default route, down
    EXPECT_FALSE(AppServices::osHasDefaultRoute(path));
    std::remove(path.c_str());
    EXPECT_FALSE(AppServices::osHasDefaultRoute(path));  // unreadable: not reachable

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
    EXPECT_GT(BusyIndicator::centre().y, 720 * 0.5f + 55 + 0.06f * 720);  // below the splash subtitle
    services.sceneLoaded();
    EXPECT_FALSE(BusyIndicator::running());
    world.engine().removeSubsystem(&services);
}

// The whole layer in one frame: a key, a click on a button, a GUI call and a sound.
class Clicker : public Component {
public:
    int clicks = 0;
    bool fired = false;
    void Hit() { ++clicks; }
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
    b.addComponent<Button>().onClick.push_back({"Logic", "Clicker", "Hit", {}, false});
    auto& logic = world.object("Logic").addComponent<Clicker>();
    world.step();
    Input::setMousePosition({640, 360});
    Input::setMouseButton(0, true);   // on the button: a click, not a shot
    Input::setMouseButton(0, false);
    Input::pressKey(KeyCode::Space);  // a shot
    world.step();
    EXPECT_EQ(logic.clicks, 1);
    EXPECT_TRUE(logic.fired);
    ASSERT_EQ(GUI::commands().size(), 1u);
    EXPECT_EQ(GUI::commands()[0].text, "hud");
    EXPECT_FALSE(Audio::deviceOpen());  // headless
    Input::reset();
}

TEST_F(ServicesTest, QuitAsksTheEngineToStop) {
    EXPECT_FALSE(world.engine().quitRequested());
    AppServices::Quit();
    EXPECT_TRUE(world.engine().quitRequested());
}

}  // namespace
