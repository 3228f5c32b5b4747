#pragma once
// What the raster tests share: a scratch folder, a canvas to draw on, an image placed one degree
// per pixel, and a per-case time limit for inputs that used to hang.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/core/dib.h"
#include "platform/vcl/bitmap.h"
#include "platform/vcl/canvas.h"
#include "raster/TSatObj.h"

namespace vyn::rastertest {

inline std::string DataPath(const std::string& rel) { return std::string(VYN_TEST_DATA) + "/" + rel; }

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of this process under the temporary folder, removed with everything in it.
struct ScratchDir {
    std::filesystem::path dir;
    explicit ScratchDir(const std::string& tag) {
        dir = std::filesystem::temp_directory_path() /
              ("vyn_raster_" + tag + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const std::string p = Path(name);
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p;
    }
    std::string Write(const std::string& name, const std::string& text) const {
        return Write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
};

// A white 24-bit canvas.
struct Canvas {
    TBitmap bitmap;
    Canvas(std::int32_t w, std::int32_t h) {
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(w, h);
    }
    TCanvas& canvas() { return bitmap.Canvas(); }
    COLORREF At(std::int32_t x, std::int32_t y) const { return bitmap.Picture()->pixel(x, y); }
    std::int32_t Count(COLORREF c) const {
        std::int32_t n = 0;
        const Dib& d = *bitmap.Picture();
        for (std::int32_t y = 0; y < d.height; ++y)
            for (std::int32_t x = 0; x < d.width; ++x) n += d.pixel(x, y) == c;
        return n;
    }
    std::int32_t NotWhite() const {
        const Dib& d = *bitmap.Picture();
        return d.width * d.height - Count(RGB(255, 255, 255));
    }
};

constexpr std::int32_t kDegree = 1000000;

// The image placed one degree per pixel from (0, 0), and a view that shows all of it.
inline void PlaceOneDegreePerPixel(TSatObj& sat) {
    sat.SetExtents({0, 0, sat.Width * kDegree, sat.Height * kDegree});
}
constexpr RECT kWholeWorld{-100 * kDegree, 100 * kDegree, 100 * kDegree, -100 * kDegree};

// Ends the process (the test fails) when a case runs longer than `seconds`: a reader that
// spins must not stall the suite.
struct TimeLimit {
    explicit TimeLimit(unsigned seconds) { ::alarm(seconds); }
    ~TimeLimit() { ::alarm(0); }
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;
};

}  // namespace vyn::rastertest
