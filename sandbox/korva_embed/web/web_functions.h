#pragma once
// The web functions every engine instance puts on its global object: `atob`
// (forgiving base64 to a string of code points U+0000..U+00FF) and `btoa`
// (such a string to standard base64). Their failures are JavaScript errors:
// an InvalidCharacterError, or a RangeError for lengths past the string
// limit; the heap limit applies to their results.
#include <span>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/heap/agent.h"

namespace korva_embed {

korva::JsResult<korva::Value> atob_behaviour(korva::Agent& agent, korva::Value this_value,
                                             std::span<korva::Value> arguments,
                                             korva::Value new_target);
korva::JsResult<korva::Value> btoa_behaviour(korva::Agent& agent, korva::Value this_value,
                                             std::span<korva::Value> arguments,
                                             korva::Value new_target);

}  // namespace korva_embed
