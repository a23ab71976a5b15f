#pragma once
// The game's vector and rotation conventions, as a thin layer on glm.
//
// World space is left-handed: +x right, +y up, +z forward. Rotations are unit
// quaternions. glm's quaternion algebra is handedness-neutral (it is the same
// formula either way); what makes the space left-handed is how we read the axes
// and how Euler angles and look rotations are built, which is done here and
// nowhere else. A positive rotation about +y turns +z towards +x; about +x it
// turns +z towards -y (nose down); about +z it turns +x towards +y.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace kestrel {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
// Below this length a vector has no direction and normalises to zero.
inline constexpr float kNormaliseEpsilon = 0.00001f;

// Balances and counters are 32-bit: a sum past the range stops at its end instead of
// wrapping (a wrapped coin balance turns negative and the wallet's clamp then wipes it).
constexpr int32_t addSaturating(int32_t a, int64_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(a) + b, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

inline const Vec3 kZero{0, 0, 0};
inline const Vec3 kOne{1, 1, 1};
inline const Vec3 kUp{0, 1, 0};
inline const Vec3 kDown{0, -1, 0};
inline const Vec3 kForward{0, 0, 1};
inline const Vec3 kBack{0, 0, -1};
inline const Vec3 kRight{1, 0, 0};
inline const Vec3 kLeft{-1, 0, 0};
inline const Quat kIdentity{1, 0, 0, 0};

float clamp(float v, float lo, float hi);
float clamp01(float v);

// a + (b - a) * clamp01(t).
float lerp(float a, float b, float t);
Vec3 lerp(const Vec3& a, const Vec3& b, float t);
Color lerp(const Color& a, const Color& b, float t);
// Normalised linear interpolation along the shorter arc, t clamped to [0, 1].
Quat lerp(const Quat& a, const Quat& b, float t);
// Spherical interpolation along the shorter arc, t clamped to [0, 1].
Quat slerp(const Quat& a, const Quat& b, float t);

// Zero vector when the length is kNormaliseEpsilon or less.
Vec3 normalize(const Vec3& v);
// Vectors are equal when their squared distance is below 1e-10.
bool approxEqual(const Vec3& a, const Vec3& b);
// Rotations are equal when they turn vectors the same way (within 1e-6 of |dot| = 1).
bool approxEqual(const Quat& a, const Quat& b);

float length(const Vec3& v);
float distance(const Vec3& a, const Vec3& b);
float dot(const Vec3& a, const Vec3& b);
Vec3 cross(const Vec3& a, const Vec3& b);
// Unsigned angle in degrees between two directions, 0 when either is zero.
float angle(const Vec3& from, const Vec3& to);
// Unsigned angle in degrees between two rotations.
float angle(const Quat& a, const Quat& b);
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);
float moveTowards(float current, float target, float maxDelta);
// Rotates `from` towards `to` by at most maxDegrees.
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees);
// Projection of v on the plane with the given normal.
Vec3 projectOnPlane(const Vec3& v, const Vec3& normal);

// Rotation by z degrees about z, then x about x, then y about y.
Quat euler(float x, float y, float z);
Quat euler(const Vec3& degrees);
// Euler angles of q in degrees, each in [0, 360), such that euler(result) == q.
Vec3 eulerAngles(const Quat& q);
// Rotation of `degrees` about `axis` (normalised here).
Quat angleAxis(float degrees, const Vec3& axis);
// Rotation whose forward (+z) is `forward` and whose up lies in the plane of
// `forward` and `up`. Identity when forward is zero; when forward is parallel
// to up the rotation keeps forward and picks any up.
Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
// Shortest rotation carrying direction `from` onto `to`.
Quat fromToRotation(const Vec3& from, const Vec3& to);
Quat inverse(const Quat& q);
Quat normalize(const Quat& q);
// Rotates v by q.
Vec3 rotate(const Quat& q, const Vec3& v);

// Degrees wrapped into [0, 360).
float wrapDegrees(float deg);
// Signed difference b - a wrapped into (-180, 180].
float deltaAngle(float a, float b);
float lerpAngle(float a, float b, float t);

}  // namespace math

// Plain decimal form of an integer: no grouping, '-' when negative.
std::string numberText(long long value);
// General format with at most seven significant digits: 66.66666, 87.5, 100.
std::string floatText(float value);

}  // namespace kestrel
