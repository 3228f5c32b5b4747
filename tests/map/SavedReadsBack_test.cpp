// What the map saves reads back as it was: theme file names (relative names and names under the
// program's folder), every real value of the profile, theme files, view files and user-drawing
// files whatever its size, long theme names, and coordinates that no file or setter may carry
// beyond the micro-degree range.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "map/Cad.h"
#include "map/TScaleMgr.h"
#include "map/UserDraw.h"
#include "map/map_test_support.h"
#include "map/temp_dir_support.h"
#include "platform/core/files.h"
#include "platform/core/msgbox.h"
#include "platform/core/stream.h"
#include "styles/TextLines.h"
#include "themes/Tdwg.h"

using namespace vyn;
using vyn::test::FileText;
using vyn::test::Read;
using vyn::test::ScopedProgramDir;
using vyn::test::TempDir;
using vyn::test::TestMap;
using vyn::test::Written;

namespace {

const std::string kMif = "Version 300\nColumns 1\n  NAME Char(10)\nData\nPoint 1 2\nPoint 3 4\n";
const std::string kMid = "\"a\"\n\"b\"\n";

std::string FileLine(const std::string& text) {
    const std::size_t at = text.find("  FILE:");
    return text.substr(at + 7, text.find("\r\n", at) - at - 7);
}

// The working directory for a scope, as a script run in that folder has it.
class ScopedCurrentDir {
public:
    explicit ScopedCurrentDir(const std::string& dir) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~ScopedCurrentDir() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

// No line of a written text is longer than a line may be.
bool LinesFit(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) return false;
        if (end - start > kMaxWrittenLine && text.compare(start, 6, " Text=") != 0 &&
            text.compare(start, 7, "  NAME:") != 0)
            return false;
        start = end + 2;
    }
    return true;
}

}  // namespace

// A theme opened by a relative name is stored as the file it was opened from; save, load and
// save again give the same profile, and the loaded theme has the file's objects.
TEST(SavedReadsBack, ThemeFileNamesNameTheFileThatWasOpened) {
    TempDir dir;
    std::filesystem::create_directories(dir.str() + "prog/data");
    std::filesystem::create_directories(dir.str() + "work/sub");
    for (const char* base : {"prog/c", "prog/data/d", "work/c", "work/sub/e"}) {
        dir.File(std::string(base) + ".mif", kMif);
        dir.File(std::string(base) + ".mid", kMid);
    }
    ScopedProgramDir programDir(dir.str() + "prog/");
    const std::string work = NativePath(dir.str() + "work/");
    struct Case {
        std::string cwd;      // where the theme is opened
        std::string name;     // as the host gives it
        std::string stored;   // the FILE line
    } cases[] = {
        // Bare and relative names: the file in the current folder, stored by its absolute name.
        {work, "c.mif", work + "c.mif"},
        {work, "sub/e.mif", work + "sub/e.mif"},
        {work, "./sub/e.mif", work + "./sub/e.mif"},
        // In the program's folder, the same names are stored relative to it, with '/'.
        {dir.str() + "prog/", "c.mif", "./c.mif"},
        {dir.str() + "prog/", "data/d.mif", "./data/d.mif"},
        // The ".\" form names the program's folder wherever the map runs.
        {work, ".\\data\\d.mif", "./data/d.mif"},
        // An absolute name elsewhere stays absolute.
        {dir.str() + "prog/", work + "c.mif", work + "c.mif"},
    };
    for (const Case& c : cases) {
        std::string first;
        {
            ScopedCurrentDir cwd(c.cwd);
            TVynMap map;
            ASSERT_NE(map.OpenTheme(c.name), nullptr) << c.name;
            ASSERT_EQ(map.Theme(0)->GetCount(), 2) << c.name;
            first = Written(map);
        }
        EXPECT_EQ(FileLine(first), c.stored) << c.name;
        // Read back from another folder: the same file, and the same profile when saved again.
        ScopedCurrentDir elsewhere(dir.str());
        TVynMap back;
        Read(back, first);
        ASSERT_EQ(back.Count(), 1) << c.name;
        Tdwg* t = back.Theme(0);
        t->LoadFile(t->FileName());
        EXPECT_EQ(t->GetCount(), 2) << c.name;
        EXPECT_EQ(Written(back), first) << c.name;
    }
}

// Real values at the edges of what a double holds are written whole, in a form that reads back
// as the same number, and the file they are in stays savable.
TEST(SavedReadsBack, EveryRealValueIsWrittenWholeAndReadsBackEqual) {
    TempDir dir;
    ScopedProgramDir programDir(dir.str());
    const double values[] = {1e300, 1e308, -1e300, 1.2345678901234567e19, 5000, 0.04, 0.001};
    for (const double v : values) {
        SCOPED_TRACE(v);
        TVynMap map;
        ASSERT_TRUE(map.SetMaxscale(v > 0 ? v : 5000));
        ASSERT_TRUE(map.SetMinscale(v > 0 ? v / 2 : 0.001));
        map.SetAngle(v);  // refused where the radians overflow (1e308)
        Tdwg* t = map.NewTheme();
        t->SetName("values");
        t->Upper = v;
        t->Lower = -v;
        TvynLayer* s = t->GetStyle(0);
        s->SetUpper(v);
        s->SetLower(-v);
        s->Font()->SetUpper(v);
        ASSERT_EQ(s->Mark()->SetLower(-v), 0);

        const std::string first = Written(map);
        EXPECT_TRUE(LinesFit(first)) << first;
        TScopedMessageRecorder boxes;
        EXPECT_TRUE(map.SaveProfile(dir.str() + "p.cfg"));
        EXPECT_TRUE(boxes.boxes.empty());

        TVynMap back;
        Read(back, FileText(dir.str() + "p.cfg"));
        EXPECT_EQ(back.GetMaxscale(), map.GetMaxscale());
        EXPECT_EQ(back.GetMinscale(), map.GetMinscale());
        ASSERT_EQ(back.Count(), 1);
        const Tdwg* b = back.Theme(0);
        EXPECT_EQ(b->Upper, v);
        EXPECT_EQ(b->Lower, -v);
        EXPECT_EQ(b->GetStyle(0)->Upper(), v);
        EXPECT_EQ(b->GetStyle(0)->Lower(), -v);
        EXPECT_EQ(b->GetStyle(0)->Font()->Upper(), v);
        double lower = 0;
        b->GetStyle(0)->Mark()->GetLower(lower);
        EXPECT_EQ(lower, -v);
        EXPECT_EQ(Written(back), first);

        // The theme file alone, and a user drawing's object.
        t->SaveThemeFile(dir.str() + "t.zlt");
        Tdwg again(&back);
        again.LoadThemeFile(dir.str() + "t.zlt");
        EXPECT_EQ(again.Upper, v);
        EXPECT_EQ(again.GetStyle(0)->Upper(), v);

        TUserObj* o = map.UserDrawing().NewObject();
        o->Upper = v;
        o->Lower = -v;
        map.UserDrawing().SaveToFile(dir.str() + "d.zlu");
        EXPECT_TRUE(LinesFit(FileText(dir.str() + "d.zlu")));
        TVynMap other;
        other.UserDrawing().LoadFromFile(dir.str() + "d.zlu");
        ASSERT_EQ(other.UserDrawing().Count(), 1);
        EXPECT_EQ(other.UserDrawing().GetObject(0)->Upper, v);
        EXPECT_EQ(other.UserDrawing().GetObject(0)->Lower, -v);

        // A CAD ellipse's aspect.
        ASSERT_GE(map.CadLayer().AddEllipse(1, 2, 0.5, v), 0);
        map.CadLayer().SaveToFile(dir.str() + "c.zlc");
        other.CadLayer().LoadFromFile(dir.str() + "c.zlc");
        ASSERT_EQ(other.CadLayer().Count(), 1);
        EXPECT_EQ(other.CadLayer().GetObject(0)->Aspect, v);
    }
}

// A view's scale as large as a double holds writes and reads back.
TEST(SavedReadsBack, ViewScalesOfAnySizeFitTheirLine) {
    TempDir dir;
    TVynMap map;
    for (const double miles : {1e300, 1e12, 0.5}) {
        map.Views().Clear();
        ASSERT_NE(map.Views().Add(u"far", 1e6, 2e6, miles), nullptr);
        const double written = map.Views().Item(0)->ZoomScale();
        map.Views().SaveToFile(dir.str() + "v.zvw");
        TVynMap back;
        back.Views().LoadFromFile(dir.str() + "v.zvw");
        ASSERT_EQ(back.Views().Count(), 1) << miles;
        EXPECT_DOUBLE_EQ(back.Views().Item(0)->ZoomScale(), written) << miles;
        // A view wider than the whole range is centred on 0; any other keeps its centre.
        EXPECT_EQ(back.Views().Item(0)->CenterX, map.Views().Item(0)->CenterX);
        if (miles < 1) {
            EXPECT_EQ(back.Views().Item(0)->CenterX, 1e6);
        }
    }
}

// A theme name of any length leaves the profile savable and comes back whole.
TEST(SavedReadsBack, ALongThemeNameCostsNothing) {
    TempDir dir;
    for (const std::size_t length : {200u, 248u, 255u, 300u}) {
        TVynMap map;
        Tdwg* t = map.NewTheme();
        t->SetName(std::string(length, 'n'));
        TScopedMessageRecorder boxes;
        ASSERT_TRUE(map.SaveProfile(dir.str() + "long.cfg")) << length;
        EXPECT_TRUE(boxes.boxes.empty());
        TVynMap back;
        Read(back, FileText(dir.str() + "long.cfg"));
        ASSERT_EQ(back.Count(), 1);
        EXPECT_EQ(back.Theme(0)->Name(), t->Name()) << length;
        EXPECT_EQ(Written(back), Written(map));
    }
}

// Coordinates beyond what a micro-degree holds are refused where they come in: by the setters,
// and by the readers of view files, user-drawing files and extents files, which say so.
TEST(SavedReadsBack, CoordinatesBeyondTheMicroDegreeRangeAreRefused) {
    TempDir dir;
    TVynMap map;

    // Setters: refused, the value unchanged.
    TUserObj* o = map.UserDrawing().NewObject();
    ASSERT_TRUE(o->SetX(12.5));
    for (const double bad : {5000.0, -2147.5, 1e308}) {
        EXPECT_FALSE(o->SetX(bad)) << bad;
        EXPECT_FALSE(o->SetY(bad)) << bad;
        EXPECT_EQ(o->X(), 12.5);
        EXPECT_FALSE(map.ZoomCenter(bad, 0)) << bad;
        EXPECT_FALSE(map.View.SetCenter(bad * 1e6, 0)) << bad;
    }
    EXPECT_TRUE(o->SetX(2147.48));
    EXPECT_TRUE(map.ZoomCenter(-2147.48, 0));

    // A views file: refused whole, the list unchanged; in a profile the view is dropped.
    map.Views().Add(u"kept", 0, 0, 10);
    const std::string views = "SCALEMGR\r\nSCALE:near\r\n  X:10\r\n  Y:20\r\n  M:5\r\nEND\r\n"
                              "SCALE:far\r\n  X:5000\r\n  Y:20\r\n  M:5\r\nEND\r\nEND\r\n";
    dir.File("far.zvw", views);
    EXPECT_THROW(map.Views().LoadFromFile(dir.str() + "far.zvw"), EReadError);
    ASSERT_EQ(map.Views().Count(), 1);
    EXPECT_EQ(map.Views().Item(0)->Name, "kept");
    {
        TMemoryStream s(views);
        map.Views().LoadFromStream(s);
        ASSERT_EQ(map.Views().Count(), 1);
        EXPECT_EQ(map.Views().Item(0)->Name, "near");
        EXPECT_EQ(map.Views().DroppedViews(), 1);
    }

    // A user-drawing file: the object beyond the range is not added, and the load says so.
    dir.File("far.zlu", "Object=0\r\n XPos=10\r\n YPos=20\r\nEnd\r\nObject=1\r\n XPos=5000\r\n YPos=20\r\nEnd\r\n");
    TVynMap drawing;
    try {
        drawing.UserDrawing().LoadFromFile(dir.str() + "far.zlu");
        ADD_FAILURE() << "the load did not fail";
    } catch (const EReadError& e) {
        EXPECT_NE(std::string(e.what()).find("1 object"), std::string::npos) << e.what();
    }
    ASSERT_EQ(drawing.UserDrawing().Count(), 1);
    EXPECT_EQ(drawing.UserDrawing().GetObject(0)->X(), 10);
}
