/*
 * Compares the old and new text of an edit and reports how little it changes, so that a caller can
 * choose a cheaper update. The style checks first refuse texts that hold certain characters or
 * words, then split the rest into declarations and compare those; a false answer means the edit
 * does not qualify. The text checks match new text against the existing text and space nodes of
 * one parent. The last function works on the render tree instead, zeroing the positions and sizes
 * that the next layout will set again.
 */
#include "vireolay/patch/admission.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>

#include "vireolay/css_length/css_length.h"
#include "vireolay/css_parser/component_values.h"
#include "vireolay/document/build.h"
#include "vireolay/html/strings.h"
#include "vireolay/html_parser/mod.h"
#include "vireolay/render_item/render_item.h"
#include "vireolay/render_tree/render_tree.h"

namespace vireolay::patch {
namespace {

// Carriage return and form feed are not in this set, so they stay part of a name or value.
constexpr std::string_view kDeclarationSpace = " \t\n";

std::string_view trim_space(std::string_view text) {
    const size_t first = text.find_first_not_of(kDeclarationSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kDeclarationSpace) - first + 1);
}

// Splits at the first colon only, so a value may hold more of them. A blank segment, such as the
// one after a final semicolon, adds nothing; other text without a colon becomes a name with an
// empty value.
void add_declaration(std::vector<StyleDeclaration>& out, std::string_view segment) {
    const size_t colon = segment.find(':');
    std::string name;
    std::string value;
    if (colon != std::string_view::npos) {
        name = trim_space(segment.substr(0, colon));
        value = trim_space(segment.substr(colon + 1));
    } else {
        if (trim_space(segment).empty()) return;
        const size_t first = segment.find_first_not_of(kDeclarationSpace);
        name = segment.substr(first);
    }
    // CSS property names ignore case but custom property names do not, so names starting with "--"
    // keep their spelling.
    if (!name.starts_with("--")) name = html::ascii_lower(name);
    out.push_back({std::move(name), std::move(value)});
}

// A later declaration of the same name replaces an earlier one: "top:1px;top:2px" gives top 2px.
StyleDeclarationMap parse_style_declarations(std::string_view text) {
    StyleDeclarationMap out;
    for (StyleDeclaration& d : split_declarations(text))
        out.insert_or_assign(std::move(d.first), std::move(d.second));
    return out;
}

// Changes to these names leave the level of fold_style_property_change as it is.
constexpr std::array<std::string_view, 13> kIgnoredNames = {"background",
                                                            "background-color",
                                                            "background-image",
                                                            "background-position",
                                                            "background-repeat",
                                                            "border-color",
                                                            "border-top-color",
                                                            "border-right-color",
                                                            "border-bottom-color",
                                                            "border-left-color",
                                                            "caret-color",
                                                            "cursor",
                                                            "-vl-anim"};
// Changes to these names raise the level to kChangePaint at most.
constexpr std::array<std::string_view, 9> kPaintNames = {
    "fill",         "stroke",           "fill-opacity",      "stroke-opacity",
    "stroke-width", "stroke-dasharray", "stroke-dashoffset", "stop-color",
    "stop-opacity"};

template <size_t N>
bool one_of(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Receives the pieces that split_text_pieces hands to its callback, in order, each with its flag
// for white space. The text is copied, so the runs do not depend on the buffer behind the chunk.
struct SplitSink {
    std::vector<std::pair<std::string, bool>> runs;
};

}  // namespace

// Cuts at semicolons that are outside quotes and brackets, keeping order and duplicates:
// "a:url(x;y);b:1" gives a with url(x;y) and b with 1. A backslash, a brace or a comment has no
// special meaning here, which is why callers that need an exact answer filter those out first.
std::vector<StyleDeclaration> split_declarations(std::string_view text) {
    std::vector<StyleDeclaration> out;
    char quote = 0;
    int64_t depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Inside quotes only the same quote character matters, so brackets and semicolons there
        // are plain text. A quote that is never closed runs to the end of the text.
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // The depth must be exactly 0 for a cut. After an unmatched ')' it is -1, and
            // semicolons stop cutting until a '(' brings it back.
            --depth;
        } else if (c == ';' && depth == 0) {
            add_declaration(out, text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last declaration needs no semicolon after it.
    add_declaration(out, text.substr(start));
    return out;
}

// True when the text holds none of the filter's single characters and none of its words. The
// search is plain and case-sensitive and knows nothing of context, so a word inside a longer name
// or a value refuses the text as well.
bool passes_style_filter(StyleTextFilter filter, std::string_view text) {
    std::string_view bytes;
    std::span<const std::string_view> needles;
    static constexpr std::string_view kStrict[] = {"/*", "var(", "--", "counter", "-vl-", "url("};
    // Quotes, var( and url( are allowed here, because is_equivalent_style compares whole values
    // and does not need to know what they mean.
    static constexpr std::string_view kEquivalence[] = {"/*", "counter"};
    static constexpr std::string_view kCustom[] = {"counter"};
    static constexpr std::string_view kMap[] = {"/*", "url("};
    switch (filter) {
        case StyleTextFilter::Strict:
            bytes = "\\{}!\"'";
            needles = kStrict;
            break;
        case StyleTextFilter::Equivalence:
            bytes = "\\{}";
            needles = kEquivalence;
            break;
        case StyleTextFilter::CustomProperty:
            needles = kCustom;
            break;
        case StyleTextFilter::Map:
            bytes = "\"'\\{}";
            needles = kMap;
            break;
    }
    if (!bytes.empty() && text.find_first_of(bytes) != std::string_view::npos) return false;
    return std::none_of(needles.begin(), needles.end(),
                        [&](std::string_view n) { return text.find(n) != std::string_view::npos; });
}

namespace {

// Only lower-case letters and '-' are accepted. "all" is refused because it resets other
// properties, so comparing name by name would miss its effect. A name such as --x would pass, but
// the callers' Strict filter has already refused any text with "--".
bool is_plain_name(std::string_view name) {
    return !name.empty() && name != "all" && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || c == '-';
    });
}

// A width of one px or percent length, not negative and finite.
bool is_simple_width(std::string_view value) {
    const std::vector<ComponentValue> values =
        css_parser::parse_component_values(value, css_parser::kGroup);
    // Exactly one component value is required, so an empty width and a width followed by anything
    // else are both refused.
    if (values.size() != 1) return false;
    CssLength length;
    if (!css_length::parse(length, values[0],
                           css_length::kLength | css_length::kPercentage | css_length::kNonNegative,
                           {"auto"}))
        return false;
    // The parser accepts the keyword auto, which comes back as predefined and is refused here
    // along with infinite values and NaN.
    if (length.is_predefined || !std::isfinite(length.value)) return false;
    return length.unit == css_unit::kPx || length.unit == css_unit::kPercent;
}

// The declarations but the width, when every name is plain and none
// repeats, and the width is simple.
std::optional<std::vector<StyleDeclaration>> without_width(std::string_view text) {
    std::vector<StyleDeclaration> rest;
    std::set<std::string> seen;
    bool width = false;
    for (StyleDeclaration& d : split_declarations(text)) {
        // A repeated name is refused because the position of the repeats would then decide which
        // value wins. The set takes its own copy of the name, so moving the declaration into the
        // rest below does not disturb it.
        if (!is_plain_name(d.first) || !seen.insert(d.first).second) return std::nullopt;
        if (d.first == "width") {
            if (!is_simple_width(d.second)) return std::nullopt;
            width = true;
        } else {
            rest.push_back(std::move(d));
        }
    }
    // Without a width there is nothing to set aside, so the text does not qualify.
    // "width:10px;color:red" gives a list with just color.
    if (!width) return std::nullopt;
    return rest;
}

// This list is much shorter than kIgnoredNames: a changed border-color or cursor still makes two
// styles differ in is_equivalent_style.
void drop_ignored_declarations(std::vector<StyleDeclaration>& list) {
    std::erase_if(list, [](const StyleDeclaration& d) {
        return d.first == "-vl-anim" || d.first == "background-color";
    });
}

// Names are matched whole, so a longhand must be listed itself: border-color being here does not
// admit border-width.
constexpr std::string_view kPatchableProperties[] = {"width",
                                                     "height",
                                                     "min-width",
                                                     "min-height",
                                                     "max-width",
                                                     "max-height",
                                                     "left",
                                                     "top",
                                                     "right",
                                                     "bottom",
                                                     "margin",
                                                     "margin-left",
                                                     "margin-right",
                                                     "margin-top",
                                                     "margin-bottom",
                                                     "padding",
                                                     "padding-left",
                                                     "padding-right",
                                                     "padding-top",
                                                     "padding-bottom",
                                                     "border-radius",
                                                     "border-top-left-radius",
                                                     "border-top-right-radius",
                                                     "border-bottom-left-radius",
                                                     "border-bottom-right-radius",
                                                     "border-color",
                                                     "border-top-color",
                                                     "border-right-color",
                                                     "border-bottom-color",
                                                     "border-left-color",
                                                     "color",
                                                     "background",
                                                     "background-color",
                                                     "background-image",
                                                     "background-position",
                                                     "background-size",
                                                     "opacity",
                                                     "transform",
                                                     "transform-origin",
                                                     "box-shadow",
                                                     "text-shadow",
                                                     "outline-color",
                                                     "filter",
                                                     "fill",
                                                     "stroke",
                                                     "stroke-width",
                                                     "stroke-dasharray",
                                                     "stroke-dashoffset",
                                                     "fill-opacity",
                                                     "stroke-opacity",
                                                     "z-index",
                                                     "text-align",
                                                     "vertical-align",
                                                     "letter-spacing",
                                                     "flex-grow",
                                                     "flex-shrink",
                                                     "flex-basis",
                                                     "gap",
                                                     "row-gap",
                                                     "column-gap",
                                                     "justify-content",
                                                     "align-items",
                                                     "align-self"};

}  // namespace

namespace {

// The declarations as a map, when every name is plain and neither "all"
// nor the "background" shorthand.
std::optional<StyleDeclarationMap> declarations_to_map(const std::vector<StyleDeclaration>& list) {
    StyleDeclarationMap out;
    for (const StyleDeclaration& d : list) {
        if (!is_plain_name(d.first) || d.first == "background") return std::nullopt;
        // For a repeated name the last value is kept.
        out.insert_or_assign(d.first, d.second);
    }
    return out;
}

}  // namespace

// Succeeds when the new style keeps every old name and the declarations that are new or different
// are only opacity, background-color or transform. From "opacity:1;color:red" to
// "opacity:0.5;color:red" it gives one id and the text "opacity:0.5;". On false the output is left
// untouched, though the string table may already have gained a name.
bool is_paint_only_change(bool allowed, StringTable& names, std::string_view old_text,
                          std::string_view new_text, StyleEdit& out) {
    if (!allowed || !passes_style_filter(StyleTextFilter::Strict, old_text) ||
        !passes_style_filter(StyleTextFilter::Strict, new_text))
        return false;
    const std::vector<StyleDeclaration> after = split_declarations(new_text);
    const auto old_map = declarations_to_map(split_declarations(old_text));
    const auto new_map = declarations_to_map(after);
    if (!old_map || !new_map) return false;
    // A removed declaration cannot be expressed in the output, which lists only new values, so any
    // removal refuses the edit.
    for (const auto& [name, value] : *old_map) {
        if (!new_map->contains(name)) return false;
    }
    std::vector<StringId> ids;
    std::string text;
    for (const auto& [name, value] : after) {
        const auto it = old_map->find(name);
        if (it != old_map->end() && it->second == value) continue;
        if (name != "opacity" && name != "background-color" && name != "transform") return false;
        ids.push_back(string_id::intern(names, name));
        text += name + ":" + value + ";";
    }
    // Nothing differs, for example when the declarations were only reordered; that is not reported
    // as a paint change.
    if (ids.empty()) return false;
    out.changed_properties = std::move(ids);
    out.text = std::move(text);
    return true;
}

bool is_width_only_change(std::string_view old_text, std::string_view new_text) {
    if (!passes_style_filter(StyleTextFilter::Strict, old_text) ||
        !passes_style_filter(StyleTextFilter::Strict, new_text))
        return false;
    // The width may stand anywhere, but the other declarations must match in order as well as
    // content. "width:1px;color:red" and "color:red;width:50%" therefore qualify.
    const auto before = without_width(old_text);
    const auto after = without_width(new_text);
    return before && after && *before == *after;
}

bool is_equivalent_style(bool allowed, std::string_view old_text, std::string_view new_text) {
    if (!allowed || !passes_style_filter(StyleTextFilter::Equivalence, old_text) ||
        !passes_style_filter(StyleTextFilter::Equivalence, new_text))
        return false;
    std::vector<StyleDeclaration> a = split_declarations(old_text);
    std::vector<StyleDeclaration> b = split_declarations(new_text);
    drop_ignored_declarations(a);
    drop_ignored_declarations(b);
    // Lists are compared, not maps, so a different order or an extra duplicate makes the styles
    // unequal even if the result would be the same.
    return a == b;
}

// Strips the declarations that both texts share at the start and at the end, then looks for custom
// properties in what is left. With "color:red;--x:1" and "color:blue;--x:1" only color is left and
// the answer is true; if --x differs too, it stays in the middle and the answer is false.
bool change_avoids_custom_properties(std::string_view old_text, std::string_view new_text) {
    if (!passes_style_filter(StyleTextFilter::CustomProperty, old_text) ||
        !passes_style_filter(StyleTextFilter::CustomProperty, new_text))
        return false;
    const std::vector<StyleDeclaration> a = split_declarations(old_text);
    const std::vector<StyleDeclaration> b = split_declarations(new_text);
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    size_t tail = 0;
    // The limits leave out the common start, so no declaration is counted twice. For one item
    // against two equal ones the start takes 1 and the end 0, leaving one item of the longer list
    // to check; they also keep the indices from going below zero.
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const auto custom = [](const StyleDeclaration& d) {
        return d.first.size() >= 2 && d.first.starts_with("--");
    };
    return std::none_of(a.begin() + head, a.end() - tail, custom) &&
           std::none_of(b.begin() + head, b.end() - tail, custom);
}

// Adds to whatever the map already holds, with later values winning. On false the map may have
// taken the declarations before the bad one, so the caller should not use it then.
bool parse_style_map(std::string_view text, StyleDeclarationMap& out) {
    if (!passes_style_filter(StyleTextFilter::Map, text)) return false;
    size_t start = 0;
    // Without another semicolon, end is the text size and start becomes one more, which ends the
    // loop. An empty text makes one round with a blank segment and succeeds.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view segment = text.substr(start, end - start);
        start = end + 1;
        if (trim_space(segment).empty()) continue;
        const size_t colon = segment.find(':');
        if (colon == std::string_view::npos) return false;
        out.insert_or_assign(html::ascii_lower(trim_space(segment.substr(0, colon))),
                             std::string(trim_space(segment.substr(colon + 1))));
    }
    return true;
}

bool is_patchable_property(bool skip_offsets, bool skip_sizes, std::string_view name) {
    // Margins and paddings affect both where a box sits and how large it is, so either flag
    // excludes them.
    const bool box_edge = name.starts_with("margin") || name.starts_with("padding");
    if (skip_offsets &&
        (name == "top" || name == "right" || name == "bottom" || name == "left" || box_edge))
        return false;
    if (skip_sizes && (name == "width" || name == "height" || name.starts_with("min-") ||
                       name.starts_with("max-") || box_edge))
        return false;
    return std::find(std::begin(kPatchableProperties), std::end(kPatchableProperties), name) !=
           std::end(kPatchableProperties);
}

std::pair<StyleDeclarationMap, StyleDeclarationMap> parse_style_declaration_pair(
    std::string_view old_text, std::string_view new_text) {
    return {parse_style_declarations(old_text), parse_style_declarations(new_text)};
}

// Merges one changed property into the level so that the weightiest change wins whatever the
// order. A colour replaces only kChangeNothing, and the paint test needs a level above
// kChangeAnything, so once kChangeAnything is set it stays.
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
    // A name in none of the groups above is taken to affect anything, so an unknown property gives
    // the most cautious answer.
    level = kChangeAnything;
}

ChangeLevel classify_style_text_change(std::string_view old_text, std::string_view new_text) {
    const auto [old_map, new_map] = parse_style_declaration_pair(old_text, new_text);
    ChangeLevel level = kChangeNothing;
    // This loop covers changed and removed properties, the next one added properties, so each name
    // is folded at most once. From "color:red;cursor:help" to "color:blue" the result is
    // kChangeColour, as the removed cursor is ignored.
    for (const auto& [name, value] : old_map) {
        const auto it = new_map.find(name);
        if (it == new_map.end() || it->second != value) fold_style_property_change(level, name);
    }
    for (const auto& [name, value] : new_map) {
        if (!old_map.contains(name)) fold_style_property_change(level, name);
    }
    return level;
}

// On success appends the element itself and then its text children; space children are accepted
// but not listed. The output therefore starts with an id of another role than the rest.
bool collect_text_children(const Document& document, uint8_t option, uint8_t allowed, ElementId id,
                           std::vector<ElementId>& out) {
    const Element& element = document.at(id);
    if (option == 0 || allowed == 0 || element.children.empty() ||
        element.style->display == display_value::kListItem) {
        return false;
    }
    // All children are checked before anything is appended, so a refusal leaves the output as it
    // was.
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

// Checks that new text splits into the same sequence of text and space pieces as the existing
// nodes, and returns one piece per node in the same order. Words may change but spaces may not:
// for nodes "a", " ", "b" the pieces "a", " ", "c" match, while a piece of two spaces in the
// middle does not.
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
    // From here on a refusal can leave part of the pieces in the output, so it is meaningful only
    // when the result is true.
    out.clear();
    std::string current;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const auto& [run, is_space] = sink.runs[i];
        const Element& node = document.at(nodes[i]);
        if (node.kind != (is_space ? ElementKind::Space : ElementKind::Text) ||
            node.parent != parent) {
            return false;
        }
        if (is_space) {
            // The text is appended to the buffer, which must be emptied first or it would still
            // hold the previous space node.
            current.clear();
            Document::append_text_content(document, nodes[i], current);
            if (current != run) return false;
        }
        out.push_back(run);
    }
    return true;
}

// Zeroes position and size only; layout_cache is read to decide what will run but is not changed.
// With listed_only just the queued items are reset, otherwise the tree is walked from the root and
// the queue is left as it is.
void reset_render_item_caches(Document& document, bool listed_only) {
    RenderTree& tree = document.render;
    if (!tree.root_item) return;
    const auto reset = [](RenderItem& item) {
        item.pos = {};
        item.size = {};
    };
    if (listed_only) {
        // Takes the queue's contents and leaves it empty, so these entries are used up by this
        // call.
        const std::vector<RenderItemId> listed = std::exchange(tree.relayout_queue, {});
        for (const RenderItemId id : listed) {
            // An id in the queue may refer to an item that is gone by now, and such ids are
            // skipped.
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
        // Any one of these means that the item cannot answer from its cache, including a cache
        // from an earlier layout generation.
        return item.needs_layout || !item.layout_cache.valid || item.no_cache ||
               item.layout_generation != tree.layout_generation;
    };
    struct Entry {
        RenderItemId id;
        bool placed;  // its parent's layout runs
    };
    // The root has no parent to place it, so it keeps its own position and size, but its children
    // are reset if its layout runs.
    std::vector<Entry> stack{{*tree.root_item, false}};
    while (!stack.empty()) {
        const Entry entry = stack.back();
        stack.pop_back();
        RenderItem& item = render_arena::get(tree, entry.id);  // stops on a stale item
        if (entry.placed) reset(item);
        // An item of the relayout queue is laid out in its old place.
        const bool own = (entry.placed || item.queued || entry.id == *tree.root_item) &&
                         runs(item, entry.placed);
        // Children are pushed even when this item does not run, because a queued item further down
        // can start a new region of resets. Pushing them last to first makes the walk visit them
        // in tree order.
        for (auto it = item.children.rbegin(); it != item.children.rend(); ++it)
            stack.push_back({*it, own});
    }
}

}  // namespace vireolay::patch
