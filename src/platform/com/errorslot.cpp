// The per-thread error slot lives alone in this file so that every call to it goes through the
// dynamic symbol, which a host program may provide for the whole process.
#include "platform/com/errorinfo.h"

namespace {
struct Slot {
    vyn::com::IErrorInfo* info = nullptr;
    ~Slot() {
        if (info) info->Release();
    }
};
thread_local Slot tSlot;
}  // namespace

extern "C" __attribute__((visibility("default"))) vyn::com::IErrorInfo** VynComThreadErrorSlot() {
    return &tSlot.info;
}
