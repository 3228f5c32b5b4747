// Native ".ZXF" files with their ".ZDB" table: the input is the ".ZXF" file, the separator of
// fuzz_files.h and the ".ZDB" table, written as a pair into this process's scratch directory (the
// theme finds its table beside the file by name). The pair is loaded and connected as a theme,
// the connected file drawn through the painter's drawer, and the attribute values of every object
// read back. The record reader also runs over the same bytes from memory with small limits, so
// that objects are cut.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "fuzz_files.h"
#include "fuzz_theme.h"
#include "platform/core/stream.h"
#include "themes/NativeReader.h"

using namespace vyn;
using namespace vyn::fuzz;

namespace {

void ReadRecords(const std::string& bytes) {
    TMemoryStream stream{bytes};
    TNativeHeader header;
    if (!ReadNativeHeader(stream, header)) return;
    constexpr std::int32_t kPoints = 40;
    constexpr std::int32_t kParts = 3;
    TNativeRecordReader reader(stream, kPoints, kParts);
    TNativeRecord record;
    for (std::int32_t k = 0; k < kFuzzMaxObjects; ++k) {
        if (reader.Next(record) != TNativeRecordReader::Result::Object) break;
        VYN_FUZZ_REQUIRE(reader.Points().size() <= std::size_t(kPoints));
        VYN_FUZZ_REQUIRE(reader.Lengths().size() <= std::size_t(kParts));
        VYN_FUZZ_REQUIRE(record.Style < 128);
        std::int64_t sum = 0;
        for (const std::int32_t n : reader.Lengths()) {
            VYN_FUZZ_REQUIRE(n >= 0);
            sum += n;
        }
        VYN_FUZZ_REQUIRE(sum == std::int64_t(reader.Points().size()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TScratchDir dir("zxf");
    const TFuzzParts parts = SplitInput(data, size);
    dir.Write("t.ZXF", parts.Data);
    if (parts.HasAttributes)
        dir.Write("t.ZDB", parts.Attributes);
    else
        dir.Remove("t.ZDB");

    LoadAndConnect(dir.Path("t.ZXF"), ".ZXF");
    ReadRecords(std::string(parts.Data));
    return 0;
}
