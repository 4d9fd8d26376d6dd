/*
 * Runs a generator's saved frame until it yields, returns or throws, and keeps the generator's
 * record in step with the outcome. The prototype functions check their this value and pass on to
 * generator_resume or generator_resume_abrupt, which answer from the recorded state alone when the
 * body must not run. Otherwise run_generator moves the context and frame out of the record and
 * re-enters the frame through SuspendedRun, then record_outcome stores the new frame or completes
 * the generator before a result object is built. The state reads Executing for the whole run, so a
 * nested call fails instead of resuming twice.
 */
#include "korva/korva_vm/interpreter/vm_generators.h"

#include <cstdio>
#include <utility>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/generator_records.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/object/iterator_results.h"
#include "korva/propagate/propagate.h"

namespace korva {

using bytecode::Instruction;

namespace {

// A null frame panics here too, since dynamic_cast of a null pointer gives null. The reference is
// good only while `frame` still owns the machine.
SuspendedVmState& frame_state(SuspendedVm& frame) {
    auto* state = dynamic_cast<SuspendedVmState*>(frame.get());
    if (!state) panic("interpreter: a suspended machine that the interpreter did not make");
    return *state;
}

void trace(Agent& agent, const char* text) {
    if (agent.trace) std::fprintf(stderr, "%s\n\n", text);
}

}  // namespace

// --- resuming a suspended frame -----------------------------------------------

ExecutionResult SuspendedRun::resume_with_value(Agent& agent, uint32_t executable,
                                                SuspendedVm frame, Value value) {
    // Writes no trace line, unlike the two functions below; run_generator prints it before
    // calling.
    return Vm::resume(agent, executable, std::move(frame), value);
}

ExecutionResult SuspendedRun::resume_throw(Agent& agent, uint32_t executable, SuspendedVm frame,
                                           Value error) {
    trace(agent, "Resuming function with error");
    SuspendedVmState& state = frame_state(frame);
    // A termination error must never reach a catch of the resumed code.
    if (state.exception_handler_stack.empty() || agent.termination_state != kTerminationRunning)
        return ExecutionResult{ExecutionResultKind::Throw, error, nullptr};
    // From here on a Vm exists, so both ways out go through release_buffers. Its state has been
    // moved out of the frame by the time the frame is reset, and `state` must not be read after
    // that.
    Vm vm = Vm::from_suspended(std::move(state));
    frame.reset();
    // False means that no handler took the error: the code is not run and the error goes back to
    // the caller as a Throw.
    if (!Vm::handle_error(agent, vm, JsError{error})) {
        trace(agent, "Exiting function with error");
        Vm::release_buffers(agent, vm);
        return ExecutionResult{ExecutionResultKind::Throw, error, nullptr};
    }
    ExecutionResult result = Vm::run(agent, vm, executable);
    Vm::release_buffers(agent, vm);
    return result;
}

ExecutionResult SuspendedRun::resume_return(Agent& agent, uint32_t executable, SuspendedVm frame,
                                            Value value) {
    trace(agent, "Resuming function with return");
    SuspendedVmState& state = frame_state(frame);
    const bytecode::Executable& code = executable_at(agent, executable);
    const uint8_t* bytes = code.code_begin();
    const uint32_t end = code.code_length();
    // At a yield ip already stands on the Jump that a resumption with a value would execute; the
    // return path lies directly behind that Jump.
    if (state.ip >= end || bytes[state.ip] != uint8_t(Instruction::Jump))
        panic("assertion failed: a return resumption at a yield that is not followed by a Jump");
    // With ip at 40 and a Jump 5 bytes wide, path is 45. If the byte there is Return, the value is
    // answered without making a Vm; the bound check keeps that read inside the code.
    const uint32_t path = checked_offset(state.ip, bytecode::info(Instruction::Jump).bytes);
    // A return path with nothing to run (no finally code) answers at once.
    if (path < end && bytes[path] == uint8_t(Instruction::Return))
        return ExecutionResult{ExecutionResultKind::Return, value, nullptr};
    // Moving ip is all that sets a return apart from a value: the ordinary resumption then starts
    // on the return path instead of the Jump.
    state.ip = path;
    return Vm::resume(agent, executable, std::move(frame), value);
}

// --- generator objects --------------------------------------------------------------

namespace {

GeneratorRecord& generator_record(Agent& agent, uint32_t generator) {
    auto& generators = agent.heap.generators.generators;
    // Indexes count from 1: with 3 records, 1 to 3 pass while 0 and 4 panic. Look the record up
    // again after running code rather than keeping the reference.
    if (generator == 0 || generator > generators.size())
        panic("a generator index outside the Generator vector");
    return generators[HeapIndex<GeneratorKind>{generator}];
}

GeneratorState state_of(const GeneratorRecord& g) {
    // The check precedes the cast so that the switches on the result meet only the four
    // enumerators.
    if (g.state > uint32_t(GeneratorState::Completed)) panic("a generator state outside 0..3");
    return GeneratorState(g.state);
}

Value currently_running_error(Agent& agent) {
    return create_exception_with_static_message(agent, ExceptionType::TypeError,
                                                "The generator is currently running");
}

void complete(GeneratorRecord& g) {
    // The frame and context go together with the state change, so a completed generator keeps
    // nothing of its body alive.
    g.state = uint32_t(GeneratorState::Completed);
    g.context.reset();
    g.vm.reset();
}

enum class Resumption : uint8_t { Value, Throw, Return };

// One run of a suspended generator's body. The generator is Executing
// meanwhile and holds no frame; afterwards it is found through its root,
// since the run may collect.
struct GeneratorRun {
    ExecutionResult result;
    uint32_t generator = 0;
    ExecutionContext context;  // the generator's context as the run left it
};

GeneratorRun run_generator(Agent& agent, uint32_t generator, Resumption how, Value value) {
    GeneratorRecord& g = generator_record(agent, generator);
    // Set before any body code runs: a body that calls next() on its own generator finds Executing
    // and gets the TypeError.
    g.state = uint32_t(GeneratorState::Executing);
    if (!g.context) panic("a suspended generator has its execution context");
    ExecutionContext context = *g.context;
    g.context.reset();
    SuspendedVm frame = std::move(g.vm);
    g.vm = nullptr;
    const uint32_t executable = g.executable;
    if (executable == 0) panic("a suspended generator without its Executable");

    RootScope scope(agent);
    Scoped<OneKind<kRootExecutable>>::scope_record(agent, kRootExecutable, executable);
    // `g` is not used past this point; once the run is over, the index is read back from this
    // root.
    ScopedValue generator_root = ScopedValue::scope(agent, Value::heap(Tag::Generator, generator));
    push_execution_context(agent, context);
    GeneratorRun run;
    {
        // The inner block ends this entry before the context is popped, undoing the two in the
        // reverse order of their making.
        ScriptEntry entry(agent);
        switch (how) {
            case Resumption::Value:
                trace(agent, "Resuming function with value");
                run.result =
                    SuspendedRun::resume_with_value(agent, executable, std::move(frame), value);
                break;
            case Resumption::Throw:
                run.result = SuspendedRun::resume_throw(agent, executable, std::move(frame), value);
                break;
            case Resumption::Return:
                run.result =
                    SuspendedRun::resume_return(agent, executable, std::move(frame), value);
                break;
        }
    }
    if (agent.execution_context_stack.empty())
        panic("a generator run left no execution context to pop");
    // Copied before the pop, because a yield has to store the context as the body left it, not as
    // it was when the run began.
    run.context = running_context(agent);
    pop_execution_context(agent);
    Value after = generator_root.get(agent);
    if (after.tag() != Tag::Generator) panic("the generator root no longer holds the generator");
    run.generator = after.heap_index();
    // With Await ruled out, a result that is neither Return nor Throw is a Yield; the default
    // branches of the callers rely on that.
    if (run.result.kind == ExecutionResultKind::Await)
        panic("internal error: entered unreachable code");
    return run;
}

// Records the state a run stopped in: suspended at a yield with the new
// frame and the context it left, or completed.
void record_outcome(Agent& agent, GeneratorRun& run) {
    GeneratorRecord& g = generator_record(agent, run.generator);
    if (run.result.kind == ExecutionResultKind::Yield) {
        // Context and frame return to the record before the state says SuspendedYield, since
        // run_generator requires both of a suspended generator.
        g.context = run.context;
        g.vm = std::move(run.result.suspended);
        g.state = uint32_t(GeneratorState::SuspendedYield);
        return;
    }
    complete(g);
}

GeneratorResumeResult result_object(Agent& agent, Value value, bool done) {
    JsResult<Value> r = create_iter_result_object(agent, current_realm(agent), value, done);
    // Failing to make the object is reported like an error of the body, so callers have one Throw
    // path to handle.
    if (!r) return {GeneratorResumeKind::Throw, r.error().value};
    return {GeneratorResumeKind::ResultValue, *r};
}

JsResult<Value> into_completion(GeneratorResumeResult r) {
    switch (r.kind) {
        case GeneratorResumeKind::Throw:
            return fail(JsError{r.value});
        case GeneratorResumeKind::Done:
            return Value::undefined();
        // generator_prototype_next asks for result objects, so from it only ResultValue arrives
        // here.
        default:
            return r.value;
    }
}

}  // namespace

GeneratorResumeResult generator_resume(Agent& agent, uint32_t generator, Value value,
                                       bool make_result) {
    switch (state_of(generator_record(agent, generator))) {
        case GeneratorState::Executing:
            return {GeneratorResumeKind::Throw, currently_running_error(agent)};
        case GeneratorState::Completed:
            if (!make_result) return {GeneratorResumeKind::Done, Value::undefined()};
            return result_object(agent, Value::undefined(), true);
        case GeneratorState::SuspendedStart:
        case GeneratorState::SuspendedYield:
            break;
    }
    GeneratorRun run = run_generator(agent, generator, Resumption::Value, value);
    // Record first, then build the answer: the generator must not stay Executing if making the
    // result object fails.
    record_outcome(agent, run);
    const Value v = run.result.value;
    switch (run.result.kind) {
        case ExecutionResultKind::Return:
            // The returned value is dropped in this mode: a body ending in `return 5` answers Done
            // with undefined.
            if (!make_result) return {GeneratorResumeKind::Done, Value::undefined()};
            return result_object(agent, v, true);
        case ExecutionResultKind::Throw:
            return {GeneratorResumeKind::Throw, v};
        default:
            break;
    }
    // A `Yield` hands on an inner iterator's result object as it is.
    if (!run.result.yield_value) return {GeneratorResumeKind::ResultValue, v};
    // For `yield 7` this answers Yielded with the bare 7; with make_result the caller gets {value:
    // 7, done: false} instead.
    if (!make_result) return {GeneratorResumeKind::Yielded, v};
    return result_object(agent, v, false);
}

JsResult<Value> generator_resume_abrupt(Agent& agent, uint32_t generator, GeneratorAbrupt kind,
                                        Value value) {
    GeneratorRecord& g = generator_record(agent, generator);
    GeneratorState state = state_of(g);
    if (state == GeneratorState::SuspendedStart) {
        // The local copy changes as well as the record, because the switch reads the copy. On a
        // fresh generator return(4) answers {value: 4, done: true} and throw(e) fails with e.
        complete(g);
        state = GeneratorState::Completed;
    }
    switch (state) {
        case GeneratorState::Completed:
            if (kind == GeneratorAbrupt::Throw) return fail(JsError{value});
            return create_iter_result_object(agent, current_realm(agent), value, true);
        case GeneratorState::Executing:
            return fail(JsError{currently_running_error(agent)});
        default:
            break;
    }
    GeneratorRun run = run_generator(
        agent, generator, kind == GeneratorAbrupt::Throw ? Resumption::Throw : Resumption::Return,
        value);
    record_outcome(agent, run);
    // The answer comes from the run, not from the argument: return(1) through a finally block that
    // itself returns 2 gives {value: 2, done: true}, and a yield inside that block leaves the
    // generator suspended again.
    const Value v = run.result.value;
    switch (run.result.kind) {
        case ExecutionResultKind::Return:
            return create_iter_result_object(agent, current_realm(agent), v, true);
        case ExecutionResultKind::Throw:
            return fail(JsError{v});
        default:
            break;
    }
    if (!run.result.yield_value) return v;
    return create_iter_result_object(agent, current_realm(agent), v, false);
}

// --- %GeneratorPrototype% ------------------------------------------------------------------

namespace {

JsResult<uint32_t> this_generator(Agent& agent, Value this_value) {
    if (this_value.tag() != Tag::Generator)
        return fail(throw_exception_with_static_message(agent, ExceptionType::TypeError,
                                                        "Generator expected"));
    return this_value.heap_index();
}

Value first_argument(std::span<Value> arguments) {
    // A call without arguments acts as if undefined had been passed, so next() resumes the body
    // with undefined.
    return arguments.empty() ? Value::undefined() : arguments[0];
}

}  // namespace

JsResult<Value> generator_prototype_next(Agent& agent, Value this_value, std::span<Value> arguments,
                                         Value) {
    JsResult<uint32_t> g = this_generator(agent, this_value);
    KORVA_RETURN_IF_ERROR(g);
    return into_completion(generator_resume(agent, *g, first_argument(arguments), true));
}

JsResult<Value> generator_prototype_return(Agent& agent, Value this_value,
                                           std::span<Value> arguments, Value) {
    JsResult<uint32_t> g = this_generator(agent, this_value);
    KORVA_RETURN_IF_ERROR(g);
    return generator_resume_abrupt(agent, *g, GeneratorAbrupt::Return, first_argument(arguments));
}

JsResult<Value> generator_prototype_throw(Agent& agent, Value this_value,
                                          std::span<Value> arguments, Value) {
    JsResult<uint32_t> g = this_generator(agent, this_value);
    KORVA_RETURN_IF_ERROR(g);
    return generator_resume_abrupt(agent, *g, GeneratorAbrupt::Throw, first_argument(arguments));
}

}  // namespace korva
