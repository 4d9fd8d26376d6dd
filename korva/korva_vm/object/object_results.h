#pragma once
// The payload of the garbage-free [[Set]]. The garbage-free internal
// methods answer `TryResult<T>` (env/environment.h): empty is break (the
// caller repeats the step with the full form), an error was raised without
// running script.
#include <cstdint>

#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

// What the garbage-free [[Set]] found: stored (Done, [[Set]] answers
// true); refused by a read-only property, a primitive or non-extensible
// receiver or a refused definition (Unwritable, false); refused by an
// accessor without a setter or an accessor on the receiver (Accessor,
// false); a Proxy to ask with the full [[Set]]; a setter to call with the
// receiver (then true).
struct TrySetResult {
    enum class Kind : uint8_t { Done, Unwritable, Accessor, Proxy, Setter };
    Kind kind = Kind::Done;
    Value value = Value::empty();  // the Proxy or the setter

    static TrySetResult done() { return {}; }
    static TrySetResult unwritable() { return {Kind::Unwritable, Value::empty()}; }
    static TrySetResult accessor() { return {Kind::Accessor, Value::empty()}; }
    static TrySetResult proxy(Value p) { return {Kind::Proxy, p}; }
    static TrySetResult setter(Value f) { return {Kind::Setter, f}; }
};

}  // namespace korva
