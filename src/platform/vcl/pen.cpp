/*
 * Keeps a pen's colour, width and style and makes its device-layer handle only when Handle() is
 * asked for. Each setter that really changes a value retires the current handle and clears it.
 * Retiring 0 still retries the kept handles, so Assign's second and third setters do no harm:
 * changing colour and width retires the old handle once, then retires 0.
 */
#include "platform/vcl/pen.h"

#include "platform/vcl/handles.h"

namespace vyn {

TPen::~TPen() { RetireGdiObject(handle_); }

void TPen::changed() {
    // Retired rather than deleted, since a device context may still hold the old pen selected.
    RetireGdiObject(handle_);
    handle_ = 0;
}

void TPen::SetColor(COLORREF c) {
    if (c == color_) return;
    color_ = c;
    changed();
}

void TPen::SetWidth(std::int32_t w) {
    if (w == width_) return;
    width_ = w;
    changed();
}

void TPen::SetStyle(TPenStyle s) {
    // A style outside the enum's range becomes psSolid before it is compared, so an unknown value
    // and psSolid count as the same style.
    if (s < psSolid || s > psInsideFrame) s = psSolid;
    if (s == style_) return;
    style_ = s;
    changed();
}

HPEN TPen::Handle() {
    // A handle deleted behind the pen's back (through a raw handle) is made again.
    if (handle_ != 0 && GetObjectType(handle_) != OBJ_PEN) handle_ = 0;
    // ColorToRGB turns a system colour into its RGB value at the moment the handle is made.
    if (handle_ == 0) handle_ = CreatePen(style_, width_, ColorToRGB(color_));
    return handle_;
}

void TPen::Assign(const TPen& other) {
    // Returns early when asked to copy itself.
    if (&other == this) return;
    SetColor(other.color_);
    SetWidth(other.width_);
    SetStyle(other.style_);
}

}  // namespace vyn
