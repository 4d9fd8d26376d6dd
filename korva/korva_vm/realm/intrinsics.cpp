#include "korva/korva_vm/realm/intrinsics.h"

#include <string>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/global_environment.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/string/strings.h"

namespace korva {

namespace {

// Well-known symbols by their fixed heap index.
constexpr uint32_t kSymbolToPrimitive = 11;
constexpr uint32_t kSymbolToStringTag = 12;

PropertyKey symbol_key(uint32_t index) { return PropertyKey{Value::heap(Tag::Symbol, index)}; }

RealmRecord& realm_at(Agent& agent, uint32_t realm) {
    if (realm == 0 || realm > agent.heap.realms.size()) panic("invalid Realm handle");
    return agent.heap.realms[RealmIndex{realm}];
}

PropertyDescriptor described(Value value, IntrinsicAttributes attributes) {
    switch (attributes) {
        case IntrinsicAttributes::Method: return PropertyDescriptor::data(value, true, false, true);
        case IntrinsicAttributes::Configurable: return PropertyDescriptor::data(value, false, false, true);
        case IntrinsicAttributes::Constant: return PropertyDescriptor::data(value, false, false, false);
        case IntrinsicAttributes::Plain: return PropertyDescriptor::data(value, true, true, true);
        case IntrinsicAttributes::Getter:
        case IntrinsicAttributes::Accessor: break;
    }
    panic("an accessor attribute set given to a data property");
}

// The name of a method or getter under `key`: a string key's text, or the
// bracketed description of a symbol.
std::string key_name(Agent& agent, PropertyKey key) {
    if (key.tag() == Tag::Symbol) {
        Value description = agent.heap.symbols[HeapIndex<SymbolKind>{key.value.heap_index()}].description;
        return "[" + (description.is_empty() ? std::string() : text_for_message(agent, description)) + "]";
    }
    return text_for_message(agent, key.to_value(agent));
}

// A new object with `prototype` whose properties are `entries`, in order.
Value object_with(Agent& agent, Value prototype, std::span<const PropertyKey> keys,
                  std::span<const PropertyDescriptor> descriptors) {
    const uint32_t index = create_empty_object(agent, prototype);
    const Value object = OrdinaryObject::value_of(index);
    for (size_t i = 0; i < keys.size(); ++i)
        if (!PropertyStorage::set(agent, index, object, keys[i], descriptors[i]))
            panic("Intrinsic object's property allocation failed");
    return object;
}

}  // namespace

PropertyKey intrinsic_key(Agent& agent, std::string_view text) {
    return PropertyKey::from_string(String::from_str(agent, text));
}

Value create_builtin_function(Agent& agent, BuiltinBehaviour behaviour, const BuiltinFunctionArgs& args) {
    if (agent.execution_context_stack.empty()) panic("Agent is corrupted");
    const uint32_t realm = args.realm != 0 ? args.realm : agent.execution_context_stack.back().realm;
    const Value function_prototype = realm_at(agent, realm).function_prototype;
    BuiltinFunctionRecord record;
    record.behaviour = behaviour;
    record.realm = realm;
    record.length = args.length & 0xFF;
    if (args.prefix.empty()) {
        record.name = String::from_str(agent, args.name);
    } else {
        std::string name(args.prefix);
        name += ' ';
        name += args.name;
        record.name = String::from_str(agent, name);
    }
    if (!args.prototype.is_empty() && !args.prototype.same_handle(function_prototype)) {
        const PropertyKey keys[2] = {intrinsic_key(agent, "length"), intrinsic_key(agent, "name")};
        const PropertyDescriptor descriptors[2] = {
            described(Value::integer(record.length), IntrinsicAttributes::Configurable),
            described(record.name, IntrinsicAttributes::Configurable)};
        record.backing_object = object_with(agent, args.prototype, keys, descriptors).heap_index();
    }
    return create_builtin_function(agent, record);
}

JsResult<Value> unsupported_builtin(Agent& agent, Value, std::span<Value>, Value) {
    std::string name = "function";
    if (!agent.execution_context_stack.empty()) {
        const Value function = agent.execution_context_stack.back().function;
        if (function.tag() == Tag::BuiltinFunction) {
            const Value n = agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{function.heap_index()}].name;
            if (!n.is_empty()) name = text_for_message(agent, n);
        }
    }
    return fail(throw_exception_with_message(agent, ExceptionType::TypeError, name + " is not supported"));
}

// --- the object builder ----------------------------------------------------------

OrdinaryObjectBuilder::OrdinaryObjectBuilder(Agent& agent, uint32_t realm, Value prototype, uint32_t size)
    : agent_(agent), realm_(realm), prototype_(prototype), size_(size) {
    entries_.reserve(size);
}

void OrdinaryObjectBuilder::push(PropertyKey key, const PropertyDescriptor& descriptor) {
    if (entries_.size() == size_) panic("OrdinaryObjectBuilder::with_property_capacity value exceeded");
    entries_.push_back(Entry{key, descriptor});
}

OrdinaryObjectBuilder& OrdinaryObjectBuilder::with_data(PropertyKey key, Value value,
                                                        IntrinsicAttributes attributes) {
    push(key, described(value, attributes));
    return *this;
}

OrdinaryObjectBuilder& OrdinaryObjectBuilder::with_constructor_property(Value constructor) {
    return with_data(intrinsic_key(agent_, "constructor"), constructor, IntrinsicAttributes::Method);
}

OrdinaryObjectBuilder& OrdinaryObjectBuilder::with_method(PropertyKey key, uint32_t length,
                                                          BuiltinBehaviour behaviour,
                                                          IntrinsicAttributes attributes) {
    const std::string name = key_name(agent_, key);
    const Value function = create_builtin_function(agent_, behaviour, {.name = name, .length = length, .realm = realm_, .prefix = {}});
    return with_data(key, function, attributes);
}

OrdinaryObjectBuilder& OrdinaryObjectBuilder::with_getter(PropertyKey key, BuiltinBehaviour behaviour) {
    const std::string name = key_name(agent_, key);
    PropertyDescriptor d;
    d.get = create_builtin_function(agent_, behaviour, {.name = name, .realm = realm_, .prefix = "get"});
    d.set = Value::undefined();
    d.enumerable = false;
    d.configurable = true;
    push(key, d);
    return *this;
}

Value OrdinaryObjectBuilder::build() {
    if (entries_.size() != size_) panic("assertion `left == right` failed: intrinsic property count");
    std::vector<PropertyKey> keys;
    std::vector<PropertyDescriptor> descriptors;
    keys.reserve(size_);
    descriptors.reserve(size_);
    for (const Entry& e : entries_) {
        for (const PropertyKey& earlier : keys)
            if (earlier == e.key) panic("Duplicate key found: " + key_name(agent_, e.key));
        keys.push_back(e.key);
        descriptors.push_back(e.descriptor);
    }
    return object_with(agent_, prototype_, keys, descriptors);
}

// --- realm roots ---------------------------------------------------------------

uint32_t root_realm(Agent& agent, uint32_t realm) {
    std::vector<uint32_t>& roots = agent.realm_roots;
    uint32_t position = 0;
    while (position < roots.size() && roots[position] != 0) ++position;
    if (position >= kMaxRealms) panic("Only up to 256 simultaneous Realms are supported");
    if (position == roots.size()) roots.push_back(realm);
    else roots[position] = realm;
    return position;
}

void unroot_realm(Agent& agent, uint32_t root) {
    if (root >= agent.realm_roots.size() || agent.realm_roots[root] == 0) panic("Couldn't find Realm by RealmRoot");
    agent.realm_roots[root] = 0;
}

uint32_t realm_by_root(const Agent& agent, uint32_t root) {
    if (root >= agent.realm_roots.size() || agent.realm_roots[root] == 0) panic("Couldn't find Realm by RealmRoot");
    return agent.realm_roots[root];
}

// --- intrinsics ----------------------------------------------------------------

namespace {

struct GlobalFunctionRow {
    std::string_view name;
    uint8_t length;
};
// The global function records, in creation order; `RealmRecord::
// global_functions` holds them in this order.
constexpr GlobalFunctionRow kGlobalFunctions[kGlobalFunctionCount] = {
    {"eval", 1},      {"isFinite", 1},  {"isNaN", 1},     {"parseFloat", 1},         {"parseInt", 2},
    {"decodeURI", 1}, {"decodeURIComponent", 1}, {"encodeURI", 1}, {"encodeURIComponent", 1},
    {"escape", 1},    {"unescape", 1},
};

// A constructor function record with no properties of its own yet: the
// constructor's own creator fills its table.
Value constructor_record(Agent& agent, uint32_t realm, std::string_view name, uint32_t length) {
    BuiltinFunctionRecord record;
    record.behaviour = unsupported_builtin;
    record.realm = realm;
    record.constructor = true;
    record.name = String::from_str(agent, name);
    record.length = length;
    return create_builtin_function(agent, record);
}

Value primitive_object(Agent& agent, Value primitive) {
    PrimitiveObjectRecord record;
    record.primitive = primitive;
    agent.add_allocated(kPrimitiveObjectRecordBytes);
    return Value::heap(Tag::PrimitiveObject, agent.heap.exotics.primitive_objects.push(record).one_based);
}

// Gives an intrinsic prototype that is ordinary or has its backing object
// a shape of its own, as the prototype root map expects of every prototype
// whose root shape was made ahead of it.
void make_prototype_shape_unique(Agent& agent, uint32_t holder) {
    if (!OrdinaryObject::make_shape_unique(agent, holder)) panic("Should perform GC here");
}

// Stores `backing` as the backing object of the exotic intrinsic `object`.
void attach_backing_object(Agent& agent, Value object, Value backing) {
    const uint32_t index = backing.heap_index();
    switch (object.tag()) {
        case Tag::PrimitiveObject:
            agent.heap.exotics.primitive_objects[HeapIndex<PrimitiveObjectKind>{object.heap_index()}].backing_object = index;
            break;
        case Tag::Array: agent.heap.arrays.backing_object(ArrayIndex{object.heap_index()}) = index; break;
        default: panic("a backing object attached to an object without one");
    }
    make_prototype_shape_unique(agent, index);
}

// The realm's run of root shapes: for %Object.prototype%, %Array.prototype%,
// %Number.prototype% and %String.prototype%, in that order and adjacent, so
// that arrays and wrappers without backing objects find their shape by
// offset. The three exotic prototypes exist here without backing objects.
void push_intrinsic_shapes(Agent& agent, uint32_t realm) {
    RealmRecord& r = realm_at(agent, realm);
    const Value prototypes[4] = {r.object_prototype, r.array_prototype, r.number_prototype, r.string_prototype};
    uint32_t first = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t shape = ObjectShape::push(
            agent, ObjectShapeRecord{prototypes[i], 0, 1, ElementArrayKey::Empty, ElementArrayKey::Empty}, 0);
        if (shape >= 0x7FFFFFFFu) panic("ObjectShape count overflowed");
        if (i == 0) first = shape;
        else if (shape != first + i) panic("the intrinsic root shapes are not adjacent");
    }
    realm_at(agent, realm).intrinsic_shapes = first;
    make_prototype_shape_unique(agent, prototypes[0].heap_index());
}

}  // namespace

void create_intrinsics(Agent& agent, uint32_t realm) {
    realm_at(agent, realm);
    for (uint32_t i = 0; i < kGlobalFunctionCount; ++i) {
        const Value f = create_builtin_function(
            agent, unsupported_builtin, {.name = kGlobalFunctions[i].name, .length = kGlobalFunctions[i].length, .realm = realm, .prefix = {}});
        realm_at(agent, realm).global_functions[i] = f;
    }
    auto key = [&](std::string_view text) { return intrinsic_key(agent, text); };
    auto set_constructor = [&](ProtoIntrinsic member, std::string_view name, uint32_t length) {
        const Value c = constructor_record(agent, realm, name, length);
        realm_at(agent, realm).constructors[uint8_t(member)] = c;
        return c;
    };

    // %Object.prototype%.
    const Value object_constructor = set_constructor(ProtoIntrinsic::Object, "Object", 1);
    const Value object_prototype = OrdinaryObjectBuilder(agent, realm, Value::null(), 7)
                                       .with_constructor_property(object_constructor)
                                       .with_method(key("hasOwnProperty"), 1, unsupported_builtin)
                                       .with_method(key("isPrototypeOf"), 1, unsupported_builtin)
                                       .with_method(key("propertyIsEnumerable"), 1, unsupported_builtin)
                                       .with_method(key("toLocaleString"), 0, unsupported_builtin)
                                       .with_method(key("toString"), 0, unsupported_builtin)
                                       .with_method(key("valueOf"), 0, unsupported_builtin)
                                       .build();
    realm_at(agent, realm).object_prototype = object_prototype;

    // The exotic prototypes with root shapes of the realm's run; their
    // backing objects follow with their contents.
    realm_at(agent, realm).array_prototype = Array::value_of(Array::allocate(agent, {}, 0));
    realm_at(agent, realm).number_prototype = primitive_object(agent, Value::integer(0));
    realm_at(agent, realm).string_prototype = primitive_object(agent, String::from_str(agent, ""));
    push_intrinsic_shapes(agent, realm);

    // %Boolean.prototype%: a Boolean wrapper of false.
    const Value boolean_backing = OrdinaryObjectBuilder(agent, realm, object_prototype, 3)
                                      .with_constructor_property(set_constructor(ProtoIntrinsic::Boolean, "Boolean", 1))
                                      .with_method(key("toString"), 0, unsupported_builtin)
                                      .with_method(key("valueOf"), 0, unsupported_builtin)
                                      .build();
    const Value boolean_prototype = primitive_object(agent, Value::boolean(false));
    attach_backing_object(agent, boolean_prototype, boolean_backing);
    realm_at(agent, realm).boolean_prototype = boolean_prototype;

    // %Symbol.prototype%.
    realm_at(agent, realm).symbol_prototype =
        OrdinaryObjectBuilder(agent, realm, object_prototype, 6)
            .with_constructor_property(set_constructor(ProtoIntrinsic::Symbol, "Symbol", 0))
            .with_getter(key("description"), unsupported_builtin)
            .with_method(key("toString"), 0, unsupported_builtin)
            .with_method(key("valueOf"), 0, unsupported_builtin)
            .with_method(symbol_key(kSymbolToPrimitive), 1, unsupported_builtin, IntrinsicAttributes::Configurable)
            .with_data(symbol_key(kSymbolToStringTag), String::from_str(agent, "Symbol"),
                       IntrinsicAttributes::Configurable)
            .build();

    // %Number.prototype%: a Number wrapper of 0.
    const Value number_backing = OrdinaryObjectBuilder(agent, realm, object_prototype, 7)
                                     .with_constructor_property(set_constructor(ProtoIntrinsic::Number, "Number", 1))
                                     .with_method(key("toExponential"), 1, unsupported_builtin)
                                     .with_method(key("toFixed"), 1, unsupported_builtin)
                                     .with_method(key("toLocaleString"), 0, unsupported_builtin)
                                     .with_method(key("toPrecision"), 1, unsupported_builtin)
                                     .with_method(key("toString"), 1, unsupported_builtin)
                                     .with_method(key("valueOf"), 0, unsupported_builtin)
                                     .build();
    attach_backing_object(agent, realm_at(agent, realm).number_prototype, number_backing);

    // %Array.prototype% and %String.prototype% carry their properties on
    // backing objects of %Object.prototype%.
    attach_backing_object(agent, realm_at(agent, realm).array_prototype,
                          OrdinaryObjectBuilder(agent, realm, object_prototype, 0).build());
    attach_backing_object(agent, realm_at(agent, realm).string_prototype,
                          OrdinaryObjectBuilder(agent, realm, object_prototype, 0).build());

    // %BigInt.prototype%.
    realm_at(agent, realm).bigint_prototype =
        OrdinaryObjectBuilder(agent, realm, object_prototype, 5)
            .with_constructor_property(set_constructor(ProtoIntrinsic::BigInt, "BigInt", 1))
            .with_method(key("toLocaleString"), 0, unsupported_builtin)
            .with_method(key("toString"), 0, unsupported_builtin)
            .with_method(key("valueOf"), 0, unsupported_builtin)
            .with_data(symbol_key(kSymbolToStringTag), String::from_str(agent, "BigInt"),
                       IntrinsicAttributes::Configurable)
            .build();
}

// The well-known symbols are the agent's, shared by all its realms: the
// first realm makes them, at their fixed indexes 1..13.
void create_well_known_symbols(Agent& agent) {
    static constexpr std::string_view kDescriptions[kWellKnownSymbolCount] = {
        "Symbol.asyncIterator", "Symbol.hasInstance", "Symbol.isConcatSpreadable", "Symbol.iterator",
        "Symbol.match",         "Symbol.matchAll",    "Symbol.replace",            "Symbol.search",
        "Symbol.species",       "Symbol.split",       "Symbol.toPrimitive",        "Symbol.toStringTag",
        "Symbol.unscopables"};
    if (agent.heap.symbols.size() >= kWellKnownSymbolCount) return;
    if (agent.heap.symbols.size() != 0) panic("symbols made before the well-known symbols");
    for (std::string_view d : kDescriptions)
        agent.heap.symbols.push(SymbolHeapData{String::from_str(agent, d)});
}

namespace {

// Defines a global data property of the realm's global object, writable,
// not enumerable, configurable unless `constant`.
JsResult<> define_global(Agent& agent, Value global, PropertyKey key, Value value, bool constant) {
    const PropertyDescriptor d = PropertyDescriptor::data(value, !constant, false, !constant);
    auto defined = Object::internal_define_own_property(agent, global, key, d);
    if (!defined) return fail(defined.error());
    if (!*defined)
        return fail(throw_exception_with_message(agent, ExceptionType::TypeError,
                                                 "Cannot define property '" + key_name(agent, key) + "'."));
    return {};
}

}  // namespace

uint32_t create_realm(Agent& agent, const HostGlobals& host) {
    create_well_known_symbols(agent);
    agent.add_allocated(uint32_t(sizeof(RealmRecord)));
    const uint32_t realm = agent.heap.realms.push(RealmRecord{}).one_based;
    ExecutionContext context;
    context.realm = realm;
    agent.execution_context_stack.push_back(context);
    create_intrinsics(agent, realm);

    // The global object and the global environment over it.
    const Value global = OrdinaryObject::value_of(create_empty_object(agent, realm_at(agent, realm).object_prototype));
    realm_at(agent, realm).global_object = global;
    const uint32_t environment = GlobalEnvironment::create(agent, global, global);
    realm_at(agent, realm).global_environment = environment;
    agent.execution_context_stack.pop_back();
    root_realm(agent, realm);

    // The host globals, defined as functions of the new realm.
    agent.execution_context_stack.push_back(context);
    const std::pair<std::string_view, BuiltinBehaviour> host_functions[2] = {{"atob", host.atob},
                                                                             {"btoa", host.btoa}};
    for (const auto& [name, behaviour] : host_functions) {
        const Value f = create_builtin_function(agent, behaviour, {.name = name, .length = 1, .realm = realm, .prefix = {}});
        if (!define_global(agent, global, intrinsic_key(agent, name), f, false))
            panic("the global " + std::string(name) + " could not be defined");
    }
    agent.execution_context_stack.pop_back();
    return realm;
}

}  // namespace korva
