#pragma once
// The runtime object of a hosting stream as the serve loop and the runtime
// record reach it: the widget host's runtime, made when kind 2 creates the
// runtime. Its operations queue, run or drop their arguments by the
// widget host's own rules; only `open` waits, until the widget is built or
// has failed, and `query` waits for the engine's answer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sandbox/session_config/session_config.h"

namespace helper {

inline constexpr size_t kStoppedLabelCut = 4000;

// The third text of a hosting stream's open frame.
struct OpenOptions {
    HostTheme theme;
    // The "viewportHeight" number when present and finite, else 0.
    double viewport_height = 0;
    // Cut to its first 4000 bytes.
    std::string stopped_label = "Widget stopped";
    bool validated_ops = false;

    // None when the text does not parse or has no decodable "theme".
    static std::optional<OpenOptions> parse(std::string_view text);
};

class HostedBackend {
  public:
    virtual ~HostedBackend() = default;
    virtual void open(std::string name, SessionConfig config, OpenOptions options) = 0;  // 33
    virtual void set_theme(HostTheme theme) = 0;                                         // 34
    virtual void set_content_safe_area(ContentSafeArea area) = 0;                        // 10
    virtual void set_safe_area(SafeArea area) = 0;                                       // 22
    virtual void set_viewport_height(double height) = 0;                                 // 37
    virtual void set_data(DataTexts data) = 0;                                           // 11
    virtual void set_visible(bool visible) = 0;                                          // 12
    virtual void post_message(std::string text) = 0;                                     // 16
    virtual void answer(uint64_t request_id, RequestOutcome outcome) = 0;                // 17
    // On the probe thread (kind 18).
    virtual std::string query(std::string_view text) = 0;
    virtual void renderer_message(std::string text) = 0;  // 35
    // Kind 21 and the end of the connection.
    virtual void close() = 0;
};

}  // namespace helper
