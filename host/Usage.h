#pragma once
// What the host programs tell a user: their command lines, and how to register the control
// when it cannot be created because it is not registered.
#include <string>

#include "platform/com/hresult.h"

namespace vynhost {

// vynhost's usage, for --help and for a wrong command line.
std::string HostUsage();

// The advice after `progId` failed to be created with `hr` (lines ending in '\n'): for a class
// that the registry file `registryPath` does not know (or whose library entry is gone), the
// vynregsvr command that registers it (the tool and the control library found beside the
// program in `programDir` or where the build puts them) and which registry file both programs
// use. Empty for any other failure.
std::string RegistrationHint(const std::string& progId, vyn::com::HRESULT hr, const std::string& registryPath,
                             const std::string& programDir);
// True for the results that mean "not registered".
bool NotRegistered(vyn::com::HRESULT hr);

}  // namespace vynhost
