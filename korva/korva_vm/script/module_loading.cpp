// Module records and requests, the loading walk, the host's answers and the
// continuation of a dynamic import once its module is loaded.
#include <algorithm>
#include <string>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/hashing.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/module_namespace.h"
#include "korva/korva_vm/script/module.h"
#include "korva/korva_vm/script/module_internal.h"
#include "korva/korva_vm/string/strings.h"
#include "platform/sort/stable_sort.h"

namespace korva {

namespace {

// Byte order, a key before every longer key it begins.
bool key_less(const std::string& a, const std::string& b) {
    // string_view compares bytes as unsigned values, so a key starting with a non-ASCII byte sorts
    // after one starting with an ASCII letter.
    return std::string_view(a).compare(std::string_view(b)) < 0;
}

// Takes the first free slot, or appends one, and hands out its index. Callers keep the index and
// look the state up again after calls that may start another walk, since an append can move the
// states.
uint32_t new_loading_state(Agent& agent, uint32_t promise, ModuleHostDefined host_defined) {
    auto& states = agent.heap.modules.loading_states;
    GraphLoadingState state;
    state.promise = promise;
    state.host_defined = std::move(host_defined);
    state.in_use = true;
    for (uint32_t i = 0; i < states.size(); ++i) {
        if (!states[i].in_use) {
            states[i] = std::move(state);
            return i;
        }
    }
    states.push_back(std::move(state));
    return uint32_t(states.size() - 1);
}

GraphLoadingState& loading_state(Agent& agent, uint32_t index) {
    auto& states = agent.heap.modules.loading_states;
    // A released slot has in_use cleared, so an index that outlived its walk stops here instead of
    // changing an empty state.
    if (index >= states.size() || !states[index].in_use)
        panic("a module load answered for a finished walk");
    return states[index];
}

// A walk is done with once it stopped loading and no host answer is due.
void release_if_done(Agent& agent, uint32_t index) {
    GraphLoadingState& state = loading_state(agent, index);
    // An answer still due would look this index up again, so a failed walk keeps its slot until
    // host_calls is back to zero. The walking flag covers the time load_requested_modules is still
    // on the stack.
    if (state.is_loading || state.host_calls != 0 || state.walking) return;
    state = GraphLoadingState{};
}

// The answer of a host that has no module loader.
JsError no_module_loader(Agent& agent) {
    return throw_exception_with_static_message(agent, ExceptionType::TypeError,
                                               "modules cannot be imported here");
}

// Passes one request to the host's loader. With no loader the request fails at once through
// finish_loading_imported_module, the same way a host's answer comes in, so the caller must have
// its bookkeeping ready before this call: the answer may arrive before it returns.
void ask_host(Agent& agent, ModuleReferrer referrer, uint32_t request,
              const ModuleHostDefined& host_defined, ModuleLoadPayload payload) {
    const ModuleLoaderHooks* loader = agent.host_hooks.module_loader;
    if (!loader || !loader->load_imported_module) {
        finish_loading_imported_module(agent, referrer, request, payload,
                                       fail(no_module_loader(agent)));
        return;
    }
    ModuleHostDefined shared = host_defined;
    loader->load_imported_module(loader->data, agent, referrer, request, shared, payload);
}

// Walks one loaded module. A module that is New and not yet visited adds its request count to
// pending_modules and has its requests asked for; then the module takes off one for itself. Cycle
// example: A requests B and B requests A. The count goes 1, 2 (A), 3 (B), then 2 when A is met
// again, 1 when B is done and 0 when A is done.
void inner_module_loading(Agent& agent, uint32_t state_index, uint32_t module) {
    {
        GraphLoadingState& state = loading_state(agent, state_index);
        SourceTextModuleRecord& m = source_text_module(agent, module);
        bool visited =
            std::find(state.visited.begin(), state.visited.end(), module) != state.visited.end();
        if (m.status == CyclicModuleRecordStatus::New && !visited) {
            state.visited.push_back(module);
            // The sum is made in 64 bits so that it cannot wrap before the range check.
            uint64_t pending = uint64_t(state.pending_modules) + m.requested_modules.size();
            if (pending > UINT32_MAX) panic("attempt to add with overflow");
            state.pending_modules = uint32_t(pending);
            // Requests and host data are copied because an answer given inside ask_host can add
            // modules or walks, and that may move the records they came from.
            std::vector<uint32_t> requests = m.requested_modules;
            ModuleHostDefined host_defined = state.host_defined;
            for (uint32_t request : requests) {
                // Counted before asking: an immediate answer runs continue_module_loading, which
                // panics on a count of zero.
                loading_state(agent, state_index).host_calls += 1;
                ask_host(agent, {ModuleReferrerKind::Module, module}, request, host_defined,
                         {ModuleLoadPayload::Kind::GraphLoading, state_index});
                // An immediate failure has already rejected the promise, so the remaining requests
                // are not sent.
                if (!loading_state(agent, state_index).is_loading) return;
            }
        }
    }
    GraphLoadingState& state = loading_state(agent, state_index);
    if (state.pending_modules == 0) panic("assertion failed: state.pending_modules_count >= 1");
    // Above zero, some module of the graph is still unanswered or still being walked; the call
    // that brings the count to zero finishes the graph.
    if (--state.pending_modules > 0) return;
    state.is_loading = false;
    for (uint32_t visited : state.visited) {
        SourceTextModuleRecord& m = source_text_module(agent, visited);
        // The status changes here, when the whole graph is loaded, and not module by module. If a
        // walk fails, its modules stay New and a later walk asks for their requests again.
        if (m.status == CyclicModuleRecordStatus::New)
            m.status = CyclicModuleRecordStatus::Unlinked;
    }
    state.visited.clear();
    uint32_t promise = state.promise;
    promise_resolve_function(agent, promise, true, Value::undefined());
}

// The loaded-modules list of a referrer: its own for a module, a shared
// side list for scripts and realms.
void record_loaded_module(Agent& agent, ModuleReferrer referrer, uint32_t request,
                          uint32_t module) {
    // The same answer given twice for a request is accepted and stored once. A different module
    // for an equal request would make imports inconsistent, so it panics.
    auto check = [&](uint32_t existing) {
        if (existing != module) panic("a request was answered with two different modules");
    };
    if (referrer.kind == ModuleReferrerKind::Module) {
        auto& loaded = source_text_module(agent, referrer.handle).loaded_modules;
        for (const auto& [r, m] : loaded)
            if (module_requests_equal(agent, r, request)) return check(m);
        source_text_module(agent, referrer.handle).loaded_modules.emplace_back(request, module);
        return;
    }
    // The side list is searched by referrer kind, handle and request together, because a script
    // and a realm may share a handle number.
    auto& side = agent.heap.modules.referrer_loaded_modules;
    for (const auto& e : side)
        if (e.referrer.kind == referrer.kind && e.referrer.handle == referrer.handle &&
            module_requests_equal(agent, e.request, request))
            return check(e.module);
    side.push_back({referrer, request, module});
}

// Takes one host answer for a walk. A module continues the walk; an error ends it and rejects the
// promise. Answers that come after the walk stopped just lower host_calls, and the last of them
// lets the slot go.
void continue_module_loading(Agent& agent, uint32_t state_index, JsResult<uint32_t> module) {
    GraphLoadingState& state = loading_state(agent, state_index);
    if (state.host_calls == 0) panic("a module load answered twice");
    state.host_calls -= 1;
    if (state.is_loading) {
        if (module) {
            inner_module_loading(agent, state_index, *module);
        } else {
            state.is_loading = false;
            reject_if_pending(agent, state.promise, module.error().value);
        }
    }
    release_if_done(agent, state_index);
}

// The entry is freed when the import settles, so a later continuation with the same index panics
// unless the slot is in use again.
DynamicImportState& dynamic_import(Agent& agent, uint32_t index) {
    auto& imports = agent.heap.modules.dynamic_imports;
    if (index >= imports.size() || !imports[index].in_use)
        panic("a dynamic import continued after it settled");
    return imports[index];
}

void finish_dynamic_import(Agent& agent, uint32_t index) {
    dynamic_import(agent, index) = DynamicImportState{};
}

// First step after the host answered an import(). A failure settles the import here; a module is
// noted in the entry and its own graph is loaded, and run_module_reaction takes over when that
// promise settles.
void continue_dynamic_import(Agent& agent, uint32_t index, JsResult<uint32_t> module) {
    if (!module) {
        reject_if_pending(agent, dynamic_import(agent, index).promise, module.error().value);
        finish_dynamic_import(agent, index);
        return;
    }
    dynamic_import(agent, index).module = *module;
    uint32_t loading = load_requested_modules(agent, *module);
    // One handler serves both outcomes; run_module_reaction tells them apart by its rejected
    // argument. The handler carries the entry's index, so the entry must stay in use until then.
    PromiseReactionHandler handler{kHandlerDynamicImportLoaded, Value::empty(), index};
    perform_promise_then(agent, loading, handler, handler, std::nullopt);
}

}  // namespace

// --- records ----------------------------------------------------------------------------

SourceTextModuleRecord& source_text_module(Agent& agent, uint32_t module) {
    auto& modules = agent.heap.modules.modules;
    if (module >= modules.size())
        panic("index out of bounds: the len is " + std::to_string(modules.size()) +
              " but the index is " + std::to_string(module));
    return modules[module];
}

// Module handles are plain zero-based indexes, so 0 is a valid module, unlike the one-based
// handles of requests.
uint32_t alloc_module(Agent& agent, SourceTextModuleRecord record) {
    agent.add_allocated(kModuleRecordBytes);
    agent.heap.modules.modules.push_back(std::move(record));
    return uint32_t(agent.heap.modules.modules.size() - 1);
}

// Builds a request whose attributes are sorted by key, so that the same attributes written in
// another order give the same list and the same hash.
uint32_t create_module_request(Agent& agent, Value specifier,
                               std::vector<std::pair<Value, Value>> attributes) {
    std::vector<std::pair<std::string, size_t>> keys;
    // Each key text carries its position in the input, because the sort moves the texts and the
    // matching Value pair must still be found afterwards.
    for (size_t i = 0; i < attributes.size(); ++i)
        keys.emplace_back(text_of(agent, attributes[i].first), i);
    platform::stable_sort(keys.begin(), keys.end(),
                          [](const auto& a, const auto& b) { return key_less(a.first, b.first); });
    ModuleRequestRecord record;
    record.specifier = specifier;
    SipHasher13 hasher = SipHasher13::with_process_keys();
    std::string specifier_text = text_of(agent, specifier);
    hasher.write(specifier_text.data(), specifier_text.size());
    // The 0xFF byte marks where a part ends. Without it, specifier "ab" with key "c" would feed
    // the hasher the same bytes as "a" with "bc".
    hasher.write_u8(0xFF);
    for (const auto& [key, position] : keys) {
        record.attributes.push_back(attributes[position]);
        std::string value = text_of(agent, attributes[position].second);
        hasher.write(key.data(), key.size());
        hasher.write_u8(0xFF);
        hasher.write(value.data(), value.size());
        hasher.write_u8(0xFF);
    }
    record.hash = hasher.finish();
    agent.add_allocated(24);
    return agent.heap.modules.requests.push(std::move(record)).one_based;
}

// Error and status are set together, so a module that failed reads as Evaluated with the error to
// report.
void set_evaluated_with_error(Agent& agent, uint32_t module, Value error) {
    SourceTextModuleRecord& m = source_text_module(agent, module);
    m.evaluation_error = error;
    m.status = CyclicModuleRecordStatus::Evaluated;
}

// The text is copied out while the NoGc scope is open, so the result stays valid after later
// allocations.
std::string text_of(Agent& agent, Value s) {
    NoGc scope(agent);
    StringText t(scope, s);
    return std::string(t.view());
}

void reject_if_pending(Agent& agent, uint32_t promise, Value reason) {
    PromiseRecord& p = Promise::record(agent, promise);
    // A promise already resolved with another promise can still be Pending; already_resolved keeps
    // this from rejecting it after its fate is fixed.
    if (p.state == PromiseState::Pending && !p.already_resolved)
        promise_reject(agent, promise, reason);
}

// --- loading ------------------------------------------------------------------------------

uint32_t load_requested_modules(Agent& agent, uint32_t module, ModuleHostDefined host_defined) {
    // The returned promise may already be settled, because a host can answer the whole graph
    // during the walk.
    uint32_t promise = Promise::create(agent);
    uint32_t state = new_loading_state(agent, promise, std::move(host_defined));
    // When the host answers at once, the walk can finish inside the next call. The flag holds the
    // slot until it is cleared below; otherwise the lookup after the walk would panic.
    loading_state(agent, state).walking = true;
    inner_module_loading(agent, state, module);
    loading_state(agent, state).walking = false;
    release_if_done(agent, state);
    return promise;
}

void finish_loading_imported_module(Agent& agent, ModuleReferrer referrer, uint32_t request,
                                    ModuleLoadPayload payload, JsResult<uint32_t> module) {
    // The module is recorded before the walk or import goes on, so that linking finds it. A good
    // answer that arrives after its walk failed is recorded too.
    if (module) record_loaded_module(agent, referrer, request, *module);
    if (payload.kind == ModuleLoadPayload::Kind::GraphLoading) {
        continue_module_loading(agent, payload.index, std::move(module));
    } else {
        continue_dynamic_import(agent, payload.index, std::move(module));
    }
}

uint32_t get_imported_module(Agent& agent, uint32_t module, uint32_t request) {
    return module_imported_module(agent, module, request);
}

uint32_t start_dynamic_import(Agent& agent, uint32_t promise) {
    auto& imports = agent.heap.modules.dynamic_imports;
    // The module stays 0 until the host answers. That is a placeholder and not a marker, since 0
    // is also a valid module.
    DynamicImportState state{promise, 0, true};
    for (uint32_t i = 0; i < imports.size(); ++i) {
        if (!imports[i].in_use) {
            imports[i] = state;
            return i;
        }
    }
    imports.push_back(state);
    return uint32_t(imports.size() - 1);
}

void ask_host_for_dynamic_import(Agent& agent, ModuleReferrer referrer, uint32_t request,
                                 uint32_t promise) {
    // The entry is made first, since the host may answer within the ask_host call and the answer
    // names this index.
    uint32_t index = start_dynamic_import(agent, promise);
    ask_host(agent, referrer, request, {}, {ModuleLoadPayload::Kind::DynamicImport, index});
}

// --- the reactions of a dynamic import -------------------------------------------------

bool is_module_reaction_handler(uint8_t kind) {
    return kind == kHandlerAsyncModule || kind == kHandlerDynamicImportLoaded ||
           kind == kHandlerDynamicImportEvaluated;
}

// The index means a module for the async kind and an import entry for the other two. For those,
// ask for the realm before the reaction runs, because the reaction may free the entry.
uint32_t module_reaction_realm(Agent& agent, uint8_t kind, uint32_t index) {
    const uint32_t module =
        kind == kHandlerAsyncModule ? index : dynamic_import(agent, index).module;
    return source_text_module(agent, module).realm;
}

// Runs a promise reaction kept for modules. A dynamic import passes through twice: once loaded, it
// is linked and its evaluation started; once evaluated, its promise gets the namespace. A failure
// at either step rejects the promise and frees the entry.
JsResult<Value> run_module_reaction(Agent& agent, uint8_t kind, uint32_t index, Value argument,
                                    bool rejected) {
    if (kind == kHandlerAsyncModule) {
        if (rejected) {
            async_module_execution_rejected(agent, index, argument);
        } else {
            async_module_execution_fulfilled(agent, index);
        }
        return Value::undefined();
    }
    // A copy, because linking and evaluating can start further imports and move or grow the list
    // of entries.
    const DynamicImportState state = dynamic_import(agent, index);
    if (rejected) {
        reject_if_pending(agent, state.promise, argument);
        finish_dynamic_import(agent, index);
        return Value::undefined();
    }
    if (kind == kHandlerDynamicImportLoaded) {
        auto linked = link_module(agent, state.module);
        if (!linked) {
            reject_if_pending(agent, state.promise, linked.error().value);
            finish_dynamic_import(agent, index);
            return Value::undefined();
        }
        uint32_t evaluated = evaluate_module(agent, state.module);
        // The same entry serves the second stage, so it is not freed here.
        PromiseReactionHandler handler{kHandlerDynamicImportEvaluated, Value::empty(), index};
        perform_promise_then(agent, evaluated, handler, handler, std::nullopt);
        return Value::undefined();
    }
    Value ns = module_get_namespace(agent, state.module);
    promise_resolve_function(agent, state.promise, true, ns);
    finish_dynamic_import(agent, index);
    return Value::undefined();
}

}  // namespace korva
