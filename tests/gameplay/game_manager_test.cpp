/*
 * Drives GameManager through its button handlers and frame steps, then checks the outcome in panel
 * visibility, the time scale, stored values, image colours, the pending scene and the log.
 * ManagerWorld assembles the panels, a LevelManager and an AdsManager by hand and steps one frame,
 * so a test begins with a manager that has already started. GameManager::instance, gyroSettings
 * and the time scale are static and outlive a single world, so a test has to set the ones it
 * depends on. Delayed effects are checked just before and just after their moment by stepping
 * simulated time.
 */
#include "flight/flight_platform.h"
#include "flight/player_controller.h"
#include "gameplay/game_manager.h"

#include "economy/ads_manager.h"
#include "economy/reward_payment.h"
#include "economy/wallet.h"
#include "gameplay/enemy_left.h"
#include "gameplay/level_manager.h"
#include "gameplay/preferences.h"
#include "gameplay_world.h"

#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::GameplayWorld;

namespace {

// The error logged when an interstitial is requested and none is loaded. The tests here load no
// advertisement, so finding this line means that one was asked for, and its absence means that
// none was.
constexpr const char* kNotReady = "Interstitial ad is not ready yet.";

// A gameplay scene reduced to what GameManager refers to: a bare object stands for each panel and
// button, with no layout or art. The Ref members keep these objects at hand, so a test can check a
// panel without searching for it by name.
struct ManagerWorld : GameplayWorld {
    GameManager* gm = nullptr;
    LevelManager* lm = nullptr;
    AdsManager* ads = nullptr;
    Ref<SceneObject> gamePlay, gameOver, levelComplete, pause, next, pleaseWait, levelComp, gameComp, settings,
        music, exitPanel, adsNotAvailable, noInternet, gyroOn, gyroOff, musicOn, musicOff, invertOn, invertOff;

    // The tilt setting and the stored levels go in before the closing step, because the manager
    // reads them as it starts. gyroSettings is static, so setting it here also undoes what an
    // earlier test left in it.
    explicit ManagerWorld(int level = 5, int unlock = 5, bool tilt = true) {
        GameManager::gyroSettings = tilt;
        platform.setLevel(level);
        platform.setLevelUnlock(unlock);
        auto& levelRoot = object("Levels");
        lm = &add<LevelManager>(levelRoot);
        // Level n sits at index n - 1 and is named from 1, so "Level24" is the last entry. The
        // cases below that treat 24 as the final level depend on this count.
        for (int i = 0; i < 24; ++i) lm->Levels.push_back(panel("Level" + std::to_string(i + 1)));

        ads = &add<AdsManager>(object("Ads"));

        gamePlay = panel("pnGamePlay", true);
        gameOver = panel("pnGameOver");
        levelComplete = panel("pnLevelComplete");
        // The button and both headlines are children of the result panel, as are the toggle sides
        // of the settings panel further down.
        next = panel("Next", true, levelComplete.get());
        levelComp = panel("LevelCompleteHeadline", true, levelComplete.get());
        gameComp = panel("GameCompleteHeadline", false, levelComplete.get());
        pause = panel("pnPause");
        // Begins shown, so finding it hidden after the step proves that the manager hid it.
        pleaseWait = panel("pnPleaseWait", true);
        settings = panel("Settings");
        gyroOn = panel("GyroOn", true, settings.get());
        gyroOff = panel("GyroOff", true, settings.get());
        musicOn = panel("MusicOn", true, settings.get());
        musicOff = panel("MusicOff", true, settings.get());
        invertOn = panel("InvertOn", true, settings.get());
        invertOff = panel("InvertOff", true, settings.get());
        music = panel("Music", true);
        exitPanel = panel("Exit");
        adsNotAvailable = panel("AdsNotAvailable");
        noInternet = panel("InternetNotAvailable");

        gm = &add<GameManager>(object("GameManager"));
        gm->pnGamePlay = gamePlay;
        gm->pnGameOver = gameOver;
        gm->pnLevelComplete = levelComplete;
        gm->pnPause = pause;
        gm->nextButton = next;
        gm->pnPleaseWait = pleaseWait;
        gm->levelComp = levelComp;
        gm->GameComp = gameComp;
        gm->settingPanel = settings;
        gm->Music = music;
        gm->ExitPanel = exitPanel;
        gm->AdsNotAvailable = adsNotAvailable;
        gm->InternetNotAvailable = noInternet;
        gm->gyroBtnOn = gyroOn;
        gm->gyroBtnOff = gyroOff;
        gm->musicBtnOn = musicOn;
        gm->musicBtnOff = musicOff;
        gm->invertBtnOn = invertOn;
        gm->invertBtnOff = invertOff;
        // The manager's first frame, run once the whole set of references is assigned. A panel
        // assigned after this would miss what the manager sets up at its start.
        step();
    }
};

// Time is stopped and audio paused before a second manager is added, so its start has to undo
// both. The static instance then points to the manager that started last.
TEST(GameManager, StartSetsInstanceResumesTimeAndAudioAndFindsTheLevelManager) {
    ManagerWorld w;
    EXPECT_EQ(GameManager::instance.get(), w.gm);
    Time::setTimeScale(0);
    w.platform.audioPaused = true;
    auto& again = w.add<GameManager>(w.object("GameManager2"));
    // Apart from this reference the second manager is left unassigned, so its start must also cope
    // with having no panels.
    again.levelManager = w.lm;
    w.step();
    EXPECT_EQ(GameManager::instance.get(), &again);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(w.platform.audioPaused);
    EXPECT_FALSE(GameplayWorld::on(w.pleaseWait));
    // The constructor never assigns levelManager on the first manager, so a match here means that
    // it found the object itself.
    EXPECT_EQ(w.gm->levelManager.get(), w.lm);
    EXPECT_EQ(w.gm->levelCount(), 24);
}

// One row: the level played, the highest level open before the win, the highest open after it, and
// whether the final headline takes the place of the ordinary one and its Next button.
struct UnlockCase {
    int level, unlock, expectedUnlock;
    bool lastLevel;
};

// Winning 5 with 5 open gives 6. Replaying 3 with 6 open leaves 6, since 3 is not the highest.
// Winning 23 opens 24, and winning 24 leaves 24 because no level follows it.
TEST(GameManager, LevelCompleteUnlocksOnlyTheNextOfTheHighestLevel) {
    const UnlockCase cases[] = {{5, 5, 6, false}, {3, 6, 6, false}, {23, 23, 24, false}, {24, 24, 24, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " unlock " + std::to_string(c.unlock));
        // A new world for each row, because a manager acts on its outcome a single time and would
        // ignore LevelComplete() in the second row.
        ManagerWorld w(c.level, c.unlock);
        w.gm->LevelComplete();
        EXPECT_EQ(w.platform.levelUnlock(), c.expectedUnlock);
        // Marked won for the map, the last level (which unlocks nothing) too, and only it.
        EXPECT_EQ(w.platform.getInt(wonLevelKey(c.level)), 1);
        // In the last row this reads the key of a level 25, which must stay unwritten too.
        EXPECT_EQ(w.platform.getInt(wonLevelKey(c.level + 1)), 0);
        EXPECT_TRUE(GameplayWorld::on(w.levelComplete));
        EXPECT_FALSE(GameplayWorld::on(w.gamePlay));
        EXPECT_EQ(GameplayWorld::on(w.next), !c.lastLevel);
        EXPECT_EQ(GameplayWorld::on(w.gameComp), c.lastLevel);
        EXPECT_EQ(GameplayWorld::on(w.levelComp), !c.lastLevel);
        // Needed beside the order check below: a missing entry has a negative index, which would
        // pass as "earlier" than the other.
        EXPECT_GE(GameplayWorld::indexOf("Level Complete Fun"), 0);
        EXPECT_LT(GameplayWorld::indexOf("Level Complete Fun"), GameplayWorld::indexOf("Level Complete"));
    }
}

// Saving the unlock writes the whole record, score included. If the manager saved a copy read
// before the payment, the older score would replace 1150 and the coins earned in the level would
// be lost.
TEST(GameManager, UnlockSavesTheRecordWithoutUndoingCoinsPaidDuringTheLevel) {
    ManagerWorld w(5, 5);
    w.store.setInt("score", 1150);  // a kill's payment, written straight to the store
    w.gm->LevelComplete();
    EXPECT_EQ(w.store.getInt("levelUnlock"), 6);
    EXPECT_EQ(w.store.getInt("score"), 1150);
    EXPECT_EQ(w.store.getInt("control"), 1);  // the whole record is written
    EXPECT_TRUE(w.store.hasKey("sword2Unlock"));
}

// The result panel shows for a second before the interstitial is asked for.
TEST(GameManager, LevelCompleteAsksForAnAdvertisementAfterASecondThenPausesAudio) {
    // The waits add up to 0.9, 1.1, 1.9 and 2.1 seconds. They bracket the request at one second
    // and the audio pause at two, so the test does not hang on the exact frame of either.
    ManagerWorld w;
    w.gm->LevelComplete();
    EXPECT_TRUE(GameplayWorld::on(w.levelComplete));
    w.stepSeconds(0.9);
    EXPECT_FALSE(GameplayWorld::logged(kNotReady, LogLevel::Error));
    w.stepSeconds(0.2);
    EXPECT_TRUE(GameplayWorld::logged(kNotReady, LogLevel::Error));
    w.stepSeconds(0.8);
    EXPECT_FALSE(w.platform.audioPaused);
    w.stepSeconds(0.2);
    EXPECT_TRUE(w.platform.audioPaused);
}

// A skip asked for with no advertisement to watch: the flags clear, the in-flight notice
// says so, and the next win still has its interstitial.
TEST(GameManager, ASkipWithNoAdvertisementShowsTheNoticeAndClearsItsFlags) {
    ManagerWorld w;
    w.gm->LevelSkip();
    // Both flags have to go. SkipLevel left at 1 would let the next reward step complete the level
    // with nothing watched, and LevelCompleteAdsOff left at 1 would cost the next win its
    // interstitial.
    EXPECT_EQ(w.platform.getInt("SkipLevel"), 0);
    EXPECT_EQ(w.platform.getInt("LevelCompleteAdsOff"), 0);
    EXPECT_TRUE(GameplayWorld::on(w.adsNotAvailable));
    EXPECT_TRUE(GameplayWorld::logged("AdsNotAvailable"));
}

// The skip's advertisement was watched: the reward step completes the level with no
// interstitial, even from the pause panel (closed, the game running under the result).
TEST(GameManager, WatchedSkipAdvertisementCompletesTheLevelWithoutAnInterstitial) {
    ManagerWorld w(7, 7);
    w.gm->btn_pause();
    w.platform.setInt("SkipLevel", 1);  // as LevelSkip left them while the advertisement shows
    w.platform.setInt("LevelCompleteAdsOff", 1);
    economy::payPendingRewards();  // the advertising controller's reward step
    EXPECT_TRUE(w.gm->isLevelCompleteCalled());
    EXPECT_TRUE(GameplayWorld::on(w.levelComplete));
    EXPECT_FALSE(GameplayWorld::on(w.pause));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(w.platform.getInt("SkipLevel"), 0);
    // Runs past the one-second mark at which an ordinary win asks for its interstitial. SkipLevel
    // is already clear before this wait, while LevelCompleteAdsOff has to last until that mark to
    // hold the request back.
    w.stepSeconds(1.1);
    EXPECT_EQ(w.platform.getInt("LevelCompleteAdsOff"), 0);
    EXPECT_EQ(w.platform.levelUnlock(), 8);
    // Rules out both results of a request: the error when nothing is loaded and the line logged
    // when an advertisement is shown.
    EXPECT_FALSE(GameplayWorld::logged(kNotReady, LogLevel::Error));
    EXPECT_FALSE(GameplayWorld::logged("Showing interstitial ad."));
}

TEST(GameManager, LevelSkipOfflineStoresNothingAndShowsTheNotice) {
    ManagerWorld w;
    w.platform.online = false;
    w.gm->LevelSkip();
    EXPECT_TRUE(GameplayWorld::on(w.noInternet));
    EXPECT_EQ(w.platform.getInt("SkipLevel"), 0);
    EXPECT_EQ(w.platform.getInt("LevelCompleteAdsOff"), 0);
    // Shown by hand, because the offline skip raises just the other notice. The one close handler
    // has to hide both.
    w.adsNotAvailable->setActive(true);
    w.gm->AdsNotAvai();
    EXPECT_FALSE(GameplayWorld::on(w.noInternet));
    EXPECT_FALSE(GameplayWorld::on(w.adsNotAvailable));
}

// The last kill starts a delay before LevelComplete() is called. A loss within that delay must
// stand: the late win is noted and logs its first line, but shows no panel and unlocks nothing.
TEST(GameManager, GameOverDuringTheWinDelayWinsTheRace) {
    ManagerWorld w;
    auto& counter = w.add<EnemyLeft>(w.object("Counter"));
    counter.enterTotalEnimes = 1;
    // Lets the counter start with its total of 1, so the subtraction below brings it to 0 and
    // begins the win delay.
    w.step();
    counter.myenemiesleft -= 1;
    w.stepSeconds(1.5);
    w.gm->GameOver();  // the jet is destroyed 1.5 s after the last kill
    EXPECT_TRUE(GameplayWorld::on(w.gameOver));
    EXPECT_FALSE(GameplayWorld::on(w.gamePlay));
    // Brings the time since the last kill to 3.5 seconds, enough for the delayed call to have
    // come.
    w.stepSeconds(2.0);
    EXPECT_TRUE(w.gm->isLevelCompleteCalled());
    EXPECT_FALSE(GameplayWorld::on(w.levelComplete));
    EXPECT_EQ(w.platform.levelUnlock(), 5);
    EXPECT_TRUE(GameplayWorld::logged("Level Complete Fun"));
    // The log is matched on the whole text: "Level Complete Fun" was found just above and begins
    // with these same words.
    EXPECT_FALSE(GameplayWorld::logged("Level Complete"));
}

// Each outcome has its own guard: after the loss, the first LevelComplete() still logs its opening
// line and the second logs nothing. The result panel stays hidden throughout, as the game was
// already lost.
TEST(GameManager, SecondOutcomeCallsChangeNothing) {
    ManagerWorld w;
    w.gm->GameOver();
    w.gameOver->setActive(false);  // were it shown again, it would be back on
    w.gm->GameOver();
    w.gm->LevelComplete();
    w.gm->LevelComplete();
    EXPECT_EQ(GameplayWorld::count("Game Over Fun"), 1);
    EXPECT_EQ(GameplayWorld::count("Level Complete Fun"), 1);
    EXPECT_FALSE(GameplayWorld::on(w.gameOver));
    EXPECT_FALSE(GameplayWorld::on(w.levelComplete));
}

// One row: the stored level before Next is pressed, the stored level afterwards, and the one
// "levelN" key that should then hold 1.
struct NextCase {
    int level;
    int expectedLevel;
    const char* flag;  // null: no flag written
};

// Arriving at 10, 18 or 24 writes a mark, while arriving at 6 or 17 writes none. From 24 the level
// stays at 24 and the mark is still written.
TEST(GameManager, NextStoresTheNextLevelAndItsReachedMark) {
    const NextCase cases[] = {{5, 6, nullptr},       {9, 10, "level10"}, {16, 17, nullptr},
                              {17, 18, "level18"},   {23, 24, "level24"}, {24, 24, "level24"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        ManagerWorld w(c.level, 24);
        w.gm->btn_Next();
        EXPECT_EQ(w.platform.level(), c.expectedLevel);
        for (int l = 1; l <= 24; ++l) {
            std::string key = "level" + std::to_string(l);
            // The null test comes first because comparing a std::string with a null pointer is
            // undefined. Going through all 24 keys also catches a mark written for the wrong
            // level.
            EXPECT_EQ(w.platform.getInt(key), c.flag && key == c.flag ? 1 : 0) << key;
        }
        // No frame has run since the press, so the scene is still waiting to be loaded and is not
        // yet the active one.
        EXPECT_EQ(w.engine().scenes().pendingScene(), "GamePlay");
    }
}

TEST(GameManager, ReplayLoadsTheLoadingSceneAtOnceAndMenuAfterHalfASecond) {
    ManagerWorld w;
    w.gm->btn_Replay();
    EXPECT_EQ(w.engine().scenes().pendingScene(), "LoadingScene");

    // A separate world, so the scene requested by the replay above cannot be loaded during the
    // steps below.
    ManagerWorld m;
    // The menu button is also reached from the pause panel, where time stands still, so it must
    // set the scale back to 1 itself.
    Time::setTimeScale(0);
    m.gm->btn_MainMenu();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    m.stepSeconds(0.4);
    EXPECT_NE(m.engine().scenes().activeScene(), "MainMenu");
    m.stepSeconds(0.2);
    EXPECT_EQ(m.engine().scenes().activeScene(), "MainMenu");
}

// "Cancel" is Escape on a keyboard and Start on a game controller.
TEST(GameManager, CancelPausesAndResumesButNotAfterTheOutcome) {
    ManagerWorld w;
    w.step();
    w.platform.buttonsDown = {"Cancel"};
    w.step();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(GameplayWorld::on(w.pause));
    w.step();  // still down in the fake: pressed again
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(GameplayWorld::on(w.pause));
    w.platform.buttonsDown = {};
    w.gm->GameOver();
    w.platform.buttonsDown = {"Cancel"};
    w.step();
    EXPECT_EQ(Time::timeScale(), 1.0f);  // the game-over panel is not paused over
}

TEST(GameManager, PauseSettingsAndExitStopTheGameAndClosingResumes) {
    ManagerWorld w;
    w.gm->btn_pause();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(GameplayWorld::on(w.pause));
    EXPECT_FALSE(GameplayWorld::on(w.gamePlay));
    w.gm->btn_resume();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(GameplayWorld::on(w.pause));
    EXPECT_TRUE(GameplayWorld::on(w.gamePlay));

    w.gm->SettingOn();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(GameplayWorld::on(w.settings));
    // Empties the log, so the advertisement line found below can come only from closing the
    // settings.
    Log::clearEntries();
    w.gm->SetingBack();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(GameplayWorld::on(w.settings));
    EXPECT_TRUE(GameplayWorld::logged(kNotReady, LogLevel::Error));  // closing always asks

    w.gm->ExitPanelOn();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(GameplayWorld::on(w.exitPanel));
    w.gm->ExitNo();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(GameplayWorld::on(w.exitPanel));
    w.gm->ExitYes();
    EXPECT_EQ(w.platform.quits, 1);
}

TEST(GameManager, TogglesDimTheInactiveSide) {
    ManagerWorld w;
    // Spelled out instead of taken from GameManager::kDimmed, so a change to that constant shows
    // up here: about 0.78 grey at half opacity.
    const Color dim{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 128 / 255.0f};
    // The side now in effect turns white and the opposite one dims. Switching back has to restore
    // both colours, not just dim the other side.
    w.gm->SoundOff();
    EXPECT_FALSE(GameplayWorld::on(w.music));
    EXPECT_EQ(w.platform.colors[w.musicOn.get()], dim);
    EXPECT_EQ(w.platform.colors[w.musicOff.get()], Color::white());
    w.gm->SoundOn();
    EXPECT_TRUE(GameplayWorld::on(w.music));
    EXPECT_EQ(w.platform.colors[w.musicOff.get()], dim);
    EXPECT_EQ(w.platform.colors[w.musicOn.get()], Color::white());

    w.gm->GyroOff();
    EXPECT_FALSE(GameManager::gyroSettings);
    EXPECT_EQ(w.platform.colors[w.gyroOn.get()], dim);
    EXPECT_EQ(w.platform.colors[w.gyroOff.get()], Color::white());
    w.gm->GyroOn();
    EXPECT_TRUE(GameManager::gyroSettings);
    EXPECT_EQ(w.platform.colors[w.gyroOff.get()], dim);
    EXPECT_EQ(w.platform.colors[w.gyroOn.get()], Color::white());
}

// The Invert pitch switch shows the stored setting when the scene starts, and each side stores
// its own value (read by the player's control).
TEST(GameManager, InvertPitchSwitchShowsAndStoresTheSetting) {
    const Color dim = GameManager::kDimmed;
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored on" : "stored off");
        // This world has started before the setting is stored, so its colours reflect the earlier
        // value. That is why start() is called once more below.
        ManagerWorld w;
        FlightPlatform::get().setInt(PlayerController::kInvertPitchKey, stored ? 1 : 0);
        w.gm->start();  // the scene starting again, over the store as it is now
        EXPECT_EQ(w.platform.colors[w.invertOn.get()], stored ? Color::white() : dim);
        EXPECT_EQ(w.platform.colors[w.invertOff.get()], stored ? dim : Color::white());
        w.gm->InvertPitchOn();
        EXPECT_TRUE(PlayerController::invertPitch());
        EXPECT_EQ(w.platform.colors[w.invertOn.get()], Color::white());
        EXPECT_EQ(w.platform.colors[w.invertOff.get()], dim);
        w.gm->InvertPitchOff();
        EXPECT_FALSE(PlayerController::invertPitch());
        EXPECT_EQ(FlightPlatform::get().getInt(PlayerController::kInvertPitchKey), 0);
        EXPECT_EQ(w.platform.colors[w.invertOn.get()], dim);
        EXPECT_EQ(w.platform.colors[w.invertOff.get()], Color::white());
    }
}

// No toggle is pressed, so these colours come from the manager's start alone: tilt from the static
// setting, music from its object being shown.
TEST(GameManager, TogglesShowTheStateTheSceneStartsIn) {
    ManagerWorld w(5, 5, false);  // tilt switched off in the main menu
    const Color dim = GameManager::kDimmed;
    EXPECT_EQ(w.platform.colors[w.gyroOn.get()], dim);
    EXPECT_EQ(w.platform.colors[w.gyroOff.get()], Color::white());
    EXPECT_EQ(w.platform.colors[w.musicOff.get()], dim);
    EXPECT_EQ(w.platform.colors[w.musicOn.get()], Color::white());
}

TEST(GameManager, RewardButtonsMarkPendingRewardsAndGrantsAddToTheStore) {
    ManagerWorld w;
    economy::setCoins(250);
    // A negative balance is added to as it stands, not raised to zero first: -20 + 500 = 480. The
    // coins go from 250 to 1250, so GiveCoin() pays 1000.
    w.platform.setInt("Bullets", -20);
    w.gm->GiveCoin();
    w.gm->GiveBullets(500);
    EXPECT_EQ(economy::coins(), 1250);
    EXPECT_EQ(w.platform.getInt("Bullets"), 480);
    EXPECT_EQ(w.gm->bulletsTotal(), 480);
    w.gm->WatchAddforCoin();
    w.gm->WatchAddforBullets(7);
    EXPECT_EQ(w.platform.getInt("WatchaddCoin"), 1);
    // The mark is 1 although 7 was passed: it records that a reward is pending, not its size.
    EXPECT_EQ(w.platform.getInt("GiveBullets"), 1);
    EXPECT_EQ(w.platform.getInt("Bullets"), 480);  // only marked, not paid
}

TEST(GameManager, LosingFocusPausesOnlyWhenAskedTo) {
    ManagerWorld desktop;
    EXPECT_FALSE(desktop.gm->pauseOnFocusLoss);  // this is a desktop build
    desktop.platform.focus = false;
    desktop.step();
    EXPECT_EQ(Time::timeScale(), 1.0f);

    // The same loss of focus with the option switched on. The time scale is shared by both worlds,
    // so the desktop half has to be checked before this one stops time.
    ManagerWorld phone;
    phone.gm->pauseOnFocusLoss = true;
    phone.platform.focus = false;
    phone.step();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(GameplayWorld::on(phone.pause));
    phone.platform.focus = true;
    phone.step();
    EXPECT_EQ(Time::timeScale(), 0.0f);  // coming back leaves the pause panel to the player
    phone.gm->btn_resume();
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

}  // namespace
