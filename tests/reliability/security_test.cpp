// What the player's files reveal: the store and the log are the user's alone.
#include "platform/core/log.h"
#include "platform/store/pref_store.h"
#include "support/scratch.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace kestrel;
using kestrel::test::fileMode;
using kestrel::test::TempDir;
using kestrel::test::TestWorld;

namespace {

TEST(StorePermissions, TheFolderItMakesAndEveryFileAreUserOnly) {
    TestWorld w;
    TempDir dir;
    const std::string folder = dir.file("share/kestrel");
    const std::string path = folder + "/prefs.sqlite";
    std::string error;
    auto s = PrefStore::open(path, error);
    ASSERT_TRUE(s) << error;
    s->setInt("score", 10);
    ASSERT_TRUE(s->save());
    EXPECT_EQ(fileMode(folder), 0700u);
    for (const std::string& f : {path, path + "-wal", path + ".lock"}) EXPECT_EQ(fileMode(f), 0600u) << f;
}

// A file the game did not make is not the game's to change: it keeps its mode. The
// file made in place of a damaged one is the game's, user-only.
TEST(StorePermissions, AnExistingFileKeepsItsModeAndADamagedOneIsReplacedUserOnly) {
    TestWorld w;
    TempDir dir;
    const std::string path = dir.file("prefs.sqlite");
    {
        std::string error;
        auto s = PrefStore::open(path, error);
        ASSERT_TRUE(s) << error;
        s->setInt("score", 10);
    }
    ::chmod(path.c_str(), 0644);
    {
        std::string error;
        auto s = PrefStore::open(path, error);
        ASSERT_TRUE(s) << error;
        EXPECT_EQ(s->getInt("score"), 10);
        EXPECT_EQ(fileMode(path), 0644u);
    }
    std::filesystem::remove(path + "-wal");
    { std::ofstream(path, std::ios::trunc) << "not a store at all, but long enough to be read as one......"; }
    ::chmod(path.c_str(), 0644);
    std::string error;
    auto s = PrefStore::open(path, error);
    ASSERT_TRUE(s) << error;
    EXPECT_TRUE(TestWorld::loggedError("moved it to"));
    EXPECT_EQ(fileMode(path), 0600u);
}

}  // namespace
