#pragma once
// A JavaScript context: one engine instance charged to a meter slot of its
// own, with the hooks through which the engine asks for interruption, the
// time-zone offset and its memory use, the host functions its scripts may
// call, and the runs of scripts, modules, cached bundles, named global
// functions and promise jobs, each answering one `RunResult`.
//
// A context is used only by the thread that created it (a script thread
// with an 8 MiB stack: the engine's native stack budget is 4.5 MiB of it).
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/host_callbacks/host_callbacks.h"
#include "sandbox/korva_embed/engine.h"
#include "korva/korva_meter/meter.h"

namespace korva_embed {

inline constexpr uint32_t kContextStackBudget = 4'718'592;
inline constexpr uint32_t kMaxHostFunctions = 32;
inline constexpr uint32_t kMaxCallArguments = 64;

// What a host function answers.
struct HostReturn {
    enum class Kind : uint8_t {
        Undefined = 0,
        Null = 1,
        Text = 2,
        Number = 3,
        Bytes = 4,
        Throw = 5,
        Fail = 6
    };
    Kind kind = Kind::Undefined;
    std::string bytes;  // Text, Bytes, the Throw message, the Fail message
    double number = 0;
    bool has_message = false;  // Fail

    static HostReturn undefined() { return {}; }
    static HostReturn null() { return {Kind::Null, {}, 0, false}; }
    static HostReturn text(std::string t) { return {Kind::Text, std::move(t), 0, false}; }
    static HostReturn of_number(double n) { return {Kind::Number, {}, n, false}; }
    static HostReturn of_bytes(std::string b) { return {Kind::Bytes, std::move(b), 0, false}; }
    // A catchable RangeError with the message in the calling script.
    static HostReturn raise(std::string message) {
        return {Kind::Throw, std::move(message), 0, false};
    }
    // Ends the running script: with a message, "host function failed: " and
    // it; without one, as out of memory.
    static HostReturn fail(std::optional<std::string> message) {
        return {Kind::Fail, message.value_or(""), 0, message.has_value()};
    }
};

// A host function: the call's arguments as texts (at most 8) to its answer.
using HostFunction = std::function<HostReturn(std::vector<std::string>& arguments)>;

// The outcome of a run.
struct RunResult {
    enum class Kind : uint8_t { Text, Number, Error };
    Kind kind = Kind::Text;
    // Text: the string value, absent for values that are neither strings nor
    // numbers. Error: the error text.
    std::optional<std::string> text;
    double number = 0;
    // Error: a stop from outside the script (interruption, memory, a failed
    // host function, a failed engine) rather than the script's own failure.
    bool internal = false;
    // Error: the engine's heap (or a text past the limit) ran out. The
    // embedder reads this mark, never the words of the text.
    bool out_of_memory = false;

    static RunResult of_text(std::optional<std::string> t) {
        return {Kind::Text, std::move(t), 0, false, false};
    }
    static RunResult of_number(double n) { return {Kind::Number, std::nullopt, n, false, false}; }
    static RunResult error(std::string t, bool internal) {
        return {Kind::Error, std::move(t), 0, internal, false};
    }
    static RunResult memory_exhausted() {
        return {Kind::Error, "InternalError: out of memory", 0, true, true};
    }
    bool ok() const { return kind != Kind::Error; }
};

// Why a context stops its script, set by host calls and read by the
// interrupt check.
enum class ContextStop : uint8_t { None = 0, OutOfMemory = 1, HostFailure = 2 };

// The state a context shares with its hooks. The owner arms the deadlines
// before it runs script and reads `deadline_hit` afterwards.
struct ContextState {
    std::string failure_text;  // the message of the last failed host function
    std::vector<std::shared_ptr<HostFunction>> host_functions;       // the position is the id
    double wall_deadline = std::numeric_limits<double>::infinity();  // platform steady seconds
    double cpu_deadline = std::numeric_limits<double>::infinity();   // thread CPU seconds
    ContextStop stop = ContextStop::None;
    bool deadline_hit = false;
    // Set from another thread to interrupt the running script at its next
    // poll; not a passed deadline.
    std::shared_ptr<const std::atomic<bool>> interrupt;
};

// A claimed meter slot, released when the last reference goes.
class SlotClaim {
  public:
    explicit SlotClaim(korva_meter::MeterSlot slot) : slot_(slot) {}
    ~SlotClaim() { korva_meter::release_slot(slot_); }
    SlotClaim(const SlotClaim&) = delete;
    SlotClaim& operator=(const SlotClaim&) = delete;
    korva_meter::MeterSlot slot() const { return slot_; }

  private:
    korva_meter::MeterSlot slot_;
};

// Makes a meter slot the thread's current one while it lasts.
class SlotSwitch {
  public:
    explicit SlotSwitch(korva_meter::MeterSlot slot);
    ~SlotSwitch();
    SlotSwitch(const SlotSwitch&) = delete;
    SlotSwitch& operator=(const SlotSwitch&) = delete;

  private:
    korva_meter::MeterSlot old_;
};

class JsContext {
  public:
    // A context with a heap limit in bytes (0: none) on the calling thread,
    // or the failure text. `platform` gives the clocks and the time zone;
    // null: no deadline can pass and the offset is 0.
    static std::expected<std::unique_ptr<JsContext>, std::string> create(
        uint32_t heap_limit, std::shared_ptr<helper_ffi::HostPlatform> platform);

    ~JsContext();
    JsContext(const JsContext&) = delete;
    JsContext& operator=(const JsContext&) = delete;

    // Compiles and runs a classic script or a module (modules cannot import:
    // every import fails). Invalid UTF-8 is repaired with U+FFFD first.
    RunResult run_script(std::string_view source, bool module);

    // Runs a classic script through the process-wide cache of compiled
    // bundles: each distinct text is compiled once per process (at most 4
    // texts per name). `compiled_before` tells that this call used a copy
    // compiled by an earlier one.
    struct BundleRun {
        RunResult result;
        bool compiled_before = false;
    };
    BundleRun run_bundle(std::string_view source, std::string_view name);

    // Calls the global function `name` with string arguments (at most 64),
    // this undefined. The function found is kept: later calls reach it even
    // after the global binding is gone.
    RunResult call_global(std::string_view name, std::span<const std::string> arguments);
    // Reads and keeps the global function `name` without calling it:
    // absent text on success, else the error ("<name> is not a function").
    RunResult keep_global(std::string_view name);

    // Promise jobs that scripts queued: whether one waits, and running the
    // first one (none when none waits; Text absent when it completed).
    bool has_jobs() const;
    std::optional<RunResult> run_job();

    // Installs a named global function; none on success, else the text.
    std::optional<std::string> register_host_function(std::string_view name, HostFunction function);

    // The bytes the context holds.
    uint32_t memory_usage();

    ContextState& state() { return *state_; }
    korva_meter::MeterSlot slot() const { return slot_->slot(); }
    EngineInstance& engine() { return engine_; }

  private:
    JsContext() = default;
    RunResult error_text(Completion completion);
    RunResult keep_or_call(std::string_view name,
                           std::optional<std::span<const std::string>> arguments);

    // Released in this order: the engine (explicitly, first), the state,
    // the slot claim.
    EngineInstance engine_;
    std::shared_ptr<SlotClaim> slot_;
    std::shared_ptr<ContextState> state_;
    uint32_t text_limit_ = 0;
};

// The process-wide names of host functions: 1 to 64 bytes; at most 256
// distinct names are kept, later new ones answer the empty text. None for
// a name of another length.
std::optional<std::string_view> intern_host_name(std::string_view name);

// The text a host function sees for a number argument.
std::string host_number_text(double x);

// Runs host-function trampoline `index` of the engine running on this
// thread with the call's arguments.
korva::JsResult<korva::Value> dispatch_host_call(uint32_t index, korva::Agent& agent,
                                                 std::span<korva::Value> arguments);

}  // namespace korva_embed
