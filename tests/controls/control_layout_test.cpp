/*
 * Checks that a control dragged to a new place keeps it, and how the layout screen deals with
 * touches and the game's GUI. A _Drag handler turns a pointer event into a position and writes a
 * flag and X, Y and Z keys; a _Drop placer reads those keys and moves its control. The two meet
 * only in the preference store, so a drag in one TestWorld can show up in another. HUD and touch
 * calls go to a fake platform, except in the last test, which binds the engine adapter. Most tests
 * set a component's fields first and then step the world, since components act on them during the
 * step.
 */
#include "controls/control_layout.h"

#include "content/registration.h"
#include "controls/controls_platform.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "platform/store/pref_store.h"
#include "platform/ui/ui_system.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

// The store is the world's (memory-only); the HUD switch and the touches are recorded
// and set by the test.
class FakeControlsPlatform : public StoreControlsPlatform {
public:
    int hudHides = 0;          // hideHud() calls less showHud() calls
    std::vector<bool> touches;  // one per finger on the screen: whether it lifted this frame

    void hideHud() override { ++hudHides; }
    void showHud() override { --hudHides; }
    int touchCount() override { return static_cast<int>(touches.size()); }
    // The range check comes before the lookup, so an index past the fingers on the screen, or a
    // negative one, reads as not ended.
    bool touchEnded(int i) override { return i >= 0 && i < touchCount() && touches[i]; }
};

class ControlLayoutTest : public ::testing::Test {
protected:
    // Registration has to come first for the tests that look classes up by name in
    // ComponentRegistry. The members are already built when this body runs, so the address handed
    // to install() is that of a finished object.
    ControlLayoutTest() {
        registerAllComponents();
        ControlsPlatform::install(&platform);
    }
    // Runs before the members are destroyed, so the engine adapter takes over while the fake still
    // exists.
    ~ControlLayoutTest() override { installControlsEngineAdapter(); }

    PointerEventData pointerAt(float x, float y) {
        PointerEventData e;
        e.position = {x, y};
        return e;
    }
    // A sorted set, so a test can compare the whole content of the store at once, whatever order
    // the entries come in. An unexpected key fails the comparison just as a missing one does.
    static std::set<std::string> storedKeys() {
        std::set<std::string> out;
        for (const auto& [k, v] : PrefStore::get().entries()) out.insert(k);
        return out;
    }

    TestWorld world;
    PrefStore store;  // memory-only
    FakeControlsPlatform platform;
};

// Other tests here build the classes from a control's name plus a suffix, so each name in
// kControls needs both classes. The field that holds the control carries the bare name: Fire_Drag
// and Fire_Drop both have a field "Fire".
TEST_F(ControlLayoutTest, EveryClassIsRegisteredWithTheControlsNameAsItsObjectField) {
    for (const ControlInfo& c : kControls) {
        for (const char* suffix : {"_Drag", "_Drop"}) {
            const ComponentType* t = ComponentRegistry::find(std::string(c.name) + suffix);
            ASSERT_NE(t, nullptr) << c.name << suffix;
            EXPECT_NE(t->field(c.name), nullptr) << c.name << suffix;
        }
    }
}

TEST_F(ControlLayoutTest, ADragStoresTheFlagAndPlaceAndAPlacerAppliesThemFromItsFirstFrame) {
    SceneObject& fire = world.object("Fire");
    fire.transform().setPosition({100, 100, 0});
    Fire_Drag& drag = fire.addComponent<Fire_Drag>();
    drag.control = &fire;
    world.step();
    drag.OnDrag(pointerAt(540, 960));
    EXPECT_EQ(PrefStore::GetString("Customized1"), "true");
    EXPECT_EQ(PrefStore::GetFloat("FireX"), 540.0f);
    EXPECT_EQ(PrefStore::GetFloat("FireY"), 960.0f);
    EXPECT_EQ(PrefStore::GetFloat("FireZ"), 0.0f);
    // A float of 0 does not prove that the key was written, as a missing one can read as 0 too;
    // HasKey tells the two apart.
    EXPECT_TRUE(PrefStore::HasKey("FireZ"));

    // The scene that uses the control: its button starts elsewhere.
    TestWorld game;
    SceneObject& button = game.object("Fire");
    button.transform().setPosition({30, 40, 0});
    Fire_Drop& drop = button.addComponent<Fire_Drop>();
    drop.control = &button;
    // A single step: the button must already be at the stored place after its first frame, not one
    // frame later.
    game.step();
    EXPECT_EQ(button.transform().position(), Vec3(540, 960, 0));
    EXPECT_TRUE(TestWorld::logged("true"));
    EXPECT_EQ(drop.buttonPosition(), (std::array<float, 3>{540, 960, 0}));
}

// The placer applies the place again on later frames, so the move to (1, 2, 3) is gone after the
// next step. MovementZ is left unwritten on purpose of the check: the control still ends at z = 0.
TEST_F(ControlLayoutTest, AStoredPlaceIsHeldAgainstEveryOtherMove) {
    PrefStore::SetString("Customized7", "true");
    PrefStore::SetFloat("MovementX", 200);
    PrefStore::SetFloat("MovementY", 150);
    SceneObject& stick = world.object("Movement");
    Movement_Drop& drop = stick.addComponent<Movement_Drop>();
    drop.control = &stick;
    world.step();
    stick.transform().setPosition({1, 2, 3});
    world.step();
    EXPECT_EQ(stick.transform().position(), Vec3(200, 150, 0));
}

// Only the exact text "true" customises a control.
class FlagTextTest : public ControlLayoutTest, public ::testing::WithParamInterface<std::pair<const char*, bool>> {};

// The stored place (500, 400, 0) and the scene's (10, 20, 0) differ, so the final position shows
// which one won. Flag 2 belongs to kControls[1], Zoom. When the flag does not count,
// buttonPosition() stays at zeros rather than giving the scene's place. The drag handler sits on
// another object and gets no event, so it must not move the control either.
TEST_P(FlagTextTest, OnlyExactTrueCounts) {
    auto [flag, customised] = GetParam();
    PrefStore::SetString("Customized2", flag);
    PrefStore::SetFloat("ZoomX", 500);
    PrefStore::SetFloat("ZoomY", 400);
    PrefStore::SetFloat("ZoomZ", 0);
    SceneObject& zoom = world.object("Zoom");
    zoom.transform().setPosition({10, 20, 0});
    Zoom_Drop& drop = zoom.addComponent<Zoom_Drop>();
    drop.control = &zoom;
    Zoom_Drag& drag = world.object("ZoomHandle").addComponent<Zoom_Drag>();
    drag.control = &zoom;
    world.step(2);
    EXPECT_EQ(zoom.transform().position(), customised ? Vec3(500, 400, 0) : Vec3(10, 20, 0));
    EXPECT_EQ(controlCustomized(kControls[1]), customised);
    EXPECT_EQ(drop.buttonPosition(), customised ? (std::array<float, 3>{500, 400, 0}) : (std::array<float, 3>{0, 0, 0}));
}

// Near misses of the accepted text: other letter case, a number, nothing at all, and a space
// before or after.
INSTANTIATE_TEST_SUITE_P(ControlLayout, FlagTextTest,
                         ::testing::Values(std::pair{"true", true}, std::pair{"TRUE", false}, std::pair{"True", false},
                                           std::pair{"1", false}, std::pair{"", false}, std::pair{" true", false},
                                           std::pair{"true ", false}));

// Each control starts at x = number * 10 and is expected at (i + 1) * 10, so this also relies on
// kControls being in order of number: Zoom, at index 1 with number 2, stays at x = 20. The empty
// store at the end shows that placers only read.
TEST_F(ControlLayoutTest, NoDragKeepsEveryControlWhereTheSceneHasIt) {
    std::vector<SceneObject*> buttons;
    for (const ControlInfo& c : kControls) {
        SceneObject& o = world.object(c.name);
        o.transform().setPosition({float(c.number * 10), 5, 0});
        auto* type = ComponentRegistry::find(std::string(c.name) + "_Drop");
        auto comp = type->create();
        auto* placer = static_cast<ControlPlacer*>(comp.get());
        // Set before the component is handed over, so it has its control by the time it is on the
        // object.
        placer->control = &o;
        o.addComponent(std::move(comp), *type);
        buttons.push_back(&o);
    }
    world.step(3);
    for (size_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(buttons[i]->transform().position(), Vec3(float((i + 1) * 10), 5, 0)) << kControls[i].name;
    EXPECT_TRUE(storedKeys().empty());
}

TEST_F(ControlLayoutTest, DraggingOneControlWritesOnlyItsOwnFourKeys) {
    for (const ControlInfo& c : kControls) {
        // Emptied on every pass; otherwise the keys of the controls before would still be in the
        // set compared below.
        PrefStore::DeleteAll();
        TestWorld w;
        SceneObject& o = w.object(c.name);
        auto* type = ComponentRegistry::find(std::string(c.name) + "_Drag");
        auto comp = type->create();
        auto* handler = static_cast<ControlDragHandler*>(comp.get());
        handler->control = &o;
        // Ownership moves to the object but the component itself stays where it is, so the raw
        // handler pointer remains usable for the drag below.
        o.addComponent(std::move(comp), *type);
        w.step();
        handler->OnDrag(pointerAt(float(c.number), 7));
        const std::string n = c.name;
        // For Zoom the set is Customized2, ZoomX, ZoomY and ZoomZ. The pointer's x is the
        // control's own number, so a value stored for the wrong control would show.
        EXPECT_EQ(storedKeys(), (std::set<std::string>{"Customized" + std::to_string(c.number), n + "X", n + "Y", n + "Z"}))
            << n;
        EXPECT_EQ(PrefStore::GetFloat(n + "X"), float(c.number));
    }
}

// The drag moves the handler's own object to the pointer, but what is stored is the position of
// the control it refers to. The gun change button did not move, so 70 and 80 are kept, not 300 and
// 200.
TEST_F(ControlLayoutTest, AHandlerBesideTheControlStoresTheControlsPlace) {
    SceneObject& gun = world.object("GunChange");
    gun.transform().setPosition({70, 80, 0});
    SceneObject& handle = world.object("Handle");
    GunChange_Drag& drag = handle.addComponent<GunChange_Drag>();
    drag.control = &gun;
    world.step();
    drag.OnDrag(pointerAt(300, 200));
    EXPECT_EQ(handle.transform().position(), Vec3(300, 200, 0));
    EXPECT_EQ(PrefStore::GetFloat("GunChangeX"), 70.0f);
    EXPECT_EQ(PrefStore::GetFloat("GunChangeY"), 80.0f);
}

TEST_F(ControlLayoutTest, AHandlerWithoutItsControlStoresNothingAndSaysSoOnce) {
    Reload_Drag& drag = world.object("Handle").addComponent<Reload_Drag>();
    world.step();
    drag.OnDrag(pointerAt(1, 2));
    drag.OnDrag(pointerAt(3, 4));
    EXPECT_TRUE(storedKeys().empty());
    int errors = 0;
    // Counts every error in the log, so two drags must add up to one message, and an unrelated
    // error would fail the test as well.
    for (const auto& e : Log::entries()) errors += e.level == LogLevel::Error;
    EXPECT_EQ(errors, 1);
}

TEST_F(ControlLayoutTest, ResetClearsTheFlagsAndPutsTheControlsBack) {
    SceneObject& fire = world.object("Fire");
    fire.transform().setPosition({100, 100, 0});
    Fire_Drag& drag = fire.addComponent<Fire_Drag>();
    drag.control = &fire;
    PrefStore::SetString("Customized11", "true");
    ControlLayoutReset& reset = world.object("Reset").addComponent<ControlLayoutReset>();
    // Lets the handler start while the control is still at (100, 100, 0), the place the reset must
    // bring back.
    world.step();
    drag.OnDrag(pointerAt(400, 300));
    world.step();
    EXPECT_EQ(fire.transform().position(), Vec3(400, 300, 0));
    EXPECT_TRUE(callOperation(reset, "ResetLayout"));
    world.step();
    EXPECT_EQ(fire.transform().position(), Vec3(100, 100, 0));
    for (const ControlInfo& c : kControls) EXPECT_FALSE(PrefStore::HasKey(controlFlagKey(c))) << c.name;
    // The stored place outlives the reset. Without its flag it is not applied, so clearing the
    // flags is enough.
    EXPECT_EQ(PrefStore::GetFloat("FireX"), 400.0f);  // nothing else changes
}

TEST_F(ControlLayoutTest, ADragThroughTheUiReachesTheHandler) {
    UiSystem ui;
    world.engine().addSubsystem(&ui);
    SceneObject& canvas = world.object("Canvas");
    // With a constant pixel size the canvas does not rescale, so the drag's target of 600, 250 can
    // be compared directly with the stored floats.
    canvas.addComponent<Canvas>().uiScaleMode = CanvasScaleMode::ConstantPixelSize;
    SceneObject& fire = world.object("Fire", &canvas);
    fire.addComponent<RectTransform>().sizeDelta = {80, 80};
    fire.addComponent<Image>();
    Fire_Drag& drag = fire.addComponent<Fire_Drag>();
    drag.control = &fire;
    world.step();
    ASSERT_TRUE(Ui::drag("Canvas/Fire", 600, 250));
    world.step();
    // The UI system is local to this test while the world belongs to the fixture and lives longer,
    // so it has to leave the engine before it goes out of scope.
    world.engine().removeSubsystem(&ui);
    EXPECT_EQ(PrefStore::GetString("Customized1"), "true");
    EXPECT_NEAR(PrefStore::GetFloat("FireX"), 600, 1e-3);
    EXPECT_NEAR(PrefStore::GetFloat("FireY"), 250, 1e-3);
}

// Touch diagnostic: touches end at the given times; a double tap is two ends
// within the first one's 0.5-s reset, and flashes Button for one frame.
struct TapCase {
    const char* name;
    // In ascending order, counted from the first frame: the test walks through them once and never
    // goes back.
    std::vector<double> ends;  // seconds
    int flashes;
};

class TouchCounterTest : public ControlLayoutTest, public ::testing::WithParamInterface<TapCase> {};

// Plays 150 frames of 0.02 s, 3 s in all. For an end at 0.1 the finger goes down in the frame at
// 0.08 and lifts in the one at 0.10. QuickDouble's ends are 0.3 s apart and flash once; TooSlow's
// are 0.7 s apart, past the reset, and do not.
TEST_P(TouchCounterTest, DoubleTapFlashesTheButton) {
    TouchCounter::shown = true;
    SceneObject& o = world.object("Diagnostic");
    TouchCounter& tc = o.addComponent<TouchCounter>();
    SceneObject& flash = world.object("Flash");
    flash.setActive(false);
    tc.Button = &flash;
    tc.TouchCount = &world.object("Touches").addComponent<Text>();
    tc.TapCount = &world.object("Taps").addComponent<Text>();
    tc.OnoFF = &world.object("OnOff").addComponent<Text>();

    const double dt = 0.02;
    int flashes = 0, activeFrames = 0;
    size_t next = 0;
    for (int f = 0; f < 150; ++f) {
        double t = f * dt;
        // A finger goes down one frame and lifts the next: in the frame it lifts it is
        // still on the screen, ended.
        const bool down = !platform.touches.empty() && !platform.touches[0];
        // The finger must go down one frame before it ends, hence the dt taken off. The 1e-9 keeps
        // rounding in f * dt from pushing the touch to the next frame.
        if (next < GetParam().ends.size() && t + 1e-9 >= GetParam().ends[next] - dt && !down) {
            platform.touches = {false};
        } else if (down) {
            platform.touches = {true};
            ++next;
        } else {
            platform.touches.clear();
        }
        // Read before the step, so only a change from inactive to active counts as a flash, while
        // activeFrames counts every frame the button is on.
        bool wasActive = flash.activeSelf();
        world.step(1, dt);
        if (flash.activeSelf()) {
            ++activeFrames;
            if (!wasActive) ++flashes;
        }
    }
    EXPECT_EQ(flashes, GetParam().flashes);
    EXPECT_EQ(activeFrames, flashes);  // one frame each
    // The same value whether or not the button flashed: once the taps are over, the diagnostic is
    // back in the state it shows when idle.
    EXPECT_EQ(tc.onOffButton(), 2);
}

// The last argument names each case after its name field; googletest accepts only letters, digits
// and underscores there.
INSTANTIATE_TEST_SUITE_P(ControlLayout, TouchCounterTest,
                         ::testing::Values(TapCase{"SingleTap", {0.1}, 0}, TapCase{"QuickDouble", {0.1, 0.4}, 1},
                                           TapCase{"TooSlow", {0.1, 0.8}, 0},
                                           TapCase{"TwoDoubles", {0.1, 0.3, 1.5, 1.7}, 2}),
                         [](const auto& info) { return info.param.name; });

// A developer's tool: a player's build shows it only with --debug-touch.
TEST_F(ControlLayoutTest, TheTouchDiagnosticHidesItselfUnlessAskedFor) {
    // The switch is static and shared by all tests, so its value is put back at the end.
    const bool was = TouchCounter::shown;
    for (bool shown : {false, true}) {
        TouchCounter::shown = shown;
        SceneObject& o = world.object(shown ? "Shown" : "Hidden");
        o.addComponent<TouchCounter>();
        world.step();
        EXPECT_EQ(o.activeSelf(), shown);
    }
    TouchCounter::shown = was;
}

TEST_F(ControlLayoutTest, TouchCounterShowsTheFingersOnTheScreen) {
    TouchCounter::shown = true;
    TouchCounter& tc = world.object("Diagnostic").addComponent<TouchCounter>();
    Text& touches = world.object("Touches").addComponent<Text>();
    Text& onOff = world.object("OnOff").addComponent<Text>();
    tc.TouchCount = &touches;
    tc.OnoFF = &onOff;
    platform.touches = {false, false};
    world.step();
    // The two texts agree by coincidence: this one counts the fingers, the next shows the on/off
    // state, which is 2 when idle. Button and TapCount are left unset, and the counter must cope
    // with that.
    EXPECT_EQ(touches.text, "2");
    EXPECT_EQ(onOff.text, "2");
}

// The layout screen hides the game's GUI while it shows, and gives it back when closed or
// destroyed (a level reloaded with the screen open), and never twice.
TEST_F(ControlLayoutTest, TheGameGuiIsHiddenExactlyWhileTheScreenShows) {
    SceneObject& screen = world.object("ControlLayout");
    screen.setActive(false);
    screen.addComponent<HidesGameGui>();
    world.step();
    EXPECT_EQ(platform.hudHides, 0);
    screen.setActive(true);
    world.step();
    EXPECT_EQ(platform.hudHides, 1);
    screen.setActive(false);
    screen.setActive(false);
    // Checked without a step in between: the GUI comes back within setActive itself. The repeated
    // setActive(false) must not show it a second time, which would leave the count at -1.
    EXPECT_EQ(platform.hudHides, 0);
    screen.setActive(true);
    EXPECT_EQ(platform.hudHides, 1);
    // Destroyed while still open, with no setActive(false) first; the hide must be undone all the
    // same.
    world.scene().destroy(&screen);
    world.step();
    EXPECT_EQ(platform.hudHides, 0);
}

// The seam as the engine adapter binds it: the GUI's nesting HUD switch and the input
// layer's touches, an ended one still counted in the frame it lifts.
TEST(ControlsEngineAdapter, HudSwitchAndTouchesReachTheEngine) {
    TestWorld w;
    installControlsEngineAdapter();
    ControlsPlatform& p = ControlsPlatform::get();
    p.hideHud();
    p.hideHud();
    // Two hides and one show leave one hide outstanding, so the HUD stays hidden until the second
    // show.
    p.showHud();
    EXPECT_TRUE(GUI::hudHidden());
    p.showHud();
    EXPECT_FALSE(GUI::hudHidden());

    // Touch state is static, so it is cleared here and again at the end to keep touches from
    // passing between tests.
    Input::reset();
    InputSystem input;
    w.engine().addSubsystem(&input);
    Input::touchDown(1, {10, 10});
    Input::touchDown(2, {50, 10});
    w.step();
    EXPECT_EQ(p.touchCount(), 2);
    EXPECT_FALSE(p.touchEnded(0));
    Input::touchUp(1, {10, 10});
    w.step();
    EXPECT_EQ(p.touchCount(), 2);
    // touchUp takes the finger's id, touchEnded an index: finger 1 is index 0. It still counts in
    // the frame it lifts, so the total stays 2.
    EXPECT_TRUE(p.touchEnded(0));
    EXPECT_FALSE(p.touchEnded(1));
    EXPECT_FALSE(p.touchEnded(2));  // no such touch
    w.engine().removeSubsystem(&input);
    Input::reset();
}

}  // namespace
