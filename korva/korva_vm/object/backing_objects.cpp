// The backing objects of exotic objects and the [[Prototype]] slot of every
// kind: the slot of each kind's record, the default prototype of a kind
// without a backing object, the lazy creation of a backing object with the
// properties its kind synthesised until then, and the slot's writer.
#include <array>
#include <vector>
#include <string>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/object/constructor_prototypes.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/own_property.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/string/strings.h"

namespace korva {

namespace {

[[noreturn]] void unreachable() {
    panic("internal error: entered unreachable code");
}
[[noreturn]] void unsupported() {
    panic("not yet implemented");
}

// The result refers to the field inside the record, so a write through it installs a backing
// object; 0 stands for none.
template <class Kind, class Record>
uint32_t& slot_in(HeapVector<Kind, Record>& vector, uint32_t index) {
    return vector[HeapIndex<Kind>{index}].backing_object;
}

// Both tests panic: an index outside the vector, and a record whose data is gone. Callers
// therefore get a record that still has its string data.
StringIteratorRecord& string_iterator(Agent& agent, uint32_t index) {
    auto& vector = agent.heap.exotics.string_iterators;
    if (!vector.contains(HeapIndex<StringIteratorKind>{index}))
        panic("StringIterator use-after-free");
    StringIteratorRecord& r = vector[HeapIndex<StringIteratorKind>{index}];
    if (!r.data) panic("StringIterator use-after-free");
    return r;
}

// Anything that is not an object reads as no prototype, which is how the kNoObject that
// ordinary_set_prototype stores comes back as none.
std::optional<Value> present(Value prototype) {
    if (!prototype.is_object()) return std::nullopt;
    return prototype;
}

// The prototype belongs to the shape and not to the object, so objects that share a shape share it
// too. This is why changing it for one object means moving that object to another shape.
std::optional<Value> shape_prototype(Agent& agent, uint32_t ordinary) {
    return present(agent.heap.shapes[OrdinaryObject::record(agent, ordinary).shape].prototype);
}

const RealmRecord& running_realm(Agent& agent) {
    return agent.heap.realms[RealmIndex{current_realm(agent)}];
}

// The realm whose defaults the kinds without a realm of their own take.
const RealmRecord& home_realm(Agent& agent) {
    return agent.heap.realms[RealmIndex{kHomeRealm}];
}

// A record's realm, 0 standing for the home realm.
const RealmRecord& record_realm(Agent& agent, uint32_t realm) {
    return agent.heap.realms[RealmIndex{realm != 0 ? realm : kHomeRealm}];
}

// A wrapper takes the prototypes of the realm it was made in.
const RealmRecord& wrapper_realm(Agent& agent, const PrimitiveObjectRecord& r) {
    // Zero falls back to the running realm here, while record_realm takes it for the home realm;
    // the two are not interchangeable.
    return r.realm != 0 ? agent.heap.realms[RealmIndex{r.realm}] : running_realm(agent);
}

// The prototype intrinsic of a wrapped primitive.
ProtoIntrinsic wrapper_member(Value primitive) {
    switch (primitive.tag()) {
        case Tag::Boolean:
            return ProtoIntrinsic::Boolean;
        case Tag::String:
        case Tag::SmallString:
            return ProtoIntrinsic::String;
        case Tag::Symbol:
            return ProtoIntrinsic::Symbol;
        case Tag::Number:
        case Tag::Integer:
        case Tag::SmallF64:
            return ProtoIntrinsic::Number;
        case Tag::BigInt:
        case Tag::SmallBigInt:
            return ProtoIntrinsic::BigInt;
        default:
            unreachable();
    }
}

// The prototype intrinsic of an ECMAScript function by its body kind.
ProtoIntrinsic function_member(uint8_t body_kind) {
    switch (body_kind) {
        case 1:
        case 6:
            return ProtoIntrinsic::AsyncFunction;
        case 2:
            return ProtoIntrinsic::GeneratorFunction;
        case 3:
            return ProtoIntrinsic::AsyncGeneratorFunction;
        default:
            // Kinds above 6 are sorted by two bits: 10 has bit 2 set and bit 4 clear and gives
            // GeneratorFunction, while 7 has both set and gives Function. Kinds 0, 4 and 5 fail
            // the first test and give Function.
            if (body_kind > 6 && (body_kind & 2) && !(body_kind & 4))
                return ProtoIntrinsic::GeneratorFunction;
            return ProtoIntrinsic::Function;
    }
}

// The prototype intrinsic of the kinds whose default follows from the tag.
ProtoIntrinsic tag_member(Tag tag) {
    // Typed arrays are settled first because the switch has no case for them. Functions, errors
    // and primitive wrappers are not covered here either and would panic; default_prototype_of
    // handles those itself.
    if (is_typed_array_tag(tag)) return typed_array_kind_member(tag);
    switch (tag) {
        case Tag::Array:
            return ProtoIntrinsic::Array;
        case Tag::Date:
            return ProtoIntrinsic::Date;
        case Tag::FinalizationRegistry:
            return ProtoIntrinsic::FinalizationRegistry;
        case Tag::Map:
            return ProtoIntrinsic::Map;
        case Tag::Promise:
            return ProtoIntrinsic::Promise;
        case Tag::RegExp:
            return ProtoIntrinsic::RegExp;
        case Tag::Set:
            return ProtoIntrinsic::Set;
        case Tag::WeakMap:
            return ProtoIntrinsic::WeakMap;
        case Tag::WeakRef:
            return ProtoIntrinsic::WeakRef;
        case Tag::WeakSet:
            return ProtoIntrinsic::WeakSet;
        case Tag::ArrayBuffer:
            return ProtoIntrinsic::ArrayBuffer;
        case Tag::DataView:
            return ProtoIntrinsic::DataView;
        case Tag::AsyncGenerator:
            return ProtoIntrinsic::AsyncGenerator;
        case Tag::ArrayIterator:
            return ProtoIntrinsic::ArrayIterator;
        case Tag::SetIterator:
            return ProtoIntrinsic::SetIterator;
        case Tag::MapIterator:
            return ProtoIntrinsic::MapIterator;
        case Tag::StringIterator:
            return ProtoIntrinsic::StringIterator;
        case Tag::RegExpStringIterator:
            return ProtoIntrinsic::RegExpStringIterator;
        case Tag::Generator:
            return ProtoIntrinsic::Generator;
        default:
            unreachable();
    }
}

// The prototype of an exotic object that has no backing object.
std::optional<Value> default_prototype_of(Agent& agent, Value object) {
    const uint32_t index = object.heap_index();
    Heap& heap = agent.heap;
    switch (object.tag()) {
        case Tag::BoundFunction:
            // Bound functions take their target's prototype when they are
            // made, on a backing object unless it is this one.
            return present(home_realm(agent).function_prototype);
        case Tag::BuiltinFunction:
            return present(
                record_realm(agent,
                             heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{index}].realm)
                    .function_prototype);
        case Tag::BuiltinConstructorFunction:
            return present(
                record_realm(
                    agent,
                    heap.functions.constructors[HeapIndex<BuiltinConstructorFunctionKind>{index}]
                        .realm)
                    .function_prototype);
        case Tag::BuiltinPromiseResolvingFunction:
        case Tag::BuiltinPromiseFinallyFunction:
            return present(home_realm(agent).function_prototype);
        case Tag::ECMAScriptFunction: {
            const ECMAScriptFunctionRecord& r =
                heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{index}];
            // The function's own realm is used as it stands, with no fallback for zero, so the
            // record has to name a realm.
            const RealmRecord& realm = heap.realms[RealmIndex{r.realm}];
            return present(default_prototype(realm, function_member(r.body_kind)));
        }
        case Tag::PrimitiveObject: {
            const PrimitiveObjectRecord& r =
                heap.exotics.primitive_objects[HeapIndex<PrimitiveObjectKind>{index}];
            return present(default_prototype(wrapper_realm(agent, r), wrapper_member(r.primitive)));
        }
        case Tag::Error: {
            const ErrorHeapData& r = heap.errors[ErrorIndex{index}];
            const RealmRecord& realm =
                r.realm != 0 ? heap.realms[RealmIndex{r.realm}] : running_realm(agent);
            // The mask keeps the index within 0 to 7 whatever the kind byte holds.
            return present(realm.error_prototypes[uint8_t(r.kind) & 7]);
        }
        case Tag::Generator:
        case Tag::AsyncGenerator: {
            // The realm the generator was made in, not the reader's.
            const uint32_t made_in =
                object.tag() == Tag::Generator
                    ? heap.generators.generators[HeapIndex<GeneratorKind>{index}].realm
                    : heap.generators.async_generators[HeapIndex<AsyncGeneratorKind>{index}].realm;
            const RealmRecord& realm =
                made_in != 0 ? heap.realms[RealmIndex{made_in}] : running_realm(agent);
            return present(default_prototype(realm, tag_member(object.tag())));
        }
        default:
            // These kinds answer with the home realm whoever asks. An object of such a kind that
            // belongs to another realm needs a backing object to say so, which
            // keep_running_realm_prototype gives it.
            return present(default_prototype(home_realm(agent), tag_member(object.tag())));
    }
}

// --- creating backing objects ----------------------------------------------

constexpr uint8_t kDataEntry = 0;

// Properties built here differ in writable and configurable alone; enumerable is false for all of
// them.
PropertyEntry data_entry(PropertyKey key, Value value, bool writable, bool configurable) {
    PropertyEntry e;
    e.key = key;
    e.kind = kDataEntry;
    e.value = value;
    e.writable = writable;
    e.enumerable = false;
    e.configurable = configurable;
    return e;
}

// A missing name still yields a property: the internal empty marker must not become a property's
// value, so the empty string takes its place.
Value name_or_empty(Value name) {
    return name.is_empty() ? Value::empty_string() : name;
}

// The properties a kind has synthesised from its record so far.
struct Synthesised {
    // Room for the largest set a kind has: "length" and "name" of a function, or "message" and
    // "cause" of an error. add does not check the bound, so a kind with a third property needs a
    // larger array here and in make_backing_object.
    std::array<PropertyEntry, 2> entries;
    uint32_t count = 0;
    void add(const PropertyEntry& e) { entries[count++] = e; }
};

// "length" goes before "name", and that order shows in the own keys and in the layout of the
// backing object. Both are read-only but configurable.
void function_properties(Synthesised& out, uint32_t length, Value name) {
    out.add(data_entry(length_key(), Value::integer(length), false, true));
    out.add(data_entry(name_key(), name_or_empty(name), false, true));
}

// Works out the properties from the record alone, without looking at the backing object. Lookup,
// key listing and make_backing_object share it, so an object shows the same properties before and
// after its backing object is made. Once that object exists it holds the current state, and the
// answer here may be stale.
Synthesised synthesised_properties(Agent& agent, Value object) {
    Synthesised out;
    const uint32_t index = object.heap_index();
    Heap& heap = agent.heap;
    switch (object.tag()) {
        case Tag::BoundFunction: {
            const auto& r = heap.functions.bound[HeapIndex<BoundFunctionKind>{index}];
            function_properties(out, r.length, r.name);
            break;
        }
        case Tag::BuiltinFunction: {
            const auto& r = heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{index}];
            // Only the low byte of the field counts as the "length": a field of 0x0103 gives 3.
            function_properties(out, r.length & 0xFF, r.name);
            break;
        }
        case Tag::ECMAScriptFunction: {
            const auto& r = heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{index}];
            function_properties(out, r.length, r.name);
            break;
        }
        case Tag::BuiltinPromiseResolvingFunction:
            // A resolving function takes one argument and has no name in its record, so "name"
            // becomes the empty string.
            function_properties(out, 1, Value::empty());
            break;
        case Tag::BuiltinConstructorFunction: {
            // Only read while the constructor has no backing object: its
            // "length" lives on the backing object alone.
            const auto& r =
                heap.functions.constructors[HeapIndex<BuiltinConstructorFunctionKind>{index}];
            out.add(data_entry(name_key(), r.class_name, false, true));
            break;
        }
        case Tag::BuiltinPromiseFinallyFunction: {
            const auto& r =
                heap.functions.finally_functions[HeapIndex<PromiseFinallyFunctionKind>{index}];
            // Kinds up to and including kFinallyCatch report a "length" of 1, later ones 0.
            function_properties(out, r.kind <= kFinallyCatch ? 1 : 0, Value::empty());
            break;
        }
        case Tag::Error: {
            const ErrorHeapData& r = heap.errors[ErrorIndex{index}];
            // An error has "message" and "cause" only where the record holds them, so the count
            // may be 0, 1 or 2. When both exist, "message" comes first.
            if (!r.message.is_empty()) out.add(data_entry(message_key(), r.message, true, true));
            if (!r.cause.is_empty()) out.add(data_entry(cause_key(), r.cause, true, true));
            break;
        }
        case Tag::RegExp: {
            const RegExpRecord& r = heap.exotics.regexps[HeapIndex<RegExpKind>{index}];
            // The sentinel must not leak out as a number, so an unset index reads as undefined.
            // The property is writable but, unlike the others synthesised here, not configurable.
            Value last =
                r.last_index == kLastIndexUnset ? Value::undefined() : Value::integer(r.last_index);
            out.add(data_entry(last_index_key(agent), last, true, false));
            break;
        }
        default:
            break;
    }
    return out;
}

}  // namespace

// A scan over two entries at the most. A function's pending "prototype" is not reported here,
// since describing it would mean creating the object; reads_pending_prototype recognises that key
// instead.
std::optional<PropertyDescriptor> synthesised_own_property(Agent& agent, Value object,
                                                           PropertyKey key) {
    Synthesised properties = synthesised_properties(agent, object);
    for (uint32_t i = 0; i < properties.count; ++i) {
        const PropertyEntry& e = properties.entries[i];
        if (e.key == key)
            return PropertyDescriptor::data(e.value, e.writable, e.enumerable, e.configurable);
    }
    return std::nullopt;
}

void synthesised_own_keys(Agent& agent, Value object, std::vector<PropertyKey>& out) {
    Synthesised properties = synthesised_properties(agent, object);
    for (uint32_t i = 0; i < properties.count; ++i) out.push_back(properties.entries[i].key);
    // The pending key goes last, the place make_backing_object gives it, so the order stays the
    // same once the object is made. Listing the key does not create the prototype object.
    if (prototype_pending(agent, object)) out.push_back(prototype_key(agent));
}

// Other kinds answer false from the tag; for an ECMAScript function the overload on its record
// decides.
bool prototype_pending(Agent& agent, Value object) {
    return object.tag() == Tag::ECMAScriptFunction &&
           prototype_pending(
               agent.heap.functions
                   .ecmascript[HeapIndex<ECMAScriptFunctionKind>{object.heap_index()}]);
}

bool reads_pending_prototype(Agent& agent, Value object, PropertyKey key) {
    // The tag is tested first, so a key of another kind is turned away before the function's
    // record is read.
    return key.tag() == Tag::String && prototype_pending(agent, object) &&
           key == prototype_key(agent);
}

namespace {

// The "prototype" entry of a function whose prototype object was left to
// its first need: a new object of the function's realm whose
// "constructor" points back, writable, neither enumerable nor
// configurable. Both objects are made in one step each, with the layout
// that defining them one property at a time would give.
PropertyEntry made_prototype_entry(Agent& agent, Value function) {
    const uint32_t realm =
        agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{function.heap_index()}]
            .realm;
    const Value object_prototype = agent.heap.realms[RealmIndex{realm}].object_prototype;
    const PropertyKey constructor_key{
        memo_static_string(agent, agent.constructor_key_memo, "constructor")};
    auto shape = ObjectShape::add_properties(
        agent, ObjectShape::get_shape_for_prototype(agent, object_prototype),
        std::span<const PropertyKey>(&constructor_key, 1), agent.prototype_shape_memo);
    // Callers get a plain entry with no way to report failed allocation, so lack of room ends in a
    // panic.
    if (!shape) panic("Failed to create object: no room for the prototype's shape");
    const PropertyEntry constructor =
        data_entry(constructor_key, function, /*writable=*/true, /*configurable=*/true);
    // The final argument is share_attributes: the prototype objects made here have the same single
    // entry with the same attributes, differing only in its value.
    const Value prototype = OrdinaryObject::value_of(OrdinaryObject::create_with_entries(
        agent, *shape, std::span<const PropertyEntry>(&constructor, 1), true));
    // The entry is handed back and not stored on the function; make_backing_object places it among
    // the function's other properties.
    return data_entry(prototype_key(agent), prototype, /*writable=*/true, /*configurable=*/false);
}

// The backing object with what the record synthesised, and the
// "prototype" of a function that left it to this point.
uint32_t make_backing_object(Agent& agent, Value object) {
    // A constructor's synthesised set lacks "length", so a backing object made here would lose it.
    // Constructors have to receive theirs by another route before anything asks for one.
    if (object.tag() == Tag::BuiltinConstructorFunction) unreachable();
    if (backing_object_field(agent, object) != 0) panic("a backing object is created twice");
    // Read while the slot is still 0, so this is the kind's default prototype. Once the slot is
    // set, internal_prototype would answer from the backing object's shape.
    std::optional<Value> prototype = Object::internal_prototype(agent, object);
    const bool function_kind = object.is_function();
    // No prototype has been set on the object yet, and a function's default is an intrinsic of its
    // realm, so finding none is an internal error. A function can still lose its prototype later,
    // through ordinary_set_prototype.
    if (function_kind && !prototype) panic("a function without a prototype");
    uint32_t shape =
        ObjectShape::get_shape_for_prototype(agent, prototype ? *prototype : Value::null());
    Synthesised synthesised = synthesised_properties(agent, object);
    // Two synthesised entries at the most, plus one for a pending "prototype".
    std::array<PropertyEntry, 3> properties;
    uint32_t count = synthesised.count;
    for (uint32_t i = 0; i < count; ++i) properties[i] = synthesised.entries[i];
    // New functions' backing objects, made many times with one layout,
    // share their attributes.
    const bool pending = prototype_pending(agent, object);
    // Appended last: a function with a pending prototype ends up with "length", "name",
    // "prototype" and a count of 3.
    if (pending) properties[count++] = made_prototype_entry(agent, object);
    std::array<PropertyKey, properties.size()> keys{};
    // The keys that build the shape must stand in the same order as the entries, because keys[i]
    // and properties[i] describe one property.
    for (uint32_t i = 0; i < count; ++i) keys[i] = properties[i].key;
    AllocResult<uint32_t> next = ObjectShape::add_properties(
        agent, shape, std::span<const PropertyKey>(keys.data(), count), agent.backing_shape_memo);
    if (!next) panic("Should perform GC here");
    shape = *next;
    uint32_t backing = OrdinaryObject::create_with_entries(
        agent, shape, std::span<const PropertyEntry>(properties.data(), count),
        /*share_attributes=*/pending);
    // The slot is looked up after the allocations and not carried across them. The second test
    // catches a backing object installed in the meantime, which the assignment would otherwise
    // replace along with its properties.
    uint32_t& slot = backing_object_field(agent, object);
    if (slot != 0) panic("a backing object is created twice");
    // From here on the backing object decides the prototype and the properties, and changes to
    // them no longer reach the record's synthesised values.
    slot = backing;
    return backing;
}

}  // namespace

bool is_backing_object_kind(Tag tag) {
    switch (tag) {
        case Tag::Object:
        case Tag::Arguments:
        case Tag::Proxy:
        case Tag::Module:
        case Tag::BuiltinProxyRevokerFunction:
        case Tag::EmbedderObject:
            return false;
        default:
            // Object tags start at Tag::Object, and unassigned values in that range are left out.
            // A newly added object tag lands here and answers true, so it also needs a case in
            // backing_object_field, which panics on tags it does not know.
            return uint8_t(tag) >= uint8_t(Tag::Object) && is_assigned_tag(uint8_t(tag));
    }
}

PropertyKey last_index_key(Agent& agent) {
    return PropertyKey{memo_static_string(agent, agent.last_index_key_memo, "lastIndex")};
}

// One lookup serves reading and writing, and 0 means that no backing object exists. Object,
// Arguments, Proxy and Module have no such slot and panic here, so callers sort those tags out
// first.
uint32_t& backing_object_field(Agent& agent, Value object) {
    const uint32_t index = object.heap_index();
    Heap& heap = agent.heap;
    switch (object.tag()) {
        case Tag::BoundFunction:
            return slot_in(heap.functions.bound, index);
        case Tag::BuiltinFunction:
            return slot_in(heap.functions.builtin, index);
        case Tag::ECMAScriptFunction:
            return slot_in(heap.functions.ecmascript, index);
        case Tag::BuiltinConstructorFunction:
            return slot_in(heap.functions.constructors, index);
        case Tag::BuiltinPromiseResolvingFunction:
            return slot_in(heap.functions.resolving, index);
        case Tag::BuiltinPromiseFinallyFunction:
            return slot_in(heap.functions.finally_functions, index);
        case Tag::PrimitiveObject:
            return slot_in(heap.exotics.primitive_objects, index);
        case Tag::Array:
            return heap.arrays.backing_object(ArrayIndex{index});
        case Tag::Date:
            return slot_in(heap.exotics.dates, index);
        case Tag::Error:
            return slot_in(heap.errors, index);
        case Tag::FinalizationRegistry:
            return slot_in(heap.exotics.finalization_registries, index);
        case Tag::Map:
            return heap.maps[MapIndex{index}].backing_object;
        case Tag::Promise:
            return slot_in(heap.promises.promises, index);
        case Tag::RegExp:
            return slot_in(heap.exotics.regexps, index);
        case Tag::Set:
            return heap.sets[SetIndex{index}].backing_object;
        case Tag::WeakMap:
            return slot_in(heap.exotics.weak_maps, index);
        case Tag::WeakRef:
            return slot_in(heap.exotics.weak_refs, index);
        case Tag::WeakSet:
            return slot_in(heap.exotics.weak_sets, index);
        case Tag::ArrayBuffer:
            return slot_in(heap.exotics.array_buffers, index);
        case Tag::DataView:
            return slot_in(heap.exotics.data_views, index);
        // The typed array kinds share one vector, so an index identifies the record without the
        // element type.
        case Tag::Int8Array:
        case Tag::Uint8Array:
        case Tag::Uint8ClampedArray:
        case Tag::Int16Array:
        case Tag::Uint16Array:
        case Tag::Int32Array:
        case Tag::Uint32Array:
        case Tag::BigInt64Array:
        case Tag::BigUint64Array:
        case Tag::Float32Array:
        case Tag::Float64Array:
            return slot_in(heap.exotics.typed_arrays, index);
        case Tag::AsyncGenerator:
            return slot_in(heap.generators.async_generators, index);
        case Tag::ArrayIterator:
            return slot_in(heap.exotics.array_iterators, index);
        case Tag::SetIterator:
            return slot_in(heap.exotics.set_iterators, index);
        case Tag::MapIterator:
            return slot_in(heap.exotics.map_iterators, index);
        case Tag::StringIterator:
            // Goes through the checked lookup, so an iterator whose data is gone panics instead of
            // giving out its slot.
            return string_iterator(agent, index).backing_object;
        case Tag::RegExpStringIterator:
            return slot_in(heap.exotics.regexp_string_iterators, index);
        case Tag::Generator:
            return slot_in(heap.generators.generators, index);
        case Tag::BuiltinProxyRevokerFunction:
        case Tag::EmbedderObject:
            unsupported();
        default:
            unreachable();
    }
}

// Never creates anything: 0 tells the caller that the object still lives on its defaults. Ordinary
// objects and arguments are their own backing object, so their own index comes back. A proxy must
// be handled before the call.
uint32_t Object::backing_object(Agent& agent, Value object) {
    switch (object.tag()) {
        case Tag::Object:
        case Tag::Arguments:
            return object.heap_index();
        case Tag::Module:
            return 0;
        case Tag::Proxy:
            unreachable();
        default:
            return backing_object_field(agent, object);
    }
}

// Repeated calls give the same index, since an existing backing object is returned first. A module
// panics here, where backing_object answers 0, because the caller is about to store something on
// the result.
uint32_t Object::create_backing_object(Agent& agent, Value object) {
    switch (object.tag()) {
        case Tag::Object:
        case Tag::Arguments:
            return object.heap_index();
        case Tag::Proxy:
        case Tag::Module:
            unreachable();
        default:
            break;
    }
    if (uint32_t backing = backing_object_field(agent, object)) return backing;
    return make_backing_object(agent, object);
}

// Looks in the object's own shape, then the backing object's shape, then the kind's default, and
// creates nothing on the way. None stands for a null prototype, and is also the answer for a
// module.
std::optional<Value> Object::internal_prototype(Agent& agent, Value object) {
    switch (object.tag()) {
        case Tag::Object:
        case Tag::Arguments:
            return shape_prototype(agent, object.heap_index());
        case Tag::Module:
            return std::nullopt;
        case Tag::Proxy:
            unreachable();
        default:
            break;
    }
    // A backing object settles the answer even when it has no prototype. Falling through to the
    // default would undo a prototype that was set to null.
    if (uint32_t backing = backing_object_field(agent, object))
        return shape_prototype(agent, backing);
    return default_prototype_of(agent, object);
}

// Gives an exotic object without a backing object a shape to be known by, without creating one.
uint32_t Object::object_shape(Agent& agent, Value object) {
    switch (object.tag()) {
        case Tag::Object:
        case Tag::Arguments:
            return OrdinaryObject::record(agent, object.heap_index()).shape;
        case Tag::Proxy:
        case Tag::Module:
            unreachable();
        default:
            break;
    }
    if (uint32_t backing = backing_object_field(agent, object))
        return OrdinaryObject::record(agent, backing).shape;
    // An offset picks a shape stored after the realm's intrinsic_shapes index: 1 for arrays, 2 for
    // Number wrappers, 3 for String wrappers. With a first index of 40, a String wrapper gets 43.
    // Offset 0 means no such shape, and the prototype decides below.
    uint32_t offset = 0;
    const RealmRecord* realm = &home_realm(agent);
    if (object.tag() == Tag::Array) {
        offset = 1;
    } else if (object.tag() == Tag::PrimitiveObject) {
        const PrimitiveObjectRecord& r =
            agent.heap.exotics
                .primitive_objects[HeapIndex<PrimitiveObjectKind>{object.heap_index()}];
        ProtoIntrinsic member = wrapper_member(r.primitive);
        offset = member == ProtoIntrinsic::Number ? 2 : member == ProtoIntrinsic::String ? 3 : 0;
        // A wrapper uses the shapes of its own realm; arrays keep the home realm set above, which
        // is also where their default prototype comes from.
        realm = &wrapper_realm(agent, r);
    }
    if (offset != 0) {
        const uint32_t first = realm->intrinsic_shapes;
        if (first == 0) panic("ObjectShape index is a non-zero u31");
        // Added in 64 bits so that the sum cannot wrap before the test. A first index of
        // 0x7FFFFFFD with offset 3 makes 0x80000000 and panics.
        if (uint64_t(first) + offset > 0x7FFFFFFFu) panic("ObjectShape count overflowed");
        return first + offset;
    }
    // The same prototype shape that make_backing_object starts from before it adds properties.
    std::optional<Value> prototype = Object::internal_prototype(agent, object);
    return ObjectShape::get_shape_for_prototype(agent, prototype ? *prototype : Value::null());
}

void Object::keep_running_realm_prototype(Agent& agent, Value object) {
    // With no code running there is no realm to take over, and the kind's default stands.
    if (agent.execution_context_stack.empty()) return;
    const uint32_t realm = agent.execution_context_stack.back().realm;
    // Objects made in the home realm already have the right default, so they are spared a backing
    // object.
    if (realm == kHomeRealm || realm == 0) return;
    const ProtoIntrinsic member =
        object.is_function() ? ProtoIntrinsic::Function : tag_member(object.tag());
    const Value prototype = default_prototype(agent.heap.realms[RealmIndex{realm}], member);
    // If the prototype differs from the object's present one, this call creates the backing object
    // that remembers it.
    if (prototype.is_object()) Object::internal_set_prototype(agent, object, prototype);
}

void Object::internal_set_prototype(Agent& agent, Value object, std::optional<Value> prototype) {
    switch (object.tag()) {
        case Tag::Object:
        case Tag::Arguments:
            return ordinary_set_prototype(agent, object.heap_index(), prototype);
        case Tag::Proxy:
        case Tag::Module:
            unreachable();
        default:
            break;
    }
    uint32_t backing = backing_object_field(agent, object);
    if (backing == 0) {
        std::optional<Value> current = Object::internal_prototype(agent, object);
        // Equal means both absent or both the same object. Testing before creation keeps an
        // assignment that changes nothing from costing a backing object.
        if (current.has_value() == prototype.has_value() &&
            (!current || current->same_handle(*prototype)))
            return;
        // Made with the present prototype and the synthesised properties first, then switched
        // below, so a function keeps "length" and "name" when its prototype changes.
        backing = make_backing_object(agent, object);
    }
    ordinary_set_prototype(agent, backing, prototype);
}

void ordinary_set_prototype(Agent& agent, uint32_t object, std::optional<Value> prototype) {
    Heap& heap = agent.heap;
    const uint32_t word = OrdinaryObject::record(agent, object).shape;
    // A copy and not a reference: the shapes added below go into the same table, and the old key
    // list is still needed after that.
    const ObjectShapeRecord s = heap.shapes[word];
    std::optional<Value> current = present(s.prototype);
    if (current.has_value() == prototype.has_value() &&
        (!current || current->same_handle(*prototype)))
        return;
    const Value stored = prototype ? *prototype : kNoObject;
    // A unique shape belongs to this object alone, so its prototype can be changed in place
    // without affecting another object.
    if (ObjectShape::is_unique(heap, word)) {
        heap.shapes[word].prototype = stored;
        return;
    }
    // A presized storage with slots to spare fits no shape of the new
    // prototype's tree: the object keeps it under a shape of its own.
    if (s.values_class != smallest_class(s.key_count)) {
        if (!OrdinaryObject::make_shape_unique(agent, object)) panic("Should perform GC here");
        // The index is read again because make_shape_unique has given the object a new shape; word
        // still names the shared one, whose prototype must stay as it is.
        heap.shapes[OrdinaryObject::record(agent, object).shape].prototype = stored;
        return;
    }
    // From here the object's keys are replayed, in their order, from the root shape of the new
    // prototype. With no keys both loops do nothing and the root itself is the result.
    uint32_t at =
        ObjectShape::get_shape_for_prototype(agent, prototype ? *prototype : Value::null());
    std::vector<PropertyKey> keys;
    {
        std::span<const PropertyKey> list =
            heap.elements.get_keys(s.keys_class, s.keys, s.key_count);
        // Copied out so that the walk does not depend on a span into the element storage while
        // shapes are being added.
        keys.assign(list.begin(), list.end());
    }
    uint32_t i = 0;
    for (; i < keys.size(); ++i) {
        // Reuses shapes that other objects with this prototype have already made. For keys a, b, c
        // where a and b exist, the loop stops with i at 2, and one shape is left to make.
        uint32_t child = ObjectShape::find_transition(heap, at, keys[i]);
        if (child == 0) break;
        at = child;
    }
    // Room for the missing shapes is taken before the first is pushed; in the example above that
    // is one record and one link.
    heap.shapes.records.reserve(heap.shapes.records.size() + (keys.size() - i));
    heap.shapes.links.reserve(heap.shapes.links.size() + (keys.size() - i));
    for (; i < keys.size(); ++i) {
        // The new shape refers to the old shape's key list and counts only its first i + 1 keys,
        // so no list is copied. With i at 2 it covers three keys. Its values class is the smallest
        // for that count, which is why presized storage was turned away earlier.
        ObjectShapeRecord child{stored, i + 1, s.keys, s.keys_class, smallest_class(i + 1)};
        uint32_t made = ObjectShape::push(agent, child, at);
        // Linking the shape under its parent lets the next object with the same prototype and keys
        // find it in the loop above.
        ObjectShape::insert_transition(heap, at, keys[i], made);
        at = made;
    }
    // The object moves over in this single write, once the whole chain exists. Its values stay
    // where they are, since the key order has not changed, and the non-extensible bit is carried
    // over because it belongs to the object and not to the shape.
    OrdinaryObject::record(agent, object).shape = at | (word & kNonExtensibleBit);
}

}  // namespace korva
