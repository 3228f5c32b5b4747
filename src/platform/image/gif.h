#pragma once
// GIF through giflib 5, in memory: the first frame only.
#include <cstdint>
#include <span>
#include <string>

#include "platform/core/dib.h"

namespace vyn {

struct GifInfo {
    std::int32_t transparentIndex = -1;  // from the first frame's graphic control extension; -1 none
    std::int32_t backgroundIndex = 0;    // the logical screen's background index
};

// Decodes the first frame, interlaced or not, onto a picture of the logical screen's size whose
// pixels outside the frame are the background index. The result is 8 bits; its palette is the
// frame's local colour map, else the global one (2 to 256 entries). Transparent pixels keep the
// transparent index. Refuses an empty or oversized screen, a frame reaching outside the screen,
// a frame without any colour map, and truncated or corrupt data.
bool DecodeGif(std::span<const std::uint8_t> bytes, Dib& out, GifInfo* info = nullptr,
               std::string* error = nullptr);

}  // namespace vyn
