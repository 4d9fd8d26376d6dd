#pragma once
// Sets of property keys in the engine's hash table (one key per slot, a
// key with tag byte 9 marking an empty slot), and rooted lists of values
// and keys kept on the Agent's scoped collections while script may run.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "korva/korva_vm/heap/table.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

struct Agent;

struct PropertyKeySlotTraits {
    static PropertyKey absent() { return PropertyKey{Value::unit(Tag::SmallF64)}; }
    static bool is_present(const PropertyKey& k) { return k.value.byte(0) != 9; }
};

// Keys hash by the heap's seeded multiply-fold of their tag and index or
// inline bytes, so a set must not live across a collection (the scoped
// form below does).
class PropertyKeySet {
  public:
    // The group count that holds `keys` keys without growing.
    static uint32_t groups_for(uint32_t keys);
    explicit PropertyKeySet(uint32_t capacity = 0);
    PropertyKeySet(PropertyKeySet&&) = default;
    PropertyKeySet& operator=(PropertyKeySet&&) = default;

    // Adds the key unless present; true when it was added.
    bool insert(Agent& agent, PropertyKey key);
    bool contains(Agent& agent, PropertyKey key);
    // Removes the key; false when it was absent.
    bool remove(Agent& agent, PropertyKey key);
    uint32_t size() const { return table_.item_count(); }
    bool empty() const { return size() == 0; }
    const Table<PropertyKey, PropertyKeySlotTraits>& table() const { return table_; }

  private:
    Table<PropertyKey, PropertyKeySlotTraits> table_;
};

// Kinds of scoped-collection entries the object model adds.
inline constexpr uint8_t kCollectionTaken = 0;
inline constexpr uint8_t kCollectionValueList = 2;
inline constexpr uint8_t kCollectionKeyList = 3;
inline constexpr uint8_t kCollectionKeySet = 4;

// A rooted list of values: the position of its entry among the Agent's
// scoped collections. The collector marks and rewrites its items.
struct ScopedValueVec {
    uint32_t position = 0;

    static ScopedValueVec from_vec(Agent& agent, std::vector<Value> values);
    void push(Agent& agent, Value value) const;
    Value get(Agent& agent, size_t i) const;
    size_t len(Agent& agent) const;
    // The last value, removed from the list or left in it; none for an
    // empty list.
    std::optional<Value> pop(Agent& agent) const;
    std::optional<Value> last(Agent& agent) const;
    // Ends the rooting; trailing taken entries are dropped.
    std::vector<Value> take(Agent& agent) const;
};

// A rooted list of property keys, as `ScopedValueVec`.
struct ScopedPropertyKeyVec {
    uint32_t position = 0;

    static ScopedPropertyKeyVec from_vec(Agent& agent, const std::vector<PropertyKey>& keys);
    void push(Agent& agent, PropertyKey key) const;
    PropertyKey get(Agent& agent, size_t i) const;
    size_t len(Agent& agent) const;
    bool is_empty(Agent& agent) const { return len(agent) == 0; }
    // A plain copy of the keys from `first` on.
    std::vector<PropertyKey> to_vec(Agent& agent, size_t first = 0) const;
    std::vector<PropertyKey> take(Agent& agent) const;
};

// A property-key set kept while script may run and collect: its keys are
// rooted as a kind-4 entry of the Agent's scoped collections (the collector
// rewrites them), and its table is rebuilt from them on the first use after
// a collection, since a moved string or symbol hashes differently. Entries
// are taken back in the reverse order of their making, as the lists.
class ScopedPropertyKeySet {
  public:
    static ScopedPropertyKeySet make(Agent& agent, PropertyKeySet set);
    ScopedPropertyKeySet(ScopedPropertyKeySet&&) = default;
    ScopedPropertyKeySet& operator=(ScopedPropertyKeySet&&) = default;

    void insert(Agent& agent, PropertyKey key);
    bool contains(Agent& agent, PropertyKey key);
    // Ends the rooting; trailing taken entries are dropped.
    PropertyKeySet take(Agent& agent);
    uint32_t position() const { return position_; }

  private:
    ScopedPropertyKeySet(uint32_t position, PropertyKeySet set, uint64_t built_at)
        : position_(position), set_(std::move(set)), built_at_(built_at) {}
    // The table over the rooted keys, rebuilt after a collection.
    PropertyKeySet& current(Agent& agent);

    uint32_t position_ = 0;
    PropertyKeySet set_;
    uint64_t built_at_ = 0;
};

}  // namespace korva
