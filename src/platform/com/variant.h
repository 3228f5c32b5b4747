#pragma once
// VARIANT: the self-describing value of late-bound calls. The types the interfaces use are
// supported: empty, null, signed and unsigned integers of 8, 16, 32 and 64 bits (and the
// machine-sized VT_INT, VT_UINT of 32 bits), single and double reals, booleans (-1/0), wide
// strings, interface pointers, error codes (VT_ERROR, DISP_E_PARAMNOTFOUND for a missing
// argument) and records, each also by reference (VT_BYREF, the pointer is borrowed); and
// one-dimensional arrays of 32-bit integers or doubles (VT_ARRAY | VT_I4, VT_ARRAY | VT_R8), which
// carry their length, so that a callee never reads past what the caller handed in.
//
// A VARIANT owns its string, interface reference, record copy and array (not what a VT_BYREF
// points to). `Variant` is the owning C++ wrapper.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/types.h"

namespace vyn::com {

struct IUnknown;
struct IDispatch;
struct RecordInfo;

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,  // only as VT_BYREF | VT_VARIANT, and in type descriptions
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,   // 32 bits
    VT_UINT = 23,  // 32 bits
    VT_VOID = 24,     // type descriptions: no value
    VT_RECORD = 36,
    VT_ARRAY = 0x2000,  // with VT_I4 or VT_R8 only, never by reference
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

// The arrays that cross: `count` elements of type `vt` (VT_I4 or VT_R8) at `data`, owned by the
// array. Made and freed only through the functions below.
struct SAFEARRAY {
    VARTYPE vt = VT_EMPTY;
    std::uint32_t count = 0;
    void* data = nullptr;
};
// A new array of `count` zeroed elements (VT_I4 or VT_R8); null for another type, more than
// kMaxArrayElements elements, or no memory.
inline constexpr std::uint32_t kMaxArrayElements = 1u << 26;
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, std::uint32_t count);
HRESULT SafeArrayDestroy(SAFEARRAY* a);
HRESULT SafeArrayCopy(const SAFEARRAY* a, SAFEARRAY** out);

struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    std::uint16_t reserved1 = 0, reserved2 = 0, reserved3 = 0;
    union {
        std::int8_t cVal;
        std::uint8_t bVal;
        std::int16_t iVal;
        std::uint16_t uiVal;
        std::int32_t lVal;
        std::uint32_t ulVal;
        std::int64_t llVal;
        std::uint64_t ullVal;
        std::int32_t intVal;
        std::uint32_t uintVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        HRESULT scode;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        std::int8_t* pcVal;
        std::uint8_t* pbVal;
        std::int16_t* piVal;
        std::uint16_t* puiVal;
        std::int32_t* plVal;
        std::uint32_t* pulVal;
        std::int64_t* pllVal;
        std::uint64_t* pullVal;
        std::int32_t* pintVal;
        std::uint32_t* puintVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        HRESULT* pscode;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        VARIANT* pvarVal;
        SAFEARRAY* parray;  // VT_ARRAY | VT_I4 or VT_R8
        // VT_RECORD: owned copy; VT_BYREF | VT_RECORD: the caller's record, borrowed.
        struct {
            void* pvRecord;
            const RecordInfo* pRecInfo;
        } record;
    };
    VARIANT() : record{nullptr, nullptr} {}
};

// Shared blocks: memory that a record hands out through a raw-pointer field and that lives as
// long as any copy of the record refers to it. NewSharedBlock gives the block with one reference
// (the record's that it is stored in); every record copy adds one and every clear drops one, and
// the last drop frees it. A pointer that is not the start of a live block (an array the caller
// owns) is borrowed: retain and release leave it alone.
void* NewSharedBlock(std::size_t bytes);  // zeroed; std::bad_alloc when none can be had
void RetainSharedBlock(const void* p);
void ReleaseSharedBlock(const void* p);
// Live shared blocks (for tests).
std::size_t SharedBlockCount();

// How a record's pointer field shares what it points to. The functions belong to the library
// that described the record, so that a copy made in another module counts in the same place.
struct SharedPointerOps {
    void (*retain)(const void*);
    void (*release)(const void*);
};
inline constexpr SharedPointerOps kSharedBlockOps{&RetainSharedBlock, &ReleaseSharedBlock};

// A record type that crosses the interface: plain data (trivially copyable) whose only owned
// members are BSTR fields, freed and deep-copied through this description, and pointer fields
// into shared blocks, retained by copies and released by clears. Two descriptions with the same
// guid describe the same record (each library has its own copy).
struct RecordField {
    const char* name;
    VARTYPE vt;  // VT_I2, VT_I4, VT_R8, VT_BOOL, VT_BSTR; VT_VOID for a raw pointer
    std::size_t offset;
    const SharedPointerOps* shared = nullptr;  // VT_VOID only: the pointer may own a shared block
};
struct RecordInfo {
    GUID guid;
    const char* name;
    std::size_t size;
    std::span<const RecordField> fields;

    void* Create() const;                             // zeroed, null on failure
    void Clear(void* record) const;                   // frees BSTR fields, releases shared ones, zeroes them
    void Destroy(void* record) const;                 // Clear and free a Create'd record
    HRESULT Copy(void* dst, const void* src) const;   // dst cleared first; deep BSTR copies, shared blocks retained
    bool SameType(const RecordInfo* other) const { return other && other->guid == guid; }
};

void VariantInit(VARIANT* v);
// Frees what the variant owns and leaves it empty. DISP_E_BADVARTYPE for an unknown type (the
// variant is emptied without freeing anything).
HRESULT VariantClear(VARIANT* v);
// Deep copy (strings duplicated, interfaces AddRef'd, records copied); dst is cleared first.
HRESULT VariantCopy(VARIANT* dst, const VARIANT* src);
// A copy of the value, with a by-reference source dereferenced.
HRESULT VariantCopyInd(VARIANT* dst, const VARIANT* src);

// Converts src (dereferenced when by reference) to type vt into dst, as late-bound calls
// coerce arguments: numbers round to the nearest integer with halves to even and fail with
// DISP_E_OVERFLOW out of range; booleans convert to -1/0 and any non-zero number to true; text
// converts to numbers (a point as decimal separator, surrounding blanks allowed) and to
// booleans ("True"/"False" in any case, or a number); numbers convert to text (reals in their
// shortest exact form, booleans as "True"/"False"); interfaces convert by QueryInterface.
// Anything else is DISP_E_TYPEMISMATCH. dst may equal src. `flags` is unused (kept for shape).
HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, std::uint16_t flags, VARTYPE vt);

// The elements of an array variant (VT_ARRAY | VT_I4 or VT_R8, or a VT_BYREF | VT_VARIANT that
// holds one) as doubles; DISP_E_TYPEMISMATCH for any other variant.
HRESULT ArrayNumbers(const VARIANT& v, std::vector<double>& out);

// Owns one VARIANT.
class Variant : public VARIANT {
public:
    Variant() = default;
    Variant(std::int32_t v) { vt = VT_I4, lVal = v; }
    Variant(double v) { vt = VT_R8, dblVal = v; }
    explicit Variant(std::u16string_view s);
    explicit Variant(IDispatch* d);  // adds a reference
    explicit Variant(IUnknown* u);   // adds a reference
    static Variant Bool(bool b);
    static Variant Short(std::int16_t v);
    static Variant Single(float v);
    static Variant Null();
    static Variant Error(HRESULT code);
    static Variant Missing() { return Error(DISP_E_PARAMNOTFOUND); }
    static Variant Record(const RecordInfo& info, const void* rec);  // copies the record
    // Arrays holding copies of the values (std::bad_alloc when none can be made).
    static Variant Array(std::span<const std::int32_t> values);
    static Variant Array(std::span<const double> values);
    static Variant ByRef(std::int16_t* p);
    static Variant ByRef(std::int32_t* p);
    static Variant ByRef(double* p);
    static Variant ByRefBool(VARIANT_BOOL* p);
    static Variant ByRef(BSTR* p);
    static Variant ByRef(IDispatch** p);
    static Variant ByRef(VARIANT* p);
    static Variant ByRefRecord(const RecordInfo& info, void* rec);
    // Takes over what v owns; v is left empty.
    static Variant Attach(VARIANT& v);

    Variant(const Variant& o) { VariantCopy(this, &o); }
    Variant(Variant&& o) noexcept;
    Variant& operator=(const Variant& o);
    Variant& operator=(Variant&& o) noexcept;
    ~Variant() { VariantClear(this); }

    void clear() { VariantClear(this); }
    // Gives up ownership into a plain VARIANT.
    VARIANT detach();

    // This value converted to vt; DISP_E_* on failure (the variant is then unchanged).
    HRESULT changeType(VARTYPE vt) { return VariantChangeType(this, this, 0, vt); }
    std::u16string_view text() const { return vt == VT_BSTR ? BstrView(bstrVal) : std::u16string_view{}; }
};

}  // namespace vyn::com
