#pragma once

// Text elements (words and white-space runs): the text they measure and
// draw, their measured width and the replacement of their text.

#include <cstdint>
#include <string_view>

#include "vireolay/document/container.h"
#include "vireolay/document/document.h"

namespace vireolay {

// -1 when the first strong character of the UTF-8 `text` is left-to-right,
// 1 when it is right-to-left, 0 when it has none.
int32_t text_direction(std::string_view text);

}  // namespace vireolay

namespace vireolay::text_element {

// U+00AD SOFT HYPHEN: a place where a word may break, with a hyphen shown
// at the line's end.
inline constexpr std::string_view kSoftHyphen = "\xC2\xAD";
inline constexpr std::string_view kZeroWidthSpace = "\xE2\x80\x8B";  // U+200B
// Invisible joiners that forbid a break: U+2060 WORD JOINER and U+FEFF ZERO
// WIDTH NO-BREAK SPACE.
inline constexpr std::string_view kWordJoiner = "\xE2\x81\xA0";
inline constexpr std::string_view kZeroWidthNoBreakSpace = "\xEF\xBB\xBF";

// A white-space run whose white space collapses (normal, nowrap, pre-line).
bool is_collapsible_space(const Element& e);

// The bytes measured and drawn: the prepared copy when there is one, else
// the text, up to the first NUL byte.
std::string_view measured_text(const Element& e);

// Measures the width again when it is due.
void measure(Document& document, const DocumentContainer* container, ElementId element);

// Gives a text element new text: the width, font and cached run are
// forgotten and its values return to the initial ones until its style is
// computed again.
void replace_text(Document& document, const DocumentContainer* container, ElementId element,
                  std::string_view text);

}  // namespace vireolay::text_element
