/*
 * Packs a tree of component values, or a grouped run of token records, into one heap block and
 * reads it back. Packing takes two passes that must agree byte for byte: `measure` adds up records
 * and text, `allocate` gets exactly that much, and a writer then fills it in the same depth-first
 * order without bounds checks. Unpacking walks the records and a text cursor in step. Each
 * PackedValues is a window (`first_`, `count_`, `text_`) on a reference-counted block, and a null
 * `block_` is the empty list.
 */
#include "vireolay/css_tokenizer/packed_values.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "vireolay/base/invariant.h"

namespace vireolay {

namespace {

// One value. A function or block is followed by the records of its
// contents; its `word` counts its own record and all of those. A token's
// `word` holds the bits of its number. The text bytes follow the records in
// the same order: each value's source text, then its value text unless that
// lies within the source text (an identifier's name, a function token's
// name before "(", a plain string's contents, a dimension's unit), which is
// the usual case. Records keep what a copy of the value keeps: contents for
// functions and blocks only, a number and its type for numeric tokens only,
// the identifier flag for hash tokens only.
struct Record {
    int32_t kind;
    uint32_t word;  // span of a function or block; number bits of a token
    uint32_t repr_size;
    uint32_t text_size;
    uint8_t text_at;  // offset of the value text in the source text, or kTextAfter
    uint8_t number_type;
    uint8_t hash_is_id;
};
// Four 4-byte fields and three single bytes make 19, padded to 20 so that records in a row stay
// aligned.
static_assert(sizeof(Record) == 20);

bool is_numeric(int32_t kind) {
    return kind == css_kind::kNumber || kind == css_kind::kPercentage ||
           kind == css_kind::kDimension;
}

// How many records to step to reach the next sibling. A token's `word` is float bits, so the kind
// must be checked before `word` is read as a count.
uint32_t span_of(const Record& r) {
    return css_kind::is_token(r.kind) ? 1 : r.word;
}

// Stored offsets run from 0 to 254; 255 is taken as the mark for a text stored separately.
constexpr uint8_t kTextAfter = 255;

using Sizes = PackedValues::Sizes;

// The offset of a value's text within its source text, or kTextAfter.
uint8_t text_within_repr(const ComponentValue& value) {
    const std::string_view text = value.text;
    const std::string_view repr = value.repr;
    // Offset 0 with size 0 reads back as an empty text and costs no bytes.
    if (text.empty()) return 0;
    if (text.size() > repr.size()) return kTextAfter;
    // The usual places first: the start (identifiers, function tokens), after
    // one character (hashes, at-keywords, strings), the end (units).
    if (repr.starts_with(text)) return 0;
    // The size check also keeps `substr(1)` in range, since it throws when the start is past the
    // end.
    if (repr.size() > text.size() && repr.substr(1, text.size()) == text) return 1;
    // For the source "12.5px" and the unit "px" this gives 6 - 2 = 4.
    if (repr.ends_with(text) && repr.size() - text.size() < kTextAfter) {
        return static_cast<uint8_t>(repr.size() - text.size());
    }
    const size_t at = repr.find(text);
    // A text that is absent gives npos, which fails the same test as an offset of 255 or more, so
    // both are stored separately.
    return at < kTextAfter ? static_cast<uint8_t>(at) : kTextAfter;
}

// Must count what `Writer::write` puts down, including its rule that children of a token kind are
// skipped; a smaller count would let the writer run past the block.
void measure(const std::vector<ComponentValue>& values, Sizes& sizes) {
    for (const ComponentValue& value : values) {
        ++sizes.records;
        sizes.text += value.repr.size();
        if (text_within_repr(value) == kTextAfter) sizes.text += value.text.size();
        if (!css_kind::is_token(value.kind)) measure(value.children, sizes);
    }
}

}  // namespace

// The header of the allocation; records and then text bytes follow it directly. It starts with one
// reference, which belongs to whoever created it.
struct PackedValues::Block {
    std::atomic<uint32_t> references{1};
    uint32_t records = 0;

    Record* first() { return reinterpret_cast<Record*>(this + 1); }
    const Record* first() const { return reinterpret_cast<const Record*>(this + 1); }
    // The text begins where the records end, so `records` must be set before this is called.
    char* text() { return reinterpret_cast<char*>(first() + records); }
    const char* text() const { return reinterpret_cast<const char*>(first() + records); }
};

namespace {

// Two cursors that only move forward. Recursion shares them, which is what puts contents right
// behind their parent.
struct Writer {
    Record* record;
    char* text;

    void put_text(const std::string& bytes) {
        if (!bytes.empty()) std::memcpy(text, bytes.data(), bytes.size());
        text += bytes.size();
    }

    void write(const std::vector<ComponentValue>& values) {
        for (const ComponentValue& value : values) {
            Record& r = *record++;
            r.kind = value.kind;
            const bool numeric = is_numeric(value.kind);
            // A zero here makes a token that is not numeric unpack with number 0. For a function
            // or block the word is overwritten below.
            float number = numeric ? value.number : 0;
            std::memcpy(&r.word, &number, sizeof r.word);
            r.number_type = numeric ? value.number_type : 0;
            r.hash_is_id = value.kind == css_kind::kHash ? value.hash_is_id : 0;
            // The source text goes first, because `unpack_range` looks for a separate value text
            // `repr_size` bytes further on.
            put_text(value.repr);
            r.repr_size = static_cast<uint32_t>(value.repr.size());
            r.text_at = text_within_repr(value);
            if (r.text_at == kTextAfter) put_text(value.text);
            r.text_size = static_cast<uint32_t>(value.text.size());
            if (!css_kind::is_token(value.kind)) {
                Record* const start = &r;
                write(value.children);
                // The span is known only once the contents are written. In f(g(x)) with nothing
                // else inside, g gets 2 and f gets 3.
                r.word = static_cast<uint32_t>(record - start);
            }
        }
    }
};

using css_tokenizer::Token;
using css_tokenizer::TokenText;

// Where a token record's value text lies within its source text.
uint8_t text_within_repr(const Token& t) {
    if (t.text_size == 0) return 0;
    // Functions and blocks get no source text from token records, so a name they have must be
    // stored separately, as must a text that is flagged as escaped or lies outside the token.
    if (!css_kind::is_token(t.kind) || t.text_escaped || t.text_at < t.start ||
        t.text_at + t.text_size > t.end) {
        return kTextAfter;
    }
    // A token from 10 to 14 with its text at 11 gives offset 1.
    const uint32_t at = t.text_at - t.start;
    return at < kTextAfter ? static_cast<uint8_t>(at) : kTextAfter;
}

uint32_t repr_size(const Token& t) {
    return css_kind::is_token(t.kind) ? t.end - t.start : 0;
}

// The sizes of the record at `i` and its contents, whitespace left out.
void measure(std::span<const Token> records, size_t i, Sizes& sizes) {
    const Token& t = records[i];
    ++sizes.records;
    sizes.text += repr_size(t);
    if (text_within_repr(t) == kTextAfter) sizes.text += t.text_size;
    // Steps from sibling to sibling by span, so each span must be at least 1. The record at `i`
    // itself is not tested for whitespace: the caller chooses the top positions.
    for (size_t j = i + 1; j < i + t.span; j += records[j].span) {
        if (records[j].kind != css_kind::kWhitespace) measure(records, j, sizes);
    }
}

// Writes the layout that `Writer` writes, but from token records, so `unpack_range` can read
// either.
struct TokenWriter {
    Record* record;
    char* text;
    const TokenText& texts;

    void put_text(std::string_view bytes) {
        if (!bytes.empty()) std::memcpy(text, bytes.data(), bytes.size());
        text += bytes.size();
    }

    void write(std::span<const Token> records, size_t i) {
        const Token& t = records[i];
        Record& r = *record++;
        r.kind = t.kind;
        const bool numeric = is_numeric(t.kind);
        float number = numeric ? t.number : 0;
        std::memcpy(&r.word, &number, sizeof r.word);
        r.number_type = numeric ? t.number_type : 0;
        r.hash_is_id = t.kind == css_kind::kHash ? t.hash_is_id : 0;
        r.repr_size = repr_size(t);
        if (r.repr_size != 0) put_text(texts.repr(t));
        r.text_at = text_within_repr(t);
        if (r.text_at == kTextAfter) put_text(texts.text(t));
        r.text_size = t.text_size;
        if (!css_kind::is_token(t.kind)) {
            Record* const start = &r;
            for (size_t j = i + 1; j < i + t.span; j += records[j].span) {
                if (records[j].kind != css_kind::kWhitespace) write(records, j);
            }
            // Counts the records written, not `t.span`, because whitespace was left out: a
            // function with span 4 over whitespace, an identifier and whitespace gets 2.
            r.word = static_cast<uint32_t>(record - start);
        }
    }
};

// Counts siblings only, jumping over contents, so the time grows with the top-level values.
size_t count_values(const Record* first, const Record* end) {
    size_t count = 0;
    for (const Record* r = first; r < end; r += span_of(*r)) ++count;
    return count;
}

// Records are read in the order they were written, and `text` with them.
void unpack_range(const Record* first, const Record* end, const char*& text,
                  std::vector<ComponentValue>& out) {
    out.reserve(count_values(first, end));
    for (const Record* r = first; r < end; r += span_of(*r)) {
        ComponentValue& value = out.emplace_back();
        value.kind = r->kind;
        // For a function or block `word` is a span, so `number` keeps its default.
        if (css_kind::is_token(r->kind)) std::memcpy(&value.number, &r->word, sizeof value.number);
        value.number_type = r->number_type;
        value.hash_is_id = r->hash_is_id;
        value.repr.assign(text, r->repr_size);
        // A separate text follows the source text, and the cursor must pass both: a 1-byte source
        // with a 24-byte text moves it by 25.
        if (r->text_at == kTextAfter) {
            value.text.assign(text + r->repr_size, r->text_size);
            text += r->text_size;
        } else {
            value.text.assign(text + r->text_at, r->text_size);
        }
        text += r->repr_size;
        // Comes after this value's own bytes are passed. The cursor is shared by reference, so on
        // return it stands at the next sibling's text.
        if (span_of(*r) > 1) unpack_range(r + 1, r + span_of(*r), text, value.children);
    }
}

}  // namespace

PackedValues::PackedValues(const std::vector<ComponentValue>& values) {
    if (values.empty()) return;
    Sizes sizes;
    measure(values, sizes);
    allocate(sizes);
    Writer writer{block_->first(), block_->text()};
    writer.write(values);
}

// Expects `block_` to be null, as it is overwritten without a release. The new list covers the
// whole block.
void PackedValues::allocate(const Sizes& sizes) {
    constexpr size_t kLimit = std::numeric_limits<uint32_t>::max();
    // The first test bounds the record count so that the multiplication and subtraction in the
    // second cannot wrap. Below the limit, every span, size and offset fits in 32 bits.
    if (sizes.records >= kLimit / sizeof(Record) ||
        sizes.text >= kLimit - sizes.records * sizeof(Record)) {
        invariant_failed("PackedValues: a value list under 4 GB");
    }
    void* memory = ::operator new(sizeof(Block) + sizes.records * sizeof(Record) + sizes.text);
    block_ = new (memory) Block;
    block_->records = static_cast<uint32_t>(sizes.records);
    first_ = 0;
    count_ = block_->records;
    text_ = 0;
}

PackedValues::PackedValues(std::span<const Token> records, std::span<const uint32_t> tops,
                           const TokenText& texts) {
    // Treats this object as an array of one result, so single and joint packing share one path.
    const std::span<const uint32_t> lists[] = {tops};
    pack_lists(records, lists, texts, std::span<PackedValues>(this, 1));
}

void PackedValues::pack_lists(std::span<const Token> records,
                              std::span<const std::span<const uint32_t>> lists,
                              const TokenText& texts, std::span<PackedValues> out) {
    if (out.size() != lists.size())
        invariant_failed("PackedValues::pack_lists: one result per list");
    // Lets go of earlier blocks and leaves each result empty, which is the final state for an
    // empty list.
    for (PackedValues& list : out) list = PackedValues();
    Sizes total;
    for (const std::span<const uint32_t> tops : lists) {
        // A position named twice is measured twice, and the loop below writes it twice as well.
        for (const uint32_t i : tops) measure(records, i, total);
    }
    if (total.records == 0) return;
    // Holds the block's first reference during writing. When it goes out of scope, one reference
    // per non-empty list remains.
    PackedValues owner;
    owner.allocate(total);
    Block* const block = owner.block_;
    TokenWriter writer{block->first(), block->text(), texts};
    for (size_t k = 0; k < lists.size(); ++k) {
        if (lists[k].empty()) continue;
        PackedValues& list = out[k];
        // The window starts at the cursors' present place. Lists of 3 and 2 records get `first_` 0
        // and 3, with counts 3 and 2.
        list.first_ = static_cast<uint32_t>(writer.record - block->first());
        list.text_ = static_cast<uint32_t>(writer.text - block->text());
        for (const uint32_t i : lists[k]) writer.write(records, i);
        // Counts nested records too, so it can be larger than `size()`.
        list.count_ = static_cast<uint32_t>(writer.record - block->first()) - list.first_;
        block->references.fetch_add(1, std::memory_order_relaxed);
        list.block_ = block;
    }
}

PackedValues::PackedValues(const PackedValues& other) noexcept
    : block_(other.block_), first_(other.first_), count_(other.count_), text_(other.text_) {
    // Relaxed order is enough for an increment, because `other` already keeps the block alive.
    if (block_ != nullptr) block_->references.fetch_add(1, std::memory_order_relaxed);
}

PackedValues& PackedValues::operator=(const PackedValues& other) noexcept {
    Block* const shared = other.block_;
    // The new reference is taken before the old one is released. In a self-assignment with one
    // holder the count goes 1, 2, 1 and does not reach 0.
    if (shared != nullptr) shared->references.fetch_add(1, std::memory_order_relaxed);
    release();
    block_ = shared;
    first_ = other.first_;
    count_ = other.count_;
    text_ = other.text_;
    return *this;
}

PackedValues& PackedValues::operator=(PackedValues&& other) noexcept {
    // Without this test a self-move would release the block and then null its own pointer, losing
    // the list.
    if (this != &other) {
        release();
        block_ = other.block_;
        first_ = other.first_;
        count_ = other.count_;
        text_ = other.text_;
        other.block_ = nullptr;
    }
    return *this;
}

PackedValues::~PackedValues() {
    release();
}

void PackedValues::release() noexcept {
    if (block_ == nullptr) return;
    // The decrement releases this holder's accesses and acquires those of the others, so the last
    // one frees the block after all of them are done.
    if (block_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // The block was built by placement new in raw memory, so it is destroyed by hand and the
        // memory returned separately.
        block_->~Block();
        ::operator delete(block_);
    }
    block_ = nullptr;
}

size_t PackedValues::size() const {
    return block_ == nullptr
               ? 0
               : count_values(block_->first() + first_, block_->first() + first_ + count_);
}

std::vector<ComponentValue> PackedValues::unpack() const {
    std::vector<ComponentValue> out;
    if (block_ == nullptr) return out;
    const Record* first = block_->first() + first_;
    // `text_` is the start of this list's own bytes, which is not 0 for later lists in a shared
    // block.
    const char* text = block_->text() + text_;
    unpack_range(first, first + count_, text, out);
    return out;
}

}  // namespace vireolay
