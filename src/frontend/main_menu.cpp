/*
 * Drives the menu scene by showing and hiding scene objects held in null-checked references.
 * Button handlers, bound by the names registered at the end, switch panels, change settings and
 * retint the switch pairs to match. Opening settings or the exit question stops the clock and the
 * matching closing handler starts it again, while play goes through a timed routine that loads the
 * level map. update() adds the keyboard way to the exit question and has to know which other
 * panels may be open. Two smaller components switch mission panels and turn an object by time or
 * by swipe.
 */
#include "frontend/main_menu.h"

#include "flight/player_controller.h"
#include "frontend/frontend_links.h"
#include "frontend/frontend_platform.h"
#include "gameplay/preferences.h"
#include "platform/app/settings.h"

#include <string>

namespace kestrel {

namespace {
// An unset reference is skipped, so a scene may leave panels out and the handlers below still run.
void setActive(const Ref<SceneObject>& o, bool on) {
    if (SceneObject* p = o.get()) p->setActive(on);
}
void tint(const Ref<Image>& i, const Color& c) {
    if (Image* p = i.get()) p->color = c;
}
}  // namespace

void MainMenuUI::start() {
    instance = this;
    FrontendPlatform& platform = FrontendPlatform::get();
    srcBtnClick = platform.addClickSource(object(), BtnClickClip);

    // A won level leaves the audio paused (GameManager::waitlevelComplete), so it is released
    // here. The clock must run too: GotoPlay waits in scaled time and would never reach its load
    // at scale 0.
    platform.setAudioPaused(false);
    Time::setTimeScale(1);

    auto prefs = Preferences::Instance();
    // Counts menu starts, this one included. An eighth start adds a log line and nothing else: 7
    // becomes 8, 8 % 8 is 0 and the line appears; 9 leaves 1 and it does not.
    prefs->RateUs = prefs->RateUs + 1;
    const int count = prefs->RateUs;
    Log::info(std::to_string(count));
    if (count % 8 == 0) Log::info("in rateus");

    setActive(Plane1, true);
    setActive(whiteHole1, true);
    setActive(BlackHole1, true);
    setActive(InfoPanel1, true);
    setActive(InfoPanel2, false);
    setActive(InfoPanel3, false);

    // Tilt steering goes off whenever the menu starts, so OnGyro has to be pressed again, while
    // volume and invert pitch are read back as they stand.
    frontend::setTiltSteering(false);
    // The switches show the state the menu starts in, so the settings panel reads
    // true when it opens: music as the run left it, tilt steering off.
    showMusic(platform.volume() > 0);
    showTilt(false);
    showInvertPitch(PlayerController::invertPitch());
}

void MainMenuUI::showMusic(bool on) {
    tint(on ? musicBtnOff : musicBtnOn, kGrey);
    tint(on ? musicBtnOn : musicBtnOff, kWhite);
}

void MainMenuUI::showTilt(bool on) {
    tint(on ? gyroBtnOff : gyroBtnOn, kGrey);
    tint(on ? gyroBtnOn : gyroBtnOff, kWhite);
}

void MainMenuUI::showInvertPitch(bool on) {
    tint(on ? invertBtnOff : invertBtnOn, kGrey);
    tint(on ? invertBtnOn : invertBtnOff, kWhite);
}

// With the source or the clip missing the press is silent, and the handler that called this
// carries on.
void MainMenuUI::PlaySound() {
    if (Component* s = srcBtnClick.get(); s && BtnClickClip) FrontendPlatform::get().playOneShot(*s, BtnClickClip);
}

void MainMenuUI::btn_Play() {
    // The latch is not cleared anywhere in this component, so a double press, or a press on the
    // other PLAY button, cannot start a second GotoPlay.
    if (playPressed_) return;
    playPressed_ = true;
    PlaySound();
    for (const Ref<Button>& b : playButtons) {
        Button* button = b.get();
        if (!button) continue;
        button->interactable = false;
        // Looks at direct children only; one without a Text, such as an icon, is passed over.
        for (const auto& child : button->object().children())
            if (auto* label = child->getComponent<Text>()) label->text = kLoadingLabel;
    }
    startRoutine("GotoPlay", GotoPlay());
}

Routine MainMenuUI::GotoPlay() {
    co_await WaitSeconds{2};
    SceneManager::load("LevelSelection");
}

// A link the settings refused is empty: its button does nothing at all (the refusal
// was logged once, when the settings were read).
void MainMenuUI::btn_More_Fun() {
    const std::string& url = Settings::current().MoreGamesUrl;
    if (url.empty()) return;
    PlaySound();
    FrontendPlatform::get().openURL(url);
}

void MainMenuUI::btn_rate_Now() {
    const std::string& url = Settings::current().RateUsUrl;
    if (url.empty()) return;
    PlaySound();
    FrontendPlatform::get().openURL(url);
}

void MainMenuUI::JetSelec() {
    setActive(MainMenuPanel, false);
    setActive(JetSelection, true);
}

// The common way back from the shop, the carousel and the mission panels. It does not ask which
// was open: it hides them all and restores TrackPad and MainMenuPanel, which openShop switches
// off. Settings and exit keep their own handlers because those also restart the clock.
void MainMenuUI::BacktoMenu() {
    setActive(TrackPad, true);
    for (auto* p : {&BulletsPanel, &DiamondPanel, &CoinPanel, &MissilesPanel}) setActive(*p, false);
    setActive(MainMenuPanel, true);
    for (auto* p : {&Missions1, &Missions2, &Missions3, &JetSelection, &PlayButton}) setActive(*p, false);
}

// `panel` must be one of the four members themselves, because the loop compares addresses.
// DiamondPanel gives false, true, false, false; a copied reference would match none and hide all
// four.
void MainMenuUI::openShop(const Ref<SceneObject>& panel) {
    setActive(TrackPad, false);
    for (auto* p : {&BulletsPanel, &DiamondPanel, &CoinPanel, &MissilesPanel}) setActive(*p, p == &panel);
    // The shop's panel stands alone: the menu's buttons beside it (MISSIONS, JETS, PLAY)
    // would show half covered. Closing the shop brings the menu back.
    setActive(MainMenuPanel, false);
    for (auto* p : {&Missions1, &Missions2, &Missions3}) setActive(*p, false);
}

void MainMenuUI::Bullets_Pane() { openShop(BulletsPanel); }
void MainMenuUI::Diamond_Pane() { openShop(DiamondPanel); }
void MainMenuUI::Coin_Pane() { openShop(CoinPanel); }
void MainMenuUI::Missiles_Pane() { openShop(MissilesPanel); }

// MainMenuPanel stays active underneath, which is why update() tests settingPanel separately.
void MainMenuUI::SettingOn() {
    Time::setTimeScale(0);
    setActive(settingPanel, true);
}

void MainMenuUI::SetingBack() {
    frontend::showInterstitial();
    Time::setTimeScale(1);
    setActive(settingPanel, false);
}

void MainMenuUI::ExitPanelOn() {
    Time::setTimeScale(0);
    setActive(ExitPanel, true);
}

void MainMenuUI::ExitYes() { FrontendPlatform::get().quit(); }

void MainMenuUI::update() {
    // Esc asks "Leave Kestrel?" as EXIT does, and a second Esc answers No. Only over the menu's
    // own buttons: the shop, jets, missions, settings (and the keys and layout screens opened
    // from them, which take Esc as a key to bind) and the notices keep their own ways back.
    if (!FrontendPlatform::get().keyDown(KeyCode::Escape)) return;
    auto shown = [](const Ref<SceneObject>& o) { return o.get() && o->activeSelf(); };
    // Tested before the main panel because ExitPanelOn leaves that panel active: without this
    // branch a second Esc would open the exit question again instead of answering No.
    if (shown(ExitPanel)) {
        ExitNo();
        return;
    }
    if (!shown(MainMenuPanel)) return;
    // Settings and the notices open without hiding MainMenuPanel, so the test above does not rule
    // them out. A new overlay of that kind has to be added here, or Esc would open the exit
    // question over it and stop the clock.
    for (const Ref<SceneObject>* p : {&settingPanel, &BulletsPanel, &DiamondPanel, &CoinPanel, &MissilesPanel,
                                      &JetSelection, &Missions1, &Missions2, &Missions3, &AdsNotAvailable,
                                      &InternetNotAvailabe, &RewardPaid})
        if (shown(*p)) return;
    ExitPanelOn();
}

void MainMenuUI::ExitNo() {
    Time::setTimeScale(1);
    setActive(ExitPanel, false);
}

// Stops at the last jet rather than wrapping: 2 + 1 shows jet 3, and 3 + 1 = 4 is cut back to 3.
void MainMenuUI::ForwarePlaneCheck(int value) {
    numbers += value;
    if (numbers >= 3) numbers = 3;
    Log::info(std::to_string(numbers));
    showJet(numbers);
}

// From jet 1 a step of 1 gives 0, which is logged as 0 and then raised to 1. The log here shows
// the number before the limit, the forward step's log the number after it.
void MainMenuUI::BackwardPlaneCheck(int value) {
    numbers -= value;
    Log::info(std::to_string(numbers));
    if (numbers <= 1) numbers = 1;
    showJet(numbers);
}

void MainMenuUI::showJet(int k) {
    // A designer's step other than 1 can leave `numbers` outside 1..3; then no jet
    // matches and all three are hidden, which is what that content asks for.
    const Ref<SceneObject>* planes[3] = {&Plane1, &Plane2, &Plane3};
    const Ref<SceneObject>* holes[3] = {&BlackHole1, &BlackHole2, &BlackHole3};
    const Ref<SceneObject>* infos[3] = {&InfoPanel1, &InfoPanel2, &InfoPanel3};
    // Jets count from 1 and the arrays from 0: k = 2 switches on index 1 in all three arrays and
    // switches off 0 and 2, so jet, hole and info panel change together.
    for (int j = 0; j < 3; ++j) {
        bool on = j + 1 == k;
        setActive(*planes[j], on);
        setActive(*holes[j], on);
        setActive(*infos[j], on);
    }
}

void MainMenuUI::adnotavailable() { setActive(AdsNotAvailable, true); }
void MainMenuUI::InternetnotAVAIL() { setActive(InternetNotAvailabe, true); }

// A notice without a Message child, or without a Text on it, is still shown with the wording it
// had. The text is written before activation, so the notice opens with the new words.
void MainMenuUI::showRewardPaid(const std::string& what) {
    SceneObject* notice = RewardPaid.get();
    if (!notice) return;
    if (SceneObject* m = notice->find("Message"))
        if (Text* t = m->getComponent<Text>()) t->text = what;
    notice->setActive(true);
}

void MainMenuUI::BackFromAdsPanel() {
    setActive(AdsNotAvailable, false);
    setActive(InternetNotAvailabe, false);
    setActive(RewardPaid, false);
}

// The switch sets volume 1 or 0, but start() reads anything above 0 as on: a volume of 0.3 set
// elsewhere lights the On image until a press replaces it.
void MainMenuUI::PlayMusic() {
    FrontendPlatform::get().setVolume(1);
    showMusic(true);
}

void MainMenuUI::StopMusic() {
    FrontendPlatform::get().setVolume(0);
    showMusic(false);
}

void MainMenuUI::OnGyro() {
    frontend::setTiltSteering(true);
    showTilt(true);
}

void MainMenuUI::InvertPitchOn() {
    PlayerController::setInvertPitch(true);
    showInvertPitch(true);
}

void MainMenuUI::InvertPitchOff() {
    PlayerController::setInvertPitch(false);
    showInvertPitch(false);
}

void MainMenuUI::OffGyro() {
    frontend::setTiltSteering(false);
    showTilt(false);
}

// At most one of the three panels is asked to show. 0 matches none and hides them all, which is
// how BacktoMission uses it.
void MissionsSelect::show(int k) {
    setActive(Missions1, k == 1);
    setActive(Missions2, k == 2);
    setActive(Missions3, k == 3);
}
void MissionsSelect::Miss1() { show(1); }
void MissionsSelect::Miss2() { show(2); }
void MissionsSelect::Miss3() { show(3); }
void MissionsSelect::BacktoMission() { show(0); }

void CameraRotator::update() {
    const float axis = FrontendPlatform::get().axis("Mouse X");
    if (axis != 0) {
        // A swipe axis of 0.5 at the default speedTouch of 2 contributes 1 degree. yaw keeps the
        // sum over swipe frames and is not fed by the timed turn below, so heading() does not
        // report that turn.
        yaw += axis * speedTouch + transform().rotation().x * Time::deltaTime();
        transform().setRotation(math::euler(0, yaw, 0));
    } else {
        // Multiplying by the frame time keeps the turn independent of the frame rate: 30 degrees
        // per second over a 0.02 s frame is 0.6 degrees.
        transform().rotate(math::kUp, speedRotator * Time::deltaTime(), Space::Self);
    }
}

// Content refers to these strings, so a C++ member can be renamed freely but its string cannot
// without changing the content too. A new panel reference needs a field line here to be filled
// from content; left unset, setActive passes over it. Friendship with MainMenuUI gives access to
// the private GotoPlay.
void registerMainMenuComponents() {
    auto t = ComponentRegistry::add<MainMenuUI>("MainMenuUI");
    t.field("gyroBtnOn", &MainMenuUI::gyroBtnOn)
        .field("gyroBtnOff", &MainMenuUI::gyroBtnOff)
        .field("invertBtnOn", &MainMenuUI::invertBtnOn)
        .field("invertBtnOff", &MainMenuUI::invertBtnOff)
        .field("musicBtnOn", &MainMenuUI::musicBtnOn)
        .field("musicBtnOff", &MainMenuUI::musicBtnOff)
        .field("BtnClickClip", &MainMenuUI::BtnClickClip)
        .field("MainMenuPanel", &MainMenuUI::MainMenuPanel)
        .field("BulletsPanel", &MainMenuUI::BulletsPanel)
        .field("DiamondPanel", &MainMenuUI::DiamondPanel)
        .field("CoinPanel", &MainMenuUI::CoinPanel)
        .field("MissilesPanel", &MainMenuUI::MissilesPanel)
        .field("JetSelection", &MainMenuUI::JetSelection)
        .field("Missions1", &MainMenuUI::Missions1)
        .field("Missions2", &MainMenuUI::Missions2)
        .field("Missions3", &MainMenuUI::Missions3)
        .field("TrackPad", &MainMenuUI::TrackPad)
        .field("settingPanel", &MainMenuUI::settingPanel)
        .field("ExitPanel", &MainMenuUI::ExitPanel)
        .field("Plane1", &MainMenuUI::Plane1)
        .field("Plane2", &MainMenuUI::Plane2)
        .field("Plane3", &MainMenuUI::Plane3)
        .field("InfoPanel1", &MainMenuUI::InfoPanel1)
        .field("InfoPanel2", &MainMenuUI::InfoPanel2)
        .field("InfoPanel3", &MainMenuUI::InfoPanel3)
        .field("whiteHole1", &MainMenuUI::whiteHole1)
        .field("whiteHole2", &MainMenuUI::whiteHole2)
        .field("whiteHole3", &MainMenuUI::whiteHole3)
        .field("BlackHole1", &MainMenuUI::BlackHole1)
        .field("BlackHole2", &MainMenuUI::BlackHole2)
        .field("BlackHole3", &MainMenuUI::BlackHole3)
        .field("PlayButton", &MainMenuUI::PlayButton)
        .field("playButtons", &MainMenuUI::playButtons)
        .field("AdsNotAvailable", &MainMenuUI::AdsNotAvailable)
        .field("InternetNotAvailabe", &MainMenuUI::InternetNotAvailabe)
        .field("RewardPaid", &MainMenuUI::RewardPaid);
    // Handlers that content calls by name; the carousel step arrives as the int argument of the
    // two PlaneCheck handlers. showRewardPaid is not in the list, being an entry point for C++
    // code.
    t.op("btn_Play", &MainMenuUI::btn_Play)
        .op("btn_More_Fun", &MainMenuUI::btn_More_Fun)
        .op("btn_rate_Now", &MainMenuUI::btn_rate_Now)
        .op("JetSelec", &MainMenuUI::JetSelec)
        .op("BacktoMenu", &MainMenuUI::BacktoMenu)
        .op("Bullets_Pane", &MainMenuUI::Bullets_Pane)
        .op("Diamond_Pane", &MainMenuUI::Diamond_Pane)
        .op("Coin_Pane", &MainMenuUI::Coin_Pane)
        .op("Missiles_Pane", &MainMenuUI::Missiles_Pane)
        .op("SettingOn", &MainMenuUI::SettingOn)
        .op("SetingBack", &MainMenuUI::SetingBack)
        .op("ExitPanelOn", &MainMenuUI::ExitPanelOn)
        .op("ExitYes", &MainMenuUI::ExitYes)
        .op("ExitNo", &MainMenuUI::ExitNo)
        .op("ForwarePlaneCheck", &MainMenuUI::ForwarePlaneCheck)
        .op("BackwardPlaneCheck", &MainMenuUI::BackwardPlaneCheck)
        .op("adnotavailable", &MainMenuUI::adnotavailable)
        .op("InternetnotAVAIL", &MainMenuUI::InternetnotAVAIL)
        .op("BackFromAdsPanel", &MainMenuUI::BackFromAdsPanel)
        .op("PlayMusic", &MainMenuUI::PlayMusic)
        .op("StopMusic", &MainMenuUI::StopMusic)
        .op("OnGyro", &MainMenuUI::OnGyro)
        .op("OffGyro", &MainMenuUI::OffGyro)
        .op("InvertPitchOn", &MainMenuUI::InvertPitchOn)
        .op("InvertPitchOff", &MainMenuUI::InvertPitchOff)
        .op("PlaySound", &MainMenuUI::PlaySound)
        .routine("GotoPlay", &MainMenuUI::GotoPlay);

    ComponentRegistry::add<MissionsSelect>("MissionsSelect")
        .field("Missions1", &MissionsSelect::Missions1)
        .field("Missions2", &MissionsSelect::Missions2)
        .field("Missions3", &MissionsSelect::Missions3)
        .op("Miss1", &MissionsSelect::Miss1)
        .op("Miss2", &MissionsSelect::Miss2)
        .op("Miss3", &MissionsSelect::Miss3)
        .op("BacktoMission", &MissionsSelect::BacktoMission);

    ComponentRegistry::add<CameraRotator>("CameraRotator")
        .field("speedRotator", &CameraRotator::speedRotator)
        .field("speedTouch", &CameraRotator::speedTouch);
}

}  // namespace kestrel
