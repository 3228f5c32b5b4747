#pragma once
// Deleting the device-layer objects that the graphics classes own. A pen, brush, font or bitmap
// that is still selected into some device context cannot be deleted yet (DeleteObject refuses);
// such a handle is kept on a list and deleted by a later call once no context holds it, so that
// changing a pen while a device context still has its old handle selected loses nothing.
#include "platform/gdi/gdi.h"

namespace vyn {

// Deletes h now, or as soon as no device context holds it selected. 0 and stock objects are
// ignored. Each call also retries the handles kept from earlier calls.
void RetireGdiObject(HGDIOBJ h);

// The number of handles waiting for deletion (for tests).
std::size_t PendingGdiObjects();

}  // namespace vyn
