/*
 * Tests the minimap by stepping a small scene and reading back its blips, removed markers and
 * painted rectangles. A shared fixture places a player-tagged jet at the centre and diverts the
 * static painter into a list, so nothing is drawn. Each test adds tagged objects, steps the world
 * so that the map catches up, then compares screen positions in pixels.
 */
#include "platform/core/screen.h"
#include "platform/minimap/minimap.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

struct MapWorld : TestWorld {
    Minimap& map = object("Minimap").addComponent<Minimap>();
    SceneObject& jet = object("Jet");
    // Grows with every painted frame and is not cleared between steps, so a count is only simple
    // after the first one.
    std::vector<std::array<float, 4>> fills;

    MapWorld() {
        Screen::setSize(1280, 720);
        jet.setTag("Player");
        map.Tags = {"Enemy", "Targets"};
        map.TagColors = {Color(1, 0.2f, 0.2f, 1), Color(1, 0.7f, 0.1f, 1)};
        map.CentreTag = "Player";
        // Half of Size over Range is 100 / 100, so one world unit is one pixel.
        map.Range = 100;
        map.Size = 200;
        map.Margin = 10;
        Minimap::painter().fill = [this](float x, float y, float w, float h, const Color&) {
            fills.push_back({x, y, w, h});
        };
    }
    // The painter is static and its lambda holds this fixture's address, so it must not outlive
    // it.
    ~MapWorld() { Minimap::painter().fill = nullptr; }
    SceneObject& tagged(const std::string& n, const std::string& tag, Vec3 at) {
        SceneObject& o = object(n);
        o.setTag(tag);
        o.transform().setPosition(at);
        return o;
    }
    const MinimapBlip* blipOf(const SceneObject& o) {
        for (const auto& b : map.blips())
            if (b.object.get() == &o) return &b;
        return nullptr;
    }
};

TEST(Minimap, MarkersFollowTaggedObjectsAroundTheJetsHeading) {
    MapWorld w;
    SceneObject& ahead = w.tagged("Ahead", "Enemy", {0, 30, 50});
    SceneObject& right = w.tagged("Right", "Targets", {50, 0, 0});
    SceneObject& far = w.tagged("Far", "Enemy", {0, 0, -500});
    // Its tag is not in map.Tags, so the count stays at three.
    w.tagged("Scenery", "Scene", {10, 0, 10});
    w.step();
    // The map's centre is at (1280 - 10 - 100, 10 + 100) = (1170, 110); 100 units is its rim.
    ASSERT_EQ(w.map.blips().size(), 3u);
    EXPECT_FLOAT_EQ(w.blipOf(ahead)->screen.x, 1170);
    // 50 units ahead is 110 - 50 = 60, as screen y grows downwards; the height of 30 plays no
    // part.
    EXPECT_FLOAT_EQ(w.blipOf(ahead)->screen.y, 60);
    EXPECT_FLOAT_EQ(w.blipOf(right)->screen.x, 1220);
    EXPECT_FLOAT_EQ(w.blipOf(right)->screen.y, 110);
    EXPECT_TRUE(w.blipOf(far)->edge);
    EXPECT_FLOAT_EQ(w.blipOf(far)->screen.y, 210);  // pinned to the rim behind
    EXPECT_EQ(w.fills.size(), 2u + 3u);             // background, centre, one per marker

    // The jet turns right by 90 degrees: what was to its right is now ahead.
    w.jet.transform().setRotation(math::euler(0, 90, 0));
    w.step();
    EXPECT_NEAR(w.blipOf(right)->screen.x, 1170, 1e-3f);
    EXPECT_NEAR(w.blipOf(right)->screen.y, 60, 1e-3f);
    // Moving objects are followed.
    ahead.transform().setPosition({0, 0, 0});
    w.step();
    EXPECT_NEAR(w.blipOf(ahead)->screen.x, 1170, 1e-3f);
    EXPECT_NEAR(w.blipOf(ahead)->screen.y, 110, 1e-3f);
}

TEST(Minimap, ARemovedMarkerStaysGoneWhileItsObjectLingers) {
    MapWorld w;
    SceneObject& e = w.tagged("Bandit", "Enemy", {0, 0, 20});
    w.step();
    EXPECT_TRUE(w.map.hasMarker(e));
    Minimap::RemoveMarker(e);
    // The delay outlasts the next step, so the object is still there, tagged, when the map updates
    // again.
    w.scene().destroy(&e, 0.1f);
    w.step();
    EXPECT_FALSE(w.map.hasMarker(e));
    EXPECT_EQ(w.blipOf(e), nullptr);
    w.stepSeconds(0.2);
    EXPECT_TRUE(w.map.blips().empty());
    // A new object is not taken for the removed one.
    SceneObject& next = w.tagged("Next", "Enemy", {0, 0, 30});
    w.step();
    EXPECT_TRUE(w.map.hasMarker(next));
    EXPECT_NE(w.blipOf(next), nullptr);
}

}  // namespace
