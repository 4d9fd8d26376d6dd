#include "vireolay/patch/admission.h"

#include <algorithm>
#include <array>

#include "vireolay/document/build.h"
#include "vireolay/html/strings.h"
#include "vireolay/html_parser/mod.h"
#include "vireolay/render_item/render_item.h"
#include "vireolay/render_tree/render_tree.h"

namespace vireolay::patch {
namespace {

StyleDeclarationMap parse_style_declarations(std::string_view text) {
  StyleDeclarationMap out;
  for (const std::string& declaration : html::split_string(text, ";", "(")) {
    const size_t colon = declaration.find(':');
    if (colon == std::string::npos) continue;
    std::string name = html::trim(std::string_view(declaration).substr(0, colon), html::kWhitespace);
    if (name.empty()) continue;
    if (!name.starts_with("--")) name = html::ascii_lower(name);
    out.insert_or_assign(std::move(name),
                         html::trim(std::string_view(declaration).substr(colon + 1), html::kWhitespace));
  }
  return out;
}

constexpr std::array<std::string_view, 13> kIgnoredNames = {
    "background",          "background-color",    "background-image",   "background-position",
    "background-repeat",   "border-color",        "border-top-color",   "border-right-color",
    "border-bottom-color", "border-left-color",   "caret-color",        "cursor",
    "-vl-anim"};
constexpr std::array<std::string_view, 9> kPaintNames = {
    "fill",           "stroke",           "fill-opacity",      "stroke-opacity", "stroke-width",
    "stroke-dasharray", "stroke-dashoffset", "stop-color",     "stop-opacity"};

template <size_t N>
bool one_of(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

struct SplitSink {
  std::vector<std::pair<std::string, bool>> runs;
};

}  // namespace

std::pair<StyleDeclarationMap, StyleDeclarationMap> parse_style_declaration_pair(
    std::string_view old_text, std::string_view new_text) {
  return {parse_style_declarations(old_text), parse_style_declarations(new_text)};
}

void fold_style_property_change(ChangeLevel& level, std::string_view name) {
  if (one_of(kIgnoredNames, name)) return;
  if (name == "color" || name == "text-decoration-color") {
    if (level == kChangeNothing) level = kChangeColour;
    return;
  }
  if (one_of(kPaintNames, name)) {
    if (level > kChangeAnything) level = kChangePaint;
    return;
  }
  level = kChangeAnything;
}

ChangeLevel classify_style_text_change(std::string_view old_text, std::string_view new_text) {
  const auto [old_map, new_map] = parse_style_declaration_pair(old_text, new_text);
  ChangeLevel level = kChangeNothing;
  for (const auto& [name, value] : old_map) {
    const auto it = new_map.find(name);
    if (it == new_map.end() || it->second != value) fold_style_property_change(level, name);
  }
  for (const auto& [name, value] : new_map) {
    if (!old_map.contains(name)) fold_style_property_change(level, name);
  }
  return level;
}

bool collect_text_children(const Document& document, uint8_t option, uint8_t allowed, ElementId id,
                           std::vector<ElementId>& out) {
  const Element& element = document.at(id);
  if (option == 0 || allowed == 0 || element.children.empty() ||
      element.style.display == display_value::kListItem) {
    return false;
  }
  for (const ElementId child : element.children) {
    const ElementKind kind = document.at(child).kind;
    if (kind != ElementKind::Text && kind != ElementKind::Space) return false;
  }
  out.push_back(id);
  for (const ElementId child : element.children) {
    if (document.at(child).kind == ElementKind::Text) out.push_back(child);
  }
  return true;
}

bool match_text_pieces(const Document& document, const PatchOptions& options,
                       std::span<const ElementId> nodes, std::string_view text,
                       std::vector<std::string>& out) {
  if (nodes.empty() || options.split_text_edits == 0) return false;
  const std::optional<ElementId> parent = document.at(nodes.front()).parent;
  if (!parent) return false;
  SplitSink sink;
  split_text_pieces(options, html_parser::cut_at_nul(text), &sink,
                    [](void* context, std::string_view chunk, bool is_space) {
                      static_cast<SplitSink*>(context)->runs.emplace_back(chunk, is_space);
                    });
  if (sink.runs.size() != nodes.size()) return false;
  out.clear();
  std::string current;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const auto& [run, is_space] = sink.runs[i];
    const Element& node = document.at(nodes[i]);
    if (node.kind != (is_space ? ElementKind::Space : ElementKind::Text) || node.parent != parent) {
      return false;
    }
    if (is_space) {
      current.clear();
      Document::append_text_content(document, nodes[i], current);
      if (current != run) return false;
    }
    out.push_back(run);
  }
  return true;
}

void reset_render_item_caches(Document& document, bool listed_only) {
  RenderTree& tree = document.render;
  if (!tree.root_item) return;
  const auto reset = [](RenderItem& item) {
    item.pos = {};
    item.size = {};
  };
  if (listed_only) {
    const std::vector<RenderItemId> listed = std::exchange(tree.relayout_queue, {});
    for (const RenderItemId id : listed) {
      if (render_arena::is_live(tree, id)) reset(render_arena::get(tree, id));
    }
    return;
  }
  // Only the items that the next layout places again are reset: the
  // children of every item whose layout runs. Below an item that answers
  // from its cache nothing would set them again, so they keep theirs.
  const auto runs = [&](const RenderItem& item, bool parent_runs) {
    // Line layout places inline boxes and texts with their container.
    if (item.box_kind == BoxKind::Inline || item.box_kind == BoxKind::Text) return parent_runs;
    return item.needs_layout || !item.layout_cache.valid || item.no_cache ||
           item.layout_generation != tree.layout_generation;
  };
  struct Entry {
    RenderItemId id;
    bool placed;  // its parent's layout runs
  };
  std::vector<Entry> stack{{*tree.root_item, false}};
  while (!stack.empty()) {
    const Entry entry = stack.back();
    stack.pop_back();
    RenderItem& item = render_arena::get(tree, entry.id);  // stops on a stale item
    if (entry.placed) reset(item);
    // An item of the relayout queue is laid out in its old place.
    const bool own = (entry.placed || item.queued || entry.id == *tree.root_item) && runs(item, entry.placed);
    for (auto it = item.children.rbegin(); it != item.children.rend(); ++it) stack.push_back({*it, own});
  }
}

}  // namespace vireolay::patch
