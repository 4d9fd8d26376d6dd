/*
 * Serves reads of array records kept in the agent's heap columns, and appends new ones. Each query
 * turns the 1-based array number into a row through the checked column accessors, so a bad number
 * panics before a field is read.
 */
#include "korva/korva_vm/heap/arrays.h"

#include <algorithm>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"

namespace korva {

void ArrayColumns::invalid_array_panic() {
    panic("Invalid Array reference");
}

uint32_t Array::allocate(Agent& agent, ElementsVector elements, uint32_t backing_object) {
    ArrayColumns& arrays = agent.heap.arrays;
    // Tested before the push, so the 1-based index still fits 32 bits.
    if (arrays.size() >= UINT32_MAX - 1) panic("Failed to allocate Array");
    ArrayIndex index = arrays.push(elements, backing_object);
    agent.add_allocated(kArrayRecordBytes);
    return index.one_based;
}

uint32_t Array::length(Agent& agent, uint32_t array) {
    return agent.heap.arrays.elements(ArrayIndex{array}).len;
}

bool Array::length_writable(Agent& agent, uint32_t array) {
    return (agent.heap.arrays.elements(ArrayIndex{array}).flag & kArrayLengthWritable) != 0;
}

bool Array::is_sparse(Agent& agent, uint32_t array) {
    return (agent.heap.arrays.elements(ArrayIndex{array}).flag & kArraySparse) != 0;
}

void Array::invalid_storage_panic() {
    panic("Invalid ElementsVector: No item at index");
}

Value Array::element_past_storage(Agent& agent, uint32_t array, uint32_t index) {
    // Only a sparse array below its length consults the backing object. Anything but a default
    // data property answers empty, so accessors never reach the caller as values.
    if (!is_sparse(agent, array) || index >= length(agent, array)) return Value::empty();
    std::optional<StoredProperty> s =
        OrdinaryObject::get_own_property(agent, agent.heap.arrays.backing_object(ArrayIndex{array}),
                                         PropertyKey{Value::integer(index)});
    if (!s || s->descriptor.code != kDefaultDescriptorCode) return Value::empty();
    return s->value;
}

}  // namespace korva
