// The main job until the host program exists: draws a small sample map with the device-context
// layer (a shaded sea, two islands with a lake, a road, a dashed border, place names) and writes
// it to a BMP file.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/dib.h"
#include "platform/core/files.h"
#include "platform/gdi/gdi.h"
#include "platform/image/bmp.h"

using namespace vyn;

namespace {

void drawSample(HDC dc, int w, int h) {
    // Sea: horizontal bands from deep to shallow blue.
    for (int y = 0; y < h; y += 8) {
        const int t = 255 * y / h;
        HBRUSH band = CreateSolidBrush(RGB(30, std::uint8_t(80 + t / 3), std::uint8_t(150 + t / 3)));
        FillRect(dc, RECT{0, y, w, y + 8}, band);
        DeleteObject(band);
    }

    // An island with a lake (two parts filled even-odd) and a hatched marsh.
    const POINT island[] = {{60, 80},  {220, 50},  {330, 120}, {300, 260}, {160, 300},
                            {70, 220}, {150, 140}, {200, 130}, {230, 190}, {170, 210}};
    const std::int32_t counts[] = {6, 4};
    HBRUSH land = CreateSolidBrush(RGB(120, 180, 90));
    HPEN coast = CreatePen(PS_SOLID, 2, RGB(60, 90, 40));
    HGDIOBJ oldBrush = SelectObject(dc, land);
    HGDIOBJ oldPen = SelectObject(dc, coast);
    SetPolyFillMode(dc, ALTERNATE);
    PolyPolygon(dc, island, counts, 2);

    HBRUSH marsh = CreateHatchBrush(HS_DIAGCROSS, RGB(40, 110, 60));
    SelectObject(dc, marsh);
    SetBkMode(dc, TRANSPARENT);
    const POINT marshPts[] = {{250, 200}, {290, 210}, {280, 250}, {240, 240}};
    Polygon(dc, marshPts, 4);

    // A second island.
    SelectObject(dc, land);
    Ellipse(dc, 380, 170, 540, 290);

    // A road: a wide casing under a narrow centre line.
    const POINT road[] = {{90, 200}, {160, 170}, {250, 160}, {300, 140}};
    HPEN casing = CreatePen(PS_SOLID, 6, RGB(90, 60, 30));
    HPEN centre = CreatePen(PS_SOLID, 2, RGB(250, 220, 120));
    SelectObject(dc, casing);
    Polyline(dc, road, 4);
    SelectObject(dc, centre);
    Polyline(dc, road, 4);

    // A dashed border between the islands.
    HPEN border = CreatePen(PS_DASH, 1, RGB(200, 0, 0));
    SelectObject(dc, border);
    MoveToEx(dc, 350, 20, nullptr);
    LineTo(dc, 360, h - 20);

    // Names.
    LOGFONT lf;
    lf.lfHeight = -16;
    lf.lfWeight = FW_BOLD;
    lf.lfFaceName = "Arial";
    HFONT font = CreateFontIndirect(lf);
    lf.lfEscapement = 900;
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    HFONT rotated = CreateFontIndirect(lf);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(20, 40, 20));
    SetTextAlign(dc, TA_CENTER | TA_BASELINE);
    TextOut(dc, 190, 110, "Isla Grande");
    TextOut(dc, 460, 235, "Isla Chica");
    SelectObject(dc, rotated);
    SetTextColor(dc, RGB(160, 0, 0));
    SetTextAlign(dc, TA_LEFT | TA_BOTTOM);
    TextOut(dc, 348, 200, "border");

    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    for (HGDIOBJ o : {HGDIOBJ(land), HGDIOBJ(coast), HGDIOBJ(marsh), HGDIOBJ(casing),
                      HGDIOBJ(centre), HGDIOBJ(border), HGDIOBJ(font), HGDIOBJ(rotated)})
        DeleteObject(o);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : "demo.bmp";
    try {
        constexpr int kWidth = 600, kHeight = 340;
        auto dib = std::make_shared<Dib>();
        if (!dib->allocate(kWidth, kHeight, 24)) return 1;
        HDC dc = CreateDibDC(dib);
        drawSample(dc, kWidth, kHeight);
        DeleteDC(dc);

        std::vector<std::uint8_t> bytes;
        std::string error;
        if (!EncodeBmp(*dib, bytes, &error)) {
            std::fprintf(stderr, "cannot encode the map: %s\n", error.c_str());
            return 1;
        }
        SaveFileAtomic(out, std::span<const std::uint8_t>(bytes));
        std::printf("%s: %dx%d map\n", out.c_str(), kWidth, kHeight);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
