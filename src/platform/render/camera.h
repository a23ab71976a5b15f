#pragma once
// Cameras and audio listeners.
//
// A Camera looks along its object's +z (forward) with +y up. Projection follows
// the screen: pixels with the origin at the bottom-left, viewport coordinates in
// [0, 1] across the screen, and z the distance along the view axis in world units
// (negative behind the camera). Points behind the camera come out mirrored
// through the centre, as a perspective divide by a negative depth gives: a point
// straight behind projects to the centre.
//
// Enabled cameras render in order of `depth` (lowest first); the first clears
// colour and depth, later ones draw over it clearing depth only.

#include "platform/core/component.h"
#include "platform/core/math.h"

#include <vector>

namespace kestrel {

struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};  // unit length
    Vec3 getPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees, (0, 180)
    float nearClipPlane = 0.3f;
    float farClipPlane = 2000.0f;
    float depth = 0.0f;

    // The enabled camera on an active object tagged "MainCamera", else the first
    // enabled one; null when there is none.
    static Camera* main();
    // The camera rendering now; after rendering, the last one drawn this frame
    // (which is what the GUI pass draws over). Null before the first render, when
    // no camera rendered, and once that camera is disabled or gone.
    static Camera* current();
    // Every enabled camera on an active object, in the order they went live.
    static const std::vector<Camera*>& allCameras();
    // Enabled cameras sorted by depth (stable: equal depths keep live order).
    static std::vector<Camera*> byDepth();

    Vec3 WorldToScreenPoint(const Vec3& world) const;
    Vec3 WorldToViewportPoint(const Vec3& world) const;
    Vec3 ViewportToScreenPoint(const Vec3& viewport) const;
    Vec3 ScreenToViewportPoint(const Vec3& screen) const;
    // The ray from the near plane through a screen point (x, y in pixels; z ignored).
    Ray ScreenPointToRay(const Vec3& screen) const;
    Ray ViewportPointToRay(const Vec3& viewport) const;
    // World point at a screen point (x, y pixels) and a view depth z.
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;

    // Width over height of the screen.
    float aspect() const;
    // World to view space (left-handed, +z ahead) and view to clip space (GL's
    // -1..1 depth). The renderer uses these; tests check them against the above.
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;

    // Renderer side.
    static void setCurrent(Camera* camera);

    ~Camera() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    float focal() const;  // 1 / tan(fov / 2)
};

// Marks the camera object whose ears the audio hears. Only a flag: the audio
// system reads the first enabled one (AudioListener::active()).
class AudioListener : public Component {
public:
    static AudioListener* active();
    static const std::vector<AudioListener*>& all();

    ~AudioListener() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
};

}  // namespace kestrel
