/*
 * Moves scene objects and their components through their life: created, made live, started,
 * dispatched each frame, and freed at a frame's end. Activation runs from refreshActive into
 * becameActive, which wakes and enables components; those not yet started wait in pendingStart_
 * until runPendingStarts puts them on the dispatch lists. Destruction only queues, and endOfFrame
 * does the freeing. Hooks may call back into the scene at almost any step, so state flags are set
 * before hooks run, lists are moved out before they are walked, and removals from the dispatch and
 * tag lists leave null holes that are closed up later.
 */
#include "platform/core/scene.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/time.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

namespace kestrel {

namespace {

// Entry h is the hook bit that admits a component to dispatch_[h], so this order must match the
// values of DispatchHook, which dispatch casts to the same index.
constexpr uint32_t kDispatchBits[kDispatchHookCount] = {kHookUpdate, kHookFixedUpdate, kHookLateUpdate, kHookGui};

// Components live wherever they were allocated; fetching a few ahead hides some
// of the cache misses of walking 100,000 of them. By index: the list may grow
// (never shrink) while hooks run.
void runHook(const std::vector<Component*>& items, size_t n, void (Component::*hook)()) {
    for (size_t i = 0; i < n; ++i) {
        if (i + 8 < n) __builtin_prefetch(items[i + 8]);
        if (Component* c = items[i]) (c->*hook)();
    }
}

// Parents come before their children in `out`, which is the order freeObject runs its onDestroy
// hooks in.
void collectSubtree(SceneObject* o, std::vector<SceneObject*>& out) {
    out.push_back(o);
    for (const auto& c : o->children()) collectSubtree(c.get(), out);
}

}  // namespace

Scene::Scene() = default;

// Clearing here, rather than leaving it to the members' destructors, lets onDisable and onDestroy
// hooks run while the scene's lists still exist.
Scene::~Scene() { clear(); }

Scene& Scene::current() { return Engine::current().scene(); }

SceneObject& Scene::createObject(std::string name, SceneObject* parent) {
    auto o = std::make_unique<SceneObject>(std::move(name));
    SceneObject* raw = o.get();
    raw->creationOrder_ = nextCreationOrder_++;
    // A child of a template is a template too, so it is neither counted nor activated, and a whole
    // template tree can be built through this method.
    raw->isTemplate_ = parent && parent->isTemplate_;
    raw->inScene_ = !raw->isTemplate_;
    adopt(std::move(o), parent);
    if (raw->inScene_) {
        ++objectCount_;
        // Inside a Batch the object is only noted, and its hooks wait until the tree around it is
        // complete.
        if (batchDepth_ > 0)
            batchPending_.push_back(raw);
        else
            refreshActive(raw);
    }
    return *raw;
}

SceneObject& Scene::createTemplate(std::string name) {
    auto o = std::make_unique<SceneObject>(std::move(name));
    SceneObject* raw = o.get();
    raw->creationOrder_ = nextCreationOrder_++;
    raw->isTemplate_ = true;
    adopt(std::move(o), nullptr);
    return *raw;
}

SceneObject* Scene::findTemplate(std::string_view name) const {
    for (const auto& t : templates_)
        if (t->name() == name) return t.get();
    return nullptr;
}

// The template flag must be set before this call, since it picks the owning list for an object
// without a parent.
void Scene::adopt(std::unique_ptr<SceneObject> o, SceneObject* parent) {
    SceneObject* raw = o.get();
    raw->parent_ = parent;
    raw->transform_.hierarchyChanged();
    if (parent)
        parent->children_.push_back(std::move(o));
    else if (raw->isTemplate_)
        templates_.push_back(std::move(o));
    else
        roots_.push_back(std::move(o));
}

// Hands ownership to the caller, so dropping the result destroys the object with its subtree. Null
// means the object was not in the list it should belong to.
std::unique_ptr<SceneObject> Scene::detach(SceneObject* o) {
    auto& list = o->parent_ ? o->parent_->children_ : (o->isTemplate_ ? templates_ : roots_);
    // From the back: the object moved is most often one just made.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->get() == o) {
            std::unique_ptr<SceneObject> out = std::move(*it);
            // A reverse iterator's base is one element further on, so next(it).base() is the
            // forward iterator to the very element found.
            list.erase(std::next(it).base());
            o->parent_ = nullptr;
            o->transform_.hierarchyChanged();
            return out;
        }
    }
    return nullptr;
}

// Destroyed roots leave the list in one pass: taken out one by one, a scene of n
// roots unloaded (or a checked scene dropped) cost n searches and n erases of a
// list n long.
void Scene::releaseFreedRoots() {
    if (!freedRoots_) return;
    // Lowered before any object dies, so a root freed from here on raises it again for a later
    // pass.
    freedRoots_ = false;
    auto dead = std::stable_partition(roots_.begin(), roots_.end(), [](const auto& r) { return !r->freed_; });
    std::vector<std::unique_ptr<SceneObject>> doomed(std::make_move_iterator(dead),
                                                     std::make_move_iterator(roots_.end()));
    roots_.erase(dead, roots_.end());
    doomed.clear();  // the objects (and their subtrees) go here, with roots_ whole again
}

Scene::Batch::Batch(Scene& s) : scene_(s) { ++scene_.batchDepth_; }

Scene::Batch::~Batch() {
    // Only the outermost Batch activates anything; with two nested, the inner end takes the depth
    // from 2 to 1 and returns.
    if (--scene_.batchDepth_ > 0) return;
    // Hooks run by refreshActive may spawn, and that opens and ends a Batch of its own. Taking the
    // list out first keeps it from being changed while it is walked.
    auto pending = std::move(scene_.batchPending_);
    scene_.batchPending_.clear();
    for (SceneObject* o : pending) scene_.refreshActive(o);
}

// Brings activeInHierarchy_ into line with the object's own flag, its parent and its place in the
// scene. Calling it again without a change does nothing, so a child already activated through its
// parent passes harmlessly when its own batch entry comes up.
void Scene::refreshActive(SceneObject* o) {
    bool should = o->inScene_ && o->activeSelf_ && (!o->parent_ || o->parent_->activeInHierarchy_);
    // Only going live is put off; an object that should go inactive does so at once, even within a
    // batch.
    if (batchDepth_ > 0 && should && !o->activeInHierarchy_) {
        // Going live waits for the batch; the batch end re-checks this object.
        batchPending_.push_back(o);
        return;
    }
    if (should == o->activeInHierarchy_) return;
    if (should)
        becameActive(o);
    else
        becameInactive(o);
}

void Scene::becameActive(SceneObject* o) {
    // The flag and the tag entry come before the hooks, so an awake hook already finds its own
    // object by tag.
    o->activeInHierarchy_ = true;
    tagAdd(o);
    // By index, re-checking the flag: a hook may add components or deactivate us.
    for (size_t i = 0; i < o->components_.size() && o->activeInHierarchy_; ++i) {
        Component* c = o->components_[i].get();
        if (c->destroyQueued_) continue;
        wake(c);
        // awake may have deactivated the object or disabled the component, so both are read again
        // here.
        if (o->activeInHierarchy_ && c->enabled_) enable(c);
    }
    // Hooks may add, remove or move children, so the walk uses a copy of the list, and the parent
    // test below passes over a child that has moved elsewhere.
    std::vector<SceneObject*> kids;
    kids.reserve(o->children_.size());
    for (const auto& ch : o->children_) kids.push_back(ch.get());
    for (SceneObject* ch : kids) {
        if (!o->activeInHierarchy_) break;
        if (ch->parent_ == o) refreshActive(ch);
    }
}

// Goes from the top down: with this object's flag already false, refreshActive on each child works
// out that it must go inactive too.
void Scene::becameInactive(SceneObject* o) {
    o->activeInHierarchy_ = false;
    tagRemove(o);
    RoutineScheduler* routines = Engine::currentOrNull() ? &Engine::current().routines() : nullptr;
    for (size_t i = 0; i < o->components_.size(); ++i) {
        Component* c = o->components_[i].get();
        disable(c);
        // Stopped for disabled components as well, since disable returns early for those and would
        // leave their routines running.
        if (routines) routines->stopAll(*c);
    }
    std::vector<SceneObject*> kids;
    for (const auto& ch : o->children_) kids.push_back(ch.get());
    for (SceneObject* ch : kids)
        if (ch->parent_ == o) refreshActive(ch);
}

void Scene::wake(Component* c) {
    if (c->awoken_) return;
    // Set even when there is no awake hook, because freeing a component calls onDestroy only if it
    // was awoken.
    c->awoken_ = true;
    if (c->hooks_ & kHookAwake) c->awake();
}

// A component enabled for the first time is queued for its start and gets no updates before it;
// one that has started goes straight back on the dispatch lists.
void Scene::enable(Component* c) {
    if (c->live_) return;
    c->live_ = true;
    if (c->hooks_ & kHookOnEnable) c->onEnable();
    if (!c->live_) return;  // it disabled itself
    if (c->started_) {
        addToDispatch(c);
    } else if (!c->startQueued_) {
        // Switching off and on again before the start must not queue the component twice.
        c->startQueued_ = true;
        pendingStart_.emplace_back(c);
    }
}

// A queued start is left in pendingStart_; runPendingStarts drops it if the component is still not
// live by then.
void Scene::disable(Component* c) {
    if (!c->live_) return;
    c->live_ = false;
    removeFromDispatch(c);
    if (c->hooks_ & kHookOnDisable) c->onDisable();
}

void Scene::componentAdded(Component* c) {
    SceneObject* o = c->object_;
    if (!o->activeInHierarchy_) return;
    wake(c);
    if (o->activeInHierarchy_ && c->enabled_ && !c->destroyQueued_) enable(c);
}

void Scene::componentEnabledChanged(Component* c) {
    if (!c->object_->activeInHierarchy_) return;
    // A component marked for destruction cannot be enabled again, whatever its own flag says.
    if (c->enabled_ && !c->destroyQueued_)
        enable(c);
    else
        disable(c);
}

void Scene::addToDispatch(Component* c) {
    for (int h = 0; h < kDispatchHookCount; ++h) {
        // An index of 0 or more means the component is already in that list, so a repeated call
        // cannot add it twice.
        if (!(c->hooks_ & kDispatchBits[h]) || c->dispatchIndex_[h] >= 0) continue;
        DispatchList& list = dispatch_[h];
        c->dispatchIndex_[h] = static_cast<int32_t>(list.items.size());
        list.items.push_back(c);
    }
}

void Scene::removeFromDispatch(Component* c) {
    for (int h = 0; h < kDispatchHookCount; ++h) {
        int32_t idx = c->dispatchIndex_[h];
        if (idx < 0) continue;
        DispatchList& list = dispatch_[h];
        // Leaves a hole instead of erasing, so the other components' stored indices stay right and
        // a pass under way skips nobody.
        list.items[static_cast<size_t>(idx)] = nullptr;
        list.holes++;
        c->dispatchIndex_[h] = -1;
        // Compacts once more than a quarter are holes: in a list of 12, three holes give 12 > 12
        // and wait, the fourth gives 16 > 12. A list being walked is left for dispatch to compact.
        if (list.iterating == 0 && list.holes * 4 > list.items.size()) compact(list, h);
    }
}

// Closes up in place and keeps the order. j never passes i, so no entry is overwritten before it
// has been read.
void Scene::compact(DispatchList& list, int h) {
    size_t j = 0;
    for (size_t i = 0; i < list.items.size(); ++i) {
        Component* c = list.items[i];
        if (!c) continue;
        c->dispatchIndex_[h] = static_cast<int32_t>(j);
        list.items[j++] = c;
    }
    list.items.resize(j);
    list.holes = 0;
}

size_t Scene::dispatchListSize(DispatchHook hook) const {
    const DispatchList& l = dispatch_[static_cast<int>(hook)];
    return l.items.size() - l.holes;
}

void Scene::runPendingStarts() {
    // Components that go live inside a start hook are started in the same pass,
    // so they too start before their first update. The round limit stops a
    // component that spawns a copy of itself every start from hanging the frame.
    for (int round = 0; round < 32 && !pendingStart_.empty(); ++round) {
        // Start hooks may queue further components, which land in the emptied member and form the
        // next round. Whatever is left after the last round waits for the next call.
        auto batch = std::move(pendingStart_);
        pendingStart_.clear();
        for (const Ref<Component>& r : batch) {
            Component* c = r.get();
            if (!c) continue;
            // Cleared before the liveness test, so a component disabled ahead of its start can be
            // queued again when it is next enabled.
            c->startQueued_ = false;
            if (!c->live_ || c->started_) continue;
            c->started_ = true;
            if (c->hooks_ & kHookStart) c->start();
            // The start hook may have disabled its own component, which must then stay off the
            // lists.
            if (c->live_) addToDispatch(c);
        }
    }
}

void Scene::dispatch(DispatchHook hook) {
    int h = static_cast<int>(hook);
    DispatchList& list = dispatch_[h];
    // A counter rather than a flag, so a dispatch nested inside a hook does not let the outer
    // walk's list be compacted.
    list.iterating++;
    // Components that go live during the pass are appended and wait for the next.
    const size_t n = list.items.size();
    switch (hook) {
        case DispatchHook::Update: runHook(list.items, n, &Component::update); break;
        case DispatchHook::FixedUpdate: runHook(list.items, n, &Component::fixedUpdate); break;
        case DispatchHook::LateUpdate: runHook(list.items, n, &Component::lateUpdate); break;
        case DispatchHook::Gui:
            if (!guiPrologue_) {
                runHook(list.items, n, &Component::onGui);
                break;
            }
            // Needs its own loop because the prologue has to run just before each onGui, and not
            // for holes.
            for (size_t i = 0; i < n; ++i)
                if (Component* c = list.items[i]) {
                    guiPrologue_();
                    c->onGui();
                }
            break;
        case DispatchHook::Count: break;
    }
    list.iterating--;
    if (list.iterating == 0 && list.holes > 0) compact(list, h);
}

// A bucket keeps its objects in creation order. A removal leaves a hole (the object
// knows its place), closed up when the list is next read or when holes are half of it:
// a battle's objects come and go by the hundred, and a search and an erase each in a
// list of thousands made that quadratic.
void Scene::tidy(TagBucket& b) {
    if (b.holes) {
        // Holes must go before the sort, whose comparison reads creationOrder_ through each
        // pointer.
        std::erase(b.items, nullptr);
        b.holes = 0;
    } else if (!b.unsorted) {
        return;
    }
    if (b.unsorted) {
        std::sort(b.items.begin(), b.items.end(),
                  [](const SceneObject* a, const SceneObject* c) { return a->creationOrder_ < c->creationOrder_; });
        b.unsorted = false;
    }
    // Both steps above move entries, and tagRemove relies on tagSlot_ to find an object without
    // searching.
    for (size_t i = 0; i < b.items.size(); ++i) b.items[i]->tagSlot_ = i;
}

void Scene::tagAdd(SceneObject* o) {
    if (!tagged(o)) return;
    TagBucket& b = tags_[o->tag_];
    // An object reactivated after newer ones joined breaks the order: number 7 arriving when
    // lastOrder is 9 marks the bucket for sorting. lastOrder is not lowered on removal, which can
    // cost a needless sort but never a missed one.
    if (b.lastOrder > o->creationOrder_) b.unsorted = true;
    b.lastOrder = std::max(b.lastOrder, o->creationOrder_);
    o->tagSlot_ = b.items.size();
    b.items.push_back(o);
    // Keeps countLiveWithTag right for an object that was marked for destruction while outside the
    // bucket.
    if (o->destroyQueued_) b.destroying++;
    if (b.grid) b.grid->insert(*o);
}

void Scene::tagRemove(SceneObject* o) {
    if (!tagged(o)) return;
    auto it = tags_.find(o->tag_);
    if (it == tags_.end()) return;
    TagBucket& b = it->second;
    auto& v = b.items;
    if (o->tagSlot_ >= v.size() || v[o->tagSlot_] != o) return;  // not in the list
    v[o->tagSlot_] = nullptr;
    // In a list of 5, half is 2, so the third hole triggers the tidy. The slot test above must
    // come first, as holes would otherwise be counted for objects not listed.
    if (++b.holes > v.size() / 2) tidy(b);
    if (o->destroyQueued_ && b.destroying > 0) b.destroying--;
    if (b.grid) b.grid->remove(*o);
}

// Needs no tidy: 10 entries with 2 holes and 3 marked for destruction give 5.
size_t Scene::countLiveWithTag(std::string_view tag) {
    auto it = tags_.find(tag);
    return it == tags_.end() ? 0 : it->second.items.size() - it->second.holes - it->second.destroying;
}

void Scene::nearTag(std::string_view tag, const Vec3& centre, float radius, std::vector<SceneObject*>& out) {
    out.clear();
    auto it = tags_.find(tag);
    if (it == tags_.end()) return;
    TagBucket& b = it->second;
    if (b.items.size() == b.holes) return;
    // Written as a negation so that a NaN radius, which fails every comparison, also gets the full
    // list.
    if (!(radius < 1.0e12f)) {  // everything: the list itself, in order
        tidy(b);
        out = b.items;
        return;
    }
    // From here on tagAdd and tagRemove keep the grid in step, so it is filled from the list just
    // once.
    if (!b.grid) {
        b.grid = std::make_unique<SpatialGrid>();
        for (SceneObject* o : b.items)
            if (o) b.grid->insert(*o);
    }
    b.grid->query(centre, radius, out);
}

std::vector<SceneObject*> Scene::findObjectsWithTag(std::string_view tag) { return objectsWithTag(tag); }

const std::vector<SceneObject*>& Scene::objectsWithTag(std::string_view tag) {
    // Gives callers a lasting empty list to refer to when the tag has no bucket.
    static const std::vector<SceneObject*> none;
    auto it = tags_.find(tag);
    if (it == tags_.end()) return none;
    tidy(it->second);
    return it->second.items;
}

SceneObject* Scene::findWithTag(std::string_view tag) {
    const auto& items = objectsWithTag(tag);
    return items.empty() ? nullptr : items.front();
}

size_t Scene::countWithTag(std::string_view tag) {
    auto it = tags_.find(tag);
    return it == tags_.end() ? 0 : it->second.items.size() - it->second.holes;
}

// Names are matched depth first, a parent before its children. A path is resolved without regard
// to activity and the result tested afterwards, so an inactive match gives null.
SceneObject* Scene::find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) {
        SceneObject* o = findIncludingInactive(nameOrPath);
        return o && o->activeInHierarchy() ? o : nullptr;
    }
    auto visit = [&](auto& self, SceneObject* o) -> SceneObject* {
        // Nothing below an inactive object can be active, so the whole branch is passed over.
        if (!o->activeInHierarchy()) return nullptr;
        if (o->name() == nameOrPath) return o;
        for (const auto& c : o->children())
            if (SceneObject* f = self(self, c.get())) return f;
        return nullptr;
    };
    for (const auto& r : roots_)
        if (SceneObject* f = visit(visit, r.get())) return f;
    return nullptr;
}

// For "Canvas/Pause/Resume" the root must be named "Canvas" and is then asked for "Pause/Resume".
// Roots may share a name, so a failed search goes on to the next one.
SceneObject* Scene::findIncludingInactive(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (const auto& r : roots_) {
        if (r->name() != head) continue;
        if (slash == std::string_view::npos) return r.get();
        if (SceneObject* f = r->find(path.substr(slash + 1))) return f;
    }
    return nullptr;
}

namespace {

class MapRemap : public RefRemap {
public:
    std::unordered_map<uint64_t, SlotId> slots;
    // Packs the index above the generation: index 3, generation 2 becomes 3 * 2^32 + 2, so a
    // reused slot gets a different key.
    static uint64_t key(SlotId id) { return (static_cast<uint64_t>(id.index) << 32) | id.generation; }
    SlotId map(SlotId id) const override {
        auto it = slots.find(key(id));
        // An id from outside the copied tree comes back unchanged, so such a reference still
        // points at the same object as the original's.
        return it == slots.end() ? id : it->second;
    }
};

}  // namespace

SceneObject* Scene::spawn(const SceneObject& original, SceneObject* parent) {
    if (parent && parent->isTemplate_) {
        Log::error(fmt::format("Cannot spawn \"{}\" under the template \"{}\"", original.name(), parent->path()));
        return nullptr;
    }
    // Holds back awake and onEnable until copyTree has filled in the fields and redirected the
    // references.
    Batch batch(*this);
    return copyTree(original, parent, false);
}

// Works in two passes: the first makes every object and component and records old id to new id,
// the second redirects references. One pass would not do, since a reference may point to something
// later in the tree.
SceneObject* Scene::copyTree(const SceneObject& original, SceneObject* parent, bool asTemplate,
                             const std::function<void(const SceneObject&, SceneObject&)>& onCopy) {
    MapRemap remap;
    std::vector<Component*> made;

    auto copyOne = [&](auto& self, const SceneObject& src, SceneObject* dstParent) -> SceneObject* {
        // Only the root can need createTemplate; its children become templates through their
        // parent.
        SceneObject& dst = (!dstParent && asTemplate) ? createTemplate(src.name()) : createObject(src.name(), dstParent);
        dst.tag_ = src.tag_;
        dst.activeSelf_ = src.activeSelf_;
        dst.transform_.setLocalPosition(src.transform_.localPosition());
        dst.transform_.setLocalRotation(src.transform_.localRotation());
        dst.transform_.setLocalScale(src.transform_.localScale());
        remap.slots[MapRemap::key(src.slotId())] = dst.slotId();
        for (const auto& c : src.components_) {
            const ComponentType& t = *c->type_;
            std::unique_ptr<Component> copy;
            // A type's own clone is preferred; without one, a fresh component is created and its
            // fields are copied one by one.
            if (t.clone) {
                copy = t.clone(*c);
            } else if (t.create) {
                copy = t.create();
                struct NoObjects : FieldContext {
                    SceneObject* findObject(std::string_view) override { return nullptr; }
                } none;
                for (const FieldInfo* f : t.allFields()) {
                    try {
                        f->set(*copy, f->get(*c), none);
                    } catch (const FieldError&) {
                        // References are remapped below; other fields copy cleanly.
                    }
                }
            } else {
                Log::error(fmt::format("{} on \"{}\" cannot be copied; the copy goes without it", t.name, src.path()));
                continue;
            }
            Component& added = dst.addComponent(std::move(copy), t);
            remap.slots[MapRemap::key(c->slotId())] = added.slotId();
            made.push_back(&added);
        }
        // The object has its components by now, but its children are not made yet and its
        // references still point into the original.
        if (onCopy) onCopy(src, dst);
        for (const auto& ch : src.children_) self(self, *ch, &dst);
        return &dst;
    };

    SceneObject* root = copyOne(copyOne, original, parent);
    for (Component* c : made)
        for (const FieldInfo* f : c->type_->refFields()) f->remap(*c, remap);
    return root;
}

SceneObject* Scene::spawn(const SceneObject& original, const Vec3& position, const Quat& rotation,
                          SceneObject* parent) {
    // Keeps the depth above zero when the inner spawn's Batch ends, so the root has its final pose
    // before any hook sees it.
    Batch batch(*this);
    SceneObject* root = spawn(original, parent);
    if (root) root->transform().setPositionAndRotation(position, rotation);
    return root;
}

void Scene::destroy(SceneObject* o, float delaySeconds) {
    if (!o) return;
    if (o->isTemplate_) {
        Log::error(fmt::format("Template \"{}\" cannot be destroyed", o->path()));
        return;
    }
    if (delaySeconds > 0.0f) {
        // The object is not marked yet, so an earlier destroy still works; the entry then finds
        // its Ref empty when it falls due.
        delayed_.push_back({Time::timeMicros() + Time::toMicros(delaySeconds), Ref<SceneObject>(o), {}});
        return;
    }
    if (o->destroyQueued_) return;
    o->destroyQueued_ = true;
    // Counted at once so countLiveWithTag leaves the object out, though it stays live and listed
    // until the frame ends.
    if (o->activeInHierarchy_ && tagged(o))
        if (auto it = tags_.find(o->tag_); it != tags_.end()) it->second.destroying++;
    destroyQueue_.emplace_back(o);
}

void Scene::destroy(Component* c, float delaySeconds) {
    if (!c) return;
    if (delaySeconds > 0.0f) {
        delayed_.push_back({Time::timeMicros() + Time::toMicros(delaySeconds), {}, Ref<Component>(c)});
        return;
    }
    if (c->destroyQueued_) return;
    c->destroyQueued_ = true;
    componentDestroyQueue_.emplace_back(c);
}

void Scene::endOfFrame() {
    int64_t now = Time::timeMicros();
    if (!delayed_.empty()) {
        std::vector<DelayedDestroy> due;
        // Entries still waiting stay in front in their order. One due exactly now counts as due.
        auto split = std::stable_partition(delayed_.begin(), delayed_.end(),
                                           [&](const DelayedDestroy& d) { return d.dueMicros > now; });
        due.assign(split, delayed_.end());
        delayed_.erase(split, delayed_.end());
        for (auto& d : due) {
            if (SceneObject* o = d.object.get()) destroy(o);
            if (Component* c = d.component.get()) destroy(c);
        }
    }
    // OnDestroy hooks may destroy more; keep going until nothing is left.
    for (int round = 0; round < 64 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++round) {
        // Both queues are moved out before they are walked, because the hooks called while freeing
        // may add to them.
        auto comps = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (auto& r : comps)
            if (Component* c = r.get()) freeComponent(c);
        auto objs = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& r : objs)
            if (SceneObject* o = r.get(); o && !o->freed_) freeObject(o);
        releaseFreedRoots();
    }
}

void Scene::freeComponent(Component* c) {
    // Must come before the erase, as it takes the component's raw pointer off the dispatch lists.
    disable(c);
    if (Engine* e = Engine::currentOrNull()) e->routines().stopAll(*c);
    if (c->awoken_ && (c->hooks_ & kHookOnDestroy) && !c->destroyedCalled_) {
        c->destroyedCalled_ = true;
        c->onDestroy();
    }
    auto& v = c->object_->components_;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it->get() == c) {
            v.erase(it);
            break;
        }
    }
}

void Scene::freeObject(SceneObject* o) {
    std::vector<SceneObject*> tree;
    collectSubtree(o, tree);
    // Leave the live set first (onDisable everywhere), then onDestroy.
    for (SceneObject* x : tree) x->inScene_ = false;
    if (o->activeInHierarchy_) becameInactive(o);
    for (SceneObject* x : tree) {
        x->destroyQueued_ = true;
        x->activeInHierarchy_ = false;
        for (size_t i = 0; i < x->components_.size(); ++i) {
            Component* c = x->components_[i].get();
            if (c->awoken_ && (c->hooks_ & kHookOnDestroy) && !c->destroyedCalled_) {
                // Set before the call, so a component freed again from within its own hook does
                // not get a second onDestroy.
                c->destroyedCalled_ = true;
                c->onDestroy();
            }
        }
    }
    // An onDestroy hook may have moved a child out of the tree; it lives on.
    std::vector<SceneObject*> freed;
    collectSubtree(o, freed);
    // Capped at the current count, since an unsigned subtraction below zero would wrap to a huge
    // number.
    objectCount_ -= std::min(objectCount_, freed.size());
    if (o->parent_ || o->isTemplate_) {
        // Ownership ends with this local, so the object and its subtree are destroyed on return.
        auto owned = detach(o);
        return;
    }
    // A root's memory is kept until releaseFreedRoots; the marks stop other queue entries from
    // freeing its descendants again.
    for (SceneObject* x : freed) x->freed_ = true;
    freedRoots_ = true;
}

void Scene::unloadAll() {
    std::vector<SceneObject*> doomed;
    for (const auto& r : roots_)
        if (!r->persistent_) doomed.push_back(r.get());
    // This only queues; the endOfFrame below does the freeing at once, so a scene load need not
    // wait for the frame to finish.
    for (SceneObject* o : doomed) destroy(o);
    delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                  [](const DelayedDestroy& d) {
                                      // Persistence is read from the root, so the walk goes up
                                      // first. Delayed destroys under kept roots stay scheduled,
                                      // as do those of single components.
                                      SceneObject* o = d.object.get();
                                      while (o && o->parent_) o = o->parent_;
                                      return o && !o->persistent_;
                                  }),
                   delayed_.end());
    endOfFrame();
}

void Scene::clear() {
    for (const auto& r : roots_) destroy(r.get());
    endOfFrame();
    roots_.clear();
    // Templates are dropped directly because destroy refuses them.
    templates_.clear();
    tags_.clear();
    pendingStart_.clear();
    delayed_.clear();
    for (auto& d : dispatch_) d = DispatchList{};
    objectCount_ = 0;
}

}  // namespace kestrel
