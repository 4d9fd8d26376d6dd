#pragma once
// The iterator operations on plain iterator objects that the engine's own
// iteration uses: getting an iterator from its method, calling the next
// method, closing an iterator after a normal or an abrupt completion, calling
// return with a value and checking its result, and the tests that tell
// whether an Array may be walked by index.
#include <cstdint>
#include <optional>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// IteratorNext: Call(next, iterator) with the one argument when given; a
// result that is not an object is TypeError "The iterator result was not an
// object".
JsResult<Value> iterator_next(Agent& agent, Value iterator, Value next_method,
                              std::optional<Value> argument);
// IteratorClose after a normal completion: calls "return" (absent, undefined
// or null: none; not callable: TypeError "not a function") and answers the
// completion value; a result that is not an object is TypeError "Invalid
// iterator 'return' method return value".
JsResult<Value> iterator_close_with_value(Agent& agent, Value iterator, Value completion);
// IteratorClose after a throw: the same lookup and call, every outcome of
// which is ignored; the answer is always the error given.
JsError iterator_close_with_error(Agent& agent, Value iterator, JsError error);

// An iterator and its next method (none when that is not callable).
struct IteratorAndNext {
    Value iterator = Value::undefined();
    std::optional<Value> next_method;
};

// A function object, or a Proxy whose target is one.
bool is_callable_value(Agent& agent, Value value);

// GetIteratorFromMethod: calls the method on the value; a result that is
// not an object is TypeError "Iterator is not an object"; then reads "next".
JsResult<IteratorAndNext> get_iterator_from_method(Agent& agent, Value value, Value method);
// GetMethod(iterator, "return") and its call with the value when given:
// none without a method, else the raw result.
JsResult<std::optional<Value>> call_return_method(Agent& agent, Value iterator,
                                                  std::optional<Value> value);
// TypeError "iterator.return() returned a non-object value" for a value
// that is not an object.
JsResult<> verify_return_result(Agent& agent, Value value);

// Whether the iterator has a "return" that closing must call, without
// running script: false when it is absent, undefined or null; true when it
// is present or when only script could tell (a getter, a Proxy).
bool iterator_may_have_return(Agent& agent, Value iterator);

// The current realm's %ArrayIteratorPrototype% keeps its own "next".
bool is_array_iterator_next_intact(Agent& agent);
// The array's Symbol.iterator is the current realm's %Array.prototype.values%
// (read without script) and the array iterator's next is intact.
bool is_array_iteration_intact(Agent& agent, Value array);
// The array, when `value` is one, `method` is %Array.prototype.values% and
// the array iterator's next is intact.
std::optional<Value> array_values_method_target(Agent& agent, Value value, Value method);
// The current realm's %ArrayIteratorPrototype% has a "return" that is not
// undefined or null (read without script; a getter or Proxy counts as one).
bool array_iterator_prototype_has_return(Agent& agent);

}  // namespace korva
