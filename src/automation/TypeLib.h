#pragma once
// The type library VynMapCtl: the fixed identifiers of its interfaces, classes and records, the
// records as C++ structs, the library's enumerations, and the style family of interfaces
// (IZLBitmap, IZLPen, IZLBrush, IZLFont, IZLMark, IZLStyle) that several classes hand out.
//
// The library description itself (kVynMapCtlLib), IBackGround and CLSID_BackGround live with the
// background painter in drawing/TBackGround.h; the other interfaces are declared with their
// classes (IZLTheme in TZLTheme.h, IVynMapX with the control) and take their identifiers from
// the text constants below, so that one value serves the interface, its factory and the registry.
//
// Records cross in-process by pointer with this machine's natural layout: on 64-bit Linux a
// pointer or a BSTR takes 8 bytes, so TViewRec (32 bytes) and TxObject (32 bytes) are larger
// than their packed 32-bit layout (28 and 24 bytes). ZLExtents (32), ZLPoint (16)
// and ZLCadObject (16) keep their sizes and offsets.
#include <cstdint>

#include "drawing/TBackGround.h"
#include "platform/com/members.h"
#include "themes/TxObject.h"

namespace vyn {

// ---- Identifiers -------------------------------------------------------------------------------
//
// The braced texts are for VYN_COM_INTERFACE and friends, which take a literal.

inline constexpr const char* kIID_IVynMapX = "{E89AB69F-DC00-4821-BCC4-6F15C0C3A8F0}";
inline constexpr const char* kDIID_IVynMapXEvents = "{4FF7E3F1-B915-411E-BA18-DE5913194309}";
inline constexpr const char* kIID_IZLTheme = "{B7583A35-C169-457D-B6BA-0D7C21E24A23}";
inline constexpr const char* kIID_IZLStyle = "{53D40DDE-7BE5-4776-AF12-6CCF68C76EB7}";
inline constexpr const char* kIID_IZLPen = "{4292BA41-F9F3-4B2E-8EF4-87B8D62307D1}";
inline constexpr const char* kIID_IZLBrush = "{E21C9D1C-B4F2-4399-8115-1E94DE294241}";
inline constexpr const char* kIID_IZLFont = "{713B72B3-3DAD-4231-A15F-5429559E6857}";
inline constexpr const char* kIID_IZLMark = "{70770322-902C-43DA-9842-1E481C76125B}";
inline constexpr const char* kIID_IZLBitmap = "{210D7F9E-22E4-49E0-8F56-A885EE1FA13A}";
inline constexpr const char* kIID_IZLPaint = "{0AC27A84-62B2-41A7-9710-CE78C591507C}";
inline constexpr const char* kIID_IZLDraw = "{15D7E738-CF87-45C1-AEB7-942CBC1C12E8}";
inline constexpr const char* kIID_IZLDrawObject = "{693CE041-7001-4766-BF71-0E15DF063114}";
inline constexpr const char* kIID_IZLViewMgr = "{09FDFB4C-79C0-4F32-B37B-1861CC32F2F9}";
inline constexpr const char* kIID_IZLCad = "{C9BB7E9B-5C39-41A5-8497-5BFB3FF8D826}";

inline constexpr com::IID IID_IVynMapX = com::GuidLiteral(kIID_IVynMapX);
inline constexpr com::IID DIID_IVynMapXEvents = com::GuidLiteral(kDIID_IVynMapXEvents);
inline constexpr com::IID IID_IZLTheme = com::GuidLiteral(kIID_IZLTheme);
inline constexpr com::IID IID_IZLStyle = com::GuidLiteral(kIID_IZLStyle);
inline constexpr com::IID IID_IZLPen = com::GuidLiteral(kIID_IZLPen);
inline constexpr com::IID IID_IZLBrush = com::GuidLiteral(kIID_IZLBrush);
inline constexpr com::IID IID_IZLFont = com::GuidLiteral(kIID_IZLFont);
inline constexpr com::IID IID_IZLMark = com::GuidLiteral(kIID_IZLMark);
inline constexpr com::IID IID_IZLBitmap = com::GuidLiteral(kIID_IZLBitmap);
inline constexpr com::IID IID_IZLPaint = com::GuidLiteral(kIID_IZLPaint);
inline constexpr com::IID IID_IZLDraw = com::GuidLiteral(kIID_IZLDraw);
inline constexpr com::IID IID_IZLDrawObject = com::GuidLiteral(kIID_IZLDrawObject);
inline constexpr com::IID IID_IZLViewMgr = com::GuidLiteral(kIID_IZLViewMgr);
inline constexpr com::IID IID_IZLCad = com::GuidLiteral(kIID_IZLCad);
inline constexpr com::IID IID_IBackGround = IBackGround::iid;

inline constexpr com::CLSID CLSID_VynMapX = com::GuidLiteral("{69EAA3D9-7B86-4367-97ED-96234034783F}");
inline constexpr com::CLSID CLSID_ZLTheme = com::GuidLiteral("{D123DFC2-3DED-4EF2-BC75-4938FBF95365}");
inline constexpr com::CLSID CLSID_ZLStyle = com::GuidLiteral("{49FF8340-9B62-43D5-A173-A288F2B8D173}");
inline constexpr com::CLSID CLSID_ZLPen = com::GuidLiteral("{D62F41DC-33C2-4118-AE93-1FAFB1DD8CF4}");
inline constexpr com::CLSID CLSID_ZLBrush = com::GuidLiteral("{04787EF7-9829-4BE0-83AF-7E8A8685513D}");
inline constexpr com::CLSID CLSID_ZLFont = com::GuidLiteral("{2745E1F3-DA4E-46A5-B3E3-82CF7B391E0E}");
inline constexpr com::CLSID CLSID_ZLMark = com::GuidLiteral("{7320BBE2-AA72-4799-92D6-666943416B01}");
inline constexpr com::CLSID CLSID_ZLBitmap = com::GuidLiteral("{54CE7313-1AA5-465F-B9F3-95257C549D84}");
inline constexpr com::CLSID CLSID_ZLPaint = com::GuidLiteral("{3CDBB265-85E5-4660-99EC-931F6473F8F5}");
inline constexpr com::CLSID CLSID_ZLDraw = com::GuidLiteral("{19B9A99E-F612-4DA1-805D-B391C8D503DA}");
inline constexpr com::CLSID CLSID_ZLDrawObject = com::GuidLiteral("{C054B886-DFC3-4EC5-9D91-DB2398EEA5BF}");
inline constexpr com::CLSID CLSID_ZLViewMgr = com::GuidLiteral("{856FBEB5-D48C-4742-A325-D1F35FB4F36D}");
inline constexpr com::CLSID CLSID_ZLCad = com::GuidLiteral("{463E675C-7F53-4273-9C8A-5A10BE5F76C8}");
// CLSID_BackGround: drawing/TBackGround.h.
// The control's one property page, TPropDlg1 ("Options").
inline constexpr com::CLSID CLSID_PropDlg1 = com::GuidLiteral("{B3CA5FB8-B55F-4BE9-98F4-EA6A5B84658F}");

// ---- Records -----------------------------------------------------------------------------------

// West, south, east, north in degrees.
struct ZLExtents {
    double Xmin = 0;
    double Ymin = 0;
    double Xmax = 0;
    double Ymax = 0;
};

// ZLPoint and TxObject: themes/TxObject.h. PZlPoint: a pointer to the point arrays of the CAD
// members.
using PZlPoint = ZLPoint*;

// A named view: centre in degrees, scale in miles per 100 pixels. Name is owned by the record
// (freed with it).
struct TViewRec {
    com::BSTR Name = nullptr;
    double xref = 0;
    double yref = 0;
    double Scale = 0;
};

// One CAD object.
struct ZLCadObject {
    std::int32_t index = 0;
    std::int32_t StyleNum = 0;
    std::int32_t Tp = 0;
    com::VARIANT_BOOL Selected = 0;
};

static_assert(sizeof(ZLExtents) == 32 && sizeof(ZLPoint) == 16 && sizeof(ZLCadObject) == 16);

// ---- Enumerations ------------------------------------------------------------------------------
//
// The library's enumerations as they cross the interface (32-bit). Kept in their own namespace:
// the panel and the window layer define several of the same names for their own use, with the
// same values (TypeLib.cpp checks that they agree).
namespace VynMapCtl {

enum TxToolBarMode : std::int32_t { TbNone = 0, TbAnchor = 1, TbFloat = 2 };
enum TxBorderStyle : std::int32_t { bsNone = 0, bsSingle = 1 };
enum TxBevelCut : std::int32_t { bvNone = 0, bvLowered = 1, bvRaised = 2, bvSpace = 3 };
enum TxAlignBar : std::int32_t { AsNone = 0, AsUpperLeft = 1, AsLowerLeft = 2, AsUpperRight = 3, AsLowerRight = 4 };
enum TxMapMode : std::int32_t { MmNone = 0, MmZoom = 1, MmDistance = 2 };
enum TxConfig : std::int32_t { CfNone = 0, CfLoad = 1, CfSave = 2, CfLoadSave = 3 };
enum TxMouseButton : std::int32_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };
// Bit values.
enum TxShiftState : std::int32_t { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16 };
enum TxUnits : std::int32_t { UnMi = 0, UnKm = 1 };
// The background anchor is the painter's own enumeration (a byte there; 32 bits across).
using ::vyn::TxBkPos;
enum TxPaintOrder : std::int32_t { PaintAscending = 0, PaintDescending = 1 };
enum TxPan : std::int32_t { PanUp = 0, PanUR = 1, PanRight = 2, PanDR = 3, PanDown = 4, PanDL = 5, PanLeft = 6, PanUL = 7 };
// Label alignment: bits 0-1 horizontal, bits 2-3 vertical. As drawn, 2 is right-aligned, 3
// centred and 0 or 1 left; 8 bottom, 12 middle, 0 or 4 top: taCenter draws left-aligned.
enum txTalignment : std::int32_t {
    taLeftJustify = 0, taCenter = 1, taRightJustify = 2, ta3 = 3, taTop = 4, ta5 = 5, ta6 = 6, ta7 = 7,
    taBottom = 8, ta9 = 9, ta10 = 10, ta11 = 11, taVcenter = 12
};

}  // namespace VynMapCtl

// ---- The style family of interfaces ------------------------------------------------------------
//
// Declared here because the theme, the user drawing and the CAD layer all hand out ZLStyle
// wrappers, and their tables must name these interfaces. Colours are $00BBGGRR; the pen's
// colour is a plain 32-bit integer, the other colours OLE_COLOR.

#define IZLBITMAP_MEMBERS(X)               \
    X(Get, Angle, 1, (RetVal<Long>))       \
    X(Put, Angle, 1, (In<Long>))           \
    X(Get, Handle, 2, (RetVal<Long>))      \
    X(Put, Handle, 2, (In<Long>))          \
    X(Get, height, 3, (RetVal<Long>))      \
    X(Get, width, 4, (RetVal<Long>))       \
    X(Get, Transparent, 5, (RetVal<Bool>)) \
    X(Put, Transparent, 5, (In<Bool>))     \
    X(Get, Visible, 6, (RetVal<Bool>))     \
    X(Put, Visible, 6, (In<Bool>))         \
    X(Method, LoadImage, 7, (In<Text>))
VYN_COM_INTERFACE(IZLBitmap, "{210D7F9E-22E4-49E0-8F56-A885EE1FA13A}", "Dispatch interface for ZLBitmap Object",
                  IZLBITMAP_MEMBERS)

#define IZLPEN_MEMBERS(X)                  \
    X(Get, BackColor, 1, (RetVal<Color>))  \
    X(Put, BackColor, 1, (In<Color>))      \
    X(Get, color, 2, (RetVal<Long>))       \
    X(Put, color, 2, (In<Long>))           \
    X(Get, mode, 4, (RetVal<Long>))        \
    X(Put, mode, 4, (In<Long>))            \
    X(Get, width, 5, (RetVal<Long>))       \
    X(Put, width, 5, (In<Long>))           \
    X(Get, OuterWidth, 6, (RetVal<Long>))  \
    X(Put, OuterWidth, 6, (In<Long>))      \
    X(Get, style, 7, (RetVal<Long>))       \
    X(Put, style, 7, (In<Long>))
VYN_COM_INTERFACE(IZLPen, "{4292BA41-F9F3-4B2E-8EF4-87B8D62307D1}", "Dispatch interface for ZLPen Object",
                  IZLPEN_MEMBERS)

#define IZLBRUSH_MEMBERS(X)                          \
    X(Get, BackColor, 1, (RetVal<Color>))            \
    X(Put, BackColor, 1, (In<Color>))                \
    X(Get, color, 2, (RetVal<Color>))                \
    X(Put, color, 2, (In<Color>))                    \
    X(Get, mode, 3, (RetVal<Long>))                  \
    X(Put, mode, 3, (In<Long>))                      \
    X(Get, style, 4, (RetVal<Long>))                 \
    X(Put, style, 4, (In<Long>))                     \
    X(Get, Bitmap, 6, (RetVal<Object<IZLBitmap>>))   \
    X(Get, Transparent, 5, (RetVal<Bool>))           \
    X(Put, Transparent, 5, (In<Bool>))
VYN_COM_INTERFACE(IZLBrush, "{E21C9D1C-B4F2-4399-8115-1E94DE294241}", "Dispatch interface for ZLBrush Object",
                  IZLBRUSH_MEMBERS)

#define IZLFONT_MEMBERS(X)                           \
    X(Get, BackColor, 2, (RetVal<Color>))            \
    X(Put, BackColor, 2, (In<Color>))                \
    X(Get, Casing, 3, (RetVal<Long>))                \
    X(Put, Casing, 3, (In<Long>))                    \
    X(Get, color, 4, (RetVal<Color>))                \
    X(Put, color, 4, (In<Color>))                    \
    X(Get, height, 5, (RetVal<Long>))                \
    X(Put, height, 5, (In<Long>))                    \
    X(Get, Name, 6, (RetVal<Text>))                  \
    X(Put, Name, 6, (In<Text>))                      \
    X(Get, OffsetX, 7, (RetVal<Long>))               \
    X(Put, OffsetX, 7, (In<Long>))                   \
    X(Get, style, 8, (RetVal<Long>))                 \
    X(Put, style, 8, (In<Long>))                     \
    X(Get, Visible, 9, (RetVal<Bool>))               \
    X(Put, Visible, 9, (In<Bool>))                   \
    X(Get, Lower, 10, (RetVal<Double>))              \
    X(Put, Lower, 10, (In<Double>))                  \
    X(Get, Upper, 11, (RetVal<Double>))              \
    X(Put, Upper, 11, (In<Double>))                  \
    X(Get, OffsetY, 12, (RetVal<Long>))              \
    X(Put, OffsetY, 12, (In<Long>))                  \
    X(Get, Angle, 13, (RetVal<Long>))                \
    X(Put, Angle, 13, (In<Long>))                    \
    X(Get, Alignment, 15, (RetVal<Long>))            \
    X(Put, Alignment, 15, (In<Long>))                \
    X(Get, CollisionDetection, 1, (RetVal<Bool>))    \
    X(Put, CollisionDetection, 1, (In<Bool>))        \
    X(Get, Frame, 14, (RetVal<Bool>))                \
    X(Put, Frame, 14, (In<Bool>))                    \
    X(Get, UseOnce, 16, (RetVal<Bool>))              \
    X(Put, UseOnce, 16, (In<Bool>))
VYN_COM_INTERFACE(IZLFont, "{713B72B3-3DAD-4231-A15F-5429559E6857}", "Dispatch interface for ZLFont Object",
                  IZLFONT_MEMBERS)

#define IZLMARK_MEMBERS(X)                           \
    X(Get, BorderColor, 1, (RetVal<Color>))          \
    X(Put, BorderColor, 1, (In<Color>))              \
    X(Get, color, 2, (RetVal<Color>))                \
    X(Put, color, 2, (In<Color>))                    \
    X(Get, Size, 3, (RetVal<Long>))                  \
    X(Put, Size, 3, (In<Long>))                      \
    X(Get, Symbol, 5, (RetVal<Long>))                \
    X(Put, Symbol, 5, (In<Long>))                    \
    X(Get, SymbolFont, 6, (RetVal<Text>))            \
    X(Put, SymbolFont, 6, (In<Text>))                \
    X(Get, style, 7, (RetVal<Long>))                 \
    X(Put, style, 7, (In<Long>))                     \
    X(Get, VisFilter, 8, (RetVal<Long>))             \
    X(Put, VisFilter, 8, (In<Long>))                 \
    X(Get, Upper, 9, (RetVal<Double>))               \
    X(Put, Upper, 9, (In<Double>))                   \
    X(Get, Lower, 10, (RetVal<Double>))              \
    X(Put, Lower, 10, (In<Double>))                  \
    X(Get, Visible, 11, (RetVal<Bool>))              \
    X(Put, Visible, 11, (In<Bool>))                  \
    X(Get, Bitmap, 4, (RetVal<Object<IZLBitmap>>))
VYN_COM_INTERFACE(IZLMark, "{70770322-902C-43DA-9842-1E481C76125B}", "Dispatch interface for ZLMark Object",
                  IZLMARK_MEMBERS)

#define IZLSTYLE_MEMBERS(X)                       \
    X(Get, Pen, 1, (RetVal<Object<IZLPen>>))      \
    X(Get, Brush, 2, (RetVal<Object<IZLBrush>>))  \
    X(Get, Font, 3, (RetVal<Object<IZLFont>>))    \
    X(Get, Mark, 4, (RetVal<Object<IZLMark>>))    \
    X(Get, Visible, 7, (RetVal<Bool>))            \
    X(Put, Visible, 7, (In<Bool>))                \
    X(Get, Name, 8, (RetVal<Text>))               \
    X(Put, Name, 8, (In<Text>))                   \
    X(Get, ID, 9, (RetVal<Long>))                 \
    X(Method, Dialog, 10, ())                     \
    X(Get, Enabled, 12, (RetVal<Bool>))           \
    X(Put, Enabled, 12, (In<Bool>))               \
    X(Get, formatstr, 6, (RetVal<Text>))          \
    X(Put, formatstr, 6, (In<Text>))              \
    X(Get, QueryStr, 13, (RetVal<Text>))          \
    X(Put, QueryStr, 13, (In<Text>))              \
    X(Method, Clear, 5, ())                       \
    X(Get, Upper, 11, (RetVal<Double>))           \
    X(Put, Upper, 11, (In<Double>))               \
    X(Get, Lower, 14, (RetVal<Double>))           \
    X(Put, Lower, 14, (In<Double>))               \
    X(Get, RuleStr, 15, (RetVal<Text>))           \
    X(Put, RuleStr, 15, (In<Text>))
VYN_COM_INTERFACE(IZLStyle, "{53D40DDE-7BE5-4776-AF12-6CCF68C76EB7}", "Dispatch interface for ZLStyle Object",
                  IZLSTYLE_MEMBERS)

static_assert(IZLBitmap::iid == IID_IZLBitmap && IZLPen::iid == IID_IZLPen && IZLBrush::iid == IID_IZLBrush &&
              IZLFont::iid == IID_IZLFont && IZLMark::iid == IID_IZLMark && IZLStyle::iid == IID_IZLStyle);

}  // namespace vyn

// Record descriptions (at global scope). Raw pointers cross as VT_VOID: in-process only.
VYN_COM_RECORD(vyn::ZLExtents, "ZLExtents", "{4390BE99-66DC-4968-BE1E-D4EE764BEEE6}",
               (VYN_COM_FIELD(vyn::ZLExtents, Xmin, vyn::com::VT_R8), VYN_COM_FIELD(vyn::ZLExtents, Ymin, vyn::com::VT_R8),
                VYN_COM_FIELD(vyn::ZLExtents, Xmax, vyn::com::VT_R8), VYN_COM_FIELD(vyn::ZLExtents, Ymax, vyn::com::VT_R8)))
VYN_COM_RECORD(vyn::ZLPoint, "ZLPoint", "{21154332-EE76-48E8-8788-36907F8A6B4F}",
               (VYN_COM_FIELD(vyn::ZLPoint, x, vyn::com::VT_R8), VYN_COM_FIELD(vyn::ZLPoint, y, vyn::com::VT_R8)))
VYN_COM_RECORD(vyn::TViewRec, "TViewRec", "{AABA724D-5212-4C8D-853F-72EE895EC4B9}",
               (VYN_COM_FIELD(vyn::TViewRec, Name, vyn::com::VT_BSTR), VYN_COM_FIELD(vyn::TViewRec, xref, vyn::com::VT_R8),
                VYN_COM_FIELD(vyn::TViewRec, yref, vyn::com::VT_R8), VYN_COM_FIELD(vyn::TViewRec, Scale, vyn::com::VT_R8)))
VYN_COM_RECORD(vyn::TxObject, "TxObject", "{CD825320-CE97-4ECE-8FBD-67AD88B67E8C}",
               (VYN_COM_FIELD(vyn::TxObject, index, vyn::com::VT_I4), VYN_COM_FIELD(vyn::TxObject, StyleNum, vyn::com::VT_I4),
                VYN_COM_SHARED_FIELD(vyn::TxObject, Points), VYN_COM_SHARED_FIELD(vyn::TxObject, Counts),
                VYN_COM_FIELD(vyn::TxObject, Num, vyn::com::VT_I4), VYN_COM_FIELD(vyn::TxObject, Tp, vyn::com::VT_I4)))
VYN_COM_RECORD(vyn::ZLCadObject, "ZLCadObject", "{9B660C5C-2F4A-4BFF-A1D1-D8832AC1E629}",
               (VYN_COM_FIELD(vyn::ZLCadObject, index, vyn::com::VT_I4), VYN_COM_FIELD(vyn::ZLCadObject, StyleNum, vyn::com::VT_I4),
                VYN_COM_FIELD(vyn::ZLCadObject, Tp, vyn::com::VT_I4), VYN_COM_FIELD(vyn::ZLCadObject, Selected, vyn::com::VT_BOOL)))
