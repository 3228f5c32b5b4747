#include "drawing/TBackGround.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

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
    RadialGradientFill(dc, W, H, ColorCenter, ColorDither, AnchorX, AnchorY, Decay);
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

void RadialGradientFill(HDC dc, std::int32_t W, std::int32_t H, COLORREF ColorFar, COLORREF ColorNear,
                        std::int32_t AnchorX, std::int32_t AnchorY, double Decay) {
    if (W <= 0 || H <= 0) return;
    // Pixels outside the dc's clip box would be dropped by the copy anyway: compute only the
    // part of the view that lands, which also bounds the scratch bitmap by the dc's bitmap.
    RECT clip;
    const std::int32_t clipType = GetClipBox(dc, &clip);
    if (clipType == RGN_ERROR || clipType == NULLREGION) return;
    const std::int32_t x0 = std::max(0, clip.left), y0 = std::max(0, clip.top);
    const std::int32_t x1 = std::min(W, clip.right), y1 = std::min(H, clip.bottom);
    if (x0 >= x1 || y0 >= y1) return;
    const std::int32_t w = x1 - x0, h = y1 - y0;

    auto dib = std::make_shared<Dib>();
    if (!dib->allocate(w, h, 24)) return;

    // Every rounded distance in the box lies between those of its nearest and farthest points,
    // a range no longer than the box's width plus height: one blended colour per distance.
    const std::int64_t nearX = std::clamp<std::int64_t>(AnchorX, x0, x1 - 1);
    const std::int64_t nearY = std::clamp<std::int64_t>(AnchorY, y0, y1 - 1);
    const std::int64_t farX = std::max(std::abs(std::int64_t(AnchorX) - x0), std::abs(std::int64_t(AnchorX) - (x1 - 1)));
    const std::int64_t farY = std::max(std::abs(std::int64_t(AnchorY) - y0), std::abs(std::int64_t(AnchorY) - (y1 - 1)));
    const std::int64_t iMin = RoundDistance(Distance(AnchorX - nearX, AnchorY - nearY));
    const std::int64_t iMax = RoundDistance(Distance(farX, farY));
    std::vector<COLORREF> blended(std::size_t(iMax - iMin + 1));
    for (std::int64_t i = iMin; i <= iMax; ++i) {
        const double f = 1.0 - std::exp(-(double(i) * Decay) / double(H));
        blended[std::size_t(i - iMin)] = BlendColor(ColorFar, ColorNear, f);
    }
    const std::int64_t last = iMax - iMin;

    for (std::int32_t row = 0; row < h; ++row) {
        const std::int64_t dy = std::int64_t(y0) + row - AnchorY;
        std::uint8_t* p = dib->scanLine(row);
        for (std::int32_t col = 0; col < w; ++col, p += 3) {
            const std::int64_t dx = std::int64_t(x0) + col - AnchorX;
            const std::int64_t k = std::clamp<std::int64_t>(RoundDistance(Distance(dx, dy)) - iMin, 0, last);
            const COLORREF c = DitherColor(blended[std::size_t(k)]);
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    }

    const HDC source = CreateDibDC(dib);
    BitBlt(dc, x0, y0, w, h, source, 0, 0, SRCCOPY);
    DeleteDC(source);
}

}  // namespace vyn
