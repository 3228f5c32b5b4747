// Polygon fill benchmark (Google Benchmark): the scan-line filler on its own and through the panel.
//
// - ZigZagFill: one region of 100,000 points zig-zagging between the top and the bottom of a
//   1024 x 768 bitmap (every row crosses all its edges), filled solid.
// - ZigZagMifPaint: the same region written as a MIF file, loaded into a 1024 x 768 panel and
//   painted (RedrawMap) at full extents.
// - CountriesFill: every country of samples/ne_countries.shp filled one by one on a 4096 x 2048
//   bitmap (a plate carree of the whole world), solid, hatched and hatched in TRANSPARENT mode.
//
// Usage: bench/run_fill.sh [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_map.h"
#include "drawing/TscanPoly.h"
#include "map/VynMap.h"
#include "platform/core/system.h"
#include "platform/gdi/gdi.h"
#include "styles/TvynLayer.h"
#include "themes/Tdwg.h"

namespace fs = std::filesystem;
using namespace vyn;
using vyn::bench::BenchMap;

namespace {

constexpr std::int32_t kZigZagPoints = 100000;

// A bitmap with a device context on it.
struct Canvas {
    HDC dc = 0;
    HBITMAP bitmap = 0;
    Canvas(std::int32_t w, std::int32_t h) {
        dc = CreateCompatibleDC(0);
        bitmap = CreateDibBitmap(w, h, 24);
        SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    ~Canvas() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
};

// The zig-zag in pixels: x grows by 1000 / 100,000 pixels a point, so some hundred points share
// each column, as a detailed region seen whole does.
std::vector<TIntPoint> ZigZagPixels() {
    std::vector<TIntPoint> pts;
    pts.reserve(kZigZagPoints);
    for (std::int32_t i = 0; i < kZigZagPoints; ++i)
        pts.push_back({10 + std::int32_t(std::int64_t(i) * 1000 / kZigZagPoints), i % 2 ? 758 : 10});
    return pts;
}

void ZigZagFill(benchmark::State& state) {
    SetScreenSize(1920, 1080);
    Canvas c(1024, 768);
    const std::vector<TIntPoint> pts = ZigZagPixels();
    const std::vector<std::int32_t> counts{std::int32_t(pts.size())};
    HBRUSH brush = CreateSolidBrush(RGB(0, 128, 0));
    const HGDIOBJ old = SelectObject(c.dc, brush);
    TscanPoly filler(c.dc);
    for (auto _ : state) filler.FillPolygon(pts, counts);
    SelectObject(c.dc, old);
    DeleteObject(brush);
}
BENCHMARK(ZigZagFill)->Unit(benchmark::kMillisecond);


void StyleFilled(Tdwg& theme) {
    TvynLayer& s = *theme.GetStyle(0);
    s.Brush()->SetStyle(0);
    s.Brush()->SetColor(RGB(0, 128, 0));
    s.Pen()->SetStyle(5);
}

// The zig-zag as one MIF region in degrees, 10 by 10: about a megabyte of text.
std::string WriteZigZagMif() {
    const fs::path dir = fs::temp_directory_path() / ("vyn_fill_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path mif = dir / "zigzag.mif";
    std::ofstream out(mif, std::ios::binary);
    out << "Version 300\nCharset \"Neutral\"\nDelimiter \",\"\nColumns 1\n  id Integer\nData\n\n";
    out << "Region 1\n  " << kZigZagPoints << "\n";
    char line[64];
    for (std::int32_t i = 0; i < kZigZagPoints; ++i) {
        std::snprintf(line, sizeof line, "%.4f %d\n", double(i) * 0.0001, i % 2 ? 10 : 0);
        out << line;
    }
    out.close();
    std::ofstream(dir / "zigzag.mid", std::ios::binary) << "1\n";
    return mif.string();
}

void ZigZagMifPaint(benchmark::State& state) {
    SetScreenSize(1920, 1080);
    const std::string mif = WriteZigZagMif();
    {
        BenchMap map(1024, 768);
        Tdwg* theme = map.OpenTheme(mif);
        if (!theme || !theme->Loaded() || theme->Count != 1) {
            state.SkipWithError("the zig-zag region did not load");
        } else {
            StyleFilled(*theme);
            map.ZoomFull();
            for (auto _ : state) map.RedrawMap();
        }
    }
    fs::remove_all(fs::path(mif).parent_path());
}
BENCHMARK(ZigZagMifPaint)->Unit(benchmark::kMillisecond);

// Every country of the sample in pixels of a w x h plate carree.
std::vector<std::pair<std::vector<TIntPoint>, std::vector<std::int32_t>>> CountryPixels(std::int32_t w,
                                                                                       std::int32_t h) {
    std::vector<std::pair<std::vector<TIntPoint>, std::vector<std::int32_t>>> out;
    BenchMap map(200, 200);
    const Tdwg* theme = map.OpenTheme(VYN_SAMPLES_DIR "/ne_countries.shp");
    if (!theme) return out;
    for (std::int32_t i = 0; i < theme->Count; ++i) {
        const TDwgObject* o = theme->Object(i);
        if (!o) continue;
        std::vector<TIntPoint> pts;
        for (const TIntPoint& p : o->Points())
            pts.push_back({std::int32_t((double(p.X) / 1e6 + 180) / 360 * w),
                           std::int32_t((90 - double(p.Y) / 1e6) / 180 * h)});
        out.emplace_back(std::move(pts), std::vector<std::int32_t>(o->Lengths().begin(), o->Lengths().end()));
    }
    return out;
}

void CountriesFill(benchmark::State& state) {
    SetScreenSize(1920, 1080);
    constexpr std::int32_t w = 4096, h = 2048;
    const auto countries = CountryPixels(w, h);
    if (countries.empty()) {
        state.SkipWithError("no sample countries");
        return;
    }
    Canvas c(w, h);
    const bool hatched = state.range(0) != 0;
    SetBkMode(c.dc, state.range(0) == 2 ? TRANSPARENT : OPAQUE);
    HBRUSH brush = hatched ? CreateHatchBrush(HS_DIAGCROSS, RGB(0, 128, 0)) : CreateSolidBrush(RGB(0, 128, 0));
    const HGDIOBJ old = SelectObject(c.dc, brush);
    TscanPoly filler(c.dc);
    for (auto _ : state)
        for (const auto& [pts, counts] : countries) filler.FillPolygon(pts, counts);
    SelectObject(c.dc, old);
    DeleteObject(brush);
}
BENCHMARK(CountriesFill)->Arg(0)->Arg(1)->Arg(2)->ArgName("solid0_hatch1_transparent2")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
