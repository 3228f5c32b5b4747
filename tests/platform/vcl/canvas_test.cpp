// Canvases: drawing with their own tools on outside device contexts without leaving anything
// behind, and on a bitmap's own memory device context.
#include <gtest/gtest.h>

#include "platform/vcl/bitmap.h"
#include "platform/vcl/canvas.h"

namespace vyn {
namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A 20 x 20 24-bit bitmap selected into a memory device context and filled white, so every pixel
// the tests leave unpainted reads kWhite. The destructor deletes the device context before the
// bitmap, so the bitmap is no longer selected when it is deleted.
struct Surface {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bm = CreateDibBitmap(20, 20, 24);
    Surface() {
        SelectObject(dc, bm);
        RECT r{0, 0, 20, 20};
        FillRect(dc, r, HBRUSH(GetStockObject(WHITE_BRUSH)));
    }
    ~Surface() {
        DeleteDC(dc);
        DeleteObject(bm);
    }
};

// A snapshot of the objects and colours selected in a device context. The defaulted == compares
// each field, which shows whether a canvas put everything back.
struct DcState {
    HGDIOBJ pen, brush, font;
    COLORREF bk, text;
    std::int32_t bkMode;
    bool operator==(const DcState&) const = default;
};
DcState stateOf(HDC dc) {
    return {GetCurrentObject(dc, OBJ_PEN), GetCurrentObject(dc, OBJ_BRUSH), GetCurrentObject(dc, OBJ_FONT),
            GetBkColor(dc), GetTextColor(dc), GetBkMode(dc)};
}

TEST(Canvas, DrawsWithItsToolsAndLeavesTheDcAsItWas) {
    Surface s;
    SetBkColor(s.dc, RGB(1, 2, 3));
    SetTextColor(s.dc, RGB(4, 5, 6));
    SetBkMode(s.dc, TRANSPARENT);
    // The colours and transparent mode are set first, so a canvas that restored default values
    // instead of these would be caught.
    const DcState before = stateOf(s.dc);

    TCanvas c(s.dc);
    c.Pen().SetColor(kRed);
    c.Brush().SetColor(kGreen);
    c.Font().SetColor(kRed);
    c.Rectangle(2, 2, 8, 8);
    c.MoveTo(0, 15);
    c.LineTo(10, 15);
    c.Ellipse(10, 0, 20, 10);
    const POINT tri[] = {{12, 12}, {18, 12}, {15, 18}};
    c.Polygon(tri);
    c.FillRect(RECT{0, 18, 4, 20});
    // Rectangle(2, 2, 8, 8) draws its outline in the pen colour on column 2 and fills the inside
    // with the brush colour.
    EXPECT_EQ(c.Pixels(2, 5), kRed);    // outline
    EXPECT_EQ(c.Pixels(5, 5), kGreen);  // fill
    EXPECT_EQ(c.Pixels(9, 15), kRed);
    EXPECT_EQ(c.Pixels(10, 15), kWhite);  // the line's last pixel is not drawn
    EXPECT_EQ(c.Pixels(1, 19), kGreen);
    EXPECT_EQ(c.PenPos().x, 10);

    c.TextOut(0, 0, "A");  // opaque: the cell in the brush colour
    EXPECT_EQ(c.Pixels(0, 0), kGreen);
    EXPECT_GT(c.TextWidth("AAAA"), c.TextWidth("A"));
    EXPECT_GT(c.TextHeight("A"), 0);
    // After all the drawing and text, the device context holds exactly its earlier tools and
    // colours.
    EXPECT_EQ(stateOf(s.dc), before);

    // Rebinding touches neither device context.
    Surface t;
    const DcState other = stateOf(t.dc);
    c.SetHandle(t.dc);
    EXPECT_EQ(stateOf(s.dc), before);
    EXPECT_EQ(stateOf(t.dc), other);
    // A system colour value is resolved to the current GetSysColor value when drawn.
    c.SetPixels(3, 3, SystemColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(c.Pixels(3, 3), GetSysColor(COLOR_WINDOWTEXT));
}

TEST(Canvas, ClearBrushLeavesTheInsideAndHatchGapsAlone) {
    Surface s;
    TCanvas c(s.dc);
    // With a clear pen and a clear brush, Rectangle paints nothing.
    c.Pen().SetStyle(psClear);
    c.Brush().SetStyle(bsClear);
    c.Rectangle(0, 0, 10, 10);
    EXPECT_EQ(c.Pixels(5, 5), kWhite);

    c.Brush().SetStyle(bsVertical);
    c.Brush().SetColor(kRed);
    c.Rectangle(0, 0, 16, 16);
    int red = 0, white = 0;
    // Along row 4, each pixel must be either hatch red or the white below; the count shows that
    // nothing else was painted.
    for (int x = 0; x < 15; ++x) {
        red += c.Pixels(x, 4) == kRed;
        white += c.Pixels(x, 4) == kWhite;
    }
    EXPECT_GT(red, 0);
    EXPECT_EQ(red + white, 15);  // transparent gaps keep the white below
}

// Without a device context, drawing does nothing, Pixels gives CLR_INVALID and TextWidth gives 0.
TEST(Canvas, WithoutOrWithAReleasedDcDoesNothing) {
    TCanvas none;
    none.LineTo(5, 5);
    none.TextOut(0, 0, "x");
    EXPECT_EQ(none.Pixels(0, 0), CLR_INVALID);
    EXPECT_EQ(none.TextWidth("x"), 0);

    HDC dc = CreateCompatibleDC(0);
    TCanvas stale(dc);
    // The device context is deleted after binding, so the canvas must not draw on it.
    DeleteDC(dc);
    stale.Rectangle(0, 0, 5, 5);
    stale.FillRect(RECT{0, 0, 2, 2});
    EXPECT_EQ(stale.Pixels(0, 0), CLR_INVALID);
}

TEST(Canvas, BitmapCanvasDrawsOnThePictureAndFollowsIt) {
    TBitmap b;
    b.SetSize(6, 6);
    b.Canvas().Brush().SetColor(kGreen);
    b.Canvas().FillRect(RECT{0, 0, 6, 6});
    EXPECT_EQ(b.Picture()->pixel(5, 5), kGreen);
    b.SetSize(8, 8);  // a new picture: the canvas draws on it
    b.Canvas().SetPixels(7, 7, kRed);
    EXPECT_EQ(b.Picture()->pixel(7, 7), kRed);
    b.Canvas().SetHandle(0);  // ignored for a bitmap's canvas
    EXPECT_EQ(b.Canvas().Pixels(7, 7), kRed);

    Surface s;
    TCanvas c(s.dc);
    // Draw places the 8 x 8 bitmap at (10, 10). Its pixel (7, 7) lands on (17, 17), and (18, 18)
    // lies outside it and stays white.
    c.Draw(10, 10, b);
    EXPECT_EQ(c.Pixels(17, 17), kRed);
    EXPECT_EQ(c.Pixels(10, 10), kGreen);
    EXPECT_EQ(c.Pixels(18, 18), kWhite);
}

}  // namespace
}  // namespace vyn
