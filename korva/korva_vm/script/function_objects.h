#pragma once
// InstantiateFunctionObject for a compiled hoisted declaration: the
// function object of a function template, closed over an environment, named,
// and made a constructor (a plain function) or given its "prototype" object
// (a generator or async generator), as global and eval declaration
// instantiation need it.
#include <cstdint>

#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/env/environment_records.h"
#include "korva/korva_vm/heap/agent.h"

namespace korva::script {

Value instantiate_function_template(Agent& agent,
                                    const bytecode::FunctionExpressionRecord& function, Value name,
                                    EnvironmentIndex environment, uint32_t private_environment);

}  // namespace korva::script
