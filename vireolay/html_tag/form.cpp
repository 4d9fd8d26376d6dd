// The inner boxes of form controls: engine-made children with "vl-" tags
// and fixed style texts that show a control's text or a slider's parts.

#include <cstdio>
#include <optional>
#include <string>

#include "vireolay/css_parser/component_values.h"
#include "vireolay/element/lookups.h"
#include "vireolay/element/microsyntaxes.h"
#include "vireolay/html/strings.h"
#include "vireolay/html_tag/html_tag.h"
#include "vireolay/web_color/web_color.h"
#include "platform/cstd/cstd.h"

namespace vireolay::html_tag {
namespace {

// A text box or label always has a line: an empty text shows U+200B.
constexpr std::string_view kZeroWidthSpace = "\xE2\x80\x8B";
constexpr std::string_view kBullet = "\xE2\x80\xA2";

std::string_view shown(std::string_view text) {
    return text.empty() ? kZeroWidthSpace : text;
}

std::optional<std::string> attribute(const Document& document, ElementId id,
                                     std::string_view name) {
    return element::attribute(document.elements, id, name);
}

// "MM/dd/yyyy" of a value "yyyy-mm-dd" of exactly ten bytes; none when it
// does not read as a date (days are not checked against the month).
std::optional<std::string> format_date(std::string_view value) {
    if (value.size() != 10) return std::nullopt;
    char buffer[10];
    value.copy(buffer, 10);
    size_t position = 0;
    const std::optional<int32_t> year = element::parse_digits(buffer, position, 4);
    if (!year || position >= 10 || buffer[position] != '-') return std::nullopt;
    ++position;
    const std::optional<int32_t> month = element::parse_digits(buffer, position, 2);
    if (!month || position >= 10 || buffer[position] != '-') return std::nullopt;
    ++position;
    const std::optional<int32_t> day = element::parse_digits(buffer, position, 2);
    if (!day || position < 10) return std::nullopt;
    if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    char out[32];
    std::snprintf(out, sizeof out, "%02d/%02d/%04d", static_cast<int>(*month),
                  static_cast<int>(*day), static_cast<int>(*year));
    return std::string(out);
}

// One bullet per UTF-8 character.
std::string bullets(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) out += kBullet;
    }
    return out;
}

void build_text_box(Document& document, StringTable& names, ElementId id, const std::string& type,
                    const std::optional<std::string>& value) {
    std::string text;
    bool placeholder = false;
    if (type == "date") {
        const std::optional<std::string> date = value ? format_date(*value) : std::nullopt;
        placeholder = !date;
        text = date.value_or("mm/dd/yyyy");
    } else if (value && !value->empty()) {
        text = *value;
    } else if (const std::optional<std::string> hint = attribute(document, id, "placeholder");
               hint && !hint->empty()) {
        text = *hint;
        placeholder = true;
    }
    if (type == "password" && !placeholder) text = bullets(text);

    const float size = element::attribute_number(document, id, "size", 20.0f);
    // Outside 1 to 1000 the width is the default size's.
    // Every step is rounded to single precision, also where the machine
    // would keep more (x87).
    const float columns = size >= 1 && size <= 1000 ? size : 20.0f;
    volatile float width = columns * 0.636f;
    width = width + 0.182f;
    if (type == "number") width = width - 0.91f;
    std::string style =
        "display:block;flex:1 1 auto;min-width:0;overflow:hidden;white-space:pre;width:" +
        cstd::format_fixed(static_cast<double>(width), 6) + "em";
    if (placeholder) style += ";color:#a9a9a9";
    Document::create_child_element(document, names, id, "vl-input-text", style, shown(text));
    if (type == "number") {
        Document::create_child_element(document, names, id, "vl-input-spin",
                                       "display:block;flex:none;width:10px;align-self:stretch", "");
    }
}

float range_position(const Document& document, ElementId id) {
    const float min = element::attribute_number(document, id, "min", 0.0f);
    const float max = element::attribute_number(document, id, "max", 100.0f);
    const float value = element::attribute_number(document, id, "value", min + (max - min) * 0.5f);
    if (min >= max) return 0;
    float position = (value - min) / (max - min);
    if (position > 1) position = 1;
    if (!(position > 0)) position = 0;
    return position;
}

void build_input(Document& document, StringTable& names, ElementId id) {
    const std::optional<std::string> type_attribute = attribute(document, id, "type");
    const std::string type =
        type_attribute ? html::ascii_lower(*type_attribute) : std::string("text");
    const bool checked = attribute(document, id, "checked").has_value();
    const std::optional<std::string> value = attribute(document, id, "value");

    FormControlState state;
    if (const auto* previous = std::get_if<FormControlState>(&document.at(id).kind_state))
        state = *previous;
    state.type = type;
    state.checked = checked;

    if (element::input_type_has_text_box(type)) {
        build_text_box(document, names, id, type, value);
    } else if (type == "submit" || type == "reset" || type == "button") {
        const std::string label = value              ? *value
                                  : type == "submit" ? "Submit"
                                  : type == "reset"  ? "Reset"
                                                     : "";
        Document::create_child_element(document, names, id, "vl-input-text",
                                       "display:block;white-space:pre", shown(label));
    } else if (type == "range") {
        state.range_position = range_position(document, id);
        const std::string percent =
            cstd::format_g(static_cast<double>(state.range_position) * 100.0) + "%";
        const ElementId track = Document::create_child_element(
            document, names, id, "vl-range-track",
            "display:block;flex:1 1 auto;position:relative;min-width:0", "");
        // The thumb's centre sits on the track's line, which the input's
        // flex box centres: a thumb taller or lower than the input stays
        // centred on it, as a styled slider expects.
        Document::create_child_element(document, names, track, "vl-range-thumb",
                                       "display:block;position:absolute;top:0;left:" + percent +
                                           ";transform:translate(-" + percent + ",-50%)",
                                       "");
        document.at(track).created_late = 1;
    } else if (type == "color") {
        state.color.reset();
        if (value && !value->empty()) {
            state.color = style::parse_color(
                names, css_parser::parse_component_values(*value, css_parser::kGroupAndStrip),
                nullptr);
        }
    }
    document.at(id).kind_state = std::move(state);
}

}  // namespace

void build_form_control(Document& document, const PatchOptions& options, ElementId element) {
    if (options.names == nullptr) return;
    StringTable& names = *options.names;
    const ElementKind kind = document.at(element).kind;
    if (kind != ElementKind::Input && kind != ElementKind::Select && kind != ElementKind::TextArea)
        return;
    Document::remove_inner_boxes(document, names, element);
    if (kind == ElementKind::Input) {
        build_input(document, names, element);
    } else if (kind == ElementKind::Select) {
        std::string text;
        bool found = false;
        element::select_shown_option_text(document, names, element, false, text, found);
        if (!found) element::select_shown_option_text(document, names, element, true, text, found);
        Document::create_child_element(
            document, names, element, "vl-select-value",
            "display:block;flex:1 1 auto;min-width:0;overflow:hidden;white-space:pre",
            shown(html::trim(text, html::kWhitespace)));
    } else {
        const std::optional<std::string> placeholder = attribute(document, element, "placeholder");
        if (!placeholder || placeholder->empty()) return;
        if (!Document::text_without_inner_boxes(document, names, element).empty()) return;
        const ElementId box = Document::create_child_element(
            document, names, element, "vl-placeholder", "display:inline", *placeholder);
        document.at(box).created_late = 1;
    }
}

}  // namespace vireolay::html_tag
