/*
 * Lets AutoplayBot fly a jet on real physics for 30 seconds and checks that it turns to the nearer
 * of two enemies, fires, and releases the controls once the jet is gone. Bot and input system run
 * as engine subsystems, and the result is read back through the static Input state.
 */
#include "content/registration.h"
#include "flight/autoplay_bot.h"
#include "flight/flight_control.h"
#include "flight/flight_system.h"
#include "flight/player_controller.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

TEST(AutoplayBot, TurnsTheJetOntoTheNearestEnemyAndFires) {
    registerAllComponents();
    installFlightEngineAdapter();
    TestWorld w(3);
    PhysicsWorld physics(w.engine());
    InputSystem input;
    AutoplayBot bot;
    w.engine().addSubsystem(&input);
    w.engine().addSubsystem(&bot);
    Input::reset();

    SceneObject& jet = w.object("Jet");
    jet.transform().setPosition({0, 300, 0});
    jet.addComponent<Rigidbody>().useGravity = false;
    jet.addComponent<FlightSystem>();
    auto& pc = jet.addComponent<PlayerController>();
    pc.Sensitivity = 1;
    pc.SimpleControl = true;
    jet.addComponent<PlayerManager>();
    SceneObject& far = w.object("Far");
    far.setTag("Enemy");
    far.transform().setPosition({-3000, 300, 0});
    SceneObject& near = w.object("Near");
    near.setTag("Enemy");
    // About 949 away against 3000 for the other, and on the opposite side, so a turn the wrong way
    // would show.
    near.transform().setPosition({900, 320, 300});  // off to the right

    float bestCos = -1;
    bool fired = false;
    for (int i = 0; i < 50 * 30; ++i) {
        w.step(1);
        Vec3 to = math::normalize(near.transform().position() - jet.transform().position());
        // The best value is kept because the jet may fly past; 0.97 means the nose came within
        // about 14 degrees.
        bestCos = std::max(bestCos, math::dot(to, jet.transform().forward()));
        fired |= bot.firing();
        ASSERT_GT(jet.transform().position().y, 0.0f);
    }
    EXPECT_GT(bestCos, 0.97f);
    EXPECT_TRUE(fired);
    EXPECT_FALSE(Input::getButton("Fire1") && !bot.firing());

    w.scene().destroy(&jet);
    w.step(2);  // no player: the bot lets go
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 0.0f);
    EXPECT_FALSE(Input::getButton("Fire1"));
    // Both subsystems are locals declared after the world, so they are destroyed before it and
    // have to be taken out first.
    w.engine().removeSubsystem(&bot);
    w.engine().removeSubsystem(&input);
    Input::reset();
}

}  // namespace
