#pragma once
// The member lists of a JSON tree's arrays and objects.
//
// A TreeVector is a growable list with the reading and editing interface of
// std::vector that the tree's users need, in two words instead of four: a
// pointer to its block, and 32-bit counts of members and room. Its block is
// either its own heap block or a block that the parser placed in the
// TreeArena of the tree (see arena.h); the top bit of the room count tells
// which. An arena block is preceded by the arena's address and holds one
// reference to it, so a list moved out of a parsed tree keeps its arena
// alive. The arena is sealed once the parse is over, so a list that grows
// afterwards moves to a heap block.
//
// Members are moved to another place by copying their bytes: JsonValue and
// its entries hold no pointer into themselves.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include "sandbox/json/arena.h"

namespace json {

namespace detail {
struct TreeBuilder;
// Stops the process: a list cannot hold that many members.
[[noreturn]] void tree_vector_too_long();
// Stops the process: at() was asked for a member past the end.
[[noreturn]] void tree_vector_out_of_range();
}  // namespace detail

template <class T>
class TreeVector {
  public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<T*>;
    using const_reverse_iterator = std::reverse_iterator<const T*>;

    TreeVector() noexcept = default;
    explicit TreeVector(size_t n) {
        reserve(n);
        for (size_t i = 0; i < n; ++i) new (data_ + i) T();
        size_ = static_cast<uint32_t>(n);
    }
    TreeVector(TreeVector&& other) noexcept
        : data_(other.data_), size_(other.size_), room_(other.room_) {
        other.data_ = nullptr;
        other.size_ = 0;
        other.room_ = 0;
    }
    TreeVector& operator=(TreeVector&& other) noexcept {
        if (this != &other) {
            // The other list may lie inside this one's members.
            TreeVector taken(std::move(other));
            destroy();
            data_ = taken.data_;
            size_ = taken.size_;
            room_ = taken.room_;
            taken.data_ = nullptr;
            taken.size_ = 0;
            taken.room_ = 0;
        }
        return *this;
    }
    TreeVector(const TreeVector&) = delete;
    TreeVector& operator=(const TreeVector&) = delete;
    ~TreeVector() { destroy(); }

    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    size_t capacity() const noexcept { return room_ & kRoomMask; }
    static constexpr size_t max_size() noexcept {
        return kRoomMask < SIZE_MAX / sizeof(T) ? kRoomMask : SIZE_MAX / sizeof(T);
    }

    T* begin() noexcept { return data_; }
    T* end() noexcept { return data_ + size_; }
    const T* begin() const noexcept { return data_; }
    const T* end() const noexcept { return data_ + size_; }
    const T* cbegin() const noexcept { return data_; }
    const T* cend() const noexcept { return data_ + size_; }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    T& operator[](size_t i) noexcept { return data_[i]; }
    const T& operator[](size_t i) const noexcept { return data_[i]; }
    T& at(size_t i) {
        if (i >= size_) detail::tree_vector_out_of_range();
        return data_[i];
    }
    const T& at(size_t i) const {
        if (i >= size_) detail::tree_vector_out_of_range();
        return data_[i];
    }
    T& front() noexcept { return data_[0]; }
    const T& front() const noexcept { return data_[0]; }
    T& back() noexcept { return data_[size_ - 1]; }
    const T& back() const noexcept { return data_[size_ - 1]; }

    void reserve(size_t n) {
        if (n > capacity()) move_to_heap_block(n);
    }

    void push_back(T&& value) { emplace_back(std::move(value)); }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        if (size_ == capacity()) [[unlikely]] {
            // The new member is made before the old ones move: the arguments
            // may refer to one of them.
            const size_t at = size_;
            T* block = heap_block(grown_room(at + 1));
            new (block + at) T(std::forward<Args>(args)...);
            adopt_heap_block(block, grown_room(at + 1));
            ++size_;
            return data_[at];
        }
        T* made = new (data_ + size_) T(std::forward<Args>(args)...);
        ++size_;
        return *made;
    }
    void pop_back() noexcept {
        --size_;
        data_[size_].~T();
    }

    T* insert(const T* position, T&& value) { return emplace(position, std::move(value)); }
    template <class... Args>
    T* emplace(const T* position, Args&&... args) {
        const size_t at = static_cast<size_t>(position - data_);
        T made(std::forward<Args>(args)...);
        if (size_ == capacity()) reserve(grown_room(size_ + 1));
        std::memmove(static_cast<void*>(data_ + at + 1), static_cast<const void*>(data_ + at),
                     (size_ - at) * sizeof(T));
        new (data_ + at) T(std::move(made));
        ++size_;
        return data_ + at;
    }

    T* erase(const T* position) { return erase(position, position + 1); }
    T* erase(const T* first, const T* last) {
        T* to = data_ + (first - data_);
        T* from = data_ + (last - data_);
        if (to == from) return to;
        T* const old_end = end();
        T* out = to;
        for (T* p = from; p != old_end; ++p) *out++ = std::move(*p);
        for (T* p = out; p != old_end; ++p) p->~T();
        size_ = static_cast<uint32_t>(out - data_);
        return to;
    }

    void clear() noexcept {
        for (size_t i = 0; i < size_; ++i) data_[i].~T();
        size_ = 0;
    }
    void resize(size_t n) {
        while (size_ > n) pop_back();
        reserve(n);
        while (size_ < n) {
            new (data_ + size_) T();
            ++size_;
        }
    }

    void swap(TreeVector& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(room_, other.room_);
    }
    friend void swap(TreeVector& a, TreeVector& b) noexcept { a.swap(b); }

  private:
    friend struct detail::TreeBuilder;
    friend class JsonValue;

    static constexpr uint32_t kInArena = 0x80000000u;
    static constexpr uint32_t kRoomMask = 0x7FFFFFFFu;
    // Bytes before an arena block that hold the arena's address; a multiple
    // of every member's alignment.
    static constexpr size_t kArenaPrefix = 8;
    static_assert(sizeof(TreeArena*) <= kArenaPrefix && kArenaPrefix % TreeArena::kBlockAlign == 0);

    bool in_arena() const noexcept { return (room_ & kInArena) != 0; }
    static TreeArena* arena_of(const T* block) noexcept {
        TreeArena* arena;
        std::memcpy(&arena, reinterpret_cast<const char*>(block) - kArenaPrefix, sizeof arena);
        return arena;
    }
    // The arena of a non-empty list whose block lies in one, else null.
    TreeArena* arena() const noexcept { return in_arena() ? arena_of(data_) : nullptr; }

    // A block for n members in the open arena, just after the arena's
    // address; null once the arena is sealed.
    static T* take_arena_block(TreeArena* arena, size_t n) {
        static_assert(alignof(T) <= TreeArena::kBlockAlign);
        if (n > max_size()) detail::tree_vector_too_long();
        void* raw = arena->take(kArenaPrefix + n * sizeof(T));
        if (raw == nullptr) return nullptr;
        std::memcpy(raw, &arena, sizeof arena);
        return reinterpret_cast<T*>(static_cast<char*>(raw) + kArenaPrefix);
    }
    // Becomes the list of the n members that the caller has placed in
    // `block` (from take_arena_block), which then holds one reference to its
    // arena. The list is empty.
    void adopt_arena_block(T* block, size_t n) noexcept {
        arena_of(block)->retain();
        data_ = block;
        size_ = static_cast<uint32_t>(n);
        room_ = static_cast<uint32_t>(n) | kInArena;
    }
    // Leaves the list empty without destroying its members or giving its
    // block back: the caller has released everything they hold at once.
    void forget() noexcept {
        data_ = nullptr;
        size_ = 0;
        room_ = 0;
    }

    size_t grown_room(size_t needed) const {
        if (needed > max_size()) detail::tree_vector_too_long();
        const size_t room = capacity();
        if (room >= max_size() / 2) return max_size();
        return room * 2 > needed ? room * 2 : needed;
    }
    static T* heap_block(size_t room) {
        if (room > max_size()) detail::tree_vector_too_long();
        return static_cast<T*>(::operator new(room * sizeof(T)));
    }
    // Moves the members into a heap block of `room`, which holds them all.
    void move_to_heap_block(size_t room) { adopt_heap_block(heap_block(room), room); }
    void adopt_heap_block(T* block, size_t room) noexcept {
        if (size_ != 0)
            std::memcpy(static_cast<void*>(block), static_cast<const void*>(data_),
                        size_ * sizeof(T));
        release_block();
        data_ = block;
        room_ = static_cast<uint32_t>(room);
    }
    void release_block() noexcept {
        if (in_arena()) {
            arena_of(data_)->release();
        } else if (data_ != nullptr) {
            ::operator delete(data_);
        }
    }
    void destroy() noexcept {
        clear();
        release_block();
        data_ = nullptr;
        room_ = 0;
    }

    T* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t room_ = 0;  // the top bit marks an arena block
};

}  // namespace json
