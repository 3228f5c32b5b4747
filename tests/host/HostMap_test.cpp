// The host on the real control library and the bundled sample map.
#include "HostProcess.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using namespace hosttest;

const std::string kSamples = VYN_SAMPLES;

class HostMap : public ::testing::Test {
protected:
    void SetUp() override {
        Outcome r = host.Register(VYNMAPX_LIBRARY);
        ASSERT_EQ(r.status, 0) << r.err;
        Outcome probe = Script("ThemeCount\n");
        if (probe.status == 2 && probe.out.find("error 0x800401F3") != std::string::npos)
            GTEST_SKIP() << "the control library does not offer VynMapCtl.VynMapX yet";
        ASSERT_EQ(probe.status, 0) << probe.out << probe.err;
    }
    Outcome Script(const std::string& text, const char* name = "t.vms") {
        return host.Script(text, "VynMapCtl.VynMapX", name);
    }
    bool IsBmp(const std::string& path) {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) && f.read(2) == "BM" && f.size() > 800 * 600;
    }
    HostProcess host;
};

TEST_F(HostMap, LoadsZoomsIdentifiesAndExports) {
    const std::string bmp = host.Path("map");
    Outcome r = Script("countries = ConnectTheme \"" + kSamples + "/ne_countries.shp\" 1\n"
                       "cities = ConnectTheme \"" + kSamples + "/ne_cities.shp\" 1\n"
                       "ThemeCount\n"
                       "countries.Name\n"
                       "ZoomExtents\n"
                       "Extents\n"
                       "ZoomMapRect -12 34 32 62\n"
                       "FindObject 2.35 48.86\n"
                       "SaveToBmp \"" + bmp + "\" 24\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // Identify at Paris: France (record 43) and the city (record 235), each theme handed over
    // and printed with its name.
    EXPECT_NE(r.out.find("event FindObject(<IZLTheme \"ne_countries\">, 43, \"\")\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("event FindObject(<IZLTheme \"ne_cities\">, 235, \"\")\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("event ThemeList()\n"), std::string::npos);
    EXPECT_EQ(Results(r.out),
              "= <IZLTheme>\n"
              "= <IZLTheme>\n"
              "= 2\n"
              "= \"ne_countries\"\n"
              "= {Xmin: -180, Ymin: -90, Xmax: 180, Ymax: 83.64513}\n");
    EXPECT_TRUE(IsBmp(bmp + ".BMP"));  // a name without extension gets one
}

TEST_F(HostMap, FailingMembersPrintTheirErrorAndHeldThemesFailCleanlyAfterClearThemes) {
    Outcome r = Script("t = ConnectTheme \"" + kSamples + "/ne_countries.shp\" 1\n"
                       "XYString \"%s\"\n"
                       "XYString \"%8.3f;%8.3f\"\n"
                       "SaveToBmp \"" + host.Path("no/such/folder/x.bmp") + "\" 24\n"
                       "ClearThemes\n"
                       "ThemeCount\n"
                       "t.Name\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string res = Results(r.out);
    std::istringstream lines(res);
    std::string line;
    std::vector<std::string> got;
    while (std::getline(lines, line)) got.push_back(line);
    ASSERT_EQ(got.size(), 6u) << res;
    EXPECT_EQ(got[0], "= <IZLTheme>");
    EXPECT_EQ(got[1].rfind("error 0x", 0), 0u) << got[1];  // a format the host may not pass
    EXPECT_EQ(got[2].rfind("= \"", 0), 0u) << got[2];
    EXPECT_EQ(got[3].rfind("error 0x", 0), 0u) << got[3];
    EXPECT_EQ(got[4], "= 0");
    EXPECT_EQ(got[5].rfind("error 0x", 0), 0u) << got[5];  // the theme is gone, the wrapper says so
}

// The style of a theme, its pen and brush reached by name from a script; the colours put there
// are the colours of the map written next, and the wrappers fail cleanly once the theme is gone.
TEST_F(HostMap, StylesPensAndBrushesFromTheScript) {
    const std::string bmp = host.Path("styled.bmp");
    Outcome r = Script("t = ConnectTheme \"" + kSamples + "/ne_countries.shp\" 1\n"
                       "ZoomMapRect -12 34 32 62\n"
                       "t.StyleCount\n"
                       "s = t.Styles 0\n"
                       "none = t.Styles 1\n"
                       "s.Name = \"Land of the thirty characters\"\n"
                       "s.Name\n"
                       "p = s.Pen\n"
                       "p.Color = 255\n"
                       "p.Width = 2\n"
                       "p.Color\n"
                       "b = s.Brush\n"
                       "b.Color = 16711680\n"
                       "RedrawMap\n"
                       "SaveToBmp \"" + bmp + "\" 24\n"
                       "ClearThemes\n"
                       "p.Color\n"
                       "s.Name\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Results(r.out),
              "= <IZLTheme>\n"
              "= 1\n"
              "= <IZLStyle>\n"
              "= Nothing\n"
              "= \"Land of the thirty c\"\n"
              "= <IZLPen>\n"
              "= 255\n"
              "= <IZLBrush>\n"
              "error 0x80004005: The pen no longer exists\n"
              "error 0x80004005: The style no longer exists\n");
    QImage image(QString::fromStdString(bmp));
    ASSERT_FALSE(image.isNull());
    int red = 0, blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y) & 0xFFFFFF;
            red += c == 0xFF0000;   // the pen's 255 ($0000FF: red)
            blue += c == 0x0000FF;  // the brush's $FF0000: blue
        }
    EXPECT_GT(red, 1000);
    EXPECT_GT(blue, 10000);
}

TEST_F(HostMap, TheShippedSampleScriptWritesTheMap) {
    // A copy of the sample folder next to an out/ folder, as in the repository.
    QDir dir(QString::fromStdString(host.Path("")));
    ASSERT_TRUE(dir.mkpath("samples") && dir.mkpath("out"));
    for (const char* f : {"world.vms", "ne_countries.shp", "ne_countries.shx", "ne_countries.dbf",
                          "ne_cities.shp", "ne_cities.shx", "ne_cities.dbf"})
        ASSERT_TRUE(QFile::copy(QString::fromStdString(kSamples + "/" + f), dir.filePath(QString("samples/") + f)));
    Outcome r = host.Exec(VYNHOST_EXE, {"--script", dir.filePath("samples/world.vms")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("error"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("event FindObject(<IZLTheme \"ne_countries\">, 43, \"\")"), std::string::npos) << r.out;
    EXPECT_TRUE(IsBmp(host.Path("out/world.bmp")));
}

}  // namespace

namespace {

std::string FileBytes(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

}  // namespace

TEST_F(HostMap, EnumeratesStylesAndSavesAndLoadsThemeFiles) {
    const std::string first = host.Path("countries"), again = host.Path("again.zlt");
    Outcome r = Script("t = ConnectTheme \"" + kSamples + "/ne_countries.shp\" 1\n"
                       "t.EnumerateStyles 1 15\n"
                       "t.SaveToFile \"" + first + "\"\n"
                       "ClearThemes\n"
                       "u = ConnectTheme \"" + kSamples + "/ne_countries.shp\" 1\n"
                       "u.LoadFromFile \"" + first + ".ZLT\"\n"
                       "u.SaveToFile \"" + again + "\"\n"
                       "u.LoadFromFile \"" + host.Path("none.zlt") + "\"\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("msgbox"), std::string::npos) << r.out;  // no question for the host
    const std::string res = Results(r.out);
    EXPECT_EQ(res.substr(0, res.rfind("error")),
              "= <IZLTheme>\n= 8\n= <IZLTheme>\n") << res;
    EXPECT_NE(res.find("error 0x"), std::string::npos) << res;  // a missing file fails
    const std::string bytes = FileBytes(first + ".ZLT");
    EXPECT_NE(bytes.find("\r\n  RULE=F1=\"Africa\"\r\n"), std::string::npos);
    EXPECT_EQ(bytes, FileBytes(again));
}

// The geodesic measures from a script: a theme object's record kept and measured in kilometres.
TEST_F(HostMap, MeasuresAThemeObject) {
    Outcome r = Script("t = ConnectTheme \"" + kSamples + "/ne_countries.shp\" 1\n"
                       "Units = 1\n"
                       "g = t.GetObjectData 128\n"
                       "GetArea g\n"
                       "GetPerimeter g\n"
                       "GetCentroid g\n"
                       "GetPoint g 0\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string res = Results(r.out);
    // Luxembourg: about 2,400 km2 and 200 km round, its centroid near (6.1, 49.8).
    EXPECT_NE(res.find("= 24"), std::string::npos) << res;
    EXPECT_TRUE(res.find("= 199.") != std::string::npos || res.find("= 200.") != std::string::npos) << res;
    EXPECT_NE(res.find("{x: 6."), std::string::npos) << res;
    EXPECT_EQ(res.find("error"), std::string::npos) << res;
}
