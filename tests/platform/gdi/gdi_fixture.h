/*
 * Provides a white memory canvas for drawing tests, plus RECT equality and printing in namespace
 * vyn so assertions can compare boxes. A Canvas makes a memory DC, selects a new DIB into it and
 * clears it to white. Tests draw through dc and then read the result back with at, pixelsOf,
 * boxNot, picture or bytes, each of which reads the bitmap's DIB anew.
 */
#pragma once
// A small memory canvas for pixel-exact tests of the device-context layer.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace vyn::test {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

struct Canvas {
    HDC dc = 0;
    HBITMAP bitmap = 0;
    int w, h;

    Canvas(int width, int height, int bpp = 24, Format16 f16 = Format16::Rgb555) : w(width), h(height) {
        dc = CreateCompatibleDC(0);
        bitmap = CreateDibBitmap(width, height, bpp, f16);
        // Selecting the bitmap makes everything drawn through dc land in it, and clear then paints
        // it white so every test starts from the same canvas.
        SelectObject(dc, bitmap);
        clear(kWhite);
    }
    ~Canvas() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void clear(COLORREF c) {
        Dib* d = GetBitmapDib(bitmap);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) d->setPixel(x, y, c);
    }
    COLORREF at(int x, int y) const { return GetBitmapDib(bitmap)->pixel(x, y); }

    // The pixels of one colour, as "x,y" strings in row order.
    std::vector<std::string> pixelsOf(COLORREF c) const {
        std::vector<std::string> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (at(x, y) == c) out.push_back(std::to_string(x) + "," + std::to_string(y));
        return out;
    }
    // Bounding box of the pixels that differ from `background`; all zero when none.
    RECT boxNot(COLORREF background) const {
        // Starts inverted so the first differing pixel sets all four sides; right and bottom are
        // exclusive, so one odd pixel at (3,4) gives {3,4,4,5}. If nothing differs, right stays -1
        // and the all-zero box is returned.
        RECT r{w, h, -1, -1};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (at(x, y) != background) {
                    r.left = std::min<std::int32_t>(r.left, x);
                    r.top = std::min<std::int32_t>(r.top, y);
                    r.right = std::max<std::int32_t>(r.right, x + 1);
                    r.bottom = std::max<std::int32_t>(r.bottom, y + 1);
                }
        if (r.right < 0) return RECT{0, 0, 0, 0};
        return r;
    }
    // One character per pixel: '.' white, '#' black, 'o' anything else.
    std::string picture(int x0, int y0, int x1, int y1) const {
        // Ranges are half-open and each row ends with '\n', so picture(0,1,60,2) yields one row of
        // 60 characters plus a newline.
        std::string s;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const COLORREF c = at(x, y);
                s += c == kWhite ? '.' : (c == kBlack ? '#' : 'o');
            }
            s += '\n';
        }
        return s;
    }
    PixelBytes bytes() const { return GetBitmapDib(bitmap)->bits; }
};

}  // namespace vyn::test

namespace vyn {

// Lets EXPECT_EQ compare RECT values and print both boxes when they differ.
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
    return os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

}  // namespace vyn

