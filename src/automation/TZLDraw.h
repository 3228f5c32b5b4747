#pragma once
// ZLDraw and ZLDrawObject: the automation view of the user drawing (map/UserDraw.h).
//
// The control holds one ZLDraw over its panel's drawing and hands it out as UserDraw. A ZLDraw a
// client creates itself belongs to no map: the members that need the drawing show "User Object
// Not Defined" (caption "Warning") and do nothing, the others fail. Once the panel is gone (the
// control released) every member fails with "The user drawing no longer exists".
//
// A ZLDrawObject views one object; every getter that hands out an object makes a new one. A
// wrapper made over no object (an index out of range, NewObject on a full drawing) shows "TUserObj
// Not Defined" (caption "Warning") on every member and gives 0, -1 for index, empty texts and
// false flags. A wrapper whose object was deleted, cleared or freed with its drawing fails with
// E_FAIL and "The user object no longer exists"; nothing freed is touched. After Delete,
// SelectDelete or Clear objects are renumbered, so hosts take new wrappers from Objects.
//
// Points are degrees, scale limits miles per 100 pixels, booleans -1 and 0.
#include <cstdint>

#include "automation/TypeLib.h"
#include "automation/TZLWrapper.h"
#include "platform/com/members.h"

namespace vyn {

class TUserDwg;
class TUserObj;

#define IZLDRAWOBJECT_MEMBERS(X)              \
    X(Get, Caption, 1, (RetVal<Text>))        \
    X(Put, Caption, 1, (In<Text>))            \
    X(Get, Enabled, 2, (RetVal<Bool>))        \
    X(Put, Enabled, 2, (In<Bool>))            \
    X(Get, index, 3, (RetVal<Long>))          \
    X(Put, index, 3, (In<Long>))              \
    X(Get, Lower, 5, (RetVal<Double>))        \
    X(Put, Lower, 5, (In<Double>))            \
    X(Get, Upper, 6, (RetVal<Double>))        \
    X(Put, Upper, 6, (In<Double>))            \
    X(Get, Visible, 7, (RetVal<Bool>))        \
    X(Put, Visible, 7, (In<Bool>))            \
    X(Get, x, 8, (RetVal<Double>))            \
    X(Put, x, 8, (In<Double>))                \
    X(Get, y, 9, (RetVal<Double>))            \
    X(Put, y, 9, (In<Double>))                \
    X(Get, style, 11, (RetVal<Long>))         \
    X(Put, style, 11, (In<Long>))             \
    X(Get, Selected, 4, (RetVal<Bool>))       \
    X(Put, Selected, 4, (In<Bool>))
VYN_COM_INTERFACE(IZLDrawObject, "{693CE041-7001-4766-BF71-0E15DF063114}", "Dispatch interface for ZLUserObject Object",
                  IZLDRAWOBJECT_MEMBERS)
static_assert(IZLDrawObject::iid == IID_IZLDrawObject);

#define IZLDRAW_MEMBERS(X)                                                               \
    X(Get, Count, 1, (RetVal<Long>))                                                     \
    X(Get, Objects, 2, (In<Long>, RetVal<Object<IZLDrawObject>>))                        \
    X(Method, Clear, 161, ())                                                            \
    X(Method, Delete, 3, (In<Long>, In<Long>))                                           \
    X(Get, Lower, 9, (RetVal<Double>))                                                   \
    X(Put, Lower, 9, (In<Double>))                                                       \
    X(Get, Upper, 10, (RetVal<Double>))                                                  \
    X(Put, Upper, 10, (In<Double>))                                                      \
    X(Method, NewObject, 11, (RetVal<Object<IZLDrawObject>>))                            \
    X(Method, SelectAll, 13, (In<Long>))                                                 \
    X(Method, SelectPoint, 14, (In<Double>, In<Double>, In<Long>))                       \
    X(Method, SelectRange, 15, (In<Long>, In<Long>, In<Long>))                           \
    X(Method, SelectRectangle, 16, (In<Double>, In<Double>, In<Double>, In<Double>, In<Long>)) \
    X(Method, SelectDelete, 17, ())                                                      \
    X(Get, Extents, 18, (RetVal<Record<ZLExtents>>))                                     \
    X(Get, Styles, 4, (In<Long>, RetVal<Object<IZLStyle>>))                              \
    X(Get, Visible, 19, (RetVal<Bool>))                                                  \
    X(Put, Visible, 19, (In<Bool>))                                                      \
    X(Get, Enabled, 20, (RetVal<Bool>))                                                  \
    X(Put, Enabled, 20, (In<Bool>))                                                      \
    X(Method, ClearStyles, 8, ())                                                        \
    X(Method, AddStyle, 12, (RetVal<Object<IZLStyle>>))                                  \
    X(Method, DeleteStyle, 23, (In<Long>))                                               \
    X(Method, InsertStyle, 24, (In<Long>, RetVal<Object<IZLStyle>>))                     \
    X(Get, StyleCount, 25, (RetVal<Long>))                                               \
    X(Method, LoadFromFile, 32, (In<Text>))                                              \
    X(Method, SaveToFile, 33, (In<Text>))                                                \
    X(Method, FindObjectAtPoint, 34, (In<Double>, In<Double>))                           \
    X(Method, FindObjectInRect, 35, (In<Double>, In<Double>, In<Double>, In<Double>))
VYN_COM_INTERFACE(IZLDraw, "{15D7E738-CF87-45C1-AEB7-942CBC1C12E8}", "Dispatch interface for ZLUserDwg Object",
                  IZLDRAW_MEMBERS)
static_assert(IZLDraw::iid == IID_IZLDraw);

class TZLDrawObject : public TZLWrapper<TZLDrawObject, IZLDrawObject, TUserObj> {
public:
    static const com::ClassInfo& Class();  // internal: clients never create one themselves
    static constexpr const char* kGone = "The user object no longer exists";
    TZLDrawObject() = default;

    TUserObj* GetObject() const { return Target(); }

    VYN_COM_OVERRIDES(IZLDRAWOBJECT_MEMBERS)

protected:
    ~TZLDrawObject() = default;

private:
    // Runs f on the object; over none it shows "TUserObj Not Defined" and leaves the defaults.
    template <class F>
    void With(F&& f);
};

class TZLDraw : public TZLWrapper<TZLDraw, IZLDraw, TUserDwg> {
public:
    // Creatable (single instance): a client's own ZLDraw has no drawing.
    static const com::ClassInfo& Class();
    static constexpr const char* kGone = "The user drawing no longer exists";
    TZLDraw() = default;

    TUserDwg* GetDrawing() const { return Target(); }

    VYN_COM_OVERRIDES(IZLDRAW_MEMBERS)

protected:
    ~TZLDraw() = default;

private:
    // The drawing for the members that guard against its absence: none (after "User Object Not
    // Defined") for a client's own ZLDraw; an error once the drawing is gone.
    TUserDwg* Guarded() const;
    // The drawing for the others: an error without one.
    TUserDwg& Alive() const;
};

// The panel's ZLDraw over its drawing (one reference, for the caller).
com::ComPtr<TZLDraw> NewZLDraw(TUserDwg& drawing);
// A new wrapper over an object of `drawing`, or over none.
com::ComPtr<TZLDrawObject> NewZLDrawObject(const TUserDwg& drawing, TUserObj* object);

}  // namespace vyn
