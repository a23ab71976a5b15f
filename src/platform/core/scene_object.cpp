/*
 * Changes to an object's tag, active flag or parent are checked here and then handed to the
 * current Scene, which is told while the object still holds its old state or right after it has
 * the new one. Components get their owner, type and hook flags on being added; the contact and
 * trigger dispatch tests those flags, while sendMessage() looks the message up in the component's
 * type. Destruction runs from children to components to the grid slot.
 */
#include "platform/core/scene_object.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/spatial_grid.h"

#include <fmt/format.h>

namespace kestrel {

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}

SceneObject::~SceneObject() {
    // Children first, then components: a component's destructor may still look at
    // its object, never at children that are gone.
    children_.clear();
    components_.clear();
    // The grid holds a raw pointer to this object, so it has to be taken out before the memory
    // goes.
    if (spatial_.grid) spatial_.grid->remove(*this);
}

// Does not test the grid pointer; noteMoved() has done so before calling.
void SceneObject::noteMovedToGrid() { spatial_.grid->moved(*this); }

void SceneObject::setTag(std::string tag) {
    if (tag == tag_) return;
    // tagRemove() gets just the object, so it must run while tag_ still holds the old name, and
    // tagAdd() once it holds the new one. An object that is not active in hierarchy just changes
    // its name.
    if (activeInHierarchy_) {
        Scene::current().tagRemove(this);
        tag_ = std::move(tag);
        Scene::current().tagAdd(this);
    } else {
        tag_ = std::move(tag);
    }
}

void SceneObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    if (inScene_) Scene::current().refreshActive(this);
}

void SceneObject::setParent(SceneObject* parent, bool keepWorldPose) {
    if (parent == parent_) return;
    // Parents own their children, so a cycle would leave the whole group owned by itself and cut
    // off from the roots.
    if (parent == this || (parent && parent->isChildOf(this))) {
        Log::error(fmt::format("Cannot put \"{}\" under its own descendant \"{}\"", path(), parent->path()));
        return;
    }
    if (parent && parent->isTemplate_ != isTemplate_) {
        Log::error(fmt::format("Cannot put \"{}\" under \"{}\": templates and scene objects do not mix", path(),
                               parent->path()));
        return;
    }
    // Read before the move: afterwards the same local values would be combined with the new
    // parent's.
    Vec3 wp = transform_.position();
    Quat wr = transform_.rotation();
    Vec3 ws = transform_.lossyScale();
    Scene& scene = Scene::current();
    auto self = scene.detach(this);
    scene.adopt(std::move(self), parent);
    if (keepWorldPose) {
        transform_.setPosition(wp);
        transform_.setRotation(wr);
        if (parent) {
            Vec3 ps = parent->transform().lossyScale();
            // Undoes the per-axis product behind lossyScale(): world scale 6 under a parent scale
            // of 2 gives local 3. An axis where the parent's scale is 0 takes the world value as
            // it is.
            auto d = [](float a, float b) { return b == 0.0f ? a : a / b; };
            transform_.setLocalScale({d(ws.x, ps.x), d(ws.y, ps.y), d(ws.z, ps.z)});
        } else {
            transform_.setLocalScale(ws);
        }
    }
    if (inScene_) scene.refreshActive(this);
}

// "Panel/Button" takes "Panel" among the children, then "Button" among that one's. The first child
// with a matching name is followed without going back to a later namesake. An empty path gives
// this object itself.
SceneObject* SceneObject::find(std::string_view p) const {
    const SceneObject* cur = this;
    while (!p.empty()) {
        size_t slash = p.find('/');
        std::string_view part = p.substr(0, slash);
        const SceneObject* next = nullptr;
        for (const auto& c : cur->children_)
            if (c->name_ == part) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        p.remove_prefix(slash + 1);
    }
    return const_cast<SceneObject*>(cur);
}

// Starts at the parent, so an object is not its own child; a null ancestor gives false.
bool SceneObject::isChildOf(const SceneObject* ancestor) const {
    for (const SceneObject* p = parent_; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

std::string SceneObject::path() const { return parent_ ? parent_->path() + "/" + name_ : name_; }

void SceneObject::keepAcrossLoads() {
    if (isTemplate_) return;
    if (parent_) setParent(nullptr, true);
    persistent_ = true;
}

Component& SceneObject::addComponent(std::unique_ptr<Component> component, const ComponentType& type) {
    Component* c = component.get();
    c->object_ = this;
    c->type_ = &type;
    c->hooks_ = type.hooks;
    c->classIndex_ = detail::componentClassIndex(typeid(*c));
    components_.push_back(std::move(component));
    // Comes last, so the scene sees a component whose owner, type, hooks and class index are set.
    if (inScene_) Scene::current().componentAdded(c);
    return *c;
}

int SceneObject::sendMessage(std::string_view message, const std::any& argument) {
    int delivered = 0;
    // By index: a receiver may add components to this object.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (const MessageInfo* m = c->type_->message(message)) {
            m->call(*c, argument);
            ++delivered;
        }
    }
    return delivered;
}

void SceneObject::dispatchContact(const Contact& contact) {
    if (!activeInHierarchy_) return;
    // A receiver may queue a later component for destruction, so the flag is tested just before
    // each call. The active flag is read once, at the start.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if ((c->hooks_ & kHookContact) && !c->destroyQueued_) c->onContact(contact);
    }
}

void SceneObject::dispatchTriggerEnter(const Contact& contact) {
    if (!activeInHierarchy_) return;
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if ((c->hooks_ & kHookTrigger) && !c->destroyQueued_) c->onTriggerEnter(contact);
    }
}

}  // namespace kestrel
