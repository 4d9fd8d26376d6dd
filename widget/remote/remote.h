#pragma once
// The remote channel: the renderer's binary messages to and from the
// desktop client. One-way messages (kinds 64 to 74), blocking requests
// (96 to 100, answered by 32 to 36) and platform input (1 to 8), all within
// the eighteen caps of RemoteCaps. The channel keeps the first thing that
// went wrong and refuses everything after it.
#include <array>
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/system/sync.h"

namespace remote {

// Message bytes; a std::string so that a buffer reaches the transport and
// the runtime's frames without a copy.
using Bytes = std::string;

// The renderer's limits. Every comparison with a cap is "at most".
struct RemoteCaps {
    uint32_t max_display_records = 65536;
    uint32_t max_canvas_commands = 8192;
    uint32_t max_record_bytes = 4194304;
    uint32_t max_record_values = 4194304;
    uint32_t max_record_pairs = 65536;
    uint32_t max_filter_steps = 4096;
    uint32_t max_canvas_items = 65536;
    uint32_t max_record_text_bytes = 4194304;
    uint32_t max_pixel_bytes = 67108864;
    uint32_t max_frame_rects = 4096;
    uint32_t max_message_bytes = 33554432;
    uint32_t max_text_bytes = 4194304;
    uint32_t max_image_bytes = 8388608;
    uint32_t max_report_texts = 1024;
    uint32_t max_batch_items = 1024;
    uint32_t max_batch_text_bytes = 65536;
    uint32_t max_frame_bytes = 8388608;
    uint32_t max_delta_base_bytes = 262144;
};
static_assert(sizeof(RemoteCaps) == 18 * sizeof(uint32_t));

// A frame's record block cut into runs for the delta plan: the block's
// head, then one run per display record. `offsets` holds k + 1 entries for
// k runs; `hash_index` (kept for the previous frame only) pairs each run's
// FNV-1a hash with its run index, sorted by hash and then index.
struct RunHash {
    uint64_t hash = 0;
    uint32_t run = 0;
    auto operator<=>(const RunHash&) const = default;
};
struct FrameRuns {
    uint64_t frame_id = 0;
    Bytes bytes;
    std::vector<uint32_t> offsets;
    std::vector<RunHash> hash_index;
};

// What carries the bytes to the client.
class RemoteTransport {
  public:
    virtual ~RemoteTransport() = default;
    virtual void send(Bytes bytes) = 0;
    // Blocks until the client answers; nothing when no answer comes.
    virtual std::optional<Bytes> request(Bytes bytes) = 0;
};

// The font answer's metrics block, in wire order.
struct FontFaceMetrics {
    float ascent = 0;
    float descent = 0;
    float line_height = 0;
    float x_height = 0;
    float zero_width = 0;
    float em_ascent = 0;
    float em_descent = 0;
};

struct FontAnswer {
    uint32_t handle = 0;
    FontFaceMetrics metrics;
};

struct TextItem {
    std::string_view text;
    uint32_t font = 0;
};

// The texts of the channel's failures.
inline constexpr std::string_view kMessagePastCaps = "a message past the caps";
inline constexpr std::string_view kRequestPastCaps = "a request past the caps";
inline constexpr std::string_view kNoAnswer = "a request got no answer";
inline constexpr std::string_view kAnswerDidNotDecode = "an answer did not decode";
inline constexpr std::string_view kInputDidNotDecode = "a platform message that did not decode";
inline constexpr std::string_view kNoKnownKind = "a platform message of no known kind or version";

// The kind of a received message: 0 when it is shorter than 2 bytes, its
// version is not 1 or its kind byte is none of 1-8, 32-36, 64-74, 96-100.
uint8_t message_kind(std::string_view bytes);

// Platform input, decoded in place.
struct FrameTick {
    uint64_t frame_id = 0;
    uint8_t run = 0;
    uint8_t mode = 0;
};
struct WidgetWidth {
    double width = 0;
};
struct ProfileMaxHeight {
    double height = 0;
};
struct ColorScheme {
    uint8_t dark = 0;
};
struct PointerInput {
    uint32_t phase = 0;  // 0 down, 1 move, 2 up, other values cancel
    double x = 0;
    double y = 0;
    uint32_t pointer_id = 0;
    uint8_t primary = 0;
    uint8_t mouse = 0;
    uint32_t modifiers = 0;
    uint32_t button = 0;  // 0 main, 1 auxiliary, 2 secondary
};
struct HoverInput {
    uint32_t left = 0;  // 0 while the pointer is inside
    double x = 0;
    double y = 0;
    uint32_t modifiers = 0;
};
struct SelectionClear {};
struct ClaimQuery {
    uint32_t first = 0;
    uint32_t second = 0;
    double x = 0;
    double y = 0;
};
using PlatformInput = std::variant<FrameTick, WidgetWidth, ProfileMaxHeight, ColorScheme,
                                   PointerInput, HoverInput, SelectionClear, ClaimQuery>;

// The exact length of platform input of `kind` (1-8); 0 for other kinds.
uint32_t platform_input_length(uint8_t kind);

// Decodes one platform message of kinds 1 to 8. Anything else, or a
// message that breaks its layout, gives the text to record on the channel:
// kInputDidNotDecode, kNoKnownKind, or the text for a kind that is not
// platform input.
struct DecodedInput {
    std::optional<PlatformInput> input;
    std::string error;
};
DecodedInput decode_platform_input(std::string_view bytes, const RemoteCaps& caps);

// The document container's and layout code's way to the channel, in slot
// order.
class Remote {
  public:
    virtual ~Remote() = default;
    virtual std::optional<FontAnswer> request_font_for_text(std::string_view family, float size,
                                                            uint32_t weight, bool italic,
                                                            std::string_view features) = 0;
    virtual std::optional<FontAnswer> request_font(std::string_view family, float size,
                                                   uint32_t weight, bool italic) = 0;
    virtual void send_value_70(uint32_t font) = 0;
    virtual float measure_text(uint32_t font, std::string_view text) = 0;
    virtual std::vector<float> measure_text_batch(const std::vector<TextItem>& items) = 0;
    // The sizes are the answer's, also when it says not decoded; they are
    // left as they were when no valid answer came.
    virtual bool request_image(uint32_t image_id, std::string_view data, float& width,
                               float& height) = 0;
    // Message 71 carries a canvas-command block, which its encoder builds
    // within the caps; the block is taken as it stands.
    virtual void send_records(uint32_t a, uint32_t b, uint32_t c, std::string_view block) = 0;
    // Nothing on failure; an empty array when the client has no pixels.
    virtual std::optional<Bytes> request_image_data(uint32_t canvas, int32_t x, int32_t y,
                                                    int32_t width, int32_t height) = 0;
    virtual void send_value_72(uint32_t canvas) = 0;
};

// The gesture answer of message 67.
struct GestureAnswer {
    std::string_view cursor;
    std::optional<std::array<uint8_t, 3>> claims;
};

class RemoteChannel final : public Remote {
  public:
    RemoteChannel(const RemoteCaps& caps, std::shared_ptr<RemoteTransport> transport);

    // The channel's state under its lock, for the dispatcher's decoding
    // and the frame encoders.
    class Guard {
      public:
        explicit Guard(RemoteChannel& channel) : channel_(channel), hold_(channel.lock_) {}
        bool failed() const { return !channel_.error_.empty(); }
        const RemoteCaps& caps() const { return channel_.caps_; }
        std::optional<FrameRuns>& delta_base() { return channel_.delta_base_; }
        // Sends a built one-way message, or fails the channel when it is
        // past max_message_bytes.
        void send(Bytes bytes) { channel_.send_locked(std::move(bytes)); }
        void fail_with(std::string_view text) { channel_.fail_locked(text); }
        const std::string& error() const { return channel_.error_; }

      private:
        RemoteChannel& channel_;
        platform::LockGuard hold_;
    };

    void fail_with(std::string_view text);
    bool failed();
    // A copy of the first error; empty while healthy.
    std::string error();

    // Remote.
    std::optional<FontAnswer> request_font_for_text(std::string_view family, float size,
                                                    uint32_t weight, bool italic,
                                                    std::string_view features) override;
    std::optional<FontAnswer> request_font(std::string_view family, float size, uint32_t weight,
                                           bool italic) override;
    void send_value_70(uint32_t font) override;
    float measure_text(uint32_t font, std::string_view text) override;
    std::vector<float> measure_text_batch(const std::vector<TextItem>& items) override;
    bool request_image(uint32_t image_id, std::string_view data, float& width,
                       float& height) override;
    void send_records(uint32_t a, uint32_t b, uint32_t c, std::string_view block) override;
    std::optional<Bytes> request_image_data(uint32_t canvas, int32_t x, int32_t y, int32_t width,
                                            int32_t height) override;
    void send_value_72(uint32_t canvas) override;

    // The endpoint's one-way messages.
    void send_reports(const std::vector<std::string>& texts);  // 66
    void send_gesture_answer(const GestureAnswer& answer);     // 67
    void send_selection_text(std::string_view text);           // 68
    void send_claim_answer(uint32_t first, uint32_t second, uint8_t horizontal, uint8_t vertical,
                           uint8_t hold);  // 69

  private:
    void fail_locked(std::string_view text);
    // Sends a built one-way message under the lock, or fails the channel
    // when it is past max_message_bytes.
    void send_locked(Bytes bytes);
    // The request's round trip under the lock: answers the client's bytes
    // after the length, kind and version checks, or fails the channel.
    std::optional<Bytes> round_trip_locked(Bytes request, uint8_t answer_kind);
    std::optional<FontAnswer> font_request(std::string_view family, float size, uint32_t weight,
                                           bool italic, bool no_text, std::string_view features);

    platform::Lock lock_;
    std::optional<FrameRuns> delta_base_;
    RemoteCaps caps_;
    std::shared_ptr<RemoteTransport> transport_;
    std::string error_;
};

}  // namespace remote
