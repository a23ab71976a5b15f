/*
 * Answers range questions about one tag's objects from lists kept per square x/z column. insert()
 * and moved() just queue an object on moved_; query() first calls settle(), which reads the queued
 * objects' world positions and files them. Each object carries a slot with its key and its index
 * in both lists, so it can leave either by a swap with the last entry. Any change to a list must
 * update the slot of the entry it shifts.
 */
#include "platform/core/spatial_grid.h"

#include "platform/core/scene_object.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {

// Columns are numbered by floor(coordinate / kColumn), kept in 32 bits each.
int64_t columnOf(double v) { return static_cast<int64_t>(std::floor(v / SpatialGrid::kColumn)); }

// The x number fills the high half and the z number the low half. The casts to 32 bits stop a
// negative z from spreading its sign into the x half: (1, -1) becomes 0x00000001FFFFFFFF.
uint64_t keyOf(int64_t cx, int64_t cz) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cz);
}

// Beyond this a column number would not fit; such places count as nowhere.
constexpr double kFar = 1.0e12;

// Height does not choose a column but must be finite too: a NaN there would fail the distance test
// in query() and drop the object from the answer.
bool placeable(const Vec3& p) {
    return std::isfinite(p.x) && std::isfinite(p.z) && std::isfinite(p.y) && std::fabs(p.x) < kFar &&
           std::fabs(p.z) < kFar;
}

}  // namespace

// Objects may outlive the grid, so their slots are cleared or they would call into freed memory.
// The last loop reaches those queued but not yet placed.
SpatialGrid::~SpatialGrid() {
    for (auto& [key, column] : columns_)
        for (const Entry& e : column.items) e.object->spatial_ = {};
    for (const Entry& e : anywhere_) e.object->spatial_ = {};
    for (SceneObject* o : moved_) o->spatial_ = {};
}

// Creates the column on first use. Columns stay in the map after they empty, so references and
// counts include empty ones.
std::vector<SpatialGrid::Entry>& SpatialGrid::listOf(uint64_t key) {
    return key == kNowhere ? anywhere_ : columns_[key].items;
}

void SpatialGrid::insert(SceneObject& o) {
    if (o.spatial_.grid == this) return;
    o.spatial_ = {};
    o.spatial_.grid = this;
    ++count_;
    moved(o);
}

void SpatialGrid::remove(SceneObject& o) {
    if (o.spatial_.grid != this) return;
    if (o.spatial_.placed) unplace(o);
    // An object can be filed and queued at once, so both lists are checked.
    if (o.spatial_.moved) {
        const uint32_t i = o.spatial_.movedAt;
        moved_[i] = moved_.back();
        moved_[i]->spatial_.movedAt = i;
        moved_.pop_back();
    }
    o.spatial_ = {};
    --count_;
}

void SpatialGrid::moved(SceneObject& o) {
    // However many writes come before the next question, the object is queued once.
    if (o.spatial_.moved) return;
    o.spatial_.moved = true;
    o.spatial_.movedAt = static_cast<uint32_t>(moved_.size());
    moved_.push_back(&o);
}

void SpatialGrid::unplace(SceneObject& o) {
    std::vector<Entry>& list = listOf(o.spatial_.key);
    const uint32_t i = o.spatial_.index;
    // The last entry fills the gap and learns its new index. This shuffles the list, which is
    // harmless because query() sorts its answer.
    list[i] = list.back();
    list[i].object->spatial_.index = i;
    list.pop_back();
    o.spatial_.placed = false;
}

void SpatialGrid::place(SceneObject& o) {
    const Vec3 p = o.transform().position();
    const uint64_t key = placeable(p) ? keyOf(columnOf(p.x), columnOf(p.z)) : kNowhere;
    if (o.spatial_.placed) {
        if (o.spatial_.key == key) {
            listOf(key)[o.spatial_.index].position = p;
            return;
        }
        // Must come before the key and index are overwritten, as unplace() finds the old entry by
        // them.
        unplace(o);
    }
    std::vector<Entry>& list = listOf(key);
    o.spatial_.key = key;
    o.spatial_.index = static_cast<uint32_t>(list.size());
    o.spatial_.placed = true;
    list.push_back({p, o.creationOrder(), &o});
}

void SpatialGrid::settle() {
    // Placing reads the world position, which leaves the transform fresh: its next
    // write reaches moved() again.
    for (SceneObject* o : moved_) {
        o->spatial_.moved = false;
        place(*o);
    }
    moved_.clear();
}

void SpatialGrid::query(const Vec3& centre, float radius, std::vector<SceneObject*>& out) {
    out.clear();
    settle();
    // Written as a negation so that a NaN radius also counts as everything.
    const bool everything = !(radius < 1.0e12f) || !placeable(centre);
    // A little beyond the radius: callers test with their own float arithmetic.
    const double reach = static_cast<double>(radius) * (1.0 + 1e-5) + 1e-3;
    int64_t x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    if (!everything) {
        // With centre x 100 and radius 500, reach is 500.006, so x runs from -400.006 to 600.006
        // and covers columns -2 to 1.
        x0 = columnOf(centre.x - reach), x1 = columnOf(centre.x + reach);
        z0 = columnOf(centre.z - reach), z1 = columnOf(centre.z + reach);
    }
    // Multiplied as doubles: two spans near five billion columns would overflow 64-bit integers.
    const double spanned = everything ? 0.0 : static_cast<double>(x1 - x0 + 1) * static_cast<double>(z1 - z0 + 1);
    // When the square covers more columns than exist, walking the existing ones is cheaper. The
    // distance test still applies unless everything is asked for.
    const bool wide = everything || spanned > static_cast<double>(columns_.size());
    found_.clear();
    auto take = [&](const std::vector<Entry>& items) {
        for (const Entry& e : items) {
            if (!everything) {
                const Vec3& p = e.position;
                const double dx = double(p.x) - centre.x, dy = double(p.y) - centre.y, dz = double(p.z) - centre.z;
                if (!(dx * dx + dy * dy + dz * dz <= reach * reach)) continue;
            }
            found_.emplace_back(e.order, e.object);
        }
    };
    if (wide) {
        for (auto& [key, column] : columns_) take(column.items);
    } else {
        for (int64_t cx = x0; cx <= x1; ++cx)
            for (int64_t cz = z0; cz <= z1; ++cz) {
                // find() rather than the index operator, so that a question does not add empty
                // columns.
                auto it = columns_.find(keyOf(cx, cz));
                if (it != columns_.end()) take(it->second.items);
            }
    }
    for (const Entry& e : anywhere_) found_.emplace_back(e.order, e.object);
    // Creation orders are unique: the pairs sort as the objects would.
    std::sort(found_.begin(), found_.end());
    out.reserve(found_.size());
    for (const auto& f : found_) out.push_back(f.second);
}

}  // namespace kestrel
