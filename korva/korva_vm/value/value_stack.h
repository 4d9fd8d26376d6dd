#pragma once
// The interpreter's value stack: one buffer of values with a frame base.
// The running frame sees the values from the base up, as a vector of its
// own: `stack[i]`, size(), back(), push_back() and the rest act on that
// part and cost what a vector's would (one load of the base). The values
// below the base belong to the frames that wait for it; `start` to `top`
// is everything the buffer holds.
//
// Values are plain words: the buffer is copied bytewise when it grows,
// and pointers into it are valid until the next growth.
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <span>
#include <utility>

#include "korva/korva_vm/value/value.h"

namespace korva {

class ValueStack {
  public:
    using value_type = Value;
    using iterator = Value*;
    using const_iterator = const Value*;

    ValueStack() = default;
    ValueStack(std::initializer_list<Value> values) { append(values.begin(), values.end()); }
    explicit ValueStack(std::span<const Value> values) {
        append(values.data(), values.data() + values.size());
    }
    ValueStack(const ValueStack& other);
    ValueStack& operator=(const ValueStack& other);
    ValueStack(ValueStack&& other) noexcept { swap(other); }
    ValueStack& operator=(ValueStack&& other) noexcept {
        if (this != &other) {
            release();
            swap(other);
        }
        return *this;
    }
    ValueStack& operator=(std::initializer_list<Value> values) {
        clear();
        append(values.begin(), values.end());
        return *this;
    }
    ~ValueStack() { release(); }

    // The running frame's part.
    size_t size() const { return size_t(top_ - base_); }
    bool empty() const { return top_ == base_; }
    size_t capacity() const { return size_t(end_ - base_); }
    Value* data() { return base_; }
    const Value* data() const { return base_; }
    Value& operator[](size_t i) { return base_[i]; }
    const Value& operator[](size_t i) const { return base_[i]; }
    Value& back() { return top_[-1]; }
    const Value& back() const { return top_[-1]; }
    Value* begin() { return base_; }
    Value* end() { return top_; }
    const Value* begin() const { return base_; }
    const Value* end() const { return top_; }
    std::reverse_iterator<Value*> rbegin() { return std::reverse_iterator<Value*>(top_); }
    std::reverse_iterator<Value*> rend() { return std::reverse_iterator<Value*>(base_); }

    // `v` by value: it may be a value of this buffer, which growth moves.
    void push_back(Value v) { push_back_in_line(v); }
    // The same laid out in the caller whatever its size: in the largest
    // interpreter functions the 32-bit build's inliner leaves push_back out
    // of line, a call for each push.
    [[gnu::always_inline]] void push_back_in_line(Value v) {
        if (top_ == end_) [[unlikely]]
            grow(1);
        *top_++ = v;
    }
    // Room for `n` more values above the top, for pushes that then need no
    // test of their own (`push_in_room`): a second push need not read the
    // bounds again after the first one's store.
    void make_room(size_t n) {
        if (size_t(end_ - top_) < n) [[unlikely]]
            grow(n);
    }
    void push_in_room(Value v) { *top_++ = v; }
    void pop_back() { --top_; }
    void clear() { top_ = base_; }
    // Room for `n` values above the frame base.
    void reserve(size_t n) {
        if (n > capacity()) grow(n - size());
    }
    // New values are empty (`Value{}`), as a vector's are.
    void resize(size_t n) { resize(n, Value{}); }
    void resize(size_t n, Value fill) {
        if (n <= size()) [[likely]] {
            top_ = base_ + n;
            return;
        }
        extend(n, fill);
    }
    // The frame's part set to its first `n` values, in line wherever it is
    // used, where a resize or an erase may be left as a call: `n` at most
    // its size, or at most its capacity where the values past its top were
    // written through data() into the room above it.
    [[gnu::always_inline]] void truncate(size_t n) { top_ = base_ + n; }
    Value* erase(Value* first, Value* last) {
        if (last != top_) [[unlikely]]
            close_gap(first, last);
        top_ -= last - first;
        return first;
    }
    Value* erase(Value* at) { return erase(at, at + 1); }
    Value* insert(Value* at, Value v) { return insert(at, &v, &v + 1); }
    Value* insert(Value* at, const Value* first, const Value* last);

    // Frames. A callee's frame begins `first` values above the running
    // frame's base, where its caller pushed its arguments, and holds
    // `count` values: fewer arguments are padded with undefined (the
    // room for them is there), more are left above the frame's top.
    // Offsets, not pointers, name a waiting frame's base and top: growth
    // moves the buffer.
    size_t base_offset() const { return size_t(base_ - start_); }
    size_t top_offset() const { return size_t(top_ - start_); }
    void enter_frame(size_t first, size_t count) {
        base_ += first;
        Value* const frame_top = base_ + count;
        while (top_ < frame_top) *top_++ = Value::undefined();
        top_ = frame_top;
    }
    // Back to a waiting frame: its base and top as offsets.
    void leave_frame(size_t base, size_t top) {
        base_ = start_ + base;
        top_ = start_ + top;
    }
    // Every value the buffer holds, the waiting frames' too.
    std::span<const Value> whole() const { return std::span<const Value>(start_, top_); }
    std::span<Value> whole() { return std::span<Value>(start_, top_); }
    // Empties the whole buffer: the base goes back to its start.
    void reset() { base_ = top_ = start_; }

    void swap(ValueStack& other) noexcept {
        std::swap(start_, other.start_);
        std::swap(base_, other.base_);
        std::swap(top_, other.top_);
        std::swap(end_, other.end_);
    }
    friend void swap(ValueStack& a, ValueStack& b) noexcept { a.swap(b); }

  private:
    void append(const Value* first, const Value* last) { insert(top_, first, last); }
    // Room for `more` values above the top; the frame base keeps its
    // offset in the buffer.
    void grow(size_t more);
    void extend(size_t n, Value fill);
    void close_gap(Value* first, Value* last);
    void release() {
        if (start_) free_buffer();
        start_ = base_ = top_ = end_ = nullptr;
    }
    void free_buffer();

    Value* start_ = nullptr;
    Value* base_ = nullptr;
    Value* top_ = nullptr;
    Value* end_ = nullptr;
};

}  // namespace korva
