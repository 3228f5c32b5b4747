// FILE lines of theme blocks through the panel's path conversions: what a theme file may name.
//
// The policy: a FILE line names the data file as the panel stores it — "./" and the rest under the
// program's folder (".\" read the same), any other name as written (absolute names, and names with "..", included,
// since the writer stores a file outside the program's folder by its absolute name). Whatever it
// names, the theme opens only a file that a theme reader understands (by its extension); any
// other file is never read, so a theme file cannot make the map show or report its bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "map/map_test_support.h"
#include "platform/core/files.h"
#include "platform/core/stream.h"
#include "themes/Tdwg.h"

using namespace vyn;
using vyn::test::TestMap;

namespace {

class Dir {
public:
    Dir() {
        static std::atomic<int> serial{0};
        path_ = std::filesystem::temp_directory_path() /
                ("vyn_themepaths_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        std::filesystem::create_directories(path_ / "prog" / "Data");
        std::filesystem::create_directories(path_ / "other");
    }
    ~Dir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string Path(const std::string& rel) const { return (path_ / rel).string(); }
    std::string Write(const std::string& rel, const std::string& bytes) const {
        std::ofstream out(Path(rel), std::ios::binary);
        out << bytes;
        return Path(rel);
    }

private:
    std::filesystem::path path_;
};

const std::string kMif = "Version 300\nColumns 1\n  NAME Char(10)\nData\nPoint 1 2\n";
const std::string kMid = "\"secret\"\n";

void Read(Tdwg& theme, const std::string& text) {
    TMemoryStream s(text);
    theme.ReadTheme(s);
}

std::string Written(const Tdwg& theme) {
    TMemoryStream s;
    theme.WriteTheme(s);
    return std::string(s.View());
}

std::string FileLine(const std::string& block) {
    const std::size_t at = block.find("  FILE:");
    return block.substr(at + 7, block.find("\r\n", at) - at - 7);
}

}  // namespace

TEST(ThemeFilePaths, WhatAFileLineMayName) {
    Dir dir;
    SetProgramDir(dir.Path("prog"));
    TestMap map;
    const std::string pd = map.ProgramDir;
    dir.Write("prog/Data/Roads.mif", kMif);
    dir.Write("prog/Data/Roads.mid", kMid);
    dir.Write("other/Far.mif", kMif);
    dir.Write("other/Far.mid", kMid);
    dir.Write("other/notes.txt", "NAME\nsecret\n");

    struct Case {
        std::string file;      // as the FILE line holds it
        std::string fileName;  // the theme's file name after reading
        bool loads;            // the next LoadFile reads it
        std::string written;   // the FILE line when the theme is saved again
    } cases[] = {
        // Under the program's folder, in the stored case or another: resolved there.
        {".\\Data\\Roads.mif", pd + "Data\\Roads.mif", true, "./Data/Roads.mif"},
        {".\\DATA\\ROADS.MIF", pd + "DATA\\ROADS.MIF", true, "./Data/Roads.mif"},
        // As this platform writes it.
        {"./Data/Roads.mif", pd + "Data/Roads.mif", true, "./Data/Roads.mif"},
        // Absolute: as written, and stored absolute again.
        {dir.Path("other/Far.mif"), dir.Path("other/Far.mif"), true, dir.Path("other/Far.mif")},
        // ".." out of the program's folder: the same file as its absolute name would reach, and
        // stored in the same form.
        {".\\..\\other\\Far.mif", pd + "..\\other\\Far.mif", true, "./../other/Far.mif"},
        // A file no theme reader understands is named but never opened.
        {dir.Path("other/notes.txt"), dir.Path("other/notes.txt"), false, dir.Path("other/notes.txt")},
        {"/etc/passwd", "/etc/passwd", false, "/etc/passwd"},
        // A missing data file: an empty theme.
        {".\\Data\\None.mif", pd + "Data\\None.mif", true, "./Data/None.mif"},
    };
    for (const Case& c : cases) {
        Tdwg theme(&map);
        Read(theme, "THEME:t\r\n  FILE:" + c.file + "\r\nEND\r\n");
        EXPECT_EQ(theme.FileName(), c.fileName) << c.file;
        theme.LoadFile(theme.FileName());
        EXPECT_EQ(theme.Loaded(), c.loads) << c.file;
        std::vector<AnsiString> lines;
        theme.ListRecord(lines, 0);
        const bool exists = c.file.find("None") == std::string::npos;
        EXPECT_EQ(theme.GetCount(), c.loads && exists ? 1 : 0) << c.file;
        EXPECT_EQ(lines.size(), c.loads && exists ? 1u : 0u) << c.file;
        EXPECT_EQ(FileLine(Written(theme)), c.written) << c.file;
        // Read again, the stored line names the same file.
        Tdwg again(&map);
        Read(again, Written(theme));
        EXPECT_EQ(FileExists(again.FileName()), FileExists(theme.FileName())) << c.file;
        EXPECT_EQ(ResolvePath(FileLine(Written(again))), ResolvePath(c.written)) << c.file;
    }
    SetProgramDir("");
}
