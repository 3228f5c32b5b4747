#pragma once
// Fixtures of the paint and export tests: a panel that records its self-messages and can act
// while each theme is drawn, an event log, a registered test reader, and pixel helpers.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "drawing/TBackGround.h"
#include "map/VynMap.h"
#include "platform/core/format.h"
#include "platform/gdi/gdi.h"
#include "platform/win/messages.h"
#include "themes/ThemeReaders.h"

namespace vyn::test {

class PaintMap : public TVynMap {
public:
    PaintMap() {
        SetDesignMode(false);
        // The map is built by the tests themselves: no profile load at the first paint.
        SetConfig(CfNone);
        // A flat background, so that pixels can be compared exactly.
        BackGround->ColorCenter = BackGround->ColorDither = kBackground;
    }
    static constexpr COLORREF kBackground = 0x00C0FF;  // orange

    // Self-messages as the panel handled them.
    std::vector<std::uint32_t> selfMessages;
    // Called before each theme is drawn.
    std::function<void(Tdwg&)> onDraw;
    // Each theme drawn, with the view it was drawn through (zoom, width, height).
    struct Drawn {
        Tdwg* theme;
        double zoom;
        std::int32_t w, h;
    };
    std::vector<Drawn> drawn;

    void WndProc(TMessage& msg) override {
        if (msg.Msg == WM_MAP_TOOLBAR || msg.Msg == WM_MAP_PROFILE) selfMessages.push_back(msg.Msg);
        TVynMap::WndProc(msg);
    }
    void PaintNow() { Paint(); }
    int Received(std::uint32_t msg) const {
        int n = 0;
        for (auto m : selfMessages) n += m == msg;
        return n;
    }

protected:
    void DrawTheme(Tdwg& theme, TArtist& artist, TScale& view) override {
        drawn.push_back({&theme, view.Zoom, view.ViewW, view.ViewH});
        if (onDraw) onDraw(theme);
        TVynMap::DrawTheme(theme, artist, view);
    }
};

// The events of the panel as text: "3", "Before", "After".
struct EventLog {
    std::vector<std::string> events;
    std::vector<std::int32_t> dcs;
    void Attach(TVynMap& map) {
        map.OnMessage = [this](std::int32_t code, const AnsiString& msg) {
            events.push_back(std::to_string(code));
            lastMessage = msg;
        };
        map.OnPaintBefore = [this](std::int32_t dc, std::int32_t w, std::int32_t h) {
            events.push_back("Before");
            dcs.push_back(dc);
            size = {w, h};
        };
        map.OnPaintAfter = [this](std::int32_t dc, std::int32_t, std::int32_t) {
            events.push_back("After");
            dcs.push_back(dc);
        };
    }
    std::vector<std::string> Take() { return std::exchange(events, {}); }
    AnsiString lastMessage;
    SIZE size;
};

// Registers a reader for the lifetime of the scope and puts the previous one back.
class ScopedReader {
public:
    ScopedReader(std::string ext, TThemeReader reader)
        : ext_(std::move(ext)), previous_(RegisterThemeReader(ext_, std::move(reader))) {}
    ~ScopedReader() { RegisterThemeReader(ext_, std::move(previous_)); }
    ScopedReader(const ScopedReader&) = delete;
    ScopedReader& operator=(const ScopedReader&) = delete;

private:
    std::string ext_;
    TThemeReader previous_;
};

// A memory device context over a fresh 24-bit picture filled with `fill`.
struct MemoryDC {
    std::shared_ptr<Dib> dib = std::make_shared<Dib>();
    HDC dc = 0;
    MemoryDC(std::int32_t w, std::int32_t h, COLORREF fill) {
        dib->allocate(w, h, 24);
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) dib->setPixel(x, y, fill);
        dc = CreateDibDC(dib);
    }
    ~MemoryDC() { DeleteDC(dc); }
    COLORREF At(std::int32_t x, std::int32_t y) const { return dib->pixel(x, y); }
};

// The colour of a pixel of the panel's window (client coordinates).
inline COLORREF WindowPixel(const TWinControl& w, std::int32_t x, std::int32_t y) { return w.CanvasDib()->pixel(x, y); }

}  // namespace vyn::test
