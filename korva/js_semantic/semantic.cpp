/*
 * Turns a parsed program into its semantic tables with one Walker pass, and holds two helpers: a
 * closest-name search by edit distance and a filter for errors found in eval text. The build takes
 * size estimates, sets up node 0 and the root scope by hand, walks the program, resolves
 * references and then moves the tables out of the walker. Without ready counts, a counting walk
 * over the same tree runs first. The eval filter works on a finished result and leans on the node
 * numbering the walk leaves behind.
 */
#include "korva/js_semantic/semantic.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "korva/js_parser/parser_diagnostics.h"
#include "korva/js_semantic/walker.h"
#include "platform/utf8/utf8.h"

namespace korva::js_semantic {

using namespace js_ast;

namespace {

// Decodes to code points so that a multi-byte character counts as one edit. The byte length is an
// upper bound for the reserve.
std::vector<char32_t> scalars(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        platform::utf8::Decoded d = platform::utf8::decode(s, i);
        out.push_back(d.code_point);
        i += d.length;
    }
    return out;
}

// The larger size comes first in the subtraction, since an unsigned difference would wrap around.
uint32_t length_gap(std::string_view a, std::string_view b) {
    return static_cast<uint32_t>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// Rounds down: 5 with an excess of 0.25 gives 6.25, so 6. The negated test also sends NaN to 0,
// and the upper clamp comes before the cast because converting an out-of-range double is
// undefined.
uint32_t scale(uint32_t count, double excess) {
    double v = static_cast<double>(count) * (1.0 + excess);
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(v);
}

}  // namespace

// Levenshtein distance in code points, keeping a single row of the table. "cat" against "cart"
// gives 1, for the inserted "r". If one text is empty, the row has one cell, which ends as the
// other's code point count.
uint32_t edit_distance(std::string_view a, std::string_view b) {
    // The shorter text (in bytes) forms the row.
    if (a.size() < b.size()) std::swap(a, b);
    std::vector<char32_t> inner = scalars(b);
    std::vector<uint32_t> row(inner.size() + 1);
    for (uint32_t j = 0; j < row.size(); ++j) row[j] = j;
    uint32_t i = 0;
    for (size_t pos = 0; pos < a.size();) {
        platform::utf8::Decoded d = platform::utf8::decode(a, pos);
        pos += d.length;
        char32_t c = d.code_point;
        // Holds the previous row's cell to the left, which the loop overwrites before the next
        // column needs it.
        uint32_t diag = row[0];
        row[0] = ++i;
        for (size_t j = 1; j < row.size(); ++j) {
            uint32_t up = row[j];
            row[j] = std::min({up + 1, row[j - 1] + 1, diag + (inner[j - 1] == c ? 0u : 1u)});
            diag = up;
        }
    }
    return row.back();
}

// Returns whether further candidates are worth offering. An exact match drops the suggestion and
// clears found_, so later calls return false at once.
bool SuggestionSearch::offer(std::string_view candidate) {
    if (!found_) return false;
    if (length_gap(candidate, name_) > 2) return true;
    uint32_t d = edit_distance(candidate, name_);
    if (d == 0) {
        found_ = false;
        best_.reset();
        return false;
    }
    // The strict comparison keeps the earlier of two equally close candidates.
    if (d <= 2 && d < best_distance_) {
        best_distance_ = d;
        best_ = candidate;
    }
    return true;
}

namespace {

// The values also form the low byte of the lookup key in filter_eval_errors, so they must stay
// distinct and fit in eight bits.
enum class EvalFiltered : uint8_t { No, NewTarget, SuperCall, SuperReference };

EvalFiltered eval_filtered(const JsDiagnostic& d) {
    switch (d.kind()) {
        case DiagnosticKind::NewTargetOutsideFunction:
            return EvalFiltered::NewTarget;
        case DiagnosticKind::SuperCallOutsideConstructor:
            return EvalFiltered::SuperCall;
        case DiagnosticKind::SuperOutsideMembers:
            return EvalFiltered::SuperReference;
        case DiagnosticKind::General:
            break;
    }
    return EvalFiltered::No;
}

// Looks at the node kind alone, not at the callee; the start offset of the error later picks out
// the node that matters.
EvalFiltered filtered_kind(AstKind k) {
    switch (k) {
        case AstKind::MetaProperty:
            return EvalFiltered::NewTarget;
        case AstKind::CallExpression:
        case AstKind::NewExpression:
            return EvalFiltered::SuperCall;
        case AstKind::Super:
            return EvalFiltered::SuperReference;
        default:
            return EvalFiltered::No;
    }
}

}  // namespace

void filter_eval_errors(SemanticResult& result) {
    const AstNodes& nodes = result.nodes;
    bool any = false;
    for (const JsDiagnostic& d : result.errors) any = any || eval_filtered(d) != EvalFiltered::No;
    if (!any) return;
    // One pass over the table (parents come before their children): whether
    // each node lies in a function or static block of the eval text, and the
    // first node of each filtered kind at each start offset.
    std::vector<uint8_t> inside(nodes.size(), 0);
    std::unordered_map<uint64_t, NodeId> first;
    // Starts after the root, which is its own parent. Reading inside[parent] works only because a
    // parent has the lower id.
    for (NodeId id = 1; id < nodes.size(); ++id) {
        NodeId parent = nodes.parents[id];
        AstKind pk = nodes.records[parent].kind;
        inside[id] = inside[parent] ||
                     (parent != 0 && (pk == AstKind::Function || pk == AstKind::StaticBlock));
        EvalFiltered f = filtered_kind(nodes.records[id].kind);
        // The key joins offset and kind: NewTarget (1) at offset 5 gives 5 * 256 + 1 = 1281.
        // try_emplace keeps the lowest id when several nodes share a key.
        if (f != EvalFiltered::No)
            first.try_emplace((uint64_t{nodes.span(id).start} << 8) | static_cast<uint8_t>(f), id);
    }
    std::vector<JsDiagnostic> kept;
    kept.reserve(result.errors.size());
    for (JsDiagnostic& d : result.errors) {
        EvalFiltered f = eval_filtered(d);
        const auto& labels = d.labels();
        bool keep = true;
        // An error without a label has no offset to look up, so it is kept, as is one whose offset
        // matches no node.
        if (f != EvalFiltered::No && labels && !labels->empty()) {
            auto it = first.find((uint64_t{(*labels)[0].offset} << 8) | static_cast<uint8_t>(f));
            // The caller of eval supplies new.target and super to code outside
            // the eval text's own functions.
            if (it != first.end()) keep = inside[it->second];
        }
        if (keep) kept.push_back(std::move(d));
    }
    result.errors = std::move(kept);
}

Stats count_program(const Program& program) {
    // The counting walk writes nothing into the tree; it takes the tree by
    // non-const pointer only because the semantic walk shares its code.
    Program& p = const_cast<Program&>(program);
    Walker w(true, program.source_text);
    w.source_type = program.source_type;
    // Counts the Program node and the root scope, which the build creates outside the walk.
    w.stats = {1, 1, 0, 0};
    if (program.has_hashbang) ++w.stats.nodes;
    // Directives are not walked here; each adds two nodes.
    w.stats.nodes += 2 * program.directives.size();
    w.statements(p.body);
    return w.stats;
}

// Writes node and scope ids into the program and stores its address in the node table, so the
// program must stay in place while the result's pointers are used.
SemanticResult SemanticBuilder::build(SemanticBuilder builder, Program& program) {
    Walker w(false, program.source_text);
    w.source_type = program.source_type;
    w.check_ = builder.check_syntax_error;
    w.hook_ = builder.interrupt;
    w.outer_private_names = std::move(builder.outer_private_names);

    // The parser's counts bound what the walk makes; without them, a counting
    // walk finds the exact figures first.
    Stats stats;
    if (builder.stats) {
        stats = *builder.stats;
    } else if (program.counts) {
        stats = {program.counts->nodes, program.counts->scopes, program.counts->symbols,
                 program.counts->references};
    } else {
        stats = count_program(program);
    }
    // Figures passed in by the caller are used as given; only the others get the excess, and the
    // node count never does.
    if (!builder.stats) {
        stats.scopes = scale(stats.scopes, builder.excess_capacity);
        stats.symbols = scale(stats.symbols, builder.excess_capacity);
        stats.references = scale(stats.references, builder.excess_capacity);
    }
    w.nodes.records.reserve(stats.nodes);
    w.nodes.parents.reserve(stats.nodes);
    w.nodes.scopes.reserve(stats.nodes);
    w.nodes.pointers.reserve(stats.nodes);
    w.scoping.reserve(stats.symbols, stats.references, stats.scopes);
    w.pending_.reserve(stats.references);

    if (w.nodes.size() != 0) internal_error("Program node must be the first node in the AST.");
    program.node_id = 0;
    // The four node columns are parallel and must grow together, as one id indexes them all.
    w.nodes.records.push_back({AstKind::Program, 0});
    w.nodes.scopes.push_back(0);
    w.nodes.parents.push_back(0);
    w.nodes.pointers.push_back(&program);
    w.current_node_ = 0;

    uint16_t root_flags = scope_flags::Top;
    if (builder.strict || program.source_type.module_kind == js_parser::ModuleKind::Module ||
        has_use_strict_in_directives(program.directives))
        root_flags |= scope_flags::StrictMode;
    // Must be the first scope pushed: the root node's scope column was already set to 0.
    program.scope_id = w.scoping.push_scope(std::nullopt, 0, root_flags);
    w.current_scope_ = program.scope_id;

    if (program.has_hashbang) w.visit(program.hashbang);
    w.directives(program.directives);
    for (auto& s : program.body) {
        if (w.interrupted_) break;
        w.visit(s);
    }
    // Also runs after an interrupted walk, on whatever was gathered until then.
    w.resolve_all();
    if (w.check_) w.final_checks(program);
    w.classes.current.reset();

    SemanticResult result;
    result.nodes = std::move(w.nodes);
    result.scoping = std::move(w.scoping);
    result.classes = std::move(w.classes);
    result.unused_labels = std::move(w.unused_labels);
    result.catch_patterns = w.catch_patterns;
    result.source_type = program.source_type;
    result.source_text = program.source_text;
    result.comments = program.comments;
    result.errors = std::move(w.errors);
    // Running out of stack is not an interruption: the walk ends with the
    // parser's nesting error instead.
    if (w.too_deep_)
        result.errors.push_back(::korva::diagnostics::nesting_too_deep(w.too_deep_at_));
    result.interrupted = w.interrupted_ && !w.too_deep_;
    return result;
}

}  // namespace korva::js_semantic
