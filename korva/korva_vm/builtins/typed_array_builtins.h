#pragma once
// The typed-array builtins: the eleven element-type constructors, the
// abstract %TypedArray% with its statics, the read-only members of
// %TypedArray%.prototype, and the operations every typed-array method
// shares (receiver validation with the buffer length it saw, creation
// through a constructor or the species, same-kind copies).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/realm/realm_record.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// --- behaviours -------------------------------------------------------------
#define KORVA_BUILTIN(name)                                                          \
    JsResult<Value> name(Agent& agent, Value this_value, std::span<Value> arguments, \
                         Value new_target)
KORVA_BUILTIN(typed_array_abstract_constructor);
KORVA_BUILTIN(typed_array_from);
KORVA_BUILTIN(typed_array_of);
KORVA_BUILTIN(int8_array_constructor);
KORVA_BUILTIN(uint8_array_constructor);
KORVA_BUILTIN(uint8_clamped_array_constructor);
KORVA_BUILTIN(int16_array_constructor);
KORVA_BUILTIN(uint16_array_constructor);
KORVA_BUILTIN(int32_array_constructor);
KORVA_BUILTIN(uint32_array_constructor);
KORVA_BUILTIN(big_int64_array_constructor);
KORVA_BUILTIN(big_uint64_array_constructor);
KORVA_BUILTIN(float32_array_constructor);
KORVA_BUILTIN(float64_array_constructor);

KORVA_BUILTIN(typed_array_prototype_at);
KORVA_BUILTIN(typed_array_prototype_buffer);
KORVA_BUILTIN(typed_array_prototype_byte_length);
KORVA_BUILTIN(typed_array_prototype_byte_offset);
KORVA_BUILTIN(typed_array_prototype_length);
KORVA_BUILTIN(typed_array_prototype_to_string_tag);
KORVA_BUILTIN(typed_array_prototype_entries);
KORVA_BUILTIN(typed_array_prototype_keys);
KORVA_BUILTIN(typed_array_prototype_values);
KORVA_BUILTIN(typed_array_prototype_includes);
KORVA_BUILTIN(typed_array_prototype_index_of);
KORVA_BUILTIN(typed_array_prototype_last_index_of);
KORVA_BUILTIN(typed_array_prototype_every);
KORVA_BUILTIN(typed_array_prototype_some);
KORVA_BUILTIN(typed_array_prototype_for_each);
KORVA_BUILTIN(typed_array_prototype_find);
KORVA_BUILTIN(typed_array_prototype_find_index);
KORVA_BUILTIN(typed_array_prototype_find_last);
KORVA_BUILTIN(typed_array_prototype_find_last_index);
KORVA_BUILTIN(typed_array_prototype_join);
KORVA_BUILTIN(typed_array_prototype_to_locale_string);
#undef KORVA_BUILTIN

// --- validation -------------------------------------------------------------

// A typed array that passed validation, with its buffer's byte length as
// read then (2^32 - 1 when detached; validation refuses that, but later
// readings of the same kind may meet it).
struct TypedArrayWithBufferWitness {
    Value typed_array;
    uint32_t buffer_byte_length = 0;
};

// ValidateTypedArray: TypeError "Expected this to be TypedArray" for any
// value that is no typed array (a Proxy included), "TypedArray out of
// bounds" for a detached buffer or a view outside its buffer. Runs no
// script.
JsResult<TypedArrayWithBufferWitness> validate_typed_array(Agent& agent, Value value);
// TypedArrayLength at the witnessed byte length.
uint32_t typed_array_witness_length(Agent& agent, const TypedArrayWithBufferWitness& witness);
// The current byte length of the typed array's buffer (2^32 - 1 when it is
// detached).
uint32_t typed_array_viewed_buffer_byte_length(Agent& agent, Value typed_array);

// Whether the kind holds BigInts (BigInt64Array, BigUint64Array).
inline bool typed_array_holds_bigints(Tag kind) {
    return kind == Tag::BigInt64Array || kind == Tag::BigUint64Array;
}

// --- creation ---------------------------------------------------------------

// AllocateTypedArray's record: a typed array of `kind` in the unset state
// (20 bytes counted), with `prototype` when it is given (the kind's
// intrinsic of the running realm otherwise).
JsResult<Value> allocate_typed_array_storage(Agent& agent, Tag kind,
                                             std::optional<Value> prototype);

// The check of a typed array a user-reachable constructor made: validation,
// then, with a requested length above 0, TypeError "TypedArray out of
// bounds" when the array is shorter.
JsResult<Value> typed_array_create_validate(Agent& agent, Value object,
                                            std::optional<int64_t> requested_length);
// TypedArrayCreateFromConstructor with one length argument; the caller
// guarantees that `constructor` is a constructor. May run script.
JsResult<Value> typed_array_create_from_constructor(Agent& agent, Value constructor,
                                                    int64_t length);
// TypedArraySpeciesCreate with one length argument: the species
// constructor (the kind's intrinsic by default), then TypeError "TypedArray
// species did not match exemplar" for a result of the other content type.
JsResult<Value> typed_array_species_create(Agent& agent, Value exemplar, uint32_t length);

// A new fixed-length typed array of kind `kind` over a new buffer that owns
// `block` (its size a multiple of the element size), with the kind's
// intrinsic prototype.
Value create_typed_array_over_block(Agent& agent, Tag kind, std::vector<uint8_t> block);
// TypedArrayCreateSameType followed by a byte copy: a new array of the
// exemplar's kind with `length` elements, the first of them copied from the
// exemplar's current view (none when it is detached or out of bounds).
// Runs no script; the error is the allocator's RangeError.
JsResult<Value> typed_array_create_same_type_copy(Agent& agent, Value exemplar, uint32_t length);

}  // namespace korva
