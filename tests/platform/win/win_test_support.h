#pragma once
// Small helpers for the window-layer tests: a panel that logs its handler calls, and mouse events
// sent straight to a widget (positions outside the widget included).
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/core/format.h"
#include "platform/win/controls.h"

namespace vyn::test {

class LogPanel : public TCustomPanel {
public:
    using TCustomPanel::TCustomPanel;
    std::vector<std::string> log;
    int paints = 0;
    int resizes = 0;

    static std::string ShiftText(TShiftState s) {
        std::string t;
        const char* names[] = {"Shift", "Alt", "Ctrl", "Left", "Right", "Middle", "Double"};
        for (int i = 0; i < 7; ++i)
            if (s & (1 << i)) t += std::string(t.empty() ? "" : "+") + names[i];
        return t.empty() ? "-" : t;
    }

protected:
    void Paint() override {
        ++paints;
        log.push_back("Paint");
        TCustomPanel::Paint();
    }
    void MouseDown(TMouseButton b, TShiftState s, std::int32_t x, std::int32_t y) override {
        log.push_back(Format("Down %d %s %d,%d", int(b), ShiftText(s), x, y));
    }
    void MouseUp(TMouseButton b, TShiftState s, std::int32_t x, std::int32_t y) override {
        log.push_back(Format("Up %d %s %d,%d", int(b), ShiftText(s), x, y));
    }
    void MouseMove(TShiftState s, std::int32_t x, std::int32_t y) override {
        log.push_back(Format("Move %s %d,%d", ShiftText(s), x, y));
    }
    void Click() override { log.push_back("Click"); }
    void DblClick() override { log.push_back("DblClick"); }
    void Resize() override { ++resizes; }
};

// Event time stamps in milliseconds; events sent by SendMouse are a second apart unless the
// caller advances the clock itself (double clicks).
inline quint64& MouseClock() {
    static quint64 t = 1000000;
    return t;
}

// A mouse event at widget position (x, y) with the given button and the buttons held after it.
inline void SendMouse(QWidget* w, QEvent::Type type, int x, int y, Qt::MouseButton button,
                      Qt::MouseButtons held, Qt::KeyboardModifiers mods = Qt::NoModifier,
                      quint64 advanceMs = 1000) {
    MouseClock() += advanceMs;
    const QPointF local(x, y);
    QMouseEvent e(type, local, w->mapToGlobal(local), button, held, mods);
    e.setTimestamp(MouseClock());
    QApplication::sendEvent(w, &e);
}

}  // namespace vyn::test
