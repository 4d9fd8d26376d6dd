#include "widget/renderer/document_patch.h"

#include <algorithm>
#include <map>
#include <cstddef>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/sort/stable_sort.h"
#include "vireolay/base/cancel.h"
#include "vireolay/base/invariant.h"
#include "vireolay/patch/apply.h"
#include "vireolay/patch/patch_state.h"
#include "vireolay/patch/update.h"
#include "vireolay/restyle/restyle.h"
#include "vireolay/render_tree/render_tree.h"

namespace renderer {
namespace {

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The length of a viewport unit at `at` (after its number), 0 when none.
size_t viewport_unit_at(std::string_view text, size_t at) {
    size_t i = at;
    if (i < text.size() &&
        (lower(text[i]) == 'd' || lower(text[i]) == 'l' || lower(text[i]) == 's'))
        ++i;
    if (i >= text.size() || lower(text[i]) != 'v') return 0;
    ++i;
    size_t end = 0;
    for (const std::string_view suffix : {"h", "w", "min", "max"}) {
        if (text.size() - i < suffix.size()) continue;
        bool same = true;
        for (size_t k = 0; k < suffix.size(); ++k) same = same && lower(text[i + k]) == suffix[k];
        if (same) {
            end = i + suffix.size();
            break;
        }
    }
    if (end == 0) return 0;
    if (end < text.size() && is_ascii_letter(text[end])) return 0;
    return end - at;
}

}  // namespace

bool uses_viewport_units(std::string_view text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if ((c >= '0' && c <= '9') || c == '.') {
            if (viewport_unit_at(text, i + 1) != 0) return true;
        }
    }
    return false;
}

bool media_depends_on_height(std::string_view html) {
    for (size_t at = html.find("@media"); at != std::string_view::npos;
         at = html.find("@media", at + 1)) {
        const size_t brace = html.find('{', at);
        const std::string_view prelude =
            html.substr(at, brace == std::string_view::npos ? std::string_view::npos : brace - at);
        for (const std::string_view word : {"height", "aspect", "orientation"}) {
            if (prelude.find(word) != std::string_view::npos) return true;
        }
    }
    return false;
}

namespace {

bool percentage_height(const vireolay::ElementStyle& s) {
    return s.height.unit == vireolay::css_unit::kPercent ||
           s.min_height.unit == vireolay::css_unit::kPercent;
}

// A length that may take a share of its containing block's height.
bool share_of_height(const vireolay::CssLength& l) {
    return l.unit == vireolay::css_unit::kPercent || l.calc != nullptr;
}

// A fixed box stands against the viewport: its place or its height follows
// the viewport's height when its bottom offset is given or its top offset
// or a height is a share of it.
bool fixed_follows_height(const vireolay::ElementStyle& s) {
    return !s.bottom.is_predefined || share_of_height(s.top) || share_of_height(s.height) ||
           share_of_height(s.min_height) || share_of_height(s.max_height);
}

}  // namespace

bool layout_depends_on_height(bool loaded, bool viewport_units, bool height_media,
                              const DocumentState& state) {
    if (!loaded || state.document == nullptr || state.document->parse_tree == nullptr) return false;
    if (viewport_units || height_media) return true;
    const vireolay::Document& d = *state.document;
    if (!d.render.tabular_items.empty()) return true;
    if (d.root) {
        const vireolay::Element& root = d.at(*d.root);
        if (percentage_height(root.style)) return true;
        for (const vireolay::ElementId child : root.children) {
            const vireolay::Element& c = d.at(child);
            if (c.kind == vireolay::ElementKind::Body && percentage_height(c.style)) return true;
        }
    }
    for (const auto& [node, id] : state.node_map) {
        if (id >= d.elements.size())
            vireolay::invariant_failed("renderer::layout_depends_on_height: stale node index");
        const vireolay::ElementStyle& s = d.at(id).style;
        if (s.position == vireolay::position_value::kFixed && fixed_follows_height(s)) return true;
        if (s.position != vireolay::position_value::kAbsolute) continue;
        bool static_ancestors = true;
        for (std::optional<vireolay::ElementId> at = d.at(id).parent; at && static_ancestors;
             at = d.at(*at).parent) {
            static_ancestors = d.at(*at).style->position == vireolay::position_value::kStatic;
        }
        if (static_ancestors) return true;
    }
    return false;
}

namespace {

void laid_out(DocumentState& state, const LoadContext& context, float width) {
    if (context.run_layout) {
        const uint64_t boxes = context.run_layout(*state.document, width);
        if (boxes != 0 && context.layout_limit) context.layout_limit(boxes);
    }
}

// Takes the first `state` off each element of `chain` that the document
// still holds as an element box; true when any had it.
bool take_state(vireolay::Document& document, const std::vector<vireolay::ElementId>& chain,
                vireolay::StringId state) {
    bool removed = false;
    for (const vireolay::ElementId id : chain) {
        if (id >= document.elements.size() || !vireolay::is_element_box(document.elements[id].kind))
            continue;
        std::vector<vireolay::StringId>& states = document.elements[id].states;
        const auto it = std::find(states.begin(), states.end(), state);
        if (it == states.end()) continue;
        states.erase(it);
        removed = true;
    }
    return removed;
}

// The element that carries a pseudo-state, split at the nearest element of
// its chain with a node id: the elements before it, and the chain from it
// with that node.
struct StateHolder {
    std::vector<vireolay::ElementId> before;
    std::vector<vireolay::ElementId> chain;
    int64_t node = 0;
};

StateHolder state_holder(const vireolay::Document& document,
                         std::optional<vireolay::ElementId> element) {
    StateHolder holder;
    std::vector<vireolay::ElementId> path = vireolay::patch::ancestor_path(document, element);
    for (size_t i = 0; i < path.size(); ++i) {
        const std::optional<int64_t> node = node_id_of(document.at(path[i]));
        if (!node) continue;
        holder.node = *node;
        holder.before.assign(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(i));
        holder.chain.assign(path.begin() + static_cast<std::ptrdiff_t>(i), path.end());
        break;
    }
    return holder;
}

bool build_new_document(DocumentState& state, const LoadContext& context, float width,
                        std::string_view html) {
    // Cancelled work builds nothing: the renderer is going away.
    if (vireolay::work_cancelled()) return false;
    drop_document(state, context);
    state.document = std::make_unique<vireolay::Document>(vireolay::Document::create_from_html(
        html, state.load.ua_sheet, *context.options, *context.stages));
    if (!state.spare_document_ids.empty()) {
        state.document_id = state.spare_document_ids.front();
        state.spare_document_ids.pop_front();
        ++state.document_counter;
    } else {
        state.document_id = ++state.document_counter;
    }
    ++state.documents_built;
    state.load.loaded = 1;
    state.load.width = width;
    laid_out(state, context, width);
    ++state.load.load_count;
    rebuild_node_map(state, *context.names);
    if (context.container != nullptr) {
        state.load.font_handle_baseline =
            static_cast<uint32_t>(context.container->live_font_handles());
    }
    return true;
}

}  // namespace

void drop_document(DocumentState& state, const LoadContext& context) {
    state.node_map.clear();
    // A new document starts without hover or pressed states.
    state.hover_node = 0;
    state.active_node = 0;
    state.load.loaded = 0;
    if (context.container != nullptr) {
        context.container->release_document_fonts(state.document);
        context.container->display.borrow_mut()->replay_cache.clear();
    } else {
        state.document.reset();
    }
    if (context.document_dropped) context.document_dropped();
}

bool load_html(DocumentState& state, const LoadContext& context, double width,
               std::string_view html, int32_t height) {
    if (context.container != nullptr) context.container->viewport.height = height;
    const int32_t previous_height = state.load.height;
    state.load.height = height;
    state.load.patched = 0;
    const float new_width = static_cast<float>(width);
    const bool same_height = previous_height == height;
    const bool same_width = new_width == state.load.width;
    const bool units = uses_viewport_units(html);
    state.load.height_media = media_depends_on_height(html) ? 1 : 0;
    bool try_update = false;
    if (same_height && same_width) {
        state.load.viewport_units = units ? 1 : 0;
        try_update = state.load.loaded != 0 && state.document != nullptr;
    } else if (units) {
        state.load.viewport_units = 1;
    } else {
        const bool previous_units = state.load.viewport_units != 0;
        state.load.viewport_units = 0;
        try_update = state.load.loaded != 0 && state.document != nullptr && !previous_units;
    }
    if (!try_update) return build_new_document(state, context, new_width, html);

    if (context.container != nullptr &&
        context.container->live_font_handles() >
            static_cast<size_t>(state.load.font_handle_baseline) + kFontHandleMargin) {
        return build_new_document(state, context, new_width, html);
    }
    // The chains that carry the hover and the pressed state are checked
    // again once the update is in, each from the nearest element that
    // carries a node id (a text or a box the layout made has none).
    vireolay::Document& document = *state.document;
    StateHolder hover = state_holder(document, document.hover_element);
    StateHolder active = state_holder(document, document.active_element);
    state.hover_node = hover.node;
    state.active_node = active.node;
    uint8_t changed = 0;
    if (!vireolay::patch::update_from_html(document, *context.options, html, changed)) {
        if (vireolay::work_cancelled()) {
            drop_document(state, context);
            return false;
        }
        return build_new_document(state, context, new_width, html);
    }
    state.load.patched = 1;
    bool map_rebuilt = false;
    if (changed != 0 && (!hover.chain.empty() || !active.chain.empty())) {
        rebuild_node_map(state, *context.names);
        map_rebuilt = true;
        bool lost = false;
        for (auto [holder, node, name] :
             {std::tuple{&hover, &state.hover_node, vireolay::names::kHover},
              std::tuple{&active, &state.active_node, vireolay::names::kActive}}) {
            if (holder->chain.empty()) continue;
            lost = revalidate_state(document, state.node_map, holder->chain, *node, name) || lost;
            if (*node != 0) continue;
            // The state is gone: also from the elements before the holder,
            // and from the document's slot, so the next hit puts it back.
            lost = take_state(document, holder->before, name) || lost;
            if (name == vireolay::names::kHover)
                vireolay::Document::set_hover_element(document, std::nullopt);
            else
                vireolay::Document::set_active_element(document, std::nullopt);
        }
        if (lost && document.root) {
            vireolay::restyle::restyle_element(document, *context.options, *document.root, nullptr,
                                               [](void*, float, float, float, float) {});
            document.layout_still_valid = 0;
        }
    }
    if (same_height) {
        if (changed == 0 && same_width) return false;
        if (state.document->layout_still_valid != 0 && same_width) return true;
    } else {
        vireolay::LayoutContext layout;
        layout.options = context.options;
        vireolay::restyle::media_changed(*state.document, layout);
    }
    laid_out(state, context, new_width);
    state.load.width = new_width;
    ++state.load.load_count;
    if (!map_rebuilt && (state.document == nullptr || state.document->layout_still_valid == 0))
        rebuild_node_map(state, *context.names);
    return true;
}

bool revalidate_state(vireolay::Document& document, const NodeMap& map,
                      const std::vector<vireolay::ElementId>& old_chain, int64_t& node,
                      vireolay::StringId state) {
    const auto found = map.find(node);
    const std::optional<vireolay::ElementId> element =
        found == map.end() ? std::nullopt : std::optional<vireolay::ElementId>(found->second);
    if (vireolay::patch::ancestor_path(document, element) == old_chain) return false;
    node = 0;
    return take_state(document, old_chain, state);
}

void rebuild_node_map(DocumentState& state, vireolay::StringTable& names) {
    state.node_map.clear();
    if (state.load.loaded == 0 || state.document == nullptr) return;
    state.node_map = build_node_map(*state.document, names);
}

bool patch_holes(DocumentState& state, const vireolay::PatchOptions& options,
                 std::span<const AttributeEdit> edits,
                 const std::function<void(vireolay::Document&, float width)>& run_layout) {
    if (state.document == nullptr) return false;
    vireolay::Document& document = *state.document;
    document.layout_still_valid = 0;
    if (document.parse_tree == nullptr || document.holes_usable == 0) return false;

    // The holes of each element: an attribute hole under its element, a
    // text hole under the parent of its first text node.
    std::map<vireolay::ElementId, std::vector<uint32_t>> by_element;
    for (uint32_t i = 0; i < document.holes.size(); ++i) {
        const vireolay::Hole& hole = document.holes[i];
        if (hole.is_text != 0) {
            if (hole.text_elements.empty()) continue;
            const std::optional<vireolay::ElementId> parent =
                document.at(hole.text_elements.front()).parent;
            if (parent) by_element[*parent].push_back(i);
        } else if (hole.element) {
            by_element[*hole.element].push_back(i);
        }
    }

    std::vector<uint8_t> taken(document.holes.size(), 0);
    std::vector<vireolay::patch::HoleEdit> hole_edits;
    for (const AttributeEdit& edit : edits) {
        const auto node = state.node_map.find(edit.node);
        if (node == state.node_map.end()) return false;
        const auto holes = by_element.find(node->second);
        if (holes == by_element.end()) return false;
        std::optional<uint32_t> chosen;
        for (const uint32_t index : holes->second) {
            const vireolay::Hole& hole = document.holes[index];
            const bool fits = edit.kind == 1 ? hole.is_text != 0
                                             : hole.is_text == 0 && hole.attribute == edit.name;
            if (fits) {
                chosen = index;
                break;
            }
        }
        if (!chosen) return false;
        const vireolay::Hole& hole = document.holes[*chosen];
        if (edit.value.find('<') != std::string::npos) return false;
        if (hole.is_text == 0 && hole.quote != 0 &&
            edit.value.find(static_cast<char>(hole.quote)) != std::string::npos) {
            return false;
        }
        if (taken[*chosen] != 0) return false;
        taken[*chosen] = 1;
        if (edit.value == hole.value) continue;
        hole_edits.push_back({*chosen, edit.value});
    }
    platform::stable_sort(hole_edits.begin(), hole_edits.end(),
                          [](const auto& a, const auto& b) { return a.hole < b.hole; });

    uint8_t applied = 0;
    const int32_t result = vireolay::patch::apply_patch(document, options, hole_edits, applied);
    vireolay::patch::release_patch_state(document);
    if (result != vireolay::patch::kPatchApplied) return false;
    state.load.patched = 1;
    if (state.document == nullptr || state.document->layout_still_valid == 0) {
        if (state.document != nullptr && run_layout) run_layout(*state.document, state.load.width);
        ++state.load.load_count;
    }
    return true;
}

std::string layout_limit_text(uint64_t boxes) {
    return "layout limit: more than " + std::to_string(boxes == 0 ? 0 : boxes - 1) +
           " boxes in one layout";
}

void report_layout_limit(shadow::ShadowTree& tree, shadow::RendererServices& services,
                         uint64_t boxes) {
    tree.stop_fatal(layout_limit_text(boxes), "Layout limit exceeded", services);
}

}  // namespace renderer
