/*
 * Runs `new` for each callable kind: construct switches on the function's tag, and a script
 * function gets a this object, an execution context, its field initializers and its body, after
 * which the result is chosen. A bound function unwraps to its target and goes back through
 * construct, so nested ones recurse. Steps that may run script may also collect and renumber heap
 * handles, so values needed afterwards wait in scoped roots or on the Agent's scoped_collections
 * stack and are read back. Callers ask is_constructor first, because construct panics on a tag it
 * has no case for.
 */
#include "korva/korva_vm/env/function_construct.h"

#include <optional>
#include <vector>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/env/default_constructor.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/env/function_body.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/interpreter/interpreter_operations.h"
#include "korva/korva_vm/object/constructor_prototypes.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/symbol.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// The constructor_status of a class constructor whose this stays unbound until super() returns.
// Any nonzero status counts as constructible in is_constructor; this value further selects the
// path without a this object made up front.
constexpr uint8_t kDerivedConstructor = 3;

// Joins prefix and text as heap strings. `text` must already be a string value, which
// value_text_for_message supplies.
JsError type_error_with(Agent& agent, std::string_view prefix, Value text) {
    ErrorHeapData record;
    record.kind = ExceptionType::TypeError;
    record.message = String::concat(agent, String::from_str(agent, prefix), text);
    return JsError{create_error(agent, record)};
}

// Runs `step`, which may run script and collect, with the arguments
// waiting in the Agent's arguments slot; they come back renumbered.
template <typename Step>
auto with_arguments_parked(Agent& agent, std::span<Value> arguments, Step step) {
    // Remembers the stack depth before the push. Whatever `step` pushes on top has to be popped
    // again by the time it returns, so that this entry is the last one.
    size_t slot;
    {
        // The borrow ends with this block. `step` may push and pop collections itself, which needs
        // its own mutable borrow.
        auto collections = agent.scoped_collections.borrow_mut();
        slot = collections->size();
        collections->push_back(ScopedCollection{
            kCollectionArguments, std::vector<Value>(arguments.begin(), arguments.end()), 0});
    }
    auto result = step();
    {
        auto collections = agent.scoped_collections.borrow_mut();
        // Checks depth, kind and length before copying, since the copy below writes into the
        // caller's span and relies on the two having the same size.
        if (collections->size() != slot + 1 || collections->back().kind != kCollectionArguments ||
            collections->back().values.size() != arguments.size())
            panic("ArgumentsList::with_scoped: the arguments slot was replaced");
        // Done whether or not `step` succeeded, so the caller's span holds current handles on the
        // error path too.
        std::copy(collections->back().values.begin(), collections->back().values.end(),
                  arguments.begin());
        collections->pop_back();
    }
    return result;
}

// OrdinaryCreateFromConstructor(new_target, %Object.prototype%); the
// "prototype" read may run script.
JsResult<Value> create_this_object(Agent& agent, Value& new_target, std::span<Value> arguments) {
    // new_target is taken by reference because the prototype read may renumber it; the caller goes
    // on using the refreshed handle.
    ScopedValue target = ScopedValue::scope(agent, new_target);
    auto prototype = with_arguments_parked(agent, arguments, [&] {
        return get_prototype_from_constructor(agent, new_target, ProtoIntrinsic::Object);
    });
    // Refreshed before the error check, so the realm lookup below also works from the current
    // handle.
    new_target = target.get(agent);
    KORVA_RETURN_IF_ERROR(prototype);
    // The outer optional is the successful result, the inner one tells whether a usable prototype
    // was found. When there is none, the default comes from new_target's realm, which can differ
    // from the realm of the function being constructed.
    Value proto =
        *prototype
            ? **prototype
            : agent.heap.realms[RealmIndex{get_function_realm(agent, new_target)}].object_prototype;
    return OrdinaryObject::value_of(create_empty_object(agent, proto));
}

JsResult<Value> construct_script(Agent& agent, Value function, std::span<Value> arguments,
                                 Value new_target) {
    // Tested before anything is pushed or rooted, so runaway recursion ends in a script error with
    // nothing to unwind.
    if (!within_call_limits(agent)) return fail(stack_overflow_error(agent));
    if (agent.execution_context_stack.empty()) panic_corrupted();
    ScriptEntry entry(agent);
    RootScope scope(agent);
    // Copied into a plain bool, so later steps don't depend on the function record staying where
    // it is.
    const bool derived =
        agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{function.heap_index()}]
            .constructor_status == kDerivedConstructor;
    ScopedValue callee = ScopedValue::scope(agent, function);
    Value this_argument = Value::empty();
    if (!derived) {
        // A base constructor gets its this before its own context exists, so an error from the
        // prototype read returns with no context to pop.
        auto created = create_this_object(agent, new_target, arguments);
        if (!created) return created;
        this_argument = *created;
        // The prototype read may have run script and collected, so the function handle is taken
        // again from its root before its index is used.
        function = callee.get(agent);
    }
    compile_on_first_call(agent, function.heap_index());
    const ECMAScriptFunctionRecord& f =
        agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{function.heap_index()}];
    if (f.executable == 0) panic("ECMAScript functions are created with their compiled code");
    auto& ops = interpreter_operations(agent);
    // Without the hook the mode is 0, which takes the branch that creates a full function
    // environment.
    const uint8_t mode =
        ops.function_environment_mode ? ops.function_environment_mode(agent, f.executable) : 0;
    const uint32_t index = function.heap_index();
    // Code that needs no function environment of its own (it reads neither
    // new.target nor a this of a derived constructor) runs in the closure's
    // environments with the this value bound in its context.
    uint32_t constructor_env = 0;
    // A derived constructor needs the environment whatever its mode: super() binds this there, and
    // derived_construct_result reads it back at the end. A base constructor in mode 0 has its this
    // bound at once.
    if (mode == 0 || derived) {
        ExecutionContext& context = new_function_environment(agent, index, new_target);
        if (!context.runs_script() || context.lexical_environment.kind != EnvironmentKind::Function)
            panic("constructorEnv is not a Function Environment Record");
        constructor_env = context.lexical_environment.index;
        if (!derived) ordinary_call_bind_this(agent, index, constructor_env, this_argument);
    } else {
        prepare_ordinary_call(agent, index, mode, this_argument);
    }
    // Pops the context on the early return of a failing field initializer; the normal path pops it
    // by hand once the body has finished.
    ContextPop pop(agent);
    // Rooted because the body may collect before a base constructor hands this object back. A
    // derived constructor has no object yet, so undefined holds the place.
    ScopedValue this_root = ScopedValue::scope(agent, derived ? Value::undefined() : this_argument);
    // A collection during the body renumbers the environment.
    const uint32_t env_root =
        constructor_env != 0 ? scope_environment(agent, EnvironmentIndex::function(constructor_env))
                             : 0;
    // A derived constructor is skipped here because its this does not exist before super() has
    // run.
    if (!derived) {
        if (!ops.constructor_field_code) interpreter_operation_missing("constructor_field_code");
        // A code index of 0 means that the class has no field code to run.
        if (const uint32_t fields = ops.constructor_field_code(agent, f.executable); fields != 0) {
            // InitializeInstanceElements, before the body binds its parameters.
            const FieldCode code = field_code_of(f, fields, function, f.home_object);
            if (auto ran = with_arguments_parked(
                    agent, arguments, [&] { return run_field_code(agent, code, this_argument); });
                !ran)
                return fail(ran.error());
        }
    }
    // The callee is read from its root again, as field initializers may have run script since its
    // index was last taken.
    auto result = evaluate_body(agent, callee.get(agent).heap_index(), arguments);
    // The checks of a derived constructor's result run in the caller's
    // context: their errors belong to the caller's realm.
    pop.release();
    // An error wins over everything else, then an object returned by the body replaces this. For a
    // base constructor any other value is ignored: `function F() { return 5; }` still gives the
    // new object. A derived constructor passes such a value on to the stricter check.
    if (!result) return result;
    if (result->is_object()) return *result;
    if (!derived) return this_root.get(agent);
    return derived_construct_result(
        agent, *result, constructor_env != 0 ? scoped_environment(agent, env_root).index : 0);
}

}  // namespace

JsResult<Value> derived_construct_result(Agent& agent, std::optional<Value> result,
                                         uint32_t constructor_env) {
    const Value value = result ? *result : Value::undefined();
    if (value.is_object()) return value;
    // With `return 5` the message ends in "invalid value 5". A null return lands here as well,
    // since undefined is the one non-object value let through.
    if (!value.is_undefined()) {
        Value text = value_text_for_message(agent, value);
        return fail(
            type_error_with(agent, "derived class constructor returned invalid value ", text));
    }
    if (constructor_env != 0) {
        const FunctionEnvironmentRecord& env = function_record(agent, constructor_env);
        switch (env.this_binding_status) {
            case ThisBindingStatus::Initialized:
                return env.this_value;
            case ThisBindingStatus::Uninitialized:
                // super() was not called or did not complete, so control falls out of the switch
                // to the ReferenceError below, the same end as having no environment at all.
                break;
            case ThisBindingStatus::Lexical:
                panic("internal error: entered unreachable code: a lexical constructor this");
        }
    }
    return fail(throw_exception_with_static_message(agent, ExceptionType::ReferenceError,
                                                    "Uninitialized this binding"));
}

namespace {

JsResult<Value> construct_bound(Agent& agent, Value function, std::span<Value> arguments,
                                Value new_target) {
    // Each bound layer counts against the limits, because a chain of bound functions recurses
    // through construct without entering a script body.
    if (!within_call_limits(agent)) return fail(stack_overflow_error(agent));
    const BoundFunctionRecord& bound =
        agent.heap.functions.bound[HeapIndex<BoundFunctionKind>{function.heap_index()}];
    Value target = bound.target;
    if (!is_constructor(agent, target))
        panic("assertion failed: is_constructor(agent, target).is_some()");
    // Plain `new bound()` passes the bound function itself as new_target; the target must see
    // itself there instead. A different new_target, as from Reflect.construct, is kept.
    if (new_target.same_handle(function)) new_target = target;
    // With nothing bound the caller's span can be passed straight through, so no list is built or
    // rooted.
    if (bound.bound_arguments.empty()) return construct(agent, target, arguments, new_target);
    std::vector<Value> all;
    all.reserve(bound.bound_arguments.size() + arguments.size());
    // Bound arguments come first: bound [1, 2] called with [3] gives the target [1, 2, 3].
    all.insert(all.end(), bound.bound_arguments.begin(), bound.bound_arguments.end());
    all.insert(all.end(), arguments.begin(), arguments.end());
    // The joined list is rooted while the target runs.
    size_t slot;
    {
        auto collections = agent.scoped_collections.borrow_mut();
        slot = collections->size();
        collections->push_back(ScopedCollection{kCollectionArguments, std::move(all), 0});
    }
    std::span<Value> joined;
    {
        auto collections = agent.scoped_collections.borrow_mut();
        // The span views the rooted list itself, so handles updated there reach the target with no
        // copy back.
        joined = std::span<Value>((*collections)[slot].values);
    }
    auto result = construct(agent, target, joined, new_target);
    {
        auto collections = agent.scoped_collections.borrow_mut();
        if (collections->size() != slot + 1)
            panic("ArgumentsList::with_scoped: the arguments slot was replaced");
        // Popped whether or not the target failed, which leaves the stack at the depth found on
        // entry.
        collections->pop_back();
    }
    return result;
}

}  // namespace

bool is_constructor(const Agent& agent, Value function) {
    switch (function.tag()) {
        case Tag::BoundFunction:
            return agent.heap.functions.bound[HeapIndex<BoundFunctionKind>{function.heap_index()}]
                .constructor;
        case Tag::BuiltinFunction:
            return agent.heap.functions
                .builtin[HeapIndex<BuiltinFunctionKind>{function.heap_index()}]
                .constructor;
        case Tag::ECMAScriptFunction:
            return agent.heap.functions
                       .ecmascript[HeapIndex<ECMAScriptFunctionKind>{function.heap_index()}]
                       .constructor_status != 0;
        case Tag::BuiltinConstructorFunction:
            return true;
        default:
            return false;
    }
}

JsResult<Value> construct(Agent& agent, Value function, std::span<Value> arguments,
                          Value new_target) {
    switch (function.tag()) {
        case Tag::BoundFunction:
            return construct_bound(agent, function, arguments, new_target);
        case Tag::BuiltinFunction: {
            auto result = builtin_call_or_construct(agent, function.heap_index(),
                                                    Value::undefined(), arguments, new_target);
            // An error passes through untouched; a successful answer must be an object, as callers
            // of construct rely on it.
            if (result && !result->is_object())
                panic("a builtin constructor answered with a value that is not an object");
            return result;
        }
        case Tag::ECMAScriptFunction:
            return construct_script(agent, function, arguments, new_target);
        case Tag::BuiltinConstructorFunction:
            return construct_default_constructor(agent, function, arguments, new_target);
        default:
            panic(
                "internal error: entered unreachable code: construct of a function that is not a "
                "constructor");
    }
}

Value value_text_for_message(Agent& agent, Value value) {
    Value primitive = value;
    if (value.is_object()) {
        auto converted = to_primitive(agent, value, PreferredType::String);
        // The conversion may call script's toString or valueOf. If that throws, its error is
        // dropped in favour of the kind name, so building a message cannot replace the error being
        // reported.
        if (!converted) {
            auto& ops = object_operations(agent);
            std::string_view tag =
                ops.builtin_tag ? ops.builtin_tag(agent, value) : std::string_view("Object");
            return String::from_str(agent, tag);
        }
        primitive = *converted;
    }
    // Symbols are handled first because ToString throws on them; for the remaining primitives a
    // failure is treated as a broken invariant.
    if (primitive.is_symbol()) return Symbol::descriptive_string(agent, primitive);
    auto text = to_string(agent, primitive);
    if (!text) panic("the string conversion of a primitive that is not a symbol threw");
    return *text;
}

}  // namespace korva
