#pragma once
// A runtime: one widget as the helper hosts it on an ordinary stream. The
// serve loop keeps one RuntimeHandle per runtime id; its EngineLink starts
// the widget engine, hands it the client's frames (keeping those that come
// before the engine exists, in arrival order) and closes it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/engine_host/engine_host.h"
#include "sandbox/engine_host/widget_engine.h"
#include "helper/runtime/hosted_backend.h"
#include "helper/runtime/runtime_link.h"
#include "sandbox/session_config/session_config.h"
#include "sandbox/host_callbacks/host_callbacks.h"
#include "platform/system/sync.h"
#include "sandbox/js/js_thread.h"
#include "stream/frames/frames.h"

namespace helper {

// The engine side of a runtime, all under one lock.
struct EngineSlot {
    platform::Lock lock;
    uint64_t next_request_id = 0;
    // Frames that came before the engine existed; each task takes the
    // EngineHandle.
    std::vector<sandbox::js::Task> pending;
    std::shared_ptr<EngineHandle> engine;
    std::map<uint64_t, RequestCompletion> requests;
    bool opened = false;
    bool closed = false;
};

struct EngineLink {
    std::shared_ptr<RuntimeLink> host_link;
    std::shared_ptr<const BundleStamps> stamps;
    std::shared_ptr<helper_ffi::HostPlatform> platform;
    std::shared_ptr<EngineSlot> slot;
    EngineFactory factory;

    // Makes the engine side final: drops deferred frames, completes every
    // waiting request with the closed result and terminates the engine.
    void close();
};

std::shared_ptr<EngineLink> make_engine_link(std::shared_ptr<RuntimeLink> link,
                                             std::shared_ptr<const BundleStamps> stamps,
                                             std::shared_ptr<helper_ffi::HostPlatform> platform,
                                             EngineFactory factory);

// The EngineHost of an ordinary runtime: frames on the runtime's link.
std::shared_ptr<EngineHost> make_runtime_engine_host(std::shared_ptr<RuntimeLink> link,
                                                     std::shared_ptr<EngineSlot> slot);

// The engine's JSON request handle over the link (kind 70).
std::shared_ptr<JsonRequestHandle> make_json_requests(std::shared_ptr<RuntimeLink> link);

using ProbeThread = sandbox::js::JSThread<sandbox::js::NoContext>;

struct RuntimeHandle {
    // A hosting stream's runtime object; absent on an ordinary stream.
    platform::Lock backend_lock;
    std::shared_ptr<HostedBackend> backend;
    platform::Lock probe_lock;
    std::optional<ProbeThread> probe;
    platform::Lock engine_lock;
    std::shared_ptr<EngineLink> engine_link;
    std::shared_ptr<RuntimeLink> link;

    ~RuntimeHandle();
};

namespace Runtime {
// Starts the engine for an open; a second open, or one after a failed
// start, is ignored.
void create(EngineLink& link, std::string name, const SessionConfig& config);
// Closes the request slots (waking blocked requests), the hosting
// runtime object and the engine side.
void stop(RuntimeHandle& runtime);
// Takes out and releases the probe thread, the engine link and the
// hosting runtime object, joining their threads.
void release(RuntimeHandle& runtime);
}  // namespace Runtime

// Every runtime frame of an ordinary stream except kinds 18, 20 and 21.
// Answers the empty text, or a text that ends the connection.
std::string handle_runtime_frame(RuntimeHandle& runtime, const stream::StreamFrame& frame);

// The text for a frame whose payload does not decode.
std::string does_not_decode(const stream::StreamFrame& frame);

// Kind 18: hands the query to the runtime's "widget.probe" thread, starting
// it first when there is none; a start failure answers at once. A hosting
// runtime's object answers it there.
void probe_query(const std::shared_ptr<RuntimeHandle>& runtime, int64_t sequence,
                 std::string_view query);

}  // namespace helper
