// Environment records: the declarative binding table and its index, the
// binding operations of each record kind, and binding deletion.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/env/tests/engine_doubles.h"
#include "korva/korva_vm/value/symbol.h"

namespace {

using namespace korva;
using namespace korva::testing_doubles;

// Fixture for the tests below. Each test works on records it pushes itself, so binding positions
// start at 0, and it reads a record's fields through its handle to compare them with what the
// binding operations answer.
struct Environments : EngineTest {
    // The new record has no outer environment and starts without bindings; what comes back is the
    // handle that the operations take together with the agent.
    uint32_t fresh() { return push_declarative_environment(agent, EnvironmentIndex::none()); }
};

// A name's key: a heap string by its position (tag byte 0, bytes 1..4 the
// 0-based index, the rest zero), a small string by its text (tag byte 1);
// each gives its name back.
TEST_F(Environments, BindingKeysEncodeHeapPositionsAndInlineTexts) {
    // Heap positions count from 1 in the value and from 0 in the key: 0x01020304 - 1 = 0x01020303,
    // which stands low byte first in bytes 1 to 4 as 03 03 02 01.
    const Value heap = Value::heap(Tag::String, 0x01020304);
    const BindingKey h = BindingKey::of(heap);
    const uint8_t heap_bytes[8] = {0, 0x03, 0x03, 0x02, 0x01, 0, 0, 0};
    EXPECT_EQ(std::memcmp(h.bytes, heap_bytes, 8), 0);
    EXPECT_TRUE(h.name().same_handle(heap));
    // A text of seven characters fills bytes 1 to 7 completely, so the key has no spare byte for a
    // length or an end mark.
    for (const char* text : {"", "a", "abcdefg"}) {
        const Value small = n(text);
        ASSERT_EQ(small.tag(), Tag::SmallString);
        const BindingKey s = BindingKey::of(small);
        EXPECT_EQ(s.bytes[0], 1) << text;
        EXPECT_EQ(std::memcmp(s.bytes + 1, small.small_string_text(), 7), 0) << text;
        EXPECT_TRUE(s.name().same_handle(small)) << text;
        // The tag byte alone must be enough to tell the two kinds apart, whatever the payload
        // bytes hold.
        EXPECT_FALSE(s == h);
    }
}

// The number the index hashes: a heap position as it is, a small string's
// seven payload bytes with bit 63 set, so that the two kinds never meet.
TEST_F(Environments, BindingKeyNumbersKeepTheKindsApart) {
    const Value small = n("abc");
    ASSERT_EQ(small.tag(), Tag::SmallString);
    // Seven bytes are copied into eight zeroed ones, so on a little-endian machine the top byte
    // stays 0 and bit 63 is free to mark the kind.
    uint64_t payload = 0;
    std::memcpy(&payload, small.small_string_text(), 7);
    // The largest heap position, 0xFFFFFFFF, becomes 0xFFFFFFFE. Heap numbers therefore fit in 32
    // bits and can never have bit 63 set, which each small string's number has.
    const struct {
        BindingKey key;
        uint64_t number;
    } cases[] = {
        {BindingKey::of(Value::heap(Tag::String, 1)), 0},
        {BindingKey::of(Value::heap(Tag::String, 0x01020304)), 0x01020303},
        {BindingKey::of(Value::heap(Tag::String, 0xFFFFFFFF)), 0xFFFFFFFE},
        {BindingKey::of(small), payload | uint64_t(1) << 63},
    };
    for (const auto& c : cases) EXPECT_EQ(c.key.number(), c.number) << c.number;
}

// Up to 16 bindings a record has no index and a lookup must manage with the table alone. The
// positions are noted in that state and compared once the 17th binding has built the index,
// because building it must not reorder the table.
TEST_F(Environments, TheIndexIsBuiltWithTheSeventeenthBindingAndKeepsPositions) {
    uint32_t env = fresh();
    // Short names stay inline, long ones are heap strings: both key forms.
    auto label = [](int i) { return (i % 2 ? "binding_number_" : "b") + std::to_string(i); };
    for (int i = 0; i < 16; ++i)
        DeclarativeEnvironment::create_mutable_binding(agent, env, n(label(i)), false);
    // Checked at exactly 16 bindings, the last count without an index.
    EXPECT_EQ(declarative_record(agent, env).index, nullptr);
    std::vector<uint32_t> before;
    for (int i = 0; i < 16; ++i)
        before.push_back(
            *find_key_index(declarative_record(agent, env), BindingKey::of(n(label(i)))));
    DeclarativeEnvironment::create_mutable_binding(agent, env, n(label(16)), false);
    ASSERT_NE(declarative_record(agent, env).index, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(*find_key_index(declarative_record(agent, env), BindingKey::of(n(label(i)))),
                  before[size_t(i)]);
    // Positions count from 0, so the 17th binding stands at 16. This lookup also sets what the
    // next check reads.
    EXPECT_EQ(*find_key_index(declarative_record(agent, env), BindingKey::of(n(label(16)))), 16u);
    // A repeated lookup answers from the last hit.
    EXPECT_EQ(declarative_record(agent, env).last_hit, 16u);
    // Once the index exists, an unbound name must still come back as no position, not as a
    // neighbouring entry or the last hit.
    EXPECT_FALSE(
        find_key_index(declarative_record(agent, env), BindingKey::of(n("missing"))).has_value());
    // A sloppy assignment to an unbound name appends it to the index too.
    ASSERT_TRUE(DeclarativeEnvironment::set_mutable_binding(agent, env, n("assigned_later"),
                                                            Value::integer(7), false));
    const auto& r = declarative_record(agent, env);
    auto at = find_key_index(declarative_record(agent, env), BindingKey::of(n("assigned_later")));
    ASSERT_TRUE(at.has_value());
    // The 17 bindings made above hold positions 0 to 16, so the appended one takes 17, and the
    // index then counts 18 names. A table and index that disagreed here would lose the new name on
    // a later lookup.
    EXPECT_EQ(*at, 17u);
    EXPECT_TRUE(r.bindings[*at].value.same_handle(Value::integer(7)));
    EXPECT_EQ(r.index->size(), 18u);
}

// A binding table is charged to the collector's allowance as the collector
// counts it once it is live (its room and, past 16 bindings, its index):
// closures that each keep a few bindings fill an allowance with what they
// really take, not with their records alone.
TEST_F(Environments, ATablesGrowthIsChargedAsTheCollectorCountsIt) {
    // The counts fall on both sides of the steps in the cost: 3 and 5 lie just past a power of
    // two, 16 is the last count without an index, 17 the first with one, and 40 makes an indexed
    // table grow further.
    for (int count : {1, 2, 3, 5, 16, 17, 40}) {
        uint32_t env = fresh();
        // Read after the record has been pushed, so the difference below covers the growth of the
        // table and index and leaves out the record itself. The names are short enough to stay
        // inline and add no heap strings.
        const uint32_t before = agent.allocated_since_collection;
        for (int i = 0; i < count; ++i)
            DeclarativeEnvironment::create_mutable_binding(agent, env, n("b" + std::to_string(i)),
                                                           false);
        const DeclarativeEnvironmentRecord& r = declarative_record(agent, env);
        // The room counts, not the number of bindings in use. If 5 bindings have grown the table
        // to a capacity of 8, the charge is 8 * sizeof(Binding), with nothing for an index yet.
        const uint64_t counted = uint64_t(r.bindings.capacity()) * sizeof(Binding) +
                                 (r.index ? r.index->counted_bytes() : 0);
        EXPECT_EQ(agent.allocated_since_collection - before, counted) << count;
    }
    // Overwriting a binding or filling the room a deletion left takes
    // nothing more.
    uint32_t env = fresh();
    // The last argument makes a binding deletable, which the deletion of "b" below depends on.
    DeclarativeEnvironment::create_mutable_binding(agent, env, n("a"), true);
    DeclarativeEnvironment::create_mutable_binding(agent, env, n("b"), true);
    const uint32_t charged = agent.allocated_since_collection;
    // Deleting "b" leaves one binding in a table that had room for two, so "c" fits without growth
    // and the charge stays put.
    ASSERT_TRUE(DeclarativeEnvironment::delete_binding(agent, env, n("b")));
    DeclarativeEnvironment::create_mutable_binding(agent, env, n("c"), true);
    // "a" has to be initialized before it can be assigned, since assigning to an uninitialized
    // binding is a ReferenceError.
    DeclarativeEnvironment::initialize_binding(agent, env, n("a"), Value::integer(0));
    ASSERT_TRUE(
        DeclarativeEnvironment::set_mutable_binding(agent, env, n("a"), Value::integer(1), true));
    EXPECT_EQ(agent.allocated_since_collection, charged);
}

// A declared record's table takes the room for the count the code gives
// once, before the first binding (the capacity growth by one would reach,
// so that no record holds more than before), and is charged for it as the
// collector counts it; more bindings (an eval's) grow it as before. Each
// binding holds the value it was declared with and is found by name, past
// the index too.
TEST_F(Environments, DeclaredBindingsTakeTheirRoomOnce) {
    // 2 and 16 are powers of two and are taken as they are, while 5, 17 and 40 round up to 8, 32
    // and 64. From 17 on the table also gets an index.
    for (uint32_t room : {2u, 5u, 16u, 17u, 40u}) {
        uint32_t env = fresh();
        const uint32_t before = agent.allocated_since_collection;
        for (uint32_t i = 0; i < room; ++i) {
            // Every third binding is immutable and the initial values alternate, so by i = 5 both
            // values have been met with both kinds: 1 is mutable and undefined, 2 immutable and
            // empty, 5 immutable and undefined.
            const bool immutable = i % 3 == 2;
            DeclarativeEnvironment::declare_binding(
                agent, env, n("d" + std::to_string(i)), immutable,
                i % 2 ? Value::undefined() : Value::empty(), room);
            // Checked after each binding, the first included. With room 5 the capacity must be 8
            // from the start; reaching it by way of 1, 2 and 4 would fail here.
            EXPECT_EQ(declarative_record(agent, env).bindings.capacity(), std::bit_ceil(room))
                << room;
        }
        const DeclarativeEnvironmentRecord& r = declarative_record(agent, env);
        const uint64_t counted = uint64_t(r.bindings.capacity()) * sizeof(Binding) +
                                 (r.index ? r.index->counted_bytes() : 0);
        // Equality also rules out a second charge for the same room by the later declarations,
        // which pass the count again.
        EXPECT_EQ(agent.allocated_since_collection - before, counted) << room;
        for (uint32_t i = 0; i < room; ++i) {
            auto& record = declarative_record(agent, env);
            auto at = find_key_index(record, BindingKey::of(n("d" + std::to_string(i))));
            ASSERT_TRUE(at.has_value()) << room << " " << i;
            const Binding& b = record.bindings[*at];
            EXPECT_EQ(b.value.is_undefined(), i % 2 == 1) << i;
            EXPECT_EQ(b.value.is_empty(), i % 2 == 0) << i;
            EXPECT_EQ(b.mutable_, i % 3 == 2 ? 0 : 1) << i;
        }
        // Adds just enough names to pass the capacity by one. With room 5 these are e5 to e8,
        // bringing the table to 9 bindings against a capacity of 8; with room 16 a single name is
        // enough.
        for (uint32_t i = room; i <= std::bit_ceil(room); ++i)
            DeclarativeEnvironment::create_mutable_binding(agent, env, n("e" + std::to_string(i)),
                                                           true);
        EXPECT_GT(declarative_record(agent, env).bindings.capacity(), std::bit_ceil(room));
    }
}

// The filter may answer "absent" by itself but never "present": a set bit can come from another
// name, while a clear bit proves that no bound name hashes there.
TEST_F(Environments, AClearFilterBitAnswersAbsentWithoutTheMap) {
    uint32_t env = fresh();
    // 17 bindings are the fewest that give the record an index, and with it a filter.
    for (int i = 0; i < 17; ++i)
        DeclarativeEnvironment::create_mutable_binding(agent, env, n("v" + std::to_string(i)),
                                                       false);
    auto& record = declarative_record(agent, env);
    ASSERT_NE(record.index, nullptr);
    // Find a name whose filter bit no bound name set.
    for (int i = 0; i < 1000; ++i) {
        // No "w" name is bound. The 17 bound names set at most 17 of the 256 bits that a top byte
        // can number, so a clear one should turn up early in the search.
        BindingKey k = BindingKey::of(n("w" + std::to_string(i)));
        if (record.index->filter_has(k)) continue;
        EXPECT_FALSE(find_key_index(record, k).has_value());
        return;
    }
    FAIL() << "no name with a clear filter bit";
}

// The bit is computed from the key alone, without a map, so fixed results can be expected whatever
// seed a table hashes with.
TEST_F(Environments, FilterBitIsTheTopByteOfTheFibonacciHash) {
    // Heap position 0: the product is 0.
    BindingKey heap_zero = BindingKey::of(Value::heap(Tag::String, 1));
    EXPECT_EQ(BindingMap::filter_bit(heap_zero), 0u);
    // Heap position 1: the top byte of the multiplier's high half.
    BindingKey heap_one = BindingKey::of(Value::heap(Tag::String, 2));
    EXPECT_EQ(BindingMap::filter_bit(heap_one), 0x9Eu);
}

TEST_F(Environments, UninitializedReadAndImmutableBindingFlags) {
    uint32_t env = fresh();
    DeclarativeEnvironment::create_mutable_binding(agent, env, n("x"), false);
    // The name is bound but has no value yet. Reading it must give an error and not undefined, or
    // use before initialization would go unnoticed.
    auto read = DeclarativeEnvironment::get_binding_value(agent, env, n("x"));
    ASSERT_FALSE(read);
    EXPECT_EQ(e.kind(read.error()), ExceptionType::ReferenceError);
    EXPECT_EQ(e.message(read.error()),
              "Could not get value of binding 'x': binding is uninitialized.");

    DeclarativeEnvironment::create_immutable_binding(agent, env, n("c"));
    DeclarativeEnvironment::initialize_binding(agent, env, n("c"), Value::integer(4));
    // Position 1, because "x" was bound first and holds position 0.
    const Binding& b = declarative_record(agent, env).bindings[1];
    EXPECT_EQ(b.strict, 1);
    EXPECT_EQ(b.mutable_, 0);
    EXPECT_EQ(b.deletable, 0);
    EXPECT_TRUE(b.value.same_handle(Value::integer(4)));
}

// The outcome depends on the state of the binding first and on strictness second: a const or an
// uninitialized name fails in sloppy code too, and strictness decides only when the name is
// missing.
TEST_F(Environments, DeclarativeSetMutableBindingErrors) {
    uint32_t env = fresh();
    DeclarativeEnvironment::create_immutable_binding(agent, env, n("c"));
    DeclarativeEnvironment::initialize_binding(agent, env, n("c"), Value::integer(1));
    DeclarativeEnvironment::create_mutable_binding(agent, env, n("u"), false);
    struct Case {
        const char* name;
        bool strict;
        ExceptionType kind;
        const char* message;
    } cases[] = {
        {"c", false, ExceptionType::TypeError, "invalid assignment to const 'c'"},
        {"c", true, ExceptionType::TypeError, "invalid assignment to const 'c'"},
        {"u", false, ExceptionType::ReferenceError, "Identifier 'u' has not been initialized."},
        {"zz", true, ExceptionType::ReferenceError, "Cannot assign to nonexisting binding 'zz'."},
    };
    // The strict "zz" case has to run before the sloppy assignment below, which creates the name
    // and would leave nothing missing.
    for (const Case& c : cases) {
        auto r = DeclarativeEnvironment::set_mutable_binding(agent, env, n(c.name),
                                                             Value::integer(2), c.strict);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(e.kind(r.error()), c.kind);
        EXPECT_EQ(e.message(r.error()), c.message);
    }
    // Sloppy assignment to a missing name creates a deletable binding.
    ASSERT_TRUE(
        DeclarativeEnvironment::set_mutable_binding(agent, env, n("zz"), Value::integer(7), false));
    EXPECT_TRUE(DeclarativeEnvironment::get_binding_value(agent, env, n("zz"))
                    ->same_handle(Value::integer(7)));
    // The new binding is the last one because bindings are appended.
    EXPECT_EQ(declarative_record(agent, env).bindings.back().deletable, 1);
}

TEST_F(Environments, AFunctionEnvironmentNamesAMissingStrictBindingItsOwnWay) {
    // A function record keeps its bindings in a declarative record and holds that record's handle,
    // so the handle is filled in before the record is pushed.
    FunctionEnvironmentRecord record;
    record.declarative = fresh();
    const uint32_t env = agent.heap.environments.function.push(record).one_based;
    // Created through the function environment and initialized through the declarative handle:
    // this works only because both reach the same table.
    FunctionEnvironment::create_mutable_binding(agent, env, n("a"), false);
    DeclarativeEnvironment::initialize_binding(agent, record.declarative, n("a"),
                                               Value::integer(1));
    auto missing =
        FunctionEnvironment::set_mutable_binding(agent, env, n("zz"), Value::integer(2), true);
    ASSERT_FALSE(missing);
    EXPECT_EQ(e.kind(missing.error()), ExceptionType::ReferenceError);
    // A declarative record words the same failure as "Cannot assign to nonexisting binding 'zz'.",
    // so the function environment cannot simply pass that error on.
    EXPECT_EQ(e.message(missing.error()), "Could not set mutable binding 'zz'.");
    // The found cases are the declarative ones; a sloppy missing name is
    // created.
    ASSERT_TRUE(
        FunctionEnvironment::set_mutable_binding(agent, env, n("a"), Value::integer(3), true));
    ASSERT_TRUE(
        FunctionEnvironment::set_mutable_binding(agent, env, n("zz"), Value::integer(4), false));
    // The results are read from the declarative record itself, which shows that both assignments
    // landed there.
    const uint32_t declarative = function_record(agent, env).declarative;
    EXPECT_TRUE(DeclarativeEnvironment::get_binding_value(agent, declarative, n("a"))
                    ->same_handle(Value::integer(3)));
    EXPECT_TRUE(DeclarativeEnvironment::get_binding_value(agent, declarative, n("zz"))
                    ->same_handle(Value::integer(4)));
}

// With 4 names there is no index and with 20 there is one, and both must end alike. For 4,
// deleting d0 turns d0 d1 d2 d3 into d3 d1 d2, and deleting d2 then leaves d3 d1.
TEST_F(Environments, DeletingMovesTheLastEntryIntoThePlaceAndKeepsTheIndexRight) {
    for (int count : {4, 20}) {
        uint32_t env = fresh();
        for (int i = 0; i < count; ++i)
            DeclarativeEnvironment::create_mutable_binding(agent, env, n("d" + std::to_string(i)),
                                                           i != 1);
        Value last = n("d" + std::to_string(count - 1));
        // Not deletable: nothing changes.
        EXPECT_FALSE(DeclarativeEnvironment::delete_binding(agent, env, n("d1")));
        EXPECT_EQ(declarative_record(agent, env).bindings.size(), size_t(count));
        ASSERT_TRUE(DeclarativeEnvironment::delete_binding(agent, env, n("d0")));
        EXPECT_FALSE(DeclarativeEnvironment::has_binding(agent, env, n("d0")));
        EXPECT_EQ(*find_key_index(declarative_record(agent, env), BindingKey::of(last)), 0u)
            << count;
        // Deleting the last entry leaves the other positions alone.
        Value before_last = n("d" + std::to_string(count - 2));
        // Taken before the deletion and compared afterwards. It is count - 2, now the last place,
        // so this deletion has no entry to move.
        uint32_t position =
            *find_key_index(declarative_record(agent, env), BindingKey::of(before_last));
        ASSERT_TRUE(DeclarativeEnvironment::delete_binding(agent, env, before_last));
        EXPECT_EQ(*find_key_index(declarative_record(agent, env), BindingKey::of(last)), 0u);
        EXPECT_EQ(position, uint32_t(count - 2));
        EXPECT_TRUE(DeclarativeEnvironment::has_binding(agent, env, n("d1")));
    }
}

// Deletions in any order from an indexed table: every name left is found
// at its position and every deleted one is absent, also where deleting took
// an entry out of the middle of a probe run (many tables, each hashed with
// its own seed, so runs that wrap around the slot table are met too).
TEST_F(Environments, TheIndexFindsEveryNameLeftAfterDeletionsInAnyOrder) {
    // A fixed starting state gives the same tables and deletions on every run, so a reported round
    // and deletion can be reproduced.
    uint64_t state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The upper bits are used because the low bits of such a generator repeat after short
        // periods.
        return uint32_t(state >> 33);
    };
    for (int round = 0; round < 40; ++round) {
        uint32_t env = fresh();
        std::vector<Value> names;
        // 17 to 136 names, so every table starts out indexed.
        const int count = 17 + int(next() % 120);
        for (int i = 0; i < count; ++i) {
            names.push_back(n((i % 3 ? "x" : "a_long_binding_name_") + std::to_string(i)));
            DeclarativeEnvironment::create_mutable_binding(agent, env, names.back(), true);
        }
        std::vector<Value> deleted;
        // Half the names go. A table of 17 shrinks to 9, below the count at which an index is
        // built, yet the index must stay and remain correct, since it is read after each deletion.
        for (int k = 0; k < count / 2; ++k) {
            const size_t pick = next() % names.size();
            ASSERT_TRUE(DeclarativeEnvironment::delete_binding(agent, env, names[pick]));
            deleted.push_back(names[pick]);
            names.erase(names.begin() + long(pick));
            auto& r = declarative_record(agent, env);
            ASSERT_EQ(r.index->size(), r.bindings.size());
            // Goes by the names the table itself holds, because its order differs from that of the
            // local list: the table moves its last entry into the gap, while the list closes up.
            for (uint32_t i = 0; i < r.bindings.size(); ++i)
                ASSERT_EQ(find_key_index(r, r.bindings[i].name), std::optional<uint32_t>(i))
                    << "round " << round << " deletion " << k;
            // All names deleted so far are tried again after each deletion, as a later move in the
            // index could bring a stale entry back within reach.
            for (Value gone : deleted)
                ASSERT_FALSE(DeclarativeEnvironment::has_binding(agent, env, gone));
        }
        // New names after the deletions go in and are found as well.
        for (int i = 0; i < 40; ++i) {
            Value added = n("y" + std::to_string(i));
            DeclarativeEnvironment::create_mutable_binding(agent, env, added, true);
            names.push_back(added);
        }
        for (Value name : names) ASSERT_TRUE(DeclarativeEnvironment::has_binding(agent, env, name));
        for (Value gone : deleted)
            ASSERT_FALSE(DeclarativeEnvironment::has_binding(agent, env, gone));
    }
}

// An import holds no value of its own but leads to a name in another module's record, here "x" in
// the importer to "value" in the target.
TEST_F(Environments, ModuleImportsAreImmutableAndReadThrough) {
    uint32_t target = push_module_environment(agent, EnvironmentIndex::none());
    uint32_t importer = push_module_environment(agent, EnvironmentIndex::none());
    ModuleEnvironment::create_binding(agent, target, n("value"), false);
    ModuleEnvironment::create_import_binding(agent, importer, n("x"), target, n("value"));
    EXPECT_TRUE(ModuleEnvironment::has_binding(agent, importer, n("x")));
    // The import exists before its target has a value, so the name is bound while the lookup gives
    // nothing.
    EXPECT_FALSE(ModuleEnvironment::lookup(agent, importer, n("x")).has_value());
    // Only the target's record is initialized. The importer is not touched, so the value found
    // next must come through the link.
    DeclarativeEnvironment::initialize_binding(agent, module_record(agent, target).declarative,
                                               n("value"), Value::integer(9));
    EXPECT_TRUE(ModuleEnvironment::lookup(agent, importer, n("x"))->same_handle(Value::integer(9)));
    auto write = ModuleEnvironment::set_mutable_binding(agent, importer, n("x"), Value::integer(1));
    ASSERT_FALSE(write);
    EXPECT_EQ(e.kind(write.error()), ExceptionType::TypeError);
    EXPECT_EQ(e.message(write.error()), "Cannot assign to immutable binding 'x'.");
}

// Both environments share one object and differ only in the flag, so the different answers for "x"
// come from the flag alone.
TEST_F(Environments, WithObjectsHonourUnscopablesOnlyWithTheWithFlag) {
    Value target = e.object();
    e.define(target, "x", Value::integer(1));
    Value unscopables = e.object();
    // A true value under the name hides it from the with environment.
    e.define(unscopables, "x", Value::boolean(true));
    (void)PropertyStorage::set(agent, target.heap_index(), target,
                               PropertyKey{Value::heap(Tag::Symbol, 13)},
                               PropertyDescriptor::data(unscopables, true, false, true));
    uint32_t with_env = push_object_environment(agent, target, true, EnvironmentIndex::none());
    uint32_t plain_env = push_object_environment(agent, target, false, EnvironmentIndex::none());
    EXPECT_FALSE(*ObjectEnvironment::has_binding(agent, with_env, n("x")));
    // Two results are unwrapped here, the attempt's and then the answer's; the try form must agree
    // with the plain one.
    EXPECT_FALSE(**ObjectEnvironment::try_has_binding(agent, with_env, n("x"), 0));
    EXPECT_TRUE(*ObjectEnvironment::has_binding(agent, plain_env, n("x")));
    EXPECT_FALSE(*ObjectEnvironment::has_binding(agent, plain_env, n("y")));
}

// A missing property is an error in strict code and undefined in sloppy code.
TEST_F(Environments, ObjectRecordReadsOfMissingProperties) {
    uint32_t env = push_object_environment(agent, e.object(), true, EnvironmentIndex::none());
    auto strict = ObjectEnvironment::get_binding_value(agent, env, n("x"), true);
    ASSERT_FALSE(strict);
    EXPECT_EQ(e.kind(strict.error()), ExceptionType::ReferenceError);
    EXPECT_EQ(e.message(strict.error()), "Property 'x' does not exist in object.");
    EXPECT_TRUE(ObjectEnvironment::get_binding_value(agent, env, n("x"), false)->is_undefined());
    auto quick = ObjectEnvironment::try_get_binding_value(agent, env, n("x"), true, 0);
    // The attempt itself succeeds and carries the error as its answer, so the outer result is
    // present and the inner one is not a value.
    ASSERT_TRUE(quick && !quick->has_value());
    EXPECT_EQ(e.message(quick->error()), "Property 'x' does not exist in object.");
}

TEST_F(Environments, OuterLinksAndRootedHandles) {
    uint32_t outer = fresh();
    uint32_t inner = push_declarative_environment(agent, EnvironmentIndex::declarative(outer));
    EXPECT_EQ(Environment::get_outer(agent, EnvironmentIndex::declarative(inner)),
              EnvironmentIndex::declarative(outer));
    // The global environment ends the chain: it has no outer one.
    EXPECT_TRUE(Environment::get_outer(agent, EnvironmentIndex::global(e.global_env)).is_none());
    // The scope has to be open before an environment is rooted, as the slot belongs to it.
    RootScope scope(agent);
    uint32_t slot = scope_environment(agent, EnvironmentIndex::global(e.global_env));
    // The slot records the kind of environment beside its handle, which lets the read below give
    // back a global index and not one of another kind.
    EXPECT_EQ((*agent.scoped_roots.borrow())[slot].kind, kRootGlobalEnvironment);
    EXPECT_EQ(scoped_environment(agent, slot), EnvironmentIndex::global(e.global_env));
    // Handles count from 1 and the printed form from 0, so handle 3 shows as 2.
    EXPECT_EQ(EnvironmentIndex::declarative(3).diagnostic(), "DeclarativeEnvironment(2)");
}

using EnvironmentsDeathTest = Environments;

// A declared mutable name must not be bound yet: on tables with room left
// (2 of 4, 5 of 8 bindings), a full one (4 of 4) and one past its index.
TEST_F(EnvironmentsDeathTest, DeclaringABoundNameStops) {
    // The declared room stays 4 for every count, so the larger tables have outgrown it by the time
    // the bound name is declared.
    for (uint32_t count : {1u, 3u, 4u, 20u}) {
        uint32_t env = fresh();
        for (uint32_t i = 0; i < count; ++i)
            DeclarativeEnvironment::declare_binding(agent, env, n("d" + std::to_string(i)), false,
                                                    Value::undefined(), 4);
        for (const char* name : {"d0", "x"}) {
            DeclarativeEnvironment::declare_binding(agent, env, n("x"), true, Value::empty(), 4);
            // The statement runs in a child process, so the stop leaves this process and its
            // tables intact and the loop can go on.
            EXPECT_DEATH(DeclarativeEnvironment::declare_binding(agent, env, n(name), false,
                                                                 Value::undefined(), 4),
                         "assertion failed: !self.has_binding\\(name\\)")
                << count << " " << name;
        }
    }
}

TEST_F(EnvironmentsDeathTest, BrokenInvariantsStop) {
    uint32_t env = fresh();
    DeclarativeEnvironment::create_mutable_binding(agent, env, n("x"), false);
    EXPECT_DEATH(DeclarativeEnvironment::create_mutable_binding(agent, env, n("x"), false),
                 "assertion failed: !self.has_binding\\(name\\)");
    // No record has handle 999. Direct access and the binding operation each stop with a message
    // of their own.
    EXPECT_DEATH(declarative_record(agent, 999), "Invalid environment handle");
    EXPECT_DEATH(DeclarativeEnvironment::has_binding(agent, 999, n("x")),
                 "DeclarativeEnvironment did not match to any vector index");
    uint32_t object_env =
        push_object_environment(agent, e.object(), false, EnvironmentIndex::none());
    // Object records do not support immutable bindings, so the call must stop instead of returning
    // an error that a caller could pass on.
    EXPECT_DEATH((void)Environment::create_immutable_binding(
                     agent, EnvironmentIndex::object(object_env), n("x")),
                 "Object Environment Record is never used");
    RootScope scope(agent);
    ScopedValue v = ScopedValue::scope(agent, n("a heap string value"));
    // The slot roots a string, not an environment. Its recorded kind exposes the mismatch, where
    // reading on would turn a string's position into an environment handle.
    EXPECT_DEATH(scoped_environment(agent, v.raw().heap_index()),
                 "Attempted to convert mismatched Scoped");
}

}  // namespace
