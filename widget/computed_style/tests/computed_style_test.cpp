/*
 * Checks the computed-style record and the answer written from it by building small HTML documents
 * and comparing the resulting CSS texts. In the fixture tests a document comes from create(),
 * record() takes the snapshot at depth 0, compute() turns it into the answer object and member()
 * picks out one text. Two tests step in between: they change a style before the snapshot or a
 * record after it, which works because compute() reads the record and not the document. The last
 * test needs no document and calls the text functions directly.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/computed/tests/fixture.h"
#include "widget/computed_style/computed_style.h"

namespace {

using computed_style::ComputedStyle;
using computed_style::ResolvedLength;
using vireolay::Document;

class ComputedStyleTest : public vireolay::testing_support::StyleTest {
  protected:
    // The context holds the names table and no layout options, so the paint lookup runs with
    // options of its own. Depth 0 makes the ::before and ::after records part of the result.
    ComputedStyle record(const Document& d, std::string_view id) {
        return computed_style::build_record(d, computed_style::QueryContext{names.get()},
                                            by_id(d, id), 0);
    }
    // An absent key and a value that is no string both give "(missing)", so a failure shows up as
    // a text difference instead of a null access.
    static std::string member(const json::JsonValue& answer, std::string_view key) {
        const json::JsonValue* v = answer.get(key);
        if (v == nullptr || !v->is_string()) return "(missing)";
        return std::string(v->as_string());
    }
    using Overrides = std::vector<std::pair<std::string, std::string>>;
};

// One element sets a wide range of properties at once, and its parent sets quotes, pointer-events
// and color. Both quotes and pointer-events are expected from the parent as none, while the
// element's own color replaces the blue one.
TEST_F(ComputedStyleTest, AnElementAnswersEveryPropertyAsCssText) {
    const Document d = create(
        "<div id=p style='quotes: none; pointer-events: none; color: rgb(0, 0, 255)'>"
        "<p id=t style='display: flex; position: relative; z-index: 3; float: left; box-sizing: "
        "border-box;"
        " visibility: hidden; direction: rtl; width: 50%; height: 2em; font-size: 10px; margin: "
        "1px 2px;"
        " padding: 3px; border-top: 2px solid red; border-left-style: dashed; border-radius: 4px "
        "8px;"
        " border-collapse: collapse; min-width: 5px; max-height: 12pt; top: 1.5rem; overflow: "
        "hidden scroll;"
        " white-space: pre; overflow-wrap: break-word; word-break: keep-all; color: rgba(255, 0, "
        "0, 0.5);"
        " font-weight: bold; font-style: italic; font-family: serif; line-height: 20px; "
        "text-align: center;"
        " text-indent: 3vw; text-transform: uppercase; letter-spacing: 2px; vertical-align: middle;"
        " text-decoration: underline line-through wavy green; user-select: none; list-style-type: "
        "square;"
        " background: url(a.png) no-repeat 10px 20% / cover; opacity: 0.25; cursor: pointer;"
        " touch-action: pan-x; filter: blur(2px); transform: translate(10px, 20px);"
        " outline: 3px solid blue; outline-offset: 2px; flex-direction: column; flex-wrap: wrap;"
        " justify-content: space-between; align-items: safe center; align-content: center; "
        "flex-grow: 2;"
        " order: -4; row-gap: 5px; column-gap: 6px; aspect-ratio: 1.5; fill: url(#g)'></p></div>");
    // An empty pseudo name asks for the element itself. The record has no box here, so sizes come
    // from the declared values: width stays 50%, and height is 2em of the 10px font, 20px.
    const json::JsonValue answer = computed_style::compute(record(d, "t"), "", {});
    // Several expectations are derived. 12pt is 16px, and 1.5rem is 24px with a 16px root font.
    // The left border has a style but no width and gets the medium 3px, while the right one has no
    // style and so has width 0. The four borders differ, so the border shorthand is empty. The 4px
    // 8px radius gives 4px at the top left and 8px at the top right.
    const std::pair<std::string_view, std::string_view> expected[] = {
        {"display", "flex"},
        {"position", "relative"},
        {"float", "left"},
        {"clear", "none"},
        {"box-sizing", "border-box"},
        {"visibility", "hidden"},
        {"z-index", "3"},
        {"direction", "rtl"},
        {"unicode-bidi", "normal"},
        {"width", "50%"},
        {"height", "20px"},
        {"margin-top", "1px"},
        {"margin-right", "2px"},
        {"margin", "1px 2px"},
        {"padding", "3px"},
        {"border-top-width", "2px"},
        {"border-top-style", "solid"},
        {"border-top-color", "rgb(255, 0, 0)"},
        {"border-left-style", "dashed"},
        {"border-left-width", "3px"},
        {"border-right-width", "0px"},
        {"border-width", "2px 0px 0px 3px"},
        {"border-style", "solid none none dashed"},
        {"border", ""},
        {"border-top-left-radius", "4px"},
        {"border-top-right-radius", "8px"},
        {"border-radius", "4px 8px"},
        {"border-collapse", "collapse"},
        {"border-spacing", "0px 0px"},
        {"min-width", "5px"},
        {"min-height", "auto"},
        {"max-width", "none"},
        {"max-height", "16px"},
        {"top", "24px"},
        {"left", "auto"},
        {"overflow-x", "hidden"},
        {"overflow-y", "scroll"},
        {"overflow", "hidden scroll"},
        {"white-space", "pre"},
        {"overflow-wrap", "break-word"},
        {"word-wrap", "break-word"},
        {"word-break", "keep-all"},
        {"color", "rgba(255, 0, 0, 0.5)"},
        {"font-size", "10px"},
        {"font-weight", "700"},
        {"font-style", "italic"},
        {"font-family", "serif"},
        {"line-height", "20px"},
        {"font", "italic 700 10px / 20px serif"},
        {"font-variant-numeric", "normal"},
        {"text-align", "center"},
        {"text-indent", "12px"},  // 3vw of the 400px viewport, resolved by the cascade
        {"text-transform", "uppercase"},
        {"letter-spacing", "2px"},
        {"word-spacing", "0px"},
        {"vertical-align", "middle"},
        {"text-decoration-line", "underline line-through"},
        {"text-decoration-style", "wavy"},
        {"text-decoration-color", "rgb(0, 128, 0)"},
        {"text-decoration", "underline line-through wavy rgb(0, 128, 0)"},
        {"user-select", "none"},
        {"-webkit-user-select", "none"},
        {"list-style-type", "square"},
        {"quotes", "none"},
        {"list-style-position", "outside"},
        {"list-style-image", "none"},
        {"background-color", "rgba(0, 0, 0, 0)"},
        {"background-image", "url(\"a.png\")"},
        {"background-size", "cover"},
        {"background-position", "10px 20%"},
        {"background-repeat", "no-repeat"},
        {"opacity", "0.25"},
        {"cursor", "pointer"},
        {"pointer-events", "none"},
        {"touch-action", "pan-x"},
        {"filter", "blur(2px)"},
        {"backdrop-filter", "none"},
        {"box-shadow", "none"},
        {"transform", "matrix(1, 0, 0, 1, 10, 20)"},
        {"transform-origin", "0px 0px"},  // 50% of a box of no size
        {"outline-style", "solid"},
        {"outline-width", "3px"},
        {"outline-color", "rgb(0, 0, 255)"},
        {"outline-offset", "2px"},
        {"fill", "url(#g)"},
        {"stroke", "none"},
        {"flex-direction", "column"},
        {"flex-wrap", "wrap"},
        {"justify-content", "space-between"},
        {"align-items", "safe center"},
        {"align-self", "auto"},
        {"align-content", "center"},
        {"flex-grow", "0"},  // not a flex item
        {"flex-shrink", "1"},
        {"flex-basis", "0px"},
        {"order", "-4"},
        {"row-gap", "5px"},
        {"column-gap", "6px"},
        {"gap", "5px 6px"},
        {"aspect-ratio", "1.5 / 1"},
        {"content", "normal"},
    };
    for (const auto& [key, text] : expected) EXPECT_EQ(member(answer, key), text) << key;
    ASSERT_TRUE(answer.is_object());
    // The table above names only part of the members, so the total is checked separately. The
    // positions that follow pin the fixed order: margin-top comes directly after height, but the
    // margin shorthand only at index 31. A member that is added or moved changes these numbers.
    EXPECT_EQ(answer.as_object().size(), 122u);
    EXPECT_EQ(answer.as_object().front().key, "display");
    EXPECT_EQ(answer.as_object()[10].key, "height");
    EXPECT_EQ(answer.as_object()[11].key, "margin-top");
    EXPECT_EQ(answer.as_object()[31].key, "margin");
    EXPECT_EQ(answer.as_object().back().key, "content");
}

// A percentage refers to the line height, so -50% of 20px is -10px, and 0.5em of a 10px font is
// 5px. The inner element inherits that 5px. Keywords answer as themselves, and the bare number 5
// is no valid length, so the initial baseline remains.
TEST_F(ComputedStyleTest, AVerticalAlignLengthAnswersInPixels) {
    const Document d = create(
        "<p style='line-height:20px'><span id=pc style='vertical-align:-50%'>a</span>"
        "<span id=em style='font-size:10px;vertical-align:0.5em'><b id=in "
        "style='vertical-align:inherit'>b</b></span>"
        "<span id=kw style='vertical-align:super'>c</span><span id=bad "
        "style='vertical-align:5'>d</span></p>");
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"pc", "-10px"}, {"em", "5px"}, {"in", "5px"}, {"kw", "super"}, {"bad", "baseline"}};
    for (const auto& [id, text] : cases) {
        EXPECT_EQ(member(computed_style::compute(record(d, id), "", {}), "vertical-align"), text)
            << id;
    }
}

// The inner element takes pre-line from its parent by inheritance. The value wrap is not accepted
// for white-space here, so the declaration has no effect and normal is the answer.
TEST_F(ComputedStyleTest, EveryWhiteSpaceKeywordAnswersItself) {
    const Document d = create(
        "<p><span id=a style='white-space:pre-wrap'>a</span><span id=b "
        "style='white-space:break-spaces'>b</span>"
        "<span id=c style='white-space:pre-line'><b id=in>c</b></span><span id=bad "
        "style='white-space:wrap'>d</span></p>");
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"a", "pre-wrap"}, {"b", "break-spaces"}, {"in", "pre-line"}, {"bad", "normal"}};
    for (const auto& [id, text] : cases) {
        EXPECT_EQ(member(computed_style::compute(record(d, id), "", {}), "white-space"), text)
            << id;
    }
}

// Covers three situations: a pseudo name that is not matched, a pseudo-element that has no box,
// and one that exists and gets the full answer.
TEST_F(ComputedStyleTest, MissingPseudoBoxesGiveTheTwoMemberAnswer) {
    const Document d =
        create("<style>#b::before { content: 'x' }</style><p id=b>t</p><p id=n>u</p>");
    const ComputedStyle with = record(d, "b");
    ASSERT_TRUE(with.before);
    // The ::before record was built at depth 1, so it does not look for pseudo-elements of its
    // own.
    EXPECT_FALSE(with.before->before);
    // The element does have a ::before box, so the first two names show that the match needs a
    // colon and is case-sensitive. A marker has no record at all, and ::after has none because no
    // rule gives this element one.
    for (std::string_view pseudo : {"before", "::BEFORE", "::marker", "::after"}) {
        const json::JsonValue answer = computed_style::compute(with, pseudo, {});
        ASSERT_EQ(answer.as_object().size(), 2u) << pseudo;
        EXPECT_EQ(answer.as_object()[0].key, "content");
        EXPECT_EQ(member(answer, "content"), "none");
        EXPECT_EQ(member(answer, "display"), "inline");
    }
    // The rule matches only the other paragraph, so here even the correctly written name finds no
    // record.
    EXPECT_EQ(computed_style::compute(record(d, "n"), "::before", {}).as_object().size(), 2u);
    // The spelling with one colon and the one with two both reach the same record.
    for (std::string_view pseudo : {":before", "::before"}) {
        const json::JsonValue answer =
            computed_style::compute(with, pseudo, {{"filter", "blur(1px)"}});
        EXPECT_EQ(answer.as_object().size(), 122u);
        EXPECT_EQ(member(answer, "content"), "\"x\"");
        EXPECT_EQ(member(answer, "filter"), "none");  // overrides are the element's own
    }
    // A text node is no element.
    const vireolay::ElementId text = d.at(by_id(d, "n")).children.at(0);
    // build_record is called directly because a text node has no id to be found by; it is the
    // paragraph's first child.
    const ComputedStyle node =
        computed_style::build_record(d, computed_style::QueryContext{names.get()}, text, 0);
    EXPECT_FALSE(node.is_element);
    ASSERT_FALSE(node.ancestry.empty());
    EXPECT_FALSE(node.ancestry[0].is_element);
    // The entry after the text node is its parent paragraph, which shows that the list begins with
    // the node itself.
    EXPECT_TRUE(node.ancestry[1].is_element);
    // The declared list keeps its eleven entries for a text node, with empty texts.
    ASSERT_EQ(node.declared.size(), 11u);
    EXPECT_EQ(computed_style::compute(node, "::before", {}).as_object().size(), 2u);
}

// The box geometry is written into the record by hand, as filling it is the caller's part. The
// first half checks how used sizes, declared margins and animated overrides combine, the second
// half changes single fields and asks again.
TEST_F(ComputedStyleTest, BoxGeometryOverridesAndInheritedTexts) {
    const Document d = create(
        "<div style='quotes: \"a\" \"b\"'><div style='quotes: inherit'><p id=t style='quotes: "
        "inherit; display: block;"
        " box-sizing: border-box; margin-left: 2em; font-size: 10px; transform: scale(2); filter: "
        "blur(1px)'></p>"
        "<span id=s style='width: 7px'></span><i id=i style='quotes: initial'></i></div></div>");
    ComputedStyle r = record(d, "t");
    r.has_box = true;
    r.box_size = {100, 40};
    r.used_padding = {1, 10, 1, 10};
    r.used_border = {2, 1, 2, 1};
    r.used_margin = {3, 4, 5, 6};
    // Two overrides name the same property. The later one wins, and the spaces around its text are
    // removed.
    const json::JsonValue answer =
        computed_style::compute(r, "", {{"filter", "blur(3px)"}, {"filter", " blur(4px) "}});
    // With border-box sizing the padding and borders are added to the box size: 100 + 10 + 10 + 1
    // + 1 gives 122, and 40 + 1 + 1 + 2 + 2 gives 46.
    EXPECT_EQ(member(answer, "width"), "122px");
    EXPECT_EQ(member(answer, "height"), "46px");
    EXPECT_EQ(member(answer, "margin-top"), "0px");    // a specified 0px replaces the used margin
    EXPECT_EQ(member(answer, "margin-left"), "20px");  // 2em of 10px
    EXPECT_EQ(member(answer, "padding-right"), "10px");
    EXPECT_EQ(member(answer, "border-top-width"), "2px");
    EXPECT_EQ(member(answer, "filter"), "blur(4px)");
    EXPECT_EQ(member(answer, "transform"), "matrix(2, 0, 0, 2, 0, 0)");
    // Half of the 122 by 46 border box is 61 and 23.
    EXPECT_EQ(member(answer, "transform-origin"), "61px 23px");  // the border box's centre
    // Both the paragraph and the div around it say inherit, so the text has to be found two levels
    // up.
    EXPECT_EQ(member(answer, "quotes"), "\"a\" \"b\"");
    // The element sits in the same div, but initial ends the search at once and gives auto instead
    // of the outer quotes.
    EXPECT_EQ(member(computed_style::compute(record(d, "i"), "", {}), "quotes"), "auto");

    // A specified margin in a unit without a pixel value gives its bare number.
    r.margin[1] = ResolvedLength{6, 0, 1.5f, false};
    r.margin[2] = ResolvedLength{1, 0, 50, false};  // a percentage keeps the used margin
    // The overrides are left out from here on. Index 1 of the margins is the right side and index
    // 2 the bottom, whose used margin is 5.
    const json::JsonValue units = computed_style::compute(r, "", {});
    EXPECT_EQ(member(units, "margin-right"), "1.5px");
    EXPECT_EQ(member(units, "margin-bottom"), "5px");

    // Value 0 is content-box, so the width is the box size alone, without the 22px of padding and
    // borders.
    r.box_sizing = 0;
    EXPECT_EQ(member(computed_style::compute(r, "", {}), "width"), "100px");
    // An empty override still replaces the declared scale(2), and the result is written as the
    // identity matrix.
    EXPECT_EQ(member(computed_style::compute(r, "", {{"transform", ""}}), "transform"),
              "matrix(1, 0, 0, 1, 0, 0)");
    // A transform that cannot be turned into a matrix is answered with its own text.
    EXPECT_EQ(member(computed_style::compute(r, "", {{"transform", "spin(1)"}}), "transform"),
              "spin(1)");

    // The same inline element is asked twice. Without a box its declared 7px is the answer; once
    // it has one the answer is auto, because width does not apply to inline boxes.
    ComputedStyle inline_box = record(d, "s");
    EXPECT_EQ(member(computed_style::compute(inline_box, "", {}), "width"), "7px");
    inline_box.has_box = true;
    inline_box.box_size = {30, 10};
    EXPECT_EQ(member(computed_style::compute(inline_box, "", {}), "width"), "auto");
}

// A script reads the paint that is drawn: the paints come from painting's
// own lookup, var() references in presentational attributes included.
TEST_F(ComputedStyleTest, PaintsAreThoseThatPaintingResolves) {
    // The variables are set on the svg element and used further down. The rect has no fill of its
    // own and inherits the one from its group, whereas its stroke is its own attribute; #0a0b0c is
    // 10, 11, 12 in decimal.
    Document d = create(
        "<svg style='--c: rgb(1, 2, 3); --s: #0a0b0c'><g fill='var(--c)'><rect id=r "
        "stroke='var(--s)'></rect></g>"
        "<rect id=m fill='var(--missing)' stroke='url(#nowhere) blue'></rect></svg>");
    const json::JsonValue r = computed_style::compute(record(d, "r"), "", {});
    EXPECT_EQ(member(r, "fill"), "rgb(1, 2, 3)");
    EXPECT_EQ(member(r, "stroke"), "rgb(10, 11, 12)");
    const json::JsonValue m = computed_style::compute(record(d, "m"), "", {});
    EXPECT_EQ(member(m, "fill"), "rgb(0, 0, 0)");      // an unresolved var() counts as no value
    EXPECT_EQ(member(m, "stroke"), "rgb(0, 0, 255)");  // the fallback after a url
}

TEST_F(ComputedStyleTest, RecordValuesPaintsAndBackgroundLists) {
    Document d = create(
        "<div style='fill: red'><p id=a style='position: relative'></p>"
        "<p id=b style='position: absolute; fill: none; stroke: #00f; font-weight: 0'></p>"
        "<svg id=c fill='currentcolor' style='color: lime' stroke='nonsense'></svg></div>"
        "<p id=e></p>"
        "<p id=g style='background-image: url(a.png), linear-gradient(red, blue); "
        "background-position: 1px 2px;"
        " background-repeat: repeat-x; background-size: 3px'></p>");
    // z-index is truncated toward zero.
    d.at(by_id(d, "a")).style.edit().z_index = vireolay::px_length(2.9f);
    // The style is changed after the cascade has run and before the snapshot, so the record reads
    // the fractional number directly.
    d.at(by_id(d, "b")).style.edit().z_index = vireolay::px_length(-2.9f);
    const ComputedStyle a = record(d, "a");
    EXPECT_EQ(a.z_index, 2);
    EXPECT_EQ(member(computed_style::compute(a, "", {}), "z-index"), "2");
    EXPECT_EQ(member(computed_style::compute(a, "", {}), "fill"),
              "rgb(255, 0, 0)");  // inherited declaration
    const ComputedStyle b = record(d, "b");
    EXPECT_EQ(b.z_index, -2);
    // A fill of none on the element itself stops the red of the surrounding div from being
    // inherited, and kind 2 stands for no paint.
    EXPECT_EQ(b.fill.kind, 2);
    const json::JsonValue answer_b = computed_style::compute(b, "", {});
    EXPECT_EQ(member(answer_b, "stroke"), "rgb(0, 0, 255)");
    // A weight of 0 is answered as 400. The font text then leaves out the weight as well as the
    // style and line height, since all of them are at their normal values.
    EXPECT_EQ(member(answer_b, "font-weight"), "400");
    EXPECT_EQ(member(answer_b, "font"), "16px -apple-system, system-ui, sans-serif");
    const ComputedStyle c = record(d, "c");
    // currentcolor takes the element's own lime. The attribute also wins over the div's red, which
    // would only arrive by inheritance. The stroke value is not a paint, so the default of none
    // applies.
    EXPECT_EQ(member(computed_style::compute(c, "", {}), "fill"), "rgb(0, 255, 0)");
    EXPECT_EQ(member(computed_style::compute(c, "", {}), "stroke"), "none");
    // This paragraph stands outside the red div, so the default black shows. Its z-index is the
    // keyword auto, which the record holds as 0 and the answer still writes as auto.
    const ComputedStyle e = record(d, "e");
    EXPECT_EQ(e.z_index, 0);
    EXPECT_EQ(member(computed_style::compute(e, "", {}), "fill"),
              "rgb(0, 0, 0)");  // the default black
    EXPECT_EQ(member(computed_style::compute(e, "", {}), "z-index"), "auto");
    // With no background declared, the answer gives the initial value of each background property.
    const json::JsonValue default_answer = computed_style::compute(e, "", {});
    EXPECT_EQ(member(default_answer, "background-image"), "none");
    EXPECT_EQ(member(default_answer, "background-size"), "auto");
    EXPECT_EQ(member(default_answer, "background-position"), "0% 0%");
    EXPECT_EQ(member(default_answer, "background-repeat"), "repeat");

    const ComputedStyle g = record(d, "g");
    ASSERT_EQ(g.background_layers.size(), 2u);
    // Only the name of the gradient function is kept in the record, so the answer writes (...) in
    // place of its arguments.
    EXPECT_EQ(g.background_layers[1].gradient, "linear-gradient");
    const json::JsonValue answer_g = computed_style::compute(g, "", {});
    EXPECT_EQ(member(answer_g, "background-image"), "url(\"a.png\"), linear-gradient(...)");
    EXPECT_EQ(member(answer_g, "background-position"), "1px 2px");
    // A size with one value leaves the height at auto, and the answer writes both parts.
    EXPECT_EQ(member(answer_g, "background-size"), "3px auto");
    EXPECT_EQ(member(answer_g, "background-repeat"), "repeat-x");

    // The lists are given lengths that do not match each other or the two layers. Two x positions
    // meet a single y, so one pair is written and the 5px is dropped. The repeat list has two
    // entries and both are written, with 0 as repeat and 3 as no-repeat.
    ComputedStyle shorter = record(d, "g");
    shorter.background_sizes.resize(1);
    shorter.background_position_x = {computed_style::resolve_length(vireolay::px_length(1)),
                                     computed_style::resolve_length(vireolay::px_length(5))};
    shorter.background_position_y = {computed_style::resolve_length(vireolay::px_length(2))};
    shorter.background_repeat = {0, 3};
    const json::JsonValue answer_s = computed_style::compute(shorter, "", {});
    EXPECT_EQ(member(answer_s, "background-size"), "3px auto");
    EXPECT_EQ(member(answer_s, "background-position"), "1px 2px");
    EXPECT_EQ(member(answer_s, "background-repeat"), "repeat, no-repeat");
}

// Builds a length that has a number and no keyword. The units are the layout engine's kinds,
// written as plain numbers.
ResolvedLength len(uint32_t units, float value) {
    return ResolvedLength{units, 0, value, false};
}

TEST(ComputedStyleTexts, LengthsColoursRadiiAlignmentsAndShorthands) {
    // Expected with an em base of 16. The keyword entry gives the text passed in by the caller.
    // Unit 5 multiplies by the em base, so 2 gives 32px, and unit 7 turns 12 into 16px. Units 1,
    // 10, 12 and 15 keep their number and their own suffix. Numbers are cut to three decimals, and
    // NaN becomes 0px.
    const std::pair<ResolvedLength, std::string_view> lengths[] = {
        {ResolvedLength{9, 0, 5, true}, "none"},
        {len(5, 2), "32px"},
        {len(7, 12), "16px"},
        {len(14, 1.5f), "24px"},
        {len(1, 50), "50%"},
        {len(10, 3), "3vw"},
        {len(9, 0.1234f), "0.123px"},
        {len(9, std::numeric_limits<float>::quiet_NaN()), "0px"},
        {len(16, 7), "7px"},
        {len(0, 4), "4px"},
        {len(12, 1), "1vmin"},
        {len(15, 2), "2ch"},
    };
    for (const auto& [l, text] : lengths)
        EXPECT_EQ(computed_style::length_text(l, 16, "none"), text) << text;

    EXPECT_EQ(computed_style::color_text(0, 0, 0, 255), "rgb(0, 0, 0)");
    // The alpha text is the shortest that leads back to the same byte. 128 / 255 is about 0.502,
    // but 0.5 times 255 is 127.5 and rounds to 128, so 0.5 is enough. For 127 two decimals would
    // also give 0.5, which means 128, so a third digit is needed: 0.498.
    EXPECT_EQ(computed_style::color_text(1, 2, 3, 128), "rgba(1, 2, 3, 0.5)");
    EXPECT_EQ(computed_style::color_text(1, 2, 3, 127), "rgba(1, 2, 3, 0.498)");
    EXPECT_EQ(computed_style::color_text(1, 2, 3, 0), "rgba(1, 2, 3, 0)");
    // A corner with equal radii is written once; different ones are written as horizontal, then
    // vertical.
    EXPECT_EQ(computed_style::radius_text(len(9, 4), len(9, 4), 16), "4px");
    EXPECT_EQ(computed_style::radius_text(len(9, 4), len(9, 8), 16), "4px 8px");
    // The low byte is the keyword and the higher bits are the prefix: 0x804 is 0x800 for safe plus
    // 4 for center, and 0x203 is 0x200 for last plus 3 for baseline.
    EXPECT_EQ(computed_style::alignment_text(0x804), "safe center");
    EXPECT_EQ(computed_style::alignment_text(0x404), "unsafe center");
    EXPECT_EQ(computed_style::alignment_text(0x203), "last baseline");
    EXPECT_EQ(computed_style::alignment_text(11), "left");
    EXPECT_EQ(computed_style::alignment_text(0x80C), "safe right");
    // A keyword number beyond the known ones gives an empty text.
    EXPECT_EQ(computed_style::alignment_text(13), "");
    // A side is dropped when it repeats the one it would default to: left repeats right, then
    // bottom repeats top, then right repeats top. The second case keeps the bottom because 3px
    // differs from 1px, although left equals right.
    EXPECT_EQ(computed_style::four_sides("1px", "2px", "1px", "2px"), "1px 2px");
    EXPECT_EQ(computed_style::four_sides("1px", "2px", "3px", "2px"), "1px 2px 3px");
    EXPECT_EQ(computed_style::four_sides("1px", "1px", "1px", "1px"), "1px");
    EXPECT_EQ(computed_style::four_sides("1px", "2px", "3px", "4px"), "1px 2px 3px 4px");
    EXPECT_EQ(computed_style::integer_text(-7), "-7");
    EXPECT_EQ(computed_style::integer_text(0), "0");
}

}  // namespace
