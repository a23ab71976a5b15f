/*
 * Feeds JSON text and files to the settings reader and checks which faults stop it and which it
 * survives. Malformed JSON, unknown or repeated entries and wrong types or ranges end in a thrown
 * SettingsError. A refused store link or a missing ad unit only leaves that one field empty and
 * adds a line to the problems list, while the rest of the file still counts. Both kinds of message
 * start with the file name passed in, so the expected texts depend on it. The last test checks the
 * position lookup of the JSON source directly.
 */
#include "platform/app/settings.h"

#include "platform/app/json_source.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

using namespace kestrel;
using kestrel::test::TempDir;
using kestrel::test::TestWorld;

namespace {

// Returns the error text of a refused file, or "" when the text is accepted. Only SettingsError is
// caught, so another kind of exception escapes and fails the calling test.
std::string errorOf(const std::string& text) {
    try {
        Settings::parse(text, "settings.json");
    } catch (const SettingsError& e) {
        return e.what();
    }
    return "";
}

// Defaults are compared with a fresh Settings where possible, so changing such a default needs no
// edit here; the 0.5 latency is written out and would. Giving one entry of "simulated" must not
// reset its neighbours.
TEST(SettingsTest, MissingEntriesKeepDefaults) {
    Settings s = Settings::parse(R"({ "ads": { "simulated": { "fill_rate": 0.25 } } })", "s.json");
    EXPECT_FLOAT_EQ(s.simulated.fill_rate, 0.25f);
    EXPECT_FLOAT_EQ(s.simulated.load_latency_s, 0.5f);
    EXPECT_EQ(s.network, NetworkMode::Auto);
    EXPECT_EQ(s.RateUsUrl, Settings{}.RateUsUrl);
    Settings empty = Settings::parse("{}", "s.json");
    EXPECT_EQ(empty.banner_unit, Settings{}.banner_unit);
}

// Also covers forms that are easy to break in the parser: a // comment inside the JSON, and the
// whole number 2 read into a float field.
TEST(SettingsTest, FullFile) {
    Settings s = Settings::parse(R"({
      // a comment is fine
      "ads": {
        "banner_unit": "b1", "interstitial_unit": "i1", "rewarded_unit": "r1", "app_open_unit": "a1",
        "simulated": { "fill_rate": 0.5, "load_latency_s": 2, "failure_rate": 0.1,
                       "show_duration_s": 3.5, "close_early": true }
      },
      "links": { "RateUsUrl": "https://store.example.com/store/apps/details?id=com.x.y",
                 "MoreGamesUrl": "https://store.example.com/store/apps/developer?id=Maker+Name" },
      "network": "unreachable"
    })", "s.json");
    EXPECT_EQ(s.banner_unit, "b1");
    EXPECT_EQ(s.app_open_unit, "a1");
    EXPECT_FLOAT_EQ(s.simulated.load_latency_s, 2.0f);
    EXPECT_TRUE(s.simulated.close_early);
    EXPECT_EQ(s.MoreGamesUrl, "https://store.example.com/store/apps/developer?id=Maker+Name");
    EXPECT_EQ(s.network, NetworkMode::Unreachable);
}

// Lines and columns count from 1. A bad value is located at the value: in the fill_rate text the
// key starts at column 24 and 1.5 at column 37. An unknown or repeated entry is located at its key
// instead, which gives 3:5 and 2:2 here.
TEST(SettingsTest, BadFilesNameFilePositionAndField) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Some rows hold only part of the message, such as "settings.json:3:" for the trailing comma,
    // so the parser's own wording can change without breaking them.
    const Case cases[] = {
        {"{\n  \"ads\": {\n    \"banner\": \"x\"\n  }\n}", "settings.json:3:5: ads.banner: unknown entry"},
        {"{\"ads\": {\"simulated\": {\"fill_rate\": 1.5}}}", "settings.json:1:37: ads.simulated.fill_rate: 1.5 is outside 0 to 1"},
        {"{\"ads\": {\"simulated\": {\"close_early\": 1}}}", "settings.json:1:39: ads.simulated.close_early: expected true or false"},
        {"{\"network\": \"sometimes\"}", "settings.json:1:13: network: expected \"auto\""},
        {"{\"ads\": {\"banner_unit\": \"\"}}", "ads.banner_unit: expected a non-empty text"},
        {"{\"ads\": []}", "settings.json:1:9: ads: expected an object"},
        {"{\"ads\": {},\n \"ads\": {}}", "settings.json:2:2: \"ads\" is given twice"},
        {"{\"ads\": {\n  \"banner_unit\": \"x\",\n}}", "settings.json:3:"},
        {"", "settings.json:1:1:"},
    };
    for (const Case& c : cases) {
        std::string e = errorOf(c.text);
        // An accepted text gives "" from errorOf, which holds none of the expected parts, so a
        // fault that goes unnoticed fails here too.
        EXPECT_NE(e.find(c.expected), std::string::npos) << "text: " << c.text << "\nerror: " << e;
    }
}

// A bad store link is refused on its own: that link is off, the file's other
// settings (and the other link) stand, and the problem names the position and field.
TEST(SettingsTest, ABadStoreLinkIsRefusedAloneAndTheRestOfTheFileIsKept) {
    const std::string rateUs = "https://store.example.com/store/apps/details?id=com.x.y";
    const std::string more = "https://store.example.com/store/apps/developer?id=Maker";
    struct Case {
        const char* field;
        std::string value;  // as written in the file, quotes and all
        const char* expected;
    };
    const Case cases[] = {
        {"RateUsUrl", "\"http://x.com/store/apps/details?id=a\"", "links.RateUsUrl: \"http://x.com/store/apps/details?id=a\" is not an https link"},
        {"RateUsUrl", "\"javascript:alert(1)\"", "is not an https link"},
        {"RateUsUrl", "\"file:///etc/passwd\"", "is not an https link"},
        {"RateUsUrl", "\"https://x.com/store/apps/developer?id=a\"", "has another path"},
        {"RateUsUrl", "\"https:///store/apps/details?id=a\"", "has no host"},
        {"RateUsUrl", "\"https://x.com;rm -rf/store/apps/details?id=a\"", "has a bad host"},
        {"MoreGamesUrl", "\"https://x.com/store/apps/developer?id=\"", "has no id"},
        {"MoreGamesUrl", "\"https://x.com/store/apps/developer?id=a&b=<script>\"", "cannot hold"},
        {"MoreGamesUrl", "\"https://x.com/store/apps/developer?id=a\\u0000b\"", "cannot hold"},
        // Accepted here once, then refused by the button's click: a button that does nothing.
        {"RateUsUrl", "\"https://-x.com/store/apps/details?id=a\"", "has a bad host"},
        {"RateUsUrl", "\"https://x.com/store/apps/details?id=" + std::string(2100, 'a') + "\"",
         "is not a link the game opens"},
        {"MoreGamesUrl", "42", "expected a non-empty text"},
        {"MoreGamesUrl", "\"\"", "expected a non-empty text"},
    };
    for (const Case& c : cases) {
        // Says which link gets the bad value; the other one gets a good value and must come
        // through unchanged.
        const bool rate = std::string(c.field) == "RateUsUrl";
        const std::string text = "{\"ads\": {\"banner_unit\": \"b1\", \"interstitial_unit\": \"i1\", "
                                 "\"rewarded_unit\": \"r1\", \"app_open_unit\": \"a1\"},\n"
                                 " \"links\": {\"" + std::string(c.field) + "\": " + c.value + ", \"" +
                                 (rate ? "MoreGamesUrl\": \"" + more : "RateUsUrl\": \"" + rateUs) + "\"},\n"
                                 " \"network\": \"unreachable\"}";
        SCOPED_TRACE(text);
        Settings s;
        // An assertion rather than an expectation, because after a throw s would still hold the
        // defaults and the checks below would mean nothing.
        ASSERT_NO_THROW(s = Settings::parse(text, "settings.json"));
        EXPECT_EQ(rate ? s.RateUsUrl : s.MoreGamesUrl, "");
        EXPECT_EQ(rate ? s.MoreGamesUrl : s.RateUsUrl, rate ? more : rateUs);
        EXPECT_EQ(s.network, NetworkMode::Unreachable);
        EXPECT_EQ(s.rewarded_unit, "r1");
        ASSERT_EQ(s.problems.size(), 1u);
        const std::string where = "settings.json:2:" + std::to_string(16 + std::strlen(c.field)) + ": links." + c.field;
        // rfind with start 0 can match only at the very beginning, so this checks that the problem
        // starts with the position.
        EXPECT_EQ(s.problems[0].rfind(where, 0), 0u) << s.problems[0];
        EXPECT_NE(s.problems[0].find(c.expected), std::string::npos) << s.problems[0];
        EXPECT_NE(s.problems[0].find("the link is off"), std::string::npos) << s.problems[0];
    }
}

TEST(SettingsTest, ARefusedHugeLinkIsQuotedCutShort) {
    // About a million characters, while the whole problem line has to stay under 400.
    const std::string huge(1 << 20, 'x');
    Settings s = Settings::parse("{\"links\": {\"RateUsUrl\": \"http://" + huge + "\"}}", "settings.json");
    ASSERT_EQ(s.problems.size(), 5u);  // the link and the four missing ad units
    // Relies on the link's problem coming before those of the ad units.
    EXPECT_LT(s.problems[0].size(), 400u);
    EXPECT_EQ(s.RateUsUrl, "");
}

// No ad-unit identifier is built into the game: each kind the file leaves out is
// off, and each is named once.
TEST(SettingsTest, AdUnitsLiveOnlyInTheFileAndAMissingOneTurnsItsKindOff) {
    const Settings builtIn;
    for (const std::string* unit :
         {&builtIn.banner_unit, &builtIn.interstitial_unit, &builtIn.rewarded_unit, &builtIn.app_open_unit})
        EXPECT_EQ(*unit, "");

    Settings s = Settings::parse(R"({"ads": {"banner_unit": "b1", "rewarded_unit": "r1"}})", "settings.json");
    EXPECT_EQ(s.banner_unit, "b1");
    EXPECT_EQ(s.rewarded_unit, "r1");
    EXPECT_EQ(s.interstitial_unit, "");
    // These lines carry the file name but no line or column, since an entry that is absent has no
    // place in the text.
    const std::vector<std::string> expected = {
        "settings.json: ads.interstitial_unit: missing; interstitial advertisements are off",
        "settings.json: ads.app_open_unit: missing; app-open advertisements are off"};
    // Compares the whole list, so the order counts and an extra problem fails as well. The absent
    // links add nothing to it.
    EXPECT_EQ(s.problems, expected);

    Settings full = Settings::parse(
        R"({"ads": {"banner_unit": "b", "interstitial_unit": "i", "rewarded_unit": "r", "app_open_unit": "a"}})",
        "settings.json");
    EXPECT_TRUE(full.problems.empty());
}

TEST(SettingsTest, LoadLogsEachProblemAsAnError) {
    TestWorld world;
    TempDir dir;
    const std::string path = dir.file("settings.json");
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the file before load reads it. The indentation inside the raw string is part of the file: 29
    // spaces come before "links", which puts the link's value at the column 53 expected below.
    // Reindenting this text breaks the test.
    std::ofstream(path) << R"({"ads": {"banner_unit": "b", "interstitial_unit": "i", "rewarded_unit": "r",
                                 "app_open_unit": "a"},
                             "links": {"RateUsUrl": "http://evil.example/store/apps/details?id=x"}})";
    Settings s = Settings::load(path);
    EXPECT_EQ(s.RateUsUrl, "");
    EXPECT_EQ(s.rewarded_unit, "r");
    EXPECT_TRUE(TestWorld::loggedError(path + ":3:53: links.RateUsUrl: \"http://evil.example"));
}

// Reads the real settings file from the source tree, so an edit to that file can fail this test.
TEST(SettingsTest, TheGameSettingsFileNamesEveryAdUnitAndBothLinks) {
    Settings s = Settings::load(std::string(KESTREL_SOURCE_DIR) + "/assets/settings.json");
    // The streamed front() runs only when the check fails, that is when the list has an entry, so
    // it is not called on an empty list.
    EXPECT_TRUE(s.problems.empty()) << s.problems.front();
    EXPECT_FALSE(s.rewarded_unit.empty());
    // A left-out link adds no problem, unlike a left-out ad unit, so the empty list above does not
    // cover the links and they need checks of their own.
    EXPECT_FALSE(s.RateUsUrl.empty());
    EXPECT_FALSE(s.MoreGamesUrl.empty());
}

// A file that is not there throws, unlike a bad link inside a file, which load only logs.
TEST(SettingsTest, MissingFileIsAnError) {
    EXPECT_THROW(Settings::load("/nonexistent/settings.json"), SettingsError);
}

TEST(JsonSourceTest, PositionsOfValuesAndKeysCountCharacters) {
    JsonSource s = JsonSource::parse("{\n  \"ä\": [1, {\"b\": \"c\"}],\n  /* note */ \"d\": true\n}", "f.json");
    const auto& root = s.root();
    EXPECT_EQ(s.where(root["ä"]), "f.json:2:8");
    EXPECT_EQ(s.where(root["ä"], true), "f.json:2:3");
    EXPECT_EQ(s.where(root["ä"][1]["b"]), "f.json:2:18");
    EXPECT_EQ(s.where(root["d"], true), "f.json:3:14");
}

}  // namespace
