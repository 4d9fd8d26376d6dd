/*
 * Checks the storage beneath string values: the mapping between UTF-8 byte offsets and UTF-16
 * indexes, the byte ring that lets text grow at both ends, and the shared store that freezes such
 * a ring. The mapping tests use texts on both sides of the length at which asking for the UTF-16
 * length builds a table. The ring tests depend on the order of pushes, growth and make_contiguous,
 * because pointers are compared across those steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korva/korva_vm/strings.h"

namespace {

using namespace korva;

// The buffer is moved into the string data, and the hash is marked as not yet computed.
StringHeapData owned(std::string_view text) {
    wtf8::TextBuffer buffer;
    buffer.push_text(text);
    return StringHeapData::owned(std::move(buffer), StringStorage::Owned, kHashNotComputed);
}

const std::string kGrin = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units

TEST(StringHeapData, Utf16TableMapsBothWays) {
    StringHeapData s = owned("abcdefg" + kGrin + "h");  // 12 bytes, 10 units
    EXPECT_EQ(s.utf16_len(), 10u);
    EXPECT_FALSE(s.utf16_index_computed());  // under 65 bytes: counted, no table

    // Forces the table for a text too short to have received one from utf16_len.
    s.build_utf16_index();
    ASSERT_TRUE(s.has_utf16_table());
    // One entry per UTF-16 unit, giving the byte offset where its character starts. Units 7 and 8
    // are the pair at byte 7; the trail unit 8 holds 0 as a marker, and unit 9 is the "h" at byte
    // 11.
    const std::vector<uint32_t> expected = {0, 1, 2, 3, 4, 5, 6, 7, 0, 11};
    EXPECT_EQ(std::vector<uint32_t>(s.utf16_table(), s.utf16_table() + 10), expected);

    EXPECT_EQ(s.utf8_index(7), 7u);
    EXPECT_EQ(s.utf8_index(8), std::nullopt);  // trail half of the pair
    EXPECT_EQ(s.utf8_index(9), 11u);
    // The index one past the last unit is valid and maps to the byte length, though the table has
    // no entry for it.
    EXPECT_EQ(s.utf8_index(10), 12u);
    EXPECT_EQ(s.utf16_index_of_utf8(7), 7u);
    EXPECT_EQ(s.utf16_index_of_utf8(11), 9u);
    EXPECT_EQ(s.utf16_index_of_utf8(12), 10u);
}

TEST(StringHeapData, ByteToUtf16SearchFindsEveryCodePointStart) {
    std::string text;
    std::vector<std::pair<uint32_t, uint32_t>> starts;  // byte offset, UTF-16 index
    uint32_t unit = 0;
    // Characters of 1, 2, 3 and 4 bytes, with two pairs side by side. One round is 21 bytes and 12
    // units, so six rounds give 126 bytes and 72 units.
    const std::string pieces[] = {"a", "\xC3\xA9", kGrin, "\xE2\x82\xAC", "zz", kGrin, kGrin, "q"};
    for (int round = 0; round < 6; ++round)
        for (const auto& p : pieces) {
            starts.emplace_back(uint32_t(text.size()), unit);
            text += p;
            unit += p.size() == 4 ? 2 : p == "zz" ? 2 : 1;
            // "zz" is a single piece but two characters, so the start of its second letter is
            // recorded separately.
            if (p == "zz") starts.emplace_back(uint32_t(text.size() - 1), unit - 1);
        }
    StringHeapData s = owned(text);
    // These lookups run before utf16_len is called, so they must not depend on an earlier length
    // request.
    for (auto [byte, index] : starts) EXPECT_EQ(s.utf16_index_of_utf8(byte), index) << byte;
    EXPECT_EQ(s.utf16_len(), unit);
}

TEST(StringHeapData, AsciiNeverBuildsATable) {
    StringHeapData s = owned(std::string(100, 'x'));
    EXPECT_EQ(s.utf16_len(), 100u);
    // The index counts as computed although no table exists: in ASCII text byte offsets and UTF-16
    // indexes are equal.
    EXPECT_TRUE(s.utf16_index_computed());
    EXPECT_FALSE(s.has_utf16_table());
    EXPECT_EQ(s.utf8_index(57), 57u);
    EXPECT_EQ(s.utf16_index_of_utf8(99), 99u);
}

TEST(StringHeapData, LongNonAsciiTextBuildsTheTableForItsLength) {
    std::string text = std::string(70, 'a') + kGrin;
    StringHeapData s = owned(text);
    // 74 bytes hold 72 units: 70 letters plus one pair. Asking for the length is enough to build
    // the table here.
    EXPECT_EQ(s.utf16_len(), 72u);
    EXPECT_TRUE(s.has_utf16_table());
}

TEST(StringHeapDataDeathTest, OffsetInsideACodePointStops) {
    StringHeapData s = owned("abcdefg" + kGrin + "h");
    // The four-byte character covers bytes 7 to 10, so 9 is no character start. 13 in the next
    // check lies past the 12 bytes of text, which a separate assertion catches.
    EXPECT_DEATH(s.utf16_index_of_utf8(9), "internal error: entered unreachable code");
    EXPECT_DEATH(s.utf16_index_of_utf8(13), "utf8_idx <= self.len");
}

TEST(ByteDeque, FrontAndBackPushesKeepRingOrderThroughGrowth) {
    ByteDeque d(8);
    d.push_back(reinterpret_cast<const uint8_t*>("cde"), 3);
    d.push_front(reinterpret_cast<const uint8_t*>("ab"), 2);
    // Grows while bytes from both ends are already in the ring, so their order must survive the
    // move to larger storage. The final nine bytes wouldn't fit the first capacity of 8.
    d.grow_to(16);
    d.push_back(reinterpret_cast<const uint8_t*>("fgh"), 3);
    d.push_front(reinterpret_cast<const uint8_t*>("_"), 1);
    const uint8_t* bytes = d.make_contiguous();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), d.size()), "_abcdefgh");
}

TEST(ByteDeque, RepeatedPrependsStayContiguousWithoutMovingTheText) {
    ByteDeque d(64);
    d.push_back(reinterpret_cast<const uint8_t*>("tail"), 4);
    d.push_front(reinterpret_cast<const uint8_t*>("1"), 1);
    const uint8_t* first = d.make_contiguous();  // the one rearrangement
    d.push_front(reinterpret_cast<const uint8_t*>("2"), 1);
    const uint8_t* second = d.make_contiguous();
    // The new byte went directly in front of the old start; had the text been moved, the pointers
    // wouldn't be adjacent.
    EXPECT_EQ(second, first - 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second), d.size()), "21tail");
    // New storage may lay the bytes out differently, so the pointer comparison starts afresh from
    // third.
    d.grow_to(128);
    d.push_front(reinterpret_cast<const uint8_t*>("3"), 1);
    const uint8_t* third = d.make_contiguous();
    d.push_front(reinterpret_cast<const uint8_t*>("4"), 1);
    EXPECT_EQ(d.make_contiguous(), third - 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.contiguous()), d.size()), "4321tail");
}

TEST(SharedTextStore, FreezingMovesThePendingBytesOnce) {
    auto accounting = std::make_shared<StringStoreAccounting>();
    ByteDeque d(4);
    d.push_back(reinterpret_cast<const uint8_t*>("wxyz"), 4);
    {
        SharedTextStore store(std::move(d), accounting);
        // The test counts the bytes itself; the store subtracts them when it is destroyed at the
        // end of this block.
        accounting->live_bytes += 4 + kStoreOverhead;
        EXPECT_FALSE(store.is_frozen());
        const StoreBytes& frozen = store.freeze();
        EXPECT_TRUE(store.is_frozen());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(frozen.deque.contiguous()), 4), "wxyz");
        // A second freeze returns the very same object, so references taken earlier remain usable.
        EXPECT_EQ(&store.freeze(), &frozen);
    }
    EXPECT_EQ(accounting->live_bytes.load(), 0u);  // released with the store
}

}  // namespace
