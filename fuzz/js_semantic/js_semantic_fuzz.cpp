// Parses mutated programs and runs the semantic pass over every one that
// parses cleanly. The first byte picks script or module (bit 0), a pass
// without checks (bit 1) and a host that stops the pass at its first poll
// (bit 2). Checks: the walk adds exactly the nodes, scopes and references the
// counting pass counted and no fewer symbols than it declares; every
// reference is resolved to one symbol or listed once as a global; every
// diagnostic lies in the text, also after the eval filter; an interrupted
// pass still gives a well-formed node table and resolves what it made.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "korva/js_parser/parser.h"
#include "korva/js_semantic/semantic.h"

using namespace korva;
using namespace korva::js_parser;
using namespace korva::js_semantic;

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "semantic fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    SourceType type;
    type.module_kind = (data[0] & 1) ? ModuleKind::Module : ModuleKind::Script;

    Arena arena;
    ParseResult parsed = Parser::parse(ParseRequest{{}, type, arena, text, std::nullopt});
    if (parsed.aborted || !parsed.errors.empty()) return 0;

    Stats counted = count_program(parsed.program);
    SemanticBuilder builder;
    builder.check_syntax_error = !(data[0] & 2);
    bool stop = data[0] & 4;
    InterruptOps ops{[](void*) { return true; }};
    if (stop) builder.interrupt = InterruptHook{&stop, &ops};
    SemanticResult result = SemanticBuilder::build(builder, parsed.program);
    const Scoping& s = result.scoping;
    if (result.interrupted && !stop) fail("interrupted without a callback");
    if (!builder.check_syntax_error && !result.errors.empty())
        fail("errors with the checks switched off");
    if (result.interrupted) {
        if (counted.nodes <= 4096) fail("interrupted before the first poll");
    } else {
        if (result.nodes.size() != counted.nodes) fail("node count differs from the counting pass");
        if (s.scope_count() != counted.scopes) fail("scope count differs from the counting pass");
        if (s.reference_count() != counted.references)
            fail("reference count differs from the counting pass");
        if (s.symbol_count() > counted.symbols) fail("more symbols than counted");
        // The parser's counts, which the pass reserves by, bound the walk.
        if (!parsed.program.counts) fail("a finished parse without counts");
        const js_ast::TreeCounts& bound = *parsed.program.counts;
        if (counted.nodes > bound.nodes || counted.scopes > bound.scopes ||
            counted.symbols > bound.symbols || counted.references > bound.references)
            fail("the parser counted less than the walk makes");
    }
    for (NodeId id = 1; id < result.nodes.size(); ++id)
        if (result.nodes.parents[id] >= id) fail("parent after child");
    for (ScopeId id = 1; id < s.scope_count(); ++id) {
        ScopeId parent = *s.scope_parent(id);
        if (parent >= id) fail("parent scope after child");
        if (s.scope_node(id) >= result.nodes.size()) fail("scope owner outside the node table");
        if ((s.scope_flags(parent) & scope_flags::StrictMode) &&
            !(s.scope_flags(id) & scope_flags::StrictMode))
            fail("a strict scope's child is sloppy");
        if (!result.interrupted && (s.scope_flags(id) & scope_flags::DirectEval) &&
            !(s.scope_flags(parent) & scope_flags::DirectEval))
            fail("direct eval not carried to the parent scope");
    }
    for (ReferenceId id = 0; id < s.reference_count(); ++id) {
        const ReferenceRecord& r = s.reference(id);
        if (r.node >= result.nodes.size() ||
            result.nodes.records[r.node].kind != AstKind::IdentifierReference)
            fail("reference without its identifier");
        if (static_cast<const js_ast::IdentifierReference*>(result.nodes.node(r.node))
                ->reference_id != id)
            fail("reference cell differs from the reference");
    }
    for (SymbolId id = 0; id < s.symbol_count(); ++id) {
        if (s.symbol_declaration(id) >= result.nodes.size())
            fail("symbol declared outside the node table");
        if (s.symbol_scope(id) >= s.scope_count()) fail("symbol outside the scope tree");
    }

    uint64_t listed = 0;
    for (SymbolId id = 0; id < s.symbol_count(); ++id)
        listed += s.symbol_resolved_references(id).size();
    for (const auto& [name, refs] : s.root_unresolved_references()) listed += refs.size();
    if (listed != s.reference_count()) fail("a reference is neither resolved nor global");

    size_t before = result.errors.size();
    for (int round = 0; round < 2; ++round) {
        for (const JsDiagnostic& d : result.errors) {
            if (d.message().empty()) fail("diagnostic without a message");
            if (const auto& labels = d.labels())
                for (const LabeledSpan& l : *labels)
                    if (static_cast<uint64_t>(l.offset) + l.length > text.size())
                        fail("label outside the text");
        }
        filter_eval_errors(result);
    }
    if (result.errors.size() > before) fail("the eval filter added errors");
    return 0;
}
