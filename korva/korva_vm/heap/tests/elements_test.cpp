/*
 * Checks the storages behind element vectors and key lists through ElementArrays, whose value and
 * key storages are grouped by capacity class. The tests build storages from short integer or key
 * lists, act on them and read the slots back, with -1 standing for a hole. Storage numbers start
 * at 1 within a class, and smaller classes share one column while E16 and E24 storages get boxes
 * of their own. Attributes sit beside the slots: a bitmap says which storages may have a
 * descriptor map, and a write cache remembers writable elements until the descriptors are opened.
 * Death tests pin the messages for broken preconditions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "korva/korva_vm/heap/elements.h"

namespace {

using namespace korva;
using K = ElementArrayKey;

Value int_value(int64_t i) {
    return Value::integer(i);
}
PropertyKey key(const char* name) {
    return PropertyKey{Value::small_string(name)};
}

// A negative number becomes a hole, the counterpart of the -1 that read() answers: ints({1, -1})
// is the integer 1 followed by an empty slot. Negative integers therefore cannot be stored through
// this helper.
std::vector<Value> ints(std::initializer_list<int64_t> list) {
    std::vector<Value> out;
    for (int64_t i : list) out.push_back(i < 0 ? Value::empty() : int_value(i));
    return out;
}

// The slot values of a storage as integers, -1 for a hole.
std::vector<int64_t> read(ElementArrays& a, const ElementsVector& v) {
    // The result is as long as v.len, not as long as the class's capacity. To see the padding of a
    // storage, a test passes a vector whose length is the full capacity.
    std::vector<int64_t> out;
    for (const Value& x : a.get(v)) out.push_back(x.is_empty() ? -1 : x.signed_payload());
    return out;
}

// Code 4 lies just past the writable codes 0 to 3, so try_set_existing refuses an element that
// carries it. It is a data descriptor, so both function fields stay empty.
ElementDescriptor read_only() {
    return ElementDescriptor{4, Value::empty(), Value::empty()};
}

TEST(ElementClasses, SmallestClassAtEveryBoundary) {
    // Each boundary is tried on both sides. The classes do not double at each step: 16 elements
    // still fit E4, but 17 go straight to E6, which then serves up to 64.
    struct Case {
        uint32_t n;
        K cls;
    } cases[] = {{0, K::Empty},       {1, K::E1},      {2, K::E1},         {3, K::E2},
                 {4, K::E2},          {5, K::E3},      {8, K::E3},         {9, K::E4},
                 {16, K::E4},         {17, K::E6},     {32, K::E6},        {33, K::E6},
                 {256, K::E8},        {257, K::E10},   {1024, K::E10},     {1025, K::E12},
                 {64, K::E6},         {65, K::E8},     {4096, K::E12},     {4097, K::E16},
                 {65536, K::E16},     {65537, K::E24}, {16777216, K::E24}, {16777217, K::E32},
                 {UINT32_MAX, K::E32}};
    for (const Case& c : cases) EXPECT_EQ(smallest_class(c.n), c.cls) << c.n;
    EXPECT_EQ(class_name(K::E6), "E6");
    EXPECT_EQ(class_name(K::EmptyIntrinsic), "EmptyIntrinsic");
    // For E32 the two answers part: the capacity is the largest uint32_t, 4294967295, while a
    // storage counts 2^31 slots. Code must not take one for the other in this class.
    EXPECT_EQ(capacity(K::E32), 4294967295u);
    EXPECT_EQ(slots_per_storage(K::E32), uint64_t(1) << 31);
}

TEST(ElementArrays, GrowMovesOnlyPastTheClass) {
    ElementArrays a;
    auto index = a.allocate_with_capacity(K::E2, ints({10, 11, 12}), std::nullopt);
    ASSERT_TRUE(index);
    // The fields are length, storage number, class and flag, in that order. The flag starts at 1
    // so that the check after the move can tell whether growth carried it over.
    ElementsVector v{3, *index, K::E2, 1};
    ASSERT_TRUE(a.grow(v, 4));
    EXPECT_EQ(v.cls, K::E2);
    EXPECT_EQ(v.index, *index);

    // Five elements exceed E2's four slots, so the values are copied into a new E3 storage and v
    // is pointed at it. The request for 4 above still fitted and changed neither class nor number.
    ASSERT_TRUE(a.grow(v, 5));
    EXPECT_EQ(v.cls, K::E3);
    EXPECT_EQ(v.flag, 1);
    // grow makes the room but leaves the length to its caller, so it is set here before reading.
    // The three copied values are then followed by two holes.
    v.len = 5;
    EXPECT_EQ(read(a, v), (std::vector<int64_t>{10, 11, 12, -1, -1}));
    ElementsVector old{3, *index, K::E2, 1};
    EXPECT_EQ(read(a, old), (std::vector<int64_t>{10, 11, 12}));  // left behind unchanged
}

TEST(ElementArrays, GrowFromEmpty) {
    struct Case {
        uint32_t len;
        K cls;
    } cases[] = {{1, K::E1}, {2, K::E1}, {3, K::E2}};
    for (const Case& c : cases) {
        ElementArrays a;
        ElementsVector v{0, 7, K::Empty, 0};
        EXPECT_TRUE(a.get(v).empty());  // an empty class names no storage, whatever its index
        ASSERT_TRUE(a.grow(v, c.len));
        EXPECT_EQ(v.cls, c.cls);
        // The leftover 7 is not carried along: the first storage of the new class's column is
        // number 1, and grow writes that number into v.
        EXPECT_EQ(v.index, 1u);
    }
}

TEST(ElementArrays, InlineStorageIsPaddedWithHoles) {
    ElementArrays a;
    auto index = a.allocate_with_capacity(K::E3, ints({1, 2, 3}), std::nullopt);
    ASSERT_TRUE(index);
    // A length of 8, where three values were given, makes the read cover the whole E3 storage and
    // so its five slots of padding.
    ElementsVector v{8, *index, K::E3, 0};
    EXPECT_EQ(read(a, v), (std::vector<int64_t>{1, 2, 3, -1, -1, -1, -1, -1}));
}

TEST(ElementArrays, PushesNumberStoragesFromOne) {
    ElementArrays a;
    EXPECT_EQ(*a.push_values(K::E4, ints({1}), std::nullopt), 1u);
    EXPECT_EQ(*a.push_values(K::E4, {}, std::nullopt), 2u);
    // Two E4 storages take 16 slots each, although one was given a single value and the other
    // none. Padding to whole storages is what lets a number alone locate a storage: number 2
    // starts at slot (2 - 1) * 16 = 16.
    EXPECT_EQ(a.values(K::E4).slots.column.size(), 32u);
    // A full storage is not padded.
    EXPECT_EQ(*a.push_values(K::E1, ints({1, 2}), std::nullopt), 1u);
    // E1 numbers its own storages, hence 1 again after E4 had reached 2.
    EXPECT_EQ(a.values(K::E1).slots.column.size(), 2u);
    // Boxed: a storage holds exactly what it was given.
    EXPECT_EQ(*a.push_values(K::E24, {}, std::nullopt), 1u);
    EXPECT_EQ(a.values(K::E24).slots.boxes[0].size(), 0u);
    EXPECT_DEATH((void)a.push_values(K::E1, ints({1, 2, 3}), std::nullopt),
                 "assertion failed: source.len\\(\\) <= N");
    // An empty class has nowhere to put a value, so a non-empty source stops the program. With no
    // source and no descriptors the request succeeds and answers 1, as the EmptyIntrinsic call
    // below shows.
    EXPECT_DEATH((void)a.allocate_with_capacity(K::Empty, ints({1}), std::nullopt),
                 "source.is_empty\\(\\) && descriptors.is_none\\(\\)");
    EXPECT_EQ(*a.allocate_with_capacity(K::EmptyIntrinsic, {}, std::nullopt), 1u);
}

// A plain storage holds its source and then holes, whether it lands in
// the column's room or grows the column, and the column grows as the
// general append grows it; earlier storages keep their slots.
TEST(ElementArrays, PlainStoragesMatchTheGeneralAppend) {
    ElementArrays plain, general;
    std::vector<std::vector<int64_t>> expected;
    for (int64_t i = 0; i < 40; ++i) {
        std::vector<Value> source = ints({i, i + 1, i + 2, i + 3});
        // The lengths cycle through 0 to 4, from an all-hole storage to a full one. For i = 7 the
        // length is 2, so the storage holds 7, 8 and two holes.
        source.resize(size_t(i % 5));
        auto index = plain.push_plain(K::E2, source);
        ASSERT_TRUE(index);
        ASSERT_EQ(*index, uint32_t(i + 1));
        ASSERT_EQ(*general.push_values(K::E2, source, std::nullopt), *index);
        std::vector<int64_t> slots{-1, -1, -1, -1};
        for (size_t k = 0; k < source.size(); ++k) slots[k] = i + int64_t(k);
        expected.push_back(slots);
        // Both columns receive the same sources in the same order, so equal capacities after each
        // push mean that the plain path grows its block by the same rule as the general one.
        EXPECT_EQ(plain.values(K::E2).slots.column.capacity(),
                  general.values(K::E2).slots.column.capacity())
            << i;
    }
    // Reading back waits until all 40 storages, 160 slots, are in. A growth that lost or shifted
    // an earlier storage would show here, where a check right after each push would miss it.
    for (uint32_t n = 1; n <= expected.size(); ++n)
        EXPECT_EQ(read(plain, ElementsVector{4, n, K::E2, 0}), expected[n - 1]) << n;
    EXPECT_EQ(read(plain, ElementsVector{16, *plain.push_vacant(K::E4), K::E4, 0}),
              std::vector<int64_t>(16, -1));
    // Boxed: just the source, lengthened only when asked.
    auto boxed = plain.push_plain(K::E24, ints({7, 8}));
    ASSERT_TRUE(boxed);
    EXPECT_EQ(plain.values(K::E24).slots.boxes[*boxed - 1].size(), 2u);
    EXPECT_DEATH((void)plain.push_plain(K::E1, ints({1, 2, 3})),
                 "assertion failed: source.len\\(\\) <= N");
    // push_plain refuses an empty class even without a source, unlike allocate_with_capacity,
    // which answers 1 for that request. Callers have to sort out empty classes first.
    EXPECT_DEATH((void)plain.push_plain(K::Empty, {}), "a plain storage of an empty class");
}

// A vacant storage of every unboxed class is numbered after the ones
// before it and holds only holes, also where the column's room still holds
// the slots of storages given up, and whether it lands in the room or
// grows the column.
TEST(ElementArrays, VacantStoragesOfEveryClassHoldOnlyHoles) {
    for (const K cls : {K::E1, K::E2, K::E3, K::E4, K::E6, K::E8, K::E10, K::E12}) {
        SCOPED_TRACE(class_name(cls));
        ElementArrays a;
        const uint32_t n = capacity(cls);
        // Sevens fill every slot so that whatever stays behind after the truncation differs from a
        // hole. A vacant push that took the room as it found it would then read back 7.
        const std::vector<Value> full(n, Value::integer(7));
        for (uint32_t i = 1; i <= 3; ++i) ASSERT_EQ(*a.push_plain(cls, full), i);
        // The last two storages are given up; their slots stay in the room.
        a.values(cls).slots.column.truncate(n);
        // Numbering resumes at 2 because only storage 1 is left. Numbers 2 and 3 land on slots
        // that held sevens, and the later ones go past the three storages the column had.
        for (uint32_t i = 2; i <= 6; ++i) {
            auto index = a.push_vacant(cls);
            ASSERT_TRUE(index);
            ASSERT_EQ(*index, i);
            EXPECT_EQ(read(a, ElementsVector{n, i, cls, 0}), std::vector<int64_t>(n, -1)) << i;
        }
        // Storage 1 borders on the refilled slots, so this shows that clearing them did not reach
        // back into it.
        EXPECT_EQ(read(a, ElementsVector{n, 1, cls, 0}), std::vector<int64_t>(n, 7));
    }
}

// Every step on a column leaves the slots a vector would hold, across
// growth from nothing, large moves and shrinking back.
TEST(SlotColumns, KeepTheirSlotsWhileTheBlockGrowsAndShrinks) {
    enum Op { Push, Fill, Append, Reserve, Shrink, Truncate };
    struct Step {
        Op op;
        size_t n;
        size_t capacity_after;  // SIZE_MAX: not checked
    };
    // Used after Truncate, where only the size and the slots are checked. The Shrink steps that
    // follow pin the capacity again.
    constexpr size_t kAny = SIZE_MAX;
    // Growth takes the larger of twice the capacity and the size needed. Filling 300000 onto 70018
    // slots doubles 300000 to 600000, while appending 4000 to 1000 slots with capacity 1000 needs
    // 5000, more than the doubled 2000. Reserve names a total and does not shrink, so 3 leaves 32.
    // Shrink stops at the size: asked for 10 with 370018 slots held, it keeps 370018. An empty
    // column without a block starts at 4 on its first push.
    const Step steps[] = {
        {Push, 1, 4},           {Push, 4, 8},           {Fill, 4, 16},
        {Append, 9, 32},        {Reserve, 3, 32},       {Reserve, 300000, 300000},
        {Push, 70000, 300000},  {Fill, 300000, 600000}, {Shrink, 10, 370018},
        {Truncate, 1000, kAny}, {Shrink, 1500, 1500},   {Shrink, 0, 1000},
        {Append, 4000, 5000},   {Truncate, 0, kAny},    {Shrink, 0, 0},
        {Push, 2, 4},
    };
    SlotColumn<Value> column;
    std::vector<Value> expected;
    int64_t next = 0;
    for (const Step& s : steps) {
        switch (s.op) {
            case Push:
                for (size_t k = 0; k < s.n; ++k) {
                    column.push_back(int_value(next));
                    expected.push_back(int_value(next++));
                }
                break;
            case Fill:
                // The counted values start at 0 and rise, so -7 cannot be mistaken for one of them
                // if a fill lands in the wrong place.
                column.append(s.n, int_value(-7));
                expected.insert(expected.end(), s.n, int_value(-7));
                break;
            case Append: {
                std::vector<Value> run;
                for (size_t k = 0; k < s.n; ++k) run.push_back(int_value(next++));
                column.append(run);
                expected.insert(expected.end(), run.begin(), run.end());
                break;
            }
            case Reserve:
                column.reserve(s.n);
                break;
            case Shrink:
                column.shrink_to(s.n);
                break;
            case Truncate:
                column.truncate(s.n);
                // std::min keeps the model from growing: resize alone would lengthen the vector if
                // a step named more slots than are held.
                expected.resize(std::min(expected.size(), s.n));
                break;
        }
        // The step's number is its distance from the start of the array. This works because the
        // loop binds s by reference; a copy would have an unrelated address.
        const std::string where = "after step " + std::to_string(&s - steps);
        ASSERT_EQ(column.size(), expected.size()) << where;
        ASSERT_GE(column.capacity(), column.size()) << where;
        if (s.capacity_after != kAny) {
            EXPECT_EQ(column.capacity(), s.capacity_after) << where;
        }
        for (size_t k = 0; k < expected.size(); ++k)
            ASSERT_TRUE(column[k].same_handle(expected[k])) << where << ", slot " << k;
    }
    // A column that never held a slot owns no block, so its data pointer is null.
    EXPECT_EQ(SlotColumn<Value>{}.data(), nullptr);
}

TEST(SlotColumns, ARefusedGrowthLeavesTheColumnAsItWas) {
    SlotColumn<Value> column;
    column.append(5, int_value(3));
    // The block's address and the capacity are kept to show that a refused growth neither replaces
    // nor resizes the block.
    const Value* block = column.data();
    const size_t capacity = column.capacity();
    EXPECT_THROW(column.reserve(column.max_size() + 1), std::bad_alloc);
    // Five slots are held already, so this asks for max_size + 5. The limit has to be checked
    // against the sum, since the count taken alone does not exceed it.
    EXPECT_THROW(column.append(column.max_size(), int_value(1)), std::bad_alloc);
    EXPECT_EQ(column.data(), block);
    EXPECT_EQ(column.capacity(), capacity);
    ASSERT_EQ(column.size(), 5u);
    EXPECT_TRUE(column[4].same_handle(int_value(3)));
}

TEST(SlotColumns, AMovedColumnTakesTheBlock) {
    SlotColumn<Value> a;
    a.append(10, int_value(9));
    const Value* block = a.data();
    SlotColumn<Value> b(std::move(a));
    EXPECT_EQ(b.data(), block);
    EXPECT_EQ(b.size(), 10u);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.data(), nullptr);
    SlotColumn<Value> c;
    // One slot is pushed first so that the move assignment meets a column that already owns a
    // block. Afterwards c must have b's block and its ten slots, with nothing left of its own.
    c.push_back(int_value(1));
    c = std::move(b);
    EXPECT_EQ(c.data(), block);
    ASSERT_EQ(c.size(), 10u);
    EXPECT_TRUE(c[9].same_handle(int_value(9)));
}

TEST(ElementArrays, BoxedStorageLengthensOnlyWhenAsked) {
    ElementArrays a;
    auto index = a.allocate_with_capacity(K::E24, ints({1, 2, 3, 4, 5}), std::nullopt);
    ASSERT_TRUE(index);
    EXPECT_EQ(a.values(K::E24).slots.boxes[*index - 1].size(), 5u);
    // The length claims six elements but the box has five. A box is as long as its source, far
    // below the class's capacity, so get has to check against the box and stops.
    ElementsVector v{6, *index, K::E24, 0};
    EXPECT_DEATH((void)a.get(v), "out of range for slice");
    // Lengthening to 9 pads with holes behind the five values and keeps the storage number, so a
    // new vector with length 9 can read the same storage.
    ASSERT_TRUE(a.reserve_item_length(K::E24, *index, 9));
    EXPECT_EQ(read(a, ElementsVector{9, *index, K::E24, 0}),
              (std::vector<int64_t>{1, 2, 3, 4, 5, -1, -1, -1, -1}));
    // Inline classes already own all their slots.
    ASSERT_TRUE(a.reserve_item_length(K::E1, 99, 2));
    // For a boxed class the storage must exist, and only one was made. The E1 request above
    // succeeds although there is no storage 99, because an inline class has nothing to lengthen
    // and the number does not matter.
    EXPECT_DEATH((void)a.reserve_item_length(K::E24, 5, 1), "Invalid storage index");
}

TEST(ElementArrays, MissingStoragesStop) {
    ElementArrays a;
    (void)a.push_values(K::E1, ints({1}), std::nullopt);
    // Numbers start at 1, so 0 names no storage. The next check tries 2 where one storage exists,
    // and the one after it asks for three slots of a two-slot class.
    EXPECT_DEATH((void)a.get(ElementsVector{1, 0, K::E1, 0}),
                 "Invalid ElementsVector: No item at index");
    EXPECT_DEATH((void)a.get(ElementsVector{1, 2, K::E1, 0}),
                 "Invalid ElementsVector: No item at index");
    EXPECT_DEATH((void)a.get(ElementsVector{3, 1, K::E1, 0}), "out of range for slice");
    // get answers an empty span for an empty class, but opening descriptors stops: there is no
    // storage for them to belong to.
    EXPECT_DEATH((void)a.get_descriptors(ElementsVector{0, 1, K::Empty, 0}),
                 "entered unreachable code");
}

// Slot lookups in an inline column of three E3 storages (eight slots each):
// storage 0, storages and slots past the column, and storages whose first
// slot lies a multiple of 2^32 slots away (a word-size multiply that wraps
// would land them back on the column's first slots).
TEST(ElementArrays, SlotLookupsStayInTheirStorage) {
    ElementArrays a;
    for (int64_t s = 0; s < 3; ++s)
        ASSERT_TRUE(a.push_values(K::E3, ints({10 * s, 10 * s + 1}), std::nullopt));
    SlotStore<Value>& store = a.values(K::E3).slots;
    ASSERT_EQ(store.n, 8u);
    const Value* column = store.column.data();
    struct Case {
        uint32_t storage;
        size_t slot;
        long found;  // offset in the column, -1 for none
    };
    // The expected offset is (storage - 1) * 8 + slot, so storage 3, slot 1 gives 17. Storage 2^29
    // + 1 begins at slot 2^32, which 32-bit arithmetic would turn into 0, and slot 3 of storage
    // 2^29 + 2 would turn into 11. Both would then look like slots of the 24-slot column.
    const Case cases[] = {
        {1, 0, 0},
        {1, 7, 7},
        {3, 1, 17},
        {3, 7, 23},
        {0, 0, -1},
        {0, 7, -1},
        {1, 8, -1},
        {2, 9, -1},
        {4, 0, -1},
        {(1u << 29) + 1, 0, -1},
        {(1u << 29) + 2, 3, -1},
        {UINT32_MAX, 0, -1},
    };
    for (const Case& c : cases) {
        Value* slot = nullptr;
        const bool found = store.slot_at(c.storage, c.slot, slot);
        EXPECT_EQ(found, c.found >= 0) << "storage " << c.storage << " slot " << c.slot;
        if (found && c.found >= 0) {
            EXPECT_EQ(slot - column, c.found);
        }
        Value* base = nullptr;
        size_t room = 0;
        // locate answers a storage as a whole: its first slot and how many slots it has. For
        // storage 3 that is offset 16 and 8 slots. It must turn down the same storages as slot_at,
        // whatever the slot.
        const bool located = store.locate(c.storage, base, room);
        EXPECT_EQ(located, c.storage >= 1 && c.storage <= 3) << "storage " << c.storage;
        if (located) {
            EXPECT_EQ(base - column, long(c.storage - 1) * 8);
            EXPECT_EQ(room, 8u);
        }
    }
    Value* slot = nullptr;
    // Storage 3 was pushed with s = 2 and holds 20 and 21, so element 1 is 21.
    ASSERT_TRUE(a.element_slot(ElementsVector{2, 3, K::E3, 0}, 1, slot));
    EXPECT_EQ(slot->signed_payload(), 21);
    // Index 2 equals the length. The slot exists in the storage, as padding, but it is not an
    // element of the vector.
    EXPECT_FALSE(a.element_slot(ElementsVector{2, 3, K::E3, 0}, 2, slot));
    // The index is 64 bits wide here. Cut to 32 bits, 2^32 would become 0 and wrongly find the
    // first element.
    EXPECT_FALSE(a.element_slot(ElementsVector{2, 3, K::E3, 0}, uint64_t(1) << 32, slot));
    // The 32-bit index's lookup: within the length only, and never past
    // the storage or for an empty class.
    ASSERT_TRUE(a.element_slot32(ElementsVector{2, 3, K::E3, 0}, 1, slot));
    EXPECT_EQ(slot->signed_payload(), 21);
    for (uint32_t k : {2u, 8u, UINT32_MAX})
        EXPECT_FALSE(a.element_slot32(ElementsVector{2, 3, K::E3, 0}, k, slot)) << k;
    // Index 8 lies within this huge length, so it is the class's eight slots that turn it down.
    EXPECT_FALSE(a.element_slot32(ElementsVector{UINT32_MAX, 3, K::E3, 0}, 8, slot));
    EXPECT_FALSE(a.element_slot32(ElementsVector{2, 1, K::Empty, 0}, 0, slot));
    // The element lookups name a live array's storage, which exists: only
    // checked builds bound the storage itself.
#if defined(KORVA_CHECKED) || !defined(NDEBUG)
    EXPECT_DEATH((void)a.element_slot32(ElementsVector{2, 4, K::E3, 0}, 0, slot),
                 "Invalid ElementsVector: No item at index");
    EXPECT_DEATH((void)a.element_slot(ElementsVector{2, 0, K::E3, 0}, 0, slot),
                 "Invalid ElementsVector: No item at index");
#endif
}

// The element lookups in boxed storages, whose boxes are as long as they
// were made: an element within the length but past the box is not found,
// and neither is one past the length within the box.
TEST(ElementArrays, ElementSlotsOfBoxedStoragesStayInTheirBoxes) {
    ElementArrays a;
    // The boxes get three and two slots, as many as their sources have, although E16 can hold up
    // to 65536. The cases below depend on these sizes.
    auto first = a.push_plain(K::E16, ints({1, 2, 3}));
    auto second = a.push_plain(K::E16, ints({4, 5}));
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(a.values(K::E16).slots.boxed());
    struct Case {
        uint32_t len;
        uint32_t storage;
        uint32_t k;
        int64_t found;  // the element's Integer, -1 for none
    };
    // An element is found when its index is below both the length and the box's size. With length
    // 9 on the second storage, index 1 gives 5 and index 2 gives nothing, since that box has two
    // slots. With length 2 on the first, index 2 gives nothing although the box holds a 3 there.
    const Case cases[] = {
        {3, *first, 0, 1},
        {3, *first, 2, 3},
        {3, *second, 1, 5},
        {9, *second, 1, 5},
        {9, *second, 2, -1},
        {9, *first, 8, -1},
        {2, *first, 2, -1},
        {0, *first, 0, -1},
        // far past the box within the length: the slot's address must not wrap below the end
        {UINT32_MAX, *first, UINT32_MAX - 1, -1},
        {UINT32_MAX, *second, 1u << 29, -1},
    };
    for (const Case& c : cases) {
        const ElementsVector v{c.len, c.storage, K::E16, 0};
        Value* slot = nullptr;
        const bool found = a.element_slot(v, c.k, slot);
        EXPECT_EQ(found, c.found >= 0) << c.storage << " " << c.k;
        if (found) {
            EXPECT_EQ(slot->signed_payload(), c.found);
        }
        // The 32-bit lookup has to agree with the 64-bit one down to the slot's address, and its
        // pointer is still null after a failed lookup.
        Value* slot32 = nullptr;
        EXPECT_EQ(a.element_slot32(v, c.k, slot32), found) << c.storage << " " << c.k;
        EXPECT_EQ(slot32, found ? slot : nullptr);
    }
}

TEST(ElementDescriptors, ListBecomesATableAtTheNinthSlot) {
    ElementDescriptors d;
    // Slots 0, 3, 6 and so on up to 21 make eight entries, the most that the list form takes here.
    for (uint32_t slot = 0; slot < 8; ++slot) d.insert(slot * 3, read_only());
    EXPECT_FALSE(d.is_table());
    auto old = d.insert(
        6, ElementDescriptor{1, Value::empty(), Value::empty()});  // replace, no conversion
    ASSERT_TRUE(old);
    EXPECT_EQ(old->code, 4);
    EXPECT_FALSE(d.is_table());
    // Slot 100 is new, so insert answers nothing, and as the ninth entry it turns the list into a
    // table. Replacing slot 6 above answered the old descriptor and left the count at eight.
    EXPECT_FALSE(d.insert(100, read_only()));
    EXPECT_TRUE(d.is_table());
    EXPECT_EQ(d.size(), 9u);
    EXPECT_EQ(d.get(6)->code, 1);
    EXPECT_EQ(d.get(100)->code, 4);
    EXPECT_EQ(d.get(1), nullptr);
    ElementDescriptors copy = d;
    EXPECT_TRUE(copy.is_table());
    // The copy has a table of its own: removing slot 100 from it leaves the entry in d.
    EXPECT_EQ(copy.remove(100)->code, 4);
    EXPECT_EQ(copy.get(100), nullptr);
    EXPECT_NE(d.get(100), nullptr);
}

TEST(ElementDescriptors, EqualityComparesTheFunctionsTheCodeUses) {
    Value f = Value::heap(Tag::ECMAScriptFunction, 3);
    Value g = Value::heap(Tag::ECMAScriptFunction, 4);
    struct Case {
        // The fields are the code, the getter and the setter. The code decides which functions
        // count: 4 neither, 12 the getter, 16 the setter, 20 both. The pair 21 and 20 has the same
        // functions and still differs, because the codes themselves are compared as well.
        ElementDescriptor a, b;
        bool equal;
    } cases[] = {
        {{4, f, g}, {4, g, f}, true},                 // data: functions ignored
        {{12, f, Value::empty()}, {12, f, g}, true},  // getter only
        {{12, f, Value::empty()}, {12, g, Value::empty()}, false},
        {{16, Value::empty(), f}, {16, g, f}, true},  // setter only
        {{20, f, g}, {20, f, f}, false},
        {{21, f, g}, {20, f, g}, false},
        {{12, Value::unit(Tag::BuiltinProxyRevokerFunction), {}},
         {12, Value::unit(Tag::BuiltinProxyRevokerFunction), {}},
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ElementDescriptor::eq(c.a, c.b), c.equal) << int(c.a.code);
}

TEST(ElementArrays, DescriptorsSurviveGrowthAsACopy) {
    ElementArrays a;
    ElementDescriptors d;
    d.insert(1, read_only());
    auto index = a.allocate_with_capacity(K::E1, ints({1, 2}), d);
    ASSERT_TRUE(index);
    ElementsVector v{2, *index, K::E1, 0};
    // Two values with a descriptor on slot 1 move from E1 to E2. The descriptor map has to follow,
    // and is then found under E2 by the new storage number.
    ASSERT_TRUE(a.grow(v, 3));
    EXPECT_EQ(v.cls, K::E2);
    EXPECT_EQ(a.slot_descriptor(v, 1)->code, 4);
    EXPECT_FALSE(a.slot_descriptor(v, 0));
    // Removing the entry from the grown storage's map must not show in the storage it left, so
    // growth has to copy the map and not share it.
    a.values(K::E2).descriptors.at(v.index).remove(1);
    EXPECT_EQ(a.slot_descriptor(ElementsVector{2, *index, K::E1, 0}, 1)->code, 4);
}

// Growth moves storage after storage into the next class's column, with
// room and past it (the block is reallocated many times), plain and with
// attributes in turn: every grown storage holds its own values and holes,
// its attributes, and the storages it left stay as they were.
TEST(ElementArrays, GrownStoragesShareTheNextColumnIntact) {
    ElementArrays a;
    struct Grown {
        ElementsVector from;
        ElementsVector to;
        bool described;
    };
    std::vector<Grown> grown;
    for (int64_t k = 0; k < 300; ++k) {
        // Storages 3, 10, 17 and so on, counted from 0, carry an attribute, so plain and described
        // moves are mixed in one column. For k = 3 the values 3 and 1003 end up in E2 with two
        // holes, and slot 1 is read-only.
        const bool described = k % 7 == 3;
        std::optional<ElementDescriptors> d;
        if (described) {
            d.emplace();
            d->insert(1, read_only());
        }
        auto index = a.allocate_with_capacity(K::E1, ints({k, k + 1000}), d);
        ASSERT_TRUE(index);
        ElementsVector v{2, *index, K::E1, 0};
        const ElementsVector from = v;
        ASSERT_TRUE(a.grow(v, 3));
        ASSERT_EQ(v.cls, K::E2);
        // Each round adds one E1 storage and grows it once, so the E2 storages are numbered k + 1
        // without gaps. The storages left behind are not reused.
        ASSERT_EQ(v.index, uint32_t(k + 1));
        // Growth was asked for 3 slots, but the length is set to E2's full 4 so that the later
        // read covers both holes.
        v.len = 4;
        grown.push_back({from, v, described});
    }
    for (size_t k = 0; k < grown.size(); ++k) {
        const int64_t i = int64_t(k);
        EXPECT_EQ(read(a, grown[k].to), (std::vector<int64_t>{i, i + 1000, -1, -1})) << k;
        EXPECT_EQ(read(a, grown[k].from), (std::vector<int64_t>{i, i + 1000})) << k;
        EXPECT_EQ(a.slot_descriptor(grown[k].to, 1).has_value(), grown[k].described) << k;
        EXPECT_FALSE(a.slot_descriptor(grown[k].to, 0)) << k;
    }
}

TEST(ElementArrays, PushWithDescriptorsMarksTheStorageAndEmptiesTheWriteCache) {
    ElementArrays a;
    ElementArray& e2 = a.values(K::E2);
    (void)a.push_values(K::E2, ints({1, 2}), std::nullopt);
    // The pair is planted by hand: storage 1, element 1. A push without descriptors keeps it and
    // creates no bitmap words, while the push with descriptors drops it, although that pair
    // belongs to another storage.
    e2.write_cache.note(1, 1);
    (void)a.push_values(K::E2, ints({1}), std::nullopt);
    EXPECT_TRUE(e2.write_cache.holds(1, 1));
    EXPECT_TRUE(e2.bits.empty());
    ElementDescriptors d;
    d.insert(0, read_only());
    auto index = a.push_values(K::E2, ints({1}), d);
    EXPECT_EQ(*index, 3u);
    EXPECT_TRUE(e2.write_cache.empty());
    EXPECT_TRUE(e2.has_descriptors_bit(3));
    EXPECT_FALSE(e2.has_descriptors_bit(2));
    EXPECT_EQ(e2.descriptors.count(3), 1u);
}

// The bitmap's bits on both halves of its words and at their edges: each
// storage answers its own bit only, through the bounded and the covered
// read. No marked storage's bit has a marked twin 32 bits away, so a read
// of the wrong half shows.
TEST(ElementArrays, DescriptorBitsAnswerEachStorageOnBothHalvesOfAWord) {
    ElementArrays a;
    ElementArray& e1 = a.values(K::E1);
    const std::vector<uint32_t> marked = {1, 31, 34, 64, 65, 98, 100, 128};
    ElementDescriptors d;
    d.insert(0, read_only());
    constexpr uint32_t kStorages = 130;
    for (uint32_t i = 1; i <= kStorages; ++i) {
        const bool mark = std::find(marked.begin(), marked.end(), i) != marked.end();
        auto index = a.push_values(K::E1, ints({int64_t(i)}),
                                   mark ? std::optional<ElementDescriptors>(d) : std::nullopt);
        ASSERT_TRUE(index.has_value());
        ASSERT_EQ(*index, i);
    }
    for (uint32_t i = 1; i <= kStorages; ++i) {
        const bool mark = std::find(marked.begin(), marked.end(), i) != marked.end();
        EXPECT_EQ(e1.has_descriptors_bit(i), mark) << i;
        // covered_descriptors_bit is asked only once covers_descriptors_bit has said yes.
        // has_descriptors_bit needs no such question first and answers false for a storage beyond
        // the bitmap.
        if (e1.covers_descriptors_bit(i)) {
            EXPECT_EQ(e1.covered_descriptors_bit(i), mark) << i;
        }
    }
    // Past the bitmap's last word: no bit, and no read past its end.
    EXPECT_FALSE(e1.has_descriptors_bit(64 * 4 + 1));
}

// A storage of four writable values whose element 2 is read-only.
struct WriteFixture : ::testing::Test {
    ElementArrays a;
    ElementsVector v;
    void SetUp() override {
        ElementDescriptors d;
        d.insert(2, read_only());
        // Element 1 has a descriptor and still takes writes. A refusal must therefore rest on the
        // descriptor's code and not on there being one.
        d.insert(1,
                 ElementDescriptor{3, Value::empty(), Value::empty()});  // writable, hidden, fixed
        auto index = a.allocate_with_capacity(K::E2, ints({0, 1, 2, 3}), d);
        v = ElementsVector{4, *index, K::E2, 1};
    }
    // The cache belongs to the E2 class and not to one storage, which is why its pairs name the
    // storage as well as the element.
    WriteCache& cache() { return a.values(K::E2).write_cache; }
};

TEST_F(WriteFixture, WritesOnlyExistingWritableElements) {
    // Same storage, but with a length of 3: slot 3 holds a value and is still out of reach through
    // this vector.
    ElementsVector shorter{3, v.index, K::E2, 1};
    EXPECT_FALSE(a.try_set_existing(shorter, 3, int_value(9)));  // k >= length
    EXPECT_FALSE(a.try_set_existing(v, 2, int_value(9)));
    // Neither refusal may note a pair, since a noted pair lets later writes skip the descriptor
    // check.
    EXPECT_TRUE(cache().empty());
    EXPECT_TRUE(a.try_set_existing(v, 3, int_value(9)));
    EXPECT_TRUE(cache().holds(v.index, 3));
    EXPECT_TRUE(a.try_set_existing(v, 1, int_value(8)));  // codes 0..3 are writable
    EXPECT_EQ(read(a, v), (std::vector<int64_t>{0, 8, 2, 9}));
    EXPECT_FALSE(a.try_set_existing(ElementsVector{0, 1, K::Empty, 0}, 0, int_value(1)));
}

TEST_F(WriteFixture, HolesAreNotWritten) {
    // Element 0 has no descriptor that would refuse the write, so the refusal has to come from the
    // slot being empty.
    a.get(v)[0] = Value::empty();
    EXPECT_FALSE(a.try_set_existing(v, 0, int_value(5)));
    EXPECT_TRUE(a.get(v)[0].is_empty());
}

TEST_F(WriteFixture, TheCachedPairSkipsTheDescriptorLookup) {
    EXPECT_TRUE(a.try_set_existing(v, 3, int_value(9)));
    // Make element 3 read-only behind the cache's back: a cached pair is
    // trusted, which is why every descriptor writer empties the cache.
    a.values(K::E2).descriptors.at(v.index).insert(3, read_only());
    EXPECT_TRUE(a.try_set_existing(v, 3, int_value(10)));
    (void)a.get_descriptors(v);
    // get_descriptors was called just for its side effect: it empties the cache even if the caller
    // changes nothing. The next write then consults the map, finds code 4 and is refused.
    EXPECT_TRUE(cache().empty());
    EXPECT_FALSE(a.try_set_existing(v, 3, int_value(11)));
}

TEST_F(WriteFixture, WritesTakingTurnsKeepTheirPairsAndAnAttributeChangeDropsThemAll) {
    // Elements 0, 1 and 3 are writable; writes alternate between them.
    for (int round = 0; round < 3; ++round)
        for (uint32_t k : {0u, 1u, 3u}) EXPECT_TRUE(a.try_set_existing(v, k, int_value(round)));
    // All three pairs are held at once, so noting one writable element does not push out the
    // others here.
    EXPECT_TRUE(cache().holds(v.index, 0) && cache().holds(v.index, 1) &&
                cache().holds(v.index, 3));
    // Opening the attributes for a change empties every pair, so element 0
    // made read-only afterwards refuses the next write.
    StorageAccess access = a.get_descriptors(v);
    ASSERT_TRUE(access.entry.occupied());
    access.entry.map->insert(0, read_only());
    EXPECT_TRUE(cache().empty());
    EXPECT_FALSE(a.try_set_existing(v, 0, int_value(7)));
    EXPECT_TRUE(a.try_set_existing(v, 3, int_value(7)));
    // The last round wrote 2 to elements 0, 1 and 3, while element 2 was never written and has
    // held 2 from the start. Then element 0 refused the 7 and element 3 took it.
    EXPECT_EQ(read(a, v), (std::vector<int64_t>{2, 2, 2, 7}));
}

TEST_F(WriteFixture, AStorageThatSharesTheMapIsJudgedByIt) {
    ElementArray& e2 = a.values(K::E2);
    auto other = a.allocate_with_capacity(K::E2, ints({5, 6}), std::nullopt);
    ElementsVector w{2, *other, K::E2, 1};
    ElementDescriptors shared;
    shared.insert(0, read_only());
    e2.shared_descriptors = shared;
    // The storage was made without descriptors, so its bits are set by hand. The has bit makes a
    // write look for descriptors, and the shared bit sends it to the class's shared_descriptors in
    // place of a map of the storage's own.
    auto [word, mask] = e2.mark_has_descriptors(*other);
    word->has |= mask;
    word->shared |= mask;
    EXPECT_FALSE(a.try_set_existing(w, 0, int_value(1)));
    EXPECT_TRUE(a.try_set_existing(w, 1, int_value(1)));
    // Opening it for writing gives it a private copy.
    StorageAccess access = a.get_descriptors(w);
    ASSERT_TRUE(access.entry.occupied());
    EXPECT_FALSE(e2.shared_descriptors_bit(*other));
    // The entry is removed from the private copy, so the shared map must still have slot 0. The
    // storage's shared bit is already clear, which is why the write below is judged by the copy
    // and succeeds.
    access.entry.map->remove(0);
    EXPECT_NE(e2.shared_descriptors->get(0), nullptr);
    EXPECT_TRUE(a.try_set_existing(w, 0, int_value(1)));
}

TEST(ElementArrays, DescriptorEntryIsVacantWithoutAMap) {
    ElementArrays a;
    ElementDescriptors d;
    d.insert(0, read_only());
    auto index = a.allocate_with_capacity(K::E1, ints({1, 2}), d);
    ElementsVector v{2, *index, K::E1, 0};
    a.values(K::E1).write_cache.note(*index, 1);
    StorageAccess access = a.get_descriptors(v);
    ASSERT_TRUE(access.entry.occupied());
    EXPECT_TRUE(a.values(K::E1).write_cache.empty());
    // This drops the storage's map but leaves its bitmap bit, so a set bit means that a map may
    // exist and not that one does. Readers must cope with the bit being set and no map found.
    access.entry.remove();
    EXPECT_TRUE(a.values(K::E1).has_descriptors_bit(*index));  // bit left set
    a.values(K::E1).write_cache.note(*index, 1);
    StorageAccess again = a.get_descriptors(v);
    EXPECT_FALSE(again.entry.occupied());
    // The cache is emptied even though the entry is vacant, because the caller may attach a map
    // through it, as happens below, and a pair noted earlier would then be out of date.
    EXPECT_TRUE(a.values(K::E1).write_cache.empty());
    EXPECT_FALSE(a.slot_descriptor(v, 0));
    again.entry.attach(d);
    EXPECT_EQ(a.slot_descriptor(v, 0)->code, 4);
}

TEST(ElementArrays, SharingWithoutASharedMapStops) {
    ElementArrays a;
    auto index = a.allocate_with_capacity(K::E1, ints({1}), std::nullopt);
    auto [word, mask] = a.values(K::E1).mark_has_descriptors(*index);
    // The bits claim a shared map, but shared_descriptors was never set. Opening the descriptors
    // stops there and does not take the storage for one without attributes.
    word->has |= mask;
    word->shared |= mask;
    EXPECT_DEATH((void)a.get_descriptors(ElementsVector{1, *index, K::E1, 0}),
                 "a storage shares the descriptors that are kept");
}

// --- key lists ---------------------------------------------------------------

TEST(KeyLists, VacantMarkerNeedsBothParts) {
    ElementArrays a;
    auto index = a.push_keys(K::E1, std::vector<PropertyKey>{key("a")});
    ASSERT_TRUE(index);
    // key_slots answers all slots of the storage, here E1's two, while get_keys answers as many as
    // it is asked for.
    std::span<PropertyKey> slots = a.key_slots(K::E1, *index);
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0], key("a"));
    EXPECT_TRUE(is_vacant_key(slots[1]));
    // The marker is tag 0x86 together with index 0xFFFFFFFF. Each of these near misses changes one
    // part: the first has the right tag and an index one lower, the second the right index and
    // another tag.
    EXPECT_FALSE(is_vacant_key(PropertyKey{Value::heap(Tag(0x86), 0xFFFFFFFEu)}));
    EXPECT_FALSE(is_vacant_key(PropertyKey{Value::heap(Tag(0x85), 0xFFFFFFFFu)}));
    EXPECT_DEATH((void)a.push_keys(K::E1, std::vector<PropertyKey>(3, key("a"))),
                 "source.len\\(\\) <= N");
}

TEST(KeyLists, PrefixCopyInline) {
    ElementArrays a;
    (void)a.push_keys(K::E1, std::vector<PropertyKey>{key("a"), key("b")});
    // The source is named by its position from 0, and so is the answer, while get_keys and
    // key_slots count from 1. With one list present the copy's position is 1, and it is read as
    // list *p + 1 = 2. Mixing the two countings reads the neighbouring list.
    auto p = a.copy_key_prefix(K::E1, 0, 1);
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, 1u);  // the old number of lists
    std::span<const PropertyKey> copy = a.get_keys(K::E1, *p + 1, 2);
    EXPECT_EQ(copy[0], key("a"));
    EXPECT_TRUE(is_vacant_key(copy[1]));
    // Copying no keys still makes a new list, with all its slots vacant.
    auto none = a.copy_key_prefix(K::E1, 0, 0);
    EXPECT_TRUE(is_vacant_key(a.get_keys(K::E1, *none + 1, 2)[0]));
    EXPECT_EQ(a.get_keys(K::E1, 1, 2).size(), 2u);
    EXPECT_DEATH((void)a.get_keys(K::E1, 1, 3), "out of range for slice");
    EXPECT_DEATH((void)a.get_keys(K::E1, 0, 1), "Invalid PropertyKeyIndex: No item at index");
    EXPECT_DEATH((void)a.copy_key_prefix(K::E1, 0, 3), "assertion failed: len <= N");
    EXPECT_DEATH((void)a.copy_key_prefix(K::E1, 7, 1), "Invalid storage index");
}

TEST(KeyLists, PrefixCopyBoxedKeepsTheSourceLength) {
    ElementArrays a;
    std::vector<PropertyKey> five{key("a"), key("b"), key("c"), key("d"), key("e")};
    (void)a.push_keys(K::E24, five);
    struct Case {
        uint32_t len;
        // kept is the smaller of len and the source's five keys. The copy's box has five slots in
        // all cases: for len 2 the last three are vacant, and for len 7 it does not grow to seven.
        uint32_t kept;
    } cases[] = {{2, 2}, {7, 5}, {0, 0}};
    for (const Case& c : cases) {
        auto p = a.copy_key_prefix(K::E24, 0, c.len);
        ASSERT_TRUE(p);
        std::span<PropertyKey> slots = a.key_slots(K::E24, *p + 1);
        ASSERT_EQ(slots.size(), 5u) << c.len;
        for (uint32_t i = 0; i < 5; ++i)
            if (i < c.kept)
                EXPECT_EQ(slots[i], five[i]);
            else
                EXPECT_TRUE(is_vacant_key(slots[i]));
    }
    // Position 0 here and list 1 in the next line are the same storage. Its box goes from five
    // slots to eight, with vacant keys in the new ones.
    ASSERT_TRUE(a.ensure_key_storage(K::E24, 0, 8));
    EXPECT_EQ(a.key_slots(K::E24, 1).size(), 8u);
    EXPECT_TRUE(is_vacant_key(a.key_slots(K::E24, 1)[7]));
    EXPECT_DEATH((void)a.ensure_key_storage(K::E24, 40, 8), "Invalid storage index");
}

TEST(KeyLists, AllocateWithCapacityPicksTheCopyBySize) {
    ElementArrays a;
    std::vector<PropertyKey> three{key("a"), key("b"), key("c")};
    auto src = a.push_keys(K::E2, three);
    struct Case {
        uint32_t new_len, count;
        K cls;
    } cases[] = {{4, 3, K::E2}, {5, 3, K::E3}, {2, 2, K::E1}, {3, 0, K::E2}};
    // new_len alone picks the class and count says how many keys to copy. Length 5 with three keys
    // gives E3 with five vacant slots, and length 2 goes down from E2 to E1.
    for (const Case& c : cases) {
        auto r = a.allocate_keys_with_capacity(c.new_len, K::E2, *src, c.count);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->cls, c.cls);
        std::span<PropertyKey> slots = a.key_slots(r->cls, r->index);
        EXPECT_EQ(slots.size(), capacity(c.cls));
        for (uint32_t i = 0; i < slots.size(); ++i)
            if (i < c.count)
                EXPECT_EQ(slots[i], three[i]);
            else
                EXPECT_TRUE(is_vacant_key(slots[i]));
    }
    // An empty class has no keys to give, so the count of 1 copies nothing and the new list is
    // vacant.
    auto from_empty = a.copy_keys_into_class(K::E1, K::Empty, 1, 1);
    EXPECT_TRUE(is_vacant_key(a.key_slots(K::E1, *from_empty)[0]));
    // Going from E2 down to E1 stops here even for a single key, although
    // allocate_keys_with_capacity managed the same step above for length 2.
    EXPECT_DEATH((void)a.copy_keys_into_class(K::E1, K::E2, *src, 1), "entered unreachable code");
}

// --- removal of one entry ----------------------------------------------------

std::vector<PropertyKey> named_keys(uint32_t n) {
    std::vector<PropertyKey> out;
    // Each key is its own position as an integer, so a key that lands in the wrong slot can be
    // told from its value.
    for (uint32_t i = 0; i < n; ++i) out.push_back(PropertyKey{Value::integer(i)});
    return out;
}

TEST(KeyLists, CopyWithoutOneKey) {
    // The target class fits len - 1 keys: 17 keys less one are 16 and drop from E6 to E4, while 6
    // less one are 5 and stay in E3. The removed position r is taken at the start, in the middle
    // and at the end, where one of the two copied runs is empty.
    struct Case {
        uint32_t len, r;
        K from, to;
    } cases[] = {{2, 0, K::E1, K::E1},  {2, 1, K::E1, K::E1},   {3, 1, K::E2, K::E1},
                 {17, 0, K::E6, K::E4}, {17, 16, K::E6, K::E4}, {17, 5, K::E6, K::E4},
                 {65, 3, K::E8, K::E6}, {6, 2, K::E3, K::E3}};
    for (const Case& c : cases) {
        ElementArrays a;
        std::vector<PropertyKey> keys = named_keys(c.len);
        auto src = a.push_keys(c.from, keys);
        auto r = a.copy_keys_without(c.from, *src, c.len, c.r);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->cls, c.to) << c.len;
        std::vector<PropertyKey> expected = keys;
        expected.erase(expected.begin() + c.r);
        std::span<PropertyKey> slots = a.key_slots(r->cls, r->index);
        ASSERT_EQ(slots.size(), capacity(c.to));
        for (uint32_t i = 0; i < slots.size(); ++i)
            if (i < expected.size())
                EXPECT_EQ(slots[i], expected[i]) << c.len << " " << c.r << " " << i;
            else
                EXPECT_TRUE(is_vacant_key(slots[i]));
        // The source is untouched.
        std::span<const PropertyKey> source = a.get_keys(c.from, *src, c.len);
        EXPECT_TRUE(std::equal(source.begin(), source.end(), keys.begin()));
    }
    ElementArrays a;
    auto one = a.push_keys(K::E1, named_keys(1));
    auto r = a.copy_keys_without(K::E1, *one, 1, 0);
    // Removing the only key leaves nothing to store, so the result is the empty class with number
    // 1, and no list is made for it.
    EXPECT_EQ(r->cls, K::Empty);
    EXPECT_EQ(r->index, 1u);
}

TEST(ElementArrays, MoveValuesWithoutRenumbersDescriptors) {
    ElementArrays a;
    ElementDescriptor d1{4, Value::empty(), Value::empty()};
    ElementDescriptor d3{2, Value::empty(), Value::empty()};
    ElementDescriptors map;
    map.insert(1, d1);
    map.insert(3, d3);
    auto src = a.allocate_with_capacity(K::E3, ints({0, 1, 2, 3, 4}), map);
    // The arguments are the source class and number, the target class, the source length and the
    // slot to leave out. Values past slot 1 move down by one and their descriptors with them, so
    // the one on slot 3 is found on slot 2, while slot 1's own is dropped.
    auto moved = a.move_values_without(K::E3, *src, K::E2, 5, 1);
    ASSERT_TRUE(moved);
    ElementsVector v{4, *moved, K::E2, 0};
    EXPECT_EQ(read(a, v), (std::vector<int64_t>{0, 2, 3, 4}));
    EXPECT_FALSE(a.slot_descriptor(v, 1));
    EXPECT_EQ(a.slot_descriptor(v, 2)->code, 2);
    EXPECT_EQ(a.values(K::E2).descriptors.at(*moved).size(), 1u);
    // Despite the name the source keeps its values; they are copied into the new storage.
    EXPECT_EQ(read(a, ElementsVector{5, *src, K::E3, 0}), (std::vector<int64_t>{0, 1, 2, 3, 4}));

    // Only slot r had a descriptor: the new item keeps an empty map.
    ElementDescriptors only;
    only.insert(0, d1);
    auto src2 = a.allocate_with_capacity(K::E2, ints({0, 1, 2}), only);
    auto moved2 = a.move_values_without(K::E2, *src2, K::E1, 3, 0);
    ASSERT_TRUE(moved2);
    EXPECT_EQ(read(a, ElementsVector{2, *moved2, K::E1, 0}), (std::vector<int64_t>{1, 2}));
    EXPECT_TRUE(a.values(K::E1).descriptors.at(*moved2).empty());
    EXPECT_TRUE(a.values(K::E1).has_descriptors_bit(*moved2));

    EXPECT_EQ(*a.move_values_without(K::E1, *moved2, K::Empty, 1, 0), 1u);
    // The target class must differ from the source's, and the next check requires the removed slot
    // to lie below the source length: slot 3 of 3 is refused.
    EXPECT_DEATH((void)a.move_values_without(K::E2, *src2, K::E2, 3, 0),
                 "Should not request realloc with same capacity");
    EXPECT_DEATH((void)a.move_values_without(K::E2, *src2, K::E1, 3, 3),
                 "removal_index < source_length");
}

TEST(ElementArrays, MoveValuesFromASharedMapGivesAPrivateCopy) {
    ElementArrays a;
    ElementArray& e2 = a.values(K::E2);
    ElementDescriptors shared;
    shared.insert(2, read_only());
    e2.shared_descriptors = shared;
    auto src = a.allocate_with_capacity(K::E2, ints({0, 1, 2}), std::nullopt);
    auto [word, mask] = e2.mark_has_descriptors(*src);
    word->has |= mask;
    word->shared |= mask;
    // Slot 2 of the shared map must arrive as slot 1, since slot 0 is left out. The renumbering is
    // done on a copy that belongs to the new storage; the shared map keeps its entry on slot 2 for
    // others that use it.
    auto moved = a.move_values_without(K::E2, *src, K::E1, 3, 0);
    ElementsVector v{2, *moved, K::E1, 0};
    EXPECT_EQ(a.slot_descriptor(v, 1)->code, 4);
    EXPECT_FALSE(a.values(K::E1).shared_descriptors_bit(*moved));
    EXPECT_NE(e2.shared_descriptors->get(2), nullptr);
}

TEST(ElementArrays, CloneItemCopiesTheWholeItem) {
    ElementArrays a;
    auto src = a.allocate_with_capacity(K::E2, ints({1, 2, 3}), std::nullopt);
    // The last field is extensible. It is 0 in the source and 1 in the clone, so a clone is
    // extensible whatever it was made from.
    ValuesReference copy = *a.clone_item(ValuesReference{3, *src, K::E2, 0});
    EXPECT_NE(copy.index, *src);
    EXPECT_EQ(copy.extensible, 1);
    a.get(ElementsVector{3, *src, K::E2, 0})[0] = int_value(9);
    // The source was changed after the cloning, so the 1 in the first slot shows that the slots
    // are separate. Length 4 also covers the hole, because the whole item is copied and not just
    // the three elements.
    EXPECT_EQ(read(a, ElementsVector{4, copy.index, K::E2, 0}),
              (std::vector<int64_t>{1, 2, 3, -1}));
    auto boxed = a.allocate_with_capacity(K::E24, ints({4, 5}), std::nullopt);
    ValuesReference bcopy = *a.clone_item(ValuesReference{2, *boxed, K::E24, 1});
    EXPECT_EQ(read(a, ElementsVector{2, bcopy.index, K::E24, 0}), (std::vector<int64_t>{4, 5}));
    EXPECT_EQ(a.clone_item(ValuesReference{0, 1, K::Empty, 0})->index, 1u);
}

}  // namespace

namespace {

TEST(KeyLists, LongListsAreSearchedThroughAPositionIndex) {
    ElementArrays a;
    std::vector<PropertyKey> keys = named_keys(40);
    auto list = a.push_keys(K::E6, keys);
    std::span<const PropertyKey> all = a.get_keys(K::E6, *list, 40);
    // The caller passes the list's name and also a view of its keys, and the view's length bounds
    // the answer. The index may know key 37, but a view of 35 keys must not be told about it.
    EXPECT_EQ(a.find_key(K::E6, *list, all, keys[37]), 37u);
    // A shorter shape on the same list does not see the later keys.
    EXPECT_EQ(a.find_key(K::E6, *list, all.first(35), keys[37]), std::nullopt);
    EXPECT_EQ(a.find_key(K::E6, *list, all.first(35), keys[34]), 34u);
    EXPECT_EQ(a.find_key(K::E6, *list, all, PropertyKey{Value::integer(99)}), std::nullopt);
    // Keys moved in place are found again once the index is forgotten.
    std::span<PropertyKey> slots = a.key_slots(K::E6, *list);
    // The swap writes straight into the slots, of which a position index learns nothing. Without
    // the forget_key_index call after it, a lookup could still use the positions from before the
    // swap.
    std::swap(slots[0], slots[39]);
    a.forget_key_index(K::E6, *list);
    EXPECT_EQ(a.find_key(K::E6, *list, all, keys[39]), 0u);
    // Short lists are scanned.
    EXPECT_EQ(a.find_key(K::E6, *list, all.first(3), keys[1]), 1u);
}

// A short list is scanned by key equality: heap kinds by tag and index
// (whatever bytes 1..3 hold), inline kinds by tag and all seven payload bytes.
TEST(KeyLists, ShortListsFindEqualKeysOnly) {
    // Builds the 64-bit word directly: the tag in byte 0, middle in bytes 1 to 3 and the index in
    // the upper four bytes. This allows middle bytes to be set that must not count when heap keys
    // are compared.
    auto heap_key = [](uint8_t tag, uint32_t index, uint32_t middle = 0) {
        return PropertyKey{Value::from_word(uint64_t(tag) | uint64_t(middle & 0xFFFFFF) << 8 |
                                            uint64_t(index) << 32)};
    };
    const uint8_t string_tag = uint8_t(Tag::String), symbol_tag = uint8_t(Tag::Symbol);
    const uint8_t private_tag = 0x86;
    const std::vector<PropertyKey> list = {
        key("a"),
        heap_key(string_tag, 7),
        PropertyKey{Value::integer(int64_t(1) << 40)},
        heap_key(symbol_tag, 9),
        heap_key(private_tag, 11),
        key("b"),
    };
    struct Case {
        const char* what;
        PropertyKey probe;
        std::optional<uint32_t> slot;
    };
    // The integer probes must fail on a difference in a low or a high payload byte: 2^40 + 1 and
    // 2^40 + 2^50 both miss the stored 2^40. An integer word with 7 in its upper half has the same
    // index bits as the stored string and is told apart by its tag.
    const Case cases[] = {
        {"first", key("a"), 0u},
        {"last", key("b"), 5u},
        {"heap string", heap_key(string_tag, 7), 1u},
        {"heap string, middle bytes set", heap_key(string_tag, 7, 0xABCDEF), 1u},
        {"symbol, middle bytes set", heap_key(symbol_tag, 9, 0x010203), 3u},
        {"private name, middle bytes set", heap_key(private_tag, 11, 0xFFFFFF), 4u},
        {"symbol of a string's index", heap_key(symbol_tag, 7), std::nullopt},
        {"string of a symbol's index", heap_key(string_tag, 9), std::nullopt},
        {"integer whose high bytes are a string's index",
         PropertyKey{Value::from_word(uint64_t(uint8_t(Tag::Integer)) | uint64_t(7) << 32)},
         std::nullopt},
        {"integer", PropertyKey{Value::integer(int64_t(1) << 40)}, 2u},
        {"integer one apart", PropertyKey{Value::integer((int64_t(1) << 40) + 1)}, std::nullopt},
        {"integer, high payload byte differs",
         PropertyKey{Value::integer((int64_t(1) << 40) | (int64_t(1) << 50))}, std::nullopt},
        {"small string of one more byte", key("ab"), std::nullopt},
    };
    ElementArrays a;
    auto stored = a.push_keys(K::E6, list);
    ASSERT_TRUE(stored);
    std::span<const PropertyKey> keys = a.get_keys(K::E6, *stored, uint32_t(list.size()));
    for (const Case& c : cases) {
        EXPECT_EQ(a.find_key(K::E6, *stored, keys, c.probe), c.slot) << c.what;
        // An empty view finds nothing, even for keys that the stored list holds, because the
        // search is bounded by the view and not by the storage.
        EXPECT_EQ(a.find_key(K::E6, *stored, keys.first(0), c.probe), std::nullopt) << c.what;
    }
}

}  // namespace
