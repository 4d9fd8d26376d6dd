// TypeScript sources: types, annotations, declarations and their errors.
#include <gtest/gtest.h>

#include "korva/js_parser/tests/parse_fixture.h"

namespace korva::js_parser {
namespace {

using testing::Parsed;

// Builds a module source type for the parser. The extension number changes what is accepted:
// ModuleFilesReserveTwoForms shows 5 and 6 refusing forms that the default 8 allows, so a test
// that depends on those forms must choose its value with care.
SourceType ts_source(uint8_t extension = 8) {
    SourceType t;
    t.language = Language::TypeScript;
    t.module_kind = ModuleKind::Module;
    t.extension = extension;
    return t;
}

// Each string in the three suites below becomes a test of its own, so one rejected source does not
// hide the others. A new accepted form needs just one more string in the fitting list.
class ValidTypeScript : public ::testing::TestWithParam<const char*> {};

TEST_P(ValidTypeScript, ParsesCleanly) {
    Parsed p(GetParam(), ts_source());
    EXPECT_TRUE(p.clean()) << GetParam() << ": " << p.first_message();
}

// Several rows guard against a wrong split or reading. In `a<<T>() => void>` the first two
// brackets must not be taken as a shift. In parentheses, `infer U extends string ? 1 : 2` is a
// conditional type, while in the tuple the same `extends` constrains U. `[...T, ...U]` is accepted
// because a bare reference may stand for a fixed-length tuple; the invalid suite refuses two
// unlabeled array rests.
INSTANTIATE_TEST_SUITE_P(
    Types, ValidTypeScript,
    ::testing::Values(
        "let a: number = 1;", "let a: string.x;", "let a: A<T,>;", "let a: a<<T>() => void>;",
        "let a: T[][] = [];", "let a: T[K];", "let a: readonly string[];", "let a: readonly [a];",
        "type A<T> = T extends (infer U extends string ? 1 : 2) ? U : never;",
        "type A<T> = T extends [infer U extends string] ? U : never;", "let a: -1;",
        "let a: [a?: string, ...rest: number[]];", "let a: [...T, ...U];",
        "let a: [...a: T[], ...b: U[]];", "type M<T> = { -readonly [K in keyof T]-?: T[K] };",
        "type M<T> = { readonly [K in T]?: V; };",
        "type M<T> = { +readonly [K in T as `x${K}`]+?: V };", "let a: { [k: string]: T };",
        "let a: { (x: number): string; new (x: number): A; m?(): void; readonly p: T; get x(): T; "
        "set x(v: T) };",
        "let a: new () => T;", "let a: abstract new () => T;",
        "let a: (a: number, b?: string, ...c: any[]) => void;", "let a: (this: Window) => void;",
        "let a: typeof x.y<T>;", "let a: typeof import('m');", "let a: import('m').A.B<T>;",
        "let a: import('m', { with: { 'resolution-mode': 'import' } }).A;", "let a: `a${T}b${U}c`;",
        "let a: 'x' | 'y' | 1n | true | null | undefined | void | never | unknown | object | "
        "symbol | bigint;",
        "let a: A & B | C & D;", "let a: | A | B;", "let a: unique symbol;",
        "function f(x: unknown): x is string { return true }",
        "function f(x: unknown): asserts x is string {}", "function f(x: unknown): asserts x {}",
        "class A { isB(): this is B { return true } }", "let a: ?number;", "let a: (string)[];"));

// Most of the risk here is in telling type arguments and arrows from operators. `(a < b, c > d)`
// is two comparisons, since a name follows the `>`. In `a ? (b): c => d : e` the first colon
// starts a return type and the second belongs to the conditional, but in `a ? (b) : c` the same
// opening is a plain parenthesized name. The casts and `x!` on the left of `=` must remain valid
// assignment targets.
INSTANTIATE_TEST_SUITE_P(
    Expressions, ValidTypeScript,
    ::testing::Values("x as T;", "x satisfies T;", "<T>x;", "x!.y!;", "f<T>(x);", "f<T>`t`;",
                      "new A<T>();", "new A<T>;", "const g = f<T>;", "a?.b<T>();", "a < b > c;",
                      "f<T> + 1;", "(a < b, c > d);", "let f = <T,>(x: T): T => x;",
                      "let f = <T extends U>(x: T) => x;",
                      "let f = async <T>(x: T): Promise<T> => x;",
                      "let f = (x?: number, y: string = 'a'): void => {};", "a ? (b): c => d : e;",
                      "a ? (b) : c;", "x = y as any as T;", "for (const x of xs as T[]) {}",
                      "(x as any) = 1;", "x! = 1;", "let o = { m<T>(x: T): T { return x } };"));

// Some rows mark the accepted side of a rule whose refused side is in the invalid Declarations
// suite. `(A).B` may follow `extends`, but `(A.B)` may not. A bracketed string or template can
// name an enum member, but a bare template cannot. An ambient const may have a literal initializer
// when it has no type annotation, and it may also have neither. Words such as `type`, `module` and
// `declare` start a declaration only in the right context, so these rows also exercise that
// lookahead.
INSTANTIATE_TEST_SUITE_P(
    Declarations, ValidTypeScript,
    ::testing::Values(
        "interface I<T> extends A, B.C<T> { x: T; m(): void }", "interface I extends (A), (A).B {}",
        "export interface I {}", "type A = string;", "export type A<T = number> = T | null;",
        "type A = intrinsic;", "enum E { A, B = 2, 'c', ['d'], [`e`], }", "const enum E { A }",
        "declare enum E { A }", "export enum E { A = 1 << 2 }",
        "namespace A.B.C { export const x = 1; }", "declare module 'm';",
        "declare module 'm' { export function f(): void; }", "module A { }",
        "declare global { interface Window { x: number } }", "declare const x: number;",
        "declare const a = 'x';", "declare const a = 1, b = -2, c = `t`;",
        "export declare const version = \"1.0\";", "declare namespace N { const x = 1; }",
        "declare const x;", "declare let x: number, y: string;",
        "declare function f(x: number): void;", "declare class A { m(): void; p: number }",
        "abstract class A { abstract m(): void; abstract p: number; }",
        "export abstract class A {}", "export declare const x: number;", "export namespace N { }",
        "function f(x: number): number; function f(x: any) { return x }", "let x!: number;",
        "class A<T> extends B<T> implements I<T>, J { }",
        "class A { private x?: number; protected readonly y!: string; static z: T = 1; declare w: "
        "number; }",
        "class A { constructor(private x: number, public readonly y?: string) {} }",
        "class A { [key: string]: any; static [k: number]: T }",
        "class A { m?(): void; get x(): number { return 1 } set x(v: number) {} }",
        "class A { constructor(); constructor(x?: any) {} }",
        "@dec() class A { @dec m(@inject x: number) {} }", "class A { accessor x: number = 1; }",
        "import x = require('m');", "import x = A.B.C;", "export import x = A.B;",
        "let x: typeof globalThis;", "declare namespace N { const x: number; }",
        "try {} catch (e: unknown) {}",
        "import type { A } from 'm'; import type B from 'n'; export type { A }; export type * from "
        "'o';",
        "export = x;", "import { type A, B, type 'c' as C } from 'm'; export { type A, B };",
        "export as namespace Lib;"));

// One refused source with the first error it must give. Later errors are not compared, so a row
// should contain a single mistake, or have the intended one reported first.
struct InvalidTsCase {
    const char* source;
    const char* message;
    const char* code;  // "" when the error has none
};

class InvalidTypeScript : public ::testing::TestWithParam<InvalidTsCase> {};

TEST_P(InvalidTypeScript, ReportsItsMessage) {
    Parsed p(GetParam().source, ts_source());
    // Stops before errors[0] is read, as indexing an empty list is undefined.
    ASSERT_FALSE(p.result.errors.empty()) << GetParam().source;
    const JsDiagnostic& d = p.result.errors[0];
    EXPECT_EQ(d.message(), GetParam().message) << GetParam().source;
    // A missing code turns into an empty string, so a row with "" also checks that the error
    // carries no code. Converting to std::string makes the comparison one of contents.
    EXPECT_EQ(std::string(d.code_number().value_or("")), GetParam().code) << GetParam().source;
}

// Tuple order is checked against the elements already seen: after a rest, neither another array
// rest nor an optional element may come, and after an optional one no required element may. `[a:
// ...T]` and `[a: T?]` get messages that tell where the marker belongs, instead of a plain syntax
// error. The mapped type accepts `;` after its value but not a comma, hence the expected `}`.
// `readonly` is judged by the operand, so `string[]` passes and `string` fails.
INSTANTIATE_TEST_SUITE_P(
    Types, InvalidTypeScript,
    ::testing::Values(
        InvalidTsCase{"let a: A<>;", "Type argument list cannot be empty.", "1099"},
        InvalidTsCase{"function f<>() {}", "Type parameter list cannot be empty.", "1098"},
        InvalidTsCase{
            "let a: readonly string;",
            "'readonly' type modifier is only permitted on array and tuple literal types.", "1354"},
        InvalidTsCase{"let a: -x;", "Unexpected token", ""},
        InvalidTsCase{"let a: [...string[], ...number[]];",
                      "A rest element cannot follow another rest element.", "1265"},
        InvalidTsCase{"let a: [...string[], boolean?];",
                      "An optional element cannot follow a rest element.", "1266"},
        InvalidTsCase{"let a: [a?: A, b: B];",
                      "A required element cannot follow an optional element.", "1257"},
        InvalidTsCase{"let a: [a: ...T];",
                      "A labeled tuple element is declared as rest with a '...' before the name, "
                      "rather than before the type.",
                      "5087"},
        InvalidTsCase{"let a: [a: T?];",
                      "A labeled tuple element is declared as optional with a question mark after "
                      "the name and before the colon, rather than after the type.",
                      "5086"},
        InvalidTsCase{"let a: [...a?: T];", "A tuple member cannot be both optional and rest.",
                      "5085"},
        InvalidTsCase{"type M = { [K in T]: V, };", "Expected `}` but found `,`", ""},
        InvalidTsCase{"let a: { [k?: string]: T };",
                      "An index signature parameter cannot have a question mark.", "1019"},
        InvalidTsCase{"let a: { [a: string, b: string]: T };",
                      "An index signature must have exactly one parameter.", "1096"},
        InvalidTsCase{"let a: { [k: string] };", "An index signature must have a type annotation.",
                      "1021"},
        InvalidTsCase{"let a: { get x(a): T };",
                      "A 'get' accessor must not have any formal parameters.", ""},
        InvalidTsCase{"let a: { set x(): void };",
                      "A 'set' accessor cannot have a return type annotation.", "1095"},
        InvalidTsCase{"let a: { set x() };", "A 'set' accessor must have exactly one parameter.",
                      "1049"},
        InvalidTsCase{"let a: { set x(v?: T) };",
                      "A 'set' accessor cannot have an optional parameter.", "1051"},
        InvalidTsCase{"let a: { get x(this: A): T };",
                      "'get' and 'set' accessors cannot declare 'this' parameters.", "2784"},
        InvalidTsCase{"let a: { new (this: A): T };",
                      "A constructor cannot have a `this` parameter.", "2681"},
        InvalidTsCase{"let a: new (this: A) => T;", "A constructor cannot have a `this` parameter.",
                      "2681"},
        InvalidTsCase{"let a: new () T;", "Expected `=>` but found `Identifier`", ""},
        InvalidTsCase{"let a: import(m);", "String literal expected.", "1141"},
        InvalidTsCase{"let a: import('m', { foo: {} });", "Expected 'with' in import type options",
                      ""},
        InvalidTsCase{"let a: { public x: T };",
                      "'public' modifier cannot appear on a type member.", "1070"},
        InvalidTsCase{
            "let a: { readonly m(): T };",
            "'readonly' modifier can only appear on a property declaration or index signature.",
            "1024"},
        InvalidTsCase{"type A<T> = T extends U ? X;", "Expected `:` but found `;`", ""}));

// `a<T>.b` is read as an instantiation followed by a property access, which gives a specific
// message instead of a failed comparison. A modifier such as `private` is accepted on constructor
// parameters, as the valid suite shows, but not on those of a plain function, and even in a
// constructor it needs a simple name and not a pattern.
INSTANTIATE_TEST_SUITE_P(
    Expressions, InvalidTypeScript,
    ::testing::Values(
        InvalidTsCase{"a<T>.b;",
                      "An instantiation expression cannot be followed by a property access.",
                      "1477"},
        InvalidTsCase{"let f = (this: T) => 1;",
                      "An arrow function cannot have a `this` parameter.", "2730"},
        InvalidTsCase{"let f = (x?: number = 1) => x;",
                      "A parameter cannot have a question mark and an initializer.", "1015"},
        InvalidTsCase{"function f(...x?: T) {}", "A rest parameter cannot be optional", ""},
        InvalidTsCase{"function f(private x) {}",
                      "'private' modifier cannot appear on a parameter.", "1090"},
        InvalidTsCase{"class A { constructor(private {a}) {} }",
                      "A parameter property may not be declared using a binding pattern.", "1187"},
        InvalidTsCase{"<T x;", "Expected `>` but found `Identifier`", ""}));

// An ambient `let` or `var` may not have an initializer, and an ambient const may not have one
// together with a type. The namespace row shows that `declare` reaches the statements inside the
// body. Enum names are refused in two ways: numbers, bracketed or not, give 2452, while a computed
// name or an unbracketed template gives 1164. For `let x!`, the assertion needs a type and
// excludes an initializer, so each half has its own error.
INSTANTIATE_TEST_SUITE_P(
    Declarations, InvalidTypeScript,
    ::testing::Values(
        InvalidTsCase{"interface I implements J {}",
                      "Interface declaration cannot have 'implements' clause.", "1176"},
        InvalidTsCase{"interface I extends A() {}",
                      "An interface can only extend an identifier/qualified-name with optional "
                      "type arguments.",
                      "2499"},
        InvalidTsCase{"interface I extends (A.B) {}",
                      "An interface can only extend an identifier/qualified-name with optional "
                      "type arguments.",
                      "2499"},
        InvalidTsCase{"enum E { [1] }", "An enum member cannot have a numeric name.", "2452"},
        InvalidTsCase{"enum E { 1 = 2 }", "An enum member cannot have a numeric name.", "2452"},
        InvalidTsCase{"enum E { [a] }", "Computed property names are not allowed in enums.",
                      "1164"},
        InvalidTsCase{"enum E { `a` }", "Computed property names are not allowed in enums.",
                      "1164"},
        InvalidTsCase{"enum E { A B }", "Expected `,` or `}` but found `Identifier`", ""},
        InvalidTsCase{"public enum E {}", "'public' modifier cannot be used here.", ""},
        InvalidTsCase{
            "let x!: number = 1;",
            "Declarations with initializers cannot also have definite assignment assertions.",
            "1263"},
        InvalidTsCase{
            "let x!;",
            "Declarations with definite assignment assertions must also have type annotations.",
            "1264"},
        InvalidTsCase{"declare const x: number = 1;",
                      "Initializers are not allowed in ambient contexts.", "1039"},
        InvalidTsCase{"declare let x = 1;", "Initializers are not allowed in ambient contexts.",
                      "1039"},
        InvalidTsCase{"declare var x = 'a';", "Initializers are not allowed in ambient contexts.",
                      "1039"},
        InvalidTsCase{"declare namespace N { let x = 1; }",
                      "Initializers are not allowed in ambient contexts.", "1039"},
        InvalidTsCase{"f(a.[0]);", "Unexpected token", ""},
        InvalidTsCase{"declare function f() {}",
                      "An implementation cannot be declared in ambient contexts.", "1183"},
        InvalidTsCase{"type A = ;", "Unexpected token", ""}));

// The tag records how the name was written as well as what it is: `'b'` and `['c']` are both
// strings but get different tags, so a consumer can tell that brackets were present.
TEST(TypeScriptSources, EnumMemberNamesHaveTheirKinds) {
    Parsed p("enum E { a, 'b', ['c'], [`d`] }", ts_source());
    ASSERT_TRUE(p.clean()) << p.first_message();
    const auto* e = p.result.program.body[0].as<js_ast::TSEnumDeclaration>();
    ASSERT_EQ(e->body.members.size(), 4u);
    EXPECT_EQ(e->body.members[0].id.tag, js_ast::TSEnumMemberNameTag::Identifier);
    EXPECT_EQ(e->body.members[1].id.tag, js_ast::TSEnumMemberNameTag::String);
    EXPECT_EQ(e->body.members[2].id.tag, js_ast::TSEnumMemberNameTag::ComputedString);
    EXPECT_EQ(e->body.members[3].id.tag, js_ast::TSEnumMemberNameTag::ComputedTemplateString);
}

// The flag reflects the `?` alone. A parameter with a default, like `b`, can be left out by
// callers but is not marked.
TEST(TypeScriptSources, OptionalParametersAreMarked) {
    Parsed p("function f(a?: number, b = 1, c?) {}", ts_source());
    ASSERT_TRUE(p.clean()) << p.first_message();
    const auto* f = p.result.program.body[0].as<js_ast::Function>();
    ASSERT_EQ(f->params->items.size(), 3u);
    EXPECT_TRUE(f->params->items[0].optional);
    EXPECT_FALSE(f->params->items[1].optional);
    EXPECT_TRUE(f->params->items[2].optional);
}

// With extensions 5 and 6, a lone `<T>` is refused both as a type assertion (7059) and as the type
// parameters of an arrow (7060). A trailing comma or an `extends` constraint makes the arrow form
// acceptable again, and the default extension takes it as it stands.
TEST(TypeScriptSources, ModuleFilesReserveTwoForms) {
    Parsed assertion("let x = <T>y;", ts_source(5));
    ASSERT_FALSE(assertion.result.errors.empty());
    EXPECT_EQ(std::string(assertion.result.errors[0].code_number().value_or("")), "7059");
    Parsed arrow("let f = <T>() => 1;", ts_source(6));
    ASSERT_FALSE(arrow.result.errors.empty());
    EXPECT_EQ(std::string(arrow.result.errors[0].code_number().value_or("")), "7060");
    EXPECT_TRUE(Parsed("let f = <T,>() => 1;", ts_source(5)).clean());
    EXPECT_TRUE(Parsed("let f = <T extends U>() => 1;", ts_source(5)).clean());
    EXPECT_TRUE(Parsed("let f = <T>() => 1;", ts_source()).clean());
}

// The label for the offending element comes first and the one for the earlier element second. The
// outer bracket is at offset 7, so the first rest starts at 8; its 11 characters, a comma and a
// space put the second at 21. The single error shows that parsing goes on normally afterwards.
TEST(TypeScriptSources, TupleOrderLabelsBothElements) {
    Parsed p("let a: [...string[], ...number[]];", ts_source());
    ASSERT_EQ(p.result.errors.size(), 1u);
    ASSERT_TRUE(p.result.errors[0].labels().has_value());
    const auto& labels = *p.result.errors[0].labels();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(*labels[0].label, "Second rest element here");
    EXPECT_EQ(labels[0].offset, 21u);
    EXPECT_EQ(*labels[1].label, "First seen here");
    EXPECT_EQ(labels[1].offset, 8u);
}

// A dotted name becomes nested declarations: A holds B, B holds C, and only C has a block. Code
// that walks a namespace must follow the body tag at each level before it converts the body.
TEST(TypeScriptSources, NamespacesNestAndStayOutOfTheModuleRecord) {
    Parsed p("namespace A.B.C { import x from 'm'; export const y = 1; }", ts_source());
    ASSERT_TRUE(p.clean()) << p.first_message();
    const auto* a = p.result.program.body[0].as<js_ast::TSModuleDeclaration>();
    ASSERT_EQ(a->body.tag, js_ast::TSModuleDeclarationBodyTag::TSModuleDeclaration);
    const auto* b = a->body.as<js_ast::TSModuleDeclaration>();
    ASSERT_EQ(b->body.tag, js_ast::TSModuleDeclarationBodyTag::TSModuleDeclaration);
    EXPECT_EQ(b->body.as<js_ast::TSModuleDeclaration>()->body.tag,
              js_ast::TSModuleDeclarationBodyTag::TSModuleBlock);
    // The import of 'm' sits inside the namespace body. If it were recorded, anything that reads
    // the module record would take 'm' for a dependency of the file.
    EXPECT_TRUE(p.result.module_record.import_entries.empty());
    EXPECT_TRUE(p.result.module_record.requested_modules.empty());
}

// The kind lives in two places. `import type` marks the whole declaration, while an inline `type`
// marks one specifier and leaves its declaration as Value, so both must be consulted to know
// whether a name is type-only.
TEST(TypeScriptSources, TypeOnlyImportsAreMarked) {
    Parsed p("import type { A } from 'm'; import { type B, C, type } from 'n';", ts_source());
    ASSERT_TRUE(p.clean()) << p.first_message();
    const auto* whole = p.result.program.body[0].as<js_ast::ImportDeclaration>();
    EXPECT_EQ(whole->import_kind, js_ast::ImportOrExportKind::Type);
    const auto* some = p.result.program.body[1].as<js_ast::ImportDeclaration>();
    EXPECT_EQ(some->import_kind, js_ast::ImportOrExportKind::Value);
    ASSERT_EQ(some->specifiers.size(), 3u);
    EXPECT_EQ(some->specifiers[0].as<js_ast::ImportSpecifier>()->import_kind,
              js_ast::ImportOrExportKind::Type);
    EXPECT_EQ(some->specifiers[1].as<js_ast::ImportSpecifier>()->import_kind,
              js_ast::ImportOrExportKind::Value);
    // No name follows this `type` before the `}`, so it is the imported name itself and not a
    // modifier.
    EXPECT_EQ(some->specifiers[2].as<js_ast::ImportSpecifier>()->local.name.view(), "type");
}

TEST(TypeScriptSources, DeclareModuleWithoutBody) {
    Parsed p("declare module 'm';", ts_source());
    ASSERT_TRUE(p.clean()) << p.first_message();
    const auto* m = p.result.program.body[0].as<js_ast::TSModuleDeclaration>();
    EXPECT_TRUE(m->declare);
    // A missing body has its own tag, distinct from an empty block, so the tag must be checked
    // before the body is converted.
    EXPECT_EQ(m->body.tag, js_ast::TSModuleDeclarationBodyTag::Absent);
}

// Both sources begin like a type argument list, and the token after `>` settles it. A name there
// means `(a < b) > c`, whose outer node is binary; an opening parenthesis means a call with type
// arguments.
TEST(TypeScriptSources, ComparisonIsNotTypeArguments) {
    Parsed p("a < b > c;", ts_source());
    ASSERT_TRUE(p.clean());
    const auto* s = p.result.program.body[0].as<js_ast::ExpressionStatement>();
    EXPECT_EQ(s->expression.tag, js_ast::ExpressionTag::BinaryExpression);
    Parsed call("f<T>(x);", ts_source());
    const auto* c = call.result.program.body[0].as<js_ast::ExpressionStatement>();
    ASSERT_EQ(c->expression.tag, js_ast::ExpressionTag::CallExpression);
    EXPECT_NE(c->expression.as<js_ast::CallExpression>()->type_arguments, nullptr);
}

// Types nest on the stack like expressions do: too deep a nesting ends with
// the parser's depth error, not a stack overflow.
TEST(TypeScriptSources, DeepTypeNestingIsBounded) {
    // Each opener leads to one more type by a different route: arguments, parentheses, a tuple, a
    // member, prefix operators, a return type and the false branch of a conditional. A new
    // recursive type form belongs in this list. None of the 200000 repeats is closed, so the depth
    // limit has to act before the end of input is reached, or another message would come first.
    for (const char* open :
         {"A<", "(", "[", "{ a: ", "keyof ", "() => ", "!", "? ", "A extends B ? C : "}) {
        std::string text = "let a: ";
        for (int i = 0; i < 200000; ++i) text += open;
        Parsed p(text, ts_source());
        ASSERT_FALSE(p.result.errors.empty()) << open;
        EXPECT_EQ(p.first_message(), "Nesting is too deep") << open;
        // The parser must give up here; recovering at each open level would pile up further
        // errors.
        EXPECT_TRUE(p.result.aborted) << open;
    }
}

// In a declaration file the ambient rules hold without the `declare` keyword: `export const x:
// number` needs no initializer and the class method needs no body. A const with a literal value
// stays allowed, as with `declare const` in an ordinary source.
TEST(TypeScriptSources, DeclarationFilesAreAmbient) {
    SourceType dts = ts_source();
    dts.language = Language::TypeScriptDeclarations;
    Parsed p(
        "export const x: number; declare function f(a: string): void; export class C { m(): void; "
        "} "
        "export const y = 'y';",
        dts);
    EXPECT_TRUE(p.clean()) << p.first_message();
    Parsed body("declare function f() {}", dts);
    EXPECT_EQ(body.first_message(), "An implementation cannot be declared in ambient contexts.");
}

}  // namespace
}  // namespace korva::js_parser
