#pragma once
// Shaded symbols painted pixel by pixel: a torus seen from above (a ring; with a tube as wide as
// the ring, a sphere) and a round disk with a raised rim whose height follows a profile.
//
// Each pixel is lit from its surface normal by a fixed light from the upper left (a diffuse term
// plus a specular one), and the pixels within one pixel of the symbol's edge are blended with
// the background for a smooth outline. Vectors are in screen orientation: x to the right, y
// downward, z toward the viewer. All sizes and coordinates are pixels of the canvas.
//
// Painting visits only the pixels that lie inside the canvas's clip box, so a symbol of any size
// (up to the full 32-bit range) costs no more than the pixels it covers on the surface. A small
// symbol is the same wherever it is drawn: its lit pixels are worked out once for its size,
// colours and light, kept, and blended into the canvas at each place it is painted.
#include <cstdint>

#include "platform/core/color.h"
#include "platform/vcl/canvas.h"

namespace vyn {

struct TVector3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

class TRing {
public:
    // Tube 6, SpecExp 0, white surface, silver fixed background, edge smoothing on, and the
    // profile SetProfile(50, 10).
    TRing();

    std::int32_t Tube = 6;                // tube radius of a ring, pixels
    TVector3 Light;                       // unit vector toward the light: (-1, -1, 1) normalised
    double SpecExp = 0;                   // specular exponent; every user sets 15
    COLORREF BaseColor = RGB(255, 255, 255);   // colour of the fully lit surface
    COLORREF BackColor = RGB(192, 192, 192);   // what edge pixels blend with when FixedBack is on
    bool FixedBack = true;                // on: blend edges with BackColor; off: with the canvas
    bool AntiAlias = true;                // blend the edge pixels at all

    // The disk profile: samples 0 .. N + A, sample i being the height at distance i + 1 from the
    // centre; an S-shaped rise from 0 to A over samples 0 .. N, then a quarter circle of radius A
    // back to 0. N = 0 or N + A < 0 leaves the profile empty. The samples are computed from N and
    // A when read rather than kept in a table, so any radius costs no memory.
    void SetProfile(std::int32_t n, std::int32_t a);
    // The number of samples, N + A + 1 (0 when empty); also the radius of the painted disk.
    std::int64_t ProfileCount() const { return count_; }
    // Sample i; 0 for any i outside 0 .. ProfileCount() - 1.
    double Profile(std::int64_t i) const;

    // The disk's height at distance x from its centre, interpolated between the samples; below
    // distance 1 the first sample is continued inward.
    double ProfileHeight(double x) const;
    // The disk's unit surface normal at distance r from the centre in direction theta (radians,
    // screen orientation).
    TVector3 DiskNormal(double r, double theta) const;

    // A torus centred on (x, y), about d pixels across plus Tube div 2 on every side, with tube
    // radius Tube (nothing for Tube <= 0).
    void PaintRing(TCanvas& canvas, std::int32_t x, std::int32_t y, std::int32_t d);
    // The disk centred on (x, y), of radius ProfileCount().
    void PaintDisk(TCanvas& canvas, std::int32_t x, std::int32_t y);

private:
    std::int32_t n_ = 0;
    std::int32_t a_ = 0;
    std::int64_t count_ = 0;
};

}  // namespace vyn
