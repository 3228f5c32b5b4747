#pragma once
// A map panel for the tests: counts its paints, and can be given themes (visible flag and
// extents) and an anchored toolbar height, which the theme table and the toolbar supply in use.
#include <cstdint>
#include <string>
#include <vector>

#include "map/VynMap.h"
#include "platform/core/stream.h"

namespace vyn::test {

struct TestTheme {
    bool visible = true;
    TMicroExtents extents{};
};

class TestMap : public TVynMap {
public:
    using TVynMap::TVynMap;

    int paints = 0;
    std::vector<TestTheme> themes;
    std::int32_t toolbarHeight = 0;

    std::int32_t Count() const override { return std::int32_t(themes.size()); }

protected:
    void Paint() override {
        ++paints;
        TVynMap::Paint();
    }
    bool ThemeVisibleExtents(std::int32_t i, TMicroExtents& e) const override {
        if (i < 0 || i >= Count()) return false;
        e = themes[std::size_t(i)].extents;
        return themes[std::size_t(i)].visible;
    }
    std::int32_t AnchoredToolbarHeight() const override { return toolbarHeight; }
};

// The profile the map writes now, and a profile text read into the map, through memory.
inline std::string Written(TVynMap& map) {
    TMemoryStream s;
    map.WriteProfile(s);
    return std::string(s.View());
}
inline void Read(TVynMap& map, const std::string& text) {
    TMemoryStream s(text);
    map.ReadProfile(s);
}

}  // namespace vyn::test
