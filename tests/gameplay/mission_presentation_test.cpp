#include "flight/target_indicator.h"
#include "gameplay/mission_presentation.h"

#include "gameplay_world.h"
#include "platform/core/screen.h"

#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::GameplayWorld;

namespace fake {
// Stand in for the engine's animator and sound source: the panels' starter
// finds them by class name and enables them.
class Animator : public Component {};
class AudioSource : public Component {};
}  // namespace fake

namespace {

TEST(MissionUI, BriefingShowsTheStoredLevelsTextAndClosesWithoutPausing) {
    GameplayWorld w;
    w.platform.setLevel(3);
    auto panel = w.panel("Briefing");
    auto text = w.panel("MissionText", true, panel.get());
    auto& ui = w.add<MissionUI>(w.object("Mission"));
    ui.panelMission = panel;
    ui.txtMission = text;
    for (int i = 1; i <= 24; ++i) ui.missions.push_back("mission " + std::to_string(i));
    w.step();
    EXPECT_TRUE(GameplayWorld::on(panel));
    EXPECT_EQ(w.platform.text(text), "mission 3");
    ui.btnCloseBriefing();
    EXPECT_FALSE(GameplayWorld::on(panel));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    ui.btnOpenBriefing();
    EXPECT_TRUE(GameplayWorld::on(panel));
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST(MissionUI, LevelWithoutATextShowsTheFirstAndSaysSo) {
    GameplayWorld w;
    w.platform.setLevel(40);
    auto text = w.panel("MissionText", true);
    auto& ui = w.add<MissionUI>(w.object("Mission"));
    ui.txtMission = text;
    ui.missions = {"first", "second"};
    w.step();
    EXPECT_EQ(w.platform.text(text), "first");
    EXPECT_TRUE(GameplayWorld::loggedError("no mission text for level 40"));
}

TEST(PlayVoice, CuesStartAfterTheSumOfTheirDelaysAndHoldWhilePaused) {
    GameplayWorld w;
    Ref<SceneObject> s1 = w.panel("Cue1"), s2 = w.panel("Cue2"), s3 = w.panel("Cue3");
    auto& v = w.add<PlayVoice>(w.object("Voice"));
    v.Sound1 = s1;
    v.Sound2 = s2;
    v.Sound3 = s3;
    v.waitForSound1 = 1;
    v.waitForSound2 = 2;
    v.waitForSound3 = 3;
    w.step();  // starts here
    auto at = [&](double t) { w.stepSeconds(t); };
    at(0.98);
    EXPECT_FALSE(GameplayWorld::on(s1));
    at(0.04);
    EXPECT_TRUE(GameplayWorld::on(s1));
    EXPECT_FALSE(GameplayWorld::on(s2));
    at(2.0);
    EXPECT_TRUE(GameplayWorld::on(s2));
    EXPECT_FALSE(GameplayWorld::on(s3));
    Time::setTimeScale(0);
    at(10);
    EXPECT_FALSE(GameplayWorld::on(s3));
    Time::setTimeScale(1);
    at(2.96);
    EXPECT_FALSE(GameplayWorld::on(s3));
    at(0.06);
    EXPECT_TRUE(GameplayWorld::on(s3));
}

TEST(PlayAnimatins, TenPanelsStartEveryTwoSecondsInOrder) {
    GameplayWorld w;
    auto& starter = w.add<PlayAnimatins>(w.object("Panels"));
    std::vector<fake::Animator*> animators;
    std::vector<fake::AudioSource*> sources;
    for (int i = 0; i < 10; ++i) {
        auto& p = w.object("Panel" + std::to_string(i));
        auto& a = w.add<fake::Animator>(p);
        auto& s = w.add<fake::AudioSource>(p);
        a.setEnabled(false);
        s.setEnabled(false);
        animators.push_back(&a);
        sources.push_back(&s);
        starter.UI.push_back(Ref<SceneObject>(&p));
    }
    w.step();
    auto started = [&] {
        int n = 0;
        for (size_t i = 0; i < animators.size(); ++i) {
            EXPECT_EQ(animators[i]->enabled(), sources[i]->enabled());
            n += animators[i]->enabled() ? 1 : 0;
        }
        return n;
    };
    for (int k = 1; k <= 10; ++k) {
        w.stepSeconds(1.96);
        EXPECT_EQ(started(), k - 1) << "before " << 2 * k << " s";
        w.stepSeconds(0.04);
        EXPECT_EQ(started(), k) << "at " << 2 * k << " s";
        EXPECT_TRUE(animators[k - 1]->enabled());
    }
    EXPECT_EQ(starter.nextIndex(), 9);
    EXPECT_FALSE(starter.isRoutineRunning("startAnim"));
}

// The panels are shared by the 24 levels; each level's starter writes its own tips.
TEST(PlayAnimatins, TheLevelsTipsAreWrittenIntoTheSharedPanels) {
    GameplayWorld w;
    auto& starter = w.add<PlayAnimatins>(w.object("Panels"));
    for (int i = 0; i < 10; ++i) starter.UI.push_back(Ref<SceneObject>(&w.object("Panel" + std::to_string(i))));
    for (int i = 0; i < 10; ++i) starter.tips.push_back("tip " + std::to_string(i));
    w.step();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(w.platform.text(starter.UI[i]), "tip " + std::to_string(i));
    EXPECT_FALSE(GameplayWorld::loggedError("tips for"));
}

TEST(PlayAnimatins, TipsThatDoNotMatchThePanelsAreReportedAndNeverIndexedPast) {
    GameplayWorld w;
    auto& starter = w.add<PlayAnimatins>(w.object("Panels"));
    for (int i = 0; i < 3; ++i) starter.UI.push_back(Ref<SceneObject>(&w.object("Panel" + std::to_string(i))));
    starter.tips = {"a", "b", "c", "d", "e"};
    w.step();
    EXPECT_TRUE(GameplayWorld::loggedError("5 tips for 3 panels"));
    EXPECT_EQ(w.platform.text(starter.UI[2]), "c");
}

TEST(PlayAnimatins, TooFewPanelsIsAnErrorNotACrash) {
    GameplayWorld w;
    auto& starter = w.add<PlayAnimatins>(w.object("Panels"));
    auto& p = w.object("Only");
    auto& a = w.add<fake::Animator>(p);
    a.setEnabled(false);
    starter.UI = {Ref<SceneObject>(&p)};
    w.stepSeconds(25);
    EXPECT_TRUE(a.enabled());
    EXPECT_TRUE(GameplayWorld::loggedError("UI holds 1 panels"));
}

TEST(textscript, HidesAfterItsDelayAndStartsOverWhenItsParentIsShownAgain) {
    GameplayWorld w;
    auto parent = w.panel("Hint", true);
    auto label = w.panel("Label", true, parent.get());
    auto& host = w.object("Script", parent.get());
    auto& t = w.add<textscript>(host);
    t.txtimage = label;
    t.parent = parent;
    t.timew8 = 2;
    w.step();
    w.stepSeconds(1.9);
    EXPECT_TRUE(GameplayWorld::on(parent));
    w.stepSeconds(0.2);
    EXPECT_FALSE(GameplayWorld::on(parent));
    EXPECT_FALSE(GameplayWorld::on(label));

    label->setActive(true);
    parent->setActive(true);  // shown again: a new delay from now
    w.stepSeconds(1.9);
    EXPECT_TRUE(GameplayWorld::on(parent));
    EXPECT_TRUE(GameplayWorld::on(label));
    w.stepSeconds(0.2);
    EXPECT_FALSE(GameplayWorld::on(parent));
}

TEST(textscript, APanelHiddenAroundItKeepsTheTimeAlreadyShown) {
    // The flight screen goes under the pause panel with a hint 1.5 s into its 2 s: shown
    // again, it stays the 0.5 s left, not a whole new 2 s over the next hint.
    GameplayWorld w;
    auto screen = w.panel("FlightScreen", true);
    auto cue = w.panel("Cue", true, screen.get());
    auto& t = w.add<textscript>(*cue);
    t.txtimage = cue;
    t.parent = cue;
    t.timew8 = 2;
    w.step();
    w.stepSeconds(1.5);
    screen->setActive(false);  // paused: game time stands still
    Time::setTimeScale(0);
    w.step(150);
    Time::setTimeScale(1);
    screen->setActive(true);
    w.stepSeconds(0.4);
    EXPECT_TRUE(GameplayWorld::on(cue));
    w.stepSeconds(0.2);
    EXPECT_FALSE(GameplayWorld::on(cue));

    cue->setActive(true);  // shown again after it went: a whole delay
    w.stepSeconds(1.9);
    EXPECT_TRUE(GameplayWorld::on(cue));
    w.stepSeconds(0.2);
    EXPECT_FALSE(GameplayWorld::on(cue));
}

TEST(textoffscript, HidesItsTextAfterEightTenthsOfASecond) {
    GameplayWorld w;
    auto txt = w.panel("Text", true);
    auto& t = w.add<textoffscript>(w.object("Off"));
    t.txt = txt;
    EXPECT_EQ(textoffscript::instance.get(), &t);
    w.step();
    w.stepSeconds(0.76);
    EXPECT_TRUE(GameplayWorld::on(txt));
    w.stepSeconds(0.06);
    EXPECT_FALSE(GameplayWorld::on(txt));
}

struct MarkerCase {
    const char* what;
    Vec3 projected;
    bool ahead;
    Vec3 expected;
};

TEST(MissionWayPoint, MarkerIsHeldInsideTheScreenEdges) {
    // 1280 x 720 screen, marker 40 x 30: bounds x 20..1260, y 15..705.
    const MarkerCase cases[] = {
        {"ahead, on screen", {400, 300, 50}, true, {400, 300, 0}},
        {"ahead, above the top", {400, 900, 50}, true, {400, 705, 0}},
        {"ahead, left and below", {-50, -10, 50}, true, {20, 15, 0}},
        {"ahead, right of the screen", {2000, 300, 50}, true, {1260, 300, 0}},
        {"behind, left of the centre", {100, 300, -50}, false, {20, 300, 0}},
        {"behind, right of the centre", {641, 300, -50}, false, {1260, 300, 0}},
        {"behind, at the centre", {640, 300, -50}, false, {20, 300, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MissionWayPoint::markerPosition(c.projected, c.ahead, 20, 15, 1280, 720), c.expected);
    }
}

// The marker (with its distance under it) keeps off the counters panel and the read-outs under
// it in the top-left corner: moved right of or under a box, whichever is the shorter way, and
// then off the next box too. 1280 x 720, half extent 80 x 52.
TEST(MissionWayPoint, MarkerKeepsOffTheCornerPanels) {
    const std::vector<Vec4> corner = {{8, 516, 308, 712}, {8, 416, 306, 508}};  // counters, read-outs
    const MarkerCase cases[] = {
        {"clear of both", {640, 360, 0}, true, {640, 360, 0}},
        {"on the counters' lower part: under them, then under the read-outs", {100, 600, 0}, true, {100, 364, 0}},
        {"on the counters' right edge: beside them", {300, 700, 0}, true, {388, 700, 0}},
        {"on the read-outs' right edge: beside them", {330, 460, 0}, true, {386, 460, 0}},
        {"just clear below the read-outs", {100, 364, 0}, true, {100, 364, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MissionWayPoint::clearOf(c.projected, {80, 52}, corner, 1280, 720), c.expected);
    }
    // A box as wide as the screen leaves only the way down.
    EXPECT_EQ(MissionWayPoint::clearOf({1200, 650, 0}, {80, 52}, {{0, 600, 1280, 720}}, 1280, 720), Vec3(1200, 548, 0));
}

// The flight's controls: a marker held to the bottom edge or the left edge (its target off the
// screen there) moves off the stick and the buttons rather than sit on them. The boxes are
// 1280 x 720's: stick, MISSILE, FIRE at the bottom, the four buttons at the top.
TEST(MissionWayPoint, MarkerKeepsOffTheFlightControls) {
    const std::vector<Vec4> controls = {
        {55, 55, 285, 285},     // stick
        {885, 50, 1035, 110},   // MISSILE
        {1058, 58, 1222, 222},  // FIRE, in the bottom-right corner
        {695, 580, 1005, 650},  // ?, CAM, SET, pause as one row
    };
    const MarkerCase cases[] = {
        {"held to the left edge on the stick: beside it", {80, 220, 0}, true, {365, 220, 0}},
        {"on FIRE: nothing right of or under it, so above it", {1200, 100, 0}, true, {1200, 274, 0}},
        {"on MISSILE: right of it is FIRE, so above FIRE", {960, 60, 0}, true, {1115, 274, 0}},
        {"on the top buttons: under them", {800, 668, 0}, true, {800, 528, 0}},
        {"clear of all", {640, 360, 0}, true, {640, 360, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec3 got = MissionWayPoint::clearOf(c.projected, {80, 52}, controls, 1280, 720);
        EXPECT_EQ(got, c.expected);
        for (const Vec4& b : controls)
            EXPECT_FALSE(got.x + 80 > b.x && got.x - 80 < b.z && got.y + 52 > b.y && got.y - 52 < b.w)
                << "still over the box from " << b.x << ", " << b.y;
    }
}

// The marker shows its target's distance; the target's own edge arrow then shows none, so one
// fighter never reads "343m" and "343 m" at once. A marker with its distance hidden leaves the
// arrow's alone, and so does a marker pointing elsewhere.
// A marker with its distance text, pointing from the player to one target, at 1280 x 720.
struct MarkerWorld {
    MarkerWorld() { Screen::setSize(1280, 720); }
    GameplayWorld w;
    Ref<SceneObject> marker = w.panel("Marker", true);
    Ref<SceneObject> distance;
    Ref<SceneObject> target = w.panel("Target", true);
    Ref<SceneObject> player = w.panel("Player", true);
    MissionWayPoint* wp = nullptr;
    MarkerWorld& wire(bool distanceShown) {
        distance = w.panel("Distance", distanceShown);
        wp = &w.add<MissionWayPoint>(w.object("Waypoint"));
        wp->img = marker;
        wp->Distance = distance;
        wp->target = target;
        wp->Player = player;
        return *this;
    }
};

TEST(MissionWayPoint, TheMarkersTargetGetsNoSecondDistanceFromItsEdgeArrow) {
    for (bool distanceShown : {true, false}) {
        SCOPED_TRACE(distanceShown ? "distance shown" : "distance hidden");
        MarkerWorld m;
        auto other = m.w.panel("Other", true);
        auto& targetArrow = m.target->addComponent<TargetIndicator>();
        auto& otherArrow = other->addComponent<TargetIndicator>();
        m.wire(distanceShown);
        m.w.step();
        EXPECT_EQ(targetArrow.distanceLeftOut(), distanceShown);
        EXPECT_FALSE(otherArrow.distanceLeftOut());
    }
}

TEST(MissionWayPoint, PlacesTheMarkerAndShowsTheDistanceInWholeMetres) {
    MarkerWorld m;
    m.wire(true);
    GameplayWorld& w = m.w;
    auto &marker = m.marker, &distance = m.distance, &target = m.target, &player = m.player;
    w.platform.sizes[marker.get()] = {40, 30};
    target->transform().setPosition({0, 0, -100});  // straight behind (forward is +z)
    player->transform().setPosition({0, 0, 245.9f});
    w.platform.projection = {300, 200, -100};
    w.step();
    // Behind the camera the projection is mirrored: left of the centre means right of the jet.
    EXPECT_EQ(w.platform.positions[marker.get()], Vec3(1260, 200, 0));
    EXPECT_EQ(w.platform.text(distance), "345m");  // from the player to the target
    EXPECT_EQ(MissionWayPoint::distanceText(0.99f), "0m");
}

// The marker follows the level's objectives: a destroyed one hands over to the next live one,
// then to the nearest live "Enemy" (reinforcements), and with none left it hides. Its margin,
// grown with the HUD on a taller screen, keeps the distance text under it on the screen.
TEST(MissionWayPoint, LeavesADestroyedTargetForTheNextAndHidesWithNoneLeft) {
    GameplayWorld w;
    Screen::setSize(1280, 720);
    auto marker = w.panel("Marker", true);
    auto player = w.panel("Player", true);
    auto first = w.panel("First", true), second = w.panel("Second", true);
    auto& far = w.object("FarReinforcement");
    auto& near = w.object("NearReinforcement");
    for (SceneObject* o : {&far, &near}) o->setTag("Enemy");
    far.transform().setPosition({0, 0, 900});
    near.transform().setPosition({0, 0, 300});
    auto& wp = w.add<MissionWayPoint>(w.object("Waypoint"));
    wp.img = marker;
    wp.Player = player;
    wp.targets = {first, second};
    wp.target = first;
    wp.Margin = {80, 52};
    w.platform.sizes[marker.get()] = {40, 40};
    w.platform.projection = {5, 5, 100};
    w.step();
    EXPECT_EQ(wp.target.get(), first.get());
    EXPECT_EQ(w.platform.positions[marker.get()], Vec3(80, 52, 0));
    // On a phone's 1080 lines the HUD is half as large again, the distance text with it, and
    // so is the margin (it ran off the bottom edge there).
    Screen::setSize(2340, 1080);
    w.platform.scale = 1.5f;
    w.step();
    EXPECT_EQ(w.platform.positions[marker.get()], Vec3(120, 78, 0));
    Screen::setSize(1280, 720);
    w.platform.scale = 1;
    w.scene().destroy(first.get());
    w.step(2);
    EXPECT_EQ(wp.target.get(), second.get());
    second->setActive(false);  // put away counts as gone too
    w.step();
    EXPECT_EQ(wp.target.get(), &near);
    w.scene().destroy(&near);
    w.scene().destroy(&far);
    w.step(2);
    EXPECT_EQ(wp.target.get(), nullptr);
    EXPECT_FALSE(GameplayWorld::on(marker));
}

TEST(WheelMover, TurnsByItsStepEveryFrameAboutItsOwnAxes) {
    GameplayWorld w;
    auto& o = w.object("Wheel");
    auto& m = w.add<WheelMover>(o);
    m.Y = true;
    m.direction = -1;
    w.step(3, 0.5);  // per frame, whatever the frame time
    EXPECT_NEAR(o.transform().localEulerAngles().y, 330.0f, 1e-3f);
}

TEST(Wheel, TurnsByItsAxisEveryPhysicsStep) {
    GameplayWorld w;
    auto& o = w.object("Prop");
    auto& wh = w.add<Wheel>(o);
    wh.Axis = {0, 0, 5};
    w.step(1, 0.1);  // five physics steps of 0.02 s
    EXPECT_NEAR(o.transform().localEulerAngles().z, 25.0f, 1e-3f);
}

TEST(DontDestroyOnLoad, FirstCopyIsKeptAndLaterOnesAreDestroyed) {
    GameplayWorld w;
    auto& first = w.object("Music");
    w.add<DontDestroyOnLoad>(first);
    Ref<SceneObject> keep(&first);
    EXPECT_TRUE(first.keptAcrossLoads());
    w.engine().scenes().request("GamePlay");
    w.step();
    auto& copy = w.object("Music");
    w.add<DontDestroyOnLoad>(copy);
    Ref<SceneObject> again(&copy);
    w.step();
    EXPECT_TRUE(keep);
    EXPECT_FALSE(again);
    EXPECT_EQ(GameplayWorld::count("Dont destroy : Music"), 2);
}

TEST(KeyPressPaused, FirstKeyInTableOrderSetsTheTimeScale) {
    struct Case {
        std::set<KeyCode> keys;
        float scale;
    };
    using K = KeyCode;
    const Case cases[] = {{{K::Alpha8}, 0.05f},
                          {{K::Alpha7, K::Alpha8}, 0.0f},
                          {{K::Alpha9}, 0.3f},
                          {{K::Alpha0, K::Alpha9}, 0.3f},
                          {{K::Keypad7}, 0.5f},
                          {{}, 0.5f}};
    for (const auto& c : cases) {
        GameplayWorld w;
        w.add<KeyPressPaused>(w.object("Keys"));
        w.step();
        Time::setTimeScale(0.5f);
        w.platform.keysDown = c.keys;
        w.step();
        EXPECT_FLOAT_EQ(Time::timeScale(), c.scale);
    }
}

}  // namespace
