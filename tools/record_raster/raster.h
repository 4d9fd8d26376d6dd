#pragma once
// A rasterizer of decoded display records, as a client would draw them,
// for looking at the renderer's output as a picture: fills, rounded
// rectangles, ellipses, gradients, paths with their fill rules, strokes
// with caps, joins and dashes, box shadows, clips, transforms, opacity and
// filter groups. Coverage is sampled 4 × 4 per pixel. Text is drawn by a
// text painter, or else as the fixed-metric test font draws it (every glyph
// advances 0.5 em; a visible glyph is a box 0.4 em wide and 0.7 em tall on
// the baseline); images from an image source, or else as a flat colour.
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "tools/record_raster/image.h"
#include "widget/document/display_list.h"

namespace record_raster {

// Draws the glyphs of Text records.
class TextPainter {
  public:
    virtual ~TextPainter() = default;
    // Adds the ink of the record's glyphs, in [0, 1] a device pixel, into
    // `coverage` (`width` × `height` values, rows top first); `transform`
    // maps the record's coordinates to device pixels.
    virtual void paint(const document::DisplayRecord& text, const document::Matrix& transform,
                       std::span<float> coverage, uint32_t width, uint32_t height) const = 0;
};

// The decoded pictures of Image records.
class ImageSource {
  public:
    virtual ~ImageSource() = default;
    // None for an image the client did not decode.
    virtual const Rgba8Image* image(uint32_t image_id) const = 0;
};

// A font as the test font draws it: its size in pixels, and whether its
// glyphs are slanted or made bold, as a browser synthesizes the faces that a
// font of one regular face lacks (a quarter of the height to the right at
// the top; the outline moved out by a share of the size that falls from
// 1/48 at 9 px to 1/64 from 36 px, the advance kept).
struct TestFace {
    float size = 16;
    bool italic = false;
    bool bold = false;
};

struct RasterOptions {
    uint32_t width = 320;
    uint32_t height = 240;
    document::Rgba background{255, 255, 255, 255};
    // The face of a Text record's font; 16 px upright for fonts it does
    // not know.
    std::function<TestFace(uint32_t font)> font_face;
    // Draws text with a real font in place of the test font's boxes.
    const TextPainter* text = nullptr;
    document::Rgba image_color{160, 160, 160, 255};
    // Draws decoded images in place of the flat colour.
    const ImageSource* images = nullptr;
};

Rgba8Image rasterize(std::span<const document::DisplayRecord> records,
                     const RasterOptions& options);

// The share of pixels, in [0, 1], whose channels differ by more than
// `tolerance` in any of r, g, b, leaving out the pixels within one pixel of
// an edge of either image (where antialiasing differs). Images of unequal
// sizes are compared over their common top-left part; the rest counts as
// differing.
double differing_share(const Rgba8Image& a, const Rgba8Image& b, uint8_t tolerance);

// Whether the test font leaves code point `cp` out, with no glyph and no
// advance: the default-ignorable format characters (joiners, direction
// marks and embeddings, invisible operators, variation selectors and tags),
// which a browser draws as nothing whatever the font.
bool invisible_in_test_font(uint32_t cp);

// The code points of `text` the test font gives an advance, one after the
// other: `visit(byte_offset, code_point)`.
template <typename Visit>
void for_each_test_font_glyph(std::string_view text, Visit visit) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        uint32_t cp = n == 1 ? lead : lead & (0x7Fu >> n);
        for (size_t k = 1; k < n && i + k < text.size(); ++k)
            cp = cp << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3Fu);
        if (!invisible_in_test_font(cp)) visit(i, cp);
        i += n;
    }
}

}  // namespace record_raster
