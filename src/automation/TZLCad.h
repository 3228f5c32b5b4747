#pragma once
// ZLCad: the automation view of the map's CAD layer (map/Cad.h). The control holds one ZLCad
// over its panel's layer and hands it out as UserCad; clients never create one themselves. Once
// the panel is gone (the control released) every member fails with "The CAD layer no longer
// exists".
//
// Coordinates are degrees, scale limits miles per 100 pixels, booleans -1 and 0. The Create
// members return the new object's index, or -16 when the layer holds no more objects. Point
// lists cross as arrays with their lengths: Points (x, y pairs), Counts (points per part) and Num
// (parts), checked against each other before a point is read. A Num or count that is negative or
// reaches past what was handed in, more than 100,000 parts or 1,000,000 points, a point that is
// not a finite number of degrees the layer can hold (below 2147.483647 in magnitude) or an aspect
// that is not finite fail with E_INVALIDARG and add nothing; the points beyond the counts are not
// taken.
//
// Styles hands out new ZLStyle wrappers over the layer's styles (-1: the selection style) under
// the layer's and the style's tokens: a style deleted or cleared, or the layer gone, fails them
// cleanly. Items fails for an index outside 0..Count-1.
#include <cstdint>
#include <span>

#include "automation/TZLWrapper.h"
#include "automation/TypeLib.h"
#include "platform/com/members.h"

namespace vyn {

class TCad;
class TvynLayer;

#define IZLCAD_MEMBERS(X)                                                                          \
    X(Method, Clear, 1, ())                                                                        \
    X(Get, Count, 2, (RetVal<Long>))                                                               \
    X(Method, CreatePoint, 4, (In<Double>, In<Double>, RetVal<Long>))                              \
    X(Method, CreateLine, 5, (In<Double>, In<Double>, In<Double>, In<Double>, RetVal<Long>))       \
    X(Method, CreateRectangle, 6, (In<Double>, In<Double>, In<Double>, In<Double>, RetVal<Long>))  \
    X(Method, CreatePolyline, 7, (In<Array<Record<ZLPoint>>>, In<Array<Long>>, In<Long>, RetVal<Long>)) \
    X(Method, CreatePolygon, 8, (In<Array<Record<ZLPoint>>>, In<Array<Long>>, In<Long>, RetVal<Long>)) \
    X(Method, CreateEllipse, 9, (In<Double>, In<Double>, In<Double>, In<Double>, RetVal<Long>))     \
    X(Method, CreateText, 10, (In<Double>, In<Double>, In<Text>, RetVal<Long>))                     \
    X(Method, SaveToFile, 11, (In<Text>))                                                          \
    X(Method, LoadFromFile, 12, (In<Text>))                                                        \
    X(Method, CreateRegPolygon, 13, (In<Double>, In<Double>, In<Double>, In<Double>, In<Long>, RetVal<Long>)) \
    X(Method, SelectPoint, 14, (In<Double>, In<Double>, In<Long>))                                 \
    X(Method, SelectRectangle, 17, (In<Double>, In<Double>, In<Double>, In<Double>, In<Long>))     \
    X(Method, SelectRange, 18, (In<Long>, In<Long>, In<Long>))                                     \
    X(Method, SelectDelete, 19, ())                                                                \
    X(Method, SelectToFront, 20, ())                                                               \
    X(Method, SelectToBack, 21, ())                                                                \
    X(Method, DeleteObject, 23, (In<Long>, In<Long>))                                              \
    X(Method, SelectToStyle, 24, (In<Long>))                                                       \
    X(Get, StyleNum, 26, (RetVal<Long>))                                                           \
    X(Put, StyleNum, 26, (In<Long>))                                                               \
    X(Get, Styles, 15, (In<Long>, RetVal<Object<IZLStyle>>))                                       \
    X(Method, SelectAll, 16, (In<Long>))                                                           \
    X(Get, Visible, 22, (RetVal<Bool>))                                                            \
    X(Put, Visible, 22, (In<Bool>))                                                                \
    X(Get, Enabled, 25, (RetVal<Bool>))                                                            \
    X(Put, Enabled, 25, (In<Bool>))                                                                \
    X(Get, Extents, 27, (RetVal<Record<ZLExtents>>))                                               \
    X(Get, Upper, 28, (RetVal<Double>))                                                            \
    X(Put, Upper, 28, (In<Double>))                                                                \
    X(Get, Lower, 29, (RetVal<Double>))                                                            \
    X(Put, Lower, 29, (In<Double>))                                                                \
    X(Get, Items, 3, (In<Long>, RetVal<Record<ZLCadObject>>))                                      \
    X(Method, ClearStyles, 30, ())                                                                 \
    X(Method, AddStyle, 31, (RetVal<Object<IZLStyle>>))                                            \
    X(Method, DeleteStyle, 32, (In<Long>))                                                         \
    X(Method, InsertStyle, 33, (In<Long>, RetVal<Object<IZLStyle>>))                               \
    X(Get, StyleCount, 34, (RetVal<Long>))                                                         \
    X(Get, SelectedStyle, 35, (RetVal<Object<IZLStyle>>))
VYN_COM_INTERFACE(IZLCad, "{C9BB7E9B-5C39-41A5-8497-5BFB3FF8D826}", "Dispatch interface for TxCad Object",
                  IZLCAD_MEMBERS)
static_assert(IZLCad::iid == IID_IZLCad);

class TZLCad : public TZLWrapper<TZLCad, IZLCad, TCad> {
public:
    static const com::ClassInfo& Class();  // internal: clients never create one themselves
    static constexpr const char* kGone = "The CAD layer no longer exists";
    TZLCad() = default;

    TCad* GetCad() const { return Target(); }

    VYN_COM_OVERRIDES(IZLCAD_MEMBERS)

protected:
    ~TZLCad() = default;

private:
    // A new ZLStyle over style (none for none), under the layer's token and the style's own.
    IZLStyle* Wrap(TvynLayer* style) const;
    // The index of a Create member: -16 passes through, refused arguments fail.
    static std::int32_t Created(std::int32_t result);
    std::int32_t createParts(bool polygon, std::span<const ZLPoint> points, std::span<const std::int32_t> counts,
                             std::int32_t num);
};

// The panel's ZLCad over its layer (one reference, for the caller).
com::ComPtr<TZLCad> NewZLCad(TCad& cad);

}  // namespace vyn
