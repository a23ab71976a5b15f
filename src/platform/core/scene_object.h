#pragma once
// Scene objects: a name, a tag, an active flag, a transform, components and
// children. A parent owns its children; the scene owns the roots.
//
// An object is active in hierarchy when it is in the scene, its own flag is on
// and so is every parent's. Objects made for templates are never in the scene:
// their components never wake, they are only copied.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/transform.h"

#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class SpatialGrid;

class Scene;
class ComponentType;

class SceneObject : public EngineObject {
public:
    explicit SceneObject(std::string name = "Object");
    ~SceneObject() override;
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);
    bool compareTag(std::string_view tag) const { return tag_ == tag; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);
    bool inScene() const { return inScene_; }
    bool destroying() const { return destroyQueued_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    SceneObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    SceneObject* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    size_t childCount() const { return children_.size(); }
    // Moves this object under `parent` (null: to the scene's roots). With
    // keepWorldPose the world position, rotation and scale stay as they are.
    void setParent(SceneObject* parent, bool keepWorldPose = true);
    // A descendant by path relative to this object: "Panel/Button".
    SceneObject* find(std::string_view path) const;
    bool isChildOf(const SceneObject* ancestor) const;
    // "Root/Child/Grandchild".
    std::string path() const;
    // Order of creation; the tag index and whole-scene lookups return objects in it.
    uint64_t creationOrder() const { return creationOrder_; }

    // Objects kept across scene loads must be roots; this detaches from the parent.
    void keepAcrossLoads();
    bool keptAcrossLoads() const { return persistent_; }

    template <class T, class... Args>
    T& addComponent(Args&&... args);
    Component& addComponent(std::unique_ptr<Component> component, const ComponentType& type);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // First component of type T on this object, enabled or not; null when none.
    template <class T>
    T* getComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    // This object first, then its children depth first in order.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;

    // Delivers a named message to every component of this object whose type
    // receives it; returns how many did. No receiver is fine.
    int sendMessage(std::string_view message, const std::any& argument = {});

    // Its world position may have changed (the transform calls this on a write to it
    // or to an ancestor): the tag's spatial grid, when there is one, hears of it.
    void noteMoved() {
        if (spatial_.grid) noteMovedToGrid();
    }

    // Physics delivers these after each step.
    void dispatchContact(const Contact& contact);
    void dispatchTriggerEnter(const Contact& contact);

private:
    friend class Scene;
    friend class Component;
    friend class SpatialGrid;

    // Its place in its tag's spatial grid (see spatial_grid.h).
    struct SpatialSlot {
        SpatialGrid* grid = nullptr;
        uint64_t key = 0;
        uint32_t index = 0;    // in its column's list
        uint32_t movedAt = 0;  // in the grid's list of moved objects, while `moved`
        bool placed = false;
        bool moved = false;
    };
    void noteMovedToGrid();
    SpatialSlot spatial_;
    size_t tagSlot_ = 0;  // place in the scene's list of its tag, while in it

    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool inScene_ = false;
    bool persistent_ = false;
    bool destroyQueued_ = false;
    bool freed_ = false;  // destroyed: its onDestroy hooks ran; the memory goes at the round's end
    bool isTemplate_ = false;
    uint64_t creationOrder_ = 0;
    SceneObject* parent_ = nullptr;
    Transform transform_{this};
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
const ComponentType& componentTypeOf();

template <class T, class... Args>
T& SceneObject::addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    addComponent(std::move(c), componentTypeOf<T>());
    return ref;
}

template <class T>
T* SceneObject::getComponent() const {
    for (const auto& c : components_)
        if (auto* t = detail::componentCast<T>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* t = detail::componentCast<T>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* SceneObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && inScene_) return nullptr;
    if (!includeInactive && !activeSelf_) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (const auto& ch : children_)
        if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    auto visit = [&](auto& self, const SceneObject* o) -> void {
        if (!includeInactive && !o->activeSelf_) return;
        for (const auto& c : o->components_)
            if (auto* t = detail::componentCast<T>(c.get())) out.push_back(t);
        for (const auto& ch : o->children_) self(self, ch.get());
    };
    visit(visit, this);
    return out;
}

template <class T>
T* SceneObject::getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (T* t = o->getComponent<T>()) return t;
    return nullptr;
}

template <class T>
T* Component::getComponent() const {
    return object_->getComponent<T>();
}
template <class T>
T* Component::getComponentInChildren(bool includeInactive) const {
    return object_->getComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::getComponentInParent() const {
    return object_->getComponentInParent<T>();
}

}  // namespace kestrel
