#pragma once
// How much of the sky the ground hides for certain, so the sky dome is not drawn where
// the depth test would reject every pixel of it. Drawn after the opaque meshes, the dome
// still costs a software rasteriser about as much per pixel it loses as per pixel it
// shows: over a canyon most of the screen is ground, and the dome's lower rings were a
// sixth of the frame's work for nothing.
//
// The ground is a height field seen from above (Mesh::ground()): one surface over the x-z
// rectangle of its bounds, never below their lowest y. A ray from an eye above that
// surface that goes down to the lowest y before it leaves the rectangle, and within
// `reach` of the eye, must pass through the surface on its way: the ground covers it.

#include "platform/core/math.h"

#include <functional>

namespace kestrel {

// The highest the ground reaches over the x-z rectangle (x0, z0)-(x1, z1): at or above
// every point of its surface there.
using GroundCeiling = std::function<float(float x0, float z0, float x1, float z1)>;

// Azimuths are radians about y, 0 toward +z and pi/2 toward +x: the direction
// (sin a, 0, cos a).
//
// The elevation (radians, up positive) below which every ray from `eye` with an azimuth
// from `azimuthFrom` to `azimuthTo` (less than half a turn apart, rising) meets the ground
// with the bounds (boxMin, boxMax) no nearer than `nearPlane` and no farther than `reach`;
// -pi/2 when that cannot be told for any ray: the eye outside the rectangle, below its top
// or within the near plane of the surface near it. Always below the horizon.
float groundCoversBelow(const Vec3& eye, float azimuthFrom, float azimuthTo, const Vec3& boxMin, const Vec3& boxMax,
                        const GroundCeiling& ceiling, float nearPlane, float reach);

}  // namespace kestrel
