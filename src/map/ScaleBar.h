#pragma once
// The two overlays drawn over the finished map: the scale bar (a shaded bar of a round length in
// one corner, with its length in miles, feet, kilometres or metres and the latitude the scale is
// measured along) and the latitude/longitude grid (label strips along the left and bottom edges,
// lines at a round step, the equator, prime meridian, poles and date line in yellow).
//
// How the paint pipeline calls them, with the paint's drawing agent after the CAD layer:
//     DrawGrid(map, artist);
//     DrawScaleBar(map, artist, 100, map.Miles());
// and PaintToDC calls DrawGrid(map, artist) after the user drawing. Both place themselves through
// the panel's own view and map rectangle.
//
// Pixels are relative to the top-left corner of the map rectangle (the agent's device context has
// its origin there). Both draw in a style of their own, so that no theme's or object's style, nor
// the agent's own, is changed, and put the agent's current style and the device context's text
// alignment and background mode back as they found them. Labels go through TArtist::DrawText, so
// they are queued instead of drawn while the agent defers labels.
#include <cstdint>

#include "styles/Coordinates.h"

namespace vyn {

class TArtist;
class TVynMap;

// The bar's length in miles for a scale of x miles per 100 pixels: the candidate (5, 2.5, 2 or 1
// times a power of ten, 50000 at most) nearest to x, the larger one on a tie; 50000 for anything
// larger. 0 for x that is 0, negative or not finite (a view without a scale).
double NiceNumber(double x);

// The scale bar for `miles` miles per `pixels` pixels, in the corner the panel's AlignBar names
// (nothing for AsNone or any other value), moved right of the grid's label strip in the left
// corners while GridLines is on; labelled in the panel's Units and with its ScaleDatum. Draws
// nothing when miles gives no round length (0, negative, not finite). An error while drawing ends
// it quietly.
void DrawScaleBar(TVynMap& map, TArtist& artist, std::int32_t pixels, double miles);

// The latitude/longitude grid, when the panel's GridLines is on: the label strips always, and
// the lines and labels when the view has a finite centre, zoom and angle and a positive span.
void DrawGrid(TVynMap& map, TArtist& artist);

// One grid line between two map points in degrees, (a, b) to (c, d), through the panel's view,
// clipped to the grid rectangle (the map rectangle less the label strips' 12 pixels on the left
// and at the bottom) in real pixel coordinates, so that points far outside the 32-bit pixel range
// still give the right line. Drawn in the agent's current pen. Returns false, drawing nothing,
// when no part of the line lies in the grid rectangle; otherwise `label` is the clipped (c, d)
// end, where the caller puts the line's label.
bool DrawGridLine(TVynMap& map, TArtist& artist, double a, double b, double c, double d, TIntPoint& label);

}  // namespace vyn
