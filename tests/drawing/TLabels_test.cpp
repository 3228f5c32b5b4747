#include "drawing/TLabels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "drawing/drawing_fixture.h"

using namespace vyn;
using namespace vyn::test;

namespace {

// The box of a w x h label with its top-left corner at (x0, y0), turned by `degrees`.
TLabelBox BoxAt(std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h, std::int32_t degrees) {
    return PlaceLabel(x0, y0, w, h, 5, 0, 0, degrees).Box;
}

// A box by its centre and half extents.
TLabelBox Centred(double cx, double cy, double hw, double hh, double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    TLabelBox b;
    b.CenterX = cx;
    b.CenterY = cy;
    b.HalfWidth = hw;
    b.HalfHeight = hh;
    b.Angle = a;
    b.AxisX = std::cos(a);
    b.AxisY = -std::sin(a);
    return b;
}

}  // namespace

TEST(TLabels, OverlapTable) {
    struct Case { const char* name; TLabelBox a, b; bool overlap; };
    const Case cases[] = {
        {"apart", BoxAt(0, 0, 40, 10, 0), BoxAt(0, 20, 40, 10, 0), false},
        {"shared vertical edge", Centred(10, 10, 10, 5, 0), Centred(30, 10, 10, 5, 0), true},
        {"shared horizontal edge", Centred(10, 10, 10, 5, 0), Centred(10, 20, 10, 5, 0), true},
        {"one pixel apart", Centred(10, 10, 10, 5, 0), Centred(31, 10, 10, 5, 0), false},
        {"touching corners", Centred(10, 10, 10, 5, 0), Centred(30, 20, 10, 5, 0), true},
        {"contained", Centred(50, 50, 30, 20, 0), Centred(55, 52, 3, 2, 0), true},
        {"crossing", Centred(50, 50, 30, 3, 0), Centred(50, 50, 30, 3, 90), true},
        // Two thin bars at 45 degrees side by side: their axis-aligned bounding boxes overlap
        // widely, the bars themselves are 10 pixels apart across their width.
        {"45 degrees, bounding boxes crossing only",
         Centred(50, 50, 40, 2, 45), Centred(50 + 10 / std::sqrt(2.0), 50 + 10 / std::sqrt(2.0), 40, 2, 45), false},
        {"45 against 0, corner clear of the edge", Centred(0, 0, 10, 10, 45), Centred(20, 0, 5.5, 5, 0), false},
        {"45 against 0, corner inside", Centred(0, 0, 10, 10, 45), Centred(18, 0, 5, 5, 0), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoxesOverlap(c.a, c.b), c.overlap) << c.name;
        EXPECT_EQ(BoxesOverlap(c.b, c.a), c.overlap) << c.name << " (reversed)";
    }
}

TEST(TLabels, TryAddRefusesOverlapsAndKeepsTheFirst) {
    TOverlap o;
    EXPECT_TRUE(o.TryAdd(Centred(10, 10, 10, 5, 0)));
    EXPECT_FALSE(o.TryAdd(Centred(30, 10, 10, 5, 0)));  // shares an edge
    EXPECT_TRUE(o.TryAdd(Centred(31, 10, 10, 5, 0)));
    EXPECT_FALSE(o.TryAdd(Centred(20, 10, 1, 1, 0)));   // between the two, touching both
    EXPECT_EQ(o.Count(), 2);
    EXPECT_EQ(o.Box(1).CenterX, 31);
    o.Clear();
    EXPECT_EQ(o.Count(), 0);
    EXPECT_TRUE(o.TryAdd(Centred(30, 10, 10, 5, 0)));
}

TEST(TLabels, PlacementByAlignmentOffsetAndAngle) {
    // A 40 x 10 label anchored at (100, 100).
    struct Case { const char* name; std::int32_t align, ox, oy, angle, x0, y0; };
    const Case cases[] = {
        {"5: top-left at the anchor", 5, 0, 0, 0, 100, 100},
        {"0: left and top too", 0, 0, 0, 0, 100, 100},
        {"2: right", 2, 0, 0, 0, 60, 100},
        {"3: centred", 3, 0, 0, 0, 80, 100},
        {"8: bottom", 8, 0, 0, 0, 100, 90},
        {"12: middle", 12, 0, 0, 0, 100, 95},
        {"15: centred both ways", 15, 0, 0, 0, 80, 95},
        {"10: right and bottom", 10, 0, 0, 0, 60, 90},
        {"offsets", 5, 7, -3, 0, 107, 97},
        {"OffsetX 10 at angle 90 moves up", 5, 10, 0, 90, 100, 90},
        {"OffsetY 10 at angle 90 moves right", 5, 0, 10, 90, 110, 100},
        {"right-aligned at angle 90 ends at the anchor going up", 2, 0, 0, 90, 100, 140},
        {"centred at angle 180", 15, 0, 0, 180, 120, 105},
    };
    for (const Case& c : cases) {
        const TLabelPlace p = PlaceLabel(100, 100, 40, 10, c.align, c.ox, c.oy, c.angle);
        EXPECT_EQ(p.X0, c.x0) << c.name;
        EXPECT_EQ(p.Y0, c.y0) << c.name;
    }
    // An anchor and an offset whose sum leaves the 32-bit range stop at its end.
    EXPECT_EQ(PlaceLabel(2147483000, 0, 40, 10, 5, 2147483000, 0, 0).X0, 2147483647);
    EXPECT_EQ(PlaceLabel(0, -2147483000, 40, 10, 5, 0, -2147483000, 0).Y0, -2147483647 - 1);
}

TEST(TLabels, RotatedBoxes) {
    struct Case { const char* name; std::int32_t angle; double cx, cy; double ax, ay; };
    // A 41 x 11 label (half extents 21 and 6) with its top-left corner at (100, 100).
    const Case cases[] = {
        {"0", 0, 121, 106, 1, 0},
        {"90: runs up from the corner", 90, 106, 79, 0, -1},
        {"180", 180, 79, 94, -1, 0},
        {"270: runs down", 270, 94, 121, 0, 1},
        {"30", 30, 100 + 21 * std::cos(std::numbers::pi / 6) + 6 * 0.5,
         100 - 21 * 0.5 + 6 * std::cos(std::numbers::pi / 6), std::cos(std::numbers::pi / 6), -0.5},
    };
    for (const Case& c : cases) {
        const TLabelBox b = PlaceLabel(100, 100, 41, 11, 5, 0, 0, c.angle).Box;
        EXPECT_NEAR(b.CenterX, c.cx, 1e-9) << c.name;
        EXPECT_NEAR(b.CenterY, c.cy, 1e-9) << c.name;
        EXPECT_EQ(b.HalfWidth, 21) << c.name;
        EXPECT_EQ(b.HalfHeight, 6) << c.name;
        EXPECT_NEAR(b.AxisX, c.ax, 1e-12) << c.name;
        EXPECT_NEAR(b.AxisY, c.ay, 1e-12) << c.name;
        EXPECT_NEAR(b.Angle, c.angle * std::numbers::pi / 180, 1e-12) << c.name;
    }
    // A label turned 90 degrees and one beside its turned box: the straight one would overlap the
    // unturned box but clears the turned one.
    const TLabelBox up = PlaceLabel(100, 100, 40, 10, 5, 0, 0, 90).Box;  // x 100..110, y 60..100
    EXPECT_FALSE(BoxesOverlap(up, BoxAt(112, 100, 40, 10, 0)));
    EXPECT_TRUE(BoxesOverlap(up, BoxAt(105, 50, 10, 12, 0)));
}

TEST(TLabels, DrawBoxOutlinesTheCornersInBlack) {
    Surface s(60, 40);
    HPEN red = CreatePen(PS_SOLID, 1, kRed);
    const HGDIOBJ old = SelectObject(s.dc, red);
    SetROP2(s.dc, R2_XORPEN);
    TOverlap::DrawBox(s.dc, Centred(30, 20, 10, 5, 0));
    EXPECT_EQ(GetROP2(s.dc), R2_XORPEN);
    SelectObject(s.dc, old);
    DeleteObject(red);
    // Corners (40,15), (40,25), (20,25), (20,15); the last pixel of the closing line is left out.
    EXPECT_EQ(s.at(20, 15), kBlack);
    EXPECT_EQ(s.at(40, 15), kBlack);
    EXPECT_EQ(s.at(40, 25), kBlack);
    EXPECT_EQ(s.at(20, 25), kBlack);
    EXPECT_EQ(s.at(30, 20), kWhite);
    std::size_t black = 0;
    for (bool p : s.painted()) black += p;
    EXPECT_EQ(black, 2u * 20 + 2u * 10);
    // With the null pen selected nothing is drawn.
    Surface n(60, 40);
    SelectObject(n.dc, GetStockObject(NULL_PEN));
    TOverlap::DrawBox(n.dc, Centred(30, 20, 10, 5, 0));
    for (bool p : n.painted()) EXPECT_FALSE(p);
}

TEST(TLabels, QueueKeepsFontAngleAndDrawsInOrder) {
    auto font = std::make_shared<TVynFont>();
    TLabelMgr q;
    font->SetAngle(30);
    q.Add(font, 1, 2, "first", TLabelBox{}, 3, 4);
    font->SetAngle(0);
    q.Add(font, 5, 6, "second", TLabelBox{}, 7, 8);
    font->SetAngle(45);
    q.Add(font, 9, 9, "third", TLabelBox{}, 9, 9);
    q.DrawAll();  // no callback: nothing happens
    EXPECT_EQ(font->Angle(), 45);
    std::vector<std::string> seen;
    q.OnDrawLabel = [&](const TLabelEntry& e) {
        seen.push_back(e.Text + "@" + std::to_string(e.Font->Angle()) + "/" + std::to_string(e.X0));
    };
    font->SetAngle(90);
    q.DrawAll();
    EXPECT_EQ(seen, (std::vector<std::string>{"first@30/3", "second@0/7", "third@45/9"}));
    EXPECT_EQ(font->Angle(), 45);  // the font keeps the angle of the last label drawn with it
    EXPECT_EQ(q.Count(), 3);
    q.Clear();
    EXPECT_EQ(q.Count(), 0);
}
