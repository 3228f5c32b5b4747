// Files cut short: a theme keeps the objects its file holds whole, loaded and connected alike, the
// same as the first objects of the whole file; its Count is what the file holds; and it warns once
// with the file's name and what was lost. The cuts are made at run time from the GDAL-written
// fixtures, and the number of objects kept is what ogrinfo reads of the same cut copy
// (tests/data/cutshort/gdal_counts.txt).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MifTestFiles.h"
#include "platform/core/msgbox.h"
#include "themes/MifTheme.h"
#include "themes/NativeTestFiles.h"
#include "themes/NativeTheme.h"
#include "themes/ShpTheme.h"
#include "themes/Tdwg.h"

namespace vyn {
namespace {

using miftest::TempDir;
using nativetest::Obj;
using nativetest::Snapshot;

const std::string kData = VYN_TEST_DATA "/";

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct GdalCut {
    std::string file;  // under tests/data
    std::size_t bytes = 0;
    std::int32_t features = 0;  // read whole by ogrinfo
};

std::vector<GdalCut> GdalCuts() {
    std::vector<GdalCut> cuts;
    std::ifstream in(kData + "cutshort/gdal_counts.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        GdalCut c;
        fields >> c.file >> c.bytes >> c.features;
        cuts.push_back(c);
    }
    return cuts;
}

// The file cut to `bytes` as dir/cut.<ext>, its companions (the files of the same name with the
// other extensions) copied whole.
std::string CutCopy(const TempDir& dir, const std::string& file, std::size_t bytes,
                    const std::vector<std::string>& companions) {
    const std::string source = kData + file;
    const std::string ext = std::filesystem::path(source).extension().string();
    for (const std::string& c : companions)
        dir.Write("cut" + c, FileBytes(std::filesystem::path(source).replace_extension(c).string()));
    return dir.Write("cut" + ext, FileBytes(source).substr(0, bytes));
}

std::vector<Obj> Objects(const Tdwg& theme) {
    std::vector<Obj> out;
    for (std::int32_t k = 0; k < theme.Count; ++k) out.push_back(Snapshot(*theme.Object(k)));
    return out;
}

// The record numbers a paint of a connected theme draws.
std::vector<std::int32_t> Drawn(Tdwg& theme) {
    std::vector<std::int32_t> drawn;
    const auto each = [&](TDwgObject&, std::int32_t i) { drawn.push_back(i); };
    if (theme.FileExt() == ".SHP") DrawShp(theme, nullptr, each);
    if (theme.FileExt() == ".MIF") DrawMif(theme, each);
    if (theme.FileExt() == ".ZXF") DrawNative(theme, each);
    return drawn;
}

std::vector<std::int32_t> Upto(std::int32_t n) {
    std::vector<std::int32_t> v;
    for (std::int32_t i = 0; i < n; ++i) v.push_back(i);
    return v;
}

// Where record n (1-based) of a shapefile ends, by its index (".shx": big-endian offset and
// length in 16-bit words, 8 bytes a record after the 100-byte header).
std::size_t ShxRecordEnd(const std::string& shp, std::int32_t n) {
    const std::string shx = FileBytes(std::filesystem::path(shp).replace_extension(".shx").string());
    const std::size_t at = 100 + 8 * std::size_t(n - 1);
    if (n < 1 || at + 8 > shx.size()) return 0;
    const auto word = [&](std::size_t i) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(shx[i + k]);
        return std::size_t(v);
    };
    return 2 * word(at) + 8 + 2 * word(at + 4);
}

TEST(CutShort, ShapefilesAndMifFilesKeepWhatGdalReadsWhole) {
    const std::vector<GdalCut> cuts = GdalCuts();
    ASSERT_EQ(cuts.size(), 13u);
    for (const GdalCut& c : cuts) {
        SCOPED_TRACE(c.file + " cut to " + std::to_string(c.bytes));
        const bool shp = c.file.ends_with(".shp");
        const std::size_t size = std::filesystem::file_size(kData + c.file);
        TempDir dir;
        const std::string path = CutCopy(dir, c.file, c.bytes, shp ? std::vector<std::string>{".shx", ".dbf"}
                                                                   : std::vector<std::string>{".mid"});
        TScopedMessageRecorder boxes;
        Tdwg whole(nullptr), loaded(nullptr), connected(nullptr);
        whole.LoadFile(kData + c.file);
        loaded.LoadFile(path);
        connected.ConnectFile(path);
        if (c.features == 0) {
            // Cut inside the first object: nothing can be read, and the file fails whole.
            EXPECT_FALSE(loaded.Loaded());
            EXPECT_FALSE(connected.Connect());
            const std::string message = shp ? "Cannot load \"cut.shp\": its contents cannot be read as a shapefile"
                                            : "Cannot load \"cut.mif\": its contents cannot be read as a MIF file";
            EXPECT_EQ(loaded.LoadError(), message);
            EXPECT_EQ(connected.LoadError(), message);
            EXPECT_EQ(boxes.boxCount, 2u);
            EXPECT_EQ(loaded.LoadWarning(), "");
            continue;
        }
        ASSERT_TRUE(loaded.Loaded());
        ASSERT_TRUE(connected.Connect());
        EXPECT_EQ(loaded.Count, c.features);
        EXPECT_EQ(connected.Count, c.features);
        const std::vector<Obj> all = Objects(whole);
        ASSERT_GE(all.size(), std::size_t(c.features));
        EXPECT_EQ(Objects(loaded), std::vector<Obj>(all.begin(), all.begin() + c.features));
        EXPECT_EQ(Drawn(connected), Upto(c.features));

        if (c.bytes >= size) {
            EXPECT_EQ(boxes.boxCount, 0u);
            EXPECT_FALSE(loaded.LoadFailed());
            continue;
        }
        const std::string n = std::to_string(c.features), next = std::to_string(c.features + 1);
        // A shapefile cut at the end of a record ends short of the length its header gives.
        const std::string warning =
            shp && c.bytes == ShxRecordEnd(kData + c.file, c.features)
                ? "Only part of \"cut.shp\" could be read: it ends after record " + n + ", at byte " +
                      std::to_string(c.bytes) + " of the " + std::to_string(size) +
                      " its header gives, and only the " + n + " records before it are read"
            : shp ? "Only part of \"cut.shp\" could be read: it ends in record " + next +
                        ", which is cut short or damaged, and only the " + n + " records before it are read"
                : "Only part of \"cut.mif\" could be read: it ends inside object " + next + ", which is dropped; the " +
                      n + " objects before it are read";
        EXPECT_EQ(loaded.LoadWarning(), warning);
        EXPECT_EQ(connected.LoadWarning(), warning);
        // One box for each theme; the paint of the connected one says nothing more.
        ASSERT_EQ(boxes.boxCount, 2u);
        EXPECT_EQ(boxes.boxes[0].caption, "Warning");
        EXPECT_EQ(boxes.boxes[1].text, warning);
        // The theme is not read again.
        EXPECT_TRUE(loaded.LoadFailed());
        loaded.LoadFile(path);
        EXPECT_EQ(boxes.boxCount, 2u);
    }
}

// The native file: no GDAL reader; the cuts keep the first objects of the whole file, and a
// connected theme counts what the file holds, not what its header announces.
TEST(CutShort, NativeFilesKeepTheObjectsReadWhole) {
    const std::string file = "native/ne_countries.ZXF";
    Tdwg whole(nullptr);
    whole.LoadFile(kData + file);
    const std::vector<Obj> all = Objects(whole);
    ASSERT_EQ(all.size(), 5u);
    const std::size_t size = std::filesystem::file_size(kData + file);
    std::int32_t previous = 0;
    for (const std::size_t bytes : {std::size_t(400), size / 2, size - 10}) {
        SCOPED_TRACE(bytes);
        TempDir dir;
        const std::string path = CutCopy(dir, file, bytes, {".ZDB"});
        TScopedMessageRecorder boxes;
        Tdwg loaded(nullptr), connected(nullptr);
        loaded.LoadFile(path);
        connected.ConnectFile(path);
        ASSERT_TRUE(loaded.Loaded());
        ASSERT_TRUE(connected.Connect());
        const std::int32_t kept = loaded.Count;
        EXPECT_GE(kept, previous);
        EXPECT_LT(kept, 5);
        previous = kept;
        EXPECT_EQ(Objects(loaded), std::vector<Obj>(all.begin(), all.begin() + kept));
        EXPECT_EQ(connected.Count, kept);
        EXPECT_EQ(Drawn(connected), Upto(kept));
        EXPECT_EQ(loaded.LoadWarning(), "Only part of \"cut.ZXF\" could be read: it ends inside object " +
                                             std::to_string(kept + 1) + ", which is dropped; only " +
                                             std::to_string(kept) + " of the 5 objects its header announces are read");
        EXPECT_EQ(connected.LoadWarning(), loaded.LoadWarning());
        EXPECT_EQ(boxes.boxCount, 2u);
    }
}

// A table cut short beside a whole shapefile or native file: every object is kept, loaded and
// connected, the records past the cut have empty fields, and the theme warns once, naming the
// table and how many of its records it holds (ogrinfo stops listing there with "fread(...) failed
// on DBF file").
TEST(CutShort, ATableCutShortKeepsTheObjectsAndSaysHowManyRecordsItHolds) {
    for (const std::string file : {"shp/ne_countries.shp", "native/ne_countries.ZXF"}) {
        SCOPED_TRACE(file);
        const bool shp = file.ends_with(".shp");
        const std::string table = shp ? ".dbf" : ".ZDB";
        const std::string source = std::filesystem::path(kData + file).replace_extension(table).string();
        const std::string bytes = FileBytes(source);
        const auto u16 = [&](std::size_t i) { return std::size_t(std::uint8_t(bytes[i])) | std::size_t(std::uint8_t(bytes[i + 1])) << 8; };
        const std::size_t header = u16(8), record = u16(10), count = u16(4) | u16(6) << 16;
        const std::size_t held = count / 2;
        TempDir dir;
        const std::string path = CutCopy(dir, file, FileBytes(kData + file).size(), shp ? std::vector<std::string>{".shx"}
                                                                                         : std::vector<std::string>{});
        dir.Write("cut" + table, bytes.substr(0, header + held * record + record / 2));
        Tdwg whole(nullptr);
        whole.LoadFile(kData + file);
        TScopedMessageRecorder boxes;
        Tdwg loaded(nullptr), connected(nullptr);
        loaded.LoadFile(path);
        connected.ConnectFile(path);
        ASSERT_TRUE(loaded.Loaded());
        ASSERT_TRUE(connected.Connect());
        EXPECT_EQ(Objects(loaded), Objects(whole));
        EXPECT_EQ(connected.Count, whole.Count);
        const std::string warning = "Only part of \"cut" + std::filesystem::path(file).extension().string() +
                                    "\" could be read: its table \"cut" + table + "\" holds " + std::to_string(held) +
                                    " of the " + std::to_string(count) +
                                    " records its header gives, and the records past them have empty fields";
        EXPECT_EQ(loaded.LoadWarning(), warning);
        EXPECT_EQ(connected.LoadWarning(), warning);
        EXPECT_EQ(boxes.boxCount, 2u);
        // The last record held reads as in the whole file; the next one is empty.
        whole.GotoRecord(std::int32_t(held - 1));
        loaded.GotoRecord(std::int32_t(held - 1));
        EXPECT_EQ(loaded.FieldValue(0), whole.FieldValue(0));
        loaded.GotoRecord(std::int32_t(held));
        EXPECT_EQ(loaded.FieldValue(0), "");
    }
}

// A DEM theme: the cut file loads with the profiles it holds whole and warns once, naming the
// file; one whose corners lie beyond the range of degrees fails with the vector readers' message.
TEST(CutShort, DemThemes) {
    TempDir dir;
    const std::string half = dir.Write("lux_half.dem", FileBytes(kData + "raster/lux.dem").substr(0, 48 * 1024));
    TScopedMessageRecorder boxes;
    Tdwg whole(nullptr), cut(nullptr), far(nullptr);
    whole.LoadFile(kData + "raster/lux.dem");
    ASSERT_TRUE(whole.Loaded());
    EXPECT_EQ(boxes.boxCount, 0u);
    cut.LoadFile(half);
    ASSERT_TRUE(cut.Loaded());
    ASSERT_EQ(boxes.boxCount, 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Warning");
    EXPECT_EQ(boxes.boxes[0].text, "Only part of \"lux_half.dem\" could be read: it ends inside elevation profile 48 "
                                   "of 95; only the 47 profiles before it are shown");
    // The extents end at the last profile kept: 46 of the 94 steps of 30" east of the west edge.
    EXPECT_EQ(cut.Extents.Xmin, whole.Extents.Xmin);
    EXPECT_EQ(cut.Extents.Ymin, whole.Extents.Ymin);
    EXPECT_EQ(cut.Extents.Ymax, whole.Extents.Ymax);
    EXPECT_NEAR(cut.Extents.Xmax - cut.Extents.Xmin, 46 * 30 / 3600.0 * 1e6, 1);

    far.LoadFile(kData + "raster/far_east.dem");
    EXPECT_FALSE(far.Loaded());
    EXPECT_EQ(far.LoadError(), "Cannot load \"far_east.dem\": its coordinates lie beyond the range of degrees (is it "
                               "projected in metres or feet?)");
    EXPECT_EQ(far.Extents, TMicroExtents::Empty());
}

}  // namespace
}  // namespace vyn
