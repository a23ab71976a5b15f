/*
 * Exercises the key/value preference store against real SQLite files in a temporary folder. Many
 * tests write through one PrefStore, commit with save() or endFrame(), then open the same path
 * again, so the values they check come from the disk and not from memory. The first store has to
 * be gone by then, because a path in use refuses a second opener; inner scopes and reset() see to
 * that. Other tests alter the file between two opens, limit how far it may grow, or read the log
 * through TestWorld and Log.
 */
#include "platform/store/pref_store.h"

#include "support/temp_dir.h"
#include "support/test_world.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestrel;
using kestrel::test::TempDir;
using kestrel::test::TestWorld;

namespace {

// A failed open is recorded with the store's own message, but the null pointer is still returned:
// gtest's ASSERT macros cannot be used in a function that returns a value.
std::unique_ptr<PrefStore> openOk(const std::string& path) {
    std::string error;
    auto s = PrefStore::open(path, error);
    EXPECT_TRUE(s) << error;
    return s;
}

// Replaces the whole file. The temporary stream closes at the end of the statement, so the bytes
// are out before the next open.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A missing file reads as an empty string, just like an empty one.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs SQL straight on a file, as another tool would (never while a store has it open).
void rawSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_close(db);
}

class PrefStoreTest : public ::testing::Test {
protected:
    TestWorld world;
    TempDir dir;
    // Members are initialised in order of declaration, so dir must stay above path. A store local
    // to a test body is destroyed before the fixture, and so before its folder.
    std::string path = dir.file("prefs.sqlite");
};

TEST_F(PrefStoreTest, UnsetKeysReadDefaultsAndKeysAreCaseSensitive) {
    auto s = openOk(path);
    EXPECT_EQ(s->getInt("score"), 0);
    EXPECT_EQ(s->getFloat("slider"), 0.0f);
    EXPECT_EQ(s->getString("Customized1"), "");
    EXPECT_EQ(s->getInt("level", 1), 1);
    s->setInt("Bullets", -20);
    EXPECT_EQ(s->getInt("Bullets"), -20);
    EXPECT_EQ(s->getInt("bullets"), 0);
    EXPECT_FALSE(s->hasKey("bullets"));
    // Read as another type: the default, not a conversion.
    EXPECT_EQ(s->getFloat("Bullets", 7.0f), 7.0f);
    EXPECT_EQ(s->getString("Bullets"), "");
}

TEST_F(PrefStoreTest, ValuesOfEveryTypeSurviveReopening) {
    {
        auto s = openOk(path);
        s->setInt("score", 2147483647);
        // The smallest 32-bit int is spelled as a subtraction because 2147483648 by itself does
        // not fit an int.
        s->setInt("Bullets", -2147483647 - 1);
        s->setFloat("slider", 0.1f);
        s->setFloat("FireX", -1234.5678f);
        s->setString("Customized1", "true");
        // Quotes, a semicolon and SQL words in the key would change a statement pasted together
        // from text; here they must come back as plain data.
        s->setString("odd key's \"name\"; DROP TABLE prefs; --", "it's a 'value'\n with ünïcode");
        s->setString("empty", "");
        s->endFrame();
    }
    auto s = openOk(path);
    EXPECT_EQ(s->size(), 7u);
    EXPECT_EQ(s->getInt("score"), 2147483647);
    EXPECT_EQ(s->getInt("Bullets"), -2147483647 - 1);
    // Compared exactly: a round trip through the file may not cost a float even its last bit.
    EXPECT_EQ(s->getFloat("slider"), 0.1f);
    EXPECT_EQ(s->getFloat("FireX"), -1234.5678f);
    EXPECT_EQ(s->getString("Customized1"), "true");
    EXPECT_EQ(s->getString("odd key's \"name\"; DROP TABLE prefs; --"), "it's a 'value'\n with ünïcode");
    // getString gives "" for an unset key too, so only hasKey shows that the empty string was
    // really stored.
    EXPECT_TRUE(s->hasKey("empty"));
}

// Opening a kept store writes nothing: its check that the table takes every kind of value
// is undone whole. (It used to commit the undone pages, and wait three times on the disk
// at every start: for the new log file, its folder and that commit.)
TEST_F(PrefStoreTest, OpeningAKeptStoreWritesNothing) {
    {
        auto s = openOk(path);
        s->setInt("score", 5);
        ASSERT_TRUE(s->save());
    }
    const std::string before = readFile(path);
    auto s = openOk(path);
    EXPECT_EQ(s->getInt("score"), 5);
    EXPECT_FALSE(s->hasKey("kestrel.probe.int"));
    // Checked while the store is still open, since SQLite normally deletes the log file when the
    // last connection closes. A log that does not exist passes as well.
    EXPECT_EQ(readFile(path + "-wal"), "") << "the open wrote to the log";
    s.reset();
    EXPECT_EQ(readFile(path), before);
    EXPECT_FALSE(openOk(path)->hasKey("kestrel.probe.text"));
}

TEST_F(PrefStoreTest, OnlyChangedKeysAreCommittedOncePerFrame) {
    auto s = openOk(path);
    // The engine gets a raw pointer while s keeps ownership, so the store must be removed from the
    // engine before s goes out of scope. From here world.step() does the committing.
    world.engine().addSubsystem(s.get());
    world.step();
    EXPECT_EQ(s->commitCount(), 0);  // nothing changed
    s->setInt("score", 5);
    s->setInt("score", 6);
    s->setInt("diamond", 1);
    EXPECT_TRUE(s->pending());
    world.step();
    // Three sets on two keys since the last step make a single commit.
    EXPECT_EQ(s->commitCount(), 1);
    EXPECT_FALSE(s->pending());
    s->setInt("score", 6);  // same value: no write
    world.step();
    EXPECT_EQ(s->commitCount(), 1);
    world.engine().removeSubsystem(s.get());
}

TEST_F(PrefStoreTest, DeleteAndResetReachTheFile) {
    {
        auto s = openOk(path);
        s->setInt("a", 1);
        s->setInt("b", 2);
        s->setString("c", "x");
        ASSERT_TRUE(s->save());
        // "a" is already in the file by now, so this delete has to remove a saved row and not just
        // drop a waiting change.
        s->deleteKey("a");
        ASSERT_TRUE(s->save());
    }
    {
        auto s = openOk(path);
        EXPECT_FALSE(s->hasKey("a"));
        EXPECT_EQ(s->getInt("b"), 2);
        s->deleteAll();
        // Order counts inside the transaction: were the erase applied after this set, "after"
        // would be lost and the reopened store would hold 0 keys instead of 1.
        s->setInt("after", 3);  // written in the same transaction as the erase
        ASSERT_TRUE(s->save());
    }
    auto s = openOk(path);
    EXPECT_EQ(s->size(), 1u);
    EXPECT_EQ(s->getInt("after"), 3);
}

TEST_F(PrefStoreTest, FolderIsCreated) {
    std::string deep = dir.file("x/y/kestrel/prefs.sqlite");
    auto s = openOk(deep);
    s->setInt("k", 1);
    EXPECT_TRUE(s->save());
    EXPECT_TRUE(std::filesystem::exists(deep));
}

TEST_F(PrefStoreTest, DefaultPathFollowsXdgThenHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the pointer from getenv may no longer hold the old value after
    // setenv or unsetenv.
    std::string keepXdg = oldXdg ? oldXdg : "";
    setenv("XDG_DATA_HOME", "/data/x", 1);
    EXPECT_EQ(PrefStore::defaultPath(), "/data/x/kestrel/prefs.sqlite");
    unsetenv("XDG_DATA_HOME");
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    if (!home.empty()) {
        EXPECT_EQ(PrefStore::defaultPath(), home + "/.local/share/kestrel/prefs.sqlite");
    }
    // If the variable was not set at the start, the unsetenv above has already restored that
    // state.
    if (oldXdg) setenv("XDG_DATA_HOME", keepXdg.c_str(), 1);
}

// One way to spoil a closed store file. The name becomes part of the test's name, so gtest accepts
// only letters, digits and underscores in it.
struct DamageCase {
    const char* name;
    std::function<void(const std::string& path)> damage;
};

class PrefStoreDamageTest : public PrefStoreTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(PrefStoreDamageTest, DamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
    {
        auto s = openOk(path);
        // 300 values of 200 characters make at least 60,000 bytes, so cutting or scribbling on the
        // file hits stored data.
        for (int i = 0; i < 300; ++i) s->setString("key" + std::to_string(i), std::string(200, 'v'));
        s->setInt("score", 77);
        ASSERT_TRUE(s->save());
    }
    GetParam().damage(path);
    // Taken after the damage: the file moved aside must match the damaged bytes, not the good
    // store.
    const std::string before = readFile(path);

    auto s = openOk(path);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->size(), 0u);
    EXPECT_EQ(s->getInt("score"), 0);
    EXPECT_TRUE(TestWorld::loggedError("moved it to \"" + path + ".corrupt-1\"")) << GetParam().name;
    EXPECT_TRUE(readFile(path + ".corrupt-1") == before);  // kept byte for byte
    s->setInt("score", 5);
    EXPECT_TRUE(s->save());
    s.reset();
    EXPECT_EQ(openOk(path)->getInt("score"), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PrefStoreDamageTest,
    ::testing::Values(
        DamageCase{"Garbage", [](const std::string& p) { writeFile(p, std::string(5000, '\x5a') + "not a store"); }},
        DamageCase{"Truncated",
                   [](const std::string& p) {
                       std::string b = readFile(p);
                       writeFile(p, b.substr(0, b.size() / 3));
                   }},
        DamageCase{"HeaderOnly", [](const std::string& p) { writeFile(p, readFile(p).substr(0, 60)); }},
        DamageCase{"WrongSchema",
                   [](const std::string& p) {
                       std::filesystem::remove(p);
                       // The table has the expected name but other columns, so finding a table
                       // called prefs is not enough to accept the file.
                       rawSql(p, "CREATE TABLE prefs(k, v); INSERT INTO prefs VALUES('score', 3);");
                   }},
        DamageCase{"OtherTablesOnly",
                   [](const std::string& p) {
                       std::filesystem::remove(p);
                       rawSql(p, "CREATE TABLE saves(slot INTEGER, data BLOB);");
                   }},
        DamageCase{"TextUnderAnIntKey",
                   [](const std::string& p) { rawSql(p, "UPDATE prefs SET value = 'lots' WHERE key = 'score';"); }},
        DamageCase{"IntOutOfRange",
                   [](const std::string& p) { rawSql(p, "UPDATE prefs SET value = 9999999999 WHERE key = 'score';"); }},
        DamageCase{"ScribbledPages",
                   [](const std::string& p) {
                       std::string b = readFile(p);
                       // The first 4196 bytes stay as they were, including SQLite's 100-byte
                       // header, so the file still begins like a database.
                       for (size_t i = 4096 + 100; i < b.size(); i += 7) b[i] = '\xff';
                       writeFile(p, b);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefStoreTest, SecondDamagedFileTakesTheNextAsideName) {
    writeFile(path, "garbage one");
    // The reset closes the fresh store at once, so the next writeFile can put new garbage in its
    // place.
    openOk(path).reset();
    writeFile(path, "garbage two");
    openOk(path).reset();
    EXPECT_EQ(readFile(path + ".corrupt-1"), "garbage one");
    EXPECT_EQ(readFile(path + ".corrupt-2"), "garbage two");
}

TEST_F(PrefStoreTest, EmptyFileIsANewStore) {
    writeFile(path, "");
    auto s = openOk(path);
    EXPECT_FALSE(std::filesystem::exists(path + ".corrupt-1"));
    s->setInt("k", 1);
    EXPECT_TRUE(s->save());
}

TEST_F(PrefStoreTest, SecondOpenerFailsClearlyAndTheFirstKeepsWorking) {
    auto first = openOk(path);
    first->setInt("score", 10);
    ASSERT_TRUE(first->save());

    std::string error;
    // Refused even within the same process; the fork below repeats the attempt from another one.
    EXPECT_FALSE(PrefStore::open(path, error));
    EXPECT_NE(error.find("in use by another Kestrel process"), std::string::npos) << error;

    // Another process, as a second game would be.
    pid_t pid = fork();
    if (pid == 0) {
        std::string e;
        // The child must end here, or it would run the rest of the test as well. _exit also skips
        // the exit handlers and buffered output copied from the parent. Code 3 means the open was
        // refused.
        _exit(PrefStore::open(path, e) ? 0 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);

    first->setInt("score", 11);
    EXPECT_TRUE(first->save());
    first.reset();
    EXPECT_EQ(openOk(path)->getInt("score"), 11);
}

TEST_F(PrefStoreTest, FolderInPlaceOfTheFileIsAnError) {
    std::filesystem::create_directories(path);
    std::string error;
    EXPECT_FALSE(PrefStore::open(path, error));
    EXPECT_NE(error.find(path), std::string::npos);
}

TEST_F(PrefStoreTest, ClassWideFormsReachTheLatestStore) {
    auto s = openOk(path);
    PrefStore::SetInt("score", 3);
    PrefStore::SetFloat("slider", 0.5f);
    PrefStore::SetString("Customized2", "true");
    EXPECT_EQ(s->getInt("score"), 3);
    EXPECT_EQ(PrefStore::GetFloat("slider"), 0.5f);
    EXPECT_TRUE(PrefStore::HasKey("Customized2"));
    PrefStore::DeleteAll();
    EXPECT_FALSE(PrefStore::HasKey("score"));
    s.reset();
    // With no store open, a memory-only one answers.
    PrefStore::SetInt("x", 1);
    EXPECT_EQ(PrefStore::GetInt("x"), 1);
    // The memory-only store outlasts a single call, so x is erased again.
    PrefStore::DeleteAll();
}

}  // namespace

namespace {

// A disk that refuses writes (here: a file-size limit): the commit reports failure,
// logs once, keeps every change pending and writes it all once the disk takes it.
TEST_F(PrefStoreTest, FailedCommitKeepsTheChangesForTheNextFrame) {
    auto s = openOk(path);
    s->setInt("score", 1);
    ASSERT_TRUE(s->save());

    struct rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ kills the process; when it is ignored, the write beyond the limit fails
    // with an error that the store can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = old;
    // Only the soft limit is lowered, so it can be raised again below. The 500 values of 1000
    // characters need far more than the 8192 extra bytes.
    tight.rlim_cur = std::filesystem::file_size(path) + 8192;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    for (int i = 0; i < 500; ++i) s->setString("big" + std::to_string(i), std::string(1000, 'x'));
    s->setInt("score", 2);
    // Kept in a variable and checked after the limit is lifted, since the limit covers every file
    // this process writes, test output included.
    const bool first = s->save();
    s->endFrame();  // still failing: no second log line
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(first);
    EXPECT_TRUE(s->pending());
    int lines = 0;
    for (const auto& e : Log::entries())
        if (e.level == LogLevel::Error && e.text.find("Cannot write the store") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
    // Nothing is set again after the failure, so this save can only write what stayed pending: 500
    // "big" keys and "score", 501 in all.
    EXPECT_TRUE(s->save());
    EXPECT_TRUE(TestWorld::logged("Store \"" + path + "\" written again"));
    s.reset();
    auto again = openOk(path);
    EXPECT_EQ(again->getInt("score"), 2);
    EXPECT_EQ(again->size(), 501u);
}

}  // namespace

namespace {

// The wallet's audit trail: a watched key's value is logged as the commit that
// writes it begins, once per change, and not for frames that leave it alone.
TEST(PrefStoreCommitLog, AWatchedKeyIsLoggedOncePerCommitThatChangesIt) {
    TestWorld world;
    TempDir dir;
    PrefStore::logCommitsOf("audit.coins");
    PrefStore::logCommitsOf("audit.coins");  // asked twice, logged once
    auto store = openOk(dir.file("prefs.sqlite"));
    auto trail = [] {
        std::vector<std::string> out;
        // rfind from position 0 matches only at the start of the text, so lines that merely
        // mention a commit are left out.
        for (const auto& t : TestWorld::logTexts())
            if (t.rfind("Store commit:", 0) == 0) out.push_back(t);
        return out;
    };
    store->setInt("audit.coins", 1000);
    store->setInt("other", 1);
    store->endFrame();
    store->setInt("other", 2);  // the watched key unchanged: no line
    store->endFrame();
    store->setInt("audit.coins", 1000);  // the same value is no change
    store->endFrame();
    store->setInt("audit.coins", 0);
    store->save();
    store->deleteKey("audit.coins");
    store->endFrame();
    store->setInt("audit.coins", 7);
    // The 7 is set and erased within one frame, so the trail shows only how the frame ended: a
    // second "deleted" and no line for 7.
    store->deleteAll();
    store->endFrame();
    EXPECT_EQ(trail(), (std::vector<std::string>{"Store commit: \"audit.coins\" = 1000",
                                                 "Store commit: \"audit.coins\" = 0",
                                                 "Store commit: \"audit.coins\" deleted",
                                                 "Store commit: \"audit.coins\" deleted"}));
    EXPECT_TRUE(PrefStore::logsCommitsOf("audit.coins"));
    EXPECT_FALSE(PrefStore::logsCommitsOf("other"));
}

}  // namespace
