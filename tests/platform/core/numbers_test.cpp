/*
 * Checks the readers that turn text into numbers. Val reads a 32-bit integer or a double and
 * reports through a code: 0 on success, otherwise the value is set to 0. In the cases shown, a
 * failing code is the one-based position of the first character that could not be read, the length
 * plus one when the text ends too soon, and 1 when the number is out of range. StrToIntDef and
 * StrToFloatDef return a default whenever Val would fail. One test builds thousands of short
 * decimal texts and requires Val to match std::from_chars bit for bit.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <string>

#include "platform/core/numbers.h"

using namespace vyn;

TEST(Numbers, IntegerVal) {
    struct Case { std::string text; std::int32_t value; int code; };
    // Hexadecimal takes a '$', 'x' or '0x' prefix and may wrap into the sign bit, so $FFFFFFFF
    // reads as -1, while a decimal must fit in int32. Leading spaces are skipped but a tab is not,
    // and trailing characters, a space or an embedded NUL included, fail at their position.
    const Case cases[] = {
        {"42", 42, 0},          {"  -17", -17, 0},     {"+5", 5, 0},
        {"$ff", 255, 0},        {"xFF", 255, 0},       {"0x1A", 26, 0},    {"-$10", -16, 0},
        {"$FFFFFFFF", -1, 0},   {"$8000000F", std::int32_t(0x8000000F), 0},
        {"2147483647", 2147483647, 0}, {"-2147483648", -2147483647 - 1, 0},
        {"", 0, 1},             {"   ", 0, 4},         {"-", 0, 2},        {"$", 0, 2},
        {"12abc", 0, 3},        {"12 ", 0, 3},         {"abc", 0, 1},      {"1.5", 0, 2},
        {"2147483648", 0, 1},   {"-2147483649", 0, 1}, {"$100000000", 0, 1},
        {"99999999999999999999999", 0, 1}, {"\t5", 0, 1}, {std::string("1\0" "2", 3), 0, 2},
    };
    for (const Case& c : cases) {
        // Starting from 99 and -1 shows that Val writes both outputs on every path, the value
        // becoming 0 on every failure.
        std::int32_t v = 99;
        int code = -1;
        Val(c.text, v, code);
        EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        EXPECT_EQ(code, c.code) << '"' << c.text << '"';
    }
}

TEST(Numbers, RealVal) {
    struct Case { std::string text; double value; int code; };
    // A real may lack its integer part or its fraction but not both. Underflow reads as 0 with
    // code 0, while overflow, inf, NaN and hex floats fail.
    const Case cases[] = {
        {"-0.5", -0.5, 0},  {"1e3", 1000, 0},   {"  2.5E-2", 0.025, 0}, {"+7", 7, 0},
        {".5", 0.5, 0},     {"5.", 5, 0},       {"1e-999", 0, 0},       {"0.000001e-400", 0, 0},
        {"abc", 0, 1},      {"", 0, 1},         {".", 0, 2},            {"1e", 0, 3},
        {"1e+", 0, 4},      {"1,5", 0, 2},      {"1.5 ", 0, 4},         {"1.5mi", 0, 4},
        {"inf", 0, 1},      {"NAN", 0, 1},      {"0x1p3", 0, 2},        {"1e999", 0, 1},
        {"-123456789012345678901234567890e300", 0, 1}, {"123.456e-2", 1.23456, 0},
    };
    for (const Case& c : cases) {
        double v = 99;
        int code = -1;
        Val(c.text, v, code);
        EXPECT_DOUBLE_EQ(v, c.value) << '"' << c.text << '"';
        EXPECT_EQ(code, c.code) << '"' << c.text << '"';
        // No input leaves an infinity or a NaN in the output.
        EXPECT_TRUE(std::isfinite(v));
    }
}

// Reals of few digits are read without the general reader: bit for bit what it gives, the sign
// of zero included, for every count of digits either side of the point up to where the short
// way stops (19 digits, 2^53, 22 decimals) and past it.
TEST(Numbers, ShortRealsReadBitForBitAsTheGeneralReader) {
    // A fixed seed for a shift-and-xor generator, so every run builds the same texts and a failure
    // can be repeated.
    std::uint64_t seed = 88172645463325252ull;
    auto next = [&] {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return seed;
    };
    int checked = 0;
    for (int intDigits = 0; intDigits <= 20; ++intDigits)
        for (int fracDigits = 0; fracDigits <= 24; ++fracDigits)
            for (int k = 0; k < 40; ++k) {
                // A text with no digits at all is no number, so it is skipped.
                if (intDigits + fracDigits == 0) continue;
                // About half the texts get '-', and a quarter of the rest get an explicit '+'.
                std::string text = next() % 2 ? "-" : (next() % 4 ? "" : "+");
                // With k 0 the integer digits are all zeros, and with k 1 the fraction digits are
                // all nines; the other 38 draws of k are random.
                for (int d = 0; d < intDigits; ++d) text += char('0' + (k == 0 ? 0 : next() % 10));
                // With no fraction digits the point is still added half the time, giving texts
                // such as "5.".
                if (fracDigits || next() % 2) text += '.';
                for (int d = 0; d < fracDigits; ++d) text += char('0' + (k == 1 ? 9 : next() % 10));
                double want = 0;
                // from_chars accepts no leading '+', so the reference read skips it, while Val
                // gets the whole text.
                const char* first = text.data() + (text[0] == '+');
                const auto r = std::from_chars(first, text.data() + text.size(), want, std::chars_format::general);
                ASSERT_EQ(r.ec, std::errc()) << text;
                double got = 99;
                int code = -1;
                Val(text, got, code);
                ASSERT_EQ(code, 0) << text;
                // The values are compared as bits so that -0.0 and 0.0 count as different.
                ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << text;
                ++checked;
            }
    // 21 integer lengths times 25 fraction lengths times 40 draws, less the 40 empty texts, gives
    // 20960 checks.
    EXPECT_GT(checked, 20000);
}

TEST(Numbers, FieldsThatHoldNoNumberReadAsDefault) {
    // As with Val, leading spaces are skipped and trailing letters fail; for reals, overflow also
    // falls back to the default.
    EXPECT_EQ(StrToIntDef(""), 0);
    EXPECT_EQ(StrToIntDef("12abc"), 0);
    EXPECT_EQ(StrToIntDef(" 12"), 12);
    EXPECT_EQ(StrToIntDef("x", -1), -1);
    EXPECT_EQ(StrToFloatDef("abc"), 0.0);
    EXPECT_EQ(StrToFloatDef("1e999"), 0.0);
    EXPECT_EQ(StrToFloatDef("1e3"), 1000.0);
}
