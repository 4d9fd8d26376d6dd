#include "platform/system/tls.h"

#include <windows.h>

#include <atomic>

#include "platform/system/fatal.h"

// Fiber-local slots are the system's thread-local slots with a callback on
// thread exit. The callback gets only the value, so each slot of the table
// below has a callback of its own that knows its index and hook.
namespace platform {
namespace {

constexpr uint32_t kSlots = 16;

struct SlotEntry {
    std::atomic<DWORD> index{FLS_OUT_OF_INDEXES};
    std::atomic<void (*)(void*)> hook{nullptr};
};
SlotEntry g_slots[kSlots];
std::atomic<uint32_t> g_used{0};

template <uint32_t N>
void WINAPI on_exit(void* value) {
    if (value == nullptr) return;
    SlotEntry& entry = g_slots[N];
    // The slot reads as null while its hook runs.
    FlsSetValue(entry.index.load(std::memory_order_acquire), nullptr);
    if (void (*hook)(void*) = entry.hook.load(std::memory_order_acquire)) hook(value);
}

constexpr PFLS_CALLBACK_FUNCTION callback_of(uint32_t n) {
    constexpr PFLS_CALLBACK_FUNCTION table[kSlots] = {
        on_exit<0>,  on_exit<1>,  on_exit<2>,  on_exit<3>, on_exit<4>,  on_exit<5>,
        on_exit<6>,  on_exit<7>,  on_exit<8>,  on_exit<9>, on_exit<10>, on_exit<11>,
        on_exit<12>, on_exit<13>, on_exit<14>, on_exit<15>};
    return table[n];
}

}  // namespace

TlsSlot::TlsSlot(void (*exit_hook)(void*)) {
    const uint32_t n = g_used.fetch_add(1, std::memory_order_acq_rel);
    if (n >= kSlots) fatal_stop("platform::TlsSlot: no thread-local slot left");
    g_slots[n].hook.store(exit_hook, std::memory_order_release);
    const DWORD index = FlsAlloc(exit_hook != nullptr ? callback_of(n) : nullptr);
    if (index == FLS_OUT_OF_INDEXES) fatal_stop("platform::TlsSlot: no thread-local slot left");
    g_slots[n].index.store(index, std::memory_order_release);
    key_ = n;
}

TlsSlot::~TlsSlot() {
    // Freeing the index calls the callbacks of the threads that still hold a
    // value; with the hook cleared first, they do nothing.
    SlotEntry& entry = g_slots[key_];
    entry.hook.store(nullptr, std::memory_order_release);
    FlsFree(entry.index.load(std::memory_order_acquire));
}

void* TlsSlot::get() const {
    return FlsGetValue(g_slots[key_].index.load(std::memory_order_relaxed));
}

void TlsSlot::set(void* value) {
    FlsSetValue(g_slots[key_].index.load(std::memory_order_relaxed), value);
}

}  // namespace platform
