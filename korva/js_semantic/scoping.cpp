/*
 * Holds the scopes, symbols, references and name bindings of a program in tables addressed by
 * integer ids. NameTable turns each distinct name into a NameId, ScopedNames maps a scope and
 * NameId to a symbol, and Scoping ties both to parallel vectors with one element per scope, symbol
 * or reference. A name is interned first, then push_symbol creates the symbol and bind_name makes
 * it visible to lookups. References are pushed unresolved and linked to their symbol by
 * bind_reference, while finish_root_unresolved groups the leftovers by name. Broken limits or ids
 * end the process.
 */
#include "korva/js_semantic/scoping.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "korva/korva_vm/base/hashing.h"
#include "platform/sort/stable_sort.h"

namespace korva::js_semantic {

namespace {
// Being noreturn, it lets checks stand as a bare `if` with no error path after them.
[[noreturn]] void internal_error(const char* what) {
    std::fprintf(stderr, "js_semantic::Scoping: %s\n", what);
    std::abort();
}
// Shared empty list, so that symbol_redeclarations can return a reference for symbols declared
// once.
const std::vector<Redeclaration> kNoRedeclarations;
}  // namespace

// SipHash-1-3 of the name's bytes and 0xFF under the process keys, in one
// pass (identifiers are hashed once each, so it counts).
size_t NameHash::operator()(std::string_view name) const {
    // Fetched once and kept for the process, so hashes stored earlier stay comparable with later
    // ones.
    static const SipKeys keys = process_sip_keys();
    return static_cast<size_t>(
        SipHasher13::of_bytes_then(keys.k0, keys.k1, name.data(), name.size(), 0xFF));
}

namespace {

// Folds the upper half into the lower, so all 64 bits affect the 32 kept in a slot.
uint32_t name_hash32(std::string_view name) {
    const uint64_t h = NameHash{}(name);
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// A power of two with room for `n` entries at most half full.
size_t table_size_for(size_t n) {
    // 8 entries fit in 16 slots, 9 need 32. Powers of two allow `& mask` in place of a modulo, and
    // the free half makes sure every probe meets an empty slot and stops.
    size_t size = 16;
    while (size < 2 * n) size *= 2;
    return size;
}

}  // namespace

// ---- names ----

void NameTable::reserve(uint32_t names) {
    // names is the total to make room for, not an addition. The table never shrinks here, and ids
    // stay valid because only slots move.
    texts_.reserve(names);
    if (slots_.size() < table_size_for(names)) {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(table_size_for(names), Slot{0, kNoId});
        const size_t mask = slots_.size() - 1;
        for (const Slot& o : old) {
            if (o.id == kNoId) continue;
            // The stored hash is enough to place the slot again; the text is not read.
            size_t i = o.hash & mask;
            while (slots_[i].id != kNoId) i = (i + 1) & mask;
            slots_[i] = o;
        }
    }
}

void NameTable::grow() {
    reserve(static_cast<uint32_t>(std::max<size_t>(16, texts_.size() * 2)));
}

const char* NameTable::store(std::string_view name) {
    constexpr size_t kChunk = 16384;
    // Keeps memcpy away from the null chunk pointer that an empty first name would otherwise meet.
    if (name.empty()) return "";
    if (name.size() > chunk_left_) {
        // A name longer than a chunk gets one of its own size. What was left of the previous chunk
        // is abandoned; earlier texts stay where they are, since chunks are never reallocated.
        const size_t size = std::max(kChunk, name.size());
        chunks_.push_back(std::make_unique<char[]>(size));
        chunk_at_ = chunks_.back().get();
        chunk_left_ = size;
    }
    char* at = chunk_at_;
    std::memcpy(at, name.data(), name.size());
    chunk_at_ += name.size();
    chunk_left_ -= name.size();
    // No terminating zero is written; the length lives in texts_.
    return at;
}

// A small direct-mapped cache in front of the hash table. An entry is found from the first eight
// bytes and the size, and a miss simply overwrites it with the latest name.
NameId NameTable::intern(std::string_view name) {
    uint64_t word = 0;
    const size_t head = name.size() < 8 ? name.size() : 8;
    for (size_t i = 0; i < head; ++i) word |= uint64_t(static_cast<uint8_t>(name[i])) << (8 * i);
    // Masking with kRecent - 1 reaches every entry only if kRecent is a power of two.
    const uint32_t at =
        static_cast<uint32_t>(((word * 0x9E3779B97F4A7C15ull) >> 40) ^ name.size()) & (kRecent - 1);
    if (!recent_) recent_ = std::make_unique<Recent[]>(kRecent);
    Recent& recent = recent_[at];
    // Up to eight bytes, word and size together are the whole name, so no text is compared. Longer
    // names can share both and need the full comparison.
    if (recent.size == name.size() && recent.word == word &&
        (head == name.size() || text(recent.id) == name))
        return recent.id;
    const NameId id = intern_slow(name);
    recent = {word, static_cast<uint32_t>(name.size()), id};
    return id;
}

NameId NameTable::intern_slow(std::string_view name) {
    // Must come before the mask is taken, because growing changes the slot count. It also
    // allocates the table on the first call.
    if (2 * (texts_.size() + 1) > slots_.size()) grow();
    const uint32_t h = name_hash32(name);
    const size_t mask = slots_.size() - 1;
    size_t i = h & mask;
    for (;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.id == kNoId) break;
        if (slot.hash == h && text(slot.id) == name) return slot.id;
    }
    // Keeps kNoId from being handed out as an id, as it marks empty slots.
    if (texts_.size() >= kNoId - 1) internal_error("capacity exceeds index type range");
    const NameId id = static_cast<NameId>(texts_.size());
    texts_.push_back({store(name), static_cast<uint32_t>(name.size())});
    slots_[i] = {h, id};
    return id;
}

std::optional<NameId> NameTable::find(std::string_view name) const {
    if (slots_.empty()) return std::nullopt;
    const uint32_t h = name_hash32(name);
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.id == kNoId) return std::nullopt;
        if (slot.hash == h && text(slot.id) == name) return slot.id;
    }
}

// ---- scoped names ----

void ScopedNames::rebuild(size_t size) {
    // size must be a power of two with room to spare for the live entries. Deleted entries are
    // left behind, so used_ afterwards counts live ones alone.
    std::vector<Entry> old = std::move(entries_);
    entries_.assign(size, Entry{});
    used_ = 0;
    const size_t mask = size - 1;
    for (const Entry& e : old) {
        // Skips deleted and empty entries in one test, which relies on kNoId not being below
        // kDeleted.
        if (e.scope >= kDeleted) continue;
        size_t i = hash(e.scope, e.name) & mask;
        while (entries_[i].scope != kNoId) i = (i + 1) & mask;
        entries_[i] = e;
        ++used_;
    }
}

void ScopedNames::reserve(uint32_t entries) {
    if (entries_.size() < table_size_for(entries)) rebuild(table_size_for(entries));
}

// Dropping the deleted entries may be room enough.
void ScopedNames::grow() {
    uint32_t live = 0;
    for (const Entry& e : entries_) live += e.scope < kDeleted;
    // The new size follows the live entries only. With 256 slots and 128 used, 30 live ones give
    // 128 slots, while 128 live ones give 512.
    rebuild(table_size_for(std::max<uint32_t>(16, 2 * live)));
}

std::optional<SymbolId> ScopedNames::find(ScopeId scope, NameId name) const {
    if (entries_.empty()) return std::nullopt;
    const size_t mask = entries_.size() - 1;
    for (size_t i = hash(scope, name) & mask;; i = (i + 1) & mask) {
        const Entry& e = entries_[i];
        if (e.scope == kNoId) return std::nullopt;
        if (e.scope == scope && e.name == name) return e.symbol;
    }
}

// Returns true for a new binding and false when an existing one got a new symbol; bind_name counts
// only the former.
bool ScopedNames::set(ScopeId scope, NameId name, SymbolId symbol) {
    if (2 * (used_ + 1) > entries_.size()) grow();
    const size_t mask = entries_.size() - 1;
    size_t free_at = SIZE_MAX;
    size_t i = hash(scope, name) & mask;
    for (;; i = (i + 1) & mask) {
        Entry& e = entries_[i];
        if (e.scope == kNoId) break;
        if (e.scope == kDeleted) {
            // The first deleted slot is remembered but the search goes on, since the same key may
            // sit further along and must not be entered twice.
            if (free_at == SIZE_MAX) free_at = i;
            continue;
        }
        if (e.scope == scope && e.name == name) {
            e.symbol = symbol;
            return false;
        }
    }
    if (free_at == SIZE_MAX) {
        free_at = i;
        // A reused deleted slot is already in used_, so only a fresh one raises it.
        ++used_;
    }
    entries_[free_at] = {scope, name, symbol};
    return true;
}

std::optional<SymbolId> ScopedNames::erase(ScopeId scope, NameId name) {
    if (entries_.empty()) return std::nullopt;
    const size_t mask = entries_.size() - 1;
    for (size_t i = hash(scope, name) & mask;; i = (i + 1) & mask) {
        Entry& e = entries_[i];
        if (e.scope == kNoId) return std::nullopt;
        if (e.scope == scope && e.name == name) {
            // Marked as deleted rather than empty: an empty slot would cut off entries that were
            // placed beyond it.
            e.scope = kDeleted;
            return e.symbol;
        }
    }
}

// ---- the tables ----

void Scoping::index_out_of_bounds() {
    internal_error("index out of bounds");
}

void Scoping::reserve(uint32_t symbols, uint32_t references, uint32_t scopes) {
    // The arguments are additions to what is already there; the sums are taken in 64 bits so that
    // they can't wrap before the check.
    uint64_t sym_total = uint64_t{symbol_count()} + symbols;
    uint64_t scope_total = uint64_t{scope_count()} + scopes;
    if (sym_total > 0xFFFFFFFFu || scope_total > 0xFFFFFFFFu) internal_error("capacity overflow");
    symbol_spans_.reserve(sym_total);
    symbol_flags_.reserve(sym_total);
    symbol_scopes_.reserve(sym_total);
    symbol_declarations_.reserve(sym_total);
    symbol_names_.reserve(sym_total);
    first_resolved_.reserve(sym_total);
    last_resolved_.reserve(sym_total);
    symbol_written_.reserve(sym_total);
    bindings_.reserve(static_cast<uint32_t>(sym_total));
    references_.reserve(references_.size() + references);
    next_resolved_.reserve(references_.size() + references);
    scope_parents_.reserve(scope_total);
    scope_nodes_.reserve(scope_total);
    scope_flags_.reserve(scope_total);
    scope_binding_counts_.reserve(scope_total);
    scope_name_bits_.reserve(scope_total);
}

ScopeId Scoping::push_scope(std::optional<ScopeId> parent, NodeId node, uint16_t flags) {
    if (scope_parents_.size() >= 0xFFFFFFFFu) internal_error("capacity exceeds index type range");
    // A scope without a parent, the root, is stored with kNoId.
    scope_parents_.push_back(parent.value_or(kNoId));
    scope_nodes_.push_back(node);
    scope_flags_.push_back(flags);
    scope_binding_counts_.push_back(0);
    scope_name_bits_.push_back(0);
    return static_cast<ScopeId>(scope_parents_.size() - 1);
}

SymbolId Scoping::push_symbol(Span span, NameId name, uint32_t flags, ScopeId scope,
                              NodeId declaration) {
    if (symbol_spans_.size() >= 0xFFFFFFFFu) internal_error("capacity exceeds index type range");
    if (name >= names_.size()) internal_error("index out of bounds");
    // These vectors are parallel: each must gain one element here or the ids would no longer match
    // across them. The symbol can't be looked up until bind_name is called.
    symbol_names_.push_back(name);
    first_resolved_.push_back(kNoId);
    last_resolved_.push_back(kNoId);
    symbol_written_.push_back(false);
    symbol_spans_.push_back(span);
    symbol_flags_.push_back(flags);
    symbol_scopes_.push_back(scope);
    symbol_declarations_.push_back(declaration);
    return static_cast<SymbolId>(symbol_spans_.size() - 1);
}

void Scoping::record_redeclaration(SymbolId symbol, uint32_t flags, NodeId declaration, Span span) {
    check_symbol(symbol);
    // The first redeclaration also records the original declaration, so a list starts with two
    // entries. That entry copies the symbol's flags as they stand now, including changes made
    // before this call.
    auto [it, fresh] = redeclarations_.try_emplace(symbol);
    if (fresh) {
        if (symbol_declarations_[symbol] == kNoId)
            internal_error("redeclared symbol without a first declaration");
        it->second.reserve(2);
        it->second.push_back(
            {symbol_declarations_[symbol], symbol_spans_[symbol], symbol_flags_[symbol]});
    }
    it->second.push_back({declaration, span, flags});
}

void Scoping::bind_name(ScopeId scope, NameId id, SymbolId symbol) {
    check_scope(scope);
    if (id >= names_.size()) internal_error("index out of bounds");
    if (bindings_.set(scope, id, symbol)) {
        ++scope_binding_counts_[scope];
        // One bit per id modulo 64, a quick filter for lookup_in_scope; id 70 sets bit 6.
        scope_name_bits_[scope] |= uint64_t{1} << (id & 63);
        if (name_bindings_.size() <= id) name_bindings_.resize(names_.size(), 0);
        ++name_bindings_[id];
    }
}

std::optional<SymbolId> Scoping::unbind_name(ScopeId scope, std::string_view name) {
    check_scope(scope);
    const std::optional<NameId> id = names_.find(name);
    if (!id) return std::nullopt;
    std::optional<SymbolId> s = bindings_.erase(scope, *id);
    if (s) {
        // The filter bit stays set, since ids 6 and 70 share it and the other may still be bound.
        // A stale bit costs only a table search.
        --scope_binding_counts_[scope];
        --name_bindings_[*id];
    }
    return s;
}

void Scoping::transfer_binding(ScopeId from, ScopeId to, std::string_view name) {
    // Nothing happens if from lacks the name; a binding of that name in to is replaced. The scope
    // recorded for the symbol itself is unchanged.
    if (auto s = unbind_name(from, name)) bind_name(to, name, *s);
}

ReferenceId Scoping::push_reference(NodeId node, ScopeId scope, uint8_t flags) {
    references_.push_back({node, scope, kNoId, flags});
    next_resolved_.push_back(kNoId);
    return static_cast<ReferenceId>(references_.size() - 1);
}

// Appends to the symbol's chain, which runs through next_resolved_. Binding 3 and then 7 gives
// first 3, next of 3 is 7, last 7. A reference must be bound once only: repeating the last one
// would link it to itself. The flags replace those given to push_reference.
void Scoping::bind_reference(ReferenceId reference, SymbolId symbol, uint8_t flags) {
    if (reference >= references_.size()) internal_error("index out of bounds");
    check_symbol(symbol);
    references_[reference].symbol = symbol;
    references_[reference].flags = flags;
    if (last_resolved_[symbol] == kNoId)
        first_resolved_[symbol] = reference;
    else
        next_resolved_[last_resolved_[symbol]] = reference;
    last_resolved_[symbol] = reference;
    if (flags & reference_flags::Write) symbol_written_[symbol] = true;
}

void Scoping::finish_root_unresolved() {
    // Grouped by name (one hash per distinct name), each group in the order
    // the references were given.
    platform::stable_sort(unresolved_.begin(), unresolved_.end(),
                          [](const Unresolved& a, const Unresolved& b) { return a.name < b.name; });
    // With (name 5, reference 0), (2, 1), (5, 2) the sort yields groups 2: {1} and 5: {0, 2}.
    // Groups are appended to existing ones, so a later call adds to earlier results.
    for (size_t i = 0; i < unresolved_.size();) {
        size_t end = i;
        while (end < unresolved_.size() && unresolved_[end].name == unresolved_[i].name) ++end;
        auto [it, fresh] =
            root_unresolved_.try_emplace(std::string(names_.text(unresolved_[i].name)));
        it->second.reserve(it->second.size() + (end - i));
        for (; i < end; ++i) it->second.push_back(unresolved_[i].reference);
    }
    unresolved_.clear();
    unresolved_.shrink_to_fit();
}

std::vector<ScopeId> Scoping::scope_ancestors(ScopeId scope) const {
    std::vector<ScopeId> out;
    // Starts with the scope itself and ends at the root.
    for (std::optional<ScopeId> s = scope; s; s = scope_parent(*s)) out.push_back(*s);
    return out;
}

std::optional<SymbolId> Scoping::lookup_in_scope(ScopeId scope, std::string_view name) const {
    // Spares hashing the name when the scope binds nothing.
    if (scope_binding_counts_.at(check_scope(scope)) == 0) return std::nullopt;
    const std::optional<NameId> id = names_.find(name);
    if (!id) return std::nullopt;
    return lookup_in_scope(scope, *id);
}

std::optional<SymbolId> Scoping::lookup_in_scope(ScopeId scope, NameId name) const {
    // A clear bit proves the name was never bound here; a set one may belong to another name.
    if (!((scope_name_bits_.at(check_scope(scope)) >> (name & 63)) & 1)) return std::nullopt;
    return bindings_.find(scope, name);
}

std::vector<std::pair<std::string_view, SymbolId>> Scoping::bindings(ScopeId scope) const {
    check_scope(scope);
    std::vector<std::pair<std::string_view, SymbolId>> out;
    if (scope_binding_counts_[scope] == 0) return out;
    out.reserve(scope_binding_counts_[scope]);
    // Visits the bindings of all scopes, so the cost follows the whole table, not this scope.
    bindings_.for_each([&](ScopeId s, NameId name, SymbolId symbol) {
        if (s == scope) out.emplace_back(names_.text(name), symbol);
    });
    // Table order depends on hashing; sorting by symbol id gives creation order.
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    return out;
}

const std::vector<Redeclaration>& Scoping::symbol_redeclarations(SymbolId s) const {
    auto it = redeclarations_.find(check_symbol(s));
    return it == redeclarations_.end() ? kNoRedeclarations : it->second;
}

std::vector<ReferenceId> Scoping::symbol_resolved_references(SymbolId s) const {
    std::vector<ReferenceId> out;
    // Yields references in the order they were bound, which need not be the order of their ids.
    for (ReferenceId r = first_resolved_.at(check_symbol(s)); r != kNoId; r = next_resolved_[r])
        out.push_back(r);
    return out;
}

}  // namespace korva::js_semantic
