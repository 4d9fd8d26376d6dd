#include "korva/js_semantic/scoping.h"

#include <cstdio>
#include <cstdlib>

#include "korva/korva_vm/base/hashing.h"

namespace korva::js_semantic {

namespace {
[[noreturn]] void internal_error(const char* what) {
  std::fprintf(stderr, "js_semantic::Scoping: %s\n", what);
  std::abort();
}
const std::vector<Redeclaration> kNoRedeclarations;
}  // namespace

size_t NameHash::operator()(std::string_view name) const {
  SipHasher13 hasher = SipHasher13::with_process_keys();
  hasher.write(name.data(), name.size());
  hasher.write_u8(0xFF);
  return static_cast<size_t>(hasher.finish());
}

uint32_t Scoping::check_scope(ScopeId id) const {
  if (id >= scope_parents_.size()) internal_error("index out of bounds");
  return id;
}

uint32_t Scoping::check_symbol(SymbolId id) const {
  if (id >= symbol_spans_.size()) internal_error("index out of bounds");
  return id;
}

void Scoping::reserve(uint32_t symbols, uint32_t references, uint32_t scopes) {
  uint64_t sym_total = uint64_t{symbol_count()} + symbols;
  uint64_t scope_total = uint64_t{scope_count()} + scopes;
  if (sym_total > 0xFFFFFFFFu || scope_total > 0xFFFFFFFFu) internal_error("capacity overflow");
  symbol_spans_.reserve(sym_total);
  symbol_flags_.reserve(sym_total);
  symbol_scopes_.reserve(sym_total);
  symbol_declarations_.reserve(sym_total);
  symbol_names_.reserve(sym_total);
  resolved_.reserve(sym_total);
  references_.reserve(references_.size() + references);
  scope_parents_.reserve(scope_total);
  scope_nodes_.reserve(scope_total);
  scope_flags_.reserve(scope_total);
  bindings_.reserve(scope_total);
}

ScopeId Scoping::push_scope(std::optional<ScopeId> parent, NodeId node, uint16_t flags) {
  if (scope_parents_.size() >= 0xFFFFFFFFu) internal_error("capacity exceeds index type range");
  scope_parents_.push_back(parent.value_or(kNoId));
  scope_nodes_.push_back(node);
  scope_flags_.push_back(flags);
  bindings_.emplace_back();
  return static_cast<ScopeId>(scope_parents_.size() - 1);
}

SymbolId Scoping::push_symbol(Span span, std::string_view name, uint32_t flags, ScopeId scope, NodeId declaration) {
  if (symbol_spans_.size() >= 0xFFFFFFFFu) internal_error("capacity exceeds index type range");
  symbol_names_.emplace_back(name);
  resolved_.emplace_back();
  symbol_spans_.push_back(span);
  symbol_flags_.push_back(flags);
  symbol_scopes_.push_back(scope);
  symbol_declarations_.push_back(declaration);
  return static_cast<SymbolId>(symbol_spans_.size() - 1);
}

void Scoping::record_redeclaration(SymbolId symbol, uint32_t flags, NodeId declaration, Span span) {
  check_symbol(symbol);
  auto [it, fresh] = redeclarations_.try_emplace(symbol);
  if (fresh) {
    if (symbol_declarations_[symbol] == kNoId) internal_error("redeclared symbol without a first declaration");
    it->second.reserve(2);
    it->second.push_back({symbol_declarations_[symbol], symbol_spans_[symbol], symbol_flags_[symbol]});
  }
  it->second.push_back({declaration, span, flags});
}

void Scoping::bind_name(ScopeId scope, std::string_view name, SymbolId symbol) {
  auto& map = bindings_.at(check_scope(scope));
  auto it = map.find(name);
  if (it != map.end())
    it->second = symbol;
  else
    map.emplace(std::string(name), symbol);
}

std::optional<SymbolId> Scoping::unbind_name(ScopeId scope, std::string_view name) {
  auto& map = bindings_.at(check_scope(scope));
  auto it = map.find(name);
  if (it == map.end()) return std::nullopt;
  SymbolId s = it->second;
  map.erase(it);
  return s;
}

void Scoping::transfer_binding(ScopeId from, ScopeId to, std::string_view name) {
  if (auto s = unbind_name(from, name)) bind_name(to, name, *s);
}

ReferenceId Scoping::push_reference(NodeId node, ScopeId scope, uint8_t flags) {
  references_.push_back({node, scope, kNoId, flags});
  return static_cast<ReferenceId>(references_.size() - 1);
}

void Scoping::bind_reference(ReferenceId reference, SymbolId symbol, uint8_t flags) {
  if (reference >= references_.size()) internal_error("index out of bounds");
  references_[reference].symbol = symbol;
  references_[reference].flags = flags;
  resolved_.at(check_symbol(symbol)).push_back(reference);
}

void Scoping::add_root_unresolved(std::string_view name, ReferenceId reference) {
  auto it = root_unresolved_.find(name);
  if (it == root_unresolved_.end()) it = root_unresolved_.emplace(std::string(name), std::vector<ReferenceId>{}).first;
  it->second.push_back(reference);
}

std::optional<ScopeId> Scoping::scope_parent(ScopeId scope) const {
  ScopeId p = scope_parents_.at(check_scope(scope));
  if (p == kNoId) return std::nullopt;
  return p;
}

std::vector<ScopeId> Scoping::scope_ancestors(ScopeId scope) const {
  std::vector<ScopeId> out;
  for (std::optional<ScopeId> s = scope; s; s = scope_parent(*s)) out.push_back(*s);
  return out;
}

std::optional<SymbolId> Scoping::lookup_in_scope(ScopeId scope, std::string_view name) const {
  const auto& map = bindings_.at(check_scope(scope));
  if (map.empty()) return std::nullopt;
  auto it = map.find(name);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

const std::vector<Redeclaration>& Scoping::symbol_redeclarations(SymbolId s) const {
  auto it = redeclarations_.find(check_symbol(s));
  return it == redeclarations_.end() ? kNoRedeclarations : it->second;
}

const ReferenceRecord& Scoping::reference(ReferenceId id) const {
  if (id >= references_.size()) internal_error("index out of bounds");
  return references_[id];
}

}  // namespace korva::js_semantic
