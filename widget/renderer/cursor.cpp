// Mouse cursor feedback: after pointer and hover input, and after a layout
// change while the mouse is over the widget, the client learns whether the
// element under the mouse asks for the pointing hand. The answer is read
// after the hover and pressed states were applied, so a rule such as
// a:hover{cursor:pointer} counts; the client is told (control 0xFF 0x44)
// only when it differs from the cursor style that the pointer message
// already reported.
#include <string>

#include "widget/glue/glue.h"
#include "widget/css/css.h"
#include "widget/renderer/input.h"
#include "widget/renderer/renderer.h"

namespace renderer {

namespace {

// What the feedback keeps between runs: the layout generation of the last.
struct CursorMemory final : glue::CursorState {
    uint32_t generation = 0;
};

CursorMemory& memory_of(glue::GlueState& glue) {
    auto* m = dynamic_cast<CursorMemory*>(glue.cursor_state.get());
    if (m == nullptr) {
        glue.cursor_state = std::make_unique<CursorMemory>();
        m = static_cast<CursorMemory*>(glue.cursor_state.get());
    }
    return *m;
}

void put_le(remote::Bytes& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool channel_open(const Renderer& r) {
    return r.channel && !r.channel->failed();
}

}  // namespace

std::optional<bool> pointer_cursor_at(Renderer& r, double x, double y) {
    const uint64_t node = element_at(r, x, y);
    if (node == 0) return false;
    vireolay::Document* d = r.layout.loaded() ? r.layout.document() : nullptr;
    if (d == nullptr) return false;
    const auto it = r.layout.state.node_map.find(static_cast<int64_t>(node));
    if (it == r.layout.state.node_map.end() || it->second >= d->elements.size()) return false;
    const std::string& cursor = d->at(it->second).style->cursor;
    return css::ascii_lowercase(css::trim_to_string(
               std::string_view(cursor).substr(0, cursor.find('\0')))) == "pointer";
}

void update_cursor(Renderer& r, glue::GlueState& glue, glue::Outgoing& out) {
    if (!glue.pointer_position || !channel_open(r)) return;
    r.flush_owed_step(out);
    const std::optional<bool> pointer =
        pointer_cursor_at(r, glue.pointer_position->x, glue.pointer_position->y);
    if (!channel_open(r)) return;
    memory_of(glue).generation = r.generation;
    if (!pointer || *pointer == glue.cursor_is_pointer) return;
    glue.cursor_is_pointer = *pointer;
    const std::string_view text = *pointer ? "pointer" : "auto";
    remote::Bytes control("\xFF\x44", 2);
    put_le(control, glue.press_counter, 8);
    put_le(control, text.size(), 4);
    control.append(text);
    remote::RemoteChannel::Guard guard(*r.channel);
    if (!guard.failed()) guard.send(std::move(control));
}

void refresh_cursor(Renderer& r, glue::GlueState& glue) {
    if (!glue.pointer_position || !channel_open(r)) return;
    if (memory_of(glue).generation == r.generation) return;
    glue::Outgoing out;
    update_cursor(r, glue, out);
    // The size report of a step run here waits with the other reports.
    for (json::JsonValue& m : out.messages) r.pending_reports.push_back(std::move(m));
}

void install_cursor_services(Services& s) {
    if (!s.update_cursor)
        s.update_cursor = [](Renderer& r, glue::GlueState& glue, glue::Outgoing& out) {
            update_cursor(r, glue, out);
        };
    if (!s.refresh_cursor)
        s.refresh_cursor = [](Renderer& r, glue::GlueState& glue) { refresh_cursor(r, glue); };
}

}  // namespace renderer
