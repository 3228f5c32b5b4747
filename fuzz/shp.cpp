// Shapefiles with their dBASE table: the input is the ".shp" file, the separator of fuzz_files.h
// and the ".dbf" file, written as a pair into this process's scratch directory (the theme finds
// its table beside the file by name; the ".shx" index is not read). The pair is loaded and
// connected as a theme, the connected file drawn through the painter's drawer with a world view
// and with a small view that culls, and the attribute values of every object read back. The
// record reader also runs over the same bytes from memory, as a scan and with geometry.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "fuzz_files.h"
#include "fuzz_theme.h"
#include "platform/core/stream.h"
#include "themes/ShpReader.h"
#include "themes/ShpTheme.h"
#include "themes/TScratchTable.h"
#include "themes/Tdwg.h"

using namespace vyn;
using namespace vyn::fuzz;

namespace {

// Every record of the bytes through the reader; Next must keep answering once it has ended.
void ReadRecords(const std::string& bytes, bool geometry, bool dateline) {
    static TScratchTable table;
    TMemoryStream stream{bytes};
    TShpReader reader(stream, table);
    if (!reader.ReadHeader()) return;
    reader.Geometry = geometry;
    reader.Dateline = dateline;
    if (dateline) reader.View = TShpBox{-20, -10, 20, 10};
    TShpRecord record;
    TShpRead read = TShpRead::Record;
    std::int64_t last = -1;
    for (std::int32_t k = 0; k < kFuzzMaxObjects; ++k) {
        read = reader.Next(record);
        if (read != TShpRead::Record) break;
        // Records lie one after the other inside the file.
        VYN_FUZZ_REQUIRE(record.Offset > last && record.Offset >= kShpHeaderSize);
        VYN_FUZZ_REQUIRE(record.Offset + 12 <= std::int64_t(bytes.size()));
        last = record.Offset;
        if (!record.Kind) continue;
        VYN_FUZZ_REQUIRE(geometry && !record.Culled && !record.Damaged);
        std::int64_t sum = 0;
        for (const std::int32_t n : table.Lengths()) sum += n;
        if (record.Kind != kDwgPoints) VYN_FUZZ_REQUIRE(sum == std::int64_t(table.Points().size()));
    }
    if (read != TShpRead::Record) {
        TShpRecord again;
        VYN_FUZZ_REQUIRE(reader.Next(again) == read);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TScratchDir dir("shp");
    const TFuzzParts parts = SplitInput(data, size);
    dir.Write("t.shp", parts.Data);
    if (parts.HasAttributes)
        dir.Write("t.dbf", parts.Attributes);
    else
        dir.Remove("t.dbf");
    const std::string path = dir.Path("t.shp");

    LoadAndConnect(path, ".SHP");

    // A connected theme drawn for a view that culls records by their boxes.
    Tdwg theme(nullptr);
    theme.ConnectFile(path);
    if (theme.Connect()) {
        TShpView view{-20, 20, -10, 10};
        DrawShp(theme, &view, [](TDwgObject& r, std::int32_t) { RequireWellFormed(r); });
    }

    const std::string bytes(parts.Data);
    ReadRecords(bytes, false, false);
    ReadRecords(bytes, true, true);
    return 0;
}
