// The USGS DEM reader over the input's bytes (blocked, line-ended or running records alike), then the relief shading of the image it gives. The image must keep to its caps and
// be fully allocated; the shaded picture is one pixel smaller each way.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_check.h"
#include "platform/core/msgbox.h"
#include "raster/DemReader.h"
#include "raster/Relief.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vyn;
    static TMessageRecorder quiet(1);  // no box is shown
    SetMessageHandler(&quiet);
    TMicroExtents bounds{};
    const std::unique_ptr<Dib> e = ReadDemBytes(std::span<const std::uint8_t>(data, size), bounds);
    if (!e) return 0;
    fuzz::RequireWellFormed(*e);
    VYN_FUZZ_REQUIRE(e->bitsPerPixel == 16);
    VYN_FUZZ_REQUIRE(e->width <= kMaxDemSide && e->height <= kMaxDemSide);
    VYN_FUZZ_REQUIRE(std::int64_t(e->width) * e->height <= kMaxDemPosts);
    // Shading is linear in the pixels: keep the inputs that make big images cheap to shade.
    if (std::int64_t(e->width) * e->height > 200000) return 0;
    SetTerrainRamp();
    Dib shaded;
    RenderShadedRelief(*e, shaded, kRasterShadeParams);
    VYN_FUZZ_REQUIRE(shaded.width == (e->width > 1 && e->height > 1 ? e->width - 1 : 0));
    VYN_FUZZ_REQUIRE(shaded.height == (e->width > 1 && e->height > 1 ? e->height - 1 : 0));
    return 0;
}
