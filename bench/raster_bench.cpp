// Raster benchmark: draws a large BMP (streamed from disk and held in memory) and a large JPEG
// (decoded into memory) at 1600 x 1200, and reads and shades a large USGS DEM, timing GDAL's
// command-line tools on the same work in the same run (gdal_translate -outsize 1600 1200 of each
// image, gdaldem hillshade of the DEM), and printing the ratios. It also shows that a streamed
// BMP reads only the rows it draws: a zoomed-in view of the huge file reads a handful of rows.
//
// With VYN_BENCH_HOST naming the host program, it also times whole processes: the host loading
// each image into memory and saving the map, against Pillow and gdal_translate, with the peak
// memory of each.
//
// Usage: raster_bench WORKDIR [RUNS] [SIDE]
// The inputs are made in WORKDIR when missing (SIDE x SIDE pixels, default 8000; the DEM is
// 1201 x 1201 points written by GDAL's USGS DEM writer) and never committed. Times are wall-clock
// milliseconds, the best of RUNS (default 3) after one untimed warm-up run each.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"
#include "platform/core/dib.h"
#include "platform/core/stream.h"
#include "platform/image/jpeg.h"
#include "platform/vcl/bitmap.h"
#include "raster/DemReader.h"
#include "raster/Relief.h"
#include "raster/TSatObj.h"

namespace fs = std::filesystem;
using namespace vyn;
using namespace vyn::bench;

namespace {

constexpr std::int32_t kWidth = 1600, kHeight = 1200;
constexpr std::int32_t kDegree = 1000000;

std::uint8_t Pattern(std::int64_t x, std::int64_t y, int channel) {
    // Smooth shapes with some texture, so that the JPEG is neither trivial nor noise.
    const double v = 127.5 + 60 * std::sin(x / 97.0 + channel) + 60 * std::cos(y / 131.0 - channel);
    return std::uint8_t(std::clamp<double>(v + ((x * 7 + y * 13 + channel * 5) & 15), 0, 255));
}

// A bottom-up 24-bit BMP written row by row (the whole picture is never held).
void MakeBmp(const std::string& path, std::int32_t side) {
    const std::int64_t stride = (std::int64_t(side) * 3 + 3) & ~std::int64_t(3);
    const std::int64_t size = 54 + stride * side;
    std::vector<std::uint8_t> h(54, 0);
    auto put32 = [&h](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) h[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    h[0] = 'B';
    h[1] = 'M';
    put32(2, std::uint32_t(size));
    put32(10, 54);
    put32(14, 40);
    put32(18, std::uint32_t(side));
    put32(22, std::uint32_t(side));
    h[26] = 1;
    h[28] = 24;
    put32(34, std::uint32_t(stride * side));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(h.data()), 54);
    std::vector<std::uint8_t> row(std::size_t(stride), 0);
    for (std::int64_t r = side - 1; r >= 0; --r) {
        for (std::int64_t x = 0; x < side; ++x)
            for (int c = 0; c < 3; ++c) row[std::size_t(3 * x + c)] = Pattern(x, r, c);
        out.write(reinterpret_cast<const char*>(row.data()), stride);
    }
}

void MakeJpeg(const std::string& path, std::int32_t side) {
    Dib dib;
    if (!dib.allocate(side, side, 24, std::int64_t(1) << 32)) std::exit(2);
    for (std::int32_t y = 0; y < side; ++y) {
        std::uint8_t* p = dib.scanLine(y);
        for (std::int32_t x = 0; x < side; ++x)
            for (int c = 0; c < 3; ++c) p[3 * x + c] = Pattern(x, y, c);
    }
    std::vector<std::uint8_t> bytes;
    if (!EncodeJpeg(dib, bytes, JpegOptions{85, false})) std::exit(2);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// 1201 x 1201 points over one degree (3 arc-seconds), written as an ASCII grid and turned into a
// USGS DEM by GDAL.
void MakeDem(const fs::path& dir) {
    const fs::path asc = dir / "terrain.asc";
    {
        std::ofstream out(asc);
        const int n = 1201;
        out << "ncols " << n << "\nnrows " << n << "\nxllcorner 5.999583333333\nyllcorner 44.999583333333\n"
            << "cellsize 0.000833333333333\n";
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const double e = 900 + 700 * std::sin(x / 83.0) * std::cos(y / 61.0) + 300 * std::sin((x + y) / 29.0);
                out << int(e) << (x + 1 < n ? ' ' : '\n');
            }
        }
    }
    Run({"gdal_translate", "-q", "-a_srs", "EPSG:4326", "-of", "USGSDEM", "-co", "PRODUCT=DEFAULT", asc.string(),
         (dir / "terrain.dem").string()});
}

// A file stream whose reads are counted.
struct CountedFile : TStream {
    TFileStream file;
    std::int64_t& reads;
    std::int64_t& bytes;
    CountedFile(const AnsiString& name, std::int64_t& r, std::int64_t& b)
        : file(name, fmOpenRead | fmShareDenyNone), reads(r), bytes(b) {}
    std::int64_t Read(void* p, std::int64_t n) override {
        ++reads;
        const std::int64_t got = file.Read(p, n);
        bytes += got;
        return got;
    }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t o, int origin) override { return file.Seek(o, origin); }
    std::int64_t Size() override { return file.Size(); }
};

void DrawWhole(TSatObj& sat, TBitmap& canvas) {
    sat.SetExtents({0, 0, 80 * kDegree, 60 * kDegree});
    sat.Draw(canvas.Canvas(), RECT{-180 * kDegree, 90 * kDegree, 180 * kDegree, -90 * kDegree}, 1,
             RECT{0, 0, kWidth, kHeight});
}

void Line(const char* what, double ours, double gdal) {
    std::printf("%-44s %10.1f ms   GDAL %10.1f ms   GDAL / ours %6.2f\n", what, ours, gdal, gdal / ours);
}

// A whole process: its median wall time and its median peak memory (the largest resident set).
struct ProcessFigures {
    double ms = 0;
    double peakMiB = 0;
};

// The peak is what /usr/bin/time reports (-f %M, KiB): a child spawned from this process shares
// its memory until it starts its program, so the kernel's figure for the child itself would count
// the benchmark's own pictures.
ProcessFigures MedianProcess(int runs, const std::vector<std::string>& args, const fs::path& dir) {
    const std::string peakFile = (dir / "peak.txt").string();
    std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", peakFile};
    timed.insert(timed.end(), args.begin(), args.end());
    std::vector<double> times, peaks;
    Run(timed);  // warm-up
    for (int i = 0; i < runs; ++i) {
        const double t0 = NowMs();
        Run(timed);
        times.push_back(NowMs() - t0);
        double kib = 0;
        std::ifstream(peakFile) >> kib;
        peaks.push_back(kib / 1024);
    }
    std::sort(times.begin(), times.end());
    std::sort(peaks.begin(), peaks.end());
    return {times[times.size() / 2], peaks[peaks.size() / 2]};
}

void ProcessLine(const char* what, const ProcessFigures& f) {
    std::printf("%-52s %8.1f ms %8.1f MiB\n", what, f.ms, f.peakMiB);
}

// The host (VYN_BENCH_HOST) loading each image into memory and saving the map drawn at 1600 x 1200,
// against Pillow decoding the file whole and resizing it by nearest neighbour, and gdal_translate
// reading only what it draws. The images are placed by an extents file beside them.
void WholeProcesses(const fs::path& dir, const std::string& bmp, const std::string& jpg, std::int32_t side, int runs) {
    const char* host = std::getenv("VYN_BENCH_HOST");
    if (!host || !*host) {
        std::printf("\n(whole processes: set VYN_BENCH_HOST to the host, as bench/run_raster.sh does)\n");
        return;
    }
    std::ofstream(fs::path(bmp).replace_extension(".ZIX"), std::ios::binary) << "0.000000,0.000000,80.000000,60.000000\r\n";
    const fs::path pil = dir / "pil_load.py";
    std::ofstream(pil) << "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nim.load()\n"
                       << "im.resize((" << kWidth << ", " << kHeight << "), Image.NEAREST).save(sys.argv[2])\n";
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    auto script = [&](const std::string& name, const std::string& body) {
        const fs::path p = dir / name;
        std::ofstream(p) << body;
        return p.string();
    };
    const std::string empty = script("host_empty.vms", "# nothing\n");
    std::printf("\nwhole processes at %s, medians of %d runs: wall time, peak memory\n", size.c_str(), runs);
    const ProcessFigures hostEmpty = MedianProcess(runs, {host, "--size", size, "--script", empty}, dir);
    ProcessLine("host, empty script", hostEmpty);
    const double picture = double(side) * side * 3 / (1 << 20);
    for (const std::string& image : {jpg, bmp}) {
        const std::string ext = fs::path(image).extension().string();
        const std::string out = (dir / ("host_out" + ext + ".bmp")).string();
        const std::string load = script("host_load" + ext + ".vms", "t = ConnectTheme \"" + image + "\" 1\nZoomExtents\nSaveToBmp \"" +
                                                                       out + "\" 24\n");
        const ProcessFigures ours = MedianProcess(runs, {host, "--size", size, "--script", load}, dir);
        const ProcessFigures pillow = MedianProcess(runs, {"/usr/bin/python3", pil.string(), image, (dir / "pil_out.bmp").string()}, dir);
        const ProcessFigures gdal = MedianProcess(
            runs, {"gdal_translate", "-q", "-of", "BMP", "-outsize", std::to_string(kWidth), std::to_string(kHeight), image,
                   (dir / "gdal_out.bmp").string()},
            dir);
        ProcessLine(("host, " + ext + " loaded into memory and saved").c_str(), ours);
        ProcessLine(("  Pillow: decode whole + resize, " + ext).c_str(), pillow);
        ProcessLine(("  gdal_translate -outsize, " + ext).c_str(), gdal);
        std::printf("  Pillow / ours %.2f, GDAL / ours %.2f; peak over the host's own %.1f MiB: %.2f x the decoded picture "
                    "(%.1f MiB)\n",
                    pillow.ms / ours.ms, gdal.ms / ours.ms, hostEmpty.peakMiB, (ours.peakMiB - hostEmpty.peakMiB) / picture,
                    picture);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: raster_bench WORKDIR [RUNS] [SIDE]\n");
        return 2;
    }
    const fs::path dir = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::int32_t side = argc > 3 ? std::max(1000, std::atoi(argv[3])) : 8000;
    fs::create_directories(dir);
    const std::string tag = std::to_string(side);
    const std::string bmp = (dir / ("big" + tag + ".bmp")).string(), jpg = (dir / ("big" + tag + ".jpg")).string();
    const std::string dem = (dir / "terrain.dem").string();
    if (!fs::exists(bmp)) MakeBmp(bmp, side);
    if (!fs::exists(jpg)) MakeJpeg(jpg, side);
    if (!fs::exists(dem)) MakeDem(dir);
    std::printf("inputs: %s (%.0f MB), %s (%.1f MB), %s (%.1f MB)\n", bmp.c_str(), fs::file_size(bmp) / 1e6,
                jpg.c_str(), fs::file_size(jpg) / 1e6, dem.c_str(), fs::file_size(dem) / 1e6);
    std::printf("drawn at %d x %d, best of %d runs\n\n", kWidth, kHeight, runs);

    TBitmap canvas;
    canvas.SetPixelFormat(pf24bit);
    canvas.SetSize(kWidth, kHeight);
    const std::string out = (dir / "gdal_out.bmp").string();
    auto gdalImage = [&](const std::string& in) {
        return BestOf(runs, [&] {
            Run({"gdal_translate", "-q", "-of", "BMP", "-outsize", std::to_string(kWidth), std::to_string(kHeight), in, out});
        });
    };

    // BMP streamed: open (the header) and draw, as a connected theme paints.
    const double bmpStreamed = BestOf(runs, [&] {
        TSatObj sat(bmp, false);
        DrawWhole(sat, canvas);
    });
    // BMP in memory: the load, then each paint.
    double bmpLoad = 0;
    std::unique_ptr<TSatObj> held;
    bmpLoad = BestOf(std::min(runs, 2), [&] {
        held.reset();
        held = std::make_unique<TSatObj>(bmp, true);
    });
    const double bmpMemoryDraw = BestOf(runs, [&] { DrawWhole(*held, canvas); });
    held.reset();
    const double gdalBmp = gdalImage(bmp);

    // JPEG: decoded into memory when opened, then drawn.
    double jpgDecode = BestOf(std::min(runs, 2), [&] {
        held.reset();
        held = std::make_unique<TSatObj>(jpg, false);
    });
    const double jpgDraw = BestOf(runs, [&] { DrawWhole(*held, canvas); });
    held.reset();
    const double gdalJpg = gdalImage(jpg);

    // DEM: read and shaded (what opening a DEM theme does), against gdaldem hillshade.
    std::int32_t demW = 0, demH = 0;
    const double demRead = BestOf(runs, [&] {
        TMicroExtents bounds{};
        const std::unique_ptr<Dib> e = LoadDemBitmap(dem, bounds);
        demW = e ? e->width : 0;
        demH = e ? e->height : 0;
    });
    TMicroExtents bounds{};
    const std::unique_ptr<Dib> elevations = LoadDemBitmap(dem, bounds);
    SetTerrainRamp();
    const double demShade = BestOf(runs, [&] {
        Dib shaded;
        RenderShadedRelief(*elevations, shaded, kRasterShadeParams);
    });
    const double demOpen = BestOf(runs, [&] { TSatObj sat(dem, true); });
    const double gdalDem = BestOf(runs, [&] {
        Run({"gdaldem", "hillshade", "-q", "-compute_edges", dem, (dir / "gdal_hillshade.tif").string()});
    });
    const double gdalStart = BestOf(runs, [&] { Run({"gdal_translate", "--version"}); });
    // What this machine charges for memory touched for the first time: a picture held in memory
    // pays it once per buffer of its size.
    const double freshMemory = BestOf(runs, [&] {
        std::vector<std::uint8_t> fresh(std::size_t(side) * std::size_t(side) * 3, 1);
        if (fresh[fresh.size() / 2] != 1) std::exit(2);
    });

    Line("BMP streamed from disk, open + draw", bmpStreamed, gdalBmp);
    Line("BMP in memory, draw (load below)", bmpMemoryDraw, gdalBmp);
    Line("BMP in memory, load + draw", bmpLoad + bmpMemoryDraw, gdalBmp);
    Line("JPEG, draw of the decoded image", jpgDraw, gdalJpg);
    Line("JPEG, decode + draw", jpgDecode + jpgDraw, gdalJpg);
    std::printf("%-44s %10.1f ms\n", "  of which BMP load into memory", bmpLoad);
    std::printf("%-44s %10.1f ms\n", "  of which JPEG decode into memory", jpgDecode);
    Line(("DEM " + std::to_string(demW) + " x " + std::to_string(demH) + " read + shaded").c_str(), demOpen, gdalDem);
    std::printf("%-44s %10.1f ms\n", "  of which reading", demRead);
    std::printf("%-44s %10.1f ms\n", "  of which shading", demShade);
    std::printf("%-44s %10.1f ms\n", "GDAL process start-up (gdal_translate --version)", gdalStart);
    std::printf("%-44s %10.1f ms\n", "fresh memory of one picture, filled once", freshMemory);

    WholeProcesses(dir, bmp, jpg, side, runs);

    // Streaming reads only the rows it draws.
    std::int64_t reads = 0, bytes = 0;
    {
        TSatObj sat(bmp, false);
        sat.OpenFile = [&](const AnsiString& name) { return std::make_unique<CountedFile>(name, reads, bytes); };
        DrawWhole(sat, canvas);
        std::printf("\nwhole image streamed: %lld reads, %.1f MB read for %d canvas rows (file %.0f MB)\n",
                    static_cast<long long>(reads), bytes / 1e6, kHeight + 1, fs::file_size(bmp) / 1e6);
        reads = bytes = 0;
        // 40 x 30 image pixels around the centre, each 40 canvas pixels wide.
        const double px = 80.0 * kDegree / side;
        const std::int32_t cx = 40 * kDegree, cy = 30 * kDegree;
        const RECT view{std::int32_t(cx - 20 * px), std::int32_t(cy + 15 * px), std::int32_t(cx + 20 * px),
                        std::int32_t(cy - 15 * px)};
        const double scale = 40.0 / px;  // canvas pixels per micro-degree
        const RECT screen{std::int32_t(kWidth / 2 - cx * scale), std::int32_t(kHeight / 2 - (60 * kDegree - cy) * scale),
                          std::int32_t(kWidth / 2 + (80 * kDegree - cx) * scale),
                          std::int32_t(kHeight / 2 + cy * scale)};
        const double t0 = NowMs();
        sat.Draw(canvas.Canvas(), view, 1, screen);
        std::printf("zoomed in (40 x 30 image pixels): %lld reads, %lld bytes, %.2f ms\n",
                    static_cast<long long>(reads), static_cast<long long>(bytes), NowMs() - t0);
    }
    return 0;
}
