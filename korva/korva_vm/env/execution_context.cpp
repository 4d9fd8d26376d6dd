/*
 * Grows the context stack when a push finds it full: a new block is filled from the old one, the
 * old one is freed, and the pushed copy lands after the moved entries.
 */
#include "korva/korva_vm/env/execution_context.h"

#include <cstdint>
#include <cstring>

#include "korva/korva_vm/base/panic.h"

namespace korva {

ExecutionContext& ExecutionContextVector::push_when_full(const ExecutionContext& context) {
    // Copied first: the growth frees the storage `context` may lie in.
    const ExecutionContext pushed = context;
    const size_t count = size();
    const size_t capacity = count == 0 ? 1 : 2 * count;
    // Checked by division, before allocate multiplies, so the byte count cannot wrap.
    if (capacity > SIZE_MAX / sizeof(ExecutionContext))
        panic("interpreter: the execution context stack is too large");
    ExecutionContext* const grown = std::allocator<ExecutionContext>().allocate(capacity);
    if (count != 0)
        std::memcpy(static_cast<void*>(grown), first_, count * sizeof(ExecutionContext));
    release();
    first_ = grown;
    last_ = grown + count;
    end_of_storage_ = grown + capacity;
    ExecutionContext* const top = std::construct_at(last_, pushed);
    ++last_;
    return *top;
}

}  // namespace korva
