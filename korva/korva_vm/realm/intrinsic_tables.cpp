// The intrinsics of a realm: every prototype, constructor and namespace
// object, each built from its table with its properties in order.
#include <cmath>
#include <limits>
#include <string>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/array_buffer_objects.h"
#include "korva/korva_vm/builtins/array_operations.h"
#include "korva/korva_vm/builtins/data_view_constructor.h"
#include "korva/korva_vm/builtins/data_view_objects.h"
#include "korva/korva_vm/builtins/fundamental_objects.h"
#include "korva/korva_vm/builtins/global_eval.h"
#include "korva/korva_vm/builtins/global_object.h"
#include "korva/korva_vm/builtins/iterator_builtins.h"
#include "korva/korva_vm/builtins/json_object.h"
#include "korva/korva_vm/builtins/map_objects.h"
#include "korva/korva_vm/builtins/promise_builtins.h"
#include "korva/korva_vm/builtins/regexp_objects.h"
#include "korva/korva_vm/builtins/weak_objects.h"
#include "korva/korva_vm/builtins/string_builtins.h"
#include "korva/korva_vm/builtins/string_raw.h"
#include "korva/korva_vm/builtins/typed_array_builtins.h"
#include "korva/korva_vm/builtins/typed_array_methods.h"
#include "korva/korva_vm/builtins/date_builtins.h"
#include "korva/korva_vm/builtins/math_builtins.h"
#include "korva/korva_vm/builtins/number_builtins.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/interpreter/vm_generators.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/number.h"

namespace korva {

namespace {

using P = ProtoIntrinsic;
using R = RealmIntrinsic;
using W = WellKnownSymbol;

// --- behaviours written here ------------------------------------------------------

// %Function.prototype%: accepts anything and answers undefined.
JsResult<Value> function_prototype_behaviour(Agent&, Value, std::span<Value>, Value) {
    // Neither the this value nor the arguments are looked at, so a call cannot fail.
    // create_function_intrinsics puts this behaviour into the function record directly, because
    // that record has to exist before the backing objects of other functions.
    return Value::undefined();
}

// %ThrowTypeError%: the guard of the restricted "caller" and "arguments".
JsResult<Value> throw_type_error_behaviour(Agent& agent, Value, std::span<Value>, Value) {
    // Fails on every call, whatever it is given, so one function object can serve as getter and
    // setter of both "caller" and "arguments".
    return fail(throw_exception_with_message(agent, ExceptionType::TypeError,
                                             "'caller', 'callee', and 'arguments' properties may "
                                             "not be accessed on strict mode functions or the "
                                             "arguments objects for calls to them"));
}

// The [Symbol.iterator] of %Iterator.prototype% and the
// [Symbol.asyncIterator] of %AsyncIteratorPrototype%.
JsResult<Value> answer_this(Agent&, Value this_value, std::span<Value>, Value) {
    // This makes an iterator iterable: a for-of loop asks the iterator for its iterator and gets
    // the same object back. The two prototypes share this behaviour under different symbols.
    return this_value;
}

// --- the constructors' records -----------------------------------------------------

struct ConstructorRow {
    // An empty name doubles as the mark for a member without a constructor; Creation::constructor
    // panics on it instead of making a nameless function.
    std::string_view name;
    // Becomes the function's "length" as script reads it. It is not a limit on the arguments of a
    // call: Map has 0 here and still takes an iterable.
    uint8_t length;
};

// Name and "length" of the constructor of each ProtoIntrinsic that has one
// (an empty name: none).
constexpr ConstructorRow constructor_row(P member) {
    // This switch and the one in constructor_behaviour name the same members, so a new constructor
    // needs a case in both. Without a row here its creation panics; without a case there its calls
    // end in unsupported_builtin. create_errors also reads the "name" of each derived error
    // prototype from these rows.
    switch (member) {
        case P::AggregateError:
            return {"AggregateError", 2};
        case P::Array:
            return {"Array", 1};
        case P::ArrayBuffer:
            return {"ArrayBuffer", 1};
        case P::AsyncFunction:
            return {"AsyncFunction", 1};
        case P::AsyncGeneratorFunction:
            return {"AsyncGeneratorFunction", 1};
        case P::BigInt:
            return {"BigInt", 1};
        case P::BigInt64Array:
            // The element-type constructors all have length 3, for the source or buffer, the byte
            // offset and the element count.
            return {"BigInt64Array", 3};
        case P::BigUint64Array:
            return {"BigUint64Array", 3};
        case P::Boolean:
            return {"Boolean", 1};
        case P::DataView:
            return {"DataView", 1};
        case P::Date:
            // Seven parameters, from the year down to the milliseconds.
            return {"Date", 7};
        case P::Error:
            return {"Error", 1};
        case P::EvalError:
            return {"EvalError", 1};
        case P::FinalizationRegistry:
            return {"FinalizationRegistry", 1};
        case P::Float32Array:
            return {"Float32Array", 3};
        case P::Float64Array:
            return {"Float64Array", 3};
        case P::Function:
            return {"Function", 1};
        case P::GeneratorFunction:
            return {"GeneratorFunction", 1};
        case P::Int16Array:
            return {"Int16Array", 3};
        case P::Int32Array:
            return {"Int32Array", 3};
        case P::Int8Array:
            return {"Int8Array", 3};
        case P::Iterator:
            return {"Iterator", 0};
        case P::Map:
            return {"Map", 0};
        case P::Number:
            return {"Number", 1};
        case P::Object:
            return {"Object", 1};
        case P::Promise:
            return {"Promise", 1};
        case P::RangeError:
            return {"RangeError", 1};
        case P::ReferenceError:
            return {"ReferenceError", 1};
        case P::RegExp:
            return {"RegExp", 2};
        case P::Set:
            return {"Set", 0};
        case P::String:
            return {"String", 1};
        case P::Symbol:
            return {"Symbol", 0};
        case P::SyntaxError:
            return {"SyntaxError", 1};
        case P::TypeError:
            return {"TypeError", 1};
        case P::Uint16Array:
            return {"Uint16Array", 3};
        case P::Uint32Array:
            return {"Uint32Array", 3};
        case P::Uint8Array:
            return {"Uint8Array", 3};
        case P::Uint8ClampedArray:
            return {"Uint8ClampedArray", 3};
        case P::URIError:
            return {"URIError", 1};
        case P::WeakMap:
            return {"WeakMap", 0};
        case P::WeakRef:
            return {"WeakRef", 1};
        case P::WeakSet:
            return {"WeakSet", 0};
        default:
            // Members that have a prototype alone end here, such as ArrayIterator, MapIterator and
            // StringIterator.
            return {"", 0};
    }
}

// The behaviour of each constructor written so far.
BuiltinBehaviour constructor_behaviour(P member) {
    // Picks the native function that runs when script calls or constructs the member. It goes into
    // the function record as soon as the record is made, so a constructor has its behaviour even
    // before its builder has added any properties.
    switch (member) {
        case P::AggregateError:
            return aggregate_error_constructor;
        case P::Array:
            return array_constructor;
        case P::ArrayBuffer:
            return array_buffer_constructor;
        case P::AsyncFunction:
            return async_function_constructor;
        case P::AsyncGeneratorFunction:
            return async_generator_function_constructor;
        case P::BigInt:
            return bigint_constructor;
        case P::Boolean:
            return boolean_constructor;
        case P::DataView:
            return data_view_constructor;
        case P::Date:
            return date_constructor;
        case P::Error:
            return error_constructor;
        case P::FinalizationRegistry:
            return finalization_registry_constructor;
        case P::EvalError:
            return eval_error_constructor;
        case P::Function:
            return function_constructor;
        case P::GeneratorFunction:
            return generator_function_constructor;
        case P::Map:
            return map_constructor;
        case P::RegExp:
            return regexp_constructor;
        case P::Number:
            return number_constructor;
        case P::Object:
            return object_constructor;
        case P::Iterator:
            return iterator_constructor;
        case P::Promise:
            return promise_constructor;
        case P::RangeError:
            return range_error_constructor;
        case P::ReferenceError:
            return reference_error_constructor;
        case P::Set:
            return set_constructor;
        case P::String:
            return string_constructor;
        case P::Symbol:
            return symbol_constructor;
        case P::SyntaxError:
            return syntax_error_constructor;
        case P::TypeError:
            return type_error_constructor;
        case P::URIError:
            return uri_error_constructor;
        case P::WeakMap:
            return weak_map_constructor;
        case P::WeakRef:
            return weak_ref_constructor;
        case P::WeakSet:
            return weak_set_constructor;
        case P::Int8Array:
            return int8_array_constructor;
        case P::Uint8Array:
            return uint8_array_constructor;
        case P::Uint8ClampedArray:
            return uint8_clamped_array_constructor;
        case P::Int16Array:
            return int16_array_constructor;
        case P::Uint16Array:
            return uint16_array_constructor;
        case P::Int32Array:
            return int32_array_constructor;
        case P::Uint32Array:
            return uint32_array_constructor;
        case P::BigInt64Array:
            return big_int64_array_constructor;
        case P::BigUint64Array:
            return big_uint64_array_constructor;
        case P::Float32Array:
            return float32_array_constructor;
        case P::Float64Array:
            return float64_array_constructor;
        default:
            // Creation::constructor checks the name first, so a member that neither switch lists
            // panics before it gets here. The default takes effect for a member that has a name
            // row but no case in this switch.
            return unsupported_builtin;
    }
}

// The element types in creation order, with their element sizes.
struct ElementTypeRow {
    // Names both the prototype slot and the constructor of the kind, since one ProtoIntrinsic
    // value selects either.
    P member;
    // The width of one element in bytes, 1, 2, 4 or 8. Script sees it as BYTES_PER_ELEMENT on the
    // constructor and on its prototype.
    uint8_t size;
};
// create_typed_arrays walks this table twice, once for the prototypes and once for the
// constructors, so a kind left out of it would get neither its prototype nor its constructor's
// properties. The order of the rows is the order in which the objects are made.
constexpr ElementTypeRow kElementTypes[] = {
    {P::Int8Array, 1},      {P::Uint8Array, 1},   {P::Uint8ClampedArray, 1}, {P::Int16Array, 2},
    {P::Uint16Array, 2},    {P::Int32Array, 4},   {P::Uint32Array, 4},       {P::BigInt64Array, 8},
    {P::BigUint64Array, 8}, {P::Float32Array, 4}, {P::Float64Array, 8},
};

// The state of one realm's creation: short names for the builders and the
// realm's fields.
struct Creation {
    Agent& agent;
    // The realm is held as an index and not as a reference to its record. The helpers look the
    // record up on each use, so they do not depend on it staying in place while objects are
    // allocated.
    uint32_t realm;

    RealmRecord& record() { return realm_record(agent, realm); }
    PropertyKey key(std::string_view text) { return intrinsic_key(agent, text); }
    Value text(std::string_view t) { return String::from_str(agent, t); }
    // Reads the slot at the time of the call, so it is of use only after create_object_prototype
    // has stored the object. The same holds for function_prototype and create_function_intrinsics.
    Value object_prototype() { return record().object_prototype; }
    Value function_prototype() { return record().function_prototype; }
    // Hands out the slot itself, for reading and for assignment. A family that reads a prototype
    // has to run after the one that stores it, since nothing here checks for an empty slot.
    Value& prototype(P member) { return prototype_slot(record(), member); }
    // The enum value is the position in the array. An unfilled slot reads as empty, which
    // other_constructor uses to tell whether its record has been made.
    Value& intrinsic(R member) { return record().intrinsics[uint8_t(member)]; }

    // The size is the number of properties the caller goes on to add, so it has to be kept in step
    // with the chain that follows. For %Error.prototype% it is 4: constructor, message, name and
    // toString. For the methods of a with_methods list each row counts as one.
    OrdinaryObjectBuilder object(Value proto, uint32_t size) {
        return OrdinaryObjectBuilder(agent, realm, proto, size);
    }

    // A regular function without a backing object.
    Value function(std::string_view name, uint32_t length,
                   BuiltinBehaviour behaviour = unsupported_builtin) {
        // The prefix is empty for ordinary functions. Getters and setters need "get" or "set"
        // there, so create_iterator_prototypes calls create_builtin_function itself for its
        // accessor pair.
        return create_builtin_function(
            agent, behaviour, {.name = name, .length = length, .realm = realm, .prefix = {}});
    }

    // A constructor's function record, made on first use so that tables
    // built earlier can name it; its properties come with its creator.
    Value constructor_record(std::string_view name, uint32_t length,
                             BuiltinBehaviour behaviour = unsupported_builtin) {
        // The record is filled in by hand because it needs the constructor flag, which the
        // argument form used by function() above does not set. No backing object is attached; that
        // is the work of a BuiltinFunctionBuilder later on.
        BuiltinFunctionRecord r;
        r.behaviour = behaviour;
        r.realm = realm;
        r.constructor = true;
        r.name = text(name);
        r.length = length;
        return create_builtin_function(agent, r);
    }
    // Breaks a cycle: a prototype needs its constructor for "constructor", and the constructor
    // needs the prototype for "prototype". The first request makes the bare record and later ones
    // return the same value. Object shows it: create_object_prototype asks first and links the
    // bare record, and create_object_constructor later gets that same record and adds its
    // properties.
    Value constructor(P member) {
        Value& slot = record().constructors[uint8_t(member)];
        if (slot.is_empty()) {
            const ConstructorRow row = constructor_row(member);
            // Reached when a member without a row in constructor_row is asked for, for example an
            // iterator kind. Stopping here keeps a nameless constructor out of the realm.
            if (row.name.empty()) panic("an intrinsic constructor without a name");
            const Value c = constructor_record(row.name, row.length, constructor_behaviour(member));
            // Written through a fresh lookup and not through the reference taken above, because
            // making the record allocates and that reference need not be good any more. The return
            // below looks the slot up again for the same reason.
            record().constructors[uint8_t(member)] = c;
        }
        return record().constructors[uint8_t(member)];
    }
    // For constructors that live among the intrinsics and not in the constructors array:
    // %TypedArray% and Proxy. The name, length and behaviour count only on the call that finds the
    // slot empty; a later call with other arguments would still return the first record.
    Value other_constructor(R member, std::string_view name, uint32_t length,
                            BuiltinBehaviour behaviour = unsupported_builtin) {
        if (intrinsic(member).is_empty()) {
            const Value c = constructor_record(name, length, behaviour);
            intrinsic(member) = c;
        }
        return intrinsic(member);
    }

    // A constructor's builder with `capacity` properties after "length"
    // and "name".
    BuiltinFunctionBuilder builder(Value function, uint32_t capacity) {
        // The capacity leaves "length" and "name" out. A constructor with nothing but its
        // "prototype" link therefore passes 1, while Object passes 24. Like the size of object(),
        // it has to match the properties added afterwards.
        return BuiltinFunctionBuilder(agent, realm, function, capacity);
    }

    // An ordinary object made ahead of its contents.
    Value reserve(Value proto) {
        // Gives the object its identity before its properties are known, so that other objects can
        // point to it. %Function.prototype% uses it for its backing object, and the two generator
        // prototypes are made this way and filled later with build_into.
        return OrdinaryObject::value_of(create_empty_object(agent, proto));
    }

    // Makes the wrapper object around a primitive, as for %Boolean.prototype% around false and
    // %Number.prototype% around 0. The wrapper has no backing object yet; attach_backing_object
    // adds the one that holds its properties.
    Value primitive_object(Value primitive) {
        PrimitiveObjectRecord r;
        r.primitive = primitive;
        // The push does not go through a function that charges for the record, so its size is
        // added to the agent's count here.
        agent.add_allocated(kPrimitiveObjectRecordBytes);
        return Value::heap(Tag::PrimitiveObject,
                           agent.heap.exotics.primitive_objects.push(r).one_based);
    }
};

// Gives an intrinsic prototype's holder a shape of its own, as the
// prototype root map expects of every prototype whose root shape was made
// ahead of it.
void make_prototype_shape_unique(Agent& agent, uint32_t holder) {
    // A false answer ends the process: realm creation has no path that would collect garbage and
    // try again.
    if (!OrdinaryObject::make_shape_unique(agent, holder)) panic("Should perform GC here");
}

// Stores `backing` as the backing object of the exotic intrinsic `object`.
void attach_backing_object(Agent& agent, Value object, Value backing) {
    // Exotic objects keep their named properties in a separate ordinary object, linked by its heap
    // index. Wrappers and arrays are the two kinds handled here. A function has its link in
    // another record, so create_function_intrinsics sets that field itself for %ThrowTypeError%.
    const uint32_t index = backing.heap_index();
    switch (object.tag()) {
        case Tag::PrimitiveObject:
            agent.heap.exotics
                .primitive_objects[HeapIndex<PrimitiveObjectKind>{object.heap_index()}]
                .backing_object = index;
            break;
        case Tag::Array:
            agent.heap.arrays.backing_object(ArrayIndex{object.heap_index()}) = index;
            break;
        default:
            panic("a backing object attached to an object without one");
    }
    // It is the backing object that gets the shape of its own, because it holds the properties;
    // the wrapper or array in front of it is not passed on.
    make_prototype_shape_unique(agent, index);
}

// The realm's run of root shapes: for %Object.prototype%, %Array.prototype%,
// %Number.prototype% and %String.prototype%, in that order and adjacent, so
// that arrays and wrappers without backing objects find their shape by
// offset. The three exotic prototypes exist here without backing objects.
void push_intrinsic_shapes(Agent& agent, uint32_t realm) {
    RealmRecord& r = realm_record(agent, realm);
    // The positions are the layout that later lookups by offset rely on: 0 object, 1 array, 2
    // number, 3 string. If the first shape gets index 40, arrays without a backing object use 41,
    // number wrappers 42 and string wrappers 43. The four slots must be filled before this line
    // reads them.
    const Value prototypes[4] = {r.object_prototype, r.array_prototype, r.number_prototype,
                                 r.string_prototype};
    uint32_t first = 0;
    // No other shape may be pushed between two turns of this loop, or the offsets would point to
    // foreign shapes. The adjacency check in the body stops the process if that happens.
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t shape = ObjectShape::push(
            agent,
            ObjectShapeRecord{prototypes[i], 0, 1, ElementArrayKey::Empty, ElementArrayKey::Empty},
            0);
        // Shape indexes have to stay below 0x7FFFFFFF, that is 2147483647; reaching it is fatal.
        if (shape >= 0x7FFFFFFFu) panic("ObjectShape count overflowed");
        // The first turn sets the base and each later one must land exactly i places after it.
        // With a base of 40, the third push, where i is 2, has to answer 42.
        if (i == 0)
            first = shape;
        else if (shape != first + i)
            panic("the intrinsic root shapes are not adjacent");
    }
    // The record is looked up again instead of written through r, since the pushes in between have
    // allocated.
    realm_record(agent, realm).intrinsic_shapes = first;
    // %Object.prototype% was built with its properties before its root shape was pushed, so it is
    // separated here. The three exotic prototypes go through the same step later, when
    // attach_backing_object links their backing objects.
    make_prototype_shape_unique(agent, prototypes[0].heap_index());
}

// The position of a row matters. create_object_prototype stores the function of row i in
// global_functions[i], and create_number_and_bigint takes entries 3 and 4 as parseFloat and
// parseInt. A row inserted before those two would hand Number the wrong functions unless the
// numbers there change as well.
struct GlobalFunctionRow {
    std::string_view name;
    uint8_t length;
    BuiltinBehaviour behaviour;
};
// The global function records, in creation order; `RealmRecord::
// global_functions` holds them in this order.
constexpr GlobalFunctionRow kGlobalFunctions[kGlobalFunctionCount] = {
    {"eval", 1, global_eval},
    {"isFinite", 1, global_is_finite},
    {"isNaN", 1, global_is_nan},
    {"parseFloat", 1, global_parse_float},
    {"parseInt", 2, global_parse_int},
    {"decodeURI", 1, global_decode_uri},
    {"decodeURIComponent", 1, global_decode_uri_component},
    {"encodeURI", 1, global_encode_uri},
    {"encodeURIComponent", 1, global_encode_uri_component},
    {"escape", 1, global_escape},
    {"unescape", 1, global_unescape},
};

// --- the families ----------------------------------------------------------------

void create_object_prototype(Creation& c) {
    // Each global function is made once and kept in the realm record, so that whatever needs it
    // later can share the one function object. Number does so for two of them.
    for (uint32_t i = 0; i < kGlobalFunctionCount; ++i) {
        const Value f = c.function(kGlobalFunctions[i].name, kGlobalFunctions[i].length,
                                   kGlobalFunctions[i].behaviour);
        c.record().global_functions[i] = f;
    }

    // Made apart from the method lists so that one function object can go both into a realm slot
    // and onto the prototype. The slot still holds the original after script has replaced the
    // property. The same pattern is used further down for functions such as exec, sort and next.
    const Value to_string = c.function("toString", 0, object_prototype_to_string);
    c.intrinsic(R::ObjectPrototypeToString) = to_string;
    // Built over null, because this object ends the prototype chains. The 7 properties are
    // constructor, four methods, toString and valueOf; toString is placed on its own between two
    // lists to keep the order of the names.
    const Value object_prototype =
        c.object(Value::null(), 7)
            .with_constructor_property(c.constructor(P::Object))
            .with_methods({{"hasOwnProperty", 1, object_prototype_has_own_property},
                           {"isPrototypeOf", 1, object_prototype_is_prototype_of},
                           {"propertyIsEnumerable", 1, object_prototype_property_is_enumerable},
                           {"toLocaleString", 0, object_prototype_to_locale_string}})
            .with_data(c.key("toString"), to_string, IntrinsicAttributes::Method)
            .with_methods({{"valueOf", 0, object_prototype_value_of}})
            .build();
    // Has to be in the record before the exotic prototypes and shapes that follow, as
    // push_intrinsic_shapes reads it from there.
    c.record().object_prototype = object_prototype;

    // The exotic prototypes with root shapes of the realm's run; their
    // backing objects follow with their contents.
    // %Array.prototype% is an array of length 0 whose length is writable, so
    // that elements can be stored on it like on any other array.
    c.record().array_prototype = Array::value_of(Array::allocate(
        c.agent, ElementsVector{0, 1, ElementArrayKey::Empty, kArrayLengthWritable}, 0));
    // The wrapper holds 0 and has no methods yet. create_number_and_bigint attaches them;
    // create_string and create_array do the same for the string and array prototypes made here.
    c.record().number_prototype = c.primitive_object(Value::integer(0));
    c.record().string_prototype = c.primitive_object(c.text(""));
    // Comes last in this family, once all four prototype slots it reads are filled.
    push_intrinsic_shapes(c.agent, c.realm);
}

void create_object_constructor(Creation& c) {
    // The record was already made when %Object.prototype% asked for its constructor, so this call
    // returns it and the builder adds the contents. The capacity 24 is 20 methods, "prototype" and
    // 3 more methods.
    auto object = c.builder(c.constructor(P::Object), 24);
    object.with_methods({{"assign", 2, object_assign},
                         {"create", 2, object_create},
                         {"defineProperties", 2, object_define_properties},
                         {"defineProperty", 3, object_define_property},
                         {"entries", 1, object_entries},
                         {"freeze", 1, object_freeze},
                         {"fromEntries", 1, object_from_entries},
                         {"getOwnPropertyDescriptor", 2, object_get_own_property_descriptor},
                         {"getOwnPropertyDescriptors", 1, object_get_own_property_descriptors},
                         {"getOwnPropertyNames", 1, object_get_own_property_names},
                         {"getOwnPropertySymbols", 1, object_get_own_property_symbols},
                         {"getPrototypeOf", 1, object_get_prototype_of},
                         {"groupBy", 2, object_group_by},
                         {"hasOwn", 2, object_has_own},
                         {"is", 2, object_is},
                         {"isExtensible", 1, object_is_extensible},
                         {"isFrozen", 1, object_is_frozen},
                         {"isSealed", 1, object_is_sealed},
                         {"keys", 1, object_keys},
                         {"preventExtensions", 1, object_prevent_extensions}});
    // Placed between two method lists on purpose of order: string keys of an object are listed in
    // the order they were created, so script that lists the names of Object sees "prototype" after
    // "preventExtensions" and before "seal".
    object.with_prototype_property(c.object_prototype());
    object.with_methods({{"seal", 1, object_seal},
                         {"setPrototypeOf", 2, object_set_prototype_of},
                         {"values", 1, object_values}});
    // The steps above only collect properties in the builder; the constructor has them once this
    // call has run.
    object.build();
}

void create_function_intrinsics(Creation& c) {
    // %Function.prototype% first, so that every function made after it
    // inherits from it; its backing object exists from the start (so that
    // its own [[Prototype]] is %Object.prototype% at once) and its
    // properties follow %ThrowTypeError%.
    BuiltinFunctionRecord fp;
    // Filled in field by field because the backing object has to be linked when the record is
    // created, which the shorter c.function() does not allow.
    fp.behaviour = function_prototype_behaviour;
    fp.realm = c.realm;
    fp.name = c.text("");
    fp.length = 0;
    fp.backing_object = c.reserve(c.object_prototype()).heap_index();
    const Value function_prototype = create_builtin_function(c.agent, fp);
    // From here on c.function_prototype() gives a usable value, so the families that run later can
    // build objects over it. The thrower's backing object just below takes the local value
    // instead.
    c.record().function_prototype = function_prototype;

    // %ThrowTypeError%: "length" and "name" fixed, not extensible.
    const Value thrower = c.function("", 0, throw_type_error_behaviour);
    // The backing object is built as an ordinary object rather than through
    // BuiltinFunctionBuilder, so that "length" and "name" can take the Constant attributes: not
    // writable, not enumerable and not configurable. Both have to be added before extensions are
    // prevented, since no property can be added after that.
    const Value thrower_backing =
        c.object(function_prototype, 2)
            .with_data(c.key("length"), Value::integer(0), IntrinsicAttributes::Constant)
            .with_data(c.key("name"), c.text(""), IntrinsicAttributes::Constant)
            .build();
    // Two outcomes count as failure: an error from the call, and a successful call that answers
    // false. Neither is expected of an ordinary object that was just built, so both end the
    // process.
    if (auto sealed = Object::internal_prevent_extensions(c.agent, thrower_backing);
        !sealed || !*sealed)
        panic("%ThrowTypeError% could not be made non-extensible");
    // Sets the link in the function record directly, as attach_backing_object panics for a
    // function.
    c.agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{thrower.heap_index()}]
        .backing_object = thrower_backing.heap_index();
    c.intrinsic(R::ThrowTypeError) = thrower;

    // Now the object reserved at the start gets its contents. The 8 properties are caller,
    // arguments, apply, bind, call, constructor, toString and the Symbol.hasInstance method.
    auto prototype = c.builder(function_prototype, 8);
    // The default [[Prototype]] of a function's backing object is %Function.prototype%. For this
    // one function that would make the object its own prototype, so %Object.prototype% is named
    // explicitly.
    prototype.with_prototype(c.object_prototype());
    // The thrower is getter and setter at once, so reading and writing either property raises the
    // same TypeError. Functions inherit these accessors through the prototype chain.
    prototype.with_accessor(c.key("caller"), thrower, thrower);
    prototype.with_accessor(c.key("arguments"), thrower, thrower);
    prototype.with_methods({{"apply", 2, function_prototype_apply},
                            {"bind", 1, function_prototype_bind},
                            {"call", 1, function_prototype_call}});
    prototype.with_data(c.key("constructor"), c.constructor(P::Function),
                        IntrinsicAttributes::Method);
    prototype.with_methods({{"toString", 0, function_prototype_to_string}});
    // instanceof looks this method up on its right-hand operand. The Constant attributes stop
    // script from replacing or deleting it on the shared prototype.
    prototype.with_method(well_known_key(W::HasInstance), 1, function_prototype_has_instance,
                          IntrinsicAttributes::Constant);
    prototype.build();

    // Function differs from the other constructors in that its "prototype" is itself a function
    // object. Its record was first made when the "constructor" property above asked for it.
    auto function = c.builder(c.constructor(P::Function), 1);
    function.with_prototype_property(function_prototype);
    function.build();
}

// A constructor whose only own property after "length" and "name" is its
// "prototype" link.
void create_plain_constructor(Creation& c, P member,
                              Value function_prototype_override = Value::empty()) {
    // Reads the prototype from its slot, so the caller has to store it first; called too early,
    // this would link an empty value. The last parameter replaces the constructor's own
    // [[Prototype]], not its "prototype" property: the RangeError constructor inherits from Error
    // that way. Left empty, the builder's default stays.
    auto b = c.builder(c.constructor(member), 1);
    if (!function_prototype_override.is_empty()) b.with_prototype(function_prototype_override);
    b.with_prototype_property(c.prototype(member));
    b.build();
}

void create_boolean_and_symbol(Creation& c) {
    // The properties are collected on an ordinary object first; the wrapper that script sees as
    // %Boolean.prototype% is made afterwards and pointed at it. Its 3 properties are constructor,
    // toString and valueOf.
    const Value boolean_backing = c.object(c.object_prototype(), 3)
                                      .with_constructor_property(c.constructor(P::Boolean))
                                      .with_methods({{"toString", 0, boolean_prototype_to_string},
                                                     {"valueOf", 0, boolean_prototype_value_of}})
                                      .build();
    // %Boolean.prototype% is itself a Boolean object, around the value false. Unlike the number
    // and string prototypes it has no root shape in the realm's run, so it can be made here.
    const Value boolean_prototype = c.primitive_object(Value::boolean(false));
    attach_backing_object(c.agent, boolean_prototype, boolean_backing);
    // Stored before create_plain_constructor, which fetches the prototype from the realm for the
    // "prototype" link.
    c.record().boolean_prototype = boolean_prototype;
    create_plain_constructor(c, P::Boolean);

    // An ordinary object and not a wrapper, so the builder's result goes straight into the slot.
    // valueOf and the Symbol.toPrimitive method share one native behaviour; the latter is added on
    // its own because it is configurable but not writable.
    c.record().symbol_prototype =
        c.object(c.object_prototype(), 6)
            .with_constructor_property(c.constructor(P::Symbol))
            .with_getter(c.key("description"), symbol_prototype_description)
            .with_methods({{"toString", 0, symbol_prototype_to_string},
                           {"valueOf", 0, symbol_prototype_value_of}})
            .with_method(well_known_key(W::ToPrimitive), 1, symbol_prototype_value_of,
                         IntrinsicAttributes::Configurable)
            .with_to_string_tag("Symbol")
            .build();

    // The 16 properties are 13 well-known symbols, the methods "for" and "keyFor", and
    // "prototype".
    auto symbol = c.builder(c.constructor(P::Symbol), 16);
    // Forms the symbol value from the enum number used as a heap index. The order of
    // WellKnownSymbol therefore has to match the places of these symbols in the symbol heap, or
    // Symbol.iterator would name another symbol.
    auto constant = [&](std::string_view name, W s) {
        symbol.with_data(c.key(name), Value::heap(Tag::Symbol, uint32_t(s)),
                         IntrinsicAttributes::Constant);
    };
    constant("asyncIterator", W::AsyncIterator);
    // Methods and constants alternate so that the properties are created in alphabetical order,
    // here "for" between "asyncIterator" and "hasInstance".
    symbol.with_methods({{"for", 1, symbol_for}});
    constant("hasInstance", W::HasInstance);
    constant("isConcatSpreadable", W::IsConcatSpreadable);
    constant("iterator", W::Iterator);
    symbol.with_methods({{"keyFor", 1, symbol_key_for}});
    constant("match", W::Match);
    constant("matchAll", W::MatchAll);
    symbol.with_prototype_property(c.record().symbol_prototype);
    constant("replace", W::Replace);
    constant("search", W::Search);
    constant("species", W::Species);
    constant("split", W::Split);
    constant("toPrimitive", W::ToPrimitive);
    constant("toStringTag", W::ToStringTag);
    constant("unscopables", W::Unscopables);
    symbol.build();
}

void create_errors(Creation& c) {
    // Held in a local because it has two uses: it is the "constructor" of %Error.prototype%, and
    // the [[Prototype]] of every constructor made in the loop below.
    const Value error = c.constructor(P::Error);
    // C++ evaluates the right side of an assignment before the left, so the slot is looked up
    // after the object has been built, and no reference to it is held across the allocations. The
    // many assignments of this form below rest on the same rule.
    c.prototype(P::Error) =
        c.object(c.object_prototype(), 4)
            .with_constructor_property(error)
            .with_data(c.key("message"), c.text(""), IntrinsicAttributes::Method)
            .with_data(c.key("name"), c.text("Error"), IntrinsicAttributes::Method)
            .with_methods({{"toString", 0, error_prototype_to_string}})
            .build();
    // The slot of %Error.prototype% is filled by now. No override is given, so the Error
    // constructor keeps the default [[Prototype]], unlike the derived ones.
    create_plain_constructor(c, P::Error);
    // %Error.prototype% must be stored before this loop, because each derived prototype is built
    // over it. A RangeError thus finds its own "name" and "message" on %RangeError.prototype%, and
    // "toString" one step further on %Error.prototype%, which is why toString is not added again.
    for (P member : {P::EvalError, P::RangeError, P::ReferenceError, P::SyntaxError, P::TypeError,
                     P::URIError, P::AggregateError}) {
        const Value proto =
            c.object(c.prototype(P::Error), 3)
                .with_constructor_property(c.constructor(member))
                .with_data(c.key("message"), c.text(""), IntrinsicAttributes::Method)
                .with_data(c.key("name"), c.text(constructor_row(member).name),
                           IntrinsicAttributes::Method)
                .build();
        // Has to come before the next call, which reads this slot for the constructor's
        // "prototype" link.
        c.prototype(member) = proto;
        // Passing the Error constructor makes it the [[Prototype]] of the derived constructor, so
        // that statics set on Error are seen through RangeError and the others.
        create_plain_constructor(c, member, error);
    }
}

void create_number_and_bigint(Creation& c) {
    // The wrapper around 0 and its root shape have existed since create_object_prototype; only the
    // properties are added here, 7 in all: constructor and six methods.
    const Value number_backing =
        c.object(c.object_prototype(), 7)
            .with_constructor_property(c.constructor(P::Number))
            .with_methods({{"toExponential", 1, number_prototype_to_exponential},
                           {"toFixed", 1, number_prototype_to_fixed},
                           {"toLocaleString", 0, number_prototype_to_locale_string},
                           {"toPrecision", 1, number_prototype_to_precision},
                           {"toString", 1, number_prototype_to_string},
                           {"valueOf", 0, number_prototype_value_of}})
            .build();
    attach_backing_object(c.agent, c.record().number_prototype, number_backing);

    // The 15 properties are 8 constants, 4 test methods, parseFloat, parseInt and "prototype".
    auto number = c.builder(c.constructor(P::Number), 15);
    // Adds one numeric constant to the builder, so the order of the calls is the order of the
    // properties. The attributes make each one read-only for script.
    auto constant = [&](std::string_view name, double value) {
        number.with_data(c.key(name), Number::from_f64(c.agent, value),
                         IntrinsicAttributes::Constant);
    };
    // 2^53 - 1, the largest integer for which both it and its successor are exact doubles; 2^53 +
    // 1 already has no double of its own.
    constexpr double kMaxSafe = 9007199254740991.0;
    // 2 to the power of -52, about 2.22e-16, which is the distance from 1 to the next larger
    // double. ldexp gives it exactly, with no decimal literal to round.
    constant("EPSILON", std::ldexp(1.0, -52));
    number.with_methods({{"isFinite", 1, number_is_finite},
                         {"isInteger", 1, number_is_integer},
                         {"isNaN", 1, number_is_nan},
                         {"isSafeInteger", 1, number_is_safe_integer}});
    constant("MAX_SAFE_INTEGER", kMaxSafe);
    constant("MAX_VALUE", std::numeric_limits<double>::max());
    constant("MIN_SAFE_INTEGER", -kMaxSafe);
    // The smallest positive double of all, a subnormal of about 4.9e-324. numeric_limits::min()
    // would give the smallest normal double, about 2.2e-308, which is not what script expects of
    // MIN_VALUE.
    constant("MIN_VALUE", std::numeric_limits<double>::denorm_min());
    constant("NaN", std::numeric_limits<double>::quiet_NaN());
    constant("NEGATIVE_INFINITY", -std::numeric_limits<double>::infinity());
    // Entries 3 and 4 of kGlobalFunctions are parseFloat and parseInt. Taking the stored function
    // objects instead of making new ones lets Number.parseFloat and the global parseFloat compare
    // as the same function.
    number.with_data(c.key("parseFloat"), c.record().global_functions[3],
                     IntrinsicAttributes::Method);
    number.with_data(c.key("parseInt"), c.record().global_functions[4],
                     IntrinsicAttributes::Method);
    constant("POSITIVE_INFINITY", std::numeric_limits<double>::infinity());
    number.with_prototype_property(c.record().number_prototype);
    number.build();

    // %BigInt.prototype% is an ordinary object, not a wrapper around a value like its neighbours
    // for numbers and strings, so no backing object is attached. Its 5 properties are constructor,
    // three methods and the tag.
    c.record().bigint_prototype =
        c.object(c.object_prototype(), 5)
            .with_constructor_property(c.constructor(P::BigInt))
            .with_methods({{"toLocaleString", 0, bigint_prototype_to_locale_string},
                           {"toString", 0, bigint_prototype_to_string},
                           {"valueOf", 0, bigint_prototype_value_of}})
            .with_to_string_tag("BigInt")
            .build();
    // Three properties follow "length" and "name": the two wrapping methods and "prototype".
    auto bigint = c.builder(c.constructor(P::BigInt), 3);
    bigint.with_methods({{"asIntN", 2, bigint_as_int_n}, {"asUintN", 2, bigint_as_uint_n}});
    bigint.with_prototype_property(c.record().bigint_prototype);
    bigint.build();
}

void create_math_and_date(Creation& c) {
    // Math is a plain object without a constructor, so everything goes through the object builder.
    // The 45 properties are 8 constants, 35 methods in the first list, the tag and sumPrecise.
    auto math = c.object(c.object_prototype(), 45);
    // A local pair of name and double, so that the constants can share one loop and the same
    // attributes.
    struct Constant {
        std::string_view name;
        double value;
    };
    // The literals have enough digits to select the intended double for each constant; cutting
    // digits off could select a neighbour, which script could observe. The order of the list is
    // the order of the properties.
    for (const Constant& k :
         {Constant{"E", 2.718281828459045}, Constant{"LN10", 2.302585092994046},
          Constant{"LN2", 0.6931471805599453}, Constant{"LOG10E", 0.4342944819032518},
          Constant{"LOG2E", 1.4426950408889634}, Constant{"PI", 3.141592653589793},
          Constant{"SQRT1_2", 0.7071067811865476}, Constant{"SQRT2", 1.4142135623730951}})
        math.with_data(c.key(k.name), Number::from_f64(c.agent, k.value),
                       IntrinsicAttributes::Constant);
    math.with_methods({{"abs", 1, math_abs_behaviour},       {"acos", 1, math_acos_behaviour},
                       {"acosh", 1, math_acosh_behaviour},   {"asin", 1, math_asin_behaviour},
                       {"asinh", 1, math_asinh_behaviour},   {"atan", 1, math_atan_behaviour},
                       {"atanh", 1, math_atanh_behaviour},   {"atan2", 2, math_atan2_behaviour},
                       {"cbrt", 1, math_cbrt_behaviour},     {"ceil", 1, math_ceil_behaviour},
                       {"clz32", 1, math_clz32_behaviour},   {"cos", 1, math_cos_behaviour},
                       {"cosh", 1, math_cosh_behaviour},     {"exp", 1, math_exp_behaviour},
                       {"expm1", 1, math_expm1_behaviour},   {"floor", 1, math_floor_behaviour},
                       {"fround", 1, math_fround_behaviour}, {"hypot", 2, math_hypot_behaviour},
                       {"imul", 2, math_imul_behaviour},     {"log", 1, math_log_behaviour},
                       {"log1p", 1, math_log1p_behaviour},   {"log10", 1, math_log10_behaviour},
                       {"log2", 1, math_log2_behaviour},     {"max", 2, math_max_behaviour},
                       {"min", 2, math_min_behaviour},       {"pow", 2, math_pow_behaviour},
                       {"random", 0, math_random_behaviour}, {"round", 1, math_round_behaviour},
                       {"sign", 1, math_sign_behaviour},     {"sin", 1, math_sin_behaviour},
                       {"sinh", 1, math_sinh_behaviour},     {"sqrt", 1, math_sqrt_behaviour},
                       {"tan", 1, math_tan_behaviour},       {"tanh", 1, math_tanh_behaviour},
                       {"trunc", 1, math_trunc_behaviour}});
    math.with_to_string_tag("Math");
    math.with_methods({{"sumPrecise", 1, math_sum_precise_behaviour}});
    c.intrinsic(R::Math) = math.build();

    // Created on its own and kept in a realm slot as well as on the prototype, so the original
    // stays within reach after script has replaced the property.
    const Value to_utc_string = c.function("toUTCString", 0, date_prototype_to_utc_string);
    c.intrinsic(R::DatePrototypeToUtcString) = to_utc_string;
    // The 45 properties are constructor, 18 getters of date parts, 15 setters, 8 formatting
    // methods, toUTCString, valueOf and the Symbol.toPrimitive method. valueOf runs the behaviour
    // of getTime, since both answer the time value; they are still two function objects with their
    // own names. The lengths of the setters count their optional parameters, so setHours has 4 for
    // hours, minutes, seconds and milliseconds.
    c.prototype(P::Date) =
        c.object(c.object_prototype(), 45)
            .with_constructor_property(c.constructor(P::Date))
            .with_methods({{"getDate", 0, date_prototype_get_date},
                           {"getDay", 0, date_prototype_get_day},
                           {"getFullYear", 0, date_prototype_get_full_year},
                           {"getHours", 0, date_prototype_get_hours},
                           {"getMilliseconds", 0, date_prototype_get_milliseconds},
                           {"getMinutes", 0, date_prototype_get_minutes},
                           {"getMonth", 0, date_prototype_get_month},
                           {"getSeconds", 0, date_prototype_get_seconds},
                           {"getTime", 0, date_prototype_get_time},
                           {"getTimezoneOffset", 0, date_prototype_get_timezone_offset},
                           {"getUTCDate", 0, date_prototype_get_utc_date},
                           {"getUTCDay", 0, date_prototype_get_utc_day},
                           {"getUTCFullYear", 0, date_prototype_get_utc_full_year},
                           {"getUTCHours", 0, date_prototype_get_utc_hours},
                           {"getUTCMilliseconds", 0, date_prototype_get_utc_milliseconds},
                           {"getUTCMinutes", 0, date_prototype_get_utc_minutes},
                           {"getUTCMonth", 0, date_prototype_get_utc_month},
                           {"getUTCSeconds", 0, date_prototype_get_utc_seconds},
                           {"setDate", 1, date_prototype_set_date},
                           {"setFullYear", 3, date_prototype_set_full_year},
                           {"setHours", 4, date_prototype_set_hours},
                           {"setMilliseconds", 1, date_prototype_set_milliseconds},
                           {"setMinutes", 3, date_prototype_set_minutes},
                           {"setMonth", 2, date_prototype_set_month},
                           {"setSeconds", 2, date_prototype_set_seconds},
                           {"setTime", 1, date_prototype_set_time},
                           {"setUTCDate", 1, date_prototype_set_utc_date},
                           {"setUTCFullYear", 3, date_prototype_set_utc_full_year},
                           {"setUTCHours", 4, date_prototype_set_utc_hours},
                           {"setUTCMilliseconds", 1, date_prototype_set_utc_milliseconds},
                           {"setUTCMinutes", 3, date_prototype_set_utc_minutes},
                           {"setUTCMonth", 2, date_prototype_set_utc_month},
                           {"setUTCSeconds", 2, date_prototype_set_utc_seconds},
                           {"toDateString", 0, date_prototype_to_date_string},
                           {"toISOString", 0, date_prototype_to_iso_string},
                           {"toJSON", 1, date_prototype_to_json},
                           {"toLocaleDateString", 0, date_prototype_to_locale_date_string},
                           {"toLocaleString", 0, date_prototype_to_locale_string},
                           {"toLocaleTimeString", 0, date_prototype_to_locale_time_string},
                           {"toString", 0, date_prototype_to_string},
                           {"toTimeString", 0, date_prototype_to_time_string}})
            .with_data(c.key("toUTCString"), to_utc_string, IntrinsicAttributes::Method)
            .with_methods({{"valueOf", 0, date_prototype_get_time}})
            .with_method(well_known_key(W::ToPrimitive), 1, date_prototype_to_primitive,
                         IntrinsicAttributes::Configurable)
            .build();

    // The 4 properties are now, parse, prototype and UTC. UTC takes the same seven parts as the
    // constructor, hence its length of 7.
    auto date = c.builder(c.constructor(P::Date), 4);
    date.with_methods({{"now", 0, date_now_behaviour}, {"parse", 1, date_parse}});
    date.with_prototype_property(c.prototype(P::Date));
    date.with_methods({{"UTC", 7, date_utc}});
    date.build();
}

void create_string(Creation& c) {
    // The 52 properties are 5 methods, constructor, 26 methods, trimEnd and trimStart, valueOf,
    // the Symbol.iterator method, 14 methods from substr to sup, and the two trim aliases at the
    // end.
    auto proto = c.object(c.object_prototype(), 52);
    proto.with_methods({{"at", 1, string_prototype_at},
                        {"charAt", 1, string_prototype_char_at},
                        {"charCodeAt", 1, string_prototype_char_code_at},
                        {"codePointAt", 1, string_prototype_code_point_at},
                        {"concat", 1, string_prototype_concat}});
    proto.with_constructor_property(c.constructor(P::String));
    // toLocaleLowerCase and toLocaleUpperCase are given the behaviours of toLowerCase and
    // toUpperCase, so the locale makes no difference to their results.
    proto.with_methods({{"endsWith", 1, string_prototype_ends_with},
                        {"includes", 1, string_prototype_includes},
                        {"indexOf", 1, string_prototype_index_of},
                        {"isWellFormed", 0, string_prototype_is_well_formed},
                        {"lastIndexOf", 1, string_prototype_last_index_of},
                        {"localeCompare", 1, string_prototype_locale_compare},
                        {"match", 1, string_prototype_match},
                        {"matchAll", 1, string_prototype_match_all},
                        {"normalize", 0, string_prototype_normalize},
                        {"padEnd", 1, string_prototype_pad_end},
                        {"padStart", 1, string_prototype_pad_start},
                        {"repeat", 1, string_prototype_repeat},
                        {"replace", 2, string_prototype_replace},
                        {"replaceAll", 2, string_prototype_replace_all},
                        {"search", 1, string_prototype_search},
                        {"slice", 2, string_prototype_slice},
                        {"split", 2, string_prototype_split},
                        {"startsWith", 1, string_prototype_starts_with},
                        {"substring", 2, string_prototype_substring},
                        {"toLocaleLowerCase", 0, string_prototype_to_lower_case},
                        {"toLocaleUpperCase", 0, string_prototype_to_upper_case},
                        {"toLowerCase", 0, string_prototype_to_lower_case},
                        {"toString", 0, string_prototype_to_string},
                        {"toUpperCase", 0, string_prototype_to_upper_case},
                        {"toWellFormed", 0, string_prototype_to_well_formed},
                        {"trim", 0, string_prototype_trim}});
    // The two functions are made once because each has two keys: trimRight is the trimEnd object
    // and trimLeft is the trimStart object. Under either key the function therefore reports the
    // name "trimEnd" or "trimStart".
    const Value trim_end = c.function("trimEnd", 0, string_prototype_trim_end);
    const Value trim_start = c.function("trimStart", 0, string_prototype_trim_start);
    c.intrinsic(R::StringPrototypeTrimEnd) = trim_end;
    c.intrinsic(R::StringPrototypeTrimStart) = trim_start;
    proto.with_data(c.key("trimEnd"), trim_end, IntrinsicAttributes::Method);
    proto.with_data(c.key("trimStart"), trim_start, IntrinsicAttributes::Method);
    // valueOf has the behaviour of toString, as both answer the string behind the this value.
    proto.with_methods({{"valueOf", 0, string_prototype_to_string}});
    proto.with_method(well_known_key(W::Iterator), 0, string_prototype_iterator);
    proto.with_methods({{"substr", 2, string_prototype_substr},
                        {"anchor", 1, string_prototype_anchor},
                        {"big", 0, string_prototype_big},
                        {"blink", 0, string_prototype_blink},
                        {"bold", 0, string_prototype_bold},
                        {"fixed", 0, string_prototype_fixed},
                        {"fontcolor", 1, string_prototype_fontcolor},
                        {"fontsize", 1, string_prototype_fontsize},
                        {"italics", 0, string_prototype_italics},
                        {"link", 1, string_prototype_link},
                        {"small", 0, string_prototype_small},
                        {"strike", 0, string_prototype_strike},
                        {"sub", 0, string_prototype_sub},
                        {"sup", 0, string_prototype_sup}});
    // The same objects again under their older names. with_data is used because with_methods would
    // make new functions, and script comparing trimLeft with trimStart would then find them
    // different.
    proto.with_data(c.key("trimLeft"), trim_start, IntrinsicAttributes::Method);
    proto.with_data(c.key("trimRight"), trim_end, IntrinsicAttributes::Method);
    // The string wrapper was made in create_object_prototype together with its root shape; here it
    // gets its properties, all at once and after the last one has been collected.
    attach_backing_object(c.agent, c.record().string_prototype, proto.build());

    // The 4 properties are fromCharCode, fromCodePoint, prototype and raw.
    auto string = c.builder(c.constructor(P::String), 4);
    string.with_methods(
        {{"fromCharCode", 1, string_from_char_code}, {"fromCodePoint", 1, string_from_code_point}});
    string.with_prototype_property(c.record().string_prototype);
    string.with_methods({{"raw", 1, string_raw}});
    string.build();
}

// %Iterator.prototype% and %AsyncIteratorPrototype%.
void create_iterator_prototypes(Creation& c) {
    // The 8 properties are the Symbol.iterator method, six helper methods and the tag. The tag is
    // an accessor pair here, where other prototypes have a plain value, so an assignment to it on
    // an iterator runs the setter. The prefix arguments make the two functions read as "get
    // [Symbol.toStringTag]" and "set [Symbol.toStringTag]". The Iterator constructor gets its own
    // properties at the very end, in create_proxy_and_iterator.
    c.prototype(P::Iterator) =
        c.object(c.object_prototype(), 8)
            .with_method(well_known_key(W::Iterator), 0, answer_this)
            .with_methods({{"every", 1, iterator_prototype_every},
                           {"find", 1, iterator_prototype_find},
                           {"forEach", 1, iterator_prototype_for_each},
                           {"some", 1, iterator_prototype_some},
                           {"reduce", 1, iterator_prototype_reduce},
                           {"toArray", 0, iterator_prototype_to_array}})
            .with_accessor(well_known_key(W::ToStringTag),
                           create_builtin_function(c.agent, iterator_prototype_get_to_string_tag,
                                                   {.name = "[Symbol.toStringTag]",
                                                    .length = 0,
                                                    .realm = c.realm,
                                                    .prefix = "get"}),
                           create_builtin_function(c.agent, iterator_prototype_set_to_string_tag,
                                                   {.name = "[Symbol.toStringTag]",
                                                    .length = 1,
                                                    .realm = c.realm,
                                                    .prefix = "set"}))
            .build();
    // Kept among the intrinsics, as it has no constructor. create_promise_and_function_kinds
    // builds the async generator prototype over it and needs this slot filled.
    c.intrinsic(R::AsyncIteratorPrototype) =
        c.object(c.object_prototype(), 1)
            .with_method(well_known_key(W::AsyncIterator), 0, answer_this)
            .build();
}

// An iterator-kind prototype: "next" and its tag, over %Iterator.prototype%.
Value iterator_kind_prototype(Creation& c, Value next, std::string_view tag) {
    // "next" comes in as a finished function, so a caller can keep it in a realm slot too, as
    // create_array does. Object.prototype.toString uses the tag: a Map iterator prints as "[object
    // Map Iterator]". The Symbol.iterator method is not added, because it is inherited from
    // %Iterator.prototype%.
    return c.object(c.prototype(P::Iterator), 2)
        .with_data(c.key("next"), next, IntrinsicAttributes::Method)
        .with_to_string_tag(tag)
        .build();
}

void create_string_iterator_and_regexp(Creation& c) {
    // There is no constructor to link: string iterators come from the Symbol.iterator method of
    // strings. The same goes for the other iterator kinds built with this helper.
    c.prototype(P::StringIterator) = iterator_kind_prototype(
        c, c.function("next", 0, string_iterator_prototype_next), "String Iterator");

    // One function object for the realm slot and the prototype. Script may replace "exec" on the
    // prototype, and the slot then still gives the original to compare with or to call.
    const Value exec = c.function("exec", 1, regexp_prototype_exec);
    c.intrinsic(R::RegExpPrototypeExec) = exec;
    // The flags and the source are getters on the prototype and not properties of each regular
    // expression, so they are worked out from the this value on each read. The 20 properties are 2
    // data properties, 10 getters, 3 named methods and 5 methods under well-known symbols.
    c.prototype(P::RegExp) =
        c.object(c.object_prototype(), 20)
            .with_constructor_property(c.constructor(P::RegExp))
            .with_data(c.key("exec"), exec, IntrinsicAttributes::Method)
            .with_getter(c.key("dotAll"), regexp_prototype_dot_all)
            .with_getter(c.key("flags"), regexp_prototype_flags)
            .with_getter(c.key("global"), regexp_prototype_global)
            .with_getter(c.key("hasIndices"), regexp_prototype_has_indices)
            .with_getter(c.key("ignoreCase"), regexp_prototype_ignore_case)
            .with_getter(c.key("source"), regexp_prototype_source)
            .with_getter(c.key("sticky"), regexp_prototype_sticky)
            .with_methods(
                {{"test", 1, regexp_prototype_test}, {"toString", 0, regexp_prototype_to_string}})
            .with_getter(c.key("unicode"), regexp_prototype_unicode)
            .with_getter(c.key("unicodeSets"), regexp_prototype_unicode_sets)
            .with_method(well_known_key(W::Match), 1, regexp_prototype_symbol_match)
            .with_method(well_known_key(W::MatchAll), 1, regexp_prototype_symbol_match_all)
            .with_getter(c.key("multiline"), regexp_prototype_multiline)
            .with_method(well_known_key(W::Replace), 2, regexp_prototype_symbol_replace)
            .with_method(well_known_key(W::Search), 1, regexp_prototype_symbol_search)
            .with_method(well_known_key(W::Split), 2, regexp_prototype_symbol_split)
            .with_methods({{"compile", 2, regexp_prototype_compile}})
            .build();
    // The 3 properties are prototype, escape and the Symbol.species getter.
    auto regexp = c.builder(c.constructor(P::RegExp), 3);
    regexp.with_prototype_property(c.prototype(P::RegExp));
    regexp.with_methods({{"escape", 1, regexp_escape}});
    regexp.with_species_getter();
    regexp.build();

    // Same form as the string iterator above: one "next" method and a tag over
    // %Iterator.prototype%.
    c.prototype(P::RegExpStringIterator) = iterator_kind_prototype(
        c, c.function("next", 0, regexp_string_iterator_prototype_next), "RegExp String Iterator");
}

void create_array(Creation& c) {
    // These three functions are needed in more than one place, so they are made before the
    // prototype. create_typed_arrays takes toString from its slot, and values also serves as the
    // Symbol.iterator method.
    const Value sort = c.function("sort", 1, array_prototype_sort);
    const Value to_string = c.function("toString", 0, array_prototype_to_string);
    const Value values = c.function("values", 0, array_prototype_values);
    c.intrinsic(R::ArrayPrototypeSort) = sort;
    c.intrinsic(R::ArrayPrototypeToString) = to_string;
    c.intrinsic(R::ArrayPrototypeValues) = values;
    // Adds a function that already exists. with_methods would make a new function object, and the
    // realm slot and the prototype would then hold different ones.
    auto slotted = [&](OrdinaryObjectBuilder& b, std::string_view name, Value f) {
        b.with_data(c.key(name), f, IntrinsicAttributes::Method);
    };

    // The 41 properties are 38 entries under string names apart from constructor, then constructor
    // itself, the Symbol.iterator method and the Symbol.unscopables object. The lists are split
    // wherever one of the ready-made functions has to keep its place in the order of names.
    auto proto = c.object(c.object_prototype(), 41);
    proto.with_methods({{"at", 1, array_prototype_at}, {"concat", 1, array_prototype_concat}});
    proto.with_constructor_property(c.constructor(P::Array));
    proto.with_methods({{"copyWithin", 2, array_prototype_copy_within},
                        {"entries", 0, array_prototype_entries},
                        {"every", 1, array_prototype_every},
                        {"fill", 1, array_prototype_fill},
                        {"filter", 1, array_prototype_filter},
                        {"find", 1, array_prototype_find},
                        {"findIndex", 1, array_prototype_find_index},
                        {"findLast", 1, array_prototype_find_last},
                        {"findLastIndex", 1, array_prototype_find_last_index},
                        {"flat", 0, array_prototype_flat},
                        {"flatMap", 1, array_prototype_flat_map},
                        {"forEach", 1, array_prototype_for_each},
                        {"includes", 1, array_prototype_includes},
                        {"indexOf", 1, array_prototype_index_of},
                        {"join", 1, array_prototype_join},
                        {"keys", 0, array_prototype_keys},
                        {"lastIndexOf", 1, array_prototype_last_index_of},
                        {"map", 1, array_prototype_map},
                        {"pop", 0, array_prototype_pop},
                        {"push", 1, array_prototype_push},
                        {"reduce", 1, array_prototype_reduce},
                        {"reduceRight", 1, array_prototype_reduce_right},
                        {"reverse", 0, array_prototype_reverse},
                        {"shift", 0, array_prototype_shift},
                        {"slice", 2, array_prototype_slice},
                        {"some", 1, array_prototype_some}});
    slotted(proto, "sort", sort);
    proto.with_methods({{"splice", 2, array_prototype_splice},
                        {"toLocaleString", 0, array_prototype_to_locale_string},
                        {"toReversed", 0, array_prototype_to_reversed},
                        {"toSorted", 1, array_prototype_to_sorted},
                        {"toSpliced", 2, array_prototype_to_spliced}});
    slotted(proto, "toString", to_string);
    proto.with_methods({{"unshift", 1, array_prototype_unshift}});
    slotted(proto, "values", values);
    proto.with_methods({{"with", 2, array_prototype_with}});
    // The same object as "values", so script finds Array.prototype[Symbol.iterator] and
    // Array.prototype.values to be one function.
    proto.with_data(well_known_key(W::Iterator), values, IntrinsicAttributes::Method);
    // Lists the names that a with statement over an array must not bind, so that variables called
    // "keys" or "values" in older script keep their meaning. It is built over null so that names
    // inherited from %Object.prototype%, such as toString, do not count as listed. The size 16 is
    // the number of names.
    auto unscopables = c.object(Value::null(), 16);
    for (std::string_view name :
         {"at", "copyWithin", "entries", "fill", "find", "findIndex", "findLast", "findLastIndex",
          "flat", "flatMap", "includes", "keys", "toReversed", "toSorted", "toSpliced", "values"})
        unscopables.with_data(c.key(name), Value::boolean(true), IntrinsicAttributes::Plain);
    // Configurable but not writable, so a plain assignment cannot swap the list.
    proto.with_data(well_known_key(W::Unscopables), unscopables.build(),
                    IntrinsicAttributes::Configurable);
    // The prototype is itself an array: its elements stay with the array record, while the named
    // properties just collected live on the backing object linked here.
    attach_backing_object(c.agent, c.record().array_prototype, proto.build());

    // The 5 properties are from, isArray, of, prototype and the Symbol.species getter.
    auto array = c.builder(c.constructor(P::Array), 5);
    array.with_prototype(c.function_prototype());
    array.with_methods(
        {{"from", 1, array_from}, {"isArray", 1, array_is_array}, {"of", 0, array_of}});
    array.with_prototype_property(c.record().array_prototype);
    array.with_species_getter();
    array.build();

    // Kept in a slot as well as on %ArrayIteratorPrototype%, so that the original "next" can be
    // recognised after script has changed the property.
    const Value next = c.function("next", 0, array_iterator_prototype_next);
    c.intrinsic(R::ArrayIteratorNext) = next;
    c.prototype(P::ArrayIterator) = iterator_kind_prototype(c, next, "Array Iterator");
}

void create_typed_arrays(Creation& c) {
    // %TypedArray% is kept among the intrinsics, so it is made by other_constructor and needs no
    // row in constructor_row. The eleven element-type constructors below inherit from it.
    const Value typed_array =
        c.other_constructor(R::TypedArray, "TypedArray", 0, typed_array_abstract_constructor);
    // Used three times: in the realm slot, as "values" and as the Symbol.iterator method, one
    // function object in all places.
    const Value values = c.function("values", 0, typed_array_prototype_values);
    c.intrinsic(R::TypedArrayPrototypeValues) = values;
    // "toString" is the function object of Array.prototype, read from its slot, so create_array
    // has to run first; otherwise an empty value would be stored. The buffer, the lengths and the
    // offset are getters because they depend on the array and on the present state of its buffer.
    // The tag is a getter as well: this one prototype is shared by all kinds, so the name has to
    // come from the this value. There are 38 properties.
    const Value proto =
        c.object(c.object_prototype(), 38)
            .with_methods({{"at", 1, typed_array_prototype_at}})
            .with_getter(c.key("buffer"), typed_array_prototype_buffer)
            .with_getter(c.key("byteLength"), typed_array_prototype_byte_length)
            .with_getter(c.key("byteOffset"), typed_array_prototype_byte_offset)
            .with_constructor_property(typed_array)
            .with_methods({{"copyWithin", 2, typed_array_prototype_copy_within},
                           {"entries", 0, typed_array_prototype_entries},
                           {"every", 1, typed_array_prototype_every},
                           {"fill", 1, typed_array_prototype_fill},
                           {"filter", 1, typed_array_prototype_filter},
                           {"find", 1, typed_array_prototype_find},
                           {"findIndex", 1, typed_array_prototype_find_index},
                           {"findLast", 1, typed_array_prototype_find_last},
                           {"findLastIndex", 1, typed_array_prototype_find_last_index},
                           {"forEach", 1, typed_array_prototype_for_each},
                           {"includes", 1, typed_array_prototype_includes},
                           {"indexOf", 1, typed_array_prototype_index_of},
                           {"join", 1, typed_array_prototype_join},
                           {"keys", 0, typed_array_prototype_keys},
                           {"lastIndexOf", 1, typed_array_prototype_last_index_of}})
            .with_getter(c.key("length"), typed_array_prototype_length)
            .with_methods({{"map", 1, typed_array_prototype_map},
                           {"reduce", 1, typed_array_prototype_reduce},
                           {"reduceRight", 1, typed_array_prototype_reduce_right},
                           {"reverse", 0, typed_array_prototype_reverse},
                           {"set", 1, typed_array_prototype_set},
                           {"slice", 2, typed_array_prototype_slice},
                           {"some", 1, typed_array_prototype_some},
                           {"sort", 1, typed_array_prototype_sort},
                           {"subarray", 2, typed_array_prototype_subarray},
                           {"toLocaleString", 0, typed_array_prototype_to_locale_string},
                           {"toReversed", 0, typed_array_prototype_to_reversed},
                           {"toSorted", 1, typed_array_prototype_to_sorted}})
            .with_data(c.key("toString"), c.intrinsic(R::ArrayPrototypeToString),
                       IntrinsicAttributes::Method)
            .with_data(c.key("values"), values, IntrinsicAttributes::Method)
            .with_methods({{"with", 2, typed_array_prototype_with}})
            .with_getter(well_known_key(W::ToStringTag), typed_array_prototype_to_string_tag)
            .with_data(well_known_key(W::Iterator), values, IntrinsicAttributes::Method)
            .build();
    c.intrinsic(R::TypedArrayPrototype) = proto;

    // The 4 properties are from, of, prototype and the Symbol.species getter.
    auto constructor = c.builder(typed_array, 4);
    constructor.with_methods({{"from", 1, typed_array_from}, {"of", 0, typed_array_of}});
    constructor.with_prototype_property(proto);
    constructor.with_species_getter();
    constructor.build();

    // First pass, the prototypes. Int16Array gets an object over %TypedArray.prototype% with
    // BYTES_PER_ELEMENT 2 and its constructor. All methods are inherited, so two properties are
    // enough.
    for (const ElementTypeRow& row : kElementTypes)
        c.prototype(row.member) =
            c.object(proto, 2)
                .with_data(c.key("BYTES_PER_ELEMENT"), Value::integer(row.size),
                           IntrinsicAttributes::Constant)
                .with_constructor_property(c.constructor(row.member))
                .build();
    // Second pass, the constructors, once all prototype slots are filled. Their [[Prototype]] is
    // %TypedArray% and not %Function.prototype%, so Int16Array.from and Int16Array.of are found
    // there by inheritance. The width is repeated on the constructor because script reads it from
    // both places.
    for (const ElementTypeRow& row : kElementTypes) {
        auto b = c.builder(c.constructor(row.member), 2);
        b.with_prototype(typed_array);
        b.with_data(c.key("BYTES_PER_ELEMENT"), Value::integer(row.size),
                    IntrinsicAttributes::Constant);
        b.with_prototype_property(c.prototype(row.member));
        b.build();
    }
}

void create_collections(Creation& c) {
    // For a Map the default iteration gives entries, so this one function object is "entries" and
    // the Symbol.iterator method. For a Set it is values, as further down.
    const Value entries = c.function("entries", 0, map_prototype_entries);
    c.intrinsic(R::MapPrototypeEntries) = entries;
    // "size" is a getter, since it depends on the Map in the this value; there is no setter, so it
    // cannot be assigned. The 13 properties are constructor, eight named methods apart from
    // entries, entries twice, size and the tag, with values counted among the methods.
    c.prototype(P::Map) =
        c.object(c.object_prototype(), 13)
            .with_methods({{"clear", 0, map_prototype_clear}})
            .with_constructor_property(c.constructor(P::Map))
            .with_methods({{"delete", 1, map_prototype_delete}})
            .with_data(c.key("entries"), entries, IntrinsicAttributes::Method)
            .with_methods({{"forEach", 1, map_prototype_for_each},
                           {"get", 1, map_prototype_get},
                           {"has", 1, map_prototype_has},
                           {"keys", 0, map_prototype_keys},
                           {"set", 2, map_prototype_set}})
            .with_getter(c.key("size"), map_prototype_size)
            .with_methods({{"values", 0, map_prototype_values}})
            .with_data(well_known_key(W::Iterator), entries, IntrinsicAttributes::Method)
            .with_to_string_tag("Map")
            .build();
    // The 3 properties are groupBy, prototype and the Symbol.species getter.
    auto map = c.builder(c.constructor(P::Map), 3);
    map.with_methods({{"groupBy", 2, map_group_by}});
    map.with_prototype_property(c.prototype(P::Map));
    map.with_species_getter();
    map.build();
    c.prototype(P::MapIterator) = iterator_kind_prototype(
        c, c.function("next", 0, map_iterator_prototype_next), "Map Iterator");

    // One function object stands under three keys of %Set.prototype%: "keys", "values" and
    // Symbol.iterator. Its name is "values" under each of them. "entries" is a function of its
    // own.
    const Value values = c.function("values", 0, set_prototype_values);
    c.intrinsic(R::SetPrototypeValues) = values;
    // The lengths follow the parameters: the set operations such as union and isSubsetOf take one
    // other set and have 1. With the three uses of the values function there are 19 properties.
    c.prototype(P::Set) =
        c.object(c.object_prototype(), 19)
            .with_methods({{"add", 1, set_prototype_add}, {"clear", 0, set_prototype_clear}})
            .with_constructor_property(c.constructor(P::Set))
            .with_methods({{"delete", 1, set_prototype_delete},
                           {"difference", 1, set_prototype_difference},
                           {"entries", 0, set_prototype_entries},
                           {"forEach", 1, set_prototype_for_each},
                           {"has", 1, set_prototype_has},
                           {"intersection", 1, set_prototype_intersection},
                           {"isDisjointFrom", 1, set_prototype_is_disjoint_from},
                           {"isSubsetOf", 1, set_prototype_is_subset_of},
                           {"isSupersetOf", 1, set_prototype_is_superset_of}})
            .with_data(c.key("keys"), values, IntrinsicAttributes::Method)
            .with_getter(c.key("size"), set_prototype_size)
            .with_methods({{"symmetricDifference", 1, set_prototype_symmetric_difference},
                           {"union", 1, set_prototype_union}})
            .with_data(c.key("values"), values, IntrinsicAttributes::Method)
            .with_data(well_known_key(W::Iterator), values, IntrinsicAttributes::Method)
            .with_to_string_tag("Set")
            .build();
    // Only prototype and the Symbol.species getter; unlike Map there is no groupBy here.
    auto set = c.builder(c.constructor(P::Set), 2);
    set.with_prototype_property(c.prototype(P::Set));
    set.with_species_getter();
    set.build();
    c.prototype(P::SetIterator) = iterator_kind_prototype(
        c, c.function("next", 0, set_iterator_prototype_next), "Set Iterator");

    // Weak collections have neither "size" nor iteration methods, because what they hold depends
    // on what the collector has kept. Four methods, constructor and the tag make 6 properties
    // here; %WeakSet.prototype% below has one method fewer.
    c.prototype(P::WeakMap) = c.object(c.object_prototype(), 6)
                                  .with_constructor_property(c.constructor(P::WeakMap))
                                  .with_methods({{"delete", 1, weak_map_prototype_delete},
                                                 {"get", 1, weak_map_prototype_get},
                                                 {"has", 1, weak_map_prototype_has},
                                                 {"set", 2, weak_map_prototype_set}})
                                  .with_to_string_tag("WeakMap")
                                  .build();
    // No species getter and no static methods, so the plain form is enough: "length", "name" and
    // "prototype".
    create_plain_constructor(c, P::WeakMap);
    c.prototype(P::WeakSet) = c.object(c.object_prototype(), 5)
                                  .with_methods({{"add", 1, weak_set_prototype_add}})
                                  .with_constructor_property(c.constructor(P::WeakSet))
                                  .with_methods({{"delete", 1, weak_set_prototype_delete},
                                                 {"has", 1, weak_set_prototype_has}})
                                  .with_to_string_tag("WeakSet")
                                  .build();
    create_plain_constructor(c, P::WeakSet);
}

void create_buffers(Creation& c) {
    // byteLength, detached, maxByteLength and resizable are getters, as a resize or a transfer can
    // change what they answer. With constructor, four methods and the tag this makes 10
    // properties.
    c.prototype(P::ArrayBuffer) =
        c.object(c.object_prototype(), 10)
            .with_getter(c.key("byteLength"), array_buffer_prototype_byte_length)
            .with_constructor_property(c.constructor(P::ArrayBuffer))
            .with_getter(c.key("detached"), array_buffer_prototype_detached)
            .with_getter(c.key("maxByteLength"), array_buffer_prototype_max_byte_length)
            .with_getter(c.key("resizable"), array_buffer_prototype_resizable)
            .with_methods(
                {{"resize", 1, array_buffer_prototype_resize},
                 {"slice", 2, array_buffer_prototype_slice},
                 {"transfer", 0, array_buffer_prototype_transfer},
                 {"transferToFixedLength", 0, array_buffer_prototype_transfer_to_fixed_length}})
            .with_to_string_tag("ArrayBuffer")
            .build();
    // The 3 properties are isView, prototype and the Symbol.species getter.
    auto buffer = c.builder(c.constructor(P::ArrayBuffer), 3);
    buffer.with_methods({{"isView", 1, array_buffer_is_view}});
    buffer.with_prototype_property(c.prototype(P::ArrayBuffer));
    buffer.with_species_getter();
    buffer.build();

    // Each element type has a getter behaviour of its own, because signed and unsigned reads of
    // the same bytes differ. Two pairs of setters share one: storing -1 as Int8 and 255 as Uint8
    // both write the byte 0xFF, and the 32-bit pair works the same way. Three accessors,
    // constructor, ten getters, ten setters and the tag make 25 properties.
    c.prototype(P::DataView) =
        c.object(c.object_prototype(), 25)
            .with_getter(c.key("buffer"), data_view_prototype_buffer)
            .with_getter(c.key("byteLength"), data_view_prototype_byte_length)
            .with_getter(c.key("byteOffset"), data_view_prototype_byte_offset)
            .with_constructor_property(c.constructor(P::DataView))
            .with_methods({{"getBigInt64", 1, data_view_prototype_get_big_int64},
                           {"getBigUint64", 1, data_view_prototype_get_big_uint64},
                           {"getFloat32", 1, data_view_prototype_get_float32},
                           {"getFloat64", 1, data_view_prototype_get_float64},
                           {"getInt8", 1, data_view_prototype_get_int8},
                           {"getInt16", 1, data_view_prototype_get_int16},
                           {"getInt32", 1, data_view_prototype_get_int32},
                           {"getUint8", 1, data_view_prototype_get_uint8},
                           {"getUint16", 1, data_view_prototype_get_uint16},
                           {"getUint32", 1, data_view_prototype_get_uint32},
                           {"setBigInt64", 2, data_view_prototype_set_big_int64},
                           {"setBigUint64", 2, data_view_prototype_set_big_uint64},
                           {"setFloat32", 2, data_view_prototype_set_float32},
                           {"setFloat64", 2, data_view_prototype_set_float64},
                           {"setInt8", 2, data_view_prototype_set_int8_or_uint8},
                           {"setInt16", 2, data_view_prototype_set_int16},
                           {"setInt32", 2, data_view_prototype_set_int32_or_uint32},
                           {"setUint8", 2, data_view_prototype_set_int8_or_uint8},
                           {"setUint16", 2, data_view_prototype_set_uint16},
                           {"setUint32", 2, data_view_prototype_set_int32_or_uint32}})
            .with_to_string_tag("DataView")
            .build();
    create_plain_constructor(c, P::DataView);
}

void create_weak_references(Creation& c) {
    // The 3 properties are constructor, deref and the tag.
    c.prototype(P::WeakRef) = c.object(c.object_prototype(), 3)
                                  .with_constructor_property(c.constructor(P::WeakRef))
                                  .with_methods({{"deref", 0, weak_ref_prototype_deref}})
                                  .with_to_string_tag("WeakRef")
                                  .build();
    create_plain_constructor(c, P::WeakRef);
    // "register" has length 2 although it accepts a third argument, the token that "unregister"
    // takes; optional parameters do not count.
    c.prototype(P::FinalizationRegistry) =
        c.object(c.object_prototype(), 4)
            .with_constructor_property(c.constructor(P::FinalizationRegistry))
            .with_methods({{"register", 2, finalization_registry_prototype_register},
                           {"unregister", 1, finalization_registry_prototype_unregister}})
            .with_to_string_tag("FinalizationRegistry")
            .build();
    create_plain_constructor(c, P::FinalizationRegistry);
}

void create_promise_and_function_kinds(Creation& c) {
    // "catch" is created before constructor and the other two after it, which keeps the names in
    // alphabetical order. With the tag there are 5 properties.
    c.prototype(P::Promise) = c.object(c.object_prototype(), 5)
                                  .with_methods({{"catch", 1, promise_prototype_catch}})
                                  .with_constructor_property(c.constructor(P::Promise))
                                  .with_methods({{"finally", 1, promise_prototype_finally},
                                                 {"then", 2, promise_prototype_then}})
                                  .with_to_string_tag("Promise")
                                  .build();
    // The 10 properties are eight static methods, prototype and the Symbol.species getter.
    auto promise = c.builder(c.constructor(P::Promise), 10);
    promise.with_methods(
        {{"all", 1, promise_all}, {"allSettled", 1, promise_all_settled}, {"any", 1, promise_any}});
    promise.with_prototype_property(c.prototype(P::Promise));
    promise.with_methods({{"race", 1, promise_race},
                          {"reject", 1, promise_reject_static},
                          {"resolve", 1, promise_resolve_static},
                          {"try", 1, promise_try},
                          {"withResolvers", 0, promise_with_resolvers}});
    promise.with_species_getter();
    promise.build();

    // The generator object prototypes are named by the function-kind
    // prototypes before their contents exist.
    const Value generator_prototype = c.reserve(c.prototype(P::Iterator));
    const Value async_generator_prototype = c.reserve(c.intrinsic(R::AsyncIteratorPrototype));
    // Stored in the realm while still empty. build_into later fills these same objects, so the
    // slots need no second write.
    c.record().generator_prototype = generator_prototype;
    c.record().async_generator_prototype = async_generator_prototype;
    // Becomes the [[Prototype]] of the GeneratorFunction, AsyncGeneratorFunction and AsyncFunction
    // constructors, which therefore inherit from Function.
    const Value function_constructor = c.constructor(P::Function);
    // Builds the prototype of one function kind and then its constructor, in that order, as
    // create_plain_constructor reads the slot just assigned. The parameter object_prototype is the
    // prototype of the generator objects of that kind, not %Object.prototype%.
    auto kind_prototype = [&](P member, Value object_prototype, std::string_view tag) {
        c.prototype(member) =
            c.object(c.function_prototype(), 3)
                .with_data(c.key("constructor"), c.constructor(member),
                           IntrinsicAttributes::Configurable)
                .with_data(c.key("prototype"), object_prototype, IntrinsicAttributes::Configurable)
                .with_to_string_tag(tag)
                .build();
        create_plain_constructor(c, member, function_constructor);
    };
    kind_prototype(P::GeneratorFunction, generator_prototype, "GeneratorFunction");
    kind_prototype(P::AsyncGeneratorFunction, async_generator_prototype, "AsyncGeneratorFunction");

    // Length 1 for the value that is sent into the generator. This "next" is also kept in a realm
    // slot; its async counterpart below is made by the builder and kept on its prototype alone.
    const Value next = c.function("next", 1, generator_prototype_next);
    c.intrinsic(R::GeneratorNext) = next;
    // Uses the builder class directly and ends in build_into, so the properties land in the object
    // reserved earlier and not in a new one. The [[Prototype]] given here is the one it was
    // reserved with. "constructor" is not a function but %GeneratorFunction.prototype%, which by
    // now has been built.
    OrdinaryObjectBuilder(c.agent, c.realm, c.prototype(P::Iterator), 5)
        .with_data(c.key("constructor"), c.prototype(P::GeneratorFunction),
                   IntrinsicAttributes::Configurable)
        .with_data(c.key("next"), next, IntrinsicAttributes::Method)
        .with_method(c.key("return"), 1, generator_prototype_return)
        .with_method(c.key("throw"), 1, generator_prototype_throw)
        .with_to_string_tag("Generator")
        .build_into(generator_prototype);
    // The same second half for async generators, over %AsyncIteratorPrototype%. The 5 properties
    // are constructor, next, return, throw and the tag.
    OrdinaryObjectBuilder(c.agent, c.realm, c.intrinsic(R::AsyncIteratorPrototype), 5)
        .with_data(c.key("constructor"), c.prototype(P::AsyncGeneratorFunction),
                   IntrinsicAttributes::Configurable)
        .with_method(c.key("next"), 1, async_generator_prototype_next)
        .with_method(c.key("return"), 1, async_generator_prototype_return)
        .with_method(c.key("throw"), 1, async_generator_prototype_throw)
        .with_to_string_tag("AsyncGenerator")
        .build_into(async_generator_prototype);
    // Async functions create no generator objects, so there is no "prototype" property here and
    // the kind_prototype helper does not fit. That leaves constructor and the tag.
    c.prototype(P::AsyncFunction) =
        c.object(c.function_prototype(), 2)
            .with_data(c.key("constructor"), c.constructor(P::AsyncFunction),
                       IntrinsicAttributes::Configurable)
            .with_to_string_tag("AsyncFunction")
            .build();
    create_plain_constructor(c, P::AsyncFunction, function_constructor);
}

void create_json(Creation& c) {
    // JSON is an ordinary object without a constructor, kept among the intrinsics. Its 3
    // properties are parse, stringify and the tag.
    c.intrinsic(R::Json) =
        c.object(c.object_prototype(), 3)
            .with_methods({{"parse", 2, json_parse}, {"stringify", 3, json_stringify}})
            .with_to_string_tag("JSON")
            .build();
}

void create_reflect(Creation& c) {
    // Reflect is an ordinary object like JSON and Math. "get" has length 2 and "set" length 3, as
    // their optional receiver does not count. Thirteen methods and the tag make 14 properties.
    c.intrinsic(R::Reflect) =
        c.object(c.object_prototype(), 14)
            .with_methods({{"apply", 3, reflect_apply},
                           {"construct", 2, reflect_construct},
                           {"defineProperty", 3, reflect_define_property},
                           {"deleteProperty", 2, reflect_delete_property},
                           {"get", 2, reflect_get},
                           {"getOwnPropertyDescriptor", 2, reflect_get_own_property_descriptor},
                           {"getPrototypeOf", 1, reflect_get_prototype_of},
                           {"has", 2, reflect_has},
                           {"isExtensible", 1, reflect_is_extensible},
                           {"ownKeys", 1, reflect_own_keys},
                           {"preventExtensions", 1, reflect_prevent_extensions},
                           {"set", 3, reflect_set},
                           {"setPrototypeOf", 2, reflect_set_prototype_of}})
            .with_to_string_tag("Reflect")
            .build();
}

void create_proxy_and_iterator(Creation& c) {
    // Proxy has no "prototype" property, since a proxy takes its prototype from its target.
    // create_plain_constructor would add one, so the builder is used directly, with a capacity of
    // 1 for revocable.
    auto proxy = c.builder(c.other_constructor(R::Proxy, "Proxy", 2, proxy_constructor), 1);
    proxy.with_methods({{"revocable", 2, proxy_revocable}});
    proxy.build();
    // Finishes the Iterator constructor; its prototype was stored by create_iterator_prototypes,
    // long before this point. The override names %Function.prototype% explicitly.
    create_plain_constructor(c, P::Iterator, c.function_prototype());
}

}  // namespace

// Fills the realm record family by family. The order is part of the contract: a family reads the
// slots that earlier ones have stored, and an unfilled slot is not detected but would be linked as
// an empty value. Constructors are the exception, as their records are made on first request, so a
// prototype may name one whose properties come later.
void create_intrinsics(Agent& agent, uint32_t realm) {
    realm_record(agent, realm);
    Creation c{agent, realm};
    // Runs while the other prototype slots are still unfilled. It supplies %Object.prototype%, the
    // global functions and the realm's run of root shapes, on which the families below depend.
    create_object_prototype(c);
    // %Function.prototype% is the default [[Prototype]] of the constructors'
    // backing objects, so it exists before the first of them is built.
    create_function_intrinsics(c);
    create_object_constructor(c);
    create_boolean_and_symbol(c);
    create_errors(c);
    // Takes parseFloat and parseInt from the global functions that the first step stored.
    create_number_and_bigint(c);
    create_math_and_date(c);
    create_string(c);
    // %Iterator.prototype% is the [[Prototype]] of the iterator-kind
    // prototypes, so it comes before the first of them.
    create_iterator_prototypes(c);
    create_string_iterator_and_regexp(c);
    // Must come before the typed arrays, which put the toString function of arrays on their own
    // prototype.
    create_array(c);
    create_typed_arrays(c);
    // Needs %Iterator.prototype% for the Map and Set iterators; it does not depend on the typed
    // arrays before it.
    create_collections(c);
    create_buffers(c);
    create_json(c);
    create_weak_references(c);
    // Reads %Iterator.prototype% and %AsyncIteratorPrototype% for the two generator prototypes, so
    // it cannot move ahead of create_iterator_prototypes.
    create_promise_and_function_kinds(c);
    create_reflect(c);
    // Gives the Iterator constructor its properties last; its prototype has been in use by the
    // iterator kinds since the middle of this sequence.
    create_proxy_and_iterator(c);
}

}  // namespace korva
