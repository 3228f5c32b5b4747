// The regular ring of ellipses and regular polygons: drawn through only the vertices its look
// needs, it paints the same pixels as the ring drawn through every vertex (computed here from
// the formula), and its number of vertices follows its size on the device, not its sides.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "drawing/TArtist.h"
#include "drawing_fixture.h"
#include "styles/RegularRing.h"
#include "styles/TvynLayer.h"

using namespace vyn;
using namespace vyn::test;

namespace {

// Every vertex of the ring, straight from its formula.
std::vector<TIntPoint> WholeRing(TIntPoint c, TIntPoint e, std::int32_t n, double aspect) {
    if (aspect == 0) aspect = 1;
    const double dx = double(e.X) - c.X, dy = double(e.Y) - c.Y;
    const double r = std::sqrt(dx * dx + dy * dy), a0 = std::atan2(dy, dx);
    std::vector<TIntPoint> ring;
    for (std::int32_t i = 0; i <= n; ++i) {
        const double a = a0 + i * (2 * std::numbers::pi / n);
        ring.push_back({std::int32_t(std::nearbyint(std::cos(a) * r + c.X)),
                        std::int32_t(std::nearbyint(std::sin(a) * r * aspect + c.Y))});
    }
    return ring;
}

struct RingCase {
    const char* name;
    TIntPoint centre, edge;
    std::int32_t n;
    double aspect;
    std::int32_t width, outer, penStyle;  // pen
    std::int32_t brushStyle, brushMode;   // brush (mode 1: the ring drawn as a line)
};

void Style(TArtist& a, const RingCase& c) {
    TVynPen& p = a.Pen();
    p.SetColor(kBlue);
    p.SetWidth(c.width);
    p.SetOuterWidth(c.outer);
    p.SetBackColor(kBlack);
    p.SetStyle(c.penStyle);
    TVynBrush& b = a.Brush();
    b.SetStyle(c.brushStyle);
    b.SetColor(kRed);
    b.SetMode(c.brushMode);
}

class RingPixels : public ::testing::TestWithParam<RingCase> {};

TEST_P(RingPixels, SameAsEveryVertex) {
    const RingCase& c = GetParam();
    Surface reduced(160, 120), whole(160, 120);
    {
        TArtist a(reduced.dc);
        Style(a, c);
        a.DrawCircleBy2Points(c.centre.X, c.centre.Y, c.edge.X, c.edge.Y, c.n, c.aspect);
        a.EndDraw();
    }
    {
        TArtist a(whole.dc);
        Style(a, c);
        const std::vector<TIntPoint> ring = WholeRing(c.centre, c.edge, c.n, c.aspect);
        const std::int32_t count = std::int32_t(ring.size());
        if (c.brushMode == 1)
            a.StyledPolyPolyline(ring, std::span<const std::int32_t>(&count, 1));
        else
            a.StyledPolygon(ring, std::span<const std::int32_t>(&count, 1));
        a.EndDraw();
    }
    EXPECT_EQ(reduced.painted(), whole.painted());
    std::size_t inked = 0;
    for (const bool b : whole.painted()) inked += b;
    EXPECT_GT(inked, 0u);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ(reduced.at(x, y), whole.at(x, y)) << x << "," << y;
}

// Rings wholly on the surface in every pen and brush, and rings that run off it (the runs
// outside are replaced by chords out of sight).
INSTANTIATE_TEST_SUITE_P(
    Table, RingPixels,
    ::testing::Values(
        RingCase{"ManySidesFewPixels", {40, 40}, {44, 41}, 65535, 1, 1, 1, 0, 0, 0},
        RingCase{"ManySidesLarge", {80, 60}, {130, 60}, 65535, 1, 1, 1, 0, 0, 0},
        RingCase{"ManySidesWidePen", {80, 60}, {110, 70}, 65535, 1, 5, 5, 0, 0, 0},
        RingCase{"ManySidesCasedPen", {80, 60}, {110, 70}, 40000, 1, 2, 6, 0, 0, 0},
        RingCase{"ManySidesDashedLine", {80, 60}, {120, 60}, 65535, 1, 1, 1, 1, 0, 1},
        RingCase{"ManySidesHollow", {80, 60}, {120, 65}, 65535, 1, 1, 1, 0, 1, 0},
        RingCase{"EllipseTiny", {80, 60}, {83, 60}, 100, 0.5, 1, 1, 0, 0, 0},
        RingCase{"EllipseHalfHeight", {80, 60}, {140, 60}, 100, 0.5, 1, 1, 0, 0, 0},
        RingCase{"EllipseDashedLine", {80, 60}, {140, 60}, 100, 0.7, 1, 1, 2, 0, 1},
        RingCase{"HexagonTurned", {80, 60}, {100, 45}, 6, 1, 3, 3, 0, 0, 0},
        RingCase{"ManySidesOffTheLeft", {-200, 60}, {40, 62}, 65535, 1, 1, 1, 0, 0, 0},
        RingCase{"ManySidesAroundTheSurface", {80, 60}, {80, 5000}, 65535, 1, 3, 3, 0, 0, 0},
        RingCase{"ManySidesWideAcrossACorner", {200, 150}, {100, 100}, 65535, 1, 7, 7, 0, 0, 0},
        RingCase{"EllipseOffTheTop", {80, -200}, {400, -200}, 100, 0.8, 1, 1, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A window of 200 x 200 units at the origin.
constexpr TRingWindow kWindow{0, 0, 199, 199};

TEST(RegularRing, VerticesFollowTheSizeNotTheSides) {
    struct Case {
        const char* name;
        TIntPoint centre, edge;
        std::size_t most;
    };
    const Case cases[] = {
        // A few units across: a handful of points, whatever the sides.
        {"FiveUnits", {100, 100}, {105, 100}, 600},
        // About 630 units round: some vertices for each unit crossed.
        {"HundredUnits", {100, 100}, {200, 100}, 8000},
        // Far larger than the window, crossing it: only the crossing is followed.
        {"HugeAcrossTheWindow", {100, -100000000}, {100, 100}, 8000},
        // Wholly outside: its two ends.
        {"Outside", {100000, 100000}, {100500, 100000}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TIntPoint> ring = RegularRing(c.centre, c.edge, 65535, 1, &kWindow);
        EXPECT_LE(ring.size(), c.most) << ring.size();
        ASSERT_GE(ring.size(), 2u);
        EXPECT_EQ(ring.front(), ring.back());  // closed
    }
    // Without a window only the runs on one point are given once.
    EXPECT_LE(RegularRing({0, 0}, {3, 0}, 65535, 1).size(), 400u);
    // Few sides: every vertex.
    EXPECT_EQ(RegularRing({100, 100}, {150, 100}, 6, 1, &kWindow), WholeRing({100, 100}, {150, 100}, 6, 1));
    EXPECT_TRUE(RegularRing({0, 0}, {5, 0}, 0, 1).empty());
}

TEST(RegularRing, FarVerticesAreHeldToTheRangeNotFolded) {
    // A ring whose far side lies beyond 32 bits keeps its far vertices far (not at 1).
    const std::vector<TIntPoint> ring = RegularRing({0, 0}, {2000000000, 0}, 4, 1);
    ASSERT_EQ(ring.size(), 5u);
    EXPECT_EQ(ring[0], (TIntPoint{2000000000, 0}));
    EXPECT_EQ(ring[2].X, -2000000000);
    const std::vector<TIntPoint> beyond = RegularRing({1000000000, 0}, {-2000000000, 0}, 2, 1);
    EXPECT_EQ(beyond[1].X, 2147483647);
}

}  // namespace
