#pragma once
// A bitmap of the graphics classes: a device-independent picture (vyn::Dib) behind a device-layer
// bitmap handle, with a canvas on a memory device context, a palette for 1/4/8-bit pictures and
// BMP file images as its stream format.
//
// The bitmap owns its handle, its palette handle and its canvas. The pixels are shared with the
// handle (and with a device context the handle is selected into), so ScanLine and drawing on the
// Canvas act on the same picture.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/dib.h"
#include "platform/core/exceptions.h"
#include "platform/core/stream.h"
#include "platform/gdi/gdi.h"

namespace vyn {

class TCanvas;

// A picture that cannot be read or made: a damaged BMP image, a bad scan-line index, a size
// beyond the pixel limit.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// Bits per pixel; pf15bit and pf16bit are the 5-5-5 and 5-6-5 layouts of 16 bits.
enum TPixelFormat : std::int32_t { pf1bit = 1, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

class TBitmap {
public:
    TBitmap();  // empty (0 x 0), pf24bit
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    std::int32_t Width() const;
    std::int32_t Height() const;
    bool Empty() const;
    // Resizing keeps the pixels of the overlapping area and paints new pixels white; a size of 0
    // in either direction empties the bitmap (its pixel format is kept for the next picture).
    // Negative sizes count as 0. EInvalidGraphic when the picture would exceed kMaxImagePixels.
    void SetWidth(std::int32_t w) { SetSize(w, Height()); }
    void SetHeight(std::int32_t h) { SetSize(Width(), h); }
    void SetSize(std::int32_t w, std::int32_t h);

    // Changing the format converts the pixels through their colours. A palette format gets the
    // picture's own palette when it has one that fits, else the palette set with SetPalette,
    // else the device layer's default palette; colours map to the nearest entry.
    TPixelFormat PixelFormat() const;
    void SetPixelFormat(TPixelFormat pf);

    // Row `row` of the picture, counted from the top whatever the file's row order: Width()
    // pixels in the Dib layout of the pixel format. EInvalidGraphic when row is outside 0..Height-1.
    std::uint8_t* ScanLine(std::int32_t row);
    const std::uint8_t* ScanLine(std::int32_t row) const;

    // The colours of a 1/4/8-bit picture as a palette handle owned by the bitmap, made anew by
    // each call (0 for other formats or an empty bitmap). SetPalette takes ownership of p and
    // gives its first entries to the picture's colour table; the entries are also kept for
    // pictures in a palette format made later (SetSize, SetPixelFormat).
    HPALETTE Palette();
    void SetPalette(HPALETTE p);

    // The bitmap handle, owned by the bitmap; 0 when empty. SetHandle takes ownership of h (whose
    // pixels it uses); 0 or an unknown handle empties the bitmap.
    HBITMAP Handle();
    void SetHandle(HBITMAP h);

    // A canvas drawing on the picture through a memory device context, made on first use and
    // rebound whenever the picture is replaced.
    TCanvas& Canvas();

    // A copy of the other bitmap's picture (pixels and palette), not shared.
    void Assign(const TBitmap& other);

    // A complete BMP file image of the picture (see EncodeBmp); nothing for an empty bitmap.
    // EInvalidGraphic when the picture cannot be encoded; EWriteError from the stream.
    void SaveToStream(TStream& stream) const;
    // The BMP file image from the stream's position to its end. EInvalidGraphic, and the bitmap
    // unchanged, when it is not a valid BMP image or is larger than kMaxImageFileBytes.
    void LoadFromStream(TStream& stream);
    // The same from a file (names as for TFileStream); EFOpenError when it cannot be opened.
    void LoadFromFile(std::string_view fileName);

    // The picture itself; nullptr when empty.
    const Dib* Picture() const { return dib_.get(); }

private:
    friend class TCanvas;
    void install(std::shared_ptr<Dib> dib, HBITMAP handle);
    void loadBytes(const std::uint8_t* data, std::size_t size);
    void freeContext();

    std::shared_ptr<Dib> dib_;
    HBITMAP handle_ = 0;
    HPALETTE palette_ = 0;                 // the last one Palette() made
    std::vector<COLORREF> givenPalette_;   // the entries of the last SetPalette
    TPixelFormat format_ = pf24bit;    // of the next picture while empty
    std::unique_ptr<TCanvas> canvas_;
};

}  // namespace vyn
