// The renderer endpoint: send_updates and the frame header.
#include "widget/renderer/endpoint.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string_view>

#include "platform/system/fatal.h"
#include "widget/canvas/shadow_canvas.h"
#include "widget/ends/renderer_end.h"
#include "widget/renderer/input.h"
#include "widget/wire/canvas_commands.h"

namespace renderer {
namespace {

// Serves as the frame delay when no point in time is due.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Only these message types are turned into report texts by client_reports; other entries of the
// outgoing list are passed over and stay where they are.
bool is_client_report(std::string_view type) {
    return type == "size" || type == "limit" || type == "bubble" || type == "gesture" ||
           type == "violation";
}

// The report texts of the outgoing list, in order.
std::vector<std::string> client_reports(const glue::Outgoing& out) {
    std::vector<std::string> texts;
    for (const json::JsonValue& m : out.messages) {
        if (!m.is_object()) continue;
        const json::JsonValue* type = m.get("type");
        if (!type || !type->is_string() || !is_client_report(type->as_string())) continue;
        std::string text;
        json::write(m, text);
        texts.push_back(std::move(text));
    }
    return texts;
}

// Comparing bits makes a NaN equal to an identical NaN, which == would not, so such a header is
// not sent again and again. In turn 0.0 and -0.0 count as different.
uint64_t bits(double v) {
    return std::bit_cast<uint64_t>(v);
}

// Field by field, floating-point fields by their bits.
bool same_header(const remote::FrameHeader& a, const remote::FrameHeader& b) {
    return bits(a.width) == bits(b.width) && a.content_height == b.content_height &&
           a.needs_paint == b.needs_paint && a.more_frames == b.more_frames &&
           bits(a.next_frame_delay) == bits(b.next_frame_delay) &&
           a.frame_requested == b.frame_requested;
}

// While any of these holds, frame_header asks neither for steps nor for animation frames, though
// waiting reports still get their frame.
bool halted(const Renderer& r) {
    return r.shadow.frozen() || r.paint_limited || r.shadow.stopped();
}

bool reports_waiting(Renderer& r) {
    return !r.pending_reports.empty() || !r.shadow.violation_details().empty();
}

// Rounds up so that a fraction of a pixel still gets a row: 10.2 becomes 11. The negated test also
// sends NaN to 0, and the cap is applied before the cast because converting an out-of-range double
// is undefined.
uint32_t whole_height(double h) {
    if (!(h > 0)) return 0;
    const double up = std::ceil(h);
    return up >= 4294967295.0 ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(up);
}

// When a followed touch press that nobody has decided yet becomes a hold.
std::optional<double> hold_deadline(const Renderer& r) {
    const GestureState& g = r.input.gesture;
    if (r.input.gesture_pointer < 0 || g.motion == Motion::Over ||
        g.state != GestureOwner::Undecided || g.mouse_mode)
        return std::nullopt;
    // In milliseconds, on the clock that frame_header reads with now_ms().
    return g.down_time + kHoldMs;
}

// Sends the selection text when it changed; false when the channel failed.
bool send_selection(Renderer& r, remote::RemoteChannel& channel) {
    // The text stays empty for a collapsed selection or one whose ends lie in no fragment, so
    // clearing a selection sends one empty text to replace the last one.
    std::string text;
    const TextSelection& selection = r.input.selection;
    if (!(selection.anchor == selection.focus)) {
        // The ends are looked up in the fragment list, so the list must match the current layout
        // first.
        update_target_list(r);
        if (std::optional<FragmentRange> range = selection_range(r.text_fragments, selection))
            text = selection_text(r.text_fragments, *range);
    }
    if (text == r.frame.last_selection_text) return true;
    channel.send_selection_text(text);
    if (channel.failed()) return false;
    // Stored only after the channel took the text; after a failure the old value still stands for
    // what was last sent.
    r.frame.last_selection_text = std::move(text);
    return true;
}

}  // namespace

// Decides in order of precedence: waiting reports ask for a frame at once, even in a halted
// renderer; then a halt; then owed steps and queued events; and last the animations, which are
// asked only if nothing earlier settled it.
remote::FrameHeader frame_header(Renderer& r) {
    remote::FrameHeader h;
    h.width = r.widget_width;
    h.content_height = whole_height(r.content_height);
    h.needs_paint = r.needs_paint ? 1 : 0;
    h.frame_requested = r.frame_requested ? 1 : 0;
    const std::optional<double> hold = hold_deadline(r);
    const bool waiting = reports_waiting(r);
    bool more = false;
    if (waiting)
        more = true;
    else if (halted(r))
        more = false;
    else if (r.step_owed() || !r.queued_events.empty())
        more = true;
    else
        more = r.services().animations_active && r.services().animations_active(r, r.now_seconds());
    if (!more && hold) more = *hold <= r.now_ms();
    h.more_frames = more ? 1 : 0;
    if (waiting) {
        h.next_frame_delay = 0;
    } else if (halted(r)) {
        h.next_frame_delay = kInfinity;
    } else {
        // The hold is in milliseconds and the other deadlines are in seconds, hence the divisions.
        // With now_ms() at 5000, a hold at 5300 gives 0.3 and a deadline of 5.2 gives 0.2, so the
        // delay is 0.2. Deadlines already past give 0, not a negative delay.
        const double a = hold ? std::max(0.0, (*hold - r.now_ms()) / 1000.0) : kInfinity;
        const double t = r.step_owed() ? r.throttle_deadline : r.layers.next_update_time;
        const double b = std::max(0.0, t - r.now_ms() / 1000.0);
        h.next_frame_delay = std::min(a, b);
    }
    return h;
}

// Each part goes out only if the channel survived the one before it. What was sent last (field
// version, selection text, header) is recorded only after success, so a failed send never passes
// for a delivered one.
void send_updates(Renderer& r, glue::Outgoing& out, const GestureAnswer* gesture,
                  remote::Frame* frame, const std::optional<glue::ClaimAnswer>& claim) {
    if (!r.channel) return;
    remote::RemoteChannel& channel = *r.channel;
    if (channel.failed()) return;
    std::vector<std::string> reports = client_reports(out);
    // The version alone decides whether the focused field is reported, so changes to the field
    // reach the client only when focus.cpp raises it.
    const uint64_t field_version = r.focus.field.version;
    if (field_version != r.frame.field_version_sent) {
        std::string text;
        json::write(field_report(r.focus.field), text);
        reports.push_back(std::move(text));
    }
    if (!reports.empty()) {
        channel.send_reports(reports);
        if (channel.failed()) return;
        r.frame.field_version_sent = field_version;
    }
    if (gesture) {
        remote::GestureAnswer answer{gesture->cursor, std::nullopt};
        if (const std::optional<glue::ClaimFlags>& c = gesture->claims)
            answer.claims = std::array<uint8_t, 3>{c->horizontal, c->vertical, c->hold};
        channel.send_gesture_answer(answer);
        if (channel.failed()) return;
    }
    if (!send_selection(r, channel)) return;
    const remote::FrameHeader header = frame_header(r);
    if (claim) {
        channel.send_claim_answer(claim->first, claim->second, claim->flags.horizontal,
                                  claim->flags.vertical, claim->flags.hold);
        if (channel.failed()) return;
    }
    if (!frame) {
        // An unchanged header is dropped only when there is no frame; a frame goes out with its
        // header even if that equals the last one.
        if (r.frame.last_header && same_header(*r.frame.last_header, header)) return;
        remote::Bytes bytes;
        remote::encode_frame_header_message(bytes, header);
        remote::RemoteChannel::Guard guard(channel);
        if (guard.failed()) return;
        guard.send(std::move(bytes));
        if (!guard.failed()) r.frame.last_header = header;
        return;
    }
    frame->header = header;
    if (renderer_end::send_frame(channel, *frame)) r.frame.last_header = header;
}

void update_target_list(Renderer& r) {
    if (!r.services().text_fragments) return;
    std::vector<TextFragment> fresh = r.services().text_fragments(r);
    if (fresh != r.text_fragments) r.text_fragments = std::move(fresh);
}

std::optional<FragmentRange> selection_range(const std::vector<TextFragment>& fragments,
                                             const TextSelection& selection) {
    auto locate = [&](const CaretPosition& caret) -> std::optional<std::pair<size_t, uint32_t>> {
        // The first fragment that holds the caret wins. If one fragment covers offsets 10 to 15 of
        // a node and the next starts at 15, a caret at 15 lands at the end of the first. Smaller
        // offsets are skipped beforehand, so the unsigned difference cannot wrap.
        for (size_t i = 0; i < fragments.size(); ++i) {
            const TextFragment& f = fragments[i];
            if (f.node_id != caret.node || caret.offset < f.node_offset) continue;
            const uint64_t within = uint64_t(caret.offset) - f.node_offset;
            if (within <= f.text.size()) return std::pair{i, static_cast<uint32_t>(within)};
        }
        return std::nullopt;
    };
    std::optional<std::pair<size_t, uint32_t>> a = locate(selection.anchor);
    std::optional<std::pair<size_t, uint32_t>> b = locate(selection.focus);
    if (!a || !b) return std::nullopt;
    // The focus may lie before the anchor when the user selects backwards. Pairs compare by
    // fragment index first and then by offset, which is the order of the list.
    if (*b < *a) std::swap(a, b);
    return FragmentRange{a->first, b->first, a->second, b->second};
}

std::string selection_text(const std::vector<TextFragment>& fragments, const FragmentRange& range) {
    std::string text;
    const TextFragment* last = nullptr;
    for (size_t i = range.first; i <= range.last && i < fragments.size(); ++i) {
        const TextFragment& f = fragments[i];
        if (!f.selectable) continue;
        const size_t size = f.text.size();
        // The start offset cuts only the first fragment and the end offset only the last; those
        // between are taken whole. Both are clamped to the text, as a range may have been made
        // from another list.
        const size_t from = i == range.first ? std::min<size_t>(range.start, size) : 0;
        const size_t to = i == range.last ? std::min<size_t>(range.end, size) : size;
        // An empty piece leaves `last` alone, so it neither adds a separator nor affects the next
        // one.
        if (from >= to) continue;
        const std::string_view part = std::string_view(f.text).substr(from, to - from);
        // `last` is set only after a non-empty piece was appended, so back() has a character to
        // read.
        if (last && text.back() != '\n' && !f.no_separator) {
            if (f.block_id == last->block_id) {
                const char end = text.back();
                const char first = part.front();
                // A fragment counts as a new line when its top is at or below the middle of the
                // previous one. After y 10 and height 20 the limit is 20: y 30 adds a space, y 12
                // does not. White space on either side of the joint makes the extra space
                // needless.
                if (f.y >= last->y + last->h * 0.5f && end != '\t' && end != ' ' && first != '\t' &&
                    first != '\n' && first != ' ')
                    text.push_back(' ');
            } else {
                text.push_back('\n');
            }
        }
        text.append(part);
        last = &f;
    }
    return text;
}

void send_canvas_commands(Renderer& r, shadow::DrawingRecords records) {
    for (const std::unique_ptr<shadow::DrawingRecord>& record : records) {
        const auto* canvas = dynamic_cast<const canvas::CanvasRecords*>(record.get());
        // The type is checked before the channel, so a foreign record is fatal even when nothing
        // would be sent.
        if (!canvas)
            platform::fatal_stop("renderer::send_canvas_commands: a drawing record of no canvas");
        if (!r.channel) continue;
        wire::send_canvas_commands(*r.channel, canvas->canvas_id,
                                   static_cast<uint32_t>(canvas->width),
                                   static_cast<uint32_t>(canvas->height), canvas->records);
    }
}

void install_endpoint(Services& services) {
    // A service that is already set is kept, so a caller that wants its own must set it before
    // this call.
    if (!services.send_updates)
        services.send_updates = [](Renderer& r, glue::Outgoing& out,
                                   const std::optional<glue::ClaimAnswer>& claim) {
            send_updates(r, out, nullptr, nullptr, claim);
        };
    if (!services.send_gesture_updates)
        services.send_gesture_updates = [](Renderer& r, glue::Outgoing& out,
                                           const GestureAnswer& answer) {
            send_updates(r, out, &answer, nullptr, std::nullopt);
        };
    if (!services.send_canvas_records)
        services.send_canvas_records = [](Renderer& r, shadow::DrawingRecords records) {
            send_canvas_commands(r, std::move(records));
        };
}

}  // namespace renderer
