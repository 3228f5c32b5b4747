#include "styles/Coordinates.h"

#include <cmath>

namespace vyn {

// std::nearbyint rounds halves to even in the default rounding mode, which the engine never
// changes.

std::int32_t SafeRound(double x) {
    if (!(std::fabs(x) < 2147483647.0)) return 1;  // also NaN
    return static_cast<std::int32_t>(std::nearbyint(x));
}

std::int32_t ToMicro(double degrees) { return SafeRound(degrees * 1000000.0); }

std::int32_t RoundSaturated(double x) {
    if (std::isnan(x)) return 0;
    const double r = std::nearbyint(x);
    if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

}  // namespace vyn
