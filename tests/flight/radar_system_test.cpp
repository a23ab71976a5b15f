#include "content/registration.h"
#include "flight/fake_flight_platform.h"
#include "flight/radar_system.h"
#include "weapons/missile_warning.h"
#include "weapons/projectiles.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestrel;
using namespace kestrel::flighttest;
using kestrel::test::TestWorld;

namespace {

struct RadarWorld : TestWorld {
    RadarWorld() {
        registerAllComponents();
        Screen::setSize(1280, 720);
        radar.EnemyTag = {"Enemy"};
        radar.Navtexture = {blip};
    }
    FakeFlightPlatform fp;
    std::shared_ptr<Texture> blip = makeTexture(9, 9);
    SceneObject& jet = object("Jet");
    RadarSystem& radar = jet.addComponent<RadarSystem>();

    SceneObject& enemy(Vec3 at) {
        SceneObject& o = object("Enemy");
        o.setTag("Enemy");
        o.transform().setPosition(at);
        return o;
    }
    std::vector<FakeFlightPlatform::Draw> frame() {
        step(1);
        fp.clearGui();
        engine().scene().dispatch(DispatchHook::Gui);
        return fp.drawsOf(blip.get());
    }
    // Centre of a drawn blip.
    static Vec2 centre(const FakeFlightPlatform::Draw& d) {
        return {d.rect.x + d.rect.width / 2, d.rect.y + d.rect.height / 2};
    }
};

TEST(RadarSystem, RangeAndPlacementAroundThePlayer) {
    struct Case {
        const char* name;
        Vec3 at;
        bool shown;
        Vec2 offset;  // from the radar centre, pixels
    };
    const Case cases[] = {
        {"150 away: out of range", {150, 0, 0}, false, {}},
        {"90 east", {90, 0, 0}, true, {90, 0}},
        {"exactly at Distance x Scale", {0, 0, 100}, true, {0, -100}},  // north is up
        {"height is ignored on the map", {0, 60, -50}, true, {0, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RadarWorld w;
        w.jet.transform().setPosition({1000, 0, 2000});
        w.enemy(Vec3(1000, 0, 2000) + c.at);
        auto d = w.frame();
        ASSERT_EQ(d.size(), c.shown ? 1u : 0u);
        if (!c.shown) continue;
        Vec2 q = RadarWorld::centre(d[0]);
        EXPECT_NEAR(q.x, 200 + c.offset.x, 1e-3f);
        EXPECT_NEAR(q.y, 200 + c.offset.y, 1e-3f);
        EXPECT_FLOAT_EQ(d[0].rect.width, 9);
    }
}

TEST(RadarSystem, BlipsOutsideTheInscribedCircleAreSkipped) {
    RadarWorld w;
    w.radar.Distance = 500;
    w.enemy({195, 0, 0});  // 195 + 9/2 = 199 < 200: drawn
    w.enemy({0, 0, 196});  // 196 + 4 = 200: not below 200
    auto d = w.frame();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NEAR(RadarWorld::centre(d[0]).x, 395, 1e-3f);
}

TEST(RadarSystem, ScaleShrinksTheMapAndTheBlips) {
    RadarWorld w;
    w.radar.Scale = 0;  // a designer's 0 is reset to 1 on the first frame
    w.frame();
    EXPECT_FLOAT_EQ(w.radar.Scale, 1);
    w.radar.Scale = 3;
    w.enemy({270, 0, 0});  // within 100 x 3
    auto d = w.frame();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NEAR(RadarWorld::centre(d[0]).x, 200 + 90, 1e-3f);
    EXPECT_FLOAT_EQ(d[0].rect.width, 3);
}

TEST(RadarSystem, Anchors) {
    struct Case {
        Alignment a;
        Vec2 topLeft;
    };
    const Case cases[] = {
        {Alignment::None, {5, 7}},          {Alignment::LeftTop, {5, 7}},
        {Alignment::RightTop, {885, 7}},    {Alignment::LeftBot, {5, 327}},
        {Alignment::RightBot, {885, 327}},  {Alignment::MiddleTop, {445, 407}},  // one radar size down
        {Alignment::MiddleBot, {445, 327}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.a));
        RadarWorld w;
        w.radar.PositionOffset = {5, 7};
        w.radar.PositionAlignment = c.a;
        w.step(1);
        EXPECT_EQ(w.radar.topLeft(), c.topLeft);
    }
}

TEST(RadarSystem, RotationWithAndWithoutMapRotation) {
    auto compass = makeTexture(64, 64);
    auto bg = makeTexture(400, 400);
    for (bool mapRotation : {false, true}) {
        SCOPED_TRACE(mapRotation);
        RadarWorld w;
        w.radar.NavCompass = compass;
        w.radar.NavBG = bg;
        w.radar.MapRotation = mapRotation;
        w.radar.ColorMult = {0.5f, 0.25f, 1, 0.1f};
        w.jet.transform().setRotation(math::euler(0, 40, 0));
        w.enemy({50, 0, 0});
        auto blips = w.frame();
        ASSERT_EQ(blips.size(), 1u);
        EXPECT_NEAR(blips[0].rotation, mapRotation ? -40 : 0, 1e-3f);
        EXPECT_EQ(blips[0].color, Color(0.5f, 0.25f, 1, 0.5f));  // Alpha, not the tint's alpha
        auto c = w.fp.drawsOf(compass.get());
        ASSERT_EQ(c.size(), 1u);
        EXPECT_NEAR(c[0].rotation, mapRotation ? 0 : 40, 1e-3f);
        EXPECT_EQ(c[0].pivot, Vec2(200, 200));
        EXPECT_FLOAT_EQ(c[0].rect.x, 200 - 32);
        // The background is drawn first, the blips over it.
        ASSERT_EQ(w.fp.draws.size(), 3u);
        EXPECT_EQ(w.fp.draws[0].texture, bg.get());
        EXPECT_EQ(w.fp.draws[1].texture, w.blip.get());
        // Nothing of the radar's rotation carries over to what draws next.
        EXPECT_FLOAT_EQ(w.fp.rotation(), 0);
    }
}

// A content blip size replaces the texture over Scale (9 px at Scale 3 was a 3-px speck), and
// decides the inscribed-circle test; the jet's own tagged parts never show; the range is
// written at the ring when asked.
TEST(RadarSystem, BlipSizeOwnPartsAndTheRangeLabel) {
    RadarWorld w;
    w.radar.Scale = 3;
    w.radar.BlipSize = 8;
    w.radar.Distance = 128;
    w.radar.Size = 256;
    w.radar.ShowRange = true;
    SceneObject& part = w.object("Gun", &w.jet);
    part.setTag("Enemy");
    w.enemy({90, 0, 0});
    w.enemy({0, 0, 3 * 128 - 3 * 3});  // 3 px inside the ring: a 9-px blip would cross it
    auto blips = w.frame();
    ASSERT_EQ(blips.size(), 1u);
    EXPECT_FLOAT_EQ(blips[0].rect.width, 8);
    EXPECT_FLOAT_EQ(blips[0].rect.height, 8);
    EXPECT_NEAR(RadarWorld::centre(blips[0]).x, 128 + 30, 1e-3f);
    EXPECT_EQ(w.radar.rangeText(), "384 m");
    auto ranged = [&] {
        return std::any_of(w.fp.labels.begin(), w.fp.labels.end(), [](const auto& l) { return l.text == "384 m"; });
    };
    EXPECT_TRUE(ranged());
    w.radar.ShowRange = false;
    w.frame();
    EXPECT_FALSE(ranged());
}

TEST(RadarSystem, DestroyedPlayerFallsBackToTheRadarsObject) {
    RadarWorld w;
    SceneObject& other = w.object("Other");
    other.transform().setPosition({500, 0, 0});
    w.radar.Player = &other;
    w.enemy({540, 0, 0});
    EXPECT_EQ(w.frame().size(), 1u);
    w.scene().destroy(&other);
    w.step(1);
    auto d = w.frame();
    EXPECT_EQ(w.radar.Player.get(), &w.jet);
    EXPECT_TRUE(d.empty());  // 540 from the jet: out of range
}

TEST(RadarSystem, MissingBlipTextureSkipsTheTagWithOneError) {
    RadarWorld w;
    w.radar.EnemyTag = {"Enemy", "Targets"};
    w.enemy({10, 0, 0});
    auto d = w.frame();
    EXPECT_EQ(d.size(), 1u);
    w.frame();
    int errors = 0;
    for (const auto& e : Log::entries()) errors += e.level == LogLevel::Error;
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(TestWorld::loggedError("Navtexture"));
}

}  // namespace

// A missile homing on the player shows as its own, larger blip (enemy blips unchanged); one
// homing on someone else, or out of range, does not.
TEST(RadarSystem, AMissileHomingOnThePlayerShowsAsItsOwnBlip) {
    RadarWorld w;
    auto missileBlip = makeTexture(20, 20);
    w.radar.MissileTexture = missileBlip;
    w.radar.MissileBlipScale = 2;
    w.radar.BlipSize = 9;
    w.jet.addComponent<MissileWarning>();
    SceneObject& other = w.object("Other");
    auto missile = [&](Vec3 at, SceneObject* target) {
        SceneObject& m = w.object("Missile");
        m.setTag("EnemyRound");
        m.transform().setPosition(at);
        auto& mover = m.addComponent<MoverMissile>();
        mover.LifeTime = 100;
        mover.Speed = 0;
        mover.Target = target;
    };
    missile({0, 0, -40}, &w.jet);    // 40 behind: shown
    missile({30, 0, 0}, &other);     // after another object
    missile({0, 0, -500}, &w.jet);   // out of range
    w.enemy({50, 0, 0});
    w.step(1);
    auto enemies = w.frame();
    ASSERT_EQ(enemies.size(), 1u);
    EXPECT_FLOAT_EQ(enemies[0].rect.width, 9);
    auto shown = w.fp.drawsOf(missileBlip.get());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FLOAT_EQ(shown[0].rect.width, 18);
    const Vec2 q = RadarWorld::centre(shown[0]);
    EXPECT_NEAR(q.x, 200, 1e-3f);
    EXPECT_NEAR(q.y, 240, 1e-3f);  // behind is down
}
