#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/json/arena.h"
#include "sandbox/json/json.h"

namespace {

using json::JsonKind;
using json::JsonValue;
using json::TreeArena;

JsonValue parsed(std::string_view text) {
    auto v = json::parse(text);
    if (!v) ADD_FAILURE() << "does not parse: " << text;
    return v ? std::move(*v) : JsonValue();
}

TEST(JsonValueGet, NonObjectsHaveNoMembers) {
    for (const char* text : {"1", "\"a\"", "[{\"a\":1}]", "true", "null"}) {
        SCOPED_TRACE(text);
        JsonValue v = parsed(text);
        EXPECT_EQ(v.get("a"), nullptr);
        EXPECT_EQ(v.get(""), nullptr);
    }
}

TEST(JsonValueGet, FirstOfDuplicateKeysWins) {
    JsonValue v = parsed(R"({"a":1,"b":2,"a":3})");
    ASSERT_NE(v.get("a"), nullptr);
    EXPECT_EQ(v.get("a")->as_number(), 1);
    EXPECT_EQ(v.get("c"), nullptr);
}

TEST(JsonValueGet, KeysAreComparedAsBytes) {
    // Precomposed e-acute and e with a combining accent are different keys,
    // as are keys that differ only in case or in an embedded NUL.
    JsonValue v;
    v.insert_int("\xC3\xA9", 1).insert_int("e\xCC\x81", 2).insert_int("Key", 3);
    v.insert_int(std::string_view("k\0x", 3), 4);
    EXPECT_EQ(v.as_object().size(), 4u);
    EXPECT_EQ(v.get("\xC3\xA9")->as_number(), 1);
    EXPECT_EQ(v.get("e\xCC\x81")->as_number(), 2);
    EXPECT_EQ(v.get("key"), nullptr);
    EXPECT_EQ(v.get("k"), nullptr);
    EXPECT_EQ(v.get(std::string_view("k\0x", 3))->as_number(), 4);
}

TEST(JsonValueInsert, NonObjectTargetBecomesObjectWithOneEntry) {
    for (const char* text : {"5", "\"text\"", "[1,2]", "false", "null"}) {
        SCOPED_TRACE(text);
        JsonValue v = parsed(text);
        v.insert_bool("x", true);
        ASSERT_TRUE(v.is_object());
        EXPECT_EQ(json::to_string(v), R"({"x":true})");
    }
}

TEST(JsonValueInsert, ExistingKeyIsReplacedInPlace) {
    JsonValue v;
    v.insert_int("a", 1).insert_int("b", 2).insert_int("c", 3);
    v.insert_str("b", "two");
    EXPECT_EQ(json::to_string(v), R"({"a":1,"b":"two","c":3})");
}

TEST(JsonValueInsert, OnlyFirstOfParsedDuplicatesIsReplaced) {
    JsonValue v = parsed(R"({"a":1,"x":0,"a":2})");
    v.insert_f64("a", 9.5);
    EXPECT_EQ(json::to_string(v), R"({"a":9.5,"x":0,"a":2})");
}

TEST(JsonValueInsert, ConvenienceFormsStoreTheirKinds) {
    JsonValue v;
    std::string owned(100, 'z');  // long enough to live outside the string object
    const char* buffer = owned.data();
    v.insert_str("s", "borrowed")
        .insert_owned_str("o", std::move(owned))
        .insert_f64("f", -0.25)
        .insert_int("i", -1)
        .insert_int("min", INT32_MIN)
        .insert_bool("b", false)
        .insert("n", JsonValue());
    EXPECT_EQ(v.get("s")->as_string(), "borrowed");
    EXPECT_EQ(v.get("o")->as_string(), std::string(100, 'z'));
    EXPECT_EQ(v.get("o")->as_string().data(), buffer) << "the owned buffer was copied";
    EXPECT_EQ(v.get("f")->as_number(), -0.25);
    EXPECT_EQ(v.get("i")->as_number(), -1.0);
    EXPECT_EQ(v.get("min")->as_number(), -2147483648.0);
    EXPECT_EQ(v.get("b")->kind(), JsonKind::boolean);
    EXPECT_FALSE(v.get("b")->as_bool());
    EXPECT_TRUE(v.get("n")->is_null());
}

TEST(JsonValueInsert, KeyFromTheTargetsOwnContentsSurvives) {
    // The key points into the string that the insert replaces.
    JsonValue v = JsonValue::make_string("a key long enough to be on the heap");
    v.insert_int(v.as_string(), 7);
    EXPECT_EQ(json::to_string(v), R"({"a key long enough to be on the heap":7})");
}

TEST(JsonValueMove, AssigningAChildToItsParent) {
    JsonValue v = parsed(R"([{"a":[1,2]},3])");
    v = std::move(v.as_array()[0]);
    EXPECT_EQ(json::to_string(v), R"({"a":[1,2]})");
    v = std::move(*v.get("a"));
    EXPECT_EQ(json::to_string(v), "[1,2]");
}

TEST(JsonValueClone, DeepCopyKeepsDuplicatesAndOrder) {
    JsonValue original = parsed(R"({"k":[1,{"k":2}],"z":"s","k":null})");
    JsonValue copy = original.clone();
    EXPECT_EQ(json::to_string(copy), R"({"k":[1,{"k":2}],"z":"s","k":null})");
    copy.get("k")->as_array()[1].insert_int("k", 5);
    copy.insert_str("z", "t");
    EXPECT_EQ(json::to_string(original), R"({"k":[1,{"k":2}],"z":"s","k":null})");
    EXPECT_EQ(json::to_string(copy), R"({"k":[1,{"k":5}],"z":"t","k":null})");
}

TEST(JsonValueDestroy, VeryDeepTreesAreDroppedWithoutRecursion) {
    // Far deeper than the stack could take with one frame per level.
    constexpr int kLevels = 300'000;
    JsonValue arrays = JsonValue::make_number(1);
    JsonValue objects = JsonValue::make_null();
    for (int i = 0; i < kLevels; ++i) {
        JsonValue::Array a;
        a.push_back(std::move(arrays));
        a.push_back(JsonValue::make_array());
        arrays = JsonValue::make_array(std::move(a));
        JsonValue o;
        o.insert("next", std::move(objects));
        objects = std::move(o);
    }
    arrays = JsonValue();
    objects.insert_int("next", 0);  // replacing a deep member drops it too
    EXPECT_EQ(json::to_string(objects), R"({"next":0})");
}

TEST(JsonValueDeep, TreesOfAnyDepthAreWrittenAndCloned) {
    // Deeper than the stack could take with one frame per level, in any build.
    constexpr int kLevels = 300'000;
    JsonValue tree = JsonValue::make_number(1);
    for (int i = 0; i < kLevels; ++i) {
        JsonValue::Array a;
        a.push_back(JsonValue::make_bool(i % 2 == 0));
        a.push_back(std::move(tree));
        JsonValue o;
        o.insert("k", JsonValue::make_array(std::move(a)));
        tree = std::move(o);
    }
    const std::string text = json::to_string(tree);
    EXPECT_EQ(text.size(), static_cast<size_t>(kLevels) * 8 + kLevels / 2 * 11 + 1);
    EXPECT_EQ(text.substr(0, 24), R"({"k":[false,{"k":[true,{)");
    EXPECT_EQ(text.substr(text.size() - 8), "]}]}]}]}");
    JsonValue copy = tree.clone();
    EXPECT_EQ(json::to_string(copy), text);
    // The copy is its own: changing the original leaves it as it was.
    tree.get("k")->as_array()[0] = JsonValue::make_null();
    EXPECT_EQ(json::to_string(copy), text);
}

TEST(JsonValueAccess, ReadingAnotherKindsPayloadStops) {
    JsonValue v = JsonValue::make_number(1);
    EXPECT_DEATH((void)v.as_string(), "as_string");
    EXPECT_DEATH((void)v.as_object(), "as_object");
}

TEST(TreeArena, BlocksComeFromChunksUntilSealed) {
    TreeArena& arena = *TreeArena::create(0);
    arena.retain();
    // The first chunk is small, so the larger requests open new chunks; one
    // past the largest chunk takes a chunk of its own between the others.
    std::vector<std::pair<int*, size_t>> blocks;
    for (size_t n : {1u, 3u, 100u, 5000u, 2u, 70000u, 600000u, 9u, 70000u}) {
        (void)arena.take_bytes(n % 7);  // leaves the cursor unaligned
        int* p = static_cast<int*>(arena.take(n * sizeof(int)));
        ASSERT_NE(p, nullptr) << n;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % TreeArena::kBlockAlign, 0u) << n;
        for (size_t i = 0; i < n; ++i) p[i] = static_cast<int>(i);  // writable, whole
        blocks.emplace_back(p, n);
    }
    // No two blocks overlap, and each still holds what was written.
    for (size_t i = 0; i < blocks.size(); ++i) {
        for (size_t j = 0; j < blocks.size(); ++j) {
            if (i == j) continue;
            const bool apart = blocks[i].first + blocks[i].second <= blocks[j].first ||
                               blocks[j].first + blocks[j].second <= blocks[i].first;
            EXPECT_TRUE(apart) << i << " " << j;
        }
        EXPECT_EQ(blocks[i].first[blocks[i].second - 1], static_cast<int>(blocks[i].second - 1));
    }
    arena.seal();
    EXPECT_EQ(arena.take(8), nullptr);
    EXPECT_EQ(arena.take_bytes(8), nullptr);
    arena.release();  // the sanitizer build reports chunks not given back
}

// The full-size chunks of a tree that is gone wait for the next parse, and
// go back to the heap when the process asks.
TEST(TreeArena, SpareChunksAreKeptUntilGivenBack) {
    json::give_back_spare_chunks();
    std::string big = "[";
    for (int i = 0; i < 200000; ++i) big += "{\"n\":[" + std::to_string(i * 7) + "]},";
    big += "0]";
    {
        std::optional<JsonValue> tree = json::parse(big);
        ASSERT_TRUE(tree.has_value());
    }
    const size_t kept = json::spare_chunk_count();
    EXPECT_GE(kept, 2u) << "a multi-megabyte parse leaves full-size chunks";
    {
        std::optional<JsonValue> again = json::parse(big);  // takes them back
        ASSERT_TRUE(again.has_value());
        EXPECT_LT(json::spare_chunk_count(), kept);
        EXPECT_EQ(again->as_array().size(), 200001u);
    }
    json::give_back_spare_chunks();
    EXPECT_EQ(json::spare_chunk_count(), 0u);
    std::optional<JsonValue> after = json::parse(big);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->as_array()[199999].get("n")->as_array()[0].as_number(), 199999 * 7.0);
}

// A parsed tree's containers share its arena: whatever is moved out, grown
// or copied must stay valid after the rest of the tree is gone.
TEST(TreeArena, ContainersOutliveTheTreeTheyWereParsedIn) {
    JsonValue kept_array;
    JsonValue kept_object;
    JsonValue copy;
    {
        JsonValue root = parsed(R"({"a":[1,[2,3],{"k":"v"}],"b":{"x":[true],"y":null},"c":[]})");
        kept_array = std::move(*root.get("a"));
        kept_object = std::move(*root.get("b"));
        copy = root.clone();
    }
    // Growth after the parse takes heap blocks beside the arena's ones.
    for (int i = 0; i < 100; ++i) kept_array.as_array().push_back(JsonValue::make_number(i));
    kept_array.as_array().erase(kept_array.as_array().begin() + 3, kept_array.as_array().end());
    kept_object.insert("z", JsonValue::make_array());
    kept_object.get("x")->as_array().push_back(JsonValue::make_bool(false));
    EXPECT_EQ(json::to_string(kept_array), R"([1,[2,3],{"k":"v"}])");
    EXPECT_EQ(json::to_string(kept_object), R"({"x":[true,false],"y":null,"z":[]})");
    EXPECT_EQ(json::to_string(copy), R"({"a":null,"b":null,"c":[]})");
}

TEST(TreeArena, ContainersMoveAndSwapBetweenParsedAndBuiltTrees) {
    JsonValue built = JsonValue::make_array();
    for (int i = 0; i < 5; ++i) built.as_array().push_back(JsonValue::make_number(i));
    JsonValue first = parsed(R"([["p",1],{"q":2}])");
    JsonValue second = parsed(R"({"r":[3,4]})");

    // Containers assigned and swapped across trees carry their blocks.
    JsonValue::Array moved = std::move(first.as_array()[0].as_array());
    first.as_array()[0] = std::move(built);
    std::swap(second.get("r")->as_array(), moved);
    built = std::move(second);
    second = JsonValue();
    JsonValue copied = first.as_array()[1].clone();  // on the heap
    first = JsonValue();
    copied.as_object().push_back(JsonValue::Entry{"s", JsonValue::make_number(5)});

    EXPECT_EQ(json::to_string(built), R"({"r":["p",1]})");
    EXPECT_EQ(json::to_string(JsonValue::make_array(std::move(moved))), "[3,4]");
    EXPECT_EQ(json::to_string(copied), R"({"q":2,"s":5})");
}

// A parse that fails part way leaves nothing behind: the sanitizer build
// reports any container or chunk that is not given back.
TEST(TreeArena, FailuresMidParseReleaseEverything) {
    const char* const kTexts[] = {
        R"([1,[2,{"a":[3)",
        R"({"a":1,"b":[1,2,]})",
        R"([{"a":"long enough to be its own block"},{"b":[1,2,3]},])",
        R"({"a":{"b":{"c":[1,2,3]}}} x)",
        R"([[[[[1,[]],{}]]]]])",  // one closing bracket too many
    };
    for (const char* text : kTexts) {
        EXPECT_FALSE(json::parse(text).has_value()) << text;
    }
    // Past the depth limit, with many finished containers before the failure.
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += R"([{"k":[1,2]},)";
    EXPECT_FALSE(json::parse(deep + "1" + std::string(200, ']'), 100).has_value());
}

TEST(TreeArena, DeepParsedTreesAreFreed) {
    std::string text;
    for (int i = 0; i < json::kMaxParseDepth; ++i) text += (i % 2 == 0) ? "[" : R"({"k":)";
    text += "0";
    for (int i = json::kMaxParseDepth - 1; i >= 0; --i) text += (i % 2 == 0) ? "]" : "}";
    auto v = json::parse(text, json::kMaxParseDepth);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(json::to_string(*v), text);
}

}  // namespace

namespace tree_strings {

using json::JsonString;

// Strings of every length around the inline limit, plain and with escapes
// at the start, the middle and the end, as values and as keys.
std::vector<std::string> sample_strings() {
    std::vector<std::string> out;
    for (size_t n = 0; n <= 2 * sizeof(JsonString) + 3; ++n) {
        std::string plain;
        for (size_t i = 0; i < n; ++i) plain.push_back(static_cast<char>('a' + i % 26));
        out.push_back(plain);
        if (n == 0) continue;
        for (size_t at : {size_t{0}, n / 2, n - 1}) {
            std::string escaped = plain;
            escaped[at] = "\"\\\n\x01"[at % 4];
            out.push_back(escaped);
            out.push_back(plain.substr(0, at) + "\xE2\x82\xAC" + plain.substr(at));  // \u20ac
        }
    }
    return out;
}

// The text of sample_strings as one array of strings and one object keyed
// by them, written from a tree built in code; the \u form of non-ASCII
// text makes the parser decode escapes that are longer than their bytes.
std::string sample_text(const std::vector<std::string>& strings) {
    JsonValue doc = JsonValue::make_array();
    JsonValue values = JsonValue::make_array();
    JsonValue keys = JsonValue::make_object();
    for (size_t i = 0; i < strings.size(); ++i) {
        values.as_array().push_back(JsonValue::make_string(strings[i]));
        keys.as_object().push_back(JsonValue::Entry{strings[i], JsonValue::make_number(double(i))});
    }
    doc.as_array().push_back(std::move(values));
    doc.as_array().push_back(std::move(keys));
    std::string text = json::to_string(doc);
    for (size_t at = text.find("\xE2\x82\xAC"); at != std::string::npos;
         at = text.find("\xE2\x82\xAC"))
        text.replace(at, 3, "\\u20ac");
    return text;
}

TEST(TreeString, ParsedStringsAndKeysOutliveTheirTree) {
    const std::vector<std::string> strings = sample_strings();
    std::vector<JsonValue> values;
    std::vector<JsonString> keys;
    {
        auto doc = json::parse(sample_text(strings));
        ASSERT_TRUE(doc.has_value());
        JsonValue::Array& parts = doc->as_array();
        ASSERT_EQ(parts[0].as_array().size(), strings.size());
        ASSERT_EQ(parts[1].as_object().size(), strings.size());
        // Every string reads back before anything is moved: a decoded
        // string's unused room given back must not be the next one's bytes.
        for (size_t i = 0; i < strings.size(); ++i) {
            ASSERT_EQ(parts[0].as_array()[i].as_string(), strings[i]) << i;
            ASSERT_EQ(parts[1].as_object()[i].key, strings[i]) << i;
        }
        for (JsonValue& v : parts[0].as_array()) values.push_back(std::move(v));
        for (JsonValue::Entry& e : parts[1].as_object()) keys.push_back(std::move(e.key));
    }
    for (size_t i = 0; i < strings.size(); ++i) {
        EXPECT_EQ(values[i].as_string(), strings[i]) << i;
        EXPECT_EQ(keys[i], strings[i]) << i;
    }
}

TEST(TreeString, CopiesAndClonesAreIndependentOfTheParsedTree) {
    const std::string long_text(100, 'q');
    auto doc = json::parse("{\"" + long_text + "\":\"" + long_text + "\\n\"}");
    ASSERT_TRUE(doc.has_value());
    JsonValue cloned = doc->clone();
    JsonString key_copy = doc->as_object()[0].key;
    JsonString assigned("short");
    assigned = doc->as_object()[0].key;
    EXPECT_NE(key_copy.data(), doc->as_object()[0].key.data());
    doc.reset();
    EXPECT_EQ(key_copy, long_text);
    EXPECT_EQ(assigned, long_text);
    EXPECT_EQ(cloned.as_object()[0].key, long_text);
    EXPECT_EQ(cloned.get(long_text)->as_string(), long_text + "\n");
}

TEST(TreeString, MoveAssignmentReleasesWhatWasHeld) {
    // Each kind of holder replaced by each other kind; the sanitizer build
    // reports a block lost or freed twice.
    auto doc = json::parse(R"(["a string long enough to sit in the tree's arena", "x"])");
    ASSERT_TRUE(doc.has_value());
    std::vector<JsonString> holders;
    holders.push_back(JsonString("inline"));
    holders.push_back(
        JsonString(std::string_view("a copied string, longer than the record holds")));
    holders.push_back(JsonString(std::string("a taken-over string, longer than the record holds")));
    holders.push_back(JsonString(doc->as_array()[0].as_string()));
    for (size_t i = 0; i < holders.size(); ++i) {
        for (size_t j = 0; j < holders.size(); ++j) {
            JsonString target = holders[i];
            JsonString source = holders[j];
            const std::string expected = holders[j].str();
            target = std::move(source);
            EXPECT_EQ(target, expected);
            EXPECT_TRUE(source.empty());
        }
    }
    JsonValue taken = std::move(doc->as_array()[0]);
    doc.reset();
    EXPECT_EQ(taken.as_string(), "a string long enough to sit in the tree's arena");
}

// Strings compare by their bytes whatever holds them (inline, their own
// block, a taken-over std::string, the parsed tree's arena), with each
// other and with texts of each kind, in either order.
TEST(TreeString, EqualityComparesBytesWhateverHoldsThem) {
    const std::string long_text = "a string long enough to sit in the tree's arena";
    auto doc = json::parse("{\"" + long_text + "\":0, \"" + long_text + "!\":1, \"short\":2}");
    ASSERT_TRUE(doc.has_value());
    // A copy is never made in an arena: the arena's string is the parsed key.
    const JsonString own_block{std::string_view(long_text)};
    const JsonString taken{std::string(long_text)};
    const JsonString& arena = doc->as_object()[0].key;
    ASSERT_TRUE(arena.held_in_arena());
    const std::pair<const char*, const JsonString*> holders[] = {
        {"own block", &own_block}, {"taken", &taken}, {"arena", &arena}};
    const JsonString& longer = doc->as_object()[1].key;  // one byte more
    const JsonString shorter(std::string_view(long_text).substr(0, long_text.size() - 1));
    const JsonString other_last(long_text.substr(0, long_text.size() - 1) + "?");
    for (const auto& [what, held] : holders) {
        for (const auto& [other_what, other] : holders) {
            EXPECT_TRUE(*held == *other) << what << " " << other_what;
            EXPECT_FALSE(*held != *other) << what << " " << other_what;
        }
        const JsonString& s = *held;
        EXPECT_TRUE(s == long_text && long_text == s && s == std::string_view(long_text) &&
                    s == long_text.c_str() && long_text.c_str() == s)
            << what;
        for (const JsonString* unequal : {&longer, &shorter, &other_last}) {
            EXPECT_TRUE(s != *unequal && *unequal != s) << what << " " << unequal->view();
            EXPECT_TRUE(s != unequal->str() && unequal->view() != s)
                << what << " " << unequal->view();
        }
    }
    const JsonString inline_short("short");
    EXPECT_TRUE(inline_short == doc->as_object()[2].key);
    EXPECT_TRUE(inline_short == "short" && "short" == inline_short);
    EXPECT_TRUE(inline_short != "shor" && inline_short != "shorts" && inline_short != JsonString());
    EXPECT_TRUE(JsonString() == "" && JsonString() == JsonString(std::string()));
}

TEST(TreeString, MalformedEscapesInLongStringsLeaveNothingBehind) {
    const char* const kTexts[] = {
        R"(["a long plain run before the bad escape \x"])",
        R"({"a long key with a bad escape at its end \u12G4":1})",
        R"(["a long string with a control byte after an escape \n)"
        "\x01"
        R"("])",
        R"(["the last string has an escape and no closing mark \t)",
    };
    for (const char* text : kTexts) EXPECT_FALSE(json::parse(text).has_value()) << text;
}

}  // namespace tree_strings

namespace {

// Large trees on several threads at once: the full-size chunks that one
// freed tree leaves for the next parse pass between threads, and every
// tree must read exactly its own text.
TEST(TreeArena, LargeTreesParsedAndFreedOnSeveralThreads) {
    auto text_for = [](int t) {
        std::string text = "[";
        for (int i = 0; i < 40000; ++i) {
            if (i != 0) text += ',';
            text += "{\"key number " + std::to_string(i) + " of thread " + std::to_string(t) +
                    "\":\"value text long enough for the arena " + std::to_string(i * t) + "\\n\"}";
        }
        return text + "]";
    };
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const std::string text = text_for(t);
            for (int round = 0; round < 3; ++round) {
                auto v = json::parse(text);
                if (!v || json::to_string(*v) != text) ++failures[t];
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace

namespace {

// A parsed tree that is changed anywhere is freed member by member below
// the change and at once elsewhere. Each case changes a parsed tree, checks
// its text, and drops it; the sanitizer build reports an arena that is
// released too often (a use after free) or too seldom (a leak).
TEST(TreeArena, ChangedParsedTreesAreFreedExactly) {
    const std::string kText =
        R"({"long key number one, in the arena":[1,"a string long enough for the arena",[2,3],)"
        R"({"k":"another string long enough for the arena"}],"b":{"c":[4,{"d":"x"}],"e":[]}})";
    struct Case {
        const char* name;
        void (*change)(JsonValue& root, std::vector<JsonValue>& kept);
        const char* expected;
    };
    const Case kCases[] = {
        {"grow a nested array",
         [](JsonValue& r, std::vector<JsonValue>&) {
             r.get("b")->get("c")->as_array().push_back(JsonValue::make_number(5));
         },
         nullptr},
        {"move a nested subtree out and drop the root",
         [](JsonValue& r, std::vector<JsonValue>& kept) {
             kept.push_back(std::move(r.as_object()[0].value));
             r = JsonValue();
         },
         nullptr},
        {"insert into a nested object",
         [](JsonValue& r, std::vector<JsonValue>&) {
             r.get("b")->insert_str("f", "a new string long enough for the heap");
         },
         nullptr},
        {"replace a nested value",
         [](JsonValue& r, std::vector<JsonValue>&) {
             *r.get("b")->get("c") = JsonValue::make_bool(true);
         },
         nullptr},
        {"erase from a nested array",
         [](JsonValue& r, std::vector<JsonValue>&) {
             JsonValue::Array& a = r.as_object()[0].value.as_array();
             a.erase(a.begin() + 1, a.begin() + 3);
         },
         nullptr},
        {"make the root its own child",
         [](JsonValue& r, std::vector<JsonValue>&) { r = std::move(*r.get("b")); },
         R"({"c":[4,{"d":"x"}],"e":[]})"},
        {"move a key out",
         [](JsonValue& r, std::vector<JsonValue>& kept) {
             kept.push_back(JsonValue::make_string(std::move(r.as_object()[0].key)));
         },
         nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto parsed = json::parse(kText);
        ASSERT_TRUE(parsed.has_value());
        JsonValue root = std::move(*parsed);
        const std::string before = json::to_string(root.clone());
        std::vector<JsonValue> kept;
        c.change(root, kept);
        if (c.expected != nullptr) {
            EXPECT_EQ(json::to_string(root), c.expected);
        }
        // Whatever was kept reads as it was parsed once the root is gone.
        std::vector<std::string> kept_text;
        for (const JsonValue& k : kept) kept_text.push_back(json::to_string(k));
        root = JsonValue();
        for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(json::to_string(kept[i]), kept_text[i]);
        EXPECT_EQ(before, kText);
    }
    // Two parsed trees trade subtrees, then are dropped in turn.
    auto one = json::parse(kText);
    auto two = json::parse(kText);
    ASSERT_TRUE(one && two);
    std::swap(*one->get("b"), two->as_object()[0].value);
    const std::string two_text = json::to_string(*two);
    one.reset();
    EXPECT_EQ(json::to_string(*two), two_text);
}

using json::JsonString;

// Strings made in code, taken over, copied and moved, at every length
// around the inline limit.
TEST(TreeString, EveryLengthMadeInCodeKeepsItsBytes) {
    for (size_t n = 0; n <= 2 * sizeof(JsonString) + 3; ++n) {
        std::string text;
        for (size_t i = 0; i < n; ++i) text += static_cast<char>('a' + (i * 7) % 26);
        JsonString made{std::string_view(text)};
        const JsonString taken{std::string(text)};
        const JsonString copied = made;
        const JsonString moved = std::move(made);
        for (const JsonString* s : {&taken, &copied, &moved}) {
            EXPECT_EQ(s->view(), text) << n;
            EXPECT_EQ(s->size(), n);
        }
        EXPECT_TRUE(made.empty()) << n;
    }
}

// The list operations that callers use, on lists built in code and on
// lists parsed into an arena (whose block moves to the heap on growth).
TEST(TreeVector, EditsKeepOrderAndMembersWhereverTheBlockLies) {
    auto numbers = [](const JsonValue::Array& a) {
        std::string out;
        for (const JsonValue& v : a) out += std::to_string(static_cast<int>(v.as_number())) + ",";
        return out;
    };
    for (const bool parsed_first : {false, true}) {
        JsonValue root = parsed_first ? parsed("[0,1,2]") : JsonValue::make_array();
        JsonValue::Array& a = root.as_array();
        if (!parsed_first) {
            for (int i = 0; i < 3; ++i) a.push_back(JsonValue::make_number(i));
        }
        // A member of the list itself pushed while the list grows.
        for (int i = 0; i < 6; ++i) a.push_back(std::move(a[static_cast<size_t>(i)]));
        EXPECT_EQ(a.size(), 9u) << parsed_first;
        EXPECT_EQ(json::to_string(root), "[null,null,null,null,null,null,0,1,2]") << parsed_first;
        a.erase(a.begin(), a.begin() + 6);
        a.insert(a.begin() + 1, JsonValue::make_number(7));
        a.emplace(a.end(), JsonValue::make_number(8));
        a.emplace_back(JsonValue::make_number(9));
        EXPECT_EQ(numbers(a), "0,7,1,2,8,9,") << parsed_first;
        a.erase(a.begin() + 2);
        a.pop_back();
        EXPECT_EQ(numbers(a), "0,7,2,8,") << parsed_first;
        EXPECT_EQ(a.front().as_number(), 0);
        EXPECT_EQ(a.back().as_number(), 8);
        EXPECT_EQ(a.at(1).as_number(), 7);
        EXPECT_EQ(a.rbegin()->as_number(), 8);
        a.resize(6);
        EXPECT_EQ(json::to_string(root), "[0,7,2,8,null,null]") << parsed_first;
        a.resize(2);
        a.reserve(100);
        EXPECT_GE(a.capacity(), 100u);
        EXPECT_EQ(numbers(a), "0,7,") << parsed_first;
        JsonValue::Array other;
        other.push_back(JsonValue::make_bool(true));
        swap(a, other);
        EXPECT_EQ(json::to_string(root), "[true]") << parsed_first;
        EXPECT_EQ(numbers(other), "0,7,") << parsed_first;
        a.clear();
        EXPECT_TRUE(a.empty());
        EXPECT_EQ(json::to_string(root), "[]");
    }
}

TEST(TreeVector, MovingAListIntoItsOwnMemberKeepsIt) {
    JsonValue root = parsed(R"([[1,[2,3]],4])");
    JsonValue::Array& outer = root.as_array();
    JsonValue::Array& inner = outer[0].as_array();
    inner = std::move(inner[1].as_array());
    EXPECT_EQ(json::to_string(root), "[[2,3],4]");
    outer = std::move(outer[0].as_array());
    EXPECT_EQ(json::to_string(root), "[2,3]");
}

TEST(TreeVector, AtPastTheEndStops) {
    JsonValue root = parsed(R"({"k":1})");
    EXPECT_DEATH((void)root.as_object().at(1), "no member at that index");
}

}  // namespace
