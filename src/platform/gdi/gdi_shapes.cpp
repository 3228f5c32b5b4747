// Lines and shapes: cosmetic (thin) lines, geometric (wide) strokes, polygon scan conversion,
// rectangles and ellipses.
//
// Conventions, all in device pixels:
// - A thin line from A to B paints the pixels of A up to but excluding B; the pixel at step k
//   along the major axis is fixed by the end points alone (not by the clip), so the same line
//   always paints the same pixels.
// - A wide stroke of width w covers the pixels whose centres lie closer than w / 2 to the
//   centre line; for even widths the centre line runs half a pixel up and left of the points.
//   Ends and joins are round. Every pixel of a stroke is painted once.
// - A filled polygon covers pixel (i, j) when the point (i, j) is inside (a crossing at x counts
//   for the pixels from ceil(x)): left and top edges are filled, right and bottom edges are not.
#include <algorithm>
#include <cmath>

#include "platform/gdi/gdi_internal.h"

namespace vyn::gdi {

namespace {

using i128 = __int128;

i128 floorDiv(i128 a, i128 b) {  // b > 0
    i128 q = a / b;
    if ((a % b != 0) && (a < 0)) --q;
    return q;
}
i128 ceilDiv(i128 a, i128 b) { return -floorDiv(-a, b); }  // b > 0


struct P64 {
    std::int64_t x, y;
};

// Dash lengths of cosmetic pens (on, off, on, off, ...), in pixels along the major axis.
constexpr std::int32_t kDash[] = {18, 6};
constexpr std::int32_t kDot[] = {3, 3};
constexpr std::int32_t kDashDot[] = {9, 6, 3, 6};
constexpr std::int32_t kDashDotDot[] = {9, 3, 3, 3, 3, 3};

struct Pen {
    bool none = true;
    bool wide = false;
    bool insideFrame = false;
    std::int32_t width = 1;
    std::vector<std::uint8_t> dashOn;  // per position of the pattern; empty = solid
    Ink ink;                            // pen colour
    Ink gap;                            // dash gaps (none when TRANSPARENT)
};

Pen makePen(const Target& t) {
    Pen p;
    auto obj = lookupAs<PenObj>(t.dc->st.pen, OBJ_PEN);
    if (!obj || obj->style == PS_NULL) return p;
    p.none = false;
    p.width = obj->width;
    p.wide = obj->width > 1;
    p.insideFrame = obj->style == PS_INSIDEFRAME;
    p.ink.none = false;
    p.ink.raw = t.surf.toRaw(obj->color);
    if (!p.wide) {
        const std::int32_t* d = nullptr;
        std::size_t n = 0;
        switch (obj->style) {
            case PS_DASH: d = kDash; n = std::size(kDash); break;
            case PS_DOT: d = kDot; n = std::size(kDot); break;
            case PS_DASHDOT: d = kDashDot; n = std::size(kDashDot); break;
            case PS_DASHDOTDOT: d = kDashDotDot; n = std::size(kDashDotDot); break;
            default: break;
        }
        for (std::size_t i = 0; i < n; ++i)
            for (std::int32_t k = 0; k < d[i]; ++k) p.dashOn.push_back(i % 2 == 0);
        if (!p.dashOn.empty() && t.dc->st.bkMode == OPAQUE) {
            p.gap.none = false;
            p.gap.raw = t.surf.toRaw(t.dc->st.bkColor);
        }
    }
    return p;
}

// Rows of spans gathered for a shape, turned into a region at the end.
struct RowSpans {
    std::int32_t y0 = 0, y1 = 0;
    std::vector<std::vector<Span>> rows;
    RowSpans(std::int32_t top, std::int32_t bottom) : y0(top), y1(std::max(top, bottom)) {
        rows.resize(std::size_t(y1 - y0));
    }
    void add(std::int32_t y, std::int32_t x0, std::int32_t x1) {
        if (y < y0 || y >= y1 || x0 >= x1) return;
        // A span touching the row's last one is joined to it: the region merges touching spans
        // anyway, and a line walked pixel by pixel then keeps one span per run.
        std::vector<Span>& row = rows[std::size_t(y - y0)];
        if (!row.empty() && row.back().x1 == x0) {
            row.back().x1 = x1;
        } else if (!row.empty() && row.back().x0 == x1) {
            row.back().x0 = x0;
        } else {
            row.push_back({x0, x1});
        }
    }
    Region region() { return Region::fromRows(y0, rows); }
};

// Cosmetic lines: paints directly, or gathers the pixels (pen and gap separately).
class ThinLines {
public:
    ThinLines(const Target& t, const Pen& pen, RowSpans* onOut = nullptr, RowSpans* gapOut = nullptr)
        : t_(t), pen_(pen), onOut_(onOut), gapOut_(gapOut) {
        box_ = t.clip().box();
        simpleClip_ = t.clip().type() == SIMPLEREGION;
        rop2_ = t.dc->st.rop2;
    }
    ~ThinLines() { flush(); }
    ThinLines(const ThinLines&) = delete;
    ThinLines& operator=(const ThinLines&) = delete;

    void resetDash() { dashPos_ = 0; }

    // From a to b, excluding b.
    void segment(P64 a, P64 b) {
        const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
        const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
        const std::int32_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
        const std::int64_t n = std::max(adx, ady);
        if (n == 0) return;
        if (adx >= ady) run(a.x, a.y, sx, sy, adx, ady, false, box_.left, box_.right, box_.top, box_.bottom);
        else run(a.y, a.x, sy, sx, ady, adx, true, box_.top, box_.bottom, box_.left, box_.right);
        dashPos_ += n;
    }

private:
    // k-range for which a + s * k lies in [lo, hi).
    static void axisRange(std::int64_t a, std::int32_t s, std::int64_t lo, std::int64_t hi, i128& klo, i128& khi) {
        if (s > 0) { klo = lo - a; khi = hi - 1 - a; }
        else { klo = a - (hi - 1); khi = a - lo; }
    }

    // Major coordinate u = u0 + su * k for k = 0 .. n - 1; minor v = v0 + sv * m(k) with
    // m(k) = floor((2 k dm + n) / (2 n)).
    void run(std::int64_t u0, std::int64_t v0, std::int32_t su, std::int32_t sv, std::int64_t n, std::int64_t dm,
             bool swapped, std::int64_t uLo, std::int64_t uHi, std::int64_t vLo, std::int64_t vHi) {
        i128 kLo = 0, kHi = n - 1, a, b;
        axisRange(u0, su, uLo, uHi, a, b);
        kLo = std::max(kLo, a);
        kHi = std::min(kHi, b);
        i128 mLo, mHi;
        axisRange(v0, sv, vLo, vHi, mLo, mHi);
        if (dm == 0) {
            if (mLo > 0 || mHi < 0) return;
        } else {
            kLo = std::max(kLo, ceilDiv(2 * mLo * n - n, 2 * i128(dm)));
            kHi = std::min(kHi, ceilDiv((2 * mHi + 1) * n, 2 * i128(dm)) - 1);
        }
        if (kLo > kHi) return;
        const i128 num = 2 * kLo * dm + n;
        std::int64_t m = std::int64_t(floorDiv(num, 2 * i128(n)));
        std::int64_t rem = std::int64_t(num - i128(m) * 2 * n);
        const std::int64_t step = 2 * dm, lim = 2 * n;
        const std::size_t dashLen = pen_.dashOn.size();
        for (i128 k = kLo; k <= kHi; ++k) {
            const std::int64_t u = u0 + su * std::int64_t(k), v = v0 + sv * m;
            const std::int32_t x = std::int32_t(swapped ? v : u), y = std::int32_t(swapped ? u : v);
            bool on = true;
            if (dashLen) on = pen_.dashOn[std::size_t((dashPos_ + std::int64_t(k)) % std::int64_t(dashLen))] != 0;
            plot(x, y, on);
            rem += step;
            if (rem >= lim) { rem -= lim; ++m; }
        }
    }

    void plot(std::int32_t x, std::int32_t y, bool on) {
        if (!on && pen_.gap.none) return;
        if (!simpleClip_ && !t_.clip().contains(x, y)) return;
        if (onOut_) {
            (on ? onOut_ : gapOut_)->add(y, x, x + 1);
            return;
        }
        // Pixels next to each other on a row with the same ink are painted as one span: every
        // pixel is still mixed once per visit, and the mix of one pixel does not depend on
        // its neighbours.
        if (pending_ && y == py_ && on == pon_) {
            if (x == px1_) { ++px1_; return; }
            if (x == px0_ - 1) { --px0_; return; }
        }
        flush();
        pending_ = true;
        py_ = y, px0_ = x, px1_ = x + 1, pon_ = on;
    }

    void flush() {
        if (!pending_) return;
        pending_ = false;
        paintSpanRop2(t_.surf, py_, px0_, px1_, pon_ ? pen_.ink : pen_.gap, rop2_);
    }

    const Target& t_;
    const Pen& pen_;
    RowSpans* onOut_;
    RowSpans* gapOut_;
    RECT box_;
    bool simpleClip_ = true;
    std::int32_t rop2_ = R2_COPYPEN;
    std::int64_t dashPos_ = 0;
    // The run of pixels not painted yet.
    bool pending_ = false, pon_ = true;
    std::int32_t py_ = 0, px0_ = 0, px1_ = 0;
};

// Wide strokes: the union of capsules (segments widened by a radius with round ends).
class WideStroke {
public:
    // Gathers the rows from top to bottom (exclusive, device rows) that lie in the clip box: the
    // caller gives the rows its capsules can reach, so that the work follows the stroke, not the
    // clip's height.
    WideStroke(const RECT& clipBox, double width, std::int64_t top, std::int64_t bottom)
        : box_(clipBox), r_(width / 2.0 - 1e-7),
          spans_(std::int32_t(std::clamp<std::int64_t>(top, clipBox.top, clipBox.bottom)),
                 std::int32_t(std::clamp<std::int64_t>(bottom, clipBox.top, clipBox.bottom))) {}

    void capsule(double ax, double ay, double bx, double by) {
        const double top = std::min(ay, by) - r_, bottom = std::max(ay, by) + r_;
        if (!(bottom >= box_.top) || !(top < box_.bottom)) return;
        const std::int32_t y0 = std::max<std::int32_t>(box_.top, std::int32_t(std::max(std::ceil(top), double(INT32_MIN))));
        const std::int32_t y1 = std::min<std::int32_t>(box_.bottom - 1, std::int32_t(std::min(std::floor(bottom), double(INT32_MAX))));
        const double dx = bx - ax, dy = by - ay, L2 = dx * dx + dy * dy, L = std::sqrt(L2);
        for (std::int32_t y = y0; y <= y1; ++y) {
            double lo = INFINITY, hi = -INFINITY;
            auto disc = [&](double cx, double cy) {
                const double e = y - cy, q = r_ * r_ - e * e;
                if (q < 0) return;
                const double h = std::sqrt(q);
                lo = std::min(lo, cx - h);
                hi = std::max(hi, cx + h);
            };
            disc(ax, ay);
            disc(bx, by);
            if (L > 0) {
                const double e = y - ay;
                double tlo = -INFINITY, thi = INFINITY;
                bool ok = true;
                // 0 <= dx t + dy e <= L2
                if (dx != 0) {
                    double p = (-dy * e) / dx, q = (L2 - dy * e) / dx;
                    if (p > q) std::swap(p, q);
                    tlo = std::max(tlo, p);
                    thi = std::min(thi, q);
                } else {
                    ok = dy * e >= 0 && dy * e <= L2;
                }
                // |dx e - dy t| <= r L
                if (dy != 0) {
                    double p = (dx * e - r_ * L) / dy, q = (dx * e + r_ * L) / dy;
                    if (p > q) std::swap(p, q);
                    tlo = std::max(tlo, p);
                    thi = std::min(thi, q);
                } else {
                    ok = ok && std::fabs(dx * e) <= r_ * L;
                }
                if (ok && tlo <= thi) {
                    lo = std::min(lo, ax + tlo);
                    hi = std::max(hi, ax + thi);
                }
            }
            if (!(lo <= hi)) continue;
            const double cl = std::max(std::ceil(lo), double(box_.left));
            const double cr = std::min(std::floor(hi) + 1, double(box_.right));
            if (cl < cr) spans_.add(y, std::int32_t(cl), std::int32_t(cr));
        }
    }

    Region region() { return spans_.region(); }

private:
    RECT box_;
    double r_;
    RowSpans spans_;
};

// The centre-line offset of wide strokes: half a pixel up and left for even widths.
double evenShift(std::int32_t w) { return (w % 2 == 0) ? -0.5 : 0.0; }

P64 toDevice(const Target& t, const POINT& p) {
    return {clampCoord(p.x + t.ox), clampCoord(p.y + t.oy)};
}

// Scan conversion of polygon parts (each closed) under ALTERNATE or WINDING.
Region fillPolygons(const std::vector<std::vector<P64>>& parts, std::int32_t mode, const RECT& clip) {
    struct Edge {
        std::int64_t x0, y0, dx, dy;  // upper end, dy > 0
        std::int64_t yEnd;
        std::int32_t dir;
    };
    std::vector<Edge> edges;
    std::int64_t minY = INT64_MAX, maxY = INT64_MIN;
    for (const auto& part : parts) {
        const std::size_t n = part.size();
        for (std::size_t i = 0; i < n; ++i) {
            P64 a = part[i], b = part[(i + 1) % n];
            if (a.y == b.y) continue;
            std::int32_t dir = 1;
            if (a.y > b.y) { std::swap(a, b); dir = -1; }
            edges.push_back({a.x, a.y, b.x - a.x, b.y - a.y, b.y, dir});
            minY = std::min(minY, a.y);
            maxY = std::max(maxY, b.y);
        }
    }
    const std::int64_t yStart = std::max<std::int64_t>(minY, clip.top);
    const std::int64_t yStop = std::min<std::int64_t>(maxY, clip.bottom);
    if (edges.empty() || yStart >= yStop) return Region();
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    RowSpans out{std::int32_t(yStart), std::int32_t(yStop)};
    std::vector<const Edge*> active;
    std::vector<std::pair<std::int64_t, std::int32_t>> xs;
    std::size_t next = 0;
    for (std::int64_t y = yStart; y < yStop; ++y) {
        while (next < edges.size() && edges[next].y0 <= y) {
            if (edges[next].yEnd > y) active.push_back(&edges[next]);
            ++next;
        }
        active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge* e) { return e->yEnd <= y; }),
                     active.end());
        xs.clear();
        for (const Edge* e : active) {
            const i128 num = i128(e->x0) * e->dy + i128(y - e->y0) * e->dx;
            const i128 c = ceilDiv(num, e->dy);
            xs.push_back({std::int64_t(std::clamp<i128>(c, INT64_MIN / 2, INT64_MAX / 2)), e->dir});
        }
        std::sort(xs.begin(), xs.end());
        std::int32_t wind = 0;
        for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
            wind += xs[i].second;
            const bool inside = mode == WINDING ? wind != 0 : (i % 2) == 0;
            if (!inside) continue;
            const std::int64_t x0 = std::max<std::int64_t>(xs[i].first, clip.left);
            const std::int64_t x1 = std::min<std::int64_t>(xs[i + 1].first, clip.right);
            if (x0 < x1) out.add(std::int32_t(y), std::int32_t(x0), std::int32_t(x1));
        }
    }
    return out.region();
}

// Pen pixels of a closed or open path: cosmetic lines gathered, or a wide stroke.
struct PenArea {
    Region on, gap;
};

PenArea strokePaths(const Target& t, const Pen& pen, const std::vector<std::vector<P64>>& paths, bool closed) {
    PenArea a;
    const RECT box = t.clip().box();
    if (pen.none || t.clip().empty()) return a;
    if (!pen.wide) {
        // A thin line keeps to the rows between its ends: only those rows are gathered.
        std::int64_t top = INT64_MAX, bottom = INT64_MIN;
        for (const auto& p : paths)
            for (const P64& q : p) top = std::min(top, q.y), bottom = std::max(bottom, q.y);
        const std::int32_t y0 = std::int32_t(std::clamp<std::int64_t>(top, box.top, box.bottom));
        const std::int32_t y1 = std::int32_t(std::clamp<std::int64_t>(bottom + 1, y0, box.bottom));
        RowSpans on(y0, y1), gap(y0, y1);
        ThinLines lines(t, pen, &on, &gap);
        for (const auto& p : paths) {
            lines.resetDash();
            const std::size_t n = p.size();
            for (std::size_t i = 0; i + 1 < n; ++i) lines.segment(p[i], p[i + 1]);
            if (closed && n > 1) lines.segment(p[n - 1], p[0]);
        }
        a.on = on.region();
        Region gaps = gap.region();
        if (!gaps.empty()) a.gap = Region::combine(gaps, a.on, RGN_DIFF);
        return a;
    }
    std::int64_t top = INT64_MAX, bottom = INT64_MIN;
    for (const auto& p : paths)
        for (const P64& q : p) top = std::min(top, q.y), bottom = std::max(bottom, q.y);
    WideStroke s(box, pen.width, top - pen.width, bottom + pen.width + 1);
    const double sh = evenShift(pen.width);
    for (const auto& p : paths) {
        const std::size_t n = p.size();
        if (n == 0) continue;
        for (std::size_t i = 0; i + 1 < n; ++i)
            s.capsule(double(p[i].x) + sh, double(p[i].y) + sh, double(p[i + 1].x) + sh, double(p[i + 1].y) + sh);
        if (closed && n > 1)
            s.capsule(double(p[n - 1].x) + sh, double(p[n - 1].y) + sh, double(p[0].x) + sh, double(p[0].y) + sh);
    }
    a.on = s.region();
    return a;
}

void paintPen(const Target& t, const Pen& pen, const PenArea& a) {
    paintRegionRop2(t, a.gap, pen.gap, t.dc->st.rop2);
    paintRegionRop2(t, a.on, pen.ink, t.dc->st.rop2);
}

// Fills `fill` minus the pen area with the dc's brush, then paints the pen.
void paintShape(const Target& t, const Pen& pen, const Region& fill, const PenArea& a) {
    auto brush = lookupAs<BrushObj>(t.dc->st.brush, OBJ_BRUSH);
    BrushInk bi;
    realizeBrush(brush.get(), t, true, bi);
    if (!bi.ink.none && !fill.empty()) {
        const std::int32_t rop2 = t.dc->st.rop2;
        // Where the mix ignores what is under it, the pen's pixels (and its dash gaps, where
        // they are painted at all) cover the fill under them: the fill is painted whole.
        const bool covered = rop2 == R2_COPYPEN || rop2 == R2_NOTCOPYPEN || rop2 == R2_BLACK || rop2 == R2_WHITE;
        if (covered || a.on.empty()) {
            paintRegionRop2(t, fill, bi.ink, rop2);
        } else {
            Region inner = Region::combine(fill, a.on, RGN_DIFF);
            if (!a.gap.empty()) inner = Region::combine(inner, a.gap, RGN_DIFF);
            paintRegionRop2(t, inner, bi.ink, rop2);
        }
    }
    paintPen(t, pen, a);
}

// Pixels whose centres lie inside the ellipse inscribed in [l, r) x [t, b), within the bounds.
Region ellipseRows(std::int64_t l, std::int64_t tp, std::int64_t r, std::int64_t b, std::int64_t xLo,
                   std::int64_t yLo, std::int64_t xHi, std::int64_t yHi) {
    if (r <= l || b <= tp) return Region();
    const double cx = (double(l) + double(r)) / 2, cy = (double(tp) + double(b)) / 2;
    const double A = (double(r) - double(l)) / 2, B = (double(b) - double(tp)) / 2;
    const std::int64_t y0 = std::max<std::int64_t>(tp, yLo), y1 = std::min<std::int64_t>(b, yHi);
    if (y0 >= y1) return Region();
    RowSpans out{std::int32_t(y0), std::int32_t(y1)};
    for (std::int64_t j = y0; j < y1; ++j) {
        const double dy = (double(j) + 0.5 - cy) / B;
        const double q = 1 - dy * dy;
        if (q < -1e-12) continue;
        const double hw = A * std::sqrt(std::max(0.0, q)) + 1e-9;
        const double a = std::ceil(cx - hw - 0.5), e = std::floor(cx + hw - 0.5) + 1;
        const double x0 = std::max(a, double(xLo)), x1 = std::min(e, double(xHi));
        if (x0 < x1) out.add(std::int32_t(j), std::int32_t(x0), std::int32_t(x1));
    }
    return out.region();
}

Region ellipseArea(std::int64_t l, std::int64_t tp, std::int64_t r, std::int64_t b, const RECT& clip) {
    return ellipseRows(l, tp, r, b, clip.left, clip.top, clip.right, clip.bottom);
}

void normalise(std::int64_t& l, std::int64_t& t, std::int64_t& r, std::int64_t& b) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
}

bool drawPaths(HDC h, const std::vector<std::vector<POINT>>& paths) {
    Target t;
    if (!openTarget(h, t)) return false;
    const Pen pen = makePen(t);
    if (pen.none) return true;
    std::vector<std::vector<P64>> dev;
    dev.reserve(paths.size());
    for (const auto& p : paths) {
        std::vector<P64> d;
        d.reserve(p.size());
        for (const POINT& q : p) d.push_back(toDevice(t, q));
        dev.push_back(std::move(d));
    }
    if (!pen.wide) {
        // Cosmetic lines are painted as they are walked, like GDI: a pixel where a path crosses
        // itself is mixed twice.
        ThinLines lines(t, pen);
        for (const auto& p : dev) {
            lines.resetDash();
            for (std::size_t i = 0; i + 1 < p.size(); ++i) lines.segment(p[i], p[i + 1]);
        }
        return true;
    }
    paintPen(t, pen, strokePaths(t, pen, dev, false));
    return true;
}

bool drawPolygons(HDC h, const POINT* points, const std::int32_t* counts, std::int32_t parts) {
    Target t;
    if (!openTarget(h, t)) return false;
    std::vector<std::vector<P64>> dev;
    std::int64_t k = 0;
    for (std::int32_t i = 0; i < parts; ++i) {
        std::vector<P64> d;
        for (std::int32_t j = 0; j < counts[i]; ++j) d.push_back(toDevice(t, points[k + j]));
        k += counts[i];
        if (d.size() >= 2) dev.push_back(std::move(d));
    }
    if (dev.empty()) return false;
    const Pen pen = makePen(t);
    const Region fill = fillPolygons(dev, t.dc->st.fillMode, t.clip().box());
    paintShape(t, pen, fill, strokePaths(t, pen, dev, true));
    return true;
}

}  // namespace

}  // namespace vyn::gdi

namespace vyn {

using namespace gdi;

bool LineTo(HDC h, std::int32_t x, std::int32_t y) {
    auto dc = lookupDc(h);
    if (!dc) return false;
    const POINT from = dc->st.pos;
    dc->st.pos = {x, y};
    return drawPaths(h, {{from, POINT{x, y}}});
}

bool Polyline(HDC h, const POINT* points, std::int32_t count) {
    if (!points || count < 2) return false;
    return drawPaths(h, {std::vector<POINT>(points, points + count)});
}

bool PolyPolyline(HDC h, const POINT* points, const std::uint32_t* counts, std::uint32_t parts) {
    if (!points || !counts || parts == 0) return false;
    std::vector<std::vector<POINT>> paths;
    std::uint64_t k = 0;
    for (std::uint32_t i = 0; i < parts; ++i) {
        if (counts[i] >= 2) paths.emplace_back(points + k, points + k + counts[i]);
        k += counts[i];
    }
    return drawPaths(h, paths);
}

bool Polygon(HDC h, const POINT* points, std::int32_t count) {
    if (!points || count < 2) return false;
    return drawPolygons(h, points, &count, 1);
}

bool PolyPolygon(HDC h, const POINT* points, const std::int32_t* counts, std::int32_t parts) {
    if (!points || !counts || parts <= 0) return false;
    for (std::int32_t i = 0; i < parts; ++i)
        if (counts[i] < 0) return false;
    return drawPolygons(h, points, counts, parts);
}

bool Rectangle(HDC h, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    Target t;
    if (!openTarget(h, t)) return false;
    std::int64_t l = clampCoord(left + t.ox), tp = clampCoord(top + t.oy), r = clampCoord(right + t.ox),
                 b = clampCoord(bottom + t.oy);
    normalise(l, tp, r, b);
    if (r == l || b == tp) return true;
    const Pen pen = makePen(t);
    if (pen.none) {  // the interior only, one pixel smaller each way
        paintShape(t, pen, Region::fromRect(l, tp, r - 1, b - 1), PenArea{});
        return true;
    }
    if (!pen.wide) {
        const std::vector<std::vector<P64>> ring = {{{l, tp}, {r - 1, tp}, {r - 1, b - 1}, {l, b - 1}}};
        paintShape(t, pen, Region::fromRect(l + 1, tp + 1, r - 1, b - 1), strokePaths(t, pen, ring, true));
        return true;
    }
    // Wide pens: the centre line through the outer pixels' centres, or inset for an inside frame.
    double x0, y0, x1, y1;
    if (pen.insideFrame) {
        const double in = (pen.width - 1) / 2.0;
        x0 = double(l) + in; y0 = double(tp) + in; x1 = double(r - 1) - in; y1 = double(b - 1) - in;
        if (x0 > x1) x0 = x1 = (double(l) + double(r - 1)) / 2;
        if (y0 > y1) y0 = y1 = (double(tp) + double(b - 1)) / 2;
    } else {
        const double sh = evenShift(pen.width);
        x0 = double(l) + sh; y0 = double(tp) + sh; x1 = double(r - 1) + sh; y1 = double(b - 1) + sh;
    }
    WideStroke s(t.clip().box(), pen.width, tp - pen.width, b + pen.width + 1);
    s.capsule(x0, y0, x1, y0);
    s.capsule(x1, y0, x1, y1);
    s.capsule(x1, y1, x0, y1);
    s.capsule(x0, y1, x0, y0);
    PenArea a;
    a.on = s.region();
    paintShape(t, pen, Region::fromRect(l, tp, r, b), a);
    return true;
}

bool Ellipse(HDC h, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    Target t;
    if (!openTarget(h, t)) return false;
    std::int64_t l = clampCoord(left + t.ox), tp = clampCoord(top + t.oy), r = clampCoord(right + t.ox),
                 b = clampCoord(bottom + t.oy);
    normalise(l, tp, r, b);
    if (r == l || b == tp) return true;
    const Pen pen = makePen(t);
    const RECT clip = t.clip().box();
    if (pen.none) {
        paintShape(t, pen, ellipseArea(l, tp, r - 1, b - 1, clip), PenArea{});
        return true;
    }
    if (!pen.wide) {
        // The outline: pixels of the area with a 4-neighbour outside it. Rows are convex.
        const Region area = ellipseRows(l, tp, r, b, INT32_MIN / 2, std::int64_t(clip.top) - 1, INT32_MAX / 2,
                                        std::int64_t(clip.bottom) + 1);
        auto spanOf = [&](std::int32_t y, std::int32_t& a0, std::int32_t& a1) {
            const Region::Band* band = area.bandAt(y);
            if (!band) return false;
            a0 = band->spans.front().x0;
            a1 = band->spans.back().x1;
            return true;
        };
        // Only the clip's rows that the ellipse covers are walked.
        const std::int32_t rowTop = std::int32_t(std::clamp<std::int64_t>(tp, clip.top, clip.bottom));
        const std::int32_t rowEnd = std::int32_t(std::clamp<std::int64_t>(b, rowTop, clip.bottom));
        RowSpans inner(rowTop, rowEnd);
        RowSpans onRows(rowTop, rowEnd);
        // Through a clip of one rectangle the outline's spans are cut at its sides as they are
        // gathered; any other clip is applied to the outline as a region.
        const bool simpleClip = t.clip().type() == SIMPLEREGION;
        auto addOn = [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
            if (simpleClip) onRows.add(y, std::max(x0, clip.left), std::min(x1, clip.right));
            else onRows.add(y, x0, x1);
        };
        for (std::int32_t y = rowTop; y < rowEnd; ++y) {
            std::int32_t a0, a1, u0, u1, d0, d1;
            if (!spanOf(y, a0, a1)) continue;
            std::int32_t i0 = a0 + 1, i1 = a1 - 1;
            if (spanOf(y - 1, u0, u1)) { i0 = std::max(i0, u0); i1 = std::min(i1, u1); } else i1 = i0;
            if (spanOf(y + 1, d0, d1)) { i0 = std::max(i0, d0); i1 = std::min(i1, d1); } else i1 = i0;
            if (i0 < i1) {
                inner.add(y, i0, i1);
                addOn(y, a0, i0);
                addOn(y, i1, a1);
            } else {
                addOn(y, a0, a1);
            }
        }
        PenArea pa;
        Region ring = simpleClip ? onRows.region() : Region::combine(onRows.region(), t.clip(), RGN_AND);
        if (pen.dashOn.empty()) {
            pa.on = ring;
        } else {
            // Dashes run around the outline, ordered by angle from the centre.
            const double cx = (double(l) + double(r)) / 2 - 0.5, cy = (double(tp) + double(b)) / 2 - 0.5;
            struct Px { double ang; std::int32_t x, y; };
            std::vector<Px> px;
            for (const auto& band : ring.bands())
                for (std::int32_t y = band.y0; y < band.y1; ++y)
                    for (const Span& s : band.spans)
                        for (std::int32_t x = s.x0; x < s.x1; ++x)
                            px.push_back({std::atan2(-(y - cy), x - cx), x, y});
            std::sort(px.begin(), px.end(), [](const Px& a, const Px& b) {
                return a.ang != b.ang ? a.ang < b.ang : (a.y != b.y ? a.y < b.y : a.x < b.x);
            });
            RowSpans on(rowTop, rowEnd), gap(rowTop, rowEnd);
            for (std::size_t i = 0; i < px.size(); ++i) {
                const bool isOn = pen.dashOn[i % pen.dashOn.size()] != 0;
                if (isOn) on.add(px[i].y, px[i].x, px[i].x + 1);
                else if (!pen.gap.none) gap.add(px[i].y, px[i].x, px[i].x + 1);
            }
            pa.on = on.region();
            pa.gap = gap.region();
        }
        paintShape(t, pen, inner.region(), pa);
        return true;
    }
    // Wide pens: a stroke along the ellipse through the outer pixels' centres (inset for an
    // inside frame), drawn as a closed polygon of short chords.
    double cx = (double(l) + double(r - 1)) / 2, cy = (double(tp) + double(b - 1)) / 2;
    double A = (double(r) - double(l) - 1) / 2, B = (double(b) - double(tp) - 1) / 2;
    if (pen.insideFrame) {
        const double in = (pen.width - 1) / 2.0;
        A = std::max(0.0, A - in);
        B = std::max(0.0, B - in);
    } else {
        cx += evenShift(pen.width);
        cy += evenShift(pen.width);
    }
    const double perim = 2 * 3.14159265358979323846 * std::max(A, B);
    const int n = int(std::clamp(std::ceil(perim / 2), 16.0, 4096.0));
    WideStroke s(clip, pen.width, tp - pen.width, b + pen.width + 1);
    double px = cx + A, py = cy;
    for (int i = 1; i <= n; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / n;
        const double qx = cx + A * std::cos(a), qy = cy - B * std::sin(a);
        s.capsule(px, py, qx, qy);
        px = qx;
        py = qy;
    }
    PenArea pa;
    pa.on = s.region();
    paintShape(t, pen, ellipseArea(l, tp, r, b, clip), pa);
    return true;
}

}  // namespace vyn
