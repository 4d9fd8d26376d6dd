/*
 * Implements the engine's JsContext on top of a korva_embed context. Each method that can run
 * script follows the same path: arm() copies the watchdog's limits into the embedding's state, the
 * embedding does the work, and settle() reports a passed deadline back to the watchdog. from_embed
 * and to_embed translate results and host answers between the two sets of types. The factory at
 * the end creates the embedded context and wraps it.
 */
#include "sandbox/engine/korva_context.h"

#include <limits>
#include <utility>

#include "sandbox/korva_embed/js_context.h"

namespace sandbox::engine {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

RunResult from_embed(korva_embed::RunResult r) {
    switch (r.kind) {
        case korva_embed::RunResult::Kind::Text:
            return RunResult::of_text(std::move(r.text));
        case korva_embed::RunResult::Kind::Number:
            return RunResult::of_number(r.number);
        case korva_embed::RunResult::Kind::Error:
            break;
    }
    // Tested before the general failure, so an exhausted heap gets the fixed text and both flags,
    // whatever text the embedding supplied.
    if (r.out_of_memory) return RunResult::memory_exhausted();
    return RunResult::failure(r.text.value_or(std::string("unknown error")), r.internal);
}

korva_embed::HostReturn to_embed(HostReturn r) {
    using K = HostReturn::Kind;
    switch (r.kind) {
        case K::undefined:
            return korva_embed::HostReturn::undefined();
        case K::null:
            return korva_embed::HostReturn::null();
        case K::text:
            return korva_embed::HostReturn::text(std::move(r.text));
        case K::number:
            return korva_embed::HostReturn::of_number(r.number);
        // Bytes travel in the `text` member, so the kind alone tells them from a string.
        case K::bytes:
            return korva_embed::HostReturn::of_bytes(std::move(r.text));
        case K::raise:
            return korva_embed::HostReturn::raise(std::move(r.text));
        // A failure without a message is passed on as nullopt, which keeps it distinct from one
        // with an empty message.
        case K::fail:
            return korva_embed::HostReturn::fail(
                r.has_message ? std::optional<std::string>(std::move(r.text)) : std::nullopt);
    }
    return korva_embed::HostReturn::undefined();
}

// The engine's watchdog drives the embedding's deadlines. The engine moves
// the watchdog between runs and from inside host functions (a layout query
// extends the wall deadline or trips the budget), so the deadlines are
// copied in before every run and after every host call, and a passed
// deadline is copied back as `fired`.
class KorvaContext final : public JsContext {
  public:
    // A fresh watchdog has both deadlines at infinity, so the context runs without a time limit
    // until the engine sets one.
    explicit KorvaContext(std::unique_ptr<korva_embed::JsContext> context)
        : context_(std::move(context)), watchdog_(std::make_shared<Watchdog>()) {}

    // Hands out the same object that arm() reads; a change made through it takes effect at the
    // next arm(), not at once.
    std::shared_ptr<Watchdog> watchdog() override { return watchdog_; }

    std::optional<std::string> register_host_function(std::string_view name,
                                                      HostFunction function) override {
        // Copies of the lambda share this one function and whatever state it captured. The lambda
        // also holds a bare `this`, so the wrapper must stay alive, at the same address, for as
        // long as script can call the function.
        auto shared = std::make_shared<HostFunction>(std::move(function));
        return context_->register_host_function(
            name, [this, shared](std::vector<std::string>& arguments) -> korva_embed::HostReturn {
                korva_embed::HostReturn answer = to_embed((*shared)(arguments));
                arm();
                return answer;
            });
    }

    BundleRun run_bundle(std::string_view source, std::string_view name) override {
        arm();
        korva_embed::JsContext::BundleRun run = context_->run_bundle(source, name);
        settle();
        return BundleRun{from_embed(std::move(run.result)), run.compiled_before};
    }

    RunResult run_script(std::string_view source, bool module) override {
        arm();
        korva_embed::RunResult r = context_->run_script(source, module);
        settle();
        return from_embed(std::move(r));
    }

    // Nullopt means the function was kept, an empty string that the global is not a function, and
    // other text is the embedding's error.
    std::optional<std::string> capture_function(std::string_view name) override {
        arm();
        korva_embed::RunResult r = context_->keep_global(name);
        settle();
        if (r.ok()) return std::nullopt;
        // The case is recognised by the embedding's exact wording; if that wording changed,
        // callers would get it as an ordinary failure text.
        if (r.text && *r.text == std::string(name) + " is not a function") return std::string();
        return r.text.value_or(std::string());
    }

    RunResult call(std::string_view name, std::span<const std::string> arguments) override {
        arm();
        korva_embed::RunResult r = context_->call_global(name, arguments);
        settle();
        return from_embed(std::move(r));
    }

    std::optional<RunResult> run_job() override {
        arm();
        std::optional<korva_embed::RunResult> r = context_->run_job();
        // Settled before the check for an empty queue, so the deadline state is cleared on both
        // paths.
        settle();
        if (!r) return std::nullopt;
        return from_embed(std::move(*r));
    }

    bool has_jobs() override { return context_->has_jobs(); }

    uint32_t memory_usage() override { return context_->memory_usage(); }

  private:
    // Copies the watchdog into the embedding's deadlines. A stop request
    // and a tripped CPU deadline (minus infinity) both pass at once.
    void arm() {
        korva_embed::ContextState& s = context_->state();
        const Watchdog& w = *watchdog_;
        if (s.interrupt != w.closing) s.interrupt = w.closing;
        // Minus infinity lies before any clock reading, so a stop request takes effect at the next
        // poll of the deadline.
        s.wall_deadline = w.stop_request ? -kInf : w.wall_deadline;
        // A tripped deadline of minus infinity becomes the lowest finite double, which any CPU
        // time is still past. 2.5 stays 2.5, and plus infinity stays as no limit.
        s.cpu_deadline = w.cpu_deadline < kInf
                             ? std::max(w.cpu_deadline, std::numeric_limits<double>::lowest())
                             : kInf;
    }

    // A deadline that passed during the run is the watchdog's `fired`; a
    // stop request is not.
    void settle() {
        korva_embed::ContextState& s = context_->state();
        // A stop request also acts through the wall deadline and can set deadline_hit, so it has
        // to be excluded here. Nothing in this class sets `fired` back to false.
        if (s.deadline_hit && !watchdog_->stop_request) watchdog_->fired = true;
        // Cleared after each run, so that a hit is not charged to the next one.
        s.deadline_hit = false;
    }

    std::unique_ptr<korva_embed::JsContext> context_;
    std::shared_ptr<Watchdog> watchdog_;
};

}  // namespace

// The returned function captures nothing and can be called repeatedly; each success yields a
// separate context with its own watchdog. If creation fails, the embedding's error is passed on
// and no wrapper is built.
JsContextFactory korva_context_factory() {
    return [](uint32_t heap_limit, std::shared_ptr<helper_ffi::HostPlatform> platform)
               -> std::expected<std::unique_ptr<JsContext>, std::string> {
        auto context = korva_embed::JsContext::create(heap_limit, std::move(platform));
        if (!context) return std::unexpected(std::move(context.error()));
        return std::unique_ptr<JsContext>(std::make_unique<KorvaContext>(std::move(*context)));
    };
}

}  // namespace sandbox::engine
