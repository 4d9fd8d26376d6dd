#pragma once
// The tables the semantic pass fills: scopes, symbols, per-scope bindings,
// references, redeclaration lists and the names left unresolved at the root.
#include <cstdint>
#include <memory>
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
inline constexpr uint32_t FunctionScopedVariable = 0x1, BlockScopedVariable = 0x2,
                          ConstVariable = 0x4, Class = 0x8, CatchVariable = 0x10, Function = 0x20,
                          Import = 0x40, TypeImport = 0x80, TypeAlias = 0x100, Interface = 0x200,
                          RegularEnum = 0x400, ConstEnum = 0x800, EnumMember = 0x1000,
                          TypeParameter = 0x2000, NamespaceModule = 0x4000, ValueModule = 0x8000,
                          Ambient = 0x10000;
inline constexpr uint32_t Value = 0x9C6B, Type = 0xFFC8, NamespaceLike = 0xCCC0,
                          ValueOrTypeImport = 0x9CEB;
}  // namespace symbol_flags

namespace reference_flags {
inline constexpr uint8_t Read = 0x01, Write = 0x02, Type = 0x04, ValueAsType = 0x08,
                         Namespace = 0x10;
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

// A name's number in one Scoping: every distinct name text is kept once.
using NameId = uint32_t;

// The distinct names of a Scoping, each copied once into storage of its own
// (chunks that never move, so a name's text stays where it is) and found
// again through an open-addressing table on the name's SipHash.
class NameTable {
  public:
    NameTable() = default;
    NameTable(const NameTable&) = delete;
    NameTable& operator=(const NameTable&) = delete;
    NameTable(NameTable&&) noexcept = default;
    NameTable& operator=(NameTable&&) noexcept = default;

    void reserve(uint32_t names);
    // The name's number, adding the name when it is new.
    NameId intern(std::string_view name);
    std::optional<NameId> find(std::string_view name) const;
    std::string_view text(NameId id) const { return {texts_[id].data, texts_[id].size}; }
    uint32_t size() const { return static_cast<uint32_t>(texts_.size()); }

  private:
    struct Text {
        const char* data;
        uint32_t size;
    };
    struct Slot {
        uint32_t hash;
        NameId id;  // kNoId: empty
    };
    const char* store(std::string_view name);
    void grow();
    NameId intern_slow(std::string_view name);

    // The names met most recently, by their first eight bytes and length: a
    // hit needs neither the SipHash nor the table. Only a shortcut; a miss (or
    // a crafted name that evicts others) falls back to the table.
    struct Recent {
        uint64_t word = 0;
        uint32_t size = 0xFFFFFFFFu;
        NameId id = kNoId;
    };
    static constexpr uint32_t kRecent = 1024;
    std::unique_ptr<Recent[]> recent_;

    std::vector<Slot> slots_;
    std::vector<Text> texts_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    size_t chunk_left_ = 0;
    char* chunk_at_ = nullptr;
};

// (scope, name) to symbol, for every scope in one open-addressing table.
class ScopedNames {
  public:
    void reserve(uint32_t entries);
    std::optional<SymbolId> find(ScopeId scope, NameId name) const;
    // Binds or rebinds; true when the name was not bound in the scope before.
    bool set(ScopeId scope, NameId name, SymbolId symbol);
    std::optional<SymbolId> erase(ScopeId scope, NameId name);
    // Starts loading the entry where (scope, name) is looked for first, so
    // that a lookup soon after does not wait for memory.
    void prefetch(ScopeId scope, NameId name) const {
        if (!entries_.empty())
            __builtin_prefetch(&entries_[hash(scope, name) & (entries_.size() - 1)]);
    }
    template <class F>
    void for_each(F&& f) const {
        for (const Entry& e : entries_)
            if (e.scope < kDeleted) f(e.scope, e.name, e.symbol);
    }

  private:
    static constexpr ScopeId kDeleted = 0xFFFFFFFEu;  // kNoId: never used
    struct Entry {
        ScopeId scope = kNoId;
        NameId name = 0;
        SymbolId symbol = 0;
    };
    static uint32_t hash(ScopeId scope, NameId name) {
        uint32_t x = (scope * 0x9E3779B1u) ^ (name * 0x93D765DDu);
        x ^= x >> 15;
        x *= 0x2C1B3C6Du;
        return x ^ (x >> 13);
    }
    void grow();
    void rebuild(size_t size);

    std::vector<Entry> entries_;
    uint32_t used_ = 0;  // live and deleted entries
};

class Scoping {
  public:
    void reserve(uint32_t symbols, uint32_t references, uint32_t scopes);

    ScopeId push_scope(std::optional<ScopeId> parent, NodeId node, uint16_t flags);
    SymbolId push_symbol(Span span, std::string_view name, uint32_t flags, ScopeId scope,
                         NodeId declaration) {
        return push_symbol(span, intern(name), flags, scope, declaration);
    }
    SymbolId push_symbol(Span span, NameId name, uint32_t flags, ScopeId scope, NodeId declaration);
    void record_redeclaration(SymbolId symbol, uint32_t flags, NodeId declaration, Span span);
    void bind_name(ScopeId scope, std::string_view name, SymbolId symbol) {
        bind_name(scope, intern(name), symbol);
    }
    void bind_name(ScopeId scope, NameId name, SymbolId symbol);
    std::optional<SymbolId> unbind_name(ScopeId scope, std::string_view name);
    void transfer_binding(ScopeId from, ScopeId to, std::string_view name);
    void set_symbol_scope(SymbolId symbol, ScopeId scope) {
        symbol_scopes_.at(check_symbol(symbol)) = scope;
    }
    void add_symbol_flags(SymbolId symbol, uint32_t flags) {
        symbol_flags_.at(check_symbol(symbol)) |= flags;
    }
    void add_scope_flags(ScopeId scope, uint16_t flags) {
        scope_flags_.at(check_scope(scope)) |= flags;
    }
    ReferenceId push_reference(NodeId node, ScopeId scope, uint8_t flags);
    void bind_reference(ReferenceId reference, SymbolId symbol, uint8_t flags);
    // References of names bound nowhere, in the order given; their map is
    // built when the pass ends (`finish_root_unresolved`).
    void add_root_unresolved(NameId name, ReferenceId reference) {
        unresolved_.push_back({name, reference});
    }
    void finish_root_unresolved();
    void mark_no_side_effects(SymbolId symbol) { no_side_effects_.insert(check_symbol(symbol)); }
    bool is_no_side_effects(SymbolId symbol) const { return no_side_effects_.count(symbol) != 0; }

    // Names: each distinct text has one number.
    NameId intern(std::string_view name) { return names_.intern(name); }
    std::string_view name_text(NameId name) const { return names_.text(name); }
    // Whether any scope binds the name: a reference to a name that none binds
    // needs no walk up its scopes.
    bool name_bound_anywhere(NameId name) const {
        return name < name_bindings_.size() && name_bindings_[name] != 0;
    }

    std::optional<ScopeId> scope_parent(ScopeId scope) const {
        const ScopeId p = scope_parents_[check_scope(scope)];
        if (p == kNoId) return std::nullopt;
        return p;
    }
    NodeId scope_node(ScopeId scope) const { return scope_nodes_.at(check_scope(scope)); }
    uint16_t scope_flags(ScopeId scope) const { return scope_flags_.at(check_scope(scope)); }
    uint32_t scope_count() const { return static_cast<uint32_t>(scope_parents_.size()); }
    // The scope itself, then each parent up to and including the root.
    std::vector<ScopeId> scope_ancestors(ScopeId scope) const;
    bool scope_binds(ScopeId scope, std::string_view name) const {
        return lookup_in_scope(scope, name).has_value();
    }
    bool scope_has_bindings(ScopeId scope) const {
        return scope_binding_counts_.at(check_scope(scope)) != 0;
    }
    std::optional<SymbolId> lookup_in_scope(ScopeId scope, std::string_view name) const;
    std::optional<SymbolId> lookup_in_scope(ScopeId scope, NameId name) const;
    // Starts loading the binding entry of (scope, name), ahead of a lookup or a bind.
    void prefetch_binding(ScopeId scope, NameId name) const { bindings_.prefetch(scope, name); }
    // The names a scope binds and their symbols, ordered by symbol.
    std::vector<std::pair<std::string_view, SymbolId>> bindings(ScopeId scope) const;

    Span symbol_span(SymbolId s) const { return symbol_spans_.at(check_symbol(s)); }
    uint32_t symbol_flags(SymbolId s) const { return symbol_flags_.at(check_symbol(s)); }
    ScopeId symbol_scope(SymbolId s) const { return symbol_scopes_.at(check_symbol(s)); }
    NodeId symbol_declaration(SymbolId s) const { return symbol_declarations_.at(check_symbol(s)); }
    std::string_view symbol_name(SymbolId s) const {
        return names_.text(symbol_names_.at(check_symbol(s)));
    }
    NameId symbol_name_id(SymbolId s) const { return symbol_names_.at(check_symbol(s)); }
    uint32_t symbol_count() const { return static_cast<uint32_t>(symbol_spans_.size()); }
    const std::vector<Redeclaration>& symbol_redeclarations(SymbolId s) const;
    // The references bound to the symbol, in the order they were bound.
    std::vector<ReferenceId> symbol_resolved_references(SymbolId s) const;
    // Whether one of those references writes the symbol.
    bool symbol_written(SymbolId s) const { return symbol_written_[check_symbol(s)]; }
    // Whether `f(reference)` answers true for one of those references, asked
    // in the same order and no further than the first that does; walks the
    // list in place.
    template <class F>
    bool any_resolved_reference(SymbolId s, F&& f) const {
        for (ReferenceId r = first_resolved_.at(check_symbol(s)); r != kNoId; r = next_resolved_[r])
            if (f(r)) return true;
        return false;
    }

    const ReferenceRecord& reference(ReferenceId id) const {
        if (id >= references_.size()) index_out_of_bounds();
        return references_[id];
    }
    uint32_t reference_count() const { return static_cast<uint32_t>(references_.size()); }
    const NameMap<std::vector<ReferenceId>>& root_unresolved_references() const {
        return root_unresolved_;
    }

  private:
    // Inline, as every accessor asks them; the failure is out of line.
    uint32_t check_scope(ScopeId id) const {
        if (id >= scope_parents_.size()) index_out_of_bounds();
        return id;
    }
    uint32_t check_symbol(SymbolId id) const {
        if (id >= symbol_spans_.size()) index_out_of_bounds();
        return id;
    }
    [[noreturn]] static void index_out_of_bounds();

    std::vector<Span> symbol_spans_;
    std::vector<uint32_t> symbol_flags_;
    std::vector<ScopeId> symbol_scopes_;
    std::vector<NodeId> symbol_declarations_;
    std::vector<NameId> symbol_names_;
    // The references bound to each symbol as a list through the references:
    // first and last per symbol, the next one per reference.
    std::vector<ReferenceId> first_resolved_;
    std::vector<ReferenceId> last_resolved_;
    std::vector<ReferenceId> next_resolved_;
    std::vector<bool> symbol_written_;
    std::vector<ReferenceRecord> references_;
    std::vector<ScopeId> scope_parents_;
    std::vector<NodeId> scope_nodes_;
    std::vector<uint16_t> scope_flags_;
    std::vector<uint32_t> scope_binding_counts_;
    // Per scope, one bit for each name number modulo 64 that it has bound:
    // a clear bit answers a lookup without the table.
    std::vector<uint64_t> scope_name_bits_;
    NameTable names_;
    // Per name, how many scopes bind it.
    std::vector<uint32_t> name_bindings_;
    ScopedNames bindings_;
    IdMap<std::vector<Redeclaration>> redeclarations_;
    struct Unresolved {
        NameId name;
        ReferenceId reference;
    };
    std::vector<Unresolved> unresolved_;
    NameMap<std::vector<ReferenceId>> root_unresolved_;
    std::unordered_set<SymbolId, IdHash> no_side_effects_;
};

}  // namespace korva::js_semantic
