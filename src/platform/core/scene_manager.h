#pragma once
// Scenes by name. A scene is built by a function (from a content file, or in
// code for tests). Loading is requested at any time and happens at the end of the
// frame: every object not kept across loads is destroyed, then the new scene is
// built and goes live.

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace kestrel {

class Scene;

class SceneManager {
public:
    using Builder = std::function<bool(Scene&)>;  // false: the build failed (it logged why)

    void add(std::string name, Builder builder);
    bool has(std::string_view name) const;
    // Requests a load at the end of this frame. An unknown name logs an error and
    // keeps the current scene.
    bool request(std::string_view name);
    const std::string& activeScene() const { return active_; }
    const std::string& pendingScene() const { return pending_; }
    int loadCount() const { return loads_; }

    // Shorthand for Engine::current().scenes().request(name).
    static bool load(std::string_view name);

    // The engine calls this at the end of the frame.
    bool applyPending(Scene& scene);
    // Builds at once (start-up): as a load at end of frame.
    bool loadNow(Scene& scene, std::string_view name);

    std::function<void()> onUnloading;
    std::function<void()> onLoaded;

private:
    std::map<std::string, Builder, std::less<>> builders_;
    std::string active_;
    std::string pending_;
    int loads_ = 0;
};

}  // namespace kestrel
