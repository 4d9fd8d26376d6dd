/*
 * Interns names: each distinct byte string gets the next id, which is its position in the entry
 * list, and a hash index leads from the name back to that id. New tables are seeded with the same
 * process-wide texts, so built-in ids agree everywhere. The operations that read or change entries
 * hold the table's lock, while the index helpers take none and rely on their caller. Names added
 * by interning are also counted per thread.
 */
#include "vireolay/string_id/string_table.h"

#include <atomic>
#include <limits>

#include "vireolay/base/invariant.h"
#include "vireolay/string_id/builtin_names.h"

namespace vireolay::string_id {
namespace {

thread_local ThreadGrowth t_growth;

// Cut to 32 bits, so different names can share a hash; the index compares the text too.
uint32_t name_hash(std::string_view name) {
    return static_cast<uint32_t>(std::hash<std::string_view>{}(name));
}

// Adding 1 keeps id 0 apart from a free slot. Hash 0xAB with id 5 gives 0x000000AB00000006.
uint64_t index_slot(uint32_t hash, StringId id) {
    return (uint64_t{hash} << 32) | (uint64_t{id} + 1);
}

// Not for a free slot: 0 would wrap to id 0xFFFFFFFF.
StringId slot_id(uint64_t slot) {
    return static_cast<StringId>((slot & 0xFFFF'FFFFu) - 1);
}

uint32_t slot_hash(uint64_t slot) {
    return static_cast<uint32_t>(slot >> 32);
}

void add_checked(uint32_t& counter, uint64_t amount, std::string_view place) {
    // Compares with the room left, so the check itself cannot wrap: at 4294967290 an amount of 5
    // fits and 6 fails.
    if (amount > std::numeric_limits<uint32_t>::max() - counter) invariant_failed(place);
    counter += static_cast<uint32_t>(amount);
}

// The built-in names for the process, by id and by name; the empty name
// and "*" included. Every table starts with the same texts: they are
// immutable, so a table takes them without copying.
struct BuiltinNames {
    std::vector<std::string> by_id;
    // std::less<> lets a string_view be looked up without building a string.
    std::map<std::string, StringId, std::less<>> by_name;
    std::vector<SharedText> texts;
};

const BuiltinNames& builtin_names() {
    // Built on first use; initialisation of a local static runs once even when threads arrive
    // together.
    static const BuiltinNames names = [] {
        BuiltinNames b;
        b.by_id.assign(kBuiltinNames.begin(), kBuiltinNames.end());
        for (size_t i = 0; i < b.by_id.size(); ++i) {
            if (!b.by_name.emplace(b.by_id[i], static_cast<StringId>(i)).second)
                invariant_failed("string_id::new_table: built-in names are not distinct");
            b.texts.push_back(std::make_shared<const std::string>(b.by_id[i]));
        }
        return b;
    }();
    return names;
}

}  // namespace

std::string_view builtin_name(StringId id) {
    const BuiltinNames& b = builtin_names();
    return id < b.by_id.size() ? std::string_view(b.by_id[id]) : std::string_view{};
}

StringId builtin_id(std::string_view name) {
    const BuiltinNames& b = builtin_names();
    const auto found = b.by_name.find(name);
    return found != b.by_name.end() ? found->second : names::kBuiltinCount;
}

std::shared_ptr<StringTable> new_table() {
    auto table = std::make_shared<StringTable>();
    const BuiltinNames& b = builtin_names();
    // Seeding adds no growth to the calling thread's counters: the names
    // are the process's own, not the caller's.
    table->entries_ = b.texts;
    // The entries are already in place, so this sizes the index for all of them before any slot is
    // filled.
    table->grow_index();
    for (size_t i = 0; i < b.by_id.size(); ++i) {
        const uint32_t hash = name_hash(b.by_id[i]);
        const size_t at = table->index_position(b.by_id[i], hash);
        if (table->index_[at] != 0)
            invariant_failed("string_id::new_table: built-in names are not distinct");
        table->index_[at] = index_slot(hash, static_cast<StringId>(i));
        add_checked(table->total_bytes_, b.by_id[i].size(),
                    "string_id::new_table: total_bytes overflow");
    }
    return table;
}

StringId intern(StringTable& table, std::string_view name) {
    // Lookup and insertion share one lock, so two threads cannot both add the same new name.
    std::lock_guard guard(table.lock_);
    const uint32_t hash = name_hash(name);
    size_t at = table.index_position(name, hash);
    if (table.index_[at] != 0) return slot_id(table.index_[at]);
    // Stops while id + 1 still fits the low half of a slot.
    if (table.entries_.size() >= std::numeric_limits<StringId>::max() - 1) {
        invariant_failed("string_id::intern: id space exhausted");
    }
    const auto id = static_cast<StringId>(table.entries_.size());
    add_checked(table.total_bytes_, name.size(), "string_id::intern: total_bytes overflow");
    // Check both thread counters before changing either.
    ThreadGrowth next = t_growth;
    add_checked(next.names_added, 1, "string_id::intern: names_added overflow");
    add_checked(next.bytes_added, name.size(), "string_id::intern: bytes_added overflow");
    table.entries_.push_back(std::make_shared<const std::string>(name));
    // Growing moves only slots already in the index, so the new one is written afterwards, at a
    // position looked up again for the new capacity. With 1024 slots, the 513th entry doubles the
    // index to 2048.
    if ((table.entries_.size() * 2) > table.index_.size()) {
        table.grow_index();
        at = table.index_position(name, hash);
    }
    table.index_[at] = index_slot(hash, id);
    t_growth = next;
    return id;
}

std::optional<StringId> find(const StringTable& table, std::string_view name) {
    std::lock_guard guard(table.lock_);
    const size_t at = table.index_position(name, name_hash(name));
    if (table.index_[at] == 0) return std::nullopt;
    return slot_id(table.index_[at]);
}

SharedText resolve(const StringTable& table, StringId id) {
    std::lock_guard guard(table.lock_);
    if (id >= table.entries_.size()) return std::make_shared<const std::string>();
    // The shared pointer keeps the text alive after the lock is released, and even after the table
    // is gone.
    return table.entries_[id];
}

uint32_t size(const StringTable& table) {
    std::lock_guard guard(table.lock_);
    return static_cast<uint32_t>(table.entries_.size());
}

ThreadGrowth thread_growth() {
    return t_growth;
}

uint64_t serial(const StringTable& table) {
    // Needs no lock, as the serial is const from construction on.
    return table.serial_;
}

}  // namespace vireolay::string_id

namespace vireolay {

// The capacity must be a power of two, because probing masks with capacity - 1; doubling keeps it
// so. Relaxed order is enough for distinct serials.
StringTable::StringTable()
    : index_(1024, 0), serial_([] {
          static std::atomic<uint64_t> next{1};
          return next.fetch_add(1, std::memory_order_relaxed);
      }()) {}

// Probes linearly and wraps, so slot 1023 of 1024 is followed by 0. The index is at most half
// full, so a free slot ends the search. Callers test the slot for 0 to tell a free place from a
// found name.
size_t StringTable::index_position(std::string_view name, uint32_t hash) const {
    const size_t mask = index_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const uint64_t slot = index_[at];
        if (slot == 0) return at;
        if (string_id::slot_hash(slot) == hash && *entries_[string_id::slot_id(slot)] == name)
            return at;
    }
}

void StringTable::grow_index() {
    size_t capacity = index_.size();
    while (capacity < entries_.size() * 2) capacity *= 2;
    std::vector<uint64_t> grown(capacity, 0);
    const size_t mask = capacity - 1;
    // Slots carry their hash and are known to be distinct, so they move without reading any name.
    for (const uint64_t slot : index_) {
        if (slot == 0) continue;
        size_t at = string_id::slot_hash(slot) & mask;
        while (grown[at] != 0) at = (at + 1) & mask;
        grown[at] = slot;
    }
    index_ = std::move(grown);
}

}  // namespace vireolay
