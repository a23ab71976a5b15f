#pragma once
// Position, rotation and scale of a scene object, local to its parent.
//
// World position, rotation and scale are computed from the parent chain when
// first read after a write and kept until the next write to this transform or an
// ancestor (a write marks the subtree below it; a subtree already marked is not
// walked again). The kept values are the ones the chain gives, to the bit. Writing
// a world value solves for the local one. Scale is local only: world scale is the
// product down the chain and is exact for uniform scales.

#include "platform/core/math.h"

#include <cstdint>

namespace kestrel {

class SceneObject;

enum class Space { Self, World };

class Transform {
public:
    explicit Transform(SceneObject* owner) : owner_(owner) {}

    SceneObject& object() const { return *owner_; }
    Transform* parent() const;

    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p);
    void setLocalRotation(const Quat& q);
    void setLocalScale(const Vec3& s);
    Vec3 localEulerAngles() const { return math::eulerAngles(localRotation_); }
    void setLocalEulerAngles(const Vec3& e) { setLocalRotation(math::euler(e)); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void setPosition(const Vec3& p);
    void setRotation(const Quat& q);
    void setPositionAndRotation(const Vec3& p, const Quat& q);
    Vec3 eulerAngles() const { return math::eulerAngles(rotation()); }
    void setEulerAngles(const Vec3& e) { setRotation(math::euler(e)); }

    Vec3 forward() const { return rotation() * math::kForward; }
    Vec3 up() const { return rotation() * math::kUp; }
    Vec3 right() const { return rotation() * math::kRight; }
    // Turns the object so its forward axis is `f` (world up kept as up).
    void setForward(const Vec3& f) { setRotation(math::lookRotation(f, math::kUp)); }

    // Local point -> world point (scale, rotation, position, up the chain).
    Vec3 transformPoint(const Vec3& p) const;
    Vec3 inverseTransformPoint(const Vec3& p) const;
    // Directions are only rotated.
    Vec3 transformDirection(const Vec3& d) const { return rotation() * d; }
    Vec3 inverseTransformDirection(const Vec3& d) const { return math::inverse(rotation()) * d; }
    // Vectors are rotated and scaled, not moved.
    Vec3 transformVector(const Vec3& v) const;
    Vec3 inverseTransformVector(const Vec3& v) const;

    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const;

    void translate(const Vec3& delta, Space space = Space::Self);
    // Rotates by Euler angles about the object's own axes (Self) or the world's.
    void rotate(const Vec3& eulerDegrees, Space space = Space::Self);
    void rotate(const Vec3& axis, float degrees, Space space = Space::Self);
    void rotateAround(const Vec3& point, const Vec3& axis, float degrees);
    // Turns forward towards `target` with the given world up.
    void lookAt(const Vec3& target, const Vec3& worldUp = math::kUp);

    // Bumped on every write to this transform; an ancestor's write does not bump it.
    uint32_t version() const { return version_; }

    // The scene calls this when the object moves under another parent: the kept
    // world values of it and its subtree are stale.
    void hierarchyChanged() { invalidate(); }

private:
    void invalidate();
    void refresh() const;

    SceneObject* owner_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    uint32_t version_ = 0;
    // No offset, turn or scale of its own: the point and vector mappings pass through it
    // (a scene's grouping objects, the jets' parent among them).
    bool identity_ = true;
    void noteIdentity() {
        identity_ = localPosition_ == Vec3{0, 0, 0} && localRotation_ == Quat{1, 0, 0, 0} &&
                    localScale_ == Vec3{1, 1, 1};
    }
    // Kept world values; valid while !stale_. A stale transform's subtree is all stale.
    mutable bool stale_ = true;
    mutable Vec3 worldPosition_{0, 0, 0};
    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable Vec3 worldScale_{1, 1, 1};
};

}  // namespace kestrel
