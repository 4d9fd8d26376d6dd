/*
 * Handles the value stack's out-of-line work: copying, growing, and moving values to open or close
 * gaps. Growth replaces the buffer, so positions are carried across as offsets from its start or
 * the frame base. Values in waiting frames below the base are kept throughout.
 */
#include "korva/korva_vm/value/value_stack.h"

#include <cstring>
#include <new>

#include "korva/korva_vm/base/panic.h"

namespace korva {

namespace {

Value* allocate_values(size_t n) {
    if (n > SIZE_MAX / sizeof(Value)) panic("value stack: size overflow");
    return static_cast<Value*>(::operator new(n * sizeof(Value)));
}

// Ranges may overlap, as when a tail shifts within the buffer; the zero test keeps an empty
// stack's null pointers from memmove.
void copy_values(Value* to, const Value* from, size_t n) {
    if (n != 0) std::memmove(to, from, n * sizeof(Value));
}

}  // namespace

ValueStack::ValueStack(const ValueStack& other) {
    const size_t total = size_t(other.top_ - other.start_);
    if (total == 0 && other.base_ == other.start_) return;
    start_ = allocate_values(total == 0 ? 1 : total);
    copy_values(start_, other.start_, total);
    base_ = start_ + (other.base_ - other.start_);
    top_ = start_ + total;
    end_ = start_ + (total == 0 ? 1 : total);
}

ValueStack& ValueStack::operator=(const ValueStack& other) {
    if (this != &other) {
        ValueStack copy(other);
        swap(copy);
    }
    return *this;
}

void ValueStack::free_buffer() {
    ::operator delete(start_);
}

// Takes the largest of double the room, the exact need and 8: a full buffer of 8 grows to 16 for
// one more value, but to 28 for 20 more.
void ValueStack::grow(size_t more) {
    const size_t total = size_t(top_ - start_);
    const size_t room = size_t(end_ - start_);
    if (more > SIZE_MAX / sizeof(Value) - total) panic("value stack: size overflow");
    size_t wanted = room * 2;
    if (wanted < total + more) wanted = total + more;
    if (wanted < 8) wanted = 8;
    Value* fresh = allocate_values(wanted);
    copy_values(fresh, start_, total);
    const size_t base = size_t(base_ - start_);
    ::operator delete(start_);
    start_ = fresh;
    base_ = fresh + base;
    top_ = fresh + total;
    end_ = fresh + wanted;
}

void ValueStack::extend(size_t n, Value fill) {
    reserve(n);
    // Reads `top_` and `base_` only after reserve, which may have moved them.
    for (Value* v = top_; v != base_ + n; ++v) *v = fill;
    top_ = base_ + n;
}

// Leaves `top_` alone; erase lowers it afterwards. Erasing indexes 1 and 2 of five values moves 3
// and 4 down to 1 and 2.
void ValueStack::close_gap(Value* first, Value* last) {
    copy_values(first, last, size_t(top_ - last));
}

Value* ValueStack::insert(Value* at, const Value* first, const Value* last) {
    if (at < base_ || at > top_ || last < first) panic("value stack: insert out of range");
    const size_t n = size_t(last - first);
    const size_t offset = size_t(at - base_);
    if (n == 0) return at;
    // Values of this buffer are copied out first: the moves below would
    // overwrite them.
    if (first < end_ && last > start_) {
        // The copy has its own buffer, so the second call cannot come back here.
        const ValueStack copy(std::span<const Value>(first, n));
        return insert(at, copy.begin(), copy.end());
    }
    if (size_t(end_ - top_) < n) {
        grow(n);
        at = base_ + offset;
    }
    copy_values(at + n, at, size_t(top_ - at));
    copy_values(at, first, n);
    top_ += n;
    return at;
}

}  // namespace korva
