// Keeping an element's render items after its style changed: whether the
// items as built still fit the new styles, and bringing them up to date.

#include <utility>

#include "vireolay/computed/computed.h"
#include "vireolay/render_tree/render_tree.h"

namespace vireolay::render_tree {
namespace {

ItemShape shape_of(ElementId id, const Element& e) {
    const ElementStyle& s = e.style;
    return {id,
            s.display,
            s.position,
            s.float_side,
            s.white_space,
            s.list_style_type,
            !s.list_style_image.empty()};
}

}  // namespace

std::optional<std::vector<ItemShape>> item_shapes(const Document& document, ElementId element) {
    std::vector<ItemShape> shapes;
    std::vector<ElementId> stack{element};
    while (!stack.empty()) {
        const ElementId id = stack.back();
        stack.pop_back();
        const Element& e = document.at(id);
        const ElementKind kind = e.kind;
        if (!is_element_box(kind) && kind != ElementKind::Text && kind != ElementKind::Space)
            continue;
        // Table boxes take their grid, and cells their widths, when they are built.
        if (is_table_display(e.style->display)) return std::nullopt;
        shapes.push_back(shape_of(id, e));
        for (auto it = e.children.rbegin(); it != e.children.rend(); ++it) stack.push_back(*it);
    }
    return shapes;
}

void settle_items(Document& document, const LayoutContext& context, ElementId element,
                  bool relayout) {
    RenderTree& tree = document.render;
    // The items of every element of the subtree (an inline box split around
    // a block child does not hold that child's item), and what lies below
    // them, each once.
    std::vector<uint8_t> seen(tree.slots.size(), 0);
    std::vector<RenderItemId> stack;
    std::vector<ElementId> elements{element};
    while (!elements.empty()) {
        const ElementId id = elements.back();
        elements.pop_back();
        const Element& e = document.at(id);
        for (const RenderItemId item : e.render_items) {
            if (!render_arena::is_live(tree, item) || seen[item.index] != 0) continue;
            seen[item.index] = 1;
            stack.push_back(item);
        }
        elements.insert(elements.end(), e.children.begin(), e.children.end());
    }
    std::vector<RenderItemId> visited;
    PatchOptions unshared;
    if (context.options != nullptr) unshared = *context.options;
    unshared.share_styles = 0;
    while (!stack.empty()) {
        const RenderItemId id = stack.back();
        stack.pop_back();
        visited.push_back(id);
        const ElementId owner = render_arena::get(tree, id).element;
        // An anonymous box takes its values from its parent again, as it did
        // when it was made.
        if (document.at(owner).generated != 0 && document.at(owner).parent) {
            computed::compute_element_style(document, unshared, owner);
        }
        render_tree::set_initial_edges(document, context, id);
        RenderItem& item = render_arena::get(tree, id);
        if (relayout) {
            item.needs_layout = true;
            item.layout_cache.valid = false;
            item.measure_cache[0].valid = false;
            item.measure_cache[1].valid = false;
        }
        for (auto it = item.children.rbegin(); it != item.children.rend(); ++it) {
            if (seen[it->index] != 0) continue;
            seen[it->index] = 1;
            stack.push_back(*it);
        }
    }
    if (!relayout) return;
    for (const RenderItemId id : visited) {
        // The ancestors outside the subtree are marked from its topmost items.
        const std::optional<RenderItemId> parent = render_arena::get(tree, id).parent;
        if (parent && render_arena::is_live(tree, *parent) && seen[parent->index] != 0) continue;
        render_arena::get(tree, id).needs_layout = false;
        mark_needs_layout(document, context.cache_enabled, id);
    }
    document.render.changed_elements.insert(element);
    // Containing blocks of positioned boxes are found again.
    ++tree.edit_changes;
}

}  // namespace vireolay::render_tree
