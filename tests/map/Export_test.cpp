// Export of the map image: BMP at 8, 16 and 24 bits and JPEG, read back by an independent decoder
// (Pillow) at key pixels; file names; errors that leave old files alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "map/paint_support.h"
#include "platform/core/exceptions.h"
#include "platform/core/system.h"
#include "platform/image/bmp.h"
#include "platform/image/image.h"
#include "platform/vcl/bitmap.h"

using namespace vyn;
using namespace vyn::test;

namespace {

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

class TempDir {
public:
    TempDir() {
        path_ = std::filesystem::temp_directory_path() / ("Export_" + std::to_string(::getpid()) + "_" +
                                                          std::to_string(counter_++));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    std::vector<std::string> Names() const {
        std::vector<std::string> n;
        for (const auto& e : std::filesystem::directory_iterator(path_)) n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool HavePillow() {
    static const bool have = std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
    return have;
}

// Pillow's reading of the file: "format mode width height", then "r g b" of each pixel asked.
std::vector<std::string> PillowRead(const std::string& file, const std::vector<std::pair<int, int>>& pixels) {
    std::string points;
    for (const auto& [x, y] : pixels) points += " " + std::to_string(x) + "," + std::to_string(y);
    const std::string cmd =
        "/usr/bin/python3 -c '\n"
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1]); im.load()\n"
        "print(im.format, im.mode, im.size[0], im.size[1])\n"
        "rgb = im.convert(\"RGB\")\n"
        "for p in sys.argv[2:]:\n"
        "    x, y = map(int, p.split(\",\"))\n"
        "    print(*rgb.getpixel((x, y)))\n"
        "' '" + file + "'" + points + " 2>&1";
    std::vector<std::string> lines;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return lines;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) {
        std::string l(buf);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        lines.push_back(l);
    }
    ::pclose(p);
    return lines;
}

COLORREF ParseRgb(const std::string& line) {
    int r = -1, g = -1, b = -1;
    std::istringstream(line) >> r >> g >> b;
    return RGB(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
}

int ChannelDistance(COLORREF a, COLORREF b) {
    return std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                     std::abs(GetBValue(a) - GetBValue(b))});
}

// A map of known content: the flat background, a blue square (20..59) and a red line along row
// 100 from column 10 to 149, drawn by the host after the themes. The map rectangle is 198 x 198.
struct Export : ::testing::Test {
    PaintMap map;
    TempDir dir;
    void SetUp() override {
        map.SetAlignBar(AsNone);
        map.OnPaintAfter = [](std::int32_t dc, std::int32_t, std::int32_t) {
            const HBRUSH blue = CreateSolidBrush(kBlue);
            FillRect(HDC(dc), RECT{20, 20, 60, 60}, blue);
            DeleteObject(blue);
            const HPEN red = CreatePen(PS_SOLID, 1, kRed);
            const HGDIOBJ old = SelectObject(HDC(dc), red);
            MoveToEx(HDC(dc), 10, 100, nullptr);
            LineTo(HDC(dc), 150, 100);
            SelectObject(HDC(dc), old);
            DeleteObject(red);
        };
        map.RedrawMap();
    }
};

const std::vector<std::pair<int, int>> kKeyPixels = {{150, 150}, {40, 40}, {80, 100}, {80, 101}};
const std::vector<COLORREF> kKeyColours = {PaintMap::kBackground, kBlue, kRed, PaintMap::kBackground};

TEST_F(Export, MapBitmapIsTheMapRectangleOfTheBuffer) {
    const auto image = map.MapBitmap();
    ASSERT_EQ(image->Width(), 198);
    ASSERT_EQ(image->Height(), 198);
    for (std::size_t i = 0; i < kKeyPixels.size(); ++i)
        EXPECT_EQ(image->Picture()->pixel(kKeyPixels[i].first, kKeyPixels[i].second), kKeyColours[i]) << i;
}

TEST_F(Export, BmpFilesReadBackByAnIndependentDecoder) {
    struct Case {
        std::int32_t format;
        int bits;
        const char* mode;
        int tolerance;
    };
    const Case cases[] = {{24, 24, "RGB", 0}, {0, 24, "RGB", 0}, {16, 16, "RGB", 7}, {8, 8, "P", 0}};
    for (const Case& c : cases) {
        const std::string name = dir / ("map" + std::to_string(c.format) + ".bmp");
        map.SaveToBmp(name, c.format);
        const std::string bytes = ReadAll(name);
        // Our own decoder, and the header: the pixels start where the header says.
        Dib back;
        ASSERT_TRUE(DecodeBmp({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, back)) << c.format;
        EXPECT_EQ(back.bitsPerPixel, c.bits) << c.format;
        const std::uint32_t offset = std::uint8_t(bytes[10]) | std::uint8_t(bytes[11]) << 8 |
                                     std::uint8_t(bytes[12]) << 16 | std::uint32_t(std::uint8_t(bytes[13])) << 24;
        const std::size_t stride = std::size_t(((198 * c.bits + 31) / 32) * 4);
        EXPECT_EQ(bytes.size(), offset + stride * 198) << c.format;
        if (c.bits == 16) {
            EXPECT_EQ(offset, 54u) << "no colour masks before 5-5-5 pixels";
        }
        if (!HavePillow()) continue;
        const auto lines = PillowRead(name, kKeyPixels);
        ASSERT_EQ(lines.size(), 1 + kKeyPixels.size()) << c.format << ": " << (lines.empty() ? "" : lines[0]);
        EXPECT_EQ(lines[0], std::string("BMP ") + c.mode + " 198 198") << c.format;
        for (std::size_t i = 0; i < kKeyPixels.size(); ++i)
            EXPECT_LE(ChannelDistance(ParseRgb(lines[1 + i]), kKeyColours[i]), c.tolerance)
                << c.format << " pixel " << i << ": " << lines[1 + i];
    }
    if (!HavePillow()) GTEST_SKIP() << "Pillow is not installed; checked with our own decoder only";
}

// A 24-bit file is written from the back buffer in place: it is the file of the map bitmap,
// byte for byte, also when the buffer's device context has a viewport origin left on it (the
// copy then reads from there, and so must the file).
TEST_F(Export, TwentyFourBitFilesAreTheEncodedMapBitmap) {
    ASSERT_GT(map.BackBuffer.Width(), 198) << "the buffer should be wider than the map";
    for (const POINT org : {POINT{0, 0}, POINT{5, 7}}) {
        SetViewportOrgEx(map.BackBufferDC(), org.x, org.y, nullptr);
        std::vector<std::uint8_t> expected;
        ASSERT_TRUE(EncodeBmp(*map.MapBitmap()->Picture(), expected));
        const std::string name = dir / "direct.bmp";
        map.SaveToBmp(name, 24);
        const std::string bytes = ReadAll(name);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected) << org.x;
    }
    SetViewportOrgEx(map.BackBufferDC(), 0, 0, nullptr);
}

TEST_F(Export, EightBitsOfAPictureOfManyColours) {
    // A gradient with noise has far more than 256 colours: the palette is made for the picture.
    map.BackGround->ColorCenter = RGB(0, 0, 160);
    map.BackGround->ColorDither = RGB(255, 255, 0);
    RandSeed = 7;
    map.RedrawMap();
    const auto image = map.MapBitmap();
    const std::string name = dir / "many.bmp";
    map.SaveToBmp(name, 8);
    const std::string bytes = ReadAll(name);
    Dib back;
    ASSERT_TRUE(DecodeBmp({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, back));
    ASSERT_EQ(back.bitsPerPixel, 8);
    EXPECT_EQ(back.palette.size(), 256u);
    int worst = 0;
    for (int y = 0; y < 198; y += 7)
        for (int x = 0; x < 198; x += 7) worst = std::max(worst, ChannelDistance(back.pixel(x, y), image->Picture()->pixel(x, y)));
    EXPECT_LE(worst, 24);
    EXPECT_EQ(back.pixel(40, 40), kBlue);  // a flat area of one colour keeps it exactly
    if (!HavePillow()) GTEST_SKIP() << "Pillow is not installed";
    const auto lines = PillowRead(name, {{100, 150}, {40, 40}});
    ASSERT_EQ(lines.size(), 3u) << (lines.empty() ? "" : lines[0]);
    EXPECT_EQ(lines[0], "BMP P 198 198");
    EXPECT_LE(ChannelDistance(ParseRgb(lines[1]), image->Picture()->pixel(100, 150)), 24);
    EXPECT_EQ(ParseRgb(lines[2]), kBlue);
}

TEST_F(Export, JpegFilesReadBackByAnIndependentDecoder) {
    const std::string colour = dir / "map.jpg";
    const std::string grey = dir / "grey.jpg";
    map.SaveToJPG(colour, 24, 95);
    map.SaveToJPG(grey, 8, 95);
    Dib back;
    ASSERT_TRUE(LoadImageFile(colour, back));
    EXPECT_EQ(back.bitsPerPixel, 24);
    ASSERT_TRUE(LoadImageFile(grey, back));
    EXPECT_EQ(back.bitsPerPixel, 8);  // one component
    if (!HavePillow()) GTEST_SKIP() << "Pillow is not installed";
    // Inside the square and on the background, away from edges the compression smears.
    const std::vector<std::pair<int, int>> pts = {{150, 150}, {40, 40}};
    auto lines = PillowRead(colour, pts);
    ASSERT_EQ(lines.size(), 3u) << (lines.empty() ? "" : lines[0]);
    EXPECT_EQ(lines[0], "JPEG RGB 198 198");
    EXPECT_LE(ChannelDistance(ParseRgb(lines[1]), PaintMap::kBackground), 12) << lines[1];
    EXPECT_LE(ChannelDistance(ParseRgb(lines[2]), kBlue), 12) << lines[2];
    lines = PillowRead(grey, pts);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "JPEG L 198 198");
    const COLORREF g1 = ParseRgb(lines[1]), g2 = ParseRgb(lines[2]);
    EXPECT_EQ(GetRValue(g1), GetBValue(g1));
    EXPECT_GT(GetRValue(g1), GetRValue(g2) + 60);  // orange is far lighter than blue
    // The red line is still there in colour, as a red row between background rows.
    lines = PillowRead(colour, {{80, 100}});
    ASSERT_EQ(lines.size(), 2u);
    const COLORREF line = ParseRgb(lines[1]);
    EXPECT_GT(GetRValue(line), 150);
    EXPECT_LT(GetGValue(line), 150);
}

TEST_F(Export, FileNamesAndQuality) {
    map.SaveToBmp(dir / "noext", 24);
    map.SaveToBmp(dir / "withext.bmp", 24);
    map.SaveToJPG(dir / "noext", 24, 75);  // exactly the name given
    map.SaveToJPG(dir / "low.jpg", 24, 0);    // clamped to 1
    map.SaveToJPG(dir / "high.jpg", 24, 500);  // clamped to 100
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"high.jpg", "low.jpg", "noext", "noext.BMP", "withext.bmp"}));
    EXPECT_EQ(ReadAll(dir / "noext").substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(ReadAll(dir / "noext.BMP").substr(0, 2), "BM");
    EXPECT_LT(ReadAll(dir / "low.jpg").size(), ReadAll(dir / "high.jpg").size());
    Dib back;
    EXPECT_TRUE(LoadImageFile(dir / "low.jpg", back));
    EXPECT_TRUE(LoadImageFile(dir / "high.jpg", back));
}

TEST_F(Export, AFailedExportRaisesAndLeavesTheOldFile) {
    const std::string bmp = dir / "old.bmp", jpg = dir / "old.jpg";
    std::ofstream(bmp) << "old picture";
    std::ofstream(jpg) << "old picture";

    // A map rectangle of no width: nothing to encode.
    map.SetBounds(0, 0, 2, 50);
    map.RedrawMap();
    EXPECT_EQ(map.MapBitmap()->Width(), 0);
    EXPECT_THROW(map.SaveToJPG(jpg, 24, 75), EInvalidGraphic);
    for (std::int32_t format : {8, 16, 24}) EXPECT_THROW(map.SaveToBmp(bmp, format), EInvalidGraphic) << format;
    EXPECT_EQ(ReadAll(bmp), "old picture");
    EXPECT_EQ(ReadAll(jpg), "old picture");

    // A directory that does not exist.
    map.SetBounds(0, 0, 50, 50);
    map.RedrawMap();
    EXPECT_THROW(map.SaveToBmp(dir / "none/map.bmp", 24), EStreamError);
    EXPECT_THROW(map.SaveToJPG(dir / "none/map.jpg", 24, 75), EStreamError);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"old.bmp", "old.jpg"}));  // no temporary file left

    // A good export replaces the old file.
    map.SaveToBmp(bmp, 24);
    EXPECT_EQ(ReadAll(bmp).substr(0, 2), "BM");
}

// A panel whose whole view is one green region, on a screen of 120 x 90 pixels.
struct LargePanel : ::testing::Test {
    static constexpr COLORREF kGreen = RGB(0, 160, 0);
    PaintMap map;
    void SetUp() override {
        SetScreenSize(120, 90);
        map.SetAlignBar(AsNone);
        Tdwg* land = map.NewTheme();
        TvynLayer& style = *land->GetStyle(0);
        style.Brush()->SetStyle(0);
        style.Brush()->SetColor(kGreen);
        style.Pen()->SetStyle(5);
        const TIntPoint world[] = {{-180000000, -90000000}, {180000000, -90000000}, {180000000, 90000000},
                                   {-180000000, 90000000}};
        const std::int32_t four[] = {4};
        land->AddRegion(world, four);
    }
    void TearDown() override { SetScreenSize(0, 0); }
    // The panel's map rectangle becomes w x h pixels (inside its one-pixel bevel).
    void Size(std::int32_t w, std::int32_t h) {
        map.SetBounds(0, 0, w + 2, h + 2);
        map.View.Zoom = 1e-5;
        map.View.SetCenter(0, 0);
    }
};

TEST_F(LargePanel, PaintsAndExportsTheWholeMapRectangle) {
    // Once the map ended where the screen-sized buffer did, and the export was white beyond.
    Size(300, 250);
    map.RedrawMap();
    EXPECT_EQ(map.BackBuffer.Width(), 300);
    EXPECT_EQ(map.BackBuffer.Height(), 250);
    const auto image = map.MapBitmap();
    ASSERT_EQ(image->Width(), 300);
    ASSERT_EQ(image->Height(), 250);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{150, 120}, std::pair{299, 0}, std::pair{0, 249},
                               std::pair{299, 249}}) {
        EXPECT_EQ(image->Picture()->pixel(x, y), kGreen) << x << "," << y;
        EXPECT_EQ(WindowPixel(map, x + 1, y + 1), kGreen) << x << "," << y;
    }
    // The buffer is the screen's again once the panel fits on it.
    Size(60, 40);
    map.RedrawMap();
    EXPECT_EQ(map.BackBuffer.Width(), 120);
    EXPECT_EQ(map.BackBuffer.Height(), 90);
}

TEST_F(LargePanel, AnExportAfterThePanelGrewRendersItAgainFirst) {
    Size(100, 80);
    map.RedrawMap();
    Size(400, 100);  // no paint since
    const auto image = map.MapBitmap();
    ASSERT_EQ(image->Width(), 400);
    EXPECT_EQ(image->Picture()->pixel(399, 99), kGreen);
    EXPECT_EQ(map.BackBuffer.Width(), 400);
}

TEST_F(LargePanel, AMapTooLargeForAnyBufferFailsToExportAndAllocatesNothing) {
    TempDir dir;
    map.MaxBackBufferPixels = 200 * 100;
    Size(201, 100);
    map.RedrawMap();
    EXPECT_EQ(map.BackBuffer.Width(), 120);  // the screen's: the rest is not drawn
    EXPECT_EQ(map.BackBuffer.Height(), 90);
    EXPECT_THROW(map.MapBitmap(), EInvalidGraphic);
    EXPECT_THROW(map.SaveToBmp(dir / "big.bmp", 24), EInvalidGraphic);
    EXPECT_THROW(map.SaveToJPG(dir / "big.jpg", 24, 75), EInvalidGraphic);
    EXPECT_TRUE(dir.Names().empty());
    Size(200, 100);  // at the bound
    EXPECT_EQ(map.MapBitmap()->Picture()->pixel(199, 99), kGreen);
}

TEST_F(LargePanel, PaintToDCFillsATargetLargerThanTheScreen) {
    Size(100, 80);
    MemoryDC target(700, 500, kRed);
    ASSERT_TRUE(map.PaintToDC(target.dc, 20, 10, 650, 480, 0));
    EXPECT_EQ(target.At(20, 10), kGreen);
    EXPECT_EQ(target.At(669, 489), kGreen);
    EXPECT_EQ(target.At(400, 300), kGreen);
    EXPECT_EQ(target.At(670, 489), kRed);
    EXPECT_EQ(target.At(19, 10), kRed);
}

TEST_F(Export, NamesOfFoldersOrOfNothingFail) {
    // Once "", "dir/" and "/" wrote a hidden ".BMP" there and reported success.
    const std::string sub = dir / "sub";
    std::filesystem::create_directories(sub);
    const std::string cwdHidden = (std::filesystem::current_path() / ".BMP").string();
    const bool hadCwdHidden = std::filesystem::exists(cwdHidden), hadRootHidden = std::filesystem::exists("/.BMP");
    for (const std::string& name : {std::string(), sub + "/", std::string("/"), sub, sub + "/.", sub + "/..",
                                    std::string("."), sub + "\\"}) {
        EXPECT_THROW(map.SaveToBmp(name, 24), EFCreateError) << "\"" << name << "\"";
        EXPECT_THROW(map.SaveToJPG(name, 24, 75), EFCreateError) << "\"" << name << "\"";
    }
    EXPECT_TRUE(std::filesystem::is_empty(sub));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"sub"});
    EXPECT_EQ(std::filesystem::exists(cwdHidden), hadCwdHidden);
    EXPECT_EQ(std::filesystem::exists("/.BMP"), hadRootHidden);
    // A file name inside the folder still works.
    map.SaveToBmp(sub + "/map", 24);
    EXPECT_EQ(ReadAll(sub + "/map.BMP").substr(0, 2), "BM");
}

TEST_F(Export, AReadOnlyFileIsNotReplaced) {
    const std::string bmp = dir / "old.bmp", jpg = dir / "old.jpg";
    for (const std::string& f : {bmp, jpg}) {
        std::ofstream(f) << "old picture";
        std::filesystem::permissions(f, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                            std::filesystem::perms::others_read);
    }
    try {
        map.SaveToBmp(bmp, 24);
        ADD_FAILURE() << "a read-only BMP file was replaced";
    } catch (const EFCreateError& e) {
        EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << e.what();
    }
    EXPECT_THROW(map.SaveToJPG(jpg, 24, 75), EFCreateError);
    EXPECT_EQ(ReadAll(bmp), "old picture");
    EXPECT_EQ(ReadAll(jpg), "old picture");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"old.bmp", "old.jpg"}));  // no temporary file left
    // Writable again, it is replaced.
    std::filesystem::permissions(bmp, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    map.SaveToBmp(bmp, 24);
    EXPECT_EQ(ReadAll(bmp).substr(0, 2), "BM");
}

}  // namespace
