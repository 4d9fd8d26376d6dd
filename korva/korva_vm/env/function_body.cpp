/*
 * Runs the bodies of script functions. evaluate_body picks a way by body kind, and each way passes
 * its arguments to ArgumentsList::with_scoped, which sets up a machine and enters the interpreter
 * through its operations table. The result then becomes a plain return or throw, the saved state
 * of a new generator object, or the settling of a promise, where an await parks the machine in a
 * reaction record. Machine stacks and argument vectors are drawn from pools on the Agent and
 * offered back after the run.
 */
#include "korva/korva_vm/env/function_body.h"

#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/interpreter/interpreter_operations.h"
#include "korva/korva_vm/object/object_operations.h"

namespace korva {

namespace {

// release_machine_stack adds to the pool only below this count, so with the capacity limit below
// it keeps at most 16 stacks of capacity 1024, 16384 in all.
constexpr uint32_t kMachinePoolSize = 16;
constexpr uint32_t kMachineStackCapacity = 32;
// Larger stacks are freed, so one deep run does not pin its memory.
constexpr uint32_t kMaxPooledStackCapacity = 1024;

using ScopedExecutable = Scoped<OneKind<kRootExecutable>>;

// Roots the executable and answers the number of its root slot, not of the executable. Both are
// plain uint32_t, so a mix-up compiles; with_scoped expects the slot.
uint32_t scope_executable(Agent& agent, uint32_t executable) {
    return ScopedExecutable::scope_record(agent, kRootExecutable, executable).raw().heap_index();
}

// The way back from scope_executable. A slot past the end of the roots, one of another kind, or
// one holding index 0 panics instead of yielding a wrong executable.
uint32_t executable_in_slot(Agent& agent, uint32_t slot) {
    auto roots = agent.scoped_roots.borrow();
    if (slot >= roots->size()) panic("Attempted to access dropped Scoped");
    RootEntry e = (*roots)[slot];
    if (e.kind != kRootExecutable || e.index == 0) panic("Attempted to convert mismatched Scoped");
    return e.index;
}

// Prefers the most recently pooled stack, which brings its storage along; an empty pool costs one
// new reservation of 32.
ValueStack take_machine_stack(Agent& agent) {
    if (!agent.machine_stack_pool.empty()) {
        ValueStack stack = std::move(agent.machine_stack_pool.back());
        agent.machine_stack_pool.pop_back();
        stack.reset();
        return stack;
    }
    ValueStack stack;
    stack.reserve(kMachineStackCapacity);
    return stack;
}

// Takes the stack by value, so one that is not pooled dies with the parameter. A stack without
// storage is not pooled, as it would save no later allocation; capacity 1024 is still kept, 1025
// is not.
void release_machine_stack(Agent& agent, ValueStack stack) {
    stack.reset();
    if (agent.machine_stack_pool.size() < kMachinePoolSize && stack.capacity() != 0 &&
        stack.capacity() <= kMaxPooledStackCapacity)
        agent.machine_stack_pool.push_back(std::move(stack));
}

// The operations are function pointers that may be unset: printing is skipped when missing, but a
// missing run is an error.
ExecutionResult run(Agent& agent, uint32_t executable, MachineStart& machine) {
    auto& ops = interpreter_operations(agent);
    if (agent.trace && ops.print_executable) ops.print_executable(agent, executable);
    if (!ops.run) interpreter_operation_missing("run");
    return ops.run(agent, executable, machine);
}

// The reference leads into the heap's own table. The callers here read their fields from it before
// the run starts and do not hold on to it afterwards.
ECMAScriptFunctionRecord& script_function(Agent& agent, uint32_t index) {
    return agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{index}];
}

RealmRecord& running_realm(Agent& agent) {
    return agent.heap.realms[RealmIndex{current_realm(agent)}];
}

// The start of a generator or async generator: the run must stop at its
// initial yield.
JsResult<Value> start_generator(Agent& agent, uint32_t function, std::span<Value> arguments,
                                bool async) {
    RootScope scope(agent);
    uint32_t executable = script_function(agent, function).executable;
    uint32_t slot = scope_executable(agent, executable);
    // The function is rooted across the run and read back from the root afterwards, when the
    // prototype step needs it.
    ScopedFunction function_root =
        ScopedFunction::scope(agent, Value::heap(Tag::ECMAScriptFunction, function));
    ExecutionResult result = ArgumentsList::with_scoped(agent, slot, arguments);
    // A throw before the initial yield, for instance from a parameter default, goes straight to
    // the caller, and no generator object is made.
    if (result.kind == ExecutionResultKind::Throw) return fail(JsError{result.value});
    if (result.kind != ExecutionResultKind::Yield)
        panic("internal error: entered unreachable code");
    Value function_value = function_root.take(agent);
    // A copy, so the record keeps its own context however the stack changes later.
    ExecutionContext context = running_context(agent);
    Value object;
    Value default_prototype;
    if (async) {
        AsyncGeneratorRecord record;
        record.context = context;
        record.vm = std::move(result.suspended);
        record.executable = executable;
        record.realm = context.realm;
        agent.add_allocated(kAsyncGeneratorRecordBytes);
        object =
            Value::heap(Tag::AsyncGenerator,
                        agent.heap.generators.async_generators.push(std::move(record)).one_based);
        default_prototype = running_realm(agent).async_generator_prototype;
    } else {
        GeneratorRecord record;
        record.context = context;
        record.vm = std::move(result.suspended);
        record.executable = executable;
        record.realm = context.realm;
        agent.add_allocated(kGeneratorRecordBytes);
        object = Value::heap(Tag::Generator,
                             agent.heap.generators.generators.push(std::move(record)).one_based);
        default_prototype = running_realm(agent).generator_prototype;
    }
    auto& ops = object_operations(agent);
    if (!ops.set_prototype_from_constructor)
        object_operation_missing("set_prototype_from_constructor");
    // The new object is rooted before the prototype step, and the answer is read from the root
    // rather than from the local.
    ScopedValue object_root = ScopedValue::scope(agent, object);
    if (auto set =
            ops.set_prototype_from_constructor(agent, object, function_value, default_prototype);
        !set)
        return fail(set.error());
    return object_root.get(agent);
}

// The promise is made before the body runs, so it exists for whatever the run ends in. A throw
// from the body does not come back as a failure: settle_async_run handles it, and the caller still
// gets the promise.
JsResult<Value> start_async(Agent& agent, uint32_t function, std::span<Value> arguments) {
    RootScope scope(agent);
    ScopedFunction function_root =
        ScopedFunction::scope(agent, Value::heap(Tag::ECMAScriptFunction, function));
    ScopedPromise promise_root =
        ScopedPromise::scope(agent, Promise::value_of(Promise::create(agent)));
    uint32_t slot = scope_executable(agent, script_function(agent, function).executable);
    ExecutionResult result = ArgumentsList::with_scoped(agent, slot, arguments);
    // Reaction 0 says that this run has no await reaction yet; the first await creates one.
    settle_async_run(agent, function_root.get(agent), promise_root.get(agent).heap_index(),
                     std::move(result), 0);
    return promise_root.take(agent);
}

}  // namespace

// Kinds 1 and 6 share the async way, and a kind without a case, such as 0 or 5, runs as a plain
// body.
BodyGroup body_group(uint8_t body_kind) {
    switch (body_kind) {
        case 2:
            return BodyGroup::Generator;
        case 1:
        case 6:
            return BodyGroup::Async;
        case 3:
            return BodyGroup::AsyncGenerator;
        default:
            return BodyGroup::Plain;
    }
}

// An executable of 0 means no compiled code, which is a broken invariant here, not a script error,
// hence the panic.
JsResult<Value> evaluate_body(Agent& agent, uint32_t function, std::span<Value> arguments) {
    ECMAScriptFunctionRecord& f = script_function(agent, function);
    if (f.executable == 0) panic("ECMAScript functions are created with their compiled code");
    switch (body_group(f.body_kind)) {
        case BodyGroup::Plain: {
            uint32_t slot = scope_executable(agent, f.executable);
            return into_js_result(ArgumentsList::with_scoped(agent, slot, arguments));
        }
        case BodyGroup::Generator:
            return start_generator(agent, function, arguments, false);
        case BodyGroup::AsyncGenerator:
            return start_generator(agent, function, arguments, true);
        case BodyGroup::Async:
            return start_async(agent, function, arguments);
    }
    panic("internal error: entered unreachable code");
}

// Arguments reach the machine in one of three ways: as registers on its stack, as a list in the
// scoped collections, or not at all when the optional is empty. The caller's span is written to in
// the first two, so its values must not be relied on afterwards.
ExecutionResult ArgumentsList::with_scoped(Agent& agent, uint32_t executable_slot,
                                           std::optional<std::span<Value>> arguments) {
    ScriptEntry entry(agent);
    MachineStart machine;
    machine.stack = take_machine_stack(agent);
    uint32_t executable = executable_in_slot(agent, executable_slot);
    auto& ops = interpreter_operations(agent);
    if (ops.is_executable && !ops.is_executable(agent, executable)) {
        std::string handle = "Executable(" + std::to_string(executable) + ")";
        invalid_handle_panic(handle);
    }
    // Without this operation the arguments take the list route.
    bool registers = ops.parameters_as_registers && ops.parameters_as_registers(agent, executable);
    if (arguments && registers) {
        uint16_t count = ops.register_count ? ops.register_count(agent, executable) : 0;
        std::span<Value> args = *arguments;
        // Fills exactly count registers. With count 3 and arguments a, b the stack gets a, b,
        // undefined; with count 1 it gets a alone, and b is dropped by the loop after this one.
        // Either way the caller's span ends up all undefined.
        for (uint32_t i = 0; i < count; ++i) {
            if (i < args.size()) {
                machine.stack.push_back(args[i]);
                args[i] = Value::undefined();
            } else {
                machine.stack.push_back(Value::undefined());
            }
        }
        for (size_t i = count; i < args.size(); ++i) args[i] = Value::undefined();
        ExecutionResult result = run(agent, executable, machine);
        release_machine_stack(agent, std::move(machine.stack));
        return result;
    }
    if (!arguments) {
        ExecutionResult result = run(agent, executable, machine);
        release_machine_stack(agent, std::move(machine.stack));
        return result;
    }
    std::vector<Value> list = take_argument_vector(agent);
    list.insert(list.end(), arguments->begin(), arguments->end());
    uint32_t position;
    {
        // The borrow ends with this block, before the run, because a nested call through this
        // method borrows the same collections.
        auto collections = agent.scoped_collections.borrow_mut();
        if (collections->size() >= UINT32_MAX) panic("scoped collections overflow");
        position = uint32_t(collections->size());
        collections.push(ScopedCollection{kCollectionArguments, std::move(list), 0});
    }
    // Tells the machine which collection entry holds its arguments.
    machine.arguments_entry = position;
    ExecutionResult result = run(agent, executable, machine);
    release_machine_stack(agent, std::move(machine.stack));
    {
        auto collections = agent.scoped_collections.borrow_mut();
        // The entry must still be where it was pushed, or the values read back would belong to
        // something else.
        if (position >= collections->size() ||
            (*collections)[position].kind != kCollectionArguments)
            panic("ArgumentsList::with_scoped: the arguments slot was replaced");
        ScopedCollection taken = std::move((*collections)[position]);
        // Cuts back to the size before the push, which also drops entries left above it: with
        // position 4, the size is 4 again.
        collections->resize(position);
        std::span<Value> args = *arguments;
        // Copies back what lies beyond the taken count. With values a, b, c and taken 1, args[0]
        // becomes b and args[1] becomes c, while args[2] keeps its old value.
        for (size_t i = 0; i < args.size() && taken.taken + i < taken.values.size(); ++i)
            args[i] = taken.values[taken.taken + i];
        give_back_argument_vector(agent, std::move(taken.values));
    }
    return result;
}

// The vector is empty either way, but a pooled one keeps its capacity, so filling it may need no
// allocation.
std::vector<Value> take_argument_vector(Agent& agent) {
    std::vector<Value> list;
    if (!agent.argument_vector_pool.empty()) {
        list = std::move(agent.argument_vector_pool.back());
        agent.argument_vector_pool.pop_back();
        list.clear();
    }
    return list;
}

void give_back_argument_vector(Agent& agent, std::vector<Value>&& list) {
    size_t capacity = list.capacity();
    if (capacity >= 1 && capacity <= kArgumentPoolCapacity &&
        agent.argument_vector_pool.size() < kArgumentPoolSize) {
        list.clear();
        agent.argument_vector_pool.push_back(std::move(list));
        return;
    }
    // The swap frees the storage at once; the parameter is only a reference, so the caller's
    // vector would otherwise hold it longer.
    std::vector<Value>().swap(list);
}

// Only for bodies that run to their end: a yield or await has no meaning for a plain call and
// panics.
JsResult<Value> into_js_result(ExecutionResult result) {
    switch (result.kind) {
        case ExecutionResultKind::Return:
            return result.value;
        case ExecutionResultKind::Throw:
            return fail(JsError{result.value});
        default:
            panic("Unexpected yield or await");
    }
}

// Carries one finished or suspended stretch of an async body over to its promise. The reaction is
// 0 or the handle of the record made at an earlier await; function is used only when that record
// is first made.
void settle_async_run(Agent& agent, Value function, uint32_t promise, ExecutionResult result,
                      uint32_t reaction) {
    switch (result.kind) {
        case ExecutionResultKind::Return:
            promise_resolve_function(agent, promise, true, result.value);
            break;
        case ExecutionResultKind::Throw: {
            PromiseRecord& p = Promise::record(agent, promise);
            // If the promise is already settled or resolved, the thrown value is dropped.
            if (p.state == PromiseState::Pending && !p.already_resolved)
                promise_reject(agent, promise, result.value);
            break;
        }
        case ExecutionResultKind::Await: {
            if (result.value.tag() != Tag::Promise)
                panic("an await of a value that is not a promise");
            if (reaction == 0) {
                AwaitReactionRecord record;
                record.vm = std::move(result.suspended);
                record.context = running_context(agent);
                record.async_function = function;
                record.promise = promise;
                reaction = create_await_reaction(agent, std::move(record));
            } else {
                // Later awaits reuse the record: only the machine and the context are replaced,
                // while the function and promise stay as first stored.
                AwaitReactionRecord& record =
                    agent.heap.promises.await_reactions[HeapIndex<AwaitReactionKind>{reaction}];
                record.vm = std::move(result.suspended);
                record.context = running_context(agent);
            }
            // The same reaction serves fulfilment and rejection, so the body resumes in both
            // cases.
            perform_promise_then(agent, result.value.heap_index(),
                                 PromiseReactionHandler::of_await(reaction),
                                 PromiseReactionHandler::of_await(reaction), std::nullopt);
            break;
        }
        case ExecutionResultKind::Yield:
            panic("internal error: entered unreachable code: yield in an async function");
    }
}

// Handles count from one, which leaves 0 free to mean no reaction in settle_async_run.
uint32_t create_await_reaction(Agent& agent, AwaitReactionRecord record) {
    agent.add_allocated(kAwaitReactionBytes);
    return agent.heap.promises.await_reactions.push(std::move(record)).one_based;
}

}  // namespace korva
