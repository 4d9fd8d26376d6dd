// Host functions: registration rules, the conversion of a call's arguments
// and of the host's answers, and the stops a host call can cause.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sandbox/korva_embed/js_context.h"
#include "sandbox/korva_embed/tests/run_text.h"
#include "sandbox/korva_embed/tests/test_platform.h"

namespace korva_embed {
namespace {

using testing::test_platform;
using testing::TestClock;

using testing::describe;

struct HostContext {
    TestClock clock;
    std::unique_ptr<JsContext> js;
    std::vector<std::vector<std::string>> calls;
    HostReturn answer;

    explicit HostContext(uint32_t heap_limit = 0) {
        auto created = JsContext::create(heap_limit, test_platform(clock));
        EXPECT_TRUE(created.has_value());
        if (created) js = std::move(*created);
    }
    std::optional<std::string> install(std::string_view name) {
        return js->register_host_function(name, [this](std::vector<std::string>& arguments) {
            calls.push_back(arguments);
            return answer;
        });
    }
    std::string run(std::string_view source) { return describe(js->run_script(source, false)); }
};

TEST(HostFunctions, ArgumentsReachTheHostAsTexts) {
    HostContext c;
    ASSERT_FALSE(c.install("__host").has_value());
    const struct {
        const char* argument;
        const char* text;
    } cases[] = {
        {"'a\\0b'", "a"},
        {"'plain text'", "plain text"},
        {"3", "3"},
        {"-0", "0"},
        {"-42", "-42"},
        {"2.5", "2.5000000000000000"},
        {"1e15", "1000000000000000.0"},
        {"1e300", "1.0000000000000001e+300"},
        {"999999999999999", "999999999999999"},
        {"NaN", "nan"},
        {"Infinity", "inf"},
        {"-Infinity", "-inf"},
        {"true", ""},
        {"null", ""},
        {"undefined", ""},
        {"({})", ""},
        {"10n", ""},
    };
    for (const auto& k : cases) {
        c.calls.clear();
        EXPECT_EQ(c.run("__host(" + std::string(k.argument) + ")"), "text <absent>") << k.argument;
        ASSERT_EQ(c.calls.size(), 1u) << k.argument;
        ASSERT_EQ(c.calls[0].size(), 1u) << k.argument;
        EXPECT_EQ(c.calls[0][0], k.text) << k.argument;
    }
    c.calls.clear();
    c.run("__host(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)");
    ASSERT_EQ(c.calls.size(), 1u);
    EXPECT_EQ(c.calls[0], (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
}

TEST(HostFunctions, AnswersBecomeValuesErrorsOrStops) {
    HostContext c;
    ASSERT_FALSE(c.install("call").has_value());
    c.answer = HostReturn::text("answer");
    EXPECT_EQ(c.run("call()"), "text answer");
    c.answer = HostReturn::text("x\xED\xA0\x80y\xFF");
    EXPECT_EQ(c.run("call().length"), "number 4");
    c.answer = HostReturn::of_number(6.5);
    EXPECT_EQ(c.run("call()"), "number 6.5");
    c.answer = HostReturn::null();
    EXPECT_EQ(c.run("call() === null ? 'null' : 'other'"), "text null");
    c.answer = HostReturn::undefined();
    EXPECT_EQ(c.run("typeof call()"), "text undefined");
    c.answer = HostReturn::of_bytes(std::string("\x01\x02\xFF", 3));
    EXPECT_EQ(c.run("var b = call(); b instanceof ArrayBuffer"), "text <absent>");
    {
        korva::Agent& agent = c.js->engine().core->agent;
        const RealmContext context(agent, c.js->engine().realm());
        auto b = get_global(agent, "b");
        ASSERT_TRUE(b.has_value());
        ASSERT_EQ(b->tag(), korva::Tag::ArrayBuffer);
        const auto& record =
            agent.heap.exotics
                .array_buffers[korva::HeapIndex<korva::ArrayBufferKind>{b->heap_index()}];
        EXPECT_EQ(record.byte_length, 3u);
        ASSERT_TRUE(record.data.has_value());
        EXPECT_EQ(*record.data, (std::vector<uint8_t>{1, 2, 0xFF}));
    }
    c.answer = HostReturn::raise("refused");
    EXPECT_EQ(
        c.run("try { call(); 'no' } catch (e) { e instanceof RangeError ? e.message : 'other' }"),
        "text refused");
    EXPECT_EQ(c.run("call()"), "error RangeError: refused");
    c.answer = HostReturn::fail("x");
    EXPECT_EQ(c.run("try { call(); 'went on' } catch (e) { 'caught' }"),
              "internal InternalError: host function failed: x");
    c.answer = HostReturn::fail(std::nullopt);
    EXPECT_EQ(c.run("call(); for (;;) {}"), "memory InternalError: out of memory");
    // The stop is over with the run.
    c.answer = HostReturn::text("again");
    EXPECT_EQ(c.run("call()"), "text again");
}

TEST(HostFunctions, StringsOverTheHeapLimitStopTheScript) {
    HostContext c(8u << 20);
    ASSERT_FALSE(c.install("call").has_value());
    c.answer = HostReturn::text("ok");
    EXPECT_EQ(c.run("function text(n) { var s = 'y'; while (s.length < n) s += s; return s } "
                    "call(text(4 * 1024 * 1024)); 1"),
              "number 1");
    EXPECT_EQ(c.calls.back()[0].size(), 4u << 20);
    EXPECT_EQ(c.run("call(text(9 * 1024 * 1024)); 'went on'"),
              "memory InternalError: out of memory");
    c.answer = HostReturn::text(std::string(9u << 20, 'z'));
    EXPECT_EQ(c.run("call()"), "memory InternalError: out of memory");
}

TEST(HostFunctions, NamesMustBeIdentifiersOfAtMost64Bytes) {
    HostContext c;
    const std::string identifier =
        "a host function's name must be an identifier of at most 64 characters";
    const struct {
        std::string name;
        std::string error;  // empty: accepted
    } cases[] = {
        {"$", ""},
        {"_a1", ""},
        {"__hostBinary", ""},
        {"1a", identifier},
        {"a-b", identifier},
        {"caf\xC3\xA9", identifier},
        {std::string(64, 'n'), ""},
        {std::string(65, 'n'),
         "host function " + std::string(65, 'n') + ": a host function name must be 1 to 64 bytes"},
        {"", "host function : a host function name must be 1 to 64 bytes"},
    };
    for (const auto& k : cases) {
        const auto r = c.install(k.name);
        EXPECT_EQ(r.value_or(""), k.error) << k.name;
    }
    EXPECT_EQ(c.run("typeof $ + typeof _a1"), "text functionfunction");
    EXPECT_EQ(c.run("Object.getOwnPropertyDescriptor(globalThis, '_a1').enumerable"),
              "text <absent>");
}

// The name set lives for the process; a fresh process (the threadsafe
// death-test style runs the test again in one) starts it empty.
TEST(HostFunctionNamesDeathTest, TheSetKeeps256Names) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = true;
            for (int i = 0; i < 256; ++i) {
                const std::string name = "name" + std::to_string(i);
                const auto interned = intern_host_name(name);
                ok = ok && interned && *interned == name;
            }
            // A name already kept is answered, a new one gets the empty text.
            ok = ok && intern_host_name("name7").value_or("") == "name7";
            ok = ok && intern_host_name("name256").has_value() &&
                 intern_host_name("name256")->empty();
            ok = ok && !intern_host_name("").has_value() &&
                 !intern_host_name(std::string(65, 'x')).has_value();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(HostFunctions, The33rdIsRefusedAndTheFirst32StayCallable) {
    HostContext c;
    std::vector<int> seen;
    for (int i = 0; i < 32; ++i) {
        const auto r = c.js->register_host_function("f" + std::to_string(i),
                                                    [i, &seen](std::vector<std::string>&) {
                                                        seen.push_back(i);
                                                        return HostReturn::of_number(i);
                                                    });
        ASSERT_FALSE(r.has_value()) << i << ": " << *r;
    }
    const auto refused =
        c.js->register_host_function("f32", [](std::vector<std::string>&) { return HostReturn{}; });
    EXPECT_EQ(refused.value_or(""), "host function f32: more than 32 host functions");
    EXPECT_EQ(c.run("f0() + f31() * 100 + f17() * 10000"), "number 173100");
    EXPECT_EQ(seen, (std::vector<int>{0, 31, 17}));
    EXPECT_EQ(c.run("typeof f32"), "text undefined");
}

TEST(HostFunctions, AHostFunctionMayRunScriptsInAnotherContext) {
    HostContext outer;
    HostContext inner;
    ASSERT_FALSE(inner.install("innerCall").has_value());
    inner.answer = HostReturn::text("from inner host");
    ASSERT_FALSE(outer.js
                     ->register_host_function(
                         "outerCall",
                         [&](std::vector<std::string>& arguments) {
                             const RunResult r = inner.js->run_script(arguments.at(0), false);
                             return HostReturn::text(r.text.value_or("<none>"));
                         })
                     .has_value());
    EXPECT_EQ(outer.run("outerCall('innerCall() + \"!\"')"), "text from inner host!");
    // Calling back into the engine that is running is refused, and the
    // engine goes on.
    ASSERT_FALSE(outer.js
                     ->register_host_function("reenter",
                                              [&](std::vector<std::string>&) {
                                                  return HostReturn::text(
                                                      describe(outer.js->run_script("1", false)));
                                              })
                     .has_value());
    EXPECT_EQ(outer.run("reenter()"), "text internal InternalError: the engine is already running");
    EXPECT_EQ(outer.run("2 + 2"), "number 4");
}

}  // namespace
}  // namespace korva_embed
