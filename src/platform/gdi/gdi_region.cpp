// Regions as y-bands of x-spans, and the region calls.
#include <algorithm>
#include <limits>

#include "platform/gdi/gdi_internal.h"

namespace vyn::gdi {

namespace {

// Saturates a 64-bit value to the int32 range, so sums of coordinates and offsets pin at the limit
// instead of wrapping.
std::int32_t clamp32(std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(v);
}

// Decides whether one elementary interval belongs to the result, given its membership in each
// input. An unrecognised mode keeps only the membership in a.
bool op(std::int32_t mode, bool a, bool b) {
    switch (mode) {
        case RGN_AND: return a && b;
        case RGN_OR: return a || b;
        case RGN_XOR: return a != b;
        case RGN_DIFF: return a && !b;
        default: return a;
    }
}

// One-dimensional combination of two sorted span lists.
void combineSpans(const std::vector<Span>* a, const std::vector<Span>* b, std::int32_t mode,
                  std::vector<Span>& out) {
    // Every endpoint of both lists is collected, sorted and deduplicated, so each input's
    // membership is constant between consecutive xs. Only the left end of each such interval needs
    // testing. Inputs must be sorted and non-overlapping, because the cursors only advance.
    // Example: a={[0,4)}, b={[2,6)} with RGN_AND gives xs={0,2,4,6}. The interval at 0 is in a
    // only, 2 is in both, and at 4 a's span is passed since 4<=4. The result is {[2,4)}.
    out.clear();
    std::vector<std::int32_t> xs;
    if (a) for (const Span& s : *a) { xs.push_back(s.x0); xs.push_back(s.x1); }
    if (b) for (const Span& s : *b) { xs.push_back(s.x0); xs.push_back(s.x1); }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::size_t ia = 0, ib = 0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        const std::int32_t x = xs[i];
        while (a && ia < a->size() && (*a)[ia].x1 <= x) ++ia;
        while (b && ib < b->size() && (*b)[ib].x1 <= x) ++ib;
        // Spans are half-open, so a point is inside once the cursor's span starts at or before it.
        // A null list counts as outside everywhere.
        const bool inA = a && ia < a->size() && (*a)[ia].x0 <= x;
        const bool inB = b && ib < b->size() && (*b)[ib].x0 <= x;
        if (!op(mode, inA, inB)) continue;
        // Kept intervals that touch the previous output span extend it, so the output never holds
        // two abutting spans.
        if (!out.empty() && out.back().x1 == x) out.back().x1 = xs[i + 1];
        else out.push_back({x, xs[i + 1]});
    }
}

}  // namespace

// Reversed edges are swapped, so argument order does not matter. A zero width or zero height
// yields an empty region with no bands.
Region Region::fromRect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
    Region r;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const std::int32_t l = clamp32(left), t = clamp32(top), rr = clamp32(right), b = clamp32(bottom);
    if (l < rr && t < b) r.bands_.push_back({t, b, {{l, rr}}});
    return r;
}

// Row i describes scanline firstRow+i. Each row is sorted in place, which reorders the caller's
// vectors. Empty spans are dropped, and overlapping or touching spans (x0 <= previous x1) are
// merged.
Region Region::fromRows(std::int32_t firstRow, std::vector<std::vector<Span>>& rows) {
    Region r;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<Span>& v = rows[i];
        if (v.empty()) continue;
        std::sort(v.begin(), v.end(), [](const Span& p, const Span& q) { return p.x0 < q.x0; });
        std::vector<Span> merged;
        for (const Span& s : v) {
            if (s.x0 >= s.x1) continue;
            if (!merged.empty() && s.x0 <= merged.back().x1) merged.back().x1 = std::max(merged.back().x1, s.x1);
            else merged.push_back(s);
        }
        if (merged.empty()) continue;
        const std::int32_t y = firstRow + std::int32_t(i);
        // A row that directly follows the last band and has identical spans only extends that
        // band's y1, so runs of equal rows become one band.
        if (!r.bands_.empty() && r.bands_.back().y1 == y) {
            const auto& prev = r.bands_.back().spans;
            const bool same = prev.size() == merged.size() &&
                              std::equal(prev.begin(), prev.end(), merged.begin(), [](const Span& p, const Span& q) {
                                  return p.x0 == q.x0 && p.x1 == q.x1;
                              });
            if (same) { r.bands_.back().y1 = y + 1; continue; }
        }
        r.bands_.push_back({y, y + 1, std::move(merged)});
    }
    return r;
}

// Runs the same sweep as combineSpans, but over band edges in y. Each y interval takes the
// covering band of each input, or null if none covers it. The result keeps the shape the other
// methods rely on: bands sorted, disjoint, each with sorted, non-empty spans. Equal, contiguous
// results are coalesced. RGN_COPY returns a copy of a unchanged.
Region Region::combine(const Region& a, const Region& b, std::int32_t mode) {
    if (mode == RGN_COPY) return a;
    std::vector<std::int32_t> ys;
    for (const Band& band : a.bands_) { ys.push_back(band.y0); ys.push_back(band.y1); }
    for (const Band& band : b.bands_) { ys.push_back(band.y0); ys.push_back(band.y1); }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Region r;
    std::size_t ia = 0, ib = 0;
    std::vector<Span> spans;
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        const std::int32_t y = ys[i];
        while (ia < a.bands_.size() && a.bands_[ia].y1 <= y) ++ia;
        while (ib < b.bands_.size() && b.bands_[ib].y1 <= y) ++ib;
        const std::vector<Span>* sa = ia < a.bands_.size() && a.bands_[ia].y0 <= y ? &a.bands_[ia].spans : nullptr;
        const std::vector<Span>* sb = ib < b.bands_.size() && b.bands_[ib].y0 <= y ? &b.bands_[ib].spans : nullptr;
        combineSpans(sa, sb, mode, spans);
        if (spans.empty()) continue;
        if (!r.bands_.empty() && r.bands_.back().y1 == y) {
            const auto& prev = r.bands_.back().spans;
            if (prev.size() == spans.size() &&
                std::equal(prev.begin(), prev.end(), spans.begin(),
                           [](const Span& p, const Span& q) { return p.x0 == q.x0 && p.x1 == q.x1; })) {
                r.bands_.back().y1 = ys[i + 1];
                continue;
            }
        }
        r.bands_.push_back({y, ys[i + 1], spans});
    }
    return r;
}

// Relies on the band and span order: the first band gives top, the last gives bottom, and each
// band's first and last spans give its x extent. An empty region yields an all-zero rectangle.
RECT Region::box() const {
    RECT r{0, 0, 0, 0};
    if (bands_.empty()) return r;
    r.top = bands_.front().y0;
    r.bottom = bands_.back().y1;
    r.left = std::numeric_limits<std::int32_t>::max();
    r.right = std::numeric_limits<std::int32_t>::min();
    for (const Band& b : bands_) {
        r.left = std::min(r.left, b.spans.front().x0);
        r.right = std::max(r.right, b.spans.back().x1);
    }
    return r;
}

std::int32_t Region::type() const {
    if (bands_.empty()) return NULLREGION;
    // Only a single band holding a single span is a plain rectangle.
    return bands_.size() == 1 && bands_[0].spans.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void Region::offset(std::int64_t dx, std::int64_t dy) {
    for (Band& b : bands_) {
        b.y0 = clamp32(b.y0 + dy);
        b.y1 = clamp32(b.y1 + dy);
        for (Span& s : b.spans) {
            s.x0 = clamp32(s.x0 + dx);
            s.x1 = clamp32(s.x1 + dx);
        }
    }
    // Clamping at the ends of the range can empty spans or bands; drop them.
    std::vector<Band> kept;
    // Bands left non-empty after clamping keep their order, because clamping preserves the order
    // of the edges.
    for (Band& b : bands_) {
        if (b.y0 >= b.y1) continue;
        std::vector<Span> spans;
        for (const Span& s : b.spans)
            if (s.x0 < s.x1) spans.push_back(s);
        if (spans.empty()) continue;
        b.spans = std::move(spans);
        kept.push_back(std::move(b));
    }
    bands_ = std::move(kept);
}

// upper_bound finds the first band whose y1 exceeds y. Since bands are sorted and disjoint, that
// band is the only candidate. Example: with bands [0,5) and [8,10), y=6 reaches [8,10), which
// starts after 6, so the result is null.
const Region::Band* Region::bandAt(std::int32_t y) const {
    auto it = std::upper_bound(bands_.begin(), bands_.end(), y,
                               [](std::int32_t v, const Band& b) { return v < b.y1; });
    if (it == bands_.end() || it->y0 > y) return nullptr;
    return &*it;
}

bool Region::contains(std::int32_t x, std::int32_t y) const {
    const Band* b = bandAt(y);
    if (!b) return false;
    // Uses the same search over spans. Edges are half-open, so a span [2,4) contains x=2 but not
    // x=4.
    auto it = std::upper_bound(b->spans.begin(), b->spans.end(), x,
                               [](std::int32_t v, const Span& s) { return v < s.x1; });
    return it != b->spans.end() && it->x0 <= x;
}

Region Region::intersectRect(const RECT& r) const {
    return combine(*this, fromRect(r.left, r.top, r.right, r.bottom), RGN_AND);
}

}  // namespace vyn::gdi

namespace vyn {

using namespace gdi;

HRGN CreateRectRgn(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    auto r = std::make_shared<RegionObj>();
    r->rgn = Region::fromRect(left, top, right, bottom);
    // The new region object is registered with the handle table, and its handle is returned.
    return insert(r);
}

HRGN CreateRectRgnIndirect(const RECT& r) { return CreateRectRgn(r.left, r.top, r.right, r.bottom); }

std::int32_t CombineRgn(HRGN dst, HRGN a, HRGN b, std::int32_t mode) {
    auto d = lookupAs<RegionObj>(dst, OBJ_REGION);
    auto ra = lookupAs<RegionObj>(a, OBJ_REGION);
    // The b handle is looked up only for modes other than RGN_COPY, so its value is ignored when
    // copying.
    if (!d || !ra || mode < RGN_AND || mode > RGN_COPY) return RGN_ERROR;
    if (mode == RGN_COPY) {
        d->rgn = ra->rgn;
        return d->rgn.type();
    }
    auto rb = lookupAs<RegionObj>(b, OBJ_REGION);
    if (!rb) return RGN_ERROR;
    // The result is built as a separate Region before assignment, so dst may be the same object as
    // a or b.
    d->rgn = Region::combine(ra->rgn, rb->rgn, mode);
    return d->rgn.type();
}

bool OffsetRgn(HRGN rgn, std::int32_t dx, std::int32_t dy) {
    auto r = lookupAs<RegionObj>(rgn, OBJ_REGION);
    if (!r) return false;
    // The int32 deltas widen to int64, so each sum is clamped rather than overflowing.
    r->rgn.offset(dx, dy);
    return true;
}

std::int32_t GetRgnBox(HRGN rgn, RECT* box) {
    auto r = lookupAs<RegionObj>(rgn, OBJ_REGION);
    if (!r) return RGN_ERROR;
    // A null box is allowed, and the region type is still returned.
    if (box) *box = r->rgn.box();
    return r->rgn.type();
}

bool PtInRegion(HRGN rgn, std::int32_t x, std::int32_t y) {
    auto r = lookupAs<RegionObj>(rgn, OBJ_REGION);
    // An invalid handle reports the point as outside.
    return r && r->rgn.contains(x, y);
}

}  // namespace vyn
