#pragma once
// The collector's mark state and compaction maps. Every heap kind owns one
// contiguous range of bits in a single mark vector; after marking, each
// kind's bits become a compaction map that renumbers a surviving item to its
// old index minus the dead items before it. Kinds are small integers chosen
// by the collector's kind table (gc/collector.h); this layer knows nothing of
// the records themselves.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "korva/korva_vm/base/panic.h"

namespace korva::heap_bits {

// The bits [start, end) of one kind; end - start is the length of the kind's
// heap vector when the collection began.
struct BitRange {
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t length() const { return end > start ? end - start : 0; }
};

// All mark bits of one collection. Bit n is bit (n mod 8) of byte n / 8.
struct HeapBits {
    std::vector<uint8_t> bits;
    std::vector<BitRange> ranges;  // one per kind
    // In the same layout: the items the marker traced whole and found to
    // name no other item (value storages whose slots are all inline values
    // or holes), which their kind's compaction may move without reading.
    // A clear bit says nothing.
    std::vector<uint8_t> itemless;

    // Lays the kinds out one after another with all bits clear.
    static HeapBits allocate(std::span<const uint32_t> lengths);

    // The bit of item `one_based` of `kind`; overflow or a bit past the end
    // stops the process.
    uint64_t bit_of(uint32_t kind, uint32_t one_based) const;
    bool is_marked(uint32_t kind, uint32_t one_based) const;
    // The item's bit without the checks of `is_marked`: an index outside the
    // kind's range answers false. `kind` must be one of the laid-out kinds.
    [[gnu::always_inline]] bool is_set(uint32_t kind, uint32_t one_based) const {
        const BitRange range = ranges[kind];
        if (one_based - 1u >= range.length()) return false;
        const uint32_t bit = range.start + (one_based - 1);
        return (bits[bit / 8] >> (bit % 8)) & 1;
    }
    [[gnu::always_inline]] void set_itemless(uint32_t bit) {
        itemless[bit / 8] = uint8_t(itemless[bit / 8] | (1u << (bit % 8)));
    }
    [[gnu::always_inline]] bool is_itemless(uint32_t bit) const {
        return (itemless[bit / 8] >> (bit % 8)) & 1;
    }
    // Sets the item's bit and answers whether it was clear before. Items past
    // the kind's range (never pushed by a sound heap) answer false. Marking
    // runs on the Agent's one thread, so a plain read and write suffice.
    [[gnu::always_inline]] bool test_and_set(uint32_t kind, uint32_t one_based) {
        if (kind >= ranges.size()) [[unlikely]]
            panic("mark bit of an unknown heap kind");
        if (one_based == 0) [[unlikely]]
            panic("mark bit of index 0");
        const BitRange range = ranges[kind];
        if (one_based > range.length()) return false;
        return set_bit(bits.data(), range.start + (one_based - 1));
    }
    // Sets bit `bit` of the bits at `data` and answers whether it was clear:
    // for a caller that sets many and reads the layout once.
    [[gnu::always_inline]] static bool set_bit(uint8_t* data, uint32_t bit) {
        const uint8_t mask = uint8_t(1u << (bit % 8));
        if (data[bit / 8] & mask) return false;
        data[bit / 8] = uint8_t(data[bit / 8] | mask);
        return true;
    }
};

// A stack of 1-based indexes. A push stays in line at every marking site;
// a full stack doubles its room (from 1), as a vector's push does, so the
// marker holds the same bytes as before.
class WorkQueue {
  public:
    bool empty() const { return size_ == 0; }
    uint32_t size() const { return size_; }
    uint32_t capacity() const { return capacity_; }
    uint32_t back() const { return items_[size_ - 1]; }
    void pop_back() { --size_; }
    [[gnu::always_inline]] void push_back(uint32_t one_based) {
        if (size_ == capacity_) [[unlikely]]
            grow();
        items_[size_++] = one_based;
    }

  private:
    [[gnu::noinline]] void grow();

    std::unique_ptr<uint32_t[]> items_;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
};

// Per-kind stacks of 1-based indexes still to trace. Pushing never looks at
// the marks; repeats are dropped when popped.
struct WorkQueues {
    std::vector<WorkQueue> queues;

    explicit WorkQueues(size_t kinds) : queues(kinds) {}
    [[gnu::always_inline]] void push(uint32_t kind, uint32_t one_based) {
        queues[kind].push_back(one_based);
    }
    bool empty() const {
        for (const auto& q : queues)
            if (!q.empty()) return false;
        return true;
    }
};

// `count` (0..64) bits from `position`, the first in bit 0 of the answer.
uint64_t read_mark_bits(std::span<const uint8_t> bits, uint64_t position, uint32_t count);

// The set bits of each byte value.
inline constexpr std::array<uint8_t, 256> kByteBitCounts = [] {
    std::array<uint8_t, 256> counts{};
    for (uint32_t b = 0; b < 256; ++b) counts[b] = uint8_t(std::popcount(b));
    return counts;
}();

// For each byte value: in byte i of the answer (little-endian), the set bits
// below bit i, with bit 7 set when bit i is set itself.
inline constexpr std::array<uint64_t, 256> kRankBytes = [] {
    std::array<uint64_t, 256> ranks{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint64_t word = 0;
        for (uint32_t i = 0; i < 8; ++i) {
            const uint64_t rank =
                uint64_t(std::popcount(b & ((1u << i) - 1))) | (((b >> i) & 1u) << 7);
            word |= rank << (8 * i);
        }
        ranks[b] = word;
    }
    return ranks;
}();

// An allocator whose vectors leave new elements uninitialized when they
// grow without a value, for buffers that are written whole before they are
// read.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    using value_type = T;
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <class U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// One kind's renumbering. Empty (dead == 0) when nothing of the kind died.
// Items are taken 64 to a word; the words that lie wholly in the kept
// prefix have no entries. From the first other word on, each item has a
// rank byte (bit 7: the item is marked; bits 0-5: the marked items before
// it in its word) and each word the marked items before it, so that a
// renumbering is two loads.
struct CompactionMap {
    std::vector<uint32_t> live_before;  // per word from word `rank_base / 64` on
    std::vector<uint8_t, UninitializedAllocator<uint8_t>>
        ranks;                // per item from item `rank_base` (0-based) on
    uint32_t rank_base = 0;   // a multiple of 64, at most the kept prefix
    uint32_t rank_count = 0;  // the range's length minus `rank_base`
    uint32_t length = 0;      // the range's length
    uint32_t dead = 0;
    // The items before the first dead one, which keep their indexes: after
    // a collection the survivors lie at the start of their vector, and most
    // of them live on to the next one. UINT32_MAX when none died.
    uint32_t kept_prefix = UINT32_MAX;

    // Whether item `one_based` lies in the kept prefix (index 0 never does).
    [[gnu::always_inline]] bool keeps(uint32_t one_based) const {
        return one_based - 1u < kept_prefix;
    }
    // The new 1-based index of a live item (the strong form: the target is
    // known to be marked). Indexes past the marked range drop by `dead`.
    [[gnu::always_inline]] uint32_t shift_index(uint32_t one_based) const {
        if (keeps(one_based) || dead == 0) return one_based;
        return shift(one_based, false);
    }
    // The weak form: 0 when the item died.
    uint32_t shift_weak_index(uint32_t one_based) const {
        if (keeps(one_based) || dead == 0) return one_based;
        return shift(one_based, true);
    }

    // Whether item `one_based` survives (indexes past the range do).
    bool is_live(uint32_t one_based) const;

    // `shift_index` over fields read once, for a loop that renumbers many
    // items between stores the compiler cannot tell from the map's fields
    // (a storage's rewritten slots).
    struct Renumbering {
        const CompactionMap& map;
        const uint32_t* live_before;
        const uint8_t* ranks;
        uint32_t kept_prefix;
        uint32_t rank_base;
        uint32_t rank_count;
        bool none_dead;

        [[gnu::always_inline]] uint32_t shift_index(uint32_t one_based) const {
            if (one_based - 1u < kept_prefix || none_dead) return one_based;
            const uint32_t k = one_based - 1u - rank_base;
            if (k >= rank_count) [[unlikely]]
                return map.shift_outside_ranks(one_based);
            return live_before[k / 64] + (ranks[k] & 0x3f) + 1;
        }
    };
    Renumbering renumbering() const {
        return Renumbering{*this,     live_before.data(), ranks.data(), kept_prefix,
                           rank_base, rank_count,         dead == 0};
    }

  private:
    [[gnu::always_inline]] uint32_t shift(uint32_t one_based, bool weak) const {
        // An index below `rank_base` (0 among them) wraps to past the ranks.
        const uint32_t k = one_based - 1u - rank_base;
        if (k >= rank_count) [[unlikely]]
            return shift_outside_ranks(one_based);
        const uint8_t rank = ranks[k];
        if (weak && !(rank & 0x80)) return 0;
        // The live items before the item number at most its 0-based index,
        // less than the kind's length, a u32: the 1-based answer cannot
        // overflow.
        return live_before[k / 64] + (rank & 0x3f) + 1;
    }
    uint32_t shift_outside_ranks(uint32_t one_based) const;
};

CompactionMap build_compaction_map(const HeapBits& bits, BitRange range);

// Shape handles keep a flag in bit 31 and a non-zero 1-based index in the
// low 31 bits; rewriting keeps the flag. The weak form answers 0 for a dead
// shape.
inline constexpr uint32_t kShapeHandleFlag = 0x8000'0000u;
inline uint32_t shape_handle_index(uint32_t handle) {
    const uint32_t index = handle & ~kShapeHandleFlag;
    if (index == 0) [[unlikely]]
        panic("ObjectShape index is a non-zero u31");
    return index;
}
inline uint32_t shift_shape_handle(const CompactionMap& map, uint32_t handle) {
    return (handle & kShapeHandleFlag) | map.shift_index(shape_handle_index(handle));
}
inline uint32_t shift_weak_shape_handle(const CompactionMap& map, uint32_t handle) {
    const uint32_t shifted = map.shift_weak_index(shape_handle_index(handle));
    return shifted == 0 ? 0 : (handle & kShapeHandleFlag) | shifted;
}

// Walks one kind's marks item by item while the driver filters its vector.
class MarkCursor {
  public:
    MarkCursor(std::span<const uint8_t> bits, BitRange range) : bits_(bits), range_(range) {}
    // Whether the next item of the kind is marked. Asking past the range
    // stops the process: the vector held more items than the kind had bits.
    [[gnu::always_inline]] bool next() {
        if (left_ == 0) [[unlikely]]
            refill();
        bool marked = word_ & 1;
        word_ >>= 1;
        --left_;
        return marked;
    }
    // Stops the process for a walk past the range's `length` marks
    // (`fetched` of them read).
    [[noreturn, gnu::cold]] static void exhausted_panic(uint32_t fetched, uint32_t length);

  private:
    // The next (up to) 64 marks of the range. In line, so that the walk
    // keeps the cursor in registers; the read itself is a call.
    [[gnu::always_inline]] void refill() {
        const uint32_t n = range_.length();
        if (fetched_ >= n) [[unlikely]]
            exhausted_panic(fetched_, n);
        const uint32_t count = n - fetched_ < 64 ? n - fetched_ : 64;
        word_ = read_mark_bits(bits_, uint64_t(range_.start) + fetched_, count);
        fetched_ += count;
        left_ = count;
    }

    std::span<const uint8_t> bits_;
    BitRange range_;
    uint64_t word_ = 0;
    uint32_t fetched_ = 0;
    uint32_t left_ = 0;
};

// The room past its survivors' a filtered vector may keep for the garbage
// of the next cycle, and the size from which it keeps any: on 32-bit
// systems smaller vectors, whose blocks the process heap hands on to the
// other kinds, reach lower peaks cut to their survivors (measured on the
// classic benchmarks: earley-boyer's 128-256 KiB vectors).
inline constexpr size_t kKeptCycleRoomBytes = size_t(1) << 20;
inline constexpr size_t kKeptCycleRoomMinBytes = sizeof(void*) < 8 ? size_t(512) << 10 : 0;

// The capacity a filtered vector keeps, from its `length` after the
// collection and its length before it (`high`, what the cycle that ended
// filled): room for a quarter more than the survivors, or (from
// kKeptCycleRoomMinBytes) for a quarter more than the cycle filled up to
// kKeptCycleRoomBytes past that, and
// unchanged unless that is under two thirds of it and frees 4096 bytes or
// more. A kind whose garbage between two collections outweighs a quarter
// of its survivors fills the same room again in the next cycle: cut to its
// survivors, it grew back past them every cycle through copies into blocks
// twice as large, each leaving a hole in the process heap. Room past the
// cap was a phase's (a program's set-up), which the next cycles do not
// fill again.
size_t shrunk_capacity(size_t capacity, size_t length, size_t high, size_t element_size);

template <class T, class A>
void shrink_after_compaction(std::vector<T, A>& v, size_t high) {
    size_t target = shrunk_capacity(v.capacity(), v.size(), high, sizeof(T));
    if (target == v.capacity()) return;
    if (target == 0) {
        std::vector<T, A>(v.get_allocator()).swap(v);
        return;
    }
    std::vector<T, A> smaller(v.get_allocator());
    smaller.reserve(target);
    smaller.insert(smaller.end(), std::make_move_iterator(v.begin()),
                   std::make_move_iterator(v.end()));
    v.swap(smaller);
}

// The items a compaction passes over without reading their marks: the
// kept prefix of the kind's map (`CompactionMap::kept_prefix`), within the
// range.
inline uint32_t kept_items(BitRange range, uint32_t kept_prefix) {
    return kept_prefix < range.length() ? kept_prefix : range.length();
}

// Removes the items whose marks are clear, keeping the order and the
// vector's capacity. `visit` sees each survivor once, at its new place, in
// the same pass. The first `kept` items are known to be marked: they stay
// where they are and only meet `visit`.
template <class T, class Visit>
void compact_marked(std::vector<T>& v, std::span<const uint8_t> bits, BitRange range, uint32_t kept,
                    Visit&& visit) {
    T* const items = v.data();
    const size_t size = v.size();
    const size_t first = std::min<size_t>(kept_items(range, kept), size);
    for (size_t i = 0; i < first; ++i) visit(items[i]);
    MarkCursor cursor(bits, BitRange{range.start + uint32_t(first), range.end});
    size_t out = first;
    for (size_t i = first; i < size; ++i) {
        if (!cursor.next()) continue;
        if (out != i) items[out] = std::move(items[i]);
        visit(items[out]);
        ++out;
    }
    v.erase(v.begin() + ptrdiff_t(out), v.end());
}
// `compact_marked` for items that move as their bytes and meet no visit
// (the heap numbers, whose garbage between two collections is most of
// their vector): the marks are read a word at a time, a word without marks
// is passed over after one test, a whole word of them moves as one block,
// and the survivors of the others are found by their set bits.
template <class T>
void compact_marked_plain(std::vector<T>& v, std::span<const uint8_t> bits, BitRange range) {
    static_assert(std::is_trivially_copyable_v<T>);
    T* const items = v.data();
    const size_t size = v.size();
    const uint32_t length = range.length();
    if (size > length) MarkCursor::exhausted_panic(length, length);
    size_t out = 0;
    for (size_t i = 0; i < size; i += 64) {
        const uint32_t count = size - i < 64 ? uint32_t(size - i) : 64u;
        uint64_t word = read_mark_bits(bits, uint64_t(range.start) + i, count);
        if (count < 64) word &= (uint64_t(1) << count) - 1;
        if (word == ~uint64_t(0)) {
            if (out != i) std::copy(items + i, items + i + 64, items + out);
            out += 64;
            continue;
        }
        // Each survivor moves down or stays: `out` never passes `i + bit`.
        for (; word != 0; word &= word - 1)
            items[out++] = items[i + size_t(std::countr_zero(word))];
    }
    v.erase(v.begin() + ptrdiff_t(out), v.end());
}
// `compact_marked`, then the vector shrinks.
template <class T, class Visit>
void retain_marked(std::vector<T>& v, std::span<const uint8_t> bits, BitRange range, uint32_t kept,
                   Visit&& visit) {
    const size_t high = v.size();
    compact_marked(v, bits, range, kept, std::forward<Visit>(visit));
    shrink_after_compaction(v, high);
}
template <class T, class Visit>
void retain_marked(std::vector<T>& v, std::span<const uint8_t> bits, BitRange range,
                   Visit&& visit) {
    retain_marked(v, bits, range, 0, std::forward<Visit>(visit));
}
template <class T>
void retain_marked(std::vector<T>& v, std::span<const uint8_t> bits, BitRange range) {
    retain_marked(v, bits, range, 0, [](T&) {});
}

}  // namespace korva::heap_bits
