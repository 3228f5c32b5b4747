// A country-sized shapefile object: one polygon record of 250,000 points in 7,000 rings, far
// beyond what the scratch table once held (100,000 points, 5,000 parts). It is loaded whole, drawn
// from disk whole, painted whole, and hit in one of its last rings.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "styles/TScale.h"
#include "themes/MifTestFiles.h"
#include "themes/ShpReader.h"
#include "themes/ShpTestFiles.h"
#include "themes/Tdwg.h"
#include "themes/ThemeDrawers.h"
#include "themes/paint_test_support.h"

namespace vyn {
namespace {

using shptest::PartsContent;
using shptest::ShpFile;
using shptest::XY;
using test::PaintHost;
using test::Surface;
using test::kWhite;

constexpr std::int32_t kParts = 7000;
constexpr std::int32_t kPoints = 250000;
constexpr std::int32_t kColumns = 100;

// Ring j: a circle of radius 0.5 degrees on a 3 x 2 degree grid, 36 points for the first 5,000
// rings and 35 for the rest (first point repeated at the end).
std::int32_t RingLength(std::int32_t j) { return j < 5000 ? 36 : 35; }
XY RingCentre(std::int32_t j) { return {-148.5 + 3.0 * (j % kColumns), -69.0 + 2.0 * (j / kColumns)}; }

struct BigPolygon {
    std::vector<std::int32_t> starts;
    std::vector<XY> points;
    std::vector<std::int32_t> lengths;

    BigPolygon() {
        for (std::int32_t j = 0; j < kParts; ++j) {
            const std::int32_t n = RingLength(j);
            const XY c = RingCentre(j);
            starts.push_back(std::int32_t(points.size()));
            lengths.push_back(n);
            for (std::int32_t k = 0; k < n; ++k) {
                const double a = 2 * std::numbers::pi * k / (n - 1);
                points.push_back({c.x + 0.5 * std::cos(a), c.y + 0.5 * std::sin(a)});
            }
        }
    }
    TIntPoint Micro(std::size_t i) const { return {ToMicro(points[i].x), ToMicro(points[i].y)}; }
};

class ShpBigObject : public testing::Test {
protected:
    static void SetUpTestSuite() {
        big = new BigPolygon;
        dir = new miftest::TempDir;
        path = new std::string(dir->Write(
            "big.shp", ShpFile({-180, -90, 180, 90}).Add(PartsContent(kShpPolygon, big->starts, big->points)).Bytes()));
    }
    static void TearDownTestSuite() {
        delete path;
        delete dir;
        delete big;
    }

    // Every point in order, and the ring lengths.
    static void ExpectWhole(std::span<const TIntPoint> points, std::span<const std::int32_t> lengths) {
        EXPECT_EQ(std::vector<std::int32_t>(lengths.begin(), lengths.end()), big->lengths);
        ASSERT_EQ(points.size(), std::size_t(kPoints));
        for (const std::size_t i : {std::size_t(0), std::size_t(35), std::size_t(100000), std::size_t(180000),
                                    std::size_t(kPoints - 35), std::size_t(kPoints - 1)})
            EXPECT_EQ(points[i], big->Micro(i)) << i;
    }

    static BigPolygon* big;
    static miftest::TempDir* dir;
    static std::string* path;
};

BigPolygon* ShpBigObject::big = nullptr;
miftest::TempDir* ShpBigObject::dir = nullptr;
std::string* ShpBigObject::path = nullptr;

TEST_F(ShpBigObject, TheFileHoldsWhatTheTestMeans) {
    ASSERT_EQ(big->points.size(), std::size_t(kPoints));
    ASSERT_EQ(big->lengths.size(), std::size_t(kParts));
}

TEST_F(ShpBigObject, LoadedWithEveryPoint) {
    Tdwg theme(nullptr);
    theme.LoadFile(*path);
    ASSERT_TRUE(theme.Loaded());
    ASSERT_EQ(theme.Count, 1);
    const TDwgObject& o = *theme.Object(0);
    EXPECT_EQ(o.Kind(), kDwgRegion);
    ExpectWhole(o.Points(), o.Lengths());
    EXPECT_EQ(o.Bounds.Xmax, ToMicro(148.5 + 0.5));
}

// Drawn from disk through the drawer the painter finds for ".shp": the record reaches the drawer
// with every ring.
TEST_F(ShpBigObject, DrawnFromDiskWithEveryPart) {
    TScale view;
    view.SetViewWidth(360);
    view.SetViewHeight(180);
    ASSERT_TRUE(view.SetCenter(0, 0));
    ASSERT_TRUE(view.SetZoom(1e-6));
    const TThemeDrawer* drawer = FindThemeDrawer(".shp");
    ASSERT_NE(drawer, nullptr);
    Tdwg theme(nullptr);
    theme.ConnectFile(*path);
    ASSERT_TRUE(theme.Connect());
    std::int32_t drawn = 0;
    EXPECT_TRUE((*drawer)(theme, view, [&](TDwgObject& record, std::int32_t index) {
        EXPECT_EQ(index, 0);
        ExpectWhole(record.Points(), record.Lengths());
        ++drawn;
    }));
    EXPECT_EQ(drawn, 1);
}

// The painter's screen copy of the object keeps every ring: each ring keeps at least its first
// point however coarse the thinning.
TEST_F(ShpBigObject, PaintedWithEveryPart) {
    TScale view;
    view.SetViewWidth(360);
    view.SetViewHeight(180);
    ASSERT_TRUE(view.SetCenter(0, 0));
    ASSERT_TRUE(view.SetZoom(1e-6));
    PaintHost host(view);
    Tdwg theme(&host);
    theme.ConnectFile(*path);
    ASSERT_TRUE(theme.Connect());
    theme.Upper = 1e9;  // the whole world is in scale
    theme.GetStyle(0)->SetUpper(1e9);
    Surface surface(360, 180);
    TArtist map(surface.dc);
    theme.Draw(map, view);
    EXPECT_FALSE(ScratchTable().Cut());
    ASSERT_EQ(ScratchTable().PartCount(), kParts);
    TIntPoint first;
    view.MapToScreenInt(big->Micro(big->starts.back()).X, big->Micro(big->starts.back()).Y, first.X, first.Y);
    EXPECT_EQ(ScratchTable().Points()[std::size_t(ScratchTable().PointCount() - ScratchTable().Lengths().back())],
              first);
    // The last ring (around 148.5, 69) is painted in the pen's colour.
    std::int32_t x = 0, y = 0;
    view.MapToScreenInt(ToMicro(148.5 + 0.5), ToMicro(69), x, y);
    bool painted = false;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) painted |= surface.at(x + dx, y + dy) != kWhite;
    EXPECT_TRUE(painted);
}

// A probe at the centre of the last ring hits the object; one between rings does not.
TEST_F(ShpBigObject, HitInsideALaterPart) {
    TScale view;
    view.SetViewWidth(100);
    view.SetViewHeight(100);
    view.Zoom = 1e-5;  // 0.1 degree a pixel: a ring is 10 pixels across
    const XY c = RingCentre(kParts - 1);
    ASSERT_TRUE(view.SetCenter(ToMicro(c.x), ToMicro(c.y)));
    PaintHost host(view);
    Tdwg theme(&host);
    theme.LoadFile(*path);
    ASSERT_EQ(theme.Count, 1);
    std::vector<std::int32_t> hits;
    theme.OnHit = [&](Tdwg*, std::int32_t i, AnsiString&) { hits.push_back(i); };
    theme.HitTest(50, 50, view);
    EXPECT_EQ(hits, std::vector<std::int32_t>{0});
    EXPECT_FALSE(ScratchTable().Cut());
    EXPECT_EQ(ScratchTable().PartCount(), kParts);
    hits.clear();
    theme.HitTest(65, 50, view);  // 1.5 degrees east: between two rings
    EXPECT_TRUE(hits.empty());
}

}  // namespace
}  // namespace vyn
