// The front end's real scene files, driven as a player would: clicks and drags by
// object path through the UI, the clock stepped in frames.

#include "content/loader.h"
#include "content/registration.h"
#include "controls/control_layout.h"
#include "frontend/level_selection.h"
#include "frontend/main_menu.h"
#include "platform/ads/simulated_ad_service.h"
#include "platform/app/services.h"
#include "platform/input/input.h"
#include "platform/store/pref_store.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"
#include "platform/core/screen.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

using namespace kestrel;
using kestrel::test::TempDir;
using kestrel::test::TestWorld;

namespace {

// One run of the game over a store file: the content, the UI and input in the frame.
class GameRun {
public:
    // Members are built in declaration order, so world exists before the loader fills it.
    // Templates go into the live scene and scene files are registered by name, which open() relies
    // on. A store that will not open or a template that will not load is recorded as a failure
    // with its own message, and the constructor runs on.
    explicit GameRun(const std::string& storePath) : loader_(std::string(KESTREL_SOURCE_DIR) + "/assets") {
        registerAllComponents();
        registerGeneratedAssets();
        std::string error;
        store_ = PrefStore::open(storePath, error);
        EXPECT_TRUE(store_) << error;
        for (const auto& e : loader_.loadTemplates(world.scene())) ADD_FAILURE() << e;
        loader_.registerScenes(world.engine().scenes());
        // The gameplay scene is another screen's; an empty stand-in shows it was asked for.
        if (!world.engine().scenes().has("GamePlay"))
            world.engine().scenes().add("GamePlay", [](Scene&) { return true; });
        // The engine is handed plain pointers to objects this run owns, so each one added here has
        // its matching removal in the destructor.
        world.engine().addSubsystem(&input_);
        world.engine().addSubsystem(&ui_);
        world.engine().addSubsystem(store_.get());
        Time::setTimeScale(1);
    }
    // Takes the run apart in the reverse of how it was put together. Members die in reverse order
    // too, so world outlives the store, input and UI; if the engine still held their pointers
    // then, they would dangle. The scene is cleared while the store and loader still exist, so
    // components torn down here can still reach them.
    ~GameRun() {
        world.engine().removeSubsystem(store_.get());
        world.engine().removeSubsystem(&ui_);
        world.engine().removeSubsystem(&input_);
        world.scene().clear();
        // Input and the time scale are static state that outlives this run. A finger left down, or
        // a clock stopped by the settings panel, would otherwise carry over into the next test.
        Input::reset();
        Time::setTimeScale(1);
    }

    // The one step after loading gives the scene a frame before the test looks at it. A failed
    // load returns from open() only, not from the calling test, because ASSERT_TRUE leaves just
    // the function it stands in.
    void open(const std::string& scene) {
        ASSERT_TRUE(world.engine().scenes().loadNow(world.scene(), scene));
        world.step();
    }
    std::string scene() { return world.engine().scenes().activeScene(); }
    // Steps a frame whether or not the click landed, so callers see the state one frame later. The
    // result tells whether the UI took the click; tests that ignore it check the effect instead.
    bool click(const std::string& path) {
        bool ok = Ui::click(path);
        world.step();
        return ok;
    }
    // Looks through inactive objects too, since many checks are about panels that are hidden at
    // that moment.
    SceneObject* find(const std::string& path) { return world.scene().findIncludingInactive(path); }

    TestWorld world;

private:
    ContentLoader loader_;
    std::unique_ptr<PrefStore> store_;
    InputSystem input_;
    UiSystem ui_;
};

// Each test gets its own temporary directory and so starts with no stored values. Two GameRuns
// inside one test open the same path, which is how the tests show that something survives a
// restart. dir must stay declared before storePath, whose initialiser uses it.
class FrontendContentTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string storePath = dir.file("prefs.sqlite");
};

TEST_F(FrontendContentTest, SplashToMenuToMapToLoadingToGameplayAndTheMapBackToTheMenu) {
    GameRun run(storePath);
    run.open("Splash");
    EXPECT_TRUE(BusyIndicator::running());
    // The two steps bracket the splash's wait: still on Splash after 8.9 s, on the menu after 9.1
    // s. A wait that became clearly shorter or longer fails one of the two checks.
    run.world.stepSeconds(8.9);
    EXPECT_EQ(run.scene(), "Splash");
    run.world.stepSeconds(0.2);
    ASSERT_EQ(run.scene(), "MainMenu");

    ASSERT_TRUE(run.click("Canvas/MainMenuPanel/Play"));
    run.world.stepSeconds(2.1);
    ASSERT_EQ(run.scene(), "LevelSelection");

    // Back to the menu and in again.
    ASSERT_TRUE(run.click("Canvas/Map/Back"));
    // BACK leaves sooner than PLAY does: 1.1 s is enough here, where PLAY is given 2.1 s.
    run.world.stepSeconds(1.1);
    ASSERT_EQ(run.scene(), "MainMenu");
    ASSERT_TRUE(run.click("Canvas/MainMenuPanel/Play"));
    run.world.stepSeconds(2.1);
    ASSERT_EQ(run.scene(), "LevelSelection");

    // A fresh install: level 2 is locked and its click does nothing.
    LevelSelection* map = LevelSelection::instance.get();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->unlocked(1));
    EXPECT_FALSE(map->unlocked(2));
    // The click's result is left unchecked on purpose. What matters is that the mission panel
    // stays hidden afterwards, however the UI answered.
    run.click("Canvas/Map/Buttons/Level2");
    EXPECT_FALSE(run.find("Canvas/Map/StartMission")->activeSelf());

    ASSERT_TRUE(run.click("Canvas/Map/Buttons/Level1"));
    EXPECT_TRUE(run.find("Canvas/Map/StartMission")->activeSelf());
    EXPECT_TRUE(run.find("Canvas/Map/Markers/Select1")->activeSelf());
    // The pick is in the store as soon as the level is clicked, before PLAY is pressed.
    EXPECT_EQ(PrefStore::GetInt("level"), 1);

    ASSERT_TRUE(run.click("Canvas/Map/StartMission/Play"));
    run.world.stepSeconds(2.1);
    ASSERT_EQ(run.scene(), "LoadingScene");
    // Brackets the loading scene's wait in the same way as the splash: still there after 9.9 s
    // more, gone after 10.1 s.
    run.world.stepSeconds(9.9);
    EXPECT_EQ(run.scene(), "LoadingScene");
    run.world.stepSeconds(0.2);
    EXPECT_EQ(run.scene(), "GamePlay");
    EXPECT_TRUE(TestWorld::logged("Agya"));
}

// While the map waits to leave (PLAY on the mission panel, BACK), the busy indicator turns
// where no control is: over the mission panel's loading row in place of its buttons, and
// clear of the level buttons, at 16:9, 4:3 and a 19.5:9 phone.
TEST_F(FrontendContentTest, TheMapsBusyIndicatorCoversNoControl) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1024, 768}, std::pair{2340, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // Shared by the PLAY and BACK cases. It must run while the indicator is showing, that is
        // after the click that starts leaving and before the scene changes.
        auto clearOfControls = [&] {
            Ui::layoutAll();  // the frame's layout may be another run's at another size
            ASSERT_TRUE(BusyIndicator::visible());
            const Vec2 c = BusyIndicator::centre();
            // The indicator is treated as a square with a margin of a fifth: a radius of 50 gives
            // a half side of 60. Its centre counts y from the opposite edge to UiRect, so it is
            // flipped: in a 720-high window a centre y of 100 becomes 620. Without the flip the
            // wrong end of the screen would be compared.
            const float half = BusyIndicator::radius() * 1.2f, y = float(h) - c.y;
            // Two rectangles overlap only if they overlap on both axes, so a control fails when
            // all four comparisons hold. Edges that merely touch do not count.
            for (const UiRect& r : Ui::controlRects())
                EXPECT_FALSE(c.x + half > r.x && c.x - half < r.x + r.width && y + half > r.y &&
                             y - half < r.y + r.height)
                    << "a control at " << r.x << ", " << r.y;
        };
        // A fresh run for each way out, because a map that is already leaving could not be used to
        // try the other one.
        for (bool play : {true, false}) {
            GameRun run(storePath);
            Screen::setSize(w, h);  // after the world's own 1280x720
            run.open("LevelSelection");
            if (play) {
                ASSERT_TRUE(run.click("Canvas/Map/Buttons/Level1"));
                run.world.stepSeconds(0.5);  // the panel has grown to its size
                ASSERT_TRUE(run.click("Canvas/Map/StartMission/Play"));
                EXPECT_FALSE(run.find("Canvas/Map/StartMission/Play")->activeSelf());
                EXPECT_FALSE(run.find("Canvas/Map/StartMission/Close")->activeSelf());
                EXPECT_TRUE(run.find("Canvas/Map/StartMission/Loading")->activeSelf());
                // Inside the panel.
                Ui::layoutAll();
                // Only the indicator's centre has to lie in the panel, with the same y flip as
                // above; keeping the whole of it off the controls is left to clearOfControls.
                const UiRect panel = run.find("Canvas/Map/StartMission")->getComponent<RectTransform>()->screenRect();
                const Vec2 c = BusyIndicator::centre();
                EXPECT_TRUE(panel.contains({c.x, float(h) - c.y}));
            } else {
                ASSERT_TRUE(run.click("Canvas/Map/Back"));
            }
            clearOfControls();
        }
    }
    Screen::setSize(1280, 720);
}

// The picked level's yellow frame is never a thin strip peeking past the mission panel's edge
// (level 3's showed above it): where the panel covers part of it, at least a quarter of it
// shows on a side or none does; for every level at 16:9, 4:3, 16:10 and a 19.5:9 phone.
TEST_F(FrontendContentTest, ThePickedLevelsFrameNeverPeeksPastTheMissionPanel) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1024, 768}, std::pair{1680, 1050}, std::pair{2340, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        GameRun run(storePath);
        // With 24 unlocked every level's button answers, so the loop below can click them all. It
        // is written before open() so that the map finds it when it starts.
        PrefStore::SetInt("levelUnlock", 24);
        Screen::setSize(w, h);
        // The game's banner at the top, which the map's levels move down for.
        ads::SimulatedAdConfig config;
        config.headless = true;
        // Short enough for the banner to arrive within the 0.1 s stepped after the scene opens.
        // The height check below then proves that the levels are measured with the banner in
        // place; without it the test could pass on the wrong layout.
        config.load_latency_s = 0.01;
        ads::SimulatedAdService service(config);
        run.world.engine().addSubsystem(&service);
        service.loadBanner(service.createBanner("map", ads::AdSize::standardBanner(), ads::AdPosition::Top), {});
        run.open("LevelSelection");
        run.world.stepSeconds(0.1);
        ASSERT_GT(service.topBannerHeight(), 0);
        for (int level = 1; level <= 24; ++level) {
            SCOPED_TRACE(level);
            const std::string n = std::to_string(level);
            ASSERT_TRUE(run.click("Canvas/Map/Buttons/Level" + n));
            run.world.stepSeconds(0.5);  // the panel has grown to its size
            Ui::layoutAll();
            SceneObject* frame = run.find("Canvas/Map/Markers/Select" + n);
            ASSERT_TRUE(frame && frame->activeInHierarchy());
            const UiRect f = frame->getComponent<RectTransform>()->screenRect();
            const UiRect p = run.find("Canvas/Map/StartMission")->getComponent<RectTransform>()->screenRect();
            // True when a gap, or a shared edge, separates the frame from the panel on either
            // axis. The frame is then wholly visible and there is no strip to judge.
            const bool apart = f.x >= p.x + p.width || p.x >= f.x + f.width || f.y >= p.y + p.height ||
                               p.y >= f.y + f.height;
            if (!apart) {
                // What shows past each edge of the panel.
                const float past[] = {p.x - f.x, f.x + f.width - (p.x + p.width), p.y - f.y,
                                      f.y + f.height - (p.y + p.height)};
                // Paired by index with past: the two x sides are measured against the frame's
                // width, the two y sides against its height.
                const float size[] = {f.width, f.width, f.height, f.height};
                // Zero or less means the panel reaches at least as far as the frame on that side.
                // Take a frame 80 wide starting at x 100: a panel starting at 110 leaves 10
                // showing, less than 80 / 4 = 20, and fails; one starting at 130 leaves 30 and
                // passes.
                for (int side = 0; side < 4; ++side)
                    EXPECT_TRUE(past[side] <= 0 || past[side] >= size[side] / 4)
                        << "a " << past[side] << "-pixel strip past side " << side << "; frame " << f.x << ", "
                        << f.y << " " << f.width << "x" << f.height << "; panel " << p.x << ", " << p.y << " "
                        << p.width << "x" << p.height;
            }
            // Closing the panel puts the map back as it was, so each level is measured with the
            // panel opened afresh for it.
            ASSERT_TRUE(run.click("Canvas/Map/StartMission/Close"));
            run.world.stepSeconds(0.3);
        }
        // service is declared after run and so is destroyed first; the engine has to let go of it
        // before this pass of the loop ends.
        run.world.engine().removeSubsystem(&service);
    }
    Screen::setSize(1280, 720);
}

// The first run sits in its own block so that its store is closed before the second opens the same
// file.
TEST_F(FrontendContentTest, AnUnlockedLaterLevelIsPlayableAndStored) {
    {
        GameRun run(storePath);
        PrefStore::SetInt("levelUnlock", 5);
        PrefStore::SetInt("level12", 1);
        run.open("LevelSelection");
        LevelSelection* map = LevelSelection::instance.get();
        ASSERT_NE(map, nullptr);
        // Levels 1 to 5 come from the stored unlock. The mark on level 12 opens its chapter from 9
        // up to 12, so 6 to 8 and everything from 13 on stay locked.
        for (int k = 1; k <= 24; ++k)
            EXPECT_EQ(map->unlocked(k), k <= 5 || (k >= 9 && k <= 12)) << k;
        // Level 11 is open through the mark alone, which shows that such a level can be picked
        // like one below the unlock.
        ASSERT_TRUE(run.click("Canvas/Map/Buttons/Level11"));
        EXPECT_EQ(PrefStore::GetInt("level"), 11);
    }
    GameRun again(storePath);
    EXPECT_EQ(PrefStore::GetInt("level"), 11);
}

TEST_F(FrontendContentTest, TheMenusPanelsSwitchesAndCarouselAnswerTheirButtons) {
    GameRun run(storePath);
    // The carousel's position is static and may be left elsewhere by another test. Starting from
    // 1, two clicks on Next lead to plane 3.
    MainMenuUI::numbers = 1;
    run.open("MainMenu");
    ASSERT_TRUE(run.click("Canvas/MainMenuPanel/Jets"));
    EXPECT_TRUE(run.find("Canvas/JetSelection")->activeSelf());
    EXPECT_TRUE(run.find("Canvas/JetSelection/PlayButton")->activeSelf());
    run.click("Canvas/JetSelection/Next");
    run.click("Canvas/JetSelection/Next");
    EXPECT_TRUE(run.find("Turntable/Plane3")->activeSelf());
    EXPECT_FALSE(run.find("Turntable/Plane1")->activeSelf());
    EXPECT_TRUE(run.find("Canvas/JetSelection/InfoPanel3")->activeSelf());
    run.click("Canvas/JetSelection/Back");
    EXPECT_TRUE(run.find("Canvas/MainMenuPanel")->activeSelf());
    EXPECT_FALSE(run.find("Canvas/JetSelection")->activeSelf());

    run.click("Shop/WalletBar/OpenBulletsPanel");
    EXPECT_TRUE(run.find("Shop/BulletsPanel")->activeSelf());
    // Opening a shop panel also hides the menu's track pad.
    EXPECT_FALSE(run.find("Canvas/TrackPad")->activeSelf());
    run.click("Shop/BulletsPanel/Close");
    EXPECT_FALSE(run.find("Shop/BulletsPanel")->activeSelf());

    run.click("Canvas/MainMenuPanel/Settings");
    // The settings panel stops the clock, yet its own buttons must still answer: the clicks below
    // are made at time scale 0, and Back sets it to 1 again.
    EXPECT_EQ(Time::timeScale(), 0.0f);
    run.click("Canvas/settingPanel/Tilt/GyroOn");
    run.click("Canvas/settingPanel/Music/MusicOff");
    // The switch greys the choice that is not in force, so after MusicOff it is the MusicOn button
    // that turns grey.
    EXPECT_EQ(run.find("Canvas/settingPanel/Music/MusicOn")->getComponent<Image>()->color, MainMenuUI::kGrey);
    run.click("Canvas/settingPanel/Back");
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(run.find("Canvas/settingPanel")->activeSelf());

    run.click("Canvas/MainMenuPanel/Exit");
    EXPECT_TRUE(run.find("Canvas/ExitPanel")->activeSelf());
    run.click("Canvas/ExitPanel/No");
    EXPECT_FALSE(run.find("Canvas/ExitPanel")->activeSelf());

    run.click("Canvas/MainMenuPanel/Missions");
    EXPECT_TRUE(run.find("Canvas/Missions1")->activeSelf());
    run.click("Canvas/Missions1/Next");
    EXPECT_TRUE(run.find("Canvas/Missions2")->activeSelf());
    EXPECT_FALSE(run.find("Canvas/Missions1")->activeSelf());
}

TEST_F(FrontendContentTest, TheShopsPanelsAreOpaque) {
    // The turntable's jet must not show through a shop panel's prices.
    GameRun run(storePath);
    run.open("MainMenu");
    // Checks the alpha of the Image's colour, not the pixels of its picture. The pointer checks
    // come first so that a moved or renamed panel is reported by path instead of being
    // dereferenced.
    for (const char* panel : {"Shop/DiamondPanel", "Shop/BulletsPanel", "Shop/MissilesPanel", "Shop/CoinPanel"}) {
        SceneObject* o = run.find(panel);
        ASSERT_NE(o, nullptr) << panel;
        const Image* plate = o->getComponent<Image>();
        ASSERT_NE(plate, nullptr) << panel;
        EXPECT_EQ(plate->color.a, 1.0f) << panel;
    }
}

TEST_F(FrontendContentTest, ASwipeOnTheMenuTurnsTheJetAndTheTurntableTurnsOnItsOwnOtherwise) {
    GameRun run(storePath);
    run.open("MainMenu");
    SceneObject* table = run.find("Turntable");
    auto* rotator = table->getComponent<CameraRotator>();
    ASSERT_NE(rotator, nullptr);
    const float before = table->transform().eulerAngles().y;
    run.world.stepSeconds(1);
    EXPECT_GT(table->transform().eulerAngles().y, before + 5);  // about 20 degrees a second
    // A finger on the empty part of the menu, moving right over two frames.
    Input::touchDown(1, {640, 200});
    run.world.step();
    // Press and moves each get a frame of their own, so the swipe arrives as two separate steps of
    // 60 and 100 pixels. Sent within one frame, they would not be seen as movement over time.
    Input::touchMove(1, {700, 200});
    run.world.step();
    Input::touchMove(1, {800, 200});
    run.world.step();
    EXPECT_NE(rotator->heading(), 0.0f);
    // The heading may be negative, while the angle is compared in the range 0 to 360: a heading of
    // -30 becomes 330, and 30 becomes 390 and then 30 again. This holds for headings down to -360.
    EXPECT_NEAR(table->transform().eulerAngles().y, std::fmod(rotator->heading() + 360.0f, 360.0f), 0.01);
    Input::touchUp(1, {800, 200});
    run.world.step();
}

TEST_F(FrontendContentTest, ADraggedControlKeepsItsPlaceInTheNextRunUntilTheLayoutIsReset) {
    {
        GameRun run(storePath);
        run.open("MainMenu");
        run.click("Canvas/MainMenuPanel/Settings");
        ASSERT_TRUE(run.click("Canvas/settingPanel/Controls"));
        ASSERT_TRUE(run.find("ControlLayout")->activeInHierarchy());
        ASSERT_TRUE(Ui::drag("ControlLayout/Controls/Fire", 600, 200));
        // The place has to be stored within two frames of the drag, with no need to press Done.
        run.world.step(2);
        EXPECT_EQ(PrefStore::GetString("Customized1"), "true");
        EXPECT_NEAR(PrefStore::GetFloat("FireX"), 600, 0.5);
        EXPECT_NEAR(PrefStore::GetFloat("FireY"), 200, 0.5);
        // Only the control that was moved is marked; the second one, never touched, gets no key
        // and so keeps the scene's place.
        EXPECT_FALSE(PrefStore::HasKey("Customized2"));
    }
    Vec3 scenePlace;
    {
        GameRun run(storePath);
        run.open("MainMenu");
        run.click("Canvas/MainMenuPanel/Settings");
        run.click("Canvas/settingPanel/Controls");
        run.world.step();
        // Nothing has been dragged in this run, so 600, 200 can only have come from the store
        // file.
        Vec3 p = run.find("ControlLayout/Controls/Fire")->transform().position();
        EXPECT_NEAR(p.x, 600, 0.5);
        EXPECT_NEAR(p.y, 200, 0.5);
        ASSERT_TRUE(run.click("ControlLayout/ResetLayout"));
        run.world.step();
        EXPECT_FALSE(PrefStore::HasKey("Customized1"));
        scenePlace = run.find("ControlLayout/Controls/Fire")->transform().position();
        // The scene's own place is not written into the test. It is enough that the button is now
        // more than 10 pixels from the dragged place, summed over both axes, so the scene can be
        // rearranged without breaking this.
        EXPECT_GT(std::abs(scenePlace.x - 600) + std::abs(scenePlace.y - 200), 10);
        ASSERT_TRUE(run.click("ControlLayout/Done"));
        EXPECT_FALSE(run.find("ControlLayout")->activeSelf());
    }
}

}  // namespace
