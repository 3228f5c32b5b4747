/*
 * Implements the VARIANT operations and the owning Variant wrapper: validating type tags, reading
 * through by-reference values, converting between types, deep copying and clearing, and managing
 * record fields, shared blocks and vector arrays. VariantChangeType and VariantCopyInd first take
 * a non-owning view through Deref, build the result in a temporary through Convert or VariantCopy,
 * and clear dst only after that succeeds, so a failure leaves dst as it was. Records own their
 * BSTR fields and count references on their shared-pointer fields through a process-wide,
 * mutex-guarded map of block starts. Variant frees its contents through VariantClear and empties
 * itself through VariantInit after a move or detach, so each owned resource has exactly one
 * holder.
 */
#include "platform/com/variant.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"

namespace vyn::com {

namespace {

// Scalar tags a variant may hold directly; VT_VARIANT, VT_VOID and array tags are not among them.
bool ValidBaseType(VARTYPE t) {
    switch (t) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_BSTR:
    case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_UNKNOWN: case VT_RECORD:
    case VT_I1: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT: case VT_UINT:
        return true;
    default:
        return false;
    }
}

// Arrays are accepted only as VT_ARRAY|VT_I4 or VT_ARRAY|VT_R8, never by reference. By reference,
// VT_VARIANT is allowed though it is invalid alone, while VT_BYREF|VT_EMPTY and VT_BYREF|VT_NULL
// are rejected.
bool ValidType(VARTYPE vt) {
    if (vt == (VT_ARRAY | VT_I4) || vt == (VT_ARRAY | VT_R8)) return true;
    if (vt & VT_BYREF) {
        const VARTYPE base = vt & ~VT_BYREF;
        return base == VT_VARIANT || (ValidBaseType(base) && base != VT_EMPTY && base != VT_NULL);
    }
    return ValidBaseType(vt);
}

// A shallow, non-owning view of the value a variant holds or points to.
HRESULT Deref(const VARIANT& src, VARIANT& out, int depth = 0) {
    // A plain value is copied bit for bit, so `out` shares src's string, interface or record and
    // must never be cleared by the caller.
    if (!ValidType(src.vt)) return DISP_E_BADVARTYPE;
    if (!(src.vt & VT_BYREF)) {
        out = src;
        return S_OK;
    }
    const VARTYPE base = src.vt & ~VT_BYREF;
    // pvRecord occupies the union's first bytes, the same bytes as every by-reference pointer, so
    // this one test catches a null reference of any base type.
    if (src.record.pvRecord == nullptr) return DISP_E_TYPEMISMATCH;  // null reference
    // Starting from an empty variant leaves the union bytes that the case below does not write at
    // zero.
    out = VARIANT();
    out.vt = base;
    switch (base) {
    case VT_VARIANT:
        // A reference to a variant that itself refers to a variant goes no further.
        if (depth > 0 || src.pvarVal->vt == (VT_BYREF | VT_VARIANT)) return DISP_E_TYPEMISMATCH;
        // The recursive call validates the inner variant's tag; a reference to a plain I4 yields
        // that I4, and a reference to a by-reference I4 reads through its pointer at depth 1.
        return Deref(*src.pvarVal, out, depth + 1);
    case VT_I1: out.cVal = *src.pcVal; break;
    case VT_UI1: out.bVal = *src.pbVal; break;
    case VT_I2: out.iVal = *src.piVal; break;
    case VT_UI2: out.uiVal = *src.puiVal; break;
    case VT_I4: out.lVal = *src.plVal; break;
    case VT_UI4: out.ulVal = *src.pulVal; break;
    case VT_I8: out.llVal = *src.pllVal; break;
    case VT_UI8: out.ullVal = *src.pullVal; break;
    case VT_INT: out.intVal = *src.pintVal; break;
    case VT_UINT: out.uintVal = *src.puintVal; break;
    case VT_R4: out.fltVal = *src.pfltVal; break;
    case VT_R8: out.dblVal = *src.pdblVal; break;
    case VT_BOOL: out.boolVal = *src.pboolVal; break;
    case VT_ERROR: out.scode = *src.pscode; break;
    case VT_BSTR: out.bstrVal = *src.pbstrVal; break;
    case VT_UNKNOWN: out.punkVal = *src.ppunkVal; break;
    case VT_DISPATCH: out.pdispVal = *src.ppdispVal; break;
    // The view keeps the caller's record pointer under a plain VT_RECORD tag; callers that need
    // ownership copy it through Convert or VariantCopy.
    case VT_RECORD: out.record = src.record; break;
    default: return DISP_E_BADVARTYPE;
    }
    return S_OK;
}

// Halves to even, independent of the floating-point environment.
double RoundHalfEven(double x) {
    // Example: 2.5 gives 2, 3.5 gives 4, -2.5 has floor -3 (odd) and gives -2. An infinity gives d
    // = NaN, falls to the last line and stays infinite, so ToInteger's range test reports it.
    const double f = std::floor(x);
    const double d = x - f;
    if (d > 0.5) return f + 1;
    if (d < 0.5) return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

// Only space and tab count as blanks when trimming text.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Folds only ASCII A–Z on both sides, so "TRUE" matches "true" but other letters compare exactly.
bool EqualsNoCase(std::u16string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t c = a[i];
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        char d = b[i];
        if (d >= 'A' && d <= 'Z') d = char(d + 32);
        if (c != char16_t(d)) return false;
    }
    return true;
}

// Trims blanks and one leading '+', which from_chars does not accept; text over 400 characters or
// with any non-ASCII character is rejected before the narrowing copy. The whole text must parse: "
// 1e3 " gives 1000, "1,5" is a type mismatch and "1e400" is DISP_E_OVERFLOW.
HRESULT ParseNumber(std::u16string_view s, double& out) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    if (!s.empty() && s.front() == u'+') s.remove_prefix(1);
    if (s.empty() || s.size() > 400) return DISP_E_TYPEMISMATCH;
    std::string ascii;
    for (char16_t c : s) {
        if (c >= 0x80) return DISP_E_TYPEMISMATCH;
        ascii += char(c);
    }
    const char* end = ascii.data() + ascii.size();
    auto [p, ec] = std::from_chars(ascii.data(), end, out);
    if (ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
    if (ec != std::errc() || p != end) return DISP_E_TYPEMISMATCH;
    return S_OK;
}

// The numeric value of a plain (dereferenced) variant.
HRESULT NumberOf(const VARIANT& s, double& x) {
    switch (s.vt) {
    case VT_EMPTY: x = 0; return S_OK;
    case VT_I1: x = s.cVal; return S_OK;
    case VT_UI1: x = s.bVal; return S_OK;
    case VT_I2: x = s.iVal; return S_OK;
    case VT_UI2: x = s.uiVal; return S_OK;
    case VT_I4: x = s.lVal; return S_OK;
    case VT_UI4: x = s.ulVal; return S_OK;
    case VT_I8: x = double(s.llVal); return S_OK;
    case VT_UI8: x = double(s.ullVal); return S_OK;
    case VT_INT: x = s.intVal; return S_OK;
    case VT_UINT: x = s.uintVal; return S_OK;
    case VT_R4: x = s.fltVal; return S_OK;
    case VT_R8: x = s.dblVal; return S_OK;
    case VT_BOOL: x = s.boolVal ? -1 : 0; return S_OK;
    case VT_BSTR: return ParseNumber(BstrView(s.bstrVal), x);
    default: return DISP_E_TYPEMISMATCH;
    }
}

// NaN is an overflow; the bounds are checked inclusively after rounding. For VT_I2, 32767.5 rounds
// to 32768 and overflows, while 32766.5 rounds to 32766.
HRESULT ToInteger(double x, double lo, double hi, double& r) {
    if (std::isnan(x)) return DISP_E_OVERFLOW;
    r = RoundHalfEven(x);
    if (r < lo || r > hi) return DISP_E_OVERFLOW;
    return S_OK;
}

// to_chars gives the shortest text that reads back exactly (0.1f prints "0.1"); each ASCII char
// widens to one char16_t. A failure yields empty text.
template <class T>
std::u16string FormatNumber(T v) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc()) return u"";
    return std::u16string(buf, p);
}

// r.vt is set only once allocation succeeds, so on E_OUTOFMEMORY r stays empty.
HRESULT SetText(VARIANT& r, std::u16string_view s) {
    BSTR b = SysAllocString(s);
    if (!b) return E_OUTOFMEMORY;
    r.vt = VT_BSTR;
    r.bstrVal = b;
    return S_OK;
}

// Converts a plain value s to type vt into the empty variant r (r owns the result).
HRESULT Convert(const VARIANT& s, VARTYPE vt, VARIANT& r) {
    switch (vt) {
    // Any source converts to empty, and r is left untouched.
    case VT_EMPTY:
        return S_OK;
    case VT_NULL:
        if (s.vt != VT_NULL) return DISP_E_TYPEMISMATCH;
        r.vt = VT_NULL;
        return S_OK;
    // The four numeric targets share NumberOf. r.vt is set only after all checks pass, so a failed
    // conversion leaves r empty.
    case VT_I2: case VT_I4: case VT_R4: case VT_R8: {
        double x;
        if (HRESULT hr = NumberOf(s, x); FAILED(hr)) return hr;
        double n;
        if (vt == VT_I2) {
            if (HRESULT hr = ToInteger(x, -32768, 32767, n); FAILED(hr)) return hr;
            r.iVal = std::int16_t(n);
        } else if (vt == VT_I4) {
            if (HRESULT hr = ToInteger(x, -2147483648.0, 2147483647.0, n); FAILED(hr)) return hr;
            r.lVal = std::int32_t(n);
        } else if (vt == VT_R4) {
            // Finite values beyond float range overflow (1e39 fails), but infinities and NaN pass
            // through as float.
            if (std::isfinite(x) && std::fabs(x) > std::numeric_limits<float>::max())
                return DISP_E_OVERFLOW;
            r.fltVal = float(x);
        } else {
            r.dblVal = x;
        }
        r.vt = vt;
        return S_OK;
    }
    case VT_BOOL: {
        // Text that is "true" or "false" in any case, after trimming blanks, converts directly.
        // Other text falls through to number parsing, so " 0 " is false, "2" is true and "yes" is
        // a type mismatch.
        if (s.vt == VT_BSTR) {
            const std::u16string_view t = BstrView(s.bstrVal);
            std::u16string_view u = t;
            while (!u.empty() && IsBlank(u.front())) u.remove_prefix(1);
            while (!u.empty() && IsBlank(u.back())) u.remove_suffix(1);
            if (EqualsNoCase(u, "true") || EqualsNoCase(u, "false")) {
                r.vt = VT_BOOL;
                r.boolVal = ToVariantBool(EqualsNoCase(u, "true"));
                return S_OK;
            }
        }
        double x;
        if (HRESULT hr = NumberOf(s, x); FAILED(hr)) return hr;
        r.vt = VT_BOOL;
        // NaN compares unequal to 0 and so converts to true.
        r.boolVal = ToVariantBool(x != 0);
        return S_OK;
    }
    case VT_BSTR:
        switch (s.vt) {
        case VT_EMPTY: return SetText(r, u"");
        // 8-bit values are widened to int or unsigned so that they format as digits rather than as
        // characters.
        case VT_I1: return SetText(r, FormatNumber(int(s.cVal)));
        case VT_UI1: return SetText(r, FormatNumber(unsigned(s.bVal)));
        case VT_I2: return SetText(r, FormatNumber(s.iVal));
        case VT_UI2: return SetText(r, FormatNumber(s.uiVal));
        case VT_I4: return SetText(r, FormatNumber(s.lVal));
        case VT_UI4: return SetText(r, FormatNumber(s.ulVal));
        case VT_I8: return SetText(r, FormatNumber(s.llVal));
        case VT_UI8: return SetText(r, FormatNumber(s.ullVal));
        case VT_INT: return SetText(r, FormatNumber(s.intVal));
        case VT_UINT: return SetText(r, FormatNumber(s.uintVal));
        case VT_R4: return SetText(r, FormatNumber(s.fltVal));
        case VT_R8: return SetText(r, FormatNumber(s.dblVal));
        case VT_BOOL: return SetText(r, s.boolVal ? u"True" : u"False");
        case VT_BSTR: return SetText(r, BstrView(s.bstrVal));
        default: return DISP_E_TYPEMISMATCH;
        }
    // An empty source gives a null pointer of the target kind, and a null interface gives null
    // without a query. Otherwise the reference returned by QueryInterface becomes r's own.
    case VT_DISPATCH: case VT_UNKNOWN: {
        if (s.vt == VT_EMPTY) {
            r.vt = vt;
            r.punkVal = nullptr;
            return S_OK;
        }
        if (s.vt != VT_DISPATCH && s.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
        IUnknown* u = s.vt == VT_DISPATCH ? static_cast<IUnknown*>(s.pdispVal) : s.punkVal;
        void* out = nullptr;
        if (u) {
            const IID& want = vt == VT_DISPATCH ? IDispatch::iid : IUnknown::iid;
            if (FAILED(u->QueryInterface(want, &out)) || !out) return DISP_E_TYPEMISMATCH;
        }
        r.vt = vt;
        if (vt == VT_DISPATCH)
            r.pdispVal = static_cast<IDispatch*>(out);
        else
            r.punkVal = static_cast<IUnknown*>(out);
        return S_OK;
    }
    // Error codes convert only to themselves; nothing is owned, so a bitwise copy suffices.
    case VT_ERROR:
        if (s.vt != VT_ERROR) return DISP_E_TYPEMISMATCH;
        r = s;
        return S_OK;
    // The new record is Created and then deep-copied; if Copy fails, Destroy frees the partial
    // copy, and r is set only on success.
    case VT_RECORD: {
        if (s.vt != VT_RECORD || !s.record.pRecInfo || !s.record.pvRecord) return DISP_E_TYPEMISMATCH;
        const RecordInfo* info = s.record.pRecInfo;
        void* rec = info->Create();
        if (!rec) return E_OUTOFMEMORY;
        if (HRESULT hr = info->Copy(rec, s.record.pvRecord); FAILED(hr)) {
            info->Destroy(rec);
            return hr;
        }
        r.vt = VT_RECORD;
        r.record.pvRecord = rec;
        r.record.pRecInfo = info;
        return S_OK;
    }
    default:
        return DISP_E_BADVARTYPE;
    }
}

}  // namespace

// ---- Shared blocks ----------------------------------------------------------------------

namespace {

// Only block starts are registered, so pointers into caller-owned memory never match and retain or
// release leave them alone.
struct SharedBlocks {
    std::mutex lock;
    std::unordered_map<const void*, std::size_t> refs;  // block start -> references
};

SharedBlocks& Blocks() {
    static SharedBlocks* blocks = new SharedBlocks;  // never destroyed: records may outlive statics
    return *blocks;
}

}  // namespace

// A size of zero still allocates one byte so the block has a unique, non-null start. If the map
// insert throws, the block is freed before rethrowing, so nothing leaks.
void* NewSharedBlock(std::size_t bytes) {
    void* p = std::calloc(1, bytes ? bytes : 1);
    if (!p) throw std::bad_alloc();
    SharedBlocks& b = Blocks();
    try {
        std::lock_guard<std::mutex> g(b.lock);
        b.refs.emplace(p, 1);
    } catch (...) {
        std::free(p);
        throw;
    }
    return p;
}

// Unregistered pointers are ignored; the count is raised under the lock.
void RetainSharedBlock(const void* p) {
    if (!p) return;
    SharedBlocks& b = Blocks();
    std::lock_guard<std::mutex> g(b.lock);
    if (auto it = b.refs.find(p); it != b.refs.end()) ++it->second;
}

// Example: with count 2, one release leaves 1 and a second erases the entry and frees the block; a
// third finds nothing and returns. The entry is erased under the lock, so no retain can find it
// while it is freed outside.
void ReleaseSharedBlock(const void* p) {
    if (!p) return;
    SharedBlocks& b = Blocks();
    {
        std::lock_guard<std::mutex> g(b.lock);
        auto it = b.refs.find(p);
        if (it == b.refs.end()) return;
        if (--it->second > 0) return;
        b.refs.erase(it);
    }
    std::free(const_cast<void*>(p));
}

std::size_t SharedBlockCount() {
    SharedBlocks& b = Blocks();
    std::lock_guard<std::mutex> g(b.lock);
    return b.refs.size();
}

// ---- Records ------------------------------------------------------------------------------

void* RecordInfo::Create() const { return std::calloc(1, size ? size : 1); }

// Fields are read and written through memcpy because offsets need not match pointer alignment.
// Shared pointers are released and BSTRs freed, and each is then nulled; raw pointers without ops
// and scalar fields are left as they are.
void RecordInfo::Clear(void* record) const {
    auto* base = static_cast<unsigned char*>(record);
    for (const RecordField& f : fields) {
        if (f.vt == VT_VOID && f.shared) {
            void* p;
            std::memcpy(&p, base + f.offset, sizeof p);
            f.shared->release(p);
            p = nullptr;
            std::memcpy(base + f.offset, &p, sizeof p);
            continue;
        }
        if (f.vt != VT_BSTR) continue;
        BSTR s;
        std::memcpy(&s, base + f.offset, sizeof s);
        SysFreeString(s);
        s = nullptr;
        std::memcpy(base + f.offset, &s, sizeof s);
    }
}

void RecordInfo::Destroy(void* record) const {
    // A null record is ignored.
    if (!record) return;
    Clear(record);
    std::free(record);
}

HRESULT RecordInfo::Copy(void* dst, const void* src) const {
    // Returning early on self-copy matters because Clear(dst) would otherwise free src's own
    // strings.
    if (dst == src) return S_OK;
    // Clearing dst and then copying bitwise leaves src's pointers in dst; the loop then retains
    // each shared pointer and replaces each BSTR with a duplicate.
    Clear(dst);
    std::memcpy(dst, src, size);
    auto* base = static_cast<unsigned char*>(dst);
    HRESULT result = S_OK;
    for (const RecordField& f : fields) {
        if (f.vt == VT_VOID && f.shared) {
            void* p;
            std::memcpy(&p, base + f.offset, sizeof p);
            f.shared->retain(p);
            continue;
        }
        if (f.vt != VT_BSTR) continue;
        BSTR s;
        std::memcpy(&s, base + f.offset, sizeof s);
        BSTR copy = nullptr;
        // After the first allocation failure, the remaining BSTR fields are set to null instead of
        // left aliasing src, so destroying dst never frees src's strings.
        if (s && SUCCEEDED(result)) {
            copy = SysAllocStringLen(s, SysStringLen(s));
            if (!copy) result = E_OUTOFMEMORY;
        }
        std::memcpy(base + f.offset, &copy, sizeof copy);
    }
    return result;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, std::uint32_t count) {
    // A zero count still allocates one element, so data is never null. With the 2^26 limit, the
    // largest array is 512 MiB of doubles.
    if ((vt != VT_I4 && vt != VT_R8) || count > kMaxArrayElements) return nullptr;
    const std::size_t size = vt == VT_I4 ? sizeof(std::int32_t) : sizeof(double);
    auto* a = new (std::nothrow) SAFEARRAY;
    if (!a) return nullptr;
    a->vt = vt;
    a->count = count;
    a->data = std::calloc(count ? count : 1, size);
    if (!a->data) {
        delete a;
        return nullptr;
    }
    return a;
}

HRESULT SafeArrayDestroy(SAFEARRAY* a) {
    if (!a) return S_OK;
    std::free(a->data);
    delete a;
    return S_OK;
}

// *out is nulled first; a null source yields a null copy and S_OK.
HRESULT SafeArrayCopy(const SAFEARRAY* a, SAFEARRAY** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (!a) return S_OK;
    SAFEARRAY* c = SafeArrayCreateVector(a->vt, a->count);
    if (!c) return E_OUTOFMEMORY;
    std::memcpy(c->data, a->data, std::size_t(a->count) * (a->vt == VT_I4 ? sizeof(std::int32_t) : sizeof(double)));
    *out = c;
    return S_OK;
}

// Follows one level of VT_BYREF|VT_VARIANT. On failure, out is untouched; 32-bit integers convert
// to doubles exactly.
HRESULT ArrayNumbers(const VARIANT& v, std::vector<double>& out) {
    const VARIANT* src = &v;
    if (v.vt == (VT_BYREF | VT_VARIANT)) {
        if (!v.pvarVal) return DISP_E_TYPEMISMATCH;
        src = v.pvarVal;
    }
    if ((src->vt != (VT_ARRAY | VT_I4) && src->vt != (VT_ARRAY | VT_R8)) || !src->parray) return DISP_E_TYPEMISMATCH;
    const SAFEARRAY& a = *src->parray;
    out.resize(a.count);
    for (std::uint32_t i = 0; i < a.count; ++i)
        out[i] = a.vt == VT_I4 ? double(static_cast<const std::int32_t*>(a.data)[i]) : static_cast<const double*>(a.data)[i];
    return S_OK;
}

// Resets the variant to empty without freeing anything it held.
void VariantInit(VARIANT* v) { *v = VARIANT(); }

// By-reference values own nothing and are only reset. An invalid tag frees nothing, but the
// variant is still emptied and DISP_E_BADVARTYPE returned.
HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    HRESULT hr = S_OK;
    if (!ValidType(v->vt)) {
        hr = DISP_E_BADVARTYPE;
    } else if (!(v->vt & VT_BYREF)) {
        switch (v->vt) {
        case VT_BSTR: SysFreeString(v->bstrVal); break;
        case VT_DISPATCH: if (v->pdispVal) v->pdispVal->Release(); break;
        case VT_UNKNOWN: if (v->punkVal) v->punkVal->Release(); break;
        case VT_RECORD: if (v->record.pRecInfo) v->record.pRecInfo->Destroy(v->record.pvRecord); break;
        case VT_ARRAY | VT_I4: case VT_ARRAY | VT_R8: SafeArrayDestroy(v->parray); break;
        default: break;
        }
    }
    VariantInit(v);
    return hr;
}

// The copy is built fully in r before dst is cleared, so a failure leaves dst unchanged. A
// by-reference source is copied as the same borrowed pointer, and a null BSTR stays null.
HRESULT VariantCopy(VARIANT* dst, const VARIANT* src) {
    if (!dst || !src) return E_INVALIDARG;
    if (dst == src) return S_OK;
    if (!ValidType(src->vt)) return DISP_E_BADVARTYPE;
    VARIANT r;
    if (src->vt & VT_BYREF) {
        r = *src;
    } else if (src->vt == VT_RECORD) {
        if (HRESULT hr = Convert(*src, VT_RECORD, r); FAILED(hr)) return hr;
    } else if (src->vt & VT_ARRAY) {
        r.vt = src->vt;
        if (HRESULT hr = SafeArrayCopy(src->parray, &r.parray); FAILED(hr)) return hr;
    } else if (src->vt == VT_BSTR) {
        if (src->bstrVal) {
            r.vt = VT_BSTR;
            r.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
            if (!r.bstrVal) return E_OUTOFMEMORY;
        } else {
            r = *src;
        }
    } else {
        r = *src;
        if (r.vt == VT_DISPATCH && r.pdispVal) r.pdispVal->AddRef();
        if (r.vt == VT_UNKNOWN && r.punkVal) r.punkVal->AddRef();
    }
    VariantClear(dst);
    *dst = r;
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dst, const VARIANT* src) {
    if (!dst || !src) return E_INVALIDARG;
    // A by-reference record comes out of Deref as a VT_RECORD view of the caller's record, which
    // VariantCopy then deep-copies.
    VARIANT view;
    if (HRESULT hr = Deref(*src, view); FAILED(hr)) return hr;
    // Holding the copy in a Variant frees it if anything fails; it is detached into dst only after
    // dst has been cleared.
    Variant copy;
    if (HRESULT hr = VariantCopy(&copy, &view); FAILED(hr)) return hr;
    VariantClear(dst);
    *dst = copy.detach();
    return S_OK;
}

HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, std::uint16_t, VARTYPE vt) {
    if (!dst || !src) return E_INVALIDARG;
    // dst may equal src: Convert builds r with its own allocations or references, taken from the
    // view, before the original in dst is cleared.
    VARIANT view;
    if (HRESULT hr = Deref(*src, view); FAILED(hr)) return hr;
    VARIANT r;
    if (HRESULT hr = Convert(view, vt, r); FAILED(hr)) return hr;
    VariantClear(dst);
    *dst = r;
    return S_OK;
}

// Throws std::bad_alloc rather than returning an error.
Variant::Variant(std::u16string_view s) {
    BSTR b = SysAllocString(s);
    if (!b) throw std::bad_alloc();
    vt = VT_BSTR;
    bstrVal = b;
}

namespace {
template <class T>
Variant ArrayOf(VARTYPE vt, std::span<const T> values) {
    // The size is checked before the count narrows to 32 bits, so a huge span cannot wrap. memcpy
    // is skipped for an empty span, whose data may be null.
    if (values.size() > kMaxArrayElements) throw std::bad_alloc();
    SAFEARRAY* a = SafeArrayCreateVector(vt, std::uint32_t(values.size()));
    if (!a) throw std::bad_alloc();
    if (!values.empty()) std::memcpy(a->data, values.data(), values.size_bytes());
    VARIANT v;
    v.vt = VT_ARRAY | vt;
    v.parray = a;
    return Variant::Attach(v);
}
}  // namespace

Variant Variant::Array(std::span<const std::int32_t> values) { return ArrayOf(VT_I4, values); }
Variant Variant::Array(std::span<const double> values) { return ArrayOf(VT_R8, values); }

// The variant holds its own reference, released by VariantClear.
Variant::Variant(IDispatch* d) {
    vt = VT_DISPATCH;
    pdispVal = d;
    if (d) d->AddRef();
}

Variant::Variant(IUnknown* u) {
    vt = VT_UNKNOWN;
    punkVal = u;
    if (u) u->AddRef();
}

Variant Variant::Bool(bool b) {
    Variant v;
    v.vt = VT_BOOL;
    v.boolVal = ToVariantBool(b);
    return v;
}

Variant Variant::Short(std::int16_t x) {
    Variant v;
    v.vt = VT_I2;
    v.iVal = x;
    return v;
}

Variant Variant::Single(float x) {
    Variant v;
    v.vt = VT_R4;
    v.fltVal = x;
    return v;
}

Variant Variant::Null() {
    Variant v;
    v.vt = VT_NULL;
    return v;
}

Variant Variant::Error(HRESULT code) {
    Variant v;
    v.vt = VT_ERROR;
    v.scode = code;
    return v;
}

// Convert deep-copies the record into v; any failure, including a null rec, throws std::bad_alloc.
Variant Variant::Record(const RecordInfo& info, const void* rec) {
    VARIANT src;
    src.vt = VT_RECORD;
    src.record.pvRecord = const_cast<void*>(rec);
    src.record.pRecInfo = &info;
    Variant v;
    if (FAILED(Convert(src, VT_RECORD, v))) throw std::bad_alloc();
    return v;
}

// field##_vt pastes the union member name onto the constants below to pick the type tag;
// VYN_BYREF(double, , pdblVal) defines ByRef(double*) with VT_BYREF|VT_R8. Pointers are borrowed,
// and nothing tracks their lifetime.
#define VYN_BYREF(Type, Tag, field)            \
    Variant Variant::ByRef##Tag(Type* p) {   \
        Variant v;                             \
        v.vt = VT_BYREF | field##_vt;          \
        v.field = p;                           \
        return v;                              \
    }
namespace {
// These constants are named after union members so the macro can paste them.
constexpr VARTYPE piVal_vt = VT_I2, plVal_vt = VT_I4, pdblVal_vt = VT_R8, pboolVal_vt = VT_BOOL,
                  pbstrVal_vt = VT_BSTR, ppdispVal_vt = VT_DISPATCH, pvarVal_vt = VT_VARIANT;
}
VYN_BYREF(std::int16_t, , piVal)
VYN_BYREF(std::int32_t, , plVal)
VYN_BYREF(double, , pdblVal)
VYN_BYREF(VARIANT_BOOL, Bool, pboolVal)
VYN_BYREF(BSTR, , pbstrVal)
VYN_BYREF(IDispatch*, , ppdispVal)
VYN_BYREF(VARIANT, , pvarVal)
#undef VYN_BYREF

Variant Variant::ByRefRecord(const RecordInfo& info, void* rec) {
    // The record is borrowed: VariantClear frees nothing for a by-reference variant.
    Variant v;
    v.vt = VT_BYREF | VT_RECORD;
    v.record.pvRecord = rec;
    v.record.pRecInfo = &info;
    return v;
}

// src is emptied after the bitwise take, so only v owns what it held.
Variant Variant::Attach(VARIANT& src) {
    Variant v;
    static_cast<VARIANT&>(v) = src;
    VariantInit(&src);
    return v;
}

// Takes o's bits and empties o, so o's destructor frees nothing.
Variant::Variant(Variant&& o) noexcept : VARIANT(o) { VariantInit(&o); }

Variant& Variant::operator=(const Variant& o) {
    if (this != &o) {
        // The copy is made before this is cleared.
        Variant copy(o);
        *this = std::move(copy);
    }
    return *this;
}

Variant& Variant::operator=(Variant&& o) noexcept {
    if (this != &o) {
        // Clears its own contents before taking o's, then empties o so ownership is not doubled.
        VariantClear(this);
        static_cast<VARIANT&>(*this) = o;
        VariantInit(&o);
    }
    return *this;
}

// The caller now owns the returned value, and this is left empty.
VARIANT Variant::detach() {
    VARIANT v = *this;
    VariantInit(this);
    return v;
}

}  // namespace vyn::com
