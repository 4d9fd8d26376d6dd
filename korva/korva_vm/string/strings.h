#pragma once
// String creation, interning and concatenation. Every heap string is
// interned: the Heap keeps one record per distinct text, so equal heap
// strings have equal indexes. Long concatenation results that keep growing
// are built in shared text stores instead of being copied at every step.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "korva/korva_vm/base/errors.h"

namespace korva {

// The text of a string value, with a SmallString's bytes copied into the
// view itself. Made inside a no-collection scope and valid while that scope
// is open (a collection may free or move the text) and no record is added
// to the string vector.
class StringText {
  public:
    StringText(const NoGc& scope, Value string);
    StringText(const StringText&) = delete;
    StringText& operator=(const StringText&) = delete;
    Text text() const { return text_; }
    std::string_view view() const { return text_.view(); }

  private:
    uint8_t small_[8];
    Text text_;
};

// The text of a heap string and whether it is all ASCII (each byte one
// UTF-16 unit), read from one lookup of its record (the UTF-16 length is
// counted, once, if it was not yet). In line: every RegExp search asks.
struct HeapStringBytes {
    Text text;
    bool ascii;
};
inline HeapStringBytes heap_string_bytes(const NoGc& scope, Value heap_string) {
    if (!heap_string.is_heap_string()) panic("bytes of a value that is not a heap string");
    StringHeapData& record = scope.agent().heap.strings[StringIndex{heap_string.heap_index()}];
    const Text text = record.as_text();
    const uint32_t known = record.known_utf16_len();
    return {text, (known != 0 ? known : record.utf16_len()) == text.length};
}

// Side of a concatenation onto a heap string held in a store.
enum class ConcatSide : uint8_t { Append, Prepend };

inline constexpr uint32_t kMaxStringLength = (uint32_t(1) << 30) - 1;
inline constexpr uint32_t kConcatOwnedThreshold = 256;
inline constexpr uint32_t kConcatUncheckedBytes = 4096;
inline constexpr uint32_t kHeapStringRecordBytes = 44;  // record 40 + table slot 4
inline constexpr uint32_t kSharedSliceBytes = 32;

struct String {
    // Byte length of a string value, without touching text.
    static uint32_t len(const Agent& agent, Value string);
    // Appends a record to the string vector and enters it in the string
    // table (computing its hash when not cached). Does not look for an equal
    // string: callers look first.
    static Value from_string(Agent& agent, StringHeapData record);
    // A SmallString for 7 bytes or fewer, else the interned heap string.
    static Value from_str(Agent& agent, std::string_view text);
    static Value from_buffer(Agent& agent, wtf8::TextBuffer text);
    // The same for text the caller knows to be all ASCII: a new heap
    // string knows its UTF-16 length from the start.
    static Value from_ascii_buffer(Agent& agent, wtf8::TextBuffer text);

    // The checks before `concat`: "Invalid string length" past 2^30 - 1
    // bytes, and the heap-limit guard.
    static JsResult<> allocate_concatenation(Agent& agent, Value left, Value right);
    static JsResult<> allocate_concatenation_many(Agent& agent, std::span<const Value> strings);
    static Value concat(Agent& agent, Value left, Value right);
    // The concatenation of string values whose lengths sum to fewer than
    // kConcatOwnedThreshold bytes, joined in one buffer and interned once:
    // the same string as concatenating them pair by pair, without the
    // intermediate results.
    static Value concat_short(Agent& agent, std::span<const Value> parts);
    // The heap string the latest short concatenation of exactly these parts
    // made or found, when no collection has run since; none otherwise. In
    // line: the interpreter asks before every concatenation.
    static std::optional<Value> remembered_concat(const Agent& agent,
                                                  std::span<const Value> parts) {
        const Agent::ConcatMemo& memo = agent.concat_memo;
        if (memo.count == 0 || memo.count != parts.size() ||
            memo.collections != agent.collection_counter)
            return std::nullopt;
        for (size_t i = 0; i < parts.size(); ++i)
            if (!memo.parts[i].bits_equal(parts[i])) return std::nullopt;
        return memo.result;
    }

    // Bytes the concatenation of `other` onto the heap string `record` will
    // allocate.
    static uint32_t concatenation_bytes_estimate(Agent& agent, StringIndex record, Text other,
                                                 ConcatSide side);
};

// Appends a string value's text to `buffer`, joining a surrogate pair
// split across the seam.
void push_string(Agent& agent, wtf8::TextBuffer& buffer, Value string);

// The content hash of a string value: a SmallString's bytes hashed from 0, a
// heap string's cached hash (computed and cached when missing).
uint64_t string_content_hash(Agent& agent, Value string);
// The hash under which a content hash is entered in the string table.
uint64_t string_table_hash(const Heap& heap, uint64_t content_hash);

// Looks a text up in the string table: the existing heap string, or none
// together with the computed content hash.
struct StringLookup {
    std::optional<StringIndex> found;
    uint64_t hash;
};
StringLookup find_or_insert_string(Agent& agent, Text text);

// Interns a text of 8 bytes or more (callers keep 7 or fewer inline).
Value alloc_string_from_buffer(Agent& agent, const uint8_t* text, uint32_t length);
// Interns a built record: the existing equal string (the record is dropped)
// or the record itself.
Value intern_string_data(Agent& agent, StringHeapData record);
// A heap string whose text lives as long as the program, unless an equal
// one exists.
Value static_string(Agent& agent, std::string_view static_text);
// static_string through `memo`, which keeps the answer until a collection.
Value memo_static_string(Agent& agent, Agent::StaticStringMemo& memo, std::string_view static_text);

// Hash-first concatenation (general case): copies no text when the result
// already exists.
Value concat_interned(Agent& agent, Value left, Value right);
// Append onto / prepend onto an extendable heap string, through a store.
Value concat_interned_small(Agent& agent, StringIndex left, Value right);
Value concat_interned_pair(Agent& agent, Value left, StringIndex right);

// Builds the `Shared` record of a concatenation onto `record`.
StringHeapData build_concatenation(Agent& agent, StringHeapData& record, Text other,
                                   ConcatSide side, uint64_t hash, uint64_t power);
// The logical offset at which `text` already sits next to `slice` in its
// store on `side`, if it does.
std::optional<int64_t> find_adjacent(const SharedSlice& slice, Text text, ConcatSide side);
// The capacity an open store grows to when it must hold `needed` bytes.
uint32_t store_growth_target(uint32_t old_length, uint32_t needed,
                             const StringStoreAccounting& accounting);

}  // namespace korva
