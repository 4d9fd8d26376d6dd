// Routines that the layer builder, the queries and the Open handling share.
#include <cstring>
#include <limits>

#include "platform/system/fatal.h"
#include "widget/renderer/renderer.h"

namespace renderer {

// Builds fresh layer state, searches and compares small byte ranges, and walks shadow subtrees in
// document order. Both walks keep a stack of node index and next child position: a node is handled
// when it is entered, before its children, and its frame is popped once the children run out.
// Results are appended to the caller's containers, which are not cleared first.
LayerState LayerState::make() {
    LayerState state;
    state.next_update_time = std::numeric_limits<double>::infinity();
    state.layer_signature = 0;
    state.revision = 1;
    state.promotion_batch = 0;
    return state;
}

// The first test also keeps the subtraction from wrapping. A start at or past the end finds
// nothing, even for an empty needle.
std::optional<size_t> find_from(std::string_view haystack, std::string_view needle, size_t from) {
    if (from >= haystack.size() || haystack.size() - from < needle.size()) return std::nullopt;
    size_t p = haystack.find(needle, from);
    if (p == std::string_view::npos) return std::nullopt;
    return p;
}

bool same_key(const uint8_t (&a)[16], const uint8_t (&b)[16]) {
    return std::memcmp(a, b, 16) == 0;
}

void collect_subtree_ids(const shadow::ShadowTree& tree, uint32_t node, bool recursive,
                         std::vector<int64_t>& out) {
    // An explicit stack keeps a deep subtree from exhausting the call stack.
    std::vector<std::pair<uint32_t, size_t>> stack;
    auto visit = [&](uint32_t index) -> const shadow::ShadowNode& {
        const shadow::ShadowNode& n = tree.live_node(index);
        // A node with id 0 is left out, yet its children are still visited. At the cap the walk
        // goes on but adds nothing.
        if (n.id != 0 && out.size() < kMaxSubtreeIds) out.push_back(n.id);
        return n;
    };
    visit(node);
    if (!recursive) return;
    stack.emplace_back(node, 0);
    while (!stack.empty()) {
        auto& [index, next] = stack.back();
        const shadow::ShadowNode& n = tree.live_node(index);
        if (next >= n.children.size()) {
            stack.pop_back();
            continue;
        }
        // The position advances before the push, as growing the vector may move the frame that
        // next refers to.
        uint32_t child = n.children[next++];
        visit(child);
        stack.emplace_back(child, 0);
    }
}

void collect_style_texts(const shadow::ShadowTree& tree, uint32_t node,
                         const std::function<bool(uint32_t)>& excluded,
                         std::vector<uint32_t>& indexes, std::string& text) {
    std::vector<std::pair<uint32_t, size_t>> stack;
    auto enter = [&](uint32_t index) {
        const shadow::ShadowNode& n = tree.live_node(index);
        // An excluded node drops its whole subtree.
        if (excluded && excluded(index)) return;
        if (n.kind == shadow::NodeKind::Element && n.tag == "style") {
            indexes.push_back(index);
            text += n.text;
            // The separator keeps sheet boundaries visible: "ab" then "c" differs from "a" then
            // "bc".
            text.push_back('\x01');
            return;
        }
        stack.emplace_back(index, 0);
    };
    enter(node);
    while (!stack.empty()) {
        auto& [index, next] = stack.back();
        const shadow::ShadowNode& n = tree.live_node(index);
        if (next >= n.children.size()) {
            stack.pop_back();
            continue;
        }
        enter(n.children[next++]);
    }
}

}  // namespace renderer
