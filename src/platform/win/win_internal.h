#pragma once
// Shared between the window layer's sources.
#include <exception>

#include <QCursor>

#include "platform/win/controls.h"
#include "platform/win/messages.h"

namespace vyn::win {

HWND RegisterWindow(TWinControl* control);
void UnregisterWindow(HWND wnd);
void RequestPaint(HWND wnd);  // queue a paint (once) and schedule delivery
// False while the window lies in a host's window that is not shown: its paint waits until it is
// (the widget asks again then). Windows of the layer itself paint whenever they are invalid.
bool ReadyToPaint(TWinControl* control);
void ScheduleDispatch();
// Shows an exception that reached the message loop (box "Error").
void ShowException(const std::exception* e);
QCursor QtCursor(TCursor id);
// Applies each window's cursor to its widget again (after a table change).
void ReapplyCursors();
void ForEachControl(void (*f)(TWinControl*));

}  // namespace vyn::win
