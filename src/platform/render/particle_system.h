#pragma once
// CPU particle systems drawn as camera-facing billboards.
//
// Particles live in world space: a moving emitter leaves them behind (trails,
// smoke). Emission is `rate` particles per second of scaled time plus `burst`
// particles at Play; a moving emitter spreads the particles of a frame along the
// path it flew, so a fast missile leaves an unbroken trail. Simulation runs in the
// update hook with scaled time, so a paused game freezes its smoke. Cost: about
// 40 ns per live particle per frame; every system shares two draw calls (blended
// and additive).

#include "platform/core/component.h"
#include "platform/core/math.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

enum class ParticlePreset { Fire, Smoke, Trail, Explosion, MuzzleFlash };

class ParticleSystem : public Component {
public:
    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age = 0;
        float lifetime = 1;
        float sizeScale = 1;  // per-particle variation of the size curve
        float spin = 0;       // billboard rotation, radians
    };

    float rate = 10.0f;           // particles per second while playing; 0 emits none
    int burst = 0;                // particles emitted at once on Play
    float duration = 0.0f;        // seconds of emission after Play; 0: until Stop
    float lifetime = 1.5f;        // seconds
    float lifetimeVariation = 0.3f;  // fraction: each particle lives lifetime * (1 ± this)
    float speed = 2.0f;           // m/s at emission
    float speedVariation = 0.5f;  // fraction
    float spread = 15.0f;         // half-angle in degrees of the emission cone about forward; 180: all round
    float radius = 0.0f;          // emission sphere around the object, metres
    float gravity = 0.0f;         // m/s² downward; negative rises (hot smoke)
    float drag = 0.0f;            // per second: velocity shrinks by this fraction each second
    float startSize = 0.5f;       // metres across
    float endSize = 1.5f;
    Color startColour{1, 1, 1, 1};
    Color endColour{1, 1, 1, 0};
    bool additive = false;        // glows (fire, flashes) instead of covering (smoke)
    bool playOnAwake = true;
    int maxParticles = 1000;      // live at once; never more than kParticleLimit

    static constexpr int kParticleLimit = 100000;

    // Starts emitting (and fires the burst) unless already emitting.
    void Play();
    // Stops emitting; live particles fade out over their lifetime.
    void Stop();
    // Removes every live particle.
    void Clear();
    // Emitting: from Play until Stop, or until `duration` has run out.
    bool isPlaying() const { return playing_; }
    // Emits n particles now.
    void Emit(int n);

    void applyPreset(ParticlePreset preset);
    // "fire", "smoke", "trail", "explosion", "muzzleFlash"; false for another name.
    bool applyPreset(std::string_view name);
    const std::string& presetName() const { return preset_; }

    const std::vector<Particle>& particles() const { return particles_; }
    size_t particleCount() const { return particles_.size(); }
    // Size and colour of a particle now (the renderer draws these).
    float sizeOf(const Particle& p) const;
    Color colourOf(const Particle& p) const;

    static const std::vector<ParticleSystem*>& all();

    ParticleSystem() = default;
    ParticleSystem(const ParticleSystem& o);
    ~ParticleSystem() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    void emitAlong(int n, const Vec3& from, const Vec3& to);

    std::vector<Particle> particles_;
    std::string preset_;
    bool playing_ = false;
    float playTime_ = 0;      // seconds since Play
    float emitCarry_ = 0;     // fraction of a particle owed from earlier frames
    Vec3 lastPosition_{0, 0, 0};
    bool hasLastPosition_ = false;
};

}  // namespace kestrel
