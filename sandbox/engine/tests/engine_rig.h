/*
 * Puts an engine between test doubles, in two ways. Rig and Booted create the Engine directly, so
 * a test can reach its core and context, while start_engine goes through the process's factory and
 * hands back just a handle. In both, the fake bundle supplies the script context and logs the
 * calls into it, and the host records what comes out. The host is set before boot, so that what
 * the boot sends is recorded too.
 */
#pragma once
// An engine on the test's thread with the double of the script context, a
// recording EngineHost and clocks the test moves.
#include <memory>
#include <string>
#include <vector>

#include "fake_context.h"
#include "serve_rig.h"
#include "sandbox/engine/engine.h"
#include "sandbox/json/json.h"

namespace sandbox::engine::testing {

// Grants neither requests nor a wallet; tests add those. The literal must stay one that parse
// accepts, since the result is dereferenced at once.
inline helper::SessionConfig base_config() {
    auto c = helper::SessionConfig::parse(
        R"({"innerWidth":360,"innerHeight":640,"devicePixelRatio":2,"theme":"dark","cpuLimitMs":50})");
    return *c;
}

// The bundle text begins with the same stamp it is paired with, so the two match.
inline std::shared_ptr<helper::BundleStamps> good_stamps() {
    return std::make_shared<helper::BundleStamps>(
        helper::BundleStamps{kStamp + "\nbundle();", kStamp, ""});
}

struct Rig {
    ManualClocks clocks;
    std::shared_ptr<FakeBundle> bundle = std::make_shared<FakeBundle>();
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::shared_ptr<EngineCore> core = std::make_shared<EngineCore>();
    std::shared_ptr<Engine> engine;

    // Fills the core before creating the engine from it, and leaves boot() to the test.
    explicit Rig(helper::SessionConfig config = base_config(),
                 std::shared_ptr<helper::BundleStamps> stamps = good_stamps()) {
        core->config = normalise_config(std::move(config));
        core->stamps = std::move(stamps);
        core->platform = testing::make_platform(&clocks);
        core->set_host(host);
        engine =
            Engine::create(Engine::Setup{core, "<p id=t></p>", nullptr, bundle->factory(bundle)});
    }
    // The dispatched kinds in order.
    std::vector<std::string> dispatched() {
        // Cuts the word after "dispatch ": in "dispatch boot {}" the next space is at 13, so 4
        // characters are taken.
        std::vector<std::string> out;
        for (const std::string& c : bundle->calls())
            if (c.starts_with("dispatch ")) out.push_back(c.substr(9, c.find(' ', 9) - 9));
        return out;
    }
    std::string boot_payload() {
        for (const std::string& c : bundle->calls())
            if (c.starts_with("dispatch boot ")) return c.substr(14);
        return "";
    }
    json::JsonValue boot_config() {
        auto doc = json::parse(boot_payload());
        if (!doc || !doc->get("config")) return {};
        // Cloned because the parsed document ends with this function.
        return doc->get("config")->clone();
    }
};

// An engine started by the process's factory on its own thread, with the
// double of the context, booted; none when the factory failed.
inline std::shared_ptr<helper::EngineHandle> start_engine(
    const std::shared_ptr<FakeBundle>& bundle, const std::shared_ptr<RecordingHost>& host,
    helper::SessionConfig config, ManualClocks* clocks) {
    helper::EngineStart start;
    start.config = std::move(config);
    start.name = "<p id=t></p>";
    start.stamps = good_stamps();
    start.platform = make_platform(clocks);
    auto made = make_engine_factory(bundle->factory(bundle))(std::move(start));
    if (!made) return nullptr;
    std::shared_ptr<helper::EngineHandle> handle = std::move(*made);
    handle->set_host(host);
    handle->boot();
    return handle;
}

// A booted rig and its context's __host.
struct Booted : Rig {
    FakeContext* ctx = nullptr;
    explicit Booted(helper::SessionConfig config = base_config()) : Rig(std::move(config)) {
        // The context is read after boot. The pointer is borrowed from the engine, and the cast
        // holds because the fake bundle's factory made the context.
        engine->boot();
        ctx = static_cast<FakeContext*>(engine->context.get());
    }
    HostReturn call(std::string_view name, std::string_view payload) {
        return ctx->host(name, payload);
    }
    // The payloads dispatched with `kind`, in order.
    std::vector<std::string> dispatched(std::string_view kind) {
        std::vector<std::string> out;
        std::string prefix = "dispatch " + std::string(kind) + " ";
        for (const std::string& c : bundle->calls())
            if (c.starts_with(prefix)) out.push_back(c.substr(prefix.size()));
        return out;
    }
};

}  // namespace sandbox::engine::testing
