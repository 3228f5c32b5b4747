#pragma once
// The automation object base: reference counting, QueryInterface, IDispatch answered from the
// class's member table, ISupportErrorInfo and the exception boundary.
//
// A class:
//
//   class TThing : public AutoObject<TThing, IThing> {
//   public:
//       static const ClassInfo& Class();      // its class information (see classinfo.h)
//       HRESULT get_Count(std::int32_t* v) override {
//           return Boundary([&] { CheckPointer(v); *v = count_; });
//       }
//       ...
//   };
//   VYN_COM_REGISTER_CLASS(TThing)            // in its .cpp: one factory, made at library load
//
// Objects are made with one reference: MakeObject<TThing>(args...) returns it in a ComPtr.
// Every member runs its body through Boundary, so an exception becomes a failure result with
// error information (the class's interface and ProgID).
#include <cassert>
#include <cstdint>
#include <utility>

#include "platform/com/classinfo.h"
#include "platform/com/dispatch.h"
#include "platform/com/errorinfo.h"
#include "platform/com/server.h"

namespace vyn::com {

class AutoObjectBase {
public:
    AutoObjectBase(const AutoObjectBase&) = delete;
    AutoObjectBase& operator=(const AutoObjectBase&) = delete;

    const ClassInfo& classInfo() const { return info_; }

    // Runs a member body; exceptions become the failure result with error information.
    template <class F>
    HRESULT Boundary(F&& body) noexcept {
        return ComBoundary(info_.errorIid(), info_.progIdW(), std::forward<F>(body));
    }

protected:
    explicit AutoObjectBase(const ClassInfo& info);
    virtual ~AutoObjectBase();
    std::uint32_t addRef() { return ++refs_; }
    std::uint32_t release() {
        const std::uint32_t n = --refs_;
        if (n == 0) delete this;
        return n;
    }

private:
    const ClassInfo& info_;
    std::atomic<std::uint32_t> refs_{1};
};

template <class Derived, class Interface, class... Extra>
class AutoObject : public Interface, public ISupportErrorInfo, public Extra..., public AutoObjectBase {
public:
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = find(iid);
        if (!*out) return E_NOINTERFACE;
        addRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return addRef(); }
    std::uint32_t Release() override { return release(); }

    HRESULT GetTypeInfoCount(std::uint32_t* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(std::uint32_t index, LCID, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        *info = NewTypeInfo(*classInfo().defaultInterface);
        return *info ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT GetIDsOfNames(const IID& riid, const char16_t* const* names, std::uint32_t count, LCID,
                          DISPID* ids) override {
        return DispatchGetIDsOfNames(*classInfo().defaultInterface, riid, names, count, ids);
    }
    HRESULT Invoke(DISPID id, const IID& riid, LCID, std::uint16_t flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* excep, std::uint32_t* argErr) override {
        if (!(riid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
        return DispatchInvoke(*classInfo().defaultInterface, static_cast<Interface*>(this),
                              classInfo().progIdW(), id, flags, params, result, excep, argErr);
    }

    HRESULT InterfaceSupportsErrorInfo(const IID& iid) override {
        return iid == Interface::iid ? S_OK : S_FALSE;
    }

protected:
    AutoObject() : AutoObjectBase(Derived::Class()) {
        // The table that answers IDispatch must be the one this vtable was made from.
        assert(classInfo().defaultInterface == &Interface::Desc());
    }
    // A class that answers further interfaces returns them here (no reference added).
    virtual void* QueryMore(const IID&) { return nullptr; }

private:
    void* find(const IID& iid) {
        if (iid == IUnknown::iid || iid == IDispatch::iid || iid == Interface::iid)
            return static_cast<Interface*>(this);
        if (iid == ISupportErrorInfo::iid) return static_cast<ISupportErrorInfo*>(this);
        void* p = nullptr;
        ((p || !(iid == Extra::iid) ? void() : void(p = static_cast<Extra*>(this))), ...);
        return p ? p : QueryMore(iid);
    }
};

// A new object with one reference.
template <class T, class... A>
ComPtr<T> MakeObject(A&&... args) {
    return ComPtr<T>::Attach(new T(std::forward<A>(args)...));
}

// The CreateFunction of a class clients may create: a new object, asked for iid.
template <class T>
HRESULT CreateObject(const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return ComBoundary(T::Class().errorIid(), T::Class().progIdW(), [&] {
        ComPtr<T> obj = MakeObject<T>();
        return obj->QueryInterface(iid, out);
    });
}

}  // namespace vyn::com
