#pragma once
// Weak references to scene objects and components.
//
// Every SceneObject and Component takes a slot in one table when it is made and
// gives it back when it is freed; freeing bumps the slot's generation, so a Ref
// taken earlier resolves to null from then on instead of to freed memory (or to
// whatever reuses the slot). Resolving is an index and a compare.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace kestrel {

class EngineObject;

struct SlotId {
    uint32_t index = 0;  // 0 is never a live slot
    uint32_t generation = 0;
    bool operator==(const SlotId&) const = default;
};

class SlotTable {
public:
    static SlotId acquire(EngineObject* object);
    static void release(SlotId id);
    static EngineObject* resolve(SlotId id) {
        auto& s = slots();
        if (id.index == 0 || id.index >= s.size()) return nullptr;
        const Slot& slot = s[id.index];
        return slot.generation == id.generation ? slot.object : nullptr;
    }
    static size_t liveCount();

private:
    struct Slot {
        EngineObject* object = nullptr;
        uint32_t generation = 1;
    };
    // Here, not out of line: every Ref lookup passes through it, hundreds a frame.
    static std::vector<Slot>& slots() {
        static std::vector<Slot> s(1);  // slot 0 stays empty so a zero SlotId never resolves
        return s;
    }
    static std::vector<uint32_t>& freeList();
};

// Base of everything a Ref can point at. Copying gives the copy a slot of its own.
class EngineObject {
public:
    EngineObject() : id_(SlotTable::acquire(this)) {}
    EngineObject(const EngineObject&) : id_(SlotTable::acquire(this)) {}
    EngineObject& operator=(const EngineObject&) { return *this; }
    virtual ~EngineObject() { SlotTable::release(id_); }
    SlotId slotId() const { return id_; }

private:
    SlotId id_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : id_(p ? static_cast<const EngineObject*>(p)->slotId() : SlotId{}) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

    T* get() const { return static_cast<T*>(SlotTable::resolve(id_)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { id_ = {}; }
    // True when the Ref was set at some point but its target is gone.
    bool expired() const { return id_.index != 0 && get() == nullptr; }
    SlotId slotId() const { return id_; }
    static Ref fromSlot(SlotId id) {
        Ref r;
        r.id_ = id;
        return r;
    }

private:
    SlotId id_;
};

}  // namespace kestrel
