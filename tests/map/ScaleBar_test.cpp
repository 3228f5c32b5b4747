// The scale bar's round lengths, texts and placement, and the latitude/longitude grid's lines,
// labels and clipping, drawn into a memory device context.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "drawing/TArtist.h"
#include "drawing/drawing_fixture.h"
#include "map/ScaleBar.h"
#include "map/map_test_support.h"

using namespace vyn;
using vyn::test::kBlack;
using vyn::test::kWhite;
using vyn::test::Surface;
using vyn::test::TestMap;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

constexpr COLORREF kGrid = RGB(128, 128, 128);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kStrip = RGB(255, 255, 208);

// Kills the test process when a call under test does not return: a hang fails loudly.
class Watchdog {
public:
    explicit Watchdog(unsigned seconds) { ::alarm(seconds); }
    ~Watchdog() { ::alarm(0); }
};

// A panel whose map rectangle is the whole panel (no bevels), w x h pixels.
void Layout(TestMap& map, std::int32_t w, std::int32_t h) {
    map.SetAutoPaint(false);
    map.SetBevelOuter(bvNone);
    map.SetBounds(0, 0, w, h);
    map.MapResize(&map);
    ASSERT_EQ(map.View.ViewW, w);
    ASSERT_EQ(map.View.ViewH, h);
}

// Shows longitudes lon0..lon1 across the view's width, with the view's top row at latitude top.
void ShowView(TestMap& map, double lon0, double lon1, double top) {
    TScale& v = map.View;
    v.Zoom = v.ViewW / ((lon1 - lon0) * 1e6);
    v.CenterX = lon0 * 1e6 + v.HalfW / v.Zoom;
    v.CenterY = top * 1e6 - v.HalfH / v.Zoom;
}

std::size_t Count(const Surface& s, COLORREF c) {
    std::size_t n = 0;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) n += s.at(x, y) == c;
    return n;
}

struct Label {
    std::string text;
    std::int32_t x, y, angle;
    friend bool operator==(const Label&, const Label&) = default;
};

std::ostream& operator<<(std::ostream& os, const Label& l) {
    return os << "\"" << l.text << "\"@(" << l.x << "," << l.y << ")/" << l.angle;
}

// The labels an agent queued while deferring.
std::vector<Label> Queued(const TArtist& a) {
    std::vector<Label> out;
    for (std::int32_t i = 0; i < a.LabelMgr().Count(); ++i) {
        const TLabelEntry& e = a.LabelMgr().Item(i);
        out.push_back({e.Text, e.X, e.Y, e.Angle});
    }
    return out;
}

// ---- NiceNumber ------------------------------------------------------------------------------

TEST(NiceNumber, NearestRoundLengthAndGuards) {
    struct Case {
        double x, want;
    };
    const Case cases[] = {
        {37, 25},     {45, 50},       {1.5, 2},        {0.3, 0.25},     {0, 0},
        {7.5, 10},    // a tie goes to the larger candidate
        {12441, 10000}, {55000, 50000}, {60000, 50000}, {1e300, 50000},
        {-1, 0},      {-0.001, 0},    {NaN, 0},        {Inf, 0},        {-Inf, 0},
        {-NaN, 0},
    };
    Watchdog dog(10);
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(NiceNumber(c.x), c.want) << c.x;
}

TEST(NiceNumber, TinyPositiveScalesEnd) {
    Watchdog dog(10);
    for (double x : {1e-9, 1e-300, std::numeric_limits<double>::denorm_min()}) {
        const double n = NiceNumber(x);
        EXPECT_GE(n, 0) << x;
        EXPECT_LE(n, 2 * x) << x;
    }
    EXPECT_NEAR(NiceNumber(3.1e-6), 2.5e-6, 1e-18);
}

// ---- Scale bar -------------------------------------------------------------------------------

class ScaleBar : public ::testing::Test {
protected:
    void SetUp() override { Layout(map, 400, 300); }
    TestMap map;
    Surface s{400, 300};
};

TEST_F(ScaleBar, LengthAndTextAtSeveralScales) {
    struct Case {
        TUnits units;
        double miles;
        std::string text;
        std::int32_t length;  // pixels
    };
    const Case cases[] = {
        {unMile, 37, "  25 mi", 68},
        {unMile, 0.5, "  2640 ft", 100},
        {unMile, 1.2, "  5280 ft", 83},  // exactly one mile is written in feet
        {unMile, 0.03, "  132 ft", 83},
        {unMile, 480, "  500 mi", 104},
        {unKilometer, 4.5, "  8 km", 111},   // 5 miles, the fraction cut
        {unKilometer, 0.5, "  805 m", 100},  // 0.5 miles
        {unKilometer, 1100, "  1609 km", 91},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        s.clear(kWhite);
        map.SetUnits(c.units);
        TArtist a(s.dc);
        a.DeferLabels = true;  // the texts stay in the queue to be read back
        DrawScaleBar(map, a, 100, c.miles);
        const std::int32_t left = 10, top = 10, right = left + c.length;
        ASSERT_GE(a.LabelMgr().Count(), 1);
        EXPECT_EQ(Queued(a)[0], (Label{c.text, right, top + 4, 0}));
        // Outline corners and the bottom line, and nothing of the bar beyond its right end.
        EXPECT_EQ(s.at(left, top), kBlack);
        EXPECT_EQ(s.at(right - 1, top), kBlack);
        EXPECT_EQ(s.at(right, top), kWhite);
        EXPECT_EQ(s.at(left, top + 8), kBlack);
        EXPECT_EQ(s.at(right - 1, top + 8), kBlack);
        EXPECT_EQ(s.at(right, top + 8), kWhite);
        a.LabelMgr().Clear();
    }
}

TEST_F(ScaleBar, ShadedRowsGreenLeftRedRight) {
    TArtist a(s.dc);
    a.DeferLabels = true;
    DrawScaleBar(map, a, 100, 37);  // 68 pixels from x = 10: halves 11..43 and 44..76
    struct Row {
        std::int32_t y;
        COLORREF green, red;
    };
    const Row rows[] = {
        {11, RGB(128, 255, 128), RGB(255, 128, 128)},  // cos 0: full
        {12, RGB(110, 221, 110), RGB(221, 110, 110)},  // cos 30 degrees
        {14, RGB(89, 178, 89), RGB(178, 89, 89)},      // below 0.7 from here on
        {17, RGB(89, 178, 89), RGB(178, 89, 89)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.y);
        EXPECT_EQ(s.at(10, r.y), kBlack);  // the outline's left side
        EXPECT_EQ(s.at(11, r.y), r.green);
        EXPECT_EQ(s.at(43, r.y), r.green);
        EXPECT_EQ(s.at(44, r.y), r.red);
        EXPECT_EQ(s.at(76, r.y), r.red);
        EXPECT_EQ(s.at(77, r.y), kBlack);  // the outline's right side
    }
    for (std::int32_t x = 10; x < 78; ++x) {
        EXPECT_EQ(s.at(x, 10), kBlack) << x;
        EXPECT_EQ(s.at(x, 18), kBlack) << x;
    }
}

TEST_F(ScaleBar, PlacementByCornerAndGrid) {
    struct Case {
        TAlignBar align;
        bool grid;
        std::int32_t left, top;  // -1: nothing drawn
    };
    // 37 miles: a bar of 68 pixels on a 400 x 300 map.
    const Case cases[] = {
        {AsUpperLeft, false, 10, 10},   {AsUpperLeft, true, 24, 10},
        {AsLowerLeft, false, 10, 280},  {AsLowerLeft, true, 24, 280},
        {AsUpperRight, false, 282, 10}, {AsUpperRight, true, 282, 10},
        {AsLowerRight, false, 282, 280}, {AsLowerRight, true, 282, 280},
        {AsNone, false, -1, -1},        {TAlignBar(9), false, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.align) << " grid " << c.grid);
        s.clear(kWhite);
        map.SetAlignBar(c.align);
        map.SetGridLines(c.grid);
        {
            TArtist a(s.dc);
            DrawScaleBar(map, a, 100, 37);
        }
        if (c.left < 0) {
            EXPECT_EQ(Count(s, kWhite), std::size_t(s.w * s.h));
            continue;
        }
        // The first full green pixel is the left half's top-left corner.
        std::int32_t gx = -1, gy = -1;
        for (int y = 0; y < s.h && gx < 0; ++y)
            for (int x = 0; x < s.w; ++x)
                if (s.at(x, y) == RGB(128, 255, 128)) {
                    gx = x;
                    gy = y;
                    break;
                }
        EXPECT_EQ(gx, c.left + 1);
        EXPECT_EQ(gy, c.top + 1);
        EXPECT_EQ(s.at(c.left, c.top), kBlack);
    }
}

TEST_F(ScaleBar, DatumLineShowsTheRoundedScaleDatum) {
    ASSERT_TRUE(map.SetScaleDatum(30.4));
    {
        TArtist a(s.dc);
        DrawScaleBar(map, a, 100, 37);  // bar 10..78, bottom line on row 18
    }
    // The same text drawn alone with the datum line's font, and a wrong value for contrast.
    auto reference = [](const std::string& text) {
        auto out = std::make_unique<Surface>(400, 300);
        TArtist a(out->dc);
        TVynFont& f = a.Font();
        f.SetName(u"Small fonts");
        f.SetHeight(6);
        f.SetColor(kBlack);
        f.SetBackColor(kWhite);
        f.SetStyle(0x10);
        f.SetAlignment(0);
        a.DrawText(10, 19, text);
        return out;
    };
    auto region = [](const Surface& x) { return x.picture(0, 19, 78, 40); };
    const auto right = reference("Datum Lat = 30 Deg");
    const auto wrong = reference("Datum Lat = 45 Deg");
    ASSERT_NE(region(*right), region(*wrong));
    EXPECT_EQ(region(s), region(*right));
    EXPECT_NE(region(s).find('#'), std::string::npos);
}

TEST_F(ScaleBar, NoRoundLengthDrawsNothingAndReturns) {
    Watchdog dog(10);
    for (double miles : {0.0, -1.0, NaN, Inf, -Inf}) {
        SCOPED_TRACE(miles);
        s.clear(kWhite);
        TArtist a(s.dc);
        DrawScaleBar(map, a, 100, miles);
        a.EndDraw();
        EXPECT_EQ(Count(s, kWhite), std::size_t(s.w * s.h));
    }
}

TEST_F(ScaleBar, AgentStyleAndDeviceContextComeBack) {
    TArtist a(s.dc);
    TvynLayer theme(7);
    theme.Font()->SetHeight(20);
    theme.Font()->SetAngle(45);
    a.Layer = &theme;
    SetTextAlign(s.dc, 24);  // TA_BASELINE
    SetBkMode(s.dc, OPAQUE);
    map.SetGridLines(true);
    ShowView(map, 10, 60, 47.3);
    DrawGrid(map, a);
    DrawScaleBar(map, a, 100, 37);
    EXPECT_EQ(a.Layer, &theme);
    EXPECT_EQ(theme.Font()->Height(), 20);
    EXPECT_EQ(theme.Font()->Angle(), 45);
    EXPECT_EQ(a.OwnLayer().Font()->Style(), 0);
    EXPECT_EQ(GetTextAlign(s.dc), 24u);
    EXPECT_EQ(GetBkMode(s.dc), OPAQUE);
}

TEST(Overlays, AMapRectangleEatenUpByBevelsAndBorderDrawsNothingAndReturns) {
    // A border or bevel of 2^31 - 1 pixels once made the bar's rows run past the 32-bit range in
    // the right and lower corners (a hang).
    Watchdog dog(120);
    struct Case { std::int32_t border, bevel; TBevelCut outer; };
    const Case cases[] = {
        {2147483647, 1, bvNone}, {0, 2147483647, bvRaised}, {2147483647, 2147483647, bvLowered},
        {150, 50, bvRaised},  // exactly eaten up
    };
    TestMap map;
    Layout(map, 400, 300);
    Surface s(400, 300);
    for (const Case& c : cases)
        for (const TAlignBar align : {AsUpperLeft, AsUpperRight, AsLowerLeft, AsLowerRight})
            for (const bool grid : {false, true}) {
                SCOPED_TRACE(::testing::Message() << c.border << "/" << c.bevel << " corner " << int(align)
                                                  << " grid " << grid);
                map.SetBorderWidth(c.border);
                map.SetBevelWidth(c.bevel);
                map.SetBevelOuter(c.outer);
                map.SetAlignBar(align);
                map.SetGridLines(grid);
                const TRect r = map.GetMapRect();
                EXPECT_EQ(r.right, r.left);  // empty, not turned inside out
                EXPECT_EQ(r.bottom, r.top);
                s.clear(kWhite);
                {
                    TArtist a(s.dc);
                    DrawGrid(map, a);
                    DrawScaleBar(map, a, 100, 37);
                    a.EndDraw();
                }
                EXPECT_EQ(Count(s, kWhite), std::size_t(s.w * s.h));
            }
}

// ---- Grid ------------------------------------------------------------------------------------

// A 500 x 273 map showing longitude 10..60 and latitude 20..47.3 (10 micro-degrees a pixel): the
// grid rectangle is x 12..500, y 0..261, the step 10 degrees.
class Grid : public ::testing::Test {
protected:
    void SetUp() override {
        Layout(map, 500, 273);
        map.SetGridLines(true);
        ShowView(map, 10, 60, 47.3);
    }
    TestMap map;
    Surface s{500, 273};
};

TEST_F(Grid, LinesAndLabelsAtTheFixtureView) {
    {
        TArtist a(s.dc);
        a.DeferLabels = true;
        DrawGrid(map, a);
        // Parallels 30 and 40 at their western ends; 20 (below the grid rectangle), 50 and 60
        // (above the map) give no line and no label. Meridians at their southern ends; 10 lies
        // left of the grid rectangle.
        const std::vector<Label> want = {
            {" 30", 12, 173, 90},  {" 40", 12, 73, 90},   {" 20", 100, 261, 0}, {" 30", 200, 261, 0},
            {" 40", 300, 261, 0}, {" 50", 400, 261, 0}, {" 60", 500, 261, 0},
        };
        EXPECT_EQ(Queued(a), want);
        a.LabelMgr().Clear();
    }
    // Grey rows and columns are exactly the lines inside the grid rectangle.
    std::set<int> rows, columns;
    for (int y = 0; y < s.h; ++y) {
        int n = 0;
        for (int x = 0; x < s.w; ++x) n += s.at(x, y) == kGrid;
        if (n > 400) rows.insert(y);
    }
    for (int x = 0; x < s.w; ++x) {
        int n = 0;
        for (int y = 0; y < s.h; ++y) n += s.at(x, y) == kGrid;
        if (n > 200) columns.insert(x);
    }
    EXPECT_EQ(rows, (std::set<int>{73, 173}));
    EXPECT_EQ(columns, (std::set<int>{100, 200, 300, 400}));
    EXPECT_EQ(s.at(13, 173), kGrid);
    EXPECT_EQ(s.at(499, 173), kGrid);
    EXPECT_EQ(s.at(200, 0), kGrid);
    EXPECT_EQ(s.at(200, 260), kGrid);
    EXPECT_EQ(s.at(200, 261), kStrip);
    // The strips: 14 pixels on the left and at the bottom.
    EXPECT_EQ(s.at(0, 100), kStrip);
    EXPECT_EQ(s.at(13, 100), kStrip);
    EXPECT_EQ(s.at(14, 100), kWhite);
    EXPECT_EQ(s.at(250, 259), kStrip);
    EXPECT_EQ(s.at(250, 258), kWhite);
    EXPECT_EQ(Count(s, kYellow), 0u);
}

TEST_F(Grid, ParallelLabelIsDrawnTurnedInTheLeftStrip) {
    {
        TArtist a(s.dc);
        DrawGrid(map, a);
    }
    // " 30" as the label font draws it at the line's western end (12, 173), bottom-left aligned,
    // turned and not turned.
    auto reference = [this](std::int32_t angle) {
        auto out = std::make_unique<Surface>(s.w, s.h);
        out->clear(kStrip);
        TArtist a(out->dc);
        TVynFont& f = a.Font();
        f.SetName(u"Arial");
        f.SetHeight(-10);
        f.SetColor(kBlack);
        f.SetAngle(angle);
        f.SetAlignment(9);
        a.DrawText(12, 173, " 30");
        return out;
    };
    auto strip = [](const Surface& x) { return x.picture(0, 120, 12, 173); };
    const auto turned = reference(90), straight = reference(0);
    ASSERT_NE(strip(*turned), strip(*straight));
    EXPECT_NE(strip(s).find('#'), std::string::npos);
    EXPECT_EQ(strip(s), strip(*turned));
}

TEST_F(Grid, SmallSpanUsesTwoDecimalsAndAStepOf005) {
    ShowView(map, 10, 10.3, 20.2);  // raw 0.06
    TArtist a(s.dc);
    a.DeferLabels = true;
    DrawGrid(map, a);
    const std::regex twoDecimals(R"( \d+\.\d\d)");
    std::vector<double> meridians;
    for (const Label& l : Queued(a)) {
        EXPECT_TRUE(std::regex_match(l.text, twoDecimals)) << l;
        if (l.angle == 0) meridians.push_back(std::stod(l.text));
    }
    ASSERT_GE(meridians.size(), 4u);
    for (std::size_t i = 1; i < meridians.size(); ++i) EXPECT_NEAR(meridians[i] - meridians[i - 1], 0.05, 1e-9);
    EXPECT_NEAR(meridians.front(), 10.05, 1e-9);
    a.LabelMgr().Clear();
}

TEST_F(Grid, SpecialLinesInYellowWithoutLabels) {
    ShowView(map, -20, 30, 13.6);  // equator on row 136, prime meridian on column 200
    TArtist a(s.dc);
    a.DeferLabels = true;
    DrawGrid(map, a);
    for (int x = 13; x < s.w; x += 37) EXPECT_EQ(s.at(x, 136), kYellow) << x;
    for (int y = 0; y < 261; y += 23) EXPECT_EQ(s.at(200, y), kYellow) << y;
    // The grey equator and prime meridian are each labelled by both of their loops (the second
    // label lands on the first and is refused); the yellow lines add no label.
    std::vector<Label> zeros;
    for (const Label& l : Queued(a))
        if (l.text == " 0") zeros.push_back(l);
    EXPECT_EQ(zeros, (std::vector<Label>{{" 0", 12, 136, 90}, {" 0", 200, 261, 0}}));
    a.LabelMgr().Clear();
}

TEST_F(Grid, LineOutsideTheGridRectangleDrawsNothing) {
    TArtist a(s.dc);
    a.Pen().SetColor(kBlack);
    struct Case {
        double a, b, c, d;
    };
    // Left of it; below it; above it; from left of it to above it, passing outside the top-left
    // corner ((0, 5) to (20, -10) in pixels).
    const Case cases[] = {{5, 20, 5, 50}, {0, 20, 70, 20}, {0, 55, 70, 55}, {10, 46.8, 12, 48.3}};
    for (const Case& c : cases) {
        TIntPoint at{-7, -7};
        EXPECT_FALSE(DrawGridLine(map, a, c.a, c.b, c.c, c.d, at)) << c.a << "," << c.b;
        EXPECT_EQ(at, (TIntPoint{-7, -7}));
    }
    EXPECT_EQ(Count(s, kBlack), 0u);
    TIntPoint at;
    ASSERT_TRUE(DrawGridLine(map, a, 35, 90, 35, -90, at));
    EXPECT_EQ(at, (TIntPoint{250, 261}));
}

TEST_F(Grid, ExtremeZoomClipsStraightParallels) {
    // 20 pixels per micro-degree: the ends at 180 degrees lie billions of pixels away.
    ASSERT_TRUE(map.SetMinscale(0));
    map.View.Zoom = 20;
    map.View.CenterX = 10.5e6;
    map.View.CenterY = 45.25e6;
    TArtist a(s.dc);
    a.DeferLabels = true;
    DrawGrid(map, a);
    a.LabelMgr().Clear();
    // Every grey pixel lies on a parallel across the whole grid rectangle or on a meridian down
    // its whole height: no wrapped or slanted line.
    std::set<int> rows, columns;
    for (int y = 0; y < 261; ++y) {
        int n = 0;
        for (int x = 13; x < s.w; ++x) n += s.at(x, y) == kGrid;
        if (n == s.w - 13) rows.insert(y);
    }
    for (int x = 13; x < s.w; ++x) {
        int n = 0;
        for (int y = 0; y < 261; ++y) n += s.at(x, y) == kGrid;
        if (n == 261) columns.insert(x);
    }
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            if (s.at(x, y) == kGrid) {
                EXPECT_TRUE(rows.count(y) || columns.count(x)) << x << "," << y;
            }
    // A step of 5 micro-degrees: 100 pixels between lines, one through the centre both ways.
    EXPECT_GE(rows.size(), 2u);
    EXPECT_GE(columns.size(), 4u);
    EXPECT_TRUE(rows.count(map.View.HalfH)) << map.View.HalfH;
    EXPECT_TRUE(columns.count(map.View.HalfW)) << map.View.HalfW;
    for (int c : columns) EXPECT_EQ((c - map.View.HalfW) % 100, 0) << c;
    for (int r : rows) EXPECT_EQ((r - map.View.HalfH) % 100, 0) << r;
}

TEST_F(Grid, ExtremeZoomTurnedParallelKeepsItsDirection) {
    ASSERT_TRUE(map.SetMinscale(0));
    map.View.Zoom = 20;
    map.View.CenterX = 10.5e6;
    map.View.CenterY = 45.25e6;
    ASSERT_TRUE(map.SetAngle(30));
    // The direction of a parallel near the centre, from nearby points.
    std::int32_t x1, y1, x2, y2;
    ASSERT_TRUE(map.MapToScreen(10.5 - 5e-6, 45.25, x1, y1));
    ASSERT_TRUE(map.MapToScreen(10.5 + 5e-6, 45.25, x2, y2));
    const double ux = x2 - x1, uy = y2 - y1, len = std::hypot(ux, uy);
    ASSERT_GT(len, 100);
    TArtist a(s.dc);
    a.Pen().SetColor(kBlack);
    TIntPoint at;
    ASSERT_TRUE(DrawGridLine(map, a, 180, 45.25, -180, 45.25, at));
    std::size_t n = 0;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            if (s.at(x, y) == kBlack) {
                ++n;
                const double dist = std::fabs((x - x1) * uy - (y - y1) * ux) / len;
                EXPECT_LE(dist, 1.5) << x << "," << y;
            }
    EXPECT_GT(n, 300u);
}

TEST_F(Grid, TurnedViewsEndWithABoundedGrid) {
    Watchdog dog(20);
    for (double angle : {45.0, 90.0, 135.0, 180.0, -60.0}) {
        SCOPED_TRACE(angle);
        s.clear(kWhite);
        ASSERT_TRUE(map.SetAngle(angle));
        TArtist a(s.dc);
        a.DeferLabels = true;
        DrawGrid(map, a);
        EXPECT_GT(Count(s, kGrid), 200u);
        EXPECT_LT(a.LabelMgr().Count(), 40);
        a.LabelMgr().Clear();
    }
}

TEST_F(Grid, ViewFarBeyondTheDateLineAtGreatestZoomEnds) {
    // 100 pixels per micro-degree around longitude 1500: a step of half a micro-degree, and
    // longitudes whose step count passes the 32-bit range.
    Layout(map, 200, 200);
    ASSERT_TRUE(map.SetMinscale(0));
    map.View.Zoom = 100;
    ASSERT_TRUE(map.ZoomCenter(1500, 0.25));
    Watchdog dog(10);
    TArtist a(s.dc);
    a.DeferLabels = true;
    DrawGrid(map, a);
    // Grid lines run from -180 to 180 only: nothing of them reaches this view.
    EXPECT_EQ(a.LabelMgr().Count(), 0);
    EXPECT_EQ(Count(s, kGrid), 0u);
    EXPECT_GT(Count(s, kStrip), 0u);
}

TEST_F(Grid, NaNViewDrawsOnlyTheStripsAndReturns) {
    Watchdog dog(10);
    struct Case {
        const char* name;
        void (*spoil)(TScale&);
    };
    const Case cases[] = {
        {"centre", [](TScale& v) { v.CenterX = NaN; }},
        {"zoom", [](TScale& v) { v.Zoom = NaN; }},
        {"infinite zoom", [](TScale& v) { v.Zoom = Inf; }},
        {"angle", [](TScale& v) {
             v.Rotated = true;
             v.CosA = v.SinA = NaN;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowView(map, 10, 60, 47.3);
        map.View.SetAngle(0);
        c.spoil(map.View);
        s.clear(kWhite);
        TArtist a(s.dc);
        DrawGrid(map, a);
        DrawScaleBar(map, a, 100, map.Miles());
        a.EndDraw();
        EXPECT_EQ(Count(s, kGrid), 0u);
        EXPECT_EQ(Count(s, kYellow), 0u);
        EXPECT_GT(Count(s, kStrip), 0u);
    }
}

TEST_F(Grid, OffDrawsNothing) {
    map.SetGridLines(false);
    TArtist a(s.dc);
    DrawGrid(map, a);
    EXPECT_EQ(Count(s, kWhite), std::size_t(s.w * s.h));
}

}  // namespace
