// The members of %TypedArray%.prototype that read a typed array without
// changing it: the accessors, the iterator factories, at, the searches,
// the predicate and visiting methods, join and toLocaleString.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/array_operations.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/typed_array_builtins.h"
#include "korva/korva_vm/builtins/typed_array_kernels.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/array_iterator.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/same_value.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/object/typed_arrays.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/value/number_text.h"
#include "korva/wtf8/text_buffer.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// The tag must be one of the typed-array kinds listed; any other panics. The toStringTag accessor
// tests the receiver before calling, and a new kind needs a case here.
std::string_view kind_name(Tag kind) {
    switch (kind) {
        case Tag::Int8Array:
            return "Int8Array";
        case Tag::Uint8Array:
            return "Uint8Array";
        case Tag::Uint8ClampedArray:
            return "Uint8ClampedArray";
        case Tag::Int16Array:
            return "Int16Array";
        case Tag::Uint16Array:
            return "Uint16Array";
        case Tag::Int32Array:
            return "Int32Array";
        case Tag::Uint32Array:
            return "Uint32Array";
        case Tag::BigInt64Array:
            return "BigInt64Array";
        case Tag::BigUint64Array:
            return "BigUint64Array";
        case Tag::Float32Array:
            return "Float32Array";
        case Tag::Float64Array:
            return "Float64Array";
        default:
            panic("internal error: entered unreachable code: a typed-array kind without a name");
    }
}

// Element `k` as TypedArrayGetElement reads it now: undefined when it is no
// valid integer index.
Value element_or_undefined(Agent& agent, Value typed_array, uint64_t k) {
    // Lengths are 32-bit, so no element can sit at such an index. Answering here also keeps the
    // cast to a signed index below from turning a very large value negative.
    if (k >> 32) return Value::undefined();
    return typed_array_element(agent, typed_array, int64_t(k)).value_or(Value::undefined());
}

// ToIntegerOrInfinity saturated to 64 bits; an object is converted with the
// values of `kept` rooted and read back into it.
JsResult<int64_t> integer_argument(Agent& agent, Value value, std::span<Value> kept) {
    // Three routes by cost: an integer needs no conversion, another primitive is converted without
    // running script, and only an object needs the roots. An absent argument arrives as undefined,
    // becomes NaN and so yields 0.
    if (value.tag() == Tag::Integer) return value.signed_payload();
    if (!value.is_object()) {
        JsResult<Value> number = to_number(agent, value);
        KORVA_RETURN_IF_ERROR(number);
        return Number::to_integer_or_infinity_i64(agent, *number);
    }
    RootScope scope(agent);
    std::vector<ScopedValue> roots;
    roots.reserve(kept.size());
    for (Value v : kept) roots.push_back(ScopedValue::scope(agent, v));
    JsResult<Value> number = to_number(agent, value);
    KORVA_RETURN_IF_ERROR(number);
    // Written back in the order they were rooted, so the caller finds the values in the same
    // slots. On an error the function has already returned and the slots hold the old values,
    // which callers then do not use.
    for (size_t i = 0; i < kept.size(); ++i) kept[i] = roots[i].get(agent);
    return Number::to_integer_or_infinity_i64(agent, *number);
}

// Validation happens when the iterator is made, so a detached or out-of-bounds receiver fails on
// the call to entries, keys or values and not at the first step.
JsResult<Value> create_iterator(Agent& agent, Value this_value, ArrayIterationKind kind) {
    JsResult<TypedArrayWithBufferWitness> witness = validate_typed_array(agent, this_value);
    KORVA_RETURN_IF_ERROR(witness);
    return ArrayIterator::create(agent, witness->typed_array, 0, kind);
}

// --- search -------------------------------------------------------------------

// The raw element a strictly equal element must hold; none when no element
// of the kind can equal the value.
struct SearchKey {
    uint64_t bits = 0;  // integer and BigInt kinds
    double number = 0;  // Float32 and Float64
};

// Gives the 64-bit pattern an equal element would hold, or nothing when the value does not fit.
// For -1 a signed search gets all bits set, while an unsigned one gets nothing, because otherwise
// it would match 18446744073709551615.
std::optional<uint64_t> exact_bigint_bits(Agent& agent, Value value, bool is_signed) {
    if (value.tag() == Tag::SmallBigInt) {
        const int64_t v = value.signed_payload();
        if (!is_signed && v < 0) return std::nullopt;
        return uint64_t(v);
    }
    if (value.tag() != Tag::BigInt) return std::nullopt;
    const HeapBigInt& b = agent.heap.bigints[BigIntIndex{value.heap_index()}];
    const auto& digits = b.magnitude.digits;
    // Zero digits at the top do not add to the value, so they are dropped before counting. Two
    // 32-bit digits fill 64 bits; a third digit in use puts the value out of reach of both kinds.
    size_t used = digits.size();
    while (used > 0 && digits[used - 1] == 0) --used;
    if (used > 2) return std::nullopt;
    uint64_t magnitude = used > 0 ? digits[0] : 0;
    if (used > 1) magnitude |= uint64_t(digits[1]) << 32;
    if (b.is_negative()) {
        // The signed range has one more value below zero than above it. A magnitude of exactly
        // 2^63 is allowed here, since its negation is the lowest 64-bit integer, while the
        // positive case below refuses the same magnitude.
        if (!is_signed || magnitude > (uint64_t(1) << 63)) return std::nullopt;
        return uint64_t(0) - magnitude;
    }
    if (is_signed && magnitude >= (uint64_t(1) << 63)) return std::nullopt;
    return magnitude;
}

// Settles once whether an element of this kind could be strictly equal to the value, so that the
// scan can compare raw elements. Nothing is converted between types: a Number looked up in a
// BigInt array, or a string in any of them, gives no key.
std::optional<SearchKey> search_key(Agent& agent, Tag kind, Value value) {
    if (typed_array_holds_bigints(kind)) {
        std::optional<uint64_t> bits = exact_bigint_bits(agent, value, kind == Tag::BigInt64Array);
        if (!bits) return std::nullopt;
        return SearchKey{*bits, 0};
    }
    if (!value.is_number()) return std::nullopt;
    const double d = Number::to_f64(agent, value);
    if (kind == Tag::Float64Array) return SearchKey{0, d};
    if (kind == Tag::Float32Array) {
        // The value must survive the trip through 32 bits unchanged. 0.5 does and can be found;
        // 0.1 does not, as the stored element is only its nearest float and is not strictly equal
        // to it.
        if (std::isnan(d) || double(float(d)) != d) return std::nullopt;
        return SearchKey{0, d};
    }
    // Integer kinds hold whole numbers only, so 1.5, NaN and the infinities end here. This also
    // makes the later cast to a 64-bit integer well defined.
    if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
    double low = 0, high = 0;
    switch (kind) {
        case Tag::Int8Array:
            low = -128, high = 127;
            break;
        case Tag::Uint8Array:
        case Tag::Uint8ClampedArray:
            high = 255;
            break;
        case Tag::Int16Array:
            low = -32768, high = 32767;
            break;
        case Tag::Uint16Array:
            high = 65535;
            break;
        case Tag::Int32Array:
            low = -2147483648.0, high = 2147483647.0;
            break;
        case Tag::Uint32Array:
            high = 4294967295.0;
            break;
        default:
            panic("internal error: entered unreachable code: a search in a kind without elements");
    }
    // Needed because the scan compares only as many bits as an element has. Without it 255 looked
    // up in an Int8Array would match the byte of -1, and 256 in a Uint8Array would match 0.
    if (d < low || d > high) return std::nullopt;
    // Going through the signed type keeps the two's complement pattern: -1 becomes all ones and is
    // cut to 255 for a byte. Negative zero becomes 0 and so finds zero elements, as strict
    // equality asks.
    return SearchKey{uint64_t(int64_t(d)), 0};
}

// Copies the bytes out instead of casting the pointer, which avoids any demand on alignment.
// Elements are treated as little-endian in the buffer, hence the swap on a big-endian host.
template <class T>
T load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) v = std::byteswap(v);
    return v;
}

// The first (forward) or last (backward) index in [from, to) whose element
// equals the key, scanning the raw elements.
template <class T>
std::optional<uint32_t> scan(const uint8_t* base, uint32_t from, uint32_t to, T key, bool forward) {
    if (forward) {
        for (uint32_t i = from; i < to; ++i)
            if (load<T>(base + size_t(i) * sizeof(T)) == key) return i;
    } else {
        // The counter stays one above the index being read, so it can stop at from even when that
        // is 0. Counting the index itself down would wrap an unsigned number past zero.
        for (uint32_t i = to; i > from; --i)
            if (load<T>(base + size_t(i - 1) * sizeof(T)) == key) return i - 1;
    }
    return std::nullopt;
}

// Elements are compared as floating-point numbers and not as bits, so 0 matches -0 and NaN matches
// nothing, itself included. They are loaded as integers first so that load can put the bytes in
// order before the bits are read as a float.
template <class F>
std::optional<uint32_t> scan_float(const uint8_t* base, uint32_t from, uint32_t to, F key,
                                   bool forward) {
    using Bits = std::conditional_t<sizeof(F) == 4, uint32_t, uint64_t>;
    if (forward) {
        for (uint32_t i = from; i < to; ++i)
            if (std::bit_cast<F>(load<Bits>(base + size_t(i) * sizeof(F))) == key) return i;
    } else {
        for (uint32_t i = to; i > from; --i)
            if (std::bit_cast<F>(load<Bits>(base + size_t(i - 1) * sizeof(F))) == key) return i - 1;
    }
    return std::nullopt;
}

// Signed and unsigned kinds of one width share a scan, since equal values have equal bits once
// search_key has checked the range. The key is cut down to the element's width here.
std::optional<uint32_t> scan_elements(Tag kind, const uint8_t* base, uint32_t from, uint32_t to,
                                      SearchKey key, bool forward) {
    switch (kind) {
        case Tag::Int8Array:
        case Tag::Uint8Array:
        case Tag::Uint8ClampedArray:
            return scan<uint8_t>(base, from, to, uint8_t(key.bits), forward);
        case Tag::Int16Array:
        case Tag::Uint16Array:
            return scan<uint16_t>(base, from, to, uint16_t(key.bits), forward);
        case Tag::Int32Array:
        case Tag::Uint32Array:
            return scan<uint32_t>(base, from, to, uint32_t(key.bits), forward);
        case Tag::BigInt64Array:
        case Tag::BigUint64Array:
            return scan<uint64_t>(base, from, to, key.bits, forward);
        case Tag::Float32Array:
            return scan_float<float>(base, from, to, float(key.number), forward);
        case Tag::Float64Array:
            return scan_float<double>(base, from, to, key.number, forward);
        default:
            panic("internal error: entered unreachable code: a search in a kind without elements");
    }
}

enum class Search : uint8_t { Includes, IndexOf, LastIndexOf };

// Common body of includes, indexOf and lastIndexOf. The length is taken first, the start index is
// converted next, possibly by script, and the view is then measured again. includes reads element
// by element; the other two turn the value into a key and scan the raw bytes.
JsResult<Value> search(Agent& agent, Value this_value, std::span<Value> arguments, Search kind) {
    JsResult<TypedArrayWithBufferWitness> witness = validate_typed_array(agent, this_value);
    KORVA_RETURN_IF_ERROR(witness);
    const Value not_found = kind == Search::Includes ? Value::boolean(false) : Value::integer(-1);
    const uint32_t len = typed_array_witness_length(agent, *witness);
    // An empty array answers before the start index is converted, so a valueOf on that argument is
    // not called.
    if (len == 0) return not_found;
    Value kept[2] = {witness->typed_array, argument(arguments, 0)};
    int64_t n = kind == Search::LastIndexOf ? int64_t(len) - 1 : 0;
    // lastIndexOf has to tell a missing second argument from an explicit undefined. Missing means
    // start at the last element; undefined is converted to 0, so only index 0 is looked at.
    if (kind != Search::LastIndexOf || arguments.size() >= 2) {
        JsResult<int64_t> converted = integer_argument(agent, argument(arguments, 1), kept);
        KORVA_RETURN_IF_ERROR(converted);
        n = *converted;
    }
    const Value typed_array = kept[0];
    const Value searched = kept[1];
    uint32_t k = 0;
    if (kind == Search::LastIndexOf) {
        if (n == INT64_MIN) return not_found;
        if (n >= 0) {
            k = uint32_t(std::min<int64_t>(n, int64_t(len) - 1));
        } else {
            // For a length of 5, -2 starts the backward search at index 3 and -6 gives -1, so
            // there is nothing to search. On the other side, a start of 100 is lowered to 4.
            const int64_t from_end = int64_t(len) + n;
            if (from_end < 0) return not_found;
            k = uint32_t(from_end);
        }
    } else {
        if (n == INT64_MAX) return not_found;
        k = uint32_t(clamp_relative(n, len));
    }
    if (kind == Search::Includes) {
        // Reads through element_or_undefined, so if converting the start index shrank the array,
        // the lost positions count as undefined and a search for undefined succeeds. The number
        // comparison treats 0 and -0 as equal and finds NaN, which the raw scans do not.
        for (uint64_t i = k; i < len; ++i) {
            if (auto polled = charge_poll_unit(agent); !polled) return fail(polled.error());
            const Value element = element_or_undefined(agent, typed_array, i);
            if (searched.is_number() && element.is_number()
                    ? number_same_value_zero(agent, searched, element)
                    : same_value(agent, searched, element))
                return Value::boolean(true);
        }
        return not_found;
    }
    const std::optional<SearchKey> key = search_key(agent, typed_array.tag(), searched);
    if (!key) return not_found;
    const std::optional<TypedArrayView> view = typed_array_view(agent, typed_array);
    // A view that went out of bounds during the conversion has no elements left to match, which
    // makes this an ordinary miss and not an error.
    if (!view) return not_found;
    const ArrayBufferRecord& buffer =
        agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{view->buffer}];
    const uint32_t width = typed_array_element_width(typed_array.tag());
    // The scans read straight from memory without checking each index, so the whole view must lie
    // inside the block. A failure here means the view and its buffer disagree, not that the script
    // passed something wrong.
    if (!buffer.data ||
        uint64_t(view->byte_offset) + uint64_t(view->element_count) * width > buffer.data->size())
        panic("a typed-array search past the end of its buffer");
    const uint8_t* base = buffer.data->data() + view->byte_offset;
    std::optional<uint32_t> found;
    if (kind == Search::IndexOf) {
        // Bounded by both lengths: a shrunken array is not read past its end, and elements added
        // by growth during the conversion are not searched.
        const uint32_t limit = std::min(len, view->element_count);
        if (k >= limit) return not_found;
        found = scan_elements(typed_array.tag(), base, k, limit, *key, true);
    } else {
        // The start index is included, so the range ends at k + 1, made in 64 bits so that the
        // highest 32-bit index does not wrap to 0. With k at 4 and a view now 3 long, indexes 2, 1
        // and 0 are examined.
        const uint32_t count = uint32_t(std::min<uint64_t>(view->element_count, uint64_t(k) + 1));
        found = scan_elements(typed_array.tag(), base, 0, count, *key, false);
    }
    return found ? Value::integer(*found) : not_found;
}

// --- visits -------------------------------------------------------------------

enum class Visit : uint8_t { Every, Some, ForEach };

// Common loop of every, some and forEach. The receiver is validated before the callback is
// checked. The length is fixed at the start, and an index that has vanished is not skipped: the
// callback is called for it with undefined.
JsResult<Value> visit(Agent& agent, Value this_value, std::span<Value> arguments, Visit kind) {
    const Value callback = argument(arguments, 0);
    JsResult<TypedArrayWithBufferWitness> witness = validate_typed_array(agent, this_value);
    KORVA_RETURN_IF_ERROR(witness);
    const uint32_t len = typed_array_witness_length(agent, *witness);
    if (!is_callback_function(agent, callback))
        return fail(
            type_error(agent, kind == Visit::Some ? "not a function" : "Callback is not callable"));
    RootScope scope(agent);
    const PreparedCall prepared(agent, callback);
    const ScopedValue this_arg = ScopedValue::scope(agent, argument(arguments, 1));
    const ScopedValue object = ScopedValue::scope(agent, witness->typed_array);
    for (uint32_t k = 0; k < len; ++k) {
        if (auto polled = charge_poll_unit(agent); !polled) return fail(polled.error());
        const Value o = object.get(agent);
        Value call_arguments[3] = {element_or_undefined(agent, o, k), Value::integer(k), o};
        JsResult<Value> result = prepared.call(agent, this_arg.get(agent), call_arguments);
        if (!result) return result;
        // The first false settles every and the first true settles some, so the remaining
        // callbacks are not run. forEach ignores the results, although an error from the callback
        // ends any of the three.
        if (kind == Visit::Every && !to_boolean(agent, *result)) return Value::boolean(false);
        if (kind == Visit::Some && to_boolean(agent, *result)) return Value::boolean(true);
    }
    if (kind == Visit::ForEach) return Value::undefined();
    // Reached when no callback settled the answer, and also for an empty array: every is then true
    // and some is false.
    return Value::boolean(kind == Visit::Every);
}

// The defaults are the answer for a miss, so the same struct serves both uses: find gives
// undefined and findIndex gives -1 without a separate case.
struct Found {
    int64_t index = -1;
    Value value = Value::undefined();
};

// FindViaPredicate over the first `len` elements.
JsResult<Found> find_via_predicate(Agent& agent, Value typed_array, uint32_t len, bool ascending,
                                   Value predicate, Value this_value) {
    // Checked before the loop, so a predicate that cannot be called is an error for an empty array
    // as well.
    if (!is_callback_function(agent, predicate))
        return fail(type_error(agent, messages::kPredicateNotFunction));
    RootScope scope(agent);
    const PreparedCall prepared(agent, predicate);
    const ScopedValue this_arg = ScopedValue::scope(agent, this_value);
    const ScopedValue object = ScopedValue::scope(agent, typed_array);
    for (uint32_t i = 0; i < len; ++i) {
        // The counter i always runs upwards and only the index is mirrored: with 4 elements a
        // descending search visits 3, 2, 1, 0. This avoids counting an unsigned index below zero.
        const uint32_t k = ascending ? i : len - 1 - i;
        if (auto polled = charge_poll_unit(agent); !polled) return fail(polled.error());
        const Value o = object.get(agent);
        const Value element = element_or_undefined(agent, o, k);
        Value call_arguments[3] = {element, Value::integer(k), o};
        // The element is handed out after the predicate has run, so it needs a root across the
        // call. What is returned is the value the predicate saw, even if the predicate changed the
        // array meanwhile.
        const ScopedValue element_root = ScopedValue::scope(agent, element);
        JsResult<Value> result = prepared.call(agent, this_arg.get(agent), call_arguments);
        KORVA_RETURN_IF_ERROR(result);
        if (to_boolean(agent, *result)) return Found{k, element_root.get(agent)};
        // Gives up this element's root before the next pass, so a long array does not gather one
        // root for each element visited.
        element_root.take(agent);
    }
    return Found{};
}

// Serves the four find methods: ascending selects the direction and want_index selects which half
// of Found is returned. The array does not need a root here, as nothing but the search itself runs
// between validation and use.
JsResult<Value> find(Agent& agent, Value this_value, std::span<Value> arguments, bool ascending,
                     bool want_index) {
    JsResult<TypedArrayWithBufferWitness> witness = validate_typed_array(agent, this_value);
    KORVA_RETURN_IF_ERROR(witness);
    const uint32_t len = typed_array_witness_length(agent, *witness);
    JsResult<Found> found = find_via_predicate(agent, witness->typed_array, len, ascending,
                                               argument(arguments, 0), argument(arguments, 1));
    KORVA_RETURN_IF_ERROR(found);
    return want_index ? Value::integer(found->index) : found->value;
}

// --- text ---------------------------------------------------------------------

JsError invalid_string_length(Agent& agent) {
    return throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                               messages::kInvalidStringLength);
}

// The result text under the string limit; each further MiB is reserved
// against the heap limit before it is written.
struct JoinBuffer {
    wtf8::TextBuffer text;
    uint64_t reserved = 0;

    // Must run before the text grows, as the push functions do, so that an oversized result fails
    // without being built. The sum is made in 64 bits, where the current size plus a long string
    // cannot wrap below the limit.
    JsResult<> room_for(Agent& agent, uint64_t extra) {
        const uint64_t total = uint64_t(text.size()) + extra;
        if (total > kMaxStringLength) return fail(invalid_string_length(agent));
        if (total > reserved) {
            if (auto r = reserve_heap_bytes(agent, uint32_t(total)); !r) return r;
            reserved = total + (uint64_t(1) << 20);
        }
        return {};
    }
    JsResult<> push(Agent& agent, std::string_view bytes) {
        if (auto room = room_for(agent, bytes.size()); !room) return room;
        text.push_text(bytes);
        return {};
    }
    JsResult<> push(Agent& agent, Value string) {
        // Making room can collect, so the string is rooted across it, and its text is taken from
        // the value read back and not from the parameter.
        RootScope scope(agent);
        const ScopedValue root = ScopedValue::scope(agent, string);
        if (auto room = room_for(agent, String::len(agent, string)); !room) return room;
        push_string(agent, text, root.get(agent));
        return {};
    }
    // The limit check and heap reservation of every 4,096 elements.
    JsResult<> checkpoint(Agent& agent) {
        if (text.size() > kMaxStringLength) return fail(invalid_string_length(agent));
        return reserve_heap_bytes(agent, text.size());
    }
};

template <class T>
JsResult<> push_integer_text(Agent& agent, JoinBuffer& out, T value) {
    // Large enough for any 64-bit integer: the longest texts, -9223372036854775808 and
    // 18446744073709551615, have 20 characters. The conversion therefore cannot run out of space,
    // and its error code is not looked at.
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    return out.push(agent, std::string_view(digits, size_t(r.ptr - digits)));
}

// The text of the raw element at `p` of `kind`, as ToString of its value
// gives it (a BigInt without its suffix).
JsResult<> push_raw_element_text(Agent& agent, JoinBuffer& out, Tag kind, const uint8_t* p) {
    switch (kind) {
        case Tag::Int8Array:
            // std::to_chars treats signed and unsigned char as numbers, not characters. The byte
            // 255 is written as -1 here and as 255 for the unsigned kinds below.
            return push_integer_text(agent, out, int8_t(p[0]));
        case Tag::Uint8Array:
        case Tag::Uint8ClampedArray:
            return push_integer_text(agent, out, p[0]);
        case Tag::Int16Array:
            return push_integer_text(agent, out, int16_t(load<uint16_t>(p)));
        case Tag::Uint16Array:
            return push_integer_text(agent, out, load<uint16_t>(p));
        case Tag::Int32Array:
            return push_integer_text(agent, out, int32_t(load<uint32_t>(p)));
        case Tag::Uint32Array:
            return push_integer_text(agent, out, load<uint32_t>(p));
        case Tag::BigInt64Array:
            return push_integer_text(agent, out, int64_t(load<uint64_t>(p)));
        case Tag::BigUint64Array:
            return push_integer_text(agent, out, load<uint64_t>(p));
        case Tag::Float32Array:
            // The element is widened to a double before it is turned into text, because that is
            // the Number script would see. A stored 0.1 is written as 0.10000000149011612, not as
            // 0.1.
            return out.push(
                agent, number_to_js_string(double(std::bit_cast<float>(load<uint32_t>(p)))).view());
        case Tag::Float64Array:
            return out.push(agent,
                            number_to_js_string(std::bit_cast<double>(load<uint64_t>(p))).view());
        default:
            panic("internal error: entered unreachable code: a join over a kind without elements");
    }
}

}  // namespace

// --- accessors ----------------------------------------------------------------

JsResult<Value> typed_array_prototype_buffer(Agent& agent, Value this_value, std::span<Value>,
                                             Value) {
    // Does not ask whether the view is in bounds, so the buffer can be fetched even when it has
    // been detached. Only a receiver of the wrong type fails.
    JsResult<Value> o = typed_array_try_from_object(agent, this_value);
    if (!o) return o;
    return Value::heap(Tag::ArrayBuffer, typed_array_viewed_buffer(agent, *o));
}

JsResult<Value> typed_array_prototype_byte_length(Agent& agent, Value this_value, std::span<Value>,
                                                  Value) {
    JsResult<Value> o = typed_array_try_from_object(agent, this_value);
    if (!o) return o;
    const uint32_t buffer_bytes = typed_array_viewed_buffer_byte_length(agent, *o);
    // An out-of-bounds view reports 0 instead of throwing. The length and this test use the same
    // measured buffer size, so they cannot disagree with each other.
    if (is_typed_array_out_of_bounds(agent, *o, buffer_bytes)) return Value::integer(0);
    // Counted in whole elements: a length-tracking Int32Array from byte 0 of a 10-byte buffer has
    // 2 elements and reports 8. The product is made in 64 bits so that an overflow is caught below
    // and not wrapped.
    const uint64_t bytes =
        uint64_t(typed_array_length(agent, *o, buffer_bytes)) * typed_array_element_width(o->tag());
    if (bytes > UINT32_MAX) panic("attempt to multiply with overflow");
    return Value::integer(int64_t(bytes));
}

JsResult<Value> typed_array_prototype_byte_offset(Agent& agent, Value this_value, std::span<Value>,
                                                  Value) {
    JsResult<Value> o = typed_array_try_from_object(agent, this_value);
    if (!o) return o;
    // A view that is out of bounds answers 0, though its stored offset is unchanged and is
    // reported again if the buffer grows back far enough.
    if (is_typed_array_out_of_bounds(agent, *o, typed_array_viewed_buffer_byte_length(agent, *o)))
        return Value::integer(0);
    return Value::integer(typed_array_byte_offset(agent, *o));
}

JsResult<Value> typed_array_prototype_length(Agent& agent, Value this_value, std::span<Value>,
                                             Value) {
    JsResult<Value> o = typed_array_try_from_object(agent, this_value);
    if (!o) return o;
    return typed_array_length_value(agent, *o);
}

JsResult<Value> typed_array_prototype_to_string_tag(Agent& agent, Value this_value,
                                                    std::span<Value>, Value) {
    // Unlike the other accessors this one does not throw for a receiver of another type but
    // answers undefined. The test also keeps kind_name away from tags it would panic on.
    if (!this_value.is_typed_array()) return Value::undefined();
    return static_string(agent, kind_name(this_value.tag()));
}

JsResult<Value> typed_array_prototype_entries(Agent& agent, Value this_value, std::span<Value>,
                                              Value) {
    return create_iterator(agent, this_value, ArrayIterationKind::Entries);
}
JsResult<Value> typed_array_prototype_keys(Agent& agent, Value this_value, std::span<Value>,
                                           Value) {
    return create_iterator(agent, this_value, ArrayIterationKind::Keys);
}
JsResult<Value> typed_array_prototype_values(Agent& agent, Value this_value, std::span<Value>,
                                             Value) {
    return create_iterator(agent, this_value, ArrayIterationKind::Values);
}

// The length is taken before the index is converted, and a relative index counts from that length
// even if the conversion changes the array.
JsResult<Value> typed_array_prototype_at(Agent& agent, Value this_value, std::span<Value> arguments,
                                         Value) {
    JsResult<TypedArrayWithBufferWitness> witness = validate_typed_array(agent, this_value);
    KORVA_RETURN_IF_ERROR(witness);
    const int64_t len = typed_array_witness_length(agent, *witness);
    Value kept[1] = {witness->typed_array};
    JsResult<int64_t> relative = integer_argument(agent, argument(arguments, 0), kept);
    KORVA_RETURN_IF_ERROR(relative);
    const int64_t k = *relative >= 0 ? *relative : len + *relative;
    // Tested against the earlier length: for 5 elements -1 gives 4 and -6 gives -1, which is
    // undefined. If the conversion shrank the array, an index that passes here is caught by the
    // read below, which then answers undefined too.
    if (k < 0 || k >= len) return Value::undefined();
    return element_or_undefined(agent, kept[0], uint64_t(k));
}

// --- search -------------------------------------------------------------------

JsResult<Value> typed_array_prototype_includes(Agent& agent, Value this_value,
                                               std::span<Value> arguments, Value) {
    return search(agent, this_value, arguments, Search::Includes);
}
JsResult<Value> typed_array_prototype_index_of(Agent& agent, Value this_value,
                                               std::span<Value> arguments, Value) {
    return search(agent, this_value, arguments, Search::IndexOf);
}
JsResult<Value> typed_array_prototype_last_index_of(Agent& agent, Value this_value,
                                                    std::span<Value> arguments, Value) {
    return search(agent, this_value, arguments, Search::LastIndexOf);
}

// --- predicates and visits ----------------------------------------------------

JsResult<Value> typed_array_prototype_every(Agent& agent, Value this_value,
                                            std::span<Value> arguments, Value) {
    return visit(agent, this_value, arguments, Visit::Every);
}
JsResult<Value> typed_array_prototype_some(Agent& agent, Value this_value,
                                           std::span<Value> arguments, Value) {
    return visit(agent, this_value, arguments, Visit::Some);
}
JsResult<Value> typed_array_prototype_for_each(Agent& agent, Value this_value,
                                               std::span<Value> arguments, Value) {
    return visit(agent, this_value, arguments, Visit::ForEach);
}
JsResult<Value> typed_array_prototype_find(Agent& agent, Value this_value,
                                           std::span<Value> arguments, Value) {
    return find(agent, this_value, arguments, true, false);
}
JsResult<Value> typed_array_prototype_find_index(Agent& agent, Value this_value,
                                                 std::span<Value> arguments, Value) {
    return find(agent, this_value, arguments, true, true);
}
JsResult<Value> typed_array_prototype_find_last(Agent& agent, Value this_value,
                                                std::span<Value> arguments, Value) {
    return find(agent, this_value, arguments, false, false);
}
JsResult<Value> typed_array_prototype_find_last_index(Agent& agent, Value this_value,
                                                      std::span<Value> arguments, Value) {
    return find(agent, this_value, arguments, false, true);
}

// --- join and toLocaleString --------------------------------------------------

JsResult<Value> typed_array_prototype_join(Agent& agent, Value this_value,
                                           std::span<Value> arguments, Value) {
    JsResult<TypedArrayWithBufferWitness> witness = validate_typed_array(agent, this_value);
    KORVA_RETURN_IF_ERROR(witness);
    const uint32_t len = typed_array_witness_length(agent, *witness);
    // The heap reservations below may collect, so the array stays rooted
    // and the separator's bytes are copied out first.
    RootScope scope(agent);
    const ScopedValue object = ScopedValue::scope(agent, witness->typed_array);
    Value separator = argument(arguments, 0);
    // Two counts are kept apart from here on: len decides how many separators are written, current
    // how many elements are still there to write. They differ only if converting the separator
    // shrank the array.
    uint32_t current = len;
    if (separator.is_undefined()) {
        separator = String::from_str(agent, ",");
    } else if (!separator.is_string()) {
        JsResult<Value> text = to_string(agent, separator);
        if (!text) return text;
        separator = *text;
        const Value typed_array = object.get(agent);
        const uint32_t buffer_bytes = typed_array_viewed_buffer_byte_length(agent, typed_array);
        // The conversion may have run script, so the view is measured again. Going out of bounds
        // is not an error at this point; it simply leaves no elements.
        current = is_typed_array_out_of_bounds(agent, typed_array, buffer_bytes)
                      ? 0
                      : typed_array_length(agent, typed_array, buffer_bytes);
    }
    wtf8::TextBuffer separator_text;
    push_string(agent, separator_text, separator);
    const std::string_view sep = separator_text.view();
    // Placed after the conversion on purpose: a separator whose toString throws makes join fail
    // for an empty array as well.
    if (len == 0) return Value::empty_string();
    if (current == 0) {
        // Detached or out of bounds after the conversion: the separators
        // alone.
        const uint64_t total = uint64_t(len - 1) * sep.size();
        if (total > kMaxStringLength) return fail(invalid_string_length(agent));
        if (auto r = reserve_heap_bytes(agent, uint32_t(total)); !r) return fail(r.error());
        wtf8::TextBuffer repeated = wtf8::TextBuffer::with_capacity(uint32_t(total));
        // Starts at 1 because there is one separator fewer than there are positions. A length of 4
        // with the separator "--" gives 3 of them, 6 bytes, which is the total computed above.
        for (uint32_t k = 1; k < len; ++k) repeated.push_text(sep);
        return String::from_buffer(agent, std::move(repeated));
    }
    // Every separator and every element present adds at least its bytes,
    // so a result past the limit is known before it is built.
    if ((uint64_t(len) - 1) * sep.size() + current > kMaxStringLength)
        return fail(invalid_string_length(agent));
    // No script runs from here on and nothing collects, so the view's bytes
    // stay where they are.
    const Tag kind = object.get(agent).tag();
    const uint32_t width = typed_array_element_width(kind);
    TypedArraySlice elements = typed_array_slice(agent, object.get(agent));
    // Limits the elements to those present after the conversion, so the raw reads in the loop stay
    // inside the view.
    elements.count = std::min(elements.count, current);
    // A starting size only: three bytes for each element and at most 1 MiB, so 100 elements begin
    // with 300 bytes. The text can grow beyond it.
    JoinBuffer out{wtf8::TextBuffer::with_capacity(
        uint32_t(std::min<uint64_t>(uint64_t(current) * 3, 1u << 20)))};
    // Runs to the original length, so missing elements leave their separators behind. If 3
    // elements shrank to 1 holding 7, the result with a comma is "7,,".
    for (uint32_t k = 0; k < len; ++k) {
        if (auto polled = charge_poll_unit(agent); !polled) return fail(polled.error());
        if (k % 4096 == 4095)
            if (auto checked = out.checkpoint(agent); !checked) return fail(checked.error());
        if (k > 0)
            if (auto pushed = out.push(agent, sep); !pushed) return fail(pushed.error());
        if (k < elements.count)
            if (auto pushed =
                    push_raw_element_text(agent, out, kind, elements.data + size_t(k) * width);
                !pushed)
                return fail(pushed.error());
    }
    return String::from_buffer(agent, std::move(out.text));
}

// Differs from join in that each element's own toLocaleString is looked up and called, so script
// can replace it. It can also run in the middle of the loop, which is why the array is rooted and
// elements are not read as raw bytes.
JsResult<Value> typed_array_prototype_to_locale_string(Agent& agent, Value this_value,
                                                       std::span<Value>, Value) {
    JsResult<TypedArrayWithBufferWitness> witness = validate_typed_array(agent, this_value);
    KORVA_RETURN_IF_ERROR(witness);
    const uint32_t len = typed_array_witness_length(agent, *witness);
    RootScope scope(agent);
    const ScopedValue object = ScopedValue::scope(agent, witness->typed_array);
    JoinBuffer out;
    for (uint32_t k = 0; k < len; ++k) {
        if (auto polled = charge_poll_unit(agent); !polled) return fail(polled.error());
        if (k > 0)
            if (auto pushed = out.push(agent, std::string_view(", ")); !pushed)
                return fail(pushed.error());
        const Value element = element_or_undefined(agent, object.get(agent), k);
        // An element is undefined here when an earlier call shrank the array. Its separator has
        // already been written, so the position stays visible as an empty entry.
        if (element.is_undefined_or_null()) continue;
        JsResult<Value> result =
            invoke(agent, element, PropertyKey{static_string(agent, "toLocaleString")}, {});
        if (!result) return result;
        // The method may return something other than a string, and converting that can run script
        // or fail. The text is appended at once, so no earlier element's string has to be kept
        // alive.
        JsResult<Value> text = to_string(agent, *result);
        if (!text) return text;
        if (auto pushed = out.push(agent, *text); !pushed) return fail(pushed.error());
    }
    return String::from_buffer(agent, std::move(out.text));
}

}  // namespace korva
