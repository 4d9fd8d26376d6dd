// Property-key sets and the rooted value and key lists.
#include "korva/korva_vm/object/key_sets.h"

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/value/value_hash.h"

namespace korva {

namespace {

// Heap strings and symbols are stored with the bytes between tag and
// index cleared, so that equal keys have equal slots.
PropertyKey canonical(PropertyKey key) {
    if (key.tag() == Tag::Number) panic("a Number is never a property key");
    if (key.tag() == Tag::String || key.tag() == Tag::Symbol)
        return PropertyKey{Value::heap(key.tag(), key.value.heap_index())};
    return key;
}

// A set lives between collections, so its keys hash by their index or
// inline bytes, with the heap's multiply-fold: a string key is not read.
uint64_t key_hash(const Agent& agent, PropertyKey key) {
    return fold_hash_property_key(key, agent.heap.fold_seed, agent.heap.fold_multiplier);
}

// Each list handle is only a position, so the kind is checked on access: a handle whose entry was
// taken, or reused by a list of another kind, panics instead of reading foreign items. The
// reference points into the collections vector, so callers hold their borrow while they use it.
const ScopedCollection& entry_of(const std::vector<ScopedCollection>& list, uint32_t position,
                                 uint8_t kind) {
    if (position >= list.size() || list[position].kind != kind)
        panic("internal error: entered unreachable code: a scoped list of another kind");
    return list[position];
}

// The new entry goes at the end, so its position is the size before the push. Positions stay valid
// because take_entry removes entries only from the back.
uint32_t push_entry(Agent& agent, uint8_t kind, std::vector<Value> values) {
    auto collections = agent.scoped_collections.borrow_mut();
    const uint32_t position = uint32_t(collections->size());
    collections.push(ScopedCollection{kind, std::move(values), 0});
    return position;
}

// Moves the values out and marks the entry as taken; it goes away once nothing live sits above it.
// With entries 0, 1 and 2, taking 1 leaves a taken slot because 2 is still in use; taking 2 then
// drops both and leaves only entry 0.
std::vector<Value> take_entry(Agent& agent, uint32_t position, uint8_t kind) {
    auto collections = agent.scoped_collections.borrow_mut();
    std::vector<ScopedCollection>& list = *collections;
    entry_of(list, position, kind);
    std::vector<Value> values = std::move(list[position].values);
    // Marking instead of erasing keeps the positions held by later handles correct.
    list[position].kind = kCollectionTaken;
    list[position].values = {};
    if (position + 1 == list.size())
        while (!list.empty() && list.back().kind == kCollectionTaken) list.pop_back();
    return values;
}

void push_item(Agent& agent, uint32_t position, uint8_t kind, Value value) {
    auto collections = agent.scoped_collections.borrow_mut();
    entry_of(*collections, position, kind);
    (*collections)[position].values.push_back(value);
}

Value item(Agent& agent, uint32_t position, uint8_t kind, size_t i) {
    auto collections = agent.scoped_collections.borrow();
    const std::vector<ScopedCollection>& list = *collections;
    // Tested before entry_of, so that a missing or taken entry and an index past the end all give
    // this message; entry_of is then left with a mismatch of kinds.
    if (position >= list.size() || list[position].kind == kCollectionTaken ||
        i >= list[position].values.size())
        panic("ScopedPropertyKey read after its collection was dropped");
    return entry_of(list, position, kind).values[i];
}

// The popped value leaves the list that the collector marks and rewrites, so a caller that needs
// it across a collection must root it again.
std::optional<Value> pop_item(Agent& agent, uint32_t position, uint8_t kind) {
    auto collections = agent.scoped_collections.borrow_mut();
    entry_of(*collections, position, kind);
    std::vector<Value>& values = (*collections)[position].values;
    if (values.empty()) return std::nullopt;
    const Value last = values.back();
    values.pop_back();
    return last;
}

std::optional<Value> last_item(Agent& agent, uint32_t position, uint8_t kind) {
    auto collections = agent.scoped_collections.borrow();
    const std::vector<Value>& values = entry_of(*collections, position, kind).values;
    if (values.empty()) return std::nullopt;
    return values.back();
}

size_t length(Agent& agent, uint32_t position, uint8_t kind) {
    auto collections = agent.scoped_collections.borrow();
    return entry_of(*collections, position, kind).values.size();
}

std::vector<PropertyKey> as_keys(const std::vector<Value>& values, size_t first) {
    std::vector<PropertyKey> out;
    // Without the comparison a `first` beyond the end would wrap the unsigned subtraction into a
    // huge reservation; as written it gives an empty list.
    out.reserve(values.size() > first ? values.size() - first : 0);
    for (size_t i = first; i < values.size(); ++i) out.push_back(PropertyKey{values[i]});
    return out;
}

}  // namespace

// Counts seven keys to a group, rounds up, then raises the count to a power of two. 7 keys give (7
// + 6) / 7 = 1 group, 8 keys give 2, and 15 keys give 3, which becomes 4. No keys need no group.
uint32_t PropertyKeySet::groups_for(uint32_t keys) {
    if (keys == 0) return 0;
    const uint32_t g = (keys + 6) / 7;
    if (g < 2) return 1;
    uint32_t groups = 1;
    while (groups < g) groups <<= 1;
    return groups;
}

PropertyKeySet::PropertyKeySet(uint32_t capacity) {
    table_.with_capacity(groups_for(capacity));
}

bool PropertyKeySet::insert(Agent& agent, PropertyKey key) {
    // Lookup, insertion and removal must all use the canonical form, since both the hash and the
    // comparison work on the slot's own bytes.
    key = canonical(key);
    // One hash for the lookup and the insertion.
    const uint64_t hash = key_hash(agent, key);
    // A duplicate returns before room is reserved, so adding a present key does not grow the
    // table.
    if (table_.find(hash, [&](const PropertyKey& k) { return k == key; }) != nullptr) return false;
    // The callback hashes the keys already stored exactly as the lookup does; a different hash
    // here would make them impossible to find after a move to other groups.
    table_.reserve_one([&](const PropertyKey& k) { return key_hash(agent, k); });
    table_.insert(hash, key);
    return true;
}

bool PropertyKeySet::contains(Agent& agent, PropertyKey key) {
    key = canonical(key);
    return table_.find(key_hash(agent, key), [&](const PropertyKey& k) { return k == key; }) !=
           nullptr;
}

bool PropertyKeySet::remove(Agent& agent, PropertyKey key) {
    key = canonical(key);
    PropertyKey* slot =
        table_.find(key_hash(agent, key), [&](const PropertyKey& k) { return k == key; });
    if (!slot) return false;
    table_.erase(slot);
    return true;
}

ScopedValueVec ScopedValueVec::from_vec(Agent& agent, std::vector<Value> values) {
    return ScopedValueVec{push_entry(agent, kCollectionValueList, std::move(values))};
}
void ScopedValueVec::push(Agent& agent, Value value) const {
    push_item(agent, position, kCollectionValueList, value);
}
Value ScopedValueVec::get(Agent& agent, size_t i) const {
    return item(agent, position, kCollectionValueList, i);
}
size_t ScopedValueVec::len(Agent& agent) const {
    return length(agent, position, kCollectionValueList);
}
std::optional<Value> ScopedValueVec::pop(Agent& agent) const {
    return pop_item(agent, position, kCollectionValueList);
}
std::optional<Value> ScopedValueVec::last(Agent& agent) const {
    return last_item(agent, position, kCollectionValueList);
}
std::vector<Value> ScopedValueVec::take(Agent& agent) const {
    return take_entry(agent, position, kCollectionValueList);
}

ScopedPropertyKeyVec ScopedPropertyKeyVec::from_vec(Agent& agent,
                                                    const std::vector<PropertyKey>& keys) {
    // Keys are stored as their underlying values, so value lists, key lists and key sets share one
    // entry type and differ only by kind.
    std::vector<Value> values;
    values.reserve(keys.size());
    for (PropertyKey k : keys) values.push_back(k.value);
    return ScopedPropertyKeyVec{push_entry(agent, kCollectionKeyList, std::move(values))};
}
void ScopedPropertyKeyVec::push(Agent& agent, PropertyKey key) const {
    push_item(agent, position, kCollectionKeyList, key.value);
}
PropertyKey ScopedPropertyKeyVec::get(Agent& agent, size_t i) const {
    return PropertyKey{item(agent, position, kCollectionKeyList, i)};
}
size_t ScopedPropertyKeyVec::len(Agent& agent) const {
    return length(agent, position, kCollectionKeyList);
}
// The copy is taken under the borrow and is not rooted: a later collection rewrites the list's
// items but not the returned keys.
std::vector<PropertyKey> ScopedPropertyKeyVec::to_vec(Agent& agent, size_t first) const {
    auto collections = agent.scoped_collections.borrow();
    return as_keys(entry_of(*collections, position, kCollectionKeyList).values, first);
}
std::vector<PropertyKey> ScopedPropertyKeyVec::take(Agent& agent) const {
    return as_keys(take_entry(agent, position, kCollectionKeyList), 0);
}

// Copies the keys into a rooted entry and keeps the table beside it, stamped with the present
// collection counter. While the counter is unchanged the table's hashes still hold and it can be
// used as it is.
ScopedPropertyKeySet ScopedPropertyKeySet::make(Agent& agent, PropertyKeySet set) {
    std::vector<Value> keys;
    keys.reserve(set.size());
    set.table().for_each([&](const PropertyKey& k) { keys.push_back(k.value); });
    const uint32_t position = push_entry(agent, kCollectionKeySet, std::move(keys));
    return ScopedPropertyKeySet(position, std::move(set), agent.collection_counter);
}

// Access to the table goes through here. An equal counter means nothing has moved since the table
// was built. Otherwise the rooted keys, which the collector has rewritten, are inserted into a
// fresh table under their new hashes, and the counter is stamped again.
PropertyKeySet& ScopedPropertyKeySet::current(Agent& agent) {
    if (built_at_ == agent.collection_counter) return set_;
    std::vector<Value> keys;
    {
        // The keys are copied out so that the borrow ends before the rebuild starts.
        auto collections = agent.scoped_collections.borrow();
        keys = entry_of(*collections, position_, kCollectionKeySet).values;
    }
    PropertyKeySet rebuilt(uint32_t(keys.size()));
    for (Value k : keys) rebuilt.insert(agent, PropertyKey{k});
    set_ = std::move(rebuilt);
    built_at_ = agent.collection_counter;
    return set_;
}

void ScopedPropertyKeySet::insert(Agent& agent, PropertyKey key) {
    // Only a key the table really added is pushed, in the same canonical form, so the rooted list
    // and the table hold the same keys. Inserting one key twice leaves one item in the list;
    // without the push the key would be lost at the next rebuild.
    if (current(agent).insert(agent, key))
        push_item(agent, position_, kCollectionKeySet, canonical(key).value);
}

bool ScopedPropertyKeySet::contains(Agent& agent, PropertyKey key) {
    return current(agent).contains(agent, key);
}

PropertyKeySet ScopedPropertyKeySet::take(Agent& agent) {
    // The table is brought up to date before the rooted keys go, because it could not be rebuilt
    // afterwards. The returned set is a plain one again and must not live across a collection.
    PropertyKeySet set = std::move(current(agent));
    take_entry(agent, position_, kCollectionKeySet);
    return set;
}

}  // namespace korva
