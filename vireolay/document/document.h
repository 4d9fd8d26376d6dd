#pragma once

// The layout document: a flat vector of Element records linked by
// ElementId, with the material it was built from and the state that the
// style passes attach to it.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vireolay/base/chunked_store.h"
#include "vireolay/css_length/css_length.h"
#include "vireolay/css_selector/selector.h"
#include "vireolay/declarations/declarations.h"
#include "vireolay/document/container.h"
#include "vireolay/document/matched_rules.h"
#include "vireolay/render_item/render_item.h"
#include "vireolay/string_id/string_table.h"

namespace vireolay {

using ElementId = uint32_t;

enum class ElementKind : uint8_t {
    Generic = 0,
    Anchor = 1,
    Base = 2,
    Body = 3,
    Break = 4,
    Div = 5,
    Font = 6,
    Image = 7,
    Link = 8,
    Paragraph = 9,
    Table = 10,
    Cell = 11,
    Title = 12,
    Row = 13,
    Svg = 14,
    Input = 15,
    Select = 16,
    Button = 17,
    TextArea = 18,
    FieldSet = 19,
    Meter = 20,
    Before = 21,
    After = 22,
    Script = 23,
    Style = 24,
    Text = 25,
    Space = 26,
    Comment = 27,
    CData = 28,
};

// Kinds up to After are element boxes: they carry a tag name, attributes
// and a computed style.
constexpr bool is_element_box(ElementKind kind) {
    return kind <= ElementKind::After;
}

// A declaration that element set-up made from a presentational attribute,
// waiting for the inline-style pass to parse it into the element's
// declared values.
struct PendingDeclaration {
    // CSS text, or component values already tokenized.
    std::variant<std::string, std::vector<ComponentValue>> value;
    std::string base_url;  // what url() values resolve against; empty for none
    StringId property = names::kEmpty;
    bool important = false;
    bool uses_container = false;  // the value parser is given the container
};

struct AttributeStyleEntry {
    uint32_t generation = 0;
    AttributeMap attributes;
    std::array<std::vector<SharedSelector>, 3> rules;
};

// The computed display values, as indexes of their keywords.
namespace display_value {
inline constexpr uint32_t kNone = 0, kBlock = 1, kInline = 2, kInlineBlock = 3, kInlineTable = 4,
                          kListItem = 5, kTable = 6, kTableCaption = 7, kTableCell = 8,
                          kTableColumn = 9, kTableColumnGroup = 10, kTableFooterGroup = 11,
                          kTableHeaderGroup = 12, kTableRow = 13, kTableRowGroup = 14, kFlex = 16,
                          kInlineFlex = 17, kGrid = 18, kInlineGrid = 19, kFlowRoot = 20;
inline constexpr uint32_t kInlineText = 15;  // the internal display of text runs
inline constexpr uint32_t kContents = 21;    // no box: the children stand in the parent's place
}  // namespace display_value

// What a generated ::before or ::after box has produced from `content`.
struct GeneratedContent {
    int32_t generation =
        0;               // rules with a usable content applied since the box had no declarations
    int32_t nodes = 0;   // text and image nodes adopted under the box
    uint32_t bytes = 0;  // their bytes (an image counts its URL)
};

// Per-kind state beside the style: an image's source, an input's
// form-control state, an svg element's state.
struct ImageSource {
    std::string url;
    uint8_t requested = 0;  // the container was asked for the picture
};
struct FormControlState {
    std::string type;
    float range_position = 0.5f;
    bool checked = false;
    std::optional<WebColor> color;
};
// The picture record painting keeps in an svg element: the last picture
// key and how many paints in a row had it, the key of the subtree's
// content with the layout pass it was made in and whether the picture may
// be cached, and the drawing allowance granted in a pass.
struct SvgPicture {
    uint64_t last_key = 0;
    uint32_t repeats = 0;
    uint64_t subtree_key = 0;
    uint32_t subtree_pass = 0;
    bool cacheable = false;
    uint32_t allowance = 0;
    uint32_t allowance_pass = 0;
};
struct SvgState {
    uint32_t flags = 0;
    std::optional<SvgPicture> picture;
};
using KindState = std::variant<std::monostate, ImageSource, FormControlState, SvgState>;

// How a form control is drawn; painting owns the painter bytes.
struct FormLook {
    bool dark = false;
    bool disabled = false;
    bool native_look = false;
    std::array<uint8_t, 6> painter{};
    bool has_appearance = false;
};

// An element's style state under one class value: its computed and
// declared styles, its split class attribute, the rules it matched and the
// computed styles of its children, in child order.
struct ClassStyleSnapshot {
    ElementStyle computed_style;
    DeclarationStore declared;
    DeclarationStore base_declared;
    std::vector<StringId> class_ids;
    MatchedRuleList rule_refs;
    uint8_t base_saved = 0;
    std::vector<ElementStyle> child_styles;
    bool taken = false;  // holds a state (a new or restored entry holds none)
};

// One entry of an element's class-variant cache: the snapshot under the
// class value `key`, what it was taken against (the style-sheet generation,
// the parent's computed style, the pointer state and the element's other
// attributes), and
// the change level of switching from each class value recorded so far.
struct ClassVariant {
    ClassStyleSnapshot snapshot;
    std::string key;
    uint64_t sheet_generation = 0;
    uint64_t parent_stamp = 0;
    uint32_t hover_counter =
        0;  // the document's, so that a pointer move in between drops the entry
    AttributeMap other_attributes;
    std::map<std::string, uint8_t> transitions;
};

struct Element {
    std::optional<ElementId> parent;
    ElementKind kind = ElementKind::Generic;
    StringId tag = names::kEmpty;
    StringId id = names::kEmpty;  // the id attribute, interned
    AttributeMap attributes;
    std::vector<StringId> classes;  // the class attribute, split and interned
    std::vector<ElementId> children;
    std::string text;                      // text-like kinds; a script's text
    std::vector<ElementId> style_texts;    // a style element's text children
    std::vector<StringId> states;          // pseudo-class names it carries
    std::map<StringId, int32_t> counters;  // counters it holds, set by counter-reset and -increment
    uint8_t generated = 0;                 // made by the render-item builder
    uint32_t generated_holds = 0;          // holds on a generated element

    // The computed values, shared with elements whose values are equal;
    // `display` is preset by kind until styles are computed.
    SharedStyle style;
    FormLook form_look;
    KindState kind_state;  // the generated-content state of kinds Before and After is `content`
    // Declared values: what matched rules, presentational attributes and the
    // style attribute wrote, and a copy from before the style attribute.
    DeclarationStore declared;
    DeclarationStore base_declared;
    uint8_t base_saved = 0;
    // Presentational declarations; the first `pending_processed` were parsed.
    std::vector<PendingDeclaration> pending_declarations;
    uint32_t pending_processed = 0;
    uint8_t created_late = 0;          // an inner box made after the sheets were matched
    uint8_t master_rules_applied = 0;  // a late box got the master sheet's rules
    // At most kMaxMatchedRules entries, in application order; shared with
    // alike elements through the document's `matched_rule_lists`.
    MatchedRuleList matched_rules;
    // The rules that matched for an attribute state, per sheet list, under
    // the document's generation; at most two, oldest first.
    std::vector<AttributeStyleEntry> attribute_styles;
    // Style snapshots by class value, at most three, oldest first.
    std::vector<ClassVariant> class_variants;
    int32_t increment_count = 0;  // how often counter-increment was applied
    GeneratedContent content;     // kinds Before and After
    // The render items made for the element, in creation order (stale ids
    // are dropped when the next one is added).
    std::vector<RenderItemId> render_items;
    TextMeasure text_measure;  // text kinds
};

// The elements of a document, in chunks of 32 records that never move: a
// page of many elements takes its room as it grows, never holding its
// records twice while they move, and a reference to an element stays good.
using ElementStore = ChunkedStore<Element, 5>;

// An element records and applies at most this many matched rules.
inline constexpr size_t kMaxMatchedRules = 256;

struct SheetSource {
    std::string text;
    std::string base_url;
    std::string media;  // the element's media attribute; empty when it has none
};

// The rules of a sheet: one shared selector entry per selector of a style
// rule, carrying the rule's declarations (Selector::style), shared between
// the document's sheet lists and the elements' matched rules.
using StyleRuleList = std::vector<SharedSelector>;

// A rule's order key: the selector's specificity, then its position.
std::array<int32_t, 5> order_key(const Selector& rule);

// Stable sort by order key, compared lexicographically.
void sort_rules(StyleRuleList& rules);

// A parsed media-query list, shared by the rules of a sheet.
struct MediaQueryList;

struct Document;

namespace cascade {
class StyleTextCache;
}

// What the document operations are given by their callers.
struct PatchOptions {
    StringTable* names = nullptr;
    DocumentContainer* container = nullptr;
    cascade::StyleTextCache* style_cache =
        nullptr;  // the shared cache of parsed style declarations
    uint8_t refresh_boxes = 0;
    uint8_t literal_updates = 0;
    uint8_t structural_updates = 0;
    // Text edits: a text may be applied to the text children of an element,
    // and a new text may be split and paired with the existing text nodes.
    uint8_t text_children_option = 0;
    uint8_t split_text_edits = 0;
    // Hole edits: class holes may change in place; switches handed to the
    // paint-only test and the per-property comparison of style texts; text
    // edits applied to the existing text nodes may be listed for an update
    // without layout.
    uint8_t class_edits = 0;
    uint8_t paint_only_option = 0;
    // A class edit may restore the styles an element had under a class
    // value it held before.
    uint8_t class_cache = 0;
    uint8_t style_diff_option = 0;
    uint8_t text_in_place_list = 0;
    // An update may keep the render items of the elements it restyles.
    uint8_t render_item_fast_path = 0;
    // A style edit that changes only an element's own box values (sizes,
    // margins, padding, background) may restyle that element alone.
    uint8_t simple_style = 0;
    // Start values of a batch: the previous layout may stay, the in-place
    // list is usable; and whether an in-place text edit may keep the layout.
    uint8_t keep_layout = 0;
    uint8_t in_place_start = 0;
    uint8_t text_keeps_layout = 0;
    // Selector matcher switches: stop ancestor and sibling searches early
    // where no further candidate can match; do not charge next-sibling scans
    // under parents with more than 16 children during a cascade.
    uint8_t prune_ancestors = 1;
    uint8_t free_wide_sibling_scan = 0;
    // 1 lets elements that can only differ by their matched rules share one
    // computed style; any other value computes every element.
    uint8_t share_styles = 1;
    // Whether the rule lists are scanned for id selectors before ids are
    // allowed into style sharing (without a scan they count as used).
    uint8_t scan_id_selectors = 1;
};

// Tells the container of `options`, when it has one that listens, that the
// limit named `what` was reached.
void report_limit(const PatchOptions& options, std::string_view what);

// What creation needs of one parse of the HTML.
struct HtmlParse {
    std::shared_ptr<void> tree;  // the parse output, kept for updates
    bool stopped = false;        // a parse cap stopped it before the end
    uint32_t quirks_mode = 0;    // of the document node: 0, 1 quirks, 2 limited-quirks
    bool has_root = false;       // the parse tree has a root element
};

enum class SheetOrigin : uint8_t { Master, Author };

// The stages that document creation runs around its own steps: the HTML
// parser and tree builder, and the style passes. Each is optional; a stage
// that is not given is skipped.
struct CreationStages {
    const void* context = nullptr;
    HtmlParse (*parse_html)(const void* context, std::string_view source) = nullptr;
    // Builds the parse tree's root element with text splitting on and appends
    // the ids built for it to `out`.
    void (*build_root)(const void* context, Document& document, const PatchOptions& options,
                       const HtmlParse& parse, std::vector<ElementId>& out) = nullptr;
    void (*add_stylesheet)(const void* context, Document& document, const PatchOptions& options,
                           SheetOrigin origin, std::string_view text, std::string_view base_url,
                           std::shared_ptr<MediaQueryList> media) = nullptr;
    std::shared_ptr<MediaQueryList> (*parse_media_list)(const void* context,
                                                        const PatchOptions& options,
                                                        std::vector<ComponentValue> tokens,
                                                        const MediaFeatures& features,
                                                        float root_font_size) = nullptr;
    // The root element's declared font size, when it has one.
    std::optional<CssLength> (*root_font_size)(const void* context, const Document& document,
                                               const PatchOptions& options,
                                               ElementId root) = nullptr;
    void (*apply_stylesheet)(const void* context, Document& document, const PatchOptions& options,
                             const StyleRuleList& rules) = nullptr;
    void (*init_html_tag)(const void* context, Document& document, const PatchOptions& options,
                          ElementId root) = nullptr;
    void (*parse_style_attributes)(const void* context, Document& document,
                                   const PatchOptions& options) = nullptr;
    bool (*update_media_results)(const void* context, Document& document,
                                 const PatchOptions& options,
                                 const MediaFeatures& features) = nullptr;
    void (*compute_styles)(const void* context, Document& document, const PatchOptions& options,
                           ElementId id, bool include_descendants) = nullptr;
    void (*build_table_items)(const void* context, Document& document,
                              const PatchOptions& options) = nullptr;
    void (*finish_build)(const void* context, Document& document,
                         const PatchOptions& options) = nullptr;
};

// One editable spot of the source text: a text node's text, or the quoted
// value of a class, style, src or SVG presentation attribute.
struct Hole {
    uint32_t node = 0;                     // parse node that holds it
    std::optional<ElementId> element;      // attribute holes: the element built from `node`
    std::string attribute;                 // empty for text holes
    std::string presentation_attribute;    // SVG presentation attributes only
    std::string value;                     // current raw text (references as written)
    std::vector<ElementId> text_elements;  // text holes: the elements of `node`
    uint8_t is_text = 0;
    uint8_t is_src = 0;
    uint8_t is_class = 0;
    uint8_t quote = 0;  // the enclosing quote of an attribute hole's value
};

// Where a render item was at the last layout: its arena slot and
// generation, its position summed up to the root item, and its size.
struct RenderItemBox {
    uint32_t item = 0;
    uint32_t generation = 0;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// What the document's selectors depend on, computed once on first use:
// flag bits 1 sibling-dependent, 2 structural, 4 counting (-1 while not
// computed), and the class, id and attribute names that selectors test
// outside their subject compound.
struct SelectorDependencies {
    int32_t flags = -1;
    std::set<StringId> classes;
    std::set<StringId> ids;
    std::set<StringId> attributes;
};

// What the layer side sets on a document before it paints it, and what
// painting leaves for it. Cached painted bounds are keyed on the render
// tree's pass number, the paint epoch.
struct PaintState {
    // Children are culled against the clip rectangle only while set.
    bool cull_to_clip = false;
    // Boxes whose content a layer paints: their child loops paint nothing.
    std::set<ElementId> layer_owned_elements;
    // Boxes that their parents' child loops pass over.
    std::set<ElementId> layered_children;
    // The element whose own overflow clip the compositor applies, and the
    // one whose filter and backdrop filter it applies.
    std::optional<ElementId> clip_owner;
    std::optional<ElementId> effects_owner;
    // When present, every box painted is appended, in paint order.
    std::optional<std::vector<RenderItemId>> paint_order;
    // Set by the flow phases of a stacking context when they pass over an
    // effect group that is not positioned: the context then paints it in
    // its z-index 0 pass.
    bool groups_waiting = false;
    // Set while a child loop paints the items of a flex or grid container.
    bool flex_items = false;
    // Moved on (never to 0) when what is painted changes without a layout
    // pass; with the pass number it keys what was recorded from a paint.
    uint32_t paint_epoch = 0;
};

struct Document {
    ElementStore elements;
    std::string source;
    std::shared_ptr<void> parse_tree;  // absent only while an update has it out
    std::map<uint32_t, std::vector<ElementId>> node_elements;
    std::vector<SheetSource> sheet_sources;
    // The literal pieces between the holes, the holes in source order and,
    // per parse node, the indexes of its holes; consulted only while
    // `holes_usable` is set.
    std::vector<std::string> literals;
    std::vector<Hole> holes;
    std::map<uint32_t, std::vector<uint32_t>> holes_by_node;
    // Whether a selector tests an attribute named style: -1 not known yet.
    int32_t style_attribute_selectors = -1;
    SelectorDependencies dependencies;
    // The state an update leaves for the next frame: the boxes before it, the
    // elements that may be brought up to date without a layout pass (each
    // list usable only while its flag is set) and whether the layout stays.
    std::vector<RenderItemBox> box_list;
    uint8_t box_list_valid = 0;
    std::vector<ElementId> in_place_elements;
    uint8_t in_place_valid = 0;
    std::vector<ElementId> paint_only_elements;
    uint8_t paint_only_valid = 0;
    uint8_t layout_still_valid = 0;
    // Advanced by every structural update.
    uint64_t sheet_generation = 0;
    StyleRuleList master_sheet;
    StyleRuleList author_sheet;
    StyleRuleList extra_sheet;
    // The distinct matched-rule lists of the elements.
    MatchedRuleLists matched_rule_lists;
    std::vector<std::shared_ptr<MediaQueryList>> media_lists;
    // Every media record of the document's sheets, each once, in the order added.
    std::vector<std::shared_ptr<RuleMedia>> rule_media;
    std::string master_css_text;
    MediaFeatures media;
    // The root element's font size in px as the media queries of the
    // document's own sheets read it (rem); 0 while it is not known.
    float media_root_font_size = 0;
    // Slots of dropped generated elements, reused before new ones are appended.
    std::vector<ElementId> free_element_slots;
    // For an element, the generated elements that were created under it.
    std::map<ElementId, std::vector<ElementId>> generated_under;
    std::optional<ElementId> root;
    std::optional<ElementId> hover_element;
    uint32_t hover_counter = 0;  // hit queries so far, skipping 0 when it wraps
    std::optional<ElementId> active_element;
    uint8_t mode = 0;  // 0 no-quirks, 1 quirks, 2 limited-quirks
    uint8_t collecting = 0;
    // The units that the svg pictures of layout pass `svg_budget_generation` may
    // still draw.
    uint32_t svg_budget_generation = 0;
    int32_t svg_budget = 0;
    uint8_t limit_reached = 0;
    uint8_t has_svg = 0;
    uint8_t has_backdrop_filter = 0;  // set once an element computes a backdrop filter
    uint8_t holes_usable = 0;
    uint8_t styled = 0;
    int32_t build_depth = 0;
    int32_t elements_built = 0;
    uint32_t duplicate_hole_starts = 0;
    uint32_t generation = 1;

    // Selector matching: the step counter of the outermost running pass and
    // the depths of the passes (style application; restyles and updates).
    // Whoever starts a pass while both depths are 0 resets the counter.
    uint64_t selector_steps = 0;
    int32_t rule_application_depth = 0;
    int32_t restyle_depth = 0;
    // Generated content charged to the document.
    int32_t generated_nodes = 0;
    uint32_t generated_bytes = 0;
    // The container's language and culture, for :lang().
    std::string language = "en";
    std::string culture;

    // Style computation: raised once per element computation, and once per
    // computed style (whose serial it becomes; 64 bits, so serials of
    // unrelated styles never meet). Computed styles by share key.
    uint64_t style_generation = 0;
    uint64_t style_serial_counter = 0;
    std::map<std::string, SharedStyle> style_share_cache;
    // The text style made last: the parent's record and the text's record
    // it was made from, and the result, which the next text piece made from
    // the same two records takes as it is. The memo holds all three, so none
    // of them can change while it does.
    struct TextStyleMemo {
        ElementId parent = 0;
        SharedStyle parent_style;
        SharedStyle from;
        SharedStyle made;
        bool valid = false;
    };
    TextStyleMemo text_style_memo;
    // Whether any rule can see ids: 2 not known yet, else 0 or 1.
    uint8_t rules_use_ids = 2;
    // The container's fonts by description key; see font_cache::get_font.
    std::map<std::string, FontEntry> fonts;
    int32_t font_borrows = 0;  // -1 while an insertion holds the map
    // The render-item arena, the tree's root and the layout passes' state.
    RenderTree render;
    PaintState paint_state;

    // Parses `html` and builds the whole document: elements, style sheets,
    // styles, render items and holes. Never fails: a page cut short shows as
    // `limit_reached` and as report_limit calls to the container.
    static Document create_from_html(std::string_view html, std::string_view master_css,
                                     const PatchOptions& options, const CreationStages& stages);

    // The element under the pointer and the one being pressed. A generated
    // element gains a hold while a slot names it and loses it when the slot
    // moves on; its slot is recycled when the last hold goes.
    static void set_hover_element(Document& document, std::optional<ElementId> id);
    static void set_active_element(Document& document, std::optional<ElementId> id);

    // The first of `ids` whose parent chain reaches the root (any first id
    // when there is no root).
    static std::optional<ElementId> first_attached(const Document& document,
                                                   const std::vector<ElementId>& ids);

    // Element set-up used by the tree builder.
    static ElementId create_element_of_kind(Document& document, ElementKind kind);
    static void set_element_name(Document& document, StringTable& names, ElementId id,
                                 std::string_view name);
    static void set_attribute(Document& document, StringTable& names, ElementId id,
                              std::string_view name, std::string_view value);
    static ElementId create_text_element(Document& document, std::string_view text, bool space);
    static void append_child(Document& document, ElementId parent, ElementId child);
    static std::string tag_name(const Document& document, const StringTable& names, ElementId id);
    // The value of the element's attribute named exactly `name` (names are
    // stored lower-cased); none when it has no such attribute or is of a
    // kind without attributes (script, style and the text-like kinds).
    static std::optional<std::string_view> attribute(const Document& document, ElementId id,
                                                     std::string_view name);

    // A new element of the generic kind with `tag`, a style attribute (even
    // an empty one) and, for a non-empty `text`, a text child, appended to
    // `parent` as append_child links children.
    static ElementId create_child_element(Document& document, StringTable& names, ElementId parent,
                                          std::string_view tag, std::string_view style,
                                          std::string_view text);
    // An element whose tag begins with "vl-": one of the engine's own inner
    // boxes of a form control.
    static bool is_inner_box(const Document& document, const StringTable& names, ElementId id);
    // Unlinks the children whose tag begins with "vl-" (the engine's own inner
    // boxes); the others keep their order.
    static void remove_inner_boxes(Document& document, const StringTable& names, ElementId id);
    // The text content of the children that are no inner box.
    static std::string text_without_inner_boxes(const Document& document, const StringTable& names,
                                                ElementId id);
    // The text of a text-like node, or of every descendant in order; nothing
    // of script and style elements.
    static void append_text_content(const Document& document, ElementId id, std::string& out);
    // Queues a style-sheet text for the author sheets; an empty text is not
    // queued. Every text is cut at its first NUL.
    static void add_css_text(Document& document, std::string_view text, std::string_view base_url,
                             std::string_view media);

    // The child of `element` that is its rendered legend: the first child
    // after comments and collapsible white space, when it is a displayed
    // `legend` that is neither floated nor absolutely or fixed positioned.
    static std::optional<ElementId> legend_child(const ElementStore& elements, ElementId element);

    // The element, stopping the process for an id past the end.
    Element& at(ElementId id);
    const Element& at(ElementId id) const;
};

inline Element& Document::at(ElementId id) {
    if (id >= elements.size()) [[unlikely]]
        invariant_failed("Document: element id out of bounds");
    return elements[id];
}
inline const Element& Document::at(ElementId id) const {
    if (id >= elements.size()) [[unlikely]]
        invariant_failed("Document: element id out of bounds");
    return elements[id];
}

// Advances a document's generation by one, skipping 0.
void advance_generation(Document& document);

// Drops one hold on a generated element; the last one replaces its record
// by an empty element and puts its slot on the free list.
void reindex_after_edit(Document& document, ElementId id);

}  // namespace vireolay
