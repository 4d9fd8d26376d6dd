#pragma once
// The peak of the heap bytes a piece of work holds. Include it in one source
// file of a benchmark program only: it replaces the global operator new and
// delete of that program with ones that count the bytes they hand out.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace bench {

inline std::atomic<size_t> g_live_bytes{0};
inline std::atomic<size_t> g_peak_bytes{0};

// Counts from now: the peak of the bytes held above what is held now.
class PeakBytes {
  public:
    void start() {
        base_ = g_live_bytes.load();
        g_peak_bytes.store(base_);
    }
    double peak() const { return static_cast<double>(g_peak_bytes.load() - base_); }

  private:
    size_t base_ = 0;
};

inline void* counted_alloc(size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    const size_t live = g_live_bytes.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    size_t peak = g_peak_bytes.load();
    while (live > peak && !g_peak_bytes.compare_exchange_weak(peak, live)) {
    }
    return p;
}

inline void counted_free(void* p) {
    if (p == nullptr) return;
    g_live_bytes.fetch_sub(malloc_usable_size(p));
    std::free(p);
}

}  // namespace bench

void* operator new(size_t size) {
    return bench::counted_alloc(size);
}
void* operator new[](size_t size) {
    return bench::counted_alloc(size);
}
void operator delete(void* p) noexcept {
    bench::counted_free(p);
}
void operator delete[](void* p) noexcept {
    bench::counted_free(p);
}
void operator delete(void* p, size_t) noexcept {
    bench::counted_free(p);
}
void operator delete[](void* p, size_t) noexcept {
    bench::counted_free(p);
}
