// User drawing benchmark (Google Benchmark): labelled point objects spread over the world, drawn
// on a 1600 x 1200 panel and hit-tested at 1,000 points.
//
// - UserDrawPaint/N: the drawing of N objects painted on its own (the panel's back buffer).
// - UserDrawRedraw/N: the whole map redrawn with the drawing on it (background, drawing, overlays).
// - UserDrawHitTest/N: 1,000 point searches (SelectPoint with flag 3: every hit fires the event,
//   nothing changes) at points spread like the objects.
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
#include "map/UserDraw.h"
#include "map/VynMap.h"
#include "platform/core/system.h"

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

}  // namespace

BENCHMARK_MAIN();
