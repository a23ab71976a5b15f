#pragma once
// The physics world's inner parts, shared by its sources and by nothing else:
//   physics_world.cpp        the world's life: bodies and colliders in and out, ignored pairs
//   physics_step.cpp         the fixed step and the contact and trigger events it hands out
//   physics_shapes.cpp       shape sync: owners found, Bullet shapes and bodies (re)built
//   physics_projectiles.cpp  projectiles: swept spheres, their contacts, CCD sweeps
//   physics_queries.cpp      rays and overlaps
// The records kept per body and per collider, Bullet's dispatcher and world as we
// extend them, and the helpers more than one of those files uses.

#include "platform/physics/physics_world.h"


#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain_field.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace kestrel {

namespace physics_internal {

// A pair starts touching when a contact point is this close (metres). It stays
// in contact while Bullet keeps any point for it (up to its breaking distance,
// 0.02 m), so resting contacts that jitter around zero do not begin again.
constexpr float kTouchDistance = 0.005f;
// Rays longer than this are cut (Bullet's ray tests lose precision far out).
constexpr float kMaxRayLength = 1.0e6f;
// A projectile that hits something stops this far short of the surface, so that
// the next step's sweep starts outside it.
constexpr float kProjectileSkin = 0.005f;
// A projectile stays in contact with what it hit while it is this close to it
// (Bullet keeps a resting contact to about this distance too).
constexpr float kProjectileKeep = 0.02f;
// A projectile's box in the projectile tree covers its path this many steps ahead,
// so the tree is updated every few steps, not at each.
constexpr float kProjectileBoxSteps = 8.0f;

inline btVector3 bt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat quat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform pose(const Vec3& p, const Quat& q) { return btTransform(bt(q), bt(p)); }

inline bool isGone(const SceneObject* o) {
    for (; o; o = o->parent())
        if (o->destroying()) return true;
    return false;
}

inline bool sameVec(const Vec3& a, const Vec3& b) { return a == b; }
inline bool sameQuat(const Quat& a, const Quat& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// Bullet damping d works as v *= (1 − d)^h; ours divides by (1 + drag × h) per step.
inline float bulletDamping(float drag, float h) {
    if (!(drag > 0.0f) || !(h > 0.0f)) return 0.0f;
    float keep = std::pow(1.0f + drag * h, -1.0f / h);
    return std::clamp(1.0f - keep, 0.0f, 1.0f);
}

}  // namespace physics_internal
using namespace physics_internal;

struct BodyRec;
struct ColRec;

// What a Bullet collision object stands for; its user pointer.
struct Side {
    BodyRec* body = nullptr;  // set when the object is a body's compound
    ColRec* col = nullptr;    // set when the object is one collider's own
    Rigidbody* owner = nullptr;
    bool dynamic = false;  // moved by the solver (a trigger: its owner is)
    bool trigger = false;
};

// A collider's shape in the collider object's frame, scaled.
struct BuiltShape {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::vector<btScalar> meshVerts;
    std::vector<int> meshIdx;
    std::vector<float> heights;
    btTransform offset = btTransform::getIdentity();
    bool concave = false;
    void reset() {
        shape.reset();
        meshArray.reset();
        meshVerts.clear();
        meshIdx.clear();
        heights.clear();
        offset.setIdentity();
        concave = false;
    }
};

struct ColRec {
    // What the passes of every step read, together at the front.
    Collider* c = nullptr;
    BodyRec* owner = nullptr;
    bool solid = false;   // one of owner's solids (a child of its compound)
    bool resolve = true;  // find the owner again at the next flush
    bool rebuild = true;  // rebuild the own object's shape at the next flush
    bool inWorld = false;
    bool wasTrigger = false;
    bool concaveWarned = false;
    uint32_t rev = 0;
    float key[6] = {};
    // Snapshot to notice edits.
    Vec3 pos{0, 0, 0}, scale{1, 1, 1};
    Quat rot{1, 0, 0, 0};
    Vec3 relPos{0, 0, 0};
    Quat relRot{1, 0, 0, 0};
    Side side;
    BuiltShape shape;
    std::unique_ptr<btCollisionObject> obj;  // triggers and static colliders
};

struct BodyRec {
    // What the passes of every step read, together at the front: the first 64 bytes.
    Rigidbody* rb = nullptr;
    std::unique_ptr<btRigidBody> body;
    bool shapeDirty = true;
    bool inWorld = false;
    bool builtKinematic = false;
    bool written = false;
    // A projectile is not in Bullet's world: `probe` (its shape and pose) stands for it
    // in the world's projectile tree, at `leaf`.
    bool builtProjectile = false;
    float builtMass = 0.0f;
    uint32_t writtenVersion = 0;
    Vec3 preVelocity{0, 0, 0};
    // Bullet damping for the drag values last seen (a pow each is not free).
    float dampFor[3] = {-1, -1, -1};
    float damping[2] = {0, 0};
    // A projectile's own, read by its flight every step.
    btDbvtNode* leaf = nullptr;
    std::unique_ptr<btCollisionObject> probe;
    // Its collider (its first solid) and that collider's id, while it has a leaf: every step
    // asks for them, and the solids' list, the collider's record and the collider each lie
    // apart in memory.
    Collider* ownCollider = nullptr;
    uint64_t ownId = 0;
    float sweepRadius = 0.0f;
    Vec3 invInertia{0, 0, 0};  // a projectile's, in its own frame, for torques
    btVector3 boxLo{0, 0, 0}, boxHi{0, 0, 0};  // its box in the projectile tree
    btVector3 touchNormal{0, 1, 0};            // of the last contact, facing it
    std::vector<uint64_t> touchingIds;         // colliders it is in contact with
    std::vector<uint64_t> insideIds;           // triggers it is in
    std::vector<ColRec*> solids;    // compound children, in child order
    std::vector<ColRec*> triggers;  // trigger colliders that belong to it
    Side side;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
};

namespace physics_internal {

inline Side* sideOf(const btCollisionObject* o) { return o ? static_cast<Side*>(o->getUserPointer()) : nullptr; }

inline bool sideGone(const Side* s) {
    if (s->col) return s->col->c->destroying() || isGone(&s->col->c->object());
    return s->owner->destroying() || isGone(&s->owner->object());
}

inline Collider* colliderOf(const Side* s, int childIndex) {
    if (s->col) return s->col->c;
    const auto& v = s->body->solids;
    if (v.empty()) return nullptr;
    if (childIndex >= 0 && childIndex < static_cast<int>(v.size()) && s->body->compound) return v[childIndex]->c;
    return v[0]->c;
}

// The velocity the side's body had before the step (zero for scenery).
inline Vec3 preVelocityOf(const Side* s) {
    if (s->body) return s->body->preVelocity;
    return s->col && s->col->owner ? s->col->owner->preVelocity : Vec3(0);
}

// A battle's thousands of records, bodies, components and objects lie apart in memory, and
// a pass over them waits on each in turn. These ask for the ones a few places ahead so that
// their fetches overlap: the record first, then what it points to, then what that points to.
inline void fetchAhead(const std::vector<std::unique_ptr<BodyRec>>& v, size_t i) {
    const size_t n = v.size();
    if (i + 8 < n) {
        // Only addresses here: nothing of the record is read yet.
        const BodyRec* r = v[i + 8].get();
        __builtin_prefetch(r);
        __builtin_prefetch(&r->leaf);
        __builtin_prefetch(&r->solids);
    }
    if (i + 4 < n) {
        const BodyRec& b = *v[i + 4];
        __builtin_prefetch(b.rb);
        __builtin_prefetch(b.body.get());
        __builtin_prefetch(b.solids.data());
    }
    if (i + 2 < n) {
        const BodyRec& b = *v[i + 2];
        const char* t = reinterpret_cast<const char*>(&b.rb->object().transform());
        __builtin_prefetch(t);
        __builtin_prefetch(t + 64);
        if (!b.solids.empty()) __builtin_prefetch(b.solids.front());
    }
}

inline void fetchAhead(const std::vector<std::unique_ptr<ColRec>>& v, size_t i) {
    const size_t n = v.size();
    if (i + 8 < n) __builtin_prefetch(v[i + 8].get());
    if (i + 4 < n) __builtin_prefetch(v[i + 4]->c);
}

}  // namespace physics_internal

// Bullet asks this for every broadphase pair, every step, and for CCD sweeps.
class KestrelDispatcher : public btCollisionDispatcher {
public:
    explicit KestrelDispatcher(btCollisionConfiguration* cfg) : btCollisionDispatcher(cfg) {}

    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if (!a->isActive() && !b->isActive()) return false;
        const Side* sa = sideOf(a);
        const Side* sb = sideOf(b);
        if (!sa || !sb) return false;
        if (!sa->dynamic && !sb->dynamic) {
            // Without a dynamic body only a trigger meeting a (kinematic) body counts.
            if (!((sa->trigger && sb->owner) || (sb->trigger && sa->owner))) return false;
        }
        return mayMeet(sa, sb);
    }

    // Not parts of one body, and not a pair told to ignore each other.
    bool mayMeet(const Side* sa, const Side* sb) const {
        if (sa->owner && sa->owner == sb->owner) return false;
        if (ignoredPairs > 0 && ignored(sa, sb)) return false;
        return true;
    }

    int ignoredPairs = 0;
    std::function<bool(const Side*, const Side*)> ignored;
};

// Bullet's CCD sweeps each fast body twice a step: once to make speculative
// contacts, once to stop it at what it would pass. The second alone keeps
// bullets out of walls and terrain (the contact follows in the next step).
//
// That stop is made here with a ray along the body's centre instead of Bullet's
// sphere sweep: the sweep walks the whole broadphase unordered and casts against
// every terrain triangle under its box (a quarter of a step when a few dozen rounds
// were bodies; rounds are projectiles now, the jets and missiles remain). The ray takes the nearest box first and drops what lies
// beyond its best hit. As with the sweep, a body stops at the first thing it would
// collide with and respond to, except what it already touches; the contact follows
// in the next step, with the body's centre at the surface (a grazing pass closer
// than its radius is left to the next step's contact test).
class KestrelDynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    // Fraction of the way from `from` to `to` at which `body` first meets what it
    // would collide with; 1 when nothing.
    btScalar (*sweep)(void* context, btRigidBody& body, const btVector3& from, const btVector3& to) = nullptr;
    void* sweepContext = nullptr;

protected:
    void createPredictiveContacts(btScalar) override { releasePredictiveContacts(); }

    void integrateTransforms(btScalar h) override {
        const bool ccd = getDispatchInfo().m_useContinuous && sweep;
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody& body = *m_nonStaticRigidBodies[i];
            body.setHitFraction(1.0f);
            if (!body.isActive() || body.isStaticOrKinematicObject()) continue;
            btTransform predicted;
            body.predictIntegratedTransform(h, predicted);
            const btScalar threshold = body.getCcdSquareMotionThreshold();
            if (ccd && threshold > 0 && body.getCollisionShape()->isConvex() &&
                (predicted.getOrigin() - body.getWorldTransform().getOrigin()).length2() > threshold) {
                const btScalar f = sweep(sweepContext, body, body.getWorldTransform().getOrigin(), predicted.getOrigin());
                if (f < 1.0f) {
                    body.setHitFraction(f);
                    body.predictIntegratedTransform(h * f, predicted);
                    body.setHitFraction(0.0f);
                }
            }
            body.proceedToTransform(predicted);
        }
    }
};

// `projectiles`: the projectile tree too.
void walkRay(PhysicsWorld::Impl& im, const btVector3& from, const btVector3& to,
                    btCollisionWorld::RayResultCallback& cb, bool projectiles);
btScalar ccdSweep(void* impl, btRigidBody& body, const btVector3& from, const btVector3& to);

// What a projectile's path meets first.
struct ProjectileHit {
    btScalar fraction = 1.0f;
    Collider* collider = nullptr;
    const Side* side = nullptr;
    btVector3 normal{0, 1, 0};  // facing the projectile
    btVector3 point{0, 0, 0};
    bool touching = false;  // the contact its last step made, going on
};

void sweepProjectile(PhysicsWorld::Impl& im, BodyRec& b, const btVector3& from, const btVector3& to,
                            ProjectileHit& hit, std::vector<const btCollisionObject*>* triggers = nullptr);

bool touchesAt(PhysicsWorld::Impl& im, const btCollisionObject* a, const btCollisionObject* b);

struct PhysicsWorld::Impl {
    Impl() : config(poolSizes()), dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
        world.setGravity(btVector3(0, 0, 0));
        world.sweep = &ccdSweep;
        world.sweepContext = this;
        world.setForceUpdateAllAabbs(false);
        // Find new pairs once per step, tree against tree, rather than querying the
        // tree for each moved leaf: nearly every body moves every step here.
        broadphase.m_deferedcollide = true;
        // A moving body's box is kept grown by half its size towards where it goes, so
        // a jet's leaf is moved in the tree every few steps, not at each.
        broadphase.setVelocityPrediction(1.0f);
    }

    // Bullet's pools for contact manifolds and pair algorithms are made whole at start,
    // 4,096 of each (3.6 MB of manifolds alone); a battle holds a few hundred. Past the
    // pool Bullet takes blocks from the heap, so a bigger fight still works.
    static btDefaultCollisionConstructionInfo poolSizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 512;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
        return info;
    }

    btDefaultCollisionConfiguration config;
    KestrelDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    KestrelDynamicsWorld world;

    std::vector<std::unique_ptr<BodyRec>> bodies;
    std::vector<std::unique_ptr<ColRec>> colliders;
    bool structureDirty = true;

    // Ignored collider pairs (smaller address first), and each collider's
    // partners so that a destroyed collider drops its pairs in O(its pairs):
    // every projectile spawned adds one pair with its shooter, so a busy
    // shooter's list grows to hundreds and whole-list scans add up.
    struct IgnoreKey {
        const Collider* lo;
        const Collider* hi;
        bool operator==(const IgnoreKey&) const = default;
    };
    struct IgnoreHash {
        size_t operator()(const IgnoreKey& k) const {
            auto x = reinterpret_cast<uintptr_t>(k.lo), y = reinterpret_cast<uintptr_t>(k.hi);
            return std::hash<uint64_t>()(static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(y));
        }
    };
    static IgnoreKey ignoreKey(const Collider* a, const Collider* b) {
        return std::less<const Collider*>()(a, b) ? IgnoreKey{a, b} : IgnoreKey{b, a};
    }
    std::unordered_set<IgnoreKey, IgnoreHash> ignoredPairs;
    std::unordered_map<const Collider*, std::vector<const Collider*>> ignorePartners;
    void unlinkPartner(const Collider* of, const Collider* partner) {
        auto it = ignorePartners.find(of);
        if (it == ignorePartners.end()) return;
        auto& v = it->second;
        auto at = std::find(v.begin(), v.end(), partner);
        if (at != v.end()) {
            *at = v.back();
            v.pop_back();
        }
        if (v.empty()) ignorePartners.erase(it);
    }

    // Collider pairs in contact after the last step.
    // Keyed by slot and generation, not address: a bullet spawned where a freed
    // one lived must not inherit its contact and lose its first hit.
    struct PairKey {
        uint64_t a;
        uint64_t b;
        bool operator==(const PairKey&) const = default;
    };
    struct PairHash {
        size_t operator()(const PairKey& k) const { return std::hash<uint64_t>()(k.a * 0x9E3779B97F4A7C15ull ^ k.b); }
    };
    static uint64_t idOf(const Collider* c) {
        SlotId s = c->slotId();
        return (static_cast<uint64_t>(s.index) << 32) | s.generation;
    }
    std::unordered_set<PairKey, PairHash> touching;

    // The bodies a flush rebuilds, kept between flushes.
    std::vector<BodyRec*> dirtyBodies;

    // Ray walk stack, kept between casts (aiming rays run every step).
    std::vector<std::pair<const btDbvtNode*, float>> rayStack;

    // Projectiles, apart from Bullet's broadphase: there they would be pairs to
    // check for Bullet and boxes for every sweep and ray to walk past, and nothing
    // but a query needs to find them.
    btDbvt projectiles;
    const btDbvt* bulletTrees[2] = {&broadphase.m_sets[0], &broadphase.m_sets[1]};
};

inline void removeFrom(std::vector<ColRec*>& v, ColRec* r) { v.erase(std::remove(v.begin(), v.end(), r), v.end()); }

// Takes a body out of Bullet and off its compound, whose child shapes are about
// to change; it is rebuilt at the next flush (physics_world.cpp).
void parkBody(PhysicsWorld::Impl& im, BodyRec& b);

// Finds owners, (re)builds what changed, and moves static, trigger and
// kinematic objects to their transforms. Called before each step and query.
void flushAll(PhysicsWorld& self, PhysicsWorld::Impl& im, bool poses);

namespace physics_internal {

// Where the segment from + t·(to − from), t in [0, tMax], enters the box; false
// when it misses. `inv` is 1 / (to − from) per axis (huge for a zero component).
inline bool rayEntersBox(const btVector3& lo, const btVector3& hi, const btVector3& from, const btVector3& inv,
                         float tMax, float& tIn) {
    float t0 = 0.0f, t1 = tMax;
    for (int i = 0; i < 3; ++i) {
        float a = (lo[i] - from[i]) * inv[i];
        float b = (hi[i] - from[i]) * inv[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    tIn = t0;
    return true;
}


// The broadphase's own ray walk visits every box the whole ray crosses, in tree
// order, and tests each object it meets. With a couple of thousand bullets in
// the air that is most of an aiming ray's cost. This walk goes near child first
// and drops any box that starts beyond the closest hit found so far (`best`, a
// fraction of the way, which `leaf` lowers as it finds hits), so a ray that meets
// a jet or the ground stops looking past it. Boxes are grown by `grow` on every
// side (a swept sphere's radius). `leaf(data)` tests one object (the leaf's data: a
// broadphase proxy in Bullet's trees, a collision object in the projectile tree);
// false ends the walk.
template <class Leaf>
inline void walkTree(PhysicsWorld::Impl& im, std::initializer_list<const btDbvt*> trees, const btVector3& from,
                     const btVector3& to, float grow, const btScalar& best, Leaf&& leaf) {
    const btVector3 d = to - from;
    btVector3 inv;
    for (int i = 0; i < 3; ++i) inv[i] = d[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / d[i];
    const btVector3 g(grow, grow, grow);
    // The segment's own box first: most boxes a short path passes are rejected by six
    // comparisons before the slab test.
    btVector3 segLo = from, segHi = from;
    segLo.setMin(to);
    segHi.setMax(to);
    segLo -= g;
    segHi += g;
    auto enters = [&](const btDbvtNode* n, float tMax, float& t) {
        const btVector3& lo = n->volume.Mins();
        const btVector3& hi = n->volume.Maxs();
        if (lo.x() > segHi.x() || lo.y() > segHi.y() || lo.z() > segHi.z() || hi.x() < segLo.x() ||
            hi.y() < segLo.y() || hi.z() < segLo.z())
            return false;
        return rayEntersBox(lo - g, hi + g, from, inv, tMax, t);
    };
    // Nodes still to visit (the farther child where both are entered), with their entry
    // fractions; the nearer child is descended into at once. Kept between walks.
    auto& stack = im.rayStack;
    for (const btDbvt* tree : trees) {
        if (!tree->m_root) continue;
        float tIn;
        if (!enters(tree->m_root, best, tIn)) continue;
        const btDbvtNode* node = tree->m_root;
        size_t top = 0;
        for (;;) {
            const float limit = best;
            if (tIn <= limit) {
                if (node->isinternal()) {
                    float ta = 0, tb = 0;
                    const btDbvtNode* a = node->childs[0];
                    const btDbvtNode* b = node->childs[1];
                    const bool hitA = enters(a, limit, ta);
                    const bool hitB = enters(b, limit, tb);
                    if (hitA && hitB) {
                        if (top == stack.size()) stack.resize(top * 2 + 16);
                        if (ta <= tb) {
                            stack[top++] = {b, tb};
                            node = a, tIn = ta;
                        } else {
                            stack[top++] = {a, ta};
                            node = b, tIn = tb;
                        }
                        continue;
                    }
                    if (hitA || hitB) {
                        node = hitA ? a : b, tIn = hitA ? ta : tb;
                        continue;
                    }
                } else if (!leaf(node->data)) {
                    return;
                }
            }
            if (top == 0) break;
            --top;
            node = stack[top].first, tIn = stack[top].second;
        }
    }
}

// Boxes and spheres (every jet, round and building here) are met in closed form:
// Bullet casts a ray at any convex shape with its general simplex solver, a few
// thousand instructions where a slab test takes a hundred. The surfaces are the
// same; a box's corners are sharp here where Bullet rounds them by its 4 cm margin.
//
// The segment from + t·d, t in [0, tMax], against the shape grown by `grow` on
// every side, in the shape's frame `at`. A start inside is a hit at 0 when
// `insideHits` (a sweep), else no hit (Bullet's rays leave a shape they start in
// unseen). `n` is the surface normal at the hit, in the world.
struct FastHit {
    btScalar t = 0;
    btVector3 n{0, 1, 0};
    int child = -1;
    btScalar inset = 0;  // how far the hit point lies out from the surface (the growth)
};

// Height fields answer rays themselves (terrain_field.h); a sweep meets them by its centre line.
inline bool isFastShape(int type) {
    return type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE || type == TERRAIN_SHAPE_PROXYTYPE;
}

inline bool fastSegment(const btCollisionShape* shape, const btTransform& at, const btVector3& from,
                        const btVector3& d, btScalar tMax, btScalar grow, bool insideHits, FastHit& hit) {
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 h =
                static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin() + btVector3(grow, grow, grow);
            const btMatrix3x3& basis = at.getBasis();
            const btVector3 o = (from - at.getOrigin()) * basis;  // into the box's frame
            const btVector3 v = d * basis;
            btScalar t0 = 0, t1 = tMax;
            int axis = -1;
            btScalar side = 0;
            for (int i = 0; i < 3; ++i) {
                if (std::abs(v[i]) < 1e-12f) {
                    if (o[i] < -h[i] || o[i] > h[i]) return false;
                    continue;
                }
                const btScalar inv = 1.0f / v[i];
                btScalar a = (-h[i] - o[i]) * inv, b = (h[i] - o[i]) * inv, s = -1;
                if (a > b) std::swap(a, b), s = 1;
                if (a > t0) t0 = a, axis = i, side = s;
                t1 = std::min(t1, b);
                if (t0 > t1) return false;
            }
            btVector3 local(0, 0, 0);
            if (axis < 0) {
                if (!insideHits) return false;
                // Inside: out through the nearest face.
                btScalar best = -1;
                for (int i = 0; i < 3; ++i) {
                    const btScalar f = std::abs(o[i]) / std::max(h[i], btScalar(1e-6f));
                    if (f > best) best = f, axis = i;
                }
                local[axis] = o[axis] < 0 ? -1 : 1;
                hit.t = 0;
            } else {
                local[axis] = side;
                hit.t = t0;
            }
            hit.n = basis * local;
            hit.inset = grow;
            return true;
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            const btScalar r = static_cast<const btSphereShape*>(shape)->getRadius() + grow;
            const btVector3 o = from - at.getOrigin();
            const btScalar c = o.length2() - r * r;
            if (c <= 0) {
                if (!insideHits) return false;
                hit.t = 0;
                hit.n = o.fuzzyZero() ? -d.normalized() : o.normalized();
                return true;
            }
            const btScalar a = d.length2(), b = o.dot(d);
            if (a <= 0 || b >= 0) return false;  // still, or moving away
            const btScalar disc = b * b - a * c;
            if (disc < 0) return false;
            const btScalar t = (-b - std::sqrt(disc)) / a;
            if (t > tMax) return false;
            hit.t = t;
            hit.n = (o + d * t) / r;
            hit.inset = grow;
            return true;
        }
        case TERRAIN_SHAPE_PROXYTYPE: {
            // Every height field in the world is made as a TerrainField.
            const auto* field = static_cast<const TerrainField*>(shape);
            const btMatrix3x3& basis = at.getBasis();
            btVector3 n;
            if (!field->ray((from - at.getOrigin()) * basis, d * basis, tMax, hit.t, n)) return false;
            hit.n = basis * n;
            hit.inset = 0;
            return true;
        }
        default: return false;
    }
}

// The same for a whole collision object: its shape, or each child of its compound.
// False when some part is of another kind (the caller asks Bullet then); `hit` is the
// nearest part's, its child index set, and hit.t stays above tMax when none is met.
inline bool fastObject(const btCollisionObject* obj, const btVector3& from, const btVector3& d, btScalar tMax,
                       btScalar grow, bool insideHits, FastHit& hit) {
    const btCollisionShape* shape = obj->getCollisionShape();
    const btTransform& at = obj->getWorldTransform();
    hit.t = tMax + 1;
    FastHit part;
    if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) {
        if (!isFastShape(shape->getShapeType())) return false;
        if (fastSegment(shape, at, from, d, tMax, grow, insideHits, part)) hit = part;
        return true;
    }
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        if (!isFastShape(compound->getChildShape(i)->getShapeType())) return false;
    }
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        if (fastSegment(compound->getChildShape(i), at * compound->getChildTransform(i), from, d,
                        std::min(tMax, hit.t), grow, insideHits, part) &&
            part.t < hit.t) {
            hit = part;
            hit.child = i;
        }
    }
    return true;
}

}  // namespace physics_internal

}  // namespace kestrel
