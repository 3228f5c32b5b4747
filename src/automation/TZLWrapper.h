#pragma once
// What every automation wrapper of this library shares: the class information of a class that
// clients never create themselves, and the view of the one engine object it works on under the
// lifetime rule of platform/com/lifetime.h.
//
//   class TZLPen : public TZLWrapper<TZLPen, IZLPen, TVynPen> {
//   public:
//       static const com::ClassInfo& Class();
//       static constexpr const char* kGone = "The pen no longer exists";
//       VYN_COM_OVERRIDES(IZLPEN_MEMBERS)          the interface's members, declared
//   protected:
//       ~TZLPen() = default;                      (virtual: see VYN_COM_OVERRIDES)
//   };
//   VYN_ZL_INTERNAL_CLASS(TZLPen, IZLPen, CLSID_ZLPen, "ZLPen", "ZLPen Object")     in its .cpp
//
// A member reaches the object through Alive(): once the object is gone (deleted, cleared, freed
// with its owner) that fails the member with E_FAIL and kGone, and nothing freed is touched.
#include <utility>

#include "automation/Conventions.h"
#include "platform/com/autoobject.h"
#include "platform/com/lifetime.h"

// Defines Class() of a class clients never create and registers its factory (in its .cpp).
#define VYN_ZL_INTERNAL_CLASS(Cls, Iface, clsid, name, help)                                       \
    const ::vyn::com::ClassInfo& Cls::Class() {                                                    \
        static const ::vyn::com::ClassInfo info(::vyn::InternalClass<Iface>(clsid, name, help)); \
        return info;                                                                               \
    }                                                                                              \
    VYN_COM_REGISTER_CLASS(Cls)

namespace vyn {

// A wrapper over one engine object of type T: viewed (never freed), or made and owned by the
// wrapper itself (freed with it).
template <class Derived, class Interface, class T>
class TZLWrapper : public com::AutoObject<Derived, Interface> {
public:
    // A new wrapper (one reference, for the caller) over what `target` views or owns.
    static com::ComPtr<Derived> New(com::Viewed<T> target) {
        com::ComPtr<Derived> obj = com::MakeObject<Derived>();
        obj->target_ = std::move(target);
        return obj;
    }
    static com::ComPtr<Derived> New(TAliveView<T> target) { return New(com::Viewed<T>(std::move(target))); }

    // The object, none once it is gone (or for a wrapper made over none).
    T* Target() const { return target_.Get(); }
    bool Owned() const { return target_.Owned(); }

protected:
    TZLWrapper() = default;
    ~TZLWrapper() = default;

    // The object, or E_FAIL with Derived::kGone once it is gone.
    T& Alive() const { return target_.Alive(Derived::kGone); }
    // The view, from which a part's view is made (platform/com/lifetime.h).
    const TAliveView<T>& View() const { return target_.View(); }

private:
    com::Viewed<T> target_;
};

}  // namespace vyn
