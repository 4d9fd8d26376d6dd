#include "korva/korva_vm/gc/heap_bits.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace korva::heap_bits {

HeapBits HeapBits::allocate(std::span<const uint32_t> lengths) {
    HeapBits out;
    out.ranges.reserve(lengths.size());
    uint64_t next = 0;
    for (uint32_t length : lengths) {
        if (next + length > UINT32_MAX) panic("mark bit count overflows u32");
        out.ranges.push_back(BitRange{uint32_t(next), uint32_t(next + length)});
        next += length;
    }
    out.bits.assign(size_t((next + 7) / 8), 0);
    out.itemless.assign(out.bits.size(), 0);
    return out;
}

uint64_t HeapBits::bit_of(uint32_t kind, uint32_t one_based) const {
    if (kind >= ranges.size()) panic("mark bit of an unknown heap kind");
    if (one_based == 0) panic("mark bit of index 0");
    uint64_t bit = uint64_t(ranges[kind].start) + one_based - 1;
    if (bit / 8 >= bits.size()) panic("mark bit past the end of the mark bits");
    return bit;
}

bool HeapBits::is_marked(uint32_t kind, uint32_t one_based) const {
    uint64_t bit = bit_of(kind, one_based);
    return (bits[size_t(bit / 8)] >> (bit % 8)) & 1;
}

void WorkQueue::grow() {
    if (capacity_ > UINT32_MAX / 2) panic("work queue length overflows u32");
    const uint32_t capacity = capacity_ == 0 ? 1 : 2 * capacity_;
    auto items = std::make_unique_for_overwrite<uint32_t[]>(capacity);
    if (size_ != 0) std::memcpy(items.get(), items_.get(), size_t(size_) * sizeof(uint32_t));
    items_ = std::move(items);
    capacity_ = capacity;
}

uint64_t read_mark_bits(std::span<const uint8_t> bits, uint64_t position, uint32_t count) {
    if (count == 0) return 0;
    if (count > 64) panic("read_mark_bits reads at most 64 bits");
    if (position + count < position) panic("mark bit position overflows");
    uint64_t last = position + count - 1;
    if (last / 8 >= bits.size()) panic("read past the end of the mark bits");
    uint64_t first_byte = position / 8;
    uint32_t shift = uint32_t(position % 8);
    // Up to 9 bytes cover 64 bits at any bit offset.
    uint64_t low = 0;
    const uint64_t bytes = last / 8 - first_byte + 1;
    if (std::endian::native == std::endian::little && first_byte + 8 <= bits.size()) {
        // Eight whole bytes lie within the bits: one load. Bits past `count`
        // are masked off below.
        std::memcpy(&low, bits.data() + first_byte, 8);
    } else {
        for (uint64_t b = 0; b < bytes && b < 8; ++b)
            low |= uint64_t(bits[size_t(first_byte + b)]) << (8 * b);
    }
    uint64_t out = low >> shift;
    if (bytes == 9) out |= uint64_t(bits[size_t(first_byte + 8)]) << (64 - shift);
    if (count < 64) out &= (uint64_t(1) << count) - 1;
    return out;
}

CompactionMap build_compaction_map(const HeapBits& bits, BitRange range) {
    CompactionMap map;
    const uint32_t n = range.length();
    const uint32_t words = uint32_t((uint64_t(n) + 63) / 64);
    auto marks_of_word = [&](uint32_t w) {
        const uint32_t count = n - 64 * w < 64 ? n - 64 * w : 64;
        return std::pair{read_mark_bits(bits.bits, uint64_t(range.start) + 64ull * w, count),
                         count};
    };
    // The kept prefix: the whole words of marks, then the marks that lead
    // the first word that is not whole.
    uint32_t first = 0;
    uint32_t kept = 0;
    for (; first < words; ++first) {
        const auto [word, count] = marks_of_word(first);
        const uint32_t run = uint32_t(std::countr_one(word));
        if (run < count) {
            kept += run;
            break;
        }
        kept += count;
    }
    if (first == words) return map;
    map.length = n;
    map.rank_base = 64 * first;
    map.rank_count = n - map.rank_base;
    map.live_before.resize(words - first);
    // Every word's ranks are written below, so the buffer starts
    // uninitialized.
    map.ranks.resize(size_t(words - first) * 64);
    static_assert(std::endian::native == std::endian::little,
                  "byte k of the word is its bits 8k .. 8k + 7");
    uint64_t live = map.rank_base;
    for (uint32_t w = first; w < words; ++w) {
        const uint64_t word = marks_of_word(w).first;
        map.live_before[w - first] = uint32_t(live);
        uint8_t* const out = map.ranks.data() + size_t(w - first) * 64;
        // A word of dead items has zero ranks.
        if (word == 0) {
            std::memset(out, 0, 64);
            continue;
        }
        // The marks of each byte, summed in place, then the running sums
        // of the bytes before each one: byte k of `bytes * 0x0101...`
        // holds the sum of bytes 0 .. k, at most 64, and one more byte
        // shift leaves the sums before each byte (at most 56). A byte's
        // ranks are its own ranks plus that sum in each of their bytes:
        // at most 56 + 7, so bit 7, the mark, is left as it is.
        uint64_t bytes = word - ((word >> 1) & 0x5555555555555555ull);
        bytes = (bytes & 0x3333333333333333ull) + ((bytes >> 2) & 0x3333333333333333ull);
        bytes = (bytes + (bytes >> 4)) & 0x0F0F0F0F0F0F0F0Full;
        const uint64_t sums = bytes * 0x0101010101010101ull;
        const uint64_t before = sums << 8;
        for (uint32_t k = 0; k < 8; ++k) {
            const uint64_t ranks = kRankBytes[(word >> (8 * k)) & 0xff] +
                                   ((before >> (8 * k)) & 0xff) * 0x0101010101010101ull;
            std::memcpy(out + 8 * k, &ranks, 8);
        }
        live += sums >> 56;
    }
    if (live > n) panic("more live items than items");
    map.dead = uint32_t(n - live);
    if (map.dead == 0) panic("a dead item that the count did not find");
    map.kept_prefix = kept;
    return map;
}

uint32_t CompactionMap::shift_outside_ranks(uint32_t one_based) const {
    if (one_based == 0) panic("shift_index of index 0");
    // Items before the ranks lie in the kept prefix and keep their index.
    if (one_based - 1u < rank_base) return one_based;
    if (one_based - 1 < dead) panic("shifted index underflows");
    return one_based - dead;
}

bool CompactionMap::is_live(uint32_t one_based) const {
    if (keeps(one_based) || dead == 0) return true;
    const uint32_t k = one_based - 1u - rank_base;
    if (k >= rank_count) return true;
    return (ranks[k] & 0x80) != 0;
}

void MarkCursor::exhausted_panic(uint32_t fetched, uint32_t length) {
    if (fetched > length) panic("mark cursor fetched past its range");
    panic("mark cursor exhausted: the vector holds more items than its marks");
}

size_t shrunk_capacity(size_t capacity, size_t length, size_t high, size_t element_size) {
    if (length > high) panic("vector length exceeds its length before the collection");
    if (high > capacity) panic("vector length exceeds its capacity");
    const size_t survivors_room = length + length / 4;
    const size_t room_cap = survivors_room + kKeptCycleRoomBytes / element_size;
    const size_t cycle_room =
        capacity * element_size < kKeptCycleRoomMinBytes ? 0 : std::min(high + high / 4, room_cap);
    const size_t target = std::max(survivors_room, cycle_room);
    if (target >= capacity) return capacity;
    const size_t spare = capacity - target;
    if (2 * spare <= target || spare * element_size < 4096) return capacity;
    return target;
}

}  // namespace korva::heap_bits
