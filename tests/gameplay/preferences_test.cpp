/*
 * Checks the saved player record against a real store file in a temporary directory. The tests
 * reach that file by two routes: the record from Preferences::Instance(), whose field assignments
 * write through to the store, and the static PrefStore calls. Tests that ask whether data reached
 * the file drop the store and open the same path again, so nothing they read can come from the old
 * store's memory. The old store must be gone before the new one opens.
 */
#include "gameplay/preferences.h"

#include "economy/economy_platform.h"
#include "platform/store/pref_store.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::TempDir;
using kestrel::test::TestWorld;

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    TestWorld world;
    TempDir dir;
    // Members are built in declaration order, so the directory exists before this opens a file in
    // it, and the store is open before the constructor body installs the adapter. On teardown the
    // store closes before its directory goes.
    std::unique_ptr<PrefStore> store = open();
    // The record's coins go through the wallet, bound to the store here as the game binds it.
    PreferencesTest() { installEconomyEngineAdapter(); }

    std::unique_ptr<PrefStore> open() {
        std::string error;
        auto s = PrefStore::open(dir.file("prefs.sqlite"), error);
        EXPECT_TRUE(s) << error;
        return s;
    }
};

TEST_F(PreferencesTest, FreshInstallReadsDefaultsWithoutWriting) {
    EXPECT_EQ(Preferences::Instance()->Level, 1);
    EXPECT_EQ(Preferences::Instance()->LevelUnlock, 1);
    EXPECT_EQ(Preferences::Instance()->Score, 0);
    EXPECT_EQ(Preferences::Instance()->RateUs, 1);
    EXPECT_EQ(store->size(), 0u);
    EXPECT_FALSE(store->pending());
    EXPECT_EQ(store->commitCount(), 0);
}

TEST_F(PreferencesTest, LevelUnlockWritesAllEightKeysAndFlushes) {
    Preferences::Instance()->LevelUnlock = Preferences::Instance()->LevelUnlock + 1;
    EXPECT_FALSE(store->pending());  // flushed, not left for the end of the frame
    store.reset();
    store = open();
    // One changed field writes the whole record: levelUnlock went from 1 to 2, and the other seven
    // keys hold their defaults.
    const std::pair<const char*, int> expected[] = {{"level", 1},         {"levelUnlock", 2},   {"score", 0},
                                                    {"rateUs", 1},        {"swordSelected", 1}, {"sword1Unlock", 0},
                                                    {"sword2Unlock", 0},  {"control", 1}};
    EXPECT_EQ(store->size(), 8u);
    for (auto [key, value] : expected) {
        ASSERT_TRUE(store->hasKey(key)) << key;
        EXPECT_EQ(store->getInt(key), value) << key;
    }
}

TEST_F(PreferencesTest, CoinsWrittenDirectlySurviveARecordWrite) {
    Preferences::Instance()->Level = 3;
    PrefStore::SetInt("score", PrefStore::GetInt("score") + 150);
    // The first write stored score 0 and the direct write made it 150. A record write that carried
    // the earlier 0 along would lose those coins.
    Preferences::Instance()->Level = 5;
    EXPECT_EQ(PrefStore::GetInt("score"), 150);
    EXPECT_EQ(PrefStore::GetInt("level"), 5);
}

TEST_F(PreferencesTest, EveryInstanceIsAFreshLoad) {
    // Holding this pointer keeps the old record alive once _instance moves on to the next one.
    auto held = Preferences::Instance();
    PrefStore::SetInt("level", 9);
    auto fresh = Preferences::Instance();
    EXPECT_NE(held.get(), fresh.get());
    EXPECT_EQ(Preferences::_instance.get(), fresh.get());
    EXPECT_EQ(fresh->Level, 9);
    EXPECT_EQ(held->Level, 1);  // an old record is stale, and still safe to read
}

// The level is used as stored (the level itself plays 1 for one past its table); an
// unlock below 1 reads 1, so level 1 is never locked.
TEST_F(PreferencesTest, AStoredLevelIsUsedAsStoredAndAnUnlockBelowOneReadsOne) {
    PrefStore::SetInt("level", 99);
    PrefStore::SetInt("levelUnlock", -3);
    EXPECT_EQ(Preferences::Instance()->Level, 99);
    EXPECT_EQ(Preferences::Instance()->LevelUnlock, 1);
}

TEST_F(PreferencesTest, ResetErasesEveryKeyOfTheStore) {
    Preferences::Instance()->Level = 7;
    PrefStore::SetInt("Bullets", -20);
    PrefStore::SetInt("diamond", 4);
    PrefStore::SetString("Customized1", "true");
    PrefStore::SetFloat("FireX", 10.5f);
    PrefStore::SetInt("GiveDiamond", 1);
    auto record = Preferences::Instance();
    // Keys such as Bullets and FireX are not among the record's eight, so the erase has to cover
    // the whole store as well as the record's own fields.
    record->Reset();
    EXPECT_EQ(record->Level, 1);
    EXPECT_EQ(record->LevelUnlock, 1);
    EXPECT_EQ(store->size(), 0u);
    store.reset();
    store = open();
    EXPECT_EQ(store->size(), 0u);  // the erase was flushed
    EXPECT_EQ(Preferences::Instance()->Level, 1);
}

}  // namespace
