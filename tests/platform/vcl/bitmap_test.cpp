// Bitmaps: sizes and formats, top-down scan lines, palettes, handles, and BMP file images
// through streams and files, damaged ones refused without changing the bitmap.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/core/files.h"
#include "platform/core/stream.h"
#include "platform/vcl/bitmap.h"
#include "platform/vcl/canvas.h"

namespace vyn {
namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

COLORREF at(const TBitmap& b, int x, int y) { return b.Picture()->pixel(x, y); }

// A w x h bitmap in format pf with a pattern of primary colours (exact in every format).
void paint(TBitmap& b, TPixelFormat pf, int w, int h) {
    b.SetPixelFormat(pf);
    b.SetSize(w, h);
    const COLORREF colours[] = {RGB(0, 0, 0), kWhite, kRed, RGB(0, 255, 0), kBlue, RGB(255, 255, 0)};
    const int n = pf == pf1bit ? 2 : 6;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.Canvas().SetPixels(x, y, colours[(x + 2 * y) % n]);
}

TEST(Bitmap, NewBitmapIsEmpty) {
    TBitmap b;
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Handle(), 0u);
    EXPECT_EQ(b.PixelFormat(), pf24bit);
    EXPECT_THROW(b.ScanLine(0), EInvalidGraphic);
}

TEST(Bitmap, ScanLinesAreTopDown) {
    TBitmap b;
    b.SetSize(3, 2);
    b.Canvas().SetPixels(0, 0, kRed);   // top left
    b.Canvas().SetPixels(2, 1, kBlue);  // bottom right
    const std::uint8_t* top = b.ScanLine(0);
    EXPECT_EQ(top[0], 0);  // B G R
    EXPECT_EQ(top[2], 255);
    const std::uint8_t* bottom = b.ScanLine(1);
    EXPECT_EQ(bottom[6], 255);
    EXPECT_EQ(bottom[8], 0);
    EXPECT_THROW(b.ScanLine(2), EInvalidGraphic);
    EXPECT_THROW(b.ScanLine(-1), EInvalidGraphic);

    // The BMP file stores rows bottom-up: its first pixel row is the bitmap's last.
    TMemoryStream s;
    b.SaveToStream(s);
    std::uint32_t offset = 0;
    std::memcpy(&offset, s.Memory() + 10, 4);
    EXPECT_EQ(s.Memory()[offset + 6], 255);  // blue byte of pixel (2, 1)
}

TEST(Bitmap, ResizeKeepsPixelsAndPaintsNewOnesWhite) {
    TBitmap b;
    b.SetSize(2, 2);
    b.Canvas().SetPixels(1, 1, kRed);
    b.SetSize(4, 3);
    EXPECT_EQ(at(b, 1, 1), kRed);
    EXPECT_EQ(at(b, 3, 0), kWhite);
    EXPECT_EQ(at(b, 0, 2), kWhite);
    b.SetWidth(0);
    EXPECT_TRUE(b.Empty());
    b.SetSize(-5, 3);
    EXPECT_TRUE(b.Empty());
    EXPECT_THROW(b.SetSize(1 << 16, 1 << 16), EInvalidGraphic);
    EXPECT_TRUE(b.Empty());
}

TEST(Bitmap, ResizeInPaletteFormatsKeepsIndexes) {
    for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit}) {
        TBitmap b;
        paint(b, pf, 5, 3);
        b.SetSize(7, 4);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                TBitmap ref;
                paint(ref, pf, 5, 3);
                ASSERT_EQ(at(b, x, y), at(ref, x, y)) << pf << " " << x << "," << y;
            }
        EXPECT_EQ(at(b, 6, 0), kWhite) << pf;
        EXPECT_EQ(at(b, 5, 1), kWhite) << pf;
    }
}

TEST(Bitmap, PixelFormatConvertsColours) {
    const TPixelFormat formats[] = {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit};
    for (TPixelFormat pf : formats) {
        TBitmap b;
        paint(b, pf24bit, 4, 3);
        TBitmap ref;
        ref.Assign(b);
        b.SetPixelFormat(pf);
        EXPECT_EQ(b.PixelFormat(), pf);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const COLORREF c = at(ref, x, y);
                // One bit keeps black and white; the other colours go to the nearer of the two.
                if (pf == pf1bit && c != RGB(0, 0, 0) && c != kWhite) continue;
                ASSERT_EQ(at(b, x, y), c) << pf;
            }
    }
}

TEST(Bitmap, StreamRoundTripKeepsFormatAndPixels) {
    struct Case {
        TPixelFormat pf;
        int w, h;
    } cases[] = {{pf24bit, 3, 2}, {pf8bit, 5, 3}, {pf15bit, 3, 2}, {pf16bit, 3, 3},
                 {pf4bit, 3, 2},  {pf1bit, 9, 2}, {pf32bit, 2, 2}};
    for (const Case& c : cases) {
        TBitmap b;
        paint(b, c.pf, c.w, c.h);
        TMemoryStream s;
        s.WriteString("prefix");
        b.SaveToStream(s);
        s.SetPosition(6);
        TBitmap back;
        back.LoadFromStream(s);
        ASSERT_EQ(back.Width(), c.w) << c.pf;
        ASSERT_EQ(back.Height(), c.h) << c.pf;
        EXPECT_EQ(back.PixelFormat(), c.pf);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) ASSERT_EQ(at(back, x, y), at(b, x, y)) << c.pf;
    }
}

TEST(Bitmap, EmptyBitmapWritesNothing) {
    TBitmap b;
    TMemoryStream s;
    b.SaveToStream(s);
    EXPECT_EQ(s.Size(), 0);
}

TEST(Bitmap, DamagedImagesFailCleanlyAndChangeNothing) {
    TBitmap good;
    paint(good, pf8bit, 4, 4);
    TMemoryStream file;
    good.SaveToStream(file);
    const std::string image(file.View());

    auto put32 = [](std::string s, size_t at, std::uint32_t v) {
        std::memcpy(&s[at], &v, 4);
        return s;
    };
    const std::string damaged[] = {
        "",
        "BM",
        image.substr(0, 14),                    // file header only
        image.substr(0, image.size() - 1),      // last pixel byte missing
        "XX" + image.substr(2),                 // not a BMP
        put32(image, 14, 7),                    // unknown header size
        put32(image, 18, 0x7FFFFFFF),           // absurd width
        put32(image, 22, 0x80000000),           // absurd height
        put32(image, 46, 100000),               // colour count beyond the file
        put32(image, 10, 0xFFFFFFF0),           // pixel offset beyond the file
    };
    for (const std::string& d : damaged) {
        TBitmap b;
        paint(b, pf24bit, 2, 2);
        TMemoryStream s(d);
        EXPECT_THROW(b.LoadFromStream(s), EInvalidGraphic) << d.size();
        EXPECT_EQ(b.Width(), 2);
        EXPECT_EQ(b.PixelFormat(), pf24bit);
    }
}

TEST(Bitmap, LoadFromFileAndMissingFile) {
    char dir[] = "/tmp/vcl_bitmap_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string name = std::string(dir) + "/Sym.bmp";
    TBitmap b;
    paint(b, pf24bit, 3, 2);
    TMemoryStream s;
    b.SaveToStream(s);
    s.SaveToFile(name);
    TBitmap back;
    back.LoadFromFile(std::string(dir) + "\\SYM.BMP");  // stored names: other case, backslashes
    EXPECT_EQ(back.Width(), 3);
    EXPECT_EQ(at(back, 2, 1), at(b, 2, 1));
    EXPECT_THROW(back.LoadFromFile(std::string(dir) + "/none.bmp"), EFOpenError);
    EXPECT_EQ(back.Width(), 3);
    std::remove(name.c_str());
    rmdir(dir);
}

TEST(Bitmap, AssignCopiesThePicture) {
    TBitmap a;
    paint(a, pf8bit, 3, 3);
    TBitmap b;
    b.Assign(a);
    EXPECT_EQ(b.PixelFormat(), pf8bit);
    EXPECT_NE(b.Handle(), a.Handle());
    b.Canvas().SetPixels(0, 0, kBlue);
    EXPECT_NE(at(a, 0, 0), kBlue);
    a.Assign(a);  // itself: unchanged
    EXPECT_EQ(a.Width(), 3);
    TBitmap empty;
    a.Assign(empty);
    EXPECT_TRUE(a.Empty());
}

TEST(Bitmap, HandleOwnershipAndPixelsShared) {
    const HBITMAP h = CreateDibBitmap(4, 2, 24);
    {
        TBitmap b;
        b.SetHandle(h);
        EXPECT_EQ(b.Handle(), h);
        EXPECT_EQ(b.Width(), 4);
        GetBitmapDib(h)->setPixel(1, 1, kRed);
        EXPECT_EQ(at(b, 1, 1), kRed);
        b.SetHandle(0);
        EXPECT_TRUE(b.Empty());
    }
    EXPECT_EQ(GetObjectType(h), 0u);

    // A handle deleted through its raw value is made again over the same pixels.
    TBitmap b;
    b.SetSize(2, 2);
    b.Canvas().SetPixels(0, 0, kRed);
    const HBITMAP first = b.Handle();
    b.Canvas().Handle();  // selected in the canvas: cannot be deleted
    EXPECT_FALSE(DeleteObject(first));
    TBitmap other;
    other.SetHandle(first);  // a second owner...
    other.SetHandle(0);      // ...that deletes it once the canvas lets go
    b.SetSize(3, 3);         // new picture, new handle
    EXPECT_NE(b.Handle(), 0u);
    EXPECT_EQ(at(b, 0, 0), kRed);
    EXPECT_EQ(b.Canvas().Pixels(0, 0), kRed);
}

TEST(Bitmap, PaletteGivenAndRead) {
    LOGPALETTE lp;
    for (int i = 0; i < 4; ++i) {
        PALETTEENTRY e;
        e.peRed = std::uint8_t(10 * i);
        e.peGreen = 1;
        e.peBlue = 2;
        lp.palPalEntry.push_back(e);
    }
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetPalette(CreatePalette(lp));  // before the picture exists
    b.SetSize(2, 2);
    EXPECT_EQ(b.Picture()->palette[3], RGB(30, 1, 2));
    PALETTEENTRY e[4];
    ASSERT_EQ(GetPaletteEntries(b.Palette(), 0, 4, e), 4u);
    EXPECT_EQ(e[2].peRed, 20);
    TBitmap rgb;
    rgb.SetSize(1, 1);
    EXPECT_EQ(rgb.Palette(), 0u);
}

}  // namespace
}  // namespace vyn
