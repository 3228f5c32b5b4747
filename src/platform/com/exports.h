#pragma once
// The four exports of an in-process server library (the control's shared library). A host
// finds them with dlsym; see host.h.
#include "platform/com/guid.h"
#include "platform/com/types.h"

extern "C" {
// The class factory of a class clients may create, asked for iid.
vyn::com::HRESULT DllGetClassObject(const vyn::com::CLSID* clsid, const vyn::com::IID* iid, void** out);
// S_OK when no object of the library is alive and it is not locked.
vyn::com::HRESULT DllCanUnloadNow();
// Writes (removes) the library's registry entries in the registry file (registry.h).
vyn::com::HRESULT DllRegisterServer();
vyn::com::HRESULT DllUnregisterServer();
}
