// The script interface's calls: argument checks, previews, user
// activation, one request in flight, background requests, the answer
// window and the haptic limiter.
#include <cmath>

#include "sandbox/engine/engine.h"
#include "sandbox/sdk_policy/sdk_policy.h"

namespace sandbox::engine {

namespace {

// Counted separately for each kind of diagnostic: the twentieth is still reported, the
// twenty-first is not.
constexpr int32_t kBridgeDiagnostics = 20;
constexpr double kBackgroundSpacingMs = 5000;
constexpr double kAnswerWindowMs = 10000;
// The "answer-rejected" diagnostic in deliver_answer spells this number out, so the two have to
// change together.
constexpr size_t kAnswerMax = 1024;

// Indexed by the numeric value of BridgeDiagnostic, so the order here must follow that enum.
constexpr std::string_view kDiagnosticKinds[4] = {"bridge-rejected", "preview-blocked",
                                                  "activation-blocked", "request-blocked"};

enum class ActionKind : uint8_t { ready, open_link, open_marvolen_link, haptic };

// A wallet call whose parameters have passed the check for its method. They are kept as text and
// parsed again in wallet_call_text.
struct WalletCall {
    int64_t id = 0;
    std::string method;
    std::string params;  // the checked parameters as JSON text
    std::string label;
};

// A checked call: exactly one member is set.
struct SdkCall {
    std::string name;
    std::optional<WalletCall> wallet;
    std::optional<ActionKind> action;
    std::string url;
    std::optional<sdk_policy::HapticRequest> haptic;
    std::optional<std::pair<int64_t, std::string>> request;  // id, label
    // Has a meaning only along with request; stays false when the call carries no options.
    bool request_wallet = false;
    std::optional<std::string> resize_anchor;
    std::optional<std::string> copy_text;
    std::optional<bool> watch_public_data;
};

// Accepts whole numbers from 1 to 2147483647: 7 passes, while 0, 1.5 and 2147483648 do not. The
// finiteness test also comes before the cast, which is undefined for NaN and infinity.
std::optional<int64_t> call_id(const json::JsonValue& v) {
    if (!v.is_number()) return std::nullopt;
    double d = v.as_number();
    if (!std::isfinite(d) || std::floor(d) != d || d < 1 || d > 2147483647.0) return std::nullopt;
    return int64_t(d);
}

// The name a call is reported under, whatever its shape.
std::string call_name(const std::optional<json::JsonValue>& doc) {
    // Works on input that failed to parse, since the name is wanted for the rejection message as
    // well. A first element that is no string is shown as JSON, so [5, []] is reported as "5"; the
    // result is cut to 64 bytes.
    if (!doc || !doc->is_array() || doc->as_array().empty()) return "undefined";
    const json::JsonValue& first = doc->as_array()[0];
    return cut_bytes(first.is_string() ? first.as_string() : json::to_string(first), 64);
}

// Checks the arguments and fills in the member of the call that dispatch_bridge later branches on.
// Unknown methods, wrong argument counts and values refused by the policy all return false, after
// which only the call's name should be used.
bool check_arguments(SdkCall& call, std::string_view method, const json::JsonValue::Array& args) {
    auto one_string = [&]() { return args.size() == 1 && args[0].is_string(); };
    if (method == "ready") {
        if (!args.empty()) return false;
        call.action = ActionKind::ready;
    } else if (method == "haptic") {
        // Gets the whole argument array, so the number of arguments is judged there and not here.
        call.haptic = sdk_policy::check_haptic(args);
        if (!call.haptic) return false;
        call.action = ActionKind::haptic;
    } else if (method == "openLink" || method == "openMarvolenLink") {
        if (!one_string()) return false;
        std::optional<std::string> url = sdk_policy::check_link_url(method, args[0].as_string());
        if (!url) return false;
        call.url = std::move(*url);
        call.action = method == "openLink" ? ActionKind::open_link : ActionKind::open_marvolen_link;
    } else if (method == "copyText") {
        if (!one_string()) return false;
        call.copy_text = sdk_policy::check_copy_text(args[0].as_string());
        if (!call.copy_text) return false;
    } else if (method == "setResizeAnchor") {
        if (args.size() != 1) return false;
        call.resize_anchor = sdk_policy::check_resize_anchor(args[0]);
        if (!call.resize_anchor) return false;
    } else if (method == "watchPublicData") {
        if (args.size() != 1 || !args[0].is_bool()) return false;
        call.watch_public_data = args[0].as_bool();
    } else if (method == "request") {
        if (args.size() != 2 && args.size() != 3) return false;
        std::optional<int64_t> id = call_id(args[0]);
        std::optional<std::string> label = sdk_policy::check_label(args[1]);
        if (!id || !label) return false;
        if (args.size() == 3) {
            std::optional<sdk_policy::RequestOptions> options =
                sdk_policy::check_request_options(args[2]);
            if (!options) return false;
            call.request_wallet = options->wallet;
        }
        call.request = std::pair{*id, std::move(*label)};
    } else if (method == "wallet") {
        if (args.size() != 4) return false;
        std::optional<int64_t> id = call_id(args[0]);
        if (!id || !args[1].is_string()) return false;
        const std::string m(args[1].as_string());
        // The parameters are checked by the rule of their own method; any other method name fails
        // whatever its parameters are.
        bool ok = m == "signData"          ? sdk_policy::check_sign_data(args[2]).has_value()
                  : m == "sendTransaction" ? sdk_policy::check_send_transaction(args[2]).has_value()
                                           : false;
        std::optional<std::string> label = sdk_policy::check_label(args[3]);
        if (!ok || !label) return false;
        call.wallet = WalletCall{*id, m, json::to_string(args[2]), std::move(*label)};
    } else {
        return false;
    }
    return true;
}

// The id goes back as a double, which is exact for every value call_id lets through.
json::JsonValue answer_object(int64_t id) {
    json::JsonValue obj = json::JsonValue::make_object();
    obj.insert_str("type", "answer");
    obj.insert_f64("id", double(id));
    return obj;
}

// Turns a failure code into the error name the widget sees. Codes 4 and 5 are told apart only for
// wallet calls: 4 is "REJECTED" there but "FAILED" for a request. Code 3 and unlisted codes come
// out as "FAILED".
std::string_view error_text(uint8_t code, bool wallet) {
    switch (code) {
        case 1:
            return "TIMEOUT";
        case 2:
            return "RATE_LIMITED";
        case 4:
            return wallet ? "REJECTED" : "FAILED";
        case 5:
            return wallet ? "BAD_REQUEST" : "FAILED";
        case 6:
            return "NOT_ALLOWED";
        default:
            return "FAILED";
    }
}

std::string wallet_call_text(const WalletCall& call) {
    json::JsonValue obj = json::JsonValue::make_object();
    obj.insert_f64("id", double(call.id));
    obj.insert_str("method", call.method);
    // Parsed back so that the parameters are nested as JSON instead of appearing as a quoted
    // string.
    std::optional<json::JsonValue> params = json::parse(call.params);
    obj.insert("params", params ? std::move(*params) : json::JsonValue());
    obj.insert_str("label", call.label);
    return json::to_string(obj);
}

// The completion handed to the client: the first answer is posted to the
// engine's thread, later ones are dropped.
helper::RequestCompletion make_completion(const std::shared_ptr<EngineCore>& core, int64_t id,
                                          bool wallet) {
    // The flag is shared so that copies of the completion count as one, and the atomic exchange
    // lets a single caller win when two threads answer at once. The weak pointer lets a client
    // keep the completion after the core is gone; calling it then does nothing.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<EngineCore> weak = core;
    return [answered, weak, id, wallet](helper::RequestResult result) {
        if (answered->exchange(true)) return;
        std::shared_ptr<EngineCore> c = weak.lock();
        if (!c) return;
        BridgeAnswer answer = BridgeAnswer::of(result);
        post_on(c, [answer = std::move(answer), id, wallet](EngineCell& cell) {
            if (cell.engine) cell.engine->deliver_answer(answer, id, wallet);
        });
    };
}

}  // namespace

// Reduces the client's result to one of three forms: no handler, an error code, or a result with
// code 0. A closed result counts as no handler even if its outcome says otherwise. Failure codes
// outside 1 to 6 become 3, so 0 and 9 both end up as "FAILED".
BridgeAnswer BridgeAnswer::of(const helper::RequestResult& r) {
    using Kind = helper::RequestOutcome::Kind;
    BridgeAnswer a;
    if (r.closed || r.outcome.kind == Kind::unsupported) {
        a.no_handler = true;
    } else if (r.outcome.kind == Kind::failure) {
        a.code =
            r.outcome.failure_code >= 1 && r.outcome.failure_code <= 6 ? r.outcome.failure_code : 3;
    } else if (r.outcome.kind == Kind::answer) {
        a.result = r.outcome.answer;
    } else {
        // An outcome that says nothing is no success.
        a.code = 3;
    }
    return a;
}

// Decides in two stages: the touch state says whether a haptic may be spent at all, then a token
// bucket limits the rate. Calls refused at either stage share the report throttle at the end.
HapticLimiter::Answer HapticLimiter::admit(double now, bool visible) {
    // Refills ten tokens per second up to five, so 200 ms give two and an empty bucket is full
    // after 500 ms. A clock that steps back adds nothing, and the first call has no interval to
    // refill from.
    if (last_call) tokens = std::min(tokens + std::max(now - *last_call, 0.0) * 10 / 1000, 5.0);
    last_call = now;
    enum class Step : uint8_t { after_touch, no_touch, spend, drop } step;
    // A touch lasts at most 30 s. Its end is set to that limit and not to now: a touch begun at 0
    // and seen at 40000 ended at 30000, so its 5 s of grace are over already.
    if (touch_start && now - *touch_start > 30000) {
        touch_end = *touch_start + 30000;
        touch_start.reset();
    }
    if (touch_start)
        step = Step::spend;
    else if (touch_end)
        step = Step::after_touch;
    else
        step = Step::no_touch;
    // Without a recent touch, haptics come in series: calls less than 1 s after the start may
    // spend, later ones are dropped until 10 s have passed. With a start at 0, 900 passes, 1000
    // and 9999 are dropped, and 10000 starts a new series. A touch that ended after the start
    // opens a new series at once. Pass true only while touch_end is set, as it is dereferenced.
    auto series = [&](bool after_touch) {
        if (!series_start) {
            series_start = now;
            return Step::spend;
        }
        if (now - *series_start < 1000) return Step::spend;
        if (after_touch && *touch_end > *series_start) {
            series_start = now;
            return Step::spend;
        }
        if (now - *series_start < 10000) return Step::drop;
        series_start = now;
        return Step::spend;
    };
    if (step == Step::after_touch) {
        if (!visible)
            step = Step::drop;
        else if (now - *touch_end <= 5000)
            step = Step::spend;
        else
            step = series(true);
    } else if (step == Step::no_touch) {
        step = visible ? series(false) : Step::drop;
    }
    if (step == Step::spend) {
        // Visibility is tested here again because a touch in progress chose to spend without
        // looking at it. An empty bucket falls through to the report below.
        if (visible && tokens >= 1) {
            tokens -= 1;
            return Answer::allowed;
        }
    }
    // At most one refusal per second is reported. Silent drops leave last_report alone, so a
    // steady stream of refused calls still produces a report each second.
    if (last_report && now - *last_report < 1000) return Answer::dropped;
    last_report = now;
    return Answer::report;
}

// Returns whether the message reached a host. The count goes up only then, so messages lost for
// want of a host do not use up the allowance.
bool Engine::capped_diagnostic(BridgeDiagnostic kind, std::string_view message) {
    int32_t& count = bridge_diagnostics[size_t(kind)];
    if (count >= kBridgeDiagnostics) return false;
    std::shared_ptr<helper::EngineHost> host = current_host();
    if (!host) return false;
    ++count;
    host->diagnostic(kDiagnosticKinds[size_t(kind)], message);
    return true;
}

// Reports the refusal and returns the answer's text without delivering it; the caller either posts
// it or handles it directly. The answer is built even when the diagnostic is over its cap.
std::string Engine::refuse_request(int64_t id, std::string_view error, std::string_view reason,
                                   std::string_view text) {
    capped_diagnostic(BridgeDiagnostic::request, text);
    json::JsonValue obj = answer_object(id);
    obj.insert_str("error", error);
    obj.insert_str("reason", reason);
    return json::to_string(obj);
}

// Queues the answer as a message of its own, so the widget does not receive it in the middle of
// the call that is still being handled. The engine may be gone by the time the message runs, hence
// the test.
void Engine::post_answer(std::string text) {
    post_self([text = std::move(text)](EngineCell& cell) {
        if (cell.engine) cell.engine->handle_message("bridge", text);
    });
}

void Engine::send_request(int64_t id, std::string_view label, bool wallet) {
    // The false selects the error names of plain requests. A request with the wallet option is
    // still a request; that option goes only to the host.
    helper::RequestCompletion done = make_completion(core, id, false);
    if (std::shared_ptr<helper::EngineHost> host = current_host())
        host->send_request(label, wallet, std::move(done));
    else
        done(helper::RequestResult{true, {}});
}

// Handles one call from the script in a fixed order of gates: shape, preview, calls that need no
// activation, requests, wallet calls, then the remaining actions. Calls with an id are answered
// when refused, whereas the others leave at most a diagnostic.
void Engine::dispatch_bridge(std::string_view payload,
                             const std::shared_ptr<helper::EngineHost>& host) {
    std::optional<json::JsonValue> doc = parse_json_text(payload);
    SdkCall call;
    call.name = call_name(doc);
    // The tests run from left to right, so the size is known before either element is read.
    // Elements after the second are ignored.
    bool valid =
        doc && doc->is_array() && doc->as_array().size() >= 2 && doc->as_array()[0].is_string() &&
        doc->as_array()[1].is_array() &&
        check_arguments(call, doc->as_array()[0].as_string(), doc->as_array()[1].as_array());
    if (!valid) {
        capped_diagnostic(BridgeDiagnostic::rejected,
                          call.name + ": unknown method or malformed arguments");
        return;
    }
    const helper::SessionContext& ctx = config().context;
    bool compat = config().policy == "compat";
    // A preview may still say it is ready and set its resize anchor. Requests and wallet calls are
    // refused with an answer, since the widget waits for one under their id.
    if (ctx.preview && !(call.action == ActionKind::ready) && !call.resize_anchor) {
        capped_diagnostic(
            BridgeDiagnostic::preview,
            call.name + " ignored: a preview (an inline result not sent yet) takes no actions");
        if (call.wallet || call.request) {
            json::JsonValue obj =
                answer_object(call.wallet ? call.wallet->id : call.request->first);
            obj.insert_str("error", "NOT_ALLOWED");
            obj.insert_str("reason", "preview");
            post_answer(json::to_string(obj));
        }
        return;
    }
    if (call.resize_anchor) {
        if (host && !ctx.profile_surface) host->set_resize_anchor(*call.resize_anchor);
        return;
    }
    if (call.watch_public_data) {
        if (host) host->watch_public_data(*call.watch_public_data);
        return;
    }
    // An activation counts while the latest grant is above the last one consumed. Under "compat"
    // this is always true, but requests and wallet calls still test visible separately.
    bool activated = compat || (granted_activation > consumed_activation && visible);
    // Uses up the activation: with 7 granted, consumed becomes 7 and granted 0, so only a later
    // grant above 7 activates again.
    auto consume = [&] {
        if (compat) return;
        consumed_activation = granted_activation;
        granted_activation = 0;
    };
    double now = steady_seconds() * 1000;
    auto refuse = [&](int64_t id, std::string_view error, std::string_view reason,
                      std::string_view message) {
        std::string text =
            call.wallet ? "wallet." + call.wallet->method + " refused (" + std::string(reason) +
                              "): " + std::string(message)
                        : "request refused (" + std::string(reason) + "): " + std::string(message);
        post_answer(refuse_request(id, error, reason, text));
    };
    constexpr std::string_view kNoQuery =
        "the server allows no requests for this message (no can_query: a widget sent without "
        "allow_queries, or a forwarded copy of one sent without fwd_allow_queries)";
    constexpr std::string_view kNoWallet =
        "the client has no wallet for this user (no WidgetContext::wallet)";
    if (call.request) {
        auto [id, label] = *call.request;
        // Sends a request made by a tap. made_by_tap lets a good answer open the window for a
        // following wallet call, and a window still open from an earlier answer is closed.
        auto foreground = [&] {
            request_in_flight = true;
            made_by_tap = true;
            answer_window_open = false;
            consume();
            send_request(id, label, call.request_wallet);
        };
        if (!ctx.can_query) return refuse(id, "NOT_ALLOWED", "disabled", kNoQuery);
        // A request for the wallet either runs in the foreground or is refused; it never reaches
        // the background path below.
        if (call.request_wallet) {
            if (!ctx.wallet) return refuse(id, "NOT_ALLOWED", "no-wallet", kNoWallet);
            if (request_in_flight)
                return refuse(id, "BUSY", "busy", "a request is already in flight");
            if (activated && visible) return foreground();
            return refuse(
                id, "NOT_ALLOWED", "no-activation",
                "a request for the wallet needs a tap on the visible widget, one request per tap");
        }
        if (request_in_flight) return refuse(id, "BUSY", "busy", "a request is already in flight");
        if (activated && visible) return foreground();
        if (!ctx.background_query)
            return refuse(id, "NOT_ALLOWED", "no-activation",
                          "it needs a tap on the visible widget, one request per tap; this message "
                          "allows no background requests (no background_query)");
        // A hidden widget's background request is parked instead of sent. It already counts as in
        // flight, so further requests are answered "BUSY" meanwhile.
        if (!visible) {
            request_in_flight = true;
            parked_request = std::pair{id, label};
            return;
        }
        // Measured from the last background request sent from here: after one at 0, 4999 is
        // refused and 5000 passes. Foreground requests do not move this mark.
        if (last_background_request && now - *last_background_request < kBackgroundSpacingMs)
            return refuse(id, "RATE_LIMITED", "rate-limited",
                          "background requests at most once per 5 s");
        last_background_request = now;
        request_in_flight = true;
        send_request(id, label, false);
        return;
    }
    if (call.wallet) {
        int64_t id = call.wallet->id;
        if (!ctx.can_query) return refuse(id, "NOT_ALLOWED", "disabled", kNoQuery);
        if (!ctx.wallet) return refuse(id, "NOT_ALLOWED", "no-wallet", kNoWallet);
        if (request_in_flight)
            return refuse(id, "BUSY", "busy", "a request or a wallet call is already in flight");
        // A tap takes precedence over the answer window, and only a tap consumes the activation.
        // The window closes with either, so one answer permits one wallet call; exactly 10000 ms
        // after the answer is still in time.
        bool by_tap = activated && visible;
        bool by_window =
            !by_tap && visible && answer_window_open && now - answer_window_ms <= kAnswerWindowMs;
        if (!by_tap && !by_window)
            return refuse(id, "NOT_ALLOWED", "no-activation",
                          "it needs a tap on the visible widget, or the answer to a call made by a "
                          "tap within 10 s; one call each");
        request_in_flight = true;
        // Set for calls made through the window as well, so their good answer opens the window
        // again for the next one.
        made_by_tap = true;
        answer_window_open = false;
        if (by_tap) consume();
        helper::RequestCompletion done = make_completion(core, id, true);
        if (host)
            host->send_wallet_call(wallet_call_text(*call.wallet), std::move(done));
        else
            done(helper::RequestResult{true, {}});
        return;
    }
    // These calls carry no id, so a refusal shows up only as a diagnostic and the widget gets no
    // answer.
    if (!compat && sdk_policy::needs_activation(call.name)) {
        if (granted_activation > consumed_activation && visible) {
            consumed_activation = granted_activation;
            granted_activation = 0;
        } else {
            capped_diagnostic(BridgeDiagnostic::activation,
                              call.name +
                                  " ignored: it needs a tap on the visible widget and runs in "
                                  "that tap's handler, one call per tap (called from the " +
                                  label + " task)");
            return;
        }
    }
    if (call.copy_text) {
        if (host) host->copy_text(*call.copy_text);
        return;
    }
    if (call.action == ActionKind::haptic) {
        // Asked even without a host, so the limiter's tokens and times advance in the same way.
        HapticLimiter::Answer answer = haptics.admit(steady_seconds() * 1000, visible);
        if (!host || answer == HapticLimiter::Answer::dropped) return;
        if (answer == HapticLimiter::Answer::report) {
            host->diagnostic("haptic-limit",
                             visible ? "haptics over 5 per burst or 10 per second, or outside a "
                                       "touch after a 1 s series, are dropped"
                                     : "haptics of a hidden widget are dropped");
            return;
        }
    }
    if (host) {
        host->bridge_action(call.name);
        host->bridge_call(call.name, json::to_string(doc->as_array()[1]));
    }
}

// Runs on the engine's thread for the first answer to a request or wallet call. Each path clears
// the in-flight state before handing the message over, so that a handler in the widget can make
// its next request at once without getting "BUSY".
void Engine::deliver_answer(const BridgeAnswer& answer, int64_t id, bool wallet) {
    if (stopped) return;
    json::JsonValue obj = answer_object(id);
    auto clear = [&] {
        request_in_flight = false;
        made_by_tap = false;
    };
    if (answer.no_handler) {
        clear();
        std::string text = refuse_request(
            id, "NOT_ALLOWED", "unsupported",
            wallet ? "wallet call refused: the client handles no wallet calls (onWallet)"
                   : "request refused: the client handles no requests (onRequest)");
        handle_message("bridge", std::move(text));
        return;
    }
    // An error does not open the answer window, even if the call was made by a tap.
    if (answer.code >= 1) {
        clear();
        obj.insert_str("error", error_text(answer.code, wallet));
    } else if (answer.result && !sdk_policy::plain_text(*answer.result, kAnswerMax) &&
               !answer.result->empty()) {
        // An empty result does not land here: it is let through as an empty string, whatever
        // plain_text says of it.
        clear();
        diagnostic("answer-rejected",
                   "the answer's result is not text of at most 1024 bytes (UTF-8, no NUL); the "
                   "widget gets INVALID_ANSWER");
        obj.insert_str("error", "INVALID_ANSWER");
    } else {
        // Has to come before clear(), which resets made_by_tap. The window counts from the moment
        // the answer is delivered, not from the tap.
        if (made_by_tap) {
            answer_window_open = true;
            answer_window_ms = steady_seconds() * 1000;
        }
        clear();
        // An answer without a result reaches the widget as null, which keeps it distinct from an
        // empty string.
        obj.insert("result", answer.result ? json::JsonValue::make_string(*answer.result)
                                           : json::JsonValue::make_null());
    }
    handle_message("bridge", json::to_string(obj));
}

}  // namespace sandbox::engine
