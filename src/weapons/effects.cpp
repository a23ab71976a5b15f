/*
 * Runs the behaviour of spawned effect objects: blasts push rigid bodies, debris is scattered, and
 * lights and meshes dim. The one-off work happens in start(), the fading in update(), with
 * physics, sound and rendering reached through WeaponsPlatform. Lifetimes are handed to the scene
 * as delayed destroys, so no component here counts down its own end.
 */
#include "weapons/effects.h"


namespace kestrel {

namespace {
// The list must not be empty: the upper bound of the integer draw is exclusive, so indices run
// from 0 to size - 1. Callers test empty() first.
const SoundClip& pick(const std::vector<SoundClip>& clips) {
    return clips[static_cast<size_t>(Random::range(0, static_cast<int>(clips.size())))];
}
Vec3 randomWithin(const Vec3& bound) {
    float x = Random::range(-bound.x, bound.x);
    float y = Random::range(-bound.y, bound.y);
    float z = Random::range(-bound.z, bound.z);
    return {x, y, z};
}
}  // namespace

void Explosion::start() {
    WeaponsPlatform& p = WeaponsPlatform::get();
    const Vec3 pos = transform().position();
    std::vector<OverlapHit> hits = p.overlapSphere(pos, static_cast<float>(Radius));
    if (!Sounds.empty()) p.playAtPoint(pick(Sounds), pos);
    for (const OverlapHit& h : hits) {
        SceneObject* o = h.object.get();
        if (!h.collider || !o) continue;
        if (Component* body = p.rigidbody(*o))
            p.addExplosionForce(*body, static_cast<float>(Force), pos, static_cast<float>(Radius), 3.0f);
    }
}

void ExplosionObject::start() {
    WeaponsPlatform& p = WeaponsPlatform::get();
    const Vec3 pos = transform().position();
    if (!Sounds.empty()) p.playAtPoint(pick(Sounds), pos);
    SceneObject* tpl = PieceTemplate.get();
    if (!tpl) return;
    Scene& scene = Scene::current();
    for (int i = 0; i < Num; ++i) {
        // Drawn in tenths of a unit with an exclusive upper bound, so a of -10 .. 9 becomes an
        // offset of -1.0 .. 0.9.
        int a = Random::range(-10, 10);
        int b = Random::range(-10, 20);
        int c = Random::range(-10, 10);
        Vec3 at = pos + Vec3(a / 10.0f, b / 10.0f, c / 10.0f);
        SceneObject* piece = scene.spawn(*tpl, at, transform().rotation());
        if (!piece) continue;
        scene.destroy(piece, LifeTimeObject);
        int s = RandomScale ? Random::range(1, Scale) : Scale;
        if (s >= 1) piece->transform().setLocalScale(Vec3(static_cast<float>(s)));
        if (Component* body = p.rigidbody(*piece)) p.addForce(*body, randomWithin(Force));
    }
}

void AddForce::start() {
    WeaponsPlatform& p = WeaponsPlatform::get();
    Component* body = p.rigidbody(object());
    if (!body) return;
    // The drawn vector replaces the field, which until then held the largest force per axis.
    if (RandomForce) Force = randomWithin(Force);
    p.addForce(*body, Force);
    if (RandomTurque) TurqueForce = randomWithin(TurqueForce);
    p.addTorque(*body, TurqueForce);
}

void FlashLight::update() {
    WeaponsPlatform& p = WeaponsPlatform::get();
    if (Component* l = p.light(object())) p.setLightIntensity(*l, p.lightIntensity(*l) - LightMult * Time::deltaTime());
}

float FadeOut::strength(float age, float delay, float fadeTime) {
    if (age <= delay) return 1;
    // Avoids dividing by zero, and makes the mesh vanish as soon as the delay is over.
    if (fadeTime <= 0) return 0;
    // With delay 1 and fadeTime 0.5, age 1.25 gives 1 - 0.25 / 0.5 = 0.5.
    return 1 - math::clamp01((age - delay) / fadeTime);
}

void FadeOut::start() {
    since_ = Time::time();
    meshes_.clear();
    WeaponsPlatform& platform = WeaponsPlatform::get();
    for (Component* r : platform.meshRenderers(object())) meshes_.emplace_back(Ref<Component>(r), platform.meshAlpha(*r));
}

void FadeOut::update() {
    const float k = strength(static_cast<float>(Time::time() - since_), Delay, FadeTime);
    WeaponsPlatform& platform = WeaponsPlatform::get();
    // Scales the alpha remembered at start, not the current one, which would compound the fade
    // every frame.
    for (auto& [r, alpha] : meshes_)
        if (Component* m = r.get()) platform.setMeshAlpha(*m, alpha * k);
}

void DeadTime::start() { Scene::current().destroy(&object(), LifeTime); }

}  // namespace kestrel
