#pragma once
// The line-casing queue: the inner strokes of cased lines, held until the end of a layer pass so
// that every inner stroke of the pass lies over every outer stroke. Flushing sorts the strokes by
// pen width (narrow first) and, for equal widths, by the X of their first point, and hands each
// to the flush callback.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "styles/Coordinates.h"

namespace vyn {

// One queued inner stroke.
struct TPostItem {
    std::int32_t Key = 0;    // the inner stroke's pen width, pixels
    std::int32_t Value = 0;  // its pen colour, $00BBGGRR
    std::int32_t Style = 0;  // its pen style (0..5 as the style pen's), kept per stroke
    std::vector<TIntPoint> Points;  // pixels; the queue's own copy

    std::int32_t FirstX() const { return Points.empty() ? 0 : Points.front().X; }
};

class TGenPost {
public:
    using TPostFlushEvent = std::function<void(const TPostItem& item)>;

    std::int32_t Count() const { return std::int32_t(items_.size()); }
    const TPostItem& Item(std::int32_t i) const { return items_[std::size_t(i)]; }

    // Called once per item by Flush.
    TPostFlushEvent OnFlush;

    // Appends a copy of the polyline, oriented (see Orient).
    void Add(std::span<const TIntPoint> points, std::int32_t key, std::int32_t value, std::int32_t style);
    // Add for each part in order, all with the same key, value and style. A count below 0 counts
    // as 0; counts beyond the points given are cut to the points that are left.
    void AddPolyPolyline(std::span<const TIntPoint> points, std::span<const std::int32_t> counts,
                         std::int32_t key, std::int32_t value, std::int32_t style);

    // Reverses the points in place unless the last point's X is less than the first's, so that
    // the first X is always at least the last X.
    static void Orient(std::span<TIntPoint> points);

    // Orders the items by Key, then by first X (a comb sort; items equal in both keep whatever
    // order it leaves them in).
    void Sort();
    // With a callback and at least one item: Sort, OnFlush for each item from first to last, then
    // Clear. Otherwise nothing happens and the items stay queued.
    void Flush();
    void Clear();

private:
    std::vector<TPostItem> items_;
};

}  // namespace vyn
