// The inline content of a block container: its inline-level children
// flattened into entries and placed on line boxes, with words broken over
// lines where `word-break` or `overflow-wrap` allow it, white space
// collapsed, lines opened beside floats and below cleared ones, and each
// finished line trimmed, aligned and set on its baseline.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/cstd/cstd.h"
#include "vireolay/base/cancel.h"
#include "vireolay/base/invariant.h"
#include "vireolay/cascade/cascade.h"
#include "vireolay/css_tokenizer/utf8.h"
#include "vireolay/document/text.h"
#include "vireolay/render_layout/item_edges.h"
#include "vireolay/render_layout/num_cvt.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_layout/words.h"
#include "vireolay/string_id/string_table.h"

namespace vireolay {
namespace {

using namespace display_value;

constexpr float kEps = 1e-4f;
constexpr float kLengthLimit = 33554432.0f;

bool exceeds(float a, float b) {
    return a > b + kEps;
}

float clamp_length(float v) {
    if (std::isnan(v)) return 0;
    return std::clamp(v, -kLengthLimit, kLengthLimit);
}

namespace ws {
inline constexpr uint32_t kNormal = 0, kNowrap = 1, kPre = 2, kPreLine = 3, kPreWrap = 4,
                          kBreakSpaces = 5;
}
namespace align {
inline constexpr uint32_t kLeft = 0, kRight = 1, kCenter = 2, kJustify = 3, kStart = 4, kEnd = 5;
}

struct InlineItem {
    float x = 0, y = 0, width = 0, height = 0;
    RenderItemId item;
    float min_width = 0;
    uint8_t kind = 0;  // 0 box, 1 start of an inline box, 2 continuation, 3 end
    bool breakable = false;
    // A text that the line may cut after any letter, not only as a last
    // resort (overflow-wrap: anywhere, word-break: break-word or break-all).
    bool anywhere = false;
};

struct LineBox {
    float top = 0, left = 0, right = 0, height = 0, width = 0;
    float indent = 0;  // the first line's text-indent and inside marker, counted in `left`
    float baseline = 0, content_width = 0;
    // The narrowest width the line needs: its widest run that may not
    // break, the run that starts it apart (the first line's indent goes
    // before that one).
    float max_min_width = 0, first_run_width = 0;
    float line_height = 0;
    bool line_height_normal = true;
    FontMetrics metrics;
    uint32_t text_align = align::kStart;
    uint32_t white_space = 0;  // the container's
    bool rtl = false;
    // The sides whose floats the br ending the line above clears: the line
    // opened below them.
    uint8_t clear = 0;
    // A br that clears floats ends the line: the sides it clears and the
    // bottom of those floats met before it, worked out once, while the br
    // is still on the line (finishing takes it off a line not the last).
    uint8_t break_clears = 0;
    float marker_image = 0;  // the height of a marker image on the line's baseline
    // The height of the band beside the floats that the line was placed in.
    float band = 0;
    std::optional<float> clear_to;
    std::vector<InlineItem> items;
};

struct InlineContext {
    std::vector<RenderItemId> broken_texts;
    std::vector<LineBox> lines;
    float pending_advance = 0;
    // What must follow the box being placed holds a text, and one that the
    // line may cut anywhere (overflow-wrap, word-break: break-word).
    bool pending_text = false;
    bool pending_cuttable = false;
    bool pending_space = false;  // and is a kept space that may part from it
    float pending_closing = 0;   // the right edges of the boxes it closes first
    // The last box placed is a text that the line may cut anywhere, left
    // whole for the text joined to it to take the cut or the next line.
    bool joined_to_cuttable = false;
    // The float being placed stands inside a word: the rest of that word
    // (with the edges between) must follow the content before the float on
    // its line.
    float float_joined = 0;
    // The floats placed beside the line inside the word being placed, in
    // order: they go with the word when it goes to the next line.
    std::vector<InlineItem> word_floats;
    // A preserved tab that must stay on the line with the box being placed,
    // `pending_before_tab` behind it, and `pending_advance` behind the tab:
    // its width depends on where it starts.
    std::optional<RenderItemId> pending_tab;
    float pending_before_tab = 0;
    float preferred_width = 0;  // the widest line laid
    // An atomic inline or an inline box with percentages of its edges was
    // placed: the lines' widths leave those out of preferred_width.
    bool percent_edges = false;
    float minimum_width = 0;
    // The content as one line that only forced breaks end: its widest run is
    // the max-content width that a shrink-to-fit box takes when it has room.
    float run = 0;
    float run_space = 0;          // collapsible white space at the run's end
    bool run_after_space = true;  // a collapsible space here would collapse
    // The run a forced break just ended, while only the end edges of boxes
    // (and white space that collapses) follow it: those edges stand on the
    // break's line, as on the lines laid. Negative when none.
    float broken_run = -1;
    // The floats of the run stand side by side until one clears a side
    // they stand on: it and those after it stand below them, and the run
    // counts the widest such group (`run_floats` of the one open,
    // `run_float_groups` of the others, `run_float_sides` the sides of the
    // open one; the run holds the larger of the two).
    float run_floats = 0;
    float run_float_groups = 0;
    uint8_t run_float_sides = 0;
    float max_content = 0;
    // Floats met on a line whose content left them no room beside it; they
    // go below that line, when the next one opens or the content ends.
    std::vector<RenderItemId> floats_below;
    // Floats met after a br that clears floats: they go below the line too,
    // and no higher than the floats that br clears.
    std::vector<RenderItemId> floats_below_clearance;
    float clearance_top = -kLengthLimit;
    // A line taken back because it grew into floats below its top: the
    // line laid again in its place is placed in a band of this height.
    float band_height = 0;
    // The last line was taken back to be laid again around a float: the
    // next item opens a line at its top after the finished lines, with the
    // continuations of the inline boxes it carried.
    bool reopen = false;
    // The top of the line taken back, which the line laid again in its
    // place does not rise above.
    float relaid_top = -kLengthLimit;
    // A br that clears floats was met: lines look for one at their end.
    bool clearing_breaks = false;
    std::vector<InlineItem> reopen_carried;
    // Lines cut short by `text-overflow: ellipsis`: where each ellipsis goes.
    std::vector<Rect> ellipses;
    bool ellipsis = false;
};

struct Entry {
    RenderItemId id;
    uint8_t kind = 0;  // 0 box, 1 start, 2 end, 3 an absolutely positioned box
};

// Where an absolutely positioned box of the content would have stood: on
// line `line` (none before the first) after its first `after` items.
struct StaticAnchor {
    RenderItemId id;
    size_t line = 0;
    size_t after = 0;
    bool any_line = false;
    InlineItem before;  // the item `after` counts last, found again once the line is set
};

// Everything the placing of one container's items shares.
struct Placer {
    Document& document;
    const LayoutContext& context;
    RenderItemId container;
    const LayoutConstraints& constraints;
    FormattingContext& fc;
    InlineContext& ic;
    float indent = 0;        // the first line's: its text-indent and an inside marker
    float marker_image = 0;  // the first line's marker image height
    float marker_room = 0;   // the first line's inside marker, text-indent aside
    // The text-indent that the first run of the first line carries in the
    // narrowest width: a length's (a percentage of the width that width
    // decides counts as none), where no inside marker stands between.
    float run_indent = 0;
    // What the indent adds to the first line in the max-content width: a
    // percentage of the width that width decides counts as none there too.
    float preferred_indent = 0;
    std::vector<StaticAnchor>* anchors = nullptr;  // of the positioned boxes met so far
};

float pending_room(const Placer& p, float end);

// The height base of relative offsets on the lines of a box laid out under
// `c`, an anonymous block's being that of the block around it.
using render_layout::item_edges::percent_height_base;

RenderItem& item_of(Document& d, RenderItemId id) {
    return render_arena::get(d.render, id);
}
const Element& element(const Document& d, RenderItemId id) {
    return render_tree::element_of(d, id);
}

bool is_collapsing(uint32_t white_space) {
    return white_space == ws::kNormal || white_space == ws::kNowrap || white_space == ws::kPreLine;
}
bool preserves_newlines(uint32_t white_space) {
    return white_space == ws::kPre || white_space == ws::kPreLine || white_space == ws::kPreWrap ||
           white_space == ws::kBreakSpaces;
}
bool preserves_spaces(uint32_t white_space) {
    return white_space == ws::kPre || white_space == ws::kPreWrap ||
           white_space == ws::kBreakSpaces;
}

bool is_preserved_tab(const Element& e) {
    return e.kind == ElementKind::Space && e.text == "\t" && preserves_spaces(e.style->white_space);
}

bool wraps(uint32_t white_space) {
    return white_space != ws::kNowrap && white_space != ws::kPre;
}

// A text that a line too narrow for it may cut between any two letters.
bool cuts_anywhere(const Element& e) {
    const ElementStyle& s = e.style;
    return e.kind == ElementKind::Text && wraps(s.white_space) &&
           (s.word_break == 1 || s.word_break == 3 || s.overflow_wrap != 0);
}

// A `br`, or a text of one line feed whose line feeds are kept.
bool is_line_break(const Element& e) {
    if (e.kind == ElementKind::Break) return true;
    return (e.kind == ElementKind::Space || e.kind == ElementKind::Text) &&
           preserves_newlines(e.style->white_space) && e.text == "\n";
}

// White space that collapses: not a line feed that pre-line keeps. Asked of
// every item the lines take, so kept in line at each call.
[[gnu::always_inline]] inline bool collapses(const Element& e) {
    return e.kind == ElementKind::Space && is_collapsing(e.style->white_space) && !is_line_break(e);
}

// A `wbr`: the line may break where it stands, whatever the text around it.
bool is_wbr(const Element& e) {
    static const StringId kWbr = string_id::builtin_id("wbr");
    return e.tag == kWbr && is_element_box(e.kind);
}

bool is_inline_display(uint32_t d) {
    return d == kInline || d == kInlineBlock || d == kInlineTable || d == kInlineText ||
           d == kInlineFlex || d == kInlineGrid;
}
bool is_atomic(uint32_t d) {
    return d == kInlineBlock || d == kInlineTable || d == kInlineFlex || d == kInlineGrid;
}

float left_edges(const RenderItem& r) {
    return r.margin.left + r.padding.left + r.border.left;
}
float right_edges(const RenderItem& r) {
    return r.margin.right + r.padding.right + r.border.right;
}
float top_edges(const RenderItem& r) {
    return r.margin.top + r.padding.top + r.border.top;
}

// An inline box starts on its left in left-to-right text and on its right
// in right-to-left text: its first fragment carries the edges of that side
// and its last the other side's.
bool right_to_left(const Document& d, RenderItemId id) {
    return element(d, id).style->direction == 1;
}
float start_edges(const Document& d, RenderItemId id) {
    const RenderItem& r = render_arena::get(d.render, id);
    return right_to_left(d, id) ? right_edges(r) : left_edges(r);
}
float end_edges(const Document& d, RenderItemId id) {
    const RenderItem& r = render_arena::get(d.render, id);
    return right_to_left(d, id) ? left_edges(r) : right_edges(r);
}

// An inline box split around a block is several boxes of one element: the
// first keeps the start edges, the last the end edges, and the pieces
// between keep neither.
void trim_split_edges(Document& d, RenderItemId id) {
    const std::vector<RenderItemId>& items = d.at(item_of(d, id).element).render_items;
    if (items.size() < 2) return;
    RenderItemId first = id;
    RenderItemId last = id;
    size_t pieces = 0;
    for (const RenderItemId i : items) {
        if (!render_arena::is_live(d.render, i) || item_of(d, i).box_kind != BoxKind::Inline)
            continue;
        if (pieces++ == 0) first = i;
        last = i;
    }
    if (pieces < 2) return;
    RenderItem& r = item_of(d, id);
    const bool rtl = right_to_left(d, id);
    if (id != (rtl ? last : first)) r.margin.left = r.padding.left = r.border.left = 0;
    if (id != (rtl ? first : last)) r.margin.right = r.padding.right = r.border.right = 0;
}

// Whether the first line of `container` starts with an inside list marker:
// the list item's own lines, or the anonymous block that holds the inline
// content before its first block. The blocks within a list item inherit
// its list style but draw no marker.
bool holds_marker(const Document& document, RenderItemId container, bool inside_only) {
    const Element& e = element(document, container);
    if ((e.style->list_style_type == 0 && e.style->list_style_image.empty()) ||
        (inside_only && e.style->list_style_position != 0))
        return false;
    if (e.style->display == kListItem) return true;
    if (e.generated == 0 || !e.parent || document.at(*e.parent).style->display != kListItem)
        return false;
    const std::optional<RenderItemId> parent = render_arena::get(document.render, container).parent;
    if (!parent || !render_arena::is_live(document.render, *parent)) return false;
    for (const RenderItemId c : render_arena::get(document.render, *parent).children) {
        if (c == container) return true;
        const ElementStyle& s = element(document, c).style;
        const bool out_of_flow =
            s.position == position_value::kAbsolute || s.position == position_value::kFixed;
        if (s.float_side == 0 && !out_of_flow && s.display != kNone) return false;
    }
    return false;
}

// The height of the image marker that the first line of `container` holds,
// inside or outside: the image stands on the line's baseline, and the line
// grows to hold it. 0 without one, or when the image has no size.
float marker_image_height(const Document& document, const LayoutContext& context,
                          RenderItemId container, const ElementStyle& s) {
    if (s.list_style_image.empty()) return 0;
    const DocumentContainer* c = context.container();
    if (c == nullptr || c->ops == nullptr || c->ops->image_size == nullptr) return 0;
    if (!holds_marker(document, container, false)) return 0;
    const ImageSize image =
        c->ops->image_size(c->self, s.list_style_image, s.list_style_image_baseurl);
    return image.width >= kEps && image.height >= kEps ? clamp_length(image.height) : 0.0f;
}

// The room of an inside list marker on the first line of `container`: an
// image that has a size, its width and 7 px, as the browser gives it
// whatever the font size (an outside image ends 7 px before the content
// too); a number's text with its ". " in the item's font; a disc, circle or
// square its side, 1 px and the font size, as the browser gives it; another
// symbol the font size; none (an image without a size) nothing.
constexpr float kMarkerImageGap = 7;

float inside_marker_width(const Document& document, const LayoutContext& context,
                          RenderItemId container) {
    const Element& e = element(document, container);
    const ElementStyle& s = e.style;
    const DocumentContainer* c = context.container();
    if (!s.list_style_image.empty() && c != nullptr && c->ops != nullptr &&
        c->ops->image_size != nullptr) {
        const ImageSize image =
            c->ops->image_size(c->self, s.list_style_image, s.list_style_image_baseurl);
        if (image.width >= kEps && image.height >= kEps)
            return clamp_length(image.width) + kMarkerImageGap;
    }
    // An image without a size (not loaded, broken) leaves the list style's
    // marker.
    if (s.list_style_type == 0) return 0;
    if (s.list_style_type >= 1 && s.list_style_type <= 3)
        return num_cvt::symbol_marker(s.font_metrics.ascent).side + 1 + font_size_px(s);
    if (s.font == 0 || c == nullptr || c->ops == nullptr || c->ops->text_width == nullptr) {
        return font_size_px(s);
    }
    // The anonymous block before an item's first block holds its marker.
    const Element& item = s.display == kListItem || !e.parent ? e : document.at(*e.parent);
    const auto found = item.attributes.find("list_index");
    const std::string_view index =
        found != item.attributes.end() ? std::string_view(found->second) : "0";
    std::string text =
        num_cvt::marker_text(s.list_style_type, static_cast<int32_t>(cstd::strtoll(index).value));
    if (text.empty()) return font_size_px(s);
    text.append(". ");
    return clamp_length(c->ops->text_width(c->self, text, s.font));
}

// The first-line room taken by the indent and an inside list marker; the
// marker's share goes to `marker`.
float first_line_indent(const Document& document, const LayoutContext& context,
                        RenderItemId container, float width, float& marker) {
    const Element& e = element(document, container);
    float indent = 0;
    const CssLength& ti = e.style->text_indent;
    if (!ti.is_predefined) {
        SizeValue v{0, SizeValue::kLength};
        render_layout::resolve_size(document, context, width, container, ti, v);
        indent = clamp_length(v.value);
        if (std::fabs(indent) < kEps) indent = 0;
    }
    // Most boxes inherit an outside position: they hold no inside marker.
    marker = e.style->list_style_position == 0 && holds_marker(document, container, true)
                 ? inside_marker_width(document, context, container)
                 : 0.0f;
    return indent + marker;
}

bool is_blank(const Document& d, const std::vector<InlineItem>& items) {
    if (items.empty()) return true;
    for (const InlineItem& it : items) {
        if (it.kind != 0) continue;
        if (!render_arena::get(d.render, it.item).collapsed) return false;
        if (is_line_break(element(d, it.item))) return false;
    }
    return true;
}

// An inline box opens or closes on the line with a margin, border or
// padding: the line is not empty even without text.
bool has_edges(const std::vector<InlineItem>& items) {
    return std::any_of(items.begin(), items.end(), [](const InlineItem& it) {
        return (it.kind == 1 || it.kind == 3) && std::fabs(it.width) >= kEps;
    });
}

// Every box collapsed or a line break, and at least one line break.
bool only_breaks(const Document& d, const std::vector<InlineItem>& items) {
    bool any_break = false;
    for (const InlineItem& it : items) {
        if (it.kind != 0) continue;
        const bool br = is_line_break(element(d, it.item));
        if (!br && !render_arena::get(d.render, it.item).collapsed) return false;
        any_break = any_break || br;
    }
    return any_break;
}

const InlineItem* last_box(const LineBox& line) {
    for (auto it = line.items.rbegin(); it != line.items.rend(); ++it) {
        if (it->kind == 0) return &*it;
    }
    return nullptr;
}

bool ends_in_forced_break(const Document& d, const LineBox& line) {
    const InlineItem* last = last_box(line);
    return last != nullptr && is_line_break(element(d, last->item));
}

// The `white-space` that rules a break between two items: that of their
// nearest common ancestor, the container's when none is found below it.
uint32_t white_space_between(const Document& d, ElementId a, ElementId b, uint32_t container_ws) {
    const std::optional<ElementId> pa = d.at(a).parent, pb = d.at(b).parent;
    if (!pa || !pb) return container_ws;
    if (*pa == *pb) return d.at(*pa).style->white_space;
    constexpr size_t kDepth = 32;  // inline nesting deeper than this counts as the container's
    ElementId chain[kDepth];
    size_t n = 0;
    for (std::optional<ElementId> at = pa; at && n < kDepth; at = d.at(*at).parent)
        chain[n++] = *at;
    size_t steps = 0;
    for (std::optional<ElementId> at = pb; at && steps < kDepth; at = d.at(*at).parent, ++steps) {
        for (size_t k = 0; k < n; ++k) {
            if (chain[k] == *at) return d.at(*at).style->white_space;
        }
    }
    return container_ws;
}

bool starts_with_closing_punctuation(const Element& e) {
    return e.kind == ElementKind::Text && !e.text.empty() &&
           std::string_view(",.;:!?%)]}").find(e.text[0]) != std::string_view::npos;
}

bool starts_with_soft_hyphen(const Element& e) {
    return e.kind == ElementKind::Text &&
           std::string_view(e.text).starts_with(text_element::kSoftHyphen);
}

// The text that ends right before text `id` on its line, through the edges
// of the inline boxes between them; none past anything else (an atomic box,
// a forced break, the end of the container).
std::string_view text_before(const Document& d, ElementId id) {
    constexpr size_t kSteps = 64;  // a text this far off counts as none
    size_t steps = 0;
    ElementId at = id;
    bool down = false;  // `at` is an inline box entered from its end
    while (++steps < kSteps) {
        const Element& e = d.at(at);
        const std::vector<ElementId>* siblings = nullptr;
        size_t index = 0;
        if (down && !e.children.empty()) {
            siblings = &e.children;
            index = e.children.size();
        } else {
            if (!e.parent) return {};
            const Element& parent = d.at(*e.parent);
            const auto it = std::find(parent.children.begin(), parent.children.end(), at);
            if (it == parent.children.end()) return {};
            if (it == parent.children.begin()) {
                // Out through the start of the inline box that holds it.
                if (parent.style->display != kInline || parent.kind == ElementKind::Break)
                    return {};
                at = *e.parent;
                down = false;
                continue;
            }
            siblings = &parent.children;
            index = static_cast<size_t>(it - parent.children.begin());
        }
        at = (*siblings)[index - 1];
        const Element& before = d.at(at);
        if (before.kind == ElementKind::Text || before.kind == ElementKind::Space)
            return before.text;
        down = false;
        if (!is_element_box(before.kind)) continue;  // comments and the like
        const ElementStyle& st = before.style;
        const bool out_of_flow =
            st.position == position_value::kAbsolute || st.position == position_value::kFixed;
        if (st.display == kNone || st.float_side != 0 || out_of_flow) continue;
        if (st.display != kInline || before.kind == ElementKind::Break) return {};
        down = true;
    }
    return {};
}

// Whether the line may break between box `a` and box `b` that follows it
// (forced breaks aside): not where white space does not wrap (at a space
// the space's own `white-space` rules, elsewhere that of the two boxes'
// nearest common ancestor), not before a preserved space unless it follows
// another one under break-spaces, always after a space or an atomic box,
// not before closing punctuation or a soft hyphen that starts a text, and
// between two words only where the words would have been cut had they been
// one text.
bool may_break_between(const Document& d, ElementId a, ElementId b, uint32_t container_ws) {
    if (a == b) return true;  // pieces of one word broken over lines
    const Element& ea = d.at(a);
    const Element& eb = d.at(b);
    const uint32_t rule = eb.kind == ElementKind::Space ? eb.style->white_space
                          : ea.kind == ElementKind::Space
                              ? ea.style->white_space
                              : white_space_between(d, a, b, container_ws);
    if (!wraps(rule)) return false;
    if (eb.kind == ElementKind::Space) {
        const uint32_t s = eb.style->white_space;
        if (s == ws::kBreakSpaces) return ea.kind == ElementKind::Space;
        return !preserves_spaces(s);  // preserved spaces at a line's end hang
    }
    if (ea.kind == ElementKind::Space) return true;
    // An atomic box (an image, an inline-block) may end the line whatever
    // follows it, closing punctuation too.
    if (ea.kind != ElementKind::Text && !is_line_break(ea)) return true;
    if (starts_with_closing_punctuation(eb)) return false;
    if (ea.kind == ElementKind::Text && eb.kind == ElementKind::Text) {
        // A soft hyphen stays with the letter before it: the line breaks
        // after it, where it shows a hyphen, whatever breaks letters.
        if (starts_with_soft_hyphen(eb)) return false;
        // Where break-all meets other text, the text before the boundary
        // rules: break-all breaks after its last letter, other text only
        // where its words would.
        if (ea.style->word_break == 1 || words_break_between(ea.text, eb.text)) return true;
        // A hyphen or a question mark alone in its text (between two inline
        // boxes, say) breaks after it as it would inside one text.
        return (ea.text.size() == 1 || ea.text == "\u2010") &&
               words_break_between(ea.text, eb.text, text_before(d, a));
    }
    return true;
}

// Whether the kept space `b` that the line may not break before, right
// after word `a`, goes to the next line on its own when the two pass the
// line's end: where `a` may be cut anywhere only as a last resort
// (overflow-wrap), the place between them is the word's last place to
// break, so the word stays whole when it fits alone. Break-all has places
// of its own between the letters, and cuts the word there.
bool splits_off_space(const Element& a, const Element& b) {
    return b.kind == ElementKind::Space && b.style->white_space == ws::kBreakSpaces &&
           cuts_anywhere(a) && a.style->word_break != 1;
}

// Content may pass the line's end by up to 1/64 px and still fit, as the
// browser's layout unit allows (95 px of text fits a 94.984375 px box).
constexpr float kFitSlack = 1.0f / 64;

bool breaks_after_atomic(const Document& d, const LineBox& line, const InlineItem& br,
                         uint32_t container_ws);

bool fits(const Document& d, const LineBox& line, float advance, const InlineItem& item,
          uint32_t container_ws) {
    const Element& e = element(d, item.item);
    if (!is_inline_display(e.style->display)) return false;
    if (item.kind != 0) {
        // A box that opens after a forced break opens on the next line.
        const InlineItem* last = item.kind == 1 ? last_box(line) : nullptr;
        return last == nullptr || !is_line_break(element(d, last->item));
    }
    const bool br = is_line_break(e);
    const InlineItem* last = last_box(line);
    if (last == nullptr) return true;
    if (is_line_break(element(d, last->item))) return false;
    if (br) return !breaks_after_atomic(d, line, item, container_ws);
    // White space that collapses stays behind the last word: the line's end
    // drops it, so it never opens a line of its own.
    if (collapses(e)) return true;
    const RenderItem& r = render_arena::get(d.render, item.item);
    bool wbr = false;
    for (auto it = line.items.rbegin(); it != line.items.rend() && it->kind != 0; ++it) {
        wbr = wbr || is_wbr(element(d, it->item));
    }
    if (!wbr && !may_break_between(d, render_arena::get(d.render, last->item).element, r.element,
                                   container_ws)) {
        return true;
    }
    return !exceeds(line.left + line.width + advance + r.margin_box_width(),
                    line.right + kFitSlack);
}

void add_item(Document& d, LineBox& line, InlineItem item) {
    RenderItem& r = item_of(d, item.item);
    r.collapsed = false;
    if (item.kind == 0) {
        const Element& e = element(d, item.item);
        if (collapses(e)) {
            bool drop = is_blank(d, line.items);
            if (const InlineItem* last = last_box(line); !drop && last != nullptr) {
                const Element& le = element(d, last->item);
                if (le.kind == ElementKind::Break) drop = true;
                if (le.kind == ElementKind::Space &&
                    !(preserves_spaces(le.style->white_space) && le.text != "\n")) {
                    drop = true;
                }
            }
            if (drop) {
                // A dropped space has no place on the line; it keeps none from an
                // earlier layout either.
                r.collapsed = true;
                r.pos = {};
                return;
            }
        }
        r.pos = {line.left + line.width + left_edges(r), line.top + top_edges(r)};
        line.width += r.margin_box_width();
    } else if (item.kind == 1) {
        item.x = line.left + line.width + item.width;
        item.y = line.top;
        line.width += item.width;
    } else {
        item.x = line.left + line.width;
        item.y = line.top;
        if (item.kind == 3) line.width += item.width;
    }
    const float h = item.kind == 0 ? r.margin_box_height() : item.height;
    line.height = std::max(line.height, h);
    line.items.push_back(item);
}

// The baseline of a box item, from its margin-box top.
float item_baseline(const Document& d, const InlineItem& it) {
    const RenderItem& r = render_arena::get(d.render, it.item);
    const Element& e = element(d, it.item);
    if (r.box_kind == BoxKind::Text || r.box_kind == BoxKind::Inline) {
        return r.margin.top + r.border.top + r.padding.top + e.style->font_metrics.height -
               e.style->font_metrics.descent;
    }
    // Flex, grid and table containers align by their first baseline.
    const uint32_t display = e.style->display;
    if (display == kInlineFlex || display == kInlineGrid || display == kInlineTable) {
        return render_tree::first_baseline(d, it.item);
    }
    return render_tree::inline_block_baseline(d, it.item);
}

// Moves a box item and the pieces of a broken word with it.
void move_item(Document& d, const InlineItem& it, float dx, float dy) {
    RenderItem& r = item_of(d, it.item);
    r.pos.x += dx;
    r.pos.y += dy;
}

namespace valign {
inline constexpr uint32_t kBaseline = 0, kSub = 1, kSuper = 2, kTop = 3, kTextTop = 4, kMiddle = 5,
                          kBottom = 6, kTextBottom = 7, kLength = kVerticalAlignLength;
}

// The baseline of a box aligned `va` inside a box whose baseline lies
// `shift` below the line's and whose font is `outer`; `raise` is the
// length of a length or percentage alignment. Text-top and text-bottom
// boxes are placed by `inline_box_shift`.
float baseline_shift(float shift, const FontMetrics& outer, const FontMetrics& own, uint32_t va,
                     float raise) {
    switch (va) {
        case valign::kLength:
            return shift - raise;
        case valign::kSub:
            return shift + outer.sub_shift;
        case valign::kSuper:
            return shift - outer.super_shift;
        case valign::kMiddle:
            return shift - outer.x_height * 0.5f + (own.height - 2 * own.descent) * 0.5f;
        case valign::kBaseline:
        default:
            return shift;
    }
}

// Inline-blocks and their kin, replaced boxes and block-level boxes in the
// line sit on the line with their margin box; text, line breaks and inline
// boxes with their font.
bool is_atomic_box(const Document& d, RenderItemId id) {
    const uint32_t display = element(d, id).style->display;
    return (display != kInline && display != kInlineText) ||
           render_arena::get(d.render, id).box_kind == BoxKind::Replaced;
}

// The margin-box top of an atomic box aligned `va` against the baseline
// of the inline box it sits in (`shift` below the line's, font `m`); top-
// and bottom-aligned boxes are placed against the line instead.
float atomic_box_top(const Document& d, const InlineItem& it, float shift, const FontMetrics& m,
                     uint32_t va) {
    const float h = render_arena::get(d.render, it.item).margin_box_height();
    switch (va) {
        case valign::kTextTop:
            return shift - m.ascent;
        case valign::kMiddle:
            return shift - m.x_height * 0.5f - h * 0.5f;
        case valign::kTextBottom:
            return shift + m.descent - h;
        case valign::kTop:
        case valign::kBottom:
            return 0;
        default:
            return baseline_shift(shift, m, m, va, element(d, it.item).style->vertical_align_px) -
                   item_baseline(d, it);
    }
}

// The line-height area of text `fh` high whose top lies at `rel`, for a
// line height of `line_height`: its top and bottom.
struct Extent {
    float top = 0, bottom = 0;
};

Extent text_area(float rel, float fh, float line_height) {
    const float leading = line_height - fh;
    const float half = std::floor(leading * 0.5f);
    return {rel - half, rel + fh + leading - half};
}

float inline_box_shift(const Document& d, const LineBox& line, size_t start, float shift,
                       const FontMetrics& outer);

// The aligned subtree of the inline box that starts at item `start`, against
// the box's own baseline: its line-height area with that of the text and the
// boxes inside it, except those aligned to the line's top or bottom.
// The line-height area of an inline box of style `s` whose baseline lies
// at `baseline`.
Extent box_area(const ElementStyle& s, float baseline) {
    const FontMetrics& own = s.font_metrics;
    const float leading = s.line_height_px - own.height;
    const float half = std::floor(leading * 0.5f);
    return {baseline - (own.height - own.descent) - half, baseline + own.descent + leading - half};
}

Extent aligned_subtree(const Document& d, const LineBox& line, size_t start) {
    const ElementStyle& s = *element(d, line.items[start].item).style;
    const FontMetrics& own = s.font_metrics;
    Extent out = box_area(s, 0);
    struct Open {
        float shift = 0;
        FontMetrics m;
    };
    std::vector<Open> open{{0, own}};
    size_t skipped = 0;  // depth inside a box aligned to the line's top or bottom
    for (size_t k = start + 1; k < line.items.size() && !open.empty(); ++k) {
        const InlineItem& it = line.items[k];
        if (it.kind == 3) {
            if (skipped > 0)
                --skipped;
            else
                open.pop_back();
            continue;
        }
        if (skipped > 0) {
            if (it.kind != 0) ++skipped;
            continue;
        }
        const ElementStyle& es = *element(d, it.item).style;
        const uint32_t va = es.vertical_align;
        if (it.kind != 0) {
            if (va == valign::kTop || va == valign::kBottom) {
                skipped = 1;
                continue;
            }
            open.push_back(
                {inline_box_shift(d, line, k, open.back().shift, open.back().m), es.font_metrics});
            // The box's own line-height area counts, whatever it holds on
            // this line (a box whose text all stands in boxes inside it).
            const Extent area = box_area(es, open.back().shift);
            out.top = std::min(out.top, area.top);
            out.bottom = std::max(out.bottom, area.bottom);
            continue;
        }
        const RenderItem& r = render_arena::get(d.render, it.item);
        if (r.collapsed) continue;
        Extent e;
        if (is_atomic_box(d, it.item)) {
            if (va == valign::kTop || va == valign::kBottom) continue;
            e.top = atomic_box_top(d, it, open.back().shift, open.back().m, va);
            e.bottom = e.top + r.margin_box_height();
        } else {
            e = text_area(open.back().shift - item_baseline(d, it),
                          std::max(r.margin_box_height(), es.font_metrics.height),
                          es.line_height_px);
        }
        out.top = std::min(out.top, e.top);
        out.bottom = std::max(out.bottom, e.bottom);
    }
    return out;
}

// The baseline of the inline box that starts at item `start`, inside a box
// whose baseline lies `shift` below the line's and whose font is `outer`.
// Text-top and text-bottom put the top or the bottom of the box's aligned
// subtree on the parent's text top or bottom, middle its middle on the
// parent's.
float inline_box_shift(const Document& d, const LineBox& line, size_t start, float shift,
                       const FontMetrics& outer) {
    const ElementStyle& s = *element(d, line.items[start].item).style;
    const uint32_t va = s.vertical_align;
    if (va == valign::kTextTop)
        return shift - (outer.height - outer.descent) - aligned_subtree(d, line, start).top;
    if (va == valign::kTextBottom)
        return shift + outer.descent - aligned_subtree(d, line, start).bottom;
    if (va == valign::kMiddle) {
        // The middle of the aligned subtree (the box's own line-height area,
        // whose leading may not split evenly, with what it holds) meets the
        // parent's middle.
        const Extent area = aligned_subtree(d, line, start);
        return shift - outer.x_height * 0.5f - (area.top + area.bottom) * 0.5f;
    }
    return baseline_shift(shift, outer, s.font_metrics, va, s.vertical_align_px);
}

using render_layout::inline_ancestors_offset;

// An item's left margin edge and its advance on the line.
float item_left(const Document& d, const InlineItem& it) {
    if (it.kind == 2 || it.kind == 3) return it.x;
    if (it.kind == 1) return it.x - it.width;
    const RenderItem& r = render_arena::get(d.render, it.item);
    return r.pos.x - left_edges(r);
}
float item_advance(const Document& d, const InlineItem& it) {
    if (it.kind == 0) return render_arena::get(d.render, it.item).margin_box_width();
    return it.kind == 2 ? 0.0f : it.width;
}
// The right edge of an item on its line.
float item_right(const Document& d, const InlineItem& it) {
    if (it.kind == 1 || it.kind == 2) return it.x;
    if (it.kind == 3) return it.x + it.width;
    return item_left(d, it) + render_arena::get(d.render, it.item).margin_box_width();
}

// Whether forced break `br` goes to a line of its own, the line before it
// ending right after an atomic box: the line may break after one whatever
// follows, and does where the edges of the inline boxes that come after it
// (and spaces among them) pass the line's end and a box starts among them:
// the ends of the boxes around the atomic box close with it. The starts of
// the boxes that hold the break go with it; boxes that close before it stay.
[[gnu::noinline, gnu::cold]] bool breaks_after_atomic(const Document& d, const LineBox& line,
                                                      const InlineItem& br, uint32_t container_ws) {
    bool edges = false, starts = false;
    for (size_t k = line.items.size(); k-- > 0;) {
        const InlineItem& it = line.items[k];
        if (it.kind == 1 || it.kind == 3) {
            if (!edges && !exceeds(item_right(d, it), line.right + kFitSlack)) return false;
            edges = true;
            starts = starts || it.kind == 1;
            continue;
        }
        if (it.kind != 0) return false;
        if (collapses(element(d, it.item))) continue;
        if (!starts || !is_atomic_box(d, it.item)) return false;
        return wraps(white_space_between(d, render_arena::get(d.render, it.item).element,
                                         render_arena::get(d.render, br.item).element,
                                         container_ws));
    }
    return false;
}

void move_x(Document& d, InlineItem& it, float dx) {
    if (it.kind == 0)
        item_of(d, it.item).pos.x += dx;
    else
        it.x += dx;
}

// -1 left-to-right text, 1 right-to-left text, 0 anything else.
int32_t item_direction(const Document& d, const InlineItem& it) {
    if (it.kind != 0) return 0;
    const Element& e = element(d, it.item);
    if (e.kind != ElementKind::Text && e.kind != ElementKind::Space) return 0;
    const RenderItem& r = render_arena::get(d.render, it.item);
    if (r.fragments && r.fragments->use_override_text)
        return text_direction(r.fragments->override_text);
    return text_direction(e.text);
}

// The visual order of a line. Its texts go by their direction: on a
// right-to-left line the line is mirrored and its left-to-right runs turned
// back, on a left-to-right line the runs of right-to-left text reversed.
// Each inline box then takes its edges beside what it holds: its start
// edges on its left when it runs left to right and on its right when it
// runs right to left, its end edges on the other side. False when the line
// keeps its order.
bool reorder(Document& d, LineBox& line) {
    bool needed = line.rtl;
    for (size_t k = 0; k < line.items.size() && !needed; ++k) {
        const InlineItem& it = line.items[k];
        needed = it.kind == 0
                     ? item_direction(d, it) == 1
                     : it.kind != 2 && std::fabs(it.width) >= kEps && right_to_left(d, it.item);
    }
    if (!needed || line.items.empty()) return false;
    constexpr size_t kNone = std::numeric_limits<size_t>::max();
    // The boxes on the line, with the items that give their left and right
    // edges and the first and last place in visual order that they hold.
    struct Box {
        size_t left = kNone, right = kNone;
        size_t first = kNone, last = kNone;
        bool holds = false;
    };
    // What is set in visual order: an item that is not a box's edge, or an
    // empty place for a box that holds nothing on the line.
    struct Token {
        size_t item = kNone;  // none for an empty place
        int32_t level = 0;
        int32_t dir = 0;
        float gap = 0;                // room that justification left behind it
        size_t chain = 0, depth = 0;  // its boxes, outermost first, in `chains`
    };
    std::vector<Box> boxes;
    std::vector<size_t> open, chains;
    std::vector<Token> tokens;
    const auto add_token = [&](size_t item, int32_t dir) {
        tokens.push_back({item, 0, dir, 0, chains.size(), open.size()});
        chains.insert(chains.end(), open.begin(), open.end());
        for (const size_t b : open) boxes[b].holds = true;
    };
    float first_left = 0, last_right = 0, lead = 0;
    bool any = false;
    size_t previous = kNone;  // the last item placed, for the gap behind it
    for (size_t k = 0; k < line.items.size(); ++k) {
        const InlineItem& it = line.items[k];
        if (it.kind == 0 && render_arena::get(d.render, it.item).collapsed) continue;
        const float l = item_left(d, it);
        if (!any) first_left = l;
        if (previous != kNone) {
            const float gap =
                l - (item_left(d, line.items[previous]) + item_advance(d, line.items[previous]));
            (tokens.empty() ? lead : tokens.back().gap) += gap;
        }
        any = true;
        previous = k;
        last_right = l + item_advance(d, it);
        if (it.kind == 0) {
            add_token(k, item_direction(d, it));
        } else if (it.kind == 1 || it.kind == 2) {
            Box b;
            (right_to_left(d, it.item) ? b.right : b.left) = k;
            boxes.push_back(b);
            open.push_back(boxes.size() - 1);
        } else {
            for (size_t j = open.size(); j-- > 0;) {
                Box& b = boxes[open[j]];
                const size_t marker = b.left != kNone ? b.left : b.right;
                if (line.items[marker].item != it.item) continue;
                (right_to_left(d, it.item) ? b.left : b.right) = k;
                if (!b.holds) add_token(kNone, 0);
                open.erase(open.begin() + static_cast<ptrdiff_t>(j));
                break;
            }
        }
    }
    while (!open.empty()) {
        if (!boxes[open.back()].holds) add_token(kNone, 0);
        open.pop_back();
    }
    // Levels: right-to-left text odd, left-to-right text even; what has no
    // direction of its own takes that of the texts on both sides when they
    // agree, else the line's.
    const int32_t base = line.rtl ? 1 : -1;
    for (size_t t = 0; t < tokens.size(); ++t) {
        int32_t dir = tokens[t].dir;
        if (dir == 0) {
            int32_t before = base, after = base;
            for (size_t j = t; j-- > 0;) {
                if (tokens[j].dir != 0) {
                    before = tokens[j].dir;
                    break;
                }
            }
            for (size_t j = t + 1; j < tokens.size(); ++j) {
                if (tokens[j].dir != 0) {
                    after = tokens[j].dir;
                    break;
                }
            }
            dir = before == after ? before : base;
        }
        tokens[t].level = dir == 1 ? 1 : line.rtl ? 2 : 0;
    }
    // A preserved tab ends a segment of the paragraph: it and the white
    // space just before it take the line's own level, so the texts between
    // tabs are ordered each on its own from the line's start.
    const auto element_at = [&](size_t t) -> const Element* {
        const size_t k = tokens[t].item;
        return k != kNone && line.items[k].kind == 0 ? &element(d, line.items[k].item) : nullptr;
    };
    for (size_t t = 0; t < tokens.size(); ++t) {
        const Element* e = element_at(t);
        if (e == nullptr || !is_preserved_tab(*e)) continue;
        for (size_t j = t + 1; j-- > 0;) {
            const Element* s = element_at(j);
            if (s == nullptr || s->kind != ElementKind::Space) break;
            tokens[j].level = line.rtl ? 1 : 0;
        }
    }
    std::vector<size_t> order(tokens.size());
    for (size_t t = 0; t < order.size(); ++t) order[t] = t;
    for (int32_t level = line.rtl ? 2 : 1; level >= 1; --level) {
        for (size_t i = 0; i < order.size();) {
            if (tokens[order[i]].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < order.size() && tokens[order[j]].level >= level) ++j;
            std::reverse(order.begin() + static_cast<ptrdiff_t>(i),
                         order.begin() + static_cast<ptrdiff_t>(j));
            i = j;
        }
    }
    for (size_t pos = 0; pos < order.size(); ++pos) {
        const Token& t = tokens[order[pos]];
        for (size_t j = 0; j < t.depth; ++j) {
            Box& b = boxes[chains[t.chain + j]];
            if (b.first == kNone) b.first = pos;
            b.last = pos;
        }
    }
    // The items laid from the line's visual start, the edges of each box
    // where it first opens and where it last closes.
    // A right-to-left line's indent goes at its right, its start.
    float pen = (line.rtl ? line.left - line.indent + line.right - last_right : first_left) + lead;
    const auto place_edge = [&](size_t k) {
        if (k == kNone) return;
        InlineItem& it = line.items[k];
        it.x = it.kind == 1 ? pen + it.width : pen;
        if (it.kind != 2) pen += it.width;
    };
    const Token* prev = nullptr;
    const auto common = [&](const Token& a, const Token& b) {
        size_t n = 0;
        while (n < a.depth && n < b.depth && chains[a.chain + n] == chains[b.chain + n]) ++n;
        return n;
    };
    const auto close_to = [&](size_t keep, size_t pos) {
        for (size_t j = prev->depth; j-- > keep;) {
            const Box& b = boxes[chains[prev->chain + j]];
            if (b.last == pos) place_edge(b.right);
        }
    };
    for (size_t pos = 0; pos < order.size(); ++pos) {
        const Token& t = tokens[order[pos]];
        const size_t shared = prev != nullptr ? common(*prev, t) : 0;
        if (prev != nullptr) close_to(shared, pos - 1);
        for (size_t j = shared; j < t.depth; ++j) {
            const Box& b = boxes[chains[t.chain + j]];
            if (b.first == pos) place_edge(b.left);
        }
        const bool reversed = t.level % 2 == 1;
        if (reversed) pen += t.gap;
        if (t.item != kNone) {
            InlineItem& it = line.items[t.item];
            move_x(d, it, pen - item_left(d, it));
            pen += item_advance(d, it);
        }
        if (!reversed) pen += t.gap;
        prev = &t;
    }
    if (prev != nullptr) close_to(0, order.size() - 1);
    return true;
}

// The width of the hyphen shown where a line breaks at a soft hyphen. It
// stands for the break rather than for a letter of the text, so it takes
// no letter spacing.
float shown_hyphen_width(const DocumentContainer* c, const ElementStyle& s) {
    if (c == nullptr || c->ops == nullptr || c->ops->text_width == nullptr) return 0;
    const float spacing = s.letter_spacing.is_predefined ? 0.0f : s.letter_spacing.value;
    return clamp_length(c->ops->text_width(c->self, "-", s.font) - spacing);
}

// A line that breaks at the soft hyphen ending its last word shows a
// hyphen there: the word widens by it and what follows on the line moves.
// The width of the hyphen that text `e` shows when a line breaks after
// it: a text that ends in a soft hyphen; 0 for any other.
float soft_hyphen_width(const DocumentContainer* c, const Element& e) {
    // A text with a soft hyphen measures a text without it.
    if (e.kind != ElementKind::Text || !e.text_measure.use_display_text) return 0;
    const std::string_view text = std::string_view(e.text).substr(0, e.text.find('\0'));
    if (!text.ends_with(text_element::kSoftHyphen)) return 0;
    return shown_hyphen_width(c, *e.style);
}

void show_hyphen(Document& d, const DocumentContainer* c, LineBox& line) {
    size_t k = line.items.size();
    while (k > 0 && line.items[k - 1].kind != 0) --k;
    if (k == 0) return;
    InlineItem& it = line.items[k - 1];
    RenderItem& r = item_of(d, it.item);
    const Element& e = element(d, it.item);
    if (e.kind != ElementKind::Text || r.box_kind != BoxKind::Text ||
        (r.fragments && r.fragments->use_override_text)) {
        return;
    }
    const std::string_view text = std::string_view(e.text).substr(0, e.text.find('\0'));
    if (!text.ends_with(text_element::kSoftHyphen)) return;
    const float w = soft_hyphen_width(c, e);
    if (!r.fragments) r.fragments.emplace();
    r.fragments->hyphen = true;
    r.size.width += w;
    it.min_width += w;
    line.width += w;
    for (size_t j = k; j < line.items.size(); ++j) line.items[j].x += w;
}

// The end of inline box `box`'s fragment on a line in the line's own order,
// from `x0` (its margin box's start) to `x1` (where its content ends): its
// border box is never narrower than nothing, the margins the fragment holds
// (the start one when the box starts on the line, the end one when it ends
// there) outside it.
[[gnu::noinline]] float least_fragment_end(const Document& d, RenderItemId box, float x0, float x1,
                                           bool starts, bool ends) {
    const RenderItem& r = render_arena::get(d.render, box);
    const bool rtl = right_to_left(d, box);
    const float margins = (starts ? (rtl ? r.margin.right : r.margin.left) : 0.0f) +
                          (ends ? (rtl ? r.margin.left : r.margin.right) : 0.0f);
    return std::max(x1, x0 + margins);
}

// The white-space texts of a justified line that take a share of its room:
// not those that hang at its end (`hanging` of them), nor a last one that
// does not hang: widened, it would leave a gap before the line's end.
[[gnu::noinline]] size_t justified_spaces(const Document& d, const LineBox& line, size_t hanging) {
    size_t spaces = 0;
    for (const InlineItem& it : line.items) {
        if (it.kind == 0 && element(d, it.item).kind == ElementKind::Space) ++spaces;
    }
    size_t ending = std::max<size_t>(hanging, 1);
    for (auto it = line.items.rbegin(); it != line.items.rend() && ending > 0; ++it) {
        if (it->kind != 0) continue;
        if (element(d, it->item).kind != ElementKind::Space) break;
        --spaces;
        --ending;
    }
    return spaces;
}

float inline_edge_percentages(const Document& d, const InlineItem& i);

// `percent_edges`: an inline box with percentages of its edges may stand
// on the line; the narrowest width takes them as 0.
std::vector<InlineItem> finish(Document& d, const DocumentContainer* c, LineBox& line, bool is_last,
                               float base_width, float base_height, bool percent_edges) {
    std::vector<InlineItem> carry;
    // 1. Trailing items.
    bool forced_break = false;
    // The break may be followed by markers: the starts of boxes carried on
    // and the ends of boxes it closes.
    if (!is_last && !is_blank(d, line.items)) forced_break = ends_in_forced_break(d, line);
    // A box that starts before the line's forced break holds it: it stays.
    bool past_break = false;
    bool trimmed = false;
    // A box that opens and closes after the last content holds nothing that
    // could go to the next line: the line breaks after its end, so it stays,
    // unless a box carried on holds it. What follows a carried start lies
    // inside that box and goes with it.
    const auto closes_after = [&](size_t k) {
        for (size_t j = k + 1; j < line.items.size(); ++j) {
            if (line.items[j].kind == 3 && line.items[j].item == line.items[k].item) return true;
        }
        return false;
    };
    for (size_t k = line.items.size(); k-- > 0;) {
        const InlineItem& it = line.items[k];
        if (it.kind != 0) {
            // A box that opens before the spaces the line ends with, and
            // fits on it, holds them: the line broke after them, inside it,
            // so it stays (its line-height counts on the line).
            // So does one opened after content that passes the line's end
            // by itself (a word wider than the line): no break comes
            // before the box.
            const auto content_passes_end = [&] {
                // After an atomic inline a break comes before the box: only
                // a word runs into it unbroken.
                for (size_t j = k; j-- > 0;) {
                    if (line.items[j].kind != 0) continue;
                    if (element(d, line.items[j].item).kind != ElementKind::Text) return false;
                    break;
                }
                float before = line.width;
                for (size_t j = k; j < line.items.size(); ++j) before -= line.items[j].width;
                return exceeds(line.left + before, line.right + kFitSlack);
            };
            const bool holds_spaces =
                trimmed &&
                (!exceeds(line.left + line.width, line.right + kFitSlack) || content_passes_end());
            if (is_last || it.kind != 1 || past_break || holds_spaces || closes_after(k)) continue;
            for (size_t j = k; j < line.items.size(); ++j) line.width -= line.items[j].width;
            carry.insert(carry.begin(), line.items.begin() + static_cast<ptrdiff_t>(k),
                         line.items.end());
            line.items.erase(line.items.begin() + static_cast<ptrdiff_t>(k), line.items.end());
            continue;
        }
        const Element& e = element(d, it.item);
        const bool collapsible_space = collapses(e);
        if (!(collapsible_space || is_line_break(e))) break;
        // The last line keeps the break that ends it (a line of its own
        // holds its height), but not the spaces before it.
        if (is_last && !collapsible_space) continue;
        past_break = past_break || is_line_break(e);
        trimmed = true;
        RenderItem& r = item_of(d, it.item);
        const float w = r.collapsed ? 0.0f : r.margin_box_width();
        r.collapsed = true;
        line.width -= w;
        for (size_t j = k + 1; j < line.items.size(); ++j) {
            if (line.items[j].kind == 0)
                move_item(d, line.items[j], -w, 0);
            else
                line.items[j].x -= w;
        }
        line.items.erase(line.items.begin() + static_cast<ptrdiff_t>(k));
    }
    // A line that wraps right after a word's soft hyphen.
    if (!is_last && !forced_break && !trimmed) show_hyphen(d, c, line);
    // Carried start markers go after the continuations of boxes still open.
    std::vector<InlineItem> open;
    for (const InlineItem& it : line.items) {
        if (it.kind == 1 || it.kind == 2) open.push_back(it);
        if (it.kind == 3) {
            for (size_t k = open.size(); k-- > 0;) {
                if (open[k].item == it.item) {
                    open.erase(open.begin() + static_cast<ptrdiff_t>(k));
                    break;
                }
            }
        }
    }
    std::vector<InlineItem> out;
    for (const InlineItem& o : open) {
        InlineItem c;
        c.kind = 2;
        c.item = o.item;
        c.height = element(d, o.item).style->font_metrics.height;
        out.push_back(c);
    }
    // 2. Blank lines. One that a forced break ends inside an inline box, or
    // where an inline box opens or closes with an edge, is still a line of
    // that box: it is set on its strut below, and the box gets a rectangle.
    bool strut_only = false;
    if (is_blank(d, line.items) || (is_last && only_breaks(d, line.items))) {
        const bool inside_box =
            std::any_of(line.items.begin(), line.items.end(),
                        [](const InlineItem& it) { return it.kind == 1 || it.kind == 2; });
        const bool ends_in_break = forced_break || (is_last && only_breaks(d, line.items));
        if (!((ends_in_break && inside_box) || has_edges(line.items) || line.marker_image > 0)) {
            line.height = line.line_height;
            line.baseline = line.metrics.descent;
            // An empty box here has no rectangle on a line: it stays an empty
            // box where it opened, moved by its relative offsets.
            // A box inside another of the line stands relative to that one.
            const auto at = [&](const InlineItem& it) {
                const Point moved = inline_ancestors_offset(
                    d, render_arena::get(d.render, it.item).element, base_width, base_height);
                return Point{it.x + moved.x, it.y + moved.y};
            };
            for (const InlineItem& it : line.items) {
                if (it.kind != 1) continue;
                RenderItem& r = item_of(d, it.item);
                r.pos = at(it);
                for (const InlineItem& outer : line.items) {
                    if (outer.kind != 1 || !r.parent || outer.item != *r.parent) continue;
                    const Point o = at(outer);
                    r.pos.x -= o.x;
                    r.pos.y -= o.y;
                }
            }
            out.insert(out.end(), carry.begin(), carry.end());
            return out;
        }
        strut_only = true;
    }
    // 3. Horizontal offset. Preserved spaces that end a line the text wraps
    // from hang: alignment and justification leave them out.
    float hanging = 0;
    size_t hanging_spaces = 0;
    if (!is_last && !forced_break) {
        for (auto it = line.items.rbegin(); it != line.items.rend(); ++it) {
            if (it->kind != 0) continue;
            const Element& e = element(d, it->item);
            if (e.kind != ElementKind::Space || e.style->white_space != ws::kPreWrap) break;
            hanging += render_arena::get(d.render, it->item).margin_box_width();
            ++hanging_spaces;
        }
    }
    const float available = line.right - line.left;
    float extra = available - (line.width - hanging);
    if (!exceeds(extra, 0)) extra = 0;
    float offset = 0;
    bool justify = false;
    bool right_aligned = false;
    switch (line.text_align) {
        case align::kLeft:
            right_aligned = line.rtl;
            offset = line.rtl ? extra : 0;
            break;
        case align::kRight:
            right_aligned = !line.rtl;
            offset = line.rtl ? 0 : extra;
            break;
        case align::kCenter:
            offset = extra * 0.5f;
            break;
        case align::kEnd:
            right_aligned = true;
            offset = extra;
            break;
        case align::kJustify:
            justify = !is_last && !forced_break && extra >= kEps;
            break;
        default:
            break;
    }
    // Justification widens the spaces between words: each white-space text
    // on the line takes an equal share, and what follows it moves along.
    size_t spaces = 0;
    if (justify) spaces = justified_spaces(d, line, hanging_spaces);
    if (spaces == 0) justify = false;
    const float gap = justify ? extra / static_cast<float>(spaces) : 0;
    size_t spaces_before = 0;
    // 4. Horizontal pass. Boxes the line may not break between count as one
    // in the narrowest width, with the edges of inline boxes between them;
    // where it may break, the end edges of boxes stay with the run before
    // and the start edges go with the run after.
    line.content_width = 0;
    line.max_min_width = line.first_run_width = 0;
    float unbroken = 0, opening = 0, closing = 0;
    bool wbr_since_box = false, first_run = true;
    const InlineItem* previous_box = nullptr;
    const auto end_run = [&] {
        if (previous_box == nullptr) return;
        // A text cut after any letter keeps the end edges with its last
        // letter alone.
        const float w = previous_box->anywhere
                            ? std::max(unbroken, previous_box->min_width + closing)
                            : unbroken + closing;
        if (first_run)
            line.first_run_width = w;
        else
            line.max_min_width = std::max(line.max_min_width, w);
        first_run = false;
    };
    for (size_t k = 0; k < line.items.size(); ++k) {
        InlineItem& it = line.items[k];
        if (it.kind == 0) {
            const RenderItem& r = render_arena::get(d.render, it.item);
            line.content_width += it.breakable ? r.margin_box_width() : it.min_width;
            bool joined =
                previous_box != nullptr && !wbr_since_box &&
                !may_break_between(d, render_arena::get(d.render, previous_box->item).element,
                                   r.element, line.white_space);
            // A text the line may cut after any letter may part from the
            // text joined to it there too, the edges between going with the
            // letter they stand beside.
            const bool parted = joined && previous_box->anywhere;
            if (parted) joined = false;
            if (joined) {
                unbroken += closing + opening + it.min_width;
            } else {
                end_run();
                unbroken = opening + it.min_width;
            }
            previous_box = &it;
            opening = closing = 0;
            wbr_since_box = false;
        } else if (it.kind != 2) {
            line.content_width += it.width;
            float edge = it.width;
            if (percent_edges && (it.kind == 1 || it.kind == 3)) [[unlikely]]
                edge -= inline_edge_percentages(d, it);
            line.max_min_width = std::max(line.max_min_width, edge);
            (it.kind == 1 ? opening : closing) += edge;
            wbr_since_box = wbr_since_box || is_wbr(element(d, it.item));
        }
        const float dx = gap * static_cast<float>(std::min(spaces_before, spaces)) + offset;
        if (it.kind == 0)
            move_item(d, it, dx, 0);
        else
            it.x += dx;
        if (justify && it.kind == 0 && element(d, it.item).kind == ElementKind::Space)
            ++spaces_before;
    }
    end_run();
    // The last item ends exactly on the right edge of a line that fits; one
    // that overflows keeps its items where they are.
    if ((right_aligned || justify) && !line.items.empty() && hanging_spaces == 0 && extra > 0) {
        InlineItem& it = line.items.back();
        if (it.kind == 0) {
            const RenderItem& r = render_arena::get(d.render, it.item);
            const float right_edge = r.pos.x - left_edges(r) + r.margin_box_width();
            move_item(d, it, line.right - right_edge, 0);
        } else {
            const float right_edge = it.kind == 3 ? it.x + it.width : it.x;
            it.x += line.right - right_edge;
        }
    }
    // 9. Visual order: runs of the other direction's text reversed in place
    // (on a right-to-left line the whole line is mirrored first). Done before
    // the vertical pass, so relative offsets and the boxes' rectangles follow
    // the items to where they are drawn.
    const bool reordered = reorder(d, line);
    // 5. Vertical pass: every item against the baseline of the inline box it
    // sits in; top- and bottom-aligned items and boxes are set aside and
    // placed against the line once its height is known.
    struct Frame {
        FontMetrics m;
        float shift = 0;
        int32_t group = -1;  // the top- or bottom-aligned box the frame lies in
        RenderItemId box;
    };
    struct Group {
        uint32_t align = 0;
        float box_top = 0, box_bottom = 0;
    };
    enum Place : uint8_t { kOnBaseline, kAtTop, kAtBottom, kInGroup };
    struct Placed {
        float rel =
            0;  // margin-box top (markers: their box's baseline) against the frame's baseline
        int32_t group = -1;
        Place place = kOnBaseline;
    };
    std::vector<Placed> placed(line.items.size());
    std::vector<Group> groups;
    std::vector<Frame> stack;
    Frame current{line.metrics, 0, -1, {}};
    // Text with its leading and atomic boxes; the strut joins them later.
    float lead_top = std::numeric_limits<float>::max(),
          lead_bottom = std::numeric_limits<float>::lowest();
    float plain_top = 0, plain_bottom = 0;  // text without leading, atomic boxes
    float atomic_top = 0, atomic_bottom = 0;
    bool any_plain = false, has_text = false, has_box = false, has_atomic = false;
    float top_height = 0, bottom_height = 0;
    bool has_bottom = false;
    bool any_line_height = !line.line_height_normal;
    float max_line_height = line.line_height_normal ? 0.0f : line.line_height;
    const auto note_line_height = [&](const ElementStyle& s) {
        if (s.line_height.is_predefined) return;
        max_line_height =
            any_line_height ? std::max(max_line_height, s.line_height_px) : s.line_height_px;
        any_line_height = true;
    };
    const auto in_group = [&](int32_t g, float top, float bottom) {
        groups[static_cast<size_t>(g)].box_top =
            std::min(groups[static_cast<size_t>(g)].box_top, top);
        groups[static_cast<size_t>(g)].box_bottom =
            std::max(groups[static_cast<size_t>(g)].box_bottom, bottom);
    };
    for (size_t k = 0; k < line.items.size(); ++k) {
        const InlineItem& it = line.items[k];
        const Element& e = element(d, it.item);
        note_line_height(e.style);
        if (it.kind == 3) {
            if (!stack.empty()) {
                current = stack.back();
                stack.pop_back();
            }
            continue;
        }
        const uint32_t va = e.style->vertical_align;
        if (it.kind == 1 || it.kind == 2) {
            const FontMetrics& own = e.style->font_metrics;
            Frame next{own, 0, current.group, it.item};
            if (va == valign::kTop || va == valign::kBottom) {
                // The group starts as the box's own line-height area.
                const Extent area =
                    text_area(-(own.height - own.descent), own.height, e.style->line_height_px);
                groups.push_back({va, area.top, area.bottom});
                next.group = static_cast<int32_t>(groups.size() - 1);
            } else {
                next.shift = inline_box_shift(d, line, k, current.shift, current.m);
                // The box's own line-height area stands on the line even
                // when it holds no text (in no-quirks documents, where each
                // inline box has its strut).
                if (d.mode == 0) {
                    const Extent area = text_area(next.shift - (own.height - own.descent),
                                                  own.height, e.style->line_height_px);
                    if (next.group >= 0) {
                        in_group(next.group, area.top, area.bottom);
                    } else {
                        lead_top = std::min(lead_top, area.top);
                        lead_bottom = std::max(lead_bottom, area.bottom);
                    }
                }
            }
            placed[k] = {next.shift, next.group, next.group >= 0 ? kInGroup : kOnBaseline};
            stack.push_back(current);
            current = next;
            continue;
        }
        const RenderItem& r = render_arena::get(d.render, it.item);
        if (r.collapsed) continue;
        has_box = true;
        const float h = r.margin_box_height();
        if (is_atomic_box(d, it.item)) {
            const float rel = atomic_box_top(d, it, current.shift, current.m, va);
            if (va == valign::kTop || va == valign::kBottom) {
                placed[k] = {0, current.group, va == valign::kTop ? kAtTop : kAtBottom};
                if (va == valign::kTop)
                    top_height = std::max(top_height, h);
                else {
                    bottom_height = std::max(bottom_height, h);
                    has_bottom = true;
                }
                continue;
            }
            placed[k] = {rel, current.group, current.group >= 0 ? kInGroup : kOnBaseline};
            if (current.group >= 0) {
                in_group(current.group, rel, rel + h);
                continue;
            }
            has_atomic = true;
            atomic_top = any_plain ? std::min(atomic_top, rel) : rel;
            atomic_bottom = any_plain ? std::max(atomic_bottom, rel + h) : rel + h;
            lead_top = std::min(lead_top, rel);
            lead_bottom = std::max(lead_bottom, rel + h);
            plain_top = any_plain ? std::min(plain_top, rel) : rel;
            plain_bottom = any_plain ? std::max(plain_bottom, rel + h) : rel + h;
            any_plain = true;
            continue;
        }
        // Text, a line break and any other box that is not atomic: its
        // baseline on the frame's, with the line-height area around it.
        const float rel = current.shift - item_baseline(d, it);
        placed[k] = {rel, current.group, current.group >= 0 ? kInGroup : kOnBaseline};
        const float fh = std::max(h, e.style->font_metrics.height);
        if (current.group >= 0) {
            const Extent area = text_area(rel, fh, e.style->line_height_px);
            in_group(current.group, area.top, area.bottom);
            continue;
        }
        has_text = true;
        const Extent area = text_area(rel, fh, e.style->line_height_px);
        lead_top = std::min(lead_top, area.top);
        lead_bottom = std::max(lead_bottom, area.bottom);
        plain_top = any_plain ? std::min(plain_top, rel) : rel;
        plain_bottom = any_plain ? std::max(plain_bottom, rel + fh) : rel + fh;
        any_plain = true;
    }
    if (line.marker_image > 0) {
        // A list marker's image: an atomic box on the baseline.
        const float rel = -line.marker_image;
        has_box = true;
        has_atomic = true;
        atomic_top = any_plain ? std::min(atomic_top, rel) : rel;
        atomic_bottom = any_plain ? std::max(atomic_bottom, 0.0f) : 0.0f;
        lead_top = std::min(lead_top, rel);
        lead_bottom = std::max(lead_bottom, 0.0f);
        plain_top = any_plain ? std::min(plain_top, rel) : rel;
        plain_bottom = any_plain ? std::max(plain_bottom, 0.0f) : 0.0f;
        any_plain = true;
    }
    for (const Group& g : groups) {
        const float extent = g.box_bottom - g.box_top;
        if (g.align == valign::kTop)
            top_height = std::max(top_height, extent);
        else {
            bottom_height = std::max(bottom_height, extent);
            has_bottom = true;
        }
    }
    // 6. The line's height and baseline; `down` is the distance from the
    // line's top to its baseline.
    float down = 0;
    const bool strut = has_text || (has_box && d.mode == 0) || strut_only;
    // Boxes aligned to the top or the bottom that are taller than the rest
    // leave the baseline's place open; as the browser does, the tallest of
    // them decides: the line grows down below a top-aligned one, up above a
    // bottom-aligned one as tall or taller.
    const auto grow_to_groups = [&] {
        const float tallest = std::max(top_height, bottom_height);
        if (!exceeds(tallest, line.height)) return;
        if (has_bottom && !exceeds(top_height, bottom_height))
            down += std::max(0.0f, bottom_height - line.height);
        line.height = tallest;
    };
    if (strut) {
        const float half = std::floor((line.line_height - line.metrics.height) * 0.5f);
        const float strut_top = -(half + line.metrics.height - line.metrics.descent);
        const float strut_bottom =
            line.line_height - line.metrics.height - half + line.metrics.descent;
        const float top = std::min(strut_top, lead_top);
        const float bottom = std::max(strut_bottom, lead_bottom);
        line.height = bottom - top;
        down = -top;
        grow_to_groups();
    } else if (any_line_height) {
        line.height = max_line_height;
        if (has_atomic) {
            line.height = atomic_bottom - atomic_top;
            down = -atomic_top;
        }
        grow_to_groups();
    } else {
        const float t = any_plain ? plain_top : 0.0f;
        const float b = any_plain ? plain_bottom : 0.0f;
        line.height = std::max({b - t, top_height, bottom_height});
        down = -std::min(t, b - bottom_height);
    }
    // The baseline lies `down` below the line's top, also when the boxes
    // aligned to its top or bottom made the line taller.
    line.baseline = line.height - down;
    // 7. Final placement, then the relative offsets of the item and of the
    // inline boxes around it.
    const auto group_origin = [&](int32_t g) {
        const Group& group = groups[static_cast<size_t>(g)];
        return group.align == valign::kTop ? line.top - group.box_top
                                           : line.top + line.height - group.box_bottom;
    };
    const auto absolute = [&](const Placed& pl) {
        return pl.place == kInGroup ? group_origin(pl.group) + pl.rel : line.top + down + pl.rel;
    };
    for (size_t k = 0; k < line.items.size(); ++k) {
        InlineItem& it = line.items[k];
        if (it.kind == 3) {
            it.x += inline_ancestors_offset(d, render_arena::get(d.render, it.item).element,
                                            base_width, base_height)
                        .x;
            continue;
        }
        const Placed& pl = placed[k];
        if (it.kind != 0) {
            // A marker moves with its box's own offset and its ancestors'.
            const Point around = inline_ancestors_offset(
                d, render_arena::get(d.render, it.item).element, base_width, base_height);
            const float base = absolute(pl) + around.y;
            const FontMetrics& m = element(d, it.item).style->font_metrics;
            it.x += around.x;
            it.y = base - (m.height - m.descent);
            item_of(d, it.item).vertical_align_shift = base - (line.top + down);
            continue;
        }
        RenderItem& r = item_of(d, it.item);
        if (r.collapsed) continue;
        float margin_top = absolute(pl);
        if (pl.place == kAtTop) margin_top = line.top;
        if (pl.place == kAtBottom) margin_top = line.top + line.height - r.margin_box_height();
        render_tree::shift_y(d, it.item, margin_top + top_edges(r) - r.pos.y);
        render_layout::apply_relative_offset(d, it.item, base_width, base_height);
        const bool text = r.box_kind == BoxKind::Text;
        float drop = text ? margin_top - (line.top + down) + item_baseline(d, it) : 0.0f;
        if (const std::optional<ElementId> parent = element(d, it.item).parent) {
            const Point around = inline_ancestors_offset(d, *parent, base_width, base_height);
            render_tree::shift_y(d, it.item, around.y);
            item_of(d, it.item).pos.x += around.x;
            drop += around.y;
        }
        if (text) item_of(d, it.item).vertical_align_shift = drop;
    }
    // 8. Rectangles of the inline boxes on this line.
    // In the line's own order a box's margin box runs from its start (or the
    // line's start) to where the last item in it ends, whatever its content
    // does with negative margins, but its border box is never narrower than
    // nothing; a reordered line's boxes cover their items.
    struct Open {
        RenderItemId box;
        float x0, x1, y;
        bool starts = false;  // it starts on this line: its start margin is here
    };
    std::vector<Open> boxes;
    const auto close = [&](const Open& o, bool ends) {
        RenderItem& r = item_of(d, o.box);
        if (r.box_kind != BoxKind::Inline && r.box_kind != BoxKind::Text) return;
        float x1 = o.x1;
        // Only content that pulls back past the margins can leave less.
        if (!reordered &&
            x1 < o.x0 + std::max(0.0f, r.margin.left) + std::max(0.0f, r.margin.right))
            x1 = least_fragment_end(d, o.box, o.x0, x1, o.starts, ends);
        const FontMetrics& m = element(d, o.box).style->font_metrics;
        const float h =
            m.height + top_edges(r) + r.margin.bottom + r.padding.bottom + r.border.bottom;
        r.line_fragments.push_back({o.x0, o.y - top_edges(r), x1 - o.x0, h});
    };
    for (const InlineItem& it : line.items) {
        if (it.kind == 1 || it.kind == 2) {
            RenderItem& r = item_of(d, it.item);
            if (it.kind == 1) r.line_fragments.clear();
            const float x0 = item_left(d, it);
            // The boxes around take in its start edge.
            for (Open& o : boxes) {
                o.x0 = reordered ? std::min(o.x0, x0) : o.x0;
                o.x1 = reordered ? std::max(o.x1, it.x) : it.x;
            }
            boxes.push_back({it.item, x0, it.x, it.y, it.kind == 1});
            continue;
        }
        // Outside every inline box an item reaches no rectangle.
        if (boxes.empty()) continue;
        float x0, x1;
        if (it.kind == 3) {
            x0 = it.x;
            x1 = it.x + it.width;
        } else {
            const RenderItem& r = render_arena::get(d.render, it.item);
            x0 = r.pos.x - left_edges(r);
            x1 = x0 + r.margin_box_width();
        }
        for (Open& o : boxes) {
            o.x0 = reordered ? std::min(o.x0, x0) : o.x0;
            o.x1 = reordered ? std::max(o.x1, x1) : x1;
        }
        if (it.kind == 3) {
            for (size_t k = boxes.size(); k-- > 0;) {
                if (boxes[k].box == it.item) {
                    if (!reordered) boxes[k].x1 = x1;
                    close(boxes[k], true);
                    boxes.erase(boxes.begin() + static_cast<ptrdiff_t>(k));
                    break;
                }
            }
        }
    }
    for (const Open& o : boxes) close(o, false);
    out.insert(out.end(), carry.begin(), carry.end());
    return out;
}

// What percentages of the start (kind 1) or end (kind 3) edges of an
// inline box add to them.
float inline_edge_percentages(const Document& d, const InlineItem& i) {
    const bool left = (i.kind == 1) != right_to_left(d, i.item);
    return render_layout::percent_edges_of_side(d, i.item, left);
}

// What percentages of the edges of the atomic inlines and inline boxes
// among `items` add to their line: the container's own widths take them
// as 0.
float line_percent_edges(const Document& d, const std::vector<InlineItem>& items) {
    float sum = 0;
    for (const InlineItem& i : items) {
        if (!render_arena::get(d.render, i.item).percent_side_edges) continue;
        if (i.kind == 1 || i.kind == 3) {
            sum += inline_edge_percentages(d, i);
        } else if (i.kind == 0 && is_atomic(element(d, i.item).style->display)) {
            const float width = render_arena::get(d.render, i.item).margin_box_width();
            sum += width - render_layout::without_percent_edges(d, i.item, width);
        }
    }
    return sum;
}

std::vector<InlineItem> finish_line(Placer& p, bool is_last) {
    if (p.ic.lines.empty()) invariant_failed("a line");
    LineBox line = std::move(p.ic.lines.back());
    p.ic.lines.pop_back();
    std::vector<InlineItem> carried =
        finish(p.document, p.context.container(), line, is_last, p.constraints.content_width.value,
               percent_height_base(p.constraints), p.ic.percent_edges);
    if (is_last && is_blank(p.document, line.items) && !has_edges(line.items)) return carried;
    float pref = line.content_width;
    if (p.ic.lines.empty()) pref += p.preferred_indent;
    if (p.ic.percent_edges) [[unlikely]]
        pref -= line_percent_edges(p.document, line.items);
    p.ic.preferred_width = std::max(p.ic.preferred_width, pref);
    float first_run = line.first_run_width;
    if (p.ic.lines.empty()) first_run += p.run_indent;
    p.ic.minimum_width = std::max({p.ic.minimum_width, line.max_min_width, first_run});
    p.ic.lines.push_back(std::move(line));
    return carried;
}

// When a br that clears floats ends `line`, the bottom of the floats it
// clears, met before it: what follows the br, the next line or the end of
// the content, goes below them (none when there are none to clear). Floats
// met after the br do not count; nor does a br that a line does not end
// with (finishing takes it off).
[[gnu::noinline, gnu::cold]] std::optional<float> break_clearance(Placer& p, LineBox& line) {
    if (!line.clear_to) {
        const InlineItem* last = last_box(line);
        if (last == nullptr) return std::nullopt;
        const Element& e = element(p.document, last->item);
        if (e.kind != ElementKind::Break || e.style->clear == 0) return std::nullopt;
        line.break_clears = static_cast<uint8_t>(e.style->clear);
        line.clear_to = p.fc.clear_position(p.document, last->item, -kLengthLimit);
    }
    if (*line.clear_to <= -kLengthLimit) return std::nullopt;
    return line.clear_to;
}

// `recorded`, when given, takes the max-content width the float is recorded
// with, unless a hook placed it.
LayoutResult lay_float(Placer& p, RenderItemId id, float y,
                       std::optional<float>* recorded = nullptr) {
    if (content_hooks().layout_float != nullptr)
        return content_hooks().layout_float(p.document, p.context, p.container, id, p.constraints,
                                            p.fc, y);
    float width = 0;
    const LayoutResult r =
        p.fc.layout_float(p.document, p.context, p.container, id, p.constraints, y, &width);
    if (recorded != nullptr) *recorded = width;
    return r;
}

// The floats held back from the line above, placed at its bottom.
void place_floats_below(Placer& p, float y) {
    if (!p.ic.floats_below.empty()) {
        std::vector<RenderItemId> held = std::move(p.ic.floats_below);
        p.ic.floats_below.clear();
        for (const RenderItemId id : held) lay_float(p, id, y);
    }
    if (!p.ic.floats_below_clearance.empty()) {
        std::vector<RenderItemId> held = std::move(p.ic.floats_below_clearance);
        p.ic.floats_below_clearance.clear();
        const float top = std::max(y, p.ic.clearance_top);
        p.ic.clearance_top = -kLengthLimit;
        for (const RenderItemId id : held) lay_float(p, id, top);
    }
}

// Opens a line below the last one where `item` fits beside the floats, or
// `width` when given (not below 0).
void new_line(Placer& p, const InlineItem& item, float width = -1) {
    // A positioned box that ends a line behind a space passing the line's
    // end goes with what follows that space: it would have stood on the
    // next line (its first box would have found no room left on this one).
    size_t moved_from = p.anchors->size();
    if (!p.anchors->empty() && !p.ic.reopen && !p.ic.lines.empty()) {
        const LineBox& last = p.ic.lines.back();
        const size_t at = p.ic.lines.size() - 1;
        if (exceeds(last.left + last.width, last.right + kFitSlack)) {
            while (moved_from > 0) {
                const StaticAnchor& a = (*p.anchors)[moved_from - 1];
                if (!a.any_line || a.line != at || a.after != last.items.size()) break;
                --moved_from;
            }
            auto it = last.items.rbegin();
            while (it != last.items.rend() && it->kind == 1) ++it;
            if (it == last.items.rend() || it->kind != 0 ||
                element(p.document, it->item).kind != ElementKind::Space) {
                moved_from = p.anchors->size();
            }
        }
    }
    std::vector<InlineItem> carried;
    if (p.ic.reopen) {
        carried = std::move(p.ic.reopen_carried);
        p.ic.reopen_carried.clear();
        p.ic.reopen = false;
    } else if (!p.ic.lines.empty()) {
        if (p.ic.clearing_breaks) break_clearance(p, p.ic.lines.back());
        carried = finish_line(p, false);
    }
    float y = 0;
    uint8_t clear = 0;
    if (!p.ic.lines.empty()) y = p.ic.lines.back().top + p.ic.lines.back().height;
    place_floats_below(p, y);
    y = std::max(y, p.ic.relaid_top);
    p.ic.relaid_top = -kLengthLimit;
    // A br clears floats for the line after it; an inline-level box clears
    // none.
    if (p.ic.clearing_breaks && !p.ic.lines.empty()) {
        const LineBox& above = p.ic.lines.back();
        if (above.clear_to) y = std::max(y, *above.clear_to);
        clear = above.break_clears;
    }
    const float indent = p.ic.lines.empty() ? p.indent : 0.0f;
    const RenderItem& r = render_arena::get(p.document.render, item.item);
    const float need = indent + (width >= 0       ? width
                                 : item.kind == 0 ? r.margin_box_width()
                                                  : item.width);
    PlacementRequest request;
    request.y = y;
    // What is wider than the container overflows it: the line goes down
    // only as far as floats narrow it, not below floats beside the box.
    request.width = std::min(need, p.constraints.content_width.value);
    request.height =
        std::max(item.kind == 0 ? r.margin_box_height() : item.height, p.ic.band_height);
    p.ic.band_height = 0;
    request.available_width = p.constraints.content_width.value;
    request.scan_allowance = float_scan_allowance(p.document.render);
    const FloatPlacement placed = place_beside_floats(p.fc, request);
    charge_float_scans(p.document.render, placed);
    // The browser may break after an inside marker: a first box that does
    // not fit beside it starts the next line, the marker alone on the first.
    const bool marker_alone = p.ic.lines.empty() && p.marker_room > 0 && item.kind == 0 &&
                              carried.empty() &&
                              exceeds(need, placed.available_width + kFitSlack) &&
                              !collapses(element(p.document, item.item));
    const Element& ce = element(p.document, p.container);
    LineBox line;
    line.top = placed.top;
    line.left = placed.left + indent;
    line.indent = indent;
    line.right = placed.left + placed.available_width;
    line.text_align = text_align_value::of_lines(ce.style->text_align);
    line.white_space = ce.style->white_space;
    line.rtl = ce.style->direction == 1;
    line.line_height = ce.style->line_height_px;
    line.line_height_normal = ce.style->line_height.is_predefined;
    line.metrics = ce.style->font_metrics;
    line.clear = clear;
    line.band = request.height;
    if (p.ic.lines.empty()) line.marker_image = p.marker_image;
    p.ic.lines.push_back(std::move(line));
    if (marker_alone) {
        new_line(p, item, width);
        return;
    }
    for (const InlineItem& c : carried) add_item(p.document, p.ic.lines.back(), c);
    for (size_t k = moved_from; k < p.anchors->size(); ++k) {
        StaticAnchor& a = (*p.anchors)[k];
        a.line = p.ic.lines.size() - 1;
        a.after = carried.size();
        a.before = carried.empty() ? InlineItem{} : carried.back();
    }
}

float place_item(Placer& p, InlineItem item);

// The open line holds no content yet, only the starts of inline boxes, and
// `need` more does not fit beside the floats there: the line moves down to
// where it all fits, its starts with it.
void lower_open_line(Placer& p, const InlineItem& item, float need) {
    LineBox& line = p.ic.lines.back();
    if (!exceeds(line.left + line.width + need, line.right + kFitSlack)) return;
    const float indent = p.ic.lines.size() == 1 ? p.indent : 0.0f;
    PlacementRequest request;
    request.y = line.top;
    // As for a new line: what is wider than the container overflows it.
    request.width = std::min(indent + line.width + need, p.constraints.content_width.value);
    request.height = std::max(
        {line.height, line.band,
         item.kind == 0 ? render_arena::get(p.document.render, item.item).margin_box_height()
                        : item.height});
    request.available_width = p.constraints.content_width.value;
    request.scan_allowance = float_scan_allowance(p.document.render);
    const FloatPlacement placed = place_beside_floats(p.fc, request);
    charge_float_scans(p.document.render, placed);
    if (!exceeds(placed.top, line.top)) return;
    std::vector<InlineItem> items = std::move(line.items);
    line.items.clear();
    line.top = placed.top;
    line.left = placed.left + indent;
    line.right = placed.left + placed.available_width;
    line.band = request.height;
    line.width = 0;
    line.height = 0;
    for (InlineItem& it : items) add_item(p.document, line, it);
}

// The cuts of a word broken across lines are measured by the client, some
// round trips for each line over the line's text and more: each piece
// costs kWordPieceSteps steps of the pass's budget and one more per byte.
constexpr uint64_t kWordPieceSteps = 4;

// Whether the word may be cut once more: not once the budget is spent or
// the work was cancelled (the pass then stops as at its step limit).
bool word_cut_allowed(RenderTree& tree) {
    if (!tree.layout_stopped && work_cancelled()) tree.layout_stopped = true;
    return !tree.layout_stopped;
}

void charge_word_piece(RenderTree& tree, size_t bytes) {
    if (tree.step_limit == 0 || tree.layout_stopped) return;
    tree.step_count += kWordPieceSteps + bytes;
    if (tree.step_count <= tree.step_limit) return;
    // Reported as the box budget is: one step past the limit.
    tree.layout_stopped = true;
    tree.step_count = tree.step_limit + 1;
}

struct CutState {
    Placer* p;
    InlineItem base;
    RenderItemId text;
    uint64_t run;
    const DocumentContainer* container;
    std::string bytes;
    std::vector<size_t> soft_hyphens;
    float hyphen_width = 0;
    uint64_t font = 0;
    bool hyphens_shown = true;  // at the breaks of `soft_hyphens`
    // What follows the word may part from its last piece, which leaves
    // room for the edges of the boxes it closes only.
    bool parted = false;
};

// The places where text element `e` may break at a soft hyphen, as byte
// offsets inside the text it measures, which leaves the soft hyphens out
// (and the other characters that are not drawn). Empty when it has none
// inside it, or when the measured text is not the element's text without
// them.
[[gnu::noinline]] std::vector<size_t> soft_hyphen_offsets(const Element& e,
                                                          const DocumentContainer* c) {
    std::vector<size_t> out;
    if (e.text.find(text_element::kSoftHyphen) == std::string::npos) return out;
    std::string text = e.text.substr(0, e.text.find('\0'));
    if (e.style->text_transform != 0 && c != nullptr && c->ops != nullptr &&
        c->ops->transform_text != nullptr) {
        c->ops->transform_text(c->self, text, e.style->text_transform);
    }
    const std::string_view measured = text_element::measured_text(e);
    size_t kept = 0;
    for (size_t at = 0; at < text.size();) {
        const std::string_view rest = std::string_view(text).substr(at);
        if (rest.starts_with(text_element::kSoftHyphen)) {
            if (kept > 0 && kept < measured.size() && (out.empty() || out.back() != kept))
                out.push_back(kept);
            at += text_element::kSoftHyphen.size();
            continue;
        }
        size_t hidden = 0;
        for (const std::string_view h : {text_element::kZeroWidthSpace, text_element::kWordJoiner,
                                         text_element::kZeroWidthNoBreakSpace}) {
            if (rest.starts_with(h)) hidden = h.size();
        }
        if (hidden > 0) {
            at += hidden;
            continue;
        }
        if (kept >= measured.size() || measured[kept] != text[at]) return {};
        ++kept;
        ++at;
    }
    if (kept != measured.size()) out.clear();
    return out;
}

// The widest part of `text` between its `soft_hyphens`, with a hyphen of
// `hyphen_width` shown after each but the last.
[[gnu::noinline]] float widest_soft_hyphen_part(const DocumentContainer& c, std::string_view text,
                                                const std::vector<size_t>& soft_hyphens,
                                                float hyphen_width, uint64_t font) {
    if (c.ops->text_width == nullptr) return 0;
    float widest = 0;
    size_t begin = 0;
    for (size_t k = 0; k <= soft_hyphens.size(); ++k) {
        const bool last = k == soft_hyphens.size();
        const size_t end = last ? text.size() : soft_hyphens[k];
        const float w = c.ops->text_width(c.self, text.substr(begin, end - begin), font) +
                        (last ? 0.0f : hyphen_width);
        widest = std::max(widest, clamp_length(w));
        begin = end;
    }
    return widest;
}

// The least piece of the rest of the word from `start` that a line must
// have room for beside the floats: up to the next soft hyphen with the
// hyphen, else one character. Without floats any line has the room. (The
// word helpers are kept out of line: they serve few texts, and the line
// pass around them inlines better without them.)
[[gnu::noinline]] float least_piece_width(const CutState& st, size_t start) {
    const DocumentContainerOps& ops = *st.container->ops;
    if (ops.text_width == nullptr || !st.p->fc.has_floats()) {
        return 0;
    }
    size_t end = std::min(st.bytes.size(), start + 1);
    if (!st.soft_hyphens.empty()) {
        const auto next = std::upper_bound(st.soft_hyphens.begin(), st.soft_hyphens.end(), start);
        end = next == st.soft_hyphens.end() ? st.bytes.size() : *next;
    } else {
        while (end < st.bytes.size() && (static_cast<uint8_t>(st.bytes[end]) & 0xC0) == 0x80) ++end;
    }
    const float hyphen = !st.soft_hyphens.empty() && end < st.bytes.size() ? st.hyphen_width : 0.0f;
    return clamp_length(ops.text_width(st.container->self,
                                       std::string_view(st.bytes).substr(start, end - start),
                                       st.font) +
                        hyphen);
}

// The width of the open line when all it holds is joined to text `next`
// without a place to break (the start of one word, or only the starts of
// inline boxes); 0 when it holds a break opportunity.
[[gnu::noinline]] float joined_word_on_line(const Placer& p, ElementId next) {
    if (p.ic.lines.empty() || p.ic.reopen) return 0;
    const Document& d = p.document;
    const LineBox& line = p.ic.lines.back();
    const uint32_t container_ws = element(d, p.container).style->white_space;
    ElementId after = next;
    bool wbr = false;
    for (auto it = line.items.rbegin(); it != line.items.rend(); ++it) {
        if (it->kind != 0) {
            wbr = wbr || is_wbr(element(d, it->item));
            continue;
        }
        const ElementId here = render_arena::get(d.render, it->item).element;
        if (wbr || is_line_break(d.at(here)) || !is_inline_display(d.at(here).style->display) ||
            d.at(here).style->float_side != 0 || may_break_between(d, here, after, container_ws)) {
            return 0;
        }
        after = here;
    }
    return line.width;
}

// The width of a text's widest letter (grapheme cluster); `whole`, its
// width, when the container cannot say.
float widest_cluster(Document& d, const LayoutContext& context, ElementId eid, float whole) {
    const DocumentContainer* c = context.container();
    if (c == nullptr || c->ops == nullptr || c->ops->create_text_run == nullptr ||
        c->ops->text_run_width == nullptr)
        return whole;
    const uint64_t run = element_text_run(d, eid, c);
    return run == 0 ? whole : c->ops->text_run_width(c->self, run);
}

bool break_text(Placer& p, InlineItem& item) {
    Document& d = p.document;
    RenderItem& r = item_of(d, item.item);
    if (r.fragments) {
        for (const RenderItemId f : r.fragments->fragments) render_tree::release(d, f);
        r.fragments->fragments.clear();
    }
    const ElementId eid = r.element;
    const Size measured =
        replaced_intrinsic_size(d, p.constraints.content_width.value, p.context, eid);
    Element& e = d.at(eid);
    const Size size{measured.width, e.style->font_metrics.height};
    item_of(d, item.item).size = size;
    item.min_width = size.width;
    const ElementStyle& s = e.style;
    if (e.kind != ElementKind::Text || s.white_space == ws::kNowrap || s.white_space == ws::kPre)
        return false;
    const bool anywhere = s.word_break == 1 || s.word_break == 3 || s.overflow_wrap == 2;
    item.anywhere = anywhere;
    // Soft hyphens inside the word are places where the line may break
    // (break-all breaks anywhere already); the text drawn leaves them out.
    const bool may_hold_soft_hyphens = s.word_break != 1 && e.text_measure.use_display_text;
    // A text that starts with a hyphen right after a word of another text
    // may break behind the hyphen, as one text would.
    // Break-all text joined so to the word before it keeps its first
    // character (with what break-all may not cut from it) on that word's
    // line and breaks behind it.
    size_t lead = 0;
    size_t hyphen_kept = 0;
    size_t glued = 0;
    const bool break_all = s.word_break == 1;
    if (!e.text.empty() && !p.ic.lines.empty() &&
        (break_all || ((e.text[0] == '-' || static_cast<uint8_t>(e.text[0]) == 0xE2) &&
                       !e.text_measure.use_display_text))) {
        const InlineItem* last = last_box(p.ic.lines.back());
        if (last != nullptr && element(d, last->item).kind == ElementKind::Text &&
            !may_break_between(d, render_arena::get(d.render, last->item).element, eid,
                               element(d, p.container).style->white_space)) {
            if (!break_all) {
                lead = words_break_after_leading_hyphen(element(d, last->item).text, e.text);
                if (!cuts_anywhere(element(d, last->item))) hyphen_kept = lead;
            } else {
                glued = break_all_first_cut(text_element::measured_text(e));
                if (glued >= text_element::measured_text(e).size()) glued = 0;
            }
        }
    }
    // A text cut only as a last resort, joined to a word before it that may
    // not be cut, has no place to break at its start: when it is cut, its
    // first letter stays on that word's line, the whole of it when it has
    // no other.
    size_t kept_first = 0;
    if (!break_all && lead == 0 && (s.word_break == 3 || s.overflow_wrap != 0) && !e.text.empty() &&
        !p.ic.lines.empty()) {
        const InlineItem* last = last_box(p.ic.lines.back());
        if (last != nullptr && element(d, last->item).kind == ElementKind::Text &&
            !cuts_anywhere(element(d, last->item)) &&
            !may_break_between(d, render_arena::get(d.render, last->item).element, eid,
                               element(d, p.container).style->white_space)) {
            kept_first = std::max<size_t>(
                css_tokenizer::utf8::decode_at(text_element::measured_text(e), 0).length, 1);
        }
    }
    if (!(anywhere || s.overflow_wrap != 0 || may_hold_soft_hyphens || lead > 0)) return false;
    const DocumentContainer* c = p.context.container();
    std::vector<size_t> soft_hyphens = lead > 0                ? std::vector<size_t>{lead}
                                       : may_hold_soft_hyphens ? soft_hyphen_offsets(e, c)
                                                               : std::vector<size_t>{};
    const bool at_soft_hyphens = !soft_hyphens.empty();
    if (!(anywhere || s.overflow_wrap != 0 || at_soft_hyphens)) return false;
    float available;
    if (!p.ic.lines.empty()) {
        const LineBox& line = p.ic.lines.back();
        const float cw = p.constraints.content_width.value;
        available =
            p.fc.right_edge_at(line.top, cw) - std::max(line.left, p.fc.left_edge_at(line.top, cw));
    } else {
        const float cw = p.constraints.content_width.value;
        available = p.fc.right_edge_at(0, cw) - (p.fc.left_edge_at(0, cw) + p.indent);
    }
    const float own_line_left = p.ic.lines.empty() ? p.indent : p.ic.lines.back().left;
    const float own_line_room = pending_room(p, own_line_left + size.width);
    // Under overflow-wrap a word is cut only where it overflows its line:
    // the part of it the open line holds counts, and a text that fits
    // stays whole when a text follows it, which takes the cut or, when it
    // may not be cut, the next line.
    const bool wrap_cut = !at_soft_hyphens && !break_all && lead == 0;
    const float joined = wrap_cut ? joined_word_on_line(p, eid) : 0.0f;
    // A word that goes to a line of its own takes the starts of the boxes
    // that open right before it, after the line's last place to break.
    float carried_starts = 0;
    if (!break_all && !at_soft_hyphens && joined == 0 && !p.ic.lines.empty() && !p.ic.reopen) {
        const std::vector<InlineItem>& items = p.ic.lines.back().items;
        for (auto it = items.rbegin(); it != items.rend() && it->kind == 1; ++it)
            carried_starts += it->width;
    }
    if (wrap_cut && p.ic.pending_text && !p.ic.pending_tab &&
        !exceeds(joined + carried_starts + size.width + p.ic.pending_closing, available)) {
        p.ic.joined_to_cuttable = true;
        // Kept whole here, it may still be cut after any letter on a
        // narrower line: its narrowest width is its widest letter.
        if (anywhere) item.min_width = widest_cluster(d, p.context, eid, size.width);
        return false;
    }
    if (!anywhere && !at_soft_hyphens &&
        !exceeds(joined + carried_starts + size.width + own_line_room, available))
        return false;
    if (c == nullptr || c->ops == nullptr || c->ops->create_text_run == nullptr ||
        c->ops->text_run_break == nullptr) {
        return false;
    }
    const uint64_t run = element_text_run(d, eid, c);
    if (run == 0) return false;
    item.kind = 0;
    item.x = item.y = 0;
    item.breakable = true;
    const float hyphen_width = at_soft_hyphens && lead == 0 ? shown_hyphen_width(c, s) : 0.0f;
    item.min_width = anywhere          ? widest_cluster(d, p.context, eid, size.width)
                     : at_soft_hyphens ? widest_soft_hyphen_part(*c, text_element::measured_text(e),
                                                                 soft_hyphens, hyphen_width, s.font)
                                       : size.width;
    const uint32_t container_ws = element(d, p.container).style->white_space;
    // Under break-all the line may break between any two letters, and at a
    // soft hyphen it may break there, so the word starts where the line is
    // and breaks where that line ends; otherwise it breaks only when it is
    // wider than a line of its own.
    const bool fills = s.word_break == 1 || at_soft_hyphens;
    const float open_room =
        p.ic.lines.empty()
            ? 0.0f
            : pending_room(p, p.ic.lines.back().left + p.ic.lines.back().width + size.width);
    // Joined to the word before it, the text stays on the line whatever its
    // width; one that may break behind its hyphen fits only with room.
    const bool fits_open_line =
        !p.ic.lines.empty() && !p.ic.reopen &&
        fits(d, p.ic.lines.back(), open_room, item, container_ws) &&
        ((lead == 0 && glued == 0) ||
         !exceeds(p.ic.lines.back().left + p.ic.lines.back().width + open_room + size.width,
                  p.ic.lines.back().right));
    // A line that holds only the starts of inline boxes takes the word
    // whatever its width; the word then fills it, and is cut where the line
    // ends when the boxes' edges leave it too little room.
    const float starts =
        fills && !p.ic.lines.empty() && !p.ic.reopen && last_box(p.ic.lines.back()) == nullptr
            ? p.ic.lines.back().width
            : joined + carried_starts;
    if (!exceeds(starts + size.width + own_line_room, available) &&
        (!fills || fits_open_line || p.ic.lines.empty())) {
        return false;
    }
    CutState state{&p,
                   item,
                   item.item,
                   run,
                   c,
                   std::string(text_element::measured_text(e)),
                   std::move(soft_hyphens),
                   hyphen_width,
                   s.font,
                   lead == 0,
                   !p.ic.pending_tab && (p.ic.pending_cuttable || (wrap_cut && p.ic.pending_text))};
    if (p.ic.lines.empty() || p.ic.reopen ||
        (fills ? ends_in_forced_break(d, p.ic.lines.back()) : !fits_open_line)) {
        new_line(p, item, least_piece_width(state, 0));
    }
    const float saved_advance = p.ic.pending_advance;
    TextCutter cutter;
    cutter.context = &state;
    if (s.word_break == 1) cutter.break_all_text = state.bytes;
    cutter.soft_hyphens = state.soft_hyphens;
    cutter.hyphen_width = state.hyphen_width;
    cutter.cut_anywhere = anywhere || s.overflow_wrap != 0;
    // The hyphen of a text joined to a word before it that may not be cut
    // stays on that word's line however full it is: the line breaks behind
    // it.
    cutter.glued = glued > 0 ? glued : hyphen_kept > 0 ? hyphen_kept : kept_first;
    cutter.run_break = [](void* self, size_t start, float room) {
        auto* st = static_cast<CutState*>(self);
        // Past the budget the rest of the word stays on the line.
        if (!word_cut_allowed(st->p->document.render)) return st->bytes.size();
        return st->container->ops->text_run_break(st->container->self, st->run, start, room);
    };
    cutter.open_line = [](void* self, size_t start) {
        auto* st = static_cast<CutState*>(self);
        new_line(*st->p, st->base, least_piece_width(*st, start));
        const LineBox& line = st->p->ic.lines.back();
        return line.right - (line.left + line.width);
    };
    cutter.place = [](void* self, size_t begin, size_t end) {
        auto* st = static_cast<CutState*>(self);
        Placer& pl = *st->p;
        Document& doc = pl.document;
        charge_word_piece(doc.render, end - begin);
        const RenderItem& whole = render_arena::get(doc.render, st->text);
        const ElementId el = whole.element;
        const RenderItemId piece = render_tree::create(doc, pl.context, BoxKind::Text, el);
        RenderItem& pr = item_of(doc, piece);
        pr.parent = render_arena::get(doc.render, st->text).parent;
        pr.fragments.emplace();
        pr.fragments->override_text = st->bytes.substr(begin, end - begin);
        pr.fragments->use_override_text = true;
        const std::string& text = pr.fragments->override_text;
        const uint64_t font = doc.at(el).style->font;
        float w = st->container->ops->text_width != nullptr
                      ? st->container->ops->text_width(st->container->self, text, font)
                      : 0.0f;
        // A piece that ends at a soft hyphen ends its line there: the hyphen
        // is shown.
        if (st->hyphens_shown && end < st->bytes.size() &&
            std::binary_search(st->soft_hyphens.begin(), st->soft_hyphens.end(), end)) {
            pr.fragments->hyphen = true;
            w += st->hyphen_width;
        }
        pr.size = {w, doc.at(el).style->font_metrics.height};
        render_arena::retain(doc.render, piece);
        RenderItem& broken = item_of(doc, st->text);
        if (!broken.fragments) broken.fragments.emplace();
        broken.fragments->fragments.push_back(piece);
        InlineItem pi = st->base;
        pi.item = piece;
        pi.x = pi.y = 0;
        pi.breakable = true;
        const std::optional<RenderItemId> tab = pl.ic.pending_tab;
        // What follows the word and may be cut takes no room from its
        // last piece: it is cut where the line ends.
        if (end != st->bytes.size() || st->parted) {
            pl.ic.pending_advance = 0;
            pl.ic.pending_tab.reset();
        }
        place_item(pl, pi);
        pl.ic.pending_tab = tab;
        const LineBox& line = pl.ic.lines.back();
        return line.right - (line.left + line.width);
    };
    const LineBox& line = p.ic.lines.back();
    // What follows and may be cut, or may part from a word cut only as a
    // last resort, takes no room from the last piece; the edges of the
    // boxes the text closes stay with it.
    cut_text_pieces(state.bytes.size(), line.right - (line.left + line.width),
                    is_blank(d, line.items), state.parted ? p.ic.pending_closing : saved_advance,
                    cutter);
    p.ic.pending_advance = saved_advance;
    RenderItem& broken = item_of(d, item.item);
    if (broken.fragments && !broken.fragments->fragments.empty()) {
        // The last piece left no room for what may part from it.
        p.ic.joined_to_cuttable = state.parted && (wrap_cut || p.ic.pending_space);
        p.ic.broken_texts.push_back(item.item);
        return true;
    }
    broken.size = size;
    return false;
}

// Takes the open line back and places its items afresh, opening a line in
// its place.
void lay_line_again(Placer& p) {
    std::vector<InlineItem> items = std::move(p.ic.lines.back().items);
    // Laid again, the line stands no higher than it did: what it holds
    // placed it there, and the float it is laid around stands at its top.
    p.ic.relaid_top = p.ic.lines.back().top;
    p.ic.lines.pop_back();
    // The lines above are finished: what the taken line held starts a
    // line of its own again, never the end of the one above.
    if (!p.ic.lines.empty()) {
        p.ic.reopen = true;
        p.ic.reopen_carried.clear();
        for (const InlineItem& it : items) {
            if (it.kind != 2) continue;
            InlineItem again = it;
            again.x = again.y = 0;
            p.ic.reopen_carried.push_back(again);
        }
    }
    for (const InlineItem& it : items) {
        if (it.kind == 2) continue;
        InlineItem again = it;
        again.x = again.y = 0;
        place_item(p, again);
    }
    p.ic.relaid_top = -kLengthLimit;
}

// The open line fitted again beside a float of `side` met inside it. When
// the break before it clears that side, the line takes the new edges and keeps
// what still fits, passing the rest on; otherwise its items are placed
// afresh, opening a line around the float.
void refit_line(Placer& p, uint32_t side) {
    Document& d = p.document;
    LineBox& line = p.ic.lines.back();
    if (line.clear != side && line.clear != 3) {
        lay_line_again(p);
        return;
    }
    const float cw = p.constraints.content_width.value;
    float new_left = p.fc.left_edge_at(line.top, cw);
    if (p.ic.lines.size() == 1) new_left += p.indent;
    const float new_right = p.fc.right_edge_at(line.top, cw);
    if (std::fabs(new_left - line.left) < kEps) return;
    const float shift = new_left - line.left;
    line.left = new_left;
    line.right = new_right;
    // The first item stays on the line, fitting or not; the items move to
    // the new left edge.
    float used = 0;
    size_t keep = line.items.size();
    for (size_t k = 0; k < line.items.size(); ++k) {
        InlineItem& it = line.items[k];
        if (it.kind == 0 && render_arena::get(d.render, it.item).collapsed) continue;
        const float w = item_advance(d, it);
        if (k > 0 && exceeds(new_left + used + w, new_right)) {
            keep = k;
            break;
        }
        move_x(d, it, shift);
        used += w;
    }
    line.width = used;
    std::vector<InlineItem> rest(line.items.begin() + static_cast<ptrdiff_t>(keep),
                                 line.items.end());
    line.items.resize(keep);
    for (InlineItem& it : rest) {
        it.x = it.y = 0;
        place_item(p, it);
    }
}

// A preserved tab reaches the next tab stop: stops lie every tab-size
// (a number of spaces of the block container's font, or a length) from the
// container's content edge, and a stop closer than half a `0` of that same
// font to where the tab starts is passed over for the one after it, however
// big the tab's own font is. A tab-size of 0 leaves tabs without width.
float tab_advance_at(const Placer& p, const Element& e, float x) {
    const CssLength& size = e.style->tab_size;
    const ElementStyle& block = element(p.document, p.container).style;
    float stop = size.value;
    if (size.unit == css_unit::kNone) {
        const DocumentContainer* c = p.context.container();
        const uint64_t font = block.font;
        const float space = c != nullptr && c->ops != nullptr && c->ops->text_width != nullptr
                                ? c->ops->text_width(c->self, " ", font)
                                : 0.0f;
        stop *= space;
    } else if (size.unit != css_unit::kPx) {
        stop = 0;
    }
    if (!(stop > 0 && std::isfinite(stop))) return 0;
    float next = (std::floor(x / stop) + 1) * stop;
    if (next - x < 0.5f * block.font_metrics.ch_width) next += stop;
    return clamp_length(next - x);
}

void set_tab_advance(Placer& p, InlineItem& item, const LineBox& line) {
    const float advance = tab_advance_at(p, element(p.document, item.item), line.left + line.width);
    item_of(p.document, item.item).size.width = advance;
    item.min_width = advance;
}

// The room that must stay free behind a box that ends at `end`.
float pending_room(const Placer& p, float end) {
    if (!p.ic.pending_tab) return p.ic.pending_advance;
    const float tab_start = end + p.ic.pending_before_tab;
    return p.ic.pending_advance + p.ic.pending_before_tab +
           tab_advance_at(p, element(p.document, *p.ic.pending_tab), tab_start);
}

// Whether the float just placed beside the open line leaves less room on
// it than the content it already holds (trailing collapsible white space
// left out) and `more` behind it.
bool leaves_line_no_room(Placer& p, RenderItemId id, uint32_t side, float more = 0) {
    Document& d = p.document;
    const LineBox& line = p.ic.lines.back();
    if (is_blank(d, line.items)) return false;
    const std::vector<FloatBox>& floats = side == 1 ? p.fc.left_floats : p.fc.right_floats;
    const auto it =
        std::find_if(floats.begin(), floats.end(), [&](const FloatBox& f) { return f.item == id; });
    if (it == floats.end()) return false;
    const float top = it->box.y - p.fc.origin_y;
    if (!exceeds(line.top + std::max(line.height, kEps), top)) return false;
    float used = line.width;
    for (auto k = line.items.rbegin(); k != line.items.rend(); ++k) {
        if (k->kind != 0) continue;
        const Element& e = element(d, k->item);
        if (e.kind != ElementKind::Space || !is_collapsing(e.style->white_space)) break;
        const RenderItem& r = render_arena::get(d.render, k->item);
        if (!r.collapsed) used -= r.margin_box_width();
    }
    // The room where the float meets the line: a cleared float may start
    // below the line's top.
    const float at = std::max(line.top, top);
    const float cw = p.constraints.content_width.value;
    float left = p.fc.left_edge_at(at, cw);
    float right = p.fc.right_edge_at(at, cw);
    // A float of no height narrows no line, so the edges leave it out; the
    // content beside it still needs room next to its width.
    if (it->room == FloatBox::kNoRoom) {
        if (side == 1) {
            left = std::max(left, it->box.x + it->box.width - p.fc.origin_x);
        } else {
            right = std::min(right, it->box.x - p.fc.origin_x);
        }
    }
    if (p.ic.lines.size() == 1) left += p.indent;
    return exceeds(used + more, right - left);
}

// The max-content width of float `id` just placed in `fc`, as recorded
// there; `fallback` when it is not found.
float float_max_content(const FormattingContext& fc, RenderItemId id, uint32_t side,
                        float fallback) {
    const std::vector<FloatBox>& floats = side == 1 ? fc.left_floats : fc.right_floats;
    const auto it =
        std::find_if(floats.begin(), floats.end(), [&](const FloatBox& f) { return f.item == id; });
    return it == floats.end() ? fallback : it->width;
}

// Whether text `item`, joined to a text before it that the line may cut
// anywhere, breaks from it: when the line holds that one word only, and
// `item` with what must follow it passes the line's end and may not be cut
// itself, the end of the text before is the last place the word may break.
[[gnu::noinline]] bool breaks_after_cuttable(const Placer& p, const InlineItem& item,
                                             float advance) {
    if (item.kind != 0 || p.ic.lines.empty()) return false;
    const Document& d = p.document;
    const LineBox& line = p.ic.lines.back();
    const RenderItem& r = render_arena::get(d.render, item.item);
    const float need = r.margin_box_width() + (p.ic.pending_cuttable ? 0.0f : advance);
    if (!exceeds(line.left + line.width + need, line.right + kFitSlack)) return false;
    const Element& e = d.at(r.element);
    const InlineItem* last = last_box(line);
    if (last == nullptr) return false;
    const Element& before = element(d, last->item);
    if (!splits_off_space(before, e) && (e.kind != ElementKind::Text || cuts_anywhere(e)))
        return false;
    return cuts_anywhere(before) && joined_word_on_line(p, r.element) > 0;
}

// A width that is a percentage of the container's.
bool of_container(const CssLength& l) {
    return !l.is_predefined && (l.unit == css_unit::kPercent || l.unit == css_unit::kCalc);
}

// The content at the open line's end that may not part from `next`, the
// content item after it (none: what the line ends with is known to join
// what follows), taken off the line back to the line's last break
// opportunity and returned; the line keeps the rest. None are taken when
// the line has no such opportunity, or when a word cut over lines stands
// in that content.
std::vector<InlineItem> take_back_to_break(Placer& p, std::optional<ElementId> next,
                                           uint32_t container_ws) {
    Document& d = p.document;
    LineBox& line = p.ic.lines.back();
    const auto whole = [&](const InlineItem& it) {
        const Element& e = element(d, it.item);
        if (is_line_break(e) || is_preserved_tab(e)) return false;
        return std::find(p.ic.broken_texts.begin(), p.ic.broken_texts.end(), it.item) ==
               p.ic.broken_texts.end();
    };
    // Walking back: `next` is the content item after the place looked at,
    // `wbr` whether a wbr stands between the two.
    bool wbr = false;
    size_t cut = line.items.size();
    for (size_t k = line.items.size(); k-- > 0;) {
        const InlineItem& it = line.items[k];
        if (it.kind == 2) return {};
        if (it.kind != 0) {
            wbr = wbr || is_wbr(element(d, it.item));
            continue;
        }
        const ElementId here = item_of(d, it.item).element;
        if (wbr || (next && may_break_between(d, here, *next, container_ws))) {
            if (cut == line.items.size()) return {};
            // The ends of the boxes it closes stay with it.
            size_t from = k + 1;
            while (from < line.items.size() && line.items[from].kind == 3) ++from;
            std::vector<InlineItem> items = std::move(line.items);
            line.items.clear();
            line.width = 0;
            line.height = 0;
            for (size_t j = 0; j < from; ++j) add_item(d, line, items[j]);
            return {items.begin() + static_cast<ptrdiff_t>(from), items.end()};
        }
        if (!whole(it)) return {};
        next = here;
        wbr = false;
        cut = k;
    }
    return {};
}

// Opens a line below the open one that starts with `moved`, the items
// taken back from the open line's end, `width` wide with what must follow
// them (`first` the item the line is opened for); positioned boxes among
// them go with them.
void open_line_with(Placer& p, const InlineItem& first, const std::vector<InlineItem>& moved,
                    float width) {
    const size_t from = p.ic.lines.size() - 1;
    const size_t kept = p.ic.lines.back().items.size();
    for (const InlineItem& m : moved)
        width += m.kind == 0 ? item_of(p.document, m.item).margin_box_width() : m.width;
    new_line(p, first, width);
    const size_t carried = p.ic.lines.back().items.size();
    for (StaticAnchor& a : *p.anchors) {
        if (a.any_line && a.line == from && a.after > kept) {
            a.line = from + 1;
            a.after = a.after - kept + carried;
        }
    }
    for (const InlineItem& m : moved) add_item(p.document, p.ic.lines.back(), m);
}

// Places one item; returns its advance on a line with room to spare (an
// atomic box at its max-content width, a float at its own width; 0 for a
// hidden box).
// An atomic box that may not part from the content before it and passes
// the line's end takes that content to the next line, back to the line's
// last break opportunity: the items after it are taken off the line and
// returned, the line keeps the rest. None are taken when the line has no
// such opportunity, or when a word cut over lines stands after it.
std::vector<InlineItem> take_unbreakable_run(Placer& p, const InlineItem& item, float advance,
                                             uint32_t container_ws) {
    Document& d = p.document;
    const LineBox& line = p.ic.lines.back();
    const InlineItem* last = last_box(line);
    if (last == nullptr || is_line_break(element(d, last->item))) return {};
    const RenderItem& r = item_of(d, item.item);
    if (!exceeds(line.left + line.width + advance + r.margin_box_width(), line.right + kFitSlack)) {
        return {};
    }
    return take_back_to_break(p, r.element, container_ws);
}

// The open line grew taller than the band it was placed in: when floats
// below its top narrow it there, it is taken back and its items are laid
// again in a line placed in a band as tall as it is now, which may stand
// lower when what it holds does not fit the narrower room. A line whose
// content passed its room before it grew is left as it is.
[[gnu::noinline]] void fit_grown_line(Placer& p) {
    LineBox& line = p.ic.lines.back();
    if (!exceeds(line.height, line.band)) return;
    if (p.fc.left_floats.empty() && p.fc.right_floats.empty()) return;
    const float cw = p.constraints.content_width.value;
    const float indent = p.ic.lines.size() == 1 ? p.indent : 0.0f;
    PlacementRequest request;
    request.y = line.top;
    request.width = std::min(indent + line.width, cw);
    request.height = line.height;
    request.available_width = cw;
    request.scan_allowance = float_scan_allowance(p.document.render);
    const FloatPlacement placed = place_beside_floats(p.fc, request);
    charge_float_scans(p.document.render, placed);
    const float band = line.band;
    line.band = line.height;
    if (exceeds(line.top, placed.top)) return;
    if (exceeds(placed.top, line.top)) {
        request.height = band;
        const FloatPlacement before = place_beside_floats(p.fc, request);
        charge_float_scans(p.document.render, before);
        if (exceeds(before.top, line.top)) return;
    } else {
        const float left = placed.left + indent;
        const float right = placed.left + placed.available_width;
        if (!exceeds(left, line.left) && !exceeds(line.right, right)) return;
    }
    p.ic.band_height = line.height;
    lay_line_again(p);
    p.ic.band_height = 0;
}

float place_item(Placer& p, InlineItem item) {
    Document& d = p.document;
    const Element& e = element(d, item.item);
    if (e.style->display == kNone) return 0;
    if (e.style->float_side != 0) {
        float y = p.ic.lines.empty() ? 0.0f : p.ic.lines.back().top;
        // After a br that clears floats it goes on the line that the br
        // opens, below the floats it clears, and leaves the br's line be.
        std::optional<float> clear_to;
        if (p.ic.clearing_breaks && !p.ic.lines.empty() && !p.ic.reopen) {
            clear_to = break_clearance(p, p.ic.lines.back());
            if (clear_to) y = std::max(y, *clear_to);
        }
        const uint32_t side = e.style->float_side == 2 ? 2 : 1;
        std::optional<float> recorded;
        const LayoutResult r = lay_float(p, item.item, y, &recorded);
        if (exceeds(r.preferred, p.ic.preferred_width)) p.ic.preferred_width = r.preferred;
        if (exceeds(r.minimum, p.ic.minimum_width)) p.ic.minimum_width = r.minimum;
        // A float is recorded once in its context; one a hook placed is
        // looked up there.
        const float own =
            recorded ? *recorded : float_max_content(p.fc, item.item, side, r.minimum);
        if (p.ic.lines.empty()) return own;
        // After any forced break it goes on the line that the break opens, as
        // it does when the line leaves it no room: the line keeps its room.
        // Where that line goes is known once the line above is finished.
        if (clear_to || !p.ic.floats_below.empty() ||
            (!p.ic.reopen && ends_in_forced_break(d, p.ic.lines.back())) ||
            leaves_line_no_room(p, item.item, side)) {
            // Taken back and placed below the line, after any float held back
            // before it.
            const auto is_this = [&](const FloatBox& f) { return f.item == item.item; };
            std::erase_if(side == 1 ? p.fc.left_floats : p.fc.right_floats, is_this);
            p.fc.forget_edges(side);
            if (clear_to) {
                p.ic.floats_below_clearance.push_back(item.item);
                p.ic.clearance_top = std::max(p.ic.clearance_top, *clear_to);
            } else {
                p.ic.floats_below.push_back(item.item);
            }
            return own;
        }
        // A float inside a word whose rest passes the room beside it: the
        // line breaks at its last opportunity before the word, and the
        // float goes with the word to the next line, beside it there.
        if (p.ic.float_joined > 0 && !p.ic.reopen &&
            leaves_line_no_room(p, item.item, side, p.ic.float_joined)) {
            const std::vector<InlineItem> moved =
                take_back_to_break(p, std::nullopt, element(d, p.container).style->white_space);
            if (!moved.empty()) {
                std::vector<InlineItem> again = std::move(p.ic.word_floats);
                p.ic.word_floats.clear();
                again.push_back(item);
                for (const InlineItem& f : again) {
                    const auto is_this = [&](const FloatBox& b) { return b.item == f.item; };
                    std::erase_if(p.fc.left_floats, is_this);
                    std::erase_if(p.fc.right_floats, is_this);
                }
                p.fc.forget_edges(1);
                p.fc.forget_edges(2);
                // The line the word leaves was fitted beside the floats
                // it takes along: it is laid again without them.
                if (again.size() > 1) lay_line_again(p);
                open_line_with(p, moved.front(), moved, p.ic.float_joined);
                for (const InlineItem& f : again) place_item(p, f);
                return own;
            }
        }
        p.ic.word_floats.push_back(item);
        refit_line(p, side);
        return own;
    }
    RenderItem& r = item_of(d, item.item);
    float unbroken = item.kind == 0 ? r.margin_box_width() : item.width;
    // The edges of an inline box count without their percentages in the
    // container's own widths.
    if ((item.kind == 1 || item.kind == 3) && r.percent_side_edges) [[unlikely]] {
        unbroken -= inline_edge_percentages(d, item);
        p.ic.percent_edges = true;
    }
    const bool after_cuttable = item.kind == 0 && p.ic.joined_to_cuttable;
    if (item.kind == 0) p.ic.joined_to_cuttable = false;
    if (item.kind == 0 && is_atomic(e.style->display)) {
        const LayoutResult res =
            render_layout::layout(d, {0, 0}, p.context, item.item, p.constraints, &p.fc, 0);
        float w = res.preferred;
        // Shrink-to-fit: the room, but no wider than the max-content width and
        // no narrower than the min-content one.
        const float laid = item_of(d, item.item).margin_box_width();
        const float fit = exceeds(laid, w)             ? w
                          : exceeds(res.minimum, laid) ? std::min(res.minimum, w)
                                                       : laid;
        if ((exceeds(laid, fit) || exceeds(fit, laid)) && e.style->width.is_predefined) {
            LayoutConstraints again = p.constraints;
            again.width = {fit, p.constraints.width.kind};
            again.content_width = {
                fit - (p.constraints.width.value - p.constraints.content_width.value),
                p.constraints.content_width.kind};
            again.flags = p.constraints.flags & render_layout::item_edges::kPercentHeightBase;
            // Its own percentages stay of its containing block's width.
            again.edge_base = render_layout::edge_base(p.constraints);
            render_layout::layout(d, {0, 0}, p.context, item.item, again, &p.fc, 0);
        }
        // On the line it takes the width it was laid out at; unbroken, its
        // max-content width; in the narrowest width of a run it is glued
        // into, its own. A width taken of the container's counts as auto in
        // the container's own widths, and so do percentages of its edges.
        const LayoutResult own = render_layout::without_percent_edges(
            d, item.item,
            LayoutResult{w, of_container(e.style->layout_width)
                                ? res.minimum
                                : std::min(res.minimum, item_of(d, item.item).margin_box_width())});
        item.min_width = own.minimum;
        item.breakable = !of_container(e.style->layout_width);
        unbroken = own.preferred;
        if (unbroken != w) p.ic.percent_edges = true;
    } else if (item.kind == 0 && e.style->display == kInlineText && r.box_kind == BoxKind::Text &&
               !(r.fragments && r.fragments->use_override_text)) {
        if (break_text(p, item)) return unbroken;
    } else if (item.kind == 0 && r.box_kind == BoxKind::Replaced) {
        const LayoutResult res =
            render_layout::layout(d, {0, 0}, p.context, item.item, p.constraints, &p.fc, 0);
        if (of_container(e.style->layout_width)) {
            item.min_width = res.minimum;
            unbroken = res.preferred;
        } else {
            item.min_width = item_of(d, item.item).margin_box_width();
            unbroken = item.min_width;
        }
    } else if (item.kind == 0 && !is_inline_display(e.style->display)) {
        render_layout::layout(d, {0, 0}, p.context, item.item, p.constraints, &p.fc, 0);
    }
    const uint32_t white_space = element(d, p.container).style->white_space;
    const bool tab = item.kind == 0 && is_preserved_tab(e);
    if (tab && !p.ic.lines.empty()) set_tab_advance(p, item, p.ic.lines.back());
    // Unbroken, a tab reaches the next stop after the run before it; its
    // width on the line is where the line puts it.
    if (tab) unbroken = tab_advance_at(p, e, p.ic.run);
    float advance = item.kind == 0 ? p.ic.pending_advance : 0.0f;
    if (item.kind == 0 && p.ic.pending_tab && !p.ic.lines.empty()) {
        const LineBox& line = p.ic.lines.back();
        advance =
            pending_room(p, line.left + line.width + item_of(d, item.item).margin_box_width());
    }
    // On the first line, a box that opens it after the starts of inline
    // boxes and does not fit beside an inside marker goes to the next line.
    const auto after_marker_alone = [&] {
        if (p.marker_room <= 0 || p.ic.lines.size() != 1 || item.kind != 0 || collapses(e))
            return false;
        const LineBox& line = p.ic.lines.back();
        return last_box(line) == nullptr &&
               exceeds(line.left + line.width + advance + item_of(d, item.item).margin_box_width(),
                       line.right + kFitSlack);
    };
    if (item.kind == 0 && !p.ic.lines.empty() && last_box(p.ic.lines.back()) == nullptr &&
        !collapses(e) && is_inline_display(e.style->display)) {
        lower_open_line(p, item, advance + item_of(d, item.item).margin_box_width());
    }
    if (item.kind == 0 && !p.ic.lines.empty() && !p.ic.reopen &&
        (is_atomic(e.style->display) || r.box_kind == BoxKind::Replaced)) {
        const std::vector<InlineItem> moved = take_unbreakable_run(p, item, advance, white_space);
        if (!moved.empty())
            open_line_with(p, item, moved, item_of(d, item.item).margin_box_width());
    }
    if (p.ic.lines.empty() || p.ic.reopen || after_marker_alone() ||
        !fits(d, p.ic.lines.back(), advance, item, white_space) ||
        (after_cuttable && breaks_after_cuttable(p, item, advance))) {
        // The line goes where the box fits beside the floats together with
        // what must follow it: the rest of its word may stand in other boxes.
        if (item.kind == 0 && advance > 0 && !tab) {
            new_line(p, item, item_of(d, item.item).margin_box_width() + advance);
        } else {
            new_line(p, item);
        }
        if (tab) set_tab_advance(p, item, p.ic.lines.back());
    }
    add_item(d, p.ic.lines.back(), item);
    return unbroken;
}

void collect(const Document& d, RenderItemId container, std::vector<Entry>& out) {
    for (const RenderItemId child : render_arena::get(d.render, container).children) {
        const Element& e = element(d, child);
        const ElementStyle& s = e.style;
        if (s.display == kInline && s.float_side == 0 && e.kind != ElementKind::Break) {
            out.push_back({child, 1});
            collect(d, child, out);
            out.push_back({child, 2});
        } else if (s.position == position_value::kAbsolute ||
                   s.position == position_value::kFixed) {
            out.push_back({child, 3});
        } else if (is_inline_display(s.display) || s.float_side != 0) {
            out.push_back({child, 0});
        }
    }
}

float text_width_of(Document& d, const LayoutContext& context, float available, RenderItemId id) {
    return replaced_intrinsic_size(d, available, context, render_arena::get(d.render, id).element)
        .width;
}

// The room that must stay free behind each box entry: the right edges of
// the inline boxes it closes and, when the line may not break before the
// next box (closing punctuation, text that does not wrap, two words with no
// break between them), the edges up to that box, its width and the room it
// needs in turn. Worked out from the last entry back, once per layout. A
// chain stops at a box whose width is not known before it is laid out.
// What must stay free behind a box: `width`; with a preserved tab that
// may not leave the line, the tab, `before_tab` behind the box, and then
// `width` behind the tab. Without a tab, a text's `before_tab` holds the
// right edges of the boxes it closes right after it: they stay with it
// when what follows it parts from it.
// A collapsible space that only more of them follow before the end of the
// content or a forced break keeps the edges up to there in `to_end` (-1 for
// any other box).
struct Tail {
    float width = 0;
    float before_tab = 0;
    uint32_t tab = kNoTab;  // the entry of the tab
    float to_end = -1;
    bool text = false;      // `width` holds a text
    bool cuttable = false;  // and one that the line may cut anywhere
    bool space = false;     // or a kept space that may part from the box
    static constexpr uint32_t kNoTab = UINT32_MAX;
};

// Whether the edge entry `i` stands where the line may not break between
// a text and what follows: the last box entry before `i` is a text, and
// the box entry `next_box` a forced break (a br or a kept line feed) or
// white space, after which the line breaks.
[[gnu::noinline, gnu::cold]] bool text_then_break_around(const Document& d,
                                                         const std::vector<Entry>& entries,
                                                         size_t i, size_t next_box) {
    if (next_box >= entries.size()) return false;
    const Element& next = element(d, entries[next_box].id);
    if (next.kind != ElementKind::Space && !is_line_break(next)) return false;
    while (i-- > 0) {
        if (entries[i].kind == 0) return element(d, entries[i].id).kind == ElementKind::Text;
    }
    return false;
}

// The edges that stay on the line with the word before the collapsible
// space `space`, when only such spaces and edges follow it (`edges` of
// them) up to a forced break or the end of the content. Before a break all
// of them do. At the end of the content only the end edges met before a
// box opens after the space do: from that box on the edges may pass the
// line's end.
[[gnu::noinline, gnu::cold]] float edges_kept_to_end(const Document& d,
                                                     const std::vector<Entry>& entries,
                                                     size_t space, float edges) {
    float kept = 0;
    bool opened = false;  // a box started after the space
    for (size_t k = space + 1; k < entries.size(); ++k) {
        const Entry& entry = entries[k];
        if (entry.kind == 0 && is_line_break(element(d, entry.id))) return edges;
        opened = opened || entry.kind == 1;
        if (entry.kind == 2 && !opened) kept += end_edges(d, entry.id);
    }
    return kept;
}

std::vector<Tail> no_break_tails(Document& d, const LayoutContext& context,
                                 const std::vector<Entry>& entries, float available,
                                 uint32_t container_ws) {
    std::vector<Tail> tails(entries.size());
    size_t next_box = entries.size();  // the box entry after the current one
    float closing = 0;                 // right edges of the end entries right after it
    float between = 0;                 // every edge up to the next box
    bool opportunity = false;          // a wbr stands between them
    for (size_t i = entries.size(); i-- > 0;) {
        const Entry& entry = entries[i];
        if (entry.kind == 3) continue;
        // A float gives no place to break: the texts either side of it
        // stay together as one word.
        if (entry.kind == 0 && element(d, entry.id).style->float_side != 0) continue;
        if (entry.kind == 2) {
            closing += end_edges(d, entry.id);
            between += end_edges(d, entry.id);
            continue;
        }
        if (entry.kind == 1) {
            const float edges = start_edges(d, entry.id);
            // The line may not break before a forced break or a space: the
            // start edges between it and a text before them stay with the
            // text, as the text's closing edges do.
            if (edges != 0 || closing != 0)
                closing = text_then_break_around(d, entries, i, next_box) ? closing + edges : 0;
            between += edges;
            opportunity = opportunity || is_wbr(element(d, entry.id));
            continue;
        }
        Tail tail{closing, 0, Tail::kNoTab};
        if (next_box < entries.size()) {
            const Element& a = element(d, entry.id);
            const Element& b = element(d, entries[next_box].id);
            // A word that ends in a soft hyphen shows it when the line
            // breaks after it.
            tail.width += soft_hyphen_width(context.container(), a);
            const bool text = b.kind == ElementKind::Text || b.kind == ElementKind::Space;
            // Preserved spaces that would end the line hang past it: they
            // take no room from the word before them.
            const bool hangs = b.kind == ElementKind::Space && b.style->white_space == ws::kPreWrap;
            const bool collapses_away = (collapses(a) && collapses(b)) || hangs;
            if (text && !opportunity && a.style->float_side == 0 &&
                is_inline_display(a.style->display) && !is_line_break(a) && !is_line_break(b) &&
                !may_break_between(d, item_of(d, entry.id).element,
                                   item_of(d, entries[next_box].id).element, container_ws)) {
                const Tail& next = tails[next_box];
                // A text that starts with a hyphen after this word may
                // break behind the hyphen: only the hyphen must follow.
                // Break-all text breaks behind its first character.
                const bool break_all = a.kind == ElementKind::Text && b.kind == ElementKind::Text &&
                                       b.style->word_break == 1;
                const std::string_view b_text =
                    break_all ? text_element::measured_text(b) : std::string_view(b.text);
                size_t lead = a.kind == ElementKind::Text && b.kind == ElementKind::Text &&
                                      !b.text_measure.use_display_text && !break_all
                                  ? words_break_after_leading_hyphen(a.text, b.text)
                                  : 0;
                if (break_all) {
                    lead = break_all_first_cut(b_text);
                    if (lead >= b_text.size()) lead = 0;
                }
                const DocumentContainer* c = context.container();
                if (hangs) {
                    // What follows the hanging spaces (the edges of the
                    // boxes they close, more spaces, a tab) hangs with them
                    // and leaves the line after them, where it may break.
                    tail = {between, 0, Tail::kNoTab};
                } else if (lead > 0 && c != nullptr && c->ops != nullptr &&
                           c->ops->text_width != nullptr) {
                    tail = {between + clamp_length(c->ops->text_width(
                                          c->self, b_text.substr(0, lead), b.style->font)),
                            0, Tail::kNoTab};
                    tail.text = true;
                    tail.cuttable = !break_all && cuts_anywhere(b);
                    tail.before_tab = closing;
                } else if (!collapses_away && is_preserved_tab(b)) {
                    // Its width is known once the line is.
                    tail = {next.width, between, static_cast<uint32_t>(next_box)};
                } else {
                    const float w =
                        collapses_away ? 0.0f
                                       : text_width_of(d, context, available, entries[next_box].id);
                    tail = next.tab != Tail::kNoTab
                               ? Tail{next.width, between + w + next.before_tab, next.tab}
                               : Tail{between + w + next.width, 0, Tail::kNoTab};
                    tail.text =
                        next.tab == Tail::kNoTab && !collapses_away && b.kind == ElementKind::Text;
                    // A soft hyphen is not cut from the word before it.
                    tail.cuttable =
                        tail.text &&
                        ((cuts_anywhere(b) && !starts_with_soft_hyphen(b)) || next.cuttable);
                    if (next.tab == Tail::kNoTab && splits_off_space(a, b))
                        tail.text = tail.cuttable = tail.space = true;
                    if (tail.text) tail.before_tab = closing;
                }
            } else if (tails[next_box].to_end >= 0 && !collapses(a) && !opportunity &&
                       a.style->float_side == 0 && !is_atomic_box(d, entry.id) &&
                       !is_line_break(a)) {
                // Spaces that the line's end drops, then the end of the
                // content or a forced break: the edges of the boxes they
                // close stay on this line with the word. The line may break
                // after an atomic box whatever follows it.
                tail.width = std::max(tail.width, between + tails[next_box].to_end);
            }
        }
        const Element& here = element(d, entry.id);
        if (here.kind == ElementKind::Space && collapses(here)) {
            if (next_box == entries.size() || is_line_break(element(d, entries[next_box].id)))
                tail.to_end = between;
            else if (tails[next_box].to_end >= 0)
                tail.to_end = between + tails[next_box].to_end;
            if (tail.to_end > 0) tail.to_end = edges_kept_to_end(d, entries, i, tail.to_end);
        }
        tails[i] = tail;
        next_box = i;
        closing = 0;
        between = 0;
        opportunity = false;
    }
    return tails;
}

bool ascii_space(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
}

// Whether the declared `text-overflow` asks for an ellipsis.
bool asks_for_ellipsis(std::string_view text) {
    while (!text.empty() && ascii_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && ascii_space(text.back())) text.remove_suffix(1);
    constexpr std::string_view kWord = "ellipsis";
    if (text.size() != kWord.size()) return false;
    for (size_t i = 0; i < kWord.size(); ++i) {
        const char c =
            text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != kWord[i]) return false;
    }
    return true;
}

float container_text_width(const DocumentContainer* c, std::string_view text, uint64_t font) {
    if (c == nullptr || c->ops == nullptr || c->ops->text_width == nullptr) return 0;
    return c->ops->text_width(c->self, text.substr(0, text.find('\0')), font);
}

// The text record of a text item, made when it has none.
TextItemRecord& text_record(Document& d, RenderItemId id) {
    RenderItem& r = item_of(d, id);
    if (!r.fragments) r.fragments.emplace();
    return *r.fragments;
}

// The bytes of the longest prefix of whole characters of `text` that ends
// at or before `room` in `font`, with its width.
std::pair<size_t, float> fitting_prefix(const DocumentContainer* c, std::string_view text,
                                        uint64_t font, float room) {
    std::vector<size_t> ends{0};
    for (size_t i = 0; i < text.size();) {
        size_t next = i + 1;
        while (next < text.size() && (static_cast<uint8_t>(text[next]) & 0xC0) == 0x80) ++next;
        ends.push_back(next);
        i = next;
    }
    size_t lo = 0, hi = ends.size() - 1;
    float width = 0;
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        const float w = container_text_width(c, text.substr(0, ends[mid]), font);
        if (exceeds(w, room)) {
            hi = mid - 1;
        } else {
            lo = mid;
            width = w;
        }
    }
    return {ends[lo], lo == 0 ? 0.0f : width};
}

// `text-overflow: ellipsis` on a clipping container: lines that reach past
// the content box lose the text beyond the room left for the ellipsis.
// Whether the container clips, runs left to right and declares
// `text-overflow: ellipsis`; the declared text is read only where an
// ellipsis could show.
[[gnu::noinline]] bool clipping_container_asks_for_ellipsis(const Document& d,
                                                            const LayoutContext& context,
                                                            const Element& ce,
                                                            ElementId container) {
    if (ce.style->direction == 1 || static_cast<uint32_t>(ce.kind) >= 23 ||
        context.options == nullptr || context.options->names == nullptr) {
        return false;
    }
    return asks_for_ellipsis(
        cascade::property_text(d, *context.options->names, container, "text-overflow"));
}
// Kept in line: most containers do not clip.
[[gnu::always_inline]] inline bool ellipsis_in_force(const Document& d,
                                                     const LayoutContext& context,
                                                     ElementId container) {
    const Element& ce = d.at(container);
    const bool clips = ce.style->overflow != 0 || (ce.style->contain & 0x10) != 0;
    if (!clips) [[likely]]
        return false;
    return clipping_container_asks_for_ellipsis(d, context, ce, container);
}

void truncate_lines(Placer& p) {
    Document& d = p.document;
    const Element& ce = element(d, p.container);
    p.ic.ellipsis = ellipsis_in_force(d, p.context, item_of(d, p.container).element);
    p.ic.ellipses.clear();
    const DocumentContainer* c = p.context.container();
    const float e = p.ic.ellipsis ? container_text_width(c, "\xe2\x80\xa6", ce.style->font) : 0.0f;
    const float width = p.constraints.content_width.value;
    const float limit = width - e;
    for (LineBox& line : p.ic.lines) {
        float right = line.left;
        for (const InlineItem& it : line.items) {
            if (it.kind == 0 && render_arena::get(d.render, it.item).fragments)
                text_record(d, it.item).visible_length = -1;
            right = std::max(right, item_right(d, it));
        }
        if (!p.ic.ellipsis || !exceeds(right, width)) continue;
        float end = line.left;
        bool hidden = false;
        Rect mark{0, line.top, e, line.height};
        for (const InlineItem& it : line.items) {
            const bool text =
                it.kind == 0 && render_arena::get(d.render, it.item).box_kind == BoxKind::Text;
            if (hidden) {
                if (text) text_record(d, it.item).visible_length = 0;
                continue;
            }
            if (!exceeds(item_right(d, it), limit)) {
                end = std::max(end, item_right(d, it));
                continue;
            }
            hidden = true;
            const Element& te = element(d, it.item);
            if (!text || !te.parent) continue;
            const RenderItem& r = render_arena::get(d.render, it.item);
            const std::string cut = r.fragments && r.fragments->use_override_text
                                        ? r.fragments->override_text
                                        : std::string(text_element::measured_text(te));
            const float left = item_left(d, it);
            const auto [bytes, prefix] =
                fitting_prefix(c, cut, d.at(*te.parent).style->font, limit - left);
            text_record(d, it.item).visible_length = static_cast<int32_t>(bytes);
            end = left + prefix;
            const RenderItem& cut_item = render_arena::get(d.render, it.item);
            mark.y = cut_item.pos.y;
            mark.height = cut_item.size.height;
        }
        mark.x = end;
        p.ic.ellipses.push_back(mark);
    }
}

// Ends the unbroken run, keeping its width without the collapsible white
// space at its end.
void end_run(InlineContext& ic) {
    ic.max_content = std::max(ic.max_content, ic.run - ic.run_space);
    ic.run = ic.run_space = 0;
    ic.run_after_space = true;
    ic.run_floats = ic.run_float_groups = 0;
    ic.run_float_sides = 0;
}

// Adds a float's advance to the run: beside the floats of the run, or
// below them when it clears a side they stand on (see run_floats).
[[gnu::noinline]] void add_grouped_run_float(InlineContext& ic, uint32_t clear, uint8_t side,
                                             float advance) {
    const float counted = std::max(ic.run_floats, ic.run_float_groups);
    if ((clear & ic.run_float_sides) != 0) {
        ic.run_float_groups = counted;
        ic.run_floats = 0;
        ic.run_float_sides = 0;
    }
    ic.run_floats += advance;
    ic.run_float_sides |= side;
    ic.run += std::max(ic.run_floats, ic.run_float_groups) - counted;
}
[[gnu::always_inline]] inline void add_run_float(InlineContext& ic, const ElementStyle& s,
                                                 float advance) {
    const uint8_t side = s.float_side == 2 ? 2 : 1;
    if (s.clear != 0 || ic.run_float_groups != 0) [[unlikely]]
        return add_grouped_run_float(ic, s.clear, side, advance);
    ic.run_floats += advance;
    ic.run_float_sides |= side;
    ic.run += advance;
}

// Adds an entry's advance to the unbroken run; a forced break (or a block
// among the inline content) ends the run, and collapsible white space
// collapses as it would on one line.
void extend_run(InlineContext& ic, const Element& e, uint8_t item_kind, float advance) {
    if (item_kind == 3 && ic.broken_run >= 0) {
        ic.broken_run += advance;
        ic.max_content = std::max(ic.max_content, ic.broken_run);
        return;
    }
    if (item_kind != 0) {
        ic.broken_run = -1;
        ic.run += advance;
        return;
    }
    if (e.style->display == kNone) return;
    if (e.style->float_side != 0) {
        // A float stands on the line beside the content around it.
        ic.broken_run = -1;
        add_run_float(ic, e.style, advance);
        return;
    }
    const bool line_break = is_line_break(e);
    if (!line_break && e.kind == ElementKind::Space && is_collapsing(e.style->white_space) &&
        ic.run_after_space)
        return;
    ic.broken_run = -1;
    if (line_break) {
        const float ended = ic.run - ic.run_space;
        end_run(ic);
        ic.broken_run = ended;
        return;
    }
    if (!is_inline_display(e.style->display)) {
        end_run(ic);
        return;
    }
    if (e.kind == ElementKind::Space && is_collapsing(e.style->white_space)) {
        ic.run += advance;
        ic.run_space += advance;
        ic.run_after_space = true;
        return;
    }
    ic.run += advance;
    ic.run_space = 0;
    ic.run_after_space = false;
}

// An absolutely positioned box is laid out where it would have stood: an
// inline-level one after the content before it on its line, a block-level
// one at the start of the line below (or of its own line when nothing but
// the starts of inline boxes came before it). The positioned pass takes that as its static
// position. Whether positioned box `a` stands behind the space that ends the content on a last line
// whose content passes the line's end: the line would have broken at that space, so the box stands
// where the next line would start (a forced break after it keeps it on the line).
[[gnu::noinline, gnu::cold]] bool behind_overfull_end(const Placer& p, const StaticAnchor& a) {
    const Document& d = p.document;
    if (!a.any_line || a.line + 1 != p.ic.lines.size() || a.before.kind != 0) return false;
    const Element& e = element(d, a.before.item);
    // The end of the line took the space away.
    if (!collapses(e) || !render_arena::get(d.render, a.before.item).collapsed) return false;
    const LineBox& line = p.ic.lines.back();
    return !ends_in_forced_break(d, line) &&
           exceeds(line.left + line.width, line.right + kFitSlack);
}

void place_static_anchors(Placer& p, const std::vector<StaticAnchor>& anchors) {
    Document& d = p.document;
    const float bw = p.constraints.content_width.value;
    const float bh = percent_height_base(p.constraints);
    for (const StaticAnchor& a : anchors) {
        Point at;
        if (p.ic.lines.empty()) {
            // Where the first line would have started: past its indent.
            if (element(d, a.id).style->static_inline != 0) at.x = p.indent;
        } else {
            const LineBox& line =
                p.ic.lines[a.any_line ? std::min(a.line, p.ic.lines.size() - 1) : 0];
            const size_t after = a.any_line ? std::min(a.after, line.items.size()) : 0;
            if (element(d, a.id).style->static_inline != 0) {
                // Beside the item as the flow put it, before the relative
                // offsets of the item and of the inline boxes around it that
                // are not around the positioned box as well.
                const auto unshifted = [&](const InlineItem& it, float x) {
                    const Element& e = element(d, it.item);
                    Point moved = render_layout::relative_offset(e.style, bw, bh);
                    if (e.parent) moved.x += inline_ancestors_offset(d, *e.parent, bw, bh).x;
                    if (const std::optional<ElementId> up = element(d, a.id).parent)
                        moved.x -= inline_ancestors_offset(d, *up, bw, bh).x;
                    return x - moved.x;
                };
                // A space the line's end took away leaves no room behind it.
                const auto right = [&](const InlineItem& it) {
                    return it.kind == 0 && item_of(d, it.item).collapsed ? item_left(d, it)
                                                                         : item_right(d, it);
                };
                // The end of the line may have taken that item away (a space
                // before a break): the box stands where the item began.
                InlineItem before = after > 0 ? line.items[after - 1] : InlineItem{};
                if (after > 0 && (before.item != a.before.item || before.kind != a.before.kind)) {
                    const auto found = std::find_if(
                        line.items.begin(), line.items.end(), [&](const InlineItem& it) {
                            return it.item == a.before.item && it.kind == a.before.kind;
                        });
                    before = found != line.items.end() ? *found : a.before;
                }
                at.x = after > 0 ? unshifted(before, right(before))
                       : line.items.empty()
                           ? line.left
                           : unshifted(line.items.front(), item_left(d, line.items.front()));
                at.y = line.top;
                if (after > 0 && behind_overfull_end(p, a)) {
                    at.x = line.left;
                    at.y = line.top + line.height;
                }
            } else {
                // Below the line when content came before it on the line;
                // the starts of inline boxes that open around it are not
                // content, so after those alone it stands at the line's top.
                const bool content_before =
                    std::any_of(line.items.begin(), line.items.begin() + ptrdiff_t(after),
                                [](const InlineItem& it) { return it.kind != 1; });
                // A block box starts at the content edge: the floats and
                // the indent shorten lines only.
                at.y = content_before ? line.top + line.height : line.top;
            }
        }
        render_layout::layout_positioned_child(d, p.context, at, a.id, p.constraints, p.fc);
    }
}

}  // namespace

namespace render_layout {

namespace {

// No inline content: no lines, so no first-line indent or marker either; the
// content takes no width. A line layout that is already empty is kept.
[[gnu::noinline]] void start_no_lines(std::optional<LineLayout>& kept, bool ellipsis) {
    LineLayout layout;
    layout.ellipsis = ellipsis;
    kept = std::move(layout);
}
[[gnu::always_inline]] inline LayoutResult lay_no_lines(Document& document,
                                                        const LayoutContext& context,
                                                        RenderItem& item) {
    const bool ellipsis = ellipsis_in_force(document, context, item.element);
    std::optional<LineLayout>& kept = item.line_layout;
    if (kept && kept->lines.empty() && kept->items.empty() && kept->ellipses.empty()) {
        kept->content_width = kept->preferred_width = kept->minimum_width = 0;
        kept->vertical_shift = 0;
        kept->ellipsis = ellipsis;
        return {0.0f, 0.0f};
    }
    start_no_lines(kept, ellipsis);
    return {0.0f, 0.0f};
}

[[gnu::noinline]] LayoutResult lay_lines(Document& document, const LayoutContext& context,
                                         RenderItemId id, const LayoutConstraints& constraints,
                                         FormattingContext& fc) {
    std::vector<Entry> entries;
    collect(document, id, entries);
    if (entries.empty()) return lay_no_lines(document, context, item_of(document, id));
    InlineContext ic;
    float marker = 0;
    Placer p{document,
             context,
             id,
             constraints,
             fc,
             ic,
             first_line_indent(document, context, id, constraints.width.value, marker)};
    p.marker_room = marker;
    const Element& own = element(document, id);
    p.preferred_indent = p.indent;
    if (of_container(own.style->text_indent)) [[unlikely]]
        p.preferred_indent = first_line_indent(document, context, id, 0, marker);
    if (marker == 0) p.run_indent = p.preferred_indent;
    p.marker_image = marker_image_height(document, context, id, own.style);
    const uint32_t container_ws = own.style->white_space;
    // The edges of the inline boxes first: what must stay free behind a box
    // may take those of boxes that open after it.
    for (const Entry& entry : entries) {
        if (entry.kind != 1) continue;
        render_layout::resolve_edges(document, entry.id, constraints.content_width.value);
        trim_split_edges(document, entry.id);
    }
    const std::vector<Tail> tails =
        no_break_tails(document, context, entries, constraints.content_width.value, container_ws);
    bool after_break = false;
    // The last box entry that is not a float, and the edges placed since:
    // a float met inside a word takes the rest of that word from its tail.
    size_t word_box = entries.size();
    float edges_since = 0;
    std::vector<StaticAnchor> anchors;
    p.anchors = &anchors;
    ic.run = p.preferred_indent;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        ic.pending_advance = 0;
        ic.pending_text = ic.pending_cuttable = ic.pending_space = false;
        ic.float_joined = 0;
        if (ic.pending_tab) ic.pending_tab.reset();
        if (entry.kind == 3) {
            // It takes no room in the line; it is placed once the lines are.
            const bool any = !ic.lines.empty();
            anchors.push_back({entry.id,
                               any ? ic.lines.size() - 1 : 0,
                               any ? ic.lines.back().items.size() : 0,
                               any,
                               {}});
            if (any && !ic.lines.back().items.empty())
                anchors.back().before = ic.lines.back().items.back();
            continue;
        }
        RenderItem& r = item_of(document, entry.id);
        const Element& e = element(document, entry.id);
        InlineItem item;
        item.item = entry.id;
        if (entry.kind == 1) {
            if (r.box_kind == BoxKind::Inline || r.box_kind == BoxKind::Text)
                r.line_fragments.clear();
            r.pos = {};
            r.size = {};
            item.kind = 1;
            item.width = start_edges(document, entry.id);
            item.height = e.style->font_metrics.height;
            edges_since += item.width;
        } else if (entry.kind == 2) {
            item.kind = 3;
            item.width = end_edges(document, entry.id);
            item.height = e.style->font_metrics.height;
            edges_since += item.width;
        } else {
            if (e.style->float_side == 0) {
                if (word_box == entries.size() || !tails[word_box].text) ic.word_floats.clear();
                word_box = i;
                edges_since = 0;
            } else if (word_box < entries.size() && tails[word_box].text) {
                ic.float_joined = std::max(0.0f, tails[word_box].width - edges_since);
            }
            ic.pending_advance = tails[i].width;
            ic.pending_text = tails[i].text;
            ic.pending_cuttable = tails[i].cuttable;
            ic.pending_space = tails[i].space;
            if (tails[i].tab != Tail::kNoTab) {
                ic.pending_tab = entries[tails[i].tab].id;
                ic.pending_before_tab = tails[i].before_tab;
            } else {
                ic.pending_closing = tails[i].before_tab;
            }
            if (is_collapsing(container_ws)) {
                if (e.kind == ElementKind::Break) {
                    after_break = true;
                    if (e.style->clear != 0) ic.clearing_breaks = true;
                } else if (collapses(e)) {
                    if (after_break) {
                        r.collapsed = true;
                        continue;
                    }
                    after_break = true;
                } else if (e.kind == ElementKind::Space) {
                    after_break = e.text == "\n";
                } else {
                    after_break = false;
                }
            } else if (e.kind == ElementKind::Break && e.style->clear != 0) {
                ic.clearing_breaks = true;
            }
            if (r.box_kind == BoxKind::Text) {
                const Size s = replaced_intrinsic_size(document, constraints.content_width.value,
                                                       context, r.element);
                r.size = {s.width, e.style->font_metrics.height};
                if (r.fragments) r.fragments->hyphen = false;
                r.margin = {};
                r.padding = {};
                r.border = {};
                item.min_width = s.width;
            }
        }
        const size_t lines_at = ic.lines.size();
        const float advance = place_item(p, item);
        if (lines_at != 0 && ic.lines.size() == lines_at && !ic.reopen &&
            exceeds(ic.lines.back().height, ic.lines.back().band))
            fit_grown_line(p);
        extend_run(ic, element(document, entry.id), item.kind, advance);
    }
    const float last_run = ic.run - ic.run_space;
    end_run(ic);
    if (!ic.lines.empty()) finish_line(p, true);
    // Content that lays no line (floats, collapsed spaces, positioned boxes)
    // has no first line to indent; without a line nothing broke the run, so
    // the last run is the only one.
    if (ic.lines.empty()) ic.max_content = std::max(0.0f, last_run - p.preferred_indent);
    place_floats_below(p, ic.lines.empty() ? 0.0f : ic.lines.back().top + ic.lines.back().height);
    place_static_anchors(p, anchors);
    for (const RenderItemId t : ic.broken_texts) {
        render_tree::fit_to_fragments(document, t);
        const ElementStyle& s = element(document, t).style;
        const bool anywhere = s.word_break == 1 || s.word_break == 3 || s.overflow_wrap == 2;
        if (anywhere && constraints.content_width.value <= 0) continue;
        const float whole = text_width_of(document, context, constraints.content_width.value, t);
        ic.preferred_width = std::max(ic.preferred_width, whole);
    }
    truncate_lines(p);
    RenderItem& c = item_of(document, id);
    if (!ic.lines.empty()) {
        LineBox& last = ic.lines.back();
        c.size.height = last.top + last.height;
        // A br that clears floats at the end of the content takes the
        // container's content below them.
        if (ic.clearing_breaks) {
            if (const std::optional<float> to = break_clearance(p, last))
                c.size.height = std::max(c.size.height, *to);
        }
    }
    LineLayout layout;
    for (const LineBox& line : ic.lines) {
        LineRecord rec;
        rec.top = line.top;
        rec.left = line.left;
        rec.right = line.right;
        rec.width = line.width;
        rec.height = line.height;
        rec.baseline = line.baseline;
        for (const InlineItem& it : line.items) {
            if (it.kind == 0) rec.items.push_back(it.item);
        }
        layout.lines.push_back(std::move(rec));
    }
    layout.items = std::move(ic.broken_texts);
    layout.ellipsis = ic.ellipsis;
    layout.ellipses = std::move(ic.ellipses);
    const float preferred = std::max(ic.preferred_width, ic.max_content);
    layout.content_width = ic.preferred_width;
    layout.preferred_width = preferred;
    layout.minimum_width = ic.minimum_width;
    render_tree::set_line_layout(document, id, std::move(layout));
    return {preferred, ic.minimum_width};
}

}  // namespace

LayoutResult layout_inline_content(Document& document, const LayoutContext& context,
                                   RenderItemId id, const LayoutConstraints& constraints,
                                   FormattingContext& fc) {
    // A container of no children is common enough (empty blocks, spacers)
    // to be told apart before the line state is set up.
    RenderItem& item = item_of(document, id);
    if (item.children.empty()) return lay_no_lines(document, context, item);
    return lay_lines(document, context, id, constraints, fc);
}

}  // namespace render_layout
}  // namespace vireolay
