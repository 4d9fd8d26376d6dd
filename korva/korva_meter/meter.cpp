#include "korva/korva_meter/meter.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

#include "platform/system/fatal.h"
#include "platform/system/heap.h"
#include "platform/system/sync.h"
#include "platform/system/tls.h"

namespace korva_meter {
namespace {

std::atomic<int32_t> g_meter_bytes[kMeterSlotCount];
// The highest value each counter has reached since its last reset.
std::atomic<int32_t> g_meter_peak[kMeterSlotCount];
std::atomic<uint8_t> g_meter_in_use[kMeterSlotCount];
std::atomic<uint32_t> g_meter_cursor{1};

constexpr uint32_t kMaxObject = 0x8000'0000u;  // totals stay below 2^31 - header
constexpr uint32_t kMaxSmallSize = 0x7FFF'FFE0u;

// Decimal text of `value` into `buffer`, without allocating.
const char* decimal(uint64_t value, char (&buffer)[24]) {
    char* p = buffer + sizeof buffer;
    *--p = '\0';
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return p;
}

[[noreturn]] void index_out_of_bounds(uint32_t index) {
    char digits[24];
    platform::write_stderr("index out of bounds: the len is 1024 but the index is ");
    platform::fatal_stop(decimal(index, digits));
}

// The per-thread cell lives in the process heap, never in the metered heap:
// the allocator reads it on every allocation.
// `t_cell` caches the cell for the fast path; the thread-local slot holds it
// too, for its exit hook.
thread_local MeterSlot* t_cell = nullptr;
thread_local bool t_cell_gone = false;

void destroy_cell(void* cell) {
    // Lookups from here on (the rest of this thread's exit) answer absent.
    t_cell_gone = true;
    t_cell = nullptr;
    platform::heap_free(cell);
}

alignas(platform::TlsSlot) unsigned char g_cell_slot_storage[sizeof(platform::TlsSlot)];
platform::OnceFlag g_cell_slot_once;
std::atomic<platform::TlsSlot*> g_cell_slot{nullptr};

void make_cell_slot(void*) {
    // Never destroyed: allocations may happen during the process's own exit.
    g_cell_slot.store(new (g_cell_slot_storage) platform::TlsSlot(destroy_cell),
                      std::memory_order_release);
}

platform::TlsSlot& cell_slot() {
    platform::TlsSlot* slot = g_cell_slot.load(std::memory_order_acquire);
    if (slot == nullptr) {
        g_cell_slot_once.call(make_cell_slot, nullptr);
        slot = g_cell_slot.load(std::memory_order_acquire);
    }
    return *slot;
}

uint32_t current_slot_for_charge() {
    MeterSlot* cell = MeterSlot::current_cell();
    uint32_t slot = cell == nullptr ? 0 : cell->value;
    if (slot >= kMeterSlotCount) index_out_of_bounds(slot);
    return slot;
}

uint32_t block_slot_index(const unsigned char* user) {
    uint32_t slot;
    std::memcpy(&slot, user - 16, sizeof slot);
    return slot < kMeterSlotCount ? slot : 0;
}

// The alignment every block of the process heap has at least: the C
// library's fundamental alignment where the heap is its malloc, 8 bytes for
// the Windows heap of a 32-bit process.
#if defined(_WIN32)
constexpr uint32_t kHeapAlign = 8;
#else
constexpr uint32_t kHeapAlign = alignof(std::max_align_t);
#endif
static_assert(kHeapAlign >= 8 && kHeapAlign <= 16 && (kHeapAlign & (kHeapAlign - 1)) == 0);

// The bytes a raw block needs beyond `header` so that a pointer aligned to
// `header` with `header` bytes below it fits wherever the heap puts it.
constexpr uint32_t padding_for(uint32_t header) {
    return header > kHeapAlign ? header - kHeapAlign : 0;
}

// Places the header in a raw block of size + header + padding_for(header)
// bytes and answers the caller's pointer. The word 8 bytes below the pointer
// holds its distance from the raw block's start.
unsigned char* carve(void* raw, uint32_t header, uint32_t slot, uint32_t size) {
    const uintptr_t raw_addr = reinterpret_cast<uintptr_t>(raw);
    if (raw_addr % kHeapAlign != 0)
        platform::fatal_stop("the process heap answered a misaligned block");
    const uintptr_t user_addr = (raw_addr + header + (header - 1)) & ~uintptr_t{header - 1};
    auto* user = reinterpret_cast<unsigned char*>(user_addr);
    const auto offset = static_cast<uint32_t>(user_addr - raw_addr);
    std::memcpy(user - 16, &slot, sizeof slot);
    std::memcpy(user - 12, &size, sizeof size);
    std::memcpy(user - 8, &offset, sizeof offset);
    return user;
}

void* raw_of(void* user) {
    uint32_t offset;
    std::memcpy(&offset, static_cast<unsigned char*>(user) - 8, sizeof offset);
    return static_cast<unsigned char*>(user) - offset;
}

}  // namespace

namespace detail {

void counter_add(uint32_t slot, int64_t delta) {
    std::atomic<int32_t>& counter = g_meter_bytes[slot];
    int32_t current = counter.load(std::memory_order_relaxed);
    for (;;) {
        int64_t next = static_cast<int64_t>(current) + delta;
        if (next > std::numeric_limits<int32_t>::max()) next = std::numeric_limits<int32_t>::max();
        if (next < std::numeric_limits<int32_t>::min()) next = std::numeric_limits<int32_t>::min();
        if (counter.compare_exchange_weak(current, static_cast<int32_t>(next),
                                          std::memory_order_seq_cst, std::memory_order_relaxed))
            break;
    }
    if (delta <= 0) return;
    std::atomic<int32_t>& peak = g_meter_peak[slot];
    int32_t high = peak.load(std::memory_order_relaxed);
    const int32_t now = counter.load(std::memory_order_relaxed);
    while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
    }
}

int32_t counter_value(uint32_t slot) {
    if (slot >= kMeterSlotCount) index_out_of_bounds(slot);
    return g_meter_bytes[slot].load(std::memory_order_relaxed);
}

}  // namespace detail

MeterSlot* MeterSlot::current_cell() {
    if (t_cell != nullptr) return t_cell;
    if (t_cell_gone) return nullptr;
    platform::TlsSlot& slot = cell_slot();
    void* fresh = platform::heap_alloc(sizeof(MeterSlot));
    if (fresh == nullptr) allocation_failed(sizeof(MeterSlot));
    auto* cell = new (fresh) MeterSlot{0};
    if (void* installed = slot.get()) platform::heap_free(installed);
    slot.set(cell);
    t_cell = cell;
    return cell;
}

void MeterSlot::set_current(MeterSlot slot) {
    MeterSlot* cell = current_cell();
    if (cell == nullptr)
        platform::fatal_stop(
            "cannot access a Thread Local Storage value during or after destruction");
    cell->value = slot.value;
}

uint32_t MeterSlot::usage(MeterSlot slot) {
    int32_t value = detail::counter_value(slot.value);
    return value < 0 ? 0u : static_cast<uint32_t>(value);
}

uint32_t MeterSlot::peak(MeterSlot slot) {
    if (slot.value >= kMeterSlotCount) index_out_of_bounds(slot.value);
    int32_t value = g_meter_peak[slot.value].load(std::memory_order_relaxed);
    return value < 0 ? 0u : static_cast<uint32_t>(value);
}

void MeterSlot::reset_peak(MeterSlot slot) {
    if (slot.value >= kMeterSlotCount) index_out_of_bounds(slot.value);
    g_meter_peak[slot.value].store(detail::counter_value(slot.value), std::memory_order_relaxed);
}

void* MeteredAllocator::alloc(uint32_t size, uint32_t align) {
    uint32_t header = align > 16 ? align : 16;
    if (header > kMaxObject / 2) return nullptr;  // no room for header, size and padding
    uint32_t total = size + header;
    if (total < size || total > kMaxObject - header) return nullptr;
    void* raw = platform::heap_alloc(static_cast<size_t>(total) + padding_for(header));
    if (raw == nullptr) return nullptr;
    uint32_t slot = current_slot_for_charge();
    detail::counter_add(slot, total);
    return carve(raw, header, slot, size);
}

void* MeteredAllocator::alloc_zeroed(uint32_t size) {
    if (size > kMaxSmallSize) return nullptr;
    void* raw = platform::heap_alloc_zeroed(static_cast<size_t>(size) + 16 + padding_for(16));
    if (raw == nullptr) return nullptr;
    uint32_t slot = current_slot_for_charge();
    detail::counter_add(slot, static_cast<int64_t>(size) + 16);
    return carve(raw, 16, slot, size);
}

void MeteredAllocator::dealloc(void* ptr, uint32_t size, uint32_t align) {
    uint32_t header = align > 16 ? align : 16;
    if (header > kMaxObject / 2) return;
    uint32_t total = size + header;
    if (total < size || total > kMaxObject - header) return;  // no such block can exist
    auto* user = static_cast<unsigned char*>(ptr);
    detail::counter_add(block_slot_index(user), -static_cast<int64_t>(total));
    platform::heap_free(raw_of(ptr));
}

void* MeteredAllocator::realloc(void* ptr, uint32_t old_size, uint32_t new_size) {
    if (old_size > kMaxSmallSize || new_size > kMaxSmallSize) return nullptr;
    auto* user = static_cast<unsigned char*>(ptr);
    uint32_t slot = block_slot_index(user);
    auto* old_raw = static_cast<unsigned char*>(raw_of(ptr));
    const size_t old_offset = static_cast<size_t>(user - old_raw);
    // The process heap grows or shrinks the block where it can (a large
    // block's pages are moved, not copied), keeping its bytes at their
    // offsets; the header and the data follow when the new block's
    // alignment puts the caller's pointer elsewhere.
    auto* raw = static_cast<unsigned char*>(
        platform::heap_realloc(old_raw, static_cast<size_t>(new_size) + 16 + padding_for(16)));
    if (raw == nullptr) return nullptr;
    const uintptr_t raw_addr = reinterpret_cast<uintptr_t>(raw);
    if (raw_addr % kHeapAlign != 0)
        platform::fatal_stop("the process heap answered a misaligned block");
    auto* new_user = reinterpret_cast<unsigned char*>((raw_addr + 31) & ~uintptr_t{15});
    if (new_user != raw + old_offset)
        std::memmove(new_user - 16, raw + old_offset - 16,
                     (old_size < new_size ? old_size : new_size) + 16);
    const auto offset = static_cast<uint32_t>(new_user - raw);
    std::memcpy(new_user - 12, &new_size, sizeof new_size);
    std::memcpy(new_user - 8, &offset, sizeof offset);
    detail::counter_add(slot, static_cast<int64_t>(new_size) - static_cast<int64_t>(old_size));
    return new_user;
}

uint32_t MeteredAllocator::block_size(const void* ptr) {
    uint32_t size;
    std::memcpy(&size, static_cast<const unsigned char*>(ptr) - 12, sizeof size);
    return size;
}

MeterSlot claim_slot() {
    for (uint32_t attempt = 0; attempt < kMeterSlotCount; ++attempt) {
        uint32_t candidate = g_meter_cursor.fetch_add(1, std::memory_order_relaxed) & 0x3FF;
        if (candidate == 0) continue;
        uint8_t expected = 0;
        if (g_meter_in_use[candidate].compare_exchange_strong(
                expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
            return MeterSlot{candidate};
    }
    return MeterSlot{0};
}

void release_slot(MeterSlot slot) {
    if (slot.value == 0) return;
    if (slot.value >= kMeterSlotCount) index_out_of_bounds(slot.value);
    g_meter_in_use[slot.value].store(0, std::memory_order_release);
}

void allocation_failed(size_t size) {
    char digits[24];
    platform::write_stderr("memory allocation of ");
    platform::write_stderr(decimal(size, digits));
    platform::fatal_stop(" bytes failed");
}

}  // namespace korva_meter
