// The inverse equal-area projection against PROJ's invproj (tests/data/shp/laea_invproj.txt), its
// deliberate difference beyond 90° of longitude from the centre, and its edge values.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "themes/Laea.h"

namespace vyn {
namespace {

const std::string kData = std::string(VYN_TEST_DATA) + "/shp/";

struct ProjRow {
    double x, y, lon, lat;
};

std::vector<ProjRow> ReadProj() {
    std::vector<ProjRow> rows;
    std::ifstream in(kData + "laea_invproj.txt");
    std::string line;
    while (std::getline(in, line)) {
        ProjRow r{};
        std::istringstream s(line);
        if (s >> r.x >> r.y >> r.lon >> r.lat) rows.push_back(r);
    }
    return rows;
}

// a - b in degrees of longitude, in (-180, 180].
double LonDiff(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

TEST(Laea, CentreIsTheOrigin) {
    double lon = 1, lat = 2;
    ASSERT_TRUE(LaeaInverse(0, 0, lon, lat));
    // Through the 11-digit degrees-per-radian constant: within 1e-10 degrees.
    EXPECT_NEAR(lon, -100, 1e-10);
    EXPECT_NEAR(lat, 45, 1e-10);
}

// Within 90° of longitude of the centre the result is PROJ's; farther out the arctangent of the
// ratio mirrors the longitude into that half (PROJ's longitude - 180°), the latitude unchanged.
TEST(Laea, MatchesProjAndMirrorsBeyondNinetyDegrees) {
    const std::vector<ProjRow> rows = ReadProj();
    ASSERT_GE(rows.size(), 50u);
    int mirrored = 0;
    for (const ProjRow& r : rows) {
        double lon = 0, lat = 0;
        ASSERT_TRUE(LaeaInverse(r.x, r.y, lon, lat)) << r.x << " " << r.y;
        EXPECT_NEAR(lat, r.lat, 1e-7) << r.x << " " << r.y;
        const bool far = std::fabs(LonDiff(r.lon, -100)) > 90;
        mirrored += far;
        EXPECT_NEAR(LonDiff(lon, far ? r.lon - 180 : r.lon), 0, 1e-7) << r.x << " " << r.y;
        EXPECT_LE(std::fabs(LonDiff(lon, -100)), 90) << r.x << " " << r.y;
    }
    EXPECT_GE(mirrored, 2);  // the table holds the divergence it documents
}

TEST(Laea, BeyondTheRangeLeavesTheOutputs) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x, y;
    };
    for (const Case c : {Case{2 * 6370997.0 + 1, 0}, Case{9100000, 9100000}, Case{inf, 0}, Case{0, -inf},
                         Case{nan, 0}, Case{1, nan}, Case{1e308, 1e308}}) {
        double lon = 7, lat = 8;
        EXPECT_FALSE(LaeaInverse(c.x, c.y, lon, lat)) << c.x << " " << c.y;
        EXPECT_EQ(lon, 7);
        EXPECT_EQ(lat, 8);
    }
}

// The edge of the range, the antipode and the poles: every result is a finite number in range.
TEST(Laea, EdgeValuesAreFinite) {
    const double r2 = 2 * 6370997.0;
    std::vector<std::pair<double, double>> points{{r2, 0}, {-r2, 0}, {0, r2}, {0, -r2},
                                                  {r2 / std::sqrt(2.0), r2 / std::sqrt(2.0)},
                                                  {std::nextafter(r2, 0.0), 0}, {1e-11, 0}, {0, -1e-11}};
    // Around the north pole (about 4,876 km north of the centre) and the south pole.
    for (double dy = -2; dy <= 2; dy += 0.25) {
        points.push_back({0, 4876000 + dy * 1000});
        points.push_back({1e-9, 2 * 6370997.0 * std::sin((3.14159265358979 / 2 - 3.14159265358979 / 4) / 2) + dy});
        points.push_back({0, -2 * 6370997.0 * std::sin((3.14159265358979 / 2 + 3.14159265358979 / 4) / 2) + dy});
    }
    for (int k = 0; k < 3600; ++k) {
        const double a = k * 3.14159265358979 / 1800;
        points.push_back({r2 * std::cos(a), r2 * std::sin(a)});
        points.push_back({r2 * (1 - 1e-16) * std::cos(a), r2 * (1 - 1e-16) * std::sin(a)});
    }
    for (const auto& [x, y] : points) {
        double lon = 0, lat = 0;
        if (!LaeaInverse(x, y, lon, lat)) continue;  // just beyond 2R after rounding
        EXPECT_TRUE(std::isfinite(lon) && std::isfinite(lat)) << x << " " << y;
        EXPECT_LE(std::fabs(lon), 180) << x << " " << y;
        EXPECT_LE(std::fabs(lat), 90.0000001) << x << " " << y;
    }
}

TEST(Laea, SmallRoutines) {
    EXPECT_DOUBLE_EQ(LaeaArcSin(0.5), std::asin(0.5));
    EXPECT_DOUBLE_EQ(LaeaArcSin(-0.5), -std::asin(0.5));
    EXPECT_DOUBLE_EQ(LaeaArcSin(1), 1.5707963268);
    EXPECT_DOUBLE_EQ(LaeaArcSin(-1), -1.5707963268);
    EXPECT_DOUBLE_EQ(LaeaArcSin(1 + 1e-15), 1.5707963268);  // rounding beyond ±1: no NaN
    EXPECT_DOUBLE_EQ(LaeaArcSin(-1.5), -1.5707963268);
    EXPECT_DOUBLE_EQ(LaeaArcTanRatio(1, 1), std::atan(1.0));
    EXPECT_DOUBLE_EQ(LaeaArcTanRatio(-1, -1), std::atan(1.0));  // no quadrant from the signs
    EXPECT_DOUBLE_EQ(LaeaArcTanRatio(2, 0), 1.5707963268);
    EXPECT_DOUBLE_EQ(LaeaArcTanRatio(-2, 0), -1.5707963268);
    EXPECT_DOUBLE_EQ(LaeaArcTanRatio(0, 0), 0);
    EXPECT_EQ(LaeaSign(0), 1);
    EXPECT_EQ(LaeaSign(-0.1), -1);
    EXPECT_EQ(LaeaAbs(-2.5), 2.5);
    EXPECT_DOUBLE_EQ(LaeaWrapPi(1), 1);
    EXPECT_DOUBLE_EQ(LaeaWrapPi(4), 4 - 6.2831853072);
    EXPECT_DOUBLE_EQ(LaeaWrapPi(-4), -4 + 6.2831853072);
    double s = 0, c = 0;
    LaeaSinCos(0.5, s, c);
    EXPECT_DOUBLE_EQ(s, std::sin(0.5));
    EXPECT_DOUBLE_EQ(c, std::cos(0.5));
}

// Other parameters take effect and are kept until changed again; a polar centre uses the polar
// formula, whose meridian through x = 0 south of the pole is the centre longitude.
TEST(Laea, ParametersCanBeChanged) {
    const double deg = 3.14159265358979323846 / 180;
    SetLaeaParams(1000, 10 * deg, 90 * deg);
    double lon = 0, lat = 0;
    EXPECT_TRUE(LaeaInverse(0, -100, lon, lat));
    EXPECT_NEAR(lon, 10, 1e-9);
    EXPECT_NEAR(lat, 90 - 2 * std::asin(100.0 / 2000) / deg, 1e-9);
    EXPECT_TRUE(LaeaInverse(100, -100, lon, lat));
    EXPECT_NEAR(lon, 10 + 45, 1e-9);
    EXPECT_FALSE(LaeaInverse(0, 2001, lon, lat));
    SetLaeaParams(6370997, -100 * deg, 45 * deg);
    EXPECT_TRUE(LaeaInverse(0, 0, lon, lat));
    EXPECT_NEAR(lon, -100, 1e-10);
    EXPECT_NEAR(lat, 45, 1e-10);
}

}  // namespace
}  // namespace vyn
