/*
 * Checks the BMP encoder and decoder: every supported depth is written and read back pixel for
 * pixel, the written headers are inspected byte by byte, partial writes through WriteBmp are
 * compared with the file of an explicit copy, and bad input must fail without output. Reading is
 * checked against a set of fixture files, whose expected pixels come from the shared pattern
 * helpers or from hexadecimal row strings. When Python's PIL is installed, it serves as a second
 * reader, both of the fixtures and of files written here.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/image/bmp.h"
#include "platform/image/image_test_util.h"

using namespace vyn;
using namespace vyn::imagetest;

namespace {

// Reads a little-endian 32-bit field; the byte at at is the lowest.
std::uint32_t le32(const std::vector<std::uint8_t>& f, std::size_t at) {
    return std::uint32_t(f[at]) | (std::uint32_t(f[at + 1]) << 8) | (std::uint32_t(f[at + 2]) << 16) |
           (std::uint32_t(f[at + 3]) << 24);
}
std::uint16_t le16(const std::vector<std::uint8_t>& f, std::size_t at) {
    return std::uint16_t(f[at] | (f[at + 1] << 8));
}

// One depth to test; format16 is only checked for the 16-bit entries.
struct Depth {
    int bpp;
    Format16 format16;
    const char* name;
};
const Depth kDepths[] = {{1, Format16::Rgb555, "1"},        {4, Format16::Rgb555, "4"},
                         {8, Format16::Rgb555, "8"},        {16, Format16::Rgb555, "16/555"},
                         {16, Format16::Rgb565, "16/565"},  {24, Format16::Rgb555, "24"},
                         {32, Format16::Rgb555, "32"}};

}  // namespace

// Odd widths make the row lengths that need padding to four bytes: 5 pixels at 24 bits are 15
// bytes, stored as 16.
TEST(BmpWrite, RoundTripsEveryDepthAndOddWidthPixelExact) {
    for (const Depth& d : kDepths)
        for (int w : {1, 2, 3, 5, 7, 9, 13, 33})
            for (int h : {1, 4}) {
                SCOPED_TRACE(testing::Message() << d.name << " bits, " << w << " x " << h);
                const Dib src = patternDib(w, h, d.bpp, d.format16);
                std::vector<std::uint8_t> file;
                std::string error;
                ASSERT_TRUE(EncodeBmp(src, file, &error)) << error;
                Dib back;
                ASSERT_TRUE(DecodeBmp(file, back, &error)) << error;
                ASSERT_EQ(back.width, w);
                ASSERT_EQ(back.height, h);
                ASSERT_EQ(back.bitsPerPixel, d.bpp);
                if (d.bpp == 16) {
                    EXPECT_EQ(back.format16, d.format16);
                }
                EXPECT_EQ(back.palette, src.palette);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        ASSERT_EQ(back.rawPixel(x, y), src.rawPixel(x, y)) << x << "," << y;
            }
}

// Header offsets follow the 14-byte file header and the 40-byte info header: size at 2, pixel
// offset at 10, width at 18, height at 22, depth at 28, compression at 30, image size at 34,
// colours used at 46.
TEST(BmpWrite, HeaderFieldsAndBottomUpRows) {
    struct Case {
        int bpp;
        Format16 f;
        std::size_t paletteSize;
        std::uint32_t compression, offBits, colours;
    };
    // offBits is 54 plus 4 bytes per palette entry, so 256 entries give 54 + 1024; 565 uses
    // compression 3 with three 4-byte masks after the header, so 54 + 12.
    const Case cases[] = {
        {8, Format16::Rgb555, 256, 0, 54 + 1024, 256},
        {8, Format16::Rgb555, 5, 0, 54 + 20, 5},
        {4, Format16::Rgb555, 16, 0, 54 + 64, 16},
        {1, Format16::Rgb555, 2, 0, 54 + 8, 2},
        {16, Format16::Rgb555, 0, 0, 54, 0},
        {16, Format16::Rgb565, 0, 3, 54 + 12, 0},
        {24, Format16::Rgb555, 0, 0, 54, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bits, palette " << c.paletteSize);
        Dib d = patternDib(5, 3, c.bpp, c.f);
        // Shrinking the palette shows that only the entries present are written and counted, down
        // to 5 at 8 bits.
        d.palette.resize(c.paletteSize);
        std::vector<std::uint8_t> f;
        ASSERT_TRUE(EncodeBmp(d, f));
        // The Dib's stride must equal the file's row length for the row comparison below, e.g. 16
        // bytes for five 24-bit pixels.
        const std::uint32_t stride = std::uint32_t(d.stride());
        EXPECT_EQ(f[0], 'B');
        EXPECT_EQ(f[1], 'M');
        EXPECT_EQ(le32(f, 2), f.size());
        EXPECT_EQ(le32(f, 10), c.offBits);
        EXPECT_EQ(le32(f, 14), 40u);
        EXPECT_EQ(le32(f, 18), 5u);
        EXPECT_EQ(le32(f, 22), 3u);  // positive height: bottom-up
        EXPECT_EQ(le16(f, 26), 1u);
        EXPECT_EQ(le16(f, 28), c.bpp);
        EXPECT_EQ(le32(f, 30), c.compression);
        // The image size is stride times the three rows, 48 bytes at 24 bits.
        EXPECT_EQ(le32(f, 34), stride * 3);
        EXPECT_EQ(le32(f, 38), 3780u);
        EXPECT_EQ(le32(f, 42), 3780u);
        EXPECT_EQ(le32(f, 46), c.colours);
        EXPECT_EQ(f.size(), c.offBits + stride * 3);
        if (c.compression == 3) {
            // The red, green and blue masks of 5-6-5 bitfields.
            EXPECT_EQ(le32(f, 54), 0xF800u);
            EXPECT_EQ(le32(f, 58), 0x07E0u);
            EXPECT_EQ(le32(f, 62), 0x001Fu);
        }
        // The first stored row is the bottom row of the picture.
        EXPECT_TRUE(std::equal(f.begin() + c.offBits, f.begin() + c.offBits + stride, d.scanLine(2)));
    }
}

// A one-entry palette is written as that entry with a colour count of 1.
TEST(BmpWrite, PaletteEntriesAreBlueGreenRedAndEmptyPaletteWritesBlack) {
    Dib d;
    ASSERT_TRUE(d.allocate(2, 1, 4));
    d.palette = {RGB(0x11, 0x22, 0x33)};
    std::vector<std::uint8_t> f;
    ASSERT_TRUE(EncodeBmp(d, f));
    EXPECT_EQ(le32(f, 54), 0x00112233u);  // bytes 33 22 11 00
    EXPECT_EQ(le32(f, 46), 1u);

    d.palette.clear();
    ASSERT_TRUE(EncodeBmp(d, f));
    // With no palette a 4-bit file still gets 16 entries, 64 bytes, all black when read back.
    EXPECT_EQ(le32(f, 10), 54u + 64u);
    EXPECT_EQ(le32(f, 46), 16u);
    Dib back;
    ASSERT_TRUE(DecodeBmp(f, back));
    EXPECT_EQ(back.palette, std::vector<COLORREF>(16, 0));

    d.palette.assign(40, RGB(1, 2, 3));  // more than 2^4: cut to 16
    ASSERT_TRUE(EncodeBmp(d, f));
    // A palette longer than the depth allows is cut to 16.
    EXPECT_EQ(le32(f, 46), 16u);
}

// A part of a wider bitmap, written in pieces, is the file of a copy of that part: the same
// headers and pixels, zeros where the cut rows are padded. The large case takes several pieces.
TEST(BmpWrite, APartOfAWiderBitmapIsTheFileOfItsCopy) {
    struct Case {
        int bpp, w, h, partW, partH;
    };
    const Case cases[] = {{8, 13, 7, 5, 4},  {16, 13, 7, 5, 4},   {24, 13, 7, 5, 4},  {24, 13, 7, 13, 7},
                          {32, 13, 7, 6, 7}, {24, 700, 300, 601, 299}, {1, 13, 7, 13, 3}, {4, 9, 7, 9, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bpp) + " bits, " + std::to_string(c.partW) + " x " + std::to_string(c.partH));
        const Dib whole = patternDib(c.w, c.h, c.bpp);
        Dib copy;
        ASSERT_TRUE(copy.allocate(c.partW, c.partH, c.bpp));
        copy.palette = whole.palette;
        // The copy holds the top-left partW x partH pixels of the whole bitmap.
        for (int y = 0; y < c.partH; ++y)
            for (int x = 0; x < c.partW; ++x) copy.setRawPixel(x, y, whole.rawPixel(x, y));
        std::vector<std::uint8_t> expected;
        ASSERT_TRUE(EncodeBmp(copy, expected));
        std::vector<std::uint8_t> written;
        int pieces = 0;
        // WriteBmp passes the file to the callback in pieces, which are joined here and counted.
        ASSERT_TRUE(WriteBmp(whole, c.partW, c.partH, [&](const std::uint8_t* p, std::size_t n) {
            written.insert(written.end(), p, p + n);
            ++pieces;
        }));
        EXPECT_EQ(written, expected);
        // The test expects more than one piece exactly when the file passes 300000 bytes: 601 x
        // 299 at 24 bits has rows of 1804 bytes, 539396 bytes of pixels, while the other cases
        // stay far below.
        EXPECT_EQ(pieces > 1, expected.size() > 300000u) << pieces;
    }
}

TEST(BmpWrite, APartItCannotCutIsRefusedBeforeAnythingIsWritten) {
    const Dib four = patternDib(9, 7, 4), wide = patternDib(9, 7, 24);
    struct Case {
        const Dib* dib;
        int w, h;
    };
    // Refused: a narrower cut of the 4-bit bitmap, a part wider or taller than the bitmap, a zero
    // width and a negative height.
    const Case cases[] = {{&four, 8, 7}, {&wide, 10, 7}, {&wide, 9, 8}, {&wide, 0, 7}, {&wide, 9, -1}};
    for (const Case& c : cases) {
        std::string error;
        bool wrote = false;
        EXPECT_FALSE(WriteBmp(*c.dib, c.w, c.h, [&](const std::uint8_t*, std::size_t) { wrote = true; }, &error))
            << c.w << " x " << c.h;
        // Refusal comes before any output, so the callback must never run.
        EXPECT_FALSE(wrote);
        EXPECT_FALSE(error.empty());
    }
}

TEST(BmpWrite, RefusesWhatItCannotWrite) {
    std::vector<std::uint8_t> f{1, 2, 3};
    std::string error;
    Dib empty;
    EXPECT_FALSE(EncodeBmp(empty, f, &error));
    EXPECT_FALSE(error.empty());
    Dib odd = patternDib(3, 3, 24);
    // The bits stay allocated for 24 bits while the depth claims 7.
    odd.bitsPerPixel = 7;
    EXPECT_FALSE(EncodeBmp(odd, f));
    Dib shortBits = patternDib(3, 3, 24);
    // One byte short of what the size and depth need.
    shortBits.bits.resize(shortBits.bits.size() - 1);
    EXPECT_FALSE(EncodeBmp(shortBits, f));
    EXPECT_EQ(f, (std::vector<std::uint8_t>{1, 2, 3}));  // untouched on failure
}

namespace {

// Rows top first, one hexadecimal digit per pixel index; '.' = a pixel the data skips (index 0).
using Rows = std::vector<std::string>;

// A fixture to read; exactly one of want and wantIndex is set, chosen by whether the depth has a
// palette.
struct Fixture {
    const char* name;
    int width, height, bpp;
    std::size_t paletteSize;                  // 0 for direct colour
    std::function<COLORREF(int, int)> want;   // for direct colour
    std::function<int(int, int)> wantIndex;   // for palette depths
};

// Maps a pixel to the hexadecimal digit at row y, column x, with '.' as 0; in "9AAAAAA..." x = 1
// gives 10.
std::function<int(int, int)> fromRows(Rows rows) {
    return [rows](int x, int y) {
        const char c = rows[std::size_t(y)][std::size_t(x)];
        return c == '.' ? 0 : std::stoi(std::string(1, c), nullptr, 16);
    };
}

// Passes a colour through a one-pixel 565 Dib, so the expected value is what 16 bits can hold.
COLORREF as565(COLORREF c) {
    Dib one;
    one.allocate(1, 1, 16);
    one.format16 = Format16::Rgb565;
    one.setPixel(0, 0, c);
    return one.pixel(0, 0);
}

// The 32-bit xbgr v4 fixture is expected to come back as 24 bits, and the 1-bit fixture is a
// checkerboard of indices 0 and 1.
std::vector<Fixture> bmpFixtures() {
    const auto idx = [](int n) { return [n](int x, int y) { return patternIndex(x, y, n); }; };
    return {
        {"pillow_24.bmp", 13, 7, 24, 0, patternColour, nullptr},
        {"topdown_24.bmp", 13, 7, 24, 0, patternColour, nullptr},
        {"pillow_8.bmp", 13, 7, 8, 256, nullptr, idx(256)},
        {"pillow_1.bmp", 17, 5, 1, 2, nullptr, [](int x, int y) { return (x ^ y) & 1; }},
        {"rgb565.bmp", 11, 5, 16, 0, [](int x, int y) { return as565(patternColour(x, y)); }, nullptr},
        {"bitfields32_v5.bmp", 7, 4, 32, 0, patternColour, nullptr},
        {"bitfields32_xbgr_v4.bmp", 7, 4, 24, 0, patternColour, nullptr},
        {"four_bit.bmp", 9, 5, 4, 12, nullptr, idx(12)},
        {"os2_core4.bmp", 7, 3, 4, 16, nullptr, idx(16)},
        {"rle8.bmp", 10, 5, 8, 16, nullptr,
         fromRows({"1111122222", "3456700000", "9AAAAAA...", "BCD.......", "FFFFFFFFFF"})},
        {"rle8_delta.bmp", 10, 6, 8, 16, nullptr,
         fromRows({"1111122222", "3456700000", "..........", "9..AAAAAA.", "BCD.......",
                   "FFFFFFFFFF"})},
        {"rle4.bmp", 9, 4, 4, 16, nullptr,
         fromRows({"121212121", "345670000", "89ABCEE..", "DDDDDDDDD"})},
        {"rle4_delta.bmp", 9, 5, 4, 16, nullptr,
         fromRows({"121212121", "345670000", ".........", "89ABC..EE", "DDDDDDDDD"})},
    };
}

}  // namespace

TEST(BmpRead, FixturesKeepTheirDepthAndPixels) {
    for (const Fixture& fx : bmpFixtures()) {
        SCOPED_TRACE(fx.name);
        Dib d;
        std::string error;
        ASSERT_TRUE(DecodeBmp(readFixture(fx.name), d, &error)) << error;
        ASSERT_EQ(d.width, fx.width);
        ASSERT_EQ(d.height, fx.height);
        ASSERT_EQ(d.bitsPerPixel, fx.bpp);
        ASSERT_EQ(d.palette.size(), fx.paletteSize);
        if (fx.bpp == 16) {
            EXPECT_EQ(d.format16, Format16::Rgb565);
        }
        for (int y = 0; y < fx.height; ++y)
            for (int x = 0; x < fx.width; ++x) {
                // Palette depths compare raw indices, direct depths the decoded colour.
                if (fx.wantIndex) {
                    ASSERT_EQ(int(d.rawPixel(x, y)), fx.wantIndex(x, y)) << x << "," << y;
                } else {
                    ASSERT_EQ(d.pixel(x, y), fx.want(x, y)) << x << "," << y;
                }
            }
        // Palettes are only compared past two entries, so the 1-bit fixture's palette is not
        // checked.
        for (std::size_t i = 0; fx.paletteSize > 2 && i < fx.paletteSize; ++i) {
            EXPECT_EQ(d.palette[i], patternPalette(int(i))) << i;
        }
    }
}

TEST(BmpRead, AgreesWithPillowOnTheFixtures) {
    if (!pillowAvailable()) GTEST_SKIP() << "/usr/bin/python3 has no PIL (python3-pil)";
    for (const Fixture& fx : bmpFixtures()) {
        // Files with delta runs are skipped in this comparison only; the previous test still reads
        // them.
        if (std::string(fx.name).find("_delta") != std::string::npos) continue;  // Pillow 9.4 misreads them
        SCOPED_TRACE(fx.name);
        Dib d;
        ASSERT_TRUE(DecodeBmp(readFixture(fx.name), d));
        expectPillowSees(fixturePath(fx.name), d, fx.bpp == 16 ? 1 : 0);
    }
}

// Every depth written here must be read by PIL with the same pixels.
TEST(BmpWrite, PillowReadsOurFilesWithTheSamePixels) {
    if (!pillowAvailable()) GTEST_SKIP() << "/usr/bin/python3 has no PIL (python3-pil)";
    for (const Depth& d : kDepths) {
        SCOPED_TRACE(d.name);
        const Dib src = patternDib(13, 6, d.bpp, d.format16);
        std::vector<std::uint8_t> file;
        ASSERT_TRUE(EncodeBmp(src, file));
        ScratchFile tmp("written.bmp");
        writeFile(tmp.path, file);
        // Pillow widens 5- and 6-bit channels by v * 255 / 31 (or 63), we by bit replication.
        expectPillowSees(tmp.path, src, d.bpp == 16 ? 1 : 0);
    }
}
