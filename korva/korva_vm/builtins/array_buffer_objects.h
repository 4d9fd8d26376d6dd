#pragma once
// ArrayBuffer objects: their allocation (fixed-length and resizable), the
// constructor with isView, and the members of ArrayBuffer.prototype.
#include <cstdint>
#include <optional>
#include <span>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// AllocateArrayBuffer: a buffer of `byte_length` zeroed bytes whose
// prototype comes from `constructor` (a function object; its "prototype"
// getter may run script), resizable up to `max_byte_length` when one is
// given. RangeError "Byte length is over maximumm byte length" when the
// length exceeds the maximum (before the prototype is read); a resizable
// buffer must be able to hold its whole maximum now. Allocation errors:
// RangeError "Allocation too large" past 2^31 bytes, "Failed to allocate
// ArrayBuffer", and the heap-limit error.
JsResult<Value> allocate_array_buffer(Agent& agent, Value constructor, uint64_t byte_length,
                                      std::optional<uint64_t> max_byte_length = std::nullopt);
// The same with the running realm's %ArrayBuffer.prototype%; runs no script.
JsResult<Value> allocate_intrinsic_array_buffer(
    Agent& agent, uint64_t byte_length, std::optional<uint64_t> max_byte_length = std::nullopt);

// Whether the value is an ArrayBuffer that holds no data block.
bool is_detached_array_buffer(const Agent& agent, Value buffer);

#define KORVA_ARRAY_BUFFER_BUILTIN(name)                                             \
    JsResult<Value> name(Agent& agent, Value this_value, std::span<Value> arguments, \
                         Value new_target)

KORVA_ARRAY_BUFFER_BUILTIN(array_buffer_constructor);
KORVA_ARRAY_BUFFER_BUILTIN(array_buffer_is_view);
KORVA_ARRAY_BUFFER_BUILTIN(array_buffer_prototype_byte_length);
KORVA_ARRAY_BUFFER_BUILTIN(array_buffer_prototype_detached);
KORVA_ARRAY_BUFFER_BUILTIN(array_buffer_prototype_max_byte_length);
KORVA_ARRAY_BUFFER_BUILTIN(array_buffer_prototype_resizable);
KORVA_ARRAY_BUFFER_BUILTIN(array_buffer_prototype_resize);
KORVA_ARRAY_BUFFER_BUILTIN(array_buffer_prototype_slice);
KORVA_ARRAY_BUFFER_BUILTIN(array_buffer_prototype_transfer);
KORVA_ARRAY_BUFFER_BUILTIN(array_buffer_prototype_transfer_to_fixed_length);

#undef KORVA_ARRAY_BUFFER_BUILTIN

}  // namespace korva
