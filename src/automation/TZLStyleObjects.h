#pragma once
// ZLPen, ZLBrush, ZLFont, ZLMark and ZLBitmap: the automation views of the style value objects
// (styles/StyleObjects.h). Each is made over one object:
//
//   - a view of an object that someone else holds (a style's pen, a brush's pattern bitmap), made
//     fresh by every getter that hands one out. It never frees its object, and once the object or
//     what holds it is gone (the style deleted, the styles cleared, the theme or the map freed)
//     every member fails with E_FAIL and "The pen no longer exists" (brush, font, mark, bitmap);
//   - or, for the host-paint object, an object the wrapper makes and owns (the pen's PenOwned),
//     freed with the wrapper.
//
// Values cross as the engine keeps them: colours $00BBGGRR (the pen's colour as a plain 32-bit
// integer), widths and sizes in pixels, scale limits in miles per 100 pixels; the engine keeps
// pen widths, mark sizes and font sizes within its drawing bounds. Booleans go out as -1 and 0;
// any non-zero value comes in as true. Texts coming in are cut to 255 characters.
//
// ZLBitmap's Handle put takes a copy of the given bitmap's picture: the bitmap then has a new
// handle of its own, and the caller's handle stays the caller's. A handle that is not a bitmap
// fails with E_INVALIDARG and changes nothing; 0 empties the image. Transparent and Visible keep
// nothing and read false.
#include <cstdint>
#include <memory>

#include "automation/TypeLib.h"
#include "automation/TZLWrapper.h"
#include "styles/StyleObjects.h"

namespace vyn {

class TZLPen : public TZLWrapper<TZLPen, IZLPen, TVynPen> {
public:
    static const com::ClassInfo& Class();  // internal: clients never create one themselves
    static constexpr const char* kGone = "The pen no longer exists";
    TZLPen() = default;

    TVynPen* GetPen() const { return Target(); }  // none once gone
    bool PenOwned() const { return Owned(); }

    VYN_COM_OVERRIDES(IZLPEN_MEMBERS)

protected:
    ~TZLPen() = default;
};

class TZLBrush : public TZLWrapper<TZLBrush, IZLBrush, TVynBrush> {
public:
    static const com::ClassInfo& Class();
    static constexpr const char* kGone = "The brush no longer exists";
    TZLBrush() = default;

    TVynBrush* GetBrush() const { return Target(); }  // none once gone

    VYN_COM_OVERRIDES(IZLBRUSH_MEMBERS)

protected:
    ~TZLBrush() = default;
};

class TZLFont : public TZLWrapper<TZLFont, IZLFont, TVynFont> {
public:
    static const com::ClassInfo& Class();
    static constexpr const char* kGone = "The font no longer exists";
    TZLFont() = default;

    TVynFont* GetFont() const { return Target(); }  // none once gone

    VYN_COM_OVERRIDES(IZLFONT_MEMBERS)

protected:
    ~TZLFont() = default;
};

class TZLMark : public TZLWrapper<TZLMark, IZLMark, TVynMark> {
public:
    static const com::ClassInfo& Class();
    static constexpr const char* kGone = "The mark no longer exists";
    TZLMark() = default;

    TVynMark* GetMark() const { return Target(); }  // none once gone

    VYN_COM_OVERRIDES(IZLMARK_MEMBERS)

protected:
    ~TZLMark() = default;
};

class TZLBitmap : public TZLWrapper<TZLBitmap, IZLBitmap, TVynBitmap> {
public:
    static const com::ClassInfo& Class();
    static constexpr const char* kGone = "The bitmap no longer exists";
    TZLBitmap() = default;

    TVynBitmap* GetBitmap() const { return Target(); }  // none once gone

    VYN_COM_OVERRIDES(IZLBITMAP_MEMBERS)

protected:
    ~TZLBitmap() = default;
};

// New wrappers with one reference, for the caller. A view is made from its holder's view (see
// platform/com/lifetime.h); an own object starts at its defaults (the mark: Size 8, style 1,
// colour $008000, as the host-paint object draws).
com::ComPtr<TZLPen> NewZLPen(TAliveView<TVynPen> pen);
com::ComPtr<TZLPen> NewOwnZLPen();
com::ComPtr<TZLBrush> NewZLBrush(TAliveView<TVynBrush> brush);
com::ComPtr<TZLBrush> NewOwnZLBrush();
com::ComPtr<TZLFont> NewZLFont(TAliveView<TVynFont> font);
com::ComPtr<TZLFont> NewOwnZLFont();
com::ComPtr<TZLMark> NewZLMark(TAliveView<TVynMark> mark);
com::ComPtr<TZLMark> NewOwnZLMark();
com::ComPtr<TZLBitmap> NewZLBitmap(TAliveView<TVynBitmap> bitmap);

}  // namespace vyn
