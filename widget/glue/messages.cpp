/*
 * Handles the JSON messages addressed to the renderer and tracks the widget's start-up. A "frozen"
 * or "requestFrame" message is dealt with here. Others go to the renderer, and the messages it
 * answers with are delivered once the channel has been checked. The flags in GlueState carry
 * start-up progress from one message to the next, so that controls 0x40 and 0x41 each go out once.
 */
#include <cmath>

#include "widget/glue/glue.h"

namespace glue {

namespace {

// The message's type: the first "type" entry when it is a string.
std::string_view message_type(const json::JsonValue& message) {
    if (!message.is_object()) return std::string_view();
    for (const json::JsonValue::Entry& e : message.as_object()) {
        if (e.key.view() == "type") return e.value.is_string() ? e.value.as_string() : "";
    }
    return std::string_view();
}

bool is_start_up_query_id(const json::JsonValue* qid) {
    if (!qid || !qid->is_number()) return false;
    double q = qid->as_number();
    return q > -2147483648.0 && q < 2147483647.0 && std::trunc(q) == -1.0;
}

void send_control(RendererShared& shared, uint8_t kind) {
    std::string control("\xFF", 1);
    control.push_back(static_cast<char>(kind));
    shared.link->port->send_binary(std::move(control));
}

}  // namespace

void handle_renderer_message(RendererShared& shared, GlueState& glue,
                             const json::JsonValue& message) {
    RendererLink& link = *shared.link;
    RendererLink::Flags f = link.flags();
    if (f.stopped || f.closed || f.frozen) return;
    std::string_view type = message_type(message);
    if (type == "frozen") {
        {
            // The lock covers only the flag; the rest of the freeze runs without it.
            platform::LockGuard guard(link.queue_lock);
            link.frozen = true;
        }
        glue.cursor_state.reset();
        glue.mouse_press = MousePress{};
        glue.touch_press = TouchPress{};
        // The widget is drawn stopped from now on; one frozen before Open
        // is drawn so when it opens.
        FrozenPage page;
        if (const json::JsonValue* reason = message.get("reason"); reason && reason->is_string())
            page.reason = reason->as_string();
        if (const json::JsonValue* fatal = message.get("fatal"); fatal && fatal->is_bool())
            page.fatal = fatal->as_bool();
        if (glue.renderer) {
            glue.renderer->freeze_page(page.reason, page.fatal);
            check_channel(shared, glue);
        } else {
            // Without a renderer the reason and the fatal flag are kept for Open.
            glue.frozen_page = std::move(page);
        }
        return;
    }
    if (!glue.renderer) return;
    Renderer& r = *glue.renderer;
    if (type == "requestFrame") {
        if (!r.channel->failed()) {
            r.frame_requested = true;
            Outgoing none;
            r.send_updates(none, std::nullopt);
        }
        check_channel(shared, glue);
        return;
    }
    Outgoing out = r.handle_message(message);
    check_channel(shared, glue);
    // The message may have ended the link, in which case its answers are dropped.
    if (link.stopped_or_closed()) return;
    bool first_ops = false;
    if (type == "ops") {
        const json::JsonValue* ops = message.get("ops");
        if (ops && ops->is_array() && !ops->as_array().empty()) {
            // Read before ops_seen is set, so only the first non-empty batch counts.
            first_ops = !glue.ops_seen;
            glue.ops_seen = true;
        }
    } else if (type == "query" && is_start_up_query_id(message.get("qid"))) {
        glue.init_query_seen = true;
    }
    bool completes = false;
    // The batch and the query may come in either order; whichever is second completes start-up,
    // and init_reported keeps that to one time.
    if (glue.ops_seen && glue.init_query_seen && !glue.init_reported) {
        glue.init_reported = true;
        completes = true;
    }
    if (first_ops) send_control(shared, 0x40);
    if (completes) {
        send_control(shared, 0x41);
        // The viewport query adds to the same list, so its messages follow those the batch
        // produced.
        if (type == "ops") {
            r.run_viewport_query(out);
            check_channel(shared, glue);
            if (link.stopped_or_closed()) return;
        }
    }
    deliver_outgoing(shared, glue, std::move(out.messages));
    if (glue.renderer) glue.renderer->refresh_cursor(glue);
}

}  // namespace glue
