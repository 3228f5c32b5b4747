// Pixel <-> degree conversions of the map panel at several zooms, angles and panel sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "map/map_test_support.h"
#include "styles/DistanceAndHitTest.h"

using namespace vyn;

namespace {

struct Case {
    std::int32_t width, height;  // the panel's outer size
    std::int32_t bevel, border;  // bevel width (outer bevel raised) and border width
    double miles;                // scale, miles per 100 pixels
    double angle;                // degrees
    double cx, cy;               // centre, degrees
};

// Zooms from 0.49 pixels per micro-degree (a micro-degree never spans more than a pixel, so whole
// micro-degrees keep a pixel) out to continents.
const Case Cases[] = {
    {200, 200, 1, 0, 0.01, 0, 0, 0},
    {200, 200, 1, 0, 1000, 0, -93.5, 33.5},
    {401, 301, 2, 3, 1, 0, -122.25, 47.6},
    {640, 481, 1, 0, 50, 0, 179.9, -89.0},
    {333, 777, 4, 0, 0.1, 0, 12.345678, 0.5},
    {200, 200, 1, 0, 0.01, 30, 0, 0},
    {401, 301, 2, 3, 1, 45, -122.25, 47.6},
    {640, 481, 1, 0, 50, 90, 179.9, -89.0},
    {333, 777, 4, 0, 0.1, -120, 12.345678, 0.5},
    {640, 481, 1, 0, 3000, 179, 0, 45},
};

class MapConversions : public ::testing::TestWithParam<Case> {};

TEST_P(MapConversions, RoundTripWithinAPixel) {
    const Case& c = GetParam();
    test::TestMap map;
    map.SetAutoPaint(false);
    map.SetBevelWidth(c.bevel);
    map.SetBorderWidth(c.border);
    map.SetBounds(0, 0, c.width, c.height);
    ASSERT_TRUE(map.SetMiles(c.miles));
    ASSERT_TRUE(map.SetAngle(c.angle));
    ASSERT_TRUE(map.ZoomCenter(c.cx, c.cy));
    const TRect r = map.GetMapRect();
    ASSERT_EQ(map.View.ViewW, r.right - r.left);
    ASSERT_EQ(map.View.ViewH, r.bottom - r.top);

    // Unrotated, rounding to whole micro-degrees keeps the pixel. Rotated, both directions
    // truncate the turned coordinates, and the two truncations can add up to two pixels in one
    // coordinate.
    const std::int32_t limit = c.angle == 0 ? 0 : (std::fmod(c.angle, 90) == 0 ? 1 : 2);
    const double pixelDegrees = map.PixelSize() / 1e6;
    std::int32_t worstPixel = 0;
    double worstDegrees = 0;
    for (std::int32_t y = 0; y < map.View.ViewH; y += 3) {
        for (std::int32_t x = 0; x < map.View.ViewW; x += 3) {
            double X, Y;
            map.ScreenToMap(x, y, X, Y);
            std::int32_t px, py;
            ASSERT_TRUE(map.MapToScreen(X, Y, px, py));
            worstPixel = std::max({worstPixel, std::abs(px - x), std::abs(py - y)});

            // Degrees to pixel and back, from a point between whole micro-degrees.
            const double X2 = X + 0.3e-6, Y2 = Y - 0.7e-6;
            ASSERT_TRUE(map.MapToScreen(X2, Y2, px, py));
            double X3, Y3;
            map.ScreenToMap(px, py, X3, Y3);
            worstDegrees = std::max({worstDegrees, std::fabs(X3 - X2), std::fabs(Y3 - Y2)});

            // The micro-degree form agrees with the degree form.
            std::int32_t ix, iy;
            map.MapToScreenInt(ToMicro(X), ToMicro(Y), ix, iy);
            ASSERT_TRUE(map.MapToScreen(X, Y, px, py));
            EXPECT_EQ(ix, px);
            EXPECT_EQ(iy, py);
        }
    }
    EXPECT_LE(worstPixel, limit);
    // A point comes back within the same number of pixels (at least the one pixel it lies in),
    // plus the micro-degree it is rounded to.
    EXPECT_LE(worstDegrees, std::max(limit, 1) * pixelDegrees * 1.5 + 1e-6);

    // The centre pixel shows the centre at every angle.
    std::int32_t px, py;
    ASSERT_TRUE(map.MapToScreen(c.cx, c.cy, px, py));
    EXPECT_EQ(px, map.View.HalfW);
    EXPECT_EQ(py, map.View.HalfH);
    double X, Y;
    map.ScreenToMap(map.View.HalfW, map.View.HalfH, X, Y);
    EXPECT_NEAR(X, c.cx, 1e-6);
    EXPECT_NEAR(Y, c.cy, 1e-6);
}

// The edges are those of the unrotated view.
TEST(MapConversionsUnrotated, CornersAreTheMapEdges) {
    for (const Case& c : Cases) {
        if (c.angle != 0) continue;
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " " << c.miles << " mi");
        test::TestMap map;
        map.SetAutoPaint(false);
        map.SetBevelWidth(c.bevel);
        map.SetBorderWidth(c.border);
        map.SetBounds(0, 0, c.width, c.height);
        ASSERT_TRUE(map.SetMiles(c.miles));
        ASSERT_TRUE(map.ZoomCenter(c.cx, c.cy));
        // Pixel (0, 0) of the map rectangle is its top-left corner: MapLeft, MapTop.
        double X, Y;
        map.ScreenToMap(0, 0, X, Y);
        EXPECT_NEAR(X, map.MapLeft(), 0.5e-6);
        EXPECT_NEAR(Y, map.MapTop(), 0.5e-6);
        map.ScreenToMap(map.View.ViewW, map.View.ViewH, X, Y);
        EXPECT_NEAR(X, map.MapRight(), 0.5e-6);
        EXPECT_NEAR(Y, map.MapBottom(), 0.5e-6);
        EXPECT_NEAR(map.MapCenterX(), c.cx + (map.View.ViewW % 2) * map.PixelSize() / 2e6, 1e-9);
        EXPECT_NEAR(map.MapCenterY(), c.cy - (map.View.ViewH % 2) * map.PixelSize() / 2e6, 1e-9);
        // The view's scale is the great-circle miles of 100 pixels along the 45th parallel.
        const double across = GreatCircleMiles(map.MapLeft(), 45, map.MapLeft() + 100 * map.PixelSize() / 1e6, 45);
        // GetScale takes the view's width in whole micro-degrees.
        const double widthMicro = map.View.ViewW / map.View.Zoom;
        EXPECT_NEAR(across, map.View.GetScale(), map.View.GetScale() * (1 / widthMicro + 1e-9));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MapConversions, ::testing::ValuesIn(Cases));

}  // namespace
