#include "platform/win/timer.h"

#include <QTimer>

#include "platform/core/system.h"

namespace vyn {

struct TTimer::Impl {
    QTimer qt;
    TManualClock* clock = nullptr;  // the clock the pending callback is on
    std::uint64_t pending = 0;
};

TTimer::TTimer() : impl_(std::make_unique<Impl>()) {
    QObject::connect(&impl_->qt, &QTimer::timeout, [this] { fire(); });
}

TTimer::~TTimer() { stop(); }

void TTimer::SetInterval(std::uint32_t ms) {
    interval_ = ms;
    if (enabled_) restart();
}

void TTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (enabled)
        restart();
    else
        stop();
}

void TTimer::stop() {
    impl_->qt.stop();
    // A clock that has ended took its callbacks with it.
    if (impl_->clock && impl_->clock == CurrentManualClock()) impl_->clock->Cancel(impl_->pending);
    impl_->clock = nullptr;
    impl_->pending = 0;
}

void TTimer::restart() {
    stop();
    if (TManualClock* clock = CurrentManualClock()) {
        impl_->clock = clock;
        impl_->pending = clock->Schedule(clock->Now() + interval_, [this] {
            impl_->clock = nullptr;
            impl_->pending = 0;
            if (!enabled_) return;
            restart();  // the next period counts from this firing
            fire();
        });
    } else {
        impl_->qt.start(int(interval_));
    }
}

void TTimer::fire() {
    if (enabled_ && OnTimer) OnTimer();
}

}  // namespace vyn
