/*
 * Keeps one error-information object per thread and carries failures across the member boundary in
 * both directions. ReportCurrentException turns a caught exception into a failure code plus a new
 * ErrorInfo in the thread slot. ThrowIfFailed takes that pending object back out and throws a
 * ComError carrying its description. The slot owns one reference: SetErrorInfo adds it, and
 * GetErrorInfo passes it to the caller.
 */
#include "platform/com/errorinfo.h"

#include <atomic>
#include <exception>
#include <new>

namespace vyn::com {

namespace {

class ErrorInfo final : public IErrorInfo {
public:
    ErrorInfo(const IID& iid, Bstr source, Bstr description, Bstr helpFile, std::uint32_t context)
        : iid_(iid), source_(std::move(source)), description_(std::move(description)),
          helpFile_(std::move(helpFile)), context_(context) {}
    virtual ~ErrorInfo() = default;

    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IUnknown::iid || iid == IErrorInfo::iid) {
            *out = static_cast<IErrorInfo*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++refs_; }
    std::uint32_t Release() override {
        const std::uint32_t n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    HRESULT GetGUID(GUID* g) override {
        if (!g) return E_POINTER;
        *g = iid_;
        return S_OK;
    }
    HRESULT GetSource(BSTR* s) override { return copy(source_, s); }
    HRESULT GetDescription(BSTR* s) override { return copy(description_, s); }
    HRESULT GetHelpFile(BSTR* s) override { return copy(helpFile_, s); }
    HRESULT GetHelpContext(std::uint32_t* c) override {
        if (!c) return E_POINTER;
        *c = context_;
        return S_OK;
    }

private:
    // Each call allocates a fresh BSTR that the caller must free; a null result from
    // SysAllocString is reported as E_OUTOFMEMORY.
    static HRESULT copy(const Bstr& from, BSTR* to) {
        if (!to) return E_POINTER;
        *to = SysAllocString(from.view());
        return *to ? S_OK : E_OUTOFMEMORY;
    }
    std::atomic<std::uint32_t> refs_{1};
    IID iid_;
    Bstr source_, description_, helpFile_;
    std::uint32_t context_;
};

}  // namespace

HRESULT SetErrorInfo(std::uint32_t, IErrorInfo* info) {
    IErrorInfo** slot = VynComThreadErrorSlot();
    // The new object gets its AddRef before the old one is released, so passing the object already
    // in the slot keeps it alive: its count goes from 1 to 2, then back to 1.
    if (info) info->AddRef();
    IErrorInfo* old = *slot;
    *slot = info;
    if (old) old->Release();
    return S_OK;
}

HRESULT GetErrorInfo(std::uint32_t, IErrorInfo** info) {
    if (!info) return E_POINTER;
    IErrorInfo** slot = VynComThreadErrorSlot();
    *info = *slot;
    *slot = nullptr;
    return *info ? S_OK : S_FALSE;
}

IErrorInfo* NewErrorInfo(const IID& iid, std::u16string_view source, std::u16string_view description,
                         std::u16string_view helpFile, std::uint32_t helpContext) {
    try {
        return new ErrorInfo(iid, Bstr(source), Bstr(description), Bstr(helpFile), helpContext);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void SetErrorInfoFor(const IID& iid, std::u16string_view source, std::u16string_view description,
                     std::uint32_t helpContext) {
    // NewErrorInfo's reference plus the slot's make two, and the Release below leaves the slot as
    // sole owner. When memory runs out, info is null and the slot is cleared, so older information
    // is not taken for this failure.
    IErrorInfo* info = NewErrorInfo(iid, source, description, {}, helpContext);
    SetErrorInfo(0, info);
    if (info) info->Release();
}

void ThrowIfFailed(HRESULT hr) {
    if (SUCCEEDED(hr)) return;
    ComPtr<IErrorInfo> pending;
    std::string message;
    // Only S_OK means an object was taken; pending then owns the slot's reference and releases it
    // later.
    if (GetErrorInfo(0, pending.put()) == S_OK && pending) {
        Bstr description;
        if (SUCCEEDED(pending->GetDescription(description.put())) && description.length() > 0)
            message = WideToUtf8(description.view());
    }
    if (message.empty()) message = ResultText(hr);
    throw ComError(hr, message);
}

HRESULT ReportCurrentException(const IID& iid, std::u16string_view source) noexcept {
    HRESULT code = E_UNEXPECTED;
    try {
        std::u16string description;
        std::uint32_t context = 0;
        try {
            // Rethrows the active exception to sort it by type, so this must run inside a catch
            // block. A ComError that carries a success code keeps E_UNEXPECTED.
            throw;
        } catch (const ComError& e) {
            if (FAILED(e.code())) code = e.code();
            description = Utf8ToWide(e.what());
            context = e.helpContext();
        } catch (const std::exception& e) {
            description = Utf8ToWide(e.what());
        } catch (...) {
        }
        SetErrorInfoFor(iid, source, description, context);
    } catch (...) {
        // Out of memory while describing the error: the code still goes out.
    }
    return code;
}

}  // namespace vyn::com
