/*
 * Pins down the edge cases of the attribute and date parsers and of the option a select shows. The
 * parser tests run tables of texts or fixed 10-byte buffers. The form tests build their elements
 * through Document's own functions, with one document and one name table per test, so that names
 * set on elements can be resolved by the code under test.
 */
#include "vireolay/element/microsyntaxes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vireolay {
namespace {

TEST(MicrosyntaxesTest, Dimensions) {
    struct Case {
        std::string_view text;
        float value;
        uint8_t kind;
    };
    // Kind 2 rows carry a value of 0 that is not compared.
    const Case cases[] = {
        {"100", 100, 0},
        {" 50%", 50, 1},
        {"12.5px", 12.5f, 0},
        {"3.%", 3, 1},
        {"-5", 0, 2},
        {"+5", 0, 2},
        {"px", 0, 2},
        {"", 0, 2},
        {"   ", 0, 2},
        {"\v5", 0, 2},
        {"\t5", 5, 0},
        {"2.25%", 2.25f, 1},
        {"7.", 7, 0},
        {"8%x", 8, 1},
        {"9x", 9, 0},
        {std::string_view("4\0%", 3), 4, 0},
        {"99999999999", 2147483647.0f, 0},
    };
    // The row with an embedded NUL is given its length of 3, as a plain literal would end at the
    // NUL and never show that the "%" behind it is ignored.
    for (const Case& c : cases) {
        const element::HtmlDimension d = element::parse_dimension(c.text);
        EXPECT_EQ(d.kind, c.kind) << c.text;
        if (c.kind != 2) {
            EXPECT_FLOAT_EQ(d.value, c.value) << c.text;
        }
    }
}

TEST(MicrosyntaxesTest, DateDigits) {
    char date[10];
    // Exactly 10 bytes are copied, without the literal's terminating NUL, for which the buffer has
    // no room.
    std::memcpy(date, "2024-05-17", 10);
    size_t at = 0;
    EXPECT_EQ(element::parse_digits(date, at, 4), 2024);
    EXPECT_EQ(at, 4u);
    at = 5;
    EXPECT_EQ(element::parse_digits(date, at, 2), 5);
    EXPECT_EQ(at, 7u);
    at = 4;  // "-05": the sign takes one of the two bytes
    EXPECT_EQ(element::parse_digits(date, at, 2), 0);
    // Only the final 7 is left, so the buffer's end stops the number before the limit of 4 does.
    at = 9;
    EXPECT_EQ(element::parse_digits(date, at, 4), 7);
    // A sign followed by a space, and below a sign in the last byte, both yield no number.
    std::memcpy(date, "        - ", 10);
    at = 0;
    EXPECT_EQ(element::parse_digits(date, at, 4), std::nullopt);
    std::memcpy(date, "         -", 10);
    at = 0;
    EXPECT_EQ(element::parse_digits(date, at, 4), std::nullopt);
    std::memcpy(date, "          ", 10);
    at = 0;
    EXPECT_EQ(element::parse_digits(date, at, 4), std::nullopt);
    // All ten spaces were skipped although nothing was read.
    EXPECT_EQ(at, 10u);
}

class FormTextsTest : public ::testing::Test {
  protected:
    // Appends at the end, so the order of calls is the document order that the option search
    // follows.
    ElementId add(ElementId parent, std::string_view tag) {
        const ElementId id = Document::create_element_of_kind(d, ElementKind::Generic);
        Document::set_element_name(d, *names, id, tag);
        Document::append_child(d, parent, id);
        return id;
    }
    void text(ElementId parent, std::string_view t) {
        Document::append_child(d, parent, Document::create_text_element(d, t, false));
    }
    std::shared_ptr<StringTable> names = string_id::new_table();
    Document d;
};

TEST_F(FormTextsTest, AttributeNumbers) {
    const ElementId e = Document::create_element_of_kind(d, ElementKind::Meter);
    const ElementId t = Document::create_text_element(d, "x", false);
    struct Case {
        std::string_view value;
        float expected;
    };
    // The fallback of -1 differs from each number these texts can give, so a row expecting -1
    // proves that the text was refused. Hexadecimal is accepted: "0x10" is 16.
    const Case cases[] = {{"3.5", 3.5f}, {" 2e1", 20}, {"abc", -1}, {"inf", -1},
                          {"nan", -1},   {"", -1},     {"0x10", 16}};
    for (const Case& c : cases) {
        Document::set_attribute(d, *names, e, "value", c.value);
        EXPECT_FLOAT_EQ(element::attribute_number(d, e, "value", -1), c.expected) << c.value;
    }
    // A missing attribute, then a text record, which has no attributes to read.
    EXPECT_FLOAT_EQ(element::attribute_number(d, e, "max", 7), 7);
    EXPECT_FLOAT_EQ(element::attribute_number(d, t, "value", 7), 7);
}

TEST_F(FormTextsTest, InputTypesWithTextBoxes) {
    for (const std::string_view type : {"file", "radio", "range", "color", "reset", "image",
                                        "hidden", "button", "submit", "checkbox"}) {
        EXPECT_FALSE(element::input_type_has_text_box(type)) << type;
    }
    // The empty type and "CHECKBOX" count as text boxes because only exact lower-case names are
    // excluded.
    for (const std::string_view type : {"text", "password", "number", "", "CHECKBOX", "date"}) {
        EXPECT_TRUE(element::input_type_has_text_box(type)) << type;
    }
}

TEST_F(FormTextsTest, TheSelectShowsItsSelectedOrFirstOption) {
    const ElementId root = Document::create_element_of_kind(d, ElementKind::Generic);
    const ElementId select = add(root, "select");
    const ElementId group = add(select, "optgroup");
    text(add(group, "option"), "first");
    const ElementId second = add(select, "option");
    text(second, "second");
    std::string shown;
    bool found = false;
    // No option is marked yet, so this pass takes nothing and leaves found false for the next
    // call, which accepts the first option, inside the optgroup.
    element::select_shown_option_text(d, *names, select, false, shown, found);
    EXPECT_FALSE(found);
    element::select_shown_option_text(d, *names, select, true, shown, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(shown, "first");

    // The attribute's presence is enough; its value is empty.
    Document::set_attribute(d, *names, second, "selected", "");
    shown.clear();
    // Left true, found would end the search at once, and an uncleared text would become
    // "firstsecond".
    found = false;
    element::select_shown_option_text(d, *names, select, false, shown, found);
    EXPECT_EQ(shown, "second");
}

}  // namespace
}  // namespace vireolay
