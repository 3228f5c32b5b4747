// The CAD layer: the eight kinds drawn, hit and carried through a file; hit tests at their edges
// and with values whose products need more than 32 bits; selection and delete runs with host
// values; reordering; the selection style; the ".ZLC" file: its golden form, the reader's rules
// and hostile input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <climits>
#include <filesystem>
#include <functional>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "map/Cad.h"
#include "map/paint_support.h"
#include "platform/core/exceptions.h"
#include "styles/TvynLayer.h"

using namespace vyn;
using namespace vyn::test;

namespace {

// Directory of stored test files, including the golden .zlc that the file tests compare against.
const std::string kData = VYN_TEST_DATA "/cad/";

// Returns the file's bytes unchanged; a file that cannot be opened gives an empty string, not an
// error.
std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Writes the layer into an in-memory stream and returns its bytes, so file contents can be
// compared without touching disk.
std::string Saved(const TCad& cad) {
    TMemoryStream out;
    cad.SaveToStream(out);
    return std::string(out.View());
}

// Reads the bytes into the layer through a memory stream; the loaded objects are added to what the
// layer already holds.
void Load(TCad& cad, const std::string& bytes) {
    TMemoryStream in(bytes);
    cad.LoadFromStream(in);
}

// ---- The eight kinds: drawn, hit, carried through a file ----

constexpr COLORREF kRed = 0x0000FF;
// Background of every MemoryDC canvas here, so any pixel that is not white was inked by the layer.
constexpr COLORREF kWhite = 0xFFFFFF;

// A 400 x 300 map rectangle around (10, 20) at 500 miles per 100 pixels; the layer's style 0
// draws red (pen, brush, mark).
class CadMap : public ::testing::Test {
protected:
    // The bounds are 402 x 302, so the map rectangle inside the one-pixel bevel is the 400 x 300
    // canvas the tests paint; style 0 is made all red so painted objects can be found by colour.
    void SetUp() override {
        map.SetBounds(0, 0, 402, 302);
        ASSERT_TRUE(map.SetMiles(500));
        ASSERT_TRUE(map.ZoomCenter(10, 20));
        TvynLayer& s = *cad().GetStyle(0);
        s.Pen()->SetColor(kRed);
        s.Brush()->SetColor(kRed);
        s.Mark()->SetColor(kRed);
    }
    TCad& cad() { return map.CadLayer(); }
    // Converts a pixel of the map rectangle into map coordinates, so objects can be placed at
    // known pixels whatever the zoom.
    ZLPoint At(std::int32_t x, std::int32_t y) {
        ZLPoint p;
        map.ScreenToMap(x, y, p.x, p.y);
        return p;
    }
    // Degrees per pixel across.
    double Dx() { return At(1, 0).x - At(0, 0).x; }
    // The panel that owns the CAD layer reached through cad().
    PaintMap map;
};

// One object kind with a pixel that the object built by CadKinds::Add covers.
struct KindCase {
    const char* name;
    std::int32_t kind;
    std::int32_t probeX, probeY;  // a pixel the object covers (and hits)
};

// Parameterized over the eight kinds, with the map set up by CadMap.
class CadKinds : public CadMap, public ::testing::WithParamInterface<KindCase> {
protected:
    // Builds one object of the kind from fixed pixels and returns the index the Add call gives. An
    // empty layer gives 0, which the test asserts, and an unlisted kind returns -99 so that
    // assertion fails.
    std::int32_t Add(std::int32_t kind) {
        const ZLPoint a = At(100, 100), b = At(200, 150), c = At(200, 100);
        switch (kind) {
        case ckLine: return cad().AddLine(a.x, a.y, c.x, c.y);
        case ckRectangle: return cad().AddRectangle(b.x, b.y, a.x, a.y);  // corners given swapped
        // Centre (200,150), third argument 40 pixels in degrees and aspect 0.5; the probe
        // (230,150) is 30 pixels right of the centre, inside that reach.
        case ckEllipse: return cad().AddEllipse(b.x, b.y, 40 * Dx(), 0.5);
        case ckRegPolygon: {
            const ZLPoint v = At(240, 150);
            // Centre (200,150), first vertex 40 pixels to the right, six sides; the probe
            // (210,160) lies near the centre.
            return cad().AddRegPolygon(b.x, b.y, v.x, v.y, 6);
        }
        case ckText: return cad().AddText(a.x, a.y, "Label");
        case ckPolyline: {
            // Five points in parts of 2 and 3: a segment along row 50, then a path down to row 250
            // and along it to x 300, whose last segment holds the probe (200,250).
            const std::vector<ZLPoint> pts = {At(50, 50), At(150, 50), At(50, 250), At(100, 250), At(300, 250)};
            const std::vector<std::int32_t> counts = {2, 3};
            return cad().AddPolyline(pts, counts);
        }
        case ckPolygon: {
            const std::vector<ZLPoint> pts = {At(100, 100), At(300, 100), At(300, 200), At(100, 200)};
            const std::vector<std::int32_t> counts = {4};
            // A rectangle from (100,100) to (300,200) given as one open part of four points; the
            // probe (250,150) is inside.
            return cad().AddPolygon(pts, counts);
        }
        case ckPoints: {
            const std::vector<ZLPoint> pts = {At(120, 80), At(320, 220)};
            // The probe (320,220) is the second point itself.
            return cad().AddPoints(pts);
        }
        }
        return -99;
    }
};

// Each kind must be drawn red at its probe pixel, hit there except for texts, missed at a far
// corner, and carried through a saved file with every field unchanged.
TEST_P(CadKinds, DrawnHitAndCarriedThroughAFile) {
    const KindCase& c = GetParam();
    ASSERT_EQ(Add(c.kind), 0);
    const TCadObj& o = *cad().GetObject(0);
    EXPECT_EQ(o.Kind, c.kind);
    EXPECT_TRUE(o.ShapeFits());

    MemoryDC m(400, 300, kWhite);
    cad().Paint(m.dc);
    EXPECT_EQ(m.At(c.probeX, c.probeY), kRed) << "not drawn at its probe pixel";

    // Hit at the probe (texts never), not far away from it.
    const ZLPoint probe = At(c.probeX, c.probeY), far = At(5, 295);
    cad().SelectPoint(1, probe.x, probe.y);
    EXPECT_EQ(o.Selected, c.kind != ckText);
    // Clears the flag set by the first hit, so the far probe's result is not left over from it.
    cad().SelectAll(0);
    cad().SelectPoint(1, far.x, far.y);
    EXPECT_FALSE(o.Selected);

    // A file and back into a layer without styles: the same object.
    TCad back;
    // With its own styles cleared, the loaded styles land at 0 and 1, so the count of 2 and the
    // red pen of style 0 come from the file.
    back.Styles().Clear();
    Load(back, Saved(cad()));
    ASSERT_EQ(back.Count(), 1);
    ASSERT_EQ(back.Styles().Count(), 2);
    const TCadObj& r = *back.GetObject(0);
    EXPECT_EQ(r.Kind, o.Kind);
    EXPECT_EQ(r.Style, o.Style);
    EXPECT_EQ(r.Count, o.Count);
    EXPECT_EQ(r.Points, o.Points);
    EXPECT_EQ(r.Parts, o.Parts);
    EXPECT_EQ(r.Sides, o.Sides);
    EXPECT_DOUBLE_EQ(r.Aspect, o.Aspect);
    EXPECT_EQ(r.Text, o.Text);
    EXPECT_EQ(back.GetStyle(0)->Pen()->Rec().color, kRed);
}

// Probe pixels refer to the shapes built in CadKinds::Add; the name lambda turns each case's name
// into the test name.
INSTANTIATE_TEST_SUITE_P(Table, CadKinds,
                         ::testing::Values(KindCase{"Line", ckLine, 150, 100},
                                           KindCase{"Rectangle", ckRectangle, 150, 125},
                                           KindCase{"Ellipse", ckEllipse, 230, 150},
                                           KindCase{"RegPolygon", ckRegPolygon, 210, 160},
                                           KindCase{"Text", ckText, 100, 100},
                                           KindCase{"Polyline", ckPolyline, 200, 250},
                                           KindCase{"Polygon", ckPolygon, 250, 150},
                                           KindCase{"Points", ckPoints, 320, 220}),
                         [](const auto& info) { return std::string(info.param.name); });

// The text is inked to the right of its anchor (x from 108), and a 20-pixel rectangle around the
// anchor pixel selects it, even though point hits pass texts over.
TEST_F(CadMap, TextIsDrawnBesideItsAnchorAndMatchedByRectangle) {
    const ZLPoint a = At(100, 100);
    cad().AddText(a.x, a.y, "Wide label text");
    MemoryDC m(400, 300, kWhite);
    cad().Paint(m.dc);
    int inked = 0;
    for (int y = 80; y < 120; ++y)
        for (int x = 108; x < 200; ++x) inked += m.At(x, y) != kWhite;
    EXPECT_GT(inked, 20);
    const ZLPoint lo = At(90, 110), hi = At(110, 90);
    EXPECT_EQ(cad().SelectRectangle(1, lo.x, lo.y, hi.x, hi.y), 1);
}

// ---- Hit tests (micro-degrees) ----

struct HitCase {
    // make builds the object directly with TCadObj setters; p and tol are in micro-degrees, the
    // units objects store.
    const char* name;
    std::function<void(TCadObj&)> make;
    TCadPoint p;
    std::int64_t tol;
    bool hit;
};

// A part list with a single count, for one-part polygons.
std::vector<std::int32_t> One(std::int32_t n) { return {n}; }

class CadHits : public ::testing::TestWithParam<HitCase> {};

// Builds the object from the case and compares HitTest's answer with the expected one.
TEST_P(CadHits, Classifies) {
    TCadObj o;
    GetParam().make(o);
    EXPECT_EQ(o.HitTest(GetParam().p, GetParam().tol), GetParam().hit);
}

const std::vector<TCadPoint> kSquare = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};  // open: no closing point
// Nearly the whole coordinate range, so edge products overflow 32 bits: a 358000000 wide side
// times a 178000000 offset is about 6.4e16.
const std::vector<TCadPoint> kHuge = {{-179000000, -89000000}, {179000000, -89000000},
                                      {179000000, 89000000}, {-179000000, 89000000}};
const std::vector<TCadPoint> kTen = {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}, {60, 0}, {70, 0}, {80, 0}, {90, 0}};

// The polygon cases show that the closing edge from the last point back to the first is counted,
// so points on it hit, without being stored. Lines hit within tol, so 3 hits at tol 4 and 5 does
// not. A points object hits within a square of half-side tol, so (4,-4) hits at tol 4 though its
// distance is about 5.66. A bare Kind with no points never hits.
INSTANTIATE_TEST_SUITE_P(
    Table, CadHits,
    ::testing::Values(
        HitCase{"RectangleSwappedInterior", [](TCadObj& o) { o.SetRectangle(500, 400, 100, 50); }, {300, 200}, 0, true},
        HitCase{"RectangleEdge", [](TCadObj& o) { o.SetRectangle(500, 400, 100, 50); }, {500, 400}, 0, true},
        HitCase{"RectangleOutside", [](TCadObj& o) { o.SetRectangle(500, 400, 100, 50); }, {501, 200}, 0, false},
        HitCase{"EllipseAlongItsWideAxis", [](TCadObj& o) { o.SetEllipse(0, 0, 1000000, 0, 0.5); }, {900000, 0}, 0, true},
        HitCase{"EllipseBeyondItsNarrowAxis", [](TCadObj& o) { o.SetEllipse(0, 0, 1000000, 0, 0.5); }, {0, 600000}, 0, false},
        HitCase{"EllipseAspectZeroIsACircle", [](TCadObj& o) { o.SetEllipse(0, 0, 1000000, 0, 0); }, {0, 900000}, 0, true},
        HitCase{"OpenPolygonJustInsideTheClosingEdge", [](TCadObj& o) { o.SetPolygon(kSquare, One(4)); }, {1, 500}, 0, true},
        HitCase{"OpenPolygonOnTheClosingEdge", [](TCadObj& o) { o.SetPolygon(kSquare, One(4)); }, {0, 500}, 0, true},
        HitCase{"OpenPolygonOutside", [](TCadObj& o) { o.SetPolygon(kSquare, One(4)); }, {-1, 500}, 0, false},
        HitCase{"PolygonBeyondThirtyTwoBits", [](TCadObj& o) { o.SetPolygon(kHuge, One(4)); }, {0, 0}, 0, true},
        HitCase{"PolygonBeyondThirtyTwoBitsOutside", [](TCadObj& o) { o.SetPolygon(kHuge, One(4)); }, {179500000, 0}, 0, false},
        HitCase{"PolygonAtTheEdgesOfTheRange",
                [](TCadObj& o) {
                    // Corners at both ends of int32, so coordinate differences reach 2^32 - 1; the
                    // probe (INT32_MAX - 10, 0) lies below the diagonal and left of the right
                    // edge, inside the triangle.
                    o.SetPolygon(std::vector<TCadPoint>{{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MAX}},
                                 One(3));
                },
                {INT32_MAX - 10, 0}, 0, true},
        HitCase{"TextNeverHit", [](TCadObj& o) { o.SetText(0, 0, "t"); }, {0, 0}, 1000, false},
        HitCase{"RegPolygonZeroSides", [](TCadObj& o) { o.SetRegPolygon(0, 0, 1000, 0, 0); }, {0, 0}, 0, false},
        HitCase{"RegPolygonSixSidesCentre", [](TCadObj& o) { o.SetRegPolygon(0, 0, 1000, 0, 6); }, {0, 0}, 0, true},
        HitCase{"RegPolygonSidesKeepSixteenBits", [](TCadObj& o) { o.SetRegPolygon(0, 0, 1000, 0, 65536); }, {0, 0}, 0, false},
        HitCase{"RegPolygonManySides", [](TCadObj& o) { o.SetRegPolygon(0, 0, 1000, 0, 65535); }, {990, 0}, 0, true},
        HitCase{"LineNear", [](TCadObj& o) { o.SetLine(0, 0, 1000, 0); }, {500, 3}, 4, true},
        HitCase{"LineFar", [](TCadObj& o) { o.SetLine(0, 0, 1000, 0); }, {500, 5}, 4, false},
        HitCase{"LineHugeTolerance", [](TCadObj& o) { o.SetLine(INT32_MIN, 0, INT32_MAX, 0); }, {0, 0}, INT32_MAX, true},
        HitCase{"PolylinePartsNotJoined",
                [](TCadObj& o) {
                    // Parts (0,0)-(100,0) and (100,100)-(200,100); the probe (100,50) would lie on
                    // a segment joining them, so the miss shows parts are not joined.
                    o.SetPolyline(std::vector<TCadPoint>{{0, 0}, {100, 0}, {100, 100}, {200, 100}},
                                  std::vector<std::int32_t>{2, 2});
                },
                {100, 50}, 4, false},
        HitCase{"PointsSquareTolerance", [](TCadObj& o) { o.SetPoints(std::vector<TCadPoint>{{0, 0}}); }, {4, -4}, 4, true},
        HitCase{"PointsOutsideTheSquare", [](TCadObj& o) { o.SetPoints(std::vector<TCadPoint>{{0, 0}}); }, {5, 0}, 4, false},
        HitCase{"ShapeThatDoesNotFit", [](TCadObj& o) { o.Kind = ckLine; }, {0, 0}, 4, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Ten points on the diagonal, with rectangles given high corner first. 6.2..6.8 lies between the
// seventh and eighth points and holds none, while 5.5..6.5 holds only (6,6); the return value is
// the number selected.
TEST(Cad, RectangleHoldingOnlyTheSeventhPointMatchesThePolyline) {
    TCad cad;
    ASSERT_EQ(cad.AddPolyline(std::vector<ZLPoint>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}},
                              std::vector<std::int32_t>{10}),
              0);
    EXPECT_EQ(cad.SelectRectangle(1, 6.8, 6.8, 6.2, 6.2), 0);  // between two points
    EXPECT_FALSE(cad.GetObject(0)->Selected);
    EXPECT_EQ(cad.SelectRectangle(1, 6.5, 6.5, 5.5, 5.5), 1);  // the seventh point alone
    EXPECT_TRUE(cad.GetObject(0)->Selected);
    (void)kTen;
}

// {2,2} needs four points, {-1,4} has a negative part, and two INT32_MAX counts overflow a 32-bit
// sum; each refusal leaves Kind at ckNone.
TEST(Cad, SetterRefusesCountsThatDoNotFitTheirPoints) {
    TCadObj o;
    const std::vector<TCadPoint> three = {{0, 0}, {1, 1}, {2, 2}};
    EXPECT_FALSE(o.SetPolyline(three, std::vector<std::int32_t>{2, 2}));
    EXPECT_FALSE(o.SetPolyline(three, std::vector<std::int32_t>{-1, 4}));
    EXPECT_FALSE(o.SetPolygon(three, std::vector<std::int32_t>{INT32_MAX, INT32_MAX, 2}));
    EXPECT_EQ(o.Kind, ckNone);
    EXPECT_TRUE(o.SetPolyline(three, std::vector<std::int32_t>{2}));
    EXPECT_EQ(o.Points.size(), 2u);  // the points beyond the counts are not taken
    EXPECT_EQ(o.Count, 1);
}

// ---- Adding from the host's values ----

TEST(Cad, AddRefusesWhatMakesNoSoundObject) {
    // NaN or infinite values and count lists that do not fit the points (three from two points, a
    // negative count, counts whose sum overflows) each return kRefused, and nothing is added.
    TCad cad;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(cad.AddLine(nan, 0, 1, 1), TCad::kRefused);
    // 3000 degrees is 3e9 micro-degrees, above INT32_MAX of about 2.147e9.
    EXPECT_EQ(cad.AddRectangle(0, 0, 3000, 1), TCad::kRefused);  // beyond the micro-degree range
    EXPECT_EQ(cad.AddEllipse(0, 0, 1, std::numeric_limits<double>::infinity()), TCad::kRefused);
    // The centre at 2000 degrees is 2e9 micro-degrees and fits, but 2000 + 500 gives 2.5e9, which
    // does not.
    EXPECT_EQ(cad.AddEllipse(2000, 0, 500, 1), TCad::kRefused);  // its curve point is out of range
    const std::vector<ZLPoint> pts = {{0, 0}, {1, 1}};
    EXPECT_EQ(cad.AddPolygon(pts, std::vector<std::int32_t>{3}), TCad::kRefused);
    EXPECT_EQ(cad.AddPolygon(pts, std::vector<std::int32_t>{-1}), TCad::kRefused);
    EXPECT_EQ(cad.AddPolyline(pts, std::vector<std::int32_t>{INT32_MAX, INT32_MAX}), TCad::kRefused);
    EXPECT_EQ(cad.AddPoints(std::vector<ZLPoint>{{0, nan}}), TCad::kRefused);
    EXPECT_EQ(cad.Count(), 0);
    EXPECT_EQ(cad.AddPolyline(pts, std::vector<std::int32_t>{}), 0);  // no parts: an empty polyline
    EXPECT_EQ(cad.AddRegPolygon(0, 0, 1, 0, 0), 1);                    // 0 sides: kept, never drawn
}

// A StyleNum of 256 or more, or a negative one, gives new objects style 0, while SetStyle ignores
// out-of-range values and keeps the last valid one.
TEST(Cad, NewObjectsTakeStyleNumWithinItsRange) {
    TCad cad;
    cad.StyleNum = 7;
    EXPECT_EQ(cad.NewObject()->Style, 7);
    cad.StyleNum = 300;
    EXPECT_EQ(cad.NewObject()->Style, 0);
    cad.StyleNum = -1;
    EXPECT_EQ(cad.NewObject()->Style, 0);
    TCadObj o;
    o.SetStyle(12);
    o.SetStyle(256);
    o.SetStyle(-1);
    EXPECT_EQ(o.Style, 12);
}

// ---- Runs ----

std::string Selection(const TCad& c) {
    // One character per object, '1' when selected, so the effect of a run reads as a string like
    // "11100".
    std::string s;
    for (std::int32_t i = 0; i < c.Count(); ++i) s += c.GetObject(i)->Selected ? '1' : '0';
    return s;
}

// Joins the objects' texts; with Fill's one-letter texts, the objects left read as a string like
// "abc".
std::string Texts(const TCad& c) {
    std::string s;
    for (std::int32_t i = 0; i < c.Count(); ++i) s += c.GetObject(i)->Text;
    return s;
}

// Adds one text object per character at (0,0), in order, so indices match letters.
void Fill(TCad& c, const char* texts) {
    for (const char* t = texts; *t; ++t) c.AddText(0, 0, std::string(1, *t));
}

// start and num as the host passes them; the range is taken in two fresh layers of five objects.
struct RangeCase {
    const char* name;
    std::int64_t start, num;
    const char* selected;  // after SelectRange(start, num, 1) on five objects
    std::int32_t changed;
    const char* left;      // after DeleteObjects(start, num)
};

class CadRanges : public ::testing::TestWithParam<RangeCase> {};

// Separate layers so the selection and the deletion each start from all five objects.
TEST_P(CadRanges, SelectAndDelete) {
    const RangeCase& r = GetParam();
    TCad a;
    Fill(a, "abcde");
    EXPECT_EQ(a.SelectRange(r.start, r.num, 1), r.changed);
    EXPECT_EQ(Selection(a), r.selected);
    TCad d;
    Fill(d, "abcde");
    d.DeleteObjects(r.start, r.num);
    EXPECT_EQ(Texts(d), r.left);
}

// A negative start counts from 0 with num unchanged: -2 with 3 selects a, b and c. A range past
// the end stops at the last object, and 1 + INT32_MAX does not wrap. A num of zero or less, or a
// start past the end, touches nothing. changed counts only the flags that flipped.
INSTANTIATE_TEST_SUITE_P(
    Table, CadRanges,
    ::testing::Values(RangeCase{"NegativeStart", -2, 3, "11100", 3, "de"},
                      RangeCase{"PastTheEnd", 3, 100, "00011", 2, "abc"},
                      RangeCase{"Empty", 2, 0, "00000", 0, "abcde"},
                      RangeCase{"HugeNum", 1, INT32_MAX, "01111", 4, "a"},
                      RangeCase{"HugeStart", INT32_MAX, INT32_MAX, "00000", 0, "abcde"},
                      RangeCase{"VeryNegativeStart", -10, 100, "11111", 5, ""},
                      RangeCase{"MostNegative", INT32_MIN, INT32_MAX, "11111", 5, ""},
                      RangeCase{"NegativeNum", 2, -3, "00000", 0, "abcde"}),
    [](const auto& info) { return std::string(info.param.name); });

// Return values count only the flags that changed, so a second SelectAll(1) gives 0; SelectAll(2)
// flips each flag, turning 001 into 110.
TEST(Cad, FlagsCountWhatChanged) {
    TCad c;
    Fill(c, "abc");
    EXPECT_EQ(c.SelectAll(1), 3);
    EXPECT_EQ(c.SelectAll(1), 0);
    EXPECT_EQ(c.SelectRange(0, 2, 0), 2);
    EXPECT_EQ(c.SelectAll(2), 3);
    EXPECT_EQ(Selection(c), "110");
    EXPECT_EQ(c.DeleteSelected(), 2);
    EXPECT_EQ(Texts(c), "c");
}

// A and C are selected; in both layers they end up together in the order C then A, after B and D
// going to the front and before them going to the back.
TEST(Cad, SelectedGoTogetherToTheFrontOrTheBack) {
    TCad f, b;
    Fill(f, "ABCD");
    Fill(b, "ABCD");
    for (TCad* c : {&f, &b}) {
        c->GetObject(0)->Selected = true;
        c->GetObject(2)->Selected = true;
    }
    f.SelectedToFront();
    b.SelectedToBack();
    EXPECT_EQ(Texts(f), "BDCA");
    EXPECT_EQ(Texts(b), "CABD");
}

TEST(Cad, SelectedStyleAndClearAndExtents) {
    TCad c;
    // Extents are left, top, right and bottom in micro-degrees; an empty layer reports them
    // inverted at the int32 limits.
    EXPECT_EQ(c.GetExtents(), (TCad::TExtents{2147483647, -2147483647, -2147483647, 2147483647}));
    Fill(c, "ab");
    c.AddLine(-100, 40, 10, -5);
    c.GetObject(1)->Selected = true;
    c.SetSelectedStyle(3);
    // 256 is outside the style range, so this call leaves object 1 at style 3.
    c.SetSelectedStyle(256);
    EXPECT_EQ(c.GetObject(1)->Style, 3);
    EXPECT_EQ(c.GetObject(0)->Style, 0);
    // The line (-100,40)-(10,-5) spans these values; the two texts at (0,0) lie inside them.
    EXPECT_EQ(c.GetExtents(), (TCad::TExtents{-100000000, 40000000, 10000000, -5000000}));
    c.StyleNum = 4;
    // Clear empties the objects and resets StyleNum, leaving two styles in the list.
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(c.StyleNum, 0);
    EXPECT_EQ(c.Styles().Count(), 2);
}

// Index -1 reaches the selection style; a fresh layer has styles 0 and 1 only, and inserting needs
// an existing index.
TEST(Cad, StylesStopAtTheirLimit) {
    TCad c;
    EXPECT_EQ(c.GetStyle(-1), &c.SelectionStyle());
    EXPECT_EQ(c.GetStyle(2), nullptr);
    EXPECT_EQ(c.InsertStyle(2), nullptr);  // only inside the list
    // AddStyle returns null once kMaxStyles is reached, which ends the loop.
    while (c.AddStyle()) {
    }
    EXPECT_EQ(c.Styles().Count(), TCad::kMaxStyles);
    EXPECT_EQ(c.InsertStyle(0), nullptr);
}

// ---- Drawing: styles and gating ----

TEST_F(CadMap, SelectedObjectsDrawInTheSelectionStyleEvenWhenTheirOwnIsHidden) {
    // The selection style draws with a 0xFFFF00 pen and has the ID -1.
    EXPECT_EQ(cad().SelectionStyle().Pen()->Rec().color, COLORREF(0xFFFF00));
    EXPECT_EQ(cad().SelectionStyle().ID(), -1);
    const ZLPoint a = At(100, 100), b = At(200, 150);
    cad().AddRectangle(a.x, a.y, b.x, b.y);
    // With style 0 hidden, the unselected rectangle leaves its pixel white; once selected, it is
    // drawn in the selection style's colour.
    cad().GetStyle(0)->SetVisible(0);
    MemoryDC hidden(400, 300, kWhite);
    cad().Paint(hidden.dc);
    EXPECT_EQ(hidden.At(150, 125), kWhite);
    cad().GetObject(0)->Selected = true;
    MemoryDC selected(400, 300, kWhite);
    cad().Paint(selected.dc);
    EXPECT_EQ(selected.At(150, 125), COLORREF(0xFFFF00));
}

// Scale limits as multiples of the map's Miles.
struct GateCase {
    const char* name;
    double lower, upper;
    bool drawn;
};

class CadGates : public CadMap, public ::testing::WithParamInterface<GateCase> {};

// Lower and Upper are set as multiples of the current Miles, and a red circle at the centre shows
// whether the layer drew at this scale.
TEST_P(CadGates, DrawnWithinTheScaleRange) {
    const double miles = map.Miles();
    cad().Lower = GetParam().lower * miles;
    cad().Upper = GetParam().upper * miles;
    const ZLPoint c = At(200, 150);
    cad().AddEllipse(c.x, c.y, 20 * Dx(), 1);
    MemoryDC m(400, 300, kWhite);
    cad().Paint(m.dc);
    EXPECT_EQ(m.At(200, 150) == kRed, GetParam().drawn);
}

// Drawn when Lower <= Miles < Upper: 1.01 times Miles above it hides the circle, a lower limit
// equal to Miles still draws, and an upper limit equal to Miles does not.
INSTANTIATE_TEST_SUITE_P(Table, CadGates,
                         ::testing::Values(GateCase{"Below", 1.01, 2, false}, GateCase{"AtLower", 1, 2, true},
                                           GateCase{"Inside", 0.5, 2, true}, GateCase{"AtUpper", 0.5, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Cad, ScaleRangeTakenFromThePanelAtCreation) {
    PaintMap map;
    // The limits are copied when the map creates its layer, so SetMaxscale afterwards leaves Upper
    // at 5000.
    EXPECT_DOUBLE_EQ(map.CadLayer().Lower, 0.001);
    EXPECT_DOUBLE_EQ(map.CadLayer().Upper, 5000);
    ASSERT_TRUE(map.SetMaxscale(4000));
    EXPECT_DOUBLE_EQ(map.CadLayer().Upper, 5000);  // later changes are not followed
}

// With Visible off, Paint leaves the canvas white; back on, the panel's own paint draws the
// rectangle into its window.
TEST_F(CadMap, InvisibleLayerIsNotDrawnAndThePanelPaintsItAfterTheUserDrawing) {
    const ZLPoint a = At(100, 100), b = At(200, 150);
    cad().AddRectangle(a.x, a.y, b.x, b.y);
    cad().Visible = false;
    MemoryDC m(400, 300, kWhite);
    cad().Paint(m.dc);
    EXPECT_EQ(m.At(150, 125), kWhite);
    cad().Visible = true;
    map.Dirty = true;
    map.PaintNow();
    // The map rectangle starts inside the one-pixel bevel.
    EXPECT_EQ(WindowPixel(map, 151, 126), kRed);
    // Outside the rectangle, the window shows the panel background, so the red above comes from
    // the layer.
    EXPECT_EQ(WindowPixel(map, 300, 250), PaintMap::kBackground);
}

// The red centre comes from the 65535-sided polygon of radius 50 pixels; (260,150) is 60 pixels
// from the centre and stays white.
TEST_F(CadMap, ManySidedAndZeroSidedRegularPolygonsDraw) {
    const ZLPoint c = At(200, 150), v = At(250, 150);
    cad().AddRegPolygon(c.x, c.y, v.x, v.y, 0);
    cad().AddRegPolygon(c.x, c.y, v.x, v.y, 65535);
    MemoryDC m(400, 300, kWhite);
    cad().Paint(m.dc);
    EXPECT_EQ(m.At(200, 150), kRed);
    EXPECT_EQ(m.At(260, 150), kWhite);
}

// Regular polygons and ellipses are hit where the whole ring (every vertex, from its formula)
// holds the point, whatever their number of sides.
TEST(CadRings, HitWhereTheWholeRingHolds) {
    // 128-bit integers keep the cross products exact, since differences near 2^32 multiply to
    // about 2^64, past int64.
    __extension__ using I128 = __int128;
    struct Ring {
        const char* name;
        std::int32_t kind;
        TCadPoint c, e;
        std::int32_t sides;
        double aspect;
    };
    const Ring rings[] = {
        {"ManySidesOnAFewUnits", ckRegPolygon, {3, -4}, {10, -2}, 65535, 1},
        {"ManySidesLarge", ckRegPolygon, {0, 0}, {1000000, 250000}, 65535, 1},
        {"Heptagon", ckRegPolygon, {100, 100}, {140, 130}, 7, 1},
        {"EllipseHalfHeight", ckEllipse, {0, 0}, {5000, 0}, 100, 0.5},
        {"EllipseFlipped", ckEllipse, {0, 0}, {30, 10}, 100, -2},
    };
    for (const Ring& r : rings) {
        SCOPED_TRACE(r.name);
        TCadObj o;
        if (r.kind == ckEllipse)
            o.SetEllipse(r.c.x, r.c.y, r.e.x, r.e.y, r.aspect);
        else
            o.SetRegPolygon(r.c.x, r.c.y, r.e.x, r.e.y, r.sides);
        // The reference ring comes from centre c, first vertex e and aspect: evenly spaced angles
        // from e's direction, with y scaled by aspect and rounded to integers.
        const double dx = double(r.e.x) - r.c.x, dy = double(r.e.y) - r.c.y;
        const double rad = std::sqrt(dx * dx + dy * dy), a0 = std::atan2(dy, dx);
        std::vector<TCadPoint> ring;
        // sides + 1 vertices, with the last on the starting angle again, so the edge loop below
        // closes the ring.
        for (std::int32_t i = 0; i <= r.sides; ++i) {
            const double a = a0 + i * (2 * std::numbers::pi / r.sides);
            ring.push_back({std::int32_t(std::nearbyint(std::cos(a) * rad + r.c.x)),
                            std::int32_t(std::nearbyint(std::sin(a) * rad * r.aspect + r.c.y))});
        }
        // Probes on circles just inside, on and just outside the ring, and a grid over small ones.
        std::vector<TCadPoint> probes;
        // 720 angles at half-degree steps, shifted by 0.0123 radians, each at seven radius factors
        // from 0.9 to 1.1 of the ring.
        for (int k = 0; k < 720; ++k)
            for (const double f : {0.9, 0.999, 0.99999, 1.0, 1.00001, 1.001, 1.1}) {
                const double a = k * std::numbers::pi / 360 + 0.0123;
                probes.push_back({std::int32_t(std::nearbyint(std::cos(a) * rad * f + r.c.x)),
                                  std::int32_t(std::nearbyint(std::sin(a) * rad * f * r.aspect + r.c.y))});
            }
        // A 25 x 25 grid around the centre, so rings only a few units across still get probes
        // inside and outside.
        for (std::int32_t y = -12; y <= 12; ++y)
            for (std::int32_t x = -12; x <= 12; ++x) probes.push_back({r.c.x + x, r.c.y + y});
        std::int32_t inside = 0, checked = 0;
        for (const TCadPoint& p : probes) {
            bool in = false, edge = false;
            for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
                const TCadPoint a = ring[i], b = ring[i + 1];
                const I128 cross = I128(std::int64_t(b.x) - a.x) * (std::int64_t(p.y) - a.y) -
                                   I128(std::int64_t(b.y) - a.y) * (std::int64_t(p.x) - a.x);
                if (cross == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
                    std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y))
                    edge = true;
                // The half-open test on y counts a vertex shared by two edges once; the comparison
                // is "p.x left of the crossing" multiplied through by (b.y - a.y), so it flips
                // when that factor is negative.
                if ((a.y > p.y) != (b.y > p.y)) {
                    // p left of the edge's crossing of its row
                    const I128 lhs = I128(std::int64_t(p.x) - a.x) * (std::int64_t(b.y) - a.y);
                    const I128 rhs = I128(std::int64_t(p.y) - a.y) * (std::int64_t(b.x) - a.x);
                    if (b.y > a.y ? lhs < rhs : lhs > rhs) in = !in;
                }
            }
            // Points lying on an edge are left out, so only clear inside and outside answers are
            // compared.
            if (edge) continue;
            ++checked;
            inside += in;
            ASSERT_EQ(o.HitTest(p, 0), in) << p.x << "," << p.y;
        }
        // Both sides must be well sampled, so a ring that hit everything or nothing cannot pass.
        EXPECT_GT(inside, 100);
        EXPECT_GT(checked - inside, 100);
    }
}

// ---- The ".ZLC" file ----

class CadFiles : public ::testing::Test {
protected:
    // A directory named by process id and test name, so parallel runs do not collide; TearDown
    // removes it.
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("cad_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Path(const char* name) const { return (dir / name).string(); }
    std::filesystem::path dir;
};

// Two styles, the fence polyline, an ellipse and a text with a line break.
void MakeGoldenLayer(TCad& c) {
    // Style 1 is named Fence with a red pen; StyleNum picks the style new objects take, 1 for the
    // polyline and 0 for the ellipse and text.
    c.GetStyle(1)->SetName("Fence");
    c.GetStyle(1)->Pen()->SetColor(0x0000FF);
    c.StyleNum = 1;
    // Degrees here, written as micro-degrees, so (1, 2) appears in the file as 1000000,2000000.
    c.AddPolyline(std::vector<ZLPoint>{{1, 2}, {1.5, 2.5}, {-3.25, 4}, {-3, 4.125}, {-2.5, 4.5}},
                  std::vector<std::int32_t>{2, 3});
    c.GetObject(0)->Text = "Fence";
    c.StyleNum = 0;
    c.AddEllipse(10, 20, 0.5, 0.5);
    // The text holds CR LF followed by what looks like an object line, to see that the writer
    // keeps it on one line.
    c.AddText(-100.5, 45.25, "Two\r\nOBJ:1:0:0:lines");
}

TEST_F(CadFiles, GoldenFileAndRoundTrip) {
    TCad c;
    MakeGoldenLayer(c);
    c.SaveToFile(Path("golden"));  // ".ZLC" put on
    const std::string written = ReadAll(Path("golden.ZLC"));
    // With VYN_REGENERATE_CAD_GOLDEN set, the stored golden file is rewritten from this output
    // before the comparison.
    if (std::getenv("VYN_REGENERATE_CAD_GOLDEN")) std::ofstream(kData + "golden.zlc", std::ios::binary) << written;
    EXPECT_EQ(written, ReadAll(kData + "golden.zlc"));
    // The polyline block: the OBJ line with kind, style, parameter and text separated by colons,
    // then C: with one part count per line, then P: with one x,y pair per line.
    EXPECT_NE(written.find("OBJ:6:1:0:Fence\r\nC:2\r\n2\r\n3\r\nP:5\r\n1000000,2000000\r\n"), std::string::npos);
    EXPECT_NE(written.find("OBJ:3:0:0.500000:\r\n"), std::string::npos);
    // CR and LF each became a space, hence two blanks after "Two".
    EXPECT_NE(written.find("OBJ:5:0:0:Two  OBJ:1:0:0:lines\r\n"), std::string::npos);  // no injected line

    TCad back;
    // Cleared, so the two styles counted afterwards are the file's own.
    back.Styles().Clear();
    back.LoadFromFile(Path("golden.ZLC"));
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Styles().Count(), 2);
    EXPECT_EQ(back.GetStyle(1)->Name(), "Fence");
    EXPECT_EQ(back.GetObject(0)->Style, 1);
    EXPECT_EQ(back.GetObject(1)->Aspect, 0.5);
    EXPECT_EQ(back.GetObject(2)->Text, "Two  OBJ:1:0:0:lines");  // the rest of its line, ':' and all
    back.SaveToFile(Path("again.zlc"));
    // Three objects already held plus three read again make six.
    back.LoadFromFile(Path("golden.ZLC"));
    EXPECT_EQ(back.Count(), 6);  // loading adds

    TCad fresh;  // two styles of its own: the file's first style is its third
    fresh.LoadFromFile(Path("golden.ZLC"));
    EXPECT_EQ(fresh.Styles().Count(), 4);
    EXPECT_EQ(fresh.GetStyle(3)->Name(), "Fence");
}

// The directory is made read-only so the second save fails; the earlier file must still hold its
// bytes.
TEST_F(CadFiles, FailedSaveLeavesTheOldFile) {
    TCad c;
    MakeGoldenLayer(c);
    const std::string target = Path("keep.zlc");
    c.SaveToFile(target);
    const std::string before = ReadAll(target);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    TCad other;
    // The root user is not stopped by directory permissions, so the throwing save is checked only
    // for other users.
    if (::geteuid() != 0) {
        EXPECT_THROW(other.SaveToFile(target), Exception);
    }
    // Restored before reading, so the file can be read and TearDown can remove the directory.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadAll(target), before);
    // Loading a file that does not exist throws Exception.
    EXPECT_THROW(c.LoadFromFile(Path("missing.zlc")), Exception);
}

// The reader's rules, on files that are sound.
struct ReadCase {
    const char* name;
    std::string bytes;
    std::int32_t kind;
    std::string text;
    double aspect;
    std::uint16_t sides;
    std::vector<std::int32_t> parts;
    std::vector<TCadPoint> points;
};

class CadReader : public ::testing::TestWithParam<ReadCase> {};

// Each file holds one object, read into a layer without styles. A parameter is cut to 30
// characters as written, so forty 1s read as 1.111e29; sides keep 16 bits, so 70000 reads as 70000
// - 65536 = 4464; texts are cut to 255 characters.
TEST_P(CadReader, Reads) {
    const ReadCase& r = GetParam();
    TCad c;
    c.Styles().Clear();
    Load(c, r.bytes);
    ASSERT_EQ(c.Count(), 1);
    const TCadObj& o = *c.GetObject(0);
    EXPECT_EQ(o.Kind, r.kind);
    EXPECT_EQ(o.Text, r.text);
    EXPECT_DOUBLE_EQ(o.Aspect, r.aspect);
    EXPECT_EQ(o.Sides, r.sides);
    EXPECT_EQ(o.Parts, r.parts);
    EXPECT_EQ(o.Points, r.points);
}

// Blank lines and LF or CR LF endings are skipped, and C: may follow P:. The text is all that
// follows the fourth field, with colons, commas and blanks kept, and old lines may use '=' or stop
// before the text. An aspect of 0 reads as 1, a point list cut short by the end of the stream is
// padded with (0,0), and unknown lines such as Q:5 and zzz are ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, CadReader,
    ::testing::Values(
        ReadCase{"EmptyLinesAnywhere", "\r\n\nOBJ:1:0:0:a\r\n\r\n\nP:2\n\n1,2\n\r\n3,4\n\nEND\n\n", 1, "a", 1, 0, {}, {{1, 2}, {3, 4}}},
        ReadCase{"PartsAfterPoints", "OBJ:6:0:0:\nP:3\n1,1\n2,2\n3,3\nC:2\n1\n2\nEND\n", 6, "", 1, 0, {1, 2}, {{1, 1}, {2, 2}, {3, 3}}},
        ReadCase{"TextHoldsColons", "OBJ:5:0:0:a:b\nP:1\n0,0\nEND\n", 5, "a:b", 1, 0, {}, {{0, 0}}},
        ReadCase{"TextHoldsCommas", "OBJ:5:0:0:a,b\nP:1\n0,0\nEND\n", 5, "a,b", 1, 0, {}, {{0, 0}}},
        ReadCase{"TextHoldsBlanksAtItsEnds", "OBJ:5:0:0:  a  \nP:1\n0,0\nEND\n", 5, "  a  ", 1, 0, {}, {{0, 0}}},
        ReadCase{"OldLineWithoutText", "OBJ:5:0:0\nP:1\n0,0\nEND\n", 5, "", 1, 0, {}, {{0, 0}}},
        ReadCase{"OldLineFieldsByEquals", "OBJ:5=0=0=x\nP:1\n0,0\nEND\n", 5, "x", 1, 0, {}, {{0, 0}}},
        ReadCase{"ParameterCutAsWritten", "OBJ:3:0:" + std::string(40, '1') + ":\nP:2\n0,0\n1,0\nEND\n", 3, "",
                 1.1111111111111111e29, 0, {}, {{0, 0}, {1, 0}}},
        ReadCase{"AspectZeroIsOne", "OBJ:3:0:0:\nP:2\n0,0\n1,0\nEND\n", 3, "", 1, 0, {}, {{0, 0}, {1, 0}}},
        ReadCase{"AspectAsWritten", "OBJ:3:0:0.500000:\nP:2\n0,0\n1,0\nEND\n", 3, "", 0.5, 0, {}, {{0, 0}, {1, 0}}},
        ReadCase{"SidesKeepSixteenBits", "OBJ:4:0:70000:\nP:2\n0,0\n1,0\nEND\n", 4, "", 1, 4464, {}, {{0, 0}, {1, 0}}},
        ReadCase{"LongTextCutToTheLimit", "OBJ:5:0:0:" + std::string(290, 't') + "\nP:1\n0,0\nEND\n", 5, std::string(255, 't'), 1, 0,
                 {}, {{0, 0}}},
        ReadCase{"EndOfStreamInsideThePoints", "OBJ:8:0:0:\nP:4\n5,6\n7,8", 8, "", 1, 0, {}, {{5, 6}, {7, 8}, {0, 0}, {0, 0}}},
        ReadCase{"OtherLinesIgnored", "OBJ:8:0:0:\nQ:5\nP:1\n5,6\nzzz\nEND\n", 8, "", 1, 0, {}, {{5, 6}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Texts through a file: every text a host can give comes back whole, and the file written from
// what was read is the file read.
TEST(CadTexts, WriteAndReadBackWhole) {
    // Texts shaped like file syntax (an object line, END, STYLE=3), runs of separators, blanks at
    // both ends, the empty text and the 255-character limit.
    const std::string texts[] = {
        "Paris, France", "Time 12:30", "a=b", "k:v=w,x", "OBJ:1:0:0:x", "END of the road", "  blanks at both ends  ",
        "", std::string(255, 'w'), std::string(100, ':') + std::string(100, '=') + std::string(55, ','),
        "STYLE=3",
    };
    TCad c;
    c.Styles().Clear();
    for (const std::string& t : texts) ASSERT_GE(c.AddText(1.5, -2.25, t), 0);
    c.AddEllipse(10, 20, 0.5, 0.25);
    // 65535 sides must survive the file as written.
    c.AddRegPolygon(0, 0, 1, 0, 65535);
    const std::string written = Saved(c);
    TCad back;
    back.Styles().Clear();
    Load(back, written);
    ASSERT_EQ(back.Count(), c.Count());
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.GetObject(std::int32_t(i))->Text, texts[i]);
        EXPECT_EQ(back.GetObject(std::int32_t(i))->Points, c.GetObject(std::int32_t(i))->Points);
    }
    EXPECT_EQ(back.GetObject(std::int32_t(std::size(texts)))->Aspect, 0.25);
    EXPECT_EQ(back.GetObject(std::int32_t(std::size(texts)) + 1)->Sides, 65535);
    // Writing what was read gives the same bytes, so reading loses nothing that the writer puts
    // out.
    EXPECT_EQ(Saved(back), written);
}

// A file written before reads as it did: the golden file's objects, styles and texts.
TEST(CadTexts, FilesWrittenBeforeReadAsTheyDid) {
    // Reads the stored golden file rather than one written in this run, and saving it again must
    // give back its bytes.
    TCad c;
    c.Styles().Clear();
    c.LoadFromFile(kData + "golden.zlc");
    ASSERT_EQ(c.Count(), 3);
    EXPECT_EQ(c.GetObject(0)->Text, "Fence");
    EXPECT_EQ(c.GetObject(0)->Parts, (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(c.GetObject(1)->Text, "");
    EXPECT_EQ(c.GetObject(1)->Aspect, 0.5);
    EXPECT_EQ(Saved(c), ReadAll(kData + "golden.zlc"));
}

// Hostile files: no overrun, no exhaustion, no hang; unsound objects are dropped.
struct HostileCase {
    const char* name;
    std::string bytes;
    std::int32_t objects;  // kept
    std::int32_t styles;   // in the layer after loading into one without styles
};

class CadHostile : public ::testing::TestWithParam<HostileCase> {};

// Repeats s n times, for inputs too long to write out by hand.
std::string Many(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Each load must finish in 20 seconds without throwing. Each kept object must fit its shape, carry
// parts only as a polyline or polygon, and survive a hit test, a paint and a point selection.
TEST_P(CadHostile, KeepsWhatIsSound) {
    const HostileCase& h = GetParam();
    TCad c;
    c.Styles().Clear();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_NO_THROW(Load(c, h.bytes));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    EXPECT_EQ(c.Count(), h.objects);
    EXPECT_EQ(c.Styles().Count(), h.styles);
    for (std::int32_t i = 0; i < c.Count(); ++i) {
        const TCadObj& o = *c.GetObject(i);
        EXPECT_TRUE(o.ShapeFits()) << i;
        if (o.Kind != ckPolyline && o.Kind != ckPolygon) {
            EXPECT_TRUE(o.Parts.empty()) << i;
        }
        // The result is ignored; the call only has to run over the kept arrays.
        o.HitTest({0, 0}, 10);
    }
    // Whatever was kept draws and is hit-tested without reading past its arrays.
    PaintMap map;
    map.SetBounds(0, 0, 100, 100);
    MemoryDC m(100, 100, kWhite);
    // The layer and each kept object get the map before painting.
    c.Map = &map;
    for (std::int32_t i = 0; i < c.Count(); ++i) c.GetObject(i)->Map = &map;
    c.Paint(m.dc);
    c.SelectPoint(1, 0, 0);
}

// Objects short of points, or with parts that are negative, past the points or summing past 32
// bits, are dropped, while a huge count does not stop the next object being read. 3000 objects
// claiming a million points with none given are all kept. Styles stop at 256; out-of-range styles,
// unknown kinds and a truncated OBJ line still keep their object. An END outside a block ends the
// file, and unknown or lower-case blocks are skipped to their END, though an OBJ inside one is
// read.
INSTANTIATE_TEST_SUITE_P(
    Table, CadHostile,
    ::testing::Values(
        HostileCase{"Empty", "", 0, 0},
        HostileCase{"LineWithoutPoints", "OBJ:1:0:0:\nP:0\nEND\n", 0, 0},
        HostileCase{"TextWithoutPoints", "OBJ:5:0:0:t\nEND\n", 0, 0},
        HostileCase{"PartsPastThePoints", "OBJ:6:0:0:\nC:1\n100\nP:2\n0,0\n1,1\nEND\n", 0, 0},
        HostileCase{"NegativePart", "OBJ:7:0:0:\nC:2\n-5\n7\nP:2\n0,0\n1,1\nEND\n", 0, 0},
        HostileCase{"PartsSumBeyondThirtyTwoBits", "OBJ:7:0:0:\nC:2\n2147483647\n2147483647\nP:2\n0,0\n1,1\nEND\n", 0, 0},
        HostileCase{"NegativePointCount", "OBJ:8:0:0:\nP:-5\n0,0\nEND\n", 0, 0},
        HostileCase{"HugePointCount", "OBJ:8:0:0:\nP:2000000000\n0,0\nEND\nOBJ:8:0:0:\nP:1\n1,1\nEND\n", 1, 0},
        HostileCase{"HugePartCount", "OBJ:6:0:0:\nC:2000000000\nP:1\n1,1\nEND\n", 0, 0},
        HostileCase{"ShortListKeepsTheNextObject", "OBJ:8:0:0:\nP:5\n1,1\nEND\nOBJ:8:0:0:\nP:1\n2,2\nEND\n", 2, 0},
        HostileCase{"ShortListWithoutEnd", "OBJ:8:0:0:\nP:5\n1,1\nOBJ:1:0:0:\nP:2\n0,0\n3,3\nEND\n", 2, 0},
        HostileCase{"ManyHugeCountsWithoutLines", Many("OBJ:8:0:0:\nP:1000000\nEND\n", 3000), 3000, 0},
        HostileCase{"TooManyStyles", Many("STYLE=1\n  NM=s\nEND\n", 300) + "OBJ:8:0:0:\nP:1\n1,1\nEND\n", 1, 256},
        HostileCase{"StyleOutsideTheRange", "OBJ:8:999:0:\nP:1\n1,1\nEND\nOBJ:8:-1:0:\nP:1\n1,1\nEND\n", 2, 0},
        HostileCase{"UnknownKinds", "OBJ:0:0:0:\nEND\nOBJ:99:0:0:\nP:1\n1,1\nEND\n", 2, 0},
        HostileCase{"EndStopsTheFile", "OBJ:8:0:0:\nP:1\n1,1\nEND\nEND\nOBJ:8:0:0:\nP:1\n1,1\nEND\n", 1, 0},
        HostileCase{"LowerCaseBlockPassedOver",
                    "obj:4:0:65535:\nP:2\n0,0\n1,1\nEND\nOBJ:8:0:0:\nP:1\n1,1\nEND\nOBJ:8:0:0:\nP:1\n2,2\nEND\n", 2, 0},
        HostileCase{"BlockOfAnotherKindPassedOver",
                    "GRP:1\n  NAME=x\n  C:2\n4\nEND\nSTYLE=0\n  NM=s\nEND\nOBJ:8:0:0:\nP:1\n1,1\nEND\n", 1, 1},
        HostileCase{"KnownBlockInsideAnUnknownOne",
                    "GRP:1\nOBJ:8:0:0:\nP:1\n1,1\nEND\nEND\nOBJ:8:0:0:\nP:1\n2,2\nEND\n", 2, 0},
        HostileCase{"EndAfterAnUnknownBlockStillEnds",
                    "zz:1\nEND\nOBJ:8:0:0:\nP:1\n1,1\nEND\nEND\nOBJ:8:0:0:\nP:1\n2,2\nEND\n", 1, 0},
        HostileCase{"LongLinesAndNuls", std::string(100000, 'x') + "\n" + std::string("OBJ:8:0:0:\0\nP:1\n1\0,1\nEND\n", 25),
                    1, 0},
        HostileCase{"OnlyCRs", std::string(200000, '\r'), 0, 0},
        HostileCase{"TruncatedObjectLine", "OBJ:6", 1, 0},
        HostileCase{"PartsOnAKindWithoutParts", "OBJ:4:0:6:\nC:2\n4\n3\nP:2\n0,0\n9,0\nEND\n", 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Fills the layer to kMaxObjects; after that, adds return kNoRoom and loading a sound object
// leaves the count unchanged.
TEST(CadHostileLimits, MoreObjectsThanTheLayerHoldsAreNotAdded) {
    TCad c;
    c.Styles().Clear();
    for (int i = 0; i < TCad::kMaxObjects; ++i) ASSERT_EQ(c.AddObject(std::make_unique<TCadObj>()), i);
    EXPECT_EQ(c.AddObject(std::make_unique<TCadObj>()), TCad::kNoRoom);
    EXPECT_EQ(c.AddText(0, 0, "x"), TCad::kNoRoom);
    Load(c, "OBJ:8:0:0:\nP:1\n1,1\nEND\n");
    EXPECT_EQ(c.Count(), TCad::kMaxObjects);
}

}  // namespace
