#pragma once

// The property value parsers: every accepted declaration enters through
// parse_property_value, which makes the raw copies that animations and
// style queries read, keeps var() values raw, rewrites substitutable
// values, handles the CSS-wide keywords and hands the rest to the parser of
// its property. Values that no parser accepts are dropped silently.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/css_length/css_length.h"
#include "vireolay/css_tokenizer/component_value.h"
#include "vireolay/declarations/declarations.h"
#include "vireolay/string_id/string_table.h"
#include "vireolay/style_host/style_host.h"
#include "vireolay/stylesheet/declarations.h"
#include "vireolay/web_color/web_color.h"

namespace vireolay::style {

// `value` is whitespace-free. `host` may be null (no container: no
// viewport, no host colours).
void parse_property_value(DeclarationStore& store, StringTable& names, StringId property,
                          std::vector<ComponentValue> value, std::string_view base_url,
                          bool important, const StyleHost* host);

// The dispatcher as the declaration parser's property parser.
PropertyParser property_value_parser();

// The id under which the raw copy of `property` is kept, or none when the
// property has no raw copy.
std::optional<StringId> raw_copy_id(StringTable& names, StringId property);

// A property's keywords in stored-index order; empty for a property
// without a keyword list.
std::span<const std::string_view> keyword_list(StringId property);
// The index of `text` in the list; an empty text matches nothing.
std::optional<uint32_t> find_keyword(std::span<const std::string_view> list, std::string_view text);

// Stores `Length` when the single value parses under the keywords and kinds.
void parse_length_property(DeclarationStore& store, StringId property, const ComponentValue& single,
                           const std::vector<std::string_view>& keywords, uint32_t allowed,
                           bool important);

// A hex colour, rgb(), hsl(), then every other colour form.
std::optional<WebColor> parse_single_color(StringTable& names, const ComponentValue& value,
                                           const ColorResolver* resolver);

// One to four lengths, or empty for no values, five or more, or a rejected one.
std::vector<CssLength> parse_length_list(std::span<const ComponentValue> values, uint32_t allowed,
                                         const std::vector<std::string_view>& keywords);
// Stores one to four values onto the four longhands that start at `first`.
void expand_box_lengths(DeclarationStore& store, StringId first,
                        const std::vector<CssLength>& values, bool important);

// Families joined by "," (a string's text, or idents joined by spaces);
// none for a family of anything else or a CSS-wide word.
std::optional<std::string> parse_font_family(std::span<const ComponentValue> values);
// A weight keyword (predefined 0 to 3) or a number from 1 to 1000.
std::optional<CssLength> parse_font_weight(const ComponentValue& value);

}  // namespace vireolay::style
