#pragma once
// The main menu: its panels, the three-jet carousel, the music and tilt switches,
// the two store links, the exit confirmation, the rate-us counter and the way on
// to the level map. MissionsSelect switches the three mission panels;
// CameraRotator turns the shown jet and follows horizontal swipes.
//
// The settings and exit panels stop the clock (time scale 0) while open, so a play
// pressed behind them waits until they close: GotoPlay counts scaled time.

#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/ui/widgets.h"

#include <memory>
#include <vector>

namespace kestrel {

class MainMenuUI : public Component {
public:
    Ref<Image> gyroBtnOn;
    Ref<Image> gyroBtnOff;
    Ref<Image> musicBtnOn;
    Ref<Image> musicBtnOff;
    Ref<Image> invertBtnOn;  // the Invert pitch switch (stored: PlayerController::kInvertPitchKey)
    Ref<Image> invertBtnOff;
    std::shared_ptr<AudioClip> BtnClickClip;

    Ref<SceneObject> MainMenuPanel, BulletsPanel, DiamondPanel, CoinPanel, MissilesPanel, JetSelection;
    Ref<SceneObject> Missions1, Missions2, Missions3, TrackPad, settingPanel, ExitPanel;
    Ref<SceneObject> Plane1, Plane2, Plane3;
    Ref<SceneObject> InfoPanel1, InfoPanel2, InfoPanel3;
    Ref<SceneObject> whiteHole1, whiteHole2, whiteHole3, BlackHole1, BlackHole2, BlackHole3;
    Ref<SceneObject> PlayButton;
    // The menu's PLAY buttons (the menu's own and the hangar's): pressed, each answers at
    // once, dimmed and reading kLoadingLabel, while the map loads; a second press does nothing.
    std::vector<Ref<Button>> playButtons;
    static constexpr const char* kLoadingLabel = "LOADING...";
    Ref<SceneObject> AdsNotAvailable, InternetNotAvailabe;
    // The notice of what a watched advertisement paid; its child "Message" holds the text.
    Ref<SceneObject> RewardPaid;

    // The jet shown, 1..3 with steps of 1. Lives for the run: entering the menu
    // again shows jet 1 but keeps this.
    static inline int numbers = 1;
    // The menu that started last; null once its scene is gone.
    static inline Ref<MainMenuUI> instance;

    // Grey (200, 200, 200, 128) and white, out of 255: the switch tints.
    static constexpr Color kGrey{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 128 / 255.0f};
    static constexpr Color kWhite{1, 1, 1, 1};

    void start() override;
    void update() override;

    void btn_Play();
    void btn_More_Fun();
    void btn_rate_Now();
    void JetSelec();
    void BacktoMenu();
    void Bullets_Pane();
    void Diamond_Pane();
    void Coin_Pane();
    void Missiles_Pane();
    void SettingOn();
    void SetingBack();
    void ExitPanelOn();
    void ExitYes();
    void ExitNo();
    void ForwarePlaneCheck(int value);
    void BackwardPlaneCheck(int value);
    void adnotavailable();
    void showRewardPaid(const std::string& what);
    void InternetnotAVAIL();
    void BackFromAdsPanel();
    void PlayMusic();
    void StopMusic();
    void OnGyro();
    void OffGyro();
    void InvertPitchOn();
    void InvertPitchOff();
    void PlaySound();

private:
    friend void registerMainMenuComponents();
    Routine GotoPlay();
    // Tints the pair of switch buttons: the one that is in force white, the other grey.
    void showMusic(bool on);
    void showTilt(bool on);
    void showInvertPitch(bool on);
    void showJet(int k);
    void openShop(const Ref<SceneObject>& panel);

    Ref<Component> srcBtnClick;  // the click's sound source (FrontendPlatform::addClickSource)
    bool playPressed_ = false;
};

class MissionsSelect : public Component {
public:
    Ref<SceneObject> Missions1, Missions2, Missions3;

    void Miss1();
    void Miss2();
    void Miss3();
    void BacktoMission();

private:
    void show(int k);
};

// A turntable: turns its object about its own vertical axis at `speedRotator`
// degrees per second; a horizontal swipe ("Mouse X") sets the heading instead.
class CameraRotator : public Component {
public:
    float speedRotator = 0;
    float speedTouch = 2;  // degrees per unit of the swipe axis

    float heading() const { return yaw; }
    void update() override;

private:
    float yaw = 0;
};

void registerMainMenuComponents();

}  // namespace kestrel
