#include "platform/app/settings.h"

#include "platform/app/json_source.h"

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

std::string errorOf(const std::string& text) {
    try {
        Settings::parse(text, "settings.json");
    } catch (const SettingsError& e) {
        return e.what();
    }
    return "";
}

TEST(SettingsTest, MissingEntriesKeepDefaults) {
    Settings s = Settings::parse(R"({ "ads": { "simulated": { "fill_rate": 0.25 } } })", "s.json");
    EXPECT_FLOAT_EQ(s.simulated.fill_rate, 0.25f);
    EXPECT_FLOAT_EQ(s.simulated.load_latency_s, 0.5f);
    EXPECT_EQ(s.network, NetworkMode::Auto);
    EXPECT_EQ(s.RateUsUrl, Settings{}.RateUsUrl);
    Settings empty = Settings::parse("{}", "s.json");
    EXPECT_EQ(empty.banner_unit, Settings{}.banner_unit);
}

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

TEST(SettingsTest, BadFilesNameFilePositionAndField) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"{\n  \"ads\": {\n    \"banner\": \"x\"\n  }\n}", "settings.json:3:5: ads.banner: unknown entry"},
        {"{\"ads\": {\"simulated\": {\"fill_rate\": 1.5}}}", "settings.json:1:37: ads.simulated.fill_rate: 1.5 is outside 0 to 1"},
        {"{\"ads\": {\"simulated\": {\"close_early\": 1}}}", "settings.json:1:39: ads.simulated.close_early: expected true or false"},
        {"{\"network\": \"sometimes\"}", "settings.json:1:13: network: expected \"auto\""},
        {"{\"links\": {\"RateUsUrl\": \"http://x.com/store/apps/details?id=a\"}}", "links.RateUsUrl: \"http://x.com"},
        {"{\"links\": {\"RateUsUrl\": \"https://x.com/store/apps/developer?id=a\"}}", "has another path"},
        {"{\"links\": {\"MoreGamesUrl\": \"https://x.com/store/apps/developer?id=\"}}", "has no id"},
        {"{\"links\": {\"MoreGamesUrl\": \"https://x.com/store/apps/developer?id=a&b=<script>\"}}", "cannot hold"},
        {"{\"ads\": {\"banner_unit\": \"\"}}", "ads.banner_unit: expected a non-empty text"},
        {"{\"ads\": []}", "settings.json:1:9: ads: expected an object"},
        {"{\"ads\": {},\n \"ads\": {}}", "settings.json:2:2: \"ads\" is given twice"},
        {"{\"ads\": {\n  \"banner_unit\": \"x\",\n}}", "settings.json:3:"},
        {"", "settings.json:1:1:"},
    };
    for (const Case& c : cases) {
        std::string e = errorOf(c.text);
        EXPECT_NE(e.find(c.expected), std::string::npos) << "text: " << c.text << "\nerror: " << e;
    }
}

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
