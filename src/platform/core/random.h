#pragma once
// The one random source of the game. Everything random draws from it, so a run
// with a fixed seed and fixed frame time repeats frame for frame.
//
// What is only seen (particles) draws from EffectsRandom, a stream of its own that
// Random::seed seeds too: what is drawn never changes what is simulated, so a run
// that draws nothing (headless) plays the same battle as one that draws it all.

#include "platform/core/math.h"

#include <cstdint>
#include <random>

namespace kestrel {

class Random {
public:
    static void seed(uint64_t seed);
    // Uniform integer in [lo, hi); lo when hi <= lo.
    static int range(int lo, int hi);
    // Uniform float in [lo, hi] (either order).
    static float range(float lo, float hi);
    // Uniform in [0, 1].
    static float value();
    // A rotation drawn uniformly over all rotations.
    static Quat rotationUniform();
    // A point drawn uniformly inside the unit sphere.
    static Vec3 insideUnitSphere();
    static Vec2 insideUnitCircle();

    static std::mt19937_64& engine();
};

class EffectsRandom {
public:
    // As Random's.
    static float range(float lo, float hi);
    static Vec3 insideUnitSphere();

    static std::mt19937_64& engine();
};

}  // namespace kestrel
