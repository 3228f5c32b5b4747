// The map panel's mouse modes: the zoom box, distance measuring, pointer moves and their
// messages, identify and its re-entrancy, XYString and the tinted zoom box.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "map/paint_support.h"
#include "platform/core/format.h"
#include "platform/win/cursors.h"
#include "platform/win/win_test_support.h"
#include "styles/DistanceAndHitTest.h"

using namespace vyn;
using namespace vyn::test;

namespace {

const std::string kData = VYN_TEST_DATA "/mif/";
constexpr double kNairobiX = 36.814711, kNairobiY = -1.2814009;
constexpr COLORREF kRed = 0x0000FF;

// What a panel fired, in order, as text.
struct Recorder {
    std::vector<std::string> events;
    std::vector<std::pair<double, double>> distances;
    std::vector<std::string> found;  // the hit texts
    std::vector<std::pair<std::int32_t, std::string>> messages;

    void Attach(TVynMap& map) {
        map.OnMessage = [this](std::int32_t code, const AnsiString& text) {
            events.push_back("Msg" + std::to_string(code));
            messages.emplace_back(code, text);
        };
        map.OnFind = [this](Tdwg*, std::int32_t, AnsiString& text) {
            events.push_back("Find");
            found.push_back(text);
        };
        map.OnDistance = [this](double seg, double sum) {
            events.push_back("Distance");
            distances.emplace_back(seg, sum);
        };
        map.OnMouseDown = [this](TWinControl*, TMouseButton, TShiftState, std::int32_t x, std::int32_t y) {
            events.push_back(Format("Down %d,%d", x, y));
        };
        map.OnMouseUp = [this](TWinControl*, TMouseButton, TShiftState, std::int32_t x, std::int32_t y) {
            events.push_back(Format("Up %d,%d", x, y));
        };
    }
    void AttachMove(TVynMap& map) {
        map.OnMouseMove = [this](TWinControl*, TShiftState, std::int32_t x, std::int32_t y) {
            events.push_back(Format("Move %d,%d", x, y));
        };
    }
    std::string Message(std::int32_t code) const {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->first == code) return it->second;
        return "(none)";
    }
    void Clear() { *this = Recorder{}; }
};

// A 400 x 300 map rectangle inside the 1-pixel bevel, around Nairobi at 500 miles per 100
// pixels, with the cities of the fixture (QUERY: the name). Client pixel = map pixel + 1.
class MouseModes : public ::testing::Test {
protected:
    void SetUp() override { Prepare(map); }

    static void Prepare(PaintMap& m) {
        m.SetBounds(0, 0, 402, 302);
        ASSERT_TRUE(m.SetMiles(500));
        ASSERT_TRUE(m.ZoomCenter(36.8, -1.3));
    }
    Tdwg* OpenCities(PaintMap& m) {
        Tdwg* cities = m.OpenTheme(kData + "ne_cities.mif");
        if (!cities) return nullptr;
        cities->GetStyle(0)->SetQueryStr("F0");
        m.RedrawMap();  // a paint compiles the QUERY expression
        return cities;
    }
    // Nairobi's pixel in client coordinates.
    POINT Nairobi() const {
        std::int32_t x = 0, y = 0;
        EXPECT_TRUE(map.MapToScreen(kNairobiX, kNairobiY, x, y));
        return {x + 1, y + 1};
    }
    double MilesBetweenPixels(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) const {
        double X1, Y1, X2, Y2;
        map.ScreenToMap(x1, y1, X1, Y1);
        map.ScreenToMap(x2, y2, X2, Y2);
        return GreatCircleMiles(X1, Y1, X2, Y2);
    }

    PaintMap map;
    Recorder rec;
};

// ---- Zoom mode -------------------------------------------------------------------------------------

enum class Outcome { Center, Box, Double, Identify };

struct ZoomCase {
    const char* name;
    TMouseButton button;
    TShiftState shift;
    std::int32_t dx, dy;  // release offset from the press
    Outcome outcome;
};

class ZoomModeTable : public MouseModes, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomModeTable, PressAndRelease) {
    const ZoomCase c = GetParam();
    ASSERT_NE(OpenCities(map), nullptr);
    rec.Attach(map);
    const POINT p = Nairobi();
    const POINT r{p.x + c.dx, p.y + c.dy};
    const double zoom = map.View.Zoom, cx = map.View.CenterX, cy = map.View.CenterY;
    // The box a twin panel zooms to: the pixels of release and press, map-rectangle relative.
    PaintMap twin;
    Prepare(twin);
    twin.ZoomScrnRect(r.x - 1, r.y - 1, p.x - 1, p.y - 1);
    double releaseX, releaseY;
    map.ScreenToMap(r.x - 1, r.y - 1, releaseX, releaseY);

    const TShiftState held = c.button == mbRight ? ssRight : ssLeft;
    map.MapMouseDown(&map, c.button, TShiftState(c.shift | held), p.x, p.y);
    EXPECT_EQ(map.Dragging, c.outcome != Outcome::Identify);
    if (c.dx || c.dy) map.MapMouseMove(&map, TShiftState(c.shift | held), r.x, r.y);
    map.MapMouseUp(&map, c.button, c.shift, r.x, r.y);
    EXPECT_FALSE(map.Dragging);

    // The hover while the box was dragged identified nothing.
    EXPECT_EQ(rec.found, c.outcome == Outcome::Identify ? std::vector<std::string>{"Nairobi"}
                                                        : std::vector<std::string>{});
    EXPECT_EQ(rec.events.front(), Format("Down %d,%d", p.x - 1, p.y - 1));
    const auto up = std::find(rec.events.begin(), rec.events.end(), Format("Up %d,%d", r.x - 1, r.y - 1));
    ASSERT_NE(up, rec.events.end());
    // What follows the release is the zoom's paint (its scale message) or nothing.
    for (auto it = up + 1; it != rec.events.end(); ++it) EXPECT_EQ(*it, "Msg3");
    switch (c.outcome) {
        case Outcome::Center:
            EXPECT_DOUBLE_EQ(map.View.Zoom, zoom);
            EXPECT_DOUBLE_EQ(map.View.CenterX, releaseX * 1e6);
            EXPECT_DOUBLE_EQ(map.View.CenterY, releaseY * 1e6);
            EXPECT_DOUBLE_EQ(map.PreviousView.CenterX, cx);
            break;
        case Outcome::Box:
            EXPECT_NE(map.View.Zoom, zoom);
            EXPECT_DOUBLE_EQ(map.View.Zoom, twin.View.Zoom);
            EXPECT_DOUBLE_EQ(map.View.CenterX, twin.View.CenterX);
            EXPECT_DOUBLE_EQ(map.View.CenterY, twin.View.CenterY);
            break;
        case Outcome::Double:
            EXPECT_DOUBLE_EQ(map.View.Zoom, zoom / 2);
            EXPECT_DOUBLE_EQ(map.View.CenterX, cx);
            break;
        case Outcome::Identify:
            EXPECT_DOUBLE_EQ(map.View.Zoom, zoom);
            EXPECT_DOUBLE_EQ(map.View.CenterX, cx);
            EXPECT_DOUBLE_EQ(map.View.CenterY, cy);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZoomModeTable,
    ::testing::Values(ZoomCase{"Click", mbLeft, 0, 0, 0, Outcome::Center},
                      ZoomCase{"SevenRightDown", mbLeft, 0, 7, 7, Outcome::Center},
                      ZoomCase{"SevenLeftUp", mbLeft, 0, -7, -7, Outcome::Center},
                      ZoomCase{"EightAcross", mbLeft, 0, 8, 0, Outcome::Box},
                      ZoomCase{"EightUp", mbLeft, 0, 0, -8, Outcome::Box},
                      ZoomCase{"Box", mbLeft, ssCtrl, 60, 40, Outcome::Box},
                      ZoomCase{"MiddleBox", mbMiddle, 0, -60, 40, Outcome::Box},
                      ZoomCase{"RightDrag", mbRight, 0, 60, 40, Outcome::Double},
                      ZoomCase{"RightClick", mbRight, 0, 0, 0, Outcome::Double},
                      ZoomCase{"ShiftRight", mbRight, ssShift, 0, 0, Outcome::Identify},
                      ZoomCase{"ShiftLeft", mbLeft, ssShift, 0, 0, Outcome::Identify}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MouseModes, ModeNoneFiresOnlyTheMouseEvents) {
    ASSERT_NE(OpenCities(map), nullptr);
    ASSERT_TRUE(map.SetActiveMode(AmNone));
    rec.Attach(map);
    rec.AttachMove(map);
    const POINT p = Nairobi();
    const double zoom = map.View.Zoom, cx = map.View.CenterX;
    map.MapMouseDown(&map, mbLeft, ssLeft | ssShift, p.x, p.y);
    map.MapMouseMove(&map, ssLeft, p.x + 50, p.y + 50);
    map.MapMouseMove(&map, 0, p.x, p.y);
    map.MapMouseUp(&map, mbLeft, 0, p.x + 50, p.y + 50);
    map.MapMouseDown(&map, mbRight, ssRight, p.x, p.y);
    map.MapMouseUp(&map, mbRight, 0, p.x, p.y);
    const std::int32_t x = p.x - 1, y = p.y - 1;
    EXPECT_EQ(rec.events, (std::vector<std::string>{Format("Down %d,%d", x, y), Format("Move %d,%d", x + 50, y + 50),
                                                    Format("Move %d,%d", x, y), Format("Up %d,%d", x + 50, y + 50),
                                                    Format("Down %d,%d", x, y), Format("Up %d,%d", x, y)}));
    EXPECT_FALSE(map.Dragging);
    EXPECT_EQ(map.View.Zoom, zoom);
    EXPECT_EQ(map.View.CenterX, cx);
}

// The window's own mouse messages reach the handlers (client coordinates, Qt modifiers).
TEST_F(MouseModes, WindowMouseEventsDriveTheModes) {
    ASSERT_NE(OpenCities(map), nullptr);
    map.Show();
    ASSERT_TRUE(PumpUntilIdle());
    rec.Attach(map);
    const POINT p = Nairobi();
    SendMouse(map.Widget(), QEvent::MouseMove, p.x, p.y, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(rec.found, std::vector<std::string>{"Nairobi"});  // hover identify
    EXPECT_EQ(rec.Message(1), Format("%8.6f , %9.6f", map.PointerX, map.PointerY));
    EXPECT_EQ(rec.Message(2), Format("%8d , %8d", p.x - 1, p.y - 1));
    SendMouse(map.Widget(), QEvent::MouseButtonPress, p.x, p.y, Qt::RightButton, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(rec.found.size(), 2u);
    EXPECT_FALSE(map.Dragging);
    SendMouse(map.Widget(), QEvent::MouseButtonRelease, p.x, p.y, Qt::RightButton, Qt::NoButton, Qt::ShiftModifier);
    const double zoom = map.View.Zoom;
    SendMouse(map.Widget(), QEvent::MouseButtonPress, 20, 20, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(map.Dragging);
    SendMouse(map.Widget(), QEvent::MouseMove, 120, 100, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(rec.found.size(), 2u);
    SendMouse(map.Widget(), QEvent::MouseButtonRelease, 120, 100, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(map.Dragging);
    EXPECT_GT(map.View.Zoom, zoom);
}

// A zoom box whose button comes up outside the window: the panel kept the pointer, so the
// release ends the box there (zooming to it) and hover identify works again at once.
TEST_F(MouseModes, ZoomBoxReleasedOutsideTheWindowEnds) {
    ASSERT_NE(OpenCities(map), nullptr);
    map.Show();
    ASSERT_TRUE(PumpUntilIdle());
    rec.Attach(map);
    QWidget* w = map.Widget();
    PaintMap twin;
    Prepare(twin);
    twin.ZoomScrnRect(599, 449, 49, 39);

    SendMouse(w, QEvent::MouseButtonPress, 50, 40, Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(map.Dragging);
    EXPECT_TRUE(map.MouseCapture());
    EXPECT_EQ(QWidget::mouseGrabber(), w);
    SendMouse(w, QEvent::MouseMove, 600, 450, Qt::NoButton, Qt::LeftButton);  // beyond the 402 x 302 window
    EXPECT_TRUE(map.Dragging);
    SendMouse(w, QEvent::MouseButtonRelease, 600, 450, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(map.Dragging);
    EXPECT_FALSE(map.MouseCapture());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_NE(std::find(rec.events.begin(), rec.events.end(), "Up 599,449"), rec.events.end());
    EXPECT_DOUBLE_EQ(map.View.Zoom, twin.View.Zoom);
    EXPECT_DOUBLE_EQ(map.View.CenterX, twin.View.CenterX);
    EXPECT_DOUBLE_EQ(map.View.CenterY, twin.View.CenterY);

    // The box is gone from the window (the zoom painted the map again), and hovering identifies.
    ASSERT_TRUE(PumpUntilIdle());
    const POINT p = Nairobi();
    ASSERT_TRUE(p.x > 0 && p.x < 401 && p.y > 0 && p.y < 301) << p.x << "," << p.y;
    for (std::int32_t y = 0; y < 300; y += 3)
        for (std::int32_t x = 0; x < 400; x += 3)
            ASSERT_EQ(WindowPixel(map, x + 1, y + 1), GetPixel(map.BackBufferDC(), x, y)) << x << "," << y;
    SendMouse(w, QEvent::MouseMove, p.x, p.y, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(rec.found, std::vector<std::string>{"Nairobi"});
    // The pointer is the window's own again: a move outside reaches nothing.
    const std::size_t events = rec.events.size();
    SendMouse(w, QEvent::MouseMove, 600, 450, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(rec.events.size(), events);
}

// A box whose release never arrived (another window took the pointer): the first move without
// a button ends it, erases it and zooms nowhere; that move identifies as any hover does.
TEST_F(MouseModes, ZoomBoxWithoutItsButtonEndsAtTheNextMove) {
    ASSERT_NE(OpenCities(map), nullptr);
    map.Show();
    ASSERT_TRUE(PumpUntilIdle());
    rec.Attach(map);
    QWidget* w = map.Widget();
    const Dib before = *map.CanvasDib();
    const double zoom = map.View.Zoom, cx = map.View.CenterX;
    SendMouse(w, QEvent::MouseButtonPress, 30, 30, Qt::LeftButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseMove, 150, 120, Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(WindowPixel(map, 30, 30), kRed);
    const POINT p = Nairobi();
    SendMouse(w, QEvent::MouseMove, p.x, p.y, Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(map.Dragging);
    EXPECT_FALSE(map.MouseCapture());
    EXPECT_EQ(map.CanvasDib()->bits, before.bits);
    EXPECT_EQ(map.View.Zoom, zoom);
    EXPECT_EQ(map.View.CenterX, cx);
    EXPECT_EQ(rec.found, std::vector<std::string>{"Nairobi"});
}

// ---- Modes -----------------------------------------------------------------------------------------

TEST_F(MouseModes, SetActiveModeCursorsAndRefusals) {
    EXPECT_EQ(map.ActiveMode(), AmZoom);
    EXPECT_EQ(map.Cursor(), crZoom);
    struct Step {
        std::int32_t mode;
        bool accepted;
        TActiveMode after;
        TCursor cursor;
    };
    // The mode is a byte: values it cannot hold are refused; the others are kept, and one that
    // names no mode leaves the cursor as it was.
    const Step steps[] = {
        {AmDistance, true, AmDistance, crHandPoint},      {4, true, TActiveMode(4), crHandPoint},
        {-1, false, TActiveMode(4), crHandPoint},         {256, false, TActiveMode(4), crHandPoint},
        {255, true, TActiveMode(255), crHandPoint},       {AmDraw, true, AmDraw, crHandPoint},
        {AmNone, true, AmNone, crDefault},                {AmZoom, true, AmZoom, crZoom},
        {INT_MIN, false, AmZoom, crZoom},                 {9, true, TActiveMode(9), crZoom},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(map.SetActiveMode(s.mode), s.accepted) << s.mode;
        EXPECT_EQ(map.ActiveMode(), s.after) << s.mode;
        EXPECT_EQ(map.Cursor(), s.cursor) << s.mode;
        EXPECT_EQ(map.SavedCursor, s.cursor) << s.mode;
    }
}

// A mode change ends a zoom box and takes its tint off the screen.
TEST_F(MouseModes, ModeChangeEndsTheZoomBoxAndErasesIt) {
    map.SetDesignMode(false);
    map.RedrawMap();
    const Dib before = *map.CanvasDib();
    map.MapMouseDown(&map, mbLeft, ssLeft, 50, 50);
    map.MapMouseMove(&map, ssLeft, 150, 120);
    ASSERT_NE(map.CanvasDib()->pixel(100, 100), before.pixel(100, 100));  // tinted
    EXPECT_EQ(map.CanvasDib()->pixel(50, 50), kRed);                     // frame
    ASSERT_TRUE(map.SetActiveMode(AmDistance));
    EXPECT_FALSE(map.Dragging);
    EXPECT_EQ(map.CanvasDib()->bits, before.bits);
    // The release that follows does not zoom.
    const double zoom = map.View.Zoom;
    map.MapMouseUp(&map, mbLeft, 0, 150, 120);
    EXPECT_EQ(map.View.Zoom, zoom);
}

// ---- Distance mode -----------------------------------------------------------------------------------

class DistanceMode : public MouseModes, public ::testing::WithParamInterface<TUnits> {};

TEST_P(DistanceMode, SegmentsAndTotalInMiles) {
    map.SetUnits(GetParam());
    map.SetAutoQuery(false);
    ASSERT_TRUE(map.SetActiveMode(AmDistance));
    rec.Attach(map);
    const POINT A{101, 151}, B{201, 151}, C{201, 51};
    const double ab = MilesBetweenPixels(100, 150, 200, 150);
    const double bc = MilesBetweenPixels(200, 150, 200, 50);
    // 100 pixels are 500 miles along latitude 45, so about 500 / cos 45 near the equator.
    EXPECT_NEAR(ab, 707, 10);

    map.MapMouseDown(&map, mbLeft, ssLeft, A.x, A.y);
    EXPECT_TRUE(map.Measuring);
    map.MapMouseMove(&map, 0, B.x, B.y);
    map.MapMouseDown(&map, mbLeft, ssLeft, B.x, B.y);
    map.MapMouseMove(&map, 0, (B.x + C.x) / 2, (B.y + C.y) / 2);
    map.MapMouseMove(&map, 0, C.x, C.y);
    EXPECT_EQ(rec.Message(4), Format("%8.3f mi", bc));
    map.MapMouseDown(&map, mbRight, ssRight, C.x, C.y);
    EXPECT_FALSE(map.Measuring);

    ASSERT_EQ(rec.distances.size(), 6u);
    const std::pair<double, double> expected[] = {{0, 0}, {ab, ab}, {ab, ab}, {bc / 2, ab + bc / 2}, {bc, ab + bc}, {bc, ab + bc}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(rec.distances[i].first, expected[i].first, 1e-6 * ab) << i;
        EXPECT_NEAR(rec.distances[i].second, expected[i].second, 1e-6 * ab) << i;
    }
    EXPECT_NEAR(map.Total, ab, 1e-9);

    // Moves after the end measure nothing.
    map.MapMouseMove(&map, 0, A.x, A.y);
    EXPECT_EQ(rec.distances.size(), 6u);
    // A new measurement, ended by a mode change: everything back to zero.
    map.MapMouseDown(&map, mbLeft, ssLeft, A.x, A.y);
    map.MapMouseMove(&map, 0, B.x, B.y);
    ASSERT_TRUE(map.SetActiveMode(AmZoom));
    EXPECT_FALSE(map.Measuring);
    EXPECT_EQ(map.Segment, 0);
    EXPECT_EQ(map.Total, 0);
}

INSTANTIATE_TEST_SUITE_P(Units, DistanceMode, ::testing::Values(unMile, unKilometer),
                         [](const auto& info) { return info.param == unMile ? "Miles" : "Kilometres"; });

// The rubber band is drawn in XOR: a mode change draws it again, which takes it off the screen.
TEST_F(MouseModes, RubberBandIsErasedByAModeChange) {
    map.SetDesignMode(false);
    map.SetAutoQuery(false);
    map.RedrawMap();
    ASSERT_TRUE(map.SetActiveMode(AmDistance));
    const Dib before = *map.CanvasDib();
    map.MapMouseDown(&map, mbLeft, ssLeft, 101, 101);
    map.MapMouseMove(&map, 0, 301, 101);
    EXPECT_NE(map.CanvasDib()->bits, before.bits);
    EXPECT_NE(map.CanvasDib()->pixel(200, 101), before.pixel(200, 101));
    ASSERT_TRUE(map.SetActiveMode(AmZoom));
    EXPECT_EQ(map.CanvasDib()->bits, before.bits);
}

// Distance measuring driven through the window, with the repaints the event loop delivers.
class MeasureOnScreen : public MouseModes {
protected:
    void SetUp() override {
        MouseModes::SetUp();
        map.SetAutoQuery(false);
        ASSERT_TRUE(map.SetActiveMode(AmDistance));
        map.Show();
        ASSERT_TRUE(PumpUntilIdle());
        w = map.Widget();
    }
    void Click(POINT p, Qt::MouseButton b = Qt::LeftButton) {
        SendMouse(w, QEvent::MouseButtonPress, p.x, p.y, b, b);
        SendMouse(w, QEvent::MouseButtonRelease, p.x, p.y, b, Qt::NoButton);
    }
    void Move(POINT p) { SendMouse(w, QEvent::MouseMove, p.x, p.y, Qt::NoButton, Qt::NoButton); }
    void Repaint() {
        map.InvalidateMap();
        ASSERT_TRUE(PumpUntilIdle());
    }
    COLORREF At(POINT p) const { return WindowPixel(map, p.x, p.y); }
    static POINT Mid(POINT a, POINT b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

    QWidget* w = nullptr;
    // Client pixels: A to B runs along row 101, B to C down column 301.
    const POINT A{101, 101}, B{301, 101}, C{301, 251}, D{51, 251};
};

// A repaint while the band is out replaces the picture under it: the next move must not XOR
// the old band over the new picture, and ending the measurement leaves the picture as painted.
TEST_F(MeasureOnScreen, RepaintLeavesNoStaleBand) {
    Click(A);
    Move(B);
    const Dib withBand = *map.CanvasDib();
    Repaint();
    const Dib painted = *map.CanvasDib();
    ASSERT_NE(withBand.pixel(Mid(A, B).x, Mid(A, B).y), painted.pixel(Mid(A, B).x, Mid(A, B).y));
    Move(C);
    EXPECT_NE(At(Mid(A, C)), painted.pixel(Mid(A, C).x, Mid(A, C).y));  // the new band
    EXPECT_EQ(At(Mid(A, B)), painted.pixel(Mid(A, B).x, Mid(A, B).y));  // nothing where the old one was
    Move(D);
    Click(D, Qt::RightButton);
    EXPECT_FALSE(map.Measuring);
    EXPECT_EQ(map.CanvasDib()->bits, painted.bits);
}

// The finished segments stay on screen while the measurement goes on and go with the right-click
// that ends it, also after a repaint in between; a mode change takes them away as well.
TEST_F(MeasureOnScreen, EndingTheMeasurementTakesEverySegmentAway) {
    for (const bool repaint : {false, true}) {
        SCOPED_TRACE(repaint ? "repainted in between" : "no repaint");
        Repaint();
        Dib picture = *map.CanvasDib();
        Click(A);
        Move(B);
        Click(B);
        Move(C);
        Click(C);
        if (repaint) {
            Repaint();
            picture = *map.CanvasDib();
            EXPECT_EQ(At(Mid(A, B)), picture.pixel(Mid(A, B).x, Mid(A, B).y));
        } else {
            EXPECT_NE(At(Mid(A, B)), picture.pixel(Mid(A, B).x, Mid(A, B).y));  // finished, on screen
            EXPECT_NE(At(Mid(B, C)), picture.pixel(Mid(B, C).x, Mid(B, C).y));
        }
        Move(D);
        EXPECT_NE(At(Mid(C, D)), picture.pixel(Mid(C, D).x, Mid(C, D).y));
        Click(D, Qt::RightButton);
        EXPECT_FALSE(map.Measuring);
        EXPECT_EQ(map.CanvasDib()->bits, picture.bits);
    }
    Repaint();
    const Dib picture = *map.CanvasDib();
    Click(A);
    Move(B);
    Click(B);
    Move(C);
    ASSERT_TRUE(map.SetActiveMode(AmNone));
    EXPECT_EQ(map.CanvasDib()->bits, picture.bits);
}

// ---- Pointer moves -----------------------------------------------------------------------------------

TEST_F(MouseModes, MoveInDesignModeFiresNothing) {
    ASSERT_NE(OpenCities(map), nullptr);
    map.SetDesignMode(true);
    rec.Attach(map);
    rec.AttachMove(map);
    const POINT p = Nairobi();
    map.PointerX = 5;
    map.MapMouseMove(&map, 0, p.x, p.y);
    EXPECT_EQ(map.Cursor(), crDefault);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(map.PointerX, 5);
}

TEST_F(MouseModes, MoveOverTheBevelWithAMoveHandler) {
    rec.Attach(map);
    rec.AttachMove(map);
    for (const POINT p : {POINT{0, 0}, POINT{401, 100}, POINT{100, 301}, POINT{-20, 50}}) {
        map.SetCursor(crZoom);
        map.MapMouseMove(&map, 0, p.x, p.y);
        EXPECT_EQ(map.Cursor(), crDefault) << p.x << "," << p.y;
        EXPECT_TRUE(rec.events.empty()) << p.x << "," << p.y;
    }
    // Inside: the mode's cursor, the handler, then the messages.
    map.MapMouseMove(&map, 0, 1, 1);
    EXPECT_EQ(map.Cursor(), crZoom);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"Move 0,0", "Msg1", "Msg2"}));
    // Without a handler a move over the bevel is processed as any other.
    map.OnMouseMove = nullptr;
    rec.Clear();
    rec.Attach(map);
    map.MapMouseMove(&map, 0, 0, 0);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"Msg1", "Msg2"}));
    int px = 0, py = 0;
    ASSERT_EQ(std::sscanf(rec.Message(2).c_str(), "%d , %d", &px, &py), 2) << rec.Message(2);
    EXPECT_NEAR(px, -1, 1);
    EXPECT_NEAR(py, -1, 1);
}

TEST_F(MouseModes, LongitudeBeyond180IsOutOfRange) {
    ASSERT_TRUE(map.ZoomCenter(179.5, 10));
    rec.Attach(map);
    struct Case {
        std::int32_t x, y;
        bool inRange;
    };
    for (const Case c : {Case{1, 151, true}, Case{400, 151, false}, Case{200, 151, true}}) {
        rec.Clear();
        rec.Attach(map);
        map.MapMouseMove(&map, 0, c.x, c.y);
        ASSERT_EQ(rec.events, (std::vector<std::string>{"Msg1", "Msg2"}));
        EXPECT_EQ(map.PointerX > 180, !c.inRange);
        if (c.inRange)
            EXPECT_EQ(rec.Message(1), Format("%8.6f , %9.6f", map.PointerX, map.PointerY));
        else
            EXPECT_EQ(rec.Message(1), "Out of Range");
        // Code 2 is still the pixel under the pointer (back from the micro-degree point).
        int px = 0, py = 0;
        ASSERT_EQ(std::sscanf(rec.Message(2).c_str(), "%d , %d", &px, &py), 2) << rec.Message(2);
        EXPECT_NEAR(px, c.x - 1, 1);
        EXPECT_NEAR(py, c.y - 1, 1);
    }
}

TEST_F(MouseModes, PointerTextsOfPointsWithoutAPixel) {
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double Inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, y;
        const char* position;
        bool pixel;
    };
    const Case cases[] = {
        {10, 20, "10.000000 , 20.000000", true},     {180, -90, "180.000000 , -90.000000", true},
        {180.0000001, 0, "Out of Range", true},      {0, 90.5, "Out of Range", true},
        {NaN, 0, "Out of Range", false},             {0, NaN, "Out of Range", false},
        {Inf, 0, "Out of Range", false},             {-Inf, -Inf, "Out of Range", false},
    };
    for (const Case& c : cases) {
        map.PointerX = c.x;
        map.PointerY = c.y;
        std::string want = c.position;
        if (want != "Out of Range") want = Format("%8.6f , %9.6f", c.x, c.y);
        EXPECT_EQ(map.PositionText(), want) << c.x << "," << c.y;
        EXPECT_EQ(map.PixelText().empty(), !c.pixel) << c.x << "," << c.y;
    }
}

TEST_F(MouseModes, HoverIdentifiesUnlessDraggingOrOff) {
    ASSERT_NE(OpenCities(map), nullptr);
    rec.Attach(map);
    const POINT p = Nairobi();
    map.MapMouseMove(&map, 0, p.x, p.y);
    EXPECT_EQ(rec.found, std::vector<std::string>{"Nairobi"});
    EXPECT_EQ(rec.events.front(), "Find");  // before the position messages
    map.MapMouseMove(&map, 0, p.x + 20, p.y);
    EXPECT_EQ(rec.found.size(), 1u);

    map.MapMouseDown(&map, mbLeft, ssLeft, p.x + 40, p.y + 40);
    map.MapMouseMove(&map, ssLeft, p.x, p.y);
    EXPECT_EQ(rec.found.size(), 1u);
    map.MapMouseUp(&map, mbLeft, 0, p.x + 41, p.y + 41);  // a click: centres

    map.SetAutoQuery(false);
    map.MapMouseMove(&map, 0, 201, 151);
    EXPECT_EQ(rec.found.size(), 1u);
    // A Shift-press identifies whatever AutoQuery says.
    std::int32_t x, y;
    ASSERT_TRUE(map.MapToScreen(kNairobiX, kNairobiY, x, y));
    map.MapMouseDown(&map, mbLeft, ssLeft | ssShift, x + 1, y + 1);
    EXPECT_EQ(rec.found.size(), 2u);
}

// While the panel paints, a move only records the pointer.
TEST_F(MouseModes, MoveDuringAPaintOnlyRecordsThePointer) {
    rec.Attach(map);
    rec.AttachMove(map);
    map.InPaint = true;
    map.MapMouseMove(&map, 0, 11, 21);
    map.InPaint = false;
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(map.LastPixelX, 10);
    EXPECT_EQ(map.LastPixelY, 20);
    double X, Y;
    map.ScreenToMap(10, 20, X, Y);
    EXPECT_EQ(map.PointerX, X);
    EXPECT_EQ(map.PointerY, Y);
}

// ---- XYString ----------------------------------------------------------------------------------------

TEST_F(MouseModes, XYStringFormats) {
    ASSERT_TRUE(map.ZoomCenter(10, 20));
    map.MapMouseMove(&map, 0, 201, 151);  // the centre pixel
    const std::string a250(250, 'a');
    struct Case {
        std::string format;
        const char* result;  // nullptr: refused
    };
    const Case cases[] = {
        {"%8.3f;%8.3f", "  10.000;  20.000"},
        {"X=%f%%, Y=%-8.2F|", "X=10.00%, Y=20.00   |"},
        {"%.2e %g", "1.0E+001 20"},
        {"%%%f %f%%", "%10.00 20.00%"},
        {"%f", "10.00"},
        {"%1:.1f / %0:.1f", "20.0 / 10.0"},
        {"%1:f %f", nullptr},  // the conversion after Y would take a third argument
        {"%0:f %0:f %1:f", "10.00 10.00 20.00"},
        {"%1:-6.1f|%0:.0f", "20.0  |10"},
        {"%1:8.3e", "2.00E+001"},
        {"%2:f", nullptr},
        {"%:f", nullptr},
        {"%-1:f", nullptr},
        {"%1:s", nullptr},
        {"%1:*f", nullptr},
        {"%1:", nullptr},
        {"%99999999999:f", nullptr},
        {"%f%f%f", nullptr},
        {"%s %f", nullptr},
        {"%f %s", nullptr},
        {"%d %d", nullptr},
        {"%n %n", nullptr},
        {"%n %f", nullptr},
        {"%x %f", nullptr},
        {"%*f %f", nullptr},
        {"%f %.*f", nullptr},
        {"%0:f %1:f", "10.00 20.00"},
        {"%+f %f", nullptr},
        {"%f %5.2", nullptr},
        {"%f %", nullptr},
        {"%5000f %f", nullptr},
        {"%f %99999999999999999999f", nullptr},
        {"", ""},
        {"no conversions", "no conversions"},
        {a250 + "a%f %f", nullptr},  // cut to 255 inside the second conversion
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.substr(0, 40));
        if (c.result)
            EXPECT_EQ(map.XYString(c.format), c.result);
        else
            EXPECT_THROW(map.XYString(c.format), EConvertError);
    }
    // Formats of 255 characters and more: the result is cut to 255.
    EXPECT_EQ(map.XYString(a250 + "%f %f"), (a250 + "10.00 20.00").substr(0, 255));
    const AnsiString tail = map.XYString("%f %f" + std::string(295, 'x'));
    EXPECT_EQ(tail, "10.00 20.00" + std::string(244, 'x'));
    // The widest field the formatter takes still gives at most 255 characters.
    EXPECT_EQ(map.XYString("%4096f %f").size(), 255u);
}

// ---- Identify ----------------------------------------------------------------------------------------

class Identify : public MouseModes {
protected:
    void SetUp() override {
        MouseModes::SetUp();
        first = OpenCities(map);
        second = OpenCities(map);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        std::int32_t x, y;
        ASSERT_TRUE(map.MapToScreen(kNairobiX, kNairobiY, x, y));
        px = x;
        py = y;
    }
    Tdwg* first = nullptr;
    Tdwg* second = nullptr;
    std::int32_t px = 0, py = 0;  // Nairobi, map-rectangle pixels
};

TEST_F(Identify, EveryThemeInTableOrder) {
    std::vector<std::pair<Tdwg*, std::string>> hits;
    map.OnFind = [&](Tdwg* theme, std::int32_t i, AnsiString& text) {
        hits.emplace_back(theme, text);
        EXPECT_EQ(i, 5);
        EXPECT_TRUE(TVynMap::FindInProgress);
    };
    map.FindObject(px, py);
    EXPECT_EQ(hits, (std::vector<std::pair<Tdwg*, std::string>>{{first, "Nairobi"}, {second, "Nairobi"}}));
    EXPECT_FALSE(TVynMap::FindInProgress);
    // Hidden and disabled themes find nothing; far from any city nothing is hit.
    hits.clear();
    first->Visible = false;
    second->Enabled = false;
    map.FindObject(px, py);
    EXPECT_TRUE(hits.empty());
    second->Enabled = true;
    map.FindObject(px + 50, py + 50);
    EXPECT_TRUE(hits.empty());
}

TEST_F(Identify, HandlerClearingTheThemesEndsTheSearch) {
    int calls = 0;
    map.OnFind = [&](Tdwg*, std::int32_t, AnsiString& text) {
        ++calls;
        text.assign(1000, 'x');
        map.ClearThemes();
    };
    map.FindObject(px, py);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(map.Count(), 0);
    EXPECT_FALSE(TVynMap::FindInProgress);
}

TEST_F(Identify, HandlerRemovingAndFreeingItsTheme) {
    std::vector<Tdwg*> senders;
    map.OnFind = [&](Tdwg* theme, std::int32_t, AnsiString&) {
        senders.push_back(theme);
        map.RemoveTheme(theme);
        delete theme;  // the caller owns a removed theme
    };
    map.FindObject(px, py);
    EXPECT_EQ(senders, std::vector<Tdwg*>{first});
    EXPECT_EQ(map.Count(), 1);
    // The next search finds the theme that moved into slot 0.
    map.FindObject(px, py);
    EXPECT_EQ(senders, (std::vector<Tdwg*>{first, second}));
    EXPECT_EQ(map.Count(), 0);
}

TEST_F(Identify, HandlerFreeingThePanel) {
    auto panel = std::make_unique<PaintMap>();
    Prepare(*panel);
    ASSERT_NE(OpenCities(*panel), nullptr);
    ASSERT_NE(OpenCities(*panel), nullptr);
    int calls = 0;
    panel->OnFind = [&](Tdwg*, std::int32_t, AnsiString&) {
        ++calls;
        panel.reset();
    };
    panel->FindObject(px, py);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(TVynMap::FindInProgress);
}

// A handler that shows a message box lets the queue run meanwhile: here a paint of the map.
TEST_F(Identify, HandlerPumpingMessagesWithAPaint) {
    map.Show();
    ASSERT_TRUE(PumpUntilIdle());
    std::vector<Tdwg*> senders;
    int paints = 0;
    map.OnPaintAfter = [&](std::int32_t, std::int32_t, std::int32_t) { ++paints; };
    map.OnFind = [&](Tdwg* theme, std::int32_t, AnsiString&) {
        senders.push_back(theme);
        map.InvalidateMap();
        PumpUntilIdle();
    };
    map.FindObject(px, py);
    EXPECT_EQ(senders, (std::vector<Tdwg*>{first, second}));
    EXPECT_GE(paints, 2);
}

TEST_F(Identify, NotReentrantAcrossPanels) {
    PaintMap other;
    Prepare(other);
    ASSERT_NE(OpenCities(other), nullptr);
    int ours = 0, theirs = 0;
    other.OnFind = [&](Tdwg*, std::int32_t, AnsiString&) { ++theirs; };
    map.OnFind = [&](Tdwg*, std::int32_t, AnsiString&) {
        ++ours;
        other.FindObject(px, py);  // e.g. the handler moved the pointer over another map
        map.FindObject(px, py);
        other.MapMouseMove(&other, 0, px + 1, py + 1);
    };
    map.FindObject(px, py);
    EXPECT_EQ(ours, 2);
    EXPECT_EQ(theirs, 0);
    other.FindObject(px, py);
    EXPECT_EQ(theirs, 1);
}

TEST_F(Identify, FailingHandlerEndsTheSearchQuietly) {
    int calls = 0;
    map.OnFind = [&](Tdwg*, std::int32_t, AnsiString&) {
        ++calls;
        throw EConvertError("handler failed");
    };
    EXPECT_NO_THROW(map.FindObject(px, py));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(TVynMap::FindInProgress);
    map.OnFind = [&](Tdwg*, std::int32_t, AnsiString&) { ++calls; };
    map.FindObject(px, py);
    EXPECT_EQ(calls, 3);
}

TEST_F(Identify, TextWrittenBackIsBounded) {
    map.OnFind = [](Tdwg*, std::int32_t, AnsiString& text) { text.assign(1000, 'y'); };
    AnsiString text = "Nairobi";
    map.FireFind(first, 5, text);
    EXPECT_EQ(text, std::string(255, 'y'));
}

// ---- Zoom box ----------------------------------------------------------------------------------------

class ZoomBox : public MouseModes {
protected:
    void SetUp() override {
        MouseModes::SetUp();
        buffer = map.BackBufferDC();
        ASSERT_NE(buffer, 0u);
        // A tiny picture in the back buffer: a 6 x 3 box over these pixels, the rest grey.
        const HBRUSH grey = CreateSolidBrush(kGrey);
        FillRect(buffer, RECT{0, 0, 400, 300}, grey);
        DeleteObject(grey);
    }
    static constexpr COLORREF kGrey = 0x808080;
    HDC buffer = 0;
};

TEST_F(ZoomBox, TintOfThePixelsUnderTheBox) {
    struct Case {
        COLORREF pixel, tinted;
    };
    // L = (8R + 5G + 8B) div 14 + 32, each channel of $FFFF00 times L, shifted by 8, capped.
    const Case cases[] = {
        {0x000000, 0x1F1F00},  // L 32
        {0xFFFFFF, 0xFFFF00},  // L 414
        {0x808080, 0xDFDF00},  // L 224
        {0x0000FF, 0xB0B000},  // red: L 177
        {0x00FF00, 0x7A7A00},  // green: L 123
    };
    const std::int32_t x0 = 20, y0 = 10;
    for (std::int32_t i = 0; i < 5; ++i) SetPixel(buffer, x0 + 1 + i, y0 + 1, cases[i].pixel);
    MemoryDC out(400, 300, 0x123456);
    map.TintBox(out.dc, x0 + 7, y0 + 3, x0, y0, 0xFFFF00);  // corners in any order
    for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(out.At(x0 + 1 + i, y0 + 1), cases[i].tinted) << i;
    for (const POINT f : {POINT{x0, y0}, POINT{x0 + 6, y0 + 2}, POINT{x0 + 3, y0}, POINT{x0, y0 + 1}})
        EXPECT_EQ(out.At(f.x, f.y), kRed) << f.x << "," << f.y;
    // Around the box: the map area copied from the back buffer; beyond it the dc as it was.
    EXPECT_EQ(out.At(x0 + 7, y0 + 1), kGrey);
    EXPECT_EQ(out.At(399, 299), kGrey);
    MemoryDC wide(500, 400, 0x123456);
    map.TintBox(wide.dc, 0, 0, 1, 1, 0xFFFF00);
    EXPECT_EQ(wide.At(399, 299), kGrey);
    EXPECT_EQ(wide.At(400, 100), 0x123456u);
    // Another colour: each channel tinted alone.
    map.TintBox(out.dc, x0, y0, x0 + 7, y0 + 3, 0x0000FF);
    EXPECT_EQ(out.At(x0 + 2, y0 + 1), 0x0000FFu);  // white under red
    EXPECT_EQ(out.At(x0 + 1, y0 + 1), 0x00001Fu);
}

TEST_F(ZoomBox, CornersOutsideTheMapAreClipped) {
    SetPixel(buffer, 0, 0, 0xFFFFFF);
    SetPixel(buffer, 1, 1, 0xFFFFFF);
    MemoryDC out(400, 300, 0x123456);
    struct Case {
        std::int32_t x1, y1, x2, y2;
    };
    for (const Case c : {Case{-50, -40, 3, 3}, Case{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, Case{390, 290, 100000, 5000},
                         Case{-10, 5, -1, 50}, Case{401, 0, 600, 10}}) {
        map.TintBox(out.dc, c.x1, c.y1, c.x2, c.y2, 0xFFFF00);
    }
    // The last boxes lie off the map: only the copy of the map area remains.
    EXPECT_EQ(out.At(0, 0), 0xFFFFFFu);
    EXPECT_EQ(out.At(395, 295), kGrey);
    // The first box, clipped to the map's corner: its frame along the map's edge.
    map.TintBox(out.dc, -50, -40, 3, 3, 0xFFFF00);
    EXPECT_EQ(out.At(0, 0), kRed);
    EXPECT_EQ(out.At(2, 0), kRed);
    EXPECT_EQ(out.At(1, 1), 0xFFFF00u);
    EXPECT_EQ(out.At(3, 3), kGrey);
}

TEST_F(ZoomBox, BoxWithoutAreaDrawsNoBox) {
    MemoryDC out(400, 300, 0x123456);
    map.TintBox(out.dc, 50, 50, 50, 120, 0xFFFF00);
    map.TintBox(out.dc, 50, 50, 120, 50, 0xFFFF00);
    EXPECT_EQ(out.At(50, 60), kGrey);
    EXPECT_EQ(out.At(60, 50), kGrey);
}

// A box dragged past the map's top-left corner, over the bevel and beyond the window.
TEST_F(ZoomBox, DraggedToNegativeCoordinates) {
    map.SetDesignMode(false);
    map.SetAutoPaint(false);
    map.MapMouseDown(&map, mbLeft, ssLeft, 41, 31);
    for (const POINT p : {POINT{0, 0}, POINT{-30, -30}, POINT{-100000, 5}, POINT{INT_MIN, INT_MIN}})
        map.MapMouseMove(&map, ssLeft, p.x, p.y);
    EXPECT_TRUE(map.Dragging);
    // The frame runs along the map rectangle's edge (client 1, 1); the box is tinted grey.
    EXPECT_EQ(WindowPixel(map, 1, 1), kRed);
    EXPECT_EQ(WindowPixel(map, 40, 30), kRed);
    EXPECT_EQ(WindowPixel(map, 20, 20), 0xDFDF00u);
    EXPECT_EQ(WindowPixel(map, 60, 60), kGrey);
    map.MapMouseUp(&map, mbLeft, 0, -30, -30);
    EXPECT_FALSE(map.Dragging);
}

}  // namespace
