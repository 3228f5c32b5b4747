// Hostile input: every decoder must answer false (with a reason) or a well-formed picture, and
// never crash, overrun, hang or allocate without bound. Run under the sanitizer build too.
#include <gtest/gtest.h>

#include "platform/image/bmp.h"
#include "platform/image/gif.h"
#include "platform/image/image.h"
#include "platform/image/jpeg.h"
#include "platform/image/image_test_util.h"

using namespace vyn;
using namespace vyn::imagetest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns a copy of `f` with `v` written little-endian at `at`, growing the copy with zero bytes
// when the field would end past it, so a field can be patched into a truncated file.
Bytes put32(Bytes f, std::size_t at, std::uint32_t v) {
    if (f.size() < at + 4) f.resize(at + 4);
    // Low byte first: v = 0x12345678 stores 78 56 34 12 at at..at+3.
    for (int i = 0; i < 4; ++i) f[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    return f;
}
// Little-endian 16-bit counterpart of put32, but it does not grow the copy, so at + 1 must already
// lie inside `f`.
Bytes put16(Bytes f, std::size_t at, std::uint16_t v) {
    f[at] = std::uint8_t(v);
    f[at + 1] = std::uint8_t(v >> 8);
    return f;
}

// A decoded picture that callers can trust: sized, stored and coloured consistently.
void expectWellFormed(const Dib& d) {
    // ASSERTs return from this function at once, so the size and palette checks below never run on
    // a picture without area.
    ASSERT_GT(d.width, 0);
    ASSERT_GT(d.height, 0);
    // Every row the stride describes must be backed by bytes; the byte count is converted to
    // signed 64-bit for the comparison.
    ASSERT_GE(std::int64_t(d.bits.size()), d.stride() * d.height);
    if (d.bitsPerPixel <= 8) {
        // A paletted depth cannot index more than 2^bpp entries, e.g. 256 at 8 bits.
        EXPECT_LE(d.palette.size(), std::size_t(1) << d.bitsPerPixel);
    }
}

// Decodes and checks the outcome; returns whether it decoded.
bool decodeChecked(const Bytes& data) {
    Dib d;
    // The prefill makes a decoder that fails but leaves earlier content behind trip the empty
    // check below.
    d.allocate(2, 2, 24);  // must be replaced or emptied
    std::string error;
    const bool ok = DecodeImage(data, d, &error);
    if (ok) {
        expectWellFormed(d);
    } else {
        EXPECT_TRUE(d.empty());
        EXPECT_FALSE(error.empty());
    }
    return ok;
}

// A 10 x 2 8-bit BI_RLE8 file around `rle`, 16 grey palette entries.
Bytes rle8File(const Bytes& rle, int w = 10, int h = 2, std::uint32_t sizeImage = 0) {
    // Builds a 10 x 2, 8-bit file from EncodeBmp's output by keeping its 54 bytes of headers and
    // its 16-entry palette (16 x 4 = 64 bytes), dropping the encoded rows, appending `rle`, then
    // patching the file size (offset 2), compression (30) and image size (34).
    Dib d;
    d.allocate(w, h, 8);
    // Exactly 16 entries, so the palette ends at byte 54 + 64 where `rle` is appended.
    d.palette.assign(16, RGB(9, 9, 9));
    Bytes f;
    EncodeBmp(d, f);
    const std::uint32_t off = 54 + 64;
    f.resize(off);
    f.insert(f.end(), rle.begin(), rle.end());
    f = put32(f, 2, std::uint32_t(f.size()));
    f = put32(f, 30, 1);  // BI_RLE8
    // A zero sizeImage declares the appended length; a smaller nonzero value lets a case declare
    // less data than the file holds.
    return put32(f, 34, sizeImage ? sizeImage : std::uint32_t(rle.size()));
}

// Same construction as rle8File at 4 bits per pixel with compression 2, the declared image size
// always equal to the RLE length.
Bytes rle4File(const Bytes& rle, int w, int h) {
    Dib d;
    d.allocate(w, h, 4);
    d.palette.assign(16, RGB(9, 9, 9));
    Bytes f;
    EncodeBmp(d, f);
    f.resize(54 + 64);
    f.insert(f.end(), rle.begin(), rle.end());
    f = put32(f, 2, std::uint32_t(f.size()));
    f = put32(f, 30, 2);  // BI_RLE4
    return put32(f, 34, std::uint32_t(rle.size()));
}

const char* const kFixtures[] = {
    "pillow_24.bmp", "pillow_8.bmp", "pillow_1.bmp", "topdown_24.bmp", "rgb565.bmp",
    "bitfields32_v5.bmp", "bitfields32_xbgr_v4.bmp", "four_bit.bmp", "os2_core4.bmp", "rle8.bmp",
    "rle8_delta.bmp", "rle4.bmp", "rle4_delta.bmp", "interlaced_transparent.gif", "frame_offset.gif",
    "grey.jpg", "colour.jpg", "progressive.jpg", "cmyk.jpg"};

// The fixtures and what our encoders write.
std::vector<std::pair<std::string, Bytes>> sweepInputs() {
    std::vector<std::pair<std::string, Bytes>> in;
    for (const char* name : kFixtures) in.emplace_back(name, readFixture(name));
    // Adds an encoded 7 x 3 pattern at each of these depths, so the sweep also covers what the
    // encoder writes.
    for (int bpp : {1, 4, 8, 16, 24}) {
        Bytes f;
        EncodeBmp(patternDib(7, 3, bpp), f);
        in.emplace_back("written " + std::to_string(bpp) + "-bit BMP", f);
    }
    for (bool grey : {false, true}) {
        Bytes f;
        // The same 17 x 9 pattern encoded twice, with the grey flag off and on.
        EncodeJpeg(patternDib(17, 9, 24), f, {80, grey});
        in.emplace_back(grey ? "written grey JPEG" : "written JPEG", f);
    }
    return in;
}

}  // namespace

TEST(CorruptInput, EveryPrefixOfEveryFile) {
    for (const auto& [name, full] : sweepInputs()) {
        SCOPED_TRACE(name);
        // Each whole input must decode first, so failures seen on its prefixes come from the cut
        // alone.
        ASSERT_TRUE(decodeChecked(full));
        const bool bmp = SniffImage(full) == ImageKind::Bmp;
        // n runs from 0 to size - 1: every strict prefix, including the empty one.
        for (std::size_t n = 0; n < full.size(); ++n) {
            const Bytes prefix(full.begin(), full.begin() + std::ptrdiff_t(n));
            const bool ok = decodeChecked(prefix);
            // A BMP's pixel data (or RLE end code) is its last part, so no prefix is complete.
            if (bmp) {
                EXPECT_FALSE(ok) << "prefix of " << n << " bytes";
            }
        }
    }
}

// Each byte is XORed with 0xFF, 0x01 and 0x80 in turn, three decodes per byte, each needing a
// well-formed picture or an empty one with an error.
TEST(CorruptInput, EveryByteFlipped) {
    for (const auto& [name, full] : sweepInputs()) {
        SCOPED_TRACE(name);
        // An RLE header may rightly declare a big picture over little data (its skip codes cover
        // it), so flipped size bytes there cost allocations up to the pixel limit; the size
        // checks have their own table below.
        const bool rle = SniffImage(full) == ImageKind::Bmp && (full[30] == 1 || full[30] == 2);
        for (std::size_t i = 0; i < full.size(); ++i)
            for (std::uint8_t mask : {std::uint8_t(0xFF), std::uint8_t(0x01), std::uint8_t(0x80)}) {
                // Bytes 18 to 25 hold the info header's width and height.
                if (rle && i >= 18 && i < 26) continue;
                Bytes bad = full;
                bad[i] ^= mask;
                decodeChecked(bad);
                // HasFatalFailure stays set once an ASSERT in expectWellFormed fails, so this
                // stops the sweep at the first bad byte and reports it.
                if (testing::Test::HasFatalFailure()) FAIL() << "byte " << i << " ^ " << int(mask);
            }
    }
}

TEST(CorruptInput, BmpHeadersAreValidatedBeforeAllocating) {
    Bytes base24;
    ASSERT_TRUE(EncodeBmp(patternDib(5, 3, 24), base24));
    Bytes base8;
    // At 8 bits the pattern palette has 1 << 8 = 256 entries, so the colour-count and palette
    // cases act on a table already at its limit.
    ASSERT_TRUE(EncodeBmp(patternDib(5, 3, 8), base8));  // 256 palette entries
    Bytes base16;
    ASSERT_TRUE(EncodeBmp(patternDib(5, 3, 16, Format16::Rgb565), base16));
    struct Case {
        const char* what;
        Bytes file;
        const char* error;
    };
    // Offsets patched: 0 signature, 10 pixel data offset, 14 header size, 18 width, 22 height
    // (negative means top-down, so -4 asks for 4 rows against 3 stored), 28 bit depth, 30
    // compression, 46 colour count; 16384 squared must pass the size limit while 20000 squared
    // must not.
    const Case cases[] = {
        {"empty", {}, "BMP file too short"},
        {"signature only", {'B', 'M'}, "BMP file too short"},
        {"not BM", put16(base24, 0, 0x4142), "not a BMP file"},
        {"header size 0", put32(base24, 14, 0), "unsupported BMP header size"},
        {"header size 41", put32(base24, 14, 41), "unsupported BMP header size"},
        {"header size huge", put32(base24, 14, 0xFFFFFFFF), "unsupported BMP header size"},
        {"V5 header past the end", put32(Bytes(base24.begin(), base24.begin() + 100), 14, 124),
         "BMP header truncated"},
        {"width 0", put32(base24, 18, 0), "BMP size is not positive"},
        {"negative width", put32(base24, 18, std::uint32_t(-5)), "BMP size is not positive"},
        {"height 0", put32(base24, 22, 0), "BMP size is not positive"},
        {"2^31-1 square", put32(put32(base24, 18, 0x7FFFFFFF), 22, 0x7FFFFFFF), "BMP image too large"},
        {"height INT32_MIN", put32(base24, 22, 0x80000000u), "BMP image too large"},
        {"20000 x 20000", put32(put32(base24, 18, 20000), 22, 20000), "BMP image too large"},
        {"16384 x 16384 in a tiny file", put32(put32(base24, 18, 16384), 22, 16384),
         "BMP pixel data truncated"},
        {"one pixel more than stored", put32(base24, 18, 6), "BMP pixel data truncated"},
        {"top-down one row more", put32(base24, 22, std::uint32_t(-4)), "BMP pixel data truncated"},
        {"bit depth 7", put16(base24, 28, 7), "unsupported BMP bit depth"},
        {"bit depth 0", put16(base24, 28, 0), "unsupported BMP bit depth"},
        {"RLE8 on 24 bits", put32(base24, 30, 1), "unsupported BMP compression"},
        {"JPEG compression", put32(base24, 30, 4), "unsupported BMP compression"},
        {"bit fields on 8 bits", put32(base8, 30, 3), "unsupported BMP compression"},
        {"bit fields on 24 bits, other masks", put32(base24, 30, 3), "unsupported BMP bitfields layout"},
        {"masks past the end", Bytes(base16.begin(), base16.begin() + 60), "BMP colour masks truncated"},
        {"257 colours at 8 bits", put32(base8, 46, 257), "BMP colour count exceeds the bit depth"},
        {"colour count 2^32-1", put32(base8, 46, 0xFFFFFFFF), "BMP colour count exceeds the bit depth"},
        {"palette past the end", Bytes(base8.begin(), base8.begin() + 54 + 1000), "BMP palette truncated"},
        {"offset past the end", put32(base24, 10, 0xFFFFFFFF), "bad BMP pixel data offset"},
        {"offset at the end", put32(base24, 10, std::uint32_t(base24.size())), "bad BMP pixel data offset"},
        {"offset inside the header", put32(base24, 10, 20), "bad BMP pixel data offset"},
        {"offset leaves too few rows", put32(base24, 10, 60), "BMP pixel data truncated"},
    };
    // Each case must fail with exactly the listed message and leave the picture empty, proving
    // validation stops before pixel data is used.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dib d;
        std::string error;
        EXPECT_FALSE(DecodeBmp(c.file, d, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(d.empty());
    }
}

// Rows are bottom-up in the file: in the first case the run of 255 sevens is cut at the 10-pixel
// row end, end of line moves up, then three fives and end of bitmap give "5550000000" on top.
TEST(CorruptInput, RleRunsNeverLeaveTheBitmap) {
    struct Case {
        const char* what;
        Bytes file;
        bool ok;
        // One hex digit per pixel, row by row from the top.
        const char* rows;  // top row first, hex digits; for the cases that decode
    };
    const Case cases[] = {
        {"run longer than the row is cut there", rle8File({255, 7, 0, 0, 3, 5, 0, 1}), true,
         "5550000000" "7777777777"},
        {"absolute block longer than the row", rle8File({0, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 0, 1}, 10, 1),
         true, "1234567891"},
        {"delta past the right edge, then a run", rle8File({0, 2, 200, 0, 4, 6, 0, 0, 2, 1, 0, 1}), true,
         "1100000000" "0000000000"},
        {"delta past the top ends the picture", rle8File({2, 3, 0, 2, 0, 200, 5, 5}), true,
         "0000000000" "3300000000"},
        {"end of line past the top ends the picture", rle8File({1, 4, 0, 0, 1, 4, 0, 0, 0, 0, 9, 9}), true,
         "4000000000" "4000000000"},
        {"end of data before the end of the bitmap", rle8File({2, 3, 0, 0}), false, nullptr},
        {"odd byte at the end", rle8File({2, 3, 0}), false, nullptr},
        {"delta cut short", rle8File({0, 2, 1}), false, nullptr},
        {"absolute block past the data", rle8File({0, 200, 1, 2, 3}), false, nullptr},
        {"image size field cuts the data", rle8File({2, 3, 0, 1}, 10, 2, 2), false, nullptr},
        {"RLE4 run longer than the row", rle4File({255, 0x12, 0, 1}, 5, 1), true, "12121"},
        {"RLE4 absolute past the row", rle4File({0, 9, 0x12, 0x34, 0x56, 0x78, 0x90, 0, 0, 1}, 3, 1), true,
         "123"},
        {"RLE4 absolute past the data", rle4File({0, 9, 0x12, 0x34}, 3, 1), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dib d;
        std::string error;
        // The decoder's message is printed when the outcome differs from the expected one.
        ASSERT_EQ(DecodeBmp(c.file, d, &error), c.ok) << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        const std::string rows = c.rows;
        // The expected string must cover the whole picture, one digit per pixel.
        ASSERT_EQ(rows.size(), std::size_t(d.width) * std::size_t(d.height));
        // Pixel (x, y) is compared with digit y * width + x, so y counts from the top row here.
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                EXPECT_EQ(int(d.rawPixel(x, y)),
                          std::stoi(rows.substr(std::size_t(y * d.width + x), 1), nullptr, 16))
                    << x << "," << y;
    }
}

namespace {

// Offset of the first start-of-frame marker's segment (FF C0 or FF C2).
std::size_t findSof(const Bytes& jpg) {
    // The search starts after the 2-byte SOI, so 0 can mean "not found"; i + 9 < size keeps the
    // height and width bytes at i + 5 to i + 8 inside the buffer.
    for (std::size_t i = 2; i + 9 < jpg.size(); ++i)
        if (jpg[i] == 0xFF && (jpg[i + 1] == 0xC0 || jpg[i + 1] == 0xC2)) return i;
    return 0;
}

}  // namespace

// The frame header is FF Cx, a 2-byte length, a precision byte, then height and width as
// big-endian 16-bit values at sof + 5 and sof + 7.
TEST(CorruptInput, JpegSizesAreCheckedBeforeDecoding) {
    Bytes jpg = readFixture("colour.jpg");
    const std::size_t sof = findSof(jpg);
    ASSERT_GT(sof, 0u);
    struct Case {
        const char* what;
        std::uint16_t height, width;
        const char* error;
    };
    const Case cases[] = {
        {"65000 x 65000", 65000, 65000, "JPEG image too large"},
        {"20000 x 20000", 20000, 20000, "JPEG image too large"},
        {"width 0", 32, 0, nullptr},  // libjpeg's own refusal ("Empty JPEG image ...")
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = jpg;
        bad[sof + 5] = std::uint8_t(c.height >> 8);
        bad[sof + 6] = std::uint8_t(c.height);
        bad[sof + 7] = std::uint8_t(c.width >> 8);
        bad[sof + 8] = std::uint8_t(c.width);
        Dib d;
        std::string error;
        EXPECT_FALSE(DecodeJpeg(bad, d, &error));
        if (c.error) {
            EXPECT_EQ(error, c.error);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
    // Data cut inside the scan: refused, not padded out with grey.
    const Bytes cut(jpg.begin(), jpg.begin() + std::ptrdiff_t(jpg.size() * 3 / 4));
    Dib d;
    std::string error;
    EXPECT_FALSE(DecodeJpeg(cut, d, &error));
    EXPECT_EQ(error, "JPEG data is truncated");
    // A bare SOI marker and an empty buffer must both be refused.
    EXPECT_FALSE(DecodeJpeg(Bytes{0xFF, 0xD8}, d, &error));
    EXPECT_FALSE(DecodeJpeg(Bytes{}, d, &error));
}

TEST(CorruptInput, ProgressiveJpegWithEndlessScansIsRefused) {
    // The last scan of a progressive file repeated 600 times: libjpeg only warns about repeated
    // scans, so without a limit each one is another pass over the picture.
    const Bytes jpg = readFixture("progressive.jpg");
    std::size_t lastSos = 0;
    // Keeps the position of the last FF DA (start of scan) marker in the file.
    for (std::size_t i = 0; i + 1 < jpg.size(); ++i)
        if (jpg[i] == 0xFF && jpg[i + 1] == 0xDA) lastSos = i;
    ASSERT_GT(lastSos, 0u);
    // The fixture must end with the EOI marker FF D9, which is re-appended after the copies.
    const std::size_t eoi = jpg.size() - 2;
    ASSERT_EQ(jpg[eoi], 0xFF);
    ASSERT_EQ(jpg[eoi + 1], 0xD9);
    // The file up to EOI, followed by 600 more copies of its last scan, gives 601 copies of that
    // scan before EOI.
    Bytes many(jpg.begin(), jpg.begin() + std::ptrdiff_t(eoi));
    for (int k = 0; k < 600; ++k) many.insert(many.end(), jpg.begin() + std::ptrdiff_t(lastSos), jpg.begin() + std::ptrdiff_t(eoi));
    many.push_back(0xFF);
    many.push_back(0xD9);
    Dib d;
    std::string error;
    EXPECT_FALSE(DecodeJpeg(many, d, &error));
    EXPECT_EQ(error, "JPEG has too many scans");
}

TEST(CorruptInput, GifScreenAndFrameFieldsAreChecked) {
    const Bytes gif = readFixture("frame_offset.gif");
    // The first image descriptor of frame_offset.gif: after the header, the 16-entry global table
    // and one graphic control extension (8 bytes).
    const std::size_t desc = 13 + 48 + 8;
    // 0x2C is the image separator, confirming the computed offset.
    ASSERT_EQ(gif[desc], 0x2C);
    struct Case {
        const char* what;
        Bytes file;
        const char* error;
    };
    // Screen width and height sit at 6 and 8; the frame's left, top, width and height at desc + 1,
    // 3, 5 and 7, all little-endian; the fixture's frame is 5 wide on a 9-wide screen, so left 5
    // reaches x = 10.
    const Case cases[] = {
        {"65535 x 65535 screen", put16(put16(gif, 6, 65535), 8, 65535), "GIF image too large"},
        {"zero-width screen", put16(gif, 6, 0), "GIF screen is empty"},
        {"frame left past the screen", put16(gif, desc + 1, 5), "GIF frame lies outside the screen"},
        {"frame 65535 wide", put16(gif, desc + 5, 65535), "GIF frame lies outside the screen"},
        {"frame 0 high", put16(gif, desc + 7, 0), "GIF frame is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dib d;
        std::string error;
        EXPECT_FALSE(DecodeGif(c.file, d, nullptr, &error));
        EXPECT_EQ(error, c.error);
    }
    // An LZW minimum code size that cannot be: giflib's own error.
    Bytes badCode = gif;
    // With no local table, desc + 10 is the byte after the 10-byte descriptor, the LZW minimum
    // code size.
    badCode[desc + 10] = 13;
    Dib d;
    std::string error;
    EXPECT_FALSE(DecodeGif(badCode, d, nullptr, &error));
    EXPECT_FALSE(error.empty());
    // An empty buffer and a bare GIF89a signature must both be refused.
    EXPECT_FALSE(DecodeGif(Bytes{}, d, nullptr, &error));
    EXPECT_FALSE(DecodeGif(Bytes{'G', 'I', 'F', '8', '9', 'a'}, d, nullptr, &error));
}
