// The client stand-in with DejaVu through FreeType: what it measures is what
// it draws.
#include "mw_paths.h"
#include "tools/record_raster/real_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tools/record_raster/png.h"

namespace record_raster {
namespace {

using document::DisplayRecord;
using document::DisplayRecordKind;

// Null after a failed load, with the reason already reported. The helper returns a value and so
// cannot use ASSERT itself; callers check the pointer before going on.
std::unique_ptr<RealFonts> dejavu() {
    auto fonts = RealFonts::load(dejavu_font_files());
    EXPECT_TRUE(fonts) << fonts.error();
    return fonts ? std::move(*fonts) : nullptr;
}

TEST(RealFonts, AFontThatCannotLoadIsNamed) {
    auto missing = RealFonts::load(single_font_file("/nonexistent/NoSuch.ttf"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "the font /nonexistent/NoSuch.ttf cannot be loaded");
    // A file that is not a font.
    auto not_font = RealFonts::load(single_font_file(std::string(MW_SOURCE_DIR) + "/README.md"));
    ASSERT_FALSE(not_font);
    EXPECT_NE(not_font.error().find("README.md cannot be loaded"), std::string::npos);
}

TEST(RealFonts, FamiliesAndWeightsPickTheirFaces) {
    auto fonts = dejavu();
    ASSERT_TRUE(fonts);
    struct Case {
        const char* family;
        uint32_t weight;
        const char* face;
    } cases[] = {
        {"system-ui,sans-serif", 400, "DejaVu Sans Book"},
        {"\"Helvetica Neue\", Arial", 700, "DejaVu Sans Bold"},
        {"Georgia, serif", 400, "DejaVu Serif Book"},
        {"ui-monospace, monospace", 400, "DejaVu Sans Mono Book"},
        {"LayoutTest", 400, "DejaVu Sans Book"},
    };
    for (const Case& c : cases) {
        const remote::FontAnswer f = fonts->font({c.family, 20, c.weight, false});
        // rfind with position 0 looks for a match at the start only, so this tests a prefix: the
        // full name may go on after the face.
        EXPECT_EQ(fonts->font_name(f.handle).rfind(c.face, 0), 0u)
            << c.family << ": " << fonts->font_name(f.handle);
        // 1901 / 2048 * 20 px is 18.56. The one value serves all the cases, since the chosen faces
        // share this ascent.
        EXPECT_NEAR(f.metrics.ascent, 18.56, 0.01) << c.family;  // 1901 of 2048 units
        EXPECT_GT(f.metrics.line_height, f.metrics.ascent + f.metrics.descent - 0.01) << c.family;
        EXPECT_NEAR(f.metrics.em_ascent + f.metrics.em_descent, 20, 0.01) << c.family;
    }
    const remote::FontAnswer mono = fonts->font({"monospace", 20, 400, false});
    // Equal widths for narrow and wide letters show a fixed-pitch face; the sans face below must
    // tell them apart.
    EXPECT_FLOAT_EQ(fonts->width(mono.handle, "iii"), fonts->width(mono.handle, "WWW"));
    const remote::FontAnswer sans = fonts->font({"sans-serif", 20, 400, false});
    EXPECT_LT(fonts->width(sans.handle, "iii"), fonts->width(sans.handle, "WWW"));
    // The width of a run is the sum of its letters here, with no adjustment between this pair.
    EXPECT_FLOAT_EQ(fonts->width(sans.handle, "ab"),
                    fonts->width(sans.handle, "a") + fonts->width(sans.handle, "b"));
    EXPECT_EQ(fonts->width(999, "ab"), 0) << "a font it did not make";
}

// The pixels of `coverage` with ink, as a box: x0, y0, x1, y1 (exclusive).
std::array<int, 4> ink_box(const std::vector<float>& coverage, int w, int h) {
    // Starts inside out, so the first inked pixel sets all four sides. A blank coverage keeps -1
    // as its right edge, which the tests use to recognise that nothing was drawn.
    std::array<int, 4> box{w, h, -1, -1};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (coverage[size_t(y) * w + x] > 0.05f) {
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1),
                       std::max(box[3], y + 1)};
            }
    return box;
}

TEST(RealFonts, GlyphsAreDrawnWithinTheMeasuredRun) {
    auto fonts = dejavu();
    ASSERT_TRUE(fonts);
    const remote::FontAnswer f = fonts->font({"sans-serif", 24, 400, false});
    DisplayRecord text(DisplayRecordKind::Text);
    text.font = f.handle;
    text.text = "Hamburgefonts";
    // Starts at a fraction of a pixel, so that measuring and drawing must agree on more than whole
    // positions.
    text.value0 = 10.25f;
    text.value1 = 40;
    const int w = 240, h = 60;
    const float advance = fonts->width(f.handle, text.text);
    struct Case {
        document::Matrix transform;
        // The shift the matrix makes, repeated as plain numbers for the expected box. It is in
        // whole pixels, so the glyphs meet the pixel grid in the same way and the box must move by
        // exactly 7 and -5.
        float dx, dy;
    } cases[] = {{document::kIdentity, 0, 0}, {{1, 0, 0, 1, 7, -5}, 7, -5}};
    std::array<int, 4> first{};
    for (const Case& c : cases) {
        std::vector<float> coverage(size_t(w) * h, 0);
        fonts->paint(text, c.transform, coverage, w, h);
        const std::array<int, 4> box = ink_box(coverage, w, h);
        ASSERT_LT(box[0], box[2]) << "no ink";
        // The margins of 1 and 2 px allow for int() dropping the fraction and for soft edges that
        // spill into the next pixel.
        EXPECT_GE(box[0], int(text.value0 + c.dx) - 1);
        EXPECT_LE(box[2], int(text.value0 + c.dx + advance) + 2);
        EXPECT_GE(box[1], int(text.value1 + c.dy - f.metrics.ascent) - 1);
        EXPECT_LE(box[3], int(text.value1 + c.dy + f.metrics.descent) + 2);
        // Most of the run is covered: the glyphs reach across it.
        EXPECT_GT(box[2] - box[0], int(advance * 0.9f));
        // Anti-aliased: partly covered pixels along the edges.
        EXPECT_TRUE(std::any_of(coverage.begin(), coverage.end(),
                                [](float v) { return v > 0.1f && v < 0.9f; }));
        // Relies on the identity case coming first in the table: it stores the box with which the
        // moved one is compared.
        if (c.dx == 0)
            first = box;
        else
            EXPECT_EQ((std::array<int, 4>{first[0] + 7, first[1] - 5, first[2] + 7, first[3] - 5}),
                      box);
    }
    // An unknown font and a coverage too small for the size draw nothing.
    std::vector<float> coverage(size_t(w) * h, 0);
    text.font = 999;
    fonts->paint(text, document::kIdentity, coverage, w, h);
    EXPECT_EQ(ink_box(coverage, w, h)[2], -1);
    text.font = f.handle;
    // Ten values where 240 * 60 = 14,400 are needed: the call must return without writing beyond
    // them.
    std::vector<float> small(10, 0);
    fonts->paint(text, document::kIdentity, small, w, h);
}

TEST(RealFonts, ImagesDecodeFromDataUrlsAndAreKept) {
    auto fonts = dejavu();
    ASSERT_TRUE(fonts);
    Rgba8Image img;
    img.width = 3;
    img.height = 2;
    img.pixels.assign(24, 200);
    const std::string png = encode_png(img);
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string url = "data:image/png;base64,";
    // Base64 by hand: three bytes form a 24-bit number that is cut into four 6-bit digits. The
    // casts through uint8_t keep bytes above 127 from being sign-extended. The 3 × 2 picture's
    // file need not be a multiple of three long: one byte left over gives two digits and two "=",
    // two bytes give three digits and one "=".
    for (size_t i = 0; i < png.size(); i += 3) {
        const uint32_t n = uint32_t(uint8_t(png[i])) << 16 |
                           (i + 1 < png.size() ? uint32_t(uint8_t(png[i + 1])) << 8 : 0) |
                           (i + 2 < png.size() ? uint8_t(png[i + 2]) : 0);
        url += kDigits[n >> 18];
        url += kDigits[(n >> 12) & 63];
        url += i + 1 < png.size() ? kDigits[(n >> 6) & 63] : '=';
        url += i + 2 < png.size() ? kDigits[n & 63] : '=';
    }
    // The call with a URL decodes and stores the picture under the id; the call with the id alone
    // looks it up again.
    const ImageSize size = fonts->image(5, url);
    EXPECT_TRUE(size.decoded);
    EXPECT_EQ(size.width, 3);
    EXPECT_EQ(size.height, 2);
    ASSERT_NE(fonts->image(5), nullptr);
    EXPECT_EQ(fonts->image(5)->pixels, img.pixels);
    // A well-formed URL whose bytes are no image: the failure is reported and nothing is stored
    // under id 6.
    EXPECT_FALSE(fonts->image(6, "data:image/png;base64,AAAA").decoded);
    EXPECT_EQ(fonts->image(6), nullptr);
}

}  // namespace
}  // namespace record_raster
