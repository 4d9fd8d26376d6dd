/*
 * Checks the flexbox, alignment and gap properties, mostly through tables of declarations and
 * expected longhand values. The fixture parses each declaration, and the results are read back as
 * one string for flex or as integers for keywords. Table loops reset the store before each case,
 * while the hand-written sequences often keep it to show that a rejected declaration leaves
 * earlier values in place.
 */
#include "vireolay/property_values/tests/fixture.h"

namespace vireolay {
namespace {

class FlexTest : public PropertyValuesTest {
  protected:
    // "grow shrink basis", or "-" when nothing was stored.
    std::string flex() {
        // flex-grow stands for the whole trio. If it is stored but another part is not, the
        // lookups below report a failure.
        if (!has("flex-grow")) return "-";
        // Trims the six decimals of to_string, so 2.000000 reads "2".
        const auto number = [](float v) {
            std::string s = std::to_string(v);
            s.erase(s.find_last_not_of('0') + 1);
            if (s.back() == '.') s.pop_back();
            return s;
        };
        return number(value("flex-grow").as_number()) + " " +
               number(value("flex-shrink").as_number()) + " " + length_text("flex-basis");
    }
};

TEST_F(FlexTest, FlexForms) {
    // A lone number sets the basis to zero pixels, "9:0", whereas auto and none give keyword 0.
    // The basis may come before or after the numbers, but not without a unit: "1 2 3" is dropped.
    // Negative factors are dropped too.
    const struct {
        const char* value;
        const char* expected;
    } cases[] = {
        {"1", "1 1 9:0"},       {"none", "0 0 k0"},    {"auto", "1 1 k0"},
        {"2 30%", "2 1 1:30"},  {"30% 2", "2 1 1:30"}, {"1 2 3em", "1 2 5:3"},
        {"3em 1 2", "1 2 5:3"}, {"1 2 3 4", "-"},      {"-1", "-"},
        {"2 3", "2 3 9:0"},     {"content", "1 1 k1"}, {"1 -2", "-"},
        {"bogus", "-"},         {"1 2 3", "-"},
    };
    for (const auto& c : cases) {
        reset();
        parse(std::string("flex: ") + c.value);
        EXPECT_EQ(flex(), c.expected) << c.value;
    }
}

TEST_F(FlexTest, FlexFlow) {
    parse("flex-flow: wrap column");
    EXPECT_EQ(value("flex-direction").as_integer(), 2);
    EXPECT_EQ(value("flex-wrap").as_integer(), 1);
    // A repeated direction is invalid, so the column from above remains.
    parse("flex-flow: row row");
    EXPECT_EQ(value("flex-direction").as_integer(), 2);
    // Unlike a rejected value, a valid shorthand resets what it omits: direction goes back to 0,
    // the number for row.
    parse("flex-flow: wrap-reverse");
    EXPECT_EQ(value("flex-direction").as_integer(), 0);
    EXPECT_EQ(value("flex-wrap").as_integer(), 2);
}

TEST_F(FlexTest, Alignment) {
    // The integer is a keyword number plus modifier bits. center is 4 and safe adds 2048, giving
    // 2052; left is 11, so safe left is 2059. First and last baseline are 256 + 3 and 512 + 3, in
    // either word order. auto is valid for align-self but not for align-items, and safe cannot go
    // with stretch.
    const struct {
        const char* declaration;
        const char* property;
        int32_t expected;  // -1: nothing stored
    } cases[] = {
        {"align-items: center", "align-items", 4},
        {"align-items: auto", "align-items", -1},
        {"align-self: auto", "align-self", 0},
        {"justify-self: first baseline", "justify-self", 259},
        {"align-self: baseline last", "align-self", 515},
        {"align-items: safe center", "align-items", 2052},
        {"align-items: unsafe flex-end", "align-items", 1034},
        {"align-items: safe stretch", "align-items", -1},
        // The physical sides only across.
        {"justify-items: left", "justify-items", 11},
        {"justify-self: right", "justify-self", 12},
        {"justify-self: safe left", "justify-self", 2059},
        {"align-self: left", "align-self", -1},
        {"align-items: unsafe right", "align-items", -1},
        {"align-items: 3", "align-items", -1},
        {"align-items: middle baseline", "align-items", -1},
    };
    for (const auto& c : cases) {
        reset();
        parse(c.declaration);
        // Expected keyword numbers are never negative, which leaves -1 free to mean that nothing
        // was stored.
        if (c.expected < 0) {
            EXPECT_FALSE(has(c.property)) << c.declaration;
        } else {
            EXPECT_EQ(value(c.property).as_integer(), c.expected) << c.declaration;
        }
    }
}

TEST_F(FlexTest, PlaceAndGapShorthands) {
    // The first value goes to the align half and the second to the justify half; a single value
    // serves both.
    parse("place-items: center end; place-self: auto");
    EXPECT_EQ(value("align-items").as_integer(), 4);
    EXPECT_EQ(value("justify-items").as_integer(), 6);
    EXPECT_EQ(value("align-self").as_integer(), 0);
    EXPECT_EQ(value("justify-self").as_integer(), 0);
    reset();
    parse("place-items: auto center");  // each half on its own
    EXPECT_FALSE(has("align-items"));
    EXPECT_EQ(value("justify-items").as_integer(), 4);

    parse("place-content: normal");
    // The two content properties number their keywords separately: normal is 7 for one and 1 for
    // the other, and 4 means center in the first but space-between in the second.
    EXPECT_EQ(value("align-content").as_integer(), 7);
    EXPECT_EQ(value("justify-content").as_integer(), 1);
    parse("place-content: center space-between");
    EXPECT_EQ(value("align-content").as_integer(), 4);
    EXPECT_EQ(value("justify-content").as_integer(), 4);

    parse("gap: 10px");
    EXPECT_EQ(length_text("row-gap"), "9:10");
    EXPECT_EQ(length_text("column-gap"), "9:10");
    // grid-gap works as another name for gap, with the row first. The negative gap and the one
    // with three values are rejected, so 10px and 5% stay.
    parse("grid-gap: 10px 5%; gap: -1px; gap: 1px 2px 3px");
    EXPECT_EQ(length_text("row-gap"), "9:10");
    EXPECT_EQ(length_text("column-gap"), "1:5");
}

}  // namespace
}  // namespace vireolay
