#pragma once

// Helpers over lists of component values: identifiers as keywords,
// whitespace removal, var() detection and writing values back as CSS text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vireolay/css_tokenizer/component_value.h"

namespace vireolay::css_parser {

// An ident token's text in ASCII lower case ("--" names keep their case);
// empty for every other kind.
std::string ident_text(const ComponentValue& value);

// The value at `i`, or an empty value (of kind 0) past the end.
// (Inline: the selector and value parsers call it for every token they look at.)
extern const ComponentValue kNoValue;
inline const ComponentValue& value_at(std::span<const ComponentValue> values, size_t i) {
    return i < values.size() ? values[i] : kNoValue;
}

// Moves `p` past the whitespace tokens at it.
void skip_whitespace(std::span<const ComponentValue> values, size_t& p);

// Whether `value` is the delim token of the ASCII character `c`.
inline bool is_delim(const ComponentValue& value, char c) {
    return value.kind == static_cast<unsigned char>(c);
}

// Removes whitespace tokens from the list and from every nested function and
// block. With `keep_comparison_spaces`, whitespace between a "<" or ">"
// delim and a following "=" delim stays.
void remove_whitespace(std::vector<ComponentValue>& values, bool keep_comparison_spaces);

// True when a function named "var" (any ASCII case) occurs at any depth.
bool contains_var(const std::vector<ComponentValue>& values);

// The CSS text of the first `count` values (-1: all of them). With
// `separate` the values are joined by single spaces.
std::string serialize_component_values(const std::vector<ComponentValue>& values, int32_t count,
                                       bool separate);

// The CSS text of one value: a token as it was written, a function or block
// from its parts.
std::string serialize_component_value(const ComponentValue& value, bool separate);

// The address of a url token, or of url() or src() with one string argument
// (white space around it allowed), trimmed of the whitespace set; nothing
// for any other value.
std::optional<std::string> url_value(const ComponentValue& value);

// Splits a list at its top-level comma tokens into copies of the groups; n
// commas give n + 1 groups, some possibly empty.
std::vector<std::vector<ComponentValue>> split_commas(const std::vector<ComponentValue>& values);

}  // namespace vireolay::css_parser
