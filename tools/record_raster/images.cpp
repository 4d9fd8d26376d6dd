/*
 * Turns image bytes, bare or inside a data URL, into RGBA pixels. decode_data_url unpacks the URL
 * to the file's bytes and hands them to decode_image, which picks the PNG or JPEG decoder by the
 * leading bytes and ignores the media type the URL names. Failures come back as the error text of
 * std::expected. libjpeg reports its own failures by a callback that must not return, so
 * decode_jpeg leaves it through setjmp and longjmp.
 */
#include "tools/record_raster/images.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "korva/js_parser/lexer/escape.h"
#include "sandbox/korva_embed/web/base64.h"
#include "tools/record_raster/png.h"

namespace record_raster {
namespace {

// The cast keeps a byte above 0x7F from being passed on as a negative number. Callers take a
// negative result to mean that the character is no hex digit.
int hex_value(char c) {
    return korva::js_parser::hex_value(static_cast<unsigned char>(c));
}

// The manager must stay the first member: libjpeg hands back only a pointer to it, and jpeg_fail
// casts that pointer to the whole struct to reach the jump buffer and the message.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return. The message is formatted before the jump,
// while the failing state is still intact.
void jpeg_fail(j_common_ptr info) {
    auto* e = reinterpret_cast<JpegError*>(info->err);
    e->manager.format_message(info, e->message);
    std::longjmp(e->jump, 1);
}

void jpeg_quiet(j_common_ptr, int) {}

}  // namespace

std::expected<std::string, std::string> data_url_bytes(std::string_view url) {
    const size_t comma = url.find(',');
    if (!url.starts_with("data:") || comma == std::string_view::npos)
        return std::unexpected("not a data URL");
    const std::string_view head = url.substr(5, comma - 5);
    const std::string_view body = url.substr(comma + 1);
    if (head.ends_with(";base64")) {
        auto bytes = korva::web::forgiving_base64_decode(body);
        if (!bytes) return std::unexpected("the data URL's base64 does not decode");
        return std::string(bytes->begin(), bytes->end());
    }
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
        // A percent sign without two hex digits after it is kept as it stands. "%41" gives 4 * 16
        // + 1 = 65, the letter A, while "%4" and "%zz" pass through unchanged.
        if (body[i] == '%' && i + 2 < body.size() && hex_value(body[i + 1]) >= 0 &&
            hex_value(body[i + 2]) >= 0) {
            out.push_back(char(hex_value(body[i + 1]) * 16 + hex_value(body[i + 2])));
            i += 2;
        } else {
            out.push_back(body[i]);
        }
    }
    return out;
}

std::expected<Rgba8Image, std::string> decode_jpeg(std::string_view file) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_fail;
    error.manager.emit_message = jpeg_quiet;
    // Everything that lives across the jump is on the heap, set only
    // before the jump point, so that a jump skips no destructor.
    struct Decoding {
        Rgba8Image image;
        std::vector<unsigned char> row;
    };
    Decoding* volatile d = new Decoding;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        delete d;
        return std::unexpected("the JPEG file does not read: " + std::string(error.message));
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.data()),
                 static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The product is taken in 64 bits, since two 32-bit sides could wrap round to a small number.
    // This test comes before the pixel buffer is sized.
    if (info.output_components != 3 || info.output_width == 0 || info.output_height == 0 ||
        uint64_t{info.output_width} * info.output_height > kMaxPngPixels) {
        jpeg_destroy_decompress(&info);
        delete d;
        return std::unexpected("the JPEG image is past the pixel limit");
    }
    Rgba8Image& out = d->image;
    out.width = info.output_width;
    out.height = info.output_height;
    // Filling with 255 sets the alpha of each pixel to opaque, because the loop below copies just
    // the three colour bytes of each one.
    out.pixels.assign(size_t{out.width} * out.height * 4, 255);
    d->row.resize(size_t{out.width} * 3);
    while (info.output_scanline < info.output_height) {
        const uint32_t y = info.output_scanline;
        unsigned char* rows[1] = {d->row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        uint8_t* dst = &out.pixels[size_t{y} * out.width * 4];
        for (uint32_t x = 0; x < out.width; ++x) std::memcpy(dst + x * 4, &d->row[x * 3], 3);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    Rgba8Image result = std::move(out);
    delete d;
    return result;
}

std::expected<Rgba8Image, std::string> decode_image(std::string_view file) {
    if (file.starts_with("\x89PNG")) return decode_png(file);
    if (file.starts_with("\xFF\xD8\xFF")) return decode_jpeg(file);
    return std::unexpected("neither a PNG nor a JPEG file");
}

std::expected<Rgba8Image, std::string> decode_data_url(std::string_view url) {
    auto bytes = data_url_bytes(url);
    if (!bytes) return std::unexpected(bytes.error());
    return decode_image(*bytes);
}

}  // namespace record_raster
