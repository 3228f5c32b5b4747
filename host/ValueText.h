#pragma once
// How the host prints values: numbers in their shortest exact form, True/False, "quoted text"
// (a quote doubled), Empty, Null, Nothing (a null object), <IName> for an object (its default
// interface), Error 0x... for an error code, a record as {Field: value, ...} and an array as
// [1, 2.5]. Text is UTF-8.
#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/variant.h"

namespace vynhost {

std::string ValueText(const vyn::com::VARIANT& v);
// As ValueText, but an object whose interface has a Name property (a text without arguments)
// prints its name too: <IZLTheme "countries">. An object whose Name fails prints as ValueText.
// Events print their arguments so, which tells the themes of FindObject apart.
std::string NamedValueText(const vyn::com::VARIANT& v);
// What a failed call says: the exception's description (DISP_E_EXCEPTION, whose code then
// stands for the call's), else the thread's error information (taken), else the code's text;
// line breaks become blanks. `code` (may be null) receives the code that stands for the call.
std::string FailureText(vyn::com::HRESULT hr, const vyn::com::EXCEPINFO* excep = nullptr,
                        vyn::com::HRESULT* code = nullptr);
// A wide text in UTF-8 and back, every character kept: scripts, the terminal and the control's
// strings meet with no code page between (the control converts its own texts at its interface).
std::string Utf8(std::u16string_view s);
std::u16string Wide(std::string_view utf8);
// "0x8000FFFF" style.
std::string HexCode(vyn::com::HRESULT hr);

}  // namespace vynhost
