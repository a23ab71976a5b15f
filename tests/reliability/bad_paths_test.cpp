// Files that cannot be read, input scripts with ids past any finger, and stored
// unlocks below the first level: a message or a sensible value, never an abort.
#include "gameplay/preferences.h"
#include "platform/app/input_script.h"
#include "platform/app/json_source.h"
#include "platform/app/recording.h"
#include "platform/app/settings.h"
#include "platform/store/pref_store.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

using namespace kestrel;
using kestrel::test::TempDir;
using kestrel::test::TestWorld;

namespace {

// Each reader given a folder once let a std::ios_failure out of the stream (SIGABRT).
TEST(UnreadableFiles, EveryReaderSaysPathCannotReadAndWhy) {
    TempDir dir;
    const std::string folder = dir.path().string(), missing = dir.file("missing.json");
    using Reader = std::function<std::string(const std::string&)>;
    const std::pair<const char*, Reader> readers[] = {
        {"settings",
         [](const std::string& p) {
             try {
                 Settings::load(p);
             } catch (const SettingsError& e) {
                 return std::string(e.what());
             }
             return std::string("no error");
         }},
        {"content",
         [](const std::string& p) {
             try {
                 JsonSource::load(p);
             } catch (const JsonSourceError& e) {
                 return std::string(e.what());
             }
             return std::string("no error");
         }},
        {"input script", [](const std::string& p) { return loadInputScript(p).error; }},
        {"recording", [](const std::string& p) { return loadRecording(p).error; }},
    };
    for (const auto& [name, read] : readers) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read(folder), folder + ": cannot read: Is a directory");
        EXPECT_EQ(read(missing), missing + ": cannot read: No such file or directory");
    }
}

// The input layer numbers a script's fingers past its own (id + 100): an id near the
// int range overflowed.
TEST(InputScriptTouchIds, AreBoundedWithTheLineNamed) {
    for (const char* id : {"2147483647", "2147483548", "10000", "-1"}) {
        const auto r = parseInputScript(fmt::format("0.5 touch {} began 10 10\n", id), "taps.input");
        EXPECT_FALSE(r.ok()) << id;
        EXPECT_EQ(r.error, fmt::format("taps.input:1: the touch id is a whole number from 0 to 9999, not \"{}\"", id));
    }
    for (const char* id : {"0", "9", "9999"})
        EXPECT_TRUE(parseInputScript(fmt::format("0.5 touch {} began 10 10\n", id), "taps.input").ok()) << id;
}

// The level map opens every level up to levelUnlock: below 1 it would lock level 1 too.
TEST(StoredUnlock, BelowOneOpensLevelOneAndSaysSo) {
    TestWorld w;
    TempDir dir;
    std::string error;
    auto store = PrefStore::open(dir.file("prefs.sqlite"), error);  // the store game code reaches while alive
    ASSERT_TRUE(store) << error;
    for (int stored : {0, -5, -2147483647 - 1}) {
        SCOPED_TRACE(stored);
        store->setInt("levelUnlock", stored);
        EXPECT_EQ(static_cast<int>(Preferences::Instance()->LevelUnlock), 1);
        EXPECT_TRUE(TestWorld::loggedError(fmt::format("stored levelUnlock {} is below 1; level 1 is open", stored)));
    }
    store->setInt("levelUnlock", 7);
    EXPECT_EQ(static_cast<int>(Preferences::Instance()->LevelUnlock), 7);
}

}  // namespace
