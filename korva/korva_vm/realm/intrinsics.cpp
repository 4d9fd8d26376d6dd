/*
 * Builds a realm's built-in functions and objects, then assembles the realm around them. The
 * builders gather property entries in order against a size fixed at construction, and building
 * checks the count and the keys before it makes a new object or fills one made ahead. create_realm
 * sets the order: symbols, realm record, a running context, intrinsics, global object, global
 * environment, bindings, root, host functions. Function creation depends on that running context,
 * and the bindings depend on the finished intrinsics. Inconsistent set-up panics; errors raised
 * while defining a global travel as JsResult until create_realm turns them into a panic.
 */
#include "korva/korva_vm/realm/intrinsics.h"

#include <limits>
#include <optional>
#include <string>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/global_environment.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// The three flags are writable, enumerable and configurable, in that order. Method thus gives a
// property that scripts can replace or delete but that stays out of enumeration, and Constant one
// that is fixed for good.
PropertyDescriptor described(Value value, IntrinsicAttributes attributes) {
    switch (attributes) {
        case IntrinsicAttributes::Method:
            return PropertyDescriptor::data(value, true, false, true);
        case IntrinsicAttributes::Configurable:
            return PropertyDescriptor::data(value, false, false, true);
        case IntrinsicAttributes::Constant:
            return PropertyDescriptor::data(value, false, false, false);
        case IntrinsicAttributes::Plain:
            return PropertyDescriptor::data(value, true, true, true);
        // These two need a get or set function in place of a value, so they drop through to the
        // panic. with_getter and with_accessor fill in their descriptors themselves.
        case IntrinsicAttributes::Getter:
        case IntrinsicAttributes::Accessor:
            break;
    }
    panic("an accessor attribute set given to a data property");
}

// The name of a method or getter under `key`: a string key's text, or the
// bracketed description of a symbol.
std::string key_name(Agent& agent, PropertyKey key) {
    // A symbol described as "Symbol.iterator" gives "[Symbol.iterator]", the form the language
    // prescribes for function names; one without a description gives "[]".
    if (key.tag() == Tag::Symbol) {
        Value description =
            agent.heap.symbols[HeapIndex<SymbolKind>{key.value.heap_index()}].description;
        return "[" +
               (description.is_empty() ? std::string() : text_for_message(agent, description)) +
               "]";
    }
    return text_for_message(agent, key.to_value(agent));
}

// Stores `entries` in order on the ordinary object `index`.
void fill_object(Agent& agent, uint32_t index, std::span<const PropertyKey> keys,
                 std::span<const PropertyDescriptor> descriptors) {
    // keys[i] belongs to descriptors[i]. The loop is bounded by the keys alone, so there must be
    // at least as many descriptors. A failed store panics, as a half-filled intrinsic has no way
    // to be reported to a script.
    const Value object = OrdinaryObject::value_of(index);
    for (size_t i = 0; i < keys.size(); ++i)
        if (!PropertyStorage::set(agent, index, object, keys[i], descriptors[i]))
            panic("Intrinsic object's property allocation failed");
}

// A new object with `prototype` whose properties are `entries`, in order.
Value object_with(Agent& agent, Value prototype, std::span<const PropertyKey> keys,
                  std::span<const PropertyDescriptor> descriptors) {
    // The object starts empty and gains its properties one at a time, unlike
    // OrdinaryObjectBuilder::build, which hands over the whole table at once.
    const uint32_t index = create_empty_object(agent, prototype);
    fill_object(agent, index, keys, descriptors);
    return OrdinaryObject::value_of(index);
}

}  // namespace

// Handles count from 1 and 0 stands for no realm: with two realms, 1 and 2 are valid while 0 and 3
// panic. The functions here look the record up again for each use instead of keeping the reference
// across calls that allocate.
RealmRecord& realm_record(Agent& agent, uint32_t realm) {
    if (realm == 0 || realm > agent.heap.realms.size()) panic("invalid Realm handle");
    return agent.heap.realms[RealmIndex{realm}];
}

// The enumerator's number is itself the heap index, so the enum must keep the order of
// kDescriptions in create_well_known_symbols. Symbol.iterator, fourth in that list, has to be
// number 4.
PropertyKey well_known_key(WellKnownSymbol symbol) {
    return PropertyKey{Value::heap(Tag::Symbol, uint32_t(symbol))};
}

// Handing back the receiver means that a subclass which inherits the getter reports itself, not
// the base constructor, as its species.
JsResult<Value> species_getter(Agent&, Value this_value, std::span<Value>, Value) {
    return this_value;
}

PropertyKey intrinsic_key(Agent& agent, std::string_view text) {
    return PropertyKey::from_string(String::from_str(agent, text));
}

// Fills in a record from `args` and passes it to the overload that takes a finished record. An
// empty prototype, or one equal to the realm's %Function.prototype%, leaves the function without a
// backing object.
Value create_builtin_function(Agent& agent, BuiltinBehaviour behaviour,
                              const BuiltinFunctionArgs& args) {
    // A running context is required even when args.realm names the realm, because the check comes
    // before the choice. This is why create_realm pushes a context before it makes any function.
    if (agent.execution_context_stack.empty()) panic("Agent is corrupted");
    // Realm 0 means the realm of the running context, on top of the stack.
    const uint32_t realm =
        args.realm != 0 ? args.realm : agent.execution_context_stack.back().realm;
    const Value function_prototype = realm_record(agent, realm).function_prototype;
    BuiltinFunctionRecord record;
    record.behaviour = behaviour;
    record.realm = realm;
    // Only the low eight bits are kept: 2 stays 2, while 256 would be stored as 0. Lengths
    // therefore have to stay below 256.
    record.length = args.length & 0xFF;
    // The prefix is joined with one space, so "get" and "size" become "get size".
    if (args.prefix.empty()) {
        record.name = String::from_str(agent, args.name);
    } else {
        std::string name(args.prefix);
        name += ' ';
        name += args.name;
        record.name = String::from_str(agent, name);
    }
    // Another prototype has to be held by an object, so one is made now. It gets "length" and
    // "name" as its own properties, in the order that BuiltinFunctionBuilder also uses.
    if (!args.prototype.is_empty() && !args.prototype.same_handle(function_prototype)) {
        const PropertyKey keys[2] = {intrinsic_key(agent, "length"), intrinsic_key(agent, "name")};
        const PropertyDescriptor descriptors[2] = {
            described(Value::integer(record.length), IntrinsicAttributes::Configurable),
            described(record.name, IntrinsicAttributes::Configurable)};
        record.backing_object = object_with(agent, args.prototype, keys, descriptors).heap_index();
    }
    return create_builtin_function(agent, record);
}

// One behaviour can stand behind many functions, since the message takes its name from the
// function in the running context. A getter made by with_getters for "size" throws a TypeError
// reading "get size is not supported". With an empty stack, a running function of another kind or
// an unnamed one, the text is "function is not supported".
JsResult<Value> unsupported_builtin(Agent& agent, Value, std::span<Value>, Value) {
    std::string name = "function";
    if (!agent.execution_context_stack.empty()) {
        const Value function = agent.execution_context_stack.back().function;
        if (function.tag() == Tag::BuiltinFunction) {
            const Value n =
                agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{function.heap_index()}]
                    .name;
            if (!n.is_empty()) name = text_for_message(agent, n);
        }
    }
    return fail(
        throw_exception_with_message(agent, ExceptionType::TypeError, name + " is not supported"));
}

// --- the object builder ----------------------------------------------------------

OrdinaryObjectBuilder::OrdinaryObjectBuilder(Agent& agent, uint32_t realm, Value prototype,
                                             uint32_t size)
    : agent_(agent), realm_(realm), prototype_(prototype), size_(size) {
    // `size` is a contract and not a hint: push() panics beyond it, and checked_entries() panics
    // if fewer entries have arrived by the time of building.
    entries_.reserve(size);
}

// The check comes before the insertion, so with a size of 3 the fourth push panics. The message is
// a member because BuiltinFunctionBuilder replaces it with its own.
void OrdinaryObjectBuilder::push(PropertyKey key, const PropertyDescriptor& descriptor) {
    if (entries_.size() == size_) panic(std::string(overflow_message_));
    entries_.push_back(Entry{key, descriptor});
}

// An accessor attribute set panics in described(), before an entry is added.
OrdinaryObjectBuilder& OrdinaryObjectBuilder::with_data(PropertyKey key, Value value,
                                                        IntrinsicAttributes attributes) {
    push(key, described(value, attributes));
    return *this;
}

OrdinaryObjectBuilder& OrdinaryObjectBuilder::with_constructor_property(Value constructor) {
    return with_data(intrinsic_key(agent_, "constructor"), constructor,
                     IntrinsicAttributes::Method);
}

// The function's name is derived from the property key, so the two agree for string and symbol
// keys alike. The builder's realm is passed explicitly, so the function belongs to it whichever
// realm is running.
OrdinaryObjectBuilder& OrdinaryObjectBuilder::with_method(PropertyKey key, uint32_t length,
                                                          BuiltinBehaviour behaviour,
                                                          IntrinsicAttributes attributes) {
    const std::string name = key_name(agent_, key);
    const Value function = create_builtin_function(
        agent_, behaviour, {.name = name, .length = length, .realm = realm_, .prefix = {}});
    return with_data(key, function, attributes);
}

// The property is configurable but not enumerable, and the function's name carries the "get"
// prefix.
OrdinaryObjectBuilder& OrdinaryObjectBuilder::with_getter(PropertyKey key,
                                                          BuiltinBehaviour behaviour) {
    const std::string name = key_name(agent_, key);
    PropertyDescriptor d;
    d.get = create_builtin_function(agent_, behaviour,
                                    {.name = name, .realm = realm_, .prefix = "get"});
    // build() treats undefined like an empty setter and records a getter-only entry.
    d.set = Value::undefined();
    d.enumerable = false;
    d.configurable = true;
    push(key, d);
    return *this;
}

// Rows become properties in the order given, and each one uses up one entry of the declared size.
OrdinaryObjectBuilder& OrdinaryObjectBuilder::with_methods(std::initializer_list<MethodRow> rows) {
    for (const MethodRow& row : rows)
        with_method(intrinsic_key(agent_, row.key), row.length, row.behaviour);
    return *this;
}

// Each getter is a function of its own with its own name, though all share unsupported_builtin:
// reading the property throws.
OrdinaryObjectBuilder& OrdinaryObjectBuilder::with_getters(
    std::initializer_list<std::string_view> keys) {
    for (std::string_view k : keys) with_getter(intrinsic_key(agent_, k), unsupported_builtin);
    return *this;
}

// Takes functions that already exist, so unlike with_getter it neither creates nor names them. The
// pair uses up one entry of the size, not two.
OrdinaryObjectBuilder& OrdinaryObjectBuilder::with_accessor(PropertyKey key, Value getter,
                                                            Value setter) {
    PropertyDescriptor d;
    d.get = getter;
    d.set = setter;
    d.enumerable = false;
    d.configurable = true;
    push(key, d);
    return *this;
}

OrdinaryObjectBuilder& OrdinaryObjectBuilder::with_to_string_tag(std::string_view tag) {
    return with_data(well_known_key(WellKnownSymbol::ToStringTag), String::from_str(agent_, tag),
                     IntrinsicAttributes::Configurable);
}

// Splits the entries into two lists of equal length and unchanged order, as fill_object and
// build() expect them.
std::pair<std::vector<PropertyKey>, std::vector<PropertyDescriptor>>
OrdinaryObjectBuilder::checked_entries() {
    // push() has already ruled out too many entries, so this catches too few: a declared size of 5
    // with 4 entries panics. A property added to or dropped from a table must be matched by a
    // change of its size.
    if (entries_.size() != size_)
        panic("assertion `left == right` failed: intrinsic property count");
    std::vector<PropertyKey> keys;
    std::vector<PropertyDescriptor> descriptors;
    keys.reserve(size_);
    descriptors.reserve(size_);
    // Each key is compared with those accepted before it. Without this, build() would pass on a
    // table in which one key appears twice.
    for (const Entry& e : entries_) {
        for (const PropertyKey& earlier : keys)
            if (earlier == e.key) panic("Duplicate key found: " + key_name(agent_, e.key));
        keys.push_back(e.key);
        descriptors.push_back(e.descriptor);
    }
    return {std::move(keys), std::move(descriptors)};
}

Value OrdinaryObjectBuilder::build() {
    const auto [keys, descriptors] = checked_entries();
    // One shape of the object's own with every key in entry order, and the
    // values stored at once.
    std::vector<PropertyEntry> entries(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const PropertyDescriptor& d = descriptors[i];
        PropertyEntry& e = entries[i];
        e.key = keys[i];
        e.enumerable = d.enumerable;
        e.configurable = d.configurable;
        // A function counts as present if its field is neither empty nor undefined. An accessor is
        // then recognised by either field being non-empty, so an undefined setter beside a real
        // getter still makes an accessor.
        const bool getter = !d.get.is_empty() && !d.get.same_handle(Value::undefined());
        const bool setter = !d.set.is_empty() && !d.set.same_handle(Value::undefined());
        if (!d.get.is_empty() || !d.set.is_empty()) {
            if (!getter && !setter) panic("an intrinsic accessor without functions");
            // The kinds are 2 for a getter alone, 3 for a setter alone, 4 for both, and 0 below
            // for data. An entry from with_getter has a function and undefined, hence 2.
            e.kind = getter && setter ? 4 : getter ? 2 : 3;
            e.getter = getter ? d.get : Value::empty();
            e.setter = setter ? d.set : Value::empty();
        } else {
            e.kind = 0;
            e.value = d.value;
            // Any value of the descriptor's field other than 1 makes the property read-only.
            e.writable = d.writable == 1;
        }
    }
    // A prototype that is not an object, an empty one included, becomes kNoObject.
    const Value prototype = prototype_.is_object() ? prototype_ : kNoObject;
    auto object = PropertyStorage::fill_from_entries(agent_, prototype, entries.data(),
                                                     uint32_t(entries.size()));
    if (!object) panic("Failed to create intrinsic backing object");
    return OrdinaryObject::value_of(*object);
}

// Fills an object whose handle was given out before its properties were known, and returns that
// same handle. prototype_ plays no part here: the object keeps the prototype it was created with.
Value OrdinaryObjectBuilder::build_into(Value object) {
    const auto [keys, descriptors] = checked_entries();
    // Property storage that already exists means the object has been filled, so a second table is
    // refused instead of being merged into the first.
    if (object.tag() != Tag::Object || PropertyStorage::get_mut(agent_, object.heap_index()))
        panic("an intrinsic object built into a slot that is not unbuilt");
    fill_object(agent_, object.heap_index(), keys, descriptors);
    return object;
}

// --- the builtin function builder ---------------------------------------------

namespace {

BuiltinFunctionRecord& builtin_record(Agent& agent, Value function) {
    if (function.tag() != Tag::BuiltinFunction)
        panic("BuiltinFunctionBuilder given a value that is no builtin function");
    return agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{function.heap_index()}];
}

}  // namespace

// Two entries are added to the capacity for "length" and "name", which go in first: a capacity of
// 3 gives a size of 5. Callers count just the properties they add. The prototype starts empty,
// meaning not yet chosen, and build() settles it.
BuiltinFunctionBuilder::BuiltinFunctionBuilder(Agent& agent, uint32_t realm, Value function,
                                               uint32_t capacity)
    : OrdinaryObjectBuilder(agent, realm, Value::empty(), capacity + 2), function_(function) {
    // Set before the first push, so that each overflow of this builder reports the capacity the
    // caller passed.
    overflow_message_ = "BuiltinFunctionBuilder::with_property_capacity value exceeded";
    const BuiltinFunctionRecord& record = builtin_record(agent, function);
    with_data(intrinsic_key(agent, "length"), Value::integer(record.length),
              IntrinsicAttributes::Configurable);
    with_data(intrinsic_key(agent, "name"), record.name, IntrinsicAttributes::Configurable);
}

// Has an effect on the object only if build() creates a new one; a backing object made ahead is
// not given another prototype.
BuiltinFunctionBuilder& BuiltinFunctionBuilder::with_prototype(Value prototype) {
    prototype_ = prototype;
    return *this;
}

// The property cannot be written, enumerated or reconfigured, as the language demands for built-in
// constructors. with_data returns the base builder, so *this is returned separately to keep a
// chain of calls on this type.
BuiltinFunctionBuilder& BuiltinFunctionBuilder::with_prototype_property(Value prototype_object) {
    with_data(intrinsic_key(agent_, "prototype"), prototype_object, IntrinsicAttributes::Constant);
    return *this;
}

// Made by hand in the shape with_getter would give it; the function ends up named "get
// [Symbol.species]".
BuiltinFunctionBuilder& BuiltinFunctionBuilder::with_species_getter() {
    PropertyDescriptor d;
    d.get = create_builtin_function(
        agent_, species_getter,
        {.name = "[Symbol.species]", .length = 0, .realm = realm_, .prefix = "get"});
    d.set = Value::undefined();
    d.enumerable = false;
    d.configurable = true;
    push(well_known_key(WellKnownSymbol::Species), d);
    return *this;
}

// Returns the function itself, not the object that holds its properties.
Value BuiltinFunctionBuilder::build() {
    // The default is looked up here and not in the constructor, so the realm's
    // %Function.prototype% has to exist only by the time of building.
    if (prototype_.is_empty()) prototype_ = realm_record(agent_, realm_).function_prototype;
    if (prototype_.is_empty()) panic("a builtin function built before %Function.prototype%");
    // A backing object made ahead (so that objects could inherit from the
    // function before its table was built) is filled in place.
    const uint32_t reserved = builtin_record(agent_, function_).backing_object;
    // Index 0 means that no object was made ahead. Otherwise the existing one is filled, so
    // objects that already inherit from it see the properties.
    const Value backing = reserved != 0 ? build_into(OrdinaryObject::value_of(reserved))
                                        : OrdinaryObjectBuilder::build();
    // The record is looked up again because objects were built in between. For an object made
    // ahead this writes back the index that was already there.
    builtin_record(agent_, function_).backing_object = backing.heap_index();
    return function_;
}

// --- realm roots ---------------------------------------------------------------

uint32_t root_realm(Agent& agent, uint32_t realm) {
    // Takes the first slot holding 0 and grows the list only if there is none. With roots {1, 0,
    // 3}, realm 4 goes to position 1; with {1, 2}, realm 3 is appended at position 2. The returned
    // root is this zero-based position, not the realm's one-based handle.
    std::vector<uint32_t>& roots = agent.realm_roots;
    uint32_t position = 0;
    while (position < roots.size() && roots[position] != 0) ++position;
    // The limit applies to positions, so slots freed by unroot_realm can be taken again without
    // counting against it.
    if (position >= kMaxRealms) panic("Only up to 256 simultaneous Realms are supported");
    if (position == roots.size())
        roots.push_back(realm);
    else
        roots[position] = realm;
    return position;
}

void unroot_realm(Agent& agent, uint32_t root) {
    if (root >= agent.realm_roots.size() || agent.realm_roots[root] == 0)
        panic("Couldn't find Realm by RealmRoot");
    // The slot is cleared and not erased, because the other roots are positions and would shift.
    // Releasing the same root again panics unless the slot has been reused.
    agent.realm_roots[root] = 0;
}

uint32_t realm_by_root(const Agent& agent, uint32_t root) {
    if (root >= agent.realm_roots.size() || agent.realm_roots[root] == 0)
        panic("Couldn't find Realm by RealmRoot");
    return agent.realm_roots[root];
}

// The well-known symbols are the agent's, shared by all its realms: the
// first realm makes them, at their fixed indexes 1..13.
void create_well_known_symbols(Agent& agent) {
    // The order fixes each symbol's heap index, on which well_known_key relies.
    static constexpr std::string_view kDescriptions[kWellKnownSymbolCount] = {
        "Symbol.asyncIterator", "Symbol.hasInstance", "Symbol.isConcatSpreadable",
        "Symbol.iterator",      "Symbol.match",       "Symbol.matchAll",
        "Symbol.replace",       "Symbol.search",      "Symbol.species",
        "Symbol.split",         "Symbol.toPrimitive", "Symbol.toStringTag",
        "Symbol.unscopables"};
    // Later realms find the symbols in place and return here.
    if (agent.heap.symbols.size() >= kWellKnownSymbolCount) return;
    // An earlier symbol would hold index 1 and push the well-known ones to 2..14, so that
    // well_known_key would yield the wrong symbols.
    if (agent.heap.symbols.size() != 0) panic("symbols made before the well-known symbols");
    for (std::string_view d : kDescriptions)
        agent.heap.symbols.push(SymbolHeapData{String::from_str(agent, d)});
}

namespace {

// Defines a global data property of the realm's global object, writable,
// not enumerable, configurable unless `constant`.
JsResult<> define_global(Agent& agent, Value global, PropertyKey key, Value value, bool constant) {
    // `constant` switches off both flags at once: a global is either writable and configurable or
    // neither.
    const PropertyDescriptor d = PropertyDescriptor::data(value, !constant, false, !constant);
    // There are two ways to fail: a thrown error is passed on by the macro, while a plain refusal
    // comes back as false and is turned into a TypeError below.
    KORVA_TRY(defined, Object::internal_define_own_property(agent, global, key, d));
    if (!*defined)
        return fail(
            throw_exception_with_message(agent, ExceptionType::TypeError,
                                         "Cannot define property '" + key_name(agent, key) + "'."));
    return {};
}

}  // namespace

// Defines the standard globals on the realm's global object and returns that object. The global
// environment and the intrinsics must be in place; the first error stops the work, leaving the
// earlier bindings defined.
JsResult<Value> set_default_global_bindings(Agent& agent, uint32_t realm) {
    const uint32_t environment = realm_record(agent, realm).global_environment;
    if (environment == 0 || environment > agent.heap.environments.global.size())
        panic("Invalid environment handle");
    auto define = [&](std::string_view name, Value value, bool constant) -> JsResult<> {
        return define_global(agent, realm_record(agent, realm).global_object,
                             intrinsic_key(agent, name), value, constant);
    };
    // For values that must exist already. An empty one means create_intrinsics did not set it,
    // which panics with the global's name instead of defining an empty value.
    auto bind = [&](std::string_view name, Value value) -> JsResult<> {
        if (value.is_empty()) panic("the global " + std::string(name) + " has no intrinsic");
        return define(name, value, false);
    };
    // Read from the environment and not from the record's global_object, so that globalThis
    // matches what `this` is in global code.
    const Value global_this =
        agent.heap.environments.global[HeapIndex<GlobalEnvironmentKind>{environment}].global_this;
    if (auto r = bind("globalThis", global_this); !r) return fail(r.error());
    // The language makes Infinity, NaN and undefined read-only and permanent, hence `constant` for
    // these three.
    if (auto r = define("Infinity",
                        Number::from_f64(agent, std::numeric_limits<double>::infinity()), true);
        !r)
        return fail(r.error());
    if (auto r =
            define("NaN", Number::from_f64(agent, std::numeric_limits<double>::quiet_NaN()), true);
        !r)
        return fail(r.error());
    if (auto r = define("undefined", Value::undefined(), true); !r) return fail(r.error());

    // The global functions, in the order of RealmRecord::global_functions.
    static constexpr std::string_view kFunctions[kGlobalFunctionCount] = {
        "eval",      "isFinite",           "isNaN",     "parseFloat",         "parseInt",
        "decodeURI", "decodeURIComponent", "encodeURI", "encodeURIComponent", "escape",
        "unescape"};
    // Name and function are paired by position alone, so a change to one list's order would bind
    // functions under wrong names.
    for (uint32_t i = 0; i < kGlobalFunctionCount; ++i)
        if (auto r = bind(kFunctions[i], realm_record(agent, realm).global_functions[i]); !r)
            return fail(r.error());

    // The constructors, in alphabetical order without regard to case.
    using P = ProtoIntrinsic;
    struct Binding {
        std::string_view name;
        P member;
        // When set, this takes precedence and `member` is ignored. In the Proxy row P::Object
        // merely fills the field.
        std::optional<RealmIntrinsic> other =
            std::nullopt;  // a constructor without a ProtoIntrinsic
    };
    static constexpr Binding kConstructors[] = {
        {"AggregateError", P::AggregateError},
        {"Array", P::Array},
        {"ArrayBuffer", P::ArrayBuffer},
        {"BigInt", P::BigInt},
        {"BigInt64Array", P::BigInt64Array},
        {"BigUint64Array", P::BigUint64Array},
        {"Boolean", P::Boolean},
        {"DataView", P::DataView},
        {"Date", P::Date},
        {"Error", P::Error},
        {"EvalError", P::EvalError},
        {"FinalizationRegistry", P::FinalizationRegistry},
        {"Float32Array", P::Float32Array},
        {"Float64Array", P::Float64Array},
        {"Function", P::Function},
        {"Int8Array", P::Int8Array},
        {"Int16Array", P::Int16Array},
        {"Int32Array", P::Int32Array},
        {"Iterator", P::Iterator},
        {"Map", P::Map},
        {"Number", P::Number},
        {"Object", P::Object},
        {"Promise", P::Promise},
        {"Proxy", P::Object, RealmIntrinsic::Proxy},
        {"RangeError", P::RangeError},
        {"ReferenceError", P::ReferenceError},
        {"RegExp", P::RegExp},
        {"Set", P::Set},
        {"String", P::String},
        {"Symbol", P::Symbol},
        {"SyntaxError", P::SyntaxError},
        {"TypeError", P::TypeError},
        {"Uint8Array", P::Uint8Array},
        {"Uint8ClampedArray", P::Uint8ClampedArray},
        {"Uint16Array", P::Uint16Array},
        {"Uint32Array", P::Uint32Array},
        {"URIError", P::URIError},
        {"WeakMap", P::WeakMap},
        {"WeakRef", P::WeakRef},
        {"WeakSet", P::WeakSet},
    };
    for (const Binding& b : kConstructors) {
        const RealmRecord& r = realm_record(agent, realm);
        // "Map" reads the constructors table at P::Map, while "Proxy" goes through
        // realm_intrinsic.
        const Value c = b.other ? realm_intrinsic(r, *b.other) : r.constructors[uint8_t(b.member)];
        if (auto defined = bind(b.name, c); !defined) return fail(defined.error());
    }

    // The namespaces.
    for (auto [name, member] : {std::pair{std::string_view("JSON"), RealmIntrinsic::Json},
                                std::pair{std::string_view("Math"), RealmIntrinsic::Math},
                                std::pair{std::string_view("Reflect"), RealmIntrinsic::Reflect}})
        if (auto r = bind(name, realm_intrinsic(realm_record(agent, realm), member)); !r)
            return fail(r.error());
    return realm_record(agent, realm).global_object;
}

// Returns the new realm's one-based handle, fully set up and rooted, with the context stack back
// at its former depth.
uint32_t create_realm(Agent& agent, const HostGlobals& host) {
    create_well_known_symbols(agent);
    agent.add_allocated(uint32_t(sizeof(RealmRecord)));
    const uint32_t realm = agent.heap.realms.push(RealmRecord{}).one_based;
    // While this is the Agent's one realm, every context runs in it: the
    // global sites then skip their comparison of the running realm with the
    // stamp's (1). Any other realm clears that for good (2).
    agent.global_binding_any_realm =
        agent.global_binding_any_realm == 0 && agent.heap.realms.size() == 1 ? 1 : 2;
    // Pushed before create_intrinsics because create_builtin_function panics on an empty stack,
    // and because functions made without an explicit realm take the one found here.
    ExecutionContext context;
    context.realm = realm;
    agent.execution_context_stack.push_back(context);
    create_intrinsics(agent, realm);

    // The global object and the global environment over it.
    const Value global = OrdinaryObject::value_of(
        create_empty_object(agent, realm_record(agent, realm).object_prototype));
    // Stored before the bindings are made, since set_default_global_bindings reads the global
    // object from the record.
    realm_record(agent, realm).global_object = global;
    // The same object is passed twice, so the environment's global `this` is the global object
    // itself.
    const uint32_t environment = GlobalEnvironment::create(agent, global, global);
    realm_record(agent, realm).global_environment = environment;
    if (auto bound = set_default_global_bindings(agent, realm); !bound)
        panic(bound.error().value.tag() == Tag::Error
                  ? error_message(agent, bound.error().value)
                  : std::string("the global bindings could not be defined"));
    // Leaves the stack as the caller had it before the realm is rooted.
    agent.execution_context_stack.pop_back();
    root_realm(agent, realm);

    // The host globals, defined as functions of the new realm.
    agent.execution_context_stack.push_back(context);
    // The context is pushed again above because making these two functions needs a running realm.
    // They come after the standard globals and are writable and configurable like them.
    const std::pair<std::string_view, BuiltinBehaviour> host_functions[2] = {{"atob", host.atob},
                                                                             {"btoa", host.btoa}};
    for (const auto& [name, behaviour] : host_functions) {
        const Value f = create_builtin_function(
            agent, behaviour, {.name = name, .length = 1, .realm = realm, .prefix = {}});
        // A refusal and a thrown error both arrive as a failed result, and either one panics.
        if (!define_global(agent, global, intrinsic_key(agent, name), f, false))
            panic("the global " + std::string(name) + " could not be defined");
    }
    agent.execution_context_stack.pop_back();
    return realm;
}

}  // namespace korva
