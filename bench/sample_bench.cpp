// The sample countries densified, read and drawn by ours, by mapnik, by gdal_rasterize and read
// by ogr2ogr into memory; two sizes (about 1M and 4M vertices, bench/run_sample.sh makes them),
// each as a shapefile and as a MIF copy, so that the growth per added vertex shows.
//
// Usage: sample_bench SMALL.shp SMALL.mif LARGE.shp LARGE.mif [RUNS] [OUTDIR]
// Both are also drawn from disk zoomed in on central Europe (10 x 7.5 degrees), where a paint
// reads only the objects in view.
// Times are wall-clock milliseconds, the median of RUNS (at least 3) runs each after one untimed
// warm-up. Ours runs in this process; the others are whole processes, so their start-up (the
// same tool on an empty job) is printed too. With VYN_BENCH_HOST naming the host program (and
// VYNMAPX_REGISTRY a registry where the control is registered), ours is also timed as a whole
// process: the host on a script that connects the file, styles it as above, zooms to its
// extents and saves the BMP.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <filesystem>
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

constexpr std::int32_t kWidth = 1600, kHeight = 1200;
// The zoomed-in view: 10 x 7.5 degrees of central Europe (west, south, east, north).
constexpr double kZoomed[4] = {5, 45, 15, 52.5};


// Filled polygons with a one-pixel black outline: what the mapnik style draws.
void StyleOutlined(Tdwg& theme) {
    TvynLayer& s = *theme.GetStyle(0);
    s.Brush()->SetStyle(0);
    s.Brush()->SetColor(RGB(0, 128, 0));
    s.Pen()->SetStyle(0);
    s.Pen()->SetColor(RGB(0, 0, 0));
    s.Pen()->SetWidth(1);
}

std::string Num(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.9f", v);
    return b;
}

struct Figures {
    std::int64_t vertices = 0;
    double readShp = 0, readMif = 0, drawShp = 0, drawMif = 0, zoomShp = 0, zoomMif = 0;
    double mapnik = 0, rasterize = 0, ogrMemory = 0;
    double hostShp = 0, hostMif = 0;  // whole host processes; 0 when not timed
};

// The host program named by VYN_BENCH_HOST, or "" when ours is timed in this process only.
std::string HostProgram() {
    const char* host = std::getenv("VYN_BENCH_HOST");
    return host ? host : "";
}

// The whole host process on a script: the median of `runs` after one warm-up.
double HostRun(const std::string& host, const fs::path& script, int runs) {
    return MedianOf(runs, [&] {
        Run({host, "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight), "--script", script.string()});
    });
}

// A script drawing the file from disk as Measure does (ZLStyle colours are $00BBGGRR).
fs::path DrawScript(const std::string& file, const fs::path& bmp, const fs::path& out, const std::string& tag) {
    const fs::path script = out / ("host_" + tag + ".vms");
    std::ofstream(script) << "t = ConnectTheme \"" << file << "\" 0\n"
                          << "s = t.Styles 0\np = s.Pen\np.color = 0\np.width = 1\np.style = 0\n"
                          << "b = s.Brush\nb.style = 0\nb.color = 32768\n"
                          << "ZoomExtents\nSaveToBmp \"" << bmp.string() << "\" 24\n";
    return script;
}

Figures Measure(const std::string& shp, const std::string& mif, int runs, const fs::path& out, const char* tag) {
    Figures f;
    const auto read = [&](const std::string& file) {
        BenchMap map(kWidth, kHeight);
        return MedianOf(runs, [&] {
            Tdwg* t = map.OpenTheme(file);
            if (!t || !t->Loaded() || t->Count == 0) {
                std::fprintf(stderr, "sample_bench: the theme did not load %s\n", file.c_str());
                std::exit(2);
            }
            if (f.vertices == 0)
                for (std::int32_t i = 0; i < t->Count; ++i)
                    if (const TDwgObject* o = t->Object(i)) f.vertices += std::int64_t(o->Points().size());
            map.ClearThemes();
        });
    };
    f.readShp = read(shp);
    f.readMif = read(mif);

    // Drawn from disk at every paint (a connected theme), saved as a 24-bit BMP.
    double west = 0, south = 0, east = 0, north = 0;
    const auto draw = [&](const std::string& file, const std::string& bmp, bool zoomed = false) {
        BenchMap map(kWidth, kHeight);
        Tdwg* t = map.ConnectThemeFile(file);
        if (!t) {
            std::fprintf(stderr, "sample_bench: could not connect %s\n", file.c_str());
            std::exit(2);
        }
        StyleOutlined(*t);
        if (zoomed) {
            map.ZoomMapRect(kZoomed[0], kZoomed[1], kZoomed[2], kZoomed[3]);
        } else {
            map.ZoomFull();
            west = map.MapLeft(), east = map.MapRight(), south = map.MapBottom(), north = map.MapTop();
        }
        return MedianOf(runs, [&] {
            map.RedrawMap();
            map.SaveToBmp(bmp, 24);
        });
    };
    f.drawShp = draw(shp, (out / (std::string("ours_") + tag + ".bmp")).string());
    f.drawMif = draw(mif, (out / (std::string("ours_mif_") + tag + ".bmp")).string());
    f.zoomShp = draw(shp, (out / (std::string("ours_zoomed_") + tag + ".bmp")).string(), true);
    f.zoomMif = draw(mif, (out / (std::string("ours_mif_zoomed_") + tag + ".bmp")).string(), true);

    const std::string here = VYN_BENCH_DIR;
    f.mapnik = MedianOf(runs, [&] {
        Run({"/usr/bin/python3", here + "/mapnik_render.py", shp, (out / (std::string("mapnik_") + tag + ".raw")).string(),
             std::to_string(kWidth), std::to_string(kHeight), Num(west), Num(south), Num(east), Num(north)});
    });
    const std::string gdalBmp = (out / (std::string("gdal_") + tag + ".bmp")).string();
    f.rasterize = MedianOf(runs, [&] {
        fs::remove(gdalBmp);
        Run({"gdal_rasterize", "-q", "-l", fs::path(shp).stem().string(), "-burn", "255", "-ts",
             std::to_string(kWidth), std::to_string(kHeight), "-te", Num(west), Num(south), Num(east), Num(north),
             "-ot", "Byte", "-of", "BMP", shp, gdalBmp});
    });
    f.ogrMemory = MedianOf(runs, [&] { Run({"ogr2ogr", "-f", "Memory", "mem", shp}); });
    if (const std::string host = HostProgram(); !host.empty()) {
        const std::string t = tag;
        f.hostShp = HostRun(host, DrawScript(shp, out / ("host_" + t + ".bmp"), out, t), runs);
        f.hostMif = HostRun(host, DrawScript(mif, out / ("host_mif_" + t + ".bmp"), out, "mif_" + t), runs);
    }
    return f;
}

void Ratio(const char* what, double ours, double other) {
    std::printf("  %-40s %9.1f ms   %6.2fx ours\n", what, other, other / ours);
}

void Case(const char* name, const Figures& f) {
    std::printf("\n%s: %lld vertices\n", name, (long long)f.vertices);
    std::printf("  %-40s %9.1f ms\n", "ours: read the shapefile (OpenTheme)", f.readShp);
    Ratio("ogr2ogr -f Memory (whole process)", f.readShp, f.ogrMemory);
    std::printf("  %-40s %9.1f ms\n", "ours: read the MIF copy (OpenTheme)", f.readMif);
    std::printf("  %-40s %9.1f ms\n", "ours: draw the shapefile from disk + BMP", f.drawShp);
    Ratio("mapnik (whole process)", f.drawShp, f.mapnik);
    Ratio("gdal_rasterize (whole process)", f.drawShp, f.rasterize);
    if (f.hostShp > 0) {
        std::printf("  %-40s %9.1f ms\n", "ours: the same, whole host process", f.hostShp);
        Ratio("mapnik (whole process)", f.hostShp, f.mapnik);
        Ratio("gdal_rasterize (whole process)", f.hostShp, f.rasterize);
    }
    std::printf("  %-40s %9.1f ms\n", "ours: draw the MIF copy from disk + BMP", f.drawMif);
    if (f.hostMif > 0) std::printf("  %-40s %9.1f ms\n", "ours: the same, whole host process", f.hostMif);
    std::printf("  %-40s %9.1f ms\n", "ours: the shapefile zoomed in + BMP", f.zoomShp);
    std::printf("  %-40s %9.1f ms\n", "ours: the MIF copy zoomed in + BMP", f.zoomMif);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: sample_bench SMALL.shp SMALL.mif LARGE.shp LARGE.mif [RUNS] [OUTDIR]\n");
        return 1;
    }
    const int runs = std::max(3, argc > 5 ? std::atoi(argv[5]) : 7);
    const fs::path out = fs::absolute(argc > 6 ? argv[6] : ".");
    fs::create_directories(out);
    for (int i = 1; i <= 4; ++i)
        if (!fs::is_regular_file(argv[i])) {
            std::fprintf(stderr, "sample_bench: no file %s\n", argv[i]);
            return 1;
        }
    const Figures small = Measure(fs::absolute(argv[1]), fs::absolute(argv[2]), runs, out, "small");
    const Figures large = Measure(fs::absolute(argv[3]), fs::absolute(argv[4]), runs, out, "large");

    const double emptyMs = MedianOf(runs, [] {
        BenchMap map(kWidth, kHeight);
        map.RedrawMap();
    });
    const double mapnikStart = MedianOf(runs, [&] {
        Run({"/usr/bin/python3", std::string(VYN_BENCH_DIR) + "/mapnik_render.py", "--startup"});
    });
    const double gdalStart = MedianOf(runs, [] { Run({"gdal_rasterize", "--version"}); });

    std::printf("view %d x %d; medians of %d runs after one warm-up each; %ld cores, shared with other builds\n",
                kWidth, kHeight, runs, sysconf(_SC_NPROCESSORS_ONLN));
    Case("small", small);
    Case("large", large);
    const double dv = double(large.vertices - small.vertices);
    const auto growth = [&](const char* what, double a, double b) {
        std::printf("  %-40s %9.1f ns per added vertex\n", what, (b - a) * 1e6 / dv);
    };
    std::printf("\ngrowth from small to large:\n");
    growth("ours: read the shapefile", small.readShp, large.readShp);
    growth("ours: read the MIF copy", small.readMif, large.readMif);
    growth("ours: draw the shapefile + BMP", small.drawShp, large.drawShp);
    growth("ours: draw the MIF copy + BMP", small.drawMif, large.drawMif);
    if (small.hostShp > 0) {
        growth("ours: the shapefile, whole host process", small.hostShp, large.hostShp);
        growth("ours: the MIF copy, whole host process", small.hostMif, large.hostMif);
    }
    growth("mapnik", small.mapnik, large.mapnik);
    growth("gdal_rasterize", small.rasterize, large.rasterize);
    growth("ogr2ogr -f Memory", small.ogrMemory, large.ogrMemory);
    std::printf("\nstart-up: ours, an empty map made and painted %.1f ms; mapnik %.1f ms; GDAL %.1f ms\n", emptyMs,
                mapnikStart, gdalStart);
    if (const std::string host = HostProgram(); !host.empty()) {
        const fs::path script = out / "host_empty.vms";
        std::ofstream(script) << "# nothing\n";
        std::printf("start-up: ours, the host on an empty script (whole process) %.1f ms\n", HostRun(host, script, runs));
    }
    return 0;
}
