/*
 * Runs one level from scene start to its result panel and controls the clock while panels are
 * open. Wins and losses arrive through LevelComplete and GameOver; two flags let the first one
 * through, and each starts a routine that shows the result in timed steps. Pause, settings and
 * exit set the time scale to 0, and the closing handlers decide whether it may run again. Progress
 * and pending advertisement requests are kept through GameplayPlatform, while hooks registered at
 * the end let the reward code reach the running level.
 */
#include "gameplay/game_manager.h"

#include "economy/ads_manager.h"
#include "economy/reward_payment.h"
#include "economy/wallet.h"
#include "flight/player_controller.h"
#include "gameplay/enemy_left.h"
#include "gameplay/gameplay_platform.h"
#include "gameplay/level_counters.h"
#include "gameplay/level_manager.h"
#include "gameplay/preferences.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace kestrel {

namespace {

void setActive(const Ref<SceneObject>& o, bool on) {
    if (SceneObject* p = o.get()) p->setActive(on);
}
void setColor(const Ref<SceneObject>& o, const Color& c) {
    if (SceneObject* p = o.get()) GameplayPlatform::get().setImageColor(*p, c);
}
void showInterstitial() {
    if (AdsManager* ads = AdsManager::instance.get()) ads->ShowInterstitial();
    else Log::error("Interstitial ad is not ready yet.");
}
// Levels whose reaching with Next leaves a mark for the level map; 17 has none.
bool hasReachedMark(int level) { return (level >= 10 && level <= 24 && level != 17); }
}  // namespace

void GameManager::start() {
    instance = this;
    // btn_Next loads the next level without touching clock or audio, and waitlevelComplete may
    // have paused the audio by then, so the new scene releases both here.
    Time::setTimeScale(1);
    GameplayPlatform::get().setAudioPaused(false);
    setActive(pnPleaseWait, false);
    // A manager assigned in the scene is kept; the search runs only when there is none.
    if (!levelManager) levelManager = findObjectOfType<LevelManager>();
    if (!levelManager)
        Log::error("GameManager on \"" + object().path() + "\": no LevelManager in the scene; assuming " +
                   std::to_string(kDefaultLevelCount) + " levels");
    // Seeded with the real state, so a scene that starts in an unfocused window is not taken for
    // one that has just lost focus.
    hadFocus = GameplayPlatform::get().hasFocus();
    coinsAtStart = economy::coins();
    // The toggles show the state the scene starts in: tilt steering is class-wide
    // and may have been switched off in the main menu.
    if (SceneObject* m = Music.get()) {
        // The Music object's active flag is the setting itself: SoundOn and SoundOff switch that
        // object, and the images follow it.
        setColor(m->activeSelf() ? musicBtnOff : musicBtnOn, kDimmed);
        setColor(m->activeSelf() ? musicBtnOn : musicBtnOff, Color::white());
    }
    setColor(gyroSettings ? gyroBtnOff : gyroBtnOn, kDimmed);
    setColor(gyroSettings ? gyroBtnOn : gyroBtnOff, Color::white());
    showInvertPitch(PlayerController::invertPitch());
}

void GameManager::showInvertPitch(bool on) {
    setColor(on ? invertBtnOff : invertBtnOn, kDimmed);
    setColor(on ? invertBtnOn : invertBtnOff, Color::white());
}

void GameManager::update() {
    GameplayPlatform& platform = GameplayPlatform::get();
    const bool focus = platform.hasFocus();
    // Acts on the change from focused to unfocused, not on each unfocused frame. A time scale of 0
    // means the game is already stopped, so no pause panel is put on top. Regaining focus does not
    // resume the game.
    if (pauseOnFocusLoss && hadFocus && !focus && !isOver && !isCompleted && Time::timeScale() > 0) btn_pause();
    hadFocus = focus;
    // Esc on a desktop, Start on a game controller, do what the pause button and the pause
    // panel's resume do.
    if (platform.buttonDown("Cancel") && !isOver && !isCompleted) {
        // With settings or exit opened straight over play, the clock is stopped but no pause panel
        // is shown, so neither branch applies and the press is ignored.
        if (pausePanelShown())
            btn_resume();
        else if (Time::timeScale() > 0)
            btn_pause();
    }
}

int GameManager::levelCount() const {
    if (LevelManager* lm = levelManager.get()) return lm->levelCount();
    return kDefaultLevelCount;
}

// After a win this still sets isOver but shows nothing. Setting the flag first makes repeated
// calls, from a kill and the timer alike, return at the top.
void GameManager::GameOver() {
    if (isOver) return;
    isOver = true;
    Log::info("Game Over Fun");
    if (isCompleted) return;
    startRoutine("waitGameOver", waitGameOver());
}

// Mirror of GameOver: the first of the two shows its panel, the later one just records its flag.
// The isOver check comes before closeStoppingPanels() so that a late win cannot restart the clock
// or close panels after a loss.
void GameManager::LevelComplete() {
    if (isCompleted) return;
    isCompleted = true;
    Log::info("Level Complete Fun");
    if (isOver) return;
    // A level skipped from the pause panel (its advertisement watched there) ends as a won
    // level does: the pause and its dialogs close and the game runs on under the result panel.
    closeStoppingPanels();
    startRoutine("waitlevelComplete", waitlevelComplete());
}

// Records the cause and ends nothing itself, so it has to be called before GameOver(). Once isOver
// is set a kill is refused, and a level lost on time keeps "Out of time". A second kill does not
// change the first one's cause.
void GameManager::PlayerKilled(bool crashed) {
    if (isOver || killed_) return;
    killed_ = true;
    crashed_ = crashed;
}

std::string GameManager::lossCause() const {
    if (!killed_) return "Out of time";
    return crashed_ ? "Crashed into the ground" : "Shot down";
}

// A time-out has no kill recorded and goes to the panel without the delay.
Routine GameManager::waitGameOver() {
    // The wreck falls in view before the panel covers it.
    if (killed_ && deathPanelDelay > 0) co_await WaitSeconds{deathPanelDelay};
    const std::string cause = lossCause();
    if (SceneObject* t = causeText.get()) GameplayPlatform::get().setText(*t, cause);
    Log::info("Game over: " + cause);
    setActive(pnGameOver, true);
    setActive(pnGamePlay, false);
    co_await WaitSeconds{2};
}

// Progress is stored before the first wait, so leaving the scene during the timed part loses
// neither the unlock nor the won mark.
Routine GameManager::waitlevelComplete() {
    GameplayPlatform& platform = GameplayPlatform::get();
    Log::info("Level Complete");
    const int levels = levelCount();
    const int level = platform.level();
    const int unlock = platform.levelUnlock();
    // Winning the newest open level is what opens another. With 20 levels and 5 unlocked, winning
    // 5 unlocks 6 and winning 3 again changes nothing; with all 20 unlocked, winning 20 opens
    // none.
    if (level == unlock && unlock < levels) platform.setLevelUnlock(unlock + 1);
    // The map marks the level won (the last one too, which raises no unlock).
    if (level >= 1 && level <= levels) platform.setInt(wonLevelKey(level), 1);

    setActive(pnGamePlay, false);
    setActive(pnLevelComplete, true);
    if (SceneObject* line = resultSummary.get()) {
        // Without a Statistics object the line still appears, with no kills and 0:00 left.
        const Statistics* stats = Statistics::instance.get();
        const int kills = stats ? stats->KillEnemyCount : 0;
        const int left = stats ? std::max(0, stats->TimerCount) : 0;
        // Widened to 64 bits before subtracting, so the difference cannot overflow an int. Going
        // from 500 to 1700 coins shows +1200; spending more than was earned gives a negative
        // number, shown as +0. 125 seconds left print as 2:05.
        const int64_t earned = static_cast<int64_t>(economy::coins()) - coinsAtStart;
        platform.setText(*line, fmt::format("Kills {}   Coins +{}   Time left {}:{:02}", kills, std::max<int64_t>(0, earned),
                                            left / 60, left % 60));
    }
    // After the last level there is nothing to go on to: the Next button is hidden and GameComp
    // takes the place of levelComp.
    if (level >= levels) {
        setActive(nextButton, false);
        setActive(GameComp, true);
        setActive(levelComp, false);
    }
    // The player sees the result first: the interstitial comes after a second of it.
    co_await WaitSeconds{1};
    if (platform.getInt("LevelCompleteAdsOff") == 1) platform.setInt("LevelCompleteAdsOff", 0);
    else showInterstitial();

    co_await WaitSeconds{1};
    // The audio stays paused when the routine ends; start() of the next level or of the main menu
    // releases it.
    platform.setAudioPaused(true);
}

Routine GameManager::lateMenuGo() {
    co_await WaitSeconds{0.5};
    SceneManager::load("MainMenu");
}

// Advances by one but not past the last level, which is loaded again. The mark belongs to the
// level being entered: going from 9 to 10 writes "level10", going from 16 to 17 writes nothing.
void GameManager::btn_Next() {
    GameplayPlatform& platform = GameplayPlatform::get();
    if (platform.level() < levelCount()) platform.setLevel(platform.level() + 1);
    const int level = platform.level();
    if (hasReachedMark(level)) platform.setInt("level" + std::to_string(level), 1);
    SceneManager::load("GamePlay");
}

void GameManager::btn_MainMenu() {
    // Needed before the routine: lateMenuGo waits half a second of scaled time, which would never
    // pass at the pause panel's scale of 0.
    Time::setTimeScale(1);
    startRoutine("lateMenuGo", lateMenuGo());
}

// The level number is left alone, so the loading screen leads back into the same level.
void GameManager::btn_Replay() { SceneManager::load("LoadingScene"); }

void GameManager::btn_pause() {
    Time::setTimeScale(0);
    setActive(pnGamePlay, false);
    setActive(pnPause, true);
}

void GameManager::btn_resume() {
    Time::setTimeScale(1);
    setActive(pnGamePlay, true);
    setActive(pnPause, false);
}

void GameManager::btn_moreFun() {}

void GameManager::SettingOn() {
    Time::setTimeScale(0);
    setActive(settingPanel, true);
}

void GameManager::SetingBack() {
    showInterstitial();
    setActive(settingPanel, false);
    // Opened from the pause panel, it goes back there with the game still stopped.
    resumeUnlessPaused();
}

// Switches the Music object, whereas the main menu's music switch sets the platform volume;
// neither handler touches the other's setting.
void GameManager::SoundOn() {
    setActive(Music, true);
    setColor(musicBtnOff, kDimmed);
    setColor(musicBtnOn, Color::white());
}

void GameManager::SoundOff() {
    setActive(Music, false);
    setColor(musicBtnOn, kDimmed);
    setColor(musicBtnOff, Color::white());
}

void GameManager::GyroOn() {
    gyroSettings = true;
    setColor(gyroBtnOff, kDimmed);
    setColor(gyroBtnOn, Color::white());
}

void GameManager::GyroOff() {
    gyroSettings = false;
    setColor(gyroBtnOn, kDimmed);
    setColor(gyroBtnOff, Color::white());
}

void GameManager::InvertPitchOn() {
    PlayerController::setInvertPitch(true);
    showInvertPitch(true);
}

void GameManager::InvertPitchOff() {
    PlayerController::setInvertPitch(false);
    showInvertPitch(false);
}

void GameManager::ExitPanelOn() {
    Time::setTimeScale(0);
    setActive(ExitPanel, true);
}

void GameManager::ExitYes() { GameplayPlatform::get().quit(); }

void GameManager::ExitNo() {
    setActive(ExitPanel, false);
    resumeUnlessPaused();
}

// A scene without a pause panel counts as not paused, so closing settings or exit there starts the
// clock.
bool GameManager::pausePanelShown() const {
    SceneObject* pause = pnPause.get();
    return pause && pause->activeSelf();
}

void GameManager::resumeUnlessPaused() { Time::setTimeScale(pausePanelShown() ? 0.0f : 1.0f); }

// The clock has to run again for waitlevelComplete, whose waits count scaled time. pnGamePlay is
// not brought back as btn_resume would do, since that routine hides it anyway.
void GameManager::closeStoppingPanels() {
    setActive(settingPanel, false);
    setActive(ExitPanel, false);
    setActive(pnPause, false);
    Time::setTimeScale(1);
}

void GameManager::GiveCoin() {
    economy::addCoins(1000);
}

void GameManager::GiveBullets(int value2) {
    Bullets = economy::addStock("Bullets", value2);
}

// Notes the request under a key; nothing is shown or paid here.
void GameManager::WatchAddforCoin() { GameplayPlatform::get().setInt("WatchaddCoin", 1); }

// The argument is not used: the key records that bullets were asked for, not how many.
void GameManager::WatchAddforBullets(int) { GameplayPlatform::get().setInt("GiveBullets", 1); }

void GameManager::LevelSkip() {
    GameplayPlatform& platform = GameplayPlatform::get();
    // Offline there is no advertisement to watch: the notice says so and nothing is asked.
    if (!platform.networkReachable()) {
        setActive(InternetNotAvailable, true);
        return;
    }
    // Both keys are written before the video is asked for, so whatever answers the request finds
    // them set. If SkipLevel is still 1 after the call, the request is pending and
    // LevelCompleteAdsOff stays; if the level is already completed it stays too, for
    // waitlevelComplete to use up and clear.
    platform.setInt("SkipLevel", 1);
    platform.setInt("LevelCompleteAdsOff", 1);
    if (AdsManager* ads = AdsManager::instance.get()) ads->ShowRewardedVideo();
    else economy::noRewardedAdAvailable();
    // No advertisement to watch (the notice said so): the next win keeps its interstitial.
    if (platform.getInt("SkipLevel") == 0 && !isCompleted) platform.setInt("LevelCompleteAdsOff", 0);
}

void GameManager::AdsNotAvai() {
    setActive(InternetNotAvailable, false);
    setActive(AdsNotAvailable, false);
    setActive(RewardPaid, false);
}

// The hooks hold no pointer to a level: each looks up GameManager::instance when called, so they
// need registering once and work across scene loads. False tells the caller that no level, or no
// notice in it, could take the call.
void registerGameManager() {
    // A watched level-skip advertisement completes the running level.
    economy::RewardLinks::showRewardPaidInFlight = [](const std::string& what) {
        GameManager* gm = GameManager::instance.get();
        SceneObject* notice = gm ? gm->RewardPaid.get() : nullptr;
        if (!notice) return false;
        if (SceneObject* m = notice->find("Message")) GameplayPlatform::get().setText(*m, what);
        notice->setActive(true);
        return true;
    };
    economy::RewardLinks::showAdNotAvailableInFlight = [] {
        GameManager* gm = GameManager::instance.get();
        if (!gm) return false;
        setActive(gm->AdsNotAvailable, true);
        return true;
    };
    // True means a level was there to take the call, not that it was won: LevelComplete() still
    // shows nothing for a level already lost.
    economy::RewardLinks::completeRunningLevel = [] {
        GameManager* gm = GameManager::instance.get();
        if (!gm) return false;
        gm->LevelComplete();
        return true;
    };
    // Content binds to these strings, so they must outlast any renaming of the members. The three
    // routines carry the same names that startRoutine is given above.
    ComponentRegistry::add<GameManager>("GameManager")
        .field("gyroBtnOn", &GameManager::gyroBtnOn)
        .field("gyroBtnOff", &GameManager::gyroBtnOff)
        .field("invertBtnOn", &GameManager::invertBtnOn)
        .field("invertBtnOff", &GameManager::invertBtnOff)
        .field("musicBtnOn", &GameManager::musicBtnOn)
        .field("musicBtnOff", &GameManager::musicBtnOff)
        .field("pnLevelComplete", &GameManager::pnLevelComplete)
        .field("pnGamePlay", &GameManager::pnGamePlay)
        .field("pnGameOver", &GameManager::pnGameOver)
        .field("causeText", &GameManager::causeText)
        .field("deathPanelDelay", &GameManager::deathPanelDelay)
        .field("pnPause", &GameManager::pnPause)
        .field("nextButton", &GameManager::nextButton)
        .field("pnPleaseWait", &GameManager::pnPleaseWait)
        .field("levelManager", &GameManager::levelManager)
        .field("levelComp", &GameManager::levelComp)
        .field("GameComp", &GameManager::GameComp)
        .field("settingPanel", &GameManager::settingPanel)
        .field("Music", &GameManager::Music)
        .field("ExitPanel", &GameManager::ExitPanel)
        .field("AdsNotAvailable", &GameManager::AdsNotAvailable)
        .field("InternetNotAvailable", &GameManager::InternetNotAvailable)
        .field("RewardPaid", &GameManager::RewardPaid)
        .field("resultSummary", &GameManager::resultSummary)
        .field("pauseOnFocusLoss", &GameManager::pauseOnFocusLoss)
        .op("GameOver", &GameManager::GameOver)
        .op("LevelComplete", &GameManager::LevelComplete)
        .op("btn_Next", &GameManager::btn_Next)
        .op("btn_MainMenu", &GameManager::btn_MainMenu)
        .op("btn_Replay", &GameManager::btn_Replay)
        .op("btn_pause", &GameManager::btn_pause)
        .op("btn_resume", &GameManager::btn_resume)
        .op("btn_moreFun", &GameManager::btn_moreFun)
        .op("SettingOn", &GameManager::SettingOn)
        .op("SetingBack", &GameManager::SetingBack)
        .op("SoundOn", &GameManager::SoundOn)
        .op("SoundOff", &GameManager::SoundOff)
        .op("GyroOn", &GameManager::GyroOn)
        .op("GyroOff", &GameManager::GyroOff)
        .op("InvertPitchOn", &GameManager::InvertPitchOn)
        .op("InvertPitchOff", &GameManager::InvertPitchOff)
        .op("ExitPanelOn", &GameManager::ExitPanelOn)
        .op("ExitYes", &GameManager::ExitYes)
        .op("ExitNo", &GameManager::ExitNo)
        .op("GiveCoin", &GameManager::GiveCoin)
        .op("GiveBullets", &GameManager::GiveBullets)
        .op("WatchAddforCoin", &GameManager::WatchAddforCoin)
        .op("WatchAddforBullets", &GameManager::WatchAddforBullets)
        .op("LevelSkip", &GameManager::LevelSkip)
        .op("AdsNotAvai", &GameManager::AdsNotAvai)
        .routine("waitGameOver", &GameManager::waitGameOver)
        .routine("waitlevelComplete", &GameManager::waitlevelComplete)
        .routine("lateMenuGo", &GameManager::lateMenuGo);
}

}  // namespace kestrel
