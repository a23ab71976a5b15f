#include "platform/core/math.h"

#include <algorithm>
#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace kestrel {
namespace math {

float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }

float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }
Color lerp(const Color& a, const Color& b, float t) {
    t = clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Quat lerp(const Quat& a, const Quat& b, float t) {
    t = clamp01(t);
    Quat bb = glm::dot(a, b) < 0.0f ? -b : b;
    Quat r(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t);
    return normalize(r);
}

Quat slerp(const Quat& a, const Quat& b, float t) {
    t = clamp01(t);
    Quat bb = glm::dot(a, b) < 0.0f ? -b : b;
    return normalize(glm::slerp(a, bb, t));
}

Vec3 normalize(const Vec3& v) {
    float len = glm::length(v);
    if (len > kNormaliseEpsilon) return v / len;
    return kZero;
}

bool approxEqual(const Vec3& a, const Vec3& b) {
    Vec3 d = a - b;
    return glm::dot(d, d) < 1e-10f;
}

bool approxEqual(const Quat& a, const Quat& b) { return std::fabs(glm::dot(a, b)) > 1.0f - 1e-6f; }

float length(const Vec3& v) { return glm::length(v); }
float distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }
float dot(const Vec3& a, const Vec3& b) { return glm::dot(a, b); }
Vec3 cross(const Vec3& a, const Vec3& b) { return glm::cross(a, b); }

float angle(const Vec3& from, const Vec3& to) {
    float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denom < 1e-15f) return 0.0f;
    float c = clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(c) * kRad2Deg;
}

float angle(const Quat& a, const Quat& b) {
    float d = std::min(std::fabs(glm::dot(a, b)), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    Vec3 d = target - current;
    float len = glm::length(d);
    if (len <= maxDelta || len == 0.0f) return target;
    return current + d / len * maxDelta;
}

float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float a = angle(from, to);
    if (a == 0.0f) return to;
    return slerp(from, to, std::min(1.0f, maxDegrees / a));
}

Vec3 projectOnPlane(const Vec3& v, const Vec3& normal) {
    float sq = glm::dot(normal, normal);
    if (sq < 1e-15f) return v;
    return v - normal * (glm::dot(v, normal) / sq);
}

Quat angleAxis(float degrees, const Vec3& axis) {
    Vec3 n = normalize(axis);
    if (n == kZero) return kIdentity;
    return glm::angleAxis(degrees * kDeg2Rad, n);
}

Quat euler(float x, float y, float z) {
    // Applied right to left: z first, then x, then y. The product of the three
    // half-angle turns about up, right and forward, written out (the flight model
    // makes several a step).
    const float hx = x * (0.5f * kDeg2Rad), hy = y * (0.5f * kDeg2Rad), hz = z * (0.5f * kDeg2Rad);
    const float sx = std::sin(hx), cx = std::cos(hx), sy = std::sin(hy), cy = std::cos(hy);
    const float sz = std::sin(hz), cz = std::cos(hz);
    return normalize(Quat(cx * cy * cz + sx * sy * sz, sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz,
                          cx * cy * sz - sx * sy * cz));
}

Quat euler(const Vec3& d) { return euler(d.x, d.y, d.z); }

float wrapDegrees(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0.0f) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;  // fmod of a value just below 0 can round up to 360
    return r;
}

Vec3 eulerAngles(const Quat& qIn) {
    // With M = Ry * Rx * Rz: M[1][2] = -sin x, M[0][2] = sin y cos x, M[2][2] = cos y cos x,
    // M[1][0] = cos x sin z, M[1][1] = cos x cos z (row, column).
    glm::mat3 m = glm::mat3_cast(normalize(qIn));
    auto at = [&](int row, int col) { return m[col][row]; };  // glm is column-major
    float sx = clamp(-at(1, 2), -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else {
        // Looking straight up or down: z and y turn about the same axis; put it all in y.
        z = 0.0f;
        y = std::atan2(-at(2, 0), at(0, 0));
    }
    // Each angle is within half a turn either way: wrapDegrees without its fmod.
    auto wrap = [](float deg) {
        float r = deg < 0.0f ? deg + 360.0f : deg;
        if (r >= 360.0f) r -= 360.0f;
        return r;
    };
    return {wrap(x * kRad2Deg), wrap(y * kRad2Deg), wrap(z * kRad2Deg)};
}

Quat lookRotation(const Vec3& forwardIn, const Vec3& upIn) {
    Vec3 f = normalize(forwardIn);
    if (f == kZero) return kIdentity;
    Vec3 r = glm::cross(upIn, f);
    if (glm::dot(r, r) < 1e-12f) {
        // Forward parallel to up: any right that is perpendicular will do.
        r = glm::cross(std::fabs(f.x) < 0.9f ? kRight : kForward, f);
        r = glm::cross(f, r);
    }
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return normalize(glm::quat_cast(m));
}

Quat fromToRotation(const Vec3& from, const Vec3& to) {
    Vec3 a = normalize(from), b = normalize(to);
    if (a == kZero || b == kZero) return kIdentity;
    float d = glm::dot(a, b);
    if (d > 1.0f - 1e-6f) return kIdentity;
    if (d < -1.0f + 1e-6f) {
        Vec3 axis = glm::cross(kRight, a);
        if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(kUp, a);
        return glm::angleAxis(kPi, glm::normalize(axis));
    }
    Vec3 c = glm::cross(a, b);
    return normalize(Quat(1.0f + d, c.x, c.y, c.z));
}

Quat inverse(const Quat& q) { return glm::inverse(q); }

Quat normalize(const Quat& q) {
    float len = glm::length(q);
    if (len < 1e-12f) return kIdentity;
    return q / len;
}

Vec3 rotate(const Quat& q, const Vec3& v) { return q * v; }

float deltaAngle(float a, float b) {
    float d = wrapDegrees(b - a);
    return d > 180.0f ? d - 360.0f : d;
}

float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

}  // namespace math

std::string numberText(long long value) { return std::to_string(value); }

std::string floatText(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // printf's "%.7g", written by fmt: the per-frame log lines format a few floats
    // each, and printf's general path cost ~2,000 instructions a number. (Not
    // std::to_chars: some standard libraries, the browser's among them, lack it for floats.)
    char buf[48];
    const auto r = fmt::format_to_n(buf, sizeof buf, "{:.7g}", value);
    return std::string(buf, r.out);
}

}  // namespace kestrel
