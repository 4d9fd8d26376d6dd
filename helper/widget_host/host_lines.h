#pragma once
// The host thread's gate for every line to the in-process renderer, the
// session's end from the engine's side, and the lines that carry queries,
// operation batches, animation records and the loaded status. Everything
// here runs on the host thread ("mwidget-host") with its context.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "helper/widget_host/served.h"

namespace helper::served {

// What a widget engine may pile up before its renderer is ready.
inline constexpr uint32_t kHeldCountCap = 16'384;
inline constexpr uint32_t kHeldBytesCap = 67'108'864;
inline constexpr std::string_view kBacklogKind = "backlog-limit";
inline constexpr std::string_view kBacklogSentence =
    "the widget engine process sent more than the host keeps before its renderer is ready";

// Passes the line to the renderer when it is ready, or holds it counted
// within the caps; true unless the line was dropped. Breaking a cap ends
// the engine's output for the session: the counted lines held so far are
// dropped, the diagnostic is recorded, a waiting query is answered dead and
// the engine is told.
bool host_backlog(ServedState& state, ServedContext& context, std::string line);
// Removes the counted entries; the host's own stay in their order.
void drop_engine_messages(std::vector<HeldMessage>& held);
// The host's own messages: to the sink once the renderer is ready,
// otherwise held uncounted; dropped once the state is closed or dead, or
// while there is no sink.
void send_to_renderer(ServedContext& context, ServedState& state, std::string text);

// Records the first end reason and, unless it is "terminated", sends the
// frozen-page line. After an overflow the reason is the backlog sentence.
void end_session(ServedState& state, ServedContext& context, std::string reason);
// Marks the state closed, answers a waiting query dead, releases the
// engine's thread (waiting for it) and the validator.
void close(ServedState& state);

// One validated operation batch and the validator's node count after it.
void write_ops_line(std::string batch, int32_t node_count, ServedState& state,
                    ServedContext& context);
// The query line of a request; none answers it "invalid query".
void write_query_line(uint64_t request_id, std::optional<std::string> query, ServedState& state,
                      ServedContext& context);
void write_anim_line(std::string anims, ServedState& state, ServedContext& context);
void record_loaded(ServedState& state, ServedContext& context, double loaded_ms);

// The renderer's messages about the context (compact JSON).
std::string theme_message(const ServedContext& context);
std::string surface_message(const ServedContext& context);
std::string safe_area_message(const ServedContext& context);
std::string device_safe_area_message(const ServedContext& context);
std::string policy_message(const ServedContext& context);
// The viewport height a context keeps for `height`: 0 unless it is on a
// profile surface and 0 < height <= 4000, then rounded to hundredths.
double accepted_viewport_height(const ServedContext& context, double height);

// Whether a renderer message of the client is binary (a control, 0xFF
// first, or platform input, kinds 1 to 8 first) and goes to the renderer's
// binary entry rather than its JSON intake. No JSON text starts so.
bool is_binary_for_renderer(std::string_view message);

// The context's side of the hosted widget operations, on the host thread.
void apply_theme(ServedContext& context, ServedState& state, HostTheme theme);
void apply_content_safe_area(ServedContext& context, ServedState& state, ContentSafeArea area);
void apply_safe_area(ServedContext& context, ServedState& state, SafeArea area);
void apply_viewport_height(ServedContext& context, ServedState& state, double height);

}  // namespace helper::served
