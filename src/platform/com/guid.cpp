/*
 * Converts GUIDs to and from their braced text; parsing shares the constexpr parser that
 * GuidLiteral uses.
 */
#include "platform/com/guid.h"

#include <cstdio>

namespace vyn::com {

std::string GuidToString(const GUID& g) {
    // The 38 characters and the terminator fit in 40 bytes.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  unsigned(g.Data1), unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

std::optional<GUID> GuidFromString(std::string_view s) {
    GUID g;
    if (!detail::ParseGuid(s, g)) return std::nullopt;
    return g;
}

}  // namespace vyn::com
