// The gameplay scene's content: the screens, levels and counters load, a level
// plays from its briefing to its result panel, and every screen button does
// what it says.

#include "content/loader.h"
#include "economy/reward_payment.h"
#include "content/meshes.h"
#include "flight/enemy_spawner.h"
#include "gameplay/enemy_left.h"
#include "gameplay/game_manager.h"
#include "gameplay/kill_popups.h"
#include "gameplay/level_manager.h"
#include "platform/app/input_script.h"
#include "platform/audio/audio.h"
#include "platform/ui/touch_controls.h"
#include "platform/core/screen.h"
#include "platform/gui/gui.h"
#include "platform/store/pref_store.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"
#include "support/test_world.h"
#include "weapons/damage_package.h"
#include "weapons/target.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <set>

#include "content/registration.h"

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

constexpr const char* kScreens = "GameplayScreens";

struct SceneWorld : TestWorld {
    PrefStore store;
    std::unique_ptr<ContentLoader> loader;

    SceneWorld(int level, int unlock) {
        registerAllComponents();
        registerMeshes();
        store.setInt("level", level);
        store.setInt("levelUnlock", unlock);
        loader = std::make_unique<ContentLoader>(std::string(KESTREL_SOURCE_DIR) + "/assets");
        auto errors = loader->loadTemplates(scene());
        for (const auto& e : errors) ADD_FAILURE() << e;
        loader->registerScenes(engine().scenes());
        for (const char* other : {"MainMenu", "LoadingScene"})
            if (!engine().scenes().has(other)) engine().scenes().add(other, [](Scene&) { return true; });
        EXPECT_TRUE(engine().scenes().loadNow(scene(), "GamePlay"));
        step();
    }
    SceneObject* at(const std::string& path) const { return Engine::current().scene().findIncludingInactive(path); }
    SceneObject* screen(const std::string& path) const { return at(std::string(kScreens) + "/" + path); }
    bool shown(const std::string& path) const {
        SceneObject* o = screen(path);
        return o && o->activeInHierarchy();
    }
    std::string text(const std::string& path) const {
        SceneObject* o = screen(path);
        Text* t = o ? o->getComponent<Text>() : nullptr;
        return t ? t->text : "<no text>";
    }
    void click(const std::string& path) {
        SceneObject* o = screen(path);
        ASSERT_NE(o, nullptr) << path;
        Button* b = o->getComponent<Button>();
        ASSERT_NE(b, nullptr) << path;
        b->click();
    }
    void destroyEnemiesOf(int level) {
        SceneObject* lv = at("Levels/Level" + std::to_string(level));
        ASSERT_NE(lv, nullptr);
        SceneObject* player = at("Jets/MissilePlayer");
        for (const auto& child : lv->children())
            if (child->compareTag("Enemy")) child->sendMessage("ApplyDamage", DamagePackage{100000, player});
    }
    // Destroys everything the level counts: its fighters, gun posts and ground targets, then
    // the reinforcements its spawner sends (every 0.1 s here, not at the level's interval).
    void winLevel(int level) {
        SceneObject* lv = at("Levels/Level" + std::to_string(level));
        ASSERT_NE(lv, nullptr);
        for (EnemySpawner* s : lv->getComponentsInChildren<EnemySpawner>()) s->timeSpawn = 0.1f;
        SceneObject* player = at("Jets/MissilePlayer");
        for (int i = 0; i < 600 && EnemyLeft::instance->myenemiesleft > 0; ++i) {
            for (SceneObject* o : scene().findObjectsWithTag("Enemy"))
                o->sendMessage("ApplyDamage", DamagePackage{100000, player});
            for (SceneObject* o : scene().findObjectsWithTag("Target"))
                if (Target* t = o->getComponent<Target>()) t->health = 0;
            step();
        }
        ASSERT_EQ(EnemyLeft::instance->myenemiesleft, 0);
    }
};

TEST(GameplayScene, DialogsAndNoticesOverThePausePanelAreOpaque) {
    // The pause panel's buttons must not show through what opens over it.
    SceneWorld w(1, 1);
    for (const char* dialog : {"Settings", "ExitPanel", "AdsNotAvailable", "InternetNotAvailable", "RewardPaid"}) {
        SceneObject* o = w.screen(dialog);
        ASSERT_NE(o, nullptr) << dialog;
        const Image* plate = o->getComponent<Image>();
        ASSERT_NE(plate, nullptr) << dialog;
        EXPECT_EQ(plate->color.a, 1.0f) << dialog;
    }
}

TEST(GameplayScene, WinningLevelFiveUnlocksSixAndShowsTheLevelCompletePanel) {
    SceneWorld w(5, 5);
    ASSERT_NE(GameManager::instance.get(), nullptr);
    EXPECT_TRUE(w.at("Levels/Level5")->activeSelf());
    EXPECT_FALSE(w.at("Levels/Level4")->activeSelf());
    EXPECT_TRUE(w.shown("Briefing"));
    EXPECT_NE(w.text("Briefing/MissionText").find("Level 5"), std::string::npos);
    EXPECT_FALSE(w.shown("pnPleaseWait"));
    EXPECT_TRUE(w.shown("pnGamePlay"));
    EXPECT_EQ(w.text("pnGamePlay/EnemiesLeft"), "3/3");

    w.click("Briefing/Close");
    EXPECT_FALSE(w.shown("Briefing"));
    w.click("pnGamePlay/Briefing");
    EXPECT_TRUE(w.shown("Briefing"));
    EXPECT_EQ(Time::timeScale(), 1.0f);

    const size_t popupsBefore = KillPopups::showing();
    auto killCues = [] {
        return std::count_if(Audio::plays().begin(), Audio::plays().end(),
                             [](const PlayRecord& p) { return p.clip == "kill_confirm"; });
    };
    EXPECT_EQ(killCues(), 0);
    w.destroyEnemiesOf(5);
    w.step();
    EXPECT_EQ(w.text("pnGamePlay/EnemiesLeft"), "0/3");
    EXPECT_EQ(KillPopups::showing(), popupsBefore + 3);  // each kill's coins float up from it
    w.step();
    EXPECT_EQ(killCues(), 1);  // the kill's own cue, once for the kills of one frame
    w.stepSeconds(3.1);
    EXPECT_EQ(w.store.getInt("levelUnlock"), 6);
    int iFun = -1, iDone = -1;
    for (size_t i = 0; i < Log::entries().size(); ++i) {
        if (Log::entries()[i].text == "Level Complete Fun" && iFun < 0) iFun = static_cast<int>(i);
        if (Log::entries()[i].text == "Level Complete" && iDone < 0) iDone = static_cast<int>(i);
    }
    EXPECT_GE(iFun, 0);
    EXPECT_GT(iDone, iFun);
    EXPECT_TRUE(w.shown("pnLevelComplete"));
    EXPECT_TRUE(w.shown("pnLevelComplete/Next"));
    EXPECT_TRUE(w.shown("pnLevelComplete/LevelComplete"));
    EXPECT_FALSE(w.shown("pnLevelComplete/GameComplete"));
    EXPECT_FALSE(w.shown("pnGamePlay"));
    // The result says what the level brought: kills, coins earned there and time left.
    EXPECT_EQ(w.text("pnLevelComplete/Summary").rfind("Kills ", 0), 0u) << w.text("pnLevelComplete/Summary");
    EXPECT_NE(w.text("pnLevelComplete/Summary").find("Coins +"), std::string::npos);
    EXPECT_NE(w.text("pnLevelComplete/Summary").find("Time left "), std::string::npos);

    w.click("pnLevelComplete/Next");
    EXPECT_EQ(w.store.getInt("level"), 6);
    w.step(2);  // loaded at the end of the first frame, started on the second
    EXPECT_EQ(w.engine().scenes().activeScene(), "GamePlay");
    EXPECT_TRUE(w.at("Levels/Level6")->activeSelf());
    EXPECT_EQ(w.text("pnGamePlay/EnemiesLeft"), "4/4");
}

// The headless run of the level: the same script the command line takes.
TEST(GameplayScene, ScriptedRunWinsLevelFiveAndUnlocksSix) {
    SceneWorld w(5, 5);
    auto script = loadInputScript(std::string(KESTREL_SOURCE_DIR) + "/tests/gameplay/fixtures/win_level5.input");
    ASSERT_TRUE(script.ok()) << script.error;
    EXPECT_EQ(SceneScriptSink::check(script.events, "win_level5.input"), "");
    SceneScriptSink sink;
    InputScriptPlayer player(script.events, sink);
    w.engine().addSubsystem(&player);
    for (int i = 0; i < 400 && !w.engine().quitRequested(); ++i) w.step();
    w.engine().removeSubsystem(&player);
    EXPECT_TRUE(w.engine().quitRequested());
    EXPECT_EQ(w.store.getInt("levelUnlock"), 6);
    EXPECT_GE(TestWorld::logTexts().size(), 2u);
    int iFun = -1, iDone = -1;
    const auto texts = TestWorld::logTexts();
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == "Level Complete Fun" && iFun < 0) iFun = static_cast<int>(i);
        if (texts[i] == "Level Complete" && iDone < 0) iDone = static_cast<int>(i);
    }
    EXPECT_GE(iFun, 0);
    EXPECT_GT(iDone, iFun);
    EXPECT_FALSE(TestWorld::logged("Game Over Fun"));
    EXPECT_TRUE(w.shown("pnLevelComplete"));
}

// The set-up runs before the camera set looks for the player's jet, so the
// camera follows the jet the level flies, whichever it is.
TEST(GameplayScene, CameraFollowsTheJetTheLevelFlies) {
    for (int level : {3, 12}) {
        SCOPED_TRACE("level " + std::to_string(level));
        SceneWorld w(level, level);
        const char* jet = level == 3 ? "Jets/MissilePlayer" : "Jets/BulletPlayer";
        const char* other = level == 3 ? "Jets/BulletPlayer" : "Jets/MissilePlayer";
        EXPECT_TRUE(w.at(jet)->activeSelf());
        EXPECT_FALSE(w.at(other)->activeSelf());
        w.stepSeconds(2);
        const float d = glm::length(w.at("ChaseCamera")->transform().position() - w.at(jet)->transform().position());
        EXPECT_LT(d, 60.0f);
    }
}

TEST(GameplayScene, LevelStagesItsCuesAndMarksItsTarget) {
    SceneWorld w(2, 2);
    EXPECT_TRUE(w.shown("pnGamePlay/GetReady"));
    w.stepSeconds(0.9);
    EXPECT_FALSE(w.shown("pnGamePlay/GetReady"));
    EXPECT_FALSE(w.shown("pnGamePlay/Cue1"));
    w.stepSeconds(0.7);  // 1.6 s
    EXPECT_TRUE(w.shown("pnGamePlay/Cue1"));
    w.stepSeconds(2.6);  // 4.2 s: hidden 2.5 s after it came
    EXPECT_FALSE(w.shown("pnGamePlay/Cue1"));
    EXPECT_FALSE(w.shown("pnGamePlay/Cue2"));
    w.stepSeconds(0.5);  // 4.7 s
    EXPECT_TRUE(w.shown("pnGamePlay/Cue2"));
    const std::string d = w.text("pnGamePlay/Marker/Distance");
    ASSERT_GE(d.size(), 2u);
    EXPECT_EQ(d.back(), 'm');
    EXPECT_GT(std::stoi(d), 100);
}

TEST(GameplayScene, DamagedStoredLevelPlaysLevelOne) {
    SceneWorld w(99, 5);
    EXPECT_TRUE(w.at("Levels/Level1")->activeSelf());
    EXPECT_TRUE(TestWorld::loggedError("stored level 99"));
    EXPECT_NE(w.text("Briefing/MissionText").find("Level 1"), std::string::npos);
}

TEST(GameplayScene, LastLevelShowsTheGameCompleteHeadlineWithoutNext) {
    SceneWorld w(24, 24);
    w.winLevel(24);
    w.stepSeconds(3.2);
    EXPECT_TRUE(w.shown("pnLevelComplete"));
    EXPECT_FALSE(w.shown("pnLevelComplete/Next"));
    EXPECT_TRUE(w.shown("pnLevelComplete/GameComplete"));
    EXPECT_FALSE(w.shown("pnLevelComplete/LevelComplete"));
    EXPECT_EQ(w.store.getInt("levelUnlock"), 24);
}

TEST(GameplayScene, ScreensAreLaidOutOnTheScreen) {
    SceneWorld w(1, 1);
    Screen::setSize(1280, 720);
    Ui::layoutAll();
    const UiRect pause = w.screen("pnGamePlay/Pause")->getComponent<RectTransform>()->screenRect();
    EXPECT_NEAR(pause.x + pause.width, 1005, 2);  // left of the radar's corner
    EXPECT_NEAR(pause.y + pause.height, 705, 2);
    const UiRect panel = w.screen("pnPause")->getComponent<RectTransform>()->screenRect();
    EXPECT_NEAR(panel.width, 1280, 1);
    EXPECT_NEAR(panel.height, 720, 1);
    EXPECT_EQ(Ui::raycast({970, 670}), w.screen("pnGamePlay/Pause"));
}

TEST(GameplayScene, PauseSettingsAndExitButtonsStopAndResumeTheGame) {
    SceneWorld w(1, 1);
    w.click("pnGamePlay/Pause");
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(w.shown("pnPause"));
    EXPECT_FALSE(w.shown("pnGamePlay"));
    w.click("pnPause/Resume");
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(w.shown("pnGamePlay"));

    w.click("pnGamePlay/Settings");
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(w.shown("Settings"));
    ASSERT_TRUE(w.shown("Music"));
    EXPECT_TRUE(w.screen("Music")->getComponent<AudioSource>()->isPlaying());
    w.click("Settings/MusicToggle/MusicOff");
    EXPECT_FALSE(w.shown("Music"));
    EXPECT_FALSE(w.screen("Music")->getComponent<AudioSource>()->isPlaying());
    w.click("Settings/TiltToggle/TiltOff");
    EXPECT_FALSE(GameManager::gyroSettings);
    EXPECT_EQ(w.screen("Settings/TiltToggle/TiltOn")->getComponent<Image>()->color, GameManager::kDimmed);
    w.click("Settings/TiltToggle/TiltOn");
    EXPECT_TRUE(GameManager::gyroSettings);
    w.click("Settings/Back");
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(w.shown("Settings"));
    EXPECT_TRUE(TestWorld::logged("Interstitial ad is not ready yet.", LogLevel::Error));

    // Settings and Quit opened from the pause panel go back to it, the game still stopped.
    w.click("pnGamePlay/Pause");
    w.click("pnPause/Exit");
    EXPECT_TRUE(w.shown("ExitPanel"));
    w.click("ExitPanel/No");
    EXPECT_FALSE(w.shown("ExitPanel"));
    EXPECT_TRUE(w.shown("pnPause"));
    EXPECT_EQ(Time::timeScale(), 0.0f);
    w.click("pnPause/Settings");
    EXPECT_TRUE(w.shown("Settings"));
    w.click("Settings/Back");
    EXPECT_FALSE(w.shown("Settings"));
    EXPECT_TRUE(w.shown("pnPause"));
    EXPECT_EQ(Time::timeScale(), 0.0f);
    w.click("pnPause/Resume");
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST(GameplayScene, LosingShowsGameOverAndItsButtonsLeave) {
    SceneWorld w(3, 3);
    w.at("Jets/MissilePlayer")->sendMessage("ApplyDamage", DamagePackage{100000, {}});
    w.step();
    EXPECT_TRUE(GameManager::instance->isGameOverCalled());
    // The wreck falls in view for 1.5 s; then the panel names the cause.
    EXPECT_FALSE(w.shown("pnGameOver"));
    w.stepSeconds(1.4);
    EXPECT_FALSE(w.shown("pnGameOver"));
    w.stepSeconds(0.2);
    EXPECT_TRUE(w.shown("pnGameOver"));
    EXPECT_TRUE(TestWorld::logged("Game over: Shot down"));
    w.click("pnGameOver/MainMenu");
    EXPECT_TRUE(w.shown("pnPleaseWait"));
    w.stepSeconds(0.6);
    EXPECT_EQ(w.engine().scenes().activeScene(), "MainMenu");
    EXPECT_EQ(w.store.getInt("levelUnlock"), 3);
}

TEST(GameplayScene, RewardButtonsMarkTheRewardAndAskForTheAdvertisement) {
    SceneWorld w(2, 2);
    w.store.setInt("TransferMissiles", 1);
    w.click("pnGamePlay/Pause");
    w.click("pnPause/RewardCoins");
    // No advertisement is ever ready yet: the request clears what it cannot pay.
    EXPECT_EQ(w.store.getInt("WatchaddCoin"), 0);
    EXPECT_TRUE(TestWorld::logged("AdsNotAvailable"));
    EXPECT_EQ(w.store.getInt("TransferMissiles"), 1);
    w.click("pnPause/RewardSkipLevel");
    EXPECT_EQ(w.store.getInt("SkipLevel"), 0);
    EXPECT_EQ(w.store.getInt("LevelCompleteAdsOff"), 0);  // nothing watched: the win keeps its ad
    EXPECT_TRUE(w.shown("AdsNotAvailable"));
    w.click("AdsNotAvailable/Close");
    EXPECT_FALSE(w.shown("AdsNotAvailable"));

    // A watched reward says what it paid.
    w.store.setInt("WatchaddCoin", 1);
    economy::payPendingRewards();
    EXPECT_TRUE(w.shown("RewardPaid"));
    EXPECT_EQ(w.text("RewardPaid/Message"), "+1000 coins, +1 missile");  // the missile was pending
    w.click("RewardPaid/Close");
    EXPECT_FALSE(w.shown("RewardPaid"));
}

}  // namespace

// The flight HUD (crosshair, markers, lock frames, radar) records nothing while any panel
// covers the game, the buttons' own panels and the notices alike, and draws again once it
// is closed.
TEST(GameplayScene, TheHudDrawsNothingWhileAnyPanelShows) {
    SceneWorld w(1, 1);
    GuiSystem gui;
    w.engine().addSubsystem(&gui);
    Screen::setSize(1280, 720);
    auto hudDrawn = [] { return !GUI::lastFrameCommands().empty(); };
    w.step(2);
    EXPECT_TRUE(w.shown("Briefing"));
    EXPECT_FALSE(hudDrawn()) << "under the briefing";
    w.click("Briefing/Close");
    w.step(2);
    ASSERT_TRUE(hudDrawn());

    w.click("pnGamePlay/Pause");
    w.step();
    EXPECT_FALSE(hudDrawn()) << "pause";
    w.click("pnPause/Resume");
    w.step();
    EXPECT_TRUE(hudDrawn());

    for (const char* panel : {"Briefing", "pnPause", "Settings", "ExitPanel", "pnLevelComplete", "pnGameOver",
                              "AdsNotAvailable", "InternetNotAvailable", "RewardPaid", "pnPleaseWait"}) {
        w.screen(panel)->setActive(true);
        w.step();
        EXPECT_FALSE(hudDrawn()) << panel;
        w.screen(panel)->setActive(false);
        w.step();
        EXPECT_TRUE(hudDrawn()) << "after " << panel;
    }
    SceneObject* layout = w.at("ControlLayout");
    ASSERT_NE(layout, nullptr);
    layout->setActive(true);
    w.step();
    EXPECT_FALSE(hudDrawn()) << "control layout";
    layout->setActive(false);
    w.step();
    EXPECT_TRUE(hudDrawn());
    w.engine().removeSubsystem(&gui);
}

// The layout screen offers this game's controls, no others, each drawn as in flight; a
// control the player placed there stands at its stored place in flight from the first frame.
// Slots: Movement the stick, Fire FIRE, GunChange MISSILE, Reload RELOAD, Zoom CAM,
// GunPickup the pause button.
TEST(GameplayScene, TheControlLayoutOffersThisGamesControlsAndFlightPlacesThem) {
    struct Placed {
        const char* slot;
        int number;
        const char* flight;  // under pnGamePlay
    };
    const Placed kPlaced[] = {{"Reload", 8, "Reload"}, {"Zoom", 2, "Camera"}, {"GunPickup", 4, "Pause"},
                              {"Fire", 1, "Fire"}, {"Movement", 7, "Stick"}, {"GunChange", 3, "Missile"}};
    SceneWorld w(1, 1);
    float x = 300;
    for (const Placed& p : kPlaced) {
        PrefStore& store = w.store;
        store.setString("Customized" + std::to_string(p.number), "true");
        store.setFloat(std::string(p.slot) + "X", x);
        store.setFloat(std::string(p.slot) + "Y", 333);
        store.setFloat(std::string(p.slot) + "Z", 0);
        x += 100;
    }
    ASSERT_TRUE(w.engine().scenes().loadNow(w.scene(), "GamePlay"));
    w.step();  // the first frame
    x = 300;
    for (const Placed& p : kPlaced) {
        SceneObject* o = w.screen(std::string("pnGamePlay/") + p.flight);
        ASSERT_NE(o, nullptr) << p.flight;
        if (!o->activeInHierarchy()) {  // RELOAD shows only on the gun jet's levels
            o->setActive(true);
            w.step();
        }
        EXPECT_EQ(o->transform().position(), Vec3(x, 333, 0)) << p.flight;
        x += 100;
    }

    SceneObject* controls = w.at("ControlLayout/Controls");
    ASSERT_NE(controls, nullptr);
    std::set<std::string> offered, labels;
    for (const auto& c : controls->children()) {
        offered.insert(c->name());
        if (SceneObject* l = c->find("Label"))
            if (Text* t = l->getComponent<Text>()) labels.insert(t->text);
    }
    EXPECT_EQ(offered, (std::set<std::string>{"Movement", "Fire", "GunChange", "Reload", "Zoom", "GunPickup"}));
    EXPECT_EQ(labels, (std::set<std::string>{"FIRE", "MISSILE", "RELOAD", "CAM", "II"}));
}

// In flight the layout screen offers what the jet flown has: MISSILE on the missile
// jet (level 1), RELOAD on the gun jet (level 9), as the flight screen shows them.
TEST(GameplayScene, TheFlightsLayoutScreenOffersOnlyTheJetsOwnControls) {
    for (int level : {1, 9}) {
        SCOPED_TRACE("level " + std::to_string(level));
        SceneWorld w(level, level);
        ASSERT_TRUE(w.engine().scenes().loadNow(w.scene(), "GamePlay"));
        w.step();
        struct Pair {
            const char* layout;
            const char* flight;
        };
        for (const Pair& p : {Pair{"Reload", "Reload"}, Pair{"GunChange", "Missile"}}) {
            SceneObject* placed = w.at(std::string("ControlLayout/Controls/") + p.layout);
            SceneObject* flown = w.screen(std::string("pnGamePlay/") + p.flight);
            ASSERT_NE(placed, nullptr);
            ASSERT_NE(flown, nullptr);
            EXPECT_EQ(placed->activeSelf(), flown->activeSelf()) << p.layout;
            EXPECT_EQ(flown->activeSelf(), std::string(p.layout) == (level == 1 ? "GunChange" : "Reload")) << p.flight;
        }
    }
}

// Every screen and panel at the four screen shapes players have (16:9, 4:3, 16:10, a
// phone's 19.5:9): the named elements of each panel lie on the screen and none covers
// another. (Full-screen backdrops are not elements.)
namespace layout_check {

struct Shape {
    const char* name;
    int width, height;
};
constexpr Shape kShapes[] = {{"16:9", 1280, 720}, {"4:3", 1024, 768}, {"16:10", 1280, 800}, {"19.5:9", 1560, 720}};

bool overlap(const UiRect& a, const UiRect& b) {
    const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 1 && h > 1;
}

// The panel's visible children that draw something, with their rectangles; a child that
// only groups others (no picture or text of its own) stands for its children.
void collect(const SceneObject& panel, const std::string& prefix, std::vector<std::pair<std::string, UiRect>>& out) {
    const float screenArea = static_cast<float>(Screen::width()) * static_cast<float>(Screen::height());
    for (const auto& c : panel.children()) {
        if (!c->activeInHierarchy()) continue;
        auto* rt = c->getComponent<RectTransform>();
        if (!rt) continue;
        const UiRect r = rt->screenRect();
        if (r.width * r.height >= 0.9f * screenArea) continue;  // a backdrop
        if (r.width <= 0 || r.height <= 0) continue;
        // The mission marker follows its target over the screen, and the coin popups show
        // after kills, once the opening line above them has gone.
        if (c->name() == "Marker" || c->name() == "CoinPopups") continue;
        if (!c->getComponent<Graphic>() && !c->children().empty()) {
            collect(*c, prefix + c->name() + "/", out);
            continue;
        }
        out.emplace_back(prefix + c->name(), r);
    }
}

std::vector<std::pair<std::string, UiRect>> elements(const SceneObject& panel) {
    std::vector<std::pair<std::string, UiRect>> out;
    collect(panel, "", out);
    return out;
}

std::vector<std::string> faults(const SceneObject& panel) {
    std::vector<std::string> out;
    const auto e = elements(panel);
    const float W = static_cast<float>(Screen::width()), H = static_cast<float>(Screen::height());
    for (size_t i = 0; i < e.size(); ++i) {
        const UiRect& r = e[i].second;
        if (r.x < -1 || r.y < -1 || r.x + r.width > W + 1 || r.y + r.height > H + 1)
            out.push_back(panel.name() + "/" + e[i].first + " is cut by the screen edge");
        for (size_t j = i + 1; j < e.size(); ++j)
            if (overlap(r, e[j].second)) out.push_back(panel.name() + ": " + e[i].first + " overlaps " + e[j].first);
    }
    return out;
}

}  // namespace layout_check

TEST(GameplayScene, NoPanelOverlapsOrIsCutAtAnyScreenShape) {
    using namespace layout_check;
    SceneWorld w(5, 5);
    const char* kPanels[] = {"pnGamePlay", "Briefing", "pnPause", "Settings", "ExitPanel", "pnLevelComplete",
                             "pnGameOver", "AdsNotAvailable", "InternetNotAvailable", "RewardPaid"};
    std::vector<std::string> all;
    for (const Shape& s : kShapes) {
        Screen::setSize(s.width, s.height);
        for (const char* name : kPanels) {
            SceneObject* panel = w.screen(name);
            ASSERT_NE(panel, nullptr) << name;
            const bool was = panel->activeSelf();
            panel->setActive(true);
            w.step();
            Ui::layoutAll();
            for (const std::string& f : faults(*panel)) all.push_back(std::string(s.name) + " " + f);
            panel->setActive(was);
        }
        SceneObject* layout = w.at("ControlLayout");
        layout->setActive(true);
        w.step();
        Ui::layoutAll();
        for (const std::string& f : faults(*layout)) all.push_back(std::string(s.name) + " " + f);
        for (const std::string& f : faults(*layout->find("Controls"))) all.push_back(std::string(s.name) + " " + f);
        layout->setActive(false);
    }
    Screen::setSize(1280, 720);
    for (const std::string& f : all) ADD_FAILURE() << f;
}

// The menu's screens, its shop and its notices, and the level map, the same way.
TEST(GameplayScene, NoMenuScreenOverlapsOrIsCutAtAnyScreenShape) {
    using namespace layout_check;
    SceneWorld w(5, 5);
    struct Screenful {
        const char* scene;
        std::vector<const char*> panels;  // paths from the scene's root
    };
    const Screenful kScreens[] = {
        {"MainMenu",
         {"Canvas/MainMenuPanel", "Canvas/JetSelection", "Canvas/Missions1", "Canvas/settingPanel", "Canvas/ExitPanel",
          "Notices/AdsNotAvailable", "Notices/InternetNotAvailabe", "Notices/RewardPaid", "Shop/WalletBar",
          "Shop/DiamondPanel", "Shop/BulletsPanel", "Shop/MissilesPanel", "Shop/CoinPanel", "ControlLayout",
          "ControlLayout/Controls"}},
        {"LevelSelection", {"Canvas/Map", "Canvas/Map/StartMission", "Canvas/Map/StartMission/Loading"}},
    };
    std::vector<std::string> all;
    for (const Screenful& sc : kScreens) {
        ASSERT_TRUE(w.engine().scenes().loadNow(w.scene(), sc.scene)) << sc.scene;
        w.step();
        for (const Shape& s : kShapes) {
            Screen::setSize(s.width, s.height);
            for (const char* path : sc.panels) {
                SceneObject* panel = w.at(path);
                ASSERT_NE(panel, nullptr) << path;
                std::vector<std::pair<SceneObject*, bool>> opened;  // the panel and its parents, shown
                for (SceneObject* o = panel; o; o = o->parent()) opened.emplace_back(o, o->activeSelf());
                for (auto& [o, was] : opened) o->setActive(true);
                w.step();
                Ui::layoutAll();
                for (const std::string& f : faults(*panel)) all.push_back(std::string(s.name) + " " + sc.scene + " " + f);
                // The shop's wallet bar stays over the menu's screens: nothing of theirs under it.
                SceneObject* bar = w.at("Shop/WalletBar");
                if (bar && bar->activeInHierarchy() && panel != bar && std::string(path).rfind("Canvas/", 0) == 0)
                    for (const auto& [n, r] : elements(*panel))
                        for (const auto& [bn, br] : elements(*bar))
                            if (overlap(r, br))
                                all.push_back(std::string(s.name) + " MainMenu " + panel->name() + "/" + n +
                                              " is under the wallet bar's " + bn);
                for (auto it = opened.rbegin(); it != opened.rend(); ++it) it->first->setActive(it->second);
            }
        }
    }
    Screen::setSize(1280, 720);
    for (const std::string& f : all) ADD_FAILURE() << f;
}
