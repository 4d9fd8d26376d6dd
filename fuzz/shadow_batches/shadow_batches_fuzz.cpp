// Operation batches against one shadow tree. An input that starts with '['
// is a batch in JSON text; any other input drives a generator of
// operations over a small id space, a batch ending at every zero byte. After
// every batch the tree must hold all its invariants, a batch that is
// refused must leave it exactly as before, and its serialisation must be
// complete.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "sandbox/json/json.h"
#include "widget/shadow/shadow_tree.h"
#include "widget/shadow/tests/random_ops.h"
#include "widget/shadow/tests/tree_dump.h"

namespace {

void check(const shadow::ShadowTree& tree) {
    if (auto broken = tree.check_consistency()) {
        std::fprintf(stderr, "inconsistent tree: %s\n", broken->c_str());
        std::abort();
    }
    const std::string html = tree.serialize_html({});
    if (!html.starts_with("<!DOCTYPE html><html") || !html.ends_with("</html>")) std::abort();
}

// A canvas stand-in that keeps sizes within the canvas module's bounds.
shadow::RendererServices services_with_canvases() {
    shadow::RendererServices s;
    s.canvas_create = [](void*, int64_t, int32_t w, int32_t h, shadow::DrawingRecords&) {
        static int32_t number = 0;
        shadow::CanvasState state;
        state.number = ++number;
        state.handle = static_cast<uint32_t>(number);
        state.width = w < 0 ? 0 : w > 8192 ? 8192 : w;
        state.height = h < 0 ? 0 : h > 8192 ? 8192 : h;
        return state;
    };
    s.canvas_resize = [](void*, shadow::CanvasState& c, int32_t w, int32_t h, int64_t left,
                         shadow::DrawingRecords&) {
        w = w > 8192 ? 8192 : w;
        h = h > 8192 ? 8192 : h;
        if (int64_t{w} * h <= left) {
            c.width = w;
            c.height = h;
        }
    };
    s.canvas_run = [](void*, shadow::ShadowTree& tree, shadow::CanvasState& c,
                      const shadow::CanvasInUse& in_use, const json::JsonValue& commands,
                      shadow::DrawingRecords&, std::vector<std::string>&) {
        for (const json::JsonValue& command : commands.as_array()) {
            if (!command.is_array() || command.as_array().size() < 3) continue;
            const json::JsonValue* n = command.as_array()[2].get("n");
            if (n != nullptr && n->is_number())
                tree.image_source(in_use, static_cast<int64_t>(n->as_number()), {});
            c.retained_commands += 1;
        }
    };
    return s;
}

void apply(shadow::ShadowTree& tree, const json::JsonValue& ops) {
    shadow::RendererServices services = services_with_canvases();
    shadow::OutgoingMessages out;
    const bool refusable = !ops.is_array() || tree.stopped();
    const std::string before = refusable ? shadow::testing::dump(tree) : std::string();
    tree.apply_ops_message(ops, services, out);
    if (refusable && shadow::testing::dump(tree) != before) {
        std::fprintf(stderr, "a refused batch changed the tree\n");
        std::abort();
    }
    check(tree);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    shadow::ShadowTree tree;
    if (size > 0 && data[0] == '[') {
        std::optional<json::JsonValue> ops =
            json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
        if (ops) {
            apply(tree, *ops);
            apply(tree, *ops);  // the same batch again, over what it built
        }
        return 0;
    }
    size_t at = 0;
    auto next = [&](size_t bound) -> uint32_t {
        const uint8_t byte = at < size ? data[at++] : 0;
        return static_cast<uint32_t>(byte % bound);
    };
    while (at < size) {
        json::JsonValue ops = json::JsonValue::make_array();
        while (at < size && data[at] != 0 && ops.as_array().size() < 64) {
            ops.as_array().push_back(shadow::testing::random_op_from(next));
        }
        ++at;
        apply(tree, ops);
        if (at % 7 == 0) apply(tree, json::JsonValue::make_object());
    }
    return 0;
}
