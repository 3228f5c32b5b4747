// The zoom and pan operations of the map panel: scale limits, the previous view, extents,
// heads-up rotation and distances.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "map/map_test_support.h"
#include "platform/win/messages.h"
#include "styles/DistanceAndHitTest.h"

using namespace vyn;
using vyn::test::TestMap;
using vyn::test::TestTheme;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The zoom SetScale gives for a scale in miles per 100 pixels.
double ZoomOfScale(double miles) {
    return 100 / (miles / (std::cos(std::numbers::pi / 4) * 3965) * 180 / std::numbers::pi * 1e6);
}

struct ViewState {
    double zoom, cx, cy, angle;
    friend bool operator==(const ViewState&, const ViewState&) = default;
};

ViewState StateOf(const TScale& v) { return {v.Zoom, v.CenterX, v.CenterY, v.Angle}; }

class ZoomPan : public ::testing::Test {
protected:
    void SetUp() override {
        map.SetBounds(0, 0, 402, 302);  // a 400 x 300 map rectangle inside the 1-pixel bevel
        ASSERT_EQ(map.View.ViewW, 400);
        ASSERT_EQ(map.View.ViewH, 300);
        ASSERT_TRUE(map.SetMiles(100));
        ASSERT_TRUE(map.ZoomCenter(-100, 40));
        map.paints = 0;
    }
    TestMap map;
};

TEST_F(ZoomPan, DoubleThenHalfComesBack) {
    const ViewState start = StateOf(map.View);
    map.ZoomDouble();
    EXPECT_DOUBLE_EQ(map.View.Zoom, start.zoom / 2);
    EXPECT_EQ(StateOf(map.PreviousView), start);
    map.ZoomHalf();
    EXPECT_DOUBLE_EQ(map.View.Zoom, start.zoom);
    EXPECT_EQ(map.View.CenterX, start.cx);
    EXPECT_EQ(map.paints, 2);
}

TEST_F(ZoomPan, ZoomHalfStopsAtMinscale) {
    ASSERT_TRUE(map.SetMiles(0.0015));
    map.ZoomHalf();  // 0.00075 would be below 0.001
    EXPECT_DOUBLE_EQ(map.View.Zoom, ZoomOfScale(0.001));
    map.ZoomHalf();
    EXPECT_DOUBLE_EQ(map.View.Zoom, ZoomOfScale(0.001));
    // Measured over whole micro-degrees of the view's width, so only near the limit.
    EXPECT_NEAR(map.View.GetScale(), 0.001, 0.01 * 0.001);
}

TEST_F(ZoomPan, ZoomDoubleStopsAtMaxscale) {
    ASSERT_TRUE(map.SetMaxscale(2000));
    ASSERT_TRUE(map.SetMiles(1500));
    map.ZoomDouble();
    EXPECT_DOUBLE_EQ(map.View.Zoom, ZoomOfScale(2000));
    map.ZoomDouble();
    EXPECT_DOUBLE_EQ(map.View.Zoom, ZoomOfScale(2000));
    EXPECT_LE(map.View.GetScale(), 2000);
    // Without limits the zoom halves until the whole world fits the width.
    ASSERT_TRUE(map.SetMaxscale(0));
    for (int i = 0; i < 20; ++i) map.ZoomDouble();
    EXPECT_DOUBLE_EQ(map.View.Zoom, map.View.MinZoom);
    EXPECT_DOUBLE_EQ(map.View.MinZoom, 400 / 360e6);
}

TEST_F(ZoomPan, ClampScaleBringsTheViewWithinTheLimits) {
    struct Case {
        double miles, minscale, maxscale, zoom;
    };
    const Case cases[] = {
        {100, 0.001, 5000, ZoomOfScale(100)},
        {6000, 0.001, 5000, ZoomOfScale(5000)},
        {100, 0.001, 50, ZoomOfScale(50)},
        {0.5, 1, 5000, ZoomOfScale(1)},
        {100, 0, 0, ZoomOfScale(100)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(map.SetMiles(c.miles));
        ASSERT_TRUE(map.SetMinscale(c.minscale));
        ASSERT_TRUE(map.SetMaxscale(c.maxscale));
        map.ClampScale();
        EXPECT_DOUBLE_EQ(map.View.Zoom, c.zoom) << c.miles << " " << c.minscale << " " << c.maxscale;
    }
}

TEST_F(ZoomPan, PanInEightDirections) {
    struct Case {
        std::int32_t direction;
        int sx, sy;  // steps of half the width and half the height
    };
    const Case cases[] = {
        {PanUp, 0, 1},    {PanUR, 1, 1},    {PanRight, 1, 0}, {PanDR, 1, -1}, {PanDown, 0, -1},
        {PanDL, -1, -1}, {PanLeft, -1, 0}, {PanUL, -1, 1},   {8, 0, 0},      {-1, 0, 0},
    };
    for (const Case& c : cases) {
        map.paints = 0;
        const ViewState start = StateOf(map.View);
        const TMicroExtents e = map.View.GetViewExtents();
        const double dx = e.Xmax - start.cx, dy = e.Ymax - start.cy;
        EXPECT_NEAR(dx, 200 / start.zoom, 1);
        EXPECT_NEAR(dy, 150 / start.zoom, 1);
        map.ZoomPan(c.direction);
        EXPECT_EQ(map.View.CenterX, start.cx + c.sx * dx) << c.direction;
        EXPECT_EQ(map.View.CenterY, start.cy + c.sy * dy) << c.direction;
        EXPECT_EQ(map.View.Zoom, start.zoom);
        EXPECT_EQ(map.paints, 1) << c.direction;  // saved and repainted also when nothing moves
        EXPECT_EQ(StateOf(map.PreviousView), start);
        map.ZoomPrevious();
        EXPECT_EQ(StateOf(map.View), start) << c.direction;
    }
}

TEST_F(ZoomPan, PreviousViewIsSwapped) {
    ASSERT_TRUE(map.SetAngle(30));
    const ViewState a = StateOf(map.View);
    map.ZoomPan(PanUR);
    const ViewState b = StateOf(map.View);
    ASSERT_NE(a, b);
    map.ZoomPrevious();
    EXPECT_EQ(StateOf(map.View), a);
    EXPECT_EQ(StateOf(map.PreviousView), b);
    map.ZoomPrevious();
    EXPECT_EQ(StateOf(map.View), b);
    EXPECT_EQ(StateOf(map.PreviousView), a);
    // Sizes stay each view's own.
    EXPECT_EQ(map.View.ViewW, 400);
    EXPECT_EQ(map.View.ViewH, 300);
    EXPECT_EQ(map.PreviousView.ViewW, 400);  // as created; only the current view follows the panel
    EXPECT_EQ(map.PreviousView.ViewH, 400);
    EXPECT_EQ(map.paints, 3);
}

TEST_F(ZoomPan, ZoomCenterKeepsFractionsAndTheZoom) {
    const double zoom = map.View.Zoom;
    ASSERT_TRUE(map.ZoomCenter(12.3456789, -45.00000025));
    EXPECT_EQ(map.View.CenterX, 12.3456789 * 1e6);
    EXPECT_EQ(map.View.CenterY, -45.00000025 * 1e6);
    EXPECT_EQ(map.View.Zoom, zoom);
    EXPECT_EQ(map.PreviousView.CenterX, -100e6);
    EXPECT_EQ(map.paints, 1);
}

TEST_F(ZoomPan, ZoomFullWithoutThemesShowsTheDefaultBox) {
    map.ZoomFull();
    const TMicroExtents want{-122000000, 18000000, -65000000, 49000000};
    EXPECT_EQ(map.GetFullExtents(), want);
    EXPECT_EQ(map.View.CenterX, -93.5e6);
    EXPECT_EQ(map.View.CenterY, 33.5e6);
    // 57 degrees across 400 pixels is the tighter fit (31 degrees over 300 is not), less 10 %.
    EXPECT_DOUBLE_EQ(map.View.Zoom, 400 / 57e6 * 0.9);
    EXPECT_EQ(map.paints, 1);

    // With the grid, 40 pixels of the width more.
    map.SetGridLines(true);
    map.ZoomFull();
    EXPECT_DOUBLE_EQ(map.View.Zoom, 400 / 57e6 * 0.9 * (1 - 40.0 / 400));

    // Without a margin the box fits exactly.
    map.SetGridLines(false);
    map.SetOverExtend(0);
    map.ZoomFull();
    EXPECT_DOUBLE_EQ(map.View.Zoom, 400 / 57e6);
    EXPECT_NEAR(map.MapLeft(), -122, 1e-9);
    EXPECT_NEAR(map.MapRight(), -65, 1e-9);
}

TEST_F(ZoomPan, FullExtentsOfTheVisibleThemes) {
    map.themes = {
        {true, {-10000000, -5000000, 10000000, 5000000}},
        {false, {-100000000, -80000000, 100000000, 80000000}},  // hidden
        {true, {30000000, -60000000, 30000000, 60000000}},      // Xmin = Xmax
        {true, {50000000, 20000000, 40000000, 30000000}},       // Xmin > Xmax
        {true, {0, 0, 20000000, 8000000}},
    };
    map.ComputeFullExtents();
    const TMicroExtents want{-10000000, -5000000, 20000000, 8000000};
    EXPECT_EQ(map.GetFullExtents(), want);

    map.SetOverExtend(0);
    map.ZoomFull();
    EXPECT_EQ(map.View.CenterX, 5e6);
    EXPECT_EQ(map.View.CenterY, 1.5e6);
    EXPECT_DOUBLE_EQ(map.View.Zoom, std::min(400 / 30e6, 300 / 13e6));
}

TEST_F(ZoomPan, ZoomFullWithNoUsableThemeShowsTheWholeWorld) {
    map.themes = {{false, {0, 0, 10, 10}}, {true, {5, 5, 5, 9}}};
    map.ZoomFull();
    EXPECT_EQ(map.GetFullExtents(), TMicroExtents::Empty());
    // The empty box is centred on (0, 0) and wider than the world: the whole world across.
    EXPECT_EQ(map.View.CenterX, 0);
    EXPECT_EQ(map.View.CenterY, 0);
    EXPECT_DOUBLE_EQ(map.View.Zoom, map.View.MinZoom);
    EXPECT_DOUBLE_EQ(map.View.MinZoom, 400 / 360e6);
    EXPECT_LE(map.View.GetScale(), map.Maxscale());
    // A narrower map reaches the largest scale first.
    map.SetBounds(0, 0, 152, 302);
    map.ZoomFull();
    EXPECT_DOUBLE_EQ(map.View.Zoom, ZoomOfScale(5000));
}

TEST_F(ZoomPan, ZoomMapRectCornersInAnyOrder) {
    map.SetOverExtend(0);
    ASSERT_TRUE(map.ZoomMapRect(-80, 30, -90, 35));
    const ViewState a = StateOf(map.View);
    EXPECT_EQ(a.cx, -85e6);
    EXPECT_EQ(a.cy, 32.5e6);
    EXPECT_DOUBLE_EQ(a.zoom, 400 / 10e6);
    const double boxes[][4] = {{-90, 30, -80, 35}, {-90, 35, -80, 30}, {-80, 35, -90, 30}};
    for (const auto& r : boxes) {
        ASSERT_TRUE(map.ZoomMapRect(r[0], r[1], r[2], r[3]));
        EXPECT_EQ(StateOf(map.View), a);
    }
}

TEST_F(ZoomPan, ZoomScrnRectTakesPixelsOfTheMapRectangle) {
    map.SetOverExtend(0);
    const ViewState start = StateOf(map.View);
    double x1, y1, x2, y2;
    map.ScreenToMap(100, 50, x1, y1);
    map.ScreenToMap(300, 200, x2, y2);
    map.ZoomScrnRect(300, 200, 100, 50);
    // The same centre and twice the zoom (200 of 400 pixels across).
    EXPECT_NEAR(map.View.CenterX, (x1 + x2) / 2 * 1e6, 1);
    EXPECT_NEAR(map.View.CenterY, (y1 + y2) / 2 * 1e6, 1);
    EXPECT_NEAR(map.View.Zoom, start.zoom * 2, start.zoom * 1e-5);
    EXPECT_EQ(StateOf(map.PreviousView), start);  // both saves copied the same view
    EXPECT_EQ(map.paints, 1);

    // With an anchored toolbar the map rectangle starts lower, and so do its pixels.
    map.toolbarHeight = 20;
    map.SetToolBarMode(TbAnchor);
    map.FirstPaintDone = true;
    SendMessage(map.Handle(), WM_MAP_TOOLBAR);
    ASSERT_EQ(map.View.ViewH, 280);
    double X, Y;
    map.ScreenToMap(0, 0, X, Y);
    EXPECT_NEAR(X, map.MapLeft(), 1e-6);
    EXPECT_NEAR(Y, map.MapTop(), 1e-6);
}

TEST_F(ZoomPan, OverExtendAndGridMarginsNeverLeaveNoView) {
    // A margin of 100 % or more asks for no zoom at all: the view shows the whole world.
    for (std::int32_t percent : {100, 150}) {
        map.SetOverExtend(percent);
        EXPECT_EQ(map.OverExtend(), percent);
        map.ZoomFull();
        EXPECT_DOUBLE_EQ(map.View.Zoom, map.View.MinZoom) << percent;
        EXPECT_GT(map.View.Zoom, 0);
    }

    // A map no wider than the grid strips keeps the fit.
    TestMap narrow;
    narrow.SetBounds(0, 0, 32, 302);
    ASSERT_EQ(narrow.View.ViewW, 30);
    narrow.SetOverExtend(0);
    ASSERT_TRUE(narrow.SetMaxscale(0));
    narrow.ZoomFull();
    const double fit = narrow.View.Zoom;
    narrow.SetGridLines(true);
    narrow.ZoomFull();
    EXPECT_EQ(narrow.View.Zoom, fit);
    EXPECT_GT(narrow.View.Zoom, 0);
}

TEST_F(ZoomPan, ZoomHalfWithoutMinscaleStaysInRange) {
    ASSERT_TRUE(map.SetMinscale(0));
    for (int i = 0; i < 40; ++i) map.ZoomHalf();
    EXPECT_EQ(map.View.Zoom, MaxMapZoom);
    std::int32_t x, y;
    map.MapToScreenInt(-100000000, 40000000, x, y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);
    map.MapToScreenInt(-100000010, 40000000, x, y);  // ten micro-degrees west: 1000 pixels
    EXPECT_EQ(x, 200 - 1000);
    map.MapToScreenInt(179000000, 40000000, x, y);  // far: saturated, not wrapped
    EXPECT_EQ(x, std::numeric_limits<std::int32_t>::max());
    double X, Y;
    map.ScreenToMap(0, 0, X, Y);
    EXPECT_NEAR(X, -100, 1e-5);
    EXPECT_NEAR(Y, 40, 1e-5);
    EXPECT_TRUE(std::isfinite(map.Miles()));
}

TEST_F(ZoomPan, AutoPaintOffPaintsNothing) {
    map.SetAutoPaint(false);
    map.ZoomDouble();
    map.ZoomHalf();
    map.ZoomPan(PanLeft);
    map.ZoomPrevious();
    map.ZoomFull();
    map.ZoomCenter(1, 2);
    map.ZoomMapRect(0, 0, 1, 1);
    map.ZoomScrnRect(0, 0, 10, 10);
    EXPECT_EQ(map.paints, 0);
    map.SetAutoPaint(true);
    map.RedrawIfAuto();
    EXPECT_EQ(map.paints, 1);
    EXPECT_TRUE(map.Dirty);
}

TEST_F(ZoomPan, HeadsUpTurnsTheLineNorth) {
    struct Case {
        double x1, y1, x2, y2, angle;
    };
    const Case cases[] = {
        {0, 0, 0, 1, 0},    {0, 0, 1, 0, -90},  {0, 0, -1, 0, 90},  {0, 0, 1, 1, -45},
        {0, 0, 0, -1, 180}, {0, 0, -1, -1, 135}, {5, 5, 5, 5, -90}, {-100, 40, -99, 40, -90},
    };
    for (const Case& c : cases) {
        const double a = map.HeadsUp(c.x1, c.y1, c.x2, c.y2);
        EXPECT_NEAR(a, c.angle, 1e-12) << c.x2 << "," << c.y2;
        EXPECT_NEAR(map.Angle(), c.angle, 1e-12);
        EXPECT_NEAR(map.View.Angle, c.angle * std::numbers::pi / 180, 1e-15);
    }
    EXPECT_EQ(map.paints, 0);
    EXPECT_EQ(map.HeadsUp(NaN, 0, 0, 0), map.Angle());
}

TEST_F(ZoomPan, DistanceInMilesOrKilometres) {
    const double mile = 3960 * std::numbers::pi / 180;  // one degree of a great circle
    struct Case {
        double x1, y1, x2, y2, miles;
    };
    const Case cases[] = {
        {0, 0, 1, 0, mile},
        {0, 0, 0, 1, mile},
        {0, 0, 180, 0, 3960 * std::numbers::pi},
        {0, 45, 1, 45, GreatCircleMiles(0, 45, 1, 45)},
    };
    for (const Case& c : cases) {
        map.SetUnits(unMile);
        EXPECT_NEAR(map.GetDistance(c.x1, c.y1, c.x2, c.y2), c.miles, 1e-9);
        map.SetUnits(unKilometer);
        EXPECT_NEAR(map.GetDistance(c.x1, c.y1, c.x2, c.y2), c.miles * 1.609344, 1e-9);
    }
    map.SetUnits(unMile);
    EXPECT_NEAR(map.GetDistance(0, 0, 1, 0), 69.115, 1e-3);
    map.SetUnits(unKilometer);
    EXPECT_NEAR(map.GetDistance(0, 0, 1, 0), 111.230, 1e-3);
    // Equal points: the law of cosines leaves a rounding residue of well under a yard.
    EXPECT_NEAR(map.GetDistance(-100, 40, -100, 40), 0, 1e-3);
    // A distance that cannot be computed stays the failure value, not a converted one.
    EXPECT_EQ(map.GetDistance(NaN, 0, 1, 0), -1);
}

}  // namespace
