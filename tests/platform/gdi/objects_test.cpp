/*
 * Tests the handle-based drawing layer: what a new memory dc holds, how objects are selected into
 * dcs and released, and how stale, foreign or wrong-kind handles are refused without side effects.
 * It also covers bitmaps that wrap a shared Dib, the SaveDC/RestoreDC stack, font descriptions and
 * palettes with DIB colour tables. Most tests create their own objects and deselect them before
 * deleting them, because a selected object refuses DeleteObject.
 */
#include <gtest/gtest.h>

#include "platform/gdi/gdi_fixture.h"

using namespace vyn;
using namespace vyn::test;

// A fresh memory dc starts with stock black pen, white brush and system font, a 1 x 1 monochrome
// bitmap, opaque white background and black text.
TEST(GdiObjects, NewDcHasTheDefaultState) {
    HDC dc = CreateCompatibleDC(0);
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    BITMAP bm;
    // GetObject fills the BITMAP description of whatever bitmap the dc holds, which here is the
    // one it was created with.
    ASSERT_TRUE(GetObject(GetCurrentObject(dc, OBJ_BITMAP), bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetBkColor(dc), kWhite);
    EXPECT_EQ(GetTextColor(dc), kBlack);
    EXPECT_EQ(GetTextAlign(dc), TA_LEFT | TA_TOP);
    EXPECT_EQ(GetPolyFillMode(dc), ALTERNATE);
    // The point is seeded with 7 so that a call which left it untouched would fail the zero
    // checks.
    POINT p{7, 7};
    ASSERT_TRUE(GetBrushOrgEx(dc, &p));
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_TRUE(DeleteDC(dc));
}

// Each SelectObject hands back the object of the same kind that it displaced, so a chain of
// selections can be undone in reverse order.
TEST(GdiObjects, SelectObjectReturnsWhatItReplaced) {
    HDC dc = CreateCompatibleDC(0);
    HPEN pen1 = CreatePen(PS_SOLID, 1, kRed), pen2 = CreatePen(PS_DASH, 1, kBlue);
    HBRUSH brush = CreateSolidBrush(kGreen);
    HBITMAP bmp = CreateDibBitmap(4, 4, 24);
    LOGFONT lf;
    lf.lfFaceName = "Arial";
    HFONT font = CreateFontIndirect(lf);
    EXPECT_EQ(SelectObject(dc, pen1), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, pen2), pen1);
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, font), GetStockObject(SYSTEM_FONT));
    // The displaced default bitmap is kept so that putting it back releases bmp for deletion at
    // the end.
    const HGDIOBJ oldBitmap = SelectObject(dc, bmp);
    EXPECT_EQ(GetObjectType(oldBitmap), OBJ_BITMAP);
    EXPECT_EQ(SelectObject(dc, oldBitmap), bmp);
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), pen2);
    // The dc goes first: while it lived, pen2, brush and font were still selected in it and could
    // not be deleted.
    DeleteDC(dc);
    for (HGDIOBJ h : {pen1, pen2, brush, bmp, font}) EXPECT_TRUE(DeleteObject(h));
}

TEST(GdiObjects, DeletedAndUnknownHandlesAreRefused) {
    Canvas c(8, 8);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    ASSERT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), 0u);
    // Selecting a deleted pen returns 0 and leaves the stock pen in place, as the next check
    // shows.
    EXPECT_EQ(SelectObject(c.dc, pen), 0u);
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_FALSE(DeleteObject(pen));
    LOGPEN lp;
    EXPECT_FALSE(GetObject(pen, lp));
    // A new object never takes the released value.
    HPEN again = CreatePen(PS_SOLID, 1, kRed);
    EXPECT_NE(again, pen);
    DeleteObject(again);

    // None of these values was ever handed out as a handle, so every call must refuse it, whether
    // it stands for a dc, an object or either side of a blit.
    for (std::uint32_t bogus : {0u, 1u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
        EXPECT_EQ(SelectObject(c.dc, bogus), 0u) << bogus;
        EXPECT_FALSE(DeleteObject(bogus));
        EXPECT_EQ(GetBitmapDib(bogus), nullptr);
        EXPECT_FALSE(LineTo(bogus, 3, 3));
        EXPECT_EQ(GetPixel(bogus, 0, 0), CLR_INVALID);
        EXPECT_FALSE(BitBlt(bogus, 0, 0, 2, 2, c.dc, 0, 0, SRCCOPY));
        EXPECT_FALSE(BitBlt(c.dc, 0, 0, 2, 2, bogus, 0, 0, SRCCOPY));
        EXPECT_FALSE(TextOut(bogus, 0, 0, "x"));
    }
    // A brush handle used as a dc, a dc handle deleted as an object.
    HBRUSH b = CreateSolidBrush(kRed);
    // A handle of the wrong kind is refused too: a brush cannot draw as a dc, a dc is not an
    // object to delete, and a dc is not a brush to fill with.
    EXPECT_FALSE(PatBlt(b, 0, 0, 2, 2, PATCOPY));
    EXPECT_FALSE(DeleteObject(c.dc));
    EXPECT_FALSE(FillRect(c.dc, RECT{0, 0, 2, 2}, c.dc));
    DeleteObject(b);
    // The canvas is still white, so none of the refused calls drew anything.
    EXPECT_EQ(c.at(0, 0), kWhite);

    HDC dc = CreateCompatibleDC(0);
    ASSERT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    // A dead dc gives 0 from SetROP2, where a live one returns the previous mode.
    EXPECT_EQ(SetROP2(dc, R2_XORPEN), 0);
    EXPECT_FALSE(MoveToEx(dc, 1, 1, nullptr));
}

// Deletion is refused for any object selected in a dc, including the canvas's own bitmap, and for
// stock objects.
TEST(GdiObjects, SelectedAndStockObjectsCannotBeDeleted) {
    Canvas c(4, 4);
    HBRUSH brush = CreateSolidBrush(kRed);
    SelectObject(c.dc, brush);
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(c.bitmap));
    EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_PEN)));
    EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    // Selecting the stock brush displaces the red brush, and only then may it be deleted.
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(brush));
    // The bitmap is released with its dc.
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bmp = CreateDibBitmap(2, 2, 8);
    SelectObject(dc, bmp);
    EXPECT_FALSE(DeleteObject(bmp));
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(bmp));
}

// A bitmap can be selected in only one dc at a time; a second dc gets 0 until the first lets go.
TEST(GdiObjects, ABitmapLivesInOneDcAtATime) {
    HDC a = CreateCompatibleDC(0), b = CreateCompatibleDC(0);
    HBITMAP bmp = CreateDibBitmap(3, 3, 24);
    EXPECT_NE(SelectObject(a, bmp), 0u);
    EXPECT_EQ(SelectObject(b, bmp), 0u);
    SelectObject(a, GetStockObject(WHITE_BRUSH));  // unrelated selection keeps the bitmap
    EXPECT_EQ(SelectObject(b, bmp), 0u);
    DeleteDC(a);
    // Deleting dc a freed the bitmap, so b may now take it.
    EXPECT_NE(SelectObject(b, bmp), 0u);
    DeleteDC(b);
    DeleteObject(bmp);
}

// CreateDibDC wraps an existing Dib: its bitmap is that same Dib, its device caps come from the
// Dib's size and depth, and drawing writes straight into the Dib's pixels.
TEST(GdiObjects, DibDcSharesPixelsAndKeepsItsBitmap) {
    auto dib = std::make_shared<Dib>();
    ASSERT_TRUE(dib->allocate(10, 5, 24));
    HDC dc = CreateDibDC(dib);
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(GetObjectType(dc), OBJ_DC);
    EXPECT_EQ(GetBitmapDib(GetCurrentObject(dc, OBJ_BITMAP)), dib.get());
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 10);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 5);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    SetPixel(dc, 3, 2, kRed);
    EXPECT_EQ(dib->pixel(3, 2), kRed);
    HBITMAP other = CreateDibBitmap(2, 2, 24);
    // A DIB dc keeps its own bitmap and refuses any other.
    EXPECT_EQ(SelectObject(dc, other), 0u);
    DeleteObject(other);
    EXPECT_TRUE(DeleteDC(dc));
    // After DeleteDC the dc no longer holds a share of the Dib, leaving the test's pointer as the
    // only owner.
    EXPECT_EQ(dib.use_count(), 1);
    EXPECT_EQ(CreateDibDC(nullptr), 0u);
    EXPECT_EQ(CreateDibDC(std::make_shared<Dib>()), 0u);
    // A Dib whose pixels do not cover its size is refused.
    auto broken = std::make_shared<Dib>();
    // Width and height are set without allocate, so the Dib claims 100 x 100 pixels with no bits
    // behind them.
    broken->width = 100;
    broken->height = 100;
    EXPECT_EQ(CreateDibDC(broken), 0u);
}

TEST(GdiObjects, BitmapsFromDibsAndCompatibleBitmaps) {
    auto dib = std::make_shared<Dib>();
    ASSERT_TRUE(dib->allocate(6, 4, 16));
    dib->format16 = Format16::Rgb565;
    HBITMAP b = CreateBitmapFromDib(dib);
    EXPECT_EQ(GetBitmapDib(b), dib.get());
    HDC dc = CreateCompatibleDC(0);
    SelectObject(dc, b);
    // A compatible bitmap takes its depth and 16-bit layout from the bitmap selected in the dc,
    // here 16 bits in 565.
    HBITMAP c = CreateCompatibleBitmap(dc, 3, 2);
    ASSERT_NE(c, 0u);
    EXPECT_EQ(GetBitmapDib(c)->bitsPerPixel, 16);
    EXPECT_EQ(GetBitmapDib(c)->format16, Format16::Rgb565);
    // A fresh memory dc holds a monochrome bitmap, and so do its compatible bitmaps.
    HDC fresh = CreateCompatibleDC(0);
    HBITMAP m = CreateCompatibleBitmap(fresh, 3, 2);
    EXPECT_EQ(GetBitmapDib(m)->bitsPerPixel, 1);
    // Bad shapes are refused: 7 bits is not a supported depth, a width cannot be negative, and
    // CreateBitmap refuses 2 planes.
    EXPECT_EQ(CreateDibBitmap(5, 5, 7), 0u);
    EXPECT_EQ(CreateDibBitmap(-1, 5, 24), 0u);
    EXPECT_EQ(CreateBitmap(4, 4, 2, 8, nullptr), 0u);
    // 100000 x 100000 pixels at 4 bytes each is 4 x 10^10 bytes, refused rather than allocated.
    EXPECT_EQ(CreateDibBitmap(100000, 100000, 32), 0u);  // 40 GB
    const std::uint8_t bits[8] = {0xAA, 0, 0, 0, 0x55, 0, 0, 0};
    HBITMAP mono = CreateBitmap(8, 2, 1, 1, bits);
    EXPECT_EQ(GetBitmapDib(mono)->pixel(0, 0), kWhite);
    EXPECT_EQ(GetBitmapDib(mono)->pixel(1, 0), kBlack);
    EXPECT_EQ(GetBitmapDib(mono)->pixel(1, 1), kWhite);
    DeleteDC(dc);
    DeleteDC(fresh);
    for (HGDIOBJ h : {b, c, m, mono}) EXPECT_TRUE(DeleteObject(h));
}

// SaveDC returns a level counting up from 1; RestoreDC(-1) returns to the latest save,
// RestoreDC(n) to level n, dropping every later save.
TEST(GdiObjects, SaveAndRestoreDc) {
    Canvas c(4, 4);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    const int level = SaveDC(c.dc);
    EXPECT_EQ(level, 1);
    SelectObject(c.dc, pen);
    SetROP2(c.dc, R2_XORPEN);
    SetTextAlign(c.dc, TA_BASELINE | TA_CENTER);
    SetViewportOrgEx(c.dc, 5, 6, nullptr);
    HRGN r = CreateRectRgn(0, 0, 1, 1);
    SelectClipRgn(c.dc, r);
    EXPECT_EQ(SaveDC(c.dc), 2);
    SetBkMode(c.dc, TRANSPARENT);
    // Popping to level 2 undoes only the background mode; the XOR mix was set before that save and
    // survives.
    EXPECT_TRUE(RestoreDC(c.dc, -1));
    EXPECT_EQ(GetBkMode(c.dc), OPAQUE);
    EXPECT_EQ(GetROP2(c.dc), R2_XORPEN);
    // Returning to level 1 brings back the stock pen, the default mix and alignment, the zero
    // viewport origin and no clip region.
    EXPECT_TRUE(RestoreDC(c.dc, 1));
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetROP2(c.dc), R2_COPYPEN);
    EXPECT_EQ(GetTextAlign(c.dc), TA_LEFT | TA_TOP);
    POINT org;
    GetViewportOrgEx(c.dc, &org);
    EXPECT_EQ(org.x, 0);
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
    // With no clip region the clip box is the whole 4 x 4 canvas.
    EXPECT_EQ(box, (RECT{0, 0, 4, 4}));
    EXPECT_FALSE(RestoreDC(c.dc, 1));  // nothing saved any more
    EXPECT_TRUE(DeleteObject(pen));   // no longer selected
    DeleteObject(r);
}

// A font gives back the description it was made from, except that a 40-character face name is cut
// to 31.
TEST(GdiObjects, FontsRoundTripTheirDescription) {
    LOGFONT lf;
    lf.lfHeight = -13;
    lf.lfEscapement = 900;
    lf.lfOrientation = 900;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    lf.lfCharSet = SYMBOL_CHARSET;
    lf.lfFaceName = std::string(40, 'F');
    HFONT f = CreateFontIndirect(lf);
    LOGFONT back;
    ASSERT_TRUE(GetObject(f, back));
    EXPECT_EQ(back.lfHeight, -13);
    EXPECT_EQ(back.lfEscapement, 900);
    EXPECT_EQ(back.lfWeight, FW_BOLD);
    EXPECT_EQ(back.lfItalic, 1);
    EXPECT_EQ(back.lfCharSet, SYMBOL_CHARSET);
    EXPECT_EQ(back.lfFaceName, std::string(31, 'F'));
    DeleteObject(f);
}

TEST(GdiObjects, PalettesAndColourTables) {
    LOGPALETTE lp;
    lp.palPalEntry = {{255, 0, 0, 0}, {0, 0, 255, 0}};
    HPALETTE pal = CreatePalette(lp);
    ASSERT_NE(pal, 0u);
    // A count of 0 with no buffer asks for the number of entries, here 2.
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 2u);
    PALETTEENTRY pe[2];
    // Starting at index 1, five are asked for but only one exists, so pe[0] is the blue entry.
    EXPECT_EQ(GetPaletteEntries(pal, 1, 5, pe), 1u);
    EXPECT_EQ(pe[0].peBlue, 255);
    // An 8-bit canvas, which has a colour table of 256 entries.
    Canvas c(4, 1, 8);
    EXPECT_EQ(SelectPalette(c.dc, pal, false), GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(RealizePalette(c.dc), 0u);
    const RGBQUAD q[2] = {{10, 20, 30, 0}, {40, 50, 60, 0}};
    EXPECT_EQ(SetDIBColorTable(c.dc, 254, 2, q), 2u);
    // From 255 only one slot remains, so only q[0] is stored and entry 255 now holds 10, 20, 30 in
    // blue-green-red order.
    EXPECT_EQ(SetDIBColorTable(c.dc, 255, 2, q), 1u);  // only entry 255 exists
    RGBQUAD r[3];
    // Reading three from 254 gives two, the last entries of the table.
    EXPECT_EQ(GetDIBColorTable(c.dc, 254, 3, r), 2u);
    EXPECT_EQ(r[0].rgbRed, 30);
    EXPECT_EQ(r[1].rgbBlue, 10);
    // Raw index 254 looks up that table entry, giving RGB(30, 20, 10).
    GetBitmapDib(c.bitmap)->setRawPixel(0, 0, 254);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(30, 20, 10));
    // Putting the default palette back deselects pal so it can be deleted.
    SelectPalette(c.dc, GetStockObject(DEFAULT_PALETTE), false);
    EXPECT_TRUE(DeleteObject(pal));
    // A palette with no entries is refused.
    EXPECT_EQ(CreatePalette(LOGPALETTE{}), 0u);
}
