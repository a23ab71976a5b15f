#pragma once
// A test world for the gameplay flow: a fresh memory-only store, a fake
// platform that records widget writes, and the scene names the flow loads.

#include "content/registration.h"
#include "gameplay/game_manager.h"
#include "gameplay/gameplay_platform.h"
#include "gameplay/mission_presentation.h"
#include "platform/store/pref_store.h"
#include "support/test_world.h"

#include <map>
#include <set>
#include <string>

namespace kestrel::test {

class FakeGameplayPlatform : public StoreGameplayPlatform {
public:
    std::map<const SceneObject*, std::string> texts;
    std::map<const SceneObject*, Color> colors;
    std::map<const SceneObject*, Vec3> positions;
    std::map<const SceneObject*, Vec2> sizes;
    std::set<KeyCode> keysDown;
    std::set<std::string> buttonsDown;
    bool focus = true;
    bool online = true;
    bool audioPaused = false;
    int quits = 0;
    bool hasCamera = true;
    Vec3 projection{0, 0, 0};  // what the main camera gives for any point
    float scale = 1;           // screen pixels per layout pixel

    // The store and its progress record are the engine's (the world's memory-only store).
    void setText(SceneObject& o, const std::string& t) override { texts[&o] = t; }
    void setImageColor(SceneObject& o, const Color& c) override { colors[&o] = c; }
    Vec2 pixelSize(SceneObject& o) override { return sizes.count(&o) ? sizes[&o] : Vec2{0, 0}; }
    float uiScale(SceneObject&) override { return scale; }
    void setScreenPosition(SceneObject& o, const Vec3& p) override { positions[&o] = p; }
    Component* mainCamera() override { return hasCamera ? &camera_ : nullptr; }
    Vec3 worldToScreenPoint(Component&, const Vec3&) override { return projection; }
    void setAudioPaused(bool on) override { audioPaused = on; }
    bool keyDown(KeyCode key) override { return keysDown.count(key) > 0; }
    bool buttonDown(const std::string& name) override { return buttonsDown.count(name) > 0; }
    bool hasFocus() override { return focus; }
    bool networkReachable() override { return online; }
    void quit() override { ++quits; }

    std::string text(const Ref<SceneObject>& o) const {
        auto it = texts.find(o.get());
        return it == texts.end() ? std::string() : it->second;
    }

private:
    struct StandInCamera : Component {};
    StandInCamera camera_;  // the handle mainCamera gives; projection says what it shows
};

class GameplayWorld : public TestWorld {
public:
    PrefStore store;  // memory only, and the one game code reaches while it lives
    FakeGameplayPlatform platform;

    explicit GameplayWorld(uint64_t seed = 1) : TestWorld(seed) {
        registerAllComponents();
        GameplayPlatform::install(&platform);
        GameManager::gyroSettings = true;
        DontDestroyOnLoad::forgetKept();
        for (const char* name : {"GamePlay", "MainMenu", "LoadingScene"})
            engine().scenes().add(name, [](Scene&) { return true; });
    }
    // Puts back what registration installed, for the tests after this one in the process.
    ~GameplayWorld() { installGameplayEngineAdapter(); }

    template <class T>
    T& add(SceneObject& o) {
        return o.addComponent<T>();
    }
    Ref<SceneObject> panel(std::string name, bool active = false, SceneObject* parent = nullptr) {
        SceneObject& o = object(std::move(name), parent);
        o.setActive(active);
        return Ref<SceneObject>(&o);
    }
    static bool on(const Ref<SceneObject>& o) { return o && o->activeSelf(); }
    // Position of the first log entry with exactly this text; -1 when none.
    static int indexOf(std::string_view text) {
        const auto& e = Log::entries();
        for (size_t i = 0; i < e.size(); ++i)
            if (e[i].text == text) return static_cast<int>(i);
        return -1;
    }
    static int count(std::string_view text) {
        int n = 0;
        for (const auto& e : Log::entries())
            if (e.text == text) ++n;
        return n;
    }
};

}  // namespace kestrel::test
