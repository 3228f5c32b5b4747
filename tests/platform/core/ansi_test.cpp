#include <gtest/gtest.h>

#include "platform/core/ansi.h"

using namespace vyn;

TEST(Ansi, EveryByteSurvivesWideAndUtf8RoundTrips) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += char(b);
    EXPECT_EQ(WideToAnsi(AnsiToWide(all)), all);
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
}

TEST(Ansi, CodePageCharacters) {
    struct Case { std::string ansi; std::u16string wide; };
    const Case cases[] = {
        {"\x80", u"\u20AC"},    // euro sign
        {"\x9F", u"\u0178"},    // Y with diaeresis
        {"\xE9t\xE9", u"\u00E9t\u00E9"},
        {"?", u"\u4E2D"},       // not in the code page
        {"?", u"\U0001F600"},   // supplementary plane: one '?', not two
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WideToAnsi(c.wide), c.ansi);
    }
    EXPECT_EQ(AnsiToWide("\x80"), u"\u20AC");
    EXPECT_EQ(AnsiToUtf8("\x80"), "\xE2\x82\xAC");
}

TEST(Ansi, InvalidUtf8BecomesQuestionMarks) {
    EXPECT_EQ(Utf8ToAnsi("a\xC3"), "a?");        // truncated sequence
    EXPECT_EQ(Utf8ToAnsi("\xFF" "b"), "?b");
    EXPECT_EQ(Utf8ToAnsi("\xC3\xA9"), "\xE9");
}
