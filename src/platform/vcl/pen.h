#pragma once
// A pen of the graphics classes: colour, width and style, realised as a device-layer pen on
// demand. The pen owns its handle; any change of a value makes the next Handle() call realise a
// new one (the old handle is deleted once no device context holds it).
#include <cstdint>

#include "platform/core/color.h"
#include "platform/gdi/gdi.h"

namespace vyn {

// The device layer's pen styles, in their order.
enum TPenStyle : std::int32_t {
    psSolid = PS_SOLID,
    psDash = PS_DASH,
    psDot = PS_DOT,
    psDashDot = PS_DASHDOT,
    psDashDotDot = PS_DASHDOTDOT,
    psClear = PS_NULL,
    psInsideFrame = PS_INSIDEFRAME
};

class TPen {
public:
    TPen() = default;  // black, width 1, solid
    ~TPen();
    TPen(const TPen&) = delete;
    TPen& operator=(const TPen&) = delete;

    // A system colour (top bit set) is resolved through ColorToRGB when the handle is made.
    COLORREF Color() const { return color_; }
    void SetColor(COLORREF c);
    // Pixels; 0 and 1 give a one-pixel cosmetic line.
    std::int32_t Width() const { return width_; }
    void SetWidth(std::int32_t w);
    TPenStyle Style() const { return style_; }
    // A value outside psSolid..psInsideFrame is taken as psSolid.
    void SetStyle(TPenStyle s);

    // The device-layer pen of the current values, made when first asked for after a change;
    // owned by this pen. Valid until the next change or the pen's destruction.
    HPEN Handle();

    // Copies colour, width and style.
    void Assign(const TPen& other);

private:
    void changed();

    COLORREF color_ = 0;
    std::int32_t width_ = 1;
    TPenStyle style_ = psSolid;
    HPEN handle_ = 0;
};

}  // namespace vyn
