#pragma once
// The string registry of one parse: every text the parser had to build
// (decoded escapes, normalised number texts, cooked template chunks) lives
// here until the Arena is dropped. Atoms are borrowed views of either the
// source text or a registered string.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace korva {

// A pointer held at byte alignment. Syntax trees hold millions of pointers
// beside tag bytes and 32-bit fields; at 64 bits this keeps them from padding
// every record to eight bytes. The pointer is a private member, only ever
// read and written whole, by value (the compiler knows it may be unaligned
// and loads it so), and no T** into a record is handed out: the address of a
// held pointer is a LoosePtr*, so nothing reads it through a misaligned
// pointer. A null pointer is the default. The accessors are always inlined:
// a sanitizer build would otherwise give every temporary a guarded stack
// slot, and the parser's frames would grow.
template <class T>
class [[gnu::packed]] LoosePtr {
  public:
    constexpr LoosePtr() = default;
    [[gnu::always_inline]] constexpr LoosePtr(std::nullptr_t) {}
    [[gnu::always_inline]] constexpr LoosePtr(T* p) : p_(p) {}
    [[gnu::always_inline]] constexpr LoosePtr& operator=(T* p) {
        p_ = p;
        return *this;
    }

    [[gnu::always_inline]] constexpr T* get() const { return p_; }
    [[gnu::always_inline]] constexpr operator T*() const { return p_; }
    [[gnu::always_inline]] constexpr T* operator->() const { return p_; }
    // An untyped pointer converts to a typed one as a void* does, through
    // static_cast only.
    template <class U>
    requires std::is_void_v<T>
    [[gnu::always_inline]] explicit constexpr operator U*() const { return static_cast<U*>(p_); }

  private:
    T* p_ = nullptr;
};
static_assert(alignof(LoosePtr<int>) == 1 && sizeof(LoosePtr<int>) == sizeof(int*));

// A borrowed UTF-8 text; never freed by itself. 12 bytes at 64 bits (the
// pointer held loosely): syntax trees hold one in most nodes.
class Atom {
  public:
    constexpr Atom() = default;
    constexpr Atom(const char* data, uint32_t size) : data_(data), size_(size) {}
    constexpr Atom(std::string_view text)
        : data_(text.data()), size_(static_cast<uint32_t>(text.size())) {}

    constexpr const char* data() const { return data_; }
    constexpr uint32_t size() const { return size_; }
    constexpr bool empty() const { return size_ == 0; }
    constexpr std::string_view view() const { return std::string_view(data_, size_); }
    constexpr operator std::string_view() const { return view(); }
    friend constexpr bool operator==(Atom a, Atom b) { return a.view() == b.view(); }

  private:
    LoosePtr<const char> data_ = "";
    uint32_t size_ = 0;
};

class Arena {
  public:
    static constexpr uint32_t kBucketCount = 26;

    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();

    // Takes ownership of a string block of exactly `size` bytes from the
    // metered allocator (alignment 1) and returns it as an Atom; the Arena
    // frees it when dropped.
    Atom register_string(char* data, uint32_t size);

    uint32_t string_count() const { return string_count_; }
    uint32_t string_bytes() const { return string_bytes_; }
    // Slots of bucket `b`, or 0 while it has not been created.
    uint32_t bucket_slots(uint32_t b) const { return buckets_[b].count; }

  private:
    struct Slot {
        char* data;
        uint32_t size;
    };
    struct Bucket {
        Slot* slots = nullptr;
        uint32_t count = 0;
    };

    std::array<Bucket, kBucketCount> buckets_{};
    uint32_t string_count_ = 0;
    uint32_t string_bytes_ = 0;
    bool creating_bucket_ = false;
};

// A growable UTF-8 buffer that becomes an Atom of its Arena when complete.
class ArenaString {
  public:
    ArenaString(uint32_t capacity, Arena& arena);
    ArenaString(const ArenaString&) = delete;
    ArenaString& operator=(const ArenaString&) = delete;
    ~ArenaString();

    void push_char(char32_t cp);
    void push_str(std::string_view bytes);
    void push_byte(char byte);
    void clear() { size_ = 0; }

    std::string_view view() const { return std::string_view(data_ ? data_ : "", size_); }
    uint32_t size() const { return size_; }
    uint32_t capacity() const { return capacity_; }

    // An empty buffer gives the empty Atom; otherwise the buffer is shrunk to
    // its length and registered with the Arena.
    Atom into_atom() &&;

  private:
    void reserve_more(uint32_t extra);

    uint32_t capacity_ = 0;
    char* data_ = nullptr;
    uint32_t size_ = 0;
    Arena* arena_;
};

}  // namespace korva
