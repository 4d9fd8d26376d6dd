#pragma once
// Element storage: every variable-length run of slots of the heap (the
// property values of ordinary objects, array elements, the key lists of
// shapes) lives in `ElementArrays`, grouped by capacity class. A storage is
// named by (class, 1-based index); its length is kept by its owner. Value
// stores carry per-slot attributes (element descriptors) in side tables; key
// stores carry none. Nothing here runs script or collects garbage.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "korva/korva_meter/meter.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/base/vector_position.h"
#include "korva/korva_vm/value/property_key.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

// --- capacity classes ----------------------------------------------------

enum class ElementArrayKey : uint8_t {
    Empty = 0,
    EmptyIntrinsic = 1,
    E1 = 2,
    E2 = 3,
    E3 = 4,
    E4 = 5,
    E6 = 6,
    E8 = 7,
    E10 = 8,
    E12 = 9,
    E16 = 10,
    E24 = 11,
    E32 = 12,
};
// Caches use 13 for "no class".
inline constexpr uint8_t kNoElementClass = 13;
inline constexpr uint32_t kStoredClassCount = 11;  // E1 .. E32

namespace elements_detail {
inline constexpr uint32_t kCapacity[13] = {0,   0,    2,    4,     8,        16,         64,
                                           256, 1024, 4096, 65536, 16777216, 4294967295u};
// The smallest class for n slots (n >= 1) by the bit width of n - 1: every
// capacity below E32's is a power of two.
inline constexpr uint8_t kClassByWidth[33] = {2,  2,  3,  4,  5,  6,  6,  7,  7,  8,  8,
                                              9,  9,  10, 10, 10, 10, 11, 11, 11, 11, 11,
                                              11, 11, 11, 12, 12, 12, 12, 12, 12, 12, 12};
[[noreturn]] void class_past_range_panic();
// Every class below E24 (the column classes and E16) holds a power of two slots.
static_assert([] {
    for (uint8_t c = uint8_t(ElementArrayKey::E1); c < uint8_t(ElementArrayKey::E24); ++c)
        if (!std::has_single_bit(kCapacity[c])) return false;
    return true;
}());
}  // namespace elements_detail

std::string_view class_name(ElementArrayKey cls);
// The class's capacity in slots (E32: 2^32 - 1).
inline uint32_t capacity(ElementArrayKey cls) {
    const uint8_t c = uint8_t(cls);
    if (c > 12) [[unlikely]]
        elements_detail::class_past_range_panic();
    return elements_detail::kCapacity[c];
}
// Slots of one inline storage of the class (E32: 2^31); 0 for the empty classes.
uint64_t slots_per_storage(ElementArrayKey cls);
// The smallest class whose capacity holds `n` slots.
inline ElementArrayKey smallest_class(uint32_t n) {
    if (n == 0) return ElementArrayKey::Empty;
    return ElementArrayKey(elements_detail::kClassByWidth[std::bit_width(n - 1u)]);
}
inline bool is_empty_class(ElementArrayKey cls) {
    return uint8_t(cls) < 2;
}
// E16, E24 and E32 keep one vector per storage, as long as it was made; the
// smaller classes keep their storages in one column. In a column a storage
// takes its class's whole capacity: 65,536 slots (512 KiB) from 4,097
// elements on, or for one element written at such an index into an empty
// array, as programs that keep sparse arrays by id do.
inline constexpr ElementArrayKey kFirstBoxedClass = ElementArrayKey::E16;
inline bool is_boxed_class(ElementArrayKey cls) {
    return uint8_t(cls) >= uint8_t(kFirstBoxedClass);
}

// A failed allocation: capacity overflow or the allocator's refusal of
// `size` bytes at `align`.
struct AllocError {
    uint64_t size = 0;
    uint32_t align = 0;
    bool capacity_overflow = false;
};
template <class T = void>
using AllocResult = std::expected<T, AllocError>;

// Makes room in a standard vector for `needed` elements in total, reserving
// `preferred` when it is larger (and representable). Errors leave the
// vector as it was.
template <class V>
AllocResult<> reserve_total(V& v, uint64_t needed, uint64_t preferred) {
    using T = typename V::value_type;
    if (v.capacity() >= needed) return {};
    uint64_t limit = std::min<uint64_t>(v.max_size(), uint64_t(PTRDIFF_MAX) / sizeof(T));
    if (needed > limit) return std::unexpected(AllocError{0, 0, true});
    uint64_t target = std::min(std::max(needed, preferred), limit);
    try {
        v.reserve(size_t(target));
    } catch (const std::bad_alloc&) {
        return std::unexpected(AllocError{target * sizeof(T), uint32_t(alignof(T)), false});
    } catch (const std::length_error&) {
        return std::unexpected(AllocError{0, 0, true});
    }
    return {};
}

// --- key slots -------------------------------------------------------------

// The empty key slot: tag 0x86 followed by the 32-bit value 0xFFFFFFFF.
inline constexpr PropertyKey vacant_key() {
    return PropertyKey{Value::heap(Tag(0x86), 0xFFFFFFFFu)};
}
inline bool is_vacant_key(const PropertyKey& k) {
    return k.value.byte(0) == 0x86 && k.value.heap_index() == 0xFFFFFFFFu;
}

// --- descriptors -----------------------------------------------------------

// A u32 hash seeded per table (descriptor tables of storages and slots).
struct SeededIndexHash {
    uint64_t seed = 0;
    size_t operator()(uint32_t index) const;
};

// The allocator of slot vectors: it asks for memory without the stop of a
// failed plain allocation, so that running out of memory reaches the
// storage operations, which answer it as an AllocError.
template <class T>
struct SlotAllocator {
    using value_type = T;
    SlotAllocator() = default;
    template <class U>
    SlotAllocator(const SlotAllocator<U>&) {}
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        void* p = ::operator new(n * sizeof(T), std::nothrow);
        if (p == nullptr) throw std::bad_alloc();  // caught inside this module's growth routines
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { ::operator delete(p); }
    template <class U>
    friend bool operator==(const SlotAllocator&, const SlotAllocator<U>&) {
        return true;
    }
};
template <class T>
using SlotVector = std::vector<T, SlotAllocator<T>>;
// A map keyed by slot or storage index whose allocations can fail as
// `std::bad_alloc`, which the storage operations answer as an AllocError.
template <class T>
using SlotMap = std::unordered_map<uint32_t, T, SeededIndexHash, std::equal_to<uint32_t>,
                                   SlotAllocator<std::pair<const uint32_t, T>>>;

// The attributes of one slot whose property is not a plain writable,
// enumerable, configurable data property. Codes 0..7 are data properties
// (bit 0 not configurable, bit 1 not enumerable, bit 2 not writable); 8..11
// accessors without functions, 12..15 with a getter, 16..19 with a setter,
// 20..23 with both (bits 0 and 1 as for data). 24 is the default data
// property, used in transient values and never stored.
struct ElementDescriptor {
    uint8_t code = 24;
    Value getter = Value::empty();  // empty when the code has no getter
    Value setter = Value::empty();  // empty when the code has no setter

    bool configurable() const { return (code & 1) == 0; }
    bool enumerable() const { return (code & 2) == 0; }
    bool is_accessor() const { return code >= 8 && code < 24; }
    bool writable() const { return code == 24 || (code < 8 && (code & 4) == 0); }
    bool has_getter() const { return (code >= 12 && code < 16) || (code >= 20 && code < 24); }
    bool has_setter() const { return code >= 16 && code < 24; }
    // Same code and, where the code uses them, the same functions.
    static bool eq(const ElementDescriptor& a, const ElementDescriptor& b);
};
inline constexpr uint8_t kDefaultDescriptorCode = 24;

// The descriptors of one storage keyed by slot: a list of at most 8 pairs,
// which turns into a hash table when a ninth distinct slot arrives.
class ElementDescriptors {
  public:
    ElementDescriptors() = default;

    const ElementDescriptor* get(uint32_t slot) const;
    // Inserts or replaces; answers the replaced descriptor.
    std::optional<ElementDescriptor> insert(uint32_t slot, const ElementDescriptor& d);
    std::optional<ElementDescriptor> remove(uint32_t slot);
    // Room for `count` descriptors before the list is first filled.
    void reserve(uint32_t count) {
        if (!is_table_ && list_.empty() && count <= 8) list_.reserve(count);
    }
    bool empty() const { return is_table_ ? table_.empty() : list_.empty(); }
    uint32_t size() const { return uint32_t(is_table_ ? table_.size() : list_.size()); }
    bool is_table() const { return is_table_; }
    template <class F>
    void for_each(F&& f) const {
        if (is_table_)
            for (const auto& [slot, d] : table_) f(slot, d);
        else
            for (const auto& [slot, d] : list_) f(slot, d);
    }
    // The same over descriptors the caller may change in place (their
    // slots stay as they are).
    template <class F>
    void update_each(F&& f) {
        if (is_table_)
            for (auto& [slot, d] : table_) f(d);
        else
            for (auto& [slot, d] : list_) f(d);
    }

  private:
    SlotVector<std::pair<uint32_t, ElementDescriptor>> list_;
    SlotMap<ElementDescriptor> table_;
    bool is_table_ = false;
};

// --- stores ----------------------------------------------------------------

// The slots of an inline store: one block of trivially copyable slots from
// the metered allocator. A block under 512 KiB moves to a fresh block of its
// new size when it grows or shrinks, as a vector's would; a larger one is
// resized through the allocator's realloc, which the process heap serves by
// extending or remapping it, so that a large column neither holds the old
// block and a copy at twice its size at once nor copies its slots. (Small
// blocks resized in place leave holes in the heap that other blocks fill.)
// Growth the allocator refuses throws `std::bad_alloc`, caught inside this
// module's growth routines, and leaves the column as it was.
template <class T>
class SlotColumn {
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 16);

  public:
    using value_type = T;

    SlotColumn() = default;
    SlotColumn(const SlotColumn&) = delete;
    SlotColumn& operator=(const SlotColumn&) = delete;
    SlotColumn(SlotColumn&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    SlotColumn& operator=(SlotColumn&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }
    ~SlotColumn() { release(); }

    static constexpr size_t kResizedInPlaceBytes = size_t(512) << 10;

    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    // The metered allocator's blocks stay under 2^31 bytes.
    static constexpr size_t max_size() { return size_t(0x7FFFFF00u) / sizeof(T); }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }

    // Room for `n` slots in all; never shrinks.
    void reserve(size_t n) {
        if (n <= capacity_) return;
        if (n > max_size()) throw std::bad_alloc();
        if (!resize_block(n)) throw std::bad_alloc();
    }
    // Gives up the room past `n` slots, or past the length when that is
    // more; at 0 the block is freed. A refusal keeps the larger block.
    void shrink_to(size_t n) {
        if (n < size_) n = size_;
        if (n >= capacity_) return;
        if (n == 0) {
            release();
            return;
        }
        (void)resize_block(n);
    }
    void truncate(size_t n) {
        if (n < size_) size_ = n;
    }
    // Whether `more` slots fit in the room without growing.
    bool fits(size_t more) const { return more <= capacity_ - size_; }
    // Appends `slots`, then copies of `fill` up to `count` slots in all,
    // within the room (`fits(count)`): nothing is allocated.
    // A storage of up to 8 slots that the copies leave short is filled
    // whole in stores of a size known here and the copies go over it: the
    // library's fill of the few slots past the copies costs more than both.
    // (Larger fills of a known size become a string store, which costs
    // more again.)
    [[gnu::always_inline]] void append_in_room(std::span<const T> slots, size_t count, T fill) {
        T* out = data_ + size_;
        if (count <= 8) {
            if (slots.size() < count) fill_slots(out, count, fill);
            for (size_t k = 0; k < slots.size(); ++k) out[k] = slots[k];
        } else {
            for (size_t k = 0; k < slots.size(); ++k) out[k] = slots[k];
            for (size_t k = slots.size(); k < count; ++k) out[k] = fill;
        }
        size_ += count;
    }
    // Appends `count` copies of `fill` within the room (`fits(count)`).
    [[gnu::always_inline]] void append_filled_in_room(size_t count, T fill) {
        fill_slots(data_ + size_, count, fill);
        size_ += count;
    }
    // The small counts are stores of a size known here, which cost less
    // than the library's fill for a few slots.
    [[gnu::always_inline]] static void fill_slots(T* out, size_t count, T fill) {
        switch (count) {
            case 2:
                std::fill_n(out, 2, fill);
                break;
            case 4:
                std::fill_n(out, 4, fill);
                break;
            case 8:
                std::fill_n(out, 8, fill);
                break;
            case 16:
                std::fill_n(out, 16, fill);
                break;
            default:
                std::fill_n(out, count, fill);
                break;
        }
    }
    // Appends, growing to twice the room when full.
    void push_back(T slot) {
        make_room(1);
        data_[size_++] = slot;
    }
    void append(std::span<const T> slots) {
        make_room(slots.size());
        for (size_t k = 0; k < slots.size(); ++k) data_[size_ + k] = slots[k];
        size_ += slots.size();
    }
    void append(size_t count, T fill) {
        make_room(count);
        for (size_t k = 0; k < count; ++k) data_[size_ + k] = fill;
        size_ += count;
    }

  private:
    static uint32_t bytes(size_t n) { return uint32_t(n * sizeof(T)); }
    void make_room(size_t more) {
        if (more > max_size() - size_) throw std::bad_alloc();
        if (size_ + more > capacity_ &&
            !resize_block(std::min(std::max({size_ + more, capacity_ * 2, size_t(4)}), max_size())))
            throw std::bad_alloc();
    }
    // Makes the block one of `n` slots (at least the length, at most
    // `max_size()`); false leaves it as it was.
    bool resize_block(size_t n) {
        using korva_meter::MeteredAllocator;
        void* p = nullptr;
        if (data_ && bytes(capacity_) >= kResizedInPlaceBytes) {
            p = MeteredAllocator::realloc(data_, bytes(capacity_), bytes(n));
        } else {
            p = MeteredAllocator::alloc(bytes(n), uint32_t(alignof(T)));
            if (p && size_) std::memcpy(p, static_cast<const void*>(data_), size_ * sizeof(T));
            if (p) release();
        }
        if (p == nullptr) return false;
        data_ = static_cast<T*>(p);
        capacity_ = n;
        return true;
    }
    void release() {
        if (data_)
            korva_meter::MeteredAllocator::dealloc(data_, bytes(capacity_), uint32_t(alignof(T)));
        data_ = nullptr;
        capacity_ = 0;
    }

    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// The slots of one class: inline (one column; storage i owns slots
// (i-1)*N .. i*N-1) or boxed (one vector per storage, as long as it was
// made). `layout` 0 is inline, anything else boxed.
template <class Slot>
struct SlotStore {
    uint64_t n = 0;
    uint8_t layout = 0;
    SlotColumn<Slot> column;
    SlotVector<SlotVector<Slot>> boxes;

    bool boxed() const { return layout != 0; }
    uint32_t count() const {
        return boxed() ? uint32_t(boxes.size()) : uint32_t(column.size() / n);
    }
    // The slots of storage `i` and how many it has, or false when there is
    // no such storage. The count is a word (the slots lie in memory), so
    // that a 32-bit build bounds a slot by it in one compare.
    [[gnu::always_inline]] bool locate(uint32_t i, Slot*& base, size_t& room) {
        if (boxed()) {
            // Storage 0 wraps past every box: one compare bounds both.
            const uint32_t b = i - 1u;
            if (!holds_position(boxes, b)) return false;
            SlotVector<Slot>& box = boxes.data()[b];
            base = box.data();
            room = box.size();
            return true;
        }
        if constexpr (sizeof(size_t) < sizeof(uint64_t)) {
            // A 32-bit word: the storage's end in one multiply, refused
            // when it wraps (no column is that long).
            const size_t w = size_t(n);
            size_t end;
            if (i == 0 || __builtin_mul_overflow(size_t(i), w, &end) || end > column.size())
                return false;
            base = column.data() + (end - w);
        } else {
            uint64_t end = uint64_t(i) * n;
            if (i == 0 || end > UINT32_MAX || end > column.size()) return false;
            base = column.data() + (end - n);
        }
        room = size_t(n);
        return true;
    }
    // Slot `k` of storage `i`; false when there is no such slot. An inline
    // store answers with one bound check (on a 32-bit word, with the
    // storage's first slot checked on its own: the multiply may wrap).
    [[gnu::always_inline]] bool slot_at(uint32_t i, size_t k, Slot*& slot) {
        if (!boxed()) [[likely]] {
            if constexpr (sizeof(size_t) < sizeof(uint64_t)) {
                const size_t w = size_t(n);
                const size_t size = column.size();
                size_t first;
                if (k >= w || __builtin_mul_overflow(size_t(i - 1u), w, &first) || first >= size ||
                    k >= size - first)
                    return false;
                slot = column.data() + first + k;
            } else {
                const uint64_t at = uint64_t(i - 1u) * n + k;
                if (k >= n || at >= column.size()) return false;
                slot = column.data() + at;
            }
            return true;
        }
        // A boxed store: the storage's bound (as in `locate`) and its box's.
        const uint32_t b = i - 1u;
        if (!holds_position(boxes, b)) return false;
        SlotVector<Slot>& box = boxes.data()[b];
        if (k >= box.size()) return false;
        slot = box.data() + k;
        return true;
    }
    // Slot `k` of storage `i`, a storage that exists: one that a live
    // owner names (storages leave their class only in a collection, which
    // rewrites every owner's index), and `k` below 2^32 (an owner's
    // length bounds it first). Only `k` is bounded, by the storage's
    // slots; checked builds (as handles.h defines them) bound the storage
    // too and stop with "Invalid ElementsVector: No item at index" on a
    // breach.
    [[gnu::always_inline]] bool owned_slot_at(uint32_t i, size_t k, Slot*& slot) {
#if defined(KORVA_CHECKED) || !defined(NDEBUG)
        Slot* base = nullptr;
        size_t room = 0;
        if (!locate(i, base, room)) [[unlikely]]
            panic("Invalid ElementsVector: No item at index");
#endif
        if (!boxed()) [[likely]] {
            if (k >= n) return false;
            slot = column.data() + size_t(i - 1u) * size_t(n) + k;
            return true;
        }
        SlotVector<Slot>& box = boxes.data()[i - 1u];
        if constexpr (sizeof(uintptr_t) >= sizeof(uint64_t)) {
            // On a 64-bit word the slot's address is bounded by the box's
            // end, which takes no count of its slots: `k` lies below 2^32,
            // so the address does not wrap.
            const uintptr_t at = reinterpret_cast<uintptr_t>(box.data()) + k * sizeof(Slot);
            if (at >= reinterpret_cast<uintptr_t>(box.data() + box.size())) return false;
            slot = reinterpret_cast<Slot*>(at);
            return true;
        } else {
            if (k >= box.size()) return false;
            slot = box.data() + k;
            return true;
        }
    }
};

struct DescriptorBits {
    uint64_t has = 0;     // the storage has descriptors
    uint64_t shared = 0;  // the storage uses one of the class's shared maps
    uint64_t second = 0;  // with `shared`: the second one
};

// Bit `b` (0..63) of the bitmap word `word`. A 32-bit build would shift
// the word across both its halves by a variable count, and test the
// count's bit 5 to pick a half: it reads the half that holds the bit
// instead.
[[gnu::always_inline]] inline bool bitmap_word_bit(const uint64_t& word, uint32_t b) {
    if constexpr (sizeof(size_t) < sizeof(uint64_t)) {
        static_assert(std::endian::native == std::endian::little);
        uint32_t half;
        std::memcpy(&half, reinterpret_cast<const char*>(&word) + (b / 32) * 4, 4);
        return half >> (b % 32) & 1;
    } else {
        return word >> b & 1;
    }
}

// The write cache: the last few (storage, element) pairs proven writable,
// so that writes taking turns between slots (the vars of a loop, which
// live on the global object) all hit; storage 0 marks an empty entry.
// Every change of a storage's attributes empties the whole cache.
struct WriteCache {
    static constexpr uint32_t kEntries = 4;
    uint32_t storage[kEntries] = {};
    uint32_t element[kEntries] = {};
    uint32_t next = 0;

    bool holds(uint32_t s, uint32_t k) const {
        for (uint32_t i = 0; i < kEntries; ++i)
            if (storage[i] == s && element[i] == k) return true;
        return false;
    }
    void note(uint32_t s, uint32_t k) {
        storage[next] = s;
        element[next] = k;
        next = (next + 1) % kEntries;
    }
    bool empty() const {
        for (uint32_t i = 0; i < kEntries; ++i)
            if (storage[i] != 0) return false;
        return true;
    }
    void clear() { *this = WriteCache{}; }
};

struct ElementArray {
    SlotStore<Value> slots;
    SlotMap<ElementDescriptors> descriptors;
    SlotVector<DescriptorBits> bits;
    // Maps that storages of one common layout share instead of keeping a
    // copy each (the `shared` bit, and `second` for the second map).
    std::optional<ElementDescriptors> shared_descriptors;
    std::optional<ElementDescriptors> second_shared_descriptors;
    WriteCache write_cache;

    [[gnu::always_inline]] bool has_descriptors_bit(uint32_t index) const {
        const uint32_t w = (index - 1) / 64;
        // The bound in bytes, so that the vector's length is never divided
        // out of its ends (a word index times the word's size stays far
        // below a size_t's range).
        const size_t bytes = size_t(reinterpret_cast<const char*>(bits.data() + bits.size()) -
                                    reinterpret_cast<const char*>(bits.data()));
        return size_t(w) * sizeof(DescriptorBits) < bytes &&
               bitmap_word_bit(bits.data()[w].has, (index - 1) % 64);
    }
    // Whether the bitmap reaches the storage's word (the bound of
    // `has_descriptors_bit`).
    bool covers_descriptors_bit(uint32_t index) const {
        return size_t((index - 1) / 64) * sizeof(DescriptorBits) <
               size_t(reinterpret_cast<const char*>(bits.data() + bits.size()) -
                      reinterpret_cast<const char*>(bits.data()));
    }
    // The has-descriptors bit of a storage the bitmap covers: no bound test.
    [[gnu::always_inline]] bool covered_descriptors_bit(uint32_t index) const {
        return bitmap_word_bit(bits.data()[(index - 1) / 64].has, (index - 1) % 64);
    }
    // Extends the bitmap to the storage's word, with the bits clear; false
    // when the room is refused (the bitmap stays as it was). The bitmap
    // shrinks only in a collection.
    bool cover_descriptors_bit(uint32_t index) noexcept {
        return covers_descriptors_bit(index) || extend_descriptor_bits(index);
    }
    bool extend_descriptor_bits(uint32_t index) noexcept;
    // Whether slot `k` of the storage `index`, whose has-descriptors bit is
    // set and whose slot holds a value, is writable: proved once from the
    // storage's descriptors, then answered by the write cache.
    bool writable_slot(uint32_t index, uint32_t k) {
        return write_cache.holds(index, k) || prove_writable_slot(index, k);
    }
    bool prove_writable_slot(uint32_t index, uint32_t k);
    bool shared_descriptors_bit(uint32_t index) const;
    // Extends the bitmap to the storage's word; answers the word and the mask.
    std::pair<DescriptorBits*, uint64_t> mark_has_descriptors(uint32_t index);
    // Gives a storage that uses a shared map its own copy of it.
    void unshare_descriptors(uint32_t index);
    // Makes a storage without descriptors use the first or the second
    // shared map, which must be there.
    void share_descriptors(uint32_t index, bool second);
    // Unshares, then answers whether the table holds an entry for it.
    bool has_own_descriptors(uint32_t index);
    // The shared map the storage shares, else its table entry, else null.
    const ElementDescriptors* find_descriptors(uint32_t index) const;
    // Attaches `d` to a storage: sets its has-descriptors bit and stores the
    // map, replacing one that was there.
    void insert_descriptors(uint32_t index, ElementDescriptors d);
    // Drops a storage's own map (the has-descriptors bit stays set).
    void remove_descriptors(uint32_t index) { descriptors.erase(index); }
};

struct PropertyKeyArray {
    SlotStore<PropertyKey> slots;
};

// The handle of one value storage, held by its owner.
struct ElementsVector {
    uint32_t len = 0;
    uint32_t index = 0;
    ElementArrayKey cls = ElementArrayKey::Empty;
    uint8_t flag = 0;
};

// A key list: its class and 1-based index.
struct KeyList {
    ElementArrayKey cls = ElementArrayKey::Empty;
    uint32_t index = 1;
};

// The descriptor side of a storage opened for writing: occupied (`map`
// names the storage's own descriptors) or vacant.
struct DescriptorEntry {
    ElementArray* array = nullptr;
    uint32_t index = 0;
    ElementDescriptors* map = nullptr;

    bool occupied() const { return map != nullptr; }
    // Vacant: stores a new map and sets the has-descriptors bit.
    ElementDescriptors& attach(ElementDescriptors d);
    // Occupied: removes the map from the class's table.
    void remove();
};

// A storage opened for writing: the requested slots, all its slots, and its
// descriptor entry.
struct StorageAccess {
    std::span<Value> values;
    std::span<Value> all;
    DescriptorEntry entry;
};

// A value item as passed between the copy operations: key count, storage
// index, class, and whether the owner is extensible.
struct ValuesReference {
    uint32_t len = 0;
    uint32_t index = 1;
    ElementArrayKey cls = ElementArrayKey::Empty;
    uint8_t extensible = 0;
};

class ElementArrays {
  public:
    ElementArrays();

    ElementArray& values(ElementArrayKey cls) { return values_[store_slot(cls)]; }
    // The values of the class whose key is `c` + 2, for a caller that has
    // bounded `c` below kStoredClassCount itself.
    [[gnu::always_inline]] ElementArray& stored_values(uint32_t c) { return values_[c]; }
    PropertyKeyArray& keys(ElementArrayKey cls) { return keys_[store_slot(cls)]; }

    // --- reading ---------------------------------------------------------
    // The first `len` value slots of a storage (empty classes: none).
    std::span<Value> get(const ElementsVector& v);
    // All key slots of a list (empty classes: none).
    std::span<PropertyKey> key_slots(ElementArrayKey cls, uint32_t index);
    // The first `len` keys of a list.
    std::span<const PropertyKey> get_keys(ElementArrayKey cls, uint32_t index, uint32_t len);
    // The attributes of one slot; none means the default data property.
    std::optional<ElementDescriptor> slot_descriptor(const ElementsVector& v, uint32_t slot);

    // --- writing ---------------------------------------------------------
    // Opens a storage for writing: its first `len` slots and its descriptor
    // entry (after unsharing). Empties the class's write cache.
    StorageAccess values_with_descriptor_entry(ElementArrayKey cls, uint32_t index, uint32_t len);
    // The same through a handle; empty classes are a broken invariant.
    StorageAccess get_descriptors(const ElementsVector& v);
    // Writes over an existing, directly writable element; false sends the
    // caller down the full path.
    bool try_set_existing(const ElementsVector& v, uint32_t k, Value value);
    // The slot of element `k` of a live array's storage (`v`, whose length
    // is `v.len`), the storage itself unbounded (see `owned_slot_at`);
    // false for an empty class and for an index at or past the length or
    // the storage. The slot may hold a hole.
    [[gnu::always_inline]] bool element_slot(const ElementsVector& v, uint64_t k, Value*& slot) {
        const uint32_t c = uint32_t(uint8_t(v.cls)) - 2u;
        return c < kStoredClassCount && k < v.len &&
               values_[c].slots.owned_slot_at(v.index, size_t(k), slot);
    }
    // The same for an index that fits 32 bits, which a 32-bit word bounds
    // in one compare.
    [[gnu::always_inline]] bool element_slot32(const ElementsVector& v, uint32_t k, Value*& slot) {
        const uint32_t c = uint32_t(uint8_t(v.cls)) - 2u;
        return c < kStoredClassCount && k < v.len &&
               values_[c].slots.owned_slot_at(v.index, k, slot);
    }
    // Whether the elements of a storage that element_slot found have
    // attributes of their own (which the checked write decides).
    [[gnu::always_inline]] bool has_element_attributes(const ElementsVector& v) const {
        return values_[uint8_t(v.cls) - 2u].has_descriptors_bit(v.index);
    }
    // The slots of a storage's elements as one span: the slot of element 0
    // and how many elements lie there from it on (at most the length), the
    // ones element_slot finds; false for a storage of no stored class or
    // whose slots it cannot name.
    [[gnu::always_inline]] bool element_span(const ElementsVector& v, Value*& base, size_t& count) {
        const uint32_t c = uint32_t(uint8_t(v.cls)) - 2u;
        size_t room;
        if (c >= kStoredClassCount || !values_[c].slots.locate(v.index, base, room)) return false;
        count = std::min<size_t>(room, v.len);
        return true;
    }

    // --- creating and moving ---------------------------------------------
    // A new storage of `cls` holding copies of `source` (`ElementArray::push`).
    AllocResult<uint32_t> push_values(ElementArrayKey cls, std::span<const Value> source,
                                      std::optional<ElementDescriptors> descriptors);
    AllocResult<uint32_t> allocate_with_capacity(ElementArrayKey cls, std::span<const Value> source,
                                                 std::optional<ElementDescriptors> descriptors);
    // A new storage of the non-empty class `cls` whose first slots are
    // copies of `source`, the others empty, and which carries no
    // attributes: the storage of an object or array made whole. A boxed
    // storage holds just `source` (`reserve_item_length` lengthens it).
    // The common case, an unboxed class with room in its column, is laid
    // out in the caller; the others take `push_plain_general`.
    [[gnu::always_inline]] AllocResult<uint32_t> push_plain(ElementArrayKey cls,
                                                            std::span<const Value> source) {
        uint32_t index;
        if (push_plain_in_room(cls, source, index)) [[likely]]
            return index;
        return push_plain_general(cls, source);
    }
    // The common case of `push_plain`, as `push_vacant_in_room` is of
    // `push_vacant`.
    [[gnu::always_inline]] bool push_plain_in_room(ElementArrayKey cls,
                                                   std::span<const Value> source, uint32_t& index) {
        const uint32_t c = uint32_t(uint8_t(cls)) - 2u;
        if (c >= kStoredClassCount) [[unlikely]]
            return false;
        SlotStore<Value>& s = values_[c].slots;
        const size_t n = size_t(s.n);
        if (s.boxed() || source.size() > n || !s.column.fits(n) || s.column.size() + n > UINT32_MAX)
            [[unlikely]]
            return false;
        s.column.append_in_room(source, n, Value::empty());
        index = storage_number(s.column.size(), n);
        return true;
    }
    [[gnu::noinline]] AllocResult<uint32_t> push_plain_general(ElementArrayKey cls,
                                                               std::span<const Value> source);
    // The same with every slot empty: the storage of an object made to be
    // filled.
    [[gnu::always_inline]] AllocResult<uint32_t> push_vacant(ElementArrayKey cls) {
        uint32_t index;
        if (push_vacant_in_room(cls, index)) [[likely]]
            return index;
        return push_plain_general(cls, {});
    }
    // The common case of `push_vacant`, an unboxed class with room in its
    // column: the storage's number into `index` (true); false, with nothing
    // changed, for every other case. A plain answer stays in a register
    // where an expected one goes through memory.
    [[gnu::always_inline]] bool push_vacant_in_room(ElementArrayKey cls, uint32_t& index) {
        const uint32_t c = uint32_t(uint8_t(cls)) - 2u;
        if (c >= kStoredClassCount) [[unlikely]]
            return false;
        SlotStore<Value>& s = values_[c].slots;
        const size_t n = size_t(s.n);
        if (s.boxed() || !s.column.fits(n) || s.column.size() + n > UINT32_MAX) [[unlikely]]
            return false;
        s.column.append_filled_in_room(n, Value::empty());
        index = storage_number(s.column.size(), n);
        return true;
    }
    // The 1-based number of the last storage of a column `length` slots
    // long whose storages hold `n` slots each: every unboxed class holds a
    // power of two, so the division is a shift.
    [[gnu::always_inline]] static uint32_t storage_number(size_t length, size_t n) {
        return uint32_t(length >> std::countr_zero(n));
    }
    // Makes a storage able to hold `new_len` slots, moving it to a larger
    // class when needed; `len` is left to the caller.
    AllocResult<> grow(ElementsVector& v, uint32_t new_len);
    // Appends one slot holding `value` (empty for an accessor) with the
    // attributes `descriptor` (code 24: the default, nothing recorded),
    // moving the storage to the next class when its class is full; the
    // length grows by one. A failure leaves the vector as it was.
    AllocResult<> grow_for_push(ElementsVector& v, Value value,
                                const ElementDescriptor& descriptor);
    // Records the attributes of slot `slot` of a storage (code 24 removes
    // its entry, and the storage's map when that was the last one). A
    // failure leaves the storage's attributes as they were.
    AllocResult<> set_slot_descriptor(const ElementsVector& v, uint32_t slot,
                                      const ElementDescriptor& descriptor);
    // Lengthens a boxed storage with empty slots up to `new_len`.
    AllocResult<> reserve_item_length(ElementArrayKey cls, uint32_t index, uint32_t new_len);
    // A copy of a value item in its own class (descriptors are not copied).
    AllocResult<ValuesReference> clone_item(const ValuesReference& source);

    // --- key lists -------------------------------------------------------
    // A new key list of `cls` holding copies of `source` (`PropertyKeyArray::push`).
    AllocResult<uint32_t> push_keys(ElementArrayKey cls, std::span<const PropertyKey> source);
    // A new list of the same class with the first `len` keys of position
    // `p` (0-based); answers the new list's position.
    AllocResult<uint32_t> copy_key_prefix(ElementArrayKey cls, uint32_t p, uint32_t len);
    // Lengthens boxed key list `position + 1` with vacant slots.
    AllocResult<> ensure_key_storage(ElementArrayKey cls, uint32_t position, uint32_t len);
    AllocResult<KeyList> allocate_keys_with_capacity(uint32_t new_len, ElementArrayKey src_cls,
                                                     uint32_t src_index, uint32_t count);
    AllocResult<uint32_t> copy_keys_into_class(ElementArrayKey target, ElementArrayKey src_cls,
                                               uint32_t src_index, uint32_t count);

    // --- removal of one entry ----------------------------------------------
    // A new key list holding the first `len` keys of a list without key `r`.
    AllocResult<KeyList> copy_keys_without(ElementArrayKey src, uint32_t index, uint32_t len,
                                           uint32_t r);
    // The descriptors of a storage without slot `r`, the slots above it
    // numbered one lower, as a map of its own (none when the storage has no
    // descriptors). The storage is unshared first; a refused allocation
    // leaves both as they were.
    AllocResult<std::optional<ElementDescriptors>> descriptors_without(ElementArrayKey cls,
                                                                       uint32_t index, uint32_t r);
    // The descriptors of a storage whose slots move down over the vacant
    // keys of `keys` (its key list), as a map of its own; slots of vacant
    // keys keep none. The storage is unshared first; a refused allocation
    // leaves both as they were.
    AllocResult<std::optional<ElementDescriptors>> descriptors_without_vacancies(
        ElementArrayKey cls, uint32_t index, std::span<const PropertyKey> keys);
    // A new value item of `target` holding `len` values without value `r`,
    // with the descriptors renumbered.
    AllocResult<uint32_t> move_values_without(ElementArrayKey src, uint32_t index,
                                              ElementArrayKey target, uint32_t len, uint32_t r);

    // --- key search -----------------------------------------------------
    // The position of `key` among `keys`, the first keys of list (cls,
    // index). Lists of 32 keys or more are searched through a position index
    // kept per list and built as far as it is needed.
    std::optional<uint32_t> find_key(ElementArrayKey cls, uint32_t index,
                                     std::span<const PropertyKey> keys, PropertyKey key);
    // Drops the position index of a list whose keys moved in place.
    void forget_key_index(ElementArrayKey cls, uint32_t index);
    // Takes `key`, at position `r`, out of the position index of a list
    // whose slot `r` becomes vacant (the other keys keep their slots) and
    // whose key count becomes `len` (vacant slots at its end given up), so
    // that an object that keeps deleting from a long list does not index it
    // again every time.
    void unindex_key(ElementArrayKey cls, uint32_t index, PropertyKey key, uint32_t r,
                     uint32_t len);
    // Drops every position index (the collector renumbers key lists).
    void forget_key_indexes() {
        key_indexes_.clear();
        key_index_bytes_ = 0;
    }
    // How many key lists have a position index.
    size_t key_index_count() const { return key_indexes_.size(); }
    // The memory the position indexes hold (entries and bucket arrays),
    // which the heap-size estimate adds to the counted heap.
    uint64_t key_index_bytes() const { return key_index_bytes_; }

  private:
    // The position of a stored class (E1 .. E32) in the class arrays.
    static uint32_t store_slot(ElementArrayKey cls) {
        const uint8_t c = uint8_t(cls);
        if (c < 2 || c > 12) [[unlikely]]
            unstored_class_panic();
        return c - 2u;
    }
    [[noreturn]] static void unstored_class_panic();
    [[noreturn]] static void missing_key_list_panic();
    [[noreturn]] static void short_key_list_panic();
    struct KeyPositions {
        std::unordered_map<uint64_t, uint32_t> positions;
        uint32_t covered = 0;  // slots 0 .. covered-1 are indexed
    };
    static uint64_t index_bytes(const KeyPositions& index);
    std::unordered_map<uint64_t, KeyPositions> key_indexes_;
    uint64_t key_index_bytes_ = 0;
    ElementArray values_[kStoredClassCount];
    PropertyKeyArray keys_[kStoredClassCount];
};

// Inline: every own-property lookup reads its key list through these.
inline std::span<PropertyKey> ElementArrays::key_slots(ElementArrayKey cls, uint32_t index) {
    if (is_empty_class(cls)) return {};
    PropertyKey* base;
    size_t room;
    if (!keys(cls).slots.locate(index, base, room)) [[unlikely]]
        missing_key_list_panic();
    return {base, size_t(room)};
}

inline std::span<const PropertyKey> ElementArrays::get_keys(ElementArrayKey cls, uint32_t index,
                                                            uint32_t len) {
    if (is_empty_class(cls)) {
        if (len != 0) [[unlikely]]
            short_key_list_panic();
        return {};
    }
    std::span<PropertyKey> all = key_slots(cls, index);
    if (len > all.size()) [[unlikely]]
        short_key_list_panic();
    return all.first(len);
}

}  // namespace korva
