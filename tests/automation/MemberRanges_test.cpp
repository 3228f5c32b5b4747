// Values out of range through the control's and the theme's members: each is refused with
// E_INVALIDARG and changes nothing; the records a theme hands out own their points whatever then
// happens to the theme (run under the sanitizers); zooms to points far outside the map come to
// rest inside what micro-degrees hold instead of collapsing; and a control made fresh goes back
// to its defaults on ClearMap.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "automation/control_test_support.h"

using namespace vyn;
using namespace vyn::test;

namespace {

const std::string kCountries = VYN_TEST_DATA "/../../samples/ne_countries.shp";
constexpr double kBig = 1e308;

class MemberRanges : public ::testing::Test {
protected:
    Control c;
    Disp d{c.dispatch()};

    // What a refused member must leave as it was.
    struct ViewState {
        double cx, cy, zoom, angle;
        bool operator==(const ViewState&) const = default;
    };
    ViewState State() const {
        const TScale& v = c.map().View;
        return {v.CenterX, v.CenterY, v.Zoom, v.Angle};
    }

    // The reference values of a sample country (tests/data/measures/countries.txt): area in km2
    // and open perimeter in km.
    static std::pair<double, double> Reference(int index) {
        std::ifstream in(VYN_TEST_DATA "/measures/countries.txt");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream s(line);
            int i;
            std::string name;
            std::size_t points;
            double area, perimeter;
            s >> i >> name >> points >> area >> perimeter;
            if (i == index) return {area, perimeter};
        }
        ADD_FAILURE() << "no reference for " << index;
        return {0, 0};
    }
};

Variant ViewRec(double x, double y, double scale) {
    TViewRec r{nullptr, x, y, scale};
    return Variant::Record(RecordTraits<TViewRec>::info, &r);
}

}  // namespace

// Every member taking degrees refuses those that are not finite or beyond what micro-degrees hold
// (about 2147.48); Angle refuses one it cannot turn by, Scale one not above 0 or beyond the scale
// of the whole world. Nothing changes and the failure says why.
TEST_F(MemberRanges, OutOfRangeValuesAreRefusedAndChangeNothing) {
    std::int32_t px = 0, py = 0;
    struct Case {
        const char* what;
        const char* member;
        std::vector<Variant> args;
        std::uint16_t flags;
    };
    const std::vector<Case> cases = {
        {"Angle = 1e308", "Angle", {Variant(kBig)}, DISPATCH_PROPERTYPUT},
        {"Angle = -1e308", "Angle", {Variant(-kBig)}, DISPATCH_PROPERTYPUT},
        {"Scale = -1", "Scale", {Variant(-1.0)}, DISPATCH_PROPERTYPUT},
        {"Scale = 0", "Scale", {Variant(0.0)}, DISPATCH_PROPERTYPUT},
        {"Scale = 1e308", "Scale", {Variant(kBig)}, DISPATCH_PROPERTYPUT},
        {"Scale beyond the world", "Scale", {Variant(kWorldScale * 2)}, DISPATCH_PROPERTYPUT},
        {"ZoomCenter 3000 0", "ZoomCenter", {Variant(3000.0), Variant(0.0)}, DISPATCH_METHOD},
        {"ZoomCenter 0 -1e308", "ZoomCenter", {Variant(0.0), Variant(-kBig)}, DISPATCH_METHOD},
        {"ZoomMapRect -3000 -90 3000 90", "ZoomMapRect", {Variant(-3000.0), Variant(-90.0), Variant(3000.0), Variant(90.0)},
         DISPATCH_METHOD},
        {"ZoomMapRect to 2147.5", "ZoomMapRect", {Variant(0.0), Variant(0.0), Variant(1.0), Variant(2147.5)}, DISPATCH_METHOD},
        {"MapToScreen 1e308 0", "MapToScreen", {Variant(kBig), Variant(0.0), Variant::ByRef(&px), Variant::ByRef(&py)},
         DISPATCH_METHOD},
        {"FindObject 0 3000", "FindObject", {Variant(0.0), Variant(3000.0)}, DISPATCH_METHOD},
        {"GetDistance 1e308 1e308 0 0", "GetDistance", {Variant(kBig), Variant(kBig), Variant(0.0), Variant(0.0)},
         DISPATCH_METHOD},
        {"GetDistance 0 0 -2200 0", "GetDistance", {Variant(0.0), Variant(0.0), Variant(-2200.0), Variant(0.0)}, DISPATCH_METHOD},
        {"HeadsUp 0 0 3000 1", "HeadsUp", {Variant(0.0), Variant(0.0), Variant(3000.0), Variant(1.0)}, DISPATCH_METHOD},
        {"GotoView at 3000", "GotoView", {ViewRec(3000, 0, 100)}, DISPATCH_METHOD},
        {"GotoView at scale 0", "GotoView", {ViewRec(10, 10, 0)}, DISPATCH_METHOD},
        {"GotoView at scale -5", "GotoView", {ViewRec(10, 10, -5)}, DISPATCH_METHOD},
    };
    d.put("AutoPaint", Variant::Bool(false));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const ViewState before = State();
        const double scale = d.get("Scale").dblVal;
        d.call(k.member, k.args, k.flags);
        EXPECT_EQ(d.scode(), E_INVALIDARG);
        EXPECT_FALSE(d.description().empty());
        EXPECT_TRUE(State() == before);
        EXPECT_EQ(d.get("Scale").dblVal, scale);
    }
    // The values next to them are taken.
    d.put("Angle", Variant(30.0));
    EXPECT_EQ(d.last, S_OK);
    EXPECT_NEAR(d.get("Angle").dblVal, 30, 1e-9);
    d.put("Scale", Variant(kWorldScale));
    EXPECT_EQ(d.last, S_OK);
    EXPECT_NEAR(d.call("GetDistance", {Variant(0.0), Variant(0.0), Variant(0.0), Variant(1.0)}).dblVal, 69.115, 1e-3);
    d.call("GetDistance", {Variant(2147.48), Variant(0.0), Variant(-2147.48), Variant(0.0)});
    EXPECT_EQ(d.last, S_OK);
    d.call("ZoomCenter", {Variant(2147.0), Variant(-2147.0)});
    EXPECT_EQ(d.last, S_OK);
}

// GetObjectData refuses an index outside the theme's objects.
TEST_F(MemberRanges, ObjectIndexOutOfRangeIsRefused) {
    Variant theme = d.call("ConnectTheme", {Variant(W(kCountries)), Variant(1)});
    ASSERT_EQ(theme.vt, VT_DISPATCH);
    Disp t{theme.pdispVal};
    const std::int32_t count = t.get("Count").lVal;
    ASSERT_GT(count, 0);
    for (const std::int32_t bad : {-1, count, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(bad);
        Variant r = t.call("GetObjectData", {Variant(bad)});
        EXPECT_EQ(t.scode(), E_INVALIDARG);
        EXPECT_FALSE(t.description().empty());
    }
    t.call("GetObjectData", {Variant(count - 1)});
    EXPECT_EQ(t.last, S_OK);
}

// A record from GetObjectData keeps its points: after a larger object's record from the same
// theme, and after the themes are cleared, it measures what it held (compared with the reference
// values); nothing freed is read (run under the sanitizers), and the last copy released frees it.
TEST_F(MemberRanges, RecordsKeepTheirPointsAfterTheThemeChangesOrGoes) {
    const std::size_t blocksBefore = SharedBlockCount();
    d.put("Units", Variant(1));
    {
        Variant theme = d.call("ConnectTheme", {Variant(W(kCountries)), Variant(1)});
        ASSERT_EQ(theme.vt, VT_DISPATCH);
        Disp t{theme.pdispVal};
        Variant g = t.call("GetObjectData", {Variant(128)});  // Luxembourg, 7 points
        ASSERT_EQ(t.last, S_OK);
        Variant h = t.call("GetObjectData", {Variant(3)});  // Canada, 794 points
        ASSERT_EQ(t.last, S_OK);
        const auto [luxArea, luxPerimeter] = Reference(128);
        const auto [canArea, canPerimeter] = Reference(3);
        EXPECT_NEAR(d.call("GetPerimeter", {g}).dblVal, luxPerimeter, 1e-6 * luxPerimeter);
        EXPECT_NEAR(d.call("GetArea", {g}).dblVal, luxArea, 1e-6 * luxArea);
        d.call("ClearThemes");
        ASSERT_EQ(d.last, S_OK);
        EXPECT_NEAR(d.call("GetArea", {h}).dblVal, canArea, 1e-6 * canArea);
        EXPECT_EQ(d.last, S_OK);
        EXPECT_NEAR(d.call("GetPerimeter", {h}).dblVal, canPerimeter, 1e-6 * canPerimeter);
        EXPECT_NEAR(d.call("GetPerimeter", {g}).dblVal, luxPerimeter, 1e-6 * luxPerimeter);
        // The theme is gone: its wrapper fails, the records still answer.
        t.call("GetObjectData", {Variant(3)});
        EXPECT_EQ(t.scode(), E_FAIL);
        Variant copy = h;
        h.clear();
        EXPECT_NEAR(d.call("GetArea", {copy}).dblVal, canArea, 1e-6 * canArea);
    }
    EXPECT_EQ(SharedBlockCount(), blocksBefore);
}

// Zooms to boxes and points beyond what micro-degrees hold: the view comes to rest inside the
// range at no more than the largest zoom-out, never a view of no width or a centre at 1e-6.
TEST_F(MemberRanges, FarZoomsComeToRestInsideTheRange) {
    TVynMap& m = c.map();
    m.SetAutoPaint(false);
    auto inRange = [&](const char* what) {
        SCOPED_TRACE(what);
        const TScale& v = m.View;
        const double w = v.ViewW / v.Zoom, h = v.ViewH / v.Zoom;
        EXPECT_GT(w, 1e6);  // more than a degree across
        EXPECT_LE(std::abs(v.CenterX) + w / 2, 2147483647.0);
        EXPECT_LE(std::abs(v.CenterY) + h / 2, 2147483647.0);
        const TMicroExtents e = v.GetViewExtents();
        EXPECT_EQ(double(e.Xmax) - e.Xmin, std::nearbyint(w));
        EXPECT_GE(v.Zoom, v.ViewW / 360e6 * (1 - 1e-12));  // no further out than 360 degrees
    };
    // The world view, then a box of pixels far beyond it: centred where the box is, at the
    // largest zoom-out.
    d.call("ZoomMapRect", {Variant(-180.0), Variant(-90.0), Variant(180.0), Variant(90.0)});
    double x0 = 0, y0 = 0;
    m.View.ScreenToMapMicro(0, 0, x0, y0);
    d.call("ZoomScrnRect", {Variant(-5000), Variant(-5000), Variant(5000), Variant(5000)});
    ASSERT_EQ(d.last, S_OK);
    inRange("ZoomScrnRect -5000 -5000 5000 5000");
    EXPECT_NEAR(m.View.CenterX, x0, 1e6);
    EXPECT_NEAR(m.View.CenterY, y0, 1e6);
    EXPECT_NEAR(m.View.ViewW / m.View.Zoom, 360e6, 1);
    // The panel's own operations with degrees beyond the range.
    ASSERT_TRUE(m.ZoomMapRect(-3000, -90, 3000, 90));
    inRange("ZoomMapRect -3000 -90 3000 90");
    EXPECT_NEAR(m.View.CenterX, 0, 1e-9);
    // A centre no micro-degree holds is refused; one near the end of the range comes to rest
    // with the view's edge at the end.
    const double before = m.View.CenterX;
    EXPECT_FALSE(m.ZoomCenter(3000, 0));
    EXPECT_EQ(m.View.CenterX, before);
    inRange("ZoomCenter 3000 0");
    ASSERT_TRUE(m.ZoomCenter(2147, 0));
    inRange("ZoomCenter 2147 0");
    EXPECT_NEAR(m.View.CenterX + m.View.ViewW / m.View.Zoom / 2, 2147483647.0, 1);  // its east edge at the end
    ASSERT_TRUE(m.ZoomCenter(0, -2147));
    inRange("ZoomCenter 0 -2147");
    for (int i = 0; i < 20; ++i) m.ZoomPan(PanDL);
    inRange("ZoomPan beyond the corner");
    for (int i = 0; i < 20; ++i) m.ZoomDouble();
    inRange("ZoomDouble at the corner");
}

// A control made fresh goes back to what it was made with on ClearMap, whether the container
// calls InitNew or nothing.
TEST_F(MemberRanges, FreshControlClearMapGoesBackToItsDefaults) {
    for (const bool initNew : {false, true}) {
        SCOPED_TRACE(initNew ? "InitNew" : "nothing called");
        Control fresh;
        Disp f{fresh.dispatch()};
        if (initNew) {
            ASSERT_EQ(fresh.ctl.as<IPersistText>()->InitNew(), S_OK);
        }
        const double angle = f.get("Angle").dblVal, centreX = f.get("MapCenterX").dblVal;
        const double scale = f.get("Scale").dblVal;
        const std::int32_t back = f.get("BackColor").lVal;
        f.put("Angle", Variant(30.0));
        f.put("Grid", Variant::Bool(true));
        f.put("BackColor", Variant(0x123456));
        f.call("ZoomCenter", {Variant(40.0), Variant(10.0)});
        f.put("Scale", Variant(7.0));
        f.call("ClearMap");
        ASSERT_EQ(f.last, S_OK);
        EXPECT_NEAR(f.get("Angle").dblVal, angle, 1e-9);
        EXPECT_EQ(f.get("Grid").boolVal, 0);
        EXPECT_EQ(f.get("BackColor").lVal, back);
        EXPECT_NEAR(f.get("MapCenterX").dblVal, centreX, 1e-3);
        EXPECT_NEAR(f.get("Scale").dblVal, scale, 0.01 * scale);
    }
}
