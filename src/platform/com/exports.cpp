// The four exports of an in-process server library.
#include "platform/com/exports.h"
#include "platform/com/registry.h"
#include "platform/com/server.h"

using vyn::com::ComServer;
using vyn::com::HRESULT;

// extern "C" keeps the names unmangled and default visibility keeps them exported, so dlsym can
// find them by these names.
#define VYN_COM_EXPORT extern "C" __attribute__((visibility("default")))

VYN_COM_EXPORT HRESULT DllGetClassObject(const vyn::com::CLSID* clsid, const vyn::com::IID* iid,
                                         void** out) {
    // out is nulled before clsid and iid are checked, so a caller sees null on every failure.
    if (!out) return vyn::com::E_POINTER;
    *out = nullptr;
    if (!clsid || !iid) return vyn::com::E_INVALIDARG;
    return ComServer::Instance().GetClassObject(*clsid, *iid, out);
}

VYN_COM_EXPORT HRESULT DllCanUnloadNow() { return ComServer::Instance().CanUnloadNow(); }

VYN_COM_EXPORT HRESULT DllRegisterServer() {
    const std::string path = vyn::com::Registry::DefaultPath();
    // Without a registry location nothing can be written or removed, so both calls report a write
    // failure.
    if (path.empty()) return vyn::com::REGDB_E_WRITEREGDB;
    return ComServer::Instance().RegisterServer(path, ComServer::ModulePath());
}

VYN_COM_EXPORT HRESULT DllUnregisterServer() {
    const std::string path = vyn::com::Registry::DefaultPath();
    if (path.empty()) return vyn::com::REGDB_E_WRITEREGDB;
    return ComServer::Instance().UnregisterServer(path);
}
