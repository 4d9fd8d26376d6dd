#pragma once

// What the dispatcher hands each property parser.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/css_parser/values.h"
#include "vireolay/property_values/property_values.h"

namespace vireolay::style {

struct PropertyCall {
    DeclarationStore& store;
    StringTable& names;
    StringId property;
    std::string_view name;  // the property's name
    const std::vector<ComponentValue>& value;
    const ComponentValue& single;  // the only value, or an empty one
    const std::string& keyword;    // the single value's lower-case ident text
    std::string_view base_url;
    bool important;
    const StyleHost* host;
    const ColorResolver* resolver;

    void store_value(StringId id, CssValue stored) const;
    void store_value(std::string_view longhand, CssValue stored) const;
};

// A url token, or url() or src() with one string argument, trimmed.
using css_parser::url_value;

// Each returns false when the property is not theirs.
bool parse_simple_value(const PropertyCall& call);
bool parse_box_value(const PropertyCall& call);
bool parse_background_value(const PropertyCall& call);
bool parse_font_value(const PropertyCall& call);
bool parse_flex_value(const PropertyCall& call);
bool parse_grid_value(const PropertyCall& call);
bool parse_decoration_value(const PropertyCall& call);

}  // namespace vireolay::style
