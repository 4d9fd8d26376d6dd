#pragma once
// A call's argument list as script code reads it: the next value of a
// rooted list, and the unmapped arguments object made from the rest.
#include <cstdint>
#include <optional>
#include <span>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;
struct Vm;

// The next value of the argument list at `position` among the Agent's
// scoped collections, advancing its cursor; none when it is exhausted. A
// position that holds no live list stops the process.
std::optional<Value> scoped_arguments_next(Agent& agent, uint32_t position);

// CreateUnmappedArgumentsObject: the arguments object of the running call
// from its argument list (the top iterator entry, an argument slice), with
// "length", "callee" (the realm's %ThrowTypeError% as getter and setter),
// Symbol.iterator (%Array.prototype.values%) and the values from the list's
// cursor on. Up to 8 arguments reuse one shape per realm prototype.
JsResult<> create_unmapped_arguments_object(Agent& agent, Vm& vm);
// CreateMappedArgumentsObject: the same with "callee" the running function
// (a writable, configurable data property).
JsResult<> create_mapped_arguments_object(Agent& agent, Vm& vm);
// ArgumentsOfForwardingCall, out of the loop: with `call` 0 (the entry of a
// forwarding function) the position of the running call's argument list
// into the result register; else the arguments object of the running call,
// which the first such call makes from the list at the position held in
// stack slot `slot` (mapped when bit 8 of `call` is set) and leaves in the
// slot for later ones.
JsResult<> arguments_of_forwarding_call(Agent& agent, Vm& vm, uint16_t slot, uint16_t call);
// The values of the argument list at `position` among the scoped
// collections from its cursor on; valid until the collections change. A
// position that holds no live list stops the process.
std::span<const Value> argument_list_values(Agent& agent, uint32_t position);
// The slot value of a forwarding function whose frame was entered with
// its `count` arguments left where its caller pushed them, just below the
// frame's base (the slot holds the list's position otherwise, which is
// never negative).
inline Value arguments_below_frame(uint32_t count) {
    return Value::integer(-1 - int64_t(count));
}
// The values that `held`, the Integer in a forwarding function's slot,
// names for its running frame: those of its argument list from the cursor
// on, or those below its frame's base; valid until the collections change
// or the stack grows. A value that names neither stops the process.
std::span<const Value> forwarded_values(Agent& agent, const Vm& vm, Value held);
// MapArgumentsElement: ties element `index` of the arguments object in the
// result register to the parameter binding `name` of the running function's
// record; nothing when fewer arguments were passed.
void map_arguments_element_to_parameter(Agent& agent, Vm& vm, uint32_t index, Value name);

// The values CreateListFromArrayLike reads from the arguments object at
// `object` (its ordinary storage), when reading them runs no script and
// looks at no prototype: the object still has the keys it was made with
// and no other ("length", "callee", Symbol.iterator, then 0..n-1), its
// "length" is a data property holding an integer from 0 to n, and no
// element is an accessor. None otherwise. Valid until the next allocation.
std::optional<std::span<const Value>> arguments_values_in_place(Agent& agent, uint32_t object);

}  // namespace korva
