#pragma once
// Coordinate types and conversions shared by every part of the engine.
//
// Map coordinates are micro-degrees: signed 32-bit integers holding degrees x 1,000,000, X being
// longitude and Y latitude. Screen coordinates are pixels, x to the right and y downwards.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

namespace vyn {

// One point of a point list: micro-degrees inside a theme, pixels once converted for drawing or
// hit testing. Which unit applies is stated by every function that takes one.
struct TIntPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;

    friend bool operator==(const TIntPoint&, const TIntPoint&) = default;
};

// A box in micro-degrees: west, south, east, north. An empty box is
// (2147483647, 2147483647, -2147483647, -2147483647), so that any point added grows it.
struct TMicroExtents {
    std::int32_t Xmin = 0;
    std::int32_t Ymin = 0;
    std::int32_t Xmax = 0;
    std::int32_t Ymax = 0;

    static constexpr TMicroExtents Empty() {
        return {2147483647, 2147483647, -2147483647, -2147483647};
    }
    friend bool operator==(const TMicroExtents&, const TMicroExtents&) = default;
};

// A rectangle on the screen in pixels, not rounded: left and top edges of pixel column and row
// x and y lie at x and y, so that pixel (x, y) has its centre at (x + 0.5, y + 0.5).
struct TScreenRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// Two boxes that share no point (a point on both edges is shared).
constexpr bool Disjoint(const TMicroExtents& a, const TMicroExtents& b) {
    return a.Xmax < b.Xmin || b.Xmax < a.Xmin || a.Ymax < b.Ymin || b.Ymax < a.Ymin;
}

// The box of the points; empty for none.
constexpr TMicroExtents BoxOf(std::span<const TIntPoint> points) {
    if (points.empty()) return TMicroExtents::Empty();
    TMicroExtents b{points[0].X, points[0].Y, points[0].X, points[0].Y};
    for (const TIntPoint& p : points) {
        b.Xmin = std::min(b.Xmin, p.X);
        b.Xmax = std::max(b.Xmax, p.X);
        b.Ymin = std::min(b.Ymin, p.Y);
        b.Ymax = std::max(b.Ymax, p.Y);
    }
    return b;
}

// Grows b to take in r (an empty r changes nothing).
constexpr void Include(TMicroExtents& b, const TMicroExtents& r) {
    b.Xmax = std::max(b.Xmax, r.Xmax);
    b.Xmin = std::min(b.Xmin, r.Xmin);
    b.Ymax = std::max(b.Ymax, r.Ymax);
    b.Ymin = std::min(b.Ymin, r.Ymin);
}

// The conversion of a real to a 32-bit integer used for screen points, micro-degrees and
// extents: the nearest integer, halves to the even neighbour, while |x| < 2147483647; any other
// value, NaN included, gives 1.
std::int32_t SafeRound(double x);

// Degrees to micro-degrees: SafeRound(degrees x 1,000,000).
std::int32_t ToMicro(double degrees);
// Degrees that ToMicro holds as they are: finite, and below 2147.483647 in magnitude. Anything
// else would collapse to 1 micro-degree.
inline bool IsMicroDegrees(double degrees) { return std::fabs(degrees * 1000000.0) < 2147483647.0; }
// The cause a reader gives for a file whose coordinates are not such degrees (after "Cannot load
// "name": ").
constexpr const char* kNotDegreesCause =
    "its coordinates lie beyond the range of degrees (is it projected in metres or feet?)";

// Nearest integer, halves to even, saturated to the 32-bit range (NaN gives 0). Used where a far
// point must stay far (pixel conversions) rather than collapse to SafeRound's 1.
std::int32_t RoundSaturated(double x);

// A 64-bit value saturated to the 32-bit range.
constexpr std::int32_t Saturate32(std::int64_t v) {
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

}  // namespace vyn
