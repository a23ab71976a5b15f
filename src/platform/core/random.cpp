#include "platform/core/random.h"

#include <cmath>

namespace kestrel {

std::mt19937_64& Random::engine() {
    static std::mt19937_64 e(0x6b657374726c);  // a fixed default seed: runs repeat unless seeded otherwise
    return e;
}

std::mt19937_64& EffectsRandom::engine() {
    static std::mt19937_64 e(0x6566666563747321);
    return e;
}

void Random::seed(uint64_t s) {
    engine().seed(s);
    EffectsRandom::engine().seed(s ^ 0x9E3779B97F4A7C15ull);
}

// Draws are built from raw 64-bit outputs rather than std::uniform_*_distribution,
// whose results differ between standard libraries; a seeded run must repeat everywhere.
static double unit53() { return static_cast<double>(Random::engine()() >> 11) * (1.0 / 9007199254740992.0); }

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
    // Rejection sampling keeps the draw exactly uniform.
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t x;
    do x = engine()(); while (x >= limit);
    return static_cast<int>(lo + static_cast<int64_t>(x % span));
}

namespace {
float rangeOf(std::mt19937_64& e, float lo, float hi) {
    if (hi < lo) std::swap(lo, hi);
    double u = static_cast<double>(e() >> 11) * (1.0 / 9007199254740991.0);  // [0, 1] inclusive
    float r = static_cast<float>(lo + (static_cast<double>(hi) - lo) * u);
    return r > hi ? hi : (r < lo ? lo : r);
}

Vec3 insideUnitSphereOf(std::mt19937_64& e) {
    for (;;) {
        Vec3 p(rangeOf(e, -1.0f, 1.0f), rangeOf(e, -1.0f, 1.0f), rangeOf(e, -1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}
}  // namespace

float Random::range(float lo, float hi) { return rangeOf(engine(), lo, hi); }
float EffectsRandom::range(float lo, float hi) { return rangeOf(engine(), lo, hi); }

float Random::value() { return range(0.0f, 1.0f); }

Quat Random::rotationUniform() {
    // Shoemake's method: uniform over the 3-sphere of unit quaternions.
    double u1 = unit53(), u2 = unit53(), u3 = unit53();
    double a = std::sqrt(1.0 - u1), b = std::sqrt(u1);
    double t2 = 2.0 * M_PI * u2, t3 = 2.0 * M_PI * u3;
    Quat q(static_cast<float>(b * std::cos(t3)), static_cast<float>(a * std::sin(t2)),
           static_cast<float>(a * std::cos(t2)), static_cast<float>(b * std::sin(t3)));
    return math::normalize(q);
}

Vec3 Random::insideUnitSphere() { return insideUnitSphereOf(engine()); }
Vec3 EffectsRandom::insideUnitSphere() { return insideUnitSphereOf(engine()); }

Vec2 Random::insideUnitCircle() {
    for (;;) {
        Vec2 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

}  // namespace kestrel
