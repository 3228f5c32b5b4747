#pragma once
// Text to numbers, as Delphi's Val reads them, with '.' as the only decimal separator whatever the
// locale. Leading blanks (code 32) are skipped; nothing may follow the number, not even a blank.
//
//   integers  optional '+' or '-', then decimal digits, or hexadecimal digits after '$', 'x', 'X',
//             '0x' or '0X'. Decimal values must fit a signed 32-bit integer; hexadecimal ones may
//             use all 32 bits ("$FFFFFFFF" is -1), as colour values need. A sign before a
//             hexadecimal number negates it.
//   reals     optional sign, digits, optional '.' and digits (at least one digit in all), optional
//             exponent 'E'/'e', optional sign, at least one digit. "INF", "NAN" and hexadecimal
//             reals are not numbers. A value beyond the double range is an error, one too small
//             for it reads as 0, so a result is always finite.
//
// `code` is 0 on success; otherwise the 1-based position of the first character that cannot be
// read (length + 1 when the text ends where a digit is needed), or of the number's first character
// when the value is out of range. On failure the value is set to 0.
#include <cstdint>
#include <string_view>

namespace vyn {

void Val(std::string_view text, double& value, int& code);
void Val(std::string_view text, std::int32_t& value, int& code);

// The value of the text, or `def` when the text does not hold exactly one number
// (empty fields, "abc", "12abc", out of range): the engine's "no number reads as 0" rule.
double StrToFloatDef(std::string_view text, double def = 0.0);
std::int32_t StrToIntDef(std::string_view text, std::int32_t def = 0);

}  // namespace vyn
