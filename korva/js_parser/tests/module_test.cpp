// Import and export declarations, dynamic imports and the module record.
#include <gtest/gtest.h>

#include "korva/js_parser/tests/parse_fixture.h"

namespace korva::js_parser {
namespace {

using testing::module_source;
using testing::Parsed;
using namespace js_ast;

// Leaves the choice between script and module to the parser. After the parse,
// `program.source_type.module_kind` holds the outcome, Module or Script, which is what the Auto
// tests at the end read back.
SourceType auto_source() {
    SourceType t;
    t.module_kind = ModuleKind::Auto;
    return t;
}

// Flattens a diagnostic's labels into strings such as "9+1:Export has already been declared here":
// offset, plus sign, length, then a colon and the text when the label has one. Comparing the whole
// vector therefore checks count, order, position and wording at once.
std::vector<std::string> label_texts(const JsDiagnostic& d) {
    std::vector<std::string> out;
    // A diagnostic may carry no label list, so the result is tested before it is dereferenced; the
    // caller then gets an empty vector.
    if (d.labels())
        for (const LabeledSpan& l : *d.labels())
            out.push_back(std::to_string(l.offset) + "+" + std::to_string(l.length) +
                          (l.label ? ":" + *l.label : ""));
    return out;
}

// Gives one way to read an import or export name whether it was written as a plain name, a
// reference or a string. The result is a string_view, not a copy, so it must be used while the
// characters behind it are still alive; the callers here compare it at once.
std::string_view name_of(const ModuleExportName& n) {
    switch (n.tag) {
        case ModuleExportNameTag::IdentifierName:
            return n.identifier_name.name.view();
        case ModuleExportNameTag::IdentifierReference:
            return n.identifier_reference.name.view();
        case ModuleExportNameTag::StringLiteral:
            return n.string_literal.value.view();
        // Reached for a tag without text, such as the Absent name of `export * from 'm'`, so a
        // comparison against a real name fails instead of reading an inactive variant.
        default:
            return "_";
    }
}

// --- programs that parse ----------------------------------------------------------------

class ValidModule : public ::testing::TestWithParam<const char*> {};

// Each source must do more than parse without errors: it also has to set `has_module_syntax`. A
// new row therefore needs a static import or export at top level. `import('m'); export {};` passes
// because of its second statement, as a dynamic import alone does not set the flag.
TEST_P(ValidModule, ParsesWithoutErrors) {
    Parsed p(GetParam(), module_source());
    EXPECT_TRUE(p.clean()) << GetParam() << ": " << p.first_message();
    EXPECT_TRUE(p.result.module_record.has_module_syntax) << GetParam();
}

// Many rows turn on words that are keywords only by position. `import defer from 'm'` binds a
// default import called `defer`, while `import defer * as ns` is a deferred one, and `import from
// from 'm'` binds `from`. The row with a line break before `x` needs automatic semicolon
// insertion. These cases run as `Imports/ValidModule`, so a filter on `ValidModule.*` selects just
// the plain TESTs below.
INSTANTIATE_TEST_SUITE_P(
    Imports, ValidModule,
    ::testing::Values("import 'm';", "import x from 'm';", "import * as ns from 'm';",
                      "import { a, b as c, 'd' as e, default as f, if as g } from 'm';",
                      "import {} from 'm';", "import { a, } from 'm';",
                      "import x, * as ns from 'm';", "import x, { a } from 'm';",
                      "import x from 'm' with { type: 'json' };",
                      "import x from 'm' with { 'type': 'json', mode: 'x', };",
                      "import x from 'm' with {};", "import x from 'm' assert { type: 'json' };",
                      "import defer * as ns from 'm';", "import source s from 'm';",
                      "import defer from 'm';", "import source from 'm';", "import from from 'm';",
                      "import { from } from 'm'\nx;", "import x from 'm'\n;"));

INSTANTIATE_TEST_SUITE_P(
    Exports, ValidModule,
    ::testing::Values(
        "export var a = 1, [b] = c, { d, e: [f] } = g;", "export let x;", "export const x = 1;",
        "export function f() {}", "export async function f() {}", "export function* g() {}",
        "export class A {}", "export default function () {}", "export default function f() {}",
        "export default async function () {}", "export default function* () {}",
        "export default class {}", "export default 1 + 2;", "export default (function () {});",
        "export default x;", "let a; export { a };",
        "let a; export { a as b, a as 'c d', a as default };", "export { a as b } from 'm';",
        "export { 'a' as b, default, if } from 'm';", "export { default as x } from 'm';",
        "export {};", "export {} from 'm';", "export * from 'm';", "export * as ns from 'm';",
        "export * as 'a b' from 'm';", "export * as default from 'm';",
        "export * from 'm' with { type: 'json' };", "export { let };",
        "export { x as \"\\uD83D\\uDE00\" };", "export { x as '\\u{1F600}' };",
        "import('m'); export {};", "export default class A {}\nA;"));

// Module syntax is accepted by the parser in every kind of source; the
// semantic pass decides where it may stand.
TEST(ValidModule, DynamicImportTakesOptionsAndOneTrailingComma) {
    // A comma may follow the specifier or the options, but just one: `import(a,,)` is a fatal case
    // in the invalid list, as is a third argument.
    for (const char* text : {"import(a);", "import(a,);", "import(a, b);", "import(a, b,);",
                             "import.source(a);", "import.defer(a, { with: {} });"}) {
        // No source type is passed, so these run with the fixture's default rather than as
        // modules; dynamic import does not depend on module code.
        Parsed p(text);
        EXPECT_TRUE(p.clean()) << text << ": " << p.first_message();
    }
    // The phase comes from the word after `import.`. With a single argument the options slot is
    // not null but an expression tagged Absent, so code that walks the node has to test the tag
    // first.
    Parsed phase("import.defer(a);");
    const auto* i =
        phase.result.program.body[0].as<ExpressionStatement>()->expression.as<ImportExpression>();
    EXPECT_EQ(i->phase, ImportPhase::Defer);
    EXPECT_EQ(i->options.tag, ExpressionTag::Absent);
}

// Guards against making the parser reject module syntax by source kind. The record is filled in
// here too, so `has_module_syntax` tells what the text contains, not how the source was
// classified.
TEST(ValidModule, ScriptsParseModuleSyntaxToo) {
    Parsed p("import x from 'm'; export { x };");
    EXPECT_TRUE(p.clean()) << p.first_message();
    EXPECT_TRUE(p.result.module_record.has_module_syntax);
}

// --- programs with errors ---------------------------------------------------------------

struct ModuleInvalidCase {
    // Kept as a plain pointer to a literal, so rows cost nothing to copy and the text outlives
    // every test.
    const char* source;
    const char* message;  // the first reported error
    // Compared with `result.aborted`. False means the parser noted the error and went on to the
    // end; true means it gave up at that point.
    bool fatal;
};

class InvalidModule : public ::testing::TestWithParam<ModuleInvalidCase> {};

// Looks at the first message alone, so a row says nothing about errors that follow it. Checking
// `aborted` as well keeps a recoverable error from turning fatal, or the reverse, without a test
// failing.
TEST_P(InvalidModule, ReportsItsMessage) {
    Parsed p(GetParam().source, module_source());
    EXPECT_EQ(p.first_message(), GetParam().message) << GetParam().source;
    EXPECT_EQ(p.result.aborted, GetParam().fatal) << GetParam().source;
}

// Rows with `false` are errors of meaning, where the statement still has a usable shape: duplicate
// names, misplaced decorators, reserved words as bindings. Rows with `true` are mostly places
// where the next token does not fit the grammar. Near twins differ on purpose: `export { a } from
// 1` reports an unexpected token, while `export { a } from b` reports a missing semicolon. Moving
// a check to another stage can change which message comes first, and with it the expected text.
INSTANTIATE_TEST_SUITE_P(
    Modules, InvalidModule,
    ::testing::Values(
        ModuleInvalidCase{"export { x }; export { x };", "Duplicated export 'x'", false},
        ModuleInvalidCase{"export let x; export { y as x };", "Duplicated export 'x'", false},
        ModuleInvalidCase{"export function f() {} export class f {}", "Duplicated export 'f'",
                          false},
        ModuleInvalidCase{"export * as ns from 'm'; export * as ns from 'n';",
                          "Duplicated export 'ns'", false},
        ModuleInvalidCase{"export default 1; export { y as default };",
                          "A module cannot have multiple default exports.", false},
        ModuleInvalidCase{"export default 1; export default 2;",
                          "A module cannot have multiple default exports.", false},
        ModuleInvalidCase{"export { 'a' as b };",
                          "A string literal cannot be used as an exported binding without `from`",
                          false},
        ModuleInvalidCase{"export { if };",
                          "A reserved word cannot be used as an exported binding without `from`",
                          false},
        ModuleInvalidCase{"export { static as s };",
                          "A reserved word cannot be used as an exported binding without `from`",
                          false},
        ModuleInvalidCase{"export { x as '\\uD83D' };",
                          "An export name cannot include a unicode lone surrogate", false},
        ModuleInvalidCase{"export { x as '\\uDE00\\uD83D' };",
                          "An export name cannot include a unicode lone surrogate", false},
        ModuleInvalidCase{"import { '\\uD800' as x } from 'm';",
                          "An export name cannot include a unicode lone surrogate", false},
        ModuleInvalidCase{"export { a b };", "Expected `,` or `}` but found `Identifier`", true},
        ModuleInvalidCase{"export { a } from 1;", "Unexpected token", true},
        ModuleInvalidCase{
            "export { a } from b;",
            "Expected a semicolon or an implicit semicolon after a statement, but found none",
            true},
        ModuleInvalidCase{
            "export { a } x",
            "Expected a semicolon or an implicit semicolon after a statement, but found none",
            true},
        ModuleInvalidCase{"export * from x;", "Unexpected token", true},
        ModuleInvalidCase{"export * as ns 'm';", "Expected `from` but found `string`", true},
        ModuleInvalidCase{"export import x from 'm';", "Unexpected export.", true},
        ModuleInvalidCase{"export export var x;", "'export' modifier already seen.", false},
        ModuleInvalidCase{"export using x = y;", "Using declarations cannot be exported directly.",
                          true},
        ModuleInvalidCase{"export await using x = y;",
                          "Using declarations cannot be exported directly.", true},
        ModuleInvalidCase{"export 1;", "Unexpected token", true},
        ModuleInvalidCase{"export function () {}", "Expected function name", false},
        ModuleInvalidCase{"@dec export function f() {}", "Decorators are not valid here.", false},
        ModuleInvalidCase{"@dec export { x };", "Decorators are not valid here.", false},
        ModuleInvalidCase{"@dec export * from 'm';", "Decorators are not valid here.", false},
        ModuleInvalidCase{"@dec export default 1;", "Decorators are not valid here.", false},
        ModuleInvalidCase{
            "@a export @b class A {}",
            "Decorators may not appear after 'export' or 'export default' if they also "
            "appear before 'export'.",
            false},
        ModuleInvalidCase{
            "@a export default @b class {}",
            "Decorators may not appear after 'export' or 'export default' if they also "
            "appear before 'export'.",
            false},
        ModuleInvalidCase{"import { a as 'b' } from 'm';", "Identifier expected.", false},
        ModuleInvalidCase{"import { 'a' } from 'm';", "Identifier expected.", false},
        ModuleInvalidCase{"import { if } from 'm';",
                          "Identifier expected. 'if' is a reserved word that cannot be used here.",
                          false},
        ModuleInvalidCase{
            "import { a as true } from 'm';",
            "Identifier expected. 'true' is a reserved word that cannot be used here.", false},
        ModuleInvalidCase{"import x, y from 'm';", "Unexpected token", true},
        ModuleInvalidCase{"import x 'm';", "Expected `from` but found `string`", true},
        ModuleInvalidCase{"import x from y;", "Unexpected token", true},
        ModuleInvalidCase{"import { a b } from 'm';", "Expected `,` or `}` but found `Identifier`",
                          true},
        ModuleInvalidCase{"import * from 'm';", "Expected `as` but found `from`", true},
        ModuleInvalidCase{"import x from 'm' with { type: 1 };",
                          "Only string literals are allowed as module attribute values.", true},
        ModuleInvalidCase{"import x from 'm' with { 1: 'a' };", "Unexpected token", true},
        ModuleInvalidCase{"import x from 'm' with { type: 'json', type: 'json' };",
                          "Identifier `type` has already been declared", false},
        ModuleInvalidCase{"import source * as s from 'm';",
                          "Only a single default import is allowed in a source phase import.",
                          false},
        ModuleInvalidCase{"import source { a } from 'm';",
                          "Only a single default import is allowed in a source phase import.",
                          false},
        ModuleInvalidCase{"import defer x from 'm';",
                          "Default imports are not allowed in a deferred import.", false},
        ModuleInvalidCase{"import defer { a } from 'm';",
                          "Named imports are not allowed in a deferred import.", false},
        ModuleInvalidCase{"import x = require('m');",
                          "'import ... =' can only be used in TypeScript files.", false},
        ModuleInvalidCase{"import x = a.b.c;",
                          "'import ... =' can only be used in TypeScript files.", false},
        ModuleInvalidCase{
            "import x from 'm' y",
            "Expected a semicolon or an implicit semicolon after a statement, but found none",
            true},
        ModuleInvalidCase{"import();", "import() requires a specifier.", true},
        ModuleInvalidCase{
            "import(a, b, c);",
            "Dynamic imports can only accept a module specifier and an optional set of "
            "attributes as arguments",
            true},
        ModuleInvalidCase{
            "import(a b);",
            "Dynamic imports can only accept a module specifier and an optional set of "
            "attributes as arguments",
            true},
        ModuleInvalidCase{"import(a,,);", "Unexpected token", true},
        ModuleInvalidCase{"import(...a);", "Unexpected token", true},
        ModuleInvalidCase{"import.foo;", "The only valid meta property for import is import.meta",
                          true}));

// --- diagnostics in detail --------------------------------------------------------------

TEST(ModuleErrors, DuplicatedExportPointsAtBothExports) {
    // Counting from zero, the first `x` sits at offset 9. The first statement with its semicolon
    // takes 13 characters and a space follows, so the second `x` is 14 further on, at 23, and a
    // third would be at 37.
    Parsed p("export { x }; export { x };", module_source());
    ASSERT_EQ(p.messages(), std::vector<std::string>{"Duplicated export 'x'"});
    // The earlier export is the first label and the repeat the second; swapping them would make
    // the two texts point at the wrong places.
    EXPECT_EQ(label_texts(p.result.errors[0]),
              (std::vector<std::string>{"9+1:Export has already been declared here",
                                        "23+1:It cannot be redeclared here"}));
    // Three exports of one name: two errors, both pointing at the third.
    Parsed three("export { x }; export { x }; export { x };", module_source());
    // Must be an ASSERT, since both entries are indexed below.
    ASSERT_EQ(three.result.errors.size(), 2u);
    EXPECT_EQ(label_texts(three.result.errors[0])[1], "37+1:It cannot be redeclared here");
    EXPECT_EQ(label_texts(three.result.errors[1]),
              (std::vector<std::string>{"23+1:Export has already been declared here",
                                        "37+1:It cannot be redeclared here"}));
}

TEST(ModuleErrors, MultipleDefaultExportsMarkEachDefault) {
    // The two labels differ in what they cover. For `export default 1` it is the exported
    // expression at offset 15, not the word `default` at 7. For the list form it is the whole
    // specifier `y as default`, 12 characters from offset 27.
    Parsed p("export default 1; export { y as default };", module_source());
    ASSERT_EQ(p.messages(),
              std::vector<std::string>{"A module cannot have multiple default exports."});
    EXPECT_EQ(p.result.errors[0].code_number(), "2528");
    // Neither label has text, so the strings end after the length, with no colon part.
    EXPECT_EQ(label_texts(p.result.errors[0]), (std::vector<std::string>{"15+1", "27+12"}));
    // A re-export under the name "default" counts too.
    Parsed re("export default x; export { default } from 'm';", module_source());
    EXPECT_EQ(re.messages(),
              std::vector<std::string>{"A module cannot have multiple default exports."});
}

TEST(ModuleErrors, ExportWithoutFromSuggestsTheFromForm) {
    // The help text is rebuilt from the specifier rather than cut from the source. A name given as
    // a string is put back in double quotes, and an identifier stays bare.
    Parsed s("export { \"a\" as b };", module_source());
    ASSERT_EQ(s.result.errors.size(), 1u);
    EXPECT_EQ(s.result.errors[0].help(),
              "Did you mean `export { \"a\" as b } from 'some-module'`?");
    // The source writes 'x y' in single quotes and the suggestion shows it in double quotes. `if`
    // is reserved and cannot name a local binding, but it is a legal name once `from` is added, so
    // the suggestion keeps it.
    Parsed r("export { if as 'x y' };", module_source());
    ASSERT_EQ(r.result.errors.size(), 1u);
    EXPECT_EQ(r.result.errors[0].help(),
              "Did you mean `export { if as \"x y\" } from 'some-module'`?");
}

TEST(ModuleErrors, DuplicateAttributeKeysPointBackAtTheLatest) {
    // Keys are compared by value, so the bare `type` and the quoted 'type' collide. The first is
    // at offset 25 with length 4; the second starts at 36 and has length 6 because its quotes
    // count.
    Parsed p("import x from 'm' with { type: 'a', 'type': 'b', type: 'c' };", module_source());
    // The parentheses select the vector constructor that takes a count and a value. Three equal
    // keys give two errors, one for each repeat.
    ASSERT_EQ(p.messages(),
              (std::vector<std::string>(2, "Identifier `type` has already been declared")));
    EXPECT_EQ(label_texts(p.result.errors[0]),
              (std::vector<std::string>{"25+4:`type` has already been declared here",
                                        "36+6:It can not be redeclared here"}));
    // The third key is reported against the second, at 36, not against the first, at 25: each
    // repeat takes the place of the key remembered before it.
    EXPECT_EQ(label_texts(p.result.errors[1])[0], "36+6:`type` has already been declared here");
}

// --- the tree ------------------------------------------------------------------------------

TEST(ModuleTree, ImportSpecifierShapes) {
    // An import for side effects and an import with empty braces both have zero specifiers.
    // `has_specifiers` is the one thing that keeps them apart, so an empty list must not be read
    // as a missing one.
    Parsed side("import 'm';", module_source());
    const ImportDeclaration* d = side.result.program.body[0].as<ImportDeclaration>();
    EXPECT_FALSE(d->has_specifiers);
    EXPECT_EQ(d->source.value.view(), "m");
    Parsed empty("import {} from 'm';", module_source());
    EXPECT_TRUE(empty.result.program.body[0].as<ImportDeclaration>()->has_specifiers);
    EXPECT_EQ(empty.result.program.body[0].as<ImportDeclaration>()->specifiers.size(), 0u);

    // All specifiers share one list in source order: the default import `x`, then `a as b`, then
    // `c`. The default import is a node type of its own, so the tag has to be looked at before
    // casting an element.
    Parsed all("import x, { a as b, c } from 'm' with { type: 'json' };", module_source());
    ASSERT_TRUE(all.clean());
    const ImportDeclaration* i = all.result.program.body[0].as<ImportDeclaration>();
    ASSERT_EQ(i->specifiers.size(), 3u);
    EXPECT_EQ(i->specifiers[0].tag, ImportSpecifierTag::ImportDefaultSpecifier);
    EXPECT_EQ(i->specifiers[0].as<ImportDefaultSpecifier>()->local.name.view(), "x");
    const ImportSpecifier* ab = i->specifiers[1].as<ImportSpecifier>();
    EXPECT_EQ(name_of(ab->imported), "a");
    EXPECT_EQ(ab->local.name.view(), "b");
    EXPECT_EQ(i->specifiers[2].as<ImportSpecifier>()->local.name.view(), "c");
    // Stops the test on null, because the next line dereferences the clause. An import without
    // attributes has a null clause, not an empty one.
    ASSERT_NE(i->with_clause, nullptr);
    EXPECT_EQ(i->with_clause->attributes.size(), 1u);
    EXPECT_EQ(i->phase, ImportPhase::Absent);

    Parsed defer("import defer * as ns from 'm';", module_source());
    EXPECT_EQ(defer.result.program.body[0].as<ImportDeclaration>()->phase, ImportPhase::Defer);
    Parsed source("import source s from 'm';", module_source());
    EXPECT_EQ(source.result.program.body[0].as<ImportDeclaration>()->phase, ImportPhase::Source);
    // The word `defer` is a phase only when an import clause follows it. Directly before `from` it
    // is the local name, so the phase stays Absent and the binding is called `defer`.
    Parsed named_defer("import defer from 'm';", module_source());
    const ImportDeclaration* nd = named_defer.result.program.body[0].as<ImportDeclaration>();
    EXPECT_EQ(nd->phase, ImportPhase::Absent);
    EXPECT_EQ(nd->specifiers[0].as<ImportDefaultSpecifier>()->local.name.view(), "defer");
}

TEST(ModuleTree, AssertAfterALineBreakIsNoWithClause) {
    // On the same line, `assert { type: 'json' }` is accepted as an attribute clause. After a line
    // break the import ends by automatic semicolon insertion and `assert(...)` is an ordinary
    // call, which is why two statements are expected.
    Parsed p("import x from \"m\"\nassert({ type: \"json\" });", module_source());
    ASSERT_TRUE(p.clean()) << p.first_message();
    ASSERT_EQ(p.result.program.body.size(), 2u);
    EXPECT_EQ(p.result.program.body[0].as<ImportDeclaration>()->with_clause, nullptr);
    EXPECT_EQ(p.result.program.body[1].tag, StatementTag::ExpressionStatement);
}

// Without `from`, `a` refers to a binding of this module and has to be a reference that can be
// resolved. With `from`, it merely names an export of 'm', so it stays a plain name. The two forms
// read alike up to the closing brace, so the kind depends on what comes after it. The exported
// side `b` is a plain name in the first form, as it refers to nothing.
TEST(ModuleTree, ExportLocalsBecomeReferences) {
    Parsed p("export { a as b };", module_source());
    const ExportNamedDeclaration* e = p.result.program.body[0].as<ExportNamedDeclaration>();
    ASSERT_EQ(e->specifiers.size(), 1u);
    EXPECT_EQ(e->specifiers[0].local.tag, ModuleExportNameTag::IdentifierReference);
    EXPECT_EQ(e->specifiers[0].exported.tag, ModuleExportNameTag::IdentifierName);
    EXPECT_FALSE(e->has_source);
    Parsed from("export { a as b } from 'm';", module_source());
    const ExportNamedDeclaration* f = from.result.program.body[0].as<ExportNamedDeclaration>();
    EXPECT_EQ(f->specifiers[0].local.tag, ModuleExportNameTag::IdentifierName);
    EXPECT_TRUE(f->has_source);
}

TEST(ModuleTree, ExportDefaultKinds) {
    // The tag is held as a raw number because a default export can hold a declaration or any
    // expression, and `raw()` gives both through one value. Renumbering the syntax tree's tags
    // means updating this table.
    struct Case {
        const char* source;
        uint8_t tag;
    };
    // Being anonymous or async does not change the tag: the first and fourth rows both expect 64.
    // An async arrow is an expression, so it gets 11 and not the function tag.
    for (const Case& c :
         {Case{"export default function () {}", 64}, Case{"export default class {}", 65},
          Case{"export default 1", 2}, Case{"export default async function f() {}", 64},
          Case{"export default async () => 1", 11}}) {
        Parsed p(c.source, module_source());
        ASSERT_TRUE(p.clean()) << c.source << ": " << p.first_message();
        const auto* d = p.result.program.body[0].as<ExportDefaultDeclaration>();
        EXPECT_EQ(d->declaration.raw(), c.tag) << c.source;
    }
    // A default export is the place where a function declaration may lack a name, so readers must
    // check `has_id` before using the identifier.
    Parsed anonymous("export default function () {}", module_source());
    EXPECT_FALSE(anonymous.result.program.body[0]
                     .as<ExportDefaultDeclaration>()
                     ->declaration.as<Function>()
                     ->has_id);
}

TEST(ModuleTree, ExportDeclarationHoldsTheDeclaration) {
    Parsed p("export const a = 1;", module_source());
    const ExportNamedDeclaration* e = p.result.program.body[0].as<ExportNamedDeclaration>();
    EXPECT_EQ(e->declaration.tag, DeclarationTag::VariableDeclaration);
    // Spans start at `export`, not at the inner `const`, and the end is exclusive. The text is 19
    // characters long with its semicolon, which gives 0 to 19.
    EXPECT_EQ(e->span, (Span{0, 19}));
    Parsed all("export * as ns from 'm';", module_source());
    const ExportAllDeclaration* a = all.result.program.body[0].as<ExportAllDeclaration>();
    EXPECT_EQ(name_of(a->exported), "ns");
    // Both star forms use the same node type. A missing `as` name appears as an Absent tag, and
    // that is how the two are told apart.
    Parsed star("export * from 'm';", module_source());
    EXPECT_EQ(star.result.program.body[0].as<ExportAllDeclaration>()->exported.tag,
              ModuleExportNameTag::Absent);
}

// The comment stands before `export`, while the mark belongs on the function inside the statement.
// It has to pass through the export to a function declaration, to the initializer of a `const`, or
// to a default export, arrows included.
TEST(ModuleTree, NoSideEffectsAnnotationReachesExportedFunctions) {
    const char* marked[] = {"/*#__NO_SIDE_EFFECTS__*/ export function f() {}",
                            "/*#__NO_SIDE_EFFECTS__*/ export const f = () => {};",
                            "/*#__NO_SIDE_EFFECTS__*/ export const f = function () {};",
                            "/*#__NO_SIDE_EFFECTS__*/ export default function () {}",
                            "/*#__NO_SIDE_EFFECTS__*/ export default () => {};"};
    for (const char* text : marked) {
        Parsed p(text, module_source());
        ASSERT_TRUE(p.clean()) << text << ": " << p.first_message();
        // Searches the printed tree, so the test relies on the printer writing the word "pure" for
        // a marked function.
        EXPECT_NE(p.tree().find("pure"), std::string::npos) << text << "\n" << p.tree();
    }
    // The counter-check: without it, a printer that put "pure" on every function would pass the
    // loop above.
    Parsed unmarked("export function f() {}", module_source());
    EXPECT_EQ(unmarked.tree().find("pure"), std::string::npos) << unmarked.tree();
}

// --- the module record ---------------------------------------------------------------------

TEST(ModuleRecord, ImportEntries) {
    Parsed p("import d, * as ns from 'a'; import { x as y, 'z w' as z } from 'b'; import 'c';",
             module_source());
    ASSERT_TRUE(p.clean());
    const ModuleRecord& r = p.result.module_record;
    // One entry per imported binding, not per statement: two from 'a' and two from 'b'. The bare
    // import of 'c' binds nothing, so it adds no entry here but still counts among the requested
    // modules below.
    ASSERT_EQ(r.import_entries.size(), 4u);
    EXPECT_EQ(r.import_entries[0].import_kind, ImportEntry::ImportName::Default);
    EXPECT_EQ(r.import_entries[0].local_name.name.view(), "d");
    EXPECT_EQ(r.import_entries[1].import_kind, ImportEntry::ImportName::NamespaceObject);
    EXPECT_EQ(r.import_entries[1].module_request.name.view(), "a");
    EXPECT_EQ(r.import_entries[2].import_kind, ImportEntry::ImportName::Name);
    EXPECT_EQ(r.import_entries[2].import_name.name.view(), "x");
    EXPECT_EQ(r.import_entries[2].local_name.name.view(), "y");
    // A name imported as a string is stored by its value, without the quotes, just like an
    // identifier.
    EXPECT_EQ(r.import_entries[3].import_name.name.view(), "z w");
    // The span is that of the whole import statement, not of the specifier. The first statement
    // takes offsets 0 to 26, so the second begins at 28 and ends at 67, past its semicolon.
    EXPECT_EQ(r.import_entries[3].statement_span, (Span{28, 67}));
    ASSERT_EQ(r.requested_modules.size(), 3u);
    EXPECT_EQ(r.requested_modules.at("c").size(), 1u);
    EXPECT_TRUE(r.requested_modules.at("c")[0].is_import);

    // Requests of one specifier keep source order, imports and exports alike.
    Parsed twice("export * from 'm'; import a from 'm'; export { b } from 'm';", module_source());
    // Requests are grouped by specifier but not merged, so one module named three times has three
    // records. The import begins at 19, after 18 characters and a space, and its specifier span,
    // 33 to 36, includes the quotes.
    const std::vector<RequestedModule>& m = twice.result.module_record.requested_modules.at("m");
    ASSERT_EQ(m.size(), 3u);
    EXPECT_FALSE(m[0].is_import);
    EXPECT_TRUE(m[1].is_import);
    EXPECT_EQ(m[1].statement_span, (Span{19, 37}));
    EXPECT_EQ(m[1].specifier_span, (Span{33, 36}));
    EXPECT_FALSE(m[2].is_import);
}

TEST(ModuleRecord, ExportEntriesAreSorted) {
    // The imports come first so that each name in the export list can be matched to one. That
    // match decides the list: a name bound by a default or named import is an export of another
    // module passed on, while other names are local.
    Parsed p(
        "import d from 'a'; import * as ns from 'b'; import { n } from 'c';\n"
        "export { d, ns, n as m }; export let v; export { q } from 'e'; export * from 'f'; export "
        "* as all from 'g';"
        "export default 1;",
        module_source());
    ASSERT_TRUE(p.clean()) << p.first_message();
    const ModuleRecord& r = p.result.module_record;
    // Empty because sorting leaves nothing in the general list; each export ends up in one of the
    // three lists checked below.
    EXPECT_TRUE(r.export_entries.empty());
    // Local: ns (a namespace import stays local), v and the default.
    ASSERT_EQ(r.local_export_entries.size(), 3u);
    // Within a list the entries keep source order, which the fixed indexes here and below depend
    // on.
    EXPECT_EQ(r.local_export_entries[0].export_name.name.view(), "ns");
    EXPECT_EQ(r.local_export_entries[1].local_name.name.view(), "v");
    EXPECT_EQ(r.local_export_entries[2].export_kind, ExportEntry::ExportName::Default);
    // Indirect: d and m re-export imports; q comes from 'e'; `* as all` from 'g'.
    ASSERT_EQ(r.indirect_export_entries.size(), 4u);
    // `d` is traced back through `import d from 'a'`: the entry asks module 'a' for "default" and
    // exports it as `d`. Its local name becomes Null, because no binding of this module is
    // involved any more.
    EXPECT_EQ(r.indirect_export_entries[0].export_name.name.view(), "d");
    EXPECT_EQ(r.indirect_export_entries[0].module_request->name.view(), "a");
    EXPECT_EQ(r.indirect_export_entries[0].import_name.name.view(), "default");
    EXPECT_EQ(r.indirect_export_entries[0].local_kind, ExportEntry::LocalName::Null);
    // The names show the direction of the mapping: `n` is what module 'c' provides, and `m` is
    // what this module exports.
    EXPECT_EQ(r.indirect_export_entries[1].export_name.name.view(), "m");
    EXPECT_EQ(r.indirect_export_entries[1].import_name.name.view(), "n");
    EXPECT_EQ(r.indirect_export_entries[1].module_request->name.view(), "c");
    EXPECT_EQ(r.indirect_export_entries[2].import_name.name.view(), "q");
    // `export * as all` hands out the whole namespace under one name, so it is an indirect entry
    // with one exported name and not a star entry.
    EXPECT_EQ(r.indirect_export_entries[3].import_kind, ExportEntry::ImportName::All);
    // Star: `export *` without a name.
    ASSERT_EQ(r.star_export_entries.size(), 1u);
    EXPECT_EQ(r.star_export_entries[0].module_request->name.view(), "f");
    // In ECMAScript a bare `export *` leaves out the other module's default export, and the kind
    // records that.
    EXPECT_EQ(r.star_export_entries[0].import_kind, ExportEntry::ImportName::AllButDefault);
}

// A named function or class gives its own name as the local name. A bare identifier keeps its text
// but has the kind Default, so the two can be told apart. An anonymous function or a larger
// expression has no local name, hence Null: `x + 1` must not be recorded as `x`.
TEST(ModuleRecord, DefaultExportLocalNames) {
    struct Case {
        const char* source;
        ExportEntry::LocalName kind;
        const char* name;
    };
    for (const Case& c : {Case{"export default function f() {}", ExportEntry::LocalName::Name, "f"},
                          Case{"export default class C {}", ExportEntry::LocalName::Name, "C"},
                          Case{"export default x;", ExportEntry::LocalName::Default, "x"},
                          Case{"export default function () {}", ExportEntry::LocalName::Null, ""},
                          Case{"export default x + 1;", ExportEntry::LocalName::Null, ""}}) {
        Parsed p(c.source, module_source());
        // ASSERT inside the loop ends the whole test, so the rows after a failing one are not run.
        ASSERT_EQ(p.result.module_record.local_export_entries.size(), 1u) << c.source;
        const ExportEntry& e = p.result.module_record.local_export_entries[0];
        EXPECT_EQ(e.local_kind, c.kind) << c.source;
        EXPECT_EQ(e.local_name.name.view(), c.name) << c.source;
        EXPECT_EQ(e.export_kind, ExportEntry::ExportName::Default);
        // Every row starts with `export default `, so the export name's span is always the word
        // `default`, from 7 up to 14.
        EXPECT_EQ(e.export_name.span, (Span{7, 14})) << c.source;
    }
}

TEST(ModuleRecord, OnlyTopLevelDeclarationsEnter) {
    // An export inside a block is a syntax tree node but no record entry.
    Parsed p("{ export let x; } if (a) import('m'); import.meta;", module_source());
    const ModuleRecord& r = p.result.module_record;
    EXPECT_TRUE(r.local_export_entries.empty());
    EXPECT_FALSE(r.has_module_syntax);
    ASSERT_EQ(r.dynamic_imports.size(), 1u);
    // The first span covers the whole expression, `import('m')` from 25 to 36; the second covers
    // just the specifier with its quotes, from 32 to 35.
    EXPECT_EQ(r.dynamic_imports[0].first, (Span{25, 36}));
    EXPECT_EQ(r.dynamic_imports[0].second, (Span{32, 35}));
    EXPECT_EQ(r.import_metas.size(), 1u);
}

TEST(ModuleRecord, AutoSourcesBecomeModulesByTheirSyntax) {
    // `await (x)` is ambiguous on purpose: a call to a function named `await` in a script, an
    // await expression in a module. The import that settles the question comes after it.
    Parsed with_import("await (x); import 'm';", auto_source());
    EXPECT_TRUE(with_import.clean()) << with_import.first_message();
    EXPECT_EQ(with_import.result.program.source_type.module_kind, ModuleKind::Module);
    // This proves that the earlier statement was corrected too. Changing the source type alone
    // would leave a call expression in the tree.
    EXPECT_EQ(with_import.result.program.body[0].as<ExpressionStatement>()->expression.tag,
              ExpressionTag::AwaitExpression);
    Parsed with_export("await (x); export {};", auto_source());
    EXPECT_EQ(with_export.result.program.source_type.module_kind, ModuleKind::Module);
    // A dynamic import is legal in scripts, so it must not decide the matter; with nothing else to
    // go by, the source ends up as a Script.
    Parsed dynamic("await (x); import('m');", auto_source());
    EXPECT_EQ(dynamic.result.program.source_type.module_kind, ModuleKind::Script);
}

TEST(ModuleRecord, AutoReparseEntersEachDeclarationOnce) {
    // These statements read `await` as a name first and are parsed again once
    // the source turns out to be a module.
    Parsed exported("export const a = await (x); export default await (y);", auto_source());
    EXPECT_TRUE(exported.clean()) << exported.first_message();
    EXPECT_EQ(exported.result.module_record.local_export_entries.size(), 2u);
    // The same rule for expressions: `import('m')` and `import.meta` are first read as arguments
    // of a call to `await`, then again as its operand, and must be recorded once.
    Parsed dynamic("await (import('m'), import.meta); export {};", auto_source());
    EXPECT_TRUE(dynamic.clean()) << dynamic.first_message();
    EXPECT_EQ(dynamic.result.module_record.dynamic_imports.size(), 1u);
    EXPECT_EQ(dynamic.result.module_record.import_metas.size(), 1u);
}

TEST(ModuleRecord, FatalErrorKeepsWhatCameBefore) {
    // The source stops after `from`, where a specifier is required, so the last statement is
    // fatal. The two exports before it stay in the record, and the duplicate check still runs over
    // them although the parse was aborted.
    Parsed p("export { a }; export { a }; import x from", module_source());
    EXPECT_TRUE(p.result.aborted);
    EXPECT_EQ(p.result.module_record.local_export_entries.size(), 2u);
    bool duplicate = false;
    // Searches all messages because the order of the fatal error and the duplicate error is not
    // part of what is tested. `==` binds tighter than `|=`, so each round adds one comparison
    // result.
    for (const std::string& m : p.messages()) duplicate |= m == "Duplicated export 'a'";
    EXPECT_TRUE(duplicate);
}

}  // namespace
}  // namespace korva::js_parser
