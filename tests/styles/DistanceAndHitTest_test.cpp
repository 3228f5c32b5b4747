/*
 * Checks the sphere distances, the hit test and the nearest-point search against hand-worked
 * cases. Distances are great-circle miles on a sphere of radius 3960, taken in degrees by
 * GreatCircleMiles and in micro-degrees by GreatCircleMiles6, and compared with haversine
 * references written here in double and long double. ShapeHitTest and NearestShapeDistance take a
 * flat point list split into parts by a list of counts, plus a kind (point, polyline or polygon);
 * the Hit and Nearest wrappers only forward to them. The cases cover empty and oversized counts,
 * 32-bit extremes and ties.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "styles/DistanceAndHitTest.h"

using namespace vyn;

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();

// An independent formula for the same sphere, well conditioned for short distances.
double Haversine(double lon1, double lat1, double lon2, double lat2) {
    const double r = Pi / 180;
    const double a = std::pow(std::sin((lat2 - lat1) * r / 2), 2) +
                     std::cos(lat1 * r) * std::cos(lat2 * r) * std::pow(std::sin((lon2 - lon1) * r / 2), 2);
    // 3960 is the radius in miles that the expected values assume too: one degree of arc is 3960 ×
    // π / 180, about 69.115 miles.
    return 2 * 3960 * std::asin(std::sqrt(a));
}

bool Hit(const std::vector<TIntPoint>& pts, const std::vector<std::int32_t>& counts, TIntPoint p, int t, int kind) {
    return ShapeHitTest(pts, counts, p, t, kind);
}

void Nearest(const std::vector<TIntPoint>& pts, const std::vector<std::int32_t>& counts, int kind, TIntPoint p,
             TIntPoint& nearest, double& miles) {
    NearestShapeDistance(pts, counts, kind, p, nearest, miles);
}

// The four points do not repeat the first, so the left side of the square exists only as the
// closing edge from (0, 10) back to (0, 0).
const std::vector<TIntPoint> Square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

}  // namespace

TEST(GreatCircle, KnownDistances) {
    // One degree along the equator or along a meridian is the same arc; 90 degrees of latitude is
    // a quarter circle.
    EXPECT_NEAR(GreatCircleMiles(0, 0, 0, 1), 3960 * Pi / 180, 1e-9);
    EXPECT_NEAR(GreatCircleMiles(0, 0, 1, 0), 3960 * Pi / 180, 1e-9);
    EXPECT_NEAR(GreatCircleMiles(0, 0, 0, 90), 3960 * Pi / 2, 1e-9);
    // Along latitude 45 a degree of longitude is shorter: 2 × 3960 × asin(cos 45° × sin 0.5°) is
    // about 48.8714.
    EXPECT_NEAR(GreatCircleMiles(0, 45, 1, 45), 48.8714, 1e-4);
    EXPECT_DOUBLE_EQ(GreatCircleMiles6(0, 45000000, 1000000, 45000000), GreatCircleMiles(0, 45, 1, 45));
    for (double lat : {-89.0, -30.0, 0.0, 45.0, 60.5})
        EXPECT_EQ(GreatCircleMiles(17.25, lat, 17.25, lat), 0) << lat;
}

TEST(GreatCircle, AgreesWithHaversine) {
    struct Case { double lon1, lat1, lon2, lat2; };
    // The pairs include one straddling ±180 longitude and one near the pole; the tolerance is
    // relative, 1e-9 of the expected miles.
    const Case cases[] = {
        {-122.4, 37.8, -74.0, 40.7}, {0, 0, 90, 0}, {10, -60, -170, 30}, {179.5, 0.5, -179.5, -0.5},
        {-65, 18, -122, 49}, {2.35, 48.85, -0.12, 51.5}, {100, 89, -80, 89}, {0, 0, 0.2, 0.1},
    };
    for (const Case& c : cases) {
        const double want = Haversine(c.lon1, c.lat1, c.lon2, c.lat2);
        EXPECT_NEAR(GreatCircleMiles(c.lon1, c.lat1, c.lon2, c.lat2), want, want * 1e-9)
            << c.lon1 << "," << c.lat1 << " " << c.lon2 << "," << c.lat2;
        EXPECT_NEAR(GreatCircleMiles6(c.lon1 * 1e6, c.lat1 * 1e6, c.lon2 * 1e6, c.lat2 * 1e6), want, want * 1e-9);
    }
}

TEST(GreatCircle, AntipodalPointsGiveHalfTheCircumference) {
    const double half = 3960 * Pi;
    EXPECT_NEAR(GreatCircleMiles(0, 0, 180, 0), half, 1e-6);
    EXPECT_NEAR(GreatCircleMiles(0, 0, 180, 1e-9), half, 1e-6);
    EXPECT_NEAR(GreatCircleMiles(10, 20, -170, -20), half, 1e-6);
    EXPECT_NEAR(GreatCircleMiles6(-45000000, 33000000, 135000000, -33000000), half, 1e-6);
}

TEST(GreatCircle, NonFiniteCoordinatesFail) {
    // A non-finite coordinate in either form gives -1 instead of a distance.
    EXPECT_EQ(GreatCircleMiles(NaN, 0, 1, 1), -1);
    EXPECT_EQ(GreatCircleMiles(0, Inf, 1, 1), -1);
    EXPECT_EQ(GreatCircleMiles6(0, 0, -Inf, 1), -1);
}

TEST(SignOf, Values) {
    EXPECT_EQ(SignOf(3.5), 1);
    // Any negative value counts, however tiny; negative zero and NaN both give 0.
    EXPECT_EQ(SignOf(-1e-300), -1);
    EXPECT_EQ(SignOf(0.0), 0);
    EXPECT_EQ(SignOf(-0.0), 0);
    EXPECT_EQ(SignOf(NaN), 0);
}

TEST(ShapeHitTest, PointsUseTheFirstPointWithStrictTolerance) {
    const std::vector<TIntPoint> pts = {{100, 100}, {200, 200}};
    struct Case { TIntPoint p; bool hit; };
    // Tolerance 4 around the first point is a square with strict bounds: (103, 97) is √18 ≈ 4.24
    // away yet hits, while (104, 100), exactly 4 off in x, misses.
    const Case cases[] = {
        {{100, 100}, true}, {{103, 97}, true}, {{104, 100}, false}, {{100, 96}, false},
        {{200, 200}, false},  // only the first point takes part
    };
    for (const Case& c : cases) EXPECT_EQ(Hit(pts, {2}, c.p, 4, ShapePoint), c.hit) << c.p.X << "," << c.p.Y;
    EXPECT_FALSE(Hit({}, {}, {0, 0}, 4, ShapePoint));
}

TEST(ShapeHitTest, PolylineSegmentWithGrownBox) {
    const std::vector<TIntPoint> line = {{0, 0}, {10, 0}};
    struct Case { TIntPoint p; bool hit; };
    // Here bounds are inclusive: the box around (0,0)-(10,0) grows by 4 on every side, so (14, 0)
    // and even the corner (-4, -4), √32 from the end, hit, while 5 off misses.
    const Case cases[] = {
        {{5, 4}, true}, {{5, 5}, false}, {{14, 0}, true}, {{15, 0}, false}, {{-4, -4}, true},
        {{5, -4}, true}, {{5, -5}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Hit(line, {2}, c.p, 4, ShapePolyline), c.hit) << c.p.X << "," << c.p.Y;
}

TEST(ShapeHitTest, PolylineSlantedAndSteepSegments) {
    const std::vector<TIntPoint> diag = {{0, 0}, {100, 100}};
    // (50, 53) is 3 above y = x (perpendicular about 2.1) and hits; (50, 56) is 6 above (about
    // 4.2) and misses with tolerance 4.
    EXPECT_TRUE(Hit(diag, {2}, {50, 53}, 4, ShapePolyline));
    EXPECT_FALSE(Hit(diag, {2}, {50, 56}, 4, ShapePolyline));
    const std::vector<TIntPoint> steep = {{0, 0}, {1, 100}};  // probes go across in x
    // At y = 50 the steep segment is at x = 0.5, so (3, 50) is 2.5 across and hits while (5, 50)
    // is 4.5 across and misses.
    EXPECT_TRUE(Hit(steep, {2}, {3, 50}, 4, ShapePolyline));
    EXPECT_FALSE(Hit(steep, {2}, {5, 50}, 4, ShapePolyline));
}

TEST(ShapeHitTest, PolylinePartsAreNotJoined) {
    const std::vector<TIntPoint> pts = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    // (15, 0) lies in the gap between (10, 0) and (20, 0), 5 from either part, beyond tolerance 2.
    EXPECT_FALSE(Hit(pts, {2, 2}, {15, 0}, 2, ShapePolyline));
    EXPECT_TRUE(Hit(pts, {2, 2}, {25, 1}, 2, ShapePolyline));
    EXPECT_FALSE(Hit(pts, {1, 3}, {5, 0}, 2, ShapePolyline));  // a one-point part has no segment
}

TEST(ShapeHitTest, PolygonEvenOddWithClosingEdge) {
    struct Case { TIntPoint p; bool inside; };
    // With tolerance 0, boundary points split by side: (5, 10) on the top edge is inside while (5,
    // 0) on the bottom edge is outside. (5, 5) and (-1, 5) sit on either side of the closing edge.
    const Case cases[] = {
        {{5, 5}, true}, {{15, 5}, false}, {{-1, 5}, false}, {{5, 10}, true}, {{5, 0}, false},
        {{5, 11}, false}, {{9, 1}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hit(Square, {4}, c.p, 0, ShapePolygon), c.inside) << c.p.X << "," << c.p.Y;
    // The tolerance plays no part.
    EXPECT_FALSE(Hit(Square, {4}, {11, 5}, 100, ShapePolygon));
}

TEST(ShapeHitTest, PolygonHoleIsOutside) {
    const std::vector<TIntPoint> pts = {{0, 0}, {100, 0}, {100, 100}, {0, 100},
                                        {40, 40}, {60, 40}, {60, 60}, {40, 60}};
    // Under even-odd, (50, 50) lies inside both rings, an even count, so it is outside; (20, 50)
    // is inside the outer ring only.
    EXPECT_FALSE(Hit(pts, {4, 4}, {50, 50}, 0, ShapePolygon));
    EXPECT_TRUE(Hit(pts, {4, 4}, {20, 50}, 0, ShapePolygon));
    EXPECT_TRUE(Hit(pts, {4, 0, 4}, {20, 50}, 0, ShapePolygon));  // an empty part is skipped
}

TEST(ShapeHitTest, UnknownKindNeverHits) {
    // Each of these kinds misses even at the square's centre with tolerance 4.
    for (int kind : {0, 4, 5, -1}) EXPECT_FALSE(Hit(Square, {4}, {5, 5}, 4, kind)) << kind;
}

TEST(ShapeHitTest, CountsBeyondThePointsAreCut) {
    // A part running past the end of the points, and a negative count, read no further.
    EXPECT_TRUE(Hit(Square, {1000}, {5, 5}, 0, ShapePolygon));
    EXPECT_FALSE(Hit(Square, {-7}, {5, 5}, 0, ShapePolygon));
    // A negative count reads no points and does not move the start, so the following 4 still takes
    // the square from (0, 0).
    EXPECT_TRUE(Hit(Square, {-7, 4}, {5, 5}, 0, ShapePolygon));
    // Parts 2 and 1000 give (0,0)-(10,0) and the cut remainder (10,10)-(0,10); (5, 10) lies on the
    // second part.
    EXPECT_TRUE(Hit(Square, {2, 1000}, {5, 10}, 1, ShapePolyline));
    EXPECT_FALSE(Hit(Square, {2, 1000}, {10, 5}, 1, ShapePolyline));  // no segment joins the parts
    // Two counts of 2^30 add up to 2^31, one past the int32 maximum; with the first cut to the
    // square, (50, 50) is far from every edge.
    EXPECT_FALSE(Hit(Square, {1 << 30, 1 << 30}, {50, 50}, 1, ShapePolyline));
}

TEST(ShapeHitTest, FarCoordinatesAndHugeToleranceDoNotOverflow) {
    // The diagonal y = x across the whole 32-bit plane: the side products reach 2^65.
    const std::vector<TIntPoint> diag = {{Min32, Min32}, {Max32, Max32}};
    // The grown box covers (Max32, Min32), but its perpendicular distance to y = x is (2^32 −
    // 1)/√2, about 3.04e9, more than the tolerance Max32 ≈ 2.15e9.
    EXPECT_FALSE(Hit(diag, {2}, {Max32, Min32}, Max32, ShapePolyline));
    // 1000 below the line near the top corner, a perpendicular of about 707, within tolerance
    // 2000.
    EXPECT_TRUE(Hit(diag, {2}, {Max32, Max32 - 1000}, 2000, ShapePolyline));
    EXPECT_TRUE(Hit(diag, {2}, {0, 5}, 10, ShapePolyline));
    EXPECT_FALSE(Hit(diag, {2}, {0, 50}, 10, ShapePolyline));
    // Max32 − Min32 wrapped in 32 bits would be −1, inside the tolerance; the expected miss needs
    // the true gap, 4294967295.
    EXPECT_FALSE(Hit(std::vector<TIntPoint>{{Max32, Max32}}, {1}, {Min32, Min32}, Max32, ShapePoint));
    const std::vector<TIntPoint> big = {{Min32, Min32}, {Max32, Min32}, {Max32, Max32}, {Min32, Max32}};
    EXPECT_TRUE(Hit(big, {4}, {0, 0}, 0, ShapePolygon));
    // (Max32 − 1, Max32) lies on the top edge, which counts as inside, as (5, 10) does on the
    // small square.
    EXPECT_TRUE(Hit(big, {4}, {Max32 - 1, Max32}, 0, ShapePolygon));
}

TEST(NearestOnSegment, FootClampedToTheEnds) {
    struct Case { TIntPoint a, b, p, want; };
    // The rounded foot of the perpendicular, held within the segment: from (10, 0) onto
    // (0,0)-(10,10) it is (5, 5); past either end it is that end, whichever way the segment runs;
    // a one-point segment gives that point.
    const Case cases[] = {
        {{0, 0}, {10, 10}, {10, 0}, {5, 5}},
        {{0, 0}, {10, 10}, {20, 20}, {10, 10}},
        {{0, 0}, {10, 10}, {-5, -5}, {0, 0}},
        {{10, 10}, {0, 0}, {20, 20}, {10, 10}},  // reversed: the far end is a
        {{10, 10}, {0, 0}, {-5, -5}, {0, 0}},
        {{3, 0}, {3, 10}, {8, 4}, {3, 4}},
        {{3, 0}, {3, 10}, {8, 14}, {3, 10}},
        {{0, 5}, {10, 5}, {3, 9}, {3, 5}},
        {{0, 5}, {10, 5}, {-4, 9}, {0, 5}},
        {{0, 0}, {1, 10}, {0, 20}, {1, 10}},
        {{4, 4}, {4, 4}, {9, 9}, {4, 4}},
    };
    for (const Case& c : cases) {
        const TIntPoint r = NearestOnSegment(c.a, c.b, c.p);
        EXPECT_EQ(r, c.want) << "(" << c.a.X << "," << c.a.Y << ")-(" << c.b.X << "," << c.b.Y << ") p " << c.p.X
                             << "," << c.p.Y << " got " << r.X << "," << r.Y;
    }
}

TEST(NearestOnSegment, NearlyLevelSegmentKeepsThePointOnTheSegment) {
    // Deriving y from the rounded x through the perpendicular's steep slope would land on p.
    EXPECT_EQ(NearestOnSegment({0, 0}, {1000, 1}, {500, 10}), (TIntPoint{500, 1}));
    EXPECT_EQ(NearestOnSegment({0, 0}, {1000, 1}, {500, -10}), (TIntPoint{500, 0}));
    // Here t ≈ 0.500004995, so the foot (5000049.95, 500.005) rounds to (5000050, 500).
    EXPECT_EQ(NearestOnSegment({0, 0}, {10000000, 1000}, {5000000, 500000}), (TIntPoint{5000050, 500}));
}

TEST(NearestShapeDistance, PolygonHoldingThePointGivesItself) {
    TIntPoint nearest{-1, -1};
    double miles = -5;
    Nearest(Square, {4}, ShapePolygon, {5, 5}, nearest, miles);
    EXPECT_EQ(miles, 0);
    EXPECT_EQ(nearest, (TIntPoint{5, 5}));
}

TEST(NearestShapeDistance, EmptyShapeLeavesTheCallersPoint) {
    for (int kind : {ShapePoint, ShapePolyline, ShapePolygon}) {
        TIntPoint nearest{7, 8};
        double miles = 0;
        // No points, or a part count of 0, sets the distance to 2147483647.0 and leaves the
        // caller's nearest point untouched.
        Nearest({}, {}, kind, {5, 5}, nearest, miles);
        EXPECT_EQ(miles, 2147483647.0) << kind;
        EXPECT_EQ(nearest, (TIntPoint{7, 8})) << kind;
        Nearest(Square, {0}, kind, {5, 5}, nearest, miles);
        EXPECT_EQ(miles, 2147483647.0) << kind;
        EXPECT_EQ(nearest, (TIntPoint{7, 8})) << kind;
    }
}

TEST(NearestShapeDistance, PolylineMeasuresToTheFoot) {
    const std::vector<TIntPoint> line = {{0, 0}, {10000000, 0}, {10000000, 10000000}};
    TIntPoint nearest;
    double miles;
    // Coordinates are micro-degrees: the probe (5°, 1°) drops onto the first segment at (5°, 0),
    // one degree of meridian away.
    Nearest(line, {3}, ShapePolyline, {5000000, 1000000}, nearest, miles);
    EXPECT_EQ(nearest, (TIntPoint{5000000, 0}));
    EXPECT_NEAR(miles, 3960 * Pi / 180, 1e-6);
}

// A polygon's ring is closed whether or not it repeats its first point; a polyline is not.
TEST(NearestShapeDistance, PolygonRingsAreClosedLinesAreNot) {
    const std::vector<TIntPoint> open = {{0, 0}, {1000000, 0}, {1000000, 1000000}, {0, 1000000}};
    const std::vector<TIntPoint> closed = {{0, 0}, {1000000, 0}, {1000000, 1000000}, {0, 1000000}, {0, 0}};
    struct Case {
        const char* what;
        const std::vector<TIntPoint>* points;
        std::int32_t kind;
        TIntPoint expected;
    };
    // Without the closing edge, the polyline's ends (0, 0) and (0, 1000000) are equally far from
    // the probe in the plane; on the sphere the end at latitude 1° is nearer, since a longitude
    // gap shrinks with the cosine of latitude, and that end is expected.
    const Case cases[] = {
        {"polygon, ring not repeating its first point", &open, ShapePolygon, {0, 500000}},
        {"polygon, ring repeating its first point", &closed, ShapePolygon, {0, 500000}},
        {"polyline: no edge from the last point to the first", &open, ShapePolyline, {0, 1000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TIntPoint nearest;
        double miles;
        // One part holds every point; the miles must equal the great-circle distance from the
        // probe (-1°, 0.5°) to the expected point in degrees.
        Nearest(*c.points, {std::int32_t(c.points->size())}, c.kind, {-1000000, 500000}, nearest, miles);
        EXPECT_EQ(nearest, c.expected);
        EXPECT_NEAR(miles, GreatCircleMiles(-1, 0.5, c.expected.X / 1e6, c.expected.Y / 1e6), 1e-9);
    }
    // The square from (-1, 0.5): its western edge one degree away, about 69.11 miles.
    TIntPoint nearest;
    double miles;
    Nearest(open, {4}, ShapePolygon, {-1000000, 500000}, nearest, miles);
    EXPECT_NEAR(miles, 69.11, 0.01);
}

TEST(NearestShapeDistance, PointsFirstOfEqualsWinsAndAntipodesDoNotWin) {
    const std::vector<TIntPoint> pts = {{180000000, 0}, {0, 2000000}, {0, -2000000}, {90000000, 0}};
    TIntPoint nearest;
    double miles;
    // (0, 2°) and (0, -2°) are both two degrees from the origin and the first listed is kept;
    // (180°, 0) is the antipode and (90°, 0) a quarter circle away.
    Nearest(pts, {4}, ShapePoint, {0, 0}, nearest, miles);
    EXPECT_EQ(nearest, (TIntPoint{0, 2000000}));
    EXPECT_NEAR(miles, 2 * 3960 * Pi / 180, 1e-6);
    // The antipode is half the circumference away, never a failed (negative) distance.
    Nearest(pts, {1}, ShapePoint, {0, 0}, nearest, miles);
    EXPECT_NEAR(miles, 3960 * Pi, 1e-6);
}

namespace {

// Haversine in long double, the reference for short distances.
double HaversineLong(double lon1, double lat1, double lon2, double lat2) {
    // Every step runs in long double and the result is narrowed to double only at the end.
    const long double r = std::numbers::pi_v<long double> / 180;
    const long double sLat = std::sin((static_cast<long double>(lat2) - lat1) * r / 2);
    const long double sLon = std::sin((static_cast<long double>(lon2) - lon1) * r / 2);
    const long double a = sLat * sLat + std::cos(lat1 * r) * std::cos(lat2 * r) * sLon * sLon;
    return double(2 * 3960 * std::asin(std::sqrt(a)));
}

}  // namespace

TEST(GreatCircle, EqualPointsAreZeroEverywhere) {
    // The law of cosines alone gives 5.9e-5 miles from (10, 10) to itself.
    for (const double lon : {-180.0, -123.456789, -1.0, 0.0, 10.0, 33.3, 90.0, 179.999999, 180.0})
        for (const double lat : {-90.0, -89.9, -45.5, -10.0, 0.0, 1e-7, 10.0, 37.77, 66.6, 89.999, 90.0}) {
            // Identical points must give exactly 0, at the poles and at ±180 longitude too, in
            // both forms.
            EXPECT_EQ(GreatCircleMiles(lon, lat, lon, lat), 0) << lon << "," << lat;
            EXPECT_EQ(GreatCircleMiles6(lon * 1e6, lat * 1e6, lon * 1e6, lat * 1e6), 0) << lon << "," << lat;
        }
}

TEST(GreatCircle, NearPointsKeepTheirPrecision) {
    // One micro-degree (about 0.07 miles) to a few hundred metres apart, in every direction.
    struct Case { double lon, lat, dlon, dlat; };
    const Case cases[] = {
        {10, 10, 1e-6, 0},     {10, 10, 0, 1e-6},  {10, 10, 1e-6, 1e-6},  {-75.5, 39.2, 3e-5, -2e-5},
        {179.9999, 0, 2e-4, 0}, {0, 89.99, 1e-6, 0}, {120, -45, -0.003, 0.004}, {2.35, 48.85, 1e-7, 0},
    };
    for (const Case& c : cases) {
        const double want = HaversineLong(c.lon, c.lat, c.lon + c.dlon, c.lat + c.dlat);
        // Relative tolerance is 1e-9 in degrees and 1e-8 for the micro-degree form, and swapping
        // the two points must give exactly the same value.
        EXPECT_NEAR(GreatCircleMiles(c.lon, c.lat, c.lon + c.dlon, c.lat + c.dlat), want, want * 1e-9)
            << c.lon << "," << c.lat << " +" << c.dlon << "," << c.dlat;
        EXPECT_NEAR(GreatCircleMiles6(c.lon * 1e6, c.lat * 1e6, (c.lon + c.dlon) * 1e6, (c.lat + c.dlat) * 1e6), want,
                    want * 1e-8);
        EXPECT_EQ(GreatCircleMiles(c.lon, c.lat, c.lon + c.dlon, c.lat + c.dlat),
                  GreatCircleMiles(c.lon + c.dlon, c.lat + c.dlat, c.lon, c.lat));
    }
}

TEST(GreatCircle, ShortAndLongFormsMeetWithoutAStep) {
    // Separations from 0.1 to 2 degrees along a parallel and a meridian, across the point where
    // short distances change formula: each distance is the reference's to 1e-11 and grows with
    // the separation.
    for (const double lat : {0.0, 45.0, 70.0}) {
        double lastAlong = 0, lastAcross = 0;
        // 4001 separations from 0.1 to 2.0 degrees, in steps of 1.9 / 4000 = 0.000475 degrees.
        for (int i = 0; i <= 4000; ++i) {
            const double d = 0.1 + 1.9 * i / 4000;
            const double along = GreatCircleMiles(20, lat, 20, lat + d);
            const double across = GreatCircleMiles(20, lat, 20 + d, lat);
            // ASSERT ends the test at the first bad step instead of reporting thousands of
            // failures.
            ASSERT_NEAR(along, HaversineLong(20, lat, 20, lat + d), along * 1e-11) << lat << " " << d;
            ASSERT_NEAR(across, HaversineLong(20, lat, 20 + d, lat), across * 1e-11) << lat << " " << d;
            // Each step must exceed the last, so any dip in the sequence fails even inside the
            // 1e-11 band.
            ASSERT_GT(along, lastAlong) << lat << " " << d;
            ASSERT_GT(across, lastAcross) << lat << " " << d;
            lastAlong = along;
            lastAcross = across;
        }
    }
}
