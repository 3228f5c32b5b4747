#include "platform/win/messages.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

#include "platform/core/msgbox.h"
#include "platform/win/win_internal.h"

namespace vyn {

namespace {

struct Posted {
    HWND wnd;
    std::uint32_t msg;
    WPARAM wParam;
    LPARAM lParam;
    std::function<void()> task;  // set for PostWhenIdle; msg unused then
};

std::map<HWND, TWinControl*>& Windows() {
    static std::map<HWND, TWinControl*> windows;
    return windows;
}
std::deque<Posted> g_queue;
std::vector<HWND> g_paints;  // windows waiting for WM_PAINT, in the order they were invalidated
HWND g_nextHandle = 0x10000;
bool g_dispatchScheduled = false;
int g_depth = 0;  // nesting of ProcessMessages
std::map<HWND, int> g_handling;  // windows inside SendMessage, with their nesting depth
std::map<HWND, std::vector<std::function<void()>>> g_whenIdle;  // tasks waiting for such a window

constexpr int kMaxSteps = 100000;
constexpr int kMaxNesting = 100;

// Delivers queued messages, then paints, until both are empty or maxSteps are done.
int Drain(int maxSteps) {
    int steps = 0;
    while (steps < maxSteps) {
        if (!g_queue.empty()) {
            Posted m = std::move(g_queue.front());
            g_queue.pop_front();
            ++steps;
            if (m.task) {
                if (g_handling.count(m.wnd)) {
                    g_whenIdle[m.wnd].push_back(std::move(m.task));  // requeued when it returns
                    continue;
                }
                try {
                    m.task();
                } catch (...) {
                }
            } else if (Windows().count(m.wnd)) {
                SendMessage(m.wnd, m.msg, m.wParam, m.lParam);
            }
            continue;
        }
        if (!g_paints.empty()) {
            const HWND wnd = g_paints.front();
            g_paints.erase(g_paints.begin());
            ++steps;
            TWinControl* c = FindControl(wnd);
            if (c && c->IsInvalid() && win::ReadyToPaint(c)) SendMessage(wnd, WM_PAINT);
            continue;
        }
        break;
    }
    return steps;
}

bool HasQtApplication() { return QCoreApplication::instance() != nullptr; }

// Counts a SendMessage to the window for its lifetime; the last one out queues the window's
// waiting tasks.
class HandlingScope {
public:
    explicit HandlingScope(HWND wnd) : wnd_(wnd) { ++g_handling[wnd]; }
    HandlingScope(const HandlingScope&) = delete;
    HandlingScope& operator=(const HandlingScope&) = delete;
    ~HandlingScope() {
        const auto it = g_handling.find(wnd_);
        if (it == g_handling.end() || --it->second > 0) return;
        g_handling.erase(it);
        const auto waiting = g_whenIdle.find(wnd_);
        if (waiting == g_whenIdle.end()) return;
        std::vector<std::function<void()>> tasks = std::move(waiting->second);
        g_whenIdle.erase(waiting);
        for (auto& t : tasks) g_queue.push_back({wnd_, WM_NULL, 0, 0, std::move(t)});
        win::ScheduleDispatch();
    }

private:
    HWND wnd_;
};

}  // namespace

namespace win {

HWND RegisterWindow(TWinControl* control) {
    const HWND h = g_nextHandle++;
    Windows()[h] = control;
    return h;
}

void UnregisterWindow(HWND wnd) {
    Windows().erase(wnd);
    g_paints.erase(std::remove(g_paints.begin(), g_paints.end(), wnd), g_paints.end());
    // Posted messages for it stay queued and are dropped at delivery.
}

void RequestPaint(HWND wnd) {
    if (std::find(g_paints.begin(), g_paints.end(), wnd) == g_paints.end()) g_paints.push_back(wnd);
    ScheduleDispatch();
}

void ScheduleDispatch() {
    if (g_dispatchScheduled || !HasQtApplication()) return;
    g_dispatchScheduled = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            g_dispatchScheduled = false;
            Drain(kMaxSteps);
        },
        Qt::QueuedConnection);
}

void ShowException(const std::exception* e) {
    MsgBox(e ? e->what() : "Unknown error", "Error", MB_OK | MB_ICONERROR);
}

void ForEachControl(void (*f)(TWinControl*)) {
    std::vector<HWND> handles;
    for (const auto& [h, c] : Windows()) handles.push_back(h);
    for (HWND h : handles)
        if (TWinControl* c = FindControl(h)) f(c);
}

}  // namespace win

TWinControl* FindControl(HWND wnd) {
    const auto it = Windows().find(wnd);
    return it == Windows().end() ? nullptr : it->second;
}

LRESULT SendMessage(HWND wnd, std::uint32_t msg, WPARAM wParam, LPARAM lParam) {
    TWinControl* c = FindControl(wnd);
    if (!c) return 0;
    TMessage m{msg, wParam, lParam, 0};
    const HandlingScope handling(wnd);
    // As the VCL's main window procedure: an exception ends the message, not the loop.
    try {
        c->WndProc(m);
    } catch (const std::exception& e) {
        win::ShowException(&e);
    } catch (...) {
        win::ShowException(nullptr);
    }
    return m.Result;
}

bool PostMessage(HWND wnd, std::uint32_t msg, WPARAM wParam, LPARAM lParam) {
    if (!FindControl(wnd)) return false;
    g_queue.push_back({wnd, msg, wParam, lParam, {}});
    win::ScheduleDispatch();
    return true;
}

bool IsHandlingMessage(HWND wnd) { return g_handling.count(wnd) != 0; }

void PostWhenIdle(HWND wnd, std::function<void()> task) {
    if (!task) return;
    if (IsHandlingMessage(wnd)) {
        g_whenIdle[wnd].push_back(std::move(task));
        return;
    }
    g_queue.push_back({wnd, WM_NULL, 0, 0, std::move(task)});
    win::ScheduleDispatch();
}

void ProcessMessages() {
    if (g_depth >= kMaxNesting) return;
    ++g_depth;
    if (HasQtApplication()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    Drain(kMaxSteps);
    --g_depth;
}

bool PumpUntilIdle(int maxSteps) {
    int total = 0;
    int quietRounds = 0;
    while (total < maxSteps) {
        if (HasQtApplication()) QCoreApplication::processEvents(QEventLoop::AllEvents);
        const int n = Drain(maxSteps - total);
        total += n;
        if (n == 0 && g_queue.empty() && g_paints.empty()) {
            // Twice quiet in a row: Qt events posted by the last round have been handled too.
            if (++quietRounds >= 2) return true;
        } else {
            quietRounds = 0;
        }
    }
    return g_queue.empty() && g_paints.empty();
}

std::size_t PendingMessageCount() { return g_queue.size(); }

}  // namespace vyn
