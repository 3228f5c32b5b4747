#pragma once
// Error information and the one exception boundary every automation member goes through.
//
// A member that fails sets the thread's error information (the interface, the source ProgID,
// the description, the help context) and returns a failure code; no C++ exception ever reaches
// a client. The code is the error's own when it carries one (ComError with a failure code),
// otherwise E_UNEXPECTED.
//
// The thread's error information is one slot per process, reached through the exported
// function VynComThreadErrorSlot. A program that contains this layer and loads a library that
// also contains it must export that symbol from the executable
// (LINKER:--export-dynamic-symbol=VynComThreadErrorSlot) so that the library's copy binds to
// the program's slot, as it would to a shared runtime; otherwise the library keeps its own slot
// and errors from vtable calls are seen only through Invoke's EXCEPINFO.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

namespace vyn::com {

struct IErrorInfo : IUnknown {
    static constexpr IID iid = GuidLiteral("{1CF2B120-547D-101B-8E65-08002B2BD119}");
    static constexpr const char* interfaceName = "IErrorInfo";
    virtual HRESULT GetGUID(GUID* guid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
    virtual HRESULT GetHelpContext(std::uint32_t* context) = 0;

protected:
    ~IErrorInfo() = default;
};

struct ISupportErrorInfo : IUnknown {
    static constexpr IID iid = GuidLiteral("{DF0B3D60-548F-101B-8E65-08002B2BD119}");
    static constexpr const char* interfaceName = "ISupportErrorInfo";
    // S_OK when failures of that interface set error information, else S_FALSE.
    virtual HRESULT InterfaceSupportsErrorInfo(const IID& iid) = 0;

protected:
    ~ISupportErrorInfo() = default;
};

// Replaces the thread's error information (adding a reference); null clears it.
HRESULT SetErrorInfo(std::uint32_t reserved, IErrorInfo* info);
// Hands the thread's error information to the caller and clears it; S_FALSE (and null) when
// there is none.
HRESULT GetErrorInfo(std::uint32_t reserved, IErrorInfo** info);

// A new error-information object (one reference), or null when memory runs out.
IErrorInfo* NewErrorInfo(const IID& iid, std::u16string_view source, std::u16string_view description,
                         std::u16string_view helpFile = {}, std::uint32_t helpContext = 0);
// Sets the thread's error information to a new object with these fields.
void SetErrorInfoFor(const IID& iid, std::u16string_view source, std::u16string_view description,
                     std::uint32_t helpContext = 0);

// An error that carries a result code. The message is UTF-8, as every exception's message.
class ComError : public std::runtime_error {
public:
    ComError(HRESULT code, const std::string& message, std::uint32_t helpContext = 0)
        : std::runtime_error(message), code_(code), helpContext_(helpContext) {}
    explicit ComError(HRESULT code) : ComError(code, ResultText(code)) {}
    HRESULT code() const { return code_; }
    std::uint32_t helpContext() const { return helpContext_; }

private:
    HRESULT code_;
    std::uint32_t helpContext_;
};

// Turns a failure code from a nested call into a ComError carrying the same code, so that it
// leaves the member as the same result. The message is the description (as UTF-8) of the
// thread's pending error information when the nested call set one, else the code's text.
void ThrowIfFailed(HRESULT hr);

// Throws ComError(E_POINTER) for a null out pointer.
template <class T>
void CheckPointer(T* p) {
    if (!p) throw ComError(E_POINTER);
}

// Throws ComError(E_INVALIDARG) when a real coming in is not a finite number (NaN, infinities),
// before the member changes anything.
inline void CheckFinite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) throw ComError(E_INVALIDARG, "The value is not a finite number");
}

// Inside a catch block: sets the thread's error information for the current exception
// (interface iid, source ProgID) and returns the result the member gives.
HRESULT ReportCurrentException(const IID& iid, std::u16string_view source) noexcept;

// Runs body (returning HRESULT or nothing) so that no exception leaves it.
template <class F>
HRESULT ComBoundary(const IID& iid, std::u16string_view source, F&& body) noexcept {
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            return S_OK;
        } else {
            return body();
        }
    } catch (...) {
        return ReportCurrentException(iid, source);
    }
}

}  // namespace vyn::com

// The process's per-thread error slot (see above). Holds one reference or null.
extern "C" vyn::com::IErrorInfo** VynComThreadErrorSlot();
