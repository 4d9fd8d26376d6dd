// Evaluating a linked module graph: the depth-first walk that runs the
// bodies dependencies first, a module body's run, and top-level await (a
// body suspended at an await, and the modules that wait for an
// asynchronous dependency).
#include <algorithm>
#include <string>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/env/function_body.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/interpreter_operations.h"
#include "korva/korva_vm/object/module_namespace.h"
#include "korva/korva_vm/script/module.h"
#include "korva/korva_vm/script/module_internal.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

using Status = CyclicModuleRecordStatus;
using ScopedExecutable = Scoped<OneKind<kRootExecutable>>;

// True while a module still has asynchronous work to finish. The order is unset for a module that
// needed no asynchronous evaluation, and it becomes kAsyncEvaluationDone once an asynchronous one
// settles; both cases give false.
bool has_order(const SourceTextModuleRecord& m) {
    return m.async_evaluation_order && *m.async_evaluation_order != kAsyncEvaluationDone;
}

// Fulfils the promise that evaluate_module stored on this record. A module that was reached just
// as a dependency holds 0 and is passed over. Evaluation is redirected to the cycle root, so a
// promise on another member of a cycle breaks that rule and stops the agent.
void resolve_top_level(Agent& agent, uint32_t module) {
    const SourceTextModuleRecord& m = source_text_module(agent, module);
    if (m.top_level_promise == 0) return;
    if (m.cycle_root != module) panic("assertion failed: module.cycle_root == module");
    promise_resolve_function(agent, m.top_level_promise, true, Value::undefined());
}

// Copies the current value of every direct import binding from its target.
void refresh_direct_bindings(Agent& agent, uint32_t module) {
    const SourceTextModuleRecord snapshot = source_text_module(agent, module);
    if (snapshot.environment == 0) panic("Attempted to bind environment of unlinked module");
    const uint32_t own = module_record(agent, snapshot.environment).declarative;
    for (const ModuleImportEntry& in : snapshot.import_entries) {
        // An empty import name marks a namespace import. Its binding received the namespace object
        // at linking, so there is no value to copy.
        if (in.import_name.is_empty()) continue;
        uint32_t imported = get_imported_module(agent, module, in.request);
        std::vector<std::pair<uint32_t, Value>> resolve_set;
        ResolvedExport r = module_resolve_export(agent, imported, in.import_name, resolve_set);
        if (r.kind == ResolvedExport::Kind::Null || r.kind == ResolvedExport::Kind::Ambiguous)
            panic("internal error: entered unreachable code");
        if (r.kind == ResolvedExport::Kind::Namespace) continue;
        DeclarativeEnvironmentRecord& mine = declarative_record(agent, own);
        auto position = find_key_index(mine, BindingKey::of(in.local_name));
        if (!position) continue;  // an indirect binding
        // Linking creates direct bindings as immutable ones, so a mutable binding found under this
        // name is left with the value it has.
        if (mine.bindings[*position].mutable_ != 0) continue;
        const uint32_t target_env = source_text_module(agent, r.module).environment;
        if (target_env == 0) panic("Attempted to access unlinked module's environment");
        DeclarativeEnvironmentRecord& target =
            declarative_record(agent, module_record(agent, target_env).declarative);
        auto at = find_key_index(target, BindingKey::of(r.binding));
        if (!at) panic("Direct binding target did not exist");
        // A copy is enough because linking chooses a direct binding only where the target binding
        // is immutable. For an import of a constant a that was set to 1, the 1 copied here just
        // before the importing body runs cannot go out of date.
        Value value = target.bindings[*at].value;
        if (value.is_empty()) {
            // Only a cycle entered from another root gets here: the
            // binding reads its target from now on, so a read before the
            // target is set reports the uninitialized binding.
            ModuleEnvironment::create_import_binding(agent, snapshot.environment, in.local_name,
                                                     target_env, r.binding);
            continue;
        }
        declarative_record(agent, own).bindings[*position].value = value;
    }
}

// Takes the next free depth-first index and returns the one that is free after this module and its
// dependencies. On failure it returns at once and leaves the unfinished modules on the stack in
// state Evaluating; evaluate_module then marks them with the error, so the stack must outlive the
// call.
JsResult<uint32_t> inner_module_evaluation(Agent& agent, uint32_t module,
                                           std::vector<uint32_t>& stack, uint32_t index) {
    {
        SourceTextModuleRecord& m = source_text_module(agent, module);
        // A module that an earlier walk or branch has dealt with is not entered again. Its
        // recorded error, if it has one, fails the importer as well; otherwise the index comes
        // back unchanged because no number was used.
        if (m.status == Status::EvaluatingAsync || m.status == Status::Evaluated) {
            if (!m.evaluation_error.is_empty()) return fail(JsError{m.evaluation_error});
            return index;
        }
        // The request leads back to a module still on the stack, which is a cycle. The caller sees
        // the status Evaluating and lowers its own ancestor index.
        if (m.status == Status::Evaluating) return index;
        if (m.status != Status::Linked) panic("assertion failed: module.status == Linked");
        m.status = Status::Evaluating;
        m.dfs_index = index;
        m.dfs_ancestor_index = index;
        // This sets the counter from unset to 0. The increments and comparisons below dereference
        // it without another check.
        m.pending_async_dependencies = 0;
    }
    if (index == UINT32_MAX) panic("attempt to add with overflow");
    index += 1;
    stack.push_back(module);
    const std::vector<uint32_t> requests = source_text_module(agent, module).requested_modules;
    for (uint32_t request : requests) {
        uint32_t required = get_imported_module(agent, module, request);
        KORVA_TRY(next, inner_module_evaluation(agent, required, stack, index));
        index = *next;
        const SourceTextModuleRecord& r0 = source_text_module(agent, required);
        if (r0.status == Status::Evaluating) {
            SourceTextModuleRecord& m = source_text_module(agent, module);
            // The ancestor index is the lowest index reachable on the stack. With A=0, B=1 and
            // C=2, where C requests B again, C takes min(2, 1) = 1 and B stays at 1. B therefore
            // closes a component of B and C, and A closes its own afterwards.
            m.dfs_ancestor_index =
                std::min(module_dfs_ancestor_index(m), module_dfs_ancestor_index(r0));
        } else {
            if (!r0.cycle_root) panic("assertion failed: required.cycle_root.is_some()");
            // The dependency belongs to a component that is already closed, so its cycle root
            // stands in for it from here on. The root carries the error and the order of the whole
            // cycle, and waiting on a single member could let the importer start before the rest
            // of the cycle is done.
            required = *r0.cycle_root;
            const SourceTextModuleRecord& root = source_text_module(agent, required);
            if (root.status != Status::EvaluatingAsync && root.status != Status::Evaluated)
                panic("assertion failed: required.status is EvaluatingAsync or Evaluated");
            if (!root.evaluation_error.is_empty()) return fail(JsError{root.evaluation_error});
        }
        if (has_order(source_text_module(agent, required))) {
            // The counter and the parent list must grow together. If a module requests two members
            // of one finished cycle, both map to the same root: the count becomes 2 and the module
            // is listed twice, so gather_available_ancestors later takes off exactly 2.
            SourceTextModuleRecord& m = source_text_module(agent, module);
            *m.pending_async_dependencies += 1;
            source_text_module(agent, required).async_parent_modules.push_back(module);
        }
    }
    SourceTextModuleRecord& m = source_text_module(agent, module);
    // A module goes the asynchronous way if it awaits at its top level itself or if a dependency
    // is still unfinished, even when its own body has no await.
    if (*m.pending_async_dependencies > 0 || m.has_tla) {
        if (m.async_evaluation_order)
            panic("assertion failed: module.async_evaluation_order is unset");
        if (agent.module_async_evaluation_counter == kAsyncEvaluationDone)
            panic("attempt to add with overflow");
        // The order records when the walk reached this point: with the counter at 5, this module
        // gets 5 and the next one 6. async_module_execution_fulfilled sorts by it.
        m.async_evaluation_order = agent.module_async_evaluation_counter++;
        // With no unfinished dependency the body can start now. Otherwise it stays unstarted until
        // the last dependency settles and gather_available_ancestors brings its counter to 0.
        if (*m.pending_async_dependencies == 0) execute_async_module(agent, module);
    } else {
        if (auto ran = execute_module(agent, module, std::nullopt); !ran) return fail(ran.error());
    }
    // The record is looked up again because the body has run in between, and script can add
    // modules and so invalidate the earlier reference.
    SourceTextModuleRecord& after = source_text_module(agent, module);
    // Equal indices mean that no module below reached further up the stack, so this module is the
    // root of its component. Everything above it on the stack belongs to the same component and is
    // closed with it.
    if (module_dfs_ancestor_index(after) == module_dfs_index(after)) {
        for (;;) {
            uint32_t top = stack.back();
            stack.pop_back();
            SourceTextModuleRecord& t = source_text_module(agent, top);
            // Each member takes the status that fits its own order, so one component can hold both
            // Evaluated and EvaluatingAsync modules.
            t.status = t.async_evaluation_order ? Status::EvaluatingAsync : Status::Evaluated;
            if (t.cycle_root) panic("Attempted to set module cycle root twice");
            t.cycle_root = module;
            if (top == module) break;
        }
    }
    return index;
}

// Counts one finished dependency off each waiting parent and adds to the list those that have none
// left. The list is shared by the whole recursion and comes out in the order of the visit, so the
// caller has to sort it before running anything.
void gather_available_ancestors(Agent& agent, uint32_t module, std::vector<uint32_t>& list) {
    const std::vector<uint32_t> parents = source_text_module(agent, module).async_parent_modules;
    for (uint32_t m : parents) {
        const SourceTextModuleRecord& parent = source_text_module(agent, m);
        if (!parent.cycle_root) panic("assertion failed: module.cycle_root.is_some()");
        // The parent's cycle has failed already, so its body must not start, and its counter no
        // longer matters.
        if (!source_text_module(agent, *parent.cycle_root).evaluation_error.is_empty()) continue;
        // A parent that is listed has reached 0 already; counting it down again would trip the
        // check below.
        if (std::find(list.begin(), list.end(), m) != list.end()) continue;
        SourceTextModuleRecord& p = source_text_module(agent, m);
        if (p.status != Status::EvaluatingAsync || !p.evaluation_error.is_empty() ||
            !has_order(p) || !p.pending_async_dependencies || *p.pending_async_dependencies == 0)
            panic("assertion failed: an asynchronous parent waits for its dependencies");
        *p.pending_async_dependencies -= 1;
        if (*p.pending_async_dependencies == 0) {
            list.push_back(m);
            // A parent without its own await finishes in the same pass, so its parents can be
            // counted down now. A parent with one finishes later, and its own fulfilment then
            // takes care of its parents.
            if (!p.has_tla) gather_available_ancestors(agent, m, list);
        }
    }
}

// Checks that a module about to be settled is still waiting and has no error. Both settling
// functions handle the status Evaluated before they call this.
void check_settling(const SourceTextModuleRecord& m) {
    if (m.status != Status::EvaluatingAsync || !has_order(m) || !m.evaluation_error.is_empty())
        panic("assertion failed: module.status == EvaluatingAsync");
}

}  // namespace

// Runs the body once. Without a capability, an error is returned to the caller; with one, the
// outcome goes to the promise and the function itself reports success. That is why
// execute_async_module treats a failure from here as impossible.
JsResult<> execute_module(Agent& agent, uint32_t module, std::optional<uint32_t> capability) {
    refresh_direct_bindings(agent, module);
    SourceTextModuleRecord& m = source_text_module(agent, module);
    // A body with top-level await needs a promise to report to, and a body without one must not be
    // given any, since its result is returned directly.
    if (m.has_tla != capability.has_value()) panic("internal error: entered unreachable code");
    const uint32_t executable = m.executable;
    if (executable == 0) panic("a module is evaluated once");
    // Taking the executable out of the record before the run makes a second run stop at the check
    // above.
    m.executable = 0;
    push_module_context(agent, module);
    RootScope scope(agent);
    uint32_t slot =
        ScopedExecutable::scope_record(agent, kRootExecutable, executable).raw().heap_index();
    ScopedPromise promise_root;
    // The promise is rooted because its index can change while the body runs; the present index is
    // read back from the root afterwards.
    if (capability) promise_root = ScopedPromise::scope(agent, Promise::value_of(*capability));
    ExecutionResult result = ArgumentsList::with_scoped(agent, slot, std::nullopt);
    if (!capability) {
        // The context comes off before the result is examined, so it is removed for a thrown error
        // as well as for normal completion.
        pop_execution_context(agent);
        KORVA_TRY(value, into_js_result(std::move(result)));
        return {};
    }
    const uint32_t promise = promise_root.get(agent).heap_index();
    if (result.kind == ExecutionResultKind::Await) {
        SourceTextModuleRecord& again = source_text_module(agent, module);
        if (again.compiled_bytecode != 0)
            panic("assertion failed: module.compiled_bytecode.is_none()");
        again.compiled_bytecode = executable;
    }
    // Resolves, rejects, or registers an await reaction with the module's
    // context (still on top) on the awaited promise.
    settle_async_run(agent, Value::empty(), promise, std::move(result), 0);
    pop_execution_context(agent);
    return {};
}

// Links the body's promise to the module: one handler, carrying the module, serves both outcomes.
// It is registered before the body starts, so it is in place even if the body settles the promise
// without suspending.
void execute_async_module(Agent& agent, uint32_t module) {
    const SourceTextModuleRecord& m = source_text_module(agent, module);
    if (m.status != Status::Evaluating && m.status != Status::EvaluatingAsync)
        panic("assertion failed: module.status is Evaluating or EvaluatingAsync");
    if (!m.has_tla) panic("assertion failed: module.has_tla");
    uint32_t promise = Promise::create(agent);
    PromiseReactionHandler handler{kHandlerAsyncModule, Value::empty(), module};
    perform_promise_then(agent, promise, handler, handler, std::nullopt);
    if (!execute_module(agent, module, promise)) panic("internal error: entered unreachable code");
}

void async_module_execution_fulfilled(Agent& agent, uint32_t module) {
    {
        SourceTextModuleRecord& m = source_text_module(agent, module);
        // An Evaluated module can get here only if it failed in the meantime. The late success is
        // ignored, and neither its promise nor its parents are touched.
        if (m.status == Status::Evaluated) {
            if (m.evaluation_error.is_empty())
                panic("assertion failed: module.evaluation_error.is_some()");
            return;
        }
        check_settling(m);
        // With the order marked as done, has_order gives false, so a later walk that requests this
        // module does not wait for it.
        m.async_evaluation_order = kAsyncEvaluationDone;
        m.status = Status::Evaluated;
    }
    resolve_top_level(agent, module);
    std::vector<uint32_t> list;
    gather_available_ancestors(agent, module, list);
    // Restores the order in which the walk reached the modules: orders 7, 3 and 5 run as 3, 5, 7.
    // The dereference is sound because gather_available_ancestors lists a module only after
    // checking that it has an order.
    std::sort(list.begin(), list.end(), [&](uint32_t a, uint32_t b) {
        return *source_text_module(agent, a).async_evaluation_order <
               *source_text_module(agent, b).async_evaluation_order;
    });
    for (uint32_t m : list) {
        const SourceTextModuleRecord& record = source_text_module(agent, m);
        // The list was fixed before any body ran. If an earlier module in it fails, the rejection
        // spreads to its parents, which may come later in the list and must then be skipped.
        if (record.status == Status::Evaluated) {
            if (record.evaluation_error.is_empty())
                panic("assertion failed: module.evaluation_error.is_some()");
            continue;
        }
        if (record.has_tla) {
            execute_async_module(agent, m);
            continue;
        }
        auto ran = execute_module(agent, m, std::nullopt);
        if (!ran) {
            // A synchronous body that throws takes the same path as a rejected await, so the error
            // also reaches the modules waiting for this one.
            async_module_execution_rejected(agent, m, ran.error().value);
            continue;
        }
        SourceTextModuleRecord& done = source_text_module(agent, m);
        done.async_evaluation_order = kAsyncEvaluationDone;
        done.status = Status::Evaluated;
        resolve_top_level(agent, m);
    }
}

// Records the error and passes it on to every module that waits for this one. The status changes
// before the recursion, so a parent reached along two paths, as in a diamond, returns at the first
// test the second time.
void async_module_execution_rejected(Agent& agent, uint32_t module, Value error) {
    {
        SourceTextModuleRecord& m = source_text_module(agent, module);
        if (m.status == Status::Evaluated) {
            if (m.evaluation_error.is_empty())
                panic("assertion failed: module.evaluation_error.is_some()");
            return;
        }
        check_settling(m);
        m.evaluation_error = error;
        m.status = Status::Evaluated;
        m.async_evaluation_order = kAsyncEvaluationDone;
    }
    const std::vector<uint32_t> parents = source_text_module(agent, module).async_parent_modules;
    for (uint32_t m : parents) async_module_execution_rejected(agent, m, error);
    const SourceTextModuleRecord& m = source_text_module(agent, module);
    // This comes after the recursion, so the promises of waiting modules are rejected before this
    // module's own.
    if (m.top_level_promise != 0) {
        if (m.cycle_root != module) panic("assertion failed: module.cycle_root == module");
        reject_if_pending(agent, m.top_level_promise, error);
    }
}

// Starts the evaluation and returns its promise, which may already be settled. Errors of the
// bodies are reported through that promise and not to the caller.
uint32_t evaluate_module(Agent& agent, uint32_t module) {
    {
        const SourceTextModuleRecord& m = source_text_module(agent, module);
        if (m.status != Status::Linked && m.status != Status::EvaluatingAsync &&
            m.status != Status::Evaluated)
            panic("assertion failed: module.status is Linked, EvaluatingAsync or Evaluated");
        // The members of a closed cycle share one evaluation, so the request moves to the root.
        // Evaluating two members in turn therefore gives the same promise.
        if ((m.status == Status::EvaluatingAsync || m.status == Status::Evaluated) && m.cycle_root)
            module = *m.cycle_root;
    }
    if (uint32_t existing = source_text_module(agent, module).top_level_promise) return existing;
    const uint32_t promise = Promise::create(agent);
    // The promise goes into the record before any body runs, so a nested or later request finds it
    // and does not start a second walk.
    source_text_module(agent, module).top_level_promise = promise;
    std::vector<uint32_t> stack;
    auto result = inner_module_evaluation(agent, module, stack, 0);
    // The evaluation ran script, so the promise may have moved: the record
    // holds it under its present index.
    const uint32_t moved = source_text_module(agent, module).top_level_promise;
    if (!result) {
        for (uint32_t m : stack) {
            // The stack still holds the modules whose component was not closed when the error came
            // up. Closed components have left it and keep their own status.
            set_evaluated_with_error(agent, m, result.error().value);
            // A module that failed before its component was closed is its
            // own cycle root, so an asynchronous dependency that finishes
            // later finds it failed and does not start it.
            SourceTextModuleRecord& failed = source_text_module(agent, m);
            if (!failed.cycle_root) failed.cycle_root = m;
        }
        reject_if_pending(agent, moved, result.error().value);
    } else if (source_text_module(agent, module).status == Status::Evaluated) {
        // If the status is EvaluatingAsync instead, the promise stays pending until
        // resolve_top_level or async_module_execution_rejected settles it.
        promise_resolve_function(agent, moved, true, Value::undefined());
    }
    return moved;
}

PromiseStateView promise_get_state(Agent& agent, uint32_t promise) {
    const PromiseRecord& p = Promise::record(agent, promise);
    switch (p.state) {
        case PromiseState::Pending:
            return {};
        case PromiseState::Fulfilled:
            return {PromiseStateView::Kind::Fulfilled, p.result};
        case PromiseState::Rejected:
            return {PromiseStateView::Kind::Rejected, p.result};
    }
    return {};
}

// Gives the body that was stored when the module suspended at an await. Index 0 means that none
// was stored, so there is nothing to resume.
uint32_t module_compiled_bytecode(Agent& agent, uint32_t module) {
    uint32_t executable = source_text_module(agent, module).compiled_bytecode;
    if (executable == 0) panic("a module resumed without its suspended body");
    return executable;
}

}  // namespace korva
