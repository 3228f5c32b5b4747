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

// File names cross between UTF-16 and UTF-8 whole, whatever the code page: every character of
// the basic plane and beyond it comes back; what is no character becomes U+FFFD.
TEST(Ansi, FileNamesKeepEveryCharacterBetweenUtf16AndUtf8) {
    const std::u16string names[] = {u"C:\\maps\\\u57CE\u5E02.shp", u"map \U0001F5FA.mif", u"Z\u00FCrich \u20AC.zxf", u""};
    for (const std::u16string& n : names) EXPECT_EQ(Utf8ToWide(WideToUtf8(n)), n);
    EXPECT_EQ(WideToUtf8(u"\u57CE"), "\xE5\x9F\x8E");
    EXPECT_EQ(WideToUtf8(u"\U0001F5FA"), "\xF0\x9F\x97\xBA");
    EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800)) + u"a"), "\xEF\xBF\xBD" "a");  // unpaired
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x97\xBA"), u"\U0001F5FA");
    EXPECT_EQ(Utf8ToWide("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(Utf8ToWide("\xC0\x80"), u"\uFFFD\uFFFD");        // overlong
    EXPECT_EQ(Utf8ToWide("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // a surrogate written out
    EXPECT_EQ(Utf8ToWide("\xE5\x9F"), u"\uFFFD\uFFFD");        // cut short
}
