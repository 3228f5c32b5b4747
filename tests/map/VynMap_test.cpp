// The map panel's construction, settings, geometry, scale, paths and self-messages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>

#include "map/map_test_support.h"
#include "map/temp_dir_support.h"
#include "platform/core/files.h"
#include "platform/core/msgbox.h"
#include "platform/core/system.h"
#include "platform/win/messages.h"
#include "styles/DistanceAndHitTest.h"

using namespace vyn;
using vyn::test::ScopedProgramDir;
using vyn::test::TempDir;
using vyn::test::TestMap;

namespace {

// Exercises the map panel through TestMap: its defaults, the clamping and refusal rules of its
// setters, which changes mark the map dirty, the scale and geometry arithmetic, events and
// self-messages, the rule for saving the profile, path conversion and the error boxes. Most tests
// build a fresh panel; those that reuse one reset the state they read before each case. Before a
// change is measured, a test calls PumpUntilIdle and then clears Dirty, so Dirty and IsInvalid
// reflect only that change. NaN and Inf feed the refusal checks.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Every default is compared in one table. Each value is cast to double so that ints, enums and
// bools share one EXPECT_EQ, and a true flag is compared as 1. The row name is streamed into the
// failure message to show which default broke.
TEST(VynMap, DefaultsOfANewPanel) {
    TestMap map;
    struct Row {
        const char* name;
        double actual;
        double expected;
    };
    const Row rows[] = {
        {"Width", double(map.Width()), 200},
        {"Height", double(map.Height()), 200},
        {"Tolerance", double(map.Tolerance()), 4},
        {"OverExtend", double(map.OverExtend()), 10},
        {"Config", double(map.Config()), CfLoadSave},
        {"ToolBarMode", double(map.ToolBarMode()), TbNone},
        {"AlignBar", double(map.AlignBar()), AsUpperLeft},
        {"ActiveMode", double(map.ActiveMode()), AmZoom},
        {"AutoQuery", double(map.AutoQuery()), 1},
        {"AutoPaint", double(map.AutoPaint()), 1},
        {"DoubleBuffered", double(map.DoubleBuffered()), 1},
        {"ScaleDatum", map.ScaleDatum(), 45},
        {"Minscale", map.Minscale(), 0.001},
        {"Maxscale", map.Maxscale(), 5000},
        {"BackColor", double(map.BackColor()), 0xFFFF},
        {"DesignMode", double(map.DesignMode), 1},
        {"Count", double(map.Count()), 0},
        {"Units", double(map.Units()), unMile},
        {"GridLines", double(map.GridLines()), 0},
        {"RestoreView", double(map.RestoreView()), 0},
        {"PaintOrder", double(map.PaintOrder()), 0},
        {"Angle", map.Angle(), 0},
        {"List size", double(map.List().size()), 0},
        {"ProfilePending", double(map.ProfilePending), 1},
        {"ConfirmDelete", double(map.ConfirmDelete), 1},
        {"ShowProgress", double(map.ShowProgress), 0},
        {"FirstPaintDone", double(map.FirstPaintDone), 0},
        {"ToolbarDock height", double(map.ToolbarDock->Height()), 0},
        {"ToolbarDock align top", double(map.ToolbarDock->Align() == alTop), 1},
        {"ToolbarDock parent", double(map.ToolbarDock->Parent() == &map), 1},
        {"BackBuffer width", double(map.BackBuffer.Width()), double(ScreenWidth())},
        {"BackBuffer height", double(map.BackBuffer.Height()), double(ScreenHeight())},
        {"BackBuffer 24 bits", double(map.BackBuffer.PixelFormat() == pf24bit), 1},
        {"Snapshot empty", double(map.Snapshot && map.Snapshot->Size() == 0), 1},
        {"zoom cursor installed", double(IsCursorInstalled(crZoom)), 1},
        {"View belongs to the panel", double(map.View.Map == &map), 1},
        {"PreviousView belongs to the panel", double(map.PreviousView.Map == &map), 1},
        // The panel's default outer bevel (raised, 1 pixel) leaves a 198 x 198 map rectangle.
        {"View width", double(map.View.ViewW), 198},
        {"View height", double(map.View.ViewH), 198},
    };
    for (const Row& r : rows) EXPECT_EQ(r.actual, r.expected) << r.name;
    EXPECT_EQ(map.FileName(), "Map.cfg");
    EXPECT_EQ(map.MapName(), "");
    // ProgramDir is stored resolved and with a trailing delimiter. The path tests rely on this
    // when they build expected names by plain concatenation.
    EXPECT_EQ(map.ProgramDir, IncludeTrailingPathDelimiter(ResolvePath(ProgramDir())));
    EXPECT_EQ(map.UserDwg(), nullptr);
    EXPECT_NE(map.BackBufferDC(), HDC(0));
}

// A write of 90 is stored as 85 and a write of -100 as -85, so the datum is clamped to ±85. A
// write of 30 is stored unchanged. Writing the current 45 is accepted but leaves the map clean.
// NaN and both infinities are refused, keeping 45 and leaving Dirty false.
TEST(VynMap, ScaleDatumIsClampedAndRefusesNonFinite) {
    struct Case {
        double write;
        bool accepted;
        double stored;
        bool dirty;
    };
    const Case cases[] = {
        {90, true, 85, true},   {-100, true, -85, true}, {30, true, 30, true},      {45, true, 45, false},
        {NaN, false, 45, false}, {Inf, false, 45, false}, {-Inf, false, 45, false},
    };
    for (const Case& c : cases) {
        TestMap map;
        // Pumping first and then clearing Dirty keeps the construction's own invalidation from
        // being counted as an effect of the write.
        PumpUntilIdle();
        map.Dirty = false;
        EXPECT_EQ(map.SetScaleDatum(c.write), c.accepted) << c.write;
        EXPECT_EQ(map.ScaleDatum(), c.stored) << c.write;
        EXPECT_EQ(map.Dirty, c.dirty) << c.write;
        EXPECT_EQ(map.IsInvalid(), c.dirty) << c.write;
    }
}

// Tolerance is clamped rather than refused: negatives become 0 and large values become
// MaxTolerance. The two int32 extremes check that the clamp holds at both ends of the range.
TEST(VynMap, SettingsKeptInTheirRanges) {
    TestMap map;
    struct Case {
        std::int32_t write, tolerance;
    };
    const Case cases[] = {
        {0, 0}, {7, 7}, {-5, 0}, {1000, 1000}, {1001, MaxTolerance}, {2147483647, MaxTolerance},
        {-2147483647 - 1, 0},
    };
    for (const Case& c : cases) {
        map.SetTolerance(c.write);
        EXPECT_EQ(map.Tolerance(), c.tolerance) << c.write;
    }
    // The scale limits refuse NaN, infinity and negatives outright and keep their defaults. Zero
    // is a legal value for both.
    EXPECT_FALSE(map.SetMinscale(NaN));
    EXPECT_FALSE(map.SetMinscale(-1));
    EXPECT_FALSE(map.SetMaxscale(Inf));
    EXPECT_FALSE(map.SetMaxscale(-0.5));
    EXPECT_EQ(map.Minscale(), 0.001);
    EXPECT_EQ(map.Maxscale(), 5000);
    EXPECT_TRUE(map.SetMinscale(0));
    EXPECT_TRUE(map.SetMaxscale(0));
    EXPECT_EQ(map.Minscale(), 0);
    EXPECT_EQ(map.Maxscale(), 0);
}

// One panel serves every step. Rewriting a current value never dirties the map, while a new
// BackColor, GridLines, DoubleBuffered or AlignBar value does. Changing Angle or Miles is expected
// to leave Dirty false.
TEST(VynMap, ChangesThatInvalidateTheMap) {
    TestMap map;
    struct Step {
        const char* name;
        void (*apply)(TestMap&);
        bool dirty;
    };
    const Step steps[] = {
        {"BackColor same", [](TestMap& m) { m.SetBackColor(0xFFFF); }, false},
        {"BackColor new", [](TestMap& m) { m.SetBackColor(0x123456); }, true},
        {"GridLines same", [](TestMap& m) { m.SetGridLines(false); }, false},
        {"GridLines new", [](TestMap& m) { m.SetGridLines(true); }, true},
        {"DoubleBuffered same", [](TestMap& m) { m.SetDoubleBuffered(true); }, false},
        {"DoubleBuffered new", [](TestMap& m) { m.SetDoubleBuffered(false); }, true},
        {"AlignBar same", [](TestMap& m) { m.SetAlignBar(AsUpperLeft); }, false},
        {"AlignBar new", [](TestMap& m) { m.SetAlignBar(AsLowerRight); }, true},
        {"Angle", [](TestMap& m) { m.SetAngle(10); }, false},
        {"Miles", [](TestMap& m) { m.SetMiles(10); }, false},
    };
    for (const Step& s : steps) {
        PumpUntilIdle();
        map.Dirty = false;
        s.apply(map);
        EXPECT_EQ(map.Dirty, s.dirty) << s.name;
        EXPECT_EQ(map.IsInvalid(), s.dirty) << s.name;
    }
}

// With AutoPaint off, the paints counter at the end shows whether any refused call still
// repainted. The view and the previous view are captured after valid changes, so each refusal can
// be checked against them.
TEST(VynMap, NonFiniteInputLeavesTheViewAsItWas) {
    TestMap map;
    map.SetAutoPaint(false);
    ASSERT_TRUE(map.ZoomCenter(-100, 40));
    ASSERT_TRUE(map.SetAngle(15));
    ASSERT_TRUE(map.SetMiles(20));
    const double zoom = map.View.Zoom, cx = map.View.CenterX, cy = map.View.CenterY, angle = map.View.Angle;
    const double pzoom = map.PreviousView.Zoom, pcx = map.PreviousView.CenterX;

    for (double bad : {NaN, Inf, -Inf}) {
        EXPECT_FALSE(map.SetAngle(bad));
        EXPECT_FALSE(map.SetMiles(bad));
        EXPECT_FALSE(map.ZoomCenter(bad, 0));
        EXPECT_FALSE(map.ZoomCenter(0, bad));
        EXPECT_FALSE(map.ZoomMapRect(bad, 0, 1, 1));
        EXPECT_FALSE(map.ZoomMapRect(0, 0, 1, bad));
        // A non-finite argument makes HeadsUp return the current angle (15) rather than a computed
        // one.
        EXPECT_NEAR(map.HeadsUp(0, 0, bad, 1), 15, 1e-12);
        std::int32_t x = -7, y = -7;
        // On refusal MapToScreen leaves its outputs alone; the -7 sentinel shows that x was not
        // written.
        EXPECT_FALSE(map.MapToScreen(bad, 0, x, y));
        EXPECT_EQ(x, -7);
    }
    EXPECT_FALSE(map.ZoomCenter(1e303, 0));  // degrees that overflow in micro-degrees
    // Zero and negative miles are refused like non-finite ones, because a scale must be positive.
    EXPECT_FALSE(map.SetMiles(0));
    EXPECT_FALSE(map.SetMiles(-3));

    EXPECT_EQ(map.View.Zoom, zoom);
    EXPECT_EQ(map.View.CenterX, cx);
    EXPECT_EQ(map.View.CenterY, cy);
    EXPECT_EQ(map.View.Angle, angle);
    EXPECT_EQ(map.PreviousView.Zoom, pzoom);
    EXPECT_EQ(map.PreviousView.CenterX, pcx);
    EXPECT_EQ(map.paints, 0);
}

// Miles is measured along the ScaleDatum latitude across the whole 500-pixel panel, not across the
// smaller map rectangle. The expected value is the great-circle length of a horizontal run of dx
// micro-degrees at that latitude.
TEST(VynMap, MilesAlongTheScaleDatumOverTheFullWidth) {
    TestMap map;
    map.SetBevelWidth(3);
    map.SetBorderWidth(5);
    map.SetBounds(0, 0, 500, 300);
    ASSERT_TRUE(map.SetMiles(200));
    const TMicroExtents e = map.View.GetViewExtents();
    for (double datum : {45.0, 0.0, 60.0, -30.0}) {
        ASSERT_TRUE(map.SetScaleDatum(datum));
        // The view's width in micro-degrees per 500 pixels of the whole panel, times 100.
        const double dx = (double(e.Xmax) - e.Xmin) / 500 * 100;
        EXPECT_DOUBLE_EQ(map.Miles(), GreatCircleMiles6(0, datum * 1e6, dx, datum * 1e6)) << datum;
        // GetMiles equals MilesAcross with the panel width and a 100-pixel run.
        EXPECT_DOUBLE_EQ(map.GetMiles(), map.MilesAcross(500, 100));
    }
    // The map rectangle is 500 - 2 x (3 + 5) = 484 wide, so measured over the full width the
    // scale reads a little smaller than the view's own.
    ASSERT_TRUE(map.SetScaleDatum(45));
    // The view covers 484 pixels, so the full-width figure is its scale times 484/500, which is
    // 0.968.
    EXPECT_NEAR(map.Miles(), map.View.GetScale() * 484 / 500, map.View.GetScale() * 1e-4);

    // A panel of no width has a finite scale.
    EXPECT_EQ(map.MilesAcross(0, 100), 0);
    EXPECT_EQ(map.MilesAcross(-4, 100), 0);
    // Zero bounds clamp the view to 1 x 1 pixel, so the scale arithmetic never divides by zero and
    // Miles reads 0.
    map.SetBounds(0, 0, 0, 0);
    EXPECT_EQ(map.Miles(), 0);
    EXPECT_EQ(map.View.ViewW, 1);
    EXPECT_EQ(map.View.ViewH, 1);
}

// For 1 mile: cos 45° × 3965 ≈ 2803.7 miles per radian, and 1/2803.7 × 57.2958 × 1e6 ≈ 20436
// micro-degrees. Zoom is then 100/20436 ≈ 0.00489 pixels per micro-degree.
TEST(VynMap, SetMilesSetsTheViewsScale) {
    TestMap map;
    // Zoom = 100 / (micro-degrees of 100 pixels along 45 degrees on a 3965-mile sphere).
    for (double miles : {0.001, 1.0, 100.0, 5000.0}) {
        ASSERT_TRUE(map.SetMiles(miles));
        const double u = miles / (std::cos(std::numbers::pi / 4) * 3965) * 180 / std::numbers::pi * 1e6;
        EXPECT_DOUBLE_EQ(map.View.Zoom, 100 / u) << miles;
    }
}

// PixelSize is the reciprocal of Zoom, so 0.25 gives 4. A zero or negative zoom yields 0 rather
// than a division result.
TEST(VynMap, PixelSizeAndViewExtents) {
    TestMap map;
    map.View.Zoom = 0.25;
    EXPECT_EQ(map.PixelSize(), 4);
    map.View.Zoom = 0;
    EXPECT_EQ(map.PixelSize(), 0);
    map.View.Zoom = -1;
    EXPECT_EQ(map.PixelSize(), 0);

    // At 1e-4 pixels per micro-degree, the 198-pixel view spans 1,980,000 micro-degrees. That
    // places the extents 990,000 on either side of CenterX.
    map.View.Zoom = 1e-4;
    map.View.CenterX = -93500000;
    map.View.CenterY = 33500000.4;
    const TMicroExtents e = map.GetViewExtents();
    EXPECT_EQ(e.Xmin, ToMicro(map.MapLeft()));
    EXPECT_EQ(e.Ymin, ToMicro(map.MapBottom()));
    EXPECT_EQ(e.Xmax, ToMicro(map.MapRight()));
    EXPECT_EQ(e.Ymax, ToMicro(map.MapTop()));
    EXPECT_EQ(e.Xmin, -93500000 - 990000);
    EXPECT_EQ(e.Xmax, -93500000 + 990000);
}

// Bevels and border: Vwidth always takes both bevels off, the inner rectangle only the drawn ones.
TEST(VynMap, MapRectangleInsideBevelsBorderAndToolbar) {
    // Each case pairs a bevel, border and toolbar setup with the expected map rectangle in panel
    // coordinates.
    struct Case {
        TBevelCut outer, inner;
        TBorderStyle style;
        TToolBarMode mode;
        std::int32_t toolbar;
        TRect mapRect;
    };
    // Width 300, height 200, BevelWidth 2, BorderWidth 3; bsSingle adds a 2-pixel frame outside
    // the client area.
    const Case cases[] = {
        {bvNone, bvNone, bsNone, TbNone, 0, {3, 3, 297, 197}},
        {bvRaised, bvNone, bsNone, TbNone, 0, {5, 5, 295, 195}},
        {bvNone, bvLowered, bsNone, TbNone, 0, {5, 5, 295, 195}},
        {bvRaised, bvLowered, bsNone, TbNone, 0, {7, 7, 293, 193}},
        {bvRaised, bvLowered, bsSingle, TbNone, 0, {7, 7, 289, 189}},
        {bvRaised, bvNone, bsNone, TbAnchor, 25, {5, 30, 295, 195}},
        {bvRaised, bvNone, bsNone, TbFloat, 25, {5, 5, 295, 195}},
        {bvRaised, bvNone, bsNone, TbAnchor, 0, {5, 5, 295, 195}},  // no toolbar
    };
    // Traced example: raised plus lowered bevels of 2 and a border of 3 inset each side by 7,
    // giving 7..293. bsSingle shrinks the client to 296 x 196, so the right edge becomes 289. An
    // anchored 25-pixel toolbar moves the top from 5 to 30, while a floating one moves nothing.
    for (const Case& c : cases) {
        TestMap map;
        map.SetBounds(0, 0, 300, 200);
        map.SetBevelWidth(2);
        map.SetBorderWidth(3);
        map.SetBevelOuter(c.outer);
        map.SetBevelInner(c.inner);
        map.SetBorderStyle(c.style);
        // The toolbar height is set before the mode so the layout can use it. MapResize then
        // reruns the layout explicitly.
        map.toolbarHeight = c.toolbar;
        map.SetToolBarMode(c.mode);
        map.MapResize(&map);
        const TRect r = map.GetMapRect();
        SCOPED_TRACE(::testing::Message() << int(c.outer) << "/" << int(c.inner) << "/" << int(c.style) << "/"
                                          << int(c.mode));
        // Vwidth and Vheight stay 290 and 190 in every case, whichever bevels are drawn and
        // whatever the border style or toolbar.
        EXPECT_EQ(map.Vwidth(), 290);
        EXPECT_EQ(map.Vheight(), 190);
        EXPECT_EQ(r.left, c.mapRect.left);
        EXPECT_EQ(r.top, c.mapRect.top);
        EXPECT_EQ(r.right, c.mapRect.right);
        EXPECT_EQ(r.bottom, c.mapRect.bottom);
        const TRect inner = map.GetInnerRect();
        // The inner rectangle starts above any anchored toolbar. Its top is the map top minus the
        // toolbar height.
        EXPECT_EQ(inner.top, c.mapRect.top - (c.mode == TbAnchor ? c.toolbar : 0));
        // The view is the map rectangle: its pixel (0, 0) is the rectangle's top-left corner.
        EXPECT_EQ(map.View.ViewW, r.right - r.left);
        EXPECT_EQ(map.View.ViewH, r.bottom - r.top);
        double X, Y;
        map.ScreenToMap(0, 0, X, Y);
        EXPECT_NEAR(X, map.MapLeft(), 1e-6);
        EXPECT_NEAR(Y, map.MapTop(), 1e-6);
    }
}

// On a 20-pixel panel, a bevel of 6 plus a border of INT32_MAX would overflow a plain int32 sum.
// Vwidth goes negative, yet the view still clamps to 1 x 1 and the derived values stay finite.
TEST(VynMap, MapRectangleEatenUpLeavesAOnePixelView) {
    TestMap map;
    map.SetBounds(0, 0, 20, 20);
    map.SetBevelWidth(6);
    map.SetBevelInner(bvLowered);
    map.SetBorderWidth(2147483647);  // the sums must not overflow
    map.MapResize(&map);
    EXPECT_EQ(map.View.ViewW, 1);
    EXPECT_EQ(map.View.ViewH, 1);
    EXPECT_LT(map.Vwidth(), 0);
    EXPECT_TRUE(std::isfinite(map.Miles()));
    double X, Y;
    map.ScreenToMap(0, 0, X, Y);
    EXPECT_TRUE(std::isfinite(X) && std::isfinite(Y));
}

// The default 1-pixel raised bevel turns 321 x 123 into a 319 x 121 view. The expected log holds
// one Click for the down/up pair and one DblClick; the button-up after the double-click adds no
// second Click. Loaded fires a second Resize.
TEST(VynMap, ResizeClickAndDoubleClickEvents) {
    TestMap map;
    std::vector<std::string> log;
    map.OnResize = [&](TWinControl* s) { log.push_back(s == &map ? "Resize" : "Resize?"); };
    map.OnClick = [&](TWinControl* s) { log.push_back(s == &map ? "Click" : "Click?"); };
    map.OnDblClick = [&](TWinControl* s) { log.push_back(s == &map ? "DblClick" : "DblClick?"); };
    map.Dirty = false;
    map.SetBounds(0, 0, 321, 123);
    EXPECT_TRUE(map.Dirty);
    EXPECT_EQ(map.View.ViewW, 319);
    EXPECT_EQ(map.View.ViewH, 121);
    SendMessage(map.Handle(), WM_LBUTTONDOWN, ssLeft, MAKELPARAM(10, 10));
    SendMessage(map.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    SendMessage(map.Handle(), WM_LBUTTONDBLCLK, ssLeft, MAKELPARAM(10, 10));
    SendMessage(map.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    map.Loaded();
    const std::vector<std::string> want = {"Resize", "Click", "DblClick", "Resize"};
    EXPECT_EQ(log, want);
}

// Without a handler, IsDesignMode returns the flag set at creation. With one, every call runs the
// handler and returns whatever it set. That gives three queries for three calls, none cached.
TEST(VynMap, DesignModeIsQueriedEveryTime) {
    TestMap map;
    EXPECT_TRUE(map.IsDesignMode());  // no handler: stays as created
    int queries = 0;
    bool userMode = false;
    map.OnDesignModeQuery = [&](TWinControl* s) {
        ++queries;
        static_cast<TVynMap*>(s)->SetDesignMode(!userMode);
    };
    EXPECT_TRUE(map.IsDesignMode());
    userMode = true;
    EXPECT_FALSE(map.IsDesignMode());
    EXPECT_FALSE(map.IsDesignMode());
    EXPECT_EQ(queries, 3);
}

// Before the first paint, SetToolBarMode only stores the mode, with no resize, invalidation or
// layout change. WM_MAP_TOOLBAR with FirstPaintDone applies it, and the view loses 24 pixels of
// height.
TEST(VynMap, ToolbarModeAppliesOnlyAfterTheFirstPaint) {
    TestMap map;
    int resizes = 0;
    map.OnResize = [&](TWinControl*) { ++resizes; };
    map.toolbarHeight = 24;
    PumpUntilIdle();

    map.SetToolBarMode(TbAnchor);
    EXPECT_EQ(map.ToolBarMode(), TbAnchor);
    EXPECT_EQ(resizes, 0);
    EXPECT_FALSE(map.IsInvalid());
    EXPECT_EQ(map.View.ViewH, 198);  // laid out before the mode was applied

    // The first paint sends the toolbar message, which applies the stored mode.
    map.FirstPaintDone = true;
    SendMessage(map.Handle(), WM_MAP_TOOLBAR);
    EXPECT_EQ(resizes, 1);
    EXPECT_TRUE(map.IsInvalid());
    EXPECT_EQ(map.View.ViewH, 198 - 24);

    // ResetToolBarMode returns to TbNone without firing OnResize. A later change to TbFloat
    // resizes and restores the full 198-pixel height, because a floating toolbar takes no room.
    map.ResetToolBarMode();
    EXPECT_EQ(map.ToolBarMode(), TbNone);
    EXPECT_EQ(resizes, 1);
    map.SetToolBarMode(TbFloat);
    EXPECT_EQ(resizes, 2);
    EXPECT_EQ(map.View.ViewH, 198);

    EXPECT_EQ(SendMessage(map.Handle(), WM_ERASEBKGND), 0);
}

// Per the table, CfNone and CfLoad never save. CfSave always saves. CfLoadSave saves only when the
// deferred load has run (ProfilePending false) and left the profile usable. One panel is reused
// because the answer depends only on these fields.
TEST(VynMap, ProfileSavedOnDestructionOnlyWhenItWasLoaded) {
    struct Case {
        TConfig config;
        bool pending;
        bool usable;  // the deferred load read the file or found none
        bool saves;
    };
    const Case cases[] = {
        {CfNone, false, true, false},    {CfLoad, false, true, false},     {CfSave, false, true, true},
        {CfSave, true, true, true},      {CfLoadSave, false, true, true},  {CfLoadSave, true, true, false},
        {CfNone, true, true, false},     {CfLoad, true, true, false},      {CfLoadSave, false, false, false},
        {CfSave, false, false, true},
    };
    TestMap map;
    for (const Case& c : cases) {
        map.SetConfig(c.config);
        map.ProfilePending = c.pending;
        map.ProfileUsable = c.usable;
        EXPECT_EQ(map.SavesProfileOnDestroy(), c.saves) << int(c.config) << " " << c.pending << " " << c.usable;
    }
}

// A new panel still has ProfilePending set, so destroying it unpainted must leave Map.cfg byte for
// byte as written.
TEST(VynMap, APanelNeverPaintedLeavesTheProfileAlone) {
    TempDir dir;
    const std::string profile = "VYNMAP:Test\r\nTHEME:\r\n  FILE:.\\roads.shp\r\nEND\r\n";
    const std::string cfg = dir.File("Map.cfg", profile);
    {
        ScopedProgramDir programDir(dir.str());
        TestMap map;
        EXPECT_EQ(map.ProgramDir, dir.str());
        EXPECT_FALSE(map.SavesProfileOnDestroy());
    }
    std::ifstream in(cfg, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), profile);
}

// Data/Roads.shp and Data/ROADS.SHP coexist, so the file system here is case-sensitive. The check
// that lower differs from pd ensures the directory name has upper-case letters, which makes the
// case-variant rows meaningful.
TEST(VynMap, RelativeAndAbsolutePaths) {
    TempDir dir;
    std::filesystem::create_directories(dir.str() + "Data");
    const std::string roads = dir.File("Data/Roads.shp", "a");
    dir.File("Data/ROADS.SHP", "b");  // the upper-cased name is another file here
    ScopedProgramDir programDir(dir.str());
    TestMap map;
    const std::string pd = map.ProgramDir;
    std::string lower = pd;
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    ASSERT_NE(lower, pd);
    const std::string cwd = std::filesystem::current_path().string() + "/";

    struct Case {
        std::string name, relative;
    };
    const Case cases[] = {
        // A bare or relative name: the file in the current directory, where it is opened.
        {"roads.shp", cwd + "roads.shp"},
        {pd + "Data/Roads.shp", ".\\Data/Roads.shp"},   // under the directory
        {lower + "Data/Roads.shp", ".\\Data/Roads.shp"},  // in another case, reaching the same file
        // Two files match this name but for case; the file layer opens the first in byte order.
        {lower + "data/roads.shp", ".\\Data/ROADS.SHP"},
        {"/usr/share/x.shp", "/usr/share/x.shp"},       // elsewhere: unchanged
        {"/a", "/a"},                                    // shorter than the directory
        {"sub\\x.shp", cwd + "sub/x.shp"},
    };
    // Names under the program directory become ".\\" plus the remainder, matched regardless of
    // case. Bare and relative names are joined to the current directory. Names outside the
    // directory are returned unchanged.
    for (const Case& c : cases) EXPECT_EQ(map.MakeRelativePath(c.name), c.relative) << c.name;

    // MakeAbsolutePath replaces the ".\\" prefix with ProgramDir. Unix-absolute and drive-letter
    // names pass through unchanged, other names are joined to the current directory, and an empty
    // name stays empty.
    EXPECT_EQ(map.MakeAbsolutePath(".\\Data/Roads.shp"), pd + "Data/Roads.shp");
    EXPECT_EQ(map.MakeAbsolutePath(".\\X"), pd + "X");
    EXPECT_EQ(map.MakeAbsolutePath("/usr/share/x.shp"), "/usr/share/x.shp");
    EXPECT_EQ(map.MakeAbsolutePath("C:\\maps\\x.shp"), "C:\\maps\\x.shp");
    EXPECT_EQ(map.MakeAbsolutePath("x.shp"), cwd + "x.shp");
    EXPECT_EQ(map.MakeAbsolutePath("."), cwd + ".");
    EXPECT_EQ(map.MakeAbsolutePath(""), "");

    // Stored and read back, the name opens the same file.
    const AnsiString back = map.MakeAbsolutePath(map.MakeRelativePath(roads));
    std::ifstream in(NativePath(back), std::ios::binary);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "a");
}

// With both Maps and maps present, matching regardless of case must not treat the sibling
// directory as lying under the program directory, so the name stays absolute.
TEST(VynMap, ANameInASimilarlyNamedDirectoryStaysAbsolute) {
    TempDir dir;
    std::filesystem::create_directories(dir.str() + "Maps");
    std::filesystem::create_directories(dir.str() + "maps");
    const std::string other = dir.File("maps/x.shp", "other");
    ScopedProgramDir programDir(dir.str() + "Maps/");
    TestMap map;
    EXPECT_EQ(map.MakeRelativePath(other), other);
}

// CheckMap on null shows one error box with OK and returns false; a real panel passes without any
// box. MsgBox returns the recorded answer and cuts a 300-character text to 254.
TEST(VynMap, CheckMapAndMessageBoxes) {
    TScopedMessageRecorder boxes;
    EXPECT_FALSE(CheckMap(nullptr));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Map Object is not Defined");
    EXPECT_EQ(boxes.boxes[0].caption, "Error");
    EXPECT_EQ(boxes.boxes[0].flags, MB_OK);
    TestMap map;
    EXPECT_TRUE(CheckMap(&map));
    EXPECT_EQ(boxes.boxCount, 1u);

    boxes.Answer(IDNO);
    EXPECT_EQ(map.MsgBox(std::string(300, 'x'), "Question", MB_YESNO), IDNO);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text.size(), 254u);
}

// SetList stores its own copy, so a later push to the source vector leaves the panel's two entries
// alone. InitializeMap empties the list.
TEST(VynMap, ListAndInitializeMap) {
    TestMap map;
    std::vector<AnsiString> lines = {"a.shp", "b.mif"};
    map.SetList(lines);
    lines.push_back("c");
    EXPECT_EQ(map.List().size(), 2u);
    map.InitializeMap();
    EXPECT_TRUE(map.List().empty());
}

}  // namespace
