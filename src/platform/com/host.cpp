/*
 * Host-side creation of registered objects and reception of their events. CreateInstance resolves
 * a ProgID or braced CLSID through the registry file. GetClassObject then finds the class's
 * InprocServer32 library, loads it through a process-wide cache and calls its DllGetClassObject
 * for a factory, which makes the object. EventSink is a reference-counted IDispatch that checks
 * each event call against the interface table. It then passes the call's arguments, reversed into
 * natural order, to a handler.
 */
#include "platform/com/host.h"

#include "platform/com/server.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <vector>

namespace vyn::com {

namespace {

using GetClassObjectFn = HRESULT (*)(const CLSID*, const IID*, void**);
using PlainExportFn = HRESULT (*)();

// Libraries stay loaded for the life of the process: objects, factories and error records
// they made may outlive any count we could keep here.
void* LoadLibrary(const std::string& path) {
    // Guarded by the mutex so that concurrent loads of one path share one handle; a failed dlopen
    // is not cached, so a later call retries it.
    static std::mutex mutex;
    static std::map<std::string, void*> loaded;
    std::lock_guard lock(mutex);
    if (auto it = loaded.find(path); it != loaded.end()) return it->second;
    // RTLD_NOW resolves every symbol at load, so an incomplete library fails here; RTLD_LOCAL
    // keeps its symbols from satisfying other libraries.
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h) loaded.emplace(path, h);
    return h;
}

}  // namespace

HRESULT ClsidFromText(const Registry& reg, std::string_view text, CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = IID_NULL;
    if (!text.empty() && text.front() == '{') {
        auto g = GuidFromString(text);
        if (!g) return CO_E_CLASSSTRING;
        *clsid = *g;
        return S_OK;
    }
    // A backslash would make the lookup read some other key: the text A\B would read A\B\Clsid.
    if (text.empty() || text.find('\\') != std::string_view::npos) return CO_E_CLASSSTRING;
    auto value = reg.GetValue(std::string(text) + "\\Clsid");
    if (!value) return CO_E_CLASSSTRING;
    auto g = GuidFromString(*value);
    if (!g) return CO_E_CLASSSTRING;
    *clsid = *g;
    return S_OK;
}

HRESULT CallLibraryExport(const std::string& libraryPath, const char* exportName) {
    void* lib = LoadLibrary(libraryPath);
    if (!lib) return CO_E_DLLNOTFOUND;
    auto fn = reinterpret_cast<PlainExportFn>(::dlsym(lib, exportName));
    if (!fn) return CO_E_ERRORINDLL;
    return fn();
}

HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** out, const std::string& registryPath) {
    if (!out) return E_POINTER;
    *out = nullptr;
    Registry reg;
    HRESULT hr = reg.Load(registryPath);
    // No registry file means nothing is registered, which is not a read error.
    if (hr == E_FILE_NOT_FOUND) return REGDB_E_CLASSNOTREG;
    if (FAILED(hr)) return hr;
    auto path = reg.GetValue("CLSID\\" + GuidToString(clsid) + "\\InprocServer32");
    if (!path || path->empty()) return REGDB_E_CLASSNOTREG;
    void* lib = LoadLibrary(*path);
    if (!lib) return CO_E_DLLNOTFOUND;
    auto fn = reinterpret_cast<GetClassObjectFn>(::dlsym(lib, "DllGetClassObject"));
    if (!fn) return CO_E_ERRORINDLL;
    return fn(&clsid, &iid, out);
}

HRESULT CreateInstance(std::string_view text, const IID& iid, void** out, const std::string& registryPath) {
    if (!out) return E_POINTER;
    *out = nullptr;
    CLSID clsid;
    {
        Registry reg;
        HRESULT hr = reg.Load(registryPath);
        if (hr == E_FILE_NOT_FOUND) {
            // Nothing is registered: a CLSID is simply not registered, a ProgID unknown.
            if (!text.empty() && text.front() == '{' && GuidFromString(text)) return REGDB_E_CLASSNOTREG;
            return CO_E_CLASSSTRING;
        }
        if (FAILED(hr)) return hr;
        if (HRESULT h = ClsidFromText(reg, text, &clsid); FAILED(h)) return h;
    }
    ComPtr<IClassFactory> factory;
    if (HRESULT hr = GetClassObject(clsid, IClassFactory::iid, factory.putVoid(), registryPath); FAILED(hr))
        return hr;
    // A library may report success yet leave the factory null.
    if (!factory) return E_UNEXPECTED;
    return factory->CreateInstance(nullptr, iid, out);
}

EventSink::EventSink(const InterfaceDesc& events, Handler handler)
    : events_(events), handler_(std::move(handler)) {}

EventSink::~EventSink() = default;

HRESULT EventSink::QueryInterface(const IID& iid, void** out) {
    if (!out) return E_POINTER;
    // Answering for the event interface's own iid lets a source that queries for it accept the
    // sink.
    if (iid == IUnknown::iid || iid == IDispatch::iid || iid == events_.iid) {
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

std::uint32_t EventSink::Release() {
    const std::uint32_t n = --refs_;
    if (n == 0) delete this;
    return n;
}

HRESULT EventSink::GetTypeInfoCount(std::uint32_t* count) {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT EventSink::GetTypeInfo(std::uint32_t index, LCID, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    *info = NewTypeInfo(events_);
    return *info ? S_OK : E_OUTOFMEMORY;
}

HRESULT EventSink::GetIDsOfNames(const IID& riid, const char16_t* const* names, std::uint32_t count, LCID,
                                 DISPID* ids) {
    return DispatchGetIDsOfNames(events_, riid, names, count, ids);
}

HRESULT EventSink::Invoke(DISPID id, const IID& riid, LCID, std::uint16_t flags, DISPPARAMS* params,
                          VARIANT* result, EXCEPINFO* excep, std::uint32_t*) {
    if (!(riid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    // The result and the exception info are cleared before any early return, so the caller never
    // reads stale data.
    if (result) VariantInit(result);
    if (excep) *excep = EXCEPINFO();
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    const MemberDesc* m = events_.find(id, InvokeKind::Method);
    if (!m) return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none;
    if (!params) params = &none;
    if (params->cArgs && !params->rgvarg) return E_INVALIDARG;
    if (params->cNamedArgs) return DISP_E_NONAMEDARGS;
    // The count must match exactly; optional event arguments are not filled in.
    if (params->cArgs != m->argCount()) return DISP_E_BADPARAMCOUNT;
    std::vector<VARIANT> args(params->rgvarg, params->rgvarg + params->cArgs);
    // rgvarg holds the arguments last first, so reversing gives natural order: rgvarg {b, a}
    // becomes {a, b}.
    std::vector<VARIANT> natural(args.rbegin(), args.rend());
    try {
        // With no handler, every event is accepted with S_OK; an exception from the handler
        // becomes E_UNEXPECTED, so none reaches the source.
        return handler_ ? handler_(*m, natural) : S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace vyn::com
