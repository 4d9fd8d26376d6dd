/*
 * Turns the render tree into a flat list of absolute boxes, and finds elements that no starting
 * point in the document reaches, so that their generated-content charges go back to the totals.
 * Both walks keep their own stack instead of recursing, so a deep tree does not use up the call
 * stack. The release collects starting ids from the document's fields, marks what they reach
 * through children, and hands each unmarked id to the charge release, which returns early for ids
 * with no charge.
 */
#include "vireolay/patch/patch_state.h"

#include <algorithm>
#include <vector>

#include "vireolay/render_item/render_item.h"

namespace vireolay::patch {
namespace {

struct BoxEntry {
    RenderItemId item;
    float x = 0;
    float y = 0;
};

}  // namespace

void rebuild_box_list(Document& document) {
    // Taking over the old vector and clearing it lets its storage be used again.
    std::vector<RenderItemBox> list = std::move(document.box_list);
    list.clear();
    if (document.render.root_item) {
        std::vector<BoxEntry> stack{{*document.render.root_item, 0, 0}};
        while (!stack.empty()) {
            const BoxEntry entry = stack.back();
            stack.pop_back();
            const RenderItem& item = render_arena::get(document.render, entry.item);
            document.at(item.element);
            const float x = item.pos.x + entry.x;
            const float y = item.pos.y + entry.y;
            list.push_back(
                {entry.item.index, entry.item.generation, x, y, item.size.width, item.size.height});
            // Pushed in reverse so that the first child is popped first: children A, B go in as B,
            // A, and all of A's subtree is listed before B.
            for (auto child = item.children.rbegin(); child != item.children.rend(); ++child) {
                stack.push_back({*child, x, y});
            }
        }
    }
    document.box_list = std::move(list);
    document.box_list_valid = 1;
}

void release_patch_state(Document& document) {
    const size_t count = document.elements.size();
    std::vector<ElementId> stack;
    if (document.root) stack.push_back(*document.root);
    for (const RenderSlot& slot : document.render.slots) {
        if (slot.tag != 0) stack.push_back(slot.item.element);
    }
    for (const auto& [node, ids] : document.node_elements)
        stack.insert(stack.end(), ids.begin(), ids.end());
    for (const Hole& hole : document.holes) {
        if (hole.element) stack.push_back(*hole.element);
        stack.insert(stack.end(), hole.text_elements.begin(), hole.text_elements.end());
    }
    stack.insert(stack.end(), document.in_place_elements.begin(), document.in_place_elements.end());
    stack.insert(stack.end(), document.paint_only_elements.begin(),
                 document.paint_only_elements.end());
    if (document.hover_element) stack.push_back(*document.hover_element);
    if (document.active_element) stack.push_back(*document.active_element);

    std::vector<uint8_t> reached(count, 0);
    while (!stack.empty()) {
        const ElementId id = stack.back();
        stack.pop_back();
        const Element& element = document.at(id);
        // An element can be on the stack several times, for instance as a child and as a hole's
        // text; only the first visit pushes its children.
        if (reached[id] != 0) continue;
        reached[id] = 1;
        stack.insert(stack.end(), element.children.begin(), element.children.end());
    }

    for (ElementId id = 0; id < count; ++id) {
        if (reached[id] == 0) release_content_charges(document, id);
    }
}

void release_content_charges(Document& document, ElementId id) {
    Element& element = document.at(id);
    if (element.kind != ElementKind::Before && element.kind != ElementKind::After) return;
    GeneratedContent& content = element.content;
    if (content.nodes == 0 && content.bytes == 0) return;
    // Takes no more than the total holds: with 5 nodes charged and 3 left in the total, 3 are
    // taken. A negative count or total takes 0.
    const int32_t nodes = std::clamp(content.nodes, 0, std::max(document.generated_nodes, 0));
    document.generated_nodes -= nodes;
    document.generated_bytes -= std::min(content.bytes, document.generated_bytes);
    content.nodes = 0;
    content.bytes = 0;
}

}  // namespace vireolay::patch
