#include "raster/BmpRows.h"

#include <algorithm>
#include <cstring>

namespace vyn {

namespace {

std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

bool ReadAt(TStream& s, std::int64_t at, void* buf, std::int64_t n) {
    return s.Seek(at, soFromBeginning) == at && s.Read(buf, n) == n;
}

}  // namespace

std::int32_t TBmpLayout::WholeRows() const {
    const std::int64_t after = FileSize - DataStart - RowBytes;
    if (after < 0 || Stride <= 0) return 0;
    return std::int32_t(std::min<std::int64_t>(after / Stride + 1, Height));
}

void TBmpLayout::WholeRowRange(std::int32_t& first, std::int32_t& end) const {
    const std::int32_t n = WholeRows();
    first = TopDown ? 0 : Height - n;
    end = TopDown ? n : Height;
}

std::int64_t TBmpLayout::PixelBytesHeld() const {
    return std::clamp<std::int64_t>(FileSize - DataStart, 0, PixelBytesPromised());
}

bool ReadBmpLayout(TStream& stream, TBmpLayout& out) {
    out = TBmpLayout{};
    const std::int64_t size = stream.Size();
    std::uint8_t h[54] = {};
    if (size < 26 || !ReadAt(stream, 0, h, std::min<std::int64_t>(size, 54))) return false;
    if (h[0] != 'B' || h[1] != 'M') return false;
    const std::uint32_t offBits = U32(h + 10);
    const std::uint32_t biSize = U32(h + 14);
    if (biSize == 12) {
        // An OS/2 core header: 16-bit sizes, 3-byte palette entries; decoded into memory.
        const std::int32_t width = U16(h + 18), height = U16(h + 20);
        if (width < 1 || height < 1 || 26 > size) return false;
        out.Width = width;
        out.Height = height;
        out.BitCount = U16(h + 24);
        out.FileSize = size;
        out.NeedsDecoding = true;
        return true;
    }
    if (size < 54) return false;
    const std::int32_t width = std::int32_t(U32(h + 18));
    const std::int32_t height = std::int32_t(U32(h + 22));
    const std::int32_t bitCount = U16(h + 28);
    const std::uint32_t compression = U32(h + 30);
    const std::uint32_t clrUsed = U32(h + 46);
    if (biSize < 40 || 14 + std::int64_t(biSize) > size) return false;
    if (width < 1 || width > kMaxRasterSide) return false;
    if (height == 0 || height < -kMaxRasterSide || height > kMaxRasterSide) return false;

    out.Width = width;
    out.Height = height < 0 ? -height : height;
    out.TopDown = height < 0;
    out.BitCount = bitCount;
    out.FileSize = size;
    out.Compression = compression;
    const std::int64_t headerEnd = 14 + std::int64_t(biSize);
    constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3;
    const bool known = compression == kRgb || (compression == kRle8 && bitCount == 8) ||
                       (compression == kRle4 && bitCount == 4) ||
                       (compression == kBitfields && (bitCount == 16 || bitCount == 24 || bitCount == 32));
    if (!known) {
        out.UnknownCompression = true;
        return true;  // a size, but nothing to draw
    }
    switch (bitCount) {
    case 1:
    case 4:
    case 8: {
        const std::int64_t full = std::int64_t(1) << bitCount;
        if (clrUsed > full) return false;
        const std::int64_t entries = clrUsed == 0 ? full : clrUsed;
        if (headerEnd + 4 * entries > size) return false;
        std::uint8_t quads[4 * 256];
        if (!ReadAt(stream, headerEnd, quads, 4 * entries)) return false;
        out.Palette.resize(std::size_t(entries));
        for (std::int64_t i = 0; i < entries; ++i)
            out.Palette[std::size_t(i)] = RGB(quads[4 * i + 2], quads[4 * i + 1], quads[4 * i]);
        if (compression == kRle8 || compression == kRle4) {
            out.NeedsDecoding = true;
            return true;
        }
        break;
    }
    case 16:
    case 24:
    case 32:
        if (compression == kBitfields) {
            // Red, green and blue masks at byte 54: right after a 40-byte header, or the header's
            // own fields 40 to 51 in a longer one.
            std::uint8_t masks[12];
            if (54 + 12 > size || !ReadAt(stream, 54, masks, 12)) return false;
            const std::uint32_t r = U32(masks), g = U32(masks + 4), b = U32(masks + 8);
            // 32 bits with no masks at all are read as the usual layout, as other readers take them.
            const bool plain = bitCount == 16 ? r == 0x7C00 && g == 0x03E0 && b == 0x001F
                                              : (r == 0xFF0000 && g == 0xFF00 && b == 0xFF) ||
                                                    (bitCount == 32 && r == 0 && g == 0 && b == 0);
            out.Rgb565 = bitCount == 16 && r == 0xF800 && g == 0x07E0 && b == 0x001F;
            if (bitCount == 24 && !plain) {
                out.UnknownCompression = true;  // no reader takes other 24-bit masks
                return true;
            }
            if (!plain && !out.Rgb565) {
                out.NeedsDecoding = true;
                return true;
            }
        }
        break;
    default:
        return true;  // a size, but no reader decodes the depth
    }
    // The pixels start where the header says, after the information header (a file that points
    // into its own masks or palette is read from there, as other readers do) and inside the file.
    if (offBits < headerEnd || offBits >= size) return false;
    out.DataStart = offBits;
    out.RowBytes = (std::int64_t(width) * bitCount + 7) / 8;
    out.Stride = (std::int64_t(width) * bitCount + 31) / 32 * 4;
    out.Drawable = true;
    return true;
}

}  // namespace vyn
