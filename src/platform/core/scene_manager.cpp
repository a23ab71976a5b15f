/*
 * Keeps scene builders by name and switches between scenes in two steps: request only notes the
 * wanted name, and applyPending later unloads the old scene and builds the new one. A second
 * request before that replaces the first.
 */
#include "platform/core/scene_manager.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

#include <fmt/format.h>

namespace kestrel {

void SceneManager::add(std::string name, Builder builder) { builders_[std::move(name)] = std::move(builder); }

bool SceneManager::has(std::string_view name) const { return builders_.find(name) != builders_.end(); }

bool SceneManager::request(std::string_view name) {
    if (!has(name)) {
        Log::error(fmt::format("No scene named \"{}\"", name));
        return false;
    }
    pending_ = std::string(name);
    return true;
}

bool SceneManager::load(std::string_view name) { return Engine::current().scenes().request(name); }

bool SceneManager::applyPending(Scene& scene) {
    if (pending_.empty()) return false;
    std::string name = std::move(pending_);
    // Emptied before loading, so a request made during the load survives for the next
    // applyPending.
    pending_.clear();
    return loadNow(scene, name);
}

bool SceneManager::loadNow(Scene& scene, std::string_view name) {
    auto it = builders_.find(name);
    if (it == builders_.end()) {
        Log::error(fmt::format("No scene named \"{}\"", name));
        return false;
    }
    if (onUnloading) onUnloading();
    scene.unloadAll();
    bool ok;
    {
        // The inner block ends the batch, so the new objects are live before onLoaded runs.
        Scene::Batch batch(scene);
        ok = it->second(scene);
    }
    if (!ok) Log::error(fmt::format("Scene \"{}\" did not build completely", name));
    active_ = std::string(name);
    ++loads_;
    if (onLoaded) onLoaded();
    return ok;
}

}  // namespace kestrel
