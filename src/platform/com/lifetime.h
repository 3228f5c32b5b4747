#pragma once
// The one lifetime rule of automation wrappers: a wrapper views an engine object it does not own
// through a TAliveView (platform/core/alive.h) and reaches it only through Alive, so that once
// the object is gone (deleted, cleared, freed with its owner) every member fails with E_FAIL and
// the wrapper's own text as error information, and nothing freed is touched. A wrapper never
// frees what it views; the few that make an object of their own (Viewed's owning form) free that
// one with themselves.
//
// A getter that hands out a wrapper over a part of its object (a style's pen, a mark's bitmap)
// makes the part's view from its own: TAliveView(part, whole, {part->AliveToken()}), so that the
// part's wrapper fails when either the whole or the part goes.
#include <memory>
#include <utility>

#include "platform/com/errorinfo.h"
#include "platform/core/alive.h"

namespace vyn::com {

// The object `view` shows, or ComError(E_FAIL, gone) when it no longer exists.
template <class T>
T& Alive(const TAliveView<T>& view, const char* gone) {
    T* object = view.Get();
    if (!object) throw ComError(E_FAIL, gone);
    return *object;
}

// What a wrapper works on: an object someone else holds (a view), or one the wrapper made itself,
// owns and frees with itself (T has AliveToken()).
template <class T>
class Viewed {
public:
    Viewed() = default;  // nothing: every member fails
    explicit Viewed(TAliveView<T> view) : view_(std::move(view)) {}
    explicit Viewed(std::unique_ptr<T> own) : own_(std::move(own)), view_(own_.get(), {own_->AliveToken()}) {}
    Viewed(Viewed&&) noexcept = default;
    Viewed& operator=(Viewed&&) noexcept = default;

    bool Owned() const { return own_ != nullptr; }
    const TAliveView<T>& View() const { return view_; }
    T* Get() const { return view_.Get(); }
    T& Alive(const char* gone) const { return com::Alive(view_, gone); }

private:
    std::unique_ptr<T> own_;  // before view_, which points into it
    TAliveView<T> view_;
};

}  // namespace vyn::com
