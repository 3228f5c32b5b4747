#pragma once
// The library's class list, its class factories and the counts behind DllCanUnloadNow. The
// four library exports (exports.cpp) are served from here.
#include <atomic>
#include <string>
#include <vector>

#include "platform/com/classinfo.h"
#include "platform/com/unknown.h"

namespace vyn::com {

struct IClassFactory : IUnknown {
    static constexpr IID iid = GuidLiteral("{00000001-0000-0000-C000-000000000046}");
    static constexpr const char* interfaceName = "IClassFactory";
    // Aggregation is not supported: a non-null outer gives CLASS_E_NOAGGREGATION.
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) = 0;
    // Keeps the library loaded (DllCanUnloadNow) while locked.
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

class ComServer {
public:
    static ComServer& Instance();

    // Adds a class when the library loads (see VYN_COM_REGISTER_CLASS) and makes its factory.
    // Classes keep the order in which they were added.
    void Add(const ClassInfo& info);
    const std::vector<const ClassInfo*>& Classes() const { return classes_; }
    const ClassInfo* Find(const CLSID& clsid) const;

    // DllGetClassObject: the factory of a class clients may create; CLASS_E_CLASSNOTAVAILABLE
    // for an unknown or internal class.
    HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** out) const;
    // S_OK when no object of this library is alive and the library is not locked, else S_FALSE.
    HRESULT CanUnloadNow() const;

    // Live objects of all classes of this library, and server locks.
    static long ObjectCount();
    static long LockCount();
    static void ObjectCreated();
    static void ObjectDestroyed();
    static HRESULT Lock(bool lock);

    // The full file name of the library (or program) this code was linked into.
    static std::string ModulePath();

    // DllRegisterServer / DllUnregisterServer into the registry file at registryPath.
    HRESULT RegisterServer(const std::string& registryPath, const std::string& modulePath) const;
    HRESULT UnregisterServer(const std::string& registryPath) const;

private:
    ComServer() = default;
    std::vector<const ClassInfo*> classes_;
    std::vector<ComPtr<IClassFactory>> factories_;  // parallel to classes_; null for internal ones
};

// Adds a class (Cls::Class() returns its ClassInfo) to the server when the library loads.
struct ClassRegistrar {
    explicit ClassRegistrar(const ClassInfo& info) { ComServer::Instance().Add(info); }
};
#define VYN_COM_REGISTER_CLASS(Cls) \
    static const ::vyn::com::ClassRegistrar vynComRegistrar_##Cls{Cls::Class()};

}  // namespace vyn::com
