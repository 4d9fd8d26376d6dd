/*
 * Gives the host a script context: it runs scripts, modules, cached bundles, named global
 * functions and queued promise jobs, and reports each as a RunResult. An operation makes the
 * context's meter slot current, enters the engine, and passes the completion to error_text. The
 * hooks work the other way: while a script runs they switch metering off, check stops and
 * deadlines, and call the host's functions. Both sides share one ContextState, where a hook
 * records why the script must stop and error_text later reads and clears that reason.
 */
#include "sandbox/korva_embed/js_context.h"

#include <cmath>
#include <mutex>
#include <unordered_map>

#include "sandbox/korva_embed/utf8_text.h"
#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/object/iterator_protocol.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/script/compile_services.h"
#include "korva/korva_vm/script/give_back.h"
#include "korva/korva_vm/script/module.h"
#include "korva/korva_vm/script/module_compile.h"
#include "korva/korva_vm/script/script.h"
#include "korva/korva_vm/string/strings.h"

namespace korva_embed {

using namespace korva;
using korva_meter::MeterSlot;

// Switches nest: a hook called during a metered run sets slot 0 and then gives the run its slot
// back. They must end in reverse order of creation, which scoped locals ensure. Without a current
// cell, old_ keeps its default.
SlotSwitch::SlotSwitch(MeterSlot slot) {
    if (MeterSlot* cell = MeterSlot::current_cell()) old_ = *cell;
    MeterSlot::set_current(slot);
}

SlotSwitch::~SlotSwitch() {
    MeterSlot::set_current(old_);
}

namespace {

// The context's hooks. Every operation runs with slot 0 current, so that
// what the host side allocates is not charged to the script.
class MeterHooks final : public EngineHooks {
  public:
    MeterHooks(std::shared_ptr<ContextState> state, std::shared_ptr<SlotClaim> slot,
               std::shared_ptr<helper_ffi::HostPlatform> platform, uint32_t heap_limit)
        : state_(std::move(state)),
          slot_(std::move(slot)),
          platform_(std::move(platform)),
          heap_limit_(heap_limit) {}

    HostCallResult call_host_function(uint32_t id, std::vector<HostValue> arguments) override;

    // A stop recorded by call_host_function ends the script through here, as the engine only
    // learns of it when it asks. Next comes the outside interrupt flag, then the clocks; without a
    // platform no deadline applies.
    bool interrupt_requested() override {
        SlotSwitch unmetered(MeterSlot{0});
        ContextState& s = *state_;
        if (s.stop != ContextStop::None) return true;
        if (s.interrupt && s.interrupt->load(std::memory_order_relaxed)) return true;
        if (!platform_) return false;
        if (platform_->steady_seconds() > s.wall_deadline) {
            s.deadline_hit = true;
            return true;
        }
        // An infinite deadline means no CPU limit, and the thread clock is then not read at all.
        if (std::isfinite(s.cpu_deadline) && platform_->thread_cpu_seconds() > s.cpu_deadline) {
            s.deadline_hit = true;
            return true;
        }
        return false;
    }

    int32_t time_zone_offset(int64_t utc_seconds) override {
        SlotSwitch unmetered(MeterSlot{0});
        return platform_ ? platform_->time_zone_offset(utc_seconds) : 0;
    }

    std::optional<uint32_t> heap_in_use() override {
        SlotSwitch unmetered(MeterSlot{0});
        const MeterSlot slot = slot_->slot();
        // Slot 0 is the unmetered one, and a usage of 0 is taken as no measurement. Both answer
        // nullopt, on which JsContext::memory_usage falls back to the engine's own estimate.
        if (slot.value == 0) return std::nullopt;
        const uint32_t used = MeterSlot::usage(slot);
        if (used == 0) return std::nullopt;
        return used;
    }

    void run_unmetered(const std::function<void()>& work) override {
        SlotSwitch unmetered(MeterSlot{0});
        work();
    }

  private:
    std::shared_ptr<ContextState> state_;
    std::shared_ptr<SlotClaim> slot_;
    std::shared_ptr<helper_ffi::HostPlatform> platform_;
    uint32_t heap_limit_;
};

// A limit of 0 means none, and a size equal to the limit still passes: with a limit of 100, 100
// bytes are accepted and 101 are not.
bool over_limit(size_t bytes, uint32_t limit) {
    return limit != 0 && bytes > limit;
}

// Converts the arguments to text, runs the function and checks its answer before the engine copies
// it. A stop is not thrown into the script: it is recorded in the state, the call answers
// undefined, and interrupt_requested then reports true.
HostCallResult MeterHooks::call_host_function(uint32_t id, std::vector<HostValue> arguments) {
    SlotSwitch unmetered(MeterSlot{0});
    ContextState& s = *state_;
    if (s.stop != ContextStop::None || id >= s.host_functions.size()) return {};
    // This copy keeps the function alive and in place while it runs, even if it registers another
    // one and the vector reallocates.
    const std::shared_ptr<HostFunction> function = s.host_functions[id];
    std::vector<std::string> texts;
    texts.reserve(arguments.size());
    for (HostValue& a : arguments) {
        switch (a.kind) {
            case HostValue::Kind::String: {
                if (over_limit(a.bytes.size(), heap_limit_)) {
                    s.stop = ContextStop::OutOfMemory;
                    return {};
                }
                // Text is cut at its first NUL, so a five-byte "ab", NUL, "cd" reaches the host as
                // "ab". The size check above still counts all five bytes.
                const size_t nul = a.bytes.find('\0');
                if (nul != std::string::npos) a.bytes.resize(nul);
                texts.push_back(std::move(a.bytes));
                break;
            }
            case HostValue::Kind::Number:
                texts.push_back(host_number_text(a.number));
                break;
            case HostValue::Kind::None:
                // An empty text holds the place, so that later arguments keep their positions.
                texts.emplace_back();
                break;
        }
    }
    arguments.clear();
    HostReturn r = (*function)(texts);
    HostCallResult out;
    // Moves the bytes out of `r`, so it can be used once per answer, and anything read from
    // r.bytes has to be read before. An answer over the limit becomes a stop and an undefined
    // result.
    const auto sized = [&](HostCallResult::Kind kind) {
        if (over_limit(r.bytes.size(), heap_limit_)) {
            s.stop = ContextStop::OutOfMemory;
            return HostCallResult{};
        }
        return HostCallResult{kind, std::move(r.bytes), 0};
    };
    switch (r.kind) {
        case HostReturn::Kind::Undefined:
            return {};
        case HostReturn::Kind::Null:
            return {HostCallResult::Kind::Null, {}, 0};
        case HostReturn::Kind::Text:
            return sized(is_utf8(r.bytes) ? HostCallResult::Kind::Text
                                          : HostCallResult::Kind::RawText);
        case HostReturn::Kind::Number:
            return {HostCallResult::Kind::Number, {}, r.number};
        case HostReturn::Kind::Bytes:
            return sized(HostCallResult::Kind::Bytes);
        case HostReturn::Kind::Throw:
            out = sized(HostCallResult::Kind::Throw);
            // When `sized` refused the message, the kind is Undefined and there is nothing to
            // repair. Otherwise invalid UTF-8 is replaced, since the engine takes a Throw message
            // as UTF-8.
            if (out.kind == HostCallResult::Kind::Throw) out.bytes = utf8_lossy(out.bytes);
            return out;
        // A failure with a message ends the run with that message; one without is reported as
        // memory exhaustion.
        case HostReturn::Kind::Fail:
            if (r.has_message) {
                s.stop = ContextStop::HostFailure;
                s.failure_text = "host function failed: " + r.bytes;
            } else {
                s.stop = ContextStop::OutOfMemory;
            }
            return {};
    }
    return {};
}

// --- the bundle cache -----------------------------------------------------------

inline constexpr size_t kBundleTextsPerName = 4;

// One text seen under a bundle name. A null `compiled` is kept as well, so a text that failed to
// compile is not compiled again on each run.
struct BundleEntry {
    std::string source;
    std::shared_ptr<const script::CompiledScript> compiled;  // null: run the text itself
};

// Shared by all contexts and threads of the process; `lock` must be held to touch `entries`.
// Compiled scripts are held by shared pointer, so a run can go on using one after the lock is
// released.
struct BundleCache {
    std::mutex lock;
    std::unordered_map<std::string, std::vector<BundleEntry>> entries;
};

BundleCache& bundle_cache() {
    static BundleCache* cache = new BundleCache();
    return *cache;
}

// Compiles a bundle in a scratch engine and copies it out; null on any
// failure (engine creation, a syntax error, a refused copy).
std::shared_ptr<const script::CompiledScript> compile_bundle(std::string_view source) {
    // The scratch engine has no heap limit, the default stack budget and hooks that never
    // interrupt, so the limits of the context that asks first do not decide whether a bundle
    // compiles.
    auto scratch = create_engine(0, 0, std::make_unique<EmptyHooks>());
    if (!scratch) return nullptr;
    // Set from inside the entry but owned out here, because the scratch engine is gone when this
    // function returns.
    std::shared_ptr<const script::CompiledScript> copy;
    (void)enter_engine(*scratch, [&](Agent& agent, uint32_t realm) -> Completion {
        auto compiled = script::compile_script(agent, source, realm);
        if (!compiled) return HostValue::none();
        auto copied = script::copy_compiled_script(agent, *compiled);
        if (copied) copy = *copied;
        return HostValue::none();
    });
    return copy;
}

// Runs a module without imports: loading (which must finish at once),
// linking and evaluation; the completion value is undefined.
JsResult<Value> evaluate_module_source(Agent& agent, uint32_t realm, std::string_view source,
                                       std::optional<std::string>& syntax_error) {
    ModuleOptions options;
    options.realm = realm;
    options.services = &script::engine_compile_services();
    auto compiled = compile_module(agent, String::from_str(agent, source), options);
    // A syntax error goes out through the parameter while the result itself reads as success, so
    // the caller must look at syntax_error first.
    if (!compiled) {
        syntax_error = script::syntax_error_text(compiled.error());
        return Value::undefined();
    }
    const uint32_t module = *compiled;
    // Loading answers with a promise, and nothing here runs jobs to settle it, so it has to be
    // settled already. A rejection is passed on as the script's exception.
    const PromiseStateView loaded = promise_get_state(agent, load_requested_modules(agent, module));
    if (loaded.kind == PromiseStateView::Kind::Pending)
        return fail(throw_exception_with_static_message(agent, ExceptionType::Error,
                                                        "module was not sync"));
    if (loaded.kind == PromiseStateView::Kind::Rejected) return fail(JsError{loaded.value});
    if (auto linked = link_module(agent, module); !linked) return fail(linked.error());
    // Only a rejection is reported. A promise still pending counts as success here, and the jobs
    // that may settle it wait in the queue for run_job.
    const PromiseStateView evaluated = promise_get_state(agent, evaluate_module(agent, module));
    if (evaluated.kind == PromiseStateView::Kind::Rejected) return fail(JsError{evaluated.value});
    return Value::undefined();
}

}  // namespace

std::expected<std::unique_ptr<JsContext>, std::string> JsContext::create(
    uint32_t heap_limit, std::shared_ptr<helper_ffi::HostPlatform> platform) {
    std::unique_ptr<JsContext> context(new JsContext());
    context->state_ = std::make_shared<ContextState>();
    context->slot_ = std::make_shared<SlotClaim>(korva_meter::claim_slot());
    context->text_limit_ = heap_limit;
    auto hooks = std::make_unique<MeterHooks>(context->state_, context->slot_, std::move(platform),
                                              heap_limit);
    std::expected<EngineInstance, ScriptError> engine;
    {
        // The engine is built with the context's slot current, so its memory is charged there from
        // the first block on, and the previous slot returns at the end of this block.
        SlotSwitch metered(context->slot_->slot());
        engine = create_engine(heap_limit, kContextStackBudget, std::move(hooks));
        if (!engine) {
            std::string text;
            switch (engine.error().kind) {
                case ScriptError::Kind::Interrupted:
                    text = "InternalError: interrupted";
                    break;
                case ScriptError::Kind::OutOfMemory:
                    text = "InternalError: out of memory";
                    break;
                default:
                    text = engine.error().text;
                    break;
            }
            if (text.empty()) text = "the Korva engine could not be created";
            return std::unexpected(std::move(text));
        }
        context->engine_ = std::move(*engine);
    }
    if (context->engine_.failed())
        return std::unexpected(std::string("the Korva engine did not take its out-of-memory mode"));
    // Over the heap limit the script is stopped (uncatchable) instead of
    // getting a RangeError it could catch.
    context->engine_.core->agent.terminate_on_heap_limit = true;
    return context;
}

JsContext::~JsContext() {
    // The engine's blocks go back to the slots that were charged for them;
    // the slot itself is released once the hooks holding it are gone.
    engine_.core.reset();
    engine_.hooks.reset();
}

// Turns the end of any run into the host's result. The flag given to RunResult::error is true for
// interrupts, host failures and engine trouble, and false for what the script did itself, such as
// an uncaught exception or a global that is not a function.
RunResult JsContext::error_text(Completion completion) {
    // The recorded stop is read first because it outranks the completion: a script may have
    // finished normally before the engine asked about the stop. Clearing it here lets the next run
    // start afresh.
    const ContextStop stop = state_->stop;
    state_->stop = ContextStop::None;
    if (stop == ContextStop::OutOfMemory) return RunResult::memory_exhausted();
    if (stop == ContextStop::HostFailure)
        return RunResult::error("InternalError: " + state_->failure_text, true);
    if (completion) {
        HostValue& v = *completion;
        if (v.kind == HostValue::Kind::Number) return RunResult::of_number(v.number);
        if (v.kind == HostValue::Kind::String) {
            // A text result over the limit is reported as exhausted memory instead of being handed
            // on.
            if (over_limit(v.bytes.size(), text_limit_)) return RunResult::memory_exhausted();
            return RunResult::of_text(std::move(v.bytes));
        }
        return RunResult::of_text(std::nullopt);
    }
    ScriptError& e = completion.error();
    switch (e.kind) {
        case ScriptError::Kind::Thrown:
            return RunResult::error(
                e.text.empty() ? std::string("unknown error") : std::move(e.text), false);
        case ScriptError::Kind::NotAFunction:
            return RunResult::error(e.text + " is not a function", false);
        case ScriptError::Kind::Interrupted:
            return RunResult::error("InternalError: interrupted", true);
        case ScriptError::Kind::OutOfMemory:
            return RunResult::memory_exhausted();
        case ScriptError::Kind::EngineFailure:
            return RunResult::error("InternalError: " + e.text, true);
        case ScriptError::Kind::CopyFailure:
            return RunResult::error(
                "InternalError: " +
                    (e.text.empty() ? std::string("the script was already evaluated") : e.text),
                true);
    }
    return RunResult::error("unknown error", false);
}

RunResult JsContext::run_script(std::string_view source_bytes, bool module) {
    // Done before the slot switch, so this copy of the source is not charged to the script's slot.
    const std::string source = utf8_lossy(source_bytes);
    SlotSwitch metered(slot());
    Completion completion = enter_engine(engine_, [&](Agent& agent, uint32_t realm) -> Completion {
        RealmContext context(agent, realm);
        std::optional<std::string> syntax_error;
        JsResult<Value> result = Value::undefined();
        if (module) {
            result = evaluate_module_source(agent, realm, source, syntax_error);
        } else {
            // Taken before compiling, so that the count passed to give_back_script does not
            // include this script's own executables.
            const uint64_t executables_before = agent.executables_made;
            auto compiled = script::compile_script(agent, source, realm);
            if (compiled) {
                result = script::script_evaluation(agent, *compiled);
                // Runs whether or not the evaluation threw; `result` is already stored by then.
                script::give_back_script(agent, *compiled, executables_before);
            } else
                syntax_error = script::syntax_error_text(compiled.error());
        }
        // Compilation can also fail because the run was being stopped. The termination state tells
        // the cases apart, and a stop must be reported as such and not as a syntax error.
        if (syntax_error) {
            const uint8_t old = reset_termination(agent);
            if (old == kTerminationInterrupted)
                return std::unexpected(ScriptError{ScriptError::Kind::Interrupted, {}});
            if (old == kTerminationOutOfMemory)
                return std::unexpected(ScriptError{ScriptError::Kind::OutOfMemory, {}});
            return std::unexpected(
                ScriptError{ScriptError::Kind::Thrown, std::move(*syntax_error)});
        }
        return completion_to_host(agent, result);
    });
    return error_text(std::move(completion));
}

// Compiles a bundle once per process and installs the shared copy in this context. The second
// value tells whether a compiled copy was already cached: false on the first run of a text, true
// on later ones, and false whenever the plain text is run.
JsContext::BundleRun JsContext::run_bundle(std::string_view source, std::string_view name) {
    std::shared_ptr<const script::CompiledScript> compiled;
    bool compiled_before = false;
    {
        BundleCache& cache = bundle_cache();
        // Held during compilation too, so two threads that ask for the same new bundle compile it
        // once and the second finds the entry. Other bundles wait meanwhile.
        std::lock_guard<std::mutex> hold(cache.lock);
        std::vector<BundleEntry>& list = cache.entries[std::string(name)];
        const BundleEntry* found = nullptr;
        for (const BundleEntry& e : list)
            if (e.source == source) found = &e;
        if (found) {
            compiled = found->compiled;
            compiled_before = compiled != nullptr;
        } else if (list.size() < kBundleTextsPerName) {
            BundleEntry entry{std::string(source), nullptr};
            // Text that is not UTF-8 is never compiled for the cache; run_script repairs its bytes
            // and compiles it in the context.
            if (is_utf8(source)) entry.compiled = compile_bundle(source);
            compiled = entry.compiled;
            list.push_back(std::move(entry));
        }
    }
    // Reached for a text that is not UTF-8, failed to compile or found its list full. Running the
    // text here also produces the error message that compile_bundle discards.
    if (!compiled) return {run_script(source, false), false};
    SlotSwitch metered(slot());
    return {error_text(run_compiled_script(engine_, *compiled)), compiled_before};
}

// Without `arguments` the function is only looked up and kept; an empty span is different and
// calls it with no arguments.
RunResult JsContext::keep_or_call(std::string_view name,
                                  std::optional<std::span<const std::string>> arguments) {
    SlotSwitch metered(slot());
    Completion completion = enter_engine(engine_, [&](Agent& agent, uint32_t realm) -> Completion {
        RealmContext context(agent, realm);
        auto& cache = engine_.core->global_cache;
        const std::string key(name);
        auto found = cache.find(key);
        Value function = Value::undefined();
        // A name found once stays bound to that function: if the script later assigns another
        // value to the global, calls still reach the first one.
        if (found != cache.end()) {
            function = found->second.get(agent);
        } else {
            // Reading the global can itself throw, and that exception is the result. Neither a
            // failed read nor a value that is not callable is cached, so a later call looks again.
            auto read = get_global(agent, name);
            if (!read) return completion_to_host(agent, read);
            if (!is_callable_value(agent, *read))
                return std::unexpected(ScriptError{ScriptError::Kind::NotAFunction, key});
            function = *read;
            cache.emplace(key, GlobalValue::make(agent, function));
        }
        if (!arguments) return HostValue::none();
        std::vector<Value> values;
        values.reserve(arguments->size());
        for (const std::string& a : *arguments) values.push_back(string_from_host_bytes(agent, a));
        // Making the argument strings allocates on the engine's heap, so the function is read
        // again from its rooted cache entry and the earlier handle is not relied on.
        function = cache.at(key).get(agent);
        return completion_to_host(agent, call(agent, function, Value::undefined(), values));
    });
    return error_text(std::move(completion));
}

RunResult JsContext::call_global(std::string_view name, std::span<const std::string> arguments) {
    if (arguments.size() > kMaxCallArguments)
        return RunResult::error("more than 64 arguments to " + std::string(name), false);
    return keep_or_call(name, arguments);
}

RunResult JsContext::keep_global(std::string_view name) {
    return keep_or_call(name, std::nullopt);
}

bool JsContext::has_jobs() const {
    return engine_.hooks && !engine_.hooks->jobs.empty();
}

std::optional<RunResult> JsContext::run_job() {
    if (!has_jobs()) return std::nullopt;
    // Copied and removed before it runs, because the job may append new ones to the same deque.
    // Those wait for later calls, so a caller drains the queue by calling until nullopt comes
    // back.
    const Job job = engine_.hooks->jobs.front();
    engine_.hooks->jobs.pop_front();
    SlotSwitch metered(slot());
    Completion completion = enter_engine(engine_, [&](Agent& agent, uint32_t realm) -> Completion {
        // The job runs in the context's realm: a job with a realm of its own
        // enters that one on top.
        RealmContext context(agent, realm);
        JsResult<> ran = korva::run_job(agent, job);
        if (!ran) return completion_to_host(agent, fail(ran.error()));
        // A stop inside a reaction may have been taken as the rejection of
        // the reaction's promise; the run still reports the stop.
        const uint8_t state = reset_termination(agent);
        if (state == kTerminationInterrupted)
            return std::unexpected(ScriptError{ScriptError::Kind::Interrupted, {}});
        if (state == kTerminationOutOfMemory)
            return std::unexpected(ScriptError{ScriptError::Kind::OutOfMemory, {}});
        return HostValue::none();
    });
    return error_text(std::move(completion));
}

// Prefers the embedder's measurement and otherwise takes the engine's estimate. A failed engine
// has no agent left to ask and answers 0; a panic while estimating also answers 0, without going
// through fail_engine.
uint32_t JsContext::memory_usage() {
    if (engine_.failed()) return 0;
    SlotSwitch metered(slot());
    if (auto measured = engine_.hooks->hooks->heap_in_use()) return *measured;
    try {
        PanicCatch guard;
        return heap_estimate(engine_.core->agent);
    } catch (const EnginePanic&) {
        return 0;
    }
}

}  // namespace korva_embed
