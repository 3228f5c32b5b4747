#pragma once
// Fixtures of the theme painter and hit test tests: a view whose pixels are simple multiples of
// micro-degrees, a host over it, and an attribute source driven by a function of the record and
// the expression text (the "compiled" code is the text itself).
#include <functional>
#include <memory>
#include <utility>

#include "drawing/drawing_fixture.h"
#include "styles/TScale.h"
#include "themes/Tdwg.h"

namespace vyn::test {

// A 100 x 100 view with 1000 micro-degrees per pixel: pixel (x, y) is map point
// (1000 x, 100000 - 1000 y).
struct PaintView {
    TScale view;
    PaintView() {
        view.SetViewWidth(100);
        view.SetViewHeight(100);
        view.Zoom = 0.001;
        view.SetCenter(50000, 50000);
    }
    static TIntPoint Map(std::int32_t x, std::int32_t y) { return {1000 * x, 100000 - 1000 * y}; }
};

class PaintHost : public IThemeHost {
public:
    explicit PaintHost(const TScale& v) : view(v) {}
    const TScale& view;
    std::int32_t tolerance = 4;
    std::vector<Tdwg*> removed;

    double Maxscale() const override { return 0; }
    std::int32_t Tolerance() const override { return tolerance; }
    double PixelSize() const override { return 1 / view.Zoom; }
    void MapToScreenInt(std::int32_t X, std::int32_t Y, std::int32_t& x, std::int32_t& y) const override {
        view.MapToScreenInt(X, Y, x, y);
    }
    AnsiString MakeRelativePath(std::string_view name) const override { return AnsiString(name); }
    AnsiString MakeAbsolutePath(std::string_view name) const override { return AnsiString(name); }
    void RemoveTheme(Tdwg* theme) override { removed.push_back(theme); }
    TCursor SwapScreenCursor(TCursor c) override { return c; }
};

// Evaluate(code) answers eval(current record, code); Compile answers the text unchanged.
class FnSource : public IAttributeSource {
public:
    using Fn = std::function<TEvalValue(std::int32_t record, const AnsiString& code)>;
    explicit FnSource(Fn f) : eval(std::move(f)) {}
    Fn eval;
    std::int32_t record = -1;

    void SelectRecord(std::int32_t r) override { record = r; }
    std::int32_t FieldCount() override { return 0; }
    AnsiString FieldName(std::int32_t) override { return {}; }
    char FieldType(std::int32_t) override { return 0; }
    std::int32_t FieldWidth(std::int32_t) override { return 0; }
    AnsiString FieldValue(std::int32_t) override { return {}; }
    TEvalCode Compile(std::string_view e) override { return TEvalCode(e); }
    TEvalValue Evaluate(std::string_view code) override { return eval(record, AnsiString(code)); }
};

inline TEvalValue Number(double v) {
    TEvalValue r;
    r.Kind = kEvalNumber;
    r.Value = v;
    return r;
}
inline TEvalValue Text(std::string_view t) {
    TEvalValue r;
    r.Kind = kEvalText;
    r.Text = AnsiString(t);
    return r;
}

// Gives the theme a source answering by `f` (through the MID link slot).
inline FnSource& UseSource(Tdwg& theme, FnSource::Fn f) {
    auto source = std::make_unique<FnSource>(std::move(f));
    FnSource& ref = *source;
    theme.MidLink = std::move(source);
    theme.SourceKind = 1;
    return ref;
}

}  // namespace vyn::test
