#pragma once
// Realm creation: the realm record, the realm-root list, the builder of
// builtin functions and of the intrinsic objects, and the intrinsics built
// so far (the global function records, %Object.prototype% and the
// prototypes of Boolean, Symbol, Number and BigInt).
#include <cstdint>
#include <span>
#include <string_view>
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
Value create_builtin_function(Agent& agent, BuiltinBehaviour behaviour, const BuiltinFunctionArgs& args);

// The behaviour of a builtin whose method has not been written: a
// TypeError naming the running function ("<name> is not supported").
JsResult<Value> unsupported_builtin(Agent& agent, Value this_value, std::span<Value> arguments, Value new_target);

// Attribute sets of intrinsic properties.
enum class IntrinsicAttributes : uint8_t {
    Method,       // writable, not enumerable, configurable
    Configurable, // not writable, not enumerable, configurable
    Constant,     // nothing
    Getter,       // accessor, not enumerable, configurable
    Accessor,     // accessor pair, not enumerable, configurable
    Plain,        // writable, enumerable, configurable
};

// Builds one intrinsic ordinary object: an entry list of exactly the
// declared size, filled in table order, then stored in a new object. More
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
    OrdinaryObjectBuilder& with_method(PropertyKey key, uint32_t length, BuiltinBehaviour behaviour,
                                       IntrinsicAttributes attributes = IntrinsicAttributes::Method);
    // A new getter function named "get <key>".
    OrdinaryObjectBuilder& with_getter(PropertyKey key, BuiltinBehaviour behaviour);
    // A new object holding the entries.
    Value build();

private:
    void push(PropertyKey key, const PropertyDescriptor& descriptor);
    Agent& agent_;
    uint32_t realm_;
    Value prototype_;
    uint32_t size_;
    struct Entry {
        PropertyKey key;
        PropertyDescriptor descriptor;
    };
    std::vector<Entry> entries_;
};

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

// Fills the intrinsics of `realm` built so far.
void create_intrinsics(Agent& agent, uint32_t realm);

}  // namespace korva
