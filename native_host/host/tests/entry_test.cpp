// The process entry: the printed outcome and the lock-down callback.
#include "native_host/host/entry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <stdexcept>
#include <string>

#include "helper/testing/test_client.h"

namespace {

// Keeps the test client from serving the helper's end itself, so that HostedSession can take that
// end over.
helper::testing::TestClient::Options external() {
    helper::testing::TestClient::Options o;
    o.serve_in_process = false;
    return o;
}

using namespace Platform::WidgetHelper;
using helper::testing::TestClient;

// Captures what report_outcome writes by way of a temporary file, and hands its return value back
// through code. The rewind is needed between writing and reading the same FILE.
std::string printed(std::string_view outcome, int* code) {
    std::FILE* f = std::tmpfile();
    *code = report_outcome(outcome, f);
    std::rewind(f);
    std::string out;
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

// The limit applies to the outcome text, not to the prefix or newline. L at index 4095 is the last
// byte kept and X at index 4096 the first one dropped, so the whole line is 15 + 4096 + 1 = 4112
// bytes.
TEST(ReportOutcome, PrintsOneLineOfAtMost4096Bytes) {
    int code = -1;
    EXPECT_EQ(printed("", &code), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(printed("unexpected arguments", &code), "Widget helper: unexpected arguments\n");
    EXPECT_EQ(code, 1);
    std::string long_text(5000, 'e');
    long_text[4095] = 'L';
    long_text[4096] = 'X';
    EXPECT_EQ(printed(long_text, &code), "Widget helper: " + long_text.substr(0, 4096) + "\n");
    EXPECT_EQ(code, 1);
}

// Zero and two arguments are both refused by count; "12a" has the right count but is not wholly a
// number, so it fails at adoption.
TEST(RunOutcome, ArgumentCountAndAdoption) {
    LockdownProcedure none = [] { return std::string(); };
    EXPECT_EQ(run_outcome({}, none), "unexpected arguments");
    EXPECT_EQ(run_outcome({"3", "4"}, none), "unexpected arguments");
    EXPECT_EQ(run_outcome({"12a"}, none), "the channel could not be adopted");
}

// The helper's end of a reference client served here, through the host
// layer's own stream and callback.
struct HostedSession {
    // Member order matters. The stream is built from the client's other end, and outcome, declared
    // last, is destroyed first: a future from std::async waits for its task, which still uses the
    // stream and the lockdown.
    TestClient client{external()};
    std::unique_ptr<WinStream> stream = adopt_channel(std::to_string(client.take_helper_end()));
    LockdownProcedure lockdown;
    std::future<std::string> outcome;
    explicit HostedSession(LockdownProcedure procedure) : lockdown(std::move(procedure)) {
        outcome = std::async(std::launch::async,
                             [this] { return serve_with_host(*stream, version_text, &lockdown); });
    }
};

// A returned text reaches the outcome as it is, while an exception and an empty std::function both
// give the same general text.
TEST(ServeWithHost, LockdownFailureTextRefusesTheSession) {
    struct Case {
        const char* what;
        LockdownProcedure procedure;
        std::string text;
    };
    const Case cases[] = {
        {"a failing check",
         [] {
             return std::string("the widget helper is not sandboxed: the process is not in a job");
         },
         "the widget helper is not sandboxed: the process is not in a job"},
        {"a throwing procedure", []() -> std::string { throw std::runtime_error("boom"); },
         "the engine process could not lock itself down"},
        {"no procedure", LockdownProcedure{}, "the engine process could not lock itself down"},
    };
    for (const Case& c : cases) {
        HostedSession s(c.procedure);
        ASSERT_NE(s.stream, nullptr);
        s.client.hello();
        // The bounded wait comes first because get() alone would block for as long as the session
        // runs.
        ASSERT_EQ(s.outcome.wait_for(std::chrono::seconds(5)), std::future_status::ready) << c.what;
        EXPECT_NE(s.outcome.get().find(c.text), std::string::npos) << c.what;
    }
}

// A successful lock-down must run exactly once and leave no text behind. The counter is declared
// before the session, so it outlives the task that increments it.
TEST(ServeWithHost, CleanSessionHasAnEmptyOutcome) {
    int calls = 0;
    HostedSession s([&] {
        ++calls;
        return std::string();
    });
    ASSERT_NE(s.stream, nullptr);
    s.client.hello();
    // Waiting for the answer to the hello before ending the stream makes this a session that was
    // accepted, not one cut off early.
    ASSERT_TRUE(s.client.next_of(64));
    s.client.finish_sending();
    ASSERT_EQ(s.outcome.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(s.outcome.get(), "");
    // Read after get(), which orders the serving thread's increment before this check.
    EXPECT_EQ(calls, 1);
}

}  // namespace
