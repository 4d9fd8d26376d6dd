/*
 * Boots a widget's engine in a fixed order: create the script context, register the host
 * functions, run and check the sandbox bundle, clean up after it, then hand over the page. The
 * first task runs the bundle under a wide wall-clock deadline and dispatches the page with its
 * configuration; a second task dispatches "loaded". Settings that come from the session are
 * checked or narrowed while the configuration is built, and some rejections are reported as
 * diagnostics. A failure along the way stops the engine, and messages queued in the meantime are
 * replayed only at the very end.
 */
#include <cmath>
#include <limits>

#include "sandbox/bundle_stamp/bundle_stamp.h"
#include "sandbox/engine/engine.h"
#include "sandbox/engine/json_fields.h"
#include "sandbox/sdk_policy/sdk_policy.h"

namespace sandbox::engine {

namespace {

// Serves as a CPU deadline that is never reached, so that the bundle's run is bounded by wall time
// alone.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Session features outside this list are left out of the configuration without a diagnostic.
constexpr std::string_view kKnownFeatures[] = {"webAnimations", "noInPlaceText", "noAttrFast",
                                               "noCanvasRect"};

// Supplies the middle part of the "data-rejected" diagnostic for a dropped viewer field. The texts
// restate rules enforced by check_viewer, so a change there needs one here; a field not named here
// gets the general wording.
std::string_view viewer_reason(std::string_view field) {
    if (field == "username") return "not 5–32 characters of A–Z, a–z, 0–9 and _";
    if (field == "first_name" || field == "last_name") return "not text of 1–64 UTF-16 code units";
    if (field == "is_premium") return "not a boolean";
    return "broke its rule";
}

}  // namespace

// Returns the first mismatch, or nothing when all checks pass. The sandbox and validator stamps
// are always checked, while an empty renderer stamp is accepted as absent. Missing stamps are
// treated as a set of default ones.
std::optional<std::string> Engine::check_stamps() {
    const helper::BundleStamps empty;
    const helper::BundleStamps& s = core->stamps ? *core->stamps : empty;
    if (auto m = bundle_stamp::check(s.sandbox_bundle, kSandboxBundleName)) return m;
    if (auto m = bundle_stamp::check(s.validator_stamp, kValidatorBundleName)) return m;
    if (!s.renderer_stamp.empty())
        if (auto m = bundle_stamp::check(s.renderer_stamp, kRendererBundleName)) return m;
    return std::nullopt;
}

// Builds the "config" half of the boot payload. It also emits diagnostics for rejected storage and
// viewer fields, so calling it a second time would report them again.
json::JsonValue Engine::boot_configuration() {
    const helper::SessionConfig& c = config();
    const helper::SessionContext& ctx = c.context;
    json::JsonValue cfg = json::JsonValue::make_object();
    cfg.insert_f64("memoryLimitBytes", double(c.memory_limit_bytes));
    cfg.insert_f64("cpuLimitMs", c.cpu_limit_ms);
    cfg.insert_f64("cpuQuotaMs", c.cpu_quota_ms);
    cfg.insert_f64("cpuQuotaWindowMs", c.cpu_quota_window_ms);
    cfg.insert_f64("cpuKillAfterMs", c.cpu_kill_after_ms);
    cfg.insert_f64("mainThreadQuotaMs", c.main_thread_quota_ms);
    cfg.insert_int("maxTimers", c.max_timers);
    // Anything but the exact text "compat" becomes "strict", so a misspelt policy ends up with the
    // tighter rules.
    cfg.insert_str("policy", c.policy == "compat" ? "compat" : "strict");
    cfg.insert_bool("visible", visible);
    json::JsonValue viewport = json::JsonValue::make_object();
    viewport.insert_f64("innerWidth", c.inner_width);
    viewport.insert_f64("innerHeight", c.inner_height);
    viewport.insert_f64("dpr", c.device_pixel_ratio);
    cfg.insert("viewport", std::move(viewport));
    cfg.insert_str("theme", c.theme);
    cfg.insert("themeParams",
               sdk_policy::theme_params_json(sdk_policy::check_theme_params(c.theme_params)));
    cfg.insert_str("locale", sdk_policy::check_locale(c.locale).value_or("en-US"));
    cfg.insert("contentSafeArea", safe_area_json(content_safe_area));
    cfg.insert("deviceSafeArea",
               insets_json(ctx.profile_surface ? device_safe_area : helper::SafeArea{}));
    cfg.insert_str("surface", ctx.profile_surface ? "profile" : "message");
    cfg.insert_int("profile", 1);
    // A preview gets an empty object without its preload being looked at, hence without a
    // diagnostic either.
    if (ctx.preview) {
        cfg.insert("storage", json::JsonValue::make_object());
    } else {
        sdk_policy::CheckedStorage storage = sdk_policy::check_storage_preload(c.storage);
        if (!storage.accepted)
            diagnostic("storage-rejected",
                       "the preload is not { local, session } objects of strings within " +
                           std::to_string(sdk_policy::kStorageQuota) +
                           " bytes each; the widget starts with empty storage");
        cfg.insert("storage", std::move(storage.value));
    }
    sdk_policy::CheckedData data = sdk_policy::check_bot_data(c.data, ctx.is_copy);
    insert_message_data(cfg, data.data, data.dropped);
    cfg.insert_bool("isCopy", ctx.is_copy);
    cfg.insert_bool("canQuery", ctx.can_query);
    cfg.insert_bool("isPreview", ctx.preview);
    // Stays null for previews, forwarded copies and the profile surface, whatever the session
    // context holds.
    std::optional<std::string> chat_type;
    if (!ctx.preview && !ctx.is_copy && !ctx.profile_surface)
        chat_type = sdk_policy::check_chat_type(ctx.chat_type);
    cfg.insert("chatType",
               chat_type ? json::JsonValue::make_string(*chat_type) : json::JsonValue::make_null());
    // The viewer is filled in only for a message that may query and is no preview. A field that
    // breaks its rule is dropped with its own diagnostic, which doesn't by itself discard the
    // others.
    json::JsonValue viewer;
    if (ctx.can_query && !ctx.preview) {
        sdk_policy::CheckedViewer checked = sdk_policy::check_viewer(ctx.viewer);
        for (std::string_view field : checked.dropped)
            diagnostic("data-rejected", "viewer." + std::string(field) + ": " +
                                            std::string(viewer_reason(field)) +
                                            "; the widget does not see it");
        if (checked.viewer) viewer = sdk_policy::viewer_json(*checked.viewer);
    }
    cfg.insert("viewer", std::move(viewer));
    cfg.insert_bool("wallet", ctx.wallet);
    // Keeps the session's order and its duplicates: "noAttrFast", "x", "noAttrFast" yields
    // "noAttrFast" twice.
    json::JsonValue features = json::JsonValue::make_array();
    for (const std::string& f : c.features)
        for (std::string_view known : kKnownFeatures)
            if (f == known) features.as_array().push_back(json::JsonValue::make_string(f));
    cfg.insert("features", std::move(features));
    return cfg;
}

void Engine::boot() {
    // The flag is set before anything can fail, so a failed boot is not tried again.
    if (boot_started) return;
    boot_started = true;

    auto created = contexts ? contexts(config().memory_limit_bytes, core->platform)
                            : std::expected<std::unique_ptr<JsContext>, std::string>(
                                  std::unexpected(std::string("no script engine is built in")));
    if (!created) {
        stop(created.error());
        return;
    }
    // The engine will own the context and the context holds these callbacks; a shared pointer in
    // them would form a cycle that keeps both alive. Once the engine is gone, a call gets
    // undefined or null.
    std::weak_ptr<Engine> weak = weak_from_this();
    std::optional<std::string> failure =
        (*created)->register_host_function("__host", [weak](const std::vector<std::string>& args) {
            std::shared_ptr<Engine> e = weak.lock();
            if (!e) return HostReturn::undefined();
            return e->host_call(args.size() > 0 ? std::string_view(args[0]) : std::string_view(),
                                args.size() > 1 ? std::string_view(args[1]) : std::string_view());
        });
    if (!failure)
        failure = (*created)->register_host_function(
            "__hostBinary", [weak = weak_from_this()](const std::vector<std::string>&) {
                std::shared_ptr<Engine> e = weak.lock();
                return e ? e->host_binary() : HostReturn::null();
            });
    watchdog = (*created)->watchdog();
    watchdog->closing = core->closing;
    // The context moves into the engine before the registration failure is handled, so stop()
    // finds it in place on that path too.
    context = std::move(*created);
    if (failure) {
        stop(*failure);
        return;
    }

    run_task("boot", [&] {
        double start = steady_seconds();
        // The bundle gets at least five seconds: a CPU limit of 50 ms gives 5 s, one of 8000 ms
        // gives 8 s.
        watchdog->wall_deadline = start + std::max(config().cpu_limit_ms, 5000.0) / 1000;
        watchdog->cpu_deadline = kInf;
        bool failed = false;
        std::string_view status;
        if (std::optional<std::string> mismatch = check_stamps()) {
            diagnostic("bundle-mismatch", *mismatch);
            failed = true;
        } else {
            ++context_depth;
            JsContext::BundleRun run =
                context->run_bundle(core->stamps->sandbox_bundle, kSandboxBundleName);
            --context_depth;
            if (run.result.ok()) {
                status = run.compiled_before ? "compiled" : "source";
            } else {
                report_error(ErrorReport::of(run.result), kSandboxBundleName);
                failed = true;
            }
        }
        double phase_ms = (steady_seconds() - start) * 1000;
        // Recorded ahead of the failure check, so it is set for a failed bundle as well.
        excluded_ms = phase_ms;
        if (failed) {
            // report_error or the run may already have stopped the engine; the test keeps that
            // first reason.
            if (!stopped) stop(kBundleFailed);
            return;
        }
        // A value here is an error text, not the function. The stop request is read and cleared
        // together, so one raised during the bundle's run fails the boot and does not linger into
        // later tasks.
        std::optional<std::string> captured = context->capture_function(kDispatchName);
        bool stop_asked = watchdog->stop_request;
        watchdog->stop_request = false;
        if (stop_asked || captured) {
            if (!stopped) stop(kBundleFailed);
            return;
        }
        ++context_depth;
        RunResult cleaned = context->run_script(kCleanUpScript, false);
        --context_depth;
        if (!cleaned.ok()) {
            if (!stopped) stop(kBundleFailed);
            return;
        }
        diagnostic("boot", "sandbox bundle eval " + std::to_string(to_i32(phase_ms)) + " ms (" +
                               std::string(status) + ")");
        arm_watchdog();
        json::JsonValue wrapped = json::JsonValue::make_object();
        wrapped.insert_str("html", html);
        // The page lives in the widget's heap from here on: one that does
        // not fit in it stops the widget as any other allocation past the
        // limit does. The engine keeps no copy of its own.
        std::string().swap(html);
        wrapped.insert("config", boot_configuration());
        std::string payload = json::to_string(wrapped);
        // Frees the tree before the dispatch, so that the page is not held both here and in the
        // payload while the widget runs.
        wrapped = json::JsonValue();
        // Compares the whole JSON text, escapes and configuration included. A limit of 0 skips the
        // test, and a payload exactly as large as the limit passes.
        if (uint32_t limit = config().memory_limit_bytes; limit != 0 && payload.size() > limit) {
            stop(memory_limit_message());
            return;
        }
        dispatch("boot", payload);
    });
    run_task("boot", [&] { dispatch("loaded", ""); });
    if (!stopped)
        if (auto host = current_host()) host->loaded();
    flush_stats(true);
    // Takes the queue out first, so that messages added to pending during the replay do not
    // disturb the loop. Each message tests stopped again because the one before it may have
    // stopped the engine.
    std::vector<HostMessage> queued = std::move(pending);
    pending.clear();
    for (HostMessage& m : queued)
        if (!stopped) run_host_message(std::move(m.kind), std::move(m.payload));
}

}  // namespace sandbox::engine
