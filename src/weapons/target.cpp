/*
 * Turns a bullet's touch into destruction in two stages. Contact and trigger callbacks only zero
 * the health; the next update() reports the loss, plays the sound, spawns the explosion and
 * schedules removal. The trigger volume works separately, logging matching entrants until its own
 * scheduled removal.
 */
#include "weapons/target.h"

#include "weapons/combat_links.h"
#include "weapons/weapons_platform.h"

namespace kestrel {

void Target::onContact(const Contact& contact) { struck(contact); }
void Target::onTriggerEnter(const Contact& contact) { struck(contact); }

void Target::struck(const Contact& contact) {
    SceneObject* other = contact.object.get();
    if (!other || !other->compareTag("Bullet")) return;
    Log::info("Agya");
    health = health - health;
}

void Target::update() {
    // The object lives on for 0.1 s after its destruction, so without the Death test later frames
    // would report the loss again.
    if (Death || health > 0) return;
    if (IsPlayer) reportPlayerDown(/*withReward=*/true);
    else reportEnemyDown(object());
    Death = true;
    WeaponsPlatform& p = WeaponsPlatform::get();
    if (SceneObject* b = BlastSound.get())
        if (Component* src = p.audioSource(*b, false)) p.play(*src);
    Scene& scene = Scene::current();
    if (SceneObject* tpl = Explosion.get())
        if (SceneObject* e = scene.spawn(*tpl, transform().position(), transform().rotation())) scene.destroy(e, 1.0f);
    scene.destroy(&object(), 0.1f);
}

void TriggerEntering::onTriggerEnter(const Contact& contact) {
    SceneObject* other = contact.object.get();
    if (other && other->tag() == Tag) Log::info(Tag);
}

void TriggerEntering::update() {
    // The first of the per-frame timers wins, so one timer from the first frame is the same.
    if (expiring) return;
    expiring = true;
    Scene::current().destroy(&object(), lifetime);
}

}  // namespace kestrel
