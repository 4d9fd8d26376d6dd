#pragma once
// The built helper program started as the desktop client starts it (one end
// of the pipe as its one argument) with the reference client on the
// other end, and what its tests share: the hello with the fixture bundle,
// widgets opened around one inline script, the frames of one runtime and
// the clean end of a session.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <dirent.h>
#endif

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "helper/testing/helper_process.h"
#include "helper/testing/pipe_pair.h"
#include "helper/testing/test_client.h"
#include "sandbox/engine/tests/serve_rig.h"
#include "sandbox/json/json.h"

namespace native_host::testing {

using helper::testing::ClientFrame;
using helper::testing::FrameBytes;
using helper::testing::HelperProcess;
using helper::testing::TestClient;
using sandbox::engine::testing::fixture_bundle;
using sandbox::engine::testing::kStamp;
using sandbox::engine::testing::page;

inline helper::testing::TestClient::Options external() {
    helper::testing::TestClient::Options o;
    o.serve_in_process = false;
    return o;
}

inline HelperProcess launch(std::vector<std::string> arguments,
                            helper::testing::PipeEnd keep_fd = -1,
                            HelperProcess::Confinement confinement = {}) {
    return HelperProcess(MW_HELPER_PROGRAM, std::move(arguments), keep_fd, confinement);
}

// A client with the helper program on the other end.
struct Session {
    TestClient client{external()};
    helper::testing::PipeEnd helper_end = client.take_helper_end();
    HelperProcess helper;
    explicit Session(HelperProcess::Confinement confinement = {true, true},
                     std::string program = MW_HELPER_PROGRAM)
        : helper(std::move(program), {std::to_string(helper_end)}, helper_end, confinement) {
        helper::testing::pipe_close(helper_end);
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

inline const std::string kConfig = sandbox::engine::testing::session_config(1000);

inline void hello_with_fixture(Session& s) {
    std::string bundle = fixture_bundle();
    ASSERT_FALSE(bundle.empty()) << "the fixture bundle is missing";
    s.say("hello (stream version 1, build 7005003, the fixture sandbox bundle, validator stamp)");
    s.client.hello(1, helper::testing::kBuild, bundle, kStamp, "");
    ASSERT_TRUE(s.expect(64)) << "no answer to the hello";
}

inline void open_widget(Session& s, uint32_t runtime, const std::string& script) {
    s.say("create and open runtime " + std::to_string(runtime) + ": " + script);
    s.client.create(runtime);
    s.client.open(runtime, kConfig, page(script));
}

// Every frame of `runtime` until one of `kind`, printed.
inline std::vector<ClientFrame> until(Session& s, uint32_t runtime, uint8_t kind) {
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

#if defined(__linux__)
// How many of the helper's threads carry `name` (from /proc); -1 when the
// process is not there.
inline int threads_named(int64_t pid, std::string_view name) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = ::opendir(dir.c_str());
    if (!d) return -1;
    int count = 0;
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream comm(dir + "/" + e->d_name + "/comm");
        std::string text;
        std::getline(comm, text);
        if (text == name) ++count;
    }
    ::closedir(d);
    return count;
}
#endif

inline void end_cleanly(Session& s) {
    s.say("end of stream");
    s.client.finish_sending();
    // What the runtimes still sent (usage figures, their ends) comes first.
    while (auto f = s.client.next())
        std::printf("helper -> client: %s\n", helper::testing::describe(*f).c_str());
    ASSERT_TRUE(s.client.ended()) << "the helper did not close its end";
    auto exit = s.helper.wait();
    ASSERT_TRUE(exit) << "the helper did not exit";
    std::printf("helper exited with %d, standard error: \"%s\"\n", exit->code,
                exit->error_output.c_str());
    EXPECT_EQ(exit->code, 0);
    EXPECT_EQ(exit->error_output, "");
}

// The texts the widget's answer handler wrote into its element.
inline std::vector<std::string> shown_answers(const std::vector<ClientFrame>& frames) {
    std::vector<std::string> out;
    for (const ClientFrame& f : frames) {
        if (f.kind != 68) continue;
        auto ops = json::parse(f.texts.at(0));
        if (!ops || !ops->is_array()) continue;
        for (const json::JsonValue& op : ops->as_array())
            if (const json::JsonValue* data = op.get("data"); data && data->is_string())
                out.emplace_back(data->as_string());
    }
    return out;
}

// Platform input kind 1: a frame tick of the given id that runs the frame
// and asks for its content when the widget needs painting (mode 1).
inline std::string frame_tick(uint64_t frame_id) {
    std::string bytes = "\x01\x01";
    for (int i = 0; i < 8; ++i) bytes.push_back(char(frame_id >> (8 * i)));
    bytes.push_back(char(1));  // run
    bytes.push_back(char(1));  // mode
    return bytes;
}

}  // namespace native_host::testing
