/*
 * Hands parseOptions argument lists as a command line would and reads back what it returns:
 * filled-in options, or a one-line error. A small helper puts the program name in front, so the
 * cases list just the user's words. The tests share no state and can run in any order. The
 * accepted and the refused lists belong together, since a limit shows as one value taken and
 * another turned down: --max-fps takes 0 but neither -1 nor 5000.
 */
#include "platform/app/options.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kestrel;

namespace {

// Takes the list by value so that the program name can go into slot 0: {"--frames", "100"} reaches
// parseOptions with a count of 3. Nothing null follows the last entry, unlike in main's argv, so
// the parser must stop at the count.
ParsedOptions parse(std::vector<const char*> args) {
    args.insert(args.begin(), "kestrel");
    return parseOptions(static_cast<int>(args.size()), args.data());
}

TEST(OptionsTest, DefaultsAndEveryOption) {
    auto d = parse({});
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.options.scene, "Splash");
    EXPECT_FALSE(d.options.headless);
    // A typed -1 is refused in the next test, so this value means that no frame count was given.
    EXPECT_EQ(d.options.frames, -1);
    EXPECT_EQ(d.options.maxFps, 60);

    // A value may follow = in the same argument or come as the next one. The list also has to be a
    // legal combination: --at is refused alone, so --screenshot comes with it, and --replay is
    // parsed separately below because it cannot go with --input or --record.
    auto p = parse({"--headless", "--scene", "GamePlay", "--store", "/tmp/s.sqlite", "--settings=/tmp/set.json",
                    "--assets", "tests/content/fixtures", "--seed", "42", "--fixed-dt", "0.02", "--seconds", "3.5",
                    "--frames", "100", "--input", "in.txt", "--autoplay", "--log", "out.log", "--screenshot", "a.png",
                    "--at", "2", "--width", "800", "--height", "600", "--offline", "--max-fps", "0",
                    "--log-level", "debug", "--record", "run.rec"});
    ASSERT_TRUE(p.ok()) << p.error;
    const AppOptions& o = p.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.scene, "GamePlay");
    EXPECT_EQ(o.storePath, "/tmp/s.sqlite");
    EXPECT_EQ(o.settingsPath, "/tmp/set.json");
    EXPECT_EQ(o.assetsDir, "tests/content/fixtures");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_DOUBLE_EQ(o.fixedDt, 0.02);
    EXPECT_DOUBLE_EQ(o.seconds, 3.5);
    EXPECT_EQ(o.frames, 100);
    EXPECT_EQ(o.inputScript, "in.txt");
    EXPECT_TRUE(o.autoplay);
    EXPECT_EQ(o.logPath, "out.log");
    EXPECT_EQ(o.screenshotPath, "a.png");
    EXPECT_DOUBLE_EQ(o.screenshotAt, 2);
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    EXPECT_TRUE(o.offline);
    EXPECT_EQ(o.maxFps, 0);
    EXPECT_TRUE(o.logDebug);
    EXPECT_EQ(o.recordPath, "run.rec");
    EXPECT_EQ(parse({"--replay", "run.rec"}).options.replayPath, "run.rec");
    EXPECT_FALSE(d.options.logDebug);
    EXPECT_TRUE(parse({"--version", "--frames", "-5"}).options.version);  // like --help: nothing else is checked
}

TEST(OptionsTest, BadArgumentsGiveOneLine) {
    const std::vector<std::vector<const char*>> bad = {
        {"--frobnicate"},          {"--frames"},           {"--frames", "-1"},     {"--frames", "1.5"},
        {"--fixed-dt", "0"},       {"--fixed-dt", "abc"},  {"--fixed-dt", "nan"},  {"--seconds", "-2"},
        {"--seed", "-3"},          {"--seed", "12x"},      {"--scene", ""},        {"stray"},
        {"--headless=yes"},        {"--at", "1"},          {"--width", "0"},       {"--validate", "--input", "x"},
        {"store"},                 {"store", "get"},       {"store", "set", "k", "long", "1"},
        {"store", "frob"},         {"store", "dump", "--frames", "3"}, {"--max-fps", "-1"},
        {"--max-fps", "5000"},     {"--max-fps", "sixty"}, {"--log-level", "loud"}, {"--log-level", "Debug"},
        {"--replay", "r", "--input", "i"}, {"--replay", "r", "--record", "w"}, {"--validate", "--record", "w"},
        // Below a microsecond a frame rounds to no time: the run would never end.
        {"--fixed-dt", "1e-7"},    {"--fixed-dt", "0.0000009"},
        // An empty path would quietly mean the default store, or no log at all.
        {"--store", ""},           {"--store="},           {"--log", ""},          {"--settings", ""},
        {"--input", ""},           {"--assets", ""},       {"--screenshot", ""},   {"store", "dump", "--store", ""},
        {"--record", ""},          {"--replay", ""},
        // An argument echoed in the message must not break it into lines or reach the terminal raw.
        {"--\n"},                  {"--scene\x1b[2J"},     {"--frames", "1\r2"},
    };
    for (const auto& args : bad) {
        auto p = parse(args);
        std::string joined;
        for (auto a : args) joined += std::string(a) + " ";
        EXPECT_FALSE(p.ok()) << joined;
        EXPECT_EQ(p.error.find('\n'), std::string::npos) << p.error;
        EXPECT_EQ(p.error.rfind("kestrel: ", 0), 0u) << p.error;
        // Without the cast a byte of 0x80 or more would be negative where char is signed, and
        // would fail here as if it were a control character.
        for (char ch : p.error) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << p.error;
    }
}

TEST(OptionsTest, StoreCommands) {
    auto p = parse({"store", "set", "score", "int", "150", "--store", "/tmp/p.sqlite"});
    ASSERT_TRUE(p.ok()) << p.error;
    // The word store itself is dropped and the other four stay in order; --store after them is
    // still read as an option.
    EXPECT_EQ(p.options.storeCommand, (std::vector<std::string>{"set", "score", "int", "150"}));
    EXPECT_EQ(p.options.storePath, "/tmp/p.sqlite");
    EXPECT_TRUE(parse({"store", "dump"}).ok());
    EXPECT_TRUE(parse({"store", "reset"}).ok());
    EXPECT_TRUE(parse({"store", "get", "level"}).ok());
}

TEST(OptionsTest, HelpWinsOverEverythingElse) {
    auto p = parse({"--help", "--frames", "-5"});
    EXPECT_TRUE(p.options.help);
    EXPECT_NE(optionsHelp().find("--validate"), std::string::npos);
}

}  // namespace
