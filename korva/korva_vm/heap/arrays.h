#pragma once
// Array records. The heap keeps its arrays in two columns, both indexed by
// the array's 1-based index: the elements (an ElementsVector whose `len` is
// the array's "length" and whose `flag` is 1 while "length" is writable)
// and the backing object (ordinary-object index, 0 = none) that holds the
// array's named properties and, when it is not the home realm's
// %Array.prototype%, its prototype.
//
// "length" may exceed what the storage holds: the slots past the storage
// are holes. An element written far past the storage (a sparse index) is
// kept on the backing object under its integer key instead, and the
// `kArraySparse` bit of `flag` says that the backing object may hold such
// elements; their slots, where the storage reaches them, stay empty.
#include <cstdint>
#include <span>
#include <string_view>

#include "korva/korva_vm/heap/elements.h"
#include "korva/korva_vm/heap/handles.h"
#include "korva/korva_vm/heap/map_set.h"

namespace korva {

struct Agent;

struct ArrayKind {
    static constexpr std::string_view name = "Array";
};
using ArrayIndex = HeapIndex<ArrayKind>;

inline constexpr uint32_t kArrayRecordBytes = 16;
inline constexpr uint8_t kArrayLengthWritable = 1;
inline constexpr uint8_t kArraySparse = 2;
// An element index this far or further past the storage is kept on the
// backing object instead of growing the storage up to it.
inline constexpr uint32_t kSparseIndexGap = 65536;

class ArrayColumns : public ColumnVector<ArrayKind, ElementsVector, uint32_t> {
  public:
    enum Column : size_t { kElements, kBackingObject };
    // The row of an array; an index past the vector stops with "Invalid
    // Array reference".
    uint32_t checked_row(ArrayIndex array) const {
        if (!contains(array)) [[unlikely]]
            invalid_array_panic();
        return row(array);
    }
    ElementsVector& elements(ArrayIndex array) { return column<kElements>()[checked_row(array)]; }
    uint32_t& backing_object(ArrayIndex array) {
        return column<kBackingObject>()[checked_row(array)];
    }
    // The elements of an array for the interpreter's element paths, which
    // read only arrays they hold (on the value stack, in slots and
    // registers, among a run's operands, in a held object's properties): a
    // held array is live, since arrays leave their columns only in a
    // collection, which renumbers every held handle. So the row is read
    // without a bound; checked builds keep the bound and stop with
    // "Invalid Array reference" on a breach.
    [[gnu::always_inline]] ElementsVector& held_elements(ArrayIndex array) {
        const uint32_t row = array.one_based - 1u;
#ifdef KORVA_CHECKED
        if (row >= size()) [[unlikely]]
            invalid_array_panic();
#endif
        return column<kElements>().data()[row];
    }
    // The same for the backing object (0: none).
    [[gnu::always_inline]] bool find_backing_object(ArrayIndex array, uint32_t& out) {
        const uint32_t row = array.one_based - 1u;
        if (row >= size()) return false;
        out = column<kBackingObject>().data()[row];
        return true;
    }

  private:
    [[noreturn]] static void invalid_array_panic();
};

struct Array {
    static Value value_of(uint32_t array) { return Value::heap(Tag::Array, array); }
    // Appends a record and charges it; 2^32 - 1 arrays stop the process
    // with "Failed to allocate Array".
    static uint32_t allocate(Agent& agent, ElementsVector elements, uint32_t backing_object);
    static uint32_t length(Agent& agent, uint32_t array);
    static bool length_writable(Agent& agent, uint32_t array);
    // Whether the backing object may hold elements.
    static bool is_sparse(Agent& agent, uint32_t array);
    // The slots the array's storage holds below "length" (a hole is an
    // empty value); valid until the element storage changes.
    // (inline, in agent.h)
    static std::span<Value> stored_elements(Agent& agent, uint32_t array);
    static std::span<Value> stored_elements(ElementArrays& elements, const ElementsVector& v) {
        if (is_empty_class(v.cls)) return {};
        Value* base;
        size_t room;
        if (!elements.values(v.cls).slots.locate(v.index, base, room)) [[unlikely]]
            invalid_storage_panic();
        return {base, size_t(v.len < room ? v.len : room)};
    }
    // Element `index`: its slot value (or, for a sparse index, the value of
    // a data element with default attributes), or empty for a hole, an
    // accessor, other attributes or an index at or past "length".
    // (inline, in agent.h)
    static Value element(Agent& agent, uint32_t array, uint32_t index);

  private:
    // Element `index` of an array whose storage holds a hole there.
    static Value element_past_storage(Agent& agent, uint32_t array, uint32_t index);
    [[noreturn]] static void invalid_storage_panic();
};

}  // namespace korva
