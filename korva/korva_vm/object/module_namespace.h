#pragma once
// Module namespace objects (tag 72): made once per module
// (GetModuleNamespace) with the names it exports in byte order; every read
// resolves the export again and reads the binding's current value.
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

struct Agent;

// The answer of ResolveExport.
struct ResolvedExport {
    enum class Kind : uint8_t { Null, Ambiguous, Namespace, Binding };
    Kind kind = Kind::Null;
    uint32_t module = 0;             // 0-based
    Value binding = Value::empty();  // the binding name (Binding)
};

std::vector<Value> module_exported_names(Agent& agent, uint32_t module,
                                         std::vector<uint32_t>& export_star_set);
ResolvedExport module_resolve_export(Agent& agent, uint32_t module, Value export_name,
                                     std::vector<std::pair<uint32_t, Value>>& resolve_set);
uint32_t module_imported_module(Agent& agent, uint32_t module, uint32_t request);
bool module_requests_equal(Agent& agent, uint32_t a, uint32_t b);

// GetModuleNamespace: the namespace object of a module, made on first use.
Value module_get_namespace(Agent& agent, uint32_t module);

// ReferenceError "attempted to access uninitialized binding <name>".
JsError throw_uninitialized_binding(Agent& agent, Value name);

// The arms of the namespace kind, by namespace index.
JsResult<Value> module_namespace_get(Agent& agent, uint32_t ns, PropertyKey key);
JsResult<std::optional<PropertyDescriptor>> module_namespace_get_own_property(Agent& agent,
                                                                              uint32_t ns,
                                                                              PropertyKey key);
bool module_namespace_has_property(Agent& agent, uint32_t ns, PropertyKey key);
// The garbage-free read: a value, unset, or a thrown error (`thrown`).
std::optional<Value> module_namespace_try_get(Agent& agent, uint32_t ns, PropertyKey key,
                                              Value& thrown);

}  // namespace korva
