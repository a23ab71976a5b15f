#pragma once
// A world with a fresh memory-only store, the front end's classes registered, the
// four scene names known (as empty scenes), so a test sees which scene a screen asks
// for, and a fake front-end seam that records what the screens ask of the mixer,
// the input layer and the application (the store is the world's).

#include "content/registration.h"
#include "frontend/frontend_platform.h"
#include "frontend/frontend_registration.h"
#include "platform/core/core.h"
#include "platform/store/pref_store.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace kestrel::test {

class FakeFrontendPlatform : public StoreFrontendPlatform {
public:
    bool audioPaused = false;
    float masterVolume = 1;
    std::map<std::string, float, std::less<>> axes;
    std::vector<std::string> openedUrls;
    int quits = 0;
    int busyIndicatorsShown = 0;
    std::vector<const SceneObject*> stoppedAnimations;
    std::vector<const SceneObject*> clickSourcesAdded;
    int clicksPlayed = 0;

    void setAudioPaused(bool on) override { audioPaused = on; }
    float volume() override { return masterVolume; }
    void setVolume(float v) override { masterVolume = v; }
    Component* addClickSource(SceneObject& o, const std::shared_ptr<AudioClip>&) override {
        clickSourcesAdded.push_back(&o);
        return &o.addComponent<ClickSource>();
    }
    void playOneShot(Component&, const std::shared_ptr<AudioClip>&) override { ++clicksPlayed; }
    float axis(std::string_view name) override {
        auto it = axes.find(name);
        return it == axes.end() ? 0.0f : it->second;
    }
    void openURL(const std::string& url) override { openedUrls.push_back(url); }
    void quit() override { ++quits; }
    void showBusyIndicator() override { ++busyIndicatorsShown; }
    void stopAnimation(SceneObject& o) override { stoppedAnimations.push_back(&o); }
    std::vector<KeyCode> keysDown;  // the keys that went down this frame
    bool keyDown(KeyCode k) override { return std::find(keysDown.begin(), keysDown.end(), k) != keysDown.end(); }

private:
    struct ClickSource : Component {};  // the handle addClickSource gives
};

class FrontendTest : public ::testing::Test {
protected:
    FrontendTest() {
        registerAllComponents();
        // Again: other suites' fixtures reset the reward payment's link to the menu.
        registerFrontendComponents();
        for (const char* name : {"MainMenu", "LevelSelection", "LoadingScene", "GamePlay"})
            world.engine().scenes().add(name, [](Scene&) { return true; });
        Time::setTimeScale(1);
        FrontendPlatform::install(&platform);
    }
    ~FrontendTest() override {
        Time::setTimeScale(1);
        installFrontendEngineAdapter();
    }

    // The scene loaded last by a screen ("" while none was).
    std::string loaded() const { return const_cast<TestWorld&>(world).engine().scenes().activeScene(); }

    TestWorld world;
    PrefStore store;  // memory-only; current while the test runs
    FakeFrontendPlatform platform;
};

}  // namespace kestrel::test
