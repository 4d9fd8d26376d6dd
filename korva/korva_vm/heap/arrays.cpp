#include "korva/korva_vm/heap/arrays.h"

#include <algorithm>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"

namespace korva {

uint32_t ArrayColumns::checked_row(ArrayIndex array) const {
    if (!contains(array)) panic("Invalid Array reference");
    return row(array);
}

uint32_t Array::allocate(Agent& agent, ElementsVector elements, uint32_t backing_object) {
    ArrayColumns& arrays = agent.heap.arrays;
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

std::span<Value> Array::stored_elements(Agent& agent, uint32_t array) {
    ElementsVector v = agent.heap.arrays.elements(ArrayIndex{array});
    if (is_empty_class(v.cls)) return {};
    Value* base;
    uint64_t room;
    if (!agent.heap.elements.values(v.cls).slots.locate(v.index, base, room))
        panic("Invalid ElementsVector: No item at index");
    return {base, size_t(std::min<uint64_t>(v.len, room))};
}

Value Array::element(Agent& agent, uint32_t array, uint32_t index) {
    std::span<Value> slots = stored_elements(agent, array);
    if (index < slots.size() && !slots[index].is_empty()) return slots[index];
    if (!is_sparse(agent, array) || index >= length(agent, array)) return Value::empty();
    std::optional<StoredProperty> s = OrdinaryObject::get_own_property(
        agent, agent.heap.arrays.backing_object(ArrayIndex{array}), PropertyKey{Value::integer(index)});
    if (!s || s->descriptor.code != kDefaultDescriptorCode) return Value::empty();
    return s->value;
}

}  // namespace korva
