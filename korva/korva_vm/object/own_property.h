#pragma once
// Own properties of every kind without running script, and the backing
// objects that hold the named properties of the kinds other than ordinary
// and arguments objects. The entry points are members of `Object`
// (object/internal_get.h); here are the pieces the other operations share.
#include <cstdint>
#include <optional>
#include <vector>

#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

struct Agent;

// Whether `tag` is a kind whose named properties live on a backing object
// kept in its record (not ordinary, arguments, Proxy or module objects).
bool is_backing_object_kind(Tag tag);
// The record field that holds the backing object of such a kind (0: none
// yet). The reference is valid until the kind's vector grows.
uint32_t& backing_object_field(Agent& agent, Value object);

// The own property `key` of the ordinary storage `storage`, complete.
std::optional<PropertyDescriptor> ordinary_get_own_property(Agent& agent, uint32_t storage,
                                                            PropertyKey key);

// Whether an ordinary or arguments object (or an Array, for a key that is
// neither an integer nor "length") has the own property `key`, and whether
// it is enumerable, read from its storage without building the descriptor.
// None for every other kind and key: ask `Object::try_get_own_property`.
// An ordinary object's slot is looked for at `expected_slot` first.
enum class OwnPresence : uint8_t { Absent, Enumerable, NotEnumerable };
std::optional<OwnPresence> ordinary_own_presence(Agent& agent, Value object, PropertyKey key,
                                                 bool need_enumerable,
                                                 uint32_t expected_slot = UINT32_MAX);

// Whether the ordinary object (Tag::Object) may have an own enumerable
// property under a key that a for-in walk gives (a string or an index;
// symbols and private names are none): false when every such key's slot
// holds a descriptor that is not enumerable, read from the storage without
// a lookup of the keys. Runs no script.
bool ordinary_may_hold_enumerable_keys(Agent& agent, uint32_t object);

// What the record of an object without a backing object answers for
// itself, as the backing object will hold it once made: a function's
// "length" and "name", an Error's message and cause, a RegExp's
// "lastIndex" (object/backing_objects.cpp).
std::optional<PropertyDescriptor> synthesised_own_property(Agent& agent, Value object,
                                                           PropertyKey key);
// The keys of those properties, in the order the backing object will hold
// them, appended to `out` (with "prototype" last for a function whose
// prototype object is not made yet).
void synthesised_own_keys(Agent& agent, Value object, std::vector<PropertyKey>& out);

// Whether `object` is a script constructor whose "prototype" object is not
// made yet (object/function_create.h): its backing object, made on first
// need, then holds "length", "name" and "prototype" in that order.
bool prototype_pending(Agent& agent, Value object);
// Whether `key` of `object` is such a pending "prototype": its reader
// makes the backing object first (`Object::create_backing_object`).
bool reads_pending_prototype(Agent& agent, Value object, PropertyKey key);

// A String wrapper's own "length" and code units.
std::optional<PropertyDescriptor> string_wrapper_own_property(Agent& agent, Value string,
                                                              PropertyKey key);

}  // namespace korva
