// The per-element style driver with style sharing, the subtree walk, and
// the creation stages that queue sheet texts and compute the styles.

#include <algorithm>
#include <charconv>

#include "vireolay/base/cancel.h"
#include "vireolay/base/invariant.h"
#include "vireolay/cascade/inline_style.h"
#include "vireolay/computed/computed.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/document/text.h"
#include "vireolay/html/strings.h"
#include "vireolay/html_tag/html_tag.h"

namespace vireolay::computed {
namespace {

StringTable& names_of(const PatchOptions& options) {
    if (options.names == nullptr) invariant_failed("computed: the options carry the name table");
    return *options.names;
}

void append_number(std::string& out, uint64_t value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

// The parent's serial, the tag, the recorded rules with their applied
// flags and the style text: what elements that may share have to agree on.
// The style text comes last, after a mark that the rules part never holds.
std::string share_key(const Document& document, const Element& e) {
    std::string key;
    const bool has_parent = e.parent && is_element_box(document.at(*e.parent).kind);
    append_number(key, has_parent ? document.at(*e.parent).style->style_serial : 0);
    key += '#';
    append_number(key, e.tag);
    for (const MatchedRule& m : e.matched_rules) {
        key += m.applied != 0 ? '|' : '!';
        append_number(key, (static_cast<uint64_t>(m.rule->origin) << 32) + m.rule->order);
    }
    if (const auto style = e.attributes.find("style"); style != e.attributes.end()) {
        key += '{';
        key += style->second;
    }
    return key;
}

// Whether the element's declared values can only come from its matched
// rules and its style text, so that an element with the same rules and the
// same text may take its style. Asked once the style text is applied, so
// that a var() of the text refuses too.
bool may_share(Document& document, const PatchOptions& options, const Element& e) {
    if (e.generated != 0 || !e.states.empty()) return false;
    for (const auto& [property, d] : e.declared.declarations) {
        if (d.has_var) return false;
    }
    // Asked at most once, and only when an id or an attribute needs it.
    std::optional<bool> ids_seen;
    const auto ids = [&] {
        if (!ids_seen)
            ids_seen = rules_use_ids(document, names_of(options), options.scan_id_selectors != 0);
        return *ids_seen;
    };
    if (e.id != names::kEmpty && ids()) return false;
    for (const auto& [name, value] : e.attributes) {
        if (name == "class" || name == "style" || name.starts_with("data-")) continue;
        if (name == "id" && !ids()) continue;
        return false;
    }
    return true;
}

bool compound_uses_id(const StringTable& names, const Selector& compound,
                      std::vector<const Selector*>& pending) {
    for (const SimpleSelector& s : compound.simple_selectors) {
        if (s.kind == SimpleSelectorKind::Id) return true;
        if (s.kind == SimpleSelectorKind::Attribute &&
            html::equals_ignoring_ascii_case(*string_id::resolve(names, s.name), "id")) {
            return true;
        }
        for (const SharedSelector& nested : s.arguments()) pending.push_back(nested.get());
    }
    return false;
}

// The inherited text values of a parent, for the text runs under it.
void inherit_text_values(ElementStyle& text, const ElementStyle& parent) {
    text.color = parent.color;
    text.visibility = parent.visibility;
    text.direction = parent.direction;
    text.text_align = parent.text_align;
    text.text_indent = parent.text_indent;
    text.text_transform = parent.text_transform;
    text.white_space = parent.white_space;
    text.overflow_wrap = parent.overflow_wrap;
    text.word_break = parent.word_break;
    text.font_smoothing = parent.font_smoothing;
    text.line_height = parent.line_height;
    text.line_height_px = parent.line_height_px;
    text.letter_spacing = parent.letter_spacing;
    text.word_spacing = parent.word_spacing;
    text.tab_size = parent.tab_size;
    text.cursor = parent.cursor;
    text.font_size = parent.font_size;
    text.font_weight = parent.font_weight;
    text.font_style = parent.font_style;
    text.font_family = parent.font_family;
    text.font_variant_numeric = parent.font_variant_numeric;
    text.font_feature_settings = parent.font_feature_settings;
    text.font_size_keyword = parent.font_size_keyword;
    text.font_monospace = parent.font_monospace;
    text.font = parent.font;
    text.font_metrics = parent.font_metrics;
    text.text_decoration_line = parent.text_decoration_line;
    text.text_decoration_style = parent.text_decoration_style;
    text.text_decoration_color = parent.text_decoration_color;
    text.text_decoration_thickness = parent.text_decoration_thickness;
    text.text_underline_offset = parent.text_underline_offset;
    text.decorations = parent.decorations;
    text.text_emphasis_style = parent.text_emphasis_style;
    text.text_emphasis_position = parent.text_emphasis_position;
    text.text_emphasis_color = parent.text_emphasis_color;
    text.text_shadows = parent.text_shadows;
    text.border_collapse = parent.border_collapse;
    text.list_style_type = parent.list_style_type;
    text.list_style_position = parent.list_style_position;
}

}  // namespace

float default_font_size(const PatchOptions& options) {
    const DocumentContainer* c = options.container;
    if (c != nullptr && c->ops != nullptr && c->ops->default_font_size != nullptr) {
        return c->ops->default_font_size(c->self);
    }
    return 16.0f;
}

std::string default_font_name(const PatchOptions& options) {
    const DocumentContainer* c = options.container;
    if (c != nullptr && c->ops != nullptr && c->ops->default_font_name != nullptr)
        return c->ops->default_font_name(c->self);
    return "-apple-system, system-ui, sans-serif";
}

bool selector_uses_id(const StringTable& names, const Selector& selector) {
    std::vector<const Selector*> pending{&selector};
    while (!pending.empty()) {
        const Selector* s = pending.back();
        pending.pop_back();
        for (const Selector* compound = s; compound != nullptr; compound = compound->left.get()) {
            if (compound_uses_id(names, *compound, pending)) return true;
        }
    }
    return false;
}

bool rules_use_ids(Document& document, const StringTable& names, bool scan) {
    if (document.rules_use_ids != 2) return document.rules_use_ids != 0;
    bool uses = true;
    if (scan) {
        uses = false;
        for (const StyleRuleList* list :
             {&document.master_sheet, &document.author_sheet, &document.extra_sheet}) {
            for (const SharedSelector& rule : *list) {
                if (selector_uses_id(names, *rule)) {
                    uses = true;
                    break;
                }
            }
            if (uses) break;
        }
    }
    document.rules_use_ids = uses ? 1 : 0;
    return uses;
}

void compute_element_style(Document& document, const PatchOptions& options, ElementId element) {
    StringTable& names = names_of(options);
    ++document.style_generation;
    // The element's boxes are laid out again with their new style.
    element_changed(document, true, element);

    Element& e = document.at(element);
    if (const auto style = e.attributes.find("style"); style != e.attributes.end()) {
        const std::string text = style->second;
        if (e.base_saved == 0) {
            e.base_declared = e.declared;
            e.base_saved = 1;
        }
        if (options.style_cache != nullptr) {
            cascade::set_style_text(e.declared, names, *options.style_cache, text,
                                    options.container);
        } else {
            cascade::StyleTextCache local;
            cascade::set_style_text(e.declared, names, local, text, options.container);
        }
    }

    std::optional<std::string> key;
    if (options.share_styles == 1 && may_share(document, options, document.at(element))) {
        key = share_key(document, document.at(element));
        const auto hit = document.style_share_cache.find(*key);
        if (hit != document.style_share_cache.end()) {
            document.at(element).style = hit->second;
            return;
        }
    }

    const StyleContext context{&document, &options, element, &document};
    DeclarationStore store = std::exchange(document.at(element).declared, DeclarationStore{});
    resolve_var_references(names, store, context);
    document.at(element).declared = std::move(store);

    // The pass overwrites every field it owns and reads nothing of the
    // element's previous style, so it computes the record in place.
    ElementStyle& style = document.at(element).style.edit();
    compute(style, context);
    style.style_serial = ++document.style_serial_counter;
    if (key) document.style_share_cache.insert_or_assign(*key, document.at(element).style);
}

void style_text_node(Document& document, const PatchOptions& options, ElementId element) {
    Element& e = document.at(element);
    if (e.kind != ElementKind::Text && e.kind != ElementKind::Space) return;
    if (!e.parent || !is_element_box(document.at(*e.parent).kind)) return;
    const SharedStyle& parent_style = document.at(*e.parent).style;
    const ElementStyle& parent = *parent_style;
    // Text pieces under one parent that start from one record end with
    // equal values: they share the record the first of them made.
    Document::TextStyleMemo& memo = document.text_style_memo;
    if (memo.valid && memo.parent == *e.parent && memo.parent_style.same_record(parent_style) &&
        memo.from.same_record(e.style)) {
        e.style = memo.made;
    } else {
        const SharedStyle from = e.style;
        ElementStyle& made = e.style.edit();
        inherit_text_values(made, parent);
        made.display = display_value::kInlineText;
        made.float_side = 0;
        made.position = 0;
        memo = {*e.parent, parent_style, from, e.style, true};
    }
    const ElementStyle& text = *e.style;
    // The text that is measured and drawn.
    const DocumentContainer* c = options.container;
    const DocumentContainerOps* ops = c != nullptr ? c->ops : nullptr;
    TextMeasure& m = e.text_measure;
    m.use_display_text = false;
    if (text.text_transform != 0) {
        m.display_text = e.text;
        if (ops != nullptr && ops->transform_text != nullptr)
            ops->transform_text(c->self, m.display_text, text.text_transform);
        m.use_display_text = true;
    }
    // Soft hyphens, zero width spaces and word joiners are not drawn and take
    // no room; line layout shows a hyphen where the line breaks at a soft
    // hyphen.
    for (const std::string_view hidden :
         {text_element::kSoftHyphen, text_element::kZeroWidthSpace, text_element::kWordJoiner,
          text_element::kZeroWidthNoBreakSpace}) {
        if (e.kind != ElementKind::Text || e.text.find(hidden) == std::string::npos) continue;
        if (!m.use_display_text) m.display_text = e.text;
        for (size_t at = m.display_text.find(hidden); at != std::string::npos;
             at = m.display_text.find(hidden, at)) {
            m.display_text.erase(at, hidden.size());
        }
        m.use_display_text = true;
    }
    const bool collapsible = text_element::is_collapsible_space(e);
    if (collapsible) {
        m.display_text = " ";
        m.use_display_text = true;
    } else if (e.text.size() == 1 &&
               (e.text[0] == '\t' || e.text[0] == '\n' || e.text[0] == '\r')) {
        m.display_text = e.text[0] == '\t' ? "    " : "";
        m.use_display_text = true;
    }
    // The width stays while the font and the text it came from do.
    const uint32_t ws = text.white_space;
    const bool kept_line_feed = e.kind == ElementKind::Space &&
                                (ws == 2 || ws == 3 || ws == 4 || ws == 5) && e.text == "\n";
    if (kept_line_feed || parent.font == 0) {
        m.dirty = 0;
        m.width = 0;
        m.height = 0;
        m.font = 0;
    } else {
        m.height = parent.font_metrics.height;
        const int32_t key = !m.use_display_text ? -3
                            : collapsible       ? -2
                                                : static_cast<int32_t>(text.text_transform);
        if (parent.font != m.font || key != m.run_key) {
            if (m.run != 0 && ops != nullptr && ops->release_text_run != nullptr)
                ops->release_text_run(c->self, m.run);
            m.run = 0;
            m.font = parent.font;
            m.run_key = key;
            m.dirty = 1;
            if (ops == nullptr || ops->defers_text_measurement == nullptr ||
                !ops->defers_text_measurement(c->self)) {
                text_element::measure(document, c, element);
            }
        }
    }
    m.draw_spaces = parent.font_metrics.draw_spaces;
}

namespace {

// A textarea with text loses its placeholder box before it is styled.
void drop_placeholder_of_filled_textarea(Document& document, const StringTable& names,
                                         ElementId id) {
    for (const ElementId child : document.at(id).children) {
        if (!Document::is_inner_box(document, names, child)) continue;
        if (!Document::text_without_inner_boxes(document, names, id).empty()) {
            Document::remove_inner_boxes(document, names, id);
        }
        return;
    }
}

}  // namespace

void compute_styles(Document& document, const PatchOptions& options, ElementId element,
                    bool recursive) {
    // Parents before children, children in order, without recursion: trees
    // are as deep as the builder's cap lets them be. A finishing entry runs
    // once the element's children are done. A cancelled walk stops at the
    // next element and leaves the rest as it was.
    struct Step {
        ElementId id;
        bool finish;
    };
    std::vector<Step> pending{{element, false}};
    while (!pending.empty()) {
        if (work_cancelled()) return;
        const Step step = pending.back();
        pending.pop_back();
        const ElementId id = step.id;
        if (step.finish) {
            finish_element(document, options, id, true);
            continue;
        }
        const ElementKind kind = document.at(id).kind;
        if (kind == ElementKind::Style) {
            document.at(id).style.edit().display = display_value::kNone;
            continue;
        }
        if (kind == ElementKind::Text || kind == ElementKind::Space) {
            style_text_node(document, options, id);
            continue;
        }
        if (!is_element_box(kind)) continue;
        if (kind == ElementKind::TextArea)
            drop_placeholder_of_filled_textarea(document, names_of(options), id);
        compute_element_style(document, options, id);
        finish_element(document, options, id, false);
        pending.push_back({id, true});
        if (!recursive) continue;
        const std::vector<ElementId>& children = document.at(id).children;
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back({*it, false});
    }
}

float declared_root_font_size(const Document& document, const PatchOptions& options,
                              ElementId root) {
    const float base = default_font_size(options);
    // The sheets' and set-up's declarations with the style attribute on top,
    // as the style computation will see them.
    const Element& e = document.at(root);
    DeclarationStore scratch;
    const DeclarationStore* declared = &e.declared;
    if (const auto style = e.attributes.find("style");
        style != e.attributes.end() && options.names != nullptr) {
        scratch.declarations = e.declared.declarations;
        scratch.next_order = e.declared.next_order;
        cascade::StyleTextCache local;
        cascade::set_style_text(scratch, *options.names,
                                options.style_cache != nullptr ? *options.style_cache : local,
                                style->second, options.container);
        declared = &scratch;
    }
    const auto it = declared->declarations.find(names::kFontSize);
    if (it == declared->declarations.end() || !it->second.value.is_length()) return base;
    const CssLength& size = it->second.value.as_length();
    if (size.is_predefined) return keyword_font_size(base, size.keyword_index(), base);
    css_length::PxContext px;
    px.viewport_width = document.media.width;
    px.viewport_height = document.media.height;
    px.root_font_size = base;
    px.font_size = base;
    px.ex_size = base / 2;
    px.ch_size = base / 2;
    return css_length::to_px(px, size, base);
}

void use_style_computation(CreationStages& stages) {
    stages.init_html_tag = [](const void*, Document& document, const PatchOptions& options,
                              ElementId root) { html_tag::init_html_tag(document, options, root); };
    stages.root_font_size = [](const void*, const Document& document, const PatchOptions& options,
                               ElementId root) {
        return std::optional<CssLength>(
            px_length(declared_root_font_size(document, options, root)));
    };
    stages.compute_styles = [](const void*, Document& document, const PatchOptions& options,
                               ElementId id, bool recursive) {
        compute_styles(document, options, id, recursive);
    };
}

}  // namespace vireolay::computed
