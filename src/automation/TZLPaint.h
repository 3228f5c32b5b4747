#pragma once
// ZLPaint: the host's own drawing into the map. Coordinates are map points in degrees, turned
// into pixels through the map's current view (as MapToScreen gives them); sizes of the shaded
// symbols are pixels. The drawing lands in the back buffer of the map: the control's UserPaint
// binds the panel's host agent to the buffer (map/VynMap.h, HostPaint) and hands out this object;
// the host draws (in a PaintBefore or PaintAfter handler, or after UserPaint and then RefreshMap,
// which also draws the inner strokes of cased lines queued meanwhile). The next rendering of the
// map paints over it.
//
// The object holds four style wrappers with style objects of their own (Pen, Brush, Font, Mark;
// the same wrapper on every get); each drawing member takes a copy of their values first, so what
// a host sets applies to the next call. Point lists cross as arrays with their lengths: Points
// (x, y pairs), Counts (points per part) and Num (parts), checked against each other before a
// point is drawn; a Num or count that is negative or reaches past what was handed in fails with
// E_INVALIDARG.
//
// Failures (E_FAIL, nothing drawn): a ZLPaint a client created itself belongs to no map, so every
// member fails (its Pen get too); once the control is released, "The map no longer exists"; and
// until UserPaint has bound the agent, or once the back buffer has been made anew since (a change
// of the screen's size), drawing has no device context and fails until UserPaint is called again.
#include <cstdint>
#include <span>

#include "automation/TZLStyleObjects.h"
#include "automation/TZLWrapper.h"
#include "automation/TypeLib.h"
#include "platform/com/members.h"

namespace vyn {

class TArtist;
class TVynMap;

// (The text argument is named in full: inside the interface, Text is also the member's name.)
#define IZLPAINT_MEMBERS(X)                                                                   \
    X(Method, point, 1, (In<Double>, In<Double>))                                             \
    X(Method, Polyline, 2, (In<Array<Record<ZLPoint>>>, In<Array<Long>>, In<Long>))           \
    X(Method, Polygon, 3, (In<Array<Record<ZLPoint>>>, In<Array<Long>>, In<Long>))            \
    X(Get, Pen, 4, (RetVal<Object<IZLPen>>))                                                  \
    X(Get, Brush, 5, (RetVal<Object<IZLBrush>>))                                              \
    X(Get, Mark, 6, (RetVal<Object<IZLMark>>))                                                \
    X(Get, Font, 7, (RetVal<Object<IZLFont>>))                                                \
    X(Method, Text, 10, (In<Double>, In<Double>, In<::vyn::com::arg::Text>))                  \
    X(Method, Rectangle, 11, (In<Double>, In<Double>, In<Double>, In<Double>))                \
    X(Method, Circle, 12, (In<Double>, In<Double>, In<Double>, In<Double>))                   \
    X(Method, PolyPoint, 9, (In<Array<Record<ZLPoint>>>, In<Array<Long>>, In<Long>))          \
    X(Method, Line, 8, (In<Double>, In<Double>, In<Double>, In<Double>))                      \
    X(Method, Disk, 13, (In<Double>, In<Double>, In<Long>))                                   \
    X(Method, Ring, 14, (In<Double>, In<Double>, In<Long>, In<Long>))                         \
    X(Method, Sphere, 15, (In<Double>, In<Double>, In<Long>))
VYN_COM_INTERFACE(IZLPaint, "{0AC27A84-62B2-41A7-9710-CE78C591507C}", "Dispatch interface for MapPaint Object",
                  IZLPAINT_MEMBERS)
static_assert(IZLPaint::iid == IID_IZLPaint);

class TZLPaint : public TZLWrapper<TZLPaint, IZLPaint, TVynMap> {
public:
    // Creatable (multi-instance, apartment): a client's own ZLPaint has no map.
    static const com::ClassInfo& Class();
    static constexpr const char* kGone = "The map no longer exists";
    TZLPaint() = default;

    TVynMap* GetMap() const { return Target(); }

    using Points = std::span<const ZLPoint>;
    using Counts = std::span<const std::int32_t>;

    VYN_COM_OVERRIDES(IZLPAINT_MEMBERS)

protected:
    ~TZLPaint() = default;

private:
    friend com::ComPtr<TZLPaint> NewZLPaint(TVynMap& map);
    // The map, or the member's failure: no map, or the map gone.
    TVynMap& Alive() const;
    // Runs f(map, agent) with the agent bound to the back buffer; fails without a device context.
    template <class F>
    void Draw(F&& f) const;
    // Hands out a held wrapper (one reference more); fails as Alive does.
    template <class I, class W>
    void Give(I** v, const com::ComPtr<W>& wrapper) const;

    // The four style wrappers, each with style objects of its own; none for a client's own object.
    com::ComPtr<TZLPen> pen_;
    com::ComPtr<TZLBrush> brush_;
    com::ComPtr<TZLFont> font_;
    com::ComPtr<TZLMark> mark_;
};

// The control's ZLPaint over its panel, with its four style wrappers (one reference, for the
// caller).
com::ComPtr<TZLPaint> NewZLPaint(TVynMap& map);

}  // namespace vyn
