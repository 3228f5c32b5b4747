/*
 * Tests TRing in two layers: its profile (the sampled heights from SetProfile, read back through
 * Profile, ProfileHeight and DiskNormal) and its painters PaintDisk and PaintRing, which draw
 * through a TCanvas onto a fixture Surface. The painting tests check painted extent, lighting from
 * the upper left, the hole of a ring, edge blending, empty symbols, clip regions, viewport
 * origins, extreme coordinates and a canvas with no device context. The last test draws every
 * shape twice, once through the painters and once with PlainDisk or PlainRing, which apply
 * PlainPixel to each pixel, and requires identical bitmap bits in four bitmap depths.
 */
#include "drawing/TRing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "drawing/drawing_fixture.h"
#include "platform/vcl/canvas.h"

using namespace vyn;
using namespace vyn::test;

namespace {

// Used as a radius, tube and position so that sample counts and pixel squares pass the 32-bit
// range.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// A ring set up as the drawing agent sets it for its disk, ring and sphere symbols.
TRing AgentRing(COLORREF color) {
    TRing ring;
    ring.BaseColor = color;
    ring.AntiAlias = true;
    ring.FixedBack = false;
    // The exponent 15 is the one LitRed raises its specular term to, so the two must change
    // together.
    ring.SpecExp = 15;
    return ring;
}

// The red channel of a fully lit pixel whose normal is n, worked out from the lighting rule with
// the light (-1, -1, 1) / sqrt 3.
int LitRed(double nx, double ny, double nz, int red) {
    // l is each component's size in the light (-1, -1, 1) / sqrt 3, so the dot product below is a
    // signed sum of the normal's components.
    const double l = 1 / std::sqrt(3.0);
    const double nl = -nx * l - ny * l + nz * l;
    // The dot product of n with the half vector (light + n) / 2, left unnormalised as in
    // PlainPixel. For n = (0, 0, 1): nl = 0.577, nh = 0.789, 0.789^15 = 0.028, i = 0.606 and red
    // 255 gives 154.
    const double nh = (nl + nx * nx + ny * ny + nz * nz) / 2;
    const double i = std::min(1.0, std::fabs(nl) + std::pow(nh, 15.0));
    return int(std::nearbyint(red * i));
}

double Distance(int x, int y, int cx, int cy) { return std::hypot(x - cx, y - cy); }

// The largest distance from (cx, cy) of a pixel that is not `background`; -1 when none is.
double PaintedRadius(const Surface& s, int cx, int cy, COLORREF background) {
    // Starts at -1 so that a surface with nothing painted is told apart from a single pixel at the
    // centre.
    double r = -1;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            if (s.at(x, y) != background) r = std::max(r, Distance(x, y, cx, cy));
    return r;
}

TEST(TRingProfile, SamplesRiseToTheRimAndFallBack) {
    TRing ring;
    // 61 samples is 50 + 10 + 1: a rise of n samples, a rim at index n and a fall of a samples.
    EXPECT_EQ(ring.ProfileCount(), 61);  // the default profile (50, 10)
    ring.SetProfile(10, 3);
    EXPECT_EQ(ring.ProfileCount(), 14);
    EXPECT_DOUBLE_EQ(ring.Profile(0), 0);
    EXPECT_NEAR(ring.Profile(5), 1.5, 1e-12);  // half way up the S
    EXPECT_DOUBLE_EQ(ring.Profile(10), 3);     // the rim
    // Past the rim the samples follow a quarter circle of radius a: index 11 is one step out,
    // sqrt(3 * 3 - 1 * 1), and index 13 is sqrt(9 - 9) = 0.
    EXPECT_DOUBLE_EQ(ring.Profile(11), std::sqrt(8.0));
    EXPECT_DOUBLE_EQ(ring.Profile(13), 0);
    // Outside the samples: 0, never a stale or foreign value.
    EXPECT_EQ(ring.Profile(-1), 0);
    EXPECT_EQ(ring.Profile(14), 0);
    EXPECT_EQ(ring.Profile(1000000), 0);
}

TEST(TRingProfile, EmptyProfiles) {
    struct Case { std::int32_t n, a; std::int64_t count; };
    // The expectations say that n = 0 gives no samples whatever a is, and otherwise n + a + 1 with
    // nothing below zero: (5, -5) gives 1 and (-3, 5) gives 3.
    const Case cases[] = {{0, 10, 0}, {0, 0, 0}, {5, -6, 0}, {5, -5, 1}, {-3, 5, 3}};
    for (const Case& c : cases) {
        TRing ring;
        ring.SetProfile(c.n, c.a);
        EXPECT_EQ(ring.ProfileCount(), c.count) << c.n << ", " << c.a;
        // Even the odd inputs must give finite heights for every sample in range.
        for (std::int64_t i = 0; i < c.count; ++i) EXPECT_TRUE(std::isfinite(ring.Profile(i)));
    }
}

TEST(TRingProfile, AnyRadiusFits) {
    TRing ring;
    ring.SetProfile(kMax, 8);
    // kMax + 9 samples do not fit in 32 bits, which is why the count is 64-bit.
    EXPECT_EQ(ring.ProfileCount(), std::int64_t(kMax) + 9);
    EXPECT_DOUBLE_EQ(ring.Profile(kMax), 8);
    EXPECT_DOUBLE_EQ(ring.Profile(std::int64_t(kMax) + 8), 0);
    ring.SetProfile(5000, 8);  // beyond any fixed table of 2002 samples
    EXPECT_DOUBLE_EQ(ring.Profile(5000), 8);
    EXPECT_DOUBLE_EQ(ring.Profile(5008), 0);
}

TEST(TRingProfile, HeightInterpolatesAndContinuesInward) {
    TRing ring;
    ring.SetProfile(10, 3);
    EXPECT_DOUBLE_EQ(ring.ProfileHeight(11), 3);  // distance i + 1 holds sample i
    // Half way between distances 11 and 12 lies half way between samples 10 and 11.
    EXPECT_DOUBLE_EQ(ring.ProfileHeight(11.5), (3 + std::sqrt(8.0)) / 2);
    EXPECT_DOUBLE_EQ(ring.ProfileHeight(14), 0);
    // Past the last sample (index 13 at distance 14) the height stays 0.
    EXPECT_DOUBLE_EQ(ring.ProfileHeight(20), 0);
    // Below distance 1 (the centre pixel and its slope probe): the first sample.
    EXPECT_DOUBLE_EQ(ring.ProfileHeight(0), ring.Profile(0));
    EXPECT_DOUBLE_EQ(ring.ProfileHeight(0.95), ring.Profile(0));
}

TEST(TRingProfile, DiskNormals) {
    TRing ring;
    ring.SetProfile(10, 3);
    for (double theta : {0.0, 1.0, -2.5, 3.14}) {
        const TVector3 centre = ring.DiskNormal(0, theta);  // flat at the centre: straight up
        EXPECT_NEAR(centre.x, 0, 1e-12);
        EXPECT_NEAR(centre.y, 0, 1e-12);
        EXPECT_NEAR(centre.z, 1, 1e-12);
        for (double r : {2.0, 6.3, 10.5, 12.7}) {
            const TVector3 n = ring.DiskNormal(r, theta);
            // Every normal must be of unit length, whatever its angle.
            EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1, 1e-12);
            // Rising ground tilts toward the centre, falling ground away from it.
            const double outward = n.x * std::cos(theta) + n.y * std::sin(theta);
            // Sample 10, the rim, sits at distance 11, so only r below 10 is surely rising and
            // only r above 11 surely falling; between them the slope turns and is not checked.
            if (r < 10) {
                EXPECT_LT(outward, 0) << r;
            }
            if (r > 11) {
                EXPECT_GT(outward, 0) << r;
            }
        }
    }
}

TEST(TRingPaint, DiskStaysWithinRadiusPlusRim) {
    // The agent's rim rule: 3 below radius 11, 4 below 21, else 8; the painted radius is
    // radius + rim + 1.
    struct Case { std::int32_t radius, rim; double within; };
    // Each within is radius + rim + 1: 14, 25 and 30.
    const Case cases[] = {{10, 3, 14}, {20, 4, 25}, {21, 8, 30}};
    for (const Case& c : cases) {
        Surface s(80, 80);
        TCanvas canvas(s.dc);
        TRing ring = AgentRing(kRed);
        ring.SetProfile(c.radius, c.rim);
        ring.PaintDisk(canvas, 40, 40);
        const double r = PaintedRadius(s, 40, 40, kWhite);
        EXPECT_LT(r, c.within) << c.radius;
        // The outermost painted pixel must come within 1.5 of that bound, so the disk is not drawn
        // short.
        EXPECT_GE(r, c.within - 1.5) << c.radius;
        // The centre is lit as a flat surface.
        EXPECT_EQ(GetRValue(s.at(40, 40)), LitRed(0, 0, 1, 255));
        // The red base has no green, and lighting only scales channels, so green stays 0.
        EXPECT_EQ(GetGValue(s.at(40, 40)), 0);
    }
}

TEST(TRingPaint, SphereIsLitFromTheUpperLeft) {
    Surface s(60, 60);
    TCanvas canvas(s.dc);
    TRing ring = AgentRing(kRed);
    ring.Tube = 10;  // a sphere: tube as wide as the size
    ring.PaintRing(canvas, 30, 30, 10);
    const double r = PaintedRadius(s, 30, 30, kWhite);
    // A sphere of size 10 paints within radius 10 of its centre but reaches at least 8.5.
    EXPECT_LT(r, 10);
    EXPECT_GE(r, 8.5);
    EXPECT_EQ(GetRValue(s.at(30, 30)), LitRed(0, 0, 1, 255));
    // The strict > keeps the first of equally bright pixels in row order.
    int best = -1, bx = 0, by = 0;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            if (s.at(x, y) != kWhite && int(GetRValue(s.at(x, y))) > best) {
                best = GetRValue(s.at(x, y));
                bx = x;
                by = y;
            }
    // The brightest pixel lies toward the light, up and to the left of the centre.
    EXPECT_LT(bx, 30);
    EXPECT_LT(by, 30);
    // Where the normal equals the light, diffuse and specular each reach 1 and their sum is
    // clamped to 1.
    EXPECT_EQ(best, 255);
}

TEST(TRingPaint, RingHasAHole) {
    Surface s(60, 60);
    TCanvas canvas(s.dc);
    TRing ring = AgentRing(kRed);
    ring.Tube = 4;
    ring.PaintRing(canvas, 30, 30, 30);
    // Square 15..45 widened by 2: centre 30, tube centre circle of radius 17 - 4 = 13.
    EXPECT_EQ(s.at(30, 30), kWhite);
    // 8 from the centre is 5 from the tube's circle, more than the tube of 4, so this pixel is in
    // the hole.
    EXPECT_EQ(s.at(30 + 8, 30), kWhite);
    // 19 from the centre is 6 outside the tube's circle.
    EXPECT_EQ(s.at(30 + 19, 30), kWhite);
    // On the tube's centre circle the normal points straight at the viewer.
    for (auto [x, y] : {std::pair{43, 30}, {17, 30}, {30, 43}, {30, 17}})
        EXPECT_EQ(GetRValue(s.at(x, y)), LitRed(0, 0, 1, 255)) << x << "," << y;
    // The inner side of the tube faces the centre: brighter on the lower right of the hole.
    EXPECT_GT(GetRValue(s.at(30 + 11, 30 + 1)), GetRValue(s.at(30 - 11, 30 - 1)));
}

TEST(TRingPaint, EdgesBlendWithTheCanvasOrTheFixedBackground) {
    auto paint = [](COLORREF under, bool fixedBack, bool antiAlias) {
        auto s = std::make_unique<Surface>(40, 40);
        s->clear(under);
        TCanvas canvas(s->dc);
        TRing ring = AgentRing(kBlue);
        ring.FixedBack = fixedBack;
        ring.AntiAlias = antiAlias;
        // Tube equal to the size makes a sphere whose tube circle has radius 0.
        ring.Tube = 12;
        ring.PaintRing(canvas, 20, 20, 12);
        return s;
    };
    // An edge pixel (distance 11.4 of radius 12) and an interior one.
    const int ex = 20 + 11, ey = 20 + 3, ix = 17, iy = 18;
    // hypot(11, 3) = 11.40, so the pixel is 0.60 inside the edge; with e below 1 it keeps 0.60 of
    // its lit colour and takes 0.40 from behind.
    ASSERT_LT(12 - Distance(ex, ey, 20, 20), 1);

    auto overBlack = paint(kBlack, false, true), overWhite = paint(kWhite, false, true);
    // Interior pixels never blend, so what lies underneath cannot change them.
    EXPECT_EQ(overBlack->at(ix, iy), overWhite->at(ix, iy));
    EXPECT_NE(overBlack->at(ex, ey), overWhite->at(ex, ey));
    // Blue has no red and neither has black, so the blended red stays 0.
    EXPECT_EQ(GetRValue(overBlack->at(ex, ey)), 0);  // blue lit against black: no red at all
    EXPECT_GT(GetRValue(overWhite->at(ex, ey)), 0);

    // With FixedBack the edge blends with the ring's BackColor instead of the pixel under it.
    auto silverBlack = paint(kBlack, true, true), silverWhite = paint(kWhite, true, true);
    EXPECT_EQ(silverBlack->at(ex, ey), silverWhite->at(ex, ey));
    EXPECT_GT(GetRValue(silverBlack->at(ex, ey)), 60);  // silver's red mixed in
    // FixedBack changes only edge pixels.
    EXPECT_EQ(silverBlack->at(ix, iy), overBlack->at(ix, iy));

    // Without anti-aliasing the edge pixel is the lit colour alone, whatever lies underneath.
    auto hardBlack = paint(kBlack, false, false), hardWhite = paint(kWhite, false, false);
    EXPECT_EQ(hardBlack->at(ex, ey), hardWhite->at(ex, ey));
    EXPECT_EQ(GetRValue(hardBlack->at(ex, ey)), 0);
}

TEST(TRingPaint, EmptySymbolsPaintNothing) {
    Surface s(40, 40);
    TCanvas canvas(s.dc);
    TRing ring = AgentRing(kRed);
    // A profile with n = 0 has no samples, so the disk has radius 0.
    ring.SetProfile(0, 8);
    ring.PaintDisk(canvas, 20, 20);
    // A tube of zero or below gives an empty ring, as PlainRing's early return does.
    for (std::int32_t tube : {0, -5}) {
        ring.Tube = tube;
        ring.PaintRing(canvas, 20, 20, 20);
    }
    EXPECT_EQ(PaintedRadius(s, 20, 20, kWhite), -1);
}

TEST(TRingPaint, ClipRegionAndOriginAreHonoured) {
    Surface whole(50, 50), clipped(50, 50);
    {
        TCanvas canvas(whole.dc);
        TRing ring = AgentRing(kGreen);
        ring.PaintDisk(canvas, 25, 25);  // the default profile: radius 61 covers everything
    }
    const HRGN rgn = CreateRectRgn(10, 5, 30, 20);
    SelectClipRgn(clipped.dc, rgn);
    // SelectClipRgn keeps its own copy of the region, so the handle can be deleted at once.
    DeleteObject(rgn);
    // The origin (3, -2) moves logical (22, 27) to device (25, 25), the centre of the unclipped
    // disk.
    SetViewportOrgEx(clipped.dc, 3, -2, nullptr);
    {
        TCanvas canvas(clipped.dc);
        TRing ring = AgentRing(kGreen);
        ring.PaintDisk(canvas, 22, 27);  // the same disk centre on the device
    }
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) {
            // The clip rectangle is in device pixels: columns 10 to 29 and rows 5 to 19.
            const bool inside = x >= 10 && x < 30 && y >= 5 && y < 20;
            ASSERT_EQ(clipped.at(x, y), inside ? whole.at(x, y) : kWhite) << x << "," << y;
        }
}

TEST(TRingPaint, HugeSymbolsAreClippedToTheSurface) {
    const auto start = std::chrono::steady_clock::now();
    struct Case { const char* what; std::int32_t x, y; };
    // Centres at the far ends of the 32-bit range, where the symbol's square overflows 32-bit
    // arithmetic.
    const Case places[] = {{"centred", 50, 50}, {"far corner", -kMax, kMax}, {"far away", kMax, 0}};
    for (const Case& c : places) {
        Surface disk(100, 100), sphere(100, 100), ring(100, 100);
        TRing r = AgentRing(kRed);
        // A profile of kMax + 9 samples, so the disk's radius exceeds the 32-bit range.
        r.SetProfile(kMax, 8);
        TCanvas dc1(disk.dc);
        r.PaintDisk(dc1, c.x, c.y);
        r.Tube = kMax;
        TCanvas dc2(sphere.dc);
        r.PaintRing(dc2, c.x, c.y, kMax);
        // Tube 13 leaves a hole of radius far beyond the surface around the centre.
        r.Tube = 13;
        TCanvas dc3(ring.dc);
        r.PaintRing(dc3, c.x, c.y, kMax);
        // Only the centred case has coverage known ahead; the far cases must finish in time and
        // not crash.
        if (c.x == 50) {
            EXPECT_EQ(disk.painted(kWhite), std::vector<bool>(100 * 100, true)) << c.what;
            EXPECT_EQ(sphere.painted(kWhite), std::vector<bool>(100 * 100, true)) << c.what;
            EXPECT_EQ(ring.at(50, 50), kWhite) << c.what;  // inside the hole
        }
    }
    // Five seconds for all cases shows that painting is bounded by the surface and not by the
    // symbol's square.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(TRingPaint, NoDeviceContextPaintsNothing) {
    // A canvas built with no device context.
    TCanvas canvas;
    TRing ring = AgentRing(kRed);
    ring.PaintDisk(canvas, 0, 0);
    ring.PaintRing(canvas, 0, 0, 10);
    // Passing means both painters returned without touching a device.
    SUCCEED();
}

}  // namespace

namespace {

// The lighting rule painted the plain way, one GetPixel and SetPixel per pixel of the square,
// as the painters are described: what the painters must match pixel for pixel.
void PlainPixel(HDC dc, const TRing& ring, std::int64_t x, std::int64_t y, TVector3 n, double e, bool clampSpecular) {
    // fabs makes a normal facing away from the light as bright as one facing it.
    const double diffuse = std::fabs(n.x * ring.Light.x + n.y * ring.Light.y + n.z * ring.Light.z);
    const TVector3 h{(ring.Light.x + n.x) / 2, (ring.Light.y + n.y) / 2, (ring.Light.z + n.z) / 2};
    // h is unnormalised, as in LitRed, so n . h reaches 1 only when n equals the light.
    double specular = std::pow(n.x * h.x + n.y * h.y + n.z * h.z, ring.SpecExp);
    // Disks drop a negative specular term; rings keep it, where it lowers the diffuse light.
    if (clampSpecular && specular < 0) specular = 0;
    double i = diffuse + specular;
    if (i > 1) i = 1;
    // The negated test also turns NaN into 0, as when pow gets a negative base and an exponent
    // such as 3.5.
    if (!(i > 0)) i = 0;
    const COLORREF base = ColorToRGB(ring.BaseColor);
    double r = std::nearbyint(GetRValue(base) * i), g = std::nearbyint(GetGValue(base) * i),
           b = std::nearbyint(GetBValue(base) * i);
    // e is the distance inside the edge: only the outermost pixel, with e below 1, blends, with
    // weight 1 - e for the background.
    if (e < 1 && ring.AntiAlias) {
        const double w = 1 - e;
        const COLORREF back = ring.FixedBack ? ColorToRGB(ring.BackColor) : GetPixel(dc, int(x), int(y));
        // GetPixel gives CLR_INVALID for a pixel outside the clip region, and then the pixel is
        // left alone.
        if (back == CLR_INVALID) return;
        r = std::nearbyint(GetRValue(back) * w + r * (1 - w));
        g = std::nearbyint(GetGValue(back) * w + g * (1 - w));
        b = std::nearbyint(GetBValue(back) * w + b * (1 - w));
    }
    SetPixel(dc, int(x), int(y), RGB(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)));
}

TVector3 Unit(TVector3 v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector is returned unchanged rather than divided by zero.
    return l > 0 ? TVector3{v.x / l, v.y / l, v.z / l} : v;
}

void PlainRing(HDC dc, const TRing& ring, std::int32_t x, std::int32_t y, std::int32_t d) {
    if (ring.Tube <= 0) return;
    // The square is d wide from x - d / 2, widened by half the tube on each side, in 64 bits so
    // that extreme positions and sizes do not overflow.
    const std::int64_t grow = ring.Tube / 2;
    const std::int64_t left = std::int64_t(x) - d / 2 - grow, top = std::int64_t(y) - d / 2 - grow;
    const std::int64_t right = std::int64_t(x) - d / 2 + d + grow, bottom = std::int64_t(y) - d / 2 + d + grow;
    const std::int64_t cx = (left + right) / 2, cy = (top + bottom) / 2;
    // r0 is the radius of the tube's centre circle: half the widened width less the tube, e.g. 17
    // - 4 = 13 for size 30 and tube 4.
    const double r0 = double((right - left) / 2 - ring.Tube), tube = ring.Tube;
    for (std::int64_t row = top; row <= bottom; ++row)
        for (std::int64_t col = left; col <= right; ++col) {
            const double dx = double(col - cx), dy = double(row - cy);
            const double dist = std::sqrt(dx * dx + dy * dy) - r0;
            // Only pixels strictly within the tube of that circle are painted.
            if (!(std::fabs(dist) < tube)) continue;
            const double theta = std::atan2(dy, dx);
            // The normal leans outward by the signed distance from the tube circle and rises by
            // sqrt(tube^2 - dist^2), then is made unit length.
            PlainPixel(dc, ring, col, row,
                       Unit({std::cos(theta) * dist, std::sin(theta) * dist, std::sqrt(tube * tube - dist * dist)}),
                       tube - std::fabs(dist), false);
        }
}

void PlainDisk(HDC dc, const TRing& ring, std::int32_t x, std::int32_t y) {
    // The disk's radius is its sample count, so the loop walks a square of side 2n + 1.
    const std::int64_t n = ring.ProfileCount();
    for (std::int64_t row = y - n; row <= y + n; ++row)
        for (std::int64_t col = x - n; col <= x + n; ++col) {
            const double dx = double(col - x), dy = double(row - y);
            const double rho = std::sqrt(dx * dx + dy * dy);
            if (!(rho < double(n))) continue;
            // Disks take their normal from the profile and clamp the specular term.
            PlainPixel(dc, ring, col, row, ring.DiskNormal(rho, std::atan2(dy, dx)), double(n) - rho, true);
        }
}

}  // namespace

// Symbols are lit once for their size, colours and light and kept: wherever they are drawn, and
// however often, they paint what the lighting rule painted pixel by pixel paints, blended with
// what lies under them, in every bitmap format, through clip regions and a viewport origin.
TEST(TRingPaint, KeptSymbolsPaintWhatThePlainRulePaints) {
    // Ring shapes use tube and size, including a negative size and sizes beyond the surface; disk
    // shapes use n and a.
    struct Shape { bool disk; std::int32_t tube, size, n, a; };
    const Shape shapes[] = {{false, 13, 4, 0, 0}, {false, 3, 8, 0, 0}, {false, 8, 8, 0, 0}, {false, 1, 5, 0, 0},
                            {false, 6, -3, 0, 0}, {false, 20, 70, 0, 0}, {false, 9, 110, 0, 0},
                            {true, 0, 0, 4, 3}, {true, 0, 0, 21, 8}, {true, 0, 0, 60, 8}, {true, 0, 0, -3, 5}};
    struct Shading { COLORREF base; bool fixedBack, antiAlias; double spec; };
    const Shading shadings[] = {{RGB(200, 30, 40), true, true, 15}, {RGB(20, 90, 250), false, true, 15},
                                {RGB(250, 250, 10), false, false, 15}, {0x80000005u, false, true, 3.5}};
    // (30, 30) comes twice so that a kept symbol is painted again over itself; (31, 30) moves it a
    // column, and the others reach past the surface edges.
    const POINT spots[] = {{30, 30}, {2, 45}, {58, 59}, {31, 30}, {-20, 10}, {30, 30}};
    for (int bpp : {24, 8, 16, 32})
        for (int clip = 0; clip < 2; ++clip)
            for (const Shape& shape : shapes)
                for (const Shading& sh : shadings) {
                    Surface kept(60, 60), plain(60, 60);
                    HBITMAP bitmaps[2] = {CreateDibBitmap(60, 60, bpp), CreateDibBitmap(60, 60, bpp)};
                    HDC dcs[2] = {kept.dc, plain.dc};
                    for (int k = 0; k < 2; ++k) {
                        SelectObject(dcs[k], bitmaps[k]);
                        Dib* d = GetBitmapDib(bitmaps[k]);
                        for (int y = 0; y < 60; ++y)
                            for (int x = 0; x < 60; ++x) d->setPixel(x, y, RGB(x * 4, y * 4, 255 - x * 2));
                        if (clip) {
                            // Both devices get the same origin and the same two-rectangle clip, so
                            // only the painters differ.
                            SetViewportOrgEx(dcs[k], 3, -2, nullptr);
                            HRGN a = CreateRectRgn(0, 0, 25, 60), b = CreateRectRgn(30, 10, 55, 40);
                            CombineRgn(a, a, b, RGN_OR);
                            SelectClipRgn(dcs[k], a);
                            DeleteObject(a);
                            DeleteObject(b);
                        }
                    }
                    TRing ring;
                    ring.BaseColor = sh.base;
                    ring.FixedBack = sh.fixedBack;
                    ring.AntiAlias = sh.antiAlias;
                    ring.SpecExp = sh.spec;
                    ring.Tube = shape.tube;
                    if (shape.disk) ring.SetProfile(shape.n, shape.a);
                    // Only the kept side goes through TCanvas; the plain side draws on the raw
                    // device context.
                    TCanvas canvas(kept.dc);
                    for (const POINT& p : spots) {
                        if (shape.disk) {
                            ring.PaintDisk(canvas, p.x, p.y);
                            PlainDisk(plain.dc, ring, p.x, p.y);
                        } else {
                            ring.PaintRing(canvas, p.x, p.y, shape.size);
                            PlainRing(plain.dc, ring, p.x, p.y, shape.size);
                        }
                    }
                    // Comparing raw bits also checks that both paths quantise the same way in 8-
                    // and 16-bit formats.
                    ASSERT_EQ(GetBitmapDib(bitmaps[0])->bits, GetBitmapDib(bitmaps[1])->bits)
                        << "bpp " << bpp << " clip " << clip << (shape.disk ? " disk " : " ring ") << shape.tube << "/"
                        << shape.size << "/" << shape.n << " base " << sh.base;
                    for (int k = 0; k < 2; ++k) {
                        // The surfaces' own bitmaps are put back first, because a bitmap still
                        // selected into a device context cannot be deleted.
                        SelectObject(dcs[k], k ? plain.bitmap : kept.bitmap);
                        DeleteObject(bitmaps[k]);
                    }
                }
}
