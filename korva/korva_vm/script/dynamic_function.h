#pragma once
// CreateDynamicFunction, the compile step of the Function constructors.
#include <cstdint>
#include <span>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {
struct Agent;
}

namespace korva::script {

// `kind`: 0 function, 1 generator, 2 async, 3 async generator.
// `constructor` is the new target (or the called constructor) whose
// "prototype" gives the function's prototype. The source is "<prefix>
// anonymous(<parameters joined by ','>\n) {\n<body>\n}"; anything but one
// function declaration of the kind is SyntaxError "Invalid function source
// text.".
JsResult<Value> create_dynamic_function(Agent& agent, Value constructor, uint8_t kind,
                                        std::span<Value> parameters, Value body);

}  // namespace korva::script
