#pragma once
// The engine's outgoing interface: the 21 operations, in their fixed order,
// through which a widget engine reaches its client. An ordinary runtime
// implements them with pipe frames; a hosting runtime on the host side.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sandbox/session_config/session_config.h"
#include "sandbox/json/json.h"

namespace helper {

// The operations' positions in the table.
enum class EngineHostOp : uint8_t {
    send_ops = 0,
    query = 1,
    listen = 2,
    prevent_default = 3,
    request_frame = 4,
    log = 5,
    diagnostic = 6,
    bridge_action = 7,
    set_resize_anchor = 8,
    watch_public_data = 9,
    storage_snapshot = 10,
    send_request = 11,
    send_wallet_call = 12,
    copy_text = 13,
    bridge_call = 14,
    loaded = 15,
    usage = 16,
    end = 17,
    anim = 18,
    task_started = 19,
    task_finished = 20,
};
inline constexpr uint32_t kEngineHostOpCount = 21;

// The answer to a blocking query: the reported time in seconds (0 for
// every answer that comes over the pipe), the text and an optional binary
// part.
struct QueryResult {
    double time = 0;
    std::string text;
    std::optional<std::string> bytes;
};

// The engine's usage figures as they are reported.
struct UsageRecord {
    double a = 0, b = 0, c = 0, d = 0;
    int32_t e = 0;
    uint32_t f = 0;
    int32_t g = 0, h = 0, i = 0, j = 0, k = 0;
};

// What an asynchronous request completes with: the client's outcome, or
// `closed` when the runtime no longer takes requests.
struct RequestResult {
    bool closed = false;
    RequestOutcome outcome;
};
// Called exactly once, on whatever thread completes the request.
using RequestCompletion = std::function<void(RequestResult)>;

// The engine that is calling its EngineHost, as the host may act on it
// during the call (on the engine's own thread).
class RunningEngine {
  public:
    virtual ~RunningEngine() = default;
    // Stops the engine now with `reason` as its end: the running script is
    // interrupted and no further widget task runs.
    virtual void stop_with_reason(std::string_view reason) = 0;
};

class EngineHost {
  public:
    virtual ~EngineHost() = default;
    // `engine` is the caller, valid for the call.
    virtual void send_ops(RunningEngine& engine, std::string_view batch) = 0;
    // Blocks until the client answers or the runtime stops.
    virtual QueryResult query(std::string_view request) = 0;
    virtual void listen(std::string_view types) = 0;
    virtual void prevent_default(std::string_view keys) = 0;
    virtual void request_frame() = 0;
    virtual void log(std::string_view level, std::string_view message) = 0;
    virtual void diagnostic(std::string_view kind, std::string_view message) = 0;
    virtual void bridge_action(std::string_view action) = 0;
    virtual void set_resize_anchor(std::string_view anchor) = 0;
    virtual void watch_public_data(bool watch) = 0;
    virtual void storage_snapshot(const std::optional<StringMap>& local,
                                  const std::optional<StringMap>& session) = 0;
    virtual void send_request(std::string_view label, bool wallet, RequestCompletion done) = 0;
    virtual void send_wallet_call(std::string_view call, RequestCompletion done) = 0;
    virtual void copy_text(std::string_view text) = 0;
    virtual void bridge_call(std::string_view method, std::string_view arguments) = 0;
    virtual void loaded() = 0;
    virtual void usage(const UsageRecord& record) = 0;
    virtual void end(std::string_view reason) = 0;
    virtual void anim(std::string_view records) = 0;
    virtual void task_started() = 0;
    virtual void task_finished() = 0;
};

// The engine's handle for JSON requests to the client: writes the value as
// JSON text and blocks for the text answer (empty when there is none).
class JsonRequestHandle {
  public:
    virtual ~JsonRequestHandle() = default;
    virtual std::string request(const json::JsonValue& value) = 0;
};

}  // namespace helper
