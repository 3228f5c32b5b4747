#pragma once
// The bitmap blitter of bitmap marks and user-drawn bitmaps: copies a bitmap centred on a point,
// optionally turned by an angle and thinned to a checkerboard, leaving out every pixel equal to
// the bitmap's top-left pixel (its background key), so that the background stays transparent.
//
// Only 8-bit (palette), 16-bit (5-5-5 or 5-6-5) and 24-bit bitmaps are drawn; pixels are compared
// with the key by their raw value (palette index, 16-bit word, three bytes), and the copied runs
// are converted to the destination's format by BitBlt.
#include <cstdint>
#include <memory>

#include "platform/gdi/gdi.h"
#include "platform/vcl/bitmap.h"

namespace vyn {

class TBitCopy {
public:
    TBitCopy() = default;

    bool Dither = false;       // thin the bitmap to a checkerboard (half of the pixels left out)
    std::int32_t Angle = 0;    // degrees, counter-clockwise on the screen

    // Copies bitmap, turned by Angle (when not 0) and thinned when Dither is on, with its centre
    // pixel (column W div 2, row H div 2 of the turned picture) at the pixel (x, y) of dc. An
    // empty bitmap, or one of another pixel format, draws nothing. The bitmap is not changed
    // (its canvas's device context is made if it had none).
    void Draw(HDC dc, TBitmap& bitmap, std::int32_t x, std::int32_t y);

    // A new bitmap holding bitmap turned by Angle with nearest-neighbour sampling, sized to hold
    // the whole turned picture, its corners filled with bitmap's top-left pixel; same pixel
    // format (and colour table). Empty for an empty bitmap, another pixel format, or a turned
    // picture too large to hold.
    std::unique_ptr<TBitmap> Rotate(const TBitmap& bitmap) const;

    // A new bitmap, a copy of bitmap whose pixels (column j, row i) with i + j even are set to
    // its top-left pixel; an unchanged copy for pixel formats other than 8, 16 and 24 bits.
    std::unique_ptr<TBitmap> Checker(const TBitmap& bitmap) const;

    // Copies, row by row, each run of source pixels that differ from its top-left pixel to dc,
    // source pixel (0, 0) going to (left, top). Runs outside dc's clip box are not visited.
    // Nothing for an empty source or a pixel format other than 8, 16 and 24 bits.
    static void CopyRuns(HDC dc, TBitmap& source, std::int64_t left, std::int64_t top);
};

}  // namespace vyn
