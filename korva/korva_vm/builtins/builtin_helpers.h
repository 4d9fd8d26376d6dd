#pragma once
// Small operations that many builtins share: argument reads, the display
// text of a primitive in messages, CreateListFromArrayLike with the call
// argument limit, OrdinaryCreateFromConstructor for ordinary objects, and
// the known-builtin id of a behaviour.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/realm/realm_record.h"
#include "korva/korva_vm/value/property_key.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// Argument `i`, or undefined past the end of the list.
inline Value argument(std::span<Value> arguments, size_t i) {
    return i < arguments.size() ? arguments[i] : Value::undefined();
}

// TypeError and RangeError with a fixed text; SyntaxError with a text that
// is copied (a pattern's compile error).
JsError type_error(Agent& agent, std::string_view static_text);
JsError range_error(Agent& agent, std::string_view static_text);
JsError syntax_error(Agent& agent, std::string_view text);

// The text a message shows for a value: ToString of a primitive other than
// a symbol, "Symbol(description)" for a symbol, "[object Tag]" for an
// object. Never runs script.
std::string display_text(Agent& agent, Value value);

// The largest argument list a call takes from an array-like.
inline constexpr uint32_t kMaxCallArguments = 65535;

// CreateListFromArrayLike: TypeError "Not an object" for a primitive,
// RangeError "Too many arguments in function call (only 65535 allowed)"
// past 65,535 elements (before any element is read), then Get of every
// index (one poll unit each).
JsResult<std::vector<Value>> create_list_from_array_like(Agent& agent, Value value);

// OrdinaryCreateFromConstructor for an ordinary object: a new object in
// `new_target`'s "prototype" (the constructor realm's default for
// `fallback` when that is not an object).
JsResult<Value> ordinary_create_from_constructor(Agent& agent, Value new_target,
                                                 ProtoIntrinsic fallback);

// The new target of a builtin constructor called without `new`: the
// running function.
Value active_function(Agent& agent);

// The primitive a wrapper object holds (Object(1), new Number(1)), or empty
// for any other value.
Value wrapped_primitive(const Agent& agent, Value value);

// A new wrapper object of `primitive` whose [[Prototype]] comes from
// `new_target` (the new target realm's `fallback` when it names no object).
JsResult<Value> create_primitive_wrapper(Agent& agent, Value primitive, Value new_target,
                                         ProtoIntrinsic fallback);

// The id of the builtins the engine recognises by identity (44: none);
// `constructor` selects the constructor kind.
inline constexpr uint8_t kNotAKnownBuiltin = 44;
uint8_t known_builtin_id(bool constructor, BuiltinBehaviour behaviour);

}  // namespace korva

namespace korva {

// Set(O, P, V, true): a refused [[Set]] is TypeError "Could not set
// property '<key>'.".
JsResult<> set_or_throw(Agent& agent, Value object, PropertyKey key, Value value);

// ToPropertyKey: primitives without running script, objects through
// ToPrimitive (the caller roots what it needs afterwards).
JsResult<PropertyKey> property_key(Agent& agent, Value value);

// The descriptor of a definition: TypeError "Property descriptor must be
// an object" for a primitive, else ToPropertyDescriptor, which may run
// script; `key` is kept rooted across it and read back.
JsResult<PropertyDescriptor> definition_descriptor(Agent& agent, Value attributes,
                                                   PropertyKey& key);

// The key as a script value (integer keys as decimal strings).
Value key_value(Agent& agent, PropertyKey key);

// GetIterator(value, sync) for builtins: TypeError "Iterator method cannot
// be undefined" without a Symbol.iterator method, "Iterator is not an
// object" for a non-object iterator, "not a function" for a next that is
// not callable. Answers the iterator and its next method.
struct BuiltinIterator {
    Value iterator;
    Value next;
};
JsResult<BuiltinIterator> get_iterator_for_builtin(Agent& agent, Value value);
// GetIteratorFromMethod: the same after the method was found (a set-like
// object's "keys", for one).
JsResult<BuiltinIterator> get_iterator_from_method_for_builtin(Agent& agent, Value value,
                                                               Value method);

// IteratorStepValue: calls next (TypeError "The iterator result was not an
// object" for a primitive result), then reads "done" and, when it is false,
// "value". None once the iterator is done. Never closes the iterator; the
// caller keeps the record rooted across the call.
JsResult<std::optional<Value>> iterator_step_value(Agent& agent, BuiltinIterator record);

// GetIteratorDirect: the object and its "next", read once; a next that is
// not a function object is TypeError "not a function".
JsResult<BuiltinIterator> get_iterator_direct(Agent& agent, Value object);

}  // namespace korva

namespace korva {

// SpeciesConstructor(O, default): the default constructor (the running
// realm's intrinsic for `fallback`) when O's "constructor" is undefined or
// its Symbol.species is undefined or null; TypeError "constructor property
// value is not an object" for a primitive "constructor", TypeError "species
// constructor is not a constructor" for a species that is no constructor
// (a Proxy included).
JsResult<Value> species_constructor(Agent& agent, Value object, ProtoIntrinsic fallback);

// ToIndex for buffers and their views: an Integer as it is, else
// ToIntegerOrInfinity(ToNumber(value)) (NaN and undefined give 0);
// RangeError "Index is out of range" below 0 or from 2^53 on.
JsResult<uint64_t> to_index_for_buffers(Agent& agent, Value value);

// IsArray: an Array, or a Proxy whose final target is one; a revoked Proxy
// on the way is TypeError "Cannot perform 'IsArray' on a proxy that has
// been revoked".
JsResult<bool> is_array(Agent& agent, Value value);

}  // namespace korva
