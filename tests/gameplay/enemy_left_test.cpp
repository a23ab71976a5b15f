/*
 * Checks how a level ends: EnemyLeft wins it three seconds after its count reaches 0, and Timers
 * loses it one second after the countdown does. Both sit on one level object, and the
 * GameManager's panels show the outcome that came first. ConditionsWorld wires this up and steps
 * the first frame, so the clock stands at 0.02 s when a test begins and stepSeconds moves on from
 * there.
 */
#include "gameplay/enemy_left.h"

#include "gameplay/game_manager.h"
#include "gameplay/level_counters.h"
#include "gameplay_world.h"

#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::GameplayWorld;

namespace {

struct ConditionsWorld : GameplayWorld {
    GameManager* gm = nullptr;
    EnemyLeft* counter = nullptr;
    Timers* timers = nullptr;
    Ref<SceneObject> gamePlay, gameOver, levelComplete, enemyText, timeText, plane1, plane2;

    explicit ConditionsWorld(int total = 10, int seconds = 120) {
        gamePlay = panel("pnGamePlay", true);
        gameOver = panel("pnGameOver");
        levelComplete = panel("pnLevelComplete");
        enemyText = panel("EnemiesLeft", true);
        timeText = panel("TimeLeft", true);
        plane1 = panel("Plane1", true);
        plane2 = panel("Plane2", true);
        gm = &add<GameManager>(object("GameManager"));
        gm->pnGamePlay = gamePlay;
        gm->pnGameOver = gameOver;
        gm->pnLevelComplete = levelComplete;
        auto& level = object("Level1");
        counter = &add<EnemyLeft>(level);
        counter->enterTotalEnimes = total;
        counter->finalEnemyShowText = enemyText;
        timers = &add<Timers>(level);
        timers->timess = seconds;
        timers->Timess = timeText;
        timers->plane1 = plane1;
        timers->plane2 = plane2;
        // This step runs the components' starts, so it has to follow the wiring; after it the
        // count holds its full total and both texts are written.
        step();
    }
    std::string enemies() const { return platform.text(enemyText); }
    std::string seconds() const { return platform.text(timeText); }
};

TEST(EnemyLeft, CountsDownToZeroAndWinsThreeSecondsAfterTheLastKill) {
    ConditionsWorld w;
    EXPECT_EQ(EnemyLeft::instance.get(), w.counter);
    EXPECT_EQ(w.enemies(), "10/10");
    for (int left = 9; left >= 0; --left) {
        w.counter->myenemiesleft -= 1;
        w.step();
        EXPECT_EQ(w.enemies(), std::to_string(left) + "/10");
    }
    EXPECT_TRUE(w.counter->isComp);
    w.stepSeconds(2.9);
    EXPECT_FALSE(w.gm->isLevelCompleteCalled());
    w.stepSeconds(0.2);
    EXPECT_TRUE(w.gm->isLevelCompleteCalled());
    EXPECT_TRUE(GameplayWorld::on(w.levelComplete));
    w.stepSeconds(5);
    EXPECT_EQ(GameplayWorld::count("Level Complete Fun"), 1);  // started once, not every frame at 0
}

TEST(EnemyLeft, TwoKillsInOneFrameShowZeroAndStillWin) {
    ConditionsWorld w(10);
    w.counter->myenemiesleft = 1;
    // 1 - 2 = -1, so the next frame has to bring the count back to 0; otherwise the text would
    // read -1/10.
    w.counter->myenemiesleft -= 2;
    w.step();
    EXPECT_EQ(w.counter->myenemiesleft, 0);
    EXPECT_EQ(w.enemies(), "0/10");
    w.stepSeconds(3.1);
    EXPECT_TRUE(w.gm->isLevelCompleteCalled());
}

TEST(EnemyLeft, LevelWithNoEnemiesIsWonThreeSecondsAfterItStarts) {
    ConditionsWorld w(0);
    w.stepSeconds(3.1);
    EXPECT_TRUE(w.gm->isLevelCompleteCalled());
}

TEST(Timers, CountdownLosesTheLevelOneSecondAfterZero) {
    ConditionsWorld w(10, 120);
    EXPECT_EQ(w.seconds(), "120");
    w.stepSeconds(60.1);  // the countdown started with the first frame, at 0.02 s
    EXPECT_EQ(w.seconds(), "60");
    w.stepSeconds(60.4);  // 120.5 s: the last second shows 0
    EXPECT_EQ(w.seconds(), "0");
    EXPECT_FALSE(w.gm->isGameOverCalled());
    EXPECT_TRUE(w.timers->isRoutineRunning("LooseTime"));
    // Zero came at 0.02 + 120 s, so the loss is due at 121.02 s and this step ends at 121.06 s.
    w.stepSeconds(0.54);  // just past 121 s
    EXPECT_TRUE(w.gm->isGameOverCalled());
    EXPECT_TRUE(GameplayWorld::on(w.gameOver));
    EXPECT_FALSE(GameplayWorld::on(w.plane1));
    EXPECT_FALSE(GameplayWorld::on(w.plane2));
    // Ten enemies are still left here, so isComp marks a level that is decided, lost as well as
    // won.
    EXPECT_TRUE(w.counter->isComp);
    EXPECT_FALSE(w.timers->isRoutineRunning("LooseTime"));  // stopped by its name
    w.stepSeconds(3);
    EXPECT_EQ(w.timers->timess, 0);
    EXPECT_EQ(w.seconds(), "0");
}

TEST(Timers, CountdownIsReportedToTheLevelCounters) {
    // No GameManager, text or planes are set up: the countdown and its report to Statistics have
    // to work without them.
    GameplayWorld w;
    auto& stats = w.add<Statistics>(w.object("Statistics"));
    auto& level = w.object("Level");
    auto& timers = w.add<Timers>(level);
    timers.timess = 30;
    w.add<EnemyLeft>(level).enterTotalEnimes = 4;
    w.step();
    EXPECT_EQ(stats.TimerCount, 30);
    w.stepSeconds(5.1);
    EXPECT_EQ(stats.TimerCount, 25);
}

TEST(Timers, CountdownAfterAWinShowsNothing) {
    ConditionsWorld w(1, 4);
    w.counter->myenemiesleft = 0;
    w.stepSeconds(3.1);
    ASSERT_TRUE(GameplayWorld::on(w.levelComplete));
    // Time runs out at 4.02 s, so the loss is called at 5.02 s, before this step ends at 5.12 s.
    // The call is recorded and the planes go, but the game-over panel stays off after the win.
    w.stepSeconds(2);
    EXPECT_TRUE(w.gm->isGameOverCalled());
    EXPECT_FALSE(GameplayWorld::on(w.gameOver));
    EXPECT_FALSE(GameplayWorld::on(w.plane1));
}

TEST(Timers, CountdownRunningOutDuringTheWinDelayLosesTheLevel) {
    ConditionsWorld w(1, 2);
    w.stepSeconds(1.5);
    w.counter->myenemiesleft = 0;  // last kill at 1.5 s; time runs out at 3 s
    // The loss is due at 3.02 s and the win at about 4.5 s. Both calls are made before this step
    // ends at 5.52 s, but only the earlier one shows its panel.
    w.stepSeconds(4);
    EXPECT_TRUE(GameplayWorld::on(w.gameOver));
    EXPECT_FALSE(GameplayWorld::on(w.levelComplete));
    EXPECT_TRUE(w.gm->isLevelCompleteCalled());
}

TEST(Timers, PauseFreezesTheCountdownAndTheWinDelay) {
    ConditionsWorld w(1, 120);
    w.counter->myenemiesleft = 0;
    w.stepSeconds(1.5);
    w.gm->btn_pause();
    w.stepSeconds(30);
    // 120 fell to 119 at 1.02 s, and thirty paused seconds take nothing more off it.
    EXPECT_EQ(w.seconds(), "119");
    EXPECT_FALSE(w.gm->isLevelCompleteCalled());
    w.gm->btn_resume();
    // Game time goes from 1.52 to 3.12 s, which covers the rest of the win delay and the ticks at
    // 2.02 and 3.02 s, hence 117.
    w.stepSeconds(1.6);
    EXPECT_TRUE(w.gm->isLevelCompleteCalled());
    EXPECT_EQ(w.seconds(), "117");
}

}  // namespace
