#pragma once
// Constructed objects where constructs are hot: the creation of a presized
// one in line (the storage taken from the room its class's column has, the
// record pushed and both charged in one step), and the note of the shape it
// ended with.
#include <cstdint>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"

namespace korva {

// The object of the presized root `objects` names, with the storage
// `storage` of its class.
[[gnu::always_inline]] inline uint32_t place_presized_object(Agent& agent,
                                                             const PresizedObjects& objects,
                                                             uint32_t storage) {
    const OrdinaryObjectIndex created =
        agent.heap.objects.push_in_line(OrdinaryObject{objects.shape, storage});
    agent.add_allocated(objects.charge);
    return created.one_based;
}

// `create_presized_object`, with the common case in line.
[[gnu::always_inline]] inline uint32_t create_presized_object_in_line(
    Agent& agent, const PresizedObjects& objects) {
    uint32_t storage;
    if (!agent.heap.elements.push_vacant_in_room(objects.storage_class, storage)) [[unlikely]]
        return create_presized_object(agent, objects);
    return place_presized_object(agent, objects, storage);
}

// The rest of `note_constructed_object` for an object of the shape `shape`
// that is not noted as settled: out of line, so that the common answer
// saves no registers.
[[gnu::noinline]] void note_unsettled_object(Agent& agent, Value object, uint32_t shape);

// `note_constructed_object` of the ordinary object `object`, whose record's
// shape value is `shape_value`, with the answer for a settled shape in line.
[[gnu::always_inline]] inline void note_constructed_shape_in_line(Agent& agent, Value object,
                                                                  uint32_t shape_value) {
    const uint32_t shape = shape_index(shape_value);
    const ShapeTable& shapes = agent.heap.shapes;
    if (shapes.settled_stamp == agent.collection_counter &&
        shapes.settled_shapes[shape % uint32_t(shapes.settled_shapes.size())] == shape) [[likely]]
        return;
    note_unsettled_object(agent, object, shape);
}

// `note_constructed_object` with the answer for a settled shape in line.
[[gnu::always_inline]] inline void note_constructed_object_in_line(Agent& agent, Value object) {
    if (object.tag() != Tag::Object) return;
    note_constructed_shape_in_line(
        agent, object, agent.heap.objects[OrdinaryObjectIndex{object.heap_index()}].shape);
}

}  // namespace korva
