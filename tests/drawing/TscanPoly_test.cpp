#include "drawing/TscanPoly.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <limits>

#include "drawing/drawing_fixture.h"

using namespace vyn;
using namespace vyn::test;

namespace {

using Points = std::vector<TIntPoint>;
using Counts = std::vector<std::int32_t>;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// An even-odd reference computed apart from the filler: for each pixel it counts the edges that
// cross the pixel's row left of the pixel and at it (point in polygon), with each edge's column on
// a row taken in closed form in 128 bits from the unclipped edge. Conventions as the filler
// documents them: rows from an edge's upper end inclusive to its lower end exclusive; after k rows
// the column has moved by sign(dx) * floor((k |dx| + ceil(dy / 2)) / dy) from the upper end; a
// pixel is painted when it lies inside by the even-odd count or on a crossing.
std::vector<bool> Reference(const Points& pts, const Counts& counts, int w, int h) {
    struct Edge { std::int64_t px, py, qx, qy; };
    std::vector<Edge> edges;
    std::size_t start = 0;
    auto add = [&](TIntPoint a, TIntPoint b) {
        if (a.Y > b.Y) std::swap(a, b);
        if (a.Y != b.Y) edges.push_back({a.X, a.Y, b.X, b.Y});
    };
    for (std::int32_t n : counts) {
        for (std::int32_t i = 0; i + 1 < n; ++i) add(pts[start + i], pts[start + i + 1]);
        if (n >= 2) add(pts[start + n - 1], pts[start]);
        start += std::size_t(n);
    }
    std::vector<bool> out(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        std::vector<std::int64_t> xs;
        for (const Edge& e : edges) {
            if (!(e.py <= y && y < e.qy)) continue;
            const std::int64_t k = y - e.py, dx = e.qx - e.px, dy = e.qy - e.py;
            const __int128 num = __int128(k) * __int128(dx < 0 ? -dx : dx) + (dy + 1) / 2;
            const std::int64_t moved = k == 0 ? 0 : std::int64_t(num / dy);
            xs.push_back(e.px + (dx < 0 ? -moved : moved));
        }
        for (int x = 0; x < w; ++x) {
            std::size_t left = 0, upTo = 0;
            for (std::int64_t c : xs) {
                left += c < x;
                upTo += c <= x;
            }
            out[std::size_t(y) * std::size_t(w) + std::size_t(x)] = left % 2 == 1 || upTo > left;
        }
    }
    return out;
}

// Fills with a solid black brush in OPAQUE mode.
void Fill(const Surface& s, const Points& pts, const Counts& counts) {
    HBRUSH brush = CreateSolidBrush(kBlack);
    const HGDIOBJ old = SelectObject(s.dc, brush);
    TscanPoly filler(s.dc);
    filler.FillPolygon(pts, counts);
    SelectObject(s.dc, old);
    DeleteObject(brush);
}

// The first pixel where the surface and the reference differ, or "" when none does.
std::string FirstDifference(const Surface& s, const std::vector<bool>& want) {
    const std::vector<bool> got = s.painted();
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(s.w) + std::size_t(x);
            if (got[i] != want[i])
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + (got[i] ? " painted" : " unpainted");
        }
    return "";
}

std::size_t CountOf(const std::vector<bool>& v) { return std::size_t(std::count(v.begin(), v.end(), true)); }

}  // namespace

TEST(TscanPoly, SquarePaintsUpperRowsAndBothColumnEnds) {
    Surface s(32, 32);
    Fill(s, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, {4});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            EXPECT_EQ(s.at(x, y) == kBlack, y >= 10 && y <= 19 && x >= 10 && x <= 20) << x << "," << y;
}

TEST(TscanPoly, EvenOddFillsMatchTheReference) {
    struct Case { const char* name; Points pts; Counts counts; };
    const Case cases[] = {
        {"polygon with a hole",
         {{5, 3}, {58, 8}, {50, 60}, {8, 50}, {20, 20}, {40, 22}, {30, 41}}, {4, 3}},
        {"self-crossing star", {{32, 2}, {50, 60}, {4, 22}, {60, 22}, {14, 60}}, {5}},
        {"bow tie", {{4, 4}, {60, 57}, {60, 4}, {4, 57}}, {4}},
        {"overlapping parts", {{2, 2}, {40, 2}, {40, 40}, {2, 40}, {20, 20}, {62, 30}, {25, 62}}, {4, 3}},
        {"parts crossing the left and right sides", {{-40, 5}, {30, 1}, {100, 50}, {-7, 61}}, {4}},
        {"shallow and steep slopes", {{0, 30}, {63, 29}, {62, 31}, {33, 0}, {31, 63}}, {5}},
        {"upper vertex of both edges", {{30, 10}, {45, 25}, {15, 25}}, {3}},
        {"lower vertex of both edges", {{15, 10}, {45, 10}, {30, 25}}, {3}},
    };
    for (const Case& c : cases) {
        Surface s(64, 64);
        Fill(s, c.pts, c.counts);
        const std::vector<bool> want = Reference(c.pts, c.counts, 64, 64);
        EXPECT_GT(CountOf(want), 100u) << c.name;
        EXPECT_EQ(FirstDifference(s, want), "") << c.name;
    }
}

TEST(TscanPoly, ManyCrossingsPerRow) {
    // A comb of 200 teeth: 400 crossings on each of its rows.
    Points pts{{0, 39}};
    for (int i = 0; i < 200; ++i) {
        pts.push_back({4 * i + 1, 1});
        pts.push_back({4 * i + 3, 38});
    }
    pts.push_back({805, 39});
    const Counts counts{std::int32_t(pts.size())};
    Surface s(810, 40);
    Fill(s, pts, counts);
    EXPECT_EQ(FirstDifference(s, Reference(pts, counts, 810, 40)), "");
}

TEST(TscanPoly, OpenPartFillsAsClosed) {
    Surface open(40, 40), closed(40, 40);
    Fill(open, {{3, 5}, {35, 9}, {20, 33}}, {3});
    Fill(closed, {{3, 5}, {35, 9}, {20, 33}, {3, 5}}, {4});
    EXPECT_EQ(open.painted(), closed.painted());
    EXPECT_GT(CountOf(open.painted()), 200u);
}

TEST(TscanPoly, EdgeCasesPaintNothingOrOnePixel) {
    struct Case { const char* name; Points pts; Counts counts; std::size_t pixels; };
    const Case cases[] = {
        {"points all on one row", {{2, 7}, {30, 7}, {12, 7}}, {3}, 0},
        {"no parts", {}, {}, 0},
        {"a part of one point", {{5, 5}}, {1}, 0},
        {"wholly above row 0", {{2, -9}, {30, -1}, {12, -20}}, {3}, 0},
        {"wholly left of column 0", {{-20, 2}, {-1, 2}, {-1, 30}, {-20, 30}}, {4}, 0},
        // Both edges leave (10, 10) downwards and a horizontal edge closes them at row 11.
        {"vertex that is the upper end of both its edges", {{10, 10}, {12, 11}, {8, 11}}, {3}, 1},
    };
    for (const Case& c : cases) {
        Surface s(40, 40);
        Fill(s, c.pts, c.counts);
        EXPECT_EQ(CountOf(s.painted()), c.pixels) << c.name;
    }
    Surface s(40, 40);
    Fill(s, {{10, 10}, {12, 11}, {8, 11}}, {3});
    EXPECT_EQ(s.at(10, 10), kBlack);
}

TEST(TscanPoly, CountsBeyondThePointsAreCut) {
    const Points pts{{2, 2}, {20, 2}, {20, 20}, {2, 20}, {25, 25}, {38, 25}, {38, 38}, {25, 38}};
    Surface got(40, 40), want(40, 40);
    Fill(got, pts, {4, -3, 1000});
    Fill(want, pts, {4, 0, 4});
    EXPECT_EQ(got.painted(), want.painted());
    EXPECT_EQ(FirstDifference(got, Reference(pts, {4, 4}, 40, 40)), "");
}

TEST(TscanPoly, FarCoordinatesAreWalkedIn64Bits) {
    // Edges with whole-number slopes, so that clipping at row 0 is exact and the reference (which
    // never clips) applies; their products of coordinates overflow 32 bits.
    struct Case { const char* name; Points pts; Counts counts; };
    const Case cases[] = {
        {"diagonal triangle and a slope-2 quadrilateral",
         {{-100000, -100000}, {100000, 100000}, {-100000, 100000},
          {-200000, -100000}, {200000, 100000}, {350, 100000}, {350, -100000}},
         {3, 4}},
        {"the whole 32-bit plane", {{kMin, kMin}, {kMax, kMin}, {kMax, kMax}, {kMin, kMax}}, {4}},
        {"triangle over the whole 32-bit range", {{kMin, kMin}, {kMax, kMax}, {kMin, kMax}}, {3}},
        {"slope -3 from far below", {{1200, -100}, {-300, 400}, {-900000, 400}, {-900000, -100}}, {4}},
    };
    for (const Case& c : cases) {
        Surface s(400, 400);
        Fill(s, c.pts, c.counts);
        const std::vector<bool> want = Reference(c.pts, c.counts, 400, 400);
        EXPECT_GT(CountOf(want), 1000u) << c.name;
        EXPECT_EQ(FirstDifference(s, want), "") << c.name;
    }
}

TEST(TscanPoly, RowsAboveZeroAreSkippedWithoutWalkingThem) {
    // Edges from 2^31 rows above the surface: walking them row by row would take seconds each.
    Surface s(40, 40);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 50; ++i) {
        Fill(s, {{10, kMin}, {20, kMin}, {20, 5}, {10, 5}}, {4});          // ends on row 5
        Fill(s, {{25, kMin}, {30, 0}, {35, kMin}}, {3});                   // ends on row 0
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(s.picture(8, 0, 22, 6), "..###########.\n"
                                      "..###########.\n"
                                      "..###########.\n"
                                      "..###########.\n"
                                      "..###########.\n"
                                      "..............\n");
    EXPECT_EQ(CountOf(s.painted()), 55u);
}

TEST(TscanPoly, FillsTheWholeTargetWhenLargerThanTheScreen) {
    ScreenSize screen(1024, 768);
    Surface s(2000, 2000);
    Fill(s, {{-5, -5}, {2100, -5}, {2100, 2100}, {-5, 2100}}, {4});
    EXPECT_EQ(CountOf(s.painted()), 2000u * 2000u);
    // A diagonal half across the export, checked against the reference.
    s.clear(kWhite);
    const Points tri{{0, 0}, {1999, 1999}, {0, 1999}};
    Fill(s, tri, {3});
    EXPECT_EQ(FirstDifference(s, Reference(tri, {3}, 2000, 2000)), "");
}

TEST(TscanPoly, BoundsFollowScreenBitmapAndViewportOrigin) {
    struct Case { const char* name; int sw, sh, bw, bh, ox, oy; std::int32_t cols, rows; };
    const Case cases[] = {
        {"bitmap smaller than the screen", 50, 40, 30, 20, 0, 0, 50, 40},
        {"bitmap larger than the screen", 50, 40, 120, 90, 0, 0, 120, 90},
        {"origin moved left and up", 50, 40, 120, 90, -30, -20, 150, 110},
        {"origin moved right and down", 50, 40, 120, 90, 30, 20, 90, 70},
    };
    for (const Case& c : cases) {
        ScreenSize screen(c.sw, c.sh);
        Surface s(c.bw, c.bh);
        SetViewportOrgEx(s.dc, c.ox, c.oy, nullptr);
        TscanPoly filler(s.dc);
        EXPECT_EQ(filler.ClipWidth(), c.sw) << c.name;
        EXPECT_EQ(filler.Rows(), c.sh) << c.name;
        const Points all{{-1000, -1000}, {1000, -1000}, {1000, 1000}, {-1000, 1000}};
        HBRUSH brush = CreateSolidBrush(kBlack);
        const HGDIOBJ old = SelectObject(s.dc, brush);
        filler.FillPolygon(all, Counts{4});
        SelectObject(s.dc, old);
        DeleteObject(brush);
        EXPECT_EQ(filler.ClipWidth(), c.cols) << c.name;
        EXPECT_EQ(filler.Rows(), c.rows) << c.name;
        // Every device pixel at or right of / below logical (0, 0) is filled.
        for (int y = 0; y < c.bh; ++y)
            for (int x = 0; x < c.bw; ++x)
                ASSERT_EQ(s.at(x, y) == kBlack, x >= c.ox && y >= c.oy) << c.name << " " << x << "," << y;
    }
}

TEST(TscanPoly, TransparentHatchLeavesItsGapsAndKeepsTheRows) {
    const Points pts{{3, 2}, {33, 6}, {27, 30}, {6, 25}};
    Surface opaque(40, 40), transparent(40, 40);
    for (Surface* s : {&opaque, &transparent}) {
        HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, kBlack);
        const HGDIOBJ oldBrush = SelectObject(s->dc, hatch);
        const HGDIOBJ pen = GetCurrentObject(s->dc, OBJ_PEN);
        SetBkColor(s->dc, kRed);
        SetBkMode(s->dc, s == &opaque ? OPAQUE : TRANSPARENT);
        TscanPoly filler(s->dc);
        filler.FillPolygon(pts, Counts{4});
        EXPECT_EQ(GetCurrentObject(s->dc, OBJ_PEN), pen);
        EXPECT_EQ(GetBkMode(s->dc), s == &opaque ? OPAQUE : TRANSPARENT);
        SelectObject(s->dc, oldBrush);
        DeleteObject(hatch);
    }
    EXPECT_EQ(FirstDifference(opaque, Reference(pts, {4}, 40, 40)), "");
    std::size_t lines = 0, gaps = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const COLORREF o = opaque.at(x, y), t = transparent.at(x, y);
            if (o == kBlack) {
                ++lines;
                EXPECT_EQ(t, kBlack) << x << "," << y;
            } else {
                gaps += o == kRed;
                EXPECT_EQ(t, kWhite) << x << "," << y;
            }
        }
    EXPECT_GT(lines, 50u);
    EXPECT_GT(gaps, 200u);
}

namespace {

// How many spans of the even-odd pairing cover each pixel: crossings on each row (the closed
// form of Reference), sorted and paired, each pair a span with both ends included.
std::vector<int> SpanCoverage(const Points& pts, const Counts& counts, int w, int h) {
    std::vector<int> out(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        std::vector<std::int64_t> xs;
        std::size_t start = 0;
        for (std::int32_t n : counts) {
            for (std::int32_t i = 0; i < n; ++i) {
                TIntPoint a = pts[start + std::size_t(i)], b = pts[start + std::size_t((i + 1) % n)];
                if (i + 1 == n && a == b) continue;
                if (a.Y > b.Y) std::swap(a, b);
                if (!(a.Y <= y && y < b.Y)) continue;
                const std::int64_t k = y - a.Y, dx = std::int64_t(b.X) - a.X, dy = std::int64_t(b.Y) - a.Y;
                const std::int64_t moved = k == 0 ? 0 : (k * (dx < 0 ? -dx : dx) + (dy + 1) / 2) / dy;
                xs.push_back(a.X + (dx < 0 ? -moved : moved));
            }
            start += std::size_t(n);
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
            for (std::int64_t x = std::max<std::int64_t>(xs[i], 0); x <= std::min<std::int64_t>(xs[i + 1], w - 1); ++x)
                ++out[std::size_t(y) * std::size_t(w) + std::size_t(x)];
    }
    return out;
}

// Fills in black by the mix mode; R2_XORPEN with white, so that it paints black on white.
void FillMixed(const Surface& s, const Points& pts, const Counts& counts, std::int32_t bkMode, std::int32_t rop) {
    HBRUSH brush = CreateSolidBrush(rop == R2_XORPEN ? kWhite : kBlack);
    const HGDIOBJ old = SelectObject(s.dc, brush);
    SetBkMode(s.dc, bkMode);
    SetROP2(s.dc, rop);
    TscanPoly filler(s.dc);
    filler.FillPolygon(pts, counts);
    SetROP2(s.dc, R2_COPYPEN);
    SetBkMode(s.dc, OPAQUE);
    SelectObject(s.dc, old);
    DeleteObject(brush);
}

// A zig-zag of n points from column x0 to x1 between rows top and bottom: every edge runs the
// whole height, and with more points than columns neighbours share their columns.
Points ZigZag(int n, int x0, int x1, int top, int bottom) {
    Points p;
    for (int i = 0; i < n; ++i) p.push_back({x0 + (x1 - x0) * i / (n - 1), i % 2 ? bottom : top});
    return p;
}

}  // namespace

TEST(TscanPoly, ZigZagsMatchTheReference) {
    struct Case { const char* name; Points pts; };
    Points acrossRows;  // from side to side a row at a time: one or two rows per edge
    for (int i = 0; i < 60; ++i) acrossRows.push_back({i % 2 ? 61 : 2, 2 + i});
    Points crossing;  // edges from top to bottom in scrambled columns: they cross by the hundred
    for (int i = 0; i < 120; ++i) crossing.push_back({2 + (i * 37) % 60, i % 2 ? 62 : 1});
    Points spiky = ZigZag(301, 0, 63, 1, 62);  // with every third point pulled halfway up
    for (std::size_t i = 0; i < spiky.size(); i += 3) spiky[i].Y = 31;
    const Case cases[] = {
        {"sparse: a column between points", ZigZag(21, 2, 62, 2, 61)},
        {"dense: five points a column", ZigZag(301, 2, 62, 2, 61)},
        {"dense and clipped left, right and below", ZigZag(501, -30, 90, 0, 80)},
        {"across the rows", acrossRows},
        {"crossing edges", crossing},
        {"spiky", spiky},
    };
    for (const Case& c : cases) {
        const Counts counts{std::int32_t(c.pts.size())};
        const std::vector<bool> want = Reference(c.pts, counts, 64, 64);
        const std::vector<int> cover = SpanCoverage(c.pts, counts, 64, 64);
        // The two references agree: a pixel is painted when some span covers it.
        for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(want[i], cover[i] > 0) << c.name << " " << i;
        EXPECT_GT(CountOf(want), 200u) << c.name;
        for (const std::int32_t bk : {OPAQUE, TRANSPARENT}) {
            Surface s(64, 64);
            FillMixed(s, c.pts, counts, bk, R2_COPYPEN);
            EXPECT_EQ(FirstDifference(s, want), "") << c.name << (bk == OPAQUE ? " opaque" : " transparent");
        }
        // An inverting mix inverts each span once: where two spans share a pixel it is inverted
        // twice and comes back, as when each span was painted on its own.
        Surface x(64, 64);
        FillMixed(x, c.pts, counts, TRANSPARENT, R2_XORPEN);
        std::vector<bool> odd(cover.size());
        for (std::size_t i = 0; i < cover.size(); ++i) odd[i] = cover[i] % 2 == 1;
        EXPECT_EQ(FirstDifference(x, odd), "") << c.name << " xor";
    }
}

TEST(TscanPoly, SpansFollowTheClipRegion) {
    const Points pts = ZigZag(201, 1, 62, 1, 62);
    const Counts counts{std::int32_t(pts.size())};
    Surface s(64, 64);
    const HRGN clip = CreateRectRgn(10, 5, 50, 40);
    SelectClipRgn(s.dc, clip);
    DeleteObject(clip);
    Fill(s, pts, counts);
    std::vector<bool> want = Reference(pts, counts, 64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (x < 10 || x >= 50 || y < 5 || y >= 40) want[std::size_t(y) * 64 + std::size_t(x)] = false;
    EXPECT_EQ(FirstDifference(s, want), "");
    EXPECT_GT(CountOf(want), 500u);
}
