#pragma once
// Storage of one syntax tree: nodes and node lists are carved from blocks of
// the metered allocator and released all at once with the tree. Nodes are
// plain records (trivially destructible), so freeing the blocks frees the
// whole tree without a walk, however deep it is. The few records that own
// storage of their own are adopted with a destructor that runs first.
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <vector>

#include "korva/js_allocator/arena.h"

namespace korva::js_ast {

// How a list of T holds its items: as they are, unless the tree says
// otherwise for T (enumeration values are held packed).
template <class T>
struct ListItemOf {
    using type = T;
};

// An owned list of the tree: items held in place in the tree's storage
// (12 bytes at 64 bits: the pointer is held at four-byte alignment).
template <class T>
struct List {
    using Item = typename ListItemOf<T>::type;
    LoosePtr<Item> data;
    uint32_t count = 0;

    uint32_t size() const { return count; }
    bool empty() const { return count == 0; }
    Item* begin() const { return data; }
    Item* end() const { return data.get() + count; }
    Item& operator[](uint32_t i) const { return data.get()[i]; }
};

class NodeArena {
  public:
    NodeArena() = default;
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;
    ~NodeArena();

    void* allocate(uint32_t size, uint32_t align);

    template <class T, class... Args>
    T* make(Args&&... args) {
        static_assert(std::is_trivially_destructible_v<T>,
                      "tree nodes are freed without destructors");
        void* p = allocate(static_cast<uint32_t>(sizeof(T)), static_cast<uint32_t>(alignof(T)));
        return new (p) T{static_cast<Args&&>(args)...};
    }

    // Places a record that owns storage of its own (a checked RegExp pattern)
    // in the tree's storage; its destructor runs when the tree is released.
    template <class T>
    T* adopt(T&& value) {
        void* p = allocate(static_cast<uint32_t>(sizeof(T)), static_cast<uint32_t>(alignof(T)));
        T* owned = new (p) T(static_cast<T&&>(value));
        if constexpr (!std::is_trivially_destructible_v<T>)
            finalizers_.push_back({owned, [](void* q) { static_cast<T*>(q)->~T(); }});
        return owned;
    }

    template <class T>
    List<T> list(std::span<const T> items) {
        static_assert(std::is_trivially_copyable_v<T>);
        using Item = typename List<T>::Item;
        static_assert(std::is_trivially_copyable_v<Item>);
        List<T> out;
        if (items.empty()) return out;
        void* p = allocate(static_cast<uint32_t>(sizeof(Item) * items.size()),
                           static_cast<uint32_t>(alignof(Item)));
        if constexpr (std::is_same_v<Item, T>) {
            std::memcpy(p, items.data(), sizeof(T) * items.size());
        } else {
            Item* to = static_cast<Item*>(p);
            for (const T& item : items) new (to++) Item(item);
        }
        out.data = static_cast<Item*>(p);
        out.count = static_cast<uint32_t>(items.size());
        return out;
    }
    template <class T>
    List<T> list(const std::vector<T>& items) {
        return list(std::span<const T>(items));
    }

    // Bytes taken from the metered allocator, block headers excluded.
    uint64_t reserved_bytes() const { return reserved_; }

  private:
    struct Block {
        Block* next;
        uint32_t size;
    };
    struct Finalizer {
        void* object;
        void (*destroy)(void*);
    };
    static constexpr uint32_t kFirstBlock = 4096;
    static constexpr uint32_t kMaxBlock = 1u << 20;

    Block* head_ = nullptr;
    char* cursor_ = nullptr;
    char* limit_ = nullptr;
    uint32_t next_block_ = kFirstBlock;
    uint64_t reserved_ = 0;
    std::vector<Finalizer> finalizers_;
};

}  // namespace korva::js_ast
