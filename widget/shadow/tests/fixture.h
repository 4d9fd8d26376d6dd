/*
 * Connects a real ShadowTree to a fake renderer whose callbacks append text lines to one log,
 * which tests then compare by content or position. A test makes a tree and a FakeRenderer and
 * passes both to apply, which parses JSON, runs the batch with the renderer's services, checks the
 * tree's consistency and returns the violation details. The remaining helpers build long parent
 * chains and look up nodes.
 */
#pragma once
// A renderer stand-in for the tree's tests: it records what the tree asks of
// the renderer and runs a small canvas double.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "widget/shadow/shadow_tree.h"
#include "widget/shadow/tests/tree_dump.h"

namespace shadow::testing {

// Carries only a name, so a test can tell from a "send" line which records arrived and in what
// order.
struct NamedRecord : DrawingRecord {
    explicit NamedRecord(std::string n) : name(std::move(n)) {}
    std::string name;
};

// The canvas double: create and resize clamp like the real canvas; each
// command array ["<canvas number>", "<name>", {...}] appends one record
// named after the command, and drawImage records the source it was given.
struct FakeRenderer {
    std::vector<std::string> log;
    // Numbers start at 1 and handles at 100, so a log line or check that mixes up the two shows a
    // visibly wrong value.
    int32_t next_canvas = 1;
    uint32_t next_handle = 100;
    std::vector<std::string> canvas_violations;  // raised by the next run

    RendererServices services() {
        RendererServices s;
        // The callbacks get back to this object through the context pointer, so the renderer must
        // stay alive and in place for as long as the services are used.
        s.context = this;
        s.send_records = [](void* c, DrawingRecords records) {
            auto* self = static_cast<FakeRenderer*>(c);
            std::string line = "send";
            // The downcast is valid only for records made as NamedRecord, as the create, resize
            // and run callbacks below do. A new record type that reaches this loop needs its own
            // handling.
            for (auto& r : records) line += " " + static_cast<NamedRecord&>(*r).name;
            self->log.push_back(line);
        };
        s.release_canvas = [](void* c, uint32_t h) {
            static_cast<FakeRenderer*>(c)->log.push_back("release " + std::to_string(h));
        };
        // Leaves no log line, so a flush never shifts the positions that tests index into.
        s.flush_cache = [](void*) {};
        s.mark_canvas_changed = [](void* c, uint32_t h) {
            static_cast<FakeRenderer*>(c)->log.push_back("changed " + std::to_string(h));
        };
        s.forget_node = [](void* c, int64_t id) {
            static_cast<FakeRenderer*>(c)->log.push_back("forget " + std::to_string(id));
        };
        s.sync_focused_value = [](void* c, int64_t id, std::string_view v) {
            static_cast<FakeRenderer*>(c)->log.push_back("sync " + std::to_string(id) + " " +
                                                         std::string(v));
        };
        s.call_method = [](void* c, ShadowTree&, int64_t id, std::string_view m,
                           const json::JsonValue&, OutgoingMessages&) {
            static_cast<FakeRenderer*>(c)->log.push_back("call " + std::to_string(id) + " " +
                                                         std::string(m));
        };
        s.clear_pending_events = [](void* c) {
            static_cast<FakeRenderer*>(c)->log.push_back("clear");
        };
        s.canvas_create = [](void* c, int64_t id, int32_t w, int32_t h, DrawingRecords& records) {
            auto* self = static_cast<FakeRenderer*>(c);
            CanvasState state;
            state.number = self->next_canvas++;
            state.handle = self->next_handle++;
            // The log shows the size after clamping: a request for 9000 x -5 is logged as 8192x0.
            state.width = std::clamp(w, 0, 8192);
            state.height = std::clamp(h, 0, 8192);
            self->log.push_back("create " + std::to_string(id) + " " + std::to_string(state.width) +
                                "x" + std::to_string(state.height));
            records.push_back(std::make_unique<NamedRecord>("init"));
            return state;
        };
        s.canvas_resize = [](void*, CanvasState& canvas, int32_t w, int32_t h, int64_t left,
                             DrawingRecords& records) {
            w = std::clamp(w, 0, 8192);
            h = std::clamp(h, 0, 8192);
            const int64_t area = int64_t{w} * h;
            // Both limits must hold, and 16777216 is 4096 x 4096. For example 8192 x 4096 is
            // refused and the old size stays. A negative budget refuses even an area of 0. The
            // "resize" record is appended in both cases, so its presence does not prove that the
            // size changed.
            if (area <= left && area <= 16777216) {
                canvas.width = w;
                canvas.height = h;
            }
            records.push_back(std::make_unique<NamedRecord>("resize"));
        };
        s.canvas_run = [](void* c, ShadowTree& tree, CanvasState& canvas, const CanvasInUse& in_use,
                          const json::JsonValue& commands, DrawingRecords& records,
                          std::vector<std::string>& violations) {
            auto* self = static_cast<FakeRenderer*>(c);
            std::string line = "run " + std::to_string(canvas.number);
            for (const json::JsonValue& cmd : commands.as_array()) {
                // A malformed command is skipped without a record or a word in the log line; the
                // rest of the list still runs.
                if (!cmd.is_array() || cmd.as_array().size() < 2 || !cmd.as_array()[1].is_string())
                    continue;
                std::string name(cmd.as_array()[1].as_string());
                if (name == "drawImage" && cmd.as_array().size() > 2) {
                    // The source is the node id in "n" of the third element, and a missing or
                    // non-numeric "n" becomes id 0. The logged name carries the canvas number
                    // found, such as "drawImage:1", or "drawImage:none".
                    const json::JsonValue* n = cmd.as_array()[2].get("n");
                    const int64_t source =
                        n != nullptr && n->is_number() ? static_cast<int64_t>(n->as_number()) : 0;
                    // Passing in_use on lets a canvas find itself as a source while it is running.
                    // The empty braces give a default image service.
                    const ImageSource found = tree.image_source(in_use, source, {});
                    name += found.found ? ":" + std::to_string(found.canvas_number) : ":none";
                }
                // Changes the width through the reference in the middle of a run, so tests can
                // cover a canvas whose size differs afterwards.
                if (name == "size") {
                    canvas.width += 1;
                }
                line += " " + name;
                records.push_back(std::make_unique<NamedRecord>(name));
            }
            self->log.push_back(line);
            // The queued violations are moved out and the list emptied, so they are reported by
            // one run and not repeated by the next.
            for (std::string& v : self->canvas_violations) violations.push_back(std::move(v));
            self->canvas_violations.clear();
        };
        return s;
    }
};

inline json::JsonValue parse_json(std::string_view text) {
    std::optional<json::JsonValue> v = json::parse(text);
    // Bad JSON marks the test as failed but does not stop it; the caller goes on with a default
    // value.
    if (!v) ADD_FAILURE() << "bad test JSON: " << text;
    return v ? std::move(*v) : json::JsonValue();
}

// Applies a batch given as JSON text and answers the violation details.
inline std::vector<std::string> apply(ShadowTree& tree, FakeRenderer& renderer,
                                      std::string_view batch) {
    json::JsonValue ops = parse_json(batch);
    OutgoingMessages out;
    RendererServices services = renderer.services();
    tree.apply_ops_message(ops, services, out);
    std::vector<std::string> details;
    for (const json::JsonValue& m : out) {
        const json::JsonValue* d = m.get("detail");
        // A message without a string "detail" is returned whole as JSON, so an unexpected message
        // still shows up when a test compares the list.
        details.push_back(d != nullptr && d->is_string() ? std::string(d->as_string())
                                                         : json::to_string(m));
    }
    // Checked after each batch, so tests that use this helper also verify the tree's invariants
    // without asking for it.
    if (auto broken = tree.check_consistency()) ADD_FAILURE() << *broken;
    return details;
}

// A batch that gives root slot `root` ("html", "head" or "body") the id
// `root_id` and hangs a chain of `count` "b" elements with ids 1 to count
// below it, each under the one before.
inline std::string chain_batch(std::string_view root, int64_t root_id, int count) {
    // With "body", 1000 and 2 this adopts the body as 1000, inserts 1 under 1000, then 2 under 1.
    // A count of 0 leaves just the adopting operation. Each element is created and inserted before
    // its child, so the parent already exists.
    std::string batch = R"([{"op":"el","id":)" + std::to_string(root_id) + R"(,"adopt":")" +
                        std::string(root) + "\"}";
    for (int i = 1; i <= count; ++i) {
        batch += R"(,{"op":"el","id":)" + std::to_string(i) + R"(,"tag":"b"},{"op":"ins","id":)" +
                 std::to_string(i) + R"(,"parent":)" + std::to_string(i == 1 ? root_id : i - 1) +
                 "}";
    }
    return batch + "]";
}

inline uint32_t slot_of(const ShadowTree& tree, int64_t id) {
    const ShadowTree::Found f = tree.find(id);
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_TRUE(f.found) << "no node " << id;
    return f.index;
}

}  // namespace shadow::testing
