// Simple binding patterns: a Begin instruction reads the element
// instructions that follow it straight from the code and runs the whole
// pattern, array patterns over the top iterator entry, object patterns over
// the converted value.
#include <cstdio>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/env/reference.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/interpreter/vm_iteration.h"
#include "korva/korva_vm/interpreter/vm_iteration_quick.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/data_properties.h"
#include "korva/korva_vm/object/iterator_protocol.h"
#include "korva/korva_vm/object/key_sets.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/propagate/propagate.h"

namespace korva {

using bytecode::Instruction;

namespace {

// One decoded element instruction. The operands stay 0 when the instruction is too short to carry
// them, so a handler reads only those its opcode has.
struct PatternInstruction {
    Instruction op = Instruction::FinishBindingPattern;
    uint16_t a = 0;
    uint16_t b = 0;
};

// The instruction at `vm.ip`, which then moves past it. The code ends with
// eight zero bytes, so the operand reads stay inside the buffer.
PatternInstruction read_instruction(const Agent& agent, uint32_t handle, Vm& vm) {
    const bytecode::Executable& exe = executable_at(agent, handle);
    // Two bounds checks: this one covers the opcode byte, the one below the operands its length
    // promises. With a code length of 20 and `vm.ip` at 18, a 3-byte instruction would end at 21
    // and panics. The sum is made in 64 bits so that it cannot wrap.
    if (vm.ip >= exe.code_length()) panic("interpreter: the code ended inside a binding pattern");
    const uint8_t* code = exe.code_begin();
    const uint8_t op = code[vm.ip];
    const auto& info = bytecode::info(Instruction(op));
    if (uint64_t(vm.ip) + info.bytes > exe.code_length()) panic("Invalid bytecode instruction");
    PatternInstruction in{Instruction(op), 0, 0};
    // The length tells which operands exist: one opcode byte, then two bytes for each operand. A
    // 3-byte instruction fills only `a`, from offset 1; a 5-byte one also fills `b`, from offset
    // 3.
    if (info.bytes >= 3) in.a = bytecode::read_u16(code + vm.ip + 1);
    if (info.bytes >= 5) in.b = bytecode::read_u16(code + vm.ip + 3);
    // Moved before the element runs: a nested pattern reads its own instructions from the same
    // `vm.ip`, and the enclosing loop goes on from wherever that leaves it.
    vm.ip += info.bytes;
    if (agent.trace)
        std::fprintf(stderr, "Executing: %s %u %u\n", std::string(info.name).c_str(), in.a, in.b);
    return in;
}

// Answers a copy of the constant, which a collection does not rewrite. Callers therefore keep the
// index and read the constant again after a call that may collect.
Value constant_at(const Agent& agent, uint32_t handle, uint32_t index) {
    const bytecode::Executable& exe = executable_at(agent, handle);
    if (!exe.code || index >= exe.code->constants.size())
        panic("index out of bounds: the constant table of an Executable");
    return exe.code->constants[index];
}

Value identifier_of(const Agent& agent, uint32_t handle, uint32_t index) {
    Value v = constant_at(agent, handle, index);
    if (!v.is_string()) panic("Invalid identifier index: Value was not a String");
    return v;
}

// A property key from the constant table: a string goes through `from_string`, a symbol or an
// integer is wrapped as it is. Any other kind means a broken instruction stream and panics.
PropertyKey key_of(const Agent& agent, uint32_t handle, uint32_t index) {
    Value v = constant_at(agent, handle, index);
    if (v.is_string()) return PropertyKey::from_string(v);
    if (v.is_symbol() || v.tag() == Tag::Integer) return PropertyKey{v};
    panic("internal error: entered unreachable code: a pattern key constant of another kind");
}

// The reference points into the stack's storage, so callers compute the value first and assign
// through it at once, without holding it over another call.
Value& slot_at(Vm& vm, uint32_t index) {
    if (index >= vm.stack.size()) panic("index out of bounds: a pattern slot past the value stack");
    return vm.stack[index];
}

// The pattern's environment: the scoped-root slot of the running context's
// lexical environment, or none (assignment through PutValue).
using PatternEnvironment = std::optional<uint32_t>;

// Panics unless the innermost execution context runs script, since only then is its lexical
// environment the one the pattern binds in.
EnvironmentIndex running_lexical_environment(const Agent& agent) {
    if (agent.execution_context_stack.empty() ||
        !agent.execution_context_stack.back().runs_script())
        panic("Agent is corrupted");
    return agent.execution_context_stack.back().lexical_environment;
}

// Turns the flag operand of a Begin instruction into the binding mode: 0 gives none (assignment),
// 1 roots the running lexical environment (initialization), anything else panics with the caller's
// message. The slot belongs to the root scope the caller has open, which must outlive the whole
// pattern, nested patterns included.
PatternEnvironment lexical_environment_of(Agent& agent, uint16_t flag, const char* not_boolean) {
    if (flag > 1) panic(not_boolean);
    if (flag == 0) return std::nullopt;
    return scope_environment(agent, running_lexical_environment(agent));
}

// Resolves the identifier; the reference is kept on the reference stack
// (rooted) until it is bound.
JsResult<> resolve_onto_stack(Agent& agent, Vm& vm, Value name, PatternEnvironment env) {
    // Resolution may run script, so the environment is taken from its root slot inside the parked
    // call and not before it.
    JsResult<Reference> reference = parked(agent, vm, [&] {
        std::optional<EnvironmentIndex> in;
        if (env) in = scoped_environment(agent, *env);
        return resolve_binding_in_running_context(agent, name, in);
    });
    KORVA_RETURN_IF_ERROR(reference);
    // Pushed only on success, so a failed resolution leaves the stack as it was. After a success
    // the caller owes exactly one pop: through `bind_top_reference`, or by hand when reading the
    // value fails.
    vm.reference_stack.push_back(*reference);
    return {};
}

// Binds the value through the reference on top of the reference stack,
// which is popped: InitializeBinding with an environment, else PutValue.
JsResult<> bind_top_reference(Agent& agent, Vm& vm, Value value, PatternEnvironment env) {
    RootScope scope(agent);
    // Rooted so that the value handed to the binding, read back inside the parked call, is the
    // current one even if a collection has moved it.
    ScopedValue kept = ScopedValue::scope(agent, value);
    if (vm.reference_stack.empty()) panic("Trying to pop from empty reference stack");
    JsResult<> bound = parked(agent, vm, [&]() -> JsResult<> {
        const Reference& reference = vm.reference_stack.back();
        if (env) {
            // Initialization needs an environment and a name, which only a variable reference has.
            // A property reference can be a target only in assignment mode.
            if (!reference.is_variable()) panic("internal error: entered unreachable code");
            return Environment::initialize_binding(agent, reference.environment, reference.name,
                                                   kept.get(agent));
        }
        return Reference::put_value_full(agent, reference, kept.get(agent));
    });
    // Popped only after the call, on success and failure alike: until then the stack entry is what
    // keeps the reference rooted and what `reference` points at.
    vm.reference_stack.pop_back();
    return bound;
}

// InitializeBinding of `name` in the pattern's environment itself when that
// is a declarative or function record that holds the name (a parameter or
// declaration of the running code, as a resolution from there would find):
// no script runs and nothing collects there. False where the resolution
// must look.
bool initialized_in_own_record(Agent& agent, Value name, Value value, PatternEnvironment env) {
    // Without an environment the pattern assigns to existing bindings, which has to go through
    // PutValue, so this shortcut does not apply.
    if (!env) return false;
    const EnvironmentIndex e = scoped_environment(agent, *env);
    if (e.kind != EnvironmentKind::Declarative && e.kind != EnvironmentKind::Function) return false;
    return DeclarativeEnvironment::initialize_held_binding(agent, own_declarative_record(agent, e),
                                                           BindingKey::of(name), value);
}

JsResult<> bind_pattern_identifier(Agent& agent, Vm& vm, uint32_t handle, uint16_t identifier,
                                   Value value, PatternEnvironment env) {
    // The common case binds directly and never touches the reference stack. When it answers false
    // nothing has been bound, and the full resolution below starts afresh, reading the identifier
    // from the code again.
    if (initialized_in_own_record(agent, identifier_of(agent, handle, identifier), value, env))
        return {};
    // The value must outlive the resolution, which may collect before the binding takes place.
    RootScope scope(agent);
    ScopedValue kept = ScopedValue::scope(agent, value);
    if (auto resolved =
            resolve_onto_stack(agent, vm, identifier_of(agent, handle, identifier), env);
        !resolved)
        return resolved;
    return bind_top_reference(agent, vm, kept.get(agent), env);
}

// A step of the top entry; a failed step finishes it. Argument lists,
// finished entries and arrays whose next element is stored step in place.
JsResult<std::optional<Value>> step_top(Agent& agent, Vm& vm) {
    // Used only for the in-place steps. Once the Vm is parked the entry is not reached through
    // this reference any more.
    VmIteratorRecord& top = top_iterator(vm);
    switch (top.kind) {
        case VmIteratorKind::EmptySliceIterator:
            return std::optional<Value>{std::nullopt};
        case VmIteratorKind::SliceIterator:
            return slice_step(agent, top);
        case VmIteratorKind::ArrayValues: {
            // Only a value or the end is taken from the quick step; every other answer falls
            // through to the full step below.
            const QuickStep quick = array_values_quick_step(agent, top);
            if (quick.kind == QuickStep::Kind::Value) return std::optional<Value>{quick.value};
            if (quick.kind == QuickStep::Kind::Done) return std::optional<Value>{std::nullopt};
            break;
        }
        default:
            break;
    }
    return parked(agent, vm, [&] {
        JsResult<std::optional<Value>> step = VmIteratorRecord::step_value(agent);
        // Finishing the entry here is what keeps a failed step from being followed by a close:
        // `needs_close` no longer holds when the error reaches the enclosing code. The entry
        // itself stays on the stack for its owner to pop.
        if (!step) Vm::release_top_iterator(vm.iterator_stack);
        return step;
    });
}

// Declared ahead because the nested runner and the two pattern runners call each other, once for
// each level of nesting.
JsResult<> run_array_binding_pattern(Agent& agent, Vm& vm, uint32_t handle, PatternEnvironment env,
                                     bool done);
JsResult<> run_object_binding_pattern(Agent& agent, Vm& vm, uint32_t handle, Value object,
                                      PatternEnvironment env);

// Runs the pattern whose Begin instruction comes next in the code, on a value its parent has just
// read. The parent's `env` applies at every depth; the operands of the nested Begin are not
// consulted.
JsResult<> run_nested_binding_pattern(Agent& agent, Vm& vm, uint32_t handle, Value value,
                                      PatternEnvironment env) {
    const PatternInstruction in = read_instruction(agent, handle, vm);
    if (in.op == Instruction::BeginSimpleObjectBindingPattern) {
        // Undefined and null throw here. For `const {a: {b}} = {}` the value of `a` is undefined,
        // so the pattern fails before `b` is looked at.
        JsResult<Value> object = to_object(agent, value);
        KORVA_RETURN_IF_ERROR(object);
        return run_object_binding_pattern(agent, vm, handle, *object, env);
    }
    if (in.op != Instruction::BeginSimpleArrayBindingPattern)
        panic("internal error: entered unreachable code");
    // Getting the iterator may run script, hence the parking. If it fails nothing has been pushed,
    // and the enclosing pattern's entry is still on top.
    JsResult<VmIteratorRecord> record =
        parked(agent, vm, [&] { return VmIteratorRecord::from_value(agent, value); });
    KORVA_RETURN_IF_ERROR(record);
    vm.iterator_stack.push_back(std::move(*record));
    JsResult<> bound = run_array_binding_pattern(agent, vm, handle, env, false);
    // An error from a target or from a deeper pattern leaves this iterator open, and it is closed
    // here. An error from the iterator's own step or close has already finished the entry, so it
    // is not closed a second time.
    if (!bound && VmIterator::needs_close(agent, top_iterator(vm))) {
        // A throw completion: the error of the pattern wins over the close.
        RootScope scope(agent);
        // The iterator's `return` may run script and collect, so the pending error is kept in a
        // root and read back afterwards.
        ScopedValue error = ScopedValue::scope(agent, bound.error().value);
        (void)parked(agent, vm, [&] { return vm_iterator_close(agent, std::nullopt); });
        bound = fail(JsError{error.get(agent)});
    }
    if (vm.iterator_stack.empty()) panic("Iterator stack is empty");
    // Popped on success and on error, so that the enclosing array pattern finds its own entry on
    // top again. The push above and this pop must stay paired.
    vm.iterator_stack.pop_back();
    return bound;
}

// The end of an array pattern: an iterator that did not report completion
// is closed, and its return must answer an object.
JsResult<> finish_array_pattern(Agent& agent, Vm& vm, bool done) {
    if (done) return {};
    if (!VmIterator::needs_close(agent, top_iterator(vm))) return {};
    JsResult<std::optional<Value>> closed =
        parked(agent, vm, [&] { return vm_iterator_close(agent, std::nullopt); });
    // Released before the outcome is looked at: if `return` threw or gave a non-object, the error
    // path of the nested runner must not find an iterator that still needs closing.
    Vm::release_top_iterator(vm.iterator_stack);
    KORVA_RETURN_IF_ERROR(closed);
    if (*closed) return verify_return_result(agent, **closed);
    return {};
}

// From the element at `vm.ip`; `done` tells whether the iterator has
// already reported its end.
JsResult<> run_array_binding_pattern(Agent& agent, Vm& vm, uint32_t handle, PatternEnvironment env,
                                     bool done) {
    for (;;) {
        const PatternInstruction in = read_instruction(agent, handle, vm);
        switch (in.op) {
            case Instruction::BindingPatternBind:
            case Instruction::BindingPatternBindToIndex:
            case Instruction::BindingPatternSkip:
            case Instruction::BindingPatternGetValue: {
                // Elements past the end get undefined. For `[a, b, c]` over one value, `a` takes
                // it, the step for `b` reports the end and sets `done`, and `c` is bound without
                // stepping again.
                Value value = Value::undefined();
                if (!done) {
                    JsResult<std::optional<Value>> step = step_top(agent, vm);
                    KORVA_RETURN_IF_ERROR(step);
                    if (*step)
                        value = **step;
                    else
                        done = true;
                }
                // A skipped element leaves this at success: its value has been stepped over and is
                // dropped.
                JsResult<> bound;
                if (in.op == Instruction::BindingPatternBind)
                    bound = bind_pattern_identifier(agent, vm, handle, in.a, value, env);
                else if (in.op == Instruction::BindingPatternBindToIndex)
                    slot_at(vm, in.a) = value;
                else if (in.op == Instruction::BindingPatternGetValue)
                    bound = run_nested_binding_pattern(agent, vm, handle, value, env);
                // Returns with the iterator still open, since finishing it on an error is the job
                // of whoever pushed the entry.
                if (!bound) return bound;
                break;
            }
            case Instruction::BindingPatternBindRest:
            case Instruction::BindingPatternBindRestToIndex:
            case Instruction::BindingPatternGetRestValue: {
                // Once the iterator has reported its end it must not be stepped again, so the rest
                // is simply an empty array. For `[a, ...r]` over no values, `a` is undefined and
                // `r` is `[]`.
                JsResult<Value> rest = done ? JsResult<Value>(create_array_from_list(agent, {}))
                                            : iterator_rest_into_array(agent, vm);
                KORVA_RETURN_IF_ERROR(rest);
                // Collecting the rest has used the iterator up, so `finish_array_pattern` below
                // does not close it.
                done = true;
                JsResult<> bound;
                if (in.op == Instruction::BindingPatternBindRest)
                    bound = bind_pattern_identifier(agent, vm, handle, in.a, *rest, env);
                else if (in.op == Instruction::BindingPatternBindRestToIndex)
                    slot_at(vm, in.a) = *rest;
                else
                    bound = run_nested_binding_pattern(agent, vm, handle, *rest, env);
                if (!bound) return bound;
                // A rest element ends the pattern by itself: no FinishBindingPattern is read after
                // it, and `vm.ip` stays just past the rest element or the pattern nested in it.
                return finish_array_pattern(agent, vm, done);
            }
            case Instruction::Debug:
                if (agent.trace) std::fprintf(stderr, "Debug: %s\n", vm.debug_form().c_str());
                break;
            case Instruction::FinishBindingPattern:
                return finish_array_pattern(agent, vm, done);
            default:
                panic("internal error: entered unreachable code");
        }
    }
}

// How far the pass over an argument list took an array pattern.
struct ArgumentPass {
    bool finished = false;  // the whole pattern is bound
    bool done = false;      // the list has run out
};

// An array pattern over an argument list (most are parameter lists), read
// from the code in one pass while each element is a name that `record`
// holds, a register or a hole. None of these runs script or collects, so
// the code, the constants and the list are read in place. The pass stops
// before any other element (or a name the record does not hold, which the
// resolution must find), and the general loop goes on from there.
ArgumentPass bind_from_argument_list(Agent& agent, Vm& vm, uint32_t handle, uint32_t record) {
    ArgumentPass pass;
    const VmIteratorRecord& top = top_iterator(vm);
    // For any other kind of iterator the pass has touched nothing, neither `vm.ip` nor the entry,
    // and the general loop runs the pattern from its first element.
    if (top.kind != VmIteratorKind::SliceIterator && top.kind != VmIteratorKind::EmptySliceIterator)
        return pass;
    // Stays null for the empty iterator. `pass.done` is then set from the start, and both helpers
    // below test it before they touch the list.
    ScopedCollection* list = nullptr;
    if (top.kind == VmIteratorKind::SliceIterator)
        list = &live_argument_list(agent, top.index);
    else
        pass.done = true;
    const bytecode::Executable& exe = executable_at(agent, handle);
    if (!exe.code) panic("index out of bounds: the constant table of an Executable");
    const uint8_t* code = exe.code_begin();
    const uint32_t end = exe.code_length();
    const std::vector<Value>& constants = exe.code->constants;
    // The next value, and the step past it.
    auto next_value = [&] {
        return !pass.done && list->taken < list->values.size() ? list->values[list->taken]
                                                               : Value::undefined();
    };
    // Kept apart from reading, so that a value is consumed only after its element is bound. With
    // two values and three names, `taken` goes 0, 1, 2; the third name reads undefined, and its
    // step sets `done`.
    auto step = [&] {
        if (pass.done) return;
        if (list->taken < list->values.size())
            ++list->taken;
        else
            pass.done = true;
    };
    // A local position: `vm.ip` is written once, after the loop, when it is known where the
    // general loop has to resume.
    uint32_t ip = vm.ip;
    for (;;) {
        if (ip >= end) panic("interpreter: the code ended inside a binding pattern");
        const Instruction op = Instruction(code[ip]);
        const uint32_t length = bytecode::instruction_length(op);
        if (uint64_t(ip) + length > end) panic("Invalid bytecode instruction");
        if (op == Instruction::BindingPatternBind) {
            // Record 0 stands for no usable record. The pass then stops at the first name, though
            // registers and holes before it have been handled.
            if (record == 0) break;
            const uint16_t identifier = bytecode::read_u16(code + ip + 1);
            if (identifier >= constants.size())
                panic("index out of bounds: the constant table of an Executable");
            const Value name = constants[identifier];
            if (!name.is_string()) panic("Invalid identifier index: Value was not a String");
            // On false the loop ends before `step()` and before `ip` moves, so the general loop
            // meets the same instruction with the same value still in the list.
            if (!DeclarativeEnvironment::initialize_held_binding(
                    agent, record, BindingKey::of(name), next_value()))
                break;
            step();
        } else if (op == Instruction::BindingPatternBindToIndex) {
            slot_at(vm, bytecode::read_u16(code + ip + 1)) = next_value();
            step();
        } else if (op == Instruction::BindingPatternSkip) {
            step();
        } else if (op == Instruction::FinishBindingPattern) {
            // An argument list needs no closing.
            pass.finished = true;
            // The break skips the common advance at the end of the loop, so the position is moved
            // past the finishing instruction here.
            ip += length;
            break;
        } else {
            break;
        }
        ip += length;
    }
    vm.ip = ip;
    return pass;
}

// The value of `key` on the pattern's source, read with the Vm parked.
JsResult<Value> read_key(Agent& agent, Vm& vm, const ScopedValue& source, PropertyKey key) {
    // A getter or a proxy trap may run here, so the source is read from its root. The key is
    // passed as it stands, and callers must not use their copy of it afterwards.
    return parked(agent, vm, [&] { return get(agent, source.get(agent), key); });
}

JsResult<> run_object_binding_pattern(Agent& agent, Vm& vm, uint32_t handle, Value object,
                                      PatternEnvironment env) {
    RootScope scope(agent);
    ScopedValue source = ScopedValue::scope(agent, object);
    // Each key the pattern reads is added here, so that a rest element can leave it out. It is
    // optional because a rest element moves the set away.
    std::optional<ScopedPropertyKeySet> excluded =
        ScopedPropertyKeySet::make(agent, PropertyKeySet{});
    // Each return made while the set is still held goes through here, which takes it back out of
    // its root. A new early exit before the rest element has to do the same.
    auto done = [&](JsResult<> r) {
        if (excluded) (void)excluded->take(agent);
        return r;
    };
    for (;;) {
        const PatternInstruction in = read_instruction(agent, handle, vm);
        switch (in.op) {
            case Instruction::BindingPatternBind:
            case Instruction::BindingPatternBindNamed: {
                Value name = identifier_of(agent, handle, in.a);
                // The key may be a heap string that a collection moves: it is
                // read again from the code after every call.
                auto key = [&] {
                    // For `{x}` the identifier is both target and key. For `{k: x}` the target is
                    // operand `a` and the key operand `b`.
                    return in.op == Instruction::BindingPatternBind
                               ? PropertyKey::from_string(identifier_of(agent, handle, in.a))
                               : key_of(agent, handle, in.b);
                };
                excluded->insert(agent, key());
                // The target is resolved before the property is read, and script can observe that
                // order. The reference waits on the stack while a getter runs.
                if (auto resolved = resolve_onto_stack(agent, vm, name, env); !resolved)
                    return done(resolved);
                JsResult<Value> value = read_key(agent, vm, source, key());
                if (!value) {
                    // The reference was pushed but will not be bound, so it is dropped here; left
                    // behind, it would be taken for the target of a later binding.
                    vm.reference_stack.pop_back();
                    return done(fail(value.error()));
                }
                if (auto bound = bind_top_reference(agent, vm, *value, env); !bound)
                    return done(bound);
                break;
            }
            case Instruction::BindingPatternBindToIndex: {
                excluded->insert(agent, key_of(agent, handle, in.b));
                JsResult<Value> value = read_key(agent, vm, source, key_of(agent, handle, in.b));
                if (!value) return done(fail(value.error()));
                slot_at(vm, in.a) = *value;
                break;
            }
            case Instruction::BindingPatternGetValueNamed: {
                // Here the key is operand `a`, as there is no target: the value goes to the nested
                // pattern that follows in the code.
                excluded->insert(agent, key_of(agent, handle, in.a));
                JsResult<Value> value = read_key(agent, vm, source, key_of(agent, handle, in.a));
                if (!value) return done(fail(value.error()));
                if (auto bound = run_nested_binding_pattern(agent, vm, handle, *value, env); !bound)
                    return done(bound);
                break;
            }
            case Instruction::BindingPatternBindRest:
            case Instruction::BindingPatternBindRestToIndex: {
                const bool named = in.op == Instruction::BindingPatternBindRest;
                if (named) {
                    // As with a named property, the target is resolved first. It is done while the
                    // set is still held, so a failure leaves through `done`.
                    if (auto resolved =
                            resolve_onto_stack(agent, vm, identifier_of(agent, handle, in.a), env);
                        !resolved)
                        return done(resolved);
                }
                // The copy takes the set over, and the reset marks it as gone. The returns from
                // here on therefore do not use `done`.
                ScopedPropertyKeySet keys = std::move(*excluded);
                excluded.reset();
                // Copies the source's remaining properties into a new object. For `{a, ...r}` over
                // `{a: 1, b: 2}` the set holds `a`, and `r` becomes `{b: 2}`.
                JsResult<Value> rest = parked(agent, vm, [&] {
                    return copy_data_properties_into_object(agent, source.get(agent),
                                                            std::move(keys));
                });
                if (!rest) {
                    if (named) vm.reference_stack.pop_back();
                    return fail(rest.error());
                }
                if (!named) {
                    slot_at(vm, in.a) = *rest;
                    return {};
                }
                return bind_top_reference(agent, vm, *rest, env);
            }
            case Instruction::FinishBindingPattern:
                return done({});
            case Instruction::Debug:
                if (agent.trace) std::fprintf(stderr, "Debug: %s\n", vm.debug_form().c_str());
                break;
            default:
                panic("internal error: entered unreachable code");
        }
    }
}

}  // namespace

bool is_binding_pattern_instruction(uint8_t opcode) {
    // Relies on the order of the opcodes: the pattern instructions form one range, with a single
    // unrelated opcode inside it that is ruled out by name. Element opcodes count as well, so that
    // one met on its own reaches `execute_binding_pattern` and panics there.
    return opcode >= uint8_t(Instruction::BeginSimpleObjectBindingPattern) &&
           opcode <= uint8_t(Instruction::FinishBindingPattern) &&
           opcode != uint8_t(Instruction::LoadThisPropertyWithCache);
}

JsResult<ColdResult> execute_binding_pattern(Agent& agent, Vm& vm, uint32_t handle,
                                             ColdInstruction in) {
    const bool array = in.opcode == uint8_t(Instruction::BeginSimpleArrayBindingPattern);
    ArgumentPass pass;
    if (array && !agent.trace) {
        // (A traced run shows every element instruction.)
        if (in.b() > 1) panic("Second argument was not a boolean");
        uint32_t record = 0;
        if (in.b() == 1) {
            // Only these two kinds have a declarative record of their own. In any other
            // environment `record` stays 0 and names are left to the full resolution.
            const EnvironmentIndex e = running_lexical_environment(agent);
            if (e.kind == EnvironmentKind::Declarative || e.kind == EnvironmentKind::Function)
                record = own_declarative_record(agent, e);
        }
        pass = bind_from_argument_list(agent, vm, handle, record);
        if (pass.finished) return ColdResult::Continue;
    }
    // Holds the environment's root slot for the length of the pattern, so it has to be opened
    // before `lexical_environment_of` is called.
    RootScope scope(agent);
    JsResult<> bound;
    if (array) {
        PatternEnvironment env =
            lexical_environment_of(agent, in.b(), "Second argument was not a boolean");
        // Goes on from where the pass stopped: `vm.ip` is at the first element not yet handled,
        // and `pass.done` keeps a list that has run out from being stepped again.
        bound = run_array_binding_pattern(agent, vm, handle, env, pass.done);
    } else if (in.opcode == uint8_t(Instruction::BeginSimpleObjectBindingPattern)) {
        PatternEnvironment env =
            lexical_environment_of(agent, in.a(), "First argument was not a boolean");
        Value value = vm.result ? *vm.result : Value::empty();
        if (!vm.result) panic("Expected result value to not be empty");
        // The pattern consumes the result, which is cleared before the conversion and before any
        // element runs.
        vm.result.reset();
        // Undefined and null throw here even for an empty pattern: `const {} = null` fails before
        // an element instruction is read.
        JsResult<Value> object = to_object(agent, value);
        KORVA_RETURN_IF_ERROR(object);
        bound = run_object_binding_pattern(agent, vm, handle, *object, env);
    } else {
        panic("BeginArrayBindingPattern should take care of stepping over these");
    }
    KORVA_RETURN_IF_ERROR(bound);
    return ColdResult::Continue;
}

}  // namespace korva
