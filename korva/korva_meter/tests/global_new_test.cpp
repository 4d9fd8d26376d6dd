/*
 * Runs the ordinary C++ new and delete expressions and checks that they land in the metered
 * allocator's counters. The fixture moves the thread to slot 20 and takes the counter as a
 * baseline, so a test reads its own charge as a difference: size plus header while a block lives,
 * zero after its delete.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "korva/korva_meter/meter.h"

namespace {

using korva_meter::MeterSlot;
namespace detail = korva_meter::detail;

// Keeps the compiler from eliding a new/delete pair.
template <class T>
T* escape(T* p) {
    // The pointer is an input of the asm and memory counts as clobbered, so the compiler must
    // assume the block is observed.
    asm volatile("" : : "g"(p) : "memory");
    return p;
}

// Alignment 64 rounds the 100 bytes up to a sizeof of 128 and raises the header from 16 to 64.
struct alignas(64) Wide {
    unsigned char bytes[100];
};

struct Base {
    virtual ~Base() = default;
};
struct Derived : Base {
    char payload[200];
};

class OnSlot : public ::testing::Test {
  protected:
    static constexpr uint32_t kSlot = 20;
    void SetUp() override {
        old_ = MeterSlot::current_cell()->value;
        MeterSlot::set_current(MeterSlot{kSlot});
        // Counters are process-wide and may not be zero here.
        before_ = detail::counter_value(kSlot);
    }
    void TearDown() override { MeterSlot::set_current(MeterSlot{old_}); }
    int32_t charged() const { return detail::counter_value(kSlot) - before_; }

    uint32_t old_ = 0;
    int32_t before_ = 0;
};

TEST_F(OnSlot, EveryFormOfNewIsChargedAndEveryDeleteCreditsIt) {
    {
        auto* p = escape(new std::array<char, 24>);
        EXPECT_EQ(charged(), 40);
        delete p;
        EXPECT_EQ(charged(), 0);
    }
    {
        auto* p = escape(new char[100]);
        // A char array has no element count stored in front: 100 + 16.
        EXPECT_EQ(charged(), 116);
        delete[] p;
        EXPECT_EQ(charged(), 0);
    }
    {
        auto* p = escape(new Wide);  // aligned new
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        EXPECT_EQ(charged(), static_cast<int32_t>(sizeof(Wide)) + 64);  // 128 + 64
        delete p;
        EXPECT_EQ(charged(), 0);
    }
    {
        auto* p = escape(new Wide[2]);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        delete[] p;
        EXPECT_EQ(charged(), 0);
    }
    {
        auto* p = escape(new (std::nothrow) int[10]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(charged(), 56);
        delete[] p;
        EXPECT_EQ(charged(), 0);
    }
    {
        Base* p = escape(new Derived);  // deleted through the base: sized by the dynamic type
        EXPECT_GT(charged(), 0);
        delete p;
        EXPECT_EQ(charged(), 0);
    }
    {
        void* p = escape(::operator new(300));
        ::operator delete(p);  // unsized: the block knows its size
        EXPECT_EQ(charged(), 0);
        p = ::operator new (300, std::align_val_t{128});
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 128, 0u);
        // The header grows with the alignment: 300 + 128.
        EXPECT_EQ(charged(), 428);
        ::operator delete (p, std::align_val_t{128});
        EXPECT_EQ(charged(), 0);
    }
    {
        std::vector<std::string> strings;
        // Fifty characters exceed the usual inline string buffer, so each string owns a block.
        for (int i = 0; i < 100; ++i) strings.push_back(std::string(50, 'x'));
        EXPECT_GT(charged(), 100 * 50);
    }
    EXPECT_EQ(charged(), 0);
}

TEST_F(OnSlot, NothrowNewAnswersNullForImpossibleSizes) {
    // Sizes come through a volatile so the compiler cannot reject them.
    volatile size_t huge = SIZE_MAX / 2;
    // The limit at alignment 16 is 0x7FFF'FFE0.
    volatile size_t past_largest = 0x8000'0000u;
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](past_largest, std::nothrow), nullptr);
    void* p = ::operator new (16, std::align_val_t{64}, std::nothrow);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(charged(), 80);
    ::operator delete (p, std::align_val_t{64}, std::nothrow);
    EXPECT_EQ(charged(), 0);
}

TEST(GlobalNewDeath, UnhandledFailureReportsTheRequestedSize) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Above 2^31, so it fails however much memory is free.
    volatile size_t size = 0x9000'0000u;
    EXPECT_DEATH((void)::operator new(size), "memory allocation of 2415919104 bytes failed");
}

}  // namespace
