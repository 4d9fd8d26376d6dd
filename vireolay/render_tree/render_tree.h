#pragma once

// The render-item tree of a layout document: creating items per box-making
// element with the table structure repaired by anonymous table boxes,
// normalising the tree (anonymous blocks, split inline boxes, flex and grid
// items, list numbering, table grids), releasing items by reference count,
// invalidation with relayout roots, and the read-only item queries that
// the layout algorithms share.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vireolay/css_length/css_length.h"
#include "vireolay/document/document.h"
#include "vireolay/render_item/render_item.h"

namespace vireolay {

// The container and switches passed unchanged through building and layout.
struct LayoutContext {
    const PatchOptions* options = nullptr;  // names, container and style cache
    bool cache_enabled = true;
    bool shortcut_enabled = true;
    bool verify_cache = false;
    bool reuse_measurement = true;
    bool style_cache_enabled = true;

    const DocumentContainer* container() const {
        return options != nullptr ? options->container : nullptr;
    }
};

// Display keyword indexes.
namespace position_value {
inline constexpr uint32_t kStatic = 0, kRelative = 1, kAbsolute = 2, kFixed = 3, kSticky = 4;
}

// text-align keyword indexes. The -webkit- ones align lines as left,
// right and center do, and move the block-level boxes inside too.
namespace text_align_value {
inline constexpr uint32_t kLeft = 0, kRight = 1, kCenter = 2, kJustify = 3, kStart = 4, kEnd = 5,
                          kWebkitLeft = 7, kWebkitRight = 8, kWebkitCenter = 9;
// The alignment of a container's lines.
inline uint32_t of_lines(uint32_t v) {
    return v >= kWebkitLeft && v <= kWebkitCenter ? v - kWebkitLeft : v;
}
}  // namespace text_align_value

namespace overflow_value {
inline constexpr uint32_t kVisible = 0, kHidden = 1, kScroll = 2, kAuto = 3, kNoDisplay = 4,
                          kNoContent = 5, kClip = 6;
}

namespace contain_bits {
inline constexpr uint32_t kSize = 0x01, kInlineSize = 0x02, kLayout = 0x04, kPaint = 0x10;
}

// Tests of a display value, run for every box the render tree builds and
// lays out: kept in line.
inline bool is_block_level(uint32_t d) {
    using namespace display_value;
    return d == kBlock || d == kFlowRoot || d == kListItem || d == kTable || d == kFlex ||
           d == kGrid;
}
inline bool is_inline_level(uint32_t d) {
    using namespace display_value;
    return d == kInline || d == kInlineBlock || d == kInlineTable || d == kInlineText ||
           d == kInlineFlex || d == kInlineGrid;
}
bool is_flex_or_grid(uint32_t display);
inline bool is_table_display(uint32_t d) {
    using namespace display_value;
    return d == kInlineTable || (d >= kTable && d <= kTableRowGroup);
}
// A white-space run whose white-space is normal, nowrap or pre-line.
bool is_collapsible_space(const Element& element);
bool is_replaced(const Element& element);  // img, canvas and svg

// What converting the element's lengths to px needs: the document's
// viewport, the root element's font size and the element's font.
css_length::PxContext px_context(const Document& document, const LayoutContext& context,
                                 ElementId element);
// The root element's font size in px (0 without a root).
float root_font_size(const Document& document);
// A font size as px: 0 for a keyword, a calc() tree with base 0 (0 when not
// finite), else the stored number.
float font_size_px(const ElementStyle& style);

// Whether the element starts a new block formatting context.
bool establishes_formatting_context(const Document& document, ElementId element);

namespace render_tree {

// The element record of a live item.
inline Element& element_of(Document& document, RenderItemId id) {
    const ElementId e = render_arena::get(document.render, id).element;
    if (e >= document.elements.size()) [[unlikely]]
        invariant_failed("render item: element index out of range");
    return document.elements[e];
}
inline const Element& element_of(const Document& document, RenderItemId id) {
    const ElementId e = render_arena::get(document.render, id).element;
    if (e >= document.elements.size()) [[unlikely]]
        invariant_failed("render item: element index out of range");
    return document.elements[e];
}

// A new item for the element, edges resolved against a base of 0, its
// per-kind record attached.
RenderItemId create(Document& document, const LayoutContext& context, BoxKind kind,
                    ElementId element);
// Sets the item's margins, paddings and borders from its element's style
// as a new item gets them: resolved against a base of 0.
void set_initial_edges(Document& document, const LayoutContext& context, RenderItemId id);
// Retains the child, appends it and links it to the parent.
void append_child(Document& document, RenderItemId parent, RenderItemId child);
// Stores `child` at `index`, releasing the old entry; nothing when equal.
void replace_child(Document& document, RenderItemId parent, size_t index, RenderItemId child);
// Makes `list` the item's children: its entries retained, then the old
// ones released.
void set_children(Document& document, RenderItemId item, std::vector<RenderItemId> list);
// Appends the id to the element's items, dropping stale ones first.
void add_to_element(Document& document, ElementId element, RenderItemId id);
bool parent_is_flex_or_grid(const Document& document, RenderItemId id);
// Inline: the layout passes ask it of every box.
inline bool is_root(const Document& document, RenderItemId id) {
    const std::optional<RenderItemId> parent = render_arena::get(document.render, id).parent;
    return !parent || !render_arena::is_live(document.render, *parent);
}

// Normalises the item's subtree; returns the id that now stands for it.
RenderItemId init(Document& document, const LayoutContext& context, RenderItemId id);
// Splits an inline box around its first block-level descendant.
std::optional<std::array<RenderItemId, 3>> split_inlines(Document& document,
                                                         const LayoutContext& context,
                                                         RenderItemId id);
// The list_index attribute of a numbered list item.
void number_list_item(Document& document, const LayoutContext& context, ElementId element);

// Drops one reference; the last one frees the item and releases what it
// held, without recursion. A stale id is ignored.
void release(Document& document, RenderItemId id);
// Frees a live item nobody references yet.
void free_if_unreferenced(Document& document, RenderItemId id);

// Distances from the top of the margin box to the first and last baseline.
float first_baseline(const Document& document, RenderItemId id);
float last_baseline(const Document& document, RenderItemId id);
// The baseline an inline-block sits on, from its margin-box top: its last
// line box's, or its bottom margin edge when it has none or its overflow
// is not visible.
float inline_block_baseline(const Document& document, RenderItemId id);
// The content extent of an inline-content container.
Size content_extent(const Document& document, RenderItemId id);
// Moves the item (and an inline item's fragments) down by dy.
void shift_y(Document& document, RenderItemId id, float dy);
// A text item's box as the union of its fragments.
void fit_to_fragments(Document& document, RenderItemId id);
void set_line_layout(Document& document, RenderItemId id, LineLayout layout);

// Creates the item of `element` and of its subtree.
std::optional<RenderItemId> create_tree(Document& document, const LayoutContext& context,
                                        ElementId element, std::optional<RenderItemId> parent);
// The element's first render item, when it is live.
std::optional<RenderItemId> first_render_item(const Document& document, ElementId element);

// The item's content box in document coordinates: its position and sticky
// shift, and each containing item's position and sticky shift less its
// scroll position, up to a fixed-position item, which is placed against the
// origin of the container's viewport, or to a released containing item.
Rect document_rect(const Document& document, RenderItemId id,
                   const DocumentContainer* container = nullptr);

}  // namespace render_tree

// An anonymous element under `parent` styled by `style_text`; it is not
// one of the parent's children.
ElementId create_anonymous_element(Document& document, const LayoutContext& context,
                                   ElementId parent, std::string_view style_text);

// Builds the document's render tree: items, table structure, initialisation.
// Cancelled work (see CancelScope) keeps the tree the document had.
void build_render_tree(Document& document, const LayoutContext& context);

// Installs the render tree's building into document creation: it runs
// once the elements are styled.
void use_box_layout(CreationStages& stages);

// Grid-slot budget of the tables of one build.
inline constexpr int32_t kMaxGridSlots = 200000;
inline constexpr int32_t kMaxSpan = 1000;

// Keeping the render items of a restyled element.
namespace render_tree {

// What the render-item builder reads of an element's computed style to
// choose its item and group it with its siblings.
struct ItemShape {
    ElementId element = 0;
    uint32_t display = 0;
    uint32_t position = 0;
    uint32_t float_side = 0;
    uint32_t white_space = 0;
    uint32_t list_style_type = 0;
    bool list_style_image = false;
    friend bool operator==(const ItemShape&, const ItemShape&) = default;
};

// The shapes of the element and of its subtree (element boxes and texts),
// parents before children; none when the subtree holds a table box, whose
// grid is fixed when it is built.
std::optional<std::vector<ItemShape>> item_shapes(const Document& document, ElementId element);

// Brings the kept render items of the element and of its subtree (the
// items of its descendants and what lies below them) up to date with
// their new styles: anonymous boxes restyled from their parents, edges
// taken afresh and, with `relayout`, every item and the ancestors marked
// for layout.
void settle_items(Document& document, const LayoutContext& context, ElementId element,
                  bool relayout);

}  // namespace render_tree

// Invalidation.
void element_changed(Document& document, bool cache_enabled, ElementId element);
void mark_needs_layout(Document& document, bool cache_enabled, RenderItemId id);

}  // namespace vireolay
