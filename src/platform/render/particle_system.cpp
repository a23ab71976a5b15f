/*
 * Simulates particles on the CPU and hands out their current size and colour for drawing. Both
 * ways of emitting, the burst or count asked for at once and the steady rate worked out in the
 * update, end in one routine that places new particles along a path and respects the cap. Each
 * update first ages and moves the live particles, then emits, so a new particle is not aged until
 * the next frame. The emitter's position from the previous update is the start of that path, and
 * it is forgotten on enable.
 */
#include "platform/render/particle_system.h"

#include "platform/core/random.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/render/live_list.h"
#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

// Copies the settings and the preset name only. The copy starts with no live particles, not
// playing and with no last position, so it does not inherit a half-finished effect; it has to be
// played itself, by start() or by a caller. A new setting must be added to this list, or copies
// silently fall back to its default.
ParticleSystem::ParticleSystem(const ParticleSystem& o)
    : Component(o),
      rate(o.rate),
      burst(o.burst),
      duration(o.duration),
      lifetime(o.lifetime),
      lifetimeVariation(o.lifetimeVariation),
      speed(o.speed),
      speedVariation(o.speedVariation),
      spread(o.spread),
      radius(o.radius),
      gravity(o.gravity),
      drag(o.drag),
      startSize(o.startSize),
      endSize(o.endSize),
      startColour(o.startColour),
      endColour(o.endColour),
      additive(o.additive),
      playOnAwake(o.playOnAwake),
      maxParticles(o.maxParticles),
      preset_(o.preset_) {}

const std::vector<ParticleSystem*>& ParticleSystem::all() { return LiveList<ParticleSystem>::items(); }

ParticleSystem::~ParticleSystem() { LiveList<ParticleSystem>::remove(this); }

void ParticleSystem::onEnable() {
    LiveList<ParticleSystem>::add(this);
    // The object may have been moved while disabled. Without this reset the first update would
    // spread its particles in a streak from the old place to the new one.
    hasLastPosition_ = false;
}

void ParticleSystem::onDisable() { LiveList<ParticleSystem>::remove(this); }

void ParticleSystem::start() {
    if (playOnAwake) Play();
}

void ParticleSystem::Play() {
    // A second call while emitting neither restarts the clock nor repeats the burst. Once Stop or
    // the duration has ended emission, a call starts over from zero and fires the burst again.
    if (playing_) return;
    playing_ = true;
    playTime_ = 0;
    emitCarry_ = 0;
    if (burst > 0) Emit(burst);
}

void ParticleSystem::Stop() { playing_ = false; }

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int n) {
    Vec3 p = transform().position();
    emitAlong(n, p, p);
}

namespace {
// A run that can make no picture (a renderer without GL: headless) never shows a
// particle, so it makes none; the systems keep their clocks and settings all the same.
bool runShowsParticles() {
    const Renderer* r = Renderer::current();
    // With no renderer at all the particles are still simulated; only a renderer that lacks GL
    // turns them off.
    return !r || r->hasGl();
}
}  // namespace

void ParticleSystem::emitAlong(int n, const Vec3& from, const Vec3& to) {
    if (!runShowsParticles()) return;
    const int cap = std::clamp(maxParticles, 0, kParticleLimit);
    // The cap can be lowered while more particles than that are alive. The room is then zero, not
    // negative, and nothing is emitted until enough of them have died.
    const int room = std::max(0, cap - static_cast<int>(particles_.size()));
    n = std::min(n, room);
    if (n <= 0) return;
    const Transform& t = transform();
    const Quat q = t.rotation();
    const float cosSpread = std::cos(math::clamp(spread, 0.0f, 180.0f) * math::kDeg2Rad);
    for (int i = 0; i < n; ++i) {
        Particle pt;
        // Spaces the particles evenly and ends exactly on `to`: four of them sit at 0.25, 0.5,
        // 0.75 and 1 of the way. The start is left out because the previous frame's path ended
        // there. A single particle goes to `to`.
        const float along = n > 1 ? static_cast<float>(i + 1) / n : 1.0f;
        pt.position = glm::mix(from, to, along);
        if (radius > 0) pt.position += EffectsRandom::insideUnitSphere() * radius;
        // Uniform direction in the cone about local +z.
        const float z = EffectsRandom::range(cosSpread, 1.0f);
        // Equal steps of z cut equal areas from a sphere, so a uniform z with a uniform angle
        // spreads directions evenly instead of crowding them at the axis. A spread of 180 degrees
        // gives z from -1 to 1, the whole sphere.
        const float phi = EffectsRandom::range(0.0f, 2.0f * math::kPi);
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const Vec3 dir = q * Vec3(r * std::cos(phi), r * std::sin(phi), z);
        pt.velocity = dir * speed * (1.0f + EffectsRandom::range(-speedVariation, speedVariation));
        // The floor keeps the lifetime above zero even with a variation of 1 or more; sizeOf and
        // colourOf divide by it.
        pt.lifetime = std::max(0.01f, lifetime * (1.0f + EffectsRandom::range(-lifetimeVariation, lifetimeVariation)));
        pt.sizeScale = EffectsRandom::range(0.75f, 1.25f);
        pt.spin = EffectsRandom::range(0.0f, 2.0f * math::kPi);
        particles_.push_back(pt);
    }
}

void ParticleSystem::update() {
    const float dt = Time::deltaTime();
    // Where nothing is shown the clocks go on, but the emitter's place (a world pose
    // worked out afresh on a moving jet) is not needed.
    const bool emits = runShowsParticles();
    const Vec3 here = emits ? transform().position() : Vec3(0);
    const Vec3 from = hasLastPosition_ ? lastPosition_ : here;

    // Age and move what is alive.
    if (dt > 0) {
        // The exponential makes the damping independent of the frame rate: two steps of 0.01 s
        // slow a particle as much as one of 0.02 s.
        const float dragFactor = drag > 0 ? std::exp(-drag * dt) : 1.0f;
        // Survivors are moved down over the dead in one pass, which keeps their order and needs no
        // erase per particle. `w` never passes `i`, so nothing unread is overwritten.
        size_t w = 0;
        for (size_t i = 0; i < particles_.size(); ++i) {
            Particle p = particles_[i];
            p.age += dt;
            if (p.age >= p.lifetime) continue;
            p.velocity.y -= gravity * dt;
            p.velocity *= dragFactor;
            p.position += p.velocity * dt;
            particles_[w++] = p;
        }
        particles_.resize(w);
    }

    if (playing_) {
        playTime_ += dt;
        float span = dt;
        if (duration > 0 && playTime_ >= duration) {
            // Only the part of the frame before the end emits. With a duration of 0.1, a clock at
            // 0.09 and a dt of 0.02, the clock reaches 0.11 and the span is 0.01.
            span = std::max(0.0f, dt - (playTime_ - duration));
            playing_ = false;
        }
        // Bounded so an absurd rate from content cannot overflow the count.
        emitCarry_ = std::min(emitCarry_ + std::max(0.0f, rate) * span, static_cast<float>(kParticleLimit));
        // Whole particles are emitted and the fraction is carried on. At 40 per second and a dt of
        // 0.02 each frame owes 0.8: the first emits none, the second reaches 1.6, emits one and
        // keeps 0.6.
        const int n = static_cast<int>(emitCarry_);
        emitCarry_ -= static_cast<float>(n);
        if (n > 0) emitAlong(n, from, here);
    }
    lastPosition_ = here;
    // When nothing is shown `here` is only a zero placeholder, so it must not become the start of
    // a later path.
    hasLastPosition_ = emits;
}

float ParticleSystem::sizeOf(const Particle& p) const {
    const float t = math::clamp01(p.age / p.lifetime);
    return (startSize + (endSize - startSize) * t) * p.sizeScale;
}

Color ParticleSystem::colourOf(const Particle& p) const {
    return math::lerp(startColour, endColour, p.age / p.lifetime);
}

void ParticleSystem::applyPreset(ParticlePreset preset) {
    switch (preset) {
        case ParticlePreset::Fire:
            preset_ = "fire";
            rate = 40, burst = 0, duration = 0, lifetime = 0.8f, lifetimeVariation = 0.3f;
            speed = 2.5f, speedVariation = 0.4f, spread = 20, radius = 0.4f, gravity = -3.0f, drag = 0.5f;
            startSize = 1.2f, endSize = 0.3f;
            startColour = {1.0f, 0.75f, 0.25f, 0.9f}, endColour = {0.9f, 0.15f, 0.02f, 0.0f};
            additive = true;
            break;
        case ParticlePreset::Smoke:
            preset_ = "smoke";
            rate = 12, burst = 0, duration = 0, lifetime = 3.0f, lifetimeVariation = 0.3f;
            speed = 1.5f, speedVariation = 0.5f, spread = 25, radius = 0.5f, gravity = -1.0f, drag = 0.3f;
            startSize = 1.0f, endSize = 5.0f;
            startColour = {0.25f, 0.24f, 0.23f, 0.6f}, endColour = {0.45f, 0.45f, 0.45f, 0.0f};
            additive = false;
            break;
        case ParticlePreset::Trail:
            preset_ = "trail";
            rate = 60, burst = 0, duration = 0, lifetime = 1.2f, lifetimeVariation = 0.2f;
            speed = 0.3f, speedVariation = 0.5f, spread = 180, radius = 0.05f, gravity = 0, drag = 1.0f;
            startSize = 0.4f, endSize = 2.0f;
            startColour = {0.95f, 0.95f, 0.95f, 0.7f}, endColour = {0.8f, 0.8f, 0.8f, 0.0f};
            additive = false;
            break;
        case ParticlePreset::Explosion:
            preset_ = "explosion";
            rate = 0, burst = 60, duration = 0.1f, lifetime = 1.0f, lifetimeVariation = 0.4f;
            speed = 12.0f, speedVariation = 0.6f, spread = 180, radius = 0.5f, gravity = -1.0f, drag = 3.0f;
            startSize = 2.5f, endSize = 6.0f;
            startColour = {1.0f, 0.8f, 0.3f, 1.0f}, endColour = {0.5f, 0.1f, 0.02f, 0.0f};
            additive = true;
            break;
        case ParticlePreset::MuzzleFlash:
            preset_ = "muzzleFlash";
            rate = 0, burst = 6, duration = 0.05f, lifetime = 0.06f, lifetimeVariation = 0.3f;
            speed = 8.0f, speedVariation = 0.3f, spread = 10, radius = 0, gravity = 0, drag = 0;
            startSize = 0.8f, endSize = 0.2f;
            startColour = {1.0f, 0.9f, 0.5f, 1.0f}, endColour = {1.0f, 0.5f, 0.1f, 0.0f};
            additive = true;
            break;
    }
    // Raises a small cap to 200 but leaves a larger one alone. The fullest preset, trail, keeps
    // about 60 * 1.2 = 72 particles alive.
    maxParticles = std::max(maxParticles, 200);
}

bool ParticleSystem::applyPreset(std::string_view name) {
    if (name == "fire") applyPreset(ParticlePreset::Fire);
    else if (name == "smoke") applyPreset(ParticlePreset::Smoke);
    else if (name == "trail") applyPreset(ParticlePreset::Trail);
    else if (name == "explosion") applyPreset(ParticlePreset::Explosion);
    else if (name == "muzzleFlash") applyPreset(ParticlePreset::MuzzleFlash);
    else return false;
    return true;
}

}  // namespace kestrel
