/*
 * Deletes device-layer objects, or keeps them on a list when deletion fails and deletes them on a
 * later call. Every call to RetireGdiObject first retries the whole list under one mutex, then
 * handles its own handle, so the list shrinks as soon as any later retirement runs.
 * PendingGdiObjects reads the list's size.
 */
#include "platform/vcl/handles.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace vyn {
namespace {

std::mutex g_lock;
std::vector<HGDIOBJ> g_pending;

// True when h is gone (deleted now or earlier, or never known).
bool tryDelete(HGDIOBJ h) { return DeleteObject(h) || GetObjectType(h) == 0; }

// Compares h with every stock object from WHITE_BRUSH to DEFAULT_GUI_FONT; a match is never
// deleted or kept.
bool isStock(HGDIOBJ h) {
    for (std::int32_t i = WHITE_BRUSH; i <= DEFAULT_GUI_FONT; ++i)
        if (GetStockObject(i) == h) return true;
    return false;
}

}  // namespace

void RetireGdiObject(HGDIOBJ h) {
    std::lock_guard<std::mutex> lock(g_lock);
    // Retries the kept handles first; remove_if drops each one that tryDelete reports gone, so a
    // handle that was deleted elsewhere leaves the list too.
    g_pending.erase(std::remove_if(g_pending.begin(), g_pending.end(), tryDelete), g_pending.end());
    if (h == 0 || isStock(h)) return;
    // A handle that cannot be deleted yet is kept for the next call.
    if (!tryDelete(h)) g_pending.push_back(h);
}

std::size_t PendingGdiObjects() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_pending.size();
}

}  // namespace vyn
