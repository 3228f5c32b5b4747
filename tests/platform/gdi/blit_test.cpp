/*
 * Checks the GDI blits. It covers BitBlt through its table of raster operations, clipping to both
 * bitmaps, to a clip region and by viewport origins, overlapping copies inside one bitmap, and
 * conversions between 1, 8, 16, 24 and 32 bits per pixel. It also covers StretchBlt with nearest
 * sampling and mirroring, BitBltKeyed against one BitBlt per run, and PixelAccess against GetPixel
 * and SetPixel. Canvas holds a bitmap selected into a dc, with helpers that read pixels, bounding
 * boxes and raw bytes. Several tests draw the same thing two ways on two canvases and compare
 * their bytes, so the plain calls serve as the reference for the others.
 */
#include <gtest/gtest.h>

#include "platform/gdi/gdi_fixture.h"

using namespace vyn;
using namespace vyn::test;

TEST(GdiBlit, RasterOperationTable) {
    // Three colours whose bits differ channel by channel, so each operation's expected value can
    // be written as its boolean formula on P, S and D.
    const std::uint32_t P = RGB(0x0F, 0xF0, 0x3C), S = RGB(0xCC, 0x55, 0xF0), D = RGB(0xAA, 0x33, 0x0F);
    struct Case { const char* name; std::uint32_t rop; std::uint32_t want; };
    const Case cases[] = {
        {"SRCCOPY", SRCCOPY, S},           {"SRCPAINT", SRCPAINT, S | D},
        {"SRCAND", SRCAND, S & D},         {"SRCINVERT", SRCINVERT, S ^ D},
        {"SRCERASE", SRCERASE, S & ~D},    {"NOTSRCCOPY", NOTSRCCOPY, ~S},
        {"NOTSRCERASE", NOTSRCERASE, ~(S | D)}, {"MERGECOPY", MERGECOPY, P & S},
        {"MERGEPAINT", MERGEPAINT, ~S | D}, {"PATCOPY", PATCOPY, P},
        {"PATINVERT", PATINVERT, P ^ D},   {"PATPAINT", PATPAINT, P | ~S | D},
        {"DSTINVERT", DSTINVERT, ~D},      {"BLACKNESS", BLACKNESS, 0},
        {"WHITENESS", WHITENESS, 0xFFFFFF},
    };
    // The destination is tried at 24 and 32 bits; results such as ~S are masked to 24 bits before
    // comparing.
    for (int bpp : {24, 32}) {
        Canvas src(2, 2, 24), dst(2, 2, bpp);
        src.clear(S);
        HBRUSH brush = CreateSolidBrush(P);
        SelectObject(dst.dc, brush);
        for (const Case& k : cases) {
            dst.clear(D);
            EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, k.rop)) << k.name;
            EXPECT_EQ(dst.at(0, 0), k.want & 0xFFFFFF) << k.name << " bpp " << bpp;
            // The pixel beside the 1x1 rectangle stays untouched.
            EXPECT_EQ(dst.at(1, 0), D) << k.name;
        }
        // The stock brush is selected back before the solid brush is deleted, so the dc never
        // holds a deleted brush.
        SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(brush);
    }
}

TEST(GdiBlit, ClippedToBothBitmapsAndTheClipRegion) {
    Canvas src(4, 4), dst(10, 10);
    src.clear(kRed);
    // A 10x10 copy is asked for, but the 4x4 source placed at (2,2) reaches only to 6 on each
    // axis.
    EXPECT_TRUE(BitBlt(dst.dc, 2, 2, 10, 10, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.boxNot(kWhite), (RECT{2, 2, 6, 6}));
    dst.clear(kWhite);
    // With the source starting at (-2,-1), the rows and columns outside the source bitmap are not
    // painted, so the red lands shifted by (2,1).
    BitBlt(dst.dc, 0, 0, 10, 10, src.dc, -2, -1, SRCCOPY);  // source rectangle starts outside
    EXPECT_EQ(dst.boxNot(kWhite), (RECT{2, 1, 6, 5}));
    dst.clear(kWhite);
    HRGN r = CreateRectRgn(3, 0, 4, 10);
    SelectClipRgn(dst.dc, r);
    BitBlt(dst.dc, 0, 0, 10, 10, src.dc, 0, 0, SRCCOPY);
    // The clip's single column 3, cut to the source's height of 4.
    EXPECT_EQ(dst.boxNot(kWhite), (RECT{3, 0, 4, 4}));
    SelectClipRgn(dst.dc, 0);
    DeleteObject(r);
    // Viewport origins of both dcs apply.
    dst.clear(kWhite);
    src.clear(kWhite);
    SetPixel(src.dc, 1, 1, kBlue);
    SetViewportOrgEx(src.dc, 1, 1, nullptr);
    SetViewportOrgEx(dst.dc, 5, 5, nullptr);
    // Logical (0,0) is device (1,1) in the source, where the blue pixel is, and device (5,5) in
    // the destination.
    BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.pixelsOf(kBlue), (std::vector<std::string>{"5,5"}));
    // A source dc that has gone is refused and the destination left alone.
    HDC gone = CreateCompatibleDC(0);
    DeleteDC(gone);
    // A deleted dc as the source makes the call fail when the operation reads the source.
    EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 3, 3, gone, 0, 0, SRCCOPY));
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 3, 3, gone, 0, 0, BLACKNESS));  // needs no source
}

TEST(GdiBlit, OverlappingCopiesInOneBitmap) {
    Canvas c(12, 12);
    Dib* d = GetBitmapDib(c.bitmap);
    auto fill = [&] {
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) d->setPixel(x, y, RGB(std::uint8_t(x * 20), std::uint8_t(y * 20), 7));
    };
    struct Case { int dx, dy; };
    // Shifts in every direction, diagonals included. The expected values come from the fill made
    // before the copy, so every source pixel must be read before it is overwritten.
    for (const Case k : {Case{2, 0}, Case{-2, 0}, Case{0, 3}, Case{0, -3}, Case{1, 1}, Case{-2, -1}}) {
        fill();
        // Copies the 6x5 block at (2,3) onto itself, moved by (dx,dy).
        BitBlt(c.dc, 2 + k.dx, 3 + k.dy, 6, 5, c.dc, 2, 3, SRCCOPY);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(c.at(2 + k.dx + x, 3 + k.dy + y), RGB(std::uint8_t((2 + x) * 20), std::uint8_t((3 + y) * 20), 7))
                    << k.dx << "," << k.dy << " at " << x << "," << y;
    }
}

TEST(GdiBlit, FormatConversions) {
    // 24 bits to a palette bitmap: nearest entry.
    Canvas src(3, 1, 24), p8(3, 1, 8);
    src.clear(RGB(250, 5, 5));
    SetPixel(src.dc, 1, 0, RGB(3, 3, 200));
    BitBlt(p8.dc, 0, 0, 3, 1, src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(p8.at(0, 0), kRed);
    EXPECT_EQ(p8.at(1, 0), RGB(0, 0, 204));  // the 6x6x6 cube's nearest blue
    // Palette source to 16 bits (5-6-5), and back to 24.
    Canvas s16(3, 1, 16, Format16::Rgb565), back(3, 1, 24);
    BitBlt(s16.dc, 0, 0, 3, 1, p8.dc, 0, 0, SRCCOPY);
    // In 5-6-5 the red field is the top five bits, so pure red is 0xF800.
    EXPECT_EQ(GetBitmapDib(s16.bitmap)->rawPixel(0, 0), 0xF800u);
    BitBlt(back.dc, 0, 0, 3, 1, s16.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(back.at(0, 0), kRed);
    // Monochrome to colour: 0 bits in the destination's text colour, 1 bits in its background.
    const std::uint8_t bits[4] = {0x40, 0, 0, 0};
    HBITMAP mono = CreateBitmap(2, 1, 1, 1, bits);
    HDC mdc = CreateCompatibleDC(0);
    SelectObject(mdc, mono);
    Canvas col(2, 1, 24);
    SetTextColor(col.dc, kGreen);
    SetBkColor(col.dc, kBlue);
    BitBlt(col.dc, 0, 0, 2, 1, mdc, 0, 0, SRCCOPY);
    EXPECT_EQ(col.at(0, 0), kGreen);
    EXPECT_EQ(col.at(1, 0), kBlue);
    // Colour to monochrome: the source's background colour becomes 1 (white), the rest 0.
    col.clear(kRed);
    SetPixel(col.dc, 1, 0, RGB(10, 20, 30));
    SetBkColor(col.dc, RGB(10, 20, 30));
    BitBlt(mdc, 0, 0, 2, 1, col.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(mdc, 0, 0), kBlack);
    EXPECT_EQ(GetPixel(mdc, 1, 0), kWhite);
    // Raster operations on a palette bitmap work on its indexes (here through the source).
    Dib* d8 = GetBitmapDib(p8.bitmap);
    d8->setRawPixel(0, 0, 0x0F);
    Canvas other(1, 1, 8);
    GetBitmapDib(other.bitmap)->setRawPixel(0, 0, 0x33);
    // On an 8-bit destination SRCINVERT xors the indexes themselves, 0x0F and 0x33, giving 0x3C
    // rather than a colour mix.
    BitBlt(p8.dc, 0, 0, 1, 1, other.dc, 0, 0, SRCINVERT);
    EXPECT_EQ(d8->rawPixel(0, 0), 0x3Cu);
    // The memory dc is deleted before the bitmap that is selected into it.
    DeleteDC(mdc);
    DeleteObject(mono);
}

TEST(GdiBlit, StretchNearest) {
    Canvas src(2, 2), dst(4, 4);
    SetPixel(src.dc, 0, 0, kRed);
    SetPixel(src.dc, 1, 1, kBlue);
    // Doubling makes each source pixel a 2x2 block.
    EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(dst.pixelsOf(kRed), (std::vector<std::string>{"0,0", "1,0", "0,1", "1,1"}));
    EXPECT_EQ(dst.pixelsOf(kBlue), (std::vector<std::string>{"2,2", "3,2", "2,3", "3,3"}));
    dst.clear(kWhite);
    StretchBlt(dst.dc, 3, 0, -4, 2, src.dc, 0, 0, 2, 2, SRCCOPY);  // mirrored onto columns -1 to 2
    // Source column 0 lands on columns 2 and 1, and column 1 on columns 0 and -1, so (0,0) takes
    // the white of source (1,0), (0,1) takes the blue, and column 3 is untouched.
    EXPECT_EQ(dst.at(2, 0), kRed);
    EXPECT_EQ(dst.at(1, 0), kRed);
    EXPECT_EQ(dst.at(3, 0), kWhite);
    EXPECT_EQ(dst.at(0, 0), kWhite);
    EXPECT_EQ(dst.at(0, 1), kBlue);
}

// A keyed copy paints what one BitBlt of one row for each run of pixels other than the key
// paints: in every pair of formats, through clip regions and viewport origins on both sides, with
// the source partly outside its bitmap and sizes given negative.
TEST(GdiBlit, KeyedCopyPaintsWhatACopyOfEachRunPaints) {
    // The formats used for both source and destination; 16 bits appears as both 5-5-5 and 5-6-5.
    struct Fmt { int bpp; Format16 f16; };
    const Fmt fmts[] = {{1, Format16::Rgb555}, {8, Format16::Rgb555}, {16, Format16::Rgb555},
                        {16, Format16::Rgb565}, {24, Format16::Rgb555}, {32, Format16::Rgb555}};
    // The geometries move the destination, the source and both viewport origins. The second and
    // fourth put part of the source outside its bitmap, the third gives negative sizes, and the
    // fourth reaches past the destination's right edge.
    struct Geometry { int x, y, w, h, sx, sy; POINT dstOrg, srcOrg; bool clip; };
    const Geometry geometries[] = {{3, 2, 9, 7, 0, 0, {0, 0}, {0, 0}, false},
                                   {-2, 5, 9, 7, -1, 2, {0, 0}, {0, 0}, true},
                                   {14, 10, -9, -6, 8, 6, {2, -3}, {-1, 1}, true},
                                   {6, 1, 12, 12, 3, -2, {-4, 0}, {0, 0}, false}};
    for (const Fmt& sf : fmts)
        for (const Fmt& df : fmts)
            for (const Geometry& g : geometries) {
                Canvas src(9, 7, sf.bpp, sf.f16), keyed(16, 12, df.bpp, df.f16), runs(16, 12, df.bpp, df.f16);
                Dib* s = GetBitmapDib(src.bitmap);
                for (int y = 0; y < 7; ++y)
                    for (int x = 0; x < 9; ++x)
                        s->setPixel(x, y, (x * 3 + y) % 4 == 0 ? kWhite : RGB(x * 29, y * 37, (x + y) * 17));
                // The key is a raw pixel value in the source's own format, not a colour.
                const std::uint32_t key = s->rawPixel(0, 0);
                for (Canvas* c : {&keyed, &runs}) {
                    Dib* d = GetBitmapDib(c->bitmap);
                    for (int y = 0; y < 12; ++y)
                        for (int x = 0; x < 16; ++x) d->setPixel(x, y, RGB(x * 15, 90, y * 20));
                    SetViewportOrgEx(c->dc, g.dstOrg.x, g.dstOrg.y, nullptr);
                    // The text and background colours are set the same on both canvases; they take
                    // part only when a monochrome bitmap is converted.
                    SetTextColor(c->dc, kRed);
                    SetBkColor(c->dc, kBlue);
                    if (g.clip) {
                        HRGN a = CreateRectRgn(0, 0, 7, 12), b = CreateRectRgn(9, 3, 16, 9);
                        CombineRgn(a, a, b, RGN_OR);
                        SelectClipRgn(c->dc, a);
                        DeleteObject(a);
                        DeleteObject(b);
                    }
                }
                SetViewportOrgEx(src.dc, g.srcOrg.x, g.srcOrg.y, nullptr);
                // The source's background colour decides which pixels become 1 in a copy from
                // colour to monochrome.
                SetBkColor(src.dc, kWhite);
                ASSERT_TRUE(BitBltKeyed(keyed.dc, g.x, g.y, g.w, g.h, src.dc, g.sx, g.sy, key));
                // The runs, in source rows and columns of the normalised rectangle.
                int x = g.x, y = g.y, w = g.w, h = g.h, sx = g.sx, sy = g.sy;
                // A negative size moves both rectangles' origins by that size and is then made
                // positive, the same change on both sides.
                if (w < 0) { x += w; sx += w; w = -w; }
                if (h < 0) { y += h; sy += h; h = -h; }
                for (int i = 0; i < h; ++i) {
                    // The source row in device pixels, with the source's viewport origin added.
                    const int row = sy + i + g.srcOrg.y;
                    int j = 0;
                    while (j < w) {
                        auto isKey = [&](int k) {
                            const int col = sx + k + g.srcOrg.x;
                            // Pixels outside the source bitmap do not count as the key, so they
                            // fall inside a run; the run's BitBlt leaves them unpainted, as it
                            // does for any source off the bitmap.
                            return row >= 0 && row < 7 && col >= 0 && col < 9 && s->rawPixel(col, row) == key;
                        };
                        while (j < w && isKey(j)) ++j;
                        const int b = j;
                        while (j < w && !isKey(j)) ++j;
                        // One BitBlt of one row for each run of pixels that are not the key.
                        if (j > b) BitBlt(runs.dc, x + b, y + i, j - b, 1, src.dc, sx + b, sy + i, SRCCOPY);
                    }
                }
                ASSERT_EQ(keyed.bytes(), runs.bytes())
                    << "from " << sf.bpp << " to " << df.bpp << " at " << g.x << "," << g.y;
            }
    // Unknown device contexts copy nothing.
    Canvas dst(4, 4);
    // A 0 dc on either side copies nothing and fails.
    EXPECT_FALSE(BitBltKeyed(0, 0, 0, 4, 4, dst.dc, 0, 0, 0));
    EXPECT_FALSE(BitBltKeyed(dst.dc, 0, 0, 4, 4, 0, 0, 0, 0));
}

// Pixels read and written through one PixelAccess are those GetPixel and SetPixel read and write,
// in every format, through clip regions and a viewport origin, off the bitmap included.
TEST(GdiBlit, PixelAccessReadsAndWritesAsSinglePixelCalls) {
    for (int bpp : {1, 8, 16, 24, 32})
        for (int clip = 0; clip < 3; ++clip) {
            // Each format is tried with no clip, with a clip of one rectangle and with a clip of
            // two.
            Canvas one(12, 9, bpp), many(12, 9, bpp);
            for (Canvas* c : {&one, &many}) {
                SetViewportOrgEx(c->dc, 2, -1, nullptr);
                if (clip > 0) {
                    HRGN a = CreateRectRgn(1, 1, 6, 8);
                    if (clip == 2) {
                        HRGN b = CreateRectRgn(8, 0, 11, 4);
                        CombineRgn(a, a, b, RGN_OR);
                        DeleteObject(b);
                    }
                    SelectClipRgn(c->dc, a);
                    DeleteObject(a);
                }
            }
            // Made after the origin and clip are set on many, so it works through both.
            PixelAccess px(many.dc);
            RECT a, b;
            EXPECT_EQ(px.ClipBox(a), GetClipBox(one.dc, &b));
            EXPECT_EQ(a, b);
            // The coordinates run past every side of the bitmap, so clipped and off-bitmap pixels
            // must give the same result both ways.
            for (int y = -3; y < 12; ++y)
                for (int x = -4; x < 16; ++x) {
                    const COLORREF c = RGB(x * 20, y * 25, 128);
                    ASSERT_EQ(px.Set(x, y, c), SetPixel(one.dc, x, y, c)) << x << "," << y;
                    ASSERT_EQ(px.Get(x, y), GetPixel(one.dc, x, y)) << x << "," << y;
                }
            EXPECT_EQ(one.bytes(), many.bytes()) << bpp;
            // Runs: each entry as Get and Set would do it, CLR_INVALID leaving its pixel alone.
            for (int y = -2; y < 11; ++y) {
                COLORREF colors[20], read[20];
                // Every fifth entry, starting at index 3, is CLR_INVALID.
                for (int i = 0; i < 20; ++i) colors[i] = i % 5 == 3 ? CLR_INVALID : RGB(i * 12, y * 20, 200 - i);
                // The run starts at x -4 and is 20 pixels long, so after the origin it runs off
                // both ends of the 12-pixel row.
                px.SetRun(-4, y, 20, colors);
                for (int i = 0; i < 20; ++i)
                    if (colors[i] != CLR_INVALID) SetPixel(one.dc, i - 4, y, colors[i]);
                px.GetRun(-4, y, 20, read);
                for (int i = 0; i < 20; ++i) ASSERT_EQ(read[i], GetPixel(one.dc, i - 4, y)) << i << "," << y;
            }
            EXPECT_EQ(one.bytes(), many.bytes()) << bpp;
        }
    // A PixelAccess on dc 0 fails every call and clears the clip box it is given.
    PixelAccess none(0);
    RECT box{1, 2, 3, 4};
    EXPECT_EQ(none.ClipBox(box), RGN_ERROR);
    EXPECT_EQ(box, (RECT{0, 0, 0, 0}));
    EXPECT_EQ(none.Get(0, 0), CLR_INVALID);
    EXPECT_EQ(none.Set(0, 0, kRed), CLR_INVALID);
}
