// The --autoplay bot on the real physics and input layer: it turns onto the
// nearest enemy and fires only when the round would hit, and near the ground it
// pulls up instead of shooting.

#include "autoplay/autoplay.h"
#include "content/registration.h"
#include "flight/flight_platform.h"
#include "flight/flight_system.h"
#include "flight/player_controller.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

struct BotWorld : TestWorld {
    PhysicsWorld physics{engine()};
    InputSystem input;
    Autoplay bot;
    SceneObject* jet = nullptr;

    BotWorld() : TestWorld(3) {
        registerAllComponents();
        installFlightEngineAdapter();
        engine().addSubsystem(&input);
        engine().addSubsystem(&bot);
        Input::reset();
        SceneObject& ground = object("Ground");
        ground.setTag("Scene");
        ground.transform().setPosition({0, -5, 0});
        ground.addComponent<BoxCollider>().size = {20000, 10, 20000};
        jet = &object("Jet");
        jet->addComponent<Rigidbody>().useGravity = false;
        jet->addComponent<FlightSystem>();
        auto& pc = jet->addComponent<PlayerController>();
        pc.Sensitivity = 1;
        pc.SimpleControl = true;
        jet->addComponent<PlayerManager>();
    }
    ~BotWorld() {
        engine().removeSubsystem(&bot);
        engine().removeSubsystem(&input);
        Input::reset();
    }
};

TEST(Autoplay, TurnsOntoTheNearestEnemyAndFiresOnlyOnAHittingLine) {
    BotWorld w;
    w.jet->transform().setPosition({0, 300, 0});
    SceneObject& far = w.object("Far");
    far.setTag("Enemy");
    far.transform().setPosition({-3000, 300, 0});
    SceneObject& near = w.object("Near");
    near.setTag("Enemy");
    near.transform().setPosition({900, 320, 300});  // off to the right

    float bestCos = -1;
    bool firedOffLine = false, fired = false;
    for (int i = 0; i < 50 * 30; ++i) {
        w.step(1);
        EXPECT_EQ(w.bot.target(), &near);
        Vec3 to = near.transform().position() - w.jet->transform().position();
        float d = math::length(to);
        float c = math::dot(to / d, w.jet->transform().forward());
        bestCos = std::max(bestCos, c);
        if (w.bot.firing()) {
            fired = true;
            // The bot aims at a still target here: its miss distance bounds the angle.
            // One frame of turning lies between the bot's look and this one: allow
            // twice the miss (firing on the cosine alone would pass 100 units wide here).
            firedOffLine |= d * std::sqrt(std::max(0.0f, 1 - c * c)) > 2 * w.bot.fireMiss;
        }
        if (fired && bestCos > 0.999f) break;
    }
    EXPECT_GT(bestCos, 0.99f);
    EXPECT_TRUE(fired);
    EXPECT_FALSE(firedOffLine);

    w.scene().destroy(w.jet);
    w.step(2);  // no player: the bot lets go of everything
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 0.0f);
    EXPECT_FALSE(Input::getButton("Fire1"));
}

TEST(Autoplay, NearTheGroundItPullsUpAndHoldsFire) {
    // The same enemy dead ahead, once with room below and once 30 units over the ground.
    struct Case { float height; bool pulls; };
    for (Case c : {Case{300, false}, Case{30, true}}) {
        BotWorld w;
        w.jet->transform().setPosition({0, c.height, 0});
        SceneObject& ahead = w.object("Ahead");
        ahead.setTag("Enemy");
        ahead.transform().setPosition({0, c.height, 300});
        w.step(1);
        EXPECT_EQ(w.bot.pullingUp(), c.pulls) << c.height;
        EXPECT_EQ(w.bot.firing(), !c.pulls) << c.height;
        if (c.pulls) {
            EXPECT_FLOAT_EQ(Input::getAxis("Mouse Y"), -1.0f);  // full back stick
        }
    }
}

TEST(Autoplay, DivesOntoAGroundTargetFiresAndPullsOut) {
    BotWorld w;
    w.jet->transform().setPosition({0, 200, 0});
    SceneObject& post = w.object("GunPost");
    post.setTag("Enemy");
    post.transform().setPosition({0, 2, 700});  // on the ground, ahead and below
    bool fired = false, pulledOut = false;
    float lowest = 1e9f;
    for (int i = 0; i < 50 * 20 && !pulledOut; ++i) {
        w.step(1);
        fired |= w.bot.firing();
        lowest = std::min(lowest, w.jet->transform().position().y);
        pulledOut = fired && w.bot.pullingUp();
    }
    EXPECT_TRUE(fired);  // the nose went down onto it, not to a point held above it
    EXPECT_TRUE(pulledOut);
    EXPECT_GT(lowest, 0.0f);
}

TEST(Autoplay, PlayingOneLevelItQuitsAfterTheResultHasShown) {
    BotWorld w;
    w.bot.clickNext = w.bot.clickReplay = false;
    w.bot.quitAfterResult = 2;
    SceneObject& screens = w.object("GameplayScreens");
    SceneObject& over = w.object("pnGameOver", &screens);
    over.setActive(false);
    w.step(50);
    EXPECT_FALSE(w.engine().quitRequested());
    over.setActive(true);
    w.step(50);  // one second of the panel
    EXPECT_FALSE(w.engine().quitRequested());
    w.step(60);
    EXPECT_TRUE(w.engine().quitRequested());
}

// The figures line comes every reportEvery seconds with the frame and CPU figures filled
// in, whether the CPU clock is read every frame or every few.
TEST(Autoplay, ReportsItsFiguresWithTheCpuClockSampled) {
    for (int every : {1, 4}) {
        SCOPED_TRACE(every);
        BotWorld w;
        w.bot.reportEvery = 1;
        w.bot.cpuSampleEvery = every;
        w.jet->transform().setPosition({0, 300, 0});
        const size_t before = Log::entries().size();
        w.step(130);
        int lines = 0;
        for (size_t i = before; i < Log::entries().size(); ++i) {
            const std::string& t = Log::entries()[i].text;
            if (t.rfind("Autoplay figures: ", 0) != 0) continue;
            ++lines;
            float cpuMedian = -1, cpuP99 = -1;
            const size_t at = t.find("cpu ms median ");
            ASSERT_NE(at, std::string::npos) << t;
            ASSERT_EQ(std::sscanf(t.c_str() + at, "cpu ms median %f p99 %f", &cpuMedian, &cpuP99), 2) << t;
            EXPECT_GE(cpuMedian, 0.0f) << t;
            EXPECT_GE(cpuP99, cpuMedian) << t;
            EXPECT_GT(cpuP99, 0.0f) << t;  // sampled frames were timed
            EXPECT_EQ(t.find("nan"), std::string::npos) << t;
        }
        EXPECT_GE(lines, 1);
    }
}

// Rolled over near the ground, the bot levels the wings as it pulls (pulling while banked
// only tightens a descending turn).
TEST(Autoplay, PullingUpBankedItLevelsTheWingsAndClimbs) {
    for (float bank : {50.0f, -50.0f}) {
        BotWorld w;
        w.jet->transform().setPosition({0, 45, 0});
        w.jet->transform().setRotation(math::euler(0, 0, bank));
        SceneObject& far = w.object("Far");
        far.setTag("Enemy");
        far.transform().setPosition({0, 45, 3000});
        const float startBank = std::abs(w.jet->transform().right().y);
        w.step(50);
        EXPECT_LT(std::abs(w.jet->transform().right().y), startBank * 0.5f) << bank;
        EXPECT_GT(w.jet->transform().position().y, 45.0f) << bank;
    }
}

}  // namespace
