#pragma once

// Interned names of the layout engine. Every distinct name (tag, attribute,
// class, pseudo-class, property, CSS keyword) gets one StringId for the life
// of its table; ids 0 to 382 are fixed by the built-in list, the same in
// every table.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vireolay {

using StringId = uint32_t;
using SharedText = std::shared_ptr<const std::string>;

namespace names {
// The fixed ids of the built-in names, from builtin_names.def.
namespace builtin_index {
enum : StringId {
#define VIREOLAY_BUILTIN_NAME(id, text) id,
#include "vireolay/string_id/builtin_names.def"
#undef VIREOLAY_BUILTIN_NAME
    kCount
};
}  // namespace builtin_index
#define VIREOLAY_BUILTIN_NAME(id, text) inline constexpr StringId id = builtin_index::id;
#include "vireolay/string_id/builtin_names.def"
#undef VIREOLAY_BUILTIN_NAME
inline constexpr uint32_t kBuiltinCount = builtin_index::kCount;
}  // namespace names

class StringTable;

namespace string_id {

// A new table, seeded with the built-in names, the empty name (381) and "*"
// (382). Every creator of a table goes through this. Seeding adds nothing to
// the calling thread's growth counters.
std::shared_ptr<StringTable> new_table();

// The id of `name` (exact bytes: no case folding), adding it when it is new.
StringId intern(StringTable& table, std::string_view name);

// The id of `name` when it was interned before; never adds it.
std::optional<StringId> find(const StringTable& table, std::string_view name);

// The name of `id`; an id past the end gives a new empty text.
SharedText resolve(const StringTable& table, StringId id);

// The number of names in the table.
uint32_t size(const StringTable& table);

// A number that no other table of the process has had, so that what is
// kept for one table is never taken for another made at the same address.
uint64_t serial(const StringTable& table);

// The name of a built-in id (below names::kBuiltinCount); empty for any
// other id. Reads a process-wide constant list: no table, no charge.
std::string_view builtin_name(StringId id);

// The id of a built-in name (exact bytes); names::kBuiltinCount for any other
// name.
StringId builtin_id(std::string_view name);

struct ThreadGrowth {
    uint32_t names_added = 0;
    uint32_t bytes_added = 0;
};

// How many names, and how many bytes of them, the calling thread has added.
ThreadGrowth thread_growth();

}  // namespace string_id

// A table of interned names. Every operation takes the one
// exclusive lock; resolved texts are immutable and outlive the lock.
class StringTable {
  public:
    StringTable();
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

  private:
    friend std::shared_ptr<StringTable> string_id::new_table();
    friend StringId string_id::intern(StringTable&, std::string_view);
    friend SharedText string_id::resolve(const StringTable&, StringId);
    friend std::optional<StringId> string_id::find(const StringTable&, std::string_view);
    friend uint32_t string_id::size(const StringTable&);
    friend uint64_t string_id::serial(const StringTable&);

    mutable std::mutex lock_;
    std::vector<SharedText> entries_;
    // The ids by name, in open addressing: a slot holds the low 32 bits of
    // its name's hash above the id + 1, and 0 when it is free. Never more
    // than half full. The names themselves are only in `entries_`.
    std::vector<uint64_t> index_;
    // Where `name` (whose hash is `hash`) sits in the index, or the free
    // slot where it would go.
    size_t index_position(std::string_view name, uint32_t hash) const;
    // Doubles the index until it is at most half full.
    void grow_index();
    uint32_t total_bytes_ = 0;
    const uint64_t serial_;
};

}  // namespace vireolay
