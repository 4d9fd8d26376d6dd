// Contexts and their meter slots, memory use and limit, and the bundle
// cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "sandbox/korva_embed/js_context.h"
#include "sandbox/korva_embed/tests/run_text.h"
#include "sandbox/korva_embed/tests/test_platform.h"

namespace korva_embed {
namespace {

using korva_meter::MeterSlot;

using testing::describe;

std::unique_ptr<JsContext> make_context(uint32_t heap_limit = 0) {
    auto created = JsContext::create(heap_limit, nullptr);
    EXPECT_TRUE(created.has_value());
    return created ? std::move(*created) : nullptr;
}

// The claim cursor starts at 1 in a new process, which the threadsafe
// death-test style gives: it runs the test again in a fresh process.
TEST(ContextSlotsDeathTest, TheFirstContextOfAProcessGetsSlotOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto js = make_context();
            std::exit(js ? int(js->slot().value) : 99);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(ContextSlots, WithEverySlotTakenAContextRunsUnmetered) {
    std::set<uint32_t> claimed;
    for (;;) {
        const MeterSlot s = korva_meter::claim_slot();
        if (s.value == 0) break;
        claimed.insert(s.value);
    }
    {
        auto js = make_context(1u << 30);
        ASSERT_TRUE(js);
        EXPECT_EQ(js->slot().value, 0u);
        EXPECT_FALSE(js->engine().hooks->hooks->heap_in_use().has_value());
        EXPECT_EQ(describe(js->run_script(
                      "var o = {}; for (var i = 0; i < 1000; i++) o['k' + i] = i; 6 * 7", false)),
                  "number 42");
        // The engine's own count answers instead.
        EXPECT_GT(js->memory_usage(), 0u);
    }
    const uint32_t freed = *claimed.begin();
    korva_meter::release_slot(MeterSlot{freed});
    {
        auto js = make_context();
        ASSERT_TRUE(js);
        EXPECT_EQ(js->slot().value, freed);
    }
    // Dropping the context made the slot claimable again.
    EXPECT_EQ(korva_meter::claim_slot().value, freed);
    for (uint32_t s : claimed) korva_meter::release_slot(MeterSlot{s});
}

TEST(ContextSlots, TheContextsMemoryIsChargedToItsSlot) {
    auto js = make_context();
    ASSERT_TRUE(js);
    ASSERT_NE(js->slot().value, 0u);
    const uint32_t before = js->memory_usage();
    EXPECT_EQ(before, MeterSlot::usage(js->slot()));
    EXPECT_GT(before, 100'000u);  // the realm's intrinsics
    js->run_script("var kept = {}; for (var i = 0; i < 20000; i++) kept['key' + i] = {value: i};",
                   false);
    EXPECT_GT(js->memory_usage(), before + 400'000);
    // The host side of a host call is not charged to the context.
    const uint32_t at_call = MeterSlot::usage(js->slot());
    std::string held;
    ASSERT_FALSE(js->register_host_function("allocate", [&](std::vector<std::string>&) {
                       held.assign(4u << 20, 'h');
                       return HostReturn::undefined();
                   }).has_value());
    js->run_script("allocate()", false);
    EXPECT_LT(MeterSlot::usage(js->slot()), at_call + (1u << 20));
}

uint64_t collections(JsContext& js) {
    return js.engine().core->agent.collection_counter;
}

// Near the limit a bomb is stopped after a few collections: once a
// collection the limit asked for has bought nothing, the next step over the
// limit stops the script rather than collecting again (a bomb of tiny
// objects used to run some 400 full collections first). The count depends
// on how much scratch memory the collector holds when it measures the heap:
// the less it holds, the closer to the limit the bomb gets, a step or two
// more (the pushed array takes 12).
TEST(ContextMemory, TheHeapLimitStopsAnAllocationBombAfterFewCollections) {
    const char* bombs[] = {
        "var o = {}; for (var i = 0; ; i++) o['k' + i] = {a: i};",
        "var o = {}; for (var i = 0; ; i++) o['k' + i] = {a: i, b: 'text number ' + i};",
        "var a = []; for (var i = 0; ; i++) a.push({a: i});",
        "var s = 'x'; for (;;) s = s + s;",
        "try { var s = 'x'; for (;;) s = s + s; } catch (e) { 'caught' }",
    };
    for (const char* bomb : bombs) {
        SCOPED_TRACE(bomb);
        auto js = make_context(32u << 20);
        ASSERT_TRUE(js);
        EXPECT_EQ(describe(js->run_script(bomb, false)), "memory InternalError: out of memory");
        EXPECT_LE(collections(*js), 16u);
        // The stop is over with the run.
        EXPECT_EQ(describe(js->run_script("1+1", false)), "number 2");
    }
}

// A script that keeps a good part of the limit live and makes garbage as
// it goes is collected again and again near the limit and runs to its end.
TEST(ContextMemory, AScriptThatFreesAsItGoesNearTheLimitKeepsRunning) {
    auto js = make_context(32u << 20);
    ASSERT_TRUE(js);
    const char* script =
        "var keep = {}; for (var i = 0; i < 100000; i++) keep['k' + i] = {a: i};"
        "for (var j = 0; j < 600000; j++) { var g = {a: j, b: [j, j], c: 'x' + j}; }"
        "keep.k99999.a + ' ' + g.a";
    EXPECT_EQ(describe(js->run_script(script, false)), "text 99999 599999");
    EXPECT_GT(collections(*js), 8u);
}

// A roomy context (the validator's limit) given inputs of 1 MB one call at a
// time, none of which it keeps, holds a few of them at most: their texts
// bring the collections on, not only the records beside them (it once held
// every input, 30 MB here, until its records filled the allowance).
TEST(ContextMemory, LargeInputsNoneKeepsAreCollectedAsTheyCome) {
    auto js = make_context(256u << 20);
    ASSERT_TRUE(js);
    ASSERT_EQ(describe(js->run_script(
                  "var seen = 0; function take(v) { seen += v.length; return 'ok'; }", false)),
              "text <absent>");
    uint32_t highest = 0;
    for (int i = 0; i < 30; ++i) {
        // Texts of the same bytes are one string: each input differs.
        std::vector<std::string> input{std::string(1u << 20, 'v')};
        input[0].replace(0, 8, std::to_string(10000000 + i));
        ASSERT_EQ(describe(js->call_global("take", input)), "text ok");
        highest = std::max(highest, js->memory_usage());
    }
    EXPECT_EQ(describe(js->run_script("seen", false)), "number 31457280");
    EXPECT_LT(highest, 8u << 20);
}

TEST(ContextBundles, ABundleTextIsCompiledOncePerProcess) {
    const std::string bundle =
        "var bundleCalls = 0; function entry(a) { bundleCalls++; return 'entry ' + a + ' ' + "
        "bundleCalls }";
    auto first = make_context();
    auto second = make_context();
    ASSERT_TRUE(first && second);
    const auto a = first->run_bundle(bundle, "once.js");
    EXPECT_EQ(describe(a.result), "text <absent>");
    EXPECT_FALSE(a.compiled_before);
    const auto b = second->run_bundle(bundle, "once.js");
    EXPECT_TRUE(b.compiled_before);
    const std::vector<std::string> x = {"x"};
    EXPECT_EQ(describe(first->call_global("entry", x)), "text entry x 1");
    EXPECT_EQ(describe(second->call_global("entry", x)), "text entry x 1");
    EXPECT_EQ(describe(second->call_global("entry", x)), "text entry x 2");
    // The same text under another name is compiled for that name.
    EXPECT_FALSE(make_context()->run_bundle(bundle, "other-name.js").compiled_before);
}

// A bundle installed from the cache keeps its regular-expression literals:
// their source and flags travel with the compiled copy.
TEST(ContextBundles, ACachedBundleKeepsItsRegularExpressionLiterals) {
    const std::string bundle =
        "function probe(s) { var r = /b+(c)/gi; var m = r.exec(s); "
        "return r.source + ' ' + r.flags + ' ' + (m ? m[0] + ',' + m[1] + '@' + m.index : 'none') "
        "}";
    auto first = make_context();
    auto second = make_context();
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->run_bundle(bundle, "literals.js").compiled_before);
    EXPECT_TRUE(second->run_bundle(bundle, "literals.js").compiled_before);
    const std::vector<std::string> s = {"aBbC"};
    for (auto* js : {first.get(), second.get()})
        EXPECT_EQ(describe(js->call_global("probe", s)), "text b+(c) gi BbC,C@1");
}

TEST(ContextBundles, AtMostFourTextsAreKeptPerName) {
    auto js = make_context();
    ASSERT_TRUE(js);
    for (int i = 0; i < 5; ++i) {
        const std::string text = std::to_string(i) + " * 2";
        const auto r = js->run_bundle(text, "four.js");
        EXPECT_EQ(describe(r.result), "number " + std::to_string(i * 2));
        EXPECT_FALSE(r.compiled_before) << i;
    }
    for (int i = 0; i < 5; ++i) {
        const auto r = js->run_bundle(std::to_string(i) + " * 2", "four.js");
        EXPECT_EQ(describe(r.result), "number " + std::to_string(i * 2));
        EXPECT_EQ(r.compiled_before, i < 4) << i;
    }
}

TEST(ContextBundles, ABundleThatDoesNotCompileRunsAsAScriptEachTime) {
    auto js = make_context();
    ASSERT_TRUE(js);
    for (int i = 0; i < 2; ++i) {
        const auto r = js->run_bundle("var = 1;", "broken.js");
        EXPECT_FALSE(r.compiled_before);
        EXPECT_TRUE(describe(r.result).starts_with("error SyntaxError: ")) << describe(r.result);
    }
    // Not UTF-8: never compiled outside, repaired when run.
    const auto r = js->run_bundle("'a\xFF'", "bytes.js");
    EXPECT_EQ(describe(r.result), "text a\xEF\xBF\xBD");
    EXPECT_FALSE(js->run_bundle("'a\xFF'", "bytes.js").compiled_before);
}

}  // namespace
}  // namespace korva_embed
