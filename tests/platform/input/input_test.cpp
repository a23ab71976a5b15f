/*
 * Feeds keys, fingers, the mouse, a game controller and script calls into Input and checks what
 * game code would read back. Device events go onto SDL's queue and count only once world.step()
 * has run a frame, while direct calls such as setAxis or setMouseButton can be read at once.
 * Input's state and bindings are static and outlive a test, so the fixture resets the state and
 * tests that need default bindings restore them first. On-screen controls are covered by building
 * a small canvas and touching it at known pixels. The last tests use no fixture and call Input
 * directly.
 */
#include "platform/core/registry.h"
#include "platform/core/screen.h"
#include "platform/input/input.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"
#include "support/test_world.h"

#include <SDL.h>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

// Holds a world with the input and UI subsystems attached, and helpers that queue SDL events.
// Members are destroyed in reverse order, so input and ui go before the world whose engine was
// given their addresses.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Finger events carry fractions of the screen, so the pixel positions expected below hold
        // only at this size.
        Screen::setSize(1280, 720);
        Input::reset();
        Input::clearSensorOverrides();
        Ui::releaseAllPointers();
        registerUiComponents();
        world.engine().addSubsystem(&input);
        world.engine().addSubsystem(&ui);
        // The SDL queue is shared by the whole process. An event left by an earlier test would
        // otherwise arrive in this test's first frame.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        // Detached while both subsystems still exist, so the engine is not left with pointers to
        // destroyed members.
        world.engine().removeSubsystem(&ui);
        world.engine().removeSubsystem(&input);
        Input::reset();
    }
    // Only queues the event; nothing changes in Input until the next world.step(). Several calls
    // before one step therefore fall in the same frame.
    static void key(SDL_Keycode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = k;
        SDL_PushEvent(&e);
    }
    // Takes x and y as fractions from 0 to 1 with y measured downwards, as SDL does. Input reports
    // pixels with y upwards, so callers pass 1 - y / 720 for a height of y pixels.
    static void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    TestWorld world;
    InputSystem input{true};
    UiSystem ui;
};

TEST_F(InputTest, KeysAreDownForOneFrameAndHeldUntilReleased) {
    key(SDLK_SPACE, true);
    world.step();
    EXPECT_TRUE(Input::getKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::getKey(KeyCode::Space));
    EXPECT_TRUE(Input::getButtonDown("Fire1"));
    world.step();
    EXPECT_FALSE(Input::getKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::getButton("Fire1"));
    EXPECT_FALSE(Input::getButtonDown("Fire1"));
    key(SDLK_SPACE, false);
    world.step();
    EXPECT_TRUE(Input::getKeyUp(KeyCode::Space));
    EXPECT_FALSE(Input::getButton("Fire1"));
    EXPECT_TRUE(Input::getButtonUp("Fire1"));

    // Pressed and released between two frames: still seen as a press.
    key(SDLK_1, true);
    key(SDLK_1, false);
    // Both events are handled in this one step, so the press is reported although the key already
    // reads as up.
    world.step();
    EXPECT_TRUE(Input::getKeyDown(KeyCode::Alpha1));
    EXPECT_FALSE(Input::getKey(KeyCode::Alpha1));
}

// The pause control: Escape and a game controller's Start both press "Cancel".
TEST_F(InputTest, EscapeAndControllerStartPressCancel) {
    key(SDLK_ESCAPE, true);
    world.step();
    EXPECT_TRUE(Input::getButtonDown("Cancel"));
    key(SDLK_ESCAPE, false);
    world.step();
    EXPECT_FALSE(Input::getButton("Cancel"));
    // The press must come first: the second pass releases the button that the first left held. On
    // release both the held state and the press edge read false, so the same comparison with down
    // serves both passes.
    for (bool down : {true, false}) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.button = SDL_CONTROLLER_BUTTON_START;
        SDL_PushEvent(&e);
        world.step();
        EXPECT_EQ(Input::getButtonDown("Cancel"), down);
        EXPECT_EQ(Input::getButton("Cancel"), down);
    }
}

// Every button the flight screen offers can be reached from the keyboard and from a game
// controller by default (RELOAD once had neither), and each press reaches only its action.
TEST_F(InputTest, EveryActionHasADefaultKeyAndControllerButton) {
    // Bindings are static, so another test's rebinding could still be in force here.
    Input::resetBindings();
    struct Case {
        const char* action;
        SDL_Keycode key;
        int pad;
    };
    const Case cases[] = {
        {"Fire1", SDLK_SPACE, SDL_CONTROLLER_BUTTON_A},       {"Fire2", SDLK_LCTRL, SDL_CONTROLLER_BUTTON_B},
        {"SwitchWeapon", SDLK_q, SDL_CONTROLLER_BUTTON_X},    {"Camera", SDLK_c, SDL_CONTROLLER_BUTTON_Y},
        {"Cancel", SDLK_ESCAPE, SDL_CONTROLLER_BUTTON_START}, {"Reload", SDLK_r, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    };
    // Guards the table itself: a new action that can be bound to a controller but has no row below
    // fails here instead of going unchecked.
    for (const std::string& a : Input::bindableActions()) {
        if (!Input::padBindable(a)) continue;  // steering: keys and the stick
        bool listed = false;
        for (const Case& c : cases) listed = listed || a == c.action;
        EXPECT_TRUE(listed) << a << " is bindable but not checked here";
    }
    auto pad = [](int button, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.button = static_cast<Uint8>(button);
        SDL_PushEvent(&e);
    };
    for (const Case& c : cases) {
        for (int source = 0; source < 2; ++source) {
            SCOPED_TRACE(std::string(c.action) + (source ? " by controller" : " by key"));
            if (source) pad(c.pad, true);
            else key(c.key, true);
            world.step();
            EXPECT_TRUE(Input::getButtonDown(c.action));
            for (const Case& other : cases) {
                // Both loops walk the same array by reference, so equal addresses mean the same
                // row.
                if (&other == &c) continue;
                EXPECT_FALSE(Input::getButton(other.action)) << other.action;
            }
            // Released before the next pass, or this action would still be held and fail the check
            // that no other action is pressed.
            if (source) pad(c.pad, false);
            else key(c.key, false);
            world.step();
            EXPECT_FALSE(Input::getButton(c.action));
        }
    }
}

TEST_F(InputTest, SteeringAxesFromKeysStickAndScript) {
    struct Case {
        std::vector<SDL_Keycode> keys;
        float x, y;
    } cases[] = {
        {{SDLK_RIGHT}, 1, 0}, {{SDLK_a}, -1, 0}, {{SDLK_w}, 0, 1}, {{SDLK_DOWN}, 0, -1},
        {{SDLK_LEFT, SDLK_RIGHT}, 0, 0}, {{SDLK_d, SDLK_s}, 1, -1},
    };
    // Opposite keys cancel, so Left with Right gives 0, while D with S moves each axis on its own.
    // Each row lets go of its keys and steps again, so that nothing carries over into the next.
    for (auto& c : cases) {
        for (auto k : c.keys) key(k, true);
        world.step();
        EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), c.x);
        EXPECT_FLOAT_EQ(Input::getAxis("Mouse Y"), c.y);
        for (auto k : c.keys) key(k, false);
        world.step();
        EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 0);
    }
    // A script's value adds to the keys' and the sum is held to -1..1.
    Input::setAxis("Mouse X", 0.6f);
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 0.6f);
    key(SDLK_RIGHT, true);
    world.step();
    // 0.6 from the script and 1 from the key make 1.6, which is held to 1. The script's share is
    // kept apart, so it is still 0.6 once the key is up.
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 1);
    key(SDLK_RIGHT, false);
    world.step();
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 0.6f);  // the script's value holds
    Input::setButton("Fire1", true);
    // A scripted press shows as both pressed and held straight away, with no step in between.
    EXPECT_TRUE(Input::getButtonDown("Fire1"));
    EXPECT_TRUE(Input::getButton("Fire1"));
    EXPECT_FLOAT_EQ(Input::getAxis("No such axis"), 0);
}

// Builds a stick and a fire button from components, then drives both with separate fingers.
// Neither control is told which input it feeds, so this also pins their defaults: the stick moves
// Mouse X and Mouse Y, the button presses Fire1.
TEST_F(InputTest, OnScreenStickAndFireButtonFeedTheLayer) {
    SceneObject& canvas = world.object("Canvas");
    canvas.addComponent<Canvas>();
    SceneObject& base = world.object("Stick", &canvas);
    auto& r = base.addComponent<RectTransform>();
    // Anchored to the bottom left corner, which puts the stick at pixel (200, 200), where the
    // first finger lands.
    r.anchorMin = r.anchorMax = {0, 0};
    r.sizeDelta = {200, 200};
    r.anchoredPosition = {200, 200};
    base.addComponent<Image>();
    SceneObject& knob = world.object("Knob", &base);
    auto& kr = knob.addComponent<RectTransform>();
    auto& stick = base.addComponent<TouchStick>();
    stick.knob = &kr;

    SceneObject& fire = world.object("Fire", &canvas);
    auto& fr = fire.addComponent<RectTransform>();
    // Anchored to the bottom right corner, so the button sits at x = 1280 - 150 = 1130 and y =
    // 150, where the second finger goes down.
    fr.anchorMin = fr.anchorMax = {1, 0};
    fr.anchoredPosition = {-150, 150};
    fire.addComponent<Image>();
    fire.addComponent<TouchButton>();
    world.step();

    // A finger on the stick, 50 px right and 150 px up (past the 100 px range).
    finger(SDL_FINGERDOWN, 7, 200.0f / 1280, 1 - 200.0f / 720);
    world.step();
    finger(SDL_FINGERMOTION, 7, 250.0f / 1280, 1 - 350.0f / 720);
    world.step();
    // The pull is about 158 px long, beyond the range, so it is shortened to length 1 with its
    // direction kept: about 0.32 across and 0.95 up. The knob is held to the same limit, about
    // 94.9 px up.
    float len = std::hypot(50.0f, 150.0f);
    EXPECT_NEAR(Input::getAxis("Mouse X"), 50 / len, 1e-3);
    EXPECT_NEAR(Input::getAxis("Mouse Y"), 150 / len, 1e-3);
    EXPECT_NEAR(kr.anchoredPosition.y, 150 / len * 100, 1e-2);

    // A second finger holds fire while the first steers.
    finger(SDL_FINGERDOWN, 8, (1280 - 150.0f) / 1280, 1 - 150.0f / 720);
    world.step();
    EXPECT_TRUE(Input::getButtonDown("Fire1"));
    EXPECT_EQ(Input::touchCount(), 2);
    world.step();
    EXPECT_TRUE(Input::getButton("Fire1"));
    EXPECT_FALSE(Input::getButtonDown("Fire1"));

    // Both fingers lift in the same frame. The axis, the button and the knob must all return to
    // rest in that one step.
    finger(SDL_FINGERUP, 7, 250.0f / 1280, 1 - 350.0f / 720);
    finger(SDL_FINGERUP, 8, (1280 - 150.0f) / 1280, 1 - 150.0f / 720);
    world.step();
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 0);
    EXPECT_FALSE(Input::getButton("Fire1"));
    EXPECT_EQ(kr.anchoredPosition, (Vec2{0, 0}));
}

TEST_F(InputTest, TouchPhasesFollowTheFinger) {
    finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f);
    world.step();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0)->phase, TouchPhase::Began);
    EXPECT_EQ(Input::getTouch(0)->position, (Vec2{640, 360}));
    EXPECT_EQ(Input::mousePosition(), (Vec2{640, 360}));  // the pointer follows the finger
    world.step();
    EXPECT_EQ(Input::getTouch(0)->phase, TouchPhase::Stationary);
    finger(SDL_FINGERMOTION, 3, 0.75f, 0.25f);
    world.step();
    EXPECT_EQ(Input::getTouch(0)->phase, TouchPhase::Moved);
    // A quarter of 1280 is 320 to the right. The y fraction falls from 0.5 to 0.25, which is a
    // quarter of 720 upwards, so the delta is +180.
    EXPECT_EQ(Input::getTouch(0)->deltaPosition, (Vec2{320, 180}));
    finger(SDL_FINGERUP, 3, 0.75f, 0.25f);
    world.step();
    // A lifted finger stays in the list for one more frame so that game code can see it end. After
    // that the count is 0 and index 0 gives null.
    EXPECT_EQ(Input::getTouch(0)->phase, TouchPhase::Ended);
    world.step();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::getTouch(0), nullptr);
}

TEST_F(InputTest, MouseActsAsTouchAndFiresOffTheUi) {
    Input::setMousePosition({100, 100});
    Input::setMouseButton(0, true);
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0)->fingerId, 0);
    EXPECT_TRUE(Input::getButton("Fire1"));
    Input::setMousePosition({130, 90});  // dragging steers by the movement
    // From (100, 100) to (130, 90) is +30 across and -10 up, each scaled by the sensitivity. It
    // can be read before any step, and still reads the same after the first one.
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 30 * Input::mouseSensitivity);
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse Y"), -10 * Input::mouseSensitivity);
    world.step();  // the frame the movement was made before
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 30 * Input::mouseSensitivity);
    world.step();
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 0);  // movement counts for one frame only
    Input::setMouseButton(0, false);
    EXPECT_FALSE(Input::getButton("Fire1"));

    // Stands in for the real UI by claiming the leftmost 50 pixels. The press at x = 10 lands
    // there, so it must not fire.
    Input::setUiHitTest([](Vec2 p) { return p.x < 50; });
    Input::setMousePosition({10, 10});
    Input::setMouseButton(0, true);
    EXPECT_FALSE(Input::getButton("Fire1"));
    Input::setMouseButton(0, false);
    // The hit test is static too, so one that asks the real UI is put back for the tests that
    // follow.
    Input::setUiHitTest([](Vec2 p) { return Ui::raycast(p) != nullptr; });
}

// What a test or script writes between two frames is what the next frame reads.
class Reader : public Component {
public:
    bool down = false, keyDown = false;
    int touches = 0;
    void update() override {
        down = Input::getButtonDown("Fire1");
        keyDown = Input::getKeyDown(KeyCode::Escape);
        touches = Input::touchCount();
    }
};

TEST_F(InputTest, WritesBetweenFramesBelongToTheNextFrame) {
    ComponentRegistry::add<Reader>("Reader");
    auto& r = world.object("Reader").addComponent<Reader>();
    world.step();
    Input::setButton("Fire1", true);
    Input::pressKey(KeyCode::Escape);
    Input::touchDown(5, {10, 10});
    // Down and up both come before the step, yet the frame must still count one touch. By the
    // following frame it is gone.
    Input::touchUp(5, {10, 10});  // a tap shorter than a frame
    world.step();
    EXPECT_TRUE(r.down);
    EXPECT_TRUE(r.keyDown);
    EXPECT_EQ(r.touches, 1);
    world.step();
    EXPECT_FALSE(r.down);
    EXPECT_FALSE(r.keyDown);
    EXPECT_EQ(r.touches, 0);
    // Only the press edge has passed; a button set by script stays held until it is set to false.
    EXPECT_TRUE(Input::getButton("Fire1"));
}

TEST_F(InputTest, NoSensorsOnThisMachineAndScriptedOnesStandIn) {
    EXPECT_EQ(input.sensorCount(), 0);
    EXPECT_FALSE(Input::accelerometerAvailable());
    EXPECT_FALSE(Input::gyroAvailable());
    EXPECT_EQ(Input::acceleration(), (Vec3{0, 0, 0}));
    EXPECT_EQ(Input::gravity(), (Vec3{0, 0, 0}));
    // Scripted readings are kept in static state, which is why SetUp clears them. One left by
    // another test would break the zero and unavailable checks above.
    Input::setAcceleration({0.3f, -0.9f, 0});
    Input::setGravity({0, -1, 0});
    EXPECT_TRUE(Input::accelerometerAvailable());
    EXPECT_TRUE(Input::gyroAvailable());
    EXPECT_EQ(Input::acceleration(), (Vec3{0.3f, -0.9f, 0}));
    EXPECT_EQ(Input::gravity(), (Vec3{0, -1, 0}));
}

TEST_F(InputTest, KeyNames) {
    struct Case {
        const char* name;
        KeyCode key;
    } cases[] = {{"Alpha1", KeyCode::Alpha1}, {"1", KeyCode::Alpha1}, {"space", KeyCode::Space},
                 {"Escape", KeyCode::Escape}, {"esc", KeyCode::Escape}, {"c", KeyCode::C},
                 {"LeftArrow", KeyCode::LeftArrow}, {"left", KeyCode::LeftArrow}, {"F11", KeyCode::F11}};
    for (auto c : cases) {
        // Cleared for every row, so a name that fails to parse cannot match on the key left by the
        // row before.
        KeyCode k = KeyCode::None;
        EXPECT_TRUE(parseKeyCode(c.name, k)) << c.name;
        EXPECT_EQ(k, c.key) << c.name;
    }
    KeyCode k;
    EXPECT_FALSE(parseKeyCode("Hyper", k));
    // An unknown name is refused and also logged, so a misspelt key in a script leaves a trace.
    EXPECT_FALSE(Input::pressKey("Hyper"));
    EXPECT_TRUE(TestWorld::loggedError("unknown key \"Hyper\""));
    // The key reads as held at once and lets itself go after one step, with no release call.
    EXPECT_TRUE(Input::tapKey("c"));  // the script's key verb: one frame's press
    EXPECT_TRUE(Input::getButtonDown("Camera"));
    EXPECT_TRUE(Input::getKey(KeyCode::C));
    world.step();
    EXPECT_FALSE(Input::getKey(KeyCode::C));
    EXPECT_FALSE(Input::getButton("Camera"));
}

}  // namespace

namespace {

// The player's controller mapping file adds to SDL's database; a file that cannot be read says so.
TEST(ControllerMappings, AUserFileAddsMappingsAndAMissingOneIsAnError) {
    const std::string path = ::testing::TempDir() + "kestrel_pads.txt";
    {
        // The inner block closes the stream, so the whole file is written before it is read back.
        // The literals after the comment line join into a single mapping, hence the count of 1.
        std::ofstream f(path);
        f << "# a comment line\n"
             "03000000deadbeef0000000000000000,Kestrel Test Pad,a:b0,b:b1,x:b2,y:b3,start:b7,leftx:a0,lefty:a1,"
             "righttrigger:a5,platform:Linux,\n";
    }
    // Emptied first, so that the messages found below can only come from these calls.
    Log::clearEntries();
    EXPECT_EQ(Input::addControllerMappings(path), 1);
    EXPECT_TRUE(TestWorld::logged("1 controller mappings from \"" + path + "\""));
    // A file that cannot be read gives -1, which a caller can tell from a readable file that adds
    // nothing.
    EXPECT_EQ(Input::addControllerMappings(path + ".missing"), -1);
    EXPECT_TRUE(TestWorld::loggedError("Cannot read the controller mappings"));
    std::remove(path.c_str());
    // The counter is static and may already hold requests from elsewhere, so only the increase is
    // checked.
    const int before = Input::rumbleRequests();
    Input::rumble(0.5f, 100);  // no controller here: asked for, nothing to shake
    EXPECT_EQ(Input::rumbleRequests(), before + 1);
}

}  // namespace

namespace {

// A rebound key drives its action and the old one no longer does; a key another action had is
// swapped, so nothing is left without a key; W/A/S/D steer unless bound elsewhere.
TEST(InputBindings, RebindSwapAndAlternates) {
    // There is no fixture and no frame here: each press is made by a direct call and read at once.
    // State and bindings are cleared separately, because reset() leaves bindings alone.
    Input::reset();
    Input::resetBindings();
    EXPECT_TRUE(Input::bindKey("Fire1", KeyCode::F));
    Input::pressKey(KeyCode::Space);
    EXPECT_FALSE(Input::getButton("Fire1"));
    Input::pressKey(KeyCode::F);
    EXPECT_TRUE(Input::getButton("Fire1"));
    // Lets go of Space and F but keeps Fire1 on F, which the swap below depends on.
    Input::reset();
    EXPECT_TRUE(Input::bindKey("Camera", KeyCode::F));  // F was the gun's: the gun takes C
    EXPECT_EQ(Input::boundKey("Fire1"), KeyCode::C);
    EXPECT_EQ(Input::boundKey("Camera"), KeyCode::F);
    Input::pressKey(KeyCode::W);
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 1);
    // Released first, so the press after the rebinding is a fresh one and not the steering key
    // still held.
    Input::releaseKey(KeyCode::W);
    EXPECT_TRUE(Input::bindKey("Fire2", KeyCode::W));  // now W fires missiles and no longer steers
    Input::pressKey(KeyCode::W);
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 0);
    EXPECT_TRUE(Input::getButton("Fire2"));
    // An action that does not exist is refused, and so is binding to no key, which would leave
    // Fire1 without one.
    EXPECT_FALSE(Input::bindKey("Jump", KeyCode::J));
    EXPECT_FALSE(Input::bindKey("Fire1", KeyCode::None));

    // Controller buttons swap as keys do: Fire1 gives up A, its default, and the camera receives
    // it.
    EXPECT_TRUE(Input::bindPadButton("Fire1", SDL_CONTROLLER_BUTTON_Y));  // Y was the camera's
    EXPECT_EQ(Input::boundPadButton("Camera"), SDL_CONTROLLER_BUTTON_A);
    EXPECT_FALSE(Input::bindPadButton("Up", SDL_CONTROLLER_BUTTON_A));  // steering is the stick's
    EXPECT_EQ(Input::padButtonFromName(Input::padButtonName(SDL_CONTROLLER_BUTTON_START)), SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(Input::padButtonFromName("nonsense"), -1);

    // Puts the defaults back for later tests, and the loop then confirms that every action changed
    // above has returned to its default key and button.
    Input::resetBindings();
    Input::reset();
    for (const std::string& a : Input::bindableActions()) {
        EXPECT_EQ(Input::boundKey(a), Input::defaultKey(a)) << a;
        EXPECT_EQ(Input::boundPadButton(a), Input::defaultPadButton(a)) << a;
    }
}

}  // namespace
