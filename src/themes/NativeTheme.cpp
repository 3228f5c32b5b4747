#include "themes/NativeTheme.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "platform/core/files.h"
#include "platform/core/msgbox.h"
#include "styles/TXstream.h"
#include "themes/MifReader.h"
#include "themes/NativeReader.h"
#include "themes/TScratchTable.h"
#include "themes/Tdbx.h"
#include "themes/Tdwg.h"
#include "themes/ThemeDrawers.h"
#include "themes/ThemeReaders.h"

namespace vyn {

namespace {

// A loaded object is held in one geometry block of at most 2^31 - 1 bytes (4 + 4 parts +
// 8 points); an object of the file beyond these keeps its beginning.
constexpr std::int32_t kLoadPoints = 260000000;
constexpr std::int32_t kLoadParts = 10000000;
static_assert(4 + 4 * std::int64_t(kLoadParts) + 8 * std::int64_t(kLoadPoints) <= 2147483647);

// Hands a record of the reader to the theme's store (the scratch record when connected); a kind
// the store cannot show becomes a polyline of no parts.
TDwgObject* AddRecord(Tdwg& theme, const TNativeRecord& record, const TNativeRecordReader& reader) {
    switch (record.Kind) {
        case kZxfPoints: {
            // One point per part: the converter writes a point set as one part of one point.
            const auto points = reader.Points();
            return theme.AddPoints(points.first(std::min(points.size(), reader.Lengths().size())));
        }
        case kZxfPolyline:
            return theme.AddPolyline(reader.Points(), reader.Lengths());
        case kZxfRegion:
            return theme.AddRegion(reader.Points(), reader.Lengths());
        default:
            return theme.AddPolyline({}, {});
    }
}

// A file that does not begin with a whole header and the magic is no native vector file.
void CheckNativeHeader(bool read, const TNativeHeader& header) {
    if (!read) throw EThemeFile("it is not a native vector file (its header is cut short)");
    if (!header.Magic) throw EThemeFile("it is not a native vector file (it does not begin with \"ZOLVA\")");
}

// What a file that ends before its header's count of objects lost: `read` objects were read
// whole; `damaged` when it ends inside the next one.
std::string NativeLoss(std::int32_t read, std::int32_t announced, bool damaged) {
    std::string lost = damaged ? "it ends inside object " + std::to_string(read + 1) + ", which is dropped; "
                               : "it ends after object " + std::to_string(read) + "; ";
    return lost + "only " + std::to_string(read) + " of the " + std::to_string(announced) +
           " objects its header announces are read";
}

// Reads the records after the header, at most as many as the header announces (bounded by what
// the file can hold), calling `each` for every record read whole until it answers false. A file
// that ends before the header's count marks the theme read in part, and with `beep` beeps, as
// loading and drawing do (a part count of 0 beeps too).
template <class Each>
void WalkNative(Tdwg& theme, TNativeRecordReader& reader, const TNativeHeader& header, std::int64_t size,
                        bool beep, Each&& each) {
    const auto Beep = [beep] {
        if (beep) MessageBeep(0);
    };
    TNativeRecord record;
    const std::int32_t count = NativeRecordBound(header.Count, size);
    std::int32_t read = 0;
    for (; read < count; ++read) {
        const TNativeRecordReader::Result result = reader.Next(record);
        if (result != TNativeRecordReader::Result::Object) {
            Beep();
            theme.MarkPartlyRead(NativeLoss(read, header.Count, result == TNativeRecordReader::Result::Damaged));
            return;
        }
        if (record.ZeroCount) Beep();
        if (!each(record)) return;
    }
    if (count < header.Count) {
        Beep();  // the file holds fewer records than announced
        theme.MarkPartlyRead(NativeLoss(read, header.Count, false));
    }
}

bool Drawable(std::uint8_t kind) { return kind == kZxfPoints || kind == kZxfPolyline || kind == kZxfRegion; }

}  // namespace

Tdbx& NativeTableOf(Tdwg& theme) {
    auto* table = dynamic_cast<Tdbx*>(theme.Table.get());
    if (!table || table->Packed()) {
        theme.Table = std::make_unique<Tdbx>();
        table = static_cast<Tdbx*>(theme.Table.get());
    }
    table->Open(ChangeFileExt(theme.FileName(), ".zdb"));
    theme.SourceKind = 3;
    return *table;
}

bool LoadNative(Tdwg& theme, std::string_view name) {
    if (theme.Connect()) return false;
    theme.SetFileName(name);
    if (!FileExists(theme.FileName())) return true;
    if (!IsRegularFile(theme.FileName())) return false;
    try {
        TXstream stream(theme.FileName(), fmOpenRead | fmShareDenyNone);
        const Tdbx& rows = NativeTableOf(theme);
        TNativeHeader header;
        CheckNativeHeader(ReadNativeHeader(stream, header), header);
        TNativeRecordReader reader(stream, kLoadPoints, kLoadParts);
        bool stored = true;
        WalkNative(theme, reader, header, stream.Size(), true, [&](const TNativeRecord& record) {
            TDwgObject* object = AddRecord(theme, record, reader);
            if (object) object->Style = record.Style;
            return stored = object != nullptr;
        });
        // A table cut short warns once the theme holds its objects (after any warning of the file).
        if (const std::string lost = rows.Shortfall(); !lost.empty()) theme.MarkPartlyRead(lost);
        return stored;
    } catch (const EThemeFile&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

bool ConnectNative(Tdwg& theme, std::string_view name) {
    theme.SetFileName(name);
    if (!FileExists(theme.FileName())) return true;
    if (!IsRegularFile(theme.FileName())) return false;
    try {
        TNativeHeader header;
        TXstream stream(theme.FileName(), fmOpenRead | fmShareDenyNone);
        CheckNativeHeader(ReadNativeHeader(stream, header), header);
        theme.Extents = header.Extents;
        // The objects the file holds whole, which a paint will draw, not the header's count.
        TNativeRecordReader reader(stream, ScratchTable());
        // Counted as they are read, so that the warning of a cut knows what was kept.
        theme.Count = 0;
        WalkNative(theme, reader, header, stream.Size(), false, [&](const TNativeRecord&) {
            ++theme.Count;
            return true;
        });
        theme.SetConnected(true);
        if (const std::string lost = NativeTableOf(theme).Shortfall(); !lost.empty()) theme.MarkPartlyRead(lost);
        return true;
    } catch (const EThemeFile&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

bool DrawNative(Tdwg& theme, const TNativeDrawEvent& draw) {
    if (!theme.Connect() || !FileExists(theme.FileName())) return true;
    if (!IsRegularFile(theme.FileName())) return false;
    try {
        TXstream stream(theme.FileName(), fmOpenRead | fmShareDenyNone);
        NativeTableOf(theme);
        TNativeHeader header;
        if (!ReadNativeHeader(stream, header)) {
            MessageBeep(0);
            return true;
        }
        TNativeRecordReader reader(stream, ScratchTable());
        bool stored = true;
        WalkNative(theme, reader, header, stream.Size(), true, [&](const TNativeRecord& record) {
            if (!Drawable(record.Kind)) return true;
            TDwgObject* object = AddRecord(theme, record, reader);
            if (!object) return stored = false;
            object->Style = record.Style;
            if (draw) draw(*object, record.RecordNumber - 1);
            theme.DropLast();
            return true;
        });
        return stored;
    } catch (const std::exception&) {
        theme.DropLast();
        return false;
    }
}

void RegisterNativeReader() {
    RegisterThemeReader(".ZXF", TThemeReader{
                                    [](Tdwg& theme, std::string_view name) { return LoadNative(theme, name); },
                                    [](Tdwg& theme, std::string_view name) { return ConnectNative(theme, name); },
                                });
    // Connected files are drawn by reading them again at every paint; the walk needs no view.
    RegisterThemeDrawer(".ZXF", [](Tdwg& theme, const TScale&, const TThemeDrawEvent& draw) {
        return DrawNative(theme, draw);
    });
}

namespace {
[[maybe_unused]] const bool registered = (RegisterNativeReader(), true);
}  // namespace

}  // namespace vyn
