/*
 * Runs the helper process from its argument to its exit code. Run installs the random import hook,
 * run_outcome adopts the channel and serves it, and exit_with_text prints the result and ends the
 * process. Results travel as text throughout, where empty means success. The lock-down procedure
 * is passed down as a callback that the serve call can invoke through the holder.
 */
#include "native_host/host/entry.h"

#include <cstdlib>

#include "helper_ffi/serve/serve.h"
#include "native_host/host/lockdown.h"
#include "native_host/host/platform_services.h"

namespace Platform::WidgetHelper {

namespace {

constexpr std::string_view kLockdownThrew = "the engine process could not lock itself down";

// Lives for the whole serve call: the procedure and the text of its last
// run, which the callback answers by pointer.
struct LockdownHolder {
    const LockdownProcedure* procedure = nullptr;
    std::string last;
};

const uint8_t* lockdown_callback(void* context, int32_t* out_length) {
    auto* holder = static_cast<LockdownHolder*>(context);
    try {
        // A null pointer and an empty function both end in the catch block, so a missing procedure
        // reports a failure instead of the empty text that means success.
        if (holder->procedure == nullptr || !*holder->procedure) throw std::bad_function_call();
        holder->last = (*holder->procedure)();
    } catch (...) {
        holder->last.assign(kLockdownThrew);
    }
    *out_length = int32_t(holder->last.size());
    // The pointer stays valid until the next run changes `last` or the holder goes out of scope.
    return reinterpret_cast<const uint8_t*>(holder->last.data());
}

}  // namespace

std::string serve_with_host(mwidget::SandboxRemoteStream& stream, std::string_view version,
                            const LockdownProcedure* lockdown) {
    HostStreamOps stream_table = stream_ops(&stream);
    HostPlatformOps platform_table = platform_ops();
    // The holder, hook and both tables are locals handed over by pointer, so they last exactly as
    // long as this call.
    LockdownHolder holder{lockdown, {}};
    LockdownHook hook{&holder, lockdown_callback};
    uint32_t length = 0;
    const uint8_t* text = mw_helper_serve(
        &stream_table, &platform_table, reinterpret_cast<const uint8_t*>(version.data()),
        int32_t(version.size()), lockdown != nullptr ? &hook : nullptr, 0, &length);
    if (text == nullptr) return {};
    // Copied first, because the returned text goes back to mw_helper_free_text with its length.
    std::string outcome(reinterpret_cast<const char*>(text), length);
    mw_helper_free_text(text, length);
    return outcome;
}

std::string run_outcome(const std::vector<std::string>& arguments,
                        const LockdownProcedure& lockdown) {
    // Exactly one argument is accepted, the one that adopt_channel takes.
    if (arguments.size() != 1) return "unexpected arguments";
    std::string refusal;
    std::unique_ptr<WinStream> stream = adopt_channel(arguments[0], refusal);
    if (!stream) return refusal;
    std::string outcome = serve_with_host(*stream, version_text, &lockdown);
    // The stream is left open: the process ends right after.
    (void)stream.release();
    return outcome;
}

int report_outcome(std::string_view outcome, std::FILE* out) {
    if (outcome.empty()) return 0;
    size_t shown = outcome.size() < kMaxPrintedOutcome ? outcome.size() : kMaxPrintedOutcome;
    std::fprintf(out, "Widget helper: %.*s\n", int(shown), outcome.data());
    // std::_Exit need not flush open streams, so the message is flushed here.
    std::fflush(out);
    return 1;
}

void exit_with_text(std::string_view outcome) {
    int code = report_outcome(outcome, stderr);
    // Skips destructors and atexit handlers.
    std::_Exit(code);
}

void Run(const std::vector<std::string>& arguments) {
    install_random_import_hook();
    LockdownProcedure lockdown = [] { return lock_down(); };
    exit_with_text(run_outcome(arguments, lockdown));
}

}  // namespace Platform::WidgetHelper
