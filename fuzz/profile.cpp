// The profile ("Map.cfg"), read by TVynMap::ReadProfile into one panel from a memory stream. The
// panel must come out of it with a usable view, its theme table within its limit and its
// settings within their ranges; the profile it then writes, read into the panel again, must be
// written again as the same bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_views.h"
#include "map/VynMap.h"
#include "platform/core/msgbox.h"

using namespace vyn;

namespace {

// True when the VIEW and LIMIT lines of a written profile hold only values below 1e15 in size:
// beyond that the view's scale, re-derived from the panel's state at each save, can move in its
// last printed digits from one round to the next.
bool ViewOfUsualSize(std::string_view text) {
    for (const std::string_view key : {std::string_view("\nVIEW:"), std::string_view("\nLIMIT:")}) {
        const std::size_t at = text.find(key);
        if (at == std::string_view::npos) continue;
        const std::size_t end = text.find('\n', at + 1);
        const std::string_view line = text.substr(at + key.size(), end == std::string_view::npos ? end : end - at - key.size());
        for (std::size_t from = 0; from <= line.size();) {
            std::size_t comma = line.find(',', from);
            if (comma == std::string_view::npos) comma = line.size();
            std::string_view field = line.substr(from, comma - from);
            field = field.substr(0, field.find('.'));
            if (!field.empty() && field.front() == '-') field.remove_prefix(1);
            if (field.size() > 15) return false;
            from = comma + 1;
        }
    }
    return true;
}

// No FILE line of a theme block may reach a real file: names stay in the current directory
// (separators become '_'), where no data file of a reader's extension lies.
class SandboxMap : public TVynMap {
public:
    AnsiString MakeRelativePath(std::string_view name) const override { return AnsiString(name); }
    AnsiString MakeAbsolutePath(std::string_view name) const override {
        AnsiString out(name);
        for (char& c : out)
            if (c == '/' || c == '\\') c = '_';
        return out;
    }
};

void RequireUsable(const TScale& v) {
    VYN_FUZZ_REQUIRE(std::isfinite(v.CenterX) && std::isfinite(v.CenterY));
    VYN_FUZZ_REQUIRE(std::isfinite(v.Zoom) && v.Zoom > 0);
    VYN_FUZZ_REQUIRE(std::isfinite(v.Angle) && std::isfinite(v.CosA) && std::isfinite(v.SinA));
}

void RequireWithinLimits(TVynMap& map) {
    RequireUsable(map.View);
    VYN_FUZZ_REQUIRE(map.Count() >= 0 && map.Count() <= kMaxThemes);
    VYN_FUZZ_REQUIRE(map.ToolBarMode() >= TbNone && map.ToolBarMode() <= TbFloat);
    VYN_FUZZ_REQUIRE(map.AlignBar() >= AsNone && map.AlignBar() <= AsLowerRight);
    VYN_FUZZ_REQUIRE(map.OverExtend() >= 0 && map.OverExtend() < 100);
    VYN_FUZZ_REQUIRE(std::isfinite(map.Maxscale()) && map.Maxscale() >= 0);
    VYN_FUZZ_REQUIRE(std::isfinite(map.Minscale()) && map.Minscale() >= 0);
    for (std::int32_t i = 0; i < map.Views().Count(); ++i) RequireUsable(*map.Views().Item(i));
}

// The panel back as a new one is made, for the next input (a panel costs a screen-sized buffer).
void Reset(TVynMap& map) {
    map.ClearThemes();
    map.Views().Clear();
    map.SetMapName("");
    map.SetToolBarMode(TbNone);
    map.SetAlignBar(AsUpperLeft);
    map.SetOverExtend(10);
    map.SetMaxscale(5000);
    map.SetMinscale(0.001);
    map.SetAngle(0);
    map.SetRestoreView(false);
    map.View.SetCenter(0, 0);
    map.View.Zoom = 400.0 / 57000000.0;
}


AnsiString Written(TVynMap& map) {
    return fuzz::WrittenBy([&](TStream& s) { map.WriteProfile(s); });
}

void Read(TVynMap& map, std::string_view text) {
    TMemoryStream s(text);
    map.ReadProfile(s);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TMessageRecorder quiet(16);
    SetMessageHandler(&quiet);
    static std::unique_ptr<SandboxMap> map = std::make_unique<SandboxMap>();
    Reset(*map);
    try {
        Read(*map, std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const EInvalidGraphic&) {
        return 0;  // a damaged bitmap block in a theme's style: the load stops there
    }
    RequireWithinLimits(*map);

    AnsiString first;
    try {
        first = Written(*map);
    } catch (const EWriteError&) {
        return 0;  // a value too long for its line: refused rather than cut
    }
    // Read into the panel as it stands: the view and settings it writes are the ones it holds.
    map->ClearThemes();
    Read(*map, first);
    RequireWithinLimits(*map);
    const AnsiString second = Written(*map);
    map->ClearThemes();
    Read(*map, second);
    if (ViewOfUsualSize(second) && fuzz::ScalesOfUsualSize(map->Views())) VYN_FUZZ_REQUIRE(Written(*map) == second);
    return 0;
}
