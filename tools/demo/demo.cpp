// helper_demo: starts the built MarvolenWidgetHelper as the desktop client
// does on Linux and drives one session with the reference client, printing
// every frame each way. Exits 0 when the session went as it should.
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "helper/testing/helper_process.h"
#include "helper/testing/test_client.h"

namespace {

using helper::testing::ClientFrame;
using helper::testing::HelperProcess;
using helper::testing::TestClient;

constexpr uint32_t kRuntime = 1;
constexpr const char* kWidgetName = "demo";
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

// Opens the demonstration widget and prints what it does. The helper has no
// widget engine yet, so the open is answered "could not start" (kind 86).
// When widgets run, this opens a fixture widget instead: it loads (kind 84),
// and its operation batches (kind 68) and other frames are printed until the
// widget has been quiet for a while.
bool run_widget(TestClient& client) {
    std::string config = TestClient::default_config();
    client_says("open runtime " + std::to_string(kRuntime) + ": widget \"" + kWidgetName +
                "\", session configuration " + config);
    client.open(kRuntime, config, kWidgetName);
    auto answer = until(client, 86, 84);
    if (!answer) {
        note("no answer to the open");
        return false;
    }
    if (answer->kind == 86) return true;
    while (auto f = client.next(kQuiet)) helper_said(*f);
    return true;
}

int run() {
    TestClient::Options options;
    options.serve_in_process = false;
    TestClient client(options);
    int helper_end = client.take_helper_end();

    std::printf("starting %s %d\n", MW_HELPER_PROGRAM, helper_end);
    note("its one argument is its end of a socketpair; it cannot gain new privileges");
    note("and is killed if this launcher dies, as the desktop client starts it");
    HelperProcess helper(MW_HELPER_PROGRAM, {std::to_string(helper_end)}, helper_end);
    ::close(helper_end);
    if (helper.pid() <= 0) {
        std::printf("the helper could not be started\n");
        return 1;
    }

    bool ok = true;
    client_says(std::string("hello: stream version 1, build \"") + helper::testing::kBuild +
                "\", sandbox bundle, validator stamp \"v1\", no renderer stamp");
    client.hello();
    auto hello = until(client, 64, 65);
    if (!hello || hello->kind != 64) {
        note(hello ? "the hello was refused" : "no answer to the hello");
        ok = false;
    } else {
        client_says("create runtime " + std::to_string(kRuntime));
        client.create(kRuntime);
        ok = run_widget(client);
        client_says("close runtime " + std::to_string(kRuntime));
        client.close(kRuntime);
    }
    client_says("end of stream");
    client.finish_sending();
    if (!client.ended()) {
        note("the helper did not close its end");
        ok = false;
    }
    while (auto f = client.next(std::chrono::milliseconds(0))) helper_said(*f);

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
