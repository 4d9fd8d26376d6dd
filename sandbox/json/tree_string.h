#pragma once
// The byte strings of a JSON tree: string values and object keys.
//
// A JsonString never changes once made. Short strings are held inside the
// record itself; longer ones point at one block: the string's own heap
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
    JsonString() noexcept { small_size_ = 0; }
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
    // no room (sealed), and the string stays empty.
    bool reserve_in_arena(size_t bound, TreeArena* arena, char*& room);
    void finish_in_arena(size_t bound, size_t used) noexcept;

    JsonString(const JsonString& other) { copy_from(other.data(), other.size()); }
    JsonString(JsonString&& other) noexcept {
        std::memcpy(static_cast<void*>(this), &other, sizeof(JsonString));
        other.small_size_ = 0;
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
            std::memcpy(static_cast<void*>(this), &other, sizeof(JsonString));
            other.small_size_ = 0;
        }
        return *this;
    }
    ~JsonString() { release(); }

    const char* data() const noexcept { return is_long() ? long_.data : small_; }
    size_t size() const noexcept { return is_long() ? long_.size : small_size_; }
    bool empty() const noexcept { return size() == 0; }
    std::string_view view() const noexcept { return std::string_view(data(), size()); }
    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(data(), size()); }
    // Whether the bytes lie in an arena (and so hold one reference to it).
    bool held_in_arena() const noexcept { return small_size_ == kInArena; }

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
    struct Long {
        const char* data;
        size_t size;
        void* owner;  // the TreeArena or the std::string that holds data
    };
    static constexpr size_t kSmall = sizeof(Long);
    // Tags of a long string, in small_size_, by what holds its bytes.
    static constexpr uint8_t kOwnBlock = 0xFD;
    static constexpr uint8_t kTakenString = 0xFE;
    static constexpr uint8_t kInArena = 0xFF;

    bool is_long() const noexcept { return small_size_ > kSmall; }
    void copy_from(const char* text, size_t size);
    void release() noexcept {
        switch (small_size_) {
            case kOwnBlock:
                delete[] long_.data;
                break;
            case kTakenString:
                delete static_cast<std::string*>(long_.owner);
                break;
            case kInArena:
                static_cast<TreeArena*>(long_.owner)->release();
                break;
            default:
                break;
        }
    }

    union {
        Long long_;
        char small_[kSmall];
    };
    uint8_t small_size_;  // or the tag of a string held in long_
};

inline void JsonString::copy_from(const char* text, size_t size) {
    if (size <= kSmall) {
        if (size != 0) std::memcpy(small_, text, size);
        small_size_ = static_cast<uint8_t>(size);
        return;
    }
    char* block = new char[size];
    std::memcpy(block, text, size);
    long_ = Long{block, size, nullptr};
    small_size_ = kOwnBlock;
}

inline JsonString::JsonString(std::string&& text) {
    if (text.size() <= kSmall) {
        copy_from(text.data(), text.size());
        return;
    }
    std::string* taken = new std::string(std::move(text));
    long_ = Long{taken->data(), taken->size(), taken};
    small_size_ = kTakenString;
}

inline JsonString JsonString::in_arena(const char* text, size_t size, TreeArena* arena) {
    JsonString s;
    char* room;
    if (size <= kSmall || !s.reserve_in_arena(size, arena, room)) {
        s.copy_from(text, size);
        return s;
    }
    std::memcpy(room, text, size);
    return s;
}

inline bool JsonString::reserve_in_arena(size_t bound, TreeArena* arena, char*& room) {
    char* block = arena->take_bytes(bound);
    if (block == nullptr) return false;
    arena->retain();
    release();
    long_ = Long{block, bound, arena};
    small_size_ = kInArena;
    room = block;
    return true;
}

// A result that fits inline moves there, and the arena bytes past `used`
// are given back when nothing was taken after them.
inline void JsonString::finish_in_arena(size_t bound, size_t used) noexcept {
    char* block = const_cast<char*>(long_.data);
    TreeArena* arena = static_cast<TreeArena*>(long_.owner);
    if (used <= kSmall) {
        arena->shrink_last(block, bound, 0);
        std::memcpy(small_, block, used);
        small_size_ = static_cast<uint8_t>(used);
        arena->release();
        return;
    }
    arena->shrink_last(block, bound, used);
    long_.size = used;
}

}  // namespace json
