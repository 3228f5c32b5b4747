// JPEG through DecodeJpeg (libjpeg's memory source, errors caught by longjmp). A picture that
// decodes must also encode.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_limits.h"
#include "platform/image/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (vyn::fuzz::JpegOverCap(bytes)) return -1;

    vyn::Dib dib;
    std::string error;
    if (!vyn::DecodeJpeg(bytes, dib, &error)) {
        VYN_FUZZ_REQUIRE(!error.empty());
        vyn::fuzz::RequireEmpty(dib);
        return 0;
    }
    vyn::fuzz::RequireWellFormed(dib);
    VYN_FUZZ_REQUIRE(dib.bitsPerPixel == 8 || dib.bitsPerPixel == 24);
    if (dib.bitsPerPixel == 8) VYN_FUZZ_REQUIRE(dib.palette.size() == 256);

    // Small pictures only: encoding is not the reader under test, just a consumer of its output.
    if (std::int64_t(dib.width) * dib.height <= 65536) {
        std::vector<std::uint8_t> file;
        VYN_FUZZ_REQUIRE(vyn::EncodeJpeg(dib, file, {}, &error));
    }
    return 0;
}
