#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korva/korva_vm/string/string_query.h"
#include "korva/korva_vm/string/strings.h"

namespace {

using namespace korva;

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

    s.build_utf16_index();
    ASSERT_TRUE(s.has_utf16_table());
    const std::vector<uint32_t> expected = {0, 1, 2, 3, 4, 5, 6, 7, 0, 11};
    EXPECT_EQ(std::vector<uint32_t>(s.utf16_table(), s.utf16_table() + 10), expected);

    EXPECT_EQ(s.utf8_index(7), 7u);
    EXPECT_EQ(s.utf8_index(8), std::nullopt);  // trail half of the pair
    EXPECT_EQ(s.utf8_index(9), 11u);
    EXPECT_EQ(s.utf8_index(10), 12u);
    EXPECT_EQ(s.utf16_index_of_utf8(7), 7u);
    EXPECT_EQ(s.utf16_index_of_utf8(11), 9u);
    EXPECT_EQ(s.utf16_index_of_utf8(12), 10u);
}

TEST(StringHeapData, ByteToUtf16SearchFindsEveryCodePointStart) {
    std::string text;
    std::vector<std::pair<uint32_t, uint32_t>> starts;  // byte offset, UTF-16 index
    uint32_t unit = 0;
    const std::string chunks[] = {"a", "\xC3\xA9", kGrin, "\xE2\x82\xAC", "zz", kGrin, kGrin, "q"};
    for (int round = 0; round < 6; ++round)
        for (const auto& p : chunks) {
            starts.emplace_back(uint32_t(text.size()), unit);
            text += p;
            unit += p.size() == 4 ? 2 : p == "zz" ? 2 : 1;
            if (p == "zz") starts.emplace_back(uint32_t(text.size() - 1), unit - 1);
        }
    StringHeapData s = owned(text);
    for (auto [byte, index] : starts) EXPECT_EQ(s.utf16_index_of_utf8(byte), index) << byte;
    EXPECT_EQ(s.utf16_len(), unit);
}

TEST(StringHeapData, AsciiNeverBuildsATable) {
    StringHeapData s = owned(std::string(100, 'x'));
    EXPECT_EQ(s.utf16_len(), 100u);
    EXPECT_TRUE(s.utf16_index_computed());
    EXPECT_FALSE(s.has_utf16_table());
    EXPECT_EQ(s.utf8_index(57), 57u);
    EXPECT_EQ(s.utf16_index_of_utf8(99), 99u);
}

// The length alone builds no table for text of any length; the first read
// by index does, and agrees with the kept length.
TEST(StringHeapData, LongNonAsciiTextCountsItsLengthWithoutATable) {
    struct Case {
        std::string text;
        uint32_t units;
    };
    const Case cases[] = {
        {std::string(70, 'a') + kGrin, 72},
        {kGrin + std::string(70, 'a'), 72},
        {std::string(9, 'b') + "\xC3\xA9" + std::string(60, 'c') + kGrin + "\xE2\x82\xAC", 73},
    };
    for (const Case& c : cases) {
        StringHeapData s = owned(c.text);
        EXPECT_EQ(s.utf16_len(), c.units);
        EXPECT_FALSE(s.utf16_index_computed());
        EXPECT_FALSE(s.has_utf16_table());
        EXPECT_EQ(s.utf8_index(c.units), c.text.size());
        EXPECT_TRUE(s.has_utf16_table());
        EXPECT_EQ(s.utf16_len(), c.units);
        EXPECT_EQ(s.utf16_index_of_utf8(uint32_t(c.text.size())), c.units);
    }
}

// The UTF-16 length is counted once and kept, whichever of the length and
// the index is asked for first, for text with and without a table.
TEST(StringHeapData, KeptUtf16LengthAgreesWithTheIndex) {
    struct Case {
        std::string text;
        uint32_t units;
    };
    const Case cases[] = {{"abcdefghij", 10},
                          {"abcdefg" + kGrin + "h", 10},
                          {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 4},
                          {std::string(80, 'q'), 80},
                          {std::string(70, 'a') + "\xE2\x82\xAC" + kGrin, 73}};
    for (const Case& c : cases)
        for (bool index_first : {false, true}) {
            StringHeapData s = owned(c.text);
            EXPECT_EQ(s.known_utf16_len(), 0u) << c.text;
            if (index_first) s.build_utf16_index();
            EXPECT_EQ(s.utf16_len(), c.units) << c.text;
            EXPECT_EQ(s.known_utf16_len(), c.units) << c.text;
            EXPECT_EQ(s.utf16_len(), c.units) << c.text;
            if (!s.utf16_index_computed()) s.build_utf16_index();
            EXPECT_EQ(s.utf16_len(), c.units) << c.text;
            EXPECT_EQ(s.utf8_index(c.units), c.text.size()) << c.text;
            EXPECT_EQ(s.utf16_index_of_utf8(uint32_t(c.text.size())), c.units) << c.text;
        }
    // Through the string's value, the last code unit read after the length.
    Agent agent;
    Value v = String::from_str(agent, "abcdefg" + kGrin);
    ASSERT_EQ(v.tag(), Tag::String);
    EXPECT_EQ(string_utf16_len(agent, v), 9u);
    EXPECT_EQ(string_utf16_len(agent, v), 9u);
    EXPECT_EQ(string_code_unit_at(agent, v, 8), 0xDE00u);
}

TEST(StringHeapDataDeathTest, OffsetInsideACodePointStops) {
    StringHeapData s = owned("abcdefg" + kGrin + "h");
    EXPECT_DEATH(s.utf16_index_of_utf8(9), "internal error: entered unreachable code");
    EXPECT_DEATH(s.utf16_index_of_utf8(13), "utf8_idx <= self.len");
}

// Text of every code point width, lone surrogates of both kinds and over
// 65 bytes, its length asked before the table is built by a read by index.
// Each chunk starts a code point; the expected table is built chunk by
// chunk.
TEST(StringHeapData, MultiByteAndAstralTextMapsEveryUnit) {
    struct Chunk {
        std::string bytes;
        uint32_t units;
    };
    const Chunk chunks[] = {{"a", 1},
                            {"\xC3\xA9", 1},
                            {"\xE2\x82\xAC", 1},
                            {kGrin, 2},
                            {"\xED\xB8\x80", 1} /* lone trail */,
                            {"\xED\xA0\xBD", 1} /* lone lead */,
                            {"z", 1},
                            {"\xF4\x8F\xBF\xBF", 2} /* U+10FFFF */};
    std::string text;
    std::vector<uint32_t> table;
    for (int round = 0; round < 5; ++round)
        for (const Chunk& p : chunks) {
            table.push_back(uint32_t(text.size()));
            if (p.units == 2) table.push_back(0);
            text += p.bytes;
        }
    ASSERT_GE(text.size(), 65u);

    Agent agent;
    Value v = String::from_str(agent, text);
    ASSERT_EQ(v.tag(), Tag::String);
    ASSERT_EQ(string_utf16_len(agent, v), table.size());
    const StringHeapData& record = agent.heap.strings[StringIndex{v.heap_index()}];
    EXPECT_FALSE(record.has_utf16_table());
    EXPECT_EQ(string_utf8_index(agent, v, 1), 1u);
    ASSERT_TRUE(record.has_utf16_table());
    EXPECT_EQ(std::vector<uint32_t>(record.utf16_table(), record.utf16_table() + table.size()),
              table);
    for (uint32_t unit = 0; unit < table.size(); ++unit) {
        auto byte = string_utf8_index(agent, v, unit);
        if (unit > 0 && table[unit] == 0) {
            EXPECT_EQ(byte, std::nullopt) << unit;
            continue;
        }
        ASSERT_EQ(byte, table[unit]) << unit;
        EXPECT_EQ(string_utf16_index(agent, v, *byte), unit) << unit;
    }
    EXPECT_EQ(string_utf8_index(agent, v, uint32_t(table.size())), text.size());
}

// Broken text must stop the index build before a table entry is written:
// the table is sized from the UTF-16 count, which only matches the entries
// when every code point is whole.
TEST(StringHeapDataDeathTest, BrokenTextStopsTheIndexBuild) {
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {std::string(8, '\x80') + "\xC3",
         "build_utf16_index: not a character boundary.* at byte 0 of 9"},
        {"abcdefg\xC3\xA9\x80xyz", "build_utf16_index: not a character boundary.* at byte 9 "},
        {"abcdefgh" + kGrin.substr(0, 3), "build_utf16_index: code point cut short"},
        {"abcdefgh\xE2\x82xyz", "build_utf16_index: code point lacks a continuation byte"},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98"
         "abcd",
         "build_utf16_index: code point lacks a continuation byte"},
    };
    for (const Case& c : cases) {
        StringHeapData s = owned(c.text);
        EXPECT_DEATH(s.build_utf16_index(), c.message) << c.text.size();
    }
}

// Text that is not WTF-8 handed to from_str stops at the latest when its
// index is first needed (debug builds stop in from_str itself), never by
// writing past the table.
TEST(StringHeapDataDeathTest, BrokenTextFromStrStopsBeforeTheIndexIsUsed) {
    EXPECT_DEATH(
        {
            Agent agent;
            Value s = String::from_str(agent, std::string(8, '\x80') + "\xC3");
            (void)string_utf8_index(agent, s, 1);
        },
        "not a character boundary: continuation byte where a code point starts");
}

TEST(ByteDeque, FrontAndBackPushesKeepRingOrderThroughGrowth) {
    ByteDeque d(8);
    d.push_back(reinterpret_cast<const uint8_t*>("cde"), 3);
    d.push_front(reinterpret_cast<const uint8_t*>("ab"), 2);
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
    EXPECT_EQ(second, first - 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second), d.size()), "21tail");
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
        accounting->live_bytes += 4 + kStoreOverhead;
        EXPECT_FALSE(store.is_frozen());
        const StoreBytes& frozen = store.freeze();
        EXPECT_TRUE(store.is_frozen());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(frozen.deque.contiguous()), 4), "wxyz");
        EXPECT_EQ(&store.freeze(), &frozen);
    }
    EXPECT_EQ(accounting->live_bytes.load(), 0u);  // released with the store
}

}  // namespace
