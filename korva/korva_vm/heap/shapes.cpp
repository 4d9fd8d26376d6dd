/*
 * Keeps the tree of shapes that objects of one layout share, and the per-key lookup caches that
 * remember where a shape finds a key. A shared shape gains a key by stepping to a child, looked up
 * in the transition cache, then in the parent's transition table, and pushed as a new record last;
 * a unique shape is changed in place. Handles of shapes and cache records are one-based indexes,
 * with 0 for none. Cache records form chains of four ways each, and a hashed way index shortens
 * the search of long chains. When a key addition can change what cached lookups should find,
 * update_caches_for_added_key rewrites the ways concerned.
 */
#include "korva/korva_vm/heap/shapes.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/own_property.h"
#include "korva/korva_vm/value/value_hash.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

constexpr uint32_t kShapeRecordBytes = 44;

// The table entry keeps the key as raw bytes, so the word is copied out with memcpy, which asks
// for no alignment.
PropertyKey key_of(const KeyEntry& e) {
    uint64_t word;
    std::memcpy(&word, e.key, 8);
    return PropertyKey{Value::from_word(word)};
}

KeyEntry entry_of(PropertyKey key, uint32_t value) {
    KeyEntry e;
    std::memcpy(e.key, &key.value.word, 8);
    return e.value = value, e;
}

// One seeded hash serves both the cache table and the transition tables; a lookup, an insert and a
// rehash must agree on it or entries are no longer found.
uint64_t key_hash(const Heap& heap, PropertyKey key) {
    return fold_hash_property_key(key, heap.fold_seed, heap.fold_multiplier);
}

// The tag sits above the 32 bits of the index, so objects of two kinds that share an index, say 5,
// still get different keys.
uint64_t root_map_key(const Value& prototype) {
    return uint64_t(uint8_t(prototype.tag())) << 32 | prototype.heap_index();
}

// Testing `a` alone is enough: a `b` of another tag never compares equal to it.
bool same_object(const Value& a, const Value& b) {
    return a.is_object() && object_order(a, b) == 0;
}

// Whether `target` is on the prototype chain that starts at `from`.
bool chain_contains(Agent& agent, Value from, const Value& target) {
    Value current = from;
    while (current.is_object()) {
        if (same_object(current, target)) return true;
        std::optional<Value> next = try_get_prototype_of(agent, current);
        // The prototype of a Proxy can't be read without its trap, so the walk ends there and the
        // target counts as not found.
        if (!next) return false;
        current = *next;
    }
    return false;
}

// The ordinary object that holds the named properties of `object` as the
// lookup caches name it (0 for a kind with none, or none yet).
uint32_t holder_storage(Agent& agent, const Value& object) {
    const Tag tag = object.tag();
    if (tag == Tag::Object || tag == Tag::Arguments || is_backing_object_kind(tag))
        return Object::backing_object(agent, object);
    return 0;
}

}  // namespace

void zero_shape_index_panic() {
    panic("ObjectShape index is a non-zero u31");
}

void shape_past_table_panic(uint32_t index) {
    invalid_handle_panic("ObjectShape(" + std::to_string(index) + ")");
}

// Shape 1 is the default record, which get_shape_for_prototype answers for any prototype that is
// not an object. Records and links grow in step, so that one index serves both.
ShapeTable::ShapeTable() : unpresized(std::make_unique<UnpresizedConstructs>()) {
    records.push_back(ObjectShapeRecord{});
    links.emplace_back();
}

// Orders by tag, then by heap index. The sort and the binary searches in
// update_caches_for_added_key rest on this order, and equality of objects is an answer of 0.
int object_order(const Value& a, const Value& b) {
    if (a.tag() != b.tag()) return uint8_t(a.tag()) < uint8_t(b.tag()) ? -1 : 1;
    if (a.tag() == Tag::BuiltinProxyRevokerFunction) return 0;
    if (a.heap_index() == b.heap_index()) return 0;
    return a.heap_index() < b.heap_index() ? -1 : 1;
}

// --- lookup caches -------------------------------------------------------------

uint32_t LookupCaches::new_record() {
    // Freed records are taken before the table grows. Ways and holders are wiped together, since a
    // holder left from the earlier use would be read with the new way.
    if (!free_records.empty()) {
        const uint32_t r = free_records.back();
        free_records.pop_back();
        if (r == 0 || r > records.size()) panic("index out of bounds: a freed lookup cache record");
        records[r - 1] = LookupCacheRecord{};
        holders[r - 1] = {kNoObject, kNoObject, kNoObject, kNoObject};
        return r;
    }
    records.push_back(LookupCacheRecord{});
    holders.push_back({kNoObject, kNoObject, kNoObject, kNoObject});
    return uint32_t(records.size());
}

namespace {

// Each pair of cache and shape has exactly one slot, and a later pair with the same slot replaces
// it. Readers therefore compare both fields of the entry before they use it.
uint32_t way_index_slot(uint32_t cache, uint32_t shape) {
    uint32_t h = (cache * 0x9E3779B1u) ^ shape;
    h *= 0x85EBCA77u;
    return h >> (32 - kLookupWayIndexBits);
}

// Packs a way into one number: record 5, way 2 gives 22, and 22 / 4 and 22 % 4 give them back. As
// records start at 1 the least real value is 4, which leaves 0 free for a remembered miss and 1
// for the full mark.
uint32_t way_at(uint32_t record, uint32_t way) {
    return record * 4 + way;
}

}  // namespace

// Searches the chain from its second record on, so the four ways of the first are the caller's to
// test. From the third record on, the way index is asked before the walk.
CacheWay LookupCaches::find_way_past_first(uint32_t cache, uint32_t shape) const {
    const uint32_t count = uint32_t(records.size());
    // A second record is looked through as the first: the index pays only
    // for longer chains.
    const uint32_t second = records[cache - 1].next;
    if (second > count) return {};
    for (uint32_t w = 0; w < 4; ++w)
        if (records[second - 1].shape[w] == shape) return CacheWay{second, w};
    const uint32_t third = records[second - 1].next;
    if (third == 0) return {};
    // Shape 0 names the empty ways, which the index does not follow.
    if (shape != 0 && !way_index.empty()) {
        const LookupWayIndexEntry& e = way_index[way_index_slot(cache, shape)];
        if (e.cache == cache && e.shape == shape) {
            // A stored 0 says that an earlier walk met no way for this shape. It stays true
            // because insert_own and add_way note the ways they fill over it.
            if (e.at == 0) return {};
            const uint32_t r = e.at / 4, w = e.at % 4;
            // The entry is only a hint, as a way can be emptied without a word to the index. A
            // record that no longer names the shape sends the search on to the walk.
            if (r <= count && records[r - 1].shape[w] == shape) return CacheWay{r, w};
        }
    }
    CacheWay found;
    for (uint32_t r = third; r != 0 && r <= count && found.record == 0;) {
        const LookupCacheRecord& rec = records[r - 1];
        for (uint32_t w = 0; w < 4; ++w)
            if (rec.shape[w] == shape) {
                found = CacheWay{r, w};
                break;
            }
        r = rec.next;
    }
    // Misses are noted as well as finds, which spares the next search the same walk. Shape 0 is
    // kept out because its slot carries the full mark of the chain.
    if (shape != 0) {
        if (way_index.empty()) way_index.resize(size_t(1) << kLookupWayIndexBits);
        note_way(cache, shape, found.record == 0 ? 0 : way_at(found.record, found.way));
    }
    return found;
}

// Does nothing until the index exists; it is made by the first search that walks into a third
// record for a real shape, or by add_way when a chain is full.
void LookupCaches::note_way(uint32_t cache, uint32_t shape, uint32_t at) const {
    if (way_index.empty()) return;
    way_index[way_index_slot(cache, shape)] = LookupWayIndexEntry{cache, shape, at};
}

// The mark is an entry for shape 0 with the value 1. Another pair may overwrite it, which costs
// add_way one more walk to the end of the chain and nothing else.
bool LookupCaches::marked_full(uint32_t cache) const {
    if (way_index.empty()) return false;
    const LookupWayIndexEntry& e = way_index[way_index_slot(cache, 0)];
    return e.cache == cache && e.shape == 0 && e.at == 1;
}

// Drops noted ways, misses and full marks alike but keeps the table's size, so add_way again looks
// through chains that were marked full.
void LookupCaches::forget_way_index() {
    std::fill(way_index.begin(), way_index.end(), LookupWayIndexEntry{});
}

uint32_t LookupCaches::first_record(Heap& heap, PropertyKey key) {
    KeyEntry* e =
        by_key.find(key_hash(heap, key), [&](const KeyEntry& c) { return key_of(c) == key; });
    return e ? e->value : 0;
}

namespace {

// The recent-key slot of a key: the top six bits of the Fibonacci hash of
// its tag (top byte) and its heap index or seven payload bytes.
uint32_t recent_slot(PropertyKey key) {
    Value v = key.value;
    uint64_t low = tag_has_heap_index(v.tag()) ? uint64_t(v.heap_index() - 1)
                                               : v.payload() & 0x00FFFFFFFFFFFFFFull;
    uint64_t k = (uint64_t(uint8_t(v.tag())) << 56) | low;
    return uint32_t((k * 0x9E3779B97F4A7C15ull) >> 58);
}

}  // namespace

uint32_t LookupCaches::cache_for_key(Agent& agent, PropertyKey key) {
    return cache_of_key(agent, key, true);
}

uint32_t LookupCaches::existing_cache_for_key(Agent& agent, PropertyKey key) {
    return cache_of_key(agent, key, false);
}

uint32_t LookupCaches::cache_of_key(Agent& agent, PropertyKey key, bool make) {
    Heap& heap = agent.heap;
    // Nothing remembered before a collection is answered after it: a changed counter empties the
    // table before the first lookup.
    if (recent_stamp != agent.collection_counter) {
        recent.fill(RecentLookupKey{});
        recent_stamp = agent.collection_counter;
    }
    const uint32_t s = recent_slot(key);
    // Slots work in pairs that differ in the lowest bit, such as 6 and 7, and a key may sit in
    // either of its pair.
    for (uint32_t at : {s, s ^ 1u})
        if (recent[at].cache != 0 && recent[at].key == key) return recent[at].cache;
    uint32_t cache = first_record(heap, key);
    if (cache == 0) {
        if (!make) return 0;
        cache = new_record();
        by_key.reserve_one([&](const KeyEntry& e) { return key_hash(heap, key_of(e)); });
        by_key.insert(key_hash(heap, key), entry_of(key, cache));
    }
    // The earlier key moves to the neighbour slot instead of being lost, so two keys with the same
    // slot can take turns without a table search. What the neighbour held is dropped.
    recent[s ^ 1u] = recent[s];
    recent[s] = RecentLookupKey{key, cache};
    return cache;
}

// Records that objects of `shape` have the key themselves at `slot`. A way the chain already has
// for the shape is left as it stands, even if it says something else.
void LookupCaches::insert_own(uint32_t cache, uint32_t shape, uint32_t slot) {
    // The slot shares its word with the absent and on-holder flags, so one too large for the mask
    // gets no way at all.
    if (slot > kWayOffsetMask) return;
    if (cache == 0 || cache > records.size()) panic("index out of bounds: a lookup cache handle");
    // Nearly every addition gives the chain a shape it has a way for
    // already, most often past its first records (a syntax tree's node
    // fields on many shapes): the way index finds that way without the walk.
    if (!way_index.empty() && records[cache - 1].next != 0) {
        const LookupWayIndexEntry& e = way_index[way_index_slot(cache, shape)];
        if (e.cache == cache && e.shape == shape && e.at >= 4) {
            const uint32_t r = e.at / 4;
            if (r <= records.size() && records[r - 1].shape[e.at % 4] == shape) return;
        }
    }
    for (uint32_t r = cache, walked = 1;; ++walked) {
        LookupCacheRecord& rec = records[r - 1];
        for (uint32_t w = 0; w < 4; ++w) {
            if (rec.shape[w] == shape) {
                // Ways in the first two records are found without the index, so only those further
                // down are worth a note here.
                if (walked > 2) note_way(cache, shape, way_at(r, w));
                return;
            }
            if (rec.shape[w] == 0) {
                rec.shape[w] = shape;
                rec.way[w] = uint16_t(slot);
                rec.storage_class[w] = 0;
                holders[r - 1][w] = kNoObject;
                note_way(cache, shape, way_at(r, w));
                return;
            }
        }
        if (rec.next == 0) {
            // A chain at its limit drops the addition silently; the key simply stays uncached for
            // this shape.
            if (walked >= kLookupChainRecordLimit) return;
            // Making a record may append to the table that `rec` refers into, so the link and the
            // new way are written by index. The new record comes with its holders and storage
            // classes already reset.
            const uint32_t fresh = new_record();
            records[r - 1].next = fresh;
            records[fresh - 1].shape[0] = shape;
            records[fresh - 1].way[0] = uint16_t(slot);
            note_way(cache, shape, way_at(fresh, 0));
            return;
        }
        r = rec.next;
    }
}

// Fills the first empty way and answers its record and way, or {0, 0} when the chain is full.
// Unlike insert_own it does not look for a way the shape already has, so the caller must know
// there is none.
std::pair<uint32_t, uint32_t> LookupCaches::add_way(Heap& heap, PropertyKey key, uint32_t shape,
                                                    uint16_t way_word, Value holder) {
    uint32_t record = first_record(heap, key);
    if (record == 0) {
        record = new_record();
        by_key.reserve_one([&](const KeyEntry& e) { return key_hash(heap, key_of(e)); });
        by_key.insert(key_hash(heap, key), entry_of(key, record));
    } else if (marked_full(record)) {
        // A way emptied since in a full chain waits for the next collection.
        return {0, 0};
    }
    const uint32_t first = record;
    for (uint32_t walked = 1;; ++walked) {
        LookupCacheRecord& r = records[record - 1];
        for (uint32_t w = 0; w < 4; ++w)
            if (r.shape[w] == 0) {
                r.shape[w] = shape;
                r.way[w] = way_word;
                r.storage_class[w] = 0;
                holders[record - 1][w] = holder;
                note_way(first, shape, way_at(record, w));
                return {record, w};
            }
        if (r.next == 0) {
            if (walked >= kLookupChainRecordLimit) {
                if (way_index.empty()) way_index.resize(size_t(1) << kLookupWayIndexBits);
                // Leaves the full mark, so that later additions for this key give up before
                // walking the chain.
                way_index[way_index_slot(first, 0)] = LookupWayIndexEntry{first, 0, 1};
                return {0, 0};
            }
            // The new record is only linked here; the next turn of the loop finds its way 0 empty
            // and fills it.
            uint32_t fresh = new_record();
            records[record - 1].next = fresh;
            record = fresh;
        } else {
            record = r.next;
        }
    }
}

// --- shapes --------------------------------------------------------------------

uint32_t ObjectShape::push(Agent& agent, const ObjectShapeRecord& record, uint32_t parent) {
    ShapeTable& t = agent.heap.shapes;
    t.records.push_back(record);
    t.links.emplace_back();
    t.links.back().parent = parent;
    agent.add_allocated(kShapeRecordBytes);
    if (t.records.empty() || t.records.size() > UINT32_MAX)
        panic("Object Shapes list is not empty and fits in u32");
    uint32_t index = uint32_t(t.records.size());
    // Only the plain root of a prototype enters the map. Children made by add_property have a keys
    // class and presized roots have a values class, so neither passes this test. A second plain
    // root for one prototype stops the program.
    if (record.prototype.is_object() && record.keys_class == ElementArrayKey::Empty &&
        record.values_class == ElementArrayKey::Empty) {
        auto [it, inserted] =
            agent.heap.prototype_roots.map.try_emplace(root_map_key(record.prototype), index);
        if (!inserted) panic("Re-set prototype root Object Shape");
    }
    return index;
}

uint32_t ObjectShape::find_transition(Heap& heap, uint32_t parent, PropertyKey key) {
    Table<KeyEntry>& table = heap.shapes.links_of(parent).transitions;
    // A parent with no transitions is answered before the key is hashed.
    if (table.group_count() == 0) return 0;
    KeyEntry* e =
        table.find(key_hash(heap, key), [&](const KeyEntry& c) { return key_of(c) == key; });
    return e ? e->value : 0;
}

// The key must not have a transition yet. add_property keeps to this by asking find_transition
// first.
void ObjectShape::insert_transition(Heap& heap, uint32_t parent, PropertyKey key, uint32_t child) {
    Table<KeyEntry>& table = heap.shapes.links_of(parent).transitions;
    table.reserve_one([&](const KeyEntry& e) { return key_hash(heap, key_of(e)); });
    uint64_t hash = key_hash(heap, key);
    if (table.find(hash, [&](const KeyEntry& c) { return key_of(c) == key; }))
        panic(
            "internal error: entered unreachable code: Attempted to overwrite an existing Object "
            "Shape transition");
    table.insert(hash, entry_of(key, child));
}

// Adds the keys one by one and remembers the last whole walk in `memo`. If the third of three keys
// fails, the memo keeps its old content, while the shapes already made for the first two remain in
// the tree.
AllocResult<uint32_t> ObjectShape::add_properties(Agent& agent, uint32_t shape_value,
                                                  std::span<const PropertyKey> keys,
                                                  ShapeWalkMemo& memo) {
    // A unique shape gains its keys in place: no walk to remember.
    const bool memorable =
        keys.size() <= ShapeWalkMemo::kMaxKeys && !is_unique(agent.heap, shape_value);
    // The keys must match in order too: a walk for a, b does not answer b, a, as the order decides
    // which slot each value lives in.
    if (memorable && memo.collections == agent.collection_counter && memo.from == shape_value &&
        memo.count == keys.size() && std::equal(keys.begin(), keys.end(), memo.keys.begin()))
        return memo.to;
    uint32_t shape = shape_value;
    for (const PropertyKey& key : keys) {
        KORVA_TRY(next, add_property(agent, shape, key));
        shape = *next;
    }
    if (memorable) {
        memo.collections = agent.collection_counter;
        memo.from = shape_value;
        memo.count = uint32_t(keys.size());
        memo.to = shape;
        std::copy(keys.begin(), keys.end(), memo.keys.begin());
    }
    return shape;
}

bool ObjectShape::is_unique(Heap& heap, uint32_t shape_value) {
    return heap.shapes.is_unique(shape_value);
}

// Answers the shape value an object has after gaining `key`: the same value for a unique shape,
// else a child that carries over the non-extensible bit. The key must not be in the shape yet, as
// nothing here looks for it.
AllocResult<uint32_t> ObjectShape::add_property(Agent& agent, uint32_t shape_value,
                                                PropertyKey key) {
    Heap& heap = agent.heap;
    if (key.tag() == Tag::Number) panic("a heap number used as a property key");
    if (is_unique(heap, shape_value)) {
        if (auto r = append_key_in_place(agent, shape_value, key); !r)
            return std::unexpected(r.error());
        return shape_value;
    }
    const uint32_t flag = shape_value & kNonExtensibleBit;
    const uint32_t i = shape_index(shape_value) - 1;
    TransitionCache& cache = heap.transition_cache;
    // Only extensible shape values are kept here, one per slot: shapes 1 and 9 both use entry 0,
    // since 0 % 8 and 8 % 8 are 0. The full parent value and key are compared for that reason.
    if (!flag && cache.stamp == agent.collection_counter) {
        const TransitionCache::Entry& e = cache.entries[i % 8];
        if (e.key.tag() != Tag(9) && e.parent == shape_value && e.key == key) return e.child;
    }
    if (uint32_t child = find_transition(heap, shape_value, key)) {
        if (flag) return child | flag;
        if (cache.stamp != agent.collection_counter) {
            for (auto& e : cache.entries) e = TransitionCache::Entry{};
            cache.stamp = agent.collection_counter;
        }
        cache.entries[i % 8] = {key, shape_value, child};
        return child;
    }
    // Taken as a copy because push below appends to the table this record lives in.
    ObjectShapeRecord parent = heap.shapes[shape_value];
    uint32_t n = parent.key_count;
    KeyList keys{parent.keys_class, parent.keys};
    bool shared = false;
    // A child may write its key into the parent's own list, as the parent reads only its first `n`
    // keys. With room for 4 and a parent of 2 keys, the first child takes slot 2 and shares the
    // list; a second child finds that slot taken and gets a copy.
    if (n < capacity(parent.keys_class)) {
        if (auto r = heap.elements.ensure_key_storage(keys.cls, keys.index - 1, n + 1); !r)
            return std::unexpected(r.error());
        std::span<PropertyKey> slots = heap.elements.key_slots(keys.cls, keys.index);
        if (n < slots.size() && is_vacant_key(slots[n])) {
            slots[n] = key;
            shared = true;
        }
    }
    if (!shared) {
        KORVA_TRY(r, copy_keys_and_append(heap.elements, keys.cls, keys.index, n, key));
        keys = *r;
    }
    ObjectShapeRecord child{parent.prototype, n + 1, keys.index, keys.cls,
                            child_values_class(parent.values_class, n + 1)};
    // The shape is pushed only after its key list exists, so a failed allocation leaves no
    // half-made child and no transition to one.
    uint32_t c = push(agent, child, shape_index(shape_value));
    insert_transition(heap, shape_value, key, c);
    return c | flag;
}

// Changes the record itself, so every object with this shape value sees the new key. That is right
// only for a unique shape, which add_property tests before it comes here.
AllocResult<> ObjectShape::append_key_in_place(Agent& agent, uint32_t shape_value,
                                               PropertyKey key) {
    Heap& heap = agent.heap;
    // get_shape_for_prototype gives ordinary prototypes unique shapes, so integer keys they gain
    // afterwards come through here. The flag is raised for any unique shape and stays up even if
    // an allocation below fails.
    if (key.tag() == Tag::Integer) heap.prototype_integer_key = true;
    ObjectShapeRecord& rec = heap.shapes[shape_value];
    uint32_t n = rec.key_count;
    if (n == UINT32_MAX) panic("Ridiculous amount of keys");
    if (capacity(smallest_class(n + 1)) > capacity(rec.keys_class)) {
        KORVA_TRY(r, copy_keys_and_append(heap.elements, rec.keys_class, rec.keys, n, key));
        rec.keys_class = r->cls;
        rec.keys = r->index;
    } else {
        if (auto r = heap.elements.ensure_key_storage(rec.keys_class, rec.keys - 1, n + 1); !r)
            return r;
        std::span<PropertyKey> slots = heap.elements.key_slots(rec.keys_class, rec.keys);
        if (n >= slots.size()) panic("Invalid PropertyKeyIndex: No item at index");
        slots[n] = key;
    }
    // The count rises only once the key is in its slot; an allocation error above returns with the
    // shape's keys unchanged.
    rec.key_count = n + 1;
    const ElementArrayKey grown = child_values_class(rec.values_class, n + 1);
    // A wider values class moves the object to another kind of storage, so the class held in the
    // stamp is cleared, whichever unique shape has grown.
    if (grown != rec.values_class) heap.global_binding_stamp.storage_class = kNoElementClass;
    rec.values_class = grown;
    return {};
}

// Copies the first `n` keys to a list with room for one more and leaves the old list as it is,
// since a parent shape may still read it.
AllocResult<KeyList> ObjectShape::copy_keys_and_append(ElementArrays& arrays, ElementArrayKey kc,
                                                       uint32_t ki, uint32_t n, PropertyKey key) {
    if (n == UINT32_MAX) panic("Ridiculous amount of keys");
    auto r = arrays.allocate_keys_with_capacity(n + 1, kc, ki, n);
    if (!r) return r;
    std::span<PropertyKey> slots = arrays.key_slots(r->cls, r->index);
    if (n >= slots.size()) panic("Invalid PropertyKeyIndex: No item at index");
    slots[n] = key;
    return r;
}

// Answers the one plain root shape of a prototype and makes it on first use. Recent answers are
// tried first and hold until the collection counter changes; the map is asked next.
uint32_t ObjectShape::get_shape_for_prototype(Agent& agent, Value prototype) {
    if (!prototype.is_object()) return 1;
    PrototypeRoots& roots = agent.heap.prototype_roots;
    PrototypeRoots::Recent& recent = roots.recent[PrototypeRoots::recent_slot(prototype)];
    if (roots.recent_counter == agent.collection_counter) {
        if (recent.shape != 0 && recent.prototype.same_handle(prototype)) return recent.shape;
    } else {
        roots.clear_recent();
        roots.recent_counter = agent.collection_counter;
    }
    uint32_t shape;
    if (auto it = roots.map.find(root_map_key(prototype)); it != roots.map.end()) {
        shape = it->second;
    } else {
        // A prototype gets a shape of its own, so that later changes of its
        // own prototype happen in place; an exotic one through its backing
        // object (not while a realm is set up, without a running context).
        const Tag tag = prototype.tag();
        uint32_t holder = 0;
        if (tag == Tag::Object || tag == Tag::Arguments)
            holder = prototype.heap_index();
        else if (tag != Tag::Proxy && tag != Tag::Module && !agent.execution_context_stack.empty())
            holder = Object::create_backing_object(agent, prototype);
        if (holder != 0 && !OrdinaryObject::make_shape_unique(agent, holder))
            panic("Should perform GC here");
        // push also enters the root in the map, so a later miss among the recent answers still
        // finds this shape.
        shape = push(
            agent,
            ObjectShapeRecord{prototype, 0, 1, ElementArrayKey::Empty, ElementArrayKey::Empty}, 0);
    }
    recent = {prototype, shape};
    return shape;
}

uint32_t ObjectShape::presized_root(Agent& agent, uint32_t root, uint32_t keys) {
    Heap& heap = agent.heap;
    if (keys == 0 || keys > kPresizedKeyLimit) return 0;
    const ObjectShapeRecord r = heap.shapes[root];
    if (!r.prototype.is_object() || r.key_count != 0 || r.keys_class != ElementArrayKey::Empty ||
        r.values_class != ElementArrayKey::Empty || heap.shapes.links_of(root).parent != 0)
        return 0;
    // `keys` matters only the first time: a root presized for 3 keys is answered as it is when 7
    // are asked for. Widening is left to note_outgrown_storage and note_longer_construct.
    if (const uint32_t known = heap.shapes.links_of(root).presized) return known;
    return make_presized_root(agent, root, keys, smallest_class(keys));
}

// Counts one object whose storage of class `cls` became too small, and gives the prototype's root
// a wider presized root once enough have been counted.
void ObjectShape::note_outgrown_storage(Agent& agent, uint32_t shape_value, ElementArrayKey cls) {
    if (is_empty_class(cls) || is_boxed_class(cls)) return;
    // A presized root of class `cls` was made for at most as many keys as
    // the class holds, so a class more than the widening factor wider than
    // `cls` is never taken: no walk is needed to know it.
    const ElementArrayKey wider = smallest_class(capacity(cls) + 1);
    if (capacity(wider) > kPresizedKeyLimit ||
        capacity(wider) > kPresizedWideningFactor * capacity(cls))
        return;
    ShapeTable& shapes = agent.heap.shapes;
    // Up the tree to the root the object was made from; a presized one has
    // a values class and the prototype's root as its parent. Classes only
    // widen down a chain (`child_values_class`), so an ancestor of another
    // class than `cls` tells that the root has another one too.
    uint32_t at = shape_index(shape_value);
    while (shapes[at].key_count != 0) {
        if (shapes[at].values_class != cls) return;
        at = shapes.links_of(at).parent;
        if (at == 0) return;
    }
    if (shapes[at].values_class != cls) return;
    const uint32_t root = shapes.links_of(at).parent;
    if (root == 0) return;
    ShapeLinks& links = shapes.links_of(root);
    // Objects of a presized root that has since been replaced no longer count. The bound is taken
    // from the noted key count, which widening here leaves alone, so steps don't add up: with a
    // factor of 2, a class of 4 may become 8 but not 16 after that.
    if (links.presized != at ||
        capacity(wider) > kPresizedWideningFactor * capacity(smallest_class(links.presized_keys)))
        return;
    if (++links.outgrown < kOutgrownBeforeWidening) return;
    make_presized_root(agent, root, links.presized_keys, wider);
    // Constructs ask for their prototype's presized root again once their
    // memos no longer hold.
    agent.heap.advance_site_memo_epoch();
}

// Counts a construct that ended with more keys than its presized root was made for, as reported by
// the caller. Answers the new presized root when this one tips the count, else 0. Stale roots and
// key counts past the limit are not counted.
uint32_t ObjectShape::note_longer_construct(Agent& agent, uint32_t root, uint32_t presized,
                                            uint32_t keys) {
    ShapeLinks& links = agent.heap.shapes.links_of(root);
    if (links.presized != presized || keys > kPresizedKeyLimit ||
        ++links.longer < kOutgrownBeforeWidening)
        return 0;
    const uint32_t made = make_presized_root(agent, root, keys, smallest_class(keys));
    // Constructs ask for their prototype's presized root again once their
    // memos no longer hold.
    agent.heap.advance_site_memo_epoch();
    return made;
}

// The new root differs from the plain one in its values class and in having that root as its
// parent. Both counts start again at zero, and an earlier presized root stays in the shape table
// for the objects that have it.
uint32_t ObjectShape::make_presized_root(Agent& agent, uint32_t root, uint32_t keys,
                                         ElementArrayKey cls) {
    const Value prototype = agent.heap.shapes[root].prototype;
    const uint32_t made = push(
        agent, ObjectShapeRecord{prototype, 0, 1, ElementArrayKey::Empty, cls}, shape_index(root));
    // Taken after push, which appends to the links as well.
    ShapeLinks& links = agent.heap.shapes.links_of(root);
    links.presized = made;
    links.presized_keys = keys;
    links.presized_class = cls;
    links.outgrown = 0;
    links.longer = 0;
    return made;
}

// Each step up a tree of shared shapes takes off one key: from 5 keys to 2 the walk passes 4 and
// 3. Asking for more keys than the shape has, or for a unique shape's past, ends in a panic.
uint32_t ObjectShape::ancestor_with_key_count(Heap& heap, uint32_t shape_value, uint32_t count) {
    uint32_t current = shape_index(shape_value);
    while (heap.shapes[current].key_count > count) {
        uint32_t parent = heap.shapes.links_of(current).parent;
        if (parent == 0) panic("internal error: a tree shape without its ancestor");
        current = shape_index(parent);
    }
    if (heap.shapes[current].key_count != count)
        panic("internal error: a tree shape without its ancestor");
    return current;
}

// Corrects the cached ways for `key` once `object` has gained it at `slot`. Concerned are the
// object's own shape and the shapes with the object on their prototype chain, whose lookups may
// now end at the object.
void ObjectShape::update_caches_for_added_key(Agent& agent, Value object, uint32_t shape_value,
                                              PropertyKey key, uint32_t slot) {
    Heap& heap = agent.heap;
    // Comes before the early return, so the generation moves on even when the key has no cache.
    heap.advance_cache_generation();
    LookupCaches& caches = heap.lookup_caches;
    uint32_t first = caches.first_record(heap, key);
    if (first == 0) return;

    auto less = [](const Value& a, const Value& b) { return object_order(a, b) < 0; };
    // A way's holder is the ordinary storage of the object that had the
    // key: an exotic prototype stands in the chain with its storage too.
    std::vector<Value> chain;
    // Collects what lies behind the object, up to the end of its chain or a Proxy. A way held by
    // one of these is now shadowed by the new key.
    for (std::optional<Value> p = heap.shapes[shape_value].prototype; p && p->is_object();
         p = try_get_prototype_of(agent, *p)) {
        chain.push_back(*p);
        if (p->tag() == Tag::Object) continue;
        if (uint32_t storage = holder_storage(agent, *p))
            chain.push_back(OrdinaryObject::value_of(storage));
    }
    std::sort(chain.begin(), chain.end(), less);
    const uint32_t own_storage = holder_storage(agent, object);
    const Value new_holder = own_storage != 0 ? OrdinaryObject::value_of(own_storage) : object;

    std::vector<uint32_t> shapes;
    for (uint32_t r = first; r != 0; r = caches.records[r - 1].next)
        for (uint32_t w = 0; w < 4; ++w)
            if (caches.records[r - 1].shape[w] != 0)
                shapes.push_back(caches.records[r - 1].shape[w]);
    std::sort(shapes.begin(), shapes.end());
    shapes.erase(std::unique(shapes.begin(), shapes.end()), shapes.end());
    // Duplicates are gone by now, so the costly walk up the chain runs once per shape and not once
    // per way.
    std::erase_if(shapes, [&](uint32_t s) {
        return s != shape_value && !chain_contains(agent, heap.shapes[s].prototype, object);
    });

    for (uint32_t r = first; r != 0; r = caches.records[r - 1].next) {
        LookupCacheRecord& rec = caches.records[r - 1];
        for (uint32_t w = 0; w < 4; ++w) {
            uint32_t s = rec.shape[w];
            if (!std::binary_search(shapes.begin(), shapes.end(), s)) continue;
            if (s == 0) panic("internal error: a chosen lookup-cache way is empty");
            Value& holder = caches.holders[r - 1][w];
            // Absent ways always change; others only if their holder lies behind the object. Take
            // C with prototype B and B with prototype A: if A held the key and B gains it, C's way
            // moves from A to B. A way on the shape's own slot, which has no holder, stays.
            if (!(rec.way[w] & kWayAbsent)) {
                if (!holder.is_object() || chain.empty()) continue;
                if (!std::binary_search(chain.begin(), chain.end(), holder, less)) continue;
            }
            // A slot that doesn't fit the way word can't be cached, so the way is emptied and no
            // longer gives the old answer.
            if (slot > kWayOffsetMask) {
                rec.shape[w] = 0;
                rec.way[w] = 0;
                holder = kNoObject;
            } else if (s == shape_value) {
                rec.way[w] = uint16_t(slot);
                holder = kNoObject;
            } else {
                rec.way[w] = uint16_t(slot | kWayOnHolder);
                holder = new_holder;
            }
        }
    }
}

// Reads a prototype without running script. An empty answer means that it can't be known that way;
// a value that is not an object means that the chain ends.
std::optional<Value> try_get_prototype_of(Agent& agent, Value object) {
    if (object.tag() == Tag::Object || object.tag() == Tag::Arguments) {
        const OrdinaryObject& o = agent.heap.objects[OrdinaryObjectIndex{object.heap_index()}];
        return agent.heap.shapes[o.shape].prototype;
    }
    // A Proxy answers only through its trap.
    if (object.tag() == Tag::Proxy) return std::nullopt;
    // A missing prototype becomes kNoObject here, so that the empty answer keeps its one meaning
    // for callers that walk a chain.
    std::optional<Value> prototype = Object::internal_prototype(agent, object);
    return prototype ? *prototype : kNoObject;
}

}  // namespace korva
