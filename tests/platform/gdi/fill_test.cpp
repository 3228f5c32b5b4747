/*
 * Checks the filled shapes of the GDI layer: fill modes and edge rules of polygons, the bounds of
 * rectangles and ellipses under various pens, solid, hatch and pattern brushes, PatBlt, regions,
 * and SpanFill, which paints single-row spans. Fill selects a brush and the null pen into a canvas
 * and puts the old objects back before it deletes the brush. Many tests draw one thing two ways on
 * two canvases and compare their bytes: through a clip or through its pieces, fill and outline in
 * one call or in two, on a short bitmap or a tall one, and SpanFill against PatBlt and Rectangle.
 * Coordinates at the limits of int32 check that drawing stays clipped and bounded.
 */
#include <gtest/gtest.h>

#include "platform/gdi/gdi_fixture.h"

using namespace vyn;
using namespace vyn::test;

namespace {

// A pen-less solid fill selected into the canvas for the test's lifetime.
struct Fill {
    Canvas& c;
    HBRUSH brush;
    // The objects the dc held before; they are restored so that the brush is no longer selected
    // when it is deleted.
    HGDIOBJ oldBrush, oldPen;
    Fill(Canvas& canvas, HBRUSH b) : c(canvas), brush(b) {
        oldBrush = SelectObject(c.dc, brush);
        oldPen = SelectObject(c.dc, GetStockObject(NULL_PEN));
    }
    // The old objects go back first, then the brush is deleted, which the dc no longer holds.
    ~Fill() {
        SelectObject(c.dc, oldBrush);
        SelectObject(c.dc, oldPen);
        DeleteObject(brush);
    }
};

}  // namespace

TEST(GdiFill, PentagramAlternateAndWinding) {
    // A five-pointed star drawn in one stroke, so its centre has a winding number of 2: ALTERNATE
    // leaves the centre empty and WINDING fills it.
    const POINT star[] = {{50, 5}, {79, 95}, {3, 40}, {97, 40}, {21, 95}};
    for (int mode : {ALTERNATE, WINDING}) {
        Canvas c(100, 100);
        Fill f(c, CreateSolidBrush(kBlack));
        SetPolyFillMode(c.dc, mode);
        ASSERT_TRUE(Polygon(c.dc, star, 5));
        EXPECT_EQ(c.at(50, 20), kBlack) << mode;  // a point of the star
        EXPECT_EQ(c.at(15, 42), kBlack) << mode;
        EXPECT_EQ(c.at(50, 55), mode == ALTERNATE ? kWhite : kBlack) << mode;  // the centre
        EXPECT_EQ(c.at(50, 90), kWhite) << mode;  // between two lower points
    }
}

TEST(GdiFill, PolygonFillsLeftAndTopEdgesOnly) {
    Canvas c(30, 30);
    Fill f(c, CreateSolidBrush(kBlack));
    const POINT square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    // With the null pen, the square with corners at 10 and 20 fills columns and rows 10 to 19,
    // leaving out its right and bottom edges: 100 pixels.
    Polygon(c.dc, square, 4);
    EXPECT_EQ(c.boxNot(kWhite), (RECT{10, 10, 20, 20}));
    EXPECT_EQ(c.pixelsOf(kBlack).size(), 100u);
    // Holes: a second part inside the first is left out under ALTERNATE.
    c.clear(kWhite);
    const POINT pts[] = {{0, 0}, {30, 0}, {30, 30}, {0, 30}, {10, 10}, {20, 10}, {20, 20}, {10, 20}};
    const std::int32_t counts[] = {4, 4};
    PolyPolygon(c.dc, pts, counts, 2);
    EXPECT_EQ(c.at(15, 15), kWhite);
    EXPECT_EQ(c.at(5, 5), kBlack);
    // The 30x30 outer square less the 10x10 hole: 900 - 100 = 800.
    EXPECT_EQ(c.pixelsOf(kBlack).size(), 800u);
    const std::int32_t bad[] = {4, -1};
    // A negative point count makes PolyPolygon fail.
    EXPECT_FALSE(PolyPolygon(c.dc, pts, bad, 2));
}

TEST(GdiFill, RectangleAndEllipseBounds) {
    struct Case { bool ellipse; bool pen; int width; int style; RECT box; };
    const Case cases[] = {
        {false, true, 1, PS_SOLID, {10, 10, 20, 16}},
        {false, false, 1, PS_SOLID, {10, 10, 19, 15}},  // null pen: one pixel smaller each way
        {true, true, 1, PS_SOLID, {10, 10, 20, 16}},
        {true, false, 1, PS_SOLID, {10, 10, 19, 15}},
        {false, true, 3, PS_INSIDEFRAME, {10, 10, 20, 16}},
        {true, true, 3, PS_INSIDEFRAME, {10, 10, 20, 16}},
        {false, true, 3, PS_SOLID, {9, 9, 21, 17}},     // a wide pen centred on the outline
    };
    // box bounds the pixels that are not white, with right and bottom exclusive. A one-pixel pen
    // covers 10 to 19 by 10 to 15, the fill alone stops one short on the right and bottom, and
    // PS_INSIDEFRAME keeps even a 3-pixel pen inside the box.
    for (const Case& k : cases) {
        Canvas c(30, 30);
        HBRUSH brush = CreateSolidBrush(kRed);
        HPEN pen = k.pen ? CreatePen(k.style, k.width, kBlack) : 0;
        SelectObject(c.dc, brush);
        SelectObject(c.dc, k.pen ? pen : GetStockObject(NULL_PEN));
        if (k.ellipse) Ellipse(c.dc, 10, 10, 20, 16);
        else Rectangle(c.dc, 10, 10, 20, 16);
        EXPECT_EQ(c.boxNot(kWhite), k.box) << k.ellipse << " pen " << k.pen << " width " << k.width;
        // The dc, which still holds the brush and pen, is deleted before them and then set to 0.
        DeleteDC(c.dc);
        c.dc = 0;
        DeleteObject(brush);
        if (pen) DeleteObject(pen);
    }
    // The outline and the interior of a thin-pen rectangle.
    Canvas c(14, 8);
    HBRUSH brush = CreateSolidBrush(kRed);
    SelectObject(c.dc, brush);
    Rectangle(c.dc, 1, 1, 7, 5);
    // With the dc's default pen the outline lies on the first and last rows and columns of the
    // box, and the brush fills the inside.
    EXPECT_EQ(c.picture(0, 0, 8, 6),
              "........\n"
              ".######.\n"
              ".#oooo#.\n"
              ".#oooo#.\n"
              ".######.\n"
              "........\n");
    c.clear(kWhite);
    Ellipse(c.dc, 1, 1, 11, 7);
    EXPECT_EQ(c.picture(0, 0, 12, 8),
              "............\n"
              "...######...\n"
              "..#oooooo#..\n"
              ".#oooooooo#.\n"
              ".#oooooooo#.\n"
              "..#oooooo#..\n"
              "...######...\n"
              "............\n");
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

TEST(GdiFill, ShapesMixTheirFillAndOutlineOnce) {
    // In NOT mode a shape inverts each of its pixels once: the pen is not drawn over the fill.
    const POINT tri[] = {{5, 5}, {35, 10}, {12, 33}};
    for (int shape = 0; shape < 3; ++shape) {
        for (int width : {1, 4}) {
            Canvas inv(40, 40), copy(40, 40);
            HPEN pen = CreatePen(PS_SOLID, width, kBlack);
            for (Canvas* c : {&inv, &copy}) {
                SelectObject(c->dc, pen);
                SelectObject(c->dc, GetStockObject(BLACK_BRUSH));
                // Only inv draws with R2_NOT; copy draws the same shape normally, so its black
                // pixels mark where the shape is.
                if (c == &inv) SetROP2(c->dc, R2_NOT);
                if (shape == 0) Polygon(c->dc, tri, 3);
                if (shape == 1) Ellipse(c->dc, 6, 8, 34, 30);
                if (shape == 2) Rectangle(c->dc, 4, 6, 30, 33);
            }
            // Under NOT, white turns black and black turns back to white, so every pixel of the
            // 40x40 canvas is one or the other: 1600.
            EXPECT_EQ(inv.pixelsOf(kWhite).size() + inv.pixelsOf(kBlack).size(), 1600u);
            // A pixel inverted twice would be white again, so equal sets of black pixels show that
            // each pixel of the shape is inverted exactly once.
            EXPECT_EQ(inv.pixelsOf(kBlack), copy.pixelsOf(kBlack)) << shape << " width " << width;
            for (Canvas* c : {&inv, &copy}) {
                DeleteDC(c->dc);
                c->dc = 0;
            }
            DeleteObject(pen);
        }
    }
}

TEST(GdiFill, HatchesAlignToTheDeviceOrigin) {
    // Three rectangles meeting at x 13 and y 11 must give the same bytes as one rectangle, so the
    // pattern follows device coordinates and not each rectangle's corner.
    for (int hatch = HS_HORIZONTAL; hatch <= HS_DIAGCROSS; ++hatch) {
        Canvas one(30, 20), two(30, 20);
        HBRUSH b = CreateHatchBrush(hatch, kBlack);
        FillRect(one.dc, RECT{0, 0, 30, 20}, b);
        FillRect(two.dc, RECT{0, 0, 13, 20}, b);
        FillRect(two.dc, RECT{13, 0, 30, 11}, b);
        FillRect(two.dc, RECT{13, 11, 30, 20}, b);
        EXPECT_EQ(one.bytes(), two.bytes()) << hatch;
        // The viewport origin moves the shapes, not the pattern.
        Canvas moved(30, 20);
        SetViewportOrgEx(moved.dc, 3, 5, nullptr);
        // With origin (3,5), logical (-3,-5) is device (0,0), so this covers the same device
        // pixels as the canvas named one.
        FillRect(moved.dc, RECT{-3, -5, 27, 15}, b);
        EXPECT_EQ(one.bytes(), moved.bytes()) << hatch;
        DeleteObject(b);
    }
    Canvas c(16, 16);
    HBRUSH h = CreateHatchBrush(HS_HORIZONTAL, kBlack), v = CreateHatchBrush(HS_VERTICAL, kBlack),
           f = CreateHatchBrush(HS_FDIAGONAL, kBlack), bd = CreateHatchBrush(HS_BDIAGONAL, kBlack);
    FillRect(c.dc, RECT{0, 0, 16, 16}, h);
    // The horizontal hatch puts two lines of 16 pixels on the 16x16 canvas, one at row 4 and one
    // at row 12.
    EXPECT_EQ(c.pixelsOf(kBlack).size(), 32u);
    EXPECT_EQ(c.at(5, 4), kBlack);
    EXPECT_EQ(c.at(5, 12), kBlack);
    FillRect(c.dc, RECT{0, 0, 16, 16}, v);
    // The vertical lines fall at columns 4 and 12, with the same 8-pixel period.
    EXPECT_EQ(c.at(4, 1), kBlack);
    EXPECT_EQ(c.at(12, 9), kBlack);
    EXPECT_EQ(c.at(5, 1), kWhite);
    FillRect(c.dc, RECT{0, 0, 8, 8}, f);
    EXPECT_EQ(c.picture(0, 0, 4, 4), "#...\n.#..\n..#.\n...#\n");  // top-left to bottom-right
    FillRect(c.dc, RECT{0, 0, 8, 8}, bd);
    EXPECT_EQ(c.picture(4, 0, 8, 4), "...#\n..#.\n.#..\n#...\n");
    for (HBRUSH b : {h, v, f, bd}) DeleteObject(b);
}

TEST(GdiFill, HatchGapsByBackgroundModeAndPrimitive) {
    // Gaps are left alone by transparent Polygon, Rectangle and Ellipse; FillRect and PatBlt
    // always paint them in the background colour.
    enum Prim { kPolygon, kRectangle, kEllipse, kFillRect, kPatBlt };
    for (int prim : {kPolygon, kRectangle, kEllipse, kFillRect, kPatBlt}) {
        for (int mode : {TRANSPARENT, OPAQUE}) {
            Canvas c(24, 24);
            c.clear(kRed);
            HBRUSH b = CreateHatchBrush(HS_CROSS, kBlack);
            SelectObject(c.dc, b);
            SelectObject(c.dc, GetStockObject(NULL_PEN));
            SetBkMode(c.dc, mode);
            SetBkColor(c.dc, kGreen);
            const POINT sq[] = {{0, 0}, {17, 0}, {17, 17}, {0, 17}};
            switch (prim) {
                case kPolygon: Polygon(c.dc, sq, 4); break;
                case kRectangle: Rectangle(c.dc, 0, 0, 18, 18); break;
                // The ellipse has its centre at (9,9) and radius 12, so (1,1) and (4,4) lie inside
                // it and (23,23) lies outside.
                case kEllipse: Ellipse(c.dc, -3, -3, 21, 21); break;
                case kFillRect: FillRect(c.dc, RECT{0, 0, 17, 17}, b); break;
                case kPatBlt: PatBlt(c.dc, 0, 0, 17, 17, PATCOPY); break;
            }
            // Only Polygon, Rectangle and Ellipse in TRANSPARENT mode keep the red under the gaps
            // of the hatch.
            const bool gapsPainted = mode == OPAQUE || prim == kFillRect || prim == kPatBlt;
            // (4,4) lies on a line of the cross hatch and (1,1) in a gap.
            EXPECT_EQ(c.at(4, 4), kBlack) << prim << " " << mode;
            EXPECT_EQ(c.at(1, 1), gapsPainted ? kGreen : kRed) << prim << " " << mode;
            EXPECT_EQ(c.at(23, 23), kRed);
            SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
            DeleteObject(b);
        }
    }
}

TEST(GdiFill, PatternBrushes) {
    // A monochrome pattern takes the text colour for 0 bits and the background colour for 1 bits.
    const std::uint8_t bits[4 * 2] = {0x80, 0, 0, 0, 0x40, 0, 0, 0};  // 2 rows of 2 pixels
    HBITMAP mono = CreateBitmap(2, 2, 1, 1, bits);
    HBRUSH b = CreatePatternBrush(mono);
    DeleteObject(mono);  // the brush keeps its own copy
    Canvas c(6, 4);
    SetTextColor(c.dc, kRed);
    SetBkColor(c.dc, kBlue);
    FillRect(c.dc, RECT{0, 0, 6, 4}, b);
    EXPECT_EQ(c.at(0, 0), kBlue);
    EXPECT_EQ(c.at(1, 0), kRed);
    EXPECT_EQ(c.at(0, 1), kRed);
    EXPECT_EQ(c.at(1, 1), kBlue);
    EXPECT_EQ(c.at(4, 2), kBlue);  // tiled from the device origin
    EXPECT_EQ(c.at(5, 3), kBlue);
    DeleteObject(b);
    // A colour pattern is tiled as it is.
    HBITMAP col = CreateDibBitmap(3, 1, 24);
    GetBitmapDib(col)->setPixel(1, 0, kGreen);
    HBRUSH cb = CreatePatternBrush(col);
    LOGBRUSH lb;
    lb.lbStyle = BS_PATTERN;
    lb.lbHatch = col;
    // BS_PATTERN through CreateBrushIndirect takes the bitmap from lbHatch and tiles it in the
    // same way.
    HBRUSH cb2 = CreateBrushIndirect(lb);
    DeleteObject(col);
    FillRect(c.dc, RECT{0, 0, 6, 1}, cb);
    EXPECT_EQ(c.picture(0, 0, 6, 1), "#o##o#\n");
    c.clear(kWhite);
    FillRect(c.dc, RECT{0, 0, 6, 1}, cb2);
    EXPECT_EQ(c.picture(0, 0, 6, 1), "#o##o#\n");
    DeleteObject(cb);
    DeleteObject(cb2);
    EXPECT_EQ(CreatePatternBrush(col), 0u);  // deleted bitmap
    LOGBRUSH bad;
    bad.lbStyle = 99;
    // An unknown brush style gives 0, and so does hatch index 6, past HS_DIAGCROSS.
    EXPECT_EQ(CreateBrushIndirect(bad), 0u);
    EXPECT_EQ(CreateHatchBrush(6, kBlack), 0u);
}

TEST(GdiFill, PatBltOperationsAndClip) {
    Canvas c(10, 4);
    c.clear(RGB(0x12, 0x34, 0x56));
    HBRUSH b = CreateSolidBrush(RGB(0xF0, 0xF0, 0x0F));
    SelectObject(c.dc, b);
    HRGN r = CreateRectRgn(2, 0, 8, 4);
    SelectClipRgn(c.dc, r);
    // The clip keeps columns 2 to 7 of every row.
    PatBlt(c.dc, 0, 0, 10, 1, PATCOPY);
    PatBlt(c.dc, 0, 1, 10, 1, PATINVERT);
    PatBlt(c.dc, 0, 2, 10, 1, DSTINVERT);
    PatBlt(c.dc, 10, 3, -10, 1, BLACKNESS);  // negative extents are normalised
    EXPECT_EQ(c.at(1, 0), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(c.at(2, 0), RGB(0xF0, 0xF0, 0x0F));
    EXPECT_EQ(c.at(7, 1), RGB(0xF0 ^ 0x12, 0xF0 ^ 0x34, 0x0F ^ 0x56));
    // DSTINVERT turns 0x12 0x34 0x56 into 0xED 0xCB 0xA9.
    EXPECT_EQ(c.at(3, 2), RGB(0xED, 0xCB, 0xA9));
    // Column 8 lies outside the clip and keeps its colour.
    EXPECT_EQ(c.at(8, 2), RGB(0x12, 0x34, 0x56));
    // BLACKNESS from x 10 with width -10 covers columns 0 to 9, cut to the clip.
    EXPECT_EQ(c.at(5, 3), kBlack);
    EXPECT_EQ(c.at(9, 3), RGB(0x12, 0x34, 0x56));
    PatBlt(c.dc, 0, 3, 10, 1, WHITENESS);
    EXPECT_EQ(c.at(4, 3), kWhite);
    EXPECT_FALSE(PatBlt(c.dc, 0, 0, 1, 1, SRCCOPY));  // needs a source
    // Outside the clip nothing is set or read.
    EXPECT_EQ(SetPixel(c.dc, 0, 0, kRed), CLR_INVALID);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(c.dc, 2, 0), RGB(0xF0, 0xF0, 0x0F));
    // Row 4 lies past the bottom of the 4-row bitmap.
    EXPECT_EQ(GetPixel(c.dc, 2, 4), CLR_INVALID);
    SelectClipRgn(c.dc, 0);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(GetPixel(c.dc, -1, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(c.dc, 10, 0), CLR_INVALID);
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(b);
    DeleteObject(r);
}

// A shape is painted through a clip of one rectangle by cutting its spans at the rectangle, and
// through any other clip by intersecting regions; in a mix that ignores the pixels under it the
// fill is painted whole and the pen over it. Each way gives the same pixels as the other.
TEST(GdiFill, ShapesPaintTheSamePixelsWhateverTheClipAndMix) {
    // The triangle reaches past the left edge of the canvas.
    const POINT tri[] = {{-4, 3}, {37, 9}, {10, 36}};
    // Two rectangles whose union is the clip, so painting through each one alone must add up to
    // painting through both.
    const RECT parts[] = {{2, 2, 20, 30}, {24, 6, 38, 34}};
    // A thin solid pen, a dashed pen, a wide pen and the null pen.
    HPEN pens[] = {CreatePen(PS_SOLID, 1, kBlue), CreatePen(PS_DASH, 1, kBlue), CreatePen(PS_SOLID, 3, kBlue),
                   HPEN(GetStockObject(NULL_PEN))};
    HBRUSH brushes[] = {CreateSolidBrush(kRed), CreateHatchBrush(HS_CROSS, kGreen), HBRUSH(GetStockObject(NULL_BRUSH))};
    // Fills a gradient so that XOR, NOT and MERGE give results that vary by pixel, then selects
    // the drawing state.
    auto prepare = [](Canvas& c, HPEN pen, HBRUSH brush, int rop, int bk) {
        Dib* d = GetBitmapDib(c.bitmap);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) d->setPixel(x, y, RGB(x * 6, y * 5, (x + y) * 3));
        SelectObject(c.dc, pen);
        SelectObject(c.dc, brush);
        SetROP2(c.dc, rop);
        SetBkMode(c.dc, bk);
        SetBkColor(c.dc, kBlack);
    };
    for (int rop : {R2_COPYPEN, R2_XORPEN, R2_NOT, R2_MERGEPEN})
        for (HPEN pen : pens)
            for (HBRUSH brush : brushes)
                for (int bk : {TRANSPARENT, OPAQUE}) {
                    Canvas both(40, 40), each(40, 40);
                    prepare(both, pen, brush, rop, bk);
                    prepare(each, pen, brush, rop, bk);
                    HRGN a = CreateRectRgnIndirect(parts[0]), b = CreateRectRgnIndirect(parts[1]);
                    CombineRgn(a, a, b, RGN_OR);
                    SelectClipRgn(both.dc, a);
                    // Both parts in one region make a clip that is not one rectangle; each part on
                    // its own is a single rectangle.
                    Polygon(both.dc, tri, 3);
                    for (const RECT& r : parts) {
                        HRGN one = CreateRectRgnIndirect(r);
                        SelectClipRgn(each.dc, one);
                        Polygon(each.dc, tri, 3);
                        DeleteObject(one);
                    }
                    EXPECT_EQ(both.bytes(), each.bytes()) << "rop " << rop << " bk " << bk;
                    DeleteObject(a);
                    DeleteObject(b);
                }
    // Copy mode, solid pens: the shape is its fill with its outline over it.
    for (HPEN pen : {pens[0], pens[2]})
        for (HBRUSH brush : {brushes[0], brushes[1]}) {
            Canvas shape(40, 40), layered(40, 40);
            prepare(shape, pen, brush, R2_COPYPEN, TRANSPARENT);
            prepare(layered, pen, brush, R2_COPYPEN, TRANSPARENT);
            Polygon(shape.dc, tri, 3);
            // The fill alone first, then the outline alone with a null brush.
            SelectObject(layered.dc, GetStockObject(NULL_PEN));
            Polygon(layered.dc, tri, 3);
            SelectObject(layered.dc, pen);
            SelectObject(layered.dc, GetStockObject(NULL_BRUSH));
            Polygon(layered.dc, tri, 3);
            EXPECT_EQ(shape.bytes(), layered.bytes());
        }
    // Mixes that read the pixel under them: each pixel of the shape is mixed once.
    HBRUSH blue = CreateSolidBrush(kBlue);
    for (HPEN pen : {pens[0], pens[2]})
        for (int rop : {R2_XORPEN, R2_NOT}) {
            Canvas area(40, 40), mixed(40, 40), under(40, 40);
            SelectObject(area.dc, pen);
            SelectObject(area.dc, blue);
            // The shape drawn in copy mode on a white canvas, a map of the pixels the shape
            // covers.
            Polygon(area.dc, tri, 3);
            prepare(under, pen, blue, rop, TRANSPARENT);
            prepare(mixed, pen, blue, rop, TRANSPARENT);
            Polygon(mixed.dc, tri, 3);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x) {
                    const COLORREF was = under.at(x, y);
                    // XOR with the blue of the pen and brush, or NOT, applied once to the pixel
                    // underneath.
                    const COLORREF once = rop == R2_NOT ? (~was & 0xFFFFFF) : (was ^ kBlue);
                    // Outside the shape the gradient stays; inside it, each pixel shows a single
                    // mix.
                    ASSERT_EQ(mixed.at(x, y), area.at(x, y) == kWhite ? was : once) << x << "," << y << " rop " << rop;
                }
        }
    DeleteObject(blue);
    // The null pen is a stock object, so it is not deleted.
    for (HPEN p : {pens[0], pens[1], pens[2]}) DeleteObject(p);
    for (HBRUSH b : {brushes[0], brushes[1]}) DeleteObject(b);
}

// A shape gathers only the rows it covers, whatever the height of the clip around it: on a short
// bitmap, on a tall one, and through clips whose edges cut it, its pixels are the same.
TEST(GdiFill, ShapesPaintTheSameRowsWhateverTheClipHeight) {
    // A solid pen, a dotted pen, a wide pen, an inside-frame pen and the null pen.
    HPEN pens[] = {CreatePen(PS_SOLID, 1, kBlue), CreatePen(PS_DOT, 1, kBlue), CreatePen(PS_SOLID, 4, kBlue),
                   CreatePen(PS_INSIDEFRAME, 5, kBlue), HPEN(GetStockObject(NULL_PEN))};
    HBRUSH brush = CreateSolidBrush(kRed);
    const POINT line[] = {{3, 30}, {20, 4}, {36, 25}};
    auto draw = [&](HDC dc, int shape) {
        switch (shape) {
            case 0: Ellipse(dc, 4, 6, 33, 30); break;
            case 1: Ellipse(dc, 10, -5, 17, 3); break;  // mostly above the bitmap
            case 2: Rectangle(dc, 5, 8, 30, 36); break;
            case 3: Polyline(dc, line, 3); break;
            default: Polygon(dc, line, 3); break;
        }
    };
    // Clips: none, and bands whose edges cut the shapes.
    const RECT clips[] = {{0, 0, 0, 0}, {0, 10, 40, 20}, {0, 0, 40, 7}, {0, 28, 40, 4000}};
    for (HPEN pen : pens)
        for (int shape = 0; shape < 5; ++shape)
            for (const RECT& clip : clips) {
                // The same width, one canvas 40 rows high and one 1200, so the tall one may differ
                // only by its extra white rows.
                Canvas shortOne(40, 40), tall(40, 1200);
                for (Canvas* c : {&shortOne, &tall}) {
                    SelectObject(c->dc, pen);
                    SelectObject(c->dc, brush);
                    // A right edge of 0 marks the case with no clip.
                    if (clip.right > 0) {
                        HRGN r = CreateRectRgnIndirect(clip);
                        SelectClipRgn(c->dc, r);
                        DeleteObject(r);
                    }
                    SetViewportOrgEx(c->dc, 0, 0, nullptr);
                    draw(c->dc, shape);
                }
                for (int y = 0; y < 40; ++y)
                    for (int x = 0; x < 40; ++x)
                        ASSERT_EQ(shortOne.at(x, y), tall.at(x, y))
                            << "shape " << shape << " clip top " << clip.top << " at " << x << "," << y;
                // Below row 40 of the tall canvas nothing is painted, even under the clip that
                // reaches to 4000.
                for (int y = 40; y < 1200; ++y)
                    for (int x = 0; x < 40; ++x) ASSERT_EQ(tall.at(x, y), kWhite) << x << "," << y;
                // A clip keeps the pixels the shape has without it (dashes along an ellipse
                // follow the part of the outline that is drawn, so they are left out here).
                if (clip.right == 0 || (pen == pens[1] && shape < 2)) continue;
                Canvas whole(40, 40);
                SelectObject(whole.dc, pen);
                SelectObject(whole.dc, brush);
                draw(whole.dc, shape);
                for (int y = 0; y < 40; ++y)
                    for (int x = 0; x < 40; ++x) {
                        // The clip bands span the full width, so only the rows decide: inside the
                        // band, the pixels of the unclipped shape; outside it, white.
                        const bool inside = y >= clip.top && y < clip.bottom;
                        ASSERT_EQ(shortOne.at(x, y), inside ? whole.at(x, y) : kWhite)
                            << "shape " << shape << " clip top " << clip.top << " at " << x << "," << y;
                    }
            }
    DeleteObject(brush);
    // Only the first four pens were created; the fifth is the stock null pen.
    for (int i = 0; i < 4; ++i) DeleteObject(pens[i]);
}

TEST(GdiFill, RegionsCombineAndFill) {
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
    struct Case { int mode; int type; std::size_t pixels; };
    // Two 10x10 squares that overlap in 5x5: AND gives 25, OR 100+100-25 = 175, XOR 175-25 = 150,
    // DIFF 100-25 = 75, and COPY 100.
    const Case cases[] = {{RGN_AND, SIMPLEREGION, 25}, {RGN_OR, COMPLEXREGION, 175},
                          {RGN_XOR, COMPLEXREGION, 150}, {RGN_DIFF, COMPLEXREGION, 75},
                          {RGN_COPY, SIMPLEREGION, 100}};
    for (const Case& k : cases) {
        EXPECT_EQ(CombineRgn(d, a, b, k.mode), k.type) << k.mode;
        Canvas c(20, 20);
        HBRUSH br = CreateSolidBrush(kBlack);
        FillRgn(c.dc, d, br);
        EXPECT_EQ(c.pixelsOf(kBlack).size(), k.pixels) << k.mode;
        DeleteObject(br);
    }
    // An unknown mode gives RGN_ERROR.
    EXPECT_EQ(CombineRgn(d, a, b, 9), RGN_ERROR);
    RECT box;
    CombineRgn(d, a, b, RGN_OR);
    EXPECT_EQ(GetRgnBox(d, &box), COMPLEXREGION);
    EXPECT_EQ(box, (RECT{0, 0, 15, 15}));
    EXPECT_TRUE(PtInRegion(d, 12, 12));
    // (12,2) lies inside the bounding box but in neither rectangle.
    EXPECT_FALSE(PtInRegion(d, 12, 2));
    OffsetRgn(d, 100, 0);
    EXPECT_TRUE(PtInRegion(d, 112, 12));
    // FillRgn takes logical coordinates; the clip region is in device coordinates.
    Canvas c(20, 20);
    HBRUSH br = CreateSolidBrush(kBlack);
    SetViewportOrgEx(c.dc, 2, 3, nullptr);
    FillRgn(c.dc, a, br);
    // Region a, 0 to 10, drawn with the viewport origin at (2,3), lands at device (2,3) to
    // (12,13).
    EXPECT_EQ(c.boxNot(kWhite), (RECT{2, 3, 12, 13}));
    DeleteObject(br);
    for (HRGN r : {a, b, d}) EXPECT_TRUE(DeleteObject(r));
}

TEST(GdiFill, FarCoordinatesAndHugeSizesAreSafe) {
    // Nothing here may overflow, allocate without bound or take long; results stay clipped.
    Canvas c(64, 48);
    // A pen a billion pixels wide, and a dashed pen along outlines billions of pixels long.
    HPEN wide = CreatePen(PS_SOLID, 1000000000, kBlack), dash = CreatePen(PS_DASH, 1, kBlack);
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, kRed);
    SelectObject(c.dc, hatch);
    for (HPEN pen : {dash, wide}) {
        SelectObject(c.dc, pen);
        EXPECT_TRUE(Ellipse(c.dc, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
        // The corners are given in reverse order.
        EXPECT_TRUE(Rectangle(c.dc, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN));
        const POINT far[] = {{INT32_MIN, 0}, {INT32_MAX, 5}, {0, INT32_MAX}, {-5, INT32_MIN}};
        EXPECT_TRUE(Polygon(c.dc, far, 4));
        EXPECT_TRUE(Polyline(c.dc, far, 4));
    }
    // A viewport origin at the int32 limits is added to coordinates that are also at the limits.
    SetViewportOrgEx(c.dc, INT32_MIN, INT32_MAX, nullptr);
    EXPECT_TRUE(Ellipse(c.dc, INT32_MAX, INT32_MIN, 0, 0));
    SetViewportOrgEx(c.dc, 0, 0, nullptr);
    Canvas src(4, 4);
    // The largest extents, with a negative source height.
    EXPECT_TRUE(StretchBlt(c.dc, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, src.dc, 0, 0, INT32_MAX, -3, SRCCOPY));
    EXPECT_TRUE(BitBlt(c.dc, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, src.dc, INT32_MIN, 0, SRCCOPY));
    LOGFONT lf;
    lf.lfHeight = INT32_MIN;
    lf.lfWidth = INT32_MAX;
    lf.lfEscapement = INT32_MAX;
    // A font with extreme height, width and escapement; text drawn and measured with it must still
    // succeed.
    HFONT big = CreateFontIndirect(lf);
    SelectObject(c.dc, big);
    EXPECT_TRUE(TextOut(c.dc, INT32_MIN, INT32_MAX, "far"));
    EXPECT_TRUE(TextOut(c.dc, 10, 10, "big"));
    SIZE sz;
    EXPECT_TRUE(GetTextExtentPoint32(c.dc, "x", sz));
    // The stock objects are selected back before the created ones are deleted, and each delete is
    // expected to succeed.
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    for (HGDIOBJ h : {HGDIOBJ(wide), HGDIOBJ(dash), HGDIOBJ(hatch), HGDIOBJ(big)}) EXPECT_TRUE(DeleteObject(h));
}

TEST(GdiFill, SpanFillPaintsAsOneCallASpanWould) {
    // Each span through SpanFill against the call its kind names, on two canvases drawn alike:
    // every brush kind, mix modes that copy and that invert, both background modes, a clip
    // region with a hole, a moved origin, and spans running off every side.
    const std::uint8_t bits[4 * 2] = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
    HBITMAP mono = CreateBitmap(2, 2, 1, 1, bits);
    const HBRUSH brushes[] = {CreateSolidBrush(kRed), CreateHatchBrush(HS_DIAGCROSS, kBlue),
                              CreatePatternBrush(mono), HBRUSH(GetStockObject(NULL_BRUSH))};
    // The pattern brush keeps its own copy, so the bitmap can be deleted now.
    DeleteObject(mono);
    struct Span { std::int32_t y, x0, x1; };
    // Spans run off either side, lie on a row above the bitmap after the origin shift, cross the
    // hole, and reach a million pixels each way; some have x1 below x0.
    const Span spans[] = {{0, -5, 3},  {1, 2, 2},    {2, 4, 30},  {3, -10, 40}, {5, 6, 5},
                          {6, 3, 9},   {6, 9, 14},   {7, 0, 0},   {8, 25, 28},  {9, 29, 60},
                          {-1, 0, 9},  {14, 0, 9},   {11, 5, 17}, {12, -1000000, 1000000}};
    const HRGN outer = CreateRectRgn(1, 1, 28, 13), hole = CreateRectRgn(8, 4, 12, 9);
    CombineRgn(outer, outer, hole, RGN_DIFF);
    for (const int bpp : {24, 8, 1})
        for (const HBRUSH brush : brushes)
            for (const SpanFill::Kind kind : {SpanFill::PatCopy, SpanFill::Interior})
                for (const std::int32_t rop : {R2_COPYPEN, R2_XORPEN, R2_NOT, R2_MASKPEN, R2_NOP})
                    for (const std::int32_t bk : {OPAQUE, TRANSPARENT})
                        for (const bool clipped : {false, true}) {
                            Canvas want(30, 14, bpp), got(30, 14, bpp);
                            for (Canvas* c : {&want, &got}) {
                                for (int y = 0; y < 14; ++y)  // something for the mixes to work on
                                    for (int x = 0; x < 30; x += 3) SetPixel(c->dc, x, y, kGreen);
                                SelectObject(c->dc, brush);
                                SelectObject(c->dc, GetStockObject(NULL_PEN));
                                SetROP2(c->dc, rop);
                                SetBkMode(c->dc, bk);
                                SetBkColor(c->dc, kBlack);
                                SetTextColor(c->dc, kBlue);
                                SetViewportOrgEx(c->dc, 1, -1, nullptr);
                                if (clipped) SelectClipRgn(c->dc, outer);
                            }
                            for (const Span& s : spans) {
                                // A span with x1 below x0 is empty and the reference calls skip
                                // it, but Paint still gets it and must paint nothing.
                                if (s.x1 < s.x0) continue;
                                if (kind == SpanFill::PatCopy)
                                    PatBlt(want.dc, s.x0, s.y, std::int32_t(std::int64_t(s.x1) - s.x0 + 1), 1,
                                           PATCOPY);
                                else
                                    Rectangle(want.dc, s.x0, s.y, std::int32_t(std::int64_t(s.x1) + 2), s.y + 2);
                            }
                            {
                                // The block ends the SpanFill's life before the comparison below.
                                SpanFill fill(got.dc, kind);
                                for (const Span& s : spans) fill.Paint(s.y, s.x0, s.x1);
                            }
                            const std::string what = "bpp " + std::to_string(bpp) + ", brush " +
                                                     std::to_string(brush) + ", kind " + std::to_string(kind) +
                                                     ", rop " + std::to_string(rop) + ", bk " + std::to_string(bk) +
                                                     (clipped ? ", clipped" : "");
                            ASSERT_EQ(got.bytes(), want.bytes()) << what;
                        }
    for (const HBRUSH b : brushes) DeleteObject(b);
    DeleteObject(outer);
    DeleteObject(hole);
}

TEST(GdiFill, SpanFillTellsWhetherItPaintsAndWhetherTwiceIsOnce) {
    Canvas c(4, 4);
    HBRUSH red = CreateSolidBrush(kRed);
    SelectObject(c.dc, red);
    struct Case { std::int32_t rop; bool idempotent; };
    // Idempotent means painting a span twice gives what painting it once gives. Mixes that ignore
    // the destination, or AND or OR it with the pen, qualify; mixes that invert the destination or
    // xor with it do not.
    const Case cases[] = {
        {R2_BLACK, true},        {R2_NOTMERGEPEN, false}, {R2_MASKNOTPEN, true},  {R2_NOTCOPYPEN, true},
        {R2_MASKPENNOT, false},  {R2_NOT, false},         {R2_XORPEN, false},     {R2_NOTMASKPEN, false},
        {R2_MASKPEN, true},      {R2_NOTXORPEN, false},   {R2_NOP, true},         {R2_MERGENOTPEN, true},
        {R2_COPYPEN, true},      {R2_MERGEPENNOT, false}, {R2_MERGEPEN, true},    {R2_WHITE, true},
    };
    for (const Case& k : cases) {
        SetROP2(c.dc, k.rop);
        EXPECT_EQ(SpanFill(c.dc, SpanFill::Interior).Idempotent(), k.idempotent) << k.rop;
        EXPECT_TRUE(SpanFill(c.dc, SpanFill::PatCopy).Idempotent()) << k.rop;  // PATCOPY ignores the mix
        // Under Interior, only R2_NOP paints nothing.
        EXPECT_EQ(SpanFill(c.dc, SpanFill::Interior).Paints(), k.rop != R2_NOP) << k.rop;
        EXPECT_TRUE(SpanFill(c.dc, SpanFill::PatCopy).Paints()) << k.rop;
    }
    SetROP2(c.dc, R2_COPYPEN);
    // With origin (2,0), logical spans that reach past int32 at either end must still cover the
    // whole row and nothing else.
    SetViewportOrgEx(c.dc, 2, 0, nullptr);
    SpanFill(c.dc, SpanFill::Interior).Paint(1, INT32_MIN, INT32_MAX);  // the whole row, no overflow
    // Single-pixel spans at INT32_MAX and INT32_MIN lie far off the canvas and paint nothing, so
    // only row 1 turns red.
    SpanFill(c.dc, SpanFill::PatCopy).Paint(2, INT32_MAX, INT32_MAX);
    SpanFill(c.dc, SpanFill::PatCopy).Paint(3, INT32_MIN, INT32_MIN);
    EXPECT_EQ(c.pixelsOf(kRed), (std::vector<std::string>{"0,1", "1,1", "2,1", "3,1"}));
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    // The null brush paints nothing, even under PatCopy.
    EXPECT_FALSE(SpanFill(c.dc, SpanFill::PatCopy).Paints());
    // A handle that names no dc also reports that it paints nothing.
    EXPECT_FALSE(SpanFill(HDC(0xFFFFFF0u), SpanFill::PatCopy).Paints());
    SpanFill(HDC(0xFFFFFF0u), SpanFill::Interior).Paint(0, 0, 3);  // an unknown dc: nothing, no crash
    DeleteObject(red);
}
