/*
 * Local position, rotation and scale are the stored truth here, and the world pose is a cache
 * filled on demand. Setters write local values, bump version_ and call invalidate(), which marks
 * the subtree stale and reports the movement; position(), rotation() and lossyScale() go through
 * refresh() first. World-space setters convert into the parent's space and then do the same.
 * Point, vector and matrix conversions walk up the parents' local values and do not use the cache.
 */
#include "platform/core/transform.h"

#include "platform/core/scene_object.h"

#include <glm/gtc/matrix_transform.hpp>

namespace kestrel {

namespace {
// An axis scaled to 0 cannot be undone, so it gives 0 instead of infinity or NaN.
Vec3 safeDivide(const Vec3& v, const Vec3& s) {
    auto d = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
    return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}
}  // namespace

Transform* Transform::parent() const {
    SceneObject* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}

// Relies on a stale transform having no fresh descendant, which refresh() keeps by freshening
// parents first. Repeated writes between two reads therefore stop at once, and noteMoved() is
// called for the first of them alone.
void Transform::invalidate() {
    if (stale_) return;  // its subtree is stale already
    stale_ = true;
    owner_->noteMoved();
    for (const auto& ch : owner_->children()) ch->transform().invalidate();
}

void Transform::refresh() const {
    if (!stale_) return;
    if (const Transform* p = parent()) {
        // The parent's cached rotation and scale are read directly below, so they must be brought
        // up to date first.
        p->refresh();
        worldPosition_ = p->transformPoint(localPosition_);
        worldRotation_ = math::normalize(p->worldRotation_ * localRotation_);
        // A plain per-axis product: 2 over 3 gives 6. It cannot express the skew of a rotated
        // child under an unevenly scaled parent, which localToWorldMatrix() does keep.
        worldScale_ = p->worldScale_ * localScale_;
    } else {
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    stale_ = false;
}

void Transform::setLocalPosition(const Vec3& p) {
    localPosition_ = p;
    noteIdentity();
    ++version_;
    invalidate();
}

void Transform::setLocalRotation(const Quat& q) {
    localRotation_ = math::normalize(q);
    noteIdentity();
    ++version_;
    invalidate();
}

void Transform::setLocalScale(const Vec3& s) {
    localScale_ = s;
    noteIdentity();
    ++version_;
    invalidate();
}

Vec3 Transform::position() const {
    refresh();
    return worldPosition_;
}

Quat Transform::rotation() const {
    refresh();
    return worldRotation_;
}

Vec3 Transform::lossyScale() const {
    refresh();
    return worldScale_;
}

void Transform::setPosition(const Vec3& pos) {
    const Transform* p = parent();
    // Under an unrotated parent at x 10 with scale 2, world x 14 is stored as local 2.
    setLocalPosition(p ? p->inverseTransformPoint(pos) : pos);
}

void Transform::setRotation(const Quat& q) {
    const Transform* p = parent();
    // World rotation is parent times local, so the parent's inverse goes on the left.
    setLocalRotation(p ? math::inverse(p->rotation()) * q : q);
}

void Transform::setPositionAndRotation(const Vec3& pos, const Quat& q) {
    // setPosition then setRotation, with one bump and one pass over the subtree (the
    // physics writes every moving body's pose this way each step).
    if (const Transform* p = parent()) {
        localPosition_ = p->inverseTransformPoint(pos);
        localRotation_ = math::normalize(math::inverse(p->rotation()) * q);
    } else {
        localPosition_ = pos;
        localRotation_ = math::normalize(q);
    }
    noteIdentity();
    ++version_;
    invalidate();
}

Vec3 Transform::transformPoint(const Vec3& pt) const {
    // Scale, then rotation, then offset; the result is in the parent's space and the parent
    // carries it on upward.
    Vec3 local = identity_ ? pt : localPosition_ + localRotation_ * (localScale_ * pt);
    const Transform* p = parent();
    return p ? p->transformPoint(local) : local;
}

Vec3 Transform::inverseTransformPoint(const Vec3& pt) const {
    const Transform* p = parent();
    // The outermost parent is undone first, then this transform's own steps in reverse order.
    Vec3 inParent = p ? p->inverseTransformPoint(pt) : pt;
    if (identity_) return inParent;
    return safeDivide(math::inverse(localRotation_) * (inParent - localPosition_), localScale_);
}

Vec3 Transform::transformVector(const Vec3& v) const {
    // No offset is added, as a vector has no place, but scale still changes its length.
    Vec3 local = identity_ ? v : localRotation_ * (localScale_ * v);
    const Transform* p = parent();
    return p ? p->transformVector(local) : local;
}

Vec3 Transform::inverseTransformVector(const Vec3& v) const {
    const Transform* p = parent();
    Vec3 inParent = p ? p->inverseTransformVector(v) : v;
    if (identity_) return inParent;
    return safeDivide(math::inverse(localRotation_) * inParent, localScale_);
}

Mat4 Transform::localToWorldMatrix() const {
    // Matrices apply from right to left, so this is the same scale, rotation, offset order as
    // transformPoint().
    Mat4 m = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
             glm::scale(Mat4(1.0f), localScale_);
    const Transform* p = parent();
    return p ? p->localToWorldMatrix() * m : m;
}

Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

void Transform::translate(const Vec3& d, Space space) {
    setPosition(position() + (space == Space::Self ? transformDirection(d) : d));
}

void Transform::rotate(const Vec3& e, Space space) {
    Quat r = math::euler(e);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self)
        setLocalRotation(localRotation_ * r);
    else
        setRotation(r * rotation());
}

void Transform::rotate(const Vec3& axis, float degrees, Space space) {
    if (space == Space::Self)
        setLocalRotation(localRotation_ * math::angleAxis(degrees, axis));
    else
        setRotation(math::angleAxis(degrees, axis) * rotation());
}

void Transform::rotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    Quat r = math::angleAxis(degrees, axis);
    // Turns the offset from the point: an object at x 3 turned 180 degrees about the y axis
    // through x 1 lands at x -1. The line after turns the object itself by the same amount.
    setPosition(point + r * (position() - point));
    setRotation(r * rotation());
}

void Transform::lookAt(const Vec3& target, const Vec3& worldUp) {
    Vec3 d = target - position();
    // A target at the object's own position gives no direction, so the rotation is left as it is.
    if (math::normalize(d) == math::kZero) return;
    setRotation(math::lookRotation(d, worldUp));
}

}  // namespace kestrel
