// Pens, brushes and fonts: handles made from the values, the values kept exactly, rotation
// dropped by re-realisation, and handles deleted only once no device context holds them.
#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/bitmap.h"
#include "platform/vcl/brush.h"
#include "platform/vcl/font.h"
#include "platform/vcl/handles.h"
#include "platform/vcl/pen.h"

namespace vyn {
namespace {

// Reads the LOGFONT behind a handle; a failed read fails the test.
LOGFONT logFontOf(HFONT h) {
    LOGFONT lf;
    EXPECT_TRUE(GetObject(h, lf));
    return lf;
}

// ---- font size and height ----

TEST(FontSize, PointsAndPixelsAt96Dpi) {
    // Height is minus the points scaled by 96 / 72 and rounded. For example, 10 points gives
    // 13.33, so -13; 8 points gives 10.67, so -11. Negative sizes give positive heights.
    struct Case {
        std::int32_t points, height;
    } cases[] = {{8, -11}, {9, -12}, {10, -13}, {12, -16}, {1, -1}, {0, 0},
                 {-10, 13}, {-8, 11}, {1000, -1333}, {-1000, 1333}};
    for (const Case& c : cases) {
        EXPECT_EQ(PointsToHeight(c.points), c.height) << c.points;
        TFont f;
        f.SetSize(c.points);
        EXPECT_EQ(f.Height(), c.height) << c.points;
        EXPECT_EQ(f.Size(), c.points) << c.points;
        EXPECT_EQ(f.LogFont().lfHeight, c.height) << c.points;
    }
}

TEST(FontSize, EverySizeComesBack) {
    // Converting back must recover every size in the range despite the rounding.
    for (std::int32_t s = -3000; s <= 3000; ++s) ASSERT_EQ(HeightToPoints(PointsToHeight(s)), s) << s;
}

TEST(FontSize, HugeValuesSaturate) {
    // MulDiv saturates on overflow instead of wrapping.
    EXPECT_EQ(MulDiv(2147483647, 96, 72), 2147483647);
    EXPECT_EQ(MulDiv(-2147483647, 96, 72), -2147483647 - 1);
    // Division by zero gives -1.
    EXPECT_EQ(MulDiv(5, 3, 0), -1);
    // 3 * 1 / 2 = 1.5 rounds to 2, and -1.5 rounds to -2.
    EXPECT_EQ(MulDiv(3, 1, 2), 2);    // halves away from zero
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
    // The multiplication saturates at 2147483647, which is then negated.
    EXPECT_EQ(PointsToHeight(2147483647), -2147483647);
}

// ---- font rotation ----

HFONT rotatedFrom(TFont& f, std::int32_t tenths) {
    // Copies the font's LOGFONT and sets escapement and orientation in tenths of a degree, so 300
    // is 30 degrees. The result is a new handle.
    LOGFONT lf = logFontOf(f.Handle());
    lf.lfEscapement = lf.lfOrientation = tenths;
    return CreateFontIndirect(lf);
}

// Every setter, even one given the current value, rebuilds the handle from the stored values, so
// the rotation is lost while the face name and size remain.
TEST(FontRotation, SettingAValueDropsAnAssignedRotatedHandle) {
    struct Case {
        const char* what;
        void (*set)(TFont&);
    } cases[] = {
        {"same style", [](TFont& f) { f.SetStyle(f.Style()); }},
        {"same name", [](TFont& f) { f.SetName(AnsiString(f.Name())); }},
        {"same size", [](TFont& f) { f.SetSize(f.Size()); }},
        {"same height", [](TFont& f) { f.SetHeight(f.Height()); }},
        {"same charset", [](TFont& f) { f.SetCharset(f.Charset()); }},
        {"new style", [](TFont& f) { f.SetStyle(fsBold); }},
    };
    for (const Case& c : cases) {
        TFont f;
        f.SetName("Courier New");
        f.SetSize(12);
        f.SetHandle(rotatedFrom(f, 300));
        ASSERT_EQ(logFontOf(f.Handle()).lfEscapement, 300) << c.what;
        c.set(f);
        const LOGFONT lf = logFontOf(f.Handle());
        EXPECT_EQ(lf.lfEscapement, 0) << c.what;
        EXPECT_EQ(lf.lfOrientation, 0) << c.what;
        EXPECT_EQ(lf.lfFaceName, "Courier New") << c.what;
        // -16 is the height of 12 points at 96 dpi.
        EXPECT_EQ(lf.lfHeight, -16) << c.what;
    }
}

TEST(FontRotation, ColourKeepsTheRotatedHandle) {
    TFont f;
    const HFONT rotated = rotatedFrom(f, 900);
    f.SetHandle(rotated);
    // Colour is not part of the LOGFONT, so the rotated handle stays.
    f.SetColor(RGB(255, 0, 0));
    EXPECT_EQ(f.Handle(), rotated);
}

TEST(FontRotation, AssignedHandleSetsTheValuesAndIsOwned) {
    TFont src;
    LOGFONT lf;
    lf.lfFaceName = "Times New Roman";
    lf.lfHeight = -20;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    lf.lfEscapement = lf.lfOrientation = 450;
    const HFONT h = CreateFontIndirect(lf);
    {
        TFont f;
        f.SetHandle(h);
        EXPECT_EQ(f.Name(), "Times New Roman");
        EXPECT_EQ(f.Height(), -20);
        // The size is derived from the handle's height: 20 * 72 / 96 = 15.
        EXPECT_EQ(f.Size(), 15);
        EXPECT_EQ(f.Style(), fsBold | fsItalic);

        // A copy draws the same rotated font through a handle of its own.
        TFont copy;
        copy.Assign(f);
        // The copy gets a handle of its own that keeps the rotation, so deleting either handle
        // leaves the other usable.
        EXPECT_NE(copy.Handle(), h);
        EXPECT_EQ(logFontOf(copy.Handle()).lfEscapement, 450);
        EXPECT_EQ(copy.Name(), "Times New Roman");
    }
    EXPECT_EQ(GetObjectType(h), 0u);  // deleted with its owner
}

TEST(FontName, CutToTheFaceNameLimit) {
    TFont f;
    // Names are cut to the 31 characters that fit in a LOGFONT face name beside its terminator.
    f.SetName(std::string(40, 'x'));
    EXPECT_EQ(f.Name(), std::string(31, 'x'));
    EXPECT_EQ(logFontOf(f.Handle()).lfFaceName, std::string(31, 'x'));
}

TEST(FontStyle, StyleSetToLogFont) {
    TFont f;
    // The bits outside the known style flags (0xF0) are dropped.
    f.SetStyle(fsBold | fsUnderline | fsStrikeOut | 0xF0);
    EXPECT_EQ(f.Style(), fsBold | fsUnderline | fsStrikeOut);
    const LOGFONT lf = logFontOf(f.Handle());
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 0);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfStrikeOut, 1);
}

// ---- brush ----

TEST(Brush, EveryStyleGivesExactlyItsDeviceBrush) {
    // The device brush style, and the hatch for hatched styles, that each brush style must
    // produce.
    struct Case {
        TBrushStyle style;
        std::uint32_t lbStyle;
        std::uint32_t hatch;
    } cases[] = {
        {bsSolid, BS_SOLID, 0},           {bsClear, BS_NULL, 0},
        {bsHorizontal, BS_HATCHED, HS_HORIZONTAL}, {bsVertical, BS_HATCHED, HS_VERTICAL},
        {bsFDiagonal, BS_HATCHED, HS_FDIAGONAL},   {bsBDiagonal, BS_HATCHED, HS_BDIAGONAL},
        {bsCross, BS_HATCHED, HS_CROSS},           {bsDiagCross, BS_HATCHED, HS_DIAGCROSS},
    };
    for (const Case& c : cases) {
        TBrush b;
        b.SetStyle(c.style);
        b.SetColor(RGB(1, 2, 3));  // a colour never changes the style
        EXPECT_EQ(b.Style(), c.style);
        LOGBRUSH lb;
        ASSERT_TRUE(GetObject(b.Handle(), lb)) << c.style;
        EXPECT_EQ(lb.lbStyle, c.lbStyle) << c.style;
        // The hatch is compared only for hatched brushes, and the colour is ignored for a null
        // brush.
        if (c.lbStyle == BS_HATCHED) {
            EXPECT_EQ(lb.lbHatch, c.hatch) << c.style;
        }
        if (c.lbStyle != BS_NULL) {
            EXPECT_EQ(lb.lbColor, RGB(1, 2, 3)) << c.style;
        }
    }
}

TEST(Brush, PatternWhileABitmapIsSetThenTheStyleAgain) {
    TBrush b;
    b.SetStyle(bsCross);
    auto bm = std::make_shared<TBitmap>();
    b.SetBitmap(bm);
    LOGBRUSH lb;
    ASSERT_TRUE(GetObject(b.Handle(), lb));
    EXPECT_EQ(lb.lbStyle, BS_HATCHED);  // an empty bitmap is no pattern
    // Sizing the shared bitmap turns the brush into a pattern without another SetBitmap call,
    // because the handle follows the bitmap's current state.
    bm->SetSize(8, 8);
    ASSERT_TRUE(GetObject(b.Handle(), lb));
    EXPECT_EQ(lb.lbStyle, BS_PATTERN);
    EXPECT_EQ(b.Style(), bsCross);
    // Once the bitmap is removed, the stored style applies again; it was kept throughout.
    b.SetBitmap(nullptr);
    ASSERT_TRUE(GetObject(b.Handle(), lb));
    EXPECT_EQ(lb.lbStyle, BS_HATCHED);
    EXPECT_EQ(lb.lbHatch, std::uint32_t(HS_CROSS));
}

TEST(Brush, OutOfRangeStyleIsSolid) {
    TBrush b;
    // Values outside the enumeration fall back to bsSolid, on both sides of the range.
    b.SetStyle(TBrushStyle(9));
    EXPECT_EQ(b.Style(), bsSolid);
    b.SetStyle(TBrushStyle(-1));
    EXPECT_EQ(b.Style(), bsSolid);
}

// ---- pen ----

TEST(Pen, HandleFollowsTheValues) {
    TPen p;
    p.SetColor(RGB(10, 20, 30));
    p.SetWidth(4);
    p.SetStyle(psDash);
    LOGPEN lp;
    ASSERT_TRUE(GetObject(p.Handle(), lp));
    EXPECT_EQ(lp.lopnColor, RGB(10, 20, 30));
    EXPECT_EQ(lp.lopnWidth.x, 4);
    EXPECT_EQ(lp.lopnStyle, std::uint32_t(PS_DASH));
    const HPEN first = p.Handle();
    EXPECT_EQ(p.Handle(), first);  // unchanged values keep the handle
    p.SetColor(SystemColor(COLOR_BTNFACE));
    ASSERT_TRUE(GetObject(p.Handle(), lp));
    EXPECT_EQ(lp.lopnColor, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(GetObjectType(first), 0u);  // the old handle is gone
    // An unknown pen style falls back to psSolid.
    p.SetStyle(TPenStyle(42));
    EXPECT_EQ(p.Style(), psSolid);
}

// A pen handle that is still selected in another device context when the values change is kept
// alive. It is deleted only at a later sweep once it has been deselected.
TEST(Pen, HandleSelectedElsewhereIsDeletedOnceReleased) {
    const HDC dc = CreateCompatibleDC(0);
    TPen p;
    const HPEN h = p.Handle();
    const HGDIOBJ old = SelectObject(dc, h);
    p.SetColor(RGB(255, 0, 0));
    EXPECT_EQ(GetObjectType(h), std::uint32_t(OBJ_PEN));  // still in use: kept
    // The pen itself has already moved to a new handle.
    EXPECT_NE(p.Handle(), h);
    SelectObject(dc, old);
    RetireGdiObject(0);  // any later call sweeps
    EXPECT_EQ(GetObjectType(h), 0u);
    DeleteDC(dc);
}

// A pen shared through shared_ptr keeps its handle until the last holder goes. Changes made
// through one holder are seen by all of them.
TEST(SharedTools, LiveAsLongAsTheLastHolder) {
    auto a = std::make_shared<TPen>();
    std::shared_ptr<TPen> b = a;  // two records holding one pen
    const HPEN h = a->Handle();
    a.reset();
    EXPECT_EQ(GetObjectType(h), std::uint32_t(OBJ_PEN));
    b->SetWidth(3);
    LOGPEN lp;
    ASSERT_TRUE(GetObject(b->Handle(), lp));
    EXPECT_EQ(lp.lopnWidth.x, 3);
    const HPEN h2 = b->Handle();
    b.reset();
    EXPECT_EQ(GetObjectType(h2), 0u);
}

}  // namespace
}  // namespace vyn
