#include "platform/render/sky_cover.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrel {

namespace {

// How far a horizontal ray from (x, z) inside the rectangle goes before it leaves it.
float exitDistance(float x, float z, float a, const Vec3& lo, const Vec3& hi) {
    const float ux = std::sin(a), uz = std::cos(a);
    float t = std::numeric_limits<float>::max();
    if (ux > 1e-6f) t = std::min(t, (hi.x - x) / ux);
    if (ux < -1e-6f) t = std::min(t, (lo.x - x) / ux);
    if (uz > 1e-6f) t = std::min(t, (hi.z - z) / uz);
    if (uz < -1e-6f) t = std::min(t, (lo.z - z) / uz);
    return t;
}

}  // namespace

float groundCoversBelow(const Vec3& eye, float azimuthFrom, float azimuthTo, const Vec3& boxMin, const Vec3& boxMax,
                        const GroundCeiling& ceiling, float nearPlane, float reach) {
    constexpr float kNone = -math::kPi * 0.5f;
    if (!ceiling || reach <= 0 || !(azimuthTo >= azimuthFrom) || azimuthTo - azimuthFrom >= math::kPi) return kNone;
    if (!(eye.x > boxMin.x && eye.x < boxMax.x && eye.z > boxMin.z && eye.z < boxMax.z)) return kNone;
    // The eye must be above the surface, and clear of it by more than the near plane
    // wherever a ray could meet it within the near plane (which would cut that pixel away).
    const float clear = std::max(2.0f * nearPlane, 1.0f);
    if (!(eye.y - clear >= ceiling(eye.x - clear, eye.z - clear, eye.x + clear, eye.z + clear))) return kNone;
    const float drop = eye.y - boxMin.y;  // to the lowest the ground goes
    if (!(drop > 0) || drop >= reach) return kNone;
    // How far the rays of these azimuths stay over the ground: the least of the exit
    // distances at both ends and, where an edge faces one of the azimuths between, the
    // distance straight to that edge (the nearest point of a straight edge).
    float edge = std::min(exitDistance(eye.x, eye.z, azimuthFrom, boxMin, boxMax),
                          exitDistance(eye.x, eye.z, azimuthTo, boxMin, boxMax));
    const float straight[4][2] = {{0.0f, boxMax.z - eye.z},
                                  {math::kPi * 0.5f, boxMax.x - eye.x},
                                  {math::kPi, eye.z - boxMin.z},
                                  {math::kPi * 1.5f, eye.x - boxMin.x}};
    for (const auto& [facing, distance] : straight)
        for (float turn : {-2.0f, 0.0f, 2.0f, 4.0f}) {
            const float a = facing + turn * math::kPi;
            if (a > azimuthFrom && a < azimuthTo) edge = std::min(edge, distance);
        }
    if (!(edge > 0)) return kNone;
    // Down to the lowest y within the edge (horizontally) and within reach (along the ray):
    // the ray meets the surface before either.
    return -std::max(std::atan2(drop, edge), std::asin(drop / reach));
}

}  // namespace kestrel
