#pragma once
// The tables the semantic pass fills: scopes, symbols, per-scope bindings,
// references, redeclaration lists and the names left unresolved at the root.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "korva/js_span/span.h"

namespace korva::js_semantic {

using NodeId = uint32_t;
using ScopeId = uint32_t;
using SymbolId = uint32_t;
using ReferenceId = uint32_t;
inline constexpr uint32_t kNoId = 0xFFFFFFFFu;

namespace scope_flags {
inline constexpr uint16_t StrictMode = 0x0001, Top = 0x0002, Function = 0x0004, Arrow = 0x0008,
                          ClassStaticBlock = 0x0010, TsModuleBlock = 0x0020, Constructor = 0x0040,
                          GetAccessor = 0x0080, SetAccessor = 0x0100, CatchClause = 0x0200,
                          DirectEval = 0x0400, TsConditional = 0x0800, With = 0x1000;
// Scopes that `var` declarations and hoisted functions bind in.
inline constexpr uint16_t VarScope = 0x0036;
}  // namespace scope_flags

namespace symbol_flags {
inline constexpr uint32_t FunctionScopedVariable = 0x1, BlockScopedVariable = 0x2, ConstVariable = 0x4,
                          Class = 0x8, CatchVariable = 0x10, Function = 0x20, Import = 0x40, TypeImport = 0x80,
                          TypeAlias = 0x100, Interface = 0x200, RegularEnum = 0x400, ConstEnum = 0x800,
                          EnumMember = 0x1000, TypeParameter = 0x2000, NamespaceModule = 0x4000,
                          ValueModule = 0x8000, Ambient = 0x10000;
inline constexpr uint32_t Value = 0x9C6B, Type = 0xFFC8, NamespaceLike = 0xCCC0, ValueOrTypeImport = 0x9CEB;
}  // namespace symbol_flags

namespace reference_flags {
inline constexpr uint8_t Read = 0x01, Write = 0x02, Type = 0x04, ValueAsType = 0x08, Namespace = 0x10;
}

// Name-keyed maps hash the name's bytes and one 0xFF byte with SipHash-1-3
// under the process keys, so crafted identifier names cannot collide at will.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const;
};
struct NameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};
// Id-keyed maps: the id word times 0x93D765DD, rotated left by 15 bits.
struct IdHash {
  size_t operator()(uint32_t id) const {
    uint32_t x = id * 0x93D765DDu;
    return (x << 15) | (x >> 17);
  }
};
template <class V>
using NameMap = std::unordered_map<std::string, V, NameHash, NameEqual>;
template <class V>
using IdMap = std::unordered_map<uint32_t, V, IdHash>;

struct ReferenceRecord {
  NodeId node;
  ScopeId scope;
  SymbolId symbol = kNoId;
  uint8_t flags;
};

struct Redeclaration {
  NodeId declaration;
  Span span;
  uint32_t flags;
};

class Scoping {
 public:
  void reserve(uint32_t symbols, uint32_t references, uint32_t scopes);

  ScopeId push_scope(std::optional<ScopeId> parent, NodeId node, uint16_t flags);
  SymbolId push_symbol(Span span, std::string_view name, uint32_t flags, ScopeId scope, NodeId declaration);
  void record_redeclaration(SymbolId symbol, uint32_t flags, NodeId declaration, Span span);
  void bind_name(ScopeId scope, std::string_view name, SymbolId symbol);
  std::optional<SymbolId> unbind_name(ScopeId scope, std::string_view name);
  void transfer_binding(ScopeId from, ScopeId to, std::string_view name);
  void set_symbol_scope(SymbolId symbol, ScopeId scope) { symbol_scopes_.at(check_symbol(symbol)) = scope; }
  void add_symbol_flags(SymbolId symbol, uint32_t flags) { symbol_flags_.at(check_symbol(symbol)) |= flags; }
  void add_scope_flags(ScopeId scope, uint16_t flags) { scope_flags_.at(check_scope(scope)) |= flags; }
  ReferenceId push_reference(NodeId node, ScopeId scope, uint8_t flags);
  void bind_reference(ReferenceId reference, SymbolId symbol, uint8_t flags);
  void add_root_unresolved(std::string_view name, ReferenceId reference);
  void mark_no_side_effects(SymbolId symbol) { no_side_effects_.insert(check_symbol(symbol)); }
  bool is_no_side_effects(SymbolId symbol) const { return no_side_effects_.count(symbol) != 0; }

  std::optional<ScopeId> scope_parent(ScopeId scope) const;
  NodeId scope_node(ScopeId scope) const { return scope_nodes_.at(check_scope(scope)); }
  uint16_t scope_flags(ScopeId scope) const { return scope_flags_.at(check_scope(scope)); }
  uint32_t scope_count() const { return static_cast<uint32_t>(scope_parents_.size()); }
  // The scope itself, then each parent up to and including the root.
  std::vector<ScopeId> scope_ancestors(ScopeId scope) const;
  bool scope_binds(ScopeId scope, std::string_view name) const { return lookup_in_scope(scope, name).has_value(); }
  std::optional<SymbolId> lookup_in_scope(ScopeId scope, std::string_view name) const;
  const NameMap<SymbolId>& bindings(ScopeId scope) const { return bindings_.at(check_scope(scope)); }

  Span symbol_span(SymbolId s) const { return symbol_spans_.at(check_symbol(s)); }
  uint32_t symbol_flags(SymbolId s) const { return symbol_flags_.at(check_symbol(s)); }
  ScopeId symbol_scope(SymbolId s) const { return symbol_scopes_.at(check_symbol(s)); }
  NodeId symbol_declaration(SymbolId s) const { return symbol_declarations_.at(check_symbol(s)); }
  std::string_view symbol_name(SymbolId s) const { return symbol_names_.at(check_symbol(s)); }
  uint32_t symbol_count() const { return static_cast<uint32_t>(symbol_spans_.size()); }
  const std::vector<Redeclaration>& symbol_redeclarations(SymbolId s) const;
  const std::vector<ReferenceId>& symbol_resolved_references(SymbolId s) const { return resolved_.at(check_symbol(s)); }

  const ReferenceRecord& reference(ReferenceId id) const;
  uint32_t reference_count() const { return static_cast<uint32_t>(references_.size()); }
  const NameMap<std::vector<ReferenceId>>& root_unresolved_references() const { return root_unresolved_; }

 private:
  uint32_t check_scope(ScopeId id) const;
  uint32_t check_symbol(SymbolId id) const;

  std::vector<Span> symbol_spans_;
  std::vector<uint32_t> symbol_flags_;
  std::vector<ScopeId> symbol_scopes_;
  std::vector<NodeId> symbol_declarations_;
  std::vector<ReferenceRecord> references_;
  std::vector<ScopeId> scope_parents_;
  std::vector<NodeId> scope_nodes_;
  std::vector<uint16_t> scope_flags_;
  std::vector<std::string> symbol_names_;
  std::vector<std::vector<ReferenceId>> resolved_;
  std::vector<NameMap<SymbolId>> bindings_;
  IdMap<std::vector<Redeclaration>> redeclarations_;
  NameMap<std::vector<ReferenceId>> root_unresolved_;
  std::unordered_set<SymbolId, IdHash> no_side_effects_;
};

}  // namespace korva::js_semantic
