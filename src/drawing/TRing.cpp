#include "drawing/TRing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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
// the canvas's device context; false when there are none.
struct PixelRange {
    std::int64_t left, top, right, bottom;  // inclusive
};
bool visiblePart(TCanvas& canvas, std::int64_t left, std::int64_t top, std::int64_t right,
                 std::int64_t bottom, PixelRange& out) {
    RECT box;
    const std::int32_t kind = GetClipBox(canvas.Handle(), &box);
    if (kind != SIMPLEREGION && kind != COMPLEXREGION) return false;
    out.left = std::max<std::int64_t>(left, box.left);
    out.top = std::max<std::int64_t>(top, box.top);
    out.right = std::min<std::int64_t>(right, std::int64_t(box.right) - 1);
    out.bottom = std::min<std::int64_t>(bottom, std::int64_t(box.bottom) - 1);
    return out.left <= out.right && out.top <= out.bottom;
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

void TRing::plot(TCanvas& canvas, std::int32_t x, std::int32_t y, const TVector3& n, double e,
                 bool clampSpecular) const {
    const double diffuse = std::fabs(dot(n, Light));
    const TVector3 half{(Light.x + n.x) / 2, (Light.y + n.y) / 2, (Light.z + n.z) / 2};
    double specular = std::pow(dot(n, half), SpecExp);
    if (clampSpecular && specular < 0) specular = 0;
    double intensity = diffuse + specular;
    if (intensity > 1) intensity = 1;
    if (!(intensity > 0)) intensity = 0;

    const COLORREF base = ColorToRGB(BaseColor);
    std::int32_t r = channel(GetRValue(base) * intensity);
    std::int32_t g = channel(GetGValue(base) * intensity);
    std::int32_t b = channel(GetBValue(base) * intensity);

    if (e < 1 && AntiAlias) {
        const double w = 1 - e;
        const COLORREF back = FixedBack ? ColorToRGB(BackColor) : canvas.Pixels(x, y);
        // Outside the bitmap or the clip region: nothing can be drawn there either.
        if (back == CLR_INVALID) return;
        r = channel(GetRValue(back) * w + r * (1 - w));
        g = channel(GetGValue(back) * w + g * (1 - w));
        b = channel(GetBValue(back) * w + b * (1 - w));
    }
    canvas.SetPixels(x, y, RGB(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)));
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
    const double r0 = double((right - left) / 2 - Tube);
    const double tube = Tube;

    PixelRange px;
    if (Tube <= 0 || !visiblePart(canvas, left, top, right, bottom, px)) return;
    for (std::int64_t row = px.top; row <= px.bottom; ++row) {
        const double dy = double(row - cy);
        for (std::int64_t col = px.left; col <= px.right; ++col) {
            const double dx = double(col - cx);
            const double dist = std::sqrt(dx * dx + dy * dy) - r0;
            if (!(std::fabs(dist) < tube)) continue;
            const double theta = std::atan2(dy, dx);
            const TVector3 n = normalised(
                {std::cos(theta) * dist, std::sin(theta) * dist, std::sqrt(tube * tube - dist * dist)});
            plot(canvas, std::int32_t(col), std::int32_t(row), n, tube - std::fabs(dist), false);
        }
    }
}

void TRing::PaintDisk(TCanvas& canvas, std::int32_t x, std::int32_t y) {
    const std::int64_t n = count_;
    PixelRange px;
    if (n <= 0 || !visiblePart(canvas, x - n, y - n, x + n, y + n, px)) return;
    const double radius = double(n);
    for (std::int64_t row = px.top; row <= px.bottom; ++row) {
        const double dy = double(row - y);
        for (std::int64_t col = px.left; col <= px.right; ++col) {
            const double dx = double(col - x);
            const double rho = std::sqrt(dx * dx + dy * dy);
            if (!(rho < radius)) continue;
            const TVector3 normal = DiskNormal(rho, std::atan2(dy, dx));
            plot(canvas, std::int32_t(col), std::int32_t(row), normal, radius - rho, true);
        }
    }
}

}  // namespace vyn
