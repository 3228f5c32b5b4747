// User drawing benchmark (Google Benchmark): labelled point objects spread over the world, drawn
// on a 1600 x 1200 panel and hit-tested at 1,000 points.
//
// - UserDrawPaint/N: the drawing of N objects painted on its own (the panel's back buffer).
// - UserDrawRedraw/N: the whole map redrawn with the drawing on it (background, drawing, overlays).
// - UserDrawHitTest/N: 1,000 point searches (SelectPoint with flag 3: every hit fires the event,
//   nothing changes) at points spread like the objects.
//
// - UserDrawMark/Angle/Runs/Selected: 500 objects drawn with a 1000 x 1000 mark bitmap turned by
//   Angle degrees; Runs 1 makes the picture of one-pixel runs (every other column is background),
//   Selected 1 selects every object (its mark thinned to a checkerboard).
// - CadManySided/Miles: 2,000 regular polygons of 65,535 sides and one degree across (as a
//   ".ZLC" file of 84 KB gives them), the whole map redrawn at Miles per 100 pixels: 2000 shows
//   the world (each polygon a few pixels wide), 20 a view of 16 x 12 degrees (some of them
//   hundreds of pixels wide, most off the view).
// - CadManySidedSelectPoint/Miles: one point search over those polygons.
//
// A drawing holds at most 32,000 objects, so the largest case is the full drawing. The figures per
// object at 1,000, 10,000 and 32,000 show whether the cost grows linearly.
//
// Usage: bench/run_userdraw.sh [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench_map.h"
#include "map/Cad.h"
#include "map/UserDraw.h"
#include "map/VynMap.h"
#include "platform/core/stream.h"
#include "platform/core/system.h"
#include "platform/vcl/bitmap.h"
#include "styles/TvynLayer.h"

using namespace vyn;

namespace {

using bench::BenchMap;

struct Pt {
    double x, y;
};

// Points spread over the inhabited latitudes, the same for every run.
std::vector<Pt> Points(std::int64_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> lon(-179.5, 179.5), lat(-60, 75);
    std::vector<Pt> pts;
    pts.reserve(std::size_t(n));
    for (std::int64_t i = 0; i < n; ++i) pts.push_back({lon(rng), lat(rng)});
    return pts;
}

// A world map of 1600 x 1200 holding n labelled objects.
struct World {
    BenchMap map{1600, 1200};
    explicit World(std::int64_t n) {
        SetScreenSize(1920, 1080);
        map.SetMiles(2000);
        map.ZoomCenter(0, 10);
        TUserDwg& d = map.UserDrawing();
        d.Upper = 1e9;
        std::int32_t i = 0;
        for (const Pt& p : Points(n, 7)) {
            TUserObj* o = d.NewObject();
            if (!o) break;
            o->SetX(p.x);
            o->SetY(p.y);
            o->Upper = 1e9;
            o->SetText("City " + std::to_string(i++));
        }
    }
};

void UserDrawPaint(benchmark::State& state) {
    World w(state.range(0));
    if (w.map.UserDrawing().Count() != state.range(0)) {
        state.SkipWithError("the drawing did not take every object");
        return;
    }
    w.map.RedrawMap();
    const HDC dc = w.map.BackBufferDC();
    for (auto _ : state) w.map.UserDrawing().Paint(dc);
    state.counters["per_object"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(UserDrawPaint)->Arg(1000)->Arg(10000)->Arg(32000)->Unit(benchmark::kMillisecond);

void UserDrawRedraw(benchmark::State& state) {
    World w(state.range(0));
    for (auto _ : state) w.map.RedrawMap();
}
BENCHMARK(UserDrawRedraw)->Arg(0)->Arg(1000)->Arg(10000)->Arg(32000)->Unit(benchmark::kMillisecond);

void UserDrawHitTest(benchmark::State& state) {
    World w(state.range(0));
    const std::vector<Pt> probes = Points(1000, 11);
    std::int64_t found = 0;
    w.map.OnFindUserObject = [&](TWinControl*, TUserObj*) { ++found; };
    for (auto _ : state)
        for (const Pt& p : probes) w.map.UserDrawing().SelectPoint(3, p.x, p.y);
    state.counters["hits_per_run"] = double(found) / double(state.iterations());
    state.counters["per_object_and_probe"] =
        benchmark::Counter(double(state.range(0)) * double(probes.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(UserDrawHitTest)->Arg(1000)->Arg(10000)->Arg(32000)->Unit(benchmark::kMillisecond);

// 500 objects over the world, drawn with a side x side mark bitmap turned by angle degrees: a
// disc on a white background, or (runs) one of one-pixel runs, every other column background.
struct MarkWorld {
    BenchMap map{1600, 1200};
    MarkWorld(std::int32_t angle, bool runs, bool selected, std::int32_t side = 1000) {
        SetScreenSize(1920, 1080);
        map.SetMiles(2000);
        map.ZoomCenter(0, 10);
        TUserDwg& d = map.UserDrawing();
        d.Upper = 1e9;
        TBitmap picture;
        picture.SetPixelFormat(pf24bit);
        picture.SetSize(side, side);
        const double r = side / 2.0;
        for (std::int32_t y = 0; y < side; ++y) {
            std::uint8_t* row = picture.ScanLine(y);
            for (std::int32_t x = 0; x < side; ++x) {
                const double dx = x - r + 0.5, dy = y - r + 0.5;
                const bool ink = runs ? (x % 2 == 1) : (dx * dx + dy * dy < r * r * 0.8);
                row[3 * x] = ink ? 0 : 255;
                row[3 * x + 1] = ink ? 0 : 255;
                row[3 * x + 2] = 255;
            }
        }
        TvynLayer& style = *d.GetStyle(0);
        style.Mark()->Bitmap().AssignBitmap(picture);
        style.Mark()->Bitmap().SetAngle(angle);
        for (const Pt& p : Points(500, 5)) {
            TUserObj* o = d.NewObject();
            o->SetX(p.x);
            o->SetY(p.y);
            o->Upper = 1e9;
            o->Selected = selected;
        }
    }
};

void UserDrawMark(benchmark::State& state) {
    MarkWorld w(std::int32_t(state.range(0)), state.range(1) != 0, state.range(2) != 0);
    w.map.RedrawMap();
    const HDC dc = w.map.BackBufferDC();
    for (auto _ : state) w.map.UserDrawing().Paint(dc);
}
BENCHMARK(UserDrawMark)
    ->Args({0, 0, 0})
    ->Args({45, 0, 0})
    ->Args({45, 1, 0})
    ->Args({45, 0, 1})
    ->Unit(benchmark::kMillisecond);

// 2,000 regular polygons of 65,535 sides, one degree from centre to first corner, spread over the
// world, read from their ".ZLC" file.
struct CadWorld {
    BenchMap map{1600, 1200};
    explicit CadWorld(double miles) {
        SetScreenSize(1920, 1080);
        map.SetMiles(miles);
        map.ZoomCenter(0, 10);
        TCad& cad = map.CadLayer();
        cad.Lower = 0;
        cad.Upper = 1e9;
        std::string file;
        for (const Pt& p : Points(2000, 3)) {
            const std::int64_t x = std::int64_t(p.x * 1e6), y = std::int64_t(p.y * 1e6);
            file += "OBJ:4:0:65535:\r\nP:2\r\n" + std::to_string(x) + "," + std::to_string(y) + "\r\n" +
                    std::to_string(x + 1000000) + "," + std::to_string(y) + "\r\nEND\r\n";
        }
        TMemoryStream in(file);
        cad.LoadFromStream(in);
    }
};

void CadManySided(benchmark::State& state) {
    CadWorld w(double(state.range(0)));
    if (w.map.CadLayer().Count() != 2000) {
        state.SkipWithError("the layer did not take every polygon");
        return;
    }
    for (auto _ : state) w.map.RedrawMap();
}
BENCHMARK(CadManySided)->Arg(2000)->Arg(20)->Unit(benchmark::kMillisecond);

void CadManySidedSelectPoint(benchmark::State& state) {
    CadWorld w(double(state.range(0)));
    for (auto _ : state) w.map.CadLayer().SelectPoint(2, 0.5, 10);
}
BENCHMARK(CadManySidedSelectPoint)->Arg(2000)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
