// Relief shading: the terrain ramp, the stepped lookup, HSL against Python's colorsys, shading of
// small cells, and picture sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "raster/DemReader.h"
#include "raster/Relief.h"
#include "raster/raster_test_support.h"

namespace vyn {
namespace {

using namespace rastertest;

TEST(Relief, TerrainRampRows) {
    SetTerrainRamp();
    const struct {
        std::int32_t row;
        COLORREF colour;
    } rows[] = {
        // key rows as set
        {1, RGB(64, 64, 117)}, {4, RGB(81, 151, 220)}, {7, RGB(165, 255, 239)}, {10, RGB(154, 180, 99)},
        {13, RGB(173, 125, 65)}, {16, RGB(203, 68, 118)}, {19, RGB(245, 126, 206)}, {22, RGB(255, 255, 255)},
        // blended with smoothstep, computed by hand
        {2, RGB(68, 87, 144)}, {3, RGB(77, 128, 193)}, {5, RGB(103, 178, 225)}, {6, RGB(143, 228, 234)},
        {20, RGB(248, 159, 219)}, {21, RGB(252, 222, 242)},
    };
    for (const auto& r : rows) EXPECT_EQ(RampColor(r.row), r.colour) << "row " << r.row;
    EXPECT_EQ(RampColor(0), CLR_INVALID);
    EXPECT_EQ(RampColor(23), CLR_INVALID);
}

TEST(Relief, SteppedLookup) {
    const struct {
        std::int32_t e, row;
    } cases[] = {{-5, 1}, {0, 1}, {1, 2}, {25, 3}, {30, 4}, {50, 4}, {100, 6}, {110, 7},
                 {2750, 21}, {2751, 21}, {5000, 21}, {10000, 21}, {2147483647, 21}};
    for (const auto& c : cases) EXPECT_EQ(RampRowStepped(c.e), c.row) << c.e;
    SetTerrainRamp();
    EXPECT_EQ(RampColorStepped(30), RampColor(4));
}

TEST(Relief, HslAgainstColorsys) {
    std::ifstream in(DataPath("raster/hsl_colorsys.txt"));
    ASSERT_TRUE(in);
    std::string kind;
    int checked = 0;
    std::int32_t a, b, c, x, y, z;
    while (in >> kind >> a >> b >> c >> x >> y >> z) {
        std::int32_t p, q, r;
        if (kind == "rgb") {
            RgbToHsl(a, b, c, p, q, r);
        } else {
            HslToRgb(a, b, c, p, q, r);
        }
        // colorsys takes the hue from the channels' distances to the maximum, which rounds some
        // hues that land on a half the other way: the hue is pinned exactly by
        // RgbToHslFollowsTheFormulaForEveryColour.
        if (kind == "rgb")
            EXPECT_LE(std::abs(p - x) % 254, 1) << kind << " " << a << " " << b << " " << c;
        else
            EXPECT_EQ(p, x) << kind << " " << a << " " << b << " " << c;
        EXPECT_EQ(q, y) << kind << " " << a << " " << b << " " << c;
        EXPECT_EQ(r, z) << kind << " " << a << " " << b << " " << c;
        ++checked;
    }
    EXPECT_GT(checked, 1700);
}

// The HLS model's hue, saturation and lightness written out as the formula reads: each channel
// over 255; l = (max + min) / 2; s = d / (max + min) below a lightness of one half, else
// d / (2 - max - min); the hue from the first channel equal to the maximum in the order red,
// green, blue, times 60, plus 360 when negative; each result over its range times 255, rounded
// half to even.
std::array<std::int32_t, 3> FormulaHsl(int r, int g, int b) {
    const double c[3] = {r / 255.0, g / 255.0, b / 255.0};
    double top = c[0], low = c[0];
    int first = 0;
    for (int i = 1; i < 3; ++i) {
        if (c[i] > top) top = c[i], first = i;
        low = std::min(low, c[i]);
    }
    const double light = (top + low) / 2;
    if (top == low) return {0, 0, std::int32_t(std::nearbyint(light * 255))};
    const double d = top - low;
    const double sat = light < 0.5 ? d / (top + low) : d / (2 - top - low);
    const double sector[3] = {(c[1] - c[2]) / d, 2 + (c[2] - c[0]) / d, 4 + (c[0] - c[1]) / d};
    double degrees = sector[first] * 60;
    if (degrees < 0) degrees += 360;
    return {std::int32_t(std::nearbyint(degrees / 360 * 255)), std::int32_t(std::nearbyint(sat * 255)),
            std::int32_t(std::nearbyint(light * 255))};
}

TEST(Relief, RgbToHslFollowsTheFormulaForEveryColour) {
    std::int64_t differing = 0;
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                std::int32_t h, s, l;
                RgbToHsl(r, g, b, h, s, l);
                const std::array<std::int32_t, 3> want = FormulaHsl(r, g, b);
                if (h != want[0] || s != want[1] || l != want[2]) {
                    if (++differing <= 5) ADD_FAILURE() << r << " " << g << " " << b << ": " << h << " " << s << " " << l;
                }
            }
    EXPECT_EQ(differing, 0);
    // A hue that lands on a half: red 255, green 0, blue 1 gives -1/255 x 60 + 360 degrees, 254.83.
    std::int32_t h, s, l;
    RgbToHsl(255, 0, 1, h, s, l);
    EXPECT_EQ(h, 255);
}

// A 16-bit elevation image from rows of values.
Dib Elevations(const std::vector<std::vector<std::int32_t>>& rows) {
    Dib e;
    EXPECT_TRUE(e.allocate(std::int32_t(rows.empty() ? 0 : rows[0].size()), std::int32_t(rows.size()), 16));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x) e.setRawPixel(std::int32_t(x), std::int32_t(y), std::uint32_t(rows[y][x]) & 0xFFFF);
    return e;
}

// The colour of ramp row `row` with its lightness times `factor`, by the formulas.
COLORREF Lit(std::int32_t row, double factor) {
    const COLORREF c = RampColor(row);
    std::int32_t h, s, l, r, g, b;
    RgbToHsl(GetRValue(c), GetGValue(c), GetBValue(c), h, s, l);
    HslToRgb(h, s, std::int32_t(std::nearbyint(factor * l)), r, g, b);
    return RGB(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
}

TEST(Relief, ShadingOfSmallCells) {
    SetTerrainRamp();
    const double flat = 0.8 * (std::sqrt(0.5) / std::sqrt(1.5)) + 0.5;  // 0.9619
    // The sun at azimuth 90 and elevation 45 lights from the west: L = (-1, 0, sin 45) normalised.
    const TVec3 sun = TVec3(-1.0, 0.0, std::sqrt(0.5)).Normalized();
    const double facing = 0.8 * TVec3(-19 * 0.075, 0.0, 1.0).Normalized().Dot(sun) + 0.5;
    const struct {
        const char* name;
        std::vector<std::vector<std::int32_t>> e;
        std::int32_t row;
        double factor;
    } cases[] = {
        {"flat at 100", {{100, 100, 100}, {100, 100, 100}, {100, 100, 100}}, 6, flat},
        // rising eastward by 19 a pixel: the normal points almost at the sun (from the west)
        {"facing the light", {{100, 119}, {100, 119}}, 7, facing},
        {"facing away", {{119, 100}, {119, 100}}, 7, 0.5},
        {"below sea level", {{-86, -86}, {-86, -86}}, 1, flat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Dib e = Elevations(c.e);
        Dib t;
        RenderShadedRelief(e, t, kRasterShadeParams);
        ASSERT_EQ(t.bitsPerPixel, 24);
        ASSERT_EQ(t.width, e.width - 1);
        ASSERT_EQ(t.height, e.height - 1);
        const COLORREF want = Lit(c.row, c.factor);
        for (std::int32_t y = 0; y < t.height; ++y)
            for (std::int32_t x = 0; x < t.width; ++x) EXPECT_EQ(t.pixel(x, y), want) << x << "," << y;
    }
    // The bytes are blue, green, red.
    const Dib e = Elevations({{100, 100}, {100, 100}});
    Dib t;
    RenderShadedRelief(e, t, kRasterShadeParams);
    const COLORREF want = Lit(6, flat);
    EXPECT_EQ(t.scanLine(0)[0], GetBValue(want));
    EXPECT_EQ(t.scanLine(0)[2], GetRValue(want));
}

TEST(Relief, SizesBelowTwoGiveAnEmptyPicture) {
    SetTerrainRamp();
    const struct {
        std::int32_t w, h, tw, th;
    } cases[] = {{5, 4, 4, 3}, {2, 2, 1, 1}, {1, 5, 0, 0}, {5, 1, 0, 0}, {0, 0, 0, 0}, {0, 7, 0, 0}};
    for (const auto& c : cases) {
        Dib e;
        if (c.w > 0 && c.h > 0) {
            ASSERT_TRUE(e.allocate(c.w, c.h, 16));
        }
        Dib t;
        ASSERT_TRUE(t.allocate(3, 3, 24));  // replaced
        RenderShadedRelief(e, t, kRasterShadeParams);
        EXPECT_EQ(t.width, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(t.height, c.th) << c.w << "x" << c.h;
        EXPECT_EQ(t.empty(), c.tw == 0);
    }
    Dib notElevations;
    ASSERT_TRUE(notElevations.allocate(4, 4, 24));
    Dib t;
    RenderShadedRelief(notElevations, t, kRasterShadeParams);
    EXPECT_TRUE(t.empty());
}

TEST(Relief, Vectors) {
    TVec3 v(3.0, 0.0, 4.0);
    EXPECT_DOUBLE_EQ(v.SquaredLength(), 25);
    v.Normalize();
    EXPECT_DOUBLE_EQ(v.x, 0.6);
    TVec3 zero;
    zero.Normalize();
    EXPECT_EQ(zero.SquaredLength(), 0);
    const TVec3 c = TVec3(1.0, 0.0, 0.0).Cross(TVec3(0.0, 1.0, 0.0));
    EXPECT_DOUBLE_EQ(c.z, 1);
    EXPECT_DOUBLE_EQ(TVec3(1, 2, 3).Dot(TVec3(4, 5, 6)), 32);
}

}  // namespace
}  // namespace vyn
