#pragma once
// Realm creation: the realm record, the realm-root list, the builders of
// builtin functions and of the intrinsic objects, the intrinsics and the
// global object's standard bindings.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/realm/realm_record.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

struct Agent;

// create_builtin_function: a regular builtin function of `realm` (0: the
// running context's realm; the context stack must not be empty). With a
// prefix the name is "prefix name". Without a prototype, or with the
// realm's %Function.prototype%, the function has no backing object; any
// other prototype gives one at once, holding "length" and then "name",
// both not writable, not enumerable, configurable. The record keeps the
// low 8 bits of the length.
struct BuiltinFunctionArgs {
    Value prototype = Value::empty();  // empty: the default
    std::string_view name;
    uint32_t length = 0;
    uint32_t realm = 0;
    std::string_view prefix;  // empty: none
};
Value create_builtin_function(Agent& agent, BuiltinBehaviour behaviour,
                              const BuiltinFunctionArgs& args);

// The behaviour of a builtin whose method has not been written: a
// TypeError naming the running function ("<name> is not supported").
JsResult<Value> unsupported_builtin(Agent& agent, Value this_value, std::span<Value> arguments,
                                    Value new_target);

// Attribute sets of intrinsic properties.
enum class IntrinsicAttributes : uint8_t {
    Method,        // writable, not enumerable, configurable
    Configurable,  // not writable, not enumerable, configurable
    Constant,      // nothing
    Getter,        // accessor, not enumerable, configurable
    Accessor,      // accessor pair, not enumerable, configurable
    Plain,         // writable, enumerable, configurable
};

// A method of an intrinsic table: its key (also its name), "length" and
// behaviour.
struct MethodRow {
    std::string_view key;
    uint32_t length;
    BuiltinBehaviour behaviour = unsupported_builtin;
};

// Builds one intrinsic ordinary object: an entry list of exactly the
// declared size, filled in table order, then stored in a new object with a
// shape of its own that holds the keys in that order. More
// entries than declared abort with "OrdinaryObjectBuilder::with_property_
// capacity value exceeded"; fewer at `build` break an invariant; a key
// given twice aborts with "Duplicate key found: " and the key.
class OrdinaryObjectBuilder {
  public:
    OrdinaryObjectBuilder(Agent& agent, uint32_t realm, Value prototype, uint32_t size);
    OrdinaryObjectBuilder& with_data(PropertyKey key, Value value, IntrinsicAttributes attributes);
    OrdinaryObjectBuilder& with_constructor_property(Value constructor);
    // A new method function: the name is the key's text, or "[description]"
    // for a symbol key.
    OrdinaryObjectBuilder& with_method(
        PropertyKey key, uint32_t length, BuiltinBehaviour behaviour,
        IntrinsicAttributes attributes = IntrinsicAttributes::Method);
    // Methods in order.
    OrdinaryObjectBuilder& with_methods(std::initializer_list<MethodRow> rows);
    // A new getter function named "get <key>".
    OrdinaryObjectBuilder& with_getter(PropertyKey key, BuiltinBehaviour behaviour);
    // Getters whose behaviours are not written yet, in order.
    OrdinaryObjectBuilder& with_getters(std::initializer_list<std::string_view> keys);
    // An accessor with both functions given.
    OrdinaryObjectBuilder& with_accessor(PropertyKey key, Value getter, Value setter);
    // The Symbol.toStringTag string, not writable, not enumerable, configurable.
    OrdinaryObjectBuilder& with_to_string_tag(std::string_view tag);
    // A new object holding the entries.
    Value build();
    // Fills `object`, an ordinary object made ahead of its contents (so
    // that earlier tables could name it), which must have no properties.
    Value build_into(Value object);

  protected:
    std::pair<std::vector<PropertyKey>, std::vector<PropertyDescriptor>> checked_entries();
    void push(PropertyKey key, const PropertyDescriptor& descriptor);
    Agent& agent_;
    uint32_t realm_;
    Value prototype_;
    uint32_t size_;
    std::string_view overflow_message_ =
        "OrdinaryObjectBuilder::with_property_capacity value exceeded";
    struct Entry {
        PropertyKey key;
        PropertyDescriptor descriptor;
    };
    std::vector<Entry> entries_;
};

// Gives an intrinsic builtin function (made already, without a backing
// object) its own properties: "length" and "name" from its record, then
// `capacity` entries in table order, held by a backing object whose
// prototype is %Function.prototype% unless `with_prototype` says otherwise.
// More entries abort with "BuiltinFunctionBuilder::with_property_capacity
// value exceeded".
class BuiltinFunctionBuilder : public OrdinaryObjectBuilder {
  public:
    BuiltinFunctionBuilder(Agent& agent, uint32_t realm, Value function, uint32_t capacity);
    BuiltinFunctionBuilder& with_prototype(Value prototype);
    // "prototype", not writable, not enumerable, not configurable.
    BuiltinFunctionBuilder& with_prototype_property(Value prototype_object);
    // Symbol.species: a new getter "get [Symbol.species]" answering its this
    // value, not enumerable, configurable, no setter.
    BuiltinFunctionBuilder& with_species_getter();
    // Stores the backing object in the function's record (or fills the
    // one it was given ahead, which must be empty); answers the function.
    Value build();

  private:
    Value function_;
};

// The behaviour shared by the species getters: answers the this value.
JsResult<Value> species_getter(Agent& agent, Value this_value, std::span<Value> arguments,
                               Value new_target);

// The key of a well-known symbol (heap symbols 1..13).
enum class WellKnownSymbol : uint32_t {
    AsyncIterator = 1,
    HasInstance,
    IsConcatSpreadable,
    Iterator,
    Match,
    MatchAll,
    Replace,
    Search,
    Species,
    Split,
    ToPrimitive,
    ToStringTag,
    Unscopables,
};
PropertyKey well_known_key(WellKnownSymbol symbol);

// The realm record of a handle; 0 or a handle past the realm vector stops
// the process.
RealmRecord& realm_record(Agent& agent, uint32_t realm);

// The key of a text (a small string up to 7 bytes, else an interned heap
// string).
PropertyKey intrinsic_key(Agent& agent, std::string_view text);

// The behaviours of the host globals "atob" and "btoa" that the embedding
// puts on every realm's global object.
struct HostGlobals {
    BuiltinBehaviour atob = unsupported_builtin;
    BuiltinBehaviour btoa = unsupported_builtin;
};

// Creates a realm: appends its record, builds its intrinsics, its global
// object (prototype %Object.prototype%) and the global environment over
// it, roots the realm and defines the host globals (writable, not
// enumerable, configurable, length 1). Works while another realm's
// context runs. Answers the realm handle (1-based).
uint32_t create_realm(Agent& agent, const HostGlobals& host = {});

// The realm-root list: the first free entry takes the realm (its position
// is the RealmRoot); a position of 256 or more aborts with "Only up to 256
// simultaneous Realms are supported". Removing frees the entry for reuse.
uint32_t root_realm(Agent& agent, uint32_t realm);
void unroot_realm(Agent& agent, uint32_t root);
// The realm of a root; a free entry aborts with "Couldn't find Realm by
// RealmRoot".
uint32_t realm_by_root(const Agent& agent, uint32_t root);

// Fills the intrinsics of `realm`: every prototype, constructor and
// namespace object with its properties in table order.
void create_intrinsics(Agent& agent, uint32_t realm);

// Defines the global object's standard bindings (globalThis, Infinity, NaN,
// undefined, the global functions, the constructors, JSON, Math and
// Reflect, in that order); a refused definition is returned as thrown.
// Needs a context of the realm on top of the stack.
JsResult<Value> set_default_global_bindings(Agent& agent, uint32_t realm);

}  // namespace korva
