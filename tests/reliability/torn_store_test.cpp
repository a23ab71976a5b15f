// Power-loss faults on the store: a file cut short or a page half written at any
// offset. Opening must never crash or refuse: the store either reads (the keys it
// still holds are the ones written) or is moved aside with a logged error.
#include "platform/store/pref_store.h"
#include "support/scratch.h"
#include "support/test_world.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

using namespace kestrel;
using kestrel::test::readFile;
using kestrel::test::TempDir;
using kestrel::test::TestWorld;
using kestrel::test::writeFile;

namespace {

namespace fs = std::filesystem;

enum class Fault { Truncate, TornPage, TruncateWal };

struct Damaged {
    std::string db, wal;
};

// A store whose table has the right columns but refuses or undoes what the game writes.
void makeStore(const std::string& path, const char* extra) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    std::string sql = std::string("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL ") + extra +
                      "; INSERT INTO prefs VALUES('score', 'text', 'kept')";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Each would have opened, then failed or lost every commit: the player's progress
// would silently stop saving. Found by the store fuzzer (a CHECK list altered).
TEST(StoreThatRefusesWrites, IsMovedAsideAndTheNewOneSaves) {
    const char* cases[] = {
        "CHECK(type IN ('i','float','text')), value NOT NULL)",
        "CHECK(type IN ('int','float','text')), value NOT NULL CHECK(value > 5))",
        "CHECK(type IN ('int','float','text')), value NOT NULL); "
        "CREATE TRIGGER undo AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END",
    };
    for (const char* extra : cases) {
        TestWorld w;
        TempDir d;
        const std::string path = d.file("prefs.sqlite");
        makeStore(path, extra);
        std::string error;
        auto s = PrefStore::open(path, error);
        ASSERT_TRUE(s) << error;
        EXPECT_TRUE(TestWorld::loggedError("moved it to")) << extra;
        s->setInt("score", 40);
        s->setFloat("volume", 0.5f);
        ASSERT_TRUE(s->save()) << extra;
        s.reset();
        auto again = PrefStore::open(path, error);
        ASSERT_TRUE(again) << error;
        EXPECT_EQ(again->getInt("score"), 40) << extra;
        EXPECT_EQ(again->getFloat("volume"), 0.5f) << extra;
    }
}

class TornStore : public ::testing::TestWithParam<Fault> {
protected:
    // A store of 200 keys (several pages), its last frames still in the write-ahead log.
    void SetUp() override {
        const std::string path = dir.file("seed.sqlite");
        std::string error;
        auto s = PrefStore::open(path, error);
        ASSERT_TRUE(s) << error;
        for (int i = 0; i < 200; ++i) s->setInt("key" + std::to_string(i), i);
        s->setString("Customized1", std::string(3000, 'c'));
        ASSERT_TRUE(s->save());
        // A closing SQLite folds the log into the file; copy both while it is open, as
        // a power cut would find them.
        seed.db = readFile(path);
        seed.wal = readFile(path + "-wal");
        ASSERT_FALSE(seed.wal.empty());
        // And as a clean close leaves it: every page in the file, no log.
        s.reset();
        closed.db = readFile(path);
        ASSERT_GT(closed.db.size(), 8192u);
    }
    TestWorld world;
    TempDir dir;
    Damaged seed, closed;
};

TEST_P(TornStore, AnyOffsetOpensOrIsMovedAside) {
    std::mt19937 rng(12345);
    int movedAside = 0, read = 0;
    for (int run = 0; run < 60; ++run) {
        Log::clearEntries();
        TempDir d;
        const std::string path = d.file("prefs.sqlite");
        // Odd runs damage the file of a store that closed cleanly, even ones a file and
        // log as a power cut leaves them.
        Damaged bad = run % 2 && GetParam() != Fault::TruncateWal ? closed : seed;
        switch (GetParam()) {
            case Fault::Truncate:
                bad.db.resize(std::uniform_int_distribution<size_t>(0, bad.db.size() - 1)(rng));
                break;
            case Fault::TornPage: {
                // A 512-byte sector of the file or the log left holding other bytes.
                std::string& target = run % 4 == 2 ? bad.wal : bad.db;
                size_t at = std::uniform_int_distribution<size_t>(0, target.size() - 1)(rng) & ~size_t(511);
                for (size_t i = at; i < std::min(target.size(), at + 512); ++i)
                    target[i] = static_cast<char>(rng());
                break;
            }
            case Fault::TruncateWal:
                bad.wal.resize(std::uniform_int_distribution<size_t>(0, bad.wal.size() - 1)(rng));
                break;
        }
        writeFile(path, bad.db);
        if (!bad.wal.empty()) writeFile(path + "-wal", bad.wal);

        std::string error;
        auto s = PrefStore::open(path, error);
        ASSERT_TRUE(s) << "run " << run << ": " << error;
        if (TestWorld::loggedError("moved it to")) {
            ++movedAside;
            EXPECT_EQ(s->size(), 0u) << "run " << run;
        } else {
            ++read;
            // What survived is what was written: no key holds another key's value.
            for (const auto& [key, v] : s->entries()) {
                if (key.rfind("key", 0) == 0) {
                    EXPECT_EQ(v, PrefValue::ofInt(std::stoi(key.substr(3)))) << key;
                }
            }
        }
        // And the store works on: a write reaches the file and reads back.
        s->setInt("score", 77);
        ASSERT_TRUE(s->save()) << "run " << run;
        s.reset();
        auto again = PrefStore::open(path, error);
        ASSERT_TRUE(again) << error;
        EXPECT_EQ(again->getInt("score"), 77);
    }
    RecordProperty("moved_aside", movedAside);
    RecordProperty("read", read);
}

INSTANTIATE_TEST_SUITE_P(Faults, TornStore, ::testing::Values(Fault::Truncate, Fault::TornPage, Fault::TruncateWal),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Fault::Truncate: return std::string("Truncate");
                                 case Fault::TornPage: return std::string("TornPage");
                                 case Fault::TruncateWal: return std::string("TruncateWal");
                             }
                             return std::string();
                         });

}  // namespace
