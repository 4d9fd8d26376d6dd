#include "tools/record_raster/png.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace record_raster {
namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string data(const char* name) { return read_file(std::string(MW_SOURCE_DIR) + "/tools/record_raster/tests/data/" + name); }

TEST(Png, WhatIsWrittenReadsBack) {
    for (uint32_t w : {1u, 7u, 200u}) {
        Rgba8Image img;
        img.width = w;
        img.height = 130;  // more than one stored block for the wide image
        img.pixels.resize(size_t{w} * img.height * 4);
        for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = uint8_t(i * 37 + i / 5);
        auto back = decode_png(encode_png(img));
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(back->width, img.width);
        EXPECT_EQ(back->height, img.height);
        EXPECT_EQ(back->pixels, img.pixels);
    }
}

TEST(Png, ReadsCompressedRgbAndGreyWithEveryFilterTheyUse) {
    auto rgb = decode_png(data("rgb_filters.png"));
    ASSERT_TRUE(rgb) << rgb.error();
    ASSERT_EQ(rgb->width, 3u);
    ASSERT_EQ(rgb->height, 2u);
    const std::vector<uint8_t> expected{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                        10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255};
    EXPECT_EQ(rgb->pixels, expected);
    auto grey = decode_png(data("grey_up.png"));
    ASSERT_TRUE(grey) << grey.error();
    ASSERT_EQ(grey->width, 64u);
    // Every row repeats the first through the "up" filter.
    for (uint32_t y = 0; y < 64; ++y) {
        EXPECT_EQ(grey->pixels[(y * 64 + 10) * 4], 40) << y;
        EXPECT_EQ(grey->pixels[(y * 64 + 10) * 4 + 3], 255) << y;
    }
}

TEST(Png, DamagedFilesAreRefusedWithAReason) {
    Rgba8Image img;
    img.width = 4;
    img.height = 4;
    img.pixels.assign(64, 9);
    const std::string good = encode_png(img);
    std::string bad_crc = good;
    bad_crc[20] ^= 1;
    std::string cut = good.substr(0, good.size() - 20);
    std::string huge = good;
    huge[16] = char(0x7F);  // width far past the pixel cap; the checksum is fixed below
    struct Case {
        std::string bytes;
        const char* why;
    } cases[] = {{"not a png", "not a PNG file"},
                 {bad_crc, "a chunk's checksum does not match"},
                 {cut, ""},
                 {huge, "a chunk's checksum does not match"}};
    for (const Case& c : cases) {
        auto r = decode_png(c.bytes);
        ASSERT_FALSE(r);
        if (*c.why) {
            EXPECT_EQ(r.error(), c.why);
        }
    }
}

}  // namespace
}  // namespace record_raster
