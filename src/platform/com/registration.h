#pragma once
// The registry entries of a library's classes and type library.
//
// For a class a client may create (a control, a creatable automation class):
//   CLSID\{clsid}                 @ = help string
//     InprocServer32              @ = the library's full file name; ThreadingModel = "Apartment"
//                                     for an apartment-threaded class
//     ProgID                      @ = "<Lib>.<Class>"
//     TypeLib                     @ = {libid}
//     Version                     @ = "<major>.<minor>"
//   <Lib>.<Class>                 @ = help string
//     Clsid                       @ = {clsid}
// and for a control also
//     MiscStatus                  @ = "0"
//       1                         @ = the misc-status flags with the framework's, in decimal
//     ToolboxBitmap32             @ = "<library>,<bitmap number>"
//     Control                     (empty)
//     Verb                        (empty)
//       <n>                       @ = "<caption>,<flags>,<attribs>" for each verb
// For a property page: CLSID\{clsid} @ = "<class name> property page", with InprocServer32.
// For the type library: TypeLib\{libid}\<major>.<minor> @ = help string, with FLAGS = "0",
// HELPDIR = the library's directory and <lcid>\win32 = the library's file name.
//
// The library's file name is written as it is: file names here hold blanks as they are, and
// nothing splits the value at a blank.
#include <string_view>
#include <vector>

#include "platform/com/classinfo.h"
#include "platform/com/registry.h"

namespace vyn::com {

// Writes and removes the keys above; internal classes write and remove nothing.
void WriteClassKeys(Registry& reg, const ClassInfo& info, std::string_view modulePath);
void RemoveClassKeys(Registry& reg, const ClassInfo& info);
void WriteTypeLibKeys(Registry& reg, const TypeLibInfo& lib, std::string_view modulePath);
void RemoveTypeLibKeys(Registry& reg, const TypeLibInfo& lib);

// The type libraries of these classes, each once, in order of first use.
std::vector<const TypeLibInfo*> TypeLibsOf(const std::vector<const ClassInfo*>& classes);

// "CLSID\{...}" and the key of the type library's version.
std::string ClassKeyPath(const CLSID& clsid);
std::string TypeLibKeyPath(const TypeLibInfo& lib);

}  // namespace vyn::com
