/*
 * Runs engine instances for the embedder and turns an engine panic into an ordinary error value.
 * Creation and each later entry push the instance's hook entry on a per-thread stack, and the free
 * hook functions given to the agent find their embedder through the top of that stack. The work
 * then runs inside a panic guard, and the agent must have no execution context or interpreter
 * frame left afterwards. A panic in a later entry destroys the agent and leaves only its text,
 * while a panic during creation yields no instance at all.
 */
#include "sandbox/korva_embed/engine.h"

#include "sandbox/korva_embed/web/web_functions.h"
#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/object/object_model.h"
#include "korva/korva_vm/realm/intrinsics.h"

namespace korva_embed {

using namespace korva;

namespace {

// Entries nest when a host function of one engine enters another engine: the inner entry covers
// the outer one until it is popped, so the hooks answer for the engine now running.
thread_local std::vector<std::shared_ptr<HookEntry>> hook_stack;

// The engine's host hooks: stateless, each asking the entry on top of the
// thread's hook stack (a new reference, so that the hook may push or pop).
bool embed_interrupt_requested(void*) {
    const std::shared_ptr<HookEntry> top = HookStack::top();
    return top && top->hooks->interrupt_requested();
}

std::optional<uint32_t> embed_heap_in_use(void*) {
    const std::shared_ptr<HookEntry> top = HookStack::top();
    if (!top) return std::nullopt;
    return top->hooks->heap_in_use();
}

int32_t embed_time_zone_offset(void*, int64_t utc_seconds) {
    const std::shared_ptr<HookEntry> top = HookStack::top();
    return top ? top->hooks->time_zone_offset(utc_seconds) : 0;
}

// Jobs go to the back of the running engine's deque, which JsContext::run_job drains from the
// front. With an empty stack the job is dropped.
void embed_enqueue_job(void*, const Job& job) {
    if (const std::shared_ptr<HookEntry> top = HookStack::top()) top->jobs.push_back(job);
}

// The table carries no data of one engine, so the same functions serve them all; the stack decides
// at call time whose embedder answers.
HostHooks embed_host_hooks() {
    HostHooks hooks;
    hooks.interrupt_requested = embed_interrupt_requested;
    hooks.measured_heap_bytes = embed_heap_in_use;
    hooks.time_zone_offset = embed_time_zone_offset;
    hooks.enqueue_promise_job = embed_enqueue_job;
    // No module loader: every import fails with TypeError "modules cannot
    // be imported here".
    return hooks;
}

// Pops the hook stack when the entry ends, however it ends.
struct HookPush {
    explicit HookPush(std::shared_ptr<HookEntry> entry) { HookStack::push(std::move(entry)); }
    ~HookPush() { HookStack::pop(); }
    HookPush(const HookPush&) = delete;
    HookPush& operator=(const HookPush&) = delete;
};

// Turns a realm handle into its index in realm_roots, the form EngineCore stores, and
// EngineInstance::realm resolves that index again at each entry. With roots {7, 9}, handle 9 gives
// 1.
uint32_t root_of(const Agent& agent, uint32_t realm) {
    for (uint32_t i = 0; i < agent.realm_roots.size(); ++i)
        if (agent.realm_roots[i] == realm) return i;
    panic("Couldn't find Realm by RealmRoot");
}

void check_at_rest(const Agent& agent) {
    if (!agent.execution_context_stack.empty())
        panic("the engine left an execution context behind");
    if (!agent.vm_stack.empty()) panic("the engine left an interpreter frame behind");
}

}  // namespace

void HookStack::push(std::shared_ptr<HookEntry> entry) {
    hook_stack.push_back(std::move(entry));
}

void HookStack::pop() {
    if (!hook_stack.empty()) hook_stack.pop_back();
}

std::shared_ptr<HookEntry> HookStack::top() {
    return hook_stack.empty() ? nullptr : hook_stack.back();
}

size_t HookStack::depth() {
    return hook_stack.size();
}

uint32_t EngineInstance::realm() const {
    return realm_by_root(core->agent, core->realm_root);
}

std::string panic_text(const EnginePanic& panic) {
    return "the engine panicked: " + panic.message;
}

// Pending jobs go before the agent they were queued for. Resetting core is what makes failed()
// true, and a reference into the agent must not be used after this call.
void fail_engine(EngineInstance& engine, std::string text) {
    engine.failure_text = std::move(text);
    if (engine.hooks) engine.hooks->jobs.clear();
    engine.core.reset();
}

std::expected<EngineInstance, ScriptError> create_engine(uint32_t heap_limit, uint32_t stack_budget,
                                                         std::unique_ptr<EngineHooks> hooks) {
    auto entry = std::make_shared<HookEntry>();
    entry->hooks = std::move(hooks);
    HookPush push(entry);
    // Declared after the push, so that when creation panics the half-built agent is destroyed
    // while its own entry is still on top.
    EngineInstance engine;
    engine.hooks = entry;
    engine.heap_limit = heap_limit;
    engine.stack_budget = stack_budget;
    try {
        PanicCatch guard;
        AgentOptions options;
        options.host_hooks = embed_host_hooks();
        engine.core = std::make_unique<EngineCore>(options);
        Agent& agent = engine.core->agent;
        install_object_model(agent);
        install_interpreter(agent);
        heap_gc::install_collector(agent);
        const uint32_t realm = create_realm(agent, HostGlobals{atob_behaviour, btoa_behaviour});
        engine.core->realm_root = root_of(agent, realm);
        if (realm_by_root(agent, engine.core->realm_root) != realm)
            panic("Couldn't find Realm by RealmRoot");
        check_at_rest(agent);
        // The limits are set only once the realm stands, so building it is not held to them. The
        // collection threshold depends on the limit and is worked out again with it; 0 keeps the
        // agent's own values.
        if (heap_limit != 0) {
            agent.heap_limit = heap_limit;
            agent.collection_threshold = heap_gc::threshold_for(
                heap_estimate(agent), agent.size_ratio, agent.heap_limit, agent.allowance_floor);
        }
        if (stack_budget != 0) agent.native_stack_budget = stack_budget;
    } catch (const EnginePanic& p) {
        return std::unexpected(ScriptError{ScriptError::Kind::EngineFailure, panic_text(p)});
    }
    return engine;
}

Completion enter_engine(EngineInstance& engine,
                        const std::function<Completion(Agent&, uint32_t)>& work) {
    if (engine.failed())
        return std::unexpected(ScriptError{ScriptError::Kind::EngineFailure, engine.failure_text});
    Agent& agent = engine.core->agent;
    // A host function that calls back into the engine it was called from
    // would run on top of the frames of that engine's own run.
    if (!agent.execution_context_stack.empty())
        return std::unexpected(
            ScriptError{ScriptError::Kind::EngineFailure, "the engine is already running"});
    // Both results live outside the block below, so the hook entry is already popped when
    // fail_engine destroys the agent.
    std::optional<Completion> outcome;
    std::optional<std::string> panicked;
    {
        HookPush push(engine.hooks);
        try {
            PanicCatch guard;
            const uint32_t realm = engine.realm();
            reset_termination(agent);
            {
                // This scope closes before the rest check, so `work` has to return host-side
                // values and no handle that is rooted only here.
                RootScope scope(agent);
                outcome = work(agent, realm);
            }
            check_at_rest(agent);
        } catch (const EnginePanic& p) {
            panicked = panic_text(p);
        }
    }
    if (panicked) {
        fail_engine(engine, *panicked);
        return std::unexpected(ScriptError{ScriptError::Kind::EngineFailure, std::move(*panicked)});
    }
    return std::move(*outcome);
}

RealmContext::RealmContext(Agent& agent, uint32_t realm) : agent_(agent) {
    ExecutionContext context;
    context.realm = realm;
    agent.execution_context_stack.push_back(context);
}

RealmContext::~RealmContext() {
    agent_.execution_context_stack.pop_back();
}

Completion run_compiled_script(EngineInstance& engine, const script::CompiledScript& compiled) {
    return enter_engine(engine, [&](Agent& agent, uint32_t realm) -> Completion {
        // Installing happens before this entry pushes a context of its own; the context below
        // serves only the conversion of the result.
        const JsResult<Value> result = script::install_compiled_script(agent, realm, compiled);
        RealmContext context(agent, realm);
        return completion_to_host(agent, result);
    });
}

}  // namespace korva_embed
