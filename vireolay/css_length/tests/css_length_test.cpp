/*
 * Checks length parsing and evaluation from text to number. Most tests send a string through
 * one_value, which groups it into a single component value, and then through parse, so a refusal
 * shows up as an empty optional. Accepted lengths are then inspected as unit and value, walked as
 * a tree, or reduced to a float by evaluate, value_against or fixed_value. Trees that are awkward
 * or impossible to write as text, such as those with NaN leaves or missing operands, are built by
 * hand.
 */
#include "vireolay/css_length/css_length.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "vireolay/css_parser/component_values.h"

namespace vireolay::css_length {
namespace {

const std::vector<std::string_view> kNoKeywords;

// The size check does not stop the test, so empty input falls back to a default ComponentValue
// instead of calling front() on an empty vector.
ComponentValue one_value(std::string_view text) {
    auto values = css_parser::parse_component_values(text, css_parser::kGroup);
    EXPECT_EQ(values.size(), 1u) << text;
    return values.empty() ? ComponentValue{} : values.front();
}

// A refusal becomes nullopt, which lets the tables compare has_value() directly. Tests that go on
// to read the length assert on the optional first where a refusal would otherwise mean
// dereferencing nothing.
std::optional<CssLength> parsed(std::string_view text, uint32_t allowed,
                                const std::vector<std::string_view>& keywords = kNoKeywords) {
    CssLength length;
    if (!parse(length, one_value(text), allowed, keywords)) return std::nullopt;
    return length;
}

constexpr uint32_t kLengthOrPercent = kLength | kPercentage;

struct AcceptCase {
    const char* text;
    uint32_t allowed;
    bool accepted;
};

TEST(ParseLength, AcceptsByKindAndFlags) {
    // A unitless number passes as a length only when it is close to zero: 0.00005 does, 0.0002
    // does not. Negative zero satisfies kNonNegative, since -0 is not below 0. Integers are judged
    // by how they are written, so 2.0 and 2e0 are refused although both equal 2. The same
    // calc(1px) fails under kLength alone and passes once percentages are allowed too.
    const AcceptCase cases[] = {
        {"0", kLength, true},
        {"5", kLength, false},
        {"5", kNumber, true},
        {"0.00005", kLength, true},
        {"0.0002", kLength, false},
        {"-1px", kLength | kNonNegative, false},
        {"-0px", kLength | kNonNegative, true},
        {"-5%", kPercentage | kNonNegative, false},
        {"-5", kNumber | kNonNegative, false},
        {"2.0", kInteger, false},
        {"2", kInteger, true},
        {"2e0", kInteger | kNumber, false},
        {"10PX", kLength, true},
        {"10vmin", kLength, true},
        {"5deg", kLength, false},
        {"3-vl-calc", kLength, false},
        {"3none", kLength, false},
        {"50%", kLength, false},
        {"50%", kPercentage, true},
        {"1px", kPercentage, false},
        {"calc(1px)", kLength, false},
        {"calc(1px)", kLengthOrPercent, true},
        {"CALC(1px)", kLengthOrPercent, true},
        {"calc(2 * 3)", kLengthOrPercent, false},
        {"foo(1px)", kLengthOrPercent, false},
        {"'1px'", kLengthOrPercent, false},
        {"auto", kLengthOrPercent, false},
    };
    // Streaming the text names the failing row, and EXPECT lets the remaining rows run.
    for (const AcceptCase& c : cases) {
        EXPECT_EQ(parsed(c.text, c.allowed).has_value(), c.accepted) << c.text;
    }
}

TEST(ParseLength, TakesUnitAndNumberOver) {
    // The upper-case unit shows that unit names match without regard to case.
    const auto px = parsed("10PX", kLength);
    ASSERT_TRUE(px);
    EXPECT_EQ(px->unit, css_unit::kPx);
    EXPECT_EQ(px->value, 10);
    EXPECT_EQ(parsed("10vmin", kLength)->unit, css_unit::kVmin);
    EXPECT_EQ(parsed("2rem", kLength)->unit, css_unit::kRem);
    EXPECT_EQ(parsed("1.5ch", kLength)->unit, css_unit::kCh);
    EXPECT_EQ(parsed("50%", kPercentage)->unit, css_unit::kPercent);
    EXPECT_EQ(parsed("7", kNumber)->unit, css_unit::kNone);
}

TEST(ParseLength, KeywordsGiveTheirIndex) {
    const std::vector<std::string_view> keywords = {"auto", "none", "inherit"};
    // NONE matches the lower-case entry at position 1, so the index counts from zero. The longer
    // word nones is refused below, so a keyword has to match as a whole.
    const auto length = parsed("NONE", kLength, keywords);
    ASSERT_TRUE(length);
    EXPECT_TRUE(length->is_predefined);
    EXPECT_EQ(length->keyword_index(), 1u);
    EXPECT_FALSE(parsed("nones", kLength, keywords));
    // The index shares its bytes with value, so reading index 1 as a float would give a tiny
    // nonzero number. The is_predefined check in value_against has to come before the unit is
    // looked at for this to be 0.
    EXPECT_EQ(value_against(*length, 100), 0);
    EXPECT_EQ(fixed_value(*length), 0);
}

TEST(ParseLength, FailureLeavesTheLengthAsItWas) {
    CssLength length;
    ASSERT_TRUE(parse(length, one_value("calc(1px + 1%)"), kLengthOrPercent, kNoKeywords));
    // This second owner keeps the tree alive, so the test can compare pointers after the failed
    // parse and count owners after the successful one.
    const auto tree = length.calc;
    // The division by zero is found after 1px has already been read, so a parser that wrote into
    // the length as it went would leave traces here.
    EXPECT_FALSE(parse(length, one_value("calc(1px / 0)"), kLengthOrPercent, kNoKeywords));
    EXPECT_EQ(length.unit, css_unit::kCalc);
    EXPECT_EQ(length.calc, tree);
    // Success overwrites, releasing the expression.
    ASSERT_TRUE(parse(length, one_value("4px"), kLength, kNoKeywords));
    EXPECT_EQ(length.calc, nullptr);
    // A count of 1 means the test holds the last reference: the overwritten length gave up its
    // own.
    EXPECT_EQ(tree.use_count(), 1);
}

struct EvalCase {
    const char* text;
    float base;
    float expected;
};

TEST(Calc, EvaluatesExpressions) {
    // With base 100, 2 * (1px + 1%) is 2 * (1 + 1) = 4. With base 200, min(10%, 30px) is 20 and
    // max(1px, 2px) is 2, giving 22. When the clamp bounds cross, as in clamp(10px, 5px, 8px), the
    // minimum wins and the result is 10.
    const EvalCase cases[] = {
        {"calc(1px + 2px * 3)", 0, 7},
        {"calc(2 * 3 * 1px)", 0, 6},
        {"calc(50%)", 200, 100},
        {"calc(2 * (1px + 1%))", 100, 4},
        {"calc(10px - 2px - 3px)", 0, 5},
        {"calc(10px / 4)", 0, 2.5f},
        {"calc(1px*2/4)", 0, 0.5f},
        {"max(1px, 2px, 3px)", 0, 3},
        {"min(4px, 2px, 3px)", 0, 2},
        {"clamp(10px, 5px, 8px)", 0, 10},
        {"clamp(1px, 5px, 8px)", 0, 5},
        {"clamp(1px, 50px, 8px)", 0, 8},
        {"calc(min(10%, 30px) + max(1px, 2px))", 200, 22},
        {"calc( ( 1px ) )", 0, 1},
        {"calc(1 + 2)", 0, 3},
    };
    for (const EvalCase& c : cases) {
        const auto length = parsed(c.text, kLengthOrPercent);
        // The later lines dereference the length and its tree, so these checks have to abort the
        // test instead of merely recording a failure.
        ASSERT_TRUE(length) << c.text;
        ASSERT_EQ(length->unit, css_unit::kCalc) << c.text;
        ASSERT_TRUE(length->calc) << c.text;
        EXPECT_FLOAT_EQ(evaluate(*length->calc, nullptr, c.base), c.expected) << c.text;
    }
}

TEST(Calc, RefusesMalformedExpressions) {
    // A product takes at most one operand with a unit, and a divisor has to be a plain nonzero
    // number, so 2px / 1px is refused even though the units would cancel. In 1px +2px the sign
    // belongs to the number token, which leaves two values with no operator between them. clamp()
    // takes exactly three arguments.
    const char* const refused[] = {
        "calc(10px / 0)",
        "calc(10px * 2px)",
        "calc(2px / 1px)",
        "min()",
        "clamp(1px, 2px)",
        "clamp(1px, 2px, 3px, 4px)",
        "calc()",
        "calc(1px 2px)",
        "calc(1px +)",
        "calc(1px + foo)",
        "calc(1px, 2px)",
        "min(1px,)",
        "calc(5deg)",
        "calc(var(--x))",
        "calc(1px +2px)",
        "calc((1px + 1px) * 2px)",
        "calc(1px * 2px * 2)",
        "calc([1px])",
        "calc(1px;)",
    };
    for (const char* text : refused) EXPECT_FALSE(parsed(text, kLengthOrPercent)) << text;
}

TEST(Calc, BuildsTheDocumentedTrees) {
    const auto sum = parsed("calc(1px + 2px * 3)", kLengthOrPercent);
    ASSERT_TRUE(sum);
    // The product binds tighter than the sum, so 2px * 3 is the second term: a product node whose
    // factor 3 sits in value and whose single child is the 2px leaf. The leading term carries a
    // sign as well, which keeps signs as long as children.
    const CalcNode& root = *sum->calc;
    EXPECT_EQ(root.op, CalcNode::kSum);
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.signs, (std::vector<int8_t>{1, 1}));
    EXPECT_EQ(root.children[0].op, CalcNode::kLeaf);
    EXPECT_EQ(root.children[0].unit, css_unit::kPx);
    EXPECT_EQ(root.children[1].op, CalcNode::kProduct);
    EXPECT_EQ(root.children[1].value, 3);
    ASSERT_EQ(root.children[1].children.size(), 1u);
    EXPECT_EQ(root.children[1].children[0].value, 2);

    // Plain numbers collapse into one factor: 2 * 3 becomes 6 on a single product node above the
    // 1px leaf, not two nested products.
    const auto folded = parsed("calc(2 * 3 * 1px)", kLengthOrPercent);
    ASSERT_TRUE(folded);
    EXPECT_EQ(folded->calc->op, CalcNode::kProduct);
    EXPECT_EQ(folded->calc->value, 6);
    EXPECT_EQ(folded->calc->children[0].unit, css_unit::kPx);

    // The factor stays on the product node and is not distributed over the terms of the
    // parenthesised sum.
    const auto over_sum = parsed("calc(2 * (1px + 1%))", kLengthOrPercent);
    ASSERT_TRUE(over_sum);
    EXPECT_EQ(over_sum->calc->op, CalcNode::kProduct);
    EXPECT_EQ(over_sum->calc->value, 2);
    EXPECT_EQ(over_sum->calc->children[0].op, CalcNode::kSum);

    // Subtraction is recorded as a sign of -1 on the term.
    const auto minus = parsed("calc(3px - 1px)", kLengthOrPercent);
    EXPECT_EQ(minus->calc->signs, (std::vector<int8_t>{1, -1}));
}

std::string nested_parens(int pairs) {
    return "calc(" + std::string(static_cast<size_t>(pairs), '(') + "1px" +
           std::string(static_cast<size_t>(pairs), ')') + ")";
}

TEST(Calc, NestingLimitIsSixteenLevelsOfParentheses) {
    // The outer calc( counts as a level too: 15 pairs make 16 levels and pass, 16 pairs make 17
    // and are refused.
    EXPECT_TRUE(parsed(nested_parens(15), kLengthOrPercent));
    EXPECT_FALSE(parsed(nested_parens(16), kLengthOrPercent));
    // Nested calc() and min() count like parentheses.
    std::string text = "1px";
    // Wraps from the inside out, min( on even rounds and calc( on odd ones, for 16 levels in all.
    // The extra calc( below makes the seventeenth.
    for (int i = 0; i < 16; ++i) text = (i % 2 ? "calc(" : "min(") + text + ")";
    EXPECT_TRUE(parsed(text, kLengthOrPercent));
    EXPECT_FALSE(parsed("calc(" + text + ")", kLengthOrPercent));
}

// Builds text such as min(1px, 2px, 3px) for 3 arguments.
std::string min_of(int arguments) {
    std::string text = "min(";
    for (int i = 0; i < arguments; ++i) text += (i ? ", " : "") + std::to_string(i + 1) + "px";
    return text + ")";
}

TEST(Calc, ArgumentAndNodeLimits) {
    EXPECT_TRUE(parsed(min_of(32), kLengthOrPercent));
    EXPECT_FALSE(parsed(min_of(33), kLengthOrPercent));
    // A sum node with 127 leaves has 128 nodes; one leaf more is too many.
    auto sum_of = [](int terms) {
        std::string text = "calc(1px";
        for (int i = 1; i < terms; ++i) text += " + 1px";
        return text + ")";
    };
    // The limit counts the sum node itself, so 127 terms land exactly on kMaxNodes.
    EXPECT_TRUE(parsed(sum_of(127), kLengthOrPercent));
    EXPECT_FALSE(parsed(sum_of(128), kLengthOrPercent));
    // Four min() of 32 arguments each: 1 + 4 * 33 nodes.
    const std::string wide =
        "calc(" + min_of(32) + " + " + min_of(32) + " + " + min_of(32) + " + " + min_of(32) + ")";
    EXPECT_FALSE(parsed(wide, kLengthOrPercent));
}

TEST(Calc, MinAndMaxIgnoreALaterNanAndClampPrefersTheMinimum) {
    CalcNode nan_later;
    nan_later.op = CalcNode::kMin;
    // The braces follow the field order of CalcNode: unit, children, signs, value, op. Reordering
    // those fields changes what these leaves mean.
    nan_later.children = {CalcNode{css_unit::kPx, {}, {}, 2, CalcNode::kLeaf},
                          CalcNode{css_unit::kPx, {}, {}, std::nanf(""), CalcNode::kLeaf}};
    EXPECT_EQ(evaluate(nan_later, nullptr, 0), 2);
    // The outcome depends on position: with NaN second the result is 2, with NaN first it stays
    // NaN.
    std::swap(nan_later.children[0], nan_later.children[1]);
    EXPECT_TRUE(std::isnan(evaluate(nan_later, nullptr, 0)));
}

TEST(Calc, TheConverterTurnsOtherUnitsIntoPixels) {
    const auto length = parsed("calc(2em + 3px + 10%)", kLengthOrPercent);
    ASSERT_TRUE(length);
    // Anything but em yields -1000, so the sum would be far off if px or percent leaves were
    // handed to the converter. Here 2em gives 32, 3px stays 3 and 10% of 50 gives 5.
    const UnitConverter sixteen_px_em{nullptr, [](const void*, int32_t unit, float value) {
                                          return unit == css_unit::kEm ? value * 16 : -1000.0f;
                                      }};
    EXPECT_FLOAT_EQ(evaluate(*length->calc, &sixteen_px_em, 50), 32 + 3 + 5);
    // Without a converter 2em counts as plain 2.
    EXPECT_FLOAT_EQ(evaluate(*length->calc, nullptr, 50), 2 + 3 + 5);
}

// EXPECT_DEATH runs the statement in a child process and matches its error output against the
// pattern, so the wording of the messages in evaluate is part of what is tested.
TEST(CalcDeathTest, MalformedTreesStopTheProcess) {
    CalcNode product;
    product.op = CalcNode::kProduct;
    EXPECT_DEATH(evaluate(product, nullptr, 0), "product without operand");
    CalcNode clamp;
    clamp.op = CalcNode::kClamp;
    clamp.children.resize(2);
    EXPECT_DEATH(evaluate(clamp, nullptr, 0), "clamp");
    CalcNode sum;
    sum.op = CalcNode::kSum;
    // Two terms but one sign: reading a sign for the second term would run past the end of the
    // vector.
    sum.children.resize(2);
    sum.signs = {1};
    EXPECT_DEATH(evaluate(sum, nullptr, 0), "fewer signs");
}

TEST(PlainValues, ValueAgainstAndFixedValue) {
    const auto half = parsed("50%", kPercentage);
    // A bare percentage comes back as its written number, whereas inside an expression it
    // contributes nothing: calc(50% + 1px) has the fixed value 1.
    EXPECT_EQ(fixed_value(*half), 50);
    EXPECT_EQ(value_against(*half, 30), 15);
    EXPECT_EQ(value_against(*parsed("12px", kLength), 1000), 12);
    EXPECT_EQ(value_against(*parsed("calc(50% + 1px)", kLengthOrPercent), 30), 16);
    EXPECT_EQ(fixed_value(*parsed("calc(50% + 1px)", kLengthOrPercent)), 1);
    // A percentage keeps whole 1/64 px, cut toward zero as the browser's
    // layout unit: 9% of 399 is 35.91, 3% of -33 is -0.99.
    EXPECT_EQ(value_against(*parsed("9%", kPercentage), 399), 35.90625f);
    EXPECT_EQ(value_against(*parsed("3%", kPercentage), -33), -0.984375f);
    EXPECT_EQ(value_against(*parsed("25%", kPercentage), 1), 0.25f);

    // Percentages and expressions are clamped to 2^25; infinities become a
    // bound for percentages and 0 for expressions.
    EXPECT_EQ(value_against(*parsed("1e30%", kPercentage), 100), 33554432.0f);
    EXPECT_EQ(value_against(*parsed("-1e30%", kPercentage), 100), -33554432.0f);
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(value_against(*parsed("50%", kPercentage), inf), 33554432.0f);
    EXPECT_EQ(value_against(*parsed("calc(50%)", kLengthOrPercent), inf), 0);
    // The product exceeds the float range and becomes infinity, hence 0, while 1e30 alone is
    // finite and is clamped to the bound.
    EXPECT_EQ(value_against(*parsed("calc(1e30px * 1e10)", kLengthOrPercent), 0), 0);
    EXPECT_EQ(value_against(*parsed("calc(1e30px)", kLengthOrPercent), 0), 33554432.0f);
    // Other units are not clamped.
    EXPECT_EQ(value_against(*parsed("1e30px", kLength), 0), 1e30f);
    EXPECT_EQ(fixed_value(*parsed("calc(1e30px * 1e10)", kLengthOrPercent)), 0);

    // A calc unit without a tree reads as 0 and does not dereference the null pointer.
    CssLength missing_tree;
    missing_tree.unit = css_unit::kCalc;
    EXPECT_EQ(value_against(missing_tree, 10), 0);
    EXPECT_EQ(fixed_value(missing_tree), 0);
}

}  // namespace
}  // namespace vireolay::css_length
