/*
 * Draws lists of display records with rasterize and compares single pixels with colours worked out
 * by hand. Most tests are tables: a case holds the records and a set of probes, and a loop draws
 * the case once and checks each probe within a small tolerance. The border tests get their records
 * from a DrawingContainer instead, so they cover its output and the drawing of it together, and
 * scan whole areas for background showing through. Image tests supply pixels through small
 * ImageSource classes, and the last test checks differing_share on pictures drawn the same way.
 */
#include "tools/record_raster/raster.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

#include "widget/document/drawing_container.h"

namespace record_raster {
namespace {

using document::DisplayRecord;
using document::DisplayRecordKind;
using document::Rgba;

DisplayRecord fill(float x, float y, float w, float h, Rgba c) {
    DisplayRecord d(DisplayRecordKind::FillRect);
    d.rect = {x, y, w, h};
    d.color = c;
    return d;
}

// The last two matrix entries are the translation. The record only opens a bracket: what follows
// is affected until a PopTransform.
DisplayRecord push_transform(document::Matrix m, float opacity = 1) {
    DisplayRecord d(DisplayRecordKind::PushTransform);
    d.transform = m;
    d.opacity = opacity;
    return d;
}

// Pixels are stored row by row, four bytes each. The position is not checked, so probes must lie
// inside the picture.
std::array<uint8_t, 4> pixel(const Rgba8Image& img, uint32_t x, uint32_t y) {
    const uint8_t* p = &img.pixels[(size_t(y) * img.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Also the background: a pixel that no record covers reads as opaque white.
constexpr std::array<uint8_t, 4> kWhite{255, 255, 255, 255};
constexpr std::array<uint8_t, 4> kRed{200, 0, 0, 255};
constexpr Rgba kRedRgba{200, 0, 0, 255};

// 40 * 30 gives 1200 pixels, the total that the differing_share test divides by. Probes in the
// shared table must stay within this size.
RasterOptions small() {
    RasterOptions o;
    o.width = 40;
    o.height = 30;
    return o;
}

// A pixel covers x to x + 1, so its colour is judged at its centre, x + 0.5; the expected values
// for gradients and blurs count on this.
struct Probe {
    uint32_t x, y;
    std::array<uint8_t, 4> color;
};

struct PictureCase {
    const char* name;
    std::vector<DisplayRecord> records;
    std::vector<Probe> probes;
};

std::vector<PictureCase> cases() {
    std::vector<PictureCase> out;
    // The fill spans 5 to 15 and its far edge is exclusive: pixel 15 is the first one outside.
    out.push_back({"a fill covers its rectangle only",
                   {fill(5, 5, 10, 10, kRedRgba)},
                   {{10, 10, kRed}, {4, 10, kWhite}, {15, 10, kWhite}}});
    {
        DisplayRecord d = fill(0, 0, 20, 20, kRedRgba);
        // The corner's circle has its centre at (10, 10). Pixel (1, 1) has its centre 8.5 away on
        // both axes, about 12 in all and past the radius of 10, so it stays white. The other
        // corners keep radius 0, which (18, 1) checks.
        d.radii.top_left_x = d.radii.top_left_y = 10;
        out.push_back({"a rounded corner leaves its corner",
                       {d},
                       {{1, 1, kWhite}, {10, 10, kRed}, {18, 1, kRed}}});
    }
    {
        DisplayRecord d = fill(0, 0, 40, 30, kRedRgba);
        // The clip spans x 10 to 15, so of the probes only x 12 is inside. Here the clip belongs
        // to the one record and needs no bracket.
        d.clip = {10, 0, 5, 30};
        d.clipped = 1;
        out.push_back(
            {"a record's own clip", {d}, {{12, 5, kRed}, {5, 5, kWhite}, {20, 5, kWhite}}});
    }
    {
        DisplayRecord clip(DisplayRecordKind::PushClip);
        // The second fill lies wholly outside this clip, so it can only appear if the pop has
        // really ended the bracket.
        clip.rect = {0, 0, 10, 10};
        out.push_back({"a clip bracket holds until its pop",
                       {clip, fill(0, 0, 40, 30, kRedRgba),
                        DisplayRecord(DisplayRecordKind::PopClip), fill(20, 20, 5, 5, kRedRgba)},
                       {{5, 5, kRed}, {15, 5, kWhite}, {22, 22, kRed}}});
    }
    out.push_back({"a transform moves what it brackets",
                   {push_transform({1, 0, 0, 1, 20, 0}), fill(0, 0, 5, 5, kRedRgba),
                    DisplayRecord(DisplayRecordKind::PopTransform), fill(0, 20, 5, 5, kRedRgba)},
                   {{22, 2, kRed}, {2, 2, kWhite}, {2, 22, kRed}}});
    // The inner matrix applies first: x 0 to 2 becomes 5 to 7, then doubles to 10 to 14. The
    // reverse order would give 5 to 9 and leave pixel 11 white.
    out.push_back({"a transform composes with the one around it",
                   {push_transform({2, 0, 0, 2, 0, 0}), push_transform({1, 0, 0, 1, 5, 0}),
                    fill(0, 0, 2, 2, kRedRgba), DisplayRecord(DisplayRecordKind::PopTransform),
                    DisplayRecord(DisplayRecordKind::PopTransform)},
                   {{11, 1, kRed}, {9, 1, kWhite}, {14, 3, kWhite}}});
    // The group is composed first and faded once: two opaque black fills are still black, and half
    // of that over white is 128. Fading each fill by itself would give about 64.
    out.push_back(
        {"an opacity group is drawn at its opacity",
         {push_transform(document::kIdentity, 0.5f), fill(0, 0, 10, 10, {0, 0, 0, 255}),
          fill(0, 0, 10, 10, {0, 0, 0, 255}), DisplayRecord(DisplayRecordKind::PopTransform)},
         {{5, 5, {128, 128, 128, 255}}}});
    {
        DisplayRecord hidden = push_transform(document::kIdentity);
        hidden.hidden = 1;
        out.push_back(
            {"a hidden group draws nothing",
             {hidden, fill(0, 0, 10, 10, kRedRgba), DisplayRecord(DisplayRecordKind::PopTransform)},
             {{5, 5, kWhite}}});
    }
    {
        DisplayRecord ring(DisplayRecordKind::StrokeRoundRect);
        ring.rect = {5, 5, 20, 20};
        // Half the width lies on either side of the edge: at x 5 the line covers 3 to 7, so pixels
        // 4 and 6 are red while 2 and 8 are white.
        ring.line_width = 4;
        ring.color = kRedRgba;
        out.push_back(
            {"a stroke is centred on its rectangle",
             {ring},
             {{4, 15, kRed}, {6, 15, kRed}, {2, 15, kWhite}, {8, 15, kWhite}, {15, 15, kWhite}}});
    }
    {
        // Both squares run through their corners in the same direction, so a point in the inner
        // one has winding number 2. Nonzero fills it, while even-odd leaves it out because 2 is
        // even.
        auto shape = std::make_shared<document::PathShape>(document::PathShape::from_path(
            std::vector<uint8_t>{0, 1, 1, 1, 4, 0, 1, 1, 1, 4},
            std::vector<float>{0, 0, 30, 0, 30, 30, 0, 30, 10, 10, 20, 10, 20, 20, 10, 20}));
        // A real copy, not a second pointer: fill_rule is set below on this one only, and the
        // first shape must keep its own rule.
        auto even_odd = std::make_shared<document::PathShape>(*shape);
        shape->fill = even_odd->fill = 1;
        shape->fill_color = even_odd->fill_color = kRedRgba;
        even_odd->fill_rule = 1;
        DisplayRecord a(DisplayRecordKind::Shape), b(DisplayRecordKind::Shape);
        a.shape = shape;
        b.shape = even_odd;
        out.push_back({"nonzero fills an inner subpath of the same winding",
                       {a},
                       {{15, 15, kRed}, {5, 5, kRed}}});
        out.push_back({"even-odd leaves it as a hole", {b}, {{15, 15, kWhite}, {5, 5, kRed}}});
    }
    {
        // The line runs from x 5 to 25 at y 10. With a width of 4 it covers y 8 to 12, so row 13
        // is clear of it.
        auto line = std::make_shared<document::PathShape>(document::PathShape::from_path(
            std::vector<uint8_t>{0, 1}, std::vector<float>{5, 10, 25, 10}));
        line->stroke = 1;
        line->stroke_width = 4;
        line->stroke_color = kRedRgba;
        // The copies are taken after the stroke fields are set, so each variant differs from the
        // plain line in a single property.
        auto dashed = std::make_shared<document::PathShape>(*line);
        // Four on and four off from x 5: drawn 5 to 9, gap 9 to 13, drawn 13 to 17. The probes at
        // 6, 10 and 14 fall into these in turn.
        dashed->dash = {4, 4};
        auto capped = std::make_shared<document::PathShape>(*line);
        // The cap adds half the width, 2 px, at both ends, so the line reaches from x 3 to 27 and
        // covers pixels 4 and 26.
        capped->line_cap = 2;
        DisplayRecord a(DisplayRecordKind::Shape), b(DisplayRecordKind::Shape),
            c(DisplayRecordKind::Shape);
        a.shape = line;
        b.shape = dashed;
        c.shape = capped;
        out.push_back({"a butt-capped stroke ends at its ends",
                       {a},
                       {{6, 10, kRed}, {24, 9, kRed}, {3, 10, kWhite}, {15, 13, kWhite}}});
        out.push_back({"a dashed stroke has its gaps",
                       {b},
                       {{6, 10, kRed}, {10, 10, kWhite}, {14, 10, kRed}}});
        out.push_back({"a square cap reaches past the end", {c}, {{4, 10, kRed}, {26, 10, kRed}}});
    }
    {
        DisplayRecord g(DisplayRecordKind::LinearGradient);
        g.rect = {0, 0, 40, 10};
        // The line runs from (0, 0) to (40, 0). Colours are taken at pixel centres: 0.5 / 40 * 255
        // is 3, 20.5 / 40 * 255 is 131 and 39.5 / 40 * 255 is 252.
        g.geometry = {0, 0, 40, 0};
        g.stops = {{0, 0, 0, 0, 255}, {1, 255, 255, 255, 255}};
        out.push_back({"a linear gradient runs from its start to its end",
                       {g},
                       {{0, 5, {3, 3, 3, 255}},
                        {20, 5, {131, 131, 131, 255}},
                        {39, 5, {252, 252, 252, 255}}}});
    }
    {
        DisplayRecord t(DisplayRecordKind::Text);
        // At 20 px the boxes are half those described for 40 px below: the first spans x 1 to 9
        // and y 6 to 20. The space between the letters draws nothing, so x 14 stays white.
        t.text = "a b";
        t.value0 = 0;
        t.value1 = 20;
        t.color = kRedRgba;
        // The test that draws these cases gives font 7 a size of 20 px and other fonts 16, so the
        // probes depend on this number.
        t.font = 7;
        out.push_back({"text is drawn as the test font's boxes",
                       {t},
                       {{2, 15, kRed},
                        {0, 15, kWhite},
                        {2, 5, kWhite},
                        {14, 15, kWhite},
                        {22, 15, kRed},
                        {22, 21, kWhite}}});
    }
    {
        DisplayRecord s(DisplayRecordKind::BoxShadow);
        s.rect = {5, 5, 10, 10};
        s.color = {0, 0, 0, 255};
        // An offset of 10 to the right without blur puts the shadow at x 15 to 25, right beside
        // the box at 5 to 15.
        s.geometry = {10, 0, 0, 0};
        out.push_back({"an outer shadow is drawn beside its box, not under it",
                       {s},
                       {{20, 10, {0, 0, 0, 255}}, {10, 10, kWhite}}});
    }
    {
        auto chain = std::make_shared<document::FilterChain>();
        document::FilterStep invert;
        // Inverting blue (0, 0, 255) gives yellow (255, 255, 0). The probe at (20, 20) checks that
        // the part of the group with no content stays clear, not inverted over the background.
        invert.function = 5;
        invert.amount = 1;
        chain->push_back(invert);
        DisplayRecord push(DisplayRecordKind::PushFilter);
        push.filters = chain;
        out.push_back({"a filter group's filter applies to its content",
                       {push, fill(0, 0, 10, 10, {0, 0, 255, 255}),
                        DisplayRecord(DisplayRecordKind::PopFilter)},
                       {{5, 5, {255, 255, 0, 255}}, {20, 20, kWhite}}});
    }
    // A blur and a drop shadow's blur are Gaussians of their radius as the
    // deviation: across a black edge at x 20 blurred by 3 px, the pixel
    // centres read 255 (1 - erfc((20 - x - 0.5) / (3 sqrt 2)) / 2).
    for (const uint8_t function : {uint8_t{0}, uint8_t{9}}) {
        auto chain = std::make_shared<document::FilterChain>();
        document::FilterStep step;
        step.function = function;
        step.amount = 3;
        step.color = {0, 0, 0, 255};
        chain->push_back(step);
        DisplayRecord push(DisplayRecordKind::PushFilter);
        push.filters = chain;
        const auto grey = [](uint8_t v) { return std::array<uint8_t, 4>{v, v, v, 255}; };
        // Pixel 20 has its centre 0.5 px past the edge, a sixth of the deviation, where about 43 %
        // of the black remains: 255 * 0.566 is 144. At 23 about 12 % remains, at 26 about 1.5 %.
        std::vector<Probe> probes{{20, 15, grey(144)}, {23, 15, grey(224)}, {26, 15, grey(251)}};
        // Only the blur softens the content itself. A drop shadow lies under the sharp fill, which
        // keeps pixel 17 black.
        if (function == 0) probes.push_back({17, 15, grey(52)});
        out.push_back({function == 0 ? "a blur is a Gaussian of its radius"
                                     : "a drop shadow blurs by a Gaussian of its radius",
                       {push, fill(0, 0, 20, 30, {0, 0, 0, 255}),
                        DisplayRecord(DisplayRecordKind::PopFilter)},
                       probes});
    }
    return out;
}

TEST(Raster, DrawsRecordsAsTheClientWould) {
    RasterOptions o = small();
    o.font_face = [](uint32_t font) { return TestFace{font == 7 ? 20.0f : 16.0f}; };
    for (const PictureCase& c : cases()) {
        const Rgba8Image img = rasterize(c.records, o);
        for (const Probe& p : c.probes) {
            const auto got = pixel(img, p.x, p.y);
            // Two levels of tolerance allow for rounding while blending, not for a wrong edge or
            // colour.
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(got[size_t(k)], p.color[size_t(k)], 2)
                    << c.name << " at (" << p.x << ", " << p.y << ") channel " << k;
            }
        }
    }
}

// The test font's synthesized faces at 40 px on a baseline at y = 40: the
// box spans x 2..18 and y 12..40 upright; italic leans its top 7 px right
// (a quarter of 28); bold moves every edge out by 40/64 px, which covers
// the pixels beside the box by about 0.6 (a sample row's quarters only
// approximate it).
TEST(Raster, TestFontFacesAreSlantedAndBoldAsSynthesized) {
    DisplayRecord t(DisplayRecordKind::Text);
    t.text = "x";
    t.value0 = 0;
    t.value1 = 40;
    t.color = kRedRgba;
    // Red at a coverage of 40/64 = 0.625 over white: 255 - 0.625 * 55 is 221 and 255 - 0.625 * 255
    // is 96.
    const std::array<uint8_t, 4> part{221, 96, 96, 255};
    // For the italic probes the lean is a quarter of the height above the baseline. In row 14,
    // about 25.5 px up, the box moves by 6.4 to x 8.4 to 24.4, so pixel 3 is white and 23 red; in
    // row 38 it has hardly moved, and pixel 3 is red.
    const struct {
        const char* name;
        TestFace face;
        // Wide for bold, whose probes are partly covered pixels measured by coarse samples; narrow
        // where a probe is wholly in or out.
        int tolerance;
        std::vector<Probe> probes;
    } table[] = {
        {"upright",
         {40},
         2,
         {{3, 14, kRed}, {1, 20, kWhite}, {18, 20, kWhite}, {19, 14, kWhite}, {10, 40, kWhite}}},
        {"italic",
         {40, true},
         2,
         {{3, 14, kWhite}, {23, 14, kRed}, {25, 14, kWhite}, {3, 38, kRed}, {1, 38, kWhite}}},
        {"bold", {40, false, true}, 40, {{1, 20, part}, {18, 20, part}, {10, 40, part}}},
    };
    for (const auto& c : table) {
        RasterOptions o;
        o.width = 40;
        o.height = 50;
        // Captures the case by reference, which holds because the options live only for this pass
        // of the loop.
        o.font_face = [&](uint32_t) { return c.face; };
        const Rgba8Image img = rasterize(std::vector<DisplayRecord>{t}, o);
        for (const Probe& p : c.probes) {
            const auto got = pixel(img, p.x, p.y);
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(got[size_t(k)], p.color[size_t(k)], c.tolerance)
                    << c.name << " at (" << p.x << ", " << p.y << ") channel " << k;
            }
        }
    }
}

// Square borders of unequal sides meet along their corners' diagonals:
// the white beneath may not show through there, whether the sides share a
// colour or not; only a sample's worth can where a diagonal crosses the
// inner corner's pixel (an abutting seam lets a third to a half through).
TEST(Raster, BorderCornersLetNothingThrough) {
    using vireolay::BorderSide;
    const vireolay::WebColor red = vireolay::WebColor::rgba(200, 0, 0);
    const vireolay::WebColor blue = vireolay::WebColor::rgba(0, 0, 200);
    struct Case {
        const char* name;
        std::array<BorderSide, 4> sides;  // left, top, right, bottom
    };
    const Case table[] = {
        {"one colour, four widths",
         {BorderSide{3, 4, blue}, BorderSide{5, 4, blue}, BorderSide{9, 4, blue},
          BorderSide{7, 4, blue}}},
        {"two colours",
         {BorderSide{3, 4, red}, BorderSide{5, 4, blue}, BorderSide{9, 4, red},
          BorderSide{7, 4, blue}}},
    };
    for (const Case& c : table) {
        // A new container for each case, so that take_list returns this case's borders alone.
        document::DrawingContainer container;
        vireolay::DocumentContainer h = container.handle();
        vireolay::BorderSet set;
        set.sides = c.sides;
        // The box starts at a fraction of a pixel, so its edges cut through pixels and no seam can
        // hide on a pixel boundary.
        h.ops->draw_borders(h.self, {}, set, vireolay::Rect{0.5f, 0.25f, 38, 28}, 0);
        const auto records = container.take_list();
        // One record for each side is expected, also when all four share a colour; the meeting of
        // the sides in the corners is what the scan tests.
        ASSERT_EQ(records.size(), 4u) << c.name;
        const Rgba8Image img = rasterize(records, small());
        // The box covers 0.5 to 38.5 across and 0.25 to 28.25 down. The scan leaves out the outer
        // pixels that it covers only in part, as they are rightly mixed with white.
        for (uint32_t y = 1; y < 28; ++y) {
            for (uint32_t x = 1; x < 38; ++x) {
                // Pixels touching the inner edge (3.5, 5.25) - (29.5, 21.25) are
                // partly white.
                const bool inner = x + 1 > 3.5f && x < 29.5f && y + 1 > 5.25f && y < 21.25f;
                if (inner) continue;
                const auto p = pixel(img, x, y);
                // Neither colour has any green, so green measures the white let through. Red plus
                // blue is 200 for either colour and for any mix of the two along a diagonal, while
                // white would push it towards 510.
                EXPECT_LE(p[1], 10) << c.name << " at (" << x << ", " << y << ")";
                EXPECT_NEAR(p[0] + p[2], 200, 12) << c.name << " at (" << x << ", " << y << ")";
            }
        }
    }
}

// Rounded sides of one colour and four widths, some translucent: every
// pixel that lies wholly inside the ring has the side colour, also along
// each corner's diagonal where two sides meet.
TEST(Raster, RoundedSidesOfOneColourLetNothingThrough) {
    using vireolay::BorderSide;
    const vireolay::Rect box{0.5f, 0.25f, 60, 50};
    const float l = 8, t = 10, r = 6, b = 9, radius = 16;
    // Translucent sides also show a double covering: drawn twice at alpha 128, a seam would read
    // about 63 in red instead of 127.
    for (const uint8_t alpha : {uint8_t{255}, uint8_t{128}}) {
        const vireolay::WebColor blue = vireolay::WebColor::rgba(0, 0, 200, alpha);
        document::DrawingContainer container;
        vireolay::DocumentContainer h = container.handle();
        vireolay::BorderSet set;
        set.sides = {BorderSide{l, 4, blue}, BorderSide{t, 4, blue}, BorderSide{r, 4, blue},
                     BorderSide{b, 4, blue}};
        set.radii = {radius, radius, radius, radius, radius, radius, radius, radius};
        h.ops->draw_borders(h.self, {}, set, box, 0);
        RasterOptions o;
        o.width = 64;
        o.height = 54;
        const Rgba8Image img = rasterize(container.take_list(), o);
        // Inside the outer edge: within the box, and within the corner's
        // circle where it lies in a corner square.
        const auto inside_outer = [&](float px, float py) {
            if (px < box.x || py < box.y || px > box.x + box.width || py > box.y + box.height)
                return false;
            const float cx = std::clamp(px, box.x + radius, box.x + box.width - radius);
            const float cy = std::clamp(py, box.y + radius, box.y + box.height - radius);
            return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius;
        };
        // At alpha 255 this is 200 and the other channels are 0. At 128 it is 255 - 55 * 128 / 255
        // = 228 in whole numbers, and the others are 127.
        const int expected_blue = 255 - (255 - 200) * alpha / 255;
        const int expected_other = 255 - alpha;
        for (uint32_t y = 0; y < o.height; ++y) {
            for (uint32_t x = 0; x < o.width; ++x) {
                const float fx = float(x), fy = float(y);
                // The outline is convex, so a pixel whose four corners are inside lies inside as a
                // whole.
                const bool whole = inside_outer(fx, fy) && inside_outer(fx + 1, fy) &&
                                   inside_outer(fx, fy + 1) && inside_outer(fx + 1, fy + 1);
                // Tests against the straight inner rectangle, x 8.5 to 54.5 and y 10.25 to 41.25.
                // Ring pixels in its rounded inner corners are passed over, so a pixel that is
                // checked never touches the inner edge.
                const bool off_inner = fx + 1 <= box.x + l || fx >= box.x + box.width - r ||
                                       fy + 1 <= box.y + t || fy >= box.y + box.height - b;
                if (!whole || !off_inner) continue;
                const auto p = pixel(img, x, y);
                EXPECT_NEAR(p[0], expected_other, 2) << int(alpha) << " at " << x << ", " << y;
                EXPECT_NEAR(p[2], expected_blue, 2) << int(alpha) << " at " << x << ", " << y;
            }
        }
    }
}

TEST(Raster, UnbalancedAndEmptyRecordsDoNotBreakTheDrawing) {
    // The pops come with nothing to close, the shape and the filter group carry no data, and two
    // brackets are never closed. The all-zero matrix shrinks the fill after it to nothing, hence
    // the white pixel.
    std::vector<DisplayRecord> records{
        DisplayRecord(DisplayRecordKind::PopClip),   DisplayRecord(DisplayRecordKind::PopTransform),
        DisplayRecord(DisplayRecordKind::PopFilter), DisplayRecord(DisplayRecordKind::Shape),
        push_transform({0, 0, 0, 0, 0, 0}),          fill(0, 0, 10, 10, kRedRgba),
        DisplayRecord(DisplayRecordKind::PushFilter)};
    const Rgba8Image img = rasterize(records, small());
    EXPECT_EQ(pixel(img, 5, 5), kWhite);
}

// Two pixels, red then blue, as a client's decoded image.
class TwoPixels final : public ImageSource {
  public:
    TwoPixels() {
        img_.width = 2;
        img_.height = 1;
        img_.pixels = {200, 0, 0, 255, 0, 0, 200, 255};
    }
    // Knows the one id 4 and gives null for the rest, which rasterize draws as grey 160. The
    // pointer is to a member, so the source must outlive the drawing.
    const Rgba8Image* image(uint32_t image_id) const override {
        return image_id == 4 ? &img_ : nullptr;
    }

  private:
    Rgba8Image img_;
};

TEST(Raster, ImagesAreDrawnFromTheirSourceUnderTheTransform) {
    DisplayRecord image(DisplayRecordKind::Image);
    image.rect = {0, 0, 20, 10};
    image.image_id = 4;
    const TwoPixels source;
    struct Case {
        const char* name;
        const ImageSource* source;
        uint32_t image_id;
        std::vector<Probe> probes;
    } cases[] = {
        {"stretched over the rectangle",
         &source,
         4,
         {{1, 5, kRed}, {18, 5, {0, 0, 200, 255}}, {25, 5, kWhite}}},
        {"an image the client did not decode", &source, 5, {{1, 5, {160, 160, 160, 255}}}},
        {"no source", nullptr, 4, {{18, 5, {160, 160, 160, 255}}}},
    };
    for (const Case& c : cases) {
        RasterOptions o = small();
        o.images = c.source;
        // Has to be set before the record is cloned below, as the clone is what gets drawn.
        image.image_id = c.image_id;
        // Moved right by 10 px: the image goes with its rectangle.
        std::vector<DisplayRecord> records;
        records.push_back(push_transform({1, 0, 0, 1, 10, 0}));
        records.push_back(document::clone_records(std::span(&image, 1))[0]);
        records.push_back(DisplayRecord(DisplayRecordKind::PopTransform));
        const Rgba8Image img = rasterize(records, o);
        EXPECT_EQ(pixel(img, 5, 5), kWhite) << c.name << ": left of the moved image";
        for (const Probe& p : c.probes) {
            // Probes are given relative to the image's rectangle; the 10 px of the transform are
            // added here.
            const auto got = pixel(img, p.x + 10, p.y);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(got[size_t(k)], p.color[size_t(k)], 2)
                    << c.name << " at (" << p.x << ", " << p.y << ") channel " << k;
        }
    }
}

// Tiles of one image at one scale, as a repeated background lays them, are
// one pattern: the filter reads across their seams, and a seam inside a
// pixel lets nothing through. Other images keep their edge colours.
TEST(Raster, TilesOfOneImageAreOnePattern) {
    const TwoPixels source;
    // The image is two pixels wide, so each of its pixels covers 5 px of a tile across.
    const auto tile = [](float x, float y, uint32_t id = 4) {
        DisplayRecord d(DisplayRecordKind::Image);
        d.rect = {x, y, 10, 10};
        d.image_id = id;
        return d;
    };
    // Pixel 9 has its centre at 9.5 / 5 = 1.9 image pixels, 0.4 past the centre of the blue one at
    // 1.5. Across a seam it takes 0.4 of the next tile's red, 80, and 0.6 of its own blue, 120; a
    // tile alone has no neighbour and stays plain blue.
    constexpr std::array<uint8_t, 4> kBlue{0, 0, 200, 255};
    // The image scaled five times: 0.4 of a pixel from the seam on either side.
    constexpr std::array<uint8_t, 4> kMostlyBlue{80, 0, 120, 255}, kMostlyRed{120, 0, 80, 255};
    struct Case {
        const char* name;
        // In the half-pixel case, row 10 is half covered by each tile. Blending them one after the
        // other would leave a quarter of the white. In the last case two layers at alpha 128 also
        // leave a quarter, giving 64, where a single layer would leave about 127.
        std::vector<DisplayRecord> records;
        std::vector<Probe> probes;
    } cases[] = {
        {"side by side: the filter reads across the seam and the outer edges",
         {tile(0, 0), tile(10, 0)},
         {{9, 5, kMostlyBlue}, {10, 5, kMostlyRed}, {0, 5, kMostlyRed}, {19, 5, kMostlyBlue}}},
        {"one tile alone keeps its edge colours", {tile(0, 0)}, {{0, 5, kRed}, {9, 5, kBlue}}},
        {"tiles of two images each keep their edges",
         {tile(0, 0), tile(10, 0, 5)},
         {{9, 5, kBlue}, {10, 5, {160, 160, 160, 255}}}},
        {"a seam half way down a pixel row lets no background through",
         {tile(0, 0.5f), tile(0, 10.5f)},
         {{2, 10, kRed}, {2, 5, kRed}}},
        {"a second layer at the same place is drawn again over the first",
         {tile(0, 0, 6), tile(0, 0, 6)},
         {{5, 5, {214, 64, 64, 255}}}},
    };
    class WithHalfRed final : public ImageSource {
      public:
        explicit WithHalfRed(const ImageSource& two) : two_(two) {
            half_.width = 1;
            half_.height = 1;
            half_.pixels = {200, 0, 0, 128};
        }
        // Adds id 6 and passes other ids on, so id 4 is still the two pixels and id 5 has no
        // image.
        const Rgba8Image* image(uint32_t id) const override {
            return id == 6 ? &half_ : two_.image(id);
        }

      private:
        const ImageSource& two_;
        Rgba8Image half_;
    };
    // Keeps a reference to source, which is declared earlier in the test and so outlives it.
    const WithHalfRed images(source);
    for (const Case& c : cases) {
        RasterOptions o = small();
        o.images = &images;
        const Rgba8Image img = rasterize(c.records, o);
        for (const Probe& p : c.probes) {
            const auto got = pixel(img, p.x, p.y);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(got[size_t(k)], p.color[size_t(k)], 2)
                    << c.name << " at (" << p.x << ", " << p.y << ") channel " << k;
        }
    }
}

TEST(Raster, DifferingShareLeavesOutTheEdgeBand) {
    RasterOptions o = small();
    const Rgba8Image a = rasterize(std::vector{fill(10, 10, 10, 10, kRedRgba)}, o);
    const Rgba8Image shifted = rasterize(std::vector{fill(11, 10, 10, 10, kRedRgba)}, o);
    EXPECT_EQ(differing_share(a, shifted, 8), 0.0) << "a one-pixel shift differs only along edges";
    // Same box, other colour: the differing area is 10 × 10, and leaving out one pixel along each
    // edge leaves 64 of the 1200.
    const Rgba8Image other = rasterize(std::vector{fill(10, 10, 10, 10, {0, 0, 200, 255})}, o);
    EXPECT_NEAR(differing_share(a, other, 8), 64.0 / 1200, 1e-9)
        << "the inside of the box, 8 × 8 pixels";
    Rgba8Image taller = a;
    taller.height = 31;
    // With the width unchanged, the bytes added at the end form a new bottom row and the rest stay
    // in place. It is white like the background, yet its 40 pixels count as differing, and the
    // total grows to 40 * 31.
    taller.pixels.resize(size_t{40} * 31 * 4, 255);
    EXPECT_NEAR(differing_share(a, taller, 8), 40.0 / (40 * 31), 1e-9) << "the extra row counts";
}

}  // namespace
}  // namespace record_raster
