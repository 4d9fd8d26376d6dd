/*
 * Checks how a paint property becomes a colour, a number or a gradient. The fixtures form a chain:
 * the first resolves colours for an element picked by id, and the second adds gradients, building
 * a fresh document and lookup for each call. Bounding-box gradients are measured against points
 * handed in by the test, not against the rect in the markup, so the expected coordinates follow
 * from those numbers alone. Many tests are tables of markup and expected result, with the markup
 * printed when a row fails.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "vireolay/el_svg/svg_paint.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::LayoutTest;

// Needs no name table, since built-in ids are the same in every one.
StringId id_of(const char* name) {
    return string_id::builtin_id(name);
}

class SvgPaintTest : public LayoutTest {
  protected:
    // Gathers the three results of resolve_color: its return value, the colour it writes and
    // whether it met a url.
    struct Paint {
        bool painted = false;
        WebColor color;
        bool url = false;
    };
    // Without a stack the element inherits from its parents in the document;
    // UseTargetsInheritFromTheUseElement passes one to change that.
    Paint paint(const Document& d, const char* element, const char* property, bool default_paint,
                SvgUseStack stack = {}) {
        Paint p;
        p.painted = svg_paint::resolve_color(d, options, stack, by_id(d, element), id_of(property),
                                             default_paint, p.color, &p.url);
        return p;
    }
};

TEST_F(SvgPaintTest, ColourDecisions) {
    struct Case {
        const char* markup;  // the element is #e
        const char* css;
        bool painted;
        WebColor color;
        bool url;
    };
    const WebColor red = WebColor::rgba(255, 0, 0);
    const WebColor black = WebColor::rgba(0, 0, 0);
    // The url flag is checked apart from the outcome, as 'url(#g) red' both paints and reports the
    // reference. An alpha of 0.5 or 50% becomes 128, since 127.5 rounds up. The style rule #e
    // beats the fill attribute, and the teal row takes its colour from the parent group.
    const Case cases[] = {
        {"<rect id=e fill='url(#g) red' />", "", true, red, true},
        {"<rect id=e fill='bogus red' />", "", true, red, false},
        {"<rect id=e fill='url(#g)' />", "", false, black, true},
        {"<rect id=e fill=none />", "", false, black, false},
        {"<rect id=e fill=NONE />", "", false, black, false},
        {"<rect id=e fill='#00ff00' />", "", true, WebColor::rgba(0, 255, 0), false},
        {"<rect id=e fill='rgba(0, 0, 255, 0.5)' />", "", true, WebColor::rgba(0, 0, 255, 128),
         false},
        {"<rect id=e fill='rgb(0 0 255 / 50%)' />", "", true, WebColor::rgba(0, 0, 255, 128),
         false},
        {"<rect id=e fill='hsl(120, 100%, 50%)' />", "", true, WebColor::rgba(0, 255, 0), false},
        {"<rect id=e fill=red />", "#e { fill: blue }", true, WebColor::rgba(0, 0, 255), false},
        {"<rect id=e fill=CurrentColor style='color: #010203' />", "", true,
         WebColor::rgba(1, 2, 3), false},
        {"<g fill=teal><rect id=e /></g>", "", true, WebColor::rgba(0, 128, 128), false},
        {"<rect id=e />", "", true, black, false},  // nothing at all: the default
        {"<rect id=e fill='var(--p)' style='--p: red' />", "", true, red, false},
        {"<rect id=e fill='var(--missing)' />", "", true, black, false},  // unusable: as if absent
    };
    for (const Case& c : cases) {
        const Document d = build(std::string("<svg>") + c.markup + "</svg>", c.css);
        const Paint p = paint(d, "e", "fill", true);
        EXPECT_EQ(p.painted, c.painted) << c.markup << " | " << c.css;
        // The colour is compared only when something is painted, so black in the unpainted rows is
        // a mere placeholder.
        if (c.painted) {
            EXPECT_EQ(p.color, c.color) << c.markup << " | " << c.css;
        }
        EXPECT_EQ(p.url, c.url) << c.markup << " | " << c.css;
    }
    // Stroke is off without a value.
    const Document d = build("<svg><rect id=e /></svg>");
    // The same empty rect that is filled black by default has no stroke, because the caller passes
    // false as the default.
    EXPECT_FALSE(paint(d, "e", "stroke", false).painted);
}

TEST_F(SvgPaintTest, UseTargetsInheritFromTheUseElement) {
    const Document d =
        build("<svg><g fill=blue><rect id=r /></g><use id=u fill=lime href='#r' /></svg>");
    // Each entry pairs the referenced element with the use element that stands in for its parent.
    // With it the rect takes lime from the use; without it, blue from its own group.
    const SvgUseEntry stack[] = {{by_id(d, "r"), by_id(d, "u")}};
    EXPECT_EQ(paint(d, "r", "fill", true).color, WebColor::rgba(0, 0, 255));
    EXPECT_EQ(paint(d, "r", "fill", true, stack).color, WebColor::rgba(0, 255, 0));
}

TEST_F(SvgPaintTest, Numbers) {
    struct Case {
        const char* attributes;
        float value;
    };
    // The fallback of 7 differs from every parsed value, so a row that expects 7 proves that
    // nothing was read. The 2px row shows that the unit is dropped and that the result is not
    // limited to 1, which is left to scale_alpha.
    const Case cases[] = {
        {"fill-opacity=0.25", 0.25f},
        {"fill-opacity=50%", 0.5f},
        {"fill-opacity=2px", 2},
        {"fill-opacity=bold", 7},
        {"", 7},
    };
    for (const Case& c : cases) {
        const Document d = build(std::string("<svg><rect id=e ") + c.attributes + " /></svg>");
        EXPECT_FLOAT_EQ(svg_paint::resolve_number(d, options, 7, {}, by_id(d, "e"),
                                                  id_of("fill-opacity"), true),
                        c.value)
            << c.attributes;
    }
    const Document d = build("<svg><g fill-opacity=0.5><rect id=e /></g></svg>");
    EXPECT_FLOAT_EQ(
        svg_paint::resolve_number(d, options, 1, {}, by_id(d, "e"), id_of("fill-opacity"), true),
        0.5f);
    // With inheritance off the group's 0.5 is not looked at and the fallback of 1 comes back.
    EXPECT_FLOAT_EQ(
        svg_paint::resolve_number(d, options, 1, {}, by_id(d, "e"), id_of("fill-opacity"), false),
        1);
}

TEST_F(SvgPaintTest, NumberAttribute) {
    // A percentage becomes a fraction here, with no base length involved. Blanks before the number
    // and an exponent are accepted, but in 'x1' the digit after a letter does not count.
    const Document d = build("<svg><rect id=e a='50%' b='' c='x1' d=' 3e1 ' /></svg>");
    const ElementId e = by_id(d, "e");
    EXPECT_FLOAT_EQ(el_svg::number_attribute(d, e, 9, "a"), 0.5f);
    EXPECT_FLOAT_EQ(el_svg::number_attribute(d, e, 9, "b"), 9);
    EXPECT_FLOAT_EQ(el_svg::number_attribute(d, e, 9, "c"), 9);
    EXPECT_FLOAT_EQ(el_svg::number_attribute(d, e, 9, "d"), 30);
    EXPECT_FLOAT_EQ(el_svg::number_attribute(d, e, 9, "missing"), 9);
}

// The document, lookup and captures are members because the captures point at the other two, which
// therefore have to stay in place while a gradient is resolved.
class SvgGradientTest : public SvgPaintTest {
  protected:
    // Resolves the fill of a rect placed after `defs`. The default points are the corners of a box
    // from (10, 20) to (110, 70); the rect itself has no size, so the box can come from nowhere
    // else.
    std::optional<SvgGradient> gradient(const std::string& defs, const std::string& fill,
                                        float opacity = 1,
                                        std::vector<float> points = {10, 20, 110, 20, 110, 70, 10,
                                                                     70}) {
        document = build("<svg>" + defs + "<rect id=e fill='" + fill + "' /></svg>");
        // The memo must not outlive its document: most tests reuse the id g, and an old entry
        // would name an element of the document just replaced.
        lookup = el_svg::SvgLookup{};
        captures = el_svg::IdReference{&lookup, &document, &options};
        return svg_paint::resolve_gradient(document, opacity, options, {}, by_id(document, "e"),
                                           id_of("fill"), points, el_svg::id_lookup(captures));
    }
    Document document;
    el_svg::SvgLookup lookup;
    el_svg::IdReference captures;
};

TEST_F(SvgGradientTest, LinearInBoundingBoxAndUserSpace) {
    // The box of the points is (10, 20) 100 × 50.
    const auto box = gradient(
        "<linearGradient id=g x1=0.5 y2=1><stop offset=0 stop-color=red /></linearGradient>",
        "url(#g)");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->kind, SvgGradientKind::Linear);
    // x1=0.5 gives 10 + 0.5 × 100 = 60, and y1, left out, stays at the top edge, 20.
    EXPECT_FLOAT_EQ(box->start.x, 60);
    EXPECT_FLOAT_EQ(box->start.y, 20);
    EXPECT_FLOAT_EQ(box->end.x, 110);  // x2 defaults to 1
    // y2=1 gives 20 + 1 × 50 = 70.
    EXPECT_FLOAT_EQ(box->end.y, 70);
    ASSERT_EQ(box->stops.size(), 1u);
    EXPECT_EQ(box->stops[0].color, 0xFF0000u);
    EXPECT_EQ(box->stops[0].alpha, 255);

    const auto user = gradient(
        "<linearGradient id=g gradientUnits=userSpaceOnUse x1=5 x2=50%><stop stop-color=blue "
        "/></linearGradient>",
        "url(#g)");
    ASSERT_TRUE(user);
    EXPECT_FLOAT_EQ(user->start.x, 5);
    EXPECT_FLOAT_EQ(user->end.x, 0.5f);  // a percentage is a fraction, in any units

    // Units are matched exactly: lower case means the bounding box.
    const auto lower = gradient(
        "<linearGradient id=g gradientunits=userspaceonuse x1=1><stop stop-color=blue "
        "/></linearGradient>",
        "url(#g)");
    ASSERT_TRUE(lower);
    // x1=1 of the box is 10 + 1 × 100 = 110; in user space it would have been 1.
    EXPECT_FLOAT_EQ(lower->start.x, 110);
}

TEST_F(SvgGradientTest, RadialDefaultsAndRadius) {
    const auto g =
        gradient("<radialGradient id=g fx=0><stop stop-color=red /></radialGradient>", "url(#g)");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->kind, SvgGradientKind::Radial);
    // The centre defaults to the middle of the box: 10 + 0.5 × 100 = 60 and 20 + 0.5 × 50 = 45.
    EXPECT_FLOAT_EQ(g->start.x, 60);
    EXPECT_FLOAT_EQ(g->start.y, 45);
    // fx=0 is the left edge of the box, so the focus moves away from the centre in x alone.
    EXPECT_FLOAT_EQ(g->focus.x, 10);
    EXPECT_FLOAT_EQ(g->focus.y, 45);  // fy defaults to cy
    // The default radius is half the root mean square of the box's sides, about 39.53 for 100 ×
    // 50, the same average draw_shape uses for a circle's percentages.
    EXPECT_NEAR(g->radius, 0.5f * std::sqrt((100.0f * 100 + 50 * 50) / 2), 1e-3);
    // No point: an empty box at the origin.
    const auto empty =
        gradient("<radialGradient id=g><stop stop-color=red /></radialGradient>", "url(#g)", 1, {});
    ASSERT_TRUE(empty);
    EXPECT_FLOAT_EQ(empty->start.x, 0);
    // With a box of no size every fraction collapses to 0, yet a gradient is still returned
    // because it has a stop.
    EXPECT_FLOAT_EQ(empty->radius, 0);
}

TEST_F(SvgGradientTest, Stops) {
    const auto g = gradient(
        "<linearGradient id=g>"
        "<stop offset=0.6 stop-color=red />"
        "<stop offset=0.3 stop-color=lime stop-opacity=0.5 />"
        "<rect />"
        "<stop offset=150% stop-color=' blue' />"
        "<stop stop-color=nonsense />"
        "</linearGradient>",
        "url(#g)", 0.5f);
    ASSERT_TRUE(g);
    // The rect among the five children is passed over, which leaves four stops.
    ASSERT_EQ(g->stops.size(), 4u);
    EXPECT_FLOAT_EQ(g->stops[0].offset, 0.6f);
    EXPECT_FLOAT_EQ(g->stops[1].offset, 0.6f);  // raised to the previous offset
    EXPECT_FLOAT_EQ(g->stops[2].offset, 1);     // clamped
    // The last stop has no offset and still ends at 1, as no stop may fall below the one before
    // it.
    EXPECT_FLOAT_EQ(g->stops[3].offset, 1);
    // 127.5 rounds away from zero to 128.
    EXPECT_EQ(g->stops[0].alpha, 128);  // 255 × 0.5
    // The stop's own opacity and the one passed in multiply, 0.5 × 0.5 = 0.25.
    EXPECT_EQ(g->stops[1].alpha, 64);   // 255 × 0.25 = 63.75
    EXPECT_EQ(g->stops[1].color, 0x00FF00u);
    // The blank before the colour name in the markup does no harm.
    EXPECT_EQ(g->stops[2].color, 0x0000FFu);
    EXPECT_EQ(g->stops[3].color, 0x000000u);  // no colour: opaque black
}

TEST_F(SvgGradientTest, NoPaintServer) {
    const std::string stop = "<stop stop-color=red />";
    struct Case {
        std::string defs;
        std::string fill;
    };
    // Each row breaks one condition: no stop, the wrong element, an id that does not exist, a
    // plain colour instead of a url, and two ids that cannot be looked up. In CSS, #a.b means id a
    // with class b, not an id containing a dot. The last id has 129 characters, one more than the
    // longest accepted.
    const Case cases[] = {
        {"<linearGradient id=g></linearGradient>", "url(#g)"},  // no stop
        {"<rect id=g>" + stop + "</rect>", "url(#g)"},          // not a gradient
        {"<linearGradient id=g>" + stop + "</linearGradient>", "url(#h)"},
        {"<linearGradient id=g>" + stop + "</linearGradient>", "red"},
        {"<linearGradient id='a.b'>" + stop + "</linearGradient>", "url(#a.b)"},
        {"<linearGradient id='" + std::string(129, 'a') + "'>" + stop + "</linearGradient>",
         "url(#" + std::string(129, 'a') + ")"},
    };
    for (const Case& c : cases) EXPECT_FALSE(gradient(c.defs, c.fill)) << c.defs << " | " << c.fill;
    const std::string id(128, 'a');
    // The control for the length limit: the same markup with 128 characters does resolve, so the
    // 129 above fails for its length alone.
    EXPECT_TRUE(gradient("<linearGradient id='" + id + "'>" + stop + "</linearGradient>",
                         "url(#" + id + ")"));
}

}  // namespace
}  // namespace vireolay
