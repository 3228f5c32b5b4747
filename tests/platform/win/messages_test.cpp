#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/msgbox.h"
#include "platform/win/gui.h"
#include "platform/win/messages.h"
#include "win_test_support.h"

using namespace vyn;
using vyn::test::LogPanel;

namespace {

std::vector<std::string> g_log;

// A window that logs the user messages it gets and can be told to act inside a handler.
class MsgPanel : public LogPanel {
public:
    using LogPanel::LogPanel;
    std::string name = "?";
    void WndProc(TMessage& m) override {
        if (m.Msg >= WM_USER) {
            g_log.push_back(name + ":" + std::to_string(m.Msg - WM_USER) + "/" + std::to_string(m.WParam));
            switch (m.Msg - WM_USER) {
                case 1:  // nested send to itself, whose result comes back at once
                    m.Result = SendMessage(Handle(), WM_USER + 3, 7) + 1;
                    g_log.push_back(name + ":after-send " + std::to_string(m.Result));
                    return;
                case 3: m.Result = LRESULT(m.WParam) * 10; return;
                case 4: throw std::runtime_error("handler failed");
                case 5: delete this; return;  // a window may destroy itself
                case 6: ProcessMessages(); g_log.push_back(name + ":after-pump"); return;
            }
            return;
        }
        if (m.Msg == WM_PAINT) g_log.push_back(name + ":paint");
        LogPanel::WndProc(m);
    }

protected:
    void Paint() override {
        LogPanel::Paint();
        if (sendFromPaint) g_log.push_back(name + ":paint got " + std::to_string(SendMessage(Handle(), WM_USER + 1)));
        if (postFromPaint) PostMessage(Handle(), WM_USER + 2);
    }

public:
    bool sendFromPaint = false;
    bool postFromPaint = false;
};

class Messages : public ::testing::Test {
protected:
    void SetUp() override {
        a = std::make_unique<MsgPanel>();
        b = std::make_unique<MsgPanel>();
        a->name = "A";
        b->name = "B";
        ASSERT_TRUE(PumpUntilIdle());
        g_log.clear();
    }
    std::unique_ptr<MsgPanel> a, b;
};

}  // namespace

TEST_F(Messages, TwoInvalidatesGiveOnePaintAfterTheQueuedMessages) {
    const int before = a->paints;
    a->Invalidate();
    PostMessage(a->Handle(), WM_USER + 2, 1);
    a->Invalidate();
    PostMessage(b->Handle(), WM_USER + 2, 2);
    EXPECT_TRUE(a->IsInvalid());
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(a->paints, before + 1);
    EXPECT_FALSE(a->IsInvalid());
    EXPECT_EQ(g_log, (std::vector<std::string>{"A:2/1", "B:2/2", "A:paint"}));
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(a->paints, before + 1);  // nothing left to paint
}

TEST_F(Messages, PostedMessagesKeepTheirOrderAndDieWithTheirWindow) {
    const HWND hb = b->Handle();
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(PostMessage(a->Handle(), WM_USER + 2, WPARAM(i)));
        EXPECT_TRUE(PostMessage(hb, WM_USER + 2, WPARAM(i)));
    }
    EXPECT_EQ(PendingMessageCount(), 6u);
    b.reset();
    EXPECT_FALSE(PostMessage(hb, WM_USER + 2));
    EXPECT_EQ(SendMessage(hb, WM_USER + 3, 1), 0);
    EXPECT_EQ(FindControl(hb), nullptr);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(g_log, (std::vector<std::string>{"A:2/1", "A:2/2", "A:2/3"}));
    EXPECT_EQ(PendingMessageCount(), 0u);
}

TEST_F(Messages, SendIsSynchronousAndReentrant) {
    EXPECT_EQ(SendMessage(a->Handle(), WM_USER + 1), 71);
    EXPECT_EQ(g_log, (std::vector<std::string>{"A:1/0", "A:3/7", "A:after-send 71"}));
    // From inside a paint: the sent message is handled before the paint goes on; a message
    // posted by the paint comes after it.
    g_log.clear();
    a->sendFromPaint = a->postFromPaint = true;
    a->Invalidate();
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(g_log, (std::vector<std::string>{"A:paint", "A:1/0", "A:3/7", "A:after-send 71", "A:paint got 71",
                                               "A:2/0"}));
}

TEST_F(Messages, ProcessMessagesInsideAHandlerDeliversWhatFollows) {
    PostMessage(a->Handle(), WM_USER + 6);
    PostMessage(b->Handle(), WM_USER + 2, 9);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(g_log, (std::vector<std::string>{"A:6/0", "B:2/9", "A:after-pump"}));
}

TEST_F(Messages, AWindowMayDestroyItselfAndErrorsStayInTheLoop) {
    TScopedMessageRecorder boxes;
    MsgPanel* c = new MsgPanel();
    c->name = "C";
    const HWND hc = c->Handle();
    PostMessage(hc, WM_USER + 4);
    PostMessage(hc, WM_USER + 5);
    PostMessage(hc, WM_USER + 2);  // after its window is gone: dropped
    PostMessage(a->Handle(), WM_USER + 2);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(FindControl(hc), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"C:4/0", "C:5/0", "A:2/0"}));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "handler failed");
    EXPECT_EQ(boxes.boxes[0].caption, "Error");
}

TEST_F(Messages, MsgBoxProcessesPendingMessages) {
    TScopedMessageRecorder boxes;
    PostMessage(a->Handle(), WM_USER + 2, 5);
    MsgBox("Loading", "Info", MB_OK);
    EXPECT_EQ(g_log, (std::vector<std::string>{"A:2/5"}));
}

TEST(MessageParams, PositionsRoundTripAsSigned16Bit) {
    const LPARAM l = MAKELPARAM(-5, 300);
    EXPECT_EQ(GET_X_LPARAM(l), -5);
    EXPECT_EQ(GET_Y_LPARAM(l), 300);
}

namespace {

// A window placed in a host's widget, as a container places a control's window.
struct PlacedPanel {
    struct App {
        App() { EnsureGuiApplication(); }
    } app;  // before the widgets
    QWidget host;
    LogPanel panel;
    PlacedPanel() {
        host.resize(300, 200);
        panel.Widget()->setParent(&host);
        panel.SetBounds(0, 0, 300, 200);
        panel.Widget()->show();
        PumpUntilIdle();
        panel.paints = 0;
    }
};

}  // namespace

TEST(MessagesPaint, AWindowInAHiddenHostWindowPaintsOnceWhenShown) {
    PlacedPanel p;
    // Invalidated and resized again and again while the host's window is hidden: nothing is
    // painted, however long the loop runs.
    for (int i = 0; i < 3; ++i) {
        p.panel.SetBounds(0, 0, 300 - i, 200 - i);
        p.panel.Invalidate();
        ASSERT_TRUE(PumpUntilIdle());
    }
    EXPECT_EQ(p.panel.paints, 0);
    EXPECT_TRUE(p.panel.IsInvalid());
    // Shown: one paint for all of it, and nothing more.
    p.host.show();
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(p.panel.paints, 1);
    EXPECT_FALSE(p.panel.IsInvalid());
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(p.panel.paints, 1);
    // Hidden again, a paint waits again; UpdateWindow still paints at once.
    p.host.hide();
    p.panel.Invalidate();
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(p.panel.paints, 1);
    p.panel.Update();
    EXPECT_EQ(p.panel.paints, 2);
}

TEST(MessagesPaint, WindowsOfTheLayerPaintWhetherShownOrNot) {
    // A window of its own (no host) and a child of a control are painted as soon as the loop
    // is idle, shown on screen or not.
    EnsureGuiApplication();
    LogPanel top;
    LogPanel child(&top);
    ASSERT_TRUE(PumpUntilIdle());
    top.paints = child.paints = 0;
    top.Invalidate();
    child.Invalidate();
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(top.paints, 1);
    EXPECT_EQ(child.paints, 1);
}
