#pragma once
// The widget host: every runtime of a hosting stream is a HostedRuntime.
// Its open builds the widget (WidgetHost::start): the host thread
// "mwidget-host", the validator on "widget.validator", the renderer from
// the renderer factory and the engine on "widget.sandbox", linked through
// the host side. Calls that arrive before the build are held in order and
// replayed once it is built; calls after the close, or after the widget
// ended, are dropped.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/engine_host/engine_host.h"
#include "sandbox/engine_host/widget_engine.h"
#include "helper/runtime/hosted_backend.h"
#include "helper/runtime/runtime.h"
#include "helper/runtime/runtime_link.h"
#include "sandbox/session_config/session_config.h"
#include "helper/widget_host/served.h"
#include "sandbox/host_callbacks/host_callbacks.h"
#include "platform/system/sync.h"
#include "sandbox/engine/js_context.h"

namespace helper {

// OpenOptions, the third text of the hosting stream's open, is read with
// the runtime's frames (helper/runtime/hosted_backend.h).

// A call held until the widget is built: runs once with the built session,
// or is destroyed unrun.
using QueuedCall = std::move_only_function<void(const std::shared_ptr<ServedSession>&)>;

struct PendingRecord {
    platform::Lock lock;
    std::vector<QueuedCall> calls;
    std::shared_ptr<ServedSession> session;
    bool started = false;
    bool closed = false;
    bool stopped = false;  // the widget ended by itself
};

// Makes the renderer of one hosted widget: the renderer's message sink,
// nothing (a null sink), or the failure text. Arguments: the bundle
// stamps, the colour-scheme text, the configuration's innerWidth and the
// transport to the client.
using HostedRendererFactory =
    std::function<std::expected<std::shared_ptr<glue::HostMessageSink>, std::string>(
        const BundleStamps& stamps, std::string_view scheme, double inner_width,
        std::shared_ptr<TimedTransport> transport)>;

// Starts the validator of one hosted widget on its "widget.validator"
// thread: the validator or the failure text.
using ValidatorFactory =
    std::function<std::expected<std::shared_ptr<sandbox::engine::Validator>, std::string>(
        std::string_view scheme, const BundleStamps& stamps, sandbox::engine::ValidatorDiag diag)>;

// The validator factory over a context factory: Validator::create with the
// stamps' bundles and the colour scheme as its creation text.
ValidatorFactory make_validator_factory(sandbox::engine::JsContextFactory contexts,
                                        std::shared_ptr<helper_ffi::HostPlatform> platform);

// What every hosted widget of a connection is built with.
struct HostingSetup {
    std::shared_ptr<helper_ffi::HostPlatform> platform;
    HostedRendererFactory renderer_factory;  // may be empty
    EngineFactory engine_factory;
    ValidatorFactory validator_factory;
};

class HostedRuntime final : public HostedBackend {
  public:
    HostedRuntime(std::shared_ptr<RuntimeLink> link, std::shared_ptr<const BundleStamps> stamps,
                  std::shared_ptr<const HostingSetup> setup);
    // Closes the runtime, ends the session and waits for the transport's
    // after-call hooks.
    ~HostedRuntime() override;
    HostedRuntime(const HostedRuntime&) = delete;
    HostedRuntime& operator=(const HostedRuntime&) = delete;

    // Frame 33: builds the widget; a second open, or one after the close,
    // is ignored. Returns once the widget is built or has failed.
    void open(std::string name, SessionConfig config, OpenOptions options) override;
    void set_theme(HostTheme theme) override;                           // 34
    void set_content_safe_area(ContentSafeArea area) override;          // 10
    void set_safe_area(SafeArea area) override;                         // 22
    void set_viewport_height(double height) override;                   // 37
    void set_data(DataTexts data) override;                             // 11
    void set_visible(bool visible) override;                            // 12
    void post_message(std::string text) override;                       // 16
    void answer(uint64_t request_id, RequestOutcome outcome) override;  // 17
    std::string query(std::string_view text) override;                  // 18, probe thread
    void renderer_message(std::string text) override;                   // 35
    void close() override;                                              // 21

    const std::shared_ptr<RuntimeLink>& link() const { return link_; }
    const std::shared_ptr<const BundleStamps>& stamps() const { return stamps_; }
    const std::shared_ptr<const HostingSetup>& setup() const { return setup_; }
    const std::shared_ptr<EngineSlot>& requests() const { return requests_; }
    const std::shared_ptr<PendingRecord>& pending() const { return pending_; }
    const std::shared_ptr<TimedTransport>& transport() const { return transport_; }

  private:
    // The gate of operations 2 to 8 and 11.
    void gate(QueuedCall call, bool check_stopped);

    std::shared_ptr<RuntimeLink> link_;
    std::shared_ptr<const BundleStamps> stamps_;
    std::shared_ptr<const HostingSetup> setup_;
    std::shared_ptr<EngineSlot> requests_;
    std::shared_ptr<PendingRecord> pending_;
    std::shared_ptr<TimedTransport> transport_;
};

// Builds the HostedRuntime of a runtime that kind 2 creates on a hosting
// stream.
using HostingFactory = std::function<std::shared_ptr<HostedRuntime>(
    std::shared_ptr<RuntimeLink> link, std::shared_ptr<const BundleStamps> stamps)>;
HostingFactory make_hosting_factory(HostingSetup setup);

namespace WidgetHost {
// Builds one hosted widget; called by HostedRuntime::open on the serve
// loop's thread. The live session, or the failure text.
std::expected<std::shared_ptr<ServedSession>, std::string> start(HostedRuntime& runtime,
                                                                 std::string name,
                                                                 const SessionConfig& config,
                                                                 const OpenOptions& options);
}  // namespace WidgetHost

namespace served {
// Waits until the host thread has run every task posted before the call
// (at once when it takes no more tasks).
void flush_host_queue(ServedState& state);
}  // namespace served

// Completes every waiting asynchronous request with the closed result and
// takes no more.
void close_requests(EngineSlot& requests);

// ----- defined with the validator forwarding

// The engine's EngineHost on a hosting stream: validated lines for the
// renderer, status, and the other operations forwarded to `forward`.
std::shared_ptr<EngineHost> make_served_link(std::weak_ptr<ServedState> state,
                                             std::weak_ptr<PendingRecord> pending,
                                             std::shared_ptr<EngineHost> forward,
                                             std::shared_ptr<RuntimeLink> link);

namespace served {
// The four callbacks over the link that the renderer side is handed.
LinkCallbacks make_link_callbacks(std::shared_ptr<RuntimeLink> link);
// The validator's diagnostics and time hook over the weak state.
sandbox::engine::ValidatorDiag validator_diag(std::weak_ptr<ServedState> state);
sandbox::engine::TimingSink validator_time(std::weak_ptr<ServedState> state);
// A host-thread task: the context's renderer sink becomes `sink`.
void install_renderer_sink(ServedContext& context, std::shared_ptr<glue::HostMessageSink> sink);
}  // namespace served

// ----- defined with the hosted widget operations

namespace served {
// Each runs on the host thread with its context (posted there when called
// elsewhere), except the data, visibility, message and query work, which
// runs on the caller's thread.
void set_theme(const ServedSession& session, HostTheme theme);
void set_content_safe_area(const ServedSession& session, ContentSafeArea area);
void set_safe_area(const ServedSession& session, SafeArea area);
void set_viewport_height(const ServedSession& session, double height);
void renderer_message(const ServedSession& session, TimedTransport& transport, std::string text);
void set_data(const ServedSession& session, DataTexts data);
void set_visible(const ServedSession& session, bool visible);
void post_message(const ServedSession& session, std::string text);
std::string query(const ServedSession& session, std::string_view text);
// The first messages for the renderer, once the build is complete.
void announce(ServedContext& context, ServedState& state);
}  // namespace served

}  // namespace helper
