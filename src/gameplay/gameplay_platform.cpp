/*
 * Finds components by the class name of their registered type, so a caller needs no include of the
 * class: one search stays on a single object, the other walks the current scene.
 */
#include "gameplay/gameplay_platform.h"

namespace kestrel {

namespace {
Component* findIn(SceneObject& o, std::string_view typeName) {
    // An inactive object rules out its whole subtree. Otherwise its own components come first,
    // then each child's subtree in turn.
    if (!o.activeInHierarchy()) return nullptr;
    for (const auto& c : o.components())
        if (c->type().name == typeName) return c.get();
    for (const auto& ch : o.children())
        if (Component* c = findIn(*ch, typeName)) return c;
    return nullptr;
}
}  // namespace

bool enableComponentNamed(SceneObject& object, std::string_view typeName) {
    for (const auto& c : object.components()) {
        if (c->type().name == typeName) {
            c->setEnabled(true);
            return true;
        }
    }
    return false;
}

Component* findComponentNamed(std::string_view typeName) {
    for (const auto& r : Scene::current().roots())
        if (Component* c = findIn(*r, typeName)) return c;
    return nullptr;
}

}  // namespace kestrel
