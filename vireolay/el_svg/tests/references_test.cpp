/*
 * Checks how paint references are read from svg elements and how element content is hashed. Parsed
 * values are reduced to one id by url_reference_id, and paint_reference_ids gathers ids from a
 * styled element. The later tests compare element_hash across elements and documents, then cover
 * fold_fingerprint, which mixes that hash into a running state or refuses the element and leaves
 * the state alone. Layout tests build their document through the fixture, with optional css, and
 * look elements up by id.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/css_parser/component_values.h"
#include "vireolay/el_svg/el_svg.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::LayoutTest;

TEST(PaintReferences, UrlReferenceId) {
    struct Case {
        const char* value;
        const char* id;
    };
    // The function name matches in any case, and quotes or spaces around the target are dropped. A
    // url that does not start with # is passed over rather than ending the search, so
    // "url(other.svg#g) url(#h)" yields h.
    const Case cases[] = {
        {"url(#g)", "g"},
        {"URL(#g) red", "g"},
        {"url('#q')", "q"},
        {"url(#)", ""},
        {"url(other.svg#g) url(#h)", "h"},
        {"red", ""},
        {"url( #sp )", "sp"},
    };
    for (const Case& c : cases) {
        const auto values = css_parser::parse_component_values(c.value, css_parser::kGroup);
        EXPECT_EQ(el_svg::url_reference_id(values), c.id) << c.value;
    }
}

TEST_F(LayoutTest, PaintReferenceIdsFillThenStroke) {
    struct Case {
        const char* attributes;
        const char* css;
        std::vector<std::string> ids;
    };
    // Ids come out fill first, whatever the attribute order. A css declaration replaces the
    // attribute of the same name, so #attr is absent once #css applies, and url(#) adds no entry
    // instead of an empty one.
    const Case cases[] = {
        {"fill='url(#a)' stroke='url(#b)'", "", {"a", "b"}},
        {"stroke='url(#b)' fill='url(#a)'", "", {"a", "b"}},
        {"fill='url(#)'", "", {}},
        {"fill=red stroke='url(#s) blue'", "", {"s"}},
        {"fill='url(#attr)'", "#e { fill: url(#css) }", {"css"}},
        {"", "#e { stroke: url(#only) }", {"only"}},
    };
    for (const Case& c : cases) {
        const Document d =
            build(std::string("<svg><rect id=e ") + c.attributes + " /></svg>", c.css);
        std::vector<std::string> ids;
        el_svg::paint_reference_ids(d, options, by_id(d, "e"), ids);
        EXPECT_EQ(ids, c.ids) << c.attributes << " | " << c.css;
    }
}

TEST(PaintReferences, ExternalContentTags) {
    // The match is exact and expects lower case: "foreignobject" is accepted and "foreignObject"
    // is not, so a caller has to lower the tag name first.
    for (const char* tag : {"img", "use", "image", "canvas", "foreignobject"})
        EXPECT_TRUE(el_svg::is_external_content_tag(tag)) << tag;
    for (const char* tag : {"foreignObject", "images", "USE", "", "rect"})
        EXPECT_FALSE(el_svg::is_external_content_tag(tag)) << tag;
}

TEST_F(LayoutTest, ElementHashFollowsContentNotSourceOrder) {
    const Document d = build(
        "<svg><rect id=a x=1 y=2 /><rect y=2 id=a x=1 /><rect id=a x=1 y=3 /><circle id=a x=1 y=2 "
        "/></svg>");
    std::vector<ElementId> rects;
    // All four shapes share the id a, so by_id could not tell them apart. They are picked by their
    // x attribute, which the svg lacks, in index order.
    for (ElementId i = 0; i < d.elements.size(); ++i) {
        if (d.elements[i].attributes.contains("x")) rects.push_back(i);
    }
    ASSERT_EQ(rects.size(), 4u);
    const auto hash = [&](ElementId e) { return el_svg::element_hash(d, *options.names, e); };
    EXPECT_EQ(hash(rects[0]), hash(rects[1]));  // the attribute map is ordered by name
    EXPECT_NE(hash(rects[0]), hash(rects[2]));  // a value differs
    EXPECT_NE(hash(rects[0]), hash(rects[3]));  // the tag differs
}

TEST_F(LayoutTest, ElementHashCountsMatchedRulesAndText) {
    const Document d =
        build("<svg><rect id=a /><rect id=b class=k /></svg><p id=t>one</p><p id=u>two</p>",
              ".k { fill: red }");
    Document plain =
        build("<svg><rect id=a /><rect id=b class=k /></svg><p id=t>one</p><p id=u>two</p>");
    const auto hash = [&](const Document& doc, ElementId e) {
        return el_svg::element_hash(doc, *options.names, e);
    };
    // Same tag and attributes, but a matched rule more.
    EXPECT_NE(hash(d, by_id(d, "b")), hash(plain, by_id(plain, "b")));
    EXPECT_EQ(hash(d, by_id(d, "a")), hash(plain, by_id(plain, "a")));
    const ElementId one = d.at(by_id(d, "t")).children.at(0);
    const ElementId two = d.at(by_id(d, "u")).children.at(0);
    EXPECT_NE(hash(d, one), hash(d, two));
    // The seed and FNV-1a over the text alone, for a text node.
    uint64_t h = el_svg::kHashSeed;
    // The cast matters where char is signed: a byte above 127 would otherwise be sign-extended and
    // flip the upper bits of the hash.
    for (const char c : std::string("one")) h = (h ^ static_cast<uint8_t>(c)) * el_svg::kHashPrime;
    EXPECT_EQ(hash(d, one), h);
}

TEST_F(LayoutTest, FingerprintRefusesElementsThatReferToOthers) {
    struct Case {
        const char* attributes;
        const char* css;
        bool folds;
    };
    // A url in data-x still folds because that attribute draws nothing, while a url inside the
    // style attribute refuses the element even for background.
    const Case cases[] = {
        {"fill=red", "", true},
        {"fill='URL(#g)'", "", false},
        {"stroke='url(#g)'", "", false},
        {"style='opacity: .5; background: url(x.png)'", "", false},
        {"mask='url(#m)'", "", false},
        {"clip-path='url(#c)'", "", false},
        {"filter='url(#f)'", "", false},
        {"marker-end='url(#m)'", "", false},
        {"fill='var(--c)'", "", false},
        {"stroke='VAR(--c)'", "", false},
        {"", "#e { stroke: url(#g) }", false},
        {"", "#e { fill: blue }", true},
        {"data-x='url(#g)'", "", true},
    };
    for (const Case& c : cases) {
        const Document d =
            build(std::string("<svg><rect id=e ") + c.attributes + " /></svg>", c.css);
        const ElementId e = by_id(d, "e");
        // Starting from a non-zero value lets the refused cases show that the state was left
        // untouched.
        uint64_t state = 7;
        EXPECT_EQ(el_svg::fold_fingerprint(d, *options.names, state, e), c.folds)
            << c.attributes << " | " << c.css;
        if (c.folds) {
            EXPECT_EQ(state, (7 ^ el_svg::element_hash(d, *options.names, e)) * el_svg::kHashPrime);
        } else {
            EXPECT_EQ(state, 7u);
        }
    }
}

TEST_F(LayoutTest, FingerprintRefusesDeclaredPaintsWithVar) {
    // Styling replaces var() in the declared values it keeps; a raw paint
    // that still holds one (as an edit may leave it) is refused.
    Document d = build("<svg><rect id=e /></svg>");
    const ElementId e = by_id(d, "e");
    uint64_t state = 0;
    // Folding once before the edit proves the element is acceptable, so the later refusal can come
    // only from the stroke written into its declarations.
    ASSERT_TRUE(el_svg::fold_fingerprint(d, *options.names, state, e));
    Declaration declaration;
    declaration.value =
        CssValue::raw(css_parser::parse_component_values("var(--c, red)", css_parser::kGroup));
    d.at(e).declared.declarations[string_id::builtin_id("stroke")] = declaration;
    state = 0;
    EXPECT_FALSE(el_svg::fold_fingerprint(d, *options.names, state, e));
    EXPECT_EQ(state, 0u);
}

}  // namespace
}  // namespace vireolay
