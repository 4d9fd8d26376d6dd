/*
 * Exercises a growable stack of values, first as a plain container and then as a call stack whose
 * visible part starts at a frame base. The container tests push, resize, insert, erase, copy and
 * move, with the buffer both roomy and full, since growth replaces the buffer. The frame tests
 * enter a frame at its first argument, work through the view that starts there, and leave it with
 * the base and cut saved before entry. Results are compared as raw value words through two small
 * helpers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "korva/korva_vm/value/value_stack.h"

namespace {

using namespace korva;

Value n(int64_t i) {
    return Value::integer(i);
}

// Iteration starts at the current frame base, so inside a frame this lists the frame's values and
// not the caller's.
std::vector<uint64_t> contents(const ValueStack& stack) {
    std::vector<uint64_t> out;
    for (const Value& v : stack) out.push_back(uint64_t(v.word));
    return out;
}

std::vector<uint64_t> expected_of(std::initializer_list<int64_t> values) {
    std::vector<uint64_t> out;
    for (int64_t i : values) out.push_back(uint64_t(n(i).word));
    return out;
}

TEST(ValueStack, KeepsItsValuesInOrderAcrossGrowth) {
    ValueStack stack;
    std::vector<uint64_t> expected;
    for (int64_t i = 0; i < 1000; ++i) {
        stack.push_back(n(i));
        expected.push_back(uint64_t(n(i).word));
        // Checked after each push, so a growth step that left the capacity behind the size would
        // stop the test at once.
        ASSERT_GE(stack.capacity(), stack.size());
    }
    EXPECT_EQ(contents(stack), expected);
    EXPECT_TRUE(stack.back().bits_equal(n(999)));
    for (int i = 0; i < 10; ++i) stack.pop_back();
    // Ten pops from 1000 values leave 0..989, so the new top is 989.
    EXPECT_EQ(stack.size(), 990u);
    EXPECT_TRUE(stack.back().bits_equal(n(989)));
}

// A value of the buffer pushed while the buffer is full is read before
// the growth frees the old buffer.
TEST(ValueStack, PushesOneOfItsOwnValuesWhenFull) {
    ValueStack stack;
    stack.push_back(n(7));
    while (stack.size() < stack.capacity()) stack.push_back(n(1));
    const size_t full = stack.size();
    // The argument refers to a slot of the full buffer, and this push has to replace that buffer.
    stack.push_back(stack[0]);
    ASSERT_EQ(stack.size(), full + 1);
    EXPECT_TRUE(stack.back().bits_equal(n(7)));
}

// Room made for two values holds them whether none, one or more places
// were left, and the values pushed into it may be the buffer's own, the
// second even the one the first push made.
TEST(ValueStack, PushesIntoTheRoomMadeWhateverWasLeft) {
    // With 0 or 1 places left make_room(2) has to grow the buffer; with 2 or 5 the room is already
    // there.
    for (size_t room : {size_t(0), size_t(1), size_t(2), size_t(5)}) {
        ValueStack stack;
        stack.push_back(n(7));
        stack.push_back(n(8));
        while (stack.capacity() - stack.size() != room) stack.push_back(n(1));
        const size_t before = stack.size();
        stack.make_room(2);
        ASSERT_GE(stack.capacity() - stack.size(), 2u) << room;
        stack.push_in_room(stack[1]);
        // Index `before` is the slot the previous push just filled with the 8 from index 1, so
        // both new slots end up holding 8.
        stack.push_in_room(stack[before]);
        ASSERT_EQ(stack.size(), before + 2) << room;
        EXPECT_TRUE(stack[0].bits_equal(n(7))) << room;
        EXPECT_TRUE(stack[before - 1].bits_equal(n(1))) << room;
        EXPECT_TRUE(stack[before].bits_equal(n(8))) << room;
        EXPECT_TRUE(stack[before + 1].bits_equal(n(8))) << room;
    }
}

TEST(ValueStack, ResizeFillsWithEmptyValuesAndCuts) {
    ValueStack stack{n(1), n(2)};
    stack.resize(40);
    ASSERT_EQ(stack.size(), 40u);
    EXPECT_TRUE(stack[1].bits_equal(n(2)));
    for (size_t i = 2; i < 40; ++i) EXPECT_TRUE(stack[i].bits_equal(Value::empty())) << i;
    // Cutting keeps the values at the bottom: of the 40 only the first, 1, remains.
    stack.resize(1);
    EXPECT_EQ(contents(stack), expected_of({1}));
    // With a fill value given, the two new places hold undefined instead of the empty value.
    stack.resize(3, Value::undefined());
    EXPECT_TRUE(stack[2].bits_equal(Value::undefined()));
    stack.clear();
    EXPECT_TRUE(stack.empty());
}

TEST(ValueStack, ErasesAndInsertsInThePlaceGiven) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*edit)(ValueStack&);
        std::initializer_list<int64_t> expected;
    };
    const Case cases[] = {
        {"erase the middle",
         [](ValueStack& s) { s.erase(s.begin() + 1, s.begin() + 3); },
         {0, 3, 4}},
        {"erase the tail", [](ValueStack& s) { s.erase(s.begin() + 2, s.end()); }, {0, 1}},
        {"erase one", [](ValueStack& s) { s.erase(s.begin()); }, {1, 2, 3, 4}},
        {"insert one below the top",
         [](ValueStack& s) { s.insert(s.end() - 1, n(9)); },
         {0, 1, 2, 3, 9, 4}},
        {"insert a block at the bottom",
         [](ValueStack& s) {
             const Value block[] = {n(8), n(9)};
             s.insert(s.begin(), block, block + 2);
         },
         {8, 9, 0, 1, 2, 3, 4}},
        {"insert its own values",
         [](ValueStack& s) { s.insert(s.begin() + 1, s.begin() + 3, s.end()); },
         {0, 3, 4, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        // Once with room to spare, once full, so that the edit must grow.
        for (bool full : {false, true}) {
            ValueStack stack;
            stack.reserve(64);
            for (int64_t i = 0; i < 5; ++i) stack.push_back(n(i));
            // A copy has no room beyond its values.
            if (full) stack = ValueStack(stack);
            // Confirms the setup before the edit: five values in room for at least 64, or five in
            // a buffer of exactly five.
            ASSERT_EQ(stack.size() == stack.capacity(), full) << c.name;
            c.edit(stack);
            EXPECT_EQ(contents(stack), expected_of(c.expected))
                << c.name << (full ? " (full)" : "");
        }
    }
}

TEST(ValueStack, CopiesAreDeepAndMovesEmptyTheSource) {
    ValueStack a{n(1), n(2), n(3)};
    ValueStack b = a;
    // Writing through the copy must leave the source at 1, 2, 3, which fails if the two share a
    // buffer.
    b[0] = n(5);
    EXPECT_EQ(contents(a), expected_of({1, 2, 3}));
    EXPECT_EQ(contents(b), expected_of({5, 2, 3}));
    ValueStack c = std::move(a);
    EXPECT_TRUE(a.empty());
    // The moved-from stack gives up its buffer too, not just its values.
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(contents(c), expected_of({1, 2, 3}));
    swap(b, c);
    EXPECT_EQ(contents(b), expected_of({1, 2, 3}));
}

// A caller with values 0..4, then the callee below its arguments: a frame
// of `count` values from the first argument.
TEST(ValueStack, AFrameBeginsAtItsArgumentsAndLeavesTheCallersValues) {
    struct Case {
        const char* name;
        size_t arguments;
        size_t count;
        std::initializer_list<int64_t> frame;  // -1: undefined
    };
    const Case cases[] = {
        {"as many arguments as values", 2, 2, {10, 11}},
        {"fewer arguments", 1, 3, {10, -1, -1}},
        {"more arguments", 3, 1, {10}},
        {"no arguments", 0, 2, {-1, -1}},
    };
    for (const Case& c : cases) {
        ValueStack stack{n(0), n(1), n(2), n(3), n(4)};
        stack.push_back(n(99));  // the callee
        for (size_t i = 0; i < c.arguments; ++i) stack.push_back(n(10 + int64_t(i)));
        // Places for the whole frame are reserved before entry, because missing arguments are
        // filled in above those already pushed.
        stack.reserve(stack.size() + c.count);
        const size_t first = stack.size() - c.arguments;
        // The base has to be read before enter_frame moves it, since leave_frame needs the
        // caller's base to restore the view.
        const size_t base = stack.base_offset();
        // The cut is an offset from the bottom of the whole buffer and names the callee's slot.
        // With one argument the size is 7, first is 6 and cut is 5, so leaving drops the callee
        // and the frame together and keeps 0..4.
        const size_t cut = base + first - 1;
        stack.enter_frame(first, c.count);
        // The frame has exactly `count` values: surplus arguments are cut off and missing ones
        // become undefined.
        ASSERT_EQ(stack.size(), c.count) << c.name;
        std::vector<uint64_t> expected;
        for (int64_t i : c.frame) expected.push_back(i < 0 ? Value::undefined().word : n(i).word);
        EXPECT_EQ(contents(stack), expected) << c.name;
        // The frame's pushes grow the buffer; the caller's values move along.
        for (int64_t i = 0; i < 500; ++i) stack.push_back(n(i));
        // The whole buffer still counts the caller's five values and the callee: with two frame
        // values that is 6 + 2 + 500 = 508.
        EXPECT_EQ(stack.whole().size(), first + c.count + 500) << c.name;
        stack.leave_frame(base, cut);
        EXPECT_EQ(contents(stack), expected_of({0, 1, 2, 3, 4})) << c.name;
        stack.reset();
        EXPECT_TRUE(stack.whole().empty());
    }
}

// A frame's view: indexes, size, capacity and edits start at its base.
TEST(ValueStack, AFramesViewStartsAtItsBase) {
    ValueStack stack{n(0), n(1), n(2), n(3)};
    stack.reserve(16);
    const size_t room = stack.capacity();
    stack.enter_frame(2, 2);
    EXPECT_TRUE(stack[0].bits_equal(n(2)));
    // The two values below the base take up places that the frame cannot use, so its capacity is
    // smaller by two.
    EXPECT_EQ(stack.capacity(), room - 2);
    // The edits run {2, 3}, then {3}, then {7, 3}, and the resize appends 8.
    stack.erase(stack.begin(), stack.begin() + 1);
    stack.insert(stack.begin(), n(7));
    stack.resize(3, n(8));
    EXPECT_EQ(contents(stack), expected_of({7, 3, 8}));
    stack.clear();
    // Clearing stops at the frame base, so the caller's 0 and 1 stay in the buffer.
    EXPECT_EQ(stack.whole().size(), 2u);
    // A copy keeps the frame base.
    stack.push_back(n(5));
    const ValueStack copy = stack;
    EXPECT_EQ(copy.base_offset(), 2u);
    EXPECT_EQ(contents(copy), expected_of({5}));
}

}  // namespace
