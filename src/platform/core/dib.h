#pragma once
// A device-independent bitmap: the pixel store under memory device contexts, the back buffer,
// export images and raster themes. Rows are stored top-down (row 0 is the top of the picture),
// each padded to a multiple of 4 bytes, as the rows of a Windows DIB.
//
// Pixel layouts, by bits per pixel:
//   1, 4, 8  palette indexes, most significant bits first within a byte; `palette` holds the colours
//   16       little-endian words, 5-5-5 (bit 15 unused) or 5-6-5 as `format16` says
//   24       bytes B, G, R
//   32       bytes B, G, R, unused
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/big_buffer.h"
#include "platform/core/color.h"

namespace vyn {

enum class Format16 : std::uint8_t { Rgb555, Rgb565 };

struct Dib {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitsPerPixel = 24;
    Format16 format16 = Format16::Rgb555;
    std::vector<COLORREF> palette;   // entries for 1/4/8 bits; colours as $00BBGGRR
    PixelBytes bits;                 // height rows of stride() bytes, top row first

    // Bytes per row, padded to 4. Zero for an empty bitmap.
    static std::int64_t strideFor(std::int64_t width, std::int32_t bpp) {
        return ((width * bpp + 31) / 32) * 4;
    }
    std::int64_t stride() const { return strideFor(width, bitsPerPixel); }

    bool empty() const { return width <= 0 || height <= 0; }
    std::uint8_t* scanLine(std::int32_t row) { return bits.data() + row * stride(); }
    const std::uint8_t* scanLine(std::int32_t row) const { return bits.data() + row * stride(); }

    // Allocates width x height zeroed pixels. Returns false (leaving the bitmap empty) when the
    // size is negative, the bit depth is not one of 1, 4, 8, 16, 24, 32, or the pixels would need
    // more than `maxBytes`.
    bool allocate(std::int32_t w, std::int32_t h, std::int32_t bpp,
                  std::int64_t maxBytes = std::int64_t(1) << 31);

    // Reads and writes one pixel as a colour value, converting through the palette or the
    // 16-bit layout. Out-of-range coordinates read CLR_INVALID and write nothing. Writing to a
    // palette bitmap picks the nearest palette entry.
    COLORREF pixel(std::int32_t x, std::int32_t y) const;
    void setPixel(std::int32_t x, std::int32_t y, COLORREF c);

    // The raw pixel value (palette index, 16-bit word, or packed B|G<<8|R<<16 for 24/32 bits).
    std::uint32_t rawPixel(std::int32_t x, std::int32_t y) const;
    void setRawPixel(std::int32_t x, std::int32_t y, std::uint32_t v);

    // The raw value setPixel writes for c.
    std::uint32_t rawOf(COLORREF c) const;
    // Sets pixels [x0, x1) of row y to c, as setPixel on each would (cut to the bitmap).
    void fillRow(std::int32_t y, std::int32_t x0, std::int32_t x1, COLORREF c);

    // Index of the palette entry nearest to c (squared RGB distance); 0 for an empty palette.
    std::uint32_t nearestIndex(COLORREF c) const;
};

}  // namespace vyn
