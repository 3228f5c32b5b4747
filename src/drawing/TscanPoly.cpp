#include "drawing/TscanPoly.h"

#include <algorithm>
#include <iterator>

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

void TscanPoly::sortEdgesByFirstRow() {
    // Bucketed by first row when the rows are few against the edges (the usual case: the rows of
    // a bitmap), otherwise by a comparison sort.
    const std::size_t rows = std::size_t(std::int64_t(maxRow_) - minRow_ + 1);
    if (rows > 4 * edges_.size() + 4096) {
        std::sort(edges_.begin(), edges_.end(),
                  [](const TScanEdge& a, const TScanEdge& b) { return a.FirstRow < b.FirstRow; });
        return;
    }
    rowStarts_.assign(rows + 1, 0);
    for (const TScanEdge& e : edges_) ++rowStarts_[std::size_t(e.FirstRow - minRow_) + 1];
    for (std::size_t r = 1; r <= rows; ++r) rowStarts_[r] += rowStarts_[r - 1];
    pending_.resize(edges_.size());
    for (const TScanEdge& e : edges_) pending_[rowStarts_[std::size_t(e.FirstRow - minRow_)]++] = e;
    edges_.swap(pending_);
}

void TscanPoly::sortActive() {
    // From one row to the next the edges keep their order but where two of them cross, so an
    // insertion sort costs little more than a pass. Edges that cross by the thousand (a star of
    // long spikes) would make it quadratic: past a budget of moves the rest goes to std::sort.
    const std::size_t n = active_.size();
    std::size_t budget = 4 * n + 64;
    for (std::size_t i = 1; i < n; ++i) {
        if (active_[i - 1].X <= active_[i].X) continue;
        const TScanEdge e = active_[i];
        std::size_t j = i;
        for (; j > 0 && active_[j - 1].X > e.X; --j) active_[j] = active_[j - 1];
        active_[j] = e;
        const std::size_t moved = i - j;
        if (moved > budget) {
            std::sort(active_.begin(), active_.end(),
                      [](const TScanEdge& a, const TScanEdge& b) { return a.X < b.X; });
            return;
        }
        budget -= moved;
    }
}

void TscanPoly::fillSpans() {
    sortEdgesByFirstRow();
    // OPAQUE mode paints a span as PATCOPY does (hatch gaps in the background colour); TRANSPARENT
    // mode as a null-pen Rectangle's interior (gaps left, the mix mode applied).
    SpanFill paint(dc_, GetBkMode(dc_) == TRANSPARENT ? SpanFill::Interior : SpanFill::PatCopy);
    if (!paint.Paints()) return;
    // Spans that share a pixel are painted as one only where painting it twice would come out
    // the same; spans that merely touch always are.
    const bool mergeOverlaps = paint.Idempotent();
    // Columns beyond the bounds on either side all act alike: each side is held as one column
    // outside it, and the crossings keep their order.
    const std::int64_t right = clipWidth_;
    auto column = [right](std::int64_t x) { return std::int32_t(x > right ? right + 1 : std::max<std::int64_t>(x, -1)); };

    active_.clear();
    std::size_t next = 0;
    for (std::int64_t row = minRow_; row <= maxRow_; ++row) {
        // The edges that start on this row join the active list in order of their column.
        if (next < edges_.size() && edges_[next].FirstRow <= row) {
            const std::size_t first = next;
            while (next < edges_.size() && edges_[next].FirstRow <= row) ++next;
            const auto byX = [](const TScanEdge& a, const TScanEdge& b) { return a.X < b.X; };
            std::sort(edges_.begin() + std::ptrdiff_t(first), edges_.begin() + std::ptrdiff_t(next), byX);
            merged_.clear();
            std::merge(active_.begin(), active_.end(), edges_.begin() + std::ptrdiff_t(first),
                       edges_.begin() + std::ptrdiff_t(next), std::back_inserter(merged_), byX);
            active_.swap(merged_);
        }
        if (active_.empty()) {
            if (next == edges_.size()) break;
            row = std::int64_t(edges_[next].FirstRow) - 1;  // jump over rows no edge crosses
            continue;
        }

        // The 1st and 2nd crossings bound a span, the 3rd and 4th the next, and so on; a last
        // crossing without a partner paints nothing.
        bool open = false;
        std::int32_t s0 = 0, s1 = 0;
        for (std::size_t i = 0; i + 1 < active_.size(); i += 2) {
            std::int32_t x1 = column(active_[i].X), x2 = column(active_[i + 1].X);
            if (x1 < 0) x1 = 0;
            if (x1 > x2 || x1 > clipWidth_ || x2 < 0) continue;
            if (x2 > clipWidth_) x2 = clipWidth_;
            if (open && (std::int64_t(x1) == std::int64_t(s1) + 1 || (x1 <= s1 && mergeOverlaps))) {
                s1 = std::max(s1, x2);
                continue;
            }
            if (open) paint.Paint(std::int32_t(row), s0, s1);
            s0 = x1;
            s1 = x2;
            open = true;
        }
        if (open) paint.Paint(std::int32_t(row), s0, s1);

        // On to the next row: edges that end here leave the list, the others take a step.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < active_.size(); ++i) {
            TScanEdge e = active_[i];
            if (e.LastRow <= row) continue;
            e.X += e.Step;
            e.Err += e.Rem;
            if (e.Err >= 0) {
                e.Err -= e.Dy;
                e.X += e.Sign;
            }
            active_[kept++] = e;
        }
        active_.resize(kept);
        sortActive();
    }
}

}  // namespace vyn
