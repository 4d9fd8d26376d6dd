#pragma once
// Constructs and super(...) calls from bytecode: the requests that let the
// loop run a constructor in place, the general super(...) path, and the
// binding of the this value after super(...) with the class's instance
// field initializers.
#include <cstdint>
#include <optional>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/interpreter/vm.h"

namespace korva {

struct ConstructedRoot;

// The request of an in-loop frame of `kind` for the compiled script
// function `function`, whose this value the call opcode `selector` gives.
std::optional<InlineCallRequest> inline_call_request(const Agent& agent, uint32_t function,
                                                     uint16_t argument_count, InlineFrameKind kind,
                                                     uint8_t selector);

// The in-loop request of `new F(...)` with `argument_count` values above F:
//  - a derived class constructor whose code needs a function environment
//    of its own: kind DerivedConstruct, both registers cleared;
//  - a base constructor whose fields run as no code of their own: kind
//    Construct; the this object (with F's "prototype", read without
//    script) is inserted below F and named by the reference register, and
//    a function environment of its own, when the code needs one, gets F as
//    its new target.
// Empty (nothing changed) when the construct takes the general path.
std::optional<InlineCallRequest> prepare_inline_construct(Agent& agent, Vm& vm, uint32_t function,
                                                          uint16_t argument_count);

// The this object of a base constructor run in place: an ordinary object
// whose prototype is `new_target`'s "prototype", read without script. Empty
// when that read would run script or throws (the general path repeats it).
// A construct that keeps the root shape of its last object in `root` finds
// it there when the prototype is the same, and leaves the new one there.
std::optional<Value> this_object_without_script(Agent& agent, Value new_target,
                                                ConstructedRoot* root = nullptr);

// The this object of the base constructor `function` run in place (see
// `this_object_without_script`), inserted below the constructor and its
// `argument_count` arguments and named by the reference register, with the
// result register cleared; false, with nothing changed, when it cannot be
// made without script. `root` is as for `this_object_without_script`.
bool place_constructed_this(Agent& agent, Vm& vm, uint32_t function, uint16_t argument_count,
                            ConstructedRoot* root = nullptr);
// The same for a this object already made.
void place_this_object(Agent& agent, Vm& vm, Value object, uint16_t argument_count);

// The in-loop request of `super(...)`, or empty (nothing changed) when the
// general path must run: a spread call, no function this environment, a
// class element environment, a parent that is not a compiled script
// constructor, a parent whose this object cannot be made without script.
// A derived parent is inserted below the arguments (kind DerivedSuperCall);
// a base parent and below it its this object (kind SuperCall).
std::optional<InlineCallRequest> prepare_inline_super_call(Agent& agent, Vm& vm,
                                                           uint16_t argument_count);

// The new target of a frame entry of `kind` for `function`: the function
// for a construct; the caller's new target for a super call (none in a
// class element environment); empty otherwise.
Value in_place_new_target(Agent& agent, uint32_t function, InlineFrameKind kind);

// The general path of super(...): SyntaxError "new.target or super is not
// available here", the "'<parent>' is not a constructor." TypeError, or the
// parent's [[Construct]] with the Vm parked; then the this binding.
JsResult<> evaluate_super(Agent& agent, Vm& vm, uint16_t argument_count);

// Binds `object` as the this value of the running this environment and runs
// the instance field initializers of its function's class on it; the
// object ends in the result register.
JsResult<> bind_this_and_initialize_fields(Agent& agent, Vm& vm, Value object);

// Whether a function environment is one in which class elements are
// initialized (field initializers, static blocks): super and new.target
// mean nothing there.
bool is_class_element_environment(const FunctionEnvironmentRecord& record);

}  // namespace korva
