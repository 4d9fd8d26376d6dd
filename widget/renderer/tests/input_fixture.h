/*
 * Gives the input tests a renderer with a laid-out page and no frame run. A test calls load()
 * first, which fills the shadow document, lays it out and maps node ids to elements; hit tests
 * depend on that map. It then sends messages, usually listen_all(), and feeds input through
 * pointer() or hover(). Both collect what the renderer put out and add the moves still held back.
 * summary() turns the result into one line that tables can compare.
 */
#pragma once
// A renderer with the input services over a small laid-out document, and
// a compact text of what pointer and hover input sent to the widget.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/render_tree/tests/test_container.h"
#include "widget/renderer/document_patch.h"
#include "widget/renderer/tests/fixture.h"
#include "widget/renderer/input.h"
#include "widget/renderer/renderer.h"
#include "widget/shadow/tests/fixture.h"

namespace renderer::testing {

// Laid out with no body margin at a width of 300:
//   #1 outer  (0, 0, 200, 100)  holding #2 inner (0, 0, 100, 50) and
//             the text 4 after it
//   #3 other  (0, 100, 200, 100)
inline constexpr std::string_view kInputPage = R"([
    {"op":"el","id":1000,"adopt":"body"},
    {"op":"el","id":50,"tag":"style"},{"op":"ins","id":50,"parent":1000},
    {"op":"css","id":50,"text":"body{margin:0} div{height:100px;width:200px} #i{width:100px;height:50px} CSS"},
    {"op":"el","id":1,"tag":"div","attrs":[["id","o"]]},{"op":"ins","id":1,"parent":1000},
    {"op":"el","id":2,"tag":"div","attrs":[["id","i"]]},{"op":"ins","id":2,"parent":1},
    {"op":"el","id":3,"tag":"div","attrs":[["id","s"]]},{"op":"ins","id":3,"parent":1000}
])";

struct InputFixture : ::testing::Test {
    // Milliseconds. The renderer's clock reads this member through the lambda in SetUp, so a test
    // lets time pass by adding to it. SetUp does not reset it.
    double clock_ms = 10000;
    std::shared_ptr<Services> services = std::make_shared<Services>();
    std::unique_ptr<Renderer> r;
    // The gesture answers handed to the hook below, oldest first; the hook records them instead of
    // sending them on.
    std::vector<GestureAnswer> answers;

    // Also called by tests in the middle of a loop: it replaces the renderer, and with it the
    // document, the pointers and the settings. `services` and `answers` live on across such calls.
    void SetUp() override {
        install_input_services(*services);
        services->send_gesture_updates = [this](Renderer&, glue::Outgoing&,
                                                const GestureAnswer& a) { answers.push_back(a); };
        glue::RendererSetup setup;
        setup.clock = [this] { return clock_ms; };
        setup.width = 300;
        r = std::make_unique<Renderer>(std::move(setup), services);
        r->widget_width = 300;
        r->layout.container.viewport.width = 300;
        r->layout.container.viewport.height = 400;
    }

    // Builds the shadow document from `ops` with `css` in its style element
    // and lays it out.
    void load(std::string_view css = "", std::string_view extra_ops = "") {
        std::string ops(kInputPage);
        // The search is case-sensitive, so the op name "css" is passed over and the placeholder at
        // the end of the style text is found. `css` lands inside a JSON string as it is and must
        // not hold bare quotes or backslashes.
        const size_t at = ops.find("CSS");
        ops.replace(at, 3, css);
        if (!extra_ops.empty()) {
            // Removes the closing bracket of the batch so more ops can follow. `extra_ops` is
            // therefore a comma-separated list of objects without brackets of its own.
            ops.pop_back();
            ops += ",";
            ops += extra_ops;
            ops += "]";
        }
        shadow::testing::FakeRenderer fake;
        shadow::testing::apply(r->shadow, fake, ops);
        DocumentState& doc = r->layout.state;
        // The layout document is parsed from the shadow tree's own HTML, so both describe the same
        // page at this point. Later ops on the shadow tree do not reach it until a new layout.
        doc.document = std::make_unique<vireolay::Document>(vireolay::Document::create_from_html(
            r->shadow.serialize_html({}), vireolay::testing_support::kTestMasterSheet,
            r->layout.options, r->layout.stages));
        doc.load.loaded = 1;
        vireolay::LayoutContext context;
        context.options = &r->layout.options;
        vireolay::render_layout::layout_pass(*doc.document, context);
        rebuild_node_map(doc, *r->layout.names);
    }

    json::JsonValue message(std::string_view text) {
        std::optional<json::JsonValue> v = json::parse(text);
        EXPECT_TRUE(v.has_value()) << text;
        return v ? std::move(*v) : json::JsonValue();
    }
    void send(std::string_view text) { r->handle_message(message(text)); }

    // "click" is not among the types, yet the tests expect clicks after this call: they are sent
    // without a listener.
    void listen_all() {
        send(
            R"({"type":"listen","types":["pointerdown","pointerup","pointermove","pointercancel","mousedown",
            "mouseup","mousemove","touchstart","touchmove","touchend","touchcancel","dblclick","contextmenu",
            "gotpointercapture","lostpointercapture","pointerover","pointerout","pointerenter","pointerleave",
            "mouseover","mouseout","mouseenter","mouseleave"]})");
    }

    // One pointer message; the messages it produced (held moves included).
    glue::Outgoing pointer(uint32_t phase, double x, double y, uint32_t id = 1, bool mouse = false,
                           uint32_t button = 0, bool primary = true) {
        remote::PointerInput in;
        in.phase = phase;
        in.x = x;
        in.y = y;
        in.pointer_id = id;
        in.primary = primary ? 1 : 0;
        in.mouse = mouse ? 1 : 0;
        in.button = button;
        glue::Outgoing out;
        r->dispatch_input(in, out);
        // Moves are held for coalescing. Those still waiting are added here at the end, which is
        // why they follow the other messages of the same call.
        events::flush_pending_moves(r->events, out.messages);
        return out;
    }

    glue::Outgoing hover(double x, double y, uint32_t left = 0) {
        glue::Outgoing out;
        r->update_hover(x, y, 0, left, out);
        events::flush_pending_moves(r->events, out.messages);
        return out;
    }
};

// Gives -1 for a missing or non-numeric field, so a result of -1 does not tell an absent field
// from a real -1.
inline double number_of(const json::JsonValue& v, std::string_view key) {
    const json::JsonValue* n = v.get(key);
    return n != nullptr && n->is_number() ? n->as_number() : -1;
}

inline std::string string_of(const json::JsonValue& v, std::string_view key) {
    const json::JsonValue* s = v.get(key);
    return s != nullptr && s->is_string() ? std::string(s->as_string()) : std::string();
}

// A missing field or one of another type counts as false.
inline bool bool_of(const json::JsonValue& v, std::string_view key) {
    const json::JsonValue* b = v.get(key);
    return b != nullptr && b->is_bool() && b->as_bool();
}

// "type@target" per event ("click@2/1" with its detail; "+u" when not
// trusted), "gesture:x"/"gesture:xh"/"gesture:" for claims, and
// "bubble:gesture/action" for a press handed to the bubble; one space
// between entries.
inline std::string summary(const glue::Outgoing& out) {
    std::string text;
    for (const json::JsonValue& m : out.messages) {
        const std::string type = string_of(m, "type");
        std::string entry;
        if (type == "event") {
            // An event message must carry "ev"; it is dereferenced without a check.
            const json::JsonValue& ev = *m.get("ev");
            const std::string ev_type = string_of(ev, "type");
            entry = ev_type + "@" + std::to_string(static_cast<int64_t>(number_of(ev, "targetId")));
            if (ev_type == "click" || ev_type == "dblclick")
                entry += "/" + std::to_string(static_cast<int>(number_of(ev, "detail")));
            // A missing "trusted" is marked like a false one.
            if (!bool_of(m, "trusted")) entry += "+u";
        } else if (type == "gesture") {
            // The prefix is written even when nothing is claimed. Of the claims, the horizontal
            // one and the hold are shown; the fields "y" and "wants" are not.
            entry = "gesture:";
            if (bool_of(m, "x")) entry += "x";
            if (bool_of(m, "hold")) entry += "h";
        } else if (type == "bubble") {
            entry = "bubble:" + string_of(m, "gesture") + "/" + string_of(m, "action");
            if (bool_of(m, "edge")) entry += "/edge";
        } else {
            // Other messages appear by their bare type, such as "size" or "violation".
            entry = type;
        }
        if (!text.empty()) text += ' ';
        text += entry;
    }
    return text;
}

}  // namespace renderer::testing
