// Host painting through automation: the control's UserPaint over the panel's back buffer, what a
// host draws in the paint events landing where MapToScreen says, point arrays checked against
// what was handed in, the inner strokes of cased lines drawn by RefreshMap, and a ZLPaint with no
// map, no device context, or no control any more.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "automation/TZLPaint.h"
#include "automation/control_test_support.h"
#include "platform/gdi/gdi.h"

using namespace vyn;
using namespace vyn::com;
using namespace vyn::test;

namespace {

constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kGreen = 0x00FF00;

struct PaintTest : ::testing::Test {
    Control c;
    ComPtr<IZLPaint> p;
    ComPtr<IZLPen> pen;
    ComPtr<IZLBrush> brush;
    EventLog events;
    void SetUp() override {
        ASSERT_TRUE(c.map().SetMiles(500));
        ASSERT_TRUE(c.map().ZoomCenter(10, 20));
        ASSERT_EQ(c.ctl->get_UserPaint(p.put()), S_OK);
        ASSERT_TRUE(p);
        ASSERT_EQ(p->get_Pen(pen.put()), S_OK);
        ASSERT_EQ(p->get_Brush(brush.put()), S_OK);
        brush->put_style(0);  // solid
        brush->put_mode(0);   // filled
        ASSERT_EQ(events.advise(c.ctl.get()), S_OK);
    }
    // Renders the map with `draw` run in the PaintAfter event.
    void PaintAfter(std::function<void()> draw) {
        events.during = [draw](const MemberDesc& m, std::span<VARIANT>) {
            if (std::string(m.name) == "PaintAfter") draw();
        };
        c.map().RedrawMap();
        events.during = {};
    }
    POINT Pixel(double x, double y) {
        std::int32_t px = 0, py = 0;
        EXPECT_EQ(c.ctl->MapToScreen(x, y, &px, &py), S_OK);
        return {px, py};
    }
    COLORREF At(double x, double y, std::int32_t dx = 0, std::int32_t dy = 0) {
        const POINT q = Pixel(x, y);
        return GetPixel(c.map().BackBufferDC(), q.x + dx, q.y + dy);
    }
};

TEST_F(PaintTest, UserPaintAndItsStyleWrappersAreHeldObjects) {
    ComPtr<IZLPaint> again;
    ASSERT_EQ(c.ctl->get_UserPaint(again.put()), S_OK);
    EXPECT_EQ(again.get(), p.get());
    ComPtr<IZLPen> pen2;
    ASSERT_EQ(p->get_Pen(pen2.put()), S_OK);
    EXPECT_EQ(pen2.get(), pen.get());
    ComPtr<IZLMark> m1, m2;
    ASSERT_EQ(p->get_Mark(m1.put()), S_OK);
    ASSERT_EQ(p->get_Mark(m2.put()), S_OK);
    EXPECT_EQ(m1.get(), m2.get());
    // The mark starts as the host painting draws it: size 8, diamond, green.
    std::int32_t size = 0, style = 0;
    OLE_COLOR colour = 0;
    m1->get_Size(&size);
    m1->get_style(&style);
    m1->get_color(&colour);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(style, 1);
    EXPECT_EQ(colour, 0x008000u);
    Disp d(c.dispatch());
    Variant v = d.get("UserPaint");
    ASSERT_EQ(v.vt, VT_DISPATCH);
    EXPECT_EQ(static_cast<IDispatch*>(p.get()), v.pdispVal);
}

// What the host draws in PaintAfter lands in the back buffer at the pixels MapToScreen gives.
TEST_F(PaintTest, ShapesSymbolsAndLabelsDrawnInThePaintEventLandWhereMapToScreenSays) {
    ComPtr<IZLFont> font;
    ComPtr<IZLMark> mark;
    ASSERT_EQ(p->get_Font(font.put()), S_OK);
    ASSERT_EQ(p->get_Mark(mark.put()), S_OK);
    PaintAfter([&] {
        pen->put_color(std::int32_t(kRed));
        pen->put_width(3);
        EXPECT_EQ(p->Line(-2, 28, 6, 28), S_OK);
        // Two quadrilaterals from one point list, filled, without outline.
        pen->put_style(5);
        brush->put_color(kBlue);
        const std::vector<ZLPoint> quads = {{-3, 10}, {-1, 10}, {-1, 12}, {-3, 12},
                                            {1, 10},  {3, 10},  {3, 12},  {1, 12}};
        const std::vector<std::int32_t> counts = {4, 4};
        EXPECT_EQ(p->Polygon(quads, counts, 2), S_OK);
        // An ellipse half as high as it is wide.
        brush->put_color(kGreen);
        EXPECT_EQ(p->Circle(15, 25, 3, 0.5), S_OK);
        EXPECT_EQ(p->point(15, 12), S_OK);
        font->put_color(kRed);
        font->put_height(14);
        BSTR text = SysAllocString(u"WWWW");
        EXPECT_EQ(p->Text(4, 16, text), S_OK);
        SysFreeString(text);
        brush->put_color(kBlue);
        EXPECT_EQ(p->Disk(20, 16, 8), S_OK);
        EXPECT_EQ(p->Sphere(22, 28, 6), S_OK);
        EXPECT_EQ(p->Ring(0, 19, 12, 3), S_OK);
        pen->put_style(0);
        EXPECT_EQ(p->Rectangle(6, 20, 9, 22), S_OK);
        const std::vector<ZLPoint> marks = {{10, 14}, {12, 14}, {99, 99}};
        const std::vector<std::int32_t> two = {2};
        EXPECT_EQ(p->PolyPoint(marks, two, 1), S_OK);
    });
    EXPECT_EQ(At(2, 28), kRed);
    EXPECT_NE(At(2, 28, 0, 6), kRed);
    EXPECT_EQ(At(-2, 11), kBlue);
    EXPECT_EQ(At(2, 11), kBlue);
    EXPECT_NE(At(0, 11), kBlue);
    // The ellipse: across the whole radius, but only half of it up and down.
    const std::int32_t rx = Pixel(18, 25).x - Pixel(15, 25).x;
    ASSERT_GT(rx, 20);
    EXPECT_EQ(At(15, 25, rx * 9 / 10, 0), kGreen);
    EXPECT_EQ(At(15, 25, 0, rx * 4 / 10), kGreen);
    EXPECT_NE(At(15, 25, 0, rx * 6 / 10), kGreen);
    EXPECT_NE(At(15, 25, 0, -rx * 6 / 10), kGreen);
    EXPECT_EQ(At(15, 12), 0x008000u);
    EXPECT_NE(At(15, 12, 12, 0), 0x008000u);
    // The label: red pixels near its point, none far from it.
    const POINT t = Pixel(4, 16);
    int red = 0;
    for (int y = t.y - 20; y <= t.y + 20; ++y)
        for (int x = t.x - 60; x <= t.x + 60; ++x) red += GetPixel(c.map().BackBufferDC(), x, y) == kRed;
    EXPECT_GT(red, 10);
    const COLORREF around = At(20, 16, 30, 0);
    EXPECT_NE(At(20, 16), around);
    EXPECT_NE(At(22, 28), At(22, 28, 20, 0));
    // The ring's shading about its point.
    const COLORREF beside = At(0, 19, 30, 0);
    int shaded = 0;
    for (int dy = -8; dy <= 8; ++dy)
        for (int dx = -8; dx <= 8; ++dx) shaded += At(0, 19, dx, dy) != beside;
    EXPECT_GT(shaded, 20);
    // The rectangle filled with the brush inside its red outline.
    EXPECT_EQ(At(7.5, 21), kBlue);
    EXPECT_EQ(At(6, 21), kRed);
    EXPECT_NE(At(10, 21), kBlue);
    EXPECT_EQ(At(10, 14), 0x008000u);
    EXPECT_EQ(At(12, 14), 0x008000u);
    // The next rendering paints over all of it.
    c.map().RedrawMap();
    EXPECT_NE(At(2, 28), kRed);
    EXPECT_NE(At(-2, 11), kBlue);
}

// A cased line draws its outer stroke at once; its inner stroke waits for RefreshMap.
TEST_F(PaintTest, RefreshMapDrawsTheQueuedInnerStrokes) {
    c.map().RedrawMap();
    pen->put_color(std::int32_t(kRed));
    pen->put_width(1);
    pen->put_OuterWidth(5);
    pen->put_BackColor(kBlue);
    ASSERT_EQ(p->Line(0, 20, 20, 20), S_OK);
    EXPECT_EQ(At(10, 20), kBlue);
    EXPECT_EQ(At(10, 20, 0, 2), kBlue);
    ASSERT_EQ(c.ctl->RefreshMap(), S_OK);
    EXPECT_EQ(At(10, 20), kRed);
    EXPECT_EQ(At(10, 20, 0, 2), kBlue);
    // What was queued before a rendering is dropped by it, not drawn over the new picture.
    ASSERT_EQ(p->Line(0, 15, 20, 15), S_OK);
    c.map().RedrawMap();
    ASSERT_EQ(c.ctl->RefreshMap(), S_OK);
    EXPECT_NE(At(10, 15), kRed);
}

// Num and the counts are checked against the arrays handed in, before anything is drawn.
TEST_F(PaintTest, PointArraysAndCountsAreCheckedAgainstWhatWasHandedIn) {
    const std::vector<ZLPoint> four = {{0, 10}, {2, 10}, {2, 12}, {0, 12}};
    struct Case {
        const char* what;
        std::vector<std::int32_t> counts;
        std::int32_t num;
        HRESULT expected;
    };
    const Case cases[] = {
        {"all four points", {4}, 1, S_OK},
        {"fewer parts than counts", {2, 2}, 1, S_OK},
        {"no parts", {}, 0, S_OK},
        {"Num past the counts", {4}, 2, E_INVALIDARG},
        {"negative Num", {4}, -1, E_INVALIDARG},
        {"a negative count", {-1, 4}, 2, E_INVALIDARG},
        {"counts past the points", {3, 2}, 2, E_INVALIDARG},
        {"a count past the points", {5}, 1, E_INVALIDARG},
        {"counts whose 32-bit sum wraps", {2147483647, 2147483647, 4}, 3, E_INVALIDARG},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(p->Polyline(four, k.counts, k.num), k.expected) << k.what;
        EXPECT_EQ(p->Polygon(four, k.counts, k.num), k.expected) << k.what;
        EXPECT_EQ(p->PolyPoint(four, k.counts, k.num), k.expected) << k.what;
    }
    // Through IDispatch the arrays cross with their lengths: x, y pairs and whole counts.
    Disp d(p.get());
    const std::vector<double> xy = {0, 10, 2, 10, 2, 12};
    const std::vector<std::int32_t> three = {3};
    d.call("Polyline", {Variant::Array(std::span<const double>(xy)), Variant::Array(std::span<const std::int32_t>(three)),
                        Variant(1)});
    EXPECT_EQ(d.last, S_OK);
    const std::vector<std::int32_t> four4 = {4};
    d.call("Polygon", {Variant::Array(std::span<const double>(xy)), Variant::Array(std::span<const std::int32_t>(four4)),
                       Variant(1)});
    EXPECT_EQ(d.scode(), E_INVALIDARG);
    const std::vector<double> odd = {0, 10, 2};
    d.call("PolyPoint", {Variant::Array(std::span<const double>(odd)), Variant::Array(std::span<const std::int32_t>(three)),
                         Variant(1)});
    EXPECT_EQ(d.last, DISP_E_TYPEMISMATCH);
    const std::vector<double> halves = {1.5};
    d.call("PolyPoint", {Variant::Array(std::span<const double>(xy)), Variant::Array(std::span<const double>(halves)),
                         Variant(1)});
    EXPECT_EQ(d.last, DISP_E_TYPEMISMATCH);
    // A bare number is no array.
    d.call("Polyline", {Variant(1), Variant(1), Variant(1)});
    EXPECT_EQ(d.last, DISP_E_TYPEMISMATCH);
    // Points that are not numbers are refused.
    const std::vector<ZLPoint> nan = {{std::nan(""), 1}};
    const std::vector<std::int32_t> one = {1};
    EXPECT_EQ(p->Polyline(nan, one, 1), E_INVALIDARG);
    EXPECT_EQ(p->Line(0, 0, INFINITY, 0), E_INVALIDARG);
    EXPECT_EQ(p->Circle(0, 0, 1, std::nan("")), E_INVALIDARG);
}

// Once the back buffer is made anew its old device context is gone: drawing fails until
// UserPaint binds the new one.
TEST_F(PaintTest, AfterTheBackBufferIsMadeAnewDrawingFailsUntilUserPaint) {
    c.map().RedrawMap();
    ASSERT_EQ(p->Line(0, 20, 20, 20), S_OK);
    const HDC before = c.map().BackBufferDC();
    c.map().BackBuffer.SetSize(c.map().BackBuffer.Width() + 1, c.map().BackBuffer.Height());
    EXPECT_NE(c.map().BackBufferDC(), before);
    EXPECT_EQ(p->Line(0, 20, 20, 20), E_FAIL);
    Disp d(p.get());
    d.call("Line", {Variant(0.0), Variant(20.0), Variant(20.0), Variant(20.0)});
    EXPECT_EQ(d.description(), "The host painting has no device context: take it again from UserPaint");
    EXPECT_EQ(p->Text(0, 0, nullptr), E_FAIL);
    ComPtr<IZLPaint> again;
    ASSERT_EQ(c.ctl->get_UserPaint(again.put()), S_OK);
    EXPECT_EQ(p->Line(0, 20, 20, 20), S_OK);
}

// A ZLPaint a client makes itself belongs to no map: every member fails, the getters too.
TEST(PaintWithoutMap, AClientsOwnZLPaintFailsEveryMember) {
    ComPtr<IZLPaint> p;
    ASSERT_EQ(CreateObject<TZLPaint>(IZLPaint::iid, p.putVoid()), S_OK);
    IZLPen* pen = reinterpret_cast<IZLPen*>(1);
    EXPECT_EQ(p->get_Pen(&pen), E_FAIL);
    EXPECT_EQ(pen, nullptr);
    IZLBrush* brush = nullptr;
    IZLFont* font = nullptr;
    IZLMark* mark = nullptr;
    EXPECT_EQ(p->get_Brush(&brush), E_FAIL);
    EXPECT_EQ(p->get_Font(&font), E_FAIL);
    EXPECT_EQ(p->get_Mark(&mark), E_FAIL);
    const std::vector<ZLPoint> pts = {{0, 0}};
    const std::vector<std::int32_t> one = {1};
    EXPECT_EQ(p->point(0, 0), E_FAIL);
    EXPECT_EQ(p->Polyline(pts, one, 1), E_FAIL);
    EXPECT_EQ(p->Polygon(pts, one, 1), E_FAIL);
    EXPECT_EQ(p->PolyPoint(pts, one, 1), E_FAIL);
    EXPECT_EQ(p->Text(0, 0, nullptr), E_FAIL);
    EXPECT_EQ(p->Rectangle(0, 0, 1, 1), E_FAIL);
    EXPECT_EQ(p->Circle(0, 0, 1, 1), E_FAIL);
    EXPECT_EQ(p->Line(0, 0, 1, 1), E_FAIL);
    EXPECT_EQ(p->Disk(0, 0, 5), E_FAIL);
    EXPECT_EQ(p->Ring(0, 0, 5, 2), E_FAIL);
    EXPECT_EQ(p->Sphere(0, 0, 5), E_FAIL);
    Disp d(p.get());
    d.get("Pen");
    EXPECT_EQ(d.description(), "The host painting object belongs to no map");
}

// Once the control is released the object it handed out draws nothing and fails; its style
// wrappers, which it owns, go on working.
TEST(PaintGone, TheHostPaintingFailsOnceTheControlIsReleased) {
    ComPtr<IZLPaint> p;
    ComPtr<IZLPen> pen;
    {
        Control c;
        ASSERT_EQ(c.ctl->get_UserPaint(p.put()), S_OK);
        ASSERT_EQ(p->get_Pen(pen.put()), S_OK);
        ASSERT_EQ(p->Line(0, 0, 1, 1), S_OK);
    }
    EXPECT_EQ(p->Line(0, 0, 1, 1), E_FAIL);
    EXPECT_EQ(p->point(0, 0), E_FAIL);
    ComPtr<IZLPen> again;
    EXPECT_EQ(p->get_Pen(again.put()), E_FAIL);
    Disp d(p.get());
    d.call("Disk", {Variant(0.0), Variant(0.0), Variant(4)});
    EXPECT_EQ(d.description(), "The map no longer exists");
    EXPECT_EQ(pen->put_width(3), S_OK);
    std::int32_t w = 0;
    EXPECT_EQ(pen->get_width(&w), S_OK);
    EXPECT_EQ(w, 3);
}

}  // namespace
