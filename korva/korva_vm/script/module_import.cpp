// import(): the specifier and the import attributes of the options, the
// request, and the hand-over to the host; and the import.meta object.
#include <algorithm>
#include <string>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm_operators.h"
#include "korva/korva_vm/object/data_properties.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/script/module.h"
#include "korva/korva_vm/script/module_internal.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Strings come under two tags, so both have to be tested; checking Tag::String alone would send a
// SmallString through to_string or reject it as an attribute value.
bool is_string(Value v) {
    return v.tag() == Tag::String || v.tag() == Tag::SmallString;
}

// The message names the type and not the value: options of 5 end it with "got number".
JsError expected_object(Agent& agent, Value got) {
    return throw_exception_with_message(
        agent, ExceptionType::TypeError,
        "import: expected object or undefined, got " + text_of(agent, typeof_operator(agent, got)));
}

// The Script or Module of the nearest context that runs one, else the
// running context's realm.
ModuleReferrer referrer_of_running_code(Agent& agent) {
    const auto& stack = agent.execution_context_stack;
    if (stack.empty()) panic("Agent is corrupted");
    // The search goes from the newest context down and skips those that belong to neither a script
    // nor a module. If such a context lies on top of a module's, the module is the referrer.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (it->script_or_module_kind == kScriptOrModuleScript)
            return {ModuleReferrerKind::Script, it->script_or_module};
        if (it->script_or_module_kind == kScriptOrModuleModule)
            return {ModuleReferrerKind::Module, it->script_or_module};
    }
    return {ModuleReferrerKind::Realm, stack.back().realm};
}

// The attributes of the options' "with" object; `had_with` tells whether
// there was one (even an empty one).
JsResult<std::vector<std::pair<Value, Value>>> import_attributes(Agent& agent, ScopedValue& options,
                                                                 bool& had_with) {
    std::vector<std::pair<Value, Value>> out;
    Value o = options.get(agent);
    if (!o.is_object()) return fail(expected_object(agent, o));
    KORVA_TRY(with, get(agent, o, PropertyKey{String::from_str(agent, "with")}));
    // Options without a "with" property are valid and give no attributes; had_with stays false, so
    // the host is not asked what it supports.
    if (with->is_undefined()) return out;
    if (!with->is_object()) return fail(expected_object(agent, *with));
    had_with = true;
    KORVA_TRY(entries, enumerable_own_entries(agent, *with));
    for (Value entry : *entries) {
        // Each entry is expected to be a key and value pair in an array, with the key at index 0
        // and the value at index 1. Anything else is an internal error, not a mistake of the
        // script.
        if (entry.tag() != Tag::Array) panic("called `Result::unwrap()` on an `Err` value");
        auto key = get(agent, entry, PropertyKey{Value::integer(0)});
        auto value = get(agent, entry, PropertyKey{Value::integer(1)});
        if (!key || !value) panic("index out of bounds: an entry without its key or value");
        // Attribute values are strings; any other value rejects the import.
        if (!is_string(*value))
            return fail(throw_exception_with_static_message(
                agent, ExceptionType::TypeError, "Import attribute value must be a string"));
        out.emplace_back(*key, *value);
    }
    return out;
}

}  // namespace

// Returns the index of the promise on every path. Once the promise exists, each error below is
// turned into its rejection, so the caller has no exception to handle.
uint32_t evaluate_import_call(Agent& agent, Value specifier, std::optional<Value> options) {
    RootScope scope(agent);
    ScopedPromise promise = ScopedPromise::scope(agent, Promise::value_of(Promise::create(agent)));
    auto reject = [&](const JsError& e) {
        const uint32_t p = promise.get(agent).heap_index();
        reject_if_pending(agent, p, e.value);
        return p;
    };
    // Explicit undefined counts as no options. Without this, import_attributes would refuse it,
    // because it accepts only an object.
    if (options && options->is_undefined()) options.reset();
    ScopedValue options_root = ScopedValue::scope(agent, options.value_or(Value::undefined()));
    // The specifier is converted before the options are read. If both would throw, the promise is
    // rejected with the error of the specifier.
    if (!is_string(specifier)) {
        auto text = to_string(agent, specifier);
        if (!text) return reject(text.error());
        specifier = *text;
    }
    ScopedValue specifier_root = ScopedValue::scope(agent, specifier);
    std::vector<std::pair<Value, Value>> attributes;
    if (options) {
        bool had_with = false;
        auto read = import_attributes(agent, options_root, had_with);
        if (!read) return reject(read.error());
        attributes = std::move(*read);
        if (had_with) {
            const ModuleLoaderHooks* loader = agent.host_hooks.module_loader;
            std::vector<std::string> supported;
            // Without a loader or its hook the list stays empty, so any attribute is refused,
            // while an empty "with" object still passes because the loop has nothing to check.
            if (loader && loader->supported_import_attributes)
                supported = loader->supported_import_attributes(loader->data);
            for (const auto& [key, value] : attributes) {
                if (std::find(supported.begin(), supported.end(), text_of(agent, key)) ==
                    supported.end())
                    return reject(throw_exception_with_static_message(
                        agent, ExceptionType::TypeError, "Unsupported import attributes"));
            }
        }
    }
    // The specifier is read from its root because reading the options can run script, during which
    // the value may have moved.
    uint32_t request =
        create_module_request(agent, specifier_root.get(agent), std::move(attributes));
    const uint32_t p = promise.get(agent).heap_index();
    ask_host_for_dynamic_import(agent, referrer_of_running_code(agent), request, p);
    // The index is read from the root again instead of reusing p, which may be out of date after
    // the call to the host.
    return promise.get(agent).heap_index();
}

// Creates the object at the first request and keeps it in the record, so each later use of
// import.meta in the module gets the same object.
Value module_import_meta(Agent& agent, uint32_t module) {
    if (uint32_t existing = source_text_module(agent, module).import_meta)
        return OrdinaryObject::value_of(existing);
    // The object has a null prototype, so a lookup on it does not find the members of
    // Object.prototype.
    uint32_t object = create_empty_object(agent, Value::null());
    SourceTextModuleRecord& m = source_text_module(agent, module);
    if (m.import_meta != 0) panic("Attempted to set module import.meta twice");
    m.import_meta = object;
    return OrdinaryObject::value_of(object);
}

}  // namespace korva
