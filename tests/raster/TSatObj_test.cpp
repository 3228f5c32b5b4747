// The raster object: its extents file, the pixel snapping, the row reads of streamed and memory
// images of every depth against Pillow's decoding, GIF and JPEG decoding, the saved BMP, and
// hostile files.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <memory>

#include "platform/core/msgbox.h"
#include "platform/vcl/bitmap.h"
#include "platform/image/bmp.h"
#include "platform/image/image.h"
#include "platform/image/image_test_util.h"
#include "raster/TSatObj.h"
#include "raster/raster_test_support.h"

namespace vyn {
namespace {

using namespace rastertest;
using imagetest::PillowImage;

constexpr COLORREF kWhite = RGB(255, 255, 255);

std::string ImageFixture(const std::string& name) { return DataPath("image/" + name); }

// ---- Extents file ------------------------------------------------------------------------------

TEST(TSatObjExtents, LineTable) {
    struct Case {
        const char* line;
        TMicroExtents want;  // Xmin, Ymin, Xmax, Ymax
    } cases[] = {
        {"10,50,0,40", {0, 40 * kDegree, 10 * kDegree, 50 * kDegree}},
        {"-1.5,2,10,50", {-1500000, 2 * kDegree, 10 * kDegree, 50 * kDegree}},
        {"   5.25 ,  1 , 6.5,  3", {5250000, 1 * kDegree, 6500000, 3 * kDegree}},
        {"1,2", {0, 0, 1 * kDegree, 2 * kDegree}},  // missing fields read 0, then sorted
        {"", {0, 0, 0, 0}},
        {"abc,1,x,3", {0, 1 * kDegree, 0, 3 * kDegree}},
        {"0.0000005,0,0.0000015,0", {0, 0, 2, 0}},  // halves to even
        {"1e300,0,0,0", {0, 0, 1, 0}},              // out of range reads as SafeRound's 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ParseExtentsLine(c.line), c.want);
    }
    EXPECT_EQ(TSatObj::FormatExtentsLine({-1500000, 2 * kDegree, 10 * kDegree, 50 * kDegree}),
              "-1.500000,2.000000,10.000000,50.000000");
}

TEST(TSatObjExtents, FirstLineOfTheFileOrNothing) {
    ScratchDir dir("zix");
    const std::string image = dir.Write("pic.bmp", ReadBytes(ImageFixture("pillow_24.bmp")));
    TSatObj sat(image, false);
    sat.SetExtents({1, 2, 3, 4});
    sat.LoadExtents();  // no extents file: unchanged
    EXPECT_EQ(sat.GetExtents(), (TMicroExtents{1, 2, 3, 4}));
    EXPECT_EQ(sat.ExtentsName, dir.Path("pic.ZIX"));
    dir.Write("pic.ZIX", std::string("10,50,0,40\r\n20,30,40,50\r\n"));
    sat.LoadExtents();
    EXPECT_EQ(sat.GetExtents(), (TMicroExtents{0, 40 * kDegree, 10 * kDegree, 50 * kDegree}));
    dir.Write("pic.ZIX", std::string());
    sat.LoadExtents();
    EXPECT_EQ(sat.GetExtents(), (TMicroExtents{0, 0, 0, 0}));
}

// ---- Drawing against Pillow ----------------------------------------------------------------------

// What the canvas must show when the whole image lands on `r`: Pillow's nearest-neighbour resize
// of the file to r's size (each canvas pixel shows the source pixel its centre lies in) placed at
// r's corner, white around it. Only the cells a view shows need be drawn: `drawn` (canvas
// pixels) is where the picture must be, white elsewhere.
void ExpectDrawnLike(const Canvas& canvas, const std::string& path, const RECT& r, int tolerance,
                     const RECT* drawn = nullptr) {
    PillowImage pil;
    ASSERT_TRUE(imagetest::pillowDecode(path, pil, r.right - r.left, r.bottom - r.top)) << path;
    const RECT d = drawn ? *drawn : r;
    int bad = 0;
    for (std::int32_t y = 0; y < canvas.bitmap.Height(); ++y)
        for (std::int32_t x = 0; x < canvas.bitmap.Width(); ++x) {
            COLORREF want = kWhite;
            if (x >= d.left && x < d.right && y >= d.top && y < d.bottom) want = pil.at(x - r.left, y - r.top);
            if (imagetest::channelDiff(canvas.At(x, y), want) > tolerance && bad++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): 0x" << std::hex << canvas.At(x, y)
                              << " instead of 0x" << want;
        }
    EXPECT_EQ(bad, 0);
}

struct DepthCase {
    const char* name;
    std::function<std::vector<std::uint8_t>()> bytes;
    int tolerance;  // Pillow widens 5-bit channels its own way
};

std::vector<std::uint8_t> Encoded(const Dib& dib) {
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(EncodeBmp(dib, out));
    return out;
}

TEST(TSatObjDraw, DepthTableAgainstPillow) {
    if (!imagetest::pillowAvailable()) GTEST_SKIP() << "Pillow is not installed";
    const DepthCase cases[] = {
        {"pillow_8.bmp", [] { return ReadBytes(ImageFixture("pillow_8.bmp")); }, 0},
        {"palette16_8.bmp", [] { return Encoded(imagetest::patternDib(9, 6, 8)); }, 0},
        {"pillow_24.bmp", [] { return ReadBytes(ImageFixture("pillow_24.bmp")); }, 0},
        {"topdown_24.bmp", [] { return ReadBytes(ImageFixture("topdown_24.bmp")); }, 0},
        {"rgb555_16.bmp", [] { return Encoded(imagetest::patternDib(9, 5, 16)); }, 4},
        {"rgb565.bmp", [] { return ReadBytes(ImageFixture("rgb565.bmp")); }, 4},
    };
    ScratchDir dir("depth");
    for (const DepthCase& c : cases) {
        // The 16-entry palette file: fewer colours than 256, counted in biClrUsed.
        std::vector<std::uint8_t> bytes = c.bytes();
        if (std::string(c.name) == "palette16_8.bmp") {
            Dib d = imagetest::patternDib(9, 6, 8);
            d.palette.resize(16);
            for (std::int32_t y = 0; y < d.height; ++y)
                for (std::int32_t x = 0; x < d.width; ++x) d.setRawPixel(x, y, std::uint32_t((x + 3 * y) % 16));
            bytes = Encoded(d);
        }
        const std::string path = dir.Write(c.name, bytes);
        PillowImage pil;
        ASSERT_TRUE(imagetest::pillowDecode(path, pil)) << c.name;
        for (const bool inMemory : {false, true}) {
            TSatObj sat(path, inMemory);
            ASSERT_EQ(sat.Width, pil.width) << c.name;
            ASSERT_EQ(sat.Height, pil.height) << c.name;
            PlaceOneDegreePerPixel(sat);
            for (const RECT r : {RECT{3, 2, 3 + pil.width, 2 + pil.height}, RECT{1, 1, 1 + 3 * pil.width, 1 + 2 * pil.height},
                                 RECT{2, 4, 2 + pil.width / 2 + 2, 4 + pil.height / 2 + 2}}) {
                SCOPED_TRACE(std::string(c.name) + (inMemory ? " in memory" : " streamed") + " at " +
                             std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
                             "," + std::to_string(r.bottom));
                Canvas canvas(3 * pil.width + 6, 2 * pil.height + 6);
                sat.Draw(canvas.canvas(), kWholeWorld, 1, r);
                ExpectDrawnLike(canvas, path, r, c.tolerance);
            }
        }
    }
}

// A 10 x 5 image one degree per pixel, shown whole and zoomed in: every canvas pixel shows the
// source pixel its centre lies in, as Pillow resizes. The view is the canvas: a view inside one
// image pixel fills the canvas with that pixel.
TEST(TSatObjDraw, RasterCellTableAgainstPillow) {
    if (!imagetest::pillowAvailable()) GTEST_SKIP() << "Pillow is not installed";
    constexpr std::int32_t Q = kDegree / 4;
    struct Case {
        const char* name;
        RECT view;    // micro-degrees: left, top, right, bottom
        RECT screen;  // where the whole image lands
        std::int32_t canvasW, canvasH;
        RECT drawn;  // the canvas pixels the image covers
    } cases[] = {
        {"whole image, stretched", kWholeWorld, {5, 5, 95, 55}, 100, 60, {5, 5, 95, 55}},
        {"whole image, squeezed", kWholeWorld, {3, 2, 10, 6}, 12, 8, {3, 2, 10, 6}},
        // 40 canvas pixels a degree; the view [3.25, 3.75] x [2.25, 2.75] lies inside cell (3, 2).
        {"one cell zoomed", {13 * Q, 11 * Q, 15 * Q, 9 * Q}, {-130, -90, 270, 110}, 20, 20, {0, 0, 20, 20}},
        // 20 canvas pixels a degree; the view [2.25, 3.75] x [1.25, 2.75] meets cells 2..3, 2..3.
        {"2 x 2 cells", {9 * Q, 11 * Q, 15 * Q, 5 * Q}, {-45, -45, 155, 55}, 30, 30, {0, 0, 30, 30}},
    };
    ScratchDir dir("cells");
    for (const int bpp : {24, 8}) {
        const std::string path = dir.Write("cells" + std::to_string(bpp) + ".bmp", Encoded(imagetest::patternDib(10, 5, bpp)));
        for (const bool inMemory : {false, true}) {
            TSatObj sat(path, inMemory);
            ASSERT_EQ(sat.Width, 10);
            ASSERT_EQ(sat.Height, 5);
            sat.SetExtents({0, 0, 10 * kDegree, 5 * kDegree});
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(bpp) + " bits" + (inMemory ? ", in memory" : ""));
                Canvas canvas(c.canvasW, c.canvasH);
                sat.Draw(canvas.canvas(), c.view, 1, c.screen);
                ExpectDrawnLike(canvas, path, c.screen, 0, &c.drawn);
            }
        }
    }
}

// ---- How a BMP stores its pixels ----------------------------------------------------------------

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}
std::vector<std::uint8_t> Bmp24(std::int32_t w, std::int32_t h) { return Encoded(imagetest::patternDib(w, h, 24)); }
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> b, std::size_t n) {
    b.resize(n);
    return b;
}
std::vector<std::uint8_t> Bmp8(std::int32_t w, std::int32_t h) { return Encoded(imagetest::patternDib(w, h, 8)); }

std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    Put32(b, at, v);
    return b;
}


// An 8-bit BMP of run-length data (BI_RLE8) with the fixtures' 16-colour palette.
std::vector<std::uint8_t> Rle8Bmp(std::int32_t w, std::int32_t h, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> b(54 + 64, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, 54 + 64);
    Put32(b, 14, 40);
    Put32(b, 18, std::uint32_t(w));
    Put32(b, 22, std::uint32_t(h));
    Put16(b, 26, 1);
    Put16(b, 28, 8);
    Put32(b, 30, 1);  // BI_RLE8
    Put32(b, 34, std::uint32_t(data.size()));
    Put32(b, 46, 16);
    for (int i = 0; i < 16; ++i) {
        const COLORREF c = imagetest::patternPalette(i);
        b[54 + 4 * std::size_t(i)] = GetBValue(c);
        b[55 + 4 * std::size_t(i)] = GetGValue(c);
        b[56 + 4 * std::size_t(i)] = GetRValue(c);
    }
    b.insert(b.end(), data.begin(), data.end());
    Put32(b, 2, std::uint32_t(b.size()));
    return b;
}

// Run-length data as an encoder writes it for palette images: three or more equal pixels as a
// run, other stretches of three or more as an absolute block padded to 16 bits, the rest as short
// runs; an end of line after each row (bottom row first), then the end of the picture.
std::vector<std::uint8_t> EncodeRle8(const std::vector<std::vector<std::uint8_t>>& rowsTopFirst) {
    std::vector<std::uint8_t> d;
    for (auto row = rowsTopFirst.rbegin(); row != rowsTopFirst.rend(); ++row) {
        const std::vector<std::uint8_t>& r = *row;
        std::size_t x = 0;
        while (x < r.size()) {
            std::size_t run = 1;
            while (x + run < r.size() && run < 255 && r[x + run] == r[x]) ++run;
            if (run >= 3) {
                d.insert(d.end(), {std::uint8_t(run), r[x]});
                x += run;
                continue;
            }
            std::size_t n = 0;  // a stretch without three equal pixels in a row
            while (x + n < r.size() && n < 255 &&
                   !(x + n + 2 < r.size() && r[x + n] == r[x + n + 1] && r[x + n] == r[x + n + 2]))
                ++n;
            if (n >= 3) {
                d.insert(d.end(), {0, std::uint8_t(n)});
                d.insert(d.end(), r.begin() + std::ptrdiff_t(x), r.begin() + std::ptrdiff_t(x + n));
                if (n % 2) d.push_back(0);
            } else {
                for (std::size_t k = 0; k < n; ++k) d.insert(d.end(), {1, r[x + k]});
            }
            x += n;
        }
        d.insert(d.end(), {0, 0});
    }
    d.insert(d.end(), {0, 1});
    return d;
}

// A 16-bit 5-6-5 BMP with a V4 (108) or V5 (124-byte) header: the masks are the header's fields
// at bytes 40 to 51, and the rows follow the header.
std::vector<std::uint8_t> Rgb565WithHeader(std::uint32_t headerSize) {
    const std::vector<std::uint8_t> plain = Encoded(imagetest::patternDib(9, 5, 16, Format16::Rgb565));
    // The 40-byte header, the three masks after it, then the rows.
    std::vector<std::uint8_t> b(plain.begin(), plain.begin() + 54 + 12);
    b.resize(14 + headerSize, 0);
    Put32(b, 14, headerSize);
    Put32(b, 10, 14 + headerSize);
    b.insert(b.end(), plain.begin() + 66, plain.end());
    Put32(b, 2, std::uint32_t(b.size()));
    return b;
}

TEST(TSatObjDraw, StorageTableAgainstPillow) {
    if (!imagetest::pillowAvailable()) GTEST_SKIP() << "Pillow is not installed";
    std::vector<std::vector<std::uint8_t>> rows(7, std::vector<std::uint8_t>(13));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < 13; ++x) rows[y][x] = std::uint8_t(y < 2 ? 3 + y : x < 5 + y ? (x * y) % 16 : 9);
    const struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int tolerance;
    } cases[] = {
        {"rle8.bmp", ReadBytes(ImageFixture("rle8.bmp")), 0},
        {"encoded_rle8.bmp", Rle8Bmp(13, 7, EncodeRle8(rows)), 0},
        {"rgb565_v4.bmp", Rgb565WithHeader(108), 4},
        {"rgb565_v5.bmp", Rgb565WithHeader(124), 4},
    };
    ScratchDir dir("storage");
    for (const Case& c : cases) {
        const std::string path = dir.Write(c.name, c.bytes);
        PillowImage pil;
        ASSERT_TRUE(imagetest::pillowDecode(path, pil)) << c.name;
        for (const bool inMemory : {false, true}) {
            TSatObj sat(path, inMemory);
            ASSERT_EQ(sat.Width, pil.width) << c.name;
            ASSERT_EQ(sat.Height, pil.height) << c.name;
            PlaceOneDegreePerPixel(sat);
            for (const RECT r : {RECT{2, 1, 2 + pil.width, 1 + pil.height}, RECT{1, 3, 1 + 3 * pil.width, 3 + 2 * pil.height}}) {
                SCOPED_TRACE(std::string(c.name) + (inMemory ? " in memory" : " asked to stream"));
                Canvas canvas(3 * pil.width + 4, 2 * pil.height + 4);
                sat.Draw(canvas.canvas(), kWholeWorld, 1, r);
                ExpectDrawnLike(canvas, path, r, c.tolerance);
            }
        }
    }
}

// Run-length data that reaches past its row or past the picture is cut there; data that ends
// before the picture leaves nothing to draw. Whatever it holds, nothing is read or written
// outside the picture.
TEST(TSatObjHostile, RunLengthDataIsCutAtTheEdgesOfItsRowAndPicture) {
    ScratchDir dir("rle");
    const std::vector<std::uint8_t> data = {
        200, 1, 0, 0,                   // bottom row: a run of 200 in a row of 4, cut
        0, 6, 2, 3, 2, 3, 2, 3, 0, 0,   // an absolute block of 6 in a row of 4, cut
        3, 4, 0, 2, 200, 200,           // three pixels, then a jump far past the picture
        7, 7, 0, 0, 0, 1};
    const std::string path = dir.Write("cut.bmp", Rle8Bmp(4, 3, data));
    for (const bool inMemory : {false, true}) {
        TSatObj sat(path, inMemory);
        ASSERT_EQ(sat.Width, 4);
        PlaceOneDegreePerPixel(sat);
        Canvas canvas(4, 3);
        sat.Draw(canvas.canvas(), kWholeWorld, 1, RECT{0, 0, 4, 3});
        const auto p = imagetest::patternPalette;
        const COLORREF want[3][4] = {{p(4), p(4), p(4), p(0)}, {p(2), p(3), p(2), p(3)}, {p(1), p(1), p(1), p(1)}};
        for (std::int32_t y = 0; y < 3; ++y)
            for (std::int32_t x = 0; x < 4; ++x) EXPECT_EQ(canvas.At(x, y), want[y][x]) << x << ", " << y;
    }
    const std::vector<std::vector<std::uint8_t>> broken = {
        {5, 1, 0},                  // ends inside a pair
        {5, 1, 0, 0},               // one row of three, and no more data
        {0, 200, 1, 2, 3},          // an absolute block longer than the data
        {0, 2, 9},                  // a jump without its offsets
    };
    for (const auto& b : broken) {
        TimeLimit limit(20);
        const std::string cut = dir.Write("broken.bmp", Rle8Bmp(4, 3, b));
        for (const bool inMemory : {false, true}) {
            TSatObj sat(cut, inMemory);
            PlaceOneDegreePerPixel(sat);
            Canvas canvas(6, 5);
            sat.Draw(canvas.canvas(), kWholeWorld, 1, RECT{0, 0, 4, 3});
            EXPECT_EQ(canvas.NotWhite(), 0);
        }
    }
}

TEST(TSatObjHostile, CompressionsNoReaderDecodesAreRefusedWithTheirName) {
    ScratchDir dir("compression");
    const struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"JPEG data", Patched(Bmp24(8, 4), 30, 4), "BMP compression 4 (JPEG) at 24 bits"},
        {"PNG data", Patched(Bmp24(8, 4), 30, 5), "BMP compression 5 (PNG)"},
        {"RLE8 at 24 bits", Patched(Bmp24(8, 4), 30, 1), "BMP compression 1 (RLE8) at 24 bits"},
        {"masks at 8 bits", Patched(Bmp8(8, 4), 30, 3), "BMP compression 3 (BITFIELDS) at 8 bits"},
        // The pixels where the masks would be: 24 bits take only the usual masks.
        {"other masks at 24 bits", Patched(Bmp24(8, 4), 30, 3), "BMP compression 3 (BITFIELDS) at 24 bits"},
        {"unknown value", Patched(Bmp8(8, 4), 30, 77), "BMP compression 77 (unknown)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("packed.bmp", c.bytes);
        for (const bool inMemory : {false, true}) {
            try {
                TSatObj sat(path, inMemory);
                ADD_FAILURE() << "accepted";
            } catch (const EImageFormat& e) {
                EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            }
        }
    }
}

// The file as named is drawn; another case of the name only when that one is missing.
TEST(TSatObjMemory, ExactNameFirstAnotherCaseOnlyWhenItIsMissing) {
    ScratchDir dir("case");
    Dib red = imagetest::patternDib(4, 4, 24), blue = red;
    for (std::int32_t y = 0; y < 4; ++y) red.fillRow(y, 0, 4, RGB(255, 0, 0)), blue.fillRow(y, 0, 4, RGB(0, 0, 255));
    dir.Write("img.bmp", Encoded(red));
    dir.Write("IMG.BMP", Encoded(blue));
    dir.Write("only.bmp", Encoded(red));
    const struct Case {
        const char* name;
        COLORREF drawn;
    } cases[] = {{"img.bmp", RGB(255, 0, 0)}, {"IMG.BMP", RGB(0, 0, 255)}, {"ONLY.BMP", RGB(255, 0, 0)}};
    for (const Case& c : cases)
        for (const bool inMemory : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (inMemory ? " in memory" : " streamed"));
            TSatObj sat(dir.Path(c.name), inMemory);
            PlaceOneDegreePerPixel(sat);
            Canvas canvas(4, 4);
            sat.Draw(canvas.canvas(), kWholeWorld, 1, RECT{0, 0, 4, 4});
            EXPECT_EQ(canvas.At(1, 1), c.drawn);
        }
}

std::string CaseFixture(const std::string& name) { return DataPath("raster/bmp/" + name); }

// Every depth and layout the BMP reader decodes is drawn, streamed and from memory, as Pillow
// shows it: 1, 4 and 8 bits with their palettes, 16 bits 5-5-5 and 5-6-5, 24 bits bottom-up and
// top-down and marked with the usual colour masks, 32 bits as Pillow saves RGBA (the alpha byte not
// shown), with colour masks and marked with masks that are all 0, run-length
// data and the OS/2 core header; and each with filler bytes between its colour table and pixels,
// read from where the header says the pixels start.
TEST(TSatObjDraw, EveryDepthTheReaderDecodesIsDrawnLikePillow) {
    if (!imagetest::pillowAvailable()) GTEST_SKIP() << "Pillow is not installed";
    const struct Case {
        std::string path;
        int tolerance;  // Pillow widens 5-bit channels its own way
    } cases[] = {
        {ImageFixture("pillow_1.bmp"), 0},          {CaseFixture("depth1.bmp"), 0},
        {ImageFixture("four_bit.bmp"), 0},          {CaseFixture("depth4.bmp"), 0},
        {ImageFixture("rle4.bmp"), 0},              {CaseFixture("depth8.bmp"), 0},
        {ImageFixture("rle8.bmp"), 0},              {CaseFixture("rgb555_16.bmp"), 4},
        {ImageFixture("rgb565.bmp"), 4},            {CaseFixture("pillow_24.bmp"), 0},
        {ImageFixture("topdown_24.bmp"), 0},        {CaseFixture("rgba_32.bmp"), 0},
        {CaseFixture("bitfields_32.bmp"), 0},       {ImageFixture("bitfields32_v5.bmp"), 0},
        {CaseFixture("bitfields_24.bmp"), 0},       {CaseFixture("bitfields_32_no_masks.bmp"), 0},
        {CaseFixture("gap_bitfields_24.bmp"), 0},   {CaseFixture("gap_bitfields_32_no_masks.bmp"), 0},
        {ImageFixture("bitfields32_xbgr_v4.bmp"), 0}, {ImageFixture("os2_core4.bmp"), 0},
        {CaseFixture("gap_depth1.bmp"), 0},         {CaseFixture("gap_depth4.bmp"), 0},
        {CaseFixture("gap_depth8.bmp"), 0},         {CaseFixture("gap_rgb555_16.bmp"), 4},
        {CaseFixture("gap_pillow_24.bmp"), 0},      {CaseFixture("gap_rgba_32.bmp"), 0},
        {CaseFixture("gap_bitfields_32.bmp"), 0},
    };
    ScratchDir dir("depths");
    for (const Case& c : cases) {
        const std::string name = std::filesystem::path(c.path).filename().string();
        const std::string path = dir.Write(name, ReadBytes(c.path));
        PillowImage pil;
        ASSERT_TRUE(imagetest::pillowDecode(path, pil)) << name;
        TScopedMessageRecorder recorder;
        for (const bool inMemory : {false, true}) {
            TSatObj sat(path, inMemory);
            ASSERT_EQ(sat.Width, pil.width) << name;
            ASSERT_EQ(sat.Height, pil.height) << name;
            EXPECT_EQ(sat.WholeRows, pil.height) << name;
            PlaceOneDegreePerPixel(sat);
            for (const RECT r : {RECT{3, 2, 3 + pil.width, 2 + pil.height}, RECT{1, 1, 1 + 3 * pil.width, 1 + 2 * pil.height},
                                 RECT{2, 4, 2 + pil.width / 2 + 2, 4 + pil.height / 2 + 2}}) {
                SCOPED_TRACE(name + (inMemory ? " in memory" : " streamed") + " at " + std::to_string(r.left) + "," +
                             std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom));
                Canvas canvas(3 * pil.width + 6, 2 * pil.height + 6);
                sat.Draw(canvas.canvas(), kWholeWorld, 1, r);
                ExpectDrawnLike(canvas, path, r, c.tolerance);
            }
        }
        EXPECT_EQ(recorder.beepCount, 0u) << name;
    }
}

// A file cut short keeps the rows it holds whole (the bottom ones of a bottom-up file), drawn as
// Pillow draws those rows of the whole file, and says what it lacks; the rows it lacks stay
// unpainted. One that holds no whole row has nothing to show.
TEST(TSatObjHostile, AFileCutShortDrawsTheRowsItHoldsWhole) {
    if (!imagetest::pillowAvailable()) GTEST_SKIP() << "Pillow is not installed";
    const struct Case {
        const char* cut;
        const char* whole;  // the same file uncut
        std::int32_t wholeRows;
        const char* shortfall;
        int tolerance;
    } cases[] = {
        {"cut_24.bmp", "pillow_24.bmp", 3, "it holds 94 of its 195 bytes of pixel data", 0},
        {"cut_16.bmp", "rgb555_16.bmp", 3, "it holds 65 of its 138 bytes of pixel data", 4},
        {"cut_24_six_bytes.bmp", "pillow_24.bmp", 0, "it holds 6 of its 195 bytes of pixel data", 0},
        // A JPEG keeps the rows decoded before its data end: the top ones.
        {"cut_baseline.jpg", "whole_baseline.jpg", 14, "its data end after 14 whole rows of its 48", 2},
    };
    ScratchDir dir("cut");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut);
        const std::string path = dir.Write(c.cut, ReadBytes(CaseFixture(c.cut)));
        PillowImage pil;
        ASSERT_TRUE(imagetest::pillowDecode(CaseFixture(c.whole), pil));
        const bool jpeg = std::string(c.cut).ends_with(".jpg");
        for (const bool inMemory : {false, true}) {
            TSatObj sat(path, inMemory);
            ASSERT_EQ(sat.Width, pil.width);
            ASSERT_EQ(sat.Height, pil.height);
            EXPECT_EQ(sat.WholeRows, c.wholeRows);
            EXPECT_EQ(sat.Shortfall, c.shortfall);
            PlaceOneDegreePerPixel(sat);
            Canvas canvas(pil.width + 4, pil.height + 4);
            sat.Draw(canvas.canvas(), kWholeWorld, 1, RECT{2, 2, 2 + pil.width, 2 + pil.height});
            for (std::int32_t y = 0; y < pil.height; ++y)
                for (std::int32_t x = 0; x < pil.width; ++x) {
                    const bool held = jpeg ? y < c.wholeRows : y >= pil.height - c.wholeRows;
                    const COLORREF want = held ? pil.at(x, y) : kWhite;
                    EXPECT_LE(imagetest::channelDiff(canvas.At(2 + x, 2 + y), want), c.tolerance)
                        << x << ", " << y << (inMemory ? " in memory" : " streamed");
                }
        }
    }
}

// The peak resident memory of the process so far.
long PeakKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Files of a few hundred bytes that claim 16384 x 16384 pixels, which Pillow refuses as
// decompression bombs: refused at once, before their picture takes any memory.
TEST(TSatObjHostile, SmallFilesClaimingHugePicturesAreRefusedQuickly) {
    const struct Case {
        const char* name;
        const char* says;
    } cases[] = {
        {"bomb_rle8.bmp", "RLE data is too short"},
        {"bomb_progressive.jpg", "JPEG data is too short"},
        {"bomb_baseline.jpg", "JPEG data is too short"},
    };
    ScratchDir dir("bombs");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimeLimit limit(20);
        const std::string path = dir.Write(c.name, ReadBytes(CaseFixture(c.name)));
        const auto start = std::chrono::steady_clock::now();
        const long peakBefore = PeakKilobytes();
        TSatObj sat(path, true);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 0.5);
        EXPECT_LT(PeakKilobytes() - peakBefore, 64 * 1024);  // the picture would take 256 MiB to 1 GiB
        ASSERT_TRUE(sat.Image);
        EXPECT_EQ(sat.Image->Size(), 0);  // no picture was laid out
        EXPECT_EQ(sat.Width, 0);
        EXPECT_NE(sat.Problem.find(c.says), std::string::npos) << sat.Problem;
    }
    // Run-length codes that do reach every pixel (deltas over every row) hold their picture of
    // holes: it is decoded, all of it index 0.
    TimeLimit limit(20);
    const std::string holes = dir.Write("holes_rle8.bmp", ReadBytes(CaseFixture("holes_rle8.bmp")));
    TSatObj sat(holes, true);
    ASSERT_EQ(sat.Width, 8192);
    ASSERT_EQ(sat.Height, 8192);
    sat.SetExtents({0, 0, 10 * kDegree, 10 * kDegree});
    Canvas canvas(20, 20);
    sat.Draw(canvas.canvas(), kWholeWorld, 1, RECT{0, 0, 20, 20});
    EXPECT_EQ(canvas.Count(RGB(5, 0, 17)), 400);  // palette entry 0 of the file
}

TEST(TSatObjDraw, GifAndJpegDecodedIntoMemoryLikePillow) {
    if (!imagetest::pillowAvailable()) GTEST_SKIP() << "Pillow is not installed";
    struct Case {
        const char* fixture;
        const char* as;  // lower-case names in a lower-case folder
        int tolerance;
    } cases[] = {
        {"interlaced_transparent.gif", "sub dir/picture.gif", 0},
        {"colour.jpg", "sub dir/photo.jpg", 3},
        {"grey.jpg", "sub dir/grey.jpg", 1},  // grey-scale: 8 bits with a grey palette
    };
    ScratchDir dir("decoded");
    std::filesystem::create_directories(dir.Path("sub dir"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string path = dir.Write(c.as, ReadBytes(ImageFixture(c.fixture)));
        PillowImage pil;
        ASSERT_TRUE(imagetest::pillowDecode(path, pil));
        TSatObj sat(path, false);  // asked to stream: these formats are decoded all the same
        EXPECT_EQ(sat.InMemory, 1);
        ASSERT_TRUE(sat.Image);
        EXPECT_GT(sat.Image->Size(), 54);
        ASSERT_EQ(sat.Width, pil.width);
        ASSERT_EQ(sat.Height, pil.height);
        PlaceOneDegreePerPixel(sat);
        const RECT r{2, 3, 2 + pil.width, 3 + pil.height};
        Canvas canvas(pil.width + 6, pil.height + 6);
        sat.Draw(canvas.canvas(), kWholeWorld, 1, r);
        ExpectDrawnLike(canvas, path, r, c.tolerance);

        // Connecting the theme asks for streaming: the image stays in memory and still draws.
        sat.SetInMemory(false);
        EXPECT_EQ(sat.InMemory, 1);
        ASSERT_TRUE(sat.Image);
        Canvas again(pil.width + 6, pil.height + 6);
        sat.Draw(again.canvas(), kWholeWorld, 1, r);
        ExpectDrawnLike(again, path, r, c.tolerance);
    }
}

// A decoded picture is held as the BMP file that EncodeBmp writes of it, byte for byte, whichever
// way it was put there (JPEG rows decoded in place, GIF and run-length BMP pictures copied once).
TEST(TSatObjMemory, MemoryImageIsTheBmpFileOfTheDecodedPicture) {
    ScratchDir dir("held");
    const struct Case {
        const char* fixture;
        const char* as;
    } cases[] = {{"colour.jpg", "a.jpg"}, {"grey.jpg", "b.jpg"}, {"cmyk.jpg", "c.jpg"}, {"progressive.jpg", "d.jpg"},
                 {"interlaced_transparent.gif", "e.gif"}, {"rle8.bmp", "f.bmp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::vector<std::uint8_t> file = ReadBytes(ImageFixture(c.fixture));
        Dib picture;
        ASSERT_TRUE(DecodeImage(file, picture));
        std::vector<std::uint8_t> want;
        ASSERT_TRUE(EncodeBmp(picture, want));
        TSatObj sat(dir.Write(c.as, file), true);
        ASSERT_TRUE(sat.Image);
        const std::vector<std::uint8_t> held = sat.Image->Bytes();
        EXPECT_TRUE(held == want) << held.size() << " bytes instead of " << want.size();
    }
}

// ---- Snapping and the reads of a streamed file -------------------------------------------------

// A file stream whose reads and seeks are counted, for TSatObj::OpenFile.
struct CountedFile : TStream {
    struct Counts {
        std::int64_t opens = 0, reads = 0, seeks = 0, bytes = 0;
    };
    TFileStream file;
    Counts& counts;
    CountedFile(const AnsiString& name, Counts& c) : file(name, fmOpenRead | fmShareDenyNone), counts(c) { ++c.opens; }
    std::int64_t Read(void* b, std::int64_t n) override {
        ++counts.reads;
        const std::int64_t got = file.Read(b, n);
        counts.bytes += got;
        return got;
    }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t o, int origin) override {
        ++counts.seeks;
        return file.Seek(o, origin);
    }
    std::int64_t Size() override { return file.Size(); }
};

void Count(TSatObj& sat, CountedFile::Counts& counts) {
    sat.OpenFile = [&counts](const AnsiString& name) { return std::make_unique<CountedFile>(name, counts); };
}

TEST(TSatObjDraw, ViewEdgeInsideAPixelDrawsThatWholePixelWithOneReadPerRow) {
    ScratchDir dir("snap");
    const Dib picture = imagetest::patternDib(10, 10, 24);
    const std::string path = dir.Write("ten.bmp", Encoded(picture));
    TSatObj sat(path, false);
    sat.SetExtents({0, 0, 10 * kDegree, 10 * kDegree});
    CountedFile::Counts counts;
    Count(sat, counts);
    Canvas canvas(110, 110);
    // The view's left edge at 2.5 degrees: source column 2 is drawn whole, from x = 20.
    const RECT view{2500000, 100 * kDegree, 100 * kDegree, -100 * kDegree};
    sat.Draw(canvas.canvas(), view, 1, RECT{0, 0, 100, 100});
    EXPECT_EQ(canvas.At(19, 50), kWhite);
    EXPECT_EQ(canvas.At(20, 0), picture.pixel(2, 0));
    EXPECT_NE(canvas.At(20, 50), kWhite);
    // One open; the header is one seek and one read; then one seek and one read per source row.
    EXPECT_EQ(counts.opens, 1);
    EXPECT_EQ(counts.reads, 1 + 10);
    EXPECT_EQ(counts.seeks, 1 + 10);
    // Each row read holds the columns drawn and no more: source columns 2 to 9, all of them, each
    // ten canvas pixels wide.
    EXPECT_EQ(counts.bytes, 54 + 10 * 8 * 3);
    EXPECT_EQ(canvas.At(99, 99), picture.pixel(9, 9));
    EXPECT_EQ(canvas.At(100, 50), kWhite);
    EXPECT_EQ(canvas.At(50, 100), kWhite);

    // An image outside the view opens nothing.
    counts = {};
    sat.Draw(canvas.canvas(), RECT{20 * kDegree, 30 * kDegree, 30 * kDegree, 20 * kDegree}, 1, RECT{0, 0, 100, 100});
    EXPECT_EQ(counts.opens, 0);
    EXPECT_EQ(counts.reads, 0);
}

TEST(TSatObjDraw, ZoomedIntoALargeFileReadsOnlyTheRowsItDraws) {
    ScratchDir dir("large");
    Dib picture;
    ASSERT_TRUE(picture.allocate(1000, 1000, 24));
    for (std::int32_t y = 0; y < 1000; ++y)
        for (std::int32_t x = 0; x < 1000; ++x) picture.setPixel(x, y, RGB(x & 255, y & 255, (x ^ y) & 255));
    const std::string path = dir.Write("large.bmp", Encoded(picture));
    TSatObj sat(path, false);
    PlaceOneDegreePerPixel(sat);
    CountedFile::Counts counts;
    Count(sat, counts);
    // Columns 500..509 and rows 490..499 from the top (y from 500 to 510 degrees north).
    const RECT view{500 * kDegree, 510 * kDegree, 510 * kDegree, 500 * kDegree};
    // The whole image lands on 10 canvas pixels per image pixel.
    const RECT screen{-5000, -4900, 5000, 5100};
    Canvas canvas(100, 100);
    sat.Draw(canvas.canvas(), view, 1, screen);
    EXPECT_LE(counts.reads, 1 + 10);
    EXPECT_LE(counts.bytes, 54 + 10 * 10 * 3);
    // Canvas pixel 50 (its centre 50.5 canvas pixels, 5.05 source pixels in) shows source pixel
    // 505 across, 495 down; 9 shows 500 and 10 shows 501.
    EXPECT_EQ(canvas.At(50, 50), picture.pixel(505, 495));
    EXPECT_EQ(canvas.At(9, 9), picture.pixel(500, 490));
    EXPECT_EQ(canvas.At(10, 10), picture.pixel(501, 491));
    EXPECT_EQ(canvas.At(99, 99), picture.pixel(509, 499));
}

// Each canvas pixel shows the image pixel that its centre lies in, found through the image's
// unrounded place in the view: the same as an independent nearest-neighbour resampling that
// walks from each pixel centre to the world and into the image (as gdalwarp -r near does over the
// view's rectangle), at fractional zooms in and out and with the image's edges inside canvas
// pixels.
TEST(TSatObjDraw, PixelCentresMapThroughTheUnroundedPlaceOfTheImage) {
    const Dib picture = imagetest::patternDib(13, 9, 24);
    ScratchDir dir("centres");
    const std::string path = dir.Write("centres.bmp", Encoded(picture));
    constexpr double kCell = 500000;  // micro-degrees per image pixel
    const struct Case {
        const char* name;
        double perCell;           // canvas pixels per image pixel
        double viewLeft, viewTop;  // micro-degrees
    } cases[] = {
        {"zoomed in 2.37 times", 2.37, 987654, 5123457},
        {"zoomed in 3.5 times", 3.5, 1100000, 4800000},
        {"zoomed out to 0.43", 0.43, -4321987, 9876543},
        {"zoomed out to 0.77", 0.77, -1234567, 7654321},
    };
    const std::int32_t imageLeft = 1234567, imageTop = 5432109;
    for (const bool inMemory : {false, true}) {
        TSatObj sat(path, inMemory);
        sat.SetExtents({imageLeft, imageTop - 9 * std::int32_t(kCell), imageLeft + 13 * std::int32_t(kCell), imageTop});
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (inMemory ? ", in memory" : ", streamed"));
            const double zoom = c.perCell / kCell;  // canvas pixels per micro-degree
            constexpr std::int32_t cw = 40, ch = 30;
            const RECT view{std::int32_t(c.viewLeft), std::int32_t(c.viewTop), std::int32_t(c.viewLeft + cw / zoom),
                            std::int32_t(c.viewTop - ch / zoom)};
            const TScreenRect screen{(sat.Left - c.viewLeft) * zoom, (c.viewTop - sat.Top) * zoom,
                                     (sat.Right - c.viewLeft) * zoom, (c.viewTop - sat.Bottom) * zoom};
            Canvas canvas(cw, ch);
            sat.Draw(canvas.canvas(), view, 1, screen);
            int bad = 0, shown = 0;
            for (std::int32_t y = 0; y < ch; ++y)
                for (std::int32_t x = 0; x < cw; ++x) {
                    // The centre of the canvas pixel in the world, then in the image.
                    const double X = c.viewLeft + (x + 0.5) / zoom, Y = c.viewTop - (y + 0.5) / zoom;
                    const double col = std::floor((X - sat.Left) / kCell), row = std::floor((sat.Top - Y) / kCell);
                    const bool inside = col >= 0 && col < 13 && row >= 0 && row < 9;
                    const COLORREF want = inside ? picture.pixel(std::int32_t(col), std::int32_t(row)) : kWhite;
                    shown += inside;
                    if (canvas.At(x, y) != want && bad++ < 5)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows 0x" << std::hex << canvas.At(x, y)
                                      << " instead of 0x" << want;
                }
            EXPECT_EQ(bad, 0);
            EXPECT_GT(shown, 0);
        }
    }
}

// ---- Memory and streaming ----------------------------------------------------------------------

TEST(TSatObjMemory, BmpSwitchesBetweenStreamingAndMemory) {
    ScratchDir dir("switch");
    const std::string path = dir.Write("pic.bmp", ReadBytes(ImageFixture("pillow_24.bmp")));
    TSatObj sat(path, false);
    EXPECT_EQ(sat.InMemory, 0);
    EXPECT_FALSE(sat.Image);
    sat.SetInMemory(true);  // decoded again: never a released image
    ASSERT_TRUE(sat.Image);
    EXPECT_EQ(sat.Image->Size(), std::int64_t(ReadBytes(path).size()));
    PlaceOneDegreePerPixel(sat);
    std::filesystem::remove(path);  // drawn from memory now
    Canvas canvas(20, 12);
    sat.Draw(canvas.canvas(), kWholeWorld, 1, RECT{0, 0, 13, 7});
    EXPECT_GT(canvas.NotWhite(), 80);
    sat.SetInMemory(false);
    EXPECT_FALSE(sat.Image);
    Canvas none(20, 12);
    sat.Draw(none.canvas(), kWholeWorld, 1, RECT{0, 0, 13, 7});
    EXPECT_EQ(none.NotWhite(), 0);
}

TEST(TSatObjMemory, MissingFileIsOneByOneAndDrawsNothing) {
    TSatObj sat("/nonexistent/folder/none.bmp", true);
    EXPECT_EQ(sat.Width, 1);
    EXPECT_EQ(sat.Height, 1);
    sat.SetExtents({0, 0, kDegree, kDegree});
    Canvas canvas(10, 10);
    sat.Draw(canvas.canvas(), kWholeWorld, 1, RECT{0, 0, 10, 10});
    EXPECT_EQ(canvas.NotWhite(), 0);
}

// ---- The saved image ---------------------------------------------------------------------------

std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

TEST(TSatObjSave, TwentyFourBitsSavedAsFiveFiveFiveThatPillowAndOurRowReaderAgreeOn) {
    if (!imagetest::pillowAvailable()) GTEST_SKIP() << "Pillow is not installed";
    ScratchDir dir("save");
    const std::string source = dir.Write("photo.jpg", ReadBytes(ImageFixture("colour.jpg")));
    TSatObj sat(source, true);
    sat.SetExtents({-1500000, 2 * kDegree, 10 * kDegree, 50 * kDegree});
    Dib original;
    ASSERT_TRUE(DecodeBmp(std::span<const std::uint8_t>(sat.Image->Memory(), std::size_t(sat.Image->Size())), original));
    ASSERT_EQ(original.bitsPerPixel, 24);

    TSatObj::SaveSatImage(sat, dir.Path("out.img"));
    const std::vector<std::uint8_t> saved = ReadBytes(dir.Path("out.BMP"));
    ASSERT_GE(saved.size(), 54u);
    EXPECT_EQ(saved[28], 16);                   // biBitCount
    EXPECT_EQ(U32At(saved, 30), 0u);            // BI_RGB: 5-5-5
    EXPECT_EQ(U32At(saved, 10), 54u);           // the rows start where the header says
    const std::vector<std::uint8_t> zix = ReadBytes(dir.Path("out.ZIX"));
    EXPECT_EQ(std::string(zix.begin(), zix.end()), "-1.500000,2.000000,10.000000,50.000000\r\n");

    // Pillow reads the 5-5-5 quantised picture.
    PillowImage pil;
    ASSERT_TRUE(imagetest::pillowDecode(dir.Path("out.BMP"), pil));
    ASSERT_EQ(pil.width, original.width);
    ASSERT_EQ(pil.height, original.height);
    int bad = 0;
    for (std::int32_t y = 0; y < pil.height; ++y)
        for (std::int32_t x = 0; x < pil.width; ++x) {
            const COLORREF a = pil.at(x, y), b = original.pixel(x, y);
            bad += (GetRValue(a) >> 3) != (GetRValue(b) >> 3) || (GetGValue(a) >> 3) != (GetGValue(b) >> 3) ||
                   (GetBValue(a) >> 3) != (GetBValue(b) >> 3);
        }
    EXPECT_EQ(bad, 0);

    // Streamed back, our 16-bit row reader shows the same picture as Pillow.
    TSatObj back(dir.Path("out.BMP"), false);
    ASSERT_EQ(back.Width, pil.width);
    PlaceOneDegreePerPixel(back);
    const RECT r{1, 1, 1 + pil.width, 1 + pil.height};
    Canvas canvas(pil.width + 4, pil.height + 4);
    back.Draw(canvas.canvas(), kWholeWorld, 1, r);
    ExpectDrawnLike(canvas, dir.Path("out.BMP"), r, 4);
}

TEST(TSatObjSave, WithoutAMemoryImageNothingIsWrittenAndTheSaveFails) {
    ScratchDir dir("save_none");
    const std::string source = dir.Write("pic.bmp", ReadBytes(ImageFixture("pillow_24.bmp")));
    TSatObj sat(source, false);
    sat.SetExtents({0, 0, kDegree, kDegree});
    EXPECT_THROW(TSatObj::SaveSatImage(sat, dir.Path("copy")), EInvalidGraphic);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("copy.BMP")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("copy.ZIX")));
}

// ---- Hostile files -----------------------------------------------------------------------------

TEST(TSatObjHostile, FilesDrawNothingOrWhatTheyHoldAndNeverHang) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool drawsSomething;
    };
    std::vector<std::uint8_t> truncated = Bmp24(40, 30);
    truncated.resize(54 + 40 * 3 * 10 + 17);  // ten whole rows (the bottom ones) and a bit
    std::vector<std::uint8_t> topDown = Patched(Bmp24(40, 30), 22, std::uint32_t(-30));
    const Case cases[] = {
        {"empty", {}, false},
        {"one byte", {'B'}, false},
        {"header only", Cut(Bmp24(40, 30), 54), false},
        {"bad signature", Patched(Bmp24(40, 30), 0, 0x4D41), false},
        {"info header past the end", Patched(Bmp24(40, 30), 14, 0xFFFFFFF0u), false},
        {"info header too short", Patched(Bmp24(40, 30), 14, 12), false},
        {"negative width", Patched(Bmp24(40, 30), 18, std::uint32_t(-40)), false},
        {"zero width", Patched(Bmp24(40, 30), 18, 0), false},
        {"huge width", Patched(Bmp24(40, 30), 18, 0x7FFFFFFF), false},
        {"zero height", Patched(Bmp24(40, 30), 22, 0), false},
        {"most negative height", Patched(Bmp24(40, 30), 22, 0x80000000u), false},
        {"top-down", topDown, true},
        {"width and height at the cap, rows missing", Patched(Patched(Bmp24(40, 30), 18, 1u << 20), 22, 1u << 20), false},
        {"palette of 100000 entries", Patched(Bmp8(40, 30), 46, 100000), false},
        {"palette past the end", Cut(Bmp8(40, 30), 300), false},
        {"16-bit data offset past the end", Patched(Encoded(imagetest::patternDib(40, 30, 16)), 10, 0xFFFFFF00u), false},
        {"truncated pixel data", truncated, true},
        {"raw rows marked RLE8: decoded as run-length data", Patched(Bmp8(40, 30), 30, 1), true},
    };
    ScratchDir dir("hostile");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimeLimit limit(20);
        const std::string path = dir.Write("hostile.bmp", c.bytes);
        for (const bool inMemory : {false, true}) {
            TSatObj sat(path, inMemory);
            // Whatever size was read, the image covers 40 x 30 degrees.
            sat.SetExtents({0, 0, 40 * kDegree, 30 * kDegree});
            std::int32_t drawn = 0;
            for (const RECT view : {kWholeWorld, RECT{12500000, 20 * kDegree, 30 * kDegree, 3500000}}) {
                for (const RECT screen : {RECT{0, 0, 40, 30}, RECT{-100, -50, 300, 250}, RECT{0, 0, 0, 0}}) {
                    Canvas canvas(60, 50);
                    sat.Draw(canvas.canvas(), view, 1, screen);
                    drawn += canvas.NotWhite();
                }
            }
            EXPECT_EQ(drawn > 0, c.drawsSomething) << (inMemory ? "in memory" : "streamed");
        }
    }
}

TEST(TSatObjHostile, SizesAndRectanglesThatUsedToSpinTheSnapping) {
    ScratchDir dir("spin");
    const std::string path = dir.Write("pic.bmp", Bmp24(40, 30));
    struct Case {
        const char* name;
        std::int32_t width, height;
        TMicroExtents extents;
    } cases[] = {
        {"negative height", 40, -30, {0, 0, 40 * kDegree, 30 * kDegree}},
        {"negative width", -40, 30, {0, 0, 40 * kDegree, 30 * kDegree}},
        {"step below the coordinates' precision", 2000000000, 2000000000, {-2000000000, -2000000000, 2000000000, 2000000000}},
        {"inverted rectangle", 40, 30, {40 * kDegree, 30 * kDegree, 0, 0}},
        {"empty rectangle", 40, 30, {kDegree, kDegree, kDegree, kDegree}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimeLimit limit(20);
        for (const bool inMemory : {false, true}) {
            TSatObj sat(path, inMemory);
            sat.Width = c.width;
            sat.Height = c.height;
            sat.SetExtents(c.extents);
            Canvas canvas(60, 50);
            for (const RECT view : {kWholeWorld, RECT{12500000, 20 * kDegree, 30 * kDegree, 3500000},
                                    RECT{-1999999999, 1999999999, 1999999999, -1999999999}})
                sat.Draw(canvas.canvas(), view, 1, RECT{0, 0, 40, 30});
        }
    }
}

// A stream that delivers fewer bytes than asked for from the pixel data on (a file cut while it
// is drawn): the rows are not drawn, and nothing escapes Draw.
struct ShortFile : TStream {
    TFileStream file;
    explicit ShortFile(const AnsiString& name) : file(name, fmOpenRead | fmShareDenyNone) {}
    std::int64_t Read(void* b, std::int64_t n) override {
        const bool pixels = file.Position() >= 54;
        return file.Read(b, pixels ? n / 2 : n);
    }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t o, int origin) override { return file.Seek(o, origin); }
    std::int64_t Size() override { return file.Size(); }
};

TEST(TSatObjHostile, ShortReadsOfPixelRowsAreNotDrawn) {
    ScratchDir dir("short");
    TSatObj sat(dir.Write("pic.bmp", Bmp24(40, 30)), false);
    sat.OpenFile = [](const AnsiString& name) { return std::make_unique<ShortFile>(name); };
    PlaceOneDegreePerPixel(sat);
    Canvas canvas(50, 40);
    sat.Draw(canvas.canvas(), kWholeWorld, 1, RECT{0, 0, 40, 30});
    EXPECT_EQ(canvas.NotWhite(), 0);
    // One that raises on reading: caught inside Draw.
    sat.OpenFile = [](const AnsiString&) -> std::unique_ptr<TStream> { throw EReadError("Stream read error"); };
    sat.Draw(canvas.canvas(), kWholeWorld, 1, RECT{0, 0, 40, 30});
    EXPECT_EQ(canvas.NotWhite(), 0);
}

TEST(TSatObjHostile, CorruptGifAndJpegLeaveAnEmptyPictureThatDrawsNothing) {
    ScratchDir dir("corrupt");
    std::vector<std::uint8_t> gif = ReadBytes(ImageFixture("interlaced_transparent.gif"));
    gif.resize(gif.size() / 2);
    std::vector<std::uint8_t> jpeg = ReadBytes(ImageFixture("colour.jpg"));
    jpeg.resize(jpeg.size() / 2);
    for (const auto& [name, bytes] : {std::pair{"cut.gif", gif}, std::pair{"cut.jpg", jpeg},
                                      std::pair{"noise.jpg", std::vector<std::uint8_t>(500, 0x5A)}}) {
        SCOPED_TRACE(name);
        TimeLimit limit(20);
        TSatObj sat(dir.Write(name, bytes), true);
        ASSERT_TRUE(sat.Image);
        EXPECT_EQ(sat.Image->Size(), 0);
        EXPECT_EQ(sat.Width, 0);
        sat.SetExtents({0, 0, kDegree, kDegree});
        Canvas canvas(20, 20);
        sat.Draw(canvas.canvas(), kWholeWorld, 1, RECT{0, 0, 20, 20});
        sat.SetInMemory(false);
        sat.Draw(canvas.canvas(), kWholeWorld, 1, RECT{0, 0, 20, 20});
        EXPECT_EQ(canvas.NotWhite(), 0);
    }
}

}  // namespace
}  // namespace vyn
