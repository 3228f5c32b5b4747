#pragma once
// Window messages: synchronous SendMessage, a process-wide FIFO queue for PostMessage, paint
// requests that are delivered only when the queue holds nothing else, and the calls that deliver
// what is pending. Windows are named by HWND values that are never reused, so a message posted
// to a window that has since been destroyed is dropped rather than delivered to a stale object.
//
// Everything runs on the user-interface thread. When a Qt application object exists, posting a
// message or invalidating a window also schedules delivery from Qt's event loop, so a host that
// just runs its loop gets its messages.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace vyn {

using HWND = std::uint32_t;  // 0 = none
using WPARAM = std::uint64_t;
using LPARAM = std::int64_t;
using LRESULT = std::int64_t;

struct TMessage {
    std::uint32_t Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

enum : std::uint32_t {
    WM_NULL = 0x0000, WM_SIZE = 0x0005, WM_PAINT = 0x000F, WM_ERASEBKGND = 0x0014,
    WM_SETCURSOR = 0x0020, WM_CANCELMODE = 0x001F,
    WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209,
    WM_DROPFILES = 0x0233,
    WM_USER = 0x0400
};

// Mouse messages carry the shift state (TShiftState bits, controls.h) in WParam and the client
// position in LParam as MAKELPARAM(x, y) of signed 16-bit values.
constexpr LPARAM MAKELPARAM(std::int32_t lo, std::int32_t hi) {
    return LPARAM(std::uint32_t(std::uint16_t(lo)) | (std::uint32_t(std::uint16_t(hi)) << 16));
}
constexpr std::int32_t GET_X_LPARAM(LPARAM l) { return std::int16_t(std::uint16_t(l & 0xFFFF)); }
constexpr std::int32_t GET_Y_LPARAM(LPARAM l) { return std::int16_t(std::uint16_t((l >> 16) & 0xFFFF)); }

// Calls the window's WndProc at once and returns its Result (0 for an unknown window). May be
// called from inside another message's handling (re-entrant); the window may destroy itself.
LRESULT SendMessage(HWND wnd, std::uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Queues the message; false (nothing queued) for an unknown window.
bool PostMessage(HWND wnd, std::uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0);

// True while a message to the window is being handled (a SendMessage to it is on the stack).
bool IsHandlingMessage(HWND wnd);
// Runs the task from the message queue, in order with posted messages, at a time when no message
// to `wnd` is being handled: a task that comes up while one is waits until the outermost
// SendMessage to `wnd` has returned. For ending an object whose own handler is still running.
// `wnd` need not be a live window; a task that throws ends quietly.
void PostWhenIdle(HWND wnd, std::function<void()> task);

// Application.ProcessMessages: lets Qt deliver its pending events (input, timers), then delivers
// the queued messages in order and, once the queue is empty, the pending paints, until nothing is
// left (at most a large fixed number of steps, so a handler that posts itself cannot hang it).
void ProcessMessages();
// For tests: repeats ProcessMessages until neither Qt events nor messages nor paints are pending;
// false when still busy after maxSteps deliveries.
bool PumpUntilIdle(int maxSteps = 10000);
// Number of messages waiting in the queue (paints not counted).
std::size_t PendingMessageCount();

}  // namespace vyn
