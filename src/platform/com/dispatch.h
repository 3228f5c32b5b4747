#pragma once
// Late binding: IDispatch, its argument block and exception record, and the read-only type
// information every automation object answers.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace vyn::com {

// Invoke flags.
constexpr std::uint16_t DISPATCH_METHOD = 1;
constexpr std::uint16_t DISPATCH_PROPERTYGET = 2;
constexpr std::uint16_t DISPATCH_PROPERTYPUT = 4;
constexpr std::uint16_t DISPATCH_PROPERTYPUTREF = 8;

// Standard dispatch identifiers.
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr DISPID DISPID_ENABLED = -514;
constexpr DISPID DISPID_AMBIENT_USERMODE = -709;

// Arguments of one call, in reverse order: rgvarg[0] is the last argument. A property put
// passes its value as the one named argument DISPID_PROPERTYPUT.
struct DISPPARAMS {
    VARIANT* rgvarg = nullptr;
    DISPID* rgdispidNamedArgs = nullptr;
    std::uint32_t cArgs = 0;
    std::uint32_t cNamedArgs = 0;
};

// What a member that failed reports through Invoke (DISP_E_EXCEPTION). The strings belong to
// the caller, who frees them with ClearExcepInfo.
struct EXCEPINFO {
    std::uint16_t wCode = 0;
    std::uint16_t wReserved = 0;
    BSTR bstrSource = nullptr;
    BSTR bstrDescription = nullptr;
    BSTR bstrHelpFile = nullptr;
    std::uint32_t dwHelpContext = 0;
    HRESULT scode = S_OK;
};
void ClearExcepInfo(EXCEPINFO* e);

// ---- Type descriptions (static tables; see members.h for how they are written) ----

enum class InvokeKind : std::uint16_t { Method = 1, Get = 2, Put = 4 };

enum : std::uint16_t { PARAMFLAG_FIN = 1, PARAMFLAG_FOUT = 2, PARAMFLAG_FRETVAL = 8 };

struct ParamDesc {
    VARTYPE vt;               // the type the argument crosses as (VT_VARIANT: any)
    std::uint16_t flags;      // PARAMFLAG_*
    const char* typeName;     // "long", "double", "VARIANT_BOOL", "BSTR", "OLE_COLOR", ...
    const IID* iid;           // interface arguments: the interface asked for
    const RecordInfo* record; // record arguments
};

struct Invocation;
using MemberThunk = HRESULT (*)(void* self, Invocation& call);

struct MemberDesc {
    const char* name;
    DISPID dispid;
    InvokeKind kind;
    std::span<const ParamDesc> params;  // in declaration order, a retval last
    MemberThunk thunk;                  // calls the vtable entry; null in a dispatch-only interface

    // Arguments a caller passes (the retval is not one).
    std::size_t argCount() const {
        return (!params.empty() && (params.back().flags & PARAMFLAG_FRETVAL)) ? params.size() - 1
                                                                             : params.size();
    }
    const ParamDesc* retval() const {
        return (!params.empty() && (params.back().flags & PARAMFLAG_FRETVAL)) ? &params.back()
                                                                             : nullptr;
    }
};

// One interface. For a dual interface `members` is in vtable order: member k is entry k after
// the seven entries of IUnknown and IDispatch.
struct InterfaceDesc {
    IID iid;
    const char* name;
    const char* help;
    bool dual;  // false: dispatch-only (an event interface)
    std::span<const MemberDesc> members;

    // The member of that dispatch id and kind; null when there is none.
    const MemberDesc* find(DISPID id, InvokeKind kind) const;
    // The dispatch id of a member name, ignoring case.
    std::optional<DISPID> dispidOf(std::u16string_view name) const;
    std::optional<DISPID> dispidOf(std::string_view name) const;
};

// Case-insensitive comparison of member names (ASCII letters fold).
bool SameName(std::u16string_view a, std::string_view b);

// ---- Interfaces ----

// Read access to the type description of an interface.
struct ITypeInfo : IUnknown {
    static constexpr IID iid = GuidLiteral("{5F1C3A80-9B7E-4D21-A3C6-0E7B9D4F2A11}");
    static constexpr const char* interfaceName = "ITypeInfo";
    // The static table; it lives as long as the library that answered.
    virtual HRESULT GetInterfaceDesc(const InterfaceDesc** desc) = 0;
    virtual HRESULT GetIDsOfNames(const char16_t* const* names, std::uint32_t count, DISPID* ids) = 0;

protected:
    ~ITypeInfo() = default;
};

struct IDispatch : IUnknown {
    static constexpr IID iid = GuidLiteral("{00020400-0000-0000-C000-000000000046}");
    static constexpr const char* interfaceName = "IDispatch";
    virtual HRESULT GetTypeInfoCount(std::uint32_t* count) = 0;
    virtual HRESULT GetTypeInfo(std::uint32_t index, LCID lcid, ITypeInfo** info) = 0;
    // names[0] is a member name (any case); further names (named arguments) are not known and
    // come back as DISPID_UNKNOWN with DISP_E_UNKNOWNNAME. `riid` must be IID_NULL.
    virtual HRESULT GetIDsOfNames(const IID& riid, const char16_t* const* names, std::uint32_t count,
                                  LCID lcid, DISPID* ids) = 0;
    // `result` is an output: whatever it held is overwritten, so pass an empty variant.
    virtual HRESULT Invoke(DISPID id, const IID& riid, LCID lcid, std::uint16_t flags,
                           DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                           std::uint32_t* argErr) = 0;

protected:
    ~IDispatch() = default;
};

// A type-info object over a static table (one reference returned).
ITypeInfo* NewTypeInfo(const InterfaceDesc& desc);

// The generic late-bound call over a member table, used by every automation object:
//  - the member is chosen by dispatch id and the flags (a get is also reached with
//    DISPATCH_METHOD | DISPATCH_PROPERTYGET; a put with PUT or PUTREF);
//  - the argument count must match exactly (no optional arguments); the only named argument
//    accepted is DISPID_PROPERTYPUT on a put;
//  - each argument is coerced to its declared type; out and in/out arguments must be passed
//    by reference (VT_BYREF of the declared type, or of VT_VARIANT); a failure gives
//    DISP_E_TYPEMISMATCH (or DISP_E_OVERFLOW) with *argErr set to the argument's index in
//    rgvarg;
//  - a member that fails gives DISP_E_EXCEPTION with `excep` filled from the thread's error
//    information (scode = the member's result). A caller that passes no `excep` gets the
//    member's own result instead, and the error information stays on the thread.
// `source` names the object in `excep` when the member set no error information.
HRESULT DispatchInvoke(const InterfaceDesc& desc, void* self, std::u16string_view source, DISPID id,
                       std::uint16_t flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                       std::uint32_t* argErr);
HRESULT DispatchGetIDsOfNames(const InterfaceDesc& desc, const IID& riid, const char16_t* const* names,
                              std::uint32_t count, DISPID* ids);

// ---- Calling helpers for clients ----

// Calls a member of `disp` by dispatch id with arguments in natural order (they are reversed
// into DISPPARAMS here). A put passes its value last. `result` may be null.
HRESULT InvokeDispatch(IDispatch* disp, DISPID id, std::uint16_t flags, std::span<VARIANT> args,
                       VARIANT* result, EXCEPINFO* excep = nullptr);
// The same by member name (any case).
HRESULT InvokeByName(IDispatch* disp, std::u16string_view name, std::uint16_t flags,
                     std::span<VARIANT> args, VARIANT* result, EXCEPINFO* excep = nullptr);
HRESULT GetProperty(IDispatch* disp, std::u16string_view name, Variant* value);
HRESULT PutProperty(IDispatch* disp, std::u16string_view name, const VARIANT& value);

}  // namespace vyn::com
