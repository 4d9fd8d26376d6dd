#pragma once
// Makers of the exotic records that the object model itself creates.
#include <cstdint>

#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// A wrapper of a primitive (ToObject), without backing object; 12 bytes
// are charged.
Value create_primitive_object(Agent& agent, Value primitive);

// `BuiltinPromiseFinallyFunction::create`: appends the record and charges
// it.
Value create_promise_finally_function(Agent& agent, const PromiseFinallyFunctionRecord& record);

}  // namespace korva
