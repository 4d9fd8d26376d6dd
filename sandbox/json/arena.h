#pragma once
// Memory for the containers and strings of one parsed tree.
//
// The parser takes every array's and object's block, and the bytes of every
// string and key too long to sit inline (see tree_string.h), from one
// TreeArena, in order, from a few large chunks, and the chunks go back to the heap at once
// when the last container that uses them is gone: freeing a parsed tree
// frees no container block by block.
//
// Each container holds a TreeAllocator, which counts as one reference to
// its arena; a container moved out of a parsed tree into another tree keeps
// the arena alive. Once the parse is over the arena is sealed: containers
// that grow afterwards take their new blocks from the heap, so the chunks
// are never written to by two threads, and a block is given back to the
// heap only if it does not lie in a chunk.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace json {

class TreeArena {
  public:
    // The first chunk holds about first_chunk_bytes; later chunks double.
    // No chunk is taken before the first block is. The new arena has no
    // reference yet: the first TreeAllocator made with it takes one.
    static TreeArena* create(size_t first_chunk_bytes);

    TreeArena(const TreeArena&) = delete;
    TreeArena& operator=(const TreeArena&) = delete;

    // A block of at least bytes, aligned for any container element; null
    // once the arena is sealed.
    void* take(size_t bytes);
    // A block of bytes for string data, with no alignment; null once the
    // arena is sealed.
    char* take_bytes(size_t bytes);
    // Shortens the block last taken by take_bytes to its first `used` bytes.
    void shrink_last(char* block, size_t bytes, size_t used) noexcept {
        if (block + bytes == cursor_) cursor_ = block + used;
    }
    void seal() noexcept { sealed_ = true; }
    bool owns(const void* p) const noexcept;

    // While the arena is open only the parsing thread can reach it, so its
    // count changes without locked instructions; once sealed, atomically.
    void retain() noexcept {
        if (!sealed_) {
            refs_.store(refs_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            return;
        }
        refs_.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept {
        if (!sealed_) {
            const uint32_t left = refs_.load(std::memory_order_relaxed) - 1;
            refs_.store(left, std::memory_order_relaxed);
            if (left == 0) destroy();
            return;
        }
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy();
    }
    void release(uint32_t count) noexcept {
        if (refs_.fetch_sub(count, std::memory_order_acq_rel) == count) destroy();
    }

  private:
    struct Chunk {
        uintptr_t begin;
        size_t size;
    };
    explicit TreeArena(size_t first_chunk_bytes) : next_size_(first_chunk_bytes) {}
    ~TreeArena() = default;
    void destroy() noexcept;
    void* take_from_new_chunk(size_t bytes);

    std::atomic<uint32_t> refs_{0};
    bool sealed_ = false;
    char* cursor_ = nullptr;
    char* end_ = nullptr;
    size_t next_size_;
    std::vector<Chunk> chunks_;  // ordered by address, for owns()
    // The chunk where owns() last found a block: containers are freed in
    // about the order they were made, so most lookups stop there.
    mutable std::atomic<size_t> last_found_{0};
};

inline void* TreeArena::take(size_t bytes) {
    if (sealed_) return nullptr;
    constexpr uintptr_t kAlign = alignof(std::max_align_t);
    // Strings leave the cursor anywhere; a container starts aligned.
    char* at = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(cursor_) + kAlign - 1) &
                                       ~(kAlign - 1));
    if (cursor_ != nullptr && at <= end_ && static_cast<size_t>(end_ - at) >= bytes) {
        cursor_ = at + bytes;
        return at;
    }
    return take_from_new_chunk(bytes);
}

inline char* TreeArena::take_bytes(size_t bytes) {
    if (sealed_) return nullptr;
    if (static_cast<size_t>(end_ - cursor_) >= bytes) {
        char* p = cursor_;
        cursor_ += bytes;
        return p;
    }
    return static_cast<char*>(take_from_new_chunk(bytes));
}

// An allocator for JsonValue's containers: from its arena while the arena
// is open, from the heap otherwise. A default one (no arena) is the plain
// heap. Copies of a container are made on the heap.
template <class T>
class TreeAllocator {
  public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    TreeAllocator() noexcept = default;
    explicit TreeAllocator(TreeArena* arena) noexcept : arena_(arena) {
        if (arena_ != nullptr) arena_->retain();
    }
    TreeAllocator(const TreeAllocator& other) noexcept : TreeAllocator(other.arena_) {}
    template <class U>
    TreeAllocator(const TreeAllocator<U>& other) noexcept : TreeAllocator(other.arena()) {}
    TreeAllocator(TreeAllocator&& other) noexcept : arena_(other.arena_) { other.arena_ = nullptr; }
    TreeAllocator& operator=(const TreeAllocator& other) noexcept {
        if (other.arena_ != nullptr) other.arena_->retain();
        if (arena_ != nullptr) arena_->release();
        arena_ = other.arena_;
        return *this;
    }
    TreeAllocator& operator=(TreeAllocator&& other) noexcept {
        if (this != &other) {
            if (arena_ != nullptr) arena_->release();
            arena_ = other.arena_;
            other.arena_ = nullptr;
        }
        return *this;
    }
    ~TreeAllocator() {
        if (arena_ != nullptr) arena_->release();
    }

    T* allocate(size_t n) {
        if (arena_ != nullptr) {
            if (void* p = arena_->take(n * sizeof(T))) return static_cast<T*>(p);
        }
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) noexcept {
        if (arena_ != nullptr && arena_->owns(p)) return;
        std::allocator<T>().deallocate(p, n);
    }

    TreeAllocator select_on_container_copy_construction() const noexcept { return TreeAllocator(); }

    TreeArena* arena() const noexcept { return arena_; }

    template <class U>
    bool operator==(const TreeAllocator<U>& other) const noexcept {
        return arena_ == other.arena();
    }

  private:
    TreeArena* arena_ = nullptr;
};

}  // namespace json
