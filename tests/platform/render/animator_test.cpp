/*
 * Checks keyframe playback: how position, scale and alpha are sampled from a list of keys, and how
 * a playing animator puts them on its object as the world steps. The playback tests fill the keys,
 * start with Play or by enabling the component, step a TestWorld by a fixed count and size, then
 * read the transform, the renderer colour or the playback time. Keys go in before the start,
 * because starting applies the first pose at once. The JSON test goes through the registered field
 * instead and also checks the error texts.
 */
#include "platform/render/animator.h"

#include "platform/render/mesh_renderer.h"
#include "platform/render/render_registration.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

// Resolves every name to null. That is enough here because the key JSON holds only numbers and
// arrays, with no reference to a scene object.
class NullContext : public FieldContext {
public:
    SceneObject* findObject(std::string_view) override { return nullptr; }
};

// The middle key gives only a scale. Position and alpha therefore run straight from 0 s to 1 s,
// while scale rises to 1.2 at 0.5 s and settles back to 1.
std::vector<AnimatorKey> popIn() {
    return {{0.0f, Vec3(0, -40, 0), Vec3(0.0f), 0.0f},
            {0.5f, std::nullopt, Vec3(1.2f), std::nullopt},
            {1.0f, Vec3(0, 0, 0), Vec3(1.0f), 1.0f}};
}

}  // namespace

TEST(Animator, ChannelsInterpolateBetweenTheKeysThatGiveThem) {
    Animator a;
    a.keys = popIn();
    struct Case {
        float t;
        float y, scale, alpha;
    };
    // At 0.25 s position is a quarter of the way, -40 + 40 × 0.25 = -30, but scale is half way to
    // its own next key, 1.2 × 0.5 = 0.6. At 0.75 s scale is midway between 1.2 and 1.0. Times
    // before the first key or after the last hold that key's value.
    const Case cases[] = {{-1.0f, -40, 0, 0},  {0.0f, -40, 0, 0},   {0.25f, -30, 0.6f, 0.25f},
                          {0.5f, -20, 1.2f, 0.5f}, {0.75f, -10, 1.1f, 0.75f}, {1.0f, 0, 1, 1}, {5.0f, 0, 1, 1}};
    for (const Case& c : cases) {
        EXPECT_NEAR(a.positionAt(c.t)->y, c.y, 1e-4f) << c.t;
        EXPECT_NEAR(a.scaleAt(c.t)->x, c.scale, 1e-4f) << c.t;
        EXPECT_NEAR(*a.alphaAt(c.t), c.alpha, 1e-4f) << c.t;
    }
    Animator none;
    // A channel that no key gives yields an empty optional, not a default, so callers must test it
    // before dereferencing.
    none.keys = {{0.0f, std::nullopt, Vec3(2.0f), std::nullopt}};
    EXPECT_FALSE(none.positionAt(0.3f).has_value());
    EXPECT_FALSE(none.alphaAt(0.3f).has_value());
}

TEST(Animator, EnablingPlaysFromTheStartRelativeToTheRestPosition) {
    TestWorld w;
    SceneObject& panel = w.object("Panel");
    panel.transform().setLocalPosition({100, 200, 0});
    Animator& a = panel.addComponent<Animator>();
    // Switched off before the keys arrive, so the five steps must leave the panel at its rest
    // position and the later enable is the real start.
    a.setEnabled(false);
    a.keys = popIn();
    w.step(5, 0.1);
    EXPECT_EQ(panel.transform().localPosition(), Vec3(100, 200, 0));  // disabled: untouched

    a.setEnabled(true);
    EXPECT_TRUE(a.isPlaying());
    // Position keys are offsets from the rest place: 200 - 40 = 160, applied by the enable itself
    // with no step in between.
    EXPECT_NEAR(panel.transform().localPosition().y, 160.0f, 1e-3f);
    EXPECT_NEAR(panel.transform().localScale().x, 0.0f, 1e-5f);
    w.step(5, 0.1);
    EXPECT_NEAR(panel.transform().localScale().x, 1.2f, 1e-4f);
    // Ten more steps bring the total to 1.5 s, past the last key at 1 s, so playback stops with
    // the final pose held.
    w.step(10, 0.1);
    EXPECT_FALSE(a.isPlaying());
    EXPECT_NEAR(panel.transform().localPosition().y, 200.0f, 1e-3f);
    EXPECT_NEAR(panel.transform().localScale().x, 1.0f, 1e-4f);

    // Disabling holds the pose; enabling again starts over from the same rest place.
    a.setEnabled(false);
    a.setEnabled(true);
    EXPECT_NEAR(panel.transform().localPosition().y, 160.0f, 1e-3f);
}

TEST(Animator, AlphaReachesRenderersThroughSetAlpha) {
    registerRenderComponents();
    TestWorld w;
    SceneObject& o = w.object("Marker");
    MeshRenderer& r = o.addComponent<MeshRenderer>();
    Animator& a = o.addComponent<Animator>();
    // Only alpha is keyed, falling from 1 to 0 over one second, so 0.5 s of play must leave the
    // renderer's colour at alpha 0.5.
    a.keys = {{0.0f, std::nullopt, std::nullopt, 1.0f}, {1.0f, std::nullopt, std::nullopt, 0.0f}};
    a.Play();
    w.step(5, 0.1);
    EXPECT_NEAR(r.colour.a, 0.5f, 1e-4f);
}

TEST(Animator, LoopWrapsAndPausedTimeHolds) {
    TestWorld w;
    SceneObject& o = w.object("Blink");
    Animator& a = o.addComponent<Animator>();
    a.loop = true;
    a.keys = {{0.0f, Vec3(0, 0, 0), std::nullopt, std::nullopt}, {2.0f, Vec3(0, 10, 0), std::nullopt, std::nullopt}};
    a.Play();
    w.step(25, 0.1);  // 2.5 s: half a second into the second lap
    EXPECT_TRUE(a.isPlaying());
    EXPECT_NEAR(a.time(), 0.5f, 1e-3f);
    EXPECT_NEAR(o.transform().localPosition().y, 2.5f, 1e-3f);
    // The time scale is global. At 0 the ten steps add nothing to the animator's time. With
    // unscaledTime on, five steps of 0.1 s still count, taking it from 0.5 to 1.0. The scale is
    // put back to 1 so later tests run at normal speed.
    Time::setTimeScale(0);
    w.step(10, 0.1);
    EXPECT_NEAR(a.time(), 0.5f, 1e-3f);
    a.unscaledTime = true;
    w.step(5, 0.1);
    Time::setTimeScale(1);
    EXPECT_NEAR(a.time(), 1.0f, 1e-3f);
}

TEST(Animator, KeysOutOfOrderAreSortedWhenPlayed) {
    TestWorld w;
    Animator& a = w.object("P").addComponent<Animator>();
    // Given last key first. Sampling half way must still find the pair 0 and 1 in time order and
    // return 0.5.
    a.keys = {{1.0f, std::nullopt, Vec3(1.0f), std::nullopt}, {0.0f, std::nullopt, Vec3(0.0f), std::nullopt}};
    a.Play();
    EXPECT_NEAR(a.scaleAt(0.5f)->x, 0.5f, 1e-5f);
}

TEST(Animator, KeysReadFromContentWithClearErrors) {
    registerRenderComponents();
    TestWorld w;
    // The lookup by name needs the registration above to have run; the assert stops the test
    // before a null type is used.
    const ComponentType* t = ComponentRegistry::find("Animator");
    ASSERT_NE(t, nullptr);
    Animator& a = w.object("P").addComponent<Animator>();
    NullContext ctx;
    // Members left out of a key stay empty optionals, so the first key has no position and the
    // second only a position.
    t->field("keys")->set(a, Json::parse(R"([{"time": 0, "scale": [0, 0, 0], "alpha": 0},
                                            {"time": 0.4, "position": [0, 12, 0]}])"), ctx);
    ASSERT_EQ(a.keys.size(), 2u);
    EXPECT_TRUE(a.keys[0].scale.has_value());
    EXPECT_FALSE(a.keys[0].position.has_value());
    EXPECT_FLOAT_EQ(a.keys[1].position->y, 12.0f);
    EXPECT_EQ(t->field("keys")->get(a)[1]["position"][1], 12.0);

    // Each input has one mistake. The message must contain the fragment and also the index of the
    // faulty element, which is 0 in these one-element lists.
    struct Bad {
        const char* json;
        const char* fragment;
    };
    const Bad bad[] = {{R"([{"scale": [1, 1, 1]}])", "needs \"time\""},
                       {R"([{"time": -1}])", "\"time\""},
                       {R"([{"time": 0, "colour": 1}])", "\"colour\""},
                       {R"([{"time": 0, "position": [1, 2]}])", "\"position\""},
                       {R"([3])", "animation key"}};
    for (const Bad& b : bad) {
        try {
            t->field("keys")->set(a, Json::parse(b.json), ctx);
            // Reached only when the setter accepted the bad input without throwing.
            ADD_FAILURE() << b.json;
        } catch (const FieldError& e) {
            EXPECT_NE(std::string(e.what()).find(b.fragment), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("element 0"), std::string::npos) << e.what();
        }
    }
}

// A panel hidden with the screen around it (the flight screen under the pause panel) and
// shown again: by default it starts over; with replayWhenShown off it goes on where it
// was, a finished one staying finished. Enabling the animator, or showing its own
// object, starts it over either way.
TEST(Animator, ShownAgainWithItsParentItStartsOverOnlyWhenAskedTo) {
    const struct {
        bool replay;
        float hideAt;      // seconds played before the parent is hidden
        float scaleAfter;  // the scale just after the parent shows again
    } cases[] = {
        {true, 0.25f, 0.0f},   // starts over: the first key's scale
        {true, 2.0f, 0.0f},
        {false, 0.25f, 0.6f},  // goes on from 0.25 s
        {false, 2.0f, 1.0f},   // had finished: stays at the last key
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "replay " << c.replay << " hidden at " << c.hideAt);
        TestWorld w;
        SceneObject& screen = w.object("Screen");
        SceneObject& panel = w.object("Panel", &screen);
        Animator& a = panel.addComponent<Animator>();
        a.keys = popIn();
        a.replayWhenShown = c.replay;
        // Turning the component off and on starts play from zero now that the keys and the replay
        // choice are set.
        a.setEnabled(false);
        a.setEnabled(true);
        // Adding 0.5 rounds to the nearest count before the cast truncates: 0.25 / 0.05 gives 5
        // steps and 2.0 / 0.05 gives 40, even if the float quotient falls slightly short.
        w.step(static_cast<int>(c.hideAt / 0.05f + 0.5f), 0.05);
        screen.setActive(false);
        // Half a second passes while hidden and must not count: without replay, the scale is still
        // the 0.6 of 0.25 s afterwards.
        w.step(10, 0.05);
        screen.setActive(true);
        EXPECT_NEAR(panel.transform().localScale().x, c.scaleAfter, 1e-3f);
        // Its own object hidden and shown, or the animator switched off and on: from the start.
        panel.setActive(false);
        panel.setActive(true);
        EXPECT_NEAR(panel.transform().localScale().x, 0.0f, 1e-3f);
        // Moves the scale away from 0 first, so the final check can tell a restart from a pose
        // that never changed.
        w.step(10, 0.05);
        a.setEnabled(false);
        a.setEnabled(true);
        EXPECT_NEAR(panel.transform().localScale().x, 0.0f, 1e-3f);
    }
}
