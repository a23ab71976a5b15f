/*
 * Keeps lists of the live cameras and audio listeners, and converts points between world, viewport
 * and screen space. Components join their list in onEnable and leave it in onDisable, onDestroy
 * and the destructor, so the raw pointers held there don't outlast them. The point conversions use
 * the transform and focal() directly, while the renderer's view and projection matrices are built
 * separately, so a change to one side must be matched in the other.
 */
#include "platform/render/camera.h"

#include "platform/core/ref.h"
#include "platform/core/scene_object.h"
#include "platform/core/screen.h"
#include "platform/core/transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {
std::vector<Camera*>& liveCameras() {
    static std::vector<Camera*> v;
    return v;
}
Ref<Camera>& currentCamera() {
    static Ref<Camera> r;
    return r;
}
std::vector<AudioListener*>& liveListeners() {
    static std::vector<AudioListener*> v;
    return v;
}
template <class T>
void removeFrom(std::vector<T*>& v, T* p) {
    // Keeps the order of the rest and does nothing when p is absent, so leaving the list several
    // times over is harmless.
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

// Depth along the view axis never divides as exactly zero: a point in the
// camera's plane projects far off to the side, not to NaN.
float safeDepth(float z) {
    constexpr float kMin = 1e-6f;
    if (std::abs(z) >= kMin) return z;
    // Keeps the sign, so a point just behind the camera still comes out mirrored; exact zero
    // counts as in front.
    return z < 0 ? -kMin : kMin;
}
}  // namespace

Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : liveCameras()) {
        if (!c->isActiveAndEnabled()) continue;
        // A tagged camera wins at once, even if an untagged one went live earlier.
        if (c->object().compareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

Camera* Camera::current() {
    Camera* c = currentCamera().get();
    // The reference isn't cleared while the camera is disabled, so the same camera is current
    // again once re-enabled.
    return c && c->isActiveAndEnabled() ? c : nullptr;
}
void Camera::setCurrent(Camera* camera) { currentCamera() = Ref<Camera>(camera); }

const std::vector<Camera*>& Camera::allCameras() { return liveCameras(); }

std::vector<Camera*> Camera::byDepth() {
    std::vector<Camera*> v;
    for (Camera* c : liveCameras())
        if (c->isActiveAndEnabled()) v.push_back(c);
    std::stable_sort(v.begin(), v.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return v;
}

Camera::~Camera() { removeFrom(liveCameras(), this); }

void Camera::onEnable() {
    auto& v = liveCameras();
    // A second entry would make byDepth return the camera twice.
    if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
}
void Camera::onDisable() { removeFrom(liveCameras(), this); }
void Camera::onDestroy() { removeFrom(liveCameras(), this); }

float Camera::aspect() const { return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()); }

float Camera::focal() const {
    // The clamp keeps the tangent above zero and finite. At 60 degrees the result is about 1.732.
    float fov = math::clamp(fieldOfView, 0.01f, 179.0f);
    return 1.0f / std::tan(fov * 0.5f * math::kDeg2Rad);
}

// Turns the point into view space, divides by depth and maps -1..1 to 0..1. With focal 1 and
// aspect 2, view point (2, 1, 2) lands at (0.75, 0.75).
Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    const Transform& t = transform();
    Vec3 v = math::inverse(t.rotation()) * (world - t.position());
    const float z = safeDepth(v.z);
    const float f = focal();
    // The depth returned is the true one, not the adjusted divisor, so callers can still tell
    // points behind the camera by its sign.
    return {0.5f + 0.5f * (v.x * f / aspect()) / z, 0.5f + 0.5f * (v.y * f) / z, v.z};
}

Vec3 Camera::ViewportToScreenPoint(const Vec3& p) const {
    return {p.x * Screen::width(), p.y * Screen::height(), p.z};
}

Vec3 Camera::ScreenToViewportPoint(const Vec3& p) const {
    return {p.x / Screen::width(), p.y / Screen::height(), p.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

// Undoes the projection: with focal 1 and aspect 2, (0.75, 0.75) gives the view direction (1, 0.5,
// 1).
Ray Camera::ViewportPointToRay(const Vec3& p) const {
    const float f = focal();
    // Direction in view space through the point at depth 1.
    Vec3 d((2.0f * p.x - 1.0f) * aspect() / f, (2.0f * p.y - 1.0f) / f, 1.0f);
    const Transform& t = transform();
    const Quat q = t.rotation();
    Ray r;
    // Uses d before normalizing: its depth is 1, so scaling by the near distance reaches the near
    // plane at every pixel, not a sphere around the camera.
    r.origin = t.position() + q * (d * nearClipPlane);
    r.direction = glm::normalize(q * d);
    return r;
}

Ray Camera::ScreenPointToRay(const Vec3& screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
    const Vec3 p = ScreenToViewportPoint(screen);
    const float f = focal();
    // Scaled by the depth p.z, which is measured along the view axis and not along the ray; depth
    // 0 gives the camera's own position.
    Vec3 d((2.0f * p.x - 1.0f) * aspect() / f * p.z, (2.0f * p.y - 1.0f) / f * p.z, p.z);
    const Transform& t = transform();
    return t.position() + t.rotation() * d;
}

Mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    // Translation applies first, then the inverse rotation. The object's scale is left out, as in
    // WorldToViewportPoint.
    return glm::mat4_cast(math::inverse(t.rotation())) * glm::translate(Mat4(1.0f), -t.position());
}

Mat4 Camera::projectionMatrix() const {
    // The same limits as in focal(), so that drawn and projected points agree at extreme angles.
    float fov = math::clamp(fieldOfView, 0.01f, 179.0f) * math::kDeg2Rad;
    float n = std::max(nearClipPlane, 1e-4f);
    // Far stays beyond near, as the matrix divides by their difference: near 0.3 forces far to at
    // least 0.3003.
    float fa = std::max(farClipPlane, n * 1.001f);
    return glm::perspectiveLH_NO(fov, aspect(), n, fa);
}

AudioListener* AudioListener::active() {
    // With several enabled listeners, the one that went live first is heard.
    for (AudioListener* l : liveListeners())
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}
const std::vector<AudioListener*>& AudioListener::all() { return liveListeners(); }
AudioListener::~AudioListener() { removeFrom(liveListeners(), this); }
void AudioListener::onEnable() {
    auto& v = liveListeners();
    if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
}
void AudioListener::onDisable() { removeFrom(liveListeners(), this); }
void AudioListener::onDestroy() { removeFrom(liveListeners(), this); }

}  // namespace kestrel
