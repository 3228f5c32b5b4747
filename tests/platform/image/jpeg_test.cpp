/*
 * Tests the JPEG decoder and encoder. Fixture files must decode to the expected size, depth and
 * colours, and grey files must decode to eight bits with a grey palette. Pictures of every depth
 * must encode and decode back close to their source. A 48 x 32 picture of six 16-pixel blocks in
 * the colours of kBlocks is built and converted to other depths, and expectBlocks samples each
 * block's centre within a tolerance for lossy coding. Where Python's Pillow is installed, the same
 * files go through both decoders. Encoder failures, including libjpeg's own fatal errors, must
 * return false and leave the output vector as it was.
 */
#include <gtest/gtest.h>

#include "platform/image/jpeg.h"
#include "platform/image/image_test_util.h"

using namespace vyn;
using namespace vyn::imagetest;

namespace {

// The 16 x 16 colour blocks of colour.jpg and progressive.jpg (3 across, 2 down).
const COLORREF kBlocks[6] = {RGB(200, 30, 30),   RGB(30, 200, 30),  RGB(30, 30, 200),
                             RGB(220, 220, 40),  RGB(40, 200, 200), RGB(128, 128, 128)};

// Expects every block's centre pixel to be near its colour.
void expectBlocks(const Dib& d, int block, int across, const std::vector<COLORREF>& colours,
                  int tolerance) {
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // Blocks are numbered row by row: column i % across, row i / across, sampled at block / 2
        // inside the block. For example, i = 4 with across 3 and block 16 gives column 1, row 1,
        // so the sample is (24, 24).
        const int cx = int(i % std::size_t(across)) * block + block / 2;
        const int cy = int(i / std::size_t(across)) * block + block / 2;
        // The message names the block index, so a failure shows which colour drifted.
        EXPECT_LE(channelDiff(d.pixel(cx, cy), colours[i]), tolerance) << "block " << i;
    }
}

// A 24-bit picture of 16 x 16 blocks in the colours of kBlocks.
Dib blockDib() {
    Dib d;
    // 48 x 32 holds the 3 x 2 grid of 16-pixel blocks.
    EXPECT_TRUE(d.allocate(48, 32, 24));
    // The block index is x / 16 + 3 * (y / 16). Pixel (40, 20) gives 2 + 3 = 5, the grey block.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) d.setPixel(x, y, kBlocks[x / 16 + 3 * (y / 16)]);
    return d;
}

// Copies src pixel by pixel into a new picture of depth bpp. format16 selects the 16-bit layout.
Dib convertTo(const Dib& src, int bpp, Format16 f = Format16::Rgb555) {
    Dib d;
    EXPECT_TRUE(d.allocate(src.width, src.height, bpp));
    d.format16 = f;
    // At eight bits or fewer, the palette is the six block colours, so every colour of blockDib
    // has an entry of its own.
    if (bpp <= 8) d.palette.assign(kBlocks, kBlocks + 6);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) d.setPixel(x, y, src.pixel(x, y));
    return d;
}

std::uint8_t luma(COLORREF c) {
    // Integer luma with weights in thousandths; adding 500 rounds to the nearest value. RGB(200,
    // 30, 30) gives 59800 + 17610 + 3420 + 500 = 81330, and 81330 / 1000 = 81.
    return std::uint8_t((299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c) + 500) / 1000);
}

}  // namespace

TEST(JpegRead, GreyFileGivesEightBitsWithAGreyPalette) {
    Dib d;
    std::string error;
    ASSERT_TRUE(DecodeJpeg(readFixture("grey.jpg"), d, &error)) << error;
    ASSERT_EQ(d.width, 24);
    ASSERT_EQ(d.height, 16);
    ASSERT_EQ(d.bitsPerPixel, 8);
    ASSERT_EQ(d.palette.size(), 256u);
    // The palette is the identity grey ramp, so the index read by rawPixel is itself the grey
    // level.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(d.palette[std::size_t(i)], RGB(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)));
    // The fixture has 8 x 8 blocks at level (x / 8) * 70 + (y / 8) * 40 + 20. For example, pixel
    // (17, 9) expects 2 * 70 + 40 + 20 = 200, within 3.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            EXPECT_NEAR(int(d.rawPixel(x, y)), (x / 8) * 70 + (y / 8) * 40 + 20, 3) << x << "," << y;
}

TEST(JpegRead, ColourCmykAndProgressiveFilesGiveTwentyFourBits) {
    struct Case {
        const char* name;
        int w, h, block, across;
        std::vector<COLORREF> colours;
    };
    const std::vector<COLORREF> blocks(kBlocks, kBlocks + 6);
    const Case cases[] = {
        {"colour.jpg", 48, 32, 16, 3, blocks},
        {"progressive.jpg", 48, 32, 16, 3, blocks},
        // 16 x 8 blocks of cyan-free red, green, half black and no ink.
        {"cmyk.jpg", 32, 16, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dib d;
        std::string error;
        ASSERT_TRUE(DecodeJpeg(readFixture(c.name), d, &error)) << error;
        ASSERT_EQ(d.width, c.w);
        ASSERT_EQ(d.height, c.h);
        ASSERT_EQ(d.bitsPerPixel, 24);
        // A block size of zero marks cmyk.jpg, whose four 16 x 8 blocks are sampled at their
        // centres. Half black is expected as 127.
        if (c.block) {
            expectBlocks(d, c.block, c.across, c.colours, 6);
        } else {
            EXPECT_LE(channelDiff(d.pixel(8, 4), RGB(255, 0, 0)), 6);
            EXPECT_LE(channelDiff(d.pixel(24, 4), RGB(0, 255, 0)), 6);
            EXPECT_LE(channelDiff(d.pixel(8, 12), RGB(127, 127, 127)), 6);
            EXPECT_LE(channelDiff(d.pixel(24, 12), RGB(255, 255, 255)), 6);
        }
    }
}

TEST(JpegRead, AgreesWithPillowOnTheFixtures) {
    // Skipped, not failed, when Pillow cannot be loaded.
    if (!pillowAvailable()) GTEST_SKIP() << "/usr/bin/python3 has no PIL (python3-pil)";
    for (const char* name : {"grey.jpg", "colour.jpg", "progressive.jpg", "cmyk.jpg"}) {
        SCOPED_TRACE(name);
        Dib d;
        ASSERT_TRUE(DecodeJpeg(readFixture(name), d));
        // Our decode is compared with Pillow's reading of the same fixture, allowing 2.
        expectPillowSees(fixturePath(name), d, 2);
    }
}

TEST(JpegWrite, EncodesEveryDepthAndDecodesNearTheSource) {
    const Dib src = blockDib();
    const std::vector<COLORREF> blocks(kBlocks, kBlocks + 6);
    struct Case {
        const char* name;
        Dib dib;
    };
    // Each input depth that the encoder accepts: 24, 32, paletted 8 and 16-bit 565.
    const Case cases[] = {
        {"24", src},
        {"32", convertTo(src, 32)},
        {"8 with palette", convertTo(src, 8)},
        {"16/565", convertTo(src, 16, Format16::Rgb565)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> jpg;
        std::string error;
        // The options are quality 90 and colour output.
        ASSERT_TRUE(EncodeJpeg(c.dib, jpg, {90, false}, &error)) << error;
        Dib back;
        ASSERT_TRUE(DecodeJpeg(jpg, back, &error)) << error;
        ASSERT_EQ(back.width, 48);
        ASSERT_EQ(back.height, 32);
        // Every source depth decodes back as 24-bit colour.
        ASSERT_EQ(back.bitsPerPixel, 24);
        expectBlocks(back, 16, 3, blocks, 10);  // 16-bit loses up to 7 per channel before coding
    }
}

TEST(JpegWrite, GreyScaleOptionWritesOneComponent) {
    std::vector<std::uint8_t> jpg;
    // The second option asks for grey output, so the file decodes to eight bits.
    ASSERT_TRUE(EncodeJpeg(blockDib(), jpg, {90, true}));
    Dib back;
    ASSERT_TRUE(DecodeJpeg(jpg, back));
    ASSERT_EQ(back.bitsPerPixel, 8);
    std::vector<COLORREF> greys;
    for (COLORREF c : kBlocks) greys.push_back(RGB(luma(c), luma(c), luma(c)));
    // Each block must come back near its luma grey, within 4.
    expectBlocks(back, 16, 3, greys, 4);
}

TEST(JpegWrite, QualityIsClampedAndChangesTheSize) {
    Dib d = patternDib(64, 48, 24);
    auto size = [&](int q) {
        std::vector<std::uint8_t> jpg;
        EXPECT_TRUE(EncodeJpeg(d, jpg, {q, false}));
        return jpg.size();
    };
    // A lower quality gives a smaller file on the same picture.
    EXPECT_LT(size(10), size(95));
    // Quality is clamped to 1..100, so out-of-range values must produce the same bytes as the
    // limit they clamp to.
    EXPECT_EQ(size(-5), size(1));
    EXPECT_EQ(size(500), size(100));
}

TEST(JpegWrite, FailuresReturnFalseInsteadOfEndingTheProcess) {
    // One marker byte lets the failure cases below show that the output is left unchanged.
    std::vector<std::uint8_t> jpg{7};
    std::string error;
    Dib empty;
    // An unallocated picture is refused with a message.
    EXPECT_FALSE(EncodeJpeg(empty, jpg, {}, &error));
    EXPECT_FALSE(error.empty());
    // libjpeg itself refuses sides over 65500: its fatal error must come back as false.
    Dib wide;
    // 70000 is wider than libjpeg accepts, so the failure comes from inside the library.
    ASSERT_TRUE(wide.allocate(70000, 1, 24));
    error.clear();
    EXPECT_FALSE(EncodeJpeg(wide, jpg, {}, &error));
    // The library's own message text is passed through in error.
    EXPECT_NE(error.find("Maximum supported image dimension"), std::string::npos) << error;
    EXPECT_EQ(jpg, std::vector<std::uint8_t>{7});
    // The encoder still works afterwards.
    EXPECT_TRUE(EncodeJpeg(blockDib(), jpg));
}

TEST(JpegWrite, PillowReadsOurFiles) {
    if (!pillowAvailable()) GTEST_SKIP() << "/usr/bin/python3 has no PIL (python3-pil)";
    for (bool grey : {false, true}) {
        SCOPED_TRACE(grey ? "grey" : "colour");
        const Dib src = blockDib();
        std::vector<std::uint8_t> jpg;
        // Quality 95 is used both times; only the grey flag differs.
        ASSERT_TRUE(EncodeJpeg(src, jpg, {95, grey}));
        ScratchFile tmp("written.jpg");
        writeFile(tmp.path, jpg);
        Dib ours;
        ASSERT_TRUE(DecodeJpeg(jpg, ours));
        expectPillowSees(tmp.path, ours, 2);  // the same file through both decoders
        PillowImage pil;
        ASSERT_TRUE(pillowDecode(tmp.path, pil));
        for (int i = 0; i < 6; ++i) {
            const COLORREF c = kBlocks[i];
            const COLORREF want = grey ? RGB(luma(c), luma(c), luma(c)) : c;
            // Pillow's pixel at each block's centre must be the block colour, or its luma grey
            // when grey is set, within 6.
            EXPECT_LE(channelDiff(pil.at((i % 3) * 16 + 8, (i / 3) * 16 + 8), want), 6) << i;
        }
    }
}
