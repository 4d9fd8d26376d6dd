#pragma once
// Mapped arguments objects: the arguments object of a sloppy function with a
// simple parameter list, whose elements below the argument count stay tied
// to the parameter bindings until the element is deleted, made an accessor
// or made read-only.
//
// The element and the binding each keep the value, and every write of one
// writes the other: a binding write (SetMutableBinding, InitializeBinding,
// a binding-site write) ends in `write_mapped_element`; an element write
// goes through the arguments object's [[DefineOwnProperty]] or [[Delete]]
// (an arguments object never takes the cached or keyed write paths, which
// are for plain objects and arrays). Reads need nothing, so every read path
// stays as it is.
//
// The map lives in `Environments::mapped_arguments` by object index; the
// declarative record names its object in `mapped_arguments` and each
// mirrored binding its element in `mapped_element`. The collector keeps the
// record alive with the object and rewrites both sides.
#include <cstdint>
#include <optional>

#include "korva/korva_vm/heap/elements.h"

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;
struct DeclarativeEnvironmentRecord;

// Ties element `index` of the arguments object `object` to the binding at
// `position` of the declarative record `declarative`. A binding already
// tied stays with its first element (the last parameter of that name is
// mapped first).
void map_arguments_element(Agent& agent, uint32_t object, uint32_t index, uint32_t declarative,
                           uint32_t position);

// After a write of the binding at `position` of `record` (whose
// `mapped_element` is set): the element takes the value too. An element that
// is no longer a writable data property is untied instead.
void write_mapped_element(Agent& agent, DeclarativeEnvironmentRecord& record, uint32_t position,
                          Value value);

// [[DefineOwnProperty]] and [[Delete]] of an arguments object (mapped or
// not; an unmapped one is an ordinary object).
JsResult<bool> arguments_define_own_property(Agent& agent, Value object, PropertyKey key,
                                             const PropertyDescriptor& descriptor);
AllocResult<bool> arguments_delete(Agent& agent, Value object, PropertyKey key);

}  // namespace korva
