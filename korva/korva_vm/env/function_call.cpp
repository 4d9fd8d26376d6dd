/*
 * Carries a call from a function value to the code that answers it, and keeps the agent's context
 * stack in step. call charges the termination poll and opens a root scope, then internal_call
 * picks a path by the value's tag; call_value first sorts out proxies and values that are not
 * callable. Script and builtin calls follow one order: test the limits, push a context, run the
 * body or behaviour, and pop on the way out through a destructor. The paths share the context
 * stack, the native stack entry count and the two scoped root lists, all held by the Agent. Heap
 * indexes here count from 1, so 0 stands for none.
 */
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/env/function_call.h"

#include <vector>

#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/env/function_body.h"
#include "korva/korva_vm/env/function_construct.h"
#include "korva/korva_vm/env/global_environment.h"
#include "korva/korva_vm/env/ordinary_call_context.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/interpreter/interpreter_operations.h"
#include "korva/korva_vm/object/object_operations.h"

namespace korva {

// --- the context stack -------------------------------------------------------

void panic_corrupted() {
    panic("Agent is corrupted");
}

// The reference points into the stack itself, so it goes stale once that context is popped.
ExecutionContext& running_context(Agent& agent) {
    if (agent.execution_context_stack.empty()) panic_corrupted();
    return agent.execution_context_stack.back();
}

uint32_t current_realm(Agent& agent) {
    return running_context(agent).realm;
}

void push_execution_context(Agent& agent, ExecutionContext context) {
    agent.execution_context_stack.push_back(context);
}

// Only the context goes. The environment records it named stay in the heap, where closures made
// during the call can still reach them.
void pop_execution_context(Agent& agent) {
    if (!agent.execution_context_stack.empty()) agent.execution_context_stack.pop_back();
}

// --- the recursion guard -------------------------------------------------------

__attribute__((noinline)) uintptr_t native_stack_position() {
    // Being out of line, the function has a frame of its own, so the address lies just below the
    // caller's frame. The base and the later positions are taken the same way and can be compared.
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

// Nested entries leave the base alone: with entries A, B and C open inside each other, only A
// records a position, and depth is measured from A until all three have closed.
ScriptEntry::ScriptEntry(Agent& agent) : agent_(agent) {
    if (agent.native_stack_entries == 0) agent.native_stack_base = native_stack_position();
    // Wrapping round to 0 would make the next entry look like the outermost one and reset the base
    // in the middle of a run.
    if (agent.native_stack_entries == UINT32_MAX)
        panic("attempt to add with overflow: native_stack_entries");
    ++agent.native_stack_entries;
}

ScriptEntry::~ScriptEntry() {
    --agent_.native_stack_entries;
}

namespace {

// A script entry that also pops the context pushed before it: one object
// in the frame of every builtin call.
struct EntryAndPop {
    explicit EntryAndPop(Agent& agent) : entry(agent), agent(agent) {}
    // The destructor body runs before the members are destroyed, so the context is popped first
    // and the script entry closes after it. The object must therefore be made only once the
    // context has been pushed.
    ~EntryAndPop() { pop_execution_context(agent); }
    EntryAndPop(const EntryAndPop&) = delete;
    EntryAndPop& operator=(const EntryAndPop&) = delete;
    ScriptEntry entry;
    Agent& agent;
};

// Cuts both scoped root lists back to their heights at its creation.
class RootListHeights {
  public:
    // Only the two heights are stored, not the contents, so slots below them may change during the
    // call and keep their new values.
    explicit RootListHeights(Agent& agent)
        : agent_(agent),
          roots_(agent.scoped_roots.size()),
          collections_(agent.scoped_collections.size()) {}
    // The lists are only ever shortened here. If a list held 5 entries at the start and holds 9
    // now, the last 4 go; if it has already shrunk to 4, it is left alone, since resizing to 5
    // would add an entry nobody rooted. An index into a slot above the old height must not be used
    // afterwards.
    ~RootListHeights() {
        if (agent_.scoped_roots.size() > roots_) {
            auto roots = agent_.scoped_roots.borrow_mut();
            roots->resize(roots_);
        }
        if (agent_.scoped_collections.size() > collections_) {
            auto collections = agent_.scoped_collections.borrow_mut();
            collections->resize(collections_);
        }
    }
    RootListHeights(const RootListHeights&) = delete;
    RootListHeights& operator=(const RootListHeights&) = delete;

  private:
    Agent& agent_;
    size_t roots_;
    size_t collections_;
};

}  // namespace

// Two separate tests, because some calls use native stack without adding a context. The context
// test runs before the push: with a limit of 3,500, a call made while 3,500 contexts are open
// still passes and adds one more, and the next call is refused.
bool within_call_limits(const Agent& agent) {
    if (agent.execution_context_stack.size() > kMaxExecutionContexts) return false;
    // Without a budget only the context count limits recursion. Without an open entry the recorded
    // base belongs to an earlier run, or to none, and measuring from it would mean nothing.
    if (!agent.native_stack_budget || agent.native_stack_entries == 0) return true;
    uintptr_t here = native_stack_position();
    // The stack is taken to grow towards lower addresses. A position at or above the base counts
    // as 0, which keeps the unsigned subtraction from wrapping to a huge value.
    uintptr_t used = agent.native_stack_base > here ? agent.native_stack_base - here : 0;
    return used <= *agent.native_stack_budget;
}

JsError stack_overflow_error(Agent& agent) {
    return throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                               "Maximum call stack size exceeded");
}

JsResult<> call_guard(Agent& agent) {
    if (!within_call_limits(agent)) return fail(stack_overflow_error(agent));
    return {};
}

// --- function environments and this ---------------------------------------------

namespace {

ECMAScriptFunctionRecord& script_function(Agent& agent, uint32_t index) {
    return agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{index}];
}

// Objects come back unchanged, so their identity survives; other values need the to_object hook,
// and a missing hook is reported through object_operation_missing.
Value to_object(Agent& agent, Value v) {
    if (v.is_object()) return v;
    auto& ops = object_operations(agent);
    if (!ops.to_object) object_operation_missing("to_object");
    return ops.to_object(agent, v);
}

}  // namespace

// Builds from the inside out: the declarative environment comes first because the function
// environment stores its index, and the context comes last because it names the function
// environment. The caller owns the pushed context and has to pop it. `this` is left unbound here.
ExecutionContext& new_function_environment(Agent& agent, uint32_t function, Value new_target) {
    // New environment records leave the function records where they are.
    const ECMAScriptFunctionRecord& f = script_function(agent, function);
    if (agent.execution_context_stack.empty()) panic_corrupted();
    uint32_t declarative = push_declarative_environment(agent, f.environment);
    FunctionEnvironmentRecord env;
    env.new_target = new_target;
    env.function = Value::heap(Tag::ECMAScriptFunction, function);
    env.declarative = declarative;
    // A lexical function, such as an arrow function, has no `this` of its own, and
    // get_this_environment passes over its environment. Other functions start uninitialized until
    // bind_this_value runs.
    env.this_binding_status = f.this_mode == kThisModeLexical ? ThisBindingStatus::Lexical
                                                              : ThisBindingStatus::Uninitialized;
    agent.add_allocated(kEnvironmentRecordBytes);
    uint32_t function_env = agent.heap.environments.function.push(env).one_based;
    return push_function_context(agent, f, function, EnvironmentIndex::function(function_env));
}

// Binds at most once per environment: the status changes together with the value, and a second
// attempt gets the ReferenceError while the first value stays in place.
JsResult<Value> bind_this_value(Agent& agent, uint32_t function_environment, Value value) {
    FunctionEnvironmentRecord& env = function_record(agent, function_environment);
    if (env.this_binding_status == ThisBindingStatus::Initialized)
        return fail(throw_exception_with_static_message(agent, ExceptionType::ReferenceError,
                                                        "[[ThisBindingStatus]] is INITIALIZED"));
    env.this_value = value;
    env.this_binding_status = ThisBindingStatus::Initialized;
    return value;
}

// Must run once, on an environment that has just been made. A sloppy function called with
// undefined or null gets its own realm's global this, and one called with 5 gets a Number object;
// a strict function receives undefined or 5 as it was passed.
void ordinary_call_bind_this(Agent& agent, uint32_t function, uint32_t function_environment,
                             Value this_argument) {
    ECMAScriptFunctionRecord& f = script_function(agent, function);
    if (f.this_mode == kThisModeLexical) return;
    Value value = this_argument;
    if (f.this_mode == kThisModeGlobal) {
        value = this_argument.is_undefined_or_null() ? realm_global_this(agent, f.realm)
                                                     : to_object(agent, this_argument);
    }
    // The environment was made for this very call, so a binding that is already there means broken
    // internal state, not a script error, and stops the process.
    if (function_record(agent, function_environment).this_binding_status ==
        ThisBindingStatus::Initialized)
        panic("the this binding of a new function environment is initialized");
    if (!bind_this_value(agent, function_environment, value))
        panic("BindThisValue failed on a fresh environment");
}

// Expects an environment that get_this_environment could return, so a lexical one panics.
// Uninitialized is a state script can reach, for instance by reading `this` in a derived
// constructor before super() returns, and so it gives a ReferenceError.
JsResult<Value> get_this_binding(Agent& agent, EnvironmentIndex env) {
    switch (env.kind) {
        case EnvironmentKind::Function: {
            FunctionEnvironmentRecord& f = function_record(agent, env.index);
            if (f.this_binding_status == ThisBindingStatus::Initialized) {
                if (f.this_value.is_empty()) panic("an initialized this binding without a value");
                return f.this_value;
            }
            if (f.this_binding_status == ThisBindingStatus::Uninitialized)
                return fail(throw_exception_with_static_message(
                    agent, ExceptionType::ReferenceError, "Uninitialized this binding"));
            panic("GetThisBinding of a lexical this environment");
        }
        case EnvironmentKind::Global:
            return global_record(agent, env.index).global_this;
        case EnvironmentKind::Module:
            return Value::undefined();
        default:
            panic("internal error: entered unreachable code");
    }
}

// Walks outwards from the running lexical environment. For an arrow function inside a method, the
// arrow's own environment is lexical and is skipped, and the method's environment is the answer.
// Block scopes are passed over in the same way, and a global or module environment ends the walk.
EnvironmentIndex get_this_environment(Agent& agent) {
    EnvironmentIndex env = running_context(agent).lexical_environment;
    while (!env.is_none()) {
        if (env.kind == EnvironmentKind::Function &&
            function_record(agent, env.index).this_binding_status != ThisBindingStatus::Lexical)
            return env;
        if (env.kind == EnvironmentKind::Global || env.kind == EnvironmentKind::Module) return env;
        env = Environment::get_outer(agent, env);
    }
    panic("the environment chain has no this environment");
}

Value get_home_object_base(Agent& agent, uint32_t function_environment) {
    FunctionEnvironmentRecord& env = function_record(agent, function_environment);
    Value home = Value::empty();
    if (env.override_flag) {
        home = env.new_target;
    } else if (env.function.tag() == Tag::ECMAScriptFunction) {
        home = script_function(agent, env.function.heap_index()).home_object;
    }
    // A function that is not a method has no home object, so there is no base to look in and the
    // answer is undefined.
    if (home.is_empty() || !home.is_object()) return Value::undefined();
    // For a method on B.prototype, where class B extends A, this gives A.prototype. The lookup may
    // not run script, and a home object that would need it stops the process.
    auto proto = try_get_prototype_of(agent, home);
    if (!proto) panic("GetSuperBase of a home object whose prototype needs script");
    if (!proto->is_object()) return Value::undefined();
    return *proto;
}

uint32_t get_function_realm(Agent& agent, Value function) {
    // The target of a bound function can itself be bound, so the loop goes on until it meets
    // another kind.
    while (function.tag() == Tag::BoundFunction)
        function =
            agent.heap.functions.bound[HeapIndex<BoundFunctionKind>{function.heap_index()}].target;
    switch (function.tag()) {
        case Tag::BuiltinFunction:
            return agent.heap.functions
                .builtin[HeapIndex<BuiltinFunctionKind>{function.heap_index()}]
                .realm;
        case Tag::ECMAScriptFunction:
            return script_function(agent, function.heap_index()).realm;
        default:
            // Kinds not listed above answer with the caller's realm, so a context must be running
            // when one of them is passed.
            return current_realm(agent);
    }
}

// --- function creation ------------------------------------------------------------

Value create_builtin_function(Agent& agent, const BuiltinFunctionRecord& record) {
    agent.add_allocated(kScriptFunctionRecordBytes);
    // Works on a copy because the id is derived here from the constructor flag and the behaviour;
    // whatever id the caller's record carried is overwritten.
    BuiltinFunctionRecord made = record;
    made.known_builtin_id = known_builtin_id(made.constructor, made.behaviour);
    return Value::heap(Tag::BuiltinFunction, agent.heap.functions.builtin.push(made).one_based);
}

// The arguments are copied into the record, so the caller's span need not outlive this call.
// Whether the result can be constructed is settled now, from the target, and stored.
Value create_bound_function(Agent& agent, Value target, Value bound_this,
                            std::span<const Value> bound_arguments) {
    if (!target.is_function()) panic("a bound function's target is not a function");
    BoundFunctionRecord record;
    record.bound_this = bound_this;
    record.target = target;
    record.bound_arguments.assign(bound_arguments.begin(), bound_arguments.end());
    record.constructor = is_constructor(agent, target);
    agent.add_allocated(kScriptFunctionRecordBytes);
    return Value::heap(Tag::BoundFunction,
                       agent.heap.functions.bound.push(std::move(record)).one_based);
}

// --- [[Call]] ------------------------------------------------------------------

namespace {

// Pushes the context of a builtin call and answers its behaviour (null when
// a non-constructor is called with a new target).
__attribute__((noinline)) BuiltinBehaviour enter_builtin(Agent& agent, uint32_t builtin,
                                                         bool construct) {
    const BuiltinFunctionRecord& record =
        agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{builtin}];
    if (!record.behaviour) panic("a builtin function without behaviour");
    // A null answer is not reported here but by the caller, after the context is in place, so that
    // the TypeError is made with the builtin's context running.
    BuiltinBehaviour behaviour = construct && !record.constructor ? nullptr : record.behaviour;
    // The context is made in its place on the stack, not copied there.
    ExecutionContext& context = agent.execution_context_stack.emplace_back();
    context.function = Value::heap(Tag::BuiltinFunction, builtin);
    context.realm = record.realm;
    return behaviour;
}

}  // namespace

// An empty `new_target` means a plain call. When constructing, the behaviour sees undefined as its
// this value, whatever was passed in.
JsResult<Value> builtin_call_or_construct(Agent& agent, uint32_t builtin, Value this_value,
                                          std::span<Value> arguments, Value new_target) {
    // Tested before the push, so a refused call leaves the context stack as it was and needs no
    // clean-up.
    if (!within_call_limits(agent)) return fail(stack_overflow_error(agent));
    BuiltinBehaviour behaviour = enter_builtin(agent, builtin, !new_target.is_empty());
    // From here on each return pops the context that enter_builtin pushed. The root heights are
    // taken later and so are restored first, while the builtin's context is still running.
    EntryAndPop entry(agent);
    if (!behaviour)
        return fail(throw_exception_with_static_message(agent, ExceptionType::TypeError,
                                                        "Not a constructor"));
    // What the builtin roots goes with its return, whichever way it returns
    // and whoever called it (script code at any depth, a job, the host).
    RootListHeights heights(agent);
    return behaviour(agent, new_target.is_empty() ? this_value : Value::undefined(), arguments,
                     new_target);
}

// Leaves exactly one new context on the stack for the caller to pop. Mode 0 binds `this` at once
// in a full function environment; the other modes hand `this` to push_ordinary_call_context.
void prepare_ordinary_call(Agent& agent, uint32_t function, uint8_t mode, Value this_argument) {
    if (mode == 0) {
        ExecutionContext& context = new_function_environment(agent, function, Value::empty());
        if (!context.runs_script() || context.lexical_environment.kind != EnvironmentKind::Function)
            panic("localEnv is not a Function Environment Record");
        ordinary_call_bind_this(agent, function, context.lexical_environment.index, this_argument);
        return;
    }
    push_ordinary_call_context(agent, function, mode, this_argument);
}

// The memo has room for one realm, so a read for another realm replaces it. It is stored with a
// collection epoch beside the value, since a collection can change what a handle refers to.
Value read_realm_global_this(Agent& agent, uint32_t realm) {
    const uint32_t global = agent.heap.realms[RealmIndex{realm}].global_environment;
    if (global == 0) [[unlikely]]
        panic("the function's realm has no global environment");
    const auto& globals = agent.heap.environments.global.items();
    if (global > globals.size()) [[unlikely]]
        panic("Invalid environment handle");
    const Value value = globals[global - 1].global_this;
    // Only an object this is kept: a global environment being set up has
    // none yet.
    if (value.is_object())
        agent.global_this_memo =
            Agent::GlobalThisMemo{agent.collection_epoch_to_take(), realm, value};
    return value;
}

// The object is made before the running context is looked up, so no reference into the context
// stack is held across the conversion.
void box_running_this(Agent& agent, Value this_argument) {
    Value object = to_object(agent, this_argument);
    ExecutionContext& running = running_context(agent);
    if (running.runs_script() && running.this_override) running.this_override->value = object;
    running.note_this();
}

namespace {

JsError class_constructor_error(Agent& agent) {
    return throw_exception_with_static_message(agent, ExceptionType::TypeError,
                                               "class constructors must be invoked with 'new'");
}

}  // namespace

// Does nothing when the function already has code or has no body waiting. Otherwise the index
// moves from `uncompiled` to `executable`, so later calls return at the first test.
void compile_on_first_call(Agent& agent, uint32_t function) {
    const ECMAScriptFunctionRecord& f = script_function(agent, function);
    if (f.executable != 0 || f.uncompiled == 0) return;
    const uint32_t executable = f.uncompiled;
    // The index counts from 1: with 3 executables, index 3 is the last valid one and sits in
    // element 2.
    if (executable > agent.executables.size())
        panic("a function's uncompiled body is not an Executable");
    // The Executable may have been compiled already, if another function record naming it was
    // called first; then this function only takes over the index.
    if (agent.executables[executable - 1].uncompiled) {
        if (!agent.compile_uncompiled_body) panic("no compiler for a body left for its first call");
        agent.compile_uncompiled_body(agent, executable);
        if (agent.executables[executable - 1].uncompiled)
            panic("a body left for its first call was not compiled");
    }
    // Compiling may have added function records: index again.
    ECMAScriptFunctionRecord& compiled = script_function(agent, function);
    compiled.executable = executable;
    compiled.uncompiled = 0;
}

namespace {

// Runs a script function: limits, entry, first compile, context, body. The context and the entry
// are closed by destructors in reverse order, also when the body throws.
__attribute__((noinline)) JsResult<Value> ordinary_call(Agent& agent, uint32_t function,
                                                        Value& this_argument,
                                                        std::span<Value> arguments) {
    if (!within_call_limits(agent)) return fail(stack_overflow_error(agent));
    if (agent.execution_context_stack.empty()) panic_corrupted();
    ScriptEntry entry(agent);
    if (script_function(agent, function).executable == 0) compile_on_first_call(agent, function);
    // A copy taken after the compile, because compiling can add function records and a reference
    // from before could point to the old place.
    ECMAScriptFunctionRecord f = script_function(agent, function);
    // Class constructors are refused here, before the body runs. The context is pushed all the
    // same, so the error is made while the class's own context is running, and ContextPop removes
    // it again.
    if (f.constructor_status >= 2) {
        new_function_environment(agent, function, Value::empty());
        ContextPop pop(agent);
        return fail(class_constructor_error(agent));
    }
    if (f.executable == 0) panic("ECMAScript functions are created with their compiled code");
    // Without the hook each call takes mode 0, the full function environment. That costs more
    // records than the lighter modes but assumes nothing about what the body uses.
    uint8_t mode =
        interpreter_operations(agent).function_environment_mode
            ? interpreter_operations(agent).function_environment_mode(agent, f.executable)
            : 0;
    prepare_ordinary_call(agent, function, mode, this_argument);
    ContextPop pop(agent);
    return evaluate_body(agent, function, arguments);
}

}  // namespace

namespace {

// The kinds with more than a line of work run out of line, so that the
// dispatch frame that every nested call keeps on the native stack stays
// small.
__attribute__((noinline)) JsResult<Value> bound_call(Agent& agent, Value function,
                                                     std::span<Value> arguments) {
    // A bound function pushes no context of its own, so a long chain of them is caught by the
    // native stack test, not by the context count.
    if (!within_call_limits(agent)) return fail(stack_overflow_error(agent));
    const BoundFunctionRecord& bound =
        agent.heap.functions.bound[HeapIndex<BoundFunctionKind>{function.heap_index()}];
    // Copied out before the target runs, since running it may add or move bound function records.
    Value target = bound.target, bound_this = bound.bound_this;
    // Going through call again charges the poll for the target too, so a bound call made by call
    // costs at least two units. With no bound arguments the caller's span is passed on without
    // building a list.
    if (bound.bound_arguments.empty()) return call(agent, target, bound_this, arguments);
    // Bound arguments come first: a function bound with 1 and 2 and called with 3 receives 1, 2,
    // 3. The vector must live until call returns, because the span only points into it.
    std::vector<Value> all;
    all.reserve(bound.bound_arguments.size() + arguments.size());
    all.insert(all.end(), bound.bound_arguments.begin(), bound.bound_arguments.end());
    all.insert(all.end(), arguments.begin(), arguments.end());
    return call(agent, target, bound_this, std::span<Value>(all));
}

// Only the first call of a resolve and reject pair has an effect; later calls of either one answer
// undefined.
__attribute__((noinline)) JsResult<Value> resolving_call(Agent& agent, Value function,
                                                         std::span<Value> arguments) {
    if (!within_call_limits(agent)) return fail(stack_overflow_error(agent));
    auto& resolving = agent.heap.functions.resolving;
    PromiseResolvingFunctionRecord& own =
        resolving[HeapIndex<PromiseResolvingFunctionKind>{function.heap_index()}];
    if (own.already_resolved) return Value::undefined();
    // Both flags are set before the promise is touched. Resolving can lead to script that calls
    // either function again, and such a call must already find the pair used up.
    own.already_resolved = 1;
    // The copy stays valid if the record list grows while the promise is being settled; `own`
    // might not.
    PromiseResolvingFunctionRecord r = own;
    if (r.partner != 0)
        resolving[HeapIndex<PromiseResolvingFunctionKind>{r.partner}].already_resolved = 1;
    Value resolution = arguments.empty() ? Value::undefined() : arguments[0];
    if (r.kind == kResolvingReject) {
        PromiseRecord& p = Promise::record(agent, r.promise);
        // A promise that is no longer pending is left alone. With must_be_unresolved set, one that
        // is still pending but already tied to another outcome is left alone as well.
        if (p.state == PromiseState::Pending && !(r.must_be_unresolved && p.already_resolved))
            promise_reject(agent, r.promise, resolution);
    } else {
        promise_resolve_function(agent, r.promise, r.must_be_unresolved, resolution);
    }
    return Value::undefined();
}

__attribute__((noinline)) JsResult<Value> finally_call(Agent& agent, Value function,
                                                       Value this_value,
                                                       std::span<Value> arguments) {
    if (!within_call_limits(agent)) return fail(stack_overflow_error(agent));
    auto& ops = object_operations(agent);
    if (!ops.promise_finally_call) object_operation_missing("promise_finally_call");
    return ops.promise_finally_call(agent, function.heap_index(), this_value, arguments);
}

}  // namespace

// Does not charge the poll or open a root scope; call does both before coming here, so a direct
// caller has to see to them itself.
JsResult<Value> Function::internal_call(Agent& agent, Value function, Value& this_value,
                                        std::span<Value> arguments) {
    switch (function.tag()) {
        case Tag::BoundFunction:
            return bound_call(agent, function, arguments);
        case Tag::BuiltinFunction:
            return builtin_call_or_construct(agent, function.heap_index(), this_value, arguments,
                                             Value::empty());
        case Tag::ECMAScriptFunction:
            return ordinary_call(agent, function.heap_index(), this_value, arguments);
        case Tag::BuiltinConstructorFunction: {
            // The error belongs to the class's realm, as if made in the
            // context the call would have pushed.
            JsError error = class_constructor_error(agent);
            agent.heap.errors[ErrorIndex{error.value.heap_index()}].realm =
                agent.heap.functions
                    .constructors[HeapIndex<BuiltinConstructorFunctionKind>{function.heap_index()}]
                    .realm;
            return fail(error);
        }
        case Tag::BuiltinPromiseResolvingFunction:
            return resolving_call(agent, function, arguments);
        case Tag::BuiltinPromiseFinallyFunction:
            return finally_call(agent, function, this_value, arguments);
        case Tag::BuiltinProxyRevokerFunction:
            // A revoker carries no record, so it cannot know its proxy: the
            // call is refused rather than stopping the process.
            return fail(throw_exception_with_static_message(
                agent, ExceptionType::TypeError, "Proxy revoker functions cannot be called here"));
        default:
            panic("internal error: entered unreachable code");
    }
}

JsResult<Value> call(Agent& agent, Value function, Value this_value, std::span<Value> arguments) {
    // The one-unit poll is written out here rather than taken from
    // charge_poll_unit: its result object would sit in the frame of every
    // nested call, and 3,500 nested calls must fit the script thread's stack
    // also in the sanitizer build.
    if (agent.poll_countdown > 1) {
        // The usual case is one comparison and one decrement. With the countdown at 3, two calls
        // bring it to 1 and the third goes to charge_poll, whose failure is returned before the
        // function has started.
        --agent.poll_countdown;
    } else if (auto poll = charge_poll(agent, 1); !poll) {
        return fail(poll.error());
    }
    // Opened after the poll and closed when the callee has returned, so slots the callee rooted do
    // not pile up over a long loop of calls.
    RootScope scope(agent);
    return Function::internal_call(agent, function, this_value, arguments);
}

// Takes a heap index, not a value, and checks no tag, so the caller must already know that the
// function is a builtin.
JsResult<Value> call_builtin(Agent& agent, uint32_t builtin, Value this_value,
                             std::span<Value> arguments) {
    if (agent.poll_countdown > 1) {
        --agent.poll_countdown;
    } else if (auto poll = charge_poll(agent, 1); !poll) {
        return fail(poll.error());
    }
    // The behaviour's roots go with its return (builtin_call_or_construct
    // cuts both root lists back), so no scope of its own is needed here.
    return builtin_call_or_construct(agent, builtin, this_value, arguments, Value::empty());
}

JsResult<Value> call_value(Agent& agent, Value function, Value this_value,
                           std::span<Value> arguments) {
    if (function.is_function()) return call(agent, function, this_value, arguments);
    if (function.tag() == Tag::Proxy) {
        auto& ops = object_operations(agent);
        if (!ops.proxy_call) object_operation_missing("proxy_call");
        // A proxy call skips internal_call and its per-kind tests, so the limits are tested here;
        // otherwise a proxy whose target is another proxy could recurse unchecked up to this
        // point.
        if (!within_call_limits(agent)) return fail(stack_overflow_error(agent));
        return ops.proxy_call(agent, function, this_value, arguments);
    }
    return fail(
        throw_exception_with_static_message(agent, ExceptionType::TypeError, "not a function"));
}

}  // namespace korva
