// The effect values of the computed-value pass that are built from raw
// component values: the transform list, the filter lists, the clip shape
// and the transform origin and box.

#include <algorithm>
#include <cmath>
#include <optional>

#include "vireolay/computed/computed.h"
#include "vireolay/css_effects/css_effects.h"
#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/string_id/string_table.h"
#include "vireolay/html/strings.h"

namespace vireolay::computed {
// The declared raw component values of the property; none for any other
// value and for an empty list.
static std::optional<std::vector<ComponentValue>> raw_values(const DeclarationStore& store,
                                                             StringId property) {
    // A missing declaration, a value of another kind and an empty list look the same to the
    // callers: each gives nullopt, so a caller that gets a list may read its first element without
    // a size check.
    const auto it = store.declarations.find(property);
    if (it == store.declarations.end() || it->second.value.tag() != css_value::kRaw)
        return std::nullopt;
    std::vector<ComponentValue> values = it->second.value.as_raw();
    if (values.empty()) return std::nullopt;
    return values;
}

// Needs a non-null document and options in the context, as both are dereferenced unchecked. The
// old list is dropped first, then the functions are appended in a fixed order: translate, rotate,
// scale, and last those of transform. The order matters because transform functions do not
// commute.
void compute_transforms(ElementStyle& style, const StyleContext& context) {
    style.transforms.clear();
    StringTable& names = *context.options->names;
    const DeclarationStore& store = context.document->at(context.element).declared;
    std::vector<TransformFunction> parsed;
    // The individual properties, each as the function of its name.
    for (const StringId property : {names::kTranslate, names::kRotate, names::kScale}) {
        const std::optional<std::vector<ComponentValue>> values = raw_values(store, property);
        if (!values) continue;
        // A lone none adds no function, and the loop goes on to the next individual property.
        if (values->size() == 1 && css_parser::ident_text((*values)[0]) == "none") continue;
        // The property's own name serves as the function name, and its values become
        // comma-separated arguments. A translate list holding 10px and 20px becomes the text
        // translate(10px,20px), which is parsed again so that individual properties and transform
        // go through the same function parser.
        const SharedText name = string_id::resolve(names, property);
        std::string text = name ? *name : std::string();
        text.push_back('(');
        for (size_t i = 0; i < values->size(); ++i) {
            if (i > 0) text.push_back(',');
            text += css_parser::serialize_component_value((*values)[i], false);
        }
        text.push_back(')');
        const std::vector<ComponentValue> function =
            css_parser::parse_component_values(text, css_parser::kGroupAndStrip);
        // A property whose text does not parse is left out alone; the functions of the others
        // still count.
        if (css_effects::parse_transform_functions(names, function, parsed)) {
            for (TransformFunction& f : parsed) style.transforms.push_back(std::move(f));
        }
    }
    if (const std::optional<std::vector<ComponentValue>> values =
            raw_values(store, names::kTransform)) {
        if (css_effects::parse_transform_functions(names, *values, parsed)) {
            for (TransformFunction& f : parsed) style.transforms.push_back(std::move(f));
        }
    }
    // Conversion waits until all four sources have been appended, so that one context serves the
    // whole list.
    const css_length::PxContext px = length_context_for(style, context);
    for (TransformFunction& f : style.transforms) {
        css_length::resolve_to_px(px, f.x);
        css_length::resolve_to_px(px, f.y);
    }
}

// A length of a parsed filter in px after resolve_to_px: an expression left
// with a percentage counts against 0, a non-finite value as 0.
static float filter_px(const CssLength& length) {
    // With a base of 0 the percentage part of an expression vanishes: calc(10px + 50%) counts as
    // 10.
    const float v = length.calc ? css_length::evaluate(*length.calc, nullptr, 0) : length.value;
    // The test has to come before the caller's clamp: std::clamp hands a NaN back unchanged, and
    // an infinity would end at a limit instead of 0.
    return std::isfinite(v) ? v : 0;
}

// Shared by filter and backdrop-filter, which differ only in the property read and the list
// filled. The list is emptied before the declaration is looked up, so an element without one ends
// with no filters.
static void compute_filter_list(std::vector<FilterFunction>& list, StringId property,
                                const ElementStyle& style, const StyleContext& context) {
    list.clear();
    const std::optional<std::vector<ComponentValue>> values =
        raw_values(context.document->at(context.element).declared, property);
    if (!values || !css_effects::parse_filter_functions(*context.options->names, *values, list))
        return;
    const css_length::PxContext px = length_context_for(style, context);
    for (FilterFunction& f : list) {
        for (CssLength* l : {&f.offset_x, &f.offset_y, &f.blur}) {
            if (!l->is_predefined && l->unit != css_unit::kPercent)
                css_length::resolve_to_px(px, *l);
        }
        // The three lengths are rewritten as plain px numbers within fixed bounds: a blur of 300px
        // becomes 256, a negative blur 0, and an offset of -2000px becomes -1024.
        f.blur = px_length(std::clamp(filter_px(f.blur), 0.0f, 256.0f));
        f.offset_x = px_length(std::clamp(filter_px(f.offset_x), -1024.0f, 1024.0f));
        f.offset_y = px_length(std::clamp(filter_px(f.offset_y), -1024.0f, 1024.0f));
        // Takes the colour from the style being computed, so style.color must already hold its
        // final value when the filters are computed.
        if (f.color.is_current()) f.color = style.color;
    }
}

void compute_filters(ElementStyle& style, const StyleContext& context) {
    compute_filter_list(style.filters, names::kFilter, style, context);
    compute_filter_list(style.backdrop_filters, names::kBackdropFilter, style, context);
    // The flag is only ever raised here, never lowered: one element with a backdrop filter is
    // enough to mark the whole document. Without a font owner the list is still filled and only
    // the mark is skipped.
    if (!style.backdrop_filters.empty() && context.font_owner != nullptr)
        context.font_owner->has_backdrop_filter = 1;
}

}  // namespace vireolay::computed

namespace vireolay::computed {
namespace {

bool read_length(const ComponentValue& value, CssLength& out) {
    static const std::vector<std::string_view> kNoKeywords;
    return css_length::parse(out, value, css_length::kLength | css_length::kPercentage,
                             kNoKeywords);
}

bool read_non_negative(const ComponentValue& value, CssLength& out) {
    // Zero passes; only a value below 0 is refused. Used for radii, while inset sides and
    // positions go through read_length and may be negative.
    return read_length(value, out) && !(css_length::fixed_value(out) < 0);
}

// Gives four sides in the order top, right, bottom, left, and a fifth entry, the corner radius,
// only when round is present. A fifth length before round fails the shape.
bool parse_inset(const std::vector<ComponentValue>& args, std::vector<CssLength>& out) {
    size_t p = 0;
    std::vector<CssLength> sides;
    bool round = false;
    for (; p < args.size(); ++p) {
        if (css_parser::ident_text(args[p]) == "round") {
            round = true;
            ++p;
            break;
        }
        CssLength l;
        if (sides.size() == 4 || !read_length(args[p], l)) return false;
        sides.push_back(std::move(l));
    }
    if (sides.empty()) return false;
    const size_t n = sides.size();
    // Missing sides are filled as in the margin shorthand: 10px 20px gives 10, 20, 10, 20, and 1px
    // 2px 3px gives 1, 2, 3, 2.
    out = {sides[0], n > 1 ? sides[1] : sides[0], n > 2 ? sides[2] : sides[0],
           n > 3 ? sides[3] : (n > 1 ? sides[1] : sides[0])};
    if (round) {
        CssLength radius;
        // Exactly one radius must follow round. The size test comes first because p equals the
        // size when round is the last argument, and reading args[p] would then run past the end.
        if (p + 1 != args.size() || !read_non_negative(args[p], radius)) return false;
        out.push_back(std::move(radius));
    }
    return true;
}

// Serves circle with one radius and ellipse with two. The output holds the radii followed by the
// centre x and y, so circle(40px) gives 40px, 50%, 50%. A circle or ellipse without its radii
// fails.
bool parse_ellipse(const std::vector<ComponentValue>& args, size_t radii,
                   std::vector<CssLength>& out) {
    if (args.size() < radii) return false;
    for (size_t i = 0; i < radii; ++i) {
        CssLength r;
        if (!read_non_negative(args[i], r)) return false;
        out.push_back(std::move(r));
    }
    if (args.size() == radii) {
        out.push_back(percent_length(50));
        out.push_back(percent_length(50));
        return true;
    }
    // A centre takes exactly three more arguments: at, x and y. The size test also keeps the three
    // reads that follow in range.
    if (args.size() != radii + 3 || css_parser::ident_text(args[radii]) != "at") return false;
    // Each axis knows only its own keywords and center, so x must come before y: "at left top" is
    // read, "at top left" is not.
    const auto position = [](const ComponentValue& v, std::string_view low, std::string_view high,
                             CssLength& l) {
        const std::string word = css_parser::ident_text(v);
        if (word == "center")
            l = percent_length(50);
        else if (word == low)
            l = px_length(0);
        else if (word == high)
            l = percent_length(100);
        else
            return read_length(v, l);
        return true;
    };
    CssLength x, y;
    if (!position(args[radii + 1], "left", "right", x) ||
        !position(args[radii + 2], "top", "bottom", y))
        return false;
    out.push_back(std::move(x));
    out.push_back(std::move(y));
    return true;
}

bool parse_polygon(const std::vector<ComponentValue>& args, uint8_t& evenodd,
                   std::vector<CssLength>& out) {
    size_t p = 0;
    if (!args.empty()) {
        const std::string rule = css_parser::ident_text(args[0]);
        if (rule == "evenodd" || rule == "nonzero") {
            evenodd = rule == "evenodd" ? 1 : 0;
            // A fill rule must be followed by a comma, and the points then start at index 2.
            if (args.size() < 2 || args[1].kind != css_kind::kComma) return false;
            p = 2;
        }
    }
    while (p < args.size()) {
        CssLength x, y;
        if (p + 1 >= args.size() || !read_length(args[p], x) || !read_length(args[p + 1], y))
            return false;
        out.push_back(std::move(x));
        out.push_back(std::move(y));
        p += 2;
        if (p < args.size()) {
            // A comma must have something after it, so a trailing comma fails the polygon.
            if (args[p].kind != css_kind::kComma || p + 1 >= args.size()) return false;
            ++p;
        }
    }
    // Six lengths are three points, the fewest that enclose an area. For 0px 0px, 100% 0px, 50%
    // 100% the index p goes 0, 3, 6 and ends at 8 with exactly six.
    return out.size() >= 6;
}

}  // namespace

// The style is reset to no clip first, and the parsers write only to locals, so a shape that fails
// halfway leaves nothing behind. The layout of clip_shape_values depends on clip_shape: 1 inset, 2
// circle, 3 ellipse, 4 polygon.
void compute_clip_path(ElementStyle& style, const StyleContext& context) {
    style.clip_shape_values.clear();
    style.clip_shape = 0;
    style.clip_fill_evenodd = 0;
    const std::optional<std::vector<ComponentValue>> values =
        raw_values(context.document->at(context.element).declared, names::kClipPath);
    // The value must be one function and nothing else; a shape followed by a box keyword is two
    // values and gives no clip.
    if (!values || values->size() != 1 || (*values)[0].kind != css_kind::kFunction) return;
    const ComponentValue& function = (*values)[0];
    const std::string name = html::ascii_lower(function.text);
    std::vector<CssLength> numbers;
    uint8_t evenodd = 0;
    uint8_t shape = 0;
    if (name == "inset" && parse_inset(function.children, numbers))
        shape = 1;
    else if (name == "circle" && parse_ellipse(function.children, 1, numbers))
        shape = 2;
    else if (name == "ellipse" && parse_ellipse(function.children, 2, numbers))
        shape = 3;
    else if (name == "polygon" && parse_polygon(function.children, evenodd, numbers))
        shape = 4;
    if (shape == 0) return;
    style.clip_shape = shape;
    style.clip_fill_evenodd = shape == 4 ? evenodd : 0;
    const css_length::PxContext px = length_context_for(style, context);
    for (CssLength& l : numbers) css_length::resolve_to_px(px, l);
    style.clip_shape_values = std::move(numbers);
}

// Both axes start at 50%, which is also why center needs no assignment. A side keyword sets the
// axis it names wherever it stands, so "top left" and "left top" agree, while a length goes by
// position: first x, then y. Values after the second are ignored.
void compute_transform_origin(ElementStyle& style, const StyleContext& context) {
    style.transform_origin_x = percent_length(50);
    style.transform_origin_y = percent_length(50);
    const DeclarationStore& store = context.document->at(context.element).declared;
    if (const std::optional<std::vector<ComponentValue>> values =
            raw_values(store, names::kTransformOrigin)) {
        bool complete = true;
        for (size_t i = 0; i < values->size() && i < 2; ++i) {
            const ComponentValue& v = (*values)[i];
            const std::string word = css_parser::ident_text(v);
            if (word == "left")
                style.transform_origin_x = percent_length(0);
            else if (word == "right")
                style.transform_origin_x = percent_length(100);
            else if (word == "top")
                style.transform_origin_y = percent_length(0);
            else if (word == "bottom")
                style.transform_origin_y = percent_length(100);
            else if (word == "center")
                continue;
            else if (!read_length(v,
                                  i == 0 ? style.transform_origin_x : style.transform_origin_y)) {
                complete = false;
                break;
            }
        }
        if (complete) {
            const css_length::PxContext px = length_context_for(style, context);
            css_length::resolve_to_px(px, style.transform_origin_x);
            css_length::resolve_to_px(px, style.transform_origin_y);
        }
    }
    style.transform_box_fill = 0;
    if (const std::optional<std::vector<ComponentValue>> values =
            raw_values(store, names::kTransformBox)) {
        for (const ComponentValue& v : *values) {
            const std::string word = css_parser::ident_text(v);
            // Both keywords raise the same flag, so readers of the style cannot tell them apart;
            // any other value leaves it 0.
            if (word == "fill-box" || word == "stroke-box") {
                style.transform_box_fill = 1;
                break;
            }
        }
    }
}

}  // namespace vireolay::computed
