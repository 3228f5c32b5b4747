// A host that releases its last reference to the control inside one of the control's events (a
// form closed on a click): the control goes, its panel's handler runs on to its end, and the
// panel is freed by the next turn of the message loop. Meant to run under the address sanitizer.
#include <gtest/gtest.h>

#include <QPointer>

#include "automation/control_test_support.h"
#include "platform/com/server.h"
#include "platform/win/messages.h"
#include "platform/win/win_test_support.h"

using namespace vyn;
using namespace vyn::test;

namespace {

const std::string kMif = VYN_TEST_DATA "/mif/";

constexpr double kNairobiX = 36.814711, kNairobiY = -1.2814009;

// The control in a 400 x 300 host window with the cities, centred near Nairobi; the sink
// releases the fixture's reference (the last one) in the first event named `releaseIn`.
class ControlRelease : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(400, 300);
        c.ctl.as<IInPlaceObject>()->SetParentWindow(reinterpret_cast<WindowHandle>(&host));
        c.ctl.as<IInPlaceObject>()->SetObjectRects(0, 0, 400, 300);
        host.show();
        Disp d{c.dispatch()};
        d.call("ConnectTheme", {Variant(W(kMif + "ne_cities.mif")), Variant(1)});
        d.put("Scale", Variant(500.0));
        d.call("ZoomCenter", {Variant(36.8), Variant(-1.3)});
        std::int32_t x = 0, y = 0;
        d.call("MapToScreen", {Variant(kNairobiX), Variant(kNairobiY), Variant::ByRef(&x), Variant::ByRef(&y)});
        nairobi = {x + 1, y + 1};  // client pixels: the 1-pixel bevel
        ASSERT_TRUE(PumpUntilIdle());
        ASSERT_EQ(events.advise(c.ctl.get()), S_OK);
        panel = &c.map();
        widget = panel->Widget();
        wnd = panel->Handle();
        ASSERT_NE(widget, nullptr);
        objects = ComServer::ObjectCount();
        events.during = [this](const MemberDesc& m, std::span<VARIANT>) {
            if (!c.ctl || releaseIn != m.name) return;
            c.ctl = nullptr;
            released = true;
            // A script host pumps messages between the lines of a handler.
            if (pumpInHandler) ProcessMessages();
        };
    }
    void TearDown() override {
        if (c.ctl) {
            c.ctl.as<IOleObject>()->Close();
            c.ctl.as<IInPlaceObject>()->SetParentWindow(0);
        }
    }
    void SetAutoQuery(bool on) { Disp(c.dispatch()).put("AutoQuery", Variant::Bool(on)); }

    // Once the event has released the control: the control is gone, the panel is still there,
    // unhooked and hidden, and the message loop frees it.
    void ExpectReleasedThenFreed() {
        ASSERT_TRUE(released);
        EXPECT_LT(ComServer::ObjectCount(), objects);  // the control went
        ASSERT_FALSE(widget.isNull());
        EXPECT_EQ(widget->parentWidget(), nullptr);
        EXPECT_FALSE(widget->isVisible());
        EXPECT_EQ(FindControl(wnd), panel);
        ASSERT_TRUE(PumpUntilIdle());
        EXPECT_TRUE(widget.isNull());
        EXPECT_EQ(FindControl(wnd), nullptr);
        EXPECT_EQ(ComServer::ObjectCount(), before);  // nothing of the control left behind
    }

    const long before = ComServer::ObjectCount();  // live objects before the control
    Control c;  // before the host window: it makes the GUI application the window needs
    QWidget host;
    EventLog events;
    POINT nairobi{};
    TVynMap* panel = nullptr;
    QPointer<QWidget> widget;
    HWND wnd = 0;
    long objects = 0;
    std::string releaseIn;
    bool pumpInHandler = false;
    bool released = false;
};

struct ReleaseCase {
    const char* event;
    bool pumpInHandler;
};

class ReleaseInEvent : public ControlRelease, public ::testing::WithParamInterface<ReleaseCase> {
protected:
    void SetUp() override {
        ControlRelease::SetUp();
        releaseIn = GetParam().event;
        pumpInHandler = GetParam().pumpInHandler;
    }
};

std::string CaseName(const ::testing::TestParamInfo<ReleaseCase>& i) {
    return std::string(i.param.event) + (i.param.pumpInHandler ? "ThenPump" : "");
}

}  // namespace

TEST_P(ReleaseInEvent, ByAMouseClick) {
    SetAutoQuery(false);
    SendMouse(widget, QEvent::MouseButtonPress, 201, 151, Qt::LeftButton, Qt::LeftButton);
    if (!released) SendMouse(widget, QEvent::MouseButtonRelease, 201, 151, Qt::LeftButton, Qt::NoButton);
    ExpectReleasedThenFreed();
}

INSTANTIATE_TEST_SUITE_P(Events, ReleaseInEvent,
                         ::testing::Values(ReleaseCase{"MouseDown", false}, ReleaseCase{"MouseDown", true},
                                           ReleaseCase{"MouseUp", false}, ReleaseCase{"Click", false},
                                           ReleaseCase{"Click", true}),
                         CaseName);

TEST_F(ControlRelease, InPaintAfter) {
    releaseIn = "PaintAfter";
    panel->InvalidateMap();
    panel->Update();
    ExpectReleasedThenFreed();
}

TEST_F(ControlRelease, InPaintAfterThatThenPumps) {
    releaseIn = "PaintAfter";
    pumpInHandler = true;
    panel->InvalidateMap();
    panel->Update();
    ExpectReleasedThenFreed();
}

TEST_F(ControlRelease, InPaintAfterOfAPaintFromTheLoopThatThenPumps) {
    releaseIn = "PaintAfter";
    pumpInHandler = true;
    panel->InvalidateMap();
    // The paint comes from the loop; the pump inside the handler must leave the panel alone, the
    // loop frees it once the paint has returned.
    ProcessMessages();
    ASSERT_TRUE(released);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(widget.isNull());
    EXPECT_EQ(FindControl(wnd), nullptr);
    EXPECT_EQ(ComServer::ObjectCount(), before);
}

TEST_F(ControlRelease, InFindObjectOfAShiftPress) {
    releaseIn = "FindObject";
    SetAutoQuery(false);
    SendMouse(widget, QEvent::MouseButtonPress, nairobi.x, nairobi.y, Qt::RightButton, Qt::RightButton,
              Qt::ShiftModifier);
    ASSERT_EQ(events.only("FindObject").size(), 1u);
    ExpectReleasedThenFreed();
}

TEST_F(ControlRelease, InFindObjectOfAHoverThatThenPumps) {
    releaseIn = "FindObject";
    pumpInHandler = true;
    SendMouse(widget, QEvent::MouseMove, nairobi.x, nairobi.y, Qt::NoButton, Qt::NoButton);
    ASSERT_EQ(events.only("FindObject").size(), 1u);
    ExpectReleasedThenFreed();
}

TEST_F(ControlRelease, EventsAfterTheReleaseReachNobody) {
    releaseIn = "MouseDown";
    SetAutoQuery(false);
    SendMouse(widget, QEvent::MouseButtonPress, 201, 151, Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(released);
    const std::size_t logged = events.log.size();
    // The rest of the press, on the panel that waits for deletion.
    SendMouse(widget, QEvent::MouseMove, 221, 161, Qt::NoButton, Qt::LeftButton);
    SendMouse(widget, QEvent::MouseButtonRelease, 221, 161, Qt::LeftButton, Qt::NoButton);
    panel->InvalidateMap();
    panel->Update();
    EXPECT_EQ(events.log.size(), logged);
    ExpectReleasedThenFreed();
}

TEST_F(ControlRelease, OutsideAnEventThePanelGoesAtOnce) {
    c.ctl.as<IOleObject>()->Close();
    c.ctl.as<IInPlaceObject>()->SetParentWindow(0);
    c.ctl = nullptr;
    EXPECT_TRUE(widget.isNull());
    EXPECT_EQ(FindControl(wnd), nullptr);
    EXPECT_EQ(ComServer::ObjectCount(), before);
    EXPECT_EQ(PendingMessageCount(), 0u);
}
