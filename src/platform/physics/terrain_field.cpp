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
    // The range the field was made with holds every height.
    bottomY_ = std::min(yBase_ + yScale_ * m_minHeight, yBase_ + yScale_ * m_maxHeight) - 1e-3f;
    topY_ = std::max(yBase_ + yScale_ * m_minHeight, yBase_ + yScale_ * m_maxHeight) + 1e-3f;
}

bool TerrainField::cell(int x, int y, const btScalar (&h)[4], const Segment& s, btScalar& best,
                        btVector3& normal) const {
    const btScalar h00 = h[0], h10 = h[1], h01 = h[2], h11 = h[3];
    const btScalar u0 = s.gx - static_cast<btScalar>(x), v0 = s.gz - static_cast<btScalar>(y);
    // Each triangle is a plane y = a + b·u + c·v over its half of the cell: the first
    // where u + v <= 1, the second beyond the diagonal.
    const btScalar planes[2][3] = {{h00, h10 - h00, h01 - h00}, {h10 + h01 - h11, h11 - h01, h11 - h10}};
    constexpr btScalar slack = 1e-4f;  // a ray down the diagonal or an edge meets one side or the other
    bool found = false;
    for (int i = 0; i < 2; ++i) {
        const btScalar a = planes[i][0], b = planes[i][1], c = planes[i][2];
        // Height of the segment over the plane: f0 + f1·t.
        const btScalar f0 = s.from.y() - (a + b * u0 + c * v0);
        const btScalar f1 = s.d.y() - (b * s.du + c * s.dv);
        if (f1 == 0 || (f0 > 0) == (f0 + f1 * best > 0)) continue;  // no crossing before `best`
        const btScalar t = -f0 / f1;
        if (!(t > 0) || !(t < best)) continue;
        const btScalar u = u0 + s.du * t, v = v0 + s.dv * t;
        const bool inside = i == 0 ? u >= -slack && v >= -slack && u + v <= 1 + slack
                                   : u <= 1 + slack && v <= 1 + slack && u + v >= 1 - slack;
        if (!inside) continue;
        best = t;
        // The plane's normal in the shape's frame, towards the segment's start.
        normal = btVector3(-b / stepX_, 1, -c / stepZ_);
        if (f0 < 0) normal = -normal;
        found = true;
    }
    return found;
}

bool TerrainField::ray(const btVector3& from, const btVector3& d, btScalar tMax, btScalar& t,
                       btVector3& normal) const {
    // Wholly above or below the field: nothing to meet.
    const btScalar yEnd = from.y() + d.y() * tMax;
    if (std::min(from.y(), yEnd) > topY_ || std::max(from.y(), yEnd) < bottomY_) return false;
    // The segment in grid units: cell (x, y) spans [x, x + 1] × [y, y + 1].
    const btScalar gx = (from.x() - originX_) / stepX_, gz = (from.z() - originZ_) / stepZ_;
    const btScalar dx = d.x() / stepX_, dz = d.z() / stepZ_;
    const Segment seg{from, d, gx, gz, dx, dz};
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
        const btScalar h[4] = {cornerHeight(x, z), cornerHeight(x + 1, z), cornerHeight(x, z + 1),
                               cornerHeight(x + 1, z + 1)};
        const btScalar lo = std::min({h[0], h[1], h[2], h[3]}), hi = std::max({h[0], h[1], h[2], h[3]});
        const btScalar slack = 1e-3f * (1 + (hi - lo));
        if (std::max(ya, yb) >= lo - slack && std::min(ya, yb) <= hi + slack && cell(x, z, h, seg, best, normal)) {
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
