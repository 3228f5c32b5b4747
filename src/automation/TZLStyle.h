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
// are miles per 100 pixels. Dialog opens the style editor, which the dialogs linked into this
// library install.
#include <cstdint>

#include "automation/TypeLib.h"
#include "automation/TZLWrapper.h"
#include "styles/TvynLayer.h"

namespace vyn {

class TZLStyle : public TZLWrapper<TZLStyle, IZLStyle, TvynLayer> {
public:
    static const com::ClassInfo& Class();  // internal: clients never create one themselves
    static constexpr const char* kGone = "The style no longer exists";
    TZLStyle() = default;                  // over nothing until NewZLStyle gives it a style

    TvynLayer* GetStyle() const { return Target(); }  // none once gone

    VYN_COM_OVERRIDES(IZLSTYLE_MEMBERS)

protected:
    ~TZLStyle() = default;
};

// A new wrapper (one reference, for the caller) over a style, viewed under its holder's tokens
// and its own: TAliveView<TvynLayer>(style, holderView, {style->AliveToken()}).
com::ComPtr<TZLStyle> NewZLStyle(TAliveView<TvynLayer> style);

}  // namespace vyn
