// Hostile widgets through the built helper program. Each page runs in a
// helper of its own beside a well-behaved widget that answers taps: the
// hostile one must end with the stop reason its budget gives (or run on
// when it only looks hostile), within a bound that a loaded machine keeps,
// while the other one goes on answering; the helper's peak memory stays
// within the widgets' budgets plus a fixed overhead, and the session ends
// cleanly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "native_host/host/tests/helper_session.h"

namespace {

using namespace native_host::testing;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Generous bounds for a loaded machine: the budgets act in milliseconds.
constexpr milliseconds kStopBound{10000};
constexpr milliseconds kTapBound{5000};
// What the helper holds besides the widgets' heaps: code, the name tables,
// the thread stacks it touched, the frames in flight.
constexpr uint64_t kOverheadBytes = 96ull << 20;
constexpr uint64_t kDefaultHeapBytes = 8ull << 20;

// The well-behaved widget: every tap (an event) shows its count.
const std::string kTapper =
    "var taps = 0; MarvolenWidget.on('event', function () {"
    " document.getElementById('t').textContent = 'tap ' + (++taps); });";

std::string open_config(std::string_view more, double cpu_limit_ms = 500) {
    return sandbox::engine::testing::session_config(cpu_limit_ms, more);
}

// The texts a batch of `frame` shows.
std::vector<std::string> shown(const ClientFrame& frame) {
    return shown_answers({frame});
}

struct Helper {
    Session s;
    int next_tap = 0;
    int answered = 0;

    Helper() {
        hello_with_fixture(s);
        s.client.create(1);
        s.client.open(1, open_config(""), page(kTapper));
        wait_for(1, 84);
    }
    // Frames until one of `kind` on `runtime`, answering nothing.
    std::optional<ClientFrame> wait_for(uint32_t runtime, uint8_t kind) {
        while (auto f = s.client.next()) {
            note(*f);
            if (f->runtime == runtime && f->kind == kind) return f;
        }
        ADD_FAILURE() << "no frame of kind " << int(kind) << " on runtime " << runtime;
        return std::nullopt;
    }
    // Counts the tapper's answers.
    void note(const ClientFrame& f) {
        if (f.runtime != 1 || f.kind != 68) return;
        for (const std::string& t : shown(f))
            if (t.rfind("tap ", 0) == 0) ++answered;
    }
    void tap() {
        ++next_tap;
        s.client.send(FrameBytes(1, 4).text("{\"type\":\"click\"}"));
    }
    // One tap, answered within the bound.
    bool tap_answered() {
        int before = answered;
        tap();
        Clock::time_point until = Clock::now() + kTapBound;
        while (Clock::now() < until) {
            auto f = s.client.next(milliseconds(100));
            if (f) note(*f);
            if (answered > before) return true;
        }
        return false;
    }
    void end() {
        s.client.close(1);
        s.client.close(2);
        s.client.finish_sending();
        Clock::time_point start = Clock::now();
        while (s.client.next()) {
        }
        EXPECT_TRUE(s.client.ended()) << "the helper did not close its end";
        auto exit = s.helper.wait();
        ASSERT_TRUE(exit) << "the helper did not exit";
        EXPECT_LT(Clock::now() - start, kStopBound) << "the helper took long to end";
        EXPECT_EQ(exit->code, 0);
        EXPECT_EQ(exit->error_output, "");
    }
};

struct Outcome {
    std::optional<std::string> stop;       // the reason of kind 86
    std::vector<std::string> logs;         // kind 75: level, a blank, message
    std::vector<std::string> diagnostics;  // kind 76: kind only
    std::vector<std::string> shown;        // the texts its batches showed
    milliseconds took{0};
};

struct HostileCase {
    std::string what;
    std::string page;
    std::string config{};      // spliced into the session configuration
    bool tap = false;          // the hostile code runs in its tap handler
    std::string stop{};        // the expected stop reason; empty: it runs on
    std::string shows{};       // what it shows when it runs on
    std::string log{};         // a log it must send (level, a blank, message)
    std::string diagnostic{};  // a diagnostic kind it must send
    uint64_t heap_bytes = kDefaultHeapBytes;
    double cpu_limit_ms = 500;
    milliseconds bound = kStopBound;  // for its stop, or for what it shows
};

// Runs the hostile widget as runtime 2 until it stops or shows its text,
// tapping the tapper all along.
Outcome run_hostile(Helper& h, const HostileCase& c) {
    Outcome out;
    h.s.client.create(2);
    h.s.client.open(2, open_config(c.config, c.cpu_limit_ms), c.page);
    Clock::time_point start = Clock::now();
    bool loaded = false;
    Clock::time_point next_tap = start;
    for (;;) {
        if (Clock::now() - start > c.bound) break;
        if (Clock::now() >= next_tap) {
            h.tap();
            next_tap = Clock::now() + milliseconds(200);
        }
        auto f = h.s.client.next(milliseconds(50));
        if (!f) {
            if (h.s.client.ended(milliseconds(0))) break;
            continue;
        }
        h.note(*f);
        if (f->runtime != 2) continue;
        std::printf("helper -> client: %s\n", helper::testing::describe(*f).c_str());
        if (f->kind == 75) out.logs.push_back(f->texts.at(0) + " " + f->texts.at(1));
        if (f->kind == 76) out.diagnostics.push_back(f->texts.at(0));
        if (f->kind == 68)
            for (const std::string& t : shown(*f)) out.shown.push_back(t);
        if (f->kind == 84 && !loaded) {
            loaded = true;
            if (c.tap) {
                h.s.client.send(FrameBytes(2, 4).text("{\"type\":\"click\"}"));
                start = Clock::now();
            }
        }
        if (f->kind == 86) {
            out.stop = f->texts.at(0);
            break;
        }
        if (!c.shows.empty() && !out.shown.empty() && out.shown.back() == c.shows) break;
        if (c.stop.empty() && c.shows.empty() && loaded) break;
    }
    out.took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    return out;
}

// The pages: each budget with the code that meets it, and the pages that
// look hostile but stay within every budget.
std::vector<HostileCase> hostile_cases() {
    std::string nested;
    for (int i = 0; i < 5000; ++i) nested += "<div id=\"n" + std::to_string(i) + "\">";
    nested += "deep";
    for (int i = 0; i < 5000; ++i) nested += "</div>";
    std::string garbage;
    uint32_t x = 2463534242u;
    for (int i = 0; i < 200000; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        garbage.push_back(char(x & 0xFF));
    }
    const std::string cpu = "CPU limit exceeded: more than 500 ms of continuous execution ";
    const std::string memory = "Memory limit exceeded (8 MB)";
    return {
        {.what = "an endless loop at load",
         .page = page("for (;;) {}"),
         .stop = cpu + "(inline-script-1.js)"},
        {.what = "an endless loop in a tap handler",
         .page = page("MarvolenWidget.on('event', function () { for (;;) {} });"),
         .tap = true,
         .stop = cpu + "(event)"},
        {.what = "memory growth",
         .page = page("var a = []; for (;;) a.push({n: a.length});"),
         .stop = memory},
        {.what = "string doubling", .page = page("var s = 'x'; for (;;) s += s;"), .stop = memory},
        {.what = "catastrophic backtracking",
         .page = page("/^(a+)+$/.test('a'.repeat(40) + 'b');"),
         .stop = cpu + "(inline-script-1.js)"},
        {.what = "100,000 timers",
         .page = page("for (var i = 0; i < 100000; i++) setTimeout(function () {}, 100000);"),
         .stop = memory,
         .diagnostic = "timer-limit-enforced",
         // The memory limit, not the time limit, must end it on a slow build too.
         .cpu_limit_ms = 5000},
        {.what = "unbounded recursion",
         .page = page("function f() { f(); } try { f(); } finally { "
                      "document.getElementById('t').textContent = 'deep'; }"),
         .shows = "deep",
         .log = "error Uncaught RangeError: Maximum call stack size exceeded"},
        {.what = "5,000 nested elements",
         .page = nested + "<p id=\"t\"></p><script>document.getElementById('t').textContent = "
                          "'nested';</script>",
         .config = R"(,"memoryLimitBytes":67108864)",
         .shows = "nested",
         .heap_bytes = 64ull << 20,
         .cpu_limit_ms = 5000},
        {.what = "garbage bytes as a page", .page = garbage},
        {.what = "a page of 10 MB of plain text",
         .page = "<p id=\"t\"></p>" + std::string(10u << 20, 'x'),
         .stop = memory},
        {.what = "a page of 1 MB of plain text",
         .page = page("document.getElementById('t').textContent = 'read';") +
                 std::string(1u << 20, 'x'),
         .shows = "read"},
        {.what = "a setter called 200,000 times",
         .page =
             page("var o = {set t(x) {}}; for (var i = 0; i < 200000; i++) { o.t = 'item ' + i; }"
                  "document.getElementById('t').textContent = 'done';"),
         .shows = "done",
         // 200,000 setter calls take most of 500 ms on a 32-bit build.
         .cpu_limit_ms = 5000},
        {.what = "100,000 elements made in a loop",
         .page = page("for (var i = 0; i < 100000; i++) document.createElement('div');"
                      "document.getElementById('t').textContent = 'made';"),
         .config = R"(,"memoryLimitBytes":268435456)",
         .shows = "made",
         .heap_bytes = 256ull << 20,
         .cpu_limit_ms = 30000,
         // About 13 s alone on a loaded machine; the bound only guards a hang.
         .bound = milliseconds(120000)},
        {.what = "a chain of 10,000 awaits",
         .page = page("(async function () { for (var i = 0; i < 10000; i++) await 0;"
                      " document.getElementById('t').textContent = 'after 10000 awaits'; })();"),
         .shows = "after 10000 awaits"},
        // Batches are priced against the main-thread budget, which defers
        // the timer messages past it: the client is throttled, not flooded.
        {.what = "a timer that floods the client with batches",
         .page = page("var n = 0; function tick() { n++;"
                      " document.getElementById('t').textContent = n < 2000 ? 'n' + n : 'flooded';"
                      " if (n < 2000) setTimeout(tick, 0); } tick();"),
         .shows = "flooded"},
        {.what = "promise jobs that never end",
         .page = page("function f() { Promise.resolve().then(f); } f();"),
         .stop = cpu + "(promise job)"},
    };
}

class HostileWidget : public ::testing::TestWithParam<size_t> {};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST_P(HostileWidget, MeetsItsBudgetWhileTheWidgetBesideItAnswers) {
    // Which limit a hostile page meets first, and the helper's peak memory,
    // are the figures of an ordinary build: a sanitizer's slowdown and its
    // own memory stand between them and the budgets.
    if (kSanitized) GTEST_SKIP() << "the budgets are measured on a build without sanitizers";
    const HostileCase c = hostile_cases().at(GetParam());
    SCOPED_TRACE(c.what);
    Helper h;
    ASSERT_TRUE(h.tap_answered()) << "the well-behaved widget did not answer before";
    Outcome out = run_hostile(h, c);
    std::printf("%s: stop \"%s\" after %lld ms; %d of %d taps answered\n", c.what.c_str(),
                out.stop.value_or("none").c_str(), (long long)out.took.count(), h.answered,
                h.next_tap);
    if (c.stop.empty()) {
        EXPECT_EQ(out.stop, std::nullopt);
    } else {
        EXPECT_EQ(out.stop, c.stop);
    }
    EXPECT_LT(out.took, c.bound);
    if (!c.shows.empty()) {
        ASSERT_FALSE(out.shown.empty()) << "it showed nothing";
        EXPECT_EQ(out.shown.back(), c.shows);
    }
    if (!c.log.empty()) {
        EXPECT_NE(std::find(out.logs.begin(), out.logs.end(), c.log), out.logs.end()) << c.log;
    }
    if (!c.diagnostic.empty()) {
        EXPECT_NE(std::find(out.diagnostics.begin(), out.diagnostics.end(), c.diagnostic),
                  out.diagnostics.end())
            << c.diagnostic;
    }
    EXPECT_TRUE(h.tap_answered()) << "the well-behaved widget stopped answering";
    uint64_t peak = helper::testing::process_status_bytes(h.s.helper.pid(), "VmHWM");
    std::printf("%s: peak %llu kB\n", c.what.c_str(), (unsigned long long)(peak >> 10));
    EXPECT_LE(peak, kDefaultHeapBytes + c.heap_bytes + kOverheadBytes);
    h.end();
}

INSTANTIATE_TEST_SUITE_P(Pages, HostileWidget, ::testing::Range(size_t(0), hostile_cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             const std::string what = hostile_cases().at(info.param).what;
                             std::string name;
                             for (char ch : what)
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             return name;
                         });

// A close ends a widget whose script never returns at once, not at its CPU
// limit: the runtime's script thread is gone within the bound, and so is
// the helper after the end of the stream.
TEST(HostileWidgetClose, ACloseEndsAScriptThatNeverReturns) {
    for (bool end_of_stream : {false, true}) {
        SCOPED_TRACE(end_of_stream ? "the end of the stream" : "a close of the runtime");
        Helper h;
        h.s.client.create(2);
        h.s.client.open(2, sandbox::engine::testing::session_config(60000), page("for (;;) {}"));
        // Its boot diagnostic comes before its scripts.
        std::optional<ClientFrame> boot = h.wait_for(2, 76);
        ASSERT_TRUE(boot);
        const int64_t pid = h.s.helper.pid();
        ASSERT_EQ(threads_named(pid, "widget.sandbox"), 2);
        Clock::time_point start = Clock::now();
        if (!end_of_stream) {
            h.s.client.close(2);
            while (threads_named(pid, "widget.sandbox") != 1 && Clock::now() - start < kStopBound)
                ::usleep(2000);
            milliseconds took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
            std::printf("the closed runtime's thread ended after %lld ms\n",
                        (long long)took.count());
            EXPECT_LT(took, milliseconds(2000)) << "the closed widget ran on";
            EXPECT_TRUE(h.tap_answered());
            h.end();
            continue;
        }
        h.s.client.close(1);
        h.s.client.finish_sending();
        while (h.s.client.next()) {
        }
        EXPECT_TRUE(h.s.client.ended());
        auto exit = h.s.helper.wait();
        milliseconds took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
        std::printf("the helper exited %lld ms after the end of the stream\n",
                    (long long)took.count());
        ASSERT_TRUE(exit);
        EXPECT_EQ(exit->code, 0);
        EXPECT_LT(took, milliseconds(2000)) << "the looping widget kept the helper up";
    }
}

}  // namespace
