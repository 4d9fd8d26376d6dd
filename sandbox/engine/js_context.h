#pragma once
// What the widget engine needs of a JavaScript context: the narrow table of
// operations through which it creates the widget's context on its script
// thread, installs host functions, runs the sandbox bundle, the widget's
// scripts and the bundle's entry function, drains promise jobs and reads
// the context's memory use. The script embedding implements it; the tests
// implement it with a double that behaves as the fixture bundles do.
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

namespace sandbox::engine {

// The deadlines of the running script, shared by the engine and the
// context's interrupt check. The check, polled while script runs, stops the
// script when `stop_request` is set; otherwise when the monotonic seconds
// are past `wall_deadline`, or `cpu_deadline` is below +infinity and the
// thread's CPU seconds are past it, and then it also sets `fired`.
struct Watchdog {
    double wall_deadline = std::numeric_limits<double>::infinity();
    double cpu_deadline = std::numeric_limits<double>::infinity();
    bool stop_request = false;
    bool fired = false;
    // Raised by another thread when the runtime closes: the running script
    // is interrupted at its next poll, as by the deadlines, but not fired.
    std::shared_ptr<const std::atomic<bool>> closing;
};

// The outcome of a run: a text (absent for values that are neither strings
// nor numbers), a number, or an error with its text. `internal` errors are
// stops from outside the script (interruption, memory, a failed host
// function, an engine failure); the others are the script's own throws.
// `out_of_memory` marks the internal error of an exhausted heap, whatever
// its text says.
struct RunResult {
    enum class Kind : uint8_t { text, number, error };
    Kind kind = Kind::text;
    std::optional<std::string> text;  // the string value, or the error text
    double number = 0;
    bool internal = false;
    bool out_of_memory = false;

    static RunResult of_text(std::optional<std::string> t) {
        return {Kind::text, std::move(t), 0, false, false};
    }
    static RunResult of_number(double n) { return {Kind::number, std::nullopt, n, false, false}; }
    static RunResult failure(std::string t, bool internal) {
        return {Kind::error, std::move(t), 0, internal, false};
    }
    static RunResult memory_exhausted() {
        return {Kind::error, std::string("InternalError: out of memory"), 0, true, true};
    }
    bool ok() const { return kind != Kind::error; }
};

// What a host function answers to the script.
struct HostReturn {
    enum class Kind : uint8_t { undefined, null, text, number, bytes, raise, fail };
    Kind kind = Kind::undefined;
    std::string text;  // text, bytes, the thrown message, the failure message
    double number = 0;
    bool has_message = false;  // for fail

    static HostReturn undefined() { return {}; }
    static HostReturn null() { return {Kind::null, {}, 0, false}; }
    static HostReturn of_text(std::string t) { return {Kind::text, std::move(t), 0, false}; }
    static HostReturn of_number(double n) { return {Kind::number, {}, n, false}; }
    static HostReturn of_bytes(std::string b) { return {Kind::bytes, std::move(b), 0, false}; }
    // A catchable error thrown into the calling script.
    static HostReturn raise(std::string message) {
        return {Kind::raise, std::move(message), 0, false};
    }
};

// A host function: called on the script thread with the call's arguments
// as texts.
using HostFunction = std::function<HostReturn(const std::vector<std::string>& arguments)>;

class JsContext {
  public:
    virtual ~JsContext() = default;

    // The context's own watchdog, shared with its interrupt check.
    virtual std::shared_ptr<Watchdog> watchdog() = 0;

    // Installs a named global function; none on success, else the text.
    virtual std::optional<std::string> register_host_function(std::string_view name,
                                                              HostFunction function) = 0;

    // Runs a bundle as a classic script, through the process-wide cache of
    // compiled bundles. `compiled_before` tells that a compiled form kept
    // from an earlier evaluation was used.
    struct BundleRun {
        RunResult result;
        bool compiled_before = false;
    };
    virtual BundleRun run_bundle(std::string_view source, std::string_view name) = 0;

    // Compiles and evaluates a classic script or a module.
    virtual RunResult run_script(std::string_view source, bool module) = 0;

    // Reads the global `name` and keeps the function it holds under that
    // name, callable after the global binding is deleted. None on success;
    // otherwise the failure text, empty when the value is not a function.
    virtual std::optional<std::string> capture_function(std::string_view name) = 0;

    // Calls a kept function, or else the global of that name, with string
    // arguments (at most 64).
    virtual RunResult call(std::string_view name, std::span<const std::string> arguments) = 0;

    // Runs the first queued promise job: none when no job is queued,
    // otherwise the job's outcome (an error when it threw or was stopped).
    virtual std::optional<RunResult> run_job() = 0;
    virtual bool has_jobs() = 0;

    // Bytes in use by the context.
    virtual uint32_t memory_usage() = 0;
};

// Creates a context on the calling thread with a heap limit in bytes (0 for
// none), or answers the failure text.
using JsContextFactory = std::function<std::expected<std::unique_ptr<JsContext>, std::string>(
    uint32_t heap_limit, std::shared_ptr<helper_ffi::HostPlatform> platform)>;

}  // namespace sandbox::engine
