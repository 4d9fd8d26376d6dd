#pragma once

// Item parsers that property handlers call while they walk a declaration's
// values: keywords, a position, a background size, the items of a border
// shorthand and a border width; the text of an OpenType feature map; and
// the table of the longhands behind each shorthand.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/css_length/css_length.h"
#include "vireolay/css_tokenizer/component_value.h"
#include "vireolay/string_id/string_table.h"
#include "vireolay/web_color/web_color.h"

namespace vireolay {

// The items of one border shorthand; style indexes kBorderStyles.
struct BorderItems {
    CssLength width;  // 3px unless given
    uint32_t style = 0;
    WebColor color = WebColor::current();
    BorderItems();
};

namespace style {

inline constexpr std::string_view kBorderStyles[] = {
    "none", "hidden", "dotted", "dashed", "solid", "double", "groove", "ridge", "inset", "outset"};
// Position keywords: left, right, top, bottom, center (0%, 100%, 0%, 100%, 50%).
inline constexpr uint32_t kLeft = 0, kRight = 1, kTop = 2, kBottom = 3, kCenter = 4;
// Background-size keywords.
inline constexpr uint32_t kAuto = 0, kCover = 1, kContain = 2;

// The index (plus `base`) of the value's lower-cased identifier in the table.
std::optional<uint32_t> match_keyword(const ComponentValue& value,
                                      std::span<const std::string_view> table, uint32_t base = 0);

// Values are whitespace-free. On success the cursor moves past what was read.
bool parse_position(std::span<const ComponentValue> values, size_t& cursor, CssLength& x,
                    CssLength& y, bool convert_keywords);
bool parse_background_size(std::span<const ComponentValue> values, size_t& cursor, CssLength& width,
                           CssLength& height);
// "thin" 1px, "medium" 3px, "thick" 5px, or a non-negative length (in px
// only when written in px).
std::optional<CssLength> parse_border_width(const ComponentValue& value);
std::optional<BorderItems> parse_border_items(StringTable& names,
                                              std::span<const ComponentValue> values,
                                              const ColorResolver* resolver);

// "tag=value" entries in map order, joined with ",".
std::string feature_map_text(const std::map<std::string, int32_t>& features);

// The longhands of a shorthand, in visiting order; empty for any other id.
std::span<const StringId> shorthand_longhands(StringId property);

}  // namespace style
}  // namespace vireolay
