#pragma once
// The client's decoding of a widget's images: the source is a data URL
// (base64 or percent-encoded) of a PNG file, read through libpng, or a
// JPEG file, read through libjpeg.
#include <expected>
#include <string>
#include <string_view>

#include "tools/record_raster/image.h"

namespace record_raster {

// The bytes a data URL carries; an error for another URL or broken base64.
std::expected<std::string, std::string> data_url_bytes(std::string_view url);

std::expected<Rgba8Image, std::string> decode_jpeg(std::string_view file);

// A PNG or JPEG file, told apart by its first bytes.
std::expected<Rgba8Image, std::string> decode_image(std::string_view file);

// The PNG or JPEG file a data URL carries.
std::expected<Rgba8Image, std::string> decode_data_url(std::string_view url);

}  // namespace record_raster
