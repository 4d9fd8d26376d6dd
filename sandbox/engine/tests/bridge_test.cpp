// The script interface's calls, made by a widget's event handler on the
// engine's own thread, with the client's side recorded.
#include <gtest/gtest.h>

#include <functional>

#include "engine_rig.h"
#include "fake_context.h"
#include "sandbox/engine/engine.h"

namespace sandbox::engine {
namespace {

using testing::base_config;
using testing::FakeBundle;
using testing::FakeContext;
using testing::good_stamps;
using testing::ManualClocks;
using testing::RecordingHost;

// A widget whose "event" handler makes the bridge calls of its payload,
// one per line.
struct Widget {
    // Declared before the handle, so it is destroyed after it: the engine's platform was given the
    // address of these clocks.
    ManualClocks clocks;
    std::shared_ptr<FakeBundle> bundle = std::make_shared<FakeBundle>();
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::shared_ptr<helper::EngineHandle> handle;

    // Installs one lambda for both messages, because calls in a preview have to come in by a
    // resize. The payload "a\nb" has size 3 and gives two bridge calls: characters 0 to 1, then 2
    // to 3, after which start is 4 and the loop ends. An empty payload still makes one call, with
    // an empty string, and a trailing newline adds one such call at the end.
    explicit Widget(helper::SessionConfig config = base_config()) {
        bundle->on["event"] =
            bundle->on["resize"] = [](FakeContext& ctx, const std::string& payload) {
                size_t start = 0;
                while (start <= payload.size()) {
                    size_t end = payload.find('\n', start);
                    // The last line has no newline. Without this clamp, end + 1 would wrap from
                    // npos to 0 and the loop would start over for ever.
                    if (end == std::string::npos) end = payload.size();
                    ctx.host("bridge", std::string_view(payload).substr(start, end - start));
                    start = end + 1;
                }
                return RunResult::of_text(std::nullopt);
            };
        handle = testing::start_engine(bundle, host, std::move(config), &clocks);
        EXPECT_TRUE(handle);
        // EXPECT_TRUE does not stop the constructor, so a null handle has to be kept away from
        // settle, which dereferences it.
        if (handle) settle();
    }
    // Waits until every task posted so far, and the answers they posted, ran.
    void settle() {
        // The first query returns after the tasks queued ahead of it; the second waits behind
        // whatever those tasks posted in their turn, such as an answer to a refused request. One
        // query alone could return before the widget had seen that answer.
        handle->query_blocking("1");
        handle->query_blocking("1");
    }
    // The gesture number tells one tap from another. A gesture pays for one call, so a test that
    // needs a second activation in the same widget must pass a new number.
    void tap(std::string calls, int32_t gesture) {
        handle->post_gesture(std::move(calls), gesture);
        settle();
    }
    void run(std::string calls) {
        handle->post_event(std::move(calls));
        settle();
    }
    // A preview takes no events: its calls come from another message.
    void run_in_resize(std::string calls) {
        handle->post_resize(std::move(calls));
        settle();
    }
    std::vector<std::string> answers() {
        std::vector<std::string> out;
        // Picks the answers out of the log of calls into the script context and cuts the 16
        // characters of "dispatch bridge ", leaving the bare JSON.
        for (const std::string& c : bundle->calls())
            if (c.starts_with("dispatch bridge {\"type\":\"answer\"")) out.push_back(c.substr(16));
        return out;
    }
    // What reached the client of the bridge's own doing.
    std::vector<std::string> sent() {
        // Prefixes of the host lines that the bridge tests compare. A new kind of line needs its
        // prefix here, or sent() leaves it out and an expectation on it cannot match.
        static constexpr std::string_view kShown[] = {
            "diag bridge-", "diag preview", "diag activation", "diag request", "diag haptic",
            "diag answer",  "call ",        "copy ",           "request ",     "wallet ",
            "anchor ",      "watch ",       "action "};
        std::vector<std::string> out;
        for (const std::string& l : host->lines())
            for (std::string_view p : kShown)
                if (l.starts_with(p)) {
                    out.push_back(l);
                    // One match is enough; going on could add the same line twice if two prefixes
                    // ever overlapped.
                    break;
                }
        return out;
    }
    // Plays the client by running a stored completion on the test's thread, then waits until the
    // widget has its answer. The index counts what reached the host, requests and wallet calls
    // together; a call the engine refused has no entry. The completion stays in the list, so a
    // test can run it twice.
    void answer(size_t which, helper::RequestResult result) {
        host->completions().at(which)(std::move(result));
        settle();
    }
};

// A nullopt is an answer without text, which the widget receives as "result":null and not as an
// error.
helper::RequestResult success(std::optional<std::string> text) {
    helper::RequestResult r;
    r.outcome.kind = helper::RequestOutcome::Kind::answer;
    r.outcome.answer = std::move(text);
    return r;
}

// Starts from a widget that may send requests and has a wallet. The hook runs last, so a case can
// take either right away again. An empty hook is skipped, since calling an empty std::function
// throws.
helper::SessionConfig querying(std::function<void(helper::SessionConfig&)> more = {}) {
    helper::SessionConfig c = base_config();
    c.context.can_query = true;
    c.context.wallet = true;
    if (more) more(c);
    return c;
}

// Comes after the method name in the diagnostic of a refused call. A name that is a number is
// printed as it is (42), and a message with no name to read gives "undefined".
const std::string kRejected = ": unknown method or malformed arguments";
const std::string kAddress(48, 'E');
// Spliced into the calls without quotes, because the parameter is a JSON object and not a string
// holding JSON.
const std::string kSignData = R"({"type":"text","text":"hi"})";

// Runs a table of calls, each against a widget of its own, so that gestures, requests in flight
// and diagnostic counts do not leak from one case to the next. Both result lists are compared
// whole and in order: an extra line fails a case just as a missing one does.
TEST(EngineBridge, EachRuleRefusesItsBadCallAndPassesTheGoodOne) {
    struct Case {
        std::string what;
        // Empty for a case that runs on the plain querying() configuration.
        std::function<void(helper::SessionConfig&)> config;
        // True sends the calls with a gesture, false as an event without one. Preview cases do not
        // look at it.
        bool tap;
        std::string calls;
        std::vector<std::string> sent;
        // A well-formed request or wallet call that is refused is answered under its id, so that
        // the widget's script does not wait for ever. A malformed one leaves just the diagnostic,
        // even if its id was readable, as in [7,"x",{"w":1}]. A refused link or copy has no id to
        // answer.
        std::vector<std::string> answers;
    };
    auto no_query = [](helper::SessionConfig& c) { c.context.can_query = false; };
    auto no_wallet = [](helper::SessionConfig& c) { c.context.wallet = false; };
    auto preview = [](helper::SessionConfig& c) { c.context.preview = true; };
    auto profile = [](helper::SessionConfig& c) { c.context.profile_surface = true; };
    // Under this policy links need no tap, and two in one event both go through.
    auto compat = [](helper::SessionConfig& c) { c.policy = "compat"; };
    // Follows the method name when openLink or copyText lacks a tap. The last words name the task
    // that made the call, here the event.
    const std::string blocked =
        " ignored: it needs a tap on the visible widget and runs in that tap's handler, one call "
        "per tap (called from the event task)";
    // The order of the checks shows in the reasons: a preview's request has no tap either, yet it
    // is refused as "preview" and not as "no-activation". Ids must be whole, above zero and within
    // a signed 32-bit integer, so 7 passes while 0, 1.5 and 2147483648 are rejected. A preview
    // still lets setResizeAnchor through, and a profile surface drops it without a diagnostic.
    std::vector<Case> cases = {
        {"ready", {}, false, R"(["ready",[]])", {"action ready", "call ready []"}, {}},
        {"ready with arguments",
         {},
         false,
         R"(["ready",[1]])",
         {"diag bridge-rejected ready" + kRejected},
         {}},
        {"ready without arguments",
         {},
         false,
         R"(["ready"])",
         {"diag bridge-rejected ready" + kRejected},
         {}},
        {"not JSON", {}, false, "nope", {"diag bridge-rejected undefined" + kRejected}, {}},
        {"an empty array", {}, false, "[]", {"diag bridge-rejected undefined" + kRejected}, {}},
        {"an object", {}, false, "{}", {"diag bridge-rejected undefined" + kRejected}, {}},
        {"a number as name", {}, false, "[42,[]]", {"diag bridge-rejected 42" + kRejected}, {}},
        {"an unknown method",
         {},
         false,
         R"(["fly",[]])",
         {"diag bridge-rejected fly" + kRejected},
         {}},
        {"a link after a tap",
         {},
         true,
         R"(["openLink",["HTTPS://Example.com/a"]])",
         {"action openLink", R"(call openLink ["HTTPS://Example.com/a"])"},
         {}},
        {"a link without a tap",
         {},
         false,
         R"(["openLink",["https://example.com/"]])",
         {"diag activation-blocked openLink" + blocked},
         {}},
        {"a bad link",
         {},
         true,
         R"(["openLink",["http://example.com/"]])",
         {"diag bridge-rejected openLink" + kRejected},
         {}},
        {"a messenger link",
         {},
         true,
         R"(["openMarvolenLink",["https://marvolen.me/c"]])",
         {"action openMarvolenLink", R"(call openMarvolenLink ["https://marvolen.me/c"])"},
         {}},
        {"a messenger link elsewhere",
         {},
         true,
         R"(["openMarvolenLink",["https://example.com/"]])",
         {"diag bridge-rejected openMarvolenLink" + kRejected},
         {}},
        {"two links in one tap",
         {},
         true,
         "[\"openLink\",[\"https://a.com/\"]]\n[\"openLink\",[\"https://b.com/\"]]",
         {"action openLink", R"(call openLink ["https://a.com/"])",
          "diag activation-blocked openLink" + blocked.substr(0, blocked.size() - 11) +
              "event task)"},
         {}},
        {"two links under compat",
         compat,
         false,
         "[\"openLink\",[\"https://a.com/\"]]\n[\"openLink\",[\"https://b.com/\"]]",
         {"action openLink", R"(call openLink ["https://a.com/"])", "action openLink",
          R"(call openLink ["https://b.com/"])"},
         {}},
        {"copied text", {}, true, R"(["copyText",["hi"]])", {"copy hi"}, {}},
        {"empty copied text",
         {},
         true,
         R"(["copyText",[""]])",
         {"diag bridge-rejected copyText" + kRejected},
         {}},
        {"copied text without a tap",
         {},
         false,
         R"(["copyText",["hi"]])",
         {"diag activation-blocked copyText" + blocked},
         {}},
        {"a resize anchor", {}, false, R"(["setResizeAnchor",["bottom"]])", {"anchor bottom"}, {}},
        {"a bad resize anchor",
         {},
         false,
         R"(["setResizeAnchor",["middle"]])",
         {"diag bridge-rejected setResizeAnchor" + kRejected},
         {}},
        {"a resize anchor on a profile", profile, false, R"(["setResizeAnchor",["top"]])", {}, {}},
        {"public data", {}, false, R"(["watchPublicData",[true]])", {"watch true"}, {}},
        {"public data not a flag",
         {},
         false,
         R"(["watchPublicData",["yes"]])",
         {"diag bridge-rejected watchPublicData" + kRejected},
         {}},
        {"a haptic",
         {},
         false,
         R"(["haptic",["impact","light"]])",
         {"action haptic", R"(call haptic ["impact","light"])"},
         {}},
        {"a bad haptic",
         {},
         false,
         R"(["haptic",["impact","Light"]])",
         {"diag bridge-rejected haptic" + kRejected},
         {}},
        {"a request after a tap", {}, true, R"(["request",[7,"x"]])", {"request x"}, {}},
        {"a request for the wallet",
         {},
         true,
         R"(["request",[7,"x",{"wallet":true}]])",
         {"request x wallet"},
         {}},
        {"a request with bad options",
         {},
         true,
         R"(["request",[7,"x",{"w":1}]])",
         {"diag bridge-rejected request" + kRejected},
         {}},
        {"a fractional id",
         {},
         true,
         R"(["request",[1.5,"x"]])",
         {"diag bridge-rejected request" + kRejected},
         {}},
        {"a zero id",
         {},
         true,
         R"(["request",[0,"x"]])",
         {"diag bridge-rejected request" + kRejected},
         {}},
        {"an id past 32 bits",
         {},
         true,
         R"(["request",[2147483648,"x"]])",
         {"diag bridge-rejected request" + kRejected},
         {}},
        {"an empty label",
         {},
         true,
         R"(["request",[7,""]])",
         {"diag bridge-rejected request" + kRejected},
         {}},
        {"a request without can_query",
         no_query,
         true,
         R"(["request",[7,"x"]])",
         {"diag request-blocked request refused (disabled): the server allows no requests for "
          "this message (no can_query: a widget sent without allow_queries, or a forwarded copy "
          "of one sent without fwd_allow_queries)"},
         {R"({"type":"answer","id":7,"error":"NOT_ALLOWED","reason":"disabled"})"}},
        {"a request without a tap or background",
         {},
         false,
         R"(["request",[8,"x"]])",
         {"diag request-blocked request refused (no-activation): it needs a tap on the visible "
          "widget, one request per tap; this message allows no background requests (no "
          "background_query)"},
         {R"({"type":"answer","id":8,"error":"NOT_ALLOWED","reason":"no-activation"})"}},
        {"a wallet request without a wallet",
         no_wallet,
         true,
         R"(["request",[9,"x",{"wallet":true}]])",
         {"diag request-blocked request refused (no-wallet): the client has no wallet for this "
          "user (no WidgetContext::wallet)"},
         {R"({"type":"answer","id":9,"error":"NOT_ALLOWED","reason":"no-wallet"})"}},
        {"a wallet request without a tap",
         {},
         false,
         R"(["request",[9,"x",{"wallet":true}]])",
         {"diag request-blocked request refused (no-activation): a request for the wallet needs "
          "a tap on the visible widget, one request per tap"},
         {R"({"type":"answer","id":9,"error":"NOT_ALLOWED","reason":"no-activation"})"}},
        {"a wallet call after a tap",
         {},
         true,
         R"(["wallet",[3,"signData",)" + kSignData + R"(,"sign"]])",
         {R"(wallet {"id":3,"method":"signData","params":{"type":"text","text":"hi"},"label":"sign"})"},
         {}},
        {"a wallet call of three",
         {},
         true,
         R"(["wallet",[3,"signData",)" + kSignData + "]]",
         {"diag bridge-rejected wallet" + kRejected},
         {}},
        {"a wallet call of another method",
         {},
         true,
         R"(["wallet",[3,"pay",{},"l"]])",
         {"diag bridge-rejected wallet" + kRejected},
         {}},
        {"a bad transaction",
         {},
         true,
         R"(["wallet",[3,"sendTransaction",{"messages":[{"address":")" + kAddress +
             R"(","amount":"01"}]},"l"]])",
         {"diag bridge-rejected wallet" + kRejected},
         {}},
        {"a wallet call without a tap",
         {},
         false,
         R"(["wallet",[4,"signData",)" + kSignData + R"(,"l"]])",
         {"diag request-blocked wallet.signData refused (no-activation): it needs a tap on the "
          "visible widget, or the answer to a call made by a tap within 10 s; one call each"},
         {R"({"type":"answer","id":4,"error":"NOT_ALLOWED","reason":"no-activation"})"}},
        {"a wallet call without a wallet",
         no_wallet,
         true,
         R"(["wallet",[4,"signData",)" + kSignData + R"(,"l"]])",
         {"diag request-blocked wallet.signData refused (no-wallet): the client has no wallet for "
          "this user (no WidgetContext::wallet)"},
         {R"({"type":"answer","id":4,"error":"NOT_ALLOWED","reason":"no-wallet"})"}},
        {"a request in a preview",
         preview,
         false,
         R"(["request",[9,"x"]])",
         {"diag preview-blocked request ignored: a preview (an inline result not sent yet) takes "
          "no actions"},
         {R"({"type":"answer","id":9,"error":"NOT_ALLOWED","reason":"preview"})"}},
        {"a link in a preview",
         preview,
         false,
         R"(["openLink",["https://a.com/"]])",
         {"diag preview-blocked openLink ignored: a preview (an inline result not sent yet) takes "
          "no actions"},
         {}},
        {"an anchor in a preview",
         preview,
         false,
         R"(["setResizeAnchor",["top"]])",
         {"anchor top"},
         {}},
    };
    for (const Case& c : cases) {
        // Adds the case's name to a failure message, as the expectations below are shared by the
        // whole table.
        SCOPED_TRACE(c.what);
        Widget w(querying(c.config));
        // ASSERT returns from the test function, so one engine that does not start ends the table
        // here.
        ASSERT_TRUE(w.handle);
        // The route is chosen by the end of the case's name. A new preview case must end in "in a
        // preview", or its calls are posted as an event, which a preview does not take.
        if (c.what.ends_with("in a preview"))
            w.run_in_resize(c.calls);
        else if (c.tap)
            w.tap(c.calls, 5);
        else
            w.run(c.calls);
        EXPECT_EQ(w.sent(), c.sent);
        EXPECT_EQ(w.answers(), c.answers);
    }
}

// Follows a request from the widget to the client and back: a second one meanwhile, a repeated
// answer, then the forms an answer can take.
TEST(EngineBridge, OneRequestInFlightAndItsAnswers) {
    Widget w(querying());
    w.tap(R"(["request",[1,"a"]])", 1);
    // A new gesture, so the missing tap cannot be the reason; the refusal comes from request 1
    // still being open.
    w.tap(R"(["request",[2,"b"]])", 2);
    EXPECT_EQ(w.answers(), std::vector<std::string>{
                               R"({"type":"answer","id":2,"error":"BUSY","reason":"busy"})"});
    // Index 0 is request 1. Request 2 was refused inside the engine and added no completion.
    w.answer(0, success("ok"));
    w.answer(0, success("again"));  // a second answer is dropped
    EXPECT_EQ(w.answers().back(), R"({"type":"answer","id":1,"result":"ok"})");
    // One BUSY for id 2 and one result for id 1; the repeated completion added nothing.
    EXPECT_EQ(w.answers().size(), 2u);
    // Results that are not short plain text reach the widget as INVALID_ANSWER.
    struct Case {
        std::optional<std::string> text;
        std::string answer;
    };
    // The limit is 1024 characters: 1025 fails and 1024 passes. The text with a NUL is built with
    // an explicit length of 3, since a plain literal would end at the NUL and arrive as "a". Id 3
    // can be used again in each round because the round before has been answered.
    std::vector<Case> cases = {
        {std::string(1025, 'r'), R"({"type":"answer","id":3,"error":"INVALID_ANSWER"})"},
        {std::string("a\0b", 3), R"({"type":"answer","id":3,"error":"INVALID_ANSWER"})"},
        {std::string(1024, 'r'),
         R"({"type":"answer","id":3,"result":")" + std::string(1024, 'r') + "\"}"},
        {std::nullopt, R"({"type":"answer","id":3,"result":null})"},
    };
    // Clear of gestures 1 and 2 and raised before each tap, so each request has an activation of
    // its own.
    int32_t gesture = 10;
    for (const Case& c : cases) {
        // The index that the next completion will get, provided the request reaches the host; the
        // assertion below checks that before the index is used.
        size_t before = w.host->completions().size();
        w.tap(R"(["request",[3,"c"]])", ++gesture);
        ASSERT_EQ(w.host->completions().size(), before + 1);
        w.answer(before, success(c.text));
        EXPECT_EQ(w.answers().back(), c.answer);
    }
    // The text of 1025 characters and the one with the NUL.
    EXPECT_EQ(w.host->with("diag answer-rejected").size(), 2u);
    // Client errors by code, and a client without a handler.
    helper::RequestResult failed;
    failed.outcome.kind = helper::RequestOutcome::Kind::failure;
    // Code 1 comes out as "TIMEOUT", and no reason field is added.
    failed.outcome.failure_code = 1;
    size_t before = w.host->completions().size();
    w.tap(R"(["request",[4,"d"]])", ++gesture);
    w.answer(before, failed);
    EXPECT_EQ(w.answers().back(), R"({"type":"answer","id":4,"error":"TIMEOUT"})");
    helper::RequestResult none;
    // The widget sees a refusal with a reason, and the client's developer gets one diagnostic
    // naming the missing handler.
    none.outcome.kind = helper::RequestOutcome::Kind::unsupported;
    w.tap(R"(["request",[5,"e"]])", ++gesture);
    // The variable was taken before request 4, so request 5 is the completion after it.
    w.answer(before + 1, none);
    EXPECT_EQ(w.answers().back(),
              R"({"type":"answer","id":5,"error":"NOT_ALLOWED","reason":"unsupported"})");
    EXPECT_EQ(
        w.host
            ->with(
                "diag request-blocked request refused: the client handles no requests (onRequest)")
            .size(),
        1u);
}

// Background requests need no tap but are held to one in five seconds, and one made while the
// widget is hidden waits in the engine until it shows.
TEST(EngineBridge, BackgroundRequestsAreSpacedAndParkedWhileHidden) {
    Widget w(querying([](helper::SessionConfig& c) { c.context.background_query = true; }));
    w.run(R"(["request",[1,"a"]])");
    EXPECT_EQ(w.host->with("request"), std::vector<std::string>{"request a"});
    w.answer(0, success("1"));
    // The clock stood still during request 1 and its answer, so this is 4.999 s after both.
    w.clocks.steady = w.clocks.steady + 4.999;
    w.run(R"(["request",[2,"b"]])");
    EXPECT_EQ(w.answers().back(),
              R"({"type":"answer","id":2,"error":"RATE_LIMITED","reason":"rate-limited"})");
    // Brings the distance to 5 s, which is enough. The refused request 2 did not restart the wait,
    // or request 3 would be refused as well.
    w.clocks.steady = w.clocks.steady + 0.001;
    w.run(R"(["request",[3,"c"]])");
    EXPECT_EQ(w.host->with("request").size(), 2u);
    // Index 1 is request 3, since request 2 never reached the host. It has to be answered first,
    // or request 4 would be BUSY instead of parked.
    w.answer(1, success("3"));
    // Hidden: parked, and busy for the next one, until the widget shows.
    w.handle->post_visibility(false);
    // Takes the five-second spacing out of play, so that being hidden is what holds request 4
    // back.
    w.clocks.steady = w.clocks.steady + 10;
    w.run(R"(["request",[4,"d"]])");
    w.run(R"(["request",[5,"e"]])");
    // Still two lines: request 4 has not gone to the host, yet it already counts as the open one
    // for request 5.
    EXPECT_EQ(w.host->with("request").size(), 2u);
    EXPECT_EQ(w.answers().back(), R"({"type":"answer","id":5,"error":"BUSY","reason":"busy"})");
    // Showing the widget is enough to send the parked request; the script does not call again.
    w.handle->post_visibility(true);
    w.settle();
    EXPECT_EQ(w.host->with("request").back(), "request d");
}

// An answer to a request made by a tap lets the widget make a wallet call without a new tap, as
// when the server's reply holds what is to be signed. The limit itself is included: 10.0 s passes
// and 10.001 s does not.
TEST(EngineBridge, TheAnswerWindowAllowsOneWalletCall) {
    const std::string call = R"(["wallet",[6,"signData",)" + kSignData + R"(,"l"]])";
    struct Case {
        double after;
        bool sent;
    };
    for (const Case& c : {Case{10.0, true}, Case{10.001, false}}) {
        Widget w(querying());
        w.tap(R"(["request",[1,"a"]])", 1);
        w.answer(0, success("ok"));
        // Moved after the answer; the tap and its answer happen at the same clock reading.
        w.clocks.steady = w.clocks.steady + c.after;
        w.run(call);
        EXPECT_EQ(w.host->with("wallet").size(), c.sent ? 1u : 0u) << c.after;
        if (c.sent) {
            // The window is used up: the next call needs a tap again.
            w.answer(1, success("x"));
            // Index 1 above was the wallet call, as index 0 was the request. The final count of 2
            // means that, besides the first wallet call, exactly one of the two runs after its
            // answer reached the host.
            w.run(call);
            w.clocks.steady = w.clocks.steady + 11;
            w.run(call);
            EXPECT_EQ(w.host->with("wallet").size(), 2u);
        }
    }
}

// The cap is on diagnostics and not on answers: a script waiting on a promise must hear of its
// refusal even when the log has gone quiet.
TEST(EngineBridge, DiagnosticsStopAtTwentyButAnswersGoOn) {
    Widget w(querying([](helper::SessionConfig& c) { c.context.can_query = false; }));
    std::string calls;
    // Joins 21 requests into one event. The newline goes in front of each but the first, because a
    // trailing one would make an extra, empty call.
    for (int i = 1; i <= 21; ++i)
        calls +=
            (i > 1 ? "\n" : "") + std::string(R"(["request",[)") + std::to_string(i) + R"(,"x"]])";
    // Ends with a malformed line, "nope" padded to 25 characters. It has no id, so the count of
    // answers stays at 21.
    w.run(calls + "\n" + std::string(25, ' ').replace(0, 4, "nope"));
    EXPECT_EQ(w.host->with("diag request-blocked").size(), 20u);
    EXPECT_EQ(w.answers().size(), 21u);
    EXPECT_EQ(w.answers().back(),
              R"({"type":"answer","id":21,"error":"NOT_ALLOWED","reason":"disabled"})");
}

// Drives the limiter directly with times in milliseconds and a visibility flag, without an engine.
// "report" and "dropped" both refuse the haptic; they differ in whether a diagnostic is due.
TEST(HapticLimiter, BurstsSeriesAndHiddenWidgets) {
    using A = HapticLimiter::Answer;
    // During a touch: five in a burst, the sixth dropped and reported, the
    // seventh dropped silently, one more after 100 ms.
    HapticLimiter touch;
    // A start without an end means the touch is still going on.
    touch.touch_start = 0;
    std::vector<A> got;
    // Six haptics within about 5 ms, from 1 to 1.005, so the burst has no time to recover between
    // them.
    for (int i = 0; i < 6; ++i) got.push_back(touch.admit(1 + i * 0.001, true));
    got.push_back(touch.admit(11, true));
    EXPECT_EQ(got, (std::vector<A>{A::allowed, A::allowed, A::allowed, A::allowed, A::allowed,
                                   A::report, A::dropped}));
    EXPECT_EQ(touch.admit(111, true), A::allowed);
    // Never touched: the first second passes, then nothing until ten
    // seconds after the series began.
    HapticLimiter series;
    EXPECT_EQ(series.admit(0, true), A::allowed);
    EXPECT_EQ(series.admit(900, true), A::allowed);
    EXPECT_EQ(series.admit(1500, true), A::report);
    // Still refused 1 ms before the ten seconds since 0 are over; at 10000 a new series begins.
    EXPECT_EQ(series.admit(9999, true), A::report);
    EXPECT_EQ(series.admit(10000, true), A::allowed);
    // A touch that ends after the series began restarts it.
    series.touch_end = 10500;
    // Without the touch end at 10500 this would be 6 s into the series begun at 10000, and
    // refused. It begins a new series instead, so 17500 is 1.5 s in and past the first second.
    EXPECT_EQ(series.admit(16000, true), A::allowed);
    EXPECT_EQ(series.admit(17500, true), A::report);
    // Hidden: every haptic is dropped, reported once a second.
    HapticLimiter hidden;
    EXPECT_EQ(hidden.admit(0, false), A::report);
    EXPECT_EQ(hidden.admit(500, false), A::dropped);
    EXPECT_EQ(hidden.admit(1000, false), A::report);
    // A touch without an end counts for 30 s; at 31 s it is 1 s after its end.
    HapticLimiter stuck;
    stuck.touch_start = 0;
    EXPECT_EQ(stuck.admit(29000, true), A::allowed);
    EXPECT_EQ(stuck.admit(31000, true), A::allowed);
    // The limiter filled in the end itself, as start plus 30000.
    EXPECT_EQ(stuck.touch_end, 30000);
}

TEST(EngineBridge, HapticsOverTheLimitAreReported) {
    Widget w;
    w.handle->post_time_mark(0);
    std::string calls;
    // Seven haptics in one event while the clock stands still: five reach the client, the sixth is
    // reported and the seventh is dropped without a line, which is why the list below has one
    // entry.
    for (int i = 0; i < 7; ++i)
        calls += (i ? "\n" : "") + std::string(R"(["haptic",["selection"]])");
    w.run(calls);
    EXPECT_EQ(w.host->with("call haptic").size(), 5u);
    EXPECT_EQ(
        w.host->with("diag haptic-limit"),
        std::vector<std::string>{"diag haptic-limit haptics over 5 per burst or 10 per "
                                 "second, or outside a touch after a 1 s series, are dropped"});
    w.handle->post_visibility(false);
    // Gets past the one-second gap between reports, so the hidden haptic is reported and not
    // dropped silently.
    w.clocks.steady = w.clocks.steady + 2;
    w.run(R"(["haptic",["selection"]])");
    EXPECT_EQ(w.host->with("diag haptic-limit").back(),
              "diag haptic-limit haptics of a hidden widget are dropped");
}

}  // namespace
}  // namespace sandbox::engine
