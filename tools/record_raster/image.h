#pragma once
// A picture of 8-bit RGBA pixels, as the rasterizer draws it and the image
// codecs read and write it.
#include <cstdint>
#include <vector>

namespace record_raster {

struct Rgba8Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // r, g, b, a per pixel, rows top first
};

}  // namespace record_raster
