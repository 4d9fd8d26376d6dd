#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/json/arena.h"
#include "sandbox/json/json.h"

namespace {

using json::JsonKind;
using json::JsonValue;
using json::TreeAllocator;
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

TEST(TreeArena, BlocksComeFromChunksUntilSealedThenFromTheHeap) {
    TreeAllocator<int> alloc(TreeArena::create(0));
    TreeArena& arena = *alloc.arena();
    // The first chunk is small, so the larger requests open new chunks.
    std::vector<std::pair<int*, size_t>> blocks;
    for (size_t n : {1u, 3u, 100u, 5000u, 2u, 70000u}) {
        int* p = alloc.allocate(n);
        for (size_t i = 0; i < n; ++i) p[i] = static_cast<int>(i);  // writable, whole
        EXPECT_TRUE(arena.owns(p)) << n;
        EXPECT_TRUE(arena.owns(p + n - 1)) << n;
        blocks.emplace_back(p, n);
    }
    for (size_t i = 1; i < blocks.size(); ++i) {
        EXPECT_NE(blocks[i].first, blocks[i - 1].first);
    }
    int local = 0;
    EXPECT_FALSE(arena.owns(&local));
    arena.seal();
    int* later = alloc.allocate(8);
    EXPECT_FALSE(arena.owns(later));
    alloc.deallocate(later, 8);  // back to the heap: the sanitizer build checks it
    for (auto [p, n] : blocks) alloc.deallocate(p, n);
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

    // Containers assigned and swapped across trees carry their allocators.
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
