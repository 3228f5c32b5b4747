#pragma once
// The host side: creating objects of a registered library, and receiving their events.
#include <atomic>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/com/dispatch.h"
#include "platform/com/registry.h"
#include "platform/com/unknown.h"

namespace vyn::com {

// The class a ProgID names ("VynMapCtl.VynMapX"), or the class of a braced CLSID text.
// CO_E_CLASSSTRING when the text is neither a registered ProgID nor a CLSID.
HRESULT ClsidFromText(const Registry& reg, std::string_view progIdOrClsid, CLSID* clsid);

// The factory of a registered class, asked for iid: reads InprocServer32 from the registry,
// loads that library (once per process; it stays loaded) and calls its DllGetClassObject.
//   REGDB_E_CLASSNOTREG   the class has no registered library (also with no registry file)
//   REGDB_E_READREGDB     the registry file cannot be read or is corrupt
//   CO_E_DLLNOTFOUND      the library cannot be loaded
//   CO_E_ERRORINDLL       it has no DllGetClassObject
HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** out,
                       const std::string& registryPath = Registry::DefaultPath());

// A new object of a registered class, by ProgID or braced CLSID: the registry, the library and
// its class factory, as above.
HRESULT CreateInstance(std::string_view progIdOrClsid, const IID& iid, void** out,
                       const std::string& registryPath = Registry::DefaultPath());
template <class I>
HRESULT CreateInstance(std::string_view progIdOrClsid, ComPtr<I>* out,
                       const std::string& registryPath = Registry::DefaultPath()) {
    return CreateInstance(progIdOrClsid, I::iid, out->putVoid(), registryPath);
}

// Calls an export of an already loaded library (as GetClassObject loaded it) by its file
// name: DllCanUnloadNow, DllRegisterServer, DllUnregisterServer. CO_E_DLLNOTFOUND when the
// library cannot be loaded, CO_E_ERRORINDLL when it lacks the export.
HRESULT CallLibraryExport(const std::string& libraryPath, const char* exportName);

// A client's event sink for one event interface: IDispatch over the interface's table that
// hands each event to `handler` with its arguments in natural order. Created with one
// reference. The handler's result is what Invoke returns.
class EventSink final : public IDispatch {
public:
    using Handler = std::function<HRESULT(const MemberDesc& event, std::span<VARIANT> args)>;
    EventSink(const InterfaceDesc& events, Handler handler);
    virtual ~EventSink();

    HRESULT QueryInterface(const IID& iid, void** out) override;
    std::uint32_t AddRef() override { return ++refs_; }
    std::uint32_t Release() override;
    HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    HRESULT GetTypeInfo(std::uint32_t index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(const IID& riid, const char16_t* const* names, std::uint32_t count, LCID lcid,
                          DISPID* ids) override;
    HRESULT Invoke(DISPID id, const IID& riid, LCID lcid, std::uint16_t flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* excep, std::uint32_t* argErr) override;

private:
    std::atomic<std::uint32_t> refs_{1};
    const InterfaceDesc& events_;
    Handler handler_;
};

}  // namespace vyn::com
