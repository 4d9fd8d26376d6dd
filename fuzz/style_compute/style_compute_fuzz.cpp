// Computes the styles of a small fixed document under arbitrary bytes,
// taken as the document's own sheet and as the style attribute of one
// element, with style sharing on and off. Every element box must end with
// a computed style, text runs with the inline-text display, and sharing
// must not change any computed value that the two runs are compared on.
// The bytes are also a transform text: wherever the short-cut tokenizer
// accepts them, it must agree with the general parser; and a grid track
// list and line placement, which must keep within their limits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/css_viewport.h"
#include "vireolay/cascade/cascade.h"
#include "vireolay/cascade/inline_style.h"
#include "vireolay/computed/computed.h"
#include "vireolay/html_tag/html_tag.h"
#include "vireolay/css_effects/css_effects.h"
#include "vireolay/css_parser/component_values.h"
#include "vireolay/document/build.h"

namespace {

using namespace vireolay;

// The parts feed each other: --b holds --a twice, so the span's width of var(--b, 2px) resolves
// through two levels to "1px 1px", and the 2px fallback applies only when --b gives no value. The
// repeated p and li elements with the same class give style sharing something to share, while the
// id on the last li lets the input's sheet tell it from the others.
constexpr std::string_view kPage =
    "<!DOCTYPE html><html lang=en style='--a: 1px; --b: var(--a) var(--a)'><body class='a b'><div "
    "id=x>"
    "<p class=a>one <a href=#>two</a></p><p class=a>three</p><ul><li class=a>1<li>2<li id=l>3</ul>"
    "<span title=t style='width: var(--b, 2px)'>s</span><input type=text><select><option>o</select>"
    "<fieldset><legend>l</legend></fieldset><textarea>t</textarea><p></p></div></body></html>";

// Two NaN values count as equal here, because a plain == on NaN is false and would report a
// difference between two identical results. The unit and the predefined flag must match as well,
// so 0 in one unit differs from 0 in another.
bool same_length(const CssLength& a, const CssLength& b) {
    return a.unit == b.unit && a.is_predefined == b.is_predefined &&
           (a.value == b.value || (a.value != a.value && b.value != b.value));
}

// Order matters: the lists are compared index by index, and equal sizes are checked first so that
// b[i] stays in range.
bool same_transforms(const std::vector<TransformFunction>& a,
                     const std::vector<TransformFunction>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const TransformFunction& x = a[i];
        const TransformFunction& y = b[i];
        // Gives the six bare floats the NaN rule that same_length applies to lengths.
        const auto eq = [](float p, float q) { return p == q || (p != p && q != q); };
        if (x.kind != y.kind || !same_length(x.x, y.x) || !same_length(x.y, y.y) || !eq(x.a, y.a) ||
            !eq(x.b, y.b) || !eq(x.c, y.c) || !eq(x.d, y.d) || !eq(x.e, y.e) || !eq(x.f, y.f)) {
            return false;
        }
    }
    return true;
}

// Compares two token trees by walking them in step. The recursion goes as deep as the nesting the
// two trees have in common and stops at the first difference.
bool same_values(const std::vector<ComponentValue>& a, const std::vector<ComponentValue>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const ComponentValue& x = a[i];
        const ComponentValue& y = b[i];
        // The number is compared by its own equality with no NaN allowance added, unlike the
        // length comparison above.
        if (x.kind != y.kind || x.text != y.text || !(x.number == y.number)) return false;
        // The source spelling and the number type are compared for plain tokens only; for other
        // kinds these two fields are ignored and the children decide.
        if (css_kind::is_token(x.kind) && (x.repr != y.repr || x.number_type != y.number_type))
            return false;
        if (!same_values(x.children, y.children)) return false;
    }
    return true;
}

// The check runs one way: the quick tokenizer may refuse any text, but what it accepts must give
// the same values and the same transforms as the general parser.
void check_transform_text(StringTable& names, std::string_view text) {
    std::vector<ComponentValue> fast;
    if (!css_effects::tokenize_transform_text(text, fast)) {
        // A refusal has to leave the output empty, so that no half-read tokens remain for a caller
        // that turns to the general parser.
        if (!fast.empty()) std::abort();
        return;
    }
    const std::vector<ComponentValue> full =
        css_parser::parse_component_values(text, css_parser::kGroupAndStrip);
    if (!same_values(fast, full)) std::abort();
    std::vector<TransformFunction> a, b;
    // The return values must agree, and the outputs are compared even when both calls refuse, so
    // anything left behind by a failed parse has to match too.
    if (css_effects::parse_transform_functions(names, fast, a) !=
            css_effects::parse_transform_functions(names, full, b) ||
        !same_transforms(a, b)) {
        std::abort();
    }
}

bool same_tracks(const std::vector<GridTrack>& a, const std::vector<GridTrack>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const GridTrack& x = a[i];
        const GridTrack& y = b[i];
        if (x.min_kind != y.min_kind || x.max_kind != y.max_kind || !same_length(x.min, y.min) ||
            !same_length(x.max, y.max) ||
            !(x.flex == y.flex || (x.flex != x.flex && y.flex != y.flex))) {
            return false;
        }
    }
    return true;
}

// The position of the repeated tracks and the fit flag are compared along with both track lists,
// since equal tracks repeated at another place form a different list. The line names are not
// compared here.
bool same_track_list(const GridTrackList& a, const GridTrackList& b) {
    return a.auto_index == b.auto_index && a.auto_fit == b.auto_fit &&
           same_tracks(a.tracks, b.tracks) && same_tracks(a.auto_tracks, b.auto_tracks);
}

bool same_edge(const GridLine& a, const GridLine& b) {
    return a.number == b.number && a.name == b.name && a.edge_name == b.edge_name &&
           a.span == b.span;
}

bool same_placement(const GridLinePlacement& a, const GridLinePlacement& b) {
    return same_edge(a.start, b.start) && same_edge(a.end, b.end);
}

// An empty list equals only another empty list; the size test also keeps b[i] in range.
bool same_lengths(const std::vector<CssLength>& a, const std::vector<CssLength>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!same_length(a[i], b[i])) return false;
    }
    return true;
}

// The image and size lists may differ in length within one style, so each is matched against its
// counterpart in the other style and walked in its own loop. The remaining layer lists are
// compared whole at the end.
bool same_layers(const ElementStyle& a, const ElementStyle& b) {
    if (a.background_image.size() != b.background_image.size() ||
        a.background_size.size() != b.background_size.size()) {
        return false;
    }
    for (size_t i = 0; i < a.background_image.size(); ++i) {
        const CssImage& x = a.background_image[i];
        const CssImage& y = b.background_image[i];
        // The stop counts are settled here because the loop below indexes both gradients with one
        // counter.
        if (x.kind != y.kind || x.url != y.url ||
            x.gradient.stops.size() != y.gradient.stops.size())
            return false;
        for (size_t s = 0; s < x.gradient.stops.size(); ++s) {
            const auto& p = x.gradient.stops[s].position;
            const auto& q = y.gradient.stops[s].position;
            // A stop without a position matches only another stop without one. Only positions are
            // compared, so a differing stop colour would pass unnoticed.
            if (p.has_value() != q.has_value() || (p && !same_length(*p, *q))) return false;
        }
    }
    for (size_t i = 0; i < a.background_size.size(); ++i) {
        if (!same_length(a.background_size[i].width, b.background_size[i].width) ||
            !same_length(a.background_size[i].height, b.background_size[i].height)) {
            return false;
        }
    }
    return same_lengths(a.background_position_x, b.background_position_x) &&
           same_lengths(a.background_position_y, b.background_position_y) &&
           a.background_attachment == b.background_attachment &&
           a.background_repeat == b.background_repeat && a.background_clip == b.background_clip &&
           a.background_origin == b.background_origin &&
           a.background_image_baseurl == b.background_image_baseurl;
}

// The amount follows the NaN rule by hand because it is a bare float; the offsets and the blur get
// it through same_length.
bool same_filters(const std::vector<FilterFunction>& a, const std::vector<FilterFunction>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const FilterFunction& x = a[i];
        const FilterFunction& y = b[i];
        if (x.kind != y.kind ||
            !(x.amount == y.amount || (x.amount != x.amount && y.amount != y.amount)) ||
            !(x.color == y.color) || !same_length(x.offset_x, y.offset_x) ||
            !same_length(x.offset_y, y.offset_y) || !same_length(x.blur, y.blur)) {
            return false;
        }
    }
    return true;
}

bool within_limits(const std::vector<GridTrack>& tracks) {
    if (tracks.size() > kMaxGridTracks) return false;
    for (const GridTrack& t : tracks) {
        // The tests use the order of the enumerators: a minimum may go no further than
        // kMaxContent, a maximum no further than kFitContent. A flexible size is refused as a
        // minimum, so the flex factor matters only for the maximum. Reordering the enumerators
        // changes what is accepted here.
        if (t.min_kind == GridTrack::kFlex || t.min_kind > GridTrack::kMaxContent ||
            t.max_kind > GridTrack::kFitContent) {
            return false;
        }
        // Written as a negated >= so that NaN fails along with negative factors; flex < 0 would
        // let NaN through.
        if (t.max_kind == GridTrack::kFlex && !(t.flex >= 0)) return false;
    }
    return true;
}

// Names of a list in line order and within the list's lines and budget.
bool names_within_limits(const std::vector<GridLineName>& names, size_t lines) {
    for (size_t i = 0; i < names.size(); ++i) {
        // A list of n tracks has n + 1 lines, so a line equal to the track count is still valid:
        // with 2 tracks the lines are 0, 1 and 2. Neighbours may be equal, because one line can
        // carry several names.
        if (names[i].line > lines || (i > 0 && names[i].line < names[i - 1].line)) return false;
    }
    return true;
}

// The result of the track parser is ignored on purpose: the limits below must hold for the list
// whether the text was accepted or refused.
void check_grid_text(StringTable& names, std::string_view text) {
    const std::vector<ComponentValue> values =
        css_parser::parse_component_values(text, css_parser::kGroupAndStrip);
    GridTrackList list;
    (void)css_effects::parse_grid_tracks(values.data(), values.size(), list, &names);
    if (!within_limits(list.tracks) || !within_limits(list.auto_tracks)) std::abort();
    // An index of zero or more must come with repeated tracks, and a negative index with none;
    // either one without the other aborts.
    if ((list.auto_index >= 0) == list.auto_tracks.empty()) std::abort();
    // The index may equal the number of fixed tracks, which puts the repeated ones after the last:
    // with 3 fixed tracks the range is -1 to 3. The cast keeps the comparison signed, since -1
    // turned into a size would be huge.
    if (list.auto_index > static_cast<int32_t>(list.tracks.size()) || list.auto_index < -1)
        std::abort();
    // One budget covers both name lists together, so two lists that would each fit alone can still
    // be too many.
    if (list.names.size() + list.auto_names.size() > kMaxGridLineNames) std::abort();
    if (!names_within_limits(list.names, list.tracks.size() + list.auto_tracks.size()) ||
        !names_within_limits(list.auto_names, list.auto_tracks.size())) {
        std::abort();
    }
    GridLine edge;
    if (css_effects::parse_grid_edge(values.data(), values.size(), edge, names, false)) {
        if (edge.number < -kMaxGridLine || edge.number > kMaxGridLine) std::abort();
        // A span counts tracks, so it starts at 1; a negative number is valid only for an edge
        // that is not a span.
        if (edge.span && edge.number < 1) std::abort();
        if (!edge.span && !edge.is_auto() && edge.number == 0) std::abort();
    } else if (!edge.is_auto()) {
        std::abort();
    }
    std::array<std::vector<ComponentValue>, 4> parts;
    // An accepted shorthand promises that each of its four parts is a valid edge by itself. The
    // edge variable is reused, and only the return value counts here.
    if (css_effects::expand_grid_placement(values.data(), values.size(), 4, parts, names)) {
        for (const std::vector<ComponentValue>& part : parts) {
            if (!css_effects::parse_grid_edge(part.data(), part.size(), edge, names, true))
                std::abort();
        }
    }
}

// Compares a chosen set of properties, so a difference in one that is not listed goes unseen; add
// new properties here to have them checked. Opacity and flex_grow use plain equality, so NaN in
// either would count as a difference.
bool same(const ElementStyle& a, const ElementStyle& b) {
    return a.color == b.color && a.display == b.display && a.position == b.position &&
           a.visibility == b.visibility && a.text_align == b.text_align &&
           a.white_space == b.white_space && a.background_color == b.background_color &&
           a.opacity == b.opacity && a.cursor == b.cursor && a.content == b.content &&
           same_length(a.width, b.width) && same_length(a.height, b.height) &&
           same_length(a.margin_left, b.margin_left) && same_length(a.padding_top, b.padding_top) &&
           same_length(a.font_size, b.font_size) && a.float_side == b.float_side &&
           a.flex_grow == b.flex_grow && same_length(a.flex_basis, b.flex_basis) &&
           same_transforms(a.transforms, b.transforms) &&
           same_track_list(a.grid_template_columns, b.grid_template_columns) &&
           same_track_list(a.grid_template_rows, b.grid_template_rows) &&
           same_track_list(a.grid_auto_rows, b.grid_auto_rows) &&
           same_placement(a.grid_column, b.grid_column) && same_placement(a.grid_row, b.grid_row) &&
           a.justify_self == b.justify_self && same_layers(a, b) &&
           same_filters(a.filters, b.filters) &&
           same_filters(a.backdrop_filters, b.backdrop_filters);
}

// Runs the parser, the cascade and the style computation over kPage with the given sheet. Two
// calls with the same sheet differ only through the options, which is what the sharing comparison
// relies on.
Document build(const std::string& sheet, const PatchOptions& options) {
    CreationStages stages;
    use_html_parser(stages);
    cascade::use_cascade(stages);
    computed::use_style_computation(stages);
    // Only the address is stored: the sheet must stay alive until create_from_html returns,
    // because the callback below reads it back through the context pointer.
    stages.context = &sheet;
    stages.init_html_tag = [](const void* context, Document& d, const PatchOptions& o,
                              ElementId root) {
        html_tag::init_html_tag(d, o, root);
        d.sheet_sources.push_back(
            SheetSource{*static_cast<const std::string*>(context), "base/", ""});
    };
    return Document::create_from_html(kPage, "", options, stages);
}

}  // namespace

// The bytes as every attribute that element set-up reads, on elements of
// each kind with such attributes; set up twice, every queued declaration
// is stored and each control holds one set of inner boxes.
void check_presentational_attributes(Document& d, const PatchOptions& options,
                                     std::string_view text) {
    StringTable& names = *options.names;
    // The root is used without a test, so the caller has to make sure that the document has one.
    const ElementId host = *d.root;
    // The order is part of the code below, which picks entries by position: 6 is the svg that
    // takes the text child, 7 and 8 are the two inputs. A new entry placed before these shifts
    // them.
    constexpr std::pair<ElementKind, std::string_view> kKinds[] = {
        {ElementKind::Font, "font"},     {ElementKind::Table, "table"},
        {ElementKind::Cell, "td"},       {ElementKind::Row, "tr"},
        {ElementKind::Image, "img"},     {ElementKind::Div, "div"},
        {ElementKind::Svg, "svg"},       {ElementKind::Input, "input"},
        {ElementKind::Input, "input"},   {ElementKind::TextArea, "textarea"},
        {ElementKind::Select, "select"}, {ElementKind::Generic, "text"}};
    constexpr std::string_view kAttributes[] = {
        "align",  "valign",      "bgcolor",     "background", "width",
        "height", "color",       "face",        "size",       "cellspacing",
        "border", "font-family", "font-weight", "font-style", "font-size",
        "value",  "placeholder", "min",         "max"};
    std::vector<ElementId> made;
    for (const auto& [kind, tag] : kKinds) {
        const ElementId id = Document::create_element_of_kind(d, kind);
        Document::set_element_name(d, names, id, tag);
        for (const std::string_view name : kAttributes)
            Document::set_attribute(d, names, id, name, text);
        // The svg must have been made before the Generic entry is reached, or made[6] would lie
        // outside the vector; the entry therefore stays after it in kKinds.
        Document::append_child(d, kind == ElementKind::Generic ? made[6] : host,
                               id);  // the text under the svg
        made.push_back(id);
    }
    // One input reads the bytes as its type, the other as a range.
    Document::set_attribute(d, names, made[7], "type", text);
    // By now min, max and value already hold the raw bytes, so the range input has to cope with
    // limits that may not be numbers at all.
    Document::set_attribute(d, names, made[8], "type", "range");
    // The second round repeats set-up on elements that are already set up, and must neither leave
    // declarations unprocessed nor build the inner boxes again.
    for (int round = 0; round < 2; ++round) {
        cascade::set_up_element(d, options, host);
        cascade::parse_style_attributes(d, options);
    }
    for (const ElementId id : made) {
        const Element& e = d.at(id);
        if (e.pending_processed != e.pending_declarations.size()) std::abort();
        size_t inner = 0;
        for (const ElementId child : e.children)
            inner += Document::is_inner_box(d, names, child) ? 1 : 0;
        // Two is the most that one set may hold; a control whose two boxes were built twice would
        // have four.
        if (inner > 2) std::abort();
    }
    // Nothing is compared after this call: it only has to get through the styles that the odd
    // attributes led to.
    computed::compute_styles(d, options, host, true);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The table and the cache outlive a single input, so names and cached style texts from earlier
    // inputs can still be present. Both have to last equally long if cached entries refer to names
    // in the table.
    static const std::shared_ptr<StringTable> names = string_id::new_table();
    static cascade::StyleTextCache cache;
    const std::string text(reinterpret_cast<const char*>(data), size);
    check_transform_text(*names, text);
    check_grid_text(*names, text);
    // The options keep pointers to this local and to the static table and cache, so it is declared
    // before the documents that are built with them.
    DocumentContainer container{nullptr, &fuzz::kViewportContainerOps};
    PatchOptions options;
    options.names = names.get();
    options.container = &container;
    options.style_cache = &cache;

    options.share_styles = 1;
    Document shared = build(text, options);
    options.share_styles = 0;
    Document alone = build(text, options);
    // The loop uses one id for both documents, so the element lists must be equally long. The root
    // is tested here because later steps dereference it without asking.
    if (shared.elements.size() != alone.elements.size() || !shared.root) std::abort();
    for (ElementId id = 0; id < shared.elements.size(); ++id) {
        const Element& e = shared.elements[id];
        if (e.kind == ElementKind::Text || e.kind == ElementKind::Space) {
            // Text that is not attached to a parent is skipped, as it takes no part in the tree
            // whose styles were computed.
            if (e.parent && e.style->display != display_value::kInlineText) std::abort();
            continue;
        }
        if (!is_element_box(e.kind) || !e.parent) continue;
        // A serial of 0 is taken as the mark of a style that was never computed.
        if (e.style->style_serial == 0) std::abort();
        if (!same(e.style, alone.elements[id].style)) std::abort();
    }

    // This adds elements to the shared document, so it has to come after the comparison, which
    // needs both documents to have the same ids.
    check_presentational_attributes(shared, options, text);

    // The same bytes as a style attribute, computed twice.
    const ElementId target = *shared.root;
    Document::set_attribute(shared, *names, target, "style", text);
    computed::compute_styles(shared, options, target, true);
    // A copy is taken because the next computation may replace the element's style; a reference
    // could end up comparing the new style with itself.
    const ElementStyle first = shared.at(target).style;
    computed::compute_styles(shared, options, target, true);
    // Computing again with nothing changed must give the same values, so a result that depends on
    // what the previous run left behind shows up here.
    if (!same(first, shared.at(target).style)) std::abort();
    return 0;
}
