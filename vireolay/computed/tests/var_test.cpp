/*
 * Checks var() substitution, mostly by building a document from HTML and reading the computed
 * width, colour or margin, or the stored declaration where the form of a failure matters. A custom
 * property that cannot be resolved ends as the CSS-wide initial, and another property is parsed
 * again as unset. One test calls parse_property_value and resolve_var_references itself in order
 * to use a container of its own. The last two drive long or doubling chains into the limits that
 * one element's declarations share.
 */
#include <chrono>

#include "vireolay/computed/tests/fixture.h"
#include "vireolay/css_parser/component_values.h"
#include "vireolay/property_values/property_values.h"

namespace vireolay {
namespace {

using testing_support::rgb;

class VarTest : public testing_support::StyleTest {
  protected:
    // Gives null when the element has no such declaration. The pointer leads into the document's
    // own map, so it is good only while d lives and that entry stays.
    const Declaration* declared(const Document& d, std::string_view id, std::string_view property) {
        const auto& map = d.at(by_id(d, id)).declared.declarations;
        const auto it = map.find(string_id::intern(*names, property));
        return it == map.end() ? nullptr : &it->second;
    }
};

struct WidthCase {
    std::string_view html;
    float width;  // of #t in px; negative: auto
};

TEST_F(VarTest, ReferencesAreSubstitutedBeforeTheValuesCompute) {
    // With width first and --a: var(--b, 3px), the walk goes --a, --b and back to --a. The cycle
    // passes through --b without trying 3px, since --a lies on it, and becomes an ordinary failure
    // at --a, where the width's own fallback of 2px applies. In the initial case the lookup stops
    // at the p and does not climb to the 5px of the div, so 6px is used.
    const WidthCase cases[] = {
        {"<p id=t style='--a: 1px; width: var(--a)'>", 1},
        {"<p id=t style='width: var(--missing)'>", -1},
        {"<p id=t style='width: var(--missing, 3px)'>", 3},
        {"<p id=t style='width: var(--missing,)'>", -1},
        {"<p id=t style='--a: var(--b); --b: var(--a); width: var(--a, 2px)'>", 2},
        {"<p id=t style='width: var(--a, 2px); --a: var(--b); --b: var(--a)'>", 2},
        {"<p id=t style='width: var(--a, 2px); --a: var(--b, 3px); --b: var(--a)'>", 2},
        {"<p id=t style='--a: 4px; --b: var(--a); width: var(--b)'>", 4},
        {"<p id=t style='width: calc(var(--a) + 1px); --a: 2px'>", 3},
        {"<div style='--w: 5px'><p id=t style='width: var(--w)'></p></div>", 5},
        {"<div style='--w: 5px'><p id=t style='--w: initial; width: var(--w, 6px)'></p></div>", 6},
        {"<div style='--w: 5px'><p id=t style='--w: inherit; width: var(--w)'></p></div>", 5},
        {"<style>p { --w: 7px } #t { width: var(--w) }</style><p id=t>", 7},
        {"<p id=t style='width: var(bad)'>", -1},
        {"<p id=t style='--a: red; width: var(--a)'>", -1},
    };
    for (const WidthCase& c : cases) {
        const Document d = create(c.html);
        const CssLength& w = style(d, "t").width;
        // A width that fails, in substitution or in parsing, ends as auto, which is held as a
        // keyword and not as a length.
        if (c.width < 0) {
            EXPECT_TRUE(w.is_predefined) << c.html;
        } else {
            EXPECT_EQ(w.unit, css_unit::kPx) << c.html;
            EXPECT_FLOAT_EQ(w.value, c.width) << c.html;
        }
    }
}

TEST_F(VarTest, ACycleMakesBothPropertiesInvalid) {
    const Document d = create("<p id=t style='--a: var(--b); --b: var(--a)'>");
    for (const std::string_view name : {"--a", "--b"}) {
        const Declaration* decl = declared(d, "t", name);
        ASSERT_NE(decl, nullptr);
        ASSERT_EQ(decl->value.tag(), css_value::kCssWide) << name;
        EXPECT_EQ(decl->value.as_css_wide(), css_value::kInitial);
        // A later pass collects only raw values with has_var set, so a settled property is not
        // substituted again.
        EXPECT_FALSE(decl->has_var);
    }
    // The property being resolved is already on the visiting list, so its first reference to
    // itself is a cycle and the 1px fallback is not tried.
    const Document self = create("<p id=t style='--a: var(--a, 1px)'>");
    EXPECT_EQ(declared(self, "t", "--a")->value.tag(), css_value::kCssWide);
}

TEST_F(VarTest, InheritedColoursResolveFromAnAncestor) {
    const Document d = create(
        "<div style='--c: red'><section><p id=t style='color: var(--c)'></p></section></div>");
    // The lookup tries the p, then the section, which declares nothing, and then the div.
    EXPECT_EQ(style(d, "t").color, rgb(255, 0, 0));
}

TEST_F(VarTest, ShorthandsKeepTheirPlaceAmongLonghands) {
    const Document d = create(
        "<p id=a style='--m: 1px; margin: var(--m); margin-left: 5px'>"
        "<p id=b style='--m: 1px; margin-left: 5px !important; margin: var(--m)'>"
        "<p id=c style='--m: 1px; margin-left: 5px; margin: var(--m)'>");
    // In a the longhand has the higher order, so it is set aside while margin is expanded and then
    // put back. In b it comes first and holds by its !important. In c it comes first without that,
    // and the 1px of margin replaces it.
    EXPECT_FLOAT_EQ(style(d, "a").margin_left.value, 5);
    EXPECT_FLOAT_EQ(style(d, "a").margin_top.value, 1);
    EXPECT_FLOAT_EQ(style(d, "b").margin_left.value, 5);
    EXPECT_FLOAT_EQ(style(d, "b").margin_right.value, 1);
    EXPECT_FLOAT_EQ(style(d, "c").margin_left.value, 1);
}

TEST_F(VarTest, AFailedShorthandIsUnset) {
    const Document d = create(
        "<div style='color: red'><p id=t style='color: blue; color: var(--x); margin: "
        "var(--y)'></p></div>");
    // The earlier blue does not come back, because the second color declaration had replaced it
    // before substitution.
    EXPECT_EQ(style(d, "t").color, rgb(255, 0, 0));  // unset inherits
    EXPECT_EQ(style(d, "t").margin_top.unit, css_unit::kPx);
}

TEST_F(VarTest, TheContainerMayRefuseTheSubstitutedValue) {
    static constexpr DocumentContainerOps refusing = [] {
        DocumentContainerOps ops{
            nullptr,
            nullptr,
            nullptr,
            viewport,
            nullptr,
            [](void*, std::string_view name, const std::vector<ComponentValue>&) {
                return name != "width";
            }};
        return ops;
    }();
    DocumentContainer strict{nullptr, &refusing};
    // Built with the fixture's container; the refusing one is used only through o below.
    Document d = create("<p id=t>");
    const ElementId t = by_id(d, "t");
    PatchOptions o = options;
    o.container = &strict;
    // Stores the var() value with no host given, so the container judges the width only after
    // substitution has turned it into 1px.
    style::parse_property_value(
        d.at(t).declared, *names, string_id::intern(*names, "width"),
        css_parser::parse_component_values("var(--a, 1px)", css_parser::kGroupAndStrip), "", false,
        nullptr);
    computed::resolve_var_references(*names, d.at(t).declared, computed::StyleContext{&d, &o, t});
    const Declaration* w = declared(d, "t", "width");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->value.tag(), css_value::kCssWide);
    EXPECT_EQ(w->value.as_css_wide(), css_value::kUnset);
}

// Builds `count` custom properties, each referring to the next (or, with
// `doubling`, each holding two references to the next) and a width that
// uses the first.
std::string chain(int count, bool doubling, bool reversed) {
    // The width comes first in the text, so it is resolved while the chain is still unsubstituted.
    // With doubling and a count of 2, --v0 holds two references to --v1 and each of those two to
    // --v2, which makes 2^2 copies of 1px.
    std::string text = "width: var(--v0, 9px);";
    std::vector<std::string> parts;
    for (int i = 0; i < count; ++i) {
        std::string next = "var(--v" + std::to_string(i + 1) + ")";
        parts.push_back("--v" + std::to_string(i) + ": " + (doubling ? next + " " + next : next) +
                        ";");
    }
    parts.push_back("--v" + std::to_string(count) + ": 1px;");
    if (reversed) std::reverse(parts.begin(), parts.end());
    for (const std::string& p : parts) text += p;
    return text;
}

TEST_F(VarTest, LongAndWideReferenceChainsEndWithinTheBudget) {
    for (const bool doubling : {false, true}) {
        for (const bool reversed : {false, true}) {
            // The plain chain tests nesting, 10000 references deep. The doubled one tests size:
            // 2^40 copies, about 10^12, could not be expanded in the time allowed.
            const int count = doubling ? 40 : 10000;
            const auto start = std::chrono::steady_clock::now();
            const Document d = create("<p id=t style='" + chain(count, doubling, reversed) +
                                      "'><p id=after style='--z: 1px; width: var(--z)'>");
            const auto spent = std::chrono::steady_clock::now() - start;
            EXPECT_LT(spent, std::chrono::seconds(20)) << doubling << reversed;
            // The fallback of the width is used once the chain cannot be expanded;
            // the next element has a budget of its own.
            const CssLength& w = style(d, "t").width;
            // Reaching a limit gives auto, since expand then returns before it tries the 9px. The
            // 1 would be the end of the chain.
            EXPECT_TRUE(w.is_predefined || w.value == 9.0f || w.value == 1.0f)
                << doubling << reversed;
            EXPECT_FLOAT_EQ(style(d, "after").width.value, 1);
        }
    }
}

TEST_F(VarTest, ASpentBudgetFailsEveryLaterDeclaration) {
    // 2^15 values for --v0 are more than the budget allows.
    const Document d = create("<p id=t style='" + chain(15, true, true) +
                              "--later: 1px; height: var(--later, 2px)'>");
    const Declaration* later = declared(d, "t", "--later");
    ASSERT_NE(later, nullptr);
    // --later holds no var() and is not substituted; height is, and fails.
    EXPECT_EQ(later->value.tag(), css_value::kRaw);
    // On its own this would be 1px from --later, but the exhausted flag stays set for the rest of
    // the element, so height becomes unset without being tried.
    EXPECT_TRUE(style(d, "t").height.is_predefined);
    const Declaration* first = declared(d, "t", "--v0");
    ASSERT_NE(first, nullptr);
    // The custom properties after the width fail by the same flag and are stored as initial.
    EXPECT_EQ(first->value.tag(), css_value::kCssWide);
}

}  // namespace
}  // namespace vireolay
