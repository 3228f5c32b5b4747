// The ".ZIX" extents line: parsed from the input's first line through the file reader the raster
// object uses, and directly. The rectangle always comes out sorted, and a rectangle written as a
// line reads back as itself.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_files.h"
#include "raster/TSatObj.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vyn;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TMicroExtents e = ParseExtentsLine(text.substr(0, text.find_first_of("\r\n")));
    VYN_FUZZ_REQUIRE(e.Xmin <= e.Xmax && e.Ymin <= e.Ymax);
    VYN_FUZZ_REQUIRE(ParseExtentsLine(TSatObj::FormatExtentsLine(e)) == e);

    static fuzz::TScratchDir dir("zix");
    dir.Write("image.ZIX", text);
    TSatObj sat(dir.Path("image.bmp"), false);  // no image: only its extents file
    sat.LoadExtents();
    const TMicroExtents loaded = sat.GetExtents();
    VYN_FUZZ_REQUIRE(loaded.Xmin <= loaded.Xmax && loaded.Ymin <= loaded.Ymax);
    return 0;
}
