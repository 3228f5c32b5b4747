#pragma once
// Work caps shared by the fuzz targets. A decoder may legitimately allocate a picture of up to
// kMaxImagePixels (1 GiB at 32 bits) for a few header bytes; the targets pass over inputs that
// declare more than kFuzzMaxPixels, so that the fuzzer spends its time on the parsing code and
// a slow input stands out as a finding instead of being the normal case. The decoders' own
// size checks are held by the unit tests.
#include <cstddef>
#include <cstdint>
#include <span>

namespace vyn::fuzz {

constexpr std::int64_t kFuzzMaxPixels = std::int64_t(1) << 20;  // 1 Mi pixels

// The style targets write what they read and read it back; a picture is written only up to this
// size (a style bitmap is a small pattern or symbol; writing and re-reading a large one through
// a base64 block costs seconds and finds nothing the small ones do not).
constexpr std::int64_t kFuzzMaxWrittenPixels = std::int64_t(1) << 16;

inline std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t(p[0] | (p[1] << 8)); }
inline std::uint32_t le32(const std::uint8_t* p) { return le16(p) | (le16(p + 2) << 16); }
inline std::uint32_t be16(const std::uint8_t* p) { return std::uint32_t((p[0] << 8) | p[1]); }

inline bool overCap(std::int64_t w, std::int64_t h) {
    if (w < 0) w = -w;
    if (h < 0) h = -h;
    return w * h > kFuzzMaxPixels;
}

// The picture size in a BMP information header (12-byte core header or a longer one).
inline bool BmpOverCap(std::span<const std::uint8_t> b) {
    if (b.size() < 26) return false;
    if (le32(b.data() + 14) == 12) return overCap(le16(b.data() + 18), le16(b.data() + 20));
    return overCap(std::int32_t(le32(b.data() + 18)), std::int32_t(le32(b.data() + 22)));
}

// The logical screen of a GIF (bytes 6 to 9); the first frame must lie inside it.
inline bool GifOverCap(std::span<const std::uint8_t> b) {
    return b.size() >= 10 && overCap(le16(b.data() + 6), le16(b.data() + 8));
}

// Any start-of-frame marker (FF C0..CF but DHT C4, JPG C8, DAC CC) anywhere in the data: libjpeg
// skips garbage between markers, so the marker is looked for at every offset, not only at
// segment boundaries. Entropy-coded data stuffs FF as FF 00, so only markers match.
inline bool JpegOverCap(std::span<const std::uint8_t> b) {
    for (std::size_t i = 0; i + 9 <= b.size(); ++i) {
        if (b[i] != 0xFF) continue;
        const std::uint8_t m = b[i + 1];
        if (m < 0xC0 || m > 0xCF || m == 0xC4 || m == 0xC8 || m == 0xCC) continue;
        if (overCap(be16(b.data() + i + 7), be16(b.data() + i + 5))) return true;
    }
    return false;
}

}  // namespace vyn::fuzz
