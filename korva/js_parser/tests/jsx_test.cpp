// JSX sources, and JSX met in sources that do not have it.
#include <gtest/gtest.h>

#include "korva/js_parser/tests/parse_fixture.h"

namespace korva::js_parser {
namespace {

using testing::Parsed;

// JSX has to be switched on here: a Parsed built without a source type, as in JsxDisabled, reports
// elements as errors.
SourceType jsx_source(Language language = Language::JavaScript) {
    SourceType t;
    t.language = language;
    t.module_kind = ModuleKind::Module;
    t.jsx = 1;
    return t;
}

// Reads the first statement without checking that there is one or that it is an expression
// statement. Callers therefore assert a clean parse first, and their sources begin with an
// expression.
js_ast::Expression only_expression(const Parsed& p) {
    return p.result.program.body[0].as<js_ast::ExpressionStatement>()->expression;
}

class ValidJsx : public ::testing::TestWithParam<const char*> {};

// Each source is parsed twice, as JavaScript and as TypeScript with JSX, because in TypeScript a
// `<` can also open type parameters and must still be read as an element here.
TEST_P(ValidJsx, ParsesCleanly) {
    Parsed p(GetParam(), jsx_source());
    EXPECT_TRUE(p.clean()) << GetParam() << ": " << p.first_message();
    Parsed tsx(GetParam(), jsx_source(Language::TypeScript));
    EXPECT_TRUE(tsx.clean()) << GetParam() << " (tsx): " << tsx.first_message();
}

// Among the less obvious forms are elements and fragments as attribute values without braces, and
// line breaks inside attribute strings. An empty {} is valid as a child, while InvalidJsx shows it
// is an error as an attribute value.
INSTANTIATE_TEST_SUITE_P(
    Elements, ValidJsx,
    ::testing::Values(
        "<a/>;", "<a></a>;", "<a b='c' d=\"e\" f={g} h {...i} j:k='l' m-n='o'></a>;",
        "<a>text {x} {...y} <b/> <></> </a>;", "<>a<b>c</b></>;", "<a.b.c></a.b.c>;",
        "<this.x></this.x>;", "<a:b></a:b>;", "<Foo-bar />;", "<a b=<c/> d=<>e</> />;",
        "<a>{}</a>;", "<a>{/* comment */}</a>;", "<a>line\nbreak</a>;",
        "x = <a>{cond ? <b/> : <c/>}</a>;", "f(<a/>, <b></b>);",
        "<div className=\"x\" onClick={() => go(1)}>{items.map(i => <li key={i}>{i}</li>)}</div>;",
        "<a attr='multi\nline'/>;"));

TEST(JsxSources, ElementNamesHaveTheirKinds) {
    struct Case {
        const char* source;
        js_ast::JSXElementNameTag tag;
    };
    // The first letter decides between a plain tag name and a reference to a variable: div is an
    // Identifier, Foo an IdentifierReference. A hyphen overrides the capital, since Foo-bar cannot
    // name a JavaScript variable, so it is an Identifier again.
    for (const Case& c : {Case{"<div/>", js_ast::JSXElementNameTag::Identifier},
                          Case{"<Foo/>", js_ast::JSXElementNameTag::IdentifierReference},
                          Case{"<Foo-bar/>", js_ast::JSXElementNameTag::Identifier},
                          Case{"<this/>", js_ast::JSXElementNameTag::ThisExpression},
                          Case{"<a:b/>", js_ast::JSXElementNameTag::NamespacedName},
                          Case{"<a.b/>", js_ast::JSXElementNameTag::MemberExpression}}) {
        Parsed p(c.source, jsx_source());
        ASSERT_TRUE(p.clean()) << c.source << ": " << p.first_message();
        const js_ast::Expression& e = only_expression(p);
        // The tag must be asserted before as<JSXElement>() below reads the node as that type.
        ASSERT_EQ(e.tag, js_ast::ExpressionTag::JSXElement) << c.source;
        EXPECT_EQ(e.as<js_ast::JSXElement>()->opening_element->name.tag, c.tag) << c.source;
    }
}

TEST(JsxSources, ChildrenKeepTheirOrderAndText) {
    Parsed p("<a>x{y}<b/>{...z}</a>", jsx_source());
    ASSERT_TRUE(p.clean()) << p.first_message();
    const auto* e = only_expression(p).as<js_ast::JSXElement>();
    // The four children are x, {y}, <b/> and {...z}. The count is asserted first because the lines
    // below index into the list.
    ASSERT_EQ(e->children.size(), 4u);
    EXPECT_EQ(e->children[0].tag, js_ast::JSXChildTag::Text);
    EXPECT_EQ(e->children[0].as<js_ast::JSXText>()->value.view(), "x");
    EXPECT_EQ(e->children[1].tag, js_ast::JSXChildTag::ExpressionContainer);
    EXPECT_EQ(e->children[2].tag, js_ast::JSXChildTag::Element);
    EXPECT_EQ(e->children[3].tag, js_ast::JSXChildTag::SpreadChild);
    ASSERT_NE(e->closing_element, nullptr);
}

TEST(JsxSources, EmptyChildExpressionIsKept) {
    Parsed p("<a>{}</a>", jsx_source());
    ASSERT_TRUE(p.clean());
    const auto* e = only_expression(p).as<js_ast::JSXElement>();
    ASSERT_EQ(e->children.size(), 1u);
    const auto* c = e->children[0].as<js_ast::JSXExpressionContainer>();
    EXPECT_EQ(c->expression.tag, static_cast<uint8_t>(js_ast::JSXExpressionTag::EmptyExpression));
    // The braces are at offsets 3 and 4, so the empty expression is the zero-length span 4-4
    // between them, not the span of the braces.
    EXPECT_EQ(c->expression.empty.span.start, 4u);
    EXPECT_EQ(c->expression.empty.span.end, 4u);
}

// In TypeScript with JSX a bare <T> would read as an opening tag. The comma in <T,> or the word
// extends marks type parameters instead, and <div> with neither stays an element.
TEST(JsxSources, GenericArrowsAndElementsAreTold) {
    Parsed arrow("<T,>(x: T) => x;", jsx_source(Language::TypeScript));
    ASSERT_TRUE(arrow.clean()) << arrow.first_message();
    EXPECT_EQ(only_expression(arrow).tag, js_ast::ExpressionTag::ArrowFunctionExpression);
    Parsed constrained("<T extends U>(x: T) => x;", jsx_source(Language::TypeScript));
    ASSERT_TRUE(constrained.clean()) << constrained.first_message();
    EXPECT_EQ(only_expression(constrained).tag, js_ast::ExpressionTag::ArrowFunctionExpression);
    Parsed element("<div>x</div>;", jsx_source(Language::TypeScript));
    ASSERT_TRUE(element.clean());
    EXPECT_EQ(only_expression(element).tag, js_ast::ExpressionTag::JSXElement);
}

struct InvalidJsxCase {
    const char* source;
    const char* message;
    // Expected value of result.aborted: true where the error ends the parse, false where the
    // parser records it and goes on.
    bool fatal;
};

class InvalidJsx : public ::testing::TestWithParam<InvalidJsxCase> {};

TEST_P(InvalidJsx, ReportsItsMessage) {
    Parsed p(GetParam().source, jsx_source());
    // Only the first message is compared, so further errors after a non-fatal one would not fail
    // the test.
    EXPECT_EQ(p.first_message(), GetParam().message) << GetParam().source;
    EXPECT_EQ(p.result.aborted, GetParam().fatal) << GetParam().source;
}

// Closing mismatches differ by what was opened: an element closed by another name or by </> aborts
// the parse, while a fragment closed by </a> is reported without aborting. The message names the
// opening tag in full, as in 'a.b'.
INSTANTIATE_TEST_SUITE_P(
    Errors, InvalidJsx,
    ::testing::Values(
        InvalidJsxCase{"<a.b-c />", "Identifiers in JSX cannot contain hyphens", true},
        InvalidJsxCase{"<a b={} />",
                       "JSX attributes must only be assigned a non-empty 'expression'.", false},
        InvalidJsxCase{"<a></b>", "Expected corresponding JSX closing tag for 'a'.", true},
        InvalidJsxCase{"<a.b></a.c>", "Expected corresponding JSX closing tag for 'a.b'.", true},
        InvalidJsxCase{"<a></>", "Expected corresponding JSX closing tag for 'a'.", true},
        InvalidJsxCase{"<>x</a>", "Expected corresponding closing tag for JSX fragment.", false},
        InvalidJsxCase{"<a>x > y</a>", "Unexpected token. Did you mean `{'>'}` or `&gt;`?", true},
        InvalidJsxCase{"<a>x } y</a>", "Unexpected token. Did you mean `{'}'}` or `&rbrace;`?",
                       true},
        InvalidJsxCase{"<a>", "Unexpected token", true},
        InvalidJsxCase{"<a b=1 />", "Unexpected token", true}));

TEST(JsxSources, ClosingMismatchLabelsBothNames) {
    Parsed p("<abc></abd>", jsx_source());
    ASSERT_EQ(p.result.errors.size(), 1u);
    ASSERT_TRUE(p.result.errors[0].labels().has_value());
    const auto& labels = *p.result.errors[0].labels();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(*labels[0].label, "Expected `</abc>`");
    // The first label points at the closing name and the second at the opening one. In <abc></abd>
    // the opening name starts at 1, after the `<`, and the closing name at 7, after `</`.
    EXPECT_EQ(labels[0].offset, 7u);
    EXPECT_EQ(*labels[1].label, "Opened here");
    EXPECT_EQ(labels[1].offset, 1u);
}

// Without JSX a `<` that begins an element is reported as JSX over the whole
// element; one that cannot begin an element is an unexpected token.
TEST(JsxDisabled, ElementsAreReportedOverTheirSpan) {
    struct Case {
        const char* source;
        const char* message;
        // Byte offsets of the first label, with end exclusive.
        uint32_t start, end;
    };
    // The first element runs from 4 to 18, its closing tag included. With the mismatched </b> no
    // whole element can be read, so the error falls back to the `<` alone, 4 to 5, just as for `<
    // 1`.
    for (const Case& c : {Case{"x = <a b='c'>d</a>;", "Unexpected JSX expression", 4, 18},
                          Case{"x = <></>;", "Unexpected JSX expression", 4, 9},
                          Case{"x = <a></b>;", "Unexpected token", 4, 5},
                          Case{"x = < 1;", "Unexpected token", 4, 5}}) {
        Parsed p(c.source);
        ASSERT_FALSE(p.result.errors.empty()) << c.source;
        EXPECT_EQ(p.first_message(), c.message) << c.source;
        EXPECT_TRUE(p.result.aborted) << c.source;
        const auto& labels = p.result.errors[0].labels();
        ASSERT_TRUE(labels.has_value() && !labels->empty()) << c.source;
        EXPECT_EQ((*labels)[0].offset, c.start) << c.source;
        EXPECT_EQ((*labels)[0].offset + (*labels)[0].length, c.end) << c.source;
    }
}

// Elements nest without limit in the text, but not on the stack: a deep
// nesting ends with the parser's depth error.
TEST(JsxSources, DeepNestingIsBounded) {
    std::string text;
    // No tag is ever closed, so the depth error has to come before the parser reaches the end of
    // the text and misses the closing tags.
    for (int i = 0; i < 200000; ++i) text += "<a>";
    Parsed p(text, jsx_source());
    ASSERT_FALSE(p.result.errors.empty());
    EXPECT_EQ(p.first_message(), "Nesting is too deep");
}

TEST(JsxSources, LongChildListsParse) {
    std::string text = "<a>";
    // Makes 200000 children side by side, two per round. The depth limit must count nesting only,
    // so a long flat list has to parse without an error.
    for (int i = 0; i < 100000; ++i) text += "<b/>{x}";
    text += "</a>";
    Parsed p(text, jsx_source());
    EXPECT_TRUE(p.clean()) << p.first_message();
}

}  // namespace
}  // namespace korva::js_parser
