/*
 * Drives the level map component on a small scene built in code, with the platform replaced by a
 * fake that records what the map asks for. A test writes its stored values first, builds the map
 * with make(), and steps the world once so that the map starts and applies its locks. After that
 * it calls the map's methods directly, without going through the UI, and reads the outcome from
 * the objects' active flags, the store, the fake's records and the last scene loaded. Which levels
 * are open is tested from a table of cases, the rest in single tests.
 */
#include "frontend/frontend_fixture.h"
#include "frontend/level_selection.h"
#include "gameplay/preferences.h"
#include "platform/render/animator.h"
#include "platform/render/texture.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>
#include <vector>

using namespace kestrel;
using kestrel::test::FrontendTest;

namespace {

// One white pixel, four channels of 255. Each call makes a new object, so tests can tell by
// pointer which picture a lock was given.
std::shared_ptr<Sprite> picture() { return std::make_shared<Sprite>(std::make_shared<Texture>(1, 1, std::vector<uint8_t>(4, 255))); }

class LevelSelectionTest : public FrontendTest {
protected:
    std::shared_ptr<Sprite> lockSprite = picture();
    std::vector<std::shared_ptr<Sprite>> pictures;

    // A map with `buttons` level buttons, each with its "lock" child, and 24 markers.
    LevelSelection& make(bool multipleLocks = false, int buttons = 24) {
        // Everything hangs below one root. Levels count from 1 and the lists from 0, hence k - 1
        // throughout.
        SceneObject& root = world.object("Map");
        LevelSelection& s = root.addComponent<LevelSelection>();
        for (int k = 1; k <= buttons; ++k) {
            SceneObject& b = world.object(fmt::format("Level{}", k), &root);
            b.addComponent<Image>();
            s.levels.push_back(&b.addComponent<Button>());
            world.object("lock", &b).addComponent<Image>();
            world.object("won", &b);  // shown at first: the rule must hide what is not won
        }
        // There are always 24 markers, even when a test asks for fewer buttons. They start active,
        // so a marker that is still shown later was not touched by the map.
        for (int k = 1; k <= 24; ++k) s.Select[k - 1] = &world.object(fmt::format("Select{}", k), &root);
        s.lockSprite = lockSprite;
        s.multipleLocks = multipleLocks;
        if (multipleLocks) {
            // The pictures are kept in the fixture as well, so that a test can compare each lock
            // with the one meant for it.
            for (int k = 1; k <= 24; ++k) pictures.push_back(picture());
            s.multipleLockSprite = pictures;
        }
        SceneObject& panel = world.object("StartMission", &root);
        // Hidden at first, so that finding it active proves a pick opened it. The animator is
        // there because PLAY asks the platform to stop the panel's animation.
        panel.setActive(false);
        panel.addComponent<Animator>();
        s.startmission = &panel;
        s.missionHeading = &world.object("Heading", &panel).addComponent<Text>();
        s.missionText = &world.object("Body", &panel).addComponent<Text>();
        return s;
    }
    // Asks the map's own rule for all 24 levels, whatever the number of buttons. The lock and
    // badge helpers below index levels directly and need a map made with 24.
    static std::set<int> unlockedLevels(const LevelSelection& s) {
        std::set<int> out;
        for (int k = 1; k <= 24; ++k)
            if (s.unlocked(k)) out.insert(k);
        return out;
    }
    static SceneObject* lockOf(const LevelSelection& s, int k) { return s.levels[k - 1]->object().find("lock"); }
    static std::set<int> wonBadges(const LevelSelection& s) {
        std::set<int> out;
        for (int k = 1; k <= 24; ++k)
            if (s.levels[k - 1]->object().find("won")->activeSelf()) out.insert(k);
        return out;
    }
};

// Both ends are included: range(1, 1) is {1}, and range(9, 12) holds four levels.
std::set<int> range(int a, int b) {
    std::set<int> out;
    for (int k = a; k <= b; ++k) out.insert(k);
    return out;
}
// Union of two sets, so that a case can write its open levels as one range per chapter. Levels
// named twice count once.
std::set<int> operator+(std::set<int> a, const std::set<int>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// One row of the lock table: what is stored and set before the map starts, and the exact levels
// that must be open afterwards. Zero for U or L leaves the key unwritten, so a stored 0 cannot be
// expressed here.
struct LockCase {
    const char* name;
    int U;                  // 0: never stored (reads 1)
    int L;                  // 0: never stored (reads 1)
    std::vector<int> marks; // reached-level marks set to 1
    bool multipleLocks;
    bool entry8, entry16;   // lock pictures of levels 9 and 17 set (multipleLocks only)
    std::set<int> expect;
};

class LockRuleTest : public LevelSelectionTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockRuleTest, OpensExactlyTheGrantedButtons) {
    const LockCase& c = GetParam();
    // The values go in before the map is built and started. A negative number counts as set and is
    // written as it is.
    if (c.U) PrefStore::SetInt("levelUnlock", c.U);
    if (c.L) PrefStore::SetInt("level", c.L);
    for (int n : c.marks) PrefStore::SetInt(fmt::format("level{}", n), 1);
    LevelSelection& s = make(c.multipleLocks);
    // make() fills all 24 pictures, and a picture at entry 8 or 16 opens level 9 or 17 by itself.
    // They are cleared unless the case wants them; otherwise each multipleLocks case would open
    // both.
    if (c.multipleLocks) {
        if (!c.entry8) s.multipleLockSprite[8] = nullptr;
        if (!c.entry16) s.multipleLockSprite[16] = nullptr;
    }
    world.step();
    EXPECT_EQ(unlockedLevels(s), c.expect);
    // The lock picture's object must be shown for exactly the levels that are not open, so the
    // rule and what the player sees cannot drift apart.
    for (int k = 1; k <= 24; ++k) EXPECT_EQ(lockOf(s, k)->activeSelf(), !c.expect.count(k)) << "lock of level " << k;
    // The grants never change what is stored.
    EXPECT_EQ(PrefStore::GetInt("levelUnlock", 1), c.U ? c.U : 1);
}

// The chapters are 1-8, 9-16 and 17-24. U opens 1 to U. A mark opens its own chapter from the
// first level up to the mark: 12 gives 9-12 but not 6-8. With multipleLocks the stored level does
// the same: 21 gives 17-21 and leaves 9-16 shut, while without multipleLocks it gives nothing.
// Grants add up, so marks 10 and 24 open 9-10 and 17-24 together.
INSTANTIATE_TEST_SUITE_P(
    LevelSelection, LockRuleTest,
    ::testing::Values(
        LockCase{"FreshInstall", 0, 0, {}, false, false, false, {1}},
        LockCase{"U5WithMark12", 5, 0, {12}, false, false, false, range(1, 5) + range(9, 12)},
        LockCase{"MultipleLocksL21", 3, 21, {}, true, false, false, range(1, 3) + range(17, 21)},
        LockCase{"StoredLevelGrantsNothingWithoutMultipleLocks", 3, 21, {}, false, false, false, range(1, 3)},
        LockCase{"Entry8Set", 3, 1, {}, true, true, false, range(1, 3) + std::set<int>{9}},
        LockCase{"Entry16Set", 3, 1, {}, true, false, true, range(1, 3) + std::set<int>{17}},
        LockCase{"L16OpensChapterTwo", 2, 16, {}, true, false, false, range(1, 2) + range(9, 16)},
        LockCase{"Mark24AndMark10", 1, 0, {10, 24}, false, false, false, range(1, 1) + range(9, 10) + range(17, 24)},
        LockCase{"U24OpensAll", 24, 0, {}, false, false, false, range(1, 24)},
        LockCase{"U24MultipleLocks", 24, 5, {}, true, true, true, range(1, 24)},
        // Stored values outside 1…24 must neither crash nor index past the map.
        LockCase{"StoredLevelTooHigh", 3, 40, {}, true, false, false, range(1, 3)},
        LockCase{"StoredLevelNegative", 2, -7, {}, true, false, false, range(1, 2)},
        // An unlock below 1 reads 1: level 1 stays open.
        LockCase{"UnlockZero", -3, 12, {}, true, false, false, range(1, 1) + range(9, 12)},
        LockCase{"UnlockPastTheMap", 99, 0, {}, false, false, false, range(1, 24)}),
    [](const auto& info) { return info.param.name; });

TEST_F(LevelSelectionTest, LockedButtonsShowTheLockPicture) {
    LevelSelection& s = make(false);
    world.step();
    // Level 1 is open, so its lock is given no picture at all.
    EXPECT_EQ(lockOf(s, 1)->getComponent<Image>()->sprite, nullptr);
    for (int k = 2; k <= 24; ++k) EXPECT_EQ(lockOf(s, k)->getComponent<Image>()->sprite, lockSprite) << k;
}

TEST_F(LevelSelectionTest, MultipleLocksGiveEachLockedButtonItsOwnPicture) {
    PrefStore::SetInt("levelUnlock", 4);
    LevelSelection& s = make(true);
    world.step();
    // All pictures are set here, which opens levels 9 and 17 as the Entry8Set and Entry16Set cases
    // show. Their locks are still expected to hold their own picture, so the loop skips none.
    for (int k = 5; k <= 24; ++k) EXPECT_EQ(lockOf(s, k)->getComponent<Image>()->sprite, pictures[k - 1]) << k;
}

TEST_F(LevelSelectionTest, RefreshMapAppliesANewUnlock) {
    LevelSelection& s = make();
    world.step();
    EXPECT_EQ(unlockedLevels(s), range(1, 1));
    // No frame is stepped between the new value and the check: RefreshMap has to apply it at once.
    Preferences::Instance()->LevelUnlock = 6;
    s.RefreshMap();
    EXPECT_EQ(unlockedLevels(s), range(1, 6));
}

// The stored level 14 would open 9 to 14, but with ten buttons only 9 and 10 exist, and level 1 is
// open as usual. The five pictures end before entries 8 and 16, so those grant nothing. The list
// is cut before the step because the map checks its content when it starts.
TEST_F(LevelSelectionTest, ShortContentIsReportedAndNeverIndexedPast) {
    PrefStore::SetInt("level", 14);
    LevelSelection& s = make(true, 10);
    s.multipleLockSprite.resize(5);
    world.step();
    EXPECT_TRUE(test::TestWorld::loggedError("levels holds 10 buttons"));
    EXPECT_TRUE(test::TestWorld::loggedError("multipleLockSprite holds 5 pictures"));
    EXPECT_EQ(unlockedLevels(s), range(1, 1) + range(9, 10));
}

TEST_F(LevelSelectionTest, PickingALevelStoresItAndShowsItsMarkerInItsChapterOnly) {
    LevelSelection& s = make();
    world.step();
    // Level 14 is locked on this fresh store, yet the call stores it and opens the panel:
    // btnSelectLevel itself does not look at the locks.
    s.btnSelectLevel(14);
    world.step();
    EXPECT_TRUE(s.startmission->activeSelf());
    EXPECT_EQ(s.mylevelselect, 14);
    EXPECT_EQ(PrefStore::GetInt("level"), 14);
    for (int k = 9; k <= 16; ++k) EXPECT_EQ(s.Select[k - 1]->activeSelf(), k == 14) << k;

    s.btnSelectLevel(3);
    world.step();
    EXPECT_EQ(PrefStore::GetInt("level"), 3);
    EXPECT_TRUE(s.Select[13]->activeSelf());  // the 9–16 chapter is not touched
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(s.Select[k - 1]->activeSelf(), k == 3) << k;
    // No level of this chapter was picked, so its markers are all still shown as make() left them.
    for (int k = 17; k <= 24; ++k) EXPECT_TRUE(s.Select[k - 1]->activeSelf()) << k;
}

// Won: below the highest unlocked level (only a completion raises it), or marked
// by the result panel (the last level raises nothing). The level to play next,
// levels a chapter mark opened, and locked ones carry no badge.
TEST_F(LevelSelectionTest, WonLevelsCarryTheBadgeAndNoOtherDoes) {
    // An unlock of 5 means levels 1 to 4 are won and 5 is next. The mark on 12 opens 9 to 12
    // without a badge, and level 3, won by both rules, simply has its one badge.
    Preferences::Instance()->LevelUnlock = 5;
    PrefStore::SetInt("level12", 1);
    PrefStore::SetInt(wonLevelKey(24), 1);
    PrefStore::SetInt(wonLevelKey(3), 1);
    LevelSelection& s = make();
    world.step();
    EXPECT_EQ(unlockedLevels(s), range(1, 5) + range(9, 12));
    EXPECT_EQ(wonBadges(s), range(1, 4) + range(24, 24));
    // A completion seen on a refresh.
    PrefStore::SetInt(wonLevelKey(10), 1);
    s.RefreshMap();
    EXPECT_EQ(wonBadges(s), range(1, 4) + range(10, 10) + range(24, 24));
}

TEST_F(LevelSelectionTest, TheMissionPanelNamesThePickedLevelAndShowsItsOwnMission) {
    Preferences::Instance()->LevelUnlock = 4;
    LevelSelection& s = make();
    // Filled before the first step, since the length of the list is checked when the map starts.
    for (int k = 1; k <= 24; ++k) s.missions.push_back(fmt::format("Mission of level {}", k));
    world.step();
    struct Pick {
        int level;
        const char* heading;
        const char* body;
    };
    // With an unlock of 4, level 3 is won and its heading says so, while 4 is the next to play and
    // gets the plain heading. Level 24 shows that the last text in the list is reached.
    for (const Pick& p : {Pick{3, "Level 3  -  won", "Mission of level 3"}, Pick{4, "Level 4", "Mission of level 4"},
                          Pick{24, "Level 24", "Mission of level 24"}}) {
        s.btnSelectLevel(p.level);
        EXPECT_EQ(s.missionHeading->text, p.heading);
        EXPECT_EQ(s.missionText->text, p.body);
    }
    // A pick outside the map leaves the last mission text in place.
    s.btnSelectLevel(25);
    EXPECT_EQ(s.missionText->text, "Mission of level 24");
}

TEST_F(LevelSelectionTest, AMissionListOfTheWrongLengthIsReported) {
    LevelSelection& s = make();
    s.missions = {"only one"};
    world.step();
    EXPECT_TRUE(test::TestWorld::loggedError("missions holds 1 texts"));
    // Level 2 has no text in a list of one, so the body must stay empty and the list must not be
    // read past its end.
    s.btnSelectLevel(2);
    EXPECT_EQ(s.missionText->text, "");
}

TEST_F(LevelSelectionTest, APickOutsideTheMapTouchesNoMarker) {
    LevelSelection& s = make();
    world.step();
    for (int bad : {0, 25, -1, 1000}) {
        s.btnSelectLevel(bad);
        world.step();
        // Even a number outside the map is stored as given; only the markers are guarded. The lock
        // rule therefore has to cope with such a stored level, as the table's 40 and -7 cases
        // check.
        EXPECT_EQ(PrefStore::GetInt("level"), bad);
    }
    for (int k = 1; k <= 24; ++k) EXPECT_TRUE(s.Select[k - 1]->activeSelf()) << k;
}

TEST_F(LevelSelectionTest, PlayShowsTheBusyIndicatorStopsTheAnimationAndLoadsAfterTwoSeconds) {
    LevelSelection& s = make();
    world.step();
    s.btnSelectLevel(1);
    world.step();
    s.playbutton();
    EXPECT_EQ(platform.stoppedAnimations, (std::vector<const SceneObject*>{s.startmission.get()}));
    EXPECT_EQ(platform.busyIndicatorsShown, 1);
    // The scene must not change at 1.9 s and must have changed at 2.1 s, which leaves the busy
    // indicator on screen in between.
    world.stepSeconds(1.9);
    EXPECT_EQ(loaded(), "");
    world.stepSeconds(0.2);
    EXPECT_EQ(loaded(), "LoadingScene");
}

TEST_F(LevelSelectionTest, BackLoadsTheMenuAfterOneSecondWithoutAnAdvertisingController) {
    LevelSelection& s = make();
    world.step();
    s.btn_back();
    EXPECT_EQ(platform.busyIndicatorsShown, 1);
    // The same bracket for BACK, at 0.9 and 1.1 s. With no advertising controller in this world,
    // the map has to leave on its own.
    world.stepSeconds(0.9);
    EXPECT_EQ(loaded(), "");
    world.stepSeconds(0.2);
    EXPECT_EQ(loaded(), "MainMenu");
}

// Esc on the map: first off the mission panel, then back to the menu; once PLAY (or BACK) has
// been pressed it neither closes the panel under the loading row nor starts a second way out.
TEST_F(LevelSelectionTest, EscClosesTheMissionPanelThenGoesBackAndDoesNothingOnceLeaving) {
    LevelSelection& s = make();
    world.step();
    // The key counts as pressed for exactly one frame. If it were not cleared, each later step
    // would be another Esc.
    auto esc = [&] {
        platform.keysDown = {KeyCode::Escape};
        world.step();
        platform.keysDown.clear();
    };
    s.btnSelectLevel(1);
    world.step();
    esc();
    EXPECT_FALSE(s.startmission->activeSelf());
    EXPECT_EQ(platform.busyIndicatorsShown, 0);
    // The panel is already closed, so this press starts the way back. The indicator count is the
    // proof: it rises to 1 here and must still be 1 after the third press.
    esc();
    EXPECT_EQ(platform.busyIndicatorsShown, 1);
    esc();  // already on its way to the menu
    EXPECT_EQ(platform.busyIndicatorsShown, 1);
    world.stepSeconds(1.1);
    EXPECT_EQ(loaded(), "MainMenu");
}

TEST_F(LevelSelectionTest, EscAfterPlayLeavesThePanelAndTheLoadingAlone) {
    LevelSelection& s = make();
    world.step();
    s.btnSelectLevel(1);
    world.step();
    s.playbutton();
    // Esc arrives during the two-second wait. The panel has to stay, as it holds the loading row,
    // and the load already begun has to finish.
    platform.keysDown = {KeyCode::Escape};
    world.step();
    platform.keysDown.clear();
    EXPECT_TRUE(s.startmission->activeSelf());
    EXPECT_EQ(platform.busyIndicatorsShown, 1);
    world.stepSeconds(2.1);
    EXPECT_EQ(loaded(), "LoadingScene");
}

TEST_F(LevelSelectionTest, StartSetsTheClockAndShortcutSetsLevel24) {
    // Stops the clock beforehand, as the settings panel does, so that the 1 read below must have
    // been set by the map's start.
    Time::setTimeScale(0);
    LevelSelection& s = make();
    world.step();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(LevelSelection::instance.get(), &s);
    s.SelectLeve();
    EXPECT_EQ(Preferences::Instance()->Level, 24);
}

}  // namespace
