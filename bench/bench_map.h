#pragma once
// The panel the benchmarks paint: a map rectangle of exactly w x h pixels, painted for real (not
// in design mode), without a scale bar (the tools compared draw none), painted only when asked.
#include <cstdint>

#include "map/VynMap.h"

namespace vyn::bench {

class BenchMap : public TVynMap {
public:
    BenchMap(std::int32_t w, std::int32_t h) {
        SetDesignMode(false);
        SetAlignBar(AsNone);
        SetAutoPaint(false);
        SetBounds(0, 0, w, h);
        const TRect r = GetMapRect();
        SetBounds(0, 0, 2 * w - (r.right - r.left), 2 * h - (r.bottom - r.top));
    }
    void PaintNow() { Paint(); }
};

}  // namespace vyn::bench
