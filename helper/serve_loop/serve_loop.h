#pragma once
// The serve entry and the serve loop: the only reader of the client's
// stream. It checks the hello, lets the lock-down run, answers, then
// dispatches every frame by kind and runtime id until the stream ends or a
// protocol error ends the connection.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "sandbox/engine_host/widget_engine.h"
#include "widget/glue/glue.h"
#include "widget/glue/tap.h"
#include "helper/runtime/runtime.h"
#include "helper/widget_host/widget_host.h"
#include "sandbox/host_callbacks/host_callbacks.h"
#include "sandbox/engine/js_context.h"
#include "sandbox/js/js_thread.h"
#include "stream/frames/frames.h"

namespace helper {

// This end's stream version.
inline constexpr int64_t kStreamVersion = 1;
inline constexpr size_t kStampBound = 4096;

// Builds the runtime object of a hosting stream's runtime from its link and
// the connection's bundle stamps.
using HostingBackendFactory = std::function<std::shared_ptr<HostedBackend>(
    std::shared_ptr<RuntimeLink> link, std::shared_ptr<const BundleStamps> stamps)>;

struct ServeState {
    std::shared_ptr<helper_ffi::HostStream> stream;
    std::string version;
    std::shared_ptr<helper_ffi::HostPlatform> platform;
    std::optional<helper_ffi::LockdownClosure> lockdown;
    EngineFactory engine_factory;
    // Makes the renderer of a runtime that shows its document through the
    // native renderer; absent when the program links no renderer.
    std::shared_ptr<const glue::RendererFactory> renderer_factory;
    // Makes every runtime of a hosting stream.
    HostingBackendFactory hosting_factory;
    std::optional<sandbox::js::JSThread<sandbox::js::NoContext>> reaper;
    std::shared_ptr<stream::FrameWriter> writer;
    std::shared_ptr<const BundleStamps> stamps;
    std::map<uint32_t, std::shared_ptr<RuntimeHandle>> runtimes;
    uint32_t last_opened = 0;
    bool hosting = false;
};

// The hosted widgets' renderers, made by the connection's renderer factory;
// none without one.
HostedRendererFactory hosted_renderers(std::shared_ptr<const glue::RendererFactory> factory);

// Every frame a hosting stream hands to its runtime object: kinds 10, 11,
// 12, 16, 17, 22 and 33 to 37. Answers the empty text, or a text that ends
// the connection.
std::string handle_hosted_frame(RuntimeHandle& runtime, const stream::StreamFrame& frame);

namespace ServeLoop {
// Empty for a normal end, else the reason.
std::string run(ServeState& state);
}  // namespace ServeLoop

namespace wire {

// The widget engine that runtimes start; set once by the program that
// links an engine (and by tests). Without one, every open answers that the
// engine could not start.
void set_engine_factory(EngineFactory factory);
EngineFactory engine_factory();

// The canvas's first use, which the serve entry makes before the hello so
// that the process's random hash keys are taken while the system's random
// source is still reachable (before the lock-down): it creates a scratch
// canvas of 0 x 0 pixels, runs the query "getTransform" with `arguments`
// and drops the answer and the canvas. Set once by the program that links
// the canvas (and by tests).
// The renderer proper that renderers are built with at their Open; set
// once by the program that links it (and by tests). Without one the serve
// entry builds no renderer factory.
void set_renderer_builder(glue::RendererBuilder build);

// The script contexts of the validators of hosted widgets; set once by the
// program that links a script engine (and by tests). Without them a hosted
// widget cannot be built.
void set_validator_contexts(sandbox::engine::JsContextFactory contexts);

using CanvasWarmUp = std::function<void(const json::JsonValue& arguments)>;
void set_canvas_warm_up(CanvasWarmUp warm_up);

// The observer of the renderers' taps: made for each connection from its
// platform, and labelled with the connection's version text. Set once by
// the program that traces its renderers (and by tests); without one the
// renderers have no tap and the client's tap controls are refused.
using TapObserverFactory =
    std::function<std::shared_ptr<glue::TapObserver>(std::shared_ptr<helper_ffi::HostPlatform>)>;
void set_tap_observer(TapObserverFactory make);

// A tap observer whose clock is the platform's steady clock in
// microseconds. The platform takes no spans, so it drops them.
std::shared_ptr<glue::TapObserver> steady_tap_observer(
    std::shared_ptr<helper_ffi::HostPlatform> platform);

// The connection's renderer factory from the builder and the tap observer
// that were set: none without a builder.
std::shared_ptr<const glue::RendererFactory> make_renderer_factory(
    std::shared_ptr<helper_ffi::HostPlatform> platform,
    std::optional<helper_ffi::MicrosClock> micros, std::string_view version);

// The renderer's millisecond clock: the host's microsecond clock when the
// serve entry was given one, else the platform's steady seconds.
glue::Clock renderer_clock(std::shared_ptr<helper_ffi::HostPlatform> platform,
                           std::optional<helper_ffi::MicrosClock> micros);

// Prepares the renderer side's state, builds the ServeState and runs the
// loop on the calling thread; answers the loop's text.
std::string serve(std::shared_ptr<helper_ffi::HostStream> stream, std::string version,
                  std::optional<helper_ffi::LockdownClosure> lockdown,
                  std::shared_ptr<helper_ffi::HostPlatform> platform,
                  std::optional<helper_ffi::MicrosClock> micros);

}  // namespace wire
}  // namespace helper
