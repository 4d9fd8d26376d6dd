/*
 * Makes, looks up and joins string values. Text of at most kSmallStringMax bytes is packed into
 * the Value itself; longer text becomes a heap record that is also entered in a hash table, so a
 * creator first looks for an equal record and calls String::from_string only when there is none.
 * Content hashes are polynomial, which lets a concatenation derive its hash from its operands and
 * find an existing result before or instead of keeping a new one. Long results can live as slices
 * of a shared text store that grows at either end, so repeated appends or prepends need not copy
 * the whole text. String::allocate_concatenation has to run before String::concat, because it
 * raises the script-visible errors and concat only panics on a 32-bit overflow.
 */
#include "korva/korva_vm/string/strings.h"

#include <cstring>
#include <memory>
#include <string>

#include "korva/korva_vm/base/panic.h"

namespace korva {

namespace {

StringHeapData& record_of(Agent& agent, Value string) {
    return agent.heap.strings[StringIndex{string.heap_index()}];
}

// Reads three bytes without checking them, so callers first establish that a surrogate stands
// there. ED A0 BD gives 0xD000 | 0x800 | 0x3D = 0xD83D.
uint32_t decode_surrogate(const uint8_t* p) {
    return (uint32_t(p[0] & 0x0F) << 12) | (uint32_t(p[1] & 0x3F) << 6) | uint32_t(p[2] & 0x3F);
}

// Whether joining the two texts merges a lead surrogate with a trail one.
bool seam_joins(Text left, Text right) {
    return wtf8::ends_with_lead_surrogate(left.data, left.length) &&
           wtf8::begins_with_trail_surrogate(right.data, right.length);
}

// Seam tests that read at most three bytes at an end of a string value and
// never freeze a store.
bool value_ends_with_lead(Agent& agent, Value v) {
    if (v.is_small_string())
        return wtf8::ends_with_lead_surrogate(v.small_string_text(), v.small_string_length());
    return record_of(agent, v).with_text(
        [](Text t) { return wtf8::ends_with_lead_surrogate(t.data, t.length); });
}
bool value_begins_with_trail(Agent& agent, Value v) {
    if (v.is_small_string())
        return wtf8::begins_with_trail_surrogate(v.small_string_text(), v.small_string_length());
    return record_of(agent, v).with_text(
        [](Text t) { return wtf8::begins_with_trail_surrogate(t.data, t.length); });
}

// Does the heap string at `index` hold exactly `left` followed by `right`?
bool record_equals_pair(StringHeapData& record, Text left, Text right) {
    // The sum is taken in 64 bits so that two long texts cannot wrap round to a matching length.
    // The comparisons below rely on this test to stay inside the record's bytes.
    if (uint64_t(record.len()) != uint64_t(left.length) + right.length) return false;
    // A shared slice is compared where it lies in its store, through the store's base coordinate,
    // instead of being turned into a plain text first.
    if (record.storage() == StringStorage::Shared) {
        const SharedSlice& slice = *record.slice();
        return slice.store->with_bytes([&](const uint8_t* bytes, uint32_t count, int64_t base) {
            return slice.equals_pair(left, right, bytes, count, base);
        });
    }
    return record.with_text([&](Text t) {
        return bytes_equal(t.data, left.data, left.length) &&
               bytes_equal(t.data + left.length, right.data, right.length);
    });
}

// Candidates are filtered by their cached content hash before any text is
// compared (every heap string has its hash cached at creation).
std::optional<StringIndex> probe(Agent& agent, uint64_t hash, Text left, Text right) {
    // The table holds only string indices, so equality is decided here: cached hash first, then
    // bytes. Passing the text as two halves lets a concatenation be looked up before it is built;
    // a caller with one text passes an empty right half.
    uint32_t* slot =
        agent.heap.string_table.find(string_table_hash(agent.heap, hash), [&](uint32_t index) {
            StringHeapData& candidate = agent.heap.strings[StringIndex{index}];
            return candidate.hash() == hash && record_equals_pair(candidate, left, right);
        });
    if (!slot) return std::nullopt;
    return StringIndex{*slot};
}

uint64_t record_hash(const StringHasher& hasher, StringHeapData& record) {
    // The hash is computed once and kept in the record. kHashNotComputed marks a record that has
    // none yet, and the table code depends on it being filled in before the record is entered.
    if (record.hash() == kHashNotComputed)
        record.set_hash(record.with_text([&](Text t) { return hasher.hash(0, t.data, t.length); }));
    return record.hash();
}

// UTF-16 length of a record without building its index or freezing a store.
uint32_t record_utf16_len(const StringHeapData& record) {
    if (record.storage() == StringStorage::Shared) return record.slice()->utf16_len;
    if (record.utf16_index_computed()) {
        // An index that was computed without needing a table means one UTF-16 unit per byte, so
        // the byte length is the answer. With a table, or with no index yet, the text is walked.
        if (!record.has_utf16_table()) return record.len();
    }
    return record.with_text([](Text t) { return wtf8::utf16_length(t.data, t.length); });
}

// Appends `right` to the `n` bytes at `out` (room for `right` after them),
// merging a lead surrogate that ends them with a trail surrogate that begins
// `right`; answers the new byte count.
uint32_t append_joined(uint8_t* out, uint32_t n, Text right) {
    if (seam_joins(Text{out, n}, right)) {
        // Both halves are decoded before anything is written, because the merged code point
        // overwrites the lead's three bytes. D83D followed by DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600, four bytes in place of six, so the joined text is two bytes shorter
        // than its parts.
        uint32_t lead = decode_surrogate(out + n - 3);
        uint32_t trail = decode_surrogate(right.data);
        n -= 3;
        n += wtf8::encode_code_point(0x10000 + ((lead - 0xD800) << 10) + (trail - 0xDC00), out + n);
        if (right.length > 3) std::memcpy(out + n, right.data + 3, right.length - 3);
        return n + right.length - 3;
    }
    // An empty text may come with a null pointer, as Text{} does, and memcpy must not be given one
    // even for zero bytes.
    if (right.length) std::memcpy(out + n, right.data, right.length);
    return n + right.length;
}

// Joins two texts into `out` (room for both), merging a surrogate pair at
// the seam; answers the byte count.
uint32_t join_into(uint8_t* out, Text left, Text right) {
    if (left.length) std::memcpy(out, left.data, left.length);
    return append_joined(out, left.length, right);
}

}  // namespace

// --- text access ------------------------------------------------------------

StringText::StringText(const NoGc& scope, Value string) {
    Agent& agent = scope.agent();
    if (string.is_small_string()) {
        // Inline text is copied into this object, so the view points at small_ and lives only as
        // long as the StringText does. All seven bytes are copied whatever the length; text_
        // carries the real length.
        std::memcpy(small_, string.small_string_text(), 7);
        text_ = Text{small_, string.small_string_length()};
        return;
    }
    if (!string.is_heap_string()) panic("text of a value that is not a string");
    text_ = record_of(agent, string).as_text();
}

void push_string(Agent& agent, wtf8::TextBuffer& buffer, Value string) {
    // The scope must outlive the view: the text of a heap string is read in place while it is
    // pushed.
    NoGc scope(agent);
    StringText text(scope, string);
    buffer.push_text(text.text().data, text.text().length);
}

uint32_t String::len(const Agent& agent, Value string) {
    if (string.is_small_string()) return string.small_string_length();
    if (!string.is_heap_string()) panic("length of a value that is not a string");
    return agent.heap.strings[StringIndex{string.heap_index()}].len();
}

uint64_t string_content_hash(Agent& agent, Value string) {
    // An inline string has nowhere to cache a hash, so its few bytes are hashed on each call. Both
    // branches use the same hasher and start value, so equal text gives equal hashes in either
    // form.
    if (string.is_small_string())
        return agent.heap.string_hasher.hash(0, string.small_string_text(),
                                             string.small_string_length());
    return record_hash(agent.heap.string_hasher, record_of(agent, string));
}

uint64_t string_table_hash(const Heap& heap, uint64_t content_hash) {
#ifdef __SIZEOF_INT128__
    // The table key is derived from the cached content hash and the heap's seed alone, so growing
    // the table never has to read string text again.
    return splitmix64_finish(content_hash ^ heap.string_table_seed);
#else
    // Without 64-bit products the 64-bit finaliser takes about 40
    // instructions, and a collection re-enters every surviving string. The
    // table reads the low word for the place and the top seven bits for
    // the control byte: the key folded to a word and mixed gives the place,
    // a product of that word the control bits.
    const uint64_t key = content_hash ^ heap.string_table_seed;
    // The multiplication binds tighter than the xor: the high half is multiplied first and then
    // folded into the low half.
    uint32_t h = uint32_t(key) ^ uint32_t(key >> 32) * 0x9E3779B9u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return uint64_t(h * 0x9E3779B1u) << 32 | h;
#endif
}

// --- creation and interning ---------------------------------------------------

StringLookup find_or_insert_string(Agent& agent, Text text) {
    // Only looks up; nothing is inserted. The hash is returned along with the match so that a
    // caller that finds none can hand it to the new record and avoid hashing the text twice.
    uint64_t hash = agent.heap.string_hasher.hash(0, text.data, text.length);
    return StringLookup{probe(agent, hash, text, Text{}), hash};
}

// Enters the record without looking for an equal one, so the caller must already have searched; a
// second record with the same text would break the rule that equal heap strings share one index.
Value String::from_string(Agent& agent, StringHeapData record) {
    Heap& heap = agent.heap;
    // Hash and payload are read before the record is moved into the heap. record_hash also stores
    // the hash in the record, which the rehash callback below reads for every entry.
    uint64_t hash = record_hash(heap.string_hasher, record);
    // A shared slice is charged a fixed size, because the bytes of its store are counted when the
    // store is created or grows. Charging the length as well would count the same text once per
    // slice.
    uint32_t payload = record.storage() == StringStorage::Shared ? kSharedSliceBytes : record.len();
    StringIndex index = heap.strings.push(std::move(record));
    // Room is made before the insertion. If the table has to grow, it gets each entry's key from
    // the callback, since its slots hold nothing but indices.
    heap.string_table.reserve_one(
        [&](uint32_t i) { return string_table_hash(heap, heap.strings[StringIndex{i}].hash()); });
    heap.string_table.insert(string_table_hash(heap, hash), index.one_based);
    agent.add_allocated(kHeapStringRecordBytes);
    agent.add_payload(payload);
    return Value::heap(Tag::String, index.one_based);
}

Value alloc_string_from_buffer(Agent& agent, const uint8_t* text, uint32_t length) {
    // The search comes before the copy, so text that is already interned costs no buffer. Length
    // is not tested here: text short enough to be inline must be turned away by the caller, as
    // String::from_str does.
    StringLookup lookup = find_or_insert_string(agent, Text{text, length});
    if (lookup.found) return Value::heap(Tag::String, lookup.found->one_based);
    wtf8::TextBuffer buffer = wtf8::TextBuffer::with_capacity(length);
    buffer.push_text(text, length);
    return String::from_string(
        agent, StringHeapData::owned(std::move(buffer), StringStorage::Owned, lookup.hash));
}

Value String::from_str(Agent& agent, std::string_view text) {
    auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    // Tested on the full size_t, before the casts to uint32_t below could cut a larger size down
    // to one that looks valid.
    if (text.size() > kMaxStringLength) panic("string of more than 2^30 - 1 bytes");
#ifndef NDEBUG
    // Callers hand over well-formed WTF-8; debug builds stop a caller that
    // does not at the place of its fault. Release builds meet broken text
    // only in the checked walks over it (the UTF-16 index build).
    Text whole{bytes, uint32_t(text.size())};
    for (uint32_t at = 0; at < whole.length;)
        at += checked_code_point_width(whole, at, "String::from_str");
#endif
    if (text.size() <= kSmallStringMax) return Value::small_string(bytes, uint32_t(text.size()));
    return alloc_string_from_buffer(agent, bytes, uint32_t(text.size()));
}

namespace {

// Takes over the buffer. It is moved into the record only when no equal string exists; for an
// inline result or a match it is simply released on return.
Value intern_buffer(Agent& agent, wtf8::TextBuffer text, bool ascii) {
    if (text.size() <= kSmallStringMax) return Value::small_string(text.data(), text.size());
    StringLookup lookup = find_or_insert_string(agent, Text{text.data(), text.size()});
    if (lookup.found) return Value::heap(Tag::String, lookup.found->one_based);
    StringHeapData record =
        StringHeapData::owned(std::move(text), StringStorage::Owned, lookup.hash);
    // The flag is the caller's word and is not verified here, so String::from_ascii_buffer must be
    // given only ASCII. It is set on a new record only; a matching older record is returned as it
    // is.
    if (ascii) record.note_ascii();
    return String::from_string(agent, std::move(record));
}

}  // namespace

Value String::from_buffer(Agent& agent, wtf8::TextBuffer text) {
    return intern_buffer(agent, std::move(text), false);
}

Value String::from_ascii_buffer(Agent& agent, wtf8::TextBuffer text) {
    return intern_buffer(agent, std::move(text), true);
}

Value static_string(Agent& agent, std::string_view static_text) {
    auto* bytes = reinterpret_cast<const uint8_t*>(static_text.data());
    auto length = uint32_t(static_text.size());
    if (length <= kSmallStringMax) return Value::small_string(bytes, length);
    StringLookup lookup = find_or_insert_string(agent, Text{bytes, length});
    if (lookup.found) return Value::heap(Tag::String, lookup.found->one_based);
    // The record receives the caller's pointer and length, and no buffer is filled here.
    return String::from_string(agent, StringHeapData::static_text(bytes, length, lookup.hash));
}

Value memo_static_string(Agent& agent, Agent::StaticStringMemo& memo,
                         std::string_view static_text) {
    // The memo counts only while collection_counter still has the value stored with it. After a
    // collection the kept index can no longer be relied on, so the text is looked up or created
    // again.
    if (memo.value.is_empty() || memo.collections != agent.collection_counter) {
        memo.value = static_string(agent, static_text);
        memo.collections = agent.collection_counter;
    }
    return memo.value;
}

// Interns a record whose text is already built, as the shared-store concatenations produce. On a
// match the new record is dropped, though bytes it added to an open store stay there and can be
// found again by find_adjacent.
Value intern_string_data(Agent& agent, StringHeapData record) {
    uint64_t hash = record_hash(agent.heap.string_hasher, record);
    uint32_t* slot =
        agent.heap.string_table.find(string_table_hash(agent.heap, hash), [&](uint32_t index) {
            const StringHeapData& candidate = agent.heap.strings[StringIndex{index}];
            return candidate.hash() == hash && StringHeapData::eq(record, candidate);
        });
    if (slot) return Value::heap(Tag::String, *slot);
    return String::from_string(agent, std::move(record));
}

// --- length and memory checks ---------------------------------------------------

JsResult<> String::allocate_concatenation(Agent& agent, Value left, Value right) {
    const Value empty = Value::empty_string();
    // concat returns the other operand unchanged here, so there is nothing to reserve.
    if (left.bits_equal(empty) || right.bits_equal(empty)) return {};
    uint32_t left_len = len(agent, left), right_len = len(agent, right);
    // Saturation keeps a sum past 32 bits at the maximum, where the length limit still catches it;
    // a wrapped sum could pass as a short string.
    uint32_t total = saturating_add(left_len, right_len);
    if (total <= kConcatUncheckedBytes) return {};
    if (total > kMaxStringLength)
        return fail(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                        "Invalid string length"));
    if (!agent.heap_limit) return {};
    if (total > *agent.heap_limit)
        return fail(throw_or_terminate(agent, "Out of memory: allocation over the heap limit"));
    // The rest predicts which route concat will take, in the same order: left operand extended,
    // then right operand extended, otherwise a plain copy of both texts. Changing the order in
    // concat means changing it here too.
    uint32_t estimate = total;
    auto extendable = [&](Value v) {
        return v.is_heap_string() && record_of(agent, v).is_extendable();
    };
    if (extendable(left)) {
        // A right side that begins with a trail surrogate may merge with the left, and merged text
        // is not built in the left's store. Only this one end is tested, so the estimate assumes a
        // full copy even if no merge follows.
        if (value_begins_with_trail(agent, right)) {
            estimate = saturating_add(total, kStoreOverhead);
        } else {
            NoGc scope(agent);
            StringText right_text(scope, right);
            estimate = concatenation_bytes_estimate(agent, StringIndex{left.heap_index()},
                                                    right_text.text(), ConcatSide::Append);
        }
    } else if (extendable(right)) {
        // The mirror case: a left side that ends with a lead surrogate may merge, so the right
        // operand's store is not counted on.
        if (value_ends_with_lead(agent, left)) {
            estimate = saturating_add(total, kStoreOverhead);
        } else {
            NoGc scope(agent);
            StringText left_text(scope, left);
            estimate = concatenation_bytes_estimate(agent, StringIndex{right.heap_index()},
                                                    left_text.text(), ConcatSide::Prepend);
        }
    }
    // The estimate can be far below the total, down to 0 when the store has room or already holds
    // the other text, and then no reservation is made.
    if (estimate > kConcatUncheckedBytes) return reserve_heap_bytes(agent, estimate);
    return {};
}

JsResult<> String::allocate_concatenation_many(Agent& agent, std::span<const Value> strings) {
    if (strings.empty()) return reserve_heap_bytes(agent, 0);
    // Two strings go through the pairwise check, which can take account of shared stores. Any
    // other count is charged the full sum of lengths.
    if (strings.size() == 2) return allocate_concatenation(agent, strings[0], strings[1]);
    uint32_t sum = 0;
    for (Value s : strings) sum = saturating_add(sum, len(agent, s));
    if (sum > kMaxStringLength)
        return fail(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                        "Invalid string length"));
    return reserve_heap_bytes(agent, sum);
}

// --- concatenation ------------------------------------------------------------

Value String::concat(Agent& agent, Value left, Value right) {
    const Value empty = Value::empty_string();
    if (left.bits_equal(empty)) return right;
    if (right.bits_equal(empty)) return left;
    // A merged pair changes the bytes at the seam, so the result is not the two texts side by
    // side. The extending routes and concat_interned all assume that it is, and are therefore
    // closed when this is true.
    bool joins = value_ends_with_lead(agent, left) && value_begins_with_trail(agent, right);
    // When both operands can be extended the left one wins, which suits text built up by
    // appending.
    if (!joins && left.is_heap_string() && record_of(agent, left).is_extendable())
        return concat_interned_small(agent, StringIndex{left.heap_index()}, right);
    if (!joins && right.is_heap_string() && record_of(agent, right).is_extendable())
        return concat_interned_pair(agent, left, StringIndex{right.heap_index()});
    uint32_t left_len = len(agent, left), right_len = len(agent, right);
    uint32_t total;
    if (__builtin_add_overflow(left_len, right_len, &total))
        panic("attempt to add with overflow: concatenation length");
    if (total > kSmallStringMax && !joins) return concat_interned(agent, left, right);

    // A merge only shortens the text, so the joined bytes fit in out whenever the unmerged total
    // does.
    if (total <= kSmallStringMax) {
        NoGc scope(agent);
        StringText l(scope, left), r(scope, right);
        uint8_t out[8];
        uint32_t n = join_into(out, l.text(), r.text());
        return Value::small_string(out, n);
    }
    // Only a merging seam with a total above the inline limit gets this far.
    wtf8::TextBuffer buffer = wtf8::TextBuffer::with_capacity(total);
    {
        NoGc scope(agent);
        StringText l(scope, left), r(scope, right);
        buffer.push_text(l.text().data, l.text().length);
        buffer.push_text(r.text().data, r.text().length);
    }
    // The buffer's size is tested rather than total, since a merged pair takes four bytes where
    // its halves took six, and a total just over the inline limit may fit after all.
    if (buffer.size() <= kSmallStringMax) return Value::small_string(buffer.data(), buffer.size());
    if (buffer.size() >= kConcatOwnedThreshold) {
        StringLookup lookup = find_or_insert_string(agent, Text{buffer.data(), buffer.size()});
        if (lookup.found) return Value::heap(Tag::String, lookup.found->one_based);
        return from_string(agent, StringHeapData::owned(std::move(buffer),
                                                        StringStorage::OwnedConcat, lookup.hash));
    }
    return from_buffer(agent, std::move(buffer));
}

Value String::concat_short(Agent& agent, std::span<const Value> parts) {
    uint8_t joined[kConcatOwnedThreshold];
    uint32_t n = 0;
    // Whether a seam merged a surrogate pair (the result is then not the
    // parts' texts one after another).
    bool merged = false;
    {
        NoGc scope(agent);
        for (const Value part_value : parts) {
            StringText part(scope, part_value);
            const Text t = part.text();
            // Written as a subtraction so that a huge part length cannot overflow a sum. n stays
            // below the threshold, so the difference is never zero: with 200 of 256 bytes used, a
            // part of 55 is accepted and one of 56 panics.
            if (t.length >= kConcatOwnedThreshold - n)
                panic("a short concatenation of 256 bytes or more");
            const uint32_t before = n;
            n = append_joined(joined, n, t);
            // A merge leaves two bytes fewer than the plain sum, so comparing counts is enough to
            // detect one.
            if (n != before + t.length) merged = true;
        }
    }
    if (n <= kSmallStringMax) return Value::small_string(joined, n);
    // Unmerged, the hash follows from the parts: a heap part brings its
    // cached hash (hash(x followed by y) = hash(x) * K^len(y) + hash(y)) and
    // an inline part's few bytes are hashed on.
    const StringHasher& hasher = agent.heap.string_hasher;
    uint64_t hash = 0;
    // After a merge the parts' cached hashes describe bytes that are no longer in the result, so
    // the joined text is hashed afresh.
    if (merged) {
        hash = hasher.hash(0, joined, n);
    } else {
        for (const Value part : parts) {
            if (part.is_heap_string()) {
                StringHeapData& record = record_of(agent, part);
                hash = add_mod_prime(mul_mod_prime(hash, hasher.power(record.len())),
                                     record_hash(hasher, record));
            } else {
                hash = hasher.hash(hash, part.small_string_text(), part.small_string_length());
            }
        }
    }
    Value result = Value::empty();
    if (auto found = probe(agent, hash, Text{joined, n}, Text{})) {
        result = Value::heap(Tag::String, found->one_based);
    } else {
        wtf8::TextBuffer buffer = wtf8::TextBuffer::with_capacity(n);
        buffer.push_text(joined, n);
        result = from_string(agent,
                             StringHeapData::owned(std::move(buffer), StringStorage::Owned, hash));
    }
    // Remembers the parts and their result together with the collection counter, since the stored
    // values mean nothing once a collection has passed. Inline results returned above are not
    // recorded, nor are lists longer than kMaxParts.
    Agent::ConcatMemo& memo = agent.concat_memo;
    if (parts.size() <= Agent::ConcatMemo::kMaxParts) {
        memo.collections = agent.collection_counter;
        memo.count = uint32_t(parts.size());
        for (size_t i = 0; i < parts.size(); ++i) memo.parts[i] = parts[i];
        memo.result = result;
    }
    return result;
}

Value concat_interned(Agent& agent, Value left, Value right) {
    const StringHasher& hasher = agent.heap.string_hasher;
    // Hashing goes on from the left text's hash over the right text, which equals the hash of the
    // joined text. The probe can then compare both halves with a candidate, and a buffer is made
    // only if none matches.
    uint64_t h = string_content_hash(agent, left);
    NoGc scope(agent);
    StringText l(scope, left), r(scope, right);
    h = hasher.hash(h, r.text().data, r.text().length);
    if (auto found = probe(agent, h, l.text(), r.text()))
        return Value::heap(Tag::String, found->one_based);
    // Not tested for overflow here: concat has already done so, and has ruled out a merging seam
    // and an inline-sized result.
    uint32_t total = l.text().length + r.text().length;
    wtf8::TextBuffer buffer = wtf8::TextBuffer::with_capacity(total);
    buffer.push_text(l.text().data, l.text().length);
    buffer.push_text(r.text().data, r.text().length);
    StringStorage kind =
        total >= kConcatOwnedThreshold ? StringStorage::OwnedConcat : StringStorage::Owned;
    return String::from_string(agent, StringHeapData::owned(std::move(buffer), kind, h));
}

// --- the shared text store ------------------------------------------------------

uint32_t store_growth_target(uint32_t old_length, uint32_t needed,
                             const StringStoreAccounting& accounting) {
    // Adds a quarter of the old length, but at least 64 bytes, so that a run of appends does not
    // reallocate each time: 1000 grows to 1250, 100 to 164. The capacity limit trims only this
    // slack; with old 1000, needed 1010 and a limit of 1000 the answer is 1010.
    uint32_t quarter = old_length / 4;
    uint32_t extra = quarter >= 65 ? quarter : 64;
    uint32_t target = saturating_add(old_length, extra);
    if (accounting.capacity_limit != 0 && accounting.capacity_limit < target)
        target = accounting.capacity_limit;
    return target > needed ? target : needed;
}

std::optional<int64_t> find_adjacent(const SharedSlice& slice, Text text, ConcatSide side) {
    // The store coordinate at which the other text would have to begin: just past the slice for an
    // append, its own length before the slice for a prepend.
    int64_t candidate;
    bool overflow = side == ConcatSide::Append
                        ? __builtin_add_overflow(slice.offset, int64_t(slice.len), &candidate)
                        : __builtin_sub_overflow(slice.offset, int64_t(text.length), &candidate);
    if (overflow) panic("attempt to add with overflow: shared slice offset");
    return slice.store->with_bytes(
        [&](const uint8_t* bytes, uint32_t count, int64_t base) -> std::optional<int64_t> {
            // Coordinates stay fixed while the store's base moves down with each prepend, so the
            // position in the bytes is coordinate minus base. With base -5 and a slice at 0, a
            // five-byte prepend has candidate -5 and position 0. A position outside the held bytes
            // means the text is not there.
            int64_t position;
            if (__builtin_sub_overflow(candidate, base, &position)) return std::nullopt;
            if (position < 0 || position > int64_t(UINT32_MAX)) return std::nullopt;
            if (uint64_t(position) + text.length > count) return std::nullopt;
            if (!bytes_equal(bytes + position, text.data, text.length)) return std::nullopt;
            return candidate;
        });
}

namespace {

// Bytes added to a shared text store: counted since the last collection,
// and bringing the next one nearer as a heap string's text does.
void count_store_bytes(Agent& agent, uint32_t n) {
    agent.string_store_accounting->add_since_collection(n);
    // Stops at 0 instead of wrapping, as a wrapped threshold would put the next collection off
    // almost indefinitely.
    agent.collection_threshold =
        n >= agent.collection_threshold ? 0 : agent.collection_threshold - n;
}

// Whether the slice covers an open store's pending bytes exactly, i.e. is
// the latest result built in that store.
bool covers_pending(const SharedSlice& slice, const StoreBytes& pending) {
    // An older slice fails this test: an append makes the deque longer and a prepend lowers its
    // base. Two strings that extend the same prefix therefore cannot overwrite each other; the
    // second must reuse matching bytes or get a new store.
    return slice.offset == pending.base && slice.len == pending.deque.size();
}

}  // namespace

StringHeapData build_concatenation(Agent& agent, StringHeapData& record, Text other,
                                   ConcatSide side, uint64_t hash, uint64_t power) {
    // Tries three routes from cheapest to dearest: extend the open store in place, point at bytes
    // already next to the slice, or copy both texts into a new store. The record returned is not
    // interned yet; the caller passes it to intern_string_data.
    uint32_t record_len = record.len();
    uint32_t total;
    if (__builtin_add_overflow(record_len, other.length, &total))
        panic("attempt to add with overflow: concatenation");
    // Unit counts simply add up across the seam, so the joined text need not be walked. A slice
    // has its own count at hand.
    uint32_t utf16 = record_utf16_len(record) + wtf8::utf16_length(other.data, other.length);
    StringStoreAccounting& accounting = *agent.string_store_accounting;
    // Every route yields the same length, hash and power and differs only in offset and store. The
    // shared pointer in each slice keeps the store alive as long as some string uses it.
    auto slice_at = [&](int64_t offset, std::shared_ptr<SharedTextStore> store) {
        auto s = std::make_unique<SharedSlice>();
        s->offset = offset;
        s->power = power;
        s->len = total;
        s->utf16_len = utf16;
        s->store = std::move(store);
        return s;
    };

    if (record.storage() == StringStorage::Shared) {
        const SharedSlice& old = *record.slice();
        // In place: the operand is the latest result of an open store.
        std::unique_ptr<SharedSlice> in_place;
        if (!old.store->is_frozen()) {
            in_place = old.store->with_pending(
                [&](std::optional<StoreBytes>& pending) -> std::unique_ptr<SharedSlice> {
                    // A null answer means the store cannot be extended for this operand, and
                    // control falls through to the other routes.
                    if (!pending || !covers_pending(old, *pending)) return nullptr;
                    ByteDeque& deque = pending->deque;
                    uint32_t needed = old.len + other.length;
                    uint32_t old_capacity = deque.capacity();
                    if (needed > old_capacity)
                        deque.grow_to(store_growth_target(deque.size(), needed, accounting));
                    int64_t offset = old.offset;
                    if (side == ConcatSide::Append) {
                        deque.push_back(other.data, other.length);
                    } else {
                        // Lowering the base by the prepended length keeps existing slices valid.
                        // From base 0, a four-byte prepend gives base -4, and a slice at
                        // coordinate 0 now starts at deque position 4, where its bytes have moved.
                        if (__builtin_sub_overflow(pending->base, int64_t(other.length),
                                                   &pending->base))
                            panic("attempt to subtract with overflow: store base");
                        deque.push_front(other.data, other.length);
                        offset = old.offset - int64_t(other.length);
                    }
                    // Only growth in capacity is charged. Bytes written into existing slack were
                    // paid for when that slack was allocated.
                    uint32_t increase = deque.capacity() - old_capacity;
                    if (increase) {
                        accounting.live_bytes.fetch_add(increase, std::memory_order_relaxed);
                        count_store_bytes(agent, increase);
                    }
                    return slice_at(offset, old.store);
                });
        }
        if (in_place) return StringHeapData::shared(std::move(in_place), hash);
        // Reuse: the other text already sits next to the slice.
        if (auto offset = find_adjacent(old, other, side)) {
            (void)offset;
            // find_adjacent answers where the other text lies, which for an append is the end of
            // the old slice. The new slice must start at the front of the joined text, so its
            // start is worked out here.
            int64_t start =
                side == ConcatSide::Append ? old.offset : old.offset - int64_t(other.length);
            return StringHeapData::shared(slice_at(start, old.store), hash);
        }
    }

    // A new store with both texts, exactly as large as needed.
    ByteDeque deque(total);
    record.with_text([&](Text mine) {
        if (side == ConcatSide::Append) {
            deque.push_back(mine.data, mine.length);
            deque.push_back(other.data, other.length);
        } else {
            deque.push_back(other.data, other.length);
            deque.push_back(mine.data, mine.length);
        }
        return 0;
    });
    // A new store is charged its text and a fixed overhead, both to the live total and to the
    // collection threshold. The slice itself is charged later, in String::from_string.
    uint32_t charge = saturating_add(total, kStoreOverhead);
    auto store = std::make_shared<SharedTextStore>(std::move(deque), agent.string_store_accounting);
    accounting.live_bytes.fetch_add(charge, std::memory_order_relaxed);
    count_store_bytes(agent, charge);
    return StringHeapData::shared(slice_at(0, std::move(store)), hash);
}

Value concat_interned_small(Agent& agent, StringIndex left, Value right) {
    const StringHasher& hasher = agent.heap.string_hasher;
    NoGc scope(agent);
    StringText r(scope, right);
    StringHeapData& record = agent.heap.strings[left];
    uint64_t hash = hasher.hash(record_hash(hasher, record), r.text().data, r.text().length);
    // power is K^length of the slice, with 0 for not known. Appending does not need it, so it is
    // only carried on by K^(a+b) = K^a * K^b when the operand has it; a later prepend computes it
    // if it is missing.
    uint64_t power = 0;
    if (record.storage() == StringStorage::Shared && record.slice()->power != 0)
        power = mul_mod_prime(record.slice()->power, hasher.power(r.text().length));
    // Unlike concat_interned, the text is built before the search for an equal string, because
    // extending the store in place is cheap.
    StringHeapData data =
        build_concatenation(agent, record, r.text(), ConcatSide::Append, hash, power);
    return intern_string_data(agent, std::move(data));
}

Value concat_interned_pair(Agent& agent, Value left, StringIndex right) {
    const StringHasher& hasher = agent.heap.string_hasher;
    uint64_t hl = string_content_hash(agent, left);
    NoGc scope(agent);
    StringText l(scope, left);
    StringHeapData& record = agent.heap.strings[right];
    uint64_t hr = record_hash(hasher, record);
    // Putting text in front shifts its hash by K^len(right), so here the power is needed: it comes
    // from the slice if known and is computed from the length otherwise.
    uint64_t kr = record.storage() == StringStorage::Shared && record.slice()->power != 0
                      ? record.slice()->power
                      : hasher.power(record.len());
    uint64_t kl = hasher.power(l.text().length);
    // For a right side of three bytes this is hash(left) * K^3 + hash(right), so neither a hashed
    // left heap string nor the right text is read again for it.
    uint64_t hash = add_mod_prime(mul_mod_prime(hl, kr), hr);
    uint64_t power = mul_mod_prime(kl, kr);
    StringHeapData data =
        build_concatenation(agent, record, l.text(), ConcatSide::Prepend, hash, power);
    return intern_string_data(agent, std::move(data));
}

uint32_t String::concatenation_bytes_estimate(Agent& agent, StringIndex index, Text other,
                                              ConcatSide side) {
    // Follows the routes of build_concatenation in the same order without changing anything, and
    // must be kept in step with it.
    StringHeapData& record = agent.heap.strings[index];
    if (record.storage() == StringStorage::Shared) {
        const SharedSlice& slice = *record.slice();
        if (!slice.store->is_frozen()) {
            std::optional<uint32_t> answer = slice.store->with_pending(
                [&](std::optional<StoreBytes>& pending) -> std::optional<uint32_t> {
                    // No value means that the in-place route is closed and the next one is tried,
                    // while 0 means that it is open and needs no memory.
                    if (!pending || !covers_pending(slice, *pending)) return std::nullopt;
                    uint64_t needed = uint64_t(slice.len) + other.length;
                    if (needed <= pending->deque.capacity()) return 0u;
                    uint32_t n = needed > UINT32_MAX ? UINT32_MAX : uint32_t(needed);
                    // Gives the whole new capacity, not just the increase. With 1000 bytes in a
                    // capacity of 1250, adding 200 costs 0, while adding 300 needs 1300, which
                    // exceeds the usual target of 1250 and is returned itself.
                    return store_growth_target(pending->deque.size(), n,
                                               *agent.string_store_accounting);
                });
            if (answer) return *answer;
        }
        if (find_adjacent(slice, other, side)) return 0;
    }
    return saturating_add(saturating_add(record.len(), other.length), kStoreOverhead);
}

}  // namespace korva
