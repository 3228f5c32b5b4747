#include "drawing/TBitCopy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "platform/image/image.h"
#include "platform/vcl/canvas.h"

namespace vyn {

namespace {

// Bytes of one pixel in the formats the blitter draws; 0 for any other format or no picture.
std::int32_t pixelBytes(const Dib* d) {
    if (!d || d->empty()) return 0;
    switch (d->bitsPerPixel) {
        case 8: return 1;
        case 16: return 2;
        case 24: return 3;
        default: return 0;
    }
}

// Nearest integer, halves to the even neighbour.
double roundEven(double v) { return std::nearbyint(v); }

}  // namespace

std::unique_ptr<TBitmap> TBitCopy::Rotate(const TBitmap& bitmap) const {
    auto out = std::make_unique<TBitmap>();
    out->SetPixelFormat(bitmap.PixelFormat());
    const Dib* src = bitmap.Picture();
    const std::int32_t bytes = pixelBytes(src);
    if (bytes == 0) return out;

    const double theta = (Angle % 360) * std::numbers::pi / 180;
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    const double w = src->width, h = src->height;
    double w2, h2;
    if (s * c >= 0) {
        w2 = std::fabs(w * c + h * s);
        h2 = std::fabs(w * s + h * c);
    } else {
        w2 = std::fabs(w * c - h * s);
        h2 = std::fabs(w * s - h * c);
    }
    w2 = roundEven(w2);
    h2 = roundEven(h2);
    if (w2 < 1 || h2 < 1 || w2 > std::numeric_limits<std::int32_t>::max() ||
        h2 > std::numeric_limits<std::int32_t>::max())
        return out;

    auto dib = std::make_shared<Dib>();
    dib->format16 = src->format16;
    dib->palette = src->palette;
    if (!dib->allocate(std::int32_t(w2), std::int32_t(h2), src->bitsPerPixel, kMaxImagePixels * 3))
        return out;

    const std::uint8_t* key = src->scanLine(0);
    for (std::int32_t r = 0; r < dib->height; ++r) {
        std::uint8_t* row = dib->scanLine(r);
        for (std::int32_t col = 0; col < dib->width; ++col) std::memcpy(row + std::size_t(col) * bytes, key, bytes);
    }

    // Each destination pixel takes the source pixel nearest to it when the picture is turned
    // about its centre point (pixel centres at whole coordinates), so that quarter turns move
    // every pixel exactly and lose no row or column.
    const double cx2 = (w2 - 1) / 2, cy2 = (h2 - 1) / 2;
    const double cx = (w - 1) / 2, cy = (h - 1) / 2;
    for (std::int32_t r = 0; r < dib->height; ++r) {
        std::uint8_t* row = dib->scanLine(r);
        const double k = r - cy2;
        for (std::int32_t col = 0; col < dib->width; ++col) {
            const double j = col - cx2;
            const double u = roundEven(cx + j * c - k * s);
            const double v = roundEven(cy + j * s + k * c);
            if (u < 0 || u >= w || v < 0 || v >= h) continue;
            std::memcpy(row + std::size_t(col) * bytes,
                        src->scanLine(std::int32_t(v)) + std::size_t(u) * bytes, bytes);
        }
    }
    out->SetHandle(CreateBitmapFromDib(std::move(dib)));
    return out;
}

std::unique_ptr<TBitmap> TBitCopy::Checker(const TBitmap& bitmap) const {
    auto out = std::make_unique<TBitmap>();
    out->Assign(bitmap);
    const std::int32_t bytes = pixelBytes(out->Picture());
    if (bytes == 0) return out;
    std::uint8_t key[3];
    std::memcpy(key, out->ScanLine(0), bytes);
    const std::int32_t w = out->Width(), h = out->Height();
    for (std::int32_t i = 0; i < h; ++i) {
        std::uint8_t* row = out->ScanLine(i);
        for (std::int32_t j = i % 2; j < w; j += 2) std::memcpy(row + std::size_t(j) * bytes, key, bytes);
    }
    return out;
}

void TBitCopy::CopyRuns(HDC dc, TBitmap& source, std::int64_t left, std::int64_t top) {
    const Dib* pic = source.Picture();
    const std::int32_t bytes = pixelBytes(pic);
    if (bytes == 0) return;
    RECT box;
    const std::int32_t kind = GetClipBox(dc, &box);
    if (kind != SIMPLEREGION && kind != COMPLEXREGION) return;
    // Only the source rows and columns that land inside the clip box: BitBlt would clip the
    // rest away, so the picture is the same while a huge bitmap far off costs nothing.
    const std::int64_t i0 = std::max<std::int64_t>(0, box.top - top);
    const std::int64_t i1 = std::min<std::int64_t>(pic->height, box.bottom - top);
    const std::int64_t j0 = std::max<std::int64_t>(0, box.left - left);
    const std::int64_t j1 = std::min<std::int64_t>(pic->width, box.right - left);
    if (i0 >= i1 || j0 >= j1) return;

    const HDC src = source.Canvas().Handle();
    if (!src) return;
    const std::uint8_t* key = pic->scanLine(0);
    // The rows go straight from picture to picture in one call, the key's pixels left out.
    // Copying a picture onto itself keeps to a run at a time: each run then reads its row as
    // the runs before it left it.
    if (GetBitmapDib(HBITMAP(GetCurrentObject(dc, OBJ_BITMAP))) != pic) {
        std::uint32_t raw = 0;
        for (std::int32_t b = 0; b < bytes; ++b) raw |= std::uint32_t(key[b]) << (8 * b);
        BitBltKeyed(dc, std::int32_t(left + j0), std::int32_t(top + i0), std::int32_t(j1 - j0), std::int32_t(i1 - i0),
                    src, std::int32_t(j0), std::int32_t(i0), raw);
        return;
    }
    for (std::int64_t i = i0; i < i1; ++i) {
        const std::uint8_t* row = pic->scanLine(std::int32_t(i));
        std::int64_t j = j0;
        while (j < j1) {
            while (j < j1 && std::memcmp(row + j * bytes, key, bytes) == 0) ++j;
            const std::int64_t b = j;
            while (j < j1 && std::memcmp(row + j * bytes, key, bytes) != 0) ++j;
            if (j > b)
                BitBlt(dc, std::int32_t(left + b), std::int32_t(top + i), std::int32_t(j - b), 1, src,
                       std::int32_t(b), std::int32_t(i), SRCCOPY);
        }
    }
}

void TBitCopy::Draw(HDC dc, TBitmap& bitmap, std::int32_t x, std::int32_t y) {
    if (pixelBytes(bitmap.Picture()) == 0) return;
    std::unique_ptr<TBitmap> turned, thinned;
    TBitmap* source = &bitmap;
    if (Angle != 0) {
        turned = Rotate(bitmap);
        source = turned.get();
    }
    if (Dither) {
        thinned = Checker(*source);
        turned.reset();
        source = thinned.get();
    }
    if (source->Empty()) return;
    CopyRuns(dc, *source, std::int64_t(x) - source->Width() / 2, std::int64_t(y) - source->Height() / 2);
}

}  // namespace vyn
