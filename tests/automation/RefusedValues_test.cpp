// Values that no file could carry back are refused by the members they come in through, with a
// reason and nothing changed: reals that are not finite, and coordinates beyond the degrees a
// micro-degree holds. Values within range are taken and saved whole.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "automation/TVynMapX.h"
#include "automation/control_test_support.h"
#include "map/TScaleMgr.h"
#include "platform/core/msgbox.h"

using namespace vyn;
using namespace vyn::com;
using namespace vyn::test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Variant Object(Disp& on, std::string_view member, std::vector<Variant> args = {},
               std::uint16_t flags = DISPATCH_PROPERTYGET) {
    Variant v = on.call(member, std::move(args), flags);
    EXPECT_EQ(on.last, S_OK) << member;
    EXPECT_EQ(v.vt, VT_DISPATCH) << member;
    return v;
}

}  // namespace

TEST(RefusedValues, MembersRefuseWhatNoFileCouldCarryBack) {
    Control c;
    TScopedMessageRecorder boxes;
    Disp map(c.dispatch());
    Variant drawV = Object(map, "UserDraw");
    Disp draw(drawV.pdispVal);
    Variant objV = Object(draw, "NewObject", {}, DISPATCH_METHOD);
    Disp obj(objV.pdispVal);
    Variant themeV = Object(map, "NewTheme", {}, DISPATCH_METHOD);
    Disp theme(themeV.pdispVal);
    Variant styleV = Object(theme, "Styles", {Variant(std::int32_t(0))});
    Disp style(styleV.pdispVal);
    Variant fontV = Object(style, "Font");
    Disp font(fontV.pdispVal);
    Variant markV = Object(style, "Mark");
    Disp mark(markV.pdispVal);

    struct Case {
        Disp* on;
        const char* member;
        double bad;
    } cases[] = {
        {&obj, "x", 5000},   {&obj, "x", -2147.5}, {&obj, "x", 1e308}, {&obj, "y", -5000}, {&obj, "y", kNaN},
        {&obj, "Upper", kNaN}, {&obj, "Lower", kInf}, {&style, "Upper", kNaN}, {&style, "Lower", -kInf},
        {&font, "Upper", kNaN}, {&font, "Lower", kInf}, {&mark, "Upper", kInf}, {&mark, "Lower", kNaN},
        {&theme, "Upper", kNaN},
    };
    for (const Case& k : cases) {
        const Variant before = k.on->get(k.member);
        EXPECT_EQ(k.on->put(k.member, Variant(k.bad)), DISP_E_EXCEPTION) << k.member << " " << k.bad;
        EXPECT_EQ(k.on->scode(), E_INVALIDARG) << k.member << " " << k.bad;
        EXPECT_FALSE(k.on->description().empty()) << k.member;
        const Variant after = k.on->get(k.member);
        EXPECT_EQ(after.dblVal, before.dblVal) << k.member << " " << k.bad;
    }
    // Within range, taken as given.
    EXPECT_EQ(obj.put("x", Variant(2147.48)), S_OK);
    EXPECT_EQ(obj.get("x").dblVal, 2147.48);

    // A centre beyond the range: ZoomCenter, GotoView and a named view refuse it.
    const double centreX = c.map().View.CenterX;
    map.call("ZoomCenter", {Variant(5000.0), Variant(0.0)});
    EXPECT_EQ(map.scode(), E_INVALIDARG);
    TViewRec far{nullptr, 5000, 10, 100};
    EXPECT_EQ(c.ctl->GotoView(&far), E_INVALIDARG);
    EXPECT_EQ(c.map().View.CenterX, centreX);
    ComPtr<IZLViewMgr> views;
    ASSERT_EQ(c.ctl->get_ViewMgr(views.put()), S_OK);
    EXPECT_EQ(views->Add(&far), E_INVALIDARG);
    EXPECT_EQ(c.map().Views().Count(), 0);
    TViewRec near{nullptr, 10, 20, 100};
    EXPECT_EQ(views->Add(&near), S_OK);
    EXPECT_EQ(c.map().Views().Count(), 1);
}
