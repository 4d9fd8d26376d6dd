#pragma once
// The name a function takes from a value (a class's computed name).
#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;
struct Vm;

// A string as it is; a Symbol's description between square brackets, or
// the empty string for a symbol without one; any other value through
// ToString with `vm` parked, whose error is answered.
JsResult<Value> function_name_text(Agent& agent, Vm& vm, Value value);

}  // namespace korva
