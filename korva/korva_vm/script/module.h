#pragma once
// Modules: loading a module graph through the host, linking it (module
// environments and import bindings), evaluating it (top-level await
// included) and dynamic import. The engine never reads files: the host's
// loader table decides what a specifier names and answers every load
// through `finish_loading_imported_module`, at once or later.
//
// Records are in heap/module_records.h; module handles are 0-based.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/builtins/promise_records.h"
#include "korva/korva_vm/heap/module_records.h"

namespace korva {

struct Agent;

// What a load is for: a loading walk or a dynamic import (`index` names
// the state). The host hands it back unchanged.
struct ModuleLoadPayload {
    enum class Kind : uint8_t { GraphLoading = 0, DynamicImport = 1 };
    Kind kind = Kind::GraphLoading;
    uint32_t index = 0;
};

// The host's module loader, kept by the Agent (`HostHooks::module_loader`).
struct ModuleLoaderHooks {
    void* data = nullptr;
    // HostLoadImportedModule: answers exactly once, now or from a later
    // job, through `finish_loading_imported_module` with the module (made
    // with `compile_module`, or one it answered before for an equal
    // request) or the error of the load.
    void (*load_imported_module)(void* data, Agent& agent, ModuleReferrer referrer,
                                 uint32_t request, const ModuleHostDefined& host_defined,
                                 ModuleLoadPayload payload) = nullptr;
    // HostGetSupportedImportAttributes: the attribute keys the host reads.
    std::vector<std::string> (*supported_import_attributes)(void* data) = nullptr;
};

// --- records ----------------------------------------------------------------------------

// A handle past the module vector stops with a bounds message.
SourceTextModuleRecord& source_text_module(Agent& agent, uint32_t module);
// Appends a complete record (its byte charge counted); answers its handle.
uint32_t alloc_module(Agent& agent, SourceTextModuleRecord record);
// A new request; the attributes are sorted by key (stably) and hashed with
// the specifier under the process keys.
uint32_t create_module_request(Agent& agent, Value specifier,
                               std::vector<std::pair<Value, Value>> attributes);
// Stores the error and marks the module Evaluated.
void set_evaluated_with_error(Agent& agent, uint32_t module, Value error);

// --- loading ------------------------------------------------------------------------------

// LoadRequestedModules: a promise fulfilled once the whole graph is loaded
// (already settled on return when every answer came at once), rejected
// with the first load error.
uint32_t load_requested_modules(Agent& agent, uint32_t module, ModuleHostDefined host_defined = {});
// FinishLoadingImportedModule and the continuation of the payload: a
// loaded module is recorded in the referrer's loaded modules (an equal
// request already answered with another module is a broken invariant),
// then the walk or the dynamic import goes on with it; an error ends the
// walk or rejects the import.
void finish_loading_imported_module(Agent& agent, ModuleReferrer referrer, uint32_t request,
                                    ModuleLoadPayload payload, JsResult<uint32_t> module);
// GetImportedModule: the module recorded for an equal request.
uint32_t get_imported_module(Agent& agent, uint32_t module, uint32_t request);

// --- linking and evaluation -------------------------------------------------------------

// Link: on failure every module left on the linking stack is Unlinked
// again and the error is answered.
JsResult<> link_module(Agent& agent, uint32_t module);
// Evaluate: the promise of the graph's top-level capability; settled on
// return unless a module waits at a top-level await.
uint32_t evaluate_module(Agent& agent, uint32_t module);

// The state of a promise record: pending (also while resolved to another
// promise), fulfilled or rejected with the value.
struct PromiseStateView {
    enum class Kind : uint8_t { Pending = 0, Fulfilled = 1, Rejected = 2 };
    Kind kind = Kind::Pending;
    Value value = Value::undefined();
};
PromiseStateView promise_get_state(Agent& agent, uint32_t promise);

// --- import() and import.meta -----------------------------------------------------------

// EvaluateImportCall: the promise of `import(specifier, options)`; every
// failure before the host is asked rejects it. Never throws.
uint32_t evaluate_import_call(Agent& agent, Value specifier, std::optional<Value> options);
// The import.meta object of the module of the running context, made once
// (null prototype).
Value module_import_meta(Agent& agent, uint32_t module);

// --- what the promise jobs and the interpreter call -----------------------------------

// The reactions of the module code's own handler kinds (promise_records.h).
bool is_module_reaction_handler(uint8_t kind);
JsResult<Value> run_module_reaction(Agent& agent, uint8_t kind, uint32_t index, Value argument,
                                    bool rejected);
// The realm such a reaction's job runs in: that of the module it goes on
// with (linking, evaluating and settling need a running context).
uint32_t module_reaction_realm(Agent& agent, uint8_t kind, uint32_t index);
// The body of a module suspended at a top-level await.
uint32_t module_compiled_bytecode(Agent& agent, uint32_t module);

}  // namespace korva
