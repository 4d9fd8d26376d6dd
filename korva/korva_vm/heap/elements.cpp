/*
 * Stores element values and property-key lists in one slot store per capacity class, and keeps the
 * attributes of non-default slots in side maps. A class and a 1-based index name a storage; the
 * inline layout packs N slots per storage into one column, the boxed layout gives each storage its
 * own vector. Outgrowing a class copies the slots into another class's store and leaves the old
 * storage in place. Slot reservations that fail come back as AllocError, while a broken handle
 * panics. Long key lists also get a lookup index, which has to follow each deletion or move of
 * keys.
 */
#include "korva/korva_vm/heap/elements.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "korva/korva_vm/base/hashing.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Indexed by the numeric class value. The two empty classes come first, which is why stored
// classes begin at value 2; the order must follow ElementArrayKey.
constexpr std::string_view kNames[13] = {
    "Empty", "EmptyIntrinsic", "E1", "E2", "E3", "E4", "E6", "E8", "E10", "E12", "E16", "E24",
    "E32"};

constexpr const char* kNoStorage = "Invalid ElementsVector: No item at index";
constexpr const char* kNoKeyList = "Invalid PropertyKeyIndex: No item at index";
constexpr const char* kUnreachable = "internal error: entered unreachable code";

// Size and alignment are zero because no allocation was tried: the index or slot count itself
// would not fit.
AllocError overflow_error() {
    return AllocError{0, 0, true};
}

// A descriptor map the allocator refused.
AllocError descriptors_refused() {
    return AllocError{sizeof(ElementDescriptors), alignof(ElementDescriptors), false};
}

// Room for one more entry of an outer vector: max(4, 2 x capacity).
template <class V>
AllocResult<> reserve_one_more(V& v) {
    if (v.size() < v.capacity()) return {};
    // Doubling keeps repeated pushes cheap: a full vector of 4 asks for 8, an unallocated one for
    // 4. The minimum of size + 1 is passed separately from this preferred size.
    return reserve_total(v, uint64_t(v.size()) + 1,
                         std::max<uint64_t>(4, uint64_t(v.capacity()) * 2));
}

// A vector holding copies of `source`: no memory for none, else room for 4
// doubled as needed.
template <class T>
AllocResult<SlotVector<T>> boxed_copy(std::span<const T> source, uint64_t extra_fill,
                                      const T& fill) {
    SlotVector<T> out;
    uint64_t total = source.size() + extra_fill;
    // An empty box owns no memory, so it cannot be refused.
    if (total == 0) return out;
    // Five values give a room of 8, and nine give 16. The box's size stays at the number of values
    // plus fill; only its capacity is rounded up.
    uint64_t room = 4;
    while (room < total) room *= 2;
    if (auto r = reserve_total(out, total, room); !r) return std::unexpected(r.error());
    out.assign(source.begin(), source.end());
    out.insert(out.end(), size_t(extra_fill), fill);
    return out;
}

// Appends one storage of N slots to an inline column: copies of `source`
// then `fill`. Answers the new storage index.
template <class T>
AllocResult<uint32_t> inline_append(SlotStore<T>& s, std::span<const T> source, const T& fill) {
    // The source may not be longer than N, since the padding below is an unsigned difference. It
    // also may not lie in this same column, because the reserve can move the column's memory.
    uint64_t length = s.column.size();
    uint64_t needed = length + s.n;
    // The whole column, not just one storage, is limited to 2^32 - 1 slots, so slot positions and
    // storage indexes fit 32 bits.
    if (needed > UINT32_MAX) return std::unexpected(overflow_error());
    uint64_t preferred = std::max<uint64_t>({needed, uint64_t(s.column.capacity()) * 2, 4});
    if (auto r = reserve_total(s.column, needed, preferred); !r) return std::unexpected(r.error());
    // The room is reserved: these appends never reallocate.
    s.column.append(source);
    s.column.append(size_t(s.n - source.size()), fill);
    // The column holds whole storages only, so size / N is the 1-based index of the one just
    // added. With N = 4 and 8 slots before, the column now has 12 and the answer is 3.
    uint32_t index = uint32_t(s.column.size() / s.n);
    if (index == 0) panic("assertion failed: !self.is_empty()");
    return index;
}

// Takes ownership of the finished box and answers its 1-based index. Room is reserved before the
// push, so a refusal leaves the store as it was.
template <class T>
AllocResult<uint32_t> boxed_append(SlotStore<T>& s, SlotVector<T> item) {
    if (auto r = reserve_one_more(s.boxes); !r) return std::unexpected(r.error());
    s.boxes.push_back(std::move(item));
    uint32_t index = uint32_t(s.boxes.size());
    if (index == 0) panic("assertion failed: !self.is_empty()");
    return index;
}

// Slots `a` followed by slots `b` as one storage of `s`, padded with `fill`
// in the inline layout.
template <class T>
AllocResult<uint32_t> append_two_runs(SlotStore<T>& s, std::span<const T> a, std::span<const T> b,
                                      const T& fill) {
    // Neither run may point into the store being extended, since growing it could move them. Both
    // callers pass runs from another class.
    if (s.boxed()) {
        SlotVector<T> item;
        uint64_t total = a.size() + b.size();
        // Two empty runs leave the box without memory. Otherwise the exact total is reserved,
        // without the rounding used for copied boxes.
        if (total) {
            if (auto r = reserve_total(item, total, total); !r) return std::unexpected(r.error());
            item.insert(item.end(), a.begin(), a.end());
            item.insert(item.end(), b.begin(), b.end());
        }
        return boxed_append(s, std::move(item));
    }
    uint64_t length = s.column.size();
    uint64_t needed = length + s.n;
    if (needed > UINT32_MAX) return std::unexpected(overflow_error());
    uint64_t preferred = std::max<uint64_t>({needed, uint64_t(s.column.capacity()) * 2, 4});
    if (auto r = reserve_total(s.column, needed, preferred); !r) return std::unexpected(r.error());
    s.column.append(a);
    s.column.append(b);
    // Padding fills exactly to the end of the new storage: runs of 3 and 2 slots with N = 6 leave
    // one filler. A run total above N would make this difference wrap, so callers check it first.
    s.column.append(size_t(needed - s.column.size()), fill);
    uint32_t index = uint32_t(s.column.size() / s.n);
    if (index == 0) panic("assertion failed: !self.is_empty()");
    return index;
}

}  // namespace

void ElementArrays::unstored_class_panic() {
    panic(kUnreachable);
}

// --- classes ---------------------------------------------------------------

std::string_view class_name(ElementArrayKey cls) {
    uint8_t c = uint8_t(cls);
    return c < 13 ? kNames[c] : std::string_view("?");
}

void elements_detail::class_past_range_panic() {
    panic(kUnreachable);
}

// This figure becomes N of both stores of the class and caps how far a box may be lengthened. For
// E32 it is fixed here at 2^31 and not taken from capacity().
uint64_t slots_per_storage(ElementArrayKey cls) {
    if (cls == ElementArrayKey::E32) return uint64_t(1) << 31;
    return capacity(cls);
}

// --- descriptors -----------------------------------------------------------

bool ElementDescriptor::eq(const ElementDescriptor& a, const ElementDescriptor& b) {
    if (a.code != b.code) return false;
    auto same_function = [](const Value& x, const Value& y) { return x.same_handle(y); };
    // The code decides which functions count: 12 to 15 compare the getter, 16 to 19 the setter,
    // and 20 to 23 both. Other codes carry no function to compare, so an equal code is enough.
    // Functions are equal when their handles are the same.
    if (a.code >= 12 && a.code < 20) {
        const Value& fa = a.code < 16 ? a.getter : a.setter;
        const Value& fb = b.code < 16 ? b.getter : b.setter;
        return same_function(fa, fb);
    }
    if (a.code >= 20 && a.code < 24)
        return same_function(a.getter, b.getter) && same_function(a.setter, b.setter);
    return true;
}

size_t SeededIndexHash::operator()(uint32_t index) const {
    // The seed is mixed in before the finisher, so two tables with different seeds spread the same
    // slots differently.
    return size_t(splitmix64_finish(uint64_t(index) ^ seed));
}

// Answers a pointer into the map and not a copy, or null when the slot has no recorded attributes.
// Up to eight entries are scanned in a list; larger maps look in the table.
const ElementDescriptor* ElementDescriptors::get(uint32_t slot) const {
    if (is_table_) {
        auto it = table_.find(slot);
        return it == table_.end() ? nullptr : &it->second;
    }
    for (const auto& [s, d] : list_)
        if (s == slot) return &d;
    return nullptr;
}

// Answers the descriptor that was replaced, or none when the slot is new. Replacing never changes
// the representation; only a new slot can turn the list into a table.
std::optional<ElementDescriptor> ElementDescriptors::insert(uint32_t slot,
                                                            const ElementDescriptor& d) {
    if (is_table_) {
        auto [it, inserted] = table_.try_emplace(slot, d);
        if (inserted) return std::nullopt;
        ElementDescriptor old = it->second;
        it->second = d;
        return old;
    }
    for (auto& [s, existing] : list_)
        if (s == slot) {
            ElementDescriptor old = existing;
            existing = d;
            return old;
        }
    if (list_.size() < 8) {
        list_.emplace_back(slot, d);
        return std::nullopt;
    }
    // A ninth distinct slot: the list becomes a table with a fresh seed.
    table_ = SlotMap<ElementDescriptor>(16, SeededIndexHash{random_u64()});
    // The list still answers lookups until the flag below is set, so a throw while the entries are
    // copied loses none of them.
    for (const auto& [s, existing] : list_) table_.emplace(s, existing);
    table_.emplace(slot, d);
    list_.clear();
    list_.shrink_to_fit();
    is_table_ = true;
    return std::nullopt;
}

// Answers the removed descriptor, or none if the slot had no entry. A table stays a table here
// even when it drops below nine entries.
std::optional<ElementDescriptor> ElementDescriptors::remove(uint32_t slot) {
    if (is_table_) {
        auto it = table_.find(slot);
        if (it == table_.end()) return std::nullopt;
        ElementDescriptor old = it->second;
        table_.erase(it);
        return old;
    }
    for (auto it = list_.begin(); it != list_.end(); ++it)
        if (it->first == slot) {
            ElementDescriptor old = it->second;
            list_.erase(it);
            return old;
        }
    return std::nullopt;
}

// --- the value store of one class ------------------------------------------

bool ElementArray::extend_descriptor_bits(uint32_t index) noexcept {
    try {
        // Storage indexes are 1-based, so index 64 still belongs to the first word and index 65
        // needs (65 - 1) / 64 + 1 = 2 words. The exception must be caught here because the method
        // is noexcept.
        bits.resize(size_t((index - 1) / 64) + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool ElementArray::prove_writable_slot(uint32_t index, uint32_t k) {
    // Codes 0 to 3 are the writable ones here; a higher code refuses the plain store. A storage
    // without a map, or a slot without an entry, counts as writable.
    if (const ElementDescriptors* d = find_descriptors(index))
        if (const ElementDescriptor* e = d->get(k); e && e->code > 3) return false;
    // The noted answer holds only while the attributes stay as they are, so the methods here that
    // attach, share or hand out descriptors clear this cache.
    write_cache.note(index, k);
    return true;
}

// Index 70 is bit 69, which is bit 5 of word 1. A word that does not exist yet means that no
// storage in its range shares a map, so reading never extends the bits.
bool ElementArray::shared_descriptors_bit(uint32_t index) const {
    uint32_t w = (index - 1) / 64;
    return w < bits.size() && (bits[w].shared >> ((index - 1) % 64) & 1);
}

// Despite the name no bit is set here: the method makes sure the word exists and answers it with
// the storage's mask, and the caller sets the bits. The pointer holds only until the bits are
// resized.
std::pair<DescriptorBits*, uint64_t> ElementArray::mark_has_descriptors(uint32_t index) {
    uint32_t w = (index - 1) / 64;
    if (w >= bits.size()) bits.resize(size_t(w) + 1);
    return {&bits[w], uint64_t(1) << ((index - 1) % 64)};
}

// Gives the storage its own copy of the map it shares, so that an edit does not reach the other
// storages sharing it. It does nothing for a storage that shares none.
void ElementArray::unshare_descriptors(uint32_t index) {
    uint32_t w = (index - 1) / 64;
    if (w >= bits.size()) return;
    uint64_t mask = uint64_t(1) << ((index - 1) % 64);
    if (!(bits[w].shared & mask)) return;
    const std::optional<ElementDescriptors>& map =
        (bits[w].second & mask) ? second_shared_descriptors : shared_descriptors;
    if (!map) panic("a storage shares the descriptors that are kept");
    // The copy first: when it is refused, the storage still shares the map.
    descriptors.insert_or_assign(index, *map);
    // The `has` bit stays set, because the storage still has descriptors, now in its own entry.
    // Only the two bits that led lookups to a shared map are cleared.
    bits[w].shared &= ~mask;
    bits[w].second &= ~mask;
}

void ElementArray::share_descriptors(uint32_t index, bool second) {
    if (!(second ? second_shared_descriptors : shared_descriptors))
        panic("a storage shares a map that is not there");
    // Slots already noted as writable may not be so under the shared map, so the notes must go
    // before the map takes effect.
    write_cache.clear();
    auto [word, mask] = mark_has_descriptors(index);
    // No entry is made in the per-storage table. Lookups test the shared bit first and then choose
    // between the two shared maps by the `second` bit.
    word->has |= mask;
    word->shared |= mask;
    if (second) word->second |= mask;
}

// This is more than a query: a shared map is first copied into the storage's own entry, so callers
// may edit the entry afterwards. The copy can throw bad_alloc. It answers false when the `has` bit
// is set but no map exists.
bool ElementArray::has_own_descriptors(uint32_t index) {
    unshare_descriptors(index);
    return descriptors.count(index) != 0;
}

// The read-only lookup, which leaves sharing as it is. The result may be a map that many storages
// use, so edits must go through the unsharing path instead.
const ElementDescriptors* ElementArray::find_descriptors(uint32_t index) const {
    if (shared_descriptors_bit(index)) {
        const uint32_t w = (index - 1) / 64;
        const std::optional<ElementDescriptors>& map = (bits[w].second >> ((index - 1) % 64) & 1)
                                                           ? second_shared_descriptors
                                                           : shared_descriptors;
        return map ? &*map : nullptr;
    }
    auto it = descriptors.find(index);
    return it == descriptors.end() ? nullptr : &it->second;
}

void ElementArray::insert_descriptors(uint32_t index, ElementDescriptors d) {
    write_cache.clear();
    // The copy made here is replaced at once, but the step also clears the shared bit. With that
    // bit left set, lookups would keep answering the shared map and ignore the new one.
    unshare_descriptors(index);
    auto [word, mask] = mark_has_descriptors(index);
    // Should the insertion below throw, a set bit without an entry is harmless to readers: the
    // lookup finds no map and they treat the slots as having no recorded attributes.
    word->has |= mask;
    descriptors.insert_or_assign(index, std::move(d));
}

ElementDescriptors& DescriptorEntry::attach(ElementDescriptors d) {
    // Only a vacant entry may attach, as otherwise a map already in use would be overwritten. Use
    // insert on the existing map instead.
    if (map) panic(kUnreachable);
    array->insert_descriptors(index, std::move(d));
    // The map is looked up again because the insertion moves it into the table; the entry must
    // point at the stored one and not at the argument.
    map = &array->descriptors.find(index)->second;
    return *map;
}

void DescriptorEntry::remove() {
    if (!map) panic(kUnreachable);
    array->remove_descriptors(index);
    // The pointer would dangle after the removal. Clearing it also makes the entry vacant, so a
    // later attach is valid.
    map = nullptr;
}

// --- ElementArrays -----------------------------------------------------------

ElementArrays::ElementArrays() {
    for (uint32_t i = 0; i < kStoredClassCount; ++i) {
        // The first two class values are the empty classes, which have no store, so row 0 belongs
        // to class value 2.
        ElementArrayKey cls = ElementArrayKey(i + 2);
        uint64_t n = slots_per_storage(cls);
        uint8_t layout = is_boxed_class(cls) ? 1 : 0;
        values_[i].slots.n = n;
        values_[i].slots.layout = layout;
        // Each class's descriptor table gets a seed of its own. The key stores need only their
        // size and layout, since keys carry no descriptors here.
        values_[i].descriptors = SlotMap<ElementDescriptors>(0, SeededIndexHash{random_u64()});
        keys_[i].slots.n = n;
        keys_[i].slots.layout = layout;
    }
}

// The span is a writable view of the first `len` slots inside the store, so a push into the same
// class can leave it dangling. Empty classes answer an empty span whatever their index.
std::span<Value> ElementArrays::get(const ElementsVector& v) {
    if (is_empty_class(v.cls)) return {};
    Value* base;
    size_t room;
    if (!values(v.cls).slots.locate(v.index, base, room)) panic(kNoStorage);
    if (v.len > room) panic("range end index out of range for slice");
    return {base, v.len};
}

void ElementArrays::missing_key_list_panic() {
    panic(kNoKeyList);
}

void ElementArrays::short_key_list_panic() {
    panic("range end index out of range for slice");
}

std::optional<ElementDescriptor> ElementArrays::slot_descriptor(const ElementsVector& v,
                                                                uint32_t slot) {
    if (is_empty_class(v.cls)) return std::nullopt;
    ElementArray& a = values(v.cls);
    // The bit is tested first so that storages without attributes, the plain case, skip the map
    // lookup. None therefore means that no special attributes are recorded, not that the slot is a
    // hole.
    if (!a.has_descriptors_bit(v.index)) return std::nullopt;
    const ElementDescriptors* d = a.find_descriptors(v.index);
    if (!d) return std::nullopt;
    const ElementDescriptor* e = d->get(slot);
    if (!e) return std::nullopt;
    return *e;
}

StorageAccess ElementArrays::values_with_descriptor_entry(ElementArrayKey cls, uint32_t index,
                                                          uint32_t len) {
    ElementArray& a = values(cls);
    Value* base;
    size_t room;
    if (!a.slots.locate(index, base, room)) panic(kNoStorage);
    if (len > room) panic("range end index out of range for slice");
    // The caller can change attributes through the entry it receives, after which earlier writable
    // notes could be wrong.
    a.write_cache.clear();
    // The first span covers the slots in use, the second the storage's whole room. The entry
    // starts vacant and gets a map only if the storage has one.
    StorageAccess out{{base, len}, {base, size_t(room)}, DescriptorEntry{&a, index, nullptr}};
    // Asking for own descriptors unshares them, so the pointer handed out never leads into a map
    // that other storages read.
    if (a.has_descriptors_bit(index) && a.has_own_descriptors(index)) {
        auto it = a.descriptors.find(index);
        if (it == a.descriptors.end())
            panic("internal error: entered unreachable code: the storage was found there");
        out.entry.map = &it->second;
    }
    return out;
}

StorageAccess ElementArrays::get_descriptors(const ElementsVector& v) {
    if (is_empty_class(v.cls)) panic(kUnreachable);
    return values_with_descriptor_entry(v.cls, v.index, v.len);
}

// The short path for overwriting an element that is already there. False changes nothing and
// leaves the caller to take the general path; true means the value was stored.
bool ElementArrays::try_set_existing(const ElementsVector& v, uint32_t k, Value value) {
    if (is_empty_class(v.cls)) return false;
    ElementArray& a = values(v.cls);
    Value* base;
    size_t room;
    if (!a.slots.locate(v.index, base, room)) panic(kNoStorage);
    if (v.len > room) panic("range end index out of range for slice");
    if (k >= v.len) return false;
    // Filling a hole would create an element instead of updating one, so it is left to the caller.
    if (base[k].is_empty()) return false;
    // Attributes are consulted only when the storage has some. The check may be answered from the
    // write cache, which is why descriptor changes have to clear it.
    if (a.has_descriptors_bit(v.index) && !a.writable_slot(v.index, k)) return false;
    base[k] = value;
    return true;
}

AllocResult<uint32_t> ElementArrays::push_values(ElementArrayKey cls, std::span<const Value> source,
                                                 std::optional<ElementDescriptors> descriptors) {
    ElementArray& a = values(cls);
    if (cls != ElementArrayKey::E32 && source.size() > a.slots.n)
        panic("assertion failed: source.len() <= N");
    if (descriptors) {
        // Room for the map is made before any slot is pushed, so a refusal at this point leaves no
        // new storage behind.
        try {
            // Room for one more map, grown geometrically: a reserve of
            // exactly one more would rehash the table on every push.
            const size_t wanted = a.descriptors.size() + 1;
            if (float(wanted) >
                float(a.descriptors.bucket_count()) * a.descriptors.max_load_factor())
                a.descriptors.reserve(2 * wanted);
        } catch (const std::bad_alloc&) {
            return std::unexpected(descriptors_refused());
        }
    }
    AllocResult<uint32_t> index;
    if (a.slots.boxed()) {
        KORVA_TRY(item, boxed_copy<Value>(source, 0, Value::empty()));
        index = boxed_append(a.slots, std::move(*item));
    } else {
        index = inline_append<Value>(a.slots, source, Value::empty());
    }
    // Without a storage index there is nothing to attach the descriptors to, so the error goes
    // back first.
    if (!index) return index;
    if (descriptors) {
        try {
            // Node and bit memory can still be refused after the reserve. In that case the pushed
            // storage stays in the store, but its index is not answered.
            a.insert_descriptors(*index, std::move(*descriptors));
        } catch (const std::bad_alloc&) {
            return std::unexpected(descriptors_refused());
        }
    }
    return index;
}

AllocResult<uint32_t> ElementArrays::allocate_with_capacity(
    ElementArrayKey cls, std::span<const Value> source,
    std::optional<ElementDescriptors> descriptors) {
    if (is_empty_class(cls)) {
        if (!source.empty() || descriptors)
            panic("assertion failed: source.is_empty() && descriptors.is_none()");
        // Empty classes own no slots; index 1 is a fixed placeholder that keeps the handle
        // nonzero.
        return 1u;
    }
    return push_values(cls, source, std::move(descriptors));
}

AllocResult<uint32_t> ElementArrays::push_plain_general(ElementArrayKey cls,
                                                        std::span<const Value> source) {
    if (is_empty_class(cls)) panic("assertion failed: a plain storage of an empty class");
    SlotStore<Value>& s = values(cls).slots;
    // Boxed classes have no column to fill in place, so they take the general push without
    // descriptors.
    if (s.boxed()) return push_values(cls, source, std::nullopt);
    if (source.size() > s.n) panic("assertion failed: source.len() <= N");
    // Within the column's room the slots are filled in place; the rest
    // takes the general append, which grows the column.
    const size_t length = s.column.size();
    // The slot limit is tested here too, so a column with spare capacity still cannot pass 2^32 -
    // 1 slots. The general append then reports the overflow.
    if (!s.column.fits(size_t(s.n)) || length + s.n > UINT32_MAX)
        return inline_append<Value>(s, source, Value::empty());
    s.column.append_in_room(source, size_t(s.n), Value::empty());
    return uint32_t(s.column.size() / s.n);
}

// Makes room for `new_len` slots but leaves `len` alone; the caller raises it. The index and class
// of `v` may change, so spans taken earlier no longer describe it.
AllocResult<> ElementArrays::grow(ElementsVector& v, uint32_t new_len) {
    if (new_len > capacity(v.cls)) {
        ElementArrayKey target = smallest_class(new_len);
        if (target == v.cls) panic("assertion failed: the new class differs from the old one");
        // The old storage lies in another class's store, which the push
        // does not touch: its slots are read in place.
        std::span<const Value> copy;
        std::optional<ElementDescriptors> descriptors;
        if (!is_empty_class(v.cls)) {
            // Only the slots below `len` are copied. The new storage pads the rest with empty
            // values.
            copy = get(v);
            ElementArray& a = values(v.cls);
            if (a.has_descriptors_bit(v.index)) {
                if (const ElementDescriptors* d = a.find_descriptors(v.index)) {
                    try {
                        // The map is copied rather than moved, because the old storage is left
                        // intact and the map may be a shared one. Slot numbers do not change, so
                        // the copy fits the new storage as it is.
                        descriptors = *d;
                    } catch (const std::bad_alloc&) {
                        return std::unexpected(descriptors_refused());
                    }
                }
            }
        }
        // Plain slots take the column's room directly, as a new storage does.
        KORVA_TRY(index, descriptors ? push_values(target, copy, std::move(descriptors))
                                     : push_plain(target, copy));
        // The handle changes only after the push succeeded, so a refused copy leaves `v` on its
        // old storage.
        v.index = *index;
        v.cls = target;
    }
    // A boxed storage may hold fewer slots than its class allows, so it may need lengthening even
    // without a change of class. If this is refused after a move, `v` already names the new
    // storage, with its elements copied.
    return reserve_item_length(v.cls, v.index, new_len);
}

AllocResult<> ElementArrays::grow_for_push(ElementsVector& v, Value value,
                                           const ElementDescriptor& descriptor) {
    const uint32_t n = v.len;
    // Past this check n + 1 cannot wrap to zero.
    if (n == UINT32_MAX)
        panic("assertion failed: an element vector of 2^32 - 1 slots takes no more");
    // All steps work on a copy of the handle, so an error return leaves the caller's vector with
    // its old length, class and index.
    ElementsVector grown = v;
    if (auto r = grow(grown, n + 1); !r) return r;
    if (is_empty_class(grown.cls)) panic(kUnreachable);
    // The length is raised before the descriptor and the value are written, because the span
    // handed out by get ends at `len` and slot n would lie outside it.
    grown.len = n + 1;
    // A default slot of a storage without attributes records nothing.
    if (descriptor.code != kDefaultDescriptorCode ||
        values(grown.cls).has_descriptors_bit(grown.index))
        if (auto r = set_slot_descriptor(grown, n, descriptor); !r) return r;
    get(grown)[n] = value;
    // Published last: the caller sees the longer vector only once its attributes and value are
    // both in place.
    v = grown;
    return {};
}

AllocResult<> ElementArrays::set_slot_descriptor(const ElementsVector& v, uint32_t slot,
                                                 const ElementDescriptor& descriptor) {
    // Fetching the entry also unshares the map and clears the write cache, so the edits below
    // affect this storage alone.
    DescriptorEntry entry = get_descriptors(v).entry;
    // Default attributes are represented by the absence of an entry. Setting them on a slot
    // therefore means removing what was recorded.
    if (descriptor.code == kDefaultDescriptorCode) {
        if (!entry.occupied()) return {};
        entry.map->remove(slot);
        // A map that became empty is dropped, so the storage no longer pays for descriptor
        // lookups.
        if (entry.map->empty()) entry.remove();
        return {};
    }
    try {
        if (entry.occupied()) {
            entry.map->insert(slot, descriptor);
            return {};
        }
        // The map is filled before it is attached, so a throw during the insert leaves the entry
        // vacant.
        ElementDescriptors fresh;
        fresh.insert(slot, descriptor);
        entry.attach(std::move(fresh));
    } catch (const std::bad_alloc&) {
        return std::unexpected(descriptors_refused());
    }
    return {};
}

AllocResult<> ElementArrays::reserve_item_length(ElementArrayKey cls, uint32_t index,
                                                 uint32_t new_len) {
    // Inline storages have all N slots from the start; only boxes can be too short.
    if (!is_boxed_class(cls)) return {};
    SlotStore<Value>& s = values(cls).slots;
    if (!s.boxed()) return {};
    if (index == 0 || index > s.boxes.size()) panic("Invalid storage index");
    SlotVector<Value>& item = s.boxes[index - 1];
    // The target is capped at N and never shortens the box. With 5 slots, capacity 8 and a
    // `new_len` of 9, room for 16 is requested and the box is resized to 9, adding four empty
    // slots. The storage index stays the same, but the box's memory may move.
    uint64_t target = std::min<uint64_t>(new_len, s.n);
    if (target <= item.size()) return {};
    if (auto r =
            reserve_total(item, target, std::max<uint64_t>(target, uint64_t(item.capacity()) * 2));
        !r)
        return r;
    item.resize(size_t(target), Value::empty());
    return {};
}

// Copies the slots into a new storage of the same class, including those past `len`. Descriptors
// are not copied here, and an empty class needs no copy at all.
AllocResult<ValuesReference> ElementArrays::clone_item(const ValuesReference& source) {
    ValuesReference out{source.len, 1, source.cls, 1};
    if (is_empty_class(source.cls)) return out;
    SlotStore<Value>& s = values(source.cls).slots;
    Value* base;
    size_t room;
    if (!s.locate(source.index, base, room)) panic("Invalid storage index");
    std::span<const Value> source_slots(base, size_t(room));
    AllocResult<uint32_t> index;
    if (s.boxed()) {
        KORVA_TRY(copy, boxed_copy<Value>(source_slots, 0, Value::empty()));
        index = boxed_append(s, std::move(*copy));
    } else {
        // The source lies in the very column that is about to grow, and growing can move it. The
        // temporary copy keeps the values readable; the boxed branch likewise copies before it
        // pushes.
        std::vector<Value> copy(source_slots.begin(), source_slots.end());
        index = inline_append<Value>(s, copy, Value::empty());
    }
    KORVA_RETURN_IF_ERROR(index);
    out.index = *index;
    return out;
}

// --- key lists ---------------------------------------------------------------

AllocResult<uint32_t> ElementArrays::push_keys(ElementArrayKey cls,
                                               std::span<const PropertyKey> source) {
    SlotStore<PropertyKey>& s = keys(cls).slots;
    // Only the boxed layout can take an E32 list; with inline slots the request is answered as an
    // overflow. The other classes must fit in N, and unused inline slots become vacant keys.
    if (cls == ElementArrayKey::E32) {
        if (!s.boxed()) return std::unexpected(overflow_error());
    } else if (source.size() > s.n) {
        panic("assertion failed: source.len() <= N");
    }
    if (s.boxed()) {
        KORVA_TRY(item, boxed_copy<PropertyKey>(source, 0, vacant_key()));
        return boxed_append(s, std::move(*item));
    }
    return inline_append<PropertyKey>(s, source, vacant_key());
}

AllocResult<uint32_t> ElementArrays::copy_key_prefix(ElementArrayKey cls, uint32_t p,
                                                     uint32_t len) {
    // Both `p` and the answer are 0-based positions, unlike the 1-based indexes elsewhere; callers
    // convert by subtracting and adding 1. The source list is not changed.
    SlotStore<PropertyKey>& s = keys(cls).slots;
    if (len > s.n) panic("assertion failed: len <= N");
    if (s.boxed()) {
        if (p >= s.boxes.size()) panic("Invalid storage index");
        const SlotVector<PropertyKey>& src = s.boxes[p];
        uint64_t f = src.size();
        uint64_t copied = std::min<uint64_t>(f, len);
        std::span<const PropertyKey> prefix(src.data(), size_t(copied));
        // The new box is as long as the source box: 10 slots with a `len` of 7 give 7 copied keys
        // and 3 vacant ones. The copy is complete before the outer vector can grow and move its
        // boxes.
        KORVA_TRY(item, boxed_copy<PropertyKey>(prefix, f - copied, vacant_key()));
        // The number of boxes before the push is the 0-based position of the new one.
        uint32_t before = uint32_t(s.boxes.size());
        if (auto r = boxed_append(s, std::move(*item)); !r) return std::unexpected(r.error());
        return before;
    }
    uint64_t start = uint64_t(p) * s.n;
    // The source must be a whole storage inside the column: position 2 with N = 4 starts at slot 8
    // and needs at least 12 slots.
    if (start + s.n > UINT32_MAX || start + s.n > s.column.size()) panic("Invalid storage index");
    uint64_t length = s.column.size();
    uint64_t needed = length + s.n;
    if (auto r = reserve_total(s.column, needed,
                               std::max<uint64_t>(needed, uint64_t(s.column.capacity()) * 2));
        !r)
        return std::unexpected(r.error());
    // The column did not move past this point unless reserved above; copy by index.
    for (uint32_t k = 0; k < len; ++k) s.column.push_back(s.column[size_t(start + k)]);
    // Keys past the prefix are not carried over. Their slots become vacant, which also completes
    // the storage to N slots.
    s.column.append(size_t(s.n - len), vacant_key());
    return uint32_t(length / s.n);
}

AllocResult<> ElementArrays::ensure_key_storage(ElementArrayKey cls, uint32_t position,
                                                uint32_t len) {
    if (!is_boxed_class(cls)) return {};
    SlotStore<PropertyKey>& s = keys(cls).slots;
    if (!s.boxed()) return {};
    // Takes a 0-based position, where the matching method for values takes a 1-based index. New
    // slots are filled with vacant keys and the list is never shortened.
    if (position >= s.boxes.size()) panic("Invalid storage index");
    SlotVector<PropertyKey>& list = s.boxes[position];
    uint64_t target = std::min<uint64_t>(len, s.n);
    if (target <= list.size()) return {};
    if (auto r =
            reserve_total(list, target, std::max<uint64_t>(target, uint64_t(list.capacity()) * 2));
        !r)
        return r;
    list.resize(size_t(target), vacant_key());
    return {};
}

AllocResult<KeyList> ElementArrays::allocate_keys_with_capacity(uint32_t new_len,
                                                                ElementArrayKey src_cls,
                                                                uint32_t src_index,
                                                                uint32_t count) {
    // Always produces a separate list, so holders of the source keep theirs. The class relation
    // picks the path: the same class copies within one store, while a larger or smaller one reads
    // the source in place from another store.
    ElementArrayKey target = smallest_class(new_len);
    if (is_empty_class(target)) return KeyList{target, 1};
    uint32_t index;
    if (target == src_cls) {
        KORVA_TRY(r, copy_key_prefix(target, src_index - 1, count));
        index = *r + 1;
    } else if (uint8_t(target) > uint8_t(src_cls)) {
        KORVA_TRY(r, copy_keys_into_class(target, src_cls, src_index, count));
        index = *r;
    } else {
        // A smaller class: another store, so the source is read in place.
        KORVA_TRY(r, push_keys(target, get_keys(src_cls, src_index, count)));
        index = *r;
    }
    if (index == 0) panic("assertion failed: !self.is_empty()");
    // The copy may have left a box shorter than `new_len`, since only existing slots were copied.
    // Lengthening it now lets callers write new keys up to that length.
    if (auto r = ensure_key_storage(target, index - 1, new_len); !r)
        return std::unexpected(r.error());
    return KeyList{target, index};
}

AllocResult<uint32_t> ElementArrays::copy_keys_into_class(ElementArrayKey target,
                                                          ElementArrayKey src_cls,
                                                          uint32_t src_index, uint32_t count) {
    if (is_empty_class(target) || uint8_t(target) <= uint8_t(src_cls)) panic(kUnreachable);
    // An empty source has no storage to read, so its `count` slots are supplied as vacant keys.
    if (is_empty_class(src_cls)) {
        std::vector<PropertyKey> vacant(count, vacant_key());
        return push_keys(target, vacant);
    }
    return push_keys(target, get_keys(src_cls, src_index, count));  // another store: read in place
}

// --- removal of one entry ----------------------------------------------------

AllocResult<KeyList> ElementArrays::copy_keys_without(ElementArrayKey src, uint32_t index,
                                                      uint32_t len, uint32_t r) {
    // Taking the only key out leaves nothing to store, so the answer is the empty class with its
    // fixed index 1.
    if (len < 2) return KeyList{ElementArrayKey::Empty, 1};
    ElementArrayKey target = smallest_class(len - 1);
    if (target == src) {
        // The list is copied first and the gap closed in the copy, since the source may still be
        // in use. The copy is made with all `len` keys, including the one to be removed.
        KORVA_TRY(p, copy_key_prefix(src, index - 1, len));
        uint32_t fresh = *p + 1;
        std::span<PropertyKey> slots = key_slots(src, fresh);
        if (r >= len) panic("assertion failed: removal_index < source_length");
        // Moving left over an overlapping range works because std::copy goes forward. Removing
        // position 1 from a, b, c, d gives a, c, d, d, and the next step makes the last slot
        // vacant.
        std::copy(slots.begin() + r + 1, slots.begin() + len, slots.begin() + r);
        slots[len - 1] = vacant_key();
        return KeyList{src, fresh};
    }
    std::span<const PropertyKey> keys_in = get_keys(src, index, len);
    if (r >= len) panic("assertion failed: removal_index < source_length");
    if (len - 1 > slots_per_storage(target)) panic("assertion failed: target_length <= N");
    // The target class is smaller, another store: the source is read in place.
    KORVA_TRY(fresh, append_two_runs<PropertyKey>(keys(target).slots, keys_in.first(r),
                                                  keys_in.subspan(r + 1), vacant_key()));
    return KeyList{target, *fresh};
}

namespace {

// The descriptors of storage `index` of `a` as a map of its own, each slot
// numbered as `moved` answers (none: dropped); none when the storage has no
// descriptors. The storage is unshared first; a refused allocation leaves
// both as they were.
template <class Moved>
AllocResult<std::optional<ElementDescriptors>> renumbered_descriptors(ElementArray& a,
                                                                      uint32_t index,
                                                                      Moved&& moved) {
    if (!a.has_descriptors_bit(index)) return std::nullopt;
    try {
        // None also covers a set bit without a map. If every recorded slot is dropped, by
        // contrast, the answer is an empty map and not none.
        if (!a.has_own_descriptors(index)) return std::nullopt;
        const ElementDescriptors& old_map = a.descriptors.find(index)->second;
        std::optional<ElementDescriptors> renumbered{std::in_place};
        renumbered->reserve(old_map.size());
        old_map.for_each([&](uint32_t s, const ElementDescriptor& d) {
            if (std::optional<uint32_t> to = moved(s)) renumbered->insert(*to, d);
        });
        return renumbered;
    } catch (const std::bad_alloc&) {
        return std::unexpected(descriptors_refused());
    }
}

}  // namespace

AllocResult<std::optional<ElementDescriptors>> ElementArrays::descriptors_without(
    ElementArrayKey cls, uint32_t index, uint32_t r) {
    if (is_empty_class(cls)) return std::nullopt;
    return renumbered_descriptors(values(cls), index, [r](uint32_t s) -> std::optional<uint32_t> {
        if (s == r) return std::nullopt;
        // Slots behind the removed one move down by one. With r = 2, slots 0 and 1 keep their
        // numbers, slot 2 loses its descriptor and slot 5 becomes 4.
        return s < r ? s : s - 1;
    });
}

AllocResult<std::optional<ElementDescriptors>> ElementArrays::descriptors_without_vacancies(
    ElementArrayKey cls, uint32_t index, std::span<const PropertyKey> keys) {
    if (is_empty_class(cls)) return std::nullopt;
    // The slot each kept key moves to.
    std::vector<uint32_t> moved_to;
    try {
        moved_to.resize(keys.size());
    } catch (const std::bad_alloc&) {
        return std::unexpected(descriptors_refused());
    }
    uint32_t kept = 0;
    for (uint32_t s = 0; s < keys.size(); ++s) {
        // Each slot gets the number of kept keys before it. For a, vacant, b, vacant, c the table
        // is 0, 1, 1, 2, 2, so a, b and c move to 0, 1 and 2.
        moved_to[s] = kept;
        if (!is_vacant_key(keys[s])) ++kept;
    }
    return renumbered_descriptors(values(cls), index, [&](uint32_t s) -> std::optional<uint32_t> {
        // Vacant slots have a number in the table too, but it belongs to the next kept key, so
        // their descriptors must be dropped here. Slots past the key list are dropped as well.
        if (s >= keys.size() || is_vacant_key(keys[s])) return std::nullopt;
        return moved_to[s];
    });
}

AllocResult<uint32_t> ElementArrays::move_values_without(ElementArrayKey src, uint32_t index,
                                                         ElementArrayKey target, uint32_t len,
                                                         uint32_t r) {
    if (is_empty_class(target)) return 1u;
    // Serves only a change of class: the source is read in place while the target store grows,
    // which would not hold within one store.
    if (target == src) panic("Should not request realloc with same capacity");
    if (len == 0) panic("attempt to subtract with overflow");
    if (r >= len) panic("assertion failed: removal_index < source_length");
    if (len - 1 > slots_per_storage(target)) panic("assertion failed: target_length <= N");
    // The renumbered map is built before any slots are pushed, so a refusal here adds no storage.
    // The source's descriptors may have been unshared by then, but their content is unchanged.
    KORVA_TRY(renumbered, descriptors_without(src, index, r));
    std::span<const Value> source = get(ElementsVector{len, index, src, 0});
    KORVA_TRY(fresh, append_two_runs<Value>(values(target).slots, source.first(r),
                                            source.subspan(r + 1), Value::empty()));
    if (*renumbered) {
        // Refused, the new storage is left to the collector: nothing holds it.
        try {
            values(target).insert_descriptors(*fresh, std::move(**renumbered));
        } catch (const std::bad_alloc&) {
            return std::unexpected(descriptors_refused());
        }
    }
    return *fresh;
}

// --- key search ----------------------------------------------------------------

namespace {

// Lists with fewer keys than this are scanned directly and never get an index.
constexpr uint32_t kScannedKeyLists = 32;

// The identity of a key in 64 bits: the tag with the inline payload or the
// heap index, so that equal identities are equal keys.
uint64_t key_identity(const PropertyKey& k) {
    uint64_t low = (k.tag() == Tag::SmallString || k.tag() == Tag::Integer) ? k.value.payload()
                                                                            : k.value.heap_index();
    return uint64_t(uint8_t(k.tag())) << 56 | low;
}

uint64_t list_identity(ElementArrayKey cls, uint32_t index) {
    // The same index occurs in every class's store, so the class goes above the 32 index bits to
    // keep the lists apart.
    return uint64_t(uint8_t(cls)) << 32 | index;
}

}  // namespace

// Answers the slot of `key` within the given span, or none. For long lists the index belongs to
// the storage and not to the span, so spans of different lengths over one list share it.
std::optional<uint32_t> ElementArrays::find_key(ElementArrayKey cls, uint32_t index,
                                                std::span<const PropertyKey> keys,
                                                PropertyKey key) {
    if (keys.size() < kScannedKeyLists) {
        // Key equality as one masked compare of the words: heap kinds
        // compare their tag and index (bytes 1..3 carry nothing of the key),
        // inline kinds all eight bytes.
        const uint64_t mask =
            PropertyKey::keyed_by_index(key.value.byte(0)) ? 0xFFFFFFFF000000FFull : ~uint64_t(0);
        // The wanted key is masked like the list's words, so bytes left out of the comparison
        // cannot cause a mismatch. The tag byte stays in the mask, so keys of different kinds
        // never match.
        const uint64_t wanted = key.value.word & mask;
        const PropertyKey* k = keys.data();
        const uint32_t n = uint32_t(keys.size());
        for (uint32_t i = 0; i < n; ++i)
            if ((k[i].value.word & mask) == wanted) return i;
        return std::nullopt;
    }
    KeyPositions& index_of = key_indexes_[list_identity(cls, index)];
    // While the index lives, slots below a shape's key count change only
    // by a deletion that leaves them vacant (`unindex_key`); moving keys
    // forgets it. So indexing only grows.
    if (index_of.covered < keys.size()) {
        // An entry that covers nothing has not been charged yet, so its whole size counts as new.
        // Later extensions charge only the difference.
        const uint64_t before = index_of.covered == 0 ? 0 : index_bytes(index_of);
        // Indexing resumes where the last call stopped. Vacant slots count as covered without an
        // entry, and for a repeated key the first position is kept.
        for (; index_of.covered < keys.size(); ++index_of.covered)
            if (!is_vacant_key(keys[index_of.covered]))
                index_of.positions.try_emplace(key_identity(keys[index_of.covered]),
                                               index_of.covered);
        key_index_bytes_ += index_bytes(index_of) - before;
    }
    auto it = index_of.positions.find(key_identity(key));
    // The index may reach further than this span. If it covers 40 slots and the caller passes 35
    // keys, a key found at 37 is not part of the caller's list.
    if (it == index_of.positions.end() || it->second >= keys.size()) return std::nullopt;
    return it->second;
}

// An estimate computed from the entry and bucket counts. Charges and refunds both use it, so they
// cancel out only if the formula is the same at both times.
uint64_t ElementArrays::index_bytes(const KeyPositions& index) {
    // One node per entry (the entry and the link to the next node), one
    // pointer per bucket, and the list's own entry in the outer map.
    constexpr uint64_t kEntry = sizeof(std::pair<const uint64_t, uint32_t>) + sizeof(void*);
    constexpr uint64_t kList = sizeof(std::pair<const uint64_t, KeyPositions>) + 2 * sizeof(void*);
    return kList + index.positions.size() * kEntry + index.positions.bucket_count() * sizeof(void*);
}

void ElementArrays::forget_key_index(ElementArrayKey cls, uint32_t index) {
    auto it = key_indexes_.find(list_identity(cls, index));
    if (it == key_indexes_.end()) return;
    // The refund must come before the erase, while the entry can still be measured. An entry that
    // covers nothing was never charged.
    if (it->second.covered != 0) key_index_bytes_ -= index_bytes(it->second);
    key_indexes_.erase(it);
}

// Called for a single deletion: `r` is the slot the key had, `len` the number of slots still
// counted afterwards. It spares the other entries, where forgetting the index would mean building
// it anew.
void ElementArrays::unindex_key(ElementArrayKey cls, uint32_t index, PropertyKey key, uint32_t r,
                                uint32_t len) {
    auto it = key_indexes_.find(list_identity(cls, index));
    if (it == key_indexes_.end()) return;
    KeyPositions& index_of = it->second;
    // Slots past the new count are vacant: keys added there are indexed
    // as they come.
    if (len == 0) return forget_key_index(cls, index);
    // Read before the coverage is lowered. With 40 covered slots, r = 39 and len = 39, testing
    // afterwards would compare 39 > 39 and leave the deleted key in the index.
    const bool indexed = index_of.covered > r;
    // Lowered coverage makes the next search index whatever is added past `len`. It stays above
    // zero here, since a zero `len` has already dropped the index, so the entry still counts as
    // charged.
    index_of.covered = std::min(index_of.covered, len);
    if (!indexed) return;
    const uint64_t before = index_bytes(index_of);
    index_of.positions.erase(key_identity(key));
    // Erasing can only lower the estimate, so the unsigned difference is the amount to refund.
    key_index_bytes_ -= before - index_bytes(index_of);
}

}  // namespace korva
