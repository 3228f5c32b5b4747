/*
 * Checks the system helpers: a millisecond tick count, a Sleep that tests can switch off, a screen
 * size with a default and overrides, a pseudo-random generator whose state is the global RandSeed,
 * and ShellOpen, which records the targets it gets when no handler is set. The tests that change
 * sleep, the screen size or the shell handler set them back at the end, so later tests see the
 * defaults.
 */
#include <gtest/gtest.h>

#include "platform/core/system.h"

using namespace vyn;

TEST(System, TickCountIsMonotonicMilliseconds) {
    SetSleepEnabled(true);
    const std::uint64_t a = GetTickCount64();
    Sleep(20);
    const std::uint64_t b = GetTickCount64();
    // The bounds leave one millisecond below the request and a wide margin above it.
    EXPECT_GE(b - a, 19u);
    EXPECT_LT(b - a, 2000u);
    SetSleepEnabled(false);
    const std::uint64_t c = GetTickCount64();
    Sleep(5000);  // a no-op in tests
    EXPECT_LT(GetTickCount64() - c, 1000u);
    SetSleepEnabled(true);
}

TEST(System, ScreenSizeDefaultsAndOverrides) {
    // A size of 0 by 0 selects the default of 1920 by 1080.
    SetScreenSize(0, 0);
    EXPECT_EQ(ScreenWidth(), 1920);
    EXPECT_EQ(ScreenHeight(), 1080);
    SetScreenSize(640, 480);
    EXPECT_EQ(ScreenWidth(), 640);
    EXPECT_EQ(ScreenHeight(), 480);
    SetScreenSize(-5, 100);  // not a size: back to the default
    EXPECT_EQ(ScreenWidth(), 1920);
    SetScreenSize(0, 0);
}

TEST(System, RandomSequencesRepeatFromASeed) {
    // Setting RandSeed to the same value repeats the same sequence, and every value stays within 0
    // to 9.
    RandSeed = 42;
    std::int32_t first[20];
    for (auto& v : first) v = Random(10);
    RandSeed = 42;
    for (int i = 0; i < 20; ++i) {
        const std::int32_t v = Random(10);
        EXPECT_EQ(v, first[i]);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 10);
    }
    RandSeed = 0;
    EXPECT_EQ(Random(1000), 0);      // seed 1 after one step: (1 * 1000) >> 32
    EXPECT_EQ(RandSeed, 1);
    // A range of zero or below gives 0.
    EXPECT_EQ(Random(0), 0);
    EXPECT_EQ(Random(-3), 0);
    for (int i = 0; i < 100; ++i) {
        const double d = Random();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
}

TEST(System, ShellOpenRecordsWithoutAHandler) {
    ClearRecordedShellOpens();
    // With no handler set, ShellOpen returns false and adds the target to the list.
    EXPECT_FALSE(ShellOpen("http://example.invalid/"));
    ASSERT_EQ(RecordedShellOpens().size(), 1u);
    EXPECT_EQ(RecordedShellOpens()[0], "http://example.invalid/");
    AnsiString seen;
    SetShellOpenHandler([&](const AnsiString& a) { seen = a; return true; });
    EXPECT_TRUE(ShellOpen("mailto:x"));
    EXPECT_EQ(seen, "mailto:x");
    // While a handler was set, targets went to it and not to the list, which still holds one
    // entry.
    SetShellOpenHandler({});
    EXPECT_EQ(RecordedShellOpens().size(), 1u);
    ClearRecordedShellOpens();
}
