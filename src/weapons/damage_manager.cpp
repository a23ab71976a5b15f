#include "weapons/damage_manager.h"

#include "weapons/combat_feedback.h"
#include "weapons/combat_links.h"

#include <algorithm>

namespace kestrel {

namespace {
const SoundClip& pick(const std::vector<SoundClip>& clips) {
    return clips[static_cast<size_t>(Random::range(0, static_cast<int>(clips.size())))];
}
}  // namespace

void DamageManager::start() {
    totalhealth = static_cast<float>(HP);
    HPmax = HP;
    WeaponsPlatform& p = WeaponsPlatform::get();
    if (SceneObject* f = OnFireParticle.get())
        if (Component* ps = p.particleSystem(*f)) p.stopParticles(*ps);
}

void DamageManager::update() {
    if (!isPlayer) return;
    // A maximum of 0 would divide by zero; such a jet shows as empty.
    // A crash takes far more than is left: the bar and the percent stop at empty.
    float fraction = totalhealth != 0 ? std::max(0.0f, static_cast<float>(HP) / totalhealth) : 0.0f;
    // Percent as HP x 100 / max: in float this keeps 200 of 300 at 66.666664 (shown 66.66666%),
    // where HP / max x 100 would round up to 66.66667.
    float percent = totalhealth != 0 ? std::max(0.0f, static_cast<float>(HP) * 100.0f / totalhealth) : 0.0f;
    if (SceneObject* bar = healthbar.get()) WeaponsPlatform::get().setFillAmount(*bar, fraction);
    if (CombatLinks::playerHealth) CombatLinks::playerHealth(percent);
}

void DamageManager::ApplyDamage(DamagePackage dm) {
    if (HP <= 0) return;
    WeaponsPlatform& p = WeaponsPlatform::get();
    if (!HitSound.empty()) p.playAtPoint(pick(HitSound), transform().position());
    HP = HP - dm.Damage;
    CombatFeedback::hitLanded(dm.Owner.get());
    // The player feels a hit in the hands, and the loss of the jet harder and longer.
    if (isPlayer) p.rumble(HP <= 0 ? 1.0f : 0.45f, HP <= 0 ? 700 : 150);
    if (SceneObject* f = OnFireParticle.get())
        if (HP < static_cast<int32_t>(static_cast<float>(HPmax) * 0.5f))
            if (Component* ps = p.particleSystem(*f)) p.playParticles(*ps);
    if (HP <= 0) {
        if (isPlayer && CombatLinks::playerDeath) {
            // A crash reports the scenery it met as the damage's owner.
            SceneObject* by = dm.Owner.get();
            CombatLinks::playerDeath(by && by->compareTag("Scene") ? PlayerDeath::Crashed : PlayerDeath::ShotDown);
        }
        object().sendMessage("OnDead", dm.Owner);
        Dead();
    }
}

void DamageManager::Dead() {
    WeaponsPlatform& p = WeaponsPlatform::get();
    Scene& scene = Scene::current();
    if (SceneObject* fx = Effect.get()) {
        if (SceneObject* wreck = scene.spawn(*fx, transform().position(), transform().rotation())) {
            Component* body = p.rigidbody(object());
            Component* wreckBody = p.rigidbody(*wreck);
            if (body && wreckBody) {
                p.setVelocity(*wreckBody, p.velocity(*body));
                Vec3 spin = math::eulerAngles(Random::rotationUniform());
                p.addTorque(*wreckBody, spin * static_cast<float>(Random::range(100, 2000)));
            }
            if (isPlayer && CombatLinks::playerWreck) CombatLinks::playerWreck(*wreck);
        }
    }
    if (!isPlayer) reportEnemyDown(object());
    scene.destroy(&object());
}

void FlightOnHit::onContact(const Contact& contact) {
    SceneObject* other = contact.object.get();
    if (!other) return;
    hit = false;
    for (const std::string& t : Tag) {
        if (other->tag() == t) hit = true;
        if (other->tag() == AirportTag) hit = false;
    }
    if (!hit) return;
    if (!SoundOnHit.empty()) WeaponsPlatform::get().playAtPoint(pick(SoundOnHit), transform().position());
    object().sendMessage("ApplyDamage", DamagePackage{Damage, contact.object});
}

void FlightOnDead::OnDead(Ref<SceneObject>) {}

void EnemyDead::OnDead(Ref<SceneObject>) {}

void PlayerDead::OnDead(Ref<SceneObject>) { reportPlayerDown(); }

void HealActive::onTriggerEnter(const Contact& contact) {
    SceneObject* o = contact.object.get();
    if (!o) return;
    if (auto* dm = o->getComponent<DamageManager>()) dm->HP += HPFill;
}

}  // namespace kestrel
