#include "economy/banner_clearance.h"
#include "economy/economy_registration.h"
#include "platform/ads/simulated_ad_service.h"
#include "platform/ui/widgets.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

struct BannerWorld {
    TestWorld world;
    ads::SimulatedAdService service{config()};
    Canvas* canvas = nullptr;
    RectTransform* clock = nullptr;
    KeepClearOfBanner* keep = nullptr;

    static ads::SimulatedAdConfig config() {
        ads::SimulatedAdConfig c;
        c.headless = true;
        c.load_latency_s = 0.1;
        return c;
    }
    BannerWorld() {
        world.engine().addSubsystem(&service);
        SceneObject& root = world.object("Canvas");
        canvas = &root.addComponent<Canvas>();
        canvas->uiScaleMode = CanvasScaleMode::ConstantPixelSize;
        canvas->scaleFactor = 2;  // a dense screen: two pixels to the unit
        SceneObject& clockObj = world.object("Clock");
        clockObj.setParent(&root);
        clock = &clockObj.addComponent<RectTransform>();
        clock->anchoredPosition = {40, -30};
        keep = &clockObj.addComponent<KeepClearOfBanner>();
    }
    ~BannerWorld() { world.engine().removeSubsystem(&service); }
    ads::BannerHandle banner(ads::AdPosition where) {
        ads::BannerHandle b = service.createBanner("unit", ads::AdSize::standardBanner(), where);
        service.loadBanner(b, {});
        return b;
    }
};

// A 50-pixel banner at the top on a canvas of two pixels a unit: 25 units, and the
// margin. Nothing moves before it has loaded, for one at the bottom, or after it goes.
TEST(KeepClearOfBanner, MovesDownByTheTopBannersHeightInCanvasUnitsWhileItShows) {
    BannerWorld w;
    w.world.step();
    EXPECT_EQ(w.clock->anchoredPosition, Vec2(40, -30));
    ads::BannerHandle top = w.banner(ads::AdPosition::Top);
    w.world.step();
    EXPECT_EQ(w.clock->anchoredPosition, Vec2(40, -30));  // still loading
    w.world.stepSeconds(0.2);
    EXPECT_FLOAT_EQ(w.clock->anchoredPosition.y, -30 - (25 + w.keep->margin));
    EXPECT_FLOAT_EQ(w.clock->anchoredPosition.x, 40);
    w.canvas->scaleFactor = 1;  // the window grew less dense: a bigger share
    w.world.step();
    EXPECT_FLOAT_EQ(w.clock->anchoredPosition.y, -30 - (50 + w.keep->margin));
    w.service.destroyBanner(top);
    w.world.step();
    EXPECT_EQ(w.clock->anchoredPosition, Vec2(40, -30));

    w.banner(ads::AdPosition::Bottom);
    w.world.stepSeconds(0.2);
    EXPECT_EQ(w.clock->anchoredPosition, Vec2(40, -30));
}

// A control the player dragged (or a stored layout placed) stays where it was put: the
// clearance takes that place as the new design instead of pulling it back.
TEST(KeepClearOfBanner, AnElementMovedBySomethingElseStaysWhereItWasPut) {
    BannerWorld w;
    w.banner(ads::AdPosition::Top);
    w.world.stepSeconds(0.2);
    const float shift = 25 + w.keep->margin;
    EXPECT_FLOAT_EQ(w.clock->anchoredPosition.y, -30 - shift);
    w.clock->anchoredPosition = {300, -200};  // a drag
    w.world.step(3);
    EXPECT_EQ(w.clock->anchoredPosition, Vec2(300, -200));
}

}  // namespace
