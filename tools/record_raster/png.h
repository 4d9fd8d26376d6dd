#pragma once
// PNG images of 8-bit RGBA pixels: written with stored deflate blocks (no
// compression), read back from any non-interlaced 8-bit greyscale, RGB or
// RGBA file with every deflate block type and every row filter, as a
// reference browser's screenshot is.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace record_raster {

struct Rgba8Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // r, g, b, a per pixel, rows top first
};

// The whole file.
std::string encode_png(const Rgba8Image& image);

// Images past this many pixels are refused rather than allocated.
inline constexpr uint64_t kMaxPngPixels = 16u << 20;

std::expected<Rgba8Image, std::string> decode_png(std::string_view file);

}  // namespace record_raster
