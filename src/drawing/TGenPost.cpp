/*
 * Queues polylines as items with a key, value and style, stored so the last point's X never
 * exceeds the first's. Flush sorts by key, then first X, and hands each item to OnFlush; while
 * OnFlush is unset the queue is kept.
 */
#include "drawing/TGenPost.h"

#include <algorithm>

namespace vyn {

void TGenPost::Add(std::span<const TIntPoint> points, std::int32_t key, std::int32_t value, std::int32_t style) {
    TPostItem item;
    item.Key = key;
    item.Value = value;
    item.Style = style;
    item.Points.assign(points.begin(), points.end());
    Orient(item.Points);
    items_.push_back(std::move(item));
}

void TGenPost::AddPolyPolyline(std::span<const TIntPoint> points, std::span<const std::int32_t> counts,
                               std::int32_t key, std::int32_t value, std::int32_t style) {
    std::size_t start = 0;
    for (const std::int32_t count : counts) {
        // A count of zero or less, or one beyond the points left, still adds an item, empty or cut
        // short.
        const std::size_t n = count <= 0 ? 0 : std::min<std::size_t>(std::size_t(count), points.size() - start);
        Add(points.subspan(start, n), key, value, style);
        start += n;
    }
}

void TGenPost::Orient(std::span<TIntPoint> points) {
    // Equal end X also reverses, so (5,0),(5,9) is stored as (5,9),(5,0).
    if (points.empty() || points.back().X < points.front().X) return;
    std::reverse(points.begin(), points.end());
}

void TGenPost::Sort() {
    const std::size_t count = items_.size();
    if (count < 2) return;
    auto after = [](const TPostItem& a, const TPostItem& b) {
        return a.Key > b.Key || (a.Key == b.Key && a.FirstX() > b.FirstX());
    };
    std::size_t gap = count - 1;
    for (;;) {
        gap = gap * 10 / 13;
        if (gap < 1) gap = 1;
        // Comb sort: the gap shrinks by 10/13, with 9 and 10 raised to 11, and passes end once a
        // gap-1 pass swaps nothing.
        if (gap == 9 || gap == 10) gap = 11;
        std::size_t swaps = 0;
        for (std::size_t j = 0; j + gap <= count - 1; ++j) {
            if (after(items_[j], items_[j + gap])) {
                std::swap(items_[j], items_[j + gap]);
                ++swaps;
            }
        }
        if (gap == 1 && swaps == 0) break;
    }
}

void TGenPost::Flush() {
    if (!OnFlush || items_.empty()) return;
    Sort();
    // Taken out first: a callback that queues again queues for the next flush.
    const std::vector<TPostItem> items = std::move(items_);
    items_.clear();
    for (const TPostItem& item : items) OnFlush(item);
}

// Swapping with an empty vector also frees the storage that clear keeps.
void TGenPost::Clear() { std::vector<TPostItem>().swap(items_); }

}  // namespace vyn
