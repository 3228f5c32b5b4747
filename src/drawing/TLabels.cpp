/*
 * Places labels, tests whether they collide and queues the accepted ones for drawing. PlaceLabel
 * turns an anchor, alignment, offsets and angle into a top-left corner and an oriented box.
 * BoxesOverlap compares two such boxes with a separating-axis test. TOverlap accepts a box only if
 * it overlaps none already placed, and DrawBox outlines a box. TLabelMgr holds entries until
 * DrawAll gives each to OnDrawLabel, after restoring the font angle stored with that entry.
 */
#include "drawing/TLabels.h"

#include <cmath>
#include <numbers>

#include "styles/Coordinates.h"

namespace vyn {

bool BoxesOverlap(const TLabelBox& a, const TLabelBox& b) {
    // (tx, ty) is the offset between centres; ta is that offset in a's axes, and r[i][j] is the
    // cosine between a's axis i and b's axis j.
    const double tx = b.CenterX - a.CenterX, ty = b.CenterY - a.CenterY;
    // Each box's axes: along the baseline, then down the text.
    const double ax[2][2] = {{a.AxisX, a.AxisY}, {-a.AxisY, a.AxisX}};
    const double bx[2][2] = {{b.AxisX, b.AxisY}, {-b.AxisY, b.AxisX}};
    const double aHalf[2] = {a.HalfWidth, a.HalfHeight}, bHalf[2] = {b.HalfWidth, b.HalfHeight};
    double r[2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) r[i][j] = ax[i][0] * bx[j][0] + ax[i][1] * bx[j][1];
    const double ta[2] = {tx * ax[0][0] + ty * ax[0][1], tx * ax[1][0] + ty * ax[1][1]};
    // The boxes are apart on an axis when the centre gap exceeds both half-extents projected onto
    // it; the strict < makes touching count as overlap. For example, unrotated halves 10 and 5
    // with centres 15 apart give 15 < 15, which is false, so no axis separates them.
    for (int i = 0; i < 2; ++i) {
        const double rb = bHalf[0] * std::fabs(r[i][0]) + bHalf[1] * std::fabs(r[i][1]);
        if (aHalf[i] + rb < std::fabs(ta[i])) return false;
    }
    for (int j = 0; j < 2; ++j) {
        const double ra = aHalf[0] * std::fabs(r[0][j]) + aHalf[1] * std::fabs(r[1][j]);
        // ta projected onto b's axis j is ta[0]*r[0][j] + ta[1]*r[1][j].
        if (ra + bHalf[j] < std::fabs(ta[0] * r[0][j] + ta[1] * r[1][j])) return false;
    }
    return true;
}

TLabelPlace PlaceLabel(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t alignment,
                       std::int32_t offsetX, std::int32_t offsetY, std::int32_t angle) {
    std::int64_t sx = 0, sy = 0;
    switch (alignment & 3) {
        // For example, w = 40: right alignment shifts by 40 and centred by 20.
        case 2: sx = w; break;
        case 3: sx = w / 2; break;
        default: break;
    }
    switch (alignment & 12) {
        case 8: sy = h; break;
        case 12: sy = h / 2; break;
        default: break;
    }
    // Widened to 64 bits so offset minus size cannot overflow.
    const double dx = double(std::int64_t(offsetX) - sx), dy = double(std::int64_t(offsetY) - sy);
    const double a = double(angle) * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
    TLabelPlace p;
    // This rotates the text-frame vector onto the axes (c, -s) and (s, c). At 90 degrees, dx = 10
    // moves the corner 10 pixels up.
    p.X0 = Saturate32(std::int64_t(x) + SafeRound(dx * c + dy * s));
    p.Y0 = Saturate32(std::int64_t(y) + SafeRound(dy * c - dx * s));
    // Odd sizes round up: w = 41 gives hw = 21.
    const double hw = double((std::int64_t(w) + 1) / 2), hh = double((std::int64_t(h) + 1) / 2);
    p.Box.CenterX = p.X0 + hw * c + hh * s;
    p.Box.CenterY = p.Y0 - hw * s + hh * c;
    p.Box.HalfWidth = hw;
    p.Box.HalfHeight = hh;
    p.Box.Angle = a;
    p.Box.AxisX = c;
    // The sign is negative because y grows downward.
    p.Box.AxisY = -s;
    return p;
}

// ---------------------------------------------------------------------------------------------
// TOverlap

bool TOverlap::TryAdd(const TLabelBox& box) {
    for (const TLabelBox& placed : boxes_)
        if (BoxesOverlap(placed, box)) return false;
    boxes_.push_back(box);
    return true;
}

// Swapping with an empty vector frees the capacity as well.
void TOverlap::Clear() { std::vector<TLabelBox>().swap(boxes_); }

void TOverlap::DrawBox(HDC dc, const TLabelBox& box) {
    const double ux = box.AxisX, uy = box.AxisY, dx = -uy, dy = ux;
    const double hw = box.HalfWidth, hh = box.HalfHeight;
    auto corner = [&](double su, double sd) {
        return POINT{SafeRound(box.CenterX + su * hw * ux + sd * hh * dx),
                     SafeRound(box.CenterY + su * hw * uy + sd * hh * dy)};
    };
    const POINT p1 = corner(1, -1), p2 = corner(1, 1), p3 = corner(-1, 1), p4 = corner(-1, -1);
    const std::int32_t oldRop = SetROP2(dc, R2_BLACK);
    MoveToEx(dc, p1.x, p1.y, nullptr);
    LineTo(dc, p2.x, p2.y);
    LineTo(dc, p3.x, p3.y);
    LineTo(dc, p4.x, p4.y);
    LineTo(dc, p1.x, p1.y);
    // SetROP2 returns 0 on failure, so the mode is restored only when the old one is known.
    if (oldRop != 0) SetROP2(dc, oldRop);
}

// ---------------------------------------------------------------------------------------------
// TLabelMgr

void TLabelMgr::Add(std::shared_ptr<TVynFont> font, std::int32_t x, std::int32_t y, const AnsiString& text,
                    const TLabelBox& box, std::int32_t x0, std::int32_t y0) {
    TLabelEntry e;
    // This is read before the move empties font; a null font gives 0.
    e.Angle = font ? font->Angle() : 0;
    e.Font = std::move(font);
    e.X = x;
    e.Y = y;
    e.Box = box;
    e.Text = text;
    e.X0 = x0;
    e.Y0 = y0;
    items_.push_back(std::move(e));
}

void TLabelMgr::AddEntry(const TLabelEntry& entry) { items_.push_back(entry); }

void TLabelMgr::DrawAll() {
    if (!OnDrawLabel) return;
    // Entries a callback appends are not drawn by this call; each entry is copied before its
    // callback, so appending cannot invalidate it.
    const std::size_t n = items_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const TLabelEntry entry = items_[i];
        // Entries can share a font but differ in angle, so each entry sets its own angle before it
        // is drawn.
        if (entry.Font) entry.Font->SetAngle(entry.Angle);
        OnDrawLabel(entry);
    }
}

void TLabelMgr::Clear() { std::vector<TLabelEntry>().swap(items_); }

}  // namespace vyn
