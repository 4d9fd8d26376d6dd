// The Object constructor and its statics.
#include <optional>
#include <vector>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/fundamental_objects.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/data_properties.h"
#include "korva/korva_vm/object/define_property.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/internal_methods.h"
#include "korva/korva_vm/object/iterator_protocol.h"
#include "korva/korva_vm/object/key_sets.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/own_keys.h"
#include "korva/korva_vm/object/property_descriptor.h"
#include "korva/korva_vm/object/property_key_conversion.h"
#include "korva/korva_vm/object/prototypes.h"
#include "korva/korva_vm/object/same_value.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Looked up through the running realm on each call, so objects made by these builtins get the
// prototype of the realm that is current at that moment.
Value object_prototype(Agent& agent) {
    return realm_record(agent, current_realm(agent)).object_prototype;
}

// Cannot report a script error: it returns a bare Value, so callers use the result without a
// check.
Value new_plain_object(Agent& agent) {
    return OrdinaryObject::value_of(create_empty_object(agent, object_prototype(agent)));
}

// Only builds the error. The caller still wraps it in fail() to leave a JsResult-returning
// function.
JsError not_an_object(Agent& agent, Value value) {
    return throw_exception_with_message(agent, ExceptionType::TypeError,
                                        display_text(agent, value) + " is not an object");
}

// Separate wording for the prototype arguments of Object.create and Object.setPrototypeOf, where
// null is accepted as well.
JsError not_an_object_or_null(Agent& agent, Value value) {
    return throw_exception_with_message(agent, ExceptionType::TypeError,
                                        display_text(agent, value) + " is not an object or null");
}

// Vector order becomes index order. The span only borrows the vector's storage, so the vector has
// to live until the array is built.
Value list_to_array(Agent& agent, const std::vector<Value>& values) {
    return create_array_from_list(agent, std::span<const Value>(values.data(), values.size()));
}

// Sealed asks only for non-configurable properties; Frozen also asks for data properties to be
// non-writable. The setter and the tester below share this enum and must agree on that meaning.
enum class IntegrityLevel : uint8_t { Sealed, Frozen };

// SetIntegrityLevel: false when [[PreventExtensions]] refuses.
JsResult<bool> set_integrity_level(Agent& agent, Value value, IntegrityLevel level) {
    RootScope scope(agent);
    // Rooted before the first internal method call, because on a Proxy that call runs trap code.
    // Later steps read the object back with object.get().
    const ScopedValue object = ScopedValue::scope(agent, value);
    JsResult<bool> prevented = Object::internal_prevent_extensions(agent, value);
    KORVA_RETURN_IF_ERROR(prevented);
    // Extensions are blocked before the keys are listed, so an ordinary object cannot gain a key
    // that the loop would miss. The refusal travels up as plain false; object_freeze and
    // object_seal turn it into a TypeError.
    if (!*prevented) return false;
    JsResult<std::vector<PropertyKey>> listed = own_property_keys(agent, object.get(agent));
    KORVA_RETURN_IF_ERROR(listed);
    const ScopedPropertyKeyVec keys = ScopedPropertyKeyVec::from_vec(agent, *listed);
    const size_t count = keys.len(agent);
    for (size_t i = 0; i < count; ++i) {
        const PropertyKey key = keys.get(agent, i);
        // A partial change: enumerable is marked absent, so the property keeps its current
        // setting. Sealing { x: 1 } sends only configurable = false, and x stays writable with its
        // value untouched.
        PropertyDescriptor change;
        change.has_enumerable = false;
        change.configurable = false;
        change.has_configurable = true;
        // Sealing sends the same change for every key. Freezing has to look at the property first,
        // to tell data from accessor.
        if (level == IntegrityLevel::Frozen) {
            JsResult<std::optional<PropertyDescriptor>> current =
                Object::internal_get_own_property(agent, object.get(agent), key);
            if (!current) {
                keys.take(agent);
                return fail(current.error());
            }
            // A listed key may be gone by now, for example when a proxy trap removed it. There is
            // nothing to freeze then, and a define would ask to add it.
            if (!*current) continue;
            // An accessor has no writable field; sending one would turn the change into a data
            // descriptor. For { get a() {}, b: 1 }, a gets configurable = false, while b gets
            // configurable = false and writable = 0.
            if (!(*current)->is_accessor()) change.writable = 0;
        }
        // The key is fetched from the rooted list again, since the lookup above can have run
        // script.
        if (auto defined =
                define_property_or_throw(agent, object.get(agent), keys.get(agent, i), change);
            !defined) {
            keys.take(agent);
            return fail(defined.error());
        }
    }
    keys.take(agent);
    return true;
}

// TestIntegrityLevel.
JsResult<bool> test_integrity_level(Agent& agent, Value value, IntegrityLevel level) {
    RootScope scope(agent);
    const ScopedValue object = ScopedValue::scope(agent, value);
    JsResult<bool> extensible = Object::internal_is_extensible(agent, value);
    KORVA_RETURN_IF_ERROR(extensible);
    // An extensible object is neither sealed nor frozen, whatever its properties are. A
    // non-extensible object without keys skips the loop and answers true.
    if (*extensible) return false;
    JsResult<std::vector<PropertyKey>> listed = own_property_keys(agent, object.get(agent));
    KORVA_RETURN_IF_ERROR(listed);
    const ScopedPropertyKeyVec keys = ScopedPropertyKeyVec::from_vec(agent, *listed);
    const size_t count = keys.len(agent);
    bool answer = true;
    // Stops at the first property that disproves the level, so a Proxy sees no further descriptor
    // lookups after that.
    for (size_t i = 0; i < count && answer; ++i) {
        JsResult<std::optional<PropertyDescriptor>> current =
            Object::internal_get_own_property(agent, object.get(agent), keys.get(agent, i));
        if (!current) {
            keys.take(agent);
            return fail(current.error());
        }
        if (!*current) continue;
        if ((*current)->configurable) answer = false;
        // Accessors are exempt from the writable test. A non-extensible object whose only property
        // is a non-configurable but writable x is therefore sealed and not frozen.
        if (level == IntegrityLevel::Frozen && (*current)->is_data() && (*current)->writable == 1)
            answer = false;
    }
    keys.take(agent);
    return answer;
}

// EnumerableOwnProperties of the key and value kinds: string keys (integer
// keys as text) whose own property is present and enumerable, or their
// values.
enum class EnumerableKind : uint8_t { Keys, Values };
// Expects a value that is already an object. The key list is fixed at the start, but each property
// is looked up only when its turn comes: a getter that deletes a later key drops it from the
// result, while keys added during the walk are not seen.
JsResult<std::vector<Value>> enumerable_own(Agent& agent, Value value, EnumerableKind kind) {
    RootScope scope(agent);
    const ScopedValue object = ScopedValue::scope(agent, value);
    JsResult<std::vector<PropertyKey>> listed = own_property_keys(agent, value);
    KORVA_RETURN_IF_ERROR(listed);
    const ScopedPropertyKeyVec keys = ScopedPropertyKeyVec::from_vec(agent, *listed);
    // Rooted because getters and proxy traps can run between one push and the next.
    const ScopedValueVec results = ScopedValueVec::from_vec(agent, {});
    const size_t count = keys.len(agent);
    // Common failure exit: both rooted lists are emptied before the error leaves. A new early
    // return inside the loop should go through it too.
    auto finish = [&](JsError error) -> JsResult<std::vector<Value>> {
        results.take(agent);
        keys.take(agent);
        return fail(error);
    };
    for (size_t i = 0; i < count; ++i) {
        const PropertyKey key = keys.get(agent, i);
        // Symbols are dropped before the lookup, so a proxy's descriptor trap does not run for
        // them.
        if (key.tag() == Tag::Symbol) continue;
        JsResult<std::optional<PropertyDescriptor>> current =
            Object::internal_get_own_property(agent, object.get(agent), key);
        if (!current) return finish(current.error());
        if (!*current || !(*current)->enumerable) continue;
        // The Keys kind does not read the value, so getters stay silent. With { get a() { throw 1;
        // } }, Keys yields "a" whereas Values fails with the thrown 1.
        if (kind == EnumerableKind::Keys) {
            results.push(agent, key_value(agent, keys.get(agent, i)));
            continue;
        }
        JsResult<Value> read = get(agent, object.get(agent), keys.get(agent, i));
        if (!read) return finish(read.error());
        results.push(agent, *read);
    }
    std::vector<Value> out = results.take(agent);
    keys.take(agent);
    return out;
}

// ToObject(value), then ToPropertyKey(key) and the object's own property.
JsResult<std::optional<PropertyDescriptor>> own_property_of(Agent& agent, Value value,
                                                            Value key_value) {
    // The object is converted before the key, so Object.hasOwn(null, k) fails before k's toString
    // can run. hasOwnProperty uses the opposite order, which is why it has a helper of its own.
    JsResult<Value> converted = to_object(agent, value);
    KORVA_RETURN_IF_ERROR(converted);
    RootScope scope(agent);
    const ScopedValue object = ScopedValue::scope(agent, *converted);
    JsResult<PropertyKey> key = property_key(agent, key_value);
    KORVA_RETURN_IF_ERROR(key);
    // An empty optional is a successful answer meaning that there is no such own property; it is
    // distinct from an error.
    return Object::internal_get_own_property(agent, object.get(agent), *key);
}

}  // namespace

// --- the constructor --------------------------------------------------------------

JsResult<Value> object_constructor(Agent& agent, Value, std::span<Value> arguments,
                                   Value new_target) {
    const Value value = argument(arguments, 0);
    // new_target is empty for a plain call and is the running function for new Object(x); both
    // continue below. Another new_target, as with a class extending Object, takes this branch, and
    // the argument is then ignored.
    if (!new_target.is_empty() && !new_target.same_handle(running_context(agent).function))
        return ordinary_create_from_constructor(agent, new_target, ProtoIntrinsic::Object);
    // Tested ahead of to_object, which throws for undefined and null.
    if (value.is_undefined_or_null()) return new_plain_object(agent);
    // An object comes back as itself, and a primitive gets a wrapper: Object(o) === o, while
    // Object(1) is a Number object.
    return to_object(agent, value);
}

// ObjectDefineProperties: every descriptor is read and converted before
// the first definition.
JsResult<Value> object_define_properties_of(Agent& agent, Value target, Value properties) {
    RootScope scope(agent);
    // The target is not checked here; both callers make sure that it is an object.
    const ScopedValue object = ScopedValue::scope(agent, target);
    JsResult<Value> converted = to_object(agent, properties);
    KORVA_RETURN_IF_ERROR(converted);
    const ScopedValue props = ScopedValue::scope(agent, *converted);
    JsResult<std::vector<PropertyKey>> listed = own_property_keys(agent, *converted);
    KORVA_RETURN_IF_ERROR(listed);
    const ScopedPropertyKeyVec keys = ScopedPropertyKeyVec::from_vec(agent, *listed);
    const size_t count = keys.len(agent);
    // Slot i belongs to key i. Keys that are missing or not enumerable still take an empty slot to
    // keep the two lists aligned: for keys a, b, c with b not enumerable, the slots are A, empty,
    // C.
    std::vector<std::optional<ScopedPropertyDescriptor>> descriptors;
    descriptors.reserve(count);
    auto finish = [&](JsError error) -> JsResult<Value> {
        keys.take(agent);
        return fail(error);
    };
    // This pass runs getters and validates descriptors without defining anything, so an error here
    // means no property has been defined on the target.
    for (size_t i = 0; i < count; ++i) {
        JsResult<std::optional<PropertyDescriptor>> own =
            Object::internal_get_own_property(agent, props.get(agent), keys.get(agent, i));
        if (!own) return finish(own.error());
        if (!*own || !(*own)->enumerable) {
            descriptors.emplace_back();
            continue;
        }
        JsResult<Value> descriptor_object = get(agent, props.get(agent), keys.get(agent, i));
        if (!descriptor_object) return finish(descriptor_object.error());
        JsResult<PropertyDescriptor> descriptor = to_property_descriptor(agent, *descriptor_object);
        if (!descriptor) return finish(descriptor.error());
        // Rooted because the values and accessors inside it must survive the script run for the
        // remaining keys.
        descriptors.emplace_back(ScopedPropertyDescriptor::scope(agent, *descriptor));
    }
    // Definitions are not rolled back. If the second of three is refused, the first stays and the
    // third is not tried.
    for (size_t i = 0; i < count; ++i) {
        if (!descriptors[i]) continue;
        if (auto defined = define_property_or_throw(agent, object.get(agent), keys.get(agent, i),
                                                    descriptors[i]->get_descriptor(agent));
            !defined)
            return finish(defined.error());
    }
    keys.take(agent);
    return object.get(agent);
}

// Copies with a read and a write instead of moving descriptors, so source getters and target
// setters run and an accessor arrives as a plain value. Symbol keys are copied too, as nothing
// filters them out.
JsResult<Value> object_assign(Agent& agent, Value, std::span<Value> arguments, Value) {
    JsResult<Value> converted = to_object(agent, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(converted);
    // Without sources the converted target is the whole result: Object.assign(5) is a Number
    // object.
    if (arguments.size() < 2) return *converted;
    RootScope scope(agent);
    const ScopedValue to = ScopedValue::scope(agent, *converted);
    // Sources go left to right, so later ones win: Object.assign({}, { a: 1 }, { a: 2 }) ends with
    // a = 2.
    for (size_t s = 1; s < arguments.size(); ++s) {
        // Skipped rather than converted, because to_object would throw and an absent source is
        // legal.
        if (arguments[s].is_undefined_or_null()) continue;
        JsResult<Value> source = to_object(agent, arguments[s]);
        KORVA_RETURN_IF_ERROR(source);
        const ScopedValue from = ScopedValue::scope(agent, *source);
        JsResult<std::vector<PropertyKey>> listed = own_property_keys(agent, *source);
        KORVA_RETURN_IF_ERROR(listed);
        const ScopedPropertyKeyVec keys = ScopedPropertyKeyVec::from_vec(agent, *listed);
        const size_t count = keys.len(agent);
        for (size_t i = 0; i < count; ++i) {
            JsResult<std::optional<PropertyDescriptor>> own =
                Object::internal_get_own_property(agent, from.get(agent), keys.get(agent, i));
            // The lambda gathers the lookup, read and write failures into one result, so the key
            // list is released in a single place. The empty return for a missing or non-enumerable
            // property counts as success.
            JsResult<> copied = [&]() -> JsResult<> {
                KORVA_RETURN_IF_ERROR(own);
                if (!*own || !(*own)->enumerable) return {};
                JsResult<Value> value = get(agent, from.get(agent), keys.get(agent, i));
                KORVA_RETURN_IF_ERROR(value);
                // A refused write, such as to a read-only property, ends the whole call with an
                // error. Whatever was copied before it remains on the target.
                return set_or_throw(agent, to.get(agent), keys.get(agent, i), *value);
            }();
            if (!copied) {
                keys.take(agent);
                return fail(copied.error());
            }
        }
        keys.take(agent);
    }
    return to.get(agent);
}

JsResult<Value> object_create(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value prototype = argument(arguments, 0);
    // Object.create() with no argument fails here: only an explicit null gives an object without a
    // prototype.
    if (!prototype.is_object() && !prototype.is_null())
        return fail(not_an_object_or_null(agent, prototype));
    const Value object = OrdinaryObject::value_of(create_empty_object(agent, prototype));
    const Value properties = argument(arguments, 1);
    // Only undefined means that no properties were given. Object.create(p, null) goes on to
    // to_object and throws a TypeError.
    if (properties.is_undefined()) return object;
    return object_define_properties_of(agent, object, properties);
}

JsResult<Value> object_define_properties(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value target = argument(arguments, 0);
    // A primitive target is rejected, not wrapped; definitions on a temporary wrapper would be
    // lost to the caller.
    if (!target.is_object()) return fail(not_an_object(agent, target));
    return object_define_properties_of(agent, target, argument(arguments, 1));
}

JsResult<Value> object_define_property(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value target = argument(arguments, 0);
    if (!target.is_object()) return fail(not_an_object(agent, target));
    RootScope scope(agent);
    const ScopedValue object = ScopedValue::scope(agent, target);
    // The attributes are rooted before the key conversion, which can run the key's toString. They
    // are read only after it, so a failing key hides errors in the attributes.
    const ScopedValue attributes = ScopedValue::scope(agent, argument(arguments, 2));
    JsResult<PropertyKey> key = property_key(agent, argument(arguments, 1));
    KORVA_RETURN_IF_ERROR(key);
    JsResult<PropertyDescriptor> descriptor =
        definition_descriptor(agent, attributes.get(agent), *key);
    KORVA_RETURN_IF_ERROR(descriptor);
    // A refused definition becomes an exception here, where Reflect.defineProperty would answer
    // false.
    if (auto defined = define_property_or_throw(agent, object.get(agent), *key, *descriptor);
        !defined)
        return fail(defined.error());
    return object.get(agent);
}

JsResult<Value> object_entries(Agent& agent, Value, std::span<Value> arguments, Value) {
    JsResult<Value> object = to_object(agent, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(object);
    // Each element is itself a two-element array, so this has its own helper instead of a third
    // EnumerableKind.
    JsResult<std::vector<Value>> entries = enumerable_own_entries(agent, *object);
    KORVA_RETURN_IF_ERROR(entries);
    return list_to_array(agent, *entries);
}

JsResult<Value> object_freeze(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value target = argument(arguments, 0);
    // Primitives have no properties that could change and are returned as they are.
    if (!target.is_object()) return target;
    RootScope scope(agent);
    const ScopedValue object = ScopedValue::scope(agent, target);
    JsResult<bool> done = set_integrity_level(agent, target, IntegrityLevel::Frozen);
    KORVA_RETURN_IF_ERROR(done);
    // Two kinds of failure are told apart: an exception has already left through the macro, while
    // false is a quiet refusal, for instance from a proxy's preventExtensions trap. Freezing is
    // shallow, so objects held in properties stay changeable.
    if (!*done) return fail(type_error(agent, messages::kCouldNotFreezeObject));
    return object.get(agent);
}

JsResult<Value> object_seal(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value target = argument(arguments, 0);
    if (!target.is_object()) return target;
    RootScope scope(agent);
    const ScopedValue object = ScopedValue::scope(agent, target);
    // After sealing, o.x = 2 still works on a writable x, but x can no longer be deleted and
    // nothing can be added.
    JsResult<bool> done = set_integrity_level(agent, target, IntegrityLevel::Sealed);
    KORVA_RETURN_IF_ERROR(done);
    if (!*done) return fail(type_error(agent, messages::kCouldNotSealObject));
    return object.get(agent);
}

JsResult<Value> object_is_frozen(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value target = argument(arguments, 0);
    // A primitive counts as frozen, which matches object_freeze handing it back unchanged.
    if (!target.is_object()) return Value::boolean(true);
    JsResult<bool> answer = test_integrity_level(agent, target, IntegrityLevel::Frozen);
    KORVA_RETURN_IF_ERROR(answer);
    return Value::boolean(*answer);
}

JsResult<Value> object_is_sealed(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value target = argument(arguments, 0);
    if (!target.is_object()) return Value::boolean(true);
    // The Sealed test is the Frozen test without its writable condition, so an object that passes
    // as frozen passes here too.
    JsResult<bool> answer = test_integrity_level(agent, target, IntegrityLevel::Sealed);
    KORVA_RETURN_IF_ERROR(answer);
    return Value::boolean(*answer);
}

JsResult<Value> object_is_extensible(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value target = argument(arguments, 0);
    // False for primitives, in line with their counting as sealed and frozen.
    if (!target.is_object()) return Value::boolean(false);
    JsResult<bool> answer = Object::internal_is_extensible(agent, target);
    KORVA_RETURN_IF_ERROR(answer);
    return Value::boolean(*answer);
}

JsResult<Value> object_prevent_extensions(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value target = argument(arguments, 0);
    if (!target.is_object()) return target;
    RootScope scope(agent);
    const ScopedValue object = ScopedValue::scope(agent, target);
    // Goes straight to the internal method with no walk over the properties, so existing ones can
    // still be changed or deleted.
    JsResult<bool> done = Object::internal_prevent_extensions(agent, target);
    KORVA_RETURN_IF_ERROR(done);
    if (!*done) return fail(type_error(agent, messages::kCouldNotPreventExtensions));
    return object.get(agent);
}

JsResult<Value> object_get_own_property_descriptor(Agent& agent, Value, std::span<Value> arguments,
                                                   Value) {
    JsResult<std::optional<PropertyDescriptor>> own =
        own_property_of(agent, argument(arguments, 0), argument(arguments, 1));
    KORVA_RETURN_IF_ERROR(own);
    // A missing property is not an error: the empty optional is passed on, and the script receives
    // undefined.
    return from_property_descriptor(agent, *own, object_prototype(agent));
}

JsResult<Value> object_get_own_property_descriptors(Agent& agent, Value, std::span<Value> arguments,
                                                    Value) {
    JsResult<Value> converted = to_object(agent, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(converted);
    RootScope scope(agent);
    const ScopedValue object = ScopedValue::scope(agent, *converted);
    JsResult<std::vector<PropertyKey>> listed = own_property_keys(agent, *converted);
    KORVA_RETURN_IF_ERROR(listed);
    // The keys are rooted before the result object is allocated on the following line. Nothing
    // filters them, so symbols and non-enumerable properties are described as well.
    const ScopedPropertyKeyVec keys = ScopedPropertyKeyVec::from_vec(agent, *listed);
    const ScopedValue result = ScopedValue::scope(agent, new_plain_object(agent));
    const size_t count = keys.len(agent);
    for (size_t i = 0; i < count; ++i) {
        JsResult<std::optional<PropertyDescriptor>> own =
            Object::internal_get_own_property(agent, object.get(agent), keys.get(agent, i));
        if (!own) {
            keys.take(agent);
            return fail(own.error());
        }
        // A key that is listed but no longer present is left out, not stored as undefined.
        if (!*own) continue;
        const Value descriptor = from_property_descriptor(agent, *own, object_prototype(agent));
        // The result is a new, extensible, ordinary object that script has not seen yet, so it has
        // no ground to refuse a property. A failure would be a broken engine invariant, hence the
        // panic instead of a script exception.
        if (auto made = create_data_property_or_throw(agent, result.get(agent), keys.get(agent, i),
                                                      descriptor);
            !made)
            panic("a new object refused a descriptor property");
    }
    keys.take(agent);
    return result.get(agent);
}

namespace {

// Names stands for every key that is not a symbol, integer keys included.
enum class KeyListKind : uint8_t { Names, Symbols };
// Enumerability plays no part and no property is looked up, so getters do not run.
// Object.getOwnPropertyNames(["x"]) gives "0" and "length".
JsResult<Value> own_key_list(Agent& agent, Value value, KeyListKind kind) {
    JsResult<Value> object = to_object(agent, value);
    KORVA_RETURN_IF_ERROR(object);
    JsResult<std::vector<PropertyKey>> keys = own_property_keys(agent, *object);
    KORVA_RETURN_IF_ERROR(keys);
    std::vector<Value> values;
    values.reserve(keys->size());
    for (PropertyKey key : *keys) {
        // Skips when being a symbol and wanting symbols disagree. For Names, a symbol compares
        // true with false and is skipped; an integer key compares false with false and is kept.
        if ((key.tag() == Tag::Symbol) != (kind == KeyListKind::Symbols)) continue;
        values.push_back(key_value(agent, key));
    }
    return list_to_array(agent, values);
}

}  // namespace

JsResult<Value> object_get_own_property_names(Agent& agent, Value, std::span<Value> arguments,
                                              Value) {
    return own_key_list(agent, argument(arguments, 0), KeyListKind::Names);
}

JsResult<Value> object_get_own_property_symbols(Agent& agent, Value, std::span<Value> arguments,
                                                Value) {
    return own_key_list(agent, argument(arguments, 0), KeyListKind::Symbols);
}

JsResult<Value> object_get_prototype_of(Agent& agent, Value, std::span<Value> arguments, Value) {
    // Primitives are converted instead of rejected, so Object.getPrototypeOf("a") is
    // String.prototype.
    JsResult<Value> object = to_object(agent, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(object);
    JsResult<std::optional<Value>> prototype = internal_get_prototype_of(agent, *object);
    KORVA_RETURN_IF_ERROR(prototype);
    // The end of the chain is an empty optional internally and null in script.
    return prototype->value_or(Value::null());
}

JsResult<Value> object_set_prototype_of(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value target = argument(arguments, 0);
    const Value prototype = argument(arguments, 1);
    // The order of the three checks decides the outcome: a null target fails first, then a bad
    // prototype, and only then is a primitive target returned. So setPrototypeOf(1, 5) throws,
    // while setPrototypeOf(1, null) returns 1.
    if (target.is_undefined_or_null())
        return fail(type_error(agent, messages::kArgumentCannotConvertedIntoObject));
    if (!prototype.is_object() && !prototype.is_null())
        return fail(not_an_object_or_null(agent, prototype));
    if (!target.is_object()) return target;
    RootScope scope(agent);
    const ScopedValue object = ScopedValue::scope(agent, target);
    JsResult<bool> done = internal_set_prototype_of(
        agent, target, prototype.is_null() ? std::nullopt : std::optional<Value>(prototype));
    KORVA_RETURN_IF_ERROR(done);
    // False is the answer when the object is not extensible or the new link would close a cycle.
    if (!*done) return fail(type_error(agent, messages::kCouldNotSetPrototype));
    return object.get(agent);
}

JsResult<Value> object_has_own(Agent& agent, Value, std::span<Value> arguments, Value) {
    JsResult<std::optional<PropertyDescriptor>> own =
        own_property_of(agent, argument(arguments, 0), argument(arguments, 1));
    KORVA_RETURN_IF_ERROR(own);
    // Only presence counts: a non-enumerable property gives true, an inherited one false.
    return Value::boolean(own->has_value());
}

JsResult<Value> object_is(Agent& agent, Value, std::span<Value> arguments, Value) {
    // Unlike ===, NaN equals itself here, and +0 differs from -0.
    return Value::boolean(same_value(agent, argument(arguments, 0), argument(arguments, 1)));
}

JsResult<Value> object_keys(Agent& agent, Value, std::span<Value> arguments, Value) {
    JsResult<Value> object = to_object(agent, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(object);
    // Works on wrappers too: Object.keys("ab") gives "0" and "1", but not the non-enumerable
    // length.
    JsResult<std::vector<Value>> keys = enumerable_own(agent, *object, EnumerableKind::Keys);
    KORVA_RETURN_IF_ERROR(keys);
    return list_to_array(agent, *keys);
}

JsResult<Value> object_values(Agent& agent, Value, std::span<Value> arguments, Value) {
    JsResult<Value> object = to_object(agent, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(object);
    // Reads each value through its getter, if there is one, in key order.
    JsResult<std::vector<Value>> values = enumerable_own(agent, *object, EnumerableKind::Values);
    KORVA_RETURN_IF_ERROR(values);
    return list_to_array(agent, *values);
}

JsResult<Value> object_from_entries(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value iterable = argument(arguments, 0);
    if (iterable.is_undefined_or_null())
        return fail(type_error(agent, messages::kArgumentCannotConvertedIntoObject));
    RootScope scope(agent);
    const ScopedValue object = ScopedValue::scope(agent, new_plain_object(agent));
    JsResult<BuiltinIterator> record = get_iterator_for_builtin(agent, iterable);
    KORVA_RETURN_IF_ERROR(record);
    const ScopedValue iterator = ScopedValue::scope(agent, record->iterator);
    const ScopedValue next = ScopedValue::scope(agent, record->next);
    const PropertyKey done_key = intrinsic_key(agent, "done");
    const PropertyKey value_key = intrinsic_key(agent, "value");
    for (;;) {
        // A scope per step drops that step's roots at its end; in the outer scope they would pile
        // up with the length of the iterable.
        RootScope step(agent);
        JsResult<Value> result =
            iterator_next(agent, iterator.get(agent), next.get(agent), std::nullopt);
        // Failures of next, or of reading done and value, return without closing the iterator,
        // since the iterator itself failed. From the entry check onwards the fault lies with the
        // entry, so the iterator is closed first.
        KORVA_RETURN_IF_ERROR(result);
        const ScopedValue result_root = ScopedValue::scope(agent, *result);
        JsResult<Value> done = get(agent, *result, done_key);
        KORVA_RETURN_IF_ERROR(done);
        if (to_boolean(agent, *done)) return object.get(agent);
        JsResult<Value> entry = get(agent, result_root.get(agent), value_key);
        KORVA_RETURN_IF_ERROR(entry);
        // Strings are refused even though they can be indexed: Object.fromEntries(["ab"]) throws a
        // TypeError.
        if (!entry->is_object())
            return fail(iterator_close_with_error(
                agent, iterator.get(agent),
                throw_exception_with_message(
                    agent, ExceptionType::TypeError,
                    "Invalid iterator next return value: " + display_text(agent, *entry))));
        const ScopedValue entry_root = ScopedValue::scope(agent, *entry);
        // The entry is read by index, not iterated, so { 0: "a", 1: 1 } serves as a pair.
        JsResult<Value> k = get(agent, *entry, PropertyKey{Value::integer(0)});
        if (!k) return fail(iterator_close_with_error(agent, iterator.get(agent), k.error()));
        const ScopedValue k_root = ScopedValue::scope(agent, *k);
        JsResult<Value> v = get(agent, entry_root.get(agent), PropertyKey{Value::integer(1)});
        if (!v) return fail(iterator_close_with_error(agent, iterator.get(agent), v.error()));
        const ScopedValue v_root = ScopedValue::scope(agent, *v);
        // Conversion waits until both parts are read, so a key's toString runs after the getter of
        // index 1.
        JsResult<PropertyKey> key = property_key(agent, k_root.get(agent));
        if (!key) return fail(iterator_close_with_error(agent, iterator.get(agent), key.error()));
        // Defines an own property instead of assigning, so inherited setters, including the one
        // for __proto__, do not run. A repeated key overwrites: [["a", 1], ["a", 2]] gives a = 2.
        if (auto made =
                create_data_property_or_throw(agent, object.get(agent), *key, v_root.get(agent));
            !made)
            return fail(iterator_close_with_error(agent, iterator.get(agent), made.error()));
    }
}

}  // namespace korva
