#include "platform/image/bmp.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

#include "platform/image/image.h"

namespace vyn {

namespace {

constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3;
constexpr std::int64_t kFileHeaderSize = 14;
constexpr std::int32_t kPixelsPerMetre = 3780;  // 96 dpi

std::uint16_t u16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
std::int32_t i32(const std::uint8_t* p) { return std::int32_t(u32(p)); }

bool fail(Dib& out, std::string* error, const char* text) {
    out = Dib{};
    if (error) *error = text;
    return false;
}

// One colour channel of a bit-field pixel, scaled to 0..255. A zero mask reads 0.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t max = 0;  // mask >> shift

    explicit Channel(std::uint32_t m) : mask(m) {
        if (m) {
            shift = std::countr_zero(m);
            max = m >> shift;
        }
    }
    std::uint8_t operator()(std::uint32_t v) const {
        if (!max) return 0;
        const std::uint64_t c = (v & mask) >> shift;
        return std::uint8_t((c * 255 + max / 2) / max);
    }
};

// The most pixels that BI_RLE8 or BI_RLE4 data can set or pass over in a picture `width` pixels
// wide, read without decoding: a run or an absolute block its count, an end of line the rest of
// a row (at most a row), a delta its rows and columns, the end of the picture the rest of its row.
// Pixels that the data never reaches are holes, and a picture mostly of holes is a few bytes
// claiming gigabytes; real encoders write every row.
std::int64_t rleReach(std::span<const std::uint8_t> d, std::int64_t width, bool rle4) {
    std::int64_t reach = 0;
    for (std::size_t i = 0; i + 1 < d.size();) {
        const std::uint8_t count = d[i], value = d[i + 1];
        i += 2;
        if (count > 0) {
            reach += count;
        } else if (value == 0 || value == 1) {
            reach += width;
            if (value == 1) break;
        } else if (value == 2) {
            if (i + 1 >= d.size()) break;
            reach += std::int64_t(d[i + 1]) * width + d[i];
            i += 2;
        } else {
            reach += value;
            const std::size_t bytes = rle4 ? (std::size_t(value) + 1) / 2 : value;
            i += (bytes + 1) & ~std::size_t(1);
        }
    }
    return reach;
}

// Decodes BI_RLE8 or BI_RLE4 data into the sink's rows (8 or 4 bits), each set to index 0 before
// the data reaches it. Rows are counted from the bottom of the file's picture; a run or an
// absolute block that passes the end of its row is cut there, and a jump (end of line, delta)
// past the last row ends the picture.
bool decodeRle(std::span<const std::uint8_t> d, TPictureSink& sink, std::int64_t w, std::int64_t h, bool rle4,
               bool topDown, std::string* error) {
    const std::size_t rowBytes = std::size_t(rle4 ? (w + 1) / 2 : w);
    std::int64_t x = 0, row = 0;
    std::int64_t cleared = 0;  // rows [0, cleared) of the file's order are cleared
    std::uint8_t* line = nullptr;
    auto clearTo = [&](std::int64_t end) {  // clears the rows up to `end`, the current one included
        for (; cleared <= end && cleared < h; ++cleared) {
            line = sink.Row(std::int32_t(topDown ? cleared : h - 1 - cleared));
            std::memset(line, 0, rowBytes);
        }
    };
    auto put = [&](std::uint32_t index) {
        if (x < w) {
            clearTo(row);
            if (rle4) {
                std::uint8_t& b = line[x / 2];
                b = (x & 1) ? std::uint8_t((b & 0xF0) | index) : std::uint8_t((b & 0x0F) | index << 4);
            } else {
                line[x] = std::uint8_t(index);
            }
        }
        ++x;
    };
    auto done = [&] {
        clearTo(h - 1);
        return true;
    };
    std::size_t i = 0;
    for (;;) {
        if (row >= h) return done();
        if (d.size() - i < 2) {
            if (error) *error = "BMP RLE data ends before the end of the bitmap";
            return false;
        }
        const std::uint8_t count = d[i], value = d[i + 1];
        i += 2;
        if (count > 0) {  // encoded run
            const std::int64_t n = std::min<std::int64_t>(count, std::max<std::int64_t>(w - x, 0));
            for (std::int64_t k = 0; k < n; ++k)
                put(rle4 ? ((k & 1) ? value & 15u : value >> 4) : value);
            x += count - n;
            continue;
        }
        switch (value) {
            case 0:  // end of line
                x = 0;
                ++row;
                break;
            case 1:  // end of bitmap
                return done();
            case 2:  // delta: move right and up
                if (d.size() - i < 2) {
                    if (error) *error = "BMP RLE data ends inside a delta";
                    return false;
                }
                x += d[i];
                row += d[i + 1];
                i += 2;
                break;
            default: {  // absolute block of `value` pixels, padded to a 16-bit boundary
                const std::size_t bytes = rle4 ? (std::size_t(value) + 1) / 2 : value;
                if (d.size() - i < bytes) {
                    if (error) *error = "BMP RLE data ends inside an absolute block";
                    return false;
                }
                for (std::uint32_t k = 0; k < value; ++k) {
                    if (x >= w) break;
                    const std::uint8_t b = d[i + (rle4 ? k / 2 : k)];
                    put(rle4 ? ((k & 1) ? b & 15u : b >> 4) : b);
                }
                i += std::min(d.size() - i, (bytes + 1) & ~std::size_t(1));
                break;
            }
        }
    }
}

}  // namespace

bool DecodeBmp(std::span<const std::uint8_t> bytes, TPictureSink& sink, std::string* error) {
    Dib out;  // only ever empty: the failures below clear it
    const std::int64_t size = std::int64_t(bytes.size());
    const std::uint8_t* b = bytes.data();
    if (size < kFileHeaderSize + 4) return fail(out, error, "BMP file too short");
    if (b[0] != 'B' || b[1] != 'M') return fail(out, error, "not a BMP file");
    const std::int64_t offBits = u32(b + 10);
    const std::int64_t headerSize = u32(b + 14);
    const bool core = headerSize == 12;
    if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124)
        return fail(out, error, "unsupported BMP header size");
    if (kFileHeaderSize + headerSize > size) return fail(out, error, "BMP header truncated");

    const std::uint8_t* h = b + kFileHeaderSize;
    std::int64_t width, height;
    std::uint32_t bpp, compression = kBiRgb, colorsUsed = 0, imageSize = 0;
    if (core) {
        width = u16(h + 4);
        height = u16(h + 6);
        bpp = u16(h + 10);
    } else {
        width = i32(h + 4);
        height = i32(h + 8);
        bpp = u16(h + 14);
        compression = u32(h + 16);
        imageSize = u32(h + 20);
        colorsUsed = u32(h + 32);
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;  // 64-bit: INT32_MIN negates safely
    if (width <= 0 || height <= 0) return fail(out, error, "BMP size is not positive");
    if (width * height > kMaxImagePixels) return fail(out, error, "BMP image too large");

    switch (bpp) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: return fail(out, error, "unsupported BMP bit depth");
    }
    const bool rle = compression == kBiRle8 || compression == kBiRle4;
    if (!(compression == kBiRgb || (compression == kBiRle8 && bpp == 8) ||
          (compression == kBiRle4 && bpp == 4) ||
          (compression == kBiBitfields && (bpp == 16 || bpp == 24 || bpp == 32))))
        return fail(out, error, "unsupported BMP compression");

    // The colour masks follow a 40-byte header; longer headers hold them at the same place.
    std::int64_t tableStart = kFileHeaderSize + headerSize;
    std::uint32_t masks[3] = {0, 0, 0};
    if (compression == kBiBitfields) {
        if (headerSize == 40) tableStart += 12;
        if (tableStart > size) return fail(out, error, "BMP colour masks truncated");
        for (int k = 0; k < 3; ++k) masks[k] = u32(b + kFileHeaderSize + 40 + 4 * k);
        const bool plain24 = masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
        // 32 bits with no masks at all are read as the usual layout, as other readers take them;
        // 24 bits only ever hold the usual one.
        if (bpp == 32 && masks[0] == 0 && masks[1] == 0 && masks[2] == 0) {
            masks[0] = 0xFF0000; masks[1] = 0xFF00; masks[2] = 0xFF;
        } else if (bpp == 24 && !plain24) {
            return fail(out, error, "unsupported BMP bitfields layout");
        }
    } else if (bpp == 16) {
        masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F;
    } else if (bpp == 32) {
        masks[0] = 0xFF0000; masks[1] = 0xFF00; masks[2] = 0xFF;
    }

    std::vector<COLORREF> palette;
    if (bpp <= 8) {
        const std::int64_t full = std::int64_t(1) << bpp;
        if (colorsUsed > full) return fail(out, error, "BMP colour count exceeds the bit depth");
        const std::int64_t count = colorsUsed ? colorsUsed : full;
        const std::int64_t entry = core ? 3 : 4;
        if (tableStart + count * entry > size) return fail(out, error, "BMP palette truncated");
        palette.resize(std::size_t(count));
        for (std::int64_t k = 0; k < count; ++k) {
            const std::uint8_t* q = b + tableStart + k * entry;  // blue, green, red
            palette[std::size_t(k)] = RGB(q[2], q[1], q[0]);
        }
    }
    if (offBits < tableStart || offBits >= size) return fail(out, error, "bad BMP pixel data offset");

    int outBpp = int(bpp);
    Format16 format16 = Format16::Rgb555;
    bool convert = false;
    if (bpp == 16) {
        if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F) format16 = Format16::Rgb565;
        else if (!(masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F)) convert = true;
    } else if (bpp == 32) {
        convert = !(masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF);
    }
    if (convert) outBpp = 24;

    const std::int64_t fileStride = Dib::strideFor(width, std::int32_t(bpp));
    std::span<const std::uint8_t> data = bytes.subspan(std::size_t(offBits));
    if (!rle && fileStride * height > std::int64_t(data.size()))
        return fail(out, error, "BMP pixel data truncated");

    if (rle) {
        if (imageSize > 0 && imageSize < data.size()) data = data.first(imageSize);
        // Checked before the picture takes its memory.
        if (rleReach(data, width, compression == kBiRle4) < width * height)
            return fail(out, error, "BMP RLE data is too short for the picture it claims");
    }

    sink.SetFormat16(format16);
    try {
        if (!sink.Begin(std::int32_t(width), std::int32_t(height), outBpp, palette))
            return fail(out, error, "BMP image too large");
    } catch (const std::bad_alloc&) {
        return fail(out, error, "out of memory");
    }

    if (rle) return decodeRle(data, sink, width, height, compression == kBiRle4, topDown, error);
    const Channel r(masks[0]), g(masks[1]), bl(masks[2]);
    for (std::int64_t fileRow = 0; fileRow < height; ++fileRow) {
        const std::uint8_t* src = data.data() + fileRow * fileStride;
        std::uint8_t* dst = sink.Row(std::int32_t(topDown ? fileRow : height - 1 - fileRow));
        if (!convert) {
            std::memcpy(dst, src, std::size_t((width * bpp + 7) / 8));
            continue;
        }
        for (std::int64_t x = 0; x < width; ++x) {
            const std::uint32_t v = bpp == 16 ? u16(src + 2 * x) : u32(src + 4 * x);
            dst[3 * x] = bl(v);
            dst[3 * x + 1] = g(v);
            dst[3 * x + 2] = r(v);
        }
    }
    return true;
}

bool DecodeBmp(std::span<const std::uint8_t> bytes, Dib& out, std::string* error) {
    out = Dib{};
    Dib dib;
    TDibSink sink(dib, kMaxImagePixels * 4);
    if (!DecodeBmp(bytes, sink, error)) return false;
    out = std::move(dib);
    return true;
}

bool LayOutBmp(std::int32_t width, std::int32_t height, std::int32_t bpp, Format16 format16,
               const std::vector<COLORREF>& palette, TBmpFileLayout& out, std::string* error) {
    auto refuse = [&](const char* text) {
        if (error) *error = text;
        return false;
    };
    if (width <= 0 || height <= 0) return refuse("cannot write an empty bitmap");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return refuse("unsupported bit depth for BMP");
    const std::int64_t stride = Dib::strideFor(width, bpp);
    const std::int64_t imageBytes = stride * height;

    std::int64_t colours = 0;
    if (bpp <= 8) {
        const std::int64_t full = std::int64_t(1) << bpp;
        colours = std::min<std::int64_t>(std::int64_t(palette.size()), full);
        if (colours == 0) colours = full;
    }
    const bool masks = bpp == 16 && format16 == Format16::Rgb565;
    const std::int64_t offBits = kFileHeaderSize + 40 + (masks ? 12 : 0) + 4 * colours;
    const std::int64_t fileSize = offBits + imageBytes;
    if (fileSize > std::int64_t(std::numeric_limits<std::uint32_t>::max()))
        return refuse("bitmap too large for a BMP file");

    std::vector<std::uint8_t> f;
    f.reserve(std::size_t(offBits));
    auto put16 = [&](std::uint32_t v) { f.push_back(std::uint8_t(v)); f.push_back(std::uint8_t(v >> 8)); };
    auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
    f.push_back('B');
    f.push_back('M');
    put32(std::uint32_t(fileSize));
    put32(0);  // two reserved words
    put32(std::uint32_t(offBits));
    put32(40);
    put32(std::uint32_t(width));
    put32(std::uint32_t(height));  // positive: bottom-up
    put16(1);                      // planes
    put16(std::uint32_t(bpp));
    put32(masks ? kBiBitfields : kBiRgb);
    put32(std::uint32_t(imageBytes));
    put32(kPixelsPerMetre);
    put32(kPixelsPerMetre);
    put32(std::uint32_t(colours));
    put32(0);  // all colours important
    if (masks) {
        put32(0xF800);
        put32(0x07E0);
        put32(0x001F);
    }
    for (std::int64_t k = 0; k < colours; ++k) {
        const COLORREF c = std::size_t(k) < palette.size() ? palette[std::size_t(k)] : 0;
        f.push_back(GetBValue(c));
        f.push_back(GetGValue(c));
        f.push_back(GetRValue(c));
        f.push_back(0);
    }
    out.head = std::move(f);
    out.stride = stride;
    out.fileSize = fileSize;
    out.height = height;
    return true;
}

bool WriteBmp(const Dib& dib, std::int32_t width, std::int32_t height,
              const std::function<void(const std::uint8_t*, std::size_t)>& write, std::string* error) {
    auto refuse = [&](const char* text) {
        if (error) *error = text;
        return false;
    };
    if (dib.empty() || width <= 0 || height <= 0) return refuse("cannot write an empty bitmap");
    const std::int32_t bpp = dib.bitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return refuse("unsupported bit depth for BMP");
    if (width > dib.width || height > dib.height) return refuse("the part lies outside the bitmap");
    // A part narrower than the bitmap ends inside a byte only below 8 bits.
    if (width < dib.width && bpp < 8) return refuse("cannot cut a bitmap of under 8 bits");
    if (std::int64_t(dib.bits.size()) < dib.stride() * dib.height) return refuse("bitmap pixel storage is short");
    TBmpFileLayout layout;
    try {
        if (!LayOutBmp(width, height, bpp, dib.format16, dib.palette, layout, error)) return false;
    } catch (const std::bad_alloc&) {
        return refuse("out of memory");
    }
    const std::int64_t stride = layout.stride;

    // The headers and the palette, then the rows bottom-up, handed on in pieces of about a
    // quarter megabyte.
    constexpr std::size_t kPiece = std::size_t(1) << 18;
    std::vector<std::uint8_t> f;
    try {
        f.reserve(std::size_t(std::min<std::int64_t>(layout.fileSize, std::int64_t(kPiece) + stride +
                                                                          std::int64_t(layout.head.size()))));
    } catch (const std::bad_alloc&) {
        return refuse("out of memory");
    }
    f.insert(f.end(), layout.head.begin(), layout.head.end());
    // A whole row is written as stored; a cut one gets zero padding.
    const std::size_t used = width == dib.width ? std::size_t(stride) : std::size_t((std::int64_t(width) * bpp) / 8);
    for (std::int32_t row = height - 1; row >= 0; --row) {
        const std::uint8_t* src = dib.scanLine(row);
        f.insert(f.end(), src, src + used);
        f.resize(f.size() + (std::size_t(stride) - used), 0);
        if (f.size() >= kPiece || row == 0) {
            write(f.data(), f.size());
            f.clear();
        }
    }
    return true;
}

bool EncodeBmp(const Dib& dib, std::vector<std::uint8_t>& out, std::string* error) {
    std::vector<std::uint8_t> f;
    try {
        f.reserve(dib.bits.size() + 1090);  // the pixels, the headers, the masks, the largest palette
    } catch (const std::bad_alloc&) {
        if (error) *error = "out of memory";
        return false;
    }
    const bool written = WriteBmp(
        dib, dib.width, dib.height, [&](const std::uint8_t* p, std::size_t n) { f.insert(f.end(), p, p + n); }, error);
    if (written) out = std::move(f);
    return written;
}

}  // namespace vyn
