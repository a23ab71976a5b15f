/*
 * Calls the menu controller's methods directly and checks the panels, tints, clock, stored
 * settings and scene requests that follow. MainMenuTest::build assembles a scene, wires the
 * controller's references and steps one frame, so the controller's start has run before a test
 * presses anything. Some state outlives a controller, such as the static jet index, the tilt flag,
 * the preference store and the installed settings; tests set it before build where the start's
 * handling of it matters. Sounds, opened links, quits and key presses go through the fixture's
 * platform, whose fields record or supply them.
 */
#include "frontend/frontend_fixture.h"
#include "frontend/frontend_links.h"
#include "flight/player_controller.h"
#include "frontend/main_menu.h"
#include "economy/reward_payment.h"
#include "gameplay/game_manager.h"
#include "gameplay/preferences.h"
#include "platform/app/settings.h"
#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kestrel;
using kestrel::test::FrontendTest;

namespace {

// The menu's scene as content would build it: every panel and jet an object of its own.
class MainMenuTest : public FrontendTest {
protected:
    // The references are wired before the closing step, because that step runs the controller's
    // start, which already switches jets and tints buttons.
    MainMenuUI* build() {
        SceneObject& root = world.object("MainMenu");
        auto obj = [&](const char* name, bool active = true) {
            SceneObject& o = world.object(name, &root);
            o.setActive(active);
            return Ref<SceneObject>(&o);
        };
        auto img = [&](const char* name) { return Ref<Image>(&world.object(name, &root).addComponent<Image>()); };
        MainMenuUI& m = world.object("Controller").addComponent<MainMenuUI>();
        m.gyroBtnOn = img("GyroOn");
        m.gyroBtnOff = img("GyroOff");
        m.musicBtnOn = img("MusicOn");
        m.musicBtnOff = img("MusicOff");
        m.invertBtnOn = img("InvertOn");
        m.invertBtnOff = img("InvertOff");
        m.MainMenuPanel = obj("MainMenuPanel");
        m.BulletsPanel = obj("BulletsPanel", false);
        m.DiamondPanel = obj("DiamondPanel", false);
        m.CoinPanel = obj("CoinPanel", false);
        m.MissilesPanel = obj("MissilesPanel", false);
        m.JetSelection = obj("JetSelection", false);
        m.Missions1 = obj("Missions1", false);
        m.Missions2 = obj("Missions2", false);
        m.Missions3 = obj("Missions3", false);
        m.TrackPad = obj("TrackPad");
        m.settingPanel = obj("settingPanel", false);
        m.ExitPanel = obj("ExitPanel", false);
        // The scene shows jet 3's objects at first, so the start's own choice shows.
        m.Plane1 = obj("Plane1", false);
        m.Plane2 = obj("Plane2", false);
        m.Plane3 = obj("Plane3");
        m.InfoPanel1 = obj("InfoPanel1", false);
        m.InfoPanel2 = obj("InfoPanel2");
        m.InfoPanel3 = obj("InfoPanel3");
        m.whiteHole1 = obj("whiteHole1", false);
        m.whiteHole2 = obj("whiteHole2", false);
        m.whiteHole3 = obj("whiteHole3");
        m.BlackHole1 = obj("BlackHole1", false);
        m.BlackHole2 = obj("BlackHole2", false);
        m.BlackHole3 = obj("BlackHole3");
        m.PlayButton = obj("PlayButton");
        m.AdsNotAvailable = obj("AdsNotAvailable", false);
        m.InternetNotAvailabe = obj("InternetNotAvailabe", false);
        world.step();
        return &m;
    }
    // Which jet's plane, black hole and information panel are shown: 1..3, 0 for
    // none, -1 when the three kinds disagree.
    static int shownJet(const MainMenuUI& m) {
        // One row per jet, one column per kind. A jet counts as shown only with all three on; one
        // or two on, or a second complete row, gives -1. Directly after build the result is -1,
        // since the scene's Plane3 and BlackHole3 are still on while InfoPanel3 is off.
        const Ref<SceneObject>* sets[3][3] = {{&m.Plane1, &m.BlackHole1, &m.InfoPanel1},
                                              {&m.Plane2, &m.BlackHole2, &m.InfoPanel2},
                                              {&m.Plane3, &m.BlackHole3, &m.InfoPanel3}};
        int shown = 0;
        for (int j = 0; j < 3; ++j) {
            int on = 0;
            for (auto* o : sets[j]) on += (*o)->activeSelf();
            if (on == 3) {
                if (shown) return -1;
                shown = j + 1;
            } else if (on != 0) {
                return -1;
            }
        }
        return shown;
    }
};

TEST_F(MainMenuTest, StartShowsJetOneAndKeepsTheCarouselIndex) {
    // numbers is static and so outlives a controller. Setting it to 3 tells a start that keeps the
    // index from one that resets it to 1 to match the jet shown.
    MainMenuUI::numbers = 3;
    MainMenuUI* m = build();
    EXPECT_EQ(MainMenuUI::instance.get(), m);
    EXPECT_TRUE(m->Plane1->activeSelf());
    EXPECT_TRUE(m->whiteHole1->activeSelf());
    EXPECT_TRUE(m->BlackHole1->activeSelf());
    EXPECT_TRUE(m->InfoPanel1->activeSelf());
    EXPECT_FALSE(m->InfoPanel2->activeSelf());
    EXPECT_FALSE(m->InfoPanel3->activeSelf());
    // Plane3 and BlackHole3 are the scene's: the start does not touch them.
    EXPECT_TRUE(m->Plane3->activeSelf());
    EXPECT_EQ(MainMenuUI::numbers, 3);
    EXPECT_TRUE(m->whiteHole3->activeSelf());
}

// One run of carousel presses from a given index, with the jet and the exact log texts expected.
// The name becomes part of the test's name, so it must be unique and free of spaces.
struct CarouselCase {
    const char* name;
    int startNumbers;
    std::vector<int> steps;  // > 0: forward by 1, < 0: back by 1
    int expectJet;
    std::vector<std::string> expectLog;
};

class CarouselTest : public MainMenuTest, public ::testing::WithParamInterface<CarouselCase> {};

TEST_P(CarouselTest, StepsAndClamps) {
    const CarouselCase& c = GetParam();
    MainMenuUI::numbers = c.startNumbers;
    MainMenuUI* m = build();
    // The start logs too, so its entries are dropped before the exact comparison below.
    Log::clearEntries();
    for (int s : c.steps) {
        if (s > 0) m->ForwarePlaneCheck(1);
        else m->BackwardPlaneCheck(1);
    }
    EXPECT_EQ(shownJet(*m), c.expectJet);
    EXPECT_EQ(MainMenuUI::numbers, c.expectJet);
    EXPECT_EQ(test::TestWorld::logTexts(), c.expectLog);
}

// The expected logs fix where the clamp falls: forward from 3 logs the clamped 3, while back from
// 1 logs 0 before the index returns to 1. UpAndDown goes to 2, 1, 0 (held to 1) and 2; without the
// hold its last text would be 1.
INSTANTIATE_TEST_SUITE_P(
    MainMenu, CarouselTest,
    ::testing::Values(CarouselCase{"ForwardThrice", 1, {1, 1, 1}, 3, {"2", "3", "3"}},
                      CarouselCase{"BackFromOneLogsZero", 1, {-1}, 1, {"0"}},
                      CarouselCase{"KeptThreeForward", 3, {1}, 3, {"3"}},
                      CarouselCase{"KeptThreeBack", 3, {-1}, 2, {"2"}},
                      CarouselCase{"UpAndDown", 1, {1, -1, -1, 1}, 2, {"2", "1", "0", "2"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(MainMenuTest, AStepOtherThanOneHidesEveryJetRatherThanIndexingPastThree) {
    MainMenuUI::numbers = 1;
    MainMenuUI* m = build();
    m->ForwarePlaneCheck(-5);  // numbers -4: no jet matches
    EXPECT_EQ(MainMenuUI::numbers, -4);
    EXPECT_EQ(shownJet(*m), 0);
    // -4 - 1 = -5 is below 1, so the lower clamp brings the index back to jet 1.
    m->BackwardPlaneCheck(1);
    EXPECT_EQ(shownJet(*m), 1);
}

TEST_F(MainMenuTest, RateUsCountsEveryEntryAndLogsAtMultiplesOfEight) {
    std::vector<int> rateUsLogged;
    // The first entry stores 2, so entry n stores n + 1: entries 7 and 15 reach 8 and 16, and the
    // 17th ends at 18, short of 24.
    for (int entry = 1; entry <= 17; ++entry) {
        Log::clearEntries();
        // Each entry to the menu is a new controller; the store stays.
        SceneObject& o = world.object("Controller");
        // No reference is wired here, so the start also has to run with its panels and buttons
        // unset.
        o.addComponent<MainMenuUI>();
        world.step();
        world.scene().destroy(&o);
        world.step();
        const int count = PrefStore::GetInt("rateUs");
        EXPECT_EQ(count, entry + 1);
        EXPECT_TRUE(test::TestWorld::logged(std::to_string(count)));
        if (test::TestWorld::logged("in rateus")) rateUsLogged.push_back(count);
    }
    EXPECT_EQ(rateUsLogged, (std::vector<int>{8, 16}));
    // The record's eight keys were all written with the first save.
    for (const char* k : {"level", "levelUnlock", "score", "swordSelected", "sword1Unlock", "sword2Unlock", "control"})
        EXPECT_TRUE(PrefStore::HasKey(k)) << k;
}

TEST_F(MainMenuTest, StartResetsTheClockAudioPauseAndTiltFlag) {
    // Each value is set to the opposite of what the start must leave, so a start that skipped one
    // would fail a check.
    Time::setTimeScale(0);
    platform.audioPaused = true;
    frontend::setTiltSteering(true);
    build();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(platform.audioPaused);
    EXPECT_FALSE(frontend::tiltSteering());
    EXPECT_FALSE(GameManager::gyroSettings);  // the flag the player's control reads
}

// The switches read true when the settings panel opens: music as the run left it
// (muted on an earlier visit, or not), tilt off because the start turns it off.
TEST_F(MainMenuTest, StartTintsTheSwitchesToTheStateInForce) {
    // White marks the choice in force and grey the other. A master volume of 0 stands for muted
    // music. Tilt is switched on again in each round, so the grey On button shows the start's own
    // reset.
    for (bool musicOn : {false, true}) {
        SCOPED_TRACE(musicOn ? "music on" : "music muted before");
        platform.masterVolume = musicOn ? 1.0f : 0.0f;
        frontend::setTiltSteering(true);
        MainMenuUI* m = build();
        EXPECT_EQ(m->musicBtnOn->color, musicOn ? MainMenuUI::kWhite : MainMenuUI::kGrey);
        EXPECT_EQ(m->musicBtnOff->color, musicOn ? MainMenuUI::kGrey : MainMenuUI::kWhite);
        EXPECT_EQ(m->gyroBtnOn->color, MainMenuUI::kGrey);
        EXPECT_EQ(m->gyroBtnOff->color, MainMenuUI::kWhite);
    }
}

// The Invert pitch switch shows the stored setting when the menu opens, and stores each press.
TEST_F(MainMenuTest, InvertPitchSwitchShowsAndStoresTheSetting) {
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored on" : "stored off");
        // Stored before build, because the start tints the switch from it. The rounds press On
        // from both states, so a press that merely toggled would fail in the stored-on round.
        PlayerController::setInvertPitch(stored);
        MainMenuUI* m = build();
        EXPECT_EQ(m->invertBtnOn->color, stored ? MainMenuUI::kWhite : MainMenuUI::kGrey);
        EXPECT_EQ(m->invertBtnOff->color, stored ? MainMenuUI::kGrey : MainMenuUI::kWhite);
        m->InvertPitchOn();
        EXPECT_TRUE(PlayerController::invertPitch());
        EXPECT_EQ(m->invertBtnOn->color, MainMenuUI::kWhite);
        m->InvertPitchOff();
        EXPECT_FALSE(PlayerController::invertPitch());
        EXPECT_EQ(m->invertBtnOn->color, MainMenuUI::kGrey);
        EXPECT_EQ(m->invertBtnOff->color, MainMenuUI::kWhite);
    }
}

// The press is taken at once: the PLAY buttons read LOADING and take no second press
// while the map loads two seconds later.
TEST_F(MainMenuTest, PlayAnswersAtOnceThenOpensTheLevelMapTwoSecondsLater) {
    MainMenuUI* m = build();
    Text* labels[2] = {};
    for (int k = 0; k < 2; ++k) {
        SceneObject& o = world.object(k == 0 ? "Play" : "HangarPlay");
        // The buttons are added after the start has run, so btn_Play has to go through the list at
        // the press. Each label is a child of its button.
        m->playButtons.push_back(Ref<Button>(&o.addComponent<Button>()));
        labels[k] = &world.object("Label", &o).addComponent<Text>();
        labels[k]->text = "PLAY";
    }
    m->btn_Play();
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(labels[k]->text, MainMenuUI::kLoadingLabel);
        EXPECT_FALSE(m->playButtons[k]->interactable);
    }
    world.stepSeconds(1.0);
    // Called directly, so the button's interactable flag does not stop it. A wait begun afresh
    // here would end at 3 s, and the check at 2.1 s would fail.
    m->btn_Play();  // a second tap: the first wait still runs out at 2 s
    world.stepSeconds(0.9);
    EXPECT_EQ(loaded(), "");
    world.stepSeconds(0.2);
    EXPECT_EQ(loaded(), "LevelSelection");
}

// Play pressed behind a panel that stopped the clock waits until the panel closes.
struct PausedPanelCase {
    const char* name;
    // The opener must leave the time scale at 0 and the closer must put it back to 1; the test
    // checks both.
    void (MainMenuUI::*open)();
    void (MainMenuUI::*close)();
};

class PlayDuringPausedPanelTest : public MainMenuTest, public ::testing::WithParamInterface<PausedPanelCase> {};

TEST_P(PlayDuringPausedPanelTest, WaitRunsOutOnlyAfterTheClose) {
    MainMenuUI* m = build();
    (m->*GetParam().open)();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    m->btn_Play();
    // Frames still run, but at scale 0 no game time passes, so the two-second wait is untouched
    // after ten seconds. After the close it needs its full length: nothing at 1.9 s, the map by
    // 2.1 s.
    world.stepSeconds(10);
    EXPECT_EQ(loaded(), "");
    (m->*GetParam().close)();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    world.stepSeconds(1.9);
    EXPECT_EQ(loaded(), "");
    world.stepSeconds(0.2);
    EXPECT_EQ(loaded(), "LevelSelection");
}

INSTANTIATE_TEST_SUITE_P(MainMenu, PlayDuringPausedPanelTest,
                         ::testing::Values(PausedPanelCase{"Settings", &MainMenuUI::SettingOn, &MainMenuUI::SetingBack},
                                           PausedPanelCase{"Exit", &MainMenuUI::ExitPanelOn, &MainMenuUI::ExitNo}),
                         [](const auto& info) { return info.param.name; });

TEST_F(MainMenuTest, ShopPanelsOpenOneAtATimeAndBackToMenuClosesThem) {
    MainMenuUI* m = build();
    m->JetSelec();
    EXPECT_FALSE(m->MainMenuPanel->activeSelf());
    EXPECT_TRUE(m->JetSelection->activeSelf());
    // Shown by hand, so that Diamond_Pane has a missions panel to close.
    m->Missions2->setActive(true);

    m->Diamond_Pane();
    EXPECT_FALSE(m->TrackPad->activeSelf());
    EXPECT_TRUE(m->DiamondPanel->activeSelf());
    EXPECT_FALSE(m->MainMenuPanel->activeSelf());  // not half covered beside the shop
    EXPECT_FALSE(m->Missions2->activeSelf());
    EXPECT_TRUE(m->JetSelection->activeSelf());  // left as it was

    m->Missiles_Pane();
    EXPECT_FALSE(m->DiamondPanel->activeSelf());
    EXPECT_TRUE(m->MissilesPanel->activeSelf());
    // Opened only so that Coin_Pane has another shop panel to close.
    m->Bullets_Pane();
    m->Coin_Pane();
    EXPECT_TRUE(m->CoinPanel->activeSelf());
    EXPECT_FALSE(m->BulletsPanel->activeSelf());

    m->BacktoMenu();
    EXPECT_TRUE(m->TrackPad->activeSelf());
    // PlayButton was built active, so BacktoMenu has to hide it along with the panels. The printed
    // name tells which object stayed on.
    for (auto* p : {&m->BulletsPanel, &m->DiamondPanel, &m->CoinPanel, &m->MissilesPanel, &m->JetSelection,
                    &m->PlayButton, &m->Missions1, &m->Missions2, &m->Missions3})
        EXPECT_FALSE((*p)->activeSelf()) << (*p)->name();
    EXPECT_TRUE(m->MainMenuPanel->activeSelf());
}

TEST_F(MainMenuTest, SwitchesTintTheirButtonsAndSetVolumeAndTilt) {
    MainMenuUI* m = build();
    m->StopMusic();
    EXPECT_EQ(platform.masterVolume, 0.0f);
    EXPECT_EQ(m->musicBtnOn->color, MainMenuUI::kGrey);
    EXPECT_EQ(m->musicBtnOff->color, MainMenuUI::kWhite);
    m->PlayMusic();
    EXPECT_EQ(platform.masterVolume, 1.0f);
    EXPECT_EQ(m->musicBtnOff->color, MainMenuUI::kGrey);
    EXPECT_EQ(m->musicBtnOn->color, MainMenuUI::kWhite);

    m->OnGyro();
    EXPECT_TRUE(GameManager::gyroSettings);
    EXPECT_EQ(m->gyroBtnOff->color, MainMenuUI::kGrey);
    EXPECT_EQ(m->gyroBtnOn->color, MainMenuUI::kWhite);
    m->OffGyro();
    EXPECT_FALSE(frontend::tiltSteering());
    EXPECT_EQ(m->gyroBtnOn->color, MainMenuUI::kGrey);
    EXPECT_EQ(m->gyroBtnOff->color, MainMenuUI::kWhite);
    // Colour channels run from 0 to 1; times 255 they give 200 for red and a half-transparent 128
    // for alpha.
    EXPECT_NEAR(MainMenuUI::kGrey.r * 255, 200, 1e-3);
    EXPECT_NEAR(MainMenuUI::kGrey.a * 255, 128, 1e-3);
}

TEST_F(MainMenuTest, NoticesShowFromTheRewardPaymentAndCloseTogether) {
    MainMenuUI* m = build();
    // The reward payment reaches the menu through this link, which must be set once the menu has
    // started. It is asserted first because the next line calls it.
    ASSERT_TRUE(economy::RewardLinks::showAdNotAvailable);
    EXPECT_TRUE(economy::RewardLinks::showAdNotAvailable());
    EXPECT_TRUE(m->AdsNotAvailable->activeSelf());
    m->InternetnotAVAIL();
    EXPECT_TRUE(m->InternetNotAvailabe->activeSelf());
    m->BackFromAdsPanel();
    EXPECT_FALSE(m->AdsNotAvailable->activeSelf());
    EXPECT_FALSE(m->InternetNotAvailabe->activeSelf());
}

// A tiny clip: the menu clicks only with one set.
std::shared_ptr<AudioClip> clickClip() { return std::make_shared<AudioClip>(8000, 1, std::vector<float>(8, 0.0f)); }

TEST_F(MainMenuTest, StoreLinksOpenTheSettingsLinksInTheBrowserWithAClick) {
    MainMenuUI* m = build();
    m->BtnClickClip = clickClip();
    // Once the start has run there is exactly one click source, on the controller's own object.
    // The clip is set after that, so it has to be looked up at the press.
    ASSERT_EQ(platform.clickSourcesAdded, (std::vector<const SceneObject*>{&m->object()}));
    m->btn_rate_Now();
    m->btn_More_Fun();
    EXPECT_EQ(platform.openedUrls, (std::vector<std::string>{Settings::current().RateUsUrl, Settings::current().MoreGamesUrl}));
    EXPECT_EQ(platform.clicksPlayed, 2);
}

// A link the settings refused is empty: its button opens nothing and plays nothing.
TEST_F(MainMenuTest, AStoreLinkTheSettingsRefusedMakesItsButtonDoNothing) {
    const Settings before = Settings::current();
    Settings s = Settings::parse(R"({"links": {"RateUsUrl": "http://x.com/store/apps/details?id=a"}})", "s.json");
    // Checked before install, so a failure here ends the test with the installed settings
    // untouched.
    ASSERT_EQ(s.RateUsUrl, "");
    Settings::install(s);
    MainMenuUI* m = build();
    m->BtnClickClip = clickClip();
    Log::clearEntries();
    m->btn_rate_Now();
    EXPECT_TRUE(platform.openedUrls.empty());
    EXPECT_EQ(platform.clicksPlayed, 0);
    // The message is built only when the check fails, so front() is not called on an empty log.
    EXPECT_TRUE(Log::entries().empty()) << Log::entries().front().text;
    m->btn_More_Fun();  // the other link still opens
    Settings::install(before);
    // Compared with s, because the earlier settings are back in force by now.
    EXPECT_EQ(platform.openedUrls, (std::vector<std::string>{s.MoreGamesUrl}));
    EXPECT_EQ(platform.clicksPlayed, 1);
}

TEST_F(MainMenuTest, ExitYesQuitsTheApplication) {
    MainMenuUI* m = build();
    m->ExitYes();
    EXPECT_EQ(platform.quits, 1);
}

// Esc over the menu's own buttons asks to leave, and a second Esc answers No.
TEST_F(MainMenuTest, EscOpensTheExitQuestionAndASecondEscAnswersNo) {
    MainMenuUI* m = build();
    // The key stays in the platform's list for both frames, and each step takes it as a fresh
    // press: the first opens the panel and the second closes it.
    platform.keysDown = {KeyCode::Escape};
    world.step();
    EXPECT_TRUE(m->ExitPanel->activeSelf());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    world.step();
    EXPECT_FALSE(m->ExitPanel->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(platform.quits, 0);
}

// Over anything else the menu shows, Esc leaves the way back to that panel's own buttons: the
// keys screen opened from the settings takes Esc as a key to bind.
class EscOverAPanelTest : public MainMenuTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EscOverAPanelTest, OpensNoExitQuestion) {
    MainMenuUI* m = build();
    // With a std::string, == compares text; between two const char* it would compare addresses.
    // One branch matches in each run.
    const std::string which = GetParam();
    if (which == "Settings") m->SettingOn();
    if (which == "Shop") m->Bullets_Pane();
    if (which == "Jets") m->JetSelec();
    if (which == "Missions") m->Missions1->setActive(true);
    if (which == "Notice") m->AdsNotAvailable->setActive(true);
    platform.keysDown = {KeyCode::Escape};
    world.step();
    EXPECT_FALSE(m->ExitPanel->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(MainMenu, EscOverAPanelTest,
                         ::testing::Values("Settings", "Shop", "Jets", "Missions", "Notice"));

TEST_F(MainMenuTest, MissionsSelectShowsOnePanel) {
    SceneObject& o = world.object("Missions");
    MissionsSelect& s = o.addComponent<MissionsSelect>();
    s.Missions1 = &world.object("M1");
    s.Missions2 = &world.object("M2");
    s.Missions3 = &world.object("M3");
    // No frame is stepped in this test, so the panel methods have to work before the component has
    // started.
    s.Miss2();
    EXPECT_FALSE(s.Missions1->activeSelf());
    EXPECT_TRUE(s.Missions2->activeSelf());
    EXPECT_FALSE(s.Missions3->activeSelf());
    s.Miss3();
    EXPECT_FALSE(s.Missions2->activeSelf());
    EXPECT_TRUE(s.Missions3->activeSelf());
    s.BacktoMission();
    EXPECT_FALSE(s.Missions3->activeSelf());
}

TEST_F(MainMenuTest, TurntableTurnsByItselfAndASwipeSetsTheHeading) {
    SceneObject& jet = world.object("Turntable");
    CameraRotator& r = jet.addComponent<CameraRotator>();
    r.speedRotator = 10;
    world.step(50, 0.02);  // 1 s of automatic turn
    EXPECT_NEAR(jet.transform().eulerAngles().y, 10, 1e-2);

    platform.axes["Mouse X"] = 0.5f;
    world.step(1, 0.02);
    // 0 + 0.5 × 2: the automatic turn since the last swipe is dropped.
    EXPECT_NEAR(r.heading(), 1, 1e-4);
    EXPECT_NEAR(jet.transform().eulerAngles().y, 1, 1e-2);
    // The axis is still 0.5, so this frame adds another 0.5 × 2 to the heading: 1 + 1 = 2.
    world.step(1, 0.02);
    EXPECT_NEAR(r.heading(), 2, 1e-4);
    platform.axes["Mouse X"] = 0;
    // With the axis at 0 the automatic turn resumes from the swiped heading: 2 + 10 degrees per
    // second × 1 s = 12.
    world.step(50, 0.02);
    EXPECT_NEAR(jet.transform().eulerAngles().y, 12, 1e-2);
}

}  // namespace
