#pragma once
// The views a written file can promise to read back unchanged.
#include <cstdint>

#include "map/TScaleMgr.h"

namespace vyn::fuzz {

// Below 1e8 miles per 100 pixels the six written decimals are coarser than what a scale loses on its
// way through the zoom and back, so a scale read back from a written file writes the same digits.
// Larger scales (the earth is 25,000 miles round) move in their last digits from round to round.
inline bool ScalesOfUsualSize(const TScaleMgr& views) {
    for (std::int32_t i = 0; i < views.Count(); ++i)
        if (!(views.Item(i)->ZoomScale() < 1e8)) return false;
    return true;
}

}  // namespace vyn::fuzz
