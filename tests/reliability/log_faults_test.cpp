// The log file against paths it must not harm and disks that refuse it, and texts
// that would break its one-line format.
#include "platform/core/log.h"
#include "support/scratch.h"
#include "support/test_world.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace kestrel;
using kestrel::test::fileMode;
using kestrel::test::readFile;
using kestrel::test::TempDir;
using kestrel::test::TestWorld;
using kestrel::test::writeFile;

namespace {

namespace fs = std::filesystem;

void write(const std::string& path, const std::string& text, unsigned mode) {
    writeFile(path, text);
    ::chmod(path.c_str(), mode);
}

// What the file held is kept, or the log is refused: a mistyped --log must not wipe
// a document, and no file the game did not make changes its mode.
TEST(LogFilePaths, AFileAlreadyThereKeepsItsModeAndOnlyALogIsStartedAfresh) {
    struct Case {
        const char* name;
        const char* held;
        bool opens;
    };
    const Case cases[] = {
        {"an older log", "12.345\tinfo\tKestrel started\n", true},
        {"an empty file", "", true},
        {"notes", "my notes\n", false},
        {"a store", "SQLite format 3", false},
        {"a number first", "12.345 not a log\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        TempDir dir;
        const std::string path = dir.file("kestrel.log");
        write(path, c.held, 0644);
        EXPECT_EQ(Log::openFile(path), c.opens);
        Log::info("a new line");
        Log::closeFile();
        EXPECT_EQ(fileMode(path), 0644u);
        if (c.opens) {
            EXPECT_EQ(readFile(path).find("Kestrel started"), std::string::npos);
            EXPECT_NE(readFile(path).find("\tinfo\ta new line\n"), std::string::npos);
        } else {
            EXPECT_EQ(readFile(path), c.held);
            EXPECT_TRUE(TestWorld::loggedError("is not a log"));
        }
    }
}

// A device node named as the log (made here: never the system's /dev/null) is written
// to, not truncated or narrowed to 0600.
TEST(LogFilePaths, ADeviceIsWrittenAsItIs) {
    TestWorld w;
    TempDir dir;
    const std::string path = dir.file("null");
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device node here";
    ::chmod(path.c_str(), 0666);
    ASSERT_TRUE(Log::openFile(path));
    Log::info("into nothing");
    Log::closeFile();
    EXPECT_EQ(fileMode(path), 0666u);
}

// A full disk under the log: one line on stderr, and the game goes on (the store's
// commits, not this file, are the record of what was saved).
TEST(LogFilePaths, AWriteFailureIsToldOnceAndTheRunGoesOn) {
    TestWorld w;
    TempDir dir;
    const std::string path = dir.file("full");
    // The full device: every write fails with "No space left on device".
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) GTEST_SKIP() << "cannot make a device node here";
    ASSERT_TRUE(Log::openFile(path));
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5000; ++i) {
        Log::info(fmt::format("line {} of a run whose disk is full", i));
        if (i % 100 == 0) Log::flush();
    }
    Log::error("an error goes out at once");
    Log::flush();
    Log::closeFile();
    const std::string told = testing::internal::GetCapturedStderr();
    size_t count = 0;
    for (size_t at = 0; (at = told.find("Cannot write the log", at)) != std::string::npos; ++at) ++count;
    EXPECT_EQ(count, 1u) << told;
    EXPECT_NE(told.find("No space left on device"), std::string::npos) << told;
    EXPECT_TRUE(TestWorld::logged("an error goes out at once", LogLevel::Error));
}

// A name from the command line or a content file can hold a newline: written as is,
// it would make a line of its own (a forged store commit, say).
TEST(LogLines, ControlCharactersInATextAreEscaped) {
    struct Case {
        std::string text, written;
    };
    const Case cases[] = {
        {"plain text", "plain text"},
        {"No scene \"A\n0.000\tinfo\tStore commit: \"score\" = 999999\"",
         "No scene \"A\\n0.000\\tinfo\\tStore commit: \"score\" = 999999\""},
        {"cr\rbell\x07" "del\x7f", "cr\\rbell\\x07del\\x7f"},
        {"caf\xc3\xa9 stays", "caf\xc3\xa9 stays"},
    };
    TestWorld w;
    TempDir dir;
    const std::string path = dir.file("kestrel.log");
    ASSERT_TRUE(Log::openFile(path));
    for (const Case& c : cases) {
        Log::info(c.text);
        EXPECT_EQ(Log::formatLine({0, LogLevel::Info, c.text}), "0.000\tinfo\t" + c.written);
        EXPECT_TRUE(TestWorld::logged(c.text));  // the entry keeps the text as given
    }
    Log::closeFile();
    std::string expected;
    for (const Case& c : cases) expected += "0.000\tinfo\t" + c.written + "\n";
    EXPECT_EQ(readFile(path), expected);
}

}  // namespace
