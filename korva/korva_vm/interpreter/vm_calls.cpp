// The general path of calls and constructs from bytecode, and new.target:
// the callee runs through its own [[Call]] or [[Construct]] with the Vm
// parked, its arguments held in the Agent's arguments slot meanwhile.
#include <vector>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/env/function_body.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/function_construct.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_arguments.h"
#include "korva/korva_vm/interpreter/vm_calls_construct.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/propagate/propagate.h"

namespace korva {

using bytecode::Instruction;

namespace {

constexpr uint16_t kSpreadCount = 0xFFFF;

Value pop_value(Vm& vm) {
    if (vm.stack.empty()) panic("Trying to pop from empty stack");
    Value v = vm.stack.back();
    vm.stack.pop_back();
    return v;
}

// Removes a call's arguments from the stack, first argument first. A
// spread call's count is in the result register and the slot it was
// counted in lies below the arguments.
std::vector<Value> take_call_arguments(Agent& agent, Vm& vm, uint16_t count) {
    size_t n = count;
    bool spread = count == kSpreadCount;
    if (spread) {
        if (!vm.result) panic("Expected result value to not be empty");
        Value counted = *vm.result;
        vm.result.reset();
        if (counted.tag() != Tag::Integer)
            panic("Expected the number of function arguments to be an integer");
        int64_t value = counted.signed_payload();
        if (value < 0 || value > int64_t(UINT32_MAX))
            panic("interpreter: a spread argument count out of range");
        n = size_t(value);
    }
    if (n > vm.stack.size()) panic("interpreter: a call with more arguments than the stack holds");
    std::vector<Value> list;
    if (n != 0) {
        list = take_argument_vector(agent);
        list.insert(list.end(), vm.stack.end() - std::ptrdiff_t(n), vm.stack.end());
        vm.stack.resize(vm.stack.size() - n);
    }
    if (spread) pop_value(vm);
    return list;
}

// Holds an argument list in the Agent's arguments slot while a callee
// runs, so that a collection sees and renumbers it.
class HeldArguments {
  public:
    HeldArguments(Agent& agent, std::vector<Value>&& list) : agent_(agent) {
        auto collections = agent.scoped_collections.borrow_mut();
        slot_ = collections->size();
        collections->push_back(ScopedCollection{kCollectionArguments, std::move(list), 0});
    }
    std::span<Value> values() {
        auto collections = agent_.scoped_collections.borrow_mut();
        return std::span<Value>((*collections)[slot_].values);
    }
    // Ends the hold; `pooled` gives the buffer back to the pool.
    void release(bool pooled) {
        std::vector<Value> list;
        {
            auto collections = agent_.scoped_collections.borrow_mut();
            if (collections->size() != slot_ + 1 ||
                collections->back().kind != kCollectionArguments)
                panic("ArgumentsList::with_scoped: the arguments slot was replaced");
            list = std::move(collections->back().values);
            collections->pop_back();
        }
        if (pooled) give_back_argument_vector(agent_, std::move(list));
    }

  private:
    Agent& agent_;
    size_t slot_ = 0;
};

JsError not_a_constructor(Agent& agent, Value value);
JsError super_unavailable(Agent& agent);

JsResult<> finish_call(Agent& agent, Vm& vm, Value callee, Value this_value,
                       std::vector<Value>&& list) {
    HeldArguments held(agent, std::move(list));
    park_vm(agent, vm);
    auto answer = call_value(agent, callee, this_value, held.values());
    unpark_vm(agent, vm);
    held.release(true);
    KORVA_RETURN_IF_ERROR(answer);
    vm.result = *answer;
    return {};
}

// Whether a call of `count` arguments (not a spread) has a builtin callee.
bool calls_builtin(const Vm& vm, uint16_t count, size_t below) {
    if (count == kSpreadCount || vm.stack.size() < size_t(count) + below) return false;
    return vm.stack[vm.stack.size() - count - 1].tag() == Tag::BuiltinFunction;
}

// A builtin reads its arguments where they lie on the Vm's stack: the
// stack is parked with the Vm, so a collection sees and renumbers them in
// place, and nothing grows a parked Vm's stack. The arguments, the callee
// and the `below` values under it leave the stack once the call returns.
JsResult<> finish_builtin_call(Agent& agent, Vm& vm, Value this_value, uint16_t count,
                               size_t below) {
    const size_t length = vm.stack.size();
    const Value callee = vm.stack[length - count - 1];
    park_vm(agent, vm);
    auto answer = call_builtin(agent, callee.heap_index(), this_value,
                               std::span<Value>(vm.stack.data() + (length - count), count));
    unpark_vm(agent, vm);
    vm.stack.resize(length - count - below);
    KORVA_RETURN_IF_ERROR(answer);
    vm.result = *answer;
    return {};
}

JsResult<> evaluate_call(Agent& agent, Vm& vm, uint16_t count) {
    std::optional<Reference> reference = vm.reference;
    vm.reference.reset();
    Value this_value = call_this_of_reference(agent, reference);
    if (calls_builtin(vm, count, 1)) return finish_builtin_call(agent, vm, this_value, count, 1);
    std::vector<Value> list = take_call_arguments(agent, vm, count);
    Value callee = pop_value(vm);
    return finish_call(agent, vm, callee, this_value, std::move(list));
}

JsResult<> evaluate_call_on_this(Agent& agent, Vm& vm, uint16_t count) {
    vm.reference.reset();
    if (calls_builtin(vm, count, 2))
        return finish_builtin_call(agent, vm, vm.stack[vm.stack.size() - count - 2], count, 2);
    std::vector<Value> list = take_call_arguments(agent, vm, count);
    Value callee = pop_value(vm);
    Value this_value = pop_value(vm);
    return finish_call(agent, vm, callee, this_value, std::move(list));
}

JsResult<> evaluate_new(Agent& agent, Vm& vm, uint16_t count) {
    std::vector<Value> list = take_call_arguments(agent, vm, count);
    Value constructor = pop_value(vm);
    HeldArguments held(agent, std::move(list));
    park_vm(agent, vm);
    JsResult<Value> answer = Value::undefined();
    if (constructor.is_function() && is_constructor(agent, constructor)) {
        answer = construct(agent, constructor, held.values(), constructor);
    } else {
        answer = fail(not_a_constructor(agent, constructor));
    }
    unpark_vm(agent, vm);
    held.release(false);
    KORVA_RETURN_IF_ERROR(answer);
    vm.result = *answer;
    return {};
}

JsError not_a_constructor(Agent& agent, Value value) {
    Value text = value_text_for_message(agent, value);
    ErrorHeapData record;
    record.kind = ExceptionType::TypeError;
    Value quoted = String::concat(agent, Value::small_string("'"), text);
    record.message =
        String::concat(agent, quoted, String::from_str(agent, "' is not a constructor."));
    return JsError{create_error(agent, record)};
}

JsError super_unavailable(Agent& agent) {
    return throw_exception_with_static_message(agent, ExceptionType::SyntaxError,
                                               "new.target or super is not available here");
}

JsResult<> get_new_target(Agent& agent, Vm& vm) {
    EnvironmentIndex env = get_this_environment(agent);
    if (env.kind != EnvironmentKind::Function) return fail(super_unavailable(agent));
    const FunctionEnvironmentRecord& record = function_record(agent, env.index);
    // A class element environment keeps its home object or its class where
    // the new target would be.
    if (is_class_element_environment(record) || record.new_target.is_empty()) {
        vm.result = Value::undefined();
    } else {
        vm.result = record.new_target;
    }
    return {};
}

}  // namespace

// super(...) out of the loop: the parent is the [[Prototype]] of the
// function whose this environment runs, constructed with that
// environment's new target while the Vm is parked.
JsResult<> evaluate_super(Agent& agent, Vm& vm, uint16_t count) {
    const EnvironmentIndex env = get_this_environment(agent);
    if (env.kind != EnvironmentKind::Function) return fail(super_unavailable(agent));
    const FunctionEnvironmentRecord& record = function_record(agent, env.index);
    if (is_class_element_environment(record) || !record.new_target.is_function())
        return fail(super_unavailable(agent));
    const Value new_target = record.new_target;
    std::optional<Value> parent = try_get_prototype_of(agent, record.function);
    if (!parent) panic("interpreter: the prototype of a script function needs script");
    std::vector<Value> list = take_call_arguments(agent, vm, count);
    vm.reference.reset();
    HeldArguments held(agent, std::move(list));
    RootScope scope(agent);
    ScopedValue target = ScopedValue::scope(agent, new_target);
    park_vm(agent, vm);
    JsResult<Value> answer = Value::undefined();
    if (parent->is_function() && is_constructor(agent, *parent)) {
        answer = construct(agent, *parent, held.values(), target.get(agent));
    } else {
        answer = fail(not_a_constructor(agent, *parent));
    }
    unpark_vm(agent, vm);
    held.release(true);
    KORVA_RETURN_IF_ERROR(answer);
    return bind_this_and_initialize_fields(agent, vm, *answer);
}

JsResult<> execute_call_instruction(Agent& agent, Vm& vm, ColdInstruction in) {
    switch (Instruction(in.opcode)) {
        case Instruction::EvaluateCall:
            return evaluate_call(agent, vm, in.a());
        case Instruction::PopReferenceAndEvaluateCall:
            if (vm.reference_stack.empty()) panic("Trying to pop from empty reference stack");
            vm.reference = vm.reference_stack.back();
            vm.reference_stack.pop_back();
            return evaluate_call(agent, vm, in.a());
        case Instruction::EvaluateCallOnThis:
            return evaluate_call_on_this(agent, vm, in.a());
        case Instruction::EvaluateNew:
            return evaluate_new(agent, vm, in.a());
        case Instruction::EvaluateSuper:
            return evaluate_super(agent, vm, in.a());
        case Instruction::GetNewTarget:
            return get_new_target(agent, vm);
        case Instruction::CreateUnmappedArgumentsObject:
            return create_unmapped_arguments_object(agent, vm);
        case Instruction::CreateMappedArgumentsObject:
            return create_mapped_arguments_object(agent, vm);
        case Instruction::ArgumentsOfForwardingCall:
            return arguments_of_forwarding_call(agent, vm, in.a(), in.b());
        default:
            panic("internal error: entered unreachable code: not a call instruction");
    }
}

}  // namespace korva
