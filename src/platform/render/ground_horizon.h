#pragma once
// Which cells of a terrain the nearer ground hides for certain from an eye above it, so
// their triangles never reach the rasteriser. Over canyons most of what the terrain sends
// is behind a nearer ridge: a software rasteriser sets up, bins and depth-tests those
// triangles at about the cost of the ones that show, and the depth test only saves the
// shading.
//
// The ground is a grid of square cells, each two triangles between its four corner
// samples, one surface facing up. Seen from the eye, every cell covers a range of
// azimuths (directions about y). Cells are taken nearest first; each first is tested
// against the horizon of the ones already taken, then raises that horizon over the
// azimuths it wholly spans:
//   - a ray from the eye over a cell passes over it somewhere between the cell's least and
//     greatest horizontal distance, where the surface is at least the cell's lowest corner;
//     so every ray of those azimuths whose slope is below (lowest - eye y) / distance (the
//     distance that makes it smallest) goes under the surface there;
//   - every ray to a point of a later cell rises no more than (highest - eye y) / distance
//     (the distance that makes it largest);
//   - a cell is hidden when, over every azimuth it touches, the horizon of cells wholly
//     nearer than it (their greatest distance under its least) is above that.
// A ray that goes under the surface has met it on the way, in front of the hidden point,
// and the first place it meets it is in a cell that is not hidden. The eye must be clear of
// the surface around it (else a ray could meet the ground inside the near plane, which
// cuts that piece away): with the eye `clearance` above every sample within `clearance`
// of it, each such meeting is at least `clearance` from the eye.

#include "platform/core/math.h"

#include <cstdint>
#include <vector>

namespace kestrel {

// A height field meshed cell by cell (model space): cell (ix, iz) is the square from
// (x0 + ix * cell, z0 + iz * cell) to the next corner, its corners the samples (ix, iz) to
// (ix + 1, iz + 1).
struct GroundGrid {
    float x0 = 0, z0 = 0;
    float cell = 0;
    int cells = 0;                   // per side
    const float* heights = nullptr;  // (cells + 1)² samples, row by row along +z
    // The mesh's layout, for the renderer: parts of partCells x partCells cells (the last
    // row and column narrower when cells is not a multiple), in rows along +z, each part's
    // cells in rows along +z, six vertices a cell. 0 when the mesh is laid out otherwise.
    int partCells = 0;

    float sample(int ix, int iz) const { return heights[static_cast<size_t>(iz) * (cells + 1) + ix]; }
    bool valid() const { return cells > 0 && cell > 0 && heights != nullptr; }
};

class GroundHorizon {
public:
    // Works out the cells hidden from `eye` (the grid's space). Only cells whose part
    // (partCells squares, numbered in rows along +z; the whole grid as one part when
    // partCells is 0) has a non-zero entry in `partsInView` take part; an empty list takes
    // every cell. False, with nothing hidden, when the eye is not `clearance` above every
    // sample within `clearance` of it.
    bool update(const GroundGrid& grid, const Vec3& eye, float clearance, const std::vector<uint8_t>& partsInView);
    bool hidden(int ix, int iz) const { return !hidden_.empty() && hidden_[static_cast<size_t>(iz) * cells_ + ix] != 0; }
    int hiddenCount() const { return hiddenCount_; }

private:
    struct Cell {
        float occludes;  // the slope under which it covers its wholly spanned azimuths
        float reaches;   // the steepest slope of a ray to any of its points
        int32_t index;   // iz * cells + ix
        int16_t touchFrom, touchTo;  // sectors it touches (touchTo may pass kSectors: wrapped)
        int16_t spanFrom, spanTo;    // sectors it wholly spans; none when spanTo < spanFrom
        int32_t nearBucket, farBucket;
    };
    std::vector<Cell> records_;
    std::vector<int32_t> byNear_, byFar_, counts_;
    std::vector<float> horizon_, angles_;
    std::vector<uint8_t> hidden_;
    int cells_ = 0, hiddenCount_ = 0;
};

}  // namespace kestrel
