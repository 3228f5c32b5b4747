#include "ValueText.h"

#include <cstdio>
#include <cstring>

#include "platform/com/dispatch.h"
#include "platform/core/ansi.h"

namespace vynhost {

using namespace vyn::com;

namespace {

std::string Quoted(std::u16string_view s) {
    std::string out = "\"";
    for (char c : Utf8(s)) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

std::string ObjectText(IUnknown* unk) {
    if (!unk) return "Nothing";
    ComPtr<IDispatch> disp;
    if (SUCCEEDED(unk->QueryInterface(IDispatch::iid, disp.putVoid())) && disp) {
        ComPtr<ITypeInfo> info;
        const InterfaceDesc* desc = nullptr;
        if (SUCCEEDED(disp->GetTypeInfo(0, kDefaultLcid, info.put())) && info &&
            SUCCEEDED(info->GetInterfaceDesc(&desc)) && desc && desc->name)
            return std::string("<") + desc->name + ">";
    }
    return "<object>";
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

}  // namespace

std::string Utf8(std::u16string_view s) { return vyn::AnsiToUtf8(vyn::WideToAnsi(s)); }
std::u16string Wide(std::string_view utf8) { return vyn::AnsiToWide(vyn::Utf8ToAnsi(utf8)); }

std::string HexCode(HRESULT hr) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
    return buf;
}

std::string ValueText(const VARIANT& in) {
    const VARIANT* v = &in;
    if (v->vt == (VT_BYREF | VT_VARIANT)) {
        if (!v->pvarVal) return "Nothing";
        v = v->pvarVal;
    }
    const bool ref = (v->vt & VT_BYREF) != 0;
    const VARTYPE type = v->vt & ~VT_BYREF;
    if (ref && !v->piVal) return "Nothing";
    switch (type) {
    case VT_EMPTY: return "Empty";
    case VT_NULL: return "Null";
    case VT_I2: return std::to_string(ref ? *v->piVal : v->iVal);
    case VT_I4: return std::to_string(ref ? *v->plVal : v->lVal);
    case VT_R4:
    case VT_R8: {
        Variant t;
        if (FAILED(VariantChangeType(&t, v, 0, VT_BSTR))) return "?";
        return Utf8(t.text());
    }
    case VT_BOOL: return (ref ? *v->pboolVal : v->boolVal) ? "True" : "False";
    case VT_BSTR: return Quoted(BstrView(ref ? *v->pbstrVal : v->bstrVal));
    case VT_ERROR: return "Error " + HexCode(ref ? *v->pscode : v->scode);
    case VT_DISPATCH:
    case VT_UNKNOWN: return ObjectText(ref ? *v->ppunkVal : v->punkVal);
    case VT_RECORD: return RecordText(v->record.pRecInfo, v->record.pvRecord);
    default: return "?";
    }
}

}  // namespace vynhost
