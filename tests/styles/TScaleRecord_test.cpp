#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "styles/TScale.h"
#include "styles/TextLines.h"

using namespace vyn;

namespace {

std::string Written(const TScale& v) {
    TMemoryStream s;
    v.SaveToStream(s);
    return std::string(s.View());
}

// Reads one record from the text; the stream's position afterwards is given back.
std::int64_t Read(TScale& v, const std::string& text) {
    TMemoryStream s(text);
    v.LoadFromStream(s);
    return s.Position();
}

TEST(TScaleRecord, GoldenRecordOfANamedView) {
    TScale v;
    v.Name = "Harbour";
    v.SetCenter(-73.987654e6, -0.5e6);
    v.SetScale(12.5);
    const std::string m = FloatField(v.ZoomScale());
    EXPECT_EQ(m, "12.500000");
    EXPECT_EQ(Written(v), "SCALE:Harbour\r\n  X:-73.987654\r\n  Y:-0.500000\r\n  M:" + m + "\r\nEND\r\n");
}

TEST(TScaleRecord, ReaderTable) {
    struct Case {
        const char* text;
        const char* name;
        double x, y;
        bool zoomKept;
    } cases[] = {
        {"SCALE=Harbour\r\nEND\r\n", "Harbour", 5e6, 6e6, true},
        {"scale:Harbour\r\nx:1\r\nEND\r\n", "Old", 5e6, 6e6, true},  // keys are upper case
        {"SCALE:Harbour\r\nX:abc\r\nEND\r\n", "Harbour", 0, 6e6, true},
        {"SCALE:Only the name\nEND\n", "Only the name", 5e6, 6e6, true},
        {"SCALE:A // part of the name\r\n  X:1.25 // a comment\r\n  Y:-0.000002\r\nEND", "A // part of the name", 1250000, -2, true},
        {"SCALE:Nan\r\n  M:nan\r\nEND\r\n", "Nan", 5e6, 6e6, true},
        {"SCALE:Zero\r\n  M:0\r\nEND\r\n", "Zero", 5e6, 6e6, true},
        {"SCALE:Negative\r\n  M:-4\r\nEND\r\n", "Negative", 5e6, 6e6, true},
        {"SCALE:Huge\r\n  M:1e999\r\n  X:1e999\r\nEND\r\n", "Huge", 0, 6e6, true},  // not a number: 0
        {"SCALE:Scaled\r\n  M:10\r\nEND\r\n", "Scaled", 5e6, 6e6, false},
    };
    for (const auto& c : cases) {
        TScale v;
        v.Name = "Old";
        v.SetCenter(5e6, 6e6);
        const double zoom = v.Zoom;
        Read(v, c.text);
        EXPECT_EQ(v.Name, c.name) << c.text;
        EXPECT_EQ(v.CenterX, c.x) << c.text;
        EXPECT_EQ(v.CenterY, c.y) << c.text;
        EXPECT_TRUE(std::isfinite(v.Zoom) && v.Zoom > 0) << c.text;
        EXPECT_EQ(v.Zoom == zoom, c.zoomKept) << c.text;
    }
}

TEST(TScaleRecord, ARecordWithoutEndReadsOnToTheNextEnd) {
    TScale v;
    const std::string text = "SCALE:First\r\n  X:1\r\nSCALE:Second\r\n  Y:2\r\nEND\r\nSCALE:Third\r\n";
    const std::int64_t at = Read(v, text);
    EXPECT_EQ(v.Name, "Second");
    EXPECT_EQ(v.CenterX, 1e6);
    EXPECT_EQ(v.CenterY, 2e6);
    EXPECT_EQ(at, std::int64_t(text.find("END") + 4));  // the CR of the END line consumed
}

TEST(TScaleRecord, RoundTripKeepsNameCentreAndZoom) {
    TScale v;
    v.Name = "Pier 4";
    v.SetCenter(-122.419416e6, 37.774929e6);
    v.SetScale(3.0);
    TScale back;
    Read(back, Written(v));
    EXPECT_EQ(back.Name, v.Name);
    EXPECT_EQ(back.CenterX, v.CenterX);
    EXPECT_EQ(back.CenterY, v.CenterY);
    // The scale written is the one SetScale turns back into this zoom: no zooming in at each save.
    EXPECT_NEAR(back.Zoom / v.Zoom, 1.0, 1e-6);
    EXPECT_NEAR(v.ZoomScale() / v.GetScale(), 3965.0 / 3960.0, 1e-4);
    TScale again;
    Read(again, Written(back));
    EXPECT_EQ(Written(again), Written(back));
}

TEST(TScaleRecord, NamesWithLineBreaksOrCommentsReadBackAsOneRecord) {
    using namespace std::string_literals;
    struct Case {
        std::string name;
        std::string stored;
    } cases[] = {
        {"Evil\r\n  M:0.000001\r\nEND", "Evil    M:0.000001  END"},
        {"http://harbour", "http://harbour"},
        {"  padded  ", "padded"},
        {"tab\there\0nul"s, "tab here nul"},
    };
    for (const auto& c : cases) {
        TScale v;
        v.Name = c.name;
        v.SetCenter(1e6, 2e6);
        v.SetScale(10);
        const std::string text = Written(v);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << c.stored;
        TScale back;
        back.SetCenter(7, 7);
        Read(back, text + "SCALE:Next\r\nEND\r\n");
        EXPECT_EQ(back.Name, c.stored);
        EXPECT_EQ(back.CenterX, 1e6);
        EXPECT_EQ(back.CenterY, 2e6);
        // The stored form is stable: written again it reads back the same.
        TScale again;
        Read(again, Written(back));
        EXPECT_EQ(again.Name, c.stored);
    }
}

TEST(TScaleRecord, ANameIsCutToFiftyCharacters) {
    TScale v;
    v.Name = std::string(60, 'n');
    TScale back;
    Read(back, Written(v));
    EXPECT_EQ(back.Name, std::string(50, 'n'));
}

// A centre no micro-degree holds never reaches the view, so no record holds one; a record that
// names one is refused.
TEST(TScaleRecord, ACentreBeyondTheMicroDegreeRangeIsRefused) {
    TScale v;
    EXPECT_FALSE(v.SetCenter(1e300, 0));
    EXPECT_FALSE(v.SetCenter(0, -2147483647.0));
    // Inside the range the centre is taken, brought in only as far as the view's half width.
    EXPECT_TRUE(v.SetCenter(2147483646.0, -2147483646.0));
    EXPECT_EQ(v.CenterX, 2147483647.0 - v.ViewW / v.Zoom / 2);
    EXPECT_TRUE(v.SetCenter(2000000000.0, -2000000000.0));
    EXPECT_EQ(v.CenterX, 2000000000.0);
    TMemoryStream s;
    v.SaveToStream(s);
    TScale back;
    s.SetPosition(0);
    EXPECT_TRUE(back.LoadFromStream(s));
    EXPECT_EQ(back.CenterX, v.CenterX);
    TMemoryStream far(std::string("SCALE:far\r\n  X:2147.483647\r\n  Y:1\r\nEND\r\n"));
    TScale refused;
    EXPECT_FALSE(refused.LoadFromStream(far));
    EXPECT_EQ(refused.CenterX, 0);
    EXPECT_EQ(refused.CenterY, 1000000);
}

// A centre line after the scale line gives the view the same lines in the usual order give: the
// view is brought inside the micro-degree range once it is read whole.
TEST(TScaleRecord, TheOrderOfItsLinesDoesNotChangeTheViewRead) {
    for (const char* miles : {"40500000", "12", "0.5"}) {
        SCOPED_TRACE(miles);
        const std::string m = std::string("  M:") + miles + "\r\n";
        TMemoryStream usual(std::string("SCALE:v\r\n  X:50\r\n  Y:55\r\n") + m + "END\r\n");
        TMemoryStream late(std::string("SCALE:v\r\n  X:50\r\n") + m + "  Y:55\r\nEND\r\n");
        TScale a, b;
        EXPECT_TRUE(a.LoadFromStream(usual));
        EXPECT_TRUE(b.LoadFromStream(late));
        EXPECT_EQ(a.CenterX, b.CenterX);
        EXPECT_EQ(a.CenterY, b.CenterY);
        EXPECT_EQ(a.Zoom, b.Zoom);
    }
}

}  // namespace
