#pragma once
// The engine's 8-bit text is Windows-1252. Conversions to and from wide (UTF-16) strings and
// UTF-8 (file names, Qt) go through this one code page, whatever the user's locale.
#include <string>
#include <string_view>

namespace vyn {

using AnsiString = std::string;  // bytes in Windows-1252

// UTF-16 of 8-bit text. Bytes that the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to the C1 control of the same value, so that every byte survives a round trip.
std::u16string AnsiToWide(std::string_view s);

// 8-bit text of UTF-16; characters the code page cannot hold become '?'. Unpaired surrogates
// are treated as unmappable characters.
AnsiString WideToAnsi(std::u16string_view s);

// UTF-8 of 8-bit text and back (unmappable characters become '?'; invalid UTF-8 bytes too).
std::string AnsiToUtf8(std::string_view s);
AnsiString Utf8ToAnsi(std::string_view s);

// UTF-8 of UTF-16 and back, every character kept (file names cross this way). An unpaired
// surrogate, or a byte that is no part of a UTF-8 character, becomes U+FFFD.
std::string WideToUtf8(std::u16string_view s);
std::u16string Utf8ToWide(std::string_view s);

// The first `maxChars` characters of UTF-8 text (a byte that is no part of a character counts as
// one): a cut that never splits a character.
std::string_view Utf8Prefix(std::string_view s, std::size_t maxChars);

// The text with its ASCII letters in upper case and every other byte as it was: names, keywords
// and extensions are compared this way everywhere in the engine, whatever the locale.
AnsiString UpperAscii(std::string_view s);

}  // namespace vyn
