#include "platform/core/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace vyn {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::size_t SkipBlanks(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return i;
}

int Fail(std::size_t index) { return int(index) + 1; }

}  // namespace

void Val(std::string_view s, std::int32_t& value, int& code) {
    value = 0;
    std::size_t i = SkipBlanks(s);
    const std::size_t start = i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';

    bool hex = false;
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= s.size()) {
        code = Fail(i);
        return;
    }
    std::uint64_t v = 0;
    const std::uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 2147483648u : 2147483647u);
    for (; i < s.size(); ++i) {
        const int d = hex ? HexDigit(s[i]) : (IsDigit(s[i]) ? s[i] - '0' : -1);
        if (d < 0) {
            code = Fail(i);
            return;
        }
        v = v * (hex ? 16 : 10) + std::uint64_t(d);
        if (v > limit) {
            code = Fail(start);
            return;
        }
    }
    std::uint32_t bits = std::uint32_t(v);
    if (negative) bits = 0u - bits;
    value = std::int32_t(bits);
    code = 0;
}

void Val(std::string_view s, double& value, int& code) {
    value = 0;
    std::size_t i = SkipBlanks(s);
    const std::size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t mantissa = i;
    std::size_t digits = 0, fractionDigits = 0;
    std::uint64_t m = 0;  // the digits as an integer, while they fit
    while (i < s.size() && IsDigit(s[i])) {
        if (digits < 19) m = m * 10 + std::uint64_t(s[i] - '0');
        ++i, ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            if (digits < 19) m = m * 10 + std::uint64_t(s[i] - '0');
            ++i, ++digits, ++fractionDigits;
        }
    }
    if (digits == 0) {
        code = Fail(i);
        return;
    }
    // The common case, a number of few digits and no exponent: the digits and the power of ten
    // are both exact doubles, so one division rounds as correctly as reading the text does.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (i == s.size() && digits <= 19 && m <= (std::uint64_t(1) << 53) && fractionDigits <= 22) {
        const double v = double(m) / kPowers[fractionDigits];
        value = s[start] == '-' ? -v : v;
        code = 0;
        return;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (i >= s.size() || !IsDigit(s[i])) {
            code = Fail(i);
            return;
        }
        while (i < s.size() && IsDigit(s[i])) ++i;
    }
    if (i != s.size()) {
        code = Fail(i);
        return;
    }
    // The text is now known to be a plain decimal real; from_chars reads it without any locale.
    const char* first = s.data() + start + (s[start] == '+');
    double v = 0;
    const auto r = std::from_chars(first, s.data() + s.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Too small for a double reads as 0; too large is an error. Decide by the decimal exponent
        // of the first significant digit (the E of d.ddd x 10^E) plus the written exponent.
        long long intDigits = 0, exp10 = 0;
        bool seenPoint = false, found = false;
        long long fraction = 0;
        std::size_t k = mantissa;
        for (; k < s.size() && s[k] != 'e' && s[k] != 'E'; ++k) {
            if (s[k] == '.') {
                seenPoint = true;
                continue;
            }
            if (!seenPoint) {
                ++intDigits;
                if (!found && s[k] != '0') found = true, exp10 = -intDigits;  // completed below
            } else {
                ++fraction;
                if (!found && s[k] != '0') found = true, exp10 = -fraction, intDigits = -1;
            }
        }
        if (intDigits >= 0) exp10 += intDigits;  // first digit in the integer part: count the rest
        long long e = 0;
        if (k < s.size()) {
            ++k;
            bool eneg = false;
            if (s[k] == '+' || s[k] == '-') eneg = s[k++] == '-';
            for (; k < s.size(); ++k) e = std::min(e * 10 + (s[k] - '0'), 100000000LL);
            if (eneg) e = -e;
        }
        if (exp10 + e < 0) {
            value = 0;
            code = 0;
        } else {
            code = Fail(start);
        }
        return;
    }
    if (r.ec != std::errc() || !std::isfinite(v)) {
        code = Fail(start);
        return;
    }
    value = v;
    code = 0;
}

double StrToFloatDef(std::string_view text, double def) {
    double v;
    int code;
    Val(text, v, code);
    return code == 0 ? v : def;
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t def) {
    std::int32_t v;
    int code;
    Val(text, v, code);
    return code == 0 ? v : def;
}

}  // namespace vyn
