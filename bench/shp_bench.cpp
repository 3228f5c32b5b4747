// Shapefile benchmark: reads a large polygon shapefile into a theme and renders it on a 1024 x 768
// map to a BMP, and times the same work done by GDAL's command-line tools on the same file in the
// same run (ogrinfo -al -q for reading, gdal_rasterize into a raster of the same size and window).
//
// Usage: shp_bench FILE.shp [RUNS] [OUTDIR]
// Times are wall-clock milliseconds, the best of RUNS (at least 3) runs each, after one untimed
// warm-up that brings the file into the page cache. GDAL's times are those of whole processes, so
// its start-up is timed too (ogrinfo on a one-record file) and printed for reference.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bench_map.h"
#include "bench_util.h"
#include "map/VynMap.h"
#include "styles/TvynLayer.h"
#include "themes/Tdwg.h"

namespace fs = std::filesystem;
using namespace vyn;
using namespace vyn::bench;

namespace {

constexpr std::int32_t kWidth = 1024, kHeight = 768;


// Polygons filled in one colour without outlines, the same pixels gdal_rasterize burns.
void StyleFilled(Tdwg& theme) {
    TvynLayer& s = *theme.GetStyle(0);
    s.Brush()->SetStyle(0);
    s.Brush()->SetColor(RGB(0, 128, 0));
    s.Pen()->SetStyle(5);
}

struct Counts {
    std::int64_t records = 0, parts = 0, vertices = 0;
};

Counts CountOf(const Tdwg& theme) {
    Counts c;
    c.records = theme.Count;
    for (std::int32_t i = 0; i < theme.Count; ++i)
        if (const TDwgObject* o = theme.Object(i)) {
            c.parts += std::int64_t(o->Lengths().size());
            c.vertices += std::int64_t(o->Points().size());
        }
    return c;
}

void Row(const char* what, double ours, double gdal) {
    std::printf("%-44s %10.1f %10.1f %8.2f\n", what, ours, gdal, gdal / ours);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: shp_bench FILE.shp [RUNS] [OUTDIR]\n");
        return 1;
    }
    const std::string shp = fs::absolute(argv[1]).string();
    const int runs = std::max(3, argc > 2 ? std::atoi(argv[2]) : 5);
    const fs::path out = fs::absolute(argc > 3 ? argv[3] : ".");
    if (!fs::is_regular_file(shp)) {
        std::fprintf(stderr, "shp_bench: no file %s\n", shp.c_str());
        return 1;
    }
    fs::create_directories(out);
    const std::string layer = fs::path(shp).stem().string();
    const std::string ourBmp = (out / "ours.bmp").string();
    const std::string ourConnectedBmp = (out / "ours_connected.bmp").string();
    const std::string gdalBmp = (out / "gdal.bmp").string();

    // ---- Ours: read (the panel made and the themes released outside the timing) ----
    Counts counts;
    BenchMap lmap(kWidth, kHeight);
    double load = std::numeric_limits<double>::infinity();
    BestOf(runs, [&] {
        const double t0 = NowMs();
        Tdwg* t = lmap.OpenTheme(shp);
        load = std::min(load, NowMs() - t0);
        if (!t || !t->Loaded() || t->Count == 0) {
            std::fprintf(stderr, "shp_bench: the theme did not load %s\n", shp.c_str());
            std::exit(2);
        }
        counts = CountOf(*t);
        lmap.ClearThemes();
    });

    // ---- Ours: render and save, loaded ----
    BenchMap map(kWidth, kHeight);
    StyleFilled(*map.OpenTheme(shp));
    map.ZoomFull();
    const double west = map.MapLeft(), east = map.MapRight(), south = map.MapBottom(), north = map.MapTop();
    double renderOnly = std::numeric_limits<double>::infinity(), saveOnly = renderOnly;
    const double render = BestOf(runs, [&] {
        const double t0 = NowMs();
        map.RedrawMap();
        const double t1 = NowMs();
        map.SaveToBmp(ourBmp, 24);
        const double t2 = NowMs();
        renderOnly = std::min(renderOnly, t1 - t0);
        saveOnly = std::min(saveOnly, t2 - t1);
    });

    // ---- Ours: load, render and save as one job (what gdal_rasterize does) ----
    double loadRender = std::numeric_limits<double>::infinity();
    BestOf(runs, [&] {
        const double t0 = NowMs();
        StyleFilled(*lmap.OpenTheme(shp));
        lmap.ZoomFull();
        lmap.RedrawMap();
        lmap.SaveToBmp(ourBmp, 24);
        loadRender = std::min(loadRender, NowMs() - t0);
        lmap.ClearThemes();
    });

    // ---- Ours: connected, drawn from disk at every paint ----
    BenchMap cmap(kWidth, kHeight);
    Tdwg* connected = cmap.ConnectThemeFile(shp);
    if (!connected) {
        std::fprintf(stderr, "shp_bench: could not connect %s\n", shp.c_str());
        return 2;
    }
    StyleFilled(*connected);
    cmap.ZoomFull();
    const double connectedRender = BestOf(runs, [&] {
        cmap.RedrawMap();
        cmap.SaveToBmp(ourConnectedBmp, 24);
    });

    // ---- GDAL ----
    // A one-record shapefile for GDAL's start-up time.
    const std::string tiny = (out / "gdal_startup.shp").string();
    Run({"ogr2ogr", "-f", "ESRI Shapefile", "-overwrite", "-limit", "1", tiny, shp});
    const double startup = BestOf(runs, [&] { Run({"ogrinfo", "-al", "-q", tiny}); });

    const double ogrinfo = BestOf(runs, [&] { Run({"ogrinfo", "-al", "-q", shp}); });

    auto fmt = [](double v) {
        char b[64];
        std::snprintf(b, sizeof b, "%.9f", v);
        return std::string(b);
    };
    const std::vector<std::string> rasterize = {
        "gdal_rasterize", "-q", "-l", layer, "-burn", "255", "-ts", std::to_string(kWidth), std::to_string(kHeight),
        "-te", fmt(west), fmt(south), fmt(east), fmt(north), "-ot", "Byte", "-of", "BMP", shp, gdalBmp};
    const double raster = BestOf(runs, [&] {
        fs::remove(gdalBmp);
        Run(rasterize);
    });

    std::printf("file      %s\n", shp.c_str());
    std::printf("data      %lld records, %lld parts, %lld vertices (as loaded)\n", (long long)counts.records,
                (long long)counts.parts, (long long)counts.vertices);
    std::printf("view      %d x %d pixels, lon %.4f..%.4f, lat %.4f..%.4f\n", kWidth, kHeight, west, east, south,
                north);
    std::printf("runs      best of %d, after one warm-up run each; machine: %ld cores\n", runs,
                sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("images    %s, %s, %s\n\n", ourBmp.c_str(), ourConnectedBmp.c_str(), gdalBmp.c_str());
    std::printf("%-44s %10s %10s %8s\n", "operation", "ours (ms)", "GDAL (ms)", "GDAL/ours");
    Row("read the file (ogrinfo -al -q)", load, ogrinfo);
    Row("render + BMP, loaded (gdal_rasterize)", render, raster);
    Row("read + render + BMP (gdal_rasterize)", loadRender, raster);
    Row("connected: from disk + BMP (gdal_rasterize)", connectedRender, raster);
    std::printf("\nours: render %.1f ms + BMP %.1f ms (best of each); GDAL process start-up %.1f ms\n", renderOnly,
                saveOnly, startup);
    std::printf("GDAL's rasterize times include reading the file; a ratio above 1 means ours is faster\n");
    return 0;
}
