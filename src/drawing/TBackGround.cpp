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
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VYN_WIDE_DITHER 1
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

// The gradient without noise over the box (x0, y0) - (x1, y1) of the view, into the 24-bit rows
// that start at `first`, `stride` bytes apart: pixel by pixel the blended colour of its rounded
// distance from the anchor. Only the box's own bytes of each row are written.
static void GradientInto(std::uint8_t* first, std::int64_t stride, const RECT& box, std::int32_t H,
                         COLORREF ColorFar, COLORREF ColorNear, std::int32_t AnchorX, std::int32_t AnchorY,
                         double Decay) {
    const std::int32_t x0 = box.left, y0 = box.top, x1 = box.right, y1 = box.bottom;
    const std::int32_t w = x1 - x0, h = y1 - y0;
    const auto scanLine = [&](std::int64_t row) { return first + row * stride; };

    // Every rounded distance in the box lies between those of its nearest and farthest points
    // (rounding keeps the order of the squared distances, so no index falls outside), a range no
    // longer than the box's width plus height: one blended colour per distance.
    const std::int64_t nearX = std::clamp<std::int64_t>(AnchorX, x0, x1 - 1);
    const std::int64_t nearY = std::clamp<std::int64_t>(AnchorY, y0, y1 - 1);
    const std::int64_t farX = std::max(std::abs(std::int64_t(AnchorX) - x0), std::abs(std::int64_t(AnchorX) - (x1 - 1)));
    const std::int64_t farY = std::max(std::abs(std::int64_t(AnchorY) - y0), std::abs(std::int64_t(AnchorY) - (y1 - 1)));
    const std::int64_t iMin = RoundDistance(Distance(AnchorX - nearX, AnchorY - nearY));
    const std::int64_t iMax = RoundDistance(Distance(farX, farY));
    // Each entry is four bytes, a pad then blue, green, red, so that a pixel is stored 4 bytes at
    // a time: from the blue on (the pixel and the next pixel's first byte) or from the pad on
    // (the previous pixel's last byte and the pixel). The extra byte is always one written
    // afterwards. The bytes after the table let the last entry, and the one after it that a walk
    // may step to past its last pixel, be read whole from either start.
    std::vector<std::uint8_t> blended(std::size_t(iMax - iMin + 1) * 4 + 8);
    for (std::int64_t i = iMin; i <= iMax; ++i) {
        const double f = 1.0 - std::exp(-(double(i) * Decay) / double(H));
        const COLORREF c = BlendColor(ColorFar, ColorNear, f);
        std::uint8_t* q = &blended[std::size_t(i - iMin) * 4];
        q[1] = GetBValue(c), q[2] = GetGValue(c), q[3] = GetRValue(c);
    }
    const std::uint8_t* const table = blended.data();
    // One pixel from its offset from the anchor, 3 bytes: where the byte after the pixel may not be
    // written yet or at all (a row's last pixel, the end of the bitmap).
    const auto put = [&](std::uint8_t* p, std::int64_t dx, std::int64_t dy) {
        const std::uint8_t* q = table + std::size_t(RoundDistance(Distance(dx, dy)) - iMin) * 4;
        p[0] = q[1], p[1] = q[2], p[2] = q[3];
    };

    if (farX < kExactReach && farY < kExactReach) {
        // Along a row the squared distance n grows by 2 m + 1 from m to m + 1 pixels off the
        // anchor's column, and the rounded distance i is the one with i (i - 1) < n <= i (i + 1):
        // it is followed outward step by step instead of taking a square root per pixel, and
        // each step paints the pixels on both sides of the anchor's column that lie in the box.
        // The picture is symmetric about the anchor's row: a row whose mirror image lies in the
        // box and is already made is copied from it.
        const std::size_t rowBytes = std::size_t(w) * 3;
        const std::int64_t a = std::int64_t(AnchorX) - x0;  // the anchor's column in the box
        for (std::int32_t row = 0; row < h; ++row) {
            const std::int64_t dy = std::int64_t(y0) + row - AnchorY;
            std::uint8_t* const line = scanLine(row);
            if (dy > 0 && row - 2 * dy >= 0) {
                std::memcpy(line, scanLine(row - 2 * dy), rowBytes);
                continue;
            }
            if (w > 2) {
                // The inner columns 1 .. w - 2, so the bytes stored past a pixel stay in the row:
                // right of the anchor the columns a + m (m >= 0), left of it a - m (m >= 1).
                const std::int64_t rightFirst = std::max<std::int64_t>(1, a);
                const std::int64_t leftFirst = std::min<std::int64_t>(w - 2, a - 1);
                const bool right = rightFirst <= w - 2, left = leftFirst >= 1;
                const std::int64_t rightLast = w - 2 - a, leftLast = a - 1;  // in m
                std::int64_t m = right ? rightFirst - a : a - leftFirst;
                std::int64_t n = m * m + dy * dy, step = 2 * m + 1;  // step: n's growth to m + 1
                const std::int64_t i = RoundDistance(Distance(m, dy));  // exact below kExactReach
                // i's bound i (i + 1) and its growth to the next, 2 (i + 1). As i >= m, the next
                // bound is further than one step of n: a step passes at most one bound.
                std::int64_t above = i * (i + 1), growth = 2 * (i + 1);
                const std::uint8_t* e = table + std::size_t(i - iMin) * 4;  // i's entry
                std::uint32_t fromBlue, fromPad;  // the entry's 4 bytes from its blue, from its pad
                std::memcpy(&fromBlue, e + 1, 4);
                std::memcpy(&fromPad, e, 4);
                const auto next = [&] {
                    n += step;
                    step += 2;
                    if (n > above) {
                        above += growth;
                        growth += 2;
                        e += 4;
                        std::memcpy(&fromBlue, e + 1, 4);
                        std::memcpy(&fromPad, e, 4);
                    }
                };
                // Paints `count` steps: paint(o) stores the step's pixels o bytes further out,
                // move(d) moves d bytes further out; two steps a turn.
                const auto walk = [&](std::int64_t count, auto&& paint, auto&& move) {
                    for (; count >= 2; count -= 2) {
                        paint(0);
                        next();
                        paint(3);
                        next();
                        move(6);
                    }
                    if (count > 0) {
                        paint(0);
                        next();
                    }
                };
                if (right && left) {
                    // m = 0, then both sides while both have columns left.
                    std::uint8_t* pr = line + 3 * a;
                    std::uint8_t* pl = pr - 3;
                    std::memcpy(pr, &fromBlue, 4);
                    pr += 3;
                    next();
                    const std::int64_t count = std::min(rightLast, leftLast);
                    walk(
                        count,
                        [&](std::ptrdiff_t o) {
                            std::memcpy(pr + o, &fromBlue, 4);
                            std::memcpy(pl - o - 1, &fromPad, 4);
                        },
                        [&](std::ptrdiff_t d) { pr += d, pl -= d; });
                    m = count + 1;
                }
                if (right && m <= rightLast) {
                    std::uint8_t* p = line + 3 * (a + m);
                    walk(
                        rightLast - m + 1, [&](std::ptrdiff_t o) { std::memcpy(p + o, &fromBlue, 4); },
                        [&](std::ptrdiff_t d) { p += d; });
                }
                if (left && m <= leftLast) {
                    std::uint8_t* p = line + 3 * (a - m);
                    walk(
                        leftLast - m + 1, [&](std::ptrdiff_t o) { std::memcpy(p - o - 1, &fromPad, 4); },
                        [&](std::ptrdiff_t d) { p -= d; });
                }
            }
            // The row's first and last pixels, after the inner ones that store a byte into them.
            put(line, std::int64_t(x0) - AnchorX, dy);
            if (w > 1) put(line + 3 * std::size_t(w - 1), std::int64_t(x1) - 1 - AnchorX, dy);
        }
        return;
    }
    for (std::int32_t row = 0; row < h; ++row) {
        const std::int64_t dy = std::int64_t(y0) + row - AnchorY;
        std::uint8_t* p = scanLine(row);
        for (std::int32_t col = 0; col < w; ++col, p += 3) put(p, std::int64_t(x0) + col - AnchorX, dy);
    }
}

// The same into a bitmap of the box's own size.
static std::shared_ptr<Dib> GradientBase(const RECT& box, std::int32_t H, COLORREF ColorFar, COLORREF ColorNear,
                                         std::int32_t AnchorX, std::int32_t AnchorY, double Decay) {
    auto dib = std::make_shared<Dib>();
    if (!dib->allocate(box.right - box.left, box.bottom - box.top, 24)) return nullptr;
    GradientInto(dib->bits.data(), dib->stride(), box, H, ColorFar, ColorNear, AnchorX, AnchorY, Decay);
    return dib;
}

namespace {

// The 24-bit rows a dither reads: a bitmap's, or a box of a device context's own picture.
struct Rows {
    const std::uint8_t* first;
    std::int64_t stride;
    std::int32_t width, height;
    const std::uint8_t* scanLine(std::int32_t row) const { return first + row * stride; }
};

Rows RowsOf(const Dib& dib) { return {dib.bits.data(), dib.stride(), dib.width, dib.height}; }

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

// The jumps of 0 .. N steps.
template <int N>
constexpr std::array<GeneratorJump, N + 1> Jumps() {
    std::array<GeneratorJump, N + 1> j{};
    for (int k = 0; k <= N; ++k) j[std::size_t(k)] = Jump(k);
    return j;
}

constexpr auto kDrawOf = DrawOfByte();
constexpr auto kJumps = Jumps<kBlockBytes>();

// The jump from a row's starting state to the draw of each byte of its first block.
constexpr std::array<GeneratorJump, kBlockBytes> ByteJumps() {
    std::array<GeneratorJump, kBlockBytes> j{};
    for (int b = 0; b < kBlockBytes; ++b) j[std::size_t(b)] = kJumps[std::size_t(kDrawOf[std::size_t(b)] + 1)];
    return j;
}
constexpr auto kByteJumps = ByteJumps();

#if defined(VYN_WIDE_DITHER)
// With 32-byte vectors a block is 32 pixels: 96 channel bytes, 12 states of 8 lanes. The packs
// work within each 16-byte half, so byte j of each 32-byte third of the block is lane
// 4 (j / 16) + j % 4 of state (j % 16) / 4 of that third.
constexpr int kWidePixels = 32, kWideBytes = 3 * kWidePixels, kWideStates = kWideBytes / 8;

constexpr auto kWideJumps = Jumps<kWideBytes>();

// The jumps from a row's starting state to each lane's draw, lane l of state v at 8 v + l.
struct WideStart {
    std::array<std::uint32_t, kWideBytes> a{}, c{};
};
constexpr WideStart WideStartJumps() {
    WideStart w;
    for (int b = 0; b < kWideBytes; ++b) {
        const int j = b % 32, state = 4 * (b / 32) + (j % 16) / 4, lane = 4 * (j / 16) + j % 4;
        const GeneratorJump& jump = kWideJumps[std::size_t(3 * (b / 3) + 2 - b % 3 + 1)];
        w.a[std::size_t(8 * state + lane)] = jump.a;
        w.c[std::size_t(8 * state + lane)] = jump.c;
    }
    return w;
}
constexpr WideStart kWideStart = WideStartJumps();

// Noise for the 96 bytes at p into q; the states stepped on to the next block's.
__attribute__((target("avx2"))) inline void WideBlock(__m256i* state, const std::uint8_t* p, std::uint8_t* q,
                                                      __m256i stepA, __m256i stepC) {
    for (int v = 0; v < kWideStates / 4; ++v) {
        __m256i* s = state + 4 * v;
        const __m256i low = _mm256_packs_epi32(_mm256_srli_epi32(s[0], 28), _mm256_srli_epi32(s[1], 28));
        const __m256i high = _mm256_packs_epi32(_mm256_srli_epi32(s[2], 28), _mm256_srli_epi32(s[3], 28));
        const __m256i noise = _mm256_packus_epi16(low, high);
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * v));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + 32 * v), _mm256_adds_epu8(pixels, noise));
        for (int i = 0; i < 4; ++i) s[i] = _mm256_add_epi32(_mm256_mullo_epi32(s[i], stepA), stepC);
    }
}

// DitherInto with 32-byte vectors, for processors with AVX2: the same draws in the same order.
__attribute__((target("avx2"))) void DitherIntoWide(const Rows& base, std::uint8_t* first, std::int64_t stride) {
    std::uint32_t seed = std::uint32_t(RandSeed);
    const std::int32_t blocks = base.width / kWidePixels;
    const std::int32_t rest = base.width - blocks * kWidePixels;
    const GeneratorJump step = kWideJumps[kWideBytes];
    const GeneratorJump restStep = kWideJumps[std::size_t(3 * rest)];
    const __m256i stepA = _mm256_set1_epi32(std::int32_t(step.a)), stepC = _mm256_set1_epi32(std::int32_t(step.c));
    for (std::int32_t row = 0; row < base.height; ++row) {
        const std::uint8_t* p = base.scanLine(row);
        std::uint8_t* q = first + row * stride;
        const __m256i seeds = _mm256_set1_epi32(std::int32_t(seed));
        __m256i state[kWideStates];
        for (int v = 0; v < kWideStates; ++v) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kWideStart.a.data() + 8 * v));
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kWideStart.c.data() + 8 * v));
            state[v] = _mm256_add_epi32(_mm256_mullo_epi32(a, seeds), c);
        }
        for (std::int32_t k = 0; k < blocks; ++k, p += kWideBytes, q += kWideBytes) {
            WideBlock(state, p, q, stepA, stepC);
            seed = step.a * seed + step.c;  // the block's last draw
        }
        if (rest > 0) {
            std::uint8_t scratch[kWideBytes] = {};
            std::memcpy(scratch, p, std::size_t(3 * rest));
            WideBlock(state, scratch, scratch, stepA, stepC);
            std::memcpy(q, scratch, std::size_t(3 * rest));
            seed = restStep.a * seed + restStep.c;  // the rest's last draw
        }
    }
    RandSeed = std::int32_t(seed);
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

#if !defined(__SSE2__)
std::uint8_t Noisy(std::uint8_t channel, std::uint32_t draw) {
    const std::uint32_t v = std::uint32_t(channel) + (draw >> 28);  // Random(16)
    return std::uint8_t(v > 255 ? 255 : v);
}
#endif

}  // namespace

// Adds the noise to every pixel of base into the rows that start at `first`, `stride` bytes
// apart (base's size; may be base's own rows): per pixel three draws from the process-wide
// generator, for red, green and blue in that order, exactly as DitherColor takes them, so a
// given seed gives the same picture. Where the processor has 16-byte vectors, a row is dithered
// 16 pixels at a time: each of the block's 48 channel bytes has a generator state of its own,
// all jumping 48 steps at a time side by side; the rest of the row is one more block made in a
// scratch copy, of which only the rest's bytes and draws are kept. Processors with AVX2 take
// 32 pixels at a time (DitherIntoWide).
static void DitherInto(const Rows& base, std::uint8_t* first, std::int64_t stride) {
#if defined(VYN_WIDE_DITHER)
    if (HasAvx2()) return DitherIntoWide(base, first, stride);
#endif
    std::uint32_t seed = std::uint32_t(RandSeed);
#if defined(__SSE2__)
    using Lanes = std::uint32_t __attribute__((vector_size(16)));
    constexpr int kStates = kBlockBytes / 4;
    const std::int32_t blocks = base.width / kBlockPixels;
    const std::int32_t rest = base.width - blocks * kBlockPixels;
    const GeneratorJump step = kJumps[kBlockBytes];
    const GeneratorJump restStep = kJumps[std::size_t(3 * rest)];
    // Byte b of the block is lane b % 4 of state b / 4, which the packs below put there.
    Lanes stateA[kStates], stateC[kStates];
    for (int b = 0; b < kBlockBytes; ++b) {
        stateA[b / 4][b % 4] = kByteJumps[std::size_t(b)].a;
        stateC[b / 4][b % 4] = kByteJumps[std::size_t(b)].c;
    }
    // Noise for the 48 bytes at p into q, the states stepped on to the next block's.
    const auto block = [&](Lanes* state, const std::uint8_t* p, std::uint8_t* q) {
        for (int v = 0; v < kStates / 4; ++v) {
            Lanes* s = state + 4 * v;
            // Random(16) of each state; the values fit in any lane width, so the signed packs
            // keep them.
            const __m128i low =
                _mm_packs_epi32(std::bit_cast<__m128i>(s[0] >> 28), std::bit_cast<__m128i>(s[1] >> 28));
            const __m128i high =
                _mm_packs_epi32(std::bit_cast<__m128i>(s[2] >> 28), std::bit_cast<__m128i>(s[3] >> 28));
            const __m128i noise = _mm_packus_epi16(low, high);
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 16 * v), _mm_adds_epu8(pixels, noise));
            for (int i = 0; i < 4; ++i) s[i] = s[i] * step.a + step.c;
        }
    };
    for (std::int32_t row = 0; row < base.height; ++row) {
        const std::uint8_t* p = base.scanLine(row);
        std::uint8_t* q = first + row * stride;
        Lanes state[kStates];
        for (int v = 0; v < kStates; ++v) state[v] = stateA[v] * seed + stateC[v];
        for (std::int32_t k = 0; k < blocks; ++k, p += kBlockBytes, q += kBlockBytes) {
            block(state, p, q);
            seed = step.a * seed + step.c;  // the block's last draw
        }
        if (rest > 0) {
            std::uint8_t scratch[kBlockBytes] = {};
            std::memcpy(scratch, p, std::size_t(3 * rest));
            block(state, scratch, scratch);
            std::memcpy(q, scratch, std::size_t(3 * rest));
            seed = restStep.a * seed + restStep.c;  // the rest's last draw
        }
    }
#else
    for (std::int32_t row = 0; row < base.height; ++row) {
        const std::uint8_t* p = base.scanLine(row);
        std::uint8_t* q = first + row * stride;
        for (std::int32_t col = 0; col < base.width; ++col, p += 3, q += 3) {
            const std::uint32_t r = kJumps[1].a * seed + kJumps[1].c, g = kJumps[2].a * seed + kJumps[2].c,
                                b = kJumps[3].a * seed + kJumps[3].c;
            seed = b;
            q[2] = Noisy(p[2], r);
            q[1] = Noisy(p[1], g);
            q[0] = Noisy(p[0], b);
        }
    }
#endif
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
    DitherInto(RowsOf(*base), base->bits.data(), base->stride());
    BlitAt(dc, box, base);
}

void TBackGround::PaintGradient(HDC dc, std::int32_t W, std::int32_t H) {
    RECT box;
    if (!PaintedBox(dc, W, H, box)) return;
    const GradientKey key{W, H, ColorCenter, ColorDither, AnchorX, AnchorY, Decay, box};
    if (!gradient_ || !(key == gradientKey_)) {
        gradient_.reset();  // its memory may serve the new picture
        noisy_.reset();
        std::shared_ptr<Dib> prepared = TakePreparedGradient();
        if (prepared && key == gradientKey_) {
            gradient_ = std::move(prepared);
        } else {
            prepared.reset();
            gradientKey_ = key;
            if (Dib* target = InPlaceTarget(dc, box)) {
                // A picture not made yet is made straight into the target and dithered there,
                // and the one to keep is made meanwhile for the next paint: this paint neither
                // waits for nor first touches a bitmap of its own.
                std::uint8_t* first = target->scanLine(box.top) + 3 * std::int64_t(box.left);
                GradientInto(first, target->stride(), box, H, ColorCenter, ColorDither, AnchorX, AnchorY, Decay);
                DitherInto({first, target->stride(), box.right - box.left, box.bottom - box.top}, first,
                           target->stride());
                PrepareGradient(key);
                return;
            }
            gradient_ = GradientBase(box, H, ColorCenter, ColorDither, AnchorX, AnchorY, Decay);
            if (!gradient_) return;
        }
    }
    // The noise is fresh at every paint; only the picture under it is kept.
    if (Dib* target = InPlaceTarget(dc, box)) {
        noisy_.reset();
        DitherInto(RowsOf(*gradient_), target->scanLine(box.top) + 3 * std::int64_t(box.left), target->stride());
        return;
    }
    if (!noisy_) {
        noisy_ = std::make_shared<Dib>();
        if (!noisy_->allocate(gradient_->width, gradient_->height, 24)) {
            noisy_.reset();
            return;
        }
    }
    DitherInto(RowsOf(*gradient_), noisy_->bits.data(), noisy_->stride());
    BlitAt(dc, box, noisy_);
}

void TBackGround::PrepareGradient(const GradientKey& key) {
    try {
        preparing_ = std::async(std::launch::async, [key] {
            return GradientBase(key.box, key.H, key.far, key.near, key.anchorX, key.anchorY, key.decay);
        });
    } catch (...) {
        // No thread to spare: the next paint makes the picture itself.
        preparing_ = {};
    }
}

std::shared_ptr<Dib> TBackGround::TakePreparedGradient() {
    if (!preparing_.valid()) return nullptr;
    try {
        return preparing_.get();
    } catch (...) {
        return nullptr;  // out of memory there: made here again when needed
    }
}

bool TBackGround::GradientKey::operator==(const GradientKey& o) const {
    // Decay compared by its bits: a NaN kept is the same NaN again.
    return W == o.W && H == o.H && far == o.far && near == o.near && anchorX == o.anchorX &&
           anchorY == o.anchorY && std::memcmp(&decay, &o.decay, sizeof decay) == 0 && box.left == o.box.left &&
           box.top == o.box.top && box.right == o.box.right && box.bottom == o.box.bottom;
}

}  // namespace vyn
