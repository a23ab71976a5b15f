/*
 * Runs store commands through the library call and checks the exit code, the two text outputs and
 * the file. Commands share nothing but the path, so a value set by one reaches the next through
 * the file. Code 0 is success, 1 a well-formed command that could not be carried out, such as a
 * missing key or a store in use, and 2 a malformed command or value.
 */
#include "platform/store/store_tool.h"

#include "platform/store/pref_store.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace kestrel;
using kestrel::test::TempDir;
using kestrel::test::TestWorld;

namespace {

class StoreToolTest : public ::testing::Test {
protected:
    TestWorld world;
    TempDir dir;
    std::string path = dir.file("prefs.sqlite");
    std::string out, err;

    int run(std::vector<std::string> cmd) {
        std::ostringstream o, e;
        int rc = runStoreCommand(cmd, path, o, e);
        // Each run replaces both texts, so they must be checked before the next command.
        out = o.str();
        err = e.str();
        return rc;
    }
};

TEST_F(StoreToolTest, SetGetDumpReset) {
    EXPECT_EQ(run({"set", "score", "int", "150"}), 0);
    EXPECT_EQ(run({"set", "slider", "float", "0.25"}), 0);
    EXPECT_EQ(run({"set", "Customized1", "text", "true"}), 0);
    EXPECT_EQ(run({"set", "note", "text", "two\nlines"}), 0);
    EXPECT_EQ(run({"get", "score"}), 0);
    EXPECT_EQ(out, "150\n");
    EXPECT_EQ(run({"dump"}), 0);
    // Keys come in byte order, capitals first, and a newline inside a value is written as a
    // backslash and an n, which keeps each key on one line.
    EXPECT_EQ(out, "Customized1\ttext\ttrue\nnote\ttext\ttwo\\nlines\nscore\tint\t150\nslider\tfloat\t0.25\n");
    EXPECT_EQ(run({"reset"}), 0);
    EXPECT_EQ(run({"dump"}), 0);
    EXPECT_EQ(out, "");
}

TEST_F(StoreToolTest, BadValuesChangeNothing) {
    ASSERT_EQ(run({"set", "score", "int", "5"}), 0);
    // 2147483648 is one more than an int holds, and "12abc" begins as a number but has letters
    // left over.
    for (auto [type, value] : {std::pair{"int", "2147483648"}, {"int", "12abc"}, {"float", "inf"}, {"float", ""}}) {
        EXPECT_EQ(run({"set", "score", type, value}), 2) << type << " " << value;
        EXPECT_FALSE(err.empty());
    }
    EXPECT_EQ(run({"get", "score"}), 0);
    EXPECT_EQ(out, "5\n");
    EXPECT_EQ(run({"get", "missing"}), 1);
    EXPECT_NE(err.find("no key \"missing\""), std::string::npos);
}

TEST_F(StoreToolTest, RefusesAStoreInUse) {
    std::string error;
    auto game = PrefStore::open(path, error);
    ASSERT_TRUE(game) << error;
    EXPECT_EQ(run({"set", "score", "int", "1"}), 1);
    EXPECT_NE(err.find("in use by another Kestrel process"), std::string::npos) << err;
}

// The tool is a library call as well as a command: words its own parser would refuse
// are refused here too, before any store is opened, and never read past the end.
TEST_F(StoreToolTest, MalformedCommandsOpenNothing) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"set"},
        {"set", "score"},
        {"set", "score", "int"},
        {"set", "score", "number", "5"},
        {"set", "score", "int", "5", "6"},
        {"get"},
        {"get", "a", "b"},
        {"dump", "x"},
        {"reset", "now"},
        {"drop"},
        {"store\nset"},
    };
    for (const auto& cmd : bad) {
        std::string shown = cmd.empty() ? "(none)" : cmd[0] + "/" + std::to_string(cmd.size());
        EXPECT_EQ(run(cmd), 2) << shown;
        EXPECT_EQ(storeCommandError(cmd).empty(), false) << shown;
        // The first newline must be the last character, so the message stays on one line even for
        // the word that contains a newline itself.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << shown << ": " << err;
        EXPECT_FALSE(std::filesystem::exists(path)) << shown;
    }
}

}  // namespace
