/*
 * Stores the text of heap strings and maps between their byte and UTF-16 positions. A
 * StringHeapData owns its text, points at static bytes, or holds a slice of a SharedTextStore,
 * whose ByteDeque is a ring buffer that takes text at either end. Freezing a store lays its bytes
 * out in one run and moves them, under the lock, to where they can be read without it. The UTF-16
 * table is built once, at the first index read that needs it, while a length query alone avoids
 * it.
 */
#include "korva/korva_vm/string/string_data.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "korva/korva_vm/base/panic.h"

namespace korva {

void StringStoreAccounting::add_since_collection(uint32_t n) {
    uint32_t current = bytes_since_collection.load(std::memory_order_relaxed);
    // A plain fetch_add could not apply saturating_add, hence the exchange loop. A failed exchange
    // reloads `current`, so the sum is redone from the latest value.
    while (!bytes_since_collection.compare_exchange_weak(current, saturating_add(current, n),
                                                         std::memory_order_relaxed)) {
    }
}

// --- ByteDeque ------------------------------------------------------------

ByteDeque::ByteDeque(uint32_t capacity) : capacity_(capacity) {
    // A deque of capacity zero has no buffer. The destructor has to pass the same size and
    // alignment to operator delete.
    if (capacity) buffer_ = static_cast<uint8_t*>(::operator new(capacity, std::align_val_t(8)));
}

// The source is left empty with no buffer, so its destructor frees nothing.
ByteDeque::ByteDeque(ByteDeque&& other) noexcept
    : capacity_(std::exchange(other.capacity_, 0)),
      buffer_(std::exchange(other.buffer_, nullptr)),
      head_(std::exchange(other.head_, 0)),
      length_(std::exchange(other.length_, 0)),
      front_grows_(std::exchange(other.front_grows_, false)) {}

ByteDeque& ByteDeque::operator=(ByteDeque&& other) noexcept {
    // Without this test a self-move would free the buffer and then take it over. The rebuild in
    // place relies on the move constructor not throwing.
    if (this != &other) {
        this->~ByteDeque();
        new (this) ByteDeque(std::move(other));
    }
    return *this;
}

ByteDeque::~ByteDeque() {
    if (buffer_) ::operator delete(buffer_, capacity_, std::align_val_t(8));
}

void ByteDeque::push_back(const uint8_t* bytes, uint32_t length) {
    // Returning early also keeps a deque of capacity zero away from the modulo below.
    if (length == 0) return;
    // Subtracting, rather than adding `length`, can't wrap, because length_ never exceeds
    // capacity_.
    if (length > capacity_ - length_) panic("store deque overflow");
    uint32_t tail = uint32_t((uint64_t(head_) + length_) % capacity_);
    // The text may wrap round the buffer's end. With capacity 10, head 7 and length 2, pushing
    // four bytes puts one at position 9 and three at positions 0 to 2.
    uint32_t first = std::min(length, capacity_ - tail);
    std::memcpy(buffer_ + tail, bytes, first);
    std::memcpy(buffer_, bytes + first, length - first);
    length_ += length;
    front_grows_ = false;
}

void ByteDeque::push_front(const uint8_t* bytes, uint32_t length) {
    if (length > capacity_ - length_) panic("store deque overflow");
    // Bytes go in from last to first, so they read forward from the new head. With capacity 8 and
    // head 0, "ab" puts 'b' at 7 and 'a' at 6, and the head ends at 6.
    for (uint32_t i = length; i-- > 0;) {
        head_ = head_ == 0 ? capacity_ - 1 : head_ - 1;
        buffer_[head_] = bytes[i];
        ++length_;
    }
    front_grows_ = true;
}

void ByteDeque::grow_to(uint32_t capacity) {
    if (capacity < length_) panic("store deque shrinks below its length");
    ByteDeque grown(capacity);
    grown.front_grows_ = front_grows_;
    // The free room goes to the side that grew last: text that grows at the front is placed at the
    // end of the new buffer.
    grown.head_ = front_grows_ ? capacity - length_ : 0;
    if (length_) {
        // One memcpy can move the text only once it no longer wraps.
        make_contiguous();
        std::memcpy(grown.buffer_ + grown.head_, buffer_ + head_, length_);
    }
    grown.length_ = length_;
    *this = std::move(grown);
}

const uint8_t* ByteDeque::make_contiguous() {
    if (uint64_t(head_) + length_ > capacity_) {
        // Wrapped: the front part sits at the end of the buffer, the back
        // part at its start.
        std::rotate(buffer_, buffer_ + head_, buffer_ + capacity_);
        head_ = 0;
        // The rotation leaves the text at the start, where the next push_front would wrap at once,
        // so front-growing text moves to the end. With capacity 8 and length 5 the head becomes 3.
        // The two ranges can overlap, hence memmove.
        if (front_grows_ && length_ < capacity_) {
            std::memmove(buffer_ + capacity_ - length_, buffer_, length_);
            head_ = capacity_ - length_;
        }
    }
    // The pointer holds only until the deque next changes.
    return buffer_ + head_;
}

// --- SharedTextStore ------------------------------------------------------

SharedTextStore::SharedTextStore(ByteDeque deque, std::shared_ptr<StringStoreAccounting> accounting)
    : accounting_(std::move(accounting)) {
    pending_.emplace(StoreBytes{std::move(deque), 0});
}

SharedTextStore::~SharedTextStore() {
    // The bytes sit in exactly one of the two places, and what is taken off the live count is the
    // buffer's capacity, not the text's length.
    uint32_t capacity = is_frozen() ? frozen_.deque.capacity()
                        : pending_  ? pending_->deque.capacity()
                                    : 0;
    accounting_->live_bytes.fetch_sub(capacity + kStoreOverhead, std::memory_order_relaxed);
}

const StoreBytes& SharedTextStore::freeze() {
    if (!is_frozen()) {
        std::lock_guard<std::mutex> guard(lock_);
        // Another thread may have frozen the store while this one waited for the lock, and
        // pending_ is then empty.
        if (!is_frozen()) {
            if (!pending_) panic("shared text store has neither pending nor frozen bytes");
            // Readers of frozen bytes use contiguous(), so the ring has to be straightened before
            // the move.
            pending_->deque.make_contiguous();
            frozen_ = std::move(*pending_);
            pending_.reset();
            // The flag is set last, with release order, so that a thread that sees it through an
            // acquiring load also sees the finished frozen_.
            frozen_filled_.store(true, std::memory_order_release);
        }
    }
    return frozen_;
}

// --- SharedSlice ----------------------------------------------------------

uint32_t StringHeapData::slice_position(const SharedSlice& s, uint32_t count, int64_t base) {
    // Slice offsets are relative to the store's base, not to the buffer. An offset of 2 with a
    // base of -3 is position 5, and a slice of length 4 then needs a count of at least 9. The end
    // is summed in 64 bits so it can't wrap.
    int64_t position;
    if (__builtin_sub_overflow(s.offset, base, &position) || position < 0 ||
        position > UINT32_MAX || uint64_t(position) + s.len > count)
        panic("shared text slice lies outside its store");
    return uint32_t(position);
}

// Compares the slice with `left` followed by `right` without joining them. The position is checked
// first, so a slice outside its store panics even when the lengths differ.
bool SharedSlice::equals_pair(Text left, Text right, const uint8_t* bytes, uint32_t count,
                              int64_t base) const {
    uint32_t position = StringHeapData::slice_position(*this, count, base);
    if (uint64_t(len) != uint64_t(left.length) + right.length) return false;
    const uint8_t* p = bytes + position;
    return bytes_equal(p, left.data, left.length) &&
           bytes_equal(p + left.length, right.data, right.length);
}

// --- StringHeapData -------------------------------------------------------

StringHeapData StringHeapData::owned(wtf8::TextBuffer text, StringStorage kind, uint64_t hash) {
    // `kind` has to be Owned or OwnedConcat, the two kinds whose length is read from owned_. The
    // hash is stored as given.
    StringHeapData d;
    d.storage_ = kind;
    d.owned_ = std::move(text);
    d.hash_ = hash;
    return d;
}

StringHeapData StringHeapData::static_text(const uint8_t* text, uint32_t length, uint64_t hash) {
    StringHeapData d;
    d.storage_ = StringStorage::Static;
    // Only the pointer is kept, so the bytes must outlive the record.
    d.static_text_ = text;
    d.static_length_ = length;
    d.hash_ = hash;
    return d;
}

StringHeapData StringHeapData::shared(std::unique_ptr<SharedSlice> slice, uint64_t hash) {
    StringHeapData d;
    d.storage_ = StringStorage::Shared;
    d.slice_ = std::move(slice);
    d.hash_ = hash;
    return d;
}

// Two slices of one store are compared under its one lock; a shared
// record's text is copied out before another store is locked.
bool StringHeapData::eq(const StringHeapData& a, const StringHeapData& b) {
    // The comparisons below use one length for both sides and depend on this test.
    if (a.len() != b.len()) return false;
    const bool a_shared = a.storage() == StringStorage::Shared,
               b_shared = b.storage() == StringStorage::Shared;
    if (a_shared && b_shared && a.slice()->store == b.slice()->store) {
        return a.slice()->store->with_bytes(
            [&](const uint8_t* bytes, uint32_t count, int64_t base) {
                uint32_t pa = slice_position(*a.slice(), count, base);
                uint32_t pb = slice_position(*b.slice(), count, base);
                return bytes_equal(bytes + pa, bytes + pb, a.len());
            });
    }
    if (a_shared && b_shared) {
        // Holding both locks at once could deadlock two threads that compare the same pair in
        // opposite order.
        std::string copy = a.with_text([](Text t) { return std::string(t.view()); });
        return b.with_text([&](Text t) {
            return bytes_equal(t.data, reinterpret_cast<const uint8_t*>(copy.data()), t.length);
        });
    }
    // At most one side is shared from here on, so at most one lock is taken. If neither is,
    // `locked` is simply b.
    const StringHeapData& locked = a_shared ? a : b;
    const StringHeapData& direct = a_shared ? b : a;
    return direct.with_text([&](Text d) {
        return locked.with_text([&](Text l) { return bytes_equal(d.data, l.data, d.length); });
    });
}

uint32_t StringHeapData::len() const {
    switch (storage_) {
        case StringStorage::Owned:
        case StringStorage::OwnedConcat:
            return owned_.size();
        case StringStorage::Static:
            return static_length_;
        case StringStorage::Shared:
            return slice_->len;
    }
    panic("string storage variant out of range");
}

Text StringHeapData::load_shared_text(const SharedSlice& slice) {
    // Freezing comes first because the returned pointer is used after the call, without the lock;
    // it stays good for as long as the store lives.
    const StoreBytes& frozen = slice.store->freeze();
    uint32_t position = slice_position(slice, frozen.deque.size(), frozen.base);
    return {frozen.deque.contiguous() + position, slice.len};
}

uint32_t checked_code_point_width(Text text, uint32_t offset, std::string_view place) {
    auto stop = [&](std::string_view what) {
        std::string message(place);
        message += ": ";
        message += what;
        message += " at byte " + std::to_string(offset) + " of " + std::to_string(text.length);
        panic(message);
    };
    // The checks build on each other: this one keeps the subtraction in the width test from
    // wrapping, and the width test keeps the continuation loop inside the text. E2 82 AC answers
    // 3, while E2 82 at the end of the text panics as cut short.
    if (offset >= text.length) stop("non-ASCII byte starts a code point past the end of the text");
    uint8_t b = text.data[offset];
    if (b >= 0x80 && b < 0xC0)
        stop("not a character boundary: continuation byte where a code point starts");
    uint32_t width = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (width > text.length - offset) stop("code point cut short by the end of the text");
    for (uint32_t k = 1; k < width; ++k)
        if ((text.data[offset + k] & 0xC0) != 0x80) stop("code point lacks a continuation byte");
    return width;
}

namespace {

// The bytes below 0x80 that begin the text: eight at a time, then one by one.
uint32_t ascii_prefix(Text text) {
    uint32_t ascii = 0;
    for (uint64_t word; ascii + 8 <= text.length; ascii += 8) {
        std::memcpy(&word, text.data + ascii, 8);
        // The word holds a byte of 0x80 or more; the loop below finds which one.
        if (word & 0x8080808080808080ull) break;
    }
    while (ascii < text.length && text.data[ascii] < 0x80) ++ascii;
    return ascii;
}

}  // namespace

// The table is sized from the UTF-16 count of the text (one unit per lead
// byte, two for a four-byte lead). That count matches the entries written
// only while every code point is whole, so each one is checked before its
// entries are written, and every write is bounded by the table's size.
void StringHeapData::build_utf16_index() {
    if (utf16_computed_) panic("the UTF-16 index cell was initialised twice");
    Text text = as_text();
    const uint32_t ascii = ascii_prefix(text);
    utf16_computed_ = true;
    if (ascii == text.length) {
        // No table is stored for ASCII text, and the readers take a null table to mean that unit
        // and byte indexes are equal.
        utf16_count_ = text.length;
        return;
    }
    uint32_t count = wtf8::utf16_length(text.data, text.length);
    auto table = std::make_unique<uint32_t[]>(count);
    uint32_t unit = 0;
    for (; unit < ascii; ++unit) table[unit] = unit;
    for (uint32_t offset = ascii; offset < text.length;) {
        uint32_t width =
            checked_code_point_width(text, offset, "StringHeapData::build_utf16_index");
        uint32_t units = width == 4 ? 2 : 1;
        if (units > count - unit) panic("StringHeapData::build_utf16_index: table overflow");
        table[unit++] = offset;
        // The trail half of a pair is marked 0, an offset that otherwise belongs only to entry 0.
        // "a😀b" gives the entries 0, 1, 0, 5.
        if (units == 2) table[unit++] = 0;
        offset += width;
    }
    if (unit != count) panic("StringHeapData::build_utf16_index: table not filled");
    utf16_table_ = std::move(table);
    utf16_count_ = count;
}

// Lets a caller that already knows the text is ASCII skip the scan. It has to run before the index
// is computed, and only debug builds check the claim.
void StringHeapData::note_ascii() {
    if (utf16_computed_) panic("the UTF-16 index cell was initialised twice");
#ifndef NDEBUG
    if (ascii_prefix(as_text()) != len()) panic("text noted as ASCII has other bytes");
#endif
    utf16_computed_ = true;
    utf16_count_ = len();
}

uint32_t StringHeapData::utf16_len() {
    // Zero means either not counted yet or an empty text, so an empty string goes on to the tests
    // below.
    if (utf16_count_ != 0) return utf16_count_;
    // A slice carries its own count, so its store need not be frozen or read.
    if (storage_ == StringStorage::Shared) return utf16_count_ = slice_->utf16_len;
    if (utf16_computed_) return utf16_count_;
    // ASCII text is its own index; other text keeps only its length until
    // a read by index builds the table (a length alone, as `.length` of a
    // replace result asks, never needs one).
    Text text = as_text();
    const uint32_t ascii = ascii_prefix(text);
    if (ascii == text.length) {
        utf16_computed_ = true;
        return utf16_count_ = text.length;
    }
    // utf16_computed_ stays false here, which lets a later index read still build the table.
    return utf16_count_ = ascii + wtf8::utf16_length(text.data + ascii, text.length - ascii);
}

std::optional<uint32_t> StringHeapData::utf8_index(uint32_t i) {
    // Besides saving the build, this keeps entry 0, whose offset really is 0, from being taken for
    // a trail half below.
    if (i == 0) return 0;
    if (!utf16_computed_) build_utf16_index();
    if (!utf16_table_) {
        if (i > len()) panic("assertion failed: utf16_idx <= self.len()");
        return i;
    }
    // The end of the text has no table entry. For "a😀b", index 3 answers 5, index 4 answers 6 and
    // index 2 answers none.
    if (i == utf16_count_) return len();
    if (i > utf16_count_) panic("index out of bounds: UTF-16 index past the string");
    uint32_t entry = utf16_table_[i];
    if (entry == 0) return std::nullopt;
    return entry;
}

uint32_t StringHeapData::utf16_index_of_utf8(uint32_t b) {
    if (b == 0) return 0;
    if (b > len()) panic("assertion failed: utf8_idx <= self.len()");
    if (!utf16_computed_) build_utf16_index();
    if (!utf16_table_) return b;
    if (b == len()) return utf16_count_;
    const uint32_t* t = utf16_table_.get();
    uint32_t lo = 0, hi = utf16_count_;
    // A code point has no more units than bytes, so the answer is never above `b`. Trying entry
    // `b` first answers at once within an ASCII prefix and otherwise narrows the search.
    if (b < utf16_count_) {
        uint32_t g = b;
        if (t[g] == 0) --g;  // g > 0: entry 0 is the only real offset 0
        if (t[g] == b) return g;
        if (t[g] > b)
            hi = g;
        else
            lo = g;
    }
    while (hi - lo > 1) {
        uint32_t mid = lo + (hi - lo) / 2;
        // A trail half has no offset to compare, so the probe steps back to its lead. If that is
        // `lo` itself, the search can't narrow further and stops.
        if (t[mid] == 0 && mid > 0) --mid;
        if (mid <= lo) break;
        if (t[mid] == b) return mid;
        if (t[mid] > b)
            hi = mid;
        else
            lo = mid;
    }
    // The search can stop with an entry beyond a trail half still untested. For byte 5 of "a😀b" it
    // stops at lo 1, and this scan passes the 0 and finds entry 3. A byte inside a code point
    // matches nothing and reaches the panic.
    for (uint32_t k = lo; k < utf16_count_; ++k) {
        if (t[k] == b && (k == 0 || t[k] != 0)) return k;
        if (t[k] > b) break;
    }
    panic("internal error: entered unreachable code");
}

uint32_t small_string::utf16_len(const uint8_t* text, uint32_t length) {
    return wtf8::utf16_length(text, length);
}

}  // namespace korva
