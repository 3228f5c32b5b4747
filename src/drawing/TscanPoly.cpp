#include "drawing/TscanPoly.h"

#include <algorithm>

#include "platform/core/system.h"

namespace vyn {

namespace {

// Keeps ClipWidth + 2 and Rows + 2 (the far side of a span's rectangle) inside 32 bits.
constexpr std::int32_t kMaxBound = 2147483647 - 2;

}  // namespace

TscanPoly::TscanPoly(HDC dc)
    : dc_(dc), clipWidth_(ScreenWidth()), rows_(ScreenHeight()) {}

void TscanPoly::fitTarget() {
    std::int64_t w = ScreenWidth(), h = ScreenHeight();
    RECT box;
    const std::int32_t kind = GetClipBox(dc_, &box);
    if (kind == SIMPLEREGION || kind == COMPLEXREGION) {
        w = std::max<std::int64_t>(w, box.right);
        h = std::max<std::int64_t>(h, box.bottom);
    }
    clipWidth_ = std::int32_t(std::min<std::int64_t>(w, kMaxBound));
    rows_ = std::int32_t(std::min<std::int64_t>(h, kMaxBound));
}

void TscanPoly::addEdge(TIntPoint p, TIntPoint q) {
    if (p.Y > q.Y) std::swap(p, q);
    std::int64_t dx = std::int64_t(q.X) - p.X;
    std::int64_t dy = std::int64_t(q.Y) - p.Y;
    if (dy == 0 || q.Y < 0 || p.Y > rows_) return;
    std::int64_t x = p.X, top = p.Y;
    if (top < 0) {
        // Rows above 0 are never walked: the edge starts where it meets row 0. |dx| < 2^32 and
        // 0 < q.Y < 2^31, so the product fits in 64 bits; the result lies between p.X and q.X.
        if (q.Y == 0) return;
        if (dx != 0) x = q.X - (dx * q.Y) / dy;
        top = 0;
        dx = q.X - x;
        dy = q.Y;
    }
    const std::int64_t last = std::min<std::int64_t>(std::int64_t(q.Y) - 1, std::int64_t(rows_) - 1);
    if (last < top) return;
    TScanEdge e;
    e.FirstRow = std::int32_t(top);
    e.LastRow = std::int32_t(last);
    e.X = x;
    e.Step = dx / dy;
    e.Sign = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
    e.Rem = (dx < 0 ? -dx : dx) % dy;
    e.Err = -(dy / 2);
    e.Dy = dy;
    edges_.push_back(e);
}

void TscanPoly::FillPolygon(std::span<const TIntPoint> points, std::span<const std::int32_t> counts) {
    fitTarget();
    edges_.clear();
    std::size_t start = 0;
    for (const std::int32_t count : counts) {
        const std::size_t left = points.size() - start;
        const std::size_t n = count <= 0 ? 0 : std::min<std::size_t>(std::size_t(count), left);
        const TIntPoint* part = points.data() + start;
        for (std::size_t i = 0; i + 1 < n; ++i) addEdge(part[i], part[i + 1]);
        if (n >= 2 && !(part[n - 1] == part[0])) addEdge(part[n - 1], part[0]);
        start += n;
    }
    if (edges_.empty()) return;
    minRow_ = edges_.front().FirstRow;
    maxRow_ = edges_.front().LastRow;
    for (const TScanEdge& e : edges_) {
        minRow_ = std::min(minRow_, e.FirstRow);
        maxRow_ = std::max(maxRow_, e.LastRow);
    }
    fillSpans();
}

void TscanPoly::fillSpans() {
    std::sort(edges_.begin(), edges_.end(),
              [](const TScanEdge& a, const TScanEdge& b) { return a.FirstRow < b.FirstRow; });
    const bool transparent = GetBkMode(dc_) == TRANSPARENT;
    // The span rectangles of TRANSPARENT mode must have no outline.
    const HGDIOBJ oldPen = transparent ? SelectObject(dc_, GetStockObject(NULL_PEN)) : 0;

    active_.clear();
    std::size_t next = 0;
    for (std::int64_t row = minRow_; row <= maxRow_; ++row) {
        while (next < edges_.size() && edges_[next].FirstRow <= row) active_.push_back(next++);
        if (active_.empty()) {
            if (next == edges_.size()) break;
            row = std::int64_t(edges_[next].FirstRow) - 1;  // jump over rows no edge crosses
            continue;
        }
        crossings_.clear();
        for (std::size_t i = 0; i < active_.size();) {
            TScanEdge& e = edges_[active_[i]];
            // Columns beyond the bounds on either side all act alike, so they are held as one
            // column outside each side; the crossings keep their order.
            crossings_.push_back(e.X > clipWidth_ ? clipWidth_ + 1 : std::int32_t(std::max<std::int64_t>(e.X, -1)));
            if (e.LastRow <= row) {
                active_[i] = active_.back();
                active_.pop_back();
                continue;
            }
            e.X += e.Step;
            e.Err += e.Rem;
            if (e.Err >= 0) {
                e.Err -= e.Dy;
                e.X += e.Sign;
            }
            ++i;
        }
        std::sort(crossings_.begin(), crossings_.end());
        for (std::size_t i = 0; i + 1 < crossings_.size(); i += 2)
            drawSpan(std::int32_t(row), crossings_[i], crossings_[i + 1], transparent);
    }

    if (transparent && oldPen != 0) SelectObject(dc_, oldPen);
}

void TscanPoly::drawSpan(std::int32_t row, std::int32_t x1, std::int32_t x2, bool transparent) {
    if (x1 < 0) {
        x1 = 0;
        if (x1 > x2) return;
    }
    if (x1 > clipWidth_ || x2 < 0) return;
    if (x2 > clipWidth_) x2 = clipWidth_;
    if (transparent) {
        // A null-pen Rectangle fills [left, right - 1) x [top, bottom - 1): exactly the span.
        Rectangle(dc_, x1, row, x2 + 2, row + 2);
    } else {
        PatBlt(dc_, x1, row, x2 - x1 + 1, 1, PATCOPY);
    }
}

}  // namespace vyn
