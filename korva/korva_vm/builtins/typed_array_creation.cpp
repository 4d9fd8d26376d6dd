// The operations the typed-array methods share: receiver validation,
// creation through a constructor or the species, and new arrays of the
// receiver's own kind.
#include <algorithm>
#include <cstring>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/typed_array_builtins.h"
#include "korva/korva_vm/env/function_construct.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/object_model.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/object/typed_arrays.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// The figure passed to add_allocated for one new typed-array record. It is a fixed number and does
// not follow sizeof(TypedArrayRecord) when fields change.
constexpr uint32_t kTypedArrayRecordBytes = 20;

// One TypeError serves two cases: a view that fails its bounds check, and a created array shorter
// than the length asked for.
JsError out_of_bounds(Agent& agent) {
    return type_error(agent, messages::kTypedArrayOutBounds);
}

}  // namespace

JsResult<Value> allocate_typed_array_storage(Agent& agent, Tag kind,
                                             std::optional<Value> prototype) {
    // A prototype object gets a shape of its own, as every prototype does.
    if (prototype && prototype->tag() != Tag::Proxy && prototype->tag() != Tag::Module) {
        // This runs before the record is pushed, so a refused shape returns the allocation error
        // with no half-made array left in the heap.
        const uint32_t holder = Object::create_backing_object(agent, *prototype);
        if (auto unique = OrdinaryObject::make_shape_unique(agent, holder); !unique)
            return fail(throw_allocation_error(agent, unique.error()));
    }
    // The array comes back without a usable buffer: these are starting values that the caller must
    // replace through typed_array_set_buffer_and_lengths, as create_typed_array_over_block does.
    TypedArrayRecord record;
    record.buffer = UINT32_MAX;
    record.byte_length = kLengthTracking;
    record.array_length = kLengthTracking;
    agent.add_allocated(kTypedArrayRecordBytes);
    const Value made = Value::heap(kind, agent.heap.exotics.typed_arrays.push(record).one_based);
    if (prototype)
        Object::internal_set_prototype(agent, made, *prototype);
    else
        Object::keep_running_realm_prototype(agent, made);
    return made;
}

uint32_t typed_array_viewed_buffer_byte_length(Agent& agent, Value typed_array) {
    return array_buffer_byte_length(agent, typed_array_viewed_buffer(agent, typed_array));
}

// The buffer's byte length is read once, and both the bounds test and the returned witness use
// that reading. After running script that could resize the buffer, validate again instead of
// reusing the witness.
JsResult<TypedArrayWithBufferWitness> validate_typed_array(Agent& agent, Value value) {
    if (!value.is_typed_array()) return fail(type_error(agent, messages::kExpectedThisTypedArray));
    const uint32_t byte_length = typed_array_viewed_buffer_byte_length(agent, value);
    if (is_typed_array_out_of_bounds(agent, value, byte_length)) return fail(out_of_bounds(agent));
    return TypedArrayWithBufferWitness{value, byte_length};
}

// Computes the length from the byte length stored in the witness, not from the buffer as it is
// now.
uint32_t typed_array_witness_length(Agent& agent, const TypedArrayWithBufferWitness& witness) {
    return typed_array_length(agent, witness.typed_array, witness.buffer_byte_length);
}

JsResult<Value> typed_array_create_validate(Agent& agent, Value object,
                                            std::optional<int64_t> requested_length) {
    JsResult<TypedArrayWithBufferWitness> witness = validate_typed_array(agent, object);
    KORVA_RETURN_IF_ERROR(witness);
    // An absent, zero or negative request skips the length test. A longer array passes: for a
    // request of 4, an array of 6 is accepted and one of 3 gets the TypeError.
    if (requested_length && *requested_length > 0 &&
        int64_t(typed_array_witness_length(agent, *witness)) < *requested_length)
        return fail(out_of_bounds(agent));
    return object;
}

JsResult<Value> typed_array_create_from_constructor(Agent& agent, Value constructor,
                                                    int64_t length) {
    // Lengths outside the safe-integer range cannot use the integer form of Value, so they become
    // Numbers through a double.
    Value count = length >= -kMaxSafeInteger && length <= kMaxSafeInteger
                      ? Value::integer(length)
                      : Number::from_f64(agent, double(length));
    // The constructor is also passed as the new target. What it returns can be an unrelated
    // object, hence the validation that follows.
    JsResult<Value> made = construct(agent, constructor, std::span<Value>(&count, 1), constructor);
    if (!made) return made;
    return typed_array_create_validate(agent, *made, length);
}

JsResult<Value> typed_array_species_create(Agent& agent, Value exemplar, uint32_t length) {
    const Tag kind = exemplar.tag();
    JsResult<Value> c = species_constructor(agent, exemplar, typed_array_kind_member(kind));
    if (!c) return c;
    JsResult<Value> made = typed_array_create_from_constructor(agent, *c, length);
    if (!made) return made;
    // Kinds may differ as long as both hold BigInts or both hold Numbers: a Float32Array is
    // accepted for an Int8Array exemplar, a BigInt64Array is not. The test comes after validation,
    // when the tag is known to be a typed array's.
    if (typed_array_holds_bigints(made->tag()) != typed_array_holds_bigints(kind))
        return fail(type_error(agent, messages::kTypedArraySpeciesDidNotMatch));
    return made;
}

Value create_typed_array_over_block(Agent& agent, Tag kind, std::vector<uint8_t> block) {
    // The block must hold whole elements: with a width of 4, 12 bytes make 3 elements and 10 bytes
    // panic.
    const uint32_t width = typed_array_element_width(kind);
    if (block.size() > UINT32_MAX || block.size() % width != 0)
        panic("a typed-array block of a partial element");
    // Taken before the block is moved into the buffer record, since the moved-from vector no
    // longer gives the size.
    const uint32_t byte_length = uint32_t(block.size());
    ArrayBufferRecord buffer;
    buffer.data = std::move(block);
    buffer.byte_length = byte_length;
    const uint32_t buffer_index = create_array_buffer(agent, std::move(buffer));
    // Without a prototype to give a shape of its own, nothing is refused.
    const Value made = *allocate_typed_array_storage(agent, kind, std::nullopt);
    typed_array_set_buffer_and_lengths(agent, made, buffer_index, 0, byte_length / width);
    return made;
}

// Builds the result without looking up a constructor or species. If the exemplar has fewer than
// `length` elements, the tail keeps what create_byte_data_block put there; without a view nothing
// is copied at all.
JsResult<Value> typed_array_create_same_type_copy(Agent& agent, Value exemplar, uint32_t length) {
    const Tag kind = exemplar.tag();
    const uint32_t width = typed_array_element_width(kind);
    JsResult<std::vector<uint8_t>> block = create_byte_data_block(agent, uint64_t(length) * width);
    KORVA_RETURN_IF_ERROR(block);
    if (std::optional<TypedArrayView> view = typed_array_view(agent, exemplar)) {
        const uint32_t count = std::min(view->element_count, length);
        const ArrayBufferRecord& source =
            agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{view->buffer}];
        const uint64_t bytes = uint64_t(count) * width;
        // The sum is formed in 64 bits so that a large offset plus a large run cannot wrap past
        // the test.
        if (!source.data || uint64_t(view->byte_offset) + bytes > source.data->size())
            panic("a same-kind copy past the end of its buffer");
        // An empty vector may give a null data pointer, which memcpy must not receive even for
        // zero bytes.
        if (bytes)
            std::memcpy(block->data(), source.data->data() + view->byte_offset, size_t(bytes));
    }
    return create_typed_array_over_block(agent, kind, std::move(*block));
}

}  // namespace korva
