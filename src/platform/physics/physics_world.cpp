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

namespace {

PhysicsWorld* g_current = nullptr;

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

btVector3 bt(const Vec3& v) { return {v.x, v.y, v.z}; }
btQuaternion bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Vec3 vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quat quat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
btTransform pose(const Vec3& p, const Quat& q) { return btTransform(bt(q), bt(p)); }

bool isGone(const SceneObject* o) {
    for (; o; o = o->parent())
        if (o->destroying()) return true;
    return false;
}

bool sameVec(const Vec3& a, const Vec3& b) { return a == b; }
bool sameQuat(const Quat& a, const Quat& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// Bullet damping d works as v *= (1 − d)^h; ours divides by (1 + drag × h) per step.
float bulletDamping(float drag, float h) {
    if (!(drag > 0.0f) || !(h > 0.0f)) return 0.0f;
    float keep = std::pow(1.0f + drag * h, -1.0f / h);
    return std::clamp(1.0f - keep, 0.0f, 1.0f);
}

}  // namespace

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
    Collider* c = nullptr;
    BodyRec* owner = nullptr;
    bool solid = false;   // one of owner's solids (a child of its compound)
    bool resolve = true;  // find the owner again at the next flush
    bool rebuild = true;  // rebuild the own object's shape at the next flush
    Side side;
    BuiltShape shape;
    std::unique_ptr<btCollisionObject> obj;  // triggers and static colliders
    bool inWorld = false;
    bool concaveWarned = false;
    // Snapshot to notice edits.
    Vec3 pos{0, 0, 0}, scale{1, 1, 1};
    Quat rot{1, 0, 0, 0};
    Vec3 relPos{0, 0, 0};
    Quat relRot{1, 0, 0, 0};
    float key[6] = {};
    uint32_t rev = 0;
    bool wasTrigger = false;
};

struct BodyRec {
    Rigidbody* rb = nullptr;
    Side side;
    std::vector<ColRec*> solids;    // compound children, in child order
    std::vector<ColRec*> triggers;  // trigger colliders that belong to it
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    bool shapeDirty = true;
    bool inWorld = false;
    bool builtKinematic = false;
    float builtMass = 0.0f;
    uint32_t writtenVersion = 0;
    bool written = false;
    Vec3 preVelocity{0, 0, 0};
    // A projectile is not in Bullet's world: this object (its shape and pose) stands
    // for it in the world's projectile tree, at `leaf`.
    bool builtProjectile = false;
    std::unique_ptr<btCollisionObject> probe;
    btDbvtNode* leaf = nullptr;
    float sweepRadius = 0.0f;
    Vec3 invInertia{0, 0, 0};  // a projectile's, in its own frame, for torques
    btVector3 boxLo{0, 0, 0}, boxHi{0, 0, 0};  // its box in the projectile tree
    std::vector<uint64_t> touchingIds;         // colliders it is in contact with
    std::vector<uint64_t> insideIds;           // triggers it is in
    btVector3 touchNormal{0, 1, 0};            // of the last contact, facing it
    // Bullet damping for the drag values last seen (a pow each is not free).
    float dampFor[3] = {-1, -1, -1};
    float damping[2] = {0, 0};
};

namespace {

Side* sideOf(const btCollisionObject* o) { return o ? static_cast<Side*>(o->getUserPointer()) : nullptr; }

bool sideGone(const Side* s) {
    if (s->col) return s->col->c->destroying() || isGone(&s->col->c->object());
    return s->owner->destroying() || isGone(&s->owner->object());
}

Collider* colliderOf(const Side* s, int childIndex) {
    if (s->col) return s->col->c;
    const auto& v = s->body->solids;
    if (v.empty()) return nullptr;
    if (childIndex >= 0 && childIndex < static_cast<int>(v.size()) && s->body->compound) return v[childIndex]->c;
    return v[0]->c;
}

// The velocity the side's body had before the step (zero for scenery).
Vec3 preVelocityOf(const Side* s) {
    if (s->body) return s->body->preVelocity;
    return s->col && s->col->owner ? s->col->owner->preVelocity : Vec3(0);
}

}  // namespace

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
static void walkRay(PhysicsWorld::Impl& im, const btVector3& from, const btVector3& to,
                    btCollisionWorld::RayResultCallback& cb, bool projectiles);
static btScalar ccdSweep(void* impl, btRigidBody& body, const btVector3& from, const btVector3& to);

// What a projectile's path meets first.
struct ProjectileHit {
    btScalar fraction = 1.0f;
    Collider* collider = nullptr;
    const Side* side = nullptr;
    btVector3 normal{0, 1, 0};  // facing the projectile
    btVector3 point{0, 0, 0};
    bool touching = false;  // the contact its last step made, going on
};

static void sweepProjectile(PhysicsWorld::Impl& im, BodyRec& b, const btVector3& from, const btVector3& to,
                            ProjectileHit& hit, std::vector<const btCollisionObject*>* triggers = nullptr);

static bool touchesAt(PhysicsWorld::Impl& im, const btCollisionObject* a, const btCollisionObject* b);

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

    // Ray walk stack, kept between casts (aiming rays run every step).
    std::vector<std::pair<const btDbvtNode*, float>> rayStack;

    // Projectiles, apart from Bullet's broadphase: there they would be pairs to
    // check for Bullet and boxes for every sweep and ray to walk past, and nothing
    // but a query needs to find them.
    btDbvt projectiles;
    const btDbvt* bulletTrees[2] = {&broadphase.m_sets[0], &broadphase.m_sets[1]};
};

namespace {

// Builds the Bullet shape of a collider at the given scale; false (with an
// error logged) when its data cannot make a shape.
bool buildShape(const Collider& c, const Vec3& scale, BuiltShape& out) {
    out.reset();
    const Vec3 s = glm::abs(scale);
    out.offset.setOrigin(bt(c.center * scale));
    auto bad = [&](const std::string& why) {
        Log::error(fmt::format("{} on \"{}\": {}", c.type().name, c.object().path(), why));
        return false;
    };
    switch (c.shape()) {
        case ColliderShape::Box: {
            const auto& b = static_cast<const BoxCollider&>(c);
            Vec3 half = glm::max(glm::abs(b.size) * s * 0.5f, Vec3(1e-4f));
            out.shape = std::make_unique<btBoxShape>(bt(half));
            return true;
        }
        case ColliderShape::Sphere: {
            const auto& sp = static_cast<const SphereCollider&>(c);
            float r = std::max(std::abs(sp.radius) * std::max({s.x, s.y, s.z}), 1e-4f);
            out.shape = std::make_unique<btSphereShape>(r);
            return true;
        }
        case ColliderShape::Capsule: {
            const auto& cp = static_cast<const CapsuleCollider&>(c);
            int axis = std::clamp(cp.direction, 0, 2);
            float along = s[axis];
            float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            float r = std::max(std::abs(cp.radius) * across, 1e-4f);
            float shaft = std::max(std::abs(cp.height) * along - 2.0f * r, 0.0f);
            if (axis == 0) out.shape = std::make_unique<btCapsuleShapeX>(r, shaft);
            else if (axis == 1) out.shape = std::make_unique<btCapsuleShape>(r, shaft);
            else out.shape = std::make_unique<btCapsuleShapeZ>(r, shaft);
            return true;
        }
        case ColliderShape::Mesh: {
            const auto& m = static_cast<const MeshCollider&>(c);
            const auto& v = m.vertices();
            const auto& t = m.triangles();
            if (t.size() % 3 != 0)
                Log::error(fmt::format("MeshCollider on \"{}\": {} triangle indices is not a multiple of 3",
                                       c.object().path(), t.size()));
            out.meshVerts.reserve(v.size() * 3);
            for (const Vec3& p : v) {
                Vec3 q = p * scale;
                out.meshVerts.insert(out.meshVerts.end(), {q.x, q.y, q.z});
            }
            size_t dropped = 0;
            for (size_t i = 0; i + 2 < t.size(); i += 3) {
                bool ok = true;
                for (int k = 0; k < 3; ++k) ok = ok && t[i + k] >= 0 && static_cast<size_t>(t[i + k]) < v.size();
                if (!ok) {
                    ++dropped;
                    continue;
                }
                out.meshIdx.insert(out.meshIdx.end(), {t[i], t[i + 1], t[i + 2]});
            }
            if (dropped)
                Log::error(fmt::format("MeshCollider on \"{}\": {} triangles index past the {} vertices and are left out",
                                       c.object().path(), dropped, v.size()));
            if (out.meshIdx.empty()) return bad("no triangles");
            out.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(out.meshIdx.size() / 3), out.meshIdx.data(), 3 * sizeof(int),
                static_cast<int>(v.size()), out.meshVerts.data(), 3 * sizeof(btScalar));
            out.shape = std::make_unique<btBvhTriangleMeshShape>(out.meshArray.get(), true);
            out.concave = true;
            return true;
        }
        case ColliderShape::Terrain: {
            const auto& tc = static_cast<const TerrainCollider&>(c);
            const int cols = tc.columns(), rows = tc.rows();
            if (cols < 2 || rows < 2) return bad(fmt::format("columns {} and rows {} must both be 2 or more", cols, rows));
            if (tc.heights().size() != static_cast<size_t>(cols) * static_cast<size_t>(rows))
                return bad(fmt::format("heights has {} values, columns × rows is {}", tc.heights().size(),
                                       static_cast<size_t>(cols) * static_cast<size_t>(rows)));
            if (!(tc.size().x > 0.0f) || !(tc.size().y > 0.0f))
                return bad(fmt::format("size ({}, {}) must be positive", tc.size().x, tc.size().y));
            out.heights = tc.heights();
            float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
            for (float& hgt : out.heights) {
                if (!std::isfinite(hgt)) hgt = 0.0f;
                lo = std::min(lo, hgt);
                hi = std::max(hi, hgt);
            }
            if (hi - lo < 1e-3f) hi = lo + 1e-3f;
            auto field = std::make_unique<TerrainField>(cols, rows, out.heights.data(), lo, hi);
            const float cellX = tc.size().x / static_cast<float>(cols - 1);
            const float cellZ = tc.size().y / static_cast<float>(rows - 1);
            field->setLocalScaling(btVector3(cellX * s.x, s.y, cellZ * s.z));
            // Bullet centres the field on its bounds; ours starts at the local origin.
            Vec3 centre(tc.size().x * 0.5f, (lo + hi) * 0.5f, tc.size().y * 0.5f);
            out.offset.setOrigin(bt((c.center + centre) * scale));
            out.shape = std::move(field);
            out.concave = true;
            return true;
        }
    }
    return false;
}

float minHalfExtent(const btCollisionShape* shape) {
    btVector3 lo, hi;
    shape->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 half = (hi - lo) * 0.5f;
    return std::max(1e-3f, std::min({half.x(), half.y(), half.z()}));
}

}  // namespace

namespace {

void removeFrom(std::vector<ColRec*>& v, ColRec* r) { v.erase(std::remove(v.begin(), v.end(), r), v.end()); }

// Takes a body out of Bullet (a projectile out of the projectile tree).
void takeOut(PhysicsWorld::Impl& im, BodyRec& b) {
    if (!b.inWorld) return;
    if (b.builtProjectile) {
        im.projectiles.remove(b.leaf);
        b.leaf = nullptr;
    } else {
        im.world.removeRigidBody(b.body.get());
    }
    b.inWorld = false;
}

// Takes a body out of Bullet and off its compound, whose child shapes are about
// to change; it is rebuilt at the next flush.
void parkBody(PhysicsWorld::Impl& im, BodyRec& b) {
    takeOut(im, b);
    b.probe.reset();
    b.body->setCollisionShape(b.empty.get());
    b.compound.reset();
    b.shapeDirty = true;
}

}  // namespace

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>()), engine_(engine) {
    previous_ = g_current;
    g_current = this;
    impl_->dispatcher.ignored = [this](const Side* a, const Side* b) {
        auto has = [this](const Collider* c) { return impl_->ignorePartners.count(c) != 0; };
        auto each = [](const Side* s, auto&& fn) {
            if (s->col) return fn(s->col->c);
            for (ColRec* r : s->body->solids)
                if (fn(r->c)) return true;
            return false;
        };
        return each(a, [&](const Collider* ca) {
            if (!has(ca)) return false;
            return each(b, [&](const Collider* cb) { return collisionIgnored(ca, cb); });
        });
    };
    engine_.addSubsystem(this);
    // Take in what is live already.
    for (const auto& root : engine_.scene().roots()) {
        for (Rigidbody* rb : root->getComponentsInChildren<Rigidbody>())
            if (rb->isActiveAndEnabled() && !rb->world_) attach(rb);
        for (Collider* c : root->getComponentsInChildren<Collider>())
            if (c->isActiveAndEnabled() && !c->world_) attach(c);
    }
}

PhysicsWorld::~PhysicsWorld() {
    engine_.removeSubsystem(this);
    auto& w = impl_->world;
    for (auto& b : impl_->bodies) {
        takeOut(*impl_, *b);
        b->rb->world_ = nullptr;
        b->rb->slot_ = -1;
    }
    for (auto& c : impl_->colliders) {
        if (c->inWorld) w.removeCollisionObject(c->obj.get());
        c->c->world_ = nullptr;
        c->c->slot_ = -1;
    }
    impl_->bodies.clear();
    impl_->colliders.clear();
    if (g_current == this) g_current = previous_;
}

PhysicsWorld* PhysicsWorld::current() { return g_current; }

size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }



void PhysicsWorld::attach(Rigidbody* rb) {
    if (rb->world_) return;
    auto rec = std::make_unique<BodyRec>();
    rec->rb = rb;
    rec->side.body = rec.get();
    rec->side.owner = rb;
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, nullptr);
    rec->empty = std::make_unique<btEmptyShape>();
    info.m_collisionShape = rec->empty.get();
    rec->body = std::make_unique<btRigidBody>(info);
    rec->body->setUserPointer(&rec->side);
    rb->world_ = this;
    rb->slot_ = static_cast<int>(impl_->bodies.size());
    impl_->bodies.push_back(std::move(rec));
    // Colliders below may now belong to this body.
    for (Collider* c : rb->object().getComponentsInChildren<Collider>(true))
        if (c->world_ == this) impl_->colliders[c->slot_]->resolve = true;
    impl_->structureDirty = true;
}

void PhysicsWorld::detach(Rigidbody* rb) {
    if (rb->world_ != this) return;
    auto& v = impl_->bodies;
    const int slot = rb->slot_;
    BodyRec* rec = v[slot].get();
    takeOut(*impl_, *rec);
    for (ColRec* c : rec->solids) {
        c->owner = nullptr;
        c->solid = false;
        c->resolve = true;
    }
    for (ColRec* c : rec->triggers) {
        c->owner = nullptr;
        c->resolve = true;
    }
    if (slot != static_cast<int>(v.size()) - 1) {
        std::swap(v[slot], v.back());
        v[slot]->rb->slot_ = slot;
    }
    v.pop_back();
    rb->world_ = nullptr;
    rb->slot_ = -1;
    impl_->structureDirty = true;
}

void PhysicsWorld::attach(Collider* c) {
    if (c->world_) return;
    auto rec = std::make_unique<ColRec>();
    rec->c = c;
    rec->side.col = rec.get();
    c->world_ = this;
    c->slot_ = static_cast<int>(impl_->colliders.size());
    impl_->colliders.push_back(std::move(rec));
    impl_->structureDirty = true;
}

void PhysicsWorld::detach(Collider* c) {
    if (c->world_ != this) return;
    auto& v = impl_->colliders;
    const int slot = c->slot_;
    ColRec* rec = v[slot].get();
    if (rec->inWorld) impl_->world.removeCollisionObject(rec->obj.get());
    if (BodyRec* b = rec->owner) {
        // The compound points at this shape: take the body out until it is rebuilt.
        if (rec->solid) parkBody(*impl_, *b);
        removeFrom(b->solids, rec);
        removeFrom(b->triggers, rec);
    }
    if (slot != static_cast<int>(v.size()) - 1) {
        std::swap(v[slot], v.back());
        v[slot]->c->slot_ = slot;
    }
    v.pop_back();
    c->world_ = nullptr;
    c->slot_ = -1;
    impl_->structureDirty = true;
}

void PhysicsWorld::forget(Collider* c) {
    auto& im = *impl_;
    auto it = im.ignorePartners.find(c);
    if (it == im.ignorePartners.end()) return;
    std::vector<const Collider*> partners = std::move(it->second);
    im.ignorePartners.erase(it);
    for (const Collider* other : partners) {
        im.ignoredPairs.erase(Impl::ignoreKey(c, other));
        im.unlinkPartner(other, c);
    }
    im.dispatcher.ignoredPairs = static_cast<int>(im.ignoredPairs.size());
}

Rigidbody* PhysicsWorld::ownerOf(const Collider* c) const {
    if (c->world_ != this) return nullptr;
    const ColRec* r = impl_->colliders[c->slot_].get();
    return r->owner ? r->owner->rb : nullptr;
}


void PhysicsWorld::ignoreCollision(Collider* a, Collider* b, bool ignore) {
    if (!a || !b || a == b) return;
    auto& im = *impl_;
    const Impl::IgnoreKey key = Impl::ignoreKey(a, b);
    if (ignore) {
        if (!im.ignoredPairs.insert(key).second) return;
        im.ignorePartners[a].push_back(b);
        im.ignorePartners[b].push_back(a);
    } else {
        if (!im.ignoredPairs.erase(key)) return;
        im.unlinkPartner(a, b);
        im.unlinkPartner(b, a);
    }
    im.dispatcher.ignoredPairs = static_cast<int>(im.ignoredPairs.size());
}

bool PhysicsWorld::collisionIgnored(const Collider* a, const Collider* b) const {
    return impl_->ignoredPairs.count(Impl::ignoreKey(a, b)) != 0;
}


namespace {

BodyRec* nearestBody(const Collider* c, const PhysicsWorld* w,
                     const std::vector<std::unique_ptr<BodyRec>>& bodies) {
    for (const SceneObject* o = &c->object(); o; o = o->parent())
        for (const auto& comp : o->components())
            if (auto* rb = detail::componentCast<Rigidbody>(comp.get()); rb && rb->world() == w && rb->worldSlot() >= 0)
                return bodies[rb->worldSlot()].get();
    return nullptr;
}

// The collider's pose in its body's frame, and its world scale.
void relativePose(const Collider* c, const BodyRec* b, Vec3& pos, Quat& rot, Vec3& scale) {
    const Transform& ct = c->object().transform();
    scale = ct.lossyScale();
    if (&c->object() == &b->rb->object()) {
        pos = Vec3(0);
        rot = Quat(1, 0, 0, 0);
        return;
    }
    const Transform& bt_ = b->rb->object().transform();
    Quat inv = math::inverse(bt_.rotation());
    pos = inv * (ct.position() - bt_.position());
    rot = inv * ct.rotation();
}

void snapshotKey(ColRec* r) {
    r->c->shapeKey(r->key);
    r->rev = r->c->revision();
    r->wasTrigger = r->c->isTrigger;
}

bool keyChanged(const ColRec* r) {
    float k[6];
    r->c->shapeKey(k);
    return !std::equal(k, k + 6, r->key) || r->rev != r->c->revision() || r->wasTrigger != r->c->isTrigger;
}

}  // namespace

// Finds owners, (re)builds what changed, and moves static, trigger and
// kinematic objects to their transforms. Called before each step and query.
static void flushAll(PhysicsWorld& self, PhysicsWorld::Impl& im, bool poses);

void PhysicsWorld::fixedStep(float h) {
    auto& im = *impl_;
    flushAll(*this, im, true);

    // State in.
    const btVector3 g = bt(gravity_);
    for (auto& bp : im.bodies) {
        BodyRec& b = *bp;
        Rigidbody& rb = *b.rb;
        btRigidBody& body = *b.body;
        b.preVelocity = rb.velocity_;
        if (b.builtProjectile) continue;  // flies below
        if (!b.builtKinematic) {
            const Transform& t = rb.object().transform();
            // Moved by game code since our write-back (the step refreshes its bounds).
            if (!b.written || t.version() != b.writtenVersion)
                body.setCenterOfMassTransform(pose(t.position(), t.rotation()));
            body.setGravity(rb.useGravity ? g : btVector3(0, 0, 0));
            if (b.dampFor[0] != rb.drag || b.dampFor[1] != rb.angularDrag || b.dampFor[2] != h) {
                b.dampFor[0] = rb.drag;
                b.dampFor[1] = rb.angularDrag;
                b.dampFor[2] = h;
                b.damping[0] = bulletDamping(rb.drag, h);
                b.damping[1] = bulletDamping(rb.angularDrag, h);
                body.setDamping(b.damping[0], b.damping[1]);
            }
            body.setLinearVelocity(bt(rb.velocity_));
            body.setAngularVelocity(bt(rb.angularVelocity_ + rb.pendingAngularAccel_ * h));
            if (rb.pendingTorqueImpulse_ != Vec3(0)) body.applyTorqueImpulse(bt(rb.pendingTorqueImpulse_));
            if (rb.pendingForce_ != Vec3(0)) body.applyCentralForce(bt(rb.pendingForce_));
            if (rb.pendingTorque_ != Vec3(0)) body.applyTorque(bt(rb.pendingTorque_));
        }
        rb.pendingForce_ = rb.pendingTorque_ = rb.pendingTorqueImpulse_ = rb.pendingAngularAccel_ = Vec3(0);
    }

    // Contacts: which collider pairs touch now, and which of them are new.
    struct Event {
        Ref<Collider> ca, cb;
        Ref<Rigidbody> ra, rb;
        Vec3 point, normalOnB, va, vb;
        bool trigger;
    };
    std::vector<Event> events;
    decltype(im.touching) now;
    now.reserve(im.touching.size() + 16);

    // Projectiles fly their paths before Bullet's step. What they hit is found against
    // the other bodies' poses at the start of the step (a jet moves a fraction of a
    // round's path in a step); the triggers they are in, where they end.
    std::vector<const btCollisionObject*> triggerCandidates;
    for (auto& bp : im.bodies) {
        BodyRec& b = *bp;
        if (!b.builtProjectile) continue;
        Rigidbody& rb = *b.rb;
        Transform& tr = rb.object().transform();
        const float m = std::max(rb.mass, Rigidbody::kMinMass);
        Vec3 v = rb.velocity_ + (rb.useGravity ? gravity_ : Vec3(0)) * h + rb.pendingForce_ * (h / m);
        if (rb.drag > 0.0f) v /= 1.0f + rb.drag * h;
        Vec3 w = rb.angularVelocity_ + rb.pendingAngularAccel_ * h;
        // Torques turn it as Bullet would turn a body of its shape (0.1 m² a kilogram
        // without one), through its inertia in its own frame.
        if (const Vec3 turn = rb.pendingTorque_ * h + rb.pendingTorqueImpulse_; turn != Vec3(0)) {
            const Quat q0 = tr.rotation();
            w += q0 * (b.invInertia * (math::inverse(q0) * turn));
        }
        if (rb.angularDrag > 0.0f) w /= 1.0f + rb.angularDrag * h;
        rb.pendingForce_ = rb.pendingTorque_ = rb.pendingTorqueImpulse_ = rb.pendingAngularAccel_ = Vec3(0);

        const Vec3 p0 = tr.position();
        Vec3 p1 = p0 + v * h;
        Quat q = tr.rotation();
        if (w != Vec3(0)) q = math::normalize(q + Quat(0, w.x, w.y, w.z) * q * (0.5f * h));
        Collider* mine = b.leaf ? colliderOf(&b.side, 0) : nullptr;
        if (mine) {
            const uint64_t me = Impl::idOf(mine);
            auto pairWith = [&](uint64_t id) { return me < id ? Impl::PairKey{me, id} : Impl::PairKey{id, me}; };
            std::vector<uint64_t> touched;
            triggerCandidates.clear();
            ProjectileHit hit;
            sweepProjectile(im, b, bt(p0), bt(p1), hit, &triggerCandidates);
            if (Collider* other = hit.collider) {
                const float len = math::length(p1 - p0);
                if (len > 0.0f) p1 = p0 + (p1 - p0) * std::max(0.0f, hit.fraction - kProjectileSkin / len);
                const Vec3 n = vec(hit.normal);
                if (const float into = math::dot(v, n); into < 0.0f) v -= n * into;
                touched.push_back(Impl::idOf(other));
                b.touchNormal = hit.normal;
                if (!hit.touching) {
                    Event e;
                    e.ca = mine;
                    e.cb = other;
                    e.ra = &rb;
                    e.rb = hit.side->owner;
                    e.point = vec(hit.point);
                    e.normalOnB = n;
                    e.va = b.preVelocity;
                    e.vb = preVelocityOf(hit.side);
                    e.trigger = false;
                    events.push_back(e);
                }
            }
            b.probe->setWorldTransform(pose(p1, q));
            // Resting on what it hit (or moving off it a little): the contact goes on.
            if (touched.empty() && !b.touchingIds.empty()) {
                ProjectileHit near;
                sweepProjectile(im, b, bt(p1), bt(p1) - b.touchNormal * kProjectileKeep, near);
                if (near.collider && near.touching) touched.push_back(Impl::idOf(near.collider));
            }
            for (uint64_t id : touched) now.insert(pairWith(id));
            b.touchingIds = std::move(touched);

            // The triggers it is in where it ends: entered when it was not in them before.
            std::vector<uint64_t> inside;
            for (const btCollisionObject* t : triggerCandidates) {
                const Side* ts = sideOf(t);
                Collider* zone = colliderOf(ts, -1);
                if (!zone || !touchesAt(im, b.probe.get(), t)) continue;
                const uint64_t id = Impl::idOf(zone);
                if (std::find(inside.begin(), inside.end(), id) != inside.end()) continue;
                inside.push_back(id);
                now.insert(pairWith(id));
                if (std::find(b.insideIds.begin(), b.insideIds.end(), id) != b.insideIds.end()) continue;
                Event e;
                e.ca = mine;
                e.cb = zone;
                e.ra = &rb;
                e.rb = ts->owner;
                e.point = p1;
                e.normalOnB = Vec3(0, 1, 0);
                e.va = b.preVelocity;
                e.vb = preVelocityOf(ts);
                e.trigger = true;
                events.push_back(e);
            }
            b.insideIds = std::move(inside);
        }
        tr.setPositionAndRotation(p1, q);
        b.writtenVersion = tr.version();
        b.written = true;
        rb.velocity_ = v;
        rb.angularVelocity_ = w;

        // Its box in the projectile tree: grown ahead along its path whenever it leaves it.
        if (!b.leaf) continue;
        btVector3 lo, hi;
        b.probe->getCollisionShape()->getAabb(b.probe->getWorldTransform(), lo, hi);
        if (lo.x() < b.boxLo.x() || lo.y() < b.boxLo.y() || lo.z() < b.boxLo.z() || hi.x() > b.boxHi.x() ||
            hi.y() > b.boxHi.y() || hi.z() > b.boxHi.z()) {
            const btVector3 ahead = bt(v * (h * kProjectileBoxSteps));
            b.boxLo = lo;
            b.boxHi = hi;
            b.boxLo.setMin(lo + ahead);
            b.boxHi.setMax(hi + ahead);
            btDbvtVolume box = btDbvtVolume::FromMM(b.boxLo, b.boxHi);
            im.projectiles.update(b.leaf, box);
        }
    }

    im.world.stepSimulation(h, 0, h);

    // State out.
    for (auto& bp : im.bodies) {
        BodyRec& b = *bp;
        Rigidbody& rb = *b.rb;
        if (b.builtProjectile) continue;
        if (b.builtKinematic) {
            rb.velocity_ = vec(b.body->getLinearVelocity());
            rb.angularVelocity_ = vec(b.body->getAngularVelocity());
            continue;
        }
        const btTransform& t = b.body->getWorldTransform();
        Transform& tr = rb.object().transform();
        tr.setPositionAndRotation(vec(t.getOrigin()), quat(t.getRotation()));
        b.writtenVersion = tr.version();
        b.written = true;
        rb.velocity_ = vec(b.body->getLinearVelocity());
        rb.angularVelocity_ = vec(b.body->getAngularVelocity());
    }

    const int n = im.dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = im.dispatcher.getManifoldByIndexInternal(i);
        const int np = m->getNumContacts();
        if (np == 0) continue;
        const Side* sa = sideOf(m->getBody0());
        const Side* sb = sideOf(m->getBody1());
        if (!sa || !sb) continue;
        for (int p = 0; p < np; ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            Collider* ca = colliderOf(sa, pt.m_index0);
            Collider* cb = colliderOf(sb, pt.m_index1);
            if (!ca || !cb) continue;
            const uint64_t ia = Impl::idOf(ca), ib = Impl::idOf(cb);
            Impl::PairKey key = ia < ib ? Impl::PairKey{ia, ib} : Impl::PairKey{ib, ia};
            if (now.count(key)) continue;
            const bool was = im.touching.count(key) != 0;
            if (!was && pt.getDistance() > kTouchDistance) continue;
            now.insert(key);
            if (was) continue;
            Event e;
            e.ca = ca;
            e.cb = cb;
            e.ra = sa->owner;
            e.rb = sb->owner;
            e.point = vec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            e.normalOnB = vec(pt.m_normalWorldOnB);
            e.va = preVelocityOf(sa);
            e.vb = preVelocityOf(sb);
            e.trigger = ca->isTrigger || cb->isTrigger;
            events.push_back(e);
        }
    }
    im.touching = std::move(now);

    // Hand them out. Hooks may destroy, deactivate or spawn anything, so every
    // side is looked up again. A pair is delivered only if both sides are still
    // alive when its turn comes; once begun, both sides hear of it even if the
    // first one destroys itself (a bullet that detonates on contact must still
    // reach what it hit). Later pairs of a destroyed object are skipped.
    auto alive = [](Collider* c) { return c && !c->destroying() && !isGone(&c->object()); };
    for (const Event& e : events) {
        if (!alive(e.ca.get()) || !alive(e.cb.get())) continue;
        for (int side = 0; side < 2; ++side) {
            Collider* self = (side == 0 ? e.ca : e.cb).get();
            Collider* other = (side == 0 ? e.cb : e.ca).get();
            if (!alive(self) || !other) continue;
            Rigidbody* selfBody = (side == 0 ? e.ra : e.rb).get();
            Rigidbody* otherBody = (side == 0 ? e.rb : e.ra).get();
            Contact c;
            c.collider = other;
            c.object = &other->object();
            c.body = otherBody;
            c.point = e.point;
            c.normal = side == 0 ? e.normalOnB : -e.normalOnB;
            c.relativeVelocity = side == 0 ? e.va - e.vb : e.vb - e.va;
            SceneObject* targets[2] = {&self->object(), selfBody ? &selfBody->object() : nullptr};
            if (targets[1] == targets[0]) targets[1] = nullptr;
            for (SceneObject* t : targets) {
                if (!t) continue;
                if (!alive(self)) break;
                if (e.trigger) t->dispatchTriggerEnter(c);
                else t->dispatchContact(c);
            }
        }
    }
}

static void rebuildBody(PhysicsWorld& self, PhysicsWorld::Impl& im, BodyRec& b);
static void rebuildOwn(PhysicsWorld::Impl& im, ColRec& r);

static void flushAll(PhysicsWorld& self, PhysicsWorld::Impl& im, bool poses) {
    for (int round = 0; round < 4; ++round) {
        if (im.structureDirty) {
            im.structureDirty = false;
            for (auto& rp : im.colliders) {
                ColRec& r = *rp;
                if (!r.resolve) continue;
                r.resolve = false;
                BodyRec* owner = nearestBody(r.c, &self, im.bodies);
                const bool trig = r.c->isTrigger;
                if (r.owner) {
                    if (r.solid) {
                        parkBody(im, *r.owner);
                        removeFrom(r.owner->solids, &r);
                        r.solid = false;
                    }
                    removeFrom(r.owner->triggers, &r);
                }
                r.owner = owner;
                if (owner && !trig) {
                    parkBody(im, *owner);
                    owner->solids.push_back(&r);
                    r.solid = true;
                    if (r.inWorld) {
                        im.world.removeCollisionObject(r.obj.get());
                        r.inWorld = false;
                    }
                    r.obj.reset();
                } else {
                    if (owner) owner->triggers.push_back(&r);
                    r.rebuild = true;
                }
            }
        }
        if (!poses) break;
        // Edits since the last build: a collider moved within its body, rescaled,
        // resized or turned trigger; the body's mass or kinematic flag changed.
        for (auto& bp : im.bodies) {
            BodyRec& b = *bp;
            Rigidbody& rb = *b.rb;
            if (b.builtKinematic != rb.isKinematic || b.builtMass != std::max(rb.mass, Rigidbody::kMinMass) ||
                b.builtProjectile != (rb.isProjectile && !rb.isKinematic))
                b.shapeDirty = true;
            if (b.shapeDirty) continue;
            for (ColRec* r : b.solids) {
                Vec3 p, sc;
                Quat q;
                relativePose(r->c, &b, p, q, sc);
                if (!sameVec(p, r->relPos) || !sameQuat(q, r->relRot) || !sameVec(sc, r->scale) || keyChanged(r)) {
                    if (r->wasTrigger != r->c->isTrigger) {
                        r->resolve = true;
                        im.structureDirty = true;
                    }
                    b.shapeDirty = true;
                }
            }
        }
        for (auto& rp : im.colliders) {
            ColRec& r = *rp;
            if (r.solid || r.rebuild) continue;
            if (keyChanged(&r)) {
                if (r.wasTrigger != r.c->isTrigger) {
                    r.resolve = true;
                    im.structureDirty = true;
                }
                r.rebuild = true;
            } else if (!sameVec(r.c->object().transform().lossyScale(), r.scale)) {
                r.rebuild = true;
            }
        }
        if (!im.structureDirty) break;
    }
    for (auto& bp : im.bodies)
        if (bp->shapeDirty) rebuildBody(self, im, *bp);
    for (auto& rp : im.colliders) {
        ColRec& r = *rp;
        if (r.solid) continue;
        if (r.rebuild) {
            rebuildOwn(im, r);
            continue;
        }
        if (!poses || !r.inWorld) continue;
        const Transform& t = r.c->object().transform();
        Vec3 p = t.position();
        Quat q = t.rotation();
        if (!sameVec(p, r.pos) || !sameQuat(q, r.rot)) {
            r.pos = p;
            r.rot = q;
            r.obj->setWorldTransform(pose(p, q) * r.shape.offset);
            im.world.updateSingleAabb(r.obj.get());
        }
    }
    if (!poses) return;
    // Kinematic bodies follow their transforms; Bullet derives their velocity
    // from the move (interpolation pose → new pose), which pushes what they hit.
    for (auto& bp : im.bodies) {
        BodyRec& b = *bp;
        if (!b.builtKinematic || !b.inWorld) continue;
        const Transform& t = b.rb->object().transform();
        b.body->setWorldTransform(pose(t.position(), t.rotation()));
    }
}

static void rebuildBody(PhysicsWorld& /*self*/, PhysicsWorld::Impl& im, BodyRec& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    parkBody(im, b);
    b.shapeDirty = false;
    const bool kinematic = rb.isKinematic;
    const float mass = std::max(rb.mass, Rigidbody::kMinMass);
    b.builtKinematic = kinematic;
    b.builtMass = mass;

    std::vector<ColRec*> used;
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
    for (ColRec* r : b.solids) {
        relativePose(r->c, &b, r->relPos, r->relRot, r->scale);
        snapshotKey(r);
        if (!buildShape(*r->c, r->scale, r->shape)) continue;
        if (r->shape.concave && !kinematic) {
            if (!r->concaveWarned)
                Log::error(fmt::format("{} on \"{}\" is left out: a mesh or terrain cannot move with a dynamic body",
                                       r->c->type().name, r->c->object().path()));
            r->concaveWarned = true;
            continue;
        }
        compound->addChildShape(pose(r->relPos, r->relRot) * r->shape.offset, r->shape.shape.get());
        used.push_back(r);
    }
    // Child indices in contacts and rays count the shapes actually added.
    if (used.size() != b.solids.size()) {
        std::vector<ColRec*> rest;
        for (ColRec* r : b.solids)
            if (std::find(used.begin(), used.end(), r) == used.end()) rest.push_back(r);
        b.solids = used;
        b.solids.insert(b.solids.end(), rest.begin(), rest.end());
    }
    btCollisionShape* shape = b.empty.get();
    if (used.size() == 1 && used[0]->relPos == Vec3(0) && used[0]->relRot == Quat(1, 0, 0, 0) &&
        used[0]->shape.offset == btTransform::getIdentity()) {
        shape = used[0]->shape.shape.get();  // one centred shape: no compound to walk
    } else if (!used.empty()) {
        b.compound = std::move(compound);
        shape = b.compound.get();
    }
    body.setCollisionShape(shape);

    b.side.dynamic = !kinematic;
    int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    btVector3 inertia(0, 0, 0);
    if (kinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body.setMassProps(0.0f, inertia);
    } else {
        if (used.empty()) inertia = btVector3(0.1f, 0.1f, 0.1f) * mass;
        else shape->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
    }
    body.setCollisionFlags(flags);
    // Gravity is set per body each step; gyroscopic terms cost more than they show.
    body.setFlags((body.getFlags() | BT_DISABLE_WORLD_GRAVITY) & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    body.setActivationState(DISABLE_DEACTIVATION);
    body.setRestitution(0.0f);
    body.setFriction(0.5f);
    body.updateInertiaTensor();

    const Transform& t = rb.object().transform();
    body.setCenterOfMassTransform(pose(t.position(), t.rotation()));
    b.writtenVersion = t.version();
    b.written = true;

    // Fast small bodies (bullets) sweep a sphere inside them each step instead of
    // jumping: CCD starts once a step moves them further than their thinnest half.
    if (!kinematic && !used.empty()) {
        float half = minHalfExtent(shape);
        body.setCcdMotionThreshold(half);
        body.setCcdSweptSphereRadius(half * 0.5f);
    } else {
        body.setCcdMotionThreshold(0.0f);
    }

    // A projectile is not Bullet's to move: it sweeps its own path, and stands in the
    // projectile tree for the queries that look for it.
    b.builtProjectile = rb.isProjectile && !kinematic;
    b.touchingIds.clear();
    if (b.builtProjectile) {
        b.sweepRadius = used.empty() ? 0.0f : minHalfExtent(shape);
        for (int i = 0; i < 3; ++i) b.invInertia[i] = inertia[i] > 0 ? 1.0f / inertia[i] : 0.0f;
        b.probe = std::make_unique<btCollisionObject>();
        b.probe->setCollisionShape(shape);
        b.probe->setUserPointer(&b.side);
        b.probe->setWorldTransform(pose(t.position(), t.rotation()));
        shape->getAabb(b.probe->getWorldTransform(), b.boxLo, b.boxHi);
        b.insideIds.clear();
        if (!used.empty()) {  // a projectile with no solid shape meets nothing and is found by nothing
            b.leaf = im.projectiles.insert(btDbvtVolume::FromMM(b.boxLo, b.boxHi), b.probe.get());
            b.inWorld = true;
        }
        for (ColRec* r : b.triggers) r->rebuild = true;
        return;
    }

    int group = kinematic ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::DefaultFilter;
    int mask = kinematic ? (btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter) : btBroadphaseProxy::AllFilter;
    if (used.empty()) mask = 0;  // a body with no solid shape touches nothing
    im.world.addRigidBody(&body, group, mask);
    b.inWorld = true;
    // Its triggers' filters follow whether it is dynamic.
    for (ColRec* r : b.triggers) r->rebuild = true;
}

static void rebuildOwn(PhysicsWorld::Impl& im, ColRec& r) {
    r.rebuild = false;
    if (r.inWorld) {
        im.world.removeCollisionObject(r.obj.get());
        r.inWorld = false;
    }
    r.obj.reset();
    const Transform& t = r.c->object().transform();
    r.pos = t.position();
    r.rot = t.rotation();
    r.scale = t.lossyScale();
    snapshotKey(&r);
    if (!buildShape(*r.c, r.scale, r.shape)) return;
    const bool trig = r.c->isTrigger;
    r.side.owner = r.owner ? r.owner->rb : nullptr;
    r.side.trigger = trig;
    r.side.dynamic = trig && r.owner && !r.owner->builtKinematic;
    r.side.body = nullptr;
    r.side.col = &r;
    r.obj = std::make_unique<btCollisionObject>();
    r.obj->setCollisionShape(r.shape.shape.get());
    r.obj->setUserPointer(&r.side);
    r.obj->setWorldTransform(pose(r.pos, r.rot) * r.shape.offset);
    int group, mask;
    if (trig) {
        r.obj->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
        r.obj->setActivationState(DISABLE_DEACTIVATION);
        group = btBroadphaseProxy::SensorTrigger;
        mask = r.side.dynamic ? btBroadphaseProxy::AllFilter
                              : (btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    } else {
        r.obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        r.obj->setActivationState(ISLAND_SLEEPING);
        r.obj->setFriction(0.5f);
        group = btBroadphaseProxy::StaticFilter;
        mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
    }
    im.world.addCollisionObject(r.obj.get(), group, mask);
    r.inWorld = true;
}


namespace {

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

}  // namespace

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
static void walkTree(PhysicsWorld::Impl& im, std::initializer_list<const btDbvt*> trees, const btVector3& from,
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
static bool isFastShape(int type) {
    return type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE || type == TERRAIN_SHAPE_PROXYTYPE;
}

static bool fastSegment(const btCollisionShape* shape, const btTransform& at, const btVector3& from,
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
static bool fastObject(const btCollisionObject* obj, const btVector3& from, const btVector3& d, btScalar tMax,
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

static void walkRay(PhysicsWorld::Impl& im, const btVector3& from, const btVector3& to,
                    btCollisionWorld::RayResultCallback& cb, bool projectiles) {
    btTransform fromT = btTransform::getIdentity(), toT = btTransform::getIdentity();
    fromT.setOrigin(from);
    toT.setOrigin(to);
    const btVector3 d = to - from;
    auto test = [&](btCollisionObject* obj) {
        FastHit fh;
        if (fastObject(obj, from, d, cb.m_closestHitFraction, 0.0f, false, fh)) {
            if (fh.t < cb.m_closestHitFraction) {
                btCollisionWorld::LocalShapeInfo part{-1, fh.child};
                btCollisionWorld::LocalRayResult r(obj, fh.child >= 0 ? &part : nullptr, fh.n, fh.t);
                cb.addSingleResult(r, true);
            }
        } else {
            btCollisionWorld::rayTestSingle(fromT, toT, obj, obj->getCollisionShape(), obj->getWorldTransform(), cb);
        }
        return cb.m_closestHitFraction > 0.0f;
    };
    walkTree(im, {im.bulletTrees[0], im.bulletTrees[1]}, from, to, 0.0f, cb.m_closestHitFraction, [&](void* data) {
        auto* proxy = static_cast<btBroadphaseProxy*>(data);
        if (!cb.needsCollision(proxy)) return true;
        return test(static_cast<btCollisionObject*>(proxy->m_clientObject));
    });
    if (!projectiles || cb.m_closestHitFraction <= 0.0f) return;
    walkTree(im, {&im.projectiles}, from, to, 0.0f, cb.m_closestHitFraction, [&](void* data) {
        auto* obj = static_cast<btCollisionObject*>(data);
        const Side* s = sideOf(obj);
        if (!s || sideGone(s)) return true;
        return test(obj);
    });
}

// Sweeps projectile `b`'s inner sphere from `from` to `to` against everything it
// collides with: convex shapes by a sphere cast, meshes and terrain by a ray along
// its centre. Other projectiles are not in the trees it walks (rounds in flight do
// not meet); the triggers its path comes near go to `triggers`.
static void sweepProjectile(PhysicsWorld::Impl& im, BodyRec& b, const btVector3& from, const btVector3& to,
                            ProjectileHit& hit, std::vector<const btCollisionObject*>* triggers) {
    struct Sweep {
        btVector3 d;
        ProjectileHit* hit;
        btScalar best = 1.0f;
        void offer(const btCollisionObject* obj, int child, btScalar f, btVector3 n, const btVector3& point) {
            if (!(f < best)) return;
            const Side* s = sideOf(obj);
            Collider* c = s ? colliderOf(s, child) : nullptr;
            if (!c || c->destroying() || isGone(&c->object())) return;
            if (n.dot(d) > 0) n = -n;
            best = f;
            hit->fraction = f;
            hit->collider = c;
            hit->side = s;
            hit->normal = n.fuzzyZero() ? -d.normalized() : n.normalized();
            hit->point = point;
        }
    } sw{to - from, &hit};
    struct RayCb : btCollisionWorld::RayResultCallback {
        Sweep* sw = nullptr;
        btVector3 from;
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            const btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                              : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            sw->offer(r.m_collisionObject, child, r.m_hitFraction, n, from + sw->d * r.m_hitFraction);
            return m_closestHitFraction = sw->best;
        }
    } rayCb;
    struct CastCb : btCollisionWorld::ConvexResultCallback {
        Sweep* sw = nullptr;
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            const btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                              : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            sw->offer(r.m_hitCollisionObject, child, r.m_hitFraction, n, r.m_hitPointLocal);
            return m_closestHitFraction = sw->best;
        }
    } castCb;
    rayCb.sw = castCb.sw = &sw;
    rayCb.from = from;

    const btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
    const Side* me = &b.side;
    walkTree(im, {im.bulletTrees[0], im.bulletTrees[1]}, from, to, b.sweepRadius, sw.best, [&](void* data) {
        auto* obj = static_cast<btCollisionObject*>(static_cast<btBroadphaseProxy*>(data)->m_clientObject);
        const Side* s = sideOf(obj);
        if (!s || !im.dispatcher.mayMeet(me, s) || sideGone(s)) return true;
        if (s->trigger) {
            if (triggers) triggers->push_back(obj);
            return true;
        }
        const btCollisionShape* shape = obj->getCollisionShape();
        FastHit fh;
        if (fastObject(obj, from, sw.d, sw.best, b.sweepRadius, true, fh)) {
            if (fh.t < sw.best) sw.offer(obj, fh.child, fh.t, fh.n, from + sw.d * fh.t - fh.n * fh.inset);
        } else if (shape->isConvex() || shape->isCompound()) {
            btSphereShape sphere(std::max(b.sweepRadius, 1e-4f));
            castCb.m_closestHitFraction = sw.best;
            btCollisionWorld::objectQuerySingle(&sphere, fromT, toT, obj, shape, obj->getWorldTransform(), castCb, 0.0f);
        } else {
            rayCb.m_closestHitFraction = sw.best;
            btCollisionWorld::rayTestSingle(fromT, toT, obj, shape, obj->getWorldTransform(), rayCb);
        }
        return sw.best > 0.0f;
    });
    if (hit.collider) {
        const uint64_t id = PhysicsWorld::Impl::idOf(hit.collider);
        hit.touching = std::find(b.touchingIds.begin(), b.touchingIds.end(), id) != b.touchingIds.end();
    }
}

// Whether `a` (a projectile's stand-in, at its pose) touches `b`: in closed form for
// a sphere against a box or a sphere, by Bullet's pair test otherwise.
static bool touchesAt(PhysicsWorld::Impl& im, const btCollisionObject* a, const btCollisionObject* b) {
    const btCollisionShape* sa = a->getCollisionShape();
    const btCollisionShape* sb = b->getCollisionShape();
    if (sa->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        const btScalar r = static_cast<const btSphereShape*>(sa)->getRadius() + kTouchDistance;
        const btVector3 c = a->getWorldTransform().getOrigin();
        const btTransform& t = b->getWorldTransform();
        if (sb->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
            const btScalar reach = static_cast<const btSphereShape*>(sb)->getRadius() + r;
            return (c - t.getOrigin()).length2() <= reach * reach;
        }
        if (sb->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            const btVector3 o = (c - t.getOrigin()) * t.getBasis();
            const btVector3 half = static_cast<const btBoxShape*>(sb)->getHalfExtentsWithMargin();
            const btVector3 nearest(std::clamp(o.x(), -half.x(), half.x()), std::clamp(o.y(), -half.y(), half.y()),
                                    std::clamp(o.z(), -half.z(), half.z()));
            return (o - nearest).length2() <= r * r;
        }
    }
    struct Cb : btCollisionWorld::ContactResultCallback {
        bool touching = false;
        btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            if (p.getDistance() <= kTouchDistance) touching = true;
            return 0;
        }
    } cb;
    im.world.contactPairTest(const_cast<btCollisionObject*>(a), const_cast<btCollisionObject*>(b), cb);
    return cb.touching;
}

static btScalar ccdSweep(void* impl, btRigidBody& body, const btVector3& from, const btVector3& to) {
    auto& im = *static_cast<PhysicsWorld::Impl*>(impl);
    struct Cb : btCollisionWorld::RayResultCallback {
        const btCollisionObject* me = nullptr;
        btBroadphaseProxy* myProxy = nullptr;
        btOverlappingPairCache* pairs = nullptr;
        btDispatcher* dispatcher = nullptr;
        mutable btManifoldArray manifolds;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (other == me || !RayResultCallback::needsCollision(proxy)) return false;
            if (!other->hasContactResponse() || !dispatcher->needsCollision(me, other)) return false;
            // Already touching it: that contact is the solver's, not a stop.
            if (btBroadphasePair* pair = pairs->findPair(myProxy, proxy); pair && pair->m_algorithm) {
                manifolds.resize(0);
                pair->m_algorithm->getAllContactManifolds(manifolds);
                for (int j = 0; j < manifolds.size(); ++j)
                    if (manifolds[j]->getNumContacts() > 0) return false;
            }
            return true;
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            return r.m_hitFraction;
        }
    } cb;
    cb.me = &body;
    cb.myProxy = body.getBroadphaseHandle();
    cb.pairs = im.broadphase.getOverlappingPairCache();
    cb.dispatcher = &im.dispatcher;
    if (const btBroadphaseProxy* p = cb.myProxy) {
        cb.m_collisionFilterGroup = p->m_collisionFilterGroup;
        cb.m_collisionFilterMask = p->m_collisionFilterMask;
    }
    walkRay(im, from, to, cb, false);
    return cb.m_collisionObject ? cb.m_closestHitFraction : 1.0f;
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                           QueryTriggers triggers, QueryBodies bodies) {
    Vec3 dir = math::normalize(direction);
    if (dir == Vec3(0) || !(maxDistance > 0.0f)) return false;
    if (impl_->structureDirty) flushAll(*this, *impl_, false);
    const float len = std::min(maxDistance, kMaxRayLength);
    const btVector3 from = bt(origin), to = bt(origin + dir * len);

    struct Cb : btCollisionWorld::RayResultCallback {
        bool hitTriggers = false;
        bool sceneryOnly = false;
        const btCollisionObject* best = nullptr;
        Collider* collider = nullptr;
        btVector3 normal;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (!RayResultCallback::needsCollision(proxy)) return false;
            const Side* s = sideOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            if (!s || (s->trigger && !hitTriggers) || (sceneryOnly && s->owner)) return false;
            return !sideGone(s);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
            const Side* s = sideOf(r.m_collisionObject);
            int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            Collider* c = colliderOf(s, child);
            if (!c || c->destroying() || isGone(&c->object())) return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            collider = c;
            normal = normalInWorld ? r.m_hitNormalLocal
                                   : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            return r.m_hitFraction;
        }
    } cb;
    cb.hitTriggers = triggers == QueryTriggers::Collide;
    cb.sceneryOnly = bodies == QueryBodies::Scenery;
    walkRay(*impl_, from, to, cb, bodies == QueryBodies::All);
    if (!cb.collider) return false;
    hit.distance = cb.m_closestHitFraction * len;
    hit.point = origin + dir * hit.distance;
    Vec3 nrm = math::normalize(vec(cb.normal));
    if (math::dot(nrm, dir) > 0.0f) nrm = -nrm;
    hit.normal = nrm;
    hit.collider = cb.collider;
    hit.object = &cb.collider->object();
    hit.rigidbody = ownerOf(cb.collider);
    return true;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const Vec3& center, float radius, QueryTriggers triggers) {
    std::vector<Collider*> out;
    overlapSphere(center, radius, out, triggers);
    return out;
}

void PhysicsWorld::overlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out,
                                 QueryTriggers triggers) {
    out.clear();
    if (!(radius > 0.0f)) return;
    if (impl_->structureDirty) flushAll(*this, *impl_, false);
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(pose(center, Quat(1, 0, 0, 0)));

    struct Cb : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* probe = nullptr;
        bool hitTriggers = false;
        std::vector<Collider*>* out = nullptr;
        std::unordered_set<const Collider*> seen;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (!ContactResultCallback::needsCollision(proxy)) return false;
            const Side* s = sideOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            if (!s || (s->trigger && !hitTriggers)) return false;
            return !sideGone(s);
        }
        btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int i0,
                                 const btCollisionObjectWrapper* w1, int, int i1) override {
            const bool firstIsProbe = w0->getCollisionObject() == probe;
            const btCollisionObject* other = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
            const Side* s = sideOf(other);
            if (!s) return 0;
            Collider* c = colliderOf(s, firstIsProbe ? i1 : i0);
            if (!c || c->destroying() || isGone(&c->object())) return 0;
            if (seen.insert(c).second) out->push_back(c);
            return 0;
        }
    } cb;
    cb.probe = &probe;
    cb.hitTriggers = triggers == QueryTriggers::Collide;
    cb.out = &out;
    impl_->world.contactTest(&probe, cb);

    // Projectiles, from their own tree.
    struct Near : btDbvt::ICollide {
        PhysicsWorld::Impl* im;
        btCollisionObject* probe;
        Cb* cb;
        void Process(const btDbvtNode* leaf) override {
            auto* obj = static_cast<btCollisionObject*>(leaf->data);
            const Side* s = sideOf(obj);
            if (!s || sideGone(s) || !touchesAt(*im, probe, obj)) return;
            Collider* c = colliderOf(s, -1);
            if (c && cb->seen.insert(c).second) cb->out->push_back(c);
        }
    } near;
    near.im = impl_.get();
    near.probe = &probe;
    near.cb = &cb;
    const btVector3 r(radius, radius, radius);
    impl_->projectiles.collideTV(impl_->projectiles.m_root, btDbvtVolume::FromMM(bt(center) - r, bt(center) + r), near);
}


namespace physics {

bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance, QueryTriggers triggers,
             QueryBodies bodies) {
    PhysicsWorld* w = PhysicsWorld::current();
    return w && w->raycast(origin, direction, hit, maxDistance, triggers, bodies);
}

std::vector<Collider*> overlapSphere(const Vec3& center, float radius, QueryTriggers triggers) {
    PhysicsWorld* w = PhysicsWorld::current();
    return w ? w->overlapSphere(center, radius, triggers) : std::vector<Collider*>{};
}

void ignoreCollision(Collider* a, Collider* b, bool ignore) {
    if (PhysicsWorld* w = PhysicsWorld::current()) w->ignoreCollision(a, b, ignore);
}

}  // namespace physics

}  // namespace kestrel
