#pragma once
// A memory device context over a 24-bit bitmap for pixel tests of the drawing agent, and a guard
// that puts the fake screen size back.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/system.h"
#include "platform/gdi/gdi.h"

namespace vyn::test {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

struct Surface {
    HDC dc = 0;
    HBITMAP bitmap = 0;
    int w, h;

    Surface(int width, int height) : w(width), h(height) {
        dc = CreateCompatibleDC(0);
        bitmap = CreateDibBitmap(width, height, 24);
        SelectObject(dc, bitmap);
        clear(kWhite);
    }
    ~Surface() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    Dib& dib() const { return *GetBitmapDib(bitmap); }
    void clear(COLORREF c) const {
        Dib& d = dib();
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = d.scanLine(y);
            for (int x = 0; x < w; ++x) {
                row[3 * x] = GetBValue(c);
                row[3 * x + 1] = GetGValue(c);
                row[3 * x + 2] = GetRValue(c);
            }
        }
    }
    COLORREF at(int x, int y) const { return dib().pixel(x, y); }

    // Row-major flags: the pixel is not `background`.
    std::vector<bool> painted(COLORREF background = kWhite) const {
        std::vector<bool> out(std::size_t(w) * std::size_t(h));
        const Dib& d = dib();
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = d.scanLine(y);
            for (int x = 0; x < w; ++x)
                out[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                    RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]) != background;
        }
        return out;
    }
    // One character per pixel: '.' white, '#' black, 'o' anything else; rows end with '\n'.
    std::string picture(int x0, int y0, int x1, int y1) const {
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
};

// Sets the fake screen size for one test and restores the default afterwards.
struct ScreenSize {
    ScreenSize(int w, int h) { SetScreenSize(w, h); }
    ~ScreenSize() { SetScreenSize(0, 0); }
};

}  // namespace vyn::test
