#pragma once
// ArrayBuffers and typed arrays, the record and write side: byte data
// blocks and buffer records, the typed-array record's fields with their
// side tables and the out-of-bounds and length rules, the element writers
// with their conversions, and the typed arrays' [[Set]] (full and
// garbage-free) and [[DefineOwnProperty]] for element keys.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/heap/exotic_records.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/object/object_results.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

struct Agent;

// --- data blocks and buffers ---------------------------------------------------

// Blocks above this many bytes are first tried with a plain allocation.
inline constexpr uint64_t kDirectDataBlockBytes = uint64_t(1) << 20;

// The trial allocation of a large block: whether `bytes` can be allocated
// now. The embedding's tests replace it to make allocations fail; none
// restores the default (allocate and free at once).
using DataBlockTrial = bool (*)(size_t bytes);
void set_data_block_trial(DataBlockTrial trial);

// CreateByteDataBlock: `size` zeroed bytes after the heap guard (the bytes
// count toward the next collection). An empty block is live, never
// detached. RangeError "Failed to allocate ArrayBuffer" for 2^32 bytes or
// more, or for a large block that cannot be allocated.
JsResult<std::vector<uint8_t>> create_byte_data_block(Agent& agent, uint64_t size);
// The block of a resizable buffer: `size` zeroed bytes, after the guard,
// the count and the trial of `max_size` bytes, so that a maximum that
// cannot be allocated now fails as its block would.
JsResult<std::vector<uint8_t>> create_resizable_data_block(Agent& agent, uint64_t size,
                                                           uint64_t max_size);

// Grows or shrinks a block to `size` bytes; new bytes are zero. Growth
// passes the heap guard and counts toward the next collection first
// (RangeError "Failed to allocate ArrayBuffer" when it cannot be had); a
// size of 0 releases the bytes.
JsResult<> resize_data_block(Agent& agent, std::vector<uint8_t>& block, uint32_t size);
// Appends a buffer record (16 bytes charged) and answers its index.
uint32_t create_array_buffer(Agent& agent, ArrayBufferRecord record);
// The byte length of a buffer, 2^32 - 1 when it is detached.
uint32_t array_buffer_byte_length(Agent& agent, uint32_t buffer);
// Detaches a buffer: its block is released.
void detach_array_buffer(Agent& agent, uint32_t buffer);

// --- typed-array records -------------------------------------------------------

// Writes a typed array's buffer, byte offset and length (none: it tracks
// the buffer's length); values that collide with the record's markers go
// to the side tables (8 bytes charged each). The view cache forgets it.
void typed_array_set_buffer_and_lengths(Agent& agent, Value typed_array, uint32_t buffer,
                                        uint32_t byte_offset, std::optional<uint32_t> length);
uint32_t typed_array_viewed_buffer(Agent& agent, Value typed_array);
uint32_t typed_array_byte_offset(Agent& agent, Value typed_array);
// The element count; none for a length-tracking view.
std::optional<uint32_t> typed_array_array_length(Agent& agent, Value typed_array);
// IsTypedArrayOutOfBounds with the buffer's byte length (2^32 - 1:
// detached, which must agree with the buffer).
bool is_typed_array_out_of_bounds(Agent& agent, Value typed_array, uint32_t buffer_byte_length);
// TypedArrayLength of a view that is not out of bounds.
uint32_t typed_array_length(Agent& agent, Value typed_array, uint32_t buffer_byte_length);
// The length as an Integer value: 0 when detached or out of bounds. The
// view cache is neither read nor filled.
Value typed_array_length_value(Agent& agent, Value typed_array);
// TypeError "Expected this to be TypedArray" for any other value.
JsResult<Value> typed_array_try_from_object(Agent& agent, Value value);

// --- elements ------------------------------------------------------------------

// ToUint8Clamp of a Number value.
uint8_t to_uint8_clamp(const Agent& agent, Value number);
// A BigInt value modulo 2^64 (read as signed for BigInt64Array).
uint64_t to_big_int64_bits(const Agent& agent, Value bigint);
// Writes element `index` from a value already of the element's content
// type (a Number, or a BigInt for the two BigInt kinds); nothing when the
// index is no valid integer index now.
void typed_array_write_element(Agent& agent, Value typed_array, uint64_t index, Value content);
// The raw element (little-endian bits in the low bytes) that a value of
// the content type of the kind `tag` is stored as.
uint64_t typed_array_element_bits(const Agent& agent, Tag tag, Value content);
// The value converted to the content type of the kind `tag`: ToNumber, or
// ToBigInt (`to_big_int`: TypeError "Cannot convert Number to BigInt" and the like). May
// run script; the caller roots what it keeps.
JsResult<Value> typed_array_content(Agent& agent, Tag tag, Value value);
// Whether a value is already of the content type of the kind `tag`.
inline bool typed_array_has_content_type(Tag tag, Value value) {
    return tag == Tag::BigInt64Array || tag == Tag::BigUint64Array ? value.is_bigint()
                                                                   : value.is_number();
}
// The conversion without script: none for an object value.
std::optional<JsResult<Value>> typed_array_try_content(Agent& agent, Tag tag, Value value);

// The element read of the keyed-access instructions: an arguments
// object's own data element, or a typed array's element (undefined for an
// index that is not valid now); none for every other case, where the
// instruction performs the ordinary [[Get]].
std::optional<Value> try_get_indexed_element_fast(Agent& agent, Value object, uint64_t index);

// [[Set]] of an element key (an Integer key of the canonical form) with the
// typed array as receiver: converts, writes when the index is valid after
// the conversion, and answers true.
JsResult<bool> typed_array_set_element(Agent& agent, Value typed_array, int64_t index, Value value);
// [[DefineOwnProperty]] of an element key: false unless the index is valid
// and the descriptor keeps the element a writable, enumerable,
// configurable data property; a value is converted and written.
JsResult<bool> typed_array_define_element(Agent& agent, Value typed_array, int64_t index,
                                          const PropertyDescriptor& descriptor);

}  // namespace korva
