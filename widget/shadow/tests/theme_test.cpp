/*
 * Checks the theme and safe-area variables a ShadowTree holds for its root, the rewriting of
 * colour-scheme media text, and how an element's style attribute is put together. The tree tests
 * build a new tree, feed it JSON through its setters and read the resulting name and value lists
 * back by name or by position. Return values matter as much as contents: true stands for a change,
 * false for a list that came out the same. The last test works on a bare ShadowNode, without a
 * tree.
 */
#include "widget/shadow/tests/fixture.h"

namespace shadow {
namespace {

using json::JsonValue;
using testing::apply;
using testing::FakeRenderer;
using testing::parse_json;

std::string value_of(const std::vector<NameValue>& list, std::string_view name) {
    for (const auto& [k, v] : list) {
        if (k == name) return v;
    }
    return "<none>";
}

TEST(ShadowTheme, DefaultsBySchemeAndColourChecks) {
    ShadowTree tree;
    EXPECT_EQ(tree.theme_variables().size(), 19u);  // 15 colours, the scheme, 3 text settings
    EXPECT_EQ(value_of(tree.theme_variables(), "--mv-theme-bg-color"), "#ffffff");
    // The scheme is compared exactly, so "Dark" counts as light. The rebuilt list then equals the
    // one from the constructor, and the call reports no change.
    EXPECT_FALSE(tree.build_theme_variables(parse_json(R"({"colorScheme":"Dark"})")));
    // One colour passes and three fail: "#abcdef0" has eight characters, "123456" lacks the hash
    // and "#12345g" has a letter past f. The failing ones take the dark defaults, while the good
    // one is stored in lower case.
    EXPECT_TRUE(tree.build_theme_variables(parse_json(R"({"colorScheme":"dark","params":{
        "bg_color":"#ABCDEF","text_color":"#abcdef0","hint_color":"123456","link_color":"#12345g"}})")));
    const auto& v = tree.theme_variables();
    EXPECT_EQ(value_of(v, "--mv-theme-bg-color"), "#abcdef");
    EXPECT_EQ(value_of(v, "--mv-theme-text-color"), "#ffffff");
    EXPECT_EQ(value_of(v, "--mv-theme-hint-color"), "#aaaaaa");
    EXPECT_EQ(value_of(v, "--mv-theme-link-color"), "#8774e1");
    EXPECT_EQ(value_of(v, "--mv-color-scheme"), "dark");
    // The same theme again changes nothing.
    const std::vector<NameValue> root = tree.root_variables();
    // The colours refused above had become dark defaults, which is also what the absent keys
    // become here, so both themes give the same list.
    EXPECT_FALSE(tree.build_theme_variables(
        parse_json(R"({"colorScheme":"dark","params":{"bg_color":"#abcdef"}})")));
    EXPECT_EQ(tree.root_variables(), root);
}

TEST(ShadowTheme, ButtonAndTextSettings) {
    ShadowTree tree;
    tree.build_theme_variables(
        parse_json(R"({"button":{"bg":"#A0B0C0","height":"12","radius":"8px"},
        "text":{"padding":"8px  1px","fontSize":"20px","lineHeight":1.23456}})"));
    const auto& v = tree.theme_variables();
    EXPECT_EQ(value_of(v, "--mv-button-bg"), "#a0b0c0");
    // A button value that is refused leaves its variable out; there is no default as there is for
    // colours and text settings.
    EXPECT_EQ(value_of(v, "--mv-button-height"), "<none>");
    EXPECT_EQ(value_of(v, "--mv-button-radius"), "8px");
    // The given padding is refused, and the value seen here is the fallback.
    EXPECT_EQ(value_of(v, "--mv-text-padding"), "8px 12px");
    EXPECT_EQ(value_of(v, "--mv-text-font-size"), "20px");
    EXPECT_EQ(value_of(v, "--mv-text-line-height"), "1.235");
    // Order: colours, scheme, buttons in table order, then the text rows.
    EXPECT_EQ(v[15].first, "--mv-color-scheme");
    // The 15 colours fill positions 0 to 14 and the scheme 15. The "text" button row was not given
    // and leaves no gap, so radius follows bg directly.
    EXPECT_EQ(v[16].first, "--mv-button-bg");
    EXPECT_EQ(v[17].first, "--mv-button-radius");
    EXPECT_EQ(v.back().first, "--mv-text-padding");
}

TEST(ShadowTheme, ColourSchemeMediaRewrite) {
    struct Case {
        std::string_view text;
        bool dark;
        std::string_view out;
    };
    // The parentheses are copied through; the feature and its value are what is replaced. A bare
    // feature holds in both schemes. The two rows that come back unchanged have a name byte next
    // to the feature: a hyphen before it or an "s" after it.
    const Case cases[] = {
        {"(prefers-color-scheme: dark)", true, "(min-width:0px)"},
        {"(prefers-color-scheme: light)", true, "(min-width:999999px)"},
        {"(prefers-color-scheme: dark)", false, "(min-width:999999px)"},
        {"(prefers-color-scheme: light)", false, "(min-width:0px)"},
        {"(PREFERS-COLOR-SCHEME:DARK)", true, "(min-width:0px)"},
        {"(prefers-color-scheme)", true, "(min-width:0px)"},
        {"(no-prefers-color-scheme: dark)", true, "(no-prefers-color-scheme: dark)"},
        {"(prefers-color-schemes: dark)", true, "(prefers-color-schemes: dark)"},
        {"prefers-color-scheme", false, "min-width:0px"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rewrite_color_scheme_media(c.text, c.dark), c.out) << c.text;
}

TEST(ShadowTheme, SafeAreas) {
    ShadowTree tree;
    // Four device insets and six content values. The viewport height would be an eleventh row,
    // present only while it is above zero.
    ASSERT_EQ(tree.safe_area_variables().size(), 10u);
    for (const auto& [k, v] : tree.safe_area_variables()) EXPECT_EQ(v, "0px") << k;
    EXPECT_EQ(tree.root_variables().size(), 29u);

    // Outside the profile surface a content inset may reach 64 and a corner 200. The 64.5 is over
    // its limit and becomes 0px; it is not cut down to 64.
    EXPECT_TRUE(
        tree.set_content_safe_area(parse_json(R"({"top":64,"left":64.5,"cornerLeft":200})")));
    EXPECT_FALSE(
        tree.set_content_safe_area(parse_json(R"({"top":64,"left":64.5,"cornerLeft":200})")));
    // The inset is stored although the call returns false: device insets show as 0px until the
    // profile surface is set, and then the 20 appears.
    EXPECT_FALSE(tree.set_device_safe_area(parse_json(R"({"top":20})")));
    // Looks the list up again at each call, so it follows the rebuilds between the checks.
    auto v = [&](std::string_view n) { return value_of(tree.safe_area_variables(), n); };
    EXPECT_EQ(v("--mv-content-safe-area-inset-top"), "64px");
    EXPECT_EQ(v("--mv-content-safe-area-inset-left"), "0px");
    EXPECT_EQ(v("--mv-content-safe-area-corner-left"), "200px");
    EXPECT_EQ(v("--mv-safe-area-inset-top"), "0px");

    // 4000 is the largest height taken. The switch also turns the corner from 200px to 0px, as
    // corners are held at zero on the profile surface.
    EXPECT_TRUE(tree.set_surface(true, JsonValue::make_number(4000)));
    EXPECT_EQ(v("--mv-viewport-height"), "4000px");
    EXPECT_EQ(v("--mv-safe-area-inset-top"), "20px");
    EXPECT_EQ(v("--mv-content-safe-area-corner-left"), "0px");
    // On the profile surface insets have no upper cap and are rounded to two decimals, while a
    // negative one becomes 0px.
    tree.set_content_safe_area(parse_json(R"({"left":300.126,"cornerLeft":12})"));
    tree.set_device_safe_area(parse_json(R"({"bottom":-3})"));
    EXPECT_EQ(v("--mv-content-safe-area-inset-left"), "300.13px");
    EXPECT_EQ(v("--mv-content-safe-area-corner-left"), "0px");
    EXPECT_EQ(v("--mv-safe-area-inset-bottom"), "0px");
    // Too large a height counts as none. Its row disappears, and that alone makes the list differ.
    EXPECT_TRUE(tree.set_surface(true, JsonValue::make_number(4000.5)));
    EXPECT_EQ(v("--mv-viewport-height"), "<none>");
    tree.set_surface(false, JsonValue::make_number(300));
    EXPECT_EQ(tree.viewport_height(), 0);
    EXPECT_EQ(tree.root_variables().back(), tree.safe_area_variables().back());
}

TEST(ShadowTheme, ColourSchemeSwitch) {
    ShadowTree tree;
    // A new tree is light, so asking for light changes nothing.
    EXPECT_FALSE(tree.set_color_scheme(false));
    EXPECT_TRUE(tree.set_color_scheme(true));
    EXPECT_EQ(value_of(tree.theme_variables(), "--mv-color-scheme"), "dark");
    tree.set_theme_given();
    const auto before = tree.theme_variables();
    // With a host theme given, the switch still reports a change, since light-dark() values
    // resolve differently, but the variables stay the host's.
    EXPECT_TRUE(tree.set_color_scheme(false));
    EXPECT_EQ(tree.theme_variables(), before);
}

TEST(ShadowStyleAttribute, Declarations) {
    ShadowTree tree;
    FakeRenderer r;
    apply(
        tree, r,
        R"([{"op":"el","id":1,"tag":"input"},{"op":"el","id":2,"tag":"div"},{"op":"el","id":3,"adopt":"html"}])");
    const uint32_t input = testing::slot_of(tree, 1);
    const uint32_t div = testing::slot_of(tree, 2);
    // "-" and "--" have nothing left after their prefix, and "a b" holds a space, so these three
    // are dropped. "---x" loses two hyphens and passes as "-x".
    tree.live_node_mut(div).styles = {
        {"-", "1"}, {"--", "1"}, {"a b", "1"}, {"---x", "1"}, {"color", "light-dark(red, blue)"}};
    SerializeContext context;
    context.focused_field_id = 1;
    context.animated_styles[2] = {{"opacity", "0.5"}, {"bad name", "1"}};
    std::string out;
    tree.write_style_attribute(div, context, out);
    EXPECT_EQ(out, "---x:1;color:red;-vl-anim:1;opacity:0.5");
    out.clear();
    // The focused field has no animated styles here, yet it gets the marker, then the transparent
    // colour as the last declaration.
    tree.live_node_mut(input).styles = {{"width", "3px"}};
    tree.write_style_attribute(input, context, out);
    EXPECT_EQ(out, "width:3px;-vl-anim:1;color:transparent");
    // On the root, a theme variable of the script's is written only while
    // the host holds it, and the host's value follows marked important.
    tree.live_node_mut(0).styles = {
        {"--mv-theme-bg-color", "red"}, {"--mv-button-bg", "blue"}, {"--x", "\"<&"}};
    out.clear();
    tree.write_style_attribute(0, {}, out);
    // The double semicolon is an entity's own end followed by the separator between declarations,
    // because escaping runs over the finished text.
    EXPECT_TRUE(out.starts_with(
        "--mv-theme-bg-color:red;--x:&quot;&lt;&amp;;--mv-theme-bg-color:#ffffff !important;"))
        << out;
    // The default theme has no button variables, so the host does not hold this one and the
    // script's value is left out.
    EXPECT_EQ(out.find("--mv-button-bg"), std::string::npos);
}

TEST(ShadowNodeAttributes, SetChangesOnlyTheFirst) {
    ShadowNode node;
    node.attributes = {{"a", "1"}, {"a", "2"}, {"b", "3"}};
    node.set_attribute("a", "x");
    EXPECT_EQ(node.attributes, (std::vector<NameValue>{{"a", "x"}, {"a", "2"}, {"b", "3"}}));
    // Unlike setting, removing takes out both entries with the name.
    node.remove_attribute("a");
    EXPECT_EQ(node.attributes, (std::vector<NameValue>{{"b", "3"}}));
    node.set_attribute("c", "4");
    EXPECT_EQ(node.attributes.back(), (NameValue{"c", "4"}));
}

}  // namespace
}  // namespace shadow
