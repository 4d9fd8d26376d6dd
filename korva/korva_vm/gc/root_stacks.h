#pragma once
// The Agent's root lists: entries that the collector marks from and whose
// indexes it rewrites in place when it compacts the heap.
#include <cstdint>
#include <utility>
#include <vector>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

// Root-entry kinds: 0 empty, 1..127 the Value tags, 128 and above heap
// records that are not values.
inline constexpr uint8_t kRootEmpty = 0;
inline constexpr uint8_t kRootPromiseReaction = 130;
inline constexpr uint8_t kRootRealm = 132;

// 8 bytes: a kind byte and a u32 heap index.
struct RootEntry {
    uint8_t kind = kRootEmpty;
    uint8_t unused[3] = {0, 0, 0};
    uint32_t index = 0;

    static RootEntry of(Value v) { return RootEntry{uint8_t(v.tag()), {0, 0, 0}, v.heap_index()}; }
    Value value() const { return Value::heap(Tag(kind), index); }
    bool is_empty() const { return kind == kRootEmpty; }
};
static_assert(sizeof(RootEntry) == 8);

// A vector under a single-thread borrow flag (0 free, positive shared
// borrows, -1 exclusive). It grows by doubling its capacity (at least 4
// entries) and never gives storage back. A borrow that conflicts is
// re-entrant use of a root list and stops the process.
template <class T>
class GuardedVector {
  public:
    class Exclusive {
      public:
        explicit Exclusive(GuardedVector& v) : v_(v) {
            if (v_.borrow_ != 0) panic("root list already borrowed");
            v_.borrow_ = -1;
        }
        ~Exclusive() { v_.borrow_ = 0; }
        Exclusive(const Exclusive&) = delete;
        Exclusive& operator=(const Exclusive&) = delete;
        std::vector<T>& operator*() { return v_.items_; }
        std::vector<T>* operator->() { return &v_.items_; }
        void push(const T& item) {
            make_room();
            v_.items_.push_back(item);
        }
        // A temporary entry moves in: a list it owns keeps its storage.
        void push(T&& item) {
            make_room();
            v_.items_.push_back(std::move(item));
        }

      private:
        void make_room() {
            if (v_.items_.size() == v_.items_.capacity()) {
                size_t doubled = v_.items_.capacity() * 2;
                v_.items_.reserve(doubled < 4 ? 4 : doubled);
            }
        }

        GuardedVector& v_;
    };
    class Shared {
      public:
        explicit Shared(const GuardedVector& v) : v_(v) {
            if (v_.borrow_ < 0) panic("root list already borrowed exclusively");
            if (v_.borrow_ == INT32_MAX) panic("root list borrow count overflow");
            ++v_.borrow_;
        }
        ~Shared() { --v_.borrow_; }
        Shared(const Shared&) = delete;
        Shared& operator=(const Shared&) = delete;
        const std::vector<T>& operator*() const { return v_.items_; }
        const std::vector<T>* operator->() const { return &v_.items_; }

      private:
        const GuardedVector& v_;
    };

    Exclusive borrow_mut() { return Exclusive(*this); }
    Shared borrow() const { return Shared(*this); }
    // The entry count, read without a borrow: a height taken or compared on
    // a hot path, where no borrow can be open.
    size_t size() const { return items_.size(); }
    bool is_borrowed_mut() const { return borrow_ < 0; }
    int32_t borrow_flag() const { return borrow_; }

  private:
    mutable int32_t borrow_ = 0;
    std::vector<T> items_;
};

// An entry of the Agent's scoped collections: a rooted growable list of
// values (argument lists, scoped value and key lists). Its variants belong
// to the object model; a root-stack estimate counts 24 bytes per reserved
// entry whatever the host width.
// The kind comes last, so that on a 64-bit host an entry is 32 bytes and
// the entry count a height is taken as needs no division.
struct ScopedCollection {
    ScopedCollection() = default;
    ScopedCollection(uint8_t entry_kind, std::vector<Value> entry_values, uint32_t entry_taken)
        : values(std::move(entry_values)), taken(entry_taken), kind(entry_kind) {}

    std::vector<Value> values;
    // An argument list: the count of leading values the running code took.
    uint32_t taken = 0;
    uint8_t kind = 0;  // 0 Empty, 1 an argument list; the object model adds its variants
};
static_assert(sizeof(void*) != 8 || sizeof(ScopedCollection) == 32);
inline constexpr uint8_t kCollectionArguments = 1;

}  // namespace korva
