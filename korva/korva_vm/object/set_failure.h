#pragma once
// What the reference write paths need beyond [[Set]]: the TypeError of a
// failed assignment in strict code, the text that describes its base, and
// the private elements an object carries under their private names.
#include <cstdint>
#include <optional>
#include <string_view>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/heap/elements.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

struct Agent;

// TypeError "Could not set property '<key>' of <base>.": a symbol base as
// Symbol(description), another primitive as its ToString text, an object
// (or a failed conversion) as "[object <tag>]". Never fails otherwise.
JsError throw_set_property_failed(Agent& agent, Value base, PropertyKey key);

// A value whose text describes `value` in a message: a symbol's
// descriptive string, else ToPropertyKey (an object's ToPrimitive may run
// script); a conversion that throws gives "[object <tag>]".
JsResult<Value> describe_value_for_message(Agent& agent, Value value);

// The Object.prototype.toString tag of a kind: "Function", "Arguments",
// "Array", "Error", "RegExp", "Module", else "Object".
std::string_view builtin_tag(Agent& agent, Value object);

// The private element `name` (a private name's index) of the ordinary
// storage `object`: its value slot (none when it holds no value) and its
// attributes (none: the storage default).
struct FoundPrivateElement {
    std::optional<Value> value;
    std::optional<ElementDescriptor> descriptor;
};
std::optional<FoundPrivateElement> find_private_element(Agent& agent, uint32_t object,
                                                        uint32_t name);

// PrivateElementFind on any object (an exotic object's backing object holds
// its private elements), and the write of a found private field.
std::optional<PrivateElement> private_element_find(Agent& agent, Value object, PropertyKey key);
void private_field_set(Agent& agent, Value object, PropertyKey key, Value value);
bool is_private_name_key(PropertyKey key);

}  // namespace korva
