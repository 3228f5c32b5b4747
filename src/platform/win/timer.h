#pragma once
// TTimer: a repeating timer of the user-interface thread (the VCL's TTimer). It fires OnTimer every
// Interval milliseconds while enabled. Started while a TManualClock is installed (tests), it runs
// on that clock and fires only when the clock is advanced; otherwise on the event loop.
#include <cstdint>
#include <functional>
#include <memory>

namespace vyn {

class TTimer {
public:
    TTimer();
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    std::uint32_t Interval() const { return interval_; }
    // A new interval takes effect from now when the timer runs.
    void SetInterval(std::uint32_t ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);  // true starts counting from now

    std::function<void()> OnTimer;

private:
    struct Impl;
    void restart();
    void stop();
    void fire();

    std::unique_ptr<Impl> impl_;
    std::uint32_t interval_ = 1000;
    bool enabled_ = false;
};

}  // namespace vyn
