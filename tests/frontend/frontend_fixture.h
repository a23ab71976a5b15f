#pragma once
// A world with a fresh memory-only store, the front end's classes registered and
// the four scene names known (as empty scenes), so a test sees which scene a
// screen asks for.

#include "content/registration.h"
#include "frontend/frontend_registration.h"
#include "platform/app/services.h"
#include "platform/core/core.h"
#include "platform/store/pref_store.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrel::test {

class FrontendTest : public ::testing::Test {
protected:
    FrontendTest() {
        registerAllComponents();
        // Again: other suites' fixtures reset the reward payment's link to the menu.
        registerFrontendComponents();
        for (const char* name : {"MainMenu", "LevelSelection", "LoadingScene", "GamePlay"})
            world.engine().scenes().add(name, [](Scene&) { return true; });
        Time::setTimeScale(1);
        BusyIndicator::stop();
    }
    ~FrontendTest() override { Time::setTimeScale(1); }

    // The scene loaded last by a screen ("" while none was).
    std::string loaded() const { return const_cast<TestWorld&>(world).engine().scenes().activeScene(); }

    TestWorld world;
    PrefStore store;  // memory-only; current while the test runs
};

}  // namespace kestrel::test
