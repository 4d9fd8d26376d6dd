#pragma once
// PNG files of 8-bit RGBA pictures through libpng: written compressed, read
// from any PNG file (every colour type, bit depth and interlacing) as RGBA.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "tools/record_raster/image.h"

namespace record_raster {

// The whole file.
std::string encode_png(const Rgba8Image& image);

// Images past this many pixels are refused rather than allocated.
inline constexpr uint64_t kMaxPngPixels = 16u << 20;

std::expected<Rgba8Image, std::string> decode_png(std::string_view file);

}  // namespace record_raster
