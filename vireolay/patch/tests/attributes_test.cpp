/*
 * Replaces the attributes of one element through replace_attributes and checks the returned flag,
 * the level it writes and the state left on the element. Tests build a small document from markup
 * and a sheet, find their target by id, pass a complete new attribute map and read the element
 * back. With the probe argument true the call can report a change that needs repainting only;
 * otherwise it restyles, returns false and sets the level to 0. The last test follows the
 * element's cache of matched rules, so the order of its calls matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "vireolay/patch/attributes.h"
#include "vireolay/render_tree/tests/layout_fixture.h"
#include "vireolay/string_id/string_table.h"

namespace vireolay::patch {
namespace {

// The classes are chosen by outcome: bg, bc, col and both change paint properties, w changes a
// size, and p generates a ::before box.
constexpr std::string_view kAttributesSheet =
    ".bg{background-color:red} .col{color:red} .both{color:red;opacity:.5} .w{width:10px}"
    " .bc{border-left-color:blue;cursor:pointer} .p::before{content:'x'}";

class ReplaceAttributes : public testing_support::LayoutTest {
  protected:
    // Looks at the declarations gathered on the element itself. The name is interned in the
    // fixture's table so that it gives the same id the document's declarations are keyed by.
    bool has_declared(const Document& d, ElementId e, std::string_view property) {
        return d.at(e).declared.declarations.contains(string_id::intern(*names, property));
    }
};

TEST_F(ReplaceAttributes, PaintOnlyProbe) {
    struct Case {
        const char* name;
        AttributeMap before;
        AttributeMap after;
        bool paint_only;
        uint32_t level;
    };
    // The strongest repaint wins: colour alone gives kRepaintText, colour with opacity gives
    // kRepaintEffects. An unchanged map still succeeds with kRepaintBackground, not 0. The same bg
    // class that passes in the first row fails once title changes along with it.
    const Case cases[] = {
        {"a background rule starts to match",
         {{"id", "e"}},
         {{"id", "e"}, {"class", "bg"}},
         true,
         kRepaintBackground},
        {"border colour and cursor",
         {{"id", "e"}},
         {{"id", "e"}, {"class", "bc"}},
         true,
         kRepaintBackground},
        {"a colour rule starts to match",
         {{"id", "e"}},
         {{"id", "e"}, {"class", "col"}},
         true,
         kRepaintText},
        {"colour and opacity",
         {{"id", "e"}},
         {{"id", "e"}, {"class", "both"}},
         true,
         kRepaintEffects},
        {"a rule stops matching",
         {{"id", "e"}, {"class", "col"}},
         {{"id", "e"}},
         true,
         kRepaintText},
        {"a width rule starts to match", {{"id", "e"}}, {{"id", "e"}, {"class", "w"}}, false, 0},
        {"class and title change together",
         {{"id", "e"}},
         {{"id", "e"}, {"class", "bg"}, {"title", "t"}},
         false,
         0},
        {"nothing changes",
         {{"id", "e"}, {"class", "bg"}},
         {{"id", "e"}, {"class", "bg"}},
         true,
         kRepaintBackground},
    };
    for (const Case& c : cases) {
        std::string html = "<div";
        for (const auto& [name, value] : c.before) html += " " + name + "='" + value + "'";
        html += "></div>";
        Document d = build(html, kAttributesSheet);
        const ElementId e = by_id(d, "e");
        // Starting from 99 proves that the call writes the level even when the probe fails and 0
        // is expected.
        uint32_t level = 99;
        EXPECT_EQ(replace_attributes(d, context, e, c.after, true, &level), c.paint_only) << c.name;
        EXPECT_EQ(level, c.level) << c.name;
        EXPECT_EQ(d.at(e).attributes, c.after) << c.name;
    }
}

TEST_F(ReplaceAttributes, RestylesWithoutTheProbe) {
    Document d = build("<div id=e class=bg></div>", kAttributesSheet);
    const ElementId e = by_id(d, "e");
    EXPECT_TRUE(has_declared(d, e, "background-color"));
    uint32_t level = 99;
    EXPECT_FALSE(replace_attributes(d, context, e, {{"id", "e"}, {"class", "w"}}, false, &level));
    EXPECT_EQ(level, 0u);
    EXPECT_TRUE(has_declared(d, e, "width"));
    EXPECT_FALSE(has_declared(d, e, "background-color"));
    // The class list is rebuilt, not appended to: going from bg to w leaves one entry.
    ASSERT_EQ(d.at(e).classes.size(), 1u);
    // A presentational attribute is set up again.
    Document f = build("<font id=e></font>", "");
    const ElementId fe = by_id(f, "e");
    replace_attributes(f, context, fe, {{"id", "e"}, {"color", "red"}}, false, nullptr);
    EXPECT_TRUE(has_declared(f, fe, "color"));
}

TEST_F(ReplaceAttributes, GeneratedChildAbandonsTheProbe) {
    Document d = build("<div id=e class=p></div>", kAttributesSheet);
    const ElementId e = by_id(d, "e");
    ASSERT_FALSE(d.at(e).children.empty());
    uint32_t level = 99;
    // Adding bg alone would pass the probe, as the table above shows; here the ::before child
    // makes it give up, and the level goes back to 0.
    EXPECT_FALSE(replace_attributes(d, context, e, {{"id", "e"}, {"class", "p bg"}}, true, &level));
    EXPECT_EQ(level, 0u);
    // The ::before box is made again and stays first.
    ASSERT_FALSE(d.at(e).children.empty());
    EXPECT_EQ(d.at(d.at(e).children.front()).kind, ElementKind::Before);
}

TEST_F(ReplaceAttributes, TextNodesAreLeftAlone) {
    Document d = build("<div id=e>text</div>", kAttributesSheet);
    const ElementId text = d.at(by_id(d, "e")).children.front();
    const std::string before = d.at(text).text;
    uint32_t level = 99;
    // The target is the text child, not the div. The call must refuse it and leave both its text
    // and its empty attribute map untouched.
    EXPECT_FALSE(replace_attributes(d, context, text, {{"class", "bg"}}, true, &level));
    EXPECT_EQ(level, 0u);
    EXPECT_EQ(d.at(text).text, before);
    EXPECT_TRUE(d.at(text).attributes.empty());
}

TEST_F(ReplaceAttributes, ToggledClassesReuseTheirMatchedRules) {
    Document d = build("<div id=e></div>", kAttributesSheet);
    const ElementId e = by_id(d, "e");
    const AttributeMap on{{"id", "e"}, {"class", "bg"}};
    const AttributeMap off{{"id", "e"}};
    replace_attributes(d, context, e, on, false, nullptr);
    replace_attributes(d, context, e, off, false, nullptr);
    // One entry for each distinct attribute state, here with and without the class.
    EXPECT_EQ(d.at(e).attribute_styles.size(), 2u);
    // With the sheets emptied behind its back, a cached state still gets the
    // rules it matched under this generation...
    const StyleRuleList author = d.author_sheet;
    // With no author rules left, a fresh match could not find background-color, so seeing it again
    // proves that the cached entry was used. The count stays at 2 because the state was already
    // known.
    d.author_sheet.clear();
    replace_attributes(d, context, e, on, false, nullptr);
    EXPECT_TRUE(has_declared(d, e, "background-color"));
    EXPECT_EQ(d.at(e).attribute_styles.size(), 2u);
    // ...and another generation never reuses an entry.
    ++d.generation;
    // Same attributes, new generation: the rules are matched again, now against the cleared sheet,
    // and the background disappears.
    replace_attributes(d, context, e, on, false, nullptr);
    EXPECT_FALSE(has_declared(d, e, "background-color"));
    // Without the switch nothing is cached.
    d.author_sheet = author;
    // The switch sits in the context passed to replace_attributes, so it has to be off before the
    // call below.
    context.style_cache_enabled = false;
    Document g = build("<div id=e></div>", kAttributesSheet);
    replace_attributes(g, context, by_id(g, "e"), on, false, nullptr);
    EXPECT_TRUE(g.at(by_id(g, "e")).attribute_styles.empty());
    EXPECT_TRUE(has_declared(g, by_id(g, "e"), "background-color"));
}

}  // namespace
}  // namespace vireolay::patch
