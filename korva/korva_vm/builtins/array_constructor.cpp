// The Array constructor and its statics: Array.isArray, Array.from and
// Array.of.
#include <cmath>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/array_operations.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/function_construct.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/constructor_prototypes.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/object/key_sets.h"
#include "korva/korva_vm/object/iterator_protocol.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Raises the RangeError on the agent and hands back the JsError, which the callers below still
// have to wrap in fail() before returning it.
JsError invalid_array_length(Agent& agent) {
    return throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                               messages::kInvalidArrayLength);
}

// Writes `values` into the slots of a fresh array made with room for them.
void fill_fresh_array(Agent& agent, Value array, std::span<const Value> values) {
    // The span may be longer than `values`, since only missing room is treated as a broken
    // precondition. Each caller creates the array with a capacity equal to the number of values it
    // passes, so the panic marks a programming error and not a script error.
    std::span<Value> slots = Array::stored_elements(agent, array.heap_index());
    if (slots.size() < values.size()) panic("a fresh array without room for its elements");
    for (size_t i = 0; i < values.size(); ++i) slots[i] = values[i];
    charge_element_slots(agent, values.size());
}

// C counts as a constructor for Array.from and Array.of only when it is a
// function object whose IsConstructor is true (a Proxy never is).
bool counts_as_constructor(Agent& agent, Value c) {
    return c.is_function() && is_constructor(agent, c);
}

}  // namespace

// Resolves the prototype first, then picks one of three shapes by argument count: none gives an
// empty array, a single number gives a length, and anything else becomes the elements. Array(3)
// therefore has length 3 and no elements, while Array("3") has length 1 and holds the string.
JsResult<Value> array_constructor(Agent& agent, Value, std::span<Value> arguments,
                                  Value new_target) {
    // A plain call such as Array(3) arrives without a new target, and the running function then
    // stands in for it, so Array(3) and new Array(3) take the same path.
    const Value target =
        new_target.is_empty() || new_target.is_undefined() ? active_function(agent) : new_target;
    std::optional<Value> proto;
    // Only a read that runs script needs the arguments rooted.
    JsResult<std::optional<Value>> read = std::optional<Value>();
    // The quick attempt gives an empty optional when it cannot answer, and only then is the
    // general lookup made with the arguments rooted. Its result may itself be an error, so both
    // branches store into `read` and share one check.
    if (auto quick = try_get_prototype_from_constructor(agent, target, ProtoIntrinsic::Array)) {
        read = std::move(*quick);
    } else {
        with_rooted_arguments(agent, arguments, [&] {
            read = get_prototype_from_constructor(agent, target, ProtoIntrinsic::Array);
        });
    }
    KORVA_RETURN_IF_ERROR(read);
    proto = *read;
    // No prototype of its own: the default is the new target's realm's.
    if (!proto) {
        const uint32_t realm = get_function_realm(agent, target);
        // In the current realm `proto` stays empty and array_create is left to apply its own
        // default. Only a constructor from another realm needs that realm's Array.prototype named
        // explicitly.
        if (realm != current_realm(agent)) proto = realm_record(agent, realm).array_prototype;
    }
    if (arguments.empty()) return array_create(agent, 0, 0, proto);
    if (arguments.size() == 1) {
        const Value len = arguments[0];
        // The test is on the value's type, with no conversion, so a string or an object with a
        // numeric value is stored as the sole element.
        if (!len.is_number()) {
            JsResult<Value> a = array_create(agent, 1, 1, proto);
            if (!a) return a;
            fill_fresh_array(agent, *a, std::span<const Value>(&arguments[0], 1));
            return a;
        }
        const double d = Number::to_f64(agent, len);
        // The range test is written as a negated conjunction so that NaN, for which both
        // comparisons are false, is rejected too. 4294967295 passes, while 4294967296, -1 and 3.5
        // fail. Negative zero compares as >= 0 and becomes length 0. The range has to be settled
        // before the cast below, because converting an out-of-range double to uint32_t is
        // undefined.
        if (!(d >= 0 && d <= double(UINT32_MAX)) || std::trunc(d) != d)
            return fail(invalid_array_length(agent));
        const uint32_t n = uint32_t(d);
        // The holes are reserved at once up to the largest class but one;
        // a longer array starts with no storage, as after a length
        // assignment, and its storage grows as elements are written:
        // reserving 2^32 - 1 slots would take tens of gigabytes.
        return array_create(agent, n, n <= capacity(ElementArrayKey::E24) ? n : 0, proto);
    }
    // Here the count is the number of elements and not a requested length, so the limit is one
    // lower than the one for a single numeric argument. It also keeps the narrowing below exact.
    if (arguments.size() > UINT32_MAX - 1) return fail(invalid_array_length(agent));
    const uint32_t n = uint32_t(arguments.size());
    JsResult<Value> a = array_create(agent, n, n, proto);
    if (!a) return a;
    fill_fresh_array(agent, *a, arguments);
    return a;
}

JsResult<Value> array_is_array(Agent& agent, Value, std::span<Value> arguments, Value) {
    // The check itself can fail, as the language requires for a revoked Proxy, so its error is
    // passed on and not turned into false.
    JsResult<bool> answer = is_array(agent, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(answer);
    return Value::boolean(*answer);
}

// Builds an array from its arguments, a lone number included: Array.of(7) is [7], not seven holes.
// The direct path fills storage at once, and the general path goes through the receiver's
// constructor and defines each element as a property.
JsResult<Value> array_of(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    const uint64_t len = arguments.size();
    const Value realm_array =
        realm_record(agent, current_realm(agent)).constructors[uint8_t(ProtoIntrinsic::Array)];
    // When the receiver is this realm's own Array, calling it would only yield a plain array of
    // the same length, so the construct step is skipped. An Array from another realm has a
    // different handle and takes the general path.
    if (!counts_as_constructor(agent, this_value) || this_value.same_handle(realm_array)) {
        if (len > UINT32_MAX - 1) return fail(invalid_array_length(agent));
        JsResult<Value> a = array_create(agent, uint32_t(len), uint32_t(len));
        if (!a) return a;
        fill_fresh_array(agent, *a, arguments);
        return a;
    }
    // From here script can run inside the constructor or a property definition, so the arguments
    // are rooted and reread through `items`. Each later return goes through items.finish.
    RootScope scope(agent);
    const RootedArguments items(agent, arguments);
    // The constructor receives the number of elements as its one argument, not the elements: for
    // C.of(7, 8) it is called as new C(2).
    Value count = index_value(len);
    JsResult<Value> made = construct(agent, this_value, std::span<Value>(&count, 1), this_value);
    if (!made) return items.finish(made);
    const ScopedValue a = ScopedValue::scope(agent, *made);
    for (uint64_t k = 0; k < len; ++k) {
        if (auto defined = create_data_property_or_throw(agent, a.get(agent), index_key(k),
                                                         items.get(agent, size_t(k)));
            !defined)
            return items.finish(fail(defined.error()));
    }
    // A constructor other than Array may ignore the count or keep no length of its own, so the
    // length is written explicitly after the elements.
    if (auto set = set_length(agent, a.get(agent), len); !set)
        return items.finish(fail(set.error()));
    return items.finish(a.get(agent));
}

// Chooses between two sources: a value with an iterator method is drained step by step, and
// anything else is read as an array-like by index. Both loops pass each value through the optional
// mapper and define it on the result, but only the first has an iterator to close when a step
// fails.
JsResult<Value> array_from(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    const Value mapfn = argument(arguments, 1);
    const bool mapping = !mapfn.is_undefined();
    // The map function is checked before the source is touched, so a bad one throws without any
    // getter of the source having run.
    if (mapping && !is_callback_function(agent, mapfn))
        return fail(type_error(agent, messages::kMapFunctionArrayFromNot));
    RootScope scope(agent);
    const ScopedValue c = ScopedValue::scope(agent, this_value);
    const ScopedValue items = ScopedValue::scope(agent, argument(arguments, 0));
    const ScopedValue this_arg = ScopedValue::scope(agent, argument(arguments, 2));
    std::optional<PreparedCall> mapper;
    // The call is prepared once and reused for each element. `mapper` stays empty without a map
    // function, and the loops test it to decide whether to map.
    if (mapping) mapper.emplace(agent, mapfn);

    JsResult<std::optional<Value>> using_iterator =
        get_method_of_value(agent, items.get(agent), well_known_key(WellKnownSymbol::Iterator));
    KORVA_RETURN_IF_ERROR(using_iterator);
    if (*using_iterator) {
        const ScopedValue method = ScopedValue::scope(agent, **using_iterator);
        // The number of items is not known yet, so the constructor gets no arguments here, unlike
        // in the array-like branch. It also runs before the iterator is opened, so a throwing
        // constructor leaves nothing to close.
        JsResult<Value> made = counts_as_constructor(agent, c.get(agent))
                                   ? construct(agent, c.get(agent), {}, c.get(agent))
                                   : array_create(agent, 0, 0);
        if (!made) return made;
        const ScopedValue a = ScopedValue::scope(agent, *made);
        JsResult<IteratorAndNext> record =
            get_iterator_from_method(agent, items.get(agent), method.get(agent));
        KORVA_RETURN_IF_ERROR(record);
        const ScopedValue iterator = ScopedValue::scope(agent, record->iterator);
        // A missing next method is held as undefined, and the error for it is raised at the first
        // step inside the loop, not here.
        const ScopedValue next =
            ScopedValue::scope(agent, record->next_method.value_or(Value::undefined()));
        for (uint64_t k = 0;; ++k) {
            if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
            // Keeps the index within the integers a double represents exactly. The iterator has
            // not finished at this point, so it is closed along with the error.
            if (k >= uint64_t(kMaxSafeInteger)) {
                return fail(iterator_close_with_error(
                    agent, iterator.get(agent), type_error(agent, messages::kMaximumArraySize253)));
            }
            if (!record->next_method && next.get(agent).is_undefined())
                return fail(type_error(agent, messages::kNotFunction));
            JsResult<std::optional<Value>> value =
                iterator_step_value(agent, BuiltinIterator{iterator.get(agent), next.get(agent)});
            // An error from stepping comes from the iterator itself, so it is returned without
            // closing. Errors from the mapper or from defining an element do close it, because the
            // iterator could still have gone on.
            KORVA_RETURN_IF_ERROR(value);
            if (!*value) {
                // `k` counts the values stored so far: after three values the fourth step finds
                // the end with k == 3, which becomes the length.
                if (auto set = set_length(agent, a.get(agent), k); !set) return fail(set.error());
                return a.get(agent);
            }
            Value mapped = **value;
            if (mapper) {
                Value call_arguments[2] = {mapped, index_value(k)};
                JsResult<Value> called = mapper->call(agent, this_arg.get(agent), call_arguments);
                if (!called)
                    return fail(
                        iterator_close_with_error(agent, iterator.get(agent), called.error()));
                mapped = *called;
            }
            if (auto defined =
                    create_data_property_or_throw(agent, a.get(agent), index_key(k), mapped);
                !defined)
                return fail(iterator_close_with_error(agent, iterator.get(agent), defined.error()));
        }
    }

    JsResult<Value> converted = to_object(agent, items.get(agent));
    if (!converted) return converted;
    const ScopedValue array_like = ScopedValue::scope(agent, *converted);
    JsResult<int64_t> length = length_of_array_like(agent, *converted);
    KORVA_RETURN_IF_ERROR(length);
    // The length is read once, before the constructor and the mapper run, so a source that grows
    // or shrinks later does not change the number of steps.
    const uint64_t len = uint64_t(*length);
    JsResult<Value> made = Value::undefined();
    if (counts_as_constructor(agent, c.get(agent))) {
        Value count = index_value(len);
        made = construct(agent, c.get(agent), std::span<Value>(&count, 1), c.get(agent));
    } else if (len > UINT32_MAX) {
        return fail(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                        messages::kInvalidArrayLength2));
    } else {
        made = array_create(agent, uint32_t(len), uint32_t(len));
    }
    if (!made) return made;
    const ScopedValue a = ScopedValue::scope(agent, *made);
    for (uint64_t k = 0; k < len; ++k) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        // A plain read is used, not a presence test, so a gap becomes undefined: {length: 2, 1:
        // "x"} gives [undefined, "x"]. This read may run a getter, which is why the source and the
        // result are fetched from their roots each time.
        JsResult<Value> read = get(agent, array_like.get(agent), index_key(k));
        if (!read) return read;
        Value mapped = *read;
        if (mapper) {
            Value call_arguments[2] = {mapped, index_value(k)};
            JsResult<Value> called = mapper->call(agent, this_arg.get(agent), call_arguments);
            if (!called) return called;
            mapped = *called;
        }
        if (auto defined = create_data_property_or_throw(agent, a.get(agent), index_key(k), mapped);
            !defined)
            return fail(defined.error());
    }
    if (auto set = set_length(agent, a.get(agent), len); !set) return fail(set.error());
    return a.get(agent);
}

}  // namespace korva
