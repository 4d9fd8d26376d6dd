/*
 * Tests the string arena, the loosely held pointer and the inline texts with GoogleTest. The
 * ArenaTest cases build strings through make_atom and read the Arena's counters to see which
 * buckets exist. The remaining cases work on ArenaString, LoosePtr, RegExpFlags and InlineString
 * directly.
 */
#include "korva/js_allocator/arena.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "korva/js_allocator/inline_string.h"
#include "korva/korva_meter/meter.h"

namespace korva {
namespace {

// Starts without a block, so empty text allocates nothing. The result may be read only while the
// arena lives.
Atom make_atom(Arena& arena, std::string_view text) {
    ArenaString s(0, arena);
    s.push_str(text);
    return std::move(s).into_atom();
}

// Records of a pointer beside a 32-bit field or a tag byte take no padding,
// and the pointer reads back whole from any address (the sanitizer build
// checks that no access is misaligned).
TEST(LoosePtrTest, HoldsAPointerBesideSmallFieldsWithoutPadding) {
    struct Record {
        uint32_t id;
        LoosePtr<int> target;
    };
    struct TaggedRecord {
        LoosePtr<int> target;
        uint8_t tag;
    };
    static_assert(sizeof(Record) == 4 + sizeof(int*));
    static_assert(sizeof(TaggedRecord) == sizeof(int*) + 1);
    alignas(8) unsigned char storage[4 + 2 * sizeof(Record)] = {};
    // The packed pointer leaves Record with the 4-byte alignment of its id, so offset 4 is a valid
    // place for it.
    Record* r = new (storage + 4) Record{7, nullptr};
    EXPECT_EQ(r->target, nullptr);
    int a = 1, b = 2;
    r->target = &a;
    EXPECT_EQ(r->target.get(), &a);
    EXPECT_EQ(*r->target, 1);
    Record copy = *r;
    copy.target = &b;
    EXPECT_EQ(r->target.get(), &a);
    EXPECT_EQ(copy.target.get(), &b);
    EXPECT_EQ(r->id, 7u);
    // TaggedRecord has alignment 1, so each offset from 1 to 7 is valid and puts the pointer off
    // an 8-byte boundary. This overwrites the Record above, which is not read again.
    for (size_t at = 1; at < 8; ++at) {
        TaggedRecord* t = new (storage + at) TaggedRecord{&b, 3};
        EXPECT_EQ(t->target.get(), &b) << at;
        EXPECT_EQ(t->tag, 3) << at;
    }
}

TEST(LoosePtrTest, AtomsKeepTheirTextAtFourByteAlignment) {
    static_assert(sizeof(Atom) == sizeof(const char*) + 4);
    Atom none;
    // A default Atom points at an empty literal, not at null.
    EXPECT_NE(none.data(), nullptr);
    EXPECT_TRUE(none.view().empty());
    alignas(8) unsigned char storage[4 + sizeof(Atom)] = {};
    Atom* a = new (storage + 4) Atom(std::string_view("loose"));
    EXPECT_EQ(a->view(), "loose");
    EXPECT_EQ(*a, Atom(std::string_view("loose")));
}

TEST(ArenaTest, BucketsAreCreatedAsStringsArrive) {
    Arena arena;
    std::vector<Atom> atoms;
    // These strings take indexes 64 to 127, which fill bucket 0 exactly; the next one has index
    // 128 and opens bucket 1.
    for (int i = 0; i < 64; ++i) atoms.push_back(make_atom(arena, "s" + std::to_string(i)));
    EXPECT_EQ(arena.bucket_slots(0), 64u);
    EXPECT_EQ(arena.bucket_slots(1), 0u);
    atoms.push_back(make_atom(arena, "s64"));
    EXPECT_EQ(arena.bucket_slots(1), 128u);
    for (int i = 0; i < 400; ++i) atoms.push_back(make_atom(arena, "t" + std::to_string(i)));
    // Bucket 1 holds strings 64 to 191 and bucket 2 holds 192 to 447, so the 465 strings reach
    // into bucket 3.
    EXPECT_EQ(arena.bucket_slots(2), 256u);
    EXPECT_EQ(arena.string_count(), 465u);
    // Earlier atoms stay valid while later buckets are created.
    EXPECT_EQ(atoms[0].view(), "s0");
    EXPECT_EQ(atoms[64].view(), "s64");
    EXPECT_EQ(atoms.back().view(), "t399");
}

TEST(ArenaTest, EmptyTextUsesNoSlot) {
    Arena arena;
    Atom a = make_atom(arena, "");
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(arena.string_count(), 0u);
    EXPECT_EQ(arena.bucket_slots(0), 0u);
}

TEST(ArenaTest, StringsAndBucketsAreChargedAndReleasedThroughTheMeter) {
    const korva_meter::MeterSlot slot = korva_meter::claim_slot();
    ASSERT_NE(slot.value, 0u);
    // Made current before the Arena exists, so that its first allocation is already charged to
    // this slot.
    korva_meter::MeterSlot::set_current(slot);
    {
        Arena arena;
        for (int i = 0; i < 100; ++i) make_atom(arena, std::string(40, 'x'));
        // Declared after the arena, so it is destroyed first. Its block was never registered, and
        // the zero usage below shows that its own destructor released it.
        ArenaString unfinished(0, arena);
        unfinished.push_str("never registered");
        // The texts alone take 4000 bytes; the slot tables and the unfinished buffer bring the
        // usage above that.
        EXPECT_GT(korva_meter::MeterSlot::usage(slot), 100u * 40u);
    }
    EXPECT_EQ(korva_meter::MeterSlot::usage(slot), 0u);
    korva_meter::MeterSlot::set_current(korva_meter::MeterSlot{0});
    korva_meter::release_slot(slot);
}

TEST(ArenaStringTest, EncodesCodePointsAndGrows) {
    Arena arena;
    ArenaString s(0, arena);
    s.push_char(U'A');
    EXPECT_EQ(s.capacity(), 8u);
    s.push_char(U'\u00E9');
    s.push_char(U'\u20AC');
    // The first three characters take 1, 2 and 3 bytes. These 4 bring the length to 10, past the
    // capacity of 8, so the earlier bytes must survive a reallocation.
    s.push_char(U'\U0001F600');
    EXPECT_EQ(s.view(), "A\u00E9\u20AC\U0001F600");
    s.push_str("0123456789");
    Atom atom = std::move(s).into_atom();
    EXPECT_EQ(atom.view(), "A\u00E9\u20AC\U0001F6000123456789");
    // Counts the 20 bytes of text, not the capacity the buffer had grown to.
    EXPECT_EQ(arena.string_bytes(), atom.size());
}

// The 0xFF case sets all eight flags and so fills an InlineString to exactly its capacity.
TEST(RegExpFlagsTest, RendersInFixedOrder) {
    struct Case {
        uint8_t bits;
        std::string_view text;
    } cases[] = {
        {RegExpFlags::G | RegExpFlags::Y | RegExpFlags::D, "dgy"},
        {0xFF, "dgimsuvy"},
        {0, ""},
        {RegExpFlags::V | RegExpFlags::I, "iv"},
    };
    for (const Case& c : cases) {
        InlineString text = RegExpFlags{c.bits}.to_inline_string();
        EXPECT_EQ(text.view(), c.text);
    }
}

TEST(InlineStringDeathTest, NinthByteIsAnInternalError) {
    InlineString s;
    for (int i = 0; i < 8; ++i) s.push('a');
    // The push runs in a child process, so the fatal stop does not end the test program.
    EXPECT_DEATH(s.push('b'), "InlineString is full");
}

}  // namespace
}  // namespace korva
