#pragma once
// 128-bit identifiers of classes, interfaces, records and libraries. The textual (registry) form
// is "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case hexadecimal digits.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vyn::com {

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    friend constexpr bool operator==(const GUID& a, const GUID& b) {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i]) return false;
        return true;
    }
};
using IID = GUID;
using CLSID = GUID;

constexpr GUID IID_NULL{};

namespace detail {
constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Parses the braced form; false on any deviation (length, braces, dashes, digits).
constexpr bool ParseGuid(std::string_view s, GUID& g) {
    if (s.size() != 38 || s.front() != '{' || s.back() != '}') return false;
    std::uint8_t bytes[16] = {};
    std::size_t pos = 1;
    for (int i = 0; i < 16; ++i) {
        if (pos == 9 || pos == 14 || pos == 19 || pos == 24) {
            if (s[pos] != '-') return false;
            ++pos;
        }
        const int hi = HexDigit(s[pos]), lo = HexDigit(s[pos + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = std::uint8_t(hi * 16 + lo);
        pos += 2;
    }
    g.Data1 = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
              (std::uint32_t(bytes[2]) << 8) | bytes[3];
    g.Data2 = std::uint16_t((bytes[4] << 8) | bytes[5]);
    g.Data3 = std::uint16_t((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
    return true;
}
}  // namespace detail

// A GUID from its braced text at compile time; malformed text does not compile.
consteval GUID GuidLiteral(std::string_view s) {
    GUID g;
    if (!detail::ParseGuid(s, g)) throw "malformed GUID literal";
    return g;
}

// The braced text of a GUID, upper case.
std::string GuidToString(const GUID& g);

// Parses the braced form (either case); nothing for malformed text.
std::optional<GUID> GuidFromString(std::string_view s);

}  // namespace vyn::com

template <>
struct std::hash<vyn::com::GUID> {
    std::size_t operator()(const vyn::com::GUID& g) const noexcept {
        std::size_t h = g.Data1 ^ (std::size_t(g.Data2) << 16) ^ (std::size_t(g.Data3) << 32);
        for (std::uint8_t b : g.Data4) h = h * 131 + b;
        return h;
    }
};
