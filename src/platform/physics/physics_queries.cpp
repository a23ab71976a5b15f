/*
 * Answers ray and sphere-overlap questions against the physics world, handing back Colliders
 * instead of Bullet objects. A ray goes through walkRay, which searches the two Bullet broadphase
 * trees and then, if asked, the projectile tree, carrying the nearest hit fraction from one to the
 * other. The sphere test runs Bullet's contactTest and then looks in the projectile tree. Both
 * queries first settle pending structural changes with flushAll, and both turn a hit into a
 * collider through the Side attached to the object.
 */
#include "platform/physics/physics_world_parts.h"

namespace kestrel {

void walkRay(PhysicsWorld::Impl& im, const btVector3& from, const btVector3& to,
                    btCollisionWorld::RayResultCallback& cb, bool projectiles) {
    btTransform fromT = btTransform::getIdentity(), toT = btTransform::getIdentity();
    fromT.setOrigin(from);
    toT.setOrigin(to);
    const btVector3 d = to - from;
    auto test = [&](btCollisionObject* obj) {
        FastHit fh;
        // When fastObject declines an object, Bullet's general ray test takes over. A fast result
        // is reported only if it is nearer than the best hit so far.
        if (fastObject(obj, from, d, cb.m_closestHitFraction, 0.0f, false, fh)) {
            if (fh.t < cb.m_closestHitFraction) {
                // The child index travels in m_triangleIndex, where the raycast callback reads it
                // back; a null part stands for no child and is read as -1.
                btCollisionWorld::LocalShapeInfo part{-1, fh.child};
                btCollisionWorld::LocalRayResult r(obj, fh.child >= 0 ? &part : nullptr, fh.n, fh.t);
                cb.addSingleResult(r, true);
            }
        } else {
            btCollisionWorld::rayTestSingle(fromT, toT, obj, obj->getCollisionShape(), obj->getWorldTransform(), cb);
        }
        // At fraction 0 the hit is at the ray's start, so nothing nearer can be found.
        return cb.m_closestHitFraction > 0.0f;
    };
    // Leaves of the Bullet trees hold broadphase proxies, while those of the projectile tree hold
    // the collision object itself, hence the different casts in the two walks.
    walkTree(im, {im.bulletTrees[0], im.bulletTrees[1]}, from, to, 0.0f, cb.m_closestHitFraction, [&](void* data) {
        auto* proxy = static_cast<btBroadphaseProxy*>(data);
        if (!cb.needsCollision(proxy)) return true;
        return test(static_cast<btCollisionObject*>(proxy->m_clientObject));
    });
    if (!projectiles || cb.m_closestHitFraction <= 0.0f) return;
    walkTree(im, {&im.projectiles}, from, to, 0.0f, cb.m_closestHitFraction, [&](void* data) {
        auto* obj = static_cast<btCollisionObject*>(data);
        // Projectiles have no broadphase proxy to pass to needsCollision, so their Side is checked
        // here.
        const Side* s = sideOf(obj);
        if (!s || sideGone(s)) return true;
        return test(obj);
    });
}


bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                           QueryTriggers triggers, QueryBodies bodies) {
    Vec3 dir = math::normalize(direction);
    // The negated comparison also refuses a NaN distance. On this return the caller's hit is left
    // untouched.
    if (dir == Vec3(0) || !(maxDistance > 0.0f)) return false;
    // With poses false this settles ownership and rebuilds marked shapes, but does not look for
    // moved transforms.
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
            // Scenery means colliders with no owning Rigidbody, so those under a kinematic body
            // are skipped too.
            if (!s || (s->trigger && !hitTriggers) || (sceneryOnly && s->owner)) return false;
            return !sideGone(s);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
            const Side* s = sideOf(r.m_collisionObject);
            int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            Collider* c = colliderOf(s, child);
            // Returning the old fraction keeps the ray at its present length, so a collider behind
            // a dying one can still be hit.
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
    // The fraction is relative to the shortened length, not maxDistance: 0.25 of a 40 unit ray
    // gives 10.
    hit.distance = cb.m_closestHitFraction * len;
    hit.point = origin + dir * hit.distance;
    Vec3 nrm = math::normalize(vec(cb.normal));
    // The reported normal is turned to face back along the ray, whichever side of the surface was
    // struck.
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
    // Clearing comes before the radius check, so a zero, negative or NaN radius gives an empty
    // list and not the caller's old contents.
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
        // A collider can report several contact points; this set keeps it to one entry in the
        // result and is shared with the projectile pass below.
        std::unordered_set<const Collider*> seen;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (!ContactResultCallback::needsCollision(proxy)) return false;
            const Side* s = sideOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            if (!s || (s->trigger && !hitTriggers)) return false;
            return !sideGone(s);
        }
        btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int i0,
                                 const btCollisionObjectWrapper* w1, int, int i1) override {
            // The probe can be on either side of the pair, so the collider and its child index
            // must both be taken from the other side.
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
    // The tree is searched with the sphere's bounding box, which is only a coarse filter;
    // touchesAt then decides. A radius of 2 at (0, 5, 0) searches from (-2, 3, -2) to (2, 7, 2).
    const btVector3 r(radius, radius, radius);
    impl_->projectiles.collideTV(impl_->projectiles.m_root, btDbvtVolume::FromMM(bt(center) - r, bt(center) + r), near);
}

}  // namespace kestrel
