#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QTest>

#include <memory>

#include "platform/core/system.h"
#include "platform/win/cursors.h"
#include "platform/win/gui.h"
#include "platform/win/messages.h"
#include "win_test_support.h"

using namespace vyn;
using vyn::test::LogPanel;
using vyn::test::SendMouse;

namespace {

class Mouse : public ::testing::Test {
protected:
    void SetUp() override {
        p = std::make_unique<LogPanel>();
        p->SetBounds(0, 0, 100, 80);
        p->Show();
        ASSERT_TRUE(PumpUntilIdle());
        p->log.clear();
    }
    void TearDown() override { ReleaseCapture(); }
    std::unique_ptr<LogPanel> p;
};

}  // namespace

TEST(Panel, DefaultsClientAreaAndTopAlignedChildren) {
    LogPanel p;
    EXPECT_EQ(p.Width(), 185);
    EXPECT_EQ(p.Height(), 41);
    EXPECT_EQ(p.BevelOuter(), bvRaised);
    EXPECT_EQ(p.BevelInner(), bvNone);
    EXPECT_EQ(p.BevelWidth(), 1);
    EXPECT_EQ(p.BorderWidth(), 0);
    EXPECT_EQ(p.BorderStyle(), bsNone);
    EXPECT_EQ(p.Color(), SystemColor(COLOR_BTNFACE));
    EXPECT_TRUE(p.Enabled());
    EXPECT_TRUE(p.Visible());

    p.SetBounds(0, 0, 300, 200);
    p.SetBorderStyle(bsSingle);
    EXPECT_EQ(p.ClientWidth(), 300 - 2 * kSingleBorderWidth);
    const TRect r = p.ClientRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 296);
    EXPECT_EQ(r.bottom, 196);
    ASSERT_NE(p.CanvasDib(), nullptr);
    EXPECT_EQ(p.CanvasDib()->width, 296);
    EXPECT_EQ(p.CanvasDib()->height, 196);
    EXPECT_NE(p.CanvasDC(), 0u);

    auto* dock = new TCustomPanel(&p);  // destroyed with p
    dock->SetAlign(alTop);
    dock->SetHeight(0);
    auto* bar = new TCustomPanel(&p);
    bar->SetHeight(30);
    bar->SetAlign(alTop);
    EXPECT_EQ(dock->Top(), 0);
    EXPECT_EQ(dock->Width(), 296);
    EXPECT_EQ(bar->Top(), 0);
    dock->SetHeight(25);
    EXPECT_EQ(bar->Top(), 25);
    p.SetWidth(200);
    EXPECT_EQ(bar->Width(), 196);
    EXPECT_EQ(p.Children().size(), 2u);
    bar->SetParent(nullptr);
    EXPECT_EQ(p.Children().size(), 1u);
    delete bar;
}

TEST(Panel, ResizeNotifiesAndKeepsTheCanvasClientSized) {
    LogPanel p;
    ASSERT_TRUE(PumpUntilIdle());
    const int before = p.resizes;
    const HDC oldDc = p.CanvasDC();
    p.SetBounds(5, 5, 64, 32);
    EXPECT_EQ(p.resizes, before + 1);
    EXPECT_EQ(p.CanvasDib()->width, 64);
    EXPECT_NE(p.CanvasDC(), oldDc);
    p.SetBounds(9, 9, 64, 32);  // a move only
    EXPECT_EQ(p.resizes, before + 1);
    p.SetBounds(0, 0, 0, 0);  // no client area: still a canvas to draw on
    EXPECT_NE(p.CanvasDC(), 0u);
    // The host resizing the (shown) widget is a resize too.
    p.Show();
    p.Widget()->resize(50, 40);
    EXPECT_EQ(p.Width(), 50);
    EXPECT_EQ(p.Height(), 40);
    EXPECT_EQ(p.resizes, before + 3);
}

TEST(Panel, PaintsBevelsAndTheScreenShowsTheCanvas) {
    LogPanel p;
    p.SetBounds(0, 0, 20, 10);
    p.SetColor(RGB(255, 0, 0));
    p.SetBevelWidth(2);
    p.Show();
    ASSERT_TRUE(PumpUntilIdle());
    const Dib& d = *p.CanvasDib();
    EXPECT_EQ(d.pixel(0, 0), GetSysColor(COLOR_BTNHIGHLIGHT));  // raised: light above and left
    EXPECT_EQ(d.pixel(1, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(d.pixel(19, 9), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(d.pixel(18, 5), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(d.pixel(2, 2), RGB(255, 0, 0));
    p.SetBevelOuter(bvLowered);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(p.CanvasDib()->pixel(0, 0), GetSysColor(COLOR_BTNSHADOW));

    // What the widget shows is the canvas, colour channels in the right order.
    const QImage shown = p.Widget()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(10, 5), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(0, 0).red(), GetRValue(GetSysColor(COLOR_BTNSHADOW)));
}

// Every pixel of the canvas reaches the window inside the frame, a part of the window painted
// again included (the window keeps its pixels in a layout of its own), at widths on both sides of
// the ones that rows are turned eight pixels at a time, and at sizes whose rows reach the window
// in several bands (a band is 256 KB of the window's pixels: 63 rows of 1,026).
TEST(Panel, TheWindowShowsEveryCanvasPixelInsideTheFrame) {
    struct Case {
        int width;   // the window's, its frame of 2 pixels a side included
        QRect again; // painted again, in window pixels
        int height = 17;
    };
    const Case cases[] = {{31, QRect(4, 3, 9, 5)},   {5, QRect(2, 2, 1, 1)},   {13, QRect(2, 2, 9, 3)},
                          {14, QRect(2, 2, 10, 4)},  {15, QRect(3, 2, 11, 6)}, {21, QRect(2, 3, 17, 2)},
                          {22, QRect(2, 2, 18, 3)}, {43, QRect(5, 2, 37, 8)},
                          {1030, QRect(101, 50, 700, 90), 150},  // a repaint across two band edges
                          {1030, QRect(2, 64, 1026, 63), 131},   // the last band one row high
                          {1030, QRect(500, 2, 40, 146), 150},   // narrow and tall: the wide band's rows
                          {3000, QRect(7, 3, 2990, 30), 40}};    // 21 rows a band
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        LogPanel p;
        p.SetBounds(0, 0, c.width, c.height);
        p.SetBorderStyle(bsSingle);
        p.Show();
        ASSERT_TRUE(PumpUntilIdle());
        Dib& d = *p.CanvasDib();
        const int f = (c.width - d.width) / 2;
        ASSERT_GT(f, 0);
        auto fill = [&](int seed) {
            for (int y = 0; y < d.height; ++y)
                for (int x = 0; x < d.width; ++x) d.setPixel(x, y, RGB(x * 9 + seed, y * 13, (x * y + seed) & 255));
        };
        auto check = [&] {
            const QImage shown = p.Widget()->grab().toImage();
            for (int y = 0; y < d.height; ++y)
                for (int x = 0; x < d.width; ++x) {
                    const COLORREF k = d.pixel(x, y);
                    ASSERT_EQ(shown.pixelColor(x + f, y + f), QColor(GetRValue(k), GetGValue(k), GetBValue(k)))
                        << x << "," << y;
                }
        };
        fill(0);
        check();
        fill(40);
        p.Widget()->repaint(c.again);
        check();
    }
}

TEST_F(Mouse, ShiftStateAndClientPositions) {
    p->SetBorderStyle(bsSingle);
    QTest::mousePress(p->Widget(), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(12, 22));
    QTest::mouseRelease(p->Widget(), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(12, 22));
    QTest::mousePress(p->Widget(), Qt::RightButton, Qt::AltModifier, QPoint(30, 5));
    QTest::mouseRelease(p->Widget(), Qt::RightButton, Qt::AltModifier, QPoint(30, 5));
    SendMouse(p->Widget(), QEvent::MouseMove, 40, 41, Qt::NoButton, Qt::MiddleButton, Qt::ShiftModifier);
    EXPECT_EQ(p->log, (std::vector<std::string>{
                          "Down 0 Shift+Ctrl+Left 10,20", "Click", "Up 0 Shift+Ctrl 10,20",
                          "Down 1 Alt+Right 28,3", "Up 1 Alt 28,3", "Move Shift+Middle 38,39"}));
}

TEST_F(Mouse, DoubleClickOrder) {
    // What Qt delivers for a double click: press, release, press, double-click, release.
    QWidget* w = p->Widget();
    SendMouse(w, QEvent::MouseButtonPress, 5, 6, Qt::LeftButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, 5, 6, Qt::LeftButton, Qt::NoButton, {}, 20);
    SendMouse(w, QEvent::MouseButtonPress, 6, 6, Qt::LeftButton, Qt::LeftButton, {}, 80);
    SendMouse(w, QEvent::MouseButtonDblClick, 6, 6, Qt::LeftButton, Qt::LeftButton, {}, 0);
    SendMouse(w, QEvent::MouseButtonRelease, 6, 6, Qt::LeftButton, Qt::NoButton, {}, 20);
    // A third quick press is a plain press again.
    SendMouse(w, QEvent::MouseButtonPress, 6, 6, Qt::LeftButton, Qt::LeftButton, {}, 20);
    EXPECT_EQ(p->log, (std::vector<std::string>{"Down 0 Left 5,6", "Click", "Up 0 - 5,6", "DblClick",
                                                "Down 0 Left+Double 6,6", "Up 0 - 6,6", "Down 0 Left 6,6"}));
    // QTest's double click (a lone double-click event) reads the same way.
    p->log.clear();
    ReleaseCapture();
    QTest::mouseDClick(w, Qt::RightButton, Qt::NoModifier, QPoint(9, 9));
    ASSERT_FALSE(p->log.empty());
    EXPECT_EQ(p->log.front().rfind("Down 1 ", 0), 0u) << p->log.front();
    EXPECT_NE(p->log.front().find("Double"), std::string::npos);
}

TEST_F(Mouse, PressCapturesUntilReleaseOrReleaseCapture) {
    SendMouse(p->Widget(), QEvent::MouseButtonPress, 10, 10, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(p->MouseCapture());
    EXPECT_EQ(GetCapture(), p->Handle());
    SendMouse(p->Widget(), QEvent::MouseMove, 150, -20, Qt::NoButton, Qt::LeftButton);  // outside
    SendMouse(p->Widget(), QEvent::MouseButtonRelease, 150, -20, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(p->MouseCapture());
    // Captured: the move and the release outside arrive, but a release outside is no click.
    EXPECT_EQ(p->log, (std::vector<std::string>{"Down 0 Left 10,10", "Move Left 150,-20", "Up 0 - 150,-20"}));

    p->log.clear();
    SendMouse(p->Widget(), QEvent::MouseButtonPress, 10, 10, Qt::LeftButton, Qt::LeftButton);
    ReleaseCapture();
    EXPECT_FALSE(p->MouseCapture());
    SendMouse(p->Widget(), QEvent::MouseMove, 20, 20, Qt::NoButton, Qt::LeftButton);     // inside: arrives
    SendMouse(p->Widget(), QEvent::MouseMove, 200, 20, Qt::NoButton, Qt::LeftButton);    // outside: lost
    SendMouse(p->Widget(), QEvent::MouseButtonRelease, 200, 20, Qt::LeftButton, Qt::NoButton);  // lost
    EXPECT_EQ(p->log, (std::vector<std::string>{"Down 0 Left 10,10", "Move Left 20,20"}));
}

TEST_F(Mouse, SetCaptureHoldsTheMouseUntilReleaseCaptureOrTheRelease) {
    // Without a button down: moves outside arrive while captured, and no more after.
    EXPECT_EQ(SetCapture(p->Handle()), HWND(0));
    EXPECT_TRUE(p->MouseCapture());
    EXPECT_EQ(QWidget::mouseGrabber(), p->Widget());
    SendMouse(p->Widget(), QEvent::MouseMove, 150, -20, Qt::NoButton, Qt::NoButton);
    ReleaseCapture();
    EXPECT_FALSE(p->MouseCapture());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    SendMouse(p->Widget(), QEvent::MouseMove, 160, -20, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(p->log, (std::vector<std::string>{"Move - 150,-20"}));

    // After a press (which captured already): the release outside arrives and ends the capture.
    p->log.clear();
    SendMouse(p->Widget(), QEvent::MouseButtonPress, 10, 10, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(SetCapture(p->Handle()), p->Handle());
    SendMouse(p->Widget(), QEvent::MouseMove, 300, 200, Qt::NoButton, Qt::LeftButton);
    SendMouse(p->Widget(), QEvent::MouseButtonRelease, 300, 200, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(p->log, (std::vector<std::string>{"Down 0 Left 10,10", "Move Left 300,200", "Up 0 - 300,200"}));
    EXPECT_FALSE(p->MouseCapture());
    EXPECT_EQ(GetCapture(), HWND(0));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // A handle that names no window changes nothing; a destroyed window gives the capture up.
    EXPECT_EQ(SetCapture(HWND(0x7FFF1234)), HWND(0));
    EXPECT_EQ(GetCapture(), HWND(0));
    auto other = std::make_unique<LogPanel>();
    other->Show();
    SetCapture(other->Handle());
    EXPECT_EQ(QWidget::mouseGrabber(), other->Widget());
    other.reset();
    EXPECT_EQ(GetCapture(), HWND(0));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(Mouse, DisabledWindowGetsNothing) {
    p->SetEnabled(false);
    QTest::mouseClick(p->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(p->log.empty());
}

TEST(Cursors, WindowScreenAndInstalledCursors) {
    LogPanel p;
    EXPECT_EQ(p.Cursor(), crDefault);
    p.SetCursor(crHandPoint);
    EXPECT_EQ(p.Widget()->cursor().shape(), Qt::PointingHandCursor);
    p.SetCursor(crCross);
    EXPECT_EQ(p.Widget()->cursor().shape(), Qt::CrossCursor);

    TCursorShape zoom;
    zoom.width = zoom.height = 16;
    zoom.hotX = zoom.hotY = 7;
    zoom.cells.assign(256, 0);
    for (int i = 0; i < 16; ++i) zoom.cells[std::size_t(7 * 16 + i)] = zoom.cells[std::size_t(i * 16 + 7)] = 1;
    EXPECT_FALSE(IsKnownCursor(100));
    p.SetCursor(100);  // not installed yet: an arrow
    EXPECT_EQ(p.Widget()->cursor().shape(), Qt::ArrowCursor);
    ASSERT_TRUE(InstallCursor(100, zoom));
    EXPECT_TRUE(IsCursorInstalled(100));
    EXPECT_EQ(p.Cursor(), 100);
    EXPECT_EQ(p.Widget()->cursor().shape(), Qt::BitmapCursor);  // the window picked it up
    EXPECT_EQ(p.Widget()->cursor().hotSpot(), QPoint(7, 7));

    TCursorShape bad = zoom;
    bad.cells.pop_back();
    EXPECT_FALSE(InstallCursor(101, bad));
    bad = zoom;
    bad.hotX = 16;
    EXPECT_FALSE(InstallCursor(101, bad));
    EXPECT_FALSE(InstallCursor(0, zoom));
    EXPECT_FALSE(InstallCursor(-21, zoom));
    EXPECT_FALSE(IsCursorInstalled(101));

    SetScreenCursor(crHourGlass);
    EXPECT_EQ(ScreenCursor(), crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    SetScreenCursor(crNone);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    SetScreenCursor(crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(p.Cursor(), 100);  // the window's own cursor is untouched
}
