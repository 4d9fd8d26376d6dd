// Replaces the global operator new and delete family so that every C++
// allocation of a program that links this object goes through the metered
// allocator. A failed allocation that the caller does not handle (every form
// but nothrow) stops the process with the out-of-memory report.
#include <cstddef>
#include <cstdint>
#include <new>

#include "korva/korva_meter/meter.h"

namespace {

constexpr uint32_t kDefaultAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

void* try_alloc(size_t size, size_t align) noexcept {
    if (size > UINT32_MAX || align > UINT32_MAX) return nullptr;
    return korva_meter::MeteredAllocator::alloc(static_cast<uint32_t>(size),
                                                static_cast<uint32_t>(align));
}

void* must_alloc(size_t size, size_t align) {
    void* p = try_alloc(size, align);
    if (p == nullptr) korva_meter::allocation_failed(size);
    return p;
}

// The block remembers its requested size, so unsized deletes and sized ones
// take the same, trusted figure.
void release(void* p, size_t align) noexcept {
    if (p == nullptr) return;
    korva_meter::MeteredAllocator::dealloc(p, korva_meter::MeteredAllocator::block_size(p),
                                           static_cast<uint32_t>(align));
}

size_t align_of(std::align_val_t a) {
    return static_cast<size_t>(a);
}

}  // namespace

void* operator new(size_t size) {
    return must_alloc(size, kDefaultAlign);
}
void* operator new[](size_t size) {
    return must_alloc(size, kDefaultAlign);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return try_alloc(size, kDefaultAlign);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return try_alloc(size, kDefaultAlign);
}
void* operator new(size_t size, std::align_val_t align) {
    return must_alloc(size, align_of(align));
}
void* operator new[](size_t size, std::align_val_t align) {
    return must_alloc(size, align_of(align));
}
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return try_alloc(size, align_of(align));
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return try_alloc(size, align_of(align));
}

void operator delete(void* p) noexcept {
    release(p, kDefaultAlign);
}
void operator delete[](void* p) noexcept {
    release(p, kDefaultAlign);
}
void operator delete(void* p, size_t) noexcept {
    release(p, kDefaultAlign);
}
void operator delete[](void* p, size_t) noexcept {
    release(p, kDefaultAlign);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p, kDefaultAlign);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p, kDefaultAlign);
}
void operator delete(void* p, std::align_val_t align) noexcept {
    release(p, align_of(align));
}
void operator delete[](void* p, std::align_val_t align) noexcept {
    release(p, align_of(align));
}
void operator delete(void* p, size_t, std::align_val_t align) noexcept {
    release(p, align_of(align));
}
void operator delete[](void* p, size_t, std::align_val_t align) noexcept {
    release(p, align_of(align));
}
void operator delete(void* p, std::align_val_t align, const std::nothrow_t&) noexcept {
    release(p, align_of(align));
}
void operator delete[](void* p, std::align_val_t align, const std::nothrow_t&) noexcept {
    release(p, align_of(align));
}
