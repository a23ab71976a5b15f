#pragma once
// Behaviour components: the unit of game code.
//
// Lifecycle (written down once, pinned by tests):
//   awake      once, when the object is first active in hierarchy (enabled or not)
//   onEnable   each time the component becomes enabled on an active object
//   start      once, at the start of the first frame on which it is enabled and
//              active; it gets no update, physics step or late hook before start
//   fixedUpdate, update, lateUpdate, onGui   per frame / per physics step
//   onContact, onTriggerEnter   after the physics step; sent to every component
//              of an active object, enabled or not, so a disabled one can react
//   onDisable  when disabled or the object leaves the hierarchy's active set
//   onDestroy  when destroyed at end of frame, only if awake ran
//
// A component opts into a hook by overriding it; the engine finds out at
// registration which ones a type overrides and keeps per-hook lists of only
// those components, so an empty hook costs nothing.

#include "platform/core/contact.h"
#include "platform/core/ref.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace kestrel {

class SceneObject;
class Transform;
class ComponentType;
class Routine;

enum Hook : uint32_t {
    kHookAwake = 1u << 0,
    kHookOnEnable = 1u << 1,
    kHookStart = 1u << 2,
    kHookUpdate = 1u << 3,
    kHookFixedUpdate = 1u << 4,
    kHookLateUpdate = 1u << 5,
    kHookGui = 1u << 6,
    kHookContact = 1u << 7,
    kHookTrigger = 1u << 8,
    kHookOnDisable = 1u << 9,
    kHookOnDestroy = 1u << 10,
};

// Hooks dispatched from per-hook lists every frame or step.
enum class DispatchHook : int { Update = 0, FixedUpdate, LateUpdate, Gui, Count };
inline constexpr int kDispatchHookCount = static_cast<int>(DispatchHook::Count);

class Component : public EngineObject {
public:
    Component() = default;
    // A copy (a spawned template) carries the fields and the enabled flag, not the
    // lifecycle state: it awakes and starts afresh.
    Component(const Component& other) : EngineObject(other), enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;
    ~Component() override;

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    const ComponentType& type() const { return *type_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }
    bool destroying() const;

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onGui() {}
    virtual void onContact(const Contact&) {}
    virtual void onTriggerEnter(const Contact&) {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    // Timed routines owned by this component. They run on the main thread once per
    // frame after the update hooks, and stop when the object is deactivated or the
    // component destroyed. Starting one on an inactive object logs an error.
    void startRoutine(std::string name, Routine routine);
    // Starts the routine registered under `name` for this type; false when none is.
    bool startRoutine(std::string_view name);
    void stopRoutine(std::string_view name);
    void stopAllRoutines();
    bool isRoutineRunning(std::string_view name) const;

    // Shorthands for the same lookups on the owning object.
    template <class T>
    T* getComponent() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;

private:
    friend class SceneObject;
    friend class Scene;
    template <class T>
    friend class TypeBuilder;

    SceneObject* object_ = nullptr;
    const ComponentType* type_ = nullptr;
    uint32_t hooks_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;          // onEnable has run and onDisable has not
    bool startQueued_ = false;
    bool destroyQueued_ = false;
    bool destroyedCalled_ = false;
    int32_t dispatchIndex_[kDispatchHookCount] = {-1, -1, -1, -1};
    uint32_t classIndex_ = 0;  // see detail::componentCast; 0 until added to an object

public:
    uint32_t classIndex() const { return classIndex_; }
};

namespace detail {
// Small index of a component's concrete C++ class, from 1, handed out the first
// time an object of that class is added to an object.
uint32_t componentClassIndex(const std::type_info& cls);
// Cast results by concrete class for one target type: the pointer adjustment, or
// one of these two marks. A class converts to T (or not) with the same adjustment
// for every one of its objects, so one dynamic_cast per (class, T) pair answers
// every later lookup. getComponent is called many times a frame; dynamic_cast's
// hierarchy walk with its name compares was a quarter of a headless frame.
inline constexpr std::ptrdiff_t kCastUnknown = PTRDIFF_MIN;
inline constexpr std::ptrdiff_t kCastFails = PTRDIFF_MIN + 1;
template <class T>
struct CastTable {
    static inline std::vector<std::ptrdiff_t> adjust;  // by class index
};
template <class T>
T* castSlow(Component* c, uint32_t index) {
    T* t = dynamic_cast<T*>(c);
    if (index == 0) return t;
    auto& tab = CastTable<T>::adjust;
    if (tab.size() <= index) tab.resize(index + 1, kCastUnknown);
    tab[index] = t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c) : kCastFails;
    return t;
}

// dynamic_cast<T*>(c) for a component, by table after the first time per class.
template <class T>
T* componentCast(const Component* cc) {
    Component* c = const_cast<Component*>(cc);
    if constexpr (std::is_same_v<T, Component>) {
        return c;
    } else {
        const uint32_t i = c->classIndex();
        const auto& tab = CastTable<T>::adjust;
        if (i < tab.size()) {
            const std::ptrdiff_t a = tab[i];
            if (a == kCastFails) return nullptr;
            if (a != kCastUnknown) return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + a);
        }
        return castSlow<T>(c, i);
    }
}
}  // namespace detail

// Which hooks T overrides. `&T::update` names Component::update (and has that type)
// unless T or a base between declares its own.
template <class T>
constexpr uint32_t hookMaskOf() {
    static_assert(std::is_base_of_v<Component, T>);
    uint32_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::awake), void (Component::*)()>) m |= kHookAwake;
    if constexpr (!std::is_same_v<decltype(&T::onEnable), void (Component::*)()>) m |= kHookOnEnable;
    if constexpr (!std::is_same_v<decltype(&T::start), void (Component::*)()>) m |= kHookStart;
    if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) m |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>) m |= kHookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>) m |= kHookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::onGui), void (Component::*)()>) m |= kHookGui;
    if constexpr (!std::is_same_v<decltype(&T::onContact), void (Component::*)(const Contact&)>) m |= kHookContact;
    if constexpr (!std::is_same_v<decltype(&T::onTriggerEnter), void (Component::*)(const Contact&)>)
        m |= kHookTrigger;
    if constexpr (!std::is_same_v<decltype(&T::onDisable), void (Component::*)()>) m |= kHookOnDisable;
    if constexpr (!std::is_same_v<decltype(&T::onDestroy), void (Component::*)()>) m |= kHookOnDestroy;
    return m;
}

}  // namespace kestrel
