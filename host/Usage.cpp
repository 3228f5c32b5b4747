/*
 * Builds the text the host shows for its command line, and the advice shown when the control
 * cannot be created because it is not registered. RegistrationHint looks beside the program for
 * the vynregsvr tool and, for the default control, for its library. It then assembles a command
 * line the user can paste, quoting each path through Word, and names the registry file both
 * programs read.
 */
#include "Usage.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdlib>

namespace vynhost {

namespace {

bool IsFile(const std::string& path) {
    struct stat st {};
    // Only a regular file counts, so a directory or a missing path gives false.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Absolute(const std::string& path) {
    char full[PATH_MAX];
    // When realpath fails, the path is returned as given.
    return ::realpath(path.c_str(), full) ? std::string(full) : path;
}

// A shell word: quoted when it holds anything but plain path characters.
std::string Word(const std::string& s) {
    // An empty string is never plain, so it prints as '' and stays a word.
    bool plain = !s.empty();
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' || c == '-' || c == '+'))
            plain = false;
    if (plain) return s;
    std::string out = "'";
    // A single quote closes the quoting, adds an escaped quote and reopens it, so it's becomes
    // 'it'\''s'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

std::string HostUsage() {
    return "usage: vynhost [--size WxH] [--progid ID] [FILE]\n"
           "       vynhost [--size WxH] [--progid ID] --script FILE|-\n"
           "       vynhost --help\n"
           "\n"
           "Creates the map control and shows it in a window with menus to open themes, save the\n"
           "map, zoom, choose the mouse mode and show the control's pages; its status messages show\n"
           "in the status bar. FILE is a script run in the window first. With --script, FILE (or\n"
           "standard input) runs without a window and the results are printed. Events and message\n"
           "boxes are printed on standard output in both modes.\n"
           "\n"
           "  --size WxH    the map's size in pixels (800x600)\n"
           "  --progid ID   the control to create (VynMapCtl.VynMapX)\n"
           "\n"
           "The control is found in the registry file that VYNMAPX_REGISTRY names (without it,\n"
           "~/.config/VynMapX/registry); vynregsvr LIBRARY registers a control library there.\n"
           "Exit status: 0; 1 when a script line failed to parse; 2 when the host could not start.\n";
}

bool NotRegistered(vyn::com::HRESULT hr) {
    return hr == vyn::com::CO_E_CLASSSTRING || hr == vyn::com::REGDB_E_CLASSNOTREG;
}

std::string RegistrationHint(const std::string& progId, vyn::com::HRESULT hr, const std::string& registryPath,
                             const std::string& programDir) {
    // Any other failure gets no advice, and the empty string tells the caller so.
    if (!NotRegistered(hr)) return {};
    // An empty programDir means the current directory.
    const std::string dir = programDir.empty() ? std::string(".") : programDir;
    std::string tool = dir + "/vynregsvr";
    // The tool beside the program is named by its absolute path. Otherwise the bare name is left
    // to the shell's search path.
    tool = IsFile(tool) ? Absolute(tool) : std::string("vynregsvr");

    std::string library = "LIBRARY";
    std::string what = "the library that provides " + progId;
    if (progId == "VynMapCtl.VynMapX") {
        what = "the control library";
        // Beside the program, or where the build puts it.
        for (const char* sub : {"/../src/", "/", "/../lib/"}) {
            const std::string candidate = dir + sub + VYNMAPX_LIBRARY_NAME;
            if (IsFile(candidate)) {
                library = Absolute(candidate);
                break;
            }
        }
        // The library's name is added only when no file was found, because the command then shows
        // the LIBRARY placeholder.
        if (library == "LIBRARY") what += " (" VYNMAPX_LIBRARY_NAME ")";
    }

    std::string text = "Register " + what + " first:\n";
    // The placeholder is left unquoted so it reads as something to replace.
    text += "    " + Word(tool) + " " + (library == "LIBRARY" ? library : Word(library)) + "\n";
    text += "Both programs use the registry file that VYNMAPX_REGISTRY names";
    // An empty registryPath means no registry file could be chosen.
    text += registryPath.empty() ? std::string(": set it, there is no default without HOME.\n")
                                 : " (now " + registryPath + ").\n";
    return text;
}

}  // namespace vynhost
