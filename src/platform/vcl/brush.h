#pragma once
// A brush of the graphics classes: a plain value of style, colour and an optional pattern bitmap,
// realised as a device-layer brush on demand. No value changes another: setting the colour of a
// clear brush leaves it clear, and Style() is always the style last set.
#include <cstdint>
#include <memory>

#include "platform/core/color.h"
#include "platform/gdi/gdi.h"

namespace vyn {

class TBitmap;

// Brush styles in their fixed order 0-7; the six hatches are the device layer's, aligned to the
// device origin, with the background colour between the hatch lines.
enum TBrushStyle : std::int32_t {
    bsSolid = 0,
    bsClear = 1,
    bsHorizontal = 2,
    bsVertical = 3,
    bsFDiagonal = 4,
    bsBDiagonal = 5,
    bsCross = 6,
    bsDiagCross = 7
};

class TBrush {
public:
    TBrush() = default;  // white, solid, no pattern
    ~TBrush();
    TBrush(const TBrush&) = delete;
    TBrush& operator=(const TBrush&) = delete;

    // A system colour (top bit set) is resolved through ColorToRGB when the handle is made.
    COLORREF Color() const { return color_; }
    void SetColor(COLORREF c);
    TBrushStyle Style() const { return style_; }
    // A value outside bsSolid..bsDiagCross is taken as bsSolid.
    void SetStyle(TBrushStyle s);

    // The pattern: while a bitmap of at least one pixel is set the brush paints that bitmap,
    // tiled from the device origin, whatever its Style; set nullptr to paint by Style again.
    // The bitmap is shared, not copied.
    const std::shared_ptr<TBitmap>& Bitmap() const { return bitmap_; }
    void SetBitmap(std::shared_ptr<TBitmap> bitmap);

    // The device-layer brush of the current values, owned by this brush and valid until the
    // next change or the brush's destruction. A pattern brush takes a copy of the bitmap's pixels
    // as they are at this call, so it is made anew by every call while a pattern is set.
    // 0 when the device layer refuses the brush.
    HBRUSH Handle();

    // Copies colour, style and the pattern reference.
    void Assign(const TBrush& other);

private:
    void changed();

    COLORREF color_ = RGB(255, 255, 255);
    TBrushStyle style_ = bsSolid;
    std::shared_ptr<TBitmap> bitmap_;
    HBRUSH handle_ = 0;
};

}  // namespace vyn
