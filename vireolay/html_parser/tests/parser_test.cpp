#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/html_parser/mod.h"
#include "vireolay/html_parser/parser.h"
#include "vireolay/html_parser/tag.h"
#include "vireolay/html_parser/tests/tree_dump.h"

namespace vireolay::html_parser {
namespace {

using testing_support::dump_tree;

std::string repeat(std::string_view s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// The indexes of the element nodes with the given tag, in node order.
std::vector<uint32_t> elements_with_tag(const ParseOutput& out, uint32_t t) {
    std::vector<uint32_t> found;
    for (uint32_t i = 0; i < out.nodes.size(); ++i) {
        const ParseNode& n = out.nodes[i];
        if ((n.node_type == NodeType::Element || n.node_type == NodeType::Template) &&
            as_element(out.nodes, i).tag == t)
            found.push_back(i);
    }
    return found;
}

size_t errors_of_kind(const ParseOutput& out, uint32_t kind) {
    size_t n = 0;
    for (const ParseError& e : out.errors.errors) n += e.kind == kind ? 1 : 0;
    return n;
}

std::string source_text(std::string_view source, SourceSpan span) {
    if (span.present == 0) return "<absent>";
    return std::string(source.substr(span.offset, span.length));
}

// ---- Parse entry and caps ----

TEST(ParseEntry, EmptySourceGivesEmptyDoctypeStrings) {
    const ParseOutput out = parse("");
    EXPECT_EQ(out.stopped, 0);
    const DocumentData& d = as_document(out.nodes, 0);
    ASSERT_TRUE(d.doctype_name && d.public_identifier && d.system_identifier);
    EXPECT_EQ(*d.doctype_name, "");
    EXPECT_EQ(*d.public_identifier, "");
    EXPECT_EQ(*d.system_identifier, "");
    EXPECT_EQ(d.has_doctype, 0);
    EXPECT_EQ(out.document, 0u);
    EXPECT_EQ(out.nodes[0].parse_flags, kParseFlagCreatedByParser);
}

TEST(ParseEntry, DeepNestingStopsAtTheOpenElementCap) {
    const std::string source = repeat("<div>", 500);
    const ParseOutput out = parse(source);
    EXPECT_EQ(out.stopped, 1);
    const std::vector<uint32_t> divs = elements_with_tag(out, tag::kDiv);
    // html, body and 399 div elements make the 401 open entries.
    ASSERT_EQ(divs.size(), 399u);
    for (uint32_t d : divs) EXPECT_NE(out.nodes[d].parse_flags & kParseFlagEndTagImplied, 0u) << d;
    // The deepest div is the 399th start tag: the next one was never read.
    const ElementData& deepest = as_element(out.nodes, divs.back());
    EXPECT_EQ(deepest.start_tag.offset, 398u * 5);
    EXPECT_TRUE(deepest.children.empty());
}

TEST(ParseEntry, CapIsTestedWhenNoTextIsPending) {
    // The "x" after each div is pending until the next div flushes it; the
    // cap is tested before the token after that div, so the deepest div never
    // gets its text.
    const std::string source = repeat("<div>x", 500);
    const ParseOutput out = parse(source);
    EXPECT_EQ(out.stopped, 1);
    const std::vector<uint32_t> divs = elements_with_tag(out, tag::kDiv);
    ASSERT_EQ(divs.size(), 399u);
    EXPECT_EQ(as_element(out.nodes, divs.back()).children.size(), 0u);
    const ElementData& before = as_element(out.nodes, divs[divs.size() - 2]);
    ASSERT_EQ(before.children.size(), 2u);
    EXPECT_EQ(as_text(out.nodes, before.children[0]).text, "x");
}

TEST(ParseEntry, CloneBudgetStopsFormattingReconstruction) {
    // Every "x" reopens the bold element that the preceding </p> closed: one
    // clone per repetition, each charged more than the bytes it took.
    const std::string head = "<p><b class=\"" + std::string(100, 'c') + "\">";
    const ParseOutput small = parse(head + repeat("</p><p>x", 2000));
    EXPECT_EQ(small.stopped, 0);
    const ParseOutput large = parse(head + repeat("</p><p>x", 20000));
    EXPECT_EQ(large.stopped, 1);
    // The paragraphs after the stop were never read.
    EXPECT_LT(elements_with_tag(large, tag::kP).size(), 20001u);
    EXPECT_GT(elements_with_tag(large, tag::kP).size(), 1000u);
}

struct ErrorCase {
    std::string source;
    size_t tree_errors;     // kind 40
    size_t unacknowledged;  // kind 41
};

class SelfClosingTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(SelfClosingTest, RecordsTheExpectedErrors) {
    const ErrorCase& c = GetParam();
    const ParseOutput out = parse(c.source);
    EXPECT_EQ(errors_of_kind(out, kErrorTreeConstruction), c.tree_errors) << c.source;
    EXPECT_EQ(errors_of_kind(out, kErrorSelfClosingNotAcknowledged), c.unacknowledged) << c.source;
}

INSTANTIATE_TEST_SUITE_P(ParseEntry, SelfClosingTest,
                         testing::Values(ErrorCase{"<!DOCTYPE html><br/>", 0, 0},
                                         ErrorCase{"<!DOCTYPE html><div/></div>", 0, 1},
                                         // the div is still open at the end
                                         ErrorCase{"<!DOCTYPE html><div/>", 1, 1},
                                         ErrorCase{"<!DOCTYPE html><img/><input/><hr/><meta/>", 0,
                                                   0},
                                         ErrorCase{"<!DOCTYPE html><svg><g/></svg>", 0, 0},
                                         // no DOCTYPE: one error for the first tag
                                         ErrorCase{"<p>x", 1, 0}));

TEST(ParseEntry, LineFeedAfterPreIsDropped) {
    for (const char* source :
         {"<pre>\nx</pre>", "<listing>\nx</listing>", "<textarea>\nx</textarea>"}) {
        const ParseOutput out = parse(source);
        EXPECT_NE(dump_tree(source, out).find("\"x\""), std::string::npos) << source;
    }
    const std::string two = "<pre>\n\nx</pre>";
    EXPECT_NE(dump_tree(two, parse(two)).find("\"\nx\""), std::string::npos);
}

TEST(ParseEntry, ExplicitBodyEndKeepsBodyUnflagged) {
    const std::string source = "<body><p>a</body>more";
    const ParseOutput out = parse(source);
    const uint32_t body = elements_with_tag(out, tag::kBody).at(0);
    const uint32_t p = elements_with_tag(out, tag::kP).at(0);
    EXPECT_EQ(out.nodes[body].parse_flags & kParseFlagEndTagImplied, 0u);
    EXPECT_EQ(source_text(source, as_element(out.nodes, body).end_tag), "</body>");
    EXPECT_NE(out.nodes[p].parse_flags & kParseFlagEndTagImplied, 0u);
    // the html element was never closed by its own end tag
    EXPECT_NE(out.nodes[*out.root].parse_flags & kParseFlagEndTagImplied, 0u);
}

TEST(ParseEntry, EndTagsRecordHowElementsEnded) {
    const std::string source = "<p>a</p><p>b<div>c</div>";
    const ParseOutput out = parse(source);
    const std::vector<uint32_t> ps = elements_with_tag(out, tag::kP);
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_EQ(out.nodes[ps[0]].parse_flags & kParseFlagEndTagImplied, 0u);
    EXPECT_EQ(source_text(source, as_element(out.nodes, ps[0]).end_tag), "</p>");
    // The second p is closed by the div start tag: not an end tag.
    EXPECT_NE(out.nodes[ps[1]].parse_flags & kParseFlagEndTagImplied, 0u);
    EXPECT_EQ(as_element(out.nodes, ps[1]).end_tag.present, 0u);

    // A div end tag that closes an open p through the implied end tags.
    const std::string nested = "<div><p>x</div>";
    const ParseOutput n = parse(nested);
    const uint32_t p = elements_with_tag(n, tag::kP).at(0);
    EXPECT_NE(n.nodes[p].parse_flags & kParseFlagEndTagImplied, 0u);
    EXPECT_EQ(source_text(nested, as_element(n.nodes, p).end_tag), "</div>");
}

TEST(ParseEntry, StatisticsCountTokensByModeAndKind) {
    const ParseOutput out = parse("<!DOCTYPE html><p>ab<svg><g></g></svg>");
    constexpr uint32_t kInBody = 6, kCharacter = 5, kStartTag = 1, kEndTag = 2;
    EXPECT_EQ(out.statistics[kInBody * 9 + kCharacter], 2u);
    EXPECT_EQ(out.statistics[kForeignStatisticsBase + kStartTag], 1u);  // <g>
    EXPECT_EQ(out.statistics[kForeignStatisticsBase + kEndTag], 2u);    // </g></svg>
    uint32_t visits = 0;
    for (uint32_t i = 216; i < kStatisticsCount; ++i) visits += out.statistics[i];
    EXPECT_GT(visits, 0u);
}

TEST(ParseEntry, PlainTextRunsCountAndLandAsTheirCharactersWould) {
    // Runs of plain text in body are read at once; what they leave behind is
    // what one token per character leaves: counts, text, spans and the
    // position of what follows them.
    const std::string source = "<!DOCTYPE html><p>ab c\r\nd\te&amp;f\xC3\xA9g <b>h</b>\n<i x=1>";
    const ParseOutput out = parse(source);
    constexpr uint32_t kInBody = 6, kWhitespace = 4, kCharacter = 5;
    // a b c d e & f é g h, and the space, CR LF, tab, space and LF.
    EXPECT_EQ(out.statistics[kInBody * 9 + kCharacter], 10u);
    EXPECT_EQ(out.statistics[kInBody * 9 + kWhitespace], 5u);
    const ElementData& p = as_element(out.nodes, elements_with_tag(out, tag::kP).at(0));
    ASSERT_EQ(p.children.size(), 4u);
    const TextData& text = as_text(out.nodes, p.children[0]);
    EXPECT_EQ(text.text, "ab c\nd\te&f\xC3\xA9g ");
    EXPECT_EQ(source_text(source, text.text_span), "ab c\r\nd\te&amp;f\xC3\xA9g ");
    EXPECT_EQ(out.nodes[p.children[0]].node_type, NodeType::Text);
    // The tab inside the run moves to its stop; the rest a column a character.
    const ElementData& b = as_element(out.nodes, elements_with_tag(out, 57).at(0));
    EXPECT_EQ(b.start_position.line, 2u);
    EXPECT_EQ(b.start_position.column, 18u);
    const ElementData& i = as_element(out.nodes, elements_with_tag(out, 56).at(0));
    EXPECT_EQ(i.start_position.line, 3u);
    EXPECT_EQ(i.start_position.column, 1u);
    EXPECT_EQ(source_text(source, i.start_tag), "<i x=1>");
    // In script, style and title text too; "&" only ends a run in RCDATA.
    const std::string texts =
        "<title>a&amp;b c</title><style>p{x:1} &amp;</style><script>if(a<b)c</script>";
    const ParseOutput t = parse(texts);
    constexpr uint32_t kText = 7;
    EXPECT_EQ(as_text(t.nodes,
                      as_element(t.nodes, elements_with_tag(t, tag::kTitle).at(0)).children.at(0))
                  .text,
              "a&b c");
    EXPECT_EQ(as_text(t.nodes,
                      as_element(t.nodes, elements_with_tag(t, tag::kStyle).at(0)).children.at(0))
                  .text,
              "p{x:1} &amp;");
    EXPECT_EQ(as_text(t.nodes,
                      as_element(t.nodes, elements_with_tag(t, tag::kScript).at(0)).children.at(0))
                  .text,
              "if(a<b)c");
    EXPECT_EQ(t.statistics[kText * 9 + kCharacter], 4u + 11u + 8u);
    EXPECT_EQ(t.statistics[kText * 9 + kWhitespace], 2u);
    // A lone CR, and CR LF, read as LF inside a run.
    const ParseOutput breaks = parse("<p>a\rb\r\n\rc\r");
    EXPECT_EQ(
        as_text(breaks.nodes,
                as_element(breaks.nodes, elements_with_tag(breaks, tag::kP).at(0)).children.at(0))
            .text,
        "a\nb\n\nc\n");
    // A run of spaces alone stays a whitespace node.
    const ParseOutput spaces = parse("<p>  \n\t <b>");
    const ElementData& sp = as_element(spaces.nodes, elements_with_tag(spaces, tag::kP).at(0));
    EXPECT_EQ(spaces.nodes[sp.children.at(0)].node_type, NodeType::Whitespace);
    EXPECT_EQ(spaces.statistics[kInBody * 9 + kWhitespace], 5u);
}

TEST(ParseEntry, RunsInACellCountAsTheCellAndTheBodyRulesWould) {
    // A cell hands each character to the in-body rules: every one is
    // counted under both modes, whether it came as a token or in a run.
    const std::string source = "<table><tr><td>ab c&amp;d e\tf</td><td> x</td></tr></table><p>g h";
    const ParseOutput out = parse(source);
    constexpr uint32_t kInBody = 6, kInCell = 14, kWhitespace = 4, kCharacter = 5;
    // a b c & d e f x in the cells, then g h in body.
    EXPECT_EQ(out.statistics[kInCell * 9 + kCharacter], 8u);
    EXPECT_EQ(out.statistics[kInCell * 9 + kWhitespace], 4u);
    EXPECT_EQ(out.statistics[kInBody * 9 + kCharacter], 10u);
    EXPECT_EQ(out.statistics[kInBody * 9 + kWhitespace], 5u);
    const std::vector<uint32_t> cells = elements_with_tag(out, tag::lookup("td"));
    ASSERT_EQ(cells.size(), 2u);
    const ElementData& first = as_element(out.nodes, cells[0]);
    ASSERT_EQ(first.children.size(), 1u);
    const TextData& text = as_text(out.nodes, first.children[0]);
    EXPECT_EQ(text.text, "ab c&d e\tf");
    EXPECT_EQ(source_text(source, text.text_span), "ab c&amp;d e\tf");
    EXPECT_EQ(as_text(out.nodes, as_element(out.nodes, cells[1]).children.at(0)).text, " x");
}

TEST(ParseEntry, RunsEndAtTheirStopWhereverItFalls) {
    // A run is read several bytes at a time: its end must fall on the stop
    // at any distance from the start, and the spaces before it be counted.
    struct Stop {
        const char* source;  // what follows the plain text
        const char* text;    // what it adds to the paragraph's text
        uint32_t characters;
        uint32_t whitespace;
    };
    const Stop stops[] = {
        {"<b>x</b>", "", 0, 0},         {"&amp;", "&", 1, 0},
        {"\xC3\xA9", "\xC3\xA9", 1, 0}, {"\t", "\t", 0, 1},
        {"\r\n", "\n", 0, 1},           {"\x7F", "\xEF\xBF\xBD", 1, 0},
        {"\x01", "\xEF\xBF\xBD", 1, 0}, {"", "", 0, 0},
    };
    const std::string plain = "ab cd  efghij klm nopq rs tuvwxyz 0123 456789 ABC  DEFG";
    constexpr uint32_t kInBody = 6, kWhitespace = 4, kCharacter = 5;
    for (size_t length = 0; length <= plain.size(); ++length) {
        for (const Stop& stop : stops) {
            const std::string text = plain.substr(0, length);
            const std::string source = "<p>" + text + stop.source;
            const ParseOutput out = parse(source);
            uint32_t spaces = 0;
            for (const char c : text) spaces += c == ' ' ? 1u : 0u;
            const uint32_t whitespace = spaces + stop.whitespace;
            const uint32_t characters =
                static_cast<uint32_t>(text.size()) - spaces + stop.characters;
            SCOPED_TRACE(source);
            EXPECT_EQ(out.statistics[kInBody * 9 + kWhitespace], whitespace);
            EXPECT_EQ(out.statistics[kInBody * 9 + kCharacter],
                      characters + (stop.source[0] == '<' ? 1u : 0u));
            const ElementData& p = as_element(out.nodes, elements_with_tag(out, tag::kP).at(0));
            const std::string expected = text + stop.text;
            if (expected.empty()) {
                EXPECT_TRUE(p.children.empty() ||
                            out.nodes[p.children[0]].node_type != NodeType::Text);
                continue;
            }
            ASSERT_FALSE(p.children.empty());
            EXPECT_EQ(as_text(out.nodes, p.children[0]).text, expected);
        }
    }
}

// ---- Tree shapes ----

struct ShapeCase {
    std::string source;
    std::string tree;
};

class ShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTest, BuildsTheTree) {
    const ShapeCase& c = GetParam();
    EXPECT_EQ(dump_tree(c.source, parse(c.source)), c.tree) << c.source;
}

INSTANTIATE_TEST_SUITE_P(
    TreeConstruction, ShapeTest,
    testing::Values(
        // The adoption agency: the p takes a clone of the a.
        ShapeCase{"<a><p>x</a>y",
                  "| <html>\n|   <head>\n|   <body>\n|     <a>\n|     <p>\n|       <a>\n|         "
                  "\"x\"\n|       \"y\"\n"},
        // Unknown tags share one number: the end tag must name the element.
        ShapeCase{"<x-a>1</x-b>2</x-a>3",
                  "| <html>\n|   <head>\n|   <body>\n|     <x-a>\n|       \"12\"\n|     \"3\"\n"},
        ShapeCase{"<X-A><x-b>1</x-a>2",
                  "| <html>\n|   <head>\n|   <body>\n|     <x-a>\n|       <x-b>\n|         "
                  "\"1\"\n|     \"2\"\n"},
        // Each start tag has the attributes written in it and no others, the
        // second html tag's new ones going to the html element.
        ShapeCase{"<a x=1 y=2 z=3><b><i q=4></i><html w=5 x=6><s></s><u r=7>",
                  "| <html>\n|   w=\"5\"\n|   x=\"6\"\n|   <head>\n|   <body>\n|     <a>\n|   "
                  "    x=\"1\"\n|       y=\"2\"\n|       z=\"3\"\n|       <b>\n|         <i>\n|"
                  "           q=\"4\"\n|         <s>\n|         <u>\n|           r=\"7\"\n"},
        // Three entries of equal formatting elements are reopened, not five.
        ShapeCase{
            "<p><b><b><b><b><b></p>x",
            "| <html>\n|   <head>\n|   <body>\n|     <p>\n|       <b>\n|         <b>\n|           "
            "<b>\n|             "
            "<b>\n|               <b>\n|     <b>\n|       <b>\n|         <b>\n|           \"x\"\n"},
        ShapeCase{"<p><b id=1><b id=2><b id=3><b id=4></p>x",
                  "| <html>\n|   <head>\n|   <body>\n|     <p>\n|       <b>\n|         id=\"1\"\n| "
                  "        <b>\n|           "
                  "id=\"2\"\n|           <b>\n|             id=\"3\"\n|             <b>\n|         "
                  "      id=\"4\"\n|     "
                  "<b>\n|       id=\"1\"\n|       <b>\n|         id=\"2\"\n|         <b>\n|        "
                  "   id=\"3\"\n|           "
                  "<b>\n|             id=\"4\"\n|             \"x\"\n"},
        // The second html start tag opens the head at once; the space after
        // it goes into the head.
        ShapeCase{"<html><html lang=en> <title>t</title>",
                  "| <html>\n|   lang=\"en\"\n|   <head>\n|     \" \"\n|     <title>\n|       "
                  "\"t\"\n|   <body>\n"},
        // An li passes main, which is not special, and closes the open li.
        ShapeCase{"<ul><li><main><li>",
                  "| <html>\n|   <head>\n|   <body>\n|     <ul>\n|       <li>\n|         <main>\n| "
                  "      <li>\n"},
        // A table in quirks mode does not close an open p.
        ShapeCase{"<p><table>", "| <html>\n|   <head>\n|   <body>\n|     <p>\n|       <table>\n"},
        ShapeCase{
            "<!DOCTYPE html><p><table>",
            "| <!DOCTYPE html>\n| <html>\n|   <head>\n|   <body>\n|     <p>\n|     <table>\n"},
        // Text in a table is foster-parented; space-only text stays.
        ShapeCase{"<table>x<tr> </tr></table>",
                  "| <html>\n|   <head>\n|   <body>\n|     \"x\"\n|     <table>\n|       "
                  "<tbody>\n|         <tr>\n|           "
                  "\" \"\n"},
        ShapeCase{"<isindex/>x<isindex>y",
                  "| <html>\n|   <head>\n|   <body>\n|     <isindex>\n|     \"x\"\n|     "
                  "<isindex>\n|       \"y\"\n"},
        ShapeCase{"<select><hr><option>a",
                  "| <html>\n|   <head>\n|   <body>\n|     <select>\n|       <hr>\n|       "
                  "<option>\n|         \"a\"\n"},
        ShapeCase{"<template><td>x</template>",
                  "| <html>\n|   <head>\n|     <template>\n|       content\n|         <td>\n|      "
                  "     \"x\"\n|   <body>\n"},
        // A select in a cell or a caption is in select in table: a table tag
        // closes it.
        ShapeCase{"<table><tr><td><select><td>x",
                  "| <html>\n|   <head>\n|   <body>\n|     <table>\n|       <tbody>\n|         "
                  "<tr>\n|           "
                  "<td>\n|             <select>\n|           <td>\n|             \"x\"\n"},
        ShapeCase{"<table><caption><select><tr>",
                  "| <html>\n|   <head>\n|   <body>\n|     <table>\n|       <caption>\n|         "
                  "<select>\n|       "
                  "<tbody>\n|         <tr>\n"},
        // The br made for </br> ends the chance of a frameset.
        ShapeCase{"</br><frameset>", "| <html>\n|   <head>\n|   <body>\n|     <br>\n"},
        ShapeCase{"<frameset><frame></frameset>",
                  "| <html>\n|   <head>\n|   <frameset>\n|     <frame>\n"},
        // Foreign content.
        ShapeCase{"<svg><g></g></svg><svg><p>",
                  "| <html>\n|   <head>\n|   <body>\n|     <svg svg>\n|       <svg g>\n|     <svg "
                  "svg>\n|     <p>\n"},
        ShapeCase{"<svg><font color=red><svg><font x=1>",
                  "| <html>\n|   <head>\n|   <body>\n|     <svg svg>\n|     <font>\n|       "
                  "color=\"red\"\n|       <svg "
                  "svg>\n|         <svg font>\n|           x=\"1\"\n"},
        ShapeCase{"<svg viewbox=1><a xlink:href=u>",
                  "| <html>\n|   <head>\n|   <body>\n|     <svg svg>\n|       viewBox=\"1\"\n|     "
                  "  <svg a>\n|         "
                  "xlink href=\"u\"\n"},
        ShapeCase{"<math><mi><b></b><mglyph>",
                  "| <html>\n|   <head>\n|   <body>\n|     <math math>\n|       <math mi>\n|       "
                  "  <b>\n|         <math "
                  "mglyph>\n"},
        ShapeCase{"<math><annotation-xml encoding=TEXT/HTML><div>",
                  "| <html>\n|   <head>\n|   <body>\n|     <math math>\n|       <math "
                  "annotation-xml>\n|         "
                  "encoding=\"TEXT/HTML\"\n|         <div>\n"},
        ShapeCase{"<math><annotation-xml><div>",
                  "| <html>\n|   <head>\n|   <body>\n|     <math math>\n|       <math "
                  "annotation-xml>\n|     <div>\n"},
        ShapeCase{"<svg><linearGradient></LINEARGRADIENT>x",
                  "| <html>\n|   <head>\n|   <body>\n|     <svg svg>\n|       <svg "
                  "linearGradient>\n|       \"x\"\n"},
        // SVG names take their camel case whatever the case written; MathML
        // and other SVG names are lower-cased.
        ShapeCase{"<svg><foreignObject><SVG><ALTGLYPH/><lineargradient/><Rect/></svg></"
                  "svg><MATH><Semantics>",
                  "| <html>\n|   <head>\n|   <body>\n|     <svg svg>\n|       <svg "
                  "foreignObject>\n|         <svg "
                  "svg>\n|           <svg altGlyph>\n|           <svg linearGradient>\n|           "
                  "<svg rect>\n|     "
                  "<math math>\n|       <math semantics>\n"},
        ShapeCase{"<svg><clipPath><FeGaussianBlur></fegaussianblur></CLIPPATH>x",
                  "| <html>\n|   <head>\n|   <body>\n|     <svg svg>\n|       <svg clipPath>\n|    "
                  "     <svg "
                  "feGaussianBlur>\n|       \"x\"\n"},
        // Space after the head stays outside it even when a head tag reopens
        // the head.
        ShapeCase{"<head></head> <meta>x",
                  "| <html>\n|   <head>\n|     <meta>\n|   \" \"\n|   <body>\n|     \"x\"\n"},
        // Text that lands beside earlier text joins it.
        ShapeCase{"x<table>x", "| <html>\n|   <head>\n|   <body>\n|     \"xx\"\n|     <table>\n"},
        ShapeCase{"<table>a<tr>b</table>",
                  "| <html>\n|   <head>\n|   <body>\n|     \"ab\"\n|     <table>\n|       "
                  "<tbody>\n|         <tr>\n"},
        ShapeCase{"<p>a</x>b", "| <html>\n|   <head>\n|   <body>\n|     <p>\n|       \"ab\"\n"}));

TEST(TreeConstruction, ParseFlagsOfMadeElements) {
    {
        const ParseOutput out = parse("x");
        for (uint32_t t : {tag::kHtml, tag::kHead, tag::kBody}) {
            const uint32_t n = elements_with_tag(out, t).at(0);
            EXPECT_EQ(out.nodes[n].parse_flags & (kParseFlagCreatedByParser | kParseFlagImplied),
                      kParseFlagCreatedByParser | kParseFlagImplied)
                << t;
        }
        EXPECT_EQ(as_document(out.nodes, 0).quirks_mode, kQuirks);
    }
    {
        const ParseOutput out = parse("</br></p>");
        const uint32_t br = elements_with_tag(out, tag::kBr).at(0);
        const uint32_t p = elements_with_tag(out, tag::kP).at(0);
        EXPECT_EQ(out.nodes[br].parse_flags & 17u, 17u);
        EXPECT_EQ(out.nodes[p].parse_flags & 17u, 17u);
    }
    {
        const ParseOutput out = parse("<!DOCTYPE html><image src=a>");
        const uint32_t img = elements_with_tag(out, 71).at(0);
        EXPECT_NE(out.nodes[img].parse_flags & kParseFlagFromImage, 0u);
        EXPECT_EQ(errors_of_kind(out, kErrorTreeConstruction), 1u);
    }
    {
        // The adoption agency's clones and moves.
        const ParseOutput out = parse("<a><p>x</a>");
        const std::vector<uint32_t> as = elements_with_tag(out, tag::kA);
        ASSERT_EQ(as.size(), 2u);
        EXPECT_NE(out.nodes[as[0]].parse_flags & kParseFlagEndTagImplied, 0u);
        EXPECT_EQ(
            out.nodes[as[1]].parse_flags & (kParseFlagCreatedByParser | kParseFlagAdoptionClone),
            kParseFlagCreatedByParser | kParseFlagAdoptionClone);
        const uint32_t p = elements_with_tag(out, tag::kP).at(0);
        EXPECT_NE(out.nodes[p].parse_flags & kParseFlagAdoptionMoved, 0u);
    }
}

TEST(TreeConstruction, TextRunsBecomeOneNode) {
    const std::string source = "<p>ab<!--c-->d";
    const ParseOutput out = parse(source);
    const ElementData& p = as_element(out.nodes, elements_with_tag(out, tag::kP).at(0));
    ASSERT_EQ(p.children.size(), 3u);
    EXPECT_EQ(as_text(out.nodes, p.children[0]).text, "ab");
    EXPECT_EQ(source_text(source, as_text(out.nodes, p.children[0]).text_span), "ab");
    EXPECT_EQ(out.nodes[p.children[1]].node_type, NodeType::Comment);
    EXPECT_EQ(as_text(out.nodes, p.children[2]).text, "d");
    // Whitespace-only runs keep the whitespace type.
    const ParseOutput ws = parse("<p> \n<b>");
    const ElementData& wp = as_element(ws.nodes, elements_with_tag(ws, tag::kP).at(0));
    EXPECT_EQ(ws.nodes[wp.children.at(0)].node_type, NodeType::Whitespace);
}

TEST(TreeConstruction, ArenaLinksStayConsistent) {
    // Moves of the adoption agency, foster parenting and frameset removal.
    for (const char* source : {"<a><p>x</a>y", "<table><b>x<tr>y</table>z", "<b><i><u><div>q</b>r",
                               "<body><frameset>", "<table><a>1<td>2</a>3</table>"}) {
        const ParseOutput out = parse(source);
        for (uint32_t i = 0; i < out.nodes.size(); ++i) {
            const ParseNode& n = out.nodes[i];
            if (!n.parent) continue;
            const ParseNode& parent = out.nodes[*n.parent];
            const NodeList& siblings = *n.parent == 0 ? as_document(out.nodes, 0).children
                                                      : as_element(out.nodes, *n.parent).children;
            ASSERT_LT(n.index_in_parent, siblings.size()) << source;
            EXPECT_EQ(siblings[n.index_in_parent], i) << source;
            (void)parent;
        }
    }
}

// ---- Document mode ----

struct ModeCase {
    std::optional<std::string> name;
    std::optional<std::string> public_id;
    std::optional<std::string> system_id;
    uint8_t force_quirks;
    uint32_t mode;
    bool accepted;
};

class DocumentModeTest : public testing::TestWithParam<ModeCase> {};

TEST_P(DocumentModeTest, ModeAndCheck) {
    const ModeCase& c = GetParam();
    DoctypeData d;
    d.name = c.name;
    d.public_identifier = c.public_id;
    d.system_identifier = c.system_id;
    d.has_public_identifier = c.public_id ? 1 : 0;
    d.has_system_identifier = c.system_id ? 1 : 0;
    d.force_quirks = c.force_quirks;
    EXPECT_EQ(compute_document_mode(d), c.mode);
    EXPECT_EQ(check_doctype(d), c.accepted);
}

const std::string kHtml401T = "-//W3C//DTD HTML 4.01 Transitional//EN";

INSTANTIATE_TEST_SUITE_P(
    TreeConstruction, DocumentModeTest,
    testing::Values(
        ModeCase{"html", std::nullopt, std::nullopt, 0, kNoQuirks, true},
        ModeCase{"html", std::nullopt, "about:legacy-compat", 0, kNoQuirks, true},
        ModeCase{"html", std::nullopt, std::nullopt, 1, kQuirks, true},
        ModeCase{"svg", std::nullopt, std::nullopt, 0, kQuirks, false},
        ModeCase{"html", kHtml401T, std::nullopt, 0, kQuirks, false},
        ModeCase{"html", kHtml401T, "http://www.w3.org/TR/html4/loose.dtd", 0, kLimitedQuirks,
                 false},
        ModeCase{"html", "-//W3C//DTD XHTML 1.0 Transitional//EN", "x", 0, kLimitedQuirks, false},
        // a quirks prefix with a language suffix, in any letter case
        ModeCase{"html", "-//IETF//DTD HTML 2.0//EN", std::nullopt, 0, kQuirks, false},
        ModeCase{"html", "-//ietf//dtd html 2.0//en", std::nullopt, 0, kQuirks, false},
        // the whole-identifier matches ignore ASCII letter case too
        ModeCase{"html", "HTML", std::nullopt, 0, kQuirks, false},
        ModeCase{"html", "html", std::nullopt, 0, kQuirks, false},
        ModeCase{"html", "-/w3c/dtd html 4.0 transitional/en", std::nullopt, 0, kQuirks, false},
        ModeCase{"html", "htmlx", std::nullopt, 0, kNoQuirks, false},
        ModeCase{"html", std::nullopt, "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd",
                 0, kQuirks, false},
        ModeCase{"html", std::nullopt, "HTTP://www.ibm.com/data/dtd/v11/IBMXHTML1-transitional.dtd",
                 0, kQuirks, false},
        ModeCase{"html", std::nullopt,
                 "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd2", 0, kNoQuirks,
                 false},
        ModeCase{"html", "-//W3C//DTD XHTML 1.0 Strict//EN",
                 "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd", 0, kNoQuirks, true},
        ModeCase{"html", "-//W3C//DTD XHTML 1.0 Strict//EN", std::nullopt, 0, kNoQuirks, false},
        ModeCase{"html", "-//W3C//DTD HTML 4.01//EN", std::nullopt, 0, kNoQuirks, true}));

TEST(TreeConstruction, DoctypeIsStoredOnTheDocument) {
    const ParseOutput out =
        parse("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><p>");
    const DocumentData& d = as_document(out.nodes, 0);
    EXPECT_EQ(d.has_doctype, 1);
    EXPECT_EQ(*d.doctype_name, "html");
    EXPECT_EQ(*d.public_identifier, "-//W3C//DTD HTML 4.01 Transitional//EN");
    EXPECT_EQ(*d.system_identifier, "");
    EXPECT_EQ(d.quirks_mode, kQuirks);
    EXPECT_EQ(errors_of_kind(out, kErrorTreeConstruction),
              1u);  // the DOCTYPE is not an accepted one
}

// The document's DOCTYPE strings live apart from the node: a copied tree and
// a tree copied over another must own strings of their own.
TEST(TreeConstruction, CopiedTreesKeepTheirOwnDoctype) {
    std::optional<ParseOutput> original =
        parse("<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"svg11.dtd\"><p>");
    ParseOutput copy = *original;
    ParseOutput assigned = parse("<!DOCTYPE html><p>");
    assigned = copy;
    original.reset();
    copy = parse("<p>");
    const DocumentData& kept = as_document(assigned.nodes, 0);
    EXPECT_EQ(*kept.doctype_name, "svg");
    EXPECT_EQ(*kept.public_identifier, "-//W3C//DTD SVG 1.1//EN");
    EXPECT_EQ(*kept.system_identifier, "svg11.dtd");
    const DocumentData& replaced = as_document(copy.nodes, 0);
    EXPECT_EQ(replaced.has_doctype, 0);
    EXPECT_EQ(*replaced.doctype_name, "");
}

}  // namespace
}  // namespace vireolay::html_parser
