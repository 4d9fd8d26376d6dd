#pragma once

// Documents built from HTML and CSS with the cascade and the style
// computation, their render trees, and a container with fixed-metric fonts
// (each glyph advances 0.5 em; ascent 0.8 em, descent 0.2 em), images of
// given sizes and no drawing.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "vireolay/cascade/cascade.h"
#include "vireolay/cascade/inline_style.h"
#include "vireolay/computed/computed.h"
#include "vireolay/document/build.h"
#include "vireolay/render_tree/render_tree.h"

namespace vireolay::testing_support {

// The displays that the tests' documents need of a user-agent sheet.
inline constexpr std::string_view kTestMasterSheet =
    "html, body, div, p, section, ul, ol, main, header, footer, summary, details, nav { display: block }\n"
    "li { display: list-item }\n"
    "head, style, script, title, template { display: none }\n"
    "table { display: table } tr { display: table-row } td, th { display: table-cell }\n"
    "tbody { display: table-row-group } thead { display: table-header-group }\n"
    "tfoot { display: table-footer-group } caption { display: table-caption }\n"
    "col { display: table-column } colgroup { display: table-column-group }\n";

struct TestContainer {
  float viewport_width = 400;
  float viewport_height = 300;
  std::map<std::string, ImageSize, std::less<>> images;
  std::map<uint64_t, float> fonts;                 // handle → font size
  std::map<uint64_t, std::pair<std::string, uint64_t>> runs;  // run → (text, font)
  uint64_t next_run = 1;
  int fonts_created = 0;

  static MediaFeatures media(const void* self) {
    const auto* c = static_cast<const TestContainer*>(self);
    MediaFeatures f;
    f.width = c->viewport_width;
    f.height = c->viewport_height;
    f.device_width = c->viewport_width;
    f.device_height = c->viewport_height;
    return f;
  }
  static ViewportRect viewport(const void* self) {
    const auto* c = static_cast<const TestContainer*>(self);
    return {0, 0, c->viewport_width, c->viewport_height};
  }
  static FontEntry create_font(void* self, const FontDescription& d) {
    auto* c = static_cast<TestContainer*>(self);
    FontEntry entry;
    entry.font = static_cast<uint64_t>(++c->fonts_created);
    entry.has_metrics = true;
    entry.metrics.font_size = d.size;
    entry.metrics.ascent = 0.8f * d.size;
    entry.metrics.descent = 0.2f * d.size;
    entry.metrics.height = d.size;
    entry.metrics.x_height = 0.5f * d.size;
    entry.metrics.ch_width = 0.5f * d.size;
    c->fonts[entry.font] = d.size;
    return entry;
  }
  static float text_width(const void* self, std::string_view text, uint64_t font) {
    const auto* c = static_cast<const TestContainer*>(self);
    const auto it = c->fonts.find(font);
    if (it == c->fonts.end()) return 0;
    return 0.5f * it->second * static_cast<float>(text.substr(0, text.find('\0')).size());
  }
  static ImageSize image_size(const void* self, std::string_view url, std::string_view) {
    const auto* c = static_cast<const TestContainer*>(self);
    const auto it = c->images.find(url.substr(0, url.find('\0')));
    return it == c->images.end() ? ImageSize{} : it->second;
  }
  static uint64_t create_text_run(void* self, std::string_view text, uint64_t font) {
    auto* c = static_cast<TestContainer*>(self);
    if (!c->fonts.contains(font)) return 0;
    const uint64_t id = c->next_run++;
    c->runs[id] = {std::string(text), font};
    return id;
  }
  // Printable ASCII: every byte is a cluster of 0.5 em.
  static float text_run_width(void* self, uint64_t run) {
    auto* c = static_cast<TestContainer*>(self);
    const auto it = c->runs.find(run);
    if (it == c->runs.end() || it->second.first.empty()) return 0;
    return 0.5f * c->fonts[it->second.second];
  }

  static constexpr DocumentContainerOps kOps = [] {
    DocumentContainerOps ops{nullptr, nullptr, nullptr, media, nullptr, nullptr};
    ops.create_font = create_font;
    ops.viewport = viewport;
    ops.text_width = text_width;
    ops.image_size = image_size;
    ops.create_text_run = create_text_run;
    ops.text_run_width = text_run_width;
    return ops;
  }();
};

// A parameterised case's name from its `name` text.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) {
    name += (std::isalnum(static_cast<unsigned char>(*p)) != 0) ? *p : '_';
  }
  return name;
}

class LayoutTest : public ::testing::Test {
 protected:
  LayoutTest() {
    options.names = names.get();
    options.container = &container;
    options.style_cache = &cache;
    context.options = &options;
  }

  // A styled document of `html` with `css` as its author sheet, and its
  // render tree.
  Document build(std::string_view html, std::string_view css = "") {
    CreationStages stages;
    use_html_parser(stages);
    cascade::use_cascade(stages);
    computed::use_style_computation(stages);
    std::string page = "<!DOCTYPE html><html><head><style>";
    page.append(css);
    page.append("</style></head><body>");
    page.append(html);
    page.append("</body></html>");
    Document d = Document::create_from_html(page, kTestMasterSheet, options, stages);
    build_render_tree(d, context);
    return d;
  }

  static ElementId by_id(const Document& d, std::string_view id) {
    for (ElementId i = 0; i < d.elements.size(); ++i) {
      const auto it = d.elements[i].attributes.find("id");
      if (it != d.elements[i].attributes.end() && it->second == id) return i;
    }
    ADD_FAILURE() << "no element #" << id;
    return 0;
  }

  static RenderItemId item_of(const Document& d, std::string_view id) {
    const auto item = render_item::first_render_item(d, by_id(d, id));
    if (!item) {
      ADD_FAILURE() << "no render item for #" << id;
      return {};
    }
    // The element's last live item is the one in the tree.
    RenderItemId last = *item;
    for (const RenderItemId i : d.at(by_id(d, id)).render_items) {
      if (render_arena::is_live(d.render, i)) last = i;
    }
    return last;
  }

  // The border box of the element's item in document coordinates.
  static Rect border_box(const Document& d, std::string_view id) {
    const RenderItemId item = item_of(d, id);
    const RenderItem& r = render_arena::get(d.render, item);
    const Rect content = render_item::document_rect(d, item);
    return Rect{content.x - r.padding.left - r.border.left, content.y - r.padding.top - r.border.top,
                r.size.width + r.padding.left + r.padding.right + r.border.left + r.border.right,
                r.size.height + r.padding.top + r.padding.bottom + r.border.top + r.border.bottom};
  }

  std::shared_ptr<StringTable> names = string_id::new_table();
  TestContainer container_data;
  DocumentContainer container{&container_data, &TestContainer::kOps};
  cascade::StyleTextCache cache;
  PatchOptions options;
  LayoutContext context;
};

}  // namespace vireolay::testing_support
