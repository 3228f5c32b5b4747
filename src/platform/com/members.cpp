/*
 * Converts a late-bound argument to OLE_COLOR, taking any number from -2^31 to 2^32-1 and keeping
 * its 32 bits.
 */
#include "platform/com/members.h"

#include <cmath>

namespace vyn::com {

HRESULT arg::Color::Load(const VARIANT& v, Temp& t) {
    VARIANT r;
    HRESULT hr = VariantChangeType(&r, &v, 0, VT_R8);
    if (FAILED(hr)) return hr;
    const double x = r.dblVal;
    if (!(x >= -2147483648.0 && x <= 4294967295.0)) return DISP_E_OVERFLOW;
    // Whole numbers only come here in practice; round like every other integer.
    VARIANT i;
    if (x <= 2147483647.0) {
        hr = VariantChangeType(&i, &r, 0, VT_I4);
        if (FAILED(hr)) return hr;
        t = OLE_COLOR(std::uint32_t(i.lVal));
        return S_OK;
    }
    const double f = std::floor(x), d = x - f;
    // Values above the signed range round half to even: 3000000000.5 gives 3000000000, while
    // 3000000001.5 gives 3000000002.
    double n = d > 0.5 ? f + 1 : d < 0.5 ? f : (std::fmod(f, 2.0) == 0 ? f : f + 1);
    if (n > 4294967295.0) return DISP_E_OVERFLOW;
    t = OLE_COLOR(n);
    return S_OK;
}

}  // namespace vyn::com
