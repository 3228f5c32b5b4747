#include "drawing/TBackGround.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/core/dib.h"
#include "platform/core/system.h"
#include "styles/Coordinates.h"

namespace vyn {

// ---- The automation class ----------------------------------------------------------------------

const com::ClassInfo& TBackGround::Class() {
    static const com::ClassInfo info({.clsid = CLSID_BackGround,
                                      .className = "BackGround",
                                      .help = "BackGround Object",
                                      .lib = &kVynMapCtlLib,
                                      .defaultInterface = &IBackGround::Desc(),
                                      .instancing = com::Instancing::Internal,
                                      .threading = com::ThreadingModel::Single});
    return info;
}
VYN_COM_REGISTER_CLASS(TBackGround)

// The base starts the count at one: that reference is the object's hold on itself.
TBackGround::TBackGround(TVynMap* map) : Map(map) {}

void TBackGround::Free() {
    if (!selfHeld_) return;
    selfHeld_ = false;
    Map = nullptr;
    Release();  // may destroy this object
}

com::HRESULT TBackGround::get_ColorCenter(com::OLE_COLOR* v) {
    return Boundary([&] {
        com::CheckPointer(v);
        *v = ColorCenter;
    });
}
com::HRESULT TBackGround::put_ColorCenter(com::OLE_COLOR v) {
    return Boundary([&] { ColorCenter = v; });
}
com::HRESULT TBackGround::get_ColorDither(com::OLE_COLOR* v) {
    return Boundary([&] {
        com::CheckPointer(v);
        *v = ColorDither;
    });
}
com::HRESULT TBackGround::put_ColorDither(com::OLE_COLOR v) {
    return Boundary([&] { ColorDither = v; });
}
com::HRESULT TBackGround::get_Decay(double* v) {
    return Boundary([&] {
        com::CheckPointer(v);
        *v = Decay;
    });
}
com::HRESULT TBackGround::put_Decay(double v) {
    return Boundary([&] {
        com::CheckFinite({v});
        Decay = v;
    });
}
com::HRESULT TBackGround::get_Align(std::int32_t* v) {
    return Boundary([&] {
        com::CheckPointer(v);
        *v = Align;
    });
}
com::HRESULT TBackGround::put_Align(std::int32_t v) {
    return Boundary([&] { Align = TxBkPos(std::uint8_t(v)); });
}

// ---- Painting ----------------------------------------------------------------------------------

void TBackGround::Paint(HDC dc, std::int32_t W, std::int32_t H) {
    if (ColorCenter == ColorDither) {
        if (W <= 0 || H <= 0) return;
        const HBRUSH brush = CreateSolidBrush(ColorCenter);
        FillRect(dc, RECT{0, 0, W, H}, brush);
        DeleteObject(brush);
        return;
    }
    switch (Align) {
        case bkCenter: AnchorX = W / 2, AnchorY = H / 2; break;
        case bkTopLeft: AnchorX = 0, AnchorY = 0; break;
        case bkTop: AnchorX = W / 2, AnchorY = 0; break;
        case bkTopRight: AnchorX = W, AnchorY = 0; break;
        case bkRight: AnchorX = W, AnchorY = H / 2; break;
        case bkBottomRight: AnchorX = W, AnchorY = H; break;
        case bkBottom: AnchorX = W / 2, AnchorY = H; break;
        case bkBottomLeft: AnchorX = 0, AnchorY = H; break;
        case bkLeft: AnchorX = 0, AnchorY = H / 2; break;
        default: break;  // the anchor of the previous gradient
    }
    PaintGradient(dc, W, H);
}

namespace {

// Rounds a distance (pixels, >= 0) half to even, as SafeRound does below 2^31, in 64 bits.
std::int64_t RoundDistance(double d) { return static_cast<std::int64_t>(std::nearbyint(d)); }

double Distance(std::int64_t dx, std::int64_t dy) {
    return std::sqrt(double(dx) * double(dx) + double(dy) * double(dy));
}

std::uint8_t BlendChannel(std::uint8_t a, std::uint8_t b, double t) {
    if (std::isnan(t)) return b;
    // A channel both colours share is the same for any weight; computed, a huge weight would
    // cancel it to 0.
    if (a == b) return a;
    double v = t * a + (1.0 - t) * b;
    if (std::isnan(v)) v = (t > 0) == (a > b) ? 255.0 : 0.0;  // an infinite weight times 0
    return std::uint8_t(SafeRound(std::clamp(v, 0.0, 255.0)));
}

}  // namespace

COLORREF BlendColor(COLORREF ColorA, COLORREF ColorB, double t) {
    return RGB(BlendChannel(GetRValue(ColorA), GetRValue(ColorB), t),
               BlendChannel(GetGValue(ColorA), GetGValue(ColorB), t),
               BlendChannel(GetBValue(ColorA), GetBValue(ColorB), t));
}

COLORREF DitherColor(COLORREF Value) {
    const auto noisy = [](std::uint8_t channel) {
        return std::uint8_t(std::min<std::int32_t>(255, channel + Random(16)));
    };
    const std::uint8_t r = noisy(GetRValue(Value));
    const std::uint8_t g = noisy(GetGValue(Value));
    const std::uint8_t b = noisy(GetBValue(Value));
    return RGB(r, g, b);
}

namespace {

// The part of a W x H view that the dc's clip box shows; false when nothing of it shows.
bool PaintedBox(HDC dc, std::int32_t W, std::int32_t H, RECT& box) {
    if (W <= 0 || H <= 0) return false;
    RECT clip;
    const std::int32_t clipType = GetClipBox(dc, &clip);
    if (clipType == RGN_ERROR || clipType == NULLREGION) return false;
    box = {std::max(0, clip.left), std::max(0, clip.top), std::min(W, clip.right), std::min(H, clip.bottom)};
    return box.left < box.right && box.top < box.bottom;
}

// Distances of the fast path stay below this: there, the exact test on the integer square below
// gives what rounding its square root gives.
constexpr std::int64_t kExactReach = std::int64_t(1) << 19;

}  // namespace

// The gradient without noise over the box (x0, y0) - (x1, y1) of the view: pixel by pixel the
// blended colour of its rounded distance from the anchor.
static std::shared_ptr<Dib> GradientBase(const RECT& box, std::int32_t H, COLORREF ColorFar, COLORREF ColorNear,
                                  std::int32_t AnchorX, std::int32_t AnchorY, double Decay) {
    const std::int32_t x0 = box.left, y0 = box.top, x1 = box.right, y1 = box.bottom;
    const std::int32_t w = x1 - x0, h = y1 - y0;
    auto dib = std::make_shared<Dib>();
    if (!dib->allocate(w, h, 24)) return nullptr;

    // Every rounded distance in the box lies between those of its nearest and farthest points,
    // a range no longer than the box's width plus height: one blended colour per distance.
    const std::int64_t nearX = std::clamp<std::int64_t>(AnchorX, x0, x1 - 1);
    const std::int64_t nearY = std::clamp<std::int64_t>(AnchorY, y0, y1 - 1);
    const std::int64_t farX = std::max(std::abs(std::int64_t(AnchorX) - x0), std::abs(std::int64_t(AnchorX) - (x1 - 1)));
    const std::int64_t farY = std::max(std::abs(std::int64_t(AnchorY) - y0), std::abs(std::int64_t(AnchorY) - (y1 - 1)));
    const std::int64_t iMin = RoundDistance(Distance(AnchorX - nearX, AnchorY - nearY));
    const std::int64_t iMax = RoundDistance(Distance(farX, farY));
    std::vector<std::uint8_t> blended(std::size_t(iMax - iMin + 1) * 3);  // B, G, R
    for (std::int64_t i = iMin; i <= iMax; ++i) {
        const double f = 1.0 - std::exp(-(double(i) * Decay) / double(H));
        const COLORREF c = BlendColor(ColorFar, ColorNear, f);
        std::uint8_t* q = &blended[std::size_t(i - iMin) * 3];
        q[0] = GetBValue(c), q[1] = GetGValue(c), q[2] = GetRValue(c);
    }
    const std::int64_t last = iMax - iMin;
    const auto put = [&](std::uint8_t* p, std::int64_t i) {
        const std::uint8_t* q = &blended[std::size_t(std::clamp<std::int64_t>(i - iMin, 0, last)) * 3];
        p[0] = q[0], p[1] = q[1], p[2] = q[2];
    };

    if (farX < kExactReach && farY < kExactReach) {
        // Along a row the squared distance n grows or shrinks by 2 dx + 1 per pixel, and the
        // rounded distance i is the one with i (i - 1) < n <= i (i + 1): it is followed step by
        // step instead of taking a square root per pixel.
        // The picture is symmetric about the anchor's row and column: a row or pixel whose mirror
        // image lies in the box and is already made is copied from it.
        const std::size_t rowBytes = std::size_t(w) * 3;
        for (std::int32_t row = 0; row < h; ++row) {
            const std::int64_t dy = std::int64_t(y0) + row - AnchorY;
            std::uint8_t* const line = dib->scanLine(row);
            if (dy > 0 && row - 2 * dy >= 0) {
                std::memcpy(line, dib->scanLine(std::int32_t(row - 2 * dy)), rowBytes);
                continue;
            }
            std::int32_t col = 0;
            std::int64_t dx = std::int64_t(x0) - AnchorX;
            // The pixels from col up to col1, followed from the distance of the first.
            const auto walk = [&](std::int32_t col1) {
                std::int64_t n = dx * dx + dy * dy;
                std::int64_t i = RoundDistance(Distance(dx, dy));
                // The bounds of n for i, i (i - 1) and i (i + 1), follow i without a multiplication.
                std::int64_t below = i * (i - 1), above = i * (i + 1);
                for (std::uint8_t* p = line + 3 * std::size_t(col); col < col1; ++col, p += 3) {
                    while (n > above) {
                        ++i;
                        below = above;
                        above += 2 * i;
                    }
                    while (i > 0 && n <= below) {
                        --i;
                        above = below;
                        below -= 2 * i;
                    }
                    put(p, i);
                    n += 2 * dx + 1;
                    ++dx;
                }
            };
            // Up to the anchor's column; then the mirror images of those; then the rest.
            walk(std::int32_t(std::clamp<std::int64_t>(-dx + 1, 0, w)));
            for (; col < w && col - 2 * dx >= 0; ++col, ++dx) {
                const std::uint8_t* q = line + 3 * std::size_t(col - 2 * dx);
                std::uint8_t* p = line + 3 * std::size_t(col);
                p[0] = q[0], p[1] = q[1], p[2] = q[2];
            }
            walk(w);
        }
        return dib;
    }
    for (std::int32_t row = 0; row < h; ++row) {
        const std::int64_t dy = std::int64_t(y0) + row - AnchorY;
        std::uint8_t* p = dib->scanLine(row);
        for (std::int32_t col = 0; col < w; ++col, p += 3)
            put(p, RoundDistance(Distance(std::int64_t(x0) + col - AnchorX, dy)));
    }
    return dib;
}

namespace {

// The generator's step x -> A x + C taken k times: x -> Ak x + Ck.
struct GeneratorJump {
    std::uint32_t a = 1, c = 0;
};

constexpr GeneratorJump Jump(int k) {
    constexpr std::uint32_t A = 134775813u, C = 1u;
    GeneratorJump j;
    for (int i = 0; i < k; ++i) j = {A * j.a, A * j.c + C};
    return j;
}

// A block of pixels is dithered at a time: byte b of the block (blue, green, red of each pixel)
// takes draw kDrawOf[b] of the block's draws (red, green, blue of each pixel).
constexpr int kBlockPixels = 16, kBlockBytes = 3 * kBlockPixels;

constexpr std::array<int, kBlockBytes> DrawOfByte() {
    std::array<int, kBlockBytes> d{};
    for (int b = 0; b < kBlockBytes; ++b) d[std::size_t(b)] = 3 * (b / 3) + 2 - b % 3;
    return d;
}

constexpr std::array<GeneratorJump, kBlockBytes + 1> Jumps() {
    std::array<GeneratorJump, kBlockBytes + 1> j{};
    for (int k = 0; k <= kBlockBytes; ++k) j[std::size_t(k)] = Jump(k);
    return j;
}

constexpr auto kDrawOf = DrawOfByte();
constexpr auto kJumps = Jumps();

std::uint8_t Noisy(std::uint8_t channel, std::uint32_t draw) {
    const std::uint32_t v = std::uint32_t(channel) + (draw >> 28);  // Random(16)
    return std::uint8_t(v > 255 ? 255 : v);
}

}  // namespace

// Adds the noise to every pixel of base into the rows that start at `first`, `stride` bytes
// apart (base's size; may be base's own rows): per pixel three draws from the process-wide
// generator, for red, green and blue in that order, exactly as DitherColor takes them, so a
// given seed gives the same picture. Where the processor has
// 16-byte vectors, a row is dithered 16 pixels at a time: each of the block's 48 channel bytes
// has a generator state of its own, all jumping 48 steps at a time side by side; the rest of
// the row goes pixel by pixel.
static void DitherInto(const Dib& base, std::uint8_t* first, std::int64_t stride) {
    std::uint32_t seed = std::uint32_t(RandSeed);
#if defined(__SSE2__)
    using Lanes = std::uint32_t __attribute__((vector_size(16)));
    constexpr int kStates = kBlockBytes / 4;
    const std::int32_t blocks = base.width / kBlockPixels;
    const GeneratorJump step = kJumps[kBlockBytes];
#else
    const std::int32_t blocks = 0;
#endif
    for (std::int32_t row = 0; row < base.height; ++row) {
        const std::uint8_t* p = base.scanLine(row);
        std::uint8_t* q = first + row * stride;
#if defined(__SSE2__)
        if (blocks > 0) {
            // Byte b of the block is lane b % 4 of state b / 4, which the packs below put there.
            Lanes state[kStates];
            for (int b = 0; b < kBlockBytes; ++b) {
                const GeneratorJump& j = kJumps[std::size_t(kDrawOf[std::size_t(b)] + 1)];
                state[b / 4][b % 4] = j.a * seed + j.c;
            }
            for (std::int32_t k = 0; k < blocks; ++k, p += kBlockBytes, q += kBlockBytes) {
                for (int v = 0; v < kStates / 4; ++v) {
                    Lanes* s = state + 4 * v;
                    // Random(16) of each state; the values fit in any lane width, so the signed
                    // packs keep them.
                    const __m128i low = _mm_packs_epi32(std::bit_cast<__m128i>(s[0] >> 28),
                                                        std::bit_cast<__m128i>(s[1] >> 28));
                    const __m128i high = _mm_packs_epi32(std::bit_cast<__m128i>(s[2] >> 28),
                                                         std::bit_cast<__m128i>(s[3] >> 28));
                    const __m128i noise = _mm_packus_epi16(low, high);
                    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * v));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 16 * v), _mm_adds_epu8(pixels, noise));
                    for (int i = 0; i < 4; ++i) s[i] = s[i] * step.a + step.c;
                }
                seed = step.a * seed + step.c;  // the block's last draw
            }
        }
#endif
        for (std::int32_t col = blocks * kBlockPixels; col < base.width; ++col, p += 3, q += 3) {
            const std::uint32_t r = kJumps[1].a * seed + kJumps[1].c, g = kJumps[2].a * seed + kJumps[2].c,
                                b = kJumps[3].a * seed + kJumps[3].c;
            seed = b;
            q[2] = Noisy(p[2], r);
            q[1] = Noisy(p[1], g);
            q[0] = Noisy(p[0], b);
        }
    }
    RandSeed = std::int32_t(seed);
}

namespace {

// The device context's own 24-bit picture when a copy of the box would land in it unchanged:
// no viewport origin, a clip that is one rectangle (the box lies inside it), the box inside the
// picture. Otherwise nullptr.
Dib* InPlaceTarget(HDC dc, const RECT& box) {
    POINT org{};
    RECT clip;
    if (!GetViewportOrgEx(dc, &org) || org.x != 0 || org.y != 0 || GetClipBox(dc, &clip) != SIMPLEREGION)
        return nullptr;
    Dib* dib = GetBitmapDib(HBITMAP(GetCurrentObject(dc, OBJ_BITMAP)));
    if (!dib || dib->bitsPerPixel != 24 || box.left < 0 || box.top < 0 || box.right > dib->width ||
        box.bottom > dib->height)
        return nullptr;
    return dib;
}

void BlitAt(HDC dc, const RECT& box, const std::shared_ptr<Dib>& dib) {
    const HDC source = CreateDibDC(dib);
    BitBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, source, 0, 0, SRCCOPY);
    DeleteDC(source);
}

}  // namespace

void RadialGradientFill(HDC dc, std::int32_t W, std::int32_t H, COLORREF ColorFar, COLORREF ColorNear,
                        std::int32_t AnchorX, std::int32_t AnchorY, double Decay) {
    // Pixels outside the dc's clip box would be dropped by the copy anyway: compute only the
    // part of the view that lands, which also bounds the scratch bitmap by the dc's bitmap.
    RECT box;
    if (!PaintedBox(dc, W, H, box)) return;
    const auto base = GradientBase(box, H, ColorFar, ColorNear, AnchorX, AnchorY, Decay);
    if (!base) return;
    DitherInto(*base, base->bits.data(), base->stride());
    BlitAt(dc, box, base);
}

void TBackGround::PaintGradient(HDC dc, std::int32_t W, std::int32_t H) {
    RECT box;
    if (!PaintedBox(dc, W, H, box)) return;
    const GradientKey key{W, H, ColorCenter, ColorDither, AnchorX, AnchorY, Decay, box};
    if (!gradient_ || !(key == gradientKey_)) {
        gradient_.reset();  // its memory may serve the new picture
        gradient_ = GradientBase(box, H, ColorCenter, ColorDither, AnchorX, AnchorY, Decay);
        noisy_.reset();
        gradientKey_ = key;
        if (!gradient_) return;
    }
    // The noise is fresh at every paint; only the picture under it is kept.
    if (Dib* target = InPlaceTarget(dc, box)) {
        noisy_.reset();
        DitherInto(*gradient_, target->scanLine(box.top) + 3 * std::int64_t(box.left), target->stride());
        return;
    }
    if (!noisy_) {
        noisy_ = std::make_shared<Dib>();
        if (!noisy_->allocate(gradient_->width, gradient_->height, 24)) {
            noisy_.reset();
            return;
        }
    }
    DitherInto(*gradient_, noisy_->bits.data(), noisy_->stride());
    BlitAt(dc, box, noisy_);
}

bool TBackGround::GradientKey::operator==(const GradientKey& o) const {
    // Decay compared by its bits: a NaN kept is the same NaN again.
    return W == o.W && H == o.H && far == o.far && near == o.near && anchorX == o.anchorX &&
           anchorY == o.anchorY && std::memcmp(&decay, &o.decay, sizeof decay) == 0 && box.left == o.box.left &&
           box.top == o.box.top && box.right == o.box.right && box.bottom == o.box.bottom;
}

}  // namespace vyn
