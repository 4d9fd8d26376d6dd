#include "tools/record_raster/font_client.h"

#include <bit>
#include <cmath>

#include "tools/record_raster/raster.h"

namespace record_raster {
namespace {

uint32_t u32_at(std::string_view b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + size_t(i)]);
    return v;
}

void put_u32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
}

void put_f32(std::string& b, float v) {
    put_u32(b, std::bit_cast<uint32_t>(v));
}

// The test font's advances: one for each code point it draws.
size_t code_points(std::string_view text) {
    size_t n = 0;
    for_each_test_font_glyph(text, [&](size_t, uint32_t) { ++n; });
    return n;
}

}  // namespace

std::optional<std::string> FontClient::answer(std::string_view b) {
    if (b.empty()) return std::nullopt;
    const uint8_t kind = static_cast<uint8_t>(b[0]);
    if (kind == 96 && b.size() >= 7) {
        const uint32_t family = u32_at(b, 3);
        if (b.size() < 7 + uint64_t{family} + 9) return std::nullopt;
        FontWanted wanted;
        wanted.family = b.substr(7, family);
        const float size = std::bit_cast<float>(u32_at(b, 7 + family));
        wanted.size = size > 0 ? size : 16.0f;
        wanted.weight = u32_at(b, 11 + family);
        wanted.italic = b[15 + family] != 0;
        const remote::FontAnswer f = font(wanted);
        std::string a{char(32), char(1)};
        put_u32(a, f.handle);
        put_u32(a, 30);
        a.push_back(char(4));
        a.push_back(char(1));
        const remote::FontFaceMetrics& m = f.metrics;
        for (float v : {m.ascent, m.descent, m.line_height, m.x_height, m.zero_width, m.em_ascent,
                        m.em_descent})
            put_f32(a, v);
        return a;
    }
    if (kind == 97 && b.size() >= 10) {
        const uint32_t font = u32_at(b, 2);
        const uint32_t len = u32_at(b, 6);
        if (b.size() < 10 + uint64_t{len}) return std::nullopt;
        std::string a{char(33), char(1)};
        put_f32(a, width(font, b.substr(10, len)));
        return a;
    }
    if (kind == 100 && b.size() >= 6) {
        const uint32_t count = u32_at(b, 2);
        std::string a{char(36), char(1)};
        put_u32(a, count);
        size_t at = 6;
        for (uint32_t i = 0; i < count; ++i) {
            if (b.size() < at + 8) return std::nullopt;
            const uint32_t font = u32_at(b, at);
            const uint32_t len = u32_at(b, at + 4);
            if (b.size() < at + 8 + uint64_t{len}) return std::nullopt;
            put_f32(a, width(font, b.substr(at + 8, len)));
            at += 8 + len;
        }
        return a;
    }
    if (kind == 98 && b.size() >= 10) {
        const uint32_t id = u32_at(b, 2);
        const uint32_t len = u32_at(b, 6);
        if (b.size() < 10 + uint64_t{len}) return std::nullopt;
        const ImageSize size = image(id, b.substr(10, len));
        std::string a{char(34), char(1), char(size.decoded ? 1 : 0)};
        put_f32(a, size.width);
        put_f32(a, size.height);
        return a;
    }
    if (kind == 99) return std::string{char(35), char(1), char(0)};
    return std::nullopt;
}

TestFace TestFontClient::face_of(uint32_t font) const {
    auto it = faces_.find(font);
    return it == faces_.end() ? TestFace{} : it->second;
}

remote::FontAnswer TestFontClient::font(const FontWanted& wanted) {
    const uint32_t id = next_id_++;
    const float s = wanted.size;
    faces_[id] = TestFace{s, wanted.italic, wanted.weight >= 600};
    // Ascent, descent, line height, x-height, the width of "0", the em
    // box's ascent and descent. The browser's font system gives the ascent
    // and descent in whole pixels, each rounded (at 13.6 px: 11 and 3, a
    // line of 14), as the layout comparison's container does.
    const float ascent = std::round(0.8f * s), descent = std::round(0.2f * s);
    return {id, {ascent, descent, ascent + descent, 0.5f * s, 0.5f * s, 0.8f * s, 0.2f * s}};
}

float TestFontClient::width(uint32_t font, std::string_view text) {
    return 0.5f * face_of(font).size * float(code_points(text));
}

std::string TestFontClient::font_name(uint32_t font) const {
    return "the test font at " + std::to_string(int(face_of(font).size)) + " px";
}

ImageSize TestFontClient::image(uint32_t image_id, std::string_view source) {
    if (!decoder_) return {true, 20, 10};
    auto decoded = decoder_(source);
    if (!decoded || decoded->width == 0 || decoded->height == 0) return {};
    const ImageSize size{true, float(decoded->width), float(decoded->height)};
    images_[image_id] = std::move(*decoded);
    return size;
}

const Rgba8Image* TestFontClient::image(uint32_t image_id) const {
    auto it = images_.find(image_id);
    return it == images_.end() ? nullptr : &it->second;
}

}  // namespace record_raster
