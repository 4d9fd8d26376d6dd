#pragma once
// One step of a generic iterator decided from the result of its next method:
// done, or the value it carries.
#include <optional>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// IteratorComplete and IteratorValue at once: nothing when the result is
// done, else its "value". A primitive result is a TypeError; errors of the
// "done" and "value" reads are answered as they are.
JsResult<std::optional<Value>> iterator_result_done_and_value(Agent& agent, Value result);

}  // namespace korva
