#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "widget/document/drawing_container.h"

namespace {

using document::DisplayRecord;
using document::DisplayRecordKind;
using document::DrawingContainer;
using document::Rgba;
using vireolay::BackgroundPaint;
using vireolay::BorderSet;
using vireolay::BorderSide;
using vireolay::CornerRadii;
using vireolay::Rect;
using vireolay::WebColor;
using Kind = DisplayRecordKind;

CornerRadii all_radii(float r) {
    return CornerRadii{r, r, r, r, r, r, r, r};
}

std::string text(const Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

std::vector<Kind> kinds(const std::vector<DisplayRecord>& list) {
    std::vector<Kind> out;
    for (const auto& r : list) out.push_back(r.kind);
    return out;
}

class Decorations : public ::testing::Test {
  protected:
    DrawingContainer container;
    vireolay::DocumentContainer h = container.handle();

    size_t clip_depth() { return container.display.borrow()->clip_stack.size(); }

    std::vector<DisplayRecord> borders(const BorderSet& set, Rect box = {0, 0, 30, 30}) {
        h.ops->draw_borders(h.self, {}, set, box, 0);
        EXPECT_EQ(clip_depth(), 0u);
        return container.take_list();
    }
};

TEST_F(Decorations, BackgroundColour) {
    container.viewport = {320, 1, 200};
    BackgroundPaint layer;
    layer.border_box = {5, 6, 50, 60};
    layer.clip_box = {7, 8, 10, 10};
    layer.radii = all_radii(3);
    h.ops->fill_background_color(h.self, {}, layer, WebColor::rgba(1, 2, 3, 0));
    EXPECT_TRUE(container.take_list().empty());

    layer.clip_box = layer.border_box;
    h.ops->fill_background_color(h.self, {}, layer, WebColor::rgba(1, 2, 3, 4));
    auto list = container.take_list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, Kind::FillRect);
    EXPECT_EQ(list[0].rect.width, 50);
    EXPECT_EQ(list[0].radii, all_radii(3));
    EXPECT_EQ(list[0].clip.x, 5);
    EXPECT_EQ(list[0].clipped, 1);
    EXPECT_EQ(list[0].color, (Rgba{1, 2, 3, 4}));

    layer.is_root = 1;
    h.ops->fill_background_color(h.self, {}, layer, WebColor::rgba(1, 2, 3, 4));
    list = container.take_list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].rect.x, 0);
    EXPECT_EQ(list[0].rect.width, 320);
    EXPECT_EQ(list[0].rect.height, 200);
    EXPECT_EQ(list[0].clipped, 0);
    EXPECT_EQ(list[0].radii, CornerRadii{});
}

// Clipped inside its border box, a rounded box's colour takes the curve of
// the clip box's own edge: the radii less the edges between the two.
TEST_F(Decorations, AnInnerClipTakesTheCurveOfItsOwnEdge) {
    struct Case {
        const char* name;
        Rect clip;
        CornerRadii radii;
        Rect rect;
        CornerRadii out;
    };
    const Case cases[] = {
        {"the padding box of 4 px borders",
         {14, 24, 92, 52},
         all_radii(20),
         {14, 24, 92, 52},
         all_radii(16)},
        {"edges of different widths",
         {12, 22, 88, 54},
         CornerRadii{20, 20, 0, 0, 30, 6, 1, 1},
         {12, 22, 88, 54},
         CornerRadii{18, 18, 0, 0, 20, 2, 0, 0}},
        {"the border box itself",
         {10, 20, 100, 60},
         all_radii(20),
         {10, 20, 100, 60},
         all_radii(20)},
        {"square corners keep the border box",
         {14, 24, 92, 52},
         CornerRadii{},
         {10, 20, 100, 60},
         CornerRadii{}},
        {"a clip beyond the box", {0, 0, 300, 300}, all_radii(8), {10, 20, 100, 60}, all_radii(8)},
    };
    for (const Case& c : cases) {
        BackgroundPaint layer;
        layer.border_box = {10, 20, 100, 60};
        layer.clip_box = c.clip;
        layer.radii = c.radii;
        h.ops->fill_background_color(h.self, {}, layer, WebColor::rgba(9, 9, 9));
        const auto list = container.take_list();
        ASSERT_EQ(list.size(), 1u) << c.name;
        EXPECT_EQ(text(list[0].rect), text(c.rect)) << c.name;
        EXPECT_EQ(list[0].radii, c.out) << c.name;
        EXPECT_EQ(text(list[0].clip), text(c.clip)) << c.name;
    }
}

TEST_F(Decorations, GradientsCarryGeometryAndStops) {
    BackgroundPaint layer;
    layer.border_box = {0, 0, 100, 50};
    const vireolay::GradientStopArg stops[] = {{0, WebColor::rgba(255, 0, 0)},
                                               {0.75f, WebColor::rgba(0, 0, 255, 9)}};
    const vireolay::GradientArgs g{stops, {1, 2, 3, 4}};
    h.ops->fill_linear_gradient(h.self, {}, layer, g);
    h.ops->fill_radial_gradient(h.self, {}, layer, g);
    h.ops->fill_conic_gradient(h.self, {}, layer, g);
    const auto list = container.take_list();
    EXPECT_EQ(kinds(list),
              (std::vector<Kind>{Kind::LinearGradient, Kind::RadialGradient, Kind::ConicGradient}));
    EXPECT_EQ(list[1].geometry, (std::array<float, 4>{1, 2, 3, 4}));
    ASSERT_EQ(list[2].stops.size(), 2u);
    EXPECT_EQ(list[2].stops[1], (document::GradientStop{0.75f, 0, 0, 255, 9}));
    EXPECT_EQ(list[0].clipped, 1);
}

struct TileCase {
    const char* name;
    Rect tile;
    uint32_t repeat;
    size_t records;
    Rect first;
};

class BackgroundTiles : public Decorations, public ::testing::WithParamInterface<TileCase> {};

TEST_P(BackgroundTiles, CoverTheClip) {
    const TileCase& c = GetParam();
    container.images.borrow_mut()->emplace("img", document::ImageEntry{4, 0, 10, 10, 0});
    BackgroundPaint layer;
    layer.border_box = {0, 0, 100, 100};
    layer.clip_box = {0, 0, 100, 100};
    layer.image_rect = c.tile;
    layer.repeat = c.repeat;
    h.ops->draw_background_image(h.self, {}, layer, "img", "");
    const auto list = container.take_list();
    ASSERT_EQ(list.size(), c.records);
    EXPECT_EQ(list[0].kind, Kind::Image);
    EXPECT_EQ(list[0].image_id, 4u);
    EXPECT_EQ(list[0].rect.x, c.first.x);
    EXPECT_EQ(list[0].rect.y, c.first.y);
    EXPECT_EQ(list[0].clipped, 1);
    // Row by row from the top, left to right within a row.
    for (size_t i = 1; i < list.size(); ++i) {
        const Rect& a = list[i - 1].rect;
        const Rect& b = list[i].rect;
        EXPECT_TRUE(b.y > a.y || (b.y == a.y && b.x == a.x + c.tile.width)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BackgroundTiles,
    ::testing::Values(
        TileCase{"Grid", {0, 0, 10, 10}, 0, 100, {0, 0, 10, 10}},
        TileCase{"OffsetGridStartsBeforeTheClip", {5, 5, 10, 10}, 0, 121, {-5, -5, 10, 10}},
        TileCase{"RepeatX", {0, 40, 10, 10}, 1, 10, {0, 40, 10, 10}},
        TileCase{"RepeatY", {40, 0, 10, 10}, 2, 10, {40, 0, 10, 10}},
        TileCase{"TooManyTiles", {0, 0, 1, 1}, 0, 1, {0, 0, 1, 1}},
        TileCase{"HalfPixelTile", {0, 0, 0.5f, 10}, 0, 1, {0, 0, 0.5f, 10}},
        TileCase{"NoRepeat", {20, 30, 10, 10}, 3, 1, {20, 30, 10, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

// Tiles wholly under an opaque border side are left out, so that a tile
// that fills the padding box is drawn alone: a 100 px border box with 8 px
// sides and an 84 px tile on the padding box.
struct HiddenTileCase {
    const char* name;
    Rect tile;
    std::array<float, 4> opaque;  // left, top, right, bottom
    CornerRadii radii;
    size_t images;
    Rect first;
};

class TilesUnderOpaqueSides : public Decorations,
                              public ::testing::WithParamInterface<HiddenTileCase> {};

TEST_P(TilesUnderOpaqueSides, AreLeftOut) {
    const HiddenTileCase& c = GetParam();
    container.images.borrow_mut()->emplace("img", document::ImageEntry{4, 0, 84, 84, 0});
    BackgroundPaint layer;
    layer.border_box = layer.clip_box = {0, 0, 100, 100};
    layer.image_rect = c.tile;
    layer.opaque_border = c.opaque;
    layer.radii = c.radii;
    h.ops->draw_background_image(h.self, {}, layer, "img", "");
    const auto list = container.take_list();
    std::vector<DisplayRecord> images;
    for (const auto& r : list) {
        if (r.kind == Kind::Image) images.push_back(r);
    }
    ASSERT_EQ(images.size(), c.images);
    EXPECT_EQ(images[0].rect.x, c.first.x);
    EXPECT_EQ(images[0].rect.y, c.first.y);
    // The clip stays the border box: the border is drawn over the rest.
    EXPECT_EQ(images[0].clip.width, 100);
    EXPECT_EQ(images[0].clip.height, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TilesUnderOpaqueSides,
    ::testing::Values(
        HiddenTileCase{"NoOpaqueSide", {8, 8, 84, 84}, {}, {}, 9, {-76, -76}},
        HiddenTileCase{"FourOpaqueSides", {8, 8, 84, 84}, {8, 8, 8, 8}, {}, 1, {8, 8}},
        HiddenTileCase{"ASeeThroughLeftSide", {8, 8, 84, 84}, {0, 8, 8, 8}, {}, 2, {-76, 8}},
        HiddenTileCase{"RoundedCorners", {8, 8, 84, 84}, {8, 8, 8, 8}, all_radii(10), 1, {8, 8}},
        HiddenTileCase{
            "SmallTilesMeetingThePaddingBox", {8, 8, 10, 10}, {8, 8, 8, 8}, {}, 81, {8, 8}},
        HiddenTileCase{"NarrowerOpaqueSides", {8, 8, 84, 84}, {4, 4, 4, 4}, {}, 9, {-76, -76}}),
    [](const auto& info) { return std::string(info.param.name); });

// A gradient is tiled as an image of its tile's size: each copy's points
// move with its tile, and a gradient that does not repeat fills its tile
// alone.
TEST_F(Decorations, GradientsAreTiledLikeImages) {
    const vireolay::GradientStopArg stops[] = {{0, WebColor::rgba(255, 0, 0)},
                                               {1, WebColor::rgba(0, 0, 255)}};
    struct Case {
        const char* what;
        uint32_t repeat;
        size_t records;
        Rect first;
        std::array<float, 4> second;  // the second tile's geometry per kind
    };
    const Case cases[] = {
        {"repeat from before the clip", 0, 16, {-5, -5, 10, 10}, {}},
        {"repeat-x", 1, 4, {-5, 5, 10, 10}, {}},
        {"no-repeat", 3, 1, {5, 5, 10, 10}, {}},
    };
    for (const Case& c : cases) {
        for (const Kind kind : {Kind::LinearGradient, Kind::RadialGradient, Kind::ConicGradient}) {
            BackgroundPaint layer;
            layer.border_box = {0, 0, 30, 30};
            layer.clip_box = {0, 0, 30, 30};
            layer.image_rect = {5, 5, 10, 10};
            layer.repeat = c.repeat;
            const vireolay::GradientArgs g{stops, {5, 6, 15, 16}};
            if (kind == Kind::LinearGradient) h.ops->fill_linear_gradient(h.self, {}, layer, g);
            if (kind == Kind::RadialGradient) h.ops->fill_radial_gradient(h.self, {}, layer, g);
            if (kind == Kind::ConicGradient) h.ops->fill_conic_gradient(h.self, {}, layer, g);
            const auto list = container.take_list();
            ASSERT_EQ(list.size(), c.records) << c.what;
            EXPECT_EQ(list[0].kind, kind) << c.what;
            EXPECT_EQ(list[0].rect.x, c.first.x) << c.what;
            EXPECT_EQ(list[0].rect.y, c.first.y) << c.what;
            EXPECT_EQ(list[0].rect.width, 10) << c.what;
            EXPECT_EQ(list[0].clipped, 1) << c.what;
            EXPECT_EQ(list[0].radii, CornerRadii{}) << c.what;
            EXPECT_EQ(list[0].stops.size(), 2u) << c.what;
            // The first tile sits where the tile rectangle puts it, less
            // whole tiles.
            const float dx = list[0].rect.x - 5, dy = list[0].rect.y - 5;
            const bool linear = kind == Kind::LinearGradient;
            EXPECT_EQ(list[0].geometry, (std::array<float, 4>{5 + dx, 6 + dy, linear ? 15 + dx : 15,
                                                              linear ? 16 + dy : 16}))
                << c.what;
            if (list.size() > 1) {
                EXPECT_EQ(list[1].rect.x, list[0].rect.x + 10) << c.what;
                EXPECT_EQ(list[1].geometry[0], list[0].geometry[0] + 10) << c.what;
                EXPECT_EQ(list[1].geometry[2], list[0].geometry[2] + (linear ? 10 : 0)) << c.what;
            }
        }
    }
    // Too fine to copy: one record over the whole clip.
    BackgroundPaint layer;
    layer.border_box = layer.clip_box = {0, 0, 100, 100};
    layer.image_rect = {0, 0, 1, 1};
    h.ops->fill_linear_gradient(h.self, {}, layer, vireolay::GradientArgs{stops, {0, 0, 0, 1}});
    const auto list = container.take_list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].rect.width, 100);
}

TEST_F(Decorations, RoundedGradientTilesAreCutByOneClip) {
    const vireolay::GradientStopArg stops[] = {{0, WebColor::rgba(255, 0, 0)},
                                               {1, WebColor::rgba(0, 0, 255)}};
    BackgroundPaint layer;
    layer.border_box = layer.clip_box = {0, 0, 20, 20};
    layer.image_rect = {0, 0, 10, 10};
    layer.radii = all_radii(5);
    h.ops->fill_radial_gradient(h.self, {}, layer, vireolay::GradientArgs{stops, {5, 5, 5, 5}});
    const auto list = container.take_list();
    EXPECT_EQ(kinds(list),
              (std::vector<Kind>{Kind::PushClip, Kind::RadialGradient, Kind::RadialGradient,
                                 Kind::RadialGradient, Kind::RadialGradient, Kind::PopClip}));
    EXPECT_EQ(list[0].radii, all_radii(5));
    EXPECT_EQ(list[1].radii, CornerRadii{});
}

TEST_F(Decorations, AnImageIsClippedToTheBorderAndClipBoxes) {
    container.images.borrow_mut()->emplace("img", document::ImageEntry{0, 6, 10, 10, 0});
    BackgroundPaint layer;
    layer.border_box = {0, 0, 50, 50};
    layer.clip_box = {10, -10, 100, 30};
    layer.image_rect = {0, 0, 10, 10};
    layer.repeat = 3;
    h.ops->draw_background_image(h.self, {}, layer, "img", "");
    const auto list = container.take_list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].canvas_id, 6u);
    EXPECT_EQ(list[0].clip.x, 10);
    EXPECT_EQ(list[0].clip.y, 0);
    EXPECT_EQ(list[0].clip.width, 40);
    EXPECT_EQ(list[0].clip.height, 20);
}

// A rounded box cuts its image along the curve of the clip box's edge: an
// image in a content box 11 px inside a border box of 12 px corners keeps
// 1 px corners, and every tile of a repeated one is cut by the same curve
// rather than rounded by itself.
TEST_F(Decorations, RoundedCornersCutTheImageAlongTheClipBoxCurve) {
    container.images.borrow_mut()->emplace("img", document::ImageEntry{4, 0, 10, 10, 0});
    BackgroundPaint layer;
    layer.border_box = {0, 0, 60, 50};
    layer.clip_box = {11, 11, 38, 28};
    layer.radii = all_radii(12);
    layer.radii.bottom_right_x = 8;  // less than the edge: no curve left there
    layer.image_rect = {11, 11, 10, 10};
    layer.repeat = 0;
    h.ops->draw_background_image(h.self, {}, layer, "img", "");
    EXPECT_EQ(clip_depth(), 0u);
    const auto list = container.take_list();
    ASSERT_GE(list.size(), 3u);
    EXPECT_EQ(list.front().kind, Kind::PushClip);
    EXPECT_EQ(list.front().rect.x, 11);
    EXPECT_EQ(list.front().rect.width, 38);
    EXPECT_EQ(list.front().radii.top_left_x, 1);
    EXPECT_EQ(list.front().radii.top_left_y, 1);
    EXPECT_EQ(list.front().radii.bottom_right_x, 0);
    EXPECT_EQ(list.back().kind, Kind::PopClip);
    for (size_t i = 1; i + 1 < list.size(); ++i) {
        EXPECT_EQ(list[i].kind, Kind::Image) << i;
        EXPECT_TRUE(list[i].radii.all_zero()) << i;
    }
    // A square box draws its image without a clip of its own.
    layer.radii = {};
    h.ops->draw_background_image(h.self, {}, layer, "img", "");
    EXPECT_EQ(kinds(container.take_list()).front(), Kind::Image);
}

TEST_F(Decorations, MissingRefusedAndSvgSources) {
    container.images.borrow_mut()->emplace("refused", document::ImageEntry{});
    container.images.borrow_mut()->emplace("icon.svg", document::ImageEntry{0, 0, 10, 10, 1});
    BackgroundPaint layer;
    layer.border_box = {0, 0, 200, 200};
    layer.clip_box = {0, 0, 200, 200};
    layer.image_rect = {10, 20, 96, 48};
    h.ops->draw_background_image(h.self, {}, layer, "absent", "");
    h.ops->draw_background_image(h.self, {}, layer, "refused", "");
    EXPECT_TRUE(container.take_list().empty());

    h.ops->draw_background_image(h.self, {}, layer, "icon.svg", "");
    const auto list = container.take_list();
    EXPECT_EQ(kinds(list), (std::vector<Kind>{Kind::PushClip, Kind::FillRect, Kind::Shape,
                                              Kind::FillEllipse, Kind::PopClip}));
    EXPECT_EQ(list[1].rect.x, 34);  // centred: 10 + (96 - 48) / 2
    EXPECT_EQ(list[1].rect.y, 20);
    EXPECT_EQ(list[1].rect.width, 48);
    EXPECT_EQ(list[1].color, (Rgba{0x88, 0x88, 0x88, 0x22}));
    EXPECT_EQ(list[2].shape->points[0], 34 + 8);
    EXPECT_EQ(list[2].shape->fill, 1);
    EXPECT_EQ(list[3].rect.x, 34 + 29);
    EXPECT_EQ(clip_depth(), 0u);
}

BorderSide side(float width, uint32_t style, WebColor color = WebColor::rgba(0, 0, 255)) {
    return BorderSide{width, style, color};
}

BorderSet uniform(float width, uint32_t style, float radius) {
    BorderSet set;
    set.radii = all_radii(radius);
    set.sides.fill(side(width, style));
    return set;
}

TEST_F(Decorations, NoVisibleSideDrawsNothing) {
    BorderSet set = uniform(4, 1, 0);  // hidden
    EXPECT_TRUE(borders(set).empty());
    set = uniform(0, 4, 0);
    EXPECT_TRUE(borders(set).empty());
    set = uniform(4, 4, 0);
    for (auto& s : set.sides) s.color.alpha = 0;
    EXPECT_TRUE(borders(set).empty());
}

TEST_F(Decorations, EqualSolidSidesAreOneStroke) {
    const auto list = borders(uniform(4, 4, 10));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, Kind::StrokeRoundRect);
    EXPECT_EQ(list[0].rect.x, 2);
    EXPECT_EQ(list[0].rect.width, 26);
    EXPECT_EQ(list[0].radii, all_radii(8));
    EXPECT_EQ(list[0].line_width, 4);
    EXPECT_EQ(list[0].color, (Rgba{0, 0, 255, 255}));
}

TEST_F(Decorations, DoubleBorders) {
    auto list = borders(uniform(2, 5, 0));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, Kind::StrokeRoundRect);

    list = borders(uniform(6, 5, 0));
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].kind, Kind::Shape);
    const document::PathShape& ring = *list[0].shape;
    EXPECT_EQ(std::count(ring.verbs.begin(), ring.verbs.end(), 4), 4);
    EXPECT_EQ(ring.fill_rule, 1);
    EXPECT_EQ(ring.points[34], 2);  // the second contour starts at the inset 2
    // A box too small for the deeper insets keeps only the contours that fit.
    list = borders(uniform(6, 5, 0), Rect{0, 0, 10, 30});
    EXPECT_EQ(std::count(list[0].shape->verbs.begin(), list[0].shape->verbs.end(), 4), 3);
}

// The first x of each contour of a path of rounded rectangles.
std::vector<float> contour_starts(const document::PathShape& shape) {
    std::vector<float> out;
    size_t point = 0;
    for (const uint8_t verb : shape.verbs) {
        if (verb == document::path_verb::kMove) out.push_back(shape.points[point]);
        point += verb == document::path_verb::kCubic   ? 6
                 : verb == document::path_verb::kClose ? 0
                                                       : 2;
    }
    return out;
}

TEST_F(Decorations, DoubleLinesAreWholeThirds) {
    // 4 px: lines of 1 with a gap of 2; 7 px: lines of 2 with a gap of 3.
    const struct {
        float width;
        std::vector<float> starts;
    } cases[] = {{4, {0, 1, 3, 4}}, {7, {0, 2, 5, 7}}, {11, {0, 4, 7, 11}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const auto list = borders(uniform(c.width, 5, 0));
        ASSERT_EQ(list.size(), 1u);
        ASSERT_EQ(list[0].kind, Kind::Shape);
        EXPECT_EQ(contour_starts(*list[0].shape), c.starts);
    }
}

TEST_F(Decorations, UnequalDoubleSidesKeepTheirTwoLines) {
    // Sides of other colours, or of one colour and other widths, are each
    // the two lines cut to the side's own quadrilateral, never filled whole.
    BorderSet colours = uniform(6, 5, 0);
    colours.sides[vireolay::border_side::kTop].color = WebColor::rgba(255, 0, 0);
    BorderSet widths = uniform(6, 5, 0);
    widths.sides[vireolay::border_side::kTop].width = 9;
    BorderSet rounded = widths;
    rounded.radii = all_radii(10);
    for (const BorderSet& set : {colours, widths, rounded}) {
        const auto list = borders(set);
        ASSERT_EQ(list.size(), 12u);
        for (size_t i = 0; i < 12; i += 3) {
            EXPECT_EQ(list[i].kind, Kind::PushClip);
            ASSERT_EQ(list[i + 1].kind, Kind::Shape);
            EXPECT_EQ(list[i + 1].shape->fill_rule, 1);
            EXPECT_EQ(std::count(list[i + 1].shape->verbs.begin(), list[i + 1].shape->verbs.end(),
                                 document::path_verb::kClose),
                      4);
            EXPECT_EQ(list[i + 2].kind, Kind::PopClip);
        }
    }
    // The thicker top's lines are 3 px; the others' 2.
    const auto list = borders(widths);
    const document::PathShape& lines = *list[4].shape;
    ASSERT_GE(lines.points.size(), 36u);
    EXPECT_EQ(lines.points[34 + 1], 3);  // the second rectangle's top edge
}

TEST_F(Decorations, DoubleBesideSolidLeavesTheCornerToTheSolidSide) {
    // A solid side drawn first fills the corners it shares only with other
    // filled sides; a double neighbour keeps its gap there.
    BorderSet set = uniform(6, 5, 0);
    set.sides[vireolay::border_side::kLeft] = side(6, 4, WebColor::rgba(255, 0, 0));
    const auto list = borders(set, Rect{0, 0, 40, 20});
    ASSERT_FALSE(list.empty());
    ASSERT_EQ(list[0].kind, Kind::Shape);
    EXPECT_EQ(list[0].shape->points, (std::vector<float>{0, 20, 0, 0, 6, 6, 6, 14}));
}

TEST_F(Decorations, RoundedDottedRingIsOneClippedStroke) {
    const auto list = borders(uniform(2, 2, 8));
    EXPECT_EQ(kinds(list), (std::vector<Kind>{Kind::PushClip, Kind::Shape, Kind::PopClip}));
    EXPECT_EQ(list[0].shape->fill_rule, 1);
    EXPECT_EQ(std::count(list[0].shape->verbs.begin(), list[0].shape->verbs.end(), 4), 2);
    const document::PathShape& line = *list[1].shape;
    EXPECT_EQ(line.stroke, 1);
    EXPECT_EQ(line.stroke_width, 2);
    EXPECT_EQ(line.points[0], 1 + 7);  // the centre rectangle: inset 1, radii 7
    EXPECT_EQ(line.dash, (std::vector<float>{2, 2}));
}

TEST_F(Decorations, ACornerWithOneZeroRadiusIsSquare) {
    // 0 / 16 px on every corner: square corners, so the dots are each
    // side's own clipped line, not one ring; with one real corner the ring
    // stays.
    BorderSet set = uniform(2, 2, 0);
    set.radii = CornerRadii{0, 16, 0, 16, 0, 16, 0, 16};
    EXPECT_EQ(borders(set, Rect{0, 0, 40, 20}).size(), 12u);
    set.radii.top_right_x = 8;
    EXPECT_EQ(kinds(borders(set, Rect{0, 0, 40, 20})),
              (std::vector<Kind>{Kind::PushClip, Kind::Shape, Kind::PopClip}));
}

TEST_F(Decorations, RoundedDashesStrokeWiderThanTheSide) {
    const auto list = borders(uniform(4, 3, 8), Rect{0, 0, 100, 60});
    ASSERT_EQ(list.size(), 3u);
    const document::PathShape& line = *list[1].shape;
    EXPECT_FLOAT_EQ(line.stroke_width, 8.8f);
    ASSERT_EQ(line.dash.size(), 2u);
    EXPECT_EQ(line.dash[0], 8);
    EXPECT_EQ(line.line_cap, 0u);
}

TEST_F(Decorations, SquareDottedSidesAreClippedLines) {
    const auto list = borders(uniform(2, 2, 0), Rect{0, 0, 40, 20});
    ASSERT_EQ(list.size(), 12u);
    for (size_t i = 0; i < 12; i += 3) {
        EXPECT_EQ(list[i].kind, Kind::PushClip);
        EXPECT_EQ(list[i + 1].kind, Kind::Shape);
        EXPECT_EQ(list[i + 2].kind, Kind::PopClip);
    }
    // The left side's clip and line.
    EXPECT_EQ(list[0].shape->points, (std::vector<float>{0, 20, 0, 0, 2, 2, 2, 18}));
    EXPECT_EQ(list[0].rect.width, 2);
    EXPECT_EQ(list[0].rect.height, 20);
    EXPECT_EQ(list[1].shape->points, (std::vector<float>{1, 0, 1, 20}));
    // The top side's line runs along the whole edge.
    EXPECT_EQ(list[4].shape->points, (std::vector<float>{0, 1, 40, 1}));
}

TEST_F(Decorations, WideDotsPullTheirEndsIn) {
    BorderSet set;
    set.sides[vireolay::border_side::kTop] = side(4, 2);
    const auto list = borders(set, Rect{0, 0, 40, 20});
    ASSERT_EQ(list.size(), 3u);
    const document::PathShape& line = *list[1].shape;
    EXPECT_EQ(line.points, (std::vector<float>{2, 2, 38, 2}));
    EXPECT_EQ(line.line_cap, 1u);
}

TEST_F(Decorations, OnlyTheVisibleSideIsDrawn) {
    BorderSet set;
    set.sides[vireolay::border_side::kTop] = side(3, 4, WebColor::rgba(255, 0, 0));
    const auto list = borders(set, Rect{0, 0, 40, 20});
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].kind, Kind::Shape);
    EXPECT_EQ(list[0].shape->points, (std::vector<float>{0, 0, 40, 0, 40, 3, 0, 3}));
    EXPECT_EQ(list[0].shape->fill_color, (Rgba{255, 0, 0, 255}));
}

// Grooved, ridged, inset and outset sides are solid sides in two shades
// of their colour (the values are the reference browser's): inset darkens
// the top and left and lightens the others, outset the other way round; a
// groove is an inset outer half and an outset inner half, a ridge the
// reverse; a colour too dark to darken is lightened first.
TEST_F(Decorations, ShadedSidesAreSolidInTwoShades) {
    // Style numbers: solid 4, groove 6, ridge 7, inset 8, outset 9.
    struct {
        uint32_t kSolid = 4, kGroove = 6, kRidge = 7, kInset = 8, kOutset = 9;
    } const bs;
    const WebColor green = WebColor::rgba(51, 170, 51), grey = WebColor::rgba(136, 136, 136);
    const Rgba dark{25, 86, 25, 255}, light{76, 255, 76, 255};
    struct Case {
        const char* what;
        uint32_t style;
        float width;
        WebColor colour;
        std::vector<Rgba> fills;  // left, top, right, bottom; then the inner half's
    };
    const Case cases[] = {
        {"inset", bs.kInset, 6, green, {dark, dark, light, light}},
        {"outset", bs.kOutset, 6, green, {light, light, dark, dark}},
        {"groove", bs.kGroove, 6, green, {dark, dark, light, light, light, light, dark, dark}},
        {"ridge", bs.kRidge, 6, green, {light, light, dark, dark, dark, dark, light, light}},
        {"grey",
         bs.kInset,
         6,
         grey,
         {{52, 52, 52, 255}, {52, 52, 52, 255}, {221, 221, 221, 255}, {221, 221, 221, 255}}},
        {"black is lightened",
         bs.kOutset,
         6,
         WebColor::rgba(0, 0, 0),
         {{168, 168, 168, 255}, {168, 168, 168, 255}, {84, 84, 84, 255}, {84, 84, 84, 255}}},
        {"a dark blue is lightened",
         bs.kInset,
         6,
         WebColor::rgba(0, 30, 60),
         {{0, 72, 144, 255}, {0, 72, 144, 255}, {0, 114, 229, 255}, {0, 114, 229, 255}}},
    };
    for (const Case& c : cases) {
        BorderSet set;
        set.sides.fill(side(c.width, c.style, c.colour));
        const auto list = borders(set, Rect{0, 0, 40, 40});
        ASSERT_EQ(list.size(), c.fills.size()) << c.what;
        for (size_t i = 0; i < list.size(); ++i) {
            ASSERT_EQ(list[i].kind, Kind::Shape) << c.what;
            EXPECT_EQ(list[i].shape->fill_color, c.fills[i]) << c.what << " " << i;
        }
    }
    // The outer half of a groove takes the larger share of an odd width,
    // and the inner half starts there.
    BorderSet set;
    set.sides.fill(side(5, bs.kGroove, green));
    auto list = borders(set, Rect{0, 0, 40, 40});
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[0].shape->points, (std::vector<float>{0, 40, 0, 0, 3, 0, 3, 40}));
    EXPECT_EQ(list[4].shape->points, (std::vector<float>{3, 37, 3, 3, 5, 3, 5, 37}));
    // One pixel is too thin to split: a solid line in the colour.
    set.sides.fill(side(1, bs.kRidge, green));
    list = borders(set, Rect{0, 0, 40, 40});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, Kind::StrokeRoundRect);
    EXPECT_EQ(list[0].color, (Rgba{51, 170, 51, 255}));
    // A shaded side beside others keeps theirs.
    set.sides.fill(side(4, bs.kSolid, green));
    set.sides[vireolay::border_side::kRight] = side(4, bs.kOutset, green);
    list = borders(set, Rect{0, 0, 40, 40});
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1].shape->fill_color, (Rgba{51, 170, 51, 255}));
    EXPECT_EQ(list[2].shape->fill_color, dark);
}

// A solid side drawn before its neighbour fills their corner whole; the
// neighbour's diagonal is drawn over it. A translucent or patterned side
// keeps the split corner, so that nothing is drawn twice.
TEST_F(Decorations, SquareSolidSidesFillTheCornersOfLaterSides) {
    BorderSet set;
    const WebColor colours[] = {WebColor::rgba(255, 0, 0), WebColor::rgba(0, 255, 0),
                                WebColor::rgba(0, 0, 255), WebColor::rgba(9, 9, 9)};
    for (size_t i = 0; i < 4; ++i) set.sides[i] = side(float(2 + 2 * i), 4, colours[i]);
    auto list = borders(set, Rect{0, 0, 40, 20});
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].shape->points, (std::vector<float>{0, 20, 0, 0, 2, 0, 2, 20}));
    EXPECT_EQ(list[1].shape->points, (std::vector<float>{0, 0, 40, 0, 40, 4, 2, 4}));
    EXPECT_EQ(list[2].shape->points, (std::vector<float>{40, 0, 40, 20, 34, 20, 34, 4}));
    EXPECT_EQ(list[3].shape->points, (std::vector<float>{40, 20, 0, 20, 2, 12, 34, 12}));

    set.sides[vireolay::border_side::kTop].color = WebColor::rgba(0, 255, 0, 128);
    set.sides[vireolay::border_side::kBottom].style = 3;  // dashed
    list = borders(set, Rect{0, 0, 40, 20});
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0].shape->points, (std::vector<float>{0, 20, 0, 0, 2, 4, 2, 12}));
    EXPECT_EQ(list[1].shape->points, (std::vector<float>{0, 0, 40, 0, 34, 4, 2, 4}));
    EXPECT_EQ(list[2].shape->points, (std::vector<float>{40, 0, 40, 20, 34, 12, 34, 4}));
}

TEST_F(Decorations, RoundedUnequalSidesAreClippedRings) {
    BorderSet set = uniform(4, 4, 10);
    set.sides[vireolay::border_side::kTop].color = WebColor::rgba(255, 0, 0);
    const auto list = borders(set, Rect{0, 0, 100, 60});
    ASSERT_EQ(list.size(), 12u);
    for (size_t i = 0; i < 12; i += 3) {
        EXPECT_EQ(list[i].kind, Kind::PushClip);
        ASSERT_EQ(list[i + 1].kind, Kind::Shape);
        EXPECT_EQ(list[i + 1].shape->fill_rule, 1);
        EXPECT_EQ(list[i + 2].kind, Kind::PopClip);
    }
    EXPECT_EQ(list[4].shape->fill_color, (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(list[1].shape->fill_color, (Rgba{0, 0, 255, 255}));
    // The top side of a wide box: its diagonals reach the centre line
    // y = 30 at (30, 30) and (70, 30) without meeting.
    EXPECT_EQ(list[3].shape->points, (std::vector<float>{0, 0, 100, 0, 70, 30, 30, 30}));
    // The left side: the diagonals from (0, 60) and (0, 0) meet at (30, 30),
    // before the centre line x = 50.
    EXPECT_EQ(list[0].shape->points, (std::vector<float>{0, 60, 0, 0, 30, 30}));
}

// Rounded sides of one colour are one ring whatever their widths (a side
// without width included): the outer edge and the inner edge, whose radii
// lose the widths of the sides they meet.
TEST_F(Decorations, RoundedSidesOfOneColourAreOneRing) {
    for (const uint8_t alpha : {uint8_t{255}, uint8_t{100}}) {
        BorderSet set = uniform(4, 4, 10);
        for (auto& s : set.sides) s.color.alpha = alpha;
        set.sides[vireolay::border_side::kLeft].width = 0;
        set.sides[vireolay::border_side::kTop].width = 6;
        const auto list = borders(set, Rect{0, 0, 100, 60});
        ASSERT_EQ(list.size(), 1u) << int(alpha);
        ASSERT_EQ(list[0].kind, Kind::Shape);
        const auto& ring = *list[0].shape;
        EXPECT_EQ(ring.fill_rule, 1);
        EXPECT_EQ(ring.fill_color, (Rgba{0, 0, 255, alpha}));
        EXPECT_EQ(std::count(ring.verbs.begin(), ring.verbs.end(), document::path_verb::kMove), 2);
        document::PathShape want;
        document::path_shape::add_rounded_rect(want, 0, 0, 100, 60, all_radii(10));
        document::path_shape::add_rounded_rect(want, 0, 6, 96, 50,
                                               CornerRadii{10, 4, 6, 4, 6, 6, 10, 6});
        EXPECT_EQ(ring.points, want.points);
    }
    // Another colour, a dashed side or a side with width but no colour
    // keeps the sides apart.
    BorderSet set = uniform(4, 4, 10);
    set.sides[vireolay::border_side::kTop].width = 6;
    set.sides[vireolay::border_side::kRight].style = 3;
    EXPECT_GT(borders(set, Rect{0, 0, 100, 60}).size(), 1u);
    set.sides[vireolay::border_side::kRight].style = 4;
    set.sides[vireolay::border_side::kRight].color.alpha = 0;
    EXPECT_GT(borders(set, Rect{0, 0, 100, 60}).size(), 1u);
}

TEST_F(Decorations, SuppressedDrawingLeavesTheListAlone) {
    container.drawing_suppressed = 1;
    container.images.borrow_mut()->emplace("img", document::ImageEntry{4, 0, 10, 10, 0});
    BackgroundPaint layer;
    layer.border_box = layer.clip_box = layer.image_rect = {0, 0, 10, 10};
    h.ops->fill_background_color(h.self, {}, layer, WebColor::rgba(1, 1, 1));
    h.ops->draw_background_image(h.self, {}, layer, "img", "");
    h.ops->fill_linear_gradient(h.self, {}, layer, {});
    h.ops->draw_borders(h.self, {}, uniform(4, 4, 0), Rect{0, 0, 10, 10}, 0);
    EXPECT_TRUE(container.take_list().empty());
}

}  // namespace
