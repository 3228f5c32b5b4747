// The user drawing from the host's scripts, on the real control library and the bundled sample
// map: objects placed at real cities, saved, cleared, loaded into a new control, and the maps
// exported by both compared.
#include "HostProcess.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace hosttest;

const std::string kSamples = VYN_SAMPLES;

// Cities of samples/ne_cities (record, name, longitude, latitude as the file holds them).
struct City {
    int record;
    const char* name;
    double x, y;
};
const City kCities[] = {
    {235, "Paris", 2.35299246153921, 48.8580923162691},
    {233, "Tokyo", 139.7494616, 35.6869628},
    {231, "Cairo", 31.2480224, 30.0519062},
    {189, "Lima", -77.052008, -12.0460668},
    {240, "Sydney", 151.212547774475, -33.8713733921834},
    {228, "Nairobi", 36.814711, -1.2814009},
};

std::string Num(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.9g", v);
    return b;
}

class HostUserDraw : public ::testing::Test {
protected:
    void SetUp() override {
        Outcome r = host.Register(VYNMAPX_LIBRARY);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    Outcome Script(const std::string& text, const char* name) {
        return host.Script(text, "VynMapCtl.VynMapX", name);
    }
    // The sample themes and the same world view every time.
    static std::string Map() {
        return "countries = ConnectTheme \"" + kSamples + "/ne_countries.shp\" 1\n"
               "cities = ConnectTheme \"" + kSamples + "/ne_cities.shp\" 1\n"
               "ZoomMapRect -170 -60 175 80\n";
    }
    HostProcess host;
};

TEST_F(HostUserDraw, CitiesDrawnSavedLoadedIntoANewControlAndExportedAlike) {
    const std::string plain = host.Path("plain.bmp"), first = host.Path("first.bmp"),
                      second = host.Path("second.bmp"), zlu = host.Path("cities.zlu");

    // The coordinates in the table are those of the sample file: Identify at each finds its record.
    std::string find = Map();
    for (const City& c : kCities) find += "FindObject " + Num(c.x) + " " + Num(c.y) + "\n";
    Outcome found = Script(find, "find.vms");
    ASSERT_EQ(found.status, 0) << found.err;
    for (const City& c : kCities)
        EXPECT_NE(found.out.find("event FindObject(<IZLTheme \"ne_cities\">, " + std::to_string(c.record) + ", \"\")"),
                  std::string::npos)
            << c.name << "\n" << found.out;

    // The map without a drawing, for the pixel check below.
    Outcome r0 = Script(Map() + "SaveToBmp \"" + plain + "\" 24\n", "plain.vms");
    ASSERT_EQ(r0.status, 0) << r0.err;

    // Objects at the cities, labelled, every other one selected; saved, then cleared.
    // The world view is some 4,000 miles across: the drawing and its objects are given a range
    // that holds it (their own default ends at 2,000).
    std::string draw = Map() + "d = UserDraw\nd.Upper = 100000\n";
    int i = 0;
    for (const City& c : kCities) {
        const std::string o = "o" + std::to_string(i);
        draw += o + " = d.NewObject\n" + o + ".x = " + Num(c.x) + "\n" + o + ".y = " + Num(c.y) + "\n" + o +
                ".Caption = \"" + c.name + "\"\n" + o + ".Upper = 100000\n";
        if (i % 2 == 0) draw += o + ".Selected = -1\n";
        ++i;
    }
    draw += "d.Count\nRedrawMap\nSaveToBmp \"" + first + "\" 24\n";
    for (const City& c : kCities) draw += "MapToScreen " + Num(c.x) + " " + Num(c.y) + " 0 0\n";
    draw += "d.SaveToFile \"" + zlu + "\"\nd.Clear\nd.Count\n";
    Outcome r1 = Script(draw, "draw.vms");
    ASSERT_EQ(r1.status, 0) << r1.err;
    const std::string res1 = Results(r1.out);
    EXPECT_EQ(res1.find("error"), std::string::npos) << res1;
    EXPECT_NE(res1.find("= 6\n"), std::string::npos) << res1;
    EXPECT_NE(res1.find("= 0\n"), std::string::npos) << res1;

    // The screen points the control gave for the cities ("= x, y" after each MapToScreen).
    std::vector<std::pair<int, int>> pixels;
    const std::regex point(R"(= (-?[0-9.]+), (-?[0-9.]+)\n)");
    for (std::sregex_iterator it(res1.begin(), res1.end(), point), end; it != end; ++it)
        pixels.emplace_back(int(std::stod((*it)[1])), int(std::stod((*it)[2])));
    ASSERT_EQ(pixels.size(), std::size(kCities)) << res1;

    // A new control (a new process) loads the drawing and draws the same map.
    Outcome r2 = Script(Map() + "d = UserDraw\nd.Upper = 100000\nd.LoadFromFile \"" + zlu + "\"\nd.Count\nfirst = d.Objects 0\nfirst.Caption\n"
                                "RedrawMap\nSaveToBmp \"" + second + "\" 24\n",
                        "load.vms");
    ASSERT_EQ(r2.status, 0) << r2.err;
    const std::string res2 = Results(r2.out);
    EXPECT_EQ(res2.find("error"), std::string::npos) << res2;
    EXPECT_NE(res2.find("= 6\n"), std::string::npos) << res2;
    EXPECT_NE(res2.find("= \"Paris\"\n"), std::string::npos) << res2;

    const QImage a(QString::fromStdString(first)), b(QString::fromStdString(second)),
        p(QString::fromStdString(plain));
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    ASSERT_FALSE(p.isNull());
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32));

    // Each object sits on its city: its label starts at the object's screen point (the default
    // style has no mark bitmap), so the drawing changed pixels just right of and around it.
    for (std::size_t k = 0; k < pixels.size(); ++k) {
        const auto [x, y] = pixels[k];
        ASSERT_TRUE(a.rect().contains(x, y)) << kCities[k].name << " at " << x << "," << y;
        int changed = 0;
        for (int dy = -8; dy <= 12; ++dy)
            for (int dx = 0; dx <= 30; ++dx)
                if (a.rect().contains(x + dx, y + dy) && a.pixel(x + dx, y + dy) != p.pixel(x + dx, y + dy)) ++changed;
        EXPECT_GT(changed, 20) << kCities[k].name << " at " << x << "," << y;
    }
}

}  // namespace
