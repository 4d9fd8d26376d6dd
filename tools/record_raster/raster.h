#pragma once
// A rasterizer of decoded display records, as a client would draw them,
// for looking at the renderer's output as a picture: fills, rounded
// rectangles, ellipses, gradients, paths with their fill rules, strokes
// with caps, joins and dashes, box shadows, clips, transforms, opacity and
// filter groups. Coverage is sampled 4 × 4 per pixel. Text is drawn as the
// fixed-metric test font draws it (every glyph advances 0.5 em; a visible
// glyph is a box 0.4 em wide and 0.7 em tall on the baseline), images as a
// flat colour.
#include <cstdint>
#include <functional>
#include <span>

#include "tools/record_raster/png.h"
#include "widget/document/display_list.h"

namespace record_raster {

struct RasterOptions {
    uint32_t width = 320;
    uint32_t height = 240;
    document::Rgba background{255, 255, 255, 255};
    // The size in pixels of a Text record's font; 16 for fonts it does not
    // know.
    std::function<float(uint32_t font)> font_size;
    document::Rgba image_color{160, 160, 160, 255};
};

Rgba8Image rasterize(std::span<const document::DisplayRecord> records, const RasterOptions& options);

// The share of pixels, in [0, 1], whose channels differ by more than
// `tolerance` in any of r, g, b, leaving out the pixels within one pixel of
// an edge of either image (where antialiasing differs). Images of unequal
// sizes are compared over their common top-left part; the rest counts as
// differing.
double differing_share(const Rgba8Image& a, const Rgba8Image& b, uint8_t tolerance);

}  // namespace record_raster
