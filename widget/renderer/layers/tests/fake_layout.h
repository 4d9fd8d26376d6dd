/*
 * Serves the layer routines a small in-memory layout through the LayoutView interface, so that a
 * test can lay out elements, boxes and node ids by hand. add() appends to one vector, and an
 * element's index there doubles as its number and as its box's index, so entries must not be
 * removed or reordered once added. The queries read the vector and the node map at the time of the
 * call, so a test may edit an entry between two calls.
 */
#pragma once
// A stand-in for the laid-out document in the layer routines' tests.
#include <map>
#include <optional>
#include <vector>

#include "widget/renderer/layers/eligibility.h"

namespace layers::testing {

// A laid-out document of plain tables: element i owns box (i, 1); its
// parent box is its parent element's box. Node ids map to elements by
// `nodes`.
class FakeLayout : public LayoutView {
  public:
    struct Element {
        ElementFacts facts;
        Rect rect;
        std::optional<uint32_t> parent;
        // 0 stands for no node: add() then leaves the element out of `nodes`, and
        // nearest_node_id() looks past it to the parent.
        int64_t node = 0;
        bool live = true;
        bool skip = false;
        bool no_child_declares = true;
    };
    bool loaded = true;
    std::vector<Element> elements;
    std::map<int64_t, uint32_t> nodes;

    FakeLayout() {
        add({}, {0, 0, 1000, 1000}, std::nullopt, 100);  // 0: the root
        add({}, {0, 0, 1000, 1000}, 0, 101);             // 1: the body
    }
    // Elements have to come in through here for element_of_node() to find them. If a node id is
    // given twice, the later element takes over the mapping.
    uint32_t add(ElementFacts facts, Rect rect, std::optional<uint32_t> parent, int64_t node) {
        elements.push_back({facts, rect, parent, node});
        const auto index = static_cast<uint32_t>(elements.size() - 1);
        if (node != 0) nodes[node] = index;
        return index;
    }
    static ElementFacts block() {
        ElementFacts f;
        f.display = 1;
        return f;
    }
    uint32_t add_box(Rect rect, uint32_t parent = 1, ElementFacts facts = block()) {
        // The size is read before the push, so the id is the new index plus one: the first box
        // added after root and body is element 2 with node 3.
        return add(facts, rect, parent, static_cast<int64_t>(elements.size() + 1));
    }

    bool has_document() const override { return loaded; }
    uint32_t element_count() const override { return static_cast<uint32_t>(elements.size()); }
    std::optional<uint32_t> element_of_node(int64_t id) const override {
        const auto it = nodes.find(id);
        return it == nodes.end() ? std::nullopt : std::optional<uint32_t>(it->second);
    }
    // Hands out a reference even for a dead or out-of-range element; box_live() is the call that
    // rejects those.
    std::optional<BoxRef> first_box(uint32_t e) const override { return BoxRef{e, 1}; }
    bool box_live(BoxRef b) const override {
        // The index test comes first, so a reference past the end gives false rather than a read
        // outside the vector.
        return b.index < elements.size() && elements[b.index].live && b.generation == 1;
    }
    std::optional<BoxRef> parent_link(BoxRef b) const override {
        const auto p = elements.at(b.index).parent;
        return p ? std::optional<BoxRef>(BoxRef{*p, 1}) : std::nullopt;
    }
    uint32_t box_element(BoxRef b) const override { return b.index; }
    bool skip_paint(BoxRef b) const override { return elements.at(b.index).skip; }
    ElementFacts facts(uint32_t e) const override { return elements.at(e).facts; }
    Rect element_rect(uint32_t e) const override { return elements.at(e).rect; }
    bool no_child_declares(uint32_t e) const override { return elements.at(e).no_child_declares; }
    std::vector<uint32_t> child_elements(uint32_t e) const override {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < elements.size(); ++i)
            if (elements[i].parent == e) out.push_back(i);
        return out;
    }
    int64_t nearest_node_id(uint32_t e) const override {
        // Starts with the element itself and climbs the parent links, so those must not form a
        // cycle. Gives 0 when no element up to the root has a node.
        for (std::optional<uint32_t> at = e; at; at = elements[*at].parent)
            if (elements[*at].node != 0) return elements[*at].node;
        return 0;
    }
    int64_t node_of(uint32_t e) const { return elements.at(e).node; }
};

}  // namespace layers::testing
