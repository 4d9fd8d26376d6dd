/*
 * Parses small JavaScript and TypeScript texts, runs the semantic pass over the resulting tree,
 * and compares the node table, scopes, symbols, references, class table and early errors with
 * expected values. Most tests go through `Analysed`, which keeps arena, text, parse result and
 * semantic result together, because the later ones point into the earlier ones. The helpers with
 * "expect" or "check" in their name turn a table row into assertions on the first message and, for
 * JavaScript rows, on the number of errors. A few tests drive `Scoping`, `SuggestionSearch`,
 * `edit_distance` or the name hash directly, without a program. The nesting tests run parser and
 * pass on threads of a fixed stack size, so their result does not hang on the main thread's stack.
 */
#include "mw_paths.h"
#include "korva/js_semantic/semantic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <pthread.h>
#include <sstream>

#include <string>
#include <vector>

#include "korva/js_parser/parser.h"
#include "korva/korva_vm/base/hashing.h"

namespace korva::js_semantic {
namespace {

using js_parser::ModuleKind;
using js_parser::SourceType;

// A default `SourceType` is a sloppy script in these tests, so the module kind is the one field
// that has to change. Modules are strict without a directive, which is why many tables give the
// same text two different outcomes depending on this type.
SourceType module_type() {
    SourceType t;
    t.module_kind = ModuleKind::Module;
    return t;
}

// The order of the members matters. They are built from top to bottom: `parsed` needs `arena` and
// `text`, and `result` needs `parsed.program`. They are destroyed from bottom to top, so the
// results go before the text and arena they borrow from. Moving a member up or down would make a
// constructor read one that does not exist yet.
struct Analysed {
    Arena arena;
    std::string text;
    js_parser::ParseResult parsed;
    SemanticResult result;

    // `source` is copied into `text` before parsing, so a caller may pass a temporary string; the
    // parse request and the result's `source_text` then refer to the member and not to the
    // argument. The pass runs even when parsing reported errors, so a test that needs a clean
    // parse has to look at `parsed.errors` itself.
    explicit Analysed(std::string_view source, SourceType type = {}, SemanticBuilder builder = {})
        : text(source),
          parsed(js_parser::Parser::parse(
              js_parser::ParseRequest{{}, type, arena, text, std::nullopt})),
          result(SemanticBuilder::build(builder, parsed.program)) {}

    // Copies the messages into strings, in the order the pass reported them. Tests index the list
    // with `[0]`, which is valid only once the error list is known not to be empty.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const JsDiagnostic& d : result.errors) out.emplace_back(d.message());
        return out;
    }
    std::string label_text(uint32_t diag, uint32_t label) const {
        const auto& labels = result.errors.at(diag).labels();
        if (!labels || labels->size() <= label) return "<none>";
        const LabeledSpan& l = (*labels)[label];
        return text.substr(l.offset, l.length) + "|" + l.label.value_or("");
    }
    // Scope 0 is the root scope, the first one the walk creates. The lookup does not go into inner
    // scopes, so an empty result means that the name is not bound at the top level, even if a
    // block or function binds it.
    std::optional<SymbolId> root_symbol(std::string_view name) const {
        return result.scoping.lookup_in_scope(0, name);
    }
};

// An empty `message` stands for a valid program. The text streamed after an expectation is
// evaluated only when that expectation fails, so `messages()[0]` in the first branch is read only
// if there is an error to show.
void check_semantic_outcome(const Analysed& a, const char* source, const char* message) {
    if (*message == 0) {
        EXPECT_TRUE(a.result.errors.empty()) << source << ": " << a.messages()[0];
        return;
    }
    // The assertion leaves this helper before `messages()[0]` could index an empty list. It
    // returns from the helper only, so the caller's loop goes on with the next row.
    ASSERT_FALSE(a.result.errors.empty()) << source;
    EXPECT_EQ(a.messages()[0], message) << source;
    // Counting the errors as well catches a pass that reports the right error first and then a
    // second one caused by the same mistake.
    EXPECT_EQ(a.result.errors.size(), 1u) << source;
}

// Runs parse plus semantic pass: a program with an empty `message` must pass
// both, any other must parse and give that message first and alone.
void expect_outcome(const char* source, bool module, const char* message) {
    Analysed a(source, module ? module_type() : SourceType{});
    // A parse error in these tables means that the row is in the wrong place or that the parser
    // changed. It is recorded as a failure of its own, so that it cannot be mistaken for the
    // semantic error the row expects.
    if (!a.parsed.errors.empty()) {
        ADD_FAILURE() << source << " does not parse: " << a.parsed.errors[0].message();
        return;
    }
    check_semantic_outcome(a, source, message);
}

// The same where the error may come from either pass (the first pass that
// finds one stops the program).
void expect_rejected_by_either_pass(const char* source, bool module, const char* message) {
    Analysed a(source, module ? module_type() : SourceType{});
    // When the parser reports an error, its first message is the one compared and the semantic
    // result is not looked at, although the constructor has already run the pass.
    if (!a.parsed.errors.empty()) {
        EXPECT_STREQ(message, std::string(a.parsed.errors[0].message()).c_str()) << source;
        return;
    }
    check_semantic_outcome(a, source, message);
}

// Name maps hash a name's bytes and one 0xFF byte with SipHash-1-3 under the
// process keys: the one-pass form gives what the streaming hasher gives, at
// every length around the word boundaries.
TEST(SemanticNames, NameHashIsSipHashOfTheNameAndOneMarkerByte) {
    // 26 letters, a two-byte UTF-8 character and one 0xFF byte make 29 bytes, so the loop covers
    // lengths 0 to 29. With the marker byte the hashed input has 1 to 30 bytes and crosses the
    // 8-byte words at 8, 16 and 24. Length 27 cuts the two-byte character in half, which is fine
    // because the hash works on bytes and not on characters.
    const std::string text = "abcdefghijklmnopqrstuvwxyz\xC3\xA9\xFF";
    for (size_t n = 0; n <= text.size(); ++n) {
        const std::string_view name(text.data(), n);
        // A fresh hasher is needed for each length, as `finish` belongs to one stream of writes.
        // Both sides take their keys from the process, so the hash values may differ between runs
        // while the comparison still holds.
        SipHasher13 h = SipHasher13::with_process_keys();
        h.write(name.data(), name.size());
        h.write_u8(0xFF);
        EXPECT_EQ(NameHash{}(name), static_cast<size_t>(h.finish())) << n;
    }
}

// Names are kept once each and found again; a scope answers only for what it
// binds, also after a binding moved away.
TEST(SemanticNames, TablesOfNamesAndBindings) {
    // Builds a scope table by hand, without a program. The root has no parent, `inner` hangs under
    // it, and the 300 symbols all belong to `inner`. Pushing a symbol and binding its name are
    // separate steps: `push_symbol` makes the record, and the lookup finds it only after
    // `bind_name`.
    Scoping s;
    const ScopeId root = s.push_scope(std::nullopt, 0, scope_flags::Top);
    const ScopeId inner = s.push_scope(root, 1, 0);
    std::vector<SymbolId> symbols;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "n" + std::to_string(i);
        symbols.push_back(s.push_symbol({0, 1}, name, symbol_flags::BlockScopedVariable, inner, 1));
        s.bind_name(inner, name, symbols.back());
    }
    // Interning a name that is already there must give the id the symbol got, not a new one. This
    // is what allows names to be compared by id.
    EXPECT_EQ(s.intern("n7"), s.symbol_name_id(symbols[7]));
    EXPECT_EQ(s.symbol_name(symbols[299]), "n299");
    EXPECT_EQ(s.lookup_in_scope(inner, "n42"), symbols[42]);
    // The lookup stays in the scope it is asked about: `n42` is bound in `inner`, so the root does
    // not have it, and neither direction of the scope tree is searched.
    EXPECT_FALSE(s.lookup_in_scope(root, "n42"));
    EXPECT_FALSE(s.lookup_in_scope(inner, "n300"));
    // Moves one of the 300 bindings. Afterwards `inner` holds 299 and the root exactly one, and
    // the symbol id behind the name is the same as before.
    s.transfer_binding(inner, root, "n42");
    EXPECT_FALSE(s.lookup_in_scope(inner, "n42"));
    EXPECT_EQ(s.lookup_in_scope(root, "n42"), symbols[42]);
    const auto root_bindings = s.bindings(root);
    ASSERT_EQ(root_bindings.size(), 1u);
    EXPECT_EQ(root_bindings[0].first, "n42");
    EXPECT_EQ(s.bindings(inner).size(), 299u);
    // Rebinding after many removals reuses the room of removed entries.
    for (int round = 0; round < 20; ++round)
        for (int i = 0; i < 300; ++i) {
            // Even rounds move the names from `inner` to the root and odd rounds move them back.
            // In round 0 `n42` is already in the root, so the unbind meets a name that is not
            // there and the bind meets one that is; both have to leave a single entry. Round 19 is
            // the last one and odd, so all 300 names end in `inner` and the root is empty.
            const std::string name = "n" + std::to_string(i);
            s.unbind_name(round % 2 ? root : inner, name);
            s.bind_name(round % 2 ? inner : root, name, symbols[i]);
        }
    EXPECT_EQ(s.bindings(inner).size(), 300u);
    EXPECT_TRUE(s.bindings(root).empty());
    EXPECT_EQ(s.lookup_in_scope(inner, "n299"), symbols[299]);
}

// The four wanted figures are nodes, scopes, symbols and references. `let x = y;` gives 5, 1, 1,
// 1: program, declaration, declarator, the name `x` and the reference `y`; the root scope; the
// symbol `x`; the use of `y`. Dropping the parameter from `try {} catch (e) {}` takes away two
// nodes and the symbol, 7 to 5 and 1 to 0, but leaves the four scopes as they are.
TEST(SemanticCounts, WorkedExamplesMatchTheWalk) {
    struct Case {
        const char* source;
        bool module;
        Stats want;
    } cases[] = {
        {"", false, {1, 1, 0, 0}},
        {"let x = y;", false, {5, 1, 1, 1}},
        {"function f(a) {}", false, {7, 2, 2, 0}},
        {"try {} catch (e) {}", false, {7, 4, 1, 0}},
        {"try {} catch {}", false, {5, 4, 0, 0}},
        {"a.b;", false, {5, 1, 0, 1}},
        {"for (let i of a) {}", false, {7, 3, 1, 1}},
        {"'use strict'; x;", false, {5, 1, 0, 1}},
        // Program, declaration, default specifier and its name, specifier, its
        // imported name and local name, the source.
        {"import x, { y as z } from 'm';", true, {8, 1, 2, 0}},
        // Program, export, specifier, its two names; declaration, declarator, name.
        {"export { a as b }; let a;", true, {8, 1, 1, 1}},
        // Program, Class, name, body, PropertyDefinition and its key, the value.
        {"class A { #x = 1; }", false, {7, 2, 1, 0}},
        {"class A extends B { static { this; } m() { super.m(); } }", false, {18, 4, 1, 1}},
    };
    for (const Case& c : cases) {
        Analysed a(c.source, c.module ? module_type() : SourceType{});
        ASSERT_TRUE(a.parsed.errors.empty()) << c.source;
        // Counting again after the walk is possible because `count_program` only reads the tree.
        // The figures are compared twice, first with the table and then with what the walk made,
        // so a failure tells whether the counter or the walk went astray.
        Stats s = count_program(a.parsed.program);
        EXPECT_EQ(s.nodes, c.want.nodes) << c.source;
        EXPECT_EQ(s.scopes, c.want.scopes) << c.source;
        EXPECT_EQ(s.symbols, c.want.symbols) << c.source;
        EXPECT_EQ(s.references, c.want.references) << c.source;
        // The walk creates exactly what was counted for these programs.
        EXPECT_EQ(a.result.nodes.size(), c.want.nodes) << c.source;
        EXPECT_EQ(a.result.scoping.scope_count(), c.want.scopes) << c.source;
        EXPECT_EQ(a.result.scoping.symbol_count(), c.want.symbols) << c.source;
        EXPECT_EQ(a.result.scoping.reference_count(), c.want.references) << c.source;
    }
}

// The parser counts what it makes as the pass does: at least the walk's
// figures (cover grammar and absent optional children count too), and the
// same figures where neither occurs.
TEST(SemanticCounts, ParserCountsBoundTheWalk) {
    // `exact` marks the rows where the parser's figures must equal those of the counting walk. In
    // the other rows they may be higher. An arrow such as `(a, b) => a + b`, for example, is first
    // read as a parenthesised expression, so its names can be counted once as references and once
    // as parameters.
    struct Case {
        const char* source;
        bool module;
        bool exact;
    } cases[] = {
        {"", false, true},
        {"let x = y;", false, true},
        {"a.b(c, d);", false, true},
        {"if (a) { let b = c; } else while (d) e++;", false, true},
        {"#!/usr/bin/env x\n'use strict'; 'a'; x;", false, false},
        {"[, a, , b,] = [1, , 2];", false, false},
        {"(a, b) => a + b; ({ a, b: [c] } = d);", false, false},
        {"x = function () {}; class { m() {} }; f(async (p = 1) => await p);", false, false},
        {"function f(a) { label: for (const k in a) { continue label; } }", false, false},
        {"try {} catch ({ e }) { switch (e) { case 1: break; default: } }", false, false},
        {"x = `a${b}c${`d${e}`}`; y = { get g() {}, set s(v) {}, [k]: 1, ...r };", false, false},
        {"import x, { y as z, 'w' as w } from 'm' with { type: 'json' }; export { x as default, z "
         "};",
         true, false},
        {"export default class {} export * as ns from 'n'; export const q = 1;", true, false},
    };
    for (const Case& c : cases) {
        Analysed a(c.source, c.module ? module_type() : SourceType{});
        ASSERT_TRUE(a.parsed.errors.empty()) << c.source;
        // `counts` is optional, so its presence is asserted before it is dereferenced below.
        ASSERT_TRUE(a.parsed.program.counts.has_value()) << c.source;
        const js_ast::TreeCounts& got = *a.parsed.program.counts;
        const Stats want = count_program(a.parsed.program);
        // The lower bound is the rule for every row. A new syntax form that the parser builds
        // without counting shows up here as a figure below that of the counting walk.
        EXPECT_GE(got.nodes, want.nodes) << c.source;
        EXPECT_GE(got.scopes, want.scopes) << c.source;
        EXPECT_GE(got.symbols, want.symbols) << c.source;
        EXPECT_GE(got.references, want.references) << c.source;
        if (c.exact) {
            EXPECT_EQ(got.nodes, want.nodes) << c.source;
            EXPECT_EQ(got.scopes, want.scopes) << c.source;
            EXPECT_EQ(got.symbols, want.symbols) << c.source;
            EXPECT_EQ(got.references, want.references) << c.source;
        }
        // The walk reserved by the parser's counts makes what the counting walk found.
        EXPECT_EQ(a.result.nodes.size(), want.nodes) << c.source;
        EXPECT_EQ(a.result.scoping.reference_count(), want.references) << c.source;
    }
    // A tree that did not come from the parser has no counts; the pass counts it.
    js_ast::Program empty;
    // An empty program still gives one node, the Program itself, as in the first row of the worked
    // examples.
    EXPECT_FALSE(empty.counts.has_value());
    EXPECT_EQ(SemanticBuilder::build({}, empty).nodes.size(), 1u);
}

// The flags are compared as a whole, so a stray extra flag on the root fails as much as a missing
// one. A directive counts by its raw spelling: `'use\x20strict'` has the same string value as
// `'use strict'` but does not switch strict mode on, and neither does the spelling with two
// spaces.
TEST(SemanticRoot, StrictnessOfTheRootScope) {
    struct Case {
        const char* source;
        bool module;
        uint16_t flags;
    } cases[] = {
        {"", false, scope_flags::Top},
        {"'use strict';", false, scope_flags::Top | scope_flags::StrictMode},
        {"'use\\x20strict';", false, scope_flags::Top},
        {"'use  strict';", false, scope_flags::Top},
        {"", true, scope_flags::Top | scope_flags::StrictMode},
    };
    for (const Case& c : cases) {
        Analysed a(c.source, c.module ? module_type() : SourceType{});
        EXPECT_EQ(a.result.scoping.scope_flags(0), c.flags) << c.source;
        EXPECT_FALSE(a.result.scoping.scope_parent(0).has_value());
    }
}

// The rows check only whether an error is reported. Plain functions may repeat in a block of
// sloppy code, but not in strict code, and not when one of them is async. Directly in a function
// body they behave like `var` and may repeat even in a module. A simple catch parameter tolerates
// a `var` of the same name, a destructured one does not. Repeated parameters need sloppy code and
// a simple parameter list, and arrows do not allow them at all.
TEST(SemanticBinding, RedeclarationsAcrossDeclarationKinds) {
    struct Case {
        const char* source;
        bool module;
        bool error;
    } cases[] = {
        {"var a; var a;", false, false},
        {"function f() {} var f;", false, false},
        {"function f() {} var f;", true, true},
        {"let a; var a;", false, true},
        {"var a; let a;", false, true},
        {"{ var x; let x; }", false, true},
        {"{ { var x; } let x; }", false, true},
        {"let x; { var x; }", false, true},
        {"const a = 1; let a;", false, true},
        {"{ function f() {} function f() {} }", false, false},
        {"'use strict'; { function f() {} function f() {} }", false, true},
        {"{ function f() {} function f() {} }", true, true},
        {"function g() { function f() {} function f() {} }", true, false},
        {"{ async function f() {} function f() {} }", false, true},
        {"{ function f() {} var f; }", false, true},
        {"{ var f; function f() {} }", false, true},
        {"(function g() { let g; })", false, false},
        {"function f(a, a) {}", false, false},
        {"'use strict'; function f(a, a) {}", false, true},
        {"(a, a) => 1", false, true},
        {"function f(a, a = 1) {}", false, true},
        {"function f(a) { var a; }", false, false},
        {"try {} catch (e) { let e; }", false, true},
        {"try {} catch (e) { var e; }", false, false},
        {"try {} catch ({ e }) { var e; }", false, true},
        {"try {} catch ([e, e]) {}", false, true},
        {"if (x) function f() {} var f;", false, false},
    };
    for (const Case& c : cases) {
        Analysed a(c.source, c.module ? module_type() : SourceType{});
        ASSERT_TRUE(a.parsed.errors.empty()) << c.source << ": " << a.parsed.errors[0].message();
        // The negation turns the error list into a yes or no, so a row that reports two errors
        // passes like one that reports a single error.
        EXPECT_EQ(!a.result.errors.empty(), c.error) << c.source;
    }
}

// The first label points at the earlier declaration and the second at the repeat. In `let a; var
// a;` the two names stand at offsets 4 and 11; the text under both is `a`, so the offsets are what
// tells them apart.
TEST(SemanticBinding, RedeclarationLabelsBothDeclarations) {
    Analysed a("let a; var a;");
    ASSERT_EQ(a.messages(), std::vector<std::string>{"Identifier `a` has already been declared"});
    EXPECT_EQ(a.label_text(0, 0), "a|`a` has already been declared here");
    EXPECT_EQ(a.label_text(0, 1), "a|It can not be redeclared here");
    EXPECT_EQ((*a.result.errors[0].labels())[0].offset, 4u);
    EXPECT_EQ((*a.result.errors[0].labels())[1].offset, 11u);
}

// Three `var` declarations share one symbol. The list holds all three, the first included, so its
// size is 3 and not the number of repeats; the names start at 4, 11 and 18.
TEST(SemanticBinding, RedeclarationListKeepsEveryDeclarationInOrder) {
    Analysed a("var a; var a; var a;");
    SymbolId s = *a.root_symbol("a");
    const auto& list = a.result.scoping.symbol_redeclarations(s);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].span.start, 4u);
    EXPECT_EQ(list[1].span.start, 11u);
    EXPECT_EQ(list[2].span.start, 18u);
}

// Whether some reference writes a symbol, from wherever the write stands
// (a later reference, a nested function, one resolved on leaving a scope).
TEST(SemanticBinding, WrittenSymbolsAreMarked) {
    struct Case {
        const char* source;
        bool written;
    };
    const Case cases[] = {
        {"let x = 1; x;", false},
        {"let x; x = 1;", true},
        {"let x; x; x; x += 1;", true},
        {"let x = 0; x++;", true},
        {"let x; [x] = [1];", true},
        {"let x; ({ a: x } = {});", true},
        {"let x; for (x of []);", true},
        {"let x; for (x in {});", true},
        {"let x; function f() { return () => { x = 2; }; }", true},
        {"let x; function f() { return x; }", false},
        {"let x; x.y = 1; x[0] = 2;", false},
        {"function x() {} x();", false},
        {"var x; { let x; x = 1; }", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Analysed a(c.source);
        // The question is put to the root's `x`. Each row declares one at the top level, which
        // makes the dereference valid; a new row has to do the same.
        EXPECT_EQ(a.result.scoping.symbol_written(*a.root_symbol("x")), c.written);
    }
}

TEST(SemanticBinding, BlockFunctionsHoistOnlyInSloppyCode) {
    {
        // In sloppy code the block function also gets a binding in the root, so the call after the
        // block resolves and no global is left over.
        Analysed a("{ function f() {} } f();");
        ASSERT_TRUE(a.root_symbol("f").has_value());
        EXPECT_TRUE(a.result.scoping.root_unresolved_references().empty());
    }
    {
        Analysed a("'use strict'; { function f() {} } f();");
        EXPECT_FALSE(a.root_symbol("f").has_value());
        // `count` on a map tells only whether the name is a key, so 1 means that `f` is listed as
        // a global, not that it is used once.
        EXPECT_EQ(a.result.scoping.root_unresolved_references().count("f"), 1u);
    }
}

TEST(SemanticBinding, CatchVarMovesOutToTheFunctionScope) {
    // The `var e` shares its name with the catch parameter but belongs to the root scope. The last
    // `e` stands outside the catch clause, so it can only resolve if the binding has been moved
    // out; otherwise it would be listed as a global.
    Analysed a("try {} catch (e) { var e; } e;");
    EXPECT_TRUE(a.result.errors.empty());
    EXPECT_TRUE(a.root_symbol("e").has_value());
    EXPECT_TRUE(a.result.scoping.root_unresolved_references().empty());
}

TEST(SemanticReferences, ResolveInnermostAndCollectGlobals) {
    // The `x` in the function body resolves to the parameter, which leaves the outer `x` with the
    // last statement as its one reference. `y` is bound nowhere, so both of its uses, one in the
    // function and one after it, are collected under a single name.
    Analysed a("let x; function f(x) { return x + y; } y; x;");
    const Scoping& s = a.result.scoping;
    SymbolId outer = *a.root_symbol("x");
    ASSERT_EQ(s.symbol_resolved_references(outer).size(), 1u);
    const auto& unresolved = s.root_unresolved_references();
    ASSERT_EQ(unresolved.count("y"), 1u);
    const auto& ys = unresolved.at("y");
    ASSERT_EQ(ys.size(), 2u);
    // The list keeps references in the order of the walk, so the use inside the function, which
    // comes first in the text, has the smaller id.
    EXPECT_LT(ys[0], ys[1]);
    // Every reference is either resolved to one symbol or listed once as a global.
    uint32_t total = 0;
    // Here the sum is one for the outer `x`, one for the parameter, none for `f` and two for `y`,
    // which equals the four references made. A reference that is lost, or listed both with a
    // symbol and as a global, would break the equality.
    for (SymbolId id = 0; id < s.symbol_count(); ++id)
        total += s.symbol_resolved_references(id).size();
    for (const auto& [name, refs] : unresolved) total += refs.size();
    EXPECT_EQ(total, s.reference_count());
}

TEST(SemanticReferences, WriteAndReadWriteFlags) {
    // The declaration `let a` is not a reference, so four entries remain, in source order. A plain
    // assignment writes without reading, whereas `+=` and `++` need the old value and carry both
    // flags.
    Analysed a("let a; a = 1; a += 1; a++; a;");
    const Scoping& s = a.result.scoping;
    SymbolId sym = *a.root_symbol("a");
    const auto& refs = s.symbol_resolved_references(sym);
    ASSERT_EQ(refs.size(), 4u);
    EXPECT_EQ(s.reference(refs[0]).flags, reference_flags::Write);
    EXPECT_EQ(s.reference(refs[1]).flags, reference_flags::Read | reference_flags::Write);
    EXPECT_EQ(s.reference(refs[2]).flags, reference_flags::Read | reference_flags::Write);
    EXPECT_EQ(s.reference(refs[3]).flags, reference_flags::Read);
}

// The flags of the first reference to `a` in each program.
TEST(SemanticReferences, FlagsFollowTheTargetPosition) {
    using namespace reference_flags;
    struct Case {
        const char* source;
        uint8_t flags;
    } cases[] = {
        {"a = 1;", Write},
        {"a += 1;", Read | Write},
        {"a ?"
         "?= 1;",
         Read | Write},
        {"--a;", Read | Write},
        {"a.b = 1;", Read},
        {"a[0] += 1;", Read},
        {"[a] = b;", Write},
        {"[...a] = b;", Write},
        {"[a = 1] = b;", Write},
        {"({ a } = b);", Write},
        {"({ x: a } = b);", Write},
        {"({ ...a } = b);", Write},
        {"[a.b] = c;", Read},
        {"for (a in b) ;", Write},
        {"for (a of b) ;", Write},
        {"x = a;", Read},
        {"[x = a] = y;", Read},
        {"a.b++;", Read},
    };
    for (const Case& c : cases) {
        Analysed a(c.source);
        ASSERT_TRUE(a.parsed.errors.empty()) << c.source;
        const auto& unresolved = a.result.scoping.root_unresolved_references();
        // `a` is declared in none of the sources, so its references are found among the globals.
        // The front entry is the first use in the text.
        auto it = unresolved.find(std::string_view("a"));
        ASSERT_NE(it, unresolved.end()) << c.source;
        EXPECT_EQ(a.result.scoping.reference(it->second.front()).flags, c.flags) << c.source;
    }
}

TEST(SemanticScopes, DirectEvalMarksEveryEnclosingScope) {
    {
        // Scope ids follow the order in which the walk enters the scopes: root 0, function 1,
        // block 2, arrow 3, sibling block 4. The call to `eval` marks 3, 2, 1 and 0, which gives
        // four, and the last id is the sibling that must stay unmarked.
        Analysed a("function f() { { () => eval(x); } } { }");
        const Scoping& s = a.result.scoping;
        uint32_t marked = 0;
        for (ScopeId id = 0; id < s.scope_count(); ++id)
            if (s.scope_flags(id) & scope_flags::DirectEval) ++marked;
        // Root, function, block and arrow; not the sibling block.
        EXPECT_EQ(marked, 4u);
        EXPECT_FALSE(s.scope_flags(s.scope_count() - 1) & scope_flags::DirectEval);
    }
    // Only a call written as plain `eval(...)` is a direct eval. A comma expression, a member call
    // and an optional call evaluate in the global scope, so they need no mark on the scopes around
    // them.
    for (const char* indirect : {"() => (0, eval)(x);", "() => o.eval(x);", "() => eval?.(x);"}) {
        Analysed a(indirect);
        for (ScopeId id = 0; id < a.result.scoping.scope_count(); ++id)
            EXPECT_FALSE(a.result.scoping.scope_flags(id) & scope_flags::DirectEval) << indirect;
    }
}

TEST(SemanticScopes, AncestorsRunFromTheScopeToTheRoot) {
    Analysed a("function f() { { () => 1; } }");
    const Scoping& s = a.result.scoping;
    // The arrow is entered last and so has the highest id, 3. The list starts with the scope asked
    // about and ends with the root, {3, 2, 1, 0}; for the root it has just the one entry.
    ScopeId innermost = s.scope_count() - 1;
    EXPECT_EQ(s.scope_ancestors(innermost), (std::vector<ScopeId>{innermost, 2, 1, 0}));
    EXPECT_EQ(s.scope_ancestors(0), std::vector<ScopeId>{0});
}

TEST(SemanticScopes, StrictnessIsInherited) {
    Analysed a("function f() { 'use strict'; { () => 1; } } function g() {}");
    const Scoping& s = a.result.scoping;
    // The scopes are root 0, `f` 1, its block 2, the arrow 3 and `g` 4. The loop covers 1 to 3,
    // which have or inherit the directive of `f`. The last scope is a sibling and stays sloppy, so
    // the strictness ends where `f` does.
    for (ScopeId id = 1; id < s.scope_count() - 1; ++id)
        EXPECT_TRUE(s.scope_flags(id) & scope_flags::StrictMode) << id;
    EXPECT_FALSE(s.scope_flags(s.scope_count() - 1) & scope_flags::StrictMode);
}

TEST(SemanticJumps, BreakContinueAndLabels) {
    // A function body hides the loops and labels around it. An unlabelled `break` there finds no
    // target, a labelled one gets the message about the function boundary, and a label that is
    // open nowhere is reported as undefined. The same hiding allows the label `a` to be used again
    // in a function inside the statement labelled `a`. A `continue` also needs a loop under its
    // label, and `a: b: while` counts the loop for both labels.
    struct Case {
        const char* source;
        const char* message;  // empty: no error
    } cases[] = {
        {"while (x) { break; }", ""},
        {"switch (x) { case 1: break; }", ""},
        {"a: { break a; }", ""},
        {"a: while (x) { continue a; }", ""},
        {"a: b: while (x) { continue a; }", ""},
        {"break;", "Illegal break statement"},
        {"while (x) { () => { break; }; }", "Illegal break statement"},
        {"switch (x) { case 1: continue; }",
         "Illegal continue statement: no surrounding iteration statement"},
        {"a: while (x) { (function () { break a; }); }",
         "Jump target cannot cross function boundary."},
        {"while (x) { break b; }", "Use of undefined label"},
        {"a: { continue a; }",
         "A `continue` statement can only jump to a label of an enclosing `for`, `while` or `do "
         "while` statement."},
        {"a: { a: ; }", "Label `a` has already been declared"},
        {"a: { function f() { a: ; } }", ""},
    };
    for (const Case& c : cases) expect_outcome(c.source, false, c.message);
}

TEST(SemanticEarlyErrors, AcceptExactlyTheValidPrograms) {
    // Parentheses do not hide the operand of `delete`, so `delete ((x))` is an error in strict
    // code while `delete x.y` is not. In `function f(eval) { 'use strict'; }` the directive comes
    // after the parameter it makes invalid, so the parameters have to be judged with the
    // strictness of the body.
    struct Case {
        const char* source;
        bool module;
        const char* message;  // empty: the program is valid
    } cases[] = {
        {"with (o) { x; }", false, ""},
        {"'use strict'; with (o) {}", false, "'with' statements are not allowed"},
        {"with (o) {}", true, "'with' statements are not allowed"},
        {"switch (x) { default: case 1: }", false, ""},
        {"switch (x) { default: case 1: default: }", false,
         "A 'default' clause cannot appear more than once in a 'switch' statement."},
        {"delete x;", false, ""},
        {"'use strict'; delete x.y;", false, ""},
        {"'use strict'; delete ((x));", false,
         "Delete of an unqualified identifier in strict mode."},
        {"delete x;", true, "Delete of an unqualified identifier in strict mode."},
        {"var eval; arguments = 1;", false, ""},
        {"'use strict'; var eval;", false, "Cannot assign to 'eval' in strict mode"},
        {"'use strict'; arguments++;", false, "Cannot assign to 'arguments' in strict mode"},
        {"'use strict'; ({ eval } = o);", false, "Cannot assign to 'eval' in strict mode"},
        {"'use strict'; eval.x = 1; f(arguments);", false, ""},
        {"function f(eval) { 'use strict'; }", false, "Cannot assign to 'eval' in strict mode"},
        {"if (x) function f() {}", false, ""},
        {"'use strict'; if (x) function f() {}", false, "Invalid function declaration"},
        {"let x = 1; { let x = 2; } function g() { var x; }", true, ""},
    };
    for (const Case& c : cases) expect_outcome(c.source, c.module, c.message);
}

TEST(SemanticEarlyErrors, DuplicateDefaultLabelsBothClauses) {
    // The first label covers the whole clause with its statement, `default: break;`, and the
    // second clause is empty, so its text ends at the colon.
    Analysed a("switch (x) { default: break; case 1: default: }");
    ASSERT_EQ(a.result.errors.size(), 1u);
    EXPECT_EQ(a.label_text(0, 0), "default: break;|First 'default' clause is here.");
    EXPECT_EQ(a.label_text(0, 1), "default:|Another 'default' clause cannot appear here.");
    EXPECT_EQ(a.result.errors[0].code_number().value_or(""), "1113");
}

TEST(SemanticJumps, UndefinedLabelSuggestsTheClosestOpenLabel) {
    // `outr` is one insertion away from `outer`, which is close enough for a suggestion. `zzz` is
    // within the allowed length difference of 2, but its distance to `outer` is 5, so no help is
    // given.
    Analysed a("outer: while (x) { break outr; }");
    ASSERT_EQ(a.result.errors.size(), 1u);
    EXPECT_EQ(a.result.errors[0].help().value_or(""), "Did you mean 'outer'?");
    Analysed far("outer: while (x) { break zzz; }");
    ASSERT_EQ(far.result.errors.size(), 1u);
    EXPECT_FALSE(far.result.errors[0].help().has_value());
}

TEST(SemanticJumps, UnusedLabelsAreListed) {
    // `a` is used by the `break`, so only `b` is listed, and an unused label is not an error. The
    // list holds node ids, not names.
    Analysed a("a: while (x) { break a; } b: ;");
    ASSERT_EQ(a.result.unused_labels.size(), 1u);
    const void* label = a.result.nodes.node(a.result.unused_labels[0]);
    // The node table keeps untyped pointers, so the cast is right only because the entries of
    // `unused_labels` are ids of labelled statements.
    EXPECT_EQ(static_cast<const js_ast::LabeledStatement*>(label)->label.name.view(), "b");
}

TEST(SemanticTree, NodeCellsAndParentsAgree) {
    Analysed a("function f(a) { return a; }");
    const AstNodes& n = a.result.nodes;
    EXPECT_EQ(a.parsed.program.node_id, 0u);
    EXPECT_EQ(n.records[0].kind, AstKind::Program);
    // Ids are given on entering a node, so a parent always has a smaller id than its children.
    // Code that runs through the table from front to back may therefore count on having seen the
    // parent first. The loop starts at 1 because the root has no parent below it.
    for (NodeId id = 1; id < n.size(); ++id) EXPECT_LT(n.parents[id], id);
    auto* f = a.parsed.program.body[0].as<js_ast::Function>();
    // The links are checked both ways: the tree node stores its id, and the table gives back the
    // same tree node for that id. The same is done for the scope, whose `scope_node` leads back to
    // the function.
    EXPECT_EQ(n.node(f->node_id), f);
    EXPECT_EQ(a.result.scoping.scope_node(f->scope_id), f->node_id);
    EXPECT_EQ(a.result.scoping.symbol_name(f->id.symbol_id), "f");
    // Every node has its scope: the function lies in the program's, the
    // reference in its body in the function's.
    ASSERT_EQ(n.scopes.size(), n.size());
    EXPECT_EQ(n.scopes[f->node_id], a.parsed.program.scope_id);
    auto* ret = f->body->statements[0].as<js_ast::ReturnStatement>();
    auto* ref = ret->argument.as<js_ast::IdentifierReference>();
    EXPECT_EQ(n.scopes[ref->node_id], f->scope_id);
    // The result's views borrow the program's text and comments.
    Analysed commented("// one\nx; /* two */");
    EXPECT_EQ(commented.result.comments.size(), 2u);
    // Comparing the `data` pointers, and not the contents, shows that no copy was made. Whoever
    // keeps a `SemanticResult` therefore has to keep the program and its text alive as well.
    EXPECT_EQ(commented.result.comments.data(), commented.parsed.program.comments.data());
    EXPECT_EQ(commented.result.source_text.data(), commented.text.data());
}

TEST(SemanticInterrupt, LongProgramStopsWhenTheHostSaysSo) {
    // 1200 statements of four nodes come to 4800 nodes. A walk that ends with fewer than 4200 has
    // clearly stopped before the end.
    std::string big;
    for (int i = 0; i < 1200; ++i) big += "x = 1;\n";  // four nodes each
    big += "break;";
    struct Counter {
        int calls = 0;
    } counter;
    // A lambda without captures converts to the plain function pointer that the hook table needs,
    // so the state comes in through the `void*`, here the counter. The hook stores the addresses
    // of `counter` and `ops`, and both outlive the pass, which runs inside the constructor of
    // `Analysed`.
    js_parser::InterruptOps ops{[](void* d) {
        ++static_cast<Counter*>(d)->calls;
        return true;
    }};
    SemanticBuilder b;
    b.interrupt = js_parser::InterruptHook{&counter, &ops};
    Analysed a(big, {}, b);
    EXPECT_TRUE(a.result.interrupted);
    // One call means that the pass does not ask again once the host has answered yes.
    EXPECT_EQ(counter.calls, 1);
    EXPECT_TRUE(a.result.errors.empty());  // the stray break at the end is never reached
    EXPECT_LT(a.result.nodes.size(), 4200u);

    Counter quiet;
    js_parser::InterruptOps no{[](void* d) {
        ++static_cast<Counter*>(d)->calls;
        return false;
    }};
    SemanticBuilder small;
    small.interrupt = js_parser::InterruptHook{&quiet, &no};
    Analysed s("x = 1; y = 2;", {}, small);
    EXPECT_FALSE(s.result.interrupted);
    // The two statements make nine nodes with the Program, and the hook is not asked at all. The
    // walk polls at intervals and not at each node, so a short program runs to its end without a
    // call.
    EXPECT_EQ(quiet.calls, 0);
}

// The pass recurses once per nesting level, like the parser. On a script
// thread's 8 MiB stack it must get through the deepest text the parser
// accepts, for every kind of nesting.
struct DeepJob {
    std::string text;
    bool semantic = false;  // also run the pass
    bool parsed = false;
    uint32_t nodes = 0;
};

// Has the signature of a thread's start function. The arena and the tree die when it returns, so
// only plain values go back through the job. The pass is skipped after a parse error, which leaves
// `nodes` at 0.
void* deep_job(void* arg) {
    auto* job = static_cast<DeepJob*>(arg);
    Arena arena;
    js_parser::ParseResult parsed =
        js_parser::Parser::parse(js_parser::ParseRequest{{}, {}, arena, job->text, std::nullopt});
    job->parsed = parsed.errors.empty();
    if (job->parsed && job->semantic)
        job->nodes = SemanticBuilder::build({}, parsed.program).nodes.size();
    return nullptr;
}

// Runs `job` on a thread with a script thread's 8 MiB stack and waits for it.
void on_script_stack(void* (*job)(void*), void* arg) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 8u << 20);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, job, arg), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// The assertion macro in `on_script_stack` can only stand in a function that returns void, so this
// wrapper exists to hand the finished job back by value.
DeepJob run_on_script_stack(std::string text, bool semantic) {
    DeepJob job{std::move(text), semantic};
    on_script_stack(&deep_job, &job);
    return job;
}

// With "(", "x", ")" and depth 2 the result is "((x))". An empty `close` gives a prefix form, such
// as "if(a)if(a)x".
std::string nested(std::string_view open, std::string_view middle, std::string_view close,
                   int depth) {
    std::string out;
    for (int i = 0; i < depth; ++i) out += open;
    out += middle;
    for (int i = 0; i < depth; ++i) out += close;
    return out;
}

// Some shapes cost the walk more stack per level than the parser: at the
// deepest text the parser accepts, the walk either gets through or stops with
// the nesting error, and it never runs off the stack.
struct DeepestJob {
    // Like `DeepJob`, but it keeps the messages, as strings of its own, because the semantic
    // result they come from is gone when the thread function returns.
    std::string text;
    bool parsed = false;
    bool interrupted = false;
    std::vector<std::string> messages;
};

// Always runs the pass if the text parses. The messages are kept and not judged here; the calling
// test decides which of them are acceptable, after the thread has ended.
void* deepest_job(void* arg) {
    auto* job = static_cast<DeepestJob*>(arg);
    Arena arena;
    js_parser::ParseResult parsed =
        js_parser::Parser::parse(js_parser::ParseRequest{{}, {}, arena, job->text, std::nullopt});
    job->parsed = parsed.errors.empty();
    if (!job->parsed) return nullptr;
    SemanticResult r = SemanticBuilder::build({}, parsed.program);
    job->interrupted = r.interrupted;
    for (const JsDiagnostic& d : r.errors) job->messages.emplace_back(d.message());
    return nullptr;
}

TEST(SemanticNesting, TooDeepForTheWalkGivesTheNestingError) {
    // Each text is valid at any depth (distinct labels), so the only error the
    // pass may give is the nesting error.
    const auto labels = [](int depth) {
        // Depth 2 gives "l0:l1:x". The number is needed because a label repeated inside its own
        // statement is an error, which would hide the result this test looks for.
        std::string out;
        for (int i = 0; i < depth; ++i) out += "l" + std::to_string(i) + ":";
        return out + "x";
    };
    const auto repeat = [](std::string_view open) {
        return [open](int depth) { return nested(open, "x", "", depth); };
    };
    // The generators have different lambda types, and `std::function` brings them under one type
    // so that one loop can run them all. The loop expects each generator to give longer nesting
    // for a larger number.
    const std::pair<const char*, std::function<std::string(int)>> shapes[] = {
        {"labels", labels},
        {"if", repeat("if(a)")},
        {"while", repeat("while(a)")},
        {"with", repeat("with(a)")}};
    for (const auto& [name, make] : shapes) {
        // A binary search for the deepest text the parser accepts. `lo` is the deepest depth known
        // to parse and `hi` the upper end of what is still open; depth 1 is taken to parse without
        // a try. The search rests on the rule that when one depth parses, the smaller ones do too.
        // The range of 2^18 is halved on each turn, so about 18 threads are run for each shape.
        int lo = 1, hi = 1 << 18;
        while (lo < hi) {
            // The midpoint is rounded up. With `lo` 1 and `hi` 2, rounding down would give 1
            // again, and a successful parse would leave `lo` where it was for ever.
            int mid = (lo + hi + 1) / 2;
            if (run_on_script_stack(make(mid), false).parsed)
                lo = mid;
            else
                hi = mid - 1;
        }
        DeepestJob job;
        job.text = make(lo);
        on_script_stack(&deepest_job, &job);
        ASSERT_TRUE(job.parsed) << name;
        EXPECT_FALSE(job.interrupted) << name;
        // Two outcomes are accepted: no error at all, or the nesting error alone. The streamed
        // text calls `front` on the messages, which is valid because this expectation can only
        // fail when there is at least one. A stack overflow would not arrive here; it would end
        // the test program.
        EXPECT_TRUE(job.messages.empty() ||
                    (job.messages.size() == 1 && job.messages[0] == "Nesting is too deep"))
            << name << " at depth " << lo << ": " << job.messages.front();
    }
}

TEST(SemanticNesting, DeepestParsedTextsPass) {
    struct Shape {
        const char* open;
        const char* middle;
        const char* close;
    } shapes[] = {{"(", "x", ")"},
                  {"[", "", "]"},
                  {"{", "", "}"},
                  {"function f(){", "", "}"},
                  {"({a:", "1", "})"},
                  {"class A{static{", "", "}}"},
                  {"x=>", "1", ""},
                  {"`${", "x", "}`"},
                  {"try{", "", "}catch(e){}"}};
    for (const Shape& s : shapes) {
        // The same search as in the test before, over 2^17 depths. It only parses, because the
        // question at this stage is where the parser's own limit lies; the pass runs once, at the
        // depth that was found.
        int lo = 1, hi = 1 << 17;  // the parser stops far below this
        while (lo < hi) {
            int mid = (lo + hi + 1) / 2;
            if (run_on_script_stack(nested(s.open, s.middle, s.close, mid), false).parsed)
                lo = mid;
            else
                hi = mid - 1;
        }
        DeepJob job = run_on_script_stack(nested(s.open, s.middle, s.close, lo), true);
        EXPECT_TRUE(job.parsed) << s.open;
        // Each nesting level makes at least one node and the Program adds another, so a complete
        // walk has more than `lo` nodes. Fewer would mean that the walk gave up on the way, and
        // this check notices that without looking at the messages.
        EXPECT_GT(job.nodes, static_cast<uint32_t>(lo)) << s.open << " at depth " << lo;
    }
}

TEST(SemanticBuilderOptions, NoChecksReportNothing) {
    SemanticBuilder b;
    b.check_syntax_error = false;
    // With the checks on, the stray `break`, the repeated label and the repeated `let` are errors.
    // The string `'use strict'` comes after other statements, so it is an ordinary expression here
    // and not a directive.
    Analysed a("break; a: { a: ; } let x; let x; 'use strict'; x = 08;", {}, b);
    EXPECT_TRUE(a.result.errors.empty());
    // The second text covers what modules and classes add: an export without a declaration, a
    // `var` that repeats an import, and a private name that no class declares.
    Analysed m("export { y }; import a from 'm'; var a; class A { m() { this.#z; } }",
               module_type(), b);
    EXPECT_TRUE(m.result.errors.empty());
}

// Parse plus semantic pass over valid programs and programs with one early
// error: exactly the valid ones pass, the others give their own message.
TEST(SemanticEarlyErrors, StrictModeLiteralsIdentifiersAndContexts) {
    // Backslashes are doubled for C++, so "'\\08'" is the JavaScript text `'\08'`. A directive
    // reaches back over the strings before it in the same prologue, which makes `'\01'; 'use
    // strict';` an error. It also covers the function's own name and parameters, as in `function
    // yield() { 'use strict'; }`. `\0` without a digit after it stays legal. For `__proto__` only
    // the `name: value` form counts, so shorthand, computed keys and methods may stand beside it.
    struct Case {
        const char* source;
        bool module;
        const char* message;  // empty: the program is valid
    } cases[] = {
        // Legacy octal escapes and numbers.
        {"'\\08';", false, ""},
        {"'use strict'; '\\08';", false,
         "'0'-prefixed octal literals and octal escape sequences are deprecated"},
        {"'use strict'; '\\0'; '\\\\8'; 'a\\n';", false, ""},
        {"'use strict'; '\\8';", false, "Invalid escape sequence"},
        {"function f() { 'use strict'; return '\\7'; }", false,
         "'0'-prefixed octal literals and octal escape sequences are deprecated"},
        {"'\\01'; 'use strict';", false,
         "'0'-prefixed octal literals and octal escape sequences are deprecated"},
        {"x = 08 + 017 + 08.5;", false, ""},
        {"'use strict'; x = 08;", false,
         "Decimals with leading zeros are not allowed in strict mode"},
        {"'use strict'; x = 08.5;", false,
         "Decimals with leading zeros are not allowed in strict mode"},
        {"'use strict'; x = 017;", false,
         "'0'-prefixed octal literals and octal escape sequences are deprecated"},
        {"x = 0.5 + 0o17 + 0x1F + 0;", true, ""},
        {"x = ({ '\\1': 1 });", true,
         "'0'-prefixed octal literals and octal escape sequences are deprecated"},
        // 'use strict' in a function with non-simple parameters.
        {"function f(a) { 'use strict'; }", false, ""},
        {"function f(a = 1) { 'use strict'; }", false,
         "Illegal 'use strict' directive in function with non-simple parameter list"},
        {"function f({ a }) { 'use strict'; }", false,
         "Illegal 'use strict' directive in function with non-simple parameter list"},
        {"(...a) => { 'use strict'; };", false,
         "Illegal 'use strict' directive in function with non-simple parameter list"},
        // Reserved words.
        {"var let, yield, static, implements; interface: ;", false, ""},
        {"'use strict'; var let;", false, "The keyword 'let' is reserved"},
        {"function f() { 'use strict'; var yield; }", false, "The keyword 'yield' is reserved"},
        {"'use strict'; x = implements;", false, "The keyword 'implements' is reserved"},
        {"'use strict'; package: ;", false, "The keyword 'package' is reserved"},
        {"x = protected;", true, "The keyword 'protected' is reserved"},
        {"var await;", false, ""},
        {"function yield() { 'use strict'; }", false, "The keyword 'yield' is reserved"},
        {"function eval() { 'use strict'; }", false, "Cannot assign to 'eval' in strict mode"},
        {"function f(a, a) { 'use strict'; }", false, "Identifier `a` has already been declared"},
        // `let` as a name inside lexical declarations.
        {"var [let] = x;", false, ""},
        {"for (var let in x) ;", false, ""},
        {"let let = 1;", false,
         "`let` cannot be declared as a variable name inside of a `let` declaration"},
        {"const { a: let } = x;", false,
         "`let` cannot be declared as a variable name inside of a `const` declaration"},
        {"for (let let of x) ;", false,
         "`let` cannot be declared as a variable name inside of a `let` declaration"},
        {"let f = function (let) {};", false, ""},
        // Loops.
        {"for (var x = 1 in o) ;", false, ""},
        {"for (var [x] = 1 in o) ;", false,
         "for-in loop variable declaration may not have an initializer"},
        {"'use strict'; for (var x = 1 in o) ;", false,
         "for-in loop variable declaration may not have an initializer"},
        {"for (var a, b of o) ;", false,
         "Only a single declaration is allowed in a `for...of` statement"},
        {"for (let a, b in o) ;", false,
         "Only a single declaration is allowed in a `for...in` statement"},
        // Labelled function declarations.
        {"a: function f() {}", false, ""},
        {"a: b: function f() {}", false, ""},
        {"if (x) a: function f() {}", false, "Invalid function declaration"},
        {"while (x) a: b: function f() {}", false, "Invalid function declaration"},
        {"'use strict'; a: function f() {}", false, "Invalid function declaration"},
        // Jumps across static blocks and arrows.
        {"lbl: while (x) { () => { continue lbl; }; }", false,
         "Jump target cannot cross function boundary."},
        {"lbl: while (x) { () => { a: { break lbl; } }; }", false,
         "Jump target cannot cross function boundary."},
        // Compound assignment to a pattern.
        {"a += 1; a.b **= 2;", false, ""},
        // new.target and import.meta.
        {"function f() { new.target; () => new.target; }", false, ""},
        {"new.target;", false, "Unexpected new.target expression"},
        {"() => new.target;", false, "Unexpected new.target expression"},
        {"x = { m() { return new.target; } };", false, ""},
        {"import.meta;", true, ""},
        // super outside methods.
        {"x = { m() { return super.x; }, get g() { return super.y; } };", false, ""},
        {"x = { m() { return () => super.x; } };", false, ""},
        {"function f() { return super.x; }", false,
         "'super' can only be referenced in members of derived classes or object literal "
         "expressions."},
        {"x = { f: function () { return super.x; } };", false,
         "'super' can only be referenced in members of derived classes or object literal "
         "expressions."},
        {"x = { m() { function g() { super.x; } } };", false,
         "'super' can only be referenced in members of derived classes or object literal "
         "expressions."},
        // __proto__ in object literals.
        {"x = { __proto__: 1, ['__proto__']: 2, __proto__() {} };", false, ""},
        {"x = { __proto__, __proto__: 1 };", false, ""},
        {"x = { __proto__: 1, \"__proto__\": 2 };", false,
         "Identifier `__proto__` has already been declared"},
        // Strict-mode targets: the name itself must be the target.
        {"'use strict'; [x = eval] = y; ({ a: b = arguments } = c); f(eval);", false, ""},
        {"'use strict'; [eval] = y;", false, "Cannot assign to 'eval' in strict mode"},
        {"'use strict'; for (arguments of y) ;", false,
         "Cannot assign to 'arguments' in strict mode"},
    };
    // Rows marked as modules are strict without a directive, so the flag alone makes `x =
    // protected;` an error. Only the first message is compared, and it has to be the only one, so
    // a new row should contain a single mistake.
    for (const Case& c : cases) expect_outcome(c.source, c.module, c.message);
}

TEST(SemanticEarlyErrors, LabelsAndHelpTexts) {
    {
        Analysed a("'use strict'; '\\8';");
        ASSERT_EQ(a.result.errors.size(), 1u);
        EXPECT_EQ(a.result.errors[0].help().value_or(""),
                  "\\8 and \\9 are not allowed in strict mode");
        // The label covers the whole literal with its quotes, not just the escape, and has no
        // words of its own, so nothing follows the bar.
        EXPECT_EQ(a.label_text(0, 0), "'\\8'|");
    }
    {
        Analysed a("function f(a = 1) { 'use strict'; }");
        ASSERT_EQ(a.result.errors.size(), 1u);
        EXPECT_EQ(a.label_text(0, 0), "'use strict';|");
    }
    {
        // The other properties make sure that the two `__proto__` keys are found among neighbours.
        // The keys match by their value, so the plain and the quoted form are the same name, while
        // each label shows the form written in the source.
        Analysed a("x = { a: 1, __proto__: 1, b: 2, '__proto__': 2 };");
        ASSERT_EQ(a.result.errors.size(), 1u);
        EXPECT_EQ(a.label_text(0, 0), "__proto__|`__proto__` has already been declared here");
        EXPECT_EQ(a.label_text(0, 1), "'__proto__'|It can not be redeclared here");
    }
    {
        // The undefined label's suggestion is the innermost of two equally close labels.
        Analysed a("bar: baz: while (x) { break bax; }");
        ASSERT_EQ(a.result.errors.size(), 1u);
        EXPECT_EQ(a.result.errors[0].help().value_or(""), "Did you mean 'baz'?");
    }
}

TEST(SemanticReferences, ParameterDefaultsResolveBeforeTheBody) {
    {
        // The default sees the outer `let`, not the body's `var` of the same name.
        Analysed a("let b; function f(a = b) { var b; }");
        SymbolId outer = *a.root_symbol("b");
        EXPECT_EQ(a.result.scoping.symbol_resolved_references(outer).size(), 1u);
    }
    {
        // With no outer binding the final resolution finds the body's `var`.
        Analysed a("function f(a = b) { var b; }");
        EXPECT_TRUE(a.result.scoping.root_unresolved_references().empty());
    }
    {
        // The same rule holds for a catch clause: the default in its pattern is resolved against
        // the scopes outside the block, so it finds the root's `e` and not the `let e` of the
        // catch body.
        Analysed a("let e = 1; try {} catch ({ x = e }) { let e; }");
        SymbolId outer = *a.root_symbol("e");
        EXPECT_EQ(a.result.scoping.symbol_resolved_references(outer).size(), 1u);
    }
}

TEST(SemanticTree, YieldMarksTheEnclosingFunctionOnly) {
    // The arrow is closed before the `yield` is reached, so the mark has to go to the function
    // that is open at that point and not to the one entered last. `h` shows that the mark does not
    // carry over to the next function.
    Analysed a("function* g() { () => {}; yield 1; } function h() {}");
    const AstNodes& n = a.result.nodes;
    auto* g = a.parsed.program.body[0].as<js_ast::Function>();
    auto* h = a.parsed.program.body[1].as<js_ast::Function>();
    EXPECT_TRUE(n.records[g->node_id].flags & node_flags::HasYield);
    EXPECT_FALSE(n.records[h->node_id].flags & node_flags::HasYield);
}

// The flags that stand in for the node pointers once the table drops them.
TEST(SemanticTree, FunctionAndDeleteFlagsFollowTheNodes) {
    // PlainFunction and DeclaredFunction are independent. `async function f() {}` is declared but
    // not plain, an arrow is plain but not declared, an async generator expression is neither, and
    // a plain function declaration has both.
    struct Case {
        const char* source;
        AstKind kind;
        uint8_t expected;  // of PlainFunction | DeclaredFunction | Delete
    };
    using namespace node_flags;
    const Case cases[] = {
        {"function f() {}", AstKind::Function, PlainFunction | DeclaredFunction},
        {"(function () {});", AstKind::Function, PlainFunction},
        {"async function f() {}", AstKind::Function, DeclaredFunction},
        {"function* g() {}", AstKind::Function, DeclaredFunction},
        {"(async function* () {});", AstKind::Function, 0},
        {"({ m() {} });", AstKind::Function, PlainFunction},
        {"() => 1;", AstKind::ArrowFunctionExpression, PlainFunction},
        {"async () => 1;", AstKind::ArrowFunctionExpression, 0},
        {"delete x.y;", AstKind::UnaryExpression, Delete},
        {"typeof x;", AstKind::UnaryExpression, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Analysed a(c.source);
        const AstNodes& n = a.result.nodes;
        uint32_t seen = 0;
        for (NodeId id = 0; id < n.size(); ++id) {
            // The mask leaves out the other flags of the byte, which may be set for reasons of
            // their own.
            const uint8_t own = n.records[id].flags & (PlainFunction | DeclaredFunction | Delete);
            if (n.records[id].kind == c.kind) {
                ++seen;
                EXPECT_EQ(own, c.expected);
            } else {
                // Nodes of other kinds must carry none of the three flags. The compiler reads the
                // flags without the node, so one on the wrong node would be believed.
                EXPECT_EQ(own, 0) << "on a node of kind " << js_ast::to_str(n.records[id].kind);
            }
        }
        // Exactly one node of the kind must occur. Without this count a row whose kind is missing
        // from the tree would pass without having compared anything.
        EXPECT_EQ(seen, 1u);
    }
}

TEST(SemanticTreeDeathTest, NodesAskedForAfterTheDropStop) {
    Analysed a("function f() {}");
    AstNodes& n = a.result.nodes;
    EXPECT_TRUE(n.has_pointers());
    // Read from the tree before the drop. The tree itself is untouched by it, and only the table's
    // column of pointers goes away.
    const NodeId f = a.parsed.program.body[0].as<js_ast::Function>()->node_id;
    n.drop_pointers();
    // `has_pointers` compares the lengths of two columns. After the drop the pointer column is
    // empty while the records are still there, so the answer turns to false; the kind can still be
    // read.
    EXPECT_FALSE(n.has_pointers());
    EXPECT_EQ(n.records[f].kind, AstKind::Function);
    // `span` goes through `node`, where any id is past the end of the empty column, so the process
    // stops before a pointer is read. The macro runs the statement in a child process and looks
    // for the given words in what it writes to standard error.
    EXPECT_DEATH((void)n.span(f), "pointers were dropped");
}

TEST(SemanticTree, NodeKindsFollowTheTree) {
    // The kinds are listed in the order of the walk: each node before its children, and the target
    // of the assignment before its value. The hole in the array has a node of its own, so the
    // element after it keeps its position.
    Analysed a("x = [, ...y];");
    std::vector<AstKind> kinds;
    for (const NodeRecord& r : a.result.nodes.records) kinds.push_back(r.kind);
    EXPECT_EQ(kinds,
              (std::vector<AstKind>{AstKind::Program, AstKind::ExpressionStatement,
                                    AstKind::AssignmentExpression, AstKind::IdentifierReference,
                                    AstKind::ArrayExpression, AstKind::Elision,
                                    AstKind::SpreadElement, AstKind::IdentifierReference}));
}

// An arrow has no `new.target` or `super` of its own and passes the question outwards, so at the
// top of the eval text the caller answers it and the error goes. Inside `function f` the eval text
// itself gives the answer and the error stays, even with an arrow in between.
TEST(SemanticEval, ErrorsThatTheCallerOfEvalAnswersAreDropped) {
    struct Case {
        const char* source;
        bool kept;
    } cases[] = {
        {"new.target;", false},
        {"() => new.target;", false},
        {"() => super.x;", false},
        {"super.x;", false},
        {"function f() { super.x; }", true},
        {"function f() { () => super.x; }", true},
    };
    for (const Case& c : cases) {
        Analysed a(c.source);
        ASSERT_EQ(a.result.errors.size(), 1u) << c.source;
        // The filter changes the error list in place. The size is therefore asserted to be 1
        // before the call and compared again after it.
        filter_eval_errors(a.result);
        EXPECT_EQ(a.result.errors.size(), c.kept ? 1u : 0u) << c.source;
    }
    // A stray `break` has nothing to do with the caller of eval, so the filter leaves it alone.
    Analysed other("break;");
    filter_eval_errors(other.result);
    EXPECT_EQ(other.result.errors.size(), 1u);
}

// The filter knows the three errors by their kind: the same words from
// elsewhere, at the same place, stay.
TEST(SemanticEval, FilterTellsErrorsByTheirKind) {
    const struct {
        const char* source;
        DiagnosticKind kind;
    } cases[] = {
        {"new.target;", DiagnosticKind::NewTargetOutsideFunction},
        {"super.x;", DiagnosticKind::SuperOutsideMembers},
        {"class A { m() { super(); } }", DiagnosticKind::SuperCallOutsideConstructor},
    };
    // Each of the three sources has to carry its own kind, since the kind is what the filter goes
    // by. Changing the wording of a message is therefore harmless to it, while changing the kind
    // is not.
    for (const auto& c : cases) {
        Analysed a(c.source);
        ASSERT_EQ(a.result.errors.size(), 1u) << c.source;
        EXPECT_EQ(a.result.errors[0].kind(), c.kind) << c.source;
    }
    Analysed a("new.target;");
    // A handmade error with the same words and the same place, as `new.target` is 10 characters
    // long. It has the kind General, so after the filter it is the one left and the real one is
    // gone.
    a.result.errors.push_back(
        JsDiagnostic::error("Unexpected new.target expression").with_label(Span{0, 10}));
    filter_eval_errors(a.result);
    ASSERT_EQ(a.result.errors.size(), 1u);
    EXPECT_EQ(a.result.errors[0].kind(), DiagnosticKind::General);
}

TEST(SemanticClasses, ClassesAndPrivateNames) {
    // A getter and a setter may share a private name if both are static or neither is; any other
    // repeat is an error, and a public element of the same name does not matter. The computed key
    // `['constructor']` is an ordinary method. In `class A { m() { delete this.#x; } #x; }` the
    // name is declared after its use, and the `delete` is the only error, so uses are matched only
    // once the whole body is known.
    struct Case {
        const char* source;
        const char* message;  // empty: the program is valid
    } cases[] = {
        {"class A { #x; m() { class B { n() { this.#x; } } } }", ""},
        {"class A { #x; m(o) { return #x in o; } }", ""},
        {"class A { m() { this.#y; } }",
         "Private field '#y' must be declared in an enclosing class"},
        {"this.#x;", "Private identifier '#x' is not allowed outside class bodies"},
        {"class A { get #a() {} set #a(v) {} static get #b() {} static set #b(v) {} }", ""},
        {"class A { static get #a() {} set #a(v) {} }",
         "Identifier `#a` has already been declared"},
        {"class A { #a; #a; }", "Identifier `#a` has already been declared"},
        {"class A { get #a() {} set #a(v) {} get #a() {} }",
         "Identifier `#a` has already been declared"},
        {"class A { #a; a; #b() {} b() {} }", ""},
        {"class A { #a; a; #a; }", "Identifier `#a` has already been declared"},
        {"class A { get #a() {} a() {} set #a(v) {} }", ""},
        {"class A { a; a() {} static a; }", ""},
        {"class C {} class C {}", "Identifier `C` has already been declared"},
        {"let C = class C {}; var D = class { static D = 1; };", ""},
        {"function C() {} class C {}", "Identifier `C` has already been declared"},
        {"class C {} function C() {}", "Identifier `C` has already been declared"},
        {"class { }", "A class name is required."},
        {"class A { constructor() {} constructor() {} }",
         "Multiple constructor implementations are not allowed."},
        {"class A { constructor() {} ['constructor']() {} }", ""},
        {"class A { m() { delete this.#x; } #x; }",
         "The operand of a 'delete' operator cannot be a private identifier."},
        {"class A { m() { delete this?.#x; } #x; }",
         "The operand of a 'delete' operator cannot be a private identifier."},
        {"class A extends B { #x; m() { super.#x; } }",
         "Private fields cannot be accessed on super"},
        {"class A { x = arguments; }", "'arguments' is not allowed in class field initializer"},
        {"class A { static { arguments; } }",
         "'arguments' is not allowed in static initialization block"},
        {"class A { x = () => arguments; }",
         "'arguments' is not allowed in class field initializer"},
        {"class A { x = function () { return arguments; }; m() { return arguments; } }", ""},
        {"class A { static { for await (x of y); } }",
         "Cannot use 'for await' in class static initialization block"},
        {"class A { static { break; } }", "Illegal break statement"},
        {"a: while (x) { class A { static { continue a; } } }",
         "Jump target cannot cross function boundary."},
        {"class eval {}", "Cannot assign to 'eval' in strict mode"},
        {"class A { m(eval) {} }", "Cannot assign to 'eval' in strict mode"},
        {"class A { m() { x = 08; } }",
         "Decimals with leading zeros are not allowed in strict mode"},
    };
    // All rows run as sloppy scripts. The rows about `eval` and `08` therefore show that a class
    // is strict code on its own, its name included.
    for (const Case& c : cases) expect_outcome(c.source, false, c.message);
}

TEST(SemanticClasses, SuperInMethodsFieldsAndObjects) {
    // Arrows pass `super` and `new.target` on to the code around them, so `() => super()` is fine
    // in the constructor of a derived class, while a nested `function` cuts the link. A computed
    // key is evaluated outside the class members: `[new.target]` is an error at the top level but
    // valid in a class that stands inside a function. Field initializers and static blocks may use
    // `super.x` but not `super()`.
    struct Case {
        const char* source;
        const char* message;  // empty: the program is valid
    } cases[] = {
        {"class A extends B { constructor() { super(); () => super(); } m() { super.x; } }", ""},
        {"class A extends B { x = super.x; y = () => super.y; static { super.z; } static m() { "
         "super.w; } }",
         ""},
        {"class A { constructor() { super(); } }",
         "'super' can only be referenced in a derived class."},
        {"class A extends B { m() { super(); } }",
         "Super calls are not permitted outside constructors or in nested functions inside "
         "constructors."},
        {"class A extends B { constructor() { function f() { super(); } } }",
         "Super calls are not permitted outside constructors or in nested functions inside "
         "constructors."},
        {"class A extends B { x = super(); }",
         "Super calls are not permitted outside constructors or in nested functions inside "
         "constructors."},
        {"class A extends B { static { super(); } }",
         "Super calls are not permitted outside constructors or in nested functions inside "
         "constructors."},
        {"x = { m() { super(); } };",
         "Super calls are not permitted outside constructors or in nested functions inside "
         "constructors."},
        {"x = class { [super.x]() {} };",
         "'super' can only be referenced in members of derived classes or object literal "
         "expressions."},
        {"class A extends B { m() { return { n() { return super.x; } }; } }", ""},
        {"class A { x = new.target; static y = () => new.target; }", ""},
        {"class A { [new.target] = 1; }", "Unexpected new.target expression"},
        {"function f() { class A { [new.target] = 1; } }", ""},
    };
    for (const Case& c : cases) expect_outcome(c.source, false, c.message);
    Analysed a("class A { constructor() { super(); } }");
    ASSERT_EQ(a.result.errors.size(), 1u);
    // The first label marks only the word `super` and the second the whole class, because the
    // missing `extends` belongs to the class and not to the call.
    EXPECT_EQ(a.label_text(0, 0), "super|");
    EXPECT_EQ(a.label_text(0, 1),
              "class A { constructor() { super(); } }|class does not have `extends`");
}

TEST(SemanticClasses, UndeclaredPrivateNameSuggestsADeclaredOne) {
    // Only private names are candidates. In the first row `m` is one replacement away from `y` but
    // is a public method, so there is no help. `abcd` is three bytes longer than `y` and is out by
    // its length. In the last row `y1` and `y2` are equally close, and the class nearest to the
    // use wins.
    struct Case {
        const char* source;
        const char* help;  // empty: no help
    } cases[] = {
        {"class A { m() { this.#y; } }", ""},
        {"class A { #x; m() { this.#y; } }", "Did you mean '#x'?"},
        {"class A { #yy; m() { this.#y; } }", "Did you mean '#yy'?"},
        {"class A { #abcd; m() { this.#y; } }", ""},
        {"class A { #y1; m() { class B { #y2; n() { this.#y; } } } }", "Did you mean '#y2'?"},
    };
    for (const Case& c : cases) {
        Analysed a(c.source);
        ASSERT_EQ(a.result.errors.size(), 1u) << c.source;
        EXPECT_EQ(a.result.errors[0].help().value_or(""), c.help) << c.source;
        EXPECT_EQ(a.label_text(0, 0), "#y|") << c.source;
    }
}

TEST(SemanticClasses, TableRecordsElementsAndUses) {
    Analysed a("class A { #x; static get y() {} set y(v) {} [k] = 1; m() { this.#x; } }");
    const ClassTable& t = a.result.classes;
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(a.result.nodes.records[t.declarations[0]].kind, AstKind::Class);
    // The elements in order are `x`, the getter `y`, the setter `y` and `m`. The two accessors
    // stay separate entries although they share a name, and `[k]` is left out.
    ASSERT_EQ(t.elements[0].size(), 4u);  // the computed key has no name
    EXPECT_EQ(t.elements[0][0].name, "x");
    EXPECT_TRUE(t.elements[0][0].is_private);
    EXPECT_EQ(t.elements[0][1].kind, element_kind::Method | element_kind::Getter);
    EXPECT_TRUE(t.elements[0][1].is_static);
    EXPECT_EQ(t.elements[0][2].kind, element_kind::Method | element_kind::Setter);
    ASSERT_EQ(t.references[0].size(), 1u);
    // The value 0 is an index into the element list of the class, where `x` comes first. It is a
    // list because a private getter and setter of one name are two elements.
    EXPECT_EQ(t.references[0][0].elements, std::vector<uint32_t>{0});
    // Entries inside the class carry the class flag, the class itself and
    // what follows it do not.
    const AstNodes& n = a.result.nodes;
    NodeId cls = t.declarations[0];
    // The node after the class in the table is its first child, so `cls + 1` lies inside. The
    // class node belongs to the code around it and does not carry the flag itself. In the second
    // program the last record is the reference `x`, which follows the class and shows that the
    // flag is switched off again.
    EXPECT_FALSE(n.records[cls].flags & node_flags::Class);
    EXPECT_TRUE(n.records[cls + 1].flags & node_flags::Class);
    Analysed after("class A {} x;");
    EXPECT_FALSE(after.result.nodes.records.back().flags & node_flags::Class);
}

// An export may stand before the declaration it names, as in `export { a as b }; let a;`, so
// exported names can only be checked once the whole module has been walked. An import binds like a
// lexical declaration: a second import or a `var` at the top level clashes with it, while a `var`
// inside a function does not.
TEST(SemanticModules, ImportsExportsAndPlacement) {
    struct Case {
        const char* source;
        bool module;
        const char* message;  // empty: the program is valid
    } cases[] = {
        {"import a, { b as c } from 'm'; import * as ns from 'n'; export { a, c, ns }; export "
         "default c;",
         true, ""},
        {"export { a as b }; let a; export * from 'm'; export * as ns from 'm';", true, ""},
        {"export default function () {} export { f }; function f() {}", true, ""},
        {"export default class {}", true, ""},
        {"import a from 'm';", false, "Cannot use import statement outside a module"},
        {"export { x }; var x;", false, "Cannot use export statement outside a module"},
        {"if (x) { import a from 'm'; }", true,
         "'import statement' declaration can only be used at the top level of a module"},
        {"{ export { a }; } let a;", true,
         "'export statement' declaration can only be used at the top level of a module"},
        {"export { x };", true, "Export 'x' is not defined"},
        {"let y1; export { y };", true, "Export 'y' is not defined"},
        {"import a from 'm'; var a;", true, "Identifier `a` has already been declared"},
        {"import a from 'm'; import a from 'n';", true, "Identifier `a` has already been declared"},
        {"import a from 'm'; function f() { var a; }", true, ""},
        {"new.target;", true, "Unexpected new.target expression"},
    };
    for (const Case& c : cases) expect_outcome(c.source, c.module, c.message);
}

TEST(SemanticModules, UndefinedExportHelpAndCandidatesOrder) {
    // For `export { y }` the candidates `y2` and `y1` are equally close, and the one declared
    // first wins. `yy` has distance 1 and beats `y1x` with distance 2. `abc` passes the length
    // limit for `x` with a difference of 2 but needs three edits, so nothing is suggested.
    struct Case {
        const char* source;
        const char* help;  // empty: no help
    } cases[] = {
        {"let y1; export { y };", "Did you mean 'y1'?"},
        {"let y2; let y1; export { y };", "Did you mean 'y2'?"},
        {"let abc; export { x };", ""},
        {"let yy; let y1x; export { y };", "Did you mean 'yy'?"},
    };
    for (const Case& c : cases) {
        Analysed a(c.source, module_type());
        ASSERT_EQ(a.result.errors.size(), 1u) << c.source;
        EXPECT_EQ(a.result.errors[0].help().value_or(""), c.help) << c.source;
    }
    // In a script the `export` itself is the mistake. The message about the missing name must not
    // come on top of it, so the loop looks at all the errors and not only the first.
    Analysed script("let y1; export { y };");
    for (const JsDiagnostic& d : script.result.errors)
        EXPECT_NE(d.message(), "Export 'y' is not defined");
    Analysed labels("import a from 'm'; var a;", module_type());
    ASSERT_EQ(labels.result.errors.size(), 1u);
    // Offset 7 is the name in the import and 23 the name in the `var`, so an import counts as the
    // earlier declaration in the labels too.
    EXPECT_EQ((*labels.result.errors[0].labels())[0].offset, 7u);
    EXPECT_EQ((*labels.result.errors[0].labels())[1].offset, 23u);
}

TEST(SemanticModules, ExportReferencesAreReadAndType) {
    // The specifier makes the one reference to `x`, with exactly the Read flag. That it comes from
    // an export is recorded on its node in the table and not in the reference flags.
    Analysed a("let x; export { x };", module_type());
    SymbolId x = *a.root_symbol("x");
    const auto& refs = a.result.scoping.symbol_resolved_references(x);
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(a.result.scoping.reference(refs[0]).flags, reference_flags::Read);
    NodeId node = a.result.scoping.reference(refs[0]).node;
    EXPECT_TRUE(a.result.nodes.records[node].flags & node_flags::ExportSpecifier);
}

// The messages each construct gives through parse plus semantic pass.
TEST(SemanticEarlyErrors, MessagesOfClassAndModuleConstructs) {
    // Some of these errors are found while parsing and others only once the scopes are known. The
    // rows fix the message and leave open which pass gives it, so a check can move from one pass
    // to the other without a change here.
    struct Case {
        const char* source;
        bool module;
        const char* message;
    } cases[] = {
        {"class A { static public x }", false, "'public' modifier must precede 'static' modifier."},
        {"class A { x = 1 y = 2 }", false, "Expected `;` but found `Identifier`"},
        {"export { x }; export { x };", true, "Duplicated export 'x'"},
        {"while (x) { () => { break; }; }", false, "Illegal break statement"},
        {"class A { m() { this.#y; } }", false,
         "Private field '#y' must be declared in an enclosing class"},
        {"import a from 'm';", false, "Cannot use import statement outside a module"},
    };
    for (const Case& c : cases) expect_rejected_by_either_pass(c.source, c.module, c.message);
}

TEST(SemanticEditDistance, Table) {
    // The distance counts characters, not bytes: the two-byte `\xC3\xA9` against `e` is one
    // replacement, and the three-byte `\xE2\x82\xAC` against nothing is one deletion. Swapping two
    // neighbours is not a single step, so `ab` and `ba` are 2 apart.
    struct Case {
        const char* a;
        const char* b;
        uint32_t d;
    } cases[] = {{"", "", 0},          {"y", "y1", 1},         {"kitten", "sitting", 3},
                 {"abc", "", 3},       {"ab", "ba", 2},        {"abc", "abd", 1},
                 {"\xC3\xA9", "e", 1}, {"\xE2\x82\xAC", "", 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(edit_distance(c.a, c.b), c.d) << c.a << "/" << c.b;
        // The distance is the same in both directions, so running each row the other way round
        // also covers the order of longer and shorter text.
        EXPECT_EQ(edit_distance(c.b, c.a), c.d) << c.b << "/" << c.a;
    }
}

TEST(SemanticEditDistance, SuggestionPicksTheClosestFirstCandidate) {
    // Offers the candidates in order and stops when `offer` returns false. For `abcd`, `abxy` has
    // distance 2 and is then replaced by `abcx` with distance 1. For `ab`, `ac` is held at first,
    // but the exact match after it ends the search and leaves no suggestion. For `a`, `abcd` is
    // out by its length and `zzz` by its distance of 3.
    auto pick = [](std::string_view name, std::vector<std::string_view> candidates) {
        SuggestionSearch s(name);
        for (std::string_view c : candidates)
            if (!s.offer(c)) break;
        return std::string(s.result().value_or("<none>"));
    };
    EXPECT_EQ(pick("y", {"y1", "y2"}), "y1");
    EXPECT_EQ(pick("abcd", {"abxy", "abcx"}), "abcx");
    EXPECT_EQ(pick("ab", {"ac", "ab"}), "<none>");
    EXPECT_EQ(pick("a", {"abcd", "zzz"}), "<none>");
}

// ---- TypeScript and JSX ----

SourceType typescript_type(uint8_t jsx = 0) {
    SourceType t;
    t.language = js_parser::Language::TypeScript;
    t.module_kind = ModuleKind::Module;
    t.jsx = jsx;
    return t;
}

// The code is compared for every row that expects an error, so an empty string there says that the
// error has no code number. An empty label, in contrast, switches the comparison of the label off.
struct TsCheckCase {
    const char* source;
    const char* message;  // empty: the program is valid
    const char* code;
    const char* label;  // the text under the first label, "" when not checked
};

// Unlike `check_semantic_outcome`, this compares the first error and does not count the rest, so
// further errors do not fail a row that expects one. The parse has to succeed in either case.
void expect_ts_check(const TsCheckCase& c) {
    Analysed a(c.source, typescript_type());
    ASSERT_TRUE(a.parsed.errors.empty()) << c.source << ": " << a.parsed.errors[0].message();
    if (*c.message == 0) {
        EXPECT_TRUE(a.result.errors.empty()) << c.source << ": " << a.messages()[0];
        return;
    }
    ASSERT_FALSE(a.result.errors.empty()) << c.source;
    EXPECT_EQ(a.messages()[0], c.message) << c.source;
    EXPECT_EQ(std::string(a.result.errors[0].code_number().value_or("")), c.code) << c.source;
    if (*c.label) {
        // The added bar with nothing after it also demands that the first label has no words of
        // its own.
        EXPECT_EQ(a.label_text(0, 0), std::string(c.label) + "|") << c.source;
    }
}

// `infer` is accepted in the `extends` part of a conditional type but not in its branches. A
// namespace may stand in another namespace or at the top level, but not in a block or a function.
// `global` needs `declare` unless something ambient surrounds it, as `declare module 'm'` does. An
// enum member without a value cannot follow one with a string value, since there is no number to
// count on from.
TEST(SemanticTypeScript, ChecksOfDeclarations) {
    const TsCheckCase cases[] = {
        {"function f(a?: number, b) {}",
         "A required parameter cannot follow an optional parameter.", "1016", "b"},
        {"function f(a?: number, b = 1, c?: string) {}", "", "", ""},
        {"type X<in T> = T;", "", "", ""},
        {"interface I<in out T> {}", "", "", ""},
        {"function f<in T>() {}",
         "'in' modifier can only appear on a type parameter of a class, interface or type alias.",
         "1274", "in T"},
        {"class number {}", "Class name cannot be 'number'", "2414", "number"},
        {"interface string {}", "Interface name cannot be 'string'", "2427", "string"},
        {"enum any {}", "Enum name cannot be 'any'", "2431", "any"},
        {"type never = 1;", "Type alias name cannot be 'never'", "2457", "never"},
        {"function f<symbol>() {}", "Type parameter name cannot be 'symbol'", "2368", "symbol"},
        {"type A<T> = T extends infer U ? U : never;", "", "", ""},
        {"type A = infer U;",
         "'infer' declarations are only permitted in the 'extends' clause of a conditional type.",
         "1338", "infer U"},
        {"type A<T> = T extends 1 ? infer U : 2;",
         "'infer' declarations are only permitted in the 'extends' clause of a conditional type.",
         "1338", "infer U"},
        {"let x: ?number;", "'?' at the start of a type is not valid TypeScript syntax.", "17019",
         "?number"},
        {"let x: number?;", "'?' at the end of a type is not valid TypeScript syntax.", "17020",
         "number?"},
        {"let x: !number;", "'!' at the start of a type is not valid TypeScript syntax.", "17019",
         "!number"},
        {"enum E { A = 'a', B }", "Enum member must have initializer.", "", "B"},
        {"enum E { A = 1, B, C = f(), D = 2, E }", "Enum member must have initializer.", "", "E"},
        {"enum E { A = 1, B }", "", "", ""},
        {"namespace A { namespace B {} }", "", "", ""},
        {"{ namespace A {} }",
         "A namespace declaration is only allowed at the top level of a namespace or module.",
         "1235", "namespace A {}"},
        {"function f() { module M {} }",
         "A namespace declaration is only allowed at the top level of a namespace or module.",
         "1235", "module M {}"},
        {"export namespace A {}", "", "", ""},
        {"declare global {}", "", "", ""},
        {"global {}",
         "Augmentations for the global scope should have 'declare' modifier unless they appear in "
         "already ambient "
         "context.",
         "2670", "global"},
        {"declare module 'm' { global {} }", "", "", ""},
        {"import type x = require('m');", "", "", ""},
        {"import x = A.B;", "", "", ""},
        {"import type x = A.B;", "An import alias cannot use 'import type'", "1392",
         "import type x = A.B;"},
        {"for (const x: number of xs) {}",
         "The left-hand side of a 'for...of' statement cannot use a type annotation.", "2483",
         ": number"},
        {"for (let k: string in o) {}",
         "The left-hand side of a 'for...in' statement cannot use a type annotation.", "2404",
         ": string"},
    };
    for (const TsCheckCase& c : cases) expect_ts_check(c);
}

// A method without a body is a mistake only where an implementation has to follow. Overloads that
// end in one are accepted, and so are methods of declared classes, of classes in a declared
// namespace, abstract methods in an abstract class, and optional methods. The label names the
// signature left without a body, not the class.
TEST(SemanticTypeScript, ChecksOfClasses) {
    const TsCheckCase cases[] = {
        {"class A { abstract m(): void; }",
         "Abstract methods can only appear within an abstract class.", "1244", "m"},
        {"class A { abstract p: number; }",
         "Abstract properties can only appear within an abstract class.", "1253", "p"},
        {"abstract class A { abstract m(): void; abstract p: number; }", "", "", ""},
        {"abstract class A { abstract constructor() {} }",
         "'abstract' modifier can only appear on a class, method, or property declaration.", "1242",
         "constructor"},
        {"abstract class A { abstract #p: number; }",
         "'abstract' modifier cannot be used with a private identifier.", "18019", "#p"},
        {"class A { m(): void; n() {} }",
         "Function implementation is missing or not immediately following the declaration.", "2391",
         "m"},
        {"class A { m(): void; m() {} }", "", "", ""},
        {"class A { m(): void; m(x): void; m(x?) {} }", "", "", ""},
        {"class A { constructor(); }", "Constructor implementation is missing.", "2390",
         "constructor"},
        {"class A { [k](): void; }", "", "", ""},
        {"class A { [k](): void; [j](): void; m() {} }",
         "Function implementation is missing or not immediately following the declaration.", "2391",
         "j"},
        {"declare class A { m(): void; }", "", "", ""},
        {"declare namespace N { class A { m(): void; } }", "", "", ""},
        {"class A { m?(): void; }", "", "", ""},
        {"class A { constructor(private x: number); constructor(x: any) {} }",
         "A parameter property is only allowed in a constructor implementation.", "2369",
         "private x: number"},
    };
    for (const TsCheckCase& c : cases) expect_ts_check(c);
}

TEST(SemanticTypeScript, ReservedClassNamesOnlyInTypeScript) {
    // The text is the same as in the TypeScript table, but the default source type makes it
    // JavaScript, where `number` is an ordinary name.
    EXPECT_TRUE(Analysed("class number {}").result.errors.empty());
}

TEST(SemanticTypeScript, NullableHelpSuggestsTheUnion) {
    Analysed a("let x: ?number;", typescript_type());
    ASSERT_EQ(a.result.errors.size(), 1u);
    // The help repeats the source text of the type without the question mark and adds the two
    // types that the mark would have stood for.
    EXPECT_EQ(a.result.errors[0].help().value_or(""),
              "Did you mean to write 'number | null | undefined'?");
}

TEST(SemanticTypeScript, JsxCommaExpression) {
    // The 1 turns JSX on; without it the text would not parse as an element. The label covers the
    // whole expression between the braces, not just the comma.
    Analysed a("<a>{x, y}</a>;", typescript_type(1));
    ASSERT_TRUE(a.parsed.errors.empty());
    ASSERT_EQ(a.result.errors.size(), 1u);
    EXPECT_EQ(a.messages()[0], "JSX expressions may not use the comma operator");
    EXPECT_EQ(a.label_text(0, 0), "x, y|");
}

// Every TypeScript and TSX form the parser builds can be walked.
TEST(SemanticTypeScript, TreesOfEveryFormAreWalked) {
    const char* sources[] = {
        "interface I<T> extends A<T> { x: T; m<U>(u: U): void; new (): I<T>; (): void; [k: "
        "string]: any; }",
        "type M<T> = { readonly [K in keyof T as `x${K & string}`]?: T[K] } & [a?: string, ...b: "
        "number[]];",
        "type F = (this: Window, ...a: any[]) => asserts a is string; type C = abstract new () => "
        "typeof import('m');",
        "enum E { A = 1, B = A << 1, 'c' = 3 } const enum F { X } declare enum G {}",
        "namespace A.B { export const x: number = 1; } declare module 'm' { export default "
        "function f(): void; }",
        "declare global { interface Window { y: number } }",
        "abstract class K<T> extends B<T> implements I<T> { private x?: T; constructor(public "
        "readonly y: T) { super(); } "
        "abstract m(): void; [k: string]: any; }",
        "let f = <T,>(x: T): T => x!; let g = f<number>; let h = (x as any) satisfies unknown;",
        "import x = require('m'); import y = A.B; export = x;",
        "function f(x: unknown): x is string { return typeof x === 'string'; }",
    };
    for (const char* source : sources) {
        Analysed a(source, typescript_type());
        EXPECT_TRUE(a.parsed.errors.empty()) << source << ": " << a.parsed.errors[0].message();
        // The pass visits a tree and the counter visits it again, so a form that one of them skips
        // shows as a difference in the node counts. The loop leaves semantic errors out of its
        // verdict, as these texts are chosen for their shapes; only the last text is also required
        // to have none.
        const Stats want = count_program(a.parsed.program);
        EXPECT_EQ(a.result.nodes.size(), want.nodes) << source;
    }
    Analysed tsx(
        "const A = <T,>(p: { x: T }) => <div className='a' {...p}>{p.x}<B<T> y={1} /></div>;",
        typescript_type(1));
    EXPECT_TRUE(tsx.parsed.errors.empty()) << tsx.parsed.errors[0].message();
    EXPECT_TRUE(tsx.result.errors.empty()) << tsx.messages()[0];
}

// The parameters of a function type or a signature and the names of a
// namespace body live in scopes of their own; a repeat inside one of those
// scopes is still a redeclaration.
TEST(SemanticTypeScript, SignaturesAndNamespacesHaveTheirOwnScopes) {
    // In each valid row the same name appears twice in places that must not see each other, such
    // as a function type's parameter and a constant outside it. The last four rows repeat the name
    // within a single scope, which shows that the separate scopes have not simply switched the
    // check off.
    const TsCheckCase cases[] = {
        {"interface I { m(a: string): void; n(a: number): void }", "", "", ""},
        {"const props = 1; type F = (props: number) => void;", "", "", ""},
        {"type N = {}; function f(node: N, cb?: (node: N) => void) {}", "", "", ""},
        {"let a = 1; type C = new (a: string) => object; type D = abstract new (a: string) => "
         "object;",
         "", "", ""},
        {"let a = 1; interface I { (a: string): void; new (a: string): I; m(a: string): void; }",
         "", "", ""},
        {"let a = 1; let b: { (a: string): void; m(a: number): void } = null!;", "", "", ""},
        {"function f(a: string, g: (a: number, h: (a: boolean) => void) => void) {}", "", "", ""},
        {"let k = 'x'; interface I { [k](k: string): void; }", "", "", ""},
        {"let key = 1; type M<T> = { [key in keyof T]: (key: key) => void };", "", "", ""},
        {"namespace A { const x = 1; } namespace B { const x = 2; }", "", "", ""},
        {"const x = 0; namespace A { const x = 1; }", "", "", ""},
        {"namespace A.B { const x = 1; } namespace A.C { const x = 2; }", "", "", ""},
        {"declare global { const x: number; } const x = 1;", "", "", ""},
        {"declare module 'm' { const x: number; } declare module 'n' { const x: string; }", "", "",
         ""},
        {"namespace A { var v = 1; function f() {} } namespace B { var v = 2; function f() {} }",
         "", "", ""},
        {"type F = (a: number, a: string) => void;", "Identifier `a` has already been declared", "",
         ""},
        {"interface I { m(a: number, a: string): void }",
         "Identifier `a` has already been declared", "", ""},
        {"namespace A { const x = 1; let x = 2; }", "Identifier `x` has already been declared", "",
         ""},
        {"declare global { let y: number; let y: string; }",
         "Identifier `y` has already been declared", "", ""},
    };
    for (const TsCheckCase& c : cases) expect_ts_check(c);
}

// A namespace body is strict when its block says so; the scope is the
// namespace's own.
TEST(SemanticTypeScript, NamespaceBodyScopeAndStrictness) {
    SourceType script = typescript_type();
    // A module would be strict throughout, and the second namespace could then not show that the
    // directive of the first one stays inside it.
    script.module_kind = ModuleKind::Script;
    Analysed a("namespace A { 'use strict'; const x = 1; } namespace B { const y = 2; }", script);
    ASSERT_TRUE(a.parsed.errors.empty()) << a.parsed.errors[0].message();
    ASSERT_TRUE(a.result.errors.empty()) << a.messages()[0];
    // The names must be missing from the root as well as present in the namespace; a body that
    // shared the root's scope would pass the second check on its own.
    EXPECT_FALSE(a.root_symbol("x"));
    EXPECT_FALSE(a.root_symbol("y"));
    const auto* first = a.parsed.program.body[0].as<js_ast::TSModuleDeclaration>();
    const auto* second = a.parsed.program.body[1].as<js_ast::TSModuleDeclaration>();
    // Asserted before use, because `scope_id` is passed on as a scope to look in, and the unset
    // value does not name one.
    ASSERT_NE(first->scope_id, js_ast::kUnsetId);
    ASSERT_NE(second->scope_id, js_ast::kUnsetId);
    EXPECT_TRUE(a.result.scoping.lookup_in_scope(first->scope_id, "x"));
    EXPECT_TRUE(a.result.scoping.lookup_in_scope(second->scope_id, "y"));
    EXPECT_TRUE(a.result.scoping.scope_flags(first->scope_id) & scope_flags::StrictMode);
    EXPECT_FALSE(a.result.scoping.scope_flags(second->scope_id) & scope_flags::StrictMode);
    EXPECT_TRUE(a.result.scoping.scope_flags(second->scope_id) & scope_flags::TsModuleBlock);
}

// Declaration files and TypeScript sources written as their authors would,
// with interfaces, overloads, function types and namespaces: none gives a
// semantic error.
TEST(SemanticTypeScript, CorpusGivesNoSemanticError) {
    const std::filesystem::path dir =
        std::filesystem::path(MW_SOURCE_DIR) / "korva/js_semantic/tests/corpus";
    uint32_t files = 0;
    // The files are found by listing the directory, so a new sample is covered as soon as it is
    // placed there. The listing has no fixed order, and for that reason each message starts with
    // the file's name.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        SourceType type = typescript_type(entry.path().extension() == ".tsx" ? 1 : 0);
        // This has to be asked before the extension. The extension of `a.d.ts` is just `.ts`, so
        // the other order would parse a declaration file as an ordinary source. Files with other
        // endings are skipped and not counted.
        if (name.ends_with(".d.ts"))
            type.language = js_parser::Language::TypeScriptDeclarations;
        else if (entry.path().extension() != ".ts" && entry.path().extension() != ".tsx")
            continue;
        // Binary mode keeps the bytes as they are, line endings included, so that spans fit the
        // file.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        Analysed a(buffer.str(), type);
        EXPECT_TRUE(a.parsed.errors.empty()) << name << ": " << a.parsed.errors[0].message();
        EXPECT_TRUE(a.result.errors.empty()) << name << ": " << a.messages()[0];
        ++files;
    }
    // Without this an empty directory, or one with no matching endings, would pass without having
    // checked anything.
    EXPECT_GT(files, 0u);
}

TEST(SemanticTypeScript, ExportAssignmentWithOtherExports) {
    Analysed a("export = x; export const y = 1;", typescript_type());
    ASSERT_TRUE(a.parsed.errors.empty()) << a.parsed.errors[0].message();
    ASSERT_EQ(a.result.errors.size(), 1u);
    EXPECT_EQ(a.messages()[0],
              "An export assignment cannot be used in a module with other exported elements");
    EXPECT_EQ(std::string(a.result.errors[0].code_number().value_or("")), "2309");
    // An empty `export {}` exports nothing, so it may stand beside `export =`, whereas the `const`
    // above is a second exported element.
    EXPECT_TRUE(Analysed("export = x; export {};", typescript_type()).result.errors.empty());
}

}  // namespace
}  // namespace korva::js_semantic
