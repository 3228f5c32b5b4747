/*
 * Exercises TBitCopy, which turns a bitmap by Angle degrees, thins it to a checkerboard of its key
 * colour, and draws it centred on a point with pixels of its top-left colour left out. Sources
 * come from MakeBitmap. Drawing is checked pixel by pixel on a Surface cleared to green, so green
 * means skipped and any other colour means copied. Angle and Dither are set on a fresh TBitCopy
 * before each Rotate, Checker or Draw call.
 */
#include "drawing/TBitCopy.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

#include "drawing/drawing_fixture.h"
#include "platform/vcl/bitmap.h"
#include "platform/vcl/canvas.h"

using namespace vyn;
using namespace vyn::test;

namespace {

// These are positions at the two ends of the 32-bit range. Centring a 30 x 20 picture on them
// would put one of its edges outside that range, and the far-place check expects nothing to be
// painted.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

using PixelFn = std::function<COLORREF(int x, int y)>;

// A w x h bitmap of the given format whose pixels are `color` (drawn at 24 bits, then converted).
std::unique_ptr<TBitmap> MakeBitmap(int w, int h, TPixelFormat pf, const PixelFn& color) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b->Canvas().SetPixels(x, y, color(x, y));
    // Pixels are set at 24 bits, so each takes its colour as given, and only then converted. At 15
    // or 16 bits the stored colours may differ, which is why later checks read expected colours
    // back from the bitmap.
    b->SetPixelFormat(pf);
    return b;
}

// White (the key) with the given pixels in their colours.
PixelFn OnWhite(std::vector<std::tuple<int, int, COLORREF>> marks) {
    return [marks](int x, int y) {
        for (auto [mx, my, c] : marks)
            if (mx == x && my == y) return c;
        return kWhite;
    };
}

// Every pixel its own colour.
COLORREF Unique(int x, int y) { return RGB(std::uint8_t(x * 40 + 10), std::uint8_t(y * 60 + 5), 77); }

// Expected sizes are |w cos a| + |h sin a| by |w sin a| + |h cos a| for the 20 x 10 source,
// rounded to nearest. At 30 degrees, 17.32 + 5 gives 22 and 10 + 8.66 gives 19.
TEST(TBitCopyRotate, SizeOfTheTurnedPicture) {
    struct Case { std::int32_t angle; int w, h; };
    const Case cases[] = {{90, 10, 20},  {-90, 10, 20}, {450, 10, 20}, {-270, 10, 20}, {360, 20, 10},
                          {180, 20, 10}, {-180, 20, 10}, {45, 21, 21},  {30, 22, 19},   {120, 19, 22}};
    const auto source = MakeBitmap(20, 10, pf24bit, Unique);
    for (const Case& c : cases) {
        TBitCopy copy;
        copy.Angle = c.angle;
        const auto turned = copy.Rotate(*source);
        EXPECT_EQ(turned->Width(), c.w) << c.angle;
        EXPECT_EQ(turned->Height(), c.h) << c.angle;
    }
}

TEST(TBitCopyRotate, QuarterTurnsMoveEveryPixelExactly) {
    struct Case {
        std::int32_t angle;
        bool swaps;
        // The source pixel shown at destination (c, r) of a source of w x h.
        std::function<std::pair<int, int>(int c, int r, int w, int h)> from;
    };
    // Each case maps a destination pixel back to its source. At 90 degrees a 5 x 3 source turns
    // into 3 x 5, and destination (0, 0) shows source (4, 0), its top-right corner.
    const Case cases[] = {
        {0, false, [](int c, int r, int, int) { return std::pair{c, r}; }},
        {360, false, [](int c, int r, int, int) { return std::pair{c, r}; }},
        {90, true, [](int c, int r, int w, int) { return std::pair{w - 1 - r, c}; }},     // counter-clockwise
        {-270, true, [](int c, int r, int w, int) { return std::pair{w - 1 - r, c}; }},
        {-90, true, [](int c, int r, int, int h) { return std::pair{r, h - 1 - c}; }},    // clockwise
        {270, true, [](int c, int r, int, int h) { return std::pair{r, h - 1 - c}; }},
        {180, false, [](int c, int r, int w, int h) { return std::pair{w - 1 - c, h - 1 - r}; }},
        {-180, false, [](int c, int r, int w, int h) { return std::pair{w - 1 - c, h - 1 - r}; }},
    };
    for (auto [w, h] : {std::pair{5, 3}, {4, 2}, {4, 3}, {1, 6}}) {
        const auto source = MakeBitmap(w, h, pf24bit, Unique);
        for (const Case& c : cases) {
            TBitCopy copy;
            copy.Angle = c.angle;
            const auto turned = copy.Rotate(*source);
            ASSERT_EQ(turned->Width(), c.swaps ? h : w) << c.angle;
            ASSERT_EQ(turned->Height(), c.swaps ? w : h) << c.angle;
            for (int r = 0; r < turned->Height(); ++r)
                for (int col = 0; col < turned->Width(); ++col) {
                    const auto [sx, sy] = c.from(col, r, w, h);
                    ASSERT_EQ(turned->Picture()->pixel(col, r), Unique(sx, sy))
                        << w << "x" << h << " by " << c.angle << " at " << col << "," << r;
                }
        }
    }
}

TEST(TBitCopyRotate, CornersTakeTheTopLeftPixelAndTheFormatIsKept) {
    for (TPixelFormat pf : {pf8bit, pf15bit, pf16bit, pf24bit}) {
        // Only the top-left pixel is blue. Blue at both far corners of the 45-degree result shows
        // that the area outside the turned square is filled with that colour.
        const auto source = MakeBitmap(8, 8, pf, [](int x, int y) { return x + y == 0 ? kBlue : kRed; });
        TBitCopy copy;
        copy.Angle = 45;
        const auto turned = copy.Rotate(*source);
        ASSERT_EQ(turned->PixelFormat(), pf);
        const Dib& d = *turned->Picture();
        EXPECT_EQ(d.pixel(0, 0), kBlue) << pf;
        EXPECT_EQ(d.pixel(d.width - 1, d.height - 1), kBlue) << pf;
        EXPECT_EQ(d.pixel(d.width / 2, d.height / 2), kRed) << pf;
    }
    // These formats are not turned: Rotate returns an empty bitmap, as it does for the
    // default-constructed source below.
    for (TPixelFormat pf : {pf1bit, pf4bit, pf32bit}) {
        TBitCopy copy;
        copy.Angle = 90;
        EXPECT_TRUE(copy.Rotate(*MakeBitmap(8, 4, pf, Unique))->Empty()) << pf;
    }
    TBitCopy copy;
    copy.Angle = 30;
    EXPECT_TRUE(copy.Rotate(TBitmap())->Empty());
}

TEST(TBitCopyChecker, HalfThePixelsBecomeTheKey) {
    // Only (0, 0) is white, so white is the key. Each result pixel with even x + y becomes white,
    // and each odd one keeps its red.
    const auto source = MakeBitmap(5, 4, pf16bit, [](int x, int y) { return x + y == 0 ? kWhite : kRed; });
    const auto thinned = TBitCopy().Checker(*source);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(thinned->Picture()->pixel(j, i), (i + j) % 2 == 0 ? kWhite : kRed) << j << "," << i;
    // Other formats: an unchanged copy.
    const auto deep = MakeBitmap(3, 3, pf32bit, Unique);
    const auto copy = TBitCopy().Checker(*deep);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(copy->Picture()->pixel(j, i), Unique(j, i));
}

struct DrawCase {
    const char* what;
    int w, h;
    std::int32_t angle;
    std::tuple<int, int, COLORREF> mark;  // in the source bitmap
    int atX, atY;                         // where it lands when drawn at (20, 20)
};

TEST(TBitCopyDraw, PlacementTurnAndCentring) {
    // Draw puts column W / 2 and row H / 2 of the turned picture on the point. A 20 x 10 picture
    // drawn at (20, 20) starts at (10, 15), so (19, 5) lands at (29, 20). Turned by 90 it is 10 x
    // 20 starting at (15, 10), and (19, 5) becomes turned (5, 0), which is (20, 10).
    const DrawCase cases[] = {
        {"odd width: column W div 2 at X", 5, 3, 0, {2, 1, kRed}, 20, 20},
        {"even width: column W div 2 at X", 4, 2, 0, {2, 1, kRed}, 20, 20},
        {"unturned right end", 20, 10, 0, {19, 5, kRed}, 29, 20},
        {"360 is unturned", 20, 10, 360, {19, 5, kRed}, 29, 20},
        {"90 turns the right end up", 20, 10, 90, {19, 5, kRed}, 20, 10},
        {"-90 turns the right end down", 20, 10, -90, {19, 5, kRed}, 19, 29},
        {"180 turns the right end left", 20, 10, 180, {19, 5, kRed}, 10, 19},
    };
    for (const DrawCase& c : cases) {
        Surface s(40, 40);
        s.clear(kGreen);
        const auto bitmap = MakeBitmap(c.w, c.h, pf24bit, OnWhite({c.mark}));
        TBitCopy copy;
        copy.Angle = c.angle;
        copy.Draw(s.dc, *bitmap, 20, 20);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(s.at(x, y), x == c.atX && y == c.atY ? kRed : kGreen) << c.what << " at " << x << "," << y;
    }
}

TEST(TBitCopyDraw, KeyColourInsideThePictureLeavesAHole) {
    Surface s(20, 20);
    s.clear(kGreen);
    const auto bitmap = MakeBitmap(6, 6, pf24bit, [](int x, int y) {
        return (x == 0 && y == 0) || (x == 3 && y == 3) ? kWhite : kRed;
    });
    // Half the size, 6 / 2 = 3, is taken off each coordinate. Every white pixel is left out, not
    // only the top-left one.
    TBitCopy().Draw(s.dc, *bitmap, 10, 10);  // left, top = 7, 7
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 7 && x < 13 && y >= 7 && y < 13;
            const bool hole = (x == 7 && y == 7) || (x == 10 && y == 10);
            ASSERT_EQ(s.at(x, y), inside && !hole ? kRed : kGreen) << x << "," << y;
        }
}

TEST(TBitCopyDraw, DitherLeavesOutACheckerboard) {
    Surface s(20, 20);
    s.clear(kGreen);
    const auto bitmap = MakeBitmap(6, 4, pf8bit, [](int x, int y) { return x + y == 0 ? kWhite : kBlue; });
    TBitCopy copy;
    copy.Dither = true;
    // Dither skips each pixel whose x + y is even, the ones Checker would turn into the key. So
    // (2, 0) stays green although the source holds blue there.
    copy.Draw(s.dc, *bitmap, 3, 2);  // left, top = 0, 0
    EXPECT_EQ(s.at(0, 0), kGreen);
    EXPECT_EQ(s.at(2, 0), kGreen);
    EXPECT_EQ(s.at(1, 1), kGreen);
    EXPECT_EQ(s.at(1, 0), kBlue);
    EXPECT_EQ(s.at(0, 1), kBlue);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(s.at(x, y), (x + y) % 2 ? kBlue : kGreen) << x << "," << y;
    // The caller's bitmap keeps its pixels.
    EXPECT_EQ(bitmap->Picture()->pixel(2, 0), kBlue);
}

// The 8, 15, 16 and 24 bit formats draw with key pixels skipped. The 1, 4 and 32 bit formats draw
// nothing, at either angle.
TEST(TBitCopyDraw, FormatsAndColourConversion) {
    // Colours that 5-5-5 and 5-6-5 cannot hold exactly, and a palette of odd colours.
    const COLORREF a = RGB(100, 150, 203), b = RGB(10, 20, 30);
    const PixelFn picture = [&](int x, int y) { return x + y == 0 ? kWhite : (x % 2 ? a : b); };
    struct Case { TPixelFormat pf; bool draws; };
    const Case cases[] = {{pf1bit, false}, {pf4bit, false}, {pf8bit, true},
                          {pf15bit, true}, {pf16bit, true}, {pf24bit, true}, {pf32bit, false}};
    for (std::int32_t angle : {0, 90}) {
        for (const Case& c : cases) {
            auto bitmap = std::make_unique<TBitmap>();
            // The palette holds exactly white, a and b, and the pixels are painted before the
            // change to 8 bit. So a is kept exactly, as the assertion checks.
            if (c.pf == pf8bit) {
                LOGPALETTE lp;
                for (COLORREF e : {kWhite, a, b}) lp.palPalEntry.push_back({GetRValue(e), GetGValue(e), GetBValue(e), 0});
                bitmap->SetPalette(CreatePalette(lp));
                bitmap->SetSize(4, 4);
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x) bitmap->Canvas().SetPixels(x, y, picture(x, y));
                bitmap->SetPixelFormat(pf8bit);
                ASSERT_EQ(bitmap->Picture()->pixel(1, 1), a);
            } else {
                bitmap = MakeBitmap(4, 4, c.pf, picture);
            }
            Surface s(10, 10);
            s.clear(kGreen);
            TBitCopy copy;
            copy.Angle = angle;
            copy.Draw(s.dc, *bitmap, 2, 2);  // left, top = 0, 0 (also when turned: 4 x 4)
            // Turned by 90, destination (x, y) shows source (3 - y, x); the key is the turned
            // picture's top-left pixel.
            const Dib& pic = *bitmap->Picture();
            // At 90 degrees the turned top-left is source (3, 0), whose odd x makes it a. So a
            // becomes the key, and the white source corner is drawn.
            const COLORREF key = angle ? pic.pixel(3, 0) : pic.pixel(0, 0);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    const int sx = angle ? 3 - y : x, sy = angle ? x : y;
                    const COLORREF want = !c.draws || pic.pixel(sx, sy) == key ? kGreen : pic.pixel(sx, sy);
                    ASSERT_EQ(s.at(x, y), want) << c.pf << " by " << angle << " at " << x << "," << y;
                }
            if (c.pf == pf8bit) {  // palette colours exactly
                // Destination (0, 1) shows source (0, 1) unturned and source (2, 0) turned, which
                // is b both times. Destination (1, 0) is checked only unturned, because at 90
                // degrees it shows a, the key.
                EXPECT_EQ(s.at(0, 1), b);
                if (angle == 0) {
                    EXPECT_EQ(s.at(1, 0), a);
                }
            }
        }
    }
}

TEST(TBitCopyDraw, ClipOriginAndFarPlacesAreSafe) {
    const auto bitmap = MakeBitmap(30, 20, pf24bit, [](int x, int y) { return x + y == 0 ? kWhite : Unique(x % 6, y % 4); });
    Surface whole(50, 50), clipped(50, 50);
    TBitCopy().Draw(whole.dc, *bitmap, 25, 25);
    const HRGN rgn = CreateRectRgn(12, 18, 31, 40);
    SelectClipRgn(clipped.dc, rgn);
    DeleteObject(rgn);
    SetViewportOrgEx(clipped.dc, -4, 6, nullptr);
    // The viewport origin (-4, 6) maps logical (29, 19) to device (25, 25), the centre used for
    // whole. Outside the clip rectangle the surface must keep its initial white.
    TBitCopy().Draw(clipped.dc, *bitmap, 29, 19);  // the same place on the device
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) {
            const bool inside = x >= 12 && x < 31 && y >= 18 && y < 40;
            ASSERT_EQ(clipped.at(x, y), inside ? whole.at(x, y) : kWhite) << x << "," << y;
        }

    // Partly off the surface: its centre pixel lands on (0, 0).
    Surface corner(10, 10);
    TBitCopy().Draw(corner.dc, *bitmap, 0, 0);
    // The picture starts at (-15, -10), so (0, 0) shows source (15, 10) and (9, 9) shows source
    // (24, 19).
    EXPECT_EQ(corner.at(0, 0), Unique(15 % 6, 10 % 4));
    EXPECT_EQ(corner.at(9, 9), Unique(24 % 6, 19 % 4));

    Surface far(10, 10);
    for (std::int32_t angle : {0, 45})
        for (auto [x, y] : {std::pair{kMax, kMax}, {kMin, kMin}, {kMax, kMin}, {kMin, 5}}) {
            TBitCopy copy;
            copy.Angle = angle;
            copy.Draw(far.dc, *bitmap, x, y);
        }
    // Each far draw lies wholly off the 10 x 10 surface, so every pixel must still read as
    // unpainted white.
    EXPECT_EQ(far.painted(kWhite), std::vector<bool>(100, false));
}

TEST(TBitCopyDraw, EmptyBitmapsAndNoDeviceContextDrawNothing) {
    Surface s(10, 10);
    TBitmap empty;
    for (bool dither : {false, true})
        for (std::int32_t angle : {0, 90}) {
            TBitCopy copy;
            copy.Dither = dither;
            copy.Angle = angle;
            copy.Draw(s.dc, empty, 5, 5);
            // A null device context with a real bitmap must, like the empty bitmap, draw nothing
            // for each Dither and Angle.
            copy.Draw(0, *MakeBitmap(3, 3, pf24bit, Unique), 5, 5);
        }
    EXPECT_EQ(s.painted(kWhite), std::vector<bool>(100, false));
}

}  // namespace
