#include "styles/DistanceAndHitTest.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vyn {

namespace {

// Below this angle between the points (radians, about 40 miles) the law of cosines has lost too
// much: k differs from 1 by less than 5e-5, so its last bits carry the distance, and a point
// gives about 6e-5 miles to itself. There the haversine form takes over, exact for equal points
// and well conditioned for near ones; at the switch both agree to about 1e-12 of the distance.
constexpr double NearAngle = 0.01;
const double NearCosine = std::cos(NearAngle);

// The distance along the sphere for short separations, on coordinates in radians.
double HaversineMiles(double lon1, double lat1, double lon2, double lat2) {
    const double sLat = std::sin((lat2 - lat1) / 2), sLon = std::sin((lon2 - lon1) / 2);
    const double a = std::clamp(sLat * sLat + std::cos(lat1) * std::cos(lat2) * sLon * sLon, 0.0, 1.0);
    return 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a)) * EarthRadiusMiles;
}

// Spherical law of cosines on coordinates in radians; near points through the haversine form.
double MilesFromRadians(double lon1, double lat1, double lon2, double lat2) {
    const double k = std::cos(lon1) * std::cos(lat1) * std::cos(lon2) * std::cos(lat2) +
                     std::sin(lat1) * std::sin(lat2) +
                     std::sin(lon1) * std::cos(lat1) * std::sin(lon2) * std::cos(lat2);
    if (!std::isfinite(k)) return -1.0;
    if (k > NearCosine) return HaversineMiles(lon1, lat1, lon2, lat2);
    // Rounding can push k just below -1 for antipodal points; that end is an exact answer (half
    // the circumference), so clamp rather than fail.
    const double c = std::max(k, -1.0);
    return std::atan2(std::sqrt(1.0 - c * c), c) * EarthRadiusMiles;
}

// Calls f(first, n) for each part: the index of its first point and its point count, cut to
// the points that exist. Stops early when f returns true, and returns whether it did.
template <class F>
bool ForEachPart(std::span<const TIntPoint> points, std::span<const std::int32_t> counts, F&& f) {
    std::size_t first = 0;
    for (const std::int32_t count : counts) {
        if (first >= points.size()) break;
        const std::size_t left = points.size() - first;
        const std::size_t n = count <= 0 ? 0 : std::min<std::size_t>(std::size_t(count), left);
        if (f(first, n)) return true;
        first += n;
    }
    return false;
}

// Exact side products: coordinates differ by up to 2^33 once a tolerance is added, so the
// products need more than 64 bits.
using Wide = __int128;

// Whether the line through a and b passes within t of p: the two probes placed t away from p
// across the segment's main direction lie on different sides of it, or one lies on it.
bool SegmentHit(TIntPoint a, TIntPoint b, TIntPoint p, std::int64_t t) {
    if (p.X < std::int64_t(std::min(a.X, b.X)) - t || p.X > std::int64_t(std::max(a.X, b.X)) + t) return false;
    if (p.Y < std::int64_t(std::min(a.Y, b.Y)) - t || p.Y > std::int64_t(std::max(a.Y, b.Y)) + t) return false;
    const std::int64_t dx = std::int64_t(b.X) - a.X;
    const std::int64_t dy = std::int64_t(b.Y) - a.Y;
    std::int64_t q1x = p.X, q1y = p.Y, q2x = p.X, q2y = p.Y;
    if (std::llabs(dx) < std::llabs(dy)) {
        q1x -= t;
        q2x += t;
    } else {
        q1y -= t;
        q2y += t;
    }
    const Wide s1 = Wide(q1x - a.X) * dy - Wide(q1y - a.Y) * dx;
    const Wide s2 = Wide(q2x - a.X) * dy - Wide(q2y - a.Y) * dx;
    return s1 == 0 || s2 == 0 || ((s1 < 0) != (s2 < 0));
}

// Whether the edge a-b counts as crossed by the row of p for the even-odd rule. The reference
// point lies on p's row to the right of every point; its side value has the sign of dy.
bool EdgeCrossed(TIntPoint a, TIntPoint b, TIntPoint p) {
    if (!(std::min(a.Y, b.Y) < p.Y && p.Y <= std::max(a.Y, b.Y))) return false;
    const std::int64_t dx = std::int64_t(b.X) - a.X;
    const std::int64_t dy = std::int64_t(b.Y) - a.Y;
    const Wide side = Wide(std::int64_t(p.X) - a.X) * dy - Wide(std::int64_t(p.Y) - a.Y) * dx;
    return SignOf(double(side)) != SignOf(double(dy));
}

}  // namespace

double GreatCircleMiles6(double X1, double Y1, double X2, double Y2) {
    constexpr double f = std::numbers::pi / 180000000.0;
    return MilesFromRadians(X1 * f, Y1 * f, X2 * f, Y2 * f);
}

double GreatCircleMiles(double X1, double Y1, double X2, double Y2) {
    constexpr double f = std::numbers::pi / 180.0;
    return MilesFromRadians(X1 * f, Y1 * f, X2 * f, Y2 * f);
}

std::int32_t SignOf(double v) {
    if (v > 0) return 1;
    if (v < 0) return -1;
    return 0;
}

bool ShapeHitTest(std::span<const TIntPoint> points, std::span<const std::int32_t> counts,
                  TIntPoint p, std::int32_t tolerance, std::int32_t kind) {
    switch (kind) {
    case ShapePoint: {
        if (points.empty()) return false;
        const TIntPoint q = points[0];
        return std::llabs(std::int64_t(q.X) - p.X) < tolerance &&
               std::llabs(std::int64_t(q.Y) - p.Y) < tolerance;
    }
    case ShapePolyline:
        return ForEachPart(points, counts, [&](std::size_t first, std::size_t n) {
            for (std::size_t i = 1; i < n; ++i)
                if (SegmentHit(points[first + i - 1], points[first + i], p, tolerance)) return true;
            return false;
        });
    case ShapePolygon: {
        bool inside = false;
        ForEachPart(points, counts, [&](std::size_t first, std::size_t n) {
            if (n == 0) return false;
            for (std::size_t i = 0; i < n; ++i) {
                const TIntPoint a = points[first + i];
                const TIntPoint b = points[first + (i + 1 == n ? 0 : i + 1)];
                if (EdgeCrossed(a, b, p)) inside = !inside;
            }
            return false;
        });
        return inside;
    }
    default:
        return false;
    }
}

TIntPoint NearestOnSegment(TIntPoint a, TIntPoint b, TIntPoint p) {
    const std::int64_t dx = std::int64_t(b.X) - a.X;
    const std::int64_t dy = std::int64_t(b.Y) - a.Y;
    double rx, ry;
    if (dx == 0) {
        rx = a.X;
        ry = p.Y;
    } else if (dy == 0) {
        rx = p.X;
        ry = a.Y;
    } else {
        // The foot of the perpendicular from p, both coordinates taken on the segment's line.
        // (Deriving one coordinate from the other one already rounded would carry its rounding
        // error, multiplied by the slope, into a nearly level or nearly upright segment.)
        const double fdx = double(dx), fdy = double(dy);
        const double t = ((double(p.X) - a.X) * fdx + (double(p.Y) - a.Y) * fdy) / (fdx * fdx + fdy * fdy);
        rx = std::nearbyint(a.X + t * fdx);
        ry = std::nearbyint(a.Y + t * fdy);
    }
    // Clamp along the main direction; an end point replaces both coordinates.
    if (std::llabs(dx) > std::llabs(dy)) {
        const TIntPoint& lo = a.X < b.X ? a : b;
        const TIntPoint& hi = a.X < b.X ? b : a;
        if (rx < lo.X) return lo;
        if (rx > hi.X) return hi;
    } else {
        const TIntPoint& lo = a.Y < b.Y ? a : b;
        const TIntPoint& hi = a.Y < b.Y ? b : a;
        if (ry < lo.Y) return lo;
        if (ry > hi.Y) return hi;
    }
    return {RoundSaturated(rx), RoundSaturated(ry)};
}

void NearestShapeDistance(std::span<const TIntPoint> points, std::span<const std::int32_t> counts,
                          std::int32_t kind, TIntPoint p, TIntPoint& nearest, double& miles) {
    miles = 2147483647.0;
    // A failed distance (-1) is never a candidate.
    auto offer = [&](TIntPoint q) {
        const double d = GreatCircleMiles6(p.X, p.Y, q.X, q.Y);
        if (d >= 0 && d < miles) {
            miles = d;
            nearest = q;
        }
    };
    if (kind == ShapePoint) {
        ForEachPart(points, counts, [&](std::size_t first, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) offer(points[first + i]);
            return false;
        });
        return;
    }
    if (kind == ShapePolygon && ShapeHitTest(points, counts, p, 0, ShapePolygon)) {
        miles = 0;
        nearest = p;
        return;
    }
    ForEachPart(points, counts, [&](std::size_t first, std::size_t n) {
        for (std::size_t i = 1; i < n; ++i) offer(NearestOnSegment(points[first + i - 1], points[first + i], p));
        // A polygon's ring is closed: its last point joins its first (unless it repeats it).
        if (kind == ShapePolygon && n > 2 && !(points[first + n - 1] == points[first]))
            offer(NearestOnSegment(points[first + n - 1], points[first], p));
        return false;
    });
}

}  // namespace vyn
