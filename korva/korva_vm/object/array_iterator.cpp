/*
 * Makes iterators over an object and advances them one index per step, with the object, the next
 * index and the kind held in a heap record. step is the general path: it reads the length anew,
 * may run script while reading the length or the element, and so keeps its handles in roots.
 * try_step answers from an array's own storage and gives up before changing the record, so a
 * caller can follow a false with step. In both, an empty object in the record marks exhaustion.
 */
#include "korva/korva_vm/object/array_iterator.h"

#include <array>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/typed_arrays.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

constexpr uint32_t kArrayIteratorBytes = 24;
constexpr uint64_t kMaxSafeIndex = (uint64_t(1) << 53) - 1;

ArrayIteratorRecord& record_of(Agent& agent, uint32_t iterator) {
    return agent.heap.exotics.array_iterators[HeapIndex<ArrayIteratorKind>{iterator}];
}

PropertyKey index_key(uint64_t index) {
    return PropertyKey{Value::integer(int64_t(index))};
}

}  // namespace

Value ArrayIterator::create(Agent& agent, Value object, uint64_t next_index,
                            ArrayIterationKind kind) {
    ArrayIteratorRecord record;
    record.object = object;
    record.next_index = next_index;
    record.kind = uint8_t(kind);
    agent.add_allocated(kArrayIteratorBytes);
    const Value iterator =
        Value::heap(Tag::ArrayIterator, agent.heap.exotics.array_iterators.push(record).one_based);
    // The record keeps no realm and its default prototype is the home realm's, so an iterator made
    // while another realm runs has to have its prototype set now.
    Object::keep_running_realm_prototype(agent, iterator);
    return iterator;
}

JsResult<std::optional<Value>> ArrayIterator::step(Agent& agent, uint32_t iterator) {
    Value object = record_of(agent, iterator).object;
    if (object.is_empty()) return std::optional<Value>{};
    RootScope scope(agent);
    ScopedValue iterator_root =
        ScopedValue::scope(agent, Value::heap(Tag::ArrayIterator, iterator));
    ScopedValue object_root = ScopedValue::scope(agent, object);
    uint64_t length;
    if (object.is_typed_array()) {
        uint32_t buffer_length =
            array_buffer_byte_length(agent, typed_array_viewed_buffer(agent, object));
        if (is_typed_array_out_of_bounds(agent, object, buffer_length))
            return fail(throw_exception_with_static_message(agent, ExceptionType::TypeError,
                                                            "TypedArray out of bounds"));
        length = typed_array_length(agent, object, buffer_length);
    } else {
        JsResult<int64_t> read = length_of_array_like(agent, object);
        KORVA_RETURN_IF_ERROR(read);
        length = uint64_t(*read);
    }
    // Reading the length can run script, so the record is looked up only now, through the root,
    // and not held across that call.
    const uint32_t self = iterator_root.get(agent).heap_index();
    ArrayIteratorRecord& record = record_of(agent, self);
    const uint64_t k = record.next_index;
    if (k >= length) {
        // Dropping the object makes the end final: after stopping at index 3 of 3, a later push
        // does not revive the iterator.
        record.object = Value::empty();
        return std::optional<Value>{};
    }
    if (k > kMaxSafeIndex) panic("ArrayIterator: index past the safe integers");
    // Advanced before the element is read, so a getter that throws, or that steps this iterator
    // itself, finds the index already consumed.
    record.next_index = k + 1;
    const auto kind = ArrayIterationKind(record.kind);
    if (kind == ArrayIterationKind::Keys) return std::optional<Value>{Value::integer(int64_t(k))};
    object = object_root.get(agent);
    JsResult<Value> element = Object::internal_get(agent, object, index_key(k), object);
    KORVA_RETURN_IF_ERROR(element);
    if (kind == ArrayIterationKind::Values) return std::optional<Value>{*element};
    std::array<Value, 2> pair{Value::integer(int64_t(k)), *element};
    return std::optional<Value>{create_array_from_list(agent, pair)};
}

bool ArrayIterator::try_step(Agent& agent, uint32_t iterator, std::optional<Value>& out) {
    ArrayIteratorRecord& record = record_of(agent, iterator);
    const Value object = record.object;
    out.reset();
    if (object.is_empty()) return true;
    if (object.tag() != Tag::Array) return false;
    const uint64_t k = record.next_index;
    if (k >= Array::length(agent, object.heap_index())) {
        record.object = Value::empty();
        return true;
    }
    const auto kind = ArrayIterationKind(record.kind);
    Value element = Value::empty();
    if (kind != ArrayIterationKind::Keys) {
        element = Array::element(agent, object.heap_index(), uint32_t(k));
        // Nothing has been written yet, so step can repeat the same index k and read it through
        // the prototypes. The cast above loses nothing, as k is below the array's length.
        if (element.is_empty()) return false;
    }
    record.next_index = k + 1;
    if (kind == ArrayIterationKind::Keys) {
        out = Value::integer(int64_t(k));
    } else if (kind == ArrayIterationKind::Values) {
        out = element;
    } else {
        std::array<Value, 2> pair{Value::integer(int64_t(k)), element};
        out = create_array_from_list(agent, pair);
    }
    return true;
}

}  // namespace korva
