#pragma once
// Where the objects of one tag are, on a grid of square columns (x and z; height
// is not split), so that "every Enemy within 500 m of here" looks at the columns
// near here instead of every Enemy in the scene.
//
// The scene keeps one grid per tag that someone asked a range question about
// (Scene::nearTag), for as long as the scene lives. Every object of the tag is in
// it. A write to an object's transform, or to any ancestor's, marks the object
// moved (Transform::invalidate tells the grid); the moved objects are put into
// their new columns at the next question, so a step's movement is handled once
// however many pilots ask afterwards.
//
// A question returns every object of the tag whose world position is within the
// radius of the centre (objects a hair beyond it may come too: callers keep their
// own exact test), in creation order, the order of the scene's own tag list. An
// object whose position is not finite comes with every answer, as it would in a
// walk of the whole list.

#include "platform/core/math.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kestrel {

class SceneObject;

class SpatialGrid {
public:
    static constexpr float kColumn = 400.0f;  // metres on a side

    SpatialGrid() = default;
    ~SpatialGrid();
    SpatialGrid(const SpatialGrid&) = delete;
    SpatialGrid& operator=(const SpatialGrid&) = delete;

    void insert(SceneObject& o);
    void remove(SceneObject& o);
    // The object's world position may have changed.
    void moved(SceneObject& o);

    // Appends to `out` (after clearing it) every object within `radius` of `centre`,
    // in creation order. A radius that is not finite, or so large that the columns it
    // covers outnumber the objects, gives every object (callers that want the whole
    // list in order should ask the scene's tag list instead).
    void query(const Vec3& centre, float radius, std::vector<SceneObject*>& out);

    size_t size() const { return count_; }

private:
    // Each object's place and creation order are kept beside it in its column (taken when it
    // is placed, the same values as its transform gives until it moves again), so a question
    // reads the columns in order and touches only the objects it returns.
    struct Entry {
        Vec3 position;
        uint64_t order;
        SceneObject* object;
    };
    struct Column {
        std::vector<Entry> items;
    };
    static constexpr uint64_t kNowhere = ~uint64_t(0);  // not finite: in `anywhere_`

    void settle();
    void place(SceneObject& o);
    void unplace(SceneObject& o);
    std::vector<Entry>& listOf(uint64_t key);

    std::unordered_map<uint64_t, Column> columns_;
    std::vector<Entry> anywhere_;
    std::vector<std::pair<uint64_t, SceneObject*>> found_;  // a question's answer before sorting
    std::vector<SceneObject*> moved_;
    size_t count_ = 0;
};

}  // namespace kestrel
