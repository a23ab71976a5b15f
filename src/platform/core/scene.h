#pragma once
// The set of live scene objects, their lifecycle and the per-hook dispatch lists.
//
// The scene owns its root objects (and template objects, which are never
// live). It runs the lifecycle transitions when objects are made, activated,
// deactivated and destroyed, keeps the tag index, and dispatches the per-frame
// hooks. Destruction is deferred to the end of the frame.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/core/spatial_grid.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrel {

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The scene of the running engine.
    static Scene& current();

    // A new live object (active) under `parent`, or a root.
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    // A template: an object tree that is never live and is kept across scene loads;
    // copies of it are spawned. Children are added with createObject(name, tpl).
    SceneObject& createTemplate(std::string name);
    SceneObject* findTemplate(std::string_view name) const;

    // A copy of `original` and all its children, every component with every field;
    // references inside the tree point into the copy. The copy's root is placed at
    // the world pose given (under `parent` when given) and goes live at once.
    SceneObject* spawn(const SceneObject& original, const Vec3& position, const Quat& rotation,
                       SceneObject* parent = nullptr);
    // As above, at the original's own local pose.
    SceneObject* spawn(const SceneObject& original, SceneObject* parent = nullptr);
    // The copy itself, into this scene: under `parent`, else as a root (a template root
    // when `asTemplate`). Goes live when the scene's rules say (at once, or at the end
    // of the current Batch); `onCopy` sees each source object with its copy.
    SceneObject* copyTree(const SceneObject& original, SceneObject* parent, bool asTemplate,
                          const std::function<void(const SceneObject&, SceneObject&)>& onCopy = {});

    // Marks for destruction at the end of this frame, or after `delaySeconds` of
    // scaled time. Destroying twice is harmless; the earlier time wins.
    void destroy(SceneObject* object, float delaySeconds = 0.0f);
    void destroy(Component* component, float delaySeconds = 0.0f);

    // Live objects with this tag, in creation order; cost is the size of the result.
    std::vector<SceneObject*> findObjectsWithTag(std::string_view tag);
    // The same list without the copy: good until an object of the tag comes or goes.
    const std::vector<SceneObject*>& objectsWithTag(std::string_view tag);
    SceneObject* findWithTag(std::string_view tag);
    size_t countWithTag(std::string_view tag);
    // Those of them not marked for destruction.
    size_t countLiveWithTag(std::string_view tag);
    // Live objects with this tag within `radius` of `centre`, in creation order, into
    // `out` (cleared first): every one within the radius, perhaps a few just beyond it,
    // so a caller keeps its own exact test and sees them in the order a walk of
    // findObjectsWithTag would. The first question about a tag builds its grid (see
    // spatial_grid.h); after that the cost goes with the objects near the centre.
    void nearTag(std::string_view tag, const Vec3& centre, float radius, std::vector<SceneObject*>& out);
    // A live object by name, or by path from a root ("Canvas/Pause/Resume").
    SceneObject* find(std::string_view nameOrPath) const;
    // Any object in the scene (live or not) by path from a root.
    SceneObject* findIncludingInactive(std::string_view path) const;

    // First component of type T on a live object, in hierarchy order.
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const;

    const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }
    size_t objectCount() const { return objectCount_; }

    // While a Batch is alive, new objects do not go live; they all do, in
    // hierarchy order, when the last Batch ends. Scene loading builds in one.
    class Batch {
    public:
        explicit Batch(Scene& s);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        Scene& scene_;
    };

    // The engine's frame calls these.
    void runPendingStarts();
    void dispatch(DispatchHook hook);
    // Frees everything marked (including delayed destroys that are due).
    void endOfFrame();
    // Destroys every object not kept across loads (templates are kept too).
    void unloadAll();
    // Destroys everything, templates and kept objects included.
    void clear();

    size_t dispatchListSize(DispatchHook hook) const;

    // Run before every component's onGui: the GUI module resets its colour and
    // matrix there, so one component's leftovers never reach the next one's drawing.
    void setGuiPrologue(std::function<void()> prologue) { guiPrologue_ = std::move(prologue); }

private:
    friend class SceneObject;
    friend class Component;

    struct DispatchList {
        std::vector<Component*> items;
        size_t holes = 0;
        int iterating = 0;
    };
    struct TagBucket {
        std::vector<SceneObject*> items;     // null where one has left (see tidy)
        size_t holes = 0;
        uint64_t lastOrder = 0;              // highest creation order added
        bool unsorted = false;
        size_t destroying = 0;               // items marked for destruction
        std::unique_ptr<SpatialGrid> grid;   // made by the first nearTag
    };
    static bool tagged(const SceneObject* o) { return !o->tag_.empty() && o->tag_ != "Untagged"; }
    struct DelayedDestroy {
        int64_t dueMicros;
        Ref<SceneObject> object;
        Ref<Component> component;
    };

    void adopt(std::unique_ptr<SceneObject> object, SceneObject* parent);
    std::unique_ptr<SceneObject> detach(SceneObject* object);
    void goLive(SceneObject* root);
    void refreshActive(SceneObject* object);
    void becameActive(SceneObject* object);
    void becameInactive(SceneObject* object);
    void wake(Component* c);
    void enable(Component* c);
    void disable(Component* c);
    void componentAdded(Component* c);
    void componentEnabledChanged(Component* c);
    void addToDispatch(Component* c);
    void removeFromDispatch(Component* c);
    void compact(DispatchList& list, int hook);
    void tidy(TagBucket& b);
    void tagAdd(SceneObject* o);
    void tagRemove(SceneObject* o);
    void freeObject(SceneObject* o);
    void releaseFreedRoots();
    void freeComponent(Component* c);
    void markDestroyed(SceneObject* o);

    std::vector<std::unique_ptr<SceneObject>> roots_;
    std::vector<std::unique_ptr<SceneObject>> templates_;
    DispatchList dispatch_[kDispatchHookCount];
    std::vector<Ref<Component>> pendingStart_;
    // Looked up by string_view without making a string (the scans ask thousands of times a frame).
    struct TagHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, TagBucket, TagHash, std::equal_to<>> tags_;
    std::vector<Ref<SceneObject>> destroyQueue_;
    bool freedRoots_ = false;  // roots_ holds freed objects, released together by releaseFreedRoots
    std::vector<Ref<Component>> componentDestroyQueue_;
    std::vector<DelayedDestroy> delayed_;
    std::vector<SceneObject*> batchPending_;
    int batchDepth_ = 0;
    std::function<void()> guiPrologue_;
    uint64_t nextCreationOrder_ = 1;
    size_t objectCount_ = 0;
};

template <class T>
T* Scene::findObjectOfType(bool includeInactive) const {
    for (const auto& r : roots_) {
        if (!includeInactive && !r->activeInHierarchy()) continue;
        if (T* t = r->getComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> Scene::findObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (const auto& r : roots_) {
        if (!includeInactive && !r->activeInHierarchy()) continue;
        auto part = r->getComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

}  // namespace kestrel
