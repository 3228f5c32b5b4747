// BMP file images, as DecodeBmp reads them from style bitmap blocks and image files. A picture
// that decodes must survive EncodeBmp and decode to the same picture again.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_limits.h"
#include "platform/image/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (vyn::fuzz::BmpOverCap(bytes)) return -1;  // not added to the corpus

    vyn::Dib dib;
    std::string error;
    if (!vyn::DecodeBmp(bytes, dib, &error)) {
        VYN_FUZZ_REQUIRE(!error.empty());
        vyn::fuzz::RequireEmpty(dib);
        return 0;
    }
    vyn::fuzz::RequireWellFormed(dib);

    std::vector<std::uint8_t> file;
    VYN_FUZZ_REQUIRE(vyn::EncodeBmp(dib, file, &error));
    vyn::Dib again;
    VYN_FUZZ_REQUIRE(vyn::DecodeBmp(file, again, &error));
    VYN_FUZZ_REQUIRE(vyn::fuzz::SamePicture(dib, again));
    return 0;
}
