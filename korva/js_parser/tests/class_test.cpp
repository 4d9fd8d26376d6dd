// Classes, their elements, decorators and modifier lists.
#include <gtest/gtest.h>

#include "korva/js_parser/tests/parse_fixture.h"

namespace korva::js_parser {
namespace {

using testing::module_source;
using testing::Parsed;
using namespace js_ast;

// The class of a program whose first statement declares one.
const Class& first_class(const Parsed& p) {
    // ASSERT_EQ needs a function returning void, so a wrong tag is recorded with EXPECT_EQ and the
    // function still returns. The reference leads into the parsed tree, so keep the Parsed alive
    // while using it.
    const Statement s = p.result.program.body[0];
    EXPECT_EQ(s.tag, StatementTag::ClassDeclaration);
    return *s.as<Class>();
}

// The index counts class elements in source order, whatever their kind. The caller has to know the
// kind of the element and choose the matching as<>, or check the tag first.
ClassElement element(const Parsed& p, uint32_t i) {
    return first_class(p).body->body[i];
}

// A property key holds either a name or an expression, so its raw tag is compared with values from
// two enums, PropertyNameTag and ExpressionTag, each cast to the same byte type. Keys of other
// kinds, such as numbers or computed names, give "?", which makes a comparison with a real name
// fail visibly.
std::string_view key_name(PropertyName key) {
    if (key.tag == static_cast<uint8_t>(PropertyNameTag::StaticIdentifier))
        return key.as<IdentifierName>()->name.view();
    if (key.tag == static_cast<uint8_t>(PropertyNameTag::PrivateIdentifier))
        return key.as<PrivateIdentifier>()->name.view();
    if (key.tag == static_cast<uint8_t>(ExpressionTag::StringLiteral))
        return key.as<StringLiteral>()->value.view();
    return "?";
}

// Labels store an offset and a length, whereas spans in the tree store a start and an end. The
// word `private` at 17 is {17, 7} as a label but would be {17, 24} as a span.
struct Label {
    uint32_t offset;
    uint32_t length;
};
Label first_label(const JsDiagnostic& d) {
    // A diagnostic may have no label list or an empty one. The largest uint32_t value stands for
    // that, so a test expecting a real offset fails with a clear mismatch instead of reading a
    // label that is not there.
    if (!d.labels() || d.labels()->empty()) return {~0u, ~0u};
    return {(*d.labels())[0].offset, (*d.labels())[0].length};
}

// --- programs that parse ----------------------------------------------------------------

class ValidClass : public ::testing::TestWithParam<const char*> {};

// Checks only that nothing was reported; the shape of the tree is left to the ClassTree tests. The
// source text is printed on failure because the generated test names carry just an index.
TEST_P(ValidClass, ParsesWithoutErrors) {
    Parsed p(GetParam());
    EXPECT_TRUE(p.clean()) << GetParam() << ": " << p.first_message();
}

// Several entries sit right beside an error in the tables below. `static constructor() {}` is an
// ordinary method, and `accessor constructor = 1` passes while the same field with a quoted name
// is reported. `arguments0` and `await0` merely begin with a special word, so they must be read as
// plain names.
INSTANTIATE_TEST_SUITE_P(
    Classes, ValidClass,
    ::testing::Values(
        "class A {}", "class A extends B {}", "class A extends B.c(d)[e] {}",
        "class A extends (B, C) {}", "(class {})", "(class A extends B { m() {} })",
        "x = class extends B {};", "class A { ; ; m() {} ; }",
        "class A { constructor() {} m() {} static s() {} }", "class A { 'constructor'() {} }",
        "class A { static constructor() {} }",
        "class A { get x() { return 1 } set x(v) {} static get y() {} static set y(v) {} }",
        "class A { get() {} set() {} static() {} async() {} get\nx() {} }",
        "class A { *g() { yield 1 } async a() { await 1 } async *ag() {} }",
        "class A { [k] = 1; [k]() {} get [k]() {} 'str' = 2; 3 = 4; 5n() {} }",
        "class A { #x; #y = 1; #m() {} get #g() {} static #s; has(o) { return #x in o } }",
        "class A { x; y = 1; static z = 2; static {} static { let a; } }", "class A { static\n{} }",
        "class A { accessor x; accessor y = 1; static accessor z; accessor #p; accessor [k]; }",
        "class A { accessor\nx }", "class A { static static() {} static async *m() {} }",
        "class A { x = 1\n y = 2\n }", "class A { x = this.y; y = () => arguments0; }",
        "class A { 'prototype' = 1; prototype() {} }", "class A { accessor constructor = 1 }",
        "class A { async\nfoo() {} }", "class A { set x(a = 1) {} }",
        "class A { static async\nm() {} }", "@dec class A {}",
        "@a @b.c @d() @(e) @f.g(h) class A {}",
        "class A { @dec m() {} @dec static x = 1; @dec accessor y; @dec get z() {} @dec #p() {} }",
        "(@dec class {})", "function* g() { class A extends (yield) { [yield] = 1 } }",
        "async function f() { class A { [await x]() {} } }", "class A { static { var await0; } }",
        "class A { declare readonly x = 1; declare y; static declare prototype; }"));

// A plain test because these sources need module_source(), which the parameterized test does not
// pass. Decorators may stand before `export` or after it, and the list holds both forms for named
// and default exports, but not the two at once.
TEST(ValidClass, ModuleClassesAndDecoratedExports) {
    for (const char* text :
         {"export class A {}", "export default class {}", "export default class A extends B {}",
          "@dec export class A {}", "export @dec class A {}", "@dec export default class {}",
          "export default @dec class {}"}) {
        Parsed p(text, module_source());
        EXPECT_TRUE(p.clean()) << text << ": " << p.first_message();
    }
}

// --- programs with errors ---------------------------------------------------------------

struct ClassInvalidCase {
    const char* source;
    // Compared as the whole text, so a changed quote or full stop in a message fails the case.
    const char* message;  // the first reported error
    // True when the parser gave up at this error, false when it recorded the error and went on. It
    // is compared with result.aborted, so turning a recoverable error into a fatal one fails a
    // case even if the text stays the same.
    bool fatal;
};

class InvalidClass : public ::testing::TestWithParam<ClassInvalidCase> {};

// Looks at the first message alone. A source may cause more: `declare m() {}` also breaks the rule
// on bodies in ambient contexts, which ModifierReportsComeInSourceOrder checks in full.
TEST_P(InvalidClass, ReportsItsMessage) {
    Parsed p(GetParam().source);
    EXPECT_EQ(p.first_message(), GetParam().message) << GetParam().source;
    EXPECT_EQ(p.result.aborted, GetParam().fatal) << GetParam().source;
}

// Each entry has fatal set to false: a bad modifier is reported and parsing goes on. The pair with
// `declare` and `export` shows which check speaks first. In `declare export x` the wrong order is
// the first report; in `export declare x` the order is right, so the first report is that a class
// element cannot have `export`.
INSTANTIATE_TEST_SUITE_P(
    Modifiers, InvalidClass,
    ::testing::Values(
        ClassInvalidCase{"class A { static public x }",
                         "'public' modifier must precede 'static' modifier.", false},
        ClassInvalidCase{"class A { public private x }", "Accessibility modifier already seen.",
                         false},
        ClassInvalidCase{"class A { public public x }", "Accessibility modifier already seen.",
                         false},
        ClassInvalidCase{"class A { async async x() {} }", "'async' modifier already seen.", false},
        ClassInvalidCase{"class A { readonly readonly x }", "'readonly' modifier already seen.",
                         false},
        ClassInvalidCase{"class A { accessor static x }",
                         "'static' modifier must precede 'accessor' modifier.", false},
        ClassInvalidCase{"class A { override abstract x }",
                         "'abstract' modifier must precede 'override' modifier.", false},
        ClassInvalidCase{"class A { declare export x }",
                         "'export' modifier must precede 'declare' modifier.", false},
        ClassInvalidCase{"class A { export declare x }",
                         "'export' modifier cannot appear on class elements of this kind.", false},
        ClassInvalidCase{"@dec static class A {}", "'static' modifier cannot be used here.", false},
        ClassInvalidCase{"class A { const x = 1 }",
                         "A class member cannot have the 'const' keyword.", false},
        ClassInvalidCase{
            "class A { in x }",
            "'in' modifier can only appear on a type parameter of a class, interface or "
            "type alias.",
            false},
        ClassInvalidCase{
            "class A { out m() {} }",
            "'out' modifier can only appear on a type parameter of a class, interface or "
            "type alias.",
            false},
        ClassInvalidCase{"class A { export x }",
                         "'export' modifier cannot appear on class elements of this kind.", false},
        ClassInvalidCase{"class A { declare m() {} }",
                         "'declare' modifier cannot appear on class elements of this kind.", false},
        ClassInvalidCase{
            "class A { readonly m() {} }",
            "'readonly' modifier can only appear on a property declaration or index signature.",
            false},
        ClassInvalidCase{"class A { async get x() {} }", "'async' modifier cannot be used here.",
                         false},
        ClassInvalidCase{"class A { declare get x() {} }",
                         "'declare' modifier cannot be used here.", false},
        ClassInvalidCase{"class A { accessor readonly x }",
                         "'accessor' modifier cannot be used with 'readonly' modifier.", false},
        ClassInvalidCase{"class A { async accessor x }",
                         "'accessor' modifier cannot be used with 'async' modifier.", false},
        ClassInvalidCase{"class A { public static {} }", "Modifiers cannot appear here.", false},
        ClassInvalidCase{"class A { @dec static {} }", "Decorators are not valid here.", false},
        ClassInvalidCase{"class A { declare constructor() {} }",
                         "'declare' modifier cannot appear on a constructor declaration.", false},
        ClassInvalidCase{"function f(public x) {}",
                         "Parameter modifiers can only be used in TypeScript files.", false},
        ClassInvalidCase{"function f(@dec x) {}", "Decorators are not valid here.", false}));

// The fatal entries are those where a needed token or body is missing or the next token cannot
// start an element. `constructor = 1` is one, because the bare name commits the parser to a method
// and it then wants `(`. With a quoted name or with `static` in front the same text is read as a
// field, reported, and passed over.
INSTANTIATE_TEST_SUITE_P(
    Elements, InvalidClass,
    ::testing::Values(
        ClassInvalidCase{"class A { x = 1 y = 2 }", "Expected `;` but found `Identifier`", true},
        ClassInvalidCase{
            "class A { accessor x = 1 y }",
            "Expected a semicolon or an implicit semicolon after a statement, but found none",
            true},
        ClassInvalidCase{"class A { constructor = 1 }", "Expected `(` but found `=`", true},
        ClassInvalidCase{"class A { \"constructor\" = 1 }",
                         "Classes can't have a field named 'constructor'", false},
        ClassInvalidCase{"class A { static constructor = 1 }",
                         "Classes can't have a field named 'constructor'", false},
        ClassInvalidCase{"class A { accessor \"constructor\" = 1 }",
                         "Classes may not have a field named 'constructor'", false},
        ClassInvalidCase{"class A { #constructor() {} }",
                         "Classes can't have an element named '#constructor'", false},
        ClassInvalidCase{"class A { static prototype() {} }",
                         "Classes may not have a static property named 'prototype'", false},
        ClassInvalidCase{"class A { static prototype = 1 }",
                         "Classes may not have a static property named 'prototype'", false},
        ClassInvalidCase{"class A { static 'prototype' = 1 }",
                         "Classes may not have a static property named 'prototype'", false},
        ClassInvalidCase{"class A { get constructor() {} }",
                         "Constructor can't have get/set modifier", false},
        ClassInvalidCase{"class A { async constructor() {} }",
                         "Constructor can't be an async method", false},
        ClassInvalidCase{"class A { *constructor() {} }", "Constructor can't be a generator",
                         false},
        ClassInvalidCase{"class A { get x(a) {} }",
                         "A 'get' accessor must not have any formal parameters.", false},
        ClassInvalidCase{"class A { get x(...a) {} }",
                         "A 'get' accessor must not have any formal parameters.", false},
        ClassInvalidCase{"class A { set x() {} }",
                         "A 'set' accessor must have exactly one parameter.", false},
        ClassInvalidCase{"class A { set x(a, b) {} }",
                         "A 'set' accessor must have exactly one parameter.", false},
        ClassInvalidCase{"class A { set x(...a) {} }",
                         "A 'set' accessor cannot have rest parameter.", false},
        ClassInvalidCase{"class A { x? = 1; y?! }",
                         "A property cannot be both optional and definite.", false},
        ClassInvalidCase{"class A { accessor x? }",
                         "An 'accessor' property cannot be declared optional.", false},
        ClassInvalidCase{"class A { abstract m() {} }",
                         "Method 'm' cannot have an implementation because it is marked abstract.",
                         false},
        ClassInvalidCase{"class A { abstract 'n'() {} }",
                         "Method 'n' cannot have an implementation because it is marked abstract.",
                         false},
        ClassInvalidCase{
            "class A { abstract [a + b]() {} }",
            "Method 'a + b' cannot have an implementation because it is marked abstract.", false},
        ClassInvalidCase{"class A { abstract x = 1 }",
                         "Property 'x' cannot have an initializer because it is marked abstract.",
                         false},
        ClassInvalidCase{
            "class A { abstract get g() {} }",
            "Accessor 'g' cannot have an implementation because it is marked abstract.", false},
        ClassInvalidCase{"class A { declare x = 1 }",
                         "Initializers are not allowed in ambient contexts.", false},
        ClassInvalidCase{"class A { m() }", "Expected function body", true},
        ClassInvalidCase{"class A { + }", "Unexpected token", true},
        ClassInvalidCase{"class A { m() {}", "Expected `}` but found `EOF`", true},
        ClassInvalidCase{"class A", "Expected `{` but found `EOF`", true}));

// A decorator list must lead to a class: before a function or a lone semicolon the parse aborts.
// Mistakes in the heritage clauses are recoverable, as is a class declaration used as the body of
// an `if`.
INSTANTIATE_TEST_SUITE_P(
    Heritage, InvalidClass,
    ::testing::Values(
        ClassInvalidCase{"class A extends B, C {}", "Classes can only extend a single class.",
                         false},
        ClassInvalidCase{"class A extends B extends C {}", "'extends' clause already seen", false},
        ClassInvalidCase{"class A implements I {}",
                         "'implements' clauses can only be used in TypeScript files.", false},
        ClassInvalidCase{"if (x) class A {}", "Invalid class declaration", false},
        ClassInvalidCase{"@dec function f() {}", "Unexpected token", true},
        ClassInvalidCase{"@dec;", "Unexpected token", true},
        ClassInvalidCase{"(@dec function () {})", "Unexpected token", true},
        ClassInvalidCase{"@a?.b class A {}",
                         "Expression must be enclosed in parentheses to be used as a decorator.",
                         false}));

// --- the tree and the spans --------------------------------------------------------------

TEST(ClassTree, NamesSuperClassAndSpans) {
    Parsed p("class A extends B { m() {} }");
    ASSERT_TRUE(p.clean());
    const Class& c = first_class(p);
    EXPECT_TRUE(c.has_id);
    EXPECT_EQ(c.id.name.view(), "A");
    ASSERT_EQ(c.super_class.tag, ExpressionTag::IdentifierReference);
    EXPECT_EQ(c.super_class.as<IdentifierReference>()->name.view(), "B");
    // Spans include the start and exclude the end. The source has 28 characters, so the class is 0
    // to 28, and its body runs from the `{` at 18 to just past the last `}`.
    EXPECT_EQ(c.span, (Span{0, 28}));
    EXPECT_EQ(c.body->span, (Span{18, 28}));
    ASSERT_EQ(c.body->body.size(), 1u);
    const MethodDefinition* m = c.body->body[0].as<MethodDefinition>();
    EXPECT_EQ(m->kind, MethodDefinitionKind::Method);
    EXPECT_EQ(key_name(m->key), "m");
    // The method starts at its key, at 20, and the function it holds starts one character later,
    // so the key belongs to the method alone. Both end at 26, after the `}` of the body.
    EXPECT_EQ(m->span, (Span{20, 26}));
    EXPECT_EQ(m->value->span, (Span{21, 26}));  // from the `(`
}

TEST(ClassTree, DecoratorsStartTheClassSpan) {
    Parsed p("@a.b(c) @d class A { @e x = 1 }");
    ASSERT_TRUE(p.clean()) << p.first_message();
    const Class& c = first_class(p);
    // The `class` keyword is at 11, but the span begins at the first decorator.
    EXPECT_EQ(c.span.start, 0u);
    ASSERT_EQ(c.decorators.size(), 2u);
    // A decorator's span takes in the `@`: `@a.b(c)` is seven characters long, and its expression
    // is the call without the sign.
    EXPECT_EQ(c.decorators[0].span, (Span{0, 7}));
    EXPECT_EQ(c.decorators[0].expression.tag, ExpressionTag::CallExpression);
    EXPECT_EQ(c.decorators[1].span, (Span{8, 10}));
    const PropertyDefinition* x = c.body->body[0].as<PropertyDefinition>();
    ASSERT_EQ(x->decorators.size(), 1u);
    // The element follows the same rule as the class: 21 is the `@` of `@e`, not the `x` at 24.
    EXPECT_EQ(x->span.start, 21u);
    // `[` does not continue a decorator expression: `@d [k]` is a decorator and a computed key.
    Parsed computed("class A { @d [k]() {} }");
    ASSERT_TRUE(computed.clean()) << computed.first_message();
    const MethodDefinition* m = element(computed, 0).as<MethodDefinition>();
    EXPECT_TRUE(m->computed);
    EXPECT_EQ(m->decorators[0].expression.tag, ExpressionTag::IdentifierReference);
}

// Declarations and expressions share the Class node. The tag of the handle that leads to it
// differs, and so does the `type` field inside it, so both are checked.
TEST(ClassTree, ClassExpressionsAreExpressions) {
    Parsed p("x = class Y {};");
    ASSERT_TRUE(p.clean());
    const auto* a =
        p.result.program.body[0].as<ExpressionStatement>()->expression.as<AssignmentExpression>();
    ASSERT_EQ(a->right.tag, ExpressionTag::ClassExpression);
    EXPECT_EQ(a->right.as<Class>()->id.name.view(), "Y");
    EXPECT_EQ(a->right.as<Class>()->type, ClassType::ClassExpression);
    // The temporary Parsed lives until the end of the full expression that compares the two
    // values, which is long enough to read `type`. Storing the reference for a later line would
    // not work.
    EXPECT_EQ(first_class(Parsed("class Z {}")).type, ClassType::ClassDeclaration);
    Parsed anonymous("(class {})");
    // Parentheses are kept as a node of their own, so the path to the class has one step more than
    // in the assignment above.
    const auto* paren = anonymous.result.program.body[0]
                            .as<ExpressionStatement>()
                            ->expression.as<ParenthesizedExpression>();
    ASSERT_EQ(paren->expression.tag, ExpressionTag::ClassExpression);
    // `id` is a member of the node and not a pointer, so it exists for an anonymous class too.
    // Check has_id before using the name.
    EXPECT_FALSE(paren->expression.as<Class>()->has_id);
}

TEST(ClassTree, ElementKindsAndFlags) {
    // Adjacent string literals are joined, so the `static ` that ends one line and the `{}` that
    // begins the next form one static block.
    Parsed p(
        "class A { constructor() {} static m() {} get g() {} set s(v) {} x; static y = 1; static "
        "{} accessor z; "
        "#p = 2; *gen() {} async am() {} }");
    ASSERT_TRUE(p.clean()) << p.first_message();
    const List<ClassElement>& body = first_class(p).body->body;
    // ASSERT stops the test on a wrong count. The loop and the fixed indexes below rely on there
    // being exactly eleven elements, in the order of the source.
    ASSERT_EQ(body.size(), 11u);
    const ClassElementTag tags[] = {
        ClassElementTag::MethodDefinition,   ClassElementTag::MethodDefinition,
        ClassElementTag::MethodDefinition,   ClassElementTag::MethodDefinition,
        ClassElementTag::PropertyDefinition, ClassElementTag::PropertyDefinition,
        ClassElementTag::StaticBlock,        ClassElementTag::AccessorProperty,
        ClassElementTag::PropertyDefinition, ClassElementTag::MethodDefinition,
        ClassElementTag::MethodDefinition};
    for (uint32_t i = 0; i < 11; ++i) EXPECT_EQ(body[i].tag, tags[i]) << i;
    EXPECT_EQ(body[0].as<MethodDefinition>()->kind, MethodDefinitionKind::Constructor);
    EXPECT_TRUE(body[1].as<MethodDefinition>()->static_);
    EXPECT_EQ(body[2].as<MethodDefinition>()->kind, MethodDefinitionKind::Get);
    EXPECT_EQ(body[3].as<MethodDefinition>()->kind, MethodDefinitionKind::Set);
    // A field without an initializer holds an expression tagged Absent, so test the tag before
    // casting the value.
    EXPECT_EQ(body[4].as<PropertyDefinition>()->value.tag, ExpressionTag::Absent);
    EXPECT_TRUE(body[5].as<PropertyDefinition>()->static_);
    EXPECT_EQ(body[5].as<PropertyDefinition>()->value.tag, ExpressionTag::NumericLiteral);
    EXPECT_EQ(body[8].as<PropertyDefinition>()->key.tag,
              static_cast<uint8_t>(PropertyNameTag::PrivateIdentifier));
    // Generator and async are flags of the function the method holds, unlike `static_`, which sits
    // on the method itself.
    EXPECT_TRUE(body[9].as<MethodDefinition>()->value->generator);
    EXPECT_TRUE(body[10].as<MethodDefinition>()->value->async);
}

// The words that modify an element are also legal names, so the parser has to decide from what
// follows. The cases cover a second copy of the word, a line break, an opening brace, a
// parenthesis and an equals sign.
TEST(ClassTree, ModifierWordsThatAreNames) {
    // `static static()`: one modifier, a method named "static".
    Parsed twice("class A { static static() {} }");
    ASSERT_TRUE(twice.clean());
    const MethodDefinition* m = element(twice, 0).as<MethodDefinition>();
    EXPECT_TRUE(m->static_);
    EXPECT_EQ(key_name(m->key), "static");

    // `async` before a line break is a field named "async".
    Parsed async_line("class A { async\n foo() {} }");
    ASSERT_TRUE(async_line.clean());
    // Two elements prove that the line break ended the field. Had `async` been taken as a
    // modifier, there would be a single element, an async method foo.
    ASSERT_EQ(first_class(async_line).body->body.size(), 2u);
    EXPECT_EQ(key_name(element(async_line, 0).as<PropertyDefinition>()->key), "async");
    EXPECT_FALSE(element(async_line, 1).as<MethodDefinition>()->value->async);

    // `static` before a line break still modifies; `{` after it is a static block.
    Parsed static_line("class A { static\n x; static\n{} }");
    ASSERT_TRUE(static_line.clean());
    EXPECT_TRUE(element(static_line, 0).as<PropertyDefinition>()->static_);
    EXPECT_EQ(element(static_line, 1).tag, ClassElementTag::StaticBlock);

    // `get` and `set` followed by `(` are method names.
    Parsed get("class A { get() {} set = 1 }");
    ASSERT_TRUE(get.clean());
    EXPECT_EQ(element(get, 0).as<MethodDefinition>()->kind, MethodDefinitionKind::Method);
    EXPECT_EQ(key_name(element(get, 1).as<PropertyDefinition>()->key), "set");
}

TEST(ClassTree, EscapedWords) {
    // An escaped modifier is reported and still counts; an escaped name is a name.
    Parsed modifier("class A { st\\u0061tic x }");
    EXPECT_EQ(modifier.messages(),
              std::vector<std::string>{"Keywords cannot contain escape characters"});
    EXPECT_TRUE(element(modifier, 0).as<PropertyDefinition>()->static_);
    Parsed names("class A { \\u0061sync() {} \\u0063onstructor() {} }");
    EXPECT_TRUE(names.clean()) << names.first_message();
    // The kind is decided by the decoded name, so a constructor spelled with an escape is still
    // the constructor.
    EXPECT_EQ(element(names, 1).as<MethodDefinition>()->kind, MethodDefinitionKind::Constructor);
    // `from` and `as` are words only the module grammar gives a meaning to, and they follow the
    // same rule as modifiers when escaped.
    for (const char* text : {"export { x } fr\\u006fm 'm'", "import * \\u0061s x from 'm'"})
        EXPECT_EQ(Parsed(text, module_source()).messages(),
                  std::vector<std::string>{"Keywords cannot contain escape characters"})
            << text;
}

TEST(ClassTree, RepeatedAccessibilityKeepsTheStrongest) {
    Parsed p("class A { public private x }");
    ASSERT_EQ(p.messages(), std::vector<std::string>{"Accessibility modifier already seen."});
    const Label l = first_label(p.result.errors[0]);
    // The label covers the second word: `public` takes 10 to 16, and `private` starts at 17 and is
    // seven long.
    EXPECT_EQ(l.offset, 17u);
    EXPECT_EQ(l.length, 7u);
    EXPECT_EQ(p.result.errors[0].code_number(), "1028");
    // The reported word does not replace the one already read: the field stays Public, not
    // Private.
    EXPECT_EQ(element(p, 0).as<PropertyDefinition>()->accessibility, TSAccessibility::Public);
}

TEST(ClassTree, ModifierReportsComeInSourceOrder) {
    // readonly stands before declare: it is reported first though declare's kind is lower.
    // `declare` also makes the element ambient, where a method body is an error.
    Parsed p("class A { readonly declare m() {} }");
    // The extra parentheses around the vector are needed because the preprocessor does not treat
    // braces as grouping, so the commas between the strings would split the macro's arguments.
    ASSERT_EQ(
        p.messages(),
        (std::vector<std::string>{
            "'readonly' modifier can only appear on a property declaration or index signature.",
            "'declare' modifier cannot appear on class elements of this kind.",
            "An implementation cannot be declared in ambient contexts."}));
    // The list fits the element being parsed, here a method: it includes `async` but neither
    // `readonly` nor `declare`, the two words reported.
    EXPECT_EQ(
        p.result.errors[0].help(),
        "Allowed modifiers are: private, protected, public, static, abstract, override, async");
    EXPECT_EQ(first_label(p.result.errors[0]).offset, 10u);

    Parsed order("class A { static public x }");
    ASSERT_EQ(order.result.errors.size(), 1u);
    EXPECT_EQ(order.result.errors[0].code_number(), "1029");
    EXPECT_EQ(first_label(order.result.errors[0]).offset, 17u);
    EXPECT_EQ(first_label(order.result.errors[0]).length, 6u);
    // An ordering error does not drop the modifier; `public` came too late but still sets the
    // accessibility.
    EXPECT_EQ(element(order, 0).as<PropertyDefinition>()->accessibility, TSAccessibility::Public);
}

TEST(ClassTree, HelpsOfModifierAndConstReports) {
    Parsed c("class A { const x = 1 }");
    ASSERT_EQ(c.result.errors.size(), 1u);
    EXPECT_EQ(c.result.errors[0].help(), "Did you mean `readonly`?");
    // Only the word `const` is marked, five characters, and not the whole field.
    EXPECT_EQ(first_label(c.result.errors[0]).length, 5u);
    EXPECT_EQ(first_class(c).body->body.size(), 1u);  // the property is still built

    // `static` belongs to the block here, so `public` is the one misplaced modifier and there is
    // one report.
    Parsed block("class A { public static {} }");
    EXPECT_EQ(block.messages(), std::vector<std::string>{"Modifiers cannot appear here."});

    Parsed accessor("class A { accessor declare async x }");
    EXPECT_EQ(
        accessor.messages(),
        (std::vector<std::string>{"'accessor' modifier cannot be used with 'declare' modifier.",
                                  "'accessor' modifier cannot be used with 'async' modifier."}));
    // Differs from the help for methods above by the missing `async`, which an accessor field may
    // not have.
    EXPECT_EQ(accessor.result.errors[0].help(),
              "Allowed modifiers are: private, protected, public, static, abstract, override");

    // Three modifier words on two parameters give three reports, so the expected list is the same
    // message three times. The parameters allow none of them, which gives the help its wording.
    Parsed params("function f(public readonly x, private y) {}");
    EXPECT_EQ(
        params.messages(),
        (std::vector<std::string>(3, "Parameter modifiers can only be used in TypeScript files.")));
    EXPECT_EQ(params.result.errors[0].help(), "No modifiers are allowed here.");
    EXPECT_EQ(params.result.errors[0].code_number(), "8012");
}

// Object literals read their modifiers with the same reader and checks.
TEST(ClassTree, ObjectLiteralModifiers) {
    // `messages` is the full expected list in order, while `help` belongs to the first error only.
    struct Case {
        const char* source;
        std::vector<std::string> messages;
        const char* help;
    };
    // What is allowed depends on the property. A method may be async, so its help names `async`; a
    // getter or a plain `a: 1` may have no modifier. In `async async m() {}` the word itself is
    // fine, and only its repetition is reported.
    for (const Case& c :
         {Case{"({async a: 1})",
               {"'async' modifier cannot be used here."},
               "No modifiers are allowed here."},
          Case{"({static m() {}})",
               {"'static' modifier cannot be used here."},
               "Only 'async' modifier is allowed here."},
          Case{"({async get x() {}})",
               {"'async' modifier cannot be used here."},
               "No modifiers are allowed here."},
          Case{"({async async m() {}})",
               {"'async' modifier already seen."},
               "Remove the duplicate modifier."},
          Case{"({public static m() {}})",
               {"'public' modifier cannot be used here.", "'static' modifier cannot be used here."},
               "Only 'async' modifier is allowed here."}}) {
        Parsed p(c.source);
        EXPECT_EQ(p.messages(), c.messages) << c.source;
        // The EXPECT above does not stop the test, so an empty error list has to be ruled out
        // before the first entry is read.
        if (!p.result.errors.empty()) {
            EXPECT_EQ(p.result.errors[0].help(), c.help) << c.source;
        }
    }
    Parsed accessor("({async get x() {}})");
    const auto* object = accessor.result.program.body[0]
                             .as<ExpressionStatement>()
                             ->expression.as<ParenthesizedExpression>();
    const auto* property =
        object->expression.as<ObjectExpression>()->properties[0].as<ObjectProperty>();
    // The rejected `async` does not change what the property is: it is still built as a getter.
    EXPECT_EQ(property->kind, PropertyKind::Get);
    Parsed async_method("({async *m() {}})");
    ASSERT_TRUE(async_method.clean());
}

TEST(ClassTree, HeritageErrorsKeepTheFirstBase) {
    Parsed two("class A extends B, C {}");
    ASSERT_EQ(two.messages(), std::vector<std::string>{"Classes can only extend a single class."});
    // The label points at C, the extra class at 19. The base stays B, the first one listed.
    EXPECT_EQ(first_label(two.result.errors[0]).offset, 19u);
    EXPECT_EQ(first_class(two).super_class.as<IdentifierReference>()->name.view(), "B");

    // One source with two separate mistakes: `implements` is not allowed outside TypeScript, and
    // it also stands before `extends`. Each is reported, and B still becomes the super class
    // although its clause came late.
    Parsed late("class A implements I extends B {}");
    ASSERT_EQ(late.messages(), (std::vector<std::string>{
                                   "'implements' clauses can only be used in TypeScript files.",
                                   "'extends' clause must precede 'implements' clause"}));
    const JsDiagnostic& order = late.result.errors[1];
    ASSERT_TRUE(order.labels());
    ASSERT_EQ(order.labels()->size(), 2u);
    // Labels follow the source: `implements` begins at 8 and `extends` at 21.
    EXPECT_EQ((*order.labels())[0].label, "'implements' clause found here");
    EXPECT_EQ((*order.labels())[0].offset, 8u);
    EXPECT_EQ((*order.labels())[1].label, "'extends' clause found here");
    EXPECT_EQ((*order.labels())[1].offset, 21u);
    EXPECT_EQ(first_class(late).super_class.as<IdentifierReference>()->name.view(), "B");
}

// A missing parameter and an extra one share a message, so the help is what tells them apart.
TEST(ClassTree, SetterParameterHelps) {
    EXPECT_EQ(Parsed("class A { set x() {} }").result.errors[0].help(), "Add a parameter here");
    EXPECT_EQ(Parsed("class A { set x(a, b) {} }").result.errors[0].help(),
              "Remove parameters except the first one here");
    // A setter with a rest parameter gets the rest report only.
    EXPECT_EQ(Parsed("class A { set x(a, ...b) {} }").messages(),
              std::vector<std::string>{"A 'set' accessor cannot have rest parameter."});
    // Setters in object literals give the same rest report as those in classes.
    EXPECT_EQ(Parsed("({ set x(...a) {} })").messages(),
              std::vector<std::string>{"A 'set' accessor cannot have rest parameter."});
}

TEST(ClassTree, StaticBlockContext) {
    // `await` is an operator in a static block; `return` and `yield` are not available.
    Parsed await_block("class A { static { await x; } }");
    ASSERT_TRUE(await_block.clean()) << await_block.first_message();
    const StaticBlock* b = element(await_block, 0).as<StaticBlock>();
    // The statements hang directly on the block node, with no function in between.
    ASSERT_EQ(b->body.size(), 1u);
    EXPECT_EQ(b->body[0].as<ExpressionStatement>()->expression.tag, ExpressionTag::AwaitExpression);
    // The enclosing function does not lend its context to the block: `return` is refused although
    // f is around it, and the next check shows the same for `yield` inside the generator g.
    EXPECT_EQ(Parsed("function f() { class A { static { return; } } }").first_message(),
              "A 'return' statement can only be used within a function body.");
    EXPECT_EQ(Parsed("function* g() { class A { static { yield 1; } } }").first_message(),
              "A 'yield' expression is only allowed in a generator body.");
}

TEST(ClassTree, FieldInitializersDropYieldAndAwait) {
    // Inside a generator, `yield` in a field initializer is a plain name again.
    Parsed p("function* g() { class A { x = yield; } }");
    ASSERT_TRUE(p.clean()) << p.first_message();
    // `await` as an operator needs an operand, so `x = await;` can parse only if the word is read
    // as a name. Computed keys keep the outer context: the valid list has `[await x]() {}` inside
    // an async function.
    Parsed a("async function f() { class A { x = await; } }");
    ASSERT_TRUE(a.clean()) << a.first_message();
}

TEST(ClassTree, ModuleClassesDoNotEnterTheRecordFromStaticBlocks) {
    Parsed p("class A { static { import('m'); } }", module_source());
    ASSERT_TRUE(p.clean()) << p.first_message();
    // The import() call is recorded even from within a static block. It is an expression and not
    // an import declaration, so has_module_syntax stays false although the source was parsed as a
    // module.
    EXPECT_EQ(p.result.module_record.dynamic_imports.size(), 1u);
    EXPECT_FALSE(p.result.module_record.has_module_syntax);
}

}  // namespace
}  // namespace korva::js_parser
