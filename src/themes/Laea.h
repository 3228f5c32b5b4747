#pragma once
// The inverse of the spherical Lambert azimuthal equal-area projection, which turns the metres of
// projected shapefiles back into degrees. The projection's parameters are process-wide: a sphere
// of radius 6,370,997 m centred at 45° N, 100° W (the US National Atlas equal-area projection)
// from the start of the process, changed only through SetLaeaParams.
//
// The longitude is taken from the arctangent of a ratio, without quadrant correction: results lie
// within 90° of the centre longitude, so a point farther than that from it comes back mirrored
// into that half of the sphere. Every result is finite.

namespace vyn {

// The radius in metres and the centre longitude and latitude in radians; sin and cos of the
// centre latitude are kept with them.
void SetLaeaParams(double radius, double centreLongitude, double centreLatitude);

// (x, y) in metres to (longitude, latitude) in degrees. False, with the outputs untouched, for a
// point beyond the projection's range (farther than 2R from the centre) or a coordinate that is
// not a finite number.
bool LaeaInverse(double x, double y, double& longitude, double& latitude);

// The small routines of the projection.
void LaeaSinCos(double a, double& sinA, double& cosA);
// sign(v) x arctan(|v| / sqrt(1 - v²)); sign(v) x pi/2 from |v| = 1 on (rounding can bring an
// argument just beyond ±1 near the poles).
double LaeaArcSin(double v);
// arctan(a / b), no quadrant taken from the signs; ±pi/2 for b = 0 (0 when a is 0 too).
double LaeaArcTanRatio(double a, double b);
double LaeaAbs(double a);
// 1 for a >= 0, else -1.
double LaeaSign(double a);
// a within (-pi, pi): a when |a| < pi, else a - sign(a) x 2pi.
double LaeaWrapPi(double a);

}  // namespace vyn
