/*
 * Binds the weapons' engine services, then describes the folder's component types to
 * ComponentRegistry. Each add<T>() call gives a type its registered name, and the chained calls
 * attach fields, callable operations and message receivers as pairs of a string and a member
 * pointer. The three types that share WeaponBase's fields get them from one helper, and
 * WeaponsHud's list is added by its own function at the end. The strings stand apart from the C++
 * names, so renaming a member leaves its registered name as it was.
 */
#include "weapons/weapons_registration.h"

#include "platform/render/texture.h"
#include "weapons/damage.h"
#include "weapons/damage_manager.h"
#include "weapons/combat_feedback.h"
#include "weapons/effects.h"
#include "weapons/missile_warning.h"
#include "weapons/projectiles.h"
#include "weapons/target.h"
#include "weapons/weapon_controller.h"
#include "weapons/weapon_launcher.h"
#include "weapons/weapons_hud.h"
#include "weapons/weapons_platform.h"

namespace kestrel {

namespace {
// Adds the six WeaponBase fields to the builder of a launcher or projectile and returns that
// builder, so the caller can chain the type's own fields after them. The member pointers belong to
// WeaponBase, so T is meant to be a type derived from it. A field added here appears on all three
// types that use the helper.
template <class T>
TypeBuilder<T>& weaponBaseFields(TypeBuilder<T>& b) {
    return b.field("Owner", &WeaponBase::Owner)
        .field("Target", &WeaponBase::Target)
        .field("TargetTag", &WeaponBase::TargetTag)
        .field("RigidbodyProjectile", &WeaponBase::RigidbodyProjectile)
        .field("TorqueSpeedAxis", &WeaponBase::TorqueSpeedAxis)
        .field("TorqueObject", &WeaponBase::TorqueObject);
}
}  // namespace

// Registers every type of the folder in one call. A new component needs an entry here, or in a
// function called from here as registerWeaponsHud() is, and a new member needs its own field line
// to be reachable by name.
void registerWeaponsComponents() {
    // Comes before the types because reading a SoundClip field asks WeaponsPlatform whether the
    // clip exists. The base class says yes to every name, so an unknown clip is only caught once
    // an implementation with a real check is bound.
    installWeaponsEngineAdapter();

    // LaunchWeapon is overloaded, so each static_cast picks one version by its signature. The two
    // also need different registered names: "LaunchWeapon" takes no argument, and
    // "LaunchWeaponIndex" takes the int.
    ComponentRegistry::add<WeaponController>("WeaponController")
        .field("TargetTag", &WeaponController::TargetTag)
        .field("WeaponLists", &WeaponController::WeaponLists)
        .field("CurrentWeapon", &WeaponController::CurrentWeapon)
        .field("ShowCrosshair", &WeaponController::ShowCrosshair)
        .op("LaunchWeapon", static_cast<void (WeaponController::*)()>(&WeaponController::LaunchWeapon))
        .op("LaunchWeaponIndex", static_cast<void (WeaponController::*)(int)>(&WeaponController::LaunchWeapon))
        .op("SwitchWeapon", &WeaponController::SwitchWeapon);

    // Held in a variable because weaponBaseFields() takes a non-const reference, which does not
    // bind to a temporary.
    auto launcher = ComponentRegistry::add<WeaponLauncher>("WeaponLauncher");
    // Running state is registered beside the settings: Reloading and ReloadingProcess are fields
    // just as ReloadTime is. WeaponsHud reads Ammo, AmmoMax, InfinityAmmo, Reloading and
    // ReloadingProcess straight from the launcher, so a change in what they mean also changes the
    // read-outs. It expects ReloadingProcess to fall from 1 to 0, and shows 0.25 as 75% done.
    weaponBaseFields(launcher)
        .field("OnActive", &WeaponLauncher::OnActive)
        .field("AlwaysActive", &WeaponLauncher::AlwaysActive)
        .field("MissileOuter", &WeaponLauncher::MissileOuter)
        .field("Missile", &WeaponLauncher::Missile)
        .field("FireRate", &WeaponLauncher::FireRate)
        .field("Spread", &WeaponLauncher::Spread)
        .field("ForceShoot", &WeaponLauncher::ForceShoot)
        .field("NumBullet", &WeaponLauncher::NumBullet)
        .field("Ammo", &WeaponLauncher::Ammo)
        .field("AmmoMax", &WeaponLauncher::AmmoMax)
        .field("InfinityAmmo", &WeaponLauncher::InfinityAmmo)
        .field("ReloadTime", &WeaponLauncher::ReloadTime)
        .field("ShowHUD", &WeaponLauncher::ShowHUD)
        .field("KeepClearTag", &WeaponLauncher::KeepClearTag)
        .field("MaxAimRange", &WeaponLauncher::MaxAimRange)
        .field("ShowCrosshair", &WeaponLauncher::ShowCrosshair)
        .field("CrosshairTexture", &WeaponLauncher::CrosshairTexture)
        .field("TargetLockOnTexture", &WeaponLauncher::TargetLockOnTexture)
        .field("TargetLockedTexture", &WeaponLauncher::TargetLockedTexture)
        .field("DistanceLock", &WeaponLauncher::DistanceLock)
        .field("TimeToLock", &WeaponLauncher::TimeToLock)
        .field("AimDirection", &WeaponLauncher::AimDirection)
        .field("Seeker", &WeaponLauncher::Seeker)
        .field("Shell", &WeaponLauncher::Shell)
        .field("ShellLifeTime", &WeaponLauncher::ShellLifeTime)
        .field("ShellOuter", &WeaponLauncher::ShellOuter)
        .field("ShellOutForce", &WeaponLauncher::ShellOutForce)
        .field("Muzzle", &WeaponLauncher::Muzzle)
        .field("MuzzleLifeTime", &WeaponLauncher::MuzzleLifeTime)
        .field("SoundGun", &WeaponLauncher::SoundGun)
        .field("SoundReloading", &WeaponLauncher::SoundReloading)
        .field("SoundReloaded", &WeaponLauncher::SoundReloaded)
        .field("Reloading", &WeaponLauncher::Reloading)
        .field("ReloadingProcess", &WeaponLauncher::ReloadingProcess)
        .field("ShowAmmo", &WeaponLauncher::ShowAmmo)
        .field("isAmmoRestrict", &WeaponLauncher::isAmmoRestrict)
        .field("Minigun", &WeaponLauncher::Minigun)
        .field("MissilePlane", &WeaponLauncher::MissilePlane)
        .field("Planes", &WeaponLauncher::Planes)
        .field("mymaxAmo", &WeaponLauncher::mymaxAmo)
        .field("AimPoint", &WeaponLauncher::AimPoint)
        .field("AimObject", &WeaponLauncher::AimObject)
        .field("crosshairPos", &WeaponLauncher::crosshairPos)
        .field("LeadSpeed", &WeaponLauncher::LeadSpeed)
        .field("LeadRange", &WeaponLauncher::LeadRange)
        .field("SoundLocked", &WeaponLauncher::SoundLocked)
        .op("Shoot", &WeaponLauncher::Shoot)
        .op("Reload", &WeaponLauncher::Reload)
        .op("Unlock", &WeaponLauncher::Unlock)
        .op("DrawCrosshair", &WeaponLauncher::DrawCrosshair);

    auto bullet = ComponentRegistry::add<MoverBullet>("MoverBullet");
    // The name here is "Lifetime", while MoverMissile registers "LifeTime"; the two strings differ
    // in case and are not interchangeable.
    weaponBaseFields(bullet)
        .field("Lifetime", &MoverBullet::Lifetime)
        .field("Speed", &MoverBullet::Speed)
        .field("SpeedMax", &MoverBullet::SpeedMax)
        .field("SpeedMult", &MoverBullet::SpeedMult);

    auto missile = ComponentRegistry::add<MoverMissile>("MoverMissile");
    // Speed, SpeedMax and SpeedMult are MoverMissile's own members, listed again because they are
    // not part of the shared WeaponBase set. DistanceLock and Seeker likewise belong to the
    // missile, apart from the launcher's fields of the same names.
    weaponBaseFields(missile)
        .field("Damping", &MoverMissile::Damping)
        .field("Speed", &MoverMissile::Speed)
        .field("SpeedMax", &MoverMissile::SpeedMax)
        .field("SpeedMult", &MoverMissile::SpeedMult)
        .field("Noise", &MoverMissile::Noise)
        .field("TargetLockDirection", &MoverMissile::TargetLockDirection)
        .field("DistanceLock", &MoverMissile::DistanceLock)
        .field("DurationLock", &MoverMissile::DurationLock)
        .field("Seeker", &MoverMissile::Seeker)
        .field("LifeTime", &MoverMissile::LifeTime);

    // The first five fields are reached through DamageBase and the rest through Damage. For the
    // field called Damage this matters: inside the class of that name, Damage::Damage would mean
    // the constructor and not the inherited value.
    ComponentRegistry::add<Damage>("Damage")
        .field("Effect", &DamageBase::Effect)
        .field("LifeTimeEffect", &DamageBase::LifeTimeEffect)
        .field("Owner", &DamageBase::Owner)
        .field("Damage", &DamageBase::Damage)
        .field("TargetTag", &DamageBase::TargetTag)
        .field("Explosive", &Damage::Explosive)
        .field("ExplosionRadius", &Damage::ExplosionRadius)
        .field("ExplosionForce", &Damage::ExplosionForce)
        .field("HitedActive", &Damage::HitedActive)
        .field("TimeActive", &Damage::TimeActive)
        .field("RandomTimeActive", &Damage::RandomTimeActive)
        .field("DestroyAfterObject", &Damage::DestroyAfterObject)
        .field("DestryAfterDuration", &Damage::DestryAfterDuration)
        .op("Active", &Damage::Active)
        .op("ExplosionDamage", &Damage::ExplosionDamage);

    // Force, Radius and Sounds are Explosion's own; ExplosionObject below registers its Force and
    // Sounds separately, and the Damage type has ExplosionForce and ExplosionRadius of its own.
    ComponentRegistry::add<Explosion>("Explosion")
        .field("Force", &Explosion::Force)
        .field("Radius", &Explosion::Radius)
        .field("Sounds", &Explosion::Sounds);
    ComponentRegistry::add<ExplosionObject>("ExplosionObject")
        .field("Force", &ExplosionObject::Force)
        .field("PieceTemplate", &ExplosionObject::PieceTemplate)
        .field("Num", &ExplosionObject::Num)
        .field("Scale", &ExplosionObject::Scale)
        .field("Sounds", &ExplosionObject::Sounds)
        .field("LifeTimeObject", &ExplosionObject::LifeTimeObject)
        .field("RandomScale", &ExplosionObject::RandomScale);
    // "TurqueForce" and "RandomTurque" are the registered names exactly as spelled, so data that
    // sets them must use the same spelling.
    ComponentRegistry::add<AddForce>("AddForce")
        .field("Force", &AddForce::Force)
        .field("RandomForce", &AddForce::RandomForce)
        .field("TurqueForce", &AddForce::TurqueForce)
        .field("RandomTurque", &AddForce::RandomTurque);
    ComponentRegistry::add<FlashLight>("FlashLight").field("LightMult", &FlashLight::LightMult);
    ComponentRegistry::add<DeadTime>("DeadTime").field("LifeTime", &DeadTime::LifeTime);
    ComponentRegistry::add<FadeOut>("FadeOut").field("Delay", &FadeOut::Delay).field("FadeTime", &FadeOut::FadeTime);

    // ApplyDamage is registered with receive because it takes a DamagePackage as its message,
    // while Dead is a plain operation. WeaponsHud draws its bar from HP and maxHP(); only HP is a
    // registered field.
    ComponentRegistry::add<DamageManager>("DamageManager")
        .field("HitSound", &DamageManager::HitSound)
        .field("Effect", &DamageManager::Effect)
        .field("HP", &DamageManager::HP)
        .field("OnFireParticle", &DamageManager::OnFireParticle)
        .field("healthbar", &DamageManager::healthbar)
        .field("isPlayer", &DamageManager::isPlayer)
        .receive<DamagePackage>("ApplyDamage", &DamageManager::ApplyDamage)
        .op("Dead", &DamageManager::Dead);
    // WeaponsHud asks this component's lowHealth() whether to blink, but its own change of colour
    // at a quarter is fixed in healthBarColor(). Setting LowHealthFraction does not move that
    // quarter.
    ComponentRegistry::add<CombatFeedback>("CombatFeedback")
        .field("LowHealthTone", &CombatFeedback::LowHealthTone)
        .field("LowHealthFraction", &CombatFeedback::LowHealthFraction)
        .field("LowHealthInterval", &CombatFeedback::LowHealthInterval)
        .field("FlashTime", &CombatFeedback::FlashTime)
        .field("MarkerTime", &CombatFeedback::MarkerTime)
        .field("FlashColor", &CombatFeedback::FlashColor)
        .field("MarkerColor", &CombatFeedback::MarkerColor);
    ComponentRegistry::add<MissileWarning>("MissileWarning")
        .field("MissileTag", &MissileWarning::MissileTag)
        .field("Tone", &MissileWarning::Tone)
        .field("ToneInterval", &MissileWarning::ToneInterval)
        .field("HitRadius", &MissileWarning::HitRadius)
        .field("CueColor", &MissileWarning::CueColor);
    ComponentRegistry::add<FlightOnHit>("FlightOnHit")
        .field("Tag", &FlightOnHit::Tag)
        .field("AirportTag", &FlightOnHit::AirportTag)
        .field("Damage", &FlightOnHit::Damage)
        .field("SoundOnHit", &FlightOnHit::SoundOnHit)
        .field("hit", &FlightOnHit::hit);
    // The template argument is the message's payload type, here a reference to a scene object, and
    // it has to agree with OnDead's parameter.
    ComponentRegistry::add<FlightOnDead>("FlightOnDead")
        .receive<Ref<SceneObject>>("OnDead", &FlightOnDead::OnDead);
    // EnemyDead and PlayerDead name FlightOnDead as their base and do not list OnDead again, so
    // the receiver is registered in one place.
    ComponentRegistry::add<EnemyDead>("EnemyDead").base<FlightOnDead>();
    ComponentRegistry::add<PlayerDead>("PlayerDead").base<FlightOnDead>();
    ComponentRegistry::add<HealActive>("HealActive").field("HPFill", &HealActive::HPFill);

    // "Explosion" here is a member of Target, not the Explosion component type registered above.
    ComponentRegistry::add<Target>("Target")
        .field("health", &Target::health)
        .field("Explosion", &Target::Explosion)
        .field("Death", &Target::Death)
        .field("BlastSound", &Target::BlastSound)
        .field("IsPlayer", &Target::IsPlayer);
    // "lifetime" is all lower case here, unlike DeadTime's "LifeTime".
    ComponentRegistry::add<TriggerEntering>("TriggerEntering")
        .field("Tag", &TriggerEntering::Tag)
        .field("lifetime", &TriggerEntering::lifetime);
    // WeaponsHud's fields are listed beside its code, so a new HUD setting is added there and not
    // here.
    registerWeaponsHud();
}

}  // namespace kestrel
