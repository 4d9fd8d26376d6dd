#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "widget/document/drawing_container.h"
#include "widget/document/tests/scripted_client.h"

namespace document {
namespace {

using Edges = std::array<float, 4>;
Edges edges(const Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

// Client widths: one per byte, 3 for 'W' and 'm'. Metrics: ascent 10,
// descent 4.
struct PaintFixture : FontsFixture {
    uint64_t font_with(float letters, float words, uint32_t lines = 0, float size = 16,
                       vireolay::WebColor decoration = vireolay::WebColor::current()) {
        vireolay::FontDescription d = described("Inter", size);
        d.letter_spacing = letters;
        d.word_spacing = words;
        d.decoration_line = lines;
        d.decoration_color = decoration;
        return create(d).font;
    }
    std::vector<DisplayRecord> paint(std::string_view text, uint64_t font,
                                     Rect box = {10, 20, 0, 18},
                                     std::span<const float> underline_drops = {}) {
        container->handle().ops->paint_text(container->handle().self, {}, text, font,
                                            vireolay::WebColor::rgba(1, 2, 3, 4), box.x, box.y,
                                            box.width, box.height, underline_drops);
        return container->take_list();
    }
    // The records of a painted text other than its glyphs: its decorations.
    std::vector<DisplayRecord> decorations_of(std::string_view text, uint64_t font,
                                              Rect box = {10, 20, 0, 18},
                                              std::span<const float> underline_drops = {}) {
        std::vector<DisplayRecord> list = paint(text, font, box, underline_drops);
        std::erase_if(list,
                      [](const DisplayRecord& r) { return r.kind == DisplayRecordKind::Text; });
        return list;
    }
    std::vector<DisplayRecord> marker(uint32_t style, int32_t ordinal, uint64_t font,
                                      std::string_view image = {}) {
        vireolay::ListMarker m;
        m.image_url = image;
        m.box = {4, 6, 8, 10};
        m.font = font;
        m.list_style = style;
        m.ordinal = ordinal;
        m.color = vireolay::WebColor::rgba(9, 8, 7, 255);
        container->handle().ops->paint_list_marker(container->handle().self, {}, m);
        return container->take_list();
    }
};

TEST_F(PaintFixture, PlainTextIsOneRecordOnTheBaseline) {
    const std::vector<DisplayRecord> list = paint(std::string_view("mW\0tail", 7), font_with(0, 0));
    ASSERT_EQ(list.size(), 1u);
    const DisplayRecord& r = list[0];
    EXPECT_EQ(r.kind, DisplayRecordKind::Text);
    EXPECT_EQ(r.text, "mW");                           // stops at the NUL
    EXPECT_EQ(edges(r.rect), (Edges{10, 20, 6, 18}));  // measured when the box has no width
    EXPECT_EQ(r.value0, 10.0f);
    EXPECT_EQ(r.value1, 20 + 18 - 4.0f);
    EXPECT_EQ(r.font, 100u);
    EXPECT_EQ(r.color, (Rgba{1, 2, 3, 4}));

    EXPECT_EQ(paint("abc", font_with(0, 0), {0, 0, 50, 10})[0].rect.width, 50.0f);
}

TEST_F(PaintFixture, NothingIsDrawnWithoutAHandleTextOrDrawing) {
    EXPECT_TRUE(paint("abc", 0).empty());
    EXPECT_TRUE(paint("", font_with(0, 0, 1)).empty());
    container->drawing_suppressed = 1;
    EXPECT_TRUE(paint("abc", font_with(0, 0, 1)).empty());
    EXPECT_TRUE(marker(2, 1, 0).empty());
}

TEST_F(PaintFixture, LetterSpacingPlacesEachCharacter) {
    const std::vector<DisplayRecord> list = paint("mae\xCC\x81", font_with(1, 0));
    ASSERT_EQ(list.size(), 3u);
    const float pens[] = {10, 10 + 3 + 1, 10 + 3 + 1 + 1 + 1};
    const char* texts[] = {"m", "a", "e\xCC\x81"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].value0, pens[i]) << i;
        EXPECT_EQ(list[i].rect.x, pens[i]) << i;
        EXPECT_EQ(list[i].text, texts[i]) << i;
    }
    EXPECT_EQ(list[2].rect.width, 3 + 1.0f);
}

TEST_F(PaintFixture, WordSpacingSkipsTheSpacesButAdvancesByThem) {
    const std::vector<DisplayRecord> list = paint(
        "m a\xC2\xA0"
        "bb",
        font_with(0, 5));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].text, "m");
    EXPECT_EQ(list[1].text, "a");
    EXPECT_EQ(list[1].value0, 10 + 3 + (1 + 5.0f));
    EXPECT_EQ(list[2].text, "bb");
    EXPECT_EQ(list[2].value0, 10 + 3 + 6 + 1 + (2 + 5.0f));
    // Without a space the text stays whole.
    EXPECT_EQ(paint("ab\tc", font_with(0, 5)).size(), 1u);
}

// Under and over lines lie beneath the glyphs, line-throughs over them.
TEST_F(PaintFixture, LinesLieBeneathTheTextAndLineThroughsOverIt) {
    const uint64_t font = font_with(0, 0, 1 | 2 | 4, 28, vireolay::WebColor::rgba(200, 0, 0));
    const std::vector<DisplayRecord> list = paint("abcd", font, {10, 20, 40, 18});
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[2].kind, DisplayRecordKind::Text);
    // The baseline at 34 puts the text's top at 24; 2.8 px lines drawn 2 px.
    const float t = 2;
    const float ys[] = {24 + 10 + 2, 24 - t, 0, 29};  // under, over, the text, through
    for (size_t i : {0, 1, 3}) {
        EXPECT_EQ(list[i].kind, DisplayRecordKind::FillRect) << i;
        EXPECT_FLOAT_EQ(list[i].rect.y, ys[i]) << i;
        EXPECT_EQ(list[i].rect.x, 10.0f) << i;
        EXPECT_EQ(list[i].rect.width, 40.0f) << i;
        EXPECT_EQ(list[i].rect.height, t) << i;
        EXPECT_EQ(list[i].color, (Rgba{200, 0, 0, 255})) << i;
    }
}

// Lines as the reference browser draws them with the test font (ascent
// 0.8 em), read from its screenshots; 0 where a case shows no such line.
TEST(DecorationLines, SitOnWholePixelsAsTheBrowserDrawsThem) {
    const struct {
        float size, top, thickness;  // thickness 0: auto
        float drawn, underline, line_through, overline;
    } cases[] = {
        {12, 4, 0, 1, 15, 10, 3},   {14, 190, 0, 1, 202, 197, 0}, {16, 30, 0, 1, 44, 38, 29},
        {18, 10, 0, 1, 25, 18, 0},  {20, 10, 0, 2, 27, 0, 0},     {20, 40, 0, 2, 0, 50, 0},
        {20, 70, 0, 2, 0, 0, 68},   {21, 50, 0, 2, 69, 60, 0},    {24, 90, 0, 2, 111, 101, 0},
        {25, 60, 0, 2, 82, 72, 58}, {32, 109, 0, 3, 137, 0, 106}, {35, 130, 0, 3, 160, 147, 0},
        {20, 160, 5, 5, 179, 0, 0}, {20, 160, 3, 3, 0, 0, 157},
    };
    for (const auto& c : cases) {
        const DecorationLines lines =
            decoration_lines(c.top, c.size * 0.8f, c.size, c.thickness, c.size * 0.8f);
        const std::string name = std::to_string(c.size) + " px at " + std::to_string(c.top);
        EXPECT_EQ(lines.thickness, c.drawn) << name;
        if (c.underline != 0) {
            EXPECT_EQ(lines.underline, c.underline) << name;
        }
        if (c.line_through != 0) {
            EXPECT_EQ(lines.line_through, c.line_through) << name;
        }
        if (c.overline != 0) {
            EXPECT_EQ(lines.overline, c.overline) << name;
        }
    }
}

// A given text-underline-offset puts the underline's top that far below
// the baseline (the browser's screenshots, the test font's ascent 0.8 em):
// lengths, em and percentages alike, and above it when negative.
TEST(DecorationLines, GivenUnderlineOffsetsHoldTheUnderlineThatFarBelowTheBaseline) {
    const struct {
        float size, top, offset, underline;
    } cases[] = {
        {16, 4, 5, 22}, {20, 38, 8, 62}, {24, 106, 6, 131}, {16, 74, -2, 85}, {16, 184, 6, 203},
    };
    for (const auto& c : cases) {
        const DecorationLines lines =
            decoration_lines(c.top, c.size * 0.8f, c.size, 5, c.size * 0.8f, c.offset);
        EXPECT_EQ(lines.underline, c.underline) << c.size << " px at " << c.top;
        // The other lines stay where an auto offset leaves them.
        const DecorationLines plain =
            decoration_lines(c.top, c.size * 0.8f, c.size, 5, c.size * 0.8f);
        EXPECT_EQ(lines.overline, plain.overline);
        EXPECT_EQ(lines.line_through, plain.line_through);
    }
}

// The styles as the reference browser draws them with the test font: a
// 20 px font (lines 2 px) over 40 px from x 10, the text's top at 24, so
// the solid underline's top is 35, the line-through's 30 (29.67 before
// whole pixels) and the overline's 22.
TEST_F(PaintFixture, DecorationStylesDrawTheirShapesWhereTheSolidLineWouldBe) {
    auto styled = [&](uint32_t lines, uint32_t style, float size = 20) {
        vireolay::FontDescription d = described("Inter", size);
        d.decoration_line = lines;
        d.decoration_style = style;
        return decorations_of("abcd", create(d).font, {10, 20, 40, 18});
    };
    // Double: the solid line and one a thickness and a pixel away from the
    // text (below a line-through).
    const struct {
        uint32_t line;
        float first, second;
    } doubles[] = {{1, 35, 38}, {4, 30, 33}, {2, 22, 19}};
    for (const auto& c : doubles) {
        const std::vector<DisplayRecord> list = styled(c.line, decoration_style::kDouble);
        ASSERT_EQ(list.size(), 2u) << c.line;
        EXPECT_EQ(edges(list[0].rect), (Edges{10, c.first, 40, 2})) << c.line;
        EXPECT_EQ(edges(list[1].rect), (Edges{10, c.second, 40, 2})) << c.line;
    }

    // Dotted and dashed: one stroke through the middle of the solid line's
    // pixels with the pattern of a 2 px border; a 16 px font's 1.6 px line
    // is centred where a 2 px one would sit on whole pixels (its solid
    // line: 1 px at 35).
    const struct {
        uint32_t style;
        float size, y, width;
        std::vector<float> dash;
        uint32_t cap;
    } strokes[] = {
        {decoration_style::kDotted, 20, 36, 2, {2, 2}, 0},
        {decoration_style::kDashed, 20, 36, 2, {6, 16.0f / 3}, 0},
        {decoration_style::kDotted, 16, 35, 1.6f, {2, 2}, 0},
        {decoration_style::kDotted, 40, 0, 4, {}, 1},  // round dots: below
    };
    for (const auto& c : strokes) {
        const std::vector<DisplayRecord> list = styled(1, c.style, c.size);
        ASSERT_EQ(list.size(), 1u) << c.style << " " << c.size;
        ASSERT_EQ(list[0].kind, DisplayRecordKind::Shape);
        const PathShape& line = *list[0].shape;
        EXPECT_EQ(line.stroke, 1u);
        EXPECT_FLOAT_EQ(line.stroke_width, c.width) << c.size;
        EXPECT_EQ(line.line_cap, c.cap) << c.size;
        if (c.cap != 0) {
            // Dots fitted to the length, their centres half a dot in.
            ASSERT_EQ(line.dash.size(), 2u);
            EXPECT_EQ(line.dash[0], 0.0f);
            EXPECT_EQ(line.points[0], 12.0f);
            EXPECT_EQ(line.points[2], 48.0f);
            continue;
        }
        EXPECT_EQ(line.points, (std::vector<float>{10, c.y, 50, c.y})) << c.size;
        ASSERT_EQ(line.dash.size(), 2u);
        EXPECT_FLOAT_EQ(line.dash[0], c.dash[0]) << c.size;
        EXPECT_FLOAT_EQ(line.dash[1], c.dash[1]) << c.size;
    }

    // Wavy: cubic half waves of period 11 for a 2 px line, starting
    // downwards at x 10, cut at the line's end by a clip of their own;
    // an underline's wave sits on its double's second line.
    const struct {
        uint32_t line;
        float centre;
    } waves[] = {{1, 38.5f}, {4, 30.5f}, {2, 19.5f}};
    for (const auto& c : waves) {
        const std::vector<DisplayRecord> list = styled(c.line, decoration_style::kWavy);
        ASSERT_EQ(list.size(), 3u) << c.line;
        EXPECT_EQ(list[0].kind, DisplayRecordKind::PushClip);
        EXPECT_FLOAT_EQ(list[0].rect.x, 10);
        EXPECT_FLOAT_EQ(list[0].rect.width, 40);
        EXPECT_EQ(list[2].kind, DisplayRecordKind::PopClip);
        const PathShape& wave = *list[1].shape;
        ASSERT_EQ(wave.verbs.size(), 1u + 8u) << c.line;  // 40 / 5.5 half waves
        EXPECT_EQ(wave.verbs[1], path_verb::kCubic);
        EXPECT_EQ(wave.points[0], 10.0f);
        EXPECT_FLOAT_EQ(wave.points[1], c.centre) << c.line;
        EXPECT_FLOAT_EQ(wave.points[3], c.centre + 8.0f / 3) << c.line;  // peaks 2 px down
        EXPECT_FLOAT_EQ(wave.points[6], 15.5f);                          // half a period on
        EXPECT_FLOAT_EQ(wave.points[9], c.centre - 8.0f / 3) << c.line;  // then up
        EXPECT_FLOAT_EQ(wave.stroke_width, 2);
    }
    // Solid, and a style the container does not know, stay one rectangle.
    EXPECT_EQ(styled(1, decoration_style::kSolid)[0].kind, DisplayRecordKind::FillRect);
    EXPECT_EQ(styled(1, 9)[0].kind, DisplayRecordKind::FillRect);
}

// Each decorating box's lines in its own look, outermost first, the text's
// own last; lines of the same kind from two boxes are both drawn.
TEST_F(PaintFixture, EachDecoratingBoxDrawsItsLinesInItsLook) {
    vireolay::FontDescription d = described("Inter", 20);
    d.decoration_line = 1 | 2 | 4;
    d.declared_decoration_line = 1;
    d.decoration_style = decoration_style::kDotted;
    d.decoration_color = vireolay::WebColor::rgba(0, 0, 200);
    const vireolay::WebColor red = vireolay::WebColor::rgba(200, 0, 0);
    const vireolay::WebColor green = vireolay::WebColor::rgba(0, 200, 0);
    d.inherited_decorations = {{3, 1 | 4, decoration_style::kDouble, red},
                               {0, 2, decoration_style::kSolid, green}};
    const std::vector<DisplayRecord> list = paint("abcd", create(d).font, {10, 20, 40, 18});
    ASSERT_EQ(list.size(), 7u);
    // The outer box's underline: two 3 px lines in red, the second 4 px below.
    EXPECT_EQ(edges(list[0].rect), (Edges{10, 36, 40, 3}));
    EXPECT_EQ(edges(list[1].rect), (Edges{10, 40, 40, 3}));
    EXPECT_EQ(list[1].color, (Rgba{200, 0, 0, 255}));
    // The inner box's overline in green, then the text's own dotted
    // underline in blue, then the glyphs.
    EXPECT_EQ(edges(list[2].rect), (Edges{10, 22, 40, 2}));
    EXPECT_EQ(list[2].color, (Rgba{0, 200, 0, 255}));
    ASSERT_EQ(list[3].kind, DisplayRecordKind::Shape);
    EXPECT_EQ(list[3].shape->stroke_color, (Rgba{0, 0, 200, 255}));
    EXPECT_EQ(list[3].shape->dash, (std::vector<float>{2, 2}));
    EXPECT_EQ(list[4].kind, DisplayRecordKind::Text);
    // Over it the outer box's double line-through.
    EXPECT_EQ(list[5].color, (Rgba{200, 0, 0, 255}));
    EXPECT_EQ(list[6].color, (Rgba{200, 0, 0, 255}));
    EXPECT_GT(list[5].rect.y, 22.0f);
    EXPECT_LT(list[6].rect.y, 36.0f);
    // Lines an entry holds that the text does not draw are left out.
    d.decoration_line = 1;
    d.declared_decoration_line = 0;
    EXPECT_EQ(decorations_of("abcd", create(d).font, {10, 20, 40, 18}).size(), 2u);
}

// A text of another size than its decorating box draws the box's lines in
// the box's thickness, the line-through the box's offset below the text's
// top; a line without the box's size takes the text's own. The 40 px text
// stands on 34 with its top at 24.
TEST_F(PaintFixture, LinesKeepTheThicknessAndOffsetsOfTheirDecoratingBox) {
    const struct {
        float box_size, box_ascent;
        float thickness, underline, overline, line_through;
    } cases[] = {
        {16, 12, 1, 35, 23, 31},  // 16 / 10 drawn 1 px; 12 * 2 / 3 - 0.8 below the top
        {0, 0, 4, 36, 20, 29},    // 40 / 10; 10 * 2 / 3 - 2 below the top
    };
    for (const auto& c : cases) {
        vireolay::FontDescription d = described("Inter", 40);
        d.decoration_line = 1 | 2 | 4;
        d.inherited_decorations = {{0, 1 | 2 | 4, decoration_style::kSolid,
                                    vireolay::WebColor::rgba(200, 0, 0), c.box_size, c.box_ascent}};
        const std::vector<DisplayRecord> list =
            decorations_of("abcd", create(d).font, {10, 20, 40, 18});
        ASSERT_EQ(list.size(), 3u) << c.box_size;
        const float ys[] = {c.underline, c.overline, c.line_through};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(list[i].rect.y, ys[i]) << c.box_size << " line " << i;
            EXPECT_EQ(list[i].rect.height, c.thickness) << c.box_size << " line " << i;
        }
    }
}

// A text that vertical alignment or a relative offset moved off its
// decorating box's baseline keeps that box's underline at the box's
// baseline; over lines and line-throughs go with the text. The drops follow
// the style's decorations (the ancestors', then the text's own), also past
// an entry the handle leaves out. The 20 px text stands on 34.
TEST_F(PaintFixture, AnUnderlineKeepsToItsBoxsBaselineWhereTheTextMoved) {
    const vireolay::WebColor red = vireolay::WebColor::rgba(200, 0, 0);
    const vireolay::WebColor green = vireolay::WebColor::rgba(0, 200, 0);
    const struct {
        std::vector<float> drops;
        float red_under, own_under;
    } cases[] = {
        {{}, 35, 35},
        {{6, 6, 6, 6}, 29, 29},     // the text 6 px below both boxes
        {{6, 0, 0, 0}, 29, 35},     // below the outer box, on its own
        {{-3, 0, 0, 4}, 38, 31},    // above the outer box, below its own
        {{2.5f, 0, 0, 0}, 33, 35},  // on whole pixels from the box's baseline
        {{6}, 29, 35},              // entries past the list count as 0
        {{NAN, 0, 0, INFINITY}, 35, 35},
    };
    for (const auto& c : cases) {
        vireolay::FontDescription d = described("Inter", 20);
        d.decoration_line = 1 | 2 | 4;
        d.declared_decoration_line = 1;
        d.decoration_color = vireolay::WebColor::rgba(0, 0, 200);
        d.inherited_decorations = {{0, 1 | 4, decoration_style::kSolid, red},
                                   {0, 8, decoration_style::kSolid, green},  // none drawn
                                   {0, 2, decoration_style::kSolid, green}};
        const std::vector<DisplayRecord> list =
            decorations_of("abcd", create(d).font, {10, 20, 40, 18}, c.drops);
        ASSERT_EQ(list.size(), 4u);
        EXPECT_EQ(list[0].color, (Rgba{200, 0, 0, 255}));
        EXPECT_EQ(list[0].rect.y, c.red_under) << c.drops.size() << " " << c.red_under;
        EXPECT_EQ(list[1].color, (Rgba{0, 200, 0, 255}));
        EXPECT_EQ(list[1].rect.y, 22.0f);
        EXPECT_EQ(list[2].color, (Rgba{0, 0, 200, 255}));
        EXPECT_EQ(list[2].rect.y, c.own_under) << c.drops.size() << " " << c.own_under;
        EXPECT_EQ(list[3].color, (Rgba{200, 0, 0, 255}));
        EXPECT_EQ(list[3].rect.y, 30.0f);
    }
}

TEST_F(PaintFixture, AWaveTooLongToDrawIsASolidLine) {
    vireolay::FontDescription d = described("Inter", 20);
    d.decoration_line = 1;
    d.decoration_style = decoration_style::kWavy;
    const uint64_t font = create(d).font;
    const std::vector<DisplayRecord> list = decorations_of("abcd", font, {0, 20, 5.0e6f, 18});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, DisplayRecordKind::FillRect);
    EXPECT_EQ(paint("abcd", font, {0, 20, 20000, 18}).size(), 4u);  // 3,637 half waves
}

TEST_F(PaintFixture, DecorationOfAnUnsizedBoxIsMeasuredAgainWithoutSpacing) {
    client->metrics.descent = 2;
    const uint64_t font = font_with(2, 0, 1, 7);
    paint("ab", font);  // caches "ab"
    client->measured.clear();
    const std::vector<DisplayRecord> list = paint("ab", font);
    ASSERT_EQ(list.size(), 3u);
    const DisplayRecord& line = list[0];
    EXPECT_EQ(client->measured, (std::vector<std::string>{"ab"}));
    EXPECT_EQ(line.rect.width, 2.0f);           // the client's width, no spacing
    EXPECT_EQ(line.rect.height, 1.0f);          // 7 / 10 raised to 1
    EXPECT_EQ(line.rect.y, 38 - 2 + 1.0f);      // 1 px under the baseline
    EXPECT_EQ(line.color, (Rgba{1, 2, 3, 4}));  // current colour: the text's
}

TEST_F(PaintFixture, MarkerTexts) {
    const uint64_t font = font_with(0, 0);
    const struct {
        uint32_t style;
        int32_t ordinal;
        const char* text;
    } cases[] = {
        {16, 28, "ab."},  {16, 0, "0."},       {18, 1, "a."},          {20, 27, "AA."},
        {21, -2, "-2."},  {9, 7, "07."},       {9, -3, "0-3."},        {9, 10, "10."},
        {19, 14, "xiv."}, {22, 4000, "4000."}, {22, 1994, "MCMXCIV."}, {8, -12, "-12."},
        {17, 2, "2."},    {6, 3, "3."},        {13, 5, "5."},
    };
    for (const auto& c : cases) {
        const std::vector<DisplayRecord> list = marker(c.style, c.ordinal, font);
        ASSERT_EQ(list.size(), 1u) << c.style;
        EXPECT_EQ(list[0].kind, DisplayRecordKind::Text);
        EXPECT_EQ(list[0].text, c.text) << c.style << " " << c.ordinal;
        EXPECT_EQ(edges(list[0].rect), (Edges{4, 6, 8, 10}));
        EXPECT_EQ(list[0].value0, 4.0f);
        EXPECT_EQ(list[0].value1, 6 + 10 - 4.0f);
        EXPECT_EQ(list[0].font, 100u);
        EXPECT_EQ(list[0].color, (Rgba{9, 8, 7, 255}));
    }
    EXPECT_TRUE(marker(8, 3, 0).empty());
}

TEST_F(PaintFixture, ShapeMarkersNeedNoFont) {
    const uint64_t font = font_with(0, 0);
    EXPECT_TRUE(marker(0, 1, font).empty());
    const struct {
        uint32_t style;
        DisplayRecordKind kind;
        float line_width;
    } cases[] = {
        {1, DisplayRecordKind::StrokeEllipse, 1},
        {2, DisplayRecordKind::FillEllipse, 0},
        {3, DisplayRecordKind::FillRect, 0},
    };
    for (const auto& c : cases) {
        const std::vector<DisplayRecord> list = marker(c.style, 1, 0);
        ASSERT_EQ(list.size(), 1u) << c.style;
        EXPECT_EQ(list[0].kind, c.kind) << c.style;
        EXPECT_EQ(edges(list[0].rect), (Edges{4, 6, 8, 10})) << c.style;
        EXPECT_EQ(list[0].color, (Rgba{9, 8, 7, 255})) << c.style;
        EXPECT_EQ(list[0].line_width, c.line_width) << c.style;
    }
}

TEST_F(PaintFixture, MarkerImagesTakeTheShapesPlace) {
    const std::string png = "data:image/png;base64,iVBORw0KGgo=";
    const std::string svg = "data:image/svg+xml,<svg/>";
    const std::string refused = "https://example.com/dot.png";
    for (const std::string& source : {png, svg, refused})
        container->handle().ops->load_image(container->handle().self, source, nullptr, false);
    const struct {
        const char* name;
        std::string url;
        uint32_t style;
        DisplayRecordKind first;
    } cases[] = {
        {"a decoded image", png, 2, DisplayRecordKind::Image},
        {"an image with list style none", png, 0, DisplayRecordKind::Image},
        {"an svg image: the placeholder", svg, 2, DisplayRecordKind::PushClip},
        {"a refused source: the disc", refused, 2, DisplayRecordKind::FillEllipse},
        {"a source never announced: the square", "data:image/png;base64,AA", 3,
         DisplayRecordKind::FillRect},
    };
    for (const auto& c : cases) {
        const std::vector<DisplayRecord> list = marker(c.style, 1, 0, c.url);
        ASSERT_FALSE(list.empty()) << c.name;
        EXPECT_EQ(list[0].kind, c.first) << c.name;
        if (c.first == DisplayRecordKind::Image) {
            ASSERT_EQ(list.size(), 1u) << c.name;
            EXPECT_EQ(list[0].image_id, 1u) << c.name;
            EXPECT_EQ(edges(list[0].rect), (Edges{4, 6, 8, 10})) << c.name;
            EXPECT_EQ(edges(list[0].clip), (Edges{4, 6, 8, 10})) << c.name;
        }
    }
}

TEST_F(PaintFixture, DisclosureMarkersAreFilledTriangles) {
    // s = 24, cx = 4 + 7.2, cy = 11.
    const struct {
        uint32_t style;
        std::vector<float> points;
    } cases[] = {
        {4, {11.2f - 6, 11 - 4.8f, 11.2f + 6, 11 - 4.8f, 11.2f, 11 + 6}},
        {5, {11.2f - 4.8f, 11 - 6, 11.2f + 6, 11, 11.2f - 4.8f, 11 + 6}},
    };
    for (const auto& c : cases) {
        const std::vector<DisplayRecord> list = marker(c.style, 1, 0);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].kind, DisplayRecordKind::Shape);
        EXPECT_EQ(edges(list[0].rect), (Edges{4, 6, 8, 10}));
        ASSERT_TRUE(list[0].shape);
        const PathShape& shape = *list[0].shape;
        EXPECT_EQ(shape.verbs, (std::vector<uint8_t>{path_verb::kMove, path_verb::kLine,
                                                     path_verb::kLine, path_verb::kClose}));
        ASSERT_EQ(shape.points.size(), 6u);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(shape.points[i], c.points[i]) << c.style << " " << i;
        EXPECT_EQ(shape.fill, 1);
        EXPECT_EQ(shape.stroke, 0);
        EXPECT_EQ(shape.fill_color, (Rgba{9, 8, 7, 255}));
    }
}

}  // namespace
}  // namespace document
