// The out-of-line executors: the rare instructions (cold) and the slow
// paths of the in-loop instructions whose fast path gave up (hot), and the
// interpreter's operations table.
#include <array>
#include <cstdio>
#include <span>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/promise_records.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/function_body.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_instruction_forms.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/interpreter/vm_objects.h"
#include "korva/korva_vm/interpreter/vm_iteration.h"
#include "korva/korva_vm/interpreter/vm_operators.h"
#include "korva/korva_vm/interpreter/vm_property_access.h"
#include "korva/korva_vm/interpreter/vm_values.h"
#include "korva/korva_vm/object/promise_operations.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/script/module.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva {

using bytecode::Instruction;

namespace {

// Hands out a reference into the value stack, which a later push may leave dangling. Callers that
// go on to push copy the value into a local first. An index at or past the stack's size panics
// rather than reading beyond it.
Value& slot_of(Vm& vm, uint32_t i) {
    if (i >= vm.stack.size()) panic("interpreter: index slot past the value stack");
    return vm.stack[i];
}

// Panics both when the Executable has no code block and when the index is past the table, so a
// returned value always comes from a real table entry.
Value constant_of(const Agent& agent, uint32_t handle, uint32_t i) {
    const bytecode::Executable& exe = executable_at(agent, handle);
    if (!exe.code || i >= exe.code->constants.size())
        panic("interpreter: constant index past the constant table");
    return exe.code->constants[i];
}

// The wide table sits on the Executable record itself and not in its code block, so unlike
// `constant_of` there is no test for missing code.
Value wide_constant_of(const Agent& agent, uint32_t handle, uint32_t i) {
    const bytecode::Executable& exe = executable_at(agent, handle);
    if (i >= exe.wide_constants.size()) panic("interpreter: wide constant index past its table");
    return exe.wide_constants[i];
}

// The value is copied out before the pop, so it outlives its slot. Popping an empty stack is a
// broken bytecode invariant and panics; it is not a script error.
Value pop_value(Vm& vm) {
    if (vm.stack.empty()) panic("Trying to pop from empty stack");
    Value v = vm.stack.back();
    vm.stack.pop_back();
    return v;
}

// Taking empties the register. A second take without a write in between panics, which is how
// instructions that lean on a result nobody produced are caught.
Value take_result_value(Vm& vm) {
    if (!vm.result) panic("Expected result value to not be empty");
    Value v = *vm.result;
    vm.result.reset();
    return v;
}

// A reference instruction, by its full rules.
JsResult<> reference_instruction(Agent& agent, Vm& vm, uint32_t handle, ColdInstruction in) {
    // The answer tells the loop how to go on after a cold instruction. Callers on the hot path
    // return a plain `JsResult<>`, so it is dropped here and only an error travels further.
    KORVA_TRY(answer, execute_reference_instruction(agent, vm, handle, in));
    return {};
}

// Relies on `ip` already standing just past the whole instruction: with `ip` at 29 the bytes 25 to
// 28 are read. It must therefore be called before anything assigns a new `ip`.
uint32_t target_after(const Agent& agent, uint32_t handle, const Vm& vm) {
    // The 9-byte forms keep their target in the four bytes before `ip`.
    const bytecode::Executable& exe = executable_at(agent, handle);
    return bytecode::read_u32(exe.code_begin() + vm.ip - 4);
}

// ToNumeric of a register's value, then its step by one.
JsResult<Value> stepped_register(Agent& agent, Vm& vm, uint32_t index, bool decrement,
                                 Value* old_value) {
    // The conversion can call an object's own methods, so it may fail or run script. The step is
    // only returned, not stored: the caller writes the slot, which therefore keeps its value when
    // the conversion fails.
    auto numeric = to_numeric_parked(agent, vm, slot_of(vm, index));
    if (!numeric) return numeric;
    // The old value handed back is the converted one. A register holding the string "5" gives 5 as
    // its old value and 6 as the step, as a postfix increment requires.
    if (old_value) *old_value = *numeric;
    return numeric_step(agent, *numeric, decrement);
}

// The operator of a fused instruction's word (bits 12..15) on the staged
// operands: the left one on the stack top, the right one in `result`.
JsResult<> apply_fused_operator(Agent& agent, Vm& vm, uint16_t word) {
    // The four-bit field could hold up to 15 but just 0 to 11 name an operator. Kind 0 is
    // addition; kinds 1 to 11 become the opcodes 110 to 120. For the word 0x3005 the kind is 3, so
    // opcode 112 is applied.
    uint8_t kind = uint8_t(word >> 12);
    if (kind > 11)
        panic("internal error: entered unreachable code: a fused instruction without its operator");
    Value right = take_result_value(vm);
    Value left = pop_value(vm);
    // Addition has its own function because it may join strings, while the other operators work on
    // numeric operands.
    auto value = kind == 0
                     ? apply_addition(agent, vm, left, right)
                     : apply_numeric_binary_operator(agent, vm, uint8_t(109 + kind), left, right);
    // On failure both operands are already consumed and `result` stays empty; the outcome is
    // stored only on success.
    KORVA_RETURN_IF_ERROR(value);
    vm.result = *value;
    return {};
}

// The value whose typeof is asked: the reference register's binding (an
// unresolvable name is undefined), or `result`.
JsResult<Value> typeof_operand_value(Agent& agent, Vm& vm) {
    if (vm.reference) {
        // The reference is copied and its register cleared before the read, so the register is
        // empty on every way out, a throwing getter included.
        Reference reference = *vm.reference;
        vm.reference.reset();
        if (reference.is_unresolvable()) return Value::undefined();
        // Two layers of answer: the outer one is empty when the quick read could not decide, the
        // inner one is a value or a thrown error. Only the empty outer case falls through to the
        // full read.
        auto got = Reference::get_value(agent, reference, reference.cache);
        Value value;
        if (got) {
            if (!*got) return std::unexpected(got->error());
            value = **got;
        } else {
            // The full read may run script, so the VM is parked around it. Unparking comes before
            // the error test so that it happens on failure too.
            park_vm(agent, vm);
            auto full = Reference::get_value_full(agent, reference);
            unpark_vm(agent, vm);
            if (!full) return full;
            value = *full;
        }
        return value;
    }
    return take_result_value(vm);
}

void trace_comparison_jump(const Agent& agent, bool succeeded, uint32_t target) {
    // `succeeded` is the outcome the jump waits for, not whether it was taken, since callers trace
    // only taken jumps. A jump on false to 40 prints "Comparison failed, jumping to 40".
    if (agent.trace)
        std::fprintf(
            stderr, "%s%u\n",
            succeeded ? "Comparison succeeded, jumping to " : "Comparison failed, jumping to ",
            target);
}

// The full rules of the compare-and-jump groups, where the loop's fast
// path gave up; a taken jump sets `vm.ip` to its target.
JsResult<> relation_jump_rules(Agent& agent, Vm& vm, RelationJump form, uint32_t target) {
    // The operands are staged as for a binary operator, right in `result` and left on the stack
    // top, and both are gone afterwards whether or not the jump is taken.
    Value right = take_result_value(vm);
    Value left = pop_value(vm);
    KORVA_TRY(holds, apply_relational(agent, vm, form.relation, left, right));
    // One test serves both polarities. For a jump when false on `i < 10` with `i` at 12, the
    // relation gives false, which matches `jumps_when`, so `ip` moves. With `i` at 3 it gives true
    // and execution falls through.
    if (*holds == form.jumps_when) {
        trace_comparison_jump(agent, form.jumps_when, target);
        vm.ip = target;
    }
    return {};
}

JsResult<> equality_jump_rules(Agent& agent, Vm& vm, EqualityJump form, uint32_t target) {
    Value right = take_result_value(vm);
    Value left = pop_value(vm);
    // Loose equality may convert an object by running its methods, so it needs the VM and can
    // fail. Strict equality can do neither, and its plain bool is wrapped just to give both arms
    // one type.
    JsResult<bool> equal = form.loose ? is_loosely_equal(agent, vm, left, right)
                                      : JsResult<bool>(strictly_equal(agent, left, right));
    KORVA_RETURN_IF_ERROR(equal);
    if (*equal == form.jumps_when_equal) {
        trace_comparison_jump(agent, form.jumps_when_equal, target);
        vm.ip = target;
    }
    return {};
}

// Here the operands stay in their slots or the constant table and nothing is popped. The
// instruction's word is used up by the two indices, so the target comes from the four bytes after
// it.
JsResult<> index_relation_jump_rules(Agent& agent, Vm& vm, uint32_t handle, IndexRelationJump form,
                                     uint16_t left_slot, uint16_t right) {
    Value left = slot_of(vm, left_slot);
    // The same 16-bit operand is a stack slot or a constant index depending on the form, and each
    // is checked against its own table.
    Value right_value = form.right_is_slot ? slot_of(vm, right) : constant_of(agent, handle, right);
    KORVA_TRY(holds, apply_relational(agent, vm, form.relation, left, right_value));
    // `result` ends up empty whether the jump is taken or not, so code on both paths starts from
    // the same state.
    vm.result.reset();
    if (*holds == form.jumps_when) vm.ip = target_after(agent, handle, vm);
    return {};
}

// Step, store, compare, jump: the tail of a counting loop in one instruction. With a counter of 8,
// a limit of 10 and a less-than relation, 9 is stored and the jump is taken; from 9, 10 is stored
// and the loop is left.
JsResult<> counted_jump_rules(Agent& agent, Vm& vm, uint32_t handle, CountedJump form,
                              uint16_t counter, uint16_t limit) {
    KORVA_TRY(stepped, stepped_register(agent, vm, counter, form.decrement, nullptr));
    // The store comes before the comparison, so the counter keeps its new value even if converting
    // the limit throws.
    slot_of(vm, counter) = *stepped;
    vm.result.reset();
    // The limit is read only after the step. Converting the counter may run script, and the limit
    // slot may even be the counter itself; either way the current value is compared.
    Value limit_value = form.limit_is_slot ? slot_of(vm, limit) : constant_of(agent, handle, limit);
    KORVA_TRY(taken, apply_relational(agent, vm, form.relation, *stepped, limit_value));
    // There is no polarity flag in this form: it jumps only when the relation holds.
    if (*taken) vm.ip = target_after(agent, handle, vm);
    return {};
}

// Whether the instruction's slow path is `execute_hot_instruction`.
constexpr bool hot_by_opcode(uint8_t op) {
    // Opcodes listed here without a case of their own in `execute_hot_instruction`, such as
    // LoadBindingAtSite, reach its default branch and are run there as reference instructions. An
    // opcode added here needs one of the two routes, or it ends as an unsupported instruction.
    switch (Instruction(op)) {
        case Instruction::IncrementIndex:
        case Instruction::DecrementIndex:
        case Instruction::ApplyBinaryOperatorWithConstant:
        case Instruction::ApplyBinaryOperatorToIndexWithConstant:
        case Instruction::ApplyBinaryOperatorAndMove:
        case Instruction::GetValueWithExpressionKey:
        case Instruction::GetValueWithIndexKey:
        case Instruction::GetIndexValueWithIndexKey:
        case Instruction::PutValueWithExpressionKey:
        case Instruction::PutValueWithExpressionKeyKeepValue:
        case Instruction::LoadPropertyWithCachePushReference:
        case Instruction::LoadPropertyWithCachePushThis:
        case Instruction::LoadIndexPropertyWithCachePushThis:
        case Instruction::LoadBindingAtSite:
        case Instruction::LoadBindingAtSiteOnce:
        case Instruction::JumpIfResultComparesWithConstant:
        case Instruction::StepValueWithCache:
        case Instruction::PutBindingAtSiteAndGet:
        case Instruction::ApplyBinaryOperatorToIndexWithResult:
        case Instruction::ApplyBinaryOperatorToIndexWithIndex:
        case Instruction::ApplyBinaryOperatorToElementWithConstant:
        case Instruction::LoadFromIndexLoadFromIndex:
        case Instruction::StepIndex:
        case Instruction::InstanceofOperator:
            return true;
        default:
            // The compare-and-jump families are recognised by their own predicates, the same ones
            // that pick the executor in the default branch of `execute_hot_instruction`.
            return is_relation_jump(op) || is_equality_jump(op) || is_index_relation_jump(op) ||
                   is_counted_jump(op);
    }
}

// The same as a table: one load in place of the tests of every family.
constexpr std::array<bool, 256> kHotInstructions = [] {
    std::array<bool, 256> hot{};
    // The counter is wider than the opcode on purpose: a `uint8_t` would wrap from 255 to 0 and
    // the loop would never end.
    for (uint32_t op = 0; op < hot.size(); ++op) hot[op] = hot_by_opcode(uint8_t(op));
    return hot;
}();

}  // namespace

bool is_hot_instruction(uint8_t op) {
    // The table has an entry for each value a `uint8_t` can take, so the lookup needs no range
    // check.
    return kHotInstructions[op];
}

// Runs one instruction by its full rules. Fused instructions are split into simpler ones that are
// fed back into this function, so each rule is written once. A taken jump shows only as a changed
// `vm.ip`; an error return is a script exception.
JsResult<> execute_hot_instruction(Agent& agent, Vm& vm, uint32_t handle, ColdInstruction in) {
    const uint8_t op = in.opcode;
    // `a` and `b` are two 16-bit operands packed in the instruction's word. The relation and
    // equality jumps use the whole word as their target instead.
    const uint16_t a = in.a(), b = in.b();
    switch (Instruction(op)) {
        case Instruction::IncrementIndex:
        case Instruction::DecrementIndex: {
            auto stepped = stepped_register(
                agent, vm, a, Instruction(op) == Instruction::DecrementIndex, nullptr);
            KORVA_RETURN_IF_ERROR(stepped);
            // Reached only after a successful step, so a conversion that throws leaves both the
            // slot and `result` as they were.
            slot_of(vm, a) = *stepped;
            vm.result.reset();
            return {};
        }
        case Instruction::StepIndex: {
            // The slot number shares its operand with the flags for direction and for which value
            // to keep, so it has to be masked before it is used as an index.
            uint32_t index = a & bytecode::kStepSlotMask;
            Value old_value;
            auto stepped =
                stepped_register(agent, vm, index, (a & bytecode::kStepDecrement) != 0, &old_value);
            KORVA_RETURN_IF_ERROR(stepped);
            slot_of(vm, index) = *stepped;
            // With the old-value flag, a slot holding 5 that is incremented ends at 6 and leaves 5
            // in `result`; without the flag `result` is 6 as well.
            vm.result = (a & bytecode::kStepResultOld) ? old_value : *stepped;
            return {};
        }
        case Instruction::ApplyBinaryOperatorWithConstant:
        case Instruction::ApplyBinaryOperatorToIndexWithConstant:
        case Instruction::ApplyBinaryOperatorToIndexWithResult:
        case Instruction::ApplyBinaryOperatorToIndexWithIndex:
        case Instruction::ApplyBinaryOperatorAndMove: {
            // The constant form spends `a` on the constant's index and carries the operator word
            // in `b`; the other four carry it in `a`.
            const uint16_t word =
                Instruction(op) == Instruction::ApplyBinaryOperatorWithConstant ? b : a;
            const uint32_t index = word & bytecode::kOperatorSlotMask;
            // Each case brings its operands into the one arrangement `apply_fused_operator`
            // expects: left on the stack top, right in `result`.
            switch (Instruction(op)) {
                case Instruction::ApplyBinaryOperatorWithConstant:
                    // The left operand is in `result` here, so it must move to the stack before
                    // the constant takes its place.
                    vm.stack.push_back(take_result_value(vm));
                    vm.result = constant_of(agent, handle, a);
                    break;
                case Instruction::ApplyBinaryOperatorToIndexWithConstant: {
                    Value left = slot_of(vm, index);
                    vm.stack.push_back(left);
                    vm.result = constant_of(agent, handle, b);
                    break;
                }
                case Instruction::ApplyBinaryOperatorToIndexWithResult: {
                    Value left = slot_of(vm, index);
                    // The right operand already sits where it is needed; only its presence is
                    // checked, before the left one is pushed.
                    if (!vm.result) panic("Expected result value to not be empty");
                    vm.stack.push_back(left);
                    break;
                }
                case Instruction::ApplyBinaryOperatorToIndexWithIndex: {
                    // When the left operand is already on the stack, the slot field of the
                    // operator word is not needed for an operand. It then names a destination,
                    // which is handled after the operator has run.
                    if (bytecode::left_on_stack(b)) {
                        // The left operand is the stack top already.
                        vm.result = slot_of(vm, b & bytecode::kMaxRightSlot);
                        break;
                    }
                    // Both slots are read into locals before the push, since a push may move the
                    // stack's buffer under a reference.
                    Value left = slot_of(vm, index);
                    Value right = slot_of(vm, b);
                    vm.stack.push_back(left);
                    vm.result = right;
                    break;
                }
                // Only ApplyBinaryOperatorAndMove gets here, and its operands are already in
                // place.
                default:
                    break;
            }
            if (auto applied = apply_fused_operator(agent, vm, word); !applied) return applied;
            // The push flag takes precedence over each form's own destination. If no branch
            // applies, the outcome simply stays in `result`.
            if (word & bytecode::kOperatorPushFlag) {
                vm.stack.push_back(take_result_value(vm));
            } else if (Instruction(op) == Instruction::ApplyBinaryOperatorAndMove) {
                slot_of(vm, index) = take_result_value(vm);
            } else if ((Instruction(op) == Instruction::ApplyBinaryOperatorWithConstant ||
                        (Instruction(op) == Instruction::ApplyBinaryOperatorToIndexWithIndex &&
                         bytecode::left_on_stack(b))) &&
                       index != 0) {
                // In these forms the slot field is a destination plus one, so that zero can mean
                // none. A field of 4 stores into slot 3, and a field of 0 leaves the outcome in
                // `result`.
                slot_of(vm, index - 1) = take_result_value(vm);
            }
            return {};
        }
        case Instruction::ApplyBinaryOperatorToElementWithConstant: {
            // The element read, then the operator with its constant, each by
            // its full rules.
            auto read = execute_hot_instruction(
                agent, vm, handle,
                ColdInstruction{uint8_t(Instruction::GetIndexValueWithIndexKey), in.word});
            // A failed read stops here, before the operator can convert anything.
            if (!read) return read;
            // The operator's constant and word are the four bytes before `ip`.
            const uint32_t more = target_after(agent, handle, vm);
            // These four bytes have the layout of the constant form's own word, constant index in
            // `a` and operator word in `b`, so they are passed on unchanged.
            return execute_hot_instruction(
                agent, vm, handle,
                ColdInstruction{uint8_t(Instruction::ApplyBinaryOperatorWithConstant), more});
        }
        case Instruction::LoadFromIndexLoadFromIndex: {
            // The first slot pushed, then the second, or the value of the
            // step of the second.
            vm.stack.push_back(slot_of(vm, a));
            // The first slot is pushed before this test, so a step cannot affect it. If both
            // operands name one slot holding 7 and the second increments it, the first value
            // pushed is still 7.
            if (!bytecode::key_word_steps(b)) {
                vm.stack.push_back(slot_of(vm, b));
                return {};
            }
            // `b` has the same layout as a StepIndex operand, so it is passed on as that
            // instruction's word. Its old or new value comes back in `result` and is moved to the
            // stack.
            auto stepped = execute_hot_instruction(
                agent, vm, handle, ColdInstruction{uint8_t(Instruction::StepIndex), b});
            if (!stepped) return stepped;
            vm.stack.push_back(take_result_value(vm));
            return {};
        }
        case Instruction::GetIndexValueWithIndexKey:
            // A stepping key that also needs converting is not split up here; it goes to the
            // reference rules with its instruction intact, as do keys that do not step.
            if (bytecode::key_word_steps(b) && !bytecode::key_word_converts(b)) {
                // a[i++]: the receiver is read, then the key slot steps, and
                // the element of its old or new value is read.
                vm.stack.push_back(slot_of(vm, a));
                auto stepped = execute_hot_instruction(
                    agent, vm, handle, ColdInstruction{uint8_t(Instruction::StepIndex), b});
                if (!stepped) return stepped;
                // By now the receiver is on the stack top and the key in `result`, the arrangement
                // of the expression-key read, which takes no operand and so gets a zero word.
                return reference_instruction(
                    agent, vm, handle,
                    ColdInstruction{uint8_t(Instruction::GetValueWithExpressionKey), 0});
            }
            return reference_instruction(agent, vm, handle, in);
        // The write half of `o.x++`: `a` is an index into the cache table, and the bits of `b` ask
        // for a decrement (1), keeping the new value (2) or keeping the old one (4).
        case Instruction::StepValueWithCache: {
            // The value read through the kept reference is in `result`.
            if (!vm.result) panic("Expected result value to not be empty");
            KORVA_TRY(numeric, to_numeric_parked(agent, vm, *vm.result));
            const bool keep_new = (b & 2) != 0, keep_old = (b & 4) != 0;
            // The value of the expression waits on the stack while the property is written,
            // because `result` is emptied before the write. It is popped back into `result` at the
            // end.
            if (keep_old) vm.stack.push_back(*numeric);
            Value stepped = numeric_step(agent, *numeric, (b & 1) != 0);
            if (keep_new) vm.stack.push_back(stepped);
            vm.result.reset();
            if (!vm.reference) panic("interpreter: StepValueWithCache without its reference");
            // Copied and cleared before the write, so the register is empty even when the write
            // throws.
            Reference reference = *vm.reference;
            vm.reference.reset();
            const bytecode::Executable& exe = executable_at(agent, handle);
            if (!exe.code || a >= exe.code->caches.size())
                panic("interpreter: cache index past the cache table");
            uint32_t cache = exe.code->caches[a];
            // As with the quick read in `typeof_operand_value`, an empty answer means the quick
            // write could not decide, and a filled one holds success or an error.
            auto put = Reference::put_value(agent, reference, stepped, cache);
            if (put) {
                if (!*put) return std::unexpected(put->error());
            } else {
                // The full write may call a setter, so it runs with the VM parked, and unparking
                // precedes the error test.
                park_vm(agent, vm);
                auto full = Reference::put_value_full(agent, reference, stepped);
                unpark_vm(agent, vm);
                if (!full) return full;
            }
            if (keep_new || keep_old) vm.result = pop_value(vm);
            return {};
        }
        case Instruction::JumpIfResultComparesWithConstant: {
            // `a` encodes the kind of test, its relation and its polarity. `b` is a constant index
            // for the first two tests, a typeof code for the third, and is not read by the nullish
            // test.
            const ResultComparison form = result_comparison(a);
            bool holds;
            switch (form.test) {
                case ResultTest::Relation: {
                    Value v = take_result_value(vm);
                    auto r = apply_relational(agent, vm, form.relation, v,
                                              constant_of(agent, handle, b));
                    KORVA_RETURN_IF_ERROR(r);
                    holds = *r;
                    break;
                }
                case ResultTest::StrictlyEqual: {
                    Value v = take_result_value(vm);
                    holds = strictly_equal(agent, v, constant_of(agent, handle, b));
                    break;
                }
                case ResultTest::TypeofCode: {
                    KORVA_TRY(operand, typeof_operand_value(agent, vm));
                    // The operand may have come from the reference register, in which case
                    // `result` has not been touched yet. Clearing it here gives both routes the
                    // same ending.
                    vm.result.reset();
                    // The type is compared as a small code held in `b`, so no typeof string is
                    // made or looked up.
                    holds = typeof_code(agent, *operand) == b;
                    break;
                }
                case ResultTest::Nullish:
                    holds = take_result_value(vm).is_undefined_or_null();
                    break;
            }
            // The word is taken up by the test and its operand, so the target is read from the
            // bytes before `ip`. For a nullish test that jumps when false, a value of 0 is not
            // nullish and the jump is taken.
            if (holds == form.jumps_when) vm.ip = target_after(agent, handle, vm);
            return {};
        }
        case Instruction::InstanceofOperator:
            // A true answer means the operator is finished. Otherwise the general executor runs
            // the same instruction from the operands in the VM.
            if (instanceof_of_operands_without_call(agent, vm)) return {};
            return execute_property_operator(agent, vm, in);
        default:
            // The first two families find their operands on the stack and in `result`, leaving the
            // word free for the target. The next two spend the word on operand indices and read
            // the target from the bytes that follow it.
            if (is_relation_jump(op))
                return relation_jump_rules(agent, vm, relation_jump(op), in.word);
            if (is_equality_jump(op))
                return equality_jump_rules(agent, vm, equality_jump(op), in.word);
            if (is_index_relation_jump(op))
                return index_relation_jump_rules(agent, vm, handle, index_relation_jump(op), a, b);
            if (is_counted_jump(op))
                return counted_jump_rules(agent, vm, handle, counted_jump(op), a, b);
            if (is_reference_instruction(op)) return reference_instruction(agent, vm, handle, in);
            // An opcode without a rule surfaces as a script error and not as a panic.
            return std::unexpected(throw_unsupported_instruction(agent, op));
    }
}

namespace {

// A binary or relational operator's full rules: the left operand is the
// stack top, the right one the result, which takes the outcome.
JsResult<> binary_operator_rules(Agent& agent, Vm& vm, uint8_t op) {
    // The same staging as in `apply_fused_operator`, but the operator is the opcode itself and
    // needs no decoding.
    Value right = take_result_value(vm);
    Value left = pop_value(vm);
    // Relational operators are tested first because their outcome is a bool that has to be boxed,
    // while the arithmetic ones yield a value directly.
    if (is_relational_operator(op)) {
        KORVA_TRY(holds, apply_relational(agent, vm, relational_operator(op), left, right));
        vm.result = Value::boolean(*holds);
        return {};
    }
    auto value = Instruction(op) == Instruction::ApplyAdditionBinaryOperator
                     ? apply_addition(agent, vm, left, right)
                     : apply_numeric_binary_operator(agent, vm, op, left, right);
    KORVA_RETURN_IF_ERROR(value);
    vm.result = *value;
    return {};
}

// Every cold instruction but the literals made whole.
[[gnu::noinline]] KORVA_ARGUMENTS_IN_REGISTERS JsResult<ColdResult> execute_other_cold_instruction(
    Agent& agent, Vm& vm, uint32_t handle, ColdInstruction in) {
    // Returns Continue when the loop may go on and Await when the function has to suspend; script
    // exceptions travel as the error. The explicit cases come first and the family predicates are
    // asked only in the default branch.
    const uint8_t op = in.opcode;
    switch (Instruction(op)) {
        case Instruction::StoreConstantWide:
            // The whole word is the index, which allows tables larger than a 16-bit operand could
            // address.
            vm.result = wide_constant_of(agent, handle, in.word);
            return ColdResult::Continue;
        case Instruction::LoadConstantWide:
            vm.stack.push_back(wide_constant_of(agent, handle, in.word));
            return ColdResult::Continue;
        case Instruction::Swap: {
            // Also keeps `size() - 2` below from wrapping around on a short stack.
            if (vm.stack.size() < 2) panic("interpreter: Swap on a stack of fewer than two values");
            std::swap(vm.stack[vm.stack.size() - 1], vm.stack[vm.stack.size() - 2]);
            return ColdResult::Continue;
        }
        case Instruction::Throw:
            // A thrown value is just the error result; nothing is unwound here, that is left to
            // the caller.
            return std::unexpected(JsError{take_result_value(vm)});
        case Instruction::Await: {
            // PromiseResolve may read "constructor" and so run script.
            Value awaited = take_result_value(vm);
            park_vm(agent, vm);
            auto promise = promise_resolve(agent, awaited);
            // Done before the error test, so the VM is unparked even when the "constructor" read
            // throws.
            unpark_vm(agent, vm);
            KORVA_RETURN_IF_ERROR(promise);
            // The promise to wait for is handed over in `result`; the Await answer tells the
            // caller to suspend on it.
            vm.result = *promise;
            return ColdResult::Await;
        }
        case Instruction::Debug:
            if (agent.trace) std::fprintf(stderr, "Debug: %s\n", vm.debug_form().c_str());
            return ColdResult::Continue;

        // --- operators ------------------------------------------------------------
        case Instruction::IsLooselyEqual: {
            Value right = take_result_value(vm);
            Value left = pop_value(vm);
            KORVA_TRY(equal, is_loosely_equal(agent, vm, left, right));
            vm.result = Value::boolean(*equal);
            return ColdResult::Continue;
        }
        case Instruction::Increment:
        case Instruction::Decrement:
            // Unlike `stepped_register`, no conversion happens here, so `result` has to hold a
            // numeric value already.
            vm.result = numeric_step(agent, take_result_value(vm),
                                     Instruction(op) == Instruction::Decrement);
            return ColdResult::Continue;
        case Instruction::UnaryMinus:
        case Instruction::BitwiseNot: {
            if (!vm.result) panic("Expected result value to not be empty");
            // The register is read but not emptied, so it still holds the operand if the
            // conversion throws.
            KORVA_TRY(numeric, to_numeric_parked(agent, vm, *vm.result));
            if (Instruction(op) == Instruction::UnaryMinus) {
                vm.result = numeric_unary_minus(agent, *numeric);
                return ColdResult::Continue;
            }
            // From here on a failing complement leaves `result` empty. On success the operand 5
            // becomes -6.
            vm.result.reset();
            KORVA_TRY(complement, numeric_bitwise_not(agent, *numeric));
            vm.result = *complement;
            return ColdResult::Continue;
        }

        // --- type tests and conversions -----------------------------------------------
        case Instruction::IsConstructor:
            vm.result = Value::boolean(is_constructor(agent, take_result_value(vm)));
            return ColdResult::Continue;
        case Instruction::Typeof: {
            KORVA_TRY(operand, typeof_operand_value(agent, vm));
            vm.result = typeof_operator(agent, *operand);
            return ColdResult::Continue;
        }
        case Instruction::ToNumeric:
        case Instruction::ToNumber: {
            if (!vm.result) panic("Expected result value to not be empty");
            Value v = *vm.result;
            // The initial value only gives the variable a valid state; each branch below replaces
            // it.
            JsResult<Value> converted = v;
            if (Instruction(op) == Instruction::ToNumeric) {
                converted = to_numeric_parked(agent, vm, v);
            } else if (v.is_primitive()) {
                converted = primitive_to_number(agent, v);
            } else {
                // An object may run its own conversion methods here, hence the parking.
                park_vm(agent, vm);
                converted = to_number(agent, v);
                unpark_vm(agent, vm);
            }
            KORVA_RETURN_IF_ERROR(converted);
            vm.result = *converted;
            return ColdResult::Continue;
        }
        case Instruction::ToObject: {
            if (!vm.result) panic("Expected result value to not be empty");
            // Throws a TypeError for undefined and null. No script can run in this conversion, so
            // the VM is not parked.
            KORVA_TRY(object, to_object(agent, *vm.result));
            vm.result = *object;
            return ColdResult::Continue;
        }
        case Instruction::ToStringOperand:
        case Instruction::ToStringSubstitution: {
            Value v = take_result_value(vm);
            auto text = to_string_operand(agent, vm, v,
                                          Instruction(op) == Instruction::ToStringSubstitution);
            KORVA_RETURN_IF_ERROR(text);
            vm.result = *text;
            return ColdResult::Continue;
        }
        case Instruction::ConcatStrings: {
            const uint16_t n = in.a();
            if (n > vm.stack.size())
                panic("interpreter: ConcatStrings of more values than the stack holds");
            // The parts are the top `n` values in the order they were pushed: with five values on
            // the stack and `n` at 3, they are slots 2, 3 and 4.
            std::span<const Value> parts(vm.stack.data() + (vm.stack.size() - n), n);
            auto joined = concat_strings(agent, parts, true);
            if (!*joined) return std::unexpected(joined->error());
            // The parts are dropped only after the join, because the span points straight into the
            // stack. If the join fails they are still there.
            vm.stack.resize(vm.stack.size() - n);
            vm.result = **joined;
            return ColdResult::Continue;
        }
        case Instruction::TruncateStack:
            // `a` is the height to return to. The test matters because `resize` would otherwise
            // grow a shorter stack: with `a` at 4, seven values become four, and three stay three.
            if (vm.stack.size() > in.a()) vm.stack.resize(in.a());
            return ColdResult::Continue;
        case Instruction::ThrowError: {
            Value message = take_result_value(vm);
            if (!message.is_string()) panic("interpreter: ThrowError without its message");
            uint16_t kind = in.a();
            // Kinds 0 to 7 are cast directly to an ExceptionType, and 0xFFFF is a separate marker
            // for a SyntaxError. Any other number would make the cast meaningless, so it panics.
            if (kind > 7 && kind != 0xFFFF)
                panic("interpreter: ThrowError of an unknown error kind");
            ErrorHeapData record;
            record.kind = kind == 0xFFFF ? ExceptionType::SyntaxError : ExceptionType(kind);
            record.message = message;
            return std::unexpected(JsError{create_error(agent, record)});
        }
        case Instruction::VerifyIsObject: {
            if (!vm.result) panic("Expected result value to not be empty");
            // An object passes and remains in `result` for the next instruction. For any other
            // value the constant named by `a` becomes the message of a TypeError.
            if (vm.result->is_object()) return ColdResult::Continue;
            Value message = constant_of(agent, handle, in.a());
            if (!message.is_string()) panic("Invalid identifier index: Value was not a String");
            ErrorHeapData record;
            record.kind = ExceptionType::TypeError;
            record.message = message;
            return std::unexpected(JsError{create_error(agent, record)});
        }
        // Object and array literals, the most common of the grouped
        // instructions, go to their executors without asking the groups.
        case Instruction::ObjectCreate:
        case Instruction::ObjectCreateWithShape:
        case Instruction::ObjectDefineProperty:
            // These executors report only success or failure, so success is turned into Continue
            // here. The same holds for the other groups below that return a plain `JsResult<>`.
            if (auto done = execute_object_instruction(agent, vm, handle, in); !done)
                return std::unexpected(done.error());
            return ColdResult::Continue;
        case Instruction::ArrayCreate:
        case Instruction::ArrayFromStack:
        case Instruction::ArrayPush:
        case Instruction::ArrayElision:
            if (auto done = execute_array_literal_instruction(agent, vm, in); !done)
                return std::unexpected(done.error());
            return ColdResult::Continue;
        // So do the calls that are not made in place.
        case Instruction::EvaluateCall:
        case Instruction::PopReferenceAndEvaluateCall:
        case Instruction::EvaluateCallOnThis:
        case Instruction::EvaluateNew:
        case Instruction::EvaluateSuper:
        case Instruction::GetNewTarget:
        case Instruction::CreateUnmappedArgumentsObject:
        case Instruction::CreateMappedArgumentsObject:
        case Instruction::ArgumentsOfForwardingCall:
            if (auto done = execute_call_instruction(agent, vm, in); !done)
                return std::unexpected(done.error());
            return ColdResult::Continue;
        default:
            // The binary and relational operators of the stack top (left)
            // and the result (right).
            if (bytecode::is_binary_operator(Instruction(op)) || is_relational_operator(op)) {
                if (auto done = binary_operator_rules(agent, vm, op); !done)
                    return std::unexpected(done.error());
                return ColdResult::Continue;
            }
            // Reference instructions give a ColdResult of their own, which is passed on as it is;
            // the iteration and binding-pattern groups do the same.
            if (is_reference_instruction(op))
                return execute_reference_instruction(agent, vm, handle, in);
            if (is_object_instruction(op) || is_class_instruction(op)) {
                auto done = is_object_instruction(op)
                                ? execute_object_instruction(agent, vm, handle, in)
                                : execute_class_instruction(agent, vm, handle, in);
                KORVA_RETURN_IF_ERROR(done);
                return ColdResult::Continue;
            }
            // Tested only after the larger groups, since its executor needs nothing but the
            // operand `a`.
            if (Instruction(op) == Instruction::DirectEvalCall) {
                if (auto done = execute_direct_eval_call(agent, vm, in.a()); !done)
                    return std::unexpected(done.error());
                return ColdResult::Continue;
            }
            if (is_iteration_instruction(op)) return execute_iteration_instruction(agent, vm, in);
            if (is_binding_pattern_instruction(op))
                return execute_binding_pattern(agent, vm, handle, in);
            if (is_property_operator(op)) {
                if (auto done = execute_property_operator(agent, vm, in); !done)
                    return std::unexpected(done.error());
                return ColdResult::Continue;
            }
            if (is_module_instruction(op)) {
                if (auto done = execute_module_instruction(agent, vm, in); !done)
                    return std::unexpected(done.error());
                return ColdResult::Continue;
            }
            return std::unexpected(throw_unsupported_instruction(agent, op));
    }
}

}  // namespace

// The entry point for cold instructions. Which opcodes are picked out here affects only speed; the
// executors called are the same ones the general switch uses for those groups.
KORVA_ARGUMENTS_IN_REGISTERS JsResult<ColdResult> execute_cold_instruction(Agent& agent, Vm& vm,
                                                                           uint32_t handle,
                                                                           ColdInstruction in) {
    // Object and array literals made whole from the stack, the most common
    // cold instructions where data is built, and those that make a call's
    // bindings, closures and parameters, go to their executors first so that
    // they do not pay for the frame and the family tests the others need.
    switch (Instruction(in.opcode)) {
        case Instruction::ObjectCreateWithShape:
            if (auto done = execute_object_instruction(agent, vm, handle, in); !done)
                return std::unexpected(done.error());
            return ColdResult::Continue;
        case Instruction::ArrayFromStack:
            if (auto done = execute_array_literal_instruction(agent, vm, in); !done)
                return std::unexpected(done.error());
            return ColdResult::Continue;
        case Instruction::CreateBinding:
            execute_create_binding(agent, vm, handle, in);
            return ColdResult::Continue;
        case Instruction::InstantiateArrowFunctionExpression:
        case Instruction::InstantiateOrdinaryFunctionExpression:
            if (auto done = execute_class_instruction(agent, vm, handle, in); !done)
                return std::unexpected(done.error());
            return ColdResult::Continue;
        case Instruction::BeginSimpleArrayBindingPattern:
            return execute_binding_pattern(agent, vm, handle, in);
        default:
            // The callee is marked noinline, so its larger frame is set up on this path only and
            // not for the cases above.
            return execute_other_cold_instruction(agent, vm, handle, in);
    }
}

// --- the operations table -----------------------------------------------------------

namespace {

// Runs an Executable from its start on a stack buffer lent by the caller. Values already on that
// stack become the frame's first slots, and the buffer is handed back emptied at the end.
ExecutionResult run_machine(Agent& agent, uint32_t executable, MachineStart& machine) {
    Vm vm;
    vm.stack = std::move(machine.stack);
    // No capacity means there is no buffer to reuse, so both stacks are taken from a newly created
    // VM.
    if (vm.stack.capacity() == 0) {
        Vm fresh = Vm::create(agent);
        vm.stack = std::move(fresh.stack);
        vm.iterator_stack = std::move(fresh.iterator_stack);
    }
    // The argument list is the frame's first iterator: the parameters bind from it.
    if (machine.arguments_entry)
        vm.iterator_stack.push_back(VmIteratorRecord::slice(*machine.arguments_entry));
    ExecutionResult result = Vm::run(agent, vm, executable);
    // The stack is moved out before `release_buffers`, so the buffer goes back to the caller and
    // is not released with the VM. Clearing drops the values but keeps the capacity for the next
    // run.
    machine.stack = std::move(vm.stack);
    machine.stack.clear();
    Vm::release_buffers(agent, vm);
    return result;
}

// A freed Executable keeps its handle but holds no code.
bool is_executable(Agent& agent, uint32_t handle) {
    // Handles count from one, with zero meaning none: handle 3 is element 2. The order of the
    // tests keeps `handle - 1` from wrapping and the index in range.
    return handle != 0 && handle <= agent.executables.size() &&
           agent.executables[handle - 1].instructions != nullptr;
}

// An Executable without code yields an empty span, where `constant_of` would panic. The span
// borrows the table, so it is valid only as long as the code block is.
std::span<const Value> executable_constants(Agent& agent, uint32_t handle) {
    const bytecode::Executable& exe = executable_at(agent, handle);
    if (!exe.code) return {};
    return exe.code->constants;
}

uint32_t binding_site_count(Agent& agent, uint32_t handle) {
    return uint32_t(executable_at(agent, handle).binding_site_caches.size());
}

uint8_t function_environment_mode(Agent& agent, uint32_t handle) {
    return executable_at(agent, handle).executable_byte;
}

uint32_t constructor_field_code(Agent& agent, uint32_t handle) {
    return executable_at(agent, handle).executable_word;
}

// The presence of the count is the flag, not its size: a function may have its parameters in
// registers and still have none.
bool parameters_as_registers(Agent& agent, uint32_t handle) {
    return executable_at(agent, handle).direct_argument_count.has_value();
}

// Zero is returned both for a count of zero and for no count at all; `parameters_as_registers`
// tells the two apart.
uint16_t register_count(Agent& agent, uint32_t handle) {
    return executable_at(agent, handle).direct_argument_count.value_or(0);
}

// The site table is the Agent's own (the Executable record, not the shared
// code block), and its element is overwritten, never moved. A site past the
// table writes nothing.
void write_binding_site(Agent& agent, uint32_t handle, uint32_t site, BindingSitePart part) {
    // Zero has to be refused before the subtraction below, as handles count from one. A bad handle
    // is an internal error and panics, unlike a bad site.
    if (handle == 0 || handle > agent.executables.size())
        panic("interpreter: the rooted handle does not hold an Executable");
    auto& sites = agent.executables[handle - 1].binding_site_caches;
    if (site >= sites.size()) return;
    bytecode::BindingSiteCache& cache = sites[site];
    cache.slot = part.index;
    cache.kind = part.depth_or_marker;
    cache.property_index = part.offset;
}

// Continues the async function suspended in the reaction: its context goes
// back on the stack, the settled value resumes the await (a rejection as a
// throw there), and the outcome settles the function's promise or suspends
// the body again in the same reaction.
void resume_await(Agent& agent, uint32_t reaction, Value value, bool rejected) {
    // This reference points into the agent's heap storage, which the resumed body may grow or
    // collect. All that is needed later is therefore copied or rooted first, and `record` is not
    // used once the body has run.
    AwaitReactionRecord& record =
        agent.heap.promises.await_reactions[HeapIndex<AwaitReactionKind>{reaction}];
    if (!record.vm) panic("an await reaction resumed twice");
    if (!record.context) panic("an await reaction without its saved context");
    // The owner: an async function, or a module body at a top-level await.
    const bool module_body = record.async_function.is_empty() &&
                             record.context->script_or_module_kind == kScriptOrModuleModule;
    if (record.async_function.tag() != Tag::ECMAScriptFunction && !module_body)
        panic("an await reaction without its async function");
    // The VM is moved out and the field cleared, so a second resume of this reaction meets the
    // panic above instead of running a consumed VM.
    SuspendedVm suspended = std::move(record.vm);
    record.vm = nullptr;
    // The resumed body may collect: the function and its promise are rooted,
    // and the reaction record is reused for the next await only when no
    // collection ran (nothing holds it while the body runs).
    RootScope roots(agent);
    const bool has_function = !record.async_function.is_empty();
    const ScopedValue function_root =
        ScopedValue::scope(agent, has_function ? record.async_function : Value::undefined());
    const ScopedValue promise_root =
        ScopedValue::scope(agent, Value::heap(Tag::Promise, record.promise));
    // Compared after the run to learn whether a collection happened. If the counter was 12 and
    // still is, the reaction index is passed on for reuse; if it reads 13, zero is passed and the
    // old record is left alone.
    const uint64_t collections = agent.collection_counter;
    const Value function = record.async_function;
    // The context has to be on the stack before the body runs, and it stays there while the
    // outcome is settled; the pop is the last step.
    push_execution_context(agent, *record.context);
    // The code is looked up afresh on each resume: a module's through its record, a function's
    // through its heap data. Zero would mean no compiled code and panics.
    uint32_t executable =
        module_body ? module_compiled_bytecode(agent, record.context->script_or_module)
                    : agent.heap.functions
                          .ecmascript[HeapIndex<ECMAScriptFunctionKind>{function.heap_index()}]
                          .executable;
    if (executable == 0) panic("ECMAScript functions are created with their compiled code");
    ScriptEntry entry(agent);
    ExecutionResult result;
    if (rejected) {
        // The settled value is wrapped as a thrown error, so the body sees it at its await, where
        // its own handlers can catch it.
        result = Vm::resume_with_error(agent, executable, std::move(suspended), JsError{value});
    } else {
        if (agent.trace) std::fprintf(stderr, "Resuming function with value\n\n");
        result = Vm::resume(agent, executable, std::move(suspended), value);
    }
    // Function and promise are read back through their roots and not from the copies made before
    // the run, since a collection may have changed their heap indices.
    settle_async_run(agent, has_function ? function_root.get(agent) : Value::empty(),
                     promise_root.get(agent).heap_index(), std::move(result),
                     agent.collection_counter == collections ? reaction : 0);
    pop_execution_context(agent);
}

// Built once as a constant and shared by each agent it is installed in, so nothing in it may
// depend on a particular agent.
const InterpreterOperations kOperations = [] {
    InterpreterOperations ops;
    ops.run = run_machine;
    ops.is_executable = is_executable;
    ops.function_environment_mode = function_environment_mode;
    ops.constructor_field_code = constructor_field_code;
    ops.parameters_as_registers = parameters_as_registers;
    ops.register_count = register_count;
    ops.constants = executable_constants;
    ops.binding_site_count = binding_site_count;
    ops.write_binding_site = write_binding_site;
    ops.resume_await = resume_await;
    ops.print_executable = Vm::print_executable;
    return ops;
}();

}  // namespace

const InterpreterOperations& vm_interpreter_operations() {
    return kOperations;
}

void install_interpreter(Agent& agent) {
    // The agent keeps a plain pointer to the shared static table and does not own it.
    agent.interpreter_operations = &kOperations;
}

}  // namespace korva
