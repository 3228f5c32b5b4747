// Every member that opens a file the host names refuses a name that is no file it can read — a
// folder named like a data file, or a FIFO — and says so: a theme member fails with the message
// (a folder with the very message a FIFO gets), never a success with no theme; the other loads
// fail with the open's message, and a profile load shows its box and keeps the map.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "automation/control_test_support.h"
#include "map/temp_dir_support.h"
#include "platform/core/msgbox.h"

using namespace vyn;
using namespace vyn::test;

namespace {

namespace fs = std::filesystem;

// Calls `method` with the path on the object the control's property `object` answers.
// Calls method(path) on x and keeps how the call ended.
void CallWithPath(Disp& x, const char* method, const std::string& path, HRESULT& hr, std::string& description) {
    x.call(method, {Variant(W(path))});
    hr = x.scode();
    description = x.description();
}

void OnObject(Disp& control, const char* object, const char* method, const std::string& path, HRESULT& hr,
              std::string& description) {
    Variant sub = control.get(object);
    ASSERT_EQ(control.last, S_OK) << object;
    ASSERT_EQ(sub.vt, VT_DISPATCH);
    Disp d{sub.pdispVal};
    CallWithPath(d, method, path, hr, description);
}

struct Outcome {
    HRESULT hr = S_OK;
    std::string description;
    std::int32_t themes = 0;
};

Outcome CallMember(const std::string& member, const std::string& path) {
    Control c;
    Disp d{c.dispatch()};
    Outcome o;
    if (member == "ConnectTheme 1" || member == "ConnectTheme 0") {
        d.call("ConnectTheme", {Variant(W(path)), Variant(member == "ConnectTheme 1" ? 1 : 0)});
        o.hr = d.scode();
        o.description = d.description();
    } else if (member == "LoadProfile") {
        CallWithPath(d, "LoadProfile", path, o.hr, o.description);
    } else if (member == "Theme.LoadFromFile") {
        Variant theme = d.call("NewTheme");
        EXPECT_EQ(theme.vt, VT_DISPATCH);
        Disp t{theme.pdispVal};
        CallWithPath(t, "LoadFromFile", path, o.hr, o.description);
    } else if (member == "Bitmap.LoadImage") {
        // The bitmap of the brush of a new theme's style 0.
        Variant theme = d.call("NewTheme");
        EXPECT_EQ(theme.vt, VT_DISPATCH);
        Disp t{theme.pdispVal};
        Variant style = t.call("Styles", {Variant(0)}, DISPATCH_PROPERTYGET);
        EXPECT_EQ(style.vt, VT_DISPATCH);
        Disp st{style.pdispVal};
        Variant brush = st.get("Brush");
        EXPECT_EQ(brush.vt, VT_DISPATCH);
        Disp br{brush.pdispVal};
        Variant bitmap = br.get("Bitmap");
        EXPECT_EQ(bitmap.vt, VT_DISPATCH);
        Disp b{bitmap.pdispVal};
        CallWithPath(b, "LoadImage", path, o.hr, o.description);
    } else {
        const std::string object = member.substr(0, member.find('.'));
        OnObject(d, object.c_str(), "LoadFromFile", path, o.hr, o.description);
    }
    o.themes = d.get("ThemeCount").lVal;
    return o;
}

TEST(NotFiles, EveryMemberThatOpensAFileRefusesAFolderAndAFifo) {
    // How a member refuses such a name: fails with the FIFO's own message for a folder too (the
    // themes), fails with the open's message naming the file, or (a profile, which keeps the map)
    // shows its box.
    enum Refusal { SameAsFifo, FailsNamingIt, Box };
    const struct {
        const char* member;
        const char* file;
        Refusal refusal;
        std::int32_t themes;  // the themes after the call
    } cases[] = {
        {"ConnectTheme 1", "x.shp", SameAsFifo, 0}, {"ConnectTheme 0", "x.shp", SameAsFifo, 0},
        {"ConnectTheme 1", "x.mif", SameAsFifo, 0}, {"ConnectTheme 0", "x.mif", SameAsFifo, 0},
        {"ConnectTheme 1", "x.zxf", SameAsFifo, 0}, {"ConnectTheme 0", "x.zxf", SameAsFifo, 0},
        {"ConnectTheme 1", "x.dem", SameAsFifo, 0}, {"ConnectTheme 0", "x.dem", SameAsFifo, 0},
        {"ConnectTheme 1", "x.bmp", SameAsFifo, 0}, {"ConnectTheme 0", "x.bmp", SameAsFifo, 0},
        {"ConnectTheme 1", "x.gif", SameAsFifo, 0}, {"ConnectTheme 0", "x.gif", SameAsFifo, 0},
        {"ConnectTheme 1", "x.jpg", SameAsFifo, 0}, {"ConnectTheme 0", "x.jpg", SameAsFifo, 0},
        {"Theme.LoadFromFile", "x.zlt", FailsNamingIt, 1},
        {"LoadProfile", "x.cfg", Box, 0},
        {"ViewMgr.LoadFromFile", "x.zvw", FailsNamingIt, 0},
        {"UserDraw.LoadFromFile", "x.zlu", FailsNamingIt, 0},
        {"UserCad.LoadFromFile", "x.zlc", FailsNamingIt, 0},
        {"Bitmap.LoadImage", "x.bmp", FailsNamingIt, 1},
    };
    const TempDir scratch;
    const fs::path dir(scratch.str());
    TScopedMessageRecorder boxes;
    int serial = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.member) + " " + k.file);
        const fs::path here = dir / std::to_string(serial++);
        const std::string folder = (here / "folder" / k.file).string();
        const std::string fifo = (here / "fifo" / k.file).string();
        fs::create_directories(folder);
        fs::create_directories(here / "fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        for (const std::string& path : {fifo, folder}) {
            SCOPED_TRACE(path);
            boxes.Clear();
            const Outcome o = CallMember(k.member, path);
            EXPECT_EQ(o.themes, k.themes);
            switch (k.refusal) {
                case SameAsFifo:
                    EXPECT_EQ(o.hr, E_FAIL);
                    EXPECT_EQ(o.description, std::string("Cannot load \"") + k.file +
                                                 "\": it is not a regular file (a folder, a device or a pipe)");
                    EXPECT_EQ(boxes.boxCount, 0u);
                    break;
                case FailsNamingIt:
                    EXPECT_NE(o.hr, S_OK);
                    EXPECT_NE(o.description.find(path), std::string::npos) << o.description;
                    break;
                case Box:
                    EXPECT_EQ(o.hr, S_OK);
                    ASSERT_EQ(boxes.boxCount, 1u);
                    EXPECT_EQ(boxes.boxes[0].text, "Unable to Load \r\n" + path);
                    break;
            }
        }
    }
}

}  // namespace

namespace {

// A host can tell a refusal from a missing file: a full table (1001 themes) fails NewTheme and
// ConnectTheme with a message, and so does a readable file at a path too long for a theme to be
// loaded from; a missing file alone answers no theme with success.
TEST(NotFiles, AFullTableAndATooLongNameFailWithAMessage) {
    const TempDir scratch;
    const fs::path dir(scratch.str());
    fs::path deep = dir;
    while (deep.string().size() < 280) deep /= std::string(40, 'd');
    fs::create_directories(deep);
    const std::string longBmp = (deep / "quadrants.bmp").string();
    fs::copy_file(VYN_TEST_DATA "/raster/quadrants.bmp", longBmp);
    const std::string longShp = (deep / "ne_cities.shp").string();
    for (const char* ext : {".shp", ".shx", ".dbf"})
        fs::copy_file(std::string(VYN_TEST_DATA "/shp/ne_cities") + ext, (deep / (std::string("ne_cities") + ext)));
    const std::string shp = VYN_TEST_DATA "/shp/ne_cities.shp";
    const std::string tooLong = "The file name is too long: ";

    TScopedMessageRecorder boxes;
    Control c;
    Disp d{c.dispatch()};
    const struct {
        const char* what;
        std::string path;
        std::int32_t options;
        const char* message;  // prefix of the failure's description; none: a theme
    } named[] = {
        {"a readable raster, long name, loaded", longBmp, 1, "The file name is too long: "},
        {"a readable raster, long name, connected", longBmp, 0, nullptr},
        {"a readable shapefile, long name, loaded", longShp, 1, "The file name is too long: "},
        {"a readable shapefile, long name, connected", longShp, 0, nullptr},
        {"a missing file", (dir / "none.shp").string(), 1, ""},
    };
    for (const auto& k : named) {
        SCOPED_TRACE(k.what);
        const std::int32_t before = d.get("ThemeCount").lVal;
        Variant theme = d.call("ConnectTheme", {Variant(W(k.path)), Variant(k.options)});
        if (!k.message) {
            EXPECT_EQ(d.last, S_OK);
            EXPECT_EQ(theme.vt, VT_DISPATCH);
            EXPECT_EQ(d.get("ThemeCount").lVal, before + 1);
        } else if (!*k.message) {
            EXPECT_EQ(d.last, S_OK);
            EXPECT_TRUE(theme.vt == VT_EMPTY || !theme.pdispVal);
        } else {
            EXPECT_EQ(d.scode(), E_FAIL);
            EXPECT_EQ(d.description().rfind(k.message, 0), 0u) << d.description();
            EXPECT_EQ(d.get("ThemeCount").lVal, before);
        }
    }

    // Fill the table, then every way of adding one more is refused with the same message.
    while (d.get("ThemeCount").lVal < 1001) {
        d.call("NewTheme");
        ASSERT_EQ(d.last, S_OK);
    }
    const std::string full = "The map holds 1001 themes, the most it can: no theme can be added";
    d.call("NewTheme");
    EXPECT_EQ(d.scode(), E_FAIL);
    EXPECT_EQ(d.description(), full);
    for (const std::int32_t options : {1, 0}) {
        d.call("ConnectTheme", {Variant(W(shp)), Variant(options)});
        EXPECT_EQ(d.scode(), E_FAIL) << options;
        EXPECT_EQ(d.description(), full) << options;
    }
    EXPECT_EQ(d.get("ThemeCount").lVal, 1001);
    EXPECT_EQ(boxes.boxCount, 0u);
}

}  // namespace

namespace {

// ConnectTheme of a file cut short succeeds with the theme of what it holds whole (its Count what
// ogrinfo reads of it: tests/data/cutshort/gdal_counts.txt, ne_countries.shp cut to 7812 bytes
// keeps 1 record) and the host is told through the message handler, loaded and connected alike.
TEST(NotFiles, ConnectThemeOfAFileCutShortGivesItsThemeAndAWarning) {
    const TempDir scratch;
    const fs::path dir(scratch.str());
    const std::string src = VYN_TEST_DATA "/shp/ne_countries";
    for (const char* ext : {".shx", ".dbf"}) fs::copy_file(src + ext, dir / (std::string("half") + ext));
    std::string bytes;
    {
        std::ifstream in(src + ".shp", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string half = (dir / "half.shp").string();
    std::ofstream(half, std::ios::binary) << bytes.substr(0, 7812);
    for (const std::int32_t options : {1, 0}) {
        SCOPED_TRACE(options);
        TScopedMessageRecorder boxes;
        Control c;
        Disp d{c.dispatch()};
        Variant theme = d.call("ConnectTheme", {Variant(W(half)), Variant(options)});
        ASSERT_EQ(d.last, S_OK);
        ASSERT_EQ(theme.vt, VT_DISPATCH);
        Variant count;
        ASSERT_EQ(GetProperty(theme.pdispVal, u"Count", &count), S_OK);
        EXPECT_EQ(count.lVal, 1);
        ASSERT_EQ(boxes.boxCount, 1u);
        EXPECT_EQ(boxes.boxes[0].caption, "Warning");
        EXPECT_EQ(boxes.boxes[0].text, "Only part of \"half.shp\" could be read: it ends in record 2, which is cut short "
                                       "or damaged, and only the 1 records before it are read");
    }
}

}  // namespace
