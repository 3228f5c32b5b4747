/*
 * Writes a class's ClassInfo and its type library's TypeLibInfo into a Registry as keys and
 * values, and removes them again. The write and remove functions share Registered, so a class that
 * writes nothing also removes nothing. They also share ClassKeyPath and TypeLibKeyPath, so removal
 * deletes the subtrees that writing filled. TypeLibsOf gives each type library once, so shared
 * libraries are written and removed a single time.
 */
#include "platform/com/registration.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace vyn::com {

namespace {

// Property pages count as registered even when internal; any other class counts only when its
// instancing is not Internal.
bool Registered(const ClassInfo& info) {
    if (info.kind == ClassKind::PropertyPage) return true;
    return info.instancing != Instancing::Internal;
}

// Both numbers are decimal and joined by a dot: major 2, minor 10 gives "2.10".
std::string VersionText(const TypeLibInfo& lib) {
    return std::to_string(lib.major) + "." + std::to_string(lib.minor);
}

}  // namespace

std::string ClassKeyPath(const CLSID& clsid) { return "CLSID\\" + GuidToString(clsid); }

std::string TypeLibKeyPath(const TypeLibInfo& lib) {
    return "TypeLib\\" + GuidToString(lib.libid) + "\\" + VersionText(lib);
}

void WriteClassKeys(Registry& reg, const ClassInfo& info, std::string_view modulePath) {
    if (!Registered(info)) return;
    const std::string key = ClassKeyPath(info.clsid);
    const std::string clsid = GuidToString(info.clsid);

    // A property page gets only its CLSID key and InprocServer32 and returns early, with no
    // ProgID, type library or control keys.
    if (info.kind == ClassKind::PropertyPage) {
        reg.SetValue(key, "", std::string(info.className) + " property page");
        reg.SetValue(key + "\\InprocServer32", "", modulePath);
        return;
    }

    reg.SetValue(key, "", info.help);
    reg.SetValue(key + "\\InprocServer32", "", modulePath);
    if (info.threading == ThreadingModel::Apartment)
        reg.SetValue(key + "\\InprocServer32", "ThreadingModel", "Apartment");
    // The ProgID is a top-level key whose Clsid value leads back to this class, so the class can
    // be found from its name as well as from its CLSID.
    reg.SetValue(key + "\\ProgID", "", info.progId());
    reg.SetValue(info.progId(), "", info.help);
    reg.SetValue(info.progId() + "\\Clsid", "", clsid);
    if (info.lib) {
        reg.SetValue(key + "\\TypeLib", "", GuidToString(info.lib->libid));
        reg.SetValue(key + "\\Version", "", VersionText(*info.lib));
    }

    if (info.kind == ClassKind::Control && info.control) {
        const ControlInfo& c = *info.control;
        reg.SetValue(key + "\\MiscStatus", "", "0");
        // The class's own misc-status bits are OR-ed with the framework's before being written in
        // decimal.
        reg.SetValue(key + "\\MiscStatus\\1", "", std::to_string(c.miscStatus | kFrameworkMiscStatus));
        reg.SetValue(key + "\\ToolboxBitmap32", "",
                     std::string(modulePath) + "," + std::to_string(c.toolboxBitmap));
        reg.CreateKey(key + "\\Control");
        reg.CreateKey(key + "\\Verb");
        for (const VerbDesc& v : c.verbs)
            reg.SetValue(key + "\\Verb\\" + std::to_string(v.verb), "",
                         std::string(v.caption) + "," + std::to_string(v.flags) + "," +
                             std::to_string(v.attribs));
    }
}

void RemoveClassKeys(Registry& reg, const ClassInfo& info) {
    if (!Registered(info)) return;
    reg.DeleteTree(ClassKeyPath(info.clsid));
    // DeleteTree's false for a missing key is ignored, so removing a class that is not in the
    // registry changes nothing. Property pages have no ProgID key to remove.
    if (info.kind != ClassKind::PropertyPage) reg.DeleteTree(info.progId());
}

void WriteTypeLibKeys(Registry& reg, const TypeLibInfo& lib, std::string_view modulePath) {
    const std::string key = TypeLibKeyPath(lib);
    char lcid[16];
    // The locale id is written in lowercase hex without a prefix, so 0x409 gives
    // "TypeLib\{libid}\1.0\409\win32" for version 1.0.
    std::snprintf(lcid, sizeof lcid, "%x", unsigned(lib.lcid));
    reg.SetValue(key, "", lib.help ? lib.help : "");
    reg.SetValue(key + "\\FLAGS", "", "0");
    // HELPDIR is the module's directory: "/opt/app/libx.so" gives "/opt/app".
    reg.SetValue(key + "\\HELPDIR", "", std::filesystem::path(modulePath).parent_path().string());
    reg.SetValue(key + "\\" + lcid + "\\win32", "", modulePath);
}

// Only the version key is deleted; DeleteTree's pruning then drops TypeLib\{libid}, and TypeLib
// itself, when nothing else is left under them.
void RemoveTypeLibKeys(Registry& reg, const TypeLibInfo& lib) { reg.DeleteTree(TypeLibKeyPath(lib)); }

std::vector<const TypeLibInfo*> TypeLibsOf(const std::vector<const ClassInfo*>& classes) {
    std::vector<const TypeLibInfo*> libs;
    for (const ClassInfo* c : classes) {
        if (!c->lib) continue;
        bool seen = false;
        // Libraries are compared by libid, not by pointer, so two TypeLibInfo objects with the
        // same libid count once and the first one met is kept. Classes without a library are
        // skipped.
        for (const TypeLibInfo* l : libs) seen = seen || l->libid == c->lib->libid;
        if (!seen) libs.push_back(c->lib);
    }
    return libs;
}

}  // namespace vyn::com
