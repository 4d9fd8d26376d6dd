/*
 * Resolves export names across source text modules and serves property reads on their namespace
 * objects. A namespace stores only its sorted export names, not their values: a read finds the
 * name, resolves it again from the module and looks the binding up in the environment of the
 * module that defines it, so it sees the current value. Name collection and resolution recurse
 * through re-exports, and lists passed down by the caller stop them at cycles. Requested modules
 * must be recorded as loaded beforehand, or the lookup panics.
 */
#include "korva/korva_vm/object/module_namespace.h"

#include <algorithm>
#include <string>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/string/strings.h"
#include "platform/sort/stable_sort.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

constexpr uint32_t kToStringTagSymbol = 12;

SourceTextModuleRecord& module_record_of(Agent& agent, uint32_t module) {
    auto& modules = agent.heap.modules.modules;
    if (module >= modules.size())
        panic("Invalid handle SourceTextModule(" + std::to_string(module) + ")");
    return modules[module];
}

const ModuleNamespaceRecord& namespace_of(Agent& agent, uint32_t ns) {
    return agent.heap.exotics.module_namespaces[HeapIndex<ModuleNamespaceKind>{ns}];
}

bool same_name(Value a, Value b) {
    return PropertyKey{a} == PropertyKey{b};
}

Value default_name() {
    return Value::small_string("default");
}

Value module_string() {
    return Value::small_string("Module");
}

// Compares the heap index alone, so the caller must have checked for the Symbol tag first; a heap
// string at index 12 would match as well.
bool is_to_string_tag(PropertyKey key) {
    return key.value.heap_index() == kToStringTagSymbol;
}

// The export name that `key` names, compared as strings (an Integer key by
// its decimal text).
std::optional<Value> find_export(Agent& agent, uint32_t ns, PropertyKey key) {
    Value text = key.tag() == Tag::Integer ? key.to_value(agent) : key.value;
    for (Value name : namespace_of(agent, ns).export_names)
        if (same_name(name, text)) return name;
    return std::nullopt;
}

std::string text_of(Agent& agent, Value s) {
    // The view is usable only while nothing collects, so the text is copied into an owned string
    // inside this scope.
    NoGc scope(agent);
    StringText t(scope, s);
    return std::string(t.view());
}

// The value of a resolved binding; `unlinked` is the error of a module
// without environment.
JsResult<Value> binding_value(Agent& agent, const ResolvedExport& r, Value export_name,
                              bool try_form) {
    // A namespace export has no binding to read; its value is the other module's namespace object,
    // created here on first use.
    if (r.kind == ResolvedExport::Kind::Namespace) return module_get_namespace(agent, r.module);
    // Null and ambiguous results do not belong here, because names that resolve to them are left
    // out when the namespace is built.
    if (r.kind != ResolvedExport::Kind::Binding) panic("internal error: entered unreachable code");
    const uint32_t environment = module_record_of(agent, r.module).environment;
    if (environment == 0) {
        // The flag only chooses the message; both forms fail with a ReferenceError.
        if (try_form)
            return fail(throw_exception_with_static_message(
                agent, ExceptionType::ReferenceError,
                "Attempted to access unlinked module's environment"));
        return fail(throw_exception_with_message(
            agent, ExceptionType::ReferenceError,
            "Could not resolve module '" + text_of(agent, export_name) + "'."));
    }
    std::optional<Value> value = ModuleEnvironment::lookup(agent, environment, r.binding);
    // A binding without a value has not been initialized yet, as when modules in a cycle read each
    // other too early.
    if (!value) return fail(throw_uninitialized_binding(agent, r.binding));
    return *value;
}

JsResult<Value> read_export(Agent& agent, uint32_t ns, Value name, bool try_form) {
    // Each read starts with an empty list; a pair left from an earlier resolution would make the
    // name look circular.
    std::vector<std::pair<uint32_t, Value>> resolve_set;
    ResolvedExport r =
        module_resolve_export(agent, namespace_of(agent, ns).module, name, resolve_set);
    return binding_value(agent, r, name, try_form);
}

}  // namespace

bool module_requests_equal(Agent& agent, uint32_t a, uint32_t b) {
    const auto& requests = agent.heap.modules.requests;
    const ModuleRequestRecord& x = requests[HeapIndex<ModuleRequestKind>{a}];
    const ModuleRequestRecord& y = requests[HeapIndex<ModuleRequestKind>{b}];
    // Equal requests hash equally (the hash is made once, from the texts).
    if (x.hash != y.hash) return false;
    if (!same_name(x.specifier, y.specifier) || x.attributes.size() != y.attributes.size())
        return false;
    // Attributes are compared position by position, so the same pairs in another order count as
    // different.
    for (size_t i = 0; i < x.attributes.size(); ++i)
        if (!same_name(x.attributes[i].first, y.attributes[i].first) ||
            !same_name(x.attributes[i].second, y.attributes[i].second))
            return false;
    return true;
}

uint32_t module_imported_module(Agent& agent, uint32_t module, uint32_t request) {
    // Requests are matched by content, not by index, so two separate records for the same
    // specifier and attributes find the same module.
    for (const auto& [loaded_request, loaded] : module_record_of(agent, module).loaded_modules)
        if (module_requests_equal(agent, loaded_request, request)) return loaded;
    panic("Could not find loaded module for request");
}

// Gathers the module's own names first, then those of its star exports. A module already visited
// in this walk adds nothing, which ends cycles and also spares shared modules a second visit: if b
// and c both star-export d, the names of d arrive through b and c contributes only its own.
std::vector<Value> module_exported_names(Agent& agent, uint32_t module,
                                         std::vector<uint32_t>& export_star_set) {
    if (std::find(export_star_set.begin(), export_star_set.end(), module) != export_star_set.end())
        return {};
    export_star_set.push_back(module);
    std::vector<Value> names;
    const SourceTextModuleRecord record = module_record_of(agent, module);
    for (const LocalExportEntry& e : record.local_exports) names.push_back(e.export_name);
    for (const IndirectExportEntry& e : record.indirect_exports) names.push_back(e.export_name);
    for (uint32_t request : record.star_exports) {
        uint32_t requested = module_imported_module(agent, module, request);
        for (Value n : module_exported_names(agent, requested, export_star_set)) {
            // A star export does not pass "default" on; only the module's own entries can supply
            // it.
            if (same_name(n, default_name())) continue;
            // A name offered by two star exports is listed once here; whether the two clash is
            // left to module_resolve_export.
            if (std::none_of(names.begin(), names.end(), [&](Value m) { return same_name(m, n); }))
                names.push_back(n);
        }
    }
    return names;
}

// Looks for the name among local exports, then indirect exports, then star exports, and answers
// the module and binding that finally hold it. The answer is Null when nothing is found and
// Ambiguous when star exports disagree.
ResolvedExport module_resolve_export(Agent& agent, uint32_t module, Value export_name,
                                     std::vector<std::pair<uint32_t, Value>>& resolve_set) {
    using Kind = ResolvedExport::Kind;
    // The pair is tracked, not the module alone, since one module may rightly be asked for a
    // second name on the way. The same pair again means a circle, or a path already explored, and
    // gives Null.
    for (const auto& [m, n] : resolve_set)
        if (m == module && same_name(n, export_name)) return {};
    resolve_set.emplace_back(module, export_name);
    const SourceTextModuleRecord record = module_record_of(agent, module);
    for (const LocalExportEntry& e : record.local_exports)
        if (same_name(e.export_name, export_name)) return {Kind::Binding, module, e.local_name};
    for (const IndirectExportEntry& e : record.indirect_exports) {
        if (!same_name(e.export_name, export_name)) continue;
        uint32_t imported = module_imported_module(agent, module, e.request);
        // An empty import name marks a re-export of the whole module, so the answer is its
        // namespace and carries no binding.
        if (e.import_name.is_empty()) return {Kind::Namespace, imported, Value::empty()};
        return module_resolve_export(agent, imported, e.import_name, resolve_set);
    }
    if (same_name(export_name, default_name())) return {};
    ResolvedExport star;
    for (uint32_t request : record.star_exports) {
        uint32_t imported = module_imported_module(agent, module, request);
        ResolvedExport r = module_resolve_export(agent, imported, export_name, resolve_set);
        if (r.kind == Kind::Ambiguous) return r;
        // Null is not a failure here. If b and c both star-export d, the path through c meets the
        // pair already recorded through b and is skipped, and the binding found through b stands.
        if (r.kind == Kind::Null) continue;
        if (star.kind == Kind::Null) {
            star = r;
        } else if (r.module != star.module || r.kind != star.kind ||
                   (r.kind == Kind::Binding && !same_name(r.binding, star.binding))) {
            return {Kind::Ambiguous, 0, Value::empty()};
        }
    }
    return star;
}

Value module_get_namespace(Agent& agent, uint32_t module) {
    // The namespace object is made once per module, with zero meaning none yet, so repeated
    // requests give the same object.
    if (uint32_t existing = module_record_of(agent, module).namespace_object)
        return Value::heap(Tag::Module, existing);
    std::vector<uint32_t> star_set;
    std::vector<Value> names = module_exported_names(agent, module, star_set);
    std::vector<Value> kept;
    for (Value n : names) {
        std::vector<std::pair<uint32_t, Value>> resolve_set;
        ResolvedExport r = module_resolve_export(agent, module, n, resolve_set);
        // Missing and ambiguous names are dropped without an error, so a clash between star
        // exports shows up as an absent property.
        if (r.kind != ResolvedExport::Kind::Null && r.kind != ResolvedExport::Kind::Ambiguous)
            kept.push_back(n);
    }
    std::vector<std::pair<std::string, Value>> sorted;
    // The comparator has no agent to read heap strings with, so each text is copied out beside its
    // value before sorting.
    for (Value n : kept) sorted.emplace_back(text_of(agent, n), n);
    platform::stable_sort(sorted.begin(), sorted.end(),
                          [](const auto& a, const auto& b) { return a.first < b.first; });
    ModuleNamespaceRecord record;
    record.module = module;
    for (const auto& [text, n] : sorted) record.export_names.push_back(n);
    // Eight bytes are counted for each name, so three names add 24 to the record's base size. The
    // total is clamped below because a plain cast would keep only its low 32 bits.
    const uint64_t bytes = kExoticRecordBytes + uint64_t(record.export_names.size()) * 8;
    auto index = agent.heap.exotics.module_namespaces.push(std::move(record));
    agent.add_allocated(bytes > UINT32_MAX ? UINT32_MAX : uint32_t(bytes));
    // The module record is fetched again and checked before the store: a second namespace object
    // would break the rule of one per module.
    SourceTextModuleRecord& m = module_record_of(agent, module);
    if (m.namespace_object != 0) panic("Attempted to set module namespace twice");
    m.namespace_object = index.one_based;
    return Value::heap(Tag::Module, index.one_based);
}

JsError throw_uninitialized_binding(Agent& agent, Value name) {
    return throw_exception_with_message(
        agent, ExceptionType::ReferenceError,
        "attempted to access uninitialized binding " + text_for_message(agent, name));
}

JsResult<Value> module_namespace_get(Agent& agent, uint32_t ns, PropertyKey key) {
    if (key.tag() == Tag::Symbol)
        return is_to_string_tag(key) ? module_string() : Value::undefined();
    std::optional<Value> name = find_export(agent, ns, key);
    if (!name) return Value::undefined();
    return read_export(agent, ns, *name, false);
}

JsResult<std::optional<PropertyDescriptor>> module_namespace_get_own_property(Agent& agent,
                                                                              uint32_t ns,
                                                                              PropertyKey key) {
    using Answer = std::optional<PropertyDescriptor>;
    if (key.tag() == Tag::Symbol) {
        if (!is_to_string_tag(key)) return Answer{};
        return Answer{PropertyDescriptor::data(module_string(), false, false, false)};
    }
    std::optional<Value> name = find_export(agent, ns, key);
    if (!name) return Answer{};
    // The descriptor needs the current value, so merely asking for the property of an
    // uninitialized binding fails with its ReferenceError.
    JsResult<Value> value = read_export(agent, ns, *name, false);
    KORVA_RETURN_IF_ERROR(value);
    return Answer{PropertyDescriptor::data(*value, true, true, false)};
}

// Looks only at the stored names and reads no binding, so an export that is not yet initialized is
// reported as present, where module_namespace_get_own_property would fail.
bool module_namespace_has_property(Agent& agent, uint32_t ns, PropertyKey key) {
    if (key.tag() == Tag::Symbol) return is_to_string_tag(key);
    return find_export(agent, ns, key).has_value();
}

// No value is answered both for an absent property and for a failed read. `thrown` is written only
// on failure, so the caller must give it a known starting value to tell the two apart.
std::optional<Value> module_namespace_try_get(Agent& agent, uint32_t ns, PropertyKey key,
                                              Value& thrown) {
    if (key.tag() == Tag::Symbol) {
        if (is_to_string_tag(key)) return module_string();
        return std::nullopt;
    }
    std::optional<Value> name = find_export(agent, ns, key);
    if (!name) return std::nullopt;
    JsResult<Value> value = read_export(agent, ns, *name, true);
    if (!value) {
        thrown = value.error().value;
        return std::nullopt;
    }
    return *value;
}

}  // namespace korva
