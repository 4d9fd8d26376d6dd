#pragma once
// The widget engine as a runtime drives it: how it is started on its
// "widget.sandbox" thread and the posting operations that hand it the
// client's frames. Every posting operation returns at once; a thread that
// has exited drops the task.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "sandbox/engine_host/engine_host.h"
#include "sandbox/session_config/session_config.h"
#include "sandbox/host_callbacks/host_callbacks.h"

namespace helper {

// The bundle texts of the hello, shared read-only by every runtime: the
// whole sandbox bundle script (its first line is its stamp), the validator
// stamp and the renderer stamp.
struct BundleStamps {
    std::string sandbox_bundle;
    std::string validator_stamp;
    std::string renderer_stamp;
};

// What an engine is started with.
struct EngineStart {
    SessionConfig config;
    std::string name;  // the open frame's first text, unchanged
    std::shared_ptr<const BundleStamps> stamps;
    std::shared_ptr<JsonRequestHandle> requests;
    std::shared_ptr<helper_ffi::HostPlatform> platform;
};

class EngineHandle {
  public:
    // Dropping the last reference stops the engine's thread and waits for
    // it (unless that happens on the thread itself).
    virtual ~EngineHandle() = default;

    // Replaces the engine's EngineHost; the next call goes to the new one.
    virtual void set_host(std::shared_ptr<EngineHost> host) = 0;
    virtual void boot() = 0;
    virtual void terminate() = 0;

    virtual void post_event(std::string text) = 0;
    virtual void post_gesture(std::string text, int32_t gesture) = 0;
    virtual void post_frame(double time) = 0;
    virtual void post_viewport(double width, double height, double ratio) = 0;
    virtual void post_resize(std::string entries) = 0;
    virtual void post_message(std::string text) = 0;
    // The theme text and its parameters; the engine checks the parameters
    // against its policy before it builds the message.
    virtual void post_theme(std::string theme, StringMap params) = 0;
    virtual void post_visibility(bool visible) = 0;
    virtual void post_time_mark(double millis) = 0;
    virtual void post_time_resume(double millis) = 0;
    virtual void post_main_thread_time(double millis) = 0;
    virtual void post_content_safe_area(ContentSafeArea area) = 0;
    virtual void post_safe_area(SafeArea area) = 0;
    // The data texts as the client sent them; the engine passes them
    // through its bot-data policy check before it takes them.
    virtual void post_data(DataTexts data) = 0;

    // Blocks until the script thread answers; "ERROR no runtime" when the
    // thread is gone.
    virtual std::string query_blocking(std::string_view query) = 0;
};

// Starts an engine on its own thread: the handle, or the start error text.
using EngineFactory =
    std::function<std::expected<std::shared_ptr<EngineHandle>, std::string>(EngineStart start)>;

}  // namespace helper
