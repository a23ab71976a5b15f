#include "platform/physics/terrain_field.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrel {

TerrainField::TerrainField(int columns, int rows, const float* heights, btScalar minHeight, btScalar maxHeight)
    : btHeightfieldTerrainShape(columns, rows, heights, minHeight, maxHeight, 1, false),
      heights_(heights),
      columns_(columns),
      rows_(rows) {
    setLocalScaling(btVector3(1, 1, 1));
}

void TerrainField::setLocalScaling(const btVector3& scaling) {
    btHeightfieldTerrainShape::setLocalScaling(scaling);
    // Read the grid's placement back from Bullet, so the two cannot disagree.
    btVector3 v00, v10, v01;
    getVertex(0, 0, v00);
    getVertex(1, 0, v10);
    getVertex(0, 1, v01);
    originX_ = v00.x();
    originZ_ = v00.z();
    stepX_ = v10.x() - v00.x();
    stepZ_ = v01.z() - v00.z();
    yScale_ = getLocalScaling().y();
    yBase_ = v00.y() - yScale_ * heights_[0];
}

bool TerrainField::cell(int x, int y, const btVector3& from, const btVector3& d, btScalar& best,
                        btVector3& normal) const {
    const btVector3 c00 = vertexAt(x, y), c10 = vertexAt(x + 1, y), c01 = vertexAt(x, y + 1),
                    c11 = vertexAt(x + 1, y + 1);
    const btVector3* tris[2][3] = {{&c00, &c01, &c10}, {&c10, &c01, &c11}};
    bool found = false;
    for (const auto& tri : tris) {
        const btVector3& a = *tri[0];
        const btVector3& b = *tri[1];
        const btVector3& c = *tri[2];
        const btVector3 n = (b - a).cross(c - a);
        const btScalar along = n.dot(d);
        if (along == 0) continue;  // parallel to the triangle
        const btScalar t = n.dot(a - from) / along;
        if (!(t > 0) || !(t < best)) continue;
        const btVector3 p = from + d * t;
        // Inside all three edges, with a sliver of slack so a ray down a shared edge
        // is not lost between the two triangles.
        const btScalar slack = -1e-4f * n.length2();
        if ((a - p).cross(b - p).dot(n) < slack || (b - p).cross(c - p).dot(n) < slack ||
            (c - p).cross(a - p).dot(n) < slack)
            continue;
        best = t;
        normal = along > 0 ? -n : n;
        found = true;
    }
    return found;
}

bool TerrainField::ray(const btVector3& from, const btVector3& d, btScalar tMax, btScalar& t,
                       btVector3& normal) const {
    // The segment in grid units: cell (x, y) spans [x, x + 1] × [y, y + 1].
    const btScalar gx = (from.x() - originX_) / stepX_, gz = (from.z() - originZ_) / stepZ_;
    const btScalar dx = d.x() / stepX_, dz = d.z() / stepZ_;
    const btScalar maxX = static_cast<btScalar>(columns_ - 1), maxZ = static_cast<btScalar>(rows_ - 1);
    btScalar t0 = 0, t1 = tMax;
    auto clip = [&](btScalar g, btScalar dg, btScalar hi) {
        if (dg == 0) return g >= 0 && g <= hi;
        btScalar a = -g / dg, b = (hi - g) / dg;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        return t0 <= t1;
    };
    if (!clip(gx, dx, maxX) || !clip(gz, dz, maxZ)) return false;

    const btScalar inf = std::numeric_limits<btScalar>::infinity();
    auto cellOf = [](btScalar g, int cells) {
        return std::clamp(static_cast<int>(std::floor(g)), 0, cells - 1);
    };
    int x = cellOf(gx + dx * t0, columns_ - 1), z = cellOf(gz + dz * t0, rows_ - 1);
    const int stepX = dx > 0 ? 1 : -1, stepZ = dz > 0 ? 1 : -1;
    // Where the segment next crosses a cell edge in x and in z, and how far apart those crossings lie.
    btScalar nextX = dx == 0 ? inf : (static_cast<btScalar>(x + (dx > 0 ? 1 : 0)) - gx) / dx;
    btScalar nextZ = dz == 0 ? inf : (static_cast<btScalar>(z + (dz > 0 ? 1 : 0)) - gz) / dz;
    const btScalar deltaX = dx == 0 ? inf : std::abs(1 / dx), deltaZ = dz == 0 ? inf : std::abs(1 / dz);

    btScalar best = tMax, enter = t0;
    for (;;) {
        const btScalar leave = std::min({nextX, nextZ, t1});
        // Skip a cell the segment passes wholly above or below.
        const btScalar ya = from.y() + d.y() * enter, yb = from.y() + d.y() * leave;
        const btScalar h00 = heights_[z * columns_ + x], h10 = heights_[z * columns_ + x + 1],
                       h01 = heights_[(z + 1) * columns_ + x], h11 = heights_[(z + 1) * columns_ + x + 1];
        const btScalar lo = yBase_ + yScale_ * std::min({h00, h10, h01, h11});
        const btScalar hi = yBase_ + yScale_ * std::max({h00, h10, h01, h11});
        const btScalar slack = 1e-3f * (1 + std::abs(hi - lo));
        if (std::max(ya, yb) >= std::min(lo, hi) - slack && std::min(ya, yb) <= std::max(lo, hi) + slack &&
            cell(x, z, from, d, best, normal)) {
            t = best;
            normal = normal.normalized();
            return true;
        }
        if (leave >= t1) return false;
        if (nextX <= nextZ) {
            x += stepX;
            enter = nextX;
            nextX += deltaX;
            if (x < 0 || x >= columns_ - 1) return false;
        } else {
            z += stepZ;
            enter = nextZ;
            nextZ += deltaZ;
            if (z < 0 || z >= rows_ - 1) return false;
        }
    }
}

}  // namespace kestrel
