/*
 * Forwards spawning, destruction and lookup to the scene that is current at the moment of the
 * call. The functions keep no state, so the same call can reach a different scene once another
 * becomes current.
 */
#pragma once
// Everything game code needs from the core, with the short forms it uses.

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"

namespace kestrel {

inline SceneObject* spawn(const SceneObject& original, const Vec3& position, const Quat& rotation) {
    return Scene::current().spawn(original, position, rotation);
}
inline SceneObject* spawn(const SceneObject& original) { return Scene::current().spawn(original); }
inline void destroy(SceneObject* object, float delaySeconds = 0.0f) { Scene::current().destroy(object, delaySeconds); }
// Removes this one component; passing its object instead selects the overload above.
inline void destroy(Component* component, float delaySeconds = 0.0f) {
    Scene::current().destroy(component, delaySeconds);
}
// T appears only in the return type, so callers must name it: findObjectOfType<Transform>().
template <class T>
T* findObjectOfType() {
    return Scene::current().findObjectOfType<T>();
}
inline std::vector<SceneObject*> findObjectsWithTag(std::string_view tag) {
    return Scene::current().findObjectsWithTag(tag);
}
inline SceneObject* findWithTag(std::string_view tag) { return Scene::current().findWithTag(tag); }

}  // namespace kestrel
