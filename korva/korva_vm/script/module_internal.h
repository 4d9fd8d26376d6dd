#pragma once
// What the module sources share among themselves.
#include <cstdint>
#include <optional>
#include <string>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/heap/module_records.h"

namespace korva {

struct Agent;

// The text of a String value.
std::string text_of(Agent& agent, Value string);
// Rejects a promise that is still pending and not already resolved.
void reject_if_pending(Agent& agent, uint32_t promise, Value reason);
// Asks the host to load `request` for a dynamic import answered by `promise`.
void ask_host_for_dynamic_import(Agent& agent, ModuleReferrer referrer, uint32_t request,
                                 uint32_t promise);

// ExecuteModule: runs the body to its end, or, with a capability (the
// promise of a module with top-level await), to its first await.
JsResult<> execute_module(Agent& agent, uint32_t module, std::optional<uint32_t> capability);
void execute_async_module(Agent& agent, uint32_t module);
void async_module_execution_fulfilled(Agent& agent, uint32_t module);
void async_module_execution_rejected(Agent& agent, uint32_t module, Value error);

// The execution context that runs a module's code.
void push_module_context(Agent& agent, uint32_t module);

}  // namespace korva

namespace korva {
// [[DFSIndex]] and [[DFSAncestorIndex]]; reading one that is unset stops.
uint32_t module_dfs_index(const SourceTextModuleRecord& m);
uint32_t module_dfs_ancestor_index(const SourceTextModuleRecord& m);
}  // namespace korva
