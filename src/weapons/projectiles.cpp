/*
 * Flies projectiles and turns their end into damage. The movers set the rigid body's velocity in
 * fixed steps, while the missile steers, drops and searches for targets in update(). A contact, a
 * timer or the missile's nearly spent life leads to Damage::Active(), which takes effect once: it
 * spawns the effect, deals blast damage, releases the trail and destroys the round. Victims are
 * told through an "ApplyDamage" message that names the owner.
 */
#include "weapons/projectiles.h"

#include "weapons/damage.h"
#include "weapons/weapons_platform.h"

namespace kestrel {

namespace {
float now() { return static_cast<float>(Time::time()); }

// The object's rigid body, remembered in `cache` (a body added later is still found).
Component* bodyOf(Component& mover, Ref<Component>& cache) {
    if (Component* b = cache.get()) return b;
    Component* b = WeaponsPlatform::get().rigidbody(mover.object());
    cache = b;
    return b;
}
}  // namespace

void MoverBullet::start() { Scene::current().destroy(&object(), static_cast<float>(Lifetime)); }

void MoverBullet::fixedUpdate() {
    WeaponsPlatform& p = WeaponsPlatform::get();
    Component* body = bodyOf(*this, body_);
    if (!body) return;
    // Without RigidbodyProjectile the velocity is rewritten every step, so the bullet holds its
    // line. With it, physics owns the velocity and the nose follows the path.
    if (!RigidbodyProjectile) {
        p.setVelocity(*body, transform().forward() * Speed);
    } else {
        Vec3 v = p.velocity(*body);
        if (math::length(v) > math::kNormaliseEpsilon) transform().setForward(v);
    }
    if (Speed < SpeedMax) Speed += SpeedMult * Time::fixedDeltaTime();
}

void MoverMissile::start() {
    timeCount = now();
    Scene::current().destroy(&object(), LifeTime);
}

void MoverMissile::fixedUpdate() {
    WeaponsPlatform& p = WeaponsPlatform::get();
    const float h = Time::fixedDeltaTime();
    Vec3 v = transform().forward() * Speed * h;
    v.x += Random::range(-Noise.x, Noise.x);
    v.y += Random::range(-Noise.y, Noise.y);
    v.z += Random::range(-Noise.z, Noise.z);
    if (Component* body = bodyOf(*this, body_)) p.setVelocity(*body, v);
    if (Speed < SpeedMax) Speed += SpeedMult * h;
}

void MoverMissile::update() {
    // With LifeTime 5 this fires from 4.5 s, ahead of the destroy scheduled in start(), which
    // would remove the missile without a detonation. Repeated calls are harmless because Active()
    // ignores them.
    if (now() >= timeCount + LifeTime - 0.5f)
        if (auto* d = getComponent<Damage>()) d->Active();

    if (SceneObject* t = Target.get()) {
        const Vec3 pos = transform().position();
        const Vec3 tp = t->transform().position();
        Quat look = math::lookRotation(tp - pos, math::kUp);
        // At 60 frames per second and Damping 3, each frame covers about 0.05 of the remaining
        // angle. The clamp stops a long frame from overshooting.
        transform().setRotation(math::slerp(transform().rotation(), look, math::clamp01(Time::deltaTime() * Damping)));
        // Tested after the turn: a target still outside the cone is dropped, and a seeker may then
        // search again.
        if (math::dot(math::normalize(tp - pos), transform().forward()) < TargetLockDirection) Target.reset();
    }

    if (Seeker) {
        // Counts frames, not seconds. With DurationLock 40 the counter stops at 41, so the first
        // search comes on the 42nd update.
        if (timetorock > DurationLock) {
            if (!locked && !Target) search();
        } else {
            timetorock += 1;
        }
        if (!Target) locked = false;
    }
}

void MoverMissile::search() {
    const Vec3 pos = transform().position();
    const Vec3 fwd = transform().forward();
    // Starts above any distance that can pass the DistanceLock test, so the first candidate is
    // accepted.
    float best = 2147483648.0f;
    Scene& scene = Scene::current();
    for (const std::string& tag : TargetTag) {
        scene.nearTag(tag, pos, static_cast<float>(DistanceLock), nearScratch_);
        for (SceneObject* o : nearScratch_) {
            Vec3 op = o->transform().position();
            float d = math::distance(op, pos);
            if (math::dot(math::normalize(op - pos), fwd) >= TargetLockDirection && d < static_cast<float>(DistanceLock)) {
                locked = true;
                if (d < best) {
                    Target = o;
                    best = d;
                }
            }
        }
    }
}

void Damage::start() {
    timetemp = now();
    // TimeActive 4 becomes a fuse of 2 to 4 seconds; the field itself is overwritten.
    if (RandomTimeActive) TimeActive = Random::range(TimeActive / 2.0f, TimeActive);
    WeaponsPlatform& p = WeaponsPlatform::get();
    if (SceneObject* owner = Owner.get()) {
        Component* mine = p.collider(object());
        Component* theirs = p.collider(*owner);
        // Keeps the round from striking the aircraft it is fired from. Just this one pair of
        // colliders is exempted.
        if (mine && theirs) p.ignoreCollision(*mine, *theirs);
    }
}

void Damage::update() {
    if (TimeActive > 0 && now() >= timetemp + TimeActive) Active();
}

void Damage::onContact(const Contact& contact) {
    if (!HitedActive || detonated_) return;
    SceneObject* other = contact.object.get();
    if (!other) return;  // gone during the step
    // Rounds sharing a tag pass each other, so a salvo does not set itself off.
    if (other->compareTag("Particle") || other->tag() == object().tag()) return;
    // An explosive round deals its damage inside Active(); dealing it here too would hurt the
    // struck object twice.
    if (!Explosive) NormalDamage(contact);
    Active();
}

void Damage::Active() {
    if (detonated_) return;
    // Set before any message goes out, so a contact or timer arriving during or after the
    // detonation finds it done.
    detonated_ = true;
    Scene& scene = Scene::current();
    const Vec3 pos = transform().position();
    if (SceneObject* fx = Effect.get())
        if (SceneObject* e = scene.spawn(*fx, pos, transform().rotation())) scene.destroy(e, LifeTimeEffect);
    if (Explosive) ExplosionDamage();
    if (SceneObject* trail = DestroyAfterObject.get()) {
        // Detached first, or the trail would be destroyed along with the round. With emission at
        // 0, particles already in the air can die out.
        trail->setParent(nullptr, true);
        WeaponsPlatform& p = WeaponsPlatform::get();
        if (Component* ps = p.particleSystem(*trail)) p.setEmissionRate(*ps, 0);
        scene.destroy(trail, DestryAfterDuration);
    }
    scene.destroy(&object());
}

void Damage::NormalDamage(const Contact& collision) {
    SceneObject* hit = collision.object.get();
    if (!hit) return;
    SceneObject* tagged = collision.body ? &collision.body->object() : hit;
    if (tagged->compareTag("Targets")) Log::info("Detected 1");
    // The DamageBase:: prefix is needed because plain Damage names this class here.
    hit->sendMessage("ApplyDamage", DamagePackage{DamageBase::Damage, Owner});
}

void Damage::ExplosionDamage() {
    WeaponsPlatform& p = WeaponsPlatform::get();
    const Vec3 pos = transform().position();
    for (const OverlapHit& h : p.overlapSphere(pos, ExplosionRadius)) {
        // A receiver earlier in the list may have destroyed what this entry names.
        if (!h.collider) continue;
        SceneObject* o = h.object.get();
        if (!o) continue;
        if (o->compareTag("Targets")) Log::info("Detected");
        // Everyone in the radius gets the full amount, whatever the distance, once per overlap
        // entry.
        o->sendMessage("ApplyDamage", DamagePackage{DamageBase::Damage, Owner});
        if (Component* body = p.rigidbody(*o)) p.addExplosionForce(*body, ExplosionForce, pos, ExplosionRadius, 3.0f);
    }
}

}  // namespace kestrel
