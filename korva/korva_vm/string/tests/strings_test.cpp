#include <gtest/gtest.h>

#include <set>
#include <string>

#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/string/string_query.h"
#include "korva/korva_vm/string/strings.h"

namespace {

using namespace korva;

class Strings : public testing::Test {
  protected:
    Value str(std::string_view text) { return String::from_str(agent, text); }
    std::string text_of(Value v) {
        NoGc scope(agent);
        return std::string(StringText(scope, v).view());
    }
    StringHeapData& record(Value v) { return agent.heap.strings[StringIndex{v.heap_index()}]; }
    StringStorage storage(Value v) { return record(v).storage(); }
    const SharedSlice& slice(Value v) { return *record(v).slice(); }
    // Capacity of the open store behind a shared string (0 once frozen).
    uint32_t pending_capacity(Value v) {
        return slice(v).store->with_pending(
            [](std::optional<StoreBytes>& p) { return p ? p->deque.capacity() : 0u; });
    }
    int64_t pending_base(Value v) {
        return slice(v).store->with_pending(
            [](std::optional<StoreBytes>& p) { return p ? p->base : 0; });
    }
    // Reads the text of a shared string without freezing its store.
    std::string peek(Value v) {
        return record(v).with_text([](Text t) { return std::string(t.view()); });
    }

    Agent agent;
};

const std::string kStringsLead = "\xED\xA0\xBD";   // U+D83D alone
const std::string kStringsTrail = "\xED\xB8\x80";  // U+DE00 alone

TEST_F(Strings, ShortTextIsInlineAndLongerTextIsInterned) {
    EXPECT_EQ(str("abcdefg").tag(), Tag::SmallString);
    Value a = str("abcdefgh");
    ASSERT_EQ(a.tag(), Tag::String);
    EXPECT_EQ(agent.allocated_since_collection, 44u);
    EXPECT_EQ(agent.payload_bytes_since_collection, 8u);
    Value b = str("abcdefgh");
    EXPECT_TRUE(a.same_handle(b));
    EXPECT_EQ(agent.heap.strings.size(), 1u);
    EXPECT_EQ(storage(a), StringStorage::Owned);
    EXPECT_EQ(text_of(a), "abcdefgh");
}

TEST_F(Strings, InterningSurvivesTableGrowth) {
    std::vector<Value> made;
    for (int i = 0; i < 200; ++i) made.push_back(str("string number " + std::to_string(i)));
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(str("string number " + std::to_string(i)).same_handle(made[i]));
    EXPECT_EQ(agent.heap.strings.size(), 200u);
}

TEST_F(Strings, StaticStringRefersToItsTextAndReusesAnEqualString) {
    static const char kText[] = "a fixed message text";
    Value s = static_string(agent, kText);
    EXPECT_EQ(storage(s), StringStorage::Static);
    NoGc scope(agent);
    EXPECT_EQ(StringText(scope, s).text().data, reinterpret_cast<const uint8_t*>(kText));
    Value owned = str("an owned text first");
    EXPECT_TRUE(static_string(agent, "an owned text first").same_handle(owned));
}

TEST_F(Strings, ConcatWithTheEmptyStringAnswersTheOtherOperand) {
    Value x = str("some heap text");
    EXPECT_TRUE(String::concat(agent, Value::empty_string(), x).bits_equal(x));
    EXPECT_TRUE(String::concat(agent, x, Value::empty_string()).bits_equal(x));
    Value small = str("ab");
    EXPECT_TRUE(String::concat(agent, small, Value::empty_string()).bits_equal(small));
}

TEST_F(Strings, SurrogateHalvesJoinAtTheSeam) {
    Value joined = String::concat(agent, str(kStringsLead), str(kStringsTrail));
    ASSERT_EQ(joined.tag(), Tag::SmallString);
    EXPECT_EQ(text_of(joined), "\xF0\x9F\x98\x80");
    // A long left operand: the pair is joined, not interned as 6 separate bytes.
    Value long_joined =
        String::concat(agent, str("abcdefgh" + kStringsLead), str(kStringsTrail + "z"));
    EXPECT_EQ(text_of(long_joined), "abcdefgh\xF0\x9F\x98\x80z");
}

TEST_F(Strings, PushStringJoinsAPairSplitAcrossTheSeam) {
    wtf8::TextBuffer buffer;
    push_string(agent, buffer, str("abcdefgh" + kStringsLead));
    push_string(agent, buffer, str(kStringsTrail));
    EXPECT_EQ(buffer.view(), "abcdefgh\xF0\x9F\x98\x80");
}

TEST_F(Strings, HashFirstConcatenationFindsTheExistingResult) {
    Value a = String::concat(agent, str("abcd"), str("efgh"));
    ASSERT_EQ(a.tag(), Tag::String);
    uint32_t count = agent.heap.strings.size();
    Value b = String::concat(agent, str("abcd"), str("efgh"));
    EXPECT_TRUE(a.same_handle(b));
    EXPECT_EQ(agent.heap.strings.size(), count);
    EXPECT_TRUE(str("abcdefgh").same_handle(a));
    // Content hashes compose: the concatenation's hash is the hash of its text.
    EXPECT_EQ(string_content_hash(agent, a),
              agent.heap.string_hasher.hash(0, reinterpret_cast<const uint8_t*>("abcdefgh"), 8));
}

TEST_F(Strings, ResultsOf256BytesAndMoreAreConcatenationKind) {
    std::string half(128, 'a');
    Value r256 = String::concat(agent, str(half), str(std::string(128, 'b')));
    Value r255 = String::concat(agent, str(half), str(std::string(127, 'b')));
    EXPECT_EQ(storage(r256), StringStorage::OwnedConcat);
    EXPECT_EQ(storage(r255), StringStorage::Owned);

    Value onto255 = String::concat(agent, r255, str("c"));
    EXPECT_EQ(storage(onto255), StringStorage::OwnedConcat);  // hash-first path, 256 bytes
    Value onto256 = String::concat(agent, r256, str("c"));
    EXPECT_EQ(storage(onto256), StringStorage::Shared);
}

TEST_F(Strings, AppendsGrowTheStoreInPlaceByTheGrowthRule) {
    Value s = String::concat(agent, str(std::string(128, 'a')), str(std::string(128, 'b')));
    Value t = String::concat(agent, s, str("1"));
    ASSERT_EQ(storage(t), StringStorage::Shared);
    EXPECT_EQ(pending_capacity(t), 257u);
    EXPECT_EQ(agent.string_store_accounting->live_bytes.load(), 257u + 80u);
    Value u = String::concat(agent, t, str("2"));
    EXPECT_TRUE(slice(u).store == slice(t).store);
    EXPECT_EQ(pending_capacity(u), 321u);  // 257 + 64
    EXPECT_EQ(agent.string_store_accounting->live_bytes.load(), 321u + 80u);
    EXPECT_EQ(agent.string_store_accounting->bytes_since_collection.load(), 321u + 80u);
    EXPECT_EQ(peek(u), std::string(128, 'a') + std::string(128, 'b') + "12");
    EXPECT_EQ(peek(t), std::string(128, 'a') + std::string(128, 'b') + "1");
}

TEST_F(Strings, GrowthTargetTakesAQuarterAndHonoursTheCapacityLimit) {
    StringStoreAccounting accounting;
    EXPECT_EQ(store_growth_target(1000, 1001, accounting), 1250u);
    EXPECT_EQ(store_growth_target(257, 258, accounting), 321u);
    EXPECT_EQ(store_growth_target(1000, 2000, accounting), 2000u);  // never below the need
    accounting.capacity_limit = 1100;
    EXPECT_EQ(store_growth_target(1000, 1001, accounting), 1100u);
    EXPECT_EQ(store_growth_target(1000, 1200, accounting), 1200u);
}

// A heap string's text and whether it is all ASCII from one lookup, for
// each storage kind, with the length counted before or only on the ask.
TEST_F(Strings, HeapStringBytesAgreeWithTheTextAndItsUnits) {
    const std::string long_ascii(300, 'q');
    const struct {
        Value string;
        bool ascii;
        bool counted_first;
    } cases[] = {
        {str("eight bytes"), true, false},
        {str("eight bytes more"), true, true},
        {str("caf\xC3\xA9 au lait"), false, false},
        {str("\xF0\x9F\x98\x80 grin \xE2\x80\xB0"), false, true},
        {String::concat(agent, str(long_ascii), str("tail")), true, false},
        {String::concat(agent, str(long_ascii), str("\xC3\xA9")), false, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.string.is_heap_string());
        if (c.counted_first) {
            EXPECT_EQ(string_utf16_len(agent, c.string) == String::len(agent, c.string), c.ascii);
        }
        const std::string expected = text_of(c.string);
        NoGc scope(agent);
        const HeapStringBytes got = heap_string_bytes(scope, c.string);
        EXPECT_EQ(got.ascii, c.ascii) << expected;
        EXPECT_EQ(std::string(got.text.view()), expected);
    }
}

// Content hashes with little between them, as texts that differ in their
// last byte have (consecutive values), or that differ only in their high
// word, still take places and control bytes spread over the whole table.
TEST_F(Strings, TableHashesOfNearbyContentHashesSpread) {
    const uint64_t base = 0x0123456789ABCDEFull & kHashPrime;
    const struct {
        const char* what;
        uint64_t step;
    } sets[] = {{"consecutive", 1}, {"high word", uint64_t(1) << 32}, {"every 64", 64}};
    for (const auto& set : sets) {
        std::set<uint32_t> places;  // the low 10 bits: a table of 1,024 groups
        std::set<uint32_t> controls;
        for (uint64_t i = 0; i < 4096; ++i) {
            const uint64_t h = string_table_hash(agent.heap, (base + i * set.step) % kHashPrime);
            places.insert(uint32_t(h) & 1023);
            controls.insert(uint32_t(h >> 57));
        }
        // 4,096 random draws leave about 19 of 1,024 places and none of the
        // 128 control values unused.
        EXPECT_GE(places.size(), 950u) << set.what;
        EXPECT_GE(controls.size(), 120u) << set.what;
    }
}

TEST_F(Strings, ConcatenatingTheSameExtendablePairTwiceGivesOneHandle) {
    Value s = String::concat(agent, str(std::string(200, 'x')), str(std::string(100, 'y')));
    Value a = String::concat(agent, s, str("tail text"));
    Value b = String::concat(agent, s, str("tail text"));
    EXPECT_TRUE(a.same_handle(b));
    Value p = String::concat(agent, str("head text"), s);
    Value q = String::concat(agent, str("head text"), s);
    EXPECT_TRUE(p.same_handle(q));
}

TEST_F(Strings, PrependMovesTheBaseBelowZeroAndOlderSlicesKeepTheirText) {
    Value s = String::concat(agent, str(std::string(128, 'a')), str(std::string(128, 'b')));
    Value t = String::concat(agent, str("<<"), s);
    ASSERT_EQ(storage(t), StringStorage::Shared);
    Value u = String::concat(agent, str("[["), t);
    EXPECT_TRUE(slice(u).store == slice(t).store);
    EXPECT_LT(pending_base(u), 0);
    EXPECT_EQ(text_of(t), "<<" + std::string(128, 'a') + std::string(128, 'b'));
    EXPECT_EQ(text_of(u), "[[<<" + std::string(128, 'a') + std::string(128, 'b'));
    // The hash of a prepend result is the hash of its text.
    std::string full = text_of(u);
    EXPECT_EQ(string_content_hash(agent, u),
              agent.heap.string_hasher.hash(0, reinterpret_cast<const uint8_t*>(full.data()),
                                            full.size()));
}

TEST_F(Strings, AfterAReadTheNextAppendReusesAdjacentBytesOrMakesANewStore) {
    Value s = String::concat(agent, str(std::string(128, 'a')), str(std::string(128, 'b')));
    Value t = String::concat(agent, s, str("X"));
    Value u = String::concat(agent, t, str("YZ"));  // in place: t's store holds ...XYZ
    EXPECT_EQ(text_of(t),
              std::string(128, 'a') + std::string(128, 'b') + "X");  // freezes the store
    EXPECT_TRUE(slice(t).store->is_frozen());

    Value again = String::concat(agent, t, str("YZ"));  // the same text follows t: found
    EXPECT_TRUE(again.same_handle(u));
    uint32_t before = agent.heap.strings.size();
    Value other = String::concat(agent, t, str("Y"));  // adjacent bytes, new slice, nothing copied
    EXPECT_EQ(agent.heap.strings.size(), before + 1);
    EXPECT_TRUE(slice(other).store == slice(t).store);
    Value fresh = String::concat(agent, t, str("Q"));  // not adjacent: a new store
    EXPECT_FALSE(slice(fresh).store == slice(t).store);
    EXPECT_EQ(pending_capacity(fresh), 258u);
    EXPECT_EQ(text_of(fresh), std::string(128, 'a') + std::string(128, 'b') + "XQ");
}

TEST_F(Strings, RepeatingAnAppendInAnOpenStoreFindsTheFirstResult) {
    Value s = String::concat(agent, str(std::string(128, 'a')), str(std::string(128, 'b')));
    Value t = String::concat(agent, s, str("ab"));
    Value x = String::concat(agent, t, str("cd"));  // in place: the store holds ...abcd
    ASSERT_FALSE(slice(x).store->is_frozen());
    // t is no longer the latest result; "cd" already follows it in the same
    // open store, and the built slice equals x.
    Value y = String::concat(agent, t, str("cd"));
    EXPECT_TRUE(y.same_handle(x));
    EXPECT_FALSE(slice(x).store->is_frozen());
}

TEST_F(Strings, RecordEqualityAcrossStorageVariantsAndStores) {
    Value s = String::concat(agent, str(std::string(128, 'a')), str(std::string(128, 'b')));
    Value t = String::concat(agent, s, str("ab"));  // store 1
    Value x = String::concat(agent, t, str("cd"));  // store 1, in place
    const std::string t_text = std::string(128, 'a') + std::string(128, 'b') + "ab";
    auto text = [](std::string_view v) {
        return Text{reinterpret_cast<const uint8_t*>(v.data()), uint32_t(v.size())};
    };

    wtf8::TextBuffer buffer;
    buffer.push_text(t_text);
    StringHeapData owned =
        StringHeapData::owned(std::move(buffer), StringStorage::Owned, kHashNotComputed);
    EXPECT_TRUE(StringHeapData::eq(owned, record(t)));
    EXPECT_FALSE(StringHeapData::eq(owned, record(x)));

    // The same text in a second store, and a second slice of store 1.
    StringHeapData other_store =
        build_concatenation(agent, record(s), text("ab"), ConcatSide::Append, 0, 0);
    EXPECT_FALSE(other_store.slice()->store == slice(t).store);
    EXPECT_TRUE(StringHeapData::eq(other_store, record(t)));
    StringHeapData same_store =
        build_concatenation(agent, record(t), text("cd"), ConcatSide::Append, 0, 0);
    EXPECT_TRUE(same_store.slice()->store == slice(x).store);
    EXPECT_TRUE(StringHeapData::eq(same_store, record(x)));
    EXPECT_FALSE(StringHeapData::eq(same_store, record(t)));
    EXPECT_FALSE(slice(x).store->is_frozen());  // comparing froze nothing
}

TEST_F(Strings, TrailSurrogateOntoAnExtendableStringTakesTheCopyingPath) {
    Value s = String::concat(agent, str(std::string(300, 'a')), str(kStringsLead));
    ASSERT_TRUE(record(s).is_extendable());
    Value joined = String::concat(agent, s, str(kStringsTrail + "!"));
    EXPECT_EQ(text_of(joined), std::string(300, 'a') + "\xF0\x9F\x98\x80!");
    EXPECT_EQ(storage(joined), StringStorage::OwnedConcat);
}

// A heap string of `length` bytes whose text is never read: the length
// checks look only at lengths.
Value huge_static(Agent& agent, uint32_t length, uint64_t fake_hash) {
    static const uint8_t kNothing[1] = {0};
    return String::from_string(agent, StringHeapData::static_text(kNothing, length, fake_hash));
}

TEST_F(Strings, LengthCheckRefusesResultsPast2Pow30Minus1) {
    Value half = huge_static(agent, uint32_t(1) << 29, 1);
    Value rest = huge_static(agent, (uint32_t(1) << 29) - 1, 2);
    EXPECT_TRUE(String::allocate_concatenation(agent, half, rest).has_value());
    auto refused = String::allocate_concatenation(agent, half, half);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(error_kind(agent, refused.error().value), ExceptionType::RangeError);
    EXPECT_EQ(error_message(agent, refused.error().value), "Invalid string length");

    const Value list[] = {half, rest, Value::small_string("a")};
    auto many = String::allocate_concatenation_many(agent, list);
    ASSERT_FALSE(many.has_value());
    EXPECT_EQ(error_message(agent, many.error().value), "Invalid string length");
}

TEST_F(Strings, ResultOverTheHeapLimitIsRefusedBeforeAnyWork) {
    agent.heap_limit = 1u << 20;
    Value a = huge_static(agent, 1u << 19, 1);
    Value b = huge_static(agent, (1u << 19) + 1, 2);
    auto refused = String::allocate_concatenation(agent, a, b);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(error_kind(agent, refused.error().value), ExceptionType::RangeError);
    EXPECT_EQ(error_message(agent, refused.error().value),
              "Out of memory: allocation over the heap limit");
    EXPECT_TRUE(String::allocate_concatenation(agent, a, Value::empty_string()).has_value());
}

TEST_F(Strings, EstimateIsZeroForAnInPlaceAppendThatFits) {
    Value s = String::concat(agent, str(std::string(3000, 'a')), str(std::string(3000, 'b')));
    Value t = String::concat(agent, s, str("1"));  // store of exactly 6001 bytes
    Value u = String::concat(agent, t, str("2"));  // grows to 6001 + 1500
    StringIndex ui{u.heap_index()};
    Text small{reinterpret_cast<const uint8_t*>("xyz"), 3};
    EXPECT_EQ(String::concatenation_bytes_estimate(agent, ui, small, ConcatSide::Append), 0u);
    StringIndex ti{t.heap_index()};  // no longer the latest result: not adjacent to "xyz"
    EXPECT_EQ(String::concatenation_bytes_estimate(agent, ti, small, ConcatSide::Append),
              6001u + 3u + 80u);
}

}  // namespace

namespace {

// Reference model of a concatenation: the bytes joined, with a lead
// surrogate at the end of the left text merged with a trail surrogate at the
// start of the right one.
std::string joined(const std::string& left, const std::string& right) {
    wtf8::TextBuffer b;
    b.push_text(left);
    b.push_text(right);
    return std::string(b.view());
}

// Random sequences of appends, prepends, pairings and reads of existing
// strings, checked against the model: the text, its hash, its UTF-16 length
// and interning (equal texts have one handle).
TEST_F(Strings, RandomConcatenationsAgreeWithTheModel) {
    const std::string chunks[] = {"a",
                                  "bc",
                                  "defg",
                                  "0123456789",
                                  kStringsLead,
                                  kStringsTrail,
                                  kStringsLead + "x",
                                  "y" + kStringsTrail,
                                  "\xC3\xA9",
                                  "\xF0\x9F\x98\x80",
                                  std::string(300, 'L'),
                                  std::string(40, 'm')};
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto next = [&](uint32_t n) {
        seed = splitmix64_finish(seed + 0x9E3779B97F4A7C15ull);
        return uint32_t(seed % n);
    };
    std::vector<std::pair<Value, std::string>> values;
    for (const auto& p : chunks) values.emplace_back(str(p), p);
    for (int step = 0; step < 3000; ++step) {
        auto [a, at] = values[next(uint32_t(values.size()))];
        auto [b, bt] = values[next(uint32_t(values.size()))];
        uint32_t op = next(10);
        if (op == 0) {
            EXPECT_EQ(text_of(a), at);  // a read that freezes a store
            continue;
        }
        if (op <= 3) b = str(bt = chunks[next(12)]);  // a fresh short chunk
        Value r;
        std::string rt;
        if (op % 2) {
            r = String::concat(agent, a, b);
            rt = joined(at, bt);
        } else {
            r = String::concat(agent, b, a);
            rt = joined(bt, at);
        }
        ASSERT_EQ(String::len(agent, r), rt.size()) << step;
        ASSERT_EQ(r.is_heap_string() ? peek(r) : std::string(r.small_string_view()), rt) << step;
        ASSERT_EQ(string_content_hash(agent, r),
                  agent.heap.string_hasher.hash(0, reinterpret_cast<const uint8_t*>(rt.data()),
                                                rt.size()))
            << step;
        if (r.is_heap_string()) {
            ASSERT_EQ(record(r).utf16_len(),
                      wtf8::utf16_length(reinterpret_cast<const uint8_t*>(rt.data()),
                                         uint32_t(rt.size())));
        }
        if (rt.size() < 20000) values.emplace_back(r, rt);
    }
    for (const auto& [v, t] : values) ASSERT_TRUE(str(t).same_handle(v)) << t.size();
}

// A short join of several parts is the string the pair-by-pair
// concatenation gives: the same text, hash and handle, with surrogate pairs
// merged at any seam (across empty parts too). It makes one record at most,
// none when the result exists, and stays inline up to 7 bytes.
TEST_F(Strings, AShortJoinIsThePairwiseConcatenationInOneRecord) {
    const std::vector<std::vector<std::string>> cases = {
        {"String for key ", "0.123456789", " in leaf node"},
        {"ab", "cd", "ef", "gh"},
        {"a", "b", "c"},
        {"", "", ""},
        {"abcdefgh" + kStringsLead, kStringsTrail + "z", "tail"},
        {"abcdefgh" + kStringsLead, "", kStringsTrail},
        {kStringsLead, kStringsTrail, kStringsLead, kStringsTrail},
        {"x", kStringsLead, kStringsTrail + "yyyyyyyy"},
        {"abcdefgh", kStringsLead, kStringsTrail},
        {std::string(100, 'p'), std::string(100, 'q'), std::string(55, 'r')},
        {"ab", "cdefghijklmnop", "q", "rstuvwxyz0123", "", "45678901"},
        {"abcdefghijk", "lmnopqrstuvwxyz", "0123456789", "!"},
    };
    for (const auto& texts : cases) {
        std::vector<Value> parts;
        std::string expected;
        for (const std::string& t : texts) {
            parts.push_back(str(t));
            expected = joined(expected, t);
        }
        const uint32_t records = agent.heap.strings.size();
        Value once = String::concat_short(agent, parts);
        EXPECT_LE(agent.heap.strings.size(), records + 1) << expected;
        EXPECT_EQ(once.tag(), expected.size() <= 7 ? Tag::SmallString : Tag::String) << expected;
        EXPECT_EQ(text_of(once), expected);
        EXPECT_EQ(string_content_hash(agent, once),
                  agent.heap.string_hasher.hash(
                      0, reinterpret_cast<const uint8_t*>(expected.data()), expected.size()))
            << expected;
        const uint32_t after = agent.heap.strings.size();
        EXPECT_TRUE(String::concat_short(agent, parts).bits_equal(once)) << expected;
        EXPECT_EQ(agent.heap.strings.size(), after) << expected;
        Value pairwise = parts[0];
        for (size_t i = 1; i < parts.size(); ++i)
            pairwise = String::concat(agent, pairwise, parts[i]);
        EXPECT_TRUE(pairwise.bits_equal(once)) << expected;
        EXPECT_TRUE(str(expected).bits_equal(once)) << expected;
    }
}

// The latest short join that reached the string table is answered again
// for exactly the same parts, and for nothing else: not for other parts,
// orders or counts, and not after a collection, which renumbers strings.
TEST_F(Strings, AShortJoinIsRememberedForTheSamePartsUntilACollection) {
    RootScope roots(agent);
    str("a string that dies at the first collection");
    const Value head = str("String for key "), key = str("0.123456789"),
                tail = str(" in leaf node");
    const Value small = str("ab");
    const std::vector<Value> parts{head, key, tail};
    const Value once = String::concat_short(agent, parts);
    ASSERT_EQ(once.tag(), Tag::String);
    ASSERT_TRUE(String::remembered_concat(agent, parts).has_value());
    EXPECT_TRUE(String::remembered_concat(agent, parts)->bits_equal(once));
    const std::vector<std::vector<Value>> others = {
        {head, tail, key}, {head, key},        {head, key, tail, small},
        {key, key, tail},  {small, key, tail},
    };
    for (size_t i = 0; i < others.size(); ++i)
        EXPECT_FALSE(String::remembered_concat(agent, others[i])) << i;
    // A join that stays inline leaves the kept one in place; one of more
    // than four parts is not kept.
    EXPECT_EQ(String::concat_short(agent, std::vector<Value>{small, small}).tag(),
              Tag::SmallString);
    EXPECT_TRUE(String::remembered_concat(agent, parts).has_value());
    const std::vector<Value> five{small, small, small, small, small};
    const Value long_join = String::concat_short(agent, five);
    EXPECT_EQ(text_of(long_join), "ababababab");
    EXPECT_FALSE(String::remembered_concat(agent, five));

    std::vector<ScopedValue> kept;
    for (Value v : parts) kept.push_back(ScopedValue::scope(agent, v));
    ASSERT_EQ(heap_gc::collect_and_resize(agent.gc()).outcome,
              heap_gc::CollectionOutcome::Collected);
    std::vector<Value> moved;
    for (const ScopedValue& v : kept) moved.push_back(v.get(agent));
    ASSERT_NE(moved[0].heap_index(), head.heap_index());
    EXPECT_FALSE(String::remembered_concat(agent, moved));
    EXPECT_FALSE(String::remembered_concat(agent, parts));
    const Value again = String::concat_short(agent, moved);
    EXPECT_EQ(text_of(again), "String for key 0.123456789 in leaf node");
    EXPECT_TRUE(String::remembered_concat(agent, moved)->bits_equal(again));
}

}  // namespace
