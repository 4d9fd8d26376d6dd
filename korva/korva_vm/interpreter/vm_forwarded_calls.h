#pragma once
// Function.prototype.apply and Function.prototype.call on a script function,
// run in the caller's loop: the forwarded arguments replace the builtin's on
// the stack, the this argument is planted where the call's this rule reads
// it, and the target's frame is entered as for a direct call.
#include <cstdint>
#include <optional>

#include "korva/korva_vm/interpreter/vm.h"

namespace korva {

struct Agent;

// The request of an in-loop call of the function that a builtin with the
// known id `id` (the callee `count` arguments below the top of the stack,
// called by the call opcode `selector`) would call, when the builtin is
// apply or call, its this value is a script function that may run in
// place, and the forwarded arguments can be read without running script:
// an apply list that is undefined, null, an arguments object as it was made
// or an Array whose elements below "length" are all plain values. The
// stack and the this source are rewritten only when the request is given;
// otherwise nothing has changed and the general path runs the builtin.
std::optional<InlineCallRequest> prepare_forwarded_call(Agent& agent, Vm& vm, uint8_t id,
                                                        uint16_t count, uint8_t selector);

// The same for ArgumentsOfForwardingCall ahead of its call (`call` the
// call's opcode): when the callee on the stack is the builtin apply, the
// slot `slot` still holds the position of the running call's argument
// list (no arguments object was made) and the this value may run in
// place, the stack becomes the call of the this value with the list's
// values. None, with nothing changed, otherwise.
std::optional<InlineCallRequest> prepare_arguments_forwarding_call(Agent& agent, Vm& vm,
                                                                   uint16_t slot, uint16_t call);

}  // namespace korva
