#pragma once
// The collector's mark state and compaction maps. Every heap kind owns one
// contiguous range of bits in a single mark vector; after marking, each
// kind's bits become a compaction map that renumbers a surviving item to its
// old index minus the dead items before it. Kinds are small integers chosen
// by the collector's kind table (gc/collector.h); this layer knows nothing of
// the records themselves.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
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
    // Sets the item's bit and answers whether it was clear before. Items past
    // the kind's range (never pushed by a sound heap) answer false. Marking
    // runs on the Agent's one thread, so a plain read and write suffice.
    [[gnu::always_inline]] bool test_and_set(uint32_t kind, uint32_t one_based) {
        if (kind >= ranges.size()) [[unlikely]] panic("mark bit of an unknown heap kind");
        if (one_based == 0) [[unlikely]] panic("mark bit of index 0");
        const BitRange range = ranges[kind];
        if (one_based > range.length()) return false;
        const uint32_t bit = range.start + (one_based - 1);
        const uint8_t mask = uint8_t(1u << (bit % 8));
        uint8_t& byte = bits[bit / 8];
        if (byte & mask) return false;
        byte = uint8_t(byte | mask);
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
        if (size_ == capacity_) [[unlikely]] grow();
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
    [[gnu::always_inline]] void push(uint32_t kind, uint32_t one_based) { queues[kind].push_back(one_based); }
    bool empty() const {
        for (const auto& q : queues)
            if (!q.empty()) return false;
        return true;
    }
};

// `count` (0..64) bits from `position`, the first in bit 0 of the answer.
uint64_t read_mark_bits(std::span<const uint8_t> bits, uint64_t position, uint32_t count);

// The set bits of a word. Without a population-count instruction in the
// target the compiler's builtin is a library call; this form stays inline.
inline uint32_t count_bits(uint64_t x) {
#if defined(__POPCNT__)
    return uint32_t(__builtin_popcountll(x));
#else
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return uint32_t((x * 0x0101010101010101ull) >> 56);
#endif
}

// One kind's renumbering. Empty (dead == 0) when nothing of the kind died.
struct CompactionMap {
    std::vector<uint64_t> words;        // bit b of word w: item 64w + b + 1
    std::vector<uint32_t> live_before;  // marked items in the earlier words
    uint32_t dead = 0;

    // The new 1-based index of a live item (the strong form: the target is
    // known to be marked). Indexes past the marked range drop by `dead`.
    uint32_t shift_index(uint32_t one_based) const {
        if (dead == 0) return one_based;
        return shift(one_based, false);
    }
    // The weak form: 0 when the item died.
    uint32_t shift_weak_index(uint32_t one_based) const {
        if (dead == 0) return one_based;
        return shift(one_based, true);
    }

    // Whether item `one_based` survives (indexes past the range do).
    bool is_live(uint32_t one_based) const;

private:
    uint32_t shift(uint32_t one_based, bool weak) const {
        if (one_based == 0) [[unlikely]] panic("shift_index of index 0");
        const uint32_t j = one_based - 1;
        const uint32_t w = j / 64;
        if (w >= words.size()) [[unlikely]] return shift_past_range(one_based);
        const uint64_t word = words[w];
        const uint32_t b = j % 64;
        if (weak && !((word >> b) & 1)) return 0;
        const uint64_t below = word & ((uint64_t(1) << b) - 1);
        // The live items before `j` number at most j < the kind's length,
        // a u32: the sum and the 1-based answer cannot overflow.
        return live_before[w] + count_bits(below) + 1;
    }
    uint32_t shift_past_range(uint32_t one_based) const;
};

CompactionMap build_compaction_map(const HeapBits& bits, BitRange range);

// Shape handles keep a flag in bit 31 and a non-zero 1-based index in the
// low 31 bits; rewriting keeps the flag. The weak form answers 0 for a dead
// shape.
inline constexpr uint32_t kShapeHandleFlag = 0x8000'0000u;
inline uint32_t shape_handle_index(uint32_t handle) {
    const uint32_t index = handle & ~kShapeHandleFlag;
    if (index == 0) [[unlikely]] panic("ObjectShape index is a non-zero u31");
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
    bool next() {
        if (left_ == 0) refill();
        bool marked = word_ & 1;
        word_ >>= 1;
        --left_;
        return marked;
    }

private:
    // The next (up to) 64 marks of the range.
    void refill();

    std::span<const uint8_t> bits_;
    BitRange range_;
    uint64_t word_ = 0;
    uint32_t fetched_ = 0;
    uint32_t left_ = 0;
};

// The capacity a filtered vector keeps: unchanged while at most a third of
// it is spare or the spare bytes are under 4096, else length + length / 4.
size_t shrunk_capacity(size_t capacity, size_t length, size_t element_size);

template <class T, class A>
void shrink_after_compaction(std::vector<T, A>& v) {
    size_t target = shrunk_capacity(v.capacity(), v.size(), sizeof(T));
    if (target == v.capacity()) return;
    if (target == 0) {
        std::vector<T, A>(v.get_allocator()).swap(v);
        return;
    }
    std::vector<T, A> smaller(v.get_allocator());
    smaller.reserve(target);
    smaller.insert(smaller.end(), std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
    v.swap(smaller);
}

// Removes the items whose marks are clear, keeping the order, and shrinks
// the vector. `visit` sees each survivor once, at its new place, in the
// same pass.
template <class T, class Visit>
void retain_marked(std::vector<T>& v, std::span<const uint8_t> bits, BitRange range, Visit&& visit) {
    MarkCursor cursor(bits, range);
    size_t out = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        if (!cursor.next()) continue;
        if (out != i) v[out] = std::move(v[i]);
        visit(v[out]);
        ++out;
    }
    v.erase(v.begin() + ptrdiff_t(out), v.end());
    shrink_after_compaction(v);
}
template <class T>
void retain_marked(std::vector<T>& v, std::span<const uint8_t> bits, BitRange range) {
    retain_marked(v, bits, range, [](T&) {});
}

}  // namespace korva::heap_bits
