#pragma once
// Starting a runtime's "widget.sandbox" thread: the session flags are
// normalised, a SandboxCore is made beside the thread, and the engine's
// context is built on the thread from what the spawn captured.
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "sandbox/engine_host/engine_host.h"
#include "sandbox/engine_host/widget_engine.h"
#include "sandbox/session_config/session_config.h"
#include "platform/system/sync.h"
#include "sandbox/js/js_thread.h"

namespace sandbox {

inline constexpr std::string_view kSandboxThreadName = "widget.sandbox";

// The runtime record beside a sandbox thread, shared by the thread, the
// engine and the engine's handle.
template <class Ctx>
struct SandboxCore {
    // The engine's EngineHost, replaced by set_host under the lock.
    platform::Lock host_lock;
    std::shared_ptr<helper::EngineHost> host;
    // The sandbox thread, filled once it has started.
    platform::Lock thread_lock;
    std::optional<std::pair<platform::ThreadId, typename js::JSThread<Ctx>::SharedRef>> thread;
    std::shared_ptr<const helper::BundleStamps> stamps;
    std::shared_ptr<helper_ffi::HostPlatform> platform;
    helper::SessionConfig config;  // with normalised flags
    // Raised once when the runtime closes; the engine's running script
    // polls it and stops at once.
    std::shared_ptr<std::atomic<bool>> closing = std::make_shared<std::atomic<bool>>(false);

    // Replaces the stored host; the old one is released after the lock.
    void set_host(std::shared_ptr<helper::EngineHost> next) {
        {
            platform::LockGuard guard(host_lock);
            std::swap(host, next);
        }
    }
    std::shared_ptr<helper::EngineHost> current_host() {
        platform::LockGuard guard(host_lock);
        return host;
    }
};

// The configuration's flags as the engine sees them: a preview may not
// copy, query or pay; without queries there is no wallet either.
inline helper::SessionConfig normalise_config(helper::SessionConfig config) {
    js::SessionFlags flags{config.context.preview, config.context.is_copy, config.context.can_query,
                           config.context.background_query, config.context.wallet};
    flags = js::normalise_session_flags(flags);
    config.context.is_copy = flags.is_copy;
    config.context.can_query = flags.can_query;
    config.context.background_query = flags.background_query;
    config.context.wallet = flags.wallet;
    return config;
}

template <class Ctx>
struct SandboxThread {
    js::JSThread<Ctx> thread;
    std::shared_ptr<SandboxCore<Ctx>> core;
};

// Starts "widget.sandbox". `build(core, name, requests, own thread id)`
// makes the context on the thread. Answers the thread and its core, or
// "JSThread widget.sandbox: " and the system's text.
template <class Ctx, class Build>
std::expected<SandboxThread<Ctx>, std::string> spawn_sandbox(helper::EngineStart start,
                                                             Build build) {
    auto core = std::make_shared<SandboxCore<Ctx>>();
    core->config = normalise_config(std::move(start.config));
    core->stamps = std::move(start.stamps);
    core->platform = std::move(start.platform);
    auto spawned = js::JSThread<Ctx>::spawn(
        kSandboxThreadName,
        [core, name = std::move(start.name), requests = std::move(start.requests),
         build = std::move(build)](platform::ThreadId id) mutable {
            return build(core, std::move(name), std::move(requests), id);
        });
    if (!spawned) return std::unexpected(std::move(spawned.error()));
    {
        platform::LockGuard guard(core->thread_lock);
        core->thread.emplace(spawned->id(), spawned->shared());
    }
    return SandboxThread<Ctx>{std::move(*spawned), std::move(core)};
}

}  // namespace sandbox
