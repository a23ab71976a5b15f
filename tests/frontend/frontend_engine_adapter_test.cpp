// The front end's seam as the engine adapter binds it: what the screens' tests fake
// must do this on the engine's modules.
#include "frontend/frontend_platform.h"

#include "platform/app/services.h"
#include "platform/render/animator.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

using test::TestWorld;

class FrontendEngineAdapter : public ::testing::Test {
protected:
    FrontendEngineAdapter() { BusyIndicator::stop(); }
    ~FrontendEngineAdapter() override { BusyIndicator::stop(); }

    static FrontendPlatform& engineAdapter() {
        installFrontendEngineAdapter();
        return FrontendPlatform::get();
    }

    TestWorld world;
    FrontendPlatform& platform = engineAdapter();
};

// A click source stays silent when it goes live, holds the clip and is a real sound
// source; a handle of another kind plays nothing and does not crash.
TEST_F(FrontendEngineAdapter, ClickSourceIsASilentAudioSourceWithTheClip) {
    SceneObject& o = world.object("Menu");
    auto clip = std::make_shared<AudioClip>(8000, 1, std::vector<float>(8, 0.0f));
    Component* c = platform.addClickSource(o, clip);
    ASSERT_NE(c, nullptr);
    auto* src = o.getComponent<AudioSource>();
    ASSERT_EQ(static_cast<Component*>(src), c);
    EXPECT_FALSE(src->playOnAwake);
    EXPECT_EQ(src->clip, clip);
    world.step();
    EXPECT_FALSE(src->isPlaying());
    platform.playOneShot(*c, clip);
    Animator& notASource = world.object("Panel").addComponent<Animator>();
    platform.playOneShot(notASource, clip);
}

TEST_F(FrontendEngineAdapter, BusyIndicatorIsLargeAndAPanelsAnimationStops) {
    platform.showBusyIndicator();
    EXPECT_TRUE(BusyIndicator::running());
    EXPECT_EQ(BusyIndicator::style(), BusyIndicatorStyle::Large);

    SceneObject& panel = world.object("Panel");
    Animator& a = panel.addComponent<Animator>();
    platform.stopAnimation(panel);
    EXPECT_FALSE(a.enabled());
    platform.stopAnimation(world.object("Bare"));  // no animator: nothing happens
}

}  // namespace
}  // namespace kestrel
