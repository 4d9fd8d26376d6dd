/*
 * Takes one declaration as a property id and its component values, and stores the longhands it
 * stands for. parse_property_value first settles aliases and flow-relative names, then deals with
 * the values that need no grammar of their own: var(), the keywords that fit every property,
 * custom properties and raw properties. What remains is packed into a PropertyCall and offered to
 * the handlers in turn until one claims it. Substituted values and two-sided shorthands go through
 * parse_property_value again. Throughout, name chooses the grammar and property is the id that is
 * stored under.
 */
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vireolay/css_effects/css_effects.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/property_values/handlers.h"

namespace vireolay::style {
namespace {

// Put before a property's name to form the name of its raw copy, so opacity has its copy under
// -vl-raw-opacity.
constexpr std::string_view kRawCopyPrefix = "-vl-raw-";

// Properties whose components are also kept unparsed under a second id, beside the normal result.
// The size is written out: a new name needs a higher count or the array does not compile, and a
// count that is too high leaves empty names at the end.
constexpr std::array<std::string_view, 48> kRawCopyProperties = {"animation",
                                                                 "animation-name",
                                                                 "animation-duration",
                                                                 "animation-timing-function",
                                                                 "animation-delay",
                                                                 "animation-iteration-count",
                                                                 "animation-direction",
                                                                 "animation-fill-mode",
                                                                 "animation-play-state",
                                                                 "transition",
                                                                 "transition-property",
                                                                 "transition-duration",
                                                                 "transition-timing-function",
                                                                 "transition-delay",
                                                                 "transform",
                                                                 "opacity",
                                                                 "color",
                                                                 "background-color",
                                                                 "background",
                                                                 "width",
                                                                 "height",
                                                                 "top",
                                                                 "left",
                                                                 "right",
                                                                 "bottom",
                                                                 "box-shadow",
                                                                 "border-color",
                                                                 "max-height",
                                                                 "stroke-dashoffset",
                                                                 "fill",
                                                                 "stroke",
                                                                 "translate",
                                                                 "scale",
                                                                 "rotate",
                                                                 "filter",
                                                                 "letter-spacing",
                                                                 "font-size",
                                                                 "margin-top",
                                                                 "margin-left",
                                                                 "flex-grow",
                                                                 "transform-origin",
                                                                 "backdrop-filter",
                                                                 "pointer-events",
                                                                 "touch-action",
                                                                 "quotes",
                                                                 "object-fit",
                                                                 "object-position",
                                                                 "text-overflow"};

// Properties whose whole value is kept for the cascade, layout and painting
// to read themselves.
constexpr std::array<std::string_view, 23> kRawProperties = {"clip-path",
                                                             "box-shadow",
                                                             "transform",
                                                             "translate",
                                                             "rotate",
                                                             "scale",
                                                             "transform-origin",
                                                             "transform-box",
                                                             "fill",
                                                             "fill-opacity",
                                                             "fill-rule",
                                                             "stroke",
                                                             "stroke-width",
                                                             "stroke-opacity",
                                                             "stroke-linecap",
                                                             "stroke-linejoin",
                                                             "stroke-miterlimit",
                                                             "stroke-dasharray",
                                                             "stroke-dashoffset",
                                                             "text-anchor",
                                                             "text-shadow",
                                                             "filter",
                                                             "backdrop-filter"};

// Flow-relative properties name their sides through the writing mode and
// the direction. Pages are laid out horizontally from top to bottom, so a
// block start is the top and its end the bottom, and the inline and block
// sizes are the width and the height. The inline sides and the corners keep
// their own names: the element's direction picks their physical sides when
// its style is computed.
struct FlowRelative {
    // For the block sides and the prefixed names, taken_as replaces the property, id included. For
    // kInlineSides it chooses the grammar and the id stays as it was.
    std::string_view name, taken_as;
};

constexpr FlowRelative kFlowRelativeLonghands[] = {
    {"margin-block-start", "margin-top"},
    {"margin-block-end", "margin-bottom"},
    {"padding-block-start", "padding-top"},
    {"padding-block-end", "padding-bottom"},
    {"inset-block-start", "top"},
    {"inset-block-end", "bottom"},
    {"border-block-start", "border-top"},
    {"border-block-end", "border-bottom"},
    {"border-block-start-width", "border-top-width"},
    {"border-block-end-width", "border-bottom-width"},
    {"border-block-start-style", "border-top-style"},
    {"border-block-end-style", "border-bottom-style"},
    {"border-block-start-color", "border-top-color"},
    {"border-block-end-color", "border-bottom-color"},
    {"inline-size", "width"},
    {"block-size", "height"},
    {"min-inline-size", "min-width"},
    {"min-block-size", "min-height"},
    {"max-inline-size", "max-width"},
    {"max-block-size", "max-height"},
};

// The inline-side longhands and the corners with the physical name each is
// parsed as: a left to right text's side, which takes the same values.
constexpr FlowRelative kInlineSides[] = {
    {"margin-inline-start", "margin-left"},
    {"margin-inline-end", "margin-right"},
    {"padding-inline-start", "padding-left"},
    {"padding-inline-end", "padding-right"},
    {"inset-inline-start", "left"},
    {"inset-inline-end", "right"},
    {"border-inline-start-width", "border-left-width"},
    {"border-inline-end-width", "border-right-width"},
    {"border-inline-start-style", "border-left-style"},
    {"border-inline-end-style", "border-right-style"},
    {"border-inline-start-color", "border-left-color"},
    {"border-inline-end-color", "border-right-color"},
    {"border-start-start-radius", "border-top-left-radius"},
    {"border-start-end-radius", "border-top-right-radius"},
    {"border-end-start-radius", "border-bottom-left-radius"},
    {"border-end-end-radius", "border-bottom-right-radius"},
};

// The prefixed names of the flow-relative properties that browsers still
// take, each with the property it stands for: start and end are the inline
// sides, before and after the block sides, the logical sizes the inline
// and block sizes.
constexpr FlowRelative kPrefixedFlowRelative[] = {
    {"-webkit-margin-start", "margin-inline-start"},
    {"-webkit-margin-end", "margin-inline-end"},
    {"-webkit-margin-before", "margin-block-start"},
    {"-webkit-margin-after", "margin-block-end"},
    {"-webkit-padding-start", "padding-inline-start"},
    {"-webkit-padding-end", "padding-inline-end"},
    {"-webkit-padding-before", "padding-block-start"},
    {"-webkit-padding-after", "padding-block-end"},
    {"-webkit-border-start", "border-inline-start"},
    {"-webkit-border-end", "border-inline-end"},
    {"-webkit-border-before", "border-block-start"},
    {"-webkit-border-after", "border-block-end"},
    {"-webkit-border-start-width", "border-inline-start-width"},
    {"-webkit-border-end-width", "border-inline-end-width"},
    {"-webkit-border-before-width", "border-block-start-width"},
    {"-webkit-border-after-width", "border-block-end-width"},
    {"-webkit-border-start-style", "border-inline-start-style"},
    {"-webkit-border-end-style", "border-inline-end-style"},
    {"-webkit-border-before-style", "border-block-start-style"},
    {"-webkit-border-after-style", "border-block-end-style"},
    {"-webkit-border-start-color", "border-inline-start-color"},
    {"-webkit-border-end-color", "border-inline-end-color"},
    {"-webkit-border-before-color", "border-block-start-color"},
    {"-webkit-border-after-color", "border-block-end-color"},
    {"-webkit-logical-width", "inline-size"},
    {"-webkit-logical-height", "block-size"},
    {"-webkit-min-logical-width", "min-inline-size"},
    {"-webkit-min-logical-height", "min-block-size"},
    {"-webkit-max-logical-width", "max-inline-size"},
    {"-webkit-max-logical-height", "max-block-size"},
};

// The two-sided shorthands: one value for both sides, or start then end;
// a border shorthand gives its one value to both.
struct FlowRelativePair {
    // start and end are handed back to parse_property_value as property names, so they may be
    // inline names or shorthands such as border-top.
    std::string_view name, start, end;
    // When true, each side receives the full component list. A border value such as 1px solid red
    // has several components that belong together and must not be divided between the sides.
    bool one_value;
};

constexpr FlowRelativePair kFlowRelativePairs[] = {
    {"margin-block", "margin-top", "margin-bottom", false},
    {"margin-inline", "margin-inline-start", "margin-inline-end", false},
    {"padding-block", "padding-top", "padding-bottom", false},
    {"padding-inline", "padding-inline-start", "padding-inline-end", false},
    {"inset-block", "top", "bottom", false},
    {"inset-inline", "inset-inline-start", "inset-inline-end", false},
    {"border-block-width", "border-top-width", "border-bottom-width", false},
    {"border-inline-width", "border-inline-start-width", "border-inline-end-width", false},
    {"border-block-style", "border-top-style", "border-bottom-style", false},
    {"border-inline-style", "border-inline-start-style", "border-inline-end-style", false},
    {"border-block-color", "border-top-color", "border-bottom-color", false},
    {"border-inline-color", "border-inline-start-color", "border-inline-end-color", false},
    {"border-block", "border-top", "border-bottom", true},
    {"border-inline", "border-inline-start", "border-inline-end", true},
};

// Finds an exact match by linear search. The returned view points into a constant table, so it
// stays valid when the caller overwrites the string it searched with.
template <size_t N>
std::optional<std::string_view> find_name(const FlowRelative (&table)[N], std::string_view name) {
    for (const FlowRelative& f : table) {
        if (f.name == name) return f.taken_as;
    }
    return std::nullopt;
}

// The result is a property to store under as well as to parse as; compare inline_side_parsed_as,
// whose result is for parsing alone.
std::optional<std::string_view> physical_longhand(std::string_view name) {
    return find_name(kFlowRelativeLonghands, name);
}

// The result can itself be flow-relative, so it still has to pass through physical_longhand or
// inline_side_parsed_as. The prefix test spares other names the table search.
std::optional<std::string_view> unprefixed_flow_relative(std::string_view name) {
    if (!name.starts_with("-webkit-")) return std::nullopt;
    return find_name(kPrefixedFlowRelative, name);
}

std::optional<std::string_view> inline_side_parsed_as(std::string_view name) {
    return find_name(kInlineSides, name);
}

// Points into the constant table, or is null when the name is no two-sided shorthand.
const FlowRelativePair* flow_relative_pair(std::string_view name) {
    for (const FlowRelativePair& f : kFlowRelativePairs) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

// The sides of a two-sided shorthand: each takes one component value, the
// one given or the start's and then the end's; none for more than two.
std::optional<std::pair<std::vector<ComponentValue>, std::vector<ComponentValue>>> split_pair(
    const std::vector<ComponentValue>& value) {
    std::vector<std::vector<ComponentValue>> parts;
    for (const ComponentValue& v : value) {
        // Whitespace is dropped before counting, so blanks around or between the values do not
        // count as sides.
        if (v.kind != css_kind::kWhitespace) parts.push_back({v});
    }
    if (parts.empty() || parts.size() > 2) return std::nullopt;
    // One value is copied to both sides: 4px gives 4px and 4px, while 1px 2px gives 1px for the
    // start and 2px for the end.
    if (parts.size() == 1) return std::pair{parts[0], parts[0]};
    return std::pair{std::move(parts[0]), std::move(parts[1])};
}

bool has_raw_copy(std::string_view name) {
    for (std::string_view p : kRawCopyProperties) {
        if (p == name) return true;
    }
    return false;
}

bool is_raw_property(std::string_view name) {
    for (std::string_view p : kRawProperties) {
        if (p == name) return true;
    }
    return false;
}

// Restores the type of the pointer that parse_property_value puts into its ColorResolver. The
// pointer must be a live StyleHost; without a host no resolver is passed on, so this is not called
// with null from there.
std::string resolve_color_trampoline(void* self, std::string_view name) {
    return style_host::resolve_color(static_cast<const StyleHost*>(self), name);
}

// has_var is passed in and not worked out here, because callers often know it already. A caller
// that moves the value must find it out before the move.
void store_raw(DeclarationStore& store, StringId id, std::vector<ComponentValue> value,
               bool important, bool has_var) {
    Declaration d;
    d.value = CssValue::raw(std::move(value));
    d.important = important;
    d.has_var = has_var;
    store_declaration(store, id, std::move(d));
}

// Uses apply_to_longhands where the other stores use store_declaration, because a keyword such as
// inherit can be given to a shorthand and then concerns its longhands.
void apply_keyword(DeclarationStore& store, StringId id, CssValue value, bool important) {
    Declaration d;
    d.value = std::move(value);
    d.important = important;
    apply_to_longhands(store, id, std::move(d));
}

// Fits parse_property_value to the function type in PropertyParser. The first argument is the
// parser's context pointer, which is null here and not used.
void parse_with_host(const void*, DeclarationStore& store, StringTable& names, StringId property,
                     std::vector<ComponentValue> value, std::string_view base_url, bool important,
                     const StyleHost* host) {
    parse_property_value(store, names, property, std::move(value), base_url, important, host);
}

}  // namespace

// Handlers store through this call, so the importance of the declaration is carried over to each
// longhand without their passing it.
void PropertyCall::store_value(StringId id, CssValue stored) const {
    Declaration d;
    d.value = std::move(stored);
    d.important = important;
    store_declaration(store, id, std::move(d));
}

// Interns the name first, so a longhand that has no id yet in the table gets one.
void PropertyCall::store_value(std::string_view longhand, CssValue stored) const {
    store_value(string_id::intern(names, longhand), std::move(stored));
}

// Looks the property up under its own name, with no alias or flow-relative mapping: opacity gives
// the id of -vl-raw-opacity, and a property outside the list gives nullopt.
std::optional<StringId> raw_copy_id(StringTable& names, StringId property) {
    const SharedText name = string_id::resolve(names, property);
    if (!has_raw_copy(*name)) return std::nullopt;
    return string_id::intern(names, std::string(kRawCopyPrefix) + std::string(*name));
}

PropertyParser property_value_parser() {
    return PropertyParser{nullptr, parse_with_host};
}

// The value is taken by value because most paths move it into the store. A null host is allowed
// and means that there is no container and no color resolver. Input that is rejected stores no
// parsed value and raises no error, though its raw copy may already be stored.
void parse_property_value(DeclarationStore& store, StringTable& names, StringId property,
                          std::vector<ComponentValue> value, std::string_view base_url,
                          bool important, const StyleHost* host) {
    // A copy of its own, since the steps below rewrite the name while looking for the one that
    // decides the grammar.
    std::string name(*string_id::resolve(names, property));

    // A raw copy named directly is stored as written.
    if (name.starts_with(kRawCopyPrefix) &&
        has_raw_copy(std::string_view(name).substr(kRawCopyPrefix.size()))) {
        // Worked out in a statement of its own: argument order is unspecified, so inside the call
        // below it could see a vector that was already moved from.
        const bool has_var = css_parser::contains_var(value);
        store_raw(store, property, std::move(value), important, has_var);
        return;
    }
    // Names with a prefix are replaced before anything is stored, so both spellings share one id
    // and one raw copy.
    if (name == "-webkit-backdrop-filter") {
        name = "backdrop-filter";
        property = string_id::intern(names, name);
    } else if (const auto unprefixed = unprefixed_flow_relative(name)) {
        name = *unprefixed;
        property = string_id::intern(names, name);
    }
    // Must follow the removal of the prefix, which can produce another flow-relative name:
    // -webkit-margin-before becomes margin-block-start and then margin-top, id included. By
    // contrast -webkit-margin-start ends with the id of margin-inline-start and the name
    // margin-left.
    if (const auto physical = physical_longhand(name)) {
        name = *physical;
        property = string_id::intern(names, name);
    } else if (const auto parsed_as = inline_side_parsed_as(name)) {
        // Stored under its own name, checked as its left to right side.
        name = *parsed_as;
    }
    // Comes before the var() and substitution steps, so the copy holds the components as they were
    // passed in. If substitution succeeds, the repeated call stores the copy again from the
    // rewritten value. suppress_raw_copies turns this off for the whole store.
    if (!value.empty() && !store.suppress_raw_copies && has_raw_copy(name)) {
        const StringId copy = string_id::intern(names, std::string(kRawCopyPrefix) + name);
        // value is copied here, not moved, because the rest of the function still reads it.
        store_raw(store, copy, value, important, css_parser::contains_var(value));
    }

    const bool custom = name.size() >= 2 && name.starts_with("--");
    // A custom property may be empty, as in --x:; but for another property an empty value declares
    // nothing.
    if (value.empty() && !custom) return;
    // The grammar cannot be checked until the variables are known, so the components are stored
    // unparsed with has_var set. Shorthands are treated alike: margin with a var() is stored under
    // margin and is not expanded here.
    if (css_parser::contains_var(value)) {
        store_raw(store, property, std::move(value), important, true);
        return;
    }

    // The cast is needed because the resolver holds a pointer that is not const; the trampoline
    // makes it const again before use. The resolver is a local that handlers reach by pointer, so
    // they must not keep it after this call.
    ColorResolver resolver{const_cast<StyleHost*>(host), resolve_color_trampoline};
    const ColorResolver* resolver_ptr = host != nullptr ? &resolver : nullptr;
    // Custom properties are left out and keep their components as written.
    if (!custom && css_effects::needs_substitution(value)) {
        // Substitution works on a copy, so when it fails the untouched value continues through the
        // steps below.
        std::vector<ComponentValue> rewritten = value;
        const DocumentContainer* container = host != nullptr ? &host->container : nullptr;
        if (css_effects::substitute_values(names, rewritten, container, resolver_ptr, 0)) {
            // Starts again from the property id, so the rewritten value passes every check from
            // the top. Substitution must leave nothing that still needs it, or each round would
            // lead to another.
            parse_property_value(store, names, property, std::move(rewritten), base_url, important,
                                 host);
            return;
        }
    }

    // Stands in for the component when the value has more or fewer than one, so single can be a
    // plain reference. It is static because a reference to it is handed on.
    static const ComponentValue kEmpty;
    // This may refer into value, so each branch below that moves value away returns without
    // reading single again.
    const ComponentValue& single = value.size() == 1 ? value[0] : kEmpty;
    // A keyword counts when it is the whole value: in inherit 1px there are two components, so
    // inherit is not seen here.
    const std::string keyword = css_parser::ident_text(single);

    // Both names are older spellings of a standard property. The id changes with the name, so
    // either spelling sets the same property.
    if (name == "-webkit-user-select") {
        name = "user-select";
        property = string_id::intern(names, name);
    } else if (name == "word-wrap") {
        name = "overflow-wrap";
        property = string_id::intern(names, name);
    }

    // Comes before the keyword tests so that margin-inline: inherit is divided first and each side
    // then handles inherit in its own call.
    if (const FlowRelativePair* pair = flow_relative_pair(name)) {
        auto sides = split_pair(value);
        // Replaces the result of the split, which would be empty for three components:
        // border-block: 1px solid red gives the full list to border-top and again to
        // border-bottom.
        if (pair->one_value) sides = std::pair{value, value};
        if (!sides) return;
        // Each side is treated as if it had been declared alone, so it gets its own name mapping
        // and, where listed, its own raw copy.
        parse_property_value(store, names, string_id::intern(names, pair->start),
                             std::move(sides->first), base_url, important, host);
        parse_property_value(store, names, string_id::intern(names, pair->end),
                             std::move(sides->second), base_url, important, host);
        return;
    }
    // Tested before the custom property branch, so a custom property can inherit too and does not
    // store the word as its value.
    if (keyword == "inherit") {
        apply_keyword(store, property, CssValue::inherit(), important);
        return;
    }
    if (custom) {
        // The bare name -- is not a usable custom property and is dropped, as is a value that
        // fails is_valid_raw_value. has_var is false because values with var() have returned
        // earlier.
        if (name.size() > 2 && is_valid_raw_value(value))
            store_raw(store, property, std::move(value), important, false);
        return;
    }
    if (keyword == "initial" || keyword == "unset" || keyword == "revert") {
        // The enclosing test admits three words, so the last case can only be revert.
        const uint8_t which = keyword == "initial" ? css_value::kInitial
                              : keyword == "unset" ? css_value::kUnset
                                                   : css_value::kRevert;
        apply_keyword(store, property, CssValue::css_wide(which), important);
        return;
    }

    // Follows the keyword tests, so transform: inherit is stored as a keyword and not as
    // components. A property in both lists is stored twice: transform under its own id here and
    // under -vl-raw-transform above.
    if (is_raw_property(name)) {
        store_raw(store, property, std::move(value), important, false);
        return;
    }
    // Built after the last rename, so handlers see the final name and id. The two differ for the
    // inline sides and the logical corners, which is why handlers store such values under
    // property.
    const PropertyCall call{store,   names,    property,  name, value,       single,
                            keyword, base_url, important, host, resolver_ptr};
    // The prefix test spares other properties the grid parser. A grid name that it does not claim
    // still goes on to the handlers below.
    if (name.starts_with("grid") && parse_grid_value(call)) return;
    if (parse_simple_value(call)) return;
    if (parse_box_value(call)) return;
    if (parse_background_value(call)) return;
    if (parse_font_value(call)) return;
    // The decoration parser comes last and its answer is ignored: a property that no handler
    // claims is dropped without a report.
    if (parse_flex_value(call)) return;
    (void)parse_decoration_value(call);
}

}  // namespace vireolay::style
