// The raster object's BMP row reader: the input is written as a .BMP file and drawn streamed from
// disk and from memory, over the whole view and over a view edge inside the image, onto a small
// canvas at a few scales. Nothing may be read or written out of bounds, and nothing may hang.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_files.h"
#include "platform/core/msgbox.h"
#include "platform/image/image.h"
#include "platform/vcl/bitmap.h"
#include "raster/TSatObj.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vyn;
    static TMessageRecorder quiet(1);  // the beep of an empty destination
    SetMessageHandler(&quiet);
    static fuzz::TScratchDir dir("raster_rows");
    dir.Write("image.bmp", std::string_view(reinterpret_cast<const char*>(data), size));
    TBitmap canvas;
    canvas.SetPixelFormat(pf24bit);
    canvas.SetSize(48, 40);
    constexpr std::int32_t D = 1000000;
    const RECT views[] = {{-90 * D, 90 * D, 90 * D, -90 * D}, {2500000, 7 * D, 9 * D, 1500000}};
    const RECT screens[] = {{0, 0, 40, 30}, {-70, -20, 130, 90}, {5, 5, 6, 6}};
    for (const bool inMemory : {false, true}) {
        std::unique_ptr<TSatObj> sat;
        try {
            sat = std::make_unique<TSatObj>(dir.Path("image.bmp"), inMemory);
        } catch (const EImageFormat&) {
            return 0;  // a compression that is refused with a message, not drawn
        }
        VYN_FUZZ_REQUIRE(sat->Width >= 0 && sat->Height >= 0);
        sat->SetExtents({0, 0, 10 * D, 8 * D});
        for (const RECT& v : views)
            for (const RECT& s : screens) sat->Draw(canvas.Canvas(), v, 1, s);
    }
    return 0;
}
