#pragma once
// Shaded relief: every pixel of an elevation image takes a colour from the process-wide elevation
// ramp (hypsometric tints) and is lit by a sun at an azimuth and elevation through the surface
// normal of its 2 x 2 cell, in the lightness of the HSL model.
//
// Units: elevations in the image's own units, horizontal spacing 1 between neighbours; angles in
// degrees; colours $00BBGGRR; HSL values 0..255.
#include <cstdint>

#include "platform/core/color.h"
#include "platform/core/dib.h"

namespace vyn {

struct TVec3 {
    double x = 0, y = 0, z = 0;
    TVec3() = default;
    TVec3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
    TVec3(std::int32_t ax, std::int32_t ay, std::int32_t az) : x(ax), y(ay), z(az) {}
    double SquaredLength() const { return x * x + y * y + z * z; }
    TVec3 operator+(const TVec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    double Dot(const TVec3& o) const { return x * o.x + y * o.y + z * o.z; }
    TVec3 Cross(const TVec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    // Unchanged when the squared length is not above 0.
    void Normalize();
    TVec3 Normalized() const {
        TVec3 v = *this;
        v.Normalize();
        return v;
    }
};

struct TShadeParams {
    std::int32_t ZFactor = 60;      // vertical exaggeration; gradient factor ZFactor / 800
    std::int32_t SunAzimuth = 90;   // degrees
    std::int32_t SunElevation = 45; // degrees
    double Ambient = 0.5;
    double Diffuse = 0.8;
    double ElevScale = 1.0;         // multiplies elevations before the ramp lookup
};

// The parameters raster themes shade with.
constexpr TShadeParams kRasterShadeParams{};

constexpr std::int32_t kRampRows = 22;
// Row thresholds 1..22 (index 0 is row 1).
extern const std::int32_t kRampThresholds[kRampRows];

// Sets the eight key colours (rows 1, 4, ..., 22) and blends the rows between with smoothstep.
void SetTerrainRamp();
// The colour of ramp row 1..22 (CLR_INVALID outside).
COLORREF RampColor(std::int32_t row);
// The first row whose threshold is at least e (row 1 for e <= 0), row 22 taken as 21.
std::int32_t RampRowStepped(std::int32_t e);
COLORREF RampColorStepped(std::int32_t e);

// The HLS model of Foley and van Dam, all values 0..255, rounded halves to even.
void RgbToHsl(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t& h, std::int32_t& s, std::int32_t& l);
// l may exceed 255 (a lit pixel); the channels are then left above 255 for the caller to clamp.
void HslToRgb(std::int32_t h, std::int32_t s, std::int32_t l, std::int32_t& r, std::int32_t& g, std::int32_t& b);

// Shades the 16-bit elevation image E (W x H) into T, which becomes a 24-bit picture of
// (W - 1) x (H - 1) pixels; an image less than 2 pixels wide or high (or not 16-bit) gives an
// empty picture. Uses the ramp as it stands (SetTerrainRamp first).
void RenderShadedRelief(const Dib& E, Dib& T, const TShadeParams& P);

}  // namespace vyn
