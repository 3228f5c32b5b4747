#include <gtest/gtest.h>

#include "platform/core/dib.h"

using namespace vyn;

TEST(Dib, StridesArePaddedToFourBytes) {
    struct Case { int w, bpp; std::int64_t stride; };
    const Case cases[] = {{1, 1, 4}, {33, 1, 8}, {3, 4, 4}, {9, 4, 8}, {5, 8, 8},
                          {3, 16, 8}, {1, 24, 4}, {5, 24, 16}, {3, 32, 12}, {0, 24, 0}};
    for (const Case& c : cases) EXPECT_EQ(Dib::strideFor(c.w, c.bpp), c.stride) << c.w << "x" << c.bpp;
}

TEST(Dib, AllocateRefusesBadSizes) {
    Dib d;
    EXPECT_FALSE(d.allocate(-1, 10, 24));
    EXPECT_FALSE(d.allocate(10, 10, 7));
    EXPECT_FALSE(d.allocate(100000, 100000, 24));  // 30 GB
    EXPECT_TRUE(d.empty());
    EXPECT_TRUE(d.allocate(3, 2, 24));
    EXPECT_EQ(d.bits.size(), 24u);
}

TEST(Dib, PixelsThroughEveryLayout) {
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        Dib d;
        ASSERT_TRUE(d.allocate(9, 3, bpp));
        if (bpp <= 8) d.palette = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 0, 0)};
        const COLORREF want = bpp == 1 ? RGB(255, 255, 255) : RGB(255, 0, 0);
        d.setPixel(8, 2, want);
        EXPECT_EQ(d.pixel(8, 2), want) << bpp;
        EXPECT_EQ(d.pixel(7, 2), RGB(0, 0, 0)) << bpp;
        EXPECT_EQ(d.pixel(9, 2), CLR_INVALID) << bpp;
        EXPECT_EQ(d.pixel(-1, 0), CLR_INVALID) << bpp;
    }
}

TEST(Dib, SixteenBitLayoutsKeepFullIntensity) {
    Dib d;
    ASSERT_TRUE(d.allocate(1, 1, 16));
    for (Format16 f : {Format16::Rgb555, Format16::Rgb565}) {
        d.format16 = f;
        d.setPixel(0, 0, RGB(255, 255, 255));
        EXPECT_EQ(d.pixel(0, 0), RGB(255, 255, 255));
        d.setPixel(0, 0, RGB(0, 255, 0));
        EXPECT_EQ(d.pixel(0, 0), RGB(0, 255, 0));
    }
    d.format16 = Format16::Rgb555;
    d.setPixel(0, 0, RGB(255, 0, 0));
    EXPECT_EQ(d.rawPixel(0, 0), 0x7C00u);
}

TEST(Color, SystemColoursResolveThroughTheTable) {
    EXPECT_EQ(ColorToRGB(SystemColor(COLOR_BTNFACE)), RGB(192, 192, 192));
    EXPECT_EQ(ColorToRGB(SystemColor(COLOR_WINDOW)), RGB(255, 255, 255));
    EXPECT_EQ(ColorToRGB(0x12345678u), 0x00345678u);
    EXPECT_EQ(GetSysColor(99), 0u);
}
