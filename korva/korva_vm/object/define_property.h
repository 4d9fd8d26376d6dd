#pragma once
// [[DefineOwnProperty]]: OrdinaryDefineOwnProperty on the ordinary storage
// of an object, the per-kind dispatch (`Object::internal_define_own_property`
// in object/internal_get.h), and descriptors rooted across script calls.
#include <cstdint>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

struct Agent;

// OrdinaryDefineOwnProperty of `object` (as script sees it) whose named
// properties live on the ordinary object `storage` (the object itself or
// its backing object). A storage failure is the RangeError of
// `throw_allocation_error`.
JsResult<bool> ordinary_define_own_property(Agent& agent, Value object, uint32_t storage,
                                            PropertyKey key, const PropertyDescriptor& descriptor);

// A descriptor whose value, getter and setter sit on the scoped-roots
// stack, so that it survives script and collection. The slots are released
// with the caller's root scope.
struct ScopedPropertyDescriptor {
    ScopedValue value, get, set;
    // 0 absent, 1 undefined (get and set only), 2 held in the slot.
    uint8_t value_state = 0, get_state = 0, set_state = 0;
    uint8_t writable = 2;
    bool enumerable = false, configurable = false;
    bool has_enumerable = true, has_configurable = true;

    static ScopedPropertyDescriptor scope(Agent& agent, const PropertyDescriptor& descriptor);
    // The plain descriptor; a getter or setter slot that no longer holds a
    // function is a broken invariant.
    PropertyDescriptor get_descriptor(const Agent& agent) const;
};

}  // namespace korva
