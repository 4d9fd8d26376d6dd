// JSON.parse with its reviver walk, JSON.stringify and its string quoting,
// and the enumerable own keys both walks read.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/json_object.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/exotic_records.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/key_sets.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/own_keys.h"
#include "korva/korva_vm/object/property_key_conversion.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/value/number_text.h"
#include "korva/wtf8/text_buffer.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// The most bytes a result may take, 1,073,741,823. Longer output becomes a RangeError.
constexpr uint32_t kMaxOutput = (uint32_t(1) << 30) - 1;

JsError invalid_string_length(Agent& agent) {
    return throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                               messages::kInvalidStringLength);
}

// A reviver, replacer or toJSON counts when it is a function object of any
// kind but the promise-finally one.
bool is_json_callable(Value v) {
    return v.is_function() && v.tag() != Tag::BuiltinPromiseFinallyFunction;
}

// Reads the wrapped primitive straight from its heap record, so no script runs. The caller must
// have tested for Tag::PrimitiveObject, since the index has a meaning only in that table.
Value primitive_of(Agent& agent, Value wrapper) {
    return agent.heap.exotics
        .primitive_objects[HeapIndex<PrimitiveObjectKind>{wrapper.heap_index()}]
        .primitive;
}

// --- JSON.parse ---------------------------------------------------------------

JsResult<Value> internalize(Agent& agent, const ScopedValue& holder, PropertyKey name,
                            const ScopedValue& reviver);

// Calls the walk for one child of `object` and stores or deletes its answer.
JsResult<> revive_child(Agent& agent, const ScopedValue& object, PropertyKey key,
                        const ScopedValue& reviver) {
    // The child's whole subtree is revived before its own answer is stored.
    JsResult<Value> revived = internalize(agent, object, key, reviver);
    KORVA_RETURN_IF_ERROR(revived);
    // An undefined answer removes the property. In an array this leaves a hole and does not change
    // the length.
    if (revived->is_undefined()) {
        JsResult<bool> deleted = Object::internal_delete(agent, object.get(agent), key);
        KORVA_RETURN_IF_ERROR(deleted);
        return {};
    }
    // A false answer from the define or the delete, as for a property that a reviver has frozen,
    // is ignored; only a thrown error ends the walk.
    JsResult<bool> defined = Object::internal_define_own_property(
        agent, object.get(agent), key, PropertyDescriptor::data(*revived, true, true, true));
    KORVA_RETURN_IF_ERROR(defined);
    return {};
}

// InternalizeJSONProperty: children first, then the reviver for `name`.
JsResult<Value> internalize(Agent& agent, const ScopedValue& holder, PropertyKey name,
                            const ScopedValue& reviver) {
    // The walk recurses once per nesting level, so very deep input ends in a JavaScript error
    // instead of exhausting the native stack.
    if (!within_call_limits(agent)) return fail(stack_overflow_error(agent));
    RootScope scope(agent);
    const ScopedValue name_root = ScopedValue::scope(agent, name.value);
    // Reads from the holder at this moment, so a change that the reviver made to a later sibling
    // is seen.
    JsResult<Value> read = get(agent, holder.get(agent), name);
    KORVA_RETURN_IF_ERROR(read);
    const ScopedValue value = ScopedValue::scope(agent, *read);
    if (read->is_object()) {
        JsResult<bool> array = is_array(agent, *read);
        KORVA_RETURN_IF_ERROR(array);
        if (*array) {
            // The length is read once. Elements that the reviver appends are not visited, and
            // indexes it cuts off still are.
            JsResult<int64_t> length = length_of_array_like(agent, value.get(agent));
            KORVA_RETURN_IF_ERROR(length);
            for (int64_t i = 0; i < *length; ++i)
                if (auto done = revive_child(agent, value, PropertyKey{Value::integer(i)}, reviver);
                    !done)
                    return fail(done.error());
        } else {
            JsResult<std::vector<PropertyKey>> keys = enumerable_own_keys(agent, value.get(agent));
            KORVA_RETURN_IF_ERROR(keys);
            // The key list is fixed before the first reviver call and rooted, since those calls
            // run script.
            const ScopedPropertyKeyVec list = ScopedPropertyKeyVec::from_vec(agent, *keys);
            const size_t count = keys->size();
            for (size_t i = 0; i < count; ++i)
                if (auto done = revive_child(agent, value, list.get(agent, i), reviver); !done)
                    return fail(done.error());
            list.take(agent);
        }
    }
    // Built last, from the roots, because the children's revivers may have caused a collection.
    // For {"a":[1]} the reviver is called with "0", then "a", then the empty key.
    Value args[2] = {key_value(agent, PropertyKey{name_root.get(agent)}), value.get(agent)};
    return call(agent, reviver.get(agent), holder.get(agent), args);
}

// --- JSON.stringify -------------------------------------------------------------

struct Serializer {
    Agent& agent;
    ScopedValue replacer;  // undefined when there is no replacer function
    // Kept apart from the list itself, because an empty list is a real restriction and not the
    // same as having none.
    bool has_property_list = false;
    ScopedPropertyKeyVec property_list;
    // The containers being written, outermost first; the last one is the holder of the members now
    // being read.
    ScopedValueVec stack;
    // The handles on `stack`, so the cycle test does not walk it: a deep
    // value would cost the square of its depth. A collection renumbers
    // handles, so the set is rebuilt from the stack after one.
    std::unordered_set<uint64_t> on_stack;
    uint64_t on_stack_collection = 0;
    wtf8::TextBuffer out;
    std::string indent;
    // The whitespace for one level, while `indent` holds that of the current depth. An empty gap
    // selects compact output, without line breaks or a space after the colon.
    std::string gap;

    void write(std::string_view text) { out.push_text(text); }
    void write_char(char c) { out.push_text(std::string_view(&c, 1)); }

    // The length limit and the heap guard for the output so far.
    JsResult<> check_output() {
        // Runs on entry to a container and at intervals within arrays, so the output can pass the
        // limit between two calls. json_stringify tests once more at the end.
        if (out.size() > kMaxOutput) return fail(invalid_string_length(agent));
        return reserve_heap_bytes(agent, out.size());
    }

    // The value to write for `key` of `holder`: empty when nothing is
    // written (undefined, a symbol or a function).
    JsResult<Value> property_value(PropertyKey key, Value holder) {
        // Applies the hooks in a fixed order: the property read, toJSON, the replacer, then the
        // unwrapping of wrapper objects. The first three may run script, so the holder and the key
        // are rooted up front.
        RootScope scope(agent);
        const ScopedValue holder_root = ScopedValue::scope(agent, holder);
        const ScopedValue key_root = ScopedValue::scope(agent, key.value);
        JsResult<Value> read = get(agent, holder, key);
        KORVA_RETURN_IF_ERROR(read);
        Value value = *read;
        if (value.is_object() || value.is_bigint()) {
            const ScopedValue held = ScopedValue::scope(agent, value);
            // A BigInt primitive gets the lookup as well, which lets a toJSON on its prototype
            // answer before the BigInt error below.
            JsResult<Value> to_json = get_v(agent, value, intrinsic_key(agent, "toJSON"));
            KORVA_RETURN_IF_ERROR(to_json);
            // The lookup may have run a getter, so the value is read back from its root.
            value = held.get(agent);
            if (is_json_callable(*to_json)) {
                Value args[1] = {key_value(agent, PropertyKey{key_root.get(agent)})};
                JsResult<Value> called = call(agent, *to_json, value, args);
                KORVA_RETURN_IF_ERROR(called);
                value = *called;
            }
        }
        // The replacer sees what toJSON returned and gets the holder as its this value.
        if (!replacer.get(agent).is_undefined()) {
            const ScopedValue held = ScopedValue::scope(agent, value);
            Value args[2] = {key_value(agent, PropertyKey{key_root.get(agent)}), held.get(agent)};
            JsResult<Value> called = call(agent, replacer.get(agent), holder_root.get(agent), args);
            KORVA_RETURN_IF_ERROR(called);
            value = *called;
        }
        if (value.tag() == Tag::PrimitiveObject) {
            const Value inner = primitive_of(agent, value);
            // Number and String wrappers go through the ordinary conversions, which may call
            // overridden valueOf or toString methods. Boolean and BigInt wrappers give their
            // stored primitive without running script.
            if (inner.is_number()) {
                JsResult<Value> n = to_number(agent, value);
                KORVA_RETURN_IF_ERROR(n);
                value = *n;
            } else if (inner.is_string()) {
                JsResult<Value> s = to_string(agent, value);
                KORVA_RETURN_IF_ERROR(s);
                value = *s;
            } else if (inner.tag() == Tag::Boolean || inner.is_bigint()) {
                value = inner;
            }
        }
        // Tested after the hooks, so a toJSON or replacer that turns 10n into "10" avoids the
        // error.
        if (value.is_bigint())
            return fail(throw_exception_with_static_message(agent, ExceptionType::TypeError,
                                                            messages::kCannotSerializeBigIntJSON));
        // The empty marker is distinct from undefined and null, and each caller treats it in its
        // own way: write_array writes null, write_object drops the member, and json_stringify
        // returns undefined.
        if (value.is_undefined() || value.is_symbol() || value.is_function()) return Value::empty();
        return value;
    }

    JsResult<> write_number(Value number) {
        if (number.tag() == Tag::Integer) {
            // Room for the longest 64-bit decimal: a sign, 19 digits and the terminator.
            char text[24];
            const int n = std::snprintf(text, sizeof text, "%lld",
                                        static_cast<long long>(number.signed_payload()));
            write(std::string_view(text, size_t(n)));
            return {};
        }
        const double d = Number::to_f64(agent, number);
        // JSON has no form for NaN or the infinities.
        if (!std::isfinite(d)) {
            write("null");
            return {};
        }
        const NumberTextBuffer text = number_to_js_string(d);
        write(text.view());
        return {};
    }

    void new_line() {
        write_char('\n');
        write(indent);
    }

    // Expects a value that property_value has let through: null, a boolean, a number, a string or
    // an object that is no function. Containers go on to write_array or write_object, which come
    // back here for their members, so the native recursion follows the nesting.
    JsResult<> write_value(Value value) {
        switch (value.tag()) {
            case Tag::Null:
                write("null");
                return {};
            case Tag::Boolean:
                write(value.as_boolean() ? "true" : "false");
                return {};
            default:
                break;
        }
        if (value.is_number()) return write_number(value);
        if (value.is_string()) return quote_json_string(agent, out, value);
        JsResult<bool> array = is_array(agent, value);
        KORVA_RETURN_IF_ERROR(array);
        // Only containers get this far. The depth guard, the poll and the output check all come
        // before the value is entered on the stack.
        if (!within_call_limits(agent)) return fail(stack_overflow_error(agent));
        if (auto poll = charge_poll(agent); !poll) return fail(poll.error());
        if (auto checked = check_output(); !checked) return fail(checked.error());
        if (on_stack_collection != agent.collection_counter) {
            on_stack.clear();
            for (size_t i = 0, depth = stack.len(agent); i < depth; ++i)
                on_stack.insert(handle_key(stack.get(agent, i)));
            on_stack_collection = agent.collection_counter;
        }
        // The insert answers false when the handle is already present, which means the value lies
        // inside itself. With a.self = a, the second visit to a fails here.
        if (!on_stack.insert(handle_key(value)).second)
            return fail(throw_exception_with_static_message(agent, ExceptionType::TypeError,
                                                            messages::kCyclicalStructureJSON));
        stack.push(agent, value);
        JsResult<> written = *array ? write_array() : write_object();
        // An error leaves the stack and the indent as they are: json_stringify gives up the whole
        // output and does not use the serializer again.
        if (!written) return written;
        // After a collection `value` may be stale; the next test rebuilds the set.
        if (on_stack_collection == agent.collection_counter) on_stack.erase(handle_key(value));
        stack.pop(agent);
        return {};
    }

    // Every value on the stack is an object: its tag and heap index name it.
    static uint64_t handle_key(Value value) {
        if (!tag_has_heap_index(value.tag())) panic("JSON.stringify: an object without a handle");
        // Heap indexes count within one kind of object, so two objects of different kinds can
        // share an index. The tag in the upper half keeps them apart: tag 7 with index 5 gives
        // 0x700000005.
        return (uint64_t(uint8_t(value.tag())) << 32) | value.heap_index();
    }

    // Fetches the current container through the rooted stack. Callers ask again for each member,
    // because script run in between may cause a collection that renumbers handles.
    Value top() {
        std::optional<Value> last = stack.last(agent);
        if (!last) panic("the JSON stack is empty");
        return *last;
    }

    JsResult<> write_array() {
        // Read once: if a toJSON shortens the array during the loop, the later indexes are still
        // read, and those that give undefined are written as null.
        JsResult<int64_t> length = length_of_array_like(agent, top());
        KORVA_RETURN_IF_ERROR(length);
        if (*length == 0) {
            write("[]");
            return {};
        }
        // The outer indent is saved before this level's gap is added; the closing bracket needs it
        // again.
        const std::string stepback = indent;
        if (!gap.empty()) indent += gap;
        write_char('[');
        if (!gap.empty()) new_line();
        for (int64_t i = 0; i < *length; ++i) {
            if (auto poll = charge_poll(agent); !poll) return fail(poll.error());
            // True for index 255, 511 and so on, which keeps the check off most elements.
            if ((i & 0xFF) == 0xFF)
                if (auto checked = check_output(); !checked) return fail(checked.error());
            if (i > 0) {
                write_char(',');
                if (!gap.empty()) new_line();
            }
            JsResult<Value> element = property_value(PropertyKey{Value::integer(i)}, top());
            KORVA_RETURN_IF_ERROR(element);
            // A placeholder keeps the later elements in position: [1, undefined, 3] becomes
            // [1,null,3].
            if (element->is_empty())
                write("null");
            else if (auto w = write_value(*element); !w)
                return w;
        }
        // Restored before the last line break, so the bracket lines up with the line that opened
        // it. With a gap of two spaces, [1] takes three lines and only the middle one is indented.
        indent = stepback;
        if (!gap.empty()) new_line();
        write_char(']');
        return {};
    }

    JsResult<> write_key(PropertyKey key) {
        // JSON keys are strings, so the integer key 7 is written in quotes. Digits and a sign need
        // no escaping, which lets this path skip quote_json_string.
        if (key.tag() == Tag::Integer) {
            write_char('"');
            char text[24];
            const int n = std::snprintf(text, sizeof text, "%lld",
                                        static_cast<long long>(key.value.signed_payload()));
            write(std::string_view(text, size_t(n)));
            write_char('"');
            return {};
        }
        return quote_json_string(agent, out, key.value);
    }

    JsResult<> write_object() {
        RootScope scope(agent);
        // Starts as the replacer's list and is exchanged for the object's own keys when there is
        // none. With a replacer list, the order of that list decides the order of the members.
        ScopedPropertyKeyVec keys = property_list;
        bool own_list = false;
        if (!has_property_list) {
            JsResult<std::vector<PropertyKey>> listed = enumerable_own_keys(agent, top());
            KORVA_RETURN_IF_ERROR(listed);
            keys = ScopedPropertyKeyVec::from_vec(agent, *listed);
            own_list = true;
        }
        const size_t count = keys.len(agent);
        const std::string stepback = indent;
        if (!gap.empty()) indent += gap;
        bool any = false;
        for (size_t i = 0; i < count; ++i) {
            const PropertyKey key = keys.get(agent, i);
            JsResult<Value> member = property_value(key, top());
            KORVA_RETURN_IF_ERROR(member);
            // A dropped member writes nothing at all, not even a comma, so the opening brace waits
            // for the first member that is written. {a: undefined, b: 1} becomes {"b":1}.
            if (member->is_empty()) continue;
            write_char(any ? ',' : '{');
            any = true;
            if (!gap.empty()) new_line();
            // The key is fetched from the list again, because property_value may have run script
            // since it was read.
            if (auto k = write_key(keys.get(agent, i)); !k) return k;
            write_char(':');
            if (!gap.empty()) write_char(' ');
            if (auto w = write_value(*member); !w) return w;
        }
        indent = stepback;
        // Only a list made in this call is emptied; the replacer's list is needed for every later
        // object.
        if (own_list) keys.take(agent);
        if (!any) {
            write("{}");
            return {};
        }
        if (!gap.empty()) new_line();
        write_char('}');
        return {};
    }
};

// The property list of a replacer array.
JsResult<> build_property_list(Agent& agent, Serializer& s, Value replacer) {
    RootScope scope(agent);
    const ScopedValue array = ScopedValue::scope(agent, replacer);
    JsResult<int64_t> length = length_of_array_like(agent, replacer);
    KORVA_RETURN_IF_ERROR(length);
    s.property_list = ScopedPropertyKeyVec::from_vec(agent, {});
    // Set even when no item qualifies. An empty replacer array thus makes every object come out as
    // {}.
    s.has_property_list = true;
    for (int64_t k = 0; k < *length; ++k) {
        if (auto poll = charge_poll(agent); !poll) return fail(poll.error());
        JsResult<Value> v = get(agent, array.get(agent), PropertyKey{Value::integer(k)});
        KORVA_RETURN_IF_ERROR(v);
        std::optional<PropertyKey> item;
        // Strings, numbers and their wrapper objects name keys; anything else is passed over.
        // ["a", 1, true] lists the keys a and 1.
        if (v->is_string()) {
            item = key_from_string_value(agent, *v);
        } else if (v->is_number() ||
                   (v->tag() == Tag::PrimitiveObject &&
                    (primitive_of(agent, *v).is_string() || primitive_of(agent, *v).is_number()))) {
            JsResult<Value> text = to_string(agent, *v);
            KORVA_RETURN_IF_ERROR(text);
            item = key_from_string_value(agent, *text);
        }
        if (!item) continue;
        const size_t count = s.property_list.len(agent);
        bool present = false;
        // The first occurrence fixes a key's position and repeats are dropped. Numbers go through
        // their string form, so 1 after "1" is a repeat. The search is linear, so the cost grows
        // with the square of the list's length.
        for (size_t i = 0; i < count && !present; ++i)
            present = s.property_list.get(agent, i) == *item;
        if (!present) s.property_list.push(agent, *item);
    }
    return {};
}

}  // namespace

// --- the enumerable own keys -----------------------------------------------------

JsResult<std::vector<PropertyKey>> enumerable_own_keys(Agent& agent, Value object) {
    std::vector<PropertyKey> keys;
    RootScope scope(agent);
    const ScopedValue held = ScopedValue::scope(agent, object);
    // Takes the quick listing when it can answer and falls back to the full one otherwise, which
    // may call a proxy's trap.
    if (std::optional<std::vector<PropertyKey>> quick = try_own_property_keys(agent, object)) {
        keys = std::move(*quick);
    } else {
        JsResult<std::vector<PropertyKey>> listed = own_property_keys(agent, object);
        KORVA_RETURN_IF_ERROR(listed);
        keys = std::move(*listed);
    }
    std::vector<PropertyKey> out;
    out.reserve(keys.size());
    size_t i = 0;
    for (; i < keys.size(); ++i) {
        if (keys[i].tag() == Tag::Symbol) continue;
        TryResult<std::optional<PropertyDescriptor>> d =
            Object::try_get_own_property(agent, held.get(agent), keys[i]);
        // No answer means that the quick lookup cannot settle this key, which is not an error. The
        // index stays on the key, so the second loop asks for it again in full.
        if (!d) break;
        if (!*d) return fail(d->error());
        if (**d && (**d)->enumerable) out.push_back(keys[i]);
    }
    if (i == keys.size()) return out;
    // The rest through the full method, which may run script.
    const ScopedPropertyKeyVec rest = ScopedPropertyKeyVec::from_vec(
        agent, std::vector<PropertyKey>(keys.begin() + std::ptrdiff_t(i), keys.end()));
    // Carries the finished part over, which keeps the key order. If keys a, b, c stop at b, this
    // starts with a, while the other list holds b and c. Both are rooted, as the full lookups may
    // run script.
    const ScopedPropertyKeyVec accepted = ScopedPropertyKeyVec::from_vec(agent, out);
    const size_t count = keys.size() - i;
    for (size_t j = 0; j < count; ++j) {
        const PropertyKey key = rest.get(agent, j);
        if (key.tag() == Tag::Symbol) continue;
        JsResult<std::optional<PropertyDescriptor>> d =
            Object::internal_get_own_property(agent, held.get(agent), key);
        if (!d) {
            accepted.take(agent);
            rest.take(agent);
            return fail(d.error());
        }
        // A key may be gone by now if an earlier lookup deleted it, so a missing descriptor skips
        // it. The key is read again from its root after the call.
        if (*d && (*d)->enumerable) accepted.push(agent, rest.get(agent, j));
    }
    std::vector<PropertyKey> result = accepted.take(agent);
    rest.take(agent);
    return result;
}

// --- string quoting ------------------------------------------------------------------

JsResult<> quote_json_string(Agent& agent, wtf8::TextBuffer& out, Value string) {
    const uint64_t n = String::len(agent, string);
    const uint64_t length = out.size();
    const uint64_t worst = std::min<uint64_t>(length + 6 * n + 2, UINT32_MAX);
    // The two numbers differ in bit 12 or above only when they lie in different 4096-byte blocks,
    // so most short strings skip the counting pass. At 100 bytes of output, 10 units reach at most
    // 162 and skip it; at 4090 they may reach 4152, and the exact size is counted.
    if ((worst ^ length) >= 4096) {
        // Starts with the two quotes. The loop must count exactly as the writing loop below
        // writes: 2 for a short escape, 6 for another control character or a lone surrogate, and 1
        // for any other byte.
        uint64_t exact = 2;
        {
            NoGc nogc(agent);
            StringText text(nogc, string);
            const std::string_view bytes = text.view();
            for (size_t i = 0; i < bytes.size(); ++i) {
                const uint8_t c = uint8_t(bytes[i]);
                if (c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '"' ||
                    c == '\\') {
                    exact += 2;
                } else if (c < 0x20) {
                    exact += 6;
                } else if (c == 0xED && uint8_t(bytes[i + 1]) >= 0xA0) {
                    exact += 6;
                    // The other two bytes of the surrogate are covered by the six already counted.
                    i += 2;
                } else {
                    exact += 1;
                }
            }
        }
        if (length + exact > kMaxOutput) return fail(invalid_string_length(agent));
        // The limit test above has bounded the sum, so the narrowing loses nothing.
        if (auto reserved = reserve_heap_bytes(agent, uint32_t(length + exact)); !reserved)
            return fail(reserved.error());
    }
    // Writing into the output allocates no heap item, so the text stays
    // where it is while it is copied.
    NoGc nogc(agent);
    StringText text(nogc, string);
    const std::string_view bytes = text.view();
    static constexpr char kHex[] = "0123456789abcdef";
    auto escape_unit = [&](uint32_t unit) {
        const char e[6] = {'\\',
                           'u',
                           kHex[(unit >> 12) & 0xF],
                           kHex[(unit >> 8) & 0xF],
                           kHex[(unit >> 4) & 0xF],
                           kHex[unit & 0xF]};
        out.push_text(std::string_view(e, 6));
    };
    out.push_text("\"");
    // The start of the text not yet copied. Plain stretches go out in one piece when an escape
    // interrupts them: for a"b the quote at index 1 flushes a, the run restarts at 2, and b
    // follows after the loop.
    size_t run = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t c = uint8_t(bytes[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c != 0xED) continue;
        // Reading the next byte relies on well-formed WTF-8, in which 0xED is followed by two
        // continuation bytes.
        if (c == 0xED && uint8_t(bytes[i + 1]) < 0xA0) continue;  // U+D000..U+D7FF
        out.push_text(bytes.substr(run, i - run));
        switch (c) {
            case '\b':
                out.push_text("\\b");
                break;
            case '\t':
                out.push_text("\\t");
                break;
            case '\n':
                out.push_text("\\n");
                break;
            case '\f':
                out.push_text("\\f");
                break;
            case '\r':
                out.push_text("\\r");
                break;
            case '"':
                out.push_text("\\\"");
                break;
            case '\\':
                out.push_text("\\\\");
                break;
            case 0xED:
                escape_unit(0xD000 | ((uint32_t(uint8_t(bytes[i + 1])) & 0x3F) << 6) |
                            (uint32_t(uint8_t(bytes[i + 2])) & 0x3F));
                i += 2;
                break;
            default:
                escape_unit(c);
                break;
        }
        run = i + 1;
    }
    out.push_text(bytes.substr(run));
    out.push_text("\"");
    return {};
}

// --- the builtins -----------------------------------------------------------------------

JsResult<Value> json_parse(Agent& agent, Value, std::span<Value> arguments, Value) {
    RootScope scope(agent);
    // Rooted before the text is converted, because that conversion may run script.
    const ScopedValue reviver = ScopedValue::scope(agent, argument(arguments, 1));
    JsResult<Value> text = to_string(agent, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(text);
    std::string bytes;
    {
        // The text is copied out of the heap, so the parser can allocate its values without
        // holding a view into a string.
        NoGc nogc(agent);
        StringText view(nogc, *text);
        bytes.assign(view.view());
    }
    std::expected<Value, JsonParseError> parsed = parse_json_text(agent, bytes);
    if (!parsed)
        return fail(
            throw_exception_with_message(agent, parsed.error().type, parsed.error().message));
    // A second argument that is not callable is ignored without an error.
    if (!is_json_callable(reviver.get(agent))) return *parsed;
    const RealmRecord& realm = agent.heap.realms[RealmIndex{current_realm(agent)}];
    const Value root = OrdinaryObject::value_of(create_empty_object(agent, realm.object_prototype));
    const PropertyKey empty_key{Value::empty_string()};
    if (auto made = create_data_property_or_throw(agent, root, empty_key, *parsed); !made)
        return fail(made.error());
    // The walk starts at a holder object with the parsed value under the empty key, so the top
    // value is revived like any property and the reviver's last answer is the result.
    const ScopedValue holder = ScopedValue::scope(agent, root);
    return internalize(agent, holder, empty_key, reviver);
}

JsResult<Value> json_stringify(Agent& agent, Value, std::span<Value> arguments, Value) {
    RootScope scope(agent);
    const ScopedValue value = ScopedValue::scope(agent, argument(arguments, 0));
    // Taken now but converted only after the replacer has been handled, since both steps can run
    // script and their order is observable.
    const ScopedValue space_root = ScopedValue::scope(agent, argument(arguments, 2));
    // The initializers are positional and have to follow the order of the fields in Serializer.
    Serializer s{agent,
                 ScopedValue::scope(agent, Value::undefined()),
                 false,
                 ScopedPropertyKeyVec{},
                 ScopedValueVec::from_vec(agent, {}),
                 {},
                 0,
                 {},
                 {},
                 {}};
    const Value replacer = argument(arguments, 1);
    if (is_json_callable(replacer)) {
        s.replacer = ScopedValue::scope(agent, replacer);
    } else if (replacer.is_object()) {
        // An object that is neither callable nor an array has no effect as a replacer.
        JsResult<bool> array = is_array(agent, replacer);
        KORVA_RETURN_IF_ERROR(array);
        if (*array)
            if (auto built = build_property_list(agent, s, replacer); !built)
                return fail(built.error());
    }
    Value space = space_root.get(agent);
    // A Number or String wrapper counts as its primitive, through the conversions that may run
    // script. Other wrappers match neither branch below and leave the output compact.
    if (space.tag() == Tag::PrimitiveObject) {
        const Value inner = primitive_of(agent, space);
        if (inner.is_number()) {
            JsResult<Value> n = to_number(agent, space);
            KORVA_RETURN_IF_ERROR(n);
            space = *n;
        } else if (inner.is_string()) {
            JsResult<Value> t = to_string(agent, space);
            KORVA_RETURN_IF_ERROR(t);
            space = *t;
        }
    }
    if (space.is_number()) {
        const double n = std::trunc(Number::to_f64(agent, space));
        // Limits the count to 0..10: 3.7 gives 3, 20 gives 10, and NaN or a negative number gives
        // none. NaN and the range are tested first, because converting such a double to int would
        // be undefined.
        const int count = std::isnan(n) || n < 1 ? 0 : n > 10 ? 10 : int(n);
        s.gap.assign(size_t(count), ' ');
    } else if (space.is_string()) {
        std::string text = text_for_message(agent, space);
        // The first ten UTF-16 units of the (lossy) text.
        size_t at = 0;
        // The limit counts UTF-16 units while `at` counts bytes, so ten three-byte characters give
        // a gap of 30 bytes.
        uint32_t units = 0;
        while (at < text.size() && units < 10) {
            const uint8_t c = uint8_t(text[at]);
            const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            // Nine units are used and the next character needs two, so the pair is cut and a
            // replacement character takes the last place.
            if (n == 4 && units == 9) {
                // The lead half of a pair alone.
                s.gap = text.substr(0, at) + "\xEF\xBF\xBD";
                break;
            }
            units += n == 4 ? 2 : 1;
            at += n;
        }
        // Skipped when the cut pair has already set the gap.
        if (s.gap.empty()) s.gap = text.substr(0, at);
    }
    const RealmRecord& realm = agent.heap.realms[RealmIndex{current_realm(agent)}];
    // The top value is wrapped as a property under the empty key, so toJSON and the replacer
    // receive a key and a holder for it too.
    const Value wrapper =
        OrdinaryObject::value_of(create_empty_object(agent, realm.object_prototype));
    const PropertyKey empty_key{Value::empty_string()};
    if (auto made = create_data_property_or_throw(agent, wrapper, empty_key, value.get(agent));
        !made)
        return fail(made.error());
    JsResult<Value> first = s.property_value(empty_key, wrapper);
    KORVA_RETURN_IF_ERROR(first);
    // Nothing to write at the top level gives the value undefined, not a string.
    if (first->is_empty()) return Value::undefined();
    if (auto written = s.write_value(*first); !written) return fail(written.error());
    // Catches what was written since the last periodic check.
    if (s.out.size() > kMaxOutput) return fail(invalid_string_length(agent));
    // The buffer is moved into the string, so the serializer's output must not be used after this.
    return String::from_buffer(agent, std::move(s.out));
}

}  // namespace korva
