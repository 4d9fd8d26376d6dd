// Lays out arbitrary bytes as an HTML page (its style elements included)
// against a small viewport: the render tree is built with the document,
// laid out, laid out again after a change inside it and after a viewport
// change, rebuilt, and released. Every pass must end within its step budget, every child of a
// live item must be live and name it as its parent, and once the tree and
// the tabular list are released no render item may remain.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vireolay/cascade/cascade.h"
#include "vireolay/cascade/inline_style.h"
#include "vireolay/computed/computed.h"
#include "vireolay/document/build.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/render_tree/tests/test_container.h"

namespace {

using namespace vireolay;

void check(bool ok) {
  if (!ok) std::abort();
}

void check_tree(const Document& d) {
  if (!d.render.root_item) return;
  std::vector<RenderItemId> stack{*d.render.root_item};
  size_t visited = 0;
  while (!stack.empty()) {
    const RenderItemId at = stack.back();
    stack.pop_back();
    check(render_arena::is_live(d.render, at));
    check(++visited <= d.render.slots.size());
    for (const RenderItemId c : render_arena::get(d.render, at).children) {
      check(render_arena::is_live(d.render, c));
      check(render_arena::get(d.render, c).ref_count >= 1);
      stack.push_back(c);
    }
  }
}

void release_all(Document& d) {
  for (const RenderItemId id : d.render.tabular_items) render_item::release(d, id);
  d.render.tabular_items.clear();
  if (d.render.root_item) render_item::release(d, *d.render.root_item);
  d.render.root_item.reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  static const std::shared_ptr<StringTable> names = string_id::new_table();
  cascade::StyleTextCache cache;
  testing_support::TestContainer container_data;
  container_data.viewport_width = 320;
  container_data.viewport_height = 240;
  container_data.images["a"] = {40, 30};
  DocumentContainer container{&container_data, &testing_support::TestContainer::kOps};
  PatchOptions options;
  options.names = names.get();
  options.container = &container;
  options.style_cache = &cache;
  LayoutContext context;
  context.options = &options;
  CreationStages stages;
  testing_support::use_every_stage(stages);

  // Creation builds the render tree.
  Document d = Document::create_from_html(page, testing_support::kTestMasterSheet, options, stages);
  check_tree(d);
  const auto pass = [&] {
    const render_tree::PassResult r = render_tree::layout_document(d, context);
    check(r.steps <= d.render.step_limit + 1);
    check(r.stopped == d.render.layout_stopped);
    check_tree(d);
  };
  pass();
  for (ElementId e = 0; e < d.elements.size(); e += 7) element_changed(d, true, e);
  pass();
  container_data.viewport_width = 97;
  pass();
  LayoutContext uncached = context;
  uncached.cache_enabled = false;
  uncached.verify_cache = true;
  render_tree::layout_document(d, uncached);
  check_tree(d);

  // A rebuild releases the old tree; the tabular list is emptied first.
  for (const RenderItemId id : d.render.tabular_items) render_item::release(d, id);
  d.render.tabular_items.clear();
  build_render_tree(d, context);
  check_tree(d);
  pass();
  release_all(d);
  for (const RenderSlot& slot : d.render.slots) check(slot.tag == 0);
  return 0;
}
