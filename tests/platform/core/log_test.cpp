#include "platform/core/log.h"

#include "support/scratch.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>

using namespace kestrel;
using kestrel::test::fileMode;
using kestrel::test::readFile;
using kestrel::test::TempDir;
using kestrel::test::TestWorld;

namespace {

namespace fs = std::filesystem;

// A component that logs every frame must not fill the disk: past the cap the file
// moves to ".1" once, and the file in use starts again.
TEST(LogFileCap, RotatesOnceIntoDotOneAndStaysUnderTheCap) {
    TestWorld w;
    TempDir dir;
    const std::string path = dir.file("kestrel.log");
    const uint64_t cap = 4096;
    ASSERT_TRUE(Log::openFile(path, cap));
    // Each line is "0.000\tinfo\tline NNNNN" + newline: 22 bytes.
    for (int i = 0; i < 1000; ++i) Log::info(fmt::format("line {:05}", i));
    Log::closeFile();

    ASSERT_TRUE(fs::exists(path + ".1"));
    EXPECT_FALSE(fs::exists(path + ".2"));
    EXPECT_LE(fs::file_size(path), cap);
    EXPECT_LE(fs::file_size(path + ".1"), cap);
    EXPECT_GT(fs::file_size(path + ".1"), cap - 22);
    // Nothing is lost between the two: the last line of ".1" comes right before the first of the file.
    const std::string current = readFile(path), previous = readFile(path + ".1");
    const std::string lastPrev = previous.substr(previous.rfind("line ", previous.size() - 2) + 5, 5);
    const std::string firstCur = current.substr(current.find("line ") + 5, 5);
    EXPECT_EQ(std::stoi(firstCur), std::stoi(lastPrev) + 1);
    EXPECT_NE(current.find("line 00999\n"), std::string::npos);
}

TEST(LogFileCap, ALineLongerThanTheCapIsStillWrittenWhole) {
    TestWorld w;
    TempDir dir;
    const std::string path = dir.file("kestrel.log");
    ASSERT_TRUE(Log::openFile(path, 64));
    Log::info(std::string(200, 'x'));
    Log::info("after");
    Log::closeFile();
    EXPECT_NE(readFile(path + ".1").find(std::string(200, 'x')), std::string::npos);
    EXPECT_EQ(readFile(path), "0.000\tinfo\tafter\n");
}

// The log names the store's path and the player's actions: the files the game makes
// are for the user's eyes only, the one in use and the one a rotation starts afresh.
// (A file that was there already keeps its mode: see LogFilePaths.)
TEST(LogFileCap, FilesAreUserOnly) {
    TestWorld w;
    TempDir dir;
    const std::string path = dir.file("kestrel.log");
    ASSERT_TRUE(Log::openFile(path, 64));
    EXPECT_EQ(fileMode(path), 0600u);
    for (int i = 0; i < 10; ++i) Log::info("a line to rotate");
    Log::closeFile();
    EXPECT_EQ(fileMode(path), 0600u);
    EXPECT_EQ(fileMode(path + ".1"), 0600u);
}

TEST(LogFileCap, AFolderThatDoesNotExistIsAnErrorNamingThePath) {
    TestWorld w;
    TempDir dir;
    const std::string path = dir.file("no/such/kestrel.log");
    EXPECT_FALSE(Log::openFile(path));
    EXPECT_TRUE(TestWorld::loggedError(path));
}

// Writes a line a frame and an error in the second; a crash report needs its error
// line on disk at once, with the lines before it.
class FrameLogger : public Component {
public:
    std::string path;
    std::string seenAtError;
    int frame = 0;
    void update() override {
        ++frame;
        Log::info(fmt::format("tick {}", frame));
        if (frame == 2) {
            Log::error("trouble");
            seenAtError = readFile(path);
        }
    }
};

// A frame's lines go to the file together, at most 20 ms of wall time after the last
// write (thousands of headless frames a second would otherwise each cost a write).
TEST(LogBatch, FramesLinesReachTheFileWithinMillisecondsAndAnErrorOrFlushTakesThemAtOnce) {
    TestWorld w;
    TempDir dir;
    const std::string path = dir.file("kestrel.log");
    ASSERT_TRUE(Log::openFile(path));
    auto& logger = w.object("logger").addComponent<FrameLogger>();
    logger.path = path;
    w.step();
    EXPECT_EQ(readFile(path), "0.020\tinfo\ttick 1\n");  // the first write since opening goes out
    w.step();
    EXPECT_EQ(logger.seenAtError, "0.020\tinfo\ttick 1\n0.040\tinfo\ttick 2\n0.040\terror\ttrouble\n");
    w.step();
    const std::string held = logger.seenAtError + "0.060\tinfo\ttick 3\n";
    Log::flush();
    EXPECT_EQ(readFile(path), held);
    w.step();  // tick 4: held, as the last write was just now
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    w.step();  // tick 5's frame end is past the 20 ms: both go out
    EXPECT_EQ(readFile(path), held + "0.080\tinfo\ttick 4\n0.100\tinfo\ttick 5\n");
    Log::info("between frames");  // outside a frame: at once
    EXPECT_EQ(readFile(path).substr(readFile(path).rfind("info\t") + 5), "between frames\n");
    Log::closeFile();
}

}  // namespace
