#pragma once
// Image codecs over vyn::Dib: BMP, JPEG and GIF decoded from memory into a Dib, BMP and JPEG
// encoded from one. Every decoder treats its input as hostile: a truncated, oversized or corrupt
// buffer gives false and an error text, never a crash, an overrun or an unbounded allocation.
//
// Conventions shared by the codec headers (bmp.h, jpeg.h, gif.h):
// - input is a byte span the caller owns; it is only read during the call;
// - a decoder replaces `out` on success and leaves it empty (0 x 0) on failure;
// - `error`, when not null, receives a short English reason on failure and is untouched on success.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/dib.h"

namespace vyn {

// No decoder allocates a picture of more pixels than this (256 Mi pixels, 1 GiB at 32 bits).
constexpr std::int64_t kMaxImagePixels = std::int64_t(1) << 28;

// The largest file ReadImageFile loads: the biggest uncompressed BMP the pixel limit allows.
constexpr std::int64_t kMaxImageFileBytes = (std::int64_t(1) << 30) + (std::int64_t(1) << 20);

enum class ImageKind : std::uint8_t { Unknown, Bmp, Jpeg, Gif };

// The format by its magic bytes: "BM", FF D8 FF, "GIF87a"/"GIF89a".
ImageKind SniffImage(std::span<const std::uint8_t> bytes);

// Decodes a BMP, JPEG or GIF buffer, chosen by SniffImage. A GIF's transparency index is not
// reported here; call DecodeGif for it.
bool DecodeImage(std::span<const std::uint8_t> bytes, Dib& out, std::string* error = nullptr);

// Reads a whole file into `out`; refuses files larger than maxBytes. `path` is a file-system path
// in the local encoding, taken as it is (no separator or case translation here).
bool ReadImageFile(const std::string& path, std::vector<std::uint8_t>& out,
                   std::string* error = nullptr, std::int64_t maxBytes = kMaxImageFileBytes);

// ReadImageFile followed by DecodeImage.
bool LoadImageFile(const std::string& path, Dib& out, std::string* error = nullptr);

}  // namespace vyn
