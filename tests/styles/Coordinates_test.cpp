/*
 * Table-driven checks of the integer conversions for coordinates: halves round to even, SafeRound
 * and ToMicro map anything out of range to 1, RoundSaturated and Saturate32 clamp to the int32
 * ends, and the empty box starts inverted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "styles/Coordinates.h"

using namespace vyn;

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();
}  // namespace

// 2147483646.4 is kept, yet 2147483647.0 and -2147483647.0 already give 1, as do 3e9, NaN and the
// infinities.
TEST(SafeRound, NearestWithHalvesToEvenAndOneOutOfRange) {
    struct Case { double x; std::int32_t want; };
    const Case cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {0.49999, 0}, {-0.6, -1},
        {2147483646.4, 2147483646}, {-2147483646.6, -2147483647},
        {2147483647.0, 1}, {-2147483647.0, 1}, {3.0e9, 1}, {-3.0e9, 1}, {NaN, 1}, {Inf, 1}, {-Inf, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(SafeRound(c.x), c.want) << c.x;
}

// Degrees are scaled by a million and rounded as in SafeRound: -0.0000025 is -2.5 micro-degrees
// and gives -2, and 3000 degrees is 3e9, out of range, so 1.
TEST(ToMicro, DegreesToWholeMicroDegrees) {
    struct Case { double degrees; std::int32_t want; };
    const Case cases[] = {
        {45.0, 45000000}, {-122.5, -122500000}, {0.0000005, 0}, {-0.0000025, -2},
        {180.0, 180000000}, {1.0e-7, 0}, {3000.0, 1}, {NaN, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ToMicro(c.degrees), c.want) << c.degrees;
}

TEST(RoundSaturated, FarValuesStayAtTheEdgeOfTheRange) {
    struct Case { double x; std::int32_t want; };
    const Case cases[] = {
        {2.5, 2}, {-3.5, -4}, {3.0e9, Max32}, {-3.0e9, Min32}, {2147483647.0, Max32},
        {-2147483648.0, Min32}, {Inf, Max32}, {-Inf, Min32}, {NaN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundSaturated(c.x), c.want) << c.x;
}

TEST(Saturate32, ClampsToTheRange) {
    EXPECT_EQ(Saturate32(std::int64_t(Max32) + 1), Max32);
    EXPECT_EQ(Saturate32(std::int64_t(Min32) - 1), Min32);
    EXPECT_EQ(Saturate32(-5), -5);
}

// The maxima sit at -2147483647, one above the int32 minimum.
TEST(TMicroExtents, EmptyBoxIsInverted) {
    const TMicroExtents e = TMicroExtents::Empty();
    EXPECT_EQ(e.Xmin, 2147483647);
    EXPECT_EQ(e.Ymin, 2147483647);
    EXPECT_EQ(e.Xmax, -2147483647);
    EXPECT_EQ(e.Ymax, -2147483647);
}
