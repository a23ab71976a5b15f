/*
 * Runs the loading and splash screens frame by frame on a simulated clock and checks when the bar
 * changes, what is logged and which scene is asked for. Each test adds its component first and
 * then steps the world, and times are counted from that first step. The requested scene is read
 * back through loaded(), which stays empty until then.
 */
#include "frontend/frontend_fixture.h"
#include "frontend/loading_screen.h"

#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::FrontendTest;

namespace {

class LoadingScreenTest : public FrontendTest {
protected:
    // Takes no step itself: the bar and the wait must be in place before the first frame, whose
    // length each test chooses.
    LoadingScene& make(float timetoWait) {
        SceneObject& o = world.object("Loading");
        Image& bar = world.object("Bar", &o).addComponent<Image>();
        bar.type = ImageType::Filled;
        bar.fillAmount = 0;
        LoadingScene& l = o.addComponent<LoadingScene>();
        l.LoadingBar = &bar;
        l.timetoWait = timetoWait;
        return l;
    }
};

struct BarCase {
    double at;       // seconds since the screen started
    float fill;      // the bar's fill amount then
};

TEST_F(LoadingScreenTest, BarDoublesEachSecondAndIsFullFromFiveSeconds) {
    LoadingScene& l = make(1);
    Image* bar = l.LoadingBar.get();
    const BarCase cases[] = {{0.5, 0}, {1.01, 0.1f}, {2.01, 0.2f}, {3.01, 0.4f}, {4.01, 0.8f}, {5.01, 1.6f},
                             {6.01, 3.2f}, {9.01, 25.6f}, {9.99, 25.6f}};
    // Frames of 0.01 s from a first frame at 0 (the start).
    world.step(1, 0.01);
    double t = 0;
    for (const BarCase& c : cases) {
        while (t + 1e-9 < c.at) {
            world.step(1, 0.01);
            t += 0.01;
            // Never a value between 0.8 and a full bar.
            EXPECT_FALSE(bar->fillAmount > 0.8f + 1e-6f && bar->fillAmount < 1.0f) << t;
        }
        EXPECT_NEAR(bar->fillAmount, c.fill, 1e-4) << "at " << c.at;
        // fillAmount keeps the raw doubled value while shownFill stops at 1: at 5.01 s they are
        // 1.6 and 1.
        EXPECT_EQ(bar->shownFill(), std::min(c.fill, 1.0f)) << "at " << c.at;
    }
    // The tenth step shows 51.2 and sets the value to exactly 1; the next frame loads.
    while (l.currentValue() != 1.0f && t < 10.5) {
        world.step(1, 0.01);
        t += 0.01;
    }
    EXPECT_NEAR(t, 10.0, 0.015);
    EXPECT_NEAR(bar->fillAmount, 51.2f, 1e-3);
    EXPECT_EQ(loaded(), "");
    world.step(1, 0.01);
    EXPECT_EQ(loaded(), "GamePlay");
    EXPECT_TRUE(test::TestWorld::logged("Agya"));
    EXPECT_TRUE(test::TestWorld::logged("51.2") || test::TestWorld::logged("25.6"));
}

TEST_F(LoadingScreenTest, HalfSecondStepsLoadAfterFiveSecondsAndFillByTwoAndAHalf) {
    LoadingScene& l = make(0.5f);
    Image* bar = l.LoadingBar.get();
    world.step(1, 0.02);
    // With half-second steps the fifth value, 0.1 × 2^4 = 1.6, comes at 2.5 s and the tenth at 5
    // s, so the checks stand at 2.48, 2.52, 4.98 and 5.04 s.
    world.stepSeconds(2.48);
    EXPECT_LT(bar->fillAmount, 1.0f);
    world.stepSeconds(0.04);
    EXPECT_GE(bar->fillAmount, 1.0f);
    world.stepSeconds(2.46);
    EXPECT_EQ(loaded(), "");
    world.stepSeconds(0.06);
    EXPECT_EQ(loaded(), "GamePlay");
}

TEST_F(LoadingScreenTest, AReplayFromAPausedGameStillAdvances) {
    Time::setTimeScale(0);
    make(1);
    // The first frame has to put the clock back to 1, because at scale 0 the waits between steps
    // would never run out.
    world.step(1, 0.02);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    world.stepSeconds(10.1);
    EXPECT_EQ(loaded(), "GamePlay");
}

TEST_F(LoadingScreenTest, LogsTheValueEveryFrameAndAsksForTheGameOnce) {
    make(0.1f);
    world.step(60, 0.02);
    int agya = 0, values = 0;
    for (const auto& t : test::TestWorld::logTexts()) {
        agya += t == "Agya";
        values += t == "0.1" || t == "0.2" || t == "1";
    }
    EXPECT_EQ(agya, 1);
    // Logging only on a change would give three of these texts, so more than three shows that a
    // value is repeated from frame to frame.
    EXPECT_GT(values, 3);
}

TEST_F(LoadingScreenTest, SplashShowsTheBusyIndicatorAndOpensTheMenuAfterNineSeconds) {
    world.object("Splash").addComponent<SplashScene>();
    world.step();
    EXPECT_EQ(platform.busyIndicatorsShown, 1);
    world.stepSeconds(8.9);
    EXPECT_EQ(loaded(), "");
    world.stepSeconds(0.2);
    EXPECT_EQ(loaded(), "MainMenu");
}

}  // namespace
