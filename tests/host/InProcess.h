#pragma once
// The control library in the test's own process, as the host uses it: a registry file of the
// test's own (VYNMAPX_REGISTRY) with the library registered in it, and the application object.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/com/host.h"

namespace hosttest {

// The registry file is dir/registry; undo with ::unsetenv("VYNMAPX_REGISTRY").
inline void UseControlInProcess(const QTemporaryDir& dir) {
    ::setenv("VYNMAPX_REGISTRY", dir.filePath("registry").toUtf8().constData(), 1);
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "host_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // lives as long as the process
    }
    ASSERT_EQ(vyn::com::CallLibraryExport(VYNMAPX_LIBRARY, "DllRegisterServer"), vyn::com::S_OK);
}

}  // namespace hosttest
