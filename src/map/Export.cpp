// The map image out of the back buffer, written as a BMP file (8, 16 or 24 bits) or a JPEG file.
// Every file is replaced atomically: an error on the way leaves the old file as it was.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "map/VynMap.h"
#include "platform/core/exceptions.h"
#include "platform/core/files.h"
#include "platform/core/stream.h"
#include "platform/image/bmp.h"
#include "platform/image/jpeg.h"
#include "platform/vcl/canvas.h"

namespace vyn {

namespace {

constexpr std::size_t kPaletteSize = 256;

// A 24-bit pixel (B, G, R bytes) as R | G << 8 | B << 16.
COLORREF PixelAt(const std::uint8_t* p) { return RGB(p[2], p[1], p[0]); }

// The 5-5-5 key of a colour: 32 levels a channel, red highest.
std::uint32_t Key555(COLORREF c) {
    return (std::uint32_t(GetRValue(c) >> 3) << 10) | (std::uint32_t(GetGValue(c) >> 3) << 5) | (GetBValue(c) >> 3);
}

// The colours of a 24-bit picture when there are at most 256 of them, sorted; otherwise empty.
std::vector<COLORREF> ExactColours(const Dib& pic) {
    std::vector<COLORREF> colours;
    for (std::int32_t y = 0; y < pic.height; ++y) {
        const std::uint8_t* row = pic.scanLine(y);
        for (std::int32_t x = 0; x < pic.width; ++x) {
            const COLORREF c = PixelAt(row + 3 * x);
            auto it = std::lower_bound(colours.begin(), colours.end(), c);
            if (it != colours.end() && *it == c) continue;
            if (colours.size() == kPaletteSize) return {};
            colours.insert(it, c);
        }
    }
    return colours;
}

// A median-cut palette over the 5-5-5 histogram of a picture of many colours: boxes of colour
// space are split at the median of their pixels along their longest side until there are 256;
// each box gives the mean colour of its pixels. Also answers, for every 5-5-5 key, the index of
// the nearest palette colour.
struct MedianCut {
    std::vector<COLORREF> palette;
    std::vector<std::uint8_t> indexOfKey;  // 32768 entries

    explicit MedianCut(const Dib& pic) {
        constexpr std::size_t kKeys = 1u << 15;
        std::vector<std::uint64_t> count(kKeys), sumR(kKeys), sumG(kKeys), sumB(kKeys);
        for (std::int32_t y = 0; y < pic.height; ++y) {
            const std::uint8_t* row = pic.scanLine(y);
            for (std::int32_t x = 0; x < pic.width; ++x) {
                const COLORREF c = PixelAt(row + 3 * x);
                const std::uint32_t k = Key555(c);
                ++count[k];
                sumR[k] += GetRValue(c);
                sumG[k] += GetGValue(c);
                sumB[k] += GetBValue(c);
            }
        }
        struct Box {
            std::array<int, 3> lo{0, 0, 0}, hi{31, 31, 31};  // inclusive, channels r, g, b
            std::uint64_t pixels = 0;
        };
        auto keyOf = [](int r, int g, int b) { return std::size_t((r << 10) | (g << 5) | b); };
        // Shrinks a box to the keys that occur in it and counts its pixels.
        auto shrink = [&](Box& box) {
            std::array<int, 3> lo{31, 31, 31}, hi{0, 0, 0};
            box.pixels = 0;
            for (int r = box.lo[0]; r <= box.hi[0]; ++r)
                for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                    for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                        const std::uint64_t n = count[keyOf(r, g, b)];
                        if (!n) continue;
                        box.pixels += n;
                        const int v[3] = {r, g, b};
                        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], v[a]), hi[a] = std::max(hi[a], v[a]);
                    }
            if (box.pixels) box.lo = lo, box.hi = hi;
        };
        std::vector<Box> boxes(1);
        shrink(boxes[0]);
        while (boxes.size() < kPaletteSize) {
            // The most populous box that still spans more than one key.
            std::size_t pick = boxes.size();
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const Box& b = boxes[i];
                const bool splittable = b.lo != b.hi;
                if (splittable && (pick == boxes.size() || b.pixels > boxes[pick].pixels)) pick = i;
            }
            if (pick == boxes.size()) break;
            Box box = boxes[pick];
            int axis = 0;
            for (int a = 1; a < 3; ++a)
                if (box.hi[a] - box.lo[a] > box.hi[axis] - box.lo[axis]) axis = a;
            // Pixels per level along the axis, to find the median level.
            std::vector<std::uint64_t> perLevel(32);
            for (int r = box.lo[0]; r <= box.hi[0]; ++r)
                for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                    for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                        const int v[3] = {r, g, b};
                        perLevel[std::size_t(v[axis])] += count[keyOf(r, g, b)];
                    }
            std::uint64_t seen = 0;
            int cut = box.lo[axis];
            for (int level = box.lo[axis]; level < box.hi[axis]; ++level) {
                seen += perLevel[std::size_t(level)];
                cut = level;
                if (seen * 2 >= box.pixels) break;
            }
            Box low = box, high = box;
            low.hi[axis] = cut;
            high.lo[axis] = cut + 1;
            shrink(low);
            shrink(high);
            boxes[pick] = low;
            boxes.push_back(high);
        }
        for (const Box& box : boxes) {
            std::uint64_t n = 0, r = 0, g = 0, b = 0;
            for (int kr = box.lo[0]; kr <= box.hi[0]; ++kr)
                for (int kg = box.lo[1]; kg <= box.hi[1]; ++kg)
                    for (int kb = box.lo[2]; kb <= box.hi[2]; ++kb) {
                        const std::size_t k = keyOf(kr, kg, kb);
                        n += count[k], r += sumR[k], g += sumG[k], b += sumB[k];
                    }
            if (n) palette.push_back(RGB(std::uint8_t(r / n), std::uint8_t(g / n), std::uint8_t(b / n)));
        }
        Dib lookup;  // only its nearest-colour search is used
        lookup.palette = palette;
        indexOfKey.assign(kKeys, 0);
        for (std::size_t k = 0; k < kKeys; ++k) {
            if (!count[k]) continue;
            const COLORREF mean = RGB(std::uint8_t(sumR[k] / count[k]), std::uint8_t(sumG[k] / count[k]),
                                      std::uint8_t(sumB[k] / count[k]));
            indexOfKey[k] = std::uint8_t(lookup.nearestIndex(mean));
        }
    }
};

// The picture at 8 bits with a palette of its own colours (up to 256 of them), or of 256
// median-cut colours.
Dib ToPalette8(const Dib& pic) {
    Dib out;
    if (!out.allocate(pic.width, pic.height, 8)) throw EInvalidGraphic("The map image is too large");
    std::vector<COLORREF> exact = ExactColours(pic);
    if (!exact.empty()) {
        out.palette = exact;
        for (std::int32_t y = 0; y < pic.height; ++y) {
            const std::uint8_t* src = pic.scanLine(y);
            std::uint8_t* dst = out.scanLine(y);
            for (std::int32_t x = 0; x < pic.width; ++x)
                dst[x] = std::uint8_t(std::lower_bound(exact.begin(), exact.end(), PixelAt(src + 3 * x)) - exact.begin());
        }
        return out;
    }
    const MedianCut cut(pic);
    out.palette = cut.palette;
    for (std::int32_t y = 0; y < pic.height; ++y) {
        const std::uint8_t* src = pic.scanLine(y);
        std::uint8_t* dst = out.scanLine(y);
        for (std::int32_t x = 0; x < pic.width; ++x) dst[x] = cut.indexOfKey[Key555(PixelAt(src + 3 * x))];
    }
    return out;
}

// The picture at 16 bits, 5-5-5.
Dib ToRgb555(const Dib& pic) {
    Dib out;
    if (!out.allocate(pic.width, pic.height, 16)) throw EInvalidGraphic("The map image is too large");
    out.format16 = Format16::Rgb555;
    for (std::int32_t y = 0; y < pic.height; ++y) {
        const std::uint8_t* src = pic.scanLine(y);
        std::uint8_t* dst = out.scanLine(y);
        for (std::int32_t x = 0; x < pic.width; ++x) {
            const std::uint32_t word = Key555(PixelAt(src + 3 * x));
            dst[2 * x] = std::uint8_t(word & 0xFF);
            dst[2 * x + 1] = std::uint8_t(word >> 8);
        }
    }
    return out;
}

const Dib& NonEmptyPicture(const TBitmap& image) {
    const Dib* pic = image.Picture();
    if (!pic || pic->empty()) throw EInvalidGraphic("The map image is empty");
    return *pic;
}

}  // namespace

SIZE TVynMap::ExportSize() {
    const TRect m = GetMapRect();
    const std::int64_t w = std::int64_t(m.right) - m.left, h = std::int64_t(m.bottom) - m.top;
    if (w * h > MaxBackBufferPixels)
        throw EInvalidGraphic("The map is too large to export: " + std::to_string(w) + " x " + std::to_string(h) +
                              " pixels, more than " + std::to_string(MaxBackBufferPixels));
    // A panel that grew since the last rendering is rendered again at its size.
    if (w > BackBuffer.Width() || h > BackBuffer.Height()) RedrawMap();
    if (w > BackBuffer.Width() || h > BackBuffer.Height())
        throw EInvalidGraphic("The map has not been drawn at its size of " + std::to_string(w) + " x " +
                              std::to_string(h) + " pixels");
    return {std::int32_t(std::max<std::int64_t>(w, 0)), std::int32_t(std::max<std::int64_t>(h, 0))};
}

std::unique_ptr<TBitmap> TVynMap::MapBitmap() {
    const SIZE size = ExportSize();
    auto image = std::make_unique<TBitmap>();
    image->SetPixelFormat(pf24bit);
    image->SetSize(size.cx, size.cy);
    if (image->Empty()) return image;
    BitBlt(image->Canvas().Handle(), 0, 0, size.cx, size.cy, BackBufferDC(), 0, 0, SRCCOPY);
    return image;
}

const Dib* TVynMap::BackBufferPixels() {
    // A copy through the buffer's device context reads from its viewport origin: the pixels are
    // taken in place only where that copy would take them from the top-left corner.
    POINT org{};
    if (!GetViewportOrgEx(BackBufferDC(), &org) || org.x != 0 || org.y != 0) return nullptr;
    const Dib* pic = BackBuffer.Picture();
    return pic && pic->bitsPerPixel == 24 ? pic : nullptr;
}

void TVynMap::SaveToBmp(std::string_view name, std::int32_t format) {
    // Before ".BMP" could make a folder's name, or none, a hidden file's.
    CheckSaveName(name);
    AnsiString fileName(name);
    if (ExtractFileExt(fileName).empty()) fileName += ".BMP";
    std::string error;
    if (format != 8 && format != 16) {
        // 24 bits: the back buffer's rows go to the file as they are, with no copy of the map.
        const SIZE size = ExportSize();
        if (size.cx <= 0 || size.cy <= 0) throw EInvalidGraphic("The map image is empty");
        if (const Dib* pic = BackBufferPixels()) {
            // The encoder refuses before it writes anything; the unfinished file is then removed.
            TSafeFileStream out(fileName);
            if (!WriteBmp(*pic, size.cx, size.cy,
                          [&](const std::uint8_t* p, std::size_t n) { out.WriteBuffer(p, std::int64_t(n)); }, &error))
                throw EInvalidGraphic("Cannot write the map image: " + error);
            out.Commit();
            return;
        }
    }
    const std::unique_ptr<TBitmap> image = MapBitmap();
    const Dib& pic = NonEmptyPicture(*image);
    std::vector<std::uint8_t> bytes;
    bool encoded = false;
    // The encoder stores a 16-bit picture with its pixels at the offset its header names, so the
    // file needs no correction afterwards.
    if (format == 8)
        encoded = EncodeBmp(ToPalette8(pic), bytes, &error);
    else if (format == 16)
        encoded = EncodeBmp(ToRgb555(pic), bytes, &error);
    else
        encoded = EncodeBmp(pic, bytes, &error);
    if (!encoded) throw EInvalidGraphic("Cannot write the map image: " + error);
    SaveFileAtomic(fileName, bytes);
}

void TVynMap::SaveToJPG(std::string_view name, std::int32_t format, std::int32_t quality) {
    CheckSaveName(name);
    const std::unique_ptr<TBitmap> image = MapBitmap();
    const Dib& pic = NonEmptyPicture(*image);
    JpegOptions options;
    options.quality = quality;
    options.grayscale = format == 8;
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!EncodeJpeg(pic, bytes, options, &error)) throw EInvalidGraphic("Cannot write the map image: " + error);
    SaveFileAtomic(name, bytes);
}

}  // namespace vyn
