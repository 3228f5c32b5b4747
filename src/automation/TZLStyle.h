#pragma once
// ZLStyle: the automation view of one style (TvynLayer) of a theme, and later of the user drawing
// and the CAD layer. Every getter that hands a style out makes a new wrapper; two wrappers of one
// style act on the style itself, so each sees the other's changes at once, and the next paint
// draws them.
//
// The wrapper never frees its style. When the style's owner deletes it, clears or recreates its
// styles, or is freed itself (the theme with its map, the control released), every member fails
// with E_FAIL and "The style no longer exists"; nothing freed is touched. The pen, brush, font
// and mark it hands out view the style's own objects under the style's token, so they fail with
// it.
//
// Texts coming in are cut to 255 characters; the style keeps at most 20 of a name. Scale limits
// are miles per 100 pixels. Dialog opens the style editor, which this version does not have yet:
// without one it fails with E_NOTIMPL, "The style editor is not available in this version".
#include <cstdint>

#include "automation/TypeLib.h"
#include "platform/com/autoobject.h"
#include "platform/com/lifetime.h"
#include "styles/TvynLayer.h"

namespace vyn {

class TZLStyle : public com::AutoObject<TZLStyle, IZLStyle> {
public:
    static const com::ClassInfo& Class();  // internal: clients never create one themselves
    TZLStyle() = default;                  // over nothing until NewZLStyle gives it a style

    TvynLayer* GetStyle() const { return Style.Get(); }  // none once gone

    com::HRESULT get_Pen(IZLPen** v) override;
    com::HRESULT get_Brush(IZLBrush** v) override;
    com::HRESULT get_Font(IZLFont** v) override;
    com::HRESULT get_Mark(IZLMark** v) override;
    com::HRESULT get_Visible(com::VARIANT_BOOL* v) override;
    com::HRESULT put_Visible(com::VARIANT_BOOL v) override;
    com::HRESULT get_Name(com::BSTR* v) override;
    com::HRESULT put_Name(com::BSTR v) override;
    com::HRESULT get_ID(std::int32_t* v) override;
    com::HRESULT Dialog() override;
    com::HRESULT get_Enabled(com::VARIANT_BOOL* v) override;
    com::HRESULT put_Enabled(com::VARIANT_BOOL v) override;
    com::HRESULT get_formatstr(com::BSTR* v) override;
    com::HRESULT put_formatstr(com::BSTR v) override;
    com::HRESULT get_QueryStr(com::BSTR* v) override;
    com::HRESULT put_QueryStr(com::BSTR v) override;
    com::HRESULT Clear() override;
    com::HRESULT get_Upper(double* v) override;
    com::HRESULT put_Upper(double v) override;
    com::HRESULT get_Lower(double* v) override;
    com::HRESULT put_Lower(double v) override;
    com::HRESULT get_RuleStr(com::BSTR* v) override;
    com::HRESULT put_RuleStr(com::BSTR v) override;

protected:
    ~TZLStyle() override = default;

private:
    friend com::ComPtr<TZLStyle> NewZLStyle(TAliveView<TvynLayer> style);
    TvynLayer& Alive() const { return com::Alive(Style, "The style no longer exists"); }
    TAliveView<TvynLayer> Style;  // not owned
};

// A new wrapper (one reference, for the caller) over a style, viewed under its holder's tokens
// and its own: TAliveView<TvynLayer>(style, holderView, {style->AliveToken()}).
com::ComPtr<TZLStyle> NewZLStyle(TAliveView<TvynLayer> style);

}  // namespace vyn
