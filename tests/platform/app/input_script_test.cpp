/*
 * Takes input scripts from text to effect and back. parseInputScript turns lines into timed
 * events, or gives an error and no events; SceneScriptSink::check compares calls with the
 * component registry. InputScriptPlayer, added to the engine as a subsystem, hands out events as
 * game time reaches them, to the sink or to a component in the scene. formatScriptEvent writes an
 * event as a line the parser accepts.
 */
#include "platform/app/input_script.h"

#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

// Target for call events, with one operation each for no argument, a number and text.
class Counter : public Component {
public:
    int hits = 0;
    int lastInt = 0;
    std::string lastText;
    void Hit() { ++hits; }
    void Add(int n) { lastInt = n; }
    void Say(std::string s) { lastText = std::move(s); }
};

// Scripts write the name given here, not the C++ class name. It must be registered before a call
// is checked or played.
void registerCounter() {
    ComponentRegistry::add<Counter>("ScriptCounter")
        .op("Hit", &Counter::Hit)
        .op("Add", &Counter::Add)
        .op("Say", &Counter::Say);
}

// Keeps what reaches it as text, in order. Key events are not overridden, so the player reports
// them as not handled, which a test below depends on. The comma operator drops emplace_back's
// result and returns true for handled.
struct Recorder : SceneScriptSink {
    std::vector<std::string> seen;
    bool click(std::string_view p) override { return seen.emplace_back("click " + std::string(p)), true; }
    bool axis(std::string_view n, float v) override {
        return seen.emplace_back("axis " + std::string(n) + " " + std::to_string(v)), true;
    }
    bool button(std::string_view n, bool d) override {
        return seen.emplace_back("button " + std::string(n) + (d ? " down" : " up")), true;
    }
    bool touch(int id, ScriptTouchPhase ph, float x, float y) override {
        return seen.emplace_back("touch " + std::to_string(id) + " " + std::to_string(static_cast<int>(ph)) + " " +
                                 std::to_string(x) + " " + std::to_string(y)),
               true;
    }
};

TEST(InputScriptTest, ParsesEveryVerb) {
    auto r = parseInputScript(R"(# a scripted run
0     call GameManager.GiveBullets 500
0.5   click "Canvas/Main Menu/Play"   # quoted path with spaces
1     axis Horizontal -0.75
1     button Fire1 down
1.25  key Escape
2     touch 0 began 100 200.5
2     drag Canvas/Fire 10 -20
3     accel 0 -1 0.5
3     gravity 0 -9.8 0
4     quit
)");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.events.size(), 10u);
    EXPECT_EQ(r.events[0].verb, ScriptVerb::Call);
    EXPECT_EQ(r.events[0].name, "GameManager");
    EXPECT_EQ(r.events[0].op, "GiveBullets");
    EXPECT_EQ(r.events[0].arg, "500");
    EXPECT_EQ(r.events[0].line, 2);
    EXPECT_EQ(r.events[1].name, "Canvas/Main Menu/Play");
    EXPECT_FLOAT_EQ(r.events[2].v.x, -0.75f);
    EXPECT_TRUE(r.events[3].down);
    EXPECT_EQ(r.events[5].phase, ScriptTouchPhase::Began);
    EXPECT_FLOAT_EQ(r.events[5].v.y, 200.5f);
    EXPECT_EQ(r.events[7].v, Vec3(0, -1, 0.5f));
    EXPECT_EQ(r.events[9].verb, ScriptVerb::Quit);
    EXPECT_DOUBLE_EQ(r.events[9].time, 4);
}

TEST(InputScriptTest, BadLinesNameTheirNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"0 quit\n\n1 jump", "in:3: unknown verb \"jump\""},
        {"x quit", "in:1: a line starts with its time"},
        {"-1 quit", "in:1:"},
        {"1 quit\n0.5 quit", "in:2: time 0.5 is before"},
        {"0 call NoDot", "in:1: call names <Class>.<operation>"},
        {"0 axis Horizontal", "in:1: expected: <seconds> axis <name> <value>"},
        {"0 axis Horizontal fast", "in:1: the value must be a number"},
        {"0 button Fire1 pressed", "in:1: button is down or up"},
        {"0 touch -1 began 0 0", "in:1: the touch id"},
        {"0 touch 0 wiggle 0 0", "in:1: the touch phase"},
        {"0 click \"Canvas/Pla", "in:1: a quote is not closed"},
        {"0 quit now", "in:1: expected: <seconds> quit"},
        {"0", "in:1: the verb is missing"},
        {"0 key Space pressed", "in:1: key is down or up"},
        {"0 key Space down now", "in:1: expected: <seconds> key <name> [down|up]"},
        {"0 mousebutton 3 down", "in:1: the mouse button is 0, 1 or 2"},
        {"0 mouse 10", "in:1: expected: <seconds> mouse <x> <y>"},
        {"0 button Fire1 down script", "in:1: \"script\" is not an input source"},
    };
    for (auto [text, expected] : cases) {
        auto r = parseInputScript(text, "in");
        EXPECT_FALSE(r.ok()) << text;
        EXPECT_TRUE(r.events.empty());
        EXPECT_NE(r.error.find(expected), std::string::npos) << text << " -> " << r.error;
    }
}

TEST(InputScriptTest, CallsAreCheckedAgainstTheRegistryBeforeTheRun) {
    TestWorld world;
    registerCounter();
    // Parsing looks at form alone, so all these scripts must parse; the registry check is a second
    // pass whose empty result means success. "Add three" parses, then fails because Add takes an
    // int.
    auto check = [](const char* text) {
        auto r = parseInputScript(text, "in");
        EXPECT_TRUE(r.ok()) << r.error;
        return SceneScriptSink::check(r.events, "in");
    };
    EXPECT_EQ(check("0 call ScriptCounter.Hit\n0 call ScriptCounter.Add 3\n0 call ScriptCounter.Say hello"), "");
    EXPECT_NE(check("0 call Nobody.Hit").find("in:1: no component class \"Nobody\""), std::string::npos);
    EXPECT_NE(check("0 quit\n0 call ScriptCounter.Miss").find("in:2: ScriptCounter has no operation"), std::string::npos);
    EXPECT_NE(check("0 call ScriptCounter.Add three").find("in:1: Add takes"), std::string::npos);
    EXPECT_NE(check("0 call ScriptCounter.Hit 1").find("takes no argument"), std::string::npos);
}

TEST(InputScriptTest, PlayerHandsOutDueEventsEachFrame) {
    TestWorld world;
    registerCounter();
    SceneObject& holder = world.object("Holder");
    auto& first = holder.addComponent<Counter>();
    world.object("Other").addComponent<Counter>();
    auto r = parseInputScript(
        "0 call ScriptCounter.Hit\n0.1 call ScriptCounter.Add 7\n0.1 click Canvas/Play\n0.2 button Fire1 down\n"
        "0.3 key Escape\n0.5 quit\n9 call ScriptCounter.Hit\n");
    ASSERT_TRUE(r.ok()) << r.error;
    Recorder sink;
    InputScriptPlayer player(r.events, sink);
    // The engine is given a plain pointer to a local. The player is declared after world and so is
    // destroyed first, which is why it is removed again at the end of the test.
    world.engine().addSubsystem(&player);
    world.step(1, 0.05);
    EXPECT_EQ(first.hits, 1);
    world.step(1, 0.05);  // t = 0.1: both events of 0.1 come due
    EXPECT_EQ(first.lastInt, 7);
    EXPECT_EQ(sink.seen, std::vector<std::string>{"click Canvas/Play"});
    world.step(4, 0.05);
    EXPECT_EQ(sink.seen.size(), 2u);
    EXPECT_TRUE(TestWorld::loggedError("Input script line 5: key is not handled"));
    EXPECT_FALSE(world.engine().quitRequested());
    world.step(4, 0.05);
    EXPECT_TRUE(world.engine().quitRequested());
    // Ten steps reach 0.5 and the quit; of the seven events only the call at 9 s is left.
    EXPECT_EQ(player.remaining(), 1u);
    world.engine().removeSubsystem(&player);
}

// A click the sink tried and could not make (it says why) is not "not handled in this build".
TEST(InputScriptTest, AFailedClickNamesItsLineAndIsNotCalledUnsupported) {
    // Because click is overridden, its false is reported as a failed click, while key, left to the
    // base class, is reported as not handled.
    struct Refuses : SceneScriptSink {
        bool click(std::string_view) override { return false; }
    };
    TestWorld world;
    auto r = parseInputScript("0 click Canvas/Gone\n0 key Escape\n");
    ASSERT_TRUE(r.ok()) << r.error;
    Refuses sink;
    InputScriptPlayer player(r.events, sink);
    world.engine().addSubsystem(&player);
    world.step();
    EXPECT_TRUE(TestWorld::loggedError("Input script line 1: the click did not happen"));
    EXPECT_FALSE(TestWorld::loggedError("line 1: click is not handled"));
    EXPECT_TRUE(TestWorld::loggedError("Input script line 2: key is not handled in this build"));
    world.engine().removeSubsystem(&player);
}

TEST(InputScriptTest, CallWithNoTargetInTheSceneLogsAndGoesOn) {
    TestWorld world;
    registerCounter();
    auto r = parseInputScript("0 call ScriptCounter.Hit\n0 quit");
    SceneScriptSink sink;
    InputScriptPlayer player(r.events, sink);
    world.engine().addSubsystem(&player);
    world.step();
    // Both events are due at 0, and the call that finds no component does not keep the quit after
    // it from being played.
    EXPECT_TRUE(TestWorld::loggedError("Input script: no ScriptCounter in the running scene"));
    EXPECT_TRUE(world.engine().quitRequested());
    world.engine().removeSubsystem(&player);
}

}  // namespace

namespace {

// Every verb, written by formatScriptEvent and read back, is the same event: a recording is a
// script the parser reads.
TEST(InputScriptTest, FormattedEventsReadBackTheSame) {
    // Compared as text, so each line must be spelled exactly as the formatter writes it: six
    // decimals in the time, and quotes only around words that need them. Times may not decrease,
    // or the parser rejects the script.
    const char* lines[] = {
        "0.250000 call ScriptCounter.Add 7",
        "0.250000 call ScriptCounter.Say \"two words\"",
        "1.000000 click \"Canvas/Main Menu/Play\"",
        "1.016667 axis \"Mouse X\" 0.3333333",
        "1.016667 axis Horizontal -1 controller",
        "1.033333 button Fire1 down",
        "1.033333 button Fire1 up controller-trigger",
        "2.000000 key Space",
        "2.000000 key LeftArrow down",
        "2.100000 key LeftArrow up",
        "2.200000 touch 1003 moved 101.5 -2.25",
        "2.300000 drag Canvas/Stick 12 34",
        "2.400000 accel 0.1 -0.98 0",
        "2.400000 gravity 0 -1 1e-07",
        "2.500000 mouse 640.5 359",
        "2.500000 mousebutton 1 down",
        "3.000000 quit",
    };
    std::string text;
    for (const char* l : lines) text += std::string(l) + "\n";
    auto r = parseInputScript(text, "in");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.events.size(), std::size(lines));
    for (size_t i = 0; i < r.events.size(); ++i) EXPECT_EQ(formatScriptEvent(r.events[i]), lines[i]);
    EXPECT_EQ(r.events[4].source, "controller");
    EXPECT_EQ(r.events[8].keyHeld, std::optional<bool>(true));
    // This tests whether the optional holds a value, not the value itself: a tap has none, while a
    // key with down holds true.
    EXPECT_FALSE(r.events[7].keyHeld);  // a tap
    // The spaces would split the word, so it is quoted, and its own quotes get a backslash; the
    // next check reads it back unchanged.
    EXPECT_EQ(scriptWord("say \"hi\" #1"), "\"say \\\"hi\\\" #1\"");
    EXPECT_EQ(parseInputScript("0 click " + scriptWord("say \"hi\" #1"), "in").events.at(0).name, "say \"hi\" #1");
}

}  // namespace
