#pragma once
// One widget served as the desktop client serves it: the built helper
// program is started with its end of the pipe, says hello on a hosting
// stream, opens the widget with the given sandbox and validator bundles
// and opens its renderer. The client stand-in answers the renderer's
// requests through a `FontClient`, sends it platform input and frame
// ticks, rebuilds its frames (whole and delta) into display records and
// keeps its layers, cursor and reports. Every frame either way is told to
// a `SessionWatch` in words.
#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "helper/testing/helper_process.h"
#include "helper/testing/test_client.h"
#include "tools/record_raster/font_client.h"
#include "widget/document/display_list.h"
#include "widget/remote/frames.h"
#include "widget/remote/layers.h"

namespace record_raster {

struct SessionStart {
    std::string helper_program;
    std::string sandbox_bundle;
    std::string validator_bundle;
    std::string html;
    uint32_t width = 320;
    uint32_t height = 240;
    // When set, the client raises the widget's height limit to this many
    // pixels once it has loaded, as a host does that gives it a taller
    // surface; else the widget keeps its own limit.
    uint32_t max_height = 0;
};

// A whole file's bytes; empty when it cannot be read.
std::string read_whole_file(const std::string& path);

class SessionWatch {
  public:
    virtual ~SessionWatch() = default;
    virtual void client_said(const std::string& words) = 0;
    virtual void helper_said(const std::string& words) = 0;
};

// Hears nothing.
class QuietWatch final : public SessionWatch {
  public:
    void client_said(const std::string&) override {}
    void helper_said(const std::string&) override {}
};

struct SessionFrame {
    uint64_t frame_id = 0;
    remote::FrameHeader header;
    std::vector<document::DisplayRecord> records;
    size_t message_bytes = 0;
    bool delta = false;
};

// The renderer's Open control: 0xFF 0x01 and the device pixel ratio.
std::string open_control(double ratio);
// Platform input in its wire form.
std::string frame_tick_message(uint64_t frame_id, uint8_t mode);
// Phase 0 down, 1 move, 2 up; a mouse with the main button.
std::string pointer_message(uint32_t phase, double x, double y);
std::string hover_message(double x, double y, bool inside = true);
// The widget's height limit (platform input 3).
std::string max_height_message(double height);

// The frame's records with the layers drawn over them as the client
// composes them: each layer's content under its motion track's matrix and
// opacity at `position` in [0, 1] of the track's segment (interpolated
// between samples) and its clip.
std::vector<document::DisplayRecord> compose_layers(
    const std::vector<document::DisplayRecord>& frame,
    const std::vector<remote::LayerMessageEntry>& layers, double position);

class HostedSession {
  public:
    HostedSession(SessionStart start, FontClient& fonts, SessionWatch& watch);
    ~HostedSession();
    HostedSession(const HostedSession&) = delete;
    HostedSession& operator=(const HostedSession&) = delete;

    // Hello, create, open and the renderer's Open, then frames until the
    // widget has loaded; one line on why it did not.
    std::expected<void, std::string> open();
    // Platform input or a control for the renderer (kind 35).
    void send_renderer(std::string bytes, const std::string& words);
    // A frame tick (mode 2: always compose), then frames until that
    // frame's message came.
    std::expected<SessionFrame, std::string> frame(uint64_t frame_id);
    // Takes frames until none came for `quiet`.
    void settle(std::chrono::milliseconds quiet);
    // Close, end of the stream, and the helper's exit.
    std::expected<helper::testing::HelperExit, std::string> close();

    // The layers of the last layers message, in paint order, each with the
    // content the client holds for it.
    const std::vector<remote::LayerMessageEntry>& layers() const { return layers_; }
    const std::string& cursor() const { return cursor_; }
    // The texts of every report message (66), in order.
    const std::vector<std::string>& reports() const { return reports_; }
    // The first error the renderer reported (control 0x42), or empty.
    const std::string& renderer_error() const { return renderer_error_; }
    uint64_t layer_messages() const { return layer_messages_; }

  private:
    // Answers, keeps and tells one frame from the helper; the error that
    // ends the session, when it does.
    std::optional<std::string> take(const helper::testing::ClientFrame& f);
    std::optional<std::string> take_renderer_message(std::string_view bytes);
    void send(const helper::testing::FrameBytes& frame, const std::string& words);

    SessionStart start_;
    FontClient& fonts_;
    SessionWatch& watch_;
    std::unique_ptr<helper::testing::TestClient> client_;
    std::unique_ptr<helper::testing::HelperProcess> helper_;
    bool loaded_ = false;
    bool closed_ = false;
    std::string base_block_;
    std::optional<SessionFrame> last_frame_;
    std::vector<remote::LayerMessageEntry> layers_;
    uint64_t layer_messages_ = 0;
    std::string cursor_;
    std::vector<std::string> reports_;
    std::string renderer_error_;
};

}  // namespace record_raster
