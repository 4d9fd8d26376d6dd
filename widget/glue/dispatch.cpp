/*
 * Takes the binary messages sent to a widget's renderer and turns them into renderer calls, JSON
 * messages for the widget engine and binary controls back through the port. A message starting
 * with 0xFF is a control, handled even before a renderer exists; others need the renderer that
 * Open builds. Platform input is decoded, acted on, followed by press and cursor bookkeeping, and
 * then its messages are delivered. GlueState carries presses, readiness and a kept size report
 * between messages. The first error marks the link stopped, after which dispatch ignores what
 * arrives, so steps that can fail are followed by check_channel and a test of the link.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <string>

#include "widget/glue/glue.h"
#include "platform/system/fatal.h"

namespace glue {

namespace {

constexpr size_t kErrorTextCut = 4096;
constexpr double kMaxWidth = 1048576.0;

// Writes the lowest byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02
// 01. put_u64 does the same with eight bytes, and read_u64 is its inverse.
void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_u64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The negated comparison is what catches NaN, since w <= 0 would be false for it. Infinity comes
// out as kMaxWidth.
double clamp_width(double w) {
    if (!(w > 0)) return 0;  // negative or not a number
    return std::min(w, kMaxWidth);
}

// The press counter is left alone, so a later press cannot take the id of one dropped here.
void clear_presses(GlueState& glue) {
    glue.mouse_press = MousePress{};
    glue.touch_press = TouchPress{};
}

// The string value of `key` in an object, or empty.
std::string_view string_at(const json::JsonValue& value, std::string_view key) {
    // A missing key, a value that is not a string and an empty string all look the same to the
    // caller.
    const json::JsonValue* v = value.get(key);
    return v && v->is_string() ? v->as_string() : std::string_view();
}

// Runs at most once per widget, because it moves the name table out of shared; handle_control
// refuses a second Open. The ratio must be finite already, and is held between 0.25 and 64, so 0
// or a negative number becomes 0.25.
void open_renderer(RendererShared& shared, GlueState& glue, double ratio) {
    std::shared_ptr<RendererLink> link = shared.link;
    auto channel = std::make_shared<remote::RemoteChannel>(shared.caps, link);
    RendererSetup setup;
    setup.device_pixel_ratio = std::min(64.0, std::max(0.25, ratio));
    setup.width = clamp_width(shared.initial_width);
    setup.clock = *shared.clock;
    setup.channel = channel;
    // The renderer alone holds its table from now on, so that a stopped
    // widget's renderer can let it go before the close.
    setup.names = std::move(shared.name_table);
    // These are bare addresses inside the link, good only as long as the link lives.
    setup.closing = &link->closing;
    setup.held_text = &link->held_text;
    // Copied out now because setup is moved into the builder on the next lines.
    double ratio_used = setup.device_pixel_ratio;
    double width = setup.width;
    std::unique_ptr<Renderer> renderer = shared.build(std::move(setup));
    if (!renderer) platform::fatal_stop("glue::dispatch: the renderer builder gave no renderer");
    renderer->device_pixel_ratio = ratio_used;
    renderer->widget_width = width;
    renderer->channel = channel;
    renderer->min_height = 50.0;
    renderer->max_height = 600.0;
    renderer->profile_max_height.reset();
    renderer->content_height = 0.0;
    renderer->layout_viewport_height = 50;
    renderer->needs_paint = true;
    renderer->selection_changed = true;
    renderer->frame_requested = false;
    renderer->rebuild_ua_sheet();
    renderer->end_step(false);
    Outgoing first;
    renderer->send_updates(first, std::nullopt);
    // Must come before check_channel, which looks at glue.renderer and does nothing while that is
    // null.
    glue.renderer = std::move(renderer);
    check_channel(shared, glue);
    if (link->stopped_or_closed()) return;
    glue.renderer->font_resolver = std::make_unique<CanvasFontResolver>(link);
    // A freeze that was noted while there was no renderer is applied now and then forgotten, ahead
    // of the color scheme and the ready message.
    if (glue.frozen_page) {
        glue.renderer->freeze_page(glue.frozen_page->reason, glue.frozen_page->fatal);
        glue.frozen_page.reset();
        check_channel(shared, glue);
        if (link->stopped_or_closed()) return;
    }
    // This can produce a size report while ready_sent is still false. outgoing_text then keeps the
    // report, and send_ready delivers it right after the ready message, so the order of these two
    // calls matters.
    set_color_scheme(shared, glue);
    send_ready(shared, glue);
}

void handle_control(RendererShared& shared, GlueState& glue, std::string_view message) {
    // Kind 0 means the message is too short or its kind is unknown. It ends in the default case,
    // as do kinds that control_kind knows but this switch does not list.
    uint8_t k = control_kind(message);
    bool open = glue.renderer != nullptr;
    switch (k) {
        case 1: {
            bool finite = false;
            double ratio = 0;
            // Two header bytes and an eight-byte double. The size test guards read_u64, which ends
            // the process on a short cursor; a wrong size leaves finite false and so shares the
            // error of a NaN or infinite ratio.
            if (message.size() == 10) {
                std::string_view cursor = message.substr(2);
                ratio = std::bit_cast<double>(read_u64(cursor));
                finite = std::isfinite(ratio);
            }
            if (open)
                report_error(shared, glue, "a second Open");
            else if (finite)
                open_renderer(shared, glue, ratio);
            else
                report_error(shared, glue, "an Open that did not decode");
            return;
        }
        case 7:
            if (message.size() == 2)
                refill_font_budgets(*shared.link);
            else
                report_error(shared, glue, "a canvas refill that did not decode");
            return;
        case 2:
        case 3:
        case 4: {
            if (!open) {
                report_error(shared, glue, "a press control came before Open");
                return;
            }
            // As for Open, the exact size has to be checked before read_u64, so that a malformed
            // message stops this widget and not the whole process.
            if (message.size() != 10) {
                report_error(shared, glue, "a press control that did not decode");
                return;
            }
            std::string_view cursor = message.substr(2);
            uint64_t id = read_u64(cursor);
            if (k == 2)
                release_mouse_press(shared, glue, id);
            else if (k == 3)
                release_touch_press_once(shared, glue, id);
            else
                release_touch_press(shared, glue, id);
            return;
        }
        default:
            report_error(shared, glue, "a control the widget helper does not take");
            return;
    }
}

// The press bookkeeping's down, move and up part; answers the click id
// that an up of a mouse press gives.
std::optional<uint64_t> book_press(GlueState& glue, const remote::PointerInput& p) {
    // Touch and mouse presses draw ids from one counter, so an id names one press across both. The
    // counter ends the process instead of wrapping, which keeps ids from repeating. Phase 0 starts
    // a press, 2 ends it and 3 drops it without a click; only the mouse path can answer an id.
    if (p.mouse == 0) {
        if (p.phase == 0) {
            if (glue.press_counter == UINT64_MAX)
                platform::fatal_stop("glue::dispatch: the press counter overflowed");
            glue.press_counter += 1;
            glue.touch_press = TouchPress{glue.press_counter, {}, true, false};
        } else if (p.phase == 2 || p.phase == 3) {
            glue.touch_press = TouchPress{};
        }
        return std::nullopt;
    }
    std::optional<uint64_t> click;
    if (p.phase == 0) {
        if (glue.press_counter == UINT64_MAX)
            platform::fatal_stop("glue::dispatch: the press counter overflowed");
        glue.press_counter += 1;
        glue.mouse_press = MousePress{};
        glue.mouse_press.id = glue.press_counter;
        glue.mouse_press.active = true;
        glue.mouse_press.context = p.button == 2;
    } else if (p.phase == 2) {
        // The id has to be read before the press is reset. A press begun with button 2 gives no
        // click id.
        if (glue.mouse_press.active && !glue.mouse_press.context) click = glue.mouse_press.id;
        glue.mouse_press = MousePress{};
    } else if (p.phase == 3) {
        glue.mouse_press = MousePress{};
    }
    return click;
}

// After the action of kinds 5 and 6; false when the item must stop.
bool pointer_tail(RendererShared& shared, GlueState& glue, const remote::PlatformInput& input,
                  Outgoing& out) {
    glue.input_count += 1;
    Renderer& r = *glue.renderer;
    if (const auto* hover = std::get_if<remote::HoverInput>(&input)) {
        if (hover->left == 0) {
            glue.pointer_position = PointerPosition{hover->x, hover->y};
        } else {
            glue.pointer_position.reset();
            glue.cursor_state.reset();
        }
    } else if (const auto* p = std::get_if<remote::PointerInput>(&input); p && p->mouse == 1) {
        if (p->button == 0) glue.pointer_position = PointerPosition{p->x, p->y};
        // book_press has already run for this input: on phase 0 it left a fresh active press for
        // the position and target to be filled in, and on phase 2 or 3 it cleared the press, so
        // that neither gets past the next test.
        MousePress& press = glue.mouse_press;
        if (press.active) {
            if (p->phase == 0) {
                press.down_x = p->x;
                press.down_y = p->y;
                press.target = r.query_element_at(p->x, p->y);
                press.layout_generation = r.layout_generation();
                press.valid = !press.context;
            } else if (p->phase == 1) {
                // Moved stays set once the pointer has gone more than 10 from the down point, even
                // if it comes back. An offset of (6, 8) is exactly 10 and does not count.
                if (!press.moved) {
                    double dx = p->x - press.down_x, dy = p->y - press.down_y;
                    press.moved = std::sqrt(dx * dx + dy * dy) > 10.0;
                }
                // After such a move the press stays valid only while the layout is unchanged and
                // the same element is under the pointer. Since valid is part of the condition, one
                // miss is final for that press.
                if (press.moved && press.valid)
                    press.valid = r.layout_generation() == press.layout_generation &&
                                  r.query_element_at(p->x, p->y) == press.target;
            }
        }
        check_channel(shared, glue);
        if (shared.link->stopped_or_closed()) return false;
    }
    if (!glue.renderer) return false;
    glue.cursor_is_pointer = glue.renderer->cursor_at() == "pointer";
    glue.renderer->update_cursor(glue, out);
    return !shared.link->stopped_or_closed();
}

// Matches messages shaped like {"type":"event","ev":{"type":"click"}}. It has to run before
// delivery, which empties the messages.
bool has_click_event(const std::vector<json::JsonValue>& list) {
    for (const json::JsonValue& m : list) {
        if (string_at(m, "type") != "event") continue;
        const json::JsonValue* ev = m.get("ev");
        if (ev && string_at(*ev, "type") == "click") return true;
    }
    return false;
}

// Does the renderer work for one decoded input and collects the results in out; nothing is
// delivered from here. The caller must make sure that glue.renderer is set.
void act(GlueState& glue, const remote::PlatformInput& input, Outgoing& out) {
    Renderer& r = *glue.renderer;
    if (const auto* tick = std::get_if<remote::FrameTick>(&input)) {
        // The request flag is passed on and cleared, so that one request gives one frame event. A
        // tick that does not run leaves the flag pending, yet still sends its frame.
        if (tick->run) {
            out.messages = r.run_frame(tick->frame_id);
            out.frame_event = r.frame_requested;
            r.frame_requested = false;
        }
        r.send_frame(tick->frame_id, tick->mode, out);
    } else if (const auto* w = std::get_if<remote::WidgetWidth>(&input)) {
        double width = clamp_width(w->width);
        // The difference is taken from the last applied width, so small steps add up: from 300, a
        // width of 300.005 is skipped, but 300.012 after it is applied.
        if (std::fabs(width - r.widget_width) >= 0.01) {
            r.widget_width = width;
            r.set_viewport(width, r.device_pixel_ratio);
            r.end_step(false);
            r.report_viewport(out);
        }
        r.send_updates(out, std::nullopt);
    } else if (const auto* h = std::get_if<remote::ProfileMaxHeight>(&input)) {
        // NaN is handled first because std::clamp would hand it back unchanged. The height is
        // stored without the 4000 limit: on a profile surface 5000 gives a profile_max_height of
        // 5000 and a max_height of 4000.
        double height = std::isnan(h->height) ? 50.0 : std::clamp(h->height, 50.0, 16384.0);
        r.profile_max_height = height;
        double max = r.on_profile_surface() ? std::min(height, 4000.0) : height;
        if (max != r.max_height) {
            r.max_height = max;
            r.end_step(false);
            r.report_viewport(out);
        }
        r.send_updates(out, std::nullopt);
    } else if (const auto* s = std::get_if<remote::ColorScheme>(&input)) {
        if (r.set_document_scheme(s->dark == 1)) {
            r.rebuild_ua_sheet();
            r.end_step(false);
            r.report_viewport(out);
        }
        r.send_updates(out, std::nullopt);
    } else if (const auto* p = std::get_if<remote::PointerInput>(&input)) {
        r.dispatch_input(*p, out);
        r.send_gesture_claims(out);
    } else if (const auto* hv = std::get_if<remote::HoverInput>(&input)) {
        r.update_hover(hv->x, hv->y, hv->modifiers, hv->left, out);
        r.send_gesture_claims(out);
    } else if (std::holds_alternative<remote::SelectionClear>(input)) {
        if (r.clear_selection()) {
            r.needs_paint = true;
            r.selection_changed = true;
        }
        r.send_updates(out, std::nullopt);
    } else if (const auto* c = std::get_if<remote::ClaimQuery>(&input)) {
        // The answer carries back the two values of the query, so that the asker can match them
        // up. Other inputs pass no answer.
        ClaimFlags flags = r.claims_at(c->x, c->y);
        r.send_updates(out, ClaimAnswer{c->first, c->second, flags});
    }
}

bool is_valid_tick_prestep(std::string_view m) {
    // The size test comes first and keeps the fixed indexes in range.
    return m.size() == 12 && static_cast<uint8_t>(m[0]) == 1 && static_cast<uint8_t>(m[1]) == 1 &&
           m[10] == 0 && (m[11] == 1 || m[11] == 2);
}

void handle_platform(RendererShared& shared, GlueState& glue, std::string_view message) {
    RendererLink& link = *shared.link;
    std::optional<uint64_t> click;
    bool context_down = false;
    // The viewport query runs, and its messages go out, before the tick itself is decoded and
    // acted on. Either step can stop the widget, hence the two tests.
    if (is_valid_tick_prestep(message)) {
        Outgoing report;
        glue.renderer->run_viewport_query(report);
        check_channel(shared, glue);
        if (link.stopped_or_closed()) return;
        deliver_outgoing(shared, glue, std::move(report.messages));
        if (link.stopped_or_closed()) return;
    }
    remote::DecodedInput decoded;
    // Pointer input is decoded once ahead of the channel, with the shared caps, so that the press
    // is booked even if the channel has already failed and the decoding below is skipped.
    if (message.size() == 36 && static_cast<uint8_t>(message[0]) == 5) {
        decoded = remote::decode_platform_input(message, shared.caps);
        if (decoded.input) {
            const auto& p = std::get<remote::PointerInput>(*decoded.input);
            click = book_press(glue, p);
            context_down = p.mouse == 1 && p.phase == 0 && p.button == 2;
        }
    }
    Outgoing out;
    bool acted = false;
    std::optional<remote::PlatformInput> input;
    {
        // The guard ends with this block, before act runs. A decoding error is recorded on the
        // channel, and check_channel below turns it into a reported error.
        remote::RemoteChannel::Guard channel(*glue.renderer->channel);
        if (!channel.failed()) {
            decoded = remote::decode_platform_input(message, channel.caps());
            if (decoded.input)
                input = *decoded.input;
            else
                channel.fail_with(decoded.error);
        }
    }
    if (input) {
        act(glue, *input, out);
        acted = true;
    }
    if (glue.renderer && glue.renderer->channel->failed()) out.messages.clear();
    check_channel(shared, glue);
    if (link.stopped_or_closed() || !glue.renderer) return;
    if (acted && (std::holds_alternative<remote::PointerInput>(*input) ||
                  std::holds_alternative<remote::HoverInput>(*input))) {
        if (!pointer_tail(shared, glue, *input, out)) return;
    }
    // The control goes out ahead of the JSON messages, so the press id arrives at the port before
    // the click event is delivered. It is sent only if the renderer really produced a click.
    if (click && has_click_event(out.messages)) {
        std::string control("\xFF\x46", 2);
        put_u64(control, *click);
        link.port->send_binary(std::move(control));
    }
    if (acted) {
        // While a touch is down, touch context menu events made by a running tick are taken out of
        // the messages and held until a release control names the press. The skip flag lets the
        // events of one running tick through.
        if (const auto* tick = std::get_if<remote::FrameTick>(&*input);
            tick && tick->run && glue.touch_press.active) {
            if (glue.touch_press.skip_next_capture) {
                glue.touch_press.skip_next_capture = false;
            } else {
                for (json::JsonValue& e : take_context_menu_events(out.messages, "touch"))
                    glue.touch_press.held.push_back(std::move(e));
            }
        }
        // Only a button 2 mouse down captures here. Held events go out on a release with the
        // matching id; if the press ends first, they are dropped with it.
        if (context_down) glue.mouse_press.held = take_context_menu_events(out.messages, "mouse");
    }
    bool frame_event = out.frame_event;
    deliver_outgoing(shared, glue, std::move(out.messages));
    // The frame event follows the messages of the tick that asked for it, and is left out if
    // delivering them stopped the widget.
    if (frame_event && !link.stopped_or_closed()) {
        json::JsonValue frame = json::JsonValue::make_object();
        frame.insert_str("type", "frame");
        frame.insert_f64("time", (*shared.clock)());
        deliver_event_message(shared, glue, frame);
    }
    if (glue.renderer && !link.stopped_or_closed()) glue.renderer->refresh_cursor(glue);
}

void release_held(RendererShared& shared, GlueState& glue, std::vector<json::JsonValue>& held) {
    // The list is taken over and held is emptied before delivery, so a second release of the same
    // press sends nothing. The clear is needed because a moved-from vector has no promised
    // content.
    std::vector<json::JsonValue> list = std::move(held);
    held.clear();
    deliver_outgoing(shared, glue, std::move(list));
}

}  // namespace

// Returns 0 for anything that is not a known control: FF 42 gives 0x42, while FF 08 gives 0. Only
// the first two bytes are looked at, so callers must check the length of the rest.
uint8_t control_kind(std::string_view m) {
    if (m.size() < 2 || static_cast<uint8_t>(m[0]) != 0xFF) return 0;
    uint8_t k = static_cast<uint8_t>(m[1]);
    return (k >= 1 && k <= 7) || (k >= 0x40 && k <= 0x46) ? k : 0;
}

// Reads the lowest byte first and moves the cursor past the eight bytes: 02 01 followed by six
// zeros is 258. The cast to uint8_t keeps bytes from 0x80 up from being sign-extended into the
// higher bits.
uint64_t read_u64(std::string_view& cursor) {
    if (cursor.size() < 8) platform::fatal_stop("glue::read_u64: fewer than 8 bytes left");
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(cursor[size_t(i)]);
    cursor.remove_prefix(8);
    return v;
}

void dispatch(RendererShared& shared, GlueState& glue, std::string_view message) {
    if (shared.link->stopped_or_closed()) return;
    // An empty message is not a control and takes the renderer path, where decoding decides about
    // it.
    if (!message.empty() && static_cast<uint8_t>(message[0]) == 0xFF) {
        handle_control(shared, glue, message);
        return;
    }
    if (!glue.renderer) {
        report_error(shared, glue, "a renderer message came before Open");
        return;
    }
    handle_platform(shared, glue, message);
}

void report_error(RendererShared& shared, GlueState& glue, std::string_view text) {
    RendererLink& link = *shared.link;
    {
        // Test and set happen under one lock, so that of several errors only the first is sent.
        // The lock is released before the port is used.
        platform::LockGuard guard(link.queue_lock);
        if (link.stopped) return;
        link.stopped = true;
    }
    glue.pending_size_report.reset();
    glue.cursor_state.reset();
    clear_presses(glue);
    std::string_view cut = text.substr(0, kErrorTextCut);
    // The length is that of the cut text, not of the original. "a second Open" goes out as FF 42,
    // then 0D 00 00 00, then its 13 bytes.
    std::string control("\xFF\x42", 2);
    put_u32(control, static_cast<uint32_t>(cut.size()));
    control.append(cut);
    link.port->send_binary(std::move(control));
}

void release_mouse_press(RendererShared& shared, GlueState& glue, uint64_t id) {
    MousePress& p = glue.mouse_press;
    // A release may name a press that has since ended or been replaced. The id test makes such a
    // late release do nothing.
    if (p.active && p.context && p.id == id) release_held(shared, glue, p.held);
}

void release_touch_press(RendererShared& shared, GlueState& glue, uint64_t id) {
    TouchPress& p = glue.touch_press;
    if (p.active && p.id == id) release_held(shared, glue, p.held);
}

// Differs from release_touch_press in that the next running tick's context menu events are not
// held back. The flag is set even when nothing was held.
void release_touch_press_once(RendererShared& shared, GlueState& glue, uint64_t id) {
    TouchPress& p = glue.touch_press;
    if (p.active && p.id == id) {
        release_held(shared, glue, p.held);
        glue.touch_press.skip_next_capture = true;
    }
}

namespace {

// The text of a message for the widget engine; none when it is not to go
// (a size report before "ready" is kept for then instead).
std::optional<std::string> outgoing_text(RendererShared& shared, GlueState& glue,
                                         const json::JsonValue& message) {
    // A frozen, stopped or closed link drops the message altogether, a size report included.
    // Before ready, a newer size report replaces the older one and other messages are lost.
    RendererLink::Flags f = shared.link->flags();
    if (f.frozen || f.stopped || f.closed) return std::nullopt;
    if (glue.ready_sent) return json::to_string(message);
    if (string_at(message, "type") == "size") glue.pending_size_report = json::to_string(message);
    return std::nullopt;
}

}  // namespace

void deliver_event_message(RendererShared& shared, GlueState& glue,
                           const json::JsonValue& message) {
    if (std::optional<std::string> text = outgoing_text(shared, glue, message))
        shared.link->deliver_text(std::move(*text));
}

void deliver_outgoing(RendererShared& shared, GlueState& glue, std::vector<json::JsonValue> list) {
    // Each message is given up once written: a query's answer may hold a
    // canvas's pixels as 89 MB of Base64, and the engine's side parses the
    // text into a value of its own.
    for (json::JsonValue& m : list) {
        // The flags are read again for each message, so if the widget stops midway, the rest of
        // the list is dropped.
        std::optional<std::string> text = outgoing_text(shared, glue, m);
        m = json::JsonValue();
        if (text) shared.link->deliver_text(std::move(*text));
    }
}

// An empty error text means that the channel has not failed. Calling this repeatedly does no harm,
// as report_error returns at once when the link is already stopped.
void check_channel(RendererShared& shared, GlueState& glue) {
    if (!glue.renderer || !glue.renderer->channel) return;
    std::string error = glue.renderer->channel->error();
    if (!error.empty()) report_error(shared, glue, error);
}

// Needs both the renderer and the request for ready, in whichever order they come, and sends at
// most once. It can therefore be called whenever one of them changes.
void send_ready(RendererShared& shared, GlueState& glue) {
    if (!glue.renderer || !glue.ready_requested || glue.ready_sent) return;
    RendererLink& link = *shared.link;
    if (link.stopped_or_closed()) return;
    glue.ready_sent = true;
    link.deliver_text(R"({"type":"ready"})");
    std::optional<std::string> size = std::move(glue.pending_size_report);
    // Moving out of an optional leaves it engaged, so without the reset a spent report would still
    // look pending.
    glue.pending_size_report.reset();
    if (size && !link.stopped_or_closed()) link.deliver_text(std::move(*size));
}

void set_color_scheme(RendererShared& shared, GlueState& glue) {
    check_channel(shared, glue);
    if (shared.link->stopped_or_closed() || !glue.renderer) return;
    // Takes the same steps as the ColorScheme input in act, but with the value kept in glue, and
    // delivers the messages itself.
    Renderer& r = *glue.renderer;
    Outgoing out;
    if (r.set_document_scheme(glue.dark)) {
        r.rebuild_ua_sheet();
        r.end_step(false);
        r.report_viewport(out);
    }
    r.send_updates(out, std::nullopt);
    check_channel(shared, glue);
    if (shared.link->stopped_or_closed()) return;
    deliver_outgoing(shared, glue, std::move(out.messages));
    if (glue.renderer) glue.renderer->refresh_cursor(glue);
}

// Splits the list in two and keeps the order in both parts. From a size report, a mouse context
// menu event and a touch one, asking for "touch" returns the last and leaves the first two in
// list.
std::vector<json::JsonValue> take_context_menu_events(std::vector<json::JsonValue>& list,
                                                      std::string_view pointer_type) {
    std::vector<json::JsonValue> taken;
    std::vector<json::JsonValue> kept;
    for (json::JsonValue& m : list) {
        const json::JsonValue* ev = string_at(m, "type") == "event" ? m.get("ev") : nullptr;
        if (ev && string_at(*ev, "type") == "contextmenu" &&
            string_at(*ev, "pointerType") == pointer_type)
            taken.push_back(std::move(m));
        else
            kept.push_back(std::move(m));
    }
    list = std::move(kept);
    return taken;
}

}  // namespace glue
