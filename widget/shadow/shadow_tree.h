#pragma once
// The renderer's copy of a widget's document.
//
// The script side describes every change of its document as operations; the
// renderer applies them here, and the layout document, layers, hit tests and
// DOM events read this tree instead of the script's DOM. The tree is a slot
// arena with two id maps, budgets that bound what a widget can store, patch
// bookkeeping for the document layer, the fatal stop and frozen page, the
// theme and safe-area variables of the root, and the serialisation into the
// HTML text that the layout engine parses.
//
// A tree is touched only on its renderer's task; it has no locks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sandbox/json/json.h"

namespace shadow {

enum class NodeKind : uint8_t { Element = 0, Text = 1, Comment = 2 };

using NameValue = std::pair<std::string, std::string>;

// A node's children in order. Appending, and removing the first or the
// last child, take constant time (amortised), so a parent with very many
// children is filled and emptied in linear time; a removal from the middle
// moves the children after it.
class ChildList {
  public:
    using iterator = std::vector<uint32_t>::iterator;
    using const_iterator = std::vector<uint32_t>::const_iterator;
    using const_reverse_iterator = std::vector<uint32_t>::const_reverse_iterator;

    ChildList() = default;
    ChildList(std::initializer_list<uint32_t> children) : items_(children) {}
    ChildList(const ChildList&) = default;
    ChildList& operator=(const ChildList&) = default;
    // A list moved from is empty.
    ChildList(ChildList&& other) noexcept
        : items_(std::exchange(other.items_, {})), start_(std::exchange(other.start_, 0)) {}
    ChildList& operator=(ChildList&& other) noexcept {
        items_ = std::exchange(other.items_, {});
        start_ = std::exchange(other.start_, 0);
        return *this;
    }

    iterator begin() { return items_.begin() + static_cast<std::ptrdiff_t>(start_); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin() + static_cast<std::ptrdiff_t>(start_); }
    const_iterator end() const { return items_.end(); }
    const_reverse_iterator rbegin() const { return items_.rbegin(); }
    const_reverse_iterator rend() const {
        return items_.rend() - static_cast<std::ptrdiff_t>(start_);
    }
    size_t size() const { return items_.size() - start_; }
    bool empty() const { return size() == 0; }
    uint32_t operator[](size_t i) const { return items_[start_ + i]; }
    uint32_t front() const { return items_[start_]; }
    uint32_t back() const { return items_.back(); }

    void push_back(uint32_t child) { items_.push_back(child); }
    // Inserts before `at` (an iterator of this list).
    iterator insert(iterator at, uint32_t child);
    void clear() {
        items_.clear();
        start_ = 0;
    }
    // Removes the first occurrence of `child`; false when there is none.
    bool remove(uint32_t child);

    friend bool operator==(const ChildList& list, const std::vector<uint32_t>& children) {
        return std::equal(list.begin(), list.end(), children.begin(), children.end());
    }

  private:
    std::vector<uint32_t> items_;
    size_t start_ = 0;  // the slots before it are removed children
};

struct ShadowNode {
    bool live = false;
    std::optional<uint32_t> parent;  // slot of the parent element
    int64_t id = 0;
    std::string tag;                    // lower case; empty for text and comments
    std::vector<NameValue> attributes;  // insertion order
    std::vector<NameValue> styles;      // inline declarations; " !important" appended
    std::string text;                   // text or comment data, style sheet, textarea value
    ChildList children;
    bool svg = false;
    NodeKind kind = NodeKind::Element;
    // The height of the node's subtree (1 for the node alone) and how many
    // children have each height, kept as nodes are linked and unlinked so
    // that moving a subtree costs nothing in its size.
    uint32_t height = 1;
    std::map<uint32_t, uint32_t> child_heights;

    // The first attribute of exactly this name gets the value, or it is
    // appended.
    void set_attribute(std::string_view name, std::string_view value);
    // Every attribute of exactly this name is removed.
    void remove_attribute(std::string_view name);
    void remove_selected() { remove_attribute("selected"); }
    const std::string* attribute(std::string_view name) const;  // the first one
};

// The ordered list of messages that one renderer step produces: event
// envelopes, violations, resize entries and the client's reports.
using OutgoingMessages = std::vector<json::JsonValue>;

// One drawing record of the canvas module. The tree only hands records on.
struct DrawingRecord {
    virtual ~DrawingRecord() = default;
};
using DrawingRecords = std::vector<std::unique_ptr<DrawingRecord>>;

// The drawing state of a canvas beyond the fields the tree reads: its
// pixels, path, saved states and patterns, owned by the canvas module.
struct CanvasBody {
    virtual ~CanvasBody() = default;
};

struct CanvasState {
    int32_t number = 0;
    uint32_t handle = 0;
    int32_t width = 0;
    int32_t height = 0;
    // The two counters of retained drawing data.
    uint32_t retained_commands = 0;
    uint32_t retained_bytes = 0;
    std::unique_ptr<CanvasBody> body;
};

// The canvas whose commands are running; its state is out of `canvases`
// for the time of the run.
struct CanvasInUse {
    bool present = false;
    int64_t node_id = 0;
    int32_t number = 0;
    const int32_t* width = nullptr;
    const int32_t* height = nullptr;
};

struct DecodedImage {
    uint32_t handle = 0;
    float width = 0;
    float height = 0;
};

// Decodes a "data:" image source, or answers nothing.
struct ImageService {
    void* context = nullptr;
    std::optional<DecodedImage> (*decode)(void* context, std::string_view source) = nullptr;
};

struct ImageSource {
    bool found = false;
    uint32_t handle = 0;  // 0 for a canvas
    int32_t canvas_number = 0;
    float width = 0;
    float height = 0;
};

class ShadowTree;

// What the tree and the canvas need of the renderer: the remote channel,
// the compositor, the event state and the element calls, with the canvas
// module's three operations. `context` is handed to every operation.
struct RendererServices {
    void* context = nullptr;
    void (*send_records)(void* context, DrawingRecords records) = nullptr;
    void (*release_canvas)(void* context, uint32_t handle) = nullptr;
    // Flushes the remote text cache when it holds more than 64 entries.
    void (*flush_cache)(void* context) = nullptr;
    void (*mark_canvas_changed)(void* context, uint32_t handle) = nullptr;
    void (*forget_node)(void* context, int64_t node_id) = nullptr;
    void (*sync_focused_value)(void* context, int64_t node_id, std::string_view value) = nullptr;
    void (*call_method)(void* context, ShadowTree& tree, int64_t node_id, std::string_view method,
                        const json::JsonValue& args, OutgoingMessages& out) = nullptr;
    void (*clear_pending_events)(void* context) = nullptr;

    // The canvas module.
    CanvasState (*canvas_create)(void* context, int64_t node_id, int32_t width, int32_t height,
                                 DrawingRecords& records) = nullptr;
    // Applies a new size when width x height is at most `pixels_left` and
    // 16777216; resets the drawing state.
    void (*canvas_resize)(void* context, CanvasState& canvas, int32_t width, int32_t height,
                          int64_t pixels_left, DrawingRecords& records) = nullptr;
    void (*canvas_run)(void* context, ShadowTree& tree, CanvasState& canvas,
                       const CanvasInUse& in_use, const json::JsonValue& commands,
                       DrawingRecords& records, std::vector<std::string>& violations) = nullptr;
};

// What animations and focus contribute to one serialisation.
struct SerializeContext {
    int64_t focused_field_id = 0;
    std::map<int64_t, std::vector<NameValue>> animated_styles;
};

// The layer builder's entry for one node, as the pruning reads it.
struct LayerEntry {
    int64_t nest_id = 0;  // 0: nests in no layer
    uint32_t paint_position = 0;
};

// Patch bookkeeping handed to the document layer.
struct TreeChanges {
    std::map<int64_t, std::pair<uint32_t, std::set<std::string>>> changed_elements;
    std::map<int64_t, uint32_t> changed_texts;
    bool patchable = true;
};

// Limits of a widget's document.
inline constexpr uint32_t kMaxCreatedNodes = 50000;
inline constexpr uint32_t kMaxDepth = 1024;
inline constexpr size_t kMaxAttributes = 4096;
inline constexpr size_t kMaxDeclarations = 4096;
inline constexpr size_t kMaxCanvases = 64;
inline constexpr uint32_t kMaxTextBytes = 4194304;
inline constexpr uint32_t kMaxTextRuns = 100000;
inline constexpr uint32_t kMaxStyleRules = 16384;
inline constexpr size_t kMaxBatchOperations = 200000;
inline constexpr int64_t kCanvasPixelBudget = 16777216;
inline constexpr uint32_t kCanvasDataBudget = 4194304;

// The text weight of a text: blankness changes (bytes below 0x21 are blank,
// the first byte counts as one) plus the bytes of value 0xE0 or more.
uint32_t text_run_weight(std::string_view text);

// Both escapers append to `out`.
void escape_attribute(std::string_view text, std::string& out);  // " & <
void escape_text(std::string_view text, std::string& out);       // & < >

// Every prefers-color-scheme feature becomes "min-width:0px" when it holds
// for the scheme and "min-width:999999px" when it does not.
std::string rewrite_color_scheme_media(std::string_view text, bool dark);

// Appends "name:value" to a style text, with ';' before it when needed and
// light-dark() resolved.
void append_declaration(std::string& text, bool dark, std::string_view name,
                        std::string_view value);

// The badge style sheet of a frozen widget.
inline constexpr std::string_view kBadgeStyle =
    "[data-mw-frozen=fatal] body{opacity:.85}[data-mw-badge]{position:fixed;right:6px;bottom:6px;"
    "z-index:2147483647;font:11px/1.3 -apple-system,system-ui,sans-serif;color:#fff;background:"
    "rgba(60,60,60,.75);padding:2px 7px;border-radius:9px}";

class ShadowTree {
  public:
    // A new tree: html, head and body in slots 0 to 2, the light default
    // theme and the safe-area variables at 0px.
    ShadowTree();

    // --- lookups
    struct Found {
        bool found = false;
        uint32_t index = 0;
    };
    Found find(int64_t id) const;
    bool contains(int64_t id) const { return find(id).found; }
    // A free slot or an index past the arena stops the process.
    const ShadowNode& live_node(uint32_t index) const;
    ShadowNode& live_node_mut(uint32_t index);
    bool is_attached(uint32_t index) const;
    size_t slot_count() const { return nodes_.size(); }
    bool slot_is_live(uint32_t index) const { return index < nodes_.size() && nodes_[index].live; }
    size_t created_count() const { return ids_.size(); }
    // Whether a strict ancestor of the node has the id.
    bool is_descendant_of(int64_t ancestor_id, int64_t node_id) const;

    // --- changes of the node arena
    uint32_t insert_node(int64_t id, ShadowNode node, RendererServices& services);
    void adopt_root(int64_t id, uint32_t root_slot, const json::JsonValue& attributes,
                    RendererServices& services);
    void unlink(uint32_t index);
    void free_subtree(uint32_t index, RendererServices& services);
    bool charge_text(std::string_view old_text, std::string_view new_text);
    void set_inline_style(uint32_t index, std::string_view style_text);
    int32_t attribute_int(uint32_t index, std::string_view name, int32_t fallback) const;
    void note_attribute_change(uint32_t index, std::string_view lower_name);
    void note_text_change(std::optional<uint32_t> parent, uint32_t index);
    // The first fatal stop wins; when it freezes the page the renderer's
    // pending events are cleared, once.
    void stop_fatal(std::string_view detail, std::string_view title, RendererServices& services);
    // A stopped tree shows only the frozen page, which reads none of its
    // nodes, and takes no operation again: every created node is freed,
    // attached or not, the root slots drop their attributes and styles, and
    // the arena shrinks to the three root slots. Nothing for a tree that
    // is not stopped.
    void release_stopped_nodes(RendererServices& services);
    static void push_violation(OutgoingMessages& out, std::string detail);
    void prune_layers(std::map<int64_t, LayerEntry>& layers) const;
    TreeChanges take_changes();

    // --- operation batches
    // The renderer end's entry: `ops` must be an array of at most 200000
    // operations, else the batch is refused whole with a violation and the
    // tree is left as it was. Answers whether the batch was applied.
    bool apply_ops_message(const json::JsonValue& ops, RendererServices& services,
                           OutgoingMessages& out);
    void apply_batch(const json::JsonValue::Array& ops, RendererServices& services,
                     OutgoingMessages& out);
    void apply_op(const json::JsonValue& op, RendererServices& services, OutgoingMessages& out);

    // --- theme and environment; every setter answers whether the root's
    // variables changed.
    bool build_theme_variables(const json::JsonValue& theme);
    void update_root_variables();
    bool set_color_scheme(bool dark);
    bool set_surface(bool profile, const json::JsonValue& viewport_height);
    bool set_content_safe_area(const json::JsonValue& inset);
    bool set_device_safe_area(const json::JsonValue& inset);
    bool update_safe_area_variables();
    void set_theme_given() { theme_given_ = true; }

    // --- serialisation and freezing
    std::string serialize_html(const SerializeContext& context) const;
    void serialize_node(uint32_t index, const SerializeContext& context, std::string& out,
                        uint32_t depth) const;
    void write_style_attribute(uint32_t index, const SerializeContext& context,
                               std::string& out) const;
    void freeze(std::string_view reason, bool fatal, RendererServices& services);

    // --- canvases
    static int64_t canvas_pixels_left(const std::map<int64_t, CanvasState>& canvases,
                                      int32_t number);
    static uint32_t canvas_data_of_others(const std::map<int64_t, CanvasState>& canvases,
                                          int32_t number);
    ImageSource image_source(const CanvasInUse& in_use, int64_t node_id,
                             const ImageService& images) const;

    // --- state read by the renderer, the layers and the event code
    const std::map<int64_t, CanvasState>& canvases() const { return canvases_; }
    const std::vector<NameValue>& theme_variables() const { return theme_variables_; }
    const std::vector<NameValue>& safe_area_variables() const { return safe_area_variables_; }
    const std::vector<NameValue>& root_variables() const { return root_variables_; }
    const std::string& reason() const { return reason_; }
    bool frozen() const { return frozen_; }
    bool fatal() const { return fatal_; }
    bool stopped() const { return stopped_; }
    bool dark() const { return dark_; }
    bool theme_given() const { return theme_given_; }
    bool profile_surface() const { return profile_surface_; }
    double viewport_height() const { return viewport_height_; }
    const json::JsonValue& content_safe_area() const { return content_safe_area_; }
    const json::JsonValue& device_safe_area() const { return device_safe_area_; }
    bool patchable() const { return patchable_; }
    bool layout_dirty() const { return layout_dirty_; }
    void clear_layout_dirty() { layout_dirty_ = false; }
    bool relayout_pending() const { return relayout_pending_; }
    // The focus moved to or from the element: its style attribute changes
    // (the serialiser hides a focused field's text), the next layout
    // rebuilds the document.
    void note_focus_change(uint32_t index);
    void set_relayout_pending(bool on) { relayout_pending_ = on; }
    bool frame_code_flag() const { return frame_code_flag_; }
    void set_frame_code_flag(bool on) { frame_code_flag_ = on; }
    uint64_t text_total() const { return text_total_; }
    // What the renderer lets the tree hold of page text (texts, attribute
    // and style names and values): an operation that brings the total past
    // `limit` is refused and the tree stopped with `detail` and `title`.
    // The running estimate is counted afresh before that, and again only
    // once it has grown by an eighth of the limit, so the tree holds at most
    // that much more. None while `limit` is 0.
    struct TextBudget {
        uint64_t limit = 0;
        std::string detail;
        std::string title;
    };
    void set_text_budget(TextBudget budget) { text_budget_ = std::move(budget); }
    // The page text held, as the renderer reports it to the widget's intake:
    // the estimate, counted afresh when it is past half the budget and has
    // grown since it was last counted.
    uint64_t held_text();
    uint32_t text_bytes() const { return text_bytes_; }
    uint32_t text_runs() const { return text_runs_; }
    uint32_t style_rule_count() const { return style_rule_count_; }
    const std::map<int64_t, std::pair<uint32_t, std::set<std::string>>>& changed_elements() const {
        return changed_elements_;
    }
    const std::map<int64_t, uint32_t>& changed_texts() const { return changed_texts_; }
    std::vector<int64_t> take_images() { return std::exchange(images_, {}); }
    const std::vector<int64_t>& images() const { return images_; }
    std::vector<std::string> take_violation_details() {
        return std::exchange(violation_details_, {});
    }
    std::vector<std::string>& violation_details() { return violation_details_; }
    const std::vector<uint32_t>& free_slots() const { return free_slots_; }

    // Checks every structural invariant and the exact text counters; the
    // first broken one is described, nothing when all hold. For tests and
    // fuzzing.
    std::optional<std::string> check_consistency() const;

  private:
    // A hash of node ids keyed per map with random keys.
    struct KeyedHash {
        uint64_t k0;
        uint64_t k1;
        KeyedHash();
        size_t operator()(int64_t id) const;
    };
    using IdMap = std::unordered_map<int64_t, uint32_t, KeyedHash>;

    std::optional<uint32_t> lookup(const IdMap& map, int64_t id) const;
    // A child of `at` changed height from `removed` to `added` (0: none).
    void propagate_height(std::optional<uint32_t> at, uint32_t removed, uint32_t added);
    void link(uint32_t index, uint32_t parent, ChildList::iterator position);
    void detach_children(uint32_t index);
    void release_slot(uint32_t index);
    uint64_t recount_text() const;
    void apply_in_dependency_order(const json::JsonValue::Array& ops, size_t position,
                                   uint32_t depth, const std::unordered_map<int64_t, size_t>& first,
                                   std::vector<uint8_t>& visited, RendererServices& services,
                                   OutgoingMessages& out);
    void create_node(std::string_view kind, int64_t id, const json::JsonValue& op,
                     RendererServices& services, OutgoingMessages& out);
    void adopt(int64_t id, std::string_view adopt, const json::JsonValue& op,
               RendererServices& services);
    void insert(uint32_t index, const json::JsonValue& op, OutgoingMessages& out);
    void set_attribute_op(uint32_t index, const json::JsonValue& op, RendererServices& services,
                          OutgoingMessages& out);
    void set_style_op(uint32_t index, const json::JsonValue& op, OutgoingMessages& out);
    void apply_prop(uint32_t index, const json::JsonValue& op, RendererServices& services,
                    OutgoingMessages& out);
    void apply_call(uint32_t index, const json::JsonValue& op, RendererServices& services,
                    OutgoingMessages& out);
    void apply_canvas(uint32_t index, const json::JsonValue& op, RendererServices& services);
    bool ensure_canvas(uint32_t index, RendererServices& services);
    void run_canvas_commands(int64_t id, const json::JsonValue& commands,
                             RendererServices& services);
    void write_attributes(const ShadowNode& node, bool is_root, bool synthesized_canvas,
                          bool focused, std::string& out, bool& style_on) const;
    void write_style_text(std::string_view text, std::string& out) const;

    IdMap ids_;
    IdMap root_ids_;
    json::JsonValue content_safe_area_;
    json::JsonValue device_safe_area_;
    double viewport_height_ = 0;
    std::map<int64_t, CanvasState> canvases_;
    uint64_t text_total_ = 0;
    // The estimate as the budget's check last counted it.
    uint64_t counted_text_ = 0;
    TextBudget text_budget_;
    uint32_t text_bytes_ = 0;
    uint32_t text_runs_ = 0;
    uint32_t style_rule_count_ = 0;
    std::map<int64_t, std::pair<uint32_t, std::set<std::string>>> changed_elements_;
    std::map<int64_t, uint32_t> changed_texts_;
    bool patchable_ = true;
    std::vector<ShadowNode> nodes_;
    std::vector<uint32_t> free_slots_;
    std::vector<int64_t> images_;
    std::vector<NameValue> theme_variables_;
    std::vector<NameValue> safe_area_variables_;
    std::vector<NameValue> root_variables_;
    std::string reason_;
    std::vector<std::string> violation_details_;
    bool layout_dirty_ = false;
    bool dark_ = false;
    bool theme_given_ = false;
    bool profile_surface_ = false;
    bool frozen_ = false;
    bool fatal_ = false;
    bool stopped_ = false;
    bool relayout_pending_ = false;
    bool frame_code_flag_ = false;
};

}  // namespace shadow
