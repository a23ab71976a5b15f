/*
 * Steps a TestWorld by a chosen number of frames and frame length, then checks the clock, the
 * fixed-step count and the log's time stamps against exact figures. A small component copies the
 * delta it sees inside each callback, because the value differs between a fixed step and a frame
 * update. The random source is checked on its own, by seeding it and drawing again in the same
 * order.
 */
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

class StepCounter : public Component {
public:
    int steps = 0;
    // Starts at -1, which no test expects, so a callback that never ran cannot pass for a delta of
    // zero.
    float dtInStep = -1;
    float dtInUpdate = -1;
    void fixedUpdate() override {
        ++steps;
        dtInStep = Time::deltaTime();
    }
    void update() override { dtInUpdate = Time::deltaTime(); }
};

TEST(Time, FixedStepsPerFrameFollowTheAccumulator) {
    struct Case {
        double dt;
        float scale;
        int frames;
        int expectedSteps;
    } cases[] = {
        {0.02, 1, 10, 10},       // one step a frame
        {0.01, 1, 10, 5},        // every other frame
        {0.05, 1, 4, 10},        // 2, 3, 2, 3
        {1.0 / 60.0, 1, 60, 50}, // 50 steps a second at any frame rate
        {1.0, 1, 2, 16},         // capped at 8 a frame; the rest is dropped
        {0.02, 0, 50, 0},        // time scale 0 stops physics
        {0.02, 0.5f, 10, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "dt " << c.dt << " scale " << c.scale);
        TestWorld w;
        auto& s = w.object("s").addComponent<StepCounter>();
        Time::setTimeScale(c.scale);
        // At scale 0.5 a 0.02 frame adds only 0.01 of game time, so ten frames add 0.1, which is
        // five steps of 0.02.
        w.step(c.frames, c.dt);
        EXPECT_EQ(s.steps, c.expectedSteps);
    }
}

TEST(Time, ClockIsExactAndDeltaReadsHInsideASteps) {
    TestWorld w;
    auto& s = w.object("s").addComponent<StepCounter>();
    w.step(50, 0.02);
    // Compared exactly, so rounding error from fifty additions of 0.02 must not show in the clock.
    EXPECT_EQ(Time::time(), 1.0);
    EXPECT_EQ(Time::timeMicros(), 1000000);
    w.step(1, 0.05);
    EXPECT_FLOAT_EQ(s.dtInStep, 0.02f);
    EXPECT_FLOAT_EQ(s.dtInUpdate, 0.05f);
    Time::setTimeScale(0);
    w.step(1, 0.05);
    EXPECT_FLOAT_EQ(s.dtInUpdate, 0.0f);  // updates still run, with no time passing
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.05f);
    Time::setTimeScale(-3);
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST(RandomSource, RangesAndRepeatability) {
    Random::seed(42);
    bool sawLow = false, sawHigh = false;
    // With 5000 draws over 100 values, both ends are all but certain to turn up, and the fixed
    // seed makes the outcome repeatable.
    for (int i = 0; i < 5000; ++i) {
        int v = Random::range(100, 200);
        ASSERT_GE(v, 100);
        ASSERT_LT(v, 200);
        sawLow |= v == 100;
        sawHigh |= v == 199;
        float f = Random::range(-1.5f, 2.5f);
        ASSERT_GE(f, -1.5f);
        ASSERT_LE(f, 2.5f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(Random::range(5, 5), 5);
    Random::seed(7);
    int a = Random::range(0, 1000000);
    // Drawn after the integer both times, since a repeat depends on the order of calls as well as
    // the seed.
    Quat qa = Random::rotationUniform();
    Random::seed(7);
    EXPECT_EQ(Random::range(0, 1000000), a);
    EXPECT_TRUE(math::approxEqual(Random::rotationUniform(), qa));
    EXPECT_NEAR(glm::length(qa), 1.0f, 1e-5f);
}

TEST(LogFile, LinesCarryTimeLevelAndText) {
    TestWorld w;
    std::string path = ::testing::TempDir() + "kestrel_log_test.txt";
    ASSERT_TRUE(Log::openFile(path));
    w.step(25, 0.02);
    Log::info("Game Over Fun");
    Log::error("bad thing");
    // Closed before reading, so that both lines are in the file. The stamp is 25 x 0.02 = 0.5.
    Log::closeFile();
    FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[256];
    std::string all;
    while (std::fgets(buf, sizeof buf, f)) all += buf;
    std::fclose(f);
    EXPECT_EQ(all, "0.500\tinfo\tGame Over Fun\n0.500\terror\tbad thing\n");
    EXPECT_TRUE(Log::contains("Game Over Fun"));
}

}  // namespace
