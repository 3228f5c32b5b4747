// The timer on the test clock: its first firing one interval after the start, the next ones from
// each firing, a new interval, stopping, and the tick count the clock gives while it lives.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/system.h"
#include "platform/win/timer.h"

namespace vyn {
namespace {

TEST(ManualClock, TickCountReadsTheClockWhileItLives) {
    {
        TManualClock clock(5000);
        EXPECT_EQ(GetTickCount64(), 5000u);
        clock.Advance(250);
        EXPECT_EQ(GetTickCount(), 5250u);
        EXPECT_EQ(CurrentManualClock(), &clock);
    }
    EXPECT_EQ(CurrentManualClock(), nullptr);
    EXPECT_GT(GetTickCount64(), 0u);
}

TEST(ManualClock, CallbacksRunInTimeOrderAtTheirTime) {
    TManualClock clock(0);
    std::vector<std::uint64_t> seen;
    clock.Schedule(30, [&] { seen.push_back(GetTickCount64()); });
    const std::uint64_t dropped = clock.Schedule(20, [&] { seen.push_back(999); });
    clock.Schedule(10, [&] {
        seen.push_back(GetTickCount64());
        clock.Schedule(15, [&] { seen.push_back(GetTickCount64()); });  // falls due on the way
    });
    clock.Cancel(dropped);
    clock.Advance(100);
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{10, 15, 30}));
    EXPECT_EQ(clock.Now(), 100u);
    EXPECT_EQ(clock.PendingCount(), 0u);
}

TEST(TimerOnTheClock, FiresEveryIntervalUntilStopped) {
    TManualClock clock(0);
    TTimer timer;
    std::vector<std::uint64_t> fired;
    timer.OnTimer = [&] {
        fired.push_back(GetTickCount64());
        if (fired.size() == 1) timer.SetInterval(100);  // the next period counts from now
    };
    timer.SetInterval(400);
    timer.SetEnabled(true);
    clock.Advance(399);
    EXPECT_TRUE(fired.empty());
    clock.Advance(301);
    EXPECT_EQ(fired, (std::vector<std::uint64_t>{400, 500, 600, 700}));
    timer.SetEnabled(false);
    clock.Advance(1000);
    EXPECT_EQ(fired.size(), 4u);
    EXPECT_EQ(clock.PendingCount(), 0u);
}

TEST(TimerOnTheClock, DestroyedTimerLeavesNothingBehind) {
    TManualClock clock(0);
    int fired = 0;
    {
        TTimer timer;
        timer.OnTimer = [&] { ++fired; };
        timer.SetInterval(10);
        timer.SetEnabled(true);
    }
    clock.Advance(100);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(clock.PendingCount(), 0u);
}

}  // namespace
}  // namespace vyn
