#pragma once
// The characters of a group name: ECMAScript's identifier start ($, _ and
// ID_Start) and identifier part ($, ID_Continue, ZWNJ and ZWJ) over the
// Unicode 17.0 property tables of the regular-expression engine, so that the
// checker does not depend on the JavaScript parser that calls it.
#include <cstdint>

namespace korva::js_regexp_syntax {

bool is_group_name_start(uint32_t cp);
bool is_group_name_part(uint32_t cp);

}  // namespace korva::js_regexp_syntax
