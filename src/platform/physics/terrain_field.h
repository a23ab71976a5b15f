#pragma once
// The height field a TerrainCollider becomes: Bullet's shape, for contacts, that
// also answers rays on its own.
//
// Bullet casts a ray at a height field through a generic triangle walk (a virtual
// call and a callback per triangle, a chunk grid to skip the rest); the game casts
// about ten at the ground every frame (aim lines, the ground below a jet, rounds on
// their way down). Here a ray steps through the cells it crosses in x and z, skips
// a cell whose corners lie all above or all below the ray's height there, and meets
// the cell's two triangles directly. The triangles are Bullet's own: each cell
// split along the diagonal from its (x + 1, y) corner to its (x, y + 1) corner, so a
// ray meets the surface contacts are made on.
//
// Only for fields made as the physics world makes them: float heights, y up, no
// flipped or alternating diagonals.

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

namespace kestrel {

class TerrainField : public btHeightfieldTerrainShape {
public:
    // `heights` is columns × rows, row after row, and must outlive the shape.
    TerrainField(int columns, int rows, const float* heights, btScalar minHeight, btScalar maxHeight);

    void setLocalScaling(const btVector3& scaling) override;

    // The first crossing of the segment from + t·d, t in [0, tMax], with the
    // surface, in the shape's own frame (scaled, centred as Bullet centres it).
    // From above or below alike. `normal` is the crossed triangle's unit normal,
    // facing the segment's start.
    bool ray(const btVector3& from, const btVector3& d, btScalar tMax, btScalar& t, btVector3& normal) const;

private:
    // A segment, and its start and direction in grid units (x and z).
    struct Segment {
        const btVector3& from;
        const btVector3& d;
        btScalar gx, gz, du, dv;
    };
    // Height of grid vertex (x, y) in the shape's frame.
    btScalar cornerHeight(int x, int y) const { return yBase_ + yScale_ * heights_[y * columns_ + x]; }
    // The nearer of cell (x, y)'s two triangle crossings before `best`; false if none.
    // `h`: its corners' heights, (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1).
    bool cell(int x, int y, const btScalar (&h)[4], const Segment& s, btScalar& best, btVector3& normal) const;

    const float* heights_;
    int columns_, rows_;
    btScalar originX_ = 0, originZ_ = 0, stepX_ = 1, stepZ_ = 1, yBase_ = 0, yScale_ = 1;
    btScalar bottomY_ = 0, topY_ = 0;  // the field's height range in its frame
};

}  // namespace kestrel
