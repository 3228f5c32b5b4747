#pragma once
// The USGS DEM reader: an elevation file (fixed-width character fields) read into an elevation
// image, a 16-bit picture whose pixels are signed 16-bit elevations, one column per profile, row
// 0 at the north edge.
//
// Two layouts of the same records: 1024-byte blocks (a file whose size is a multiple of 1024),
// where a field never straddles a block and each profile starts a block; or records running on
// with line breaks (LF or CR LF) between fields.
//
// The file is outside data: counts are bounded by the profile table and by the bytes the file
// holds, the image size is checked before anything is allocated, and reading stops at the end of
// the file.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/core/dib.h"
#include "styles/Coordinates.h"

namespace vyn {

// Profiles the table holds, and so the widest elevation image.
constexpr std::int32_t kMaxDemProfiles = 1202;
// The tallest elevation image (rows of the image, the extra southern row included).
constexpr std::int32_t kMaxDemRows = 16384;
// The largest DEM file read.
constexpr std::int64_t kMaxDemFileBytes = std::int64_t(256) << 20;

// The elevation image of a file, w x (h + 1) at 16 bits (Dib's 16-bit words hold the signed
// elevations; row h is never written), and its bounds in micro-degrees: the ground bounds /
// 3600 when the ground unit is arc-seconds (code 3), else as they are, each SafeRound(x 1e6).
// No image (null) for a missing or unreadable file, or an image size outside 1..kMaxDemProfiles
// by 1..kMaxDemRows - 1; the bounds are then those of the last file read (zero before the first).
std::unique_ptr<Dib> LoadDemBitmap(std::string_view fileName, TMicroExtents& bounds);
// The same from the bytes of a file.
std::unique_ptr<Dib> ReadDemBytes(std::span<const std::uint8_t> bytes, TMicroExtents& bounds);

// The file size is a multiple of 1024 (the blocked layout).
bool IsBlockedDemFile(std::string_view fileName);
// A real field: trimmed, its first "D" read as "E", then its leading number (0 when none).
double ParseDemReal(std::string_view text);
// An integer field: trimmed, an optional sign and the leading digits (0 when none; saturated).
std::int32_t ParseDemInt(std::string_view text);

// The signed elevation at (column, row) of an elevation image.
inline std::int16_t DemElevation(const Dib& e, std::int32_t x, std::int32_t y) {
    const std::uint8_t* p = e.scanLine(y) + 2 * std::int64_t(x);
    return std::int16_t(std::uint16_t(p[0] | p[1] << 8));
}

}  // namespace vyn
