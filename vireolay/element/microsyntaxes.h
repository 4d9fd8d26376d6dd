#pragma once

// The small exact parsers that element set-up, painting and generated
// content share for attribute texts, and the texts form controls show.
// Every text is read up to its first NUL.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vireolay/document/document.h"

namespace vireolay::element {

struct HtmlDimension {
    float value = 0;
    uint8_t kind = 2;  // 0 pixels, 1 percentage, 2 no dimension
};

// An HTML length: digits, an optional fraction, then "%" for a percentage;
// no sign; leading tab, line feed, form feed, carriage return and space
// are skipped (vertical tab is not).
HtmlDimension parse_dimension(std::string_view text);

// One number of a 10-byte date text from `position` (which moves past it):
// white space, an optional sign, then digits while sign and digits fit in
// `max_digits` bytes. None when no digit is read.
std::optional<int32_t> parse_digits(const char (&buffer)[10], size_t& position, size_t max_digits);

// The attribute read as a C floating-point number; `fallback` for nodes
// without attributes, a missing or empty attribute, no number or a number
// that is not finite.
float attribute_number(const Document& document, ElementId id, std::string_view name,
                       float fallback);

// False only for the input types without an editable text box (compared
// byte for byte).
bool input_type_has_text_box(std::string_view type);

// Appends the text of the option a select shows: the first option with a
// "selected" attribute, or with `first_option` the first option at all,
// looking into optgroups. `found` tells whether one was taken.
void select_shown_option_text(const Document& document, const StringTable& names, ElementId select,
                              bool first_option, std::string& out, bool& found);

// Leading white space, a sign and decimal digits, clamped to 32 bits;
// `read` is 0 when no digit follows.
int64_t read_integer(std::string_view text, size_t& read);

}  // namespace vireolay::element
