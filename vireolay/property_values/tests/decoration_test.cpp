/*
 * Parses decoration, emphasis and list-style declarations and checks the typed values that land in
 * the fixture's store. Each test feeds text to parse() and reads longhands back by name, so a
 * shorthand is judged by the longhands it wrote and by those it left alone. The store keeps its
 * entries between parse() calls, and reset() comes before a check that something is absent.
 * Keywords are compared as the integers the parser stores for them.
 */
#include "vireolay/property_values/tests/fixture.h"

namespace vireolay {
namespace {

using DecorationTest = PropertyValuesTest;

TEST_F(DecorationTest, TextDecorationStoresOnlyWhatItNames) {
    parse("text-decoration-style: dashed; text-decoration: underline red");
    // Here underline is 1 and red becomes the colour. The shorthand names no style, so the 3
    // stored by dashed stays.
    EXPECT_EQ(value("text-decoration-color").as_color(), WebColor::rgba(255, 0, 0));
    EXPECT_EQ(value("text-decoration-line").as_integer(), 1);
    EXPECT_EQ(value("text-decoration-style").as_integer(), 3);  // untouched
    reset();
    parse("text-decoration: red");
    EXPECT_TRUE(has("text-decoration-color"));
    EXPECT_FALSE(has("text-decoration-line"));
    // No reset here: wavy and 2px go in beside the colour stored above.
    parse("text-decoration: wavy 2px");
    EXPECT_EQ(value("text-decoration-style").as_integer(), 4);
    EXPECT_EQ(length_text("text-decoration-thickness"), "9:2");
}

TEST_F(DecorationTest, LinesColoursAndPositions) {
    // The line keywords are bits that add up: underline 1 plus overline 2 gives 3, and blink is
    // accepted but adds nothing.
    const struct {
        const char* declaration;
        const char* property;
        int32_t expected;
    } bits[] = {
        {"text-decoration-line: underline overline blink", "text-decoration-line", 3},
        {"text-decoration-line: none", "text-decoration-line", 0},
        {"text-decoration-line: line-through", "text-decoration-line", 4},
        {"text-emphasis-position: over right", "text-emphasis-position", 4},
        {"text-emphasis-position: under left", "text-emphasis-position", 3},
    };
    for (const auto& c : bits) {
        reset();
        parse(c.declaration);
        EXPECT_EQ(value(c.property).as_integer(), c.expected) << c.declaration;
    }
    reset();
    // Both auto and currentColor are stored as the current-colour marker, not as a resolved
    // colour.
    parse("text-decoration-color: auto; text-emphasis-color: currentColor");
    EXPECT_TRUE(value("text-decoration-color").as_color().is_current());
    EXPECT_TRUE(value("text-emphasis-color").as_color().is_current());
    reset();
    parse("text-decoration-color: 12px");
    EXPECT_TRUE(store.declarations.empty());
}

TEST_F(DecorationTest, TextEmphasis) {
    parse("text-emphasis: filled circle red");
    EXPECT_EQ(value("text-emphasis-color").as_color(), WebColor::rgba(255, 0, 0));
    EXPECT_EQ(value("text-emphasis-style").as_text(), "filled circle");
    reset();
    // The first colour stands and the second is passed over, without the declaration being
    // dropped.
    parse("text-emphasis: red blue");
    EXPECT_EQ(value("text-emphasis-color").as_color(), WebColor::rgba(255, 0, 0));
    EXPECT_FALSE(has("text-emphasis-style"));
}

TEST_F(DecorationTest, ListStyleImage) {
    parse("list-style-image: none");
    // none is stored as an empty address, still paired with the base that parse() hands in.
    EXPECT_EQ(value("list-style-image").as_text(), "");
    EXPECT_EQ(value("list-style-image-baseurl").as_text(), "base/");
    parse("list-style-image: url( a.png )");
    EXPECT_EQ(value("list-style-image").as_text(), "a.png");
    reset();
    parse("list-style-image: 3px");
    EXPECT_TRUE(store.declarations.empty());
}

TEST_F(DecorationTest, ListStyleShorthand) {
    // A none fills whichever of type and image is free, so "square none" clears the image. In
    // "square none url(a.png)" both are taken and the declaration is dropped. Omitted parts get
    // defaults: "inside" alone gives type 2, position 0 and no image.
    const struct {
        const char* value;
        const char* expected;  // "type position image", or "-"
    } cases[] = {
        {"none", "0 1 "},
        {"none none", "0 1 "},
        {"square none", "3 1 "},
        {"none url(a.png)", "0 1 a.png"},
        {"square none url(a.png)", "-"},
        {"inside", "2 0 "},
        {"square circle", "-"},
        {"none none none", "-"},
        {"none none square", "-"},
        {"upper-roman outside url(b.png)", "22 1 b.png"},
    };
    for (const auto& c : cases) {
        reset();
        parse(std::string("list-style: ") + c.value);
        std::string got = "-";
        // The type stands for the whole shorthand: if it is missing, got stays "-".
        if (has("list-style-type")) {
            got = std::to_string(value("list-style-type").as_integer()) + " " +
                  std::to_string(value("list-style-position").as_integer()) + " " +
                  value("list-style-image").as_text();
            EXPECT_EQ(value("list-style-image-baseurl").as_text(), "base/");
        }
        EXPECT_EQ(got, c.expected) << c.value;
    }
}

}  // namespace
}  // namespace vireolay
