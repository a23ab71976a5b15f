#include "platform/physics/physics_world_parts.h"

namespace kestrel {

// Sweeps projectile `b`'s inner sphere from `from` to `to` against everything it
// collides with: convex shapes by a sphere cast, meshes and terrain by a ray along
// its centre. Other projectiles are not in the trees it walks (rounds in flight do
// not meet); the triggers its path comes near go to `triggers`.
void sweepProjectile(PhysicsWorld::Impl& im, BodyRec& b, const btVector3& from, const btVector3& to,
                            ProjectileHit& hit, std::vector<const btCollisionObject*>* triggers) {
    // The one place where hits from the three kinds of test compete. `hit` is written only for an
    // accepted candidate, so after a miss it still holds what the caller passed in.
    struct Sweep {
        btVector3 d;
        ProjectileHit* hit;
        btScalar best = 1.0f;
        void offer(const btCollisionObject* obj, int child, btScalar f, btVector3 n, const btVector3& point) {
            // Ties keep the earlier hit, and a NaN fraction is refused as well.
            if (!(f < best)) return;
            const Side* s = sideOf(obj);
            Collider* c = s ? colliderOf(s, child) : nullptr;
            // Refused before `best` is lowered; otherwise a collider on its way out would hide a
            // live one behind it.
            if (!c || c->destroying() || isGone(&c->object())) return;
            // The normal is made to face against the travel, whichever side of a triangle was
            // struck. A degenerate one is replaced below by the reverse of the travel direction.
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
            // Returning the shared bound, not this hit's fraction, means a refused hit does not
            // cut off the search for those farther along.
            return m_closestHitFraction = sw->best;
        }
    } rayCb;
    struct CastCb : btCollisionWorld::ConvexResultCallback {
        Sweep* sw = nullptr;
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            const btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                              : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            // Despite its name, Bullet's convex cast gives m_hitPointLocal in world space, so it
            // needs no transform.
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
        // Triggers get no shape test here and do not stop the sweep. The list holds candidates,
        // some of which may lie beyond the hit finally kept.
        if (s->trigger) {
            if (triggers) triggers->push_back(obj);
            return true;
        }
        const btCollisionShape* shape = obj->getCollisionShape();
        FastHit fh;
        // True means the closed form has dealt with this object, hit or miss, so Bullet's slower
        // tests are skipped.
        if (fastObject(obj, from, sw.d, sw.best, b.sweepRadius, true, fh)) {
            if (fh.t < sw.best) sw.offer(obj, fh.child, fh.t, fh.n, from + sw.d * fh.t - fh.n * fh.inset);
        } else if (shape->isConvex() || shape->isCompound()) {
            // The floor keeps the cast sphere from having zero size when sweepRadius is 0.
            btSphereShape sphere(std::max(b.sweepRadius, 1e-4f));
            // Starting from the best fraction so far lets Bullet ignore anything farther away.
            castCb.m_closestHitFraction = sw.best;
            btCollisionWorld::objectQuerySingle(&sphere, fromT, toT, obj, shape, obj->getWorldTransform(), castCb, 0.0f);
        } else {
            rayCb.m_closestHitFraction = sw.best;
            btCollisionWorld::rayTestSingle(fromT, toT, obj, shape, obj->getWorldTransform(), rayCb);
        }
        // A hit at fraction 0 cannot be beaten, so the walk ends there.
        return sw.best > 0.0f;
    });
    if (hit.collider) {
        const uint64_t id = PhysicsWorld::Impl::idOf(hit.collider);
        hit.touching = std::find(b.touchingIds.begin(), b.touchingIds.end(), id) != b.touchingIds.end();
    }
}

// Whether `a` (a projectile's stand-in, at its pose) touches `b`: in closed form for
// a sphere against a box or a sphere, by Bullet's pair test otherwise.
bool touchesAt(PhysicsWorld::Impl& im, const btCollisionObject* a, const btCollisionObject* b) {
    const btCollisionShape* sa = a->getCollisionShape();
    const btCollisionShape* sb = b->getCollisionShape();
    if (sa->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        // The tolerance is added to the radius, so the closed forms accept the same small gap as
        // the contact test at the end.
        const btScalar r = static_cast<const btSphereShape*>(sa)->getRadius() + kTouchDistance;
        const btVector3 c = a->getWorldTransform().getOrigin();
        const btTransform& t = b->getWorldTransform();
        if (sb->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
            const btScalar reach = static_cast<const btSphereShape*>(sb)->getRadius() + r;
            return (c - t.getOrigin()).length2() <= reach * reach;
        }
        if (sb->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            // Vector times matrix multiplies by the transpose in Bullet, which turns the world
            // offset into the box's frame.
            const btVector3 o = (c - t.getOrigin()) * t.getBasis();
            const btVector3 half = static_cast<const btBoxShape*>(sb)->getHalfExtentsWithMargin();
            // Clamping gives the box point nearest the centre: half extents of 1 and o = (3, 0, 0)
            // give (1, 0, 0), 2 away, so r must be at least 2. A centre inside the box clamps to
            // itself, at distance 0, and touches.
            const btVector3 nearest(std::clamp(o.x(), -half.x(), half.x()), std::clamp(o.y(), -half.y(), half.y()),
                                    std::clamp(o.z(), -half.z(), half.z()));
            return (o - nearest).length2() <= r * r;
        }
    }
    struct Cb : btCollisionWorld::ContactResultCallback {
        bool touching = false;
        btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            // Bullet can report points that are still apart, so the distance decides, not the
            // callback being called.
            if (p.getDistance() <= kTouchDistance) touching = true;
            return 0;
        }
    } cb;
    im.world.contactPairTest(const_cast<btCollisionObject*>(a), const_cast<btCollisionObject*>(b), cb);
    return cb.touching;
}

// Returns the fraction of the path at which a ray from `from` to `to` first meets something that
// would stop the body, or 1 when nothing does. The ray has no thickness, so the body's extent
// plays no part. `impl` must point to a PhysicsWorld::Impl.
btScalar ccdSweep(void* impl, btRigidBody& body, const btVector3& from, const btVector3& to) {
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
            // Objects without contact response, such as triggers, cannot stop the body.
            if (!other->hasContactResponse() || !dispatcher->needsCollision(me, other)) return false;
            // Already touching it: that contact is the solver's, not a stop.
            if (btBroadphasePair* pair = pairs->findPair(myProxy, proxy); pair && pair->m_algorithm) {
                // getAllContactManifolds appends, so the array is emptied first; resize(0) keeps
                // its storage for the next candidate.
                manifolds.resize(0);
                pair->m_algorithm->getAllContactManifolds(manifolds);
                // A pair may exist merely because the bounding boxes overlap. Only a manifold with
                // contact points counts as touching; without one the object can still stop the
                // ray.
                for (int j = 0; j < manifolds.size(); ++j)
                    if (manifolds[j]->getNumContacts() > 0) return false;
            }
            return true;
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
            // Stored without a comparison, because Bullet reports only hits within the current
            // closest fraction.
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            return r.m_hitFraction;
        }
    } cb;
    cb.me = &body;
    cb.myProxy = body.getBroadphaseHandle();
    cb.pairs = im.broadphase.getOverlappingPairCache();
    cb.dispatcher = &im.dispatcher;
    // The ray takes on the body's own group and mask, so the base needsCollision filters as it
    // would for the body.
    if (const btBroadphaseProxy* p = cb.myProxy) {
        cb.m_collisionFilterGroup = p->m_collisionFilterGroup;
        cb.m_collisionFilterMask = p->m_collisionFilterMask;
    }
    walkRay(im, from, to, cb, false);
    return cb.m_collisionObject ? cb.m_closestHitFraction : 1.0f;
}

}  // namespace kestrel
