#pragma once
// What the widget tests that talk to a helper share: the fixture bundles,
// the validator stamp, a session configuration, a page around one inline
// script, and a fixture that says hello, opens runtimes and reads their
// frames through the reference client.
#include "mw_paths.h"
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "helper/serve_loop/serve_loop.h"
#include "helper/testing/test_client.h"
#include "sandbox/json/json.h"

namespace sandbox::engine::testing {

inline const std::string kStamp = "/* widget-sandbox version=0.6.5 protocol=1 profile=1 sdk=1 */";

// A file of `sandbox/engine/tests/data/`; empty when it is missing.
inline std::string test_data(std::string_view name) {
    std::ifstream in(MW_SOURCE_DIR "/sandbox/engine/tests/data/" + std::string(name),
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
// The least of the client's sandbox bundle that runs a widget's inline
// scripts against a small document, and the fixture validator bundle.
inline std::string fixture_bundle() {
    return test_data("sandbox-bundle.js");
}
inline std::string fixture_validator_bundle() {
    return test_data("validator-bundle.js");
}

// A session configuration with the given CPU limit; `more` is spliced in
// before the closing brace (",\"key\":value" pairs).
inline std::string session_config(double cpu_limit_ms, std::string_view more = "") {
    return R"({"innerWidth":360,"innerHeight":640,"devicePixelRatio":2,"theme":"dark","cpuLimitMs":)" +
           json::write_number(cpu_limit_ms) + std::string(more) + "}";
}

// A page with one text element and one inline script.
inline std::string page(std::string_view script) {
    return "<p id=\"t\"></p><script>" + std::string(script) + "</script>";
}

// A test that serves the reference client in process. Subclasses install
// the engine factory in SetUp.
class ServeTest : public ::testing::Test {
  protected:
    using ClientFrame = helper::testing::ClientFrame;
    using TestClient = helper::testing::TestClient;

    void TearDown() override { helper::wire::set_engine_factory(nullptr); }

    // The hello with a sandbox bundle (the fixture one by default), and its answer.
    void hello(TestClient& client, std::string bundle_text = fixture_bundle()) {
        client.hello(1, helper::testing::kBuild, bundle_text, kStamp, "");
        auto ok = client.next();
        ASSERT_TRUE(ok);
        ASSERT_EQ(ok->kind, 64);
    }
    void open(TestClient& client, uint32_t runtime, std::string_view html,
              std::string_view cfg = session_config(500)) {
        client.create(runtime);
        client.open(runtime, cfg, html);
    }
    // Every frame of `runtime` until one of `kind` (included).
    std::vector<ClientFrame> until(TestClient& client, uint32_t runtime, uint8_t kind) {
        std::vector<ClientFrame> out;
        while (auto f = client.next()) {
            if (f->runtime != runtime) continue;
            out.push_back(*f);
            if (f->kind == kind) return out;
        }
        ADD_FAILURE() << "no frame of kind " << int(kind) << " on runtime " << runtime;
        return out;
    }
    // The operation batches among `frames`, in order.
    static std::vector<std::string> batches(const std::vector<ClientFrame>& frames) {
        std::vector<std::string> out;
        for (const ClientFrame& f : frames)
            if (f.kind == 68) out.push_back(f.texts.at(0));
        return out;
    }
    void finish(TestClient& client) {
        client.finish_sending();
        EXPECT_EQ(client.result(), "");
    }
};

}  // namespace sandbox::engine::testing
