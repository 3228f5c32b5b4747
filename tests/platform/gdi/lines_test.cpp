/*
 * Checks how the device-context layer rasterises lines: which pixels thin and wide pens paint,
 * where the current position ends up, and how clipping, the viewport origin, dash styles,
 * background mode and every ROP2 mix change the result. Each test draws on fresh Canvas objects
 * and compares colours, pixel lists, bounding boxes or whole byte buffers. Tests that create pens
 * delete the DC first and zero the Canvas's dc before deleting the pen, so the destructor is not
 * handed the freed DC.
 */
#include <gtest/gtest.h>

#include "platform/gdi/gdi_fixture.h"

using namespace vyn;
using namespace vyn::test;

namespace {

// Draws one line with the fresh DC's pen and returns the pixels that came out kBlack, in row
// order.
std::vector<std::string> linePixels(POINT a, POINT b) {
    Canvas c(16, 16);
    MoveToEx(c.dc, a.x, a.y, nullptr);
    LineTo(c.dc, b.x, b.y);
    return c.pixelsOf(kBlack);
}

// Fills the canvas with a pattern of colours so that mixes show everywhere.
void noise(Canvas& c) {
    Dib* d = GetBitmapDib(c.bitmap);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            d->setPixel(x, y, RGB(std::uint8_t(x * 37 + y), std::uint8_t(y * 91), std::uint8_t(x ^ y)));
}

}  // namespace

TEST(GdiLines, ThinLinesLeaveOutTheirLastPixel) {
    using V = std::vector<std::string>;
    struct Case { POINT a, b; V pixels; };
    // The end point is never painted, so a line one pixel long paints only its start, and
    // reversing a line shifts the painted run by one. From (0,0) to (6,2), six pixels are painted,
    // stepping down a row at x = 2 and again at x = 5.
    const Case cases[] = {
        {{5, 5}, {6, 5}, {"5,5"}},                       // one pixel
        {{5, 5}, {5, 5}, {}},                            // zero length: nothing
        {{2, 2}, {6, 2}, {"2,2", "3,2", "4,2", "5,2"}},  // right
        {{6, 2}, {2, 2}, {"3,2", "4,2", "5,2", "6,2"}},  // left
        {{2, 2}, {2, 5}, {"2,2", "2,3", "2,4"}},         // down
        {{2, 5}, {2, 2}, {"2,3", "2,4", "2,5"}},         // up
        {{2, 2}, {5, 5}, {"2,2", "3,3", "4,4"}},         // diagonal down
        {{5, 5}, {2, 2}, {"3,3", "4,4", "5,5"}},         // diagonal up
        {{0, 0}, {6, 2}, {"0,0", "1,0", "2,1", "3,1", "4,1", "5,2"}},
        {{1, 0}, {0, 3}, {"1,0", "1,1", "0,2"}},         // steep, leftward
    };
    for (const Case& k : cases)
        EXPECT_EQ(linePixels(k.a, k.b), k.pixels) << k.a.x << "," << k.a.y << " -> " << k.b.x << "," << k.b.y;
}

TEST(GdiLines, LineToMovesTheCurrentPosition) {
    Canvas c(8, 8);
    MoveToEx(c.dc, 1, 1, nullptr);
    LineTo(c.dc, 4, 1);
    // The first line left out (4,1), so that corner is painted exactly once, by the second line.
    LineTo(c.dc, 4, 4);  // continues from (4, 1): the corner is painted by the second line
    POINT p;
    GetCurrentPositionEx(c.dc, &p);
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.y, 4);
    EXPECT_EQ(c.pixelsOf(kBlack), (std::vector<std::string>{"1,1", "2,1", "3,1", "4,1", "4,2", "4,3"}));
    // With the null pen nothing is painted, but the current position still moves to (0,0).
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    LineTo(c.dc, 0, 0);
    GetCurrentPositionEx(c.dc, &p);
    EXPECT_EQ(p.x, 0);
}

TEST(GdiLines, ClippedLinesKeepTheirPixels) {
    // A long line through a small clip paints exactly the pixels the whole line has there.
    Canvas whole(40, 40), clipped(40, 40);
    MoveToEx(whole.dc, -1000, -333, nullptr);
    LineTo(whole.dc, 2000, 667);
    // The clip keeps only the columns 10 to 29; everything outside must stay white, and everything
    // inside must match the unclipped line pixel for pixel.
    HRGN r = CreateRectRgn(10, 0, 30, 40);
    SelectClipRgn(clipped.dc, r);
    MoveToEx(clipped.dc, -1000, -333, nullptr);
    LineTo(clipped.dc, 2000, 667);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ(clipped.at(x, y), (x >= 10 && x < 30) ? whole.at(x, y) : kWhite) << x << "," << y;
    EXPECT_FALSE(whole.pixelsOf(kBlack).empty());
    DeleteObject(r);
    // Far-away coordinates are handled without overflow or endless loops.
    MoveToEx(whole.dc, INT32_MIN, INT32_MIN, nullptr);
    EXPECT_TRUE(LineTo(whole.dc, INT32_MAX, INT32_MAX));
    // The viewport origin added to INT32_MIN and INT32_MAX takes the device coordinates beyond the
    // 32-bit range, yet LineTo must still return success.
    SetViewportOrgEx(whole.dc, INT32_MAX, INT32_MAX, nullptr);
    EXPECT_TRUE(LineTo(whole.dc, INT32_MIN, 0));
}

TEST(GdiLines, XorLinesDrawnTwiceLeaveNoTrace) {
    const POINT path[] = {{1, 1}, {30, 7}, {5, 25}, {29, 29}, {29, 2}, {3, 14}};
    for (int width : {0, 1, 2, 3, 6}) {
        Canvas c(32, 32);
        noise(c);
        const auto before = c.bytes();
        HPEN pen = CreatePen(PS_SOLID, width, RGB(0x5A, 0xC3, 0x0F));
        SelectObject(c.dc, pen);
        SetROP2(c.dc, R2_XORPEN);
        // Under XOR, drawing the same path twice restores every pixel, since (d ^ p) ^ p == d, as
        // long as both passes paint the same pixels. The EXPECT_NE confirms that the first pass
        // changed something.
        Polyline(c.dc, path, 6);
        EXPECT_NE(c.bytes(), before) << width;
        Polyline(c.dc, path, 6);
        EXPECT_EQ(c.bytes(), before) << width;
        // A rubber band: the same segment drawn and erased with LineTo.
        SetROP2(c.dc, R2_NOT);
        MoveToEx(c.dc, 3, 30, nullptr);
        LineTo(c.dc, 28, 1);
        MoveToEx(c.dc, 3, 30, nullptr);
        LineTo(c.dc, 28, 1);
        EXPECT_EQ(c.bytes(), before) << width;
        DeleteDC(c.dc);
        c.dc = 0;
        DeleteObject(pen);
    }
}

TEST(GdiLines, WideLinesPaintEachPixelOnce) {
    // Mixing a wide polyline with overlapping segments in NOT mode inverts exactly the pixels the
    // copy mode paints.
    const POINT path[] = {{5, 5}, {30, 20}, {6, 22}, {28, 6}};
    Canvas copy(36, 28), inv(36, 28);
    HPEN pen = CreatePen(PS_SOLID, 5, kBlack);
    SelectObject(copy.dc, pen);
    SelectObject(inv.dc, pen);
    Polyline(copy.dc, path, 4);
    // On white, R2_NOT turns a pixel painted once black, and a second paint turns it back to
    // white. Matching the copy-mode black set shows that overlaps at the joins are not painted
    // twice.
    SetROP2(inv.dc, R2_NOT);
    Polyline(inv.dc, path, 4);
    EXPECT_EQ(inv.pixelsOf(kBlack), copy.pixelsOf(kBlack));
    // White plus black must account for all 1008 pixels, so NOT mode produced no other colour.
    EXPECT_EQ(inv.pixelsOf(kWhite).size() + copy.pixelsOf(kBlack).size(), std::size_t(36 * 28));
    DeleteDC(copy.dc);
    DeleteDC(inv.dc);
    copy.dc = inv.dc = 0;
    DeleteObject(pen);
}

TEST(GdiLines, WidePenCoversItsWidthWithRoundCaps) {
    struct Case { int width; int top, bottom; };  // rows covered by a horizontal line at y = 10
    // Covered rows run from 10 - width/2 for width rows; for width 4 that is rows 8 to 11.
    const Case cases[] = {{2, 9, 10}, {3, 9, 11}, {4, 8, 11}, {5, 8, 12}, {8, 6, 13}};
    for (const Case& k : cases) {
        Canvas c(40, 24);
        HPEN pen = CreatePen(PS_SOLID, k.width, kBlack);
        SelectObject(c.dc, pen);
        MoveToEx(c.dc, 10, 10, nullptr);
        LineTo(c.dc, 30, 10);
        const RECT box = c.boxNot(kWhite);
        EXPECT_EQ(box.top, k.top) << k.width;
        // The box's bottom is exclusive, hence the -1.
        EXPECT_EQ(box.bottom - 1, k.bottom) << k.width;
        // Round caps: the ends reach about half the width past the points, the corners stay clear.
        EXPECT_NEAR(10 - box.left, k.width / 2, 1) << k.width;
        EXPECT_NEAR(box.right - 1 - 30, k.width / 2, 1) << k.width;
        if (k.width >= 5) {
            // A square cap would fill the box's top-left corner; with round caps it stays white
            // from width 5 up.
            EXPECT_EQ(c.at(box.left, box.top), kWhite) << k.width;
        }
        DeleteDC(c.dc);
        c.dc = 0;
        DeleteObject(pen);
    }
}

TEST(GdiLines, DashesAndTheirGaps) {
    struct Case { int style; std::string row; };
    // The rows give the unit lengths: a dash is 18 painted and 6 gap pixels, a dot 3 and 3, and
    // the dash-dot forms mix 9-pixel dashes with 3-pixel dots.
    const Case cases[] = {
        {PS_DASH, "##################......##################......############"},
        {PS_DOT, "###...###...###...###...###...###...###...###...###...###..."},
        {PS_DASHDOT, "#########......###......#########......###......#########..."},
        {PS_DASHDOTDOT, "#########...###...###...#########...###...###...#########..."},
    };
    for (const Case& k : cases) {
        for (int mode : {TRANSPARENT, OPAQUE}) {
            Canvas c(60, 3);
            HPEN pen = CreatePen(k.style, 1, kBlack);
            SelectObject(c.dc, pen);
            SetBkMode(c.dc, mode);
            SetBkColor(c.dc, kRed);
            MoveToEx(c.dc, 0, 1, nullptr);
            LineTo(c.dc, 60, 1);
            std::string want = k.row;
            // In OPAQUE mode the gaps are filled with the background colour kRed, which picture
            // shows as 'o'.
            if (mode == OPAQUE)
                for (char& ch : want) if (ch == '.') ch = 'o';
            EXPECT_EQ(c.picture(0, 1, 60, 2), want + "\n") << k.style << " mode " << mode;
            DeleteDC(c.dc);
            c.dc = 0;
            DeleteObject(pen);
        }
    }
    // The pattern runs on along a polyline, and restarts with each part of a PolyPolyline.
    Canvas c(30, 4);
    HPEN pen = CreatePen(PS_DOT, 1, kBlack);
    SelectObject(c.dc, pen);
    SetBkMode(c.dc, TRANSPARENT);
    const POINT pts[] = {{0, 0}, {4, 0}, {12, 0}, {0, 2}, {4, 2}, {12, 2}};
    Polyline(c.dc, pts, 3);
    const std::uint32_t counts[] = {2, 2};
    const POINT parts[] = {{0, 3}, {4, 3}, {4, 3}, {12, 3}};
    PolyPolyline(c.dc, parts, counts, 2);
    // The dot pattern runs on across the joint at x = 4, so pixel 4 falls in a gap.
    EXPECT_EQ(c.picture(0, 0, 12, 1), "###...###...\n");
    // The second part restarts the pattern at x = 4: "###." comes from the first part, and
    // "###...##" from the restarted one.
    EXPECT_EQ(c.picture(0, 3, 12, 4), "###.###...##\n");
    // Wide pens draw every style solid.
    HPEN wide = CreatePen(PS_DASH, 3, kBlack);
    SelectObject(c.dc, wide);
    DeleteObject(pen);
    c.clear(kWhite);
    MoveToEx(c.dc, 2, 1, nullptr);
    LineTo(c.dc, 27, 1);
    // The width-3 dashed line paints all 26 pixels from x = 2 to 27, with no gaps.
    EXPECT_EQ(c.picture(2, 1, 28, 2), std::string(26, '#') + "\n");
    // The stock pen is selected first, so the wide pen is no longer in the DC when it is deleted.
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(wide);
}

TEST(GdiLines, Rop2ModesOnPenPixels) {
    // Every mix mode on a pen colour P and destination D, bitwise on the pixel's bits.
    const COLORREF P = RGB(0xF0, 0x0F, 0x5A), D = RGB(0xCC, 0x3C, 0xA5);
    // Each mode's expected result is computed bitwise on the whole colour and masked to 24 bits;
    // for XOR the red channel becomes 0xF0 ^ 0xCC = 0x3C.
    auto expect = [&](int mode) -> COLORREF {
        const std::uint32_t p = P, d = D;
        std::uint32_t r = 0;
        switch (mode) {
            case R2_BLACK: r = 0; break;
            case R2_NOTMERGEPEN: r = ~(p | d); break;
            case R2_MASKNOTPEN: r = ~p & d; break;
            case R2_NOTCOPYPEN: r = ~p; break;
            case R2_MASKPENNOT: r = p & ~d; break;
            case R2_NOT: r = ~d; break;
            case R2_XORPEN: r = p ^ d; break;
            case R2_NOTMASKPEN: r = ~(p & d); break;
            case R2_MASKPEN: r = p & d; break;
            case R2_NOTXORPEN: r = ~(p ^ d); break;
            case R2_NOP: r = d; break;
            case R2_MERGENOTPEN: r = ~p | d; break;
            case R2_COPYPEN: r = p; break;
            case R2_MERGEPENNOT: r = p | ~d; break;
            case R2_MERGEPEN: r = p | d; break;
            case R2_WHITE: r = 0xFFFFFF; break;
        }
        return r & 0xFFFFFF;
    };
    for (int bpp : {24, 32}) {
        Canvas c(4, 1, bpp);
        HPEN pen = CreatePen(PS_SOLID, 1, P);
        SelectObject(c.dc, pen);
        // Walks all sixteen mix modes, whose constants run consecutively from R2_BLACK to
        // R2_WHITE.
        for (int mode = R2_BLACK; mode <= R2_WHITE; ++mode) {
            c.clear(D);
            SetROP2(c.dc, mode);
            MoveToEx(c.dc, 0, 0, nullptr);
            // The line paints x = 0 and 1; x = 2 is its end point and must keep D.
            LineTo(c.dc, 2, 0);
            EXPECT_EQ(c.at(1, 0), expect(mode)) << "mode " << mode << " bpp " << bpp;
            EXPECT_EQ(c.at(2, 0), D);
        }
        DeleteDC(c.dc);
        c.dc = 0;
        DeleteObject(pen);
    }
    // On a palette bitmap the mix works on the palette indexes.
    Canvas p8(2, 1, 8);
    Dib* d = GetBitmapDib(p8.bitmap);
    d->setRawPixel(0, 0, 0x21);
    SetROP2(p8.dc, R2_NOT);
    MoveToEx(p8.dc, 0, 0, nullptr);
    LineTo(p8.dc, 1, 0);
    // The mix acts on the 8-bit index itself, so R2_NOT turns 0x21 into its complement 0xDE, not
    // into the inverse of a palette colour.
    EXPECT_EQ(d->rawPixel(0, 0), 0xDEu);
}

TEST(GdiLines, ViewportOriginAndClipApplyToLines) {
    Canvas c(20, 20);
    SetViewportOrgEx(c.dc, 5, 7, nullptr);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 3, 0);
    // Logical (0,0) maps to device (5,7), and the excluded end point leaves three pixels.
    EXPECT_EQ(c.pixelsOf(kBlack), (std::vector<std::string>{"5,7", "6,7", "7,7"}));
    POINT w{9, 9};
    // w starts at (9,9) so the check shows GetWindowOrgEx really wrote zeros: the viewport origin
    // does not change the window origin.
    GetWindowOrgEx(c.dc, &w);
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.y, 0);
    // The clip region is in device coordinates, whatever the origin; two pieces here.
    c.clear(kWhite);
    HRGN a = CreateRectRgn(0, 0, 7, 20), b = CreateRectRgn(9, 0, 20, 20);
    CombineRgn(a, a, b, RGN_OR);
    EXPECT_EQ(SelectClipRgn(c.dc, a), COMPLEXREGION);
    MoveToEx(c.dc, -5, 0, nullptr);
    LineTo(c.dc, 10, 0);
    // Logical -5 to 10 becomes device 0 to 15, end excluded; columns 7 and 8 fall in the gap
    // between the two pieces.
    EXPECT_EQ(c.picture(0, 7, 20, 8), "#######..######.....\n");
    RECT box;
    GetClipBox(c.dc, &box);
    // The clip box comes back in logical coordinates: the device bounds (0,0)-(20,20) minus the
    // origin (5,7).
    EXPECT_EQ(box, (RECT{-5, -7, 15, 13}));
    DeleteObject(a);
    DeleteObject(b);
}
