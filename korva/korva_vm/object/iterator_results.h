#pragma once
// One step of a generic iterator decided from the result of its next method:
// done, or the value it carries; and the result objects the engine makes.
#include <optional>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// IteratorComplete and IteratorValue at once: nothing when the result is
// done, else its "value". A primitive result is a TypeError; errors of the
// "done" and "value" reads are answered as they are.
JsResult<std::optional<Value>> iterator_result_done_and_value(Agent& agent, Value result);

// CreateIterResultObject: a new ordinary object over the realm's
// %Object.prototype% with the data properties "value" then "done" (both
// writable, enumerable and configurable). A storage failure is the
// allocation RangeError.
JsResult<Value> create_iter_result_object(Agent& agent, uint32_t realm, Value value, bool done);

}  // namespace korva
