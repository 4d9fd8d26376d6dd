/*
 * Gives the compiler a table of plain functions that work on the engine's heap. Each takes the
 * table's data pointer first, which is null and unused here, so the state they share is the Agent
 * and its current realm. The shape and prototype services read that realm, which means a context
 * must be running when they are called. Template objects are built from two arrays, with the raw
 * one frozen first and the outer one frozen after it has received "raw".
 */
#include "korva/korva_vm/script/compile_services.h"

#include <vector>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/regexp_objects.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/strings.h"

namespace korva::script {
namespace {

uint32_t lookup_cache_for_key(void*, Agent& agent, PropertyKey key) {
    return agent.heap.lookup_caches.cache_for_key(agent, key);
}

// The template record of a literal; its evaluations copy it.
Value create_reg_exp(void*, Agent& agent, Value pattern, uint8_t flags) {
    return regexp_literal_template(agent, pattern, flags);
}

// Starts at the root shape of the prototype and adds the keys one at a time in the given order, so
// keys a, b lead from the root to {a} and then to {a, b}. With a count of 0 the root shape itself
// is returned.
uint32_t shape_for_object_literal(void*, Agent& agent, bool null_prototype, const PropertyKey* keys,
                                  uint32_t count) {
    const Value prototype =
        null_prototype ? Value::null() : realm_record(agent, current_realm(agent)).object_prototype;
    uint32_t shape = ObjectShape::get_shape_for_prototype(agent, prototype);
    for (uint32_t i = 0; i < count; ++i) {
        auto next = ObjectShape::add_property(agent, shape, keys[i]);
        // There is no way back from a failed step: a shape that lacks a key would put later
        // properties in the wrong place.
        if (!next) panic("Should perform GC here");
        shape = *next;
    }
    return shape;
}

// SetIntegrityLevel frozen of an array made here: every element and
// "length" made read-only and fixed, then no extensions.
void freeze_array(Agent& agent, Value array, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        // No value is set and enumerable is marked as not given, so the definition keeps both as
        // they are and changes the other two attributes.
        PropertyDescriptor d;
        d.writable = 0;
        d.configurable = false;
        d.has_enumerable = false;
        auto defined =
            Object::internal_define_own_property(agent, array, PropertyKey{Value::integer(i)}, d);
        // The outer result says whether the definition threw, the inner one whether it was
        // accepted. Both must hold.
        if (!defined || !*defined) panic("freezing a template object failed");
    }
    PropertyDescriptor length;
    length.writable = 0;
    length.has_enumerable = false;
    // An array's length is non-configurable from the start, so making it read-only is enough.
    length.has_configurable = false;
    auto defined = Object::internal_define_own_property(
        agent, array, PropertyKey{String::from_str(agent, "length")}, length);
    if (!defined || !*defined) panic("freezing a template object failed");
    auto sealed = Object::internal_prevent_extensions(agent, array);
    if (!sealed || !*sealed) panic("freezing a template object failed");
}

Value create_template_object(void*, Agent& agent, const Value* cooked, const Value* raw,
                             uint32_t count) {
    // Each array is held in a ScopedValue and read again through get(), because later steps
    // allocate and the first array has to stay reachable until it is attached.
    RootScope scope(agent);
    ScopedValue raw_array = ScopedValue::scope(
        agent, create_array_from_list(agent, std::span<const Value>(raw, count)));
    freeze_array(agent, raw_array.get(agent), count);
    ScopedValue template_object = ScopedValue::scope(
        agent, create_array_from_list(agent, std::span<const Value>(cooked, count)));
    // This has to come before the freeze below, after which the object takes no new property.
    // "raw" itself is read-only, hidden and fixed.
    auto defined = Object::internal_define_own_property(
        agent, template_object.get(agent), PropertyKey{String::from_str(agent, "raw")},
        PropertyDescriptor::data(raw_array.get(agent), false, false, false));
    if (!defined || !*defined) panic("defining the raw strings of a template object failed");
    freeze_array(agent, template_object.get(agent), count);
    return template_object.get(agent);
}

Value function_prototype(void*, Agent& agent) {
    return realm_record(agent, current_realm(agent)).function_prototype;
}

}  // namespace

const bytecode::CompileServices& engine_compile_services() {
    // Built once, on the first call, and shared by later callers. The entries are given by
    // position, so their order must follow the fields of bytecode::CompileServices.
    static const bytecode::CompileServices services{nullptr,
                                                    &lookup_cache_for_key,
                                                    &create_reg_exp,
                                                    &shape_for_object_literal,
                                                    &create_template_object,
                                                    &function_prototype};
    return services;
}

}  // namespace korva::script
