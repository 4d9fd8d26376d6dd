#pragma once
// The client's answers to a renderer's blocking requests: a font with its
// metrics (request 96), the width of a text (97) or of a batch of texts
// (100), an image's size (98) and a canvas's pixels (99, never ready).
// `FontClient` reads the requests and writes the answers; the font and the
// images are its subclass's.
//
// `TestFontClient` answers as the fixed-metric test font measures: every
// font request gets a fresh id with the metrics of that font at its size
// (ascent 0.8 em and descent 0.2 em, each rounded to a whole pixel as a
// browser's font system gives them, no line gap), each code point of a
// measured text is 0.5 em wide. Images are read by the decoder it is
// given and kept for the rasterizer (one that does not read is not
// decoded); without a decoder every image decodes to 20 × 10 without
// pixels.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "tools/record_raster/image.h"
#include "tools/record_raster/raster.h"
#include "widget/remote/remote.h"

namespace record_raster {

struct FontWanted {
    std::string_view family;
    float size = 16;
    uint32_t weight = 400;
    bool italic = false;
};

struct ImageSize {
    bool decoded = false;
    float width = 0;
    float height = 0;
};

class FontClient {
  public:
    virtual ~FontClient() = default;
    // The answer to one request of the renderer's remote channel; none for
    // a request it does not know or that is cut short.
    std::optional<std::string> answer(std::string_view request);
    // The face and size a font id of this client draws with, in words.
    virtual std::string font_name(uint32_t font) const = 0;

    // A new font id with its metrics.
    virtual remote::FontAnswer font(const FontWanted& wanted) = 0;
    // The advance of a text in a font of this client; 0 for another font.
    virtual float width(uint32_t font, std::string_view text) = 0;
    // Decodes an image source (a data URL) and keeps the picture.
    virtual ImageSize image(uint32_t image_id, std::string_view source) = 0;
};

// An image source (a data URL) read into pixels, or why it does not read.
using ImageDecoder = std::function<std::expected<Rgba8Image, std::string>(std::string_view)>;

class TestFontClient final : public FontClient, public ImageSource {
  public:
    explicit TestFontClient(ImageDecoder decoder = {}) : decoder_(std::move(decoder)) {}
    // The face of a font this client created: its size, and whether a
    // browser slants it (italic or oblique asked) or makes it bold (a
    // weight of 600 or more) for want of such faces; 16 px upright for
    // another.
    TestFace face_of(uint32_t font) const;
    std::string font_name(uint32_t font) const override;
    remote::FontAnswer font(const FontWanted& wanted) override;
    float width(uint32_t font, std::string_view text) override;
    ImageSize image(uint32_t image_id, std::string_view source) override;
    const Rgba8Image* image(uint32_t image_id) const override;

  private:
    std::map<uint32_t, TestFace> faces_;
    uint32_t next_id_ = 100;
    ImageDecoder decoder_;
    std::map<uint32_t, Rgba8Image> images_;
};

}  // namespace record_raster
