/*
 * Describes the physics components to the component registry: their names, their fields and, for
 * the concrete colliders, the Collider base. Setters that can refuse a value check it and throw
 * FieldError before storing anything, so a refused value leaves the component as it was. Checks
 * that need several fields together, such as a mesh index against the vertex count, are left to
 * buildShape, because the fields are set one by one.
 */
#include "platform/physics/physics_registration.h"

#include "platform/core/registry.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

#include <cmath>

namespace kestrel {

void registerPhysicsComponents() {
    ComponentRegistry::add<Rigidbody>("Rigidbody")
        .property<float>(
            "mass", [](const Rigidbody& r) { return r.mass; },
            [](Rigidbody& r, const float& m) {
                // The negated comparison catches NaN as well as zero and negatives; isfinite then
                // catches infinity.
                if (!(m > 0.0f) || !std::isfinite(m)) throw FieldError("mass must be a positive number of kilograms");
                r.mass = m;
            })
        .property<float>(
            "drag", [](const Rigidbody& r) { return r.drag; },
            [](Rigidbody& r, const float& d) {
                // Zero is allowed and means no drag; NaN fails the comparison and is refused.
                if (!(d >= 0.0f)) throw FieldError("drag must be 0 or more");
                r.drag = d;
            })
        .property<float>(
            "angularDrag", [](const Rigidbody& r) { return r.angularDrag; },
            [](Rigidbody& r, const float& d) {
                if (!(d >= 0.0f)) throw FieldError("angularDrag must be 0 or more");
                r.angularDrag = d;
            })
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("isProjectile", &Rigidbody::isProjectile)
        .property<Vec3>(
            "velocity", [](const Rigidbody& r) { return r.velocity(); },
            [](Rigidbody& r, const Vec3& v) { r.setVelocity(v); })
        .property<Vec3>(
            "angularVelocity", [](const Rigidbody& r) { return r.angularVelocity(); },
            [](Rigidbody& r, const Vec3& v) { r.setAngularVelocity(v); });

    ComponentRegistry::add<Collider>("Collider").field("isTrigger", &Collider::isTrigger).field("center", &Collider::center);
    ComponentRegistry::add<BoxCollider>("BoxCollider").base<Collider>().field("size", &BoxCollider::size);
    ComponentRegistry::add<SphereCollider>("SphereCollider").base<Collider>().field("radius", &SphereCollider::radius);
    ComponentRegistry::add<CapsuleCollider>("CapsuleCollider")
        .base<Collider>()
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .property<int>(
            "direction", [](const CapsuleCollider& c) { return c.direction; },
            [](CapsuleCollider& c, const int& d) {
                // The value is used as an axis index by buildShape, which also clamps it, since
                // code can set the public field without passing through here.
                if (d < 0 || d > 2) throw FieldError("direction must be 0 (x), 1 (y) or 2 (z), found " + std::to_string(d));
                c.direction = d;
            });
    ComponentRegistry::add<MeshCollider>("MeshCollider")
        .base<Collider>()
        .property<std::vector<Vec3>>(
            "vertices", [](const MeshCollider& m) { return m.vertices(); },
            [](MeshCollider& m, const std::vector<Vec3>& v) { m.setMesh(v, m.triangles()); })
        .property<std::vector<int>>(
            "triangles", [](const MeshCollider& m) { return m.triangles(); },
            [](MeshCollider& m, const std::vector<int>& t) {
                // Seven indices, for example, would be two triangles and one index left over, and
                // are refused.
                if (t.size() % 3 != 0)
                    throw FieldError("expected three indices per triangle, found " + std::to_string(t.size()));
                // Only negative indices can be judged here, because the vertices may not have been
                // set yet. Index 8 in a mesh of four vertices passes, and buildShape later drops
                // its triangle.
                for (size_t i = 0; i < t.size(); ++i)
                    if (t[i] < 0) throw FieldError("element " + std::to_string(i) + ": index " + std::to_string(t[i]) + " is negative");
                // setMesh takes both arrays, so each of the two setters passes the other array's
                // current value along and they can be set in either order.
                m.setMesh(m.vertices(), t);
            });
    // Terrain fields arrive one at a time from content; the whole is checked
    // when the shape is built (an error names the object and what is wrong).
    ComponentRegistry::add<TerrainCollider>("TerrainCollider")
        .base<Collider>()
        .property<int>(
            "columns", [](const TerrainCollider& t) { return t.columns(); },
            [](TerrainCollider& t, const int& v) {
                // Two columns make one cell. The cell width is the size divided by columns - 1, so
                // a single column would divide by zero; the same holds for rows.
                if (v < 2) throw FieldError("columns must be 2 or more, found " + std::to_string(v));
                t.columns_ = v;
                t.touch();
            })
        .property<int>(
            "rows", [](const TerrainCollider& t) { return t.rows(); },
            [](TerrainCollider& t, const int& v) {
                if (v < 2) throw FieldError("rows must be 2 or more, found " + std::to_string(v));
                t.rows_ = v;
                t.touch();
            })
        .property<Vec2>(
            "size", [](const TerrainCollider& t) { return t.size(); },
            [](TerrainCollider& t, const Vec2& v) {
                // The second component of this Vec2 is the extent along z, not a height.
                if (!(v.x > 0.0f) || !(v.y > 0.0f)) throw FieldError("size must be positive in x and z");
                t.size_ = v;
                t.touch();
            })
        .property<std::vector<float>>(
            "heights", [](const TerrainCollider& t) { return t.heights(); },
            [](TerrainCollider& t, const std::vector<float>& v) {
                // The number of heights is not compared with columns × rows here, as those may
                // still change; buildShape does it. The error names the first bad element.
                for (size_t i = 0; i < v.size(); ++i)
                    if (!std::isfinite(v[i])) throw FieldError("element " + std::to_string(i) + " is not a finite number");
                t.heights_ = v;
                t.touch();
            });
}

}  // namespace kestrel
