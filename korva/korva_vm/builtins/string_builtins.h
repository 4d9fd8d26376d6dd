#pragma once
// The behaviours of String.prototype, the String constructor's statics
// fromCharCode and fromCodePoint, and %StringIteratorPrototype%.next.
#include <span>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// The declaration (and the head of the definition) of a behaviour.
#define KORVA_STRING_BUILTIN(name)                                                   \
    JsResult<Value> name(Agent& agent, Value this_value, std::span<Value> arguments, \
                         Value new_target)

// Character access, slices and positions (string_prototype.cpp)
KORVA_STRING_BUILTIN(string_prototype_at);
KORVA_STRING_BUILTIN(string_prototype_char_at);
KORVA_STRING_BUILTIN(string_prototype_char_code_at);
KORVA_STRING_BUILTIN(string_prototype_code_point_at);
KORVA_STRING_BUILTIN(string_prototype_slice);
KORVA_STRING_BUILTIN(string_prototype_substring);
KORVA_STRING_BUILTIN(string_prototype_substr);
KORVA_STRING_BUILTIN(string_prototype_pad_start);
KORVA_STRING_BUILTIN(string_prototype_pad_end);
KORVA_STRING_BUILTIN(string_prototype_includes);
KORVA_STRING_BUILTIN(string_prototype_index_of);
KORVA_STRING_BUILTIN(string_prototype_last_index_of);
KORVA_STRING_BUILTIN(string_prototype_starts_with);
KORVA_STRING_BUILTIN(string_prototype_ends_with);
KORVA_STRING_BUILTIN(string_prototype_concat);
// String values joined in order, as concat joins them; the caller has made
// the length and memory checks (String::allocate_concatenation_many).
Value join_string_values(Agent& agent, std::span<const Value> parts);
KORVA_STRING_BUILTIN(string_prototype_locale_compare);

// Pattern methods (string_pattern_methods.cpp)
KORVA_STRING_BUILTIN(string_prototype_replace);
KORVA_STRING_BUILTIN(string_prototype_replace_all);
KORVA_STRING_BUILTIN(string_prototype_split);
KORVA_STRING_BUILTIN(string_prototype_match);
KORVA_STRING_BUILTIN(string_prototype_match_all);
KORVA_STRING_BUILTIN(string_prototype_search);

// Whole-text operations (string_text_methods.cpp)
KORVA_STRING_BUILTIN(string_prototype_to_string);  // also valueOf
KORVA_STRING_BUILTIN(string_prototype_is_well_formed);
KORVA_STRING_BUILTIN(string_prototype_to_well_formed);
KORVA_STRING_BUILTIN(string_prototype_normalize);
KORVA_STRING_BUILTIN(string_prototype_to_lower_case);  // also toLocaleLowerCase
KORVA_STRING_BUILTIN(string_prototype_to_upper_case);  // also toLocaleUpperCase
KORVA_STRING_BUILTIN(string_prototype_trim);
KORVA_STRING_BUILTIN(string_prototype_trim_start);
KORVA_STRING_BUILTIN(string_prototype_trim_end);
KORVA_STRING_BUILTIN(string_prototype_iterator);
KORVA_STRING_BUILTIN(string_iterator_prototype_next);
KORVA_STRING_BUILTIN(string_prototype_anchor);
KORVA_STRING_BUILTIN(string_prototype_big);
KORVA_STRING_BUILTIN(string_prototype_blink);
KORVA_STRING_BUILTIN(string_prototype_bold);
KORVA_STRING_BUILTIN(string_prototype_fixed);
KORVA_STRING_BUILTIN(string_prototype_fontcolor);
KORVA_STRING_BUILTIN(string_prototype_fontsize);
KORVA_STRING_BUILTIN(string_prototype_italics);
KORVA_STRING_BUILTIN(string_prototype_link);
KORVA_STRING_BUILTIN(string_prototype_small);
KORVA_STRING_BUILTIN(string_prototype_strike);
KORVA_STRING_BUILTIN(string_prototype_sub);
KORVA_STRING_BUILTIN(string_prototype_sup);

// String.fromCharCode and String.fromCodePoint (string_constructor.cpp)
KORVA_STRING_BUILTIN(string_from_char_code);
KORVA_STRING_BUILTIN(string_from_code_point);

}  // namespace korva
