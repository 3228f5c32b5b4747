// Painting a connected MIF theme: what the scan kept (where each object starts and the box it
// covers) lets a paint read only the objects that meet the view, with the same picture as a
// loaded theme and as a reading of the whole file; a file written after the scan is read whole
// again, as it is now.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "drawing/drawing_fixture.h"
#include "styles/TScale.h"
#include "styles/TvynLayer.h"
#include "themes/MifTestFiles.h"
#include "themes/MifTheme.h"
#include "themes/TMidLink.h"
#include "themes/Tdwg.h"
#include "themes/paint_test_support.h"

namespace vyn {
namespace {

using miftest::TempDir;
using namespace vyn::test;

const std::string kData = std::string(VYN_TEST_DATA) + "/mif/";

constexpr int kSide = 160;  // pixels of the square view
constexpr int kGrid = 24;   // squares a row and a column

// A grid of kGrid x kGrid squares, 0.01 degrees apart, each 0.006 degrees wide, with a polyline,
// a point and a text object among them; record i has ID i and NAME "Ni".
struct GridFiles {
    std::string mif, mid;
    std::int32_t objects = 0;
};

GridFiles MakeGrid() {
    GridFiles g;
    g.mif = "Version 300\nDelimiter \",\"\nColumns 2\n  ID Integer\n  NAME Char(10)\nData\n";
    char line[160];
    const auto object = [&](const std::string& text) {
        g.mif += text;
        std::snprintf(line, sizeof line, "%d,\"N%d\"\n", g.objects, g.objects);
        g.mid += line;
        ++g.objects;
    };
    for (int row = 0; row < kGrid; ++row) {
        for (int col = 0; col < kGrid; ++col) {
            const double x = 0.01 * col, y = 0.01 * row;
            std::snprintf(line, sizeof line, "Region 1\n  5\n%.3f %.3f\n%.3f %.3f\n%.3f %.3f\n%.3f %.3f\n%.3f %.3f\n", x,
                          y, x + 0.006, y, x + 0.006, y + 0.006, x, y + 0.006, x, y);
            object(std::string(line) + "    Pen (1,2,0)\n    Brush (2,16777215,16777215)\n");
            if ((row * kGrid + col) % 97 == 5) {
                std::snprintf(line, sizeof line, "Pline 3\n%.4f %.4f\n%.4f %.4f\n%.4f %.4f\n", x, y + 0.008, x + 0.004,
                              y + 0.009, x + 0.009, y + 0.008);
                object(line);
                std::snprintf(line, sizeof line, "Point %.4f %.4f\n    Symbol (35,0,12)\n", x + 0.008, y + 0.002);
                object(line);
                std::snprintf(line, sizeof line, "Text \"T%d\"\n  %.4f %.4f %.4f %.4f\n", g.objects, x, y, x + 0.003,
                              y + 0.002);
                object(line);
            }
        }
    }
    return g;
}

// A theme of the grid painted on its own surface: filled squares, their names as labels, a RULE
// style for the records beyond 300, marks on the points.
struct GridPaint {
    TScale view;
    PaintHost host{view};
    Tdwg theme{&host};
    Surface surface{kSide, kSide};
    TArtist map{surface.dc};

    GridPaint() {
        view.SetViewWidth(kSide);
        view.SetViewHeight(kSide);
    }
    // Loads or connects the file (which gives the theme its default styles), then styles it.
    void Open(const std::string& mif, bool connect) {
        if (connect)
            theme.ConnectFile(mif);
        else
            theme.LoadFile(mif);
        TvynLayer& s = *theme.GetStyle(0);
        s.Brush()->SetStyle(0);
        s.Brush()->SetColor(RGB(0, 128, 0));
        s.Pen()->SetColor(RGB(0, 0, 0));
        s.Mark()->SetStyle(0);
        s.Mark()->SetSize(5);
        s.Mark()->SetColor(kRed);
        s.Mark()->SetBorderColor(kRed);
        s.Mark()->SetVisFilter(7);
        s.Font()->SetUpper(1e12);
        s.SetFormatStr("NAME");
        TvynLayer& high = *theme.AddStyle();
        high.Brush()->SetStyle(0);
        high.Brush()->SetColor(RGB(0, 0, 200));
        high.SetRuleStr("@VAL(ID)>300");
        high.SetFormatStr("NAME");
    }
    // The whole grid, or a zoomed-in window of it around (x, y) degrees.
    void WholeGrid() {
        view.Zoom = kSide / (0.01 * kGrid * 1e6);
        view.SetCenter(std::int32_t(0.005 * kGrid * 1e6), std::int32_t(0.005 * kGrid * 1e6));
    }
    void Window(double x, double y, double width) {
        view.Zoom = kSide / (width * 1e6);
        view.SetCenter(std::int32_t(x * 1e6), std::int32_t(y * 1e6));
    }
    std::vector<COLORREF> Picture() {
        surface.clear(kWhite);
        theme.Draw(map, view);
        std::vector<COLORREF> p;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) p.push_back(surface.at(x, y));
        return p;
    }
};

// Moves the file's modification time back by a second: its stamp changes, its bytes do not.
void Touch(const std::string& path) {
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec -= 1;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The objects of a loaded theme whose bounds meet the view.
std::int32_t ObjectsInView(const Tdwg& loaded, const TScale& view) {
    const TMicroExtents v = view.GetViewExtents();
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < loaded.Count; ++i) n += !Disjoint(v, loaded.Object(i)->Bounds);
    return n;
}

struct Window {
    const char* name;
    double x, y, width;  // degrees; width 0: the whole grid
};
const Window kWindows[] = {
    {"whole grid", 0, 0, 0},
    {"one corner", 0.02, 0.02, 0.03},
    {"middle", 0.121, 0.118, 0.04},
    {"on square edges", 0.016, 0.1, 0.02},
    {"beside the grid", 0.5, 0.5, 0.01},
};

// The grid written as "grid.mif" with its ".mid" file, and a theme connected to it.
struct ConnectedGrid {
    TempDir dir;
    const GridFiles g = MakeGrid();
    const std::string mif = dir.Write("grid.mif", g.mif);
    const std::string mid = dir.Write("grid.mid", g.mid);
    GridPaint connected;
    ConnectedGrid() { connected.Open(mif, true); }
};

TEST(MifConnectedPaint, APaintReadsOnlyTheObjectsInViewAndDrawsWhatAWholeReadingDraws) {
    ConnectedGrid f;
    const GridFiles& g = f.g;
    const std::string& mif = f.mif;
    GridPaint& connected = f.connected;
    ASSERT_TRUE(connected.theme.Connect());
    ASSERT_EQ(connected.theme.Count, g.objects);
    GridPaint loaded;
    loaded.Open(mif, false);
    ASSERT_EQ(loaded.theme.Count, g.objects);

    for (const Window& w : kWindows) {
        SCOPED_TRACE(w.name);
        for (GridPaint* p : {&loaded, &connected}) {
            if (w.width == 0)
                p->WholeGrid();
            else
                p->Window(w.x, w.y, w.width);
        }
        const std::vector<COLORREF> expected = loaded.Picture();
        const std::int64_t before = MifObjectsRead();
        EXPECT_EQ(connected.Picture(), expected);
        const std::int64_t read = MifObjectsRead() - before;
        EXPECT_EQ(read, ObjectsInView(loaded.theme, loaded.view));
        if (w.width != 0) {
            EXPECT_LT(read, g.objects / 10);
        }
    }
    // Something was drawn, labels and the rule's style included.
    loaded.Window(0.121, 0.118, 0.04);
    const std::vector<COLORREF> middle = loaded.Picture();
    int green = 0, blue = 0, black = 0;
    for (const COLORREF c : middle) {
        green += c == RGB(0, 128, 0);
        blue += c == RGB(0, 0, 200);
        black += c == kBlack;
    }
    EXPECT_GT(green, 0);
    EXPECT_GT(blue, 0);
    EXPECT_GT(black, 0);

    // Written since the scan (here only its time): the whole file is read again, to the same picture.
    Touch(mif);
    connected.Window(0.121, 0.118, 0.04);
    const std::int64_t before = MifObjectsRead();
    EXPECT_EQ(connected.Picture(), middle);
    EXPECT_EQ(MifObjectsRead() - before, g.objects);
}

TEST(MifConnectedPaint, AFileWrittenAfterTheScanIsDrawnAsItIsNow) {
    ConnectedGrid f;
    const GridFiles& g = f.g;
    const TempDir& dir = f.dir;
    GridPaint& connected = f.connected;
    ASSERT_TRUE(connected.theme.Connect());
    connected.WholeGrid();
    const std::vector<COLORREF> before = connected.Picture();

    // Cut short, then replaced by one square at another place (the header, which the MID link
    // read once, kept): each painted as the file now is, never from positions of the old file.
    // The connected theme, once grid.mif holds `text`, paints what a theme loaded from a copy does.
    const auto drawnAsNow = [&](const std::string& copy, const std::string& text) {
        dir.Write("grid.mif", text);
        GridPaint reference;
        dir.Write(copy + ".mid", g.mid);
        reference.Open(dir.Write(copy + ".mif", text), false);
        reference.WholeGrid();
        EXPECT_EQ(connected.Picture(), reference.Picture()) << copy;
    };
    drawnAsNow("cut", g.mif.substr(0, g.mif.size() / 2 + 7));
    EXPECT_NE(connected.Picture(), before);

    const std::string header = g.mif.substr(0, g.mif.find("Data\n") + 5);
    drawnAsNow("moved", header + "Region 1\n 4\n0.1 0.1\n0.2 0.1\n0.2 0.2\n0.1 0.2\n");
}

// The box the scan keeps for each object is the bounds its record gets when read, for every kind
// of object in the fixtures (points, polylines, regions, texts, skipped objects).
class MifKeptBoxes : public testing::TestWithParam<const char*> {};

TEST_P(MifKeptBoxes, AreTheBoundsOfTheRecordsRead) {
    const std::string mif = kData + GetParam() + ".mif";
    Tdwg loaded(nullptr);
    loaded.LoadFile(mif);
    Tdwg theme(nullptr);
    theme.ConnectFile(mif);
    ASSERT_TRUE(theme.Connect());
    const auto& objects = MifLinkOf(theme).ObjectIndex.Objects;
    ASSERT_EQ(objects.size(), std::size_t(loaded.Count));
    for (std::int32_t i = 0; i < theme.Count; ++i) {
        TDwgObject* record = ReadMifObject(theme, i);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Bounds, objects[std::size_t(i)].Box) << i;
        EXPECT_EQ(loaded.Object(i)->Bounds, objects[std::size_t(i)].Box) << i;
        theme.DropLast();
    }
}

INSTANTIATE_TEST_SUITE_P(NaturalEarth, MifKeptBoxes, testing::Values("ne_cities", "ne_countries", "ne_borders", "ne_labels"));

}  // namespace
}  // namespace vyn
