/*
 * Keeps the byte blocks behind ArrayBuffers and the records of the typed arrays that view them,
 * and turns JavaScript values into raw elements. A block passes the heap guard and the size checks
 * before it is allocated, then goes into a buffer record. A typed array refers to that record by
 * index, with an offset and a length; values that collide with marker constants go to side tables.
 * Bounds and lengths are worked out from the buffer's byte length at the time of the call. An
 * element write converts the value first, which may run script, and only then looks up the view
 * and stores little-endian bytes.
 */
#include "korva/korva_vm/object/typed_arrays.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/typed_array_arguments.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// One side-table entry is a 4-byte index and a 4-byte value.
constexpr uint32_t kSideTableEntryBytes = 8;
constexpr uint32_t kArrayBufferRecordBytes = 16;

// A vector that cannot get its memory throws std::bad_alloc, so a large block is tried with malloc
// first and a refusal becomes a JavaScript RangeError.
bool default_trial(size_t bytes) {
    void* p = std::malloc(bytes);
    if (!p) return false;
    std::free(p);
    return true;
}

// Shared by all agents of the process and kept non-null: the setter swaps a null for the default,
// so callers need no check.
DataBlockTrial g_trial = default_trial;

JsError allocation_failed(Agent& agent) {
    return throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                               "Failed to allocate ArrayBuffer");
}

const ArrayBufferRecord& buffer_record(Agent& agent, uint32_t buffer) {
    return agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{buffer}];
}

TypedArrayRecord& record_of(Agent& agent, Value typed_array) {
    return agent.heap.exotics.typed_arrays[HeapIndex<TypedArrayKind>{typed_array.heap_index()}];
}

// A marker in a record promises an entry here. A missing one means record and table have come
// apart, and the process stops rather than use a wrong offset or length.
uint32_t side_value(const std::unordered_map<uint32_t, uint32_t>& table, uint32_t index,
                    const char* what) {
    auto it = table.find(index);
    if (it == table.end()) panic(what);
    return it->second;
}

bool is_bigint_kind(Tag tag) {
    return tag == Tag::BigInt64Array || tag == Tag::BigUint64Array;
}

JsError type_error(Agent& agent, std::string_view text) {
    return throw_exception_with_static_message(agent, ExceptionType::TypeError, text);
}

// The integer encodings: ToInt32 and its narrower kin share the low bits.
uint64_t number_to_integer_bits(const Agent& agent, Value number) {
    // The cast wraps in two's complement, so -1 becomes all ones and its low 8 bits read 255.
    if (number.tag() == Tag::Integer) return uint64_t(number.signed_payload());
    double d = Number::to_f64(agent, number);
    if (!std::isfinite(d) || d == 0) return 0;
    d = std::trunc(d);
    // A double of 2^63 or more does not fit int64_t, and casting it would be undefined. The
    // remainder modulo 2^32 keeps the low 32 bits, which is as much as the callers use: 2^64 +
    // 4096 becomes 4096.
    if (std::fabs(d) >= 9223372036854775808.0) d = std::fmod(d, 4294967296.0);
    return uint64_t(int64_t(d));
}

uint32_t float32_bits(const Agent& agent, Value number) {
    const double d = Number::to_f64(agent, number);
    // Every NaN is stored as one quiet pattern, whatever its payload was.
    if (std::isnan(d)) return 0x7FC00000u;
    // The volatile forces a real rounding to single precision before the bits are taken; 1.0 gives
    // 0x3F800000.
    const volatile float f = static_cast<float>(d);
    return std::bit_cast<uint32_t>(static_cast<float>(f));
}

// Elements are little-endian on every host: 0x1234 is stored as 0x34, 0x12. memcpy also avoids any
// alignment demand on p.
template <class T>
void store(uint8_t* p, T v) {
    if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
    std::memcpy(p, &v, sizeof(T));
}

}  // namespace

// --- data blocks and buffers ---------------------------------------------------

void set_data_block_trial(DataBlockTrial trial) {
    g_trial = trial ? trial : default_trial;
}

namespace {

// The guard, the count and the trial of a block of `size` bytes.
JsResult<> reserve_data_block(Agent& agent, uint64_t size) {
    // The guard counts in 32 bits, so a larger size is presented as UINT32_MAX. The guard runs
    // before the size checks, so its error wins over the RangeError.
    const uint32_t n = size < (uint64_t(1) << 32) ? uint32_t(size) : UINT32_MAX;
    if (auto guard = reserve_heap_bytes(agent, n); !guard) return fail(guard.error());
    agent.add_payload(n);
    if (size >= (uint64_t(1) << 32)) return fail(allocation_failed(agent));
    // Up to 1048576 bytes no trial is made. Above that the trial decides, except that sizes over
    // INT32_MAX are refused without asking it.
    if (size > kDirectDataBlockBytes) {
        if (size > uint64_t(INT32_MAX)) return fail(allocation_failed(agent));
        if (!g_trial(size_t(size))) return fail(allocation_failed(agent));
    }
    return {};
}

}  // namespace

JsResult<std::vector<uint8_t>> create_byte_data_block(Agent& agent, uint64_t size) {
    if (auto reserved = reserve_data_block(agent, size); !reserved) return fail(reserved.error());
    return std::vector<uint8_t>(size_t(size), 0);
}

JsResult<std::vector<uint8_t>> create_resizable_data_block(Agent& agent, uint64_t size,
                                                           uint64_t max_size) {
    if (size > max_size) panic("a resizable data block longer than its maximum");
    if (auto reserved = reserve_data_block(agent, max_size); !reserved)
        return fail(reserved.error());
    // Only `size` bytes are allocated, although the maximum was guarded, counted and tried.
    return std::vector<uint8_t>(size_t(size), 0);
}

JsResult<> resize_data_block(Agent& agent, std::vector<uint8_t>& block, uint32_t size) {
    // Shrinking skips the guard, the count and the trial. Growing from 100 to 300 bytes charges
    // 200, but the trial asks for all 300, since the vector may have to move to a new allocation.
    // The block itself changes last, so a failure leaves its contents as they were.
    if (size > block.size()) {
        const uint32_t growth = size - uint32_t(block.size());
        if (auto guard = reserve_heap_bytes(agent, growth); !guard) return fail(guard.error());
        agent.add_payload(growth);
        if (size > kDirectDataBlockBytes && (size > uint32_t(INT32_MAX) || !g_trial(size_t(size))))
            return fail(allocation_failed(agent));
    }
    block.resize(size, 0);
    // resize alone keeps the vector's capacity, so an emptied block needs this step to give its
    // memory back.
    if (size == 0) block.shrink_to_fit();
    return {};
}

uint32_t create_array_buffer(Agent& agent, ArrayBufferRecord record) {
    // 2^32 - 1 is the answer for a detached buffer, so no live buffer may have that length.
    if (record.data && record.byte_length == kDetachedByteLength)
        panic("byte length cannot be usize::MAX as it is reserved for detached buffers");
    uint32_t index = agent.heap.exotics.array_buffers.push(std::move(record)).one_based;
    agent.add_allocated(kArrayBufferRecordBytes);
    Object::keep_running_realm_prototype(agent, Value::heap(Tag::ArrayBuffer, index));
    return index;
}

uint32_t array_buffer_byte_length(Agent& agent, uint32_t buffer) {
    const ArrayBufferRecord& b = buffer_record(agent, buffer);
    // Detachment is the absence of a block, not a length of 0: a live empty buffer answers 0.
    if (!b.data) return kDetachedByteLength;
    if (b.byte_length == kDetachedByteLength)
        panic("byte length cannot be usize::MAX as it is reserved for detached buffers");
    return b.byte_length;
}

void detach_array_buffer(Agent& agent, uint32_t buffer) {
    ArrayBufferRecord& b = agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{buffer}];
    // Views of the buffer are not touched; they find the block gone when they are next checked.
    b.data.reset();
    b.byte_length = 0;
}

// --- typed-array records -------------------------------------------------------

void typed_array_set_buffer_and_lengths(Agent& agent, Value typed_array, uint32_t buffer,
                                        uint32_t byte_offset, std::optional<uint32_t> length) {
    const uint32_t index = typed_array.heap_index();
    const uint32_t width = typed_array_element_width(typed_array.tag());
    ExoticVectors& exotics = agent.heap.exotics;
    TypedArrayRecord& r = record_of(agent, typed_array);
    r.buffer = buffer;
    // A typed array may be set up again, so entries from its earlier offset or length go first.
    exotics.typed_array_large_offsets.erase(index);
    exotics.typed_array_large_lengths.erase(index);
    if (byte_offset == kLargeByteOffset) {
        r.byte_offset = kLargeByteOffset;
        exotics.typed_array_large_offsets[index] = byte_offset;
        agent.add_allocated(kSideTableEntryBytes);
    } else {
        r.byte_offset = byte_offset;
    }
    if (!length) {
        r.array_length = kLengthTracking;
        r.byte_length = kLengthTracking;
    } else {
        // A byte length that collides with the markers is not kept apart:
        // it is always the length times the element size.
        const uint64_t bytes = uint64_t(*length) * width;
        // The length times the width must fit 32 bits: 1000 elements of 8 bytes give 8000.
        if (bytes > UINT32_MAX) panic("a typed array view past the end of u32");
        r.byte_length = bytes >= kLargeArrayLength ? uint32_t(kLargeArrayLength) : uint32_t(bytes);
        if (*length >= kLargeArrayLength) {
            r.array_length = kLargeArrayLength;
            exotics.typed_array_large_lengths[index] = *length;
            agent.add_allocated(kSideTableEntryBytes);
        } else {
            r.array_length = *length;
        }
    }
    // Array indexes start at 1 and share four cache slots, so arrays 1, 5 and 9 all use slot 0.
    // The slot is cleared only when it belongs to this array; 0 marks it as free. Without this the
    // old extent could still be served.
    TypedArrayViewCacheEntry& entry = exotics.view_cache[(index - 1) % 4];
    if (entry.typed_array == index) entry.typed_array = 0;
}

uint32_t typed_array_viewed_buffer(Agent& agent, Value typed_array) {
    return record_of(agent, typed_array).buffer;
}

uint32_t typed_array_byte_offset(Agent& agent, Value typed_array) {
    const TypedArrayRecord& r = record_of(agent, typed_array);
    if (r.byte_offset != kLargeByteOffset) return r.byte_offset;
    return side_value(agent.heap.exotics.typed_array_large_offsets, typed_array.heap_index(),
                      "a typed array without its large byte offset");
}

std::optional<uint32_t> typed_array_array_length(Agent& agent, Value typed_array) {
    const TypedArrayRecord& r = record_of(agent, typed_array);
    if (r.array_length == kLengthTracking) return std::nullopt;
    if (r.array_length != kLargeArrayLength) return r.array_length;
    return side_value(agent.heap.exotics.typed_array_large_lengths, typed_array.heap_index(),
                      "a typed array without its large length");
}

bool is_typed_array_out_of_bounds(Agent& agent, Value typed_array, uint32_t buffer_byte_length) {
    const bool detached = !buffer_record(agent, typed_array_viewed_buffer(agent, typed_array)).data;
    // The length passed in must come from the buffer's present state. A length read before a
    // detach and used after it stops here.
    if (detached != (buffer_byte_length == kDetachedByteLength))
        panic("a typed array's buffer is detached only by one account");
    if (detached) return true;
    const uint64_t start = typed_array_byte_offset(agent, typed_array);
    std::optional<uint32_t> length = typed_array_array_length(agent, typed_array);
    // An offset equal to the buffer length is still in bounds and gives an empty view. A
    // length-tracking view needs no further test.
    if (start > buffer_byte_length) return true;
    if (!length) return false;
    // An Int32Array at offset 8 with 4 elements ends at 24: in bounds of a 24-byte buffer, out of
    // bounds of a 16-byte one.
    const uint64_t end = start + uint64_t(*length) * typed_array_element_width(typed_array.tag());
    if (end > UINT32_MAX) panic("a typed array view past the end of u32");
    return end > buffer_byte_length;
}

uint32_t typed_array_length(Agent& agent, Value typed_array, uint32_t buffer_byte_length) {
    if (std::optional<uint32_t> length = typed_array_array_length(agent, typed_array))
        return *length;
    const uint32_t offset = typed_array_byte_offset(agent, typed_array);
    if (buffer_byte_length < offset) panic("the length of a typed array that is out of bounds");
    // A partial element at the end is dropped: 19 bytes from offset 8 leave 11, which is 2
    // elements of 4 bytes.
    return (buffer_byte_length - offset) / typed_array_element_width(typed_array.tag());
}

Value typed_array_length_value(Agent& agent, Value typed_array) {
    const uint32_t byte_length =
        array_buffer_byte_length(agent, typed_array_viewed_buffer(agent, typed_array));
    // This test comes first because typed_array_length returns a fixed length unchecked and panics
    // for a tracking view whose offset is past the end.
    if (is_typed_array_out_of_bounds(agent, typed_array, byte_length)) return Value::integer(0);
    return Value::integer(typed_array_length(agent, typed_array, byte_length));
}

JsResult<Value> typed_array_try_from_object(Agent& agent, Value value) {
    if (value.is_typed_array()) return value;
    return fail(type_error(agent, "Expected this to be TypedArray"));
}

// --- elements ------------------------------------------------------------------

uint8_t to_uint8_clamp(const Agent& agent, Value number) {
    if (number.tag() == Tag::Integer) {
        const int64_t i = number.signed_payload();
        return uint8_t(i < 0 ? 0 : i > 255 ? 255 : i);
    }
    const double d = Number::to_f64(agent, number);
    // NaN needs its own test, as every comparison with it is false.
    if (std::isnan(d) || d <= 0) return 0;
    if (d >= 255) return 255;
    const double f = std::floor(d);
    const double rest = d - f;
    if (rest < 0.5) return uint8_t(f);
    if (rest > 0.5) return uint8_t(f + 1);
    // Exact halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return uint8_t(std::fmod(f, 2) == 0 ? f : f + 1);
}

uint64_t to_big_int64_bits(const Agent& agent, Value bigint) {
    if (bigint.tag() == Tag::SmallBigInt) return uint64_t(bigint.signed_payload());
    if (bigint.tag() != Tag::BigInt)
        panic("internal error: entered unreachable code: a BigInt element of another type");
    const HeapBigInt& b = agent.heap.bigints[BigIntIndex{bigint.heap_index()}];
    // Digits are 32 bits wide, lowest first, so two of them make the result and higher ones drop
    // out: 2^64 + 5 gives 5. Negation then yields two's complement, so -1 gives 2^64 - 1.
    const auto& digits = b.magnitude.digits;
    uint64_t low = digits.size() > 0 ? digits[0] : 0;
    if (digits.size() > 1) low |= uint64_t(digits[1]) << 32;
    return b.is_negative() ? uint64_t(0) - low : low;
}

void typed_array_write_element(Agent& agent, Value typed_array, uint64_t index, Value content) {
    const Tag tag = typed_array.tag();
    // Conversion is the caller's duty; a Number for a BigInt kind, or the reverse, stops the
    // process.
    if (is_bigint_kind(tag) ? !content.is_bigint() : !content.is_number())
        panic("internal error: entered unreachable code: an element value of another type");
    if (index >> 32) return;
    // Looked up here and not earlier, because the conversion before this call may have detached or
    // resized the buffer. An index that is no longer valid is dropped silently.
    std::optional<TypedArrayView> view = typed_array_view(agent, typed_array);
    if (!view || index >= view->element_count) return;
    const uint32_t width = typed_array_element_width(tag);
    const uint64_t offset = uint64_t(view->byte_offset) + index * width;
    if (offset + width > UINT32_MAX) return;
    ArrayBufferRecord& buffer =
        agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{view->buffer}];
    // The range is checked once more against the block itself before a pointer into it is formed.
    if (!buffer.data || offset + width > buffer.data->size()) return;
    uint8_t* p = buffer.data->data() + offset;
    const uint64_t bits = typed_array_element_bits(agent, tag, content);
    switch (width) {
        case 1:
            *p = uint8_t(bits);
            return;
        case 2:
            store(p, uint16_t(bits));
            return;
        case 4:
            store(p, uint32_t(bits));
            return;
        default:
            store(p, bits);
            return;
    }
}

uint64_t typed_array_element_bits(const Agent& agent, Tag tag, Value content) {
    switch (tag) {
        // Signed and unsigned kinds of one width share their bits; only reading tells them apart.
        // 300 is stored as 44, and -1 as 0xFF.
        case Tag::Int8Array:
        case Tag::Uint8Array:
            return uint8_t(number_to_integer_bits(agent, content));
        case Tag::Uint8ClampedArray:
            return to_uint8_clamp(agent, content);
        case Tag::Int16Array:
        case Tag::Uint16Array:
            return to_uint16(agent, content);
        case Tag::Int32Array:
        case Tag::Uint32Array:
            return uint32_t(number_to_integer_bits(agent, content));
        case Tag::Float32Array:
            return float32_bits(agent, content);
        case Tag::Float64Array:
            return std::bit_cast<uint64_t>(Number::to_f64(agent, content));
        case Tag::BigInt64Array:
        case Tag::BigUint64Array:
            return to_big_int64_bits(agent, content);
        default:
            panic("internal error: entered unreachable code");
    }
}

std::optional<Value> try_get_indexed_element_fast(Agent& agent, Value object, uint64_t index) {
    if (object.tag() == Tag::Arguments) {
        // A larger index has no Integer key, so it is left to the ordinary [[Get]], as are
        // accessors and absent properties.
        if (index > uint64_t(kMaxSafeInteger)) return std::nullopt;
        std::optional<StoredProperty> own = OrdinaryObject::get_own_property(
            agent, object.heap_index(), PropertyKey{Value::integer(int64_t(index))});
        if (!own || own->descriptor.is_accessor() || own->value.is_empty()) return std::nullopt;
        return own->value;
    }
    if (!is_typed_array_tag(object.tag())) return std::nullopt;
    // Undefined is the final answer for a typed array, with no prototype lookup, so it differs
    // from none.
    if (index >> 32) return Value::undefined();
    return typed_array_element(agent, object, int64_t(index)).value_or(Value::undefined());
}

// The outer optional says whether the conversion could be tried; the inner result may still be an
// error, as for a Symbol.
std::optional<JsResult<Value>> typed_array_try_content(Agent& agent, Tag tag, Value value) {
    if (value.is_object()) return std::nullopt;
    if (is_bigint_kind(tag)) return to_big_int(agent, value);
    if (value.is_number()) return JsResult<Value>(value);
    return primitive_to_number(agent, value);
}

JsResult<Value> typed_array_content(Agent& agent, Tag tag, Value value) {
    if (!is_bigint_kind(tag))
        return value.is_number() ? JsResult<Value>(value) : to_number(agent, value);
    return to_big_int(agent, value);
}

namespace {

// Converts and writes; the typed array is rooted across a conversion that
// may run script.
JsResult<> convert_and_write(Agent& agent, Value typed_array, int64_t index, Value value) {
    if (!typed_array_has_content_type(typed_array.tag(), value)) {
        // Object conversion can call script and trigger a collection, so the array is held by a
        // root and read back from it afterwards.
        RootScope scope(agent);
        ScopedValue kept = ScopedValue::scope(agent, typed_array);
        JsResult<Value> content = typed_array_content(agent, typed_array.tag(), value);
        KORVA_RETURN_IF_ERROR(content);
        value = *content;
        typed_array = kept.take(agent);
    }
    // An index of -1, as for the key "1.5", still goes through the conversion above, so its errors
    // and side effects are kept; just the write is left out.
    if (index >= 0) typed_array_write_element(agent, typed_array, uint64_t(index), value);
    return {};
}

}  // namespace

JsResult<bool> typed_array_set_element(Agent& agent, Value typed_array, int64_t index,
                                       Value value) {
    if (auto r = convert_and_write(agent, typed_array, index, value); !r) return fail(r.error());
    return true;
}

JsResult<bool> typed_array_define_element(Agent& agent, Value typed_array, int64_t index,
                                          const PropertyDescriptor& d) {
    // All refusals come before the conversion, so a rejected descriptor runs no script.
    if (!typed_array_is_valid_index(agent, typed_array, index)) return false;
    if (d.has_configurable && !d.configurable) return false;
    if (d.has_enumerable && !d.enumerable) return false;
    if (d.is_accessor()) return false;
    // Only an explicit 0 refuses.
    if (d.writable == 0) return false;
    // A descriptor without a value succeeds and leaves the element as it is.
    if (d.value.is_empty()) return true;
    if (auto r = convert_and_write(agent, typed_array, index, d.value); !r) return fail(r.error());
    return true;
}

}  // namespace korva
