#pragma once
// IThemeHost: what a theme asks of the map panel that created it. The panel implements it; a theme
// holds its host without owning it, and the host outlives every theme it holds.
//
// Units: map points in micro-degrees, screen points in pixels of the panel's map rectangle,
// scales in miles per 100 pixels.
#include <cstdint>
#include <string_view>

#include "platform/core/ansi.h"
#include "platform/win/cursors.h"

namespace vyn {

class Tdwg;

class IThemeHost {
public:
    virtual ~IThemeHost() = default;

    // The largest zoom scale of the panel; 0 when it sets none. A new theme's Upper.
    virtual double Maxscale() const = 0;
    // The hit tolerance in pixels.
    virtual std::int32_t Tolerance() const = 0;
    // Micro-degrees per pixel of the current view; 0 when the view has no zoom.
    virtual double PixelSize() const = 0;
    // Micro-degrees to a pixel through the current view.
    virtual void MapToScreenInt(std::int32_t X, std::int32_t Y, std::int32_t& x, std::int32_t& y) const = 0;
    // File names as theme blocks store them, and back to names that can be opened.
    virtual AnsiString MakeRelativePath(std::string_view name) const = 0;
    virtual AnsiString MakeAbsolutePath(std::string_view name) const = 0;
    // Takes the theme out of the panel's table; the theme is not freed.
    virtual void RemoveTheme(Tdwg* theme) = 0;
    // Shows `cursor` over every window of the process and answers the cursor it replaces
    // (crDefault when none was set), so that a long operation can put that one back.
    virtual TCursor SwapScreenCursor(TCursor cursor) = 0;
};

}  // namespace vyn
