#pragma once
// The process-wide metered allocator. Every block carries the meter slot that
// was current on the allocating thread, and 1,024 per-slot counters hold the
// live bytes charged to each slot. A JavaScript context claims a slot and
// makes it current while its engine runs, so the slot's counter is the memory
// the context holds. Slot 0 is the unmetered slot.
//
// The allocator only measures; it never refuses because a counter is high.
#include <cstddef>
#include <cstdint>

namespace korva_meter {

inline constexpr uint32_t kMeterSlotCount = 1024;

// A meter slot number, 0..1023; 0 means unmetered.
struct MeterSlot {
    uint32_t value = 0;

    // The calling thread's cell, created (slot 0) on first use; null while
    // and after the thread's cell is destroyed at thread exit.
    static MeterSlot* current_cell();
    // Makes `slot` the calling thread's current slot. Stops the thread when
    // its cell is gone. Not range-checked: only 0..1023 may be set.
    static void set_current(MeterSlot slot);
    // The slot's counter, clamped below at 0. `slot` must be 0..1023.
    static uint32_t usage(MeterSlot slot);
    // The highest value the slot's counter reached since `reset_peak` (which
    // sets it to the counter's present value), clamped below at 0.
    static uint32_t peak(MeterSlot slot);
    static void reset_peak(MeterSlot slot);
};

// Block layout: for `size` bytes at alignment `align`, header = max(align,
// 16); the caller's pointer is header-aligned, and the 32-bit word 16 bytes
// below it holds the block's slot (the next word holds the requested size,
// for deallocation without a size). A block is charged size + header bytes.
struct MeteredAllocator {
    // `align` is a power of two. Null when the size is out of range or the
    // process heap refused; nothing is charged then.
    static void* alloc(uint32_t size, uint32_t align);
    // Zero-filled; alignment at most 16.
    static void* alloc_zeroed(uint32_t size);
    // `size` and `align` are those of the allocation. The block's own slot
    // is credited, whatever the calling thread's current slot.
    static void dealloc(void* ptr, uint32_t size, uint32_t align);
    // Makes the block one of `new_size` bytes (alignment at most 16), in
    // place where the process heap can grow or shrink it; the block stays
    // charged to its own slot. Null leaves the old block valid and charged.
    static void* realloc(void* ptr, uint32_t old_size, uint32_t new_size);
    // The size that was requested for a block of this allocator.
    static uint32_t block_size(const void* ptr);
};

// Claims a free slot for a new JavaScript context: up to 1,024 tries along a
// shared cursor, skipping slot 0; answers slot 0 when every slot is taken.
MeterSlot claim_slot();
// Makes a claimed slot claimable again. Slot 0 is left alone.
void release_slot(MeterSlot slot);

// The out-of-memory stop of code that does not handle a failed allocation:
// writes "memory allocation of <size> bytes failed" and a line end to
// standard error, then aborts.
[[noreturn]] void allocation_failed(size_t size);

namespace detail {
// Adds `delta` to a slot's counter, saturating at the counter's signed
// 32-bit range instead of wrapping: a wrapped counter would read as small
// or negative and switch the slot's memory limit off.
void counter_add(uint32_t slot, int64_t delta);
// The raw signed counter.
int32_t counter_value(uint32_t slot);
}  // namespace detail

}  // namespace korva_meter
