/*
 * Maps result codes to short English texts by a linear search of a fixed table. Any code not
 * listed falls back to its hexadecimal form.
 */
#include "platform/com/hresult.h"

#include <cstdio>

namespace vyn::com {

std::string ResultText(HRESULT hr) {
    struct Entry { HRESULT code; const char* text; };
    static constexpr Entry kTexts[] = {
        {S_OK, "Success"},
        {E_UNEXPECTED, "Unexpected failure"},
        {E_NOTIMPL, "Not implemented"},
        {E_NOINTERFACE, "Interface not supported"},
        {E_POINTER, "Invalid pointer"},
        {E_FAIL, "Unspecified error"},
        {E_OUTOFMEMORY, "Out of memory"},
        {E_INVALIDARG, "Invalid argument"},
        {E_FILE_NOT_FOUND, "File not found"},
        {DISP_E_MEMBERNOTFOUND, "Member not found"},
        {DISP_E_TYPEMISMATCH, "Type mismatch"},
        {DISP_E_UNKNOWNNAME, "Unknown name"},
        {DISP_E_OVERFLOW, "Overflow"},
        {DISP_E_BADPARAMCOUNT, "Invalid number of parameters"},
        {CLASS_E_NOAGGREGATION, "Class does not support aggregation"},
        {CLASS_E_CLASSNOTAVAILABLE, "Class not available"},
        {REGDB_E_READREGDB, "Could not read the registry"},
        {REGDB_E_WRITEREGDB, "Could not write the registry"},
        {REGDB_E_CLASSNOTREG, "Class not registered"},
        {CONNECT_E_ADVISELIMIT, "Connection limit reached"},
    };
    for (const Entry& e : kTexts)
        if (e.code == hr) return e.text;
    // Codes outside the table print their 32 bits in hex: DISP_E_BADINDEX, which has no entry,
    // gives "Error 0x8002000B". Thirty-two bytes hold those 16 characters and the terminator.
    char buf[32];
    std::snprintf(buf, sizeof buf, "Error 0x%08X", unsigned(hr));
    return buf;
}

}  // namespace vyn::com
