/*
 * Checks the two ways from transform text to function records: the general tokenizer, and a
 * short-cut that accepts only a simple subset. parse_transform_functions reads the component
 * values from either one. The tables fix the records and the limits of the short-cut, and a corpus
 * test demands that both ways agree wherever the short-cut accepts a text. Borrowed value lists
 * and the folding of calc() are checked on their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "vireolay/css_effects/css_effects.h"
#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/values.h"

namespace vireolay {
namespace {

std::vector<ComponentValue> transforms_values_of(std::string_view text) {
    return css_parser::parse_component_values(text, css_parser::kGroupAndStrip);
}

class TransformTest : public ::testing::Test {
  protected:
    std::shared_ptr<StringTable> names = string_id::new_table();
    // The component values are a temporary that is gone when this returns, while the tests read
    // the records afterwards.
    bool parse(std::string_view text, std::vector<TransformFunction>& out) {
        return css_effects::parse_transform_functions(*names, transforms_values_of(text), out);
    }
};

// Only the first record is described. The fields a and b are compared for every kind, but x and y
// only for translations, so their zeros in other rows claim nothing.
struct FunctionCase {
    std::string_view text;
    bool ok;
    size_t count;
    uint8_t kind;  // of the first function
    float a, b;
    int32_t x_unit;
    float x;
    int32_t y_unit;
    float y;
};

TEST_F(TransformTest, FunctionsParseIntoTheirRecords) {
    // A right angle in radians, the unit in which records hold angles: 90deg and 0.25turn must
    // both give it.
    constexpr float kRight = 1.5707964f;
    // A missing second argument depends on the function: scale(2) repeats it as 2 and 2, scaleX(3)
    // leaves the other axis at 1, and translate(10px) leaves y a zero without a unit. Some
    // functions with depth are accepted but add no record, so "translateZ(5px) rotate(90deg)" has
    // a count of 1 with the rotation first. matrix3d() instead makes the whole list fail. A
    // rotation about the reversed z axis turns the sign: 30deg becomes -0.5235988.
    const FunctionCase cases[] = {
        {"translate(10px)", true, 1, TransformFunction::kTranslate, 0, 0, css_unit::kPx, 10,
         css_unit::kNone, 0},
        {"translateY(50%)", true, 1, TransformFunction::kTranslate, 0, 0, css_unit::kNone, 0,
         css_unit::kPercent, 50},
        {"TRANSLATEX(1px)", true, 1, TransformFunction::kTranslate, 0, 0, css_unit::kPx, 1,
         css_unit::kNone, 0},
        {"translate3d(1px, 2em, 3px)", true, 1, TransformFunction::kTranslate, 0, 0, css_unit::kPx,
         1, css_unit::kEm, 2},
        {"translate(calc(2px + 3px))", true, 1, TransformFunction::kTranslate, 0, 0, css_unit::kPx,
         5, css_unit::kNone, 0},
        {"scale(2)", true, 1, TransformFunction::kScale, 2, 2, 0, 0, 0, 0},
        {"scale(150%)", true, 1, TransformFunction::kScale, 1.5f, 1.5f, 0, 0, 0, 0},
        {"scale(2, 3)", true, 1, TransformFunction::kScale, 2, 3, 0, 0, 0, 0},
        {"scaleX(3)", true, 1, TransformFunction::kScale, 3, 1, 0, 0, 0, 0},
        {"scaley(3)", true, 1, TransformFunction::kScale, 1, 3, 0, 0, 0, 0},
        {"rotate(90deg)", true, 1, TransformFunction::kRotate, kRight, 0, 0, 0, 0, 0},
        {"rotate(0.25turn)", true, 1, TransformFunction::kRotate, kRight, 0, 0, 0, 0, 0},
        {"rotateX(90deg)", true, 1, TransformFunction::kRotateX, kRight, 0, 0, 0, 0, 0},
        {"rotateY(90deg)", true, 1, TransformFunction::kRotateY, kRight, 0, 0, 0, 0, 0},
        {"rotate3d(0, 0, -1, 30deg)", true, 1, TransformFunction::kRotate, -0.5235988f, 0, 0, 0, 0,
         0},
        {"rotate3d(-1, 0, 0, 30deg)", true, 1, TransformFunction::kRotateX, 0.5235988f, 0, 0, 0, 0,
         0},
        {"rotate3d(0, 2, 0, 30deg)", true, 1, TransformFunction::kRotateY, 0.5235988f, 0, 0, 0, 0,
         0},
        {"rotate3d(1, 1, 0, 30deg) rotate(90deg)", true, 1, TransformFunction::kRotate, kRight, 0,
         0, 0, 0, 0},
        {"rotate3d(1, 0, 0) rotate(90deg)", true, 1, TransformFunction::kRotate, kRight, 0, 0, 0, 0,
         0},
        {"translateZ(5px) rotate(90deg)", true, 1, TransformFunction::kRotate, kRight, 0, 0, 0, 0,
         0},
        {"perspective(5px)", true, 0, 0, 0, 0, 0, 0, 0, 0},
        {"skew(90deg)", true, 1, TransformFunction::kSkew, kRight, 0, 0, 0, 0, 0},
        {"skew(90deg, 90deg)", true, 1, TransformFunction::kSkew, kRight, kRight, 0, 0, 0, 0},
        {"skewY(90deg)", true, 1, TransformFunction::kSkew, 0, kRight, 0, 0, 0, 0},
        {"matrix(1, 0, 0, 1, 10, 20)", true, 1, TransformFunction::kMatrix, 1, 0, 0, 0, 0, 0},
        {"none", true, 0, 0, 0, 0, 0, 0, 0, 0},
        {"NONE", true, 0, 0, 0, 0, 0, 0, 0, 0},
        // Failures leave nothing, also of the functions before them.
        {"scale(2px)", false, 0, 0, 0, 0, 0, 0, 0, 0},
        {"rotate(90deg) matrix3d(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)", false, 0, 0, 0,
         0, 0, 0, 0, 0},
        {"none rotate(10deg)", false, 0, 0, 0, 0, 0, 0, 0, 0},
        {"matrix(1, 0, 0, 1, 10)", false, 0, 0, 0, 0, 0, 0, 0, 0},
        {"rotate()", false, 0, 0, 0, 0, 0, 0, 0, 0},
        {"rotate(90%)", false, 0, 0, 0, 0, 0, 0, 0, 0},
        {"translate(10)", false, 0, 0, 0, 0, 0, 0, 0, 0},
        {"translate(10px, red)", false, 0, 0, 0, 0, 0, 0, 0, 0},
        {"scalez(2)", false, 0, 0, 0, 0, 0, 0, 0, 0},
        {"rotate", false, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const FunctionCase& c : cases) {
        // Starts with three junk records, so a count of 0 or 1 shows that the parser cleared them,
        // also when it fails.
        std::vector<TransformFunction> out(3);
        EXPECT_EQ(parse(c.text, out), c.ok) << c.text;
        // Ends the test on a wrong count, because out[0] is read below.
        ASSERT_EQ(out.size(), c.count) << c.text;
        if (c.count == 0) continue;
        const TransformFunction& f = out[0];
        EXPECT_EQ(f.kind, c.kind) << c.text;
        EXPECT_FLOAT_EQ(f.a, c.a) << c.text;
        EXPECT_FLOAT_EQ(f.b, c.b) << c.text;
        if (c.kind == TransformFunction::kTranslate) {
            EXPECT_EQ(f.x.unit, c.x_unit) << c.text;
            EXPECT_EQ(f.x.value, c.x) << c.text;
            EXPECT_EQ(f.y.unit, c.y_unit) << c.text;
            EXPECT_EQ(f.y.value, c.y) << c.text;
        }
    }
    std::vector<TransformFunction> out;
    // The table sees only a and b of a matrix, so all six numbers are compared here.
    ASSERT_TRUE(parse("matrix(1, 0, 0, 1, 10, 20)", out));
    EXPECT_EQ((std::vector<float>{out[0].a, out[0].b, out[0].c, out[0].d, out[0].e, out[0].f}),
              (std::vector<float>{1, 0, 0, 1, 10, 20}));
    // A percentage left inside calc() stays a tree.
    ASSERT_TRUE(parse("translate(calc(10% + 5px))", out));
    // The table's calc(2px + 3px) folds to 5px, but a percentage can't be added to pixels without
    // knowing the box.
    EXPECT_EQ(out[0].x.unit, css_unit::kCalc);
}

TEST(ValueListTest, CommasAreLeftOutAndCalcFoldsInPlace) {
    const std::vector<ComponentValue> list = transforms_values_of("a, b, c");
    std::vector<css_parser::BorrowedValue> out;
    ASSERT_TRUE(css_parser::non_comma_values(list, out));
    ASSERT_EQ(out.size(), 3u);
    // The list holds a, comma, b, comma, c, so b is at index 2. Comparing addresses shows that the
    // value is borrowed from the list and not copied.
    EXPECT_EQ(&out[1].get(), &list[2]);
    // A list of commas alone is refused, and the three entries from the call before must be gone.
    EXPECT_FALSE(css_parser::non_comma_values(transforms_values_of(",,"), out));
    EXPECT_TRUE(out.empty());

    const std::vector<ComponentValue> calc =
        transforms_values_of("calc(2px + 3px) calc(10% + 5px) 7");
    std::vector<css_parser::BorrowedValue> values;
    // These entries refer to elements of calc, which must stay alive and unmoved while they are in
    // use.
    for (const ComponentValue& v : calc) values.emplace_back(v);
    // The entry turns into a dimension of its own, 2 + 3 = 5 with the unit px, and the list behind
    // it keeps its function.
    EXPECT_TRUE(css_effects::fold_calc_value(values[0]));
    EXPECT_EQ(values[0].get().kind, css_kind::kDimension);
    EXPECT_EQ(values[0].get().number, 5);
    EXPECT_EQ(values[0].get().text, "px");
    // False means a calc() that could not be reduced to one value. The entry is still a function,
    // but it now owns its value and no longer borrows it.
    EXPECT_FALSE(css_effects::fold_calc_value(values[1]));
    EXPECT_EQ(values[1].get().kind, css_kind::kFunction);
    EXPECT_TRUE(values[1].owns());
    // A value without calc() counts as success and stays borrowed, so callers can fold every entry
    // without testing its kind first.
    EXPECT_TRUE(css_effects::fold_calc_value(values[2]));
    EXPECT_FALSE(values[2].owns());
    EXPECT_EQ(calc[0].kind, css_kind::kFunction);  // the shared list is untouched
}

// The short-cut and the general tokenizer give the same values wherever the
// short-cut accepts a text.
bool same_values(const std::vector<ComponentValue>& a, const std::vector<ComponentValue>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const ComponentValue& x = a[i];
        const ComponentValue& y = b[i];
        // Texts are compared with their case, so a path that lowered "translateX" would be
        // noticed.
        if (x.kind != y.kind || x.text != y.text) return false;
        // The written form and the number type are compared only for tokens; functions are
        // compared by kind, text, number and children.
        if (css_kind::is_token(x.kind) && (x.repr != y.repr || x.number_type != y.number_type))
            return false;
        // Goes down through the arguments, so a difference inside a function counts too. Written
        // with == and a negation, the test also treats a NaN as different.
        if (!(x.number == y.number) || !same_values(x.children, y.children)) return false;
    }
    return true;
}

struct TokenCase {
    std::string_view text;
    bool accepted;
};

TEST(FastTransformTokenizerTest, AcceptsOnlyTheSimpleSubsetAndAgreesWithTheParser) {
    // Thirty-two functions are the most that the short-cut takes; thirty_three adds one more and
    // must be refused.
    const std::string thirty_two = [] {
        std::string t;
        for (int i = 0; i < 32; ++i) t += "rotate(1deg) ";
        return t;
    }();
    const std::string thirty_three = thirty_two + "scale(2)";
    // "translate(1px)" has 14 characters, so the padding brings the text to 14 + 498 = 512, which
    // is still accepted.
    const std::string long_text = "translate(1px)" + std::string(498, ' ');
    // Refused doesn't mean invalid: rotateZ(1deg), rotate(1e3deg) and calc() are good CSS that is
    // left to the general parser. The short-cut must be strict where it would read something
    // differently, so "rotate(5.)" and an unclosed "rotate(1deg" are refused, while
    // "scale(2)scale(3)" needs no space between its functions.
    const TokenCase cases[] = {
        {"translate(10px, 20px) rotate(45deg)", true},
        {"translateX(-12.5px)", true},
        {"scale(1.5)", true},
        {"scale(2)", true},
        {"scale(150%)", true},
        {"scale(+.5, -0)", true},
        {"rotate(0.25turn) skewX(1RAD) skewy(2Deg)", true},
        {"matrix(1, 0, 0, 1, 0, 0)", true},
        {"\ttranslate(\n1px ,2px )\n", true},
        {"none", true},
        {" none ", true},
        {"NoNe", true},
        {thirty_two, true},
        {long_text, true},
        {"translate (1px)", false},
        {"rotate(10grad)", false},
        {"rotate(1e3deg)", false},
        {"matrix(1, 0, 0, 1, 0, 0, 0)", false},
        {"none x", false},
        {"none(1px)", false},
        {"rotate()", false},
        {"rotate(,)", false},
        {long_text + " ", false},
        {"rotate(1deg)\r", false},
        {thirty_three, false},
        {"", false},
        {"   ", false},
        {"skew(1deg)", false},
        {"rotateZ(1deg)", false},
        {"translate3d(1px, 1px, 1px)", false},
        {"rotate(1deg", false},
        {"rotate(1degx)", false},
        {"rotate(1deg-)", false},
        {"rotate(5.)", false},
        {"rotate(1px2)", false},
        {"scale(2)scale(3)", true},
        {"scale(1.)", false},
        {"scale(2000000000)", false},
        {"scale(000000000000000000000000000000001)", false},
        {"scale(calc(1))", false},
        {"translate(1px; color: red)", false},
    };
    for (const TokenCase& c : cases) {
        // Two junk values show that a refused text empties the list and that an accepted one
        // replaces it.
        std::vector<ComponentValue> fast(2);
        EXPECT_EQ(css_effects::tokenize_transform_text(c.text, fast), c.accepted) << c.text;
        if (!c.accepted) {
            EXPECT_TRUE(fast.empty()) << c.text;
            continue;
        }
        EXPECT_TRUE(same_values(fast, transforms_values_of(c.text))) << c.text;
    }
    std::vector<ComponentValue> out;
    ASSERT_TRUE(
        css_effects::tokenize_transform_text("translateX(-12.5px) scale(1.5) scale(2)", out));
    EXPECT_EQ(out[0].text, "translateX");
    // The type is 1 for a number with a fraction, 1.5, and 0 for the integer 2. Both tokenizers
    // have to agree on it, since same_values compares it for tokens.
    EXPECT_EQ(out[1].children[0].number_type, 1);
    EXPECT_EQ(out[2].children[0].number_type, 0);
}

// Every transform text of the fuzz seeds, and every prefix of each, gives
// the same values through either path wherever the short-cut accepts it,
// and the same function list.
TEST_F(TransformTest, TheShortCutAgreesWithTheParserOnTheFuzzCorpus) {
    const std::string_view corpus[] = {
        "rotate(45deg) translate(10px, 20%)",
        "translate(10px, 20px) rotate(45deg)",
        "scale(1.5) skewX(10deg)",
        "matrix(1, 0, 0, 1, 10, 20)",
        "translateY(-3.25px) scaleY(50%) rotate(-0.5turn)",
        "none",
        "skewY(0.1rad) translateX(0)",
        "scale(-1, +1)",
        "rotate(0) rotate(.5deg)",
    };
    for (std::string_view text : corpus) {
        // Prefixes cut the text in the middle of names, numbers and units. Of "rotate(45deg)" the
        // first 12 characters lack the closing bracket and are skipped, while all 13 are compared.
        // The empty prefix is left out.
        for (size_t n = 1; n <= text.size(); ++n) {
            const std::string_view part = text.substr(0, n);
            std::vector<ComponentValue> fast;
            if (!css_effects::tokenize_transform_text(part, fast)) continue;
            const std::vector<ComponentValue> full = transforms_values_of(part);
            EXPECT_TRUE(same_values(fast, full)) << part;
            std::vector<TransformFunction> a, b;
            // The two verdicts need only be equal, not true, since a text can pass the tokenizer
            // and still be no valid transform list.
            EXPECT_EQ(css_effects::parse_transform_functions(*names, fast, a),
                      css_effects::parse_transform_functions(*names, full, b))
                << part;
            // Only the number of records is compared; as the values were found equal above, both
            // calls had the same input.
            EXPECT_EQ(a.size(), b.size()) << part;
        }
    }
}

}  // namespace
}  // namespace vireolay
