#pragma once
// ArrayIterator objects: their creation over an object, and one step of
// %ArrayIteratorPrototype%.next without its this check.
#include <cstdint>
#include <optional>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

enum class ArrayIterationKind : uint8_t { Keys = 0, Values = 1, Entries = 2 };

struct ArrayIterator {
    // A new ArrayIterator (24 bytes counted) over `object` from `next_index`.
    static Value create(Agent& agent, Value object, uint64_t next_index, ArrayIterationKind kind);
    // The next result (the index, the element, or [index, element]), or
    // none once the iterator is exhausted; it stays exhausted. A typed array
    // out of bounds is TypeError "TypedArray out of bounds"; other objects
    // read their length with LengthOfArrayLike.
    static JsResult<std::optional<Value>> step(Agent& agent, uint32_t iterator);
    // The same step without script or collection, for an iterator over an
    // Array (or an exhausted one), into `out`: false where the step must
    // read through the prototypes (a hole, an accessor) or the object is of
    // another kind; the iterator is then untouched.
    static bool try_step(Agent& agent, uint32_t iterator, std::optional<Value>& out);
};

}  // namespace korva
