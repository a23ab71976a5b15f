// Stores whose table would take the game's writes and then lose them, wallet keys
// of the wrong type, and the store tool on a damaged store.
#include "platform/store/pref_store.h"
#include "platform/store/store_tool.h"
#include "support/scratch.h"
#include "support/test_world.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrel;
using kestrel::test::readFile;
using kestrel::test::openStore;
using kestrel::test::TempDir;
using kestrel::test::TestWorld;

namespace {

namespace fs = std::filesystem;

void runSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Each table takes a write and reads back something else: a value column with a type
// turns the ints the game writes into floats (the next start then finds the file
// damaged and replaces it, progress and all); a key compared without case lets
// "Score" replace "score". Such a file is moved aside when it opens, before the game
// saves into it.
TEST(StoreSchema, ATableThatWouldChangeWhatIsWrittenIsMovedAsideAtOnce) {
    struct Case {
        const char* name;
        const char* table;
        const char* reason;
    };
    const Case cases[] = {
        {"real value", "key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value REAL NOT NULL", "declared real"},
        {"integer value", "key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value INTEGER NOT NULL",
         "declared integer"},
        {"key without case", "key TEXT PRIMARY KEY COLLATE NOCASE NOT NULL, type TEXT NOT NULL, value NOT NULL",
         "byte by byte"},
        {"unique value", "key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value NOT NULL UNIQUE", "other indexes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        TempDir dir;
        const std::string path = dir.file("prefs.sqlite");
        runSql(path, std::string("CREATE TABLE prefs(") + c.table + ")");
        {
            auto s = openStore(path);
            ASSERT_TRUE(s);
            EXPECT_TRUE(TestWorld::loggedError(c.reason));
            EXPECT_TRUE(fs::exists(path + ".corrupt-1"));
            s->setInt("score", 123456);
            s->setInt("Score", 7);
            s->setString("code", "0012");
            s->setInt("diamonds", 7);
            ASSERT_TRUE(s->save());
        }
        Log::clearEntries();
        auto s = openStore(path);
        EXPECT_EQ(s->getInt("score"), 123456);
        EXPECT_EQ(s->getInt("Score"), 7);
        EXPECT_EQ(s->getString("code"), "0012");
        EXPECT_EQ(s->getInt("diamonds"), 7);
        EXPECT_FALSE(TestWorld::loggedError("damaged"));
        EXPECT_FALSE(fs::exists(path + ".corrupt-2"));
    }
}

// A balance written as another type by a tool or an older build: said, and the coins kept
// where the value holds a whole number.
TEST(StoreSchema, AWalletKeyOfAnotherTypeIsReportedNotZeroed) {
    struct Case {
        const char* type;
        const char* value;
        int32_t reads;
        const char* logged;
    };
    const Case cases[] = {
        {"float", "123456.0", 123456, "holds the float 123456 where an int is kept; read as 123456"},
        {"text", "'123456'", 123456, "holds the text 123456 where an int is kept; read as 123456"},
        {"float", "2.5", 0, "holds the float 2.5 where an int is kept; it reads as the default"},
        {"text", "'lots'", 0, "holds the text lots where an int is kept; it reads as the default"},
    };
    PrefStore::keepsType("score", PrefType::Int);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        TestWorld w;
        TempDir dir;
        const std::string path = dir.file("prefs.sqlite");
        openStore(path).reset();
        runSql(path, fmt::format("INSERT INTO prefs VALUES('score', '{}', {}), ('diamonds', 'int', 3)", c.type,
                                 c.value));
        auto s = openStore(path);
        EXPECT_EQ(s->getInt("score"), c.reads);
        EXPECT_EQ(s->getInt("diamonds"), 3);
        EXPECT_TRUE(TestWorld::loggedError(std::string("key \"score\" ") + c.logged));
        EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
    }
}

// One bad value once made `kestrel store dump` move the whole store aside: the next
// start found none, and a 123456-coin player started from nothing.
TEST(StoreTool, ADamagedStoreIsReportedAndLeftAsItIs) {
    const std::vector<std::vector<std::string>> commands = {
        {"dump"}, {"get", "score"}, {"set", "score", "int", "5"}, {"reset"}};
    for (const auto& cmd : commands) {
        SCOPED_TRACE(cmd[0]);
        TestWorld w;
        TempDir dir;
        const std::string path = dir.file("prefs.sqlite");
        {
            auto s = openStore(path);
            s->setInt("score", 123456);
            s->setInt("bad", 1);
        }
        runSql(path, "UPDATE prefs SET value = 'x' WHERE key = 'bad'");
        const std::string before = readFile(path);
        std::ostringstream out, err;
        EXPECT_EQ(runStoreCommand(cmd, path, out, err), 1);
        EXPECT_NE(err.str().find("key \"bad\" of type \"int\" holds a value of type text: x"), std::string::npos)
            << err.str();
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(readFile(path), before);
        EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
    }
}

// SQLite says "attempt to write a readonly database" or "disk I/O error"; the player
// needs to hear which file or folder refuses. (Root writes read-only files: skipped.)
TEST(StoreMessages, AReadOnlyStoreOrFolderIsNamed) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write read-only files";
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder" : "file");
        TestWorld w;
        TempDir dir;
        const std::string path = dir.file("prefs.sqlite");
        openStore(path).reset();
        if (folder) ::chmod(dir.path().c_str(), 0500);
        else ::chmod(path.c_str(), 0400);
        std::string error;
        auto s = PrefStore::open(path, error);
        if (s) {
            s->setInt("score", 1);
            EXPECT_FALSE(s->save());
            error = Log::entries().empty() ? "" : Log::entries().back().text;
        }
        ::chmod(dir.path().c_str(), 0700);
        EXPECT_NE(error.find(folder ? "the store folder is read-only" : "the store file is read-only"),
                  std::string::npos)
            << error;
    }
}

}  // namespace
