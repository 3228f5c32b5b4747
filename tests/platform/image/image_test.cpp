/*
 * Tests the format-independent entry points: SniffImage's recognition by leading magic bytes,
 * DecodeImage's dispatch to the decoder matching the content, and file loading, where
 * ReadImageFile takes a byte cap and LoadImageFile reads then decodes.
 */
#include <gtest/gtest.h>

#include "platform/image/image.h"
#include "platform/image/image_test_util.h"

using namespace vyn;
using namespace vyn::imagetest;

TEST(SniffImage, ByMagicBytes) {
    using B = std::vector<std::uint8_t>;
    struct Case {
        B bytes;
        ImageKind kind;
    };
    // Recognition needs BM, FF D8 FF or GIF87a/GIF89a; one byte short, GIF88a or a PNG signature
    // gives Unknown.
    const Case cases[] = {
        {{'B', 'M'}, ImageKind::Bmp},
        {{0xFF, 0xD8, 0xFF, 0xE0}, ImageKind::Jpeg},
        {{'G', 'I', 'F', '8', '7', 'a'}, ImageKind::Gif},
        {{'G', 'I', 'F', '8', '9', 'a', 0}, ImageKind::Gif},
        {{'G', 'I', 'F', '8', '8', 'a'}, ImageKind::Unknown},
        {{0xFF, 0xD8}, ImageKind::Unknown},
        {{'B'}, ImageKind::Unknown},
        {{}, ImageKind::Unknown},
        {{0x89, 'P', 'N', 'G'}, ImageKind::Unknown},
    };
    // The byte count is printed to tell failing cases apart.
    for (const Case& c : cases) EXPECT_EQ(SniffImage(c.bytes), c.kind) << c.bytes.size();
}

TEST(DecodeImage, DispatchesByContentNotByName) {
    struct Case {
        const char* name;
        int width, bpp;
    };
    // grey.jpg decodes to 8 bits per pixel and colour.jpg to 24.
    const Case cases[] = {{"pillow_8.bmp", 13, 8}, {"colour.jpg", 48, 24}, {"grey.jpg", 24, 8},
                          {"interlaced_transparent.gif", 20, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dib d;
        std::string error;
        ASSERT_TRUE(DecodeImage(readFixture(c.name), d, &error)) << error;
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.bitsPerPixel, c.bpp);
    }
    Dib d;
    std::string error;
    // A PNG signature has no decoder, so dispatch reports the unknown format.
    EXPECT_FALSE(DecodeImage(std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', 13, 10}, d, &error));
    EXPECT_EQ(error, "unknown image format");
}

TEST(LoadImageFile, ReadsWholeFilesWithinTheCap) {
    Dib d;
    std::string error;
    ASSERT_TRUE(LoadImageFile(fixturePath("rle8.bmp"), d, &error)) << error;
    EXPECT_EQ(d.width, 10);

    EXPECT_FALSE(LoadImageFile(fixturePath("no_such_file.bmp"), d, &error));
    EXPECT_TRUE(d.empty());
    EXPECT_EQ(error, "cannot open the image file");

    std::vector<std::uint8_t> bytes;
    // A 100-byte cap lies below the fixture's size, so the read fails and leaves `bytes` empty.
    EXPECT_FALSE(ReadImageFile(fixturePath("pillow_8.bmp"), bytes, &error, 100));
    EXPECT_EQ(error, "image file too large");
    EXPECT_TRUE(bytes.empty());
    ASSERT_TRUE(ReadImageFile(fixturePath("pillow_8.bmp"), bytes, &error));
    EXPECT_EQ(bytes, readFixture("pillow_8.bmp"));

    // A directory path must be refused.
    EXPECT_FALSE(ReadImageFile(std::string(VYN_TEST_DATA) + "/image", bytes, &error));  // a folder
}
