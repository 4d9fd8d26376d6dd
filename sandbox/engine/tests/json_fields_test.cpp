/*
 * Checks that tables of field specs fill optionals from a JSON object and build an object from
 * values, and that the two geometry writers always produce numbers. Reading leaves a target alone
 * when its value does not fit, so the targets start with recognisable values.
 */
#include "sandbox/engine/json_fields.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sandbox::engine {
namespace {

TEST(JsonFields, ReadCopiesOnlyFiniteNumbersAndStrings) {
    auto doc = json::parse(R"({"a":1.5,"b":"x","c":"text","d":1e400,"e":null,"a":9})");
    ASSERT_TRUE(doc);
    std::optional<double> a, c = 7, e = 8, d = 6;
    std::optional<std::string> b;
    std::optional<std::string> t;
    t.emplace("keep");
    // Key c holds text but is read as a number, and a holds a number but is read as text, so a
    // mismatch is tried in both directions.
    FieldSpec fields[] = {FieldSpec::read_number("a", a), FieldSpec::read_text("b", b),
                          FieldSpec::read_number("c", c), FieldSpec::read_number("e", e),
                          FieldSpec::read_text("a", t),   FieldSpec::read_number("d", d)};
    read_fields(*doc, fields);
    EXPECT_EQ(a, 1.5);  // the first of two equal keys
    EXPECT_EQ(b, "x");
    EXPECT_EQ(c, 7);
    EXPECT_EQ(e, 8);
    EXPECT_EQ(t, "keep");
    EXPECT_EQ(d, 6);  // an infinity is not taken
    json::JsonValue array = json::JsonValue::make_array();
    std::optional<double> untouched = 3;
    FieldSpec one[] = {FieldSpec::read_number("a", untouched)};
    // A document that is not an object has no fields to read, so the target keeps its 3.
    read_fields(array, one);
    EXPECT_EQ(untouched, 3);
}

TEST(JsonFields, BuildSkipsAbsentAndNonFiniteValues) {
    FieldSpec none[] = {FieldSpec::number_field("a", std::nullopt), FieldSpec::no_text("b"),
                        FieldSpec::number_field("c", NAN)};
    EXPECT_EQ(json::to_string(from_fields(none)), "{}");
    // The infinity is skipped and leaves "x" in place; the later 3 then replaces it, and b keeps
    // its first position ahead of a.
    FieldSpec some[] = {FieldSpec::text_field("b", "x"), FieldSpec::number_field("a", 2),
                        FieldSpec::number_field("b", INFINITY), FieldSpec::number_field("b", 3)};
    EXPECT_EQ(json::to_string(from_fields(some)), R"({"b":3,"a":2})");
}

TEST(JsonFields, SafeAreasWriteNonFiniteAsZero) {
    EXPECT_EQ(json::to_string(safe_area_json({1, 2, 3, 4, NAN, 6})),
              R"({"top":1,"right":2,"bottom":3,"left":4,"cornerLeft":0,"cornerRight":6})");
    EXPECT_EQ(json::to_string(insets_json({INFINITY, 2, 3, 4})),
              R"({"top":0,"right":2,"bottom":3,"left":4})");
}

}  // namespace
}  // namespace sandbox::engine
