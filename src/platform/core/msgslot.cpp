// The handler slot lives alone in this file so that every call to it goes through the dynamic
// symbol, which a host program may provide for the whole process.
#include "platform/core/msgbox.h"

namespace {
vyn::TMessageHandler* gHandler = nullptr;  // not owned
}  // namespace

extern "C" __attribute__((visibility("default"))) vyn::TMessageHandler** VynMessageHandlerSlot() {
    return &gHandler;
}
