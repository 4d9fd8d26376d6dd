// The in and instanceof operators out of line.
#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/fundamental_objects.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_instanceof_memo.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/interpreter/vm_operators.h"
#include "korva/korva_vm/interpreter/vm_property_access.h"
#include "korva/korva_vm/object/constructor_prototypes.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/object/instance_of.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/own_property.h"
#include "korva/korva_vm/object/property_key_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/propagate/propagate.h"

namespace korva {

using bytecode::Instruction;

namespace {

// The operands of a binary operator: the left one from the stack, the
// right one from the result register.
std::pair<Value, Value> take_operands(Vm& vm) {
    if (vm.stack.empty()) panic("Trying to pop from empty stack");
    if (!vm.result) panic("Expected result value to not be empty");
    Value left = vm.stack.back();
    vm.stack.pop_back();
    Value right = *vm.result;
    vm.result.reset();
    return {left, right};
}

JsResult<> has_property_operator(Agent& agent, Vm& vm) {
    auto [key_value, object] = take_operands(vm);
    if (!object.is_object()) return fail(in_requires_object_error(agent, object));
    park_vm(agent, vm);
    JsResult<bool> answer = false;
    auto key = to_property_key(agent, key_value);
    if (key) {
        answer = has_property(agent, object, *key);
    } else {
        answer = fail(key.error());
    }
    unpark_vm(agent, vm);
    KORVA_RETURN_IF_ERROR(answer);
    vm.result = Value::boolean(*answer);
    return {};
}

JsResult<> instanceof_instruction(Agent& agent, Vm& vm) {
    auto [value, target] = take_operands(vm);
    park_vm(agent, vm);
    auto answer = instanceof_operator(agent, value, target);
    unpark_vm(agent, vm);
    KORVA_RETURN_IF_ERROR(answer);
    vm.result = Value::boolean(*answer);
    return {};
}

// Whether a method read for Symbol.hasInstance is the default one of
// Function.prototype (of any realm): calling it is OrdinaryHasInstance.
bool is_default_has_instance(const Agent& agent, Value method) {
    if (method.tag() != Tag::BuiltinFunction) return false;
    const auto& builtins = agent.heap.functions.builtin;
    const HeapIndex<BuiltinFunctionKind> index{method.heap_index()};
    return builtins.contains(index) &&
           builtins[index].behaviour == &function_prototype_has_instance;
}

// The prototype chain walk of OrdinaryHasInstance over objects that answer
// [[GetPrototypeOf]] without script, charging the poll as the full walk
// does; false when it meets a Proxy or the poll is due. `steps` is what it
// charged, and `ordinary` whether every object it passed was an ordinary
// object (whose prototype changes rewrite the lookup caches).
bool chain_contains_without_script(Agent& agent, Value object, Value prototype, bool& answer,
                                   uint32_t& steps, bool& ordinary) {
    steps = 0;
    ordinary = true;
    for (;;) {
        // The full walk polls when the countdown reaches 1.
        if (++steps >= agent.poll_countdown) return false;
        Value next;
        if (object.tag() == Tag::Object) {
            next = agent.heap
                       .shapes[agent.heap.objects[OrdinaryObjectIndex{object.heap_index()}].shape]
                       .prototype;
        } else {
            ordinary = false;
            std::optional<Value> found = try_get_prototype_of(agent, object);
            if (!found) return false;
            next = *found;
        }
        if (!next.is_object()) {
            answer = false;
            break;
        }
        if (next.same_handle(prototype)) {
            answer = true;
            break;
        }
        object = next;
    }
    agent.poll_countdown -= steps;
    return true;
}

// The backing object that keeps the named properties of a script,
// builtin or default-constructor function; 0 for other kinds and for a
// function that has none yet.
uint32_t function_backing_object(Agent& agent, Value function) {
    switch (function.tag()) {
        case Tag::ECMAScriptFunction:
            return agent.heap.functions
                .ecmascript[HeapIndex<ECMAScriptFunctionKind>{function.heap_index()}]
                .backing_object;
        case Tag::BuiltinFunction:
        case Tag::BuiltinConstructorFunction:
            return backing_object_field(agent, function);
        default:
            return 0;
    }
}

}  // namespace

VmBufferPools::FunctionKeyCaches& refresh_function_key_caches(Agent& agent) {
    VmBufferPools::FunctionKeyCaches& caches = vm_pools(agent).function_key_caches;
    caches.has_instance =
        agent.heap.lookup_caches.cache_for_key(agent, well_known_key(WellKnownSymbol::HasInstance));
    caches.prototype = agent.heap.lookup_caches.cache_for_key(agent, prototype_key(agent));
    // A collection may have freed the method and given its index to another.
    caches.default_has_instance = Value::empty();
    caches.fixed_has_instance_shape = 0;
    caches.epoch = agent.collection_epoch_to_take();
    return caches;
}

namespace {

// A function's "prototype" read from its backing object through the
// caches' memo, or the lookup cache on a memo miss.
[[gnu::always_inline]] inline bool backing_prototype(Agent& agent,
                                                     VmBufferPools::FunctionKeyCaches& caches,
                                                     uint32_t backing, Value& out) {
    return memo_read(agent, caches.prototype_memo, backing, out) ||
           cached_ordinary_read_noting(agent, backing, caches.prototype, caches.prototype_memo,
                                       out);
}

// Whether the Symbol.hasInstance that instanceof reads for a function whose
// backing object has the shape `shape` can change only with that object's
// shape: the caches' memo finds it on the shape's own prototype (or that
// function's backing object), a tree
// shape (its keys and prototype are fixed; a unique one changes in place),
// as a property that is neither writable nor configurable.
// The answer holds until a collection renumbers the shapes.
bool fixed_default_has_instance(Agent& agent, VmBufferPools::FunctionKeyCaches& caches,
                                uint32_t shape) {
    if (caches.fixed_has_instance_shape == shape) return true;
    const bytecode::PropertySiteMemo& way = caches.has_instance_memo;
    if (!memo_valid(agent, way) || way.kind != bytecode::SiteMemoKind::Holder ||
        memo_receiver_shape(way) != shape || ObjectShape::is_unique(agent.heap, shape))
        return false;
    // The holder is that prototype, or the backing object of a function
    // prototype (%Function.prototype% is one).
    const Value prototype = agent.heap.shapes[shape].prototype;
    const uint32_t holder = prototype.tag() == Tag::Object
                                ? prototype.heap_index()
                                : function_backing_object(agent, prototype);
    if (holder == 0 || holder != way.holder) return false;
    const OrdinaryObject* h = ordinary_record(agent, way.holder);
    if (!h || (h->shape & ~kNonExtensibleBit) != way.holder_shape) return false;
    const ObjectShapeRecord& s = agent.heap.shapes[way.holder_shape];
    if (way.slot >= s.key_count || is_empty_class(s.values_class)) return false;
    // A storage of default attributes keeps writable properties only.
    if (!agent.heap.elements.values(s.values_class).has_descriptors_bit(h->values)) return false;
    ElementsVector v{s.key_count, h->values, s.values_class, 1};
    std::optional<ElementDescriptor> d = agent.heap.elements.slot_descriptor(v, way.slot);
    if (!d || d->is_accessor() || d->writable() || d->configurable()) return false;
    caches.fixed_has_instance_shape = shape;
    return true;
}

// After instanceof answered `answer` for `value` and the function `target`
// (no bound one) with the backing object `backing`, from the caches'
// memos, in `steps` poll units over ordinary objects only: the answer is
// kept for the target and the value's shape when the method it read cannot
// change without a new shape of the backing object, and the memo of the
// target's "prototype" is of that shape.
void note_instanceof_memo(Agent& agent, VmBufferPools::FunctionKeyCaches& caches, Value value,
                          Value target, uint32_t backing, uint32_t steps, bool answer) {
    const OrdinaryObject* b = ordinary_record(agent, backing);
    if (!b) return;
    const uint32_t backing_shape = b->shape & ~kNonExtensibleBit;
    const bytecode::PropertySiteMemo& way = caches.prototype_memo;
    if (!memo_valid(agent, way) || way.kind != bytecode::SiteMemoKind::Own ||
        way.shape != backing_shape || !fixed_default_has_instance(agent, caches, backing_shape))
        return;
    Value prototype;
    if (!memo_read(agent, way, backing, prototype)) return;
    uint32_t shape = 0;
    if (value.tag() == Tag::Object) {
        const OrdinaryObject* o = ordinary_record(agent, value.heap_index());
        if (!o) return;
        shape = o->shape & ~kNonExtensibleBit;
    }
    auto& memos = vm_pools(agent).instanceof_memos;
    const size_t at = instanceof_memo_pair(target, shape);
    VmBufferPools::InstanceofMemo& first = memos[at];
    if (!first.target.bits_equal(target) || first.value_shape != shape) memos[at + 1] = first;
    first = {target, prototype, way, backing, shape, steps, answer};
}

}  // namespace

bool cached_function_prototype(Agent& agent, Value function, Value& out) {
    const uint32_t backing = function_backing_object(agent, function);
    return backing != 0 && backing_prototype(agent, function_key_caches(agent), backing, out);
}

bool instanceof_without_call(Agent& agent, Value value, Value target, bool& answer) {
    VmBufferPools::FunctionKeyCaches& caches = function_key_caches(agent);
    const bool bound = target.tag() == Tag::BoundFunction;
    // A bound function's default answer is its target's.
    for (uint32_t unwrapped = 0; target.tag() == Tag::BoundFunction; ++unwrapped) {
        const Value has_instance = well_known_key(WellKnownSymbol::HasInstance).value;
        Value method;
        if (unwrapped == 4 ||
            !cached_read_of_value(agent, target, has_instance, caches.has_instance, method) ||
            !is_default_has_instance(agent, method))
            return false;
        target =
            agent.heap.functions.bound[HeapIndex<BoundFunctionKind>{target.heap_index()}].target;
    }
    const uint32_t backing = function_backing_object(agent, target);
    if (backing == 0) return false;
    // The method is read again each time (a holder's writable slot may
    // change without a new shape); only the test of what it is is kept.
    Value method;
    if (!memo_read(agent, caches.has_instance_memo, backing, method) &&
        !cached_ordinary_read_noting(agent, backing, caches.has_instance, caches.has_instance_memo,
                                     method))
        return false;
    if (!method.bits_equal(caches.default_has_instance)) {
        if (!is_default_has_instance(agent, method)) return false;
        caches.default_has_instance = method;
    }
    const bool memoable = !bound && (value.tag() == Tag::Object || !value.is_object());
    if (!value.is_object()) {
        answer = false;
        if (memoable) note_instanceof_memo(agent, caches, value, target, backing, 0, false);
        return true;
    }
    Value prototype;
    if (!backing_prototype(agent, caches, backing, prototype) || !prototype.is_object())
        return false;
    uint32_t steps;
    bool ordinary;
    if (!chain_contains_without_script(agent, value, prototype, answer, steps, ordinary))
        return false;
    if (memoable && ordinary)
        note_instanceof_memo(agent, caches, value, target, backing, steps, answer);
    return true;
}

bool instanceof_of_operands_without_call(Agent& agent, Vm& vm) {
    bool holds;
    if (vm.stack.empty() || !vm.result) return false;
    if (!instanceof_from_memo(agent, vm.stack.back(), *vm.result, holds) &&
        !instanceof_without_call(agent, vm.stack.back(), *vm.result, holds))
        return false;
    vm.stack.pop_back();
    vm.result = Value::boolean(holds);
    return true;
}

bool is_property_operator(uint8_t op) {
    return op == uint8_t(Instruction::HasProperty) ||
           op == uint8_t(Instruction::InstanceofOperator);
}

JsResult<> execute_property_operator(Agent& agent, Vm& vm, ColdInstruction in) {
    switch (Instruction(in.opcode)) {
        case Instruction::HasProperty:
            return has_property_operator(agent, vm);
        case Instruction::InstanceofOperator:
            return instanceof_instruction(agent, vm);
        default:
            panic("internal error: entered unreachable code: not a property operator");
    }
}

}  // namespace korva
