// String.raw, built in one text buffer whose length limit is tested before
// every literal; the substitutions wait in a rooted list while the
// conversions run script.
#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/string_raw.h"

#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/key_sets.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/wtf8/text_buffer.h"
#include "korva/propagate/propagate.h"

namespace korva {

// Reads the raw list and its length first, then appends literal i and substitution i in turn,
// ending on a literal. Missing substitutions add nothing and surplus ones are never converted: raw
// strings a, b, c with the single substitution 1 give a1bc.
JsResult<Value> string_raw(Agent& agent, Value, std::span<Value> arguments, Value) {
    JsResult<Value> cooked = to_object(agent, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(cooked);
    RootScope scope(agent);
    const ScopedValue cooked_root = ScopedValue::scope(agent, *cooked);
    // Argument 0 is left out, so list index i is the substitution that follows literal i. The
    // values stay unconverted here, which keeps the conversion order literal 0, substitution 0,
    // literal 1.
    const ScopedValueVec substitutions = ScopedValueVec::from_vec(
        agent, arguments.size() > 1 ? std::vector<Value>(arguments.begin() + 1, arguments.end())
                                    : std::vector<Value>{});
    const size_t substitution_count = arguments.size() > 1 ? arguments.size() - 1 : 0;
    // Every return after the list exists has to go through this, which takes the list back before
    // the answer leaves; a plain return or KORVA_RETURN_IF_ERROR would skip that step.
    auto finish = [&](JsResult<Value> answer) {
        substitutions.take(agent);
        return answer;
    };
    JsResult<Value> raw = get(agent, cooked_root.get(agent), intrinsic_key(agent, "raw"));
    if (!raw) return finish(fail(raw.error()));
    JsResult<Value> literals = to_object(agent, *raw);
    if (!literals) return finish(fail(literals.error()));
    const ScopedValue literals_root = ScopedValue::scope(agent, *literals);
    JsResult<int64_t> count = length_of_array_like(agent, *literals);
    if (!count) return finish(fail(count.error()));
    // The loop tests for its end only after appending a literal, so a count of zero has to leave
    // here or literal 0 would be read.
    if (*count == 0) return finish(Value::empty_string());
    // The count comes from a length that script can supply and may be huge, so it sizes the buffer
    // only up to 1024.
    wtf8::TextBuffer text =
        wtf8::TextBuffer::with_capacity(uint32_t(std::min<int64_t>(*count, 1024)));
    for (int64_t i = 0;; ++i) {
        if (auto poll = charge_poll(agent); !poll) return finish(fail(poll.error()));
        if (text.size() > kMaxStringLength)
            return finish(fail(throw_exception_with_static_message(
                agent, ExceptionType::RangeError, messages::kInvalidStringLength)));
        if (auto reserved = reserve_heap_bytes(agent, text.size()); !reserved)
            return finish(fail(reserved.error()));
        JsResult<Value> literal =
            get(agent, literals_root.get(agent), PropertyKey{Value::integer(i)});
        if (!literal) return finish(fail(literal.error()));
        JsResult<Value> literal_text = to_string(agent, *literal);
        if (!literal_text) return finish(fail(literal_text.error()));
        push_string(agent, text, *literal_text);
        if (i + 1 == *count) break;
        if (size_t(i) < substitution_count) {
            JsResult<Value> substitution = to_string(agent, substitutions.get(agent, size_t(i)));
            if (!substitution) return finish(fail(substitution.error()));
            push_string(agent, text, *substitution);
        }
    }
    // The test at the loop head saw the text only up to the previous round, so what the last
    // literal added is measured here.
    if (text.size() > kMaxStringLength)
        return finish(fail(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                               messages::kInvalidStringLength)));
    return finish(String::from_buffer(agent, std::move(text)));
}

}  // namespace korva
