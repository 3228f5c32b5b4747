#include "raster/BmpRows.h"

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

bool ReadBmpLayout(TStream& stream, TBmpLayout& out) {
    out = TBmpLayout{};
    const std::int64_t size = stream.Size();
    std::uint8_t h[54];
    if (size < 54 || !ReadAt(stream, 0, h, 54)) return false;
    if (h[0] != 'B' || h[1] != 'M') return false;
    const std::uint32_t offBits = U32(h + 10);
    const std::uint32_t biSize = U32(h + 14);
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
                       (compression == kBitfields && (bitCount == 16 || bitCount == 32));
    if (!known) {
        out.UnknownCompression = true;
        return true;  // a size, but nothing to draw
    }
    switch (bitCount) {
    case 8: {
        if (clrUsed > 256) return false;
        const std::int64_t entries = clrUsed == 0 ? 256 : clrUsed;
        if (headerEnd + 4 * entries > size) return false;
        std::uint8_t quads[4 * 256];
        if (!ReadAt(stream, headerEnd, quads, 4 * entries)) return false;
        out.Palette.resize(std::size_t(entries));
        for (std::int64_t i = 0; i < entries; ++i)
            out.Palette[std::size_t(i)] = RGB(quads[4 * i + 2], quads[4 * i + 1], quads[4 * i]);
        out.DataStart = headerEnd + 4 * entries;
        out.BytesPerPixel = 1;
        if (compression == kRle8) {
            out.NeedsDecoding = true;
            return true;
        }
        break;
    }
    case 24:
        out.DataStart = headerEnd;
        out.BytesPerPixel = 3;
        break;
    case 16:
        out.DataStart = offBits;
        out.BytesPerPixel = 2;
        if (compression == kBitfields) {
            // Red, green and blue masks at byte 54: right after a 40-byte header, or the header's
            // own fields 40 to 51 in a longer one.
            std::uint8_t masks[12];
            if (54 + 12 > size || !ReadAt(stream, 54, masks, 12)) return false;
            const std::uint32_t r = U32(masks), g = U32(masks + 4), b = U32(masks + 8);
            out.Rgb565 = r == 0xF800 && g == 0x07E0 && b == 0x001F;
            if (!out.Rgb565 && !(r == 0x7C00 && g == 0x03E0 && b == 0x001F)) {
                out.NeedsDecoding = true;
                return true;
            }
        }
        break;
    default:
        return true;  // a size, but nothing to draw
    }
    if (out.DataStart > size) return false;
    out.Stride = (std::int64_t(width) * out.BytesPerPixel + 3) & ~std::int64_t(3);
    out.Drawable = true;
    return true;
}

}  // namespace vyn
