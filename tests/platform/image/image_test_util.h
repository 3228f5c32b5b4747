#pragma once
// Shared helpers of the image codec tests: fixtures, the pictures they hold, and Pillow as an
// independent decoder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/core/dib.h"

namespace vyn::imagetest {

inline std::string fixturePath(const std::string& name) {
    return std::string(VYN_TEST_DATA) + "/image/" + name;
}

inline std::vector<std::uint8_t> readFixture(const std::string& name) {
    std::ifstream in(fixturePath(name), std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string& path, const std::vector<std::uint8_t>& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// The pictures of make_fixtures.py.
inline COLORREF patternColour(int x, int y) {
    return RGB(std::uint8_t((x * 23 + y * 7) & 255), std::uint8_t((x * 5 + y * 31) & 255),
               std::uint8_t((x * y * 3 + 40) & 255));
}
inline COLORREF patternPalette(int i) {
    return RGB(std::uint8_t((i * 37) & 255), std::uint8_t((i * 91) & 255),
               std::uint8_t((i * 53 + 17) & 255));
}
inline int patternIndex(int x, int y, int n) { return (x + 3 * y) % n; }

inline std::vector<COLORREF> patternPaletteOf(int count) {
    std::vector<COLORREF> p;
    for (int i = 0; i < count; ++i) p.push_back(patternPalette(i));
    return p;
}

// A picture of the given depth filled with the fixture pattern (palette depths by index).
inline Dib patternDib(int w, int h, int bpp, Format16 f = Format16::Rgb555) {
    Dib d;
    EXPECT_TRUE(d.allocate(w, h, bpp));
    d.format16 = f;
    const int colours = bpp <= 8 ? 1 << bpp : 0;
    if (colours) d.palette = patternPaletteOf(colours);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (colours) d.setRawPixel(x, y, std::uint32_t(patternIndex(x, y, colours)));
            else d.setPixel(x, y, patternColour(x, y));
        }
    return d;
}

inline int channelDiff(COLORREF a, COLORREF b) {
    const int dr = std::abs(int(GetRValue(a)) - int(GetRValue(b)));
    const int dg = std::abs(int(GetGValue(a)) - int(GetGValue(b)));
    const int db = std::abs(int(GetBValue(a)) - int(GetBValue(b)));
    return std::max(dr, std::max(dg, db));
}

// Pillow through Debian's interpreter (not whatever python3 is first on PATH).
inline bool pillowAvailable() {
    static const bool ok =
        std::system("/usr/bin/python3 -c 'import PIL' > /dev/null 2>&1") == 0;
    return ok;
}

struct PillowImage {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;  // rows top first
    COLORREF at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// Decodes a file with Pillow; false when it could not. With a size, the picture is resized to
// it by Pillow's nearest neighbour (each new pixel takes the source pixel its centre lies in).
inline bool pillowDecode(const std::string& path, PillowImage& img, int width = 0, int height = 0) {
    std::string cmd = "/usr/bin/python3 " + std::string(VYN_TEST_DATA) + "/image/pil_dump.py '" + path + "'";
    if (width > 0 && height > 0) cmd += " " + std::to_string(width) + " " + std::to_string(height);
    cmd += " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    if (pclose(p) != 0) return false;
    const std::size_t eol = text.find('\n');
    if (eol == std::string::npos || std::sscanf(text.c_str(), "%d %d", &img.width, &img.height) != 2)
        return false;
    const std::string hex = text.substr(eol + 1, std::size_t(img.width) * std::size_t(img.height) * 6);
    if (hex.size() != std::size_t(img.width) * std::size_t(img.height) * 6) return false;
    img.pixels.clear();
    for (std::size_t i = 0; i < hex.size(); i += 6) {
        const unsigned long v = std::stoul(hex.substr(i, 6), nullptr, 16);
        img.pixels.push_back(RGB(std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)));
    }
    return true;
}

// A file in the temporary folder, unique to this process, removed when the object goes.
struct ScratchFile {
    std::string path;
    explicit ScratchFile(const std::string& name) {
        const auto dir = std::filesystem::temp_directory_path() /
                         ("vyn_image_tests_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        path = (dir / name).string();
    }
    ~ScratchFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        std::filesystem::remove(std::filesystem::path(path).parent_path(), ec);  // when empty
    }
};

// Expects `dib` to show what Pillow decodes from `path`, every channel within `tolerance`.
inline void expectPillowSees(const std::string& path, const Dib& dib, int tolerance) {
    PillowImage pil;
    ASSERT_TRUE(pillowDecode(path, pil)) << path;
    ASSERT_EQ(pil.width, dib.width) << path;
    ASSERT_EQ(pil.height, dib.height) << path;
    int worst = 0, wx = 0, wy = 0;
    for (int y = 0; y < dib.height; ++y)
        for (int x = 0; x < dib.width; ++x) {
            const int d = channelDiff(pil.at(x, y), dib.pixel(x, y));
            if (d > worst) { worst = d; wx = x; wy = y; }
        }
    EXPECT_LE(worst, tolerance) << path << " at (" << wx << ", " << wy << ")";
}

}  // namespace vyn::imagetest
