#include <gtest/gtest.h>

#include <string>

#include "vireolay/computed/tests/fixture.h"
#include "vireolay/html_tag/html_tag.h"

namespace vireolay::testing_support {
namespace {

constexpr std::string_view kZwsp = "\xE2\x80\x8B";
constexpr std::string_view kTextBox =
    "display:block;flex:1 1 auto;min-width:0;overflow:hidden;white-space:pre;width:";

class FormTest : public StyleTest {
  protected:
    // The control's inner boxes as "tag{style}text" (a child's own inner
    // boxes in brackets), joined by "|".
    std::string inner(const Document& d, ElementId id) {
        std::string out;
        for (const ElementId child : d.at(id).children) {
            if (!Document::is_inner_box(d, *names, child)) continue;
            if (!out.empty()) out += '|';
            out += Document::tag_name(d, *names, child);
            out += '{' + d.at(child).attributes.at("style") + '}';
            std::string text;
            Document::append_text_content(d, child, text);
            out += text;
            const std::string nested = inner(d, child);
            if (!nested.empty()) out += '[' + nested + ']';
        }
        return out;
    }
    static std::string text_box(std::string_view width, std::string_view text,
                                bool placeholder = false) {
        return "vl-input-text{" + std::string(kTextBox) + std::string(width) + "em" +
               (placeholder ? ";color:#a9a9a9" : "") + "}" + std::string(text);
    }
};

TEST_F(FormTest, InputsShowTheirTexts) {
    const std::string label = "vl-input-text{display:block;white-space:pre}";
    const std::string spin =
        "|vl-input-spin{display:block;flex:none;width:10px;align-self:stretch}";
    struct Case {
        const char* html;
        std::string expected;
    };
    const Case cases[] = {
        {"<input id=t>", text_box("12.901999", kZwsp)},
        {"<input id=t type=TEXT value=hi>", text_box("12.901999", "hi")},
        {"<input id=t type=number size=10>", text_box("5.632000", kZwsp) + spin},
        {"<input id=t type=number>", text_box("11.992000", kZwsp) + spin},
        {"<input id=t size=0>", text_box("12.901999", kZwsp)},
        {"<input id=t size=5000>", text_box("12.901999", kZwsp)},
        {"<input id=t value='' placeholder=Name>", text_box("12.901999", "Name", true)},
        {"<input id=t value=v placeholder=Name>", text_box("12.901999", "v")},
        {"<input id=t type=password value='a\xC3\xA9z'>",
         text_box("12.901999", "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2")},
        {"<input id=t type=password placeholder=pw>", text_box("12.901999", "pw", true)},
        {"<input id=t type=date value=2024-03-05>", text_box("12.901999", "03/05/2024")},
        {"<input id=t type=date value=2024-02-31>", text_box("12.901999", "02/31/2024")},
        {"<input id=t type=date value=2024-3-5>", text_box("12.901999", "mm/dd/yyyy", true)},
        {"<input id=t type=date value=2024-13-05 placeholder=p>",
         text_box("12.901999", "mm/dd/yyyy", true)},
        {"<input id=t type=date value=0000-01-05>", text_box("12.901999", "mm/dd/yyyy", true)},
        {"<input id=t type=date>", text_box("12.901999", "mm/dd/yyyy", true)},
        {"<input id=t type=submit>", label + "Submit"},
        {"<input id=t type=reset>", label + "Reset"},
        {"<input id=t type=reset value=''>", label + std::string(kZwsp)},
        {"<input id=t type=button>", label + std::string(kZwsp)},
        {"<input id=t type=button value=Go>", label + "Go"},
        {"<input id=t type=checkbox checked>", ""},
        {"<input id=t type=radio>", ""},
        {"<input id=t type=hidden value=x>", ""},
        {"<input id=t type=range>",
         "vl-range-track{display:block;flex:1 1 "
         "auto;position:relative;min-width:0}[vl-range-thumb{display:block;"
         "position:absolute;top:0;left:50%;transform:translate(-50%,-50%)}]"},
        {"<input id=t type=range min=0 max=10 value=25>",
         "vl-range-track{display:block;flex:1 1 "
         "auto;position:relative;min-width:0}[vl-range-thumb{display:block;"
         "position:absolute;top:0;left:100%;transform:translate(-100%,-50%)}]"},
        {"<input id=t type=range min=10 max=0>",
         "vl-range-track{display:block;flex:1 1 "
         "auto;position:relative;min-width:0}[vl-range-thumb{display:block;"
         "position:absolute;top:0;left:0%;transform:translate(-0%,-50%)}]"},
        {"<input id=t type=range min=0 max=3 value=1>",
         "vl-range-track{display:block;flex:1 1 "
         "auto;position:relative;min-width:0}[vl-range-thumb{display:block;"
         "position:absolute;top:0;left:33.3333%;transform:translate(-33.3333%,-50%)}]"},
        {"<select id=t><option>  A  </option><option selected>B</option></select>",
         "vl-select-value{display:block;flex:1 1 "
         "auto;min-width:0;overflow:hidden;white-space:pre}B"},
        {"<select id=t><optgroup><option>\n A \t</option></optgroup></select>",
         "vl-select-value{display:block;flex:1 1 "
         "auto;min-width:0;overflow:hidden;white-space:pre}A"},
        {"<select id=t></select>",
         "vl-select-value{display:block;flex:1 1 "
         "auto;min-width:0;overflow:hidden;white-space:pre}" +
             std::string(kZwsp)},
        {"<textarea id=t placeholder=Say></textarea>", "vl-placeholder{display:inline}Say"},
        {"<textarea id=t placeholder=Say>hello</textarea>", ""},
        {"<textarea id=t placeholder=''></textarea>", ""},
    };
    for (const Case& c : cases) {
        const Document d = create(c.html);
        EXPECT_EQ(inner(d, by_id(d, "t")), c.expected) << c.html;
    }
}

TEST_F(FormTest, InputStateFollowsTheType) {
    struct Case {
        const char* html;
        const char* type;
        float position;
        bool checked;
        std::optional<WebColor> color;
    };
    const Case cases[] = {
        {"<input id=t>", "text", 0.5f, false, std::nullopt},
        {"<input id=t type=''>", "", 0.5f, false, std::nullopt},
        {"<input id=t type=CheckBox checked=no>", "checkbox", 0.5f, true, std::nullopt},
        {"<input id=t type=range min=0 max=4 value=1>", "range", 0.25f, false, std::nullopt},
        {"<input id=t type=range min=0 max=4 value=-1>", "range", 0.0f, false, std::nullopt},
        {"<input id=t type=color value=#ff0000>", "color", 0.5f, false, rgb(255, 0, 0)},
        {"<input id=t type=color value=nonsense>", "color", 0.5f, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const Document d = create(c.html);
        const auto* state = std::get_if<FormControlState>(&d.at(by_id(d, "t")).kind_state);
        ASSERT_NE(state, nullptr) << c.html;
        EXPECT_EQ(state->type, c.type) << c.html;
        EXPECT_FLOAT_EQ(state->range_position, c.position) << c.html;
        EXPECT_EQ(state->checked, c.checked) << c.html;
        EXPECT_EQ(state->color.has_value(), c.color.has_value()) << c.html;
        if (state->color && c.color) {
            EXPECT_EQ(state->color->red, c.color->red);
            EXPECT_EQ(state->color->blue, c.color->blue);
        }
    }
}

TEST_F(FormTest, RepeatedSetUpReplacesInnerBoxesAndKeepsOtherFields) {
    Document d = create("<input id=t type=range min=0 max=4 value=3>");
    const ElementId input = by_id(d, "t");
    const std::string first = inner(d, input);
    // The type changes to one that computes no position: the old one stays.
    d.at(input).attributes["type"] = "text";
    html_tag::init_html_tag(d, options, input);
    EXPECT_EQ(inner(d, input), text_box("12.901999", "3"));
    const auto& state = std::get<FormControlState>(d.at(input).kind_state);
    EXPECT_FLOAT_EQ(state.range_position, 0.75f);
    d.at(input).attributes["type"] = "range";
    html_tag::init_html_tag(d, options, input);
    EXPECT_EQ(inner(d, input), first);
    EXPECT_EQ(d.at(input).children.size(), 1u);
}

TEST_F(FormTest, InnerBoxesAreStyledByTheirTexts) {
    const Document d = create("<input id=t placeholder=x><input id=r type=range>");
    const ElementId box = d.at(by_id(d, "t")).children.front();
    EXPECT_EQ(d.at(box).style->color, rgb(0xa9, 0xa9, 0xa9));
    const ElementId track = d.at(by_id(d, "r")).children.front();
    const ElementId thumb = d.at(track).children.front();
    EXPECT_EQ(d.at(thumb).style->position, 2u);  // absolute
}

}  // namespace
}  // namespace vireolay::testing_support
