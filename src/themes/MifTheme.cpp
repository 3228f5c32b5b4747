#include "themes/MifTheme.h"

#include <exception>
#include <limits>
#include <memory>

#include "platform/core/files.h"
#include "styles/TXstream.h"
#include "themes/MifReader.h"
#include "themes/TMidLink.h"
#include "themes/TScratchTable.h"
#include "themes/Tdwg.h"
#include "themes/ThemeDrawers.h"

namespace vyn {

namespace {

// Hands the object in the scratch table to the theme's store (the scratch record when connected).
TDwgObject* AddObject(Tdwg& theme, const TMifObject& object, const TScratchTable& table) {
    switch (object.Kind) {
        case kDwgPoints:
            return theme.AddPoints(table.Points());
        case kDwgPolyline:
            return theme.AddPolyline(table.Points(), table.Lengths());
        case kDwgRegion:
            return theme.AddRegion(table.Points(), table.Lengths());
        case kDwgText:
            return theme.AddText(object.Text, object.Rect.Xmin, object.Rect.Ymin, object.Rect.Xmax,
                                 object.Rect.Ymax);
        default:
            // A skipped object keeps its place as a polyline of no parts.
            return theme.AddPolyline({}, {});
    }
}

void Grow(TMicroExtents& b, std::int32_t x, std::int32_t y) {
    if (x > b.Xmax) b.Xmax = x;
    if (x < b.Xmin) b.Xmin = x;
    if (y > b.Ymax) b.Ymax = y;
    if (y < b.Ymin) b.Ymin = y;
}

constexpr std::int32_t kMaxObjects = std::numeric_limits<std::int32_t>::max();

}  // namespace

TMidLink& MifLinkOf(Tdwg& theme) {
    auto* link = dynamic_cast<TMidLink*>(theme.MidLink.get());
    if (!link) {
        theme.MidLink = std::make_unique<TMidLink>();
        link = static_cast<TMidLink*>(theme.MidLink.get());
    }
    link->Open(theme.FileName());
    theme.SourceKind = 1;
    return *link;
}

bool LoadMif(Tdwg& theme, std::string_view name) {
    if (theme.Connect()) return false;
    theme.SetFileName(name);
    if (!FileExists(theme.FileName())) return true;
    if (!IsRegularFile(theme.FileName())) return false;
    try {
        TXstream stream(theme.FileName(), fmOpenRead | fmShareDenyNone);
        MifLinkOf(theme);
        const TMifHeader header = ReadMifHeader(stream);
        if (!header.HasData) return true;
        TScratchTable& table = ScratchTable();
        TMifObjectReader reader(stream, header.Version, table);
        TMifObject object;
        while (theme.Count < kMaxObjects && reader.Next(object)) {
            if (!AddObject(theme, object, table)) return false;
        }
        if (reader.NotDegrees()) throw ECoordinateRange();
        return true;
    } catch (const ECoordinateRange&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

bool ConnectMif(Tdwg& theme, std::string_view name) {
    theme.SetFileName(name);
    if (!FileExists(theme.FileName())) return true;
    if (!IsRegularFile(theme.FileName())) return false;
    try {
        TXstream stream(theme.FileName(), fmOpenRead | fmShareDenyNone);
        TMidLink& link = MifLinkOf(theme);
        const TMifHeader header = ReadMifHeader(stream);
        std::vector<std::int64_t> offsets;
        TMicroExtents bounds = TMicroExtents::Empty();
        if (header.HasData) {
            TScratchTable& table = ScratchTable();
            TMifObjectReader reader(stream, header.Version, table);
            TMifObject object;
            while (offsets.size() < std::size_t(kMaxObjects) && reader.Next(object)) {
                offsets.push_back(object.Offset);
                if (object.Kind == kDwgText) {
                    Grow(bounds, object.Rect.Xmin, object.Rect.Ymin);
                    Grow(bounds, object.Rect.Xmax, object.Rect.Ymax);
                } else {
                    for (const TIntPoint& p : table.Points()) Grow(bounds, p.X, p.Y);
                }
            }
            if (reader.NotDegrees()) throw ECoordinateRange();
        }
        link.ObjectIndex.Version = header.Version;
        link.ObjectIndex.Offsets = std::move(offsets);
        theme.Extents = bounds;
        theme.SetConnected(true);
        theme.Count = std::int32_t(link.ObjectIndex.Offsets.size());
        return true;
    } catch (const ECoordinateRange&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

bool DrawMif(Tdwg& theme, const TMifDrawEvent& draw) {
    if (!theme.Connect() || !FileExists(theme.FileName())) return true;
    if (!IsRegularFile(theme.FileName())) return false;
    try {
        TXstream stream(theme.FileName(), fmOpenRead | fmShareDenyNone);
        MifLinkOf(theme);
        const TMifHeader header = ReadMifHeader(stream);
        if (!header.HasData) return true;
        TScratchTable& table = ScratchTable();
        TMifObjectReader reader(stream, header.Version, table);
        TMifObject object;
        for (std::int32_t index = 0; index < kMaxObjects && reader.Next(object); ++index) {
            TDwgObject* record = AddObject(theme, object, table);
            if (!record) return false;
            if (draw) draw(*record, index);
            theme.DropLast();
        }
        if (reader.NotDegrees()) throw ECoordinateRange();
        return true;
    } catch (const ECoordinateRange&) {
        theme.DropLast();
        theme.MarkPartlyRead();
        return false;
    } catch (const std::exception&) {
        theme.DropLast();
        return false;
    }
}

TDwgObject* ReadMifObject(Tdwg& theme, std::int32_t i) {
    if (!theme.Connect() || !IsRegularFile(theme.FileName())) return nullptr;
    auto* link = dynamic_cast<TMidLink*>(theme.MidLink.get());
    if (!link || i < 0 || std::size_t(i) >= link->ObjectIndex.Offsets.size()) return nullptr;
    try {
        TXstream stream(theme.FileName(), fmOpenRead | fmShareDenyNone);
        TScratchTable& table = ScratchTable();
        TMifObjectReader reader(stream, link->ObjectIndex.Version, table);
        TMifObject object;
        if (!reader.ReadAt(link->ObjectIndex.Offsets[std::size_t(i)], object)) return nullptr;
        return AddObject(theme, object, table);
    } catch (const std::exception&) {
        return nullptr;
    }
}

void RegisterMifReader() {
    RegisterThemeReader(".MIF", TThemeReader{
                                    [](Tdwg& theme, std::string_view name) { return LoadMif(theme, name); },
                                    [](Tdwg& theme, std::string_view name) { return ConnectMif(theme, name); },
                                });
    // Connected files are drawn by reading them again at every paint; the walk needs no view.
    RegisterThemeDrawer(".MIF", [](Tdwg& theme, const TScale&, const TThemeDrawEvent& draw) {
        return DrawMif(theme, draw);
    });
}

namespace {
[[maybe_unused]] const bool registered = (RegisterMifReader(), true);
}  // namespace

}  // namespace vyn
