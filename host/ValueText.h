#pragma once
// How the host prints values: numbers in their shortest exact form, True/False, "quoted text"
// (a quote doubled), Empty, Null, Nothing (a null object), <IName> for an object (its default
// interface), Error 0x... for an error code, and a record as {Field: value, ...}. Text is UTF-8.
#include <string>

#include "platform/com/variant.h"

namespace vynhost {

std::string ValueText(const vyn::com::VARIANT& v);
// A wide text in UTF-8 (through the engine's code page, which is what the control holds).
std::string Utf8(std::u16string_view s);
std::u16string Wide(std::string_view utf8);
// "0x8000FFFF" style.
std::string HexCode(vyn::com::HRESULT hr);

}  // namespace vynhost
