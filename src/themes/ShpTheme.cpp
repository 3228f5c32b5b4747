#include "themes/ShpTheme.h"

#include <exception>
#include <limits>
#include <memory>
#include <string>

#include "platform/core/files.h"
#include "styles/TScale.h"
#include "styles/TXstream.h"
#include "themes/MifReader.h"
#include "themes/ShpReader.h"
#include "themes/TScratchTable.h"
#include "themes/Tdbx.h"
#include "themes/Tdwg.h"
#include "themes/ThemeDrawers.h"

namespace vyn {

namespace {

constexpr std::int32_t kMaxObjects = std::numeric_limits<std::int32_t>::max();

// Hands the record's object in the scratch table to the theme's store (the scratch record when
// connected); a record without one becomes a polyline of no parts, which keeps its place.
TDwgObject* AddObject(Tdwg& theme, const TShpRecord& record, const TScratchTable& table) {
    switch (record.Kind) {
        case kDwgPoints:
            return theme.AddPoints(table.Points());
        case kDwgPolyline:
            return theme.AddPolyline(table.Points(), table.Lengths());
        case kDwgRegion:
            return theme.AddRegion(table.Points(), table.Lengths());
        default:
            return theme.AddPolyline({}, {});
    }
}

// A table cut short warns once its theme holds what the file gives (a theme that warned about
// its file already keeps that one warning).
void NoteTableShortfall(Tdwg& theme, const Tdbx& table) {
    if (const std::string lost = table.Shortfall(); !lost.empty()) theme.MarkPartlyRead(lost);
}

// Raises the cause for a file whose records are all of types not read: it would show nothing.
void CheckTypesRead(const TShpReader& reader) {
    if (!reader.AnyTypeRead() && reader.TypeNotRead() != kShpNull) throw EThemeFile(ShpTypeNotRead(reader.TypeNotRead()));
}

// The file's box as the theme's extents: the box in degrees, moved for a dateline file when it is
// drawn from disk.
TMicroExtents FileExtents(const TShpReader& reader, bool dateline) {
    const TShpBox& box = reader.Header().Degrees;
    return ToMicroExtents(dateline ? DatelineShifted(box) : box);
}

// Walks the records that Next answers: counts them, and the damaged ones passed over, until the
// reading ends (or `limit` records).
struct TShpWalk {
    std::int32_t Records = 0;
    std::int32_t PassedOver = 0;
    TShpRead Last = TShpRead::End;

    bool Next(TShpReader& reader, TShpRecord& record, std::int32_t limit = kMaxObjects) {
        if (Records >= limit) return false;
        Last = reader.Next(record);
        if (Last != TShpRead::Record) return false;
        ++Records;
        if (record.Damaged) ++PassedOver;
        return true;
    }

    // The reading ended cleanly after a record, in a file shorter than its header says: cut
    // short at a record's end.
    bool EndedShort(const TShpReader& reader, std::int64_t size) const {
        return Last == TShpRead::End && reader.Header().Length > size;
    }

    // Something of the file was not read: a damaged record, an end short of what the header
    // gives, or records of a type the map does not read among those it reads.
    bool Lost(const TShpReader& reader, std::int64_t size) const {
        return reader.Damaged() || EndedShort(reader, size) || reader.RecordsNotRead() > 0;
    }

    // What the file lost, for the warning of a file that Lost something.
    std::string Loss(const TShpReader& reader, std::int64_t size) const {
        std::string lost = EndedShort(reader, size)
                               ? "it ends after record " + std::to_string(Records) + ", at byte " + std::to_string(size) +
                                     " of the " + std::to_string(reader.Header().Length) +
                                     " its header gives, and only the " + std::to_string(Records) +
                                     " records before it are read"
                               : Loss();
        if (reader.RecordsNotRead() > 0)
            lost += (lost.empty() ? "" : "; ") + ShpRecordsNotRead(reader.RecordsNotRead(), reader.TypeNotRead());
        return lost;
    }

    std::string Loss() const {
        std::string lost;
        if (PassedOver > 0)
            lost = std::to_string(PassedOver) + (PassedOver == 1 ? " record is" : " records are") +
                   " damaged and shown empty";
        if (Last == TShpRead::Damaged) {
            if (!lost.empty()) lost += "; ";
            lost += "it ends in record " + std::to_string(Records + 1) +
                    ", which is cut short or damaged, and only the " + std::to_string(Records) +
                    " records before it are read";
        }
        return lost;
    }
};

}  // namespace

TShpView ShpViewOf(const TScale& view) { return {view.Left(), view.Right(), view.Bottom(), view.Top()}; }

Tdbx& ShpTableOf(Tdwg& theme) {
    auto* table = dynamic_cast<Tdbx*>(theme.Table.get());
    if (!table) {
        theme.Table = std::make_unique<Tdbx>();
        table = static_cast<Tdbx*>(theme.Table.get());
    }
    table->Open(ChangeFileExt(theme.FileName(), ".dbf"));
    theme.SourceKind = 2;
    return *table;
}

bool LoadShp(Tdwg& theme, std::string_view name) {
    if (theme.Connect()) return false;
    theme.SetFileName(name);
    if (!FileExists(theme.FileName())) return true;
    if (!IsRegularFile(theme.FileName())) return false;
    try {
        TXstream stream(theme.FileName(), fmOpenRead | fmShareDenyNone);
        const Tdbx& rows = ShpTableOf(theme);
        TScratchTable& table = ScratchTable();
        TShpReader reader(stream, table);
        if (!reader.ReadHeader()) return false;
        TShpRecord record;
        TShpWalk walk;
        while (walk.Next(reader, record)) {
            if (!AddObject(theme, record, table)) return false;
        }
        if (reader.NotDegrees()) throw ECoordinateRange();
        CheckTypesRead(reader);
        theme.Extents = FileExtents(reader, false);
        if (walk.Lost(reader, stream.Size())) theme.MarkPartlyRead(walk.Loss(reader, stream.Size()));
        NoteTableShortfall(theme, rows);
        return true;
    } catch (const EThemeFile&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

bool ScanShp(Tdwg& theme) {
    if (!IsRegularFile(theme.FileName())) return false;
    try {
        TXstream stream(theme.FileName(), fmOpenRead | fmShareDenyNone);
        const Tdbx& rows = ShpTableOf(theme);
        TShpReader reader(stream, ScratchTable());
        if (!reader.ReadHeader()) return false;
        reader.Geometry = false;
        TShpRecord record;
        TShpWalk walk;
        while (walk.Next(reader, record)) {
        }
        if (reader.NotDegrees()) throw ECoordinateRange();
        CheckTypesRead(reader);
        theme.Count = walk.Records;
        theme.DatelineMode = IsDatelineFile(reader.Header().Degrees, reader.WideObject());
        theme.Extents = FileExtents(reader, theme.DatelineMode);
        if (walk.Lost(reader, stream.Size())) theme.MarkPartlyRead(walk.Loss(reader, stream.Size()));
        NoteTableShortfall(theme, rows);
        return true;
    } catch (const EThemeFile&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

bool ConnectShp(Tdwg& theme, std::string_view name) {
    theme.SetFileName(name);
    if (!FileExists(theme.FileName())) return true;
    theme.SetName(ExtractFileName(theme.FileName()));
    if (!ScanShp(theme)) return false;
    theme.SetConnected(true);
    return true;
}

bool DrawShp(Tdwg& theme, const TShpView* view, const TShpDrawEvent& draw) {
    if (!theme.Connect() || !FileExists(theme.FileName())) return true;
    if (!IsRegularFile(theme.FileName())) return false;
    try {
        TXstream stream(theme.FileName(), fmOpenRead | fmShareDenyNone);
        ShpTableOf(theme);
        TScratchTable& table = ScratchTable();
        TShpReader reader(stream, table);
        if (!reader.ReadHeader()) return false;
        reader.Dateline = theme.DatelineMode;
        if (view) reader.View = TShpBox{view->West, view->South, view->East, view->North};
        TShpRecord record;
        TShpWalk walk;
        while (walk.Next(reader, record)) {
            const std::int32_t index = walk.Records - 1;
            if (!record.Kind) continue;
            TDwgObject* object = AddObject(theme, record, table);
            if (!object) return false;
            if (draw) draw(*object, index);
            theme.DropLast();
        }
        if (reader.NotDegrees()) throw ECoordinateRange();
        theme.Extents = FileExtents(reader, reader.Dateline);
        if (!walk.Lost(reader, stream.Size())) return true;
        theme.MarkPartlyRead(walk.Loss(reader, stream.Size()));
        return false;
    } catch (const ECoordinateRange& e) {
        theme.DropLast();
        theme.MarkPartlyRead(e.what());
        return false;
    } catch (const std::exception&) {
        theme.DropLast();
        return false;
    }
}

bool DrawShp(Tdwg& theme, const TScale& view, const TShpDrawEvent& draw) {
    const TShpView edges = ShpViewOf(view);
    return DrawShp(theme, &edges, draw);
}

void RegisterShpReader() {
    RegisterThemeReader(".SHP", TThemeReader{
                                    [](Tdwg& theme, std::string_view name) { return LoadShp(theme, name); },
                                    [](Tdwg& theme, std::string_view name) { return ConnectShp(theme, name); },
                                });
    RegisterThemeDrawer(".SHP", [](Tdwg& theme, const TScale& view, const TThemeDrawEvent& draw) {
        return DrawShp(theme, view, draw);
    });
}

namespace {
[[maybe_unused]] const bool registered = (RegisterShpReader(), true);
}  // namespace

}  // namespace vyn
