/*
 * Checks the predicate that decides whether a frame may keep its cached list. A fixture starts
 * from a state where the answer is true, and each table case makes one change that must turn it
 * false. A failing case therefore points to a single condition.
 */
#include "widget/compositor/fast_road.h"

#include <gtest/gtest.h>

namespace compositor {
namespace {

// The state agrees with itself: the tree and the list hold nodes 5 and 8 with serial 7, the two
// keys are equal, and dirty canvas 5 has a canvas layer.
struct Road {
    layers::PageState page;
    layers::LayerListState list;
    bool cached = true;
    bool previous = true;
    std::set<int32_t> dirty{5};
    CompositionKey current{1, 2, 3, 4, 5};
    CompositionKey stored{1, 2, 3, 4, 5};

    Road() {
        page.layer_fast_path = true;
        // List entries go in by rising paint index, 5 with 1 and then 8 with 2. The swap case
        // breaks this order.
        for (const auto& [id, index] : {std::pair<int64_t, uint32_t>{5, 1}, {8, 2}}) {
            layers::Layer layer;
            layer.paint_index = index;
            layer.content_serial = 7;
            layer.canvas = id == 5;
            page.tree.layers[id] = layer;
            layers::LayerListEntry entry;
            entry.node = id;
            entry.content_serial = 7;
            list.layer_list.push_back(entry);
        }
    }
    bool fast() const {
        return takes_fast_road(page, list, {cached, previous, dirty, current, stored});
    }
};

TEST(FastRoad, OnlyCanvasOrLayerPropertyChangesKeepTheCachedList) {
    // Without this check, a fixture that was never fast would let the cases below pass for
    // nothing.
    EXPECT_TRUE(Road().fast());
    struct Case {
        const char* name;
        void (*change)(Road&);
    };
    const Case cases[] = {
        {"no fast-path flag", [](Road& s) { s.page.layer_fast_path = false; }},
        {"no cached list", [](Road& s) { s.cached = false; }},
        {"no previous items", [](Road& s) { s.previous = false; }},
        {"a changed node", [](Road& s) { s.list.changed_nodes.insert(3); }},
        {"a stale list", [](Road& s) { s.list.layer_list_stale = true; }},
        {"a dirty canvas without a layer", [](Road& s) { s.dirty.insert(9); }},
        {"a dirty canvas whose layer is no canvas layer", [](Road& s) { s.dirty.insert(8); }},
        {"another device size", [](Road& s) { s.current.device_width = 6; }},
        {"another paint epoch", [](Road& s) { s.current.paint_epoch = 9; }},
        {"a layer more", [](Road& s) { s.page.tree.layers[11] = {}; }},
        {"a new serial", [](Road& s) { s.page.tree.layers[8].content_serial = 8; }},
        {"paint order swapped", [](Road& s) { s.page.tree.layers[8].paint_index = 1; }},
    };
    for (const Case& c : cases) {
        // A fresh state for each case keeps the changes from adding up.
        Road s;
        c.change(s);
        EXPECT_FALSE(s.fast()) << c.name;
    }
    // No layers, entries or dirty canvases still agree with each other.
    Road empty;
    empty.page.tree.layers.clear();
    empty.list.layer_list.clear();
    empty.dirty.clear();
    EXPECT_TRUE(empty.fast());
}

}  // namespace
}  // namespace compositor
