/*
 * Converts between RGBA pixels and PNG files in memory through libpng's simplified png_image
 * interface. A failed encode gives an empty string, while a failed decode gives an error text.
 */
#include "tools/record_raster/png.h"

#include <png.h>

#include <cstring>

namespace record_raster {
namespace {

constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};

// libpng's words for a damaged file, in ours where we have them.
std::string reason(const char* message) {
    const std::string_view m(message);
    if (m.find("CRC") != std::string_view::npos) return "a chunk's checksum does not match";
    return "the PNG file does not read: " + std::string(m);
}

}  // namespace

std::string encode_png(const Rgba8Image& image) {
    png_image info;
    std::memset(&info, 0, sizeof info);
    info.version = PNG_IMAGE_VERSION;
    info.width = image.width;
    info.height = image.height;
    info.format = PNG_FORMAT_RGBA;
    // The buffer must hold exactly four bytes a pixel, since libpng reads it by the stated width
    // and height and is not told its length.
    if (image.pixels.size() != size_t{image.width} * image.height * 4 || image.width == 0 ||
        image.height == 0)
        return {};
    // The first call has no buffer and just reports the size needed; the second writes the file,
    // and the string is then cut to the size that call reports.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&info, nullptr, &size, 0, image.pixels.data(), 0, nullptr))
        return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&info, out.data(), &size, 0, image.pixels.data(), 0, nullptr))
        return {};
    out.resize(size);
    return out;
}

std::expected<Rgba8Image, std::string> decode_png(std::string_view file) {
    if (!file.starts_with(kSignature)) return std::unexpected("not a PNG file");
    png_image info;
    std::memset(&info, 0, sizeof info);
    info.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&info, file.data(), file.size())) {
        std::string why = reason(info.message);
        png_image_free(&info);
        return std::unexpected(why);
    }
    // The header alone gives the size, so an oversized picture is turned away before its pixels
    // are allocated. Leaving early means that the read state must be freed here.
    if (info.width == 0 || info.height == 0 || uint64_t{info.width} * info.height > kMaxPngPixels) {
        png_image_free(&info);
        return std::unexpected("the PNG image is past the pixel limit");
    }
    // Setting the format after the header is read asks libpng to convert whatever the file holds
    // to four bytes a pixel, which is what the buffer below is sized for.
    info.format = PNG_FORMAT_RGBA;
    Rgba8Image out;
    out.width = info.width;
    out.height = info.height;
    out.pixels.resize(size_t{info.width} * info.height * 4);
    if (!png_image_finish_read(&info, nullptr, out.pixels.data(), 0, nullptr)) {
        std::string why = reason(info.message);
        png_image_free(&info);
        return std::unexpected(why);
    }
    return out;
}

}  // namespace record_raster
