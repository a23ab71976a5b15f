#pragma once
// The controller of the gameplay scene's screens and outcome: turns a won or
// lost level into its result panel, stores progress when a level is won, and
// carries every button of the gameplay screens (next, replay, menu, pause,
// settings with music and tilt toggles, the exit dialog, reward requests).
//
// Outcome: the first of GameOver and LevelComplete decides. Each sets its own
// flag even when the other came first, and neither flag is ever cleared, so
// each panel shows at most once and never both.

#include "platform/core/core.h"
#include "platform/core/platform.h"

#include <cstdint>

namespace kestrel {

class LevelManager;

class GameManager : public Component {
public:
    // The colour of a toggle's inactive side; the active side is opaque white.
    static constexpr Color kDimmed{200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 128.0f / 255.0f};
    // Levels there are when the scene has no level manager to say so.
    static constexpr int kDefaultLevelCount = 24;

    Ref<SceneObject> gyroBtnOn;   // image widgets of the settings panel's toggles
    Ref<SceneObject> gyroBtnOff;
    Ref<SceneObject> musicBtnOn;
    Ref<SceneObject> musicBtnOff;
    Ref<SceneObject> invertBtnOn;  // the Invert pitch switch (stored: PlayerController::kInvertPitchKey)
    Ref<SceneObject> invertBtnOff;
    Ref<SceneObject> pnLevelComplete;
    Ref<SceneObject> pnGamePlay;  // the in-flight screen: controls and counters
    Ref<SceneObject> pnGameOver;
    Ref<SceneObject> pnPause;
    Ref<SceneObject> nextButton;
    Ref<SceneObject> pnPleaseWait;  // hidden when the scene starts
    Ref<LevelManager> levelManager;
    Ref<SceneObject> levelComp;  // the level-complete headline
    Ref<SceneObject> GameComp;   // the game-complete headline, after the last level
    Ref<SceneObject> settingPanel;
    Ref<SceneObject> Music;  // the background music player: active means music plays
    Ref<SceneObject> ExitPanel;
    Ref<SceneObject> AdsNotAvailable;
    Ref<SceneObject> InternetNotAvailable;
    // The notice of what a watched advertisement paid; its child "Message" holds the text.
    Ref<SceneObject> RewardPaid;
    // The result panel's line: kills, coins earned in the level and time left.
    Ref<SceneObject> resultSummary;
    // Pause when the window, app or browser tab goes to the background (the platform
    // decides the default).
    bool pauseOnFocusLoss = platform::kPauseOnFocusLoss;

    // Tilt steering: read by the player's control every frame; not stored.
    static inline bool gyroSettings = true;
    // The running gameplay scene's manager; null once its scene is gone.
    static inline Ref<GameManager> instance;

    void GameOver();
    // The player's jet went down (crashed: into the ground): the game-over panel waits
    // deathPanelDelay for the wreck's fall and names the cause. GameOver follows.
    void PlayerKilled(bool crashed);
    Ref<SceneObject> causeText;    // text widget on the game-over panel: why the level was lost
    float deathPanelDelay = 1.5f;  // seconds
    // The cause the game-over panel names: "Shot down", "Crashed into the ground", "Out of time".
    std::string lossCause() const;
    bool playerCrashed() const { return killed_ && crashed_; }
    void LevelComplete();

    void btn_Next();
    void btn_MainMenu();
    void btn_Replay();
    void btn_pause();
    void btn_resume();
    void btn_moreFun();
    void SettingOn();
    void SetingBack();
    void SoundOn();
    void SoundOff();
    void GyroOn();
    void GyroOff();
    void InvertPitchOn();
    void InvertPitchOff();
    void ExitPanelOn();
    void ExitYes();
    void ExitNo();
    void GiveCoin();
    void GiveBullets(int value2);
    void WatchAddforCoin();
    void WatchAddforBullets(int value3);
    void LevelSkip();
    void AdsNotAvai();

    Routine waitGameOver();
    Routine waitlevelComplete();
    Routine lateMenuGo();

    void start() override;
    void update() override;

    int levelCount() const;
    bool isGameOverCalled() const { return isOver; }
    bool isLevelCompleteCalled() const { return isCompleted; }
    int32_t bulletsTotal() const { return Bullets; }

private:
    bool pausePanelShown() const;
    // Back from a dialog: the game runs again unless the pause panel is still open.
    void resumeUnlessPaused();
    void showInvertPitch(bool on);
    // Settings, the exit dialog and the pause panel close; the game runs.
    void closeStoppingPanels();

    bool isCompleted = false;
    bool isOver = false;
    bool killed_ = false;
    bool crashed_ = false;
    int32_t Bullets = 0;
    bool hadFocus = true;
    int32_t coinsAtStart = 0;
};

void registerGameManager();

}  // namespace kestrel
