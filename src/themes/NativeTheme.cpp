#include "themes/NativeTheme.h"

#include <algorithm>
#include <exception>
#include <memory>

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

void Beep() { MessageBeep(0); }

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
        NativeTableOf(theme);
        TNativeHeader header;
        CheckNativeHeader(ReadNativeHeader(stream, header), header);
        TNativeRecordReader reader(stream, kLoadPoints, kLoadParts);
        TNativeRecord record;
        const std::int32_t count = NativeRecordBound(header.Count, stream.Size());
        bool ended = false;
        for (std::int32_t i = 0; i < count && !ended; ++i) {
            if (reader.Next(record) != TNativeRecordReader::Result::Object) {
                Beep();
                ended = true;
                break;
            }
            if (record.ZeroCount) Beep();
            TDwgObject* object = AddRecord(theme, record, reader);
            if (!object) return false;
            object->Style = record.Style;
        }
        if (!ended && count < header.Count) Beep();  // the file holds fewer records than announced
        return true;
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
        std::int64_t size = 0;
        {
            TXstream stream(theme.FileName(), fmOpenRead | fmShareDenyNone);
            CheckNativeHeader(ReadNativeHeader(stream, header), header);
            size = stream.Size();
        }
        theme.Extents = header.Extents;
        // No more objects than the file can hold records.
        theme.Count = NativeRecordBound(header.Count, size);
        theme.SetConnected(true);
        NativeTableOf(theme);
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
            Beep();
            return true;
        }
        TNativeRecordReader reader(stream, ScratchTable());
        TNativeRecord record;
        const std::int32_t count = NativeRecordBound(header.Count, stream.Size());
        bool ended = false;
        for (std::int32_t i = 0; i < count && !ended; ++i) {
            if (reader.Next(record) != TNativeRecordReader::Result::Object) {
                Beep();
                ended = true;
                break;
            }
            if (record.ZeroCount) Beep();
            if (!Drawable(record.Kind)) continue;
            TDwgObject* object = AddRecord(theme, record, reader);
            if (!object) return false;
            object->Style = record.Style;
            if (draw) draw(*object, record.RecordNumber - 1);
            theme.DropLast();
        }
        if (!ended && count < header.Count) Beep();
        return true;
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
