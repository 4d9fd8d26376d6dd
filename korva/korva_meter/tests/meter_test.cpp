/*
 * Drives the metered allocator directly and checks its arithmetic, its block headers, its counters
 * and the life of slots and per-thread cells. Tests pick a slot with a scoped guard and compare
 * counters as differences, because the counters belong to the whole process and keep what earlier
 * work left. Heap failures and request sizes are produced or seen through the platform's heap
 * refusal hook, which a test clears once it is done. The last part runs code during thread exit,
 * after the thread's cell has been freed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>

#include "korva/korva_meter/meter.h"
#include "platform/system/seams.h"
#include "platform/system/thread.h"
#include "platform/system/tls.h"

namespace {

using korva_meter::MeteredAllocator;
using korva_meter::MeterSlot;
namespace detail = korva_meter::detail;

// Reads the header straight from memory, so a test sees what the block itself carries and not what
// the thread's cell says. The pointer must come from the allocator.
uint32_t slot_word(const void* p) {
    uint32_t slot;
    std::memcpy(&slot, static_cast<const unsigned char*>(p) - 16, sizeof slot);
    return slot;
}

// Makes `slot` current for the scope and restores the old one afterwards.
class CurrentSlot {
  public:
    // The initializer runs before the body, so the old slot is saved before it is replaced.
    explicit CurrentSlot(uint32_t slot) : old_(MeterSlot::current_cell()->value) {
        MeterSlot::set_current(MeterSlot{slot});
    }
    // Acts on the calling thread's cell, so the guard must end on the thread that made it. Nested
    // guards unwind in reverse order.
    ~CurrentSlot() { MeterSlot::set_current(MeterSlot{old_}); }

  private:
    uint32_t old_;
};

TEST(MeteredAllocator, ChargesSizePlusHeaderAndAlignsThePointer) {
    struct Case {
        // The expected charge is size + max(align, 16): 24 at 4 gives 40, 100 at 64 gives 164. A
        // size of 0 still yields a real block and costs its 16 header bytes.
        uint32_t size, align, charge, pointer_align;
    };
    const Case cases[] = {
        {24, 4, 40, 16},     {100, 64, 164, 64},       {0, 1, 16, 16},   {1, 16, 17, 16},
        {10, 128, 138, 128}, {5000, 4096, 9096, 4096}, {33, 32, 65, 32}, {7, 8, 23, 16},
    };
    CurrentSlot current(3);
    for (const Case& c : cases) {
        int32_t before = detail::counter_value(3);
        void* p = MeteredAllocator::alloc(c.size, c.align);
        ASSERT_NE(p, nullptr) << c.size << "@" << c.align;
        std::memset(p, 0xAB, c.size);  // the whole block is usable
        EXPECT_EQ(detail::counter_value(3) - before, static_cast<int32_t>(c.charge))
            << c.size << "@" << c.align;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.pointer_align, 0u);
        EXPECT_EQ(slot_word(p), 3u);
        // The credit is recomputed from the size and alignment passed here, so both must match the
        // allocation or the counter would not return to its start.
        MeteredAllocator::dealloc(p, c.size, c.align);
        EXPECT_EQ(detail::counter_value(3), before) << c.size << "@" << c.align;
    }
}

// The peak follows the highest counter value since the last reset, and a
// reset starts it again from the present value.
TEST(MeteredAllocator, PeakHoldsTheHighestValueSinceItsReset) {
    CurrentSlot current(6);
    const MeterSlot slot{6};
    MeterSlot::reset_peak(slot);
    const uint32_t base = MeterSlot::usage(slot);
    EXPECT_EQ(MeterSlot::peak(slot), base);
    void* a = MeteredAllocator::alloc(1000, 8);
    void* b = MeteredAllocator::alloc(500, 8);
    MeteredAllocator::dealloc(a, 1000, 8);
    void* c = MeteredAllocator::alloc(100, 8);
    // The peak was reached with a and b both live. After a is freed, c lifts the counter to base +
    // 632, below the 1532 already recorded.
    EXPECT_EQ(MeterSlot::peak(slot), base + 1016 + 516);
    MeterSlot::reset_peak(slot);
    // The reset takes the present value, which is b's 516 plus c's 116.
    EXPECT_EQ(MeterSlot::peak(slot), base + 516 + 116);
    MeteredAllocator::dealloc(b, 500, 8);
    MeteredAllocator::dealloc(c, 100, 8);
    // Credits never touch the peak, since counter_add returns before the peak update when the
    // delta is not positive.
    EXPECT_EQ(MeterSlot::peak(slot), base + 516 + 116);
}

// At alignment 16 the size 0x7FFF'FFE0 makes a total of 0x7FFF'FFF0, exactly the limit, and one
// byte more is rejected. The sizes near 2^32 test the 32-bit sum: 0xFFFF'FFF8 + 16 wraps to 8,
// which the total < size check catches.
TEST(MeteredAllocator, RejectsSizesPastTheLargestObjectWithoutCharging) {
    struct Case {
        uint32_t size, align;
        // True when the request passes the range checks and gets as far as the heap. The
        // allocation still answers null, because the hook refuses it there.
        bool served;
    };
    // 2^31 - header is the largest total; the heap refuses the big ones here
    // so that the test stays cheap, which must charge nothing either.
    const Case cases[] = {
        {0x7FFF'FFE0u, 16, true},  {0x7FFF'FFE1u, 16, false}, {0x7FFF'FF80u, 64, true},
        {0x7FFF'FF81u, 64, false}, {0xFFFF'FFF8u, 16, false}, {0xFFFF'FFFFu, 4096, false},
    };
    // Static, so the lambda can use it without a capture.
    static std::atomic<size_t> g_seen{0};
    platform::seams::set_heap_refusal([](size_t size) {
        // Lets smaller requests through.
        if (size < 0x1000'0000u) return false;
        g_seen = size;
        return true;
    });
    CurrentSlot current(4);
    int32_t before = detail::counter_value(4);
    for (const Case& c : cases) {
        // Cleared for each case, so that zero afterwards means the heap was not asked.
        g_seen = 0;
        EXPECT_EQ(MeteredAllocator::alloc(c.size, c.align), nullptr);
        if (c.served) {
            // Room for the header, and for the alignment an 8-aligned heap
            // may leave short of it.
            EXPECT_GE(g_seen.load(), size_t{c.size} + c.align) << c.size;
            // The bound is size + header + (header - 8), the padding needed when the heap
            // guarantees only 8 bytes. At alignment 16 that is size + 24.
            EXPECT_LE(g_seen.load(), size_t{c.size} + 2 * c.align - 8) << c.size;
        } else
            EXPECT_EQ(g_seen.load(), 0u) << c.size << " reached the heap";
    }
    g_seen = 0;
    EXPECT_EQ(MeteredAllocator::alloc_zeroed(0x7FFF'FFE0u), nullptr);
    EXPECT_GE(g_seen.load(), 0x7FFF'FFF0u);
    // 0x7FFF'FFE0 plus the 16-byte header plus at most 8 bytes of padding.
    EXPECT_LE(g_seen.load(), 0x7FFF'FFF8u);
    g_seen = 0;
    EXPECT_EQ(MeteredAllocator::alloc_zeroed(0x7FFF'FFE1u), nullptr);
    EXPECT_EQ(g_seen.load(), 0u);
    platform::seams::set_heap_refusal(nullptr);
    EXPECT_EQ(detail::counter_value(4), before);
}

TEST(MeteredAllocator, ZeroedBlocksAreZeroAndChargedLikeOthers) {
    CurrentSlot current(6);
    int32_t before = detail::counter_value(6);
    auto* p = static_cast<unsigned char*>(MeteredAllocator::alloc_zeroed(300));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    // Checked before anything writes to the block, so the zeros come from the allocator, and the
    // header written by carve has not spilled into the caller's bytes.
    for (int i = 0; i < 300; ++i) ASSERT_EQ(p[i], 0) << i;
    EXPECT_EQ(detail::counter_value(6) - before, 316);
    EXPECT_EQ(slot_word(p), 6u);
    MeteredAllocator::dealloc(p, 300, 16);
    EXPECT_EQ(detail::counter_value(6), before);
}

// The block is born on slot 5 and resized while the thread is on slot 7. Since realloc takes the
// slot from the block's header, slot 7 must not move at all.
TEST(MeteredAllocator, ResizeKeepsTheFirstSlotAndAdjustsItsCounter) {
    void* p;
    int32_t slot5_before = detail::counter_value(5);
    {
        CurrentSlot current(5);
        p = MeteredAllocator::alloc(100, 8);
    }
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i) static_cast<unsigned char*>(p)[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(detail::counter_value(5) - slot5_before, 116);

    CurrentSlot other(7);
    int32_t slot7_before = detail::counter_value(7);
    void* shrunk = MeteredAllocator::realloc(p, 100, 40);
    ASSERT_NE(shrunk, nullptr);
    // The counter moves by new size minus old size, 40 - 100 = -60, and the header's 16 bytes stay
    // charged: 116 - 60 = 56.
    EXPECT_EQ(detail::counter_value(5) - slot5_before, 56);  // 60 less
    EXPECT_EQ(slot_word(shrunk), 5u);
    EXPECT_EQ(MeteredAllocator::block_size(shrunk), 40u);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(static_cast<unsigned char*>(shrunk)[i], i);

    void* grown = MeteredAllocator::realloc(shrunk, 40, 1000);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(detail::counter_value(5) - slot5_before, 1016);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(static_cast<unsigned char*>(grown)[i], i);
    // Writes the new tail up to byte 1000, to show that the grown part is usable.
    std::memset(static_cast<unsigned char*>(grown) + 40, 1, 960);
    // Alignment 16 here matches the 8 used at allocation, because both give a 16-byte header.
    MeteredAllocator::dealloc(grown, 1000, 16);
    EXPECT_EQ(detail::counter_value(5), slot5_before);
    EXPECT_EQ(detail::counter_value(7), slot7_before);
}

// A block asks the heap for its size and its header, and for at most the
// 8 bytes an 8-aligned heap may leave short of the alignment: never for a
// second header's worth (a small block once cost 32 bytes more than its
// size).
TEST(MeteredAllocator, AsksTheHeapForLittleMoreThanTheBlockAndItsHeader) {
    struct Case {
        uint32_t size, align;
    };
    const Case cases[] = {{1, 1}, {24, 8}, {48, 16}, {100, 64}, {5000, 4096}};
    static std::atomic<size_t> g_asked{0};
    // Records the size and refuses nothing, so the hook acts as a probe on real allocations.
    platform::seams::set_heap_refusal([](size_t size) {
        g_asked = size;
        return false;
    });
    for (const Case& c : cases) {
        void* p = MeteredAllocator::alloc(c.size, c.align);
        // Read straight after the allocation, since a later heap request would overwrite it.
        const size_t asked = g_asked.load();
        ASSERT_NE(p, nullptr);
        const size_t header = c.align > 16 ? c.align : 16;
        EXPECT_GE(asked, c.size + header) << c.size << "@" << c.align;
        // For 5000 at 4096 the header is 4096, so the request must lie between 9096 and 13184
        // bytes.
        EXPECT_LE(asked, c.size + header + (header - 8)) << c.size << "@" << c.align;
        MeteredAllocator::dealloc(p, c.size, c.align);
    }
    void* z = MeteredAllocator::alloc_zeroed(48);
    EXPECT_LE(g_asked.load(), 48u + 24u);
    ASSERT_NE(z, nullptr);
    z = MeteredAllocator::realloc(z, 48, 4000);
    // Resizing asks for the new size plus the same 16 + 8 at most; the old size adds nothing.
    EXPECT_LE(g_asked.load(), 4000u + 24u);
    ASSERT_NE(z, nullptr);
    platform::seams::set_heap_refusal(nullptr);
    MeteredAllocator::dealloc(z, 4000, 16);
}

// A block resized through sizes the process heap serves in different ways
// (small blocks, large blocks it maps and remaps, growth and shrinking)
// keeps its bytes, its header and its charge at every step, and stays
// aligned wherever the heap put it.
TEST(MeteredAllocator, ResizingKeepsTheBytesAndTheHeaderAtEverySize) {
    const uint32_t sizes[] = {24,     3000, 70000,   400000, 3000000, 5000000,
                              600000, 100,  2000000, 8,      16};
    CurrentSlot current(9);
    int32_t before = detail::counter_value(9);
    uint32_t size = 5;
    auto* p = static_cast<unsigned char*>(MeteredAllocator::alloc(size, 8));
    ASSERT_NE(p, nullptr);
    // The i / 251 term breaks the 256-byte period of i * 7: byte 0 is 0 and byte 256 is 1. Data
    // moved by a multiple of 256 bytes could otherwise pass unnoticed.
    auto byte = [](uint32_t i) { return static_cast<unsigned char>(i * 7 + i / 251); };
    for (uint32_t i = 0; i < size; ++i) p[i] = byte(i);
    for (uint32_t next : sizes) {
        {
            // Resizes from another slot, so a charge or header word taken from the thread instead
            // of the block would show below.
            CurrentSlot elsewhere(10);
            p = static_cast<unsigned char*>(MeteredAllocator::realloc(p, size, next));
        }
        ASSERT_NE(p, nullptr) << next;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << next;
        EXPECT_EQ(slot_word(p), 9u) << next;
        EXPECT_EQ(MeteredAllocator::block_size(p), next);
        EXPECT_EQ(detail::counter_value(9) - before, int32_t(next + 16)) << next;
        const uint32_t kept = size < next ? size : next;
        for (uint32_t i = 0; i < kept; ++i)
            ASSERT_EQ(p[i], byte(i)) << "size " << next << ", byte " << i;
        // Fills the part that growth added, so that the next step can compare the whole block.
        for (uint32_t i = kept; i < next; ++i) p[i] = byte(i);
        // realloc trusts the old size it is given, both for the charge and for how much to move,
        // so this must follow the block exactly.
        size = next;
    }
    MeteredAllocator::dealloc(p, size, 8);
    EXPECT_EQ(detail::counter_value(9), before);
}

TEST(MeteredAllocator, FailingHeapChargesNothingAndKeepsTheOldBlock) {
    // The window covers 777 bytes plus header and padding, 793 or 801 in total, while the 10-byte
    // block asks for 34 at most and is served.
    platform::seams::set_heap_refusal([](size_t size) { return size >= 777 && size <= 777 + 32; });
    CurrentSlot current(8);
    int32_t before = detail::counter_value(8);
    EXPECT_EQ(MeteredAllocator::alloc(777, 16), nullptr);
    EXPECT_EQ(MeteredAllocator::alloc_zeroed(777), nullptr);
    void* p = MeteredAllocator::alloc(10, 16);
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "0123456789", 10);
    EXPECT_EQ(MeteredAllocator::realloc(p, 10, 777), nullptr);
    // Only the 10-byte block counts, 10 + 16. The refused realloc returned before changing the
    // counter or the header.
    EXPECT_EQ(detail::counter_value(8) - before, 26);
    EXPECT_EQ(std::memcmp(p, "0123456789", 10), 0);
    EXPECT_EQ(slot_word(p), 8u);
    platform::seams::set_heap_refusal(nullptr);
    MeteredAllocator::dealloc(p, 10, 16);
    EXPECT_EQ(detail::counter_value(8), before);
}

// Carries the block to the freeing thread and that thread's observation back, through the single
// void* a thread entry receives.
struct CrossThreadFree {
    void* block;
    uint32_t size, align;
    uint32_t slot_seen_on_thread;
};

// Sets no slot of its own, so the first current_cell call creates the cell with slot 0.
void free_on_thread(void* arg) {
    auto* job = static_cast<CrossThreadFree*>(arg);
    job->slot_seen_on_thread = MeterSlot::current_cell()->value;
    MeteredAllocator::dealloc(job->block, job->size, job->align);
}

TEST(MeteredAllocator, BlockFreedOnAnotherThreadCreditsItsOwnSlot) {
    const uint32_t aligns[] = {8, 16, 64};
    for (uint32_t align : aligns) {
        // The 99 differs from the expected 0, so a thread that never ran would be noticed.
        CrossThreadFree job{nullptr, 200, align, 99};
        int32_t before = detail::counter_value(5);
        {
            CurrentSlot current(5);
            job.block = MeteredAllocator::alloc(job.size, align);
        }
        ASSERT_NE(job.block, nullptr);
        ASSERT_GT(detail::counter_value(5), before);
        int32_t slot0_before = detail::counter_value(0);
        auto t = platform::start_thread("meter-free", 1 << 20, free_on_thread, &job);
        ASSERT_TRUE(t.has_value());
        // The join comes before any result is read, since job and the counters are changed by the
        // other thread.
        ASSERT_EQ(platform::join_thread(*t), 0);
        EXPECT_EQ(job.slot_seen_on_thread, 0u);  // a new thread starts on slot 0
        EXPECT_EQ(detail::counter_value(5), before) << align;
        // Nothing was credited to the freeing thread's slot. Other threads of
        // this process allocate nothing meanwhile, and this one is on slot 0
        // only for the measurement's frame.
        EXPECT_EQ(detail::counter_value(0), slot0_before) << align;
    }
}

TEST(MeteredAllocator, BlockWithAnOutOfRangeSlotWordIsCreditedToSlotZero) {
    CurrentSlot current(9);
    void* p = MeteredAllocator::alloc(50, 16);
    ASSERT_NE(p, nullptr);
    int32_t slot9 = detail::counter_value(9);
    int32_t slot0 = detail::counter_value(0);
    uint32_t bogus = 5000;
    std::memcpy(static_cast<unsigned char*>(p) - 16, &bogus, sizeof bogus);
    MeteredAllocator::dealloc(p, 50, 16);
    // block_slot_index maps 5000 to slot 0, which is credited the whole 50 + 16 and goes below its
    // starting value.
    EXPECT_EQ(detail::counter_value(0) - slot0, -66);
    // slot9 was read after the allocation, so equality means that its 66 bytes are still charged
    // there.
    EXPECT_EQ(detail::counter_value(9), slot9);
    detail::counter_add(0, 66);  // undo the deliberate misattribution
}

TEST(MeterCounters, SaturateAtTheirRangeInsteadOfWrapping) {
    // Slot 1000 is used by no other test.
    const uint32_t slot = 1000;
    // Adding the negated value brings the counter to 0 whatever it held.
    detail::counter_add(slot, -detail::counter_value(slot));
    detail::counter_add(slot, 0x7FFF'FFF0);
    detail::counter_add(slot, 0x7FFF'FFF0);  // would wrap to a negative value
    EXPECT_EQ(detail::counter_value(slot), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(MeterSlot::usage(MeterSlot{slot}), 0x7FFF'FFFFu);
    // A counter already at its maximum stays there on further charges.
    detail::counter_add(slot, 100);
    EXPECT_EQ(detail::counter_value(slot), std::numeric_limits<int32_t>::max());

    detail::counter_add(slot, -detail::counter_value(slot));
    detail::counter_add(slot, -0x7FFF'FFF0);
    detail::counter_add(slot, -0x7FFF'FFF0);
    // Two steps of -0x7FFF'FFF0 sum to below -2^31, so the second one is clamped.
    EXPECT_EQ(detail::counter_value(slot), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(MeterSlot::usage(MeterSlot{slot}), 0u);  // negative reads as 0
    detail::counter_add(slot, -detail::counter_value(slot) - 1);
    detail::counter_add(slot, 1);
    EXPECT_EQ(detail::counter_value(slot), 0);
}

TEST(MeterCounters, UsageClampsNegativeBalancesToZero) {
    const uint32_t slot = 1001;
    int32_t before = detail::counter_value(slot);
    // Leaves the counter at -40 from any starting value.
    detail::counter_add(slot, -before - 40);
    EXPECT_EQ(MeterSlot::usage(MeterSlot{slot}), 0u);
    detail::counter_add(slot, 140);
    // The clamp applies to the reading and not to the stored balance: -40 + 140 is 100, where a
    // stored 0 would have given 140.
    EXPECT_EQ(MeterSlot::usage(MeterSlot{slot}), 100u);
}

TEST(MeterSlotDeath, OutOfRangeSlotsStopTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 1024 is the first number past the range.
    EXPECT_DEATH(MeterSlot::usage(MeterSlot{1024}),
                 "index out of bounds: the len is 1024 but the index is 1024");
    // set_current accepts 2000 unchecked. The stop comes from the allocation, when
    // current_slot_for_charge checks the cell's value before it indexes a counter.
    EXPECT_DEATH(
        {
            MeterSlot::set_current(MeterSlot{2000});
            (void)MeteredAllocator::alloc(8, 16);
        },
        "index out of bounds: the len is 1024 but the index is 2000");
}

TEST(MeterSlots, ClaimSkipsSlotZeroAndFallsBackToItWhenAllAreTaken) {
    std::set<uint32_t> claimed;
    for (;;) {
        MeterSlot s = korva_meter::claim_slot();
        if (s.value == 0) break;
        ASSERT_LT(s.value, korva_meter::kMeterSlotCount);
        ASSERT_TRUE(claimed.insert(s.value).second) << "slot " << s.value << " claimed twice";
        // Ends the loop if claiming never answers 0.
        ASSERT_LE(claimed.size(), 1023u);
    }
    EXPECT_EQ(claimed.size(), 1023u);
    // A released slot is found again, wherever the cursor stands.
    korva_meter::release_slot(MeterSlot{517});
    // 517 is the one free slot, and 1024 tries step the cursor through every candidate once, so
    // the search must meet it.
    EXPECT_EQ(korva_meter::claim_slot().value, 517u);
    EXPECT_EQ(korva_meter::claim_slot().value, 0u);
    for (uint32_t s : claimed) korva_meter::release_slot(MeterSlot{s});
    EXPECT_NE(korva_meter::claim_slot().value, 0u);
}

TEST(MeterSlots, ReclaimedSlotStartsFromTheBalanceItsBlocksLeft) {
    MeterSlot first = korva_meter::claim_slot();
    ASSERT_NE(first.value, 0u);
    int32_t base = detail::counter_value(first.value);
    void* survivor;
    {
        CurrentSlot current(first.value);
        survivor = MeteredAllocator::alloc(64, 16);
    }
    korva_meter::release_slot(first);
    MeterSlot again{0};
    // The shared cursor has moved past the first slot, so claims go around until it comes up
    // again. Other slots are handed back at once, which keeps the search from using them up.
    while (again.value != first.value) {
        again = korva_meter::claim_slot();
        ASSERT_NE(again.value, 0u);
        if (again.value != first.value) korva_meter::release_slot(again);
    }
    // Neither claim nor release resets a counter, so the surviving block's 64 + 16 bytes are still
    // in the balance of the slot's next holder.
    EXPECT_EQ(detail::counter_value(again.value) - base, 80);
    MeteredAllocator::dealloc(survivor, 64, 16);
    EXPECT_EQ(detail::counter_value(again.value), base);
    korva_meter::release_slot(again);
}

// Reports two views of the slot: the thread's cell and the header of a block allocated under it.
void set_and_report(void* arg) {
    auto* out = static_cast<uint32_t*>(arg);
    MeterSlot::set_current(MeterSlot{12});
    out[0] = MeterSlot::current_cell()->value;
    void* p = MeteredAllocator::alloc(20, 16);
    out[1] = slot_word(p);
    MeteredAllocator::dealloc(p, 20, 16);
}

TEST(MeterSlot, CurrentSlotIsPerThread) {
    CurrentSlot current(10);
    uint32_t seen[2] = {0, 0};
    auto t = platform::start_thread("meter-slot", 1 << 20, set_and_report, seen);
    ASSERT_TRUE(t.has_value());
    ASSERT_EQ(platform::join_thread(*t), 0);
    EXPECT_EQ(seen[0], 12u);
    EXPECT_EQ(seen[1], 12u);
    // The other thread wrote 12 to its own cell and left this one alone.
    EXPECT_EQ(MeterSlot::current_cell()->value, 10u);
}

}  // namespace

namespace {

// A thread-local slot created after the allocator's own: its exit hook runs
// after the thread's meter cell is gone, which is the window in which other
// thread-exit work may still allocate.
struct LateExit {
    bool cell_absent = false;
    // Starts at a value the hook cannot produce by landing on slot 0, so the test can tell that it
    // ran.
    uint32_t slot_of_late_block = 99;
    bool stop_on_set = false;
};
// The hook reaches its results through this pointer, as it makes no use of its argument.
LateExit* g_late = nullptr;

// The destroyed cell is not created again, because t_cell_gone makes current_cell answer null. The
// allocation then falls back to slot 0, while set_current has no such fallback and stops.
void late_exit_hook(void*) {
    g_late->cell_absent = MeterSlot::current_cell() == nullptr;
    void* p = MeteredAllocator::alloc(32, 16);
    g_late->slot_of_late_block = slot_word(p);
    MeteredAllocator::dealloc(p, 32, 16);
    if (g_late->stop_on_set) MeterSlot::set_current(MeterSlot{3});
}

platform::TlsSlot* late_slot() {
    (void)MeterSlot::current_cell();  // the allocator's slot exists first
    // Constructed on the first call, after the line above has made the allocator's slot; swapping
    // the two would change the creation order the test relies on.
    static platform::TlsSlot slot(late_exit_hook);
    return &slot;
}

void arm_late_hook(void*) {
    // Slot 14 is not 0, so a late block on slot 0 shows that the cell was gone and not merely at
    // its default.
    MeterSlot::set_current(MeterSlot{14});
    // The value is a mere marker and is never dereferenced. It is non-null because POSIX thread
    // keys, for one, run no destructor for a null value.
    late_slot()->set(reinterpret_cast<void*>(1));
}

TEST(MeterSlot, AfterTheCellIsDestroyedItReadsAbsentAndAllocationsGoToSlotZero) {
    LateExit late;
    g_late = &late;
    auto t = platform::start_thread("late-exit", 1 << 20, arm_late_hook, nullptr);
    ASSERT_TRUE(t.has_value());
    // The hook runs while the thread exits and writes to late on this stack frame, so the join
    // must finish before the fields are read or the frame ends.
    ASSERT_EQ(platform::join_thread(*t), 0);
    EXPECT_TRUE(late.cell_absent);
    EXPECT_EQ(late.slot_of_late_block, 0u);
    g_late = nullptr;
}

TEST(MeterSlotDeath, SettingTheSlotAfterTheCellIsDestroyedStopsTheThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process, where the thread's exit hook calls set_current(3)
    // without a cell. The parent matches the message the child leaves on standard error.
    EXPECT_DEATH(
        {
            static LateExit late;
            late.stop_on_set = true;
            g_late = &late;
            auto t = platform::start_thread("late-exit", 1 << 20, arm_late_hook, nullptr);
            if (t.has_value()) (void)platform::join_thread(*t);
        },
        "cannot access a Thread Local Storage value during or after destruction");
}

}  // namespace
