#pragma once
// The interpreter's stack of active catch targets: a buffer of plain
// records whose push is laid out where it is used. Every loop statement
// pushes a handler as it begins, so the loop pushes them about as often as
// it calls; a std::vector's push_back is a call in the interpreter's
// largest functions (their inline growth limits leave it out of line).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "korva/korva_vm/env/environment_records.h"

namespace korva {

enum class ExceptionHandlerKind : uint8_t { CatchBlock = 0, IgnoreErrorAndNextInstruction = 1 };

// One active catch target. A CatchBlock keeps the environments of the
// running context at the time it was pushed.
struct ExceptionHandler {
    ExceptionHandlerKind kind = ExceptionHandlerKind::CatchBlock;
    uint32_t ip = 0;
    EnvironmentIndex lexical_environment;
    EnvironmentIndex variable_environment;
};

class ExceptionHandlerStack {
  public:
    using value_type = ExceptionHandler;
    using iterator = ExceptionHandler*;
    using const_iterator = const ExceptionHandler*;

    ExceptionHandlerStack() = default;
    ExceptionHandlerStack(std::initializer_list<ExceptionHandler> handlers) {
        append(handlers.begin(), handlers.end());
    }
    ExceptionHandlerStack(const ExceptionHandlerStack& other) {
        append(other.begin(), other.end());
    }
    ExceptionHandlerStack& operator=(const ExceptionHandlerStack& other) {
        if (this != &other) {
            clear();
            append(other.begin(), other.end());
        }
        return *this;
    }
    ExceptionHandlerStack(ExceptionHandlerStack&& other) noexcept { swap(other); }
    ExceptionHandlerStack& operator=(ExceptionHandlerStack&& other) noexcept {
        if (this != &other) {
            release();
            swap(other);
        }
        return *this;
    }
    ExceptionHandlerStack& operator=(std::initializer_list<ExceptionHandler> handlers) {
        clear();
        append(handlers.begin(), handlers.end());
        return *this;
    }
    ~ExceptionHandlerStack() { release(); }

    size_t size() const { return size_t(top_ - start_); }
    bool empty() const { return top_ == start_; }
    size_t capacity() const { return size_t(end_ - start_); }
    // No room above the top (also a stack without a buffer).
    bool full() const { return top_ == end_; }
    ExceptionHandler& operator[](size_t i) { return start_[i]; }
    const ExceptionHandler& operator[](size_t i) const { return start_[i]; }
    ExceptionHandler& back() { return top_[-1]; }
    const ExceptionHandler& back() const { return top_[-1]; }
    ExceptionHandler* begin() { return start_; }
    ExceptionHandler* end() { return top_; }
    const ExceptionHandler* begin() const { return start_; }
    const ExceptionHandler* end() const { return top_; }

    [[gnu::always_inline]] void push_back(const ExceptionHandler& handler) {
        if (top_ == end_) [[unlikely]]
            grow(1);
        *top_++ = handler;
    }
    void pop_back() { --top_; }
    void clear() { top_ = start_; }
    void reserve(size_t n) {
        if (n > capacity()) grow(n - size());
    }
    // Cut back to the first `n` handlers (`n` at most the size).
    void truncate(size_t n) { top_ = start_ + n; }
    // The handlers of `first` to `last`, which lie in another stack,
    // appended in order.
    void append(const ExceptionHandler* first, const ExceptionHandler* last) {
        const size_t n = size_t(last - first);
        if (n == 0) return;
        if (size_t(end_ - top_) < n) grow(n);
        std::memcpy(static_cast<void*>(top_), first, n * sizeof(ExceptionHandler));
        top_ += n;
    }

    void swap(ExceptionHandlerStack& other) noexcept {
        std::swap(start_, other.start_);
        std::swap(top_, other.top_);
        std::swap(end_, other.end_);
    }
    friend void swap(ExceptionHandlerStack& a, ExceptionHandlerStack& b) noexcept { a.swap(b); }

  private:
    static_assert(std::is_trivially_copyable_v<ExceptionHandler>);
    // Room for `more` handlers above the top: at least twice the capacity.
    [[gnu::noinline]] void grow(size_t more) {
        const size_t n = size();
        size_t wanted = capacity() < 4 ? 4 : 2 * capacity();
        if (wanted < n + more) wanted = n + more;
        auto* buffer =
            static_cast<ExceptionHandler*>(::operator new(wanted * sizeof(ExceptionHandler)));
        if (n != 0) std::memcpy(static_cast<void*>(buffer), start_, n * sizeof(ExceptionHandler));
        release();
        start_ = buffer;
        top_ = buffer + n;
        end_ = buffer + wanted;
    }
    void release() {
        if (start_) ::operator delete(start_);
        start_ = top_ = end_ = nullptr;
    }

    ExceptionHandler* start_ = nullptr;
    ExceptionHandler* top_ = nullptr;
    ExceptionHandler* end_ = nullptr;
};

}  // namespace korva
