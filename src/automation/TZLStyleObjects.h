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
#include "platform/com/autoobject.h"
#include "platform/com/lifetime.h"
#include "styles/StyleObjects.h"

namespace vyn {

class TZLPen : public com::AutoObject<TZLPen, IZLPen> {
public:
    static const com::ClassInfo& Class();  // internal: clients never create one themselves
    TZLPen() = default;                    // over nothing until a New function gives it a pen

    TVynPen* GetPen() const { return Pen.Get(); }  // none once gone
    bool PenOwned() const { return Pen.Owned(); }

    com::HRESULT get_BackColor(com::OLE_COLOR* v) override;
    com::HRESULT put_BackColor(com::OLE_COLOR v) override;
    com::HRESULT get_color(std::int32_t* v) override;
    com::HRESULT put_color(std::int32_t v) override;
    com::HRESULT get_mode(std::int32_t* v) override;
    com::HRESULT put_mode(std::int32_t v) override;
    com::HRESULT get_width(std::int32_t* v) override;
    com::HRESULT put_width(std::int32_t v) override;
    com::HRESULT get_OuterWidth(std::int32_t* v) override;
    com::HRESULT put_OuterWidth(std::int32_t v) override;
    com::HRESULT get_style(std::int32_t* v) override;
    com::HRESULT put_style(std::int32_t v) override;

protected:
    ~TZLPen() override = default;  // frees the pen only when it owns it

private:
    friend com::ComPtr<TZLPen> NewZLPen(TAliveView<TVynPen> pen);
    friend com::ComPtr<TZLPen> NewOwnZLPen();
    TVynPen& Alive() const { return Pen.Alive("The pen no longer exists"); }
    com::Viewed<TVynPen> Pen;
};

class TZLBrush : public com::AutoObject<TZLBrush, IZLBrush> {
public:
    static const com::ClassInfo& Class();
    TZLBrush() = default;

    TVynBrush* GetBrush() const { return Brush.Get(); }

    com::HRESULT get_BackColor(com::OLE_COLOR* v) override;
    com::HRESULT put_BackColor(com::OLE_COLOR v) override;
    com::HRESULT get_color(com::OLE_COLOR* v) override;
    com::HRESULT put_color(com::OLE_COLOR v) override;
    com::HRESULT get_mode(std::int32_t* v) override;
    com::HRESULT put_mode(std::int32_t v) override;
    com::HRESULT get_style(std::int32_t* v) override;
    com::HRESULT put_style(std::int32_t v) override;
    com::HRESULT get_Bitmap(IZLBitmap** v) override;
    com::HRESULT get_Transparent(com::VARIANT_BOOL* v) override;
    com::HRESULT put_Transparent(com::VARIANT_BOOL v) override;

protected:
    ~TZLBrush() override = default;

private:
    friend com::ComPtr<TZLBrush> NewZLBrush(TAliveView<TVynBrush> brush);
    friend com::ComPtr<TZLBrush> NewOwnZLBrush();
    TVynBrush& Alive() const { return Brush.Alive("The brush no longer exists"); }
    com::Viewed<TVynBrush> Brush;
};

class TZLFont : public com::AutoObject<TZLFont, IZLFont> {
public:
    static const com::ClassInfo& Class();
    TZLFont() = default;

    TVynFont* GetFont() const { return Font.Get(); }

    com::HRESULT get_BackColor(com::OLE_COLOR* v) override;
    com::HRESULT put_BackColor(com::OLE_COLOR v) override;
    com::HRESULT get_Casing(std::int32_t* v) override;
    com::HRESULT put_Casing(std::int32_t v) override;
    com::HRESULT get_color(com::OLE_COLOR* v) override;
    com::HRESULT put_color(com::OLE_COLOR v) override;
    com::HRESULT get_height(std::int32_t* v) override;
    com::HRESULT put_height(std::int32_t v) override;
    com::HRESULT get_Name(com::BSTR* v) override;
    com::HRESULT put_Name(com::BSTR v) override;
    com::HRESULT get_OffsetX(std::int32_t* v) override;
    com::HRESULT put_OffsetX(std::int32_t v) override;
    com::HRESULT get_style(std::int32_t* v) override;
    com::HRESULT put_style(std::int32_t v) override;
    com::HRESULT get_Visible(com::VARIANT_BOOL* v) override;
    com::HRESULT put_Visible(com::VARIANT_BOOL v) override;
    com::HRESULT get_Lower(double* v) override;
    com::HRESULT put_Lower(double v) override;
    com::HRESULT get_Upper(double* v) override;
    com::HRESULT put_Upper(double v) override;
    com::HRESULT get_OffsetY(std::int32_t* v) override;
    com::HRESULT put_OffsetY(std::int32_t v) override;
    com::HRESULT get_Angle(std::int32_t* v) override;
    com::HRESULT put_Angle(std::int32_t v) override;
    com::HRESULT get_Alignment(std::int32_t* v) override;
    com::HRESULT put_Alignment(std::int32_t v) override;
    com::HRESULT get_CollisionDetection(com::VARIANT_BOOL* v) override;
    com::HRESULT put_CollisionDetection(com::VARIANT_BOOL v) override;
    com::HRESULT get_Frame(com::VARIANT_BOOL* v) override;
    com::HRESULT put_Frame(com::VARIANT_BOOL v) override;
    com::HRESULT get_UseOnce(com::VARIANT_BOOL* v) override;
    com::HRESULT put_UseOnce(com::VARIANT_BOOL v) override;

protected:
    ~TZLFont() override = default;

private:
    friend com::ComPtr<TZLFont> NewZLFont(TAliveView<TVynFont> font);
    friend com::ComPtr<TZLFont> NewOwnZLFont();
    TVynFont& Alive() const { return Font.Alive("The font no longer exists"); }
    com::Viewed<TVynFont> Font;
};

class TZLMark : public com::AutoObject<TZLMark, IZLMark> {
public:
    static const com::ClassInfo& Class();
    TZLMark() = default;

    TVynMark* GetMark() const { return Mark.Get(); }

    com::HRESULT get_BorderColor(com::OLE_COLOR* v) override;
    com::HRESULT put_BorderColor(com::OLE_COLOR v) override;
    com::HRESULT get_color(com::OLE_COLOR* v) override;
    com::HRESULT put_color(com::OLE_COLOR v) override;
    com::HRESULT get_Size(std::int32_t* v) override;
    com::HRESULT put_Size(std::int32_t v) override;
    com::HRESULT get_Symbol(std::int32_t* v) override;
    com::HRESULT put_Symbol(std::int32_t v) override;
    com::HRESULT get_SymbolFont(com::BSTR* v) override;
    com::HRESULT put_SymbolFont(com::BSTR v) override;
    com::HRESULT get_style(std::int32_t* v) override;
    com::HRESULT put_style(std::int32_t v) override;
    com::HRESULT get_VisFilter(std::int32_t* v) override;
    com::HRESULT put_VisFilter(std::int32_t v) override;
    com::HRESULT get_Upper(double* v) override;
    com::HRESULT put_Upper(double v) override;
    com::HRESULT get_Lower(double* v) override;
    com::HRESULT put_Lower(double v) override;
    com::HRESULT get_Visible(com::VARIANT_BOOL* v) override;
    com::HRESULT put_Visible(com::VARIANT_BOOL v) override;
    com::HRESULT get_Bitmap(IZLBitmap** v) override;

protected:
    ~TZLMark() override = default;

private:
    friend com::ComPtr<TZLMark> NewZLMark(TAliveView<TVynMark> mark);
    friend com::ComPtr<TZLMark> NewOwnZLMark();
    TVynMark& Alive() const { return Mark.Alive("The mark no longer exists"); }
    com::Viewed<TVynMark> Mark;
};

class TZLBitmap : public com::AutoObject<TZLBitmap, IZLBitmap> {
public:
    static const com::ClassInfo& Class();
    TZLBitmap() = default;

    TVynBitmap* GetBitmap() const { return Bitmap.Get(); }

    com::HRESULT get_Angle(std::int32_t* v) override;
    com::HRESULT put_Angle(std::int32_t v) override;
    com::HRESULT get_Handle(std::int32_t* v) override;
    com::HRESULT put_Handle(std::int32_t v) override;
    com::HRESULT get_height(std::int32_t* v) override;
    com::HRESULT get_width(std::int32_t* v) override;
    com::HRESULT get_Transparent(com::VARIANT_BOOL* v) override;
    com::HRESULT put_Transparent(com::VARIANT_BOOL v) override;
    com::HRESULT get_Visible(com::VARIANT_BOOL* v) override;
    com::HRESULT put_Visible(com::VARIANT_BOOL v) override;
    com::HRESULT LoadImage(com::BSTR Filename) override;

protected:
    ~TZLBitmap() override = default;

private:
    friend com::ComPtr<TZLBitmap> NewZLBitmap(TAliveView<TVynBitmap> bitmap);
    TVynBitmap& Alive() const { return Bitmap.Alive("The bitmap no longer exists"); }
    com::Viewed<TVynBitmap> Bitmap;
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
