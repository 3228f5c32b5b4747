#pragma once
// Small process-wide services: the tick count, sleeping, the screen size, the random generator,
// opening an address with its default handler, and the "process pending messages" hook through
// which code below the window layer lets the application handle its queue.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/core/ansi.h"

namespace vyn {

// Milliseconds since an arbitrary start, monotonic; the 32-bit form wraps after 49.7 days.
// While a TManualClock is installed they read that clock instead.
std::uint32_t GetTickCount();
std::uint64_t GetTickCount64();

// A clock that a test moves by hand. While one lives, GetTickCount reads it and the window
// layer's timers (platform/win/timer.h) started meanwhile wait for it: they fire only inside
// Advance, each at its due time, in time order. One at a time; the previous clock (normally none)
// comes back when it ends.
class TManualClock {
public:
    explicit TManualClock(std::uint64_t start = 1000000);
    ~TManualClock();
    TManualClock(const TManualClock&) = delete;
    TManualClock& operator=(const TManualClock&) = delete;

    std::uint64_t Now() const { return now_; }
    // Moves the clock on by `ms`, running every callback that falls due on the way (the clock
    // reads the callback's due time while it runs); callbacks scheduled by them run too when
    // they fall due before the end.
    void Advance(std::uint64_t ms);

    // Runs `callback` when the clock reaches `due`; the answer names it for Cancel.
    using Callback = std::function<void()>;
    std::uint64_t Schedule(std::uint64_t due, Callback callback);
    void Cancel(std::uint64_t id);
    std::size_t PendingCount() const { return pending_.size(); }

private:
    struct Pending {
        std::uint64_t id;
        std::uint64_t due;
        Callback callback;
    };
    std::uint64_t now_;
    std::uint64_t nextId_ = 1;
    std::vector<Pending> pending_;
    TManualClock* previous_;
};
// The installed manual clock, none normally.
TManualClock* CurrentManualClock();

// Pauses the thread; does nothing while sleeping is switched off (tests).
void Sleep(std::uint32_t ms);
void SetSleepEnabled(bool enabled);

// The screen in pixels: the size set (by a test), else the one the screen source gives (the
// window layer installs one for the toolkit's primary screen), else 1920 x 1080. Sizes below 1
// restore the default.
std::int32_t ScreenWidth();
std::int32_t ScreenHeight();
void SetScreenSize(std::int32_t width, std::int32_t height);
// Writes the screen's size, or leaves it and returns false when there is no screen to ask.
using ScreenSource = bool (*)(std::int32_t& width, std::int32_t& height);
void SetScreenSource(ScreenSource source);

// The process-wide random generator (a 32-bit linear congruential generator: seed := seed *
// 134775813 + 1). RandSeed may be set to repeat a sequence.
extern std::int32_t RandSeed;
void Randomize();                       // seeds from the clock
std::int32_t Random(std::int32_t range);  // 0 <= result < range; 0 when range <= 0
double Random();                        // 0 <= result < 1

// Opens an address (web page, mail, file) with its default handler. Without a handler installed
// (headless runs, tests) the address is only recorded and false returned. The handler must not
// wait for the program it starts.
using ShellOpenHandler = std::function<bool(const AnsiString& address)>;
void SetShellOpenHandler(ShellOpenHandler handler);  // empty: back to recording
bool ShellOpen(std::string_view address);
// The addresses recorded while no handler was installed (the latest 100), oldest first.
std::vector<AnsiString> RecordedShellOpens();
void ClearRecordedShellOpens();

// Starts `program` (looked up in PATH) with `args` as its arguments, without a shell: nothing in
// an argument is interpreted. Returns at once; the child is reaped in the background, so a
// program that keeps running blocks nothing. False when it could not be started.
bool SpawnDetached(const char* program, const std::vector<AnsiString>& args);

// Lets the application handle its pending messages and events (the window layer installs it;
// nothing happens without it). Called by MsgBox after every box.
using ProcessMessagesHook = void (*)();
void SetProcessMessagesHook(ProcessMessagesHook hook);
void ProcessPendingMessages();

}  // namespace vyn
