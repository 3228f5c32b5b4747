#pragma once
// Great-circle distance and the point-in-shape tests shared by the scale, the measures, the
// mouse and the theme hit test.
//
// Distances are statute miles on a sphere of radius 3960 miles.
//
// A shape is a point list: `points` holds the points of all parts one after another and
// `counts` the number of points of each part (counts.size() is the number of parts). The lists
// are trusted no further than their spans: a negative count is taken as 0 and a part that runs
// past the end of `points` is cut there.
#include <cstdint>
#include <span>

#include "styles/Coordinates.h"

namespace vyn {

// The radius of the sphere every distance and area is measured on, statute miles.
constexpr double EarthRadiusMiles = 3960.0;

// Shape kinds of a point list.
constexpr std::int32_t ShapePoint = 1;     // a point set
constexpr std::int32_t ShapePolyline = 2;  // open lines, one per part
constexpr std::int32_t ShapePolygon = 3;   // rings, each closed implicitly (last point to first)

// Miles between (X1, Y1) and (X2, Y2) in micro-degrees (longitude, latitude), by the spherical law
// of cosines; points less than about 40 miles apart by the haversine form, so that a point is 0
// miles from itself and near points keep their precision. -1 when a coordinate is not finite.
double GreatCircleMiles6(double X1, double Y1, double X2, double Y2);

// The same for points in degrees.
double GreatCircleMiles(double X1, double Y1, double X2, double Y2);

// 1, -1 or 0 as v is above, below or equal to 0 (0 for NaN).
std::int32_t SignOf(double v);

// Whether p hits the shape within `tolerance`; p, the points and the tolerance share one integer
// unit (the theme hit test uses pixels). Points (kind 1): only points[0] takes part, hit when
// strictly closer than the tolerance in x and in y. Polylines (kind 2): the first segment within
// the tolerance ends the search. Polygons (kind 3): inside by the even-odd rule over all parts;
// the tolerance plays no part. Any other kind: no hit. Allocates nothing.
bool ShapeHitTest(std::span<const TIntPoint> points, std::span<const std::int32_t> counts,
                  TIntPoint p, std::int32_t tolerance, std::int32_t kind);

// The point of the segment a-b nearest to p, rounded to whole units (halves to even) and
// clamped to the segment's ends along its main direction. Any integer unit.
TIntPoint NearestOnSegment(TIntPoint a, TIntPoint b, TIntPoint p);

// The point of the shape nearest to p (micro-degrees, nearest taken in the plane) and its
// great-circle distance in miles. `miles` is set to 2147483647 first; `nearest` is written only
// when a candidate is found, so with no candidate the caller's point stays. A polygon holding p
// gives p itself at distance 0. A polygon part is a closed ring: its closing edge is measured.
void NearestShapeDistance(std::span<const TIntPoint> points, std::span<const std::int32_t> counts,
                          std::int32_t kind, TIntPoint p, TIntPoint& nearest, double& miles);

}  // namespace vyn
