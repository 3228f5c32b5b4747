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
    const std::int64_t headerEnd = 14 + std::int64_t(biSize);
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
        break;
    }
    case 24:
        out.DataStart = headerEnd;
        out.BytesPerPixel = 3;
        break;
    case 16:
        out.DataStart = offBits;
        out.BytesPerPixel = 2;
        if (compression == 3 && headerEnd + 12 <= size) {  // BI_BITFIELDS: the masks follow
            std::uint8_t masks[12];
            if (!ReadAt(stream, headerEnd, masks, 12)) return false;
            out.Rgb565 = U32(masks) == 0xF800 && U32(masks + 4) == 0x07E0 && U32(masks + 8) == 0x001F;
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
