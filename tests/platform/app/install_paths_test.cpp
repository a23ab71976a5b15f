#include "platform/app/install_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// A scratch tree: src/assets (the build tree's content), build/ (where the binary was built),
// usr/bin + usr/share/kestrel (an installed copy), and an empty folder elsewhere.
class AssetsLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test and process: CTest runs each test in a process of its own, side by side.
        root_ = fs::temp_directory_path() /
                ("kestrel_assets_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                 std::to_string(::getpid()));
        fs::remove_all(root_);
        for (const char* d : {"src/assets", "build", "usr/bin", "usr/share/kestrel", "given", "elsewhere/bin"})
            fs::create_directories(root_ / d);
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string p(const char* rel) const { return (root_ / rel).string(); }
    fs::path root_;
};

TEST_F(AssetsLookupTest, GivenThenBuildTreeThenInstalled) {
    struct Case {
        const char* given;
        const char* exeDir;
        const char* dir;     // expected, relative to the scratch root; "" none
        const char* source;
    };
    const Case cases[] = {
        {"given", "usr/bin", "given", "--assets"},
        {"given", "build", "given", "--assets"},
        {"missing", "build", "", "--assets"},               // a wrong --assets is an error, not a fallback
        {"", "build", "src/assets", "build tree"},
        {"", "usr/bin", "usr/share/kestrel", "installed"},  // an installed binary ignores the checkout
        {"", "elsewhere/bin", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.given) + " from " + c.exeDir);
        AssetsLookup a = findAssetsDir(*c.given ? p(c.given) : "", p("src/assets"), p("build"), p(c.exeDir));
        EXPECT_EQ(a.dir, *c.dir ? p(c.dir) : "");
        EXPECT_EQ(a.source, c.source);
        if (a.dir.empty()) {
            EXPECT_FALSE(a.tried.empty());
        }
    }
}

TEST_F(AssetsLookupTest, TheBuildFolderIsRecognisedThroughALink) {
    fs::create_directory_symlink(root_ / "build", root_ / "link");
    AssetsLookup a = findAssetsDir("", p("src/assets"), p("build"), p("link"));
    EXPECT_EQ(a.source, "build tree");
}

TEST(VersionText, NamesTheVersion) { EXPECT_EQ(versionText().rfind("kestrel ", 0), 0u) << versionText(); }

}  // namespace
}  // namespace kestrel
