/*
 * Checks how box shorthands spread over their sides, corners and axes, and where flow-relative
 * names end up. Each test parses declarations into the fixture's store and reads the longhands
 * back, mostly as strings such as "9:1" for 1px, "1:10" for 10% or "k0" for the first keyword.
 * Block-direction names are stored as top and bottom, while inline-direction names keep their own
 * longhands beside left and right. The store lasts through a test until reset is called, and
 * several tests rely on this to show that a rejected value leaves the earlier one alone.
 */
#include "vireolay/property_values/tests/fixture.h"

namespace vireolay {
namespace {

using BoxValuesTest = PropertyValuesTest;

// The four longhands' lengths joined by spaces, or "-" for a missing one.
class BoxSides : public BoxValuesTest {
  protected:
    // The order of the names given is the order of the result. A missing longhand shows as "-" and
    // does not fail by itself, so a row can also state that a side must not be set.
    std::string sides(std::initializer_list<std::string_view> longhands) {
        std::string out;
        for (std::string_view l : longhands) {
            if (!out.empty()) out += " ";
            out += has(l) ? length_text(l) : "-";
        }
        return out;
    }
};

TEST_F(BoxSides, OneToFourValues) {
    // Missing sides are copied from the opposite one: with three values left takes the right one,
    // so 1px 2px 3px ends in 9:2. A fifth value or a single bad one drops the whole shorthand,
    // hence the four dashes. Padding also refuses auto and negative lengths.
    const struct {
        const char* declaration;
        const char* expected;  // margin-top right bottom left, or padding's
    } cases[] = {
        {"margin: 1px 2px 3px", "9:1 9:2 9:3 9:2"}, {"margin: 1px", "9:1 9:1 9:1 9:1"},
        {"margin: 1px 2px", "9:1 9:2 9:1 9:2"},     {"margin: 1px 2px 3px 4px", "9:1 9:2 9:3 9:4"},
        {"margin: 1px 2px 3px 4px 5px", "- - - -"}, {"margin: auto 10%", "k0 1:10 k0 1:10"},
        {"margin: 1px bogus", "- - - -"},           {"padding: -1px", "- - - -"},
        {"padding: 0", "0:0 0:0 0:0 0:0"},          {"padding: auto", "- - - -"},
    };
    for (const auto& c : cases) {
        // Without this, a rejected row would show the sides of the row before it instead of
        // dashes.
        reset();
        parse(c.declaration);
        // The text itself picks the longhands to read. Anything that does not begin with padding
        // is read as margin, so a row for another shorthand needs a branch of its own.
        const bool padding = std::string_view(c.declaration).starts_with("padding");
        const std::string got =
            padding ? sides({"padding-top", "padding-right", "padding-bottom", "padding-left"})
                    : sides({"margin-top", "margin-right", "margin-bottom", "margin-left"});
        EXPECT_EQ(got, c.expected) << c.declaration;
    }
    // inset follows the same copying rule, but its longhands are the bare side names.
    parse("inset: 1px auto");
    EXPECT_EQ(sides({"top", "right", "bottom", "left"}), "9:1 k0 9:1 k0");
}

TEST_F(BoxSides, BorderWidthsStylesColours) {
    // thin and thick come out as 1px and 5px. Styles are list positions: none 0, dotted 2, solid
    // 4. The left style is none because it copies the right one.
    parse("border-width: thin thick; border-style: solid none dotted; border-color: red #00f");
    EXPECT_EQ(sides({"border-top-width", "border-right-width", "border-bottom-width",
                     "border-left-width"}),
              "9:1 9:5 9:1 9:5");
    EXPECT_EQ(value("border-top-style").as_integer(), 4);
    EXPECT_EQ(value("border-right-style").as_integer(), 0);
    EXPECT_EQ(value("border-bottom-style").as_integer(), 2);
    EXPECT_EQ(value("border-left-style").as_integer(), 0);
    EXPECT_EQ(value("border-bottom-color").as_color(), WebColor::rgba(255, 0, 0));
    EXPECT_EQ(value("border-left-color").as_color(), WebColor::rgba(0, 0, 255));
    // There is no reset before this block, so the right width still being 5px shows that -1px was
    // refused and the earlier thick kept. medium is 3px.
    parse("border-style: solid bogus; border-right-width: -1px; outline-width: medium");
    EXPECT_EQ(value("border-top-style").as_integer(), 4);
    EXPECT_EQ(length_text("border-right-width"), "9:5");
    EXPECT_EQ(length_text("outline-width"), "9:3");
}

TEST_F(BoxSides, BorderShorthands) {
    // Parts left out of the shorthand are still stored, with their initial values: here the colour
    // becomes the current colour on all four sides.
    parse("border: 2px dashed");
    for (std::string_view side : {"top", "right", "bottom", "left"}) {
        const std::string base = "border-" + std::string(side);
        EXPECT_EQ(length_text(base + "-width"), "9:2");
        EXPECT_EQ(value(base + "-style").as_integer(), 3);
        EXPECT_TRUE(value(base + "-color").as_color().is_current());
    }
    reset();
    // Two styles in one border void it, and unlike the background shorthand it leaves no raw copy
    // behind.
    parse("border: solid solid");
    EXPECT_TRUE(store.declarations.empty());

    // The style left out of border-left is stored as none, 0, and the other sides are not touched.
    // For the outline, 5 appears twice with different meanings: 5px for thick and list position 5
    // for double.
    parse("border-left: 1px red; outline: thick double blue");
    EXPECT_EQ(length_text("border-left-width"), "9:1");
    EXPECT_EQ(value("border-left-style").as_integer(), 0);
    EXPECT_EQ(value("border-left-color").as_color(), WebColor::rgba(255, 0, 0));
    EXPECT_FALSE(has("border-top-width"));
    EXPECT_EQ(length_text("outline-width"), "9:5");
    EXPECT_EQ(value("outline-style").as_integer(), 5);
    EXPECT_EQ(value("outline-color").as_color(), WebColor::rgba(0, 0, 255));
}

TEST_F(BoxSides, Radii) {
    // The corners run clockwise from the top left, the order in which border-radius assigns its
    // values.
    const char* kX[] = {"border-top-left-radius-x", "border-top-right-radius-x",
                        "border-bottom-right-radius-x", "border-bottom-left-radius-x"};
    const char* kY[] = {"border-top-left-radius-y", "border-top-right-radius-y",
                        "border-bottom-right-radius-y", "border-bottom-left-radius-y"};
    // Takes the array by reference to keep its length of four in the type; a run of another length
    // would not compile.
    const auto corners = [&](const char* const(&run)[4]) {
        return sides({run[0], run[1], run[2], run[3]});
    };
    // The values before the slash are horizontal radii, those after it vertical ones.
    parse("border-radius: 10px / 20px");
    EXPECT_EQ(corners(kX), "9:10 9:10 9:10 9:10");
    EXPECT_EQ(corners(kY), "9:20 9:20 9:20 9:20");
    reset();
    // A slash with nothing after it is an error. The reset above is what makes an empty store
    // proof of that.
    parse("border-radius: 10px /");
    EXPECT_TRUE(store.declarations.empty());
    // Without a slash the same values serve both axes, and the corners left out copy the
    // diagonally opposite one.
    parse("border-radius: 1px 2px");
    EXPECT_EQ(corners(kX), "9:1 9:2 9:1 9:2");
    EXPECT_EQ(corners(kY), "9:1 9:2 9:1 9:2");
    // For a single corner the two values are x and y, not two corners. The later border-radius-y
    // then replaces all four vertical radii, the 8px included.
    parse("border-top-left-radius: 4px 8px; border-radius-y: 3px");
    EXPECT_EQ(length_text("border-top-left-radius-x"), "9:4");
    EXPECT_EQ(corners(kY), "9:3 9:3 9:3 9:3");
}

TEST_F(BoxSides, BorderSpacing) {
    // The horizontal gap comes first. The two declarations in the next block, a percentage and a
    // list of three, are both refused, so 2px is still there afterwards.
    parse("border-spacing: 2px 4px");
    EXPECT_EQ(length_text("-vireolay-border-spacing-x"), "9:2");
    EXPECT_EQ(length_text("-vireolay-border-spacing-y"), "9:4");
    parse("border-spacing: 50%; border-spacing: 1px 2px 3px");
    EXPECT_EQ(length_text("-vireolay-border-spacing-x"), "9:2");
}

// Flow-relative sides land on the physical ones of horizontal, left to
// right text; a later physical or flow-relative declaration of the same
// side replaces an earlier one as it would its own kind.
TEST_F(BoxSides, FlowRelativeSides) {
    // Each row names the longhands to read, including some that must stay unset, shown as "-". In
    // the rows that set margin-top and margin-block-start together, the two share one entry and
    // the later one wins, whichever name it uses. Padding set on the inline start by a prefixed
    // name leaves the 32px of padding-left in place beside it. The last row holds two prefixed
    // spellings that are not accepted as aliases.
    const struct {
        const char* declaration;
        // The arrays behind these lists live as long as cases does, because the rows are
        // initialized in place. A list copied out of this function would dangle.
        std::initializer_list<std::string_view> longhands;
        const char* expected;
    } cases[] = {
        {"margin-block-start: -50px; margin-block-end: 2px",
         {"margin-top", "margin-bottom", "margin-left"},
         "9:-50 9:2 -"},
        // The inline sides keep their own names, for the direction to place.
        {"margin-inline-start: 3px; margin-inline-end: auto",
         {"margin-inline-start", "margin-inline-end", "margin-left", "margin-right"},
         "9:3 k0 - -"},
        {"margin-block: 4px", {"margin-top", "margin-bottom"}, "9:4 9:4"},
        {"margin-inline: 1px 2px", {"margin-inline-start", "margin-inline-end"}, "9:1 9:2"},
        {"margin-inline: 1px 2px 3px", {"margin-inline-start", "margin-inline-end"}, "- -"},
        {"padding-block: 1px 5%; padding-inline-end: 7px",
         {"padding-top", "padding-bottom", "padding-inline-end", "padding-right"},
         "9:1 1:5 9:7 -"},
        {"padding-inline-start: -1px", {"padding-inline-start"}, "-"},
        {"inset-inline: 0; inset-block-end: 6px",
         {"inset-inline-start", "inset-inline-end", "bottom", "top", "left"},
         "0:0 0:0 9:6 - -"},
        {"inline-size: 50%; max-block-size: 20px; min-inline-size: 3px",
         {"width", "max-height", "min-width"},
         "1:50 9:20 9:3"},
        {"border-block-end-width: 3px; border-inline-width: 1px 2px",
         {"border-bottom-width", "border-inline-start-width", "border-inline-end-width"},
         "9:3 9:1 9:2"},
        {"margin-top: 1px; margin-block-start: 2px", {"margin-top"}, "9:2"},
        {"margin-block-start: 2px; margin-top: 1px", {"margin-top"}, "9:1"},
        // The prefixed names that browsers still take stand for them, in
        // their place among the declarations.
        {"padding: 0 32px; -webkit-padding-start: 24px",
         {"padding-inline-start", "padding-left", "padding-right"},
         "9:24 9:32 9:32"},
        {"-webkit-padding-end: 5px; -webkit-padding-before: 1px; -webkit-padding-after: 2px",
         {"padding-inline-end", "padding-top", "padding-bottom"},
         "9:5 9:1 9:2"},
        {"-webkit-margin-start: auto; -webkit-margin-end: -3px; -webkit-margin-before: 4px; "
         "-webkit-margin-after: 1em",
         {"margin-inline-start", "margin-inline-end", "margin-top", "margin-bottom"},
         "k0 9:-3 9:4 5:1"},
        {"-webkit-border-start-width: 3px; -webkit-border-after-width: 2px",
         {"border-inline-start-width", "border-bottom-width", "border-left-width"},
         "9:3 9:2 -"},
        {"-webkit-logical-width: 50%; -webkit-max-logical-height: 20px; "
         "-webkit-min-logical-width: 3px",
         {"width", "max-height", "min-width"},
         "1:50 9:20 9:3"},
        {"-webkit-padding-start: -1px", {"padding-inline-start", "padding-left"}, "- -"},
        {"-moz-padding-start: 4px; -webkit-padding-inline-start: 4px",
         {"padding-inline-start", "padding-left"},
         "- -"},
    };
    for (const auto& c : cases) {
        reset();
        parse(c.declaration);
        EXPECT_EQ(sides(c.longhands), c.expected) << c.declaration;
        // None of these names may be a key in the store: the block side and the shorthands have to
        // be translated, and the prefixed names replaced by their standard ones.
        // margin-inline-start is not among them because it is a stored longhand.
        EXPECT_FALSE(has("margin-block-start") || has("margin-inline") || has("inset-inline") ||
                     has("-webkit-padding-start") || has("-webkit-margin-end"))
            << c.declaration;
    }
}

TEST_F(BoxSides, FlowRelativeBorders) {
    // The block end becomes the bottom side with width, style and colour, while the inline start
    // colour stays under its own name.
    parse("border-block-end: 1px solid red; border-inline-start-color: #00f");
    EXPECT_EQ(length_text("border-bottom-width"), "9:1");
    EXPECT_EQ(value("border-bottom-style").as_integer(), 4);
    EXPECT_EQ(value("border-bottom-color").as_color(), WebColor::rgba(255, 0, 0));
    EXPECT_EQ(value("border-inline-start-color").as_color(), WebColor::rgba(0, 0, 255));
    EXPECT_FALSE(has("border-top-width"));
    reset();
    // One value serves both sides of a border pair.
    parse("border-inline: 2px dashed; border-block-style: solid dotted");
    // The last two are absent for different reasons: border-block-style sets styles but no widths,
    // and the inline widths do not reach the left side.
    EXPECT_EQ(sides({"border-inline-start-width", "border-inline-end-width", "border-top-width",
                     "border-left-width"}),
              "9:2 9:2 - -");
    EXPECT_EQ(value("border-inline-end-style").as_integer(), 3);
    // In a block pair the first value goes to the start, top, and the second to the end, bottom.
    EXPECT_EQ(value("border-top-style").as_integer(), 4);
    EXPECT_EQ(value("border-bottom-style").as_integer(), 2);
    // A flow-relative corner keeps its own name until the direction is known.
    parse("border-start-end-radius: 5px 2px");
    EXPECT_EQ(length_text("border-start-end-radius-x"), "9:5");
    EXPECT_EQ(length_text("border-start-end-radius-y"), "9:2");
    EXPECT_FALSE(has("border-top-right-radius-x"));
    reset();
    // before and after are the prefixed names for the block sides, start and end those for the
    // inline sides, so before lands on top and end keeps an inline name.
    parse("-webkit-border-before: 2px dotted red; -webkit-border-end-color: #00f");
    EXPECT_EQ(length_text("border-top-width"), "9:2");
    EXPECT_EQ(value("border-top-style").as_integer(), 2);
    EXPECT_EQ(value("border-top-color").as_color(), WebColor::rgba(255, 0, 0));
    EXPECT_EQ(value("border-inline-end-color").as_color(), WebColor::rgba(0, 0, 255));
}

TEST_F(BoxSides, FlowRelativeKeywordsAndVariables) {
    // A CSS-wide keyword on a pair is copied to both sides. A value with var() cannot be parsed
    // yet and is kept as raw text under the longhand.
    parse("margin-block: inherit; padding-inline-start: var(--x)");
    EXPECT_EQ(value("margin-top").tag(), css_value::kInherit);
    EXPECT_EQ(value("margin-bottom").tag(), css_value::kInherit);
    EXPECT_EQ(raw_text("padding-inline-start"), "var(--x)");
    reset();
    // inherit has a tag of its own, while initial is stored under kCssWide, so readers must be
    // ready for both. The border shorthand hands inherit to its width, style and colour alike.
    parse("border-inline-start: inherit; margin-inline-end: initial");
    for (const char* longhand :
         {"border-inline-start-width", "border-inline-start-style", "border-inline-start-color"})
        EXPECT_EQ(value(longhand).tag(), css_value::kInherit) << longhand;
    EXPECT_EQ(value("margin-inline-end").tag(), css_value::kCssWide);
    EXPECT_FALSE(has("border-left-width") || has("margin-right"));
    reset();
    // The prefixed name is replaced before the shorthand is split, so the keyword reaches the same
    // longhands as above.
    parse("-webkit-border-start: inherit");
    EXPECT_EQ(value("border-inline-start-width").tag(), css_value::kInherit);
    reset();
    // A corner is split too, into its x and y radii, and inherit has to reach both.
    parse("border-end-start-radius: inherit");
    EXPECT_EQ(value("border-end-start-radius-x").tag(), css_value::kInherit);
    EXPECT_EQ(value("border-end-start-radius-y").tag(), css_value::kInherit);
}

}  // namespace
}  // namespace vireolay
