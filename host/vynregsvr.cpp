// vynregsvr: registers a control library (or with -u removes its entries) in the registry file
// that VYNMAPX_REGISTRY names, or the default one.
//
//   vynregsvr [-u] LIBRARY
//   vynregsvr --help
//
// Exit status 0 on success, 1 when the library failed, 2 for a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <climits>

#include "platform/com/host.h"
#include "platform/com/registry.h"

namespace {

std::string Usage() {
    return "usage: vynregsvr [-u] LIBRARY\n"
           "       vynregsvr --help\n"
           "\n"
           "Registers the control library LIBRARY (with -u: removes its entries) in the registry\n"
           "file that VYNMAPX_REGISTRY names (without it, ~/.config/VynMapX/registry), where\n"
           "vynhost finds the control.\n"
           "Exit status: 0; 1 when the library failed; 2 for a wrong command line.\n";
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    std::string library;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << Usage();
            return 0;
        }
        if (a == "-u")
            unregister = true;
        else if (library.empty() && !a.empty() && a[0] != '-')
            library = a;
        else
            library.clear(), i = argc;
    }
    if (library.empty()) {
        std::cerr << Usage();
        return 2;
    }
    // The library records the path it was loaded from: make it absolute so that the entry
    // works from any folder.
    char full[PATH_MAX];
    if (!::realpath(library.c_str(), full)) {
        std::cerr << "vynregsvr: no such library: " << library << "\n";
        return 1;
    }
    const std::string registry = vyn::com::Registry::DefaultPath();
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const vyn::com::HRESULT hr = vyn::com::CallLibraryExport(full, entry);
    if (vyn::com::FAILED(hr)) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
        std::cerr << "vynregsvr: " << entry << " failed: error " << code << ": " << vyn::com::ResultText(hr)
                  << "\n";
        return 1;
    }
    std::cout << (unregister ? "unregistered " : "registered ") << full << (unregister ? " from " : " in ")
              << registry << "\n";
    return 0;
}
