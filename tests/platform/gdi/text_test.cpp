#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "platform/gdi/gdi_fixture.h"

using namespace vyn;
using namespace vyn::test;

namespace {

HFONT makeFont(const char* face, int height, int escapement = 0) {
    LOGFONT lf;
    lf.lfFaceName = face;
    lf.lfHeight = height;
    lf.lfEscapement = lf.lfOrientation = escapement;
    return CreateFontIndirect(lf);
}

// A canvas with a font selected, black text on a green opaque cell.
struct TextCanvas : Canvas {
    HFONT font;
    TextCanvas(int w, int h, HFONT f) : Canvas(w, h), font(f) {
        SelectObject(dc, font);
        SetBkColor(dc, kGreen);
    }
    ~TextCanvas() {
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
    }
    SIZE extent(const char* s) {
        SIZE sz;
        GetTextExtentPoint32(dc, s, sz);
        return sz;
    }
};

}  // namespace

TEST(GdiText, ExtentAndMetrics) {
    TextCanvas c(10, 10, makeFont("Arial", -12));
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(c.dc, tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 12);  // a negative height is the character height
    EXPECT_GT(tm.tmAveCharWidth, 3);
    const SIZE one = c.extent("M"), three = c.extent("MMM"), none = c.extent("");
    EXPECT_EQ(one.cy, tm.tmHeight);
    EXPECT_EQ(three.cx, 3 * one.cx);
    EXPECT_EQ(none.cx, 0);
    EXPECT_EQ(none.cy, tm.tmHeight);
    // A positive height is the cell height.
    for (int h : {10, 16, 25}) {
        TextCanvas p(4, 4, makeFont("Arial", h));
        TEXTMETRIC m;
        GetTextMetrics(p.dc, m);
        EXPECT_LE(m.tmHeight, h);
        EXPECT_GE(m.tmHeight, h - 1);
    }
    // Face names are matched without regard to case; unknown faces fall back to one default.
    TextCanvas a(4, 4, makeFont("ARIAL", -12)), u(4, 4, makeFont("No Such Face", -12)),
        s(4, 4, makeFont("Small Fonts", -12));
    EXPECT_EQ(a.extent("Hello").cx, c.extent("Hello").cx);
    EXPECT_EQ(u.extent("Hello").cx, s.extent("Hello").cx);
}

TEST(GdiText, OpaqueCellFollowsTheAlignment) {
    struct Case { std::uint32_t align; int dx, dy; };  // cell corner relative to the reference
    TextCanvas probe(4, 4, makeFont("Arial", -12));
    const SIZE sz = probe.extent("Map");
    TEXTMETRIC tm;
    GetTextMetrics(probe.dc, tm);
    const Case cases[] = {
        {TA_LEFT | TA_TOP, 0, 0},
        {TA_RIGHT | TA_TOP, -sz.cx, 0},
        {TA_CENTER | TA_TOP, -(sz.cx / 2), 0},
        {TA_LEFT | TA_BASELINE, 0, -tm.tmAscent},
        {TA_LEFT | TA_BOTTOM, 0, -sz.cy},
        {TA_RIGHT | TA_BOTTOM, -sz.cx, -sz.cy},
        {TA_CENTER | TA_BASELINE, -(sz.cx / 2), -tm.tmAscent},
    };
    for (const Case& k : cases) {
        TextCanvas c(100, 60, makeFont("Arial", -12));
        SetTextAlign(c.dc, k.align);
        ASSERT_TRUE(TextOut(c.dc, 50, 30, "Map"));
        const RECT want{50 + k.dx, 30 + k.dy, 50 + k.dx + sz.cx, 30 + k.dy + sz.cy};
        EXPECT_EQ(c.boxNot(kWhite), want) << "align " << k.align;
        EXPECT_GT(c.pixelsOf(kBlack).size(), 20u);
    }
}

TEST(GdiText, TransparentTextInkAndRop) {
    TextCanvas c(60, 30, makeFont("Arial", -14));
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, kRed);
    SetROP2(c.dc, R2_XORPEN);  // text ignores the mix mode
    TextOut(c.dc, 5, 5, "Hi");
    TextOut(c.dc, 5, 5, "Hi");
    const SIZE sz = c.extent("Hi");
    const RECT ink = c.boxNot(kWhite);
    EXPECT_EQ(c.pixelsOf(kGreen).size(), 0u);
    EXPECT_GT(c.pixelsOf(kRed).size(), 20u);
    EXPECT_EQ(c.pixelsOf(kRed).size() + c.pixelsOf(kWhite).size(), std::size_t(60 * 30));  // no antialiasing
    EXPECT_GE(ink.left, 5);
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.right, 5 + sz.cx);
    EXPECT_LE(ink.bottom, 5 + sz.cy);
    // The same text draws the same pixels every time, here and elsewhere.
    Canvas again(60, 30);
    HFONT f = makeFont("Arial", -14);
    SelectObject(again.dc, f);
    SetBkMode(again.dc, TRANSPARENT);
    SetTextColor(again.dc, kRed);
    TextOut(again.dc, 5, 5, "Hi");
    EXPECT_EQ(again.bytes(), c.bytes());
    DeleteDC(again.dc);
    again.dc = 0;
    DeleteObject(f);
}

TEST(GdiText, RotatedTextTurnsAboutTheReferencePoint) {
    TextCanvas flat(4, 4, makeFont("Arial", -12));
    const SIZE sz = flat.extent("Grid 45");
    // At 90 degrees the text runs up the screen from the reference point; with TA_LEFT | TA_TOP
    // the cell lies above and to the right of it.
    TextCanvas c(80, 120, makeFont("Arial", -12, 900));
    EXPECT_EQ(c.extent("Grid 45").cx, sz.cx);  // extents are unrotated
    EXPECT_EQ(c.extent("Grid 45").cy, sz.cy);
    TextOut(c.dc, 30, 100, "Grid 45");
    EXPECT_EQ(c.boxNot(kWhite), (RECT{30, 100 - sz.cx, 30 + sz.cy, 100}));
    EXPECT_GT(c.pixelsOf(kBlack).size(), 30u);
    // Transparent: the ink stays inside that cell.
    c.clear(kWhite);
    SetBkMode(c.dc, TRANSPARENT);
    TextOut(c.dc, 30, 100, "Grid 45");
    const RECT ink = c.boxNot(kWhite);
    EXPECT_GE(ink.left, 30);
    EXPECT_LE(ink.right, 30 + sz.cy);
    EXPECT_GE(ink.top, 100 - sz.cx);
    EXPECT_LE(ink.bottom, 100);
    // At 270 degrees it runs down, the cell left of and below the reference point.
    TextCanvas d(80, 120, makeFont("Arial", -12, 2700));
    TextOut(d.dc, 40, 10, "Grid 45");
    EXPECT_EQ(d.boxNot(kWhite), (RECT{40 - sz.cy, 10, 40, 10 + sz.cx}));
    // Any other angle stays around the reference point too.
    TextCanvas e(120, 120, makeFont("Arial", -12, 450));
    TextOut(e.dc, 20, 100, "Grid 45");
    const RECT r = e.boxNot(kWhite);
    EXPECT_GE(r.left, 19);
    EXPECT_LE(r.bottom, 101 + sz.cy);
    EXPECT_LT(r.top, 100 - sz.cx / 2);
}

TEST(GdiText, UpdateCurrentPosition) {
    TextCanvas c(100, 30, makeFont("Arial", -12));
    const SIZE sz = c.extent("abc");
    SetTextAlign(c.dc, TA_UPDATECP);
    MoveToEx(c.dc, 10, 5, nullptr);
    TextOut(c.dc, 70, 20, "abc");  // the coordinates are ignored
    POINT p;
    GetCurrentPositionEx(c.dc, &p);
    EXPECT_EQ(p.x, 10 + sz.cx);
    EXPECT_EQ(p.y, 5);
    EXPECT_EQ(c.boxNot(kWhite), (RECT{10, 5, 10 + sz.cx, 5 + sz.cy}));
    SetTextAlign(c.dc, TA_UPDATECP | TA_RIGHT);
    TextOut(c.dc, 0, 0, "abc");
    GetCurrentPositionEx(c.dc, &p);
    EXPECT_EQ(p.x, 10);
}

TEST(GdiText, ClipViewportAndSymbolFonts) {
    TextCanvas c(60, 30, makeFont("Arial", -12));
    SetViewportOrgEx(c.dc, 10, 4, nullptr);
    HRGN r = CreateRectRgn(0, 0, 14, 30);
    SelectClipRgn(c.dc, r);
    TextOut(c.dc, 0, 0, "Clipped text");
    const RECT box = c.boxNot(kWhite);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 4);
    EXPECT_EQ(box.right, 14);
    DeleteObject(r);
    // A symbol font maps character codes to its own glyphs: "a" is not drawn as a Latin a.
    LOGFONT lf;
    lf.lfFaceName = "Symbol";
    lf.lfHeight = -16;
    lf.lfCharSet = SYMBOL_CHARSET;
    TextCanvas s(30, 30, CreateFontIndirect(lf)), l(30, 30, makeFont("Arial", -16));
    TEXTMETRIC tm;
    GetTextMetrics(s.dc, tm);
    EXPECT_EQ(tm.tmCharSet, SYMBOL_CHARSET);
    SetBkMode(s.dc, TRANSPARENT);
    SetBkMode(l.dc, TRANSPARENT);
    TextOut(s.dc, 2, 2, "a");
    TextOut(l.dc, 2, 2, "a");
    EXPECT_GT(s.pixelsOf(kBlack).size(), 10u);
    EXPECT_NE(s.bytes(), l.bytes());
}

// The installed fonts can be read ahead on a thread of their own (PrepareFonts). A process whose
// application object goes at once, or after a text measured while the reading runs, or never
// (the process's end comes first), ends cleanly: the reading is over before the toolkit tears its
// fonts down. Each is run a few times, ending after 0 to 12 ms, so that the reading is at another place
// each time.
TEST(TextFontsReadAhead, AProcessEndsCleanlyWhileItsFontsAreRead) {
    for (const char* mode : {"", "--measure", "--leak"}) {
        for (int run = 0; run < 5; ++run) {
            const std::string command =
                std::string("'") + FONT_READER_CHILD + "' '" + mode + "' " + std::to_string(3 * run) + " 2>&1";
            std::string output;
            FILE* p = ::popen(command.c_str(), "r");
            ASSERT_NE(p, nullptr);
            char buffer[4096];
            while (std::fgets(buffer, sizeof buffer, p)) output += buffer;
            const int status = ::pclose(p);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << mode << " run " << run << ": " << output;
            EXPECT_EQ(output.find("QMutex"), std::string::npos) << mode << " run " << run << ": " << output;
        }
    }
}
