#pragma once
// Function.prototype.apply and Function.prototype.call on a script function,
// run in the caller's loop: the forwarded arguments replace the builtin's on
// the stack, the this argument is planted where the call's this rule reads
// it, and the target's frame is entered as for a direct call.
#include <cstdint>
#include <optional>
#include <span>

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

// The call that ArgumentsOfForwardingCall ahead of its call would make, as
// `prepare_arguments_forwarding_call` finds it, before anything changes:
// the target script function, the list's values (valid until the scoped
// collections change; at most kMaxCallArguments), the call's opcode and
// where the this argument goes.
struct ForwardingCall {
    uint32_t function = 0;
    std::span<const Value> values;
    uint8_t selector = 0;
    Reference* reference = nullptr;
    size_t first = 0;
    Value this_argument;
};
std::optional<ForwardingCall> arguments_forwarding_call(Agent& agent, Vm& vm, uint16_t slot,
                                                        uint16_t call);
// Rewrites the stack into the call `call` describes: the target stands
// where the builtin stood, the values follow it and the this argument is
// planted where the call's this rule reads it.
void place_forwarding_call(Vm& vm, const ForwardingCall& call);

}  // namespace korva
