#pragma once

// Shadow lists of box-shadow and text-shadow.

#include <cstddef>
#include <vector>

#include "vireolay/css_tokenizer/component_value.h"
#include "vireolay/element_style/element_style.h"
#include "vireolay/string_id/string_table.h"
#include "vireolay/web_color/web_color.h"

namespace vireolay::css_effects {

// The first `count` of the whitespace-free `values` as shadows, comma
// separated: two to four lengths (no percentages, no calc()), at most one
// colour and "inset", in any order. "none" alone is the empty list. On
// failure `list` is left empty.
bool parse_shadows(StringTable& names, const ComponentValue* values, size_t count,
                   std::vector<Shadow>& list, const ColorResolver* resolver);

}  // namespace vireolay::css_effects
