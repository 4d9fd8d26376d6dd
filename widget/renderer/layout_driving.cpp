#include "widget/renderer/layout_driving.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "platform/system/fatal.h"
#include "platform/system/heap.h"
#include "sandbox/json/arena.h"
#include "vireolay/base/cancel.h"
#include "vireolay/base/invariant.h"
#include "vireolay/document/text.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/string_id/string_table.h"
#include "widget/css/css.h"
#include "widget/document/text_measure.h"
#include "widget/renderer/document_patch.h"
#include "widget/renderer/renderer.h"

#include "vireolay/cascade/cascade.h"
#include "vireolay/computed/computed.h"
#include "vireolay/document/build.h"
#include "vireolay/patch/holes.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/string_id/string_table.h"
#include "vireolay/stylesheet/stylesheet.h"
#include "widget/remote/remote.h"

namespace renderer {

namespace {

// What the rules of `rules` from `first` on hold, as the drawing container
// charges them.
uint64_t sheet_bytes(const vireolay::StyleRuleList& rules, size_t first) {
    using document::DrawingContainer;
    uint64_t bytes = 0;
    for (size_t i = first; i < rules.size(); ++i) {
        bytes += DrawingContainer::kSelectorBytes;
        for (const vireolay::Selector* compound = rules[i].get(); compound != nullptr;
             compound = compound->left.get()) {
            bytes += DrawingContainer::kCompoundBytes +
                     compound->simple_selectors.size() * DrawingContainer::kSimpleSelectorBytes;
        }
    }
    return bytes;
}

// The cascade's sheet stage with the author sheets charged to the drawing
// container's document memory: a sheet past the limit keeps none of its
// rules, and once the limit is passed no further sheet is parsed.
void add_charged_stylesheet(const void*, vireolay::Document& document,
                            const vireolay::PatchOptions& options, vireolay::SheetOrigin origin,
                            std::string_view text, std::string_view base_url,
                            std::shared_ptr<vireolay::MediaQueryList> media) {
    const vireolay::DocumentContainer* handle = options.container;
    document::DrawingContainer* container =
        origin == vireolay::SheetOrigin::Author && handle != nullptr &&
                handle->ops == &document::DrawingContainer::kOps
            ? static_cast<document::DrawingContainer*>(handle->self)
            : nullptr;
    if (container != nullptr && container->memory_refused != 0) return;
    // A sheet that lists more selectors than the memory left could keep is
    // refused from its text, before its tokens and names are made: the
    // names would stay in the process's table.
    if (container != nullptr) {
        using document::DrawingContainer;
        const vireolay::stylesheet::ListedSelectors listed =
            vireolay::stylesheet::listed_selectors(text);
        const uint64_t least = listed.selectors * (DrawingContainer::kSelectorBytes +
                                                   DrawingContainer::kCompoundBytes) +
                               listed.simple * DrawingContainer::kSimpleSelectorBytes;
        if (least >
            DrawingContainer::kDocumentMemoryLimit -
                std::min(container->document_bytes, DrawingContainer::kDocumentMemoryLimit)) {
            container->memory_refused = 1;
            return;
        }
    }
    const size_t first = document.author_sheet.size();
    vireolay::cascade::add_stylesheet(document, options, origin, text, base_url, std::move(media));
    if (container != nullptr &&
        !container->charge_document(sheet_bytes(document.author_sheet, first))) {
        document.author_sheet.resize(first);
        document.author_sheet.shrink_to_fit();
    }
}

}  // namespace

LayoutDriving::LayoutDriving(std::shared_ptr<vireolay::StringTable> table,
                             std::shared_ptr<remote::RemoteChannel> channel)
    : names(table ? std::move(table) : vireolay::string_id::new_table()) {
    container.remote = std::move(channel);
    container_handle = container.handle();
    options.names = names.get();
    options.container = &container_handle;
    options.style_cache = &style_cache;
    // An unchanged text reports that nothing is to be done; attribute and
    // text edits go to the document's holes; a change of the structure
    // keeps the elements that still match the new markup, with their
    // hover and pressed states.
    options.literal_updates = 1;
    options.structural_updates = 1;
    options.split_text_edits = 1;
    options.class_edits = 1;
    // A style edit takes the cheapest path its texts allow: an opacity,
    // background colour or transform change copies those values, a change
    // of paint values alone repaints, and a change of properties the
    // render items take keeps the render tree and lays it out again.
    options.style_diff_option = 1;
    options.paint_only_option = 1;
    options.render_item_fast_path = 1;
    vireolay::use_html_parser(stages);
    vireolay::cascade::use_cascade(stages);
    stages.add_stylesheet = add_charged_stylesheet;
    vireolay::computed::use_style_computation(stages);
    vireolay::use_box_layout(stages);
    vireolay::patch::use_hole_discovery(stages);
}

LayoutDriving::~LayoutDriving() {
    if (state.document) container.release_document_fonts(state.document);
}

}  // namespace renderer

namespace renderer {
namespace {

using vireolay::Document;
using vireolay::Element;
using vireolay::ElementId;
using vireolay::ElementKind;

// The animated values and the marker node lent to the serialiser for one
// call; they go back to the layout record afterwards.
class SerializeLease {
  public:
    SerializeLease(LayoutDriving& layout, int64_t marker) : layout_(layout) {
        context_.animated_styles = std::move(layout.animated_styles);
        context_.focused_field_id = marker;
    }
    ~SerializeLease() { layout_.animated_styles = std::move(context_.animated_styles); }
    SerializeLease(const SerializeLease&) = delete;
    SerializeLease& operator=(const SerializeLease&) = delete;
    const shadow::SerializeContext& context() const { return context_; }

  private:
    LayoutDriving& layout_;
    shadow::SerializeContext context_;
};

bool is_text_kind(ElementKind kind) {
    return kind == ElementKind::Text || kind == ElementKind::Space;
}

// The widget's viewport as the container reports it to layout.
void refresh_container_viewport(Renderer& r) {
    r.layout.container.viewport.width = r.widget_width;
    r.layout.container.viewport.device_pixel_ratio = r.device_pixel_ratio;
}

void refresh_container_canvases(Renderer& r) {
    r.sync_canvas_list();
    std::vector<document::CanvasListEntry> list;
    list.reserve(r.shadow.canvases().size());
    for (const auto& [node, canvas] : r.shadow.canvases()) {
        list.push_back({static_cast<uint32_t>(canvas.number), canvas.width, canvas.height});
    }
    *r.layout.container.canvas_list.borrow_mut() = std::move(list);
}

LoadContext load_context(Renderer& r) {
    LoadContext context;
    context.container = &r.layout.container;
    context.options = &r.layout.options;
    context.stages = &r.layout.stages;
    context.names = r.layout.names.get();
    context.run_layout = [&r](Document&, float width) -> uint64_t {
        return run_layout(r, width).value_or(0);
    };
    context.layout_limit = [&r](uint64_t boxes) {
        if (!closing(r)) report_layout_limit(r.shadow, r.tree_services(), boxes);
    };
    context.document_dropped = [&r] { forget_document_answers(r); };
    return context;
}

// What a document holds, as the drawing container charges it: every
// element with its attributes, every text with its bytes, the rules of the
// author sheet and the elements' distinct matched-rule lists. An update leaves the elements it
// replaced in the document with all they held; those are `left_behind`.
struct Holdings {
    uint64_t live = 0;
    uint64_t left_behind = 0;
    uint64_t total() const { return live + left_behind; }
};

Holdings document_holdings(const Document& d) {
    using document::DrawingContainer;
    std::vector<uint8_t> attached(d.elements.size(), 0);
    std::vector<ElementId> stack;
    if (d.root && *d.root < d.elements.size()) stack.push_back(*d.root);
    while (!stack.empty()) {
        const ElementId id = stack.back();
        stack.pop_back();
        if (attached[id] != 0) continue;
        attached[id] = 1;
        for (const ElementId child : d.elements[id].children)
            if (child < d.elements.size()) stack.push_back(child);
    }
    Holdings h;
    h.live = sheet_bytes(d.author_sheet, 0) + d.matched_rule_lists.bytes();
    for (size_t i = 0; i < d.elements.size(); ++i) {
        const Element& e = d.elements[i];
        const bool piece =
            e.kind == vireolay::ElementKind::Text || e.kind == vireolay::ElementKind::Space;
        const uint64_t bytes =
            (piece ? DrawingContainer::kTextPieceBytes : DrawingContainer::kElementBytes) +
            e.text.size() * DrawingContainer::kTextCopies +
            DrawingContainer::attribute_bytes(e.attributes);
        (attached[i] != 0 ? h.live : h.left_behind) += bytes;
    }
    return h;
}

// A document that holds more in elements its updates left behind than in
// live ones (and more than this) is built afresh, so that what it holds
// stays within twice what it shows.
constexpr uint64_t kLeftBehindFloor = uint64_t{1} << 20;

// A document's charge to the renderer's memory starts from what it already
// holds: nothing for a fresh load, everything it keeps for a patch.
void start_document_charge(Renderer& r) {
    document::DrawingContainer& c = r.layout.container;
    c.memory_refused = 0;
    c.document_bytes = r.layout.loaded() ? document_holdings(*r.layout.state.document).total() : 0;
}

// Once an update is in, the document is charged for all it now holds: an
// update keeps the elements of the last build, which its own charge never
// saw, and an attribute edit brings values no element was admitted with.
void settle_document_charge(Renderer& r) {
    document::DrawingContainer& c = r.layout.container;
    if (!r.layout.loaded() || c.memory_refused != 0) return;
    c.document_bytes =
        std::max(c.document_bytes, document_holdings(*r.layout.state.document).total());
    if (c.document_bytes > document::DrawingContainer::kDocumentMemoryLimit) c.memory_refused = 1;
}

// Drops the loaded document: the next load builds a fresh one.
void drop_document(LayoutDriving& l) {
    l.state.node_map.clear();
    l.container.release_document_fonts(l.state.document);
    l.state.load.loaded = 0;
}

// A stopped widget shows the frozen page alone, which reads none of the
// names its pages brought in (a hostile sheet's can take megabytes): once
// its document is dropped the frozen page is built on a fresh table, and
// the old one goes with its last holder. Once per renderer.
void renew_names_for_frozen_page(Renderer& r) {
    LayoutDriving& l = r.layout;
    if (!r.shadow.stopped() || l.names_renewed) return;
    l.names_renewed = true;
    if (l.state.document) drop_document(l);
    l.style_cache.clear();
    l.names = vireolay::string_id::new_table();
    l.options.names = l.names.get();
    r.names = l.names;
}

bool load(Renderer& r) {
    LayoutDriving& l = r.layout;
    if (l.loaded()) {
        const Holdings held = document_holdings(*l.state.document);
        if (held.left_behind > kLeftBehindFloor && held.left_behind > held.live) drop_document(l);
    }
    l.container.memory_refused = 0;
    l.container.document_bytes = 0;
    bool laid_out =
        load_html(l.state, load_context(r), r.widget_width, l.html_text, r.layout_viewport_height);
    if (l.loaded() && l.container.memory_refused == 0 && !r.shadow.stopped() && !closing(r)) {
        // An update that passes the limit with what earlier updates left
        // behind is tried once more as a fresh build, which holds only
        // what the page shows.
        const Holdings held = document_holdings(*l.state.document);
        if (held.left_behind > 0 &&
            held.total() > document::DrawingContainer::kDocumentMemoryLimit) {
            drop_document(l);
            l.container.document_bytes = 0;
            laid_out = load_html(l.state, load_context(r), r.widget_width, l.html_text,
                                 r.layout_viewport_height) ||
                       laid_out;
        }
    }
    settle_document_charge(r);
    hand_over_image_diagnostics(r);
    return laid_out;
}

void set_viewport_height(Renderer& r, int32_t height) {
    r.layout_viewport_height = height;
    r.layout.state.load.height = height;
    r.layout.container.viewport.height = height;
}

bool depends_on_height(Renderer& r) {
    const LoadState& load = r.layout.state.load;
    return layout_depends_on_height(load.loaded != 0, load.viewport_units != 0,
                                    load.height_media != 0, r.layout.state);
}

// Whether the serialiser writes a style attribute for the node.
bool writes_style(const Renderer& r, uint32_t index, const shadow::ShadowNode& node) {
    if (!node.styles.empty()) return true;
    if (index == 0 && !r.shadow.root_variables().empty()) return true;
    return node.id != 0 &&
           (r.layout.animated_styles.contains(node.id) || node.id == r.layers.layer_marker_node_id);
}

void note_changed_nodes(Renderer& r, const shadow::TreeChanges& changes) {
    std::set<int64_t>& changed = r.layer_page.list.changed_nodes;
    for (const auto& entry : changes.changed_elements) changed.insert(entry.first);
    for (const auto& entry : changes.changed_texts) changed.insert(entry.first);
}

// The hole patch of a full build; false sends the build to the full load.
bool try_hole_patch(Renderer& r, const shadow::TreeChanges& changes) {
    LayoutDriving& l = r.layout;
    if (changes.changed_elements.empty() && changes.changed_texts.empty()) return false;
    if (!l.loaded() || static_cast<float>(r.widget_width) != l.state.load.width) return false;
    if (l.container.live_font_handles() >
        static_cast<size_t>(l.state.load.font_handle_baseline) + kFontHandleMargin)
        return false;
    std::optional<std::vector<AttributeEdit>> edits = hole_edits(r, changes);
    if (!edits) return false;
    start_document_charge(r);
    const bool patched = patch_holes(l.state, l.options, *edits, [&r](Document&, float width) {
        std::optional<uint64_t> boxes = run_layout(r, width);
        if (boxes && !closing(r)) report_layout_limit(r.shadow, r.tree_services(), *boxes);
    });
    settle_document_charge(r);
    hand_over_image_diagnostics(r);
    if (!patched) return false;
    const int32_t h = viewport_height_candidate(r);
    if (h != r.layout_viewport_height) {
        if (depends_on_height(r)) return false;
        set_viewport_height(r, h);
    }
    r.content_height = std::ceil(laid_out_height(r));
    note_changed_nodes(r, changes);
    r.needs_paint = true;
    return !r.shadow.frozen();
}

void full_load(Renderer& r) {
    LayoutDriving& l = r.layout;
    // The chunks a large batch's parse left for the next parse are not
    // kept beside the document this builds (a page of 10,000 boxes once
    // stood beside 8 MB of them at the helper's highest).
    json::give_back_spare_chunks();
    renew_names_for_frozen_page(r);
    {
        SerializeLease lease(l, r.layers.layer_marker_node_id);
        l.html_text = r.shadow.serialize_html(lease.context());
    }
    bool laid_out = false;
    for (int pass = 0; pass < 4; ++pass) {
        laid_out = load(r) || laid_out;
        if (closing(r)) return;
        if (r.shadow.frozen()) break;
        const int32_t h = viewport_height_candidate(r);
        if (h == r.layout_viewport_height) break;
        const bool depends = depends_on_height(r);
        r.layout_viewport_height = h;
        if (!depends) {
            set_viewport_height(r, h);
            break;
        }
    }
    bool frozen_page = false;
    if ((l.loaded() && l.state.document->render.layout_stopped) ||
        l.container.memory_refused != 0) {
        // The layout-limit or memory report has stopped the widget: the
        // frozen page replaces the document (a refused update has dropped
        // it already).
        drop_document(l);
        renew_names_for_frozen_page(r);
        {
            SerializeLease lease(l, r.layers.layer_marker_node_id);
            l.html_text = r.shadow.serialize_html(lease.context());
        }
        load(r);
        set_viewport_height(r, viewport_height_candidate(r));
        frozen_page = true;
        // What the refused document held goes back to the system at once,
        // not when this thread's heap next shrinks.
        platform::heap_give_back();
    }
    // The document keeps its own copy of the text; the next full load
    // serialises the tree again.
    std::string().swap(l.html_text);
    r.content_height = std::ceil(laid_out_height(r));
    if (laid_out || frozen_page) {
        r.needs_paint = true;
        l.layer_rebuild = true;
    }
}

}  // namespace

std::optional<std::vector<AttributeEdit>> hole_edits(Renderer& r,
                                                     const shadow::TreeChanges& changes) {
    const NodeMap& map = r.layout.state.node_map;
    std::vector<AttributeEdit> edits;
    for (const auto& [id, entry] : changes.changed_elements) {
        if (!map.contains(id)) return std::nullopt;
        const uint32_t index = entry.first;
        if (!r.shadow.slot_is_live(index)) return std::nullopt;
        const shadow::ShadowNode& node = r.shadow.live_node(index);
        for (const std::string& name : entry.second) {
            AttributeEdit edit{id, name, {}, 0};
            if (name == "src" && node.tag == "canvas" && !node.svg) {
                const auto canvas = r.shadow.canvases().find(id);
                if (canvas == r.shadow.canvases().end()) return std::nullopt;
                edit.value = "mw-canvas:" + std::to_string(canvas->second.number) + "/" +
                             std::to_string(canvas->second.width) + "x" +
                             std::to_string(canvas->second.height);
            } else if (name == "style") {
                if (!writes_style(r, index, node)) return std::nullopt;
                SerializeLease lease(r.layout, r.layers.layer_marker_node_id);
                r.shadow.write_style_attribute(index, lease.context(), edit.value);
            } else {
                const std::string* value = node.attribute(name);
                if (value == nullptr || !css::is_valid_attribute_name(name)) return std::nullopt;
                shadow::escape_attribute(*value, edit.value);
            }
            edits.push_back(std::move(edit));
        }
    }
    for (const auto& [id, index] : changes.changed_texts) {
        if (!map.contains(id) || !r.shadow.slot_is_live(index)) return std::nullopt;
        const shadow::ShadowNode& node = r.shadow.live_node(index);
        if (node.tag == "script" || node.tag == "style") return std::nullopt;
        AttributeEdit edit{id, {}, {}, 1};
        if (node.tag == "textarea") {
            if (!node.children.empty() || node.text.empty()) return std::nullopt;
            if (node.text.front() == '\n') edit.value += '\n';
            shadow::escape_text(node.text, edit.value);
        } else {
            if (node.children.size() != 1) return std::nullopt;
            const shadow::ShadowNode& child = r.shadow.live_node(node.children.front());
            if (child.kind != shadow::NodeKind::Text || child.text.empty()) return std::nullopt;
            shadow::escape_text(child.text, edit.value);
        }
        edits.push_back(std::move(edit));
    }
    return edits;
}

double laid_out_height(const Renderer& r) {
    if (!r.layout.loaded()) return 0.0;
    return static_cast<double>(r.layout.state.document->render.content_extent.height);
}

int32_t clamp_viewport_height(double height, double min_height, double max_height) {
    const double h =
        height < min_height ? min_height : std::min(height, std::max(max_height, min_height));
    const double up = std::ceil(h);
    if (!(up < 2147483648.0) || !(up > -2147483649.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(up);
}

int32_t viewport_height_candidate(const Renderer& r) {
    return clamp_viewport_height(laid_out_height(r), r.min_height, r.max_height);
}

bool closing(const Renderer& r) {
    return r.layout.closing != nullptr && r.layout.closing->load(std::memory_order_relaxed);
}

std::string renderer_memory_text() {
    return "renderer memory: the page needs more than " +
           std::to_string(document::DrawingContainer::kDocumentMemoryLimit >> 20) +
           " MB for its elements and text";
}

void hand_over_image_diagnostics(Renderer& r) {
    for (std::string& text : r.layout.container.take_image_diagnostics())
        r.shadow.violation_details().push_back(std::move(text));
    if (r.layout.container.memory_refused != 0)
        r.shadow.stop_fatal(renderer_memory_text(), kRendererMemoryTitle, r.tree_services());
}

void full_build(Renderer& r, bool incremental) {
    refresh_container_canvases(r);
    refresh_container_viewport(r);
    const shadow::TreeChanges changes = r.shadow.take_changes();
    r.fast_path_used = false;
    // A close cuts the step short: its passes stop, and nothing more is
    // laid out or reported for a renderer that is going away. What they
    // left half made is dropped. So does a build the renderer memory
    // refuses: the frozen page replaces what it would make (its styles and
    // boxes once stood beside all else the helper held at its highest).
    const vireolay::CancelScope cancel(r.layout.closing, &r.layout.container.memory_refused);
    if (closing(r)) return;
    if (!incremental || r.shadow.frozen() || !changes.patchable || !try_hole_patch(r, changes))
        full_load(r);
    if (closing(r)) drop_document(r.layout.state, load_context(r));
}

namespace {

// Whether a text may have to be broken inside a word.
bool breakable(const Element& e) {
    const vireolay::ElementStyle& s = e.style;
    const bool breaks_words = s.word_break == 1 || s.word_break == 3;
    if (e.kind == ElementKind::Space)
        return (s.white_space == 4 || s.white_space == 5) && (breaks_words || s.overflow_wrap == 2);
    return s.white_space != 1 && s.white_space != 2 && (breaks_words || s.overflow_wrap != 0);
}

bool has_space(std::string_view text) {
    return text.find(' ') != std::string_view::npos ||
           text.find("\xC2\xA0") != std::string_view::npos;
}

// The texts of the document: those due for measuring (A) and the shown
// ones (B), in document order; answers the number of elements visited.
uint64_t collect_texts(const Document& d, std::vector<ElementId>& due,
                       std::vector<ElementId>& shown) {
    uint64_t visited = 0;
    if (!d.root) return visited;
    struct Entry {
        ElementId element;
        bool hidden;
    };
    std::vector<Entry> stack{{*d.root, false}};
    while (!stack.empty()) {
        const Entry at = stack.back();
        stack.pop_back();
        if (at.element >= d.elements.size())
            vireolay::invariant_failed("renderer::run_layout: stale element index");
        ++visited;
        const Element& e = d.at(at.element);
        const bool hidden = at.hidden || e.style->display == vireolay::display_value::kNone;
        if (is_text_kind(e.kind)) {
            if (e.text_measure.dirty != 0) due.push_back(at.element);
            if (!hidden) shown.push_back(at.element);
        }
        for (auto child = e.children.rbegin(); child != e.children.rend(); ++child)
            stack.push_back({*child, hidden});
    }
    return visited;
}

// Asks the client for every width this run is about to need, in batches.
void measure_ahead(LayoutDriving& l, Document& d, const std::vector<ElementId>& due,
                   const std::vector<ElementId>& shown) {
    document::DrawingContainer& c = l.container;
    c.pending_texts.borrow_mut()->clear();
    {
        auto fonts = c.fonts.borrow_mut();
        document::WidthBatch batch;
        {
            auto pending = c.pending_texts.borrow_mut();
            for (const ElementId id : due) {
                const Element& e = d.at(id);
                const document::FontHandleEntry* entry = fonts->handle(e.text_measure.font);
                if (entry != nullptr)
                    batch.queue_width(*fonts, entry->font_key,
                                      vireolay::text_element::measured_text(e));
            }
            for (const ElementId id : shown) {
                const Element& e = d.at(id);
                const document::FontHandleEntry* entry = fonts->handle(e.style->font);
                if (entry == nullptr) continue;
                const std::string_view text = vireolay::text_element::measured_text(e);
                std::vector<uint32_t> cuts;
                if (entry->letter_spacing != 0)
                    cuts = document::spacing_boundaries(text);
                else if (entry->word_spacing != 0 && has_space(text))
                    cuts = document::word_boundaries(text);
                for (size_t i = 0; i + 1 < cuts.size(); ++i)
                    batch.queue_width(*fonts, entry->font_key,
                                      text.substr(cuts[i], cuts[i + 1] - cuts[i]));
                if (breakable(e)) pending->push_back({e.style->font, std::string(text)});
            }
        }
        batch.flush_widths(*fonts, c.remote.get());
    }
    // Texts whose width the cache now holds first, then the rest.
    std::vector<ElementId> rest;
    for (const ElementId id : due) {
        const Element& e = d.at(id);
        bool cached = false;
        {
            auto fonts = c.fonts.borrow();
            const document::FontHandleEntry* entry = fonts->handle(e.text_measure.font);
            const document::FontRecord* record =
                entry != nullptr ? fonts->record(entry->font_key) : nullptr;
            cached = record != nullptr &&
                     record->widths.contains(vireolay::text_element::measured_text(e));
        }
        if (cached)
            vireolay::text_element::measure(d, &l.container_handle, id);
        else
            rest.push_back(id);
    }
    for (const ElementId id : rest) vireolay::text_element::measure(d, &l.container_handle, id);
}

}  // namespace

std::optional<uint64_t> run_layout(Renderer& r, float width) {
    LayoutDriving& l = r.layout;
    Document* d = l.state.document.get();
    std::optional<uint64_t> exhausted;
    // A document whose build passed the renderer memory is not laid out:
    // the memory report stops the widget, and laying out what was built
    // before the limit only spent the time and the memory the stop saves
    // (its layout limit was reported first and hid the memory report).
    if (d != nullptr && l.container.memory_refused == 0) {
        std::vector<ElementId> due;
        std::vector<ElementId> shown;
        const uint64_t visited = collect_texts(*d, due, shown);
        measure_ahead(l, *d, due, shown);
        vireolay::RenderTree& tree = d->render;
        tree.step_limit = vireolay::kLayoutStepBase + vireolay::kLayoutStepsPerNode * visited;
        if (++l.document_layout_generation == 0) l.document_layout_generation = 1;
        vireolay::advance_pass_number(tree);
        tree.step_count = 0;
        l.container.viewport.width = width;
        vireolay::LayoutContext context;
        context.options = &l.options;
        vireolay::render_layout::layout_pass(*d, context);
        if (tree.layout_stopped) exhausted = tree.step_count;
    }
    l.container.pending_texts.borrow_mut()->clear();
    if (l.layout_count == std::numeric_limits<uint64_t>::max())
        platform::fatal_stop("renderer::run_layout: layout count overflow");
    ++l.layout_count;
    return exhausted;
}

bool relayout_in_place(Renderer& r) {
    LayoutDriving& l = r.layout;
    if (!l.loaded()) return false;
    const vireolay::RenderTree& tree = l.state.document->render;
    const bool due = tree.root_item && vireolay::render_arena::is_live(tree, *tree.root_item) &&
                     (vireolay::render_arena::get(tree, *tree.root_item).needs_layout ||
                      !tree.relayout_queue.empty());
    if (!due) return false;
    if (std::optional<uint64_t> boxes = run_layout(r, l.state.load.width))
        report_layout_limit(r.shadow, r.tree_services(), *boxes);
    hand_over_image_diagnostics(r);
    // A height that moves the layout viewport needs the full step.
    if (r.shadow.frozen() || viewport_height_candidate(r) != r.layout_viewport_height)
        r.set_step_owed(true);
    r.content_height = std::ceil(laid_out_height(r));
    r.needs_paint = true;
    l.layer_rebuild = true;
    return true;
}

void apply_document_patch(Renderer& r, AnimatedStyles styles) {
    LayoutDriving& l = r.layout;
    if (styles == l.animated_styles) return;
    std::vector<int64_t> changed;
    for (const auto& [id, values] : styles) {
        const auto before = l.animated_styles.find(id);
        if (before == l.animated_styles.end() || before->second != values) changed.push_back(id);
    }
    for (const auto& entry : l.animated_styles) {
        if (!styles.contains(entry.first)) changed.push_back(entry.first);
    }
    l.animated_styles = std::move(styles);

    std::vector<AttributeEdit> edits;
    edits.reserve(changed.size());
    for (const int64_t id : changed) {
        const shadow::ShadowTree::Found node = r.shadow.find(id);
        if (!node.found || !l.state.node_map.contains(id)) {
            full_build(r, false);
            return;
        }
        AttributeEdit edit{id, "style", {}, 0};
        SerializeLease lease(l, r.layers.layer_marker_node_id);
        r.shadow.write_style_attribute(node.index, lease.context(), edit.value);
        edits.push_back(std::move(edit));
    }
    refresh_container_canvases(r);
    bool patched = false;
    if (l.loaded() &&
        l.container.live_font_handles() <=
            static_cast<size_t>(l.state.load.font_handle_baseline) + kFontHandleMargin) {
        start_document_charge(r);
        patched = patch_holes(l.state, l.options, edits, [&r](Document&, float) {
            r.layout.state.load.width = static_cast<float>(r.widget_width);
            if (std::optional<uint64_t> boxes = run_layout(r, r.layout.state.load.width))
                report_layout_limit(r.shadow, r.tree_services(), *boxes);
        });
        settle_document_charge(r);
    }
    hand_over_image_diagnostics(r);
    if (!patched || r.shadow.frozen() || viewport_height_candidate(r) != r.layout_viewport_height) {
        full_build(r, false);
        return;
    }
    r.content_height = std::ceil(laid_out_height(r));
    r.needs_paint = true;
    r.layer_page.list.changed_nodes.insert(changed.begin(), changed.end());
}

void install_layout_services(Services& services) {
    if (!services.apply_animated_styles) {
        services.apply_animated_styles = [](Renderer& r, AnimatedStyles styles) {
            apply_document_patch(r, std::move(styles));
        };
    }
    if (!services.full_build)
        services.full_build = [](Renderer& r, bool incremental) { full_build(r, incremental); };
    if (!services.rebuild_ua_sheet) {
        services.rebuild_ua_sheet = [](Renderer& r) {
            std::vector<ThemeVariable> variables = r.shadow.theme_variables();
            const std::vector<shadow::NameValue>& safe = r.shadow.safe_area_variables();
            variables.insert(variables.end(), safe.begin(), safe.end());
            rebuild_ua_sheet(r.layout.state, &r.layout.container, variables);
        };
    }
}

}  // namespace renderer
