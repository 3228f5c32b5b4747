#include "drawing/TRing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace vyn {

namespace {

TVector3 normalised(TVector3 v) {
    const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len > 0) {
        v.x /= len;
        v.y /= len;
        v.z /= len;
    }
    return v;
}

double dot(const TVector3& a, const TVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

std::int32_t channel(double v) { return std::int32_t(std::nearbyint(v)); }

// The pixels of the square [left, right] x [top, bottom] (inclusive) that lie in the clip box of
// the device context; false when there are none.
struct PixelRange {
    std::int64_t left, top, right, bottom;  // inclusive
};
bool visiblePart(const PixelAccess& px, std::int64_t left, std::int64_t top, std::int64_t right,
                 std::int64_t bottom, PixelRange& out) {
    RECT box;
    const std::int32_t kind = px.ClipBox(box);
    if (kind != SIMPLEREGION && kind != COMPLEXREGION) return false;
    out.left = std::max<std::int64_t>(left, box.left);
    out.top = std::max<std::int64_t>(top, box.top);
    out.right = std::min<std::int64_t>(right, std::int64_t(box.right) - 1);
    out.bottom = std::min<std::int64_t>(bottom, std::int64_t(box.bottom) - 1);
    return out.left <= out.right && out.top <= out.bottom;
}

// One lit pixel of a symbol: its column from the symbol's centre, its colour, and for an edge
// pixel that blends with the canvas under it, the weight w of the canvas pixel (each channel
// becomes the nearest integer of canvas x w + lit x (1 - w)).
struct LitPixel {
    std::int64_t dx;
    COLORREF color;  // RGB(r, g, b)
    std::uint8_t r, g, b;
    bool blend;
    double w;
};

// The lit pixels of rows dyTop, dyTop + 1, ... from the centre, each row in column order.
struct Stamp {
    std::int64_t dyTop = 0;
    std::vector<std::uint32_t> rowStart;  // one entry per row and one past the last
    std::vector<LitPixel> pixels;
};

// The lighting rule for one surface pixel with unit normal n, e being its distance from the
// symbol's edge; false for a pixel that is not drawn (an edge blended with no colour).
bool lightPixel(const TRing& ring, const TVector3& n, double e, bool clampSpecular, LitPixel& out) {
    const TVector3& light = ring.Light;
    const double diffuse = std::fabs(dot(n, light));
    const TVector3 half{(light.x + n.x) / 2, (light.y + n.y) / 2, (light.z + n.z) / 2};
    double specular = std::pow(dot(n, half), ring.SpecExp);
    if (clampSpecular && specular < 0) specular = 0;
    double intensity = diffuse + specular;
    if (intensity > 1) intensity = 1;
    if (!(intensity > 0)) intensity = 0;

    const COLORREF base = ColorToRGB(ring.BaseColor);
    std::int32_t r = channel(GetRValue(base) * intensity);
    std::int32_t g = channel(GetGValue(base) * intensity);
    std::int32_t b = channel(GetBValue(base) * intensity);
    out.blend = false;
    out.w = 0;
    if (e < 1 && ring.AntiAlias) {
        const double w = 1 - e;
        if (ring.FixedBack) {
            const COLORREF back = ColorToRGB(ring.BackColor);
            if (back == CLR_INVALID) return false;
            r = channel(GetRValue(back) * w + r * (1 - w));
            g = channel(GetGValue(back) * w + g * (1 - w));
            b = channel(GetBValue(back) * w + b * (1 - w));
        } else {
            out.blend = true;
            out.w = w;
        }
    }
    out.r = std::uint8_t(r);
    out.g = std::uint8_t(g);
    out.b = std::uint8_t(b);
    out.color = RGB(out.r, out.g, out.b);
    return true;
}

// The pixels of rows dyLo .. dyHi and columns dxLo .. dxHi from the centre that shade(dx, dy, p)
// lights.
template <class Shade>
void buildStamp(std::int64_t dxLo, std::int64_t dxHi, std::int64_t dyLo, std::int64_t dyHi, Shade&& shade,
                Stamp& out) {
    out.dyTop = dyLo;
    out.rowStart.clear();
    out.pixels.clear();
    for (std::int64_t dy = dyLo; dy <= dyHi; ++dy) {
        out.rowStart.push_back(std::uint32_t(out.pixels.size()));
        for (std::int64_t dx = dxLo; dx <= dxHi; ++dx) {
            LitPixel p;
            if (!shade(dx, dy, p)) continue;
            p.dx = dx;
            out.pixels.push_back(p);
        }
    }
    out.rowStart.push_back(std::uint32_t(out.pixels.size()));
}

// Sets the stamp's pixels that fall in `visible`, centred on (cx, cy), as SetPixel would one by
// one, edge pixels blended with what they read as GetPixel would; a run of neighbouring pixels
// at a time.
void paintStamp(PixelAccess& px, const Stamp& s, std::int64_t cx, std::int64_t cy, const PixelRange& visible) {
    const std::int64_t rows = std::int64_t(s.rowStart.size()) - 1;
    const std::int64_t first = std::max<std::int64_t>(0, visible.top - cy - s.dyTop);
    const std::int64_t last = std::min<std::int64_t>(rows - 1, visible.bottom - cy - s.dyTop);
    std::vector<COLORREF> under, colors;
    for (std::int64_t i = first; i <= last; ++i) {
        const std::int32_t y = std::int32_t(cy + s.dyTop + i);
        std::uint32_t k = s.rowStart[std::size_t(i)];
        const std::uint32_t end = s.rowStart[std::size_t(i) + 1];
        while (k < end && cx + s.pixels[k].dx < visible.left) ++k;
        while (k < end && cx + s.pixels[k].dx <= visible.right) {
            // The run of pixels next to each other from k.
            std::uint32_t e = k + 1;
            bool blends = s.pixels[k].blend;
            while (e < end && s.pixels[e].dx == s.pixels[e - 1].dx + 1 && cx + s.pixels[e].dx <= visible.right) {
                blends = blends || s.pixels[e].blend;
                ++e;
            }
            const std::int32_t x = std::int32_t(cx + s.pixels[k].dx), n = std::int32_t(e - k);
            colors.resize(std::size_t(n));
            if (blends) {
                under.resize(std::size_t(n));
                px.GetRun(x, y, n, under.data());
            }
            for (std::int32_t j = 0; j < n; ++j) {
                const LitPixel& p = s.pixels[k + std::uint32_t(j)];
                if (!p.blend) {
                    colors[std::size_t(j)] = p.color;
                    continue;
                }
                // Outside the bitmap or the clip region: nothing can be drawn there either.
                const COLORREF back = under[std::size_t(j)];
                if (back == CLR_INVALID) {
                    colors[std::size_t(j)] = CLR_INVALID;
                    continue;
                }
                const std::int32_t r = channel(GetRValue(back) * p.w + p.r * (1 - p.w));
                const std::int32_t g = channel(GetGValue(back) * p.w + p.g * (1 - p.w));
                const std::int32_t b = channel(GetBValue(back) * p.w + p.b * (1 - p.w));
                colors[std::size_t(j)] = RGB(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
            }
            px.SetRun(x, y, n, colors.data());
            k = e;
        }
    }
}

// What makes a symbol's stamp: its shape and everything its lighting reads.
struct StampKey {
    std::int32_t kind = 0;        // 0 ring, 1 disk
    std::int64_t shape[6] = {};   // ring: square from the centre, R0, Tube; disk: N, A, samples
    std::uint64_t light[4] = {};  // the bits of Light and SpecExp
    COLORREF base = 0, back = 0;
    bool fixedBack = false, antiAlias = false;
    bool operator==(const StampKey&) const = default;
};

StampKey keyOf(const TRing& ring, std::int32_t kind, std::initializer_list<std::int64_t> shape) {
    StampKey k;
    k.kind = kind;
    std::copy(shape.begin(), shape.end(), k.shape);
    k.light[0] = std::bit_cast<std::uint64_t>(ring.Light.x);
    k.light[1] = std::bit_cast<std::uint64_t>(ring.Light.y);
    k.light[2] = std::bit_cast<std::uint64_t>(ring.Light.z);
    k.light[3] = std::bit_cast<std::uint64_t>(ring.SpecExp);
    k.base = ColorToRGB(ring.BaseColor);
    k.back = ColorToRGB(ring.BackColor);
    k.fixedBack = ring.FixedBack;
    k.antiAlias = ring.AntiAlias;
    return k;
}

// Symbols whose square is at most this many pixels on a side are kept as stamps, the most
// recently used first, at most kStamps of them (a few megabytes at most).
constexpr std::int64_t kStampSide = 96;
constexpr std::size_t kStamps = 32;

// Paints the symbol centred on (cx, cy) whose pixels lie in columns dxLo .. dxHi and rows
// dyLo .. dyHi from its centre, as shade(dx, dy, p) lights them, within `visible`.
template <class Shade>
void paintShaded(PixelAccess& px, const StampKey& key, std::int64_t cx, std::int64_t cy, std::int64_t dxLo,
                 std::int64_t dxHi, std::int64_t dyLo, std::int64_t dyHi, const PixelRange& visible, Shade&& shade) {
    if (dxHi - dxLo < kStampSide && dyHi - dyLo < kStampSide) {
        // Painting runs on one thread; each thread keeps stamps of its own.
        thread_local std::vector<std::pair<StampKey, std::shared_ptr<const Stamp>>> stamps;
        auto it = std::find_if(stamps.begin(), stamps.end(), [&](const auto& e) { return e.first == key; });
        if (it == stamps.end()) {
            auto made = std::make_shared<Stamp>();
            buildStamp(dxLo, dxHi, dyLo, dyHi, shade, *made);
            if (stamps.size() >= kStamps) stamps.pop_back();
            stamps.insert(stamps.begin(), {key, std::move(made)});
        } else if (it != stamps.begin()) {
            std::rotate(stamps.begin(), it, it + 1);
        }
        const std::shared_ptr<const Stamp> stamp = stamps.front().second;
        paintStamp(px, *stamp, cx, cy, visible);
        return;
    }
    // A larger symbol is lit a row at a time, over its visible part only.
    Stamp row;
    for (std::int64_t y = visible.top; y <= visible.bottom; ++y) {
        buildStamp(visible.left - cx, visible.right - cx, y - cy, y - cy, shade, row);
        paintStamp(px, row, cx, cy, visible);
    }
}

}  // namespace

TRing::TRing() {
    Light = normalised({-1, -1, 1});
    SetProfile(50, 10);
}

void TRing::SetProfile(std::int32_t n, std::int32_t a) {
    n_ = n;
    a_ = a;
    const std::int64_t last = std::int64_t(n) + a;
    count_ = (n == 0 || last < 0) ? 0 : last + 1;
}

double TRing::Profile(std::int64_t i) const {
    if (i < 0 || i >= count_) return 0;
    const double a = a_;
    if (i <= n_) return (std::sin((2.0 * double(i) / n_ - 1) * std::numbers::pi / 2) + 1) * a / 2;
    const double k = double(i - n_);
    return std::sqrt(a * a - k * k);
}

double TRing::ProfileHeight(double x) const {
    if (!(x >= 1)) return Profile(0);
    const double whole = std::floor(x);
    const std::int64_t a = std::int64_t(std::min(whole, 9.0e18));
    const double below = Profile(a - 1);
    return below + (Profile(a) - below) * (x - whole);
}

TVector3 TRing::DiskNormal(double r, double theta) const {
    const TVector3 v = normalised(
        {0.1 * std::cos(theta), 0.1 * std::sin(theta), ProfileHeight(r + 0.1) - ProfileHeight(r)});
    const TVector3 w{std::cos(theta + std::numbers::pi / 2), std::sin(theta + std::numbers::pi / 2), 0};
    return {v.y * w.z - v.z * w.y, v.z * w.x - v.x * w.z, v.x * w.y - v.y * w.x};
}

void TRing::PaintRing(TCanvas& canvas, std::int32_t x, std::int32_t y, std::int32_t d) {
    // 64 bits throughout: sizes from a host reach the full 32-bit range.
    const std::int64_t grow = Tube / 2;
    std::int64_t left = std::int64_t(x) - d / 2;
    std::int64_t top = std::int64_t(y) - d / 2;
    std::int64_t right = left + d;
    std::int64_t bottom = top + d;
    left -= grow;
    top -= grow;
    right += grow;
    bottom += grow;
    const std::int64_t cx = (left + right) / 2;
    const std::int64_t cy = (top + bottom) / 2;
    const std::int64_t r0whole = (right - left) / 2 - Tube;
    const double r0 = double(r0whole);
    const double tube = Tube;

    if (Tube <= 0) return;
    PixelAccess px(canvas.Handle());
    PixelRange visible;
    if (!visiblePart(px, left, top, right, bottom, visible)) return;
    const StampKey key = keyOf(*this, 0, {left - cx, right - cx, top - cy, bottom - cy, r0whole, Tube});
    paintShaded(px, key, cx, cy, left - cx, right - cx, top - cy, bottom - cy, visible,
                [&](std::int64_t col, std::int64_t row, LitPixel& p) {
                    const double dy = double(row);
                    const double dx = double(col);
                    const double dist = std::sqrt(dx * dx + dy * dy) - r0;
                    if (!(std::fabs(dist) < tube)) return false;
                    const double theta = std::atan2(dy, dx);
                    const TVector3 n = normalised(
                        {std::cos(theta) * dist, std::sin(theta) * dist, std::sqrt(tube * tube - dist * dist)});
                    return lightPixel(*this, n, tube - std::fabs(dist), false, p);
                });
}

void TRing::PaintDisk(TCanvas& canvas, std::int32_t x, std::int32_t y) {
    const std::int64_t n = count_;
    if (n <= 0) return;
    PixelAccess px(canvas.Handle());
    PixelRange visible;
    if (!visiblePart(px, x - n, y - n, x + n, y + n, visible)) return;
    const double radius = double(n);
    const StampKey key = keyOf(*this, 1, {n_, a_, count_});
    paintShaded(px, key, x, y, -n, n, -n, n, visible, [&](std::int64_t col, std::int64_t row, LitPixel& p) {
        const double dy = double(row);
        const double dx = double(col);
        const double rho = std::sqrt(dx * dx + dy * dy);
        if (!(rho < radius)) return false;
        const TVector3 normal = DiskNormal(rho, std::atan2(dy, dx));
        return lightPixel(*this, normal, radius - rho, true, p);
    });
}

}  // namespace vyn
