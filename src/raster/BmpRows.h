#pragma once
// The rows of an uncompressed BMP as the raster object reads them: the header is checked once,
// then each drawn row costs one seek and one read of just the pixels it needs, from a file on
// disk or from a BMP held in memory.
//
// Units: pixels; byte offsets from the start of the BMP. Rows are counted from the top of the
// picture whatever the file's row order.
#include <cstdint>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/stream.h"

namespace vyn {

// The longest side of a raster the object reads (a 2^20-pixel row is 3 MiB at 24 bits).
constexpr std::int32_t kMaxRasterSide = std::int32_t(1) << 20;

struct TBmpLayout {
    std::int32_t Width = 0;    // pixels, 1..kMaxRasterSide
    std::int32_t Height = 0;   // pixels, 1..kMaxRasterSide (the magnitude of biHeight)
    bool TopDown = false;      // biHeight < 0: rows stored top row first
    std::int32_t BitCount = 0; // biBitCount as stored
    // 8, 16 or 24 bits: the depths the raster object draws. Other depths have a size but draw
    // nothing.
    bool Drawable = false;
    // The rows cannot be read where they lie (8-bit run-length data, 16-bit colour masks other
    // than 5-5-5 and 5-6-5): the picture is decoded into memory first (DecodeBmp), where it
    // becomes rows that can.
    bool NeedsDecoding = false;
    // The compression field holds a value that no reader here decodes for this depth (JPEG or PNG
    // data, run-length data of a depth it does not fit, an unknown value): nothing is drawn.
    bool UnknownCompression = false;
    std::uint32_t Compression = 0;  // as stored
    bool Rgb565 = false;       // 16 bits with the 5-6-5 masks (BI_BITFIELDS); else 5-5-5
    std::int32_t BytesPerPixel = 0;
    std::int64_t Stride = 0;     // bytes per stored row, a multiple of 4
    std::int64_t DataStart = 0;  // offset of the first stored row
    std::int64_t FileSize = 0;   // bytes of the BMP as the stream reported them
    std::vector<COLORREF> Palette;  // 8 bits: the colour table (at most 256 entries)

    // Offset of picture row r (0 = top).
    std::int64_t RowOffset(std::int32_t r) const {
        return DataStart + (TopDown ? std::int64_t(r) : std::int64_t(Height) - r - 1) * Stride;
    }
    // The row's bytes lie inside the file.
    bool RowInFile(std::int32_t r) const { return RowOffset(r) + Stride <= FileSize; }
};

// Reads and checks the file header, the first 40 bytes of the information header and, for
// 8 bits, the palette, from the start of `stream`. Checked before anything is sought or
// allocated: the "BM" signature, an information header of at least 40 bytes inside the file, a
// width of 1..kMaxRasterSide, a height whose magnitude is 1..kMaxRasterSide, at most 256 palette
// entries (biClrUsed, or 256 when it is 0) lying inside the file, and a pixel data start inside
// the file. Where the pixels start: 8 bits after the palette that follows the information
// header, 24 bits right after the information header, 16 bits at bfOffBits. The colour masks of
// a 16-bit BI_BITFIELDS file lie at byte 54, after a 40-byte information header or inside a
// longer one. Rows that run past the end of a short file are left to the caller (RowInFile).
// False for anything else.
bool ReadBmpLayout(TStream& stream, TBmpLayout& out);

}  // namespace vyn
