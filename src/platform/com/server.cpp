/*
 * Holds the process-wide ComServer: ClassInfo pointers added at load time, a parallel list of
 * class factories, and global counters of live objects and server locks. GetClassObject hands out
 * a factory by CLSID, and the factory's CreateInstance calls the class's create function.
 * RegisterServer and UnregisterServer load the registry file, apply the registration functions to
 * every class and then to each type library once, and save it.
 */
#include "platform/com/server.h"

#include <dlfcn.h>

#include <filesystem>
#include <new>

#include "platform/com/errorinfo.h"
#include "platform/com/registration.h"
#include "platform/com/registry.h"

namespace vyn::com {

namespace {

// These are shared by every class: objects report through ObjectCreated and ObjectDestroyed, and
// factories through LockServer; CanUnloadNow reads both.
std::atomic<long> gObjects{0};
std::atomic<long> gLocks{0};

class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(const ClassInfo& info) : info_(info) {}
    virtual ~ClassFactory() = default;

    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IUnknown::iid || iid == IClassFactory::iid) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The server keeps each factory for the library's life; clients' references do not count
    // as live objects (LockServer is there for that).
    std::uint32_t AddRef() override { return ++refs_; }
    std::uint32_t Release() override {
        const std::uint32_t n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // out is cleared first, so every failure leaves it null; a non-null outer is refused
        // before create is looked at.
        if (outer) return CLASS_E_NOAGGREGATION;
        if (!info_.create) return CLASS_E_CLASSNOTAVAILABLE;
        return info_.create(iid, out);
    }
    HRESULT LockServer(bool lock) override { return ComServer::Lock(lock); }

private:
    // Starts at 1 for the reference that Add takes over with Attach, so the factory lives as long
    // as the server's list holds it.
    std::atomic<std::uint32_t> refs_{1};
    const ClassInfo& info_;
};

// An address inside this library or program, for dladdr.
void Anchor() {}

bool ClientCreatable(const ClassInfo& info) {
    // Uses the same reachability rule as registration and also needs a create function; other
    // classes get no factory.
    const bool reachable = info.instancing != Instancing::Internal || info.kind == ClassKind::PropertyPage;
    return reachable && info.create != nullptr;
}

}  // namespace

ComServer& ComServer::Instance() {
    // A function-local static is built on first call, so registrars that run during other files'
    // static initialization find it ready.
    static ComServer server;
    return server;
}

void ComServer::Add(const ClassInfo& info) {
    classes_.push_back(&info);
    // The factory sits at the same index as its class, and is null where clients may not create
    // the class.
    factories_.push_back(ClientCreatable(info) ? ComPtr<IClassFactory>::Attach(new ClassFactory(info))
                                               : nullptr);
}

const ClassInfo* ComServer::Find(const CLSID& clsid) const {
    for (const ClassInfo* c : classes_)
        if (c->clsid == clsid) return c;
    return nullptr;
}

HRESULT ComServer::GetClassObject(const CLSID& clsid, const IID& iid, void** out) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    for (std::size_t i = 0; i < classes_.size(); ++i) {
        // The first class with this CLSID decides, so a later duplicate is never reached.
        if (!(classes_[i]->clsid == clsid)) continue;
        if (!factories_[i]) return CLASS_E_CLASSNOTAVAILABLE;
        return factories_[i]->QueryInterface(iid, out);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ComServer::CanUnloadNow() const {
    return gObjects.load() == 0 && gLocks.load() == 0 ? S_OK : S_FALSE;
}

long ComServer::ObjectCount() { return gObjects.load(); }
long ComServer::LockCount() { return gLocks.load(); }
void ComServer::ObjectCreated() { ++gObjects; }
void ComServer::ObjectDestroyed() { --gObjects; }

HRESULT ComServer::Lock(bool lock) {
    if (lock) {
        ++gLocks;
        return S_OK;
    }
    long n = gLocks.load();
    // Decrements only from a positive count: on a lost race, compare_exchange_weak reloads n and
    // the loop retries, and at 0 it stops. A count of 2 becomes 1 with S_OK, and a count of 0
    // stays 0.
    while (n > 0 && !gLocks.compare_exchange_weak(n, n - 1)) {
    }
    return n > 0 ? S_OK : E_UNEXPECTED;  // an unlock without a lock changes nothing
}

std::string ComServer::ModulePath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&Anchor), &info) || !info.dli_fname)
        return {};
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(info.dli_fname, ec);
    // A relative loader name is made absolute against the current directory and normalized, so
    // "./lib/../x.so" becomes "<cwd>/x.so"; if that fails, the loader's name is returned as given.
    return ec ? std::string(info.dli_fname) : p.lexically_normal().string();
}

HRESULT ComServer::RegisterServer(const std::string& registryPath, const std::string& modulePath) const {
    try {
        Registry reg;
        HRESULT hr = reg.Load(registryPath);
        if (hr == E_FILE_NOT_FOUND)
            reg = Registry();  // the first registration makes the file
        else if (FAILED(hr))
            return hr;         // a file we cannot read is left alone
        // Keys are written into the tree loaded from the file, so entries already there for other
        // libraries are kept.
        for (const ClassInfo* c : classes_) WriteClassKeys(reg, *c, modulePath);
        for (const TypeLibInfo* lib : TypeLibsOf(classes_)) WriteTypeLibKeys(reg, *lib, modulePath);
        return reg.Save(registryPath);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT ComServer::UnregisterServer(const std::string& registryPath) const {
    try {
        Registry reg;
        HRESULT hr = reg.Load(registryPath);
        if (hr == E_FILE_NOT_FOUND) return S_OK;  // nothing registered
        if (FAILED(hr)) return hr;
        // The file is saved even when none of these keys were present.
        for (const ClassInfo* c : classes_) RemoveClassKeys(reg, *c);
        for (const TypeLibInfo* lib : TypeLibsOf(classes_)) RemoveTypeLibKeys(reg, *lib);
        return reg.Save(registryPath);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace vyn::com
