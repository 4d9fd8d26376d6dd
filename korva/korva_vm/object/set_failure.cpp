/*
 * Builds the texts for failed property writes and looks up, reads and writes the private elements
 * of objects. The message half turns a base value and a key into text, naming objects by their
 * kind alone. The private half goes from an object to its backing storage, finds the name's slot
 * there and tells field, method and accessor apart by the slot's descriptor. A write to a private
 * field relies on an earlier successful lookup and panics if the slot is missing.
 */
#include "korva/korva_vm/object/set_failure.h"

#include <string>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/internal_methods.h"
#include "korva/korva_vm/object/property_key_conversion.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/symbol.h"

namespace korva {

namespace {

// Compared with the first byte of a key's value and used to build lookup keys, so both uses must
// agree on it.
constexpr uint8_t kPrivateNameTag = 0x86;

std::string tag_text(Agent& agent, Value object) {
    std::string text = "[object ";
    text += builtin_tag(agent, object);
    return text + "]";
}

// Symbols by their description alone; other keys as messages show them.
std::string key_text(Agent& agent, PropertyKey key) {
    if (key.tag() != Tag::Symbol) return display_key(agent, key);
    // A symbol without a description gives an empty text, not "undefined".
    Value description = agent.heap.symbols[SymbolIndex{key.value.heap_index()}].description;
    return description.is_empty() ? std::string() : text_for_message(agent, description);
}

// Symbols are taken out first because ToString of a symbol throws. Objects are named by tag, so
// their own toString does not run here.
std::string base_text(Agent& agent, Value base) {
    if (base.is_symbol()) return text_for_message(agent, Symbol::descriptive_string(agent, base));
    if (base.is_object()) return tag_text(agent, base);
    JsResult<Value> text = primitive_to_string(agent, base);
    if (!text) return "[object Object]";
    return text_for_message(agent, *text);
}

// The storage that holds an object's private elements (0: none yet).
uint32_t private_storage(Agent& agent, Value object) {
    // 0 makes a lookup report "not found", so private names on a Proxy are not forwarded to its
    // target.
    if (object.tag() == Tag::Proxy || object.tag() == Tag::Module) return 0;
    return Object::backing_object(agent, object);
}

}  // namespace

// Reads only the value's tag, so a Symbol.toStringTag property has no effect on the answer.
std::string_view builtin_tag(Agent&, Value object) {
    if (object.is_function()) return "Function";
    switch (object.tag()) {
        case Tag::Arguments:
            return "Arguments";
        case Tag::Array:
            return "Array";
        case Tag::Error:
            return "Error";
        case Tag::RegExp:
            return "RegExp";
        case Tag::Module:
            return "Module";
        default:
            return "Object";
    }
}

// For example, a symbol without a description set on an array gives "Could not set property '' of
// [object Array]."
JsError throw_set_property_failed(Agent& agent, Value base, PropertyKey key) {
    std::string text =
        "Could not set property '" + key_text(agent, key) + "' of " + base_text(agent, base) + ".";
    return throw_exception_with_message(agent, ExceptionType::TypeError, text);
}

JsResult<Value> describe_value_for_message(Agent& agent, Value value) {
    if (value.is_symbol()) return Symbol::descriptive_string(agent, value);
    // Only the kind is read after the conversion, and a collection keeps it.
    const Value kind_of = value;
    // For an object this conversion can run script and fail; the failure is not passed on, and the
    // kind stands in, as in "[object Array]".
    JsResult<PropertyKey> key = to_property_key(agent, value);
    if (key) return key->to_value(agent);
    return String::from_str(agent, tag_text(agent, kind_of));
}

std::optional<FoundPrivateElement> find_private_element(Agent& agent, uint32_t object,
                                                        uint32_t name) {
    const PropertyKey key{Value::heap(Tag(kPrivateNameTag), name)};
    std::optional<uint32_t> slot = OrdinaryObject::find_property(agent, object, key);
    if (!slot) return std::nullopt;
    ElementsVector values = OrdinaryObject::values_vector(agent, object);
    std::span<Value> slots = agent.heap.elements.get(values);
    if (*slot >= slots.size())
        panic("a private element without its value slot (types/language/object/property_storage)");
    FoundPrivateElement found;
    // An empty slot leaves the value unset, so callers can tell it from a stored undefined.
    if (!slots[*slot].is_empty()) found.value = slots[*slot];
    found.descriptor = agent.heap.elements.slot_descriptor(values, *slot);
    return found;
}

bool is_private_name_key(PropertyKey key) {
    return key.value.byte(0) == kPrivateNameTag;
}

std::optional<PrivateElement> private_element_find(Agent& agent, Value object, PropertyKey key) {
    if (!is_private_name_key(key))
        panic("internal error: entered unreachable code: PrivateElementFind of a public key");
    uint32_t storage = private_storage(agent, object);
    if (storage == 0) return std::nullopt;
    std::optional<FoundPrivateElement> found =
        find_private_element(agent, storage, key.value.heap_index());
    if (!found) return std::nullopt;
    PrivateElement element;
    const std::optional<ElementDescriptor>& d = found->descriptor;
    // Accessors return before the empty-slot test below, since they are described by getter and
    // setter and not by a value.
    if (d && d->is_accessor()) {
        element.kind = PrivateElement::Kind::Accessor;
        element.getter = d->getter;
        element.setter = d->setter;
        return element;
    }
    // No descriptor, or a writable one, means a field; a non-writable data descriptor means a
    // method.
    element.kind = d && !d->writable() ? PrivateElement::Kind::Method : PrivateElement::Kind::Field;
    // A field's slot is made with the instance's first private element and
    // stays empty until its own definition runs: until then it is not found.
    if (element.kind == PrivateElement::Kind::Field && !found->value) return std::nullopt;
    // Only a method can arrive here without a value, and it then reads as undefined.
    element.value = found->value.value_or(Value::undefined());
    return element;
}

// Overwrites the slot without looking at its descriptor, so the caller must already know that the
// element is a field.
void private_field_set(Agent& agent, Value object, PropertyKey key, Value value) {
    uint32_t storage = private_storage(agent, object);
    std::optional<uint32_t> slot =
        storage ? OrdinaryObject::find_property(agent, storage, key) : std::nullopt;
    if (!slot)
        panic(
            "internal error: entered unreachable code: a private field written before it was "
            "found");
    agent.heap.elements.get(OrdinaryObject::values_vector(agent, storage))[*slot] = value;
}

}  // namespace korva
