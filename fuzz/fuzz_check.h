#pragma once
// What every target asserts about a reader's result besides "no crash": a broken promise of a
// header is reported as a crash, with the condition's text, so that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "platform/core/dib.h"
#include "platform/core/stream.h"

#define VYN_FUZZ_REQUIRE(cond)                                                             \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

namespace vyn::fuzz {

// What `write(stream)` puts into a fresh memory stream.
template <class Write>
AnsiString WrittenBy(Write&& write) {
    TMemoryStream s;
    write(s);
    return AnsiString(s.View());
}

// What an object's SaveToStream writes.
template <class T>
AnsiString Saved(const T& object) {
    return WrittenBy([&](TStream& s) { object.SaveToStream(s); });
}

// The shape every decoder promises for a picture it returns.
inline void RequireWellFormed(const Dib& d) {
    VYN_FUZZ_REQUIRE(d.width > 0 && d.height > 0);
    VYN_FUZZ_REQUIRE(d.bitsPerPixel == 1 || d.bitsPerPixel == 4 || d.bitsPerPixel == 8 ||
                     d.bitsPerPixel == 16 || d.bitsPerPixel == 24 || d.bitsPerPixel == 32);
    VYN_FUZZ_REQUIRE(std::int64_t(d.bits.size()) == d.stride() * d.height);
    if (d.bitsPerPixel <= 8) VYN_FUZZ_REQUIRE(d.palette.size() <= (std::size_t(1) << d.bitsPerPixel));
}

// A decoder that refuses an input leaves its picture empty.
inline void RequireEmpty(const Dib& d) {
    VYN_FUZZ_REQUIRE(d.width == 0 && d.height == 0 && d.bits.empty());
}

inline bool SamePicture(const Dib& a, const Dib& b) {
    return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel &&
           (a.bitsPerPixel != 16 || a.format16 == b.format16) && a.palette == b.palette &&
           a.bits == b.bits;
}

}  // namespace vyn::fuzz
