// Raster themes through the host's script mode on the real control library: a DEM placed by its
// own bounds, a GIF by its extents file, and the GIF saved as a BMP with its extents.
#include "HostProcess.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace hosttest;

const std::string kRaster = VYN_TEST_DATA "/raster/";

TEST(HostRaster, DemAndGifThemesAndConvertToBmp) {
    HostProcess host;
    ASSERT_EQ(host.Register(VYNMAPX_LIBRARY).status, 0);
    ASSERT_TRUE(QFile::copy(QString::fromStdString(kRaster + "quadrants.gif"), QString::fromStdString(host.Path("pic.gif"))));
    std::ofstream(host.Path("pic.ZIX"), std::ios::binary) << "10,40,20,50\r\n";
    const std::string converted = host.Path("converted");
    Outcome r = host.Script("dem = ConnectTheme \"" + kRaster + "lux.dem\" 1\n"
                            "dem.Extents\n"
                            "pic = ConnectTheme \"pic.gif\" 0\n"
                            "RedrawMap\n"
                            "pic.Extents\n"
                            "pic.ConvertToBMP \"" + converted + "\"\n",
                            "VynMapCtl.VynMapX", "raster.vms");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Results(r.out),
              "= <IZLTheme>\n"
              "= {Xmin: 5.745833, Ymin: 49.445833, Xmax: 6.529167, Ymax: 50.1875}\n"
              "= <IZLTheme>\n"
              "= {Xmin: 10, Ymin: 40, Xmax: 20, Ymax: 50}\n")
        << r.out;
    QFile bmp(QString::fromStdString(converted + ".BMP"));
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    EXPECT_EQ(bmp.read(2), "BM");
    std::ifstream zix(converted + ".ZIX", std::ios::binary);
    const std::string line{std::istreambuf_iterator<char>(zix), std::istreambuf_iterator<char>()};
    EXPECT_EQ(line, "10.000000,40.000000,20.000000,50.000000\r\n");
}

}  // namespace
