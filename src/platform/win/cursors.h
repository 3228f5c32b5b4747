#pragma once
// Cursors by number, as the VCL numbers them: the standard ones are negative, 0 means "the
// default for where the pointer is", and an application installs its own under positive numbers
// in one process-wide table (the map panel puts its zoom cursor under 100).
//
// A window shows its own Cursor; a Screen cursor other than crDefault overrides every window's.
#include <cstdint>
#include <vector>

namespace vyn {

using TCursor = std::int32_t;

enum : TCursor {
    crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
    crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11,
    crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15, crMultiDrag = -16,
    crSQLWait = -17, crNo = -18, crAppStart = -19, crHelp = -20, crHandPoint = -21,
    crSizeAll = -22, crSize = -22
};

// A cursor image: width x height cells, row by row from the top, each 0 transparent, 1 black,
// 2 white or 3 inverted; (hotX, hotY) is the point that the pointer's position names.
struct TCursorShape {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t hotX = 0;
    std::int32_t hotY = 0;
    std::vector<std::uint8_t> cells;
};

// Installs (or replaces) cursor number id (> 0). False, installing nothing, when the id is not
// positive, the size is outside 1..256, the cell count does not match or the hot spot lies outside.
bool InstallCursor(TCursor id, const TCursorShape& shape);
bool IsCursorInstalled(TCursor id);
// The standard cursors and installed numbers are known; any other number shows as the arrow.
bool IsKnownCursor(TCursor id);

// Screen.Cursor: crDefault lets every window show its own cursor.
TCursor ScreenCursor();
void SetScreenCursor(TCursor cursor);

}  // namespace vyn
