#pragma once
// Property descriptors as script objects give and take them
// (ToPropertyDescriptor, FromPropertyDescriptor), CompletePropertyDescriptor,
// and ValidateAndApplyPropertyDescriptor with IsCompatiblePropertyDescriptor.
// The descriptor record itself is the storage's (heap/properties.h).
#include <optional>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/heap/properties.h"

namespace korva {

// ToPropertyDescriptor: reads "enumerable", "configurable", "value",
// "writable", "get", "set" in that order (HasProperty, then Get).
JsResult<PropertyDescriptor> to_property_descriptor(Agent& agent, Value object);
// The same without running script or collecting: none (break) when a field
// cannot be read so (a getter, a Proxy on the chain); the caller then runs
// the full form, which reads every field again. A value that is not an
// object is TypeError "Property descriptor must be an object".
std::optional<JsResult<PropertyDescriptor>> try_to_property_descriptor(Agent& agent, Value value);
void complete_property_descriptor(PropertyDescriptor& descriptor);
// FromPropertyDescriptor: a new object (prototype `object_prototype`) with
// the present fields; undefined for none.
Value from_property_descriptor(Agent& agent, const std::optional<PropertyDescriptor>& descriptor,
                               Value object_prototype);

// ValidateAndApplyPropertyDescriptor on the ordinary storage `object` (0:
// validate only) of `owner` (the object as script sees it).
AllocResult<bool> validate_and_apply_property_descriptor(
    Agent& agent, uint32_t object, Value owner, PropertyKey key, bool extensible,
    const PropertyDescriptor& descriptor, const std::optional<PropertyDescriptor>& current);
// The complete descriptor that ValidateAndApplyPropertyDescriptor stores
// when `descriptor` (already validated) changes the existing `current`.
PropertyDescriptor apply_property_descriptor(const PropertyDescriptor& descriptor,
                                             const PropertyDescriptor& current);
bool is_compatible_property_descriptor(Agent& agent, bool extensible,
                                       const PropertyDescriptor& descriptor,
                                       const std::optional<PropertyDescriptor>& current);

// The complete descriptor of a stored property.
PropertyDescriptor descriptor_from_storage(const StoredProperty& stored);

}  // namespace korva
