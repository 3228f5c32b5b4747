#pragma once
// Private parts of the device-context layer: the handle table, the objects behind handles,
// regions as y-banded span lists, and the pixel surface with raw-value painting.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdi/gdi.h"

namespace vyn::gdi {

// ---------------------------------------------------------------------------------------------
// Regions: a list of horizontal bands, each with sorted, disjoint, non-touching half-open spans.
// Bands are sorted by y, disjoint, and no band is empty.

struct Span {
    std::int32_t x0;
    std::int32_t x1;  // exclusive
};

class Region {
public:
    struct Band {
        std::int32_t y0;
        std::int32_t y1;  // exclusive
        std::vector<Span> spans;
    };

    Region() = default;
    static Region fromRect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);
    // Rows first.. of sorted, non-overlapping spans (touching spans are merged).
    static Region fromRows(std::int32_t firstRow, std::vector<std::vector<Span>>& rows);
    static Region combine(const Region& a, const Region& b, std::int32_t mode);

    bool empty() const { return bands_.empty(); }
    RECT box() const;
    std::int32_t type() const;
    void offset(std::int64_t dx, std::int64_t dy);
    bool contains(std::int32_t x, std::int32_t y) const;
    Region intersectRect(const RECT& r) const;
    // The band holding row y, or nullptr.
    const Band* bandAt(std::int32_t y) const;
    const std::vector<Band>& bands() const { return bands_; }

    // Calls f(y, x0, x1) for each part of the rectangle inside the region, row by row (from
    // the bottom row up when reverse is set).
    template <class F>
    void forRect(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b, bool reverse, F&& f) const {
        if (l >= r || t >= b || bands_.empty()) return;
        auto rowSpans = [&](const Band& band, std::int32_t y) {
            for (const Span& s : band.spans) {
                if (s.x1 <= l) continue;
                if (s.x0 >= r) break;
                f(y, s.x0 > l ? s.x0 : std::int32_t(l), s.x1 < r ? s.x1 : std::int32_t(r));
            }
        };
        if (!reverse) {
            for (const Band& band : bands_) {
                if (band.y1 <= t) continue;
                if (band.y0 >= b) break;
                const std::int32_t y0 = band.y0 > t ? band.y0 : std::int32_t(t);
                const std::int32_t y1 = band.y1 < b ? band.y1 : std::int32_t(b);
                for (std::int32_t y = y0; y < y1; ++y) rowSpans(band, y);
            }
        } else {
            for (auto it = bands_.rbegin(); it != bands_.rend(); ++it) {
                if (it->y0 >= b) continue;
                if (it->y1 <= t) break;
                const std::int32_t y0 = it->y0 > t ? it->y0 : std::int32_t(t);
                const std::int32_t y1 = it->y1 < b ? it->y1 : std::int32_t(b);
                for (std::int32_t y = y1 - 1; y >= y0; --y) rowSpans(*it, y);
            }
        }
    }

    // Calls f(x0, x1) for each part of [x0, x1) on row y inside the region.
    template <class F>
    void forSpan(std::int32_t y, std::int32_t x0, std::int32_t x1, F&& f) const {
        const Band* b = bandAt(y);
        if (!b || x0 >= x1) return;
        for (const Span& s : b->spans) {
            if (s.x1 <= x0) continue;
            if (s.x0 >= x1) break;
            f(s.x0 > x0 ? s.x0 : x0, s.x1 < x1 ? s.x1 : x1);
        }
    }

private:
    std::vector<Band> bands_;
};

// ---------------------------------------------------------------------------------------------
// Objects behind handles

struct Object {
    explicit Object(std::uint32_t t) : type(t) {}
    virtual ~Object() = default;
    std::uint32_t type;
    bool stock = false;
    std::int32_t selected = 0;  // number of device contexts holding it selected
};

struct PenObj : Object {
    PenObj() : Object(OBJ_PEN) {}
    std::int32_t style = PS_SOLID;
    std::int32_t width = 0;
    COLORREF color = 0;
};

struct BrushObj : Object {
    BrushObj() : Object(OBJ_BRUSH) {}
    std::uint32_t style = BS_SOLID;
    COLORREF color = 0;
    std::int32_t hatch = 0;
    std::shared_ptr<const Dib> pattern;  // own copy, BS_PATTERN only
    // Pattern converted for the last surface format it was drawn on.
    struct Cache {
        std::int32_t bpp = 0;
        Format16 format16 = Format16::Rgb555;
        std::vector<COLORREF> palette;
        COLORREF text = CLR_INVALID, bk = CLR_INVALID;  // for monochrome patterns
        std::vector<std::uint32_t> raw;
    };
    mutable Cache cache;
};

struct RealizedFont;
struct RealizedFontDeleter {
    void operator()(RealizedFont* f) const;
};

struct FontObj : Object {
    FontObj() : Object(OBJ_FONT) {}
    LOGFONT lf;
    mutable std::unique_ptr<RealizedFont, RealizedFontDeleter> realized;  // made on first use
};

struct BitmapObj : Object {
    BitmapObj() : Object(OBJ_BITMAP) {}
    std::shared_ptr<Dib> dib;
    HDC selectedIn = 0;  // a bitmap lives in one device context at a time (stock bitmap excepted)
};

struct RegionObj : Object {
    RegionObj() : Object(OBJ_REGION) {}
    Region rgn;
};

struct PaletteObj : Object {
    PaletteObj() : Object(OBJ_PAL) {}
    std::vector<PALETTEENTRY> entries;
};

struct DcState {
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0;
    HBITMAP bitmap = 0;
    HPALETTE palette = 0;
    std::int32_t rop2 = R2_COPYPEN;
    std::int32_t bkMode = OPAQUE;
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF textColor = RGB(0, 0, 0);
    std::uint32_t textAlign = TA_LEFT | TA_TOP;
    std::int32_t fillMode = ALTERNATE;
    POINT pos;
    POINT brushOrg;
    POINT viewportOrg;
    bool hasClip = false;
    Region clip;  // device coordinates
    std::uint64_t clipVersion = 0;  // changes whenever hasClip or clip change
};
std::uint64_t newClipVersion();

struct DcObj : Object {
    DcObj(std::uint32_t t) : Object(t) {}
    DcState st;
    std::vector<DcState> saved;
    bool fixedBitmap = false;  // a dc over a given Dib: its bitmap cannot be exchanged
    HBITMAP ownBitmap = 0;     // the bitmap object made for a fixed Dib, freed with the dc
    // The clip region cut to the bitmap, for the size and clip version it was made for.
    struct ClipCache {
        std::int32_t width = -1, height = -1;
        std::uint64_t version = 0;
        std::shared_ptr<const Region> region;
    };
    ClipCache clipCache;
};

// The handle table. lookup() returns nullptr for unknown or deleted handles and for objects
// of another type.
std::shared_ptr<Object> lookup(std::uint32_t h);
template <class T>
std::shared_ptr<T> lookupAs(std::uint32_t h, std::uint32_t type) {
    auto o = lookup(h);
    if (!o || o->type != type) return nullptr;
    return std::static_pointer_cast<T>(o);
}
std::shared_ptr<DcObj> lookupDc(HDC h);
std::uint32_t insert(std::shared_ptr<Object> o);

// ---------------------------------------------------------------------------------------------
// Surfaces: the Dib of a dc, checked, with raw pixel values (palette index, 16-bit word, or
// B | G << 8 | R << 16) on which the raster operations work bitwise.

struct Surface {
    Dib* dib = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bpp = 0;
    std::uint32_t mask = 0;  // the bits a raw value uses
    std::shared_ptr<BitmapObj> holder;

    bool valid() const { return dib != nullptr; }
    std::uint32_t toRaw(COLORREF c) const;
    COLORREF fromRaw(std::uint32_t v) const;
    std::uint8_t* row(std::int32_t y) const { return dib->bits.data() + std::int64_t(y) * dib->stride(); }
};

// The drawing state of one call: the dc, its surface and its effective clip (clip region and
// bitmap bounds) in device coordinates.
struct Target {
    std::shared_ptr<DcObj> dc;
    Surface surf;
    std::shared_ptr<const Region> clipRegion;
    std::int64_t ox = 0, oy = 0;  // viewport origin
    const Region& clip() const { return *clipRegion; }
};
// False when the dc is unknown or has nothing to draw on.
bool openTarget(HDC h, Target& t);
Surface surfaceOf(const DcObj& dc);

inline std::uint32_t getRaw(const std::uint8_t* row, std::int32_t bpp, std::int32_t x) {
    switch (bpp) {
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
        case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15u;
        case 8: return row[x];
        case 16: return std::uint32_t(row[2 * x]) | (std::uint32_t(row[2 * x + 1]) << 8);
        case 24: {
            const std::uint8_t* p = row + 3 * x;
            return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
        }
        default: {
            const std::uint8_t* p = row + 4 * x;
            return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
        }
    }
}
inline void setRaw(std::uint8_t* row, std::int32_t bpp, std::int32_t x, std::uint32_t v) {
    switch (bpp) {
        case 1: {
            const std::uint8_t m = std::uint8_t(0x80u >> (x & 7));
            row[x >> 3] = (v & 1) ? std::uint8_t(row[x >> 3] | m) : std::uint8_t(row[x >> 3] & ~m);
            break;
        }
        case 4: {
            std::uint8_t& b = row[x >> 1];
            b = (x & 1) ? std::uint8_t((b & 0xF0) | (v & 15)) : std::uint8_t((b & 0x0F) | ((v & 15) << 4));
            break;
        }
        case 8: row[x] = std::uint8_t(v); break;
        case 16: row[2 * x] = std::uint8_t(v); row[2 * x + 1] = std::uint8_t(v >> 8); break;
        case 24: {
            std::uint8_t* p = row + 3 * x;
            p[0] = std::uint8_t(v); p[1] = std::uint8_t(v >> 8); p[2] = std::uint8_t(v >> 16);
            break;
        }
        default: {
            std::uint8_t* p = row + 4 * x;
            p[0] = std::uint8_t(v); p[1] = std::uint8_t(v >> 8); p[2] = std::uint8_t(v >> 16); p[3] = 0;
            break;
        }
    }
}

// What a pen or brush paints: one raw value, or a tile of raw values repeated from the brush
// origin (device coordinates), with an optional mask of tile pixels left untouched.
struct Ink {
    bool none = true;  // paints nothing (null pen or brush)
    bool tiled = false;
    std::uint32_t raw = 0;
    std::int32_t tw = 0, th = 0;
    std::int32_t ox = 0, oy = 0;
    const std::uint32_t* tile = nullptr;
    const std::uint8_t* skip = nullptr;  // 1 = leave the pixel alone
    std::uint32_t at(std::int32_t x, std::int32_t y) const;
    bool skipped(std::int32_t x, std::int32_t y) const;
};
// Storage behind a brush's Ink.
struct BrushInk {
    Ink ink;
    std::vector<std::uint32_t> tile;
    std::vector<std::uint8_t> skip;
};
// The brush realised on a surface. honourBkMode: hatch gaps are left alone when the dc is
// TRANSPARENT (shapes); otherwise (PatBlt, FillRect, FillRgn) they take the background colour.
void realizeBrush(const BrushObj* brush, const Target& t, bool honourBkMode, BrushInk& out);

// Paints [x0, x1) of row y (within the surface; not clipped here) by a ROP2 mix.
void paintSpanRop2(const Surface& s, std::int32_t y, std::int32_t x0, std::int32_t x1, const Ink& ink,
                   std::int32_t rop2);
// Paints the parts of a shape region inside the clip.
void paintRegionRop2(const Target& t, const Region& shape, const Ink& ink, std::int32_t rop2);
// Applies a ternary operation to [x0, x1) of row y with pattern pat (may be null when unused)
// and source values src[0 .. x1 - x0) (may be null when unused).
void paintSpanRop3(const Surface& s, std::int32_t y, std::int32_t x0, std::int32_t x1, const Ink* pat,
                   const std::uint32_t* src, std::uint8_t rop3);

// ---------------------------------------------------------------------------------------------
// Text, implemented over Qt (gdi_text.cpp)
bool textOut(Target& t, std::int32_t x, std::int32_t y, std::string_view text);
bool textExtent(const DcObj& dc, std::string_view text, SIZE& size);
bool textMetrics(const DcObj& dc, TEXTMETRIC& tm);

// Stock object handles (fixed at first use of the table).
HGDIOBJ stockHandle(std::int32_t index);
HBITMAP stockBitmap();  // the 1 x 1 monochrome bitmap of fresh memory dcs

// Clamps a 64-bit device coordinate to a range every rasteriser handles without overflow.
inline std::int64_t clampCoord(std::int64_t v) {
    constexpr std::int64_t lim = std::int64_t(1) << 32;
    return v < -lim ? -lim : (v > lim ? lim : v);
}

}  // namespace vyn::gdi
