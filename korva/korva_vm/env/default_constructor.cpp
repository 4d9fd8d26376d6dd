/*
 * Builds the instance for a class that has no constructor of its own, then runs the class's field
 * code over it. A derived class gets the object by constructing its parent; a base class makes an
 * empty one. construct_default_constructor turns the function record into a FieldCode and hands it
 * to run_field_code, which enters a function environment and an execution context of its own and
 * calls the interpreter through its operations table.
 */
#include "korva/korva_vm/env/default_constructor.h"

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/function_construct.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/interpreter_operations.h"
#include "korva/korva_vm/object/constructor_prototypes.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/propagate/propagate.h"

namespace korva {

JsResult<> run_field_code(Agent& agent, const FieldCode& code, Value instance) {
    if (code.executable == 0) return {};
    if (auto guard = call_guard(agent); !guard) return guard;
    FunctionEnvironmentRecord env;
    env.this_value = instance;
    env.this_binding_status = ThisBindingStatus::Initialized;
    // As in a class element environment, the home object waits where the
    // new target would be, and new.target reads undefined.
    env.new_target = code.home_object;
    env.override_flag = 1;
    env.function = code.function;
    env.declarative = push_declarative_environment(agent, code.environment);
    // push_declarative_environment has charged for its own record already; this second charge is
    // for the function record pushed next.
    agent.add_allocated(kEnvironmentRecordBytes);
    const EnvironmentIndex function_env =
        EnvironmentIndex::function(agent.heap.environments.function.push(env).one_based);
    ExecutionContext context;
    context.script_or_module_kind = code.script_or_module_kind;
    context.script_or_module = code.script_or_module;
    context.lexical_environment = function_env;
    context.variable_environment = function_env;
    context.private_environment = code.private_environment;
    context.strict = 1;
    context.function = code.function;
    context.realm = code.realm;
    push_execution_context(agent, context);
    ContextPop pop(agent);
    ScriptEntry entry(agent);
    auto& ops = interpreter_operations(agent);
    if (!ops.run) interpreter_operation_missing("run");
    MachineStart machine;
    ExecutionResult result = ops.run(agent, code.executable, machine);
    if (result.kind == ExecutionResultKind::Throw) return fail(JsError{result.value});
    // Field code runs to its end in one go: a result that is neither a throw nor a return stops
    // the process.
    if (result.kind != ExecutionResultKind::Return)
        panic("internal error: entered unreachable code: field code suspended");
    return {};
}

JsResult<Value> construct_default_constructor(Agent& agent, Value function,
                                              std::span<Value> arguments, Value new_target) {
    if (!within_call_limits(agent)) return fail(stack_overflow_error(agent));
    RootScope scope(agent);
    ScopedValue callee = ScopedValue::scope(agent, function);
    // A copy, not a reference: constructing the parent or reading "prototype" can run script, and
    // the record is looked up afresh afterwards.
    const BuiltinConstructorFunctionRecord r =
        agent.heap.functions
            .constructors[HeapIndex<BuiltinConstructorFunctionKind>{function.heap_index()}];
    ExecutionContext context;
    context.function = function;
    context.realm = r.realm;
    push_execution_context(agent, context);
    ContextPop pop(agent);
    ScriptEntry entry(agent);
    Value instance;
    if (r.derived) {
        // The parent is read at each construction, so a class whose [[Prototype]] was replaced
        // constructs the new one.
        std::optional<Value> parent = Object::internal_prototype(agent, function);
        if (!parent || !is_constructor(agent, *parent))
            return fail(throw_exception_with_static_message(agent, ExceptionType::TypeError,
                                                            "Expected callable function"));
        auto made = construct(agent, *parent, arguments, new_target);
        if (!made) return made;
        instance = *made;
    } else {
        // Rooted because the lookup of "prototype" can run a getter, and the fallback below still
        // needs the new target.
        ScopedValue target = ScopedValue::scope(agent, new_target);
        KORVA_TRY(prototype,
                  get_prototype_from_constructor(agent, new_target, ProtoIntrinsic::Object));
        // An empty answer falls back to the object prototype of the new target's realm, which may
        // differ from r.realm.
        Value proto =
            *prototype ? **prototype
                       : agent.heap.realms[RealmIndex{get_function_realm(agent, target.get(agent))}]
                             .object_prototype;
        instance = OrdinaryObject::value_of(create_empty_object(agent, proto));
    }
    ScopedValue made = ScopedValue::scope(agent, instance);
    // Script may have run since entry, so the function is read back from its root before it
    // indexes the record table.
    function = callee.get(agent);
    const BuiltinConstructorFunctionRecord& now =
        agent.heap.functions
            .constructors[HeapIndex<BuiltinConstructorFunctionKind>{function.heap_index()}];
    if (now.field_initializer == 0) return made.get(agent);
    if (!now.prototype.is_object()) panic("a class default constructor without its prototype");
    const FieldCode code = field_code_of(now, now.field_initializer, function, now.prototype);
    if (auto ran = run_field_code(agent, code, made.get(agent)); !ran) return fail(ran.error());
    return made.get(agent);
}

}  // namespace korva
