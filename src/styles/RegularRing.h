#pragma once
// The regular ring: the closed figure of n equal steps about a centre through a defining point,
// its heights scaled by an aspect, with which ellipses (100 segments) and regular polygons (one
// segment a side) are drawn in pixels and hit-tested in micro-degrees.
//
// With the distance r and the direction a0 from the centre (cx, cy) to the defining point and
// step = 2 pi / n, vertex i (0 to n; the last repeats the first) lies at the angle a = a0 + i step:
// (cos(a) r + cx, sin(a) r aspect + cy), each rounded to the nearest integer (halves to even) and
// held to the signed 32-bit range. An aspect of 0 or one that is not finite counts as 1.
//
// A ring may have tens of thousands of vertices on a few pixels, or run far outside the view, so
// RegularRing gives only the vertices that the figure's look within a window needs: a run of
// consecutive vertices that all round to one point is given by its two ends, and a run whose
// vertices all lie outside the window is replaced by its two ends (its chord). The convex hull of
// such a run lies outside the window too, so inside the window the figure fills, and its
// outline covers, what the whole ring's does, and a point of the window lies inside it exactly
// when it lies inside the whole ring. The number of vertices then follows the ring's crossings
// of whole units inside the window (times the logarithm of n), not n.
#include <cstdint>
#include <vector>

#include "styles/Coordinates.h"

namespace vyn {

// A box of whole units, edges included.
struct TRingWindow {
    std::int64_t left, top, right, bottom;
};

// The ring of n segments about centre through edge (any integer unit), reduced as above; without
// a window only the runs that round to one point are reduced. Nothing for n < 1.
std::vector<TIntPoint> RegularRing(TIntPoint centre, TIntPoint edge, std::int32_t n, double aspect,
                                   const TRingWindow* window = nullptr);

}  // namespace vyn
