/*
 * Stores strings in buckets of doubling size, so a slot table never has to be moved or copied once
 * strings are in it. ArenaString grows a byte buffer, and into_atom trims it and passes it to
 * register_string, which records it in the next slot and returns a borrowed Atom. From then on the
 * Arena owns the block and frees it in its destructor, so the Atom must not be read after that. A
 * buffer that never reaches into_atom is freed by its own ArenaString.
 */
#include "korva/js_allocator/arena.h"

#include <bit>
#include <cstring>

#include "korva/korva_meter/meter.h"
#include "platform/utf8/utf8.h"
#include "platform/system/fatal.h"

namespace korva {
namespace {

using korva_meter::MeteredAllocator;

// Strings are byte blocks of the metered allocator.
constexpr uint32_t kAlign = 1;

char* alloc_bytes(uint32_t size) {
    void* p = MeteredAllocator::alloc(size, kAlign);
    if (!p) korva_meter::allocation_failed(size);
    return static_cast<char*>(p);
}

}  // namespace

Arena::~Arena() {
    for (Bucket& bucket : buckets_) {
        if (!bucket.slots) continue;
        // count is the bucket's capacity, not the number of strings in it. Slots not yet filled
        // are still zero from alloc_zeroed, and their null data skips them.
        for (uint32_t i = 0; i < bucket.count; ++i)
            if (bucket.slots[i].data)
                MeteredAllocator::dealloc(bucket.slots[i].data, bucket.slots[i].size, kAlign);
        MeteredAllocator::dealloc(bucket.slots, bucket.count * static_cast<uint32_t>(sizeof(Slot)),
                                  16);
    }
}

Atom Arena::register_string(char* data, uint32_t size) {
    if (string_count_ > UINT32_MAX - 64)
        platform::fatal_stop("string arena: string count overflow");
    // Adding 64 lets the top bit choose the bucket and the lower bits the slot. String 0 has index
    // 64 and goes to bucket 0, slot 0; string 64 has index 128 and goes to bucket 1, slot 0;
    // string 200 has index 264 and goes to bucket 2, slot 8.
    const uint32_t index = string_count_ + 64;
    const uint32_t h = 31 - static_cast<uint32_t>(std::countl_zero(index));
    const uint32_t b = h - 6;
    const uint32_t slot = index - (uint32_t{1} << h);
    if (b >= kBucketCount) platform::fatal_stop("string arena: capacity overflow");
    Bucket& bucket = buckets_[b];
    if (!bucket.slots) {
        // The flag is set while slots is still null, so a nested call during the allocation stops
        // here instead of creating the bucket twice.
        if (creating_bucket_) platform::fatal_stop("string arena: reentrant init");
        creating_bucket_ = true;
        const uint64_t count = uint64_t{64} << b;
        const uint64_t bytes = count * sizeof(Slot);
        // The size is worked out in 64 bits, and this limit keeps the casts to 32 bits below
        // lossless.
        if (bytes >= (uint64_t{1} << 31)) platform::fatal_stop("string arena: capacity overflow");
        auto* slots =
            static_cast<Slot*>(MeteredAllocator::alloc_zeroed(static_cast<uint32_t>(bytes)));
        if (!slots) korva_meter::allocation_failed(static_cast<size_t>(bytes));
        bucket.slots = slots;
        bucket.count = static_cast<uint32_t>(count);
        creating_bucket_ = false;
    }
    string_count_ += 1;
    if (string_bytes_ > UINT32_MAX - size)
        platform::fatal_stop("string arena: byte count overflow");
    string_bytes_ += size;
    Slot& s = bucket.slots[slot];
    if (s.data) {
        MeteredAllocator::dealloc(data, size, kAlign);
        platform::fatal_stop(
            "internal error: entered unreachable code: string arena slot written twice");
    }
    s = Slot{data, size};
    return Atom(data, size);
}

ArenaString::ArenaString(uint32_t capacity, Arena& arena) : arena_(&arena) {
    if (capacity > 0) {
        data_ = alloc_bytes(capacity);
        capacity_ = capacity;
    }
}

ArenaString::~ArenaString() {
    if (data_) MeteredAllocator::dealloc(data_, capacity_, kAlign);
}

void ArenaString::reserve_more(uint32_t extra) {
    // Written as a subtraction so that the test cannot wrap; size_ + extra then fits in 32 bits.
    if (extra > UINT32_MAX - size_) platform::fatal_stop("string arena: buffer size overflow");
    const uint32_t needed = size_ + extra;
    if (needed <= capacity_) return;
    // Capacity 8 with 9 bytes needed grows to 16, with 20 needed to 20, and an empty buffer asked
    // for 1 byte gets 8. The final clamp still covers needed, which is itself a 32-bit value.
    uint64_t grown = uint64_t{capacity_} * 2;
    if (grown < needed) grown = needed;
    if (grown < 8) grown = 8;
    if (grown > UINT32_MAX) grown = UINT32_MAX;
    char* p;
    if (data_) {
        p = static_cast<char*>(
            MeteredAllocator::realloc(data_, capacity_, static_cast<uint32_t>(grown)));
        if (!p) korva_meter::allocation_failed(static_cast<size_t>(grown));
    } else {
        p = alloc_bytes(static_cast<uint32_t>(grown));
    }
    data_ = p;
    capacity_ = static_cast<uint32_t>(grown);
}

void ArenaString::push_char(char32_t cp) {
    char buf[4];
    const uint32_t n = platform::utf8::encode(cp, buf);
    reserve_more(n);
    std::memcpy(data_ + size_, buf, n);
    size_ += n;
}

void ArenaString::push_str(std::string_view bytes) {
    // On a buffer without a block, reserve_more(0) allocates nothing, and memcpy would be given a
    // null data_.
    if (bytes.empty()) return;
    if (bytes.size() > UINT32_MAX) platform::fatal_stop("string arena: buffer size overflow");
    reserve_more(static_cast<uint32_t>(bytes.size()));
    std::memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ += static_cast<uint32_t>(bytes.size());
}

void ArenaString::push_byte(char byte) {
    reserve_more(1);
    data_[size_++] = byte;
}

Atom ArenaString::into_atom() && {
    // The size can be zero while a block exists, after clear() or an initial capacity, so the
    // block is freed here.
    if (size_ == 0) {
        if (data_) MeteredAllocator::dealloc(data_, capacity_, kAlign);
        data_ = nullptr;
        capacity_ = 0;
        return Atom();
    }
    // The Arena frees the block with the size kept in its slot, so the capacity has to match the
    // length exactly.
    if (capacity_ > size_) {
        char* p = static_cast<char*>(MeteredAllocator::realloc(data_, capacity_, size_));
        if (!p) korva_meter::allocation_failed(size_);
        data_ = p;
        capacity_ = size_;
    }
    // The members are reset before the block is handed over, so the destructor does not free what
    // the Arena now owns.
    char* data = data_;
    const uint32_t size = size_;
    data_ = nullptr;
    size_ = capacity_ = 0;
    return arena_->register_string(data, size);
}

}  // namespace korva
