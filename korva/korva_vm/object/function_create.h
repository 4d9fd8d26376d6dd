#pragma once
// Script function objects made from compiled code: OrdinaryFunctionCreate,
// SetFunctionName, MakeConstructor and the "prototype" object of generator
// functions, with DefinePropertyOrThrow on any object.
#include <cstdint>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/env/environment_records.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

struct Agent;
struct ECMAScriptFunctionRecord;

// What OrdinaryFunctionCreate needs. An empty `prototype` is the running
// realm's %Function.prototype% (no backing object then, unless the
// parameter count does not fit the record's length byte).
struct FunctionCreationParams {
    Value prototype = Value::empty();
    EnvironmentIndex environment;
    // The private environment the function closes over (0: none).
    uint32_t private_environment = 0;
    // Whether `private_environment` and `strict` are given; otherwise the
    // running context's private environment is taken and its strictness
    // makes the function strict.
    bool explicit_private_environment = false;
    uint32_t parameter_count = 0;
    uint32_t executable = 0;
    uint8_t kind = 0;  // the compiled function kind (0 .. 6)
    bool strict = false;
    bool lexical_this = false;
    // The function's text: byte offsets into the running source.
    uint32_t source_start = 0;
    uint32_t source_end = 0;
};

// The prefix of SetFunctionName.
enum class FunctionNamePrefix : uint8_t { Get = 0, Set = 1, Bound = 2, None = 3 };

// The script or module of the innermost execution context that has one.
struct ScriptOrModule {
    uint8_t kind = 2;  // 0 script, 1 module, 2 none
    uint32_t index = 0;
};
ScriptOrModule running_script_or_module(const Agent& agent);

// Gives a function record its code: the Executable `executable`, or, while
// that body waits for its first call, `uncompiled` with no code.
void set_function_code(const Agent& agent, ECMAScriptFunctionRecord& f, uint32_t executable);

// OrdinaryFunctionCreate: a new ECMAScript function of the running realm,
// not yet a constructor and not yet named.
Value ordinary_function_create(Agent& agent, const FunctionCreationParams& params);

// OrdinaryFunctionCreate, then SetFunctionName with `key` and no prefix,
// then, for `constructor`, MakeConstructor with a writable "prototype" of
// its own, as one step.
Value named_function_create(Agent& agent, const FunctionCreationParams& params, PropertyKey key,
                            bool constructor);

// SetFunctionName with a property key: a string as it is, a symbol as its
// description in square brackets (the prefix alone without one), an
// integer in decimal; the prefix and a space go in front. A function is
// named once.
void set_function_name(Agent& agent, Value function, PropertyKey key, FunctionNamePrefix prefix);

// MakeConstructor: constructor status 1 and a "prototype" property (not
// enumerable, not configurable, writable as asked). Without `prototype`
// a new object in %Object.prototype% with "constructor" pointing back is
// made; for a script function without a backing object, only when the
// "prototype" or the backing object is first needed.
void make_constructor(Agent& agent, Value function, bool writable_prototype,
                      Value prototype = Value::empty());

// The "prototype" of a generator (or async generator) function: a new
// object in the realm's generator prototype, writable, not enumerable, not
// configurable.
void make_generator_prototype(Agent& agent, Value function, bool async);

// DefinePropertyOrThrow: a refused definition is TypeError "Failed to
// defined property '<key>' on object".
JsResult<> define_property_or_throw(Agent& agent, Value object, PropertyKey key,
                                    const PropertyDescriptor& descriptor);

// CreateDataPropertyOrThrow on any object: the garbage-free definition
// first, then the full one with the object, key and value rooted; a
// refused definition is TypeError "Could not create property '<key>'.".
JsResult<> create_data_property_or_throw(Agent& agent, Value object, PropertyKey key, Value value);

}  // namespace korva
