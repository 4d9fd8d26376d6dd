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

TEST(HelperProgram, ServesTheReferenceClientAndExitsCleanly) {
    Session s;
    s.say("hello (stream version 1, build 7005003, sandbox bundle, validator stamp)");
    s.client.hello();
    auto answer = s.expect(64);
    ASSERT_TRUE(answer) << "no answer to the hello";

    s.say("create runtime 1");
    s.client.create(1);
    s.say("open runtime 1 with its session configuration");
    s.client.open(1);
    auto failed = s.expect(86);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->runtime, 1u);
    ASSERT_EQ(failed->texts.size(), 1u);
    EXPECT_EQ(failed->texts[0], "the widget engine could not start: no widget engine is built into this helper");

    for (int i = 0; i < 3; ++i) {
        s.say("message to runtime 1: ping " + std::to_string(i));
        s.client.message(1, "ping " + std::to_string(i));
    }
    s.say("close runtime 1");
    s.client.close(1);
    s.say("end of stream");
    s.client.finish_sending();

    ASSERT_TRUE(s.client.ended()) << "the helper did not close its end";
    while (auto f = s.client.next(std::chrono::milliseconds(0))) std::printf("helper -> client: %s\n", helper::testing::describe(*f).c_str());
    auto exit = s.helper.wait();
    ASSERT_TRUE(exit) << "the helper did not exit";
    std::printf("helper exited with %d, standard error: \"%s\"\n", exit->code, exit->error_output.c_str());
    EXPECT_EQ(exit->code, 0);
    EXPECT_EQ(exit->error_output, "");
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
