/*
 * Checks how the user-agent sheet is made and what a changed sheet does to the document. The first
 * tests take the parts one at a time: theme substitution, extraction from the header literal and
 * reading of the JSON profile. The later ones join them through `rebuild_ua_sheet`, lay the result
 * over a small document and check the computed styles. They also check that the document is
 * discarded when the sheet text changes and kept when it doesn't.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/computed/tests/fixture.h"
#include "widget/document/drawing_container.h"
#include "widget/renderer/ua_sheet.h"

namespace renderer {
namespace {

using Vars = std::vector<ThemeVariable>;

// A known variable wins over the fallback, and an unknown one takes the trimmed fallback. With
// neither, the reference stays as written. In the `rgba` rows the fallback has commas and
// parentheses of its own and must still be taken whole.
TEST(ThemeSubstitution, ResolvesReferencesOnce) {
    const Vars none;
    const Vars bg = {{"--mv-button-bg", "red"}, {"--b", "var(--a)"}, {"--c", "blue"}};
    const struct {
        const char* text;
        // A reference, so `none` and `bg` must outlive the table.
        const Vars& vars;
        const char* expected;
    } cases[] = {
        {"a:var(--mv-text-font-size,15px);", none, "a:15px;"},
        {"color:var(--mv-theme-text-color)", none, "color:var(--mv-theme-text-color)"},
        {"background:var(--mv-button-bg,rgba(51,144,236,.12))", bg, "background:red"},
        {"background:var(--mv-button-bg,rgba(51,144,236,.12))", none,
         "background:rgba(51,144,236,.12)"},
        {"x:var(  --mv-button-bg  )", bg, "x:red"},
        {"x:var(--q,  8px 12px  )", none, "x:8px 12px"},
        // Inserted values and fallbacks are not scanned again.
        {"x:var(--b)", bg, "x:var(--a)"},
        {"x:var(--q,var(--c))", bg, "x:var(--c)"},
        {"calc(var(--c) + var(--z,0px))", bg, "calc(blue + 0px)"},
        // An unterminated reference leaves the rest as it was.
        {"a:var(--c);b:var(--c", bg, "a:blue;b:var(--c"},
        {"VAR(--c)", bg, "VAR(--c)"},
        {"", bg, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(substitute_theme_variables(c.text, c.vars), c.expected) << c.text;
}

// The rows with an empty result each lack one piece the extraction looks for: the name, the raw
// literal, the closing mark or the opening parenthesis. In the second row "\r\r\n" loses only the
// return directly before the line feed, leaving "\r\n".
TEST(MasterSheet, ExtractedFromTheHeaderLiteral) {
    const struct {
        std::string_view header;
        std::string_view expected;
    } cases[] = {
        {"#ifndef G\r\nconst char* master_css = R\"##(\r\na {\r\n}\r\n)##\";\r\n", "\na {\n}\n"},
        // A carriage return without a line feed after it stays.
        {"master_css = R\"x(a\rb\r\r\n)x\"", "a\rb\r\n"},
        // Only the delimiter's own end mark closes the literal.
        {"master_css R\"##(a)\" b)##\"", "a)\" b"},
        {"other = R\"##(a)##\"", ""},
        {"master_css = \"a\"", ""},
        {"master_css = R\"##(a", ""},
        {"master_css = R\"##", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detail::extract_master_css(c.header), c.expected) << c.header;
}

// The sheet counts only as a string at tables.uaStylesheet. White space around the JSON is
// accepted, while text after it, a cut-off object or another type on the path gives an empty
// sheet.
TEST(ProfileSheet, ReadFromTablesOnly) {
    const struct {
        std::string_view profile;
        std::string_view expected;
    } cases[] = {
        {R"({"tables":{"uaStylesheet":"a{b:c}"},"x":[1]})", "a{b:c}"},
        {R"( {"tables":{"uaStylesheet":"s"}} )", "s"},
        {R"({"tables":{"uaStylesheet":"s"}} x)", ""},
        {R"({"tables":{"uaStylesheet":1}})", ""},
        {R"({"tables":["uaStylesheet"]})", ""},
        {R"({"uaStylesheet":"s"})", ""},
        {R"(["tables"])", ""},
        {R"({"tables":{"uaStylesheet":"s")", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detail::read_profile_ua_stylesheet(c.profile), c.expected) << c.profile;
}

TEST(UaSheet, AssembledInOrder) {
    // The asserts on both ends of each part show that the embedded texts were read whole, since a
    // failed extraction would give an empty string and no error.
    const std::string& master = master_css_text();
    const std::string& profile = profile_ua_stylesheet();
    ASSERT_TRUE(master.starts_with("\n\n\nhtml {\n"));
    EXPECT_EQ(master.find('\r'), std::string::npos);
    EXPECT_TRUE(master.ends_with("}\n\n"));
    ASSERT_TRUE(profile.starts_with("@layer mw-ua{:where(html){"));
    EXPECT_TRUE(profile.ends_with("}}"));
    // The exact size pins the form rules, so an edit to them must change this number too.
    EXPECT_EQ(form_control_css().size(), 1358u);
    EXPECT_TRUE(form_control_css().starts_with(
        "\nbutton,input,select,textarea,meter,progress{box-sizing:border-box}\n"));
    EXPECT_TRUE(form_control_css().ends_with("\n[hidden]{display:none}\n"));

    DocumentState state;
    ASSERT_TRUE(rebuild_ua_sheet(state, nullptr, Vars{}));
    const std::string& sheet = state.load.ua_sheet;
    EXPECT_EQ(sheet,
              master + std::string(form_control_css()) + substitute_theme_variables(profile, {}));
    // The seam between the first two parts: the master text ends in two newlines and the form
    // rules begin with one, and nothing is put between them.
    EXPECT_NE(sheet.find("figcaption {\n\tdisplay: block;\n}\n\n\nbutton,input"),
              std::string::npos);
    EXPECT_EQ(sheet.find('\r'), std::string::npos);
    // With no variables the font size and line height take their fallbacks, while the text color
    // has none and stays a reference.
    EXPECT_NE(sheet.find("font:15px/1.35 system-ui,sans-serif"), std::string::npos);
    EXPECT_NE(sheet.find("color:var(--mv-theme-text-color)"), std::string::npos);
}

struct UaSheetDocument : vireolay::testing_support::StyleTest {};

// Goes through three rebuilds of one state: the first fills it, the second repeats the same
// variables and the third changes them. The loaded count and node map are set by hand, so that it
// shows whether a rebuild cleared them.
TEST_F(UaSheetDocument, ChangesDiscardTheDocumentOnce) {
    DocumentState state;
    const Vars first = {{"--mv-safe-area-inset-top", "5px"},
                        {"--mv-content-safe-area-inset-top", "2px"},
                        {"--mv-theme-text-color", "#123456"}};
    ASSERT_TRUE(rebuild_ua_sheet(state, nullptr, first));
    state.document = std::make_unique<vireolay::Document>(
        create("<a id=l href=x>link</a><input id=h type=hidden><p id=p hidden>x</p><button "
               "id=b>go</button>",
               state.load.ua_sheet));
    state.load.loaded = 1;
    state.node_map[4] = 0;

    // Refers into the document that the last rebuild destroys, so it must not be used after that
    // call.
    const vireolay::Document& d = *state.document;
    EXPECT_EQ(d.at(*d.root).style->display, 1u);
    const vireolay::ElementId body = d.at(by_id(d, "l")).parent.value();
    // The theme reaches the profile's rules; missing insets take their
    // fallbacks.
    EXPECT_FLOAT_EQ(d.at(body).style->padding_top.value, 7);
    EXPECT_FLOAT_EQ(d.at(body).style->padding_left.value, 0);
    EXPECT_EQ(d.at(body).style->color, vireolay::testing_support::rgb(0x12, 0x34, 0x56));
    // The hidden input and the paragraph with the `hidden` attribute are both switched off by the
    // sheet's display:none rules.
    EXPECT_EQ(style(d, "h").display, 0u);
    EXPECT_EQ(style(d, "p").display, 0u);
    EXPECT_EQ(style(d, "b").display, vireolay::display_value::kInlineBlock);

    // The same variables again change nothing.
    EXPECT_FALSE(rebuild_ua_sheet(state, nullptr, first));
    EXPECT_NE(state.document, nullptr);
    EXPECT_EQ(state.load.loaded, 1);
    EXPECT_EQ(state.node_map.size(), 1u);

    const std::string before = state.load.ua_sheet;
    // Leaving out the insets and changing the color gives another sheet text, which is what
    // triggers the discard.
    EXPECT_TRUE(rebuild_ua_sheet(state, nullptr, Vars{{"--mv-theme-text-color", "#000"}}));
    EXPECT_NE(state.load.ua_sheet, before);
    EXPECT_EQ(state.document, nullptr);
    EXPECT_EQ(state.load.loaded, 0);
    EXPECT_TRUE(state.node_map.empty());
}

}  // namespace
}  // namespace renderer

namespace renderer {
namespace {

// With a container the document is released through it instead of being reset directly. The state
// must end up the same, and no font handle may stay alive in the container.
TEST(UaSheetContainer, ChangedSheetReleasesTheDocumentThroughTheContainer) {
    document::DrawingContainer drawing;
    DocumentState state;
    state.document = std::make_unique<vireolay::Document>();
    state.load.loaded = 1;
    ASSERT_TRUE(rebuild_ua_sheet(state, &drawing, Vars{}));
    EXPECT_EQ(state.document, nullptr);
    EXPECT_EQ(state.load.loaded, 0);
    EXPECT_EQ(drawing.live_font_handles(), 0u);
}

}  // namespace
}  // namespace renderer
