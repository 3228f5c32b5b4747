#include "themes/MifTheme.h"

#include <atomic>
#include <exception>
#include <limits>
#include <memory>
#include <string>

#include "platform/core/files.h"
#include "styles/TScale.h"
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

// The bounds the add operations give the object's record (Tdwg::SetRecordBounds and AddText):
// the box of its points, a text's rectangle; empty for an object without points.
TMicroExtents ObjectBox(const TMifObject& object, const TScratchTable& table) {
    if (object.Kind == kDwgText) return object.Rect;
    if (object.Kind == 0) return TMicroExtents::Empty();
    return BoxOf(table.Points());
}

constexpr std::int32_t kMaxObjects = std::numeric_limits<std::int32_t>::max();

// A MIF file's objects follow its DATA line: a file without one holds none, and is no MIF file.
constexpr const char* kNoDataLine = "it is not a MIF file (it has no DATA line)";

std::atomic<std::int64_t> objectsRead{0};

// What a file cut short inside an object lost, `read` objects whole before it.
std::string CutLoss(std::int64_t read) {
    return "it ends inside object " + std::to_string(read + 1) + ", which is dropped; the " + std::to_string(read) +
           " objects before it are read";
}

// What a file read in part lost, `read` objects whole before any cut: the object the end of the
// file cut short, and the objects read over for their kind; empty when it lost nothing.
std::string Loss(const TMifObjectReader& reader, std::int64_t read) {
    std::string lost = reader.Cut() ? CutLoss(read) : std::string();
    const std::string over = reader.PassedOver();
    if (!over.empty()) lost += (lost.empty() ? "" : "; ") + over;
    return lost;
}

// The walk of a file that is as the scan read it: the objects whose box meets the view (all of
// them without one) are read from where the scan found them, the others not at all.
bool DrawIndexed(Tdwg& theme, TXstream& stream, TMidLink& link, const TMicroExtents* view,
                 const TMifDrawEvent& draw) {
    TScratchTable& table = ScratchTable();
    TMifObjectReader reader(stream, link.ObjectIndex.Version, table);
    reader.SetCodePage(link.CodePage());
    TMifObject object;
    // The index is looked at anew for every object: a handler that connected the theme again
    // would have replaced it.
    for (std::size_t i = 0; theme.MidLink.get() == &link && i < link.ObjectIndex.Objects.size(); ++i) {
        const TMidLink::TObjectRef ref = link.ObjectIndex.Objects[i];
        if (view && Disjoint(*view, ref.Box)) continue;
        if (!reader.ReadAt(ref.Offset, object)) {
            if (reader.NotDegrees()) throw ECoordinateRange();
            return false;
        }
        objectsRead.fetch_add(1, std::memory_order_relaxed);
        TDwgObject* record = AddObject(theme, object, table);
        if (!record) return false;
        if (draw) draw(*record, std::int32_t(i));
        theme.DropLast();
    }
    return true;
}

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
        if (!header.HasData) throw EThemeFile(kNoDataLine);
        TScratchTable& table = ScratchTable();
        TMifObjectReader reader(stream, header.Version, table);
        reader.SetCodePage(header.CodePage);
        TMifObject object;
        while (theme.Count < kMaxObjects && reader.Next(object)) {
            if (!AddObject(theme, object, table)) return false;
        }
        if (reader.NotDegrees()) throw ECoordinateRange();
        if (const std::string lost = Loss(reader, theme.Count); !lost.empty()) theme.MarkPartlyRead(lost);
        return true;
    } catch (const EThemeFile&) {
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
        // Taken before the reading: a write during the scan makes the stamp differ at the paint.
        const TFileStamp stamp = stream.Stamp();
        TMidLink& link = MifLinkOf(theme);
        const TMifHeader header = ReadMifHeader(stream);
        // Grown one entry per object read, never sized by a count the file gives.
        std::vector<TMidLink::TObjectRef> objects;
        TMicroExtents bounds = TMicroExtents::Empty();
        if (!header.HasData) throw EThemeFile(kNoDataLine);
        std::string lost;
        {
            TScratchTable& table = ScratchTable();
            TMifObjectReader reader(stream, header.Version, table);
            reader.SetCodePage(header.CodePage);
            TMifObject object;
            while (objects.size() < std::size_t(kMaxObjects) && reader.Next(object)) {
                objects.push_back({object.Offset, ObjectBox(object, table)});
                Include(bounds, objects.back().Box);
            }
            if (reader.NotDegrees()) throw ECoordinateRange();
            lost = Loss(reader, std::int64_t(objects.size()));
        }
        objects.shrink_to_fit();
        link.ObjectIndex.Version = header.Version;
        link.ObjectIndex.Objects = std::move(objects);
        link.ObjectIndex.Stamp = stamp;
        theme.Extents = bounds;
        theme.SetConnected(true);
        theme.Count = std::int32_t(link.ObjectIndex.Objects.size());
        if (!lost.empty()) theme.MarkPartlyRead(lost);
        return true;
    } catch (const EThemeFile&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

bool DrawMif(Tdwg& theme, const TMicroExtents* view, const TMifDrawEvent& draw) {
    if (!theme.Connect() || !FileExists(theme.FileName())) return true;
    if (!IsRegularFile(theme.FileName())) return false;
    try {
        TXstream stream(theme.FileName(), fmOpenRead | fmShareDenyNone);
        TMidLink& link = MifLinkOf(theme);
        const TFileStamp& kept = link.ObjectIndex.Stamp;
        if (kept.Size >= 0 && stream.Stamp() == kept) return DrawIndexed(theme, stream, link, view, draw);
        // Written since the scan (or never scanned): the file is read whole again, as it is now.
        const TMifHeader header = ReadMifHeader(stream);
        if (!header.HasData) return true;
        TScratchTable& table = ScratchTable();
        TMifObjectReader reader(stream, header.Version, table);
        reader.SetCodePage(header.CodePage);
        TMifObject object;
        std::int32_t index = 0;
        for (; index < kMaxObjects && reader.Next(object); ++index) {
            objectsRead.fetch_add(1, std::memory_order_relaxed);
            TDwgObject* record = AddObject(theme, object, table);
            if (!record) return false;
            if (draw && !(view && Disjoint(*view, record->Bounds))) draw(*record, index);
            theme.DropLast();
        }
        if (reader.NotDegrees()) throw ECoordinateRange();
        if (const std::string lost = Loss(reader, index); !lost.empty()) theme.MarkPartlyRead(lost);
        return true;
    } catch (const ECoordinateRange& e) {
        theme.DropLast();
        theme.MarkPartlyRead(e.what());
        return false;
    } catch (const std::exception&) {
        theme.DropLast();
        return false;
    }
}

bool DrawMif(Tdwg& theme, const TMifDrawEvent& draw) { return DrawMif(theme, nullptr, draw); }

std::int64_t MifObjectsRead() { return objectsRead.load(std::memory_order_relaxed); }

TDwgObject* ReadMifObject(Tdwg& theme, std::int32_t i) {
    if (!theme.Connect() || !IsRegularFile(theme.FileName())) return nullptr;
    auto* link = dynamic_cast<TMidLink*>(theme.MidLink.get());
    if (!link || i < 0 || std::size_t(i) >= link->ObjectIndex.Objects.size()) return nullptr;
    try {
        TXstream stream(theme.FileName(), fmOpenRead | fmShareDenyNone);
        TScratchTable& table = ScratchTable();
        TMifObjectReader reader(stream, link->ObjectIndex.Version, table);
        reader.SetCodePage(link->CodePage());
        TMifObject object;
        if (!reader.ReadAt(link->ObjectIndex.Objects[std::size_t(i)].Offset, object)) return nullptr;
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
    // Connected files are drawn from disk at every paint, reading only what meets the view.
    RegisterThemeDrawer(".MIF", [](Tdwg& theme, const TScale& view, const TThemeDrawEvent& draw) {
        const TMicroExtents extents = view.GetViewExtents();
        return DrawMif(theme, &extents, draw);
    });
}

namespace {
[[maybe_unused]] const bool registered = (RegisterMifReader(), true);
}  // namespace

}  // namespace vyn
