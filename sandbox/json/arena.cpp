#include "sandbox/json/arena.h"

#include <algorithm>
#include <mutex>
#include <new>

namespace json {

namespace {
constexpr size_t kLeastChunk = 256;
constexpr size_t kMostChunk = size_t{1} << 20;

// Full-size chunks of trees that are gone, kept for the next parse: the
// heap hands such large blocks back to the system when they are freed, and
// a parse into fresh pages pays a page fault for every few hundred
// members. At most kKeptChunks are kept, until give_back_spare_chunks.
constexpr size_t kKeptChunks = 32;

struct ChunkReserve {
    std::mutex lock;
    size_t count = 0;
    void* chunks[kKeptChunks];
};

ChunkReserve& chunk_reserve() {
    static ChunkReserve* reserve = new ChunkReserve();  // never destroyed: used by late frees
    return *reserve;
}

void* new_chunk(size_t size) {
    if (size == kMostChunk) {
        ChunkReserve& r = chunk_reserve();
        std::lock_guard<std::mutex> hold(r.lock);
        if (r.count > 0) return r.chunks[--r.count];
    }
    return ::operator new(size);
}

// A chunk that the heap would map on its own is taken at full size, so that
// it is kept for the next parse instead of being mapped again.
size_t chunk_size(size_t bytes) {
    return bytes >= kMostChunk / 8 ? kMostChunk : std::max(bytes, kLeastChunk);
}

}  // namespace

void give_back_spare_chunks() noexcept {
    void* spare[kKeptChunks];
    size_t count = 0;
    {
        ChunkReserve& r = chunk_reserve();
        std::lock_guard<std::mutex> hold(r.lock);
        count = r.count;
        std::copy(r.chunks, r.chunks + count, spare);
        r.count = 0;
    }
    for (size_t i = 0; i < count; ++i) ::operator delete(spare[i]);
}

size_t spare_chunk_count() noexcept {
    ChunkReserve& r = chunk_reserve();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.count;
}

TreeArena* TreeArena::create(size_t first_chunk_bytes) {
    return new TreeArena(chunk_size(std::min(first_chunk_bytes, kMostChunk)));
}

void* TreeArena::take_from_new_chunk(size_t bytes) {
    // A block past the largest chunk gets a chunk of just its size, and the
    // chunk under way goes on serving the blocks after it: a string of 89 MB
    // (a canvas's pixels as Base64) once took a chunk of 128 MB.
    if (bytes > kMostChunk) {
        void* own = ::operator new(bytes);
        chunks_.push_back(Chunk{reinterpret_cast<uintptr_t>(own), bytes});
        return own;
    }
    size_t size = next_size_;
    while (size < bytes) size *= 2;
    if (size < kMostChunk) size = chunk_size(size);
    char* raw = static_cast<char*>(new_chunk(size));
    chunks_.push_back(Chunk{reinterpret_cast<uintptr_t>(raw), size});
    if (size < kMostChunk) next_size_ = chunk_size(size * 2);
    cursor_ = raw + bytes;
    end_ = raw + size;
    return raw;
}

void TreeArena::destroy() noexcept {
    size_t freed = 0;
    {
        ChunkReserve& r = chunk_reserve();
        std::lock_guard<std::mutex> hold(r.lock);
        for (const Chunk& chunk : chunks_) {
            if (chunk.size == kMostChunk && r.count < kKeptChunks) {
                r.chunks[r.count++] = reinterpret_cast<void*>(chunk.begin);
            } else {
                chunks_[freed++] = chunk;
            }
        }
    }
    for (size_t i = 0; i < freed; ++i) ::operator delete(reinterpret_cast<void*>(chunks_[i].begin));
    delete this;
}

}  // namespace json
