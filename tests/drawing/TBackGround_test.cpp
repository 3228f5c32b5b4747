// The background painter: flat fill, the radial gradient and its anchors, the noise, weights
// out of range, huge and empty views, and the automation object with its self reference.
#include "drawing/TBackGround.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "drawing/drawing_fixture.h"
#include "platform/com/server.h"

namespace vyn {
namespace {

using test::Surface;
using test::kWhite;

constexpr COLORREF kRedC = RGB(255, 0, 0);      // the default ColorCenter ($0000FF)
constexpr COLORREF kYellow = RGB(255, 255, 0);  // the default ColorDither ($00FFFF)
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// The colour the gradient gives a pixel before noise, worked out from the distance directly.
COLORREF Expected(std::int64_t x, std::int64_t y, std::int64_t ax, std::int64_t ay, std::int32_t H, double decay,
                  COLORREF far, COLORREF near) {
    const double d = std::sqrt(double(x - ax) * double(x - ax) + double(y - ay) * double(y - ay));
    const double i = std::nearbyint(d);
    return BlendColor(far, near, 1.0 - std::exp(-(i * decay) / H));
}

// Every channel is the expected one plus 0..15 of noise, capped at 255.
::testing::AssertionResult WithinNoise(COLORREF got, COLORREF base) {
    const std::uint8_t g[] = {GetRValue(got), GetGValue(got), GetBValue(got)};
    const std::uint8_t b[] = {GetRValue(base), GetGValue(base), GetBValue(base)};
    for (int k = 0; k < 3; ++k)
        if (g[k] < b[k] || g[k] > std::min(255, b[k] + 15))
            return ::testing::AssertionFailure() << std::hex << "got " << got << ", base " << base;
    return ::testing::AssertionSuccess();
}

// Checks every pixel of the surface that lies in the W x H view against the gradient.
void ExpectGradient(const Surface& s, std::int32_t W, std::int32_t H, std::int32_t ax, std::int32_t ay, double decay,
                    COLORREF far = kRedC, COLORREF near = kYellow) {
    int bad = 0;
    for (int y = 0; y < std::min(s.h, H); ++y)
        for (int x = 0; x < std::min(s.w, W); ++x)
            if (!WithinNoise(s.at(x, y), Expected(x, y, ax, ay, H, decay, far, near)) && ++bad < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): "
                              << WithinNoise(s.at(x, y), Expected(x, y, ax, ay, H, decay, far, near)).message();
    EXPECT_EQ(bad, 0);
}

// A painter as the panel holds it, freed at the end of the test.
struct Painter {
    TBackGround* bg = new TBackGround(nullptr);
    ~Painter() { bg->Free(); }
    TBackGround* operator->() const { return bg; }
};

// ---- Painting ------------------------------------------------------------------------------------

TEST(BackGroundPaint, EqualColoursGiveOneFlatFillWithoutNoise) {
    Surface s(32, 24);
    Painter p;
    p->ColorCenter = p->ColorDither = RGB(10, 20, 30);
    RandSeed = 777;
    p->Paint(s.dc, 20, 10);
    EXPECT_EQ(RandSeed, 777);  // no draw from the generator
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            ASSERT_EQ(s.at(x, y), (x < 20 && y < 10) ? RGB(10, 20, 30) : kWhite) << x << "," << y;
}

TEST(BackGroundPaint, TopAnchorIsYellowAndTurnsRedDownward) {
    Surface s(20, 400);
    Painter p;
    p->Align = bkTop;
    p->Paint(s.dc, 20, 400);
    EXPECT_EQ(p->AnchorX, 10);
    EXPECT_EQ(p->AnchorY, 0);
    EXPECT_TRUE(WithinNoise(s.at(10, 0), kYellow));
    // At the bottom edge the weight of red is 1 - exp(-399/400), about 0.63: green 94.
    EXPECT_NEAR(1.0 - std::exp(-399.0 / 400.0), 0.631, 0.001);
    EXPECT_TRUE(WithinNoise(s.at(10, 399), RGB(255, 94, 0)));
    ExpectGradient(s, 20, 400, 10, 0, 1.0);
}

TEST(BackGroundPaint, AnchorTableForEveryAlignment) {
    struct Case {
        TxBkPos align;
        std::int32_t x, y;
    } cases[] = {{bkCenter, 20, 15},     {bkTopLeft, 0, 0},    {bkTop, 20, 0},
                 {bkTopRight, 41, 0},    {bkRight, 41, 15},    {bkBottomRight, 41, 31},
                 {bkBottom, 20, 31},     {bkBottomLeft, 0, 31}, {bkLeft, 0, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.align));
        Surface s(41, 31);
        Painter p;
        p->Align = c.align;
        p->Decay = 3.0;
        p->Paint(s.dc, 41, 31);
        EXPECT_EQ(p->AnchorX, c.x);
        EXPECT_EQ(p->AnchorY, c.y);
        ExpectGradient(s, 41, 31, c.x, c.y, 3.0);
    }
}

TEST(BackGroundPaint, AlignOutsideTheTableKeepsTheLastAnchor) {
    Painter p;
    p->Align = bkRight;
    {
        Surface s(40, 30);
        p->Paint(s.dc, 40, 30);
    }
    ASSERT_EQ(p->put_Align(9), com::S_OK);
    Surface s(20, 10);
    p->Paint(s.dc, 20, 10);
    EXPECT_EQ(p->AnchorX, 40);
    EXPECT_EQ(p->AnchorY, 15);
    ExpectGradient(s, 20, 10, 40, 15, 1.0);
}

TEST(BackGroundPaint, DecayZeroGivesTheAnchorColourWithNoise) {
    Surface s(30, 20);
    Painter p;
    p->Decay = 0;
    p->Paint(s.dc, 30, 20);
    std::set<COLORREF> seen;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            ASSERT_TRUE(WithinNoise(s.at(x, y), kYellow)) << x << "," << y;
            seen.insert(s.at(x, y));
        }
    EXPECT_GT(seen.size(), 1u);  // the noise is there
}

TEST(BackGroundPaint, NoiseComesFromTheProcessGeneratorWithoutReseeding) {
    auto paint = [](std::int32_t seed) {
        Surface s(16, 12);
        Painter p;
        if (seed >= 0) RandSeed = seed;
        p->Paint(s.dc, 16, 12);
        return PixelBytes(s.dib().bits);
    };
    const auto first = paint(4242);
    const auto second = paint(-1);  // continues the sequence
    const auto again = paint(4242);
    EXPECT_NE(first, second);
    EXPECT_EQ(first, again);
}

// Pixel for pixel what the gradient must be for a seed: each pixel's colour from its distance,
// then its noise drawn by DitherColor, row by row from the top left.
std::vector<COLORREF> Reference(std::int32_t seed, int w, int h, std::int32_t H, std::int64_t ax, std::int64_t ay,
                                double decay, COLORREF far = kRedC, COLORREF near = kYellow) {
    RandSeed = seed;
    std::vector<COLORREF> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(DitherColor(Expected(x, y, ax, ay, H, decay, far, near)));
    return out;
}

std::vector<COLORREF> Pixels(const Surface& s) {
    std::vector<COLORREF> out;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) out.push_back(s.at(x, y));
    return out;
}

TEST(BackGroundPaint, KeptGradientGivesTheSamePixelsAndFreshNoiseAtEveryPaint) {
    Surface s(40, 30);
    Painter p;
    p->Align = bkBottomLeft;
    const auto first = Reference(11, 40, 30, 30, 0, 30, 1.0);
    const std::int32_t after = RandSeed;
    RandSeed = 11;
    p->Paint(s.dc, 40, 30);
    EXPECT_EQ(Pixels(s), first);
    EXPECT_EQ(RandSeed, after);  // three draws per pixel, no more
    // Painted again from the kept picture: the noise goes on with the generator's sequence.
    const auto second = Reference(after, 40, 30, 30, 0, 30, 1.0);
    RandSeed = after;
    p->Paint(s.dc, 40, 30);
    EXPECT_EQ(Pixels(s), second);
    EXPECT_NE(first, second);
    // Each thing the picture depends on makes it again.
    p->Decay = 3;
    const auto steeper = Reference(5, 40, 30, 30, 0, 30, 3.0);
    RandSeed = 5;
    p->Paint(s.dc, 40, 30);
    EXPECT_EQ(Pixels(s), steeper);
    p->ColorCenter = RGB(0, 0, 90);
    const auto blue = Reference(5, 40, 30, 30, 0, 30, 3.0, RGB(0, 0, 90));
    RandSeed = 5;
    p->Paint(s.dc, 40, 30);
    EXPECT_EQ(Pixels(s), blue);
    p->Align = bkCenter;
    const auto centred = Reference(5, 40, 30, 30, 20, 15, 3.0, RGB(0, 0, 90));
    RandSeed = 5;
    p->Paint(s.dc, 40, 30);
    EXPECT_EQ(Pixels(s), centred);
    const auto larger = Reference(5, 40, 30, 60, 25, 30, 3.0, RGB(0, 0, 90));
    RandSeed = 5;
    p->Paint(s.dc, 50, 60);
    EXPECT_EQ(Pixels(s), larger);
}

// A clip that is one rectangle is painted in place, a clip of two through a copy of its bounding
// box: either way the pixels that land are those of the box's gradient and noise, drawn row by
// row over the box, and the rest of the surface is left alone.
TEST(BackGroundPaint, ClippedContextsGetTheBoxPixelsWhereTheyLand) {
    struct Case {
        RECT a, b;  // b empty: a single rectangle
    };
    const Case cases[] = {{{10, 5, 30, 25}, {0, 0, 0, 0}}, {{4, 2, 12, 9}, {20, 14, 36, 28}}};
    for (const Case& c : cases) {
        Surface s(40, 30);
        const HRGN rgn = CreateRectRgnIndirect(c.a);
        if (c.b.right > c.b.left) {
            const HRGN other = CreateRectRgnIndirect(c.b);
            CombineRgn(rgn, rgn, other, RGN_OR);
            DeleteObject(other);
        }
        SelectClipRgn(s.dc, rgn);
        RECT box;
        GetClipBox(s.dc, &box);
        Painter p;
        p->Align = bkBottomLeft;
        RandSeed = 17;
        p->Paint(s.dc, 40, 30);
        RandSeed = 17;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x) {
                const COLORREF want = DitherColor(Expected(x, y, 0, 30, 30, 1.0, kRedC, kYellow));
                const COLORREF got = s.at(x, y);
                EXPECT_EQ(got, PtInRegion(rgn, x, y) ? want : kWhite) << x << ", " << y;
            }
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                if (!PtInRegion(rgn, x, y)) {
                    EXPECT_EQ(s.at(x, y), kWhite) << x << ", " << y;
                }
        DeleteObject(rgn);
    }
}

TEST(BackGroundPaint, EveryRowWidthTakesItsDrawsInPixelOrder) {
    // Rows are dithered in blocks of pixels with the rest one by one: widths below, at and
    // around one and two blocks, in both the kept painter and the one-off fill, give
    // DitherColor's draws.
    for (int w : {1, 5, 7, 8, 9, 15, 16, 17, 23, 31, 32, 33, 47, 50}) {
        SCOPED_TRACE(w);
        const int h = 3;
        const auto expected = Reference(29, w, h, h, w / 2, 0, 1.0);
        const std::int32_t after = RandSeed;
        Surface s(w, h);
        Painter p;
        p->Align = bkTop;
        RandSeed = 29;
        p->Paint(s.dc, w, h);
        EXPECT_EQ(Pixels(s), expected);
        EXPECT_EQ(RandSeed, after);
        Surface t(w, h);
        RandSeed = 29;
        RadialGradientFill(t.dc, w, h, kRedC, kYellow, w / 2, 0, 1.0);
        EXPECT_EQ(Pixels(t), expected);
        EXPECT_EQ(RandSeed, after);
    }
}

// The plain reference of a paint, byte for byte over the whole surface: the logical box that the
// dc's clip box shows of the W x H view, each of its pixels coloured from its rounded distance
// and given DitherColor's noise row by row from the box's top left; a pixel lands at its logical
// place plus the viewport origin, where the surface and the clip region (if any) have it; every
// other byte, row padding included, is what the surface held before. `rgn` lists the rectangles
// of the clip region (none: no region selected).
PixelBytes PlainPicture(const Surface& s, PixelBytes bytes, std::int32_t seed, std::int32_t W, std::int32_t H,
                        std::int64_t ax, std::int64_t ay, double decay, COLORREF far, COLORREF near,
                        const std::vector<RECT>& rgn, POINT org) {
    RandSeed = seed;
    RECT clip;
    GetClipBox(s.dc, &clip);
    const std::int64_t x0 = std::max<std::int64_t>(0, clip.left), y0 = std::max<std::int64_t>(0, clip.top);
    const std::int64_t x1 = std::min<std::int64_t>(W, clip.right), y1 = std::min<std::int64_t>(H, clip.bottom);
    const std::int64_t stride = s.dib().stride();
    double lastI = -1;  // Expected depends on the rounded distance alone: kept while it stays
    COLORREF colour = 0;
    for (std::int64_t y = y0; y < y1; ++y)
        for (std::int64_t x = x0; x < x1; ++x) {
            const double i =
                std::nearbyint(std::sqrt(double(x - ax) * double(x - ax) + double(y - ay) * double(y - ay)));
            if (i != lastI) colour = Expected(x, y, ax, ay, H, decay, far, near), lastI = i;
            const COLORREF c = DitherColor(colour);
            const std::int64_t dx = x + org.x, dy = y + org.y;
            if (dx < 0 || dy < 0 || dx >= s.w || dy >= s.h) continue;
            if (!rgn.empty() && std::none_of(rgn.begin(), rgn.end(), [&](const RECT& r) {
                    return dx >= r.left && dx < r.right && dy >= r.top && dy < r.bottom;
                }))
                continue;
            std::uint8_t* p = bytes.data() + dy * stride + 3 * dx;
            p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
        }
    return bytes;
}

// Every size, anchor, steepness and target, painted by the kept painter (twice: the second paint
// from the kept picture) and by the one-off fill, gives the plain reference's bytes and leaves
// the generator where three draws per box pixel leave it.
TEST(BackGroundPaint, EveryCaseGivesThePlainReferenceByteForByte) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Size {
        int w, h;           // the surface
        std::int32_t W, H;  // the view
    };
    // 1 x 1; odd and even widths, with and without row padding (5 and 7 pixels pad, 4 and 8
    // do not); a view larger and one smaller than the surface; the start-up picture.
    const Size small[] = {{1, 1, 1, 1},     {2, 3, 2, 3},       {5, 4, 5, 4},
                          {7, 5, 7, 5},     {8, 6, 8, 6},       {4, 9, 4, 9},
                          {33, 17, 33, 17}, {21, 13, 26, 15},   {30, 20, 19, 11}};
    const Size large[] = {{798, 598, 798, 598}, {797, 201, 797, 201}};
    // How the paint reaches the surface: in place (no clip, or one rectangle that cuts the
    // picture), or through a copy (a clip of two rectangles, or a viewport origin).
    enum Target { kWhole, kOneRect, kTwoRects, kOrigin };
    struct Anchor {
        int align;  // a TxBkPos; with keepW > 0, the anchor it gives a keepW x keepH view, then kept
        std::int32_t keepW, keepH;
    };
    const auto anchors = [](const Size& z) {
        std::vector<Anchor> out;
        for (int a = bkCenter; a <= bkLeft; ++a) out.push_back({a, 0, 0});
        out.push_back({bkBottomRight, 2 * z.W + 9, 2 * z.H + 7});  // beyond the bottom right corner
        out.push_back({bkBottom, z.W, 4 * z.H + 1});               // below the view
        out.push_back({bkRight, 700001, z.H});                     // far: distances above 2^19
        return out;
    };
    // Off-box anchors that no alignment gives, for the one-off fill.
    const auto fillAnchors = [](const Size& z) {
        return std::vector<POINT>{{z.W / 2, z.H / 2}, {-7, 3}, {-3 * z.W, -2 * z.H}, {z.W + 20, -5}, {700000, -5}};
    };

    struct Case {
        Size z;
        Target target;
        double decay;
        COLORREF far, near;
        bool large = false;  // one paint per anchor, two fills: the reference is slow
    };
    std::vector<Case> cases;
    for (const Size& z : small)
        for (Target t : {kWhole, kOneRect, kTwoRects, kOrigin})
            for (double decay : {1.0, 0.0, 3.7, -1.0, 1e300, nan})
                cases.push_back({z, t, decay, kRedC, kYellow});
    cases.push_back({large[0], kWhole, 1.0, kRedC, kYellow, true});
    cases.push_back({large[0], kTwoRects, 1.0, kRedC, kYellow, true});
    cases.push_back({large[0], kOneRect, 2.5, RGB(0, 0, 90), RGB(250, 251, 3), true});
    cases.push_back({large[1], kWhole, 1.0, kRedC, kYellow, true});
    cases.push_back({small[6], kWhole, 1.0, RGB(200, 0, 40), RGB(100, 50, 40)});

    // Sets the case's clip or origin on the surface; returns the clip region's rectangles.
    const auto prepare = [](const Surface& s, Target t, POINT& org) {
        org = {0, 0};
        std::vector<RECT> rects;
        if (t == kOneRect) rects = {{s.w / 4, s.h / 3, s.w - s.w / 5, s.h - s.h / 4}};
        if (t == kTwoRects) rects = {{0, 0, s.w / 2 + 1, s.h / 2 + 1}, {s.w / 3, s.h / 2, s.w, s.h}};
        if (!rects.empty()) {
            const HRGN rgn = CreateRectRgnIndirect(rects[0]);
            for (std::size_t k = 1; k < rects.size(); ++k) {
                const HRGN other = CreateRectRgnIndirect(rects[k]);
                CombineRgn(rgn, rgn, other, RGN_OR);
                DeleteObject(other);
            }
            SelectClipRgn(s.dc, rgn);
            DeleteObject(rgn);
        }
        if (t == kOrigin) {
            org = {s.w / 3 + 1, -(s.h / 4)};
            SetViewportOrgEx(s.dc, org.x, org.y, nullptr);
        }
        return rects;
    };

    std::int32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.z.w << "x" << c.z.h << " view " << c.z.W << "x" << c.z.H
                                          << " target " << int(c.target) << " decay " << c.decay);
        for (const Anchor& a : anchors(c.z)) {
            SCOPED_TRACE(::testing::Message() << "align " << a.align << " kept from " << a.keepW << "x" << a.keepH);
            Surface s(c.z.w, c.z.h);
            Painter p;
            p->ColorCenter = c.far;
            p->ColorDither = c.near;
            p->Decay = c.decay;
            p->Align = TxBkPos(a.align);
            if (a.keepW > 0) {
                Surface scratch(1, 1);
                p->Paint(scratch.dc, a.keepW, a.keepH);
                p->Align = TxBkPos(200);
            }
            POINT org;
            const std::vector<RECT> rgn = prepare(s, c.target, org);
            for (int paint = 0; paint < (c.large ? 1 : 2); ++paint) {
                ++seed;
                const PixelBytes before = s.dib().bits;
                RandSeed = seed;
                p->Paint(s.dc, c.z.W, c.z.H);
                const std::int32_t after = RandSeed;
                const PixelBytes got = s.dib().bits;
                const PixelBytes want = PlainPicture(s, before, seed, c.z.W, c.z.H, p->AnchorX, p->AnchorY,
                                                     c.decay, c.far, c.near, rgn, org);
                ASSERT_TRUE(got == want) << "paint " << paint;
                ASSERT_EQ(after, RandSeed) << "paint " << paint;
            }
        }
        const std::vector<POINT> fills = fillAnchors(c.z);
        for (std::size_t k = 0; k < (c.large ? 2 : fills.size()); ++k) {
            const POINT anchor = fills[k];
            SCOPED_TRACE(::testing::Message() << "fill anchored at " << anchor.x << ", " << anchor.y);
            Surface s(c.z.w, c.z.h);
            POINT org;
            const std::vector<RECT> rgn = prepare(s, c.target, org);
            ++seed;
            const PixelBytes before = s.dib().bits;
            RandSeed = seed;
            RadialGradientFill(s.dc, c.z.W, c.z.H, c.far, c.near, anchor.x, anchor.y, c.decay);
            const std::int32_t after = RandSeed;
            const PixelBytes got = s.dib().bits;
            const PixelBytes want =
                PlainPicture(s, before, seed, c.z.W, c.z.H, anchor.x, anchor.y, c.decay, c.far, c.near, rgn, org);
            ASSERT_TRUE(got == want);
            ASSERT_EQ(after, RandSeed);
        }
    }
}

TEST(BackGroundPaint, FarPixelsOfALargeViewRoundTheirDistanceExactly) {
    // The anchor up to 640,000 pixels off: distances are followed along the rows without square roots,
    // and must round as the square root does.
    for (TxBkPos align : {bkBottomRight, bkTopRight, bkCenter}) {
        SCOPED_TRACE(int(align));
        Surface s(64, 48);
        Painter p;
        p->Align = align;
        p->Decay = 50000;
        RandSeed = 3;
        p->Paint(s.dc, 500000, 400000);
        EXPECT_EQ(Pixels(s), Reference(3, 64, 48, 400000, p->AnchorX, p->AnchorY, 50000));
        Surface t(64, 48);
        RandSeed = 3;
        RadialGradientFill(t.dc, 500000, 400000, kRedC, kYellow, p->AnchorX, p->AnchorY, 50000);
        EXPECT_EQ(Pixels(t), Pixels(s));
    }
}

TEST(BackGroundPaint, OnlyTheViewIsPaintedAndEmptyViewsPaintNothing) {
    Surface s(32, 24);
    Painter p;
    p->Paint(s.dc, 10, 8);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            if (x >= 10 || y >= 8) {
                ASSERT_EQ(s.at(x, y), kWhite) << x << "," << y;
            }
    ExpectGradient(s, 10, 8, 5, 4, 1.0);

    const std::int32_t sizes[][2] = {{0, 10}, {10, 0}, {0, 0}, {-5, 10}, {10, -5}};
    for (const auto& wh : sizes) {
        Surface t(16, 16);
        for (bool flat : {false, true}) {
            p->ColorDither = flat ? p->ColorCenter : kYellow;
            p->Paint(t.dc, wh[0], wh[1]);
        }
        for (int y = 0; y < t.h; ++y)
            for (int x = 0; x < t.w; ++x) ASSERT_EQ(t.at(x, y), kWhite) << wh[0] << "x" << wh[1];
    }
}

TEST(BackGroundPaint, HugeViewsCostOnlyTheBitmapAndFarPixelsStayFar) {
    // The anchor of bkBottomRight lies about 3e9 pixels away: rounding that distance to 1 would
    // paint the anchor colour; the real weight is 1 - exp(-sqrt(2)) of red.
    for (TxBkPos align : {bkBottomRight, bkCenter, bkTopLeft}) {
        SCOPED_TRACE(int(align));
        Surface s(32, 24);
        Painter p;
        p->Align = align;
        p->Paint(s.dc, kMax, kMax);
        ExpectGradient(s, kMax, kMax, p->AnchorX, p->AnchorY, 1.0);
    }
    Surface s(32, 24);
    Painter p;
    p->Align = bkBottomRight;
    p->Paint(s.dc, kMax, kMax);
    EXPECT_TRUE(WithinNoise(s.at(0, 0), BlendColor(kRedC, kYellow, 1.0 - std::exp(-std::sqrt(2.0)))));
    p->ColorDither = p->ColorCenter;
    p->Paint(s.dc, kMax, kMax);
    EXPECT_EQ(s.at(31, 23), kRedC);
}

TEST(BackGroundPaint, NegativeAndNonFiniteDecayKeepChannelsInRange) {
    constexpr COLORREF far = RGB(200, 0, 40), near = RGB(100, 50, 40);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double decay : {-1.0, -1e308, nan, inf, -inf}) {
        SCOPED_TRACE(decay);
        Surface s(24, 16);
        Painter p;
        p->ColorCenter = far;
        p->ColorDither = near;
        p->Decay = decay;
        p->Paint(s.dc, 24, 16);
        ExpectGradient(s, 24, 16, 12, 8, decay, far, near);
    }
    // With a negative Decay the blend runs past the anchor colour: red below 0 stays 0 and
    // green above 255 stays 255, blue (equal in both) untouched.
    Surface s(24, 16);
    Painter p;
    p->ColorCenter = far;
    p->ColorDither = near;
    p->Decay = -1;  // at (0, 0), 14 pixels out: weight 1 - exp(14/16) = -1.40, red -40, green 120
    p->Paint(s.dc, 24, 16);
    EXPECT_TRUE(WithinNoise(s.at(0, 0), RGB(0, 120, 40)));
    p->Decay = -50;  // a weight near -1e19: the shared blue must not cancel out
    p->Paint(s.dc, 24, 16);
    EXPECT_TRUE(WithinNoise(s.at(0, 0), RGB(0, 255, 40)));
}

// ---- Colour operations -----------------------------------------------------------------------------

TEST(BackGroundColours, BlendColorRoundsAndClampsEveryChannel) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        COLORREF a, b;
        double t;
        COLORREF want;
    } cases[] = {
        {RGB(255, 0, 10), RGB(0, 255, 20), 0.0, RGB(0, 255, 20)},
        {RGB(255, 0, 10), RGB(0, 255, 20), 1.0, RGB(255, 0, 10)},
        {RGB(255, 1, 3), RGB(0, 0, 0), 0.5, RGB(128, 0, 2)},  // halves to even: 127.5, 0.5, 1.5
        {RGB(255, 0, 7), RGB(0, 255, 7), -1.0, RGB(0, 255, 7)},
        {RGB(255, 0, 7), RGB(0, 255, 7), 2.0, RGB(255, 0, 7)},
        {RGB(255, 0, 7), RGB(0, 255, 7), nan, RGB(0, 255, 7)},
        {RGB(255, 0, 7), RGB(0, 255, 7), inf, RGB(255, 0, 7)},
        {RGB(255, 0, 7), RGB(0, 255, 7), -inf, RGB(0, 255, 7)},
        {0x80000005, 0xFF000000, 1.0, RGB(5, 0, 0)},  // top bytes ignored
    };
    for (const Case& c : cases) EXPECT_EQ(BlendColor(c.a, c.b, c.t), c.want) << c.t;
}

TEST(BackGroundColours, DitherColorAddsUpToFifteenPerChannelAndCapsAt255) {
    RandSeed = 99;
    std::set<int> offsets;
    bool channelsDiffer = false;
    for (int n = 0; n < 2000; ++n) {
        const COLORREF c = DitherColor(RGB(250, 0, 100));
        ASSERT_GE(GetRValue(c), 250);  // 250 + noise stays at most 255 (a byte cannot say more)
        ASSERT_LE(GetGValue(c), 15);
        ASSERT_GE(GetBValue(c), 100);
        ASSERT_LE(GetBValue(c), 115);
        ASSERT_EQ(c >> 24, 0u);
        offsets.insert(GetGValue(c));
        channelsDiffer |= GetGValue(c) != GetBValue(c) - 100;
        if (GetRValue(c) == 255) offsets.insert(-1);
    }
    EXPECT_EQ(offsets.size(), 17u);  // 0..15 all drawn, and the cap reached
    EXPECT_TRUE(channelsDiffer);     // a separate draw per channel
    EXPECT_EQ(DitherColor(0x00FFFFFF), 0x00FFFFFFu);
}

// ---- Automation --------------------------------------------------------------------------------------

TEST(BackGroundAutomation, DefaultsAndPutsThroughTheVtable) {
    Painter p;
    IBackGround* i = p.bg;
    com::OLE_COLOR c = 0;
    double d = 0;
    std::int32_t a = -1;
    ASSERT_EQ(i->get_ColorCenter(&c), com::S_OK);
    EXPECT_EQ(c, 0x0000FFu);
    ASSERT_EQ(i->get_ColorDither(&c), com::S_OK);
    EXPECT_EQ(c, 0x00FFFFu);
    ASSERT_EQ(i->get_Decay(&d), com::S_OK);
    EXPECT_EQ(d, 1.0);
    ASSERT_EQ(i->get_Align(&a), com::S_OK);
    EXPECT_EQ(a, bkCenter);
    EXPECT_EQ(p->AnchorX, 0);
    EXPECT_EQ(p->AnchorY, 0);

    EXPECT_EQ(i->put_ColorCenter(0x80000005), com::S_OK);
    EXPECT_EQ(p->ColorCenter, 0x80000005u);
    EXPECT_EQ(i->put_ColorDither(0x123456), com::S_OK);
    EXPECT_EQ(p->ColorDither, 0x123456u);
    EXPECT_EQ(i->put_Decay(-7.5), com::S_OK);
    EXPECT_EQ(p->Decay, -7.5);
    // A decay that is not a finite number is refused and leaves the one before.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(i->put_Decay(bad), com::E_INVALIDARG) << bad;
        EXPECT_EQ(p->Decay, -7.5) << bad;
    }
    // The alignment is kept in a byte: 258 stores 2 (bkTop), 9 is kept as it is.
    for (auto [put, got] : {std::pair{258, 2}, std::pair{9, 9}, std::pair{-1, 255}}) {
        EXPECT_EQ(i->put_Align(put), com::S_OK);
        ASSERT_EQ(i->get_Align(&a), com::S_OK);
        EXPECT_EQ(a, got) << put;
    }
    EXPECT_EQ(i->get_Decay(nullptr), com::E_POINTER);
}

TEST(BackGroundAutomation, LateBoundByNameAndDispatchId) {
    Painter p;
    com::IDispatch* disp = p.bg;
    struct Member {
        const char16_t* name;
        com::DISPID id;
    } members[] = {{u"ColorCenter", 1}, {u"colordither", 2}, {u"DECAY", 5}, {u"Align", 6}};
    for (const Member& m : members) {
        const char16_t* names[] = {m.name};
        com::DISPID id = 0;
        ASSERT_EQ(disp->GetIDsOfNames(com::IID_NULL, names, 1, com::kDefaultLcid, &id), com::S_OK);
        EXPECT_EQ(id, m.id);
    }
    ASSERT_EQ(com::PutProperty(disp, u"ColorCenter", com::Variant(0x00AA00)), com::S_OK);
    ASSERT_EQ(com::PutProperty(disp, u"colordither", com::Variant(0x0000AA)), com::S_OK);
    ASSERT_EQ(com::PutProperty(disp, u"Decay", com::Variant(2.5)), com::S_OK);
    ASSERT_EQ(com::PutProperty(disp, u"Align", com::Variant(bkBottom)), com::S_OK);
    EXPECT_EQ(p->ColorCenter, 0x00AA00u);
    EXPECT_EQ(p->ColorDither, 0x0000AAu);
    EXPECT_EQ(p->Decay, 2.5);
    EXPECT_EQ(p->Align, bkBottom);
    com::Variant v;
    ASSERT_EQ(com::GetProperty(disp, u"Align", &v), com::S_OK);
    ASSERT_EQ(v.vt, com::VT_I4);
    EXPECT_EQ(v.lVal, bkBottom);
    ASSERT_EQ(com::GetProperty(disp, u"Decay", &v), com::S_OK);
    ASSERT_EQ(v.vt, com::VT_R8);
    EXPECT_EQ(v.dblVal, 2.5);
    ASSERT_EQ(com::GetProperty(disp, u"ColorCenter", &v), com::S_OK);
    EXPECT_EQ(v.lVal, 0x00AA00);
}

TEST(BackGroundAutomation, BoundToAnInternalFactory) {
    const com::ClassInfo& info = TBackGround::Class();
    EXPECT_EQ(info.progId(), "VynMapCtl.BackGround");
    EXPECT_STREQ(info.help, "BackGround Object");
    EXPECT_STREQ(IBackGround::Desc().help, "Dispatch interface for BackGround Object");
    EXPECT_EQ(info.defaultInterface, &IBackGround::Desc());
    EXPECT_EQ(info.instancing, com::Instancing::Internal);
    EXPECT_EQ(com::ComServer::Instance().Find(CLSID_BackGround), &info);
    void* factory = nullptr;
    EXPECT_EQ(com::ComServer::Instance().GetClassObject(CLSID_BackGround, com::IUnknown::iid, &factory),
              com::CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);

    Painter p;
    com::ComPtr<com::IDispatch> d = com::ComPtr<IBackGround>(p.bg).as<com::IDispatch>();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d.as<IBackGround>());
    EXPECT_TRUE(d.as<com::ISupportErrorInfo>());
    EXPECT_EQ(d.as<com::ISupportErrorInfo>()->InterfaceSupportsErrorInfo(IBackGround::iid), com::S_OK);
}

TEST(BackGroundAutomation, ClientReleasesNeverFreeItTheOwnerDoes) {
    const long before = TBackGround::Class().liveObjects();
    int mapStandIn = 0;
    TVynMap* map = reinterpret_cast<TVynMap*>(&mapStandIn);  // never dereferenced
    auto* bg = new TBackGround(map);
    EXPECT_EQ(bg->Map, map);
    EXPECT_EQ(TBackGround::Class().liveObjects(), before + 1);
    {
        // A client takes references the way the control hands it out, then drops them all.
        IBackGround* client = nullptr;
        ASSERT_EQ(bg->QueryInterface(IBackGround::iid, reinterpret_cast<void**>(&client)), com::S_OK);
        client->AddRef();
        EXPECT_EQ(client->Release(), 2u);
        EXPECT_EQ(client->Release(), 1u);  // the self reference remains
    }
    EXPECT_EQ(TBackGround::Class().liveObjects(), before + 1);
    EXPECT_EQ(bg->put_Decay(4.0), com::S_OK);  // still usable
    bg->Free();
    EXPECT_EQ(TBackGround::Class().liveObjects(), before);
}

TEST(BackGroundAutomation, FreedByTheOwnerWhileAClientHoldsIt) {
    const long before = TBackGround::Class().liveObjects();
    auto* bg = new TBackGround(nullptr);
    com::ComPtr<IBackGround> client(bg);
    bg->Free();
    bg->Free();  // a second release by the owner does nothing
    EXPECT_EQ(TBackGround::Class().liveObjects(), before + 1);
    EXPECT_EQ(bg->Map, nullptr);
    EXPECT_EQ(client->put_Align(bkLeft), com::S_OK);
    std::int32_t a = 0;
    EXPECT_EQ(client->get_Align(&a), com::S_OK);
    EXPECT_EQ(a, bkLeft);
    client = nullptr;
    EXPECT_EQ(TBackGround::Class().liveObjects(), before);
}

}  // namespace
}  // namespace vyn
