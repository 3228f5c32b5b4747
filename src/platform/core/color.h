#pragma once
// Colour values as the engine stores them: 32-bit $00BBGGRR. A value with the top bit set names
// a system colour (its low byte is the index); ColorToRGB resolves it through one fixed table.
#include <cstdint>

namespace vyn {

using COLORREF = std::uint32_t;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
constexpr COLORREF CLR_NONE = 0x1FFFFFFFu;
constexpr COLORREF CLR_DEFAULT = 0x20000000u;

constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr std::uint8_t GetRValue(COLORREF c) { return std::uint8_t(c & 0xFF); }
constexpr std::uint8_t GetGValue(COLORREF c) { return std::uint8_t((c >> 8) & 0xFF); }
constexpr std::uint8_t GetBValue(COLORREF c) { return std::uint8_t((c >> 16) & 0xFF); }

// System colour indexes (the low byte of a system colour value $800000nn).
enum SysColor : std::int32_t {
    COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2, COLOR_INACTIVECAPTION = 3,
    COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6, COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8,
    COLOR_CAPTIONTEXT = 9, COLOR_ACTIVEBORDER = 10, COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12,
    COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22, COLOR_INFOTEXT = 23, COLOR_INFOBK = 24,
    COLOR_SYSCOLOR_COUNT = 25
};

// The colour of a system colour index from the fixed table; black for an unknown index.
COLORREF GetSysColor(std::int32_t index);

// A colour value with a system colour (top bit set) replaced by its table colour; any other
// value with its top byte cleared.
COLORREF ColorToRGB(COLORREF c);

// The VCL-style names of system colours: clBtnFace = $8000000F and so on.
constexpr COLORREF SystemColor(std::int32_t index) { return 0x80000000u | COLORREF(index); }

}  // namespace vyn
