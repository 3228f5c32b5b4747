/*
 * Tests DecodeGif on fixtures and on GIFs written in memory by giflib's encoder, for layouts the
 * fixtures lack. buildGif turns a screen size, background index, global table and a list of Frame
 * descriptions into file bytes: each frame optionally gets a graphic control extension carrying
 * its transparent index, then a descriptor with its own table, then its rows in stored order,
 * interlaced or not. withoutGlobalMap strips the global table from those bytes afterwards, since
 * the encoder needs some map to write a frame. The tests check pixel indices, palettes,
 * transparent and background indices, placement of interlaced rows and the exact refusal messages.
 */
#include <gtest/gtest.h>

#include <functional>

#include <gif_lib.h>

#include "platform/image/gif.h"
#include "platform/image/image_test_util.h"

using namespace vyn;
using namespace vyn::imagetest;

namespace {

// GIFs made with giflib's encoder, for layouts the fixtures do not cover.
struct Frame {
    // Position and size of the frame on the logical screen; the default is one pixel at the
    // origin.
    int left = 0, top = 0, width = 1, height = 1;
    bool interlace = false;
    std::vector<COLORREF> localMap;  // empty: none (2, 4, 8 ... 256 entries otherwise)
    // -1 writes no graphic control extension for this frame.
    int transparent = -1;
    // Colour index of each frame pixel; the default alternates 0 and 1 in a checkerboard.
    std::function<int(int, int)> index = [](int x, int y) { return (x + y) & 1; };
};

// giflib's output callback: UserData is the vector passed to EGifOpen, and returning n reports
// every byte as written.
int writeBytes(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// An empty list gives a null map, so no table is written.
ColorMapObject* makeMap(const std::vector<COLORREF>& colours) {
    if (colours.empty()) return nullptr;
    std::vector<GifColorType> c;
    for (COLORREF v : colours) c.push_back({GetRValue(v), GetGValue(v), GetBValue(v)});
    return GifMakeMapObject(int(c.size()), c.data());
}

std::vector<std::uint8_t> buildGif(int sw, int sh, int background, const std::vector<COLORREF>& global,
                                   const std::vector<Frame>& frames) {
    std::vector<std::uint8_t> out;
    int err = 0;
    // Passing &out as user data routes every write through writeBytes into out.
    GifFileType* gif = EGifOpen(&out, writeBytes, &err);
    EXPECT_NE(gif, nullptr);
    // Selects the GIF89a signature.
    EGifSetGifVersion(gif, true);
    ColorMapObject* gmap = makeMap(global);
    // Colour resolution 8; the global map is released right after the descriptor is put.
    EXPECT_EQ(EGifPutScreenDesc(gif, sw, sh, 8, background, gmap), GIF_OK);
    GifFreeMapObject(gmap);
    for (const Frame& f : frames) {
        if (f.transparent >= 0) {
            // Unspecified disposal, no user input, zero delay, and the frame's transparent index.
            GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, f.transparent};
            GifByteType ext[4];
            const size_t n = EGifGCBToExtension(&gcb, ext);
            EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext), GIF_OK);
        }
        ColorMapObject* lmap = makeMap(f.localMap);
        EXPECT_EQ(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, lmap), GIF_OK);
        GifFreeMapObject(lmap);
        std::vector<int> order;  // rows in the order the file stores them
        // The four interlace passes store rows 0, 8, 16 ..., then 4, 12 ..., then 2, 6 ..., then
        // the odd rows; for height 5 the order is 0, 4, 2, 1, 3.
        if (f.interlace) {
            const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < f.height; y += step[pass]) order.push_back(y);
        } else {
            for (int y = 0; y < f.height; ++y) order.push_back(y);
        }
        std::vector<GifPixelType> line(std::size_t(f.width));
        for (int y : order) {
            for (int x = 0; x < f.width; ++x) line[std::size_t(x)] = GifPixelType(f.index(x, y));
            EXPECT_EQ(EGifPutLine(gif, line.data(), f.width), GIF_OK);
        }
    }
    // Closing writes the trailer and releases the handle; `out` is complete only after this call.
    EXPECT_EQ(EGifCloseFile(gif, &err), GIF_OK);
    return out;
}

// The same file with its global colour table taken out (giflib will not write a frame that has
// no colour map at all).
std::vector<std::uint8_t> withoutGlobalMap(std::vector<std::uint8_t> gif) {
    // The low three bits of the packed byte at offset 10 give a table of 2^(n+1) entries of 3
    // bytes; for a 2-entry map, n = 0 and 6 bytes are removed from offset 13.
    const std::size_t size = std::size_t(3) << ((gif[10] & 7) + 1);
    gif.erase(gif.begin() + 13, gif.begin() + 13 + std::ptrdiff_t(size));
    // Clears the global-table flag so the descriptor no longer announces the removed bytes.
    gif[10] &= 0x7F;
    return gif;
}

// n greys spread evenly from 0 to 255; n must be at least 2 because of the n - 1 divisor (n = 256
// gives value i at index i).
std::vector<COLORREF> greyMap(int n) {
    std::vector<COLORREF> m;
    for (int i = 0; i < n; ++i) {
        const auto v = std::uint8_t(i * 255 / (n - 1));
        m.push_back(RGB(v, v, v));
    }
    return m;
}

}  // namespace

TEST(GifRead, InterlacedFixtureWithTransparency) {
    Dib d;
    GifInfo info;
    std::string error;
    // A 20 x 17 fixture using 16 pattern colours, transparent index 5 and background index 0.
    ASSERT_TRUE(DecodeGif(readFixture("interlaced_transparent.gif"), d, &info, &error)) << error;
    ASSERT_EQ(d.width, 20);
    ASSERT_EQ(d.height, 17);
    ASSERT_EQ(d.bitsPerPixel, 8);
    EXPECT_EQ(d.palette, patternPaletteOf(16));
    EXPECT_EQ(info.transparentIndex, 5);
    EXPECT_EQ(info.backgroundIndex, 0);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(int(d.rawPixel(x, y)), patternIndex(x, y, 16)) << x << "," << y;
}

// The first frame is 5 x 4 at (3, 2) on a 9 x 7 screen; every uncovered pixel takes background
// index 2, and the later frame is not drawn.
TEST(GifRead, FirstFrameOnlyOnTheLogicalScreenWithBackground) {
    Dib d;
    GifInfo info;
    ASSERT_TRUE(DecodeGif(readFixture("frame_offset.gif"), d, &info));
    ASSERT_EQ(d.width, 9);
    ASSERT_EQ(d.height, 7);
    EXPECT_EQ(info.transparentIndex, -1);
    EXPECT_EQ(info.backgroundIndex, 2);
    EXPECT_EQ(d.palette, patternPaletteOf(16));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool inFrame = x >= 3 && x < 8 && y >= 2 && y < 6;
            const int want = inFrame ? patternIndex(x - 3, y - 2, 16) : 2;  // frame 2 (all 7) ignored
            ASSERT_EQ(int(d.rawPixel(x, y)), want) << x << "," << y;
        }
}

TEST(GifRead, AgreesWithPillowOnTheInterlacedFixture) {
    // Pillow is an independent decoder; with tolerance 0 every channel must match exactly.
    if (!pillowAvailable()) GTEST_SKIP() << "/usr/bin/python3 has no PIL (python3-pil)";
    Dib d;
    ASSERT_TRUE(DecodeGif(readFixture("interlaced_transparent.gif"), d));
    expectPillowSees(fixturePath("interlaced_transparent.gif"), d, 0);
}

TEST(GifRead, InterlacedFramesOfEveryHeightLandOnTheirRows) {
    // Heights around the pass boundaries of 8, 4 and 2 rows, so each pass is empty or partial in
    // some case.
    for (int h : {1, 2, 3, 4, 5, 8, 9, 13, 17}) {
        SCOPED_TRACE(h);
        Frame f;
        f.left = 1;
        f.top = 2;
        f.width = 3;
        f.height = h;
        f.interlace = true;
        // y * 3 + x stays below 256 for every height here (at most 3 * 16 + 2 = 50), so a
        // misplaced row changes the index seen.
        f.index = [](int x, int y) { return (y * 3 + x) & 255; };
        Dib d;
        std::string error;
        // Background 255 on a 5 x (h + 3) screen marks every pixel outside the frame.
        ASSERT_TRUE(DecodeGif(buildGif(5, h + 3, 255, greyMap(256), {f}), d, nullptr, &error)) << error;
        for (int y = 0; y < h + 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const bool in = x >= 1 && x < 4 && y >= 2 && y < h + 2;
                ASSERT_EQ(int(d.rawPixel(x, y)), in ? ((y - 2) * 3 + x - 1) & 255 : 255) << x << "," << y;
            }
    }
}

TEST(GifRead, LocalColourMapWinsAndTransparencyComesFromTheFirstFrame) {
    Frame first;
    first.width = 2;
    first.height = 2;
    first.localMap = {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9), RGB(10, 11, 12)};
    first.transparent = 3;
    first.index = [](int x, int y) { return x + 2 * y; };
    // Both frames share the local table but name different transparent indices, so the expected 3
    // can only come from the first frame.
    Frame second = first;
    second.transparent = 1;
    Dib d;
    GifInfo info;
    ASSERT_TRUE(DecodeGif(buildGif(2, 2, 0, greyMap(2), {first, second}), d, &info));
    EXPECT_EQ(d.palette, first.localMap);
    EXPECT_EQ(info.transparentIndex, 3);
    // Index 1 + 2 * 1 = 3 at (1, 1) resolves through the local table, not the 2-entry grey global
    // one, and keeps its colour although 3 is transparent.
    EXPECT_EQ(d.pixel(1, 1), RGB(10, 11, 12));
}

TEST(GifRead, RefusesFramesOffTheScreenAndMissingColourMaps) {
    struct Case {
        const char* what;
        int sw, sh;
        bool global;
        Frame frame;
        const char* error;
    };
    Frame offRight;
    offRight.left = 3;
    offRight.width = 2;
    Frame offBottom;
    offBottom.top = 1;
    offBottom.height = 2;
    // offRight reaches x = 3 + 2 = 5 on a 4-wide screen and offBottom y = 1 + 2 = 3 on a 2-high
    // screen; the map-less case is stripped after writing.
    const Case cases[] = {
        {"frame past the right edge", 4, 2, true, offRight, "GIF frame lies outside the screen"},
        {"frame past the bottom edge", 4, 2, true, offBottom, "GIF frame lies outside the screen"},
        {"no colour map at all", 4, 2, false, Frame{}, "GIF has no colour map"},
        {"empty screen", 0, 0, true, Frame{}, "GIF screen is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dib d;
        std::string error;
        // A 2-entry global map is always supplied so giflib can write the frame; withoutGlobalMap
        // removes it afterwards where a case asks.
        std::vector<std::uint8_t> gif = buildGif(c.sw, c.sh, 0, greyMap(2), {c.frame});
        if (!c.global) gif = withoutGlobalMap(gif);
        EXPECT_FALSE(DecodeGif(gif, d, nullptr, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(d.empty());
    }
}

TEST(GifRead, AFileWithoutAnImageIsRefused) {
    Dib d;
    std::string error;
    // With no frames the encoder writes only the header, screen descriptor, global map and
    // trailer.
    EXPECT_FALSE(DecodeGif(buildGif(3, 3, 0, greyMap(2), {}), d, nullptr, &error));
    EXPECT_EQ(error, "GIF holds no image");
}
