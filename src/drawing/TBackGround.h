#pragma once
// The map background painter: one flat colour, or a radial gradient between two colours around
// an anchor on the view's edge or centre with a little random noise in every pixel. The same
// object is the automation object BackGround (interface IBackGround) that the control's
// BackGround property hands out.
//
// Lifetime: the object holds one reference on itself from its creation, so clients releasing
// all of theirs never free it. Its owner (the map panel) gives that reference back with Free;
// the object is destroyed then, or later when the last client reference is released, so that a
// client still holding it never reaches freed memory. After Free the object no longer names a
// map; its members keep working on its own values.
//
// Identifiers (fixed):
//   IBackGround                  {630AF43C-3227-4B40-B7BA-A77E71616D32}
//   BackGround (class)           {E54F68AC-196E-4F20-A230-7D9567A348AE}
//   VynMapCtl (type library)     {A3E2C4B3-5AB7-4C5B-BAD8-4AA069F9AFC8}
#include <cstdint>
#include <future>
#include <memory>

#include "platform/com/autoobject.h"
#include "platform/com/members.h"
#include "platform/core/color.h"
#include "platform/core/dib.h"
#include "platform/gdi/gdi.h"

namespace vyn {

// The map panel. Known here only by name: the drawing layer sits below the panel.
class TVynMap;

// The type library the control's automation classes belong to. Every class of the library
// names this one description (registration groups classes by it).
inline constexpr com::TypeLibInfo kVynMapCtlLib{com::GuidLiteral("{A3E2C4B3-5AB7-4C5B-BAD8-4AA069F9AFC8}"),
                                                "VynMapCtl", 2, 0, 0x409, "VynMapCtl Library"};

// The anchor of the gradient, for a view of W x H pixels. Kept in a byte: a value put through
// automation keeps its low 8 bits, and values above bkLeft keep the previous anchor.
enum TxBkPos : std::uint8_t {
    bkCenter = 0,       // (W div 2, H div 2)
    bkTopLeft = 1,      // (0, 0)
    bkTop = 2,          // (W div 2, 0)
    bkTopRight = 3,     // (W, 0)
    bkRight = 4,        // (W, H div 2)
    bkBottomRight = 5,  // (W, H)
    bkBottom = 6,       // (W div 2, H)
    bkBottomLeft = 7,   // (0, H)
    bkLeft = 8,         // (0, H div 2)
};

// The automation interface; colours are $00BBGGRR, Align crosses as a 32-bit integer.
#define IBACKGROUND_MEMBERS(X)              \
    X(Get, ColorCenter, 1, (RetVal<Color>)) \
    X(Put, ColorCenter, 1, (In<Color>))     \
    X(Get, ColorDither, 2, (RetVal<Color>)) \
    X(Put, ColorDither, 2, (In<Color>))     \
    X(Get, Decay, 5, (RetVal<Double>))      \
    X(Put, Decay, 5, (In<Double>))          \
    X(Get, Align, 6, (RetVal<Long>))        \
    X(Put, Align, 6, (In<Long>))
VYN_COM_INTERFACE(IBackGround, "{630AF43C-3227-4B40-B7BA-A77E71616D32}",
                  "Dispatch interface for BackGround Object", IBACKGROUND_MEMBERS)

inline constexpr com::CLSID CLSID_BackGround = com::GuidLiteral("{E54F68AC-196E-4F20-A230-7D9567A348AE}");

class TBackGround : public com::AutoObject<TBackGround, IBackGround> {
public:
    // Bound to the internal BackGround factory: clients cannot create the class themselves.
    static const com::ClassInfo& Class();

    // A painter with the defaults, belonging to `map` (not owned; may be null). The new object
    // carries only its self reference; its owner ends it with Free, never with delete.
    explicit TBackGround(TVynMap* map);

    // The owner's release: forgets the map and gives the self reference back (once; later
    // calls do nothing). The object must not be used by the owner afterwards.
    void Free();

    // Paints the background of a W x H pixel view at (0, 0) of dc. Equal colours give one flat
    // fill; otherwise the anchor is taken from Align and the gradient is painted as
    // RadialGradientFill paints it, pixel for pixel and draw for draw. The picture under the
    // noise is kept while view size, clip box, colours, anchor and Decay stay the same; the noise
    // is drawn afresh at every paint.
    void Paint(HDC dc, std::int32_t W, std::int32_t H);

    // Read and written directly by the panel, its profile and the theme manager.
    TxBkPos Align = bkCenter;      // the panel sets bkTop after creating the painter
    double Decay = 1.0;            // steepness: at distance H / Decay the far colour weighs 1 - 1/e
    TVynMap* Map = nullptr;        // the owning panel (not owned); null after Free
    std::int32_t AnchorX = 0;      // anchor of the last gradient painted, in pixels
    std::int32_t AnchorY = 0;
    COLORREF ColorCenter = 0x0000FF;  // the flat colour, or the colour far from the anchor
    COLORREF ColorDither = 0x00FFFF;  // the colour at the anchor

    // IBackGround: each get returns the member, each put stores the value (a Decay that is not a
    // finite number is refused: E_INVALIDARG, nothing stored).
    com::HRESULT get_ColorCenter(com::OLE_COLOR* v) override;
    com::HRESULT put_ColorCenter(com::OLE_COLOR v) override;
    com::HRESULT get_ColorDither(com::OLE_COLOR* v) override;
    com::HRESULT put_ColorDither(com::OLE_COLOR v) override;
    com::HRESULT get_Decay(double* v) override;
    com::HRESULT put_Decay(double v) override;
    com::HRESULT get_Align(std::int32_t* v) override;
    com::HRESULT put_Align(std::int32_t v) override;

protected:
    ~TBackGround() override = default;

private:
    // The gradient of Paint: its picture without noise is kept for the view, colours, anchor
    // and decay it was made for, and only the noise is drawn again at each paint.
    void PaintGradient(HDC dc, std::int32_t W, std::int32_t H);
    struct GradientKey {
        std::int32_t W = 0, H = 0;
        COLORREF far = 0, near = 0;
        std::int32_t anchorX = 0, anchorY = 0;
        double decay = 0;
        RECT box{};
        bool operator==(const GradientKey& o) const;
    };
    // Starts making the picture of `key` on a thread of its own, for the next paint.
    void PrepareGradient(const GradientKey& key);
    // The picture PrepareGradient made (waiting for it), or null; it was made for gradientKey_.
    std::shared_ptr<Dib> TakePreparedGradient();
    GradientKey gradientKey_;
    std::shared_ptr<Dib> gradient_;  // 24 bits, the painted box of the view
    std::shared_ptr<Dib> noisy_;     // the same with the noise of the last paint
    // The picture of gradientKey_ being made while the first paint of it goes on (waited for
    // when the painter goes).
    std::future<std::shared_ptr<Dib>> preparing_;

    bool selfHeld_ = true;
};

// Paints a W x H radial gradient at (0, 0) of dc: the pixel at distance d from the anchor
// (pixels) gets DitherColor(BlendColor(ColorFar, ColorNear, f)) with f = 1 - exp(-i * Decay / H),
// i the distance rounded half to even (64-bit, so far pixels stay far). The exponential and the
// blend are evaluated once per distinct i. Only the part of the view that the dc's clip box
// (and so its bitmap) shows is computed, so a huge W or H costs no more than the bitmap;
// W or H below 1 paints nothing. Noise draws come from the process-wide generator, row by row.
void RadialGradientFill(HDC dc, std::int32_t W, std::int32_t H, COLORREF ColorFar, COLORREF ColorNear,
                        std::int32_t AnchorX, std::int32_t AnchorY, double Decay);

// Per channel, round(t x ColorA + (1 - t) x ColorB) clamped to 0..255, so weights outside 0..1
// (a negative Decay) never spill into a neighbouring channel. A weight that is not a number
// gives ColorB; an infinite one gives the limit (0 or 255, or the channel both colours share).
// The top bytes of the colours are ignored; the result's is 0.
COLORREF BlendColor(COLORREF ColorA, COLORREF ColorB, double t);

// Adds to each channel of Value (red, green, blue, in that order) its own draw of 0..15 from
// the process-wide generator, clamped to 255. The top byte of the result is 0.
COLORREF DitherColor(COLORREF Value);

}  // namespace vyn
