// Raster themes: BMP, GIF, JPEG and DEM files open as a TSatObj, which the theme holds as its
// raster, positions with its extents and asks to draw.
#include <memory>
#include <string_view>

#include "raster/TSatObj.h"
#include "themes/ThemeDrawers.h"
#include "themes/ThemeReaders.h"

namespace vyn {

namespace {

class TThemeSatObj final : public IThemeRaster, public IThemeRasterPainter {
public:
    TThemeSatObj(std::string_view name, bool inMemory) : sat_(name, inMemory) {}

    void SetInMemory(bool inMemory) override { sat_.SetInMemory(inMemory); }
    void LoadExtents() override { sat_.LoadExtents(); }
    TMicroExtents GetExtents() const override { return sat_.GetExtents(); }
    void SaveImage(std::string_view name) override { TSatObj::SaveSatImage(sat_, name); }
    void SetExtents(const TMicroExtents& extents) override { sat_.SetExtents(extents); }
    void Draw(TCanvas& canvas, const RECT& visible, std::int32_t flag, const RECT& screen) override {
        sat_.Draw(canvas, visible, flag, screen);
    }

private:
    TSatObj sat_;
};

[[maybe_unused]] const bool registered = (RegisterRasterOpener([](std::string_view name, bool inMemory) {
                                              return std::unique_ptr<IThemeRaster>(
                                                  std::make_unique<TThemeSatObj>(name, inMemory));
                                          }),
                                          true);

}  // namespace

}  // namespace vyn
