/*
 * Turns COM values into the one-line text that script output uses, and turns failures into a code
 * and a description. AnyValueText switches on the variant's type. It follows a variant reference
 * one level, flattens arrays to numbers, writes objects as their interface name (with their Name
 * property when asked), and writes records field by field. FailureText takes its description from
 * the exception information, then from the thread's error information, then from the code's
 * generic text, and keeps it on one line.
 */
#include "ValueText.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/com/errorinfo.h"
#include "platform/core/ansi.h"

namespace vynhost {

using namespace vyn::com;

namespace {

std::string Quoted(std::u16string_view s) {
    std::string out = "\"";
    for (char c : Utf8(s)) {
        // Quotes are doubled as in the script's string syntax, so say "hi" becomes "say ""hi""".
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

// The object's default interface description; null when it gives none. `keep` holds the type
// information the description belongs to.
const InterfaceDesc* ObjectDesc(IUnknown* unk, ComPtr<IDispatch>* disp, ComPtr<ITypeInfo>* keep) {
    const InterfaceDesc* desc = nullptr;
    // A description without a name is treated as none, and the object prints as <object>.
    if (SUCCEEDED(unk->QueryInterface(IDispatch::iid, disp->putVoid())) && *disp &&
        SUCCEEDED((*disp)->GetTypeInfo(0, kDefaultLcid, keep->put())) && *keep &&
        SUCCEEDED((*keep)->GetInterfaceDesc(&desc)) && desc && desc->name)
        return desc;
    return nullptr;
}

std::string ObjectText(IUnknown* unk, bool named) {
    if (!unk) return "Nothing";
    ComPtr<IDispatch> disp;
    ComPtr<ITypeInfo> info;
    const InterfaceDesc* desc = ObjectDesc(unk, &disp, &info);
    if (!desc) return "<object>";
    std::string text = std::string("<") + desc->name;
    // Only a Name the interface declares as a text property without arguments is asked for.
    const std::optional<DISPID> id = named ? desc->dispidOf(std::string_view("Name")) : std::nullopt;
    const MemberDesc* m = id ? desc->find(*id, InvokeKind::Get) : nullptr;
    if (m && m->argCount() == 0 && m->retval() && m->retval()->vt == VT_BSTR) {
        Variant name;
        if (SUCCEEDED(InvokeDispatch(disp.get(), *id, DISPATCH_PROPERTYGET, {}, &name)) && name.vt == VT_BSTR)
            text += " " + Quoted(name.text());
        else
            SetErrorInfo(0, nullptr);  // a theme that is gone: its error is not the caller's
    }
    return text + ">";
}

std::string RecordText(const RecordInfo* info, const void* rec) {
    if (!info || !rec) return "Nothing";
    std::string out = "{";
    const auto* base = static_cast<const unsigned char*>(rec);
    bool first = true;
    for (const RecordField& f : info->fields) {
        if (f.vt == VT_VOID) continue;  // a pointer into the library's memory says nothing here
        if (!first) out += ", ";
        first = false;
        out += f.name;
        out += ": ";
        VARIANT v;
        switch (f.vt) {
        // Each field is copied out of the record's bytes at its offset with memcpy, which assumes
        // neither alignment nor a type at that address.
        case VT_I2: v.vt = VT_I2; std::memcpy(&v.iVal, base + f.offset, sizeof v.iVal); break;
        case VT_I4: v.vt = VT_I4; std::memcpy(&v.lVal, base + f.offset, sizeof v.lVal); break;
        case VT_R8: v.vt = VT_R8; std::memcpy(&v.dblVal, base + f.offset, sizeof v.dblVal); break;
        case VT_BOOL: v.vt = VT_BOOL; std::memcpy(&v.boolVal, base + f.offset, sizeof v.boolVal); break;
        case VT_BSTR: v.vt = VT_BSTR; std::memcpy(&v.bstrVal, base + f.offset, sizeof v.bstrVal); break;
        default: break;
        }
        out += ValueText(v);  // borrowed: v is not cleared
    }
    return out + "}";
}

std::string AnyValueText(const VARIANT& in, bool named) {
    const VARIANT* v = &in;
    // A reference to a variant is followed once. A null reference prints Nothing.
    if (v->vt == (VT_BYREF | VT_VARIANT)) {
        if (!v->pvarVal) return "Nothing";
        v = v->pvarVal;
    }
    const bool ref = (v->vt & VT_BYREF) != 0;
    const VARTYPE type = v->vt & ~VT_BYREF;
    // A by-reference value with a null pointer prints Nothing instead of being read.
    if (ref && !v->piVal) return "Nothing";
    // Arrays of any number type are flattened to doubles, and each element is printed as a VT_R8.
    // A by-reference array falls to the default case and prints "?".
    if (!ref && (type & VT_ARRAY)) {
        std::vector<double> numbers;
        if (FAILED(ArrayNumbers(*v, numbers))) return "?";
        std::string out = "[";
        for (std::size_t i = 0; i < numbers.size(); ++i) out += (i ? ", " : "") + AnyValueText(Variant(numbers[i]), false);
        return out + "]";
    }
    switch (type) {
    case VT_EMPTY: return "Empty";
    case VT_NULL: return "Null";
    case VT_I2: return std::to_string(ref ? *v->piVal : v->iVal);
    case VT_I4: return std::to_string(ref ? *v->plVal : v->lVal);
    case VT_R4:
    case VT_R8: {
        Variant t;
        // Floating values take the text of the standard conversion to BSTR, and a failed
        // conversion prints "?".
        if (FAILED(VariantChangeType(&t, v, 0, VT_BSTR))) return "?";
        return Utf8(t.text());
    }
    case VT_BOOL: return (ref ? *v->pboolVal : v->boolVal) ? "True" : "False";
    case VT_BSTR: return Quoted(BstrView(ref ? *v->pbstrVal : v->bstrVal));
    case VT_ERROR: return "Error " + HexCode(ref ? *v->pscode : v->scode);
    case VT_DISPATCH:
    case VT_UNKNOWN: return ObjectText(ref ? *v->ppunkVal : v->punkVal, named);
    case VT_RECORD: return RecordText(v->record.pRecInfo, v->record.pvRecord);
    default: return "?";
    }
}

}  // namespace

std::string Utf8(std::u16string_view s) { return vyn::WideToUtf8(s); }
std::u16string Wide(std::string_view utf8) { return vyn::Utf8ToWide(utf8); }

std::string HexCode(HRESULT hr) {
    char buf[16];
    // The cast to unsigned makes a failure code print as eight hex digits, not as a negative
    // number.
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
    return buf;
}

std::string FailureText(HRESULT hr, const EXCEPINFO* excep, HRESULT* code) {
    HRESULT c = hr;
    std::string text;
    // Only DISP_E_EXCEPTION fills excep. A nonzero scode there replaces hr as the code reported.
    if (hr == DISP_E_EXCEPTION && excep) {
        if (excep->scode) c = excep->scode;
        text = Utf8(BstrView(excep->bstrDescription));
    }
    ComPtr<IErrorInfo> info;
    // The thread's error information is used only when excep gave no text. Fetching it also clears
    // it, as GetErrorInfo does.
    if (GetErrorInfo(0, info.put()) == S_OK && info && text.empty()) {
        Bstr d;
        if (SUCCEEDED(info->GetDescription(d.put()))) text = Utf8(d.view());
    }
    if (text.empty()) text = ResultText(c);
    // Line breaks become spaces so that each error stays on a single output line.
    for (char& ch : text)
        if (ch == '\n' || ch == '\r') ch = ' ';
    if (code) *code = c;
    return text;
}

std::string ValueText(const VARIANT& v) { return AnyValueText(v, false); }
std::string NamedValueText(const VARIANT& v) { return AnyValueText(v, true); }

}  // namespace vynhost
