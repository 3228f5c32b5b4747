// The panel's agent for the host's own drawing: bound to the back buffer's device context by
// the host-paint object, checked against the buffer's current one before every use.
#include "map/VynMap.h"

namespace vyn {

void TVynMap::AttachHostPaint() {
    if (destroying_) return;
    DetachHostPaint();
    hostPaintDC_ = BackBufferDC();
    hostPaint_->SetDC(hostPaintDC_);  // its canvas too: marks and symbols draw through it
}

TArtist* TVynMap::HostPaint() {
    if (!hostPaintDC_) return nullptr;
    // The buffer frees its device context whenever its picture is replaced (a new size); the
    // layer never hands out a freed handle again, so a different handle means a new buffer.
    if (destroying_ || BackBufferDC() != hostPaintDC_ || hostPaint_->GetDC() != hostPaintDC_) {
        DetachHostPaint();
        return nullptr;
    }
    return hostPaint_.get();
}

void TVynMap::DetachHostPaint() {
    hostPaintDC_ = 0;
    hostPaint_->SetDC(0);
    hostPaint_->PostQueue().Clear();
    hostPaint_->ClearLabels();
}

}  // namespace vyn
