#pragma once
// Engine instances for the embedding: an Agent with one realm (its
// intrinsics, the default global bindings and the web functions `atob` and
// `btoa`), the embedder's hooks bound to it, and the evaluation of a
// compiled script in it.
//
// Every entry into an engine (creation, a run, a host-function call back
// into it) pushes the engine's `HookEntry` on the calling thread's hook
// stack and pops it on the way out; the engine's host hooks answer through
// the entry on top. An engine panic inside an entry is caught: the engine
// fails for good and every later entry answers its failure text.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "sandbox/korva_embed/embed_values.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/script/compiled_script.h"

namespace korva_embed {

// What a host function answered, for the engine.
struct HostCallResult {
    enum class Kind : uint8_t { Undefined, Null, Text, RawText, Number, Bytes, Throw };
    Kind kind = Kind::Undefined;
    std::string bytes;  // Text (valid UTF-8), RawText, Bytes, Throw (a UTF-8 message)
    double number = 0;
};

// The embedder's side of an engine instance.
class EngineHooks {
  public:
    virtual ~EngineHooks() = default;
    // Runs host function `id` with the converted arguments.
    virtual HostCallResult call_host_function(uint32_t id, std::vector<HostValue> arguments) = 0;
    // True when the running script must stop now.
    virtual bool interrupt_requested() = 0;
    // The local offset in seconds at a time in whole seconds since the epoch.
    virtual int32_t time_zone_offset(int64_t utc_seconds) = 0;
    // The bytes the engine holds, when the embedder measures them.
    virtual std::optional<uint32_t> heap_in_use() = 0;
    // Runs host work outside the script's memory accounting.
    virtual void run_unmetered(const std::function<void()>& work) = 0;
};

// The hooks of an engine that asks nothing of its embedder.
class EmptyHooks final : public EngineHooks {
  public:
    HostCallResult call_host_function(uint32_t, std::vector<HostValue>) override { return {}; }
    bool interrupt_requested() override { return false; }
    int32_t time_zone_offset(int64_t) override { return 0; }
    std::optional<uint32_t> heap_in_use() override { return std::nullopt; }
    void run_unmetered(const std::function<void()>& work) override { work(); }
};

// One installed host function: its id with the embedder, and a flag (0:
// arguments that are neither strings nor numbers reach the host empty).
struct HostFunctionSlot {
    uint32_t id = 0;
    uint8_t flag = 0;
};

// Shared by an engine instance and the hook stack while the engine runs.
struct HookEntry {
    std::unique_ptr<EngineHooks> hooks;
    // Promise jobs the engine queued, in order; the embedder runs them.
    std::deque<korva::Job> jobs;
    // Position i belongs to host-function trampoline i.
    std::vector<HostFunctionSlot> host_functions;
};

// The calling thread's stack of running engines.
struct HookStack {
    static void push(std::shared_ptr<HookEntry> entry);
    static void pop();
    // The entry on top, or null.
    static std::shared_ptr<HookEntry> top();
    static size_t depth();
};

// The running state of an engine instance.
struct EngineCore {
    explicit EngineCore(const korva::AgentOptions& options) : agent(options) {}
    // Functions the embedder calls by name, kept rooted.
    std::unordered_map<std::string, korva::GlobalValue> global_cache;
    korva::Agent agent;
    uint32_t realm_root = 0;
};

struct EngineInstance {
    std::unique_ptr<EngineCore> core;  // null once the engine failed
    std::string failure_text;          // why it failed
    std::shared_ptr<HookEntry> hooks;
    uint32_t heap_limit = 0;
    uint32_t stack_budget = 0;

    bool failed() const { return core == nullptr; }
    // The realm handle of the instance's one realm.
    uint32_t realm() const;
};

inline constexpr uint32_t kDefaultStackBudget = korva::kDefaultNativeStackBudget;

// A new engine instance on the calling thread (its current meter slot pays
// for it). `heap_limit` 0: none; `stack_budget` 0: the engine's default.
// Failure: `EngineFailure` with the panic's text.
std::expected<EngineInstance, ScriptError> create_engine(uint32_t heap_limit, uint32_t stack_budget,
                                                         std::unique_ptr<EngineHooks> hooks);

// Evaluates a compiled script in the instance's realm.
Completion run_compiled_script(EngineInstance& engine, const korva::script::CompiledScript& script);

// "the engine panicked: " and the panic's text.
std::string panic_text(const korva::EnginePanic& panic);
// The engine becomes failed with `text`: its pending jobs are dropped and
// its agent, heap and realm destroyed.
void fail_engine(EngineInstance& engine, std::string text);

// One entry into a running engine: pushes its hook entry, enters its realm
// (the stack of contexts must be empty), resets the termination state and
// opens a root scope; leaving checks the engine is back at rest and pops.
// `work` runs inside the panic guard; a caught panic fails the engine and
// answers `EngineFailure`. A failed engine answers its text at once.
Completion enter_engine(EngineInstance& engine,
                        const std::function<Completion(korva::Agent&, uint32_t realm)>& work);

// An execution context of `realm` on the agent's stack while it lasts, for
// work that runs code or reads properties in the realm.
class RealmContext {
  public:
    RealmContext(korva::Agent& agent, uint32_t realm);
    ~RealmContext();
    RealmContext(const RealmContext&) = delete;
    RealmContext& operator=(const RealmContext&) = delete;

  private:
    korva::Agent& agent_;
};

}  // namespace korva_embed
