#pragma once
// Records in chunks of 2^ChunkBits that never move: growing the store
// neither copies it nor holds it twice, and no more than one chunk's room
// stands empty. A record is made when it is added, and a reference to it
// stays good until it is dropped.

#include <cstddef>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

namespace vireolay {

template <typename T, unsigned ChunkBits>
class ChunkedStore {
  public:
    static constexpr unsigned kChunkBits = ChunkBits;
    static constexpr size_t kChunk = size_t{1} << ChunkBits;
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

    ChunkedStore() = default;
    ChunkedStore(const ChunkedStore& other) {
        for (const T& record : other) emplace_back(record);
    }
    ChunkedStore(ChunkedStore&& other) noexcept
        : chunks_(std::move(other.chunks_)), size_(other.size_) {
        other.chunks_.clear();
        other.size_ = 0;
    }
    ChunkedStore& operator=(const ChunkedStore& other) {
        if (this != &other) {
            ChunkedStore copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    ChunkedStore& operator=(ChunkedStore&& other) noexcept {
        if (this != &other) {
            clear();
            chunks_ = std::move(other.chunks_);
            size_ = other.size_;
            other.chunks_.clear();
            other.size_ = 0;
        }
        return *this;
    }
    ~ChunkedStore() { clear(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The room the chunks hold, used or not.
    size_t capacity() const { return chunks_.size() * kChunk; }
    T& operator[](size_t i) { return chunks_[i >> kChunkBits][i & (kChunk - 1)]; }
    const T& operator[](size_t i) const { return chunks_[i >> kChunkBits][i & (kChunk - 1)]; }
    T& back() { return (*this)[size_ - 1]; }
    const T& back() const { return (*this)[size_ - 1]; }

    // A new record at the end, made from `args` (value-initialised without).
    template <typename... Args>
    T& emplace_back(Args&&... args) {
        if (size_ == capacity()) {
            T* chunk = static_cast<T*>(::operator new(sizeof(T) * kChunk));
            try {
                chunks_.push_back(chunk);
            } catch (...) {
                ::operator delete(chunk);
                throw;
            }
        }
        T* record = new (&chunks_[size_ >> kChunkBits][size_ & (kChunk - 1)])
            T(std::forward<Args>(args)...);
        ++size_;
        return *record;
    }
    void push_back(const T& record) { emplace_back(record); }
    void push_back(T&& record) { emplace_back(std::move(record)); }
    // Drops the last records down to `n`, or adds value-initialised ones up
    // to it; a chunk left empty is given back.
    void resize(size_t n) {
        while (size_ > n) pop_back();
        while (size_ < n) emplace_back();
    }
    void pop_back() {
        --size_;
        (*this)[size_].~T();
        if (size_ == (chunks_.size() - 1) * kChunk) {
            ::operator delete(chunks_.back());
            chunks_.pop_back();
        }
    }
    void clear() {
        for (size_t i = size_; i > 0; --i) (*this)[i - 1].~T();
        for (T* chunk : chunks_) ::operator delete(chunk);
        chunks_.clear();
        size_ = 0;
    }

    template <typename Store, typename Record>
    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = Record*;
        using reference = Record&;

        Iterator() = default;
        Iterator(Store* store, size_t at) : store_(store), at_(at) {}
        Record& operator*() const { return (*store_)[at_]; }
        Record* operator->() const { return &(*store_)[at_]; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++at_;
            return before;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

      private:
        Store* store_ = nullptr;
        size_t at_ = 0;
    };
    using iterator = Iterator<ChunkedStore, T>;
    using const_iterator = Iterator<const ChunkedStore, const T>;
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size_}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

  private:
    std::vector<T*> chunks_;  // raw room for kChunk records each
    size_t size_ = 0;
};

}  // namespace vireolay
