// Temporary bodies of the calls the window layer needs first; replaced by the full layer.
#include "platform/gdi/gdi.h"

#include <map>
#include <mutex>

namespace vyn {
namespace {
// g_lock guards both the handle counter and the map; every call here holds it for its whole body.
std::mutex g_lock;
std::uint32_t g_next = 0x100;
std::map<std::uint32_t, std::shared_ptr<Dib>> g_dcs;
}  // namespace

HDC CreateDibDC(std::shared_ptr<Dib> dib) {
    if (!dib || dib->empty()) return 0;
    std::lock_guard<std::mutex> l(g_lock);
    HDC h = g_next++;
    // The map shares ownership of the Dib, so the bitmap stays alive at least until DeleteDC
    // erases this handle.
    g_dcs[h] = std::move(dib);
    return h;
}

bool DeleteDC(HDC dc) {
    std::lock_guard<std::mutex> l(g_lock);
    return g_dcs.erase(dc) != 0;
}

Dib* GetBitmapDib(HBITMAP) { return nullptr; }

bool BitBlt(HDC dst, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, HDC src,
            std::int32_t sx, std::int32_t sy, std::uint32_t rop) {
    std::lock_guard<std::mutex> l(g_lock);
    auto d = g_dcs.find(dst), s = g_dcs.find(src);
    // Copies happen only when both handles are known and rop is SRCCOPY; any other case returns
    // false without painting.
    if (d == g_dcs.end() || s == g_dcs.end() || rop != SRCCOPY) return false;
    // A zero or negative w or h skips the loops and still returns true.
    for (std::int32_t j = 0; j < h; ++j)
        for (std::int32_t i = 0; i < w; ++i) {
            COLORREF c = s->second->pixel(sx + i, sy + j);
            // Source reads giving CLR_INVALID leave that destination pixel unchanged.
            if (c != CLR_INVALID) d->second->setPixel(x + i, y + j, c);
        }
    return true;
}

}  // namespace vyn
