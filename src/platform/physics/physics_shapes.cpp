/*
 * Keeps Bullet's objects in step with the scene's colliders and rigid bodies. flushAll is the way
 * in: it finds the owning body of colliders marked for it, looks for edits if poses is true, then
 * rebuilds what is marked and copies transforms. Solid colliders under a Rigidbody become part of
 * that body's shape in rebuildBody, while triggers and colliders without a body get their own
 * collision object in rebuildOwn. Bodies must be rebuilt first, because rebuildBody marks the
 * body's triggers and sets the kinematic state that rebuildOwn reads.
 */
#include "platform/physics/physics_world_parts.h"

namespace kestrel {

namespace {

// Builds the Bullet shape of a collider at the given scale; false (with an
// error logged) when its data cannot make a shape.
bool buildShape(const Collider& c, const Vec3& scale, BuiltShape& out) {
    out.reset();
    // Sizes use the absolute scale, but the centre keeps its sign so that mirroring moves it. With
    // scale (-2, 1, 1), a centre at x = 1 goes to -2 while a box is still 2 times as wide.
    const Vec3 s = glm::abs(scale);
    out.offset.setOrigin(bt(c.center * scale));
    auto bad = [&](const std::string& why) {
        Log::error(fmt::format("{} on \"{}\": {}", c.type().name, c.object().path(), why));
        return false;
    };
    switch (c.shape()) {
        case ColliderShape::Box: {
            const auto& b = static_cast<const BoxCollider&>(c);
            // Bullet takes half extents: size 2 at scale 3 gives 3. The floor keeps a flat box
            // from having zero thickness.
            Vec3 half = glm::max(glm::abs(b.size) * s * 0.5f, Vec3(1e-4f));
            out.shape = std::make_unique<btBoxShape>(bt(half));
            return true;
        }
        case ColliderShape::Sphere: {
            const auto& sp = static_cast<const SphereCollider&>(c);
            // A sphere cannot be stretched, so the largest axis wins: radius 0.5 at scale (1, 2,
            // 1) becomes 1.
            float r = std::max(std::abs(sp.radius) * std::max({s.x, s.y, s.z}), 1e-4f);
            out.shape = std::make_unique<btSphereShape>(r);
            return true;
        }
        case ColliderShape::Capsule: {
            const auto& cp = static_cast<const CapsuleCollider&>(c);
            int axis = std::clamp(cp.direction, 0, 2);
            float along = s[axis];
            // These are the two axes across the capsule; for direction 1 (y) they are 2 and 0.
            float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            float r = std::max(std::abs(cp.radius) * across, 1e-4f);
            // Our height includes the round ends, Bullet's only the straight part between them.
            // Height 2 with radius 0.5 leaves a shaft of 1; height 1 or less leaves 0, which is a
            // sphere.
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
            // This is logged but does not stop the build; the loop below ignores the one or two
            // indices left over.
            if (t.size() % 3 != 0)
                Log::error(fmt::format("MeshCollider on \"{}\": {} triangle indices is not a multiple of 3",
                                       c.object().path(), t.size()));
            out.meshVerts.reserve(v.size() * 3);
            for (const Vec3& p : v) {
                // The scale is baked into the vertices, sign included, so a change of scale needs
                // a new shape.
                Vec3 q = p * scale;
                out.meshVerts.insert(out.meshVerts.end(), {q.x, q.y, q.z});
            }
            size_t dropped = 0;
            for (size_t i = 0; i + 2 < t.size(); i += 3) {
                bool ok = true;
                // Bullet would read outside the vertex array for an index out of range, so the
                // whole triangle is dropped.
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
            // Bullet keeps pointers into meshIdx and meshVerts and does not copy them. Both
            // vectors must stay alive and unchanged for as long as the shape is used.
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
            // The product is taken in size_t, so large column and row counts do not overflow int.
            if (tc.heights().size() != static_cast<size_t>(cols) * static_cast<size_t>(rows))
                return bad(fmt::format("heights has {} values, columns × rows is {}", tc.heights().size(),
                                       static_cast<size_t>(cols) * static_cast<size_t>(rows)));
            if (!(tc.size().x > 0.0f) || !(tc.size().y > 0.0f))
                return bad(fmt::format("size ({}, {}) must be positive", tc.size().x, tc.size().y));
            // The field gets a pointer to these heights, so it works on a copy that belongs to the
            // built shape and can be repaired below.
            out.heights = tc.heights();
            float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
            for (float& hgt : out.heights) {
                if (!std::isfinite(hgt)) hgt = 0.0f;
                lo = std::min(lo, hgt);
                hi = std::max(hi, hgt);
            }
            // Flat ground gets a thin height range in place of an empty one: all heights at 5 give
            // 5 to 5.001.
            if (hi - lo < 1e-3f) hi = lo + 1e-3f;
            auto field = std::make_unique<TerrainField>(cols, rows, out.heights.data(), lo, hi);
            // Samples sit on the cell corners, so 101 columns over a size of 100 make cells 1
            // wide.
            const float cellX = tc.size().x / static_cast<float>(cols - 1);
            const float cellZ = tc.size().y / static_cast<float>(rows - 1);
            field->setLocalScaling(btVector3(cellX * s.x, s.y, cellZ * s.z));
            // Bullet centres the field on its bounds; ours starts at the local origin.
            Vec3 centre(tc.size().x * 0.5f, (lo + hi) * 0.5f, tc.size().y * 0.5f);
            // For size (100, 50) and heights from 0 to 10 the added centre is (50, 5, 25), which
            // puts the first sample's corner at the collider's centre point.
            out.offset.setOrigin(bt((c.center + centre) * scale));
            out.shape = std::move(field);
            out.concave = true;
            return true;
        }
    }
    return false;
}

// Half the thinnest side of the shape's bounds, but at least 0.001: a box of 0.2 × 0.4 × 2 gives
// 0.1. It serves as the CCD threshold and as a projectile's sweep radius.
float minHalfExtent(const btCollisionShape* shape) {
    btVector3 lo, hi;
    shape->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 half = (hi - lo) * 0.5f;
    return std::max(1e-3f, std::min({half.x(), half.y(), half.z()}));
}

}  // namespace

namespace {

// Walks from the collider's own object up through its parents and takes the first Rigidbody that
// is registered in this world, so a nearer body wins over one higher up. worldSlot is its index in
// bodies. Null means the collider stands alone.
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
    // On the same object the answer is exact, with no rounding from the inverse rotation.
    // rebuildBody relies on this when it compares with zero and identity to leave out the
    // compound.
    if (&c->object() == &b->rb->object()) {
        pos = Vec3(0);
        rot = Quat(1, 0, 0, 0);
        return;
    }
    const Transform& bt_ = b->rb->object().transform();
    Quat inv = math::inverse(bt_.rotation());
    // The offset is in world units, turned into the body's axes but not divided by its scale. An
    // unrotated body at (10, 0, 0) with a collider at (12, 1, 0) gives (2, 1, 0).
    pos = inv * (ct.position() - bt_.position());
    rot = inv * ct.rotation();
}

// Records what the shape was built from. It must cover the same values that keyChanged compares,
// or edits would be missed or reported again on each flush.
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

static void rebuildBody(PhysicsWorld& self, PhysicsWorld::Impl& im, BodyRec& b);
static void rebuildOwn(PhysicsWorld::Impl& im, ColRec& r);

// With poses false, as the queries call it, only ownership and shapes already marked are dealt
// with. With poses true it also searches for edits and moves static, trigger and kinematic objects
// to their transforms.
void flushAll(PhysicsWorld& self, PhysicsWorld::Impl& im, bool poses) {
    std::vector<BodyRec*>& dirty = im.dirtyBodies;
    bool dirtyKnown = false;
    // A trigger flag found flipped in the edit scan changes which list the collider belongs to, so
    // ownership has to be resolved again. Round one finds the flip, round two moves the collider
    // and normally finds nothing new. The limit keeps the loop from running on without end.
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
                        // The body is parked before its list of solids changes, here for the old
                        // owner and below for the new one, because its current shape still points
                        // at shapes held by the old list.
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
                        // The world holds a raw pointer, so the object must leave it before the
                        // reset below destroys it. From here on the collider exists in Bullet only
                        // as part of its body's shape.
                        im.world.removeCollisionObject(r.obj.get());
                        r.inWorld = false;
                    }
                    r.obj.reset();
                } else {
                    if (owner) owner->triggers.push_back(&r);
                    // rebuildOwn makes the separate object later, once the bodies are up to date.
                    r.rebuild = true;
                }
            }
        }
        if (!poses) break;
        // Edits since the last build: a collider moved within its body, rescaled,
        // resized or turned trigger; the body's mass or kinematic flag changed.
        dirty.clear();
        dirtyKnown = true;
        for (size_t i = 0; i < im.bodies.size(); ++i) {
            fetchAhead(im.bodies, i);
            BodyRec& b = *im.bodies[i];
            Rigidbody& rb = *b.rb;
            // The comparison uses the clamped mass because that is what rebuildBody stores.
            // Comparing the raw value would rebuild a body below kMinMass on each flush. The
            // projectile flag is masked by kinematic for the same reason.
            if (b.builtKinematic != rb.isKinematic || b.builtMass != std::max(rb.mass, Rigidbody::kMinMass) ||
                b.builtProjectile != (rb.isProjectile && !rb.isKinematic))
                b.shapeDirty = true;
            if (b.shapeDirty) {
                dirty.push_back(&b);
                continue;
            }
            for (ColRec* r : b.solids) {
                Vec3 p, sc;
                Quat q;
                relativePose(r->c, &b, p, q, sc);
                if (!sameVec(p, r->relPos) || !sameQuat(q, r->relRot) || !sameVec(sc, r->scale) || keyChanged(r)) {
                    // A flipped trigger flag is more than a new shape: the collider has to change
                    // lists, so another round is requested.
                    if (r->wasTrigger != r->c->isTrigger) {
                        r->resolve = true;
                        im.structureDirty = true;
                    }
                    b.shapeDirty = true;
                }
            }
            // A body that was already dirty was added above and skipped past this line, so none is
            // listed twice.
            if (b.shapeDirty) dirty.push_back(&b);
        }
        for (size_t i = 0; i < im.colliders.size(); ++i) {
            fetchAhead(im.colliders, i);
            ColRec& r = *im.colliders[i];
            // Solid colliders were compared through their body, and those already marked need no
            // second look.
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
    // The last pass over the bodies above saw every one that needs its shape again, in order
    // (nothing after it marks a body); a flush without it looks at them all.
    if (dirtyKnown) {
        for (BodyRec* b : dirty) rebuildBody(self, im, *b);
    } else {
        for (auto& bp : im.bodies)
            if (bp->shapeDirty) rebuildBody(self, im, *bp);
    }
    for (size_t i = 0; i < im.colliders.size(); ++i) {
        fetchAhead(im.colliders, i);
        ColRec& r = *im.colliders[i];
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
            // The shape's offset is applied after the object's pose. The bounds are refreshed at
            // once so that the broadphase finds the object at its new place.
            r.obj->setWorldTransform(pose(p, q) * r.shape.offset);
            im.world.updateSingleAabb(r.obj.get());
        }
    }
    if (!poses) return;
    // Kinematic bodies follow their transforms; Bullet derives their velocity
    // from the move (interpolation pose → new pose), which pushes what they hit.
    for (size_t i = 0; i < im.bodies.size(); ++i) {
        if (i + 8 < im.bodies.size()) __builtin_prefetch(im.bodies[i + 8].get());
        BodyRec& b = *im.bodies[i];
        // Dynamic bodies are left alone, since the simulation moves them and writing the transform
        // here would overwrite its result.
        if (!b.builtKinematic || !b.inWorld) continue;
        const Transform& t = b.rb->object().transform();
        b.body->setWorldTransform(pose(t.position(), t.rotation()));
    }
}

// Builds the body's shape, mass, flags and broadphase entry from scratch. It parks the body first,
// because buildShape frees the old child shapes that the body's collision shape still points to.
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
        // The snapshot is taken even if the build then fails, so a broken collider is not tried
        // again, with its error logged again, until something about it changes.
        snapshotKey(r);
        if (!buildShape(*r->c, r->scale, r->shape)) continue;
        if (r->shape.concave && !kinematic) {
            if (!r->concaveWarned)
                Log::error(fmt::format("{} on \"{}\" is left out: a mesh or terrain cannot move with a dynamic body",
                                       r->c->type().name, r->c->object().path()));
            r->concaveWarned = true;
            continue;
        }
        // The compound holds only a pointer; the shape itself stays owned by its ColRec.
        compound->addChildShape(pose(r->relPos, r->relRot) * r->shape.offset, r->shape.shape.get());
        used.push_back(r);
    }
    // Child indices in contacts and rays count the shapes actually added.
    if (used.size() != b.solids.size()) {
        // Used colliders go first, so child i is solids[i]. If B fails in [A, B, C], the list
        // becomes [A, C, B] and child 1 rightly leads to C.
        std::vector<ColRec*> rest;
        for (ColRec* r : b.solids)
            if (std::find(used.begin(), used.end(), r) == used.end()) rest.push_back(r);
        b.solids = used;
        b.solids.insert(b.solids.end(), rest.begin(), rest.end());
    }
    // A body with no usable collider still needs some shape in Bullet; its mask is set to 0
    // further down.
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
    // Both bits are cleared first, so a body that was kinematic before does not stay so.
    int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    btVector3 inertia(0, 0, 0);
    if (kinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body.setMassProps(0.0f, inertia);
    } else {
        // With no shape to work from, a small inertia in proportion to the mass lets torque still
        // turn the body: mass 2 gives 0.2 on each axis. Zero would mean to Bullet that it cannot
        // turn.
        if (used.empty()) inertia = btVector3(0.1f, 0.1f, 0.1f) * mass;
        else shape->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
    }
    // This must follow setMassProps, which marks a body of mass 0 as static; writing the prepared
    // flags removes that mark from kinematic bodies.
    body.setCollisionFlags(flags);
    // Gravity is set per body each step; gyroscopic terms cost more than they show.
    body.setFlags((body.getFlags() | BT_DISABLE_WORLD_GRAVITY) & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    body.setActivationState(DISABLE_DEACTIVATION);
    body.setRestitution(0.0f);
    body.setFriction(0.5f);
    body.updateInertiaTensor();

    const Transform& t = rb.object().transform();
    body.setCenterOfMassTransform(pose(t.position(), t.rotation()));
    // Remembers which version of the transform the body now matches.
    b.writtenVersion = t.version();
    b.written = true;

    // Fast small bodies (bullets) sweep a sphere inside them each step instead of
    // jumping: CCD starts once a step moves them further than their thinnest half.
    if (!kinematic && !used.empty()) {
        float half = minHalfExtent(shape);
        // For a ball of radius 0.1 the sweep starts once a step moves it more than 0.1, using a
        // sphere of radius 0.05.
        body.setCcdMotionThreshold(half);
        body.setCcdSweptSphereRadius(half * 0.5f);
    } else {
        // A threshold of 0 turns continuous collision off in Bullet.
        body.setCcdMotionThreshold(0.0f);
    }

    // A projectile is not Bullet's to move: it sweeps its own path, and stands in the
    // projectile tree for the queries that look for it.
    b.builtProjectile = rb.isProjectile && !kinematic;
    b.touchingIds.clear();
    if (b.builtProjectile) {
        b.sweepRadius = used.empty() ? 0.0f : minHalfExtent(shape);
        // An axis with zero inertia gets an inverse of 0 in place of a division by zero.
        for (int i = 0; i < 3; ++i) b.invInertia[i] = inertia[i] > 0 ? 1.0f / inertia[i] : 0.0f;
        // The probe shares the body's shape and Side, so a query that finds it resolves to the
        // same collider. The body itself is not added to the Bullet world, as this branch returns
        // first.
        b.probe = std::make_unique<btCollisionObject>();
        b.probe->setCollisionShape(shape);
        b.probe->setUserPointer(&b.side);
        b.probe->setWorldTransform(pose(t.position(), t.rotation()));
        shape->getAabb(b.probe->getWorldTransform(), b.boxLo, b.boxHi);
        b.insideIds.clear();
        if (!used.empty()) {  // a projectile with no solid shape meets nothing and is found by nothing
            b.leaf = im.projectiles.insert(btDbvtVolume::FromMM(b.boxLo, b.boxHi), b.probe.get());
            b.inWorld = true;
            b.ownCollider = colliderOf(&b.side, 0);
            b.ownId = PhysicsWorld::Impl::idOf(b.ownCollider);
        }
        for (ColRec* r : b.triggers) r->rebuild = true;
        return;
    }

    int group = kinematic ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::DefaultFilter;
    // The xor takes the static bit out of the full mask, so kinematic bodies are not paired with
    // scenery.
    int mask = kinematic ? (btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter) : btBroadphaseProxy::AllFilter;
    if (used.empty()) mask = 0;  // a body with no solid shape touches nothing
    im.world.addRigidBody(&body, group, mask);
    b.inWorld = true;
    // Its triggers' filters follow whether it is dynamic.
    for (ColRec* r : b.triggers) r->rebuild = true;
}

// Makes the separate collision object of a trigger or of a collider without a body. If the shape
// cannot be built, the collider is left with no object and out of the world, and is not tried
// again until it is marked anew.
static void rebuildOwn(PhysicsWorld::Impl& im, ColRec& r) {
    r.rebuild = false;
    if (r.inWorld) {
        im.world.removeCollisionObject(r.obj.get());
        r.inWorld = false;
    }
    // The object goes before buildShape runs, because it points at the shape that buildShape is
    // about to free.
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
    // Only a trigger carried by a non-kinematic body counts as dynamic. This relies on
    // builtKinematic being current, so the body must have been rebuilt already.
    r.side.dynamic = trig && r.owner && !r.owner->builtKinematic;
    r.side.body = nullptr;
    r.side.col = &r;
    r.obj = std::make_unique<btCollisionObject>();
    r.obj->setCollisionShape(r.shape.shape.get());
    r.obj->setUserPointer(&r.side);
    r.obj->setWorldTransform(pose(r.pos, r.rot) * r.shape.offset);
    int group, mask;
    if (trig) {
        // Triggers report overlaps without pushing anything. They are flagged kinematic and kept
        // awake because they can move with their transform.
        r.obj->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
        r.obj->setActivationState(DISABLE_DEACTIVATION);
        group = btBroadphaseProxy::SensorTrigger;
        // A trigger on a dynamic body also meets static scenery; one that is fixed or on a
        // kinematic body leaves it out.
        mask = r.side.dynamic ? btBroadphaseProxy::AllFilter
                              : (btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    } else {
        r.obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        r.obj->setActivationState(ISLAND_SLEEPING);
        r.obj->setFriction(0.5f);
        group = btBroadphaseProxy::StaticFilter;
        // Static objects do not move against each other, so pairs of them are filtered out.
        mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
    }
    im.world.addCollisionObject(r.obj.get(), group, mask);
    r.inWorld = true;
}

}  // namespace kestrel
