#pragma once
// Liveness tokens: how an object that views another one it does not own (an automation wrapper
// over a theme, a style, a pen; a hit event over its panel) finds out whether that object still
// exists, without keeping it alive and without touching it when it is gone.
//
//   class Tdwg {                               the engine object owns a token ...
//       TAlive alive_;
//   public:
//       TAliveRef AliveToken() const { return alive_.Ref(); }
//   };
//
//   TAliveView<Tdwg> v(theme, theme->AliveToken());    ... a viewer holds weak references
//   if (Tdwg* t = v.Get()) ...                         null once the theme is freed
//
// A view may hold several references: a part of an object (the pen of a style, the bitmap of a
// style's mark) is viewed under the references of the whole and, where the part can be replaced
// while the whole lives on, the part's own. The view answers its object only while every one of
// them holds.
//
// Everything runs on the host's one user-interface thread; a token is never shared across
// threads.
#include <initializer_list>
#include <memory>
#include <vector>

namespace vyn {

class TAliveRef {
public:
    TAliveRef() = default;  // refers to nothing: never alive
    // The object that gave it out has not been destroyed.
    bool Alive() const { return !ref_.expired(); }

private:
    friend class TAlive;
    explicit TAliveRef(std::weak_ptr<const bool> r) : ref_(std::move(r)) {}
    std::weak_ptr<const bool> ref_;
};

// The token an object owns: it lives and dies with the object. A copy of an object is another
// object, so a copied or moved-to token is a new one and an assigned one keeps its own.
class TAlive {
public:
    TAlive() = default;
    TAlive(const TAlive&) : TAlive() {}
    TAlive& operator=(const TAlive&) { return *this; }
    ~TAlive() = default;

    TAliveRef Ref() const { return TAliveRef(token_); }

private:
    std::shared_ptr<const bool> token_ = std::make_shared<const bool>(true);
};

// A pointer to an object not owned, with the references that must all hold for it to be used.
template <class T>
class TAliveView {
public:
    TAliveView() = default;  // views nothing
    TAliveView(T* object, std::initializer_list<TAliveRef> refs) : object_(object), refs_(refs) {}
    // A part of what `whole` views, under the whole's references and those given here.
    template <class U>
    TAliveView(T* part, const TAliveView<U>& whole, std::initializer_list<TAliveRef> more = {})
        : object_(part), refs_(whole.Refs()) {
        refs_.insert(refs_.end(), more);
    }

    // The object, or null when it was never given, any of its references ended, or it was given
    // without references (a view always says what keeps its object alive).
    T* Get() const {
        if (!object_ || refs_.empty()) return nullptr;
        for (const TAliveRef& r : refs_)
            if (!r.Alive()) return nullptr;
        return object_;
    }
    // A view was made over an object (which may be gone since).
    bool Given() const { return object_ != nullptr; }
    const std::vector<TAliveRef>& Refs() const { return refs_; }

private:
    T* object_ = nullptr;
    std::vector<TAliveRef> refs_;
};

}  // namespace vyn
