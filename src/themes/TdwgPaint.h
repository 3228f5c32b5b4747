#pragma once
// The geometry the theme painter (Tdwg::Draw) works out for itself: the vertex-thinning grid,
// where a line's label goes, and where a region's mark and label go. Screen points are pixels,
// y growing downward; angles whole degrees, counter-clockwise on the screen.
#include <cstdint>
#include <span>

#include "styles/Coordinates.h"

namespace vyn {

// The mask that thins vertices on a grid of 2^k micro-degrees, 2^k the largest power of two not
// above the pixel size (1 / zoom micro-degrees, zoom in pixels per micro-degree): the complement
// of 2^k - 1. Every bit set (no thinning but exact repeats) for a pixel size of 1 or less, or a
// zoom that is not positive.
std::int32_t ThinningMask(double zoom);

// The signed area of the triangle (a, b, c) and its moments about the axes (area times the
// centroid's x and y): area = ((c.y - a.y)(b.x - a.x) - (b.y - a.y)(c.x - a.x)) / 2.
struct TTriangleMoments {
    double Area = 0;
    double MomentX = 0;
    double MomentY = 0;
};
TTriangleMoments TriangleMoments(TIntPoint a, TIntPoint b, TIntPoint c);

// The area-weighted centroid of all parts together (each closed from its last point to its
// first; holes and separate rings count with their signs), rounded. When the parts cancel to no
// area: the first point of the last part that has points. False, c untouched, when there are no
// points at all. Part lengths beyond the points given are cut to them.
bool Centroid(std::span<const TIntPoint> points, std::span<const std::int32_t> lengths, TIntPoint& c);

// A polyline's label: at the middle of the segment from point k to k + 1 of the first part,
// k = (its length div 2) - 1 but at least 0, turned along that segment and half a turn more when it
// would read upside down (Angle in -90 .. 90, or 271 .. 449, which the font takes modulo 360); a
// vertical segment gives 90. False when the first part has fewer than two points.
struct TLineLabel {
    TIntPoint At;
    std::int32_t Angle = 0;
};
bool LineLabelPlace(std::span<const TIntPoint> points, std::span<const std::int32_t> lengths, TLineLabel& out);

}  // namespace vyn
