// The built helper program, started as the desktop client starts it: one end
// of a socketpair as its one argument, the reference client on the other.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "helper/testing/helper_process.h"
#include "helper/testing/test_client.h"
#include "sandbox/engine/tests/serve_rig.h"

namespace {

helper::testing::TestClient::Options external() {
    helper::testing::TestClient::Options o;
    o.serve_in_process = false;
    return o;
}

using helper::testing::ClientFrame;
using helper::testing::FrameBytes;
using helper::testing::TestClient;

using helper::testing::HelperProcess;

HelperProcess launch(std::vector<std::string> arguments, int keep_fd = -1,
                     HelperProcess::Confinement confinement = {}) {
    return HelperProcess(MW_HELPER_PROGRAM, std::move(arguments), keep_fd, confinement);
}

// A client with the helper program on the other end.
struct Session {
    TestClient client{external()};
    int helper_end = client.take_helper_end();
    HelperProcess helper;
    explicit Session(HelperProcess::Confinement confinement = {true, true})
        : helper(MW_HELPER_PROGRAM, {std::to_string(helper_end)}, helper_end, confinement) {
        ::close(helper_end);
    }

    void say(const std::string& what) { std::printf("client -> helper: %s\n", what.c_str()); }
    std::optional<ClientFrame> expect(uint8_t kind) {
        for (;;) {
            auto f = client.next();
            if (!f) return std::nullopt;
            std::printf("helper -> client: %s\n", helper::testing::describe(*f).c_str());
            if (f->kind == kind) return f;
        }
    }
};

using sandbox::engine::testing::fixture_bundle;
using sandbox::engine::testing::kStamp;
using sandbox::engine::testing::page;
const std::string kConfig = sandbox::engine::testing::session_config(1000);

void hello_with_fixture(Session& s) {
    std::string bundle = fixture_bundle();
    ASSERT_FALSE(bundle.empty()) << "the fixture bundle is missing";
    s.say("hello (stream version 1, build 7005003, the fixture sandbox bundle, validator stamp)");
    s.client.hello(1, helper::testing::kBuild, bundle, kStamp, "");
    ASSERT_TRUE(s.expect(64)) << "no answer to the hello";
}

void open_widget(Session& s, uint32_t runtime, const std::string& script) {
    s.say("create and open runtime " + std::to_string(runtime) + ": " + script);
    s.client.create(runtime);
    s.client.open(runtime, kConfig, page(script));
}

// Every frame of `runtime` until one of `kind`, printed.
std::vector<ClientFrame> until(Session& s, uint32_t runtime, uint8_t kind) {
    std::vector<ClientFrame> out;
    while (auto f = s.client.next()) {
        std::printf("helper -> client: %s\n", helper::testing::describe(*f).c_str());
        if (f->runtime != runtime) continue;
        out.push_back(*f);
        if (f->kind == kind) return out;
    }
    ADD_FAILURE() << "no frame of kind " << int(kind) << " on runtime " << runtime;
    return out;
}

void end_cleanly(Session& s) {
    s.say("end of stream");
    s.client.finish_sending();
    // What the runtimes still sent (usage figures, their ends) comes first.
    while (auto f = s.client.next()) std::printf("helper -> client: %s\n", helper::testing::describe(*f).c_str());
    ASSERT_TRUE(s.client.ended()) << "the helper did not close its end";
    auto exit = s.helper.wait();
    ASSERT_TRUE(exit) << "the helper did not exit";
    std::printf("helper exited with %d, standard error: \"%s\"\n", exit->code, exit->error_output.c_str());
    EXPECT_EQ(exit->code, 0);
    EXPECT_EQ(exit->error_output, "");
}

TEST(HelperProgram, RunsAWidgetWhoseScriptSetsTextAndExitsCleanly) {
    Session s;
    hello_with_fixture(s);
    open_widget(s, 1, "document.getElementById('t').textContent = 'Hello';");
    std::vector<std::string> batches;
    for (const ClientFrame& f : until(s, 1, 84))
        if (f.kind == 68) batches.push_back(f.texts.at(0));
    EXPECT_EQ(batches, (std::vector<std::string>{
                           R"([{"op":"el","id":2,"tag":"p","attrs":[["id","t"]]},{"op":"ins","id":2,"parent":1}])",
                           R"([{"op":"text","id":3,"data":"Hello"},{"op":"ins","id":3,"parent":2}])"}));
    s.say("close runtime 1");
    s.client.close(1);
    end_cleanly(s);
}

TEST(HelperProgram, ABundleWithAnotherStampIsRefusedWithItsText) {
    Session s;
    std::string other = fixture_bundle();
    ASSERT_FALSE(other.empty());
    other.replace(0, other.find('\n'), "/* widget-sandbox version=0.7.0 protocol=2 profile=1 sdk=1 */");
    s.client.hello(1, helper::testing::kBuild, other, kStamp, "");
    ASSERT_TRUE(s.expect(64));
    open_widget(s, 1, "document.getElementById('t').textContent = 'Hello';");
    std::vector<std::string> diagnostics;
    std::vector<ClientFrame> frames = until(s, 1, 86);
    for (const ClientFrame& f : frames)
        if (f.kind == 76) diagnostics.push_back(f.texts.at(0) + ": " + f.texts.at(1));
    EXPECT_EQ(diagnostics,
              std::vector<std::string>{
                  "bundle-mismatch: sandbox-bundle.js is widget-sandbox 0.7.0 (protocol 2, profile "
                  "1, sdk 1), this glue is widget-sandbox 0.6.5 (protocol 1, profile 1, sdk 1): the "
                  "bundles and the glue must come from one release (rebuild the bundles with pnpm "
                  "build:desktop)"});
    EXPECT_EQ(frames.back().texts.at(0), "sandbox bundle failed to load");
    end_cleanly(s);
}

TEST(HelperProgram, AScriptErrorIsReportedAndAnEndlessLoopStoppedWhileAnotherWidgetAnswers) {
    Session s;
    hello_with_fixture(s);
    open_widget(s, 1, "throw new Error('bad');");
    std::optional<ClientFrame> log;
    for (const ClientFrame& f : until(s, 1, 84))
        if (f.kind == 75) log = f;
    ASSERT_TRUE(log) << "the script error was not reported";
    EXPECT_EQ(log->texts, (std::vector<std::string>{"error", "Uncaught Error: bad"}));

    open_widget(s, 2, "MarvolenWidget.on('event', function () { for (;;) {} });");
    until(s, 2, 84);
    s.say("event to runtime 2, whose handler never returns; a query to runtime 1");
    s.client.send(FrameBytes(2, 4).text("{\"type\":\"click\"}"));
    s.client.send(FrameBytes(1, 18).integer(7).text("6*7"));
    std::optional<ClientFrame> answer, stopped;
    while (auto f = s.client.next()) {
        std::printf("helper -> client: %s\n", helper::testing::describe(*f).c_str());
        if (f->kind == 87 && f->runtime == 1 && !answer) {
            answer = *f;
            EXPECT_FALSE(stopped) << "runtime 1 answered only after runtime 2 stopped";
        }
        if (f->kind == 86 && f->runtime == 2) stopped = *f;
        if (answer && stopped) break;
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->texts.at(0), "42");
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->texts.at(0), "CPU limit exceeded: more than 1000 ms of continuous execution (event)");
    s.client.close(1);
    s.client.close(2);
    end_cleanly(s);
}

TEST(HelperProgram, ClientClosingBetweenFramesEndsQuietly) {
    Session s;
    s.client.hello();
    ASSERT_TRUE(s.client.next_of(64));
    s.client.create(1);
    s.client.finish_sending();
    auto exit = s.helper.wait();
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 0);
    EXPECT_EQ(exit->error_output, "");
}

TEST(HelperProgram, RefusedHelloIsPrintedAndExitsWithOne) {
    Session s;
    s.client.hello(1, "7005004");
    auto exit = s.helper.wait();
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 1);
    EXPECT_TRUE(exit->error_output.starts_with("Widget helper: ")) << exit->error_output;
    EXPECT_NE(exit->error_output.find("7005004"), std::string::npos) << exit->error_output;
    EXPECT_TRUE(exit->error_output.ends_with("\n"));
}

TEST(HelperProgram, UnconfinedProcessRefusesTheSession) {
    struct Case {
        HelperProcess::Confinement confinement;
        std::string error;
    };
    const Case cases[] = {
        {{true, false}, "the job's limits are 0x408 for 1 processes"},
        {{false, true}, "the mitigation policy 13 reads 0x0"},
    };
    for (const Case& c : cases) {
        Session s(c.confinement);
        s.client.hello();
        auto exit = s.helper.wait();
        ASSERT_TRUE(exit) << c.error;
        EXPECT_EQ(exit->code, 1);
        EXPECT_EQ(exit->error_output, "Widget helper: the widget helper is not sandboxed: " + c.error + "\n");
    }
}

TEST(HelperProgram, WrongArgumentsAreRefused) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const Case cases[] = {
        {{}, "Widget helper: unexpected arguments\n"},
        {{"5", "6"}, "Widget helper: unexpected arguments\n"},
        {{"0"}, "Widget helper: the channel could not be adopted\n"},
        {{"01"}, "Widget helper: the channel could not be adopted\n"},
        {{"12a"}, "Widget helper: the channel could not be adopted\n"},
        {{"-5"}, "Widget helper: the channel could not be adopted\n"},
        {{"4294967296"}, "Widget helper: the channel could not be adopted\n"},
        {{""}, "Widget helper: the channel could not be adopted\n"},
    };
    for (const Case& c : cases) {
        std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
        HelperProcess helper = launch(c.arguments);
        auto exit = helper.wait();
        ASSERT_TRUE(exit) << shown;
        EXPECT_EQ(exit->code, 1) << shown;
        EXPECT_EQ(exit->error_output, c.error) << shown;
    }
}

TEST(HelperProgram, DescriptorThatIsNotAStreamSocketIsRefused) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    HelperProcess helper = launch({std::to_string(fds[0])}, fds[0]);
    ::close(fds[0]);
    auto exit = helper.wait();
    ::close(fds[1]);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 1);
    EXPECT_EQ(exit->error_output, "Widget helper: the channel could not be adopted\n");
}

}  // namespace
