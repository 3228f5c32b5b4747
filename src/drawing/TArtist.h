#pragma once
// TArtist, the drawing agent: every painter draws through one, bound to a device context and
// pointed at a style (TvynLayer). Around each primitive the agent turns the style's pen, brush
// and font into device-context state and puts back what it found; it draws cased lines (a wide
// outer stroke in the pen's BackColor now, the inner stroke in the pen's colour queued until the
// end of the layer pass), fills polygon sets with the scan-line filler, draws circles through an
// edge point, and draws labels, at once or deferred with overlap tests.
//
// Coordinates are logical pixels of the device context, y growing downward; angles are whole
// degrees, counter-clockwise on the screen.
//
// A pass: ClearLabels (labelled passes), primitives, FlushLines at the end of each layer pass
// (draws the pass's inner strokes, switches deferral off), EndDraw at the end of the drawing pass
// (strokes, then labels). The destructor ends the pass the same way. Drawing on a device context
// that has been released does nothing.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "drawing/TGenPost.h"
#include "drawing/TLabels.h"
#include "drawing/TscanPoly.h"
#include "platform/gdi/gdi.h"
#include "platform/vcl/canvas.h"
#include "styles/Coordinates.h"
#include "styles/TvynLayer.h"

namespace vyn {

class TArtist {
public:
    // Binds dc (not owned). The current style is the agent's own style (ID 0).
    explicit TArtist(HDC dc);
    virtual ~TArtist();  // EndDraw first
    TArtist(const TArtist&) = delete;
    TArtist& operator=(const TArtist&) = delete;

    // ---- Binding ----
    HDC GetDC() const { return dc_; }
    // Rebinds the agent, its canvas and its filler.
    void SetDC(HDC dc);
    // Rebinds the agent and its filler; the canvas keeps its device context.
    void SetDCRaw(HDC dc);

    // The view rectangle the theme painter sets before a pass; nothing here reads it.
    RECT Bounds;

    // ---- Styles ----
    // The current style: every primitive takes its pen, brush, font and mark from it. Not owned;
    // painters point it at the style of the object they draw, and it must stay valid while the
    // agent draws with it. Cased lines leave it at OwnLayer.
    TvynLayer* Layer;
    TvynLayer& OwnLayer() { return *ownLayer_; }
    void UseOwnLayer() { Layer = ownLayer_.get(); }
    // Copies source's font, pen, brush and mark into the current style's (each by its Assign).
    void CopyStyles(const TvynLayer& source);

    TVynPen& Pen() { return *Layer->Pen(); }
    TVynBrush& Brush() { return *Layer->Brush(); }
    TVynFont& Font() { return *Layer->Font(); }
    TVynMark& Mark() { return *Layer->Mark(); }

    // The mix mode set with every pen selection; R2_COPYPEN (13) at first.
    std::int32_t RopMode() const { return ropMode_; }
    void SetRopMode(std::int32_t mode) { ropMode_ = mode; }

    // ---- Device-context state ----
    // Each select remembers what it replaces and the matching restore puts it back; pairs nest.
    // SelectPen: the current pen, and the mix mode RopMode. RestorePen: the pen and mix mode.
    void SelectPen();
    void RestorePen();
    // SelectBrush: the current brush; for a hatch (style > 0) the background colour := the
    // brush's BackColor; background mode TRANSPARENT for a transparent brush, else OPAQUE.
    // RestoreBrush puts back the brush only: background colour and mode stay as set.
    void SelectBrush();
    void RestoreBrush();
    // SelectFont: text colour := the font's colour, background colour := its BackColor, text
    // alignment := its Alignment, and the font. RestoreFont puts all four back.
    void SelectFont();
    void RestoreFont();

    // ---- Primitives ----
    void Pixel(std::int32_t x, std::int32_t y);  // in the pen colour; nothing selected
    void MoveTo(std::int32_t x, std::int32_t y);
    void LineTo(std::int32_t x, std::int32_t y);  // a plain line, never cased
    void RectOutline(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    // A StyledPolygon of the closed rectangle.
    void RectFilled(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    void FillRect(const RECT& rect);
    void Ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void Polyline(std::span<const TIntPoint> points);
    // Point sets: every part's points in order, and the number of points of each part. A count
    // below 0 counts as 0; counts beyond the points given are cut to the points that are left.
    void PolyPolyline(std::span<const TIntPoint> points, std::span<const std::int32_t> counts);
    void Polygon(std::span<const TIntPoint> points);
    // A StyledPolyPolyline of one two-point part (casing applies).
    void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    // Polylines with casing: a pen whose width is less than its OuterWidth draws the outer
    // strokes now, in its BackColor at OuterWidth, and queues each part's inner stroke (width,
    // colour and style of the pen). The caller's style is copied into OwnLayer first and stays
    // unchanged; the current style is OwnLayer afterwards. Other pens draw plain polylines.
    void StyledPolyPolyline(std::span<const TIntPoint> points, std::span<const std::int32_t> counts);
    // Polygon sets: unless the brush is clear (style 1), a scan fill of all parts (even-odd) with
    // the brush under R2_COPYPEN; then, unless the pen is clear (style 5) or the fill was drawn in
    // the pen's own colour, the outline, edge by edge through Line (so casing applies). A part's
    // outline has no closing edge unless its points close it.
    void StyledPolygon(std::span<const TIntPoint> points, std::span<const std::int32_t> counts);
    // For every part, Line from each point to the next.
    void PolygonOutline(std::span<const TIntPoint> points, std::span<const std::int32_t> counts);
    // A ring of nSeg segments about (cx, cy) through the edge point (ex, ey), vertically scaled by
    // aspect (0 counts as 1), drawn as a line when the brush's mode is 1, else as a polygon.
    // Nothing for nSeg < 1. Only the vertices its look within the clip box needs are drawn
    // (RegularRing), so that a ring of many segments costs what its pixels do.
    void DrawCircleBy2Points(std::int32_t cx, std::int32_t cy, std::int32_t ex, std::int32_t ey,
                             std::int32_t nSeg, double aspect);
    // The casing queue's flush callback: the current pen takes the item's width, colour and
    // style, and draws its polyline.
    void DrawQueuedLine(const TPostItem& item);

    // ---- Pass control ----
    // End of a layer pass: UseOwnLayer, deferral off, the queued inner strokes drawn.
    void FlushLines();
    // End of a drawing pass: FlushLines, then FlushLabels.
    void EndDraw();

    // ---- Labels ----
    // When on, DrawText tests each label's box against the placed boxes and queues it only when
    // it touches none (and draws its frame at once); when off, labels are drawn at once.
    bool DeferLabels = false;

    // Draws or queues one label (at most 255 characters) in the current font: style bits 0-3 as
    // bold, italic, underline, strike-out; rotated by the font's Angle; aligned and offset about
    // (x, y) (see PlaceLabel); case converted by Casing (1 lower, 2 upper, 3 capitalised words,
    // A-Z and a-z only); over an opaque background when the font asks; with a frame, and an
    // outline (effect 1), raised (2) or lowered (3) shadow. Its box is measured from the text as
    // it is drawn, after case conversion.
    void DrawText(std::int32_t x, std::int32_t y, std::string_view text);
    // The text in the font's BackColor at the eight one-pixel neighbours of (x, y).
    void OutlineText(std::int32_t x, std::int32_t y, std::string_view text);
    // The text at x + 2 then x - 2 on the same row: raised grey $808080 then BackColor, lowered
    // BackColor then grey.
    void ShadowText(std::int32_t x, std::int32_t y, bool lowered, std::string_view text);
    // Extent of the text in the font selected in the device context (pixels; 0 on failure).
    std::int32_t TextWidth(std::string_view text);
    std::int32_t TextHeight(std::string_view text);

    // Forgets the placed boxes and the queued labels (start of a labelled pass).
    void ClearLabels();
    // Draws the queued labels in order, each as it was measured when queued, then ClearLabels.
    void FlushLabels();
    // The label queue's callback: draws one entry in its own font.
    void DrawQueuedLabel(const TLabelEntry& entry);
    // Takes over other's queued labels in its queue order: each whose box touches none of this
    // agent's placed boxes is placed and queued here; the others are dropped. other is unchanged.
    void MergeLabels(const TArtist& other);

    // ---- Symbols ----
    // Draws mark centred on the pixel (x, y), by its style (TVynMarkRec): the geometric symbols
    // 0-6 with a one-pixel outline in its BorderColor (the current pen's, so a cased pen cases
    // the square) filled solid in its colour; 7 a shaded ring in its colour against silver;
    // -2 the character of code Symbol (low byte) of its SymbolFont at Size points in its colour,
    // on a transparent background; -1 its bitmap, turned by the bitmap's Angle. Any other style
    // draws nothing. The current style (the agent's Layer, its pen and its brush) is as it was
    // afterwards; the device context's mix mode is left at R2_COPYPEN.
    void DrawMark(TVynMark& mark, std::int32_t x, std::int32_t y);
    // DrawMark with the current style's mark.
    void DrawMarkAt(std::int32_t x, std::int32_t y);
    static TIntPoint MakePoint(std::int32_t x, std::int32_t y) { return TIntPoint{x, y}; }

    // Shaded symbols in the current brush colour, edges blended with what is already drawn:
    // a disk of the given radius with a raised rim (3 pixels wide below radius 11, 4 below 21,
    // else 8), painted out to radius + rim + 1; a ring about `size` pixels across with tube
    // radius min(tubeRadius, size); a sphere about 2 x size across (a ring whose tube is size).
    void DrawDisk(std::int32_t x, std::int32_t y, std::int32_t radius);
    void DrawRing(std::int32_t x, std::int32_t y, std::int32_t size, std::int32_t tubeRadius);
    void DrawSphere(std::int32_t x, std::int32_t y, std::int32_t size);

    // ---- Owned parts ----
    TCanvas& Canvas() { return canvas_; }
    TGenPost& PostQueue() { return postQueue_; }
    TscanPoly& ScanFiller() { return scanFiller_; }
    TLabelMgr& LabelMgr() { return labelMgr_; }
    const TLabelMgr& LabelMgr() const { return labelMgr_; }
    TOverlap& Overlap() { return overlap_; }

private:
    struct PenState { HGDIOBJ pen; std::int32_t rop; };
    struct FontState { HGDIOBJ font; std::uint32_t align; COLORREF bk; COLORREF text; };

    void selectFont(TVynFont& font);
    void prepareFont(TVynFont& font);
    void drawLabel(TVynFont& font, std::int32_t x0, std::int32_t y0, std::string_view text,
                   const TLabelBox& box);
    void outlineText(TVynFont& font, std::int32_t x, std::int32_t y, std::string_view text);
    void shadowText(TVynFont& font, std::int32_t x, std::int32_t y, bool lowered, std::string_view text);
    // The device layer's form of a point set, with counts cut to the points.
    void toDevice(std::span<const TIntPoint> points, std::span<const std::int32_t> counts);

    HDC dc_;
    std::unique_ptr<TvynLayer> ownLayer_;
    TCanvas canvas_;
    std::int32_t ropMode_ = R2_COPYPEN;
    TscanPoly scanFiller_;
    TGenPost postQueue_;
    TLabelMgr labelMgr_;
    TOverlap overlap_;

    std::vector<PenState> pens_;
    std::vector<HGDIOBJ> brushes_;
    std::vector<FontState> fonts_;

    std::vector<POINT> devPoints_;
    std::vector<std::uint32_t> devCounts_;
};

}  // namespace vyn
