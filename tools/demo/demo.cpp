// helper_demo: starts the built MarvolenWidgetHelper as the desktop client
// does and drives one session with the reference client, printing
// every frame each way. Exits 0 when the session went as it should.
#include <cstdio>
#include <optional>
#include <string>

#include "helper/testing/helper_process.h"
#include "helper/testing/pipe_pair.h"
#include "helper/testing/test_client.h"
#include "tools/demo/widget_page.h"

namespace {

using helper::testing::ClientFrame;
using helper::testing::HelperProcess;
using helper::testing::TestClient;

constexpr uint32_t kRuntime = 1;
constexpr std::chrono::milliseconds kQuiet{500};

void client_says(const std::string& what) { std::printf("client -> helper  %s\n", what.c_str()); }

void helper_said(const ClientFrame& f) {
    std::printf("helper -> client  %s\n", helper::testing::describe(f).c_str());
}

void note(const std::string& what) { std::printf("                  %s\n", what.c_str()); }

// Prints frames until one of `kind` arrives; none after the time-out.
std::optional<ClientFrame> until(TestClient& client, uint8_t kind, uint8_t other = 0) {
    for (;;) {
        auto f = client.next();
        if (!f) return std::nullopt;
        helper_said(*f);
        if (f->kind == kind || (other != 0 && f->kind == other)) return f;
    }
}

std::string read_bundle() {
    std::string text;
    if (FILE* f = std::fopen(MW_DEMO_BUNDLE, "rb")) {
        char buf[4096];
        size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
        std::fclose(f);
    }
    return text;
}

// Opens the demonstration widget and prints what it does: it loads (kind
// 84) after its first operation batches (kind 68); two taps each give one
// more batch.
bool run_widget(TestClient& client) {
    std::string config = TestClient::default_config();
    client_says("runtime " + std::to_string(kRuntime) + ": open (kind 3): widget page " + demo::kWidgetPage +
                ", session configuration " + config);
    client.open(kRuntime, config, demo::kWidgetPage);
    auto answer = until(client, 84, 86);
    if (!answer) {
        note("no answer to the open");
        return false;
    }
    if (answer->kind == 86) {
        note("the widget did not start");
        return false;
    }
    for (int tap = 1; tap <= 2; ++tap) {
        client_says("runtime " + std::to_string(kRuntime) + ": event for the widget (kind 4): tap " +
                    std::to_string(tap) + " {\"type\":\"tap\"}");
        client.send(helper::testing::FrameBytes(kRuntime, 4).text("{\"type\":\"tap\"}"));
        if (!until(client, 68)) {
            note("the tap changed nothing");
            return false;
        }
    }
    while (auto f = client.next(kQuiet)) helper_said(*f);
    return true;
}

int run() {
    TestClient::Options options;
    options.serve_in_process = false;
    TestClient client(options);
    const helper::testing::PipeEnd helper_end = client.take_helper_end();

    std::printf("starting %s %lld\n", MW_HELPER_PROGRAM, static_cast<long long>(helper_end));
    note(helper::testing::kPipeKind);
    note("and is killed if this launcher dies, as the desktop client starts it");
    HelperProcess helper(MW_HELPER_PROGRAM, {std::to_string(helper_end)}, helper_end);
    helper::testing::pipe_close(helper_end);
    if (helper.pid() <= 0) {
        std::printf("the helper could not be started\n");
        return 1;
    }

    bool ok = true;
    std::string bundle = read_bundle();
    if (bundle.empty()) {
        std::printf("the sandbox bundle %s could not be read\n", MW_DEMO_BUNDLE);
        return 1;
    }
    // The validator's stamp is the one the sandbox bundle carries: both
    // come from one release.
    const std::string stamp = bundle.substr(0, bundle.find('\n'));
    client_says(std::string("hello (kind 1): stream version 1, build \"") + helper::testing::kBuild +
                "\", sandbox bundle (" + std::to_string(bundle.size()) + " bytes), validator stamp \"" +
                stamp + "\", renderer stamp \"\"");
    client.hello(1, helper::testing::kBuild, bundle, stamp, "");
    auto hello = until(client, 64, 65);
    if (!hello || hello->kind != 64) {
        note(hello ? "the hello was refused" : "no answer to the hello");
        ok = false;
    } else {
        client_says("runtime " + std::to_string(kRuntime) + ": create (kind 2)");
        client.create(kRuntime);
        ok = run_widget(client);
        client_says("runtime " + std::to_string(kRuntime) + ": close (kind 21)");
        client.close(kRuntime);
    }
    client_says("end of the stream (no more frames)");
    client.finish_sending();
    // What the runtime still sent (its usage figures, its end) comes first.
    while (auto f = client.next()) helper_said(*f);
    if (!client.ended()) {
        note("the helper did not close its end");
        ok = false;
    }

    auto exit = helper.wait();
    if (!exit) {
        std::printf("the helper did not exit\n");
        return 1;
    }
    std::printf("helper exited with code %d", exit->code);
    if (exit->error_output.empty())
        std::printf(", nothing on standard error\n");
    else
        std::printf(", standard error: %s", exit->error_output.c_str());
    return ok && exit->code == 0 ? 0 : 1;
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return run();
}
