/*
 * Builds the byte messages that tests feed to the glue and fakes both of its neighbours, the port
 * and the renderer. Messages go in through FakePort::deliver, which passes them to the entry set
 * on the port; what is sent back lands in the shared Log as hex and is also kept raw. FakeRenderer
 * notes its work in Script::ops and takes its answers from the same Script, so a test sets the
 * hooks first and reads the ops afterwards. Log and Script are held by reference and must outlive
 * the port and the renderer.
 */
#pragma once
// A recording port and a recording renderer for the glue's tests and its
// fuzz target. The port and the widget engine's deliveries write into one
// ordered log, so tests can tell which of a control and a message went
// first.
#include <bit>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "widget/glue/glue.h"

namespace glue::testing {

// Shifts instead of copying memory, so the lowest byte comes first on any host: 0x0102 gives 02 01
// and six zero bytes.
inline std::string u64_bytes(uint64_t v) {
    std::string out;
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
    return out;
}
inline std::string u32_bytes(uint32_t v) {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
    return out;
}
// Sends the bit pattern, not a rounded number: 1.0 is 0x3FF0000000000000 and ends in the bytes F0
// 3F.
inline std::string f64_bytes(double v) {
    return u64_bytes(std::bit_cast<uint64_t>(v));
}

// A control starts with FF and its kind, so control(7) is the two bytes FF 07. Inputs start with
// their kind instead.
inline std::string control(uint8_t kind, std::string rest = std::string()) {
    std::string out("\xFF", 1);
    out.push_back(static_cast<char>(kind));
    return out + rest;
}
inline std::string open_control(double ratio = 1.0) {
    return control(1, f64_bytes(ratio));
}
inline std::string press_control(uint8_t kind, uint64_t id) {
    return control(kind, u64_bytes(id));
}

// Pushed byte by byte: each input starts with its kind and then 01, and the callers append the
// fields.
inline std::string input(uint8_t kind) {
    std::string out;
    out.push_back(static_cast<char>(kind));
    out.push_back('\x01');
    return out;
}
// Twelve bytes: the two of the head, eight of id, then run and mode.
inline std::string tick(uint8_t run, uint8_t mode, uint64_t id = 1) {
    std::string t = input(1) + u64_bytes(id);
    t.push_back(static_cast<char>(run));
    t.push_back(static_cast<char>(mode));
    return t;
}
inline std::string width_input(double w) {
    return input(2) + f64_bytes(w);
}
inline std::string profile_input(double h) {
    return input(3) + f64_bytes(h);
}
// phase: 0 down, 1 move, 2 up, 3 cancel; mouse 1 for a mouse, 0 for touch.
inline std::string pointer(uint32_t phase, double x, double y, uint8_t mouse, uint32_t button = 0,
                           uint32_t id = 1) {
    // The fields are packed without padding, 36 bytes in all: phase at 2, x at 6, y at 14, id at
    // 22, a fixed 01 at 26, mouse at 27, a zero word at 28 and the button at 32. Changing the
    // width of one moves all that follow it.
    std::string p = input(5) + u32_bytes(phase) + f64_bytes(x) + f64_bytes(y) + u32_bytes(id);
    p.push_back('\x01');
    p.push_back(static_cast<char>(mouse));
    return p + u32_bytes(0) + u32_bytes(button);
}
inline std::string hover(uint32_t left, double x, double y) {
    return input(6) + u32_bytes(left) + f64_bytes(x) + f64_bytes(y) + u32_bytes(0);
}

// An ordered record of what left towards the client and the engine.
struct Log {
    std::vector<std::string> entries;
    platform::Lock lock;
    void add(std::string e) {
        platform::LockGuard g(lock);
        entries.push_back(std::move(e));
    }
    // Hands over the entries and empties the log under one lock, so an entry added by another
    // thread is in this result or in the next, not lost between them.
    std::vector<std::string> take() {
        platform::LockGuard g(lock);
        return std::exchange(entries, {});
    }
};

// The byte text "bin:" + hex for binary messages to the client.
inline std::string hex(std::string_view b) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The bytes must be unsigned: a negative char shifted right would index before the digits.
    for (unsigned char c : b) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

class FakePort : public RuntimePort {
  public:
    explicit FakePort(Log& log) : log_(log) {}
    // Raw messages in sending order. Unlike the log, this is not emptied by take(), so counts made
    // from it run over the port's whole life.
    std::vector<std::string> binaries;
    // While unset, each request is answered with nullopt.
    std::function<std::optional<std::string>(const std::string&)> answer;

    void send_binary(std::string bytes) override {
        // The log has its own lock, released before lock_ is taken, so the two are not held
        // together.
        log_.add("bin:" + hex(bytes));
        platform::LockGuard g(lock_);
        binaries.push_back(std::move(bytes));
    }
    std::optional<std::string> request(std::string bytes) override {
        // Logged before the answer is worked out, so a request that gets nullopt still shows.
        log_.add("req:" + hex(bytes));
        return answer ? answer(bytes) : std::nullopt;
    }
    void set_binary_entry(BinaryEntry entry) override {
        platform::LockGuard g(lock_);
        entry_ = std::move(entry);
    }
    // The serve side's call with a binary message for the renderer.
    void deliver(std::string_view bytes) {
        // The entry is copied under the lock and called outside it, because handling a message can
        // lead back into send_binary, which takes the same lock. Without an entry the message is
        // dropped.
        BinaryEntry e;
        {
            platform::LockGuard g(lock_);
            e = entry_;
        }
        if (e) e(bytes);
    }
    // The texts of every error control sent so far.
    std::vector<std::string> errors() {
        // An error control is FF 42, four bytes that are skipped here, then the text. The size
        // test keeps substr(6) in range; a message of exactly six bytes yields an empty text.
        platform::LockGuard g(lock_);
        std::vector<std::string> out;
        for (const std::string& b : binaries)
            if (b.size() >= 6 && b.substr(0, 2) == "\xFF\x42") out.push_back(b.substr(6));
        return out;
    }

  private:
    Log& log_;
    platform::Lock lock_;
    BinaryEntry entry_;
};

// What the recording renderer answers and records.
struct Script {
    // Kept apart from Log, so the order between a renderer call and a sent message cannot be read
    // from the two.
    std::vector<std::string> ops;
    // The answer of set_document_scheme, whatever scheme was asked for.
    bool scheme_changes = true;
    bool profile_surface = false;
    bool selection_not_collapsed = false;
    uint64_t element_at = 0;
    uint32_t generation = 0;
    std::string cursor = "auto";
    ClaimFlags claims;
    std::function<void(const remote::PointerInput&, Outgoing&)> on_input;
    std::function<std::vector<json::JsonValue>()> on_frame;
    std::function<void()> on_send_frame;
    // The ids have their own list because the "send frame" op names just the mode.
    std::vector<uint64_t> sent_frame_ids;
    std::function<Outgoing(const json::JsonValue&)> on_message;
    RendererSetup setup;
    // Set by the FakeRenderer constructor and nulled by its destructor, so a test can reach the
    // renderer while the glue owns it.
    Renderer* renderer = nullptr;
    // Nothing here resets it: it stays true when a later renderer is built over the same script.
    bool destroyed = false;
};

// Uses the JSON number writer, so a whole number has no decimals in an op: 320 reads "320".
inline std::string number_text(double v) {
    return json::write_number(v);
}

// Calls with an effect push an op; plain questions such as claims_at or layout_generation answer
// from the script without leaving a trace in ops.
class FakeRenderer : public Renderer {
  public:
    explicit FakeRenderer(Script& s) : s_(s) { s_.renderer = this; }
    ~FakeRenderer() override {
        s_.destroyed = true;
        s_.renderer = nullptr;
    }
    void rebuild_ua_sheet() override { s_.ops.push_back("ua"); }
    void end_step(bool incremental) override {
        s_.ops.push_back(incremental ? "step" : "full step");
    }
    void set_viewport(double w, double r) override {
        s_.ops.push_back("viewport " + number_text(w) + " " + number_text(r));
    }
    uint32_t layout_generation() override { return s_.generation; }
    bool on_profile_surface() override { return s_.profile_surface; }
    bool set_document_scheme(bool dark) override {
        s_.ops.push_back(dark ? "scheme dark" : "scheme light");
        return s_.scheme_changes;
    }
    void send_updates(Outgoing& out, const std::optional<ClaimAnswer>& claim) override {
        // Counts the messages but leaves them in out. A claim adds its two numbers and then three
        // flags with no space between them.
        std::string e = "updates " + std::to_string(out.messages.size());
        if (claim)
            e += " claim " + std::to_string(claim->first) + " " + std::to_string(claim->second) +
                 " " + std::to_string(claim->flags.horizontal) +
                 std::to_string(claim->flags.vertical) + std::to_string(claim->flags.hold);
        s_.ops.push_back(e);
    }
    void run_viewport_query(Outgoing& out) override {
        s_.ops.push_back("viewport query");
        // Adds a real message, so a later send_updates on the same Outgoing counts it.
        json::JsonValue v = json::JsonValue::make_object();
        v.insert_str("type", "viewport");
        out.messages.push_back(std::move(v));
    }
    void report_viewport(Outgoing&) override { s_.ops.push_back("report viewport"); }
    std::vector<json::JsonValue> run_frame(uint64_t frame_id) override {
        s_.ops.push_back("frame " + std::to_string(frame_id));
        return s_.on_frame ? s_.on_frame() : std::vector<json::JsonValue>{};
    }
    void send_frame(uint64_t frame_id, uint8_t mode, Outgoing&) override {
        s_.ops.push_back("send frame " + std::to_string(mode));
        s_.sent_frame_ids.push_back(frame_id);
        if (s_.on_send_frame) s_.on_send_frame();
    }
    void dispatch_input(const remote::PointerInput& p, Outgoing& out) override {
        // The op goes in before the hook runs, so ops caused by the hook follow it.
        s_.ops.push_back("input " + std::to_string(p.phase));
        if (s_.on_input) s_.on_input(p, out);
    }
    void update_hover(double, double, uint32_t, uint32_t left, Outgoing&) override {
        s_.ops.push_back("hover " + std::to_string(left));
    }
    void send_gesture_claims(Outgoing&) override { s_.ops.push_back("gesture claims"); }
    bool clear_selection() override {
        s_.ops.push_back("clear selection");
        return s_.selection_not_collapsed;
    }
    ClaimFlags claims_at(double, double) override { return s_.claims; }
    uint64_t query_element_at(double, double) override { return s_.element_at; }
    std::string cursor_at() override { return s_.cursor; }
    void update_cursor(GlueState&, Outgoing&) override { s_.ops.push_back("update cursor"); }
    void refresh_cursor(GlueState&) override { s_.ops.push_back("refresh cursor"); }
    Outgoing handle_message(const json::JsonValue& message) override {
        // The "message " prefix is what tests look for to tell that a text was parsed and handed
        // on.
        s_.ops.push_back("message " + json::to_string(message));
        return s_.on_message ? s_.on_message(message) : Outgoing{};
    }
    void freeze_page(std::string_view reason, bool fatal) override {
        s_.ops.push_back("freeze " + std::string(reason) + (fatal ? " fatal" : " paused"));
    }

  private:
    Script& s_;
};

// Gives {"type":"event","ev":{"type":...,"pointerType":...}}. The inner object is filled first
// because it is moved into the outer one.
inline json::JsonValue event_message(std::string_view type, std::string_view pointer_type) {
    json::JsonValue ev = json::JsonValue::make_object();
    ev.insert_str("type", type);
    ev.insert_str("pointerType", pointer_type);
    json::JsonValue m = json::JsonValue::make_object();
    m.insert_str("type", "event");
    m.insert("ev", std::move(ev));
    return m;
}

}  // namespace glue::testing
