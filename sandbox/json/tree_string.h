#pragma once
// The byte strings of a JSON tree: string values and object keys.
//
// A JsonString never changes once made. Short strings (up to 15 bytes on
// 64-bit targets) are held inside the record itself; longer ones point at
// one block: the string's own heap
// block, the buffer of a std::string it took over, or a run of bytes in the
// TreeArena of the tree it was parsed in. A string in an arena counts as one reference to it, so a
// string moved out of a parsed tree stays valid after the tree is gone, and
// freeing a parsed tree frees no string block by block. Copies are made
// inline or on the heap, never in the arena, so a small copy does not keep
// a whole parsed text alive.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "sandbox/json/arena.h"

namespace json {

class JsonString {
  public:
    JsonString() noexcept { raw_[kSmall] = 0; }
    JsonString(std::string_view text) { copy_from(text.data(), text.size()); }
    JsonString(const std::string& text) { copy_from(text.data(), text.size()); }
    JsonString(const char* text) { copy_from(text, std::strlen(text)); }
    // Takes the buffer over instead of copying it (short texts are copied
    // inline).
    JsonString(std::string&& text);

    // The bytes of text, placed in the arena while it is open (and on the
    // heap or inline otherwise).
    static JsonString in_arena(const char* text, size_t size, TreeArena* arena);
    // Room for at most `bound` bytes in the open arena, to be written by the
    // caller and then cut with finish_in_arena; false when the arena gives
    // no room (sealed, or a bound past what an arena string holds), and the
    // string stays empty.
    bool reserve_in_arena(size_t bound, TreeArena* arena, char*& room);
    void finish_in_arena(size_t bound, size_t used) noexcept;

    JsonString(const JsonString& other) { copy_from(other.data(), other.size()); }
    JsonString(JsonString&& other) noexcept {
        std::memcpy(raw_, other.raw_, kBytes);
        other.raw_[kSmall] = 0;
    }
    JsonString& operator=(const JsonString& other) {
        if (this != &other) {
            JsonString copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    JsonString& operator=(JsonString&& other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(raw_, other.raw_, kBytes);
            other.raw_[kSmall] = 0;
        }
        return *this;
    }
    ~JsonString() { release(); }

    const char* data() const noexcept {
        if (!is_long()) return raw_;
        if (tag() == kTakenString) return taken()->data();
        return pointer();
    }
    size_t size() const noexcept {
        if (!is_long()) return tag();
        if (tag() == kTakenString) return taken()->size();
        return long_size();
    }
    bool empty() const noexcept { return size() == 0; }
    std::string_view view() const noexcept {
        if (!is_long()) return std::string_view(raw_, tag());
        if (tag() == kTakenString) return *taken();
        return std::string_view(pointer(), long_size());
    }
    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(view()); }
    // Whether the bytes lie in an arena (and so hold one reference to it).
    bool held_in_arena() const noexcept { return tag() == kInArena; }
    // Becomes the string of the first n (at most 7) bytes of `word`, in
    // memory order; a string made here holds nothing to free.
    void set_inline(uint64_t word, size_t n) noexcept {
        static_assert(kSmall >= 8);
        std::memcpy(raw_, &word, 8);
        raw_[kSmall] = static_cast<char>(n);
    }
    // For a string of at most 8 bytes held inline: true, with its bytes at
    // the start of `word` (in memory order; the bytes after them are
    // unspecified) and their number in n.
    bool short_word(uint64_t& word, size_t& n) const noexcept {
        if (tag() > 8) return false;  // longer, or not inline
        std::memcpy(&word, raw_, 8);
        n = tag();
        return true;
    }
    // Whether the bytes lie inside the record itself.
    bool held_inline() const noexcept { return !is_long(); }

    // Equality by bytes, with another JsonString or with any text (the
    // text is not made a JsonString first). Each has one exact overload,
    // so neither a comparison nor its reversed form is ambiguous.
    friend bool operator==(const JsonString& a, const JsonString& b) noexcept {
        return a.view() == b.view();
    }
    template <class Text>
    requires(std::is_convertible_v<const Text&, std::string_view> &&
             !std::is_same_v<Text, JsonString>) friend bool
    operator==(const JsonString& a, const Text& b) noexcept {
        return a.view() == std::string_view(b);
    }

  private:
    // A long string is a pointer and a 32-bit size; its tag is the last
    // byte, which a short one uses for its size. The pointer is the bytes
    // (an own block, or a run in an arena just after the arena's address),
    // or the std::string taken over, which also holds every string of 4 GiB
    // and more.
    static constexpr size_t kBytes = sizeof(void*) + 8;
    static constexpr size_t kSmall = kBytes - 1;
    static_assert(kSmall <= 16);
    static constexpr size_t kSizeAt = sizeof(void*);
    static constexpr size_t kMostLong = UINT32_MAX;
    // Tags of a long string, by what holds its bytes.
    static constexpr uint8_t kOwnBlock = 0xFD;
    static constexpr uint8_t kTakenString = 0xFE;
    static constexpr uint8_t kInArena = 0xFF;
    static constexpr size_t kArenaPrefix = sizeof(TreeArena*);

    uint8_t tag() const noexcept { return static_cast<uint8_t>(raw_[kSmall]); }
    bool is_long() const noexcept { return tag() > kSmall; }
    const char* pointer() const noexcept {
        const char* p;
        std::memcpy(&p, raw_, sizeof p);
        return p;
    }
    const std::string* taken() const noexcept {
        return reinterpret_cast<const std::string*>(pointer());
    }
    size_t long_size() const noexcept {
        uint32_t size;
        std::memcpy(&size, raw_ + kSizeAt, sizeof size);
        return size;
    }
    static TreeArena* arena_before(const char* bytes) noexcept {
        TreeArena* arena;
        std::memcpy(&arena, bytes - kArenaPrefix, sizeof arena);
        return arena;
    }
    void set_long(const void* p, size_t size, uint8_t tag) noexcept {
        std::memcpy(raw_, &p, sizeof p);
        const uint32_t size32 = static_cast<uint32_t>(size);
        std::memcpy(raw_ + kSizeAt, &size32, sizeof size32);
        raw_[kSmall] = static_cast<char>(tag);
    }
    void take_string(std::string&& text) {
        set_long(new std::string(std::move(text)), 0, kTakenString);
    }
    void copy_from(const char* text, size_t size);
    void release() noexcept {
        switch (tag()) {
            case kOwnBlock:
                delete[] pointer();
                break;
            case kTakenString:
                delete taken();
                break;
            case kInArena:
                arena_before(pointer())->release();
                break;
            default:
                break;
        }
    }

    alignas(void*) char raw_[kBytes];
};

namespace detail {
// Copies n <= 16 bytes with two fixed-size moves that may overlap, in
// place of a call: most keys and short values are a few bytes.
inline void copy_short(char* to, const char* from, size_t n) noexcept {
    if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n != 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}
}  // namespace detail

inline void JsonString::copy_from(const char* text, size_t size) {
    if (size <= kSmall) {
        detail::copy_short(raw_, text, size);
        raw_[kSmall] = static_cast<char>(size);
        return;
    }
    if (size > kMostLong - 1) {
        take_string(std::string(text, size));
        return;
    }
    char* block = new char[size];
    std::memcpy(block, text, size);
    set_long(block, size, kOwnBlock);
}

inline JsonString::JsonString(std::string&& text) {
    if (text.size() <= kSmall) {
        copy_from(text.data(), text.size());
        return;
    }
    take_string(std::move(text));
}

inline JsonString JsonString::in_arena(const char* text, size_t size, TreeArena* arena) {
    JsonString s;
    if (size <= kSmall) {
        detail::copy_short(s.raw_, text, size);
        s.raw_[kSmall] = static_cast<char>(size);
        return s;
    }
    char* room;
    if (!s.reserve_in_arena(size, arena, room)) {
        s.copy_from(text, size);
        return s;
    }
    std::memcpy(room, text, size);
    return s;
}

inline bool JsonString::reserve_in_arena(size_t bound, TreeArena* arena, char*& room) {
    if (bound > kMostLong - 1) return false;
    char* block = arena->take_bytes(kArenaPrefix + bound);
    if (block == nullptr) return false;
    arena->retain();
    release();
    std::memcpy(block, &arena, sizeof arena);
    room = block + kArenaPrefix;
    set_long(room, bound, kInArena);
    return true;
}

// A result that fits inline moves there, and the arena bytes past `used`
// are given back when nothing was taken after them.
inline void JsonString::finish_in_arena(size_t bound, size_t used) noexcept {
    char* bytes = const_cast<char*>(pointer());
    char* block = bytes - kArenaPrefix;
    TreeArena* arena = arena_before(bytes);
    if (used <= kSmall) {
        arena->shrink_last(block, kArenaPrefix + bound, 0);
        detail::copy_short(raw_, bytes, used);
        raw_[kSmall] = static_cast<char>(used);
        arena->release();
        return;
    }
    arena->shrink_last(block, kArenaPrefix + bound, kArenaPrefix + used);
    set_long(bytes, used, kInArena);
}

}  // namespace json
