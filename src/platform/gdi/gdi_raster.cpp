// Raw-value painting with mix modes and raster operations; brushes; pixels, fills and blits.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/gdi/gdi_internal.h"

namespace vyn::gdi {

namespace {

// The six 8 x 8 hatches, one byte per row, most significant bit leftmost.
constexpr std::uint8_t kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal: top-left to bottom-right
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal: bottom-left to top-right
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// Returns v modulo n, always in [0, n), for n > 0. C++ `%` keeps the sign of v, so a negative
// remainder is moved up by n. For example, wrap(-3, 8) gives -3 + 8 = 5.
inline std::int32_t wrap(std::int64_t v, std::int32_t n) {
    std::int64_t r = v % n;
    return std::int32_t(r < 0 ? r + n : r);
}

// A two-input mix (the low four bits t of a ROP2 code minus one; bit (P << 1 | D)) as
// result = B ^ (D & C) for a given P.
struct Mix2 {
    // b is the result for the bits where D = 0. c marks the bits where a set D flips that result,
    // so any D gives b ^ (D & c). When c is 0 the result does not depend on the destination at
    // all.
    std::uint32_t b, c;
};
// a collects the result bits for D = 1 and b those for D = 0, taken from bits 3/1 and 2/0 of t,
// each chosen by whether P is set. Example: t = 12 (bits 3 and 2) gives a = b = p and c = 0, a
// plain fill with p. t = 5 (bits 2 and 0) gives b = all ones and a = 0, so c = all ones and the
// result is ~D.
inline Mix2 mix2(std::uint32_t t, std::uint32_t p) {
    const std::uint32_t a = ((t & 8) ? p : 0) | ((t & 2) ? ~p : 0);   // D = 1
    const std::uint32_t b = ((t & 4) ? p : 0) | ((t & 1) ? ~p : 0);   // D = 0
    return {b, a ^ b};
}

// A three-input operation (bit (P << 2 | S << 1 | D) of t) for given P and S.
inline Mix2 mix3(std::uint32_t t, std::uint32_t p, std::uint32_t s) {
    // ps, pn, np and nn mask the bit positions where P and S take each of their four combinations.
    // Odd bits of t (D = 1) build a and even bits (D = 0) build b. Example: 0xCC sets bits 7, 6, 3
    // and 2, so a = b = ps | np = s and c = 0, a plain copy of S.
    const std::uint32_t ps = p & s, pn = p & ~s, np = ~p & s, nn = ~p & ~s;
    const std::uint32_t a = ((t & 0x80) ? ps : 0) | ((t & 0x20) ? pn : 0) | ((t & 0x08) ? np : 0) |
                            ((t & 0x02) ? nn : 0);
    const std::uint32_t b = ((t & 0x40) ? ps : 0) | ((t & 0x10) ? pn : 0) | ((t & 0x04) ? np : 0) |
                            ((t & 0x01) ? nn : 0);
    return {b, a ^ b};
}

// Shifting by 2 lines up each S = 1 entry with its S = 0 entry for the same P and D; 0x33 keeps
// the S = 0 positions, so a nonzero result means S changes some output. 0xF0: 0xF0 ^ 0x3C = 0xCC,
// and 0xCC & 0x33 = 0, so no source. 0xCC: 0xCC ^ 0x33 = 0xFF, and 0xFF & 0x33 ≠ 0, so it uses the
// source.
bool ropUsesSource(std::uint8_t r) { return (((r >> 2) ^ r) & 0x33) != 0; }
// Same test for P, shifting by 4 and masking the P = 0 half. 0xCC: 0xCC ^ 0x0C = 0xC0, and 0xC0 &
// 0x0F = 0, so the pattern is ignored.
bool ropUsesPattern(std::uint8_t r) { return (((r >> 4) ^ r) & 0x0F) != 0; }

// Writes raw value v to columns [x0, x1) of one row. 8 bpp uses one memset of the low byte. 24 bpp
// stores the three low bytes of v, least significant first. Other depths go through setRaw one
// pixel at a time. The caller must give x0 <= x1.
template <int BPP>
void fillSolid(std::uint8_t* row, std::int32_t x0, std::int32_t x1, std::uint32_t v) {
    if constexpr (BPP == 8) {
        std::memset(row + x0, int(v & 0xFF), std::size_t(x1 - x0));
    } else if constexpr (BPP == 24) {
        const std::uint8_t b0 = std::uint8_t(v), b1 = std::uint8_t(v >> 8), b2 = std::uint8_t(v >> 16);
        std::uint8_t* p = row + 3 * std::int64_t(x0);
        for (std::int32_t x = x0; x < x1; ++x, p += 3) { p[0] = b0; p[1] = b1; p[2] = b2; }
    } else {
        for (std::int32_t x = x0; x < x1; ++x) setRaw(row, BPP, x, v);
    }
}

// Applies mix t to columns [x0, x1) of device row y. For untiled ink the mix is worked out once.
// For tiled ink the tile row and column are found from the ink origin and then stepped with the
// column wrapping. Cells marked in skip leave their pixel untouched. Every written value is ANDed
// with mask.
template <int BPP>
void spanRop2(std::uint8_t* row, std::int32_t y, std::int32_t x0, std::int32_t x1, const Ink& ink,
              std::uint32_t t, std::uint32_t mask) {
    if (!ink.tiled) {
        const Mix2 m = mix2(t, ink.raw);
        // The result does not depend on D, so the destination is not read.
        if (m.c == 0) {
            fillSolid<BPP>(row, x0, x1, m.b & mask);
            return;
        }
        for (std::int32_t x = x0; x < x1; ++x)
            setRaw(row, BPP, x, (m.b ^ (getRaw(row, BPP, x) & m.c)) & mask);
        return;
    }
    // ty and tx are the tile cell under device (x0, y), measured from the brush origin. Example:
    // tw = 8, ox = 3, x0 = 1 gives tx = wrap(-2, 8) = 6.
    const std::int32_t ty = wrap(std::int64_t(y) - ink.oy, ink.th);
    const std::uint32_t* tr = ink.tile + std::int64_t(ty) * ink.tw;
    const std::uint8_t* sr = ink.skip ? ink.skip + std::int64_t(ty) * ink.tw : nullptr;
    std::int32_t tx = wrap(std::int64_t(x0) - ink.ox, ink.tw);
    // For t = 12 the tile value is stored as is, so no per-pixel mix is computed.
    if (t == 12) {  // R2_COPYPEN
        for (std::int32_t x = x0; x < x1; ++x) {
            if (!sr || !sr[tx]) setRaw(row, BPP, x, tr[tx] & mask);
            if (++tx == ink.tw) tx = 0;
        }
        return;
    }
    for (std::int32_t x = x0; x < x1; ++x) {
        if (!sr || !sr[tx]) {
            const Mix2 m = mix2(t, tr[tx]);
            // The destination pixel is read only when this pixel's mix depends on it.
            setRaw(row, BPP, x, (m.b ^ (m.c ? (getRaw(row, BPP, x) & m.c) : 0)) & mask);
        }
        if (++tx == ink.tw) tx = 0;
    }
}

// src, when given, holds raw source values indexed from x0, so src[0] belongs to column x0. A
// missing pattern or source counts as 0. pat->skip is never read here.
template <int BPP>
void spanRop3(std::uint8_t* row, std::int32_t y, std::int32_t x0, std::int32_t x1, const Ink* pat,
              const std::uint32_t* src, std::uint8_t t, std::uint32_t mask) {
    const bool usesP = ropUsesPattern(t), usesS = ropUsesSource(t);
    // The 0xCC copy is taken only when a source row is given; without one, 0xCC falls to the
    // general loop with S = 0.
    if (t == 0xCC && src) {  // SRCCOPY
        for (std::int32_t x = x0; x < x1; ++x) setRaw(row, BPP, x, src[x - x0] & mask);
        return;
    }
    // The pattern is constant across the span when the operation ignores it, when there is no
    // pattern, or when the pattern is untiled. p0 is then its only value.
    const bool solidP = !usesP || !pat || !pat->tiled;
    const std::uint32_t p0 = (usesP && pat) ? pat->raw : 0;
    // With no source and a constant pattern, only D varies, so this takes the same fill-or-mix
    // route as spanRop2.
    if (solidP && !usesS) {
        const Mix2 m = mix3(t, p0, 0);
        if (m.c == 0) {
            fillSolid<BPP>(row, x0, x1, m.b & mask);
            return;
        }
        for (std::int32_t x = x0; x < x1; ++x)
            setRaw(row, BPP, x, (m.b ^ (getRaw(row, BPP, x) & m.c)) & mask);
        return;
    }
    // tr stays null for a constant pattern; the loop below then uses p0 and never steps tx.
    std::int32_t tx = 0;
    const std::uint32_t* tr = nullptr;
    if (!solidP) {
        const std::int32_t ty = wrap(std::int64_t(y) - pat->oy, pat->th);
        tr = pat->tile + std::int64_t(ty) * pat->tw;
        tx = wrap(std::int64_t(x0) - pat->ox, pat->tw);
        // For 0xF0 each pixel is just the tile value.
        if (t == 0xF0) {  // PATCOPY
            for (std::int32_t x = x0; x < x1; ++x) {
                setRaw(row, BPP, x, tr[tx] & mask);
                if (++tx == pat->tw) tx = 0;
            }
            return;
        }
    }
    for (std::int32_t x = x0; x < x1; ++x) {
        const std::uint32_t p = tr ? tr[tx] : p0;
        // An operation that uses S with no src array reads S as 0.
        const std::uint32_t s = (usesS && src) ? src[x - x0] : 0;
        const Mix2 m = mix3(t, p, s);
        setRaw(row, BPP, x, (m.b ^ (m.c ? (getRaw(row, BPP, x) & m.c) : 0)) & mask);
        if (tr && ++tx == pat->tw) tx = 0;
    }
}

}  // namespace

// Returns the raw value at device (x, y). Solid ink gives raw; tiled ink looks up the cell wrapped
// from the brush origin in both axes.
std::uint32_t Ink::at(std::int32_t x, std::int32_t y) const {
    if (!tiled) return raw;
    return tile[std::int64_t(wrap(std::int64_t(y) - oy, th)) * tw + wrap(std::int64_t(x) - ox, tw)];
}

// True only for tiled ink with a skip mask whose cell under (x, y) is set. Solid ink and tiles
// without a mask never skip.
bool Ink::skipped(std::int32_t x, std::int32_t y) const {
    if (!tiled || !skip) return false;
    return skip[std::int64_t(wrap(std::int64_t(y) - oy, th)) * tw + wrap(std::int64_t(x) - ox, tw)] != 0;
}

// Fills out with raw values for brush on the target's surface and dc state. out.ink's tile and
// skip pointers point into out's own vectors for hatches, or into the brush's cache for patterns.
// Either storage must stay unchanged while out.ink is used.
void realizeBrush(const BrushObj* brush, const Target& t, bool honourBkMode, BrushInk& out) {
    out.ink = Ink{};
    out.tile.clear();
    out.skip.clear();
    // A missing or BS_NULL brush returns with out.ink reset to Ink{}, without clearing none.
    if (!brush || brush->style == BS_NULL) return;
    const Surface& s = t.surf;
    const DcState& st = t.dc->st;
    out.ink.none = false;
    out.ink.ox = st.brushOrg.x;
    out.ink.oy = st.brushOrg.y;
    if (brush->style == BS_SOLID) {
        out.ink.raw = s.toRaw(brush->color);
        return;
    }
    if (brush->style == BS_HATCHED) {
        const std::uint32_t fg = s.toRaw(brush->color), bk = s.toRaw(st.bkColor);
        // Background cells are marked to be skipped only when the caller honours the background
        // mode and the dc is TRANSPARENT.
        const bool clear = honourBkMode && st.bkMode == TRANSPARENT;
        out.tile.resize(64);
        if (clear) out.skip.assign(64, 0);
        // Out-of-range hatch indices are clamped to 0..5 rather than rejected.
        const std::uint8_t* bits = kHatch[std::clamp(brush->hatch, 0, 5)];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Column x reads bit 7 - x, so the most significant bit lands in column 0.
                const bool on = (bits[y] >> (7 - x)) & 1;
                out.tile[std::size_t(y * 8 + x)] = on ? fg : bk;
                if (clear && !on) out.skip[std::size_t(y * 8 + x)] = 1;
            }
        out.ink.tiled = true;
        out.ink.tw = out.ink.th = 8;
        out.ink.tile = out.tile.data();
        out.ink.skip = clear ? out.skip.data() : nullptr;
        // raw holds the foreground colour.
        out.ink.raw = fg;
        return;
    }
    // Pattern: converted once per surface format (and text/background colours for 1-bit patterns).
    const Dib& p = *brush->pattern;
    const bool mono = p.bitsPerPixel == 1;
    // The converted pattern lives in the brush's cache and is rebuilt only when the surface format
    // or the colours that feed it differ.
    auto& c = brush->cache;
    const COLORREF text = mono ? ColorToRGB(st.textColor) : CLR_INVALID;
    const COLORREF bk = mono ? ColorToRGB(st.bkColor) : CLR_INVALID;
    // For colour patterns, text and bk are both CLR_INVALID, so they always match. The palette
    // counts only when the surface has 8 or fewer bits per pixel.
    const bool hit = !c.raw.empty() && c.bpp == s.bpp && c.format16 == s.dib->format16 &&
                     (s.bpp > 8 || c.palette == s.dib->palette) && c.text == text && c.bk == bk;
    if (!hit) {
        c.raw.assign(std::size_t(p.width) * std::size_t(p.height), 0);
        // 1-bit patterns map a set bit to the background colour and a clear bit to the text
        // colour.
        const std::uint32_t t0 = mono ? s.toRaw(text) : 0, t1 = mono ? s.toRaw(bk) : 0;
        // Each distinct colour is converted once per rebuild; repeated colours reuse the memo.
        std::unordered_map<COLORREF, std::uint32_t> memo;
        for (std::int32_t y = 0; y < p.height; ++y)
            for (std::int32_t x = 0; x < p.width; ++x) {
                std::uint32_t v;
                if (mono) {
                    v = p.rawPixel(x, y) ? t1 : t0;
                } else {
                    const COLORREF col = p.pixel(x, y);
                    auto it = memo.find(col);
                    if (it == memo.end()) it = memo.emplace(col, s.toRaw(col)).first;
                    v = it->second;
                }
                c.raw[std::size_t(y) * std::size_t(p.width) + std::size_t(x)] = v;
            }
        c.bpp = s.bpp;
        c.format16 = s.dib->format16;
        // The palette is stored only for palette surfaces, which matches the hit test above.
        c.palette = s.bpp <= 8 ? s.dib->palette : std::vector<COLORREF>{};
        c.text = text;
        c.bk = bk;
    }
    out.ink.tiled = true;
    out.ink.tw = p.width;
    out.ink.th = p.height;
    // The tile points into the brush's cache, so the ink is only valid while the brush and its
    // cache stay as they are.
    out.ink.tile = c.raw.data();
    out.ink.raw = c.raw[0];
}

// Paints device columns [x0, x1) of row y with ink under a ROP2 code. Nothing happens for ink
// marked none, an empty span, or R2_NOP.
void paintSpanRop2(const Surface& s, std::int32_t y, std::int32_t x0, std::int32_t x1, const Ink& ink,
                   std::int32_t rop2) {
    if (ink.none || x0 >= x1 || rop2 == R2_NOP) return;
    // ROP2 codes 1..16 become table indices 0..15; for example, 13 becomes 12, the copy case in
    // spanRop2. Any bit depth other than 1, 4, 8, 16 or 24 is painted as 32.
    const std::uint32_t t = std::uint32_t(rop2 - 1) & 15;
    std::uint8_t* row = s.row(y);
    switch (s.bpp) {
        case 1: spanRop2<1>(row, y, x0, x1, ink, t, s.mask); break;
        case 4: spanRop2<4>(row, y, x0, x1, ink, t, s.mask); break;
        case 8: spanRop2<8>(row, y, x0, x1, ink, t, s.mask); break;
        case 16: spanRop2<16>(row, y, x0, x1, ink, t, s.mask); break;
        case 24: spanRop2<24>(row, y, x0, x1, ink, t, s.mask); break;
        default: spanRop2<32>(row, y, x0, x1, ink, t, s.mask); break;
    }
}

// Paints shape, in device coordinates, intersected with the target's clip.
void paintRegionRop2(const Target& t, const Region& shape, const Ink& ink, std::int32_t rop2) {
    if (ink.none || shape.empty()) return;
    if (t.clip().type() == SIMPLEREGION) {
        // One clip rectangle: the shape's spans are cut to it as they are painted.
        const RECT c = t.clip().box();
        shape.forRect(c.left, c.top, c.right, c.bottom, false, [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
            paintSpanRop2(t.surf, y, x0, x1, ink, rop2);
        });
        return;
    }
    // A clip made of several rectangles is intersected first, and the result is walked band by
    // band and row by row.
    const Region r = Region::combine(shape, t.clip(), RGN_AND);
    for (const Region::Band& b : r.bands())
        for (std::int32_t y = b.y0; y < b.y1; ++y)
            for (const Span& s : b.spans) paintSpanRop2(t.surf, y, s.x0, s.x1, ink, rop2);
}

// Paints device columns [x0, x1) of row y with a ROP3 code. pat may be null, and src is indexed
// from x0 as in spanRop3.
void paintSpanRop3(const Surface& s, std::int32_t y, std::int32_t x0, std::int32_t x1, const Ink* pat,
                   const std::uint32_t* src, std::uint8_t rop3) {
    if (x0 >= x1 || rop3 == 0xAA) return;  // 0xAA: the destination unchanged
    std::uint8_t* row = s.row(y);
    switch (s.bpp) {
        case 1: spanRop3<1>(row, y, x0, x1, pat, src, rop3, s.mask); break;
        case 4: spanRop3<4>(row, y, x0, x1, pat, src, rop3, s.mask); break;
        case 8: spanRop3<8>(row, y, x0, x1, pat, src, rop3, s.mask); break;
        case 16: spanRop3<16>(row, y, x0, x1, pat, src, rop3, s.mask); break;
        case 24: spanRop3<24>(row, y, x0, x1, pat, src, rop3, s.mask); break;
        default: spanRop3<32>(row, y, x0, x1, pat, src, rop3, s.mask); break;
    }
}

namespace {

// Paints a device rectangle (already normalised) with the dc's brush `brush` under rop3,
// inside the clip.
bool patRect(const Target& t, std::int64_t l, std::int64_t tp, std::int64_t r, std::int64_t b,
             const BrushObj* brush, std::uint8_t rop3) {
    // bi is realized only when the operation reads the pattern. Otherwise it stays a default Ink,
    // which spanRop3 never consults in that case.
    BrushInk bi;
    // honourBkMode is false, so hatch gaps are painted in the background colour and the ink has no
    // skip mask.
    if (ropUsesPattern(rop3)) {
        realizeBrush(brush, t, false, bi);
        if (bi.ink.none) return true;  // a null brush paints nothing
    }
    t.clip().forRect(l, tp, r, b, false, [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
        paintSpanRop3(t.surf, y, x0, x1, &bi.ink, nullptr, rop3);
    });
    return true;
}

// True when raw values from a can be written into b unchanged.
bool sameRawFormat(const Surface& a, const Surface& b) {
    // Any pair of 24- and 32-bit surfaces counts as one format here.
    if (a.bpp >= 24 && b.bpp >= 24) return true;
    if (a.bpp != b.bpp) return false;
    if (a.bpp == 16) return a.dib->format16 == b.dib->format16;
    if (a.bpp == 1) return true;  // monochrome to monochrome copies bits
    return a.dib->palette == b.dib->palette;
}

// Converts source pixels to destination raw values.
struct Converter {
    // src and dst are references, so the Converter must not outlive either surface.
    const Surface& src;
    const Surface& dst;
    // same makes every conversion return its input.
    bool same;
    std::uint32_t mono0 = 0, mono1 = 0;  // monochrome source: destination text and bk colours
    COLORREF srcBk = 0;                  // colour source to monochrome destination
    std::vector<std::uint32_t> indexMap; // palette source: index -> destination raw
    // Colour source to palette destination: nearest entries remembered in a fixed-size table
    // (exact: each slot keeps the colour it answers for).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> nearest;

    // Exactly one case is prepared, tested in this order: monochrome source, monochrome
    // destination, palette source (a full index table), palette destination (a 65536-slot cache),
    // or none, in which case operator() converts directly.
    Converter(const Surface& s, const DcState& sst, const Surface& d, const DcState& dst_st)
        : src(s), dst(d), same(sameRawFormat(s, d)) {
        if (same) return;
        if (src.bpp == 1) {
            mono0 = dst.toRaw(dst_st.textColor);
            mono1 = dst.toRaw(dst_st.bkColor);
        } else if (dst.bpp == 1) {
            srcBk = ColorToRGB(sst.bkColor);
        } else if (src.bpp <= 8) {
            const std::size_t n = std::size_t(1) << src.bpp;
            indexMap.resize(n);
            for (std::size_t i = 0; i < n; ++i) indexMap[i] = dst.toRaw(src.fromRaw(std::uint32_t(i)));
        } else if (dst.bpp <= 8) {
            nearest.assign(std::size_t(1) << 16, {CLR_INVALID, 0});
        }
    }

    // Monochrome source: nonzero becomes the destination background, zero the text colour.
    // Monochrome destination: 1 where the source colour equals the source dc's background colour,
    // else 0.
    std::uint32_t operator()(std::uint32_t v) {
        if (same) return v;
        if (src.bpp == 1) return v ? mono1 : mono0;
        if (dst.bpp == 1) return src.fromRaw(v) == srcBk ? 1u : 0u;
        // The table size is a power of two (2 to the source bpp), so masking by size - 1 keeps v
        // in range.
        if (!indexMap.empty()) return indexMap[v & (indexMap.size() - 1)];
        const COLORREF c = src.fromRaw(v);
        if (nearest.empty()) return dst.toRaw(c);
        // The colour times a constant, bits 16..31, picks a slot. A slot holding another colour is
        // overwritten, so collisions cost only a fresh toRaw.
        auto& slot = nearest[((c * 2654435761u) >> 16) & 0xFFFFu];
        if (slot.first != c) slot = {c, dst.toRaw(c)};
        return slot.second;
    }
};

}  // namespace

}  // namespace vyn::gdi

namespace vyn {

using namespace gdi;

// Logical (x, y) is moved to device space by the target origin. Positions outside int32 or outside
// the clip return CLR_INVALID without writing.
COLORREF SetPixel(HDC h, std::int32_t x, std::int32_t y, COLORREF color) {
    Target t;
    if (!openTarget(h, t)) return CLR_INVALID;
    const std::int64_t dx = x + t.ox, dy = y + t.oy;
    if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX) return CLR_INVALID;
    if (!t.clip().contains(std::int32_t(dx), std::int32_t(dy))) return CLR_INVALID;
    const std::uint32_t v = t.surf.toRaw(color);
    setRaw(t.surf.row(std::int32_t(dy)), t.surf.bpp, std::int32_t(dx), v);
    // Returns the colour the surface actually stored, which after conversion to raw may differ
    // from color.
    return t.surf.fromRaw(v);
}

// True exactly when SetPixel wrote the pixel.
bool SetPixelV(HDC h, std::int32_t x, std::int32_t y, COLORREF color) {
    return SetPixel(h, x, y, color) != CLR_INVALID;
}

// Same device mapping and clip test as SetPixel, and CLR_INVALID when the pixel cannot be read.
COLORREF GetPixel(HDC h, std::int32_t x, std::int32_t y) {
    Target t;
    if (!openTarget(h, t)) return CLR_INVALID;
    const std::int64_t dx = x + t.ox, dy = y + t.oy;
    if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX) return CLR_INVALID;
    if (!t.clip().contains(std::int32_t(dx), std::int32_t(dy))) return CLR_INVALID;
    return t.surf.fromRaw(getRaw(t.surf.row(std::int32_t(dy)), t.surf.bpp, std::int32_t(dx)));
}

// Everything PixelAccess keeps between calls. box and simple are captured once at construction.
struct PixelAccess::State {
    Target target;
    bool open = false;
    bool knownDc = false;
    bool simple = false;  // the clip is one rectangle: its box
    RECT box;             // device coordinates
};

// Opens h once for the object's lifetime.
PixelAccess::PixelAccess(HDC h) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.open = openTarget(h, s.target);
    // knownDc distinguishes a dc that exists but could not be opened from a handle that is not a
    // dc. ClipBox reports these differently.
    s.knownDc = s.open || lookupDc(h) != nullptr;
    if (!s.open) return;
    // The clip box is taken once here. When simple is set, Get and Set test against this box
    // instead of the region.
    s.box = s.target.clip().box();
    s.simple = s.target.clip().type() == SIMPLEREGION;
}

PixelAccess::~PixelAccess() = default;

// Writes the clip box in logical coordinates and returns the clip's region type. Without an open
// target it gives an empty box and NULLREGION for a known dc, or RGN_ERROR otherwise.
std::int32_t PixelAccess::ClipBox(RECT& box) const {
    const State& s = *state_;
    if (!s.open) {
        box = {0, 0, 0, 0};
        return s.knownDc ? NULLREGION : RGN_ERROR;
    }
    const Target& t = s.target;
    box = s.box;
    // An empty clip's box is returned without moving it by the origin.
    if (!t.clip().empty()) {
        box.left = std::int32_t(box.left - t.ox);
        box.right = std::int32_t(box.right - t.ox);
        box.top = std::int32_t(box.top - t.oy);
        box.bottom = std::int32_t(box.bottom - t.oy);
    }
    return t.clip().type();
}

namespace {

// The device pixel of logical (x, y) when it can be drawn.
bool drawable(const Target& t, bool simple, const RECT& box, std::int32_t x, std::int32_t y, std::int32_t& dx,
              std::int32_t& dy) {
    // Offsets logical (x, y) by the origin in 64 bits. A result outside int32 is not drawable.
    const std::int64_t X = x + t.ox, Y = y + t.oy;
    if (X < INT32_MIN || X > INT32_MAX || Y < INT32_MIN || Y > INT32_MAX) return false;
    dx = std::int32_t(X);
    dy = std::int32_t(Y);
    // The cached box is half-open: right and bottom are excluded.
    if (simple) return dx >= box.left && dx < box.right && dy >= box.top && dy < box.bottom;
    return t.clip().contains(dx, dy);
}

}  // namespace

// Like GetPixel, but reuses the target and clip data from construction.
COLORREF PixelAccess::Get(std::int32_t x, std::int32_t y) const {
    const State& s = *state_;
    std::int32_t dx, dy;
    if (!s.open || !drawable(s.target, s.simple, s.box, x, y, dx, dy)) return CLR_INVALID;
    const Surface& surf = s.target.surf;
    return surf.fromRaw(getRaw(surf.row(dy), surf.bpp, dx));
}

// Like SetPixel, using the cached state. Returns the stored colour, or CLR_INVALID when nothing
// was written.
COLORREF PixelAccess::Set(std::int32_t x, std::int32_t y, COLORREF color) {
    const State& s = *state_;
    std::int32_t dx, dy;
    if (!s.open || !drawable(s.target, s.simple, s.box, x, y, dx, dy)) return CLR_INVALID;
    const Surface& surf = s.target.surf;
    const std::uint32_t v = surf.toRaw(color);
    setRaw(surf.row(dy), surf.bpp, dx, v);
    return surf.fromRaw(v);
}

namespace {

// Calls f(row, x0, x1, i0) for each part [x0, x1) of device row `row` that logical pixels
// x .. x + n - 1 of row y cover and that can be drawn, i0 being the index of its first pixel.
template <class F>
void forRun(const Target& t, std::int32_t x, std::int32_t y, std::int32_t n, F&& f) {
    // A row outside the bitmap or a non-positive n reports nothing.
    const std::int64_t Y = y + t.oy, X = x + t.ox;
    if (n <= 0 || Y < 0 || Y >= t.surf.height) return;
    // The clip lies inside the bitmap, so the run is first cut to the bitmap's columns.
    const std::int64_t l = std::max<std::int64_t>(X, 0), r = std::min<std::int64_t>(X + n, t.surf.width);
    if (l >= r) return;
    std::uint8_t* row = t.surf.row(std::int32_t(Y));
    t.clip().forSpan(std::int32_t(Y), std::int32_t(l), std::int32_t(r), [&](std::int32_t a, std::int32_t b) {
        // a - X is the offset into the caller's array. Example: X = -2, n = 5, width 10 cuts the
        // run to [0, 3), and column 0 is entry 2.
        f(row, a, b, std::size_t(a - X));
    });
}

}  // namespace

// out must hold n entries.
void PixelAccess::GetRun(std::int32_t x, std::int32_t y, std::int32_t n, COLORREF* out) const {
    const State& s = *state_;
    // Every entry starts as CLR_INVALID, so pixels outside the bitmap or clip keep that value.
    for (std::int32_t i = 0; i < n; ++i) out[i] = CLR_INVALID;
    if (!s.open) return;
    const Surface& surf = s.target.surf;
    forRun(s.target, x, y, n, [&](std::uint8_t* row, std::int32_t a, std::int32_t b, std::size_t i) {
        for (std::int32_t c = a; c < b; ++c, ++i) out[i] = surf.fromRaw(getRaw(row, surf.bpp, c));
    });
}

// colors must hold n entries. An entry equal to CLR_INVALID leaves its pixel untouched.
void PixelAccess::SetRun(std::int32_t x, std::int32_t y, std::int32_t n, const COLORREF* colors) {
    const State& s = *state_;
    if (!s.open) return;
    const Surface& surf = s.target.surf;
    forRun(s.target, x, y, n, [&](std::uint8_t* row, std::int32_t a, std::int32_t b, std::size_t i) {
        if (surf.bpp == 24) {
            // Plain colours go straight into the row's bytes.
            for (std::int32_t c = a; c < b; ++c, ++i) {
                const COLORREF v = colors[i];
                if (v == CLR_INVALID) continue;
                std::uint8_t* p = row + 3 * std::size_t(c);
                // Colours with any top-byte bit set go through toRaw. Others are stored as blue,
                // green, red bytes.
                if (v & 0xFF000000u) {
                    setRaw(row, 24, c, surf.toRaw(v));
                } else {
                    p[0] = GetBValue(v);
                    p[1] = GetGValue(v);
                    p[2] = GetRValue(v);
                }
            }
            return;
        }
        for (std::int32_t c = a; c < b; ++c, ++i)
            if (colors[i] != CLR_INVALID) setRaw(row, surf.bpp, c, surf.toRaw(colors[i]));
    });
}

// Fills the logical rectangle (x, y, w, hgt) with the dc's brush under the ROP3 in bits 16..23 of
// rop.
bool PatBlt(HDC h, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t hgt, std::uint32_t rop) {
    Target t;
    if (!openTarget(h, t)) return false;
    const std::uint8_t r3 = std::uint8_t(rop >> 16);
    // An operation that needs a source fails here instead of painting.
    if (ropUsesSource(r3)) return false;
    // Negative sizes are normalised with min and max. Example: x = 10, w = -4 covers device
    // columns 6..9 when the origin is 0.
    std::int64_t l = std::int64_t(x) + t.ox, tp = std::int64_t(y) + t.oy;
    std::int64_t r = l + w, b = tp + hgt;
    auto brush = lookupAs<BrushObj>(t.dc->st.brush, OBJ_BRUSH);
    return patRect(t, std::min(l, r), std::min(tp, b), std::max(l, r), std::max(tp, b), brush.get(), r3);
}

// State built once per SpanFill and reused by each Paint call.
struct SpanFill::State {
    Target target;
    BrushInk brush;
    SpanFill::Kind kind = SpanFill::PatCopy;
    std::int32_t rop2 = R2_COPYPEN;
    bool paints = false;
};

// If the dc cannot be opened, paints stays false and Paint does nothing.
SpanFill::SpanFill(HDC h, Kind kind) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.kind = kind;
    if (!openTarget(h, s.target)) return;
    auto brush = lookupAs<BrushObj>(s.target.dc->st.brush, OBJ_BRUSH);
    // PatBlt's PATCOPY paints hatch gaps in the background colour; a shape's interior leaves them
    // alone in TRANSPARENT mode.
    realizeBrush(brush.get(), s.target, kind == Interior, s.brush);
    s.rop2 = s.target.dc->st.rop2;
    // Painting is off for a null brush, an interior fill under R2_NOP, or an empty clip.
    s.paints = !s.brush.ink.none && !(kind == Interior && s.rop2 == R2_NOP) && !s.target.clip().empty();
}

SpanFill::~SpanFill() = default;

bool SpanFill::Paints() const { return state_->paints; }

// True when painting a span twice gives the same pixels as painting it once. PatCopy always is.
bool SpanFill::Idempotent() const {
    if (state_->kind == PatCopy) return true;
    // The mix as a table of bit (P << 1 | D): painting again must give what painting once gave.
    const std::uint32_t t = std::uint32_t(state_->rop2 - 1) & 15;
    // mix(p, d) reads bit (p << 1 | d) of the ROP2 table. Example: t = 12 gives mix = p, which
    // passes. t = 6 gives p ^ d, and mix(1, mix(1, 0)) = 0 ≠ 1, so it fails.
    auto mix = [t](std::uint32_t p, std::uint32_t d) { return (t >> ((p << 1) | d)) & 1u; };
    for (std::uint32_t p = 0; p < 2; ++p)
        for (std::uint32_t d = 0; d < 2; ++d)
            if (mix(p, mix(p, d)) != mix(p, d)) return false;
    return true;
}

// Paints logical row y from x0 to x1 inclusive. x1 == x0 paints one pixel, and x1 < x0 paints
// none.
void SpanFill::Paint(std::int32_t y, std::int32_t x0, std::int32_t x1) {
    State& s = *state_;
    if (!s.paints || x1 < x0) return;
    const Target& t = s.target;
    const std::int64_t dy = std::int64_t(y) + t.oy;
    if (dy < 0 || dy >= t.surf.height) return;
    // The clip lies inside the bitmap, so the span is first cut to the bitmap's columns.
    const std::int64_t l = std::max<std::int64_t>(std::int64_t(x0) + t.ox, 0);
    // The + 1 turns the inclusive x1 into the exclusive bound used by the span painters.
    const std::int64_t r = std::min<std::int64_t>(std::int64_t(x1) + t.ox + 1, t.surf.width);
    if (l >= r) return;
    const Ink& ink = s.brush.ink;
    // PatCopy ignores the dc's ROP2 and uses ROP3 0xF0. Interior uses the dc's ROP2 and honours
    // the skip mask.
    if (s.kind == PatCopy) {
        t.clip().forSpan(std::int32_t(dy), std::int32_t(l), std::int32_t(r), [&](std::int32_t a, std::int32_t b) {
            paintSpanRop3(t.surf, std::int32_t(dy), a, b, &ink, nullptr, 0xF0);
        });
    } else {
        t.clip().forSpan(std::int32_t(dy), std::int32_t(l), std::int32_t(r), [&](std::int32_t a, std::int32_t b) {
            paintSpanRop2(t.surf, std::int32_t(dy), a, b, ink, s.rop2);
        });
    }
}

// rect is logical, with right and bottom excluded. An unknown brush fails. An empty rect succeeds
// without painting.
bool FillRect(HDC h, const RECT& rect, HBRUSH brushHandle) {
    Target t;
    if (!openTarget(h, t)) return false;
    auto brush = lookupAs<BrushObj>(brushHandle, OBJ_BRUSH);
    if (!brush) return false;
    // An empty rectangle succeeds without painting.
    if (rect.right <= rect.left || rect.bottom <= rect.top) return true;
    return patRect(t, rect.left + t.ox, rect.top + t.oy, rect.right + t.ox, rect.bottom + t.oy, brush.get(),
                   0xF0);
}

// Paints the one-pixel border of rect, clipped, with ROP3 0xF0.
bool FrameRect(HDC h, const RECT& rect, HBRUSH brushHandle) {
    Target t;
    if (!openTarget(h, t)) return false;
    auto brush = lookupAs<BrushObj>(brushHandle, OBJ_BRUSH);
    if (!brush) return false;
    if (rect.right <= rect.left || rect.bottom <= rect.top) return true;
    const std::int64_t l = rect.left + t.ox, tp = rect.top + t.oy, r = rect.right + t.ox, b = rect.bottom + t.oy;
    // The border is the rectangle minus the same rectangle inset by one on every side.
    Region frame = Region::combine(Region::fromRect(l, tp, r, b), Region::fromRect(l + 1, tp + 1, r - 1, b - 1),
                                   RGN_DIFF);
    frame = Region::combine(frame, t.clip(), RGN_AND);
    BrushInk bi;
    realizeBrush(brush.get(), t, false, bi);
    if (bi.ink.none) return true;
    for (const Region::Band& band : frame.bands())
        for (std::int32_t y = band.y0; y < band.y1; ++y)
            for (const Span& s : band.spans) paintSpanRop3(t.surf, y, s.x0, s.x1, &bi.ink, nullptr, 0xF0);
    return true;
}

// Paints the region rgn, moved to device space and clipped, with the brush under 0xF0. A missing
// dc, brush or region fails.
bool FillRgn(HDC h, HRGN rgn, HBRUSH brushHandle) {
    Target t;
    if (!openTarget(h, t)) return false;
    auto brush = lookupAs<BrushObj>(brushHandle, OBJ_BRUSH);
    auto r = lookupAs<RegionObj>(rgn, OBJ_REGION);
    if (!brush || !r) return false;
    // The region is offset by the target origin and then intersected with the clip before
    // painting.
    Region area = r->rgn;
    area.offset(t.ox, t.oy);
    area = Region::combine(area, t.clip(), RGN_AND);
    BrushInk bi;
    realizeBrush(brush.get(), t, false, bi);
    if (bi.ink.none) return true;
    for (const Region::Band& band : area.bands())
        for (std::int32_t y = band.y0; y < band.y1; ++y)
            for (const Span& s : band.spans) paintSpanRop3(t.surf, y, s.x0, s.x1, &bi.ink, nullptr, 0xF0);
    return true;
}

namespace {

// The common body of BitBlt and StretchBlt: for each destination row and column in the
// rectangle (dl, dt) + (w, h), srcX(i) / srcY(j) give the source pixel (outside the source
// bitmap: the destination pixel is left alone). `unitStep`: srcX(i + 1) = srcX(i) + 1. With a
// key, source pixels of that raw value leave the destination pixel alone too.
template <class FX, class FY>
bool blit(Target& d, std::int64_t dl, std::int64_t dt, std::int64_t w, std::int64_t h, HDC srcHandle,
          std::uint32_t rop, FX srcX, FY srcY, bool downward, bool unitStep, const std::uint32_t* key = nullptr) {
    // ROP3 is taken from bits 16..23 of rop. The source dc is opened only when the operation reads
    // it, and the dc's brush is realized only when the pattern is read. A null brush then returns
    // true without painting.
    const std::uint8_t r3 = std::uint8_t(rop >> 16);
    Target s;
    const bool usesS = ropUsesSource(r3);
    // An operation that reads the source fails when the source dc cannot be opened.
    if (usesS && !openTarget(srcHandle, s)) return false;
    BrushInk bi;
    if (ropUsesPattern(r3)) {
        auto brush = lookupAs<BrushObj>(d.dc->st.brush, OBJ_BRUSH);
        realizeBrush(brush.get(), d, false, bi);
        if (bi.ink.none) return true;
    }
    // The rectangle is first cut to the clip's bounding box. srcRow and have are sized to this cut
    // width.
    const RECT cb = d.clip().box();
    const std::int64_t l = std::max<std::int64_t>(dl, cb.left), r = std::min<std::int64_t>(dl + w, cb.right);
    const std::int64_t tp = std::max<std::int64_t>(dt, cb.top), b = std::min<std::int64_t>(dt + h, cb.bottom);
    if (l >= r || tp >= b) return true;
    if (!usesS) {
        d.clip().forRect(l, tp, r, b, false, [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
            paintSpanRop3(d.surf, y, x0, x1, &bi.ink, nullptr, r3);
        });
        return true;
    }
    // The converter maps source raw values to destination raw values. For a monochrome source it
    // uses the destination dc's text and background colours.
    Converter conv(s.surf, s.dc->st, d.surf, d.dc->st);
    // A plain copy between equal layouts moves bytes.
    const bool bytes = r3 == 0xCC && unitStep && conv.same && s.surf.bpp == d.surf.bpp && d.surf.bpp >= 8;
    const std::int64_t bytesPerPixel = d.surf.bpp / 8;
    // Overlapping copies within one bitmap: each source row is read whole before the row is
    // written, and rows are walked so that unread source rows are not overwritten first.
    const bool bottomUp = s.surf.dib == d.surf.dib && !downward;
    // srcRow holds the converted source values for the current row, and have marks which columns
    // have one.
    std::vector<std::uint32_t> srcRow(std::size_t(r - l));
    std::vector<std::uint8_t> have(srcRow.size());
    std::vector<std::uint8_t> rowCopy;
    // The source row is loaded when the first span of a new destination row arrives. Later spans
    // with the same y reuse it.
    std::int64_t loadedY = INT64_MIN;
    bool rowValid = false;
    std::int64_t sy = 0;
    d.clip().forRect(l, tp, r, b, bottomUp, [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
        // A destination row whose source row lies outside the source bitmap is left untouched.
        if (y != loadedY) {
            loadedY = y;
            sy = srcY(y - dt);
            rowValid = sy >= 0 && sy < s.surf.height;
            if (!rowValid) return;
            const std::uint8_t* row = s.surf.row(std::int32_t(sy));
            if (bytes) {
                // Keep a copy of the source row when it is the row being written.
                if (s.surf.dib == d.surf.dib && sy == y) {
                    rowCopy.assign(row, row + s.surf.dib->stride());
                }
            } else {
                for (std::int64_t x = l; x < r; ++x) {
                    const std::int64_t sx = srcX(x - dl);
                    const std::size_t k = std::size_t(x - l);
                    have[k] = sx >= 0 && sx < s.surf.width;
                    if (!have[k]) continue;
                    const std::uint32_t v = getRaw(row, s.surf.bpp, std::int32_t(sx));
                    // The key is compared with the raw source value before conversion, so it is in
                    // the source's format.
                    if (key && v == *key) have[k] = 0;
                    else srcRow[k] = conv(v);
                }
            }
        }
        if (!rowValid) return;
        if (bytes) {
            // Columns whose source falls left of the bitmap are skipped, and the run is cut at the
            // source's right edge. Example: srcX(x0 - dl) = -3 moves a to x0 + 3 with sx0 = 0.
            std::int64_t sx0 = srcX(x0 - dl), a = x0, e = x1;
            if (sx0 < 0) { a -= sx0; sx0 = 0; }
            if (sx0 + (e - a) > s.surf.width) e = a + (s.surf.width - sx0);
            if (a >= e) return;
            const std::uint8_t* src = (s.surf.dib == d.surf.dib && sy == y) ? rowCopy.data() : s.surf.row(std::int32_t(sy));
            auto copy = [&](std::int64_t from, std::int64_t to) {  // destination columns [from, to)
                // Destination column from reads source column sx0 + (from - a).
                std::memmove(d.surf.row(y) + from * bytesPerPixel, src + (sx0 + from - a) * bytesPerPixel,
                             std::size_t((to - from) * bytesPerPixel));
                // Writes 0 to the unused byte of each copied 32-bit pixel.
                if (d.surf.bpp == 32)  // the unused byte stays 0
                    for (std::int64_t x = from; x < to; ++x) d.surf.row(y)[x * 4 + 3] = 0;
            };
            if (!key) {
                copy(a, e);
                return;
            }
            // The runs of pixels that are not the key.
            const std::int32_t bpp = s.surf.bpp;
            std::int64_t x = a;
            // Alternates between skipping key pixels and copying each run of non-key pixels.
            while (x < e) {
                while (x < e && getRaw(src, bpp, std::int32_t(sx0 + x - a)) == *key) ++x;
                const std::int64_t from = x;
                while (x < e && getRaw(src, bpp, std::int32_t(sx0 + x - a)) != *key) ++x;
                if (x > from) copy(from, x);
            }
            return;
        }
        // Only the columns that have a source pixel are painted.
        std::int32_t x = x0;
        // Columns without a source pixel split the span into runs. srcRow is offset so that src[0]
        // belongs to the run's first column.
        while (x < x1) {
            while (x < x1 && !have[std::size_t(x - l)]) ++x;
            std::int32_t e = x;
            while (e < x1 && have[std::size_t(e - l)]) ++e;
            // The run is painted with the realized pattern ink and the current ROP3.
            if (e > x) paintSpanRop3(d.surf, y, x, e, &bi.ink, srcRow.data() + (x - l), r3);
            x = e;
        }
    });
    return true;
}

}  // namespace

namespace {

// BitBlt's body, with the key of BitBltKeyed.
bool copyRect(HDC dst, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, HDC src, std::int32_t sx,
              std::int32_t sy, std::uint32_t rop, const std::uint32_t* key) {
    // Shared body of BitBlt and BitBltKeyed. A null key means no key.
    Target d;
    if (!openTarget(dst, d)) return false;
    std::int64_t W = w, H = h, X = x, Y = y, SX = sx, SY = sy;
    // A negative size shifts both the destination and the source start back by it, so the same
    // pixel pairs are copied. Example: x = 10, w = -4, sx = 20 gives X = 6, SX = 16, W = 4.
    if (W < 0) { X += W; SX += W; W = -W; }
    if (H < 0) { Y += H; SY += H; H = -H; }
    std::int64_t sox = 0, soy = 0;
    // The source's device origin is its dc's viewport origin. A handle that is not a known dc
    // leaves 0.
    if (auto sdc = lookupDc(src)) {
        sox = sdc->st.viewportOrg.x;
        soy = sdc->st.viewportOrg.y;
    }
    const std::int64_t dl = X + d.ox, dt = Y + d.oy, sl = SX + sox, st = SY + soy;
    // Rows are processed downward unless the destination lies below the source.
    const bool downward = dt <= st;
    return blit(
        d, dl, dt, W, H, src, rop, [&](std::int64_t i) { return sl + i; },
        [&](std::int64_t j) { return st + j; }, downward, true, key);
}

}  // namespace

// Copies or combines the source rectangle at (sx, sy) into (x, y, w, h) under rop, with a
// one-to-one pixel mapping.
bool BitBlt(HDC dst, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, HDC src,
            std::int32_t sx, std::int32_t sy, std::uint32_t rop) {
    return copyRect(dst, x, y, w, h, src, sx, sy, rop, nullptr);
}

// A source-copy in which source pixels whose raw value equals key leave the destination unchanged.
// key is compared in the source's raw format.
bool BitBltKeyed(HDC dst, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, HDC src,
                 std::int32_t sx, std::int32_t sy, std::uint32_t key) {
    return copyRect(dst, x, y, w, h, src, sx, sy, SRCCOPY, &key);
}

// Maps the source rectangle onto the destination rectangle by sampling, mirroring an axis when its
// two sizes differ in sign.
bool StretchBlt(HDC dst, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, HDC src,
                std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh, std::uint32_t rop) {
    // Equal positive sizes go through BitBlt, which can use the byte-copy path.
    if (w == sw && h == sh && w > 0 && h > 0) return BitBlt(dst, x, y, w, h, src, sx, sy, rop);
    Target d;
    if (!openTarget(dst, d)) return false;
    // A zero size in either rectangle succeeds without painting.
    if (w == 0 || h == 0 || sw == 0 || sh == 0) return true;
    std::int64_t sox = 0, soy = 0;
    if (auto sdc = lookupDc(src)) {
        sox = sdc->st.viewportOrg.x;
        soy = sdc->st.viewportOrg.y;
    }
    const std::int64_t W = w < 0 ? -std::int64_t(w) : w, H = h < 0 ? -std::int64_t(h) : h;
    const std::int64_t SW = sw < 0 ? -std::int64_t(sw) : sw, SH = sh < 0 ? -std::int64_t(sh) : sh;
    const std::int64_t dl = (w < 0 ? std::int64_t(x) + w : x) + d.ox;
    const std::int64_t dt = (h < 0 ? std::int64_t(y) + h : y) + d.oy;
    const std::int64_t sl = (sw < 0 ? std::int64_t(sx) + sw : sx) + sox;
    const std::int64_t st = (sh < 0 ? std::int64_t(sy) + sh : sy) + soy;
    // Each axis is normalised to a positive size and left or top edge. A flip is kept only when
    // exactly one of the two sizes is negative.
    const bool mirrorX = (w < 0) != (sw < 0), mirrorY = (h < 0) != (sh < 0);
    // Source column of destination column i: the pixel under its centre (128-bit: i and the
    // sizes can each approach 2^32).
    auto fx = [&](std::int64_t i) {
        // u = floor((2i + 1) * SW / (2W)). Example: W = 4, SW = 2 gives u = 0, 0, 1, 1 for i =
        // 0..3.
        std::int64_t u = std::int64_t((2 * __int128(i) + 1) * SW / (2 * __int128(W)));
        // Mirroring reverses the index within the source width. With SW = 2, u = 0 becomes 1.
        if (mirrorX) u = SW - 1 - u;
        return sl + u;
    };
    auto fy = [&](std::int64_t j) {
        std::int64_t v = std::int64_t((2 * __int128(j) + 1) * SH / (2 * __int128(H)));
        if (mirrorY) v = SH - 1 - v;
        return st + v;
    };
    // A stretch may read rows it has written when source and destination share a bitmap; that
    // case keeps the simple downward order (the result is then unspecified, as with GDI).
    return blit(d, dl, dt, W, H, src, rop, fx, fy, true, false);
}

}  // namespace vyn
