/*
 * Ties a component to the engine's scene and routine scheduler. Enabling is a local flag whose
 * changes are passed to the scene, while routines live in the scheduler, keyed by component and
 * name. Starting one requires an engine; stopping or querying tolerates none, so components may
 * outlive it.
 */
#include "platform/core/component.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

#include <fmt/format.h>

#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace kestrel {

uint32_t detail::componentClassIndex(const std::type_info& cls) {
    static std::mutex mutex;
    static std::unordered_map<std::type_index, uint32_t> indices;
    std::lock_guard lock(mutex);
    // The size is read before insertion, so the first class gets 1, the second 2, and 0 stays free
    // for "not added yet". A known class keeps its index.
    auto [it, added] = indices.try_emplace(std::type_index(cls), uint32_t(indices.size() + 1));
    return it->second;
}

Component::~Component() {
    if (Engine* e = Engine::currentOrNull()) e->routines().stopAll(*this);
}

Transform& Component::transform() const { return object_->transform(); }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // The flag is already changed here, so whatever the scene runs in response sees the new state.
    if (object_ && object_->inScene()) Scene::current().componentEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

bool Component::destroying() const { return destroyQueued_ || (object_ && object_->destroying()); }

void Component::startRoutine(std::string name, Routine routine) {
    if (!object_ || !object_->activeInHierarchy()) {
        Log::error(fmt::format("Routine \"{}\" cannot start: \"{}\" is not active", name,
                               object_ ? object_->path() : std::string("(no object)")));
        return;
    }
    Engine::current().routines().start(*this, std::move(name), std::move(routine));
}

bool Component::startRoutine(std::string_view name) {
    const RoutineInfo* r = type_ ? type_->routine(name) : nullptr;
    if (!r) {
        Log::error(fmt::format("{} has no routine \"{}\"", type_ ? type_->name : "component", name));
        return false;
    }
    // The result only says the name was found: on an inactive object the other overload logs an
    // error and starts nothing, yet this returns true.
    startRoutine(std::string(name), r->make(*this));
    return true;
}

void Component::stopRoutine(std::string_view name) {
    if (Engine* e = Engine::currentOrNull()) e->routines().stop(*this, name);
}

void Component::stopAllRoutines() {
    if (Engine* e = Engine::currentOrNull()) e->routines().stopAll(*this);
}

bool Component::isRoutineRunning(std::string_view name) const {
    Engine* e = Engine::currentOrNull();
    return e && e->routines().running(*this, name);
}

}  // namespace kestrel
