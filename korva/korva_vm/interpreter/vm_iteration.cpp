// The iteration instructions out of line: opening iterators (GetIterator and
// for-in), stepping them, the iterator protocol steps of yield* and
// for-await, the rest array, closing on abrupt exits, and argument binding.
#include <cstdio>
#include <vector>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_await.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/interpreter/vm_iteration.h"
#include "korva/korva_vm/interpreter/vm_iteration_quick.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/iterator_protocol.h"
#include "korva/korva_vm/object/iterator_results.h"
#include "korva/korva_vm/object/key_sets.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/promise_operations.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/propagate/propagate.h"

namespace korva {

using bytecode::Instruction;

namespace {

// Empties the register as it reads it, so a handler that takes its operand leaves no stale value
// for the next instruction. An empty register means the bytecode is malformed, hence a panic with
// the caller's message and not a script error.
Value take_result(Vm& vm, const char* missing) {
    if (!vm.result) panic(missing);
    Value v = *vm.result;
    vm.result.reset();
    return v;
}

JsError type_error_of(Agent& agent, std::string_view text) {
    return throw_exception_with_static_message(agent, ExceptionType::TypeError, text);
}

// The target is absolute: it replaces the instruction pointer and is not added to it. Tracing only
// prints, so control flow is the same with it on or off.
void jump_to(Agent& agent, Vm& vm, uint32_t target, const char* trace_line) {
    vm.ip = target;
    if (agent.trace) std::fprintf(stderr, "%s%u\n", trace_line, target);
}

// Vm::step_active_iterator: a failed step finishes the entry.
JsResult<std::optional<Value>> step_active_parked(Agent& agent, Vm& vm) {
    // The callback gets no record: step_value finds the active entry through the agent. The entry
    // is released while still inside the callback, before the failure reaches the caller.
    return parked(agent, vm, [&] {
        JsResult<std::optional<Value>> step = VmIteratorRecord::step_value(agent);
        if (!step) Vm::release_top_iterator(vm.iterator_stack);
        return step;
    });
}

// A success that holds an empty optional. Callers test the outer result for an error first, then
// the optional for the end of the iteration, so the end must not be built as a failure.
JsResult<std::optional<Value>> done_step() {
    return JsResult<std::optional<Value>>(std::in_place, std::nullopt);
}

// A quick step's answer as a step; the full step where it needs one. An
// error finishes the entry, as the full step's does.
JsResult<std::optional<Value>> finish_quick_step(Agent& agent, Vm& vm, QuickStep quick) {
    // Full breaks out of the switch to the parked step. A quick step that answers Full must
    // therefore have consumed nothing, or the full step would skip an element.
    switch (quick.kind) {
        case QuickStep::Kind::Value:
            return std::optional<Value>{quick.value};
        case QuickStep::Kind::Done:
            return done_step();
        case QuickStep::Kind::Error:
            Vm::release_top_iterator(vm.iterator_stack);
            return fail(JsError{quick.value});
        case QuickStep::Kind::Full:
            break;
    }
    return step_active_parked(agent, vm);
}

// The step of IteratorStepValueOrUndefined: in place for argument lists,
// finished entries, arrays (a hole read through the prototypes when no
// script is met) and for-in walks; the full step for the rest.
JsResult<std::optional<Value>> step_or_undefined(Agent& agent, Vm& vm) {
    VmIteratorRecord& top = top_iterator(vm);
    switch (top.kind) {
        case VmIteratorKind::EmptySliceIterator:
            return done_step();
        case VmIteratorKind::SliceIterator:
            return slice_step(agent, top);
        case VmIteratorKind::InvalidIterator:
            // An entry whose iterator had no next method reports it here, at the first step, and
            // not when it was opened. Passing the error through finish_quick_step releases the
            // entry before the error leaves.
            return finish_quick_step(
                agent, vm, QuickStep::error(type_error_of(agent, "not a function").value));
        // Async-from-sync entries are driven by IteratorCallNextMethod, where each step yields
        // something to await. A plain step has no way to wait.
        case VmIteratorKind::AsyncFromSyncGenericIterator:
            panic("internal error: entered unreachable code");
        case VmIteratorKind::ObjectProperties:
            return finish_quick_step(agent, vm, top.properties->try_step(agent));
        case VmIteratorKind::ArrayValues: {
            QuickStep quick = array_values_quick_step(agent, top);
            if (quick.kind == QuickStep::Kind::Full) {
                // Full from the quick step is not final here: the same index is tried once more
                // with a lookup that also covers the prototypes. For a list 1, hole, 3 at index 1,
                // an Unset answer becomes undefined and the walk goes on to index 2.
                const PropertyKey key{Value::integer(int64_t(top.index))};
                const TryGetResult read = Object::try_get(agent, top.iterator, key, top.iterator);
                if (read.kind == TryGetResult::Kind::Unset) {
                    quick = QuickStep::of(Value::undefined());
                } else if (read.kind == TryGetResult::Kind::Value) {
                    quick = QuickStep::of(read.value);
                } else if (read.kind == TryGetResult::Kind::Break && !read.value.is_empty()) {
                    quick = QuickStep::error(read.value);
                }
                // The index moves only when the element was answered here. If the answer is still
                // Full, the full step has to read this same index.
                if (quick.kind != QuickStep::Kind::Full) top.index += 1;
            }
            return finish_quick_step(agent, vm, quick);
        }
        case VmIteratorKind::GenericIterator:
            break;
    }
    return step_active_parked(agent, vm);
}

// GetIteratorAsync: Symbol.asyncIterator first, else the synchronous
// iterator under an async-from-sync entry.
JsResult<VmIteratorRecord> open_async_iterator(Agent& agent, Value value) {
    // Looking up the method can run script and collect garbage, so the iterable is rooted first
    // and read back from the root after each lookup instead of reusing the parameter.
    RootScope scope(agent);
    ScopedValue root = ScopedValue::scope(agent, value);
    JsResult<std::optional<Value>> method =
        get_method_of_value(agent, value, well_known_key(WellKnownSymbol::AsyncIterator));
    KORVA_RETURN_IF_ERROR(method);
    // An absent method is an empty optional, not an error, and selects the synchronous fallback
    // below. A lookup that throws has already returned.
    if (*method) {
        value = root.get(agent);
        // When the method resolves to the walk over an array's values, the entry holds the array
        // itself and no iterator object is created. IteratorCallNextMethod then builds the result
        // objects for it.
        if (std::optional<Value> array = array_values_method_target(agent, value, **method))
            return VmIteratorRecord::array_values(*array);
        JsResult<IteratorAndNext> opened = get_iterator_from_method(agent, value, **method);
        KORVA_RETURN_IF_ERROR(opened);
        // A missing next method does not fail the opening. The invalid entry keeps the iterator,
        // and the TypeError comes when something tries to step it.
        if (!opened->next_method) return VmIteratorRecord::invalid(opened->iterator);
        return VmIteratorRecord::generic(opened->iterator, *opened->next_method);
    }
    JsResult<std::optional<Value>> sync =
        get_method_of_value(agent, root.get(agent), well_known_key(WellKnownSymbol::Iterator));
    KORVA_RETURN_IF_ERROR(sync);
    // Reached only when the value has neither method, so this is the error a for-await over a
    // plain object ends in.
    if (!*sync) return fail(type_error_of(agent, "Iterator method cannot be undefined"));
    JsResult<IteratorAndNext> opened = get_iterator_from_method(agent, root.get(agent), **sync);
    KORVA_RETURN_IF_ERROR(opened);
    if (!opened->next_method) return VmIteratorRecord::invalid(opened->iterator);
    return VmIteratorRecord::async_from_sync(opened->iterator, *opened->next_method);
}

}  // namespace

// Works in two phases: first it gathers what can be read without script, then, if the iterator is
// not at its end, it goes on with full steps from where the first phase stopped. Whether it
// succeeds or a step throws, the entry is released.
JsResult<Value> iterator_rest_into_array(Agent& agent, Vm& vm) {
    VmIteratorRecord& top = top_iterator(vm);
    // A plain vector is enough for the first phase because no step there runs script. The size
    // hint only reserves capacity and has no effect on which values end up in the array.
    std::vector<Value> initial;
    if (std::optional<uint32_t> hint = VmIteratorRecord::size_hint(agent, top))
        initial.reserve(*hint);
    // In place while no step can run script: an argument list whole, an
    // array up to its end or its first hole.
    bool finished = top.kind == VmIteratorKind::EmptySliceIterator;
    if (top.kind == VmIteratorKind::SliceIterator) {
        // For an argument list the entry's index names the live list, and the position is kept in
        // the list's own taken count. With five values and two taken, the last three are copied
        // and taken becomes five, so nothing is handed out twice.
        ScopedCollection& list = live_argument_list(agent, top.index);
        initial.insert(initial.end(), list.values.begin() + list.taken, list.values.end());
        list.taken = uint32_t(list.values.size());
        finished = true;
    } else if (top.kind == VmIteratorKind::ArrayValues) {
        for (;;) {
            const QuickStep quick = array_values_quick_step(agent, top);
            // Anything but a value ends the quick loop, and only Done means the rest is complete.
            // For 1, 2, hole, 4 the loop keeps 1 and 2, stops at index 2, and the full steps below
            // add the remaining two.
            if (quick.kind != QuickStep::Kind::Value) {
                finished = quick.kind == QuickStep::Kind::Done;
                break;
            }
            initial.push_back(quick.value);
        }
    }
    if (finished) {
        Vm::release_top_iterator(vm.iterator_stack);
        return create_array_from_list(agent, initial);
    }
    return parked(agent, vm, [&]() -> JsResult<Value> {
        RootScope scope(agent);
        // From here on steps can run script and collect garbage, so the values gathered so far
        // move from the plain vector into a rooted one before the first full step.
        ScopedValueVec values = ScopedValueVec::from_vec(agent, std::move(initial));
        for (;;) {
            JsResult<std::optional<Value>> step = VmIteratorRecord::step_value(agent);
            // The partial list is dropped and the step's own error is returned. No close is
            // attempted, since an iterator that threw from its step counts as finished.
            if (!step) {
                Vm::release_top_iterator(vm.iterator_stack);
                (void)values.take(agent);
                return fail(step.error());
            }
            if (!*step) break;
            // The check comes before the push, so the list can grow to 4294967294 values, one
            // below the largest array length, and the next value panics.
            if (values.len(agent) >= UINT32_MAX - 1)
                panic("IteratorRestIntoArray: the rest has too many values");
            values.push(agent, **step);
        }
        Vm::release_top_iterator(vm.iterator_stack);
        std::vector<Value> list = values.take(agent);
        return create_array_from_list(agent, list);
    });
}

namespace {

// The awaited form of an async close: the current result waits on the
// stack, the return result becomes a promise to await.
JsResult<ColdResult> await_close_result(Agent& agent, Vm& vm, Value waiting, Value result) {
    // The waiting value is pushed before the conversion, and the register is overwritten with the
    // promise only afterwards. The stack slot is what carries the value across the await, since
    // the register is needed for the promise.
    vm.stack.push_back(waiting);
    JsResult<Value> promise = parked(agent, vm, [&] { return promise_resolve(agent, result); });
    KORVA_RETURN_IF_ERROR(promise);
    vm.result = *promise;
    return ColdResult::Await;
}

}  // namespace

// Has to list the same opcodes as the switch in execute_iteration_instruction. One listed here
// without a case there ends in that function's final panic.
bool is_iteration_instruction(uint8_t opcode) {
    switch (Instruction(opcode)) {
        case Instruction::EnumerateObjectProperties:
        case Instruction::GetIteratorSync:
        case Instruction::GetIteratorAsync:
        case Instruction::IteratorStepValue:
        case Instruction::IteratorStepValueOrUndefined:
        case Instruction::IteratorCallNextMethod:
        case Instruction::IteratorComplete:
        case Instruction::IteratorValue:
        case Instruction::IteratorThrow:
        case Instruction::IteratorReturn:
        case Instruction::IteratorRestIntoArray:
        case Instruction::IteratorClose:
        case Instruction::AsyncIteratorClose:
        case Instruction::IteratorCloseWithError:
        case Instruction::AsyncIteratorCloseWithError:
        case Instruction::IteratorPop:
            return true;
        default:
            return false;
    }
}

// Operands and answers pass through vm.result, and the iterator worked on is the top of the
// iterator stack. The instruction's word is used only by the four cases that jump. A failure is
// returned to the caller, Continue goes on at vm.ip, and Await means the register holds a promise
// to wait for.
JsResult<ColdResult> execute_iteration_instruction(Agent& agent, Vm& vm, ColdInstruction in) {
    switch (Instruction(in.opcode)) {
        case Instruction::EnumerateObjectProperties: {
            Value value = take_result(vm, "EnumerateObjectProperties without its value");
            JsResult<Value> object = to_object(agent, value);
            // The conversion fails for undefined and null, so the bytecode has to branch around
            // this instruction for them. A for-in over null runs no iterations and must not get
            // here.
            if (!object) panic("EnumerateObjectProperties of undefined or null");
            vm.iterator_stack.push_back(VmIteratorRecord::object_properties(*object));
            return ColdResult::Continue;
        }
        case Instruction::GetIteratorSync: {
            Value value = take_result(vm, "GetIteratorSync without its iterable");
            // With array iteration unmodified, calling the iterator method could not be observed,
            // so the array is pushed directly. Any other value takes the parked path, which can
            // run script, and nothing is pushed if that fails.
            if (value.tag() == Tag::Array && is_array_iteration_intact(agent, value)) {
                vm.iterator_stack.push_back(VmIteratorRecord::array_values(value));
                return ColdResult::Continue;
            }
            JsResult<VmIteratorRecord> record =
                parked(agent, vm, [&] { return VmIteratorRecord::from_value(agent, value); });
            KORVA_RETURN_IF_ERROR(record);
            vm.iterator_stack.push_back(std::move(*record));
            return ColdResult::Continue;
        }
        case Instruction::GetIteratorAsync: {
            Value value = take_result(vm, "GetIteratorAsync without its iterable");
            JsResult<VmIteratorRecord> record =
                parked(agent, vm, [&] { return open_async_iterator(agent, value); });
            KORVA_RETURN_IF_ERROR(record);
            vm.iterator_stack.push_back(std::move(*record));
            return ColdResult::Continue;
        }
        case Instruction::IteratorStepValue: {
            JsResult<std::optional<Value>> step =
                finish_quick_step(agent, vm, quick_step_value(agent, top_iterator(vm)));
            KORVA_RETURN_IF_ERROR(step);
            // At the end the register is cleared and control jumps to the word's target, while the
            // entry stays on the stack for later instructions to remove.
            if (*step) {
                vm.result = **step;
            } else {
                vm.result.reset();
                jump_to(agent, vm, in.word, "Iterator finished, jumping to ");
            }
            return ColdResult::Continue;
        }
        case Instruction::IteratorStepValueOrUndefined: {
            JsResult<std::optional<Value>> step = step_or_undefined(agent, vm);
            KORVA_RETURN_IF_ERROR(step);
            if (*step) {
                vm.result = **step;
            } else {
                // Releasing the entry makes the end stick. Destructuring three names from a
                // one-element array gives the element, then undefined here, then undefined again
                // from the finished entry, without asking the iterator another time.
                Vm::release_top_iterator(vm.iterator_stack);
                vm.result = Value::undefined();
            }
            return ColdResult::Continue;
        }
        case Instruction::IteratorCallNextMethod: {
            // An empty register and a register holding undefined differ: the first calls next with
            // no arguments, the second with one. The optional keeps that difference until the
            // call.
            std::optional<Value> argument = vm.result;
            vm.result.reset();
            JsResult<Value> next = parked(agent, vm, [&]() -> JsResult<Value> {
                VmIteratorRecord& record = top_iterator(vm);
                switch (record.kind) {
                    case VmIteratorKind::InvalidIterator:
                        return fail(type_error_of(agent, "not a function"));
                    case VmIteratorKind::GenericIterator: {
                        Value arg = argument.value_or(Value::undefined());
                        return call_value(
                            agent, record.next_method, record.iterator,
                            argument ? std::span<Value>(&arg, 1) : std::span<Value>());
                    }
                    // These entries have no iterator object with a next method, so the result
                    // object is made from a step. A step yielding 7 gives value 7 and done false;
                    // the end gives undefined and done true. The argument is ignored.
                    case VmIteratorKind::ArrayValues:
                    case VmIteratorKind::SliceIterator:
                    case VmIteratorKind::EmptySliceIterator: {
                        JsResult<std::optional<Value>> step = VmIteratorRecord::step_value(agent);
                        KORVA_RETURN_IF_ERROR(step);
                        return create_iter_result_object(agent, current_realm(agent),
                                                         step->value_or(Value::undefined()),
                                                         !step->has_value());
                    }
                    case VmIteratorKind::AsyncFromSyncGenericIterator:
                        return AsyncFromSync::next(agent, record.iterator, record.next_method,
                                                   argument);
                    case VmIteratorKind::ObjectProperties:
                        break;
                }
                panic("internal error: entered unreachable code");
            });
            KORVA_RETURN_IF_ERROR(next);
            vm.result = *next;
            return ColdResult::Continue;
        }
        case Instruction::IteratorComplete: {
            // The register is read but not taken, because while the iterator is not done the
            // result object has to stay there for IteratorValue.
            if (!vm.result) panic("No iterator result object");
            Value result = *vm.result;
            if (!result.is_object())
                return fail(type_error_of(agent, "Iterator returned a non-object result"));
            // The value when done; empty while not done.
            JsResult<Value> finished = parked(agent, vm, [&]() -> JsResult<Value> {
                RootScope scope(agent);
                // A getter for done can run script and collect garbage, so the object is read back
                // from the root for the second property.
                ScopedValue root = ScopedValue::scope(agent, result);
                JsResult<Value> done =
                    get(agent, result, PropertyKey::from_string(Value::small_string("done")));
                if (!done) return done;
                // Empty cannot be confused with a script value, so it stands for not done even
                // though a finished iterator may well have the value undefined. With done 1 and
                // value 5, the register becomes 5 and control jumps; with done 0 the value is not
                // read at all.
                if (!to_boolean(agent, *done)) return Value::empty();
                return get(agent, root.get(agent),
                           PropertyKey::from_string(Value::small_string("value")));
            });
            KORVA_RETURN_IF_ERROR(finished);
            if (!finished->is_empty()) {
                vm.result = *finished;
                jump_to(agent, vm, in.word, "IteratorComplete returned true, jumping to ");
            }
            return ColdResult::Continue;
        }
        case Instruction::IteratorValue: {
            // Relies on IteratorComplete having run first: that is where a non-object becomes a
            // TypeError, so here it can only be a bytecode error.
            if (!vm.result || !vm.result->is_object()) panic("No iterator result object");
            Value result = *vm.result;
            JsResult<Value> value = parked(agent, vm, [&] {
                return get(agent, result, PropertyKey::from_string(Value::small_string("value")));
            });
            KORVA_RETURN_IF_ERROR(value);
            vm.result = *value;
            return ColdResult::Continue;
        }
        case Instruction::IteratorThrow: {
            Value error = take_result(vm, "IteratorThrow with no error");
            const VmIteratorKind kind = top_iterator(vm).kind;
            if (kind == VmIteratorKind::AsyncFromSyncGenericIterator) {
                // iterator_close_with_throw: always a promise.
                Value iterator = top_iterator(vm).iterator;
                // Assigned without an error check: failures arrive inside the promise, and the
                // code that awaits it sees them.
                vm.result = parked(agent, vm,
                                   [&] { return AsyncFromSync::throw_(agent, iterator, error); });
                return ColdResult::Continue;
            }
            if (kind != VmIteratorKind::GenericIterator && kind != VmIteratorKind::ArrayValues)
                panic("internal error: entered unreachable code");
            JsResult<std::optional<Value>> thrown =
                parked(agent, vm, [&] { return VmIterator::throw_into(agent, error); });
            KORVA_RETURN_IF_ERROR(thrown);
            // An empty optional means the iterator has no throw method. The error was taken out of
            // the register above, so the jump target finds the register without it.
            if (*thrown)
                vm.result = **thrown;
            else
                jump_to(agent, vm, in.word, "No iterator throw method found, jumping to ");
            return ColdResult::Continue;
        }
        case Instruction::IteratorReturn: {
            if (!vm.result) panic("IteratorReturn with no received value");
            // Copied, not taken: if there is no return method, the code at the jump target still
            // finds the received value in the register.
            Value received = *vm.result;
            JsResult<std::optional<Value>> closed =
                parked(agent, vm, [&] { return vm_iterator_close(agent, received); });
            KORVA_RETURN_IF_ERROR(closed);
            if (*closed)
                vm.result = **closed;
            else
                jump_to(agent, vm, in.word, "No iterator return method found, jumping to ");
            return ColdResult::Continue;
        }
        case Instruction::IteratorRestIntoArray: {
            JsResult<Value> rest = iterator_rest_into_array(agent, vm);
            KORVA_RETURN_IF_ERROR(rest);
            vm.result = *rest;
            return ColdResult::Continue;
        }
        case Instruction::IteratorClose: {
            // Entries that need no close skip the call altogether but stay on the stack.
            if (!VmIterator::needs_close(agent, top_iterator(vm))) return ColdResult::Continue;
            JsResult<std::optional<Value>> closed =
                parked(agent, vm, [&] { return vm_iterator_close(agent, std::nullopt); });
            KORVA_RETURN_IF_ERROR(closed);
            // What the return method gave back is only checked and then dropped, so the register
            // keeps the value it had before the close. No return method means nothing to check.
            if (*closed) {
                if (auto verified = verify_return_result(agent, **closed); !verified)
                    return fail(verified.error());
            }
            return ColdResult::Continue;
        }
        case Instruction::IteratorCloseWithError: {
            if (!VmIterator::needs_close(agent, top_iterator(vm))) return ColdResult::Continue;
            // The error being propagated waits in the result register.
            (void)parked(agent, vm, [&] { return vm_iterator_close(agent, std::nullopt); });
            return ColdResult::Continue;
        }
        case Instruction::AsyncIteratorClose: {
            if (!VmIterator::needs_close(agent, top_iterator(vm))) {
                // With nothing to await, the pointer moves four past its current position, over
                // the code that follows for the awaited case. At 20 it becomes 24. The offset has
                // to change together with the bytecode emitted after this instruction.
                vm.ip = checked_offset(vm.ip, 4);
                return ColdResult::Continue;
            }
            JsResult<std::optional<Value>> closed =
                parked(agent, vm, [&] { return vm_iterator_close(agent, std::nullopt); });
            KORVA_RETURN_IF_ERROR(closed);
            if (!*closed) {
                vm.ip = checked_offset(vm.ip, 4);
                return ColdResult::Continue;
            }
            // The stack slot needs a real value, so an empty register is saved as undefined.
            Value waiting = vm.result.value_or(Value::undefined());
            return await_close_result(agent, vm, waiting, **closed);
        }
        case Instruction::AsyncIteratorCloseWithError: {
            if (!VmIterator::needs_close(agent, top_iterator(vm))) {
                vm.ip = checked_offset(vm.ip, 2);
                return ColdResult::Continue;
            }
            JsResult<std::optional<Value>> closed =
                parked(agent, vm, [&] { return vm_iterator_close(agent, std::nullopt); });
            // A close that threw and a missing return method are treated alike: the register still
            // holds the original error, and the awaited code is skipped, here by two and not four.
            if (!closed || !*closed) {
                vm.ip = checked_offset(vm.ip, 2);
                return ColdResult::Continue;
            }
            if (!vm.result) panic("AsyncIteratorCloseWithError without the error it propagates");
            Value error = *vm.result;
            vm.stack.push_back(error);
            JsResult<Value> promise =
                parked(agent, vm, [&] { return promise_resolve(agent, **closed); });
            if (!promise) {
                // The error being propagated wins over the failed conversion.
                vm.stack.pop_back();
                vm.ip = checked_offset(vm.ip, 2);
                return ColdResult::Continue;
            }
            vm.result = *promise;
            // Added only once an await is certain, so that a rejected promise does not replace the
            // error saved on the stack. The skipping paths leave neither the saved error nor this
            // handler behind, and the code they land on must not expect them.
            vm.exception_handler_stack.push_back(
                ExceptionHandler{ExceptionHandlerKind::IgnoreErrorAndNextInstruction, 0, {}, {}});
            return ColdResult::Await;
        }
        case Instruction::IteratorPop:
            // Removes the entry without calling the iterator's return method; closing, where it is
            // wanted, has to come first.
            if (vm.iterator_stack.empty()) panic("Iterator stack is empty");
            vm.iterator_stack.pop_back();
            return ColdResult::Continue;
        default:
            break;
    }
    panic("interpreter: not an iteration instruction");
}

}  // namespace korva
