#pragma once
// Helpers of the native-format tests: MIF themes written and loaded in a scratch directory, and
// plain copies of what a theme holds or draws, for comparison.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "themes/MifTestFiles.h"
#include "themes/NativeConverter.h"
#include "themes/NativeTheme.h"
#include "themes/Tdwg.h"

namespace vyn::nativetest {

using miftest::TempDir;

struct Obj {
    std::uint8_t Kind = 0;
    std::uint8_t Style = 0;
    std::vector<TIntPoint> Points;
    std::vector<std::int32_t> Lengths;
    friend bool operator==(const Obj&, const Obj&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Obj& o) {
    os << "kind " << int(o.Kind) << " style " << int(o.Style) << " parts [";
    for (const std::int32_t n : o.Lengths) os << n << ' ';
    os << "] points " << o.Points.size();
    if (!o.Points.empty()) os << " first (" << o.Points[0].X << ", " << o.Points[0].Y << ")";
    return os;
}

inline Obj Snapshot(const TDwgObject& r) {
    Obj o;
    o.Kind = r.Kind();
    o.Style = r.Style;
    o.Points.assign(r.Points().begin(), r.Points().end());
    o.Lengths.assign(r.Lengths().begin(), r.Lengths().end());
    return o;
}

// The objects of a loaded theme, in order.
inline std::vector<Obj> Objects(Tdwg& theme) {
    std::vector<Obj> out;
    for (std::int32_t k = 0; k < theme.Count; ++k) out.push_back(Snapshot(*theme.Object(k)));
    return out;
}

struct Drawn {
    std::int32_t Index = 0;
    Obj Object;
    friend bool operator==(const Drawn&, const Drawn&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Drawn& d) { return os << "#" << d.Index << " " << d.Object; }

// What the drawing walk of a connected native theme hands out.
inline std::vector<Drawn> DrawAll(Tdwg& theme, bool* ok = nullptr) {
    std::vector<Drawn> out;
    const bool result = DrawNative(theme, [&](TDwgObject& r, std::int32_t index) { out.push_back({index, Snapshot(r)}); });
    if (ok) *ok = result;
    return out;
}

// The values of every field of record k.
inline std::vector<std::string> Row(Tdwg& theme, std::int32_t k) {
    theme.GotoRecord(k);
    std::vector<std::string> values;
    for (std::int32_t i = 0; i < theme.FieldCount(); ++i) values.push_back(theme.FieldValue(i));
    return values;
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::uint8_t> Body(const std::string& zxf) {
    const std::string all = ReadAll(zxf);
    if (all.size() < 32) return {};
    return {all.begin() + 32, all.end()};
}

// A MIF pair of the given columns, objects and ".mid" lines, in `dir` as name.mif / name.mid.
inline std::string WriteMif(const TempDir& dir, const std::string& name, const std::string& columns,
                            const std::string& objects, const std::string& mid) {
    std::string mif = "Version 300\nDelimiter \",\"\n";
    mif += columns;
    mif += "Data\n\n";
    mif += objects;
    dir.Write(name + ".mid", mid);
    return dir.Write(name + ".mif", mif);
}

// A loaded theme of the file.
inline std::unique_ptr<Tdwg> Load(const std::string& path) {
    auto theme = std::make_unique<Tdwg>(nullptr);
    theme->LoadFile(path);
    EXPECT_TRUE(theme->Loaded()) << path;
    return theme;
}

inline std::unique_ptr<Tdwg> Connect(const std::string& path) {
    auto theme = std::make_unique<Tdwg>(nullptr);
    theme->ConnectFile(path);
    return theme;
}

}  // namespace vyn::nativetest
