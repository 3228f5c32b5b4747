#pragma once
// Label placement: the oriented box of a label, the set of boxes placed in a pass (TOverlap) with
// its separating-axis overlap test, and the queue of accepted labels (TLabelMgr) that the drawing
// agent draws at the end of the pass.
//
// Pixel coordinates, y growing downward; angles counter-clockwise on the screen, so a label at
// angle a runs along (cos a, -sin a) and its second axis, down the text, is (sin a, cos a).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/ansi.h"
#include "platform/gdi/gdi.h"
#include "styles/StyleObjects.h"

namespace vyn {

struct TLabelBox {
    double CenterX = 0;
    double CenterY = 0;
    double HalfWidth = 0;   // along the baseline
    double HalfHeight = 0;  // down the text
    double Angle = 0;       // radians
    double AxisX = 1;       // the unit axis along the baseline: (cos, -sin)
    double AxisY = 0;
};

// True when the boxes overlap; boxes that only touch overlap too.
bool BoxesOverlap(const TLabelBox& a, const TLabelBox& b);

// Where a label of w x h pixels (the text's extent and the height of "A") goes for the anchor
// (x, y): its top-left corner (X0, Y0), from which it is drawn under a rotation about that corner,
// and its box. Alignment bits 0-1: 2 right (the text ends at x), 3 centred, else left; bits 2-3:
// 8 bottom (the text stands on y), 12 middle, else top. The offsets (pixels) and the alignment
// shift turn with the text.
struct TLabelPlace {
    std::int32_t X0 = 0;
    std::int32_t Y0 = 0;
    TLabelBox Box;
};
TLabelPlace PlaceLabel(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t alignment,
                       std::int32_t offsetX, std::int32_t offsetY, std::int32_t angle);

// The boxes placed in a pass; the first placed wins.
class TOverlap {
public:
    std::int32_t Count() const { return std::int32_t(boxes_.size()); }
    const TLabelBox& Box(std::int32_t i) const { return boxes_[std::size_t(i)]; }  // 0-based

    // False when box overlaps a placed box (tested from the first placed on); otherwise places it.
    bool TryAdd(const TLabelBox& box);
    void Clear();

    // Outlines the box in black (mix mode R2_BLACK, restored afterwards) with the pen selected in
    // dc; corners rounded half to even. Moves dc's current position.
    static void DrawBox(HDC dc, const TLabelBox& box);

private:
    std::vector<TLabelBox> boxes_;
};

// One accepted label, ready to draw as it was measured.
struct TLabelEntry {
    // The font of the style that drew it, shared so that the entry stays drawable when the style
    // is freed before the queue is drawn.
    std::shared_ptr<TVynFont> Font;
    std::int32_t X = 0;      // the anchor passed in
    std::int32_t Y = 0;
    std::int32_t Angle = 0;  // the font angle when queued, degrees
    TLabelBox Box;
    AnsiString Text;         // as drawn: case converted, at most 255 characters
    std::int32_t X0 = 0;     // the top-left corner it is drawn at
    std::int32_t Y0 = 0;
};

class TLabelMgr {
public:
    using TLabelDrawEvent = std::function<void(const TLabelEntry& entry)>;

    TLabelDrawEvent OnDrawLabel;

    std::int32_t Count() const { return std::int32_t(items_.size()); }
    const TLabelEntry& Item(std::int32_t i) const { return items_[std::size_t(i)]; }

    // Appends an entry; the angle is font's current Angle.
    void Add(std::shared_ptr<TVynFont> font, std::int32_t x, std::int32_t y, const AnsiString& text,
             const TLabelBox& box, std::int32_t x0, std::int32_t y0);
    void AddEntry(const TLabelEntry& entry);

    // With a callback: for each entry from first to last, its font's Angle := the entry's Angle,
    // then OnDrawLabel. The font keeps the angle of the last label drawn with it.
    void DrawAll();
    void Clear();

private:
    std::vector<TLabelEntry> items_;
};

}  // namespace vyn
