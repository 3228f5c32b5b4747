#pragma once
// Helpers of the MIF tests: a scratch directory for files written by a test, and the parse of a
// MIF text into plain values that tests compare.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "platform/core/stream.h"
#include "themes/MifReader.h"
#include "themes/TScratchTable.h"

namespace vyn::miftest {

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> serial{0};
        path_ = std::filesystem::temp_directory_path() /
                ("vyn_mif_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Writes the bytes as they are into a file of this directory; answers its path.
    std::string Write(const std::string& name, std::string_view bytes) const {
        const std::string p = (path_ / name).string();
        std::ofstream out(p, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        return p;
    }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The text with every LF replaced by `end` ("\r\n", "\n" or "\r").
inline std::string WithLineEnds(std::string_view text, std::string_view end) {
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += end;
        else
            out += c;
    }
    return out;
}

struct ParsedObject {
    std::uint8_t Kind = 0;
    std::string Keyword;
    std::vector<TIntPoint> Points;             // every point kept, parts one after the other
    std::vector<std::int32_t> Lengths;         // part lengths (none for a point set)
    std::string Text;
    TMicroExtents Rect{};
    bool Cut = false;
};

struct Parsed {
    TMifHeader Header;
    std::vector<ParsedObject> Objects;
};

// Parses with the given table (one of lower limits, to reach its cut cheaply).
inline Parsed ParseMif(std::string_view text, TScratchTable& table) {
    Parsed parsed;
    TMemoryStream stream{std::string(text)};
    parsed.Header = ReadMifHeader(stream);
    if (!parsed.Header.HasData) return parsed;
    TMifObjectReader reader(stream, parsed.Header.Version, table);
    TMifObject object;
    while (reader.Next(object)) {
        ParsedObject o;
        o.Kind = object.Kind;
        o.Keyword = object.Keyword;
        o.Points.assign(table.Points().begin(), table.Points().end());
        o.Lengths.assign(table.Lengths().begin(), table.Lengths().end());
        o.Text = object.Text;
        o.Rect = object.Rect;
        o.Cut = table.Cut();
        parsed.Objects.push_back(std::move(o));
    }
    return parsed;
}

inline Parsed ParseMif(std::string_view text) {
    static TScratchTable table;
    return ParseMif(text, table);
}

}  // namespace vyn::miftest
