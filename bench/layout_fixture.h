#pragma once

// What the layout engine's benchmarks share: a name table, the style-text
// cache, the fixed-metric test container with an 800 × 600 viewport, and
// the patch options and layout context that reach them. Each benchmark
// adds the creation stages it needs.

#include <memory>

#include "vireolay/cascade/inline_style.h"
#include "vireolay/document/document.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/render_tree/tests/test_container.h"

namespace vireolay::bench_support {

struct LayoutBenchBase {
    std::shared_ptr<StringTable> names = string_id::new_table();
    cascade::StyleTextCache cache;
    testing_support::TestContainer container_data;
    DocumentContainer container{&container_data, &testing_support::TestContainer::kOps};
    PatchOptions options;
    LayoutContext context;
    CreationStages stages;

    LayoutBenchBase() {
        container_data.viewport_width = 800;
        container_data.viewport_height = 600;
        options.names = names.get();
        options.container = &container;
        options.style_cache = &cache;
        context.options = &options;
    }
};

}  // namespace vireolay::bench_support
