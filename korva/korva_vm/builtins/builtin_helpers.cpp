// The shared builtin operations of builtin_helpers.h.
#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"

#include "korva/korva_vm/builtins/array_operations.h"
#include "korva/korva_vm/builtins/date_builtins.h"

#include "korva/korva_vm/builtins/fundamental_objects.h"
#include "korva/korva_vm/builtins/global_object.h"
#include "korva/korva_vm/builtins/map_objects.h"
#include "korva/korva_vm/builtins/math_builtins.h"
#include "korva/korva_vm/builtins/number_builtins.h"
#include "korva/korva_vm/builtins/regexp_objects.h"
#include "korva/korva_vm/builtins/string_builtins.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/function_construct.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/interpreter/vm_generators.h"
#include "korva/korva_vm/object/constructor_prototypes.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/iterator_protocol.h"
#include "korva/korva_vm/object/iterator_results.h"
#include "korva/korva_vm/object/key_sets.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/set_failure.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/symbol.h"
#include "korva/propagate/propagate.h"

namespace korva {

// Makes the error and returns it; control flow does not change until the caller returns it through
// fail().
JsError type_error(Agent& agent, std::string_view static_text) {
    return throw_exception_with_static_message(agent, ExceptionType::TypeError, static_text);
}

JsError range_error(Agent& agent, std::string_view static_text) {
    return throw_exception_with_static_message(agent, ExceptionType::RangeError, static_text);
}

// Takes the message path that set_or_throw also uses for text built on the spot, unlike the two
// helpers above with their static text.
JsError syntax_error(Agent& agent, std::string_view text) {
    return throw_exception_with_message(agent, ExceptionType::SyntaxError, text);
}

// Text for use inside messages. Symbols are handled first because converting one to a string is an
// error, and objects are named by their builtin tag instead of being converted. If a primitive
// cannot be converted, the error is dropped and the text is empty.
std::string display_text(Agent& agent, Value value) {
    if (value.is_symbol()) return text_for_message(agent, Symbol::descriptive_string(agent, value));
    if (value.is_object()) return "[object " + std::string(builtin_tag(agent, value)) + "]";
    JsResult<Value> text = primitive_to_string(agent, value);
    return text ? text_for_message(agent, *text) : std::string();
}

// Reads indices 0 .. length - 1 into a vector, in a quick pass and, if that stops early, a rooted
// pass from the same index. The length is fixed at the start, so elements a getter adds beyond it
// are not seen. The returned values are no longer rooted; the caller must root them before
// anything can collect.
JsResult<std::vector<Value>> create_list_from_array_like(Agent& agent, Value value) {
    if (!value.is_object()) return fail(type_error(agent, messages::kNotObject));
    RootScope scope(agent);
    const ScopedValue object = ScopedValue::scope(agent, value);
    int64_t length = 0;
    // An Array's length comes straight from its record; for other objects the lookup may run
    // script.
    if (value.tag() == Tag::Array) {
        length = Array::length(agent, value.heap_index());
    } else {
        JsResult<int64_t> measured = length_of_array_like(agent, value);
        KORVA_RETURN_IF_ERROR(measured);
        length = *measured;
    }
    // Checked before the reserve below, so an object claiming a huge length cannot make it
    // allocate that much.
    if (length > int64_t(kMaxCallArguments))
        return fail(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                        messages::kTooManyArgumentsFunctionCall));
    // Elements read without script (data properties and absent keys) need
    // no roots: nothing collects until the first read that may run script,
    // which then takes the list into a rooted one.
    std::vector<Value> quick;
    quick.reserve(size_t(length));
    const Value from = object.get(agent);
    int64_t i = 0;
    for (; i < length; ++i) {
        if (auto poll = charge_poll(agent, 1); !poll) return fail(poll.error());
        const TryGetResult read =
            Object::try_get(agent, from, PropertyKey{Value::integer(i)}, from);
        if (read.kind == TryGetResult::Kind::Value) {
            quick.push_back(read.value);
        } else if (read.kind == TryGetResult::Kind::Unset) {
            quick.push_back(Value::undefined());
        } else {
            // Neither a value nor an absent key: this element needs the full read. i stays on it,
            // so the second loop starts here.
            break;
        }
    }
    if (i == length) return quick;
    // For length 3 with a getter at index 1, the quick pass leaves element 0 in the list and i =
    // 1; the loop below reads index 1 through get and index 2 quickly again.
    const ScopedValueVec list = ScopedValueVec::from_vec(agent, std::move(quick));
    // The index that stopped the quick pass has already been charged there, so the first turn
    // skips the poll; later turns make it.
    for (bool polled = true; i < length; ++i, polled = false) {
        if (!polled)
            if (auto poll = charge_poll(agent, 1); !poll) {
                // The list is taken out of the roots on the error exits as well as on success.
                list.take(agent);
                return fail(poll.error());
            }
        const PropertyKey key{Value::integer(i)};
        // Fetched from the root each turn, since the previous read may have run script and
        // collected.
        const Value at = object.get(agent);
        const TryGetResult quick_read = Object::try_get(agent, at, key, at);
        Value element = Value::undefined();
        if (quick_read.kind == TryGetResult::Kind::Value) {
            element = quick_read.value;
        } else if (quick_read.kind != TryGetResult::Kind::Unset) {
            JsResult<Value> read = get(agent, at, key);
            if (!read) {
                list.take(agent);
                return fail(read.error());
            }
            element = *read;
        }
        // Pushed before the next poll or read, so the element is rooted by the time anything else
        // can collect.
        list.push(agent, element);
    }
    return list.take(agent);
}

// The object starts with the running realm's default prototype for `fallback`;
// set_prototype_from_constructor then applies what new_target asks for. That step may run script,
// so callers must use the value returned here.
JsResult<Value> ordinary_create_from_constructor(Agent& agent, Value new_target,
                                                 ProtoIntrinsic fallback) {
    const Value object = OrdinaryObject::value_of(create_empty_object(
        agent, default_prototype(realm_record(agent, current_realm(agent)), fallback)));
    return set_prototype_from_constructor(agent, object, new_target, fallback);
}

// The function of the running context, for builtins that need their own function object. A context
// without one is treated as corrupted state and panics, so this must not be called where no
// function is running.
Value active_function(Agent& agent) {
    const Value f = running_context(agent).function;
    if (f.is_empty() || f.is_undefined()) panic_corrupted();
    return f;
}

// The empty value means "not a wrapper" and is distinct from undefined. Callers can test the
// result for the type they want, as this_bigint_value does, without checking the tag first.
Value wrapped_primitive(const Agent& agent, Value value) {
    if (value.tag() != Tag::PrimitiveObject) return Value::empty();
    return agent.heap.exotics.primitive_objects[HeapIndex<PrimitiveObjectKind>{value.heap_index()}]
        .primitive;
}

// The primitive is stored in the record before the prototype is looked up, so from then on it is
// held by the wrapper and not just by this function's argument. The record's size is reported to
// the agent before it is pushed.
JsResult<Value> create_primitive_wrapper(Agent& agent, Value primitive, Value new_target,
                                         ProtoIntrinsic fallback) {
    PrimitiveObjectRecord record;
    record.primitive = primitive;
    record.realm = current_realm(agent);
    agent.add_allocated(kPrimitiveObjectRecordBytes);
    const Value object = Value::heap(Tag::PrimitiveObject,
                                     agent.heap.exotics.primitive_objects.push(record).one_based);
    return set_prototype_from_constructor(agent, object, new_target, fallback);
}

namespace {

// Pairs a builtin's native function with a fixed number. The numbers are written out and do not
// follow row positions: 21 is followed by 24 here, while 22 and 23 belong to the constructors
// below. A new row needs a number used in neither table and different from kNotAKnownBuiltin.
struct KnownBuiltinRow {
    BuiltinBehaviour behaviour;
    uint8_t id;
};
constexpr KnownBuiltinRow kKnownRegularBuiltins[] = {
    {math_abs_behaviour, 0},
    {math_ceil_behaviour, 1},
    {math_floor_behaviour, 2},
    {math_max_behaviour, 3},
    {math_min_behaviour, 4},
    {math_round_behaviour, 5},
    {math_sign_behaviour, 6},
    {math_sqrt_behaviour, 7},
    {math_trunc_behaviour, 8},
    {math_sin_behaviour, 9},
    {math_cos_behaviour, 10},
    {math_pow_behaviour, 11},
    {math_random_behaviour, 12},
    {date_now_behaviour, 13},
    {global_is_nan, 14},
    {global_is_finite, 15},
    {number_is_finite, 16},
    {number_is_integer, 17},
    {number_is_nan, 18},
    {number_is_safe_integer, 19},
    {function_prototype_call, 20},
    {object_prototype_has_own_property, 21},
    {number_prototype_to_fixed, 24},
    {string_prototype_repeat, 25},
    {function_prototype_apply, 26},
    {regexp_prototype_exec, 27},
    {regexp_prototype_test, 28},
    {string_prototype_replace, 29},
    {string_prototype_char_code_at, 30},
    {string_prototype_code_point_at, 31},
    {string_prototype_substring, 32},
    {string_prototype_concat, 33},
    {string_prototype_split, 34},
    {array_prototype_push, 36},
    {array_prototype_pop, 37},
    {array_is_array, 38},
    {map_prototype_get, 39},
    {map_prototype_has, 40},
    {map_prototype_set, 41},
    {set_prototype_has, 42},
    {set_prototype_add, 43},
};

// Kept apart because known_builtin_id matches these only when asked about a constructor.
constexpr KnownBuiltinRow kKnownConstructors[] = {
    {string_constructor, 22},
    {number_constructor, 23},
};

}  // namespace

// Finds the row by comparing function pointers in a linear scan. The flag picks the table, so
// string_constructor asked for as a regular builtin gives kNotAKnownBuiltin, not 22.
uint8_t known_builtin_id(bool constructor, BuiltinBehaviour behaviour) {
    if (constructor) {
        for (const KnownBuiltinRow& row : kKnownConstructors)
            if (row.behaviour == behaviour) return row.id;
        return kNotAKnownBuiltin;
    }
    for (const KnownBuiltinRow& row : kKnownRegularBuiltins)
        if (row.behaviour == behaviour) return row.id;
    return kNotAKnownBuiltin;
}

}  // namespace korva

#include "korva/korva_vm/object/internal_methods.h"
#include "korva/korva_vm/object/property_descriptor.h"
#include "korva/korva_vm/object/property_key_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"

namespace korva {

// Sets with the object as its own receiver. Two failures are kept apart: an error raised during
// the set is passed on as it is, while a set that was merely refused answers false and becomes a
// TypeError naming the key.
JsResult<> set_or_throw(Agent& agent, Value object, PropertyKey key, Value value) {
    JsResult<bool> done = Object::internal_set(agent, object, key, value, object);
    KORVA_RETURN_IF_ERROR(done);
    if (!*done)
        return fail(throw_exception_with_message(
            agent, ExceptionType::TypeError,
            "Could not set property '" + display_key(agent, key) + "'."));
    return {};
}

// The quick form covers values that convert directly; the rest take the full conversion, which for
// an object may run script. A caller holding other values across this call must root them.
JsResult<PropertyKey> property_key(Agent& agent, Value value) {
    if (auto quick = try_to_property_key(agent, value)) return *quick;
    return to_property_key(agent, value);
}

// `key` is both input and output: the full form may run script and collect, after which the
// caller's old key could be stale. Callers must go on with the updated key.
JsResult<PropertyDescriptor> definition_descriptor(Agent& agent, Value attributes,
                                                   PropertyKey& key) {
    // Plain attribute objects are read without rooting anything; the full
    // form runs only where a getter or a Proxy must be asked.
    if (auto quick = try_to_property_descriptor(agent, attributes)) return *quick;
    RootScope scope(agent);
    const ScopedValue key_root = ScopedValue::scope(agent, key.value);
    JsResult<PropertyDescriptor> descriptor = to_property_descriptor(agent, attributes);
    // Written back before the result is looked at, so the key is current even when the conversion
    // failed.
    key = PropertyKey{key_root.get(agent)};
    return descriptor;
}

Value key_value(Agent& agent, PropertyKey key) {
    return key.to_value(agent);
}

// Looks up the value's Symbol.iterator method, then leaves the call and the checks to
// get_iterator_from_method_for_builtin. The value is rooted because the lookup may run a getter; a
// missing method is a TypeError.
JsResult<BuiltinIterator> get_iterator_for_builtin(Agent& agent, Value value) {
    RootScope scope(agent);
    const ScopedValue subject = ScopedValue::scope(agent, value);
    JsResult<std::optional<Value>> method =
        get_method_of_value(agent, value, well_known_key(WellKnownSymbol::Iterator));
    KORVA_RETURN_IF_ERROR(method);
    if (!*method) return fail(type_error(agent, messages::kIteratorMethodCannotUndefined));
    return get_iterator_from_method_for_builtin(agent, subject.get(agent), **method);
}

// Calls `method` on the value and reads `next` from the result once. That function is stored in
// the record, so replacing the iterator's `next` later has no effect on the steps.
JsResult<BuiltinIterator> get_iterator_from_method_for_builtin(Agent& agent, Value value,
                                                               Value method) {
    RootScope scope(agent);
    JsResult<Value> iterator = call_value(agent, method, value, {});
    KORVA_RETURN_IF_ERROR(iterator);
    if (!iterator->is_object()) return fail(type_error(agent, messages::kIteratorNotObject));
    // Reading `next` may run a getter and collect, so the iterator is rooted across it and read
    // back for the record.
    const ScopedValue held = ScopedValue::scope(agent, *iterator);
    JsResult<Value> next = get(agent, *iterator, intrinsic_key(agent, "next"));
    KORVA_RETURN_IF_ERROR(next);
    // Tested here and not at the first step, so a record made by this function holds a function as
    // its `next`.
    if (!next->is_function()) return fail(type_error(agent, messages::kNotFunction));
    return BuiltinIterator{held.get(agent), *next};
}

// Uses the object itself as the iterator, with no Symbol.iterator lookup and no call. Whether the
// argument is an object is left to the caller; `next` is read once and must be a function, as
// above.
JsResult<BuiltinIterator> get_iterator_direct(Agent& agent, Value object) {
    RootScope scope(agent);
    const ScopedValue held = ScopedValue::scope(agent, object);
    JsResult<Value> next = get(agent, object, intrinsic_key(agent, "next"));
    KORVA_RETURN_IF_ERROR(next);
    if (!next->is_function()) return fail(type_error(agent, messages::kNotFunction));
    return BuiltinIterator{held.get(agent), *next};
}

// One step of an iteration: a value, an empty optional once the iterator is done, or an error. An
// element that is itself undefined comes back as a filled optional, so test the optional and not
// the value.
JsResult<std::optional<Value>> iterator_step_value(Agent& agent, BuiltinIterator record) {
    // A generator whose next is the running realm's intrinsic one resumes
    // directly: no call of next, no result object, no property reads.
    if (record.iterator.tag() == Tag::Generator && record.next.tag() == Tag::BuiltinFunction) {
        const BuiltinFunctionRecord& f =
            agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{record.next.heap_index()}];
        // All of these must hold for the shortcut to match an ordinary call. A script's own `next`
        // fails the behaviour test, and a generator method from another realm must run as that
        // realm's function.
        if (f.behaviour == generator_prototype_next && !f.constructor &&
            f.realm == current_realm(agent)) {
            // The shortcut still polls and consults the call guard; an error from either ends the
            // step before the generator is touched.
            if (auto poll = charge_poll(agent); !poll) return fail(poll.error());
            if (auto guard = call_guard(agent); !guard) return fail(guard.error());
            const GeneratorResumeResult r =
                generator_resume(agent, record.iterator.heap_index(), Value::undefined(), false);
            switch (r.kind) {
                case GeneratorResumeKind::Yielded:
                    return std::optional<Value>{r.value};
                case GeneratorResumeKind::Done:
                    return std::optional<Value>{};
                case GeneratorResumeKind::Throw:
                    return fail(JsError{r.value});
                // Here the generator hands over a result object instead of a bare value, so it is
                // unpacked with the same done and value reads as on the general path.
                case GeneratorResumeKind::ResultValue:
                    if (!r.value.is_object())
                        return fail(type_error(agent, messages::kIteratorResultNotObject));
                    return iterator_result_done_and_value(agent, r.value);
            }
        }
    }
    // The general path calls `next` without an argument and then reads the result's done and
    // value, any of which may run script.
    JsResult<Value> result = iterator_next(agent, record.iterator, record.next, std::nullopt);
    KORVA_RETURN_IF_ERROR(result);
    return iterator_result_done_and_value(agent, *result);
}

}  // namespace korva

#include "korva/korva_vm/heap/exotic_records.h"
#include "korva/korva_vm/object/type_conversion.h"

namespace korva {

// ToIndex: fractions are cut off first, so -0.5 becomes 0 and is accepted, while -1 is a
// RangeError.
JsResult<uint64_t> to_index_for_buffers(Agent& agent, Value value) {
    double n = 0;
    if (value.tag() == Tag::Integer) {
        n = double(value.signed_payload());
    } else {
        JsResult<double> converted = to_integer_or_infinity(agent, value);
        KORVA_RETURN_IF_ERROR(converted);
        n = *converted;
    }
    // The bound is 2^53 and excluded, so the largest index is 2^53 - 1 and the cast below is
    // exact. Infinity fails here as well.
    if (n < 0 || n >= 9007199254740992.0)
        return fail(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                        messages::kIndexOutRange));
    return uint64_t(n);
}

// Follows a chain of proxies to the final target. Being a loop, it uses no more native stack for a
// long chain than for a short one.
JsResult<bool> is_array(Agent& agent, Value value) {
    for (;;) {
        if (value.tag() == Tag::Array) return true;
        if (value.tag() != Tag::Proxy) return false;
        const ProxyRecord& proxy =
            agent.heap.exotics.proxies[HeapIndex<ProxyKind>{value.heap_index()}];
        // The state is checked before the target is read; a proxy that is no longer live gives a
        // TypeError, not false.
        if (proxy.state != ProxyState::Live)
            return fail(type_error(agent, messages::kCannotPerformIsArrayProxyThat));
        value = proxy.target;
    }
}

// Chooses the constructor for a derived object from object.constructor and its Symbol.species.
// Both reads may run script, so a caller that needs `object` afterwards must have rooted it.
JsResult<Value> species_constructor(Agent& agent, Value object, ProtoIntrinsic fallback) {
    JsResult<Value> c = get(agent, object, intrinsic_key(agent, "constructor"));
    if (!c) return c;
    // A lambda, so the realm's constructor is fetched only when needed and after the reads that
    // may have collected.
    auto default_constructor = [&] {
        return realm_record(agent, current_realm(agent)).constructors[uint8_t(fallback)];
    };
    // Only undefined selects the default here; a null constructor falls through to the TypeError.
    // For the species value below, null selects the default too.
    if (c->is_undefined()) return default_constructor();
    if (!c->is_object())
        return fail(type_error(agent, messages::kConstructorPropertyValueNotObject));
    JsResult<Value> s = get(agent, *c, well_known_key(WellKnownSymbol::Species));
    if (!s) return s;
    if (s->is_undefined_or_null()) return default_constructor();
    // Being callable is not enough: an arrow function as species is refused with the TypeError
    // below.
    if (s->is_function() && is_constructor(agent, *s)) return s;
    return fail(type_error(agent, messages::kSpeciesConstructorNotConstructor));
}

}  // namespace korva
