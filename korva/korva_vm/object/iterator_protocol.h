#pragma once
// The iterator operations on plain iterator objects that the engine's own
// iteration uses: calling the next method, and closing an iterator after a
// normal or an abrupt completion.
#include <optional>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// IteratorNext: Call(next, iterator) with the one argument when given; a
// result that is not an object is TypeError "The iterator result was not an
// object".
JsResult<Value> iterator_next(Agent& agent, Value iterator, Value next_method, std::optional<Value> argument);
// IteratorClose after a normal completion: calls "return" (absent, undefined
// or null: none; not callable: TypeError "not a function") and answers the
// completion value; a result that is not an object is TypeError "Invalid
// iterator 'return' method return value".
JsResult<Value> iterator_close_with_value(Agent& agent, Value iterator, Value completion);
// IteratorClose after a throw: the same lookup and call, every outcome of
// which is ignored; the answer is always the error given.
JsError iterator_close_with_error(Agent& agent, Value iterator, JsError error);

}  // namespace korva
