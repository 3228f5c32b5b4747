#pragma once
// Scalar types of the automation layer. Wide text is UTF-16 (char16_t): wchar_t is 32 bits here.
#include <cstdint>

namespace vyn::com {

using HRESULT = std::int32_t;
using DISPID = std::int32_t;
using LCID = std::uint32_t;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;  // true is -1, false 0; any non-zero value reads as true
using OLE_COLOR = std::uint32_t;    // $00BBGGRR, stored without translation
using BSTR = char16_t*;             // length-prefixed UTF-16, see bstr.h

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr VARIANT_BOOL ToVariantBool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }
constexpr bool FromVariantBool(VARIANT_BOOL b) { return b != 0; }

constexpr LCID kDefaultLcid = 0x409;

}  // namespace vyn::com
