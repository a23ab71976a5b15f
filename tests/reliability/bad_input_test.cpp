// Bad values in the player's store and in content: each is a clear message or a
// sensible value, never a crash, a wrapped balance or a store that stops saving.
#include "content/loader.h"
#include "economy/deduction_money.h"
#include "economy/wallet.h"
#include "gameplay/level_counters.h"
#include "gameplay/gameplay_world.h"
#include "platform/app/input_script.h"
#include "platform/store/pref_store.h"
#include "weapons/weapons_platform.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

using namespace kestrel;
using kestrel::test::GameplayWorld;
using kestrel::test::openStore;
using kestrel::test::TempDir;
using kestrel::test::TestWorld;

namespace {

// Extreme values go into the store, the balances, the content loader and the input script parser,
// and the checks look only at what comes back out. The store tests write in an inner scope and
// then open a second store on the same path, so the values checked have been through the file. The
// content tests share a fixture whose scene lives for the whole test, so root counts carry over
// from one build to the next.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// ---- the store

// SQLite stores a NaN as NULL, which the value column refuses: one NaN float would
// make every later commit fail and the player's progress stop saving.
TEST(BadStoredValues, NonFiniteFloatsSaveAndTheStoreKeepsSaving) {
    TestWorld w;
    TempDir dir;
    const std::string path = dir.file("prefs.sqlite");
    {
        auto s = openStore(path);
        s->setFloat("nan", std::numeric_limits<float>::quiet_NaN());
        s->setFloat("inf", std::numeric_limits<float>::infinity());
        s->setFloat("-inf", -std::numeric_limits<float>::infinity());
        s->setInt("score", 1234);
        // The first save holds the NaN and the second change goes through endFrame, so both ways
        // of writing are shown to work after a bad float.
        EXPECT_TRUE(s->save());
        s->setInt("score", 1300);
        s->endFrame();
        EXPECT_FALSE(s->pending());
    }
    auto s = openStore(path);
    EXPECT_EQ(s->getInt("score"), 1300);
    // The fallback of 1 differs from the expected 0: a key that had not been written would read as
    // 1, so 0 shows the replacement was stored.
    EXPECT_EQ(s->getFloat("nan", 1.0f), 0.0f);
    EXPECT_TRUE(TestWorld::loggedError("Store key \"nan\": a float that is not a number; stored 0 instead"));
    // Infinities come back with their sign; only NaN is replaced.
    EXPECT_EQ(s->getFloat("inf"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(s->getFloat("-inf"), -std::numeric_limits<float>::infinity());
    EXPECT_FALSE(TestWorld::loggedError("Cannot write the store"));
}

TEST(BadStoredValues, ATenMegabyteTextFlagRoundTrips) {
    TestWorld w;
    TempDir dir;
    const std::string path = dir.file("prefs.sqlite");
    std::string big(10 * 1024 * 1024, 'x');
    big[12345] = '\'';  // bound, never spliced into SQL
    {
        auto s = openStore(path);
        s->setString("Customized1", big);
        EXPECT_TRUE(s->save());
    }
    auto s = openStore(path);
    EXPECT_EQ(s->getString("Customized1"), big);
}

// ---- balances: a stored balance at either end of the int range never wraps.

TEST(BadBalances, GrantsAndPaysStopAtTheIntRange) {
    GameplayWorld w;
    auto& gm = w.add<GameManager>(w.object("GM"));
    economy::setCoins(kMax - 10);
    gm.GiveCoin();
    EXPECT_EQ(economy::coins(), kMax);
    // One below the top plus 500 would pass the range by 499, so the sum has to stop at kMax. The
    // negative grant below does the same at kMin.
    w.platform.setInt("Bullets", kMax - 1);
    gm.GiveBullets(500);
    EXPECT_EQ(w.platform.getInt("Bullets"), kMax);
    w.platform.setInt("Bullets", kMin + 1);
    gm.GiveBullets(-500);
    EXPECT_EQ(w.platform.getInt("Bullets"), kMin);

    auto& sc = w.add<ScoreScript>(w.object("Score"));
    // There is room for 50 coins and the smallest reward is 100, so whatever amount is drawn, the
    // sum passes the top.
    economy::setCoins(kMax - 50);
    sc.update();
    sc.Coinsadd();  // 100..199 for a kill
    EXPECT_EQ(economy::coins(), kMax);

    // The grant takes the sign of the start, pushing each end outwards: kMin and kMax stay put.
    // The -5 start is the ordinary case, where -5 - 3 gives -8 and -5 - 5 gives -10, so a grant
    // does not reset a negative balance to zero.
    for (int32_t start : {kMin, -5, kMax}) {
        PrefStore::SetInt("Missiles", start);
        PrefStore::SetInt("diamond", start);
        int32_t m = DeductionMoney::GrantMissiles(start < 0 ? -3 : 3);
        int32_t d = DeductionMoney::GrantDiamond(start < 0 ? -5 : 5);
        EXPECT_EQ(m, start == -5 ? -8 : start) << start;
        EXPECT_EQ(d, start == -5 ? -10 : start) << start;
    }
}

TEST(BadBalances, ANegativeCoinBalanceBuysNothingAndReadsZeroNextFrame) {
    GameplayWorld w;
    SceneObject& shop = w.object("Shop");
    auto& wallet = w.add<DeductionMoney>(shop);
    wallet.BulletssPanel = w.panel("Bullets", true, &shop);
    PrefStore::SetInt("score", -5);
    PrefStore::SetInt("Bullets", 7);
    // The frame step turns the stored -5 into 0; the purchase after it then starts from zero coins
    // and must change neither balance.
    w.step();
    EXPECT_EQ(PrefStore::GetInt("score"), 0);
    wallet.DeductCoin(1000);
    EXPECT_EQ(PrefStore::GetInt("Bullets"), 7);
    EXPECT_EQ(PrefStore::GetInt("score"), 0);
}

// ---- content

class BadContent : public ::testing::Test {
protected:
    void SetUp() override { registerAllComponents(); }
    // Returns the loader's message, or an empty string when the build succeeds. Any exception
    // other than ContentError escapes and fails the test.
    std::string build(const std::string& text) {
        try {
            loader.buildSceneText(text, "scenes/Bad.json", world.scene());
        } catch (const ContentError& e) {
            return e.what();
        }
        return "";
    }
    TestWorld world;
    TempDir dir;
    // Declared after dir because members are initialized in declaration order and the loader needs
    // the folder's path.
    ContentLoader loader{dir.path().string()};
};

TEST_F(BadContent, EachFaultIsOneMessageNamingFileLineAndField) {
    struct Case {
        const char* what;
        std::string text;
        std::string fragment;
    };
    // The position is line and column, both from 1: in the first case column 27 is the opening
    // quote of "NoSuchJet".
    const Case cases[] = {
        {"missing template", R"({"objects": [{"template": "NoSuchJet"}]})", "scenes/Bad.json:1:27: object \"(root)\": template: no template named \"NoSuchJet\""},
        {"wrong type", R"({"objects": [{"name": "A", "components": [{"type": "DamageManager", "fields": {"HPmax": "lots"}}]}]})",
         "HPmax"},
        {"unknown class", R"({"objects": [{"name": "A", "components": [{"type": "NoSuchClass"}]}]})", "NoSuchClass"},
        {"a name with a slash", R"({"objects": [{"name": "A/B"}]})", "scenes/Bad.json:1"},
        {"not JSON", "{\"objects\": [", "scenes/Bad.json:1"},
    };
    for (const auto& c : cases) {
        const std::string error = build(c.text);
        EXPECT_NE(error.find(c.fragment), std::string::npos) << c.what << ": " << error;
        // A failed build must leave no roots behind. The cases share one scene, so a leftover
        // would also show up in the cases after it.
        EXPECT_TRUE(world.scene().roots().empty()) << c.what;
    }
}

// Two objects pointing at each other is legal (references may point forward); a
// template that contains itself is not, and must not recurse forever.
TEST_F(BadContent, AReferenceCycleBuildsAndATemplateCycleIsAnError) {
    EXPECT_EQ(build(R"({"objects": [
        {"name": "A", "components": [{"type": "DeductionMoney", "fields": {"DiamondsPanel": "B"}}]},
        {"name": "B", "components": [{"type": "DeductionMoney", "fields": {"DiamondsPanel": "A"}}]}]})"),
              "");
    EXPECT_EQ(world.scene().roots().size(), 2u);

    std::filesystem::create_directories(dir.path() / "templates");
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // the build reads them. The cycle takes two steps: Loop holds Loop2, which holds Loop.
    std::ofstream(dir.file("templates/Loop.json")) << R"({"children": [{"template": "Loop2"}]})";
    std::ofstream(dir.file("templates/Loop2.json")) << R"({"children": [{"template": "Loop"}]})";
    const std::string error = build(R"({"objects": [{"template": "Loop"}]})");
    EXPECT_NE(error.find("Loop"), std::string::npos) << error;
    // Still the two roots of the first build: the failed one added nothing.
    EXPECT_EQ(world.scene().roots().size(), 2u);
}

TEST_F(BadContent, AHundredMegabyteStringIsHandledWithoutACrash) {
    const std::string huge(100 * 1024 * 1024, 'n');
    const std::string error = build(R"({"objects": [{"name": "A", "tag": ")" + huge + R"("}]})");
    // Either outcome passes: the whole string kept as the tag, or an error naming the file.
    if (error.empty()) {
        ASSERT_EQ(world.scene().roots().size(), 1u);
        EXPECT_EQ(world.scene().roots()[0]->tag().size(), huge.size());
    } else {
        // Only the first 200 characters are printed, as the message could hold the huge string.
        EXPECT_NE(error.find("scenes/Bad.json"), std::string::npos) << error.substr(0, 200);
    }
}

// ---- input scripts

TEST(BadInputScript, AnUnknownVerbNamesItsLine) {
    ScriptParseResult r = parseInputScript("0.5 key Escape\n1 jump now\n2 quit\n", "run.input");
    EXPECT_FALSE(r.ok());
    // The first line is valid, so the 2 shows that lines are counted from 1 and that the parser
    // got past the good one.
    EXPECT_NE(r.error.find("run.input:2"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("jump"), std::string::npos) << r.error;
}

}  // namespace
