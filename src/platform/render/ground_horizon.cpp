#include "platform/render/ground_horizon.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrel {

namespace {

constexpr int kSectors = 1024;  // azimuth ranges around the eye
constexpr float kInf = std::numeric_limits<float>::infinity();
// Sector bounds are widened (touched) or narrowed (spanned) by this much of the pseudo-angle
// below, and slopes must clear the horizon by this much: float rounding never hides a cell.
constexpr float kAngleSlack = 1e-4f;
constexpr float kSlopeSlack = 1e-5f;

// A pseudo-angle of the direction (dx, dz): 0 to 4 once around, rising with the angle from
// +x toward +z. It orders directions as the angle does, without atan2.
float around(float dx, float dz) {
    if (dz >= 0) return dx >= 0 ? dz / (dx + dz) : 1 - dx / (dz - dx);
    return dx < 0 ? 2 - dz / (-dx - dz) : 3 + dx / (dx - dz);
}

}  // namespace

bool GroundHorizon::update(const GroundGrid& g, const Vec3& eye, float clearance, const std::vector<uint8_t>& partsInView) {
    hiddenCount_ = 0;
    cells_ = g.valid() ? g.cells : 0;
    hidden_.assign(static_cast<size_t>(cells_) * cells_, 0);
    if (cells_ == 0 || !std::isfinite(eye.x) || !std::isfinite(eye.y) || !std::isfinite(eye.z)) return false;
    const int n = cells_;
    const float c = g.cell;

    // The eye clear of every sample of the cells within `clearance` of it.
    const float r = std::max(clearance, 0.0f);
    {
        const auto first = [&](float v, float origin) { return static_cast<int>(std::floor((v - r - origin) / c)); };
        const auto last = [&](float v, float origin) { return static_cast<int>(std::floor((v + r - origin) / c)); };
        const int ix0 = std::max(first(eye.x, g.x0), 0), ix1 = std::min(last(eye.x, g.x0), n - 1);
        const int iz0 = std::max(first(eye.z, g.z0), 0), iz1 = std::min(last(eye.z, g.z0), n - 1);
        for (int iz = iz0; iz <= iz1; ++iz)
            for (int ix = ix0; ix <= ix1; ++ix)
                for (int k = 0; k < 4; ++k)
                    if (!(g.sample(ix + (k & 1), iz + (k >> 1)) <= eye.y - r)) return false;
    }

    // The direction of every sample from the eye, as a pseudo-angle in sectors.
    constexpr float perUnit = kSectors / 4.0f;
    angles_.resize(static_cast<size_t>(n + 1) * (n + 1));
    for (int iz = 0; iz <= n; ++iz) {
        const float dz = g.z0 + static_cast<float>(iz) * c - eye.z;
        float* row = &angles_[static_cast<size_t>(iz) * (n + 1)];
        for (int ix = 0; ix <= n; ++ix) {
            const float dx = g.x0 + static_cast<float>(ix) * c - eye.x;
            row[ix] = dx == 0 && dz == 0 ? 0.0f : around(dx, dz) * perUnit;
        }
    }
    // Floors of values above -4 turns, without a library call.
    const auto floorOf = [](float v) { return static_cast<int>(v + 4 * kSectors) - 4 * kSectors; };

    // Every cell taken part: its distances, slopes and sectors.
    const int pc = g.partCells > 0 ? std::min(g.partCells, n) : n;
    const int partsPerSide = (n + pc - 1) / pc;
    const float perBucket = 8 / c;
    if (records_.size() < static_cast<size_t>(n) * n) records_.resize(static_cast<size_t>(n) * n);
    size_t count = 0;
    int buckets = 1;
    for (int pz = 0; pz < partsPerSide; ++pz)
        for (int px = 0; px < partsPerSide; ++px) {
            const size_t part = static_cast<size_t>(pz) * partsPerSide + px;
            if (!partsInView.empty() && (part >= partsInView.size() || partsInView[part] == 0)) continue;
            for (int iz = pz * pc; iz < std::min((pz + 1) * pc, n); ++iz)
                for (int ix = px * pc; ix < std::min((px + 1) * pc, n); ++ix) {
                    const float xa = g.x0 + static_cast<float>(ix) * c - eye.x, xb = xa + c;
                    const float za = g.z0 + static_cast<float>(iz) * c - eye.z, zb = za + c;
                    const float nx = std::max(std::max(xa, -xb), 0.0f), nz = std::max(std::max(za, -zb), 0.0f);
                    const float fx = std::max(std::abs(xa), std::abs(xb)), fz = std::max(std::abs(za), std::abs(zb));
                    const float dNear = std::sqrt(nx * nx + nz * nz), dFar = std::sqrt(fx * fx + fz * fz);
                    const float h00 = g.sample(ix, iz), h10 = g.sample(ix + 1, iz);
                    const float h01 = g.sample(ix, iz + 1), h11 = g.sample(ix + 1, iz + 1);
                    const float lo = std::min(std::min(h00, h10), std::min(h01, h11)) - eye.y;
                    const float hi = std::max(std::max(h00, h10), std::max(h01, h11)) - eye.y;
                    Cell& rec = records_[count++];
                    rec.index = iz * n + ix;
                    rec.reaches = hi > 0 ? (dNear > 0 ? hi / dNear : kInf) : hi / dFar;
                    rec.occludes = lo > 0 ? lo / dFar : (dNear > 0 ? lo / dNear : -kInf);
                    rec.nearBucket = static_cast<int32_t>(dNear * perBucket);
                    rec.farBucket = static_cast<int32_t>(dFar * perBucket) + 1;  // at or past its greatest distance
                    if (dNear <= 0) {
                        // Over the cell or on its edge: every azimuth, spanning none for sure.
                        rec.touchFrom = 0, rec.touchTo = kSectors - 1;
                        rec.spanFrom = 1, rec.spanTo = 0;
                    } else {
                        const float* row0 = &angles_[static_cast<size_t>(iz) * (n + 1) + ix];
                        const float* row1 = row0 + (n + 1);
                        float a0 = row0[0], a1 = row0[1], a2 = row1[0], a3 = row1[1];
                        float amin = std::min(std::min(a0, a1), std::min(a2, a3)), amax = std::max(std::max(a0, a1), std::max(a2, a3));
                        if (amax - amin > kSectors / 2) {  // across the start of the turn: less than half a turn wide
                            constexpr float half = kSectors / 2, turn = kSectors;
                            a0 += a0 < half ? turn : 0, a1 += a1 < half ? turn : 0, a2 += a2 < half ? turn : 0, a3 += a3 < half ? turn : 0;
                            amin = std::min(std::min(a0, a1), std::min(a2, a3)), amax = std::max(std::max(a0, a1), std::max(a2, a3));
                        }
                        constexpr float slack = kAngleSlack * perUnit;
                        int tf = floorOf(amin - slack), tt = floorOf(amax + slack);
                        int sf = -floorOf(-(amin + slack)), st = floorOf(amax - slack) - 1;
                        if (tf < 0) tf += kSectors, tt += kSectors;
                        if (sf < 0) sf += kSectors, st += kSectors;
                        rec.touchFrom = static_cast<int16_t>(tf), rec.touchTo = static_cast<int16_t>(tt);
                        rec.spanFrom = static_cast<int16_t>(sf), rec.spanTo = static_cast<int16_t>(st);
                    }
                    buckets = std::max(buckets, rec.farBucket + 1);
                }
        }
    // Nearest first by least distance for the tests, by greatest for joining the horizon.
    auto sortBy = [&](std::vector<int32_t>& out, int32_t Cell::*key) {
        counts_.assign(static_cast<size_t>(buckets) + 1, 0);
        for (size_t i = 0; i < count; ++i) ++counts_[static_cast<size_t>(records_[i].*key) + 1];
        for (size_t b = 1; b < counts_.size(); ++b) counts_[b] += counts_[b - 1];
        out.resize(count);
        for (size_t i = 0; i < count; ++i) out[static_cast<size_t>(counts_[static_cast<size_t>(records_[i].*key)]++)] = static_cast<int32_t>(i);
    };
    sortBy(byNear_, &Cell::nearBucket);
    sortBy(byFar_, &Cell::farBucket);

    horizon_.assign(kSectors, -kInf);
    size_t joined = 0, tested = 0;
    for (int b = 0; b < buckets && tested < byNear_.size(); ++b) {
        // Cells wholly nearer than this bucket's least distance raise the horizon first.
        for (; joined < byFar_.size() && records_[static_cast<size_t>(byFar_[joined])].farBucket <= b; ++joined) {
            const Cell& rec = records_[static_cast<size_t>(byFar_[joined])];
            if (!(rec.occludes > -kInf)) continue;
            for (int s = rec.spanFrom; s <= rec.spanTo; ++s) {
                float& h = horizon_[static_cast<size_t>(s) & (kSectors - 1)];
                h = std::max(h, rec.occludes);
            }
        }
        for (; tested < byNear_.size() && records_[static_cast<size_t>(byNear_[tested])].nearBucket == b; ++tested) {
            const Cell& rec = records_[static_cast<size_t>(byNear_[tested])];
            const float needed = rec.reaches + kSlopeSlack * (1 + std::abs(rec.reaches));
            bool covered = rec.reaches < kInf;
            for (int s = rec.touchFrom; covered && s <= rec.touchTo; ++s) covered = horizon_[static_cast<size_t>(s) & (kSectors - 1)] > needed;
            if (covered) {
                hidden_[static_cast<size_t>(rec.index)] = 1;
                ++hiddenCount_;
            }
        }
    }
    return true;
}

}  // namespace kestrel
