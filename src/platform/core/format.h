#pragma once
// Text formatting of numbers, the same on every machine: the decimal point is always '.', whatever
// the locale, and patterns are interpreted by our own code (a pattern from a host or a file never
// reaches printf).
//
// Format(pattern, args...) follows the Delphi rules. A conversion is
//     '%' ['-'] [width | '*'] ['.' (precision | '*')] type
// with type (upper or lower case) one of:
//     d   decimal integer; precision = minimum number of digits (zero-padded after the sign)
//     u   the same, unsigned (a negative 32-bit value reads as its 32-bit unsigned twin)
//     x   hexadecimal, upper-case digits (as %X; Delphi's %x is upper case too); precision = minimum digits
//     f   fixed: precision decimals (default 2)
//     e   scientific "d.dddE+ddd": precision significant digits (default 15), exponent of at least 3 digits
//     g   general: the shorter of fixed and scientific, precision significant digits (default 15),
//         trailing zeros dropped; scientific when the number has more integer digits than the precision
//         or is below 0.00001; the exponent is written "E-ddd" or "Eddd" (no '+')
//     s   text or one character; precision = at most that many characters
//     %%  a percent sign
// Width pads with blanks on the left ('-': on the right); '*' takes the width or precision from the
// next argument, which must be an integer from 0 up.
//
// Reals are rounded as Delphi does: the value is first taken to 18 significant decimal digits,
// which are then rounded half away from zero (so "%.2f" of 0.125 is "0.13", of 2.675 is "2.67").
// A value that rounds to zero is written without a minus sign. NaN and infinities are written "NAN",
// "INF" and "-INF" by every real conversion (precision ignored, width applied). Float precision is
// limited to 18 (more is taken as 18).
//
// Arguments are integers (any width; bool and enums are refused at compile time), reals, texts
// (AnsiString, string_view, C strings) and single characters. An integer given to a real conversion,
// a real to %d, a text to a number conversion, a missing argument, an unknown conversion, a width or
// precision above kMaxFormatWidth or a pattern ending inside a conversion raises EConvertError.
// Surplus arguments are ignored.
#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/ansi.h"
#include "platform/core/exceptions.h"

namespace vyn {

// Larger widths or precisions are refused, so that a pattern from outside cannot ask for a huge text.
constexpr int kMaxFormatWidth = 4096;

class FormatArg {
public:
    enum class Kind : std::uint8_t { Int, Float, Text, Char };

    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    FormatArg(T v)  // NOLINT(google-explicit-constructor): built from Format's argument list
        : kind_(Kind::Int),
          wide_(sizeof(T) > 4),
          unsigned_(std::unsigned_integral<T>),
          int_(static_cast<std::int64_t>(v)) {}
    template <std::floating_point T>
    FormatArg(T v) : kind_(Kind::Float), float_(static_cast<double>(v)) {}
    FormatArg(char c) : kind_(Kind::Char), char_(c) {}
    FormatArg(std::string_view s) : kind_(Kind::Text), text_(s) {}
    FormatArg(const std::string& s) : kind_(Kind::Text), text_(s) {}
    FormatArg(const char* s) : kind_(Kind::Text), text_(s ? std::string_view(s) : std::string_view()) {}
    FormatArg(bool) = delete;
    FormatArg(std::nullptr_t) = delete;

    Kind kind() const { return kind_; }
    // Integer value; for unsigned 64-bit sources the bits of the value.
    std::int64_t asInt() const { return int_; }
    // The value as %u and %x see it: 32-bit sources as 32-bit unsigned, wider ones as 64-bit.
    std::uint64_t asUnsigned() const {
        return wide_ ? static_cast<std::uint64_t>(int_) : std::uint64_t(static_cast<std::uint32_t>(int_));
    }
    bool isUnsignedSource() const { return unsigned_; }
    bool isWide() const { return wide_; }
    double asFloat() const { return float_; }
    std::string_view asText() const { return text_; }
    char asChar() const { return char_; }

private:
    Kind kind_;
    bool wide_ = false;
    bool unsigned_ = false;
    std::int64_t int_ = 0;
    double float_ = 0;
    std::string_view text_;  // not owned: FormatArg lives only for one Format call
    char char_ = 0;
};

// The pattern applied to a list of arguments (Format's worker).
AnsiString FormatList(std::string_view pattern, std::span<const FormatArg> args);

template <class... A>
AnsiString Format(std::string_view pattern, const A&... args) {
    const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
    return FormatList(pattern, list);
}

// Delphi's general format with 15 significant digits: "0.1", "100", "1E15", "1.5E-10", "-2.25".
// NaN and infinities as "NAN", "INF", "-INF".
AnsiString FloatToStr(double v);

AnsiString IntToStr(std::int64_t v);

// Upper-case hexadecimal with at least `digits` digits (zero-padded; at most 16 are meaningful).
// Negative values show their two's complement at the width of their type: IntToHex(-1, 2) is
// "FFFFFFFF" for an int, 16 F's for a 64-bit value.
AnsiString IntToHexBits(std::uint64_t bits, int digits);
template <std::integral T>
    requires(!std::same_as<T, bool>)
AnsiString IntToHex(T v, int digits) {
    if constexpr (sizeof(T) <= 4)
        return IntToHexBits(static_cast<std::uint32_t>(v), digits);
    else
        return IntToHexBits(static_cast<std::uint64_t>(v), digits);
}

}  // namespace vyn
