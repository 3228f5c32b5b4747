// The operations of the map panel that change the view: zoom, centre, pan, zoom to boxes and
// extents, the previous view and heads-up rotation; and the distance between two map points.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "map/VynMap.h"
#include "styles/DistanceAndHitTest.h"

namespace vyn {

namespace {

constexpr double MicroPerDegree = 1000000.0;

// Room the grid's label strips take when zooming to extents, pixels of the map's width.
constexpr double GridMargin = 40.0;

}  // namespace

void TVynMap::SaveView() {
    if (!CheckMap(this)) return;
    PreviousView.Assign(View);
}

void TVynMap::ZoomPrevious() {
    if (!CheckMap(this)) return;
    TScale swap;
    swap.Assign(View);
    View.Assign(PreviousView);
    PreviousView.Assign(swap);
    RedrawIfAuto();
}

bool TVynMap::ZoomCenter(double X, double Y) {
    const double cx = X * MicroPerDegree, cy = Y * MicroPerDegree;
    if (!TScale::InMicroRange(cx) || !TScale::InMicroRange(cy)) return false;
    SaveView();
    View.SetCenter(cx, cy);
    RedrawIfAuto();
    return true;
}

void TVynMap::ZoomDouble() {
    SaveView();
    View.SetZoom(View.Zoom / 2);
    ClampScale();
    RedrawIfAuto();
}

void TVynMap::ZoomHalf() {
    SaveView();
    // Without a smallest scale nothing else stops the zoom from growing until the pixel
    // conversions leave every useful range.
    View.SetZoom(std::min(View.Zoom * 2, MaxMapZoom));
    if (minscale_ != 0 && View.GetScale() < minscale_) View.SetScale(minscale_);
    RedrawIfAuto();
}

void TVynMap::ClampScale() {
    if (maxscale_ != 0 && View.GetScale() > maxscale_) View.SetScale(maxscale_);
    if (minscale_ != 0 && View.GetScale() < minscale_) View.SetScale(minscale_);
}

void TVynMap::ZoomPan(std::int32_t direction) {
    SaveView();
    const TMicroExtents e = View.GetViewExtents();
    const double dx = e.Xmax - View.CenterX;  // about half the view's width
    const double dy = e.Ymax - View.CenterY;  // and half its height
    double x = View.CenterX, y = View.CenterY;
    switch (direction) {
        case PanUp: y += dy; break;
        case PanUR: x += dx; y += dy; break;
        case PanRight: x += dx; break;
        case PanDR: x += dx; y -= dy; break;
        case PanDown: y -= dy; break;
        case PanDL: x -= dx; y -= dy; break;
        case PanLeft: x -= dx; break;
        case PanUL: x -= dx; y += dy; break;
        default: break;
    }
    View.SetCenter(x, y);
    RedrawIfAuto();
}

void TVynMap::ZoomToExtents(const TMicroExtents& e) { ZoomToExtents(e.Xmin, e.Ymin, e.Xmax, e.Ymax); }

void TVynMap::ZoomToExtents(double x0, double y0, double x1, double y1) {
    if (!CheckMap(this)) return;
    SaveView();
    View.ZoomToRect(x0, y0, x1, y1);
    if (overExtend_ != 0) View.SetZoom((1 - overExtend_ / 100.0) * View.Zoom);
    if (gridLines_) {
        // A map no wider than the strips keeps the fit: the margin would leave no view at all.
        const TRect r = GetMapRect();
        const double w = double(r.right) - r.left;
        if (w > GridMargin) View.SetZoom((1 - GridMargin / w) * View.Zoom);
    }
    RedrawIfAuto();
}

void TVynMap::ZoomFull() {
    if (!CheckMap(this)) return;
    SaveView();
    ComputeFullExtents();
    ZoomToExtents(FullExtents);
}

void TVynMap::ComputeFullExtents() {
    const std::int32_t n = Count();
    if (n <= 0) {
        FullExtents = {-122000000, 18000000, -65000000, 49000000};
        return;
    }
    TMicroExtents all = TMicroExtents::Empty();
    for (std::int32_t i = 0; i < n; ++i) {
        TMicroExtents e;
        if (!ThemeVisibleExtents(i, e) || !(e.Xmin < e.Xmax)) continue;
        all.Xmin = std::min(all.Xmin, e.Xmin);
        all.Ymin = std::min(all.Ymin, e.Ymin);
        all.Xmax = std::max(all.Xmax, e.Xmax);
        all.Ymax = std::max(all.Ymax, e.Ymax);
    }
    FullExtents = all;
}

bool TVynMap::ZoomMapRect(double x1, double y1, double x2, double y2) {
    const double m[] = {x1 * MicroPerDegree, y1 * MicroPerDegree, x2 * MicroPerDegree, y2 * MicroPerDegree};
    for (const double v : m)
        if (!std::isfinite(v)) return false;
    // ToMicro's rounding, but a corner beyond what 32 bits hold stays where it is instead of
    // collapsing to 1: the view then comes to rest inside the range.
    ZoomToExtents(std::nearbyint(m[0]), std::nearbyint(m[1]), std::nearbyint(m[2]), std::nearbyint(m[3]));
    return true;
}

void TVynMap::ZoomScrnRect(std::int32_t rx, std::int32_t ry, std::int32_t sx, std::int32_t sy) {
    if (!CheckMap(this)) return;
    SaveView();
    double x1, y1, x2, y2;
    View.ScreenToMapMicro(rx, ry, x1, y1);
    View.ScreenToMapMicro(sx, sy, x2, y2);
    ZoomToExtents(x1, y1, x2, y2);
}

void TVynMap::RedrawIfAuto() {
    if (autoPaint_) RedrawMap();
}

double TVynMap::HeadsUp(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y2 - y1;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return Angle();
    double a = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    if (a < 0) a += 360;
    a -= 90;
    SetAngle(a);
    return a;
}

double TVynMap::GetDistance(double x1, double y1, double x2, double y2) const {
    const double miles = GreatCircleMiles(x1, y1, x2, y2);
    if (miles < 0) return -1;
    return miles * UnitsPerMile();
}

}  // namespace vyn
