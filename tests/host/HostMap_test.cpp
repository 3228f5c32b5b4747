// The host on the real control library and the bundled sample map.
#include "HostProcess.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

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

namespace {

// The pixel a "= x, y" result line gives, in order of the MapToScreen lines of a script.
std::vector<std::pair<int, int>> Pixels(const std::string& results) {
    std::vector<std::pair<int, int>> out;
    std::istringstream in(results);
    std::string line;
    int x = 0, y = 0;
    while (std::getline(in, line))
        if (std::sscanf(line.c_str(), "= %d, %d", &x, &y) == 2 && line.find('.') == std::string::npos)
            out.emplace_back(x, y);
    return out;
}

}  // namespace

// A script draws its own line, polygon, symbol and label in the paint event; in the exported map
// each lies at the pixel MapToScreen gives for its map point.
TEST_F(HostMap, AScriptPaintsIntoTheMapInThePaintEvent) {
    const std::string bmp = host.Path("painted.bmp");
    Outcome r = Script("ZoomMapRect -20 0 20 30\n"
                       "p = UserPaint\n"
                       "pen = p.Pen\n"
                       "pen.color = 255\n"
                       "pen.width = 3\n"
                       "brush = p.Brush\n"
                       "brush.color = 16711680\n"
                       "brush.style = 0\n"
                       "font = p.Font\n"
                       "font.color = 255\n"
                       "font.height = 16\n"
                       "on PaintAfter p.Line -10 10 10 10\n"
                       "on PaintAfter p.Polygon [0 20, 4 20, 4 24, 0 24, 10 20, 14 20, 14 24, 10 24] [4 4] 2\n"
                       "on PaintAfter p.point 15 5\n"
                       "on PaintAfter p.Text -15 25 \"WWW\"\n"
                       "on PaintAfter p.Polyline [0 0, 1 1] [3] 1\n"
                       "RedrawMap\n"
                       "MapToScreen 0 10 0 0\n"
                       "MapToScreen 2 22 0 0\n"
                       "MapToScreen 12 22 0 0\n"
                       "MapToScreen 7 22 0 0\n"
                       "MapToScreen 15 5 0 0\n"
                       "MapToScreen -15 25 0 0\n"
                       "SaveToBmp \"" + bmp + "\" 24\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // The polyline asking for more points than it gives fails in each paint, and the rest draws.
    EXPECT_NE(r.out.find("error 0x80070057: The counts ask for more points than were given"), std::string::npos)
        << r.out;
    const auto px = Pixels(Results(r.out));
    ASSERT_EQ(px.size(), 6u) << r.out;
    QImage image(QString::fromStdString(bmp));
    ASSERT_FALSE(image.isNull());
    auto at = [&](std::pair<int, int> p) { return image.pixel(p.first, p.second) & 0xFFFFFF; };
    EXPECT_EQ(at(px[0]), 0xFF0000u);  // the red line (QImage's 0xRRGGBB)
    EXPECT_EQ(at(px[1]), 0x0000FFu);  // inside the first blue square
    EXPECT_EQ(at(px[2]), 0x0000FFu);  // inside the second
    EXPECT_NE(at(px[3]), 0x0000FFu);  // between them
    EXPECT_EQ(at(px[4]), 0x008000u);  // the green diamond
    int red = 0;
    for (int y = px[5].second - 20; y <= px[5].second + 20; ++y)
        for (int x = px[5].first - 60; x <= px[5].first + 60; ++x)
            if (image.valid(x, y)) red += (image.pixel(x, y) & 0xFFFFFF) == 0xFF0000u;
    EXPECT_GT(red, 10);  // the label
}

// The named views from a script: captured, read as records, added again, found by name in any
// case, gone to, saved and loaded.
TEST_F(HostMap, NamedViewsThroughTheViewManager) {
    Outcome r = Script("vm = ViewMgr\n"
                       "ZoomCenter -100 40\n"
                       "vm.CaptureView \"Plains\"\n"
                       "ZoomCenter 2.35 48.86\n"
                       "vm.CaptureView \"Paris\"\n"
                       "v = vm.Items 0\n"
                       "vm.Add v\n"
                       "vm.Count\n"
                       "ZoomCenter 0 0\n"
                       "vm.SetViewByName \"pARIS\"\n"
                       "MapCenterX\n"
                       "GotoView v\n"
                       "MapCenterX\n"
                       "vm.SaveToFile \"views\"\n"
                       "vm.Clear\n"
                       "vm.Count\n"
                       "vm.LoadFromFile \"views.zvw\"\n"
                       "vm.Count\n"
                       "vm.Items 1\n"
                       "vm.SetViewByName \"Nowhere\"\n"
                       "vm.Items 3\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream in(Results(r.out));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 11u) << r.out;
    EXPECT_EQ(lines[0], "= <IZLViewMgr>");
    EXPECT_EQ(lines[1].rfind("= {Name: \"Plains\", xref: -100, yref: 40, Scale: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "= 3");
    EXPECT_EQ(lines[3], "= True");
    EXPECT_NEAR(std::stod(lines[4].substr(2)), 2.35, 1e-6) << lines[4];
    EXPECT_NEAR(std::stod(lines[5].substr(2)), -100, 1e-6) << lines[5];
    EXPECT_EQ(lines[6], "= 0");
    EXPECT_EQ(lines[7], "= 3");
    EXPECT_EQ(lines[8].rfind("= {Name: \"Paris\", xref: 2.35, yref: 48.86, Scale: ", 0), 0u) << lines[8];
    EXPECT_EQ(lines[9], "= False");
    EXPECT_EQ(lines[10], "error 0x80070057: The view index is out of range");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(host.Path("views.ZVW"))));
}

// The CAD layer from scripts: the eight kinds drawn over the sample map (a polyline along
// Luxembourg's border and a polygon around it, from the points of the sample shapefile; circles at
// Paris and Luxembourg; a text at Paris), saved, loaded into a new control and exported: both
// exports are the same pixels, and differ from the map without the drawing.
TEST_F(HostMap, CadDrawingSavedAndLoadedIntoANewControlExportsTheSamePixels) {
    const std::string themes = "ConnectTheme \"" + kSamples + "/ne_countries.shp\" 1\n"
                               "ConnectTheme \"" + kSamples + "/ne_cities.shp\" 1\n"
                               "ZoomMapRect 1 47 9 52\n";
    // Points along Luxembourg's border (record 128) and its centroid, from the sample file.
    std::string probe = "t = ConnectTheme \"" + kSamples + "/ne_countries.shp\" 1\ng = t.GetObjectData 128\nGetCentroid g\n";
    constexpr int kBorder = 12;
    for (int i = 0; i < kBorder; ++i) probe += "GetPoint g " + std::to_string(i / double(kBorder)) + "\n";
    Outcome p = Script(probe, "probe.vms");
    ASSERT_EQ(p.status, 0) << p.err;
    std::vector<std::pair<std::string, std::string>> pts;
    std::istringstream lines(Results(p.out));
    for (std::string l; std::getline(lines, l);) {
        const std::size_t x = l.find("{x: "), y = l.find(", y: ");
        if (x == std::string::npos || y == std::string::npos) continue;
        pts.emplace_back(l.substr(x + 4, y - x - 4), l.substr(y + 5, l.find('}') - y - 5));
    }
    ASSERT_EQ(pts.size(), std::size_t(kBorder + 1)) << p.out;
    const auto [cx, cy] = pts[0];
    std::string border, half;
    for (int i = 1; i <= kBorder; ++i) {
        border += (i > 1 ? ", " : "") + pts[std::size_t(i)].first + " " + pts[std::size_t(i)].second;
        if (i == kBorder / 2) half = border;
    }

    const std::string zlc = host.Path("drawing.zlc"), first = host.Path("first.bmp"), second = host.Path("second.bmp"),
                      plain = host.Path("plain.bmp");
    Outcome a = Script(themes +
                       "cad = UserCad\n"
                       "cad.CreatePolyline [" + half + "] [" + std::to_string(kBorder / 2) + "] 1\n"
                       "cad.CreatePolygon [" + border + "] [" + std::to_string(kBorder) + "] 1\n"
                       "cad.CreateEllipse 2.35 48.86 0.3 1\n"
                       "cad.CreateEllipse " + cx + " " + cy + " 0.15 1\n"
                       "cad.CreateText 2.35 48.86 \"Paris\"\n"
                       "cad.CreateLine 2.35 48.86 " + cx + " " + cy + "\n"
                       "cad.CreateRectangle 7.5 47.5 8.5 48\n"
                       "cad.CreateRegPolygon 4.35 50.85 4.6 50.85 6\n"
                       "cad.CreatePoint 3 51\n"
                       "cad.SaveToFile \"" + zlc + "\"\n"
                       "RedrawMap\n"
                       "SaveToBmp \"" + first + "\" 24\n");
    ASSERT_EQ(a.status, 0) << a.err;
    const std::string made = Results(a.out);
    EXPECT_EQ(made.find("error"), std::string::npos) << a.out;
    EXPECT_NE(made.find("= 8\n"), std::string::npos) << a.out;  // the ninth object, the point set, is index 8

    Outcome b = Script(themes +
                       "SaveToBmp \"" + plain + "\" 24\n"
                       "cad = UserCad\n"
                       "cad.LoadFromFile \"" + zlc + "\"\n"
                       "cad.Count\n"
                       "cad.Items 1\n"
                       "RedrawMap\n"
                       "SaveToBmp \"" + second + "\" 24\n",
                       "load.vms");
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_NE(Results(b.out).find("= 9\n= {index: 1, StyleNum: 0, Tp: 7, Selected: False}\n"), std::string::npos) << b.out;
    const QImage one(QString::fromStdString(first)), two(QString::fromStdString(second)),
        none(QString::fromStdString(plain));
    ASSERT_FALSE(one.isNull());
    ASSERT_EQ(one.size(), two.size());
    EXPECT_TRUE(one == two) << "the loaded drawing draws other pixels";
    EXPECT_FALSE(one == none) << "the drawing drew nothing";
}

// A profile saved by one host run and loaded by another gives the same map: the same themes, the
// same view, the same pixels, and saving it again gives the same file.
TEST_F(HostMap, AProfileSavedInOneRunLoadsInTheNext) {
    const std::string cfg = host.Path("world.cfg"), again = host.Path("again.cfg"), first = host.Path("first.bmp"),
                      second = host.Path("second.bmp");
    Outcome r1 = Script("countries = ConnectTheme \"" + kSamples + "/ne_countries.shp\" 1\n"
                        "cities = ConnectTheme \"" + kSamples + "/ne_cities.shp\" 1\n"
                        "ZoomMapRect -12 34 32 62\n"
                        "Extents\n"
                        "SaveToBmp \"" + first + "\" 24\n"
                        "SaveProfile \"" + cfg + "\"\n",
                        "save.vms");
    ASSERT_EQ(r1.status, 0) << r1.err;
    Outcome r2 = Script("LoadProfile \"" + cfg + "\"\n"
                        "ThemeCount\n"
                        "Extents\n"
                        "SaveToBmp \"" + second + "\" 24\n"
                        "SaveProfile \"" + again + "\"\n",
                        "load.vms");
    ASSERT_EQ(r2.status, 0) << r2.err;
    const std::string res1 = Results(r1.out), res2 = Results(r2.out);
    EXPECT_EQ(res1.find("error"), std::string::npos) << res1;
    EXPECT_EQ(res2.find("error"), std::string::npos) << res2;
    // The view's extents are the last result line before the exports in both runs.
    const auto extents = [](const std::string& res) {
        const std::size_t at = res.find("= {Xmin");
        return at == std::string::npos ? std::string() : res.substr(at, res.find('\n', at) - at);
    };
    EXPECT_FALSE(extents(res1).empty()) << res1;
    EXPECT_EQ(extents(res1), extents(res2));
    EXPECT_NE(res2.find("= 2\n"), std::string::npos) << res2;
    EXPECT_EQ(FileBytes(cfg), FileBytes(again));
    const QImage a(QString::fromStdString(first)), b(QString::fromStdString(second));
    ASSERT_FALSE(a.isNull());
    EXPECT_TRUE(a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32));
}

namespace {

// The themes a saved profile lists, each line "FILE:..." as written.
std::vector<std::string> FileLines(const std::string& profile) {
    std::vector<std::string> lines;
    std::istringstream in(profile);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("  FILE:", 0) == 0) lines.push_back(line.substr(7, line.find('\r') - 7));
    return lines;
}

}  // namespace

// A script run in the folder of its data opens it by a bare name; the profile names that file,
// loads it again with its objects and saves the same bytes. Values no line could hold are
// written whole or refused by their members with a reason, and the profile stays savable.
TEST_F(HostMap, WhatAScriptSavesReadsBackAsItWas) {
    for (const char* ext : {".shp", ".shx", ".dbf"})
        ASSERT_TRUE(QFile::copy(QString::fromStdString(kSamples + "/ne_countries" + ext),
                                QString::fromStdString(host.Path("c") + ext)));
    Outcome r = Script("t = ConnectTheme \"c.shp\" 1\n"
                       "t.Upper = 1e300\n"
                       "MinZoomScale = 1e308\n"
                       "t.Name = \"" + std::string(250, 'n') + "\"\n"
                       "SaveProfile \"a.cfg\"\n"
                       "ClearThemes\n"
                       "LoadProfile \"a.cfg\"\n"
                       "u = Themes 0\n"
                       "u.Count\n"
                       "u.Upper\n"
                       "MinZoomScale\n"
                       "SaveProfile \"b.cfg\"\n"
                       "d = UserDraw\n"
                       "o = d.NewObject\n"
                       "o.x = 5000\n"
                       "o.y = 1e308\n"
                       "o.x\n"
                       "v = ViewMgr\n"
                       "ZoomCenter 5000 0\n",
                       "save.vms");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string res = Results(r.out);
    EXPECT_EQ(res.substr(0, res.find("= <IZLDraw>")),
              "= <IZLTheme>\n= <IZLTheme>\n= 177\n= 1e+300\n= 1e+308\n") << res;
    const std::string a = FileBytes(host.Path("a.cfg"));
    ASSERT_EQ(FileLines(a).size(), 1u) << a;
    EXPECT_EQ(FileLines(a)[0], QDir(QString::fromStdString(host.Path(""))).canonicalPath().toStdString() + "/c.shp");
    EXPECT_EQ(FileBytes(host.Path("b.cfg")), a);
    // The coordinates beyond the range: three refusals, the point where it was.
    std::size_t refused = 0;
    const std::string invalid = "error 0x80070057";
    for (std::size_t at = res.find(invalid); at != std::string::npos; at = res.find(invalid, at + 1)) ++refused;
    EXPECT_EQ(refused, 3u) << res;
    EXPECT_NE(res.find("= 0\n"), std::string::npos) << res;
}
