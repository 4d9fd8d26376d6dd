/*
 * Checks how the background shorthand and its longhands are split into parallel per-layer lists.
 * Each test parses a declaration block into the fixture's store and reads the lists back, in which
 * entry i of every list describes layer i. Two helpers flatten lengths and sizes into short
 * strings, so that a whole list is compared at once. Successive parse calls add to the same store
 * and later values replace earlier ones, so a test that needs an empty store calls reset first.
 */
#include "vireolay/property_values/tests/fixture.h"

namespace vireolay {
namespace {

class BackgroundTest : public PropertyValuesTest {
  protected:
    // Writes each length as unit:value, or as k and the keyword index. The expectations below show
    // unit 1 for percentages and 9 for px. The value is cut to an integer, so a difference in the
    // fraction would go unnoticed.
    std::string lengths(std::string_view name) {
        std::string out;
        for (const CssLength& l : value(name).as_length_list()) {
            if (!out.empty()) out += " ";
            out += l.is_predefined
                       ? "k" + std::to_string(l.keyword_index())
                       : std::to_string(l.unit) + ":" + std::to_string(static_cast<int>(l.value));
        }
        return out;
    }
    std::string sizes() {
        std::string out;
        for (const auto& [w, h] : value("background-size").as_size_list()) {
            // Width comes before height, so each layer adds two entries: "10px auto" reads "9:10
            // k0".
            for (const CssLength* l : {&w, &h}) {
                if (!out.empty()) out += " ";
                out += l->is_predefined ? "k" + std::to_string(l->keyword_index())
                                        : std::to_string(l->unit) + ":" +
                                              std::to_string(static_cast<int>(l->value));
            }
        }
        return out;
    }
    std::vector<uint32_t> ints(std::string_view name) { return value(name).as_integer_list(); }
};

// A colour alone still makes one layer, with each list filled in by its default. Origin 1 is
// padding-box and clip 0 is border-box, counted in the keyword lists for these properties.
TEST_F(BackgroundTest, SingleColourGivesOneDefaultLayer) {
    parse("background: red");
    EXPECT_EQ(value("background-color").as_color(), WebColor::rgba(255, 0, 0));
    ASSERT_EQ(value("background-image").as_background_images().size(), 1u);
    EXPECT_EQ(value("background-image").as_background_images()[0].kind, 0);
    EXPECT_TRUE(value("background-image").as_background_images()[0].url.empty());
    EXPECT_TRUE(value("background-image").as_background_images()[0].gradient.stops.empty());
    EXPECT_EQ(lengths("background-position-x"), "1:0");
    EXPECT_EQ(lengths("background-position-y"), "1:0");
    EXPECT_EQ(sizes(), "k0 k0");
    EXPECT_EQ(ints("background-repeat"), std::vector<uint32_t>{0});
    EXPECT_EQ(ints("background-attachment"), std::vector<uint32_t>{0});
    EXPECT_EQ(ints("background-origin"), std::vector<uint32_t>{1});
    EXPECT_EQ(ints("background-clip"), std::vector<uint32_t>{0});
    // The base is not part of the declaration; it is stored next to the images for their relative
    // URLs.
    EXPECT_EQ(value("background-image-baseurl").as_text(), "base/");
}

TEST_F(BackgroundTest, LayersPairUpAndTheColourComesLast) {
    // Only the last layer may hold the colour. The lone center sets both axes to 50%, and cover
    // fills both size slots with k1. The second layer names no image, yet takes a default entry in
    // each list so that the lists stay equally long.
    parse("background: url(a.png) no-repeat center / cover, blue");
    const auto& images = value("background-image").as_background_images();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].kind, 1);
    EXPECT_EQ(images[0].url, "a.png");
    EXPECT_EQ(images[1].kind, 0);
    EXPECT_TRUE(images[1].url.empty());
    EXPECT_EQ(ints("background-repeat"), (std::vector<uint32_t>{3, 0}));
    EXPECT_EQ(lengths("background-position-x"), "1:50 1:0");
    EXPECT_EQ(lengths("background-position-y"), "1:50 1:0");
    EXPECT_EQ(sizes(), "k1 k1 k0 k0");
    EXPECT_EQ(value("background-color").as_color(), WebColor::rgba(0, 0, 255));
}

TEST_F(BackgroundTest, ShorthandRejects) {
    // In turn: a colour before the last layer, a bad size after the slash, a third box, a second
    // colour and a second image in one layer.
    for (const char* block : {"background: blue, url(a.png)", "background: left / foo",
                              "background: border-box border-box border-box", "background: red red",
                              "background: none none"}) {
        // Needed for each block, since the count of one declaration below would otherwise include
        // the previous raw copy.
        reset();
        parse(block);
        EXPECT_FALSE(has("background-color")) << block;
        EXPECT_FALSE(has("background-image")) << block;
        EXPECT_TRUE(has("-vl-raw-background")) << block;  // only the raw copy
        EXPECT_EQ(store.declarations.size(), 1u) << block;
    }
}

TEST_F(BackgroundTest, BoxesSizesAndEmptyLayers) {
    // With two boxes the first is the origin and the second the clip; a single box, as in the next
    // block, sets both. That origin becomes 0 there shows that it was set, as the default is 1.
    parse("background: content-box padding-box");
    EXPECT_EQ(ints("background-origin"), std::vector<uint32_t>{2});
    EXPECT_EQ(ints("background-clip"), std::vector<uint32_t>{1});
    parse("background: border-box");
    EXPECT_EQ(ints("background-origin"), std::vector<uint32_t>{0});
    EXPECT_EQ(ints("background-clip"), std::vector<uint32_t>{0});
    // A single size is the width, and the height falls back to auto, k0.
    parse("background: left / 10px");
    EXPECT_EQ(lengths("background-position-x"), "1:0");
    EXPECT_EQ(sizes(), "9:10 k0");
    parse("background: , fixed");  // an empty layer is a layer of defaults
    EXPECT_EQ(ints("background-attachment"), (std::vector<uint32_t>{0, 1}));
}

TEST_F(BackgroundTest, Longhands) {
    // none keeps its place in the list as an entry of kind 0, so the gradient stays in the second
    // layer.
    parse("background-image: none, linear-gradient(red, blue)");
    const auto& images = value("background-image").as_background_images();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].kind, 0);
    EXPECT_TRUE(images[0].gradient.stops.empty());
    EXPECT_EQ(images[1].kind, 2);
    EXPECT_EQ(images[1].gradient.stops.size(), 2u);
    EXPECT_EQ(value("background-image-baseurl").as_text(), "base/");

    // contain fills both slots with k2. A lone 5px is the horizontal position, and the vertical
    // one becomes center, 50%.
    parse(
        "background-repeat: repeat-x, no-repeat; background-size: 10px auto, contain;"
        "background-position: right bottom, 5px");
    EXPECT_EQ(ints("background-repeat"), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(sizes(), "9:10 k0 k2 k2");
    EXPECT_EQ(lengths("background-position-x"), "1:100 9:5");
    EXPECT_EQ(lengths("background-position-y"), "1:100 1:50");

    // One reset serves the whole loop: a rejected longhand must leave nothing behind, not even the
    // raw copy that a rejected shorthand keeps. If one block did store something, the blocks after
    // it would fail too.
    reset();
    for (const char* block : {"background-image: url(a.png) none", "background-image: none,",
                              "background-repeat: repeat no-repeat",
                              "background-position: left 1px 2px", "background-clip: text"}) {
        parse(block);
        EXPECT_TRUE(store.declarations.empty()) << block;
    }
}

}  // namespace
}  // namespace vireolay
