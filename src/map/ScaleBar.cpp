#include "map/ScaleBar.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>

#include "drawing/TArtist.h"
#include "map/VynMap.h"
#include "platform/core/format.h"
#include "platform/gdi/gdi.h"
#include "styles/TvynLayer.h"

namespace vyn {

namespace {

constexpr double MicroPerDegree = 1000000.0;

// Scale bar geometry, pixels.
constexpr std::int32_t kBarHeight = 8;
constexpr std::int32_t kBarMargin = 10;       // from the left and top edges
constexpr std::int32_t kBarRightMargin = 50;  // from the right edge, room for the length text
constexpr std::int32_t kBarBottomMargin = 20;
constexpr std::int32_t kBarGridShift = 14;    // clear of the grid's left label strip
constexpr COLORREF kBarBoxColour = 0xC0C0C0;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr std::int32_t kOutlineEffect = 0x10;  // font style bits 4-5 = 1
constexpr std::int32_t kAlignLeftMiddle = 12;
constexpr std::int32_t kAlignLeftTop = 0;
constexpr std::int32_t kAlignLeftBottom = 9;
constexpr std::int32_t kAlignDefault = 5;  // left, top

// Grid geometry, pixels.
constexpr std::int32_t kStripWidth = 14;  // the label strips
constexpr std::int32_t kGridInset = 12;   // the grid rectangle's left and bottom edges move in by it
constexpr COLORREF kStripColour = RGB(255, 255, 208);
constexpr COLORREF kGridColour = 0x808080;
constexpr COLORREF kSpecialColour = 0x00FFFF;  // yellow

constexpr std::int32_t kPenSolid = 0;
constexpr std::int32_t kBrushSolid = 0;
constexpr std::int32_t kBrushClear = 1;

std::int32_t RectWidth(const TRect& r) { return Saturate32(std::int64_t(r.right) - r.left); }
std::int32_t RectHeight(const TRect& r) { return Saturate32(std::int64_t(r.bottom) - r.top); }

// Points the agent at a style of the overlay's own for the life of the scope, and puts back the
// agent's current style and the device context's text alignment and background mode afterwards.
class OverlayScope {
public:
    explicit OverlayScope(TArtist& artist)
        : artist_(artist), previous_(artist.Layer), dc_(artist.GetDC()),
          align_(GetTextAlign(dc_)), bkMode_(GetBkMode(dc_)) {
        artist_.Layer = &style_;
    }
    ~OverlayScope() {
        artist_.Layer = previous_;
        if (align_ != GDI_ERROR) SetTextAlign(dc_, align_);
        if (bkMode_ != 0) SetBkMode(dc_, bkMode_);
    }
    OverlayScope(const OverlayScope&) = delete;
    OverlayScope& operator=(const OverlayScope&) = delete;

private:
    TArtist& artist_;
    TvynLayer* previous_;
    HDC dc_;
    std::uint32_t align_;
    std::int32_t bkMode_;
    TvynLayer style_;
};

void SetPen(TArtist& artist, COLORREF colour) {
    TVynPen& pen = artist.Pen();
    pen.SetColor(colour);
    pen.SetWidth(1);
    pen.SetOuterWidth(0);
    pen.SetStyle(kPenSolid);
}

// The length text: whole miles or feet, whole kilometres or metres, trimmed, after two blanks.
AnsiString BarText(double nice, TUnits units) {
    AnsiString text;
    try {
        if (units == unMile) {
            if (nice > 1) text = Format("%d mi", std::int64_t(std::trunc(nice)));
            else text = Format("%4d ft", SafeRound(nice * 5280));
        } else if (units == unKilometer) {
            const double km = nice * 5280 * 0.3048 / 1000;
            if (km > 1) text = Format("%d km", std::int64_t(std::trunc(km)));
            else text = Format("%4d m", SafeRound(km * 1000));
        }
    } catch (const std::exception&) {
        text.clear();
    }
    const auto first = std::find_if(text.begin(), text.end(), [](char c) { return std::uint8_t(c) > ' '; });
    const auto last = std::find_if(text.rbegin(), text.rend(), [](char c) { return std::uint8_t(c) > ' '; }).base();
    return "  " + (first < last ? AnsiString(first, last) : AnsiString());
}

void ShadeHalf(TArtist& artist, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
               bool green) {
    const double height = double(bottom) - top;
    for (std::int32_t y = top; y <= bottom; ++y) {
        const double t = height > 0 ? (y - top) / height * std::numbers::pi : 0;
        const double v = 255 * std::max(std::cos(t), 0.7);
        const auto full = std::uint8_t(std::nearbyint(v));
        const auto half = std::uint8_t(std::nearbyint(v / 2));
        artist.Pen().SetColor(green ? RGB(half, full, half) : RGB(full, half, half));
        artist.MoveTo(left, y);
        artist.LineTo(right, y);
    }
}

// The rows and the bottom line of the bar (left, top) to (right, bottom), and its two texts.
void DrawBar(TVynMap& map, TArtist& artist, std::int32_t left, std::int32_t top, std::int32_t right,
             std::int32_t bottom, double nice) {
    SetPen(artist, kBlack);
    TVynBrush& brush = artist.Brush();
    brush.SetColor(kBarBoxColour);
    brush.SetStyle(kBrushClear);
    artist.RectFilled(left, top, right - 1, bottom - 1);
    brush.SetStyle(kBrushSolid);

    const auto mid = std::int32_t((std::int64_t(left) + right) / 2);
    ShadeHalf(artist, left + 1, top + 1, mid, bottom - 1, true);
    ShadeHalf(artist, mid, top + 1, right - 1, bottom - 1, false);

    artist.Pen().SetColor(kBlack);
    artist.MoveTo(left, bottom);
    artist.LineTo(right, bottom);

    SetBkMode(artist.GetDC(), TRANSPARENT);
    TVynFont& font = artist.Font();
    font.SetName(u"Arial");
    font.SetColor(kBlack);
    font.SetAngle(0);
    font.SetHeight(9);
    font.SetBackColor(kWhite);
    font.SetStyle(font.Style() | kOutlineEffect);
    font.SetAlignment(kAlignLeftMiddle);
    artist.DrawText(right, std::int32_t((std::int64_t(top) + 1 + bottom - 1) / 2), BarText(nice, map.Units()));

    font.SetName(u"Small fonts");
    font.SetHeight(6);
    font.SetAlignment(kAlignLeftTop);
    artist.DrawText(left, bottom + 1, "Datum Lat = " + IntToStr(SafeRound(map.ScaleDatum())) + " Deg");
}

// ---- Grid ----------------------------------------------------------------------------------

struct RealPoint {
    double x, y;
};

bool ViewIsFinite(const TScale& v) {
    return std::isfinite(v.CenterX) && std::isfinite(v.CenterY) && std::isfinite(v.Zoom) && v.Zoom > 0 &&
           (!v.Rotated || (std::isfinite(v.CosA) && std::isfinite(v.SinA)));
}

// Degrees to pixel through the view, as TScale::MapToScreen rounds and turns, without its 32-bit
// saturation: a saturated end would turn or clip into a wrong line.
bool MapToPixel(const TScale& v, double X, double Y, RealPoint& p) {
    double x = std::nearbyint((X * MicroPerDegree - v.CenterX) * v.Zoom) + v.HalfW;
    double y = v.HalfH - std::nearbyint((Y * MicroPerDegree - v.CenterY) * v.Zoom);
    if (v.Rotated) {
        const double dx = x - v.HalfW, dy = y - v.HalfH;
        x = std::trunc(v.HalfW + dx * v.CosA - dy * v.SinA);
        y = std::trunc(v.HalfH + dy * v.CosA + dx * v.SinA);
    }
    p = {x, y};
    return std::isfinite(x) && std::isfinite(y);
}

// Liang-Barsky: narrows p1-p2 to the part inside g (edges included). False when none is inside,
// which covers both ends lying beyond the same edge.
bool ClipSegment(RealPoint& p1, RealPoint& p2, const TRect& g) {
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    double t0 = 0, t1 = 1;
    auto edge = [&](double p, double q) {
        if (p == 0) return q >= 0;
        const double r = q / p;
        if (p < 0) {
            if (r > t1) return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0) return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    if (!edge(-dx, p1.x - g.left) || !edge(dx, g.right - p1.x) || !edge(-dy, p1.y - g.top) ||
        !edge(dy, g.bottom - p1.y))
        return false;
    const RealPoint start = p1;
    p1 = {start.x + t0 * dx, start.y + t0 * dy};
    p2 = {start.x + t1 * dx, start.y + t1 * dy};
    return true;
}

TRect GridRect(const TVynMap& map) {
    const TRect r = map.GetMapRect();
    return TRect{kGridInset, 0, RectWidth(r), Saturate32(std::int64_t(RectHeight(r)) - kGridInset)};
}

// The step's decimals, decade and step for a fifth of the view's span (raw > 0).
struct GridStep {
    std::int32_t decimals;
    double step;
};

GridStep ChooseStep(double raw) {
    double d = 10;
    std::int32_t k = -1;
    do {
        d /= 10;
        ++k;
    } while (!(raw >= d));
    double m = 10;
    while (m > raw) m /= 10;
    constexpr double factors[] = {1, 2, 2.5, 5};
    double best = factors[0] * m;
    for (double f : factors)
        if (std::fabs(f * m - raw) < std::fabs(best - raw)) best = f * m;
    return {k, best};
}

class GridPainter {
public:
    GridPainter(TVynMap& map, TArtist& artist, std::int32_t decimals)
        : map_(map), artist_(artist), pattern_(" %." + IntToStr(decimals) + "f") {}

    void Line(double a, double b, double c, double d, bool labelled, double value) {
        TIntPoint at;
        if (!DrawGridLine(map_, artist_, a, b, c, d, at)) return;
        if (labelled) artist_.DrawText(at.X, at.Y, Format(pattern_, value));
    }

private:
    TVynMap& map_;
    TArtist& artist_;
    AnsiString pattern_;
};

}  // namespace

double NiceNumber(double x) {
    if (!(x > 0) || !std::isfinite(x)) return 0;
    constexpr double factors[] = {5, 2.5, 2, 1};
    double result = factors[0] * 10000;  // beyond every candidate: the largest
    double best = 10000;
    // Ends once a candidate falls below x; the decade reaches 0 for any x > 0.
    for (double d = 10000;; d /= 10) {
        for (double f : factors) {
            const double c = f * d;
            if (std::fabs(c - x) < best) {
                result = c;
                best = std::fabs(c - x);
            }
            if (x > c) return result;
        }
    }
}

void DrawScaleBar(TVynMap& map, TArtist& artist, std::int32_t pixels, double miles) {
    const TAlignBar align = map.AlignBar();
    if (align == AsNone) return;
    const double nice = NiceNumber(miles);
    if (!(nice > 0)) return;

    // Bevels and border that eat up the panel leave no map to draw on.
    const TRect r = map.GetMapRect();
    const std::int64_t w = std::int64_t(r.right) - r.left, h = std::int64_t(r.bottom) - r.top;
    if (w <= 0 || h <= 0) return;
    const std::int64_t b = SafeRound(pixels * nice / miles);
    const std::int64_t shift = map.GridLines() ? kBarGridShift : 0;
    std::int64_t left, top;
    switch (align) {
        case AsUpperLeft: left = kBarMargin + shift; top = kBarMargin; break;
        case AsLowerLeft: left = kBarMargin + shift; top = h - kBarBottomMargin; break;
        case AsUpperRight: left = w - b - kBarRightMargin; top = kBarMargin; break;
        case AsLowerRight: left = w - b - kBarRightMargin; top = h - kBarBottomMargin; break;
        default: return;
    }
    // The bar's rows and columns, its outline and its texts one pixel around it, stay far inside
    // 32 bits: a bar that would not lies off any picture anyway.
    constexpr std::int64_t kFar = std::int64_t(1) << 30;
    if (left < -kFar || top < -kFar || left + b > kFar || top + kBarHeight > kFar || b < 0) return;
    try {
        OverlayScope scope(artist);
        DrawBar(map, artist, std::int32_t(left), std::int32_t(top), std::int32_t(left + b),
                std::int32_t(top + kBarHeight), nice);
    } catch (const std::exception&) {
        // The bar is an ornament: a failure leaves it partly drawn and the paint goes on.
    }
}

bool DrawGridLine(TVynMap& map, TArtist& artist, double a, double b, double c, double d, TIntPoint& label) {
    RealPoint p1, p2;
    if (!MapToPixel(map.View, a, b, p1) || !MapToPixel(map.View, c, d, p2)) return false;
    if (!ClipSegment(p1, p2, GridRect(map))) return false;
    artist.MoveTo(SafeRound(p1.x), SafeRound(p1.y));
    artist.LineTo(SafeRound(p2.x), SafeRound(p2.y));
    label = {SafeRound(p2.x), SafeRound(p2.y)};
    return true;
}

void DrawGrid(TVynMap& map, TArtist& artist) {
    if (!map.GridLines()) return;
    const TRect mapRect = map.GetMapRect();
    const std::int32_t w = RectWidth(mapRect), h = RectHeight(mapRect);
    if (w <= 0 || h <= 0) return;
    OverlayScope scope(artist);

    SetPen(artist, kGridColour);
    artist.SetRopMode(R2_COPYPEN);
    artist.Brush().SetColor(kStripColour);
    artist.Brush().SetStyle(kBrushSolid);
    artist.FillRect(RECT{0, 0, kStripWidth, h});
    artist.FillRect(RECT{0, Saturate32(std::int64_t(h) - kStripWidth), w, h});

    const TScale& view = map.View;
    if (!ViewIsFinite(view)) return;
    // The view's extent in degrees from all four corners, so that a turned view is covered and
    // its step follows its size (two opposite corners can lie on one meridian).
    double X0 = std::numeric_limits<double>::infinity(), Y0 = X0, X1 = -X0, Y1 = -X0;
    for (const auto& [px, py] : {std::pair{0, view.ViewH}, std::pair{view.ViewW, 0}, std::pair{0, 0},
                                 std::pair{view.ViewW, view.ViewH}}) {
        double X, Y;
        map.ScreenToMap(px, py, X, Y);
        X0 = std::min(X0, X);
        X1 = std::max(X1, X);
        Y0 = std::min(Y0, Y);
        Y1 = std::max(Y1, Y);
    }
    // ScreenToMap gives whole micro-degrees, so the span is 0 or at least 1e-6 and the step at
    // least 1e-7: the loops below stay short.
    const double raw = std::max(X1 - X0, Y1 - Y0) / 5;
    if (!(raw > 0)) return;
    const GridStep g = ChooseStep(raw);
    const double s = g.step;

    // The meridian loops run to the longitudes at the panel's own corners.
    double lonA, lonB, lat;
    map.ScreenToMap(map.Width(), 0, lonA, lat);
    map.ScreenToMap(map.Width(), map.Height(), lonB, lat);
    const double maxX = std::min(std::max(lonA, lonB), 180.0);
    map.ScreenToMap(0, 0, lonA, lat);
    map.ScreenToMap(0, map.Height(), lonB, lat);
    const double minX = std::min({0.0, lonA, lonB});

    // The edges snap to the step in reals: a view far beyond the date line at the greatest zoom
    // divides past the 32-bit range, where a rounding to 1 would start the loops at 0 and run
    // them across the world a step of a tenth of a micro-degree at a time.
    X0 = std::floor(X0 / s) * s;
    X1 = std::nearbyint(X1 / s + 1) * s;
    Y0 = std::floor(Y0 / s) * s;
    Y1 = std::nearbyint(Y1 / s + 1) * s;

    SetBkMode(artist.GetDC(), TRANSPARENT);
    TVynFont& font = artist.Font();
    font.SetHeight(-10);
    font.SetName(u"Arial");
    font.SetColor(kBlack);
    GridPainter paint(map, artist, g.decimals);

    // Every loop draws once before it tests its end.
    font.SetAngle(90);
    font.SetAlignment(kAlignLeftBottom);
    lat = std::max(0.0, Y0);
    do {
        paint.Line(180, lat, -180, lat, true, lat);
        lat += s;
    } while (lat <= std::min(90.0, Y1));
    lat = std::min(0.0, Y1);
    do {
        paint.Line(180, lat, -180, lat, true, lat);
        lat -= s;
    } while (lat >= std::max(-90.0, Y0));

    font.SetAngle(0);
    font.SetAlignment(kAlignDefault);
    double lon = std::max(0.0, X0);
    do {
        if (lon <= 180) paint.Line(lon, 90, lon, -90, true, lon);
        lon += s;
    } while (lon <= maxX);
    lon = std::min(0.0, X1);
    do {
        if (lon > -180) paint.Line(lon, 90, lon, -90, true, lon);
        lon -= s;
    } while (lon >= minX);

    artist.Pen().SetColor(kSpecialColour);
    font.SetAngle(90);
    font.SetAlignment(kAlignLeftBottom);
    paint.Line(180, 90, -180, 90, true, 90);
    paint.Line(-180, 0, 180, 0, false, 0);
    paint.Line(180, -90, -180, -90, true, -90);
    paint.Line(0, 90, 0, -90, false, 0);
    font.SetAngle(0);
    paint.Line(180, 90, 180, -90, false, 0);
    paint.Line(-180, 90, -180, -90, false, 0);
}

}  // namespace vyn
