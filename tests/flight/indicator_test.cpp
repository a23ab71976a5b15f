/*
 * Checks what the flight HUD draws and where: target markers, crosshairs, the cockpit instruments,
 * and the icons and arrows that point at objects off the screen. The tests run against a fake
 * platform that records pictures, labels and widget boxes instead of drawing them. A test places
 * objects, steps the world so that the components update their state, then runs one GUI pass and
 * compares the recorded rectangles with pixel positions worked out by hand. Screen points count y
 * upwards and GUI rectangles count it downwards, so the same object has a different y in the two
 * kinds of check.
 */
#include "content/registration.h"
#include "flight/fake_flight_platform.h"
#include "flight/flight_system.h"
#include "flight/indicator.h"
#include "flight/target_indicator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrel;
using namespace kestrel::flighttest;
using kestrel::test::TestWorld;

namespace {

// A 1280 × 720 screen with a main camera at the origin looking along +z. The expected points
// follow from a projection of 500 pixels × offset / depth around the centre (640, 360). The
// members are built before the constructor body runs, which is why it can already tag cam and give
// it a camera.
struct HudWorld : TestWorld {
    HudWorld() {
        registerAllComponents();
        Screen::setSize(1280, 720);
        cam.setTag("MainCamera");
        cam.addComponent<FakeCamera>();
    }
    FakeFlightPlatform fp;
    SceneObject& cam = object("Main Camera");
    std::shared_ptr<Texture> marker = makeTexture(33, 21);  // odd sizes: halves round towards zero
    std::shared_ptr<Texture> cross = makeTexture(65, 65);
    std::shared_ptr<Texture> crossIn = makeTexture(41, 41);

    // The tag is what makes an object a target here, since makeIndicator lists "Enemy" in
    // TargetTag.
    SceneObject& enemy(Vec3 at) {
        SceneObject& o = object("Enemy");
        o.setTag("Enemy");
        o.transform().setPosition(at);
        return o;
    }
    // Runs only the GUI hook, without advancing time, and clears the earlier records first, so the
    // draws and labels belong to a single pass. State that is worked out in the step, such as
    // Mode, needs a step before this call.
    void gui() {
        fp.clearGui();
        engine().scene().dispatch(DispatchHook::Gui);
    }
};

// Fills in the settings that the indicator tests share. The two offsets differ in size and sign,
// so a crosshair placed with the wrong one misses its expected position.
template <class T = Indicator>
T& makeIndicator(HudWorld& w, SceneObject& jet) {
    T& ind = jet.addComponent<T>();
    ind.TargetTag = {"Enemy"};
    ind.NavTexture = {w.marker};
    ind.Crosshair = w.cross;
    ind.Crosshair_in = w.crossIn;
    ind.CrosshairOffset = {3, -4};
    ind.CrosshairOffset_in = {-7, 9};
    return ind;
}

TEST(Indicator, MarksTaggedObjectsAheadWithinSight) {
    struct Case {
        const char* name;
        Vec3 at;
        bool marked;
    };
    // Completes a unit vector with the cosine 0.71 to the nose: (0.704, 0, 0.71) has length 1.
    // Scaled by 300 it stays well below the sight distance, so only the angle decides; the cases
    // at 0.71 and 0.69 enclose the limit.
    const float s = std::sqrt(1 - 0.71f * 0.71f);
    const Case cases[] = {
        {"799.9 ahead", {0, 0, 799.9f}, true},
        {"exactly 800 ahead: not below DistanceSee", {0, 0, 800}, false},
        {"cosine 0.71 from the nose", Vec3(s, 0, 0.71f) * 300.0f, true},
        {"cosine 0.69", Vec3(std::sqrt(1 - 0.69f * 0.69f), 0, 0.69f) * 300.0f, false},
        {"behind", {0, 0, -100}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so that the enemies of earlier cases are not counted.
        HudWorld w;
        SceneObject& jet = w.object("Jet");
        makeIndicator(w, jet);
        w.enemy(c.at);
        w.step(1);
        w.gui();
        EXPECT_EQ(w.fp.drawsOf(w.marker.get()).size(), c.marked ? 1u : 0u);
    }
}

TEST(Indicator, MarkerSitsOverTheProjectedPoint) {
    HudWorld w;
    SceneObject& jet = w.object("Jet");
    makeIndicator(w, jet);
    w.enemy({10, 20, 500});
    w.step(1);
    w.gui();
    auto d = w.fp.drawsOf(w.marker.get());
    ASSERT_EQ(d.size(), 1u);
    // Screen point (640 + 500 x 10/500, 360 + 500 x 20/500) = (650, 380); GUI y = 720 - 380.
    EXPECT_FLOAT_EQ(d[0].rect.x, 650 - 16);
    // The projected height 380 becomes 720 - 380 = 340 in GUI pixels, less half of the 21 pixel
    // height, cut to 10.
    EXPECT_FLOAT_EQ(d[0].rect.y, 340 - 10);
    EXPECT_FLOAT_EQ(d[0].rect.width, 33);
    EXPECT_FLOAT_EQ(d[0].color.a, 0.7f);
}

// An enemy flying behind one of the flight's buttons (tagged HudControl) gets no marker drawn
// over the button; one beside it keeps its marker.
TEST(Indicator, NoMarkerIsDrawnOverTheFlightsButtons) {
    HudWorld w;
    SceneObject& jet = w.object("Jet");
    makeIndicator(w, jet);
    SceneObject& set = w.object("Settings");
    set.setTag("HudControl");
    // The box covers x 620 to 680 and y 320 to 360. The marker for the first enemy would start at
    // (624, 350) and overlap it; the second one's starts at x = 824, well past it.
    w.fp.widgetBoxes[&set] = {620, 320, 60, 40};  // over the screen's middle
    w.enemy({0, 0, 500});                         // at the middle
    w.enemy({200, 0, 500});                       // at (840, 360): clear of it
    w.step(1);
    w.gui();
    auto d = w.fp.drawsOf(w.marker.get());
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FLOAT_EQ(d[0].rect.x, 840 - 16);
}

TEST(Indicator, CrosshairFollowsTheViewMode) {
    HudWorld w;
    SceneObject& jet = w.object("Jet");
    SceneObject& pit = w.object("Cockpit", &jet);
    FakeCamera& pitCam = pit.addComponent<FakeCamera>();
    pitCam.setEnabled(false);
    Indicator& ind = makeIndicator(w, jet);
    // Checked before any step: the camera in the child object is found when the indicator is
    // added, even though it is disabled at that time.
    ASSERT_EQ(ind.CockpitCamera.size(), 1u);
    w.step(1);
    EXPECT_EQ(ind.Mode, NavMode::Third);
    w.gui();
    auto d = w.fp.drawsOf(w.cross.get());
    ASSERT_EQ(d.size(), 1u);
    // The offset is added to the centred position: the 65 pixel picture starts at 640 - 32 = 608,
    // and 3 more gives 611.
    EXPECT_FLOAT_EQ(d[0].rect.x, 3 + (640 - 32));
    EXPECT_FLOAT_EQ(d[0].rect.y, -4 + (360 - 32));
    pitCam.setEnabled(true);
    // The step has to come between enabling the cockpit camera and the check, because it is where
    // Mode follows the camera.
    w.step(1);
    EXPECT_EQ(ind.Mode, NavMode::Cockpit);
    w.gui();
    EXPECT_TRUE(w.fp.drawsOf(w.cross.get()).empty());
    d = w.fp.drawsOf(w.crossIn.get());
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FLOAT_EQ(d[0].rect.x, -7 + (640 - 20));
    EXPECT_FLOAT_EQ(d[0].rect.y, 9 + (360 - 20));
    // Show is read in the GUI pass itself, so it takes effect without another step.
    ind.Show = false;
    w.gui();
    EXPECT_TRUE(w.fp.draws.empty());
}

TEST(Indicator, WithoutCameraDrawsTheCrosshairButNoMarkers) {
    HudWorld w;
    w.cam.getComponent<FakeCamera>()->setEnabled(false);
    SceneObject& jet = w.object("Jet");
    Indicator& ind = makeIndicator(w, jet);
    ind.Crosshair.reset();  // a missing picture is skipped
    ind.Crosshair_in.reset();
    w.enemy({0, 0, 100});
    w.step(1);
    w.gui();
    EXPECT_TRUE(w.fp.draws.empty());
    ind.Crosshair = w.cross;
    // The same pass with one picture restored gives exactly one draw. That shows that the pass
    // does run and that the enemy ahead still gets no marker without an enabled camera.
    w.gui();
    EXPECT_EQ(w.fp.draws.size(), 1u);
}

TEST(Indicator, RenderingCameraWinsOverTheMainOne) {
    HudWorld w;
    SceneObject& other = w.object("Other");
    FakeCamera& oc = other.addComponent<FakeCamera>();
    other.transform().setRotation(math::euler(0, 180, 0));  // looks backwards
    // The fake reports this camera as the one rendering, while the main camera stays enabled. The
    // enemy passes the test of lying ahead of the jet, so a marker would appear if the main camera
    // were used.
    w.fp.rendering = &oc;
    SceneObject& jet = w.object("Jet");
    Indicator& ind = makeIndicator(w, jet);
    w.enemy({0, 0, 100});  // ahead of the jet, behind that camera
    w.step(1);
    EXPECT_EQ(ind.CurrentCamera.get(), &oc);
    w.gui();
    EXPECT_TRUE(w.fp.drawsOf(w.marker.get()).empty());
}

TEST(ModernIndicator, CockpitHudWithHorizonLadderAndSpeed) {
    HudWorld w;
    auto hline = makeTexture(301, 5);
    auto ladder = makeTexture(51, 64);
    SceneObject& jet = w.object("Jet");
    jet.transform().setPosition({0, 250, 0});
    jet.transform().setRotation(math::euler(0, 0, 30));
    // The speed shown is the length of the whole velocity, climb included: √(30² + 40²) = 50.
    jet.addComponent<FakeBody>().velocity = {0, 30, 40};
    jet.addComponent<FlightSystem>();  // no rigid body: the jet stays where the HUD is checked
    SceneObject& pit = w.object("Cockpit", &jet);
    FakeCamera& pitCam = pit.addComponent<FakeCamera>();
    // Uses the same settings as the plain indicator, so the differences checked below come from
    // ModernIndicator itself.
    auto& hud = makeIndicator<ModernIndicator>(w, jet);
    hud.HlineTexture = hline;
    hud.HlineStepTexture = ladder;
    pitCam.setEnabled(false);
    w.step(1);
    w.gui();
    EXPECT_TRUE(w.fp.draws.empty());  // chase view: the modern HUD draws nothing
    pitCam.setEnabled(true);
    w.step(1);
    w.gui();
    auto cross = w.fp.drawsOf(w.crossIn.get());
    ASSERT_EQ(cross.size(), 1u);
    EXPECT_FLOAT_EQ(cross[0].rect.x, 3 + (640 - 20));  // the chase-view offset
    EXPECT_EQ(cross[0].color, Color(0, 1, 0, 1));
    EXPECT_FLOAT_EQ(cross[0].rotation, 0);
    auto h = w.fp.drawsOf(hline.get());
    ASSERT_EQ(h.size(), 1u);
    // The horizon line turns by the jet's 30° bank about the screen's centre, while the crosshair
    // above stays upright.
    EXPECT_NEAR(h[0].rotation, 30, 1e-3f);
    EXPECT_EQ(h[0].pivot, Vec2(640, 360));
    EXPECT_FLOAT_EQ(h[0].rect.x, 640 - 150);
    EXPECT_FLOAT_EQ(h[0].rect.y, 360 - 2);
    auto l = w.fp.drawsOf(ladder.get());
    ASSERT_EQ(l.size(), 1u);
    EXPECT_TRUE(l[0].withTexCoords);
    EXPECT_FLOAT_EQ(l[0].rect.x, 640 - 25);
    // The ladder is 400 pixels high and centred on the screen: 360 - 200 = 160.
    EXPECT_FLOAT_EQ(l[0].rect.y, 160);
    EXPECT_FLOAT_EQ(l[0].rect.height, 400);
    EXPECT_FLOAT_EQ(l[0].uv.y, 2.5f);
    EXPECT_FLOAT_EQ(l[0].uv.height, 5);
    ASSERT_EQ(w.fp.labels.size(), 1u);
    EXPECT_EQ(w.fp.labels[0].text, "SPD 50");
    // The speed is rounded to the nearest whole number; cutting it off would give 99.
    EXPECT_EQ(ModernIndicator::speedText(99.6f), "SPD 100");
    EXPECT_FLOAT_EQ(w.fp.labels[0].rect.x, 640 - 170);
    EXPECT_FLOAT_EQ(w.fp.rotation(), 0);  // the matrix is restored before the label
}

// A target tracked by an icon on a canvas. The constructor already runs one step, so a test can
// look at the icon straight away. The main camera does not move, so the position given for the
// target alone decides where the icon goes.
struct TrackWorld : HudWorld {
    SceneObject& canvas = object("Canvas");
    SceneObject& target = object("Target");
    TargetIndicator* ti = nullptr;
    explicit TrackWorld(Vec3 at, float edge = 20) {
        target.transform().setPosition(at);
        // The component is filled in before it is attached, so its canvas, camera and sprites are
        // already there when it is added.
        auto t = std::make_unique<TargetIndicator>();
        t->mainCanvas = &canvas;
        t->CAMERAAA = &cam;
        t->m_edgeBuffer = edge;
        t->m_targetIconOnScreen = {"on"};
        t->m_targetIconOffScreen = {"off"};
        t->m_targetIconScale = {2, 2, 1};
        // The raw pointer is taken before the move, since t is empty afterwards. The target object
        // owns the component from then on, and ti must not be used once that object is destroyed.
        ti = t.get();
        target.addComponent(std::move(t), componentTypeOf<TargetIndicator>());
        step(1);
    }
    // Needs an existing icon with a FakeImage on it; neither is checked here.
    FakeImage& image() { return *ti->icon()->getComponent<FakeImage>(); }
};

TEST(TargetIndicator, IconOnScreenSitsOverTheObject) {
    TrackWorld w({10, 20, 500});
    ASSERT_TRUE(w.ti->icon());
    EXPECT_EQ(w.ti->icon()->name(), "Target: OTI icon");
    // The icon is a child of the canvas, not of the object it marks, so its lifetime has to be
    // tied to the object separately.
    EXPECT_EQ(w.ti->icon()->parent(), &w.canvas);
    EXPECT_EQ(w.ti->icon()->transform().localScale(), Vec3(2, 2, 1));
    EXPECT_FALSE(w.ti->outOfScreen());
    EXPECT_EQ(w.image().sprite.name, "on");
    EXPECT_NEAR(w.image().point.x, 650, 1e-3f);
    EXPECT_NEAR(w.image().point.y, 380, 1e-3f);
    EXPECT_FLOAT_EQ(w.image().degrees, 0);
}

TEST(TargetIndicator, OffScreenSticksToTheEdgeAndPoints) {
    // point is in screen pixels with y upwards. The edge buffer of 20 keeps x within 20 to 1260
    // and y within 20 to 700: a target far right projects to 640 + 5000 = 5640 and is held at
    // 1260. For that direction, l = (1, 0), the angle is -90 - 90 = -180.
    struct Case {
        const char* name;
        Vec3 at;
        Vec2 point;
        float degrees;  // -atan2(l.x, l.y) - 90
    };
    const Case cases[] = {
        {"far right", {5000, 0, 500}, {1260, 360}, -180},
        {"far left", {-5000, 0, 500}, {20, 360}, 0},
        {"high above", {0, 5000, 500}, {640, 700}, -90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackWorld w(c.at);
        EXPECT_TRUE(w.ti->outOfScreen());
        EXPECT_EQ(w.image().sprite.name, "off");
        EXPECT_NEAR(w.image().point.x, c.point.x, 1e-3f);
        EXPECT_NEAR(w.image().point.y, c.point.y, 1e-3f);
        EXPECT_NEAR(math::wrapDegrees(w.image().degrees), math::wrapDegrees(c.degrees), 1e-3f);
    }
}

TEST(TargetIndicator, StraightBehindCountsAsOnScreenInTheTopRightCorner) {
    // This direction has its own expected result: the normal picture without a turn, at the screen
    // size less the edge buffer, (1260, 700).
    TrackWorld w({0, 0, -300});
    EXPECT_FALSE(w.ti->outOfScreen());
    EXPECT_EQ(w.image().sprite.name, "on");
    EXPECT_FLOAT_EQ(w.image().degrees, 0);
    EXPECT_NEAR(w.image().point.x, 1280 - 20, 1e-3f);
    EXPECT_NEAR(w.image().point.y, 720 - 20, 1e-3f);
}

TEST(TargetIndicator, BehindAndFarOffToTheSideStaysOnTheScreen) {
    // With a depth of -1 the projection reaches 640 + 500 × 5000, about 2.5 million pixels, so
    // this checks that the icon is still held inside the side edges.
    TrackWorld w({-5000, -5000, -1});  // mirrored, both coordinates past the far edges
    EXPECT_TRUE(std::isfinite(w.image().point.x));
    EXPECT_TRUE(std::isfinite(w.image().point.y));
    EXPECT_GE(w.image().point.x, 20);
    EXPECT_LE(w.image().point.x, 1260);
}

TEST(TargetIndicator, IconGoesWithItsObject) {
    TrackWorld w({0, 0, 500});
    SceneObject* icon = w.ti->icon();
    w.target.setActive(false);
    // Hiding happens at once with setActive(false), whereas showing the icon again takes a step.
    EXPECT_FALSE(icon->activeSelf());
    w.target.setActive(true);
    w.step(1);
    EXPECT_TRUE(icon->activeSelf());
    // A Ref is used because the raw pointer must not be read after the icon is gone; the Ref turns
    // false when its object is destroyed.
    Ref<SceneObject> iconRef(icon);
    w.scene().destroy(&w.target);
    w.step(2);
    EXPECT_FALSE(iconRef);
}

TEST(TargetIndicator, WithoutCanvasOrCameraShowsNothing) {
    HudWorld w;
    SceneObject& target = w.object("Target");
    auto& ti = target.addComponent<TargetIndicator>();
    // Without a canvas no icon is made at all. The second target below has a canvas but no camera,
    // so its icon exists and stays inactive.
    w.step(2);
    EXPECT_FALSE(ti.icon());
    SceneObject& canvas = w.object("Canvas");
    SceneObject& t2 = w.object("Target2");
    auto ti2 = std::make_unique<TargetIndicator>();
    ti2->mainCanvas = &canvas;  // no CAMERAAA
    TargetIndicator* p = ti2.get();
    t2.addComponent(std::move(ti2), componentTypeOf<TargetIndicator>());
    w.step(2);
    ASSERT_TRUE(p->icon());
    EXPECT_FALSE(p->icon()->activeSelf());
}

TEST(TargetIndicator, UnknownSpriteNameIsAContentError) {
    HudWorld w;
    const FieldInfo* f = componentTypeOf<TargetIndicator>().field("m_targetIconOffScreen");
    ASSERT_TRUE(f);
    SceneObject& o = w.object("T");
    auto& ti = o.addComponent<TargetIndicator>();
    // A context that finds no objects, so the outcome depends on the sprite name alone.
    struct NoObjects : FieldContext {
        SceneObject* findObject(std::string_view) override { return nullptr; }
    } ctx;
    EXPECT_THROW(f->set(ti, Json("missing"), ctx), FieldError);
    f->set(ti, Json("arrow"), ctx);
    EXPECT_EQ(ti.m_targetIconOffScreen.name, "arrow");
}

}  // namespace

// Drawn in the GUI pass (no canvas, the main camera): off the screen only, an arrow held a
// whole picture inside the edge, turned towards the object, and its distance from the player
// beside it on the screen's side towards the middle, never past the edge.
TEST(TargetIndicator, GuiArrowPointsOffScreenWithTheDistance) {
    // The arrow's centre is held half a picture, 20 pixels, from the edge; the buffer of 8 is
    // smaller and is not added to it. A target just behind and a little right must show at the
    // right edge, although dividing by its negative depth would mirror it to the left: 640 + 500 ×
    // 30 / -500 = 610.
    struct Case {
        const char* name;
        Vec3 at;
        Vec2 centre;    // GUI pixels, y down
        float degrees;  // clockwise on screen from pointing left
        bool drawn;
    };
    const Case cases[] = {
        {"on screen: nothing", {10, 20, 500}, {}, 0, false},
        {"far right", {5000, 0, 500}, {1260, 360}, 180, true},
        {"far left", {-5000, 0, 500}, {20, 360}, 0, true},
        {"high above", {0, 5000, 500}, {640, 20}, 90, true},
        {"just behind, a little right", {30, 0, -500}, {1260, 360}, 180, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HudWorld w;
        SceneObject& player = w.object("Player");
        player.setTag("Player");
        SceneObject& e = w.enemy(c.at);
        auto& ti = e.addComponent<TargetIndicator>();
        ti.ArrowTexture = makeTexture(40, 40);
        ti.m_edgeBuffer = 8;
        w.step(1);
        w.gui();
        EXPECT_EQ(ti.arrowDrawn(), c.drawn);
        auto d = w.fp.drawsOf(ti.ArrowTexture.get());
        ASSERT_EQ(d.size(), c.drawn ? 1u : 0u);
        if (!c.drawn) continue;
        EXPECT_NEAR(ti.arrowPoint().x, c.centre.x, 1e-3f);
        EXPECT_NEAR(ti.arrowPoint().y, c.centre.y, 1e-3f);
        EXPECT_NEAR(math::wrapDegrees(d[0].rotation), math::wrapDegrees(c.degrees), 1e-3f);
        ASSERT_EQ(w.fp.labels.size(), 1u);
        // The player stands at the origin, so the distance shown is simply the length of the
        // enemy's position.
        EXPECT_EQ(w.fp.labels[0].text, TargetIndicator::distanceText(math::length(c.at)));
        const GuiRect& r = w.fp.labels[0].rect;
        // The whole label has to fit on the screen, not just its starting corner.
        EXPECT_GE(r.x, 0);
        EXPECT_LE(r.x + r.width, 1280);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.y + r.height, 720);
        EXPECT_FLOAT_EQ(w.fp.rotation(), 0);  // the label stands upright
    }
    // On a phone's 1080 lines the arrow is half as large again, its whole picture still inside.
    HudWorld w;
    // Has to follow the construction of the world, which sets 1280 × 720. The scale is 1080 / 720
    // = 1.5, so the 40 pixel picture becomes 60 wide, and its centre lies 30 from the edge with
    // the rectangle starting at 0.
    Screen::setSize(2340, 1080);
    w.object("Player").setTag("Player");
    auto& ti = w.enemy({-5000, 0, 500}).addComponent<TargetIndicator>();
    ti.ArrowTexture = makeTexture(40, 40);
    ti.m_edgeBuffer = 8;
    w.step(1);
    w.gui();
    auto d = w.fp.drawsOf(ti.ArrowTexture.get());
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FLOAT_EQ(d[0].rect.width, 60);
    EXPECT_FLOAT_EQ(d[0].rect.x, 0);
    EXPECT_NEAR(ti.arrowPoint().x, 30, 1e-3f);
}

// An edge arrow keeps off the HUD: the panels in the corners (the counters, the radar) and the
// flight's stick and buttons, with its distance beside it. Along a side edge it moves up or
// down, along the top or bottom sideways, whichever clear place is nearer.
TEST(TargetIndicator, AnEdgeArrowMovesAlongItsEdgePastTheHudsPanels) {
    // 1280 x 720's HUD.
    const GuiRect counters{0, 0, 306, 298}, readouts{0, 298, 306, 60}, radar{1010, 10, 260, 290};
    const GuiRect stick{55, 435, 230, 230}, fire{1058, 498, 164, 164}, topRow{695, 70, 310, 70};
    const GuiRect wholeLeft{0, 0, 100, 720};
    const Vec2 half{20, 20};
    // The arrow with "343 m" beside it, right of it at the left edge and left of it at the right.
    const Vec2 labelRightLo{-20, -20}, labelRightHi{20 + 4 + 90, 20};
    const Vec2 labelLeftLo{-20 - 90, -20}, labelLeftHi{20, 20};
    // Distance of the arrow's centre from the screen's edge, as in the positions below: 1280 - 24
    // = 1256 and 720 - 24 = 696. It shows which edge an arrow lies on; a corner lies on two.
    const float inset = 24;
    struct Case {
        const char* name;
        Vec2 at;
        std::vector<GuiRect> boxes;
        Vec2 expected;
        // By default the arrow alone, without a label.
        Vec2 lo{-20, -20}, hi{20, 20};
    };
    // Panels and controls together, so that moving clear of one box can lead onto another.
    const std::vector<GuiRect> hud = {counters, readouts, radar, stick, fire, topRow};
    const Case cases[] = {
        {"left edge, on the counters", {24, 100}, {counters, radar}, {24, 318}},
        {"top edge, on the counters", {150, 24}, {counters, radar}, {326, 24}},
        {"right edge, on the radar", {1256, 150}, {counters, radar}, {1256, 320}},
        {"top edge, on the radar", {1100, 24}, {counters, radar}, {990, 24}},
        {"clear of every panel", {24, 500}, {counters, radar}, {24, 500}},
        {"below the counters onto the read-outs: below both", {24, 100}, {counters, readouts}, {24, 378}},
        {"a panel down the whole edge: it stays", {24, 300}, {wholeLeft}, {24, 300}},
        {"left edge, its distance on the stick: above it, the nearer way", {24, 500}, hud, {24, 415}, labelRightLo,
         labelRightHi},
        {"left edge, low on the stick: below it", {24, 640}, hud, {24, 685}, labelRightLo, labelRightHi},
        {"just above the stick, up onto the read-outs: between the two", {24, 440}, hud, {24, 415}, labelRightLo,
         labelRightHi},
        {"right edge, its distance on FIRE: above it", {1256, 560}, hud, {1256, 478}, labelLeftLo, labelLeftHi},
        {"the arrow alone clears the stick", {24, 500}, hud, {24, 500}},
        {"bottom edge, on the stick: past its end", {200, 696}, {{55, 600, 230, 120}}, {305, 696}},
        {"bottom-left corner, the side edge taken: along the bottom past the arrow there", {24, 696},
         {{4, 676, 40, 40}, {4, 0, 40, 676}}, {64, 696}},
        {"bottom-right corner on FIRE: up the side edge, though along the bottom is nearer", {1256, 696},
         {{1180, 560, 100, 160}}, {1256, 540}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls the placement rule directly, without a world. For example, from y = 500 with a
        // label, the stick at 435 to 665 leaves 435 - 20 = 415 or 665 + 20 = 685; 415 is 85 away
        // and 685 is 185 away, so the arrow goes up.
        const Vec2 got = TargetIndicator::clearOfBoxes(c.at, c.lo, c.hi, c.boxes, 1280, 720, inset);
        EXPECT_NEAR(got.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(got.y, c.expected.y, 1e-3f);
    }
}

// Several fighters off the same edge: each arrow and its distance keep off the stick (a HUD
// control) and off the arrows drawn before them, so no two labels print over each other;
// a target whose distance the mission marker shows gets no second one.
TEST(TargetIndicator, EdgeArrowsKeepOffTheControlsAndOffEachOther) {
    HudWorld w;
    SceneObject& player = w.object("Player");
    player.setTag("Player");
    SceneObject& stick = w.object("Stick");
    stick.setTag("HudControl");
    // Starts at x = 40, exactly where an arrow at the left edge ends. An arrow alone fits beside
    // it, but one with a label has to move up or down.
    const GuiRect stickBox{40, 300, 230, 230};
    w.fp.widgetBoxes[&stick] = stickBox;
    std::vector<TargetIndicator*> arrows;
    // These project to nearly the same height on the left edge, so without the rule their arrows
    // and labels would lie on top of each other.
    for (Vec3 at : {Vec3{-5000, 0, 500}, Vec3{-5000, 40, 500}, Vec3{-4000, -20, 400}, Vec3{-3000, 0, 300}}) {
        auto& ti = w.enemy(at).addComponent<TargetIndicator>();
        ti.ArrowTexture = makeTexture(40, 40);
        ti.m_edgeBuffer = 8;
        arrows.push_back(&ti);
    }
    // The second pass shows that places taken in the first do not count as occupied and push the
    // arrows further along.
    for (int frame = 0; frame < 2; ++frame) {  // the same in a frame after the first
        SCOPED_TRACE(frame);
        w.step(1);
        // Called in each frame between the step and the GUI pass. This target keeps its arrow but
        // prints no label, which is why three labels are expected for four arrows.
        arrows[3]->distanceShownElsewhere();  // the marker's target
        w.gui();
        std::vector<GuiRect> drawn;
        for (TargetIndicator* ti : arrows) {
            ASSERT_TRUE(ti->arrowDrawn());
            EXPECT_NEAR(ti->arrowPoint().x, 20, 1e-3f);  // all on the left edge
            const Vec2 c = ti->arrowPoint();
            drawn.push_back({c.x - 20, c.y - 20, 40, 40});
        }
        ASSERT_EQ(w.fp.labels.size(), 3u);
        for (const auto& l : w.fp.labels) drawn.push_back(l.rect);
        // Strict comparisons, so boxes that share only an edge do not count as overlapping.
        auto overlap = [](const GuiRect& a, const GuiRect& b) {
            return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
        };
        // The list holds the four arrows followed by the three labels; comparing each item with
        // the later ones covers all 21 pairs once.
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_FALSE(overlap(drawn[i], stickBox)) << "item " << i << " on the stick";
            for (size_t j = i + 1; j < drawn.size(); ++j)
                // An arrow and its own label touch at most.
                EXPECT_FALSE(overlap(drawn[i], drawn[j])) << "items " << i << " and " << j << " overprint";
        }
    }
}

// With no place on its edge for the arrow and its distance together (a control beside the
// whole edge), the arrow shows alone where it points from, without a label printed over it.
TEST(TargetIndicator, WithNoRoomForItsDistanceTheArrowShowsAlone) {
    HudWorld w;
    w.object("Player").setTag("Player");
    SceneObject& strip = w.object("Strip");
    strip.setTag("HudControl");
    // Leaves x 0 to 44 free over the full height. The arrow takes 0 to 40 and fits, while a label
    // beside it would run into the strip wherever the arrow moved along the edge.
    w.fp.widgetBoxes[&strip] = {44, 0, 300, 720};
    auto& ti = w.enemy({-5000, 0, 500}).addComponent<TargetIndicator>();
    ti.ArrowTexture = makeTexture(40, 40);
    ti.m_edgeBuffer = 8;
    w.step(1);
    w.gui();
    ASSERT_TRUE(ti.arrowDrawn());
    EXPECT_NEAR(ti.arrowPoint().x, 20, 1e-3f);
    // The enemy is level with the camera, so the arrow stays at half the screen's height, 360.
    EXPECT_NEAR(ti.arrowPoint().y, 360, 1e-3f);
    EXPECT_TRUE(w.fp.labels.empty());
}
