/*
 * Records input through a running engine, loads the file and checks that playing it back gives the
 * same input state, or that the frame lengths survive when there is no fixed step. SDL events go
 * through Input into the recorder's file; loadRecording turns that into events which a script
 * player feeds to Input again. Input's state is static and outlives each world, so it has to be
 * reset between the two halves and after each fixture test. Malformed headers are given to
 * parseRecording as plain text, with no engine.
 */
#include "platform/app/recording.h"

#include "platform/core/screen.h"
#include "platform/input/input.h"
#include "platform/app/script_input.h"
#include "support/test_world.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <sstream>

namespace kestrel {
namespace {

using test::TestWorld;

// What the game reads of the input, for comparing a live run with its replay.
std::string inputState() {
    // Held state and getButtonDown both go into the string, so an event replayed a frame early or
    // late makes that frame's comparison fail.
    std::ostringstream o;
    for (KeyCode k : {KeyCode::Space, KeyCode::LeftArrow, KeyCode::C}) o << Input::getKey(k);
    o << ' ' << Input::mousePosition().x << ',' << Input::mousePosition().y << ' ' << Input::getMouseButton(0);
    for (const char* a : {"Mouse X", "Mouse Y", "Horizontal"}) o << ' ' << Input::getAxis(a);
    for (const char* b : {"Fire1", "Camera", "Cancel"}) o << ' ' << Input::getButton(b) << Input::getButtonDown(b);
    o << ' ' << Input::touchCount();
    return o.str();
}

// SDL_Event is a union whose type says which member may be read. This helper and those below set
// the type and fill the one member that goes with it.
SDL_Event keyEvent(SDL_Keycode k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    return e;
}
SDL_Event mouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
SDL_Event mouseButton(int x, int y, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}
SDL_Event padAxis(SDL_GameControllerAxis axis, int16_t v) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = v;
    return e;
}
SDL_Event padButton(SDL_GameControllerButton b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = static_cast<Uint8>(b);
    return e;
}
SDL_Event focusLost() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    return e;
}

// The frame's input as the game has it: the window's events are applied at the frame's start
// (after its clock moved on), then the input layer's frame begins; the frame's end closes it.
struct FrameInput : Subsystem {
    // Filled by the test before a step and emptied once applied, so an event reaches Input in one
    // frame and is not repeated in the next.
    std::vector<SDL_Event> events;
    void beginFrame() override {
        for (const SDL_Event& e : events) Input::handleEvent(e);
        events.clear();
        Input::beginFrame();
    }
    void endFrame() override { Input::endFrame(); }
};

class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::setSize(1280, 720);
        Input::reset();
        // One file per test and process: CTest runs each test in a process of its own, side by side.
        path_ = (std::filesystem::temp_directory_path() /
                 ("kestrel_rec_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(::getpid()) + ".rec"))
                    .string();
    }
    // A failed ASSERT leaves the test early, so the recorder and the ignore flag are put back here
    // rather than at the end of a test body. Either one left set would carry over to whatever uses
    // Input next.
    void TearDown() override {
        Input::setRecorder(nullptr);
        Input::setDeviceEventsIgnored(false);
        Input::reset();
        std::filesystem::remove(path_);
    }
    std::string path_;
};

// Device events of several frames are recorded; played back from the file into a fresh input
// state they leave the game reading the same thing after every frame.
TEST_F(RecordingTest, DeviceEventsReplayToTheSameInputEveryFrame) {
    const std::vector<std::vector<SDL_Event>> frames = {
        {mouseMotion(100, 200), keyEvent(SDLK_SPACE, true)},
        {keyEvent(SDLK_LEFT, true), padAxis(SDL_CONTROLLER_AXIS_LEFTX, 20000)},
        {mouseButton(300, 400, true), padButton(SDL_CONTROLLER_BUTTON_Y, true)},
        {mouseMotion(320, 380), padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32000), keyEvent(SDLK_SPACE, false)},
        {padButton(SDL_CONTROLLER_BUTTON_Y, false), focusLost()},  // focus lost releases the keys and mouse
        {keyEvent(SDLK_UNKNOWN, true)},                             // nothing the game knows: nothing written
    };
    AppOptions o;
    o.seed = 9;
    o.fixedDt = 0.02;
    o.scene = "GamePlay";
    std::vector<std::string> live;
    {
        TestWorld world;
        InputRecorder rec(path_, o);
        ASSERT_TRUE(rec.error().empty()) << rec.error();
        rec.attach(nullptr);
        FrameInput input;
        world.engine().addSubsystem(&input);
        world.engine().addSubsystem(&rec);
        for (const auto& events : frames) {
            input.events = events;
            world.step(1);
            live.push_back(inputState());
        }
        // rec and input are declared after world and so destroyed before it; the engine must let
        // go of their addresses first.
        world.engine().removeSubsystem(&rec);
        world.engine().removeSubsystem(&input);
        ASSERT_TRUE(rec.finish());
    }
    // The live run leaves its last state in Input, such as the mouse position (320, 380). The
    // replay has to start from the same blank state as the live run did.
    Input::reset();

    RecordingLoad r = loadRecording(path_);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.recording.seed, std::optional<uint64_t>(9));
    EXPECT_DOUBLE_EQ(r.recording.fixedDt, 0.02);
    EXPECT_EQ(r.recording.scene, "GamePlay");
    // Six, although the last frame writes no event: the length of the run cannot be taken from the
    // last event.
    EXPECT_EQ(r.recording.frames, static_cast<int64_t>(frames.size()));
    // Ten ordinary events went in over the first five frames. Losing focus then releases LeftArrow
    // and the left mouse button, both still held, which brings the count to 12; one device event
    // may be written as more than one line, so this is a lower bound.
    EXPECT_GE(r.recording.events.size(), 12u);

    TestWorld world;
    InputLayerScriptSink sink;
    InputScriptPlayer player(r.recording.events, sink);
    Input::setDeviceEventsIgnored(true);
    FrameInput input;
    world.engine().addSubsystem(&input);
    world.engine().addSubsystem(&player);
    for (size_t i = 0; i < frames.size(); ++i) {
        // inputState reads C and the recorded frames never touch it. If this key got through,
        // frame 0 would begin with 101 where the live run has 100.
        input.events = {keyEvent(SDLK_c, i % 2 == 0)};  // a live key during a replay is not the player's
        world.step(1);
        EXPECT_EQ(inputState(), live[i]) << "frame " << i;
    }
    world.engine().removeSubsystem(&player);
    world.engine().removeSubsystem(&input);
    EXPECT_EQ(player.remaining(), 0u);
}

TEST_F(RecordingTest, AWindowRunKeepsEveryFramesLength) {
    AppOptions o;  // no fixed step, no seed
    {
        TestWorld world;
        InputRecorder rec(path_, o);
        world.engine().addSubsystem(&rec);
        // The zero is there on purpose: a frame that takes no time still needs its entry, or the
        // lengths after it would move up to the wrong frames.
        for (int64_t us : {16667, 33001, 0, 16700}) world.engine().frameMicros(us);
        world.engine().removeSubsystem(&rec);
        ASSERT_TRUE(rec.finish());
    }
    RecordingLoad r = loadRecording(path_);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_FALSE(r.recording.seed);
    EXPECT_EQ(r.recording.fixedDt, 0);
    EXPECT_EQ(r.recording.frameMicros, (std::vector<int64_t>{16667, 33001, 0, 16700}));
    AppOptions replay;
    replay.seconds = 30;
    applyRecording(r.recording, replay);
    EXPECT_EQ(replay.frames, 4);
    EXPECT_EQ(replay.seconds, -1);  // the recording says when the run ends
    EXPECT_EQ(replay.replayFrameMicros, r.recording.frameMicros);
}

TEST(RecordingParse, BadHeadersNameTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"0 quit\n", "rec:1: not a recording"},
        {"# kestrel recording 2\n", "rec:1: a recording of version 2"},
        {"# kestrel recording 1\n# seed -4\n", "rec:2: the seed must be a whole number"},
        {"# kestrel recording 1\n# fixed-dt 3\n", "rec:2: the fixed step"},
        {"# kestrel recording 1\n# dt 100 x\n", "rec:2: a frame's length must be a whole number"},
        {"# kestrel recording 1\n# fixed-dt 0.02\n# dt 100\n", "not both"},
        {"# kestrel recording 1\n# size 0 10\n", "rec:2: the size is at least"},
        {"# kestrel recording 1\n0.5 key Space down\n0.2 key Space up\n", "rec:3: time 0.2 is before"},
    };
    for (auto [text, expected] : cases) {
        RecordingLoad r = parseRecording(text, "rec");
        EXPECT_FALSE(r.ok()) << text;
        EXPECT_NE(r.error.find(expected), std::string::npos) << text << " -> " << r.error;
    }
    // A scene name runs to the end of its line, space included, and the note line is accepted
    // without counting as an event.
    RecordingLoad good = parseRecording("# kestrel recording 1\n# scene Level Map\n# note: anything\n1 quit\n", "rec");
    ASSERT_TRUE(good.ok()) << good.error;
    EXPECT_EQ(good.recording.scene, "Level Map");
    EXPECT_EQ(good.recording.events.size(), 1u);
}

}  // namespace
}  // namespace kestrel
