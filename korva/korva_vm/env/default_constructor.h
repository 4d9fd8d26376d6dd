#pragma once
// The default constructor of a class without a written one, and the run
// of a class's compiled field code over a new instance
// (InitializeInstanceElements).
#include <cstdint>
#include <span>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/env/environment_records.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// [[Construct]] of a BuiltinConstructorFunction: a derived class constructs
// its parent (its [[Prototype]]; TypeError "Expected callable function"
// when that is no constructor) with the same arguments and new target, a
// base class creates its object from the new target's "prototype"; then
// the class's field code runs over the object.
JsResult<Value> construct_default_constructor(Agent& agent, Value function,
                                              std::span<Value> arguments, Value new_target);

// What the field code of a class closes over: its code (0: none), the
// class scope and private environment, the function whose fields they are
// and its home object (the class prototype), its realm and script.
struct FieldCode {
    uint32_t executable = 0;
    EnvironmentIndex environment;
    uint32_t private_environment = 0;
    Value function = Value::empty();
    Value home_object = Value::empty();
    uint32_t realm = 0;
    uint8_t script_or_module_kind = 2;
    uint32_t script_or_module = 0;
};

// The field code `executable` of `function`, closing over what the
// function record `r` (a script or a default class constructor) holds.
template <typename Record>
FieldCode field_code_of(const Record& r, uint32_t executable, Value function, Value home_object) {
    FieldCode code;
    code.executable = executable;
    code.environment = r.environment;
    code.private_environment = r.private_environment;
    code.function = function;
    code.home_object = home_object;
    code.realm = r.realm;
    code.script_or_module_kind = r.script_or_module_kind;
    code.script_or_module = r.script_or_module;
    return code;
}

// Runs the field code with `instance` as its this value, in a context of
// its own: the private elements are installed and the fields defined. An
// error of an initialiser is the answer.
JsResult<> run_field_code(Agent& agent, const FieldCode& code, Value instance);

}  // namespace korva
