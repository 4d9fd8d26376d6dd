// The collector's rows for shapes, ordinary objects and element storage,
// and the object model's tables outside the kind vectors.
#include <algorithm>
#include <cstring>
#include <vector>

#include "korva/korva_vm/gc/collector_kinds.h"
#include "korva/korva_vm/value/value_hash.h"

namespace korva::heap_gc {

namespace {

constexpr uint32_t kShapeBytes = 44;

PropertyKey key_of(const KeyEntry& e) {
    uint64_t word;
    std::memcpy(&word, e.key, 8);
    return PropertyKey{Value::from_word(word)};
}

uint64_t key_hash(const Heap& heap, PropertyKey key) {
    return fold_hash_property_key(key, heap.fold_seed, heap.fold_multiplier);
}

// Builds a key table afresh over `entries` (after their keys moved, their
// hashes changed).
void rebuild_key_table(const Heap& heap, Table<KeyEntry>& table,
                       const std::vector<KeyEntry>& entries) {
    Table<KeyEntry> fresh;
    for (const KeyEntry& e : entries) {
        fresh.reserve_one([&](const KeyEntry& x) { return key_hash(heap, key_of(x)); });
        fresh.insert(key_hash(heap, key_of(e)), e);
    }
    table = std::move(fresh);
}

// Rewrites the keys of a key table in place; answers whether one moved.
bool sweep_entry_key(KeyEntry& e, const Maps& maps) {
    PropertyKey k = key_of(e);
    bool moved = maps.sweep_key(k);
    std::memcpy(e.key, &k.value.word, 8);
    return moved;
}

// A shape's transitions: the children are held weakly, so an entry whose
// child died goes; entries whose key moved are re-hashed.
void sweep_transitions(const Heap& heap, Table<KeyEntry>& table, const Maps& maps) {
    if (table.item_count() == 0) return;
    bool rehash = false;
    table.for_each_mut([&](KeyEntry& e) {
        uint32_t child = heap_bits::shift_weak_shape_handle(maps.kinds[KindShape], e.value);
        if (child == 0) {
            table.erase(&e);
            return;
        }
        e.value = child;
        PropertyKey key = key_of(e);
        if ((key.tag() == Tag::String || key.tag() == Tag::Symbol) &&
            !maps.kinds[kind_of_tag(key.tag())].is_live(key.value.heap_index()))
            panic("a live transition whose key its child does not hold");
        rehash |= sweep_entry_key(e, maps);
    });
    if (!rehash) return;
    std::vector<KeyEntry> entries;
    entries.reserve(table.item_count());
    table.for_each([&](const KeyEntry& e) { entries.push_back(e); });
    rebuild_key_table(heap, table, entries);
}

// Drops the unmarked items of one class's slots, rewriting the slots of the
// survivors as they move down; items keep their order. `rewrite(from, to,
// n)` writes the rewritten forms of `n` slots from `from` to `to`, which is
// `from` itself or lies below it. The first `kept` items are marked (the
// kind's kept prefix): they are rewritten where they are without reading
// their marks. `Fixed`, when not 0, is the store's slots per item as the
// caller knows them, so that a small item's rewrite runs without a loop.
// With `use_itemless`, an item the marker found to name no item is moved
// as it is.
template <uint64_t Fixed, class Slot, class Rewrite>
void compact_slots(SlotStore<Slot>& store, const HeapBits& bits, BitRange range, uint32_t kept,
                   bool use_itemless, Rewrite&& rewrite) {
    // A class without storages keeps its buffers as they are.
    if (store.count() == 0) return;
    if (store.boxed()) {
        heap_bits::MarkCursor cursor(bits.bits, range);
        const size_t high = store.boxes.size();
        size_t out = 0;
        for (size_t i = 0; i < high; ++i) {
            if (!cursor.next()) continue;
            rewrite(store.boxes[i].data(), store.boxes[i].data(), store.boxes[i].size());
            if (out != i) store.boxes[out] = std::move(store.boxes[i]);
            ++out;
        }
        store.boxes.erase(store.boxes.begin() + ptrdiff_t(out), store.boxes.end());
        heap_bits::shrink_after_compaction(store.boxes, high);
        return;
    }
    if (Fixed != 0 && store.n != Fixed) panic("a storage class's slot count is not its own");
    const size_t n = Fixed != 0 ? size_t(Fixed) : size_t(store.n);
    const uint32_t count = store.count();
    Slot* const data = store.column.data();
    const uint32_t first = std::min(heap_bits::kept_items(range, kept), count);
    for (uint32_t i = 0; i < first; ++i) {
        if (use_itemless && bits.is_itemless(range.start + i)) continue;
        rewrite(data + size_t(i) * n, data + size_t(i) * n, n);
    }
    heap_bits::MarkCursor cursor(bits.bits, BitRange{range.start + first, range.end});
    size_t out = first;
    for (uint32_t i = first; i < count; ++i) {
        if (!cursor.next()) continue;
        const Slot* from = data + size_t(i) * n;
        Slot* to = data + out * n;
        if (use_itemless && bits.is_itemless(range.start + i)) {
            if (to != from) std::copy(from, from + n, to);
        } else {
            rewrite(from, to, n);
        }
        ++out;
    }
    store.column.truncate(out * n);
    store.column.shrink_to(heap_bits::shrunk_capacity(store.column.capacity(), store.column.size(),
                                                      size_t(count) * n, sizeof(Slot)));
}

// The value slots' form of the rewrite: slots that name no item are
// copied four at a time after one test, as the marking passes them over.
[[gnu::always_inline]] inline void rewrite_values(const Value* from, Value* to, size_t n,
                                                  const Maps& maps) {
    const auto& kinds = kinds_detail::kValueKinds;
    size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        if ((kinds[uint8_t(from[k].tag())] & kinds[uint8_t(from[k + 1].tag())] &
             kinds[uint8_t(from[k + 2].tag())] & kinds[uint8_t(from[k + 3].tag())]) ==
            kinds_detail::kNoHeapIndex) {
            if (to != from) std::copy(from + k, from + k + 4, to + k);
            continue;
        }
        for (size_t j = k; j < k + 4; ++j) {
            Value v = from[j];
            maps.sweep_value(v);
            to[j] = v;
        }
    }
#pragma GCC unroll 4
    for (; k < n; ++k) {
        Value v = from[k];
        maps.sweep_value(v);
        to[k] = v;
    }
}

// The rewrite of a storage that keeps a vector of its own (the large
// arrays, a solver's grids): heap numbers, most of what such a storage
// holds, first, through the numbers' map read once (its fields too: the
// slot stores would have them read again).
[[gnu::always_inline]] inline void rewrite_values_numbers_first(const Value* from, Value* to,
                                                                size_t n, const Maps& maps) {
    const CompactionMap::Renumbering numbers = maps.kinds[KindNumber].renumbering();
    for (size_t k = 0; k < n; ++k) {
        Value v = from[k];
        if (v.tag() == Tag::Number)
            v = Value::heap(Tag::Number, numbers.shift_index(v.heap_index()));
        else
            maps.sweep_value(v);
        to[k] = v;
    }
}

// Storages of this many slots or more are marked itemless when the marker
// finds no slot of theirs naming an item, and their compaction then moves
// them without reading their slots; below it the reading costs no more
// than the test.
inline constexpr uint64_t kItemlessSlots = 8;

// The slots per storage of the inline class at `Position`; 0 for the boxed
// classes.
template <uint32_t Position>
inline constexpr uint64_t kInlineSlots =
    Position + uint8_t(ElementArrayKey::E1) < uint8_t(kFirstBoxedClass)
        ? elements_detail::kCapacity[Position + uint8_t(ElementArrayKey::E1)]
        : 0;

template <class Slot>
uint64_t slot_count(const SlotStore<Slot>& store) {
    if (!store.boxed()) return store.column.size();
    uint64_t total = 0;
    for (const auto& box : store.boxes) total += box.size();
    return total;
}

template <class Slot, class F>
void for_each_slot(SlotStore<Slot>& store, uint32_t index, F&& f) {
    Slot* base = nullptr;
    size_t room = 0;
    if (!store.locate(index, base, room)) return;
    for (size_t k = 0; k < room; ++k) f(base[k]);
}

void mark_descriptors(const ElementDescriptors& d, Marker& m) {
    d.for_each([&](uint32_t, const ElementDescriptor& e) {
        m.mark_value(e.getter);
        m.mark_value(e.setter);
    });
}

// The descriptors with their accessor functions rewritten.
// Rewrites the accessor functions of a storage's descriptors where they
// are: the slots and the list or table that holds them stay.
void sweep_descriptors(ElementDescriptors& d, const Maps& maps) {
    d.update_each([&](ElementDescriptor& e) {
        maps.sweep_value(e.getter);
        maps.sweep_value(e.setter);
    });
}

void set_bit(decltype(ElementArray::bits)& cells, uint32_t index, bool shared,
             bool second = false) {
    uint32_t w = (index - 1) / 64;
    if (w >= cells.size()) cells.resize(std::max<size_t>(size_t(w) + 1, cells.size() * 2));
    uint64_t mask = uint64_t(1) << ((index - 1) % 64);
    cells[w].has |= mask;
    if (shared) cells[w].shared |= mask;
    if (second) cells[w].second |= mask;
}

// Pushes what one value storage holds: its slots and the accessor
// functions of its descriptors.
[[gnu::always_inline]] inline void trace_storage(ElementArray& array, uint32_t i, Marker& m) {
    Value* base = nullptr;
    size_t room = 0;
    if (array.slots.locate(i, base, room)) {
        const Value* v = base;
        const Value* const end = base + room;
        // Slots that name no item (holes, integers, other inline values)
        // are passed over four at a time: the table's answer for them has
        // every bit set, so the four answers and together to it only then.
        const auto& kinds = kinds_detail::kValueKinds;
        for (; end - v >= 4; v += 4) {
            if ((kinds[uint8_t(v[0].tag())] & kinds[uint8_t(v[1].tag())] &
                 kinds[uint8_t(v[2].tag())] & kinds[uint8_t(v[3].tag())]) ==
                kinds_detail::kNoHeapIndex)
                continue;
            for (uint32_t k = 0; k < 4; ++k) m.mark_value(v[k]);
        }
        for (; v != end; ++v) m.mark_value(*v);
    }
    if (array.has_descriptors_bit(i))
        if (const ElementDescriptors* d = array.find_descriptors(i)) mark_descriptors(*d, m);
}

// An object's or array's value storage is traced with its owner, the first
// time its bit is set, instead of going round its class's queue.
[[gnu::always_inline]] inline void trace_owned_storage(Agent& a, ElementArrayKey cls,
                                                       uint32_t index, Marker& m) {
    if (is_empty_class(cls)) return;
    if (!m.bits.test_and_set(KindValues + class_position(cls), index)) return;
    trace_storage(a.heap.elements.values(cls), index, m);
}

// The drain of the ordinary-object and array queues, which hold most of a
// heap of script data. What it reads besides the items themselves (the mark
// bits, the kinds' bit ranges, the object, shape and array columns and the
// inline value columns) does not move while marking runs, so it is read
// once per drain into locals: an item then costs the loads of its own
// fields and its storage's slots, with the same bound checks the rows make.
class ObjectDrain {
  public:
    ObjectDrain(Agent& a, Marker& m)
        : agent_(a),
          m_(m),
          bits_(m.bits.bits.data()),
          object_queue_(m.queues.queues[KindObject]),
          array_queue_(m.queues.queues[KindArray]),
          shape_queue_(m.queues.queues[KindShape]) {
        Heap& heap = a.heap;
        objects_ = range_of(KindObject);
        arrays_ = range_of(KindArray);
        shapes_ = range_of(KindShape);
        strings_ = range_of(KindString);
        numbers_ = range_of(KindNumber);
        bigints_ = range_of(KindBigInt);
        object_records_ = heap.objects.items().data();
        object_count_ = heap.objects.size();
        shape_records_ = heap.shapes.records.data();
        shape_count_ = heap.shapes.size();
        array_elements_ = heap.arrays.column<ArrayColumns::kElements>().data();
        array_backing_ = heap.arrays.column<ArrayColumns::kBackingObject>().data();
        array_count_ = heap.arrays.size();
        for (uint32_t c = 0; c < kStoredClassCount; ++c) {
            const ElementArray& values = heap.elements.values(class_at(c));
            Column& column = columns_[c];
            column.bits = range_of(KindValues + c);
            column.slots = values.slots.column.data();
            column.slot_count = values.slots.column.size();
            column.n = values.slots.n;
            column.boxed = values.slots.boxed();
            // The storages whose slots lie within the column and whose end
            // fits in a u32.
            column.traceable =
                column.n == 0 ? 0 : std::min<uint64_t>(column.slot_count, UINT32_MAX) / column.n;
            column.descriptor_bits = values.bits.data();
            column.descriptor_words = uint32_t(values.bits.size());
        }
        mapped_ = !heap.environments.mapped_arguments.empty();
    }

    // Pops and traces objects until their queue is empty, then arrays until
    // theirs is: the order of the kind-by-kind drain, so the queues grow as
    // they did there. Objects that arrays name wait for the next pass.
    void run() {
        while (!object_queue_.empty()) {
            const uint32_t i = object_queue_.back();
            object_queue_.pop_back();
            if (claim(objects_, i)) trace_object(i);
        }
        while (!array_queue_.empty()) {
            const uint32_t i = array_queue_.back();
            array_queue_.pop_back();
            if (claim(arrays_, i)) trace_array(i);
        }
    }

  private:
    struct Range {
        uint32_t start = 0;
        uint32_t length = 0;
    };
    struct Column {
        Range bits;
        const Value* slots = nullptr;
        uint64_t slot_count = 0;
        uint64_t n = 0;
        uint64_t traceable = 0;
        bool boxed = false;
        const DescriptorBits* descriptor_bits = nullptr;
        uint32_t descriptor_words = 0;
    };

    Range range_of(uint32_t kind) const {
        const BitRange r = m_.bits.ranges[kind];
        return Range{r.start, r.length()};
    }
    // `HeapBits::test_and_set` over a range read once.
    [[gnu::always_inline]] bool claim(Range r, uint32_t one_based) {
        if (one_based - 1u >= r.length) [[unlikely]] {
            if (one_based == 0) panic("mark bit of index 0");
            return false;
        }
        const uint32_t bit = r.start + (one_based - 1u);
        uint8_t& byte = bits_[bit / 8];
        const uint8_t mask = uint8_t(1u << (bit % 8));
        if (byte & mask) return false;
        byte = uint8_t(byte | mask);
        return true;
    }
    // `claim` of an item that traces nothing, whose bit may as well be
    // set again: no test of the bit, and the bits and range passed in.
    [[gnu::always_inline]] static void set_mark(uint8_t* bits, Range r, uint32_t one_based) {
        if (one_based - 1u >= r.length) [[unlikely]] {
            if (one_based == 0) panic("mark bit of index 0");
            return;
        }
        const uint32_t bit = r.start + (one_based - 1u);
        bits[bit / 8] = uint8_t(bits[bit / 8] | (1u << (bit % 8)));
    }
    [[gnu::always_inline]] bool is_set(Range r, uint32_t one_based) const {
        if (one_based - 1u >= r.length) return false;
        const uint32_t bit = r.start + (one_based - 1u);
        return (bits_[bit / 8] >> (bit % 8)) & 1;
    }
    // `Marker::mark_value` with the kinds a script's data holds most taken
    // in line.
    // Tested one after another, objects first: a compare each costs less
    // than a jump through a table.
    [[gnu::always_inline]] void mark(Value v) {
        const uint8_t kind = kinds_detail::kValueKinds[uint8_t(v.tag())];
        if (kind == kinds_detail::kNoHeapIndex) return;
        if (kind == KindObject) [[likely]]
            return object_queue_.push_back(v.heap_index());
        if (kind == KindArray) return array_queue_.push_back(v.heap_index());
        if (kind == KindString) return (void)claim(strings_, v.heap_index());
        if (kind == KindNumber) return (void)claim(numbers_, v.heap_index());
        if (kind == KindBigInt) return (void)claim(bigints_, v.heap_index());
        m_.mark_value(v);
    }
    // Marks what `n` slots name. As in `trace_storage`: four slots that name
    // no item are passed over after one test, and a storage of at least
    // `kItemlessSlots` slots none of which names an item gets its itemless
    // bit (`bit`, its mark bit).
    [[gnu::always_inline]] void scan_slots(const Value* v, uint64_t n, uint32_t bit) {
        const Value* const last = v + n;
        const auto& kinds = kinds_detail::kValueKinds;
        uint8_t all = kinds_detail::kNoHeapIndex;
        for (; last - v >= 4; v += 4) {
            const uint8_t four = kinds[uint8_t(v[0].tag())] & kinds[uint8_t(v[1].tag())] &
                                 kinds[uint8_t(v[2].tag())] & kinds[uint8_t(v[3].tag())];
            if (four == kinds_detail::kNoHeapIndex) continue;
            all = 0;
            for (uint32_t k = 0; k < 4; ++k) mark(v[k]);
        }
        for (; v != last; ++v) {
            all &= kinds[uint8_t(v->tag())];
            mark(*v);
        }
        if (n >= kItemlessSlots && all == kinds_detail::kNoHeapIndex) m_.bits.set_itemless(bit);
    }
    // `scan_slots` for a slot count known here, laid out without a loop:
    // small classes slot by slot, the others a group of four at a time.
    template <uint64_t N>
    [[gnu::always_inline]] void scan(const Value* v, uint32_t bit) {
        if constexpr (N < 4) {
#pragma GCC unroll 4
            for (uint64_t k = 0; k < N; ++k) mark(v[k]);
        } else if constexpr (N % 4 == 0) {
            const auto& kinds = kinds_detail::kValueKinds;
            uint8_t all = kinds_detail::kNoHeapIndex;
#pragma GCC unroll 4
            for (uint64_t g = 0; g < N; g += 4) {
                const uint8_t four = kinds[uint8_t(v[g].tag())] & kinds[uint8_t(v[g + 1].tag())] &
                                     kinds[uint8_t(v[g + 2].tag())] &
                                     kinds[uint8_t(v[g + 3].tag())];
                if (four == kinds_detail::kNoHeapIndex) continue;
                all = 0;
                for (uint64_t k = g; k < g + 4; ++k) mark(v[k]);
            }
            if (N >= kItemlessSlots && all == kinds_detail::kNoHeapIndex) m_.bits.set_itemless(bit);
        } else {
            scan_slots(v, N, bit);
        }
    }
    // `trace_owned_storage`: the storage is traced the first time its bit
    // is set.
    [[gnu::always_inline]] void trace_storage(ElementArrayKey cls, uint32_t index) {
        if (is_empty_class(cls)) return;
        const uint32_t c = class_position(cls);
        if (c >= kStoredClassCount) [[unlikely]]
            panic("mark bit of an unknown heap kind");
        trace_storage_at(c, index);
    }
    // `trace_storage` of a storage that keeps a vector of its own (the
    // large arrays), with the in-line marks for its slots, heap numbers
    // first, since a grid of them is most of what a collection marks. Out
    // of line, so that the column classes' scans keep their registers. The
    // compaction of such storages reads every slot, so no itemless bit is
    // set.
    [[gnu::noinline]] void trace_boxed_storage(uint32_t c, uint32_t index) {
        ElementArray& array = agent_.heap.elements.values(class_at(c));
        Value* base = nullptr;
        size_t room = 0;
        if (array.slots.locate(index, base, room)) {
            // The numbers' range and the bits in registers: a mark is a
            // byte store, which the members would be read again after. A
            // heap number traces nothing, so its bit is set without a test.
            const Range numbers = numbers_;
            uint8_t* const bits = bits_;
            for (const Value* v = base; v != base + room; ++v) {
                if (v->tag() == Tag::Number)
                    set_mark(bits, numbers, v->heap_index());
                else
                    mark(*v);
            }
        }
        if (array.has_descriptors_bit(index))
            if (const ElementDescriptors* d = array.find_descriptors(index))
                mark_descriptors(*d, m_);
    }
    // The same for the value class at position `c` (below kStoredClassCount).
    [[gnu::always_inline]] void trace_storage_at(uint32_t c, uint32_t index) {
        const Column& column = columns_[c];
        if (!claim(column.bits, index)) return;
        if (column.boxed) [[unlikely]] {
            trace_boxed_storage(c, index);
            return;
        }
        if (index <= column.traceable) {
            const Value* v = column.slots + (uint64_t(index) - 1) * column.n;
            const uint32_t bit = column.bits.start + (index - 1);
            // The small classes by their slot counts, so that their loops
            // are laid out in line.
            switch (column.n) {
                case 2:
                    scan<2>(v, bit);
                    break;
                case 4:
                    scan<4>(v, bit);
                    break;
                case 8:
                    scan<8>(v, bit);
                    break;
                case 16:
                    scan<16>(v, bit);
                    break;
                default:
                    scan_slots(v, column.n, bit);
                    break;
            }
        }
        const uint32_t w = (index - 1) / 64;
        if (w < column.descriptor_words &&
            (column.descriptor_bits[w].has >> ((index - 1) % 64) & 1)) [[unlikely]]
            if (const ElementDescriptors* d =
                    agent_.heap.elements.values(class_at(c)).find_descriptors(index))
                mark_descriptors(*d, m_);
    }
    [[gnu::always_inline]] void trace_object(uint32_t i) {
        if (i > object_count_) [[unlikely]]
            (void)agent_.heap.objects[OrdinaryObjectIndex{i}];  // stops
        const OrdinaryObject o = object_records_[i - 1];
        const uint32_t s = shape_index(o.shape);
        ShapeEntry& entry = shape_cache_[s % kShapeCacheSize];
        if (entry.shape != s) [[unlikely]] {
            if (!is_set(shapes_, s)) shape_queue_.push_back(s);
            if (s > shape_count_) [[unlikely]]
                shape_past_table_panic(s);
            const ElementArrayKey cls = shape_records_[s - 1].values_class;
            uint32_t column = kNoColumn;
            if (!is_empty_class(cls)) {
                column = class_position(cls);
                if (column >= kStoredClassCount) [[unlikely]]
                    panic("mark bit of an unknown heap kind");
            }
            entry = ShapeEntry{s, column};
        }
        if (entry.column != kNoColumn) trace_storage_at(entry.column, o.values);
        // A mapped arguments object keeps the record of its parameters.
        if (mapped_) [[unlikely]] {
            const auto& mapped = agent_.heap.environments.mapped_arguments;
            if (auto it = mapped.find(i); it != mapped.end())
                m_.mark_index(KindDeclarativeEnvironment, it->second.declarative);
        }
    }
    [[gnu::always_inline]] void trace_array(uint32_t i) {
        if (i > array_count_) return;
        const ElementsVector elements = array_elements_[i - 1];
        trace_storage(elements.cls, elements.index);
        if (const uint32_t backing = array_backing_[i - 1]; backing != 0)
            object_queue_.push_back(backing);
    }

    Agent& agent_;
    Marker& m_;
    uint8_t* const bits_;
    WorkQueue& object_queue_;
    WorkQueue& array_queue_;
    WorkQueue& shape_queue_;
    Range objects_, arrays_, shapes_, strings_, numbers_, bigints_;
    const OrdinaryObject* object_records_ = nullptr;
    uint32_t object_count_ = 0;
    const ObjectShapeRecord* shape_records_ = nullptr;
    uint32_t shape_count_ = 0;
    const ElementsVector* array_elements_ = nullptr;
    const uint32_t* array_backing_ = nullptr;
    uint32_t array_count_ = 0;
    Column columns_[kStoredClassCount];
    // The shapes met last, by index modulo the cache's size, with the
    // position of their value class (kNoColumn for an empty class). A shape
    // in the cache was queued or found marked already, and its record does
    // not change while marking runs.
    static constexpr uint32_t kShapeCacheSize = 64;
    static constexpr uint32_t kNoColumn = UINT32_MAX;
    struct ShapeEntry {
        uint32_t shape = 0;  // 0: no shape
        uint32_t column = kNoColumn;
    };
    ShapeEntry shape_cache_[kShapeCacheSize];
    bool mapped_ = false;
};

template <uint32_t Position>
KindRow values_row() {
    return KindRow{
        class_name(class_at(Position)),
        [](const Heap& h, const Agent&) {
            return const_cast<Heap&>(h).elements.values(class_at(Position)).slots.count();
        },
        [](Agent& a, uint32_t i, Marker& m) {
            trace_storage(a.heap.elements.values(class_at(Position)), i, m);
        },
        [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
            ElementArray& array = a.heap.elements.values(class_at(Position));
            const CompactionMap& map = maps.kinds[KindValues + Position];
            sweep_element_descriptors(array, map, maps);
            auto rewrite = [&](const Value* from, Value* to, size_t n)
                __attribute__((always_inline)) {
                rewrite_values(from, to, n, maps);
            };
            constexpr uint64_t kSlots = kInlineSlots<Position>;
            if (kSlots != 0 && !array.slots.boxed() && array.slots.n == kSlots)
                compact_slots<kSlots>(array.slots, bits, range, map.kept_prefix,
                                      kSlots >= kItemlessSlots, rewrite);
            else if (array.slots.boxed())
                compact_slots<0>(array.slots, bits, range, map.kept_prefix, false,
                                 [&](const Value* from, Value* to, size_t n) {
                                     rewrite_values_numbers_first(from, to, n, maps);
                                 });
            else
                compact_slots<0>(array.slots, bits, range, map.kept_prefix,
                                 array.slots.n >= kItemlessSlots, rewrite);
        },
        [](const Agent& a) {
            return 8 *
                   slot_count(const_cast<Agent&>(a).heap.elements.values(class_at(Position)).slots);
        },
    };
}

template <uint32_t Position>
KindRow keys_row() {
    return KindRow{
        class_name(class_at(Position)),
        [](const Heap& h, const Agent&) {
            return const_cast<Heap&>(h).elements.keys(class_at(Position)).slots.count();
        },
        [](Agent& a, uint32_t i, Marker& m) {
            for_each_slot(a.heap.elements.keys(class_at(Position)).slots, i,
                          [&](const PropertyKey& k) { m.mark_key(k); });
        },
        [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
            compact_slots<0>(a.heap.elements.keys(class_at(Position)).slots, bits, range,
                             maps.kinds[KindKeys + Position].kept_prefix, false,
                             [&](const PropertyKey* from, PropertyKey* to, size_t n) {
                                 for (size_t k = 0; k < n; ++k) {
                                     PropertyKey key = from[k];
                                     maps.sweep_key(key);
                                     to[k] = key;
                                 }
                             });
        },
        [](const Agent& a) {
            return 8 *
                   slot_count(const_cast<Agent&>(a).heap.elements.keys(class_at(Position)).slots);
        },
    };
}

uint64_t root_map_key(Value prototype) {
    return uint64_t(uint8_t(prototype.tag())) << 32 | prototype.heap_index();
}
Value root_map_prototype(uint64_t key) {
    return Value::heap(Tag(uint8_t(key >> 32)), uint32_t(key));
}

}  // namespace

// The descriptor side of one value class follows its storages: entries of
// dead storages go, the others move to their new index, and the accessor
// functions they hold are rewritten.
void sweep_element_descriptors(ElementArray& array, const CompactionMap& map, const Maps& maps) {
    array.write_cache.clear();
    if (!array.descriptors.empty()) {
        decltype(array.descriptors) fresh(array.descriptors.size(),
                                          array.descriptors.hash_function());
        for (auto& [index, d] : array.descriptors) {
            if (!map.is_live(index)) continue;
            sweep_descriptors(d, maps);
            // A list moves as it is. A table is copied whole (its seed and
            // buckets kept, no entry rehashed), so that its nodes go back to
            // the process heap at every collection as they did when tables
            // were rebuilt: nodes that stay put for good leave the heap's
            // free end pinned under later small blocks, and glibc on 32-bit
            // Linux then keeps that end (the splay benchmark's peak rose by
            // 500 KB).
            if (d.is_table())
                fresh.emplace(map.shift_index(index), d);
            else
                fresh.emplace(map.shift_index(index), std::move(d));
        }
        array.descriptors = std::move(fresh);
    }
    decltype(ElementArray::bits) cells;
    bool sharing[2] = {false, false};
    for (uint32_t w = 0; w < array.bits.size(); ++w) {
        uint64_t shared = array.bits[w].shared;
        while (shared) {
            const uint32_t bit = uint32_t(__builtin_ctzll(shared));
            const uint32_t index = w * 64 + bit + 1;
            shared &= shared - 1;
            if (!map.is_live(index)) continue;
            const bool second = (array.bits[w].second >> bit) & 1;
            set_bit(cells, map.shift_index(index), true, second);
            sharing[second ? 1 : 0] = true;
        }
    }
    // A shared map stays while a live storage uses it.
    std::optional<ElementDescriptors>* kept[2] = {&array.shared_descriptors,
                                                  &array.second_shared_descriptors};
    for (uint32_t k = 0; k < 2; ++k) {
        if (!*kept[k]) continue;
        if (sharing[k])
            sweep_descriptors(**kept[k], maps);
        else
            kept[k]->reset();
    }
    for (const auto& [index, d] : array.descriptors) set_bit(cells, index, false);
    array.bits = std::move(cells);
}

void drain_objects_and_arrays(Agent& agent, Marker& m) {
    ObjectDrain(agent, m).run();
}

const KindRow kShapeRow = {
    "ObjectShape",
    [](const Heap& h, const Agent&) { return h.shapes.size(); },
    [](Agent& a, uint32_t i, Marker& m) {
        ShapeTable& shapes = a.heap.shapes;
        if (i > shapes.size()) return;
        const ObjectShapeRecord& r = shapes.records[i - 1];
        m.mark_value(r.prototype);
        m.mark_keys(r.keys_class, r.keys);
        const ShapeLinks& links = shapes.links[i - 1];
        if (links.parent != 0) m.mark_shape(links.parent);
        if (links.presized != 0) m.mark_shape(links.presized);
        // Transitions are held weakly. A live child holds its transition's
        // key in its own key list, so the key is not marked here: it lives
        // exactly as long as an entry that keeps it.
    },
    [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
        Heap& heap = a.heap;
        ShapeTable& shapes = heap.shapes;
        if (shapes.links.size() != shapes.records.size())
            panic("shape side records and shapes differ in length");
        heap_bits::retain_marked(shapes.records, bits.bits, range);
        heap_bits::retain_marked(shapes.links, bits.bits, range);
        for (ObjectShapeRecord& r : shapes.records) {
            maps.sweep_value(r.prototype);
            maps.sweep_keys_index(r.keys_class, r.keys);
        }
        for (ShapeLinks& links : shapes.links) {
            if (links.parent != 0) maps.sweep_shape(links.parent);
            if (links.presized != 0) maps.sweep_shape(links.presized);
            sweep_transitions(heap, links.transitions, maps);
        }
    },
    [](const Agent& a) {
        uint64_t bytes = uint64_t(a.heap.shapes.size()) * kShapeBytes;
        for (const ShapeLinks& links : a.heap.shapes.links)
            bytes += uint64_t(links.transitions.group_count()) * sizeof(Table<KeyEntry>::Group);
        return bytes;
    },
};

const KindRow kObjectRow = {
    "Object",
    [](const Heap& h, const Agent&) { return h.objects.size(); },
    [](Agent& a, uint32_t i, Marker& m) {
        const OrdinaryObject& o = a.heap.objects[OrdinaryObjectIndex{i}];
        m.mark_shape(o.shape);
        trace_owned_storage(a, a.heap.shapes[o.shape].values_class, o.values, m);
        // A mapped arguments object keeps the record of its parameters.
        const auto& mapped = a.heap.environments.mapped_arguments;
        if (!mapped.empty())
            if (auto it = mapped.find(i); it != mapped.end())
                m.mark_index(KindDeclarativeEnvironment, it->second.declarative);
    },
    [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
        Heap& heap = a.heap;
        auto& mapped = heap.environments.mapped_arguments;
        if (!mapped.empty()) {
            std::unordered_map<uint32_t, MappedArgumentsRecord> kept;
            kept.reserve(mapped.size());
            for (auto& [object, record] : mapped) {
                const uint32_t moved = maps.kinds[KindObject].shift_weak_index(object);
                if (moved == 0) continue;
                maps.sweep_index(KindDeclarativeEnvironment, record.declarative);
                kept.emplace(moved, std::move(record));
            }
            mapped = std::move(kept);
        }
        // The shapes are compacted already: the class is read under the
        // shape's new index. The shape records and the maps do not move
        // while the objects are rewritten, so they are read once here.
        const CompactionMap& shapes = maps.kinds[KindShape];
        const CompactionMap* const values = &maps.kinds[KindValues];
        const ObjectShapeRecord* const shape_records = heap.shapes.records.data();
        const uint32_t shape_count = heap.shapes.size();
        heap_bits::retain_marked(heap.objects.items(), bits.bits, range,
                                 maps.kinds[KindObject].kept_prefix, [=](OrdinaryObject& o) {
                                     o.shape = heap_bits::shift_shape_handle(shapes, o.shape);
                                     const uint32_t s = shape_index(o.shape);
                                     if (s > shape_count) [[unlikely]]
                                         shape_past_table_panic(s);
                                     const ElementArrayKey cls = shape_records[s - 1].values_class;
                                     if (!is_empty_class(cls))
                                         o.values =
                                             values[class_position(cls)].shift_index(o.values);
                                 });
    },
    [](const Agent& a) { return uint64_t(a.heap.objects.size()) * kObjectRecordBytes; },
};

const KindRow kArrayRow = {
    "Array",
    [](const Heap& h, const Agent&) { return h.arrays.size(); },
    [](Agent& a, uint32_t i, Marker& m) {
        ArrayColumns& arrays = a.heap.arrays;
        if (i > arrays.size()) return;
        const ElementsVector& elements = arrays.column<ArrayColumns::kElements>()[i - 1];
        trace_owned_storage(a, elements.cls, elements.index, m);
        m.mark_index(KindObject, arrays.column<ArrayColumns::kBackingObject>()[i - 1]);
    },
    [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
        // One pass: a survivor's row is rewritten in place as its mark is
        // read, then moved down with the others. The rows of the kept
        // prefix are marked: their marks are not read.
        ArrayColumns& arrays = a.heap.arrays;
        const uint32_t first = heap_bits::kept_items(range, maps.kinds[KindArray].kept_prefix);
        heap_bits::MarkCursor cursor(bits.bits, BitRange{range.start + first, range.end});
        std::vector<ElementsVector>& elements = arrays.column<ArrayColumns::kElements>();
        std::vector<uint32_t>& backing = arrays.column<ArrayColumns::kBackingObject>();
        arrays.retain([&](uint32_t r) __attribute__((always_inline)) {
            if (r >= first && !cursor.next()) return false;
            maps.sweep_values_index(elements[r].cls, elements[r].index);
            maps.sweep_index(KindObject, backing[r]);
            return true;
        });
    },
    [](const Agent& a) { return uint64_t(a.heap.arrays.size()) * kArrayRecordBytes; },
};

const KindRow kValuesRows[kStoredClassCount] = {
    values_row<0>(), values_row<1>(), values_row<2>(),  values_row<3>(),
    values_row<4>(), values_row<5>(), values_row<6>(),  values_row<7>(),
    values_row<8>(), values_row<9>(), values_row<10>(),
};
const KindRow kKeysRows[kStoredClassCount] = {
    keys_row<0>(), keys_row<1>(), keys_row<2>(), keys_row<3>(), keys_row<4>(),  keys_row<5>(),
    keys_row<6>(), keys_row<7>(), keys_row<8>(), keys_row<9>(), keys_row<10>(),
};

const KindRow kLookupCacheRow = {
    "PropertyLookupCache",
    [](const Heap& h, const Agent&) { return uint32_t(h.lookup_caches.records.size()); },
    [](Agent& a, uint32_t i, Marker& m) {
        LookupCaches& caches = a.heap.lookup_caches;
        if (i > caches.records.size() || i > caches.holders.size())
            panic("lookup cache index past its columns");
        const LookupCacheRecord& r = caches.records[i - 1];
        for (uint32_t w = 0; w < 4; ++w) {
            if (r.shape[w] != 0) m.mark_shape(r.shape[w]);
            m.mark_value(caches.holders[i - 1][w]);
        }
        m.mark_index(KindLookupCache, r.next);
    },
    [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
        // Freed in place: native code holds cache handles across calls that
        // may collect, so live records keep their handles. A dead record is
        // emptied and goes to the free list; dead records at the end are cut.
        LookupCaches& caches = a.heap.lookup_caches;
        if (caches.records.size() != caches.holders.size())
            panic("lookup cache columns of different lengths");
        heap_bits::MarkCursor cursor(bits.bits, range);
        uint32_t kept = 0;
        const size_t high = caches.records.size();
        for (size_t i = 0; i < high; ++i) {
            LookupCacheRecord& r = caches.records[i];
            if (!cursor.next()) {
                r = LookupCacheRecord{};
                caches.holders[i] = {kNoObject, kNoObject, kNoObject, kNoObject};
                continue;
            }
            kept = uint32_t(i + 1);
            for (uint32_t& shape : r.shape)
                if (shape != 0) maps.sweep_shape(shape);
            for (Value& h : caches.holders[i]) maps.sweep_value(h);
        }
        caches.records.resize(kept);
        caches.holders.resize(kept);
        caches.forget_way_index();
        heap_bits::shrink_after_compaction(caches.records, high);
        heap_bits::shrink_after_compaction(caches.holders, high);
        caches.free_records.clear();
        for (uint32_t i = kept; i >= 1; --i)
            if (!maps.cache_marks.is_live(i)) caches.free_records.push_back(i);
        caches.free_records.shrink_to_fit();
    },
    [](const Agent&) { return uint64_t(0); },
};

void mark_object_tables(Agent& agent, Marker& m) {
    Heap& heap = agent.heap;
    // The prototype roots keep nothing alive: an entry lasts as long as its
    // root shape, which keeps the prototype through its own record.
    heap.lookup_caches.by_key.for_each([&](const KeyEntry& e) { m.mark_key(key_of(e)); });
}

void sweep_object_tables(Agent& agent, const Maps& maps) {
    Heap& heap = agent.heap;
    // Prototype roots: an entry whose root shape died goes; the others are
    // re-keyed by the prototype's new index.
    PrototypeRoots& roots = heap.prototype_roots;
    std::unordered_map<uint64_t, uint32_t> fresh;
    fresh.reserve(roots.map.size());
    for (const auto& [key, shape] : roots.map) {
        uint32_t moved = heap_bits::shift_weak_shape_handle(maps.kinds[KindShape], shape);
        if (moved == 0) continue;
        Value prototype = root_map_prototype(key);
        maps.sweep_value(prototype);
        fresh.emplace(root_map_key(prototype), moved);
    }
    roots.map = std::move(fresh);
    roots.clear_recent();
    heap.transition_cache = TransitionCache{};
    // The lookup caches' key table: a key whose chain died goes (the key
    // itself was kept this time and may go at the next collection); live
    // chains keep their handles; keys that moved are hashed again.
    Table<KeyEntry>& by_key = heap.lookup_caches.by_key;
    bool rehash = false;
    by_key.for_each_mut([&](KeyEntry& e) {
        if (!maps.cache_marks.is_live(e.value)) {
            rehash = true;
            e.value = 0;
        }
        rehash |= sweep_entry_key(e, maps);
    });
    if (rehash) {
        std::vector<KeyEntry> entries;
        entries.reserve(by_key.item_count());
        by_key.for_each([&](const KeyEntry& e) {
            if (e.value != 0) entries.push_back(e);
        });
        rebuild_key_table(heap, by_key, entries);
    }
    // Key lists are renumbered: their position indexes go.
    heap.elements.forget_key_indexes();
}

}  // namespace korva::heap_gc
