// The Array.prototype methods that turn an array into text: join,
// toString and toLocaleString.
#include <algorithm>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/array_operations.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/number_text.h"
#include "korva/wtf8/text_buffer.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// The join buffer: appends strings under the text limit, asking the heap
// guard each time the text enters another 4,096-byte block.
struct JoinText {
    // Holds the text so far. join gives it a starting capacity and toLocaleString starts it with
    // the default one; both move it out to build the final string.
    wtf8::TextBuffer buffer;

    // Checks are made only when the length enters another block. From 4,000 bytes, adding 50 gives
    // 4,050 and goes straight to the append; adding 100 gives 4,100, which enters block 1 and runs
    // both checks.
    JsResult<> push(Agent& agent, Value string) {
        const uint32_t old_len = buffer.size();
        // The sum is taken in 64 bits because two 32-bit lengths can exceed 32 bits. The clamp
        // below then keeps an oversized sum large, where a wrapped one would look small to the
        // limit test.
        const uint64_t sum = uint64_t(old_len) + String::len(agent, string);
        const uint32_t new_len = sum > UINT32_MAX ? UINT32_MAX : uint32_t(sum);
        if ((old_len >> 12) != (new_len >> 12)) {
            if (new_len > kMaxStringLength)
                return fail(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                                messages::kInvalidStringLength));
            // The guard is asked about the whole new length, not just the added part.
            if (auto reserved = reserve_heap_bytes(agent, new_len); !reserved) return reserved;
        }
        // Appending comes last, so a refused push leaves the buffer as it was.
        push_string(agent, buffer, string);
        return {};
    }
};

// The text of a primitive element on the fast path; none for the kinds
// that leave it (symbols, BigInts, objects, holes).
std::optional<Value> primitive_element_text(Agent& agent, Value v) {
    // Undefined and null count as empty text, in step with the generic loop of join, so [1, null,
    // 2] gives "1,,2" on either path.
    if (v.is_undefined_or_null()) return Value::empty_string();
    if (v.is_boolean()) return String::from_str(agent, v.as_boolean() ? "true" : "false");
    if (v.is_string()) return v;
    if (v.is_number()) return number_to_string_radix_10(agent, v);
    return std::nullopt;
}

}  // namespace

JsResult<Value> array_prototype_join(Agent& agent, Value this_value, std::span<Value> arguments,
                                     Value) {
    RootScope scope(agent);
    // Rooted before object_and_length runs, since reading a length can call a script's getter and
    // the argument is still needed afterwards.
    const ScopedValue separator_arg = ScopedValue::scope(agent, argument(arguments, 0));
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    KORVA_RETURN_IF_ERROR(length);
    const uint64_t len = std::min<uint64_t>(uint64_t(*length), UINT32_MAX);
    if (len == 0) return Value::empty_string();
    Value separator_value = String::from_str(agent, ",");
    // Only undefined selects the comma. A null separator is converted like other values and joins
    // with the text "null".
    if (!separator_arg.get(agent).is_undefined()) {
        JsResult<Value> text = to_string(agent, separator_arg.get(agent));
        if (!text) return text;
        separator_value = *text;
    }
    const ScopedValue separator = ScopedValue::scope(agent, separator_value);
    // The starting capacity guesses ten bytes per element and stops at 1,048,576. A length of 100
    // asks for 1,000 bytes, while a length of a million asks for the cap instead of ten million.
    JoinText text{
        wtf8::TextBuffer::with_capacity(uint32_t(std::min<uint64_t>(len * 10, uint64_t(1) << 20)))};
    uint64_t k = 0;
    // This test comes after the separator's conversion, which can run script and change what the
    // array holds.
    if (const Value o = object.get(agent);
        o.tag() == Tag::Array && array_has_plain_elements(agent, o.heap_index())) {
        for (; k < len; ++k) {
            const Value element =
                Array::element(agent, object.get(agent).heap_index(), uint32_t(k));
            std::optional<Value> piece = primitive_element_text(agent, element);
            // The break comes before the separator is written and leaves k in place, so the
            // generic loop can redo this index in full. For [1, {}, 2] the buffer holds "1" when k
            // is 1, and the loop below writes the comma and then the object's text.
            if (!piece) break;
            if (k > 0) {
                if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
                if (auto pushed = text.push(agent, separator.get(agent)); !pushed)
                    return fail(pushed.error());
            }
            if (auto pushed = text.push(agent, *piece); !pushed) return fail(pushed.error());
        }
    }
    // Continues from the k the fast path stopped at, or from 0 if that path was not taken. get and
    // to_string can run script here, so the object is fetched from its root on each use.
    for (; k < len; ++k) {
        if (k > 0) {
            if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
            if (auto pushed = text.push(agent, separator.get(agent)); !pushed)
                return fail(pushed.error());
        }
        JsResult<Value> element = get(agent, object.get(agent), index_key(k));
        if (!element) return element;
        // The separator is already in the buffer, so skipping leaves an empty piece. An array that
        // holds itself as an element gets the same treatment: a = [1, a] joins to "1,".
        if (element->is_undefined_or_null() || element->same_handle(object.get(agent))) continue;
        JsResult<Value> piece = to_string(agent, *element);
        if (!piece) return piece;
        if (auto pushed = text.push(agent, *piece); !pushed) return fail(pushed.error());
    }
    return String::from_buffer(agent, std::move(text.buffer));
}

// Looks join up as an ordinary property of the object, so a replaced join decides the text.
JsResult<Value> array_prototype_to_string(Agent& agent, Value this_value, std::span<Value>, Value) {
    JsResult<Value> converted = to_object(agent, this_value);
    if (!converted) return converted;
    RootScope scope(agent);
    const ScopedValue array = ScopedValue::scope(agent, *converted);
    JsResult<Value> join = get(agent, *converted, intrinsic_key(agent, "join"));
    if (!join) return join;
    if (is_callback_function(agent, *join)) return call_value(agent, *join, array.get(agent), {});
    // Reached when join is not callable. An array whose join was set to 5 comes out as "[object
    // Array]".
    const Value to_string_function = realm_intrinsic(realm_record(agent, current_realm(agent)),
                                                     RealmIntrinsic::ObjectPrototypeToString);
    return call(agent, to_string_function, array.get(agent), {});
}

// Follows the generic loop of join with a fixed separator and no direct path for primitives. The
// arguments are ignored, and each element's own toLocaleString is called with none.
JsResult<Value> array_prototype_to_locale_string(Agent& agent, Value this_value, std::span<Value>,
                                                 Value) {
    RootScope scope(agent);
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    KORVA_RETURN_IF_ERROR(length);
    const uint64_t len = uint64_t(*length);
    JoinText text;
    const Value separator = String::from_str(agent, ", ");
    for (uint64_t k = 0; k < len; ++k) {
        // Polled ahead of the undefined and null test, so skipped elements are charged as well.
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        if (k > 0) {
            if (auto pushed = text.push(agent, separator); !pushed) return fail(pushed.error());
        }
        JsResult<Value> element = get(agent, object.get(agent), index_key(k));
        if (!element) return element;
        if (element->is_undefined_or_null()) continue;
        // The called method may return something other than a string, hence the separate to_string
        // on its result.
        JsResult<Value> local = invoke(agent, *element, intrinsic_key(agent, "toLocaleString"), {});
        if (!local) return local;
        JsResult<Value> piece = to_string(agent, *local);
        if (!piece) return piece;
        if (auto pushed = text.push(agent, *piece); !pushed) return fail(pushed.error());
    }
    return String::from_buffer(agent, std::move(text.buffer));
}

}  // namespace korva
