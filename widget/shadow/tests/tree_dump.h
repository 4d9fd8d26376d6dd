/*
 * Turns a tree into one string, so that a test can show that an operation left the tree as it was
 * by comparing the text from before and after.
 */
#pragma once
// A text of everything observable of a tree, for before-and-after
// comparisons in the tests and the fuzz target.
#include <string>

#include "widget/shadow/shadow_tree.h"

namespace shadow::testing {

// Everything observable of a tree, for before-and-after comparisons.
inline std::string dump(const ShadowTree& tree) {
    std::string out = tree.serialize_html({});
    out += "\n";
    // Goes by slot and not by parent and child, so detached nodes appear too and a node that moved
    // to another slot shows up as a difference.
    for (uint32_t i = 0; i < tree.slot_count(); ++i) {
        if (!tree.slot_is_live(i)) {
            out += "free\n";
            continue;
        }
        // A missing parent is written as "-", since 0 is a real parent: the html slot.
        const ShadowNode& n = tree.live_node(i);
        out += std::to_string(i) + " id=" + std::to_string(n.id) +
               " kind=" + std::to_string(static_cast<int>(n.kind)) + " tag=" + n.tag +
               " svg=" + std::to_string(n.svg) +
               " parent=" + (n.parent ? std::to_string(*n.parent) : "-") + " text=" + n.text +
               " children=";
        for (uint32_t c : n.children) out += std::to_string(c) + ",";
        out += " attrs=";
        for (const auto& [k, v] : n.attributes) out += k + "=" + v + ";";
        out += " styles=";
        for (const auto& [k, v] : n.styles) out += k + ":" + v + ";";
        out += "\n";
    }
    // The order of the free slots is kept, because the last one is reused first and so decides
    // where later nodes land.
    for (uint32_t f : tree.free_slots()) out += "f" + std::to_string(f) + ",";
    // The counters are kept up step by step by the tree, so they can differ even where the nodes
    // agree.
    out += "\ntotal=" + std::to_string(tree.text_total()) +
           " bytes=" + std::to_string(tree.text_bytes()) +
           " runs=" + std::to_string(tree.text_runs()) +
           " rules=" + std::to_string(tree.style_rule_count()) +
           " patchable=" + std::to_string(tree.patchable()) +
           " dirty=" + std::to_string(tree.layout_dirty()) +
           " stopped=" + std::to_string(tree.stopped()) +
           " frozen=" + std::to_string(tree.frozen()) +
           " images=" + std::to_string(tree.images().size()) +
           " canvases=" + std::to_string(tree.canvases().size()) +
           " changed=" + std::to_string(tree.changed_elements().size()) + "/" +
           std::to_string(tree.changed_texts().size());
    return out;
}

}  // namespace shadow::testing
