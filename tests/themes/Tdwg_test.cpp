/*
 * Unit tests for the Tdwg map theme: its defaults and style list, its object store, geometry
 * conversion, file loading and connecting through readers registered per file extension, raster
 * handling and attribute lookups. TestHost plays the owning map, recording cursor swaps and
 * removals and mapping coordinates by dividing by 1000. A small ".TPT" text format, read by
 * LoadTpt and scanned by ConnectTpt, is registered globally for each ThemeFiles test through
 * ScopedReader. ScopedRasterOpener installs a fake raster in the same way, and TestSource stands
 * in for a MID link or a table with a chosen numbering base. Every registration is process-wide
 * and is restored by a destructor, so scopes must unwind in reverse order of construction.
 */
#include "themes/Tdwg.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/msgbox.h"
#include "styles/TXstream.h"

using namespace vyn;

namespace {

// The extents of a theme with no objects: ConnectTpt folds min and max into it, and tests compare
// against it to show that nothing was added.
constexpr TMicroExtents kEmpty = TMicroExtents::Empty();

// ---- Test doubles ---------------------------------------------------------------------------------

class TestHost : public IThemeHost {
public:
    // Zero means no maximum scale: FreshThemeDefaults shows 1200 becoming Upper, while 0 leaves
    // Upper at 5000.
    double maxscale = 0;
    TCursor cursor = crDefault;
    std::vector<TCursor> shown;  // every cursor the theme asked for, in order
    std::vector<Tdwg*> removed;

    double Maxscale() const override { return maxscale; }
    std::int32_t Tolerance() const override { return 4; }
    double PixelSize() const override { return 1000; }
    // Divides by the 1000 reported by PixelSize and flips Y, so (5000, -7000) maps to (5, 7), the
    // values OwnerServicesAndTheirAbsence checks.
    void MapToScreenInt(std::int32_t X, std::int32_t Y, std::int32_t& x, std::int32_t& y) const override {
        x = X / 1000;
        y = -Y / 1000;
    }
    // The prefixes show that a path really went through the host rather than being returned
    // unchanged.
    AnsiString MakeRelativePath(std::string_view name) const override { return "rel:" + AnsiString(name); }
    AnsiString MakeAbsolutePath(std::string_view name) const override { return "abs:" + AnsiString(name); }
    void RemoveTheme(Tdwg* theme) override { removed.push_back(theme); }
    // Returns the previous cursor, as a swap should, so the theme can put it back; LoadFile is
    // expected to show crHourGlass and then crDefault.
    TCursor SwapScreenCursor(TCursor c) override {
        shown.push_back(c);
        return std::exchange(cursor, c);
    }
};

// A tiny test format, ".TPT": each line holds the X, Y pairs (micro-degrees) of one object — one
// pair a point set, more a polyline of one part. Any other line is damage: the reader raises.
std::vector<TIntPoint> ParseLine(const AnsiString& line) {
    // Reads whole numbers until extraction fails; trailing whitespace such as a carriage return is
    // skipped, so "1 2\r" parses as one pair.
    std::istringstream in(line);
    std::vector<std::int64_t> v;
    std::int64_t x;
    while (in >> x) v.push_back(x);
    // Not being at eof means extraction stopped on text that is not a number, as with "this is not
    // a coordinate"; an empty line or an odd count of numbers is refused too.
    if (!in.eof() || v.empty() || v.size() % 2) throw EReadError("damaged line: " + line);
    std::vector<TIntPoint> points;
    // Pairs become points in order: "-5 7 3 -4" gives (-5, 7) and (3, -4).
    for (std::size_t i = 0; i < v.size(); i += 2) points.push_back({std::int32_t(v[i]), std::int32_t(v[i + 1])});
    return points;
}

struct ReaderLog {
    int loads = 0;
    int connects = 0;
    std::vector<AnsiString> names;  // the file names the reader was called with
};

// Reads every line into the theme's store, raising EReadError through ParseLine at the first
// damaged line, so objects read before it stay in the theme.
bool LoadTpt(Tdwg& theme, std::string_view name) {
    TXstream in(name, fmOpenRead | fmShareDenyNone);
    // The loop continues while bytes remain or the last line read held text, so a final line
    // without a newline is still parsed, and the empty read at the end stops it.
    for (AnsiString line = in.ReadLine(); in.GetPosition() < in.GetSize() || !line.empty(); line = in.ReadLine()) {
        const std::vector<TIntPoint> points = ParseLine(line);
        const std::int32_t n = std::int32_t(points.size());
        // One point makes a point set, more make a one-part polyline; when the store refuses an
        // object, reading stops but the load still reports success.
        if (!(n == 1 ? theme.AddPoints(points) : theme.AddPolyline(points, std::vector<std::int32_t>{n})))
            break;
    }
    return true;
}

// Scans the file without storing any object: it only works out the bounding box and the object
// count, then marks the theme connected.
bool ConnectTpt(Tdwg& theme, std::string_view name) {
    TXstream in(name, fmOpenRead | fmShareDenyNone);
    TMicroExtents box = kEmpty;
    std::int32_t count = 0;
    for (AnsiString line = in.ReadLine(); in.GetPosition() < in.GetSize() || !line.empty(); line = in.ReadLine()) {
        for (const TIntPoint& p : ParseLine(line)) {
            // For "1 2\n-3 9 4 4\n" this gives Xmin -3, Ymin 2, Xmax 4, Ymax 9 and a count of 2,
            // as ConnectFile expects.
            box.Xmin = std::min(box.Xmin, p.X), box.Xmax = std::max(box.Xmax, p.X);
            box.Ymin = std::min(box.Ymin, p.Y), box.Ymax = std::max(box.Ymax, p.Y);
        }
        // One line is one object, whatever number of points it has.
        ++count;
    }
    // Nothing is assigned until the whole file has been scanned, so a damaged line leaves Count
    // and Extents as they were.
    theme.Extents = box;
    theme.Count = count;
    theme.SetConnected(true);
    return true;
}

// Registers a reader for the lifetime of the scope and puts the previous one back.
class ScopedReader {
public:
    // ext_ is declared before previous_, so it is initialised first and can be used here; the
    // reader that was registered before is kept for the destructor.
    ScopedReader(std::string ext, TThemeReader reader) : ext_(std::move(ext)), previous_(RegisterThemeReader(ext_, std::move(reader))) {}
    // Puts the earlier reader back, so a reader registered in a test body is undone before the
    // fixture's own one.
    ~ScopedReader() { RegisterThemeReader(ext_, std::move(previous_)); }
    // Copies are deleted so that the earlier reader is restored exactly once.
    ScopedReader(const ScopedReader&) = delete;
    ScopedReader& operator=(const ScopedReader&) = delete;

private:
    std::string ext_;
    TThemeReader previous_;
};

// The ".TPT" reader, counting its calls.
TThemeReader CountingTpt(ReaderLog& log) {
    // Both lambdas hold the log by reference, so the log must outlive the registration; in
    // ThemeFiles the log is declared before tpt and is therefore destroyed after it.
    return {[&log](Tdwg& t, std::string_view n) {
                ++log.loads;
                log.names.emplace_back(n);
                return LoadTpt(t, n);
            },
            [&log](Tdwg& t, std::string_view n) {
                ++log.connects;
                log.names.emplace_back(n);
                return ConnectTpt(t, n);
            }};
}

// Records every call the fake raster and opener receive, so tests can check the in-memory flag at
// opening, each SetInMemory change, extent loads and saved images.
struct RasterLog {
    int opened = 0;
    std::vector<bool> openedInMemory;
    std::vector<bool> inMemoryCalls;
    int extentsLoads = 0;
    std::vector<AnsiString> saved;
};

// A raster whose extents stay zero until LoadExtents copies in the preset zix value, which lets
// tests see whether the theme asked for the extents file.
class TestRaster : public IThemeRaster {
public:
    TestRaster(RasterLog& log, TMicroExtents zix) : log_(log), zix_(zix) {}
    void SetInMemory(bool inMemory) override { log_.inMemoryCalls.push_back(inMemory); }
    void LoadExtents() override {
        ++log_.extentsLoads;
        extents_ = zix_;
    }
    TMicroExtents GetExtents() const override { return extents_; }
    void SaveImage(std::string_view name) override { log_.saved.emplace_back(name); }

private:
    RasterLog& log_;
    TMicroExtents zix_;
    TMicroExtents extents_{};
};

class ScopedRasterOpener {
public:
    // Same pattern as ScopedReader, but for the single raster opener: the previous opener is put
    // back in the destructor.
    explicit ScopedRasterOpener(TRasterOpener opener) : previous_(RegisterRasterOpener(std::move(opener))) {}
    ~ScopedRasterOpener() { RegisterRasterOpener(std::move(previous_)); }
    ScopedRasterOpener(const ScopedRasterOpener&) = delete;
    ScopedRasterOpener& operator=(const ScopedRasterOpener&) = delete;

private:
    TRasterOpener previous_;
};

TRasterOpener TestOpener(RasterLog& log, TMicroExtents zix) {
    // The log is captured by reference and the extents by value; each call counts itself and gives
    // a fresh TestRaster.
    return [&log, zix](std::string_view, bool inMemory) -> std::unique_ptr<IThemeRaster> {
        ++log.opened;
        log.openedInMemory.push_back(inMemory);
        return std::make_unique<TestRaster>(log, zix);
    };
}

// An attribute source over a few records, numbered from `base` as a MID link (0) or a table (1)
// numbers its records and fields; it records the numbers it was asked for.
class TestSource : public IAttributeSource {
public:
    // The evaluator reads field values by index from the current record, and a name lookup returns
    // the field's position counted from 1, or 0 when no field has that name.
    explicit TestSource(std::int32_t base) : base_(base) {
        eval_.OnGetValue = [this](std::int32_t i, AnsiString& text) { text = FieldValue(i); };
        eval_.OnLookup = [this](const AnsiString& name) {
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i] == name) return std::int32_t(i + 1);
            return 0;
        };
    }

    std::vector<AnsiString> names{"ID", "NAME"};
    std::vector<char> types{'I', 'C'};
    std::vector<std::int32_t> widths{4, 20};
    std::vector<std::vector<AnsiString>> records{{"12", "Smith"}, {"7", "Jones"}, {"3", "Brown"}};
    std::vector<std::int32_t> selected;
    std::vector<std::int32_t> askedFields;

    void SelectRecord(std::int32_t r) override {
        selected.push_back(r);
        // A 64-bit subtraction, so a record number near the int32 limits cannot overflow; with
        // base 1, record 3 becomes index 2.
        current_ = std::int64_t(r) - base_;
    }
    std::int32_t FieldCount() override { return std::int32_t(names.size()); }
    AnsiString FieldName(std::int32_t f) override {
        const std::int64_t i = Field(f);
        return i < 0 ? AnsiString("?") : names[std::size_t(i)];
    }
    char FieldType(std::int32_t f) override {
        const std::int64_t i = Field(f);
        return i < 0 ? char(0) : types[std::size_t(i)];
    }
    std::int32_t FieldWidth(std::int32_t f) override {
        const std::int64_t i = Field(f);
        return i < 0 ? 0 : widths[std::size_t(i)];
    }
    AnsiString FieldValue(std::int32_t i) override {
        // A record outside the list reads as empty text, which is what GotoRecord with the int32
        // maximum expects.
        if (current_ < 0 || current_ >= std::int64_t(records.size())) return {};
        const auto& rec = records[std::size_t(current_)];
        return i < 0 || std::size_t(i) >= rec.size() ? AnsiString() : rec[std::size_t(i)];
    }
    TEvalCode Compile(std::string_view expression) override { return eval_.Compile(expression); }
    TEvalValue Evaluate(std::string_view code) override {
        // The evaluator is told the current index before each evaluation, so expressions read the
        // selected record.
        eval_.Rec = std::int32_t(current_);
        return eval_.Evaluate(code);
    }

private:
    // Logs the raw field number before translating it, so tests can see which number the theme
    // passed; -1 marks a field that does not exist.
    std::int64_t Field(std::int32_t f) {
        askedFields.push_back(f);
        const std::int64_t i = std::int64_t(f) - base_;
        // With base 1, field 1 becomes index 0 ("ID") and field 3 gives -1; the callers turn -1
        // into "?", 0 and 0.
        return i >= 0 && i < std::int64_t(names.size()) ? i : -1;
    }

    std::int32_t base_;
    std::int64_t current_ = -1;
    Teval eval_;
};

// A directory of data files for one test.
class ThemeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place; a failed ASSERT in SetUp ends the test
        // before anything uses dir.
        char tmpl[] = "/tmp/vyn_theme_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Creates any missing folders and returns the full path; writing the same name again replaces
    // the bytes, which is how a test mends a damaged file.
    std::string Write(const std::string& rel, const std::string& bytes) {
        const std::filesystem::path p = dir + "/" + rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    std::string dir;
    TestHost host;
    ReaderLog log;
    // Each test gets the counting .TPT reader; as the last member it is destroyed first, restoring
    // the registry while the log still exists.
    ScopedReader tpt{".TPT", CountingTpt(log)};
};

// Copies the object's views into vectors so that EXPECT_EQ can compare and print them.
std::vector<std::int32_t> Lengths(const TDwgObject& o) { return {o.Lengths().begin(), o.Lengths().end()}; }
std::vector<TIntPoint> Points(const TDwgObject& o) { return {o.Points().begin(), o.Points().end()}; }

// ---- Creation and properties ------------------------------------------------------------------

TEST(Tdwg, FreshThemeDefaults) {
    TestHost host;
    // A nonzero host Maxscale becomes the theme's Upper scale limit.
    host.maxscale = 1200;
    Tdwg t(&host);
    EXPECT_EQ(t.Owner(), &host);
    EXPECT_TRUE(t.Visible);
    EXPECT_TRUE(t.Enabled);
    EXPECT_FALSE(t.Loaded());
    EXPECT_FALSE(t.Connect());
    EXPECT_FALSE(t.Busy());
    EXPECT_FALSE(t.LoadFailed());
    EXPECT_EQ(t.Lower, 0);
    EXPECT_EQ(t.Upper, 1200);
    EXPECT_EQ(t.Count, 0);
    EXPECT_EQ(t.SourceKind, 0);
    EXPECT_EQ(t.Extents, kEmpty);
    // A fresh theme already has style 0, owned by the theme.
    EXPECT_EQ(t.StyleCount(), 1);
    EXPECT_EQ(t.GetStyle(0)->Owner, &t);
    EXPECT_TRUE(t.Name().empty());
    ASSERT_NE(t.Artist, nullptr);
    EXPECT_EQ(t.Artist->GetDC(), HDC(0));
}

TEST(Tdwg, UpperIs5000WithoutAMaximumScale) {
    TestHost host;
    // Both a zero maximum scale and a missing host give the 5000 default.
    EXPECT_EQ(Tdwg(&host).Upper, 5000);
    EXPECT_EQ(Tdwg(nullptr).Upper, 5000);
}

TEST(Tdwg, NameKeeps255Characters) {
    Tdwg t(nullptr);
    // Longer names are cut to 255 characters, not refused.
    t.SetName(std::string(300, 'n'));
    EXPECT_EQ(t.Name(), std::string(255, 'n'));
}

TEST(Tdwg, OwnerServicesAndTheirAbsence) {
    TestHost host;
    Tdwg t(&host);
    EXPECT_EQ(t.MakeRelativePath("a.shp"), "rel:a.shp");
    EXPECT_EQ(t.ResolvePath("a.shp"), "abs:a.shp");
    std::int32_t x = -1, y = -1;
    // The host maps (5000, -7000) to (5, 7), and MapToScreen reports success.
    EXPECT_TRUE(t.MapToScreen(5000, -7000, x, y));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 7);
    t.RemoveFromMap();
    EXPECT_EQ(host.removed, std::vector<Tdwg*>{&t});

    // With no host, paths come back unchanged, MapToScreen returns false without writing its
    // outputs, and RemoveFromMap does nothing.
    Tdwg lone(nullptr);
    EXPECT_EQ(lone.MakeRelativePath(".\\DATA\\A.SHP"), ".\\DATA\\A.SHP");
    EXPECT_EQ(lone.ResolvePath(".\\DATA\\A.SHP"), ".\\DATA\\A.SHP");
    x = y = -1;
    EXPECT_FALSE(lone.MapToScreen(5000, 5000, x, y));
    EXPECT_EQ(x, -1);
    lone.RemoveFromMap();  // nothing to ask
}

// ---- Styles -------------------------------------------------------------------------------------

TEST(Tdwg, AddStyleStopsAt256) {
    Tdwg t(nullptr);
    // The count starts at 1 because style 0 already exists, so the loop brings the list to
    // kMaxThemeStyles, which the next check shows is 256.
    for (int i = 1; i < kMaxThemeStyles; ++i) ASSERT_NE(t.AddStyle(), nullptr) << i;
    EXPECT_EQ(t.StyleCount(), 256);
    EXPECT_EQ(t.AddStyle(), nullptr);
    EXPECT_EQ(t.StyleCount(), 256);
    // A style's ID is its position in the list.
    EXPECT_EQ(t.GetStyle(255)->ID(), 255);
    EXPECT_EQ(t.GetStyle(255)->Owner, &t);
    EXPECT_EQ(t.GetStyle(256), nullptr);
    EXPECT_EQ(t.GetStyle(-1), nullptr);
}

TEST(Tdwg, StyleZeroAlwaysExists) {
    Tdwg t(nullptr);
    // Deleting the only style leaves it in place, so the default mark and font still come from
    // style 0.
    t.DeleteStyle(0);
    ASSERT_EQ(t.StyleCount(), 1);
    EXPECT_EQ(t.DefaultMark(), t.GetStyle(0)->Mark());
    EXPECT_EQ(t.DefaultFont(), t.GetStyle(0)->Font());

    t.AddStyle()->SetName("second");
    t.DeleteStyle(0);  // with two, the first goes and the second becomes style 0
    ASSERT_EQ(t.StyleCount(), 1);
    EXPECT_EQ(t.GetStyle(0)->Name(), "second");
    EXPECT_EQ(t.GetStyle(0)->ID(), 0);

    t.AddStyle();
    t.AddStyle();
    // ResetStyles goes back to a single fresh style, not to the one that was renamed.
    t.ResetStyles();
    EXPECT_EQ(t.StyleCount(), 1);
    EXPECT_NE(t.GetStyle(0)->Name(), "second");
}

// ---- Store --------------------------------------------------------------------------------------

TEST(TdwgStore, BlockSizesAndBoundsPerKind) {
    Tdwg t(nullptr);
    const std::vector<TIntPoint> pts{{5, -1}, {-3, 4}, {2, 9}, {7, 0}, {1, 1}};

    const TDwgObject* p = t.AddPoints(std::span(pts).first(3));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Kind(), kDwgPoints);
    // A point set is a 4-byte header plus 8 bytes per point: 4 + 8 × 3 = 28.
    EXPECT_EQ(p->Size(), 4 + 8 * 3);
    EXPECT_EQ(Points(*p), std::vector<TIntPoint>(pts.begin(), pts.begin() + 3));
    EXPECT_TRUE(p->Lengths().empty());
    EXPECT_EQ(p->Bounds, (TMicroExtents{-3, -1, 5, 9}));

    const std::vector<std::int32_t> lengths{2, 3};
    const TDwgObject* l = t.AddPolyline(pts, lengths);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Kind(), kDwgPolyline);
    // A polyline adds 4 bytes per part: 4 + 4 × 2 + 8 × 5 = 52.
    EXPECT_EQ(l->Size(), 4 + 4 * 2 + 8 * 5);
    EXPECT_EQ(Lengths(*l), lengths);
    EXPECT_EQ(Points(*l), pts);
    EXPECT_EQ(l->Bounds, (TMicroExtents{-3, -1, 7, 9}));

    const std::vector<TIntPoint> ring{{0, 0}, {10, 0}, {10, 10}, {99, 99}};  // the last point is not the object's
    // The part list takes only its 3 points, so (99, 99) is neither stored nor counted in the
    // bounds.
    const TDwgObject* r = t.AddRegion(ring, std::vector<std::int32_t>{3});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Kind(), kDwgRegion);
    EXPECT_EQ(r->Size(), 4 + 4 + 8 * 3);
    EXPECT_EQ(Points(*r), std::vector<TIntPoint>(ring.begin(), ring.begin() + 3));
    EXPECT_EQ(r->Bounds, (TMicroExtents{0, 0, 10, 10}));

    const TDwgObject* x = t.AddText("\"MAIN ST\"", -74000000, 40000000, -73000000, 41000000);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->Kind(), kDwgText);
    // A text is a fixed 21 bytes plus one byte per character, and the quoted name has 9.
    EXPECT_EQ(x->Size(), 21 + 9);
    EXPECT_EQ(x->Text(), "\"MAIN ST\"");
    EXPECT_EQ(x->TextRect(), (TMicroExtents{-74000000, 40000000, -73000000, 41000000}));
    EXPECT_EQ(x->Bounds, x->TextRect());
    // Read as a part list, a text has none.
    EXPECT_TRUE(x->Lengths().empty());
    EXPECT_TRUE(x->Points().empty());

    // All four kinds count as objects, and the theme extents join the text rectangle with the
    // point bounds.
    EXPECT_EQ(t.Count, 4);
    EXPECT_EQ(t.Extents, (TMicroExtents{-74000000, -1, 10, 41000000}));
}

TEST(TdwgStore, TextIsCutTo255Characters) {
    Tdwg t(nullptr);
    const TDwgObject* x = t.AddText(std::string(300, 'T'), 0, 0, 1, 1);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->Text(), std::string(255, 'T'));
    EXPECT_EQ(x->Size(), 21 + 255);
}

TEST(TdwgStore, PartListsThatDoNotFitThePointsAreRefused) {
    Tdwg t(nullptr);
    const std::vector<TIntPoint> pts{{1, 1}, {2, 2}, {3, 3}};
    // Part lists whose sum is not the point count: too many, too few, a negative length, and a sum
    // that would overflow int32.
    const std::vector<std::vector<std::int32_t>> bad{{2, 2}, {4}, {-1, 4}, {std::numeric_limits<std::int32_t>::max(), 2}};
    for (const auto& lengths : bad) {
        EXPECT_EQ(t.AddPolyline(pts, lengths), nullptr);
        EXPECT_EQ(t.AddRegion(pts, lengths), nullptr);
    }
    // A refused object leaves no trace in either the count or the extents.
    EXPECT_EQ(t.Count, 0);
    EXPECT_EQ(t.Extents, kEmpty);
}

TEST(TdwgStore, ObjectsWithoutPointsLeaveTheExtents) {
    Tdwg t(nullptr);
    const TDwgObject* p = t.AddPoints({});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Bounds, kEmpty);
    const TDwgObject* l = t.AddPolyline({}, std::vector<std::int32_t>{0, 0});
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(Lengths(*l), (std::vector<std::int32_t>{0, 0}));
    // With no points and no parts, a region is only its 4-byte header.
    EXPECT_EQ(t.AddRegion({}, {})->Size(), 4);
    EXPECT_EQ(t.Count, 3);
    EXPECT_EQ(t.Extents, kEmpty);
}

TEST(TdwgStore, TheThousandAndFirstObjectGrowsTheStoreTo2000) {
    Tdwg t(nullptr);
    const TIntPoint p{1, 2};
    // The store starts at 1000 entries and doubles when the 1001st object arrives.
    for (int i = 0; i < 1000; ++i) ASSERT_NE(t.AddPoints({&p, 1}), nullptr);
    EXPECT_EQ(t.Capacity(), 1000);
    t.AddPoints({&p, 1});
    EXPECT_EQ(t.Capacity(), 2000);
    EXPECT_EQ(t.Count, 1001);
    // Objects are numbered from 0, so index 1001 is one past the last.
    EXPECT_EQ(t.Object(1001), nullptr);
}

TEST(TdwgStore, DropLastClearsItsEntryAndKeepsTheExtents) {
    Tdwg t(nullptr);
    const TIntPoint a{0, 0}, far{50, 60};
    t.AddPoints({&a, 1});
    t.AddPoints({&far, 1});
    // DropLast takes back the count but not the extents, which still include the dropped far
    // point.
    t.DropLast();
    EXPECT_EQ(t.Count, 1);
    EXPECT_EQ(t.Extents, (TMicroExtents{0, 0, 50, 60}));
    // The freed entry holds nothing: counting it again finds an empty record, not a freed block.
    t.Count = 2;
    ASSERT_NE(t.Object(1), nullptr);
    EXPECT_FALSE(t.Object(1)->HasGeometry());
    EXPECT_TRUE(t.Object(1)->Points().empty());
    t.Count = 1;

    t.DropLast();
    t.DropLast();  // nothing left to take back
    EXPECT_EQ(t.Count, 0);
    // Clear after repeated drops must release each block once.
    t.Clear();  // frees the whole capacity: no block is freed twice
}

TEST(TdwgStore, ConnectedThemesFillTheScratchRecord) {
    Tdwg t(nullptr);
    // A connected theme keeps no store: added objects are written into ScratchRecord, Count keeps
    // the scan's value, and no capacity is allocated.
    t.SetConnected(true);
    t.Count = 42;  // what a scan found
    const std::vector<TIntPoint> pts{{1, 2}, {3, 4}};
    TDwgObject* r = t.AddPolyline(pts, std::vector<std::int32_t>{2});
    EXPECT_EQ(r, &t.ScratchRecord);
    EXPECT_EQ(t.Count, 42);
    EXPECT_EQ(t.Capacity(), 0);
    EXPECT_EQ(Points(*r), pts);
    t.DropLast();
    EXPECT_FALSE(t.ScratchRecord.HasGeometry());
    EXPECT_EQ(t.Count, 42);
}

TEST(TdwgStore, TryGetMemBounds) {
    struct Case {
        std::int64_t size;
        bool block;
    };
    // Sizes from 1 up to the int32 maximum give a zeroed block; zero, negative and larger sizes
    // give null.
    for (const Case c : {Case{-1, false}, Case{0, false}, Case{1, true}, Case{4, true},
                         Case{std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1, false},
                         Case{std::numeric_limits<std::int64_t>::max(), false}}) {
        const TGeometryBlock b = Tdwg::TryGetMem(c.size);
        EXPECT_EQ(b != nullptr, c.block) << c.size;
        if (b) {
            EXPECT_EQ(*static_cast<const char*>(b.get()), 0);
        }
    }
}

TEST(TdwgStore, StoreReadsObjectsFromTheScratchTable) {
    Tdwg t(nullptr);
    constexpr std::int32_t kLimit = 100000;
    // The table is given 10 more points than kLimit; once Cut succeeds, the region built from it
    // holds exactly kLimit points.
    auto table = std::make_unique<TScratchTable>(kLimit, 10);
    table->BeginPart();
    for (std::int32_t k = 0; k < kLimit + 10; ++k) table->AddPoint(k, k);
    ASSERT_TRUE(table->Cut());
    const TDwgObject* r = t.AddRegion(table->Points(), table->Lengths());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Points().size(), std::size_t(kLimit));
    EXPECT_EQ(r->Bounds, (TMicroExtents{0, 0, kLimit - 1, kLimit - 1}));
}

// ---- Geometry for automation ------------------------------------------------------------------

TEST(TdwgGeometry, PointSetIsOnePartInDegrees) {
    Tdwg t(nullptr);
    const std::vector<TIntPoint> pts{{-73500000, 40250000}, {1, -2}, {0, 0}};
    t.AddPoints(pts)->Style = 3;
    // Coordinates come back in degrees, one millionth of the stored value: -73500000 becomes -73.5
    // and -2 becomes -0.000002.
    const TxObject o = t.GetObjectGeometry(0);
    EXPECT_EQ(o.index, 0);
    EXPECT_EQ(o.StyleNum, 3);
    EXPECT_EQ(o.Tp, kDwgPoints);
    // A point set is reported as a single part that holds all of its points.
    ASSERT_EQ(o.Num, 1);
    EXPECT_EQ(o.Counts[0], 3);
    EXPECT_DOUBLE_EQ(o.Points[0].x, -73.5);
    EXPECT_DOUBLE_EQ(o.Points[0].y, 40.25);
    EXPECT_DOUBLE_EQ(o.Points[1].y, -0.000002);
}

TEST(TdwgGeometry, PartsAndTexts) {
    Tdwg t(nullptr);
    const std::vector<TIntPoint> pts{{1000000, 0}, {2000000, 0}, {0, 3000000}};
    // The region's part list {1, 2} comes back unchanged as Counts, and the third point's 3000000
    // becomes 3.0.
    t.AddRegion(pts, std::vector<std::int32_t>{1, 2});
    t.AddText("ABC", 0, 0, 5, 5);
    TxObject o = t.GetObjectGeometry(0);
    EXPECT_EQ(o.Tp, kDwgRegion);
    ASSERT_EQ(o.Num, 2);
    EXPECT_EQ(o.Counts[0], 1);
    EXPECT_EQ(o.Counts[1], 2);
    EXPECT_DOUBLE_EQ(o.Points[2].y, 3.0);

    // A text has no geometry here: no parts and null arrays, although index and type are filled
    // in.
    o = t.GetObjectGeometry(1);
    EXPECT_EQ(o.index, 1);
    EXPECT_EQ(o.Tp, kDwgText);
    EXPECT_EQ(o.Num, 0);
    EXPECT_EQ(o.Points, nullptr);
    EXPECT_EQ(o.Counts, nullptr);
}

TEST(TdwgGeometry, ZerosForIndexesWithoutARecord) {
    const auto isZero = [](const TxObject& o) {
        return o.index == 0 && o.StyleNum == 0 && o.Points == nullptr && o.Counts == nullptr && o.Num == 0 && o.Tp == 0;
    };
    Tdwg t(nullptr);
    const TIntPoint p{1, 1};
    t.AddPoints({&p, 1});
    t.AddPoints({&p, 1});
    t.DropLast();
    // Any index outside 0 to Count - 1, including the dropped object's index 1 and both int32
    // limits, gives an all-zero result.
    for (const std::int32_t i : {-1, 1, 2, 999, 1000, std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::min()})
        EXPECT_TRUE(isZero(t.GetObjectGeometry(i))) << i;
    EXPECT_FALSE(isZero(t.GetObjectGeometry(0)));

    Tdwg connected(nullptr);
    connected.SetConnected(true);
    connected.Count = 10;
    // A connected theme has no store objects, so every index reads as zero, even those below the
    // scanned Count.
    connected.AddPoints({&p, 1});  // the scratch record, not an object of the store
    for (const std::int32_t i : {0, 1, 9}) EXPECT_TRUE(isZero(connected.GetObjectGeometry(i))) << i;
}

// ---- File names and idempotence ---------------------------------------------------------------

TEST_F(ThemeFiles, SetFileNameClearsOnlyForANewName) {
    Tdwg t(&host);
    // The name is the file's stem and the extension is kept upper-case with its dot.
    t.SetFileName(dir + "/Roads.tpt");
    EXPECT_EQ(t.Name(), "Roads");
    EXPECT_EQ(t.FileExt(), ".TPT");
    EXPECT_EQ(t.FileName(), dir + "/Roads.tpt");  // as given: upper case only for comparisons
    t.AddStyle();
    const TIntPoint p{1, 1};
    t.AddPoints({&p, 1});

    // Giving the same name again clears nothing, so the added style and object stay.
    t.SetFileName(dir + "/Roads.tpt");
    EXPECT_EQ(t.StyleCount(), 2);
    EXPECT_EQ(t.Count, 1);

    // Backslashes also separate folders; a different name resets styles and objects but leaves the
    // extents as they were.
    t.SetFileName(dir + "\\sub\\Rivers.Tpt");
    EXPECT_EQ(t.Name(), "Rivers");
    EXPECT_EQ(t.StyleCount(), 1);
    EXPECT_EQ(t.Count, 0);
    EXPECT_EQ(t.Extents, (TMicroExtents{1, 1, 1, 1}));  // extents survive a new name
}

TEST_F(ThemeFiles, SetFileNameOfAMifDropsTheMidLink) {
    Tdwg t(nullptr);
    // Only a .MIF name drops the MID link; a .SHP name keeps it, and the table is kept in both
    // cases.
    t.MidLink = std::make_unique<TestSource>(0);
    t.Table = std::make_unique<TestSource>(1);
    t.SetFileName("a.shp");
    EXPECT_NE(t.MidLink, nullptr);
    t.SetFileName("b.MIF");
    EXPECT_EQ(t.MidLink, nullptr);
    EXPECT_NE(t.Table, nullptr);
}

TEST_F(ThemeFiles, LoadFileReadsThroughTheReaderOfItsExtension) {
    // Windows line ends are accepted; the extents set beforehand and the connected flag are
    // replaced by the load.
    const std::string file = Write("roads.tpt", "1 2\r\n-5 7 3 -4\r\n");
    Tdwg t(&host);
    t.Extents = {0, 0, 1000, 1000};  // replaced by what the file holds
    t.SetConnected(true);
    t.LoadFile(file);
    EXPECT_TRUE(t.Loaded());
    EXPECT_FALSE(t.Connect());
    EXPECT_FALSE(t.LoadFailed());
    EXPECT_EQ(t.Count, 2);
    EXPECT_EQ(t.Object(1)->Kind(), kDwgPolyline);
    EXPECT_EQ(t.Extents, (TMicroExtents{-5, -4, 3, 7}));
    // SavedExtents is set to the extents the load produced.
    EXPECT_EQ(t.SavedExtents, t.Extents);
    EXPECT_EQ(t.Name(), "roads");
    EXPECT_FALSE(t.Busy());
    EXPECT_EQ(host.shown, (std::vector<TCursor>{crHourGlass, crDefault}));

    // The log proves that the reader was not called a second time.
    t.LoadFile(file);  // loaded: nothing happens, the objects stay
    EXPECT_EQ(log.loads, 1);
    EXPECT_EQ(t.Count, 2);
}

TEST_F(ThemeFiles, PathsGoThroughThePlatformLookup) {
    Write("Data/Roads.tpt", "1 2\n");
    Tdwg t(nullptr);
    // The file was written as Data/Roads.tpt, yet this spelling finds it; FileName and the name
    // handed to the reader stay exactly as given.
    const std::string asWritten = dir + "\\DATA\\ROADS.TPT";  // another case, Windows separators
    t.LoadFile(asWritten);
    EXPECT_TRUE(t.Loaded());
    EXPECT_EQ(t.Count, 1);
    EXPECT_EQ(t.FileName(), asWritten);
    EXPECT_EQ(log.names, std::vector<AnsiString>{asWritten});
}

TEST_F(ThemeFiles, MissingFileLoadsAnEmptyThemeWithoutError) {
    // Records message boxes instead of showing them, so the test can check that none appeared.
    TScopedMessageRecorder boxes;
    Tdwg t(&host);
    // No reader call is made for a file that is absent, yet the theme counts as loaded and empty,
    // so later paints do not try again.
    t.LoadFile(dir + "/absent.tpt");
    EXPECT_EQ(log.loads, 0);  // nothing is read
    EXPECT_TRUE(t.Loaded());
    EXPECT_FALSE(t.LoadFailed());
    EXPECT_EQ(t.Count, 0);
    EXPECT_EQ(t.Extents, kEmpty);
    EXPECT_EQ(boxes.boxCount, 0u);
    t.LoadFile(dir + "/absent.tpt");  // the next paint asks nothing more
    EXPECT_EQ(log.loads, 0);
}

TEST_F(ThemeFiles, ExtensionsWithoutAReaderLoadNothing) {
    // Without a raster opener an image file has no reader either.
    struct Restore {
        TRasterOpener old;
        ~Restore() { RegisterRasterOpener(std::move(old)); }
    } restore{RegisterRasterOpener({})};
    Write("roads.xyz", "1 2\n");
    Write("picture.gif", "GIF89a");
    TScopedMessageRecorder boxes;
    // An unknown extension on an existing file, an image with no opener, and a name without any
    // extension.
    for (const char* name : {"roads.xyz", "picture.gif", "noextension"}) {
        Tdwg t(&host);
        t.LoadFile(dir + "/" + name);
        EXPECT_FALSE(t.Loaded()) << name;
        // An existing file of an extension no reader takes is no map file: it fails, and says so.
        EXPECT_EQ(t.LoadFailed(), std::string(name) == "roads.xyz") << name;
        EXPECT_FALSE(t.Busy()) << name;
        EXPECT_EQ(t.Raster(), nullptr) << name;
    }
    // Only the existing file with an unknown extension raises a box; the GIF and the file without
    // an extension fail quietly.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "Cannot load \"roads.xyz\": it is not a file the map reads (only .MIF, .SHP, .ZXF, .BMP, .GIF, .JPG "
              "and .DEM files)");
    Tdwg t(nullptr);
    // An empty name loads nothing and leaves the file name empty.
    t.LoadFile("");
    EXPECT_FALSE(t.Loaded());
    EXPECT_TRUE(t.FileName().empty());
}

// A damaged file fails once: the theme is marked, keeps the objects read before the failure (a
// theme with none is not loaded), puts the cursor back, and the next paints do not read it again.
// Every way a reader can fail counts.
TEST_F(ThemeFiles, DamagedFileMarksTheThemeAndIsNotRetried) {
    // One way a reader can end badly, together with the number of objects the theme should still
    // hold afterwards.
    struct Failure {
        const char* what;
        std::function<bool(Tdwg&, std::string_view)> load;
        std::int32_t kept;  // the objects read before the failure
    };
    // The cases are: ParseLine raising on the third line, a reader returning false, an allocation
    // failure, a read error after two objects, and a read error before any object.
    const std::vector<Failure> failures{
        {"damaged line", LoadTpt, 2},
        {"reader says no", [](Tdwg& t, std::string_view n) { LoadTpt(t, n); return false; }, 2},
        {"out of memory", [](Tdwg& t, std::string_view n) -> bool { LoadTpt(t, n); throw std::bad_alloc(); }, 2},
        {"truncated", [](Tdwg& t, std::string_view n) -> bool {
             LoadTpt(t, n);
             throw EReadError("Stream read error");
         }, 2},
        {"fails before any object", [](Tdwg&, std::string_view) -> bool { throw EReadError("Stream read error"); }, 0},
    };
    const std::string bad = Write("bad.tpt", "1 2\n3 4\nthis is not a coordinate\n");
    const std::string good = Write("good.tp2", "5 6\n");
    // A second extension whose reader has no connect function, used to show that other themes
    // still load.
    ScopedReader goodReader(".TP2", {LoadTpt, {}});
    for (const Failure& f : failures) {
        int calls = 0;
        // Wraps each failure in a call counter and replaces the fixture's .TPT reader for one loop
        // pass only.
        ScopedReader reader(".TPT", {[&](Tdwg& t, std::string_view n) {
                                         ++calls;
                                         return f.load(t, n);
                                     },
                                     {}});
        TestHost h;
        Tdwg t(&h);
        // Naming the theme first means LoadFile sees the same name and does not clear the style
        // added next.
        t.SetFileName(bad);  // named and given its styles by a theme block
        t.AddStyle();
        t.LoadFile(bad);
        EXPECT_TRUE(t.LoadFailed()) << f.what;
        EXPECT_EQ(t.Loaded(), f.kept > 0) << f.what;
        EXPECT_FALSE(t.Connect()) << f.what;
        EXPECT_FALSE(t.Busy()) << f.what;
        EXPECT_EQ(h.cursor, crDefault) << f.what;
        EXPECT_EQ(t.Count, f.kept) << f.what;
        if (f.kept) {
            EXPECT_EQ(t.Object(0)->Points()[0], (TIntPoint{1, 2})) << f.what;
            EXPECT_EQ(t.Object(1)->Points()[0], (TIntPoint{3, 4})) << f.what;
            EXPECT_EQ(t.Extents, (TMicroExtents{1, 2, 3, 4})) << f.what;
            EXPECT_EQ(t.SavedExtents, t.Extents) << f.what;
        } else {
            EXPECT_EQ(t.Capacity(), 0) << f.what;
            EXPECT_EQ(t.Extents, kEmpty) << f.what;
        }
        EXPECT_EQ(t.StyleCount(), 2) << f.what;  // the styles it was given stay

        // Five repeated loads, as the following paints would make, must not reach the reader
        // again.
        for (int paint = 0; paint < 5; ++paint) t.LoadFile(t.FileName());
        EXPECT_EQ(calls, 1) << f.what;

        // The failure mark belongs to one theme only.
        Tdwg other(&h);  // another theme of the same map still loads
        other.LoadFile(good);
        EXPECT_TRUE(other.Loaded()) << f.what;
        EXPECT_EQ(other.Count, 1) << f.what;
    }
}

TEST_F(ThemeFiles, AFailedThemeTriesAgainForANewNameOrAReload) {
    const std::string bad = Write("bad.tpt", "oops\n");
    const std::string good = Write("good.tpt", "5 6\n");
    Tdwg t(&host);
    // "oops" fails; loading a different file name clears the mark and reads again, bringing the
    // reader's count to 2.
    t.LoadFile(bad);
    ASSERT_TRUE(t.LoadFailed());
    t.LoadFile(good);
    EXPECT_TRUE(t.Loaded());
    EXPECT_FALSE(t.LoadFailed());
    EXPECT_EQ(log.loads, 2);

    Tdwg r(&host);
    r.LoadFile(bad);
    // Reload ignores the failure mark; after the load above, this brings the count from 3 to 4.
    r.Reload();  // an explicit reload reads the file again (and fails again)
    EXPECT_EQ(log.loads, 4);
    EXPECT_TRUE(r.LoadFailed());
    Write("bad.tpt", "7 8\n");  // mended on disk
    r.Reload();
    EXPECT_TRUE(r.Loaded());
    EXPECT_EQ(r.Count, 1);
}

TEST_F(ThemeFiles, ReloadLoadsOnlyAThemeNeitherLoadedNorConnected) {
    const std::string file = Write("roads.tpt", "1 2\n");
    Tdwg t(&host);
    // A connected theme is not reloaded; once it is disconnected, Reload clears styles and objects
    // and then reads the file.
    t.SetFileName(file);
    t.SetConnected(true);
    t.Reload();
    EXPECT_EQ(log.loads, 0);
    t.SetConnected(false);
    t.AddStyle();
    t.Reload();
    EXPECT_TRUE(t.Loaded());
    EXPECT_EQ(t.StyleCount(), 1);  // Reload clears the theme, styles included
    // A theme that is already loaded is not read again, so the reader count stays at 1.
    t.Reload();
    EXPECT_EQ(log.loads, 1);
}

TEST_F(ThemeFiles, LoadingAfterAScanStartsFromAnEmptyStore) {
    const std::string file = Write("roads.tpt", "1 2\n3 4\n5 6\n");
    Tdwg t(&host);
    // The scan leaves Count at 3 without storing any object.
    t.ConnectFile(file);
    ASSERT_TRUE(t.Connect());
    ASSERT_EQ(t.Count, 3);
    t.SetConnected(false);  // the host switches the theme to memory; the scan's count is still there
    // The load must start from an empty store: Count is 3 rather than 6, and each object has
    // geometry.
    t.LoadFile(file);
    EXPECT_TRUE(t.Loaded());
    EXPECT_EQ(t.Count, 3);
    for (std::int32_t i = 0; i < 3; ++i) EXPECT_TRUE(t.Object(i)->HasGeometry()) << i;
}

// ---- Connecting ---------------------------------------------------------------------------------

TEST_F(ThemeFiles, ConnectFileScansThroughTheReaderOfTheExtensionsFirstFourCharacters) {
    // The reader is found from the first four characters of the extension, so ".tptx" uses the
    // ".TPT" reader; a scan stores nothing, so capacity stays 0.
    const std::string file = Write("roads.tptx", "1 2\n-3 9 4 4\n");
    Tdwg t(&host);
    t.ConnectFile(file);
    EXPECT_EQ(log.connects, 1);
    EXPECT_TRUE(t.Connect());
    EXPECT_FALSE(t.Loaded());
    EXPECT_EQ(t.Count, 2);
    EXPECT_EQ(t.Capacity(), 0);
    EXPECT_EQ(t.Extents, (TMicroExtents{-3, 2, 4, 9}));
    EXPECT_EQ(t.FileName(), file);
}

TEST_F(ThemeFiles, ConnectingAMissingFileSetsOnlyTheName) {
    Tdwg t(&host);
    // A missing file is not scanned but its name is kept; a file with an unknown extension does
    // not even set the name.
    t.ConnectFile(dir + "/absent.tpt");
    EXPECT_EQ(log.connects, 0);
    EXPECT_FALSE(t.Connect());
    EXPECT_FALSE(t.LoadFailed());
    EXPECT_EQ(t.FileName(), dir + "/absent.tpt");

    Tdwg u(&host);
    u.ConnectFile(dir + "/roads.xyz");  // no reader: nothing at all
    EXPECT_TRUE(u.FileName().empty());
}

TEST_F(ThemeFiles, ADamagedFileFailsToConnectAndIsNotLoadedLater) {
    // ConnectTpt raises at the second line before assigning anything, so the theme keeps zero
    // objects and empty extents and is marked failed.
    const std::string bad = Write("bad.tpt", "1 2\nnot a point\n");
    Tdwg t(&host);
    t.ConnectFile(bad);
    EXPECT_TRUE(t.LoadFailed());
    EXPECT_FALSE(t.Connect());
    EXPECT_EQ(t.Count, 0);
    EXPECT_EQ(t.Extents, kEmpty);
    // The failure mark also stops the lazy load that would otherwise follow.
    t.LoadFile(t.FileName());  // the lazy load of the next paint
    EXPECT_EQ(log.loads, 0);
}

// ---- Rasters ------------------------------------------------------------------------------------

TEST_F(ThemeFiles, RasterLoadsInMemoryAndTakesTheExtentsFile) {
    RasterLog rl;
    const TMicroExtents zix{-10, -20, 30, 40};
    ScopedRasterOpener opener(TestOpener(rl, zix));
    Tdwg t(&host);
    // Loading an image opens it in memory and takes its extents from the raster's LoadExtents; a
    // raster adds no objects.
    t.LoadFile(dir + "/photo.jpg");
    EXPECT_TRUE(t.Loaded());
    EXPECT_FALSE(t.Connect());
    ASSERT_NE(t.Raster(), nullptr);
    EXPECT_EQ(rl.openedInMemory, std::vector<bool>{true});
    EXPECT_EQ(t.Extents, zix);
    EXPECT_EQ(t.SavedExtents, zix);
    EXPECT_EQ(t.Count, 0);

    // Only real changes of the connected flag reach the raster, with the in-memory value reversed:
    // connecting sends false and disconnecting sends true.
    t.SetConnected(true);
    t.SetConnected(true);  // no change: not passed on
    t.SetConnected(false);
    EXPECT_EQ(rl.inMemoryCalls, (std::vector<bool>{false, true}));
}

TEST_F(ThemeFiles, ExtentsSetBeforeOpenRasterWin) {
    RasterLog rl;
    ScopedRasterOpener opener(TestOpener(rl, {-10, -20, 30, 40}));
    Tdwg t(&host);
    t.SetFileName(dir + "/photo.bmp");
    t.Extents = {1, 2, 3, 4};
    // With extents already set, opening the raster keeps them and does not ask the raster for its
    // extents file.
    t.OpenRaster(dir + "/photo.bmp", true);
    EXPECT_EQ(rl.extentsLoads, 0);
    EXPECT_EQ(t.Extents, (TMicroExtents{1, 2, 3, 4}));
}

TEST_F(ThemeFiles, ConnectingABitmapStreamsItWithoutConnectedMode) {
    RasterLog rl;
    ScopedRasterOpener opener(TestOpener(rl, {0, 0, 5, 5}));
    Tdwg t(&host);
    // Connecting a .BMP opens it for streaming, not in memory, and leaves the theme neither
    // connected nor loaded.
    t.ConnectFile(dir + "/photo.bmp");
    ASSERT_NE(t.Raster(), nullptr);
    EXPECT_EQ(rl.openedInMemory, std::vector<bool>{false});
    EXPECT_FALSE(t.Connect());
    EXPECT_FALSE(t.Loaded());

    Tdwg gif(&host);
    // Only one opener call happened in total, the one for the bitmap.
    gif.ConnectFile(dir + "/photo.gif");  // other rasters are read by the first paint
    EXPECT_EQ(gif.Raster(), nullptr);
    EXPECT_EQ(rl.opened, 1);
}

TEST_F(ThemeFiles, ARasterOpenerThatRaisesMarksTheTheme) {
    int calls = 0;
    // The opener raises on every call, so the call count shows whether the theme tried again.
    ScopedRasterOpener opener([&calls](std::string_view, bool) -> std::unique_ptr<IThemeRaster> {
        ++calls;
        throw EReadError("broken image");
    });
    Tdwg t(&host);
    t.LoadFile(dir + "/photo.dem");
    EXPECT_TRUE(t.LoadFailed());
    EXPECT_FALSE(t.Loaded());
    EXPECT_EQ(t.Raster(), nullptr);
    // The cursor is put back even though the opener raised.
    EXPECT_EQ(host.cursor, crDefault);
    t.LoadFile(dir + "/photo.dem");
    EXPECT_EQ(calls, 1);
}

TEST_F(ThemeFiles, ConvertRaster) {
    RasterLog rl;
    ScopedRasterOpener opener(TestOpener(rl, {0, 0, 5, 5}));
    TScopedMessageRecorder boxes;

    // Converting before any load shows an "Error" box with an OK button and saves nothing.
    Tdwg unloaded(&host);
    unloaded.SetFileName(dir + "/photo.gif");
    unloaded.ConvertRaster(dir + "/out");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "File must be loaded to Convert");
    EXPECT_EQ(boxes.boxes[0].caption, "Error");
    EXPECT_EQ(boxes.boxes[0].flags, MB_OK);

    Tdwg raster(&host);
    // A loaded GIF is saved under the given name through the raster's SaveImage.
    raster.LoadFile(dir + "/photo.gif");
    raster.ConvertRaster(dir + "/out");
    EXPECT_EQ(rl.saved, std::vector<AnsiString>{dir + "/out"});

    const std::string file = Write("roads.tpt", "1 2\n");
    Tdwg vector(&host);
    vector.LoadFile(file);
    // A vector theme has no image, so conversion raises EConvertError without saving or showing
    // another box.
    EXPECT_THROW(vector.ConvertRaster(dir + "/out2"), EConvertError);  // no image: no success
    EXPECT_EQ(rl.saved.size(), 1u);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

// ---- Attributes ---------------------------------------------------------------------------------

struct SourceCase {
    // The kind selects the source: 1 is the MID link and any other kind is the table.
    std::int32_t kind;
    std::int32_t base;  // the source's own first record and field number
};

class TdwgAttributes : public ::testing::TestWithParam<SourceCase> {
protected:
    void SetUp() override {
        // The theme owns the source while the fixture keeps a raw pointer to inspect its logs,
        // valid for as long as the theme lives.
        auto s = std::make_unique<TestSource>(GetParam().base);
        source = s.get();
        theme.SourceKind = GetParam().kind;
        (GetParam().kind == 1 ? theme.MidLink : theme.Table) = std::move(s);
    }
    Tdwg theme{nullptr};
    TestSource* source = nullptr;
};

// Record numbers from 0 and field names from 1 for the theme's callers, whatever the source counts
// from; values from 0 everywhere.
TEST_P(TdwgAttributes, NumbersAreTranslatedToTheSource) {
    const std::int32_t base = GetParam().base;
    // Theme record 2 reaches the source as 2 + base, and values are read by field index from 0.
    theme.GotoRecord(2);
    EXPECT_EQ(source->selected.back(), 2 + base);
    EXPECT_EQ(theme.FieldValue(0), "3");
    EXPECT_EQ(theme.FieldValue(1), "Brown");
    EXPECT_EQ(theme.FieldValue(2), "");
    EXPECT_EQ(theme.FieldCount(), 2);
    // Theme field 1 is the source's field 0 for a MID link and its field 1 for a table; both are
    // named "ID".
    EXPECT_EQ(theme.FieldName(1), "ID");
    EXPECT_EQ(source->askedFields.back(), base);  // MID column 0, table field 1
    EXPECT_EQ(theme.FieldType(2), 'C');
    EXPECT_EQ(theme.FieldWidth(2), 20);
    // A field past the end reaches the source as an invalid number and comes back as "?".
    EXPECT_EQ(theme.FieldName(3), "?");
    theme.FieldName(std::numeric_limits<std::int32_t>::min());  // no overflow on the way
    // A record number far out of range leaves no current record, so values read as empty.
    theme.GotoRecord(std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(theme.FieldValue(0), "");
}

TEST_P(TdwgAttributes, ListRecord) {
    std::vector<AnsiString> lines{"stale"};
    // Earlier contents are replaced by one line per field, holding the field index, its name and
    // the value of record 0.
    theme.ListRecord(lines, 0);
    EXPECT_EQ(lines, (std::vector<AnsiString>{"F0\tID\t12", "F1\tNAME\tSmith"}));
    EXPECT_EQ(source->selected.back(), GetParam().base);
}

TEST_P(TdwgAttributes, LabelAndQueryTexts) {
    TvynLayer& style = *theme.GetStyle(0);
    struct Case {
        const char* format;
        const char* label;
    };
    // Text fields give their text, numeric results are printed with six decimals ("7.500000",
    // "0.333333"), and '+' joins strings; record 1 is "Jones".
    for (const Case c : {Case{"NAME", "Jones"}, Case{"@VAL(ID)+0.5", "7.500000"}, Case{"ID", "7"},
                         Case{"1/3", "0.333333"}, Case{"NAME+':'+ID", "Jones:7"}}) {
        theme.CompileExpression(c.format, style.FormatExpr.Code);
        EXPECT_EQ(theme.LabelText(1, &style), c.label) << c.format;
    }
    // With no query compiled the query text is empty, and a null style gives an empty label.
    EXPECT_EQ(theme.QueryText(1, &style), "");  // no QUERY compiled
    theme.CompileExpression("'Owner: '+NAME", style.QueryExpr.Code);
    EXPECT_EQ(theme.QueryText(0, &style), "Owner: Smith");
    EXPECT_EQ(theme.LabelText(0, nullptr), "");
}

TEST_P(TdwgAttributes, HugeNumbersMakeLabelsOf255Characters) {
    TvynLayer& style = *theme.GetStyle(0);
    // 10^300 printed in full has more than 255 characters, so the label is cut to 255.
    theme.CompileExpression("10^300", style.FormatExpr.Code);
    const AnsiString label = theme.LabelText(0, &style);
    EXPECT_EQ(label.size(), 255u);
    EXPECT_EQ(label.substr(0, 2), "10");
}

// Kind 1 uses a MID link counted from 0; kinds 2 and 3 use a table counted from 1.
INSTANTIATE_TEST_SUITE_P(Sources, TdwgAttributes,
                         ::testing::Values(SourceCase{1, 0}, SourceCase{2, 1}, SourceCase{3, 1}),
                         [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

TEST(TdwgAttributesNone, WithoutASourceEverythingIsEmpty) {
    Tdwg t(nullptr);
    // Sources that exist but are not the theme's kind are not asked.
    auto mid = std::make_unique<TestSource>(0);
    TestSource* m = mid.get();
    t.MidLink = std::move(mid);
    // Kind 1 is left out, so the MID link exists but is never the theme's source, and kinds 2 and
    // 3 find no table.
    for (const std::int32_t kind : {0, 2, 3, 4, -1}) {
        t.SourceKind = kind;
        t.GotoRecord(0);
        EXPECT_EQ(t.FieldCount(), 0);
        EXPECT_EQ(t.FieldName(1), "");
        EXPECT_EQ(t.FieldType(1), 0);
        EXPECT_EQ(t.FieldWidth(1), 0);
        EXPECT_EQ(t.FieldValue(0), "");
        TEvalCode code = "untouched";
        // Compilation without a source leaves the code variable exactly as it was.
        t.CompileExpression("NAME", code);
        EXPECT_EQ(code, "untouched");
        // Without a source, any code evaluates to kind 0, value 0 and empty text.
        const TEvalValue v = t.Evaluate("L\x01\x00\x00\x00");
        EXPECT_EQ(v.Kind, 0);
        EXPECT_EQ(v.Value, 0);
        EXPECT_EQ(v.Text, "");
        std::vector<AnsiString> lines{"stale"};
        t.ListRecord(lines, 0);
        EXPECT_TRUE(lines.empty());
        EXPECT_EQ(t.LabelText(0, t.GetStyle(0)), "");
    }
    // The MID link's logs show it was never asked for a record or a field.
    EXPECT_TRUE(m->selected.empty());
    EXPECT_TRUE(m->askedFields.empty());
}

// ---- Shared routines ----------------------------------------------------------------------------

TEST(TdwgShared, SwapInt32AndWrapLongitude) {
    // SwapInt32 reverses the byte order: 0x12345678 becomes 0x78563412, -1 stays -1 because all
    // its bytes are equal, and the top byte 0x80 moves to the bottom.
    EXPECT_EQ(SwapInt32(0x0000270A), 0x0A270000);
    EXPECT_EQ(SwapInt32(std::int32_t(0x12345678)), std::int32_t(0x78563412));
    EXPECT_EQ(SwapInt32(-1), -1);
    EXPECT_EQ(SwapInt32(std::int32_t(0x80000000u)), 0x80);
    // 160 comes back as -200, which is 360 less, while 0 and -170 are returned unchanged.
    EXPECT_EQ(WrapLongitude(160), -200);
    EXPECT_EQ(WrapLongitude(0), 0);
    EXPECT_EQ(WrapLongitude(-170), -170);
}

}  // namespace
