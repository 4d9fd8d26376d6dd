#pragma once
// Typed heap handles, the heap vectors they index, and the two tokens that
// say whether a stretch of code may collect garbage. docs/ENGINE.md explains
// the discipline.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/value/value.h"

// Checked builds (every build without NDEBUG, or with KORVA_CHECKED defined)
// verify that no collection starts while a no-collection scope is open and
// that no `Local` handle is used after a collection.
#if !defined(NDEBUG) && !defined(KORVA_CHECKED)
#define KORVA_CHECKED 1
#endif

namespace korva {

struct Agent;

// --- heap kinds and typed indexes ----------------------------------------

// A kind names one heap vector; `name` is the handle's diagnostic form.
struct StringKind {
    static constexpr std::string_view name = "HeapString";
};
struct NumberKind {
    static constexpr std::string_view name = "HeapNumber";
};
struct SymbolKind {
    static constexpr std::string_view name = "Symbol";
};
struct BigIntKind {
    static constexpr std::string_view name = "HeapBigInt";
};
struct ErrorKind {
    static constexpr std::string_view name = "Error";
};

// A 1-based u32 index into the heap vector of `Kind`; 0 names nothing.
template <class Kind>
struct HeapIndex {
    uint32_t one_based = 0;

    constexpr explicit operator bool() const { return one_based != 0; }
    constexpr uint32_t position() const { return one_based - 1; }
    friend constexpr bool operator==(HeapIndex a, HeapIndex b) {
        return a.one_based == b.one_based;
    }
    std::string diagnostic() const {
        return std::string(Kind::name) + "(" + std::to_string(one_based) + ")";
    }
};

using StringIndex = HeapIndex<StringKind>;
using NumberIndex = HeapIndex<NumberKind>;
using SymbolIndex = HeapIndex<SymbolKind>;
using BigIntIndex = HeapIndex<BigIntKind>;
using ErrorIndex = HeapIndex<ErrorKind>;

// Stops the engine: a handle whose index is 0 or past its heap vector.
[[noreturn]] void invalid_handle_panic(
    std::string_view diagnostic, std::source_location where = std::source_location::current());
// The stop for an index that names no record, kept out of the callers so
// that the record reads inline.
template <class Kind>
[[noreturn, gnu::noinline, gnu::cold]] void invalid_index_panic(HeapIndex<Kind> index) {
    invalid_handle_panic(index.diagnostic());
}

// One growable vector per heap kind. Records are addressed only through
// typed indexes. A reference into the vector is valid until the next push to
// the same vector (which may move every record) and, like every index, until
// the next collection (which compacts the vector and renumbers what stays).
template <class Kind, class Record>
class HeapVector {
  public:
    HeapIndex<Kind> push(Record record) {
        if (items_.size() >= UINT32_MAX) panic("heap vector is full");
        items_.push_back(std::move(record));
        return HeapIndex<Kind>{uint32_t(items_.size())};
    }
    // `push` with the common case, a record appended within the vector's
    // room, laid out in the caller: for the allocation paths that run most.
    // The room is tested as the vector's own append tests it (its end
    // against the block's), so that the append's growing path is known not
    // to run and stays out of the caller, with the registers it would save.
    [[gnu::always_inline]] HeapIndex<Kind> push_in_line(Record record) {
        if (items_.data() + items_.size() != items_.data() + items_.capacity() &&
            items_.size() < UINT32_MAX) [[likely]] {
            items_.push_back(std::move(record));
            return HeapIndex<Kind>{uint32_t(items_.size())};
        }
        return push_growing(std::move(record));
    }
    [[gnu::noinline]] HeapIndex<Kind> push_growing(Record record) {
        return push(std::move(record));
    }
    // Compared in bytes, which takes no division for a record whose width
    // is no power of two; index 0 wraps to the largest offset. Where a
    // size is one word of 32 bits, the offset is taken in a word too (a
    // two-word product and compare cost several instructions more there),
    // and an offset that does not fit a word is past any vector.
    bool contains(HeapIndex<Kind> index) const {
        const auto* begin = reinterpret_cast<const char*>(items_.data());
        const auto* end = reinterpret_cast<const char*>(items_.data() + items_.size());
        if constexpr (sizeof(size_t) < sizeof(uint64_t)) {
            size_t offset = 0;
            if (__builtin_mul_overflow(size_t(index.one_based), sizeof(Record), &offset))
                return false;
            return offset - 1 < size_t(end - begin);
        } else {
            return uint64_t(index.one_based) * sizeof(Record) - 1 < uint64_t(end - begin);
        }
    }
    Record& operator[](HeapIndex<Kind> index) {
        if (!contains(index)) [[unlikely]]
            invalid_index_panic(index);
        return items_[index.position()];
    }
    const Record& operator[](HeapIndex<Kind> index) const {
        if (!contains(index)) [[unlikely]]
            invalid_index_panic(index);
        return items_[index.position()];
    }
    // `operator[]` laid out in the caller, for the reads of the dispatch
    // loop, which is too large for the compiler to inline it there.
    [[gnu::always_inline]] const Record& in_line(HeapIndex<Kind> index) const {
        if (!contains(index)) [[unlikely]]
            invalid_index_panic(index);
        return items_[index.position()];
    }
    uint32_t size() const { return uint32_t(items_.size()); }
    bool has_room() const { return items_.size() < items_.capacity(); }
    // The collector's view, for marking and compaction.
    std::vector<Record>& items() { return items_; }
    const std::vector<Record>& items() const { return items_; }

  private:
    std::vector<Record> items_;
};

// --- collection tokens ---------------------------------------------------

// A no-collection scope. Code that cannot collect takes `const NoGc&`; while
// any NoGc is open, a collection stops the process in checked builds, so a
// handle or a reference obtained inside the scope cannot outlive a
// collection. Opened from the Agent or from the collection token.
class NoGc {
  public:
#ifdef KORVA_CHECKED
    explicit NoGc(Agent& agent);
    ~NoGc();
#else
    // Only checked builds count the open scopes: a scope is then a name of
    // the Agent, opened and closed in line.
    explicit NoGc(Agent& agent) : agent_(&agent) {}
#endif
    NoGc(const NoGc&) = delete;
    NoGc& operator=(const NoGc&) = delete;

    Agent& agent() const {
        return *agent_;
    }

  private:
    Agent* agent_;
};

// The collection token: one per Agent. Code that may collect (run script,
// reach a safepoint) takes `GcToken&`; a handle kept across such a call
// must be rooted (a `Scoped` or `Global` handle) and read back afterwards.
class GcToken {
  public:
    Agent& agent() const { return *agent_; }
    // Guaranteed copy elision makes this a scope in the caller.
    NoGc nogc() const { return NoGc(*agent_); }

  private:
    friend struct Agent;
    explicit GcToken(Agent& agent) : agent_(&agent) {}
    GcToken(const GcToken&) = delete;
    GcToken& operator=(const GcToken&) = delete;
    Agent* agent_;
};

// The collection counter of an Agent (defined with the Agent).
uint64_t collection_counter_of(const Agent& agent);

// An unrooted handle kept in a native local. In checked builds it remembers
// the collection counter when it was made and stops the process when it is
// read after a collection: such a handle may name another item by then.
template <class T>
class Local {
  public:
    Local(const NoGc& scope, T value) : value_(value) {
#ifdef KORVA_CHECKED
        agent_ = &scope.agent();
        epoch_ = collection_counter_of(*agent_);
#else
        (void)scope;
#endif
    }
    T get() const {
#ifdef KORVA_CHECKED
        if (collection_counter_of(*agent_) != epoch_)
            panic("an unrooted handle was used after a garbage collection");
#endif
        return value_;
    }

  private:
    T value_;
#ifdef KORVA_CHECKED
    const Agent* agent_;
    uint64_t epoch_;
#endif
};

}  // namespace korva
