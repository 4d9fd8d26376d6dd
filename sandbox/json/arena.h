#pragma once
// Memory for the containers and strings of one parsed tree.
//
// The parser takes every array's and object's block, and the bytes of every
// string and key too long to sit inline (see tree_string.h), from one
// TreeArena, in order, from a few large chunks, and the chunks go back to the heap at once
// when the last container that uses them is gone: freeing a parsed tree
// frees no container block by block.
//
// Each container block and long string in an arena counts as one reference
// to it (see tree_vector.h and tree_string.h); one moved out of a parsed
// tree into another tree keeps the arena alive. Once the parse is over the
// arena is sealed: containers that grow afterwards take their new blocks
// from the heap, so the chunks are never written to by two threads.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace json {

// The parser keeps the full-size chunks of trees that are gone for the next
// parse (a parse into fresh pages pays a page fault for every few hundred
// members). This hands them back to the heap: for a process about to hold
// much else, where a megabyte-sized parse was a one-off.
void give_back_spare_chunks() noexcept;
// How many such chunks are kept now.
size_t spare_chunk_count() noexcept;

class TreeArena {
  public:
    // The first chunk holds about first_chunk_bytes; later chunks double.
    // No chunk is taken before the first block is. The new arena has no
    // reference yet.
    static TreeArena* create(size_t first_chunk_bytes);

    TreeArena(const TreeArena&) = delete;
    TreeArena& operator=(const TreeArena&) = delete;

    // A block of at least bytes, aligned to kBlockAlign; null once the
    // arena is sealed.
    void* take(size_t bytes);
    // A block of bytes for string data, with no alignment; null once the
    // arena is sealed.
    char* take_bytes(size_t bytes);
    // Shortens the block last taken (by take or take_bytes) to `used` bytes.
    void shrink_last(char* block, size_t bytes, size_t used) noexcept {
        if (block + bytes == cursor_) cursor_ = block + used;
    }
    void seal() noexcept { sealed_ = true; }

    // Enough for every member of a container and for the arena's address.
    static constexpr uintptr_t kBlockAlign = 8;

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
    // The references held now; only read while the arena is open.
    uint32_t open_refs() const noexcept { return refs_.load(std::memory_order_relaxed); }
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
    std::vector<Chunk> chunks_;
};

inline void* TreeArena::take(size_t bytes) {
    if (sealed_) return nullptr;
    // Strings leave the cursor anywhere; a container starts aligned.
    char* at = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(cursor_) + kBlockAlign - 1) &
                                       ~(kBlockAlign - 1));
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

}  // namespace json
