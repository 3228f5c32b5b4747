// A file that cannot be read, opened from a script: ConnectTheme fails with the file and the cause,
// and no theme is added.
#include "HostProcess.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace hosttest;

TEST(HostUnreadable, ConnectThemeOfAFileThatCannotBeReadSaysSo) {
    HostProcess host;
    ASSERT_EQ(host.Register(VYNMAPX_LIBRARY).status, 0);
    std::ofstream(host.Path("junk.shp"), std::ios::binary) << "twelve bytes";
    Outcome r = host.Script("t = ConnectTheme \"junk.shp\" 1\n"
                            "z = ConnectTheme \"/dev/zero\" 0\n"
                            "ThemeCount\n",
                            "VynMapCtl.VynMapX", "unreadable.vms");
    EXPECT_EQ(Results(r.out),
              "error 0x80004005: Cannot load \"junk.shp\": its contents cannot be read as a shapefile\n"
              "error 0x80004005: Cannot load \"zero\": it is not a regular file (a folder, a device or a pipe)\n"
              "= 0\n")
        << r.out << r.err;
}

}  // namespace
