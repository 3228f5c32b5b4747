// Shapefile themes: Natural Earth files (as shipped, and rewritten by GDAL) and files written by
// pyshp, loaded and connected, checked against pyshp's own reading of the same files; the
// projected case against the same countries in degrees; dateline mode, culling, row alignment
// after null records, and files cut short.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "themes/MifTestFiles.h"
#include "themes/ShpReader.h"
#include "themes/ShpTestFiles.h"
#include "themes/ShpTheme.h"
#include "themes/Tdbx.h"
#include "styles/TScale.h"
#include "themes/Tdwg.h"
#include "themes/ThemeDrawers.h"

namespace vyn {
namespace {

using miftest::TempDir;
using shptest::NullContent;
using shptest::PartsContent;
using shptest::PointContent;
using shptest::ReadReference;
using shptest::ReferenceOf;
using shptest::Reference;
using shptest::ShpFile;
using shptest::XY;

const std::string kData = std::string(VYN_TEST_DATA) + "/shp/";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Trim(const std::string& s) {
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The kind a record is loaded as: a point, multipoint, polyline or polygon (in its plain, Z or M
// form) as a point set, polyline or region; anything else, and a multipoint of no points, keeps
// its place as a polyline of no parts.
std::uint8_t KindOf(const shptest::RefRecord& r) {
    switch (ShpPlainType(r.ShapeType)) {
        case kShpPoint: return kDwgPoints;
        case kShpMultiPoint: return r.Points.empty() ? kDwgPolyline : kDwgPoints;
        case kShpPolygon: return kDwgRegion;
        default: return kDwgPolyline;
    }
}

// The record gives an object that a connected theme draws.
bool Drawn(const shptest::RefRecord& r) { return ShpPlainType(r.ShapeType) != kShpNull && !r.Points.empty(); }

void ExpectObject(const TDwgObject& o, const shptest::RefRecord& r, std::size_t i) {
    std::vector<TIntPoint> points;
    std::vector<std::int32_t> lengths;
    if (ShpPlainType(r.ShapeType) != kShpNull) shptest::ExpectedObject(r, points, lengths);
    EXPECT_EQ(o.Kind(), KindOf(r)) << "record " << i;
    const auto got = o.Points();
    const auto gotLengths = o.Lengths();
    EXPECT_EQ(std::vector<std::int32_t>(gotLengths.begin(), gotLengths.end()), lengths) << "record " << i;
    ASSERT_EQ(got.size(), points.size()) << "record " << i;
    for (std::size_t k = 0; k < points.size(); ++k) EXPECT_EQ(got[k], points[k]) << "record " << i << " point " << k;
}

void ExpectValues(Tdwg& theme, const Reference& ref) {
    ASSERT_EQ(theme.SourceKind, 2);
    ASSERT_EQ(theme.FieldCount(), std::int32_t(ref.Fields.size()));
    for (std::size_t f = 0; f < ref.Fields.size(); ++f)
        EXPECT_EQ(theme.FieldName(std::int32_t(f + 1)), ref.Fields[f].Name.substr(0, 10));
    for (std::size_t i = 0; i < ref.Records.size(); ++i) {
        theme.GotoRecord(std::int32_t(i));
        for (std::size_t f = 0; f < ref.Fields.size(); ++f) {
            const std::string ours = Trim(theme.FieldValue(std::int32_t(f)));
            const std::string& want = ref.Records[i].Values.at(f);
            if (want == "<empty>") {
                EXPECT_EQ(ours, "") << "record " << i << " field " << f;
            } else if (ref.Fields[f].Type == 'C') {
                EXPECT_EQ(ours, want) << "record " << i << " field " << f;
            } else if (ref.Fields[f].Type == 'D') {
                // A dBASE date: its eight characters, YYYYMMDD; ogrinfo shows YYYY/MM/DD.
                std::string date = want;
                std::erase(date, '/');
                EXPECT_EQ(ours, date) << "record " << i << " field " << f;
            } else {
                EXPECT_DOUBLE_EQ(std::strtod(ours.c_str(), nullptr), std::strtod(want.c_str(), nullptr))
                    << "record " << i << " field " << f << ": " << ours;
            }
        }
    }
}

class ShpFiles : public testing::TestWithParam<const char*> {};

TEST_P(ShpFiles, LoadedThemeHoldsWhatPyshpReads) {
    const Reference ref = ReferenceOf(kData + GetParam());
    ASSERT_GT(ref.Count, 0);
    ASSERT_EQ(ref.Records.size(), std::size_t(ref.Count));

    Tdwg theme(nullptr);
    theme.LoadFile(kData + GetParam() + ".shp");
    ASSERT_TRUE(theme.Loaded());
    ASSERT_FALSE(theme.LoadFailed());
    // One object per record, null records and types not read too, so that rows stay aligned.
    ASSERT_EQ(theme.Count, ref.Count);
    for (std::int32_t i = 0; i < theme.Count; ++i) ExpectObject(*theme.Object(i), ref.Records[std::size_t(i)], std::size_t(i));
    EXPECT_EQ(theme.Extents, ToMicroExtents(ref.Box));  // the header's box, never shifted when loaded
    ExpectValues(theme, ref);
}

// The data cross the 180th meridian: a box wider than 180 and an object of more than 180 degrees.
bool CrossesDateline(const Reference& ref) {
    for (const shptest::RefRecord& r : ref.Records) {
        const std::int32_t plain = ShpPlainType(r.ShapeType);
        if ((plain == kShpPolyLine || plain == kShpPolygon) && !r.Points.empty()) {
            const TShpBox b = shptest::BoxOf(r.Points);
            if (b.Xmax - b.Xmin > 180) return IsDatelineBox(ref.Box);
        }
    }
    return false;
}

TEST_P(ShpFiles, ConnectedThemeDrawsTheSameObjectsWithTheirRecordNumbers) {
    const std::string shp = kData + GetParam() + ".shp";
    const Reference ref = ReferenceOf(kData + GetParam());
    const bool dateline = CrossesDateline(ref);

    Tdwg theme(nullptr);
    theme.ConnectFile(shp);
    ASSERT_TRUE(theme.Connect());
    ASSERT_FALSE(theme.Loaded());
    EXPECT_EQ(theme.Name(), std::string(GetParam()) + ".shp");  // the extension is kept
    EXPECT_EQ(theme.Count, ref.Count);
    const TMicroExtents extents = ToMicroExtents(dateline ? DatelineShifted(ref.Box) : ref.Box);
    EXPECT_EQ(theme.Extents, extents);
    EXPECT_EQ(theme.Capacity(), 0);

    std::vector<std::int32_t> indices;
    ASSERT_TRUE(DrawShp(theme, nullptr, [&](TDwgObject& record, std::int32_t index) {
        EXPECT_EQ(&record, &theme.ScratchRecord);
        shptest::RefRecord want = ref.Records.at(std::size_t(index));
        if (dateline)
            for (XY& q : want.Points) q.x = WrapLongitude(q.x);
        ExpectObject(record, want, std::size_t(index));
        indices.push_back(index);
    }));
    EXPECT_FALSE(theme.ScratchRecord.HasGeometry());
    std::vector<std::int32_t> drawable;
    for (std::size_t i = 0; i < ref.Records.size(); ++i)
        if (Drawn(ref.Records[i])) drawable.push_back(std::int32_t(i));
    EXPECT_EQ(indices, drawable);
    EXPECT_EQ(theme.Extents, extents);
    ExpectValues(theme, ref);
}

// The area of a region by the shoelace formula over all its rings in square degrees: the rings of a
// shapefile polygon turn one way for outer rings and the other for holes, so the signed sum is
// the area with the holes taken out.
double ShoelaceArea(const TDwgObject& o) {
    const auto points = o.Points();
    double twice = 0;
    std::size_t start = 0;
    for (const std::int32_t length : o.Lengths()) {
        for (std::size_t k = 0; k < std::size_t(length); ++k) {
            const TIntPoint a = points[start + k], b = points[start + (k + 1) % std::size_t(length)];
            twice += (double(a.X) * b.Y - double(b.X) * a.Y) / 1e12;
        }
        start += std::size_t(length);
    }
    return std::abs(twice) / 2;
}

INSTANTIATE_TEST_SUITE_P(Files, ShpFiles,
                         testing::Values("ne_cities", "ne_countries", "ne_america", "pyshp_points", "pyshp_lines",
                                         "pyshp_polygons", "pyshp_multipoint", "pyshp_polygonz", "pyshp_pointm",
                                         // GDAL's Z, M and ZM forms of 2D files, and 2D multipoints
                                         "dims_polygons_xyz", "dims_polygons_xym", "dims_polygons_xyzm",
                                         "dims_lines_xyz", "dims_lines_xym", "dims_lines_xyzm", "dims_points_xyz",
                                         "dims_points_xym", "dims_points_xyzm", "dims_multipoint",
                                         "dims_multipoints_xyz", "dims_multipoints_xym", "dims_multipoints_xyzm"));

// GDAL's area of each polygon (OGR_GEOM_AREA): a polygon file in its Z and M forms loads with
// the area of the 2D file, not as empty objects.
class ShpAreas : public testing::TestWithParam<const char*> {};

TEST_P(ShpAreas, LoadedRegionsHaveTheAreaGdalFinds) {
    std::ifstream listing(kData + GetParam() + ".area.txt");
    ASSERT_TRUE(listing.good());
    Tdwg theme(nullptr);
    theme.LoadFile(kData + GetParam() + ".shp");
    std::vector<double> areas;
    for (double a = 0; listing >> a;) areas.push_back(a);
    ASSERT_EQ(std::int32_t(areas.size()), theme.Count);
    for (std::int32_t i = 0; i < theme.Count; ++i) {
        ASSERT_EQ(theme.Object(i)->Kind(), kDwgRegion) << i;
        EXPECT_NEAR(ShoelaceArea(*theme.Object(i)), areas[std::size_t(i)], 1e-6 * areas[std::size_t(i)]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ShpAreas, testing::Values("dims_polygons_xyz", "dims_polygons_xym", "dims_polygons_xyzm"));


// GDAL projected the countries into the equal-area projection: read back through its inverse,
// every point is the one the same countries have in degrees, and the box found from the projected
// box holds them all.
TEST(ShpProjected, InverseProjectionGivesBackTheDegrees) {
    const Reference ref = ReadReference(kData + "ne_america.pyshp.txt");
    Tdwg degrees(nullptr);
    degrees.LoadFile(kData + "ne_america.shp");
    Tdwg theme(nullptr);
    theme.LoadFile(kData + "ne_america_laea.shp");
    ASSERT_TRUE(theme.Loaded());
    ASSERT_EQ(theme.Count, ref.Count);
    std::int64_t points = 0;
    for (std::int32_t i = 0; i < theme.Count; ++i) {
        const auto got = theme.Object(i)->Points();
        const auto want = degrees.Object(i)->Points();
        ASSERT_EQ(got.size(), want.size()) << i;
        EXPECT_EQ(theme.Object(i)->Lengths().size(), degrees.Object(i)->Lengths().size()) << i;
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_NEAR(got[k].X, want[k].X, 1) << i << " " << k;
            EXPECT_NEAR(got[k].Y, want[k].Y, 1) << i << " " << k;
            EXPECT_GE(got[k].X, theme.Extents.Xmin);
            EXPECT_LE(got[k].X, theme.Extents.Xmax);
            EXPECT_GE(got[k].Y, theme.Extents.Ymin);
            EXPECT_LE(got[k].Y, theme.Extents.Ymax);
        }
        points += std::int64_t(got.size());
    }
    EXPECT_GT(points, 500);
    ExpectValues(theme, ref);
}

// ---- Files made by the tests -------------------------------------------------------------------------

class ShpThemeFiles : public testing::Test {
protected:
    // Writes the shapefile and a table of one C field NAME with one row per name.
    std::string Write(const std::string& name, const std::string& shp, const std::vector<std::string>& names = {}) {
        const std::string path = dir.Write(name + ".shp", shp);
        if (!names.empty()) {
            Tdbx table;
            table.SetReadOnly(false);
            EXPECT_TRUE(table.CreateFile(dir.Path(name + ".dbf")));
            table.AddField(MakeDbxDescriptor("NAME", 'C', 12));
            for (std::size_t i = 0; i < names.size(); ++i) {
                table.SetFieldText(1, names[i]);
                table.WriteRecord(std::int32_t(i + 1));
            }
            table.Close();
        }
        return path;
    }
    TempDir dir;
};

// Dateline mode: a connected file whose box runs from -170 to 170 and whose data cross the 180th
// meridian (a line drawn the short way from 170 to -170) draws a point at 160 at -200; the same
// box holding only points, or objects none of which spans more than 180 degrees (a world box that
// does not touch 180), is drawn as stored, and so is one from -10 to 40; a loaded theme is never
// shifted.
TEST_F(ShpThemeFiles, DatelineModeShiftsOnlyConnectedDrawing) {
    struct Case {
        const char* what;
        TShpBox box;
        std::int32_t type;
        std::vector<std::string> before;  // records before the point
        double x, drawnX;
        TMicroExtents extents;
    };
    const std::string crossing = PartsContent(kShpPolyLine, {0}, {{170, 0}, {-170, 1}});
    const std::string westOnly = PartsContent(kShpPolygon, {0}, {{-179.5, 0}, {-100, 1}, {-120, 2}});
    const std::string eastOnly = PartsContent(kShpPolygon, {0}, {{100, 0}, {179.5, 1}, {120, 2}});
    const std::vector<Case> cases{
        {"crossing data", {-170, -10, 170, 10}, kShpPolyLine, {crossing}, 160, -200,
         {ToMicro(-360), ToMicro(-10), 0, ToMicro(10)}},
        {"crossing data of a Z form", {-170, -10, 170, 10}, kShpPolyLineZ,
         {PartsContent(kShpPolyLineZ, {0}, {{170, 0}, {-170, 1}}) + shptest::MeasureArrays(2, 9)}, 160, -200,
         {ToMicro(-360), ToMicro(-10), 0, ToMicro(10)}},
        {"a point file", {-170, -10, 170, 10}, kShpPoint, {}, 160, 160,
         {ToMicro(-170), ToMicro(-10), ToMicro(170), ToMicro(10)}},
        {"a world box short of 180", {-179.5, -10, 179.5, 10}, kShpPolygon, {westOnly, eastOnly}, 160, 160,
         {ToMicro(-179.5), ToMicro(-10), ToMicro(179.5), ToMicro(10)}},
        {"a box east of 0", {-10, -10, 40, 10}, kShpPoint, {}, 30, 30,
         {ToMicro(-10), ToMicro(-10), ToMicro(40), ToMicro(10)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShpFile file(c.box, c.type);
        for (const std::string& r : c.before) file.Add(r);
        const std::string path = Write("d", file.Add(PointContent(c.x, 5)).Bytes());
        Tdwg connected(nullptr);
        connected.ConnectFile(path);
        ASSERT_TRUE(connected.Connect());
        EXPECT_EQ(connected.DatelineMode, c.x != c.drawnX);
        EXPECT_EQ(connected.Extents, c.extents);
        std::vector<TIntPoint> drawn;
        DrawShp(connected, nullptr, [&](TDwgObject& r, std::int32_t) {
            drawn.assign(r.Points().begin(), r.Points().end());
        });
        EXPECT_EQ(drawn, (std::vector<TIntPoint>{{ToMicro(c.drawnX), ToMicro(5)}}));

        Tdwg loaded(nullptr);
        loaded.LoadFile(path);
        ASSERT_EQ(loaded.Count, std::int32_t(c.before.size() + 1));
        EXPECT_EQ(loaded.Object(loaded.Count - 1)->Points()[0], (TIntPoint{ToMicro(c.x), ToMicro(5)}));
        EXPECT_EQ(loaded.Extents, ToMicroExtents(c.box));
    }
}

// Records of a type not read among those read keep their places (and their rows), loaded and
// connected, and the file says it was read only in part; only a file of nothing else fails.
TEST_F(ShpThemeFiles, MultipatchesAmongReadRecordsKeepTheirPlaces) {
    const std::vector<XY> square{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const std::string path = Write("mixed", ShpFile({0, 0, 1, 1}, kShpPolygonZ)
                                                .Add(PartsContent(kShpMultiPatch, {0}, square))
                                                .Add(PartsContent(kShpPolygonZ, {0}, square) + shptest::MeasureArrays(5, 2))
                                                .Bytes());
    const std::string warning = "Only part of \"mixed.shp\" could be read: 1 record is a multipatch (shape type "
                                "31), which the map does not read, and is shown empty";
    Tdwg loaded(nullptr);
    loaded.LoadFile(path);
    ASSERT_TRUE(loaded.Loaded());
    EXPECT_EQ(loaded.LoadWarning(), warning);
    ASSERT_EQ(loaded.Count, 2);
    EXPECT_TRUE(loaded.Object(0)->Lengths().empty());
    EXPECT_EQ(loaded.Object(1)->Kind(), kDwgRegion);
    EXPECT_EQ(loaded.Object(1)->Points().size(), 5u);
    Tdwg connected(nullptr);
    connected.ConnectFile(path);
    ASSERT_TRUE(connected.Connect());
    EXPECT_EQ(connected.Count, 2);
    EXPECT_EQ(connected.LoadWarning(), warning);
    std::vector<std::int32_t> drawn;
    EXPECT_FALSE(DrawShp(connected, nullptr, [&](TDwgObject&, std::int32_t i) { drawn.push_back(i); }));
    EXPECT_EQ(drawn, std::vector<std::int32_t>{1});
}

// The shipped samples, connected: the cities (points over a box from -175 to 179) and the
// countries (a whole-world box) keep their extents and draw every point where it lies, none west
// of -180.
TEST(ShpSamples, ConnectedSamplesAreNotInDatelineMode) {
    for (const char* name : {"ne_cities", "ne_countries"}) {
        SCOPED_TRACE(name);
        const std::string shp = std::string(VYN_SOURCE_DIR) + "/samples/" + name + ".shp";
        Tdwg loaded(nullptr);
        loaded.LoadFile(shp);
        ASSERT_TRUE(loaded.Loaded());
        Tdwg connected(nullptr);
        connected.ConnectFile(shp);
        ASSERT_TRUE(connected.Connect());
        EXPECT_FALSE(connected.DatelineMode);
        EXPECT_EQ(connected.Extents, loaded.Extents);
        EXPECT_GE(connected.Extents.Xmin, ToMicro(-180));
        std::int32_t drawn = 0;
        ASSERT_TRUE(DrawShp(connected, nullptr, [&](TDwgObject& r, std::int32_t i) {
            ASSERT_EQ(r.Points().size(), loaded.Object(i)->Points().size());
            for (std::size_t k = 0; k < r.Points().size(); ++k) ASSERT_EQ(r.Points()[k], loaded.Object(i)->Points()[k]);
            ++drawn;
        }));
        EXPECT_EQ(drawn, loaded.Count);
    }
}

// Drawing with a view skips polylines and polygons outside it; the records drawn keep their own
// numbers and rows.
TEST_F(ShpThemeFiles, DrawingCullsByTheStoredBoxAndKeepsRecordNumbers) {
    const std::string path = Write("c",
                                   ShpFile({-60, -10, 60, 10}, kShpPolyLine)
                                       .Add(PartsContent(kShpPolyLine, {0}, {{-60, 0}, {-50, 1}}))
                                       .Add(PartsContent(kShpPolyLine, {0}, {{1, 1}, {2, 2}}))
                                       .Add(NullContent())
                                       .Add(PartsContent(kShpPolyLine, {0}, {{50, 0}, {60, 1}}))
                                       .Add(PartsContent(kShpPolyLine, {0}, {{3, 3}, {4, 4}}))
                                       .Bytes(),
                                   {"west", "middle", "null", "east", "again"});
    Tdwg theme(nullptr);
    theme.ConnectFile(path);
    ASSERT_EQ(theme.Count, 5);
    std::vector<std::int32_t> indices;
    std::vector<std::string> names;
    const TShpView view{-10, 10, -10, 10};
    ASSERT_TRUE(DrawShp(theme, &view, [&](TDwgObject&, std::int32_t index) {
        indices.push_back(index);
        theme.GotoRecord(index);
        names.push_back(theme.FieldValue(0));
    }));
    EXPECT_EQ(indices, (std::vector<std::int32_t>{1, 4}));
    EXPECT_EQ(names, (std::vector<std::string>{"middle", "again"}));
}

// The painter reaches the drawing walk through its drawer table, with the view it paints: a
// 200 x 100 pixel view of 20 by 10 degrees around (0, 0) culls by the view's edges.
TEST_F(ShpThemeFiles, ThePaintersDrawerCullsByTheViewPainted) {
    const std::string path = Write("v",
                                   ShpFile({-60, -10, 60, 10}, kShpPolyLine)
                                       .Add(PartsContent(kShpPolyLine, {0}, {{-60, 0}, {-50, 1}}))
                                       .Add(PartsContent(kShpPolyLine, {0}, {{1, 1}, {2, 2}}))
                                       .Add(PartsContent(kShpPolyLine, {0}, {{9.5, 4}, {20, 4}}))
                                       .Add(PartsContent(kShpPolyLine, {0}, {{11, 0}, {12, 0}}))
                                       .Bytes());
    TScale view;
    view.SetViewWidth(200);
    view.SetViewHeight(100);
    ASSERT_TRUE(view.SetCenter(0, 0));
    ASSERT_TRUE(view.SetZoom(200 / 20e6));
    ASSERT_NEAR(view.Left(), -10, 1e-6);
    ASSERT_NEAR(view.Right(), 10, 1e-6);
    const TThemeDrawer* drawer = FindThemeDrawer(".shp");
    ASSERT_NE(drawer, nullptr);
    Tdwg theme(nullptr);
    theme.ConnectFile(path);
    std::vector<std::int32_t> indices;
    EXPECT_TRUE((*drawer)(theme, view, [&](TDwgObject&, std::int32_t i) { indices.push_back(i); }));
    EXPECT_EQ(indices, (std::vector<std::int32_t>{1, 2}));
}

// Objects after a null shape, or after a type the reader passes over, keep their own rows in a
// loaded theme as in a connected one.
TEST_F(ShpThemeFiles, ObjectsAfterNullRecordsKeepTheirRows) {
    const std::string path = Write("n",
                                   ShpFile({0, 0, 10, 10}, kShpPoint)
                                       .Add(PointContent(1, 1))
                                       .Add(NullContent())
                                       .Add(PointContent(3, 3))
                                       .Add(PointContent(4, 4, 11))  // PointZ
                                       .Add(PointContent(5, 5))
                                       .Bytes(),
                                   {"one", "null", "three", "z", "five"});
    Tdwg loaded(nullptr);
    loaded.LoadFile(path);
    ASSERT_EQ(loaded.Count, 5);
    for (const auto& [i, name, x] : std::vector<std::tuple<int, std::string, double>>{{0, "one", 1}, {2, "three", 3}, {4, "five", 5}}) {
        ASSERT_EQ(loaded.Object(i)->Points().size(), 1u);
        EXPECT_EQ(loaded.Object(i)->Points()[0].X, ToMicro(x));
        loaded.GotoRecord(i);
        EXPECT_EQ(loaded.FieldValue(0), name);
    }
    EXPECT_TRUE(loaded.Object(1)->Points().empty());
    EXPECT_TRUE(loaded.Object(3)->Points().empty());

    Tdwg connected(nullptr);
    connected.ConnectFile(path);
    EXPECT_EQ(connected.Count, 5);
    std::vector<std::string> labels;
    DrawShp(connected, nullptr, [&](TDwgObject& r, std::int32_t index) {
        connected.GotoRecord(index);
        labels.push_back(connected.FieldValue(0) + "@" + std::to_string(r.Points()[0].X / 1000000));
    });
    EXPECT_EQ(labels, (std::vector<std::string>{"one@1", "three@3", "five@5"}));
}

// A file cut short keeps the records read before the cut, loaded or connected, and is read once.
TEST_F(ShpThemeFiles, ATruncatedFileKeepsWhatWasRead) {
    const std::string whole = ReadAll(kData + "ne_countries.shp");
    const Reference ref = ReadReference(kData + "ne_countries.pyshp.txt");
    // Cut in the middle of the fourth record.
    std::int64_t offset = 100;
    for (int r = 0; r < 3; ++r) {
        const auto* b = reinterpret_cast<const unsigned char*>(whole.data() + offset + 4);
        offset += 8 + 2 * ((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]);
    }
    const std::string path = dir.Write("cut.shp", whole.substr(0, std::size_t(offset + 60)));
    std::filesystem::copy_file(kData + "ne_countries.dbf", dir.Path("cut.dbf"));

    Tdwg loaded(nullptr);
    loaded.LoadFile(path);
    ASSERT_TRUE(loaded.Loaded());
    EXPECT_TRUE(loaded.LoadFailed());
    ASSERT_EQ(loaded.Count, 3);
    for (std::int32_t i = 0; i < 3; ++i) ExpectObject(*loaded.Object(i), ref.Records[std::size_t(i)], std::size_t(i));
    loaded.GotoRecord(2);
    EXPECT_EQ(loaded.FieldValue(2), ref.Records[2].Values[2]);
    EXPECT_EQ(loaded.Extents, ToMicroExtents(ref.Box));
    // The next paints do not read it again (the file mended on disk is not seen).
    std::filesystem::copy_file(kData + "ne_countries.shp", path, std::filesystem::copy_options::overwrite_existing);
    for (int paint = 0; paint < 3; ++paint) loaded.LoadFile(loaded.FileName());
    EXPECT_EQ(loaded.Count, 3);
    dir.Write("cut.shp", whole.substr(0, std::size_t(offset + 60)));

    Tdwg connected(nullptr);
    connected.ConnectFile(path);
    ASSERT_TRUE(connected.Connect());
    EXPECT_TRUE(connected.LoadFailed());
    EXPECT_EQ(connected.Count, 3);
    int drawn = 0;
    EXPECT_FALSE(DrawShp(connected, nullptr, [&](TDwgObject&, std::int32_t) { ++drawn; }));
    EXPECT_EQ(drawn, 3);
    EXPECT_FALSE(connected.ScratchRecord.HasGeometry());
}

// A record whose counts contradict its length is passed over in its place; the rest is read and
// the theme marked failed. A sound file leaves the mark off.
TEST_F(ShpThemeFiles, ARecordDamagedInItselfKeepsItsPlace) {
    std::string bad = PartsContent(kShpPolyLine, TShpBox{0, 0, 1, 1}, {0}, {{0, 0}, {1, 1}}, 1, 1 << 28);
    const std::string path = Write("r",
                                   ShpFile({0, 0, 10, 10}, kShpPolyLine)
                                       .Add(PartsContent(kShpPolyLine, {0}, {{1, 1}, {2, 2}}))
                                       .Add(bad)
                                       .Add(PartsContent(kShpPolyLine, {0}, {{3, 3}, {4, 4}}))
                                       .Bytes(),
                                   {"first", "bad", "third"});
    Tdwg loaded(nullptr);
    loaded.LoadFile(path);
    ASSERT_TRUE(loaded.Loaded());
    EXPECT_TRUE(loaded.LoadFailed());
    ASSERT_EQ(loaded.Count, 3);
    EXPECT_TRUE(loaded.Object(1)->Points().empty());
    EXPECT_EQ(loaded.Object(2)->Points()[0], (TIntPoint{ToMicro(3), ToMicro(3)}));
    loaded.GotoRecord(2);
    EXPECT_EQ(loaded.FieldValue(0), "third");

    Tdwg connected(nullptr);
    connected.ConnectFile(path);
    EXPECT_FALSE(connected.LoadFailed());  // the scan reads no counts
    std::vector<std::int32_t> indices;
    EXPECT_FALSE(DrawShp(connected, nullptr, [&](TDwgObject&, std::int32_t i) { indices.push_back(i); }));
    EXPECT_EQ(indices, (std::vector<std::int32_t>{0, 2}));
    EXPECT_TRUE(connected.LoadFailed());
    EXPECT_TRUE(connected.Connect());

    Tdwg sound(nullptr);
    sound.LoadFile(kData + "pyshp_lines.shp");
    EXPECT_FALSE(sound.LoadFailed());
}

TEST_F(ShpThemeFiles, MissingAndUnreadableFiles) {
    Tdwg missing(nullptr);
    missing.LoadFile(dir.Path("absent.shp"));
    EXPECT_TRUE(missing.Loaded());
    EXPECT_FALSE(missing.LoadFailed());
    EXPECT_EQ(missing.Count, 0);
    Tdwg unconnected(nullptr);
    unconnected.ConnectFile(dir.Path("absent.shp"));
    EXPECT_FALSE(unconnected.Connect());
    int calls = 0;
    EXPECT_TRUE(DrawShp(unconnected, nullptr, [&](TDwgObject&, std::int32_t) { ++calls; }));
    EXPECT_EQ(calls, 0);

    // No whole header: the theme is marked failed and not read again.
    const std::string stub = dir.Write("stub.shp", std::string(60, '\0'));
    Tdwg failed(nullptr);
    failed.LoadFile(stub);
    EXPECT_TRUE(failed.LoadFailed());
    EXPECT_EQ(failed.Count, 0);
    Tdwg failedConnect(nullptr);
    failedConnect.ConnectFile(stub);
    EXPECT_TRUE(failedConnect.LoadFailed());
    EXPECT_FALSE(failedConnect.Connect());

    // No table: the geometry is read all the same, and every value is empty.
    const std::string bare = Write("bare", ShpFile({0, 0, 1, 1}, kShpPoint).Add(PointContent(1, 1)).Bytes());
    Tdwg noTable(nullptr);
    noTable.LoadFile(bare);
    ASSERT_EQ(noTable.Count, 1);
    noTable.GotoRecord(0);
    EXPECT_EQ(noTable.FieldCount(), 0);
    EXPECT_EQ(noTable.FieldValue(0), "");
}

}  // namespace
}  // namespace vyn
