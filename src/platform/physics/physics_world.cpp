/*
 * Keeps the records that tie rigid bodies and colliders to Bullet, and the list of collider pairs
 * told to ignore each other. Attaching only makes a record and marks it dirty; the flush before
 * the next step or query builds shapes and puts objects into Bullet. Detaching acts at once,
 * because Bullet must not keep pointers into a record about to be freed. A component's `slot_` is
 * its record's index, so it has to change whenever the record moves.
 */
#include "platform/physics/physics_world_parts.h"

namespace kestrel {

namespace {

// Worlds nest: a new one saves this pointer in `previous_` and its destructor puts it back.
PhysicsWorld* g_current = nullptr;

// Takes a body out of Bullet (a projectile out of the projectile tree).
void takeOut(PhysicsWorld::Impl& im, BodyRec& b) {
    // Makes a repeated call harmless, as when a parked body is later detached.
    if (!b.inWorld) return;
    if (b.builtProjectile) {
        im.projectiles.remove(b.leaf);
        b.leaf = nullptr;
    } else {
        im.world.removeRigidBody(b.body.get());
    }
    b.inWorld = false;
}

}  // namespace

// Takes a body out of Bullet and off its compound, whose child shapes are about
// to change; it is rebuilt at the next flush.
void parkBody(PhysicsWorld::Impl& im, BodyRec& b) {
    // Order matters: the body leaves Bullet or the projectile tree first, then is pointed at its
    // empty shape, and only then is the compound freed, so it never refers to a dead shape.
    takeOut(im, b);
    b.probe.reset();
    b.body->setCollisionShape(b.empty.get());
    b.compound.reset();
    b.shapeDirty = true;
}

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>()), engine_(engine) {
    previous_ = g_current;
    g_current = this;
    // One matching collider pair makes the two sides ignore each other entirely. Colliders of `a`
    // without partners are skipped after one lookup: with three solids against two, of which one
    // has partners, at most two pairs are tested instead of six.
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
        // The `world_` test leaves components held by another world where they are.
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
        // With `world_` cleared, a later detach of the component returns at once.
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
    // Bullet and the colliders hold raw pointers into the record, so it lives on the heap, where
    // growth of the vector doesn't move it.
    auto rec = std::make_unique<BodyRec>();
    rec->rb = rb;
    rec->side.body = rec.get();
    rec->side.owner = rb;
    // Mass 1 and the empty shape are placeholders; the body stays out of Bullet until a flush
    // builds it.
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
    // The record is freed below, so its colliders must drop their `owner` pointer now and look for
    // another body at the next flush.
    for (ColRec* c : rec->solids) {
        c->owner = nullptr;
        c->solid = false;
        c->resolve = true;
    }
    for (ColRec* c : rec->triggers) {
        c->owner = nullptr;
        c->resolve = true;
    }
    // Fills the gap with the last record: removing slot 1 of 5 moves record 4 to slot 1 and
    // updates its `slot_`.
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
    // A new record starts with `resolve` and `rebuild` set, so the next flush finds its owner and
    // builds its shape.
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
        // Triggers are not in the compound, so losing one leaves the body in Bullet.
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

// Kept apart from detach so that ignored pairs outlast deactivation. Pairs are keyed by address,
// so without this a new collider at the same address would inherit them.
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
    // At zero the dispatcher skips the `ignored` callback altogether.
    im.dispatcher.ignoredPairs = static_cast<int>(im.ignoredPairs.size());
}

// Gives the owner found by the last flush, so a collider just attached has none yet.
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
        // Repeated requests stop here, so a partner is listed once, which `unlinkPartner` relies
        // on as it removes a single entry.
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
    // Without a current world the request is dropped, not kept for a later one.
    if (PhysicsWorld* w = PhysicsWorld::current()) w->ignoreCollision(a, b, ignore);
}

}  // namespace physics

}  // namespace kestrel
