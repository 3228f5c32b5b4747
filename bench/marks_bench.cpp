// Point marks: every mark style drawn at 10,000 and 100,000 points on a 1600 x 1200 bitmap, and
// the shaded disk, ring and sphere of the host-painting object, timed; mapnik's closest markers
// are timed by bench/run_marks.sh.
//
//   marks_bench [RUNS [NAME]]   times each case (median of RUNS, default 5), one line each; with
//                               NAME only the cases whose name holds it
//   marks_bench --export DIR    writes the pixels of a fixed set of drawings, one file each, so
//                               that two builds can be compared byte for byte (cmp / diff -r)
//   marks_bench --once NAME N   draws N marks of the named case once (for callgrind)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "drawing/TArtist.h"
#include "drawing/TBitCopy.h"
#include "platform/gdi/gdi.h"
#include "platform/vcl/bitmap.h"

using namespace vyn;

namespace {

// A memory device context over a new bitmap, its pixels filled with a pattern so that blended
// edges and the mixes show what they read.
struct Target {
    HDC dc = 0;
    HBITMAP bitmap = 0;
    Target(int w, int h, int bpp, Format16 f16 = Format16::Rgb555, bool pattern = true) {
        dc = CreateCompatibleDC(0);
        bitmap = CreateDibBitmap(w, h, bpp, f16);
        SelectObject(dc, bitmap);
        Dib* d = GetBitmapDib(bitmap);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                d->setPixel(x, y, pattern ? RGB((x * 7) & 255, (y * 5) & 255, ((x + y) * 3) & 255) : RGB(255, 255, 255));
    }
    ~Target() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    const Dib& dib() const { return *GetBitmapDib(bitmap); }
};

void WriteFile(const std::string& path, const Dib& d) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(2);
    }
    std::fwrite(d.bits.data(), 1, d.bits.size(), f);
    for (COLORREF c : d.palette) std::fwrite(&c, sizeof c, 1, f);
    std::fclose(f);
}

std::shared_ptr<TBitmap> MakeBitmap(int w, int h, TPixelFormat pf, int seed) {
    auto b = std::make_shared<TBitmap>();
    b->SetPixelFormat(pf);
    b->SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The corners keep the key colour; a few holes of it inside.
            const bool key = (x + y < 3) || (w - x + h - y < 4) || ((x * 5 + y * 3 + seed) % 11 == 0);
            b->Canvas().SetPixels(x, y, key ? RGB(255, 255, 255) : RGB((x * 37 + seed) & 255, (y * 23) & 255, 90));
        }
    return b;
}

struct Clip {
    const char* name;
    std::vector<RECT> rects;  // empty: none
    POINT origin;
};

void ApplyClip(HDC dc, const Clip& c) {
    SetViewportOrgEx(dc, c.origin.x, c.origin.y, nullptr);
    if (c.rects.empty()) return;
    HRGN r = CreateRectRgnIndirect(c.rects[0]);
    for (std::size_t i = 1; i < c.rects.size(); ++i) {
        HRGN o = CreateRectRgnIndirect(c.rects[i]);
        CombineRgn(r, r, o, RGN_OR);
        DeleteObject(o);
    }
    SelectClipRgn(dc, r);
    DeleteObject(r);
}

int Export(const std::string& dir) {
    struct Fmt {
        const char* name;
        int bpp;
        Format16 f16;
    };
    const Fmt fmts[] = {{"24", 24, Format16::Rgb555}, {"32", 32, Format16::Rgb555}, {"555", 16, Format16::Rgb555},
                        {"565", 16, Format16::Rgb565}, {"8", 8, Format16::Rgb555}};
    const Clip clips[] = {{"none", {}, {0, 0}},
                          {"rect", {{13, 9, 71, 52}}, {0, 0}},
                          {"region", {{5, 5, 30, 70}, {40, 20, 75, 40}, {20, 60, 60, 78}}, {0, 0}},
                          {"origin", {{10, 10, 70, 70}}, {-7, 5}}};
    // Mark centres, some on the edges and off the bitmap.
    const POINT spots[] = {{20, 20}, {41, 37}, {0, 40}, {79, 79}, {60, 3}, {-6, 30}, {200, 200}};
    int files = 0;
    auto out = [&](const std::string& name, const Target& t) {
        WriteFile(dir + "/" + name, t.dib());
        ++files;
    };

    std::vector<std::shared_ptr<TBitmap>> bitmaps = {MakeBitmap(16, 16, pf24bit, 1), MakeBitmap(13, 7, pf8bit, 2),
                                                     MakeBitmap(9, 14, pf15bit, 3), MakeBitmap(11, 10, pf16bit, 4),
                                                     MakeBitmap(6, 6, pf32bit, 5)};
    for (const Fmt& f : fmts)
        for (const Clip& c : clips) {
            // Every mark style in a few sizes, pens, mixes and colours.
            const std::int32_t sizes[] = {1, 2, 8, 17, 40};
            struct PenCase {
                const char* name;
                std::int32_t style, outer, rop;
            };
            const PenCase pens[] = {{"solid", 0, 0, R2_COPYPEN}, {"dash", 1, 0, R2_COPYPEN}, {"clear", 5, 0, R2_COPYPEN},
                                    {"cased", 0, 3, R2_COPYPEN}, {"xor", 0, 0, R2_XORPEN}, {"not", 2, 0, R2_NOT},
                                    {"merge", 0, 0, R2_MERGEPEN}};
            for (std::int32_t style = -2; style <= 8; ++style)
                for (const PenCase& p : pens) {
                    if ((style == 7 || style < 0) && p.style != 0) continue;  // pens do not touch these
                    Target t(80, 80, f.bpp, f.f16);
                    ApplyClip(t.dc, c);
                    {
                        TArtist a(t.dc);
                        a.Pen().SetStyle(p.style);
                        a.Pen().SetOuterWidth(p.outer);
                        a.Pen().SetBackColor(RGB(0, 200, 255));
                        a.SetRopMode(p.rop);
                        a.Brush().SetTransparent(p.style == 1);
                        a.Mark().SetSymbolFont("DejaVu Sans");
                        a.Mark().SetSymbol('A' + style + 2);
                        int k = 0;
                        for (std::int32_t size : sizes)
                            for (const POINT& s : spots) {
                                const COLORREF colors[] = {RGB(200, 30, 40), RGB(20, 180, 60), 0x80000005u, RGB(255, 255, 255)};
                                a.Mark().SetStyle(style);
                                a.Mark().SetSize(size);
                                a.Mark().SetColor(colors[k % 4]);
                                a.Mark().SetBorderColor(colors[(k + 1) % 4]);
                                if (style == -1) {
                                    a.Mark().Bitmap().AssignBitmap(*bitmaps[std::size_t(k) % bitmaps.size()]);
                                    a.Mark().Bitmap().SetAngle(k % 3 == 0 ? 0 : (k % 3 == 1 ? 90 : -37));
                                }
                                a.DrawMark(a.Mark(), s.x + size / 3, s.y + k % 5);
                                ++k;
                            }
                    }
                    out(std::string("mark_") + f.name + "_" + c.name + "_" + std::to_string(style) + "_" + p.name, t);
                }
            // The host-painting symbols, blended with what is under them.
            for (int kind = 0; kind < 3; ++kind) {
                Target t(80, 80, f.bpp, f.f16);
                ApplyClip(t.dc, c);
                {
                    TArtist a(t.dc);
                    int k = 0;
                    for (std::int32_t size : {0, 1, 3, 6, 10, 20, 21, 33})
                        for (const POINT& s : spots) {
                            a.Brush().SetColor(k % 2 ? RGB(250, 200, 10) : RGB(30, 60, 220));
                            if (kind == 0) a.DrawDisk(s.x, s.y, size);
                            if (kind == 1) a.DrawRing(s.x, s.y, size, 1 + k % 9);
                            if (kind == 2) a.DrawSphere(s.x, s.y, size);
                            ++k;
                        }
                }
                out(std::string("paint_") + f.name + "_" + c.name + "_" + std::to_string(kind), t);
            }
            // The blitter thinned and turned, as the user drawing uses it.
            for (bool dither : {false, true}) {
                Target t(80, 80, f.bpp, f.f16);
                ApplyClip(t.dc, c);
                int k = 0;
                for (const auto& b : bitmaps)
                    for (std::int32_t angle : {0, 45, 90, 180, -90, 361})
                        for (const POINT& s : spots) {
                            TBitCopy copy;
                            copy.Dither = dither;
                            copy.Angle = angle;
                            copy.Draw(t.dc, *b, s.x + k % 7, s.y + k % 3);
                            ++k;
                        }
                out(std::string("bitcopy_") + f.name + "_" + c.name + (dither ? "_dither" : ""), t);
            }
        }
    std::printf("%d files written to %s\n", files, dir.c_str());
    return 0;
}

struct Case {
    const char* name;
    std::int32_t style;
    std::function<void(TArtist&, const POINT&)> draw;
};

std::vector<Case> Cases() {
    auto mark = [](TArtist& a, const POINT& p) { a.DrawMarkAt(p.x, p.y); };
    return {
        {"glyph (-2)", -2, mark},
        {"bitmap (-1) 16x16", -1, mark},
        {"square (0)", 0, mark},
        {"diamond (1)", 1, mark},
        {"circle (2)", 2, mark},
        {"triangle up (3)", 3, mark},
        {"triangle down (4)", 4, mark},
        {"I-beam (5)", 5, mark},
        {"cross (6)", 6, mark},
        {"shaded ring (7)", 7, mark},
        {"ZLPaint disk r 4", 7, [](TArtist& a, const POINT& p) { a.DrawDisk(p.x, p.y, 4); }},
        {"ZLPaint sphere 8", 7, [](TArtist& a, const POINT& p) { a.DrawSphere(p.x, p.y, 8); }},
        {"ZLPaint ring 8/3", 7, [](TArtist& a, const POINT& p) { a.DrawRing(p.x, p.y, 8, 3); }},
    };
}

constexpr int kW = 1600, kH = 1200;

std::vector<POINT> Points() {
    std::mt19937 rng(7);
    std::vector<POINT> pts(100000);
    for (POINT& p : pts) p = {std::int32_t(rng() % kW), std::int32_t(rng() % kH)};
    return pts;
}

// Draws the first n points of case c once on a new agent and target; `timed` around the drawing.
void DrawCase(const Case& c, const std::vector<POINT>& pts, std::size_t n, const std::function<void(const std::function<void()>&)>& timed) {
    static const auto bitmap = MakeBitmap(16, 16, pf24bit, 1);
    Target t(kW, kH, 24, Format16::Rgb555, false);
    TArtist a(t.dc);
    a.Mark().SetStyle(c.style);
    a.Mark().SetSize(8);
    a.Mark().SetColor(RGB(200, 30, 40));
    a.Mark().SetBorderColor(RGB(0, 0, 0));
    a.Mark().SetSymbolFont("DejaVu Sans");
    a.Mark().SetSymbol('A');
    a.Mark().Bitmap().AssignBitmap(*bitmap);
    a.Brush().SetColor(RGB(30, 60, 220));
    timed([&] {
        for (std::size_t k = 0; k < n; ++k) c.draw(a, pts[k]);
    });
}

// One drawing of n marks of the named case, untimed: run under callgrind, the instructions of
// two such runs differ by the marks' own.
int Once(const char* name, std::size_t n) {
    const auto pts = Points();
    for (const Case& c : Cases())
        if (std::strstr(c.name, name)) {
            DrawCase(c, pts, std::min(n, pts.size()), [](const std::function<void()>& work) { work(); });
            return 0;
        }
    std::fprintf(stderr, "no case %s\n", name);
    return 2;
}

int Time(int runs, const char* filter) {
    std::printf("marks on a %d x %d 24-bit bitmap, size 8, medians of %d runs (us a mark from the difference of the two counts)\n",
                kW, kH, runs);
    const auto pts = Points();
    for (const Case& c : Cases()) {
        if (filter && !std::strstr(c.name, filter)) continue;
        double ms[2] = {0, 0};
        const std::size_t counts[2] = {10000, 100000};
        for (int i = 0; i < 2; ++i)
            DrawCase(c, pts, counts[i], [&](const std::function<void()>& work) { ms[i] = bench::MedianOf(runs, work); });
        std::printf("%-20s 10000: %8.1f ms  100000: %8.1f ms  %6.2f us a mark\n", c.name, ms[0], ms[1],
                    (ms[1] - ms[0]) * 1000 / 90000);
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--export") == 0) return Export(argv[2]);
    if (argc >= 4 && std::strcmp(argv[1], "--once") == 0) return Once(argv[2], std::size_t(std::atol(argv[3])));
    return Time(argc >= 2 ? std::atoi(argv[1]) : 5, argc >= 3 ? argv[2] : nullptr);
}
