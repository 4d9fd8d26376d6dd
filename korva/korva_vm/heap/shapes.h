#pragma once
// Object shapes: the hidden classes of ordinary objects. A shape holds the
// prototype, the number of keys and the key list (shared along a chain of
// transitions), and the capacity class of its objects' values. Shapes form a
// tree per prototype; unique shapes belong to one object and are changed in
// place. Also here: the transition cache, the prototype root map, and the
// lookup-cache records that shape changes keep right.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "korva/korva_vm/heap/elements.h"
#include "korva/korva_vm/heap/handles.h"
#include "korva/korva_vm/heap/table.h"

namespace korva {

struct Agent;
struct Heap;

// An object slot that holds none (a null prototype, a way without holder).
inline constexpr Value kNoObject = Value::unit(Tag(11));

// A shape value: bits 0..30 the 1-based index, bit 31 the owner's
// non-extensible flag.
inline constexpr uint32_t kNonExtensibleBit = 0x80000000u;
// The stops of a shape value that names no shape: index 0, or one past the
// table.
[[noreturn]] void zero_shape_index_panic();
[[noreturn]] void shape_past_table_panic(uint32_t index);

// The 1-based index of a shape value; 0 stops the process.
inline uint32_t shape_index(uint32_t shape_value) {
    const uint32_t index = shape_value & ~kNonExtensibleBit;
    if (index == 0) [[unlikely]]
        zero_shape_index_panic();
    return index;
}

struct ObjectShapeRecord {
    Value prototype = kNoObject;
    uint32_t key_count = 0;
    uint32_t keys = 1;
    ElementArrayKey keys_class = ElementArrayKey::Empty;
    ElementArrayKey values_class = ElementArrayKey::Empty;
};

struct ShapeLinks {
    Table<KeyEntry> transitions;
    uint32_t parent = 0;  // the shape this one came from, 0 for roots and unique shapes
    // On a prototype's root: the presized root of the objects that `new`
    // makes with that prototype, once the first of them has ended with
    // `presized_keys` keys (0: none yet). A presized root has no keys, the
    // values class that holds those keys, and the prototype's root as its
    // parent, so the two live and die together. `presized_class` is the
    // presized root's values class, kept here so that a construct reads one
    // record.
    // The class grows (`ObjectShape::note_outgrown_storage`) once
    // `kOutgrownBeforeWidening` objects of the presized root have outgrown
    // their storages; `outgrown` counts them since the root was made.
    // `longer` counts the objects that ended their construct with more
    // keys than the root's class holds: as many of them make the root
    // again for their keys (`ObjectShape::note_longer_construct`), since
    // the first object was then not one of the usual kind.
    // `unpresized_made` is set once `new` has made an object of the root
    // while it presized none (`create_unpresized_constructed_object`).
    uint32_t presized = 0;
    uint32_t presized_keys = 0;
    ElementArrayKey presized_class = ElementArrayKey::Empty;
    uint8_t outgrown = 0;
    uint8_t longer = 0;
    uint8_t unpresized_made = 0;

    // On a unique shape: how many of the slots below its key count are
    // vacant, left by deletions (a vacant key and an empty value) so that
    // the keys after them keep their slots; only unique shapes have them. A
    // prototype's root is never a unique shape, so the count takes the place
    // of `presized_keys`, and a shape record stays as small.
    uint32_t& vacancies() { return presized_keys; }
};

// The most keys a constructed object's storage is presized for.
inline constexpr uint32_t kPresizedKeyLimit = 64;
// How many objects of a presized root outgrow their storage before later
// objects of its prototype are made in the next class, and the most slots
// that class may have, as a multiple of the class the first object's keys
// needed: objects that gain a key or two after their constructor returns
// (a record its callers fill in) then take their storage once, and no
// object is made larger than twice that on account of ones that gain many.
inline constexpr uint8_t kOutgrownBeforeWidening = 16;
inline constexpr uint32_t kPresizedWideningFactor = 2;
// How many objects `new` makes of a prototype root that presizes none
// before the one made last is noted as if its construct had ended (see
// `create_unpresized_constructed_object`).
inline constexpr uint32_t kUnpresizedBeforeNote = 16;

// The shape table. Shape 1 is the root of the null prototype; it exists
// from the heap's creation.
struct ShapeTable {
    ShapeTable();
    std::vector<ObjectShapeRecord> records;
    std::vector<ShapeLinks> links;
    // Shapes of constructed objects found to have just the keys their
    // presized storage was made for, one slot for each value of a shape
    // index's low bits, while the collection counter is `settled_stamp`
    // (`note_constructed_object`): constructors of several kinds that take
    // turns each keep theirs.
    std::array<uint32_t, 16> settled_shapes{};
    uint64_t settled_stamp = 0;
    // For a few prototype roots that presize no objects yet, one slot for
    // each value of a root's low bits: the last object `new` made of the
    // root and how many it has made since the slot was taken, while the
    // collection counter is `stamp` (`create_unpresized_constructed_object`).
    // Made with the table, before any script runs: made on first use, it
    // was allocated in the middle of a run and raised the run's peak. Only
    // the second object of such a root touches it.
    struct UnpresizedConstructs {
        struct Slot {
            uint32_t root = 0;
            uint32_t last = 0;
            uint32_t made = 0;
        };
        std::array<Slot, 8> slots{};
        uint64_t stamp = 0;
    };
    std::unique_ptr<UnpresizedConstructs> unpresized;

    ObjectShapeRecord& operator[](uint32_t shape_value) { return records[position(shape_value)]; }
    ShapeLinks& links_of(uint32_t shape_value) { return links[position(shape_value)]; }
    uint32_t size() const { return uint32_t(records.size()); }
    // Whether the shape is one object's own (a prototype's, an
    // intrinsic's): keys of its own and no parent in the transition tree.
    bool is_unique(uint32_t shape_value) { return is_unique_at(position(shape_value)); }
    // The same of the shape at a position known to lie in the table (an
    // object's shape, which no shape removal outside a collection takes).
    bool is_unique_at(uint32_t at) const {
        return records.data()[at].keys_class != ElementArrayKey::Empty &&
               links.data()[at].parent == 0;
    }

  private:
    // In line: every shape read of the object model passes here.
    uint32_t position(uint32_t shape_value) const {
        const uint32_t index = shape_index(shape_value);
        if (index > records.size()) [[unlikely]]
            shape_past_table_panic(index);
        return index - 1;
    }
};

// Eight (parent, key) -> child entries, valid while `stamp` equals the
// collection counter. Entry i serves parents whose 0-based index is i mod 8.
struct TransitionCache {
    struct Entry {
        PropertyKey key{Value::unit(Tag(9))};  // tag 9: empty
        uint32_t parent = 0;
        uint32_t child = 0;
    };
    Entry entries[8];
    uint64_t stamp = 0;
};

// The root shape of each prototype object, with a few recent ones in
// front: one slot for each value of the low bits of the prototype's index,
// all valid while the collection counter is `recent_counter`.
struct PrototypeRoots {
    struct Recent {
        Value prototype = kNoObject;
        uint32_t shape = 0;
    };
    std::unordered_map<uint64_t, uint32_t> map;
    std::array<Recent, 16> recent{};
    uint64_t recent_counter = 0;

    static uint32_t recent_slot(Value prototype) { return prototype.heap_index() % 16u; }
    // Forgets the recent ones (a collection may move or free them).
    void clear_recent() { recent.fill(Recent{}); }
};

// The stamp that keeps cached global-object properties valid: a counter and
// the key it was issued for. Storage class 13 marks it empty; creating a
// global lexical binding, shape changes that move slots, property insertion
// and deletion, and every collection empty it (env/binding_site.h).
struct GlobalBindingStamp {
    uint32_t counter = 0;
    uint32_t realm = 0;
    uint32_t global_environment = 0;
    uint32_t global_object = 0;
    uint32_t shape = 0;
    uint32_t declarative = 0;
    // The declarative part's binding count when issued. The stamp is one
    // for every global-object property of the key, so sites of different
    // names stay valid together.
    uint32_t declarative_count = 0;
    uint8_t storage_class = kNoElementClass;
    // Of a column class (below the boxed ones), issued with it: the class's
    // column and the shift of its rows, so that a site read finds the slot
    // without working them out from the class; null for any other class.
    // They name the stamp's class only while it is not empty.
    uint8_t column_shift = 0;
    ElementArray* column = nullptr;

    bool is_empty() const { return storage_class == kNoElementClass; }
    void clear() { storage_class = kNoElementClass; }
};

// Property lookup caches: per key a chain of records of four ways. A way
// remembers, for one shape, where the key was found: way word bits 0..12 an
// offset, bit 13 absent along the chain, bit 15 found on the holder object.
inline constexpr uint16_t kWayAbsent = 0x2000;
inline constexpr uint16_t kWayOnHolder = 0x8000;
inline constexpr uint16_t kWayOffsetMask = 0x1FFF;

struct LookupCacheRecord {
    uint8_t storage_class[4] = {0, 0, 0, 0};
    uint32_t shape[4] = {0, 0, 0, 0};
    uint16_t way[4] = {kWayAbsent, kWayAbsent, kWayAbsent, kWayAbsent};
    uint32_t next = 0;
};

// A way word with this bit names a property that the holder's kind keeps
// itself; no cached path reads or writes through it.
inline constexpr uint16_t kWayCustom = 0x4000;

// One slot of the recent-key memo in front of the key table.
struct RecentLookupKey {
    PropertyKey key{Value::unit(Tag(9))};  // tag 9: empty
    uint32_t cache = 0;
};

// The records one key's chain grows to at most. A key seen on more shapes
// than its chain holds is read the uncached way for the rest. Past its
// second record a chain is found through the way index, and walked only
// when the index lost the pair, so the bound keeps those walks short while
// leaving room for the keys that a large program reads on a thousand
// shapes (a syntax tree's node fields): a full chain sends every read of a
// shape it lacks down the uncached path.
inline constexpr uint32_t kLookupChainRecordLimit = 256;

// A way of a key's chain: its record and way number; record 0 for none.
struct CacheWay {
    uint32_t record = 0;
    uint32_t way = 0;
};

// One slot of the way index: where the way of `shape` in the chain whose
// first record is `cache` was last seen. `at` is the record times four
// plus the way, 0 when the chain has no way for the shape, 1 (with shape
// 0) when the chain is full.
struct LookupWayIndexEntry {
    uint32_t cache = 0;
    uint32_t shape = 0;
    uint32_t at = 0;
};
inline constexpr uint32_t kLookupWayIndexBits = 12;

struct LookupCaches {
    std::vector<LookupCacheRecord> records;
    std::vector<std::array<Value, 4>> holders;  // parallel: the holder of each way, or kNoObject
    Table<KeyEntry> by_key;                     // key -> 1-based index of the chain's first record
    // 64 two-way slots by the key's Fibonacci hash; they hold heap indexes
    // of keys, so they count only while the collection counter is
    // `recent_stamp`.
    std::array<RecentLookupKey, 64> recent;
    uint64_t recent_stamp = 0;
    // Records of chains that died, emptied by the collector and taken again
    // by new chains (the last one first). Live chains never move, because
    // native code holds cache handles across calls that may collect.
    std::vector<uint32_t> free_records;
    // In front of the walk of chains longer than two records, a slot per
    // hash of (chain, shape), taken over by the last pair that lands there.
    // A found way is checked against its record before it is answered; a
    // "none" holds because only `insert_own` and `add_way` give a way a
    // shape and both note it here. Made on the first long walk; emptied at
    // every collection, which renumbers shapes and hands out freed records.
    mutable std::vector<LookupWayIndexEntry> way_index;

    // The way of the chain `cache` for `shape`: the first way that names
    // the shape, {0, 0} when none does.
    [[gnu::always_inline]] CacheWay find_way(uint32_t cache, uint32_t shape) const {
        if (cache == 0 || cache > records.size()) return {};
        const LookupCacheRecord& rec = records[cache - 1];
        for (uint32_t w = 0; w < 4; ++w)
            if (rec.shape[w] == shape) return CacheWay{cache, w};
        if (rec.next == 0) return {};
        return find_way_past_first(cache, shape);
    }
    // Empties the way index (the collector, after it moved records and
    // shapes).
    void forget_way_index();

    // An empty record, a freed one when there is one; answers its handle.
    uint32_t new_record();

    // The cache of a key (the handle of its first record), created empty on
    // first use.
    uint32_t cache_for_key(Agent& agent, PropertyKey key);
    // The same when the key has a cache already, else 0 (nothing is made).
    uint32_t existing_cache_for_key(Agent& agent, PropertyKey key);
    // Records an own property at `slot` for receivers of `shape`, unless the
    // chain has a way for that shape already or is full; slots past 8191 are
    // not cached.
    void insert_own(uint32_t cache, uint32_t shape, uint32_t slot);

    // The first record of a key's chain, 0 when it has none.
    uint32_t first_record(Heap& heap, PropertyKey key);
    // Adds a way for `shape` to the key's chain (a new record when the last
    // one is full); answers the record index and the way, or {0, 0} when the
    // chain holds `kLookupChainRecordLimit` full records already.
    std::pair<uint32_t, uint32_t> add_way(Heap& heap, PropertyKey key, uint32_t shape,
                                          uint16_t way_word, Value holder);

  private:
    uint32_t cache_of_key(Agent& agent, PropertyKey key, bool make);
    CacheWay find_way_past_first(uint32_t cache, uint32_t shape) const;
    // Notes in the index where the chain `cache` has its way for `shape`
    // (`at` as in `LookupWayIndexEntry`); a way found makes no index.
    void note_way(uint32_t cache, uint32_t shape, uint32_t at) const;
    bool marked_full(uint32_t cache) const;
};

// Object order, for sorting lists of objects: by kind tag, then by index;
// two proxy revokers are equal.
int object_order(const Value& a, const Value& b);

// The shape that the latest walk of transitions from the tree shape `from`
// through `keys` ended in, valid while the collection counter is
// `collections`: a collection renumbers and frees shapes, and between
// collections a tree shape's transitions only grow.
struct ShapeWalkMemo {
    static constexpr uint32_t kMaxKeys = 3;
    uint64_t collections = UINT64_MAX;
    uint32_t from = 0;
    uint32_t count = 0;
    uint32_t to = 0;
    std::array<PropertyKey, kMaxKeys> keys{PropertyKey{Value::empty()}, PropertyKey{Value::empty()},
                                           PropertyKey{Value::empty()}};
};

struct ObjectShape {
    // Appends a shape; registers it as its prototype's root when it has a
    // prototype and both classes Empty. Charges 44 bytes.
    static uint32_t push(Agent& agent, const ObjectShapeRecord& record, uint32_t parent);
    static uint32_t find_transition(Heap& heap, uint32_t parent, PropertyKey key);
    static void insert_transition(Heap& heap, uint32_t parent, PropertyKey key, uint32_t child);
    // The shape after adding `key`; keeps bit 31 of `shape_value`.
    static AllocResult<uint32_t> add_property(Agent& agent, uint32_t shape_value, PropertyKey key);
    // The shape after adding `keys` in order, as `add_property` one at a
    // time answers; a walk from a tree shape that `memo` holds is answered
    // from it, and a new one of at most `ShapeWalkMemo::kMaxKeys` keys is
    // kept there.
    static AllocResult<uint32_t> add_properties(Agent& agent, uint32_t shape_value,
                                                std::span<const PropertyKey> keys,
                                                ShapeWalkMemo& memo);
    static AllocResult<> append_key_in_place(Agent& agent, uint32_t shape_value, PropertyKey key);
    static AllocResult<KeyList> copy_keys_and_append(ElementArrays& arrays, ElementArrayKey kc,
                                                     uint32_t ki, uint32_t n, PropertyKey key);
    // The root shape of a prototype (null: shape 1), created on first use;
    // the prototype itself is then given a unique shape.
    static uint32_t get_shape_for_prototype(Agent& agent, Value prototype);
    // The values class of a child with `count` keys of a shape whose values
    // class is `parent`: the parent's while it holds them, so that objects
    // of a presized chain keep their storage as keys are added.
    static ElementArrayKey child_values_class(ElementArrayKey parent, uint32_t count) {
        const ElementArrayKey least = smallest_class(count);
        return uint8_t(parent) > uint8_t(least) ? parent : least;
    }
    // The presized root of the prototype root `root` for objects that end
    // with `keys` keys, made on first use; 0 when `root` is no prototype's
    // root or `keys` is 0 or past `kPresizedKeyLimit`.
    static uint32_t presized_root(Agent& agent, uint32_t root, uint32_t keys);
    // Counts one more object of a tree shape `shape_value` whose storage of
    // class `cls` is full and grows; once objects of its prototype root's
    // presized root have outgrown it so often, the next objects are made
    // with a presized root of the next class (its keys expected as before),
    // within `kPresizedWideningFactor`.
    static void note_outgrown_storage(Agent& agent, uint32_t shape_value, ElementArrayKey cls);
    // Counts one more object of `root`'s presized root `presized` that
    // ended its construct with more keys than the root's class holds; once
    // `kOutgrownBeforeWidening` have, the root is made again for the keys
    // of the last one and returned (0 until then).
    static uint32_t note_longer_construct(Agent& agent, uint32_t root, uint32_t presized,
                                          uint32_t keys);
    // Makes `root`'s presized root one of class `cls` for objects that end
    // with `keys` keys.
    static uint32_t make_presized_root(Agent& agent, uint32_t root, uint32_t keys,
                                       ElementArrayKey cls);
    // The ancestor of a tree shape with exactly `count` keys.
    static uint32_t ancestor_with_key_count(Heap& heap, uint32_t shape_value, uint32_t count);
    static bool is_unique(Heap& heap, uint32_t shape_value);
    // Rewrites the lookup-cache ways that `object` now shadows after its
    // unique shape `shape_value` gained `key` at `slot`.
    static void update_caches_for_added_key(Agent& agent, Value object, uint32_t shape_value,
                                            PropertyKey key, uint32_t slot);
};

// [[GetPrototypeOf]] without running script: the prototype (kNoObject for
// none), or nothing when the object's kind cannot tell without script.
std::optional<Value> try_get_prototype_of(Agent& agent, Value object);

}  // namespace korva
