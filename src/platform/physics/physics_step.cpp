#include "platform/physics/physics_world_parts.h"

namespace kestrel {

void PhysicsWorld::fixedStep(float h) {
    auto& im = *impl_;
    flushAll(*this, im, true);

    // State in.
    const btVector3 g = bt(gravity_);
    for (size_t i = 0; i < im.bodies.size(); ++i) {
        fetchAhead(im.bodies, i);
        BodyRec& b = *im.bodies[i];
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
    for (size_t i = 0; i < im.bodies.size(); ++i) {
        fetchAhead(im.bodies, i);
        BodyRec& b = *im.bodies[i];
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
        Collider* mine = b.leaf ? b.ownCollider : nullptr;
        if (mine) {
            const uint64_t me = b.ownId;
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
    for (size_t i = 0; i < im.bodies.size(); ++i) {
        fetchAhead(im.bodies, i);
        BodyRec& b = *im.bodies[i];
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

}  // namespace kestrel
