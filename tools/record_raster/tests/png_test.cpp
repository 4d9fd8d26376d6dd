/*
 * Round-trips pixels through encode_png and decode_png, decodes two stored PNG files, and checks
 * the reasons given when a file is refused. The refusal cases start from a good encoded file and
 * change bytes at fixed offsets, so they depend on the layout of the PNG header; the pixel limit
 * case also recomputes the header's checksum with crc32_of. The last tests go through
 * decode_image, with JPEG input made in memory by jpeg_of, and through data_url_bytes.
 */
#include "mw_paths.h"
#include "tools/record_raster/png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "tools/record_raster/images.h"

namespace record_raster {
namespace {

std::string read_file(const std::string& path) {
    // A path that cannot be opened gives an empty string, not an error, so a missing data file
    // shows up as a failed decode.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string data(const char* name) {
    return read_file(std::string(MW_SOURCE_DIR) + "/tools/record_raster/tests/data/" + name);
}

TEST(Png, WhatIsWrittenReadsBack) {
    for (uint32_t w : {1u, 7u, 200u}) {
        Rgba8Image img;
        img.width = w;
        img.height = 130;  // more than one stored block for the wide image
        // At width 200 the pixels take 200 * 130 * 4 = 104,000 bytes, past the 65,535 that one
        // stored deflate block can hold.
        img.pixels.resize(size_t{w} * img.height * 4);
        // i * 37 alone would repeat every 256 bytes, since only the low eight bits are kept; i / 5
        // breaks that period, so misplaced bytes show.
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
    const std::vector<uint8_t> expected{255, 0,  0,  255, 0,  255, 0,  255, 0,  0,  255, 255,
                                        10,  20, 30, 255, 40, 50,  60, 255, 70, 80, 90,  255};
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
    // Offset 20 is the first byte of the height, after 8 bytes of signature, 4 of length, 4 of
    // type and 4 of width.
    bad_crc[20] ^= 1;
    // Takes off the 12-byte end chunk and the 8 bytes before it.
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
        // An empty reason means that only the refusal is checked, not its wording.
        if (*c.why) {
            EXPECT_EQ(r.error(), c.why);
        }
    }
}

uint32_t crc32_of(std::string_view bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

TEST(Png, PicturesPastThePixelLimitAreRefused) {
    Rgba8Image img;
    img.width = 2;
    img.height = 2;
    img.pixels.assign(16, 0);
    // The header says 4097 × 4097, with its checksum made to match.
    std::string file = encode_png(img);
    // Width and height are big-endian at offsets 16 and 20: 00 00 10 01 reads as 4096 + 1.
    for (size_t at : {16u, 20u}) {
        file[at] = 0;
        file[at + 1] = 0;
        file[at + 2] = char(0x10);
        file[at + 3] = char(0x01);
    }
    // A chunk's checksum covers its type and data but not its length: 4 + 13 = 17 bytes from
    // offset 12. It is stored right after them, at 29, high byte first.
    const uint32_t crc = crc32_of(std::string_view(file).substr(12, 17));
    for (int i = 0; i < 4; ++i) file[29 + i] = char(crc >> (24 - 8 * i));
    auto r = decode_png(file);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "the PNG image is past the pixel limit");
}

// A JPEG file of `w` × `h` pixels of one colour, written with libjpeg.
std::string jpeg_of(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Given a null pointer and size 0, libjpeg allocates the buffer and the caller frees it. Both
    // values are final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = w;
    info.image_height = h;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also reset the quality, so
    // that is set afterwards.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t{w} * 3);
    for (uint32_t x = 0; x < w; ++x) {
        row[x * 3] = r;
        row[x * 3 + 1] = g;
        row[x * 3 + 2] = b;
    }
    while (info.next_scanline < info.image_height) {
        unsigned char* rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string file(reinterpret_cast<char*>(out), size);
    std::free(out);
    return file;
}

TEST(Images, JpegAndPngFilesDecodeByTheirFirstBytes) {
    auto jpeg = decode_image(jpeg_of(24, 16, 200, 40, 40));
    ASSERT_TRUE(jpeg) << jpeg.error();
    EXPECT_EQ(jpeg->width, 24u);
    EXPECT_EQ(jpeg->height, 16u);
    const uint8_t* p = &jpeg->pixels[(8 * 24 + 12) * 4];
    EXPECT_NEAR(p[0], 200, 6);
    EXPECT_NEAR(p[1], 40, 6);
    EXPECT_NEAR(p[2], 40, 6);
    EXPECT_EQ(p[3], 255);

    Rgba8Image img;
    img.width = 2;
    img.height = 1;
    img.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    auto png = decode_image(encode_png(img));
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ(png->pixels, img.pixels);

    // 40 bytes keep the JPEG start marker, so the format is recognised, but end inside the first
    // quantization table.
    const std::string cut = jpeg_of(24, 16, 0, 0, 0).substr(0, 40);
    EXPECT_FALSE(decode_image(cut)) << "a cut JPEG file";
    EXPECT_FALSE(decode_image("GIF89a")) << "another format";
}

TEST(Images, DataUrlsGiveTheirBytes) {
    struct Case {
        const char* url;
        std::optional<std::string> bytes;
    } cases[] = {
        {"data:image/png;base64,iVBORw0K", std::string("\x89PNG\r\n", 6)},
        {"data:image/png;base64,aGk=", std::string("hi")},
        {"data:text/plain,a%20b%2", std::string("a b%2")},
        {"data:image/png;base64,a*b", std::nullopt},
        {"https://example.com/a.png", std::nullopt},
        {"data:image/png;base64", std::nullopt},
    };
    for (const Case& c : cases) {
        auto r = data_url_bytes(c.url);
        // Stops on a mismatch, because the next check dereferences both optionals.
        ASSERT_EQ(bool(r), bool(c.bytes)) << c.url;
        if (r) {
            EXPECT_EQ(*r, *c.bytes) << c.url;
        }
    }
}

}  // namespace
}  // namespace record_raster
