#pragma once
// How the engine holds string text: WTF-8 bytes, never UTF-16. Up to 7 bytes
// live inside a `SmallString` value; longer text is a `StringHeapData` record
// in the Heap's string vector. Long concatenation results keep their bytes in
// a `SharedTextStore`, an append-only byte store that several slices share.
#include <atomic>
#include <cstring>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "korva/wtf8/text_buffer.h"

namespace korva {

// A borrowed view of WTF-8 text. Valid while its string is alive and no
// collection runs.
struct Text {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    std::string_view view() const { return {reinterpret_cast<const char*>(data), length}; }
};

// memcmp that accepts null pointers for empty ranges.
inline bool bytes_equal(const uint8_t* a, const uint8_t* b, uint32_t n) {
    return n == 0 || std::memcmp(a, b, n) == 0;
}

inline constexpr uint64_t kHashNotComputed = ~uint64_t(0);
// Bytes counted as the overhead of a store and of a new string in estimates.
inline constexpr uint32_t kStoreOverhead = 80;

inline uint32_t saturating_add(uint32_t a, uint32_t b) {
    return a > UINT32_MAX - b ? UINT32_MAX : a + b;
}

// One per Agent, shared by the Agent and all its stores.
struct StringStoreAccounting {
    // Summed capacity plus 80 of every store alive.
    std::atomic<uint32_t> live_bytes{0};
    // Bytes added to stores since the last collection (saturating); part of
    // the heap estimate, reset by every collection.
    std::atomic<uint32_t> bytes_since_collection{0};
    // The largest capacity to which an open store grows on its own; 0 = none.
    uint32_t capacity_limit = 0;

    void add_since_collection(uint32_t n);
};

// A ring buffer of bytes.
class ByteDeque {
  public:
    ByteDeque() = default;
    explicit ByteDeque(uint32_t capacity);
    ByteDeque(ByteDeque&& other) noexcept;
    ByteDeque& operator=(ByteDeque&& other) noexcept;
    ~ByteDeque();

    uint32_t capacity() const { return capacity_; }
    uint32_t size() const { return length_; }
    void push_back(const uint8_t* bytes, uint32_t length);
    void push_front(const uint8_t* bytes, uint32_t length);
    // Grows to exactly `capacity`, keeping the bytes in ring order.
    void grow_to(uint32_t capacity);
    // Rearranges the bytes in place so that they are contiguous; answers
    // them. A deque that was last extended at the front keeps its bytes at
    // the end of the buffer, one extended at the back at the start, so that
    // repeated prepends or appends between reads stay contiguous and cost
    // only the added bytes.
    const uint8_t* make_contiguous();
    // Contiguous bytes; valid only after make_contiguous.
    const uint8_t* contiguous() const { return buffer_ + head_; }

  private:
    uint32_t capacity_ = 0;
    uint8_t* buffer_ = nullptr;
    uint32_t head_ = 0;
    uint32_t length_ = 0;
    bool front_grows_ = false;  // the last push was at the front
};

// Bytes of a store and the logical position of the first of them.
struct StoreBytes {
    ByteDeque deque;
    int64_t base = 0;
};

// An append-only byte store. Open (text can still be added at either end)
// until the first read of any of its slices, frozen afterwards. Bytes once
// written never change, so every slice stays valid for the store's life.
class SharedTextStore {
  public:
    SharedTextStore(ByteDeque deque, std::shared_ptr<StringStoreAccounting> accounting);
    ~SharedTextStore();
    SharedTextStore(const SharedTextStore&) = delete;
    SharedTextStore& operator=(const SharedTextStore&) = delete;

    bool is_frozen() const { return frozen_filled_.load(std::memory_order_acquire); }
    // The immutable bytes of a frozen store (see `is_frozen`).
    const StoreBytes& frozen_bytes() const { return frozen_; }
    // Freezes the store (once) and answers its immutable bytes.
    const StoreBytes& freeze();
    // Calls f(bytes, base) with the store's bytes: an open store under its
    // lock with the pending bytes made contiguous (not frozen), a frozen
    // store without the lock.
    template <class F>
    auto with_bytes(F&& f) {
        if (!is_frozen()) {
            std::lock_guard<std::mutex> guard(lock_);
            if (pending_) {
                const uint8_t* bytes = pending_->deque.make_contiguous();
                return f(bytes, pending_->deque.size(), pending_->base);
            }
        }
        const StoreBytes& frozen = frozen_;
        return f(frozen.deque.contiguous(), frozen.deque.size(), frozen.base);
    }
    // Runs f(optional pending bytes&) under the lock (building in place).
    template <class F>
    auto with_pending(F&& f) {
        std::lock_guard<std::mutex> guard(lock_);
        return f(pending_);
    }
    const std::shared_ptr<StringStoreAccounting>& accounting() const { return accounting_; }

  private:
    std::mutex lock_;
    std::optional<StoreBytes> pending_;
    std::atomic<bool> frozen_filled_{false};
    StoreBytes frozen_;
    std::shared_ptr<StringStoreAccounting> accounting_;
};

// A slice of a store: the text of one `Shared` heap string.
struct SharedSlice {
    int64_t offset = 0;  // logical position of the first byte in the store
    uint64_t power = 0;  // K^len mod 2^61 - 1, or 0 when not computed
    uint32_t len = 0;
    uint32_t utf16_len = 0;
    std::shared_ptr<SharedTextStore> store;

    // Whether the slice's text equals `left` followed by `right`, reading
    // `bytes` (the store's contiguous bytes starting at logical `base`).
    bool equals_pair(Text left, Text right, const uint8_t* bytes, uint32_t count,
                     int64_t base) const;
};

enum class StringStorage : uint32_t { Owned = 0, Static = 1, OwnedConcat = 2, Shared = 3 };

// One heap string. Heap strings hold 8 bytes of text or more.
class StringHeapData {
  public:
    static StringHeapData owned(wtf8::TextBuffer text, StringStorage kind, uint64_t hash);
    static StringHeapData static_text(const uint8_t* text, uint32_t length, uint64_t hash);
    static StringHeapData shared(std::unique_ptr<SharedSlice> slice, uint64_t hash);

    StringHeapData(StringHeapData&&) noexcept = default;
    StringHeapData& operator=(StringHeapData&&) noexcept = default;

    StringStorage storage() const { return storage_; }
    // Variants 2 and 3: the next concatenation onto it uses a store.
    bool is_extendable() const {
        return storage_ == StringStorage::OwnedConcat || storage_ == StringStorage::Shared;
    }
    uint32_t len() const;
    uint64_t hash() const { return hash_; }
    void set_hash(uint64_t hash) { hash_ = hash; }
    const SharedSlice* slice() const { return slice_.get(); }

    // The text; reading a shared slice freezes its store.
    Text as_text() {
        if (storage_ != StringStorage::Shared) return direct_text();
        return load_shared_text(*slice_);
    }
    // The text of a slice; freezes its store (once).
    static Text load_shared_text(const SharedSlice& slice);
    // Whether two records hold the same text. Takes at most one store lock
    // at a time and freezes nothing.
    static bool eq(const StringHeapData& a, const StringHeapData& b);
    // Calls f(Text) with the text without freezing a store.
    template <class F>
    auto with_text(F&& f) const {
        if (storage_ != StringStorage::Shared) return f(direct_text());
        const SharedSlice& s = *slice_;
        return s.store->with_bytes([&](const uint8_t* bytes, uint32_t count, int64_t base) {
            return f(Text{bytes + slice_position(s, count, base), s.len});
        });
    }

    uint32_t utf16_len();
    // The UTF-16 length once a call of `utf16_len` or `build_utf16_index`
    // has counted it, else 0.
    uint32_t known_utf16_len() const { return utf16_count_; }
    // UTF-16 index -> byte offset; none for the trail half of a pair.
    std::optional<uint32_t> utf8_index(uint32_t utf16_index);
    // Byte offset of a code point start -> UTF-16 index.
    uint32_t utf16_index_of_utf8(uint32_t byte_offset);
    // The UTF-16 code unit and the code point (codePointAt: the whole
    // character at its first unit, the trail surrogate at its second) at
    // UTF-16 index i < utf16_len().
    uint16_t code_unit_at(uint32_t utf16_index);
    // The text of an all-ASCII record (indexed without a table: one unit in
    // each byte) when it is read without a freeze: the record's own bytes
    // or a slice of a frozen store. Null otherwise.
    const uint8_t* ascii_bytes_without_freeze() const {
        if (!utf16_computed_ || utf16_table_) return nullptr;
        if (storage_ != StringStorage::Shared) return direct_text().data;
        const SharedSlice& s = *slice_;
        if (!s.store->is_frozen()) return nullptr;
        const StoreBytes& frozen = s.store->frozen_bytes();
        return frozen.deque.contiguous() + slice_position(s, frozen.deque.size(), frozen.base);
    }
    uint32_t code_point_at(uint32_t utf16_index);
    // Fills the UTF-16 index cell once; all-ASCII text gets no table.
    void build_utf16_index();
    // Fills it for text its maker knows to be all ASCII, without a scan.
    void note_ascii();
    bool utf16_index_computed() const { return utf16_computed_; }
    bool has_utf16_table() const { return utf16_table_ != nullptr; }
    const uint32_t* utf16_table() const { return utf16_table_.get(); }

    static uint32_t slice_position(const SharedSlice& s, uint32_t count, int64_t base);

  private:
    StringHeapData() = default;
    Text direct_text() const {
        if (storage_ == StringStorage::Static) return {static_text_, static_length_};
        return {owned_.data(), owned_.size()};
    }

    StringStorage storage_ = StringStorage::Owned;
    wtf8::TextBuffer owned_;
    const uint8_t* static_text_ = nullptr;
    uint32_t static_length_ = 0;
    std::unique_ptr<SharedSlice> slice_;
    uint64_t hash_ = kHashNotComputed;
    bool utf16_computed_ = false;
    std::unique_ptr<uint32_t[]> utf16_table_;
    // The UTF-16 length, 0 until counted (the text never changes). The
    // table, when there is one, has this many entries.
    uint32_t utf16_count_ = 0;
};

// The byte length (1 to 4) of the code point that starts at text[offset].
// String text is well-formed WTF-8; a continuation byte where a code point
// should start, or a sequence cut short or lacking a continuation byte,
// breaks that invariant and stops the process with a message naming `place`.
uint32_t checked_code_point_width(Text text, uint32_t offset, std::string_view place);

// Inline-string queries.
namespace small_string {
uint32_t utf16_len(const uint8_t* text, uint32_t length);
}  // namespace small_string

}  // namespace korva
