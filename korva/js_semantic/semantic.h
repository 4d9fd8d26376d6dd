#pragma once
// The semantic pass over one parsed Program: the node table, the scope tree,
// symbols and references, and the early errors that need scopes to find.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "korva/js_ast/ast.h"
#include "korva/js_diagnostics/diagnostic.h"
#include "korva/js_semantic/diagnostics.h"
#include "korva/js_semantic/scoping.h"

namespace korva::js_semantic {

// The node table's kinds are the tree's own.
using js_ast::AstKind;

namespace node_flags {
inline constexpr uint8_t Class = 0x02, HasYield = 0x04, ExportSpecifier = 0x08;
// What the compiler asks of a node itself, kept here so that the table can
// answer without the node pointers: a Function or an arrow that is neither
// async nor a generator; a Function written as a declaration; a `delete`.
inline constexpr uint8_t PlainFunction = 0x10, DeclaredFunction = 0x20, Delete = 0x40;
}  // namespace node_flags

// The kind and its flags byte (`node_flags`).
struct NodeRecord {
    AstKind kind;
    uint8_t flags;
};

// A record with its node, while the table still has the node pointers.
struct NodeView {
    const void* node;
    ScopeId scope;
    AstKind kind;
    uint8_t flags;
};

// Stops the process when a reader asks for a node after the pointers were
// dropped.
[[noreturn]] void node_pointers_dropped();

// The node table: per node a record, the scope it lies in, its parent id
// and its node pointer, each a column of its own (no padding between them).
// The pointers serve the checks of the walk; the compiler reads the other
// columns alone, so a caller that is done with the checks drops them.
struct AstNodes {
    std::vector<NodeRecord> records;
    std::vector<ScopeId> scopes;
    std::vector<NodeId> parents;
    std::vector<const void*> pointers;
    uint32_t size() const { return static_cast<uint32_t>(records.size()); }
    bool has_pointers() const { return pointers.size() == records.size(); }
    const void* node(NodeId id) const {
        if (id >= pointers.size()) [[unlikely]]
            node_pointers_dropped();
        return pointers[id];
    }
    NodeView view(NodeId id) const {
        const NodeRecord& r = records[id];
        return {node(id), scopes[id], r.kind, r.flags};
    }
    // Every syntax node starts with its span.
    Span span(NodeId id) const { return *static_cast<const Span*>(node(id)); }
    void drop_pointers() { std::vector<const void*>().swap(pointers); }
};

using ClassId = uint32_t;

namespace element_kind {
inline constexpr uint8_t Property = 0x01, Method = 0x02, Accessor = 0x04, Setter = 0x08,
                         Getter = 0x10;
}

struct ClassElement {
    std::string name;  // private names without the `#`
    Span span;         // of the key
    bool is_private = false;
    bool is_static = false;
    uint8_t kind = 0;
};

struct PrivateReference {
    std::vector<uint32_t> elements;  // what the name meant where it was used
    NodeId node;
    std::string name;
    Span span;
};

// Per class: its Class node, its enclosing class, its named elements and
// the private names used in its body.
struct ClassTable {
    std::optional<ClassId> current;
    std::vector<NodeId> declarations;
    IdMap<ClassId> parents;
    std::vector<std::vector<ClassElement>> elements;
    std::vector<NameMap<std::vector<uint32_t>>> private_names;
    std::vector<std::vector<PrivateReference>> references;
    uint32_t size() const { return static_cast<uint32_t>(declarations.size()); }
    std::optional<ClassId> parent(ClassId id) const {
        auto it = parents.find(id);
        if (it == parents.end()) return std::nullopt;
        return it->second;
    }
};

struct Stats {
    uint32_t nodes = 0;
    uint32_t scopes = 0;
    uint32_t symbols = 0;
    uint32_t references = 0;
};

struct SemanticResult {
    AstNodes nodes;
    Scoping scoping;
    ClassTable classes;
    std::vector<NodeId> unused_labels;
    // Whether a catch clause takes a destructuring parameter.
    bool catch_patterns = false;
    js_ast::SourceType source_type;
    std::string_view source_text;
    std::span<const js_ast::Comment> comments;  // the Program's
    std::vector<JsDiagnostic> errors;
    bool interrupted = false;
};

// What the walk will create for a Program, counted without changing it.
Stats count_program(const js_ast::Program& program);

struct SemanticBuilder {
    bool check_syntax_error = true;
    double excess_capacity = 0.0;
    std::optional<Stats> stats;
    std::optional<js_parser::InterruptHook> interrupt;
    // The program is strict code whatever its directives say (the body of a
    // direct eval called from strict code).
    bool strict = false;
    // The private names (without '#') declared around a direct eval's text.
    std::vector<std::string> outer_private_names;

    static SemanticResult build(SemanticBuilder builder, js_ast::Program& program);
};

// Levenshtein distance over Unicode scalar values of two UTF-8 texts.
uint32_t edit_distance(std::string_view a, std::string_view b);

// The candidate to suggest for a misspelt `name`: within 2 bytes of its
// length and an edit distance of at most 2, the closest and on ties the
// first; none when a candidate equals the name.
class SuggestionSearch {
  public:
    explicit SuggestionSearch(std::string_view name) : name_(name) {}
    // False once the search is over (the name itself was offered).
    bool offer(std::string_view candidate);
    std::optional<std::string_view> result() const { return found_ ? best_ : std::nullopt; }

  private:
    std::string_view name_;
    std::optional<std::string_view> best_;
    uint32_t best_distance_ = 3;
    bool found_ = true;
};

// Code that eval runs gets new.target and super from its caller: for eval
// code, drops those errors of the pass that are not inside a function or a
// static block of the eval text itself.
void filter_eval_errors(SemanticResult& result);

}  // namespace korva::js_semantic
