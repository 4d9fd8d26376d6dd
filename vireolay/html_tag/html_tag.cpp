#include "vireolay/html_tag/html_tag.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "vireolay/base/invariant.h"
#include "vireolay/css_tokenizer/component_value.h"
#include "vireolay/element/lookups.h"
#include "vireolay/element/microsyntaxes.h"
#include "vireolay/html/strings.h"
#include "vireolay/string_id/string_table.h"
#include "platform/cstd/cstd.h"

namespace vireolay::html_tag {
namespace {

StringTable& names_of(const PatchOptions& options) {
    if (options.names == nullptr) invariant_failed("element set-up: a name table");
    return *options.names;
}

std::optional<std::string> attribute(const Document& document, ElementId id,
                                     std::string_view name) {
    return element::attribute(document.elements, id, name);
}

std::string_view cut_at_nul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// A text value: the attribute as it is written.
void add_text(Document& document, const PatchOptions& options, ElementId id,
              std::string_view attribute_name, std::string_view property, bool with_container) {
    if (const std::optional<std::string> value = attribute(document, id, attribute_name)) {
        add_presentational_declaration(document, id, string_id::intern(names_of(options), property),
                                       *value, with_container);
    }
}

// The align attribute of a div, p, tr, td or th: left, right and center (or
// middle) align the block-level boxes inside as well as the lines, as a
// center element does; any other value is text-align's own. A heading's
// aligns its lines only (middle as center).
void add_align(Document& document, const PatchOptions& options, ElementId id,
               bool moves_blocks = true) {
    std::optional<std::string> value = attribute(document, id, "align");
    if (!value) return;
    const std::string lower = html::ascii_lower(*value);
    const bool centre = lower == "center" || lower == "middle";
    if (moves_blocks && (lower == "left" || lower == "right")) {
        *value = "-webkit-" + lower;
    } else if (centre) {
        *value = moves_blocks ? "-webkit-center" : "center";
    }
    add_presentational_declaration(document, id, string_id::intern(names_of(options), "text-align"),
                                   *value, false);
}

// A length value: an HTML dimension as px or a percentage; with the zero
// check, a dimension of (nearly) zero is dropped too.
void add_length(Document& document, const PatchOptions& options, ElementId id,
                std::string_view attribute_name, std::string_view property, bool zero_check) {
    const std::optional<std::string> value = attribute(document, id, attribute_name);
    if (!value) return;
    const element::HtmlDimension d = element::parse_dimension(*value);
    if (d.kind == 2) return;
    if (zero_check && std::fabs(d.value) < 0.0001f) return;
    const StringId property_id = string_id::intern(names_of(options), property);
    if (d.kind == 1) {
        add_presentational_length(document, id, d.value, property_id, css_kind::kPercentage, 1, "");
    } else {
        add_presentational_length(document, id, d.value, property_id, css_kind::kDimension, 1,
                                  "px");
    }
}

// The value as a C integer, cut to 32 bits; `read` tells whether a digit
// was read.
int32_t integer_of(std::string_view text, bool& read) {
    const cstd::IntParse parsed = cstd::strtoll(text);
    read = parsed.end != 0;
    return static_cast<int32_t>(parsed.value);
}

void add_integer_px(Document& document, const PatchOptions& options, ElementId id,
                    std::string_view property, int32_t n) {
    add_presentational_length(document, id, static_cast<float>(n),
                              string_id::intern(names_of(options), property), css_kind::kDimension,
                              0, "px");
}

void set_up_link(Document& document, const PatchOptions& options, ElementId id) {
    DocumentContainer* c = options.container;
    const bool has_ops = c != nullptr && c->ops != nullptr;
    const std::optional<std::string> rel = attribute(document, id, "rel");
    if (rel && *rel == "stylesheet") {
        const std::optional<std::string> media = attribute(document, id, "media");
        const std::optional<std::string> href = attribute(document, id, "href");
        if (href && has_ops && c->ops->import_css != nullptr) {
            std::string base_url;
            const std::string css = c->ops->import_css(c->self, *href, base_url);
            if (!css.empty()) {
                Document::add_css_text(document, css, base_url, media.value_or(""));
                return;
            }
        }
    }
    if (has_ops && c->ops->link != nullptr) c->ops->link(c->self, id);
}

void set_up_table(Document& document, const PatchOptions& options, ElementId id) {
    add_length(document, options, id, "width", "width", true);
    add_length(document, options, id, "height", "height", false);
    if (const std::optional<std::string> spacing = attribute(document, id, "cellspacing")) {
        bool read = false;
        const int32_t n = integer_of(*spacing, read);
        if (read && n >= 0) add_integer_px(document, options, id, "border-spacing", n);
    }
    if (const std::optional<std::string> border = attribute(document, id, "border")) {
        bool read = false;
        int32_t n = integer_of(*border, read);
        if (!read || n < 0) n = 1;
        add_integer_px(document, options, id, "border-width", n);
    }
    add_text(document, options, id, "bgcolor", "background-color", true);
}

// A heading, h1 to h6, whose align attribute aligns its lines.
bool is_heading(const Document& document, ElementId id) {
    if (!is_element_box(document.at(id).kind)) return false;
    static const StringId kHeadings[] = {string_id::builtin_id("h1"), string_id::builtin_id("h2"),
                                         string_id::builtin_id("h3"), string_id::builtin_id("h4"),
                                         string_id::builtin_id("h5"), string_id::builtin_id("h6")};
    const StringId tag = document.at(id).tag;
    return std::ranges::find(kHeadings, tag) != std::end(kHeadings);
}

// A col or colgroup, whose width attribute is its column's width.
bool is_column(const Document& document, ElementId id) {
    if (!is_element_box(document.at(id).kind)) return false;
    static const StringId kCol = string_id::builtin_id("col");
    static const StringId kColgroup = string_id::builtin_id("colgroup");
    const StringId tag = document.at(id).tag;
    return tag == kCol || tag == kColgroup;
}

void set_up_cell(Document& document, const PatchOptions& options, ElementId id) {
    add_length(document, options, id, "width", "width", true);
    add_length(document, options, id, "height", "height", true);
    if (const std::optional<std::string> background = attribute(document, id, "background")) {
        // The value is one url token of its own, never CSS text to be read:
        // whatever it holds, it can only name the image.
        ComponentValue url = css_tokenizer::make_token(css_kind::kUrl, *background);
        std::vector<ComponentValue> value;
        value.push_back(std::move(url));
        add_presentational_declaration(document, id,
                                       string_id::intern(names_of(options), "background-image"),
                                       std::move(value), false);
    }
    add_text(document, options, id, "bgcolor", "background-color", true);
    add_align(document, options, id);
    add_text(document, options, id, "valign", "vertical-align", false);
}

}  // namespace

void add_presentational_declaration(Document& document, ElementId element, StringId property,
                                    std::variant<std::string, std::vector<ComponentValue>> value,
                                    bool with_container) {
    PendingDeclaration entry;
    entry.value = std::move(value);
    entry.property = property;
    entry.uses_container = with_container;
    document.at(element).pending_declarations.push_back(std::move(entry));
}

void add_presentational_length(Document& document, ElementId element, float number,
                               StringId property, int32_t kind, uint8_t number_type,
                               std::string_view unit) {
    std::vector<ComponentValue> value;
    value.push_back(css_tokenizer::make_token(
        kind, std::string(kind == css_kind::kPercentage ? "" : unit), number, number_type));
    add_presentational_declaration(document, element, property, std::move(value), false);
}

std::string_view font_size_keyword(std::string_view size) {
    bool read = false;
    int32_t n = integer_of(size, read);
    if (!size.empty() && (size.front() == '+' || size.front() == '-')) n = std::clamp(n, -7, 7) + 3;
    if (n <= 1) return "x-small";
    if (n == 2) return "small";
    if (n == 3) return "medium";
    if (n == 4) return "large";
    if (n == 5) return "x-large";
    return "xx-large";
}

void init_svg_fonts_and_children(Document& document, const PatchOptions& options,
                                 ElementId element) {
    StringTable& names = names_of(options);
    if (is_element_box(document.at(element).kind)) {
        bool inside_svg = false;
        for (std::optional<ElementId> at = document.at(element).parent; at && !inside_svg;
             at = document.at(*at).parent) {
            inside_svg = html::ascii_lower(Document::tag_name(document, names, *at)) == "svg";
        }
        const std::string name = html::ascii_lower(Document::tag_name(document, names, element));
        const bool takes_fonts =
            name == "svg" || (inside_svg && (name == "a" || name == "g" || name == "text" ||
                                             name == "tspan" || name == "textpath"));
        if (takes_fonts) {
            for (const std::string_view property :
                 {"font-family", "font-weight", "font-style", "font-size"}) {
                std::optional<std::string> value = attribute(document, element, property);
                if (!value || value->empty()) continue;
                if (property == "font-size" &&
                    value->find_first_not_of("0123456789.") == std::string::npos) {
                    *value += "px";
                }
                value->resize(cut_at_nul(*value).size());
                add_presentational_declaration(
                    document, element, string_id::intern(names, property), std::move(*value), true);
            }
        }
    }
    const std::vector<ElementId> children = document.at(element).children;
    for (const ElementId child : children) init_html_tag(document, options, child);
}

void init_html_tag(Document& document, const PatchOptions& options, ElementId element) {
    DocumentContainer* c = options.container;
    const bool has_ops = c != nullptr && c->ops != nullptr;
    switch (document.at(element).kind) {
        case ElementKind::Base: {
            if (has_ops && c->ops->set_base_url != nullptr) {
                const std::optional<std::string> href = attribute(document, element, "href");
                c->ops->set_base_url(c->self, href ? &*href : nullptr);
            }
            return;
        }
        case ElementKind::Div:
        case ElementKind::Paragraph:
            add_align(document, options, element);
            break;
        case ElementKind::Font:
            add_text(document, options, element, "color", "color", true);
            add_text(document, options, element, "face", "font-family", false);
            if (const std::optional<std::string> size = attribute(document, element, "size")) {
                add_presentational_declaration(document, element,
                                               string_id::intern(names_of(options), "font-size"),
                                               std::string(font_size_keyword(*size)), false);
            }
            break;
        case ElementKind::Image:
            document.at(element).kind_state =
                ImageSource{attribute(document, element, "src").value_or(""), 0};
            add_length(document, options, element, "width", "width", false);
            add_length(document, options, element, "height", "height", false);
            return;
        case ElementKind::Link:
            set_up_link(document, options, element);
            return;
        case ElementKind::Table:
            set_up_table(document, options, element);
            break;
        case ElementKind::Cell:
            set_up_cell(document, options, element);
            break;
        case ElementKind::Body:
            // The page's colours of old documents: its background, which
            // the canvas takes from the body, and its text colour.
            add_text(document, options, element, "bgcolor", "background-color", true);
            add_text(document, options, element, "text", "color", true);
            break;
        case ElementKind::Title: {
            std::string text;
            Document::append_text_content(document, element, text);
            if (has_ops && c->ops->set_caption != nullptr)
                c->ops->set_caption(c->self, cut_at_nul(text));
            return;
        }
        case ElementKind::Row:
            add_length(document, options, element, "height", "height", false);
            add_align(document, options, element);
            add_text(document, options, element, "valign", "vertical-align", false);
            add_text(document, options, element, "bgcolor", "background-color", true);
            break;
        case ElementKind::Svg:
            init_svg_fonts_and_children(document, options, element);
            for (const std::string_view side : {"width", "height"}) {
                const std::optional<std::string> value = attribute(document, element, side);
                if (value && !value->empty())
                    add_length(document, options, element, side, side, false);
            }
            return;
        case ElementKind::Input:
        case ElementKind::Select:
        case ElementKind::TextArea:
            init_svg_fonts_and_children(document, options, element);
            build_form_control(document, options, element);
            return;
        case ElementKind::Style: {
            std::string text;
            for (const ElementId t : document.at(element).style_texts) text += document.at(t).text;
            Document::add_css_text(document, text, "", "");
            return;
        }
        case ElementKind::Script:
        case ElementKind::Text:
        case ElementKind::Space:
        case ElementKind::Comment:
        case ElementKind::CData:
            return;
        default:
            if (is_column(document, element)) {
                add_length(document, options, element, "width", "width", false);
            } else if (is_heading(document, element)) {
                add_align(document, options, element, false);
            }
            break;
    }
    init_svg_fonts_and_children(document, options, element);
}

}  // namespace vireolay::html_tag
